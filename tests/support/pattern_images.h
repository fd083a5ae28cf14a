#pragma once
// Images of every pixel format filled with a pattern that differs from
// pixel to pixel (and from seed to seed), and an exact comparison of two
// images: rows, palette and alpha channel.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "foundation/enumerations.h"

namespace varnexa {
class TVXBitmap;
}

namespace varnexa::testing {

// Width x Height in Format, every stored byte of every row set from Seed
// and its place; a vx8p image gets a palette made the same way. With
// Alpha, an alpha channel of the same kind of pattern (not Full).
std::unique_ptr<TVXBitmap> patternImage(int32_t Width, int32_t Height, TVXPixelFormat Format, bool Alpha,
                                        uint32_t Seed);

// Width x Height 24-bit noise made from Seed. No codec squeezes it much, so
// its files stay about as large as its pixels (for tests that need a save
// to pass a size limit). Fails the test when the image cannot be allocated.
void fillNoise(TVXBitmap& Image, int32_t Width, int32_t Height, uint32_t Seed);

// Same size, format, pixel bytes (the bytes that hold pixels, not the row
// padding), the palette of vx8p, and the presence and bytes of the alpha
// channel.
::testing::AssertionResult sameImage(TVXBitmap& Actual, TVXBitmap& Expected);

}  // namespace varnexa::testing
