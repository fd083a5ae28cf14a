// The platform metafile: loading, sizes and drawing into a context.

#include "platform/gui/metafile.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/gdi_bands_p.h"
#include "platform/gui/metafile_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Scratch bands of at most this many pixels; the metafile is played once
// per band.
constexpr int64_t kBandPixels = int64_t(1) << 22;

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// The picture data is shared by pointer, while the sizes are copied by value, so resizing one
// object later leaves the other alone. A null or non-metafile source fails the cast and goes to
// TGraphic::Assign.
void TMetafile::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TMetafile*>(Source)) {
    if (other == this) return;
    fData = other->fData;  // the bytes never change once loaded: shared
    fWidth = other->fWidth;
    fHeight = other->fHeight;
    fMMWidth = other->fMMWidth;
    fMMHeight = other->fMMHeight;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

// Data must not be null, since it is dereferenced at once. LoadFromStream calls this after a
// successful parse, so a failed load leaves the old picture and sizes in place.
void TMetafile::adopt(std::shared_ptr<const detail::MetafileData> Data) {
  fData = std::move(Data);
  fWidth = fData->info.pixelWidth;
  fHeight = fData->info.pixelHeight;
  fMMWidth = fData->info.mmWidth;
  fMMHeight = fData->info.mmHeight;
  Changed(this);
}

void TMetafile::LoadFromFile(const std::string& Path) {
  TFileStream file(Path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMetafile::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidGraphic("No stream to read a metafile from");
  // The metafile may start in the middle of a stream, so this position is the base for both the
  // restore on failure and the final seek.
  const int64_t start = Stream->Position();
  const int64_t left = Stream->Size() - start;
  if (left <= 0) throw EInvalidGraphic("Metafile is empty");
  if (left > detail::kMaxBitmapBytes) throw EInvalidGraphic("Metafile is too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(left));
  Stream->ReadBuffer(bytes.data(), left);
  std::string why;
  std::shared_ptr<const detail::MetafileData> data = detail::parseMetafile(bytes.data(), bytes.size(), why);
  if (!data) {
    Stream->SetPosition(start);
    throw EInvalidGraphic(why);
  }
  // Everything up to the stream's end was read, so the position is moved back to just after this
  // picture and data that follows it can still be read.
  Stream->SetPosition(start + int64_t(data->info.size));
  adopt(std::move(data));
}

void TMetafile::SaveToStream(TStream* Stream) const {
  if (!Stream || !fData) return;
  Stream->WriteBuffer(fData->bytes.data(), int64_t(fData->bytes.size()));
}

bool TMetafile::Empty() const { return !fData; }

bool TMetafile::Enhanced() const noexcept {
  return fData && fData->info.kind != detail::MetafileKind::wmf &&
         fData->info.kind != detail::MetafileKind::placeableWmf;
}

void TMetafile::SetWidth(int32_t Value) {
  if (Value == fWidth || Value < 0) return;
  fWidth = Value;
  // At 96 pixels per inch, 192 pixels give 192 * 2540 / 96 = 5080, which is 50.8 mm. The height is
  // not adjusted to match, and the loaded bytes keep their own size.
  fMMWidth = int32_t(std::lround(double(Value) * 2540 / detail::kReferenceDpi));
  Changed(this);
}

void TMetafile::SetHeight(int32_t Value) {
  if (Value == fHeight || Value < 0) return;
  fHeight = Value;
  fMMHeight = int32_t(std::lround(double(Value) * 2540 / detail::kReferenceDpi));
  Changed(this);
}

void TMetafile::Draw(HDC DC, const TRect& Rect) {
  // Cleared before the checks, so a call that draws nothing reports zeros and not the counts of an
  // earlier draw.
  fLastStats = MetafileStats{};
  detail::DeviceContext* d = detail::asDc(DC);
  if (!fData || !d) return;
  detail::BitmapObject* target = d->target();
  if (!target) return;
  const TRect wanted = detail::normalizedRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  const TRect area = detail::intersectRect(wanted, d->drawableRect());
  if (area.IsEmpty()) return;
  // A rectangle given right to left or bottom to top mirrors the picture.
  const QRectF dest(Rect.Left, Rect.Top, double(Rect.Right) - Rect.Left, double(Rect.Bottom) - Rect.Top);
  // The area is not empty here, so the division is by at least one. An area 1920 wide gets 4194304
  // / 1920 = 2184 rows per band, and 3000 rows take two bands.
  const int64_t rowsPerBand = std::max<int64_t>(1, kBandPixels / area.Width());
  for (int64_t top = area.Top; top < area.Bottom; top += rowsPerBand) {
    const TRect band{area.Left, int32_t(top), area.Right, int32_t(std::min<int64_t>(area.Bottom, top + rowsPerBand))};
    QImage image(band.Width(), band.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    detail::loadPixelBand(*target, band, image);
    const QImage before = image.copy();
    MetafileStats stats;
    {
      QPainter painter(&image);
      // dest is in target coordinates for each band; the shift puts the band's first pixel at the
      // image's origin, so the pieces join without a change of scale.
      painter.translate(-band.Left, -band.Top);
      stats = detail::playMetafile(*fData, painter, dest);
    }
    detail::storePixelBand(*target, band, before, image);
    // Each band plays the whole metafile, so the counts are replaced, not added up.
    fLastStats = stats;
  }
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!ACanvas) return;
  Draw(ACanvas->Handle(), Rect);
}

}  // namespace varnexa
