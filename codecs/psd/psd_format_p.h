/*
 * Turns the fixed-size file header into plain numbers and ties blend keys to layer operations.
 * Header::parse only extracts fields: it tests neither the signature nor a range, so the caller
 * has to do both before it trusts a size. Everything else is compile-time constants without state.
 */
#pragma once
// The Photoshop file header and the constants the reader and writer share.
// Every multi-byte field of the format is big-endian.

#include <cstddef>
#include <cstdint>

#include "foundation/enumerations.h"

namespace varnexa::detail::psd {

inline constexpr size_t kHeaderSize = 26;

inline constexpr uint16_t kModeBitmap = 0, kModeGrey = 1, kModeIndexed = 2, kModeRGB = 3, kModeCMYK = 4,
                          kModeMultichannel = 7, kModeDuotone = 8;

// Image resources.
inline constexpr uint16_t kResResolution = 1005, kResIPTC = 1028, kResThumbnail = 1036, kResICC = 1039,
                          kResTransparentIndex = 1047, kResVersion = 1057, kResEXIF = 1058, kResXMP = 1060;

// The blend keys and the operations they stand for.
struct BlendKey {
  // Four bytes with no terminating zero, so keys are compared over exactly four bytes; the shorter
  // ones end in a space, as in "mul ".
  char key[4];
  TVXRenderOperation operation;
};
inline constexpr BlendKey kBlendKeys[] = {
    {{'n', 'o', 'r', 'm'}, vxlNormal},     {{'d', 'i', 'f', 'f'}, vxlSub},         {{'f', 'd', 'i', 'v'}, vxlDiv},
    {{'m', 'u', 'l', ' '}, vxlMul},        {{'l', 'i', 't', 'e'}, vxlMAX},         {{'d', 'a', 'r', 'k'}, vxlMIN},
    {{'s', 'c', 'r', 'n'}, vxlScreen},     {{'s', 'm', 'u', 'd'}, vxlExclusion},   {{'o', 'v', 'e', 'r'}, vxlOverlay},
    {{'h', 'L', 'i', 't'}, vxlHardLight},  {{'s', 'L', 'i', 't'}, vxlXFader},      {{'d', 'i', 'v', ' '}, vxlColorEdge},
    {{'i', 'd', 'i', 'v'}, vxlColorBurn},  {{'v', 'L', 'i', 't'}, vxlGlow},        {{'p', 'L', 'i', 't'}, vxlEat},
    {{'l', 'L', 'i', 't'}, vxlStamp},      {{'h', 'u', 'e', ' '}, vxlHue},         {{'s', 'a', 't', ' '}, vxlSaturation},
    {{'c', 'o', 'l', 'r'}, vxlColor},      {{'l', 'u', 'm', ' '}, vxlLuminosity},
};

struct Header {
  uint16_t Version = 1;
  uint16_t Channels = 0;
  uint32_t Rows = 0;
  uint32_t Columns = 0;
  uint16_t Depth = 0;
  uint16_t Mode = 0;

  // Needs kHeaderSize readable bytes, since Mode takes bytes 24 and 25. The signature in bytes 0
  // to 3 and the bytes 6 to 11 are passed over. Bytes 00 08 at offset 22 give a Depth of 8.
  static Header parse(const uint8_t* b) {
    const auto be16 = [b](size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); };
    const auto be32 = [b](size_t at) {
      return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
    };
    return Header{be16(4), be16(12), be32(14), be32(18), be16(22), be16(24)};
  }
};

}  // namespace varnexa::detail::psd
