// The edge detectors on small synthetic images whose maps follow by hand
// from the detectors' rules: stripes, a bright square, flat images, steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/edge_detection.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> edgesImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  b->Fill(0.0);
  return b;
}

void edgesPut(TVXBitmap& Image, int32_t x, int32_t y, uint8_t Level) {
  Image.SetPixels_vx24RGB(x, y, TRGB{Level, Level, Level});
}

// A vx1g map as rows of '1' (set) and '0'.
std::vector<std::string> edgesRows(TVXBitmap& Map) {
  EXPECT_EQ(Map.PixelFormat(), vx1g);
  std::vector<std::string> rows;
  for (int32_t y = 0; y < Map.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Map.ScanLine(y));
    std::string text;
    for (int32_t x = 0; x < Map.Width(); ++x) text += (row[x / 8] & (0x80 >> (x % 8))) != 0 ? '1' : '0';
    rows.push_back(text);
  }
  return rows;
}

// What every map holds besides its edges: column 0 and the last row set.
std::vector<std::string> edgesFrame(int32_t Width, int32_t Height) {
  std::vector<std::string> rows(size_t(Height), "1" + std::string(size_t(Width - 1), '0'));
  rows.back() = std::string(size_t(Width), '1');
  return rows;
}

std::vector<std::string> shenCastan(TVXBitmap& Source, int32_t WindowSize, double Ratio, double Smooth,
                                    int32_t ThinFactor, bool DoHysteresis) {
  TVXBitmap map;
  TProgressRec progress;
  VXEdgeDetectShenCastan(&Source, &map, WindowSize, Ratio, Smooth, ThinFactor, DoHysteresis, progress);
  return edgesRows(map);
}

// Columns dark, dark, bright, bright, repeated: every dark pixel touches a
// bright one.
std::unique_ptr<TVXBitmap> edgesStripes() {
  auto image = edgesImage(8, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 8; ++x) edgesPut(*image, x, y, (x % 4) >= 2 ? 255 : 0);
  return image;
}

// A bright 16 x 16 square at 12..27 on a black 40 x 40 image.
std::unique_ptr<TVXBitmap> edgesSquare() {
  auto image = edgesImage(40, 40);
  for (int32_t y = 12; y < 28; ++y)
    for (int32_t x = 12; x < 28; ++x) edgesPut(*image, x, y, 255);
  return image;
}

// The dark pixels just outside the square's sides (not its corners).
std::set<std::pair<int32_t, int32_t>> edgesRing() {
  std::set<std::pair<int32_t, int32_t>> ring;
  for (int32_t i = 12; i < 28; ++i) {
    ring.insert({i, 11});
    ring.insert({i, 28});
    ring.insert({11, i});
    ring.insert({28, i});
  }
  return ring;
}

std::vector<std::string> edgesWithPoints(const std::set<std::pair<int32_t, int32_t>>& Points) {
  std::vector<std::string> rows = edgesFrame(40, 40);
  for (const auto& [x, y] : Points) rows[size_t(y)][size_t(x)] = '1';
  return rows;
}

// The stripes worked by hand. A dark pixel is smoothed up from 0 by its
// bright neighbour, so the band-limited Laplacian holds it (1); a bright one
// is smoothed down (0). A dark pixel left of a bright one passes the
// horizontal test S(c + 1) - S(c - 1) > 0, one right of a bright one the
// test < 0, so every dark pixel is a zero crossing, weighed by the
// positive gradient S(bright) - S(dark). With Ratio 0.99 the count from the
// top bin never reaches 0.99 x rows x columns of the padded image, so the
// high threshold falls below every value: each dark pixel is an edge. With
// Ratio 0 the high threshold stays at the top bin, above every value: no
// edge.
TEST(EdgeDetectionTest, ShenCastanStripesWorkedByHand) {
  auto stripes = edgesStripes();
  EXPECT_EQ(shenCastan(*stripes, 7, 0.99, 0.5, 0, true),
            (std::vector<std::string>{"11001100", "11001100", "11111111"}));
  EXPECT_EQ(shenCastan(*stripes, 7, 0.99, 0.5, 0, false),
            (std::vector<std::string>{"11001100", "11001100", "11111111"}));
  EXPECT_EQ(shenCastan(*stripes, 7, 0.0, 0.5, 0, true), edgesFrame(8, 3));
}

// Dark pairs between a 255 pair and a 200 pair (period 8): over a 3-pixel
// window a dark pixel's gradient is its bright neighbour's smoothed level
// minus the dark pair's mean, so with Smooth 0.3 the dark pixels beside 255
// (columns 1 and 4) weigh about 121 and those beside 200 (columns 0 and 5)
// about 84, above half of 121. Ratio 0.002 asks for 7 pixels from the top of
// the histogram, which the strong pixels alone give, so the high threshold
// falls just under 121: only they start walks. With hysteresis the walks
// keep the weak neighbours (above the low threshold), without it those are
// cleared.
TEST(EdgeDetectionTest, ShenCastanHysteresisKeepsWeakEdgesNextToStrongOnes) {
  auto image = edgesImage(8, 3);
  const uint8_t levels[8] = {0, 0, 255, 255, 0, 0, 200, 200};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 8; ++x) edgesPut(*image, x, y, levels[x]);
  EXPECT_EQ(shenCastan(*image, 3, 0.002, 0.3, 0, true),
            (std::vector<std::string>{"11001100", "11001100", "11111111"}));
  EXPECT_EQ(shenCastan(*image, 3, 0.002, 0.3, 0, false),
            (std::vector<std::string>{"11001000", "11001000", "11111111"}));
}

// The square's outside ring is the band-limited Laplacian's boundary; its
// corners have no 4-neighbour inside the square and are no crossing. The
// contour walk goes from the first ring pixel (12, 11) right along the top,
// down the right side, left along the bottom and up the left side, one level
// per step (0 to 63). Thinning by 2 deletes the odd levels of every pixel
// whose walk went on: all but the last, (11, 12) at level 63.
TEST(EdgeDetectionTest, ShenCastanSquareEdgesLieOnItsBoundary) {
  auto square = edgesSquare();
  const std::set<std::pair<int32_t, int32_t>> ring = edgesRing();
  EXPECT_EQ(shenCastan(*square, 7, 0.99, 0.9, 0, true), edgesWithPoints(ring));
  // Every walk level is a multiple of 1: nothing is thinned.
  EXPECT_EQ(shenCastan(*square, 7, 0.99, 0.9, 1, true), edgesWithPoints(ring));

  std::set<std::pair<int32_t, int32_t>> thinned;
  int32_t level = 0;
  auto step = [&](int32_t x, int32_t y) {
    if (level % 2 == 0 || level == 63) thinned.insert({x, y});
    ++level;
  };
  for (int32_t x = 12; x < 28; ++x) step(x, 11);
  for (int32_t y = 12; y < 28; ++y) step(28, y);
  for (int32_t x = 27; x >= 12; --x) step(x, 28);
  for (int32_t y = 27; y >= 12; --y) step(11, y);
  ASSERT_EQ(level, 64);
  EXPECT_EQ(shenCastan(*square, 7, 0.99, 0.9, 2, true), edgesWithPoints(thinned));
}

TEST(EdgeDetectionTest, ShenCastanFindsNothingInFlatImagesAndCapsTheWindow) {
  for (uint8_t level : {uint8_t(0), uint8_t(77), uint8_t(255)}) {
    auto flat = edgesImage(9, 6);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 9; ++x) edgesPut(*flat, x, y, level);
    EXPECT_EQ(shenCastan(*flat, 7, 0.99, 0.9, 0, true), edgesFrame(9, 6));
    EXPECT_EQ(shenCastan(*flat, 50, 0.5, 0.3, 3, false), edgesFrame(9, 6));
  }
  auto one = edgesImage(1, 1);
  EXPECT_EQ(shenCastan(*one, 7, 0.99, 0.9, 0, true), (std::vector<std::string>{"1"}));
  auto square = edgesSquare();
  const std::vector<std::string> capped = shenCastan(*square, 50, 0.9, 0.8, 0, true);
  EXPECT_EQ(shenCastan(*square, 51, 0.9, 0.8, 0, true), capped);
  EXPECT_EQ(shenCastan(*square, 5000, 0.9, 0.8, 0, true), capped);
}

TEST(EdgeDetectionTest, ShenCastanKeepsItsSourceReportsSixStagesAndSkipsOtherFormats) {
  auto square = edgesSquare();
  auto original = edgesSquare();
  TVXBitmap map;
  std::vector<int32_t> stages;
  TProgressRec progress;
  progress.fOnProgress = [&](TObject*, int32_t per) { stages.push_back(per); };
  VXEdgeDetectShenCastan(square.get(), &map, 7, 0.99, 0.9, 0, true, progress);
  EXPECT_EQ(stages, (std::vector<int32_t>{16, 33, 50, 66, 83, 100}));
  EXPECT_EQ(map.Width(), 40);
  for (int32_t y = 0; y < 40; ++y)
    ASSERT_EQ(0, std::memcmp(square->ScanLine(y), original->ScanLine(y), 40 * 3));

  // In place, as the component runs it.
  VXEdgeDetectShenCastan(square.get(), square.get(), 7, 0.99, 0.9, 0, true, progress);
  EXPECT_EQ(edgesRows(*square), edgesRows(map));

  auto gray = edgesImage(5, 5, vx8g);
  TVXBitmap untouched;
  VXEdgeDetectShenCastan(gray.get(), &untouched, 7, 0.99, 0.9, 0, true, progress);
  EXPECT_TRUE(untouched.IsEmpty());
  TVXBitmap empty;
  VXEdgeDetectShenCastan(&empty, &untouched, 7, 0.99, 0.9, 0, true, progress);
  EXPECT_TRUE(untouched.IsEmpty());
}

std::vector<std::vector<int32_t>> edgesGrayRows(TVXBitmap& Map) {
  std::vector<std::vector<int32_t>> rows;
  for (int32_t y = 0; y < Map.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(Map.ScanLine(y));
    rows.emplace_back(row, row + Map.Width());
  }
  return rows;
}

TEST(EdgeDetectionTest, SobelMagnitudeWorkedByHand) {
  // A vertical step from 0 to 255 between columns 2 and 3: Gx = 4 x 255 =
  // 1020 on both sides, 1020 / 4 = 255; the border stays 0.
  auto step = edgesImage(6, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 3; x < 6; ++x) edgesPut(*step, x, y, 255);
  std::vector<int32_t> progress;
  VXEdgeDetectSobel(step.get(), nullptr, [&](TObject*, int32_t per) { progress.push_back(per); });
  ASSERT_EQ(step->PixelFormat(), vx8g);
  EXPECT_EQ(edgesGrayRows(*step), (std::vector<std::vector<int32_t>>{
                                      {0, 0, 0, 0, 0, 0}, {0, 0, 255, 255, 0, 0}, {0, 0, 255, 255, 0, 0},
                                      {0, 0, 0, 0, 0, 0}}));
  // Trunc(y / 4 x 100) after the inner rows 1 and 2.
  EXPECT_EQ(progress, (std::vector<int32_t>{25, 50}));

  // One pixel of 40: diagonal neighbours see Gx = Gy = 40, Trunc(56.57 / 4)
  // = 14; straight ones one gradient of 80, 20; the pixel itself 0.
  auto dot = edgesImage(5, 5);
  edgesPut(*dot, 2, 2, 40);
  VXEdgeDetectSobel(dot.get(), nullptr, {});
  EXPECT_EQ(edgesGrayRows(*dot), (std::vector<std::vector<int32_t>>{{0, 0, 0, 0, 0},
                                                                     {0, 14, 20, 14, 0},
                                                                     {0, 20, 0, 20, 0},
                                                                     {0, 14, 20, 14, 0},
                                                                     {0, 0, 0, 0, 0}}));

  // Flat images and gray sources give a black map; tiny ones stay black.
  for (auto [w, h] : {std::pair{7, 5}, std::pair{2, 2}, std::pair{1, 9}}) {
    auto flat = edgesImage(w, h, vx8g);
    flat->Fill(150.0);
    VXEdgeDetectSobel(flat.get(), nullptr, {});
    for (const auto& row : edgesGrayRows(*flat))
      for (int32_t v : row) ASSERT_EQ(v, 0);
  }
}

}  // namespace
}  // namespace varnexa::testing
