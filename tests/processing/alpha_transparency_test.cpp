// Alpha feathering and transparent colours, against alphas worked out by
// hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/alpha_transparency.h"

namespace varnexa::testing {
namespace {

// A vx24RGB image whose alpha channel holds Alpha row by row.
std::unique_ptr<TVXBitmap> withAlpha(int32_t Width, int32_t Height, const std::vector<uint8_t>& Alpha) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  TVXBitmap& a = *b->AlphaChannel();
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) static_cast<uint8_t*>(a.ScanLine(y))[x] = Alpha[size_t(y * Width + x)];
  a.SetFull(false);
  return b;
}

std::vector<uint8_t> alphaOf(TVXBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(static_cast<uint8_t*>(b.AlphaChannel()->ScanLine(y))[x]);
  return out;
}

TEST(AlphaFeathering, RiseLimitAndSmoothing) {
  struct Case {
    const char* name;
    int32_t w, h;
    std::vector<uint8_t> in;
    int32_t depth;
    bool smooth;
    std::vector<uint8_t> out;
  } cases[] = {
      // Alpha climbs by 256 div 4 per pixel away from the transparent one.
      {"row", 5, 1, {0, 255, 255, 255, 255}, 4, false, {0, 64, 128, 192, 255}},
      {"row from the right", 5, 1, {255, 255, 255, 255, 0}, 4, false, {255, 192, 128, 64, 0}},
      {"column", 1, 5, {0, 255, 255, 255, 255}, 4, false, {0, 64, 128, 192, 255}},
      // Each non-transparent pixel becomes the mean of four neighbours; past
      // the left or right edge a neighbour counts 0, past the top or bottom
      // the edge row repeats.
      {"smoothing", 3, 1, {0, 200, 100}, 0, false, {0, 125, 100}},
      {"smoothing rows", 1, 3, {100, 0, 40}, 0, false, {25, 0, 10}},
      {"depth then smoothing", 3, 1, {0, 255, 255}, 2, true, {0, 127, 159}},
      {"negative depth", 3, 1, {0, 255, 255}, -3, false, {0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = withAlpha(c.w, c.h, c.in);
    VXFeatherAlphaEdges(b.get(), TRect{0, 0, c.w - 1, c.h - 1}, c.depth, c.smooth);
    EXPECT_EQ(alphaOf(*b), c.out);
    EXPECT_FALSE(b->AlphaChannel()->Full());
  }
}

TEST(AlphaFeathering, RectangleIsHeldInsideTheChannel) {
  // Only the held rectangle changes; a rectangle far outside touches nothing.
  auto b = withAlpha(4, 2, {0, 255, 255, 255, 0, 255, 255, 255});
  VXFeatherAlphaEdges(b.get(), TRect{-10, 1, 100, 100}, 2, false);
  EXPECT_EQ(alphaOf(*b), (std::vector<uint8_t>{0, 255, 255, 255, 0, 128, 255, 255}));
  VXFeatherAlphaEdges(b.get(), TRect{50, 50, 60, 60}, 2, true);
  EXPECT_EQ(alphaOf(*b), (std::vector<uint8_t>{0, 255, 255, 255, 0, 128, 255, 255}));
  // No alpha channel: nothing is made.
  TVXBitmap plain(3, 3, vx24RGB);
  VXFeatherAlphaEdges(&plain, TRect{0, 0, 2, 2}, 2, true);
  EXPECT_FALSE(plain.HasAlphaChannel());
}

TEST(TransparentColours, ColourBoxPerFormat) {
  // vx24RGB and vx32RGB: the box is inclusive on every channel; the
  // rectangle leaves out its right column and bottom row.
  for (TVXPixelFormat format : {vx24RGB, vx32RGB}) {
    SCOPED_TRACE(int(format));
    TVXBitmap b(3, 2, format);
    const int bytes = format == vx32RGB ? 4 : 3;
    const uint8_t bgr[3][3] = {{30, 20, 10}, {45, 35, 25}, {46, 35, 25}};
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x)
        for (int k = 0; k < 3; ++k) static_cast<uint8_t*>(b.ScanLine(y))[x * bytes + k] = bgr[x][k];
    std::vector<int32_t> progress;
    VXSetTransparentColors(&b, 0, 0, 3, 1, TRGB{30, 20, 10}, TRGB{45, 35, 25}, 7,
                           [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
    EXPECT_EQ(alphaOf(b), (std::vector<uint8_t>{7, 7, 255, 255, 255, 255}));
    EXPECT_EQ(progress.size(), 1u);
    EXPECT_FALSE(b.AlphaChannel()->Full());
  }
  // vx1g keys black when MinColor's red is 0, white otherwise.
  for (uint8_t red : {uint8_t(0), uint8_t(1)}) {
    TVXBitmap b(8, 1, vx1g);
    static_cast<uint8_t*>(b.ScanLine(0))[0] = 0xF0;  // four white, four black
    VXSetTransparentColors(&b, 0, 0, 100, 100, TRGB{0, 0, red}, TRGB{255, 255, 255}, 9, {}, nullptr);
    const std::vector<uint8_t> a = alphaOf(b);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(a[size_t(x)], ((x < 4) == (red > 0)) ? 9 : 255) << x;
  }
}

}  // namespace
}  // namespace varnexa::testing
