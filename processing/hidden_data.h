#pragma once
// A block of bytes hidden in the least significant bits of a vx24RGB image.
//
// Layout of the stored stream: four signature bytes (zero for a valid block,
// 255 for a block made invalid), the data count as a 32-bit signed
// little-endian number, then the data bytes. The carrier is every colour
// sample of the image in storage order: row 0 first, and in each row the
// 3 x width bytes in memory order (blue, green, red of pixel 0, then pixel
// 1, ...). Stream byte k lies in samples 8k .. 8k + 7, bit j (least
// significant first) as the parity of sample 8k + j. Writing changes each
// sample by at most one level, so only a lossless save keeps the block.
//
// The capacity is counted in the bits the image really stores, in 64 bits:
// a block that does not fit whole is refused before a sample changes, and a
// header announcing more than the image can hold is read as no block at all.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// The data bytes a vx24RGB Bitmap can carry after the 8-byte header:
// (width x height x 3) div 8 - 8, negative for an image too small to hold a
// header (a 4 x 4 image gives -2). 0 for a missing or empty bitmap or
// another pixel format.
VARNEXA_API int64_t VXHiddenDataSpace(TVXBitmap* Bitmap);

// Whether a stream of Count data bytes (Count -1: the seven invalidating
// bytes) fits whole into the samples of a vx24RGB image of Width x Height.
// False for a Count below -1 or a size below 0.
VARNEXA_API bool VXHiddenDataFits(int32_t Width, int32_t Height, int32_t Count);

// Stores Count data bytes from Data (nullptr stores Count zero bytes) behind
// a valid header; Count -1 instead writes seven bytes of 255, which mark any
// earlier block invalid. Only the stream's samples change: the others, the
// rows' padding and the alpha channel stay. False, with nothing changed, for
// a missing or empty bitmap, another pixel format, a Count below -1 or a
// stream larger than the image (Count above VXHiddenDataSpace; for -1, an
// image of fewer than 56 samples).
[[nodiscard]] VARNEXA_API bool VXWriteHiddenData(TVXBitmap* Bitmap, const uint8_t* Data, int32_t Count);

// The count of the block stored in a vx24RGB Bitmap, and its first
// min(count, MaxLen) bytes copied into Data (nothing copied when Data is
// nullptr or MaxLen is 0 or less). 0, with nothing copied, when there is no
// valid block: a signature that is not four zero bytes, or a count below 0
// or above the image's capacity; also for a missing or empty bitmap or
// another format. The image is only read.
VARNEXA_API int32_t VXReadHiddenData(TVXBitmap* Bitmap, uint8_t* Data, int32_t MaxLen);

}  // namespace varnexa
