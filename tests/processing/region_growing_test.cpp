// Region growing by colour likeness: the scanline fill checked against a
// plain breadth-first fill, the reference colour of a window, the outline
// polygon worked out by hand and rasterised back onto the region, and a
// long snake of a large image that a per-pixel recursion could not fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "processing/region_growing.h"

namespace varnexa::testing {
namespace {

// A picture of blocks of a few colours with a little noise on top, so that
// every tolerance gives regions of another shape. Formats: vx24RGB,
// vx32RGB (the fourth byte random: it is no channel) and vx8g.
std::unique_ptr<TVXBitmap> regionBlocks(int32_t Width, int32_t Height, TVXPixelFormat Format, uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>(Width, Height, Format);
  uint32_t s = Seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 24;
  };
  std::vector<uint8_t> blocks(static_cast<size_t>((Width / 3 + 1) * (Height / 3 + 1) * 3));
  for (uint8_t& v : blocks) v = static_cast<uint8_t>((next() % 4) * 60);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      const size_t block = static_cast<size_t>(((y / 3) * (Width / 3 + 1) + x / 3) * 3);
      if (Format == vx8g) {
        row[x] = static_cast<uint8_t>(blocks[block] + next() % 12);
        continue;
      }
      const int32_t step = Format == vx32RGB ? 4 : 3;
      for (int32_t c = 0; c < 3; ++c) row[x * step + c] = static_cast<uint8_t>(blocks[block + c] + next() % 12);
      if (step == 4) row[x * 4 + 3] = static_cast<uint8_t>(next());
    }
  }
  return b;
}

// The 4-connected region of pixels within Tolerance of the seed's colour,
// found breadth first; with MaxFilter widened by the 3 x 3 block.
std::vector<uint8_t> regionBreadthFirst(TVXBitmap& B, int32_t SeedX, int32_t SeedY, int32_t Tolerance,
                                        bool MaxFilter) {
  const int32_t w = B.Width(), h = B.Height();
  const TRGB ref = B.GetPixels(SeedX, SeedY);
  auto like = [&](int32_t x, int32_t y) {
    const TRGB c = B.GetPixels(x, y);
    return std::abs(c.r - ref.r) <= Tolerance && std::abs(c.g - ref.g) <= Tolerance &&
           std::abs(c.b - ref.b) <= Tolerance;
  };
  std::vector<uint8_t> in(static_cast<size_t>(w * h), 0);
  std::deque<std::pair<int32_t, int32_t>> queue{{SeedX, SeedY}};
  in[static_cast<size_t>(SeedY * w + SeedX)] = 1;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    const int32_t nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
    for (int32_t k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
      uint8_t& seen = in[static_cast<size_t>(ny[k] * w + nx[k])];
      if (seen != 0 || !like(nx[k], ny[k])) continue;
      seen = 1;
      queue.emplace_back(nx[k], ny[k]);
    }
  }
  if (!MaxFilter) return in;
  std::vector<uint8_t> wide(in.size(), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (in[static_cast<size_t>(y * w + x)] != 0)
        for (int32_t by = std::max(y - 1, 0); by <= std::min(y + 1, h - 1); ++by)
          for (int32_t bx = std::max(x - 1, 0); bx <= std::min(x + 1, w - 1); ++bx)
            wide[static_cast<size_t>(by * w + bx)] = 1;
  return wide;
}

std::unique_ptr<TVXMask> regionMask(int32_t Width, int32_t Height, int32_t Bits = 8) {
  auto m = std::make_unique<TVXMask>();
  m->AllocateBits(Width, Height, Bits);
  m->Fill(0);
  return m;
}

std::vector<uint8_t> regionMaskCells(TVXMask& M) {
  std::vector<uint8_t> cells(static_cast<size_t>(M.Width() * M.Height()));
  for (int32_t y = 0; y < M.Height(); ++y)
    for (int32_t x = 0; x < M.Width(); ++x) cells[static_cast<size_t>(y * M.Width() + x)] = M.GetPixel(x, y) != 0;
  return cells;
}

// A vx24RGB picture from rows of characters, one colour per character.
std::unique_ptr<TVXBitmap> regionPicture(const std::vector<std::string>& Rows) {
  auto b = std::make_unique<TVXBitmap>(static_cast<int32_t>(Rows[0].size()), static_cast<int32_t>(Rows.size()),
                                       vx24RGB);
  for (size_t y = 0; y < Rows.size(); ++y)
    for (size_t x = 0; x < Rows[y].size(); ++x) {
      const auto v = static_cast<uint8_t>(Rows[y][x]);
      b->SetPixels(static_cast<int32_t>(x), static_cast<int32_t>(y), TRGB{v, static_cast<uint8_t>(v * 3), 40});
    }
  return b;
}

TEST(RegionGrowing, FloodFillMatchesABreadthFirstFill) {
  const TVXPixelFormat formats[] = {vx24RGB, vx32RGB, vx8g};
  const int32_t tolerances[] = {0, 8, 30, 70, 255};
  for (const TVXPixelFormat format : formats) {
    const auto b = regionBlocks(47, 31, format, 7u + format);
    for (const int32_t tolerance : tolerances)
      for (const bool maxFilter : {false, true})
        for (const auto& seed : {std::pair{0, 0}, std::pair{23, 15}, std::pair{46, 30}, std::pair{5, 29}}) {
          SCOPED_TRACE(::testing::Message() << "format " << int{format} << " tolerance " << tolerance << " max "
                                            << maxFilter << " seed " << seed.first << "," << seed.second);
          auto m = regionMask(b->Width(), b->Height());
          VXFloodFillMask(b.get(), seed.first, seed.second, maxFilter, tolerance, m.get(), 255, 1);
          EXPECT_EQ(regionMaskCells(*m), regionBreadthFirst(*b, seed.first, seed.second, tolerance, maxFilter));
        }
  }
}

TEST(RegionGrowing, CornerTouchingAreasAreSeparateRegions) {
  const auto b = regionPicture({
      "aa....",
      "aa....",
      "..aa..",
      "..aa.a",
  });
  auto fill = regionMask(6, 4);
  fill->SetPixel(5, 0, 9);  // the mask is not cleared first
  VXFloodFillMask(b.get(), 1, 1, false, 0, fill.get(), 200, 1);
  auto similar = regionMask(6, 4);
  VXSelectSimilarColors(b.get(), 1, 1, 0, similar.get(), 200, 1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool a = b->GetPixels(x, y).b == 'a';
      EXPECT_EQ(fill->GetPixel(x, y), x < 2 && y < 2 ? 200 : (x == 5 && y == 0 ? 9 : 0)) << x << "," << y;
      EXPECT_EQ(similar->GetPixel(x, y), a ? 200 : 0) << x << "," << y;
    }
  // The lower square's own fill leaves the upper one.
  std::vector<TPoint> polygon;
  VXMagicWandRegion(b.get(), 2, 2, false, 0, 1, polygon);
  ASSERT_FALSE(polygon.empty());
  for (const TPoint& p : polygon) EXPECT_TRUE(p.X >= 2 && p.X <= 4 && p.Y >= 2 && p.Y <= 4) << p.X << "," << p.Y;
}

// A window of size 5 averages the circle of diameter 5 around the seed:
// the 21 pixels of the 5 x 5 square without its corners, and at the image's
// corner only the 8 of them inside the image. The circle is red 25 but for
// the seed's 28, which leaves the truncated average at 25; the square's
// corners are white, so counting them would move it. With tolerance 0
// exactly the pixels of red 25 are then like the reference.
TEST(RegionGrowing, WindowAveragesTheCircleCutToTheImage) {
  for (const auto& seed : {std::pair{0, 0}, std::pair{8, 8}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed.first << "," << seed.second);
    TVXBitmap b(16, 16, vx24RGB);
    b.Fill(0.0);
    std::vector<uint8_t> expected(16 * 16, 0);
    int32_t inCircle = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
      for (int32_t dx = -2; dx <= 2; ++dx) {
        const int32_t x = seed.first + dx, y = seed.second + dy;
        if (x < 0 || y < 0) continue;
        const bool circle = dx * dx + dy * dy <= 6;
        inCircle += circle ? 1 : 0;
        b.SetPixels(x, y, circle ? TRGB{0, 0, 25} : TRGB{255, 255, 255});
        expected[static_cast<size_t>(y * 16 + x)] = circle && (dx != 0 || dy != 0);
      }
    EXPECT_EQ(inCircle, seed.first == 0 ? 8 : 21);
    b.SetPixels(seed.first, seed.second, TRGB{0, 0, 28});
    b.SetPixels(14, 1, TRGB{0, 0, 25});
    b.SetPixels(14, 3, TRGB{0, 0, 24});
    b.SetPixels(14, 5, TRGB{0, 0, 26});
    expected[1 * 16 + 14] = 1;
    auto m = regionMask(16, 16);
    VXSelectSimilarColors(&b, seed.first, seed.second, 0, m.get(), 1, 5);
    EXPECT_EQ(regionMaskCells(*m), expected);
    // The flood fill takes the same reference colour; the seed itself is
    // not like it, and the region grows from the pixel below the seed (the
    // fill's first row segment), which is: the circle without its centre,
    // but not the distant pixel.
    auto fill = regionMask(16, 16);
    VXFloodFillMask(&b, seed.first, seed.second, false, 0, fill.get(), 1, 5);
    expected[1 * 16 + 14] = 0;
    EXPECT_EQ(regionMaskCells(*fill), expected);
  }
}

std::vector<TPoint> regionWand(TVXBitmap& B, int32_t x, int32_t y, bool MaxFilter = false, int32_t Tolerance = 0) {
  std::vector<TPoint> polygon{TPoint{-7, -7}};  // emptied first
  VXMagicWandRegion(&B, x, y, MaxFilter, Tolerance, 1, polygon);
  return polygon;
}

// The walk goes round the outline clockwise from the top left; a vertex
// stands before each change of direction, the diagonal steps at the corners
// giving each corner twice.
std::vector<TPoint> regionSquareOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {{x1, y1}, {x2, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y2}, {x1, y1}};
}

TEST(RegionGrowing, OutlineOfAUniformImageIsTheImageRectangle) {
  for (const auto& size : {std::pair{1, 1}, std::pair{5, 3}, std::pair{17, 9}}) {
    TVXBitmap b(size.first, size.second, vx24RGB);
    b.Fill(0x336699);
    EXPECT_EQ(regionWand(b, size.first / 2, size.second / 2), regionSquareOutline(0, 0, size.first, size.second))
        << size.first << " x " << size.second;
  }
}

TEST(RegionGrowing, OutlineOfASinglePixelIsItsSquare) {
  const auto b = regionPicture({
      ".......",
      ".......",
      "...x...",
      ".......",
  });
  EXPECT_EQ(regionWand(*b, 3, 2), regionSquareOutline(3, 2, 4, 3));
  // With the maximum filter the plane is widened only within the region's
  // own bounding box, so a single pixel stays one.
  EXPECT_EQ(regionWand(*b, 3, 2, true), regionSquareOutline(3, 2, 4, 3));
}

// The outline drawn as a polygon (right and bottom edges open) gives back
// exactly the region's pixels, for regions on the image's borders and away
// from them.
TEST(RegionGrowing, OutlineRasterisesBackToTheRegion) {
  const auto b = regionPicture({
      "aaa.....bb",
      "a.......bb",
      "a..ccc....",
      "aa.c.c..b.",
      "a..ccc.bbb",
      "aaaaa..b..",
  });
  struct Case {
    int32_t x, y;
    int32_t minX, minY, maxX, maxY;
  };
  for (const Case c : {Case{0, 0, 0, 0, 5, 6}, Case{9, 0, 8, 0, 10, 2}, Case{8, 4, 7, 3, 10, 6},
                       Case{3, 2, 3, 2, 6, 5}, Case{1, 1, 1, 0, 10, 6}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.x << "," << c.y);
    const std::vector<TPoint> polygon = regionWand(*b, c.x, c.y);
    ASSERT_FALSE(polygon.empty());
    TPoint lo = polygon[0], hi = polygon[0];
    for (const TPoint& p : polygon) {
      lo = TPoint{std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
      hi = TPoint{std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
    }
    EXPECT_EQ(lo, (TPoint{c.minX, c.minY}));
    EXPECT_EQ(hi, (TPoint{c.maxX, c.maxY}));
    auto drawn = regionMask(b->Width(), b->Height());
    drawn->DrawPolygon(255, polygon.data(), static_cast<int32_t>(polygon.size()));
    auto filled = regionMask(b->Width(), b->Height());
    VXFloodFillMask(b.get(), c.x, c.y, false, 0, filled.get(), 255, 1);
    if (c.x == 3 && c.y == 2) {
      // The ring's outline is its outer edge: the hole is inside it.
      filled->SetPixel(4, 3, 255);
    }
    EXPECT_EQ(regionMaskCells(*drawn), regionMaskCells(*filled));
  }
}

TEST(RegionGrowing, SeedOutsideTheImageDoesNothing) {
  TVXBitmap b(6, 4, vx24RGB);
  b.Fill(0.0);
  for (const auto& seed : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{6, 0}, std::pair{0, 4}}) {
    SCOPED_TRACE(::testing::Message() << seed.first << "," << seed.second);
    EXPECT_TRUE(regionWand(b, seed.first, seed.second).empty());
    auto m = regionMask(6, 4);
    VXFloodFillMask(&b, seed.first, seed.second, true, 255, m.get(), 255, 5);
    VXSelectSimilarColors(&b, seed.first, seed.second, 255, m.get(), 255, 5);
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_EQ(regionMaskCells(*m), std::vector<uint8_t>(24, 0));
  }
  // No mask, no bitmap, or an empty one: nothing either.
  VXFloodFillMask(&b, 1, 1, false, 0, nullptr, 255, 1);
  VXSelectSimilarColors(&b, 1, 1, 0, nullptr, 255, 1);
  auto m = regionMask(6, 4);
  VXFloodFillMask(nullptr, 1, 1, false, 0, m.get(), 255, 1);
  TVXBitmap empty;
  VXSelectSimilarColors(&empty, 0, 0, 0, m.get(), 255, 1);
  EXPECT_TRUE(m->IsEmpty());
  // A negative tolerance matches nothing, not even the seed.
  VXFloodFillMask(&b, 1, 1, false, -1, m.get(), 255, 1);
  EXPECT_TRUE(m->IsEmpty());
}

// A snake of one-pixel corridors joined at alternate ends: every even row
// open, every odd row a wall with a gap at its right or left end.
std::unique_ptr<TVXBitmap> regionSnake(int32_t Size, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>(Size, Size, Format);
  for (int32_t y = 0; y < Size; ++y) {
    const int32_t gap = y % 4 == 1 ? Size - 1 : (y % 4 == 3 ? 0 : -1);
    if (Format == vx1g) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(y));
      std::memset(row, y % 2 == 0 ? 0xFF : 0x00, static_cast<size_t>((Size + 7) / 8));
      if (gap >= 0) row[gap >> 3] |= static_cast<uint8_t>(0x80 >> (gap & 7));
      continue;
    }
    for (int32_t x = 0; x < Size; ++x)
      b->SetPixels(x, y, y % 2 == 0 || x == gap ? TRGB{255, 255, 255} : TRGB{});
  }
  return b;
}

int64_t regionSnakeLength(int32_t Size) { return int64_t{Size} * ((Size + 1) / 2) + Size / 2; }

TEST(RegionGrowing, LongSnakeOfALargeImageIsFilledWhole) {
  constexpr int32_t kSize = 4000;
  const auto b = regionSnake(kSize, vx1g);
  auto m = regionMask(kSize, kSize, 1);
  VXFloodFillMask(b.get(), 0, 0, false, 0, m.get(), 1, 1);
  int64_t count = 0;
  for (int32_t y = 0; y < kSize; ++y) {
    const uint8_t* row = m->GetScanLine(y);
    for (int64_t k = 0; k < kSize / 8; ++k) count += std::popcount(row[k]);
  }
  EXPECT_EQ(count, regionSnakeLength(kSize));
  EXPECT_NE(m->GetPixel(kSize - 1, kSize - 2), 0);  // the last corridor
  EXPECT_NE(m->GetPixel(0, kSize - 1), 0);           // the last gap, the far end of the snake
  EXPECT_EQ(m->GetPixel(5, kSize - 1), 0);           // a wall
  EXPECT_EQ(m->X2(), kSize - 1);
  EXPECT_EQ(m->Y2(), kSize - 1);
}

// A thin staircase across a large image: the fill marks its pixels, but an
// outline map of the whole image's box would pass 2^30 cells, so the
// polygon stays empty instead of claiming gigabytes.
TEST(RegionGrowing, OutlineOfAHugeBoxIsRefused) {
  constexpr int32_t kSize = 8200;
  TVXBitmap b(kSize, kSize, vx1g);
  for (int32_t y = 0; y < kSize; ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    std::memset(row, 0, static_cast<size_t>((kSize + 7) / 8));
    for (const int32_t x : {y, y + 1})
      if (x < kSize) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  std::vector<TPoint> polygon{TPoint{1, 1}};
  VXMagicWandRegion(&b, 0, 0, false, 0, 1, polygon);
  EXPECT_TRUE(polygon.empty());
  auto m = regionMask(kSize, kSize, 1);
  VXFloodFillMask(&b, 0, 0, false, 0, m.get(), 1, 1);
  EXPECT_EQ(m->X2(), kSize - 1);
  EXPECT_EQ(m->Y2(), kSize - 1);
  EXPECT_NE(m->GetPixel(kSize - 1, kSize - 1), 0);
  EXPECT_EQ(m->GetPixel(0, 1), 0);
}

TEST(RegionGrowing, SnakeOutlineRasterisesBackToTheSnake) {
  constexpr int32_t kSize = 301;
  const auto b = regionSnake(kSize, vx24RGB);
  const std::vector<TPoint> polygon = regionWand(*b, kSize - 1, kSize - 1);
  ASSERT_FALSE(polygon.empty());
  auto drawn = regionMask(kSize, kSize);
  drawn->DrawPolygon(255, polygon.data(), static_cast<int32_t>(polygon.size()));
  auto filled = regionMask(kSize, kSize);
  VXFloodFillMask(b.get(), 0, 0, false, 0, filled.get(), 255, 1);
  EXPECT_EQ(regionMaskCells(*drawn), regionMaskCells(*filled));
}

}  // namespace
}  // namespace varnexa::testing
