// Platform bitmap copies through their row access.

#include "bitmap/platform_bitmap_copies.h"

#include <algorithm>
#include <cstring>

#include <vector>

#include "bitmap/bitmap_p.h"
#include "bitmap/mask.h"
#include "bitmap/packed_dib.h"
#include "foundation/gray_level.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa {

// Copies platform bitmaps whole, converts 1-bit to 24-bit and 24-bit to 8-bit grey, and copies
// polygon-shaped areas from one bitmap to another. The whole-bitmap routines shape Dest first and
// then fill it row by row through ScanLine. Both polygon routines compute the polygons' box, grow
// Dest to hold the target area and hand over to copyThroughPolygons, which takes only covered
// pixels from a scratch clone of Dest. Dest must have its final size before that step, because the
// mask and the clone are sized from it.
void VXCopyTBitmap(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest) return;
  if (Source->Width() == 0 || Source->Height() == 0) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(Source->PixelFormat());
    return;
  }
  if (Dest->Width() != Source->Width() || Dest->Height() != Source->Height() ||
      Dest->PixelFormat() != Source->PixelFormat()) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(Source->PixelFormat());
    Dest->SetSize(Source->Width(), Source->Height());
  }
  const auto bytes = static_cast<size_t>(std::min(Source->RowBytes(), Dest->RowBytes()));
  for (int32_t y = 0; y < Source->Height(); ++y) std::memcpy(Dest->ScanLine(y), Source->ScanLine(y), bytes);
}

std::unique_ptr<TBitmap> VXCloneTBitmap(const TBitmap* Source) {
  auto clone = std::make_unique<TBitmap>();
  VXCopyTBitmap(Source, clone.get());
  return clone;
}

void VXTBitmap1BitTo24Bit(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest || Source->PixelFormat() != pf1bit) return;
  // At 1 x 1 the format change has a single pixel to deal with; the full size is set only once the
  // new format is in place.
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf24bit);
  Dest->SetSize(Source->Width(), Source->Height());
  for (int32_t y = 0; y < Source->Height(); ++y) {
    const auto* bits = static_cast<const uint8_t*>(Source->ScanLine(y));
    auto* dest = static_cast<uint8_t*>(Dest->ScanLine(y));
    for (int32_t x = 0; x < Source->Width(); ++x) {
      // The leftmost pixel is the top bit: x = 10 reads byte 1 (10 >> 3) with mask 0x20 (0x80 >>
      // 2).
      const uint8_t v = (bits[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      std::memset(dest + 3 * static_cast<int64_t>(x), v, 3);
    }
  }
}

void VXTBitmap24BitToGray8(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest || Source->PixelFormat() != pf24bit) return;
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf8bit);
  Dest->SetSize(Source->Width(), Source->Height());
  detail::setGrayColorTable(*Dest);
  // Taken once before the loop, so every pixel of the image is weighed alike.
  const GrayWeights weights = GrayWeights::Current();
  for (int32_t y = 0; y < Source->Height(); ++y) {
    const auto* row = static_cast<const TRGB*>(Source->ScanLine(y));
    auto* dest = static_cast<uint8_t*>(Dest->ScanLine(y));
    for (int32_t x = 0; x < Source->Width(); ++x) dest[x] = weights.Byte(row[x]);
  }
}

namespace {

// Matched against X alone; the Y of such a point is ignored.
constexpr int32_t kPolygonSeparator = 0xFFFFF;

// Storage bits, not colour depth: 15-bit pixels occupy 16. Every format not named here counts as
// 24.
int32_t bitsPerPixel(TPixelFormat Format) {
  switch (Format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf32bit:
      return 32;
    default:
      return 24;
  }
}

// Left, top, right, bottom of the polygons' box (right and bottom the
// largest coordinates, so the width is right - left).
TRect polygonBox(const TPoint* Points, int32_t Count) {
  // Needs at least two points, which the callers ensure by refusing a Count below 3. Points
  // (10,20), (30,20), (30,50) give the box 10, 20, 30, 50, so width 20 and height 30.
  TRect box{std::min(Points[0].X, Points[1].X), std::min(Points[0].Y, Points[1].Y),
            std::max(Points[0].X, Points[1].X), std::max(Points[0].Y, Points[1].Y)};
  for (int32_t i = 2; i < Count; ++i) {
    const TPoint& p = Points[i];
    if (p.X == kPolygonSeparator) continue;
    box.Left = std::min(box.Left, p.X);
    box.Top = std::min(box.Top, p.Y);
    box.Right = std::max(box.Right, p.X);
    box.Bottom = std::max(box.Bottom, p.Y);
  }
  return box;
}

// Copies SourceRect of Source into DestRect of Dest (the same size) where
// the polygons cover Dest. The canvas copy goes into a scratch copy of Dest
// first, so formats are crossed as the canvas crosses them, and only the
// covered pixels are taken from it.
void copyThroughPolygons(TBitmap* Source, const TRect& SourceRect, TBitmap* Dest, const TRect& DestRect,
                         const std::vector<TPoint>& Polygons) {
  if (DestRect.Width() <= 0 || DestRect.Height() <= 0 || Dest->Width() <= 0 || Dest->Height() <= 0) return;
  TVXMask cover;
  cover.AllocateBits(Dest->Width(), Dest->Height(), 1);
  cover.DrawPolygon(1, Polygons.data(), static_cast<int32_t>(Polygons.size()));
  if (cover.IsEmpty()) return;

  const std::unique_ptr<TBitmap> scratch = VXCloneTBitmap(Dest);
  scratch->Canvas()->CopyRect(DestRect, Source->Canvas(), SourceRect);

  const int32_t bits = bitsPerPixel(Dest->PixelFormat());
  // VXCopyBitRun takes its source length as a 32-bit value, hence the cap.
  const int32_t rowBytes = static_cast<int32_t>(std::min<int64_t>(scratch->RowBytes(), INT32_MAX));
  // x1..x2 and y1..y2 are inclusive and are the overlap of DestRect, the mask's box and Dest. With
  // DestRect from 5 to 15 and a Dest 12 wide, x2 is at most min(14, 11) = 11.
  const int32_t x1 = std::max({DestRect.Left, cover.X1(), 0});
  const int32_t y1 = std::max({DestRect.Top, cover.Y1(), 0});
  const int32_t x2 = std::min({DestRect.Right - 1, cover.X2(), Dest->Width() - 1});
  const int32_t y2 = std::min({DestRect.Bottom - 1, cover.Y2(), Dest->Height() - 1});
  // Offsets from a Dest pixel to its Source pixel, in 64 bits so that the sum cannot overflow.
  // Source left 10 and Dest left 100 give dx = -90, so Dest x 105 stands for Source x 15.
  const int64_t dx = int64_t{SourceRect.Left} - DestRect.Left;
  const int64_t dy = int64_t{SourceRect.Top} - DestRect.Top;
  for (int32_t y = y1; y <= y2; ++y) {
    if (y + dy < 0 || y + dy >= Source->Height()) continue;
    const auto* from = static_cast<const uint8_t*>(std::as_const(*scratch).ScanLine(y));
    auto* to = static_cast<uint8_t*>(Dest->ScanLine(y));
    for (int32_t x = x1; x <= x2; ++x) {
      if (x + dx < 0 || x + dx >= Source->Width() || cover.GetPixel(x, y) == 0) continue;
      // Pixels of whole bytes are copied directly; 1 and 4-bit pixels share a byte with neighbours
      // that may lie outside the polygon, so only their own bits may change. At 4 bits, x = 3
      // starts at bit 12, the upper half of byte 1.
      if (bits % 8 == 0) {
        const int64_t bytes = bits / 8;
        std::memcpy(to + x * bytes, from + x * bytes, static_cast<size_t>(bytes));
      } else {
        VXCopyBitRun(to, from, x * bits, x * bits, bits, rowBytes);
      }
    }
  }
}

// Never shrinks: the current size is the lower bound of the clamp. A bitmap 100 wide stays 100 for
// Right = 80 and becomes 130 for Right = 130.
void growTo(TBitmap* Bitmap, int64_t Right, int64_t Bottom) {
  const int32_t width = static_cast<int32_t>(std::clamp<int64_t>(Right, Bitmap->Width(), INT32_MAX));
  const int32_t height = static_cast<int32_t>(std::clamp<int64_t>(Bottom, Bitmap->Height(), INT32_MAX));
  if (width != Bitmap->Width() || height != Bitmap->Height()) Bitmap->SetSize(width, height);
}

}  // namespace

void VXCopyFromPolygon(TBitmap* Source, const TPoint* Points, int32_t Count, TBitmap* Dest, const TPoint& DestPos) {
  if (Source == nullptr || Dest == nullptr || Points == nullptr || Count < 3 || Source == Dest) return;
  const TRect box = polygonBox(Points, Count);
  std::vector<TPoint> moved(Points, Points + Count);
  for (TPoint& p : moved) {
    // A shifted separator would no longer be recognised and would be drawn as a corner.
    if (p.X == kPolygonSeparator) continue;
    // Moves the box's corner onto DestPos: with box.Left 10 and DestPos.X 100, a point at X 30
    // goes to 120.
    p.X += DestPos.X - box.Left;
    p.Y += DestPos.Y - box.Top;
  }
  const TRect destRect{DestPos.X, DestPos.Y, DestPos.X + box.Width(), DestPos.Y + box.Height()};
  growTo(Dest, destRect.Right, destRect.Bottom);
  copyThroughPolygons(Source, TRect{box.Left, box.Top, box.Right, box.Bottom}, Dest, destRect, moved);
}

void VXCopyToPolygon(TBitmap* Source, const TPoint* Points, int32_t Count, TBitmap* Dest, const TPoint& SourcePos) {
  if (Source == nullptr || Dest == nullptr || Points == nullptr || Count < 3 || Source == Dest) return;
  const TRect box = polygonBox(Points, Count);
  growTo(Dest, box.Right, box.Bottom);
  const TRect sourceRect{SourcePos.X, SourcePos.Y, SourcePos.X + box.Width(), SourcePos.Y + box.Height()};
  // The points go in unshifted, since here the box is already in Dest coordinates and only the
  // source rectangle is placed by SourcePos.
  copyThroughPolygons(Source, sourceRect, Dest, box, std::vector<TPoint>(Points, Points + Count));
}

}  // namespace varnexa
