// Alpha channel upkeep (size sync, feathering, colour keys) and images read
// from module resources.

#include <cstring>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/bitmap_services.h"
#include "foundation/colour_spaces.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Read-only stream over a module resource's bytes, which live as long as the
// program.
class ResourceBytesStream final : public TCustomMemoryStream {
public:
  // The const_cast is there because SetPointer wants a mutable pointer. The bytes stay unchanged
  // only because Write below throws, so keep the two together.
  explicit ResourceBytesStream(std::span<const uint8_t> Bytes) {
    SetPointer(const_cast<uint8_t*>(Bytes.data()), static_cast<int64_t>(Bytes.size()));
  }
  int64_t Write(const void*, int64_t) override { throw EStreamError("Resource streams are read-only"); }
};

// Used for the error text: a numeric id 12 reads "#12", a named one appears as it is.
std::string resourceText(const ModuleResourceId& Id) {
  return Id.IsNumber() ? "#" + std::to_string(Id.Number()) : Id.Text();
}

// IsResource refers to the bitmap's own fIsResource, so code reached from Read can see where the
// data comes from. The lookup comes first, so a resource that isn't found throws with the flag
// untouched.
void loadResource(TVXBitmap& Bitmap, bool& IsResource, const ModuleResourceId& ResName,
                  const ModuleResourceId& ResType, int32_t Format) {
  const auto bytes = findModuleResource(ResType, ResName);
  if (!bytes) throw EVXException("Resource " + resourceText(ResName) + " not found");
  ResourceBytesStream stream(*bytes);
  IsResource = true;
  try {
    (void)Bitmap.Read(&stream, Format, nullptr);
  } catch (...) {
    // Lowered here as well as on the normal path, otherwise a failed load would leave the bitmap
    // marked as a resource.
    IsResource = false;
    throw;
  }
  IsResource = false;
}

}  // namespace

void TVXBitmap::LoadFromResource(const void* /*Instance*/, const std::string& ResName,
                                 const ModuleResourceId& ResType, int32_t Format) {
  loadResource(*this, fIsResource, ModuleResourceId(ResName), ResType, Format);
}

void TVXBitmap::LoadFromResource(const void* /*Instance*/, int32_t ResID, const ModuleResourceId& ResType,
                                 int32_t Format) {
  loadResource(*this, fIsResource, ModuleResourceId(ResID), ResType, Format);
}

// Brings the channel to vx8g and to the image's size. When there is no channel yet,
// GetAlphaChannel is called just for its side effect and nothing is left to adjust.
void TVXBitmap::SyncAlphaChannel(bool AntiAlias) {
  if (fIsAlpha) return;
  if (!fAlphaChannel) {
    (void)GetAlphaChannel();
    return;
  }
  // Conversion precedes resizing because stretchNearest needs source and target in the same
  // format.
  if (fAlphaChannel->PixelFormat() != vx8g && !fAlphaChannel->SetPixelFormat(vx8g))
    throw EVXException("The alpha channel cannot be converted to 8-bit grey");
  const int32_t width = GetWidth(), height = GetHeight();
  // An image with no width or height leaves the channel at its old size.
  if ((fAlphaChannel->Width() != width || fAlphaChannel->Height() != height) && width > 0 && height > 0) {
    std::unique_ptr<TVXBitmap> resized = CreateAsAlphaChannel(width, height, fLocation);
    // Thrown before fAlphaChannel is replaced, so the old channel survives a failed allocation.
    if (resized->IsEmpty()) throw EVXException("Not enough memory to resize the alpha channel");
    resized->fOrigin = fAlphaChannel->fOrigin;
    if (const auto resample = conversionServices().ResampleInto)
      resample(*fAlphaChannel, *resized, AntiAlias ? rfBicubic : rfNone);
    else
      detail::stretchNearest(*fAlphaChannel, *resized);
    // The old channel is the source of the stretch, so it can be replaced only now.
    resized->fModified = false;
    fAlphaChannel = std::move(resized);
  }
  fAlphaChannel->SyncFull();
}

// Without an alpha channel this returns before looking for the service, so the exception needs
// both a channel and a missing service.
void TVXBitmap::FeatherAlphaEdges(int32_t FeatherDepth, bool Quick) {
  if (fIsAlpha || !fAlphaChannel) return;
  const auto feather = conversionServices().FeatherAlphaEdges;
  if (!feather) throw EVXException("Alpha edge feathering not available: the processing module is not started");
  // The corners are inclusive: a channel 100 pixels wide passes 0 and 99. The last argument is the
  // opposite of Quick.
  feather(*this, 0, 0, fAlphaChannel->Width() - 1, fAlphaChannel->Height() - 1, FeatherDepth, !Quick);
  Changed();
}

// The work is done by the installed service, which gets an empty progress event.
void TVXBitmap::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha) {
  const auto transparent = conversionServices().SetTransparentColors;
  if (!transparent)
    throw EVXException("Transparent colours not available: the processing module is not started");
  transparent(*this, 0, 0, GetWidth(), GetHeight(), MinColor, MaxColor, Alpha, TVXProgressEvent{}, nullptr);
}

void TVXBitmap::SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha) {
  SetTransparentColors(VXColorToRGB(MinColor), VXColorToRGB(MaxColor), Alpha);
}

}  // namespace varnexa
