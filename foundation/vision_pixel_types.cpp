/*
 * Translates between pixel formats and pairs of element type and channel count, and writes a
 * colour as three bytes. One direction reads a table, the other a switch, and they are not exact
 * inverses: several formats share a pair, so vx8p comes back as vx8g, vxCMYK as vx32RGB and
 * vxCIELab as vx24RGB.
 */
#include "foundation/vision_pixel_types.h"

namespace varnexa {

namespace {

struct NoctelType {
  uint32_t element;
  int32_t channels;
};

// Indexed by the pixel format's ordinal: vxnull, vx1g, vx8p, vx8g, vx16g,
// vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB.
constexpr NoctelType kTypesOfFormats[] = {
    {0, 0},
    {kNoctelElement1, 1},
    {kNoctelElement8, 1},
    {kNoctelElement8, 1},
    {kNoctelElement16, 1},
    {kNoctelElement8, 3},
    {kNoctelElementFloat, 1},
    {kNoctelElement8, 4},
    {kNoctelElement16, 3},
    {kNoctelElement8, 3},
    {kNoctelElement8, 4},
};

}  // namespace

uint8_t* VXColorToBytes(uint8_t* Buffer, const TRGB& Color) {
  Buffer[0] = Color.b;
  Buffer[1] = Color.g;
  Buffer[2] = Color.r;
  return Buffer;
}

uint8_t* VXColorToBytes2(uint8_t* Buffer, const TRGB& Color) { return VXColorToBytes(Buffer, Color); }

TVXPixelFormat VXPixelFormatFromNoctelType(uint32_t ElementType, int32_t Channels) {
  switch (ElementType) {
    case kNoctelElement1:
      return Channels == 1 ? vx1g : vxnull;
    case kNoctelElement8:
      return Channels == 1 ? vx8g : Channels == 3 ? vx24RGB : Channels == 4 ? vx32RGB : vxnull;
    case kNoctelElement16:
      return Channels == 1 ? vx16g : Channels == 3 ? vx48RGB : vxnull;
    case kNoctelElementFloat:
      return Channels == 1 ? vx32f : vxnull;
    default:
      return vxnull;
  }
}

void VXNoctelTypeFromPixelFormat(TVXPixelFormat PixelFormat, uint32_t& ElementType, int32_t& Channels) {
  // Cleared first for the early return below. Test Channels for "no format", since element type 0
  // is also kNoctelElement8.
  ElementType = 0;
  Channels = 0;
  // Drops bit 7 and above before the lookup: 0x85 is read as 5, vx24RGB, giving 8-bit elements and
  // 3 channels.
  const unsigned ordinal = static_cast<unsigned>(PixelFormat) & 0x7F;
  if (ordinal >= std::size(kTypesOfFormats)) return;
  ElementType = kTypesOfFormats[ordinal].element;
  Channels = kTypesOfFormats[ordinal].channels;
}

}  // namespace varnexa
