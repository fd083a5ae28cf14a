#pragma once
// Uncompressed YUV video frames decoded into vx24RGB bitmaps: the frames
// capture devices deliver and the DIBs whose compression is a four-character
// code.
//
// Every decoder takes the number of bytes readable at Source and decodes
// nothing (false) when the frame needs more, or when Bitmap is not an
// allocated vx24RGB image. Pixels are decoded a whole group at a time (2
// pixels for YUY2 and the planar layouts); a trailing part of a row too short
// for a group keeps its old pixels. TopDown: the frame's first row is the
// bitmap's row 0, else its last row.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// YUY2: 4 bytes for 2 pixels, Y0 U Y1 V; BT.601 video range in integer
// arithmetic.
[[nodiscard]] VARNEXA_API bool VXYUY2ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown);
// I420: a Y plane of width x height bytes, then U and V planes of
// (width div 2) x (height div 2), one chroma sample for 2 x 2 pixels.
[[nodiscard]] VARNEXA_API bool VXI420ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown);
// NV12: a Y plane, then one plane of interleaved U, V pairs at half the
// resolution both ways. Stride 0: rows of width bytes, each plane's rows
// 4-byte aligned; otherwise Stride bytes between rows of both planes.
[[nodiscard]] VARNEXA_API bool VXNV12ToRGB(const void* Source, int64_t SourceSize, TVXBitmap& Bitmap, bool TopDown,
                               int32_t Stride);

namespace detail {

// The four-character code of a DIB's compression field, first character in
// the lowest byte.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Decodes a frame of one of the YUV layouts a DIB names by FourCC (YUY2,
// YUNV, UYVY, UYNV, cyuv, YVYU, Y41P, Y211, IYU1, IYU2, CLJR, YVU9, YV12,
// I420, IYUV) into the allocated vx24RGB Bitmap; HeightPositive is the sign
// of the DIB's height, which sets each layout's row order. False for an
// unknown code or too little data.
[[nodiscard]] bool isKnownVideoFourCC(uint32_t FourCC);
[[nodiscard]] bool decodeVideoFrame(uint32_t FourCC, const void* Source, int64_t SourceSize, TVXBitmap& Bitmap,
                                    bool HeightPositive);

}  // namespace detail
}  // namespace varnexa
