#pragma once
// Comparing the pixels of bitmaps: with each other or with an independent
// decoder's image, exactly or within a tolerance, by colour or by stored
// bytes. A failure names the size or the first pixels that differ.

#include <gtest/gtest.h>

#include <cstdint>

#include "bitmap/bitmap.h"
#include "tests/support/reference_image.h"

namespace varnexa::testing {

// Every pixel of Image, read as 8-bit RGB through GetPixels, is within
// Tolerance of the reference's red, green and blue (0: equal). Names how
// many differ and the first of them.
::testing::AssertionResult samePixels(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance = 0);
// The same between two bitmaps of any formats.
::testing::AssertionResult samePixels(TVXBitmap& Image, TVXBitmap& Expected, int32_t Tolerance = 0);

// Image as a page shows it over white paper: each pixel (read through
// GetPixels) blended over white by the alpha channel, except for one-bit
// images, which show their pixels as they are. Every channel of Reference
// is within Tolerance of that; the largest difference is reported.
::testing::AssertionResult samePixelsOverWhite(TVXBitmap& Image, const ReferenceImage& Reference, int32_t Tolerance);

// Whether the bits after the last pixel of a row's last byte (formats of
// fewer than 8 bits) take part in a comparison of stored bytes.
enum class PaddingBits : uint8_t { Compared, Ignored };

// Same size and pixel format, and the same stored bytes in every row up to
// the last pixel's byte (the row padding is never compared).
::testing::AssertionResult sameStoredPixels(TVXBitmap& Image, TVXBitmap& Expected,
                                            PaddingBits Padding = PaddingBits::Compared);

// How far apart two images are over red, green and blue.
struct PixelDifference {
  int32_t Worst = 0;  // 256 when the sizes differ
  double Mean = 0;    // per channel
};
PixelDifference pixelDifference(TVXBitmap& Image, const ReferenceImage& Reference);
PixelDifference pixelDifference(TVXBitmap& Image, TVXBitmap& Expected);

}  // namespace varnexa::testing
