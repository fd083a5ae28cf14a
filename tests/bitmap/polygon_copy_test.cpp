// Polygon copies between platform bitmaps, against masks worked out by
// hand: a polygon covers the pixels inside it, its right and bottom
// boundaries left out.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/platform_bitmap_copies.h"
#include "platform/gui/bitmap.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kBreak = 0xFFFFF;

// 24-bit, every pixel (x, y) = blue x + 1, green y + 1, red 200.
std::unique_ptr<TBitmap> source24(int32_t Width, int32_t Height) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      auto* p = static_cast<uint8_t*>(b->ScanLine(y)) + 3 * x;
      p[0] = uint8_t(x + 1);
      p[1] = uint8_t(y + 1);
      p[2] = 200;
    }
  return b;
}

std::unique_ptr<TBitmap> blank24(int32_t Width, int32_t Height) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(Width, Height);
  return b;
}

// The picture of a 24-bit Dest: '#' for a pixel copied from the source
// (red 200), '.' for one left black.
std::vector<std::string> coverage(TBitmap& Dest) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < Dest.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < Dest.Width(); ++x)
      row += static_cast<const uint8_t*>(Dest.ScanLine(y))[3 * x + 2] == 200 ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Source column and row of Dest's pixel (x, y).
std::pair<int32_t, int32_t> origin(TBitmap& Dest, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(Dest.ScanLine(y)) + 3 * x;
  return {p[0] - 1, p[1] - 1};
}

TEST(PolygonCopy, FromPolygonCopiesTheCoveredPixelsToThePosition) {
  auto source = source24(10, 10);
  auto dest = blank24(7, 7);
  const TPoint triangle[] = {{2, 2}, {6, 2}, {2, 6}};
  VXCopyFromPolygon(source.get(), triangle, 3, dest.get(), TPoint{1, 1});
  // The triangle moved to (1,1)-(5,1)-(1,5): row y runs from column 1 up to
  // the hypotenuse x = 6 - y, which is left out.
  const std::vector<std::string> expected = {
      ".......", ".####..", ".###...", ".##....", ".#.....", ".......", ".......",
  };
  EXPECT_EQ(coverage(*dest), expected);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x)
      if (expected[size_t(y)][size_t(x)] == '#') {
        EXPECT_EQ(origin(*dest, x, y), std::pair(x + 1, y + 1)) << x << "," << y;
      }
}

TEST(PolygonCopy, SeparatedPolygonsClipEachOnItsOwnAndTwoPointsCopyNothing) {
  auto source = source24(12, 6);
  auto dest = blank24(12, 6);
  // Two squares side by side, a separator between them; the separator takes
  // no part in the box, which starts at (0, 0).
  const TPoint squares[] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {kBreak, 0}, {6, 1}, {9, 1}, {9, 4}, {6, 4}};
  VXCopyFromPolygon(source.get(), squares, 9, dest.get(), TPoint{0, 0});
  const std::vector<std::string> expected = {
      "###.........", "###...###...", "###...###...", "......###...", "............", "............",
  };
  EXPECT_EQ(coverage(*dest), expected);
  EXPECT_EQ(origin(*dest, 7, 2), std::pair(7, 2));

  auto untouched = blank24(4, 4);
  const TPoint two[] = {{0, 0}, {3, 3}};
  VXCopyFromPolygon(source.get(), two, 2, untouched.get(), TPoint{0, 0});
  VXCopyToPolygon(source.get(), two, 2, untouched.get(), TPoint{0, 0});
  EXPECT_EQ(coverage(*untouched), std::vector<std::string>(4, "...."));
}

TEST(PolygonCopy, DestinationsGrowToHoldTheCopy) {
  auto source = source24(10, 10);
  auto dest = blank24(2, 2);
  const TPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  VXCopyFromPolygon(source.get(), square, 4, dest.get(), TPoint{3, 2});
  EXPECT_EQ(dest->Width(), 7);
  EXPECT_EQ(dest->Height(), 6);
  EXPECT_EQ(origin(*dest, 3, 2), std::pair(1, 1));
  EXPECT_EQ(origin(*dest, 6, 5), std::pair(4, 4));

  auto target = blank24(2, 2);
  VXCopyToPolygon(source.get(), square, 4, target.get(), TPoint{0, 0});
  EXPECT_EQ(target->Width(), 5);
  EXPECT_EQ(target->Height(), 5);
}

TEST(PolygonCopy, ToPolygonTakesTheRectangleAtTheSourcePosition) {
  auto source = source24(10, 10);
  auto dest = blank24(6, 6);
  const TPoint triangle[] = {{1, 1}, {5, 1}, {1, 5}};
  VXCopyToPolygon(source.get(), triangle, 3, dest.get(), TPoint{4, 3});
  const std::vector<std::string> expected = {
      "......", ".####.", ".###..", ".##...", ".#....", "......",
  };
  EXPECT_EQ(coverage(*dest), expected);
  // Box (1,1) takes the source's (4,3).
  EXPECT_EQ(origin(*dest, 1, 1), std::pair(4, 3));
  EXPECT_EQ(origin(*dest, 2, 3), std::pair(5, 5));
}

TEST(PolygonCopy, OneBitPixelsMoveBitByBit) {
  auto source = std::make_unique<TBitmap>();
  source->SetPixelFormat(pf1bit);
  source->SetSize(16, 4);
  for (int32_t y = 0; y < 4; ++y) {
    auto* row = static_cast<uint8_t*>(source->ScanLine(y));
    row[0] = 0xFF;
    row[1] = 0xFF;
  }
  auto dest = std::make_unique<TBitmap>();
  dest->SetPixelFormat(pf1bit);
  dest->SetSize(16, 4);
  const TPoint square[] = {{0, 0}, {5, 0}, {5, 3}, {0, 3}};
  VXCopyFromPolygon(source.get(), square, 4, dest.get(), TPoint{3, 1});
  for (int32_t y = 0; y < 4; ++y) {
    const auto* row = static_cast<const uint8_t*>(dest->ScanLine(y));
    const uint16_t bits = uint16_t(row[0] << 8 | row[1]);
    // Columns 3..7 of rows 1..3 set, nothing else.
    EXPECT_EQ(bits, y >= 1 ? 0x1F00 : 0) << y;
  }
}

}  // namespace
}  // namespace varnexa::testing
