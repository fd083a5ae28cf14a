// The format check of operations that accept only some formats (the
// conversion itself is in bitmap_conversion.cpp).

#include <span>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"

namespace varnexa {

namespace {

// The formats a conversion prefers, in order, for each current format.
std::span<const TVXPixelFormat> preferredFormats(TVXPixelFormat Current) {
  // The tables are static because the returned span only points at them and must stay valid after
  // the call.
  static constexpr TVXPixelFormat from1g[] = {vx8g, vx16g, vx32f, vx24RGB};
  static constexpr TVXPixelFormat from8p[] = {vx24RGB, vxCMYK, vx48RGB, vxCIELab};
  static constexpr TVXPixelFormat from8g[] = {vx16g, vx32f, vx24RGB, vxCMYK, vx48RGB};
  static constexpr TVXPixelFormat from16g[] = {vx32f, vx8g, vx48RGB, vx24RGB, vxCMYK};
  static constexpr TVXPixelFormat from24RGB[] = {vxCMYK, vxCIELab, vx48RGB, vx8p, vx16g, vx8g};
  static constexpr TVXPixelFormat from32f[] = {vx16g, vx8g, vx24RGB, vx48RGB, vxCIELab};
  static constexpr TVXPixelFormat fromCMYK[] = {vx24RGB, vx48RGB, vxCIELab, vx8g};
  static constexpr TVXPixelFormat from48RGB[] = {vx24RGB, vxCMYK, vxCIELab, vx16g};
  static constexpr TVXPixelFormat fromCIELab[] = {vx24RGB, vxCMYK, vx48RGB, vx8g};
  static constexpr TVXPixelFormat from32RGB[] = {vx24RGB, vxCMYK, vx48RGB, vx8g};
  switch (Current) {
    case vx1g:
      return from1g;
    case vx8p:
      return from8p;
    case vx8g:
      return from8g;
    case vx16g:
      return from16g;
    case vx24RGB:
      return from24RGB;
    case vx32f:
      return from32f;
    case vxCMYK:
      return fromCMYK;
    case vx48RGB:
      return from48RGB;
    case vxCIELab:
      return fromCIELab;
    case vx32RGB:
      return from32RGB;
    default:
      // An empty list sends CheckFormat straight to its scan over the enumeration.
      return {};
  }
}

}  // namespace

bool TVXBitmap::CheckFormat(const TVXPixelFormatSet& AllowedFormats, bool AutoConvert) {
  const TVXPixelFormat current = GetPixelFormat();
  // An empty set means no restriction. This test comes before AutoConvert, so an image already in
  // an allowed format is not converted.
  if (AllowedFormats.Empty() || AllowedFormats.Contains(current)) return true;
  if (!AutoConvert) return false;
  // The first listed format that is allowed is the only one tried, and the result is
  // SetPixelFormat's own. A vx8g image with vx24RGB and vxCMYK allowed passes over vx16g and vx32f
  // and is converted to vx24RGB.
  for (TVXPixelFormat candidate : preferredFormats(current))
    if (AllowedFormats.Contains(candidate)) return SetPixelFormat(candidate);
  // Reached when no preferred format is allowed, as for a vx1g image where only vxCMYK is; the
  // highest allowed enumerator wins.
  for (int format = vx32RGB; format >= vxnull; --format)
    if (AllowedFormats.Contains(static_cast<TVXPixelFormat>(format)))
      return SetPixelFormat(static_cast<TVXPixelFormat>(format));
  return false;
}

}  // namespace varnexa
