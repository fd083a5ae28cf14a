// The exchange of images with the optional vision library.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/io_params_services.h"
#include "foundation/plugin_loader.h"
#include "foundation/vision_pixel_types.h"

namespace varnexa {

// Returns null for an empty bitmap, a format without a counterpart, or an absent library. A
// palette image is first converted to vx24RGB in place, so the bitmap itself changes.
std::unique_ptr<TNoctelImage> TVXBitmap::GetNoctelImage() {
  if (IsEmpty()) return nullptr;
  if (PixelFormat() == vx8p && !SetPixelFormat(vx24RGB)) return nullptr;
  uint32_t elementType = 0;
  int32_t channels = 0;
  VXNoctelTypeFromPixelFormat(PixelFormat(), elementType, channels);
  if (channels == 0) return nullptr;
  const std::shared_ptr<TNoctelBase> library = VXGetNoctelLibrary();
  if (library == nullptr) return nullptr;
  // Must come before ScanLine(0) is taken below, since the image is described by the address of
  // its first row and a row length.
  SetOrigin(vxboTOPLEFT);
  const IoParamsServices& services = ioParamsServices();
  // The resolution stays 0 when parameters are disabled or no service supplies it.
  const int32_t dpiX = ParamsEnabled() && services.GetDpiX != nullptr ? services.GetDpiX(*Params()) : 0;
  return library->CreateImageOver(Width(), Height(), elementType, channels, RowLen(), ScanLine(0), dpiX);
}

namespace {

// Rows of Source into the allocated Dest of the same size, each the shorter
// of the two row lengths.
void copyNoctelRows(const TNoctelImage& Source, TVXBitmap& Dest) {
  const int64_t bytes = std::min<int64_t>(Source.RowLength(), Dest.RowLen());
  if (bytes <= 0) return;
  for (int32_t y = 0; y < Dest.Height(); ++y) {
    const uint8_t* from = Source.Row(y);
    if (from != nullptr) std::memcpy(Dest.ScanLine(y), from, static_cast<size_t>(bytes));
  }
}

}  // namespace

// The old image is released before Source is examined, so an unsupported format or a zero size
// still discards it and signals the change.
void TVXBitmap::AssignNoctelImage(const TNoctelImage& Source) {
  FreeImage(fBitmap == nullptr || fOwnedBitmap != nullptr);
  const TVXPixelFormat format = VXPixelFormatFromNoctelType(Source.ElementType(), Source.Channels());
  if (format == vxnull || Source.Width() <= 0 || Source.Height() <= 0) {
    Changed();
    return;
  }
  // Alignment is set ahead of Allocate so the new rows use it: 10 pixels of 24 bits take 30 bytes,
  // padded to 32.
  SetFull(false);
  (void)SetBitAlignment(32);
  if (!Allocate(Source.Width(), Source.Height(), format)) throw EVXException("Cannot allocate the image");
  copyNoctelRows(Source, *this);
  if (!IsAlpha()) {
    const TNoctelImage* alpha = Source.Alpha();
    // Source's alpha is taken only if it matches this size and maps to vx8g, as the rows are
    // copied without conversion.
    if (alpha != nullptr && alpha->Width() == Width() && alpha->Height() == Height() &&
        VXPixelFormatFromNoctelType(alpha->ElementType(), alpha->Channels()) == vx8g) {
      copyNoctelRows(*alpha, *AlphaChannel());
    } else {
      RemoveAlphaChannel(false, clWhite);
    }
  }
  Changed();
}

}  // namespace varnexa
