// XMP packets of JPEG APP1 markers, orientation, colour tables and choices.

#include "io/xmp_orientation.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/gdi.h"

namespace varnexa {

const char kVXXMPNamespace[29] = "http://ns.adobe.com/xap/1.0/";

namespace {

// Only this much of the identifier is compared, so that packets written
// with a shortened identifier are still found.
constexpr int32_t kComparedIdentifier = 24;
constexpr int32_t kIdentifierBytes = 29;

}  // namespace

const uint8_t* VXFindXMPPacket(const void* Data, int32_t Len) {
  if (Data == nullptr || Len <= kIdentifierBytes) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(Data);
  if (std::memcmp(bytes, kVXXMPNamespace, kComparedIdentifier) != 0) return nullptr;
  const auto* zero = static_cast<const uint8_t*>(std::memchr(bytes, 0, static_cast<std::size_t>(Len)));
  return zero == nullptr ? nullptr : zero + 1;
}

bool VXReadXMPFromMarker(const void* Data, int32_t Len, TIOParams& Params) {
  const uint8_t* packet = VXFindXMPPacket(Data, Len);
  if (packet == nullptr) return false;
  const auto* start = static_cast<const uint8_t*>(Data);
  const std::string text(reinterpret_cast<const char*>(packet), static_cast<std::size_t>(start + Len - packet));
  // A packet that does not parse is kept as text: bad metadata is no reason
  // to fail the image's load.
  try {
    Params.SetXMP_Info(text);
  } catch (const std::exception&) {
  }
  return true;
}

void VXBuildXMPMarker(TIOParams& Params, std::vector<uint8_t>& Buffer) {
  const std::string& packet = Params.XMP_Info();
  Buffer.assign(kVXXMPNamespace, kVXXMPNamespace + kIdentifierBytes);
  Buffer.insert(Buffer.end(), packet.begin(), packet.end());
}

void VXApplyOrientation(TVXBitmap& Bitmap, int32_t Orientation) {
  if (Orientation < 2 || Orientation > 8 || Bitmap.IsEmpty()) return;
  // Quarter turns are exact pixel moves; the background never shows.
  const auto turn = [&Bitmap](double Angle) { Bitmap.Rotate(Angle, vxrFast, clBlack); };
  switch (Orientation) {
    case 2:
      Bitmap.Flip(fdHorizontal);
      break;
    case 3:
      Bitmap.Flip(fdVertical);
      Bitmap.Flip(fdHorizontal);
      break;
    case 4:
      Bitmap.Flip(fdVertical);
      break;
    // 5 is the transpose and 7 the transverse: the mirror after a clockwise
    // turn gives the former, after a counter-clockwise turn the latter.
    case 5:
      turn(-90);
      Bitmap.Flip(fdHorizontal);
      break;
    case 6:
      turn(-90);
      break;
    case 7:
      turn(90);
      Bitmap.Flip(fdHorizontal);
      break;
    case 8:
      turn(90);
      break;
    default:
      break;
  }
}

void VXSetGrayColorTable(TBitmap& Bitmap) {
  std::vector<TRGBQuad> ramp(256);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    const auto v = static_cast<uint8_t>(i);
    ramp[i] = TRGBQuad{v, v, v, 0};
  }
  Bitmap.SetPalette(ramp);
  SetStretchBltMode(Bitmap.Canvas()->Handle(), COLORONCOLOR);
}

bool VXHasGrayColorTable(TBitmap& Bitmap) {
  const std::vector<TRGBQuad> table = Bitmap.GetPalette();
  const std::size_t count = std::min<std::size_t>(table.size(), 256);
  for (std::size_t i = 0; i < count; ++i) {
    const TRGBQuad& e = table[i];
    if (e.rgbRed != i || e.rgbGreen != i || e.rgbBlue != i) return false;
  }
  return true;
}

void VXCopyColorTableToPalette(TBitmap& Source, TVXBitmap& Dest) {
  if (Source.PixelFormat() != pf8bit || Dest.GetPixelFormat() != vx8p) return;
  const std::vector<TRGBQuad> table = Source.GetPalette();
  const int32_t count = std::min<int32_t>(static_cast<int32_t>(table.size()), Dest.GetPaletteLen());
  for (int32_t i = 0; i < count; ++i) {
    const TRGBQuad& e = table[static_cast<std::size_t>(i)];
    Dest.SetPalette(i, TRGB{e.rgbBlue, e.rgbGreen, e.rgbRed});
  }
}

bool VXHasPartialAlpha(TVXBitmap& Bitmap) {
  TVXBitmap* alpha = Bitmap.AlphaChannelOpt();
  if (alpha == nullptr || alpha->IsEmpty()) return false;
  const int32_t width = std::min(alpha->GetWidth(), Bitmap.GetWidth());
  const int32_t height = alpha->GetHeight();
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha->ScanLine(y));
    if (std::any_of(row, row + width, [](uint8_t a) { return a != 0 && a != 255; })) return true;
  }
  return false;
}

}  // namespace varnexa
