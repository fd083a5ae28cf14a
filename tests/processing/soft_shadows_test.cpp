// The blurred drop shadow on a platform bitmap.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/gui/bitmap.h"
#include "processing/soft_shadows.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TBitmap> white(int32_t Width, int32_t Height, TPixelFormat Format = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(Format);
  b->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int64_t i = 0; i < b->RowBytes(); ++i) static_cast<uint8_t*>(b->ScanLine(y))[i] = 0xFF;
  return b;
}

// The blue byte of (x, y); the three channels are darkened alike on white.
int32_t level(TBitmap& B, int32_t x, int32_t y) { return static_cast<const uint8_t*>(B.ScanLine(y))[3 * x]; }

TEST(BlurredShadow, DarkensAroundTheObjectMostlyRightAndBelow) {
  auto b = white(40, 40);
  // Mark the object so a change inside it would show.
  for (int32_t y = 10; y < 20; ++y)
    for (int32_t x = 10; x < 20; ++x) static_cast<uint8_t*>(b->ScanLine(y))[3 * x] = 77;
  VXDrawBlurredShadow(b.get(), 10, 10, 20, 20);
  for (int32_t y = 10; y < 20; ++y)
    for (int32_t x = 10; x < 20; ++x) ASSERT_EQ(level(*b, x, y), 77) << x << "," << y;
  // Right next to the object on the right and below: deep shadow.
  EXPECT_LT(level(*b, 20, 15), 100);
  EXPECT_LT(level(*b, 15, 20), 100);
  EXPECT_EQ(level(*b, 20, 15), level(*b, 15, 20));
  // The shadow is grown to the right and downward: lighter above and left.
  EXPECT_GT(level(*b, 9, 15), level(*b, 20, 15));
  EXPECT_LT(level(*b, 9, 15), 255);
  EXPECT_GT(level(*b, 15, 9), level(*b, 15, 20));
  // Fading outward, gone past the margin.
  EXPECT_LT(level(*b, 21, 15), level(*b, 23, 15));
  EXPECT_EQ(level(*b, 26, 15), 255);
  EXPECT_EQ(level(*b, 35, 35), 255);
  EXPECT_EQ(level(*b, 4, 15), 255);
  // Each channel is scaled alike.
  const auto* p = static_cast<const uint8_t*>(b->ScanLine(15)) + 3 * 21;
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

TEST(BlurredShadow, KeepsInsideTheTargetAndAwayFromOtherFormats) {
  // An object at the corner and one hanging over the far edges.
  auto b = white(12, 9);
  VXDrawBlurredShadow(b.get(), 0, 0, 4, 4);
  EXPECT_LT(level(*b, 4, 2), 255);
  VXDrawBlurredShadow(b.get(), 8, 6, 20, 20);
  EXPECT_LT(level(*b, 7, 7), 255);
  // Nothing for an empty object or another format.
  auto c = white(12, 9);
  VXDrawBlurredShadow(c.get(), 5, 5, 5, 8);
  VXDrawBlurredShadow(c.get(), 6, 6, 2, 2);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(level(*c, x, y), 255);
  auto grey = white(12, 9, pf8bit);
  VXDrawBlurredShadow(grey.get(), 2, 2, 6, 6);
  EXPECT_EQ(static_cast<const uint8_t*>(grey->ScanLine(4))[7], 0xFF);
  VXDrawBlurredShadow(nullptr, 0, 0, 4, 4);
}

}  // namespace
}  // namespace varnexa::testing
