#pragma once
// What the processing tests share: the processing services installed in the
// bitmap model, the settings they change put back, and small image builders.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_records.h"

namespace varnexa::testing {

class ProcTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  int32_t fAlgorithm = -1;
  int32_t fQuality = -1;
  int32_t fRed = 21, fGreen = 71, fBlue = 8;
};

// A memory image of Width x Height in Format (contents as allocated).
std::unique_ptr<TVXBitmap> makeImage(int32_t Width, int32_t Height, TVXPixelFormat Format);
// A vx24RGB image with every pixel Colour.
std::unique_ptr<TVXBitmap> uniformRGB(int32_t Width, int32_t Height, const TRGB& Colour);
// The rows of a vx1g image as strings of '1' (white) and '0' (black).
std::vector<std::string> bitRows(TVXBitmap& Bitmap);
TRGB rgb(uint8_t r, uint8_t g, uint8_t b);

}  // namespace varnexa::testing
