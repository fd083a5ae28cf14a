// Gaussian noise, the block mosaic, grid marks, the highlighter pen and the
// pencil drawing, each against its formulas worked out here on small
// images. No external tool is compared: the noise is random, the mosaic
// averages by integer division over blocks that reach beyond the rectangle,
// and the pencil drawing is this pack's own effect.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rtl_math.h"
#include "processing/noise_marks.h"

namespace varnexa::testing {
namespace {

// Builds a blank test image held in memory; the location is set before Allocate, and its result is
// dropped on purpose. A failed allocation marks the test as failed, but the image is still
// returned, so the caller carries on.
std::unique_ptr<TVXBitmap> marksImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

// Every pixel different, by position.
std::unique_ptr<TVXBitmap> marksPattern(int32_t Width, int32_t Height) {
  // The channels wrap modulo 256 through the uint8_t casts; at x = 39, y = 0 green is 250 - 351 =
  // -101, stored as 155. The result depends on the size alone, so a second call gives an unchanged
  // copy to compare an edited image with.
  auto b = marksImage(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, TRGB{uint8_t(17 * x + 5 * y), uint8_t(250 - 9 * x + 7 * y), uint8_t(23 * y + 3 * x)});
  return b;
}

std::unique_ptr<TVXBitmap> marksUniform(int32_t Width, int32_t Height, const TRGB& Colour) {
  auto b = marksImage(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, Colour);
  return b;
}

// TRGB is filled in the order blue, green, red throughout these tests, so TRGB{0, 255, 255} is
// yellow.
bool marksSamePixel(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Sizes are compared first, so the pixel loop stays within both images. Only colours count here;
// an alpha channel that differs goes unnoticed.
bool marksSameImage(TVXBitmap& a, TVXBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (!marksSamePixel(a.GetPixels_vx24RGB(x, y), b.GetPixels_vx24RGB(x, y))) return false;
  return true;
}

// ---- Gaussian noise ------------------------------------------------------------------

TEST(NoiseMarksTest, GaussRandomHasItsMeanAndDeviationAndRepeatsFromASeed) {
  // A fixed seed makes the sample the same on each run. With 40000 draws the standard error of the
  // mean is 0.1 / 200 = 0.0005, so the tolerance of 0.003 leaves six of them.
  RandSeed = 4711;
  const int32_t n = 40000;
  double sum = 0, squares = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double g = VXGaussRandom(0.3, 0.1);
    sum += g;
    squares += g * g;
  }
  const double mean = sum / n;
  // Variance as the mean of the squares less the square of the mean, which needs one pass and no
  // stored samples.
  const double deviation = std::sqrt(squares / n - mean * mean);
  EXPECT_NEAR(mean, 0.3, 0.003);
  EXPECT_NEAR(deviation, 0.1, 0.003);

  // Setting the seed again must bring back the very same value, hence EXPECT_EQ on doubles. A
  // deviation of 0 must give the mean exactly, with no trace of the random part.
  RandSeed = 99;
  const double first = VXGaussRandom(2, 3);
  RandSeed = 99;
  EXPECT_EQ(VXGaussRandom(2, 3), first);
  EXPECT_EQ(VXGaussRandom(5, 0), 5.0);
}

TEST(NoiseMarksTest, NoiseReplacesThePixelsOfTheRectangleOnly) {
  RandSeed = 12;
  auto gray = marksImage(64, 64, vx8g);
  gray->Fill(0.0);
  // Mean and deviation are fractions of full scale: 0.5 x 255 = 127.5 and 0.1 x 255 = 25.5. The
  // limits 0 and 255 lie five deviations away, so clipping hardly shifts the two figures measured
  // below.
  VXGaussianNoise(gray.get(), 0, 0, 64, 64, 0.5, 0.1, {}, nullptr);
  double sum = 0, squares = 0;
  for (int32_t y = 0; y < 64; ++y) {
    auto* row = static_cast<uint8_t*>(gray->ScanLine(y));
    for (int32_t x = 0; x < 64; ++x) {
      sum += row[x];
      squares += double(row[x]) * row[x];
    }
  }
  // The standard error of the mean over 64 x 64 pixels is 25.5 / 64, about 0.4, which the
  // tolerance of 1.5 covers more than three times.
  const double mean = sum / 4096, deviation = std::sqrt(squares / 4096 - mean * mean);
  EXPECT_NEAR(mean, 127.5, 1.5);
  EXPECT_NEAR(deviation, 25.5, 1.5);

  // No deviation: 0.5 x 255 = 127.5 rounds to the even 128; a bit needs
  // more than 0.5, so every bit clears.
  VXGaussianNoise(gray.get(), 0, 0, 64, 64, 0.5, 0, {}, nullptr);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(static_cast<uint8_t*>(gray->ScanLine(y))[x], 128);
  auto bits = marksImage(20, 3, vx1g);
  // The bits start set, so a cleared bit proves that the noise wrote it.
  bits->Fill(1.0);
  VXGaussianNoise(bits.get(), 0, 0, 20, 3, 0.5, 0, {}, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(bits->GetPixels_vx1g(x, y), false) << x;

  // A rectangle partly outside changes its inside part only; a format the
  // core does not take, nothing.
  auto colour = marksPattern(10, 8);
  auto before = marksPattern(10, 8);
  // The right and bottom edges are exclusive: columns 6 to 39 and rows -3 to 4, of which columns 6
  // to 9 and rows 0 to 4 lie in the image. Mean 1.0 without deviation turns those 20 pixels white,
  // so the expected picture is exact.
  VXGaussianNoise(colour.get(), 6, -3, 40, 5, 1.0, 0, {}, nullptr);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // The other two limits, x < 40 and y >= -3, hold for the whole image and need no test.
      const bool inside = x >= 6 && y < 5;
      const TRGB want = inside ? TRGB{255, 255, 255} : before->GetPixels_vx24RGB(x, y);
      EXPECT_TRUE(marksSamePixel(colour->GetPixels_vx24RGB(x, y), want)) << x << "," << y;
    }
  auto other = marksImage(4, 4, vx32RGB);
  // Starting from black makes a write visible, since noise of mean 1.0 would give 255.
  other->Fill(0.0);
  VXGaussianNoise(other.get(), 0, 0, 4, 4, 1.0, 0, {}, nullptr);
  EXPECT_EQ(other->GetPixels_vx32RGB(2, 2).r, 0);
}

// ---- pixelize ---------------------------------------------------------------------------

// The block average of (x, y) by the formula: the block's pixels from the
// rectangle's top left in steps of s, cut only by the image.
TRGB marksBlockAverage(TVXBitmap& Image, int32_t s, int32_t x1, int32_t y1, int32_t x, int32_t y) {
  // The division finds the block only for x >= x1 and y >= y1, because it truncates toward zero;
  // callers ask for pixels inside the rectangle only. With x1 = 2, s = 3 and x = 8, bx = 2 + 6 / 3
  // x 3 = 8, so the block is columns 8 to 10, cut to 8 and 9 in an image 10 wide.
  const int32_t bx = x1 + (x - x1) / s * s, by = y1 + (y - y1) / s * s;
  int64_t r = 0, g = 0, b = 0, n = 0;
  for (int32_t j = by; j < std::min(by + s, Image.Height()); ++j)
    for (int32_t i = bx; i < std::min(bx + s, Image.Width()); ++i) {
      const TRGB p = Image.GetPixels_vx24RGB(i, j);
      r += p.r;
      g += p.g;
      b += p.b;
      ++n;
    }
  // n is at least 1, as the block contains (x, y) itself. The sums are divided as integers, so
  // fractions are dropped rather than rounded.
  return TRGB{uint8_t(b / n), uint8_t(g / n), uint8_t(r / n)};
}

TEST(NoiseMarksTest, PixelizeAveragesBlocksFromTheRectanglesCorner) {
  struct Case {
    const char* name;
    int32_t s, x1, y1, x2, y2;
  };
  // In the second case the rectangle ends before column 9 and row 8, while its last blocks start
  // at column 8 and row 7. Column 9 and rows 8 and 9 therefore count in the averages but keep
  // their own colours.
  const Case cases[] = {
      {"whole image, a last column one pixel wide", 3, 0, 0, 10, 10},
      {"inner rectangle, last blocks reach past it", 3, 2, 1, 9, 8},
      {"rectangle past the image", 4, 5, 6, 30, 30},
      {"one pixel blocks", 1, 0, 0, 10, 10},
      {"a block larger than the image", 1000000, 1, 1, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = marksPattern(10, 10);
    // The mosaic works in place, so the averages have to come from a second, unedited pattern.
    auto original = marksPattern(10, 10);
    VXPixelize(image.get(), nullptr, c.s, c.x1, c.y1, c.x2, c.y2, {}, nullptr);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
        // Limiting s to 10 changes no result: a block of 10 from a corner inside the image already
        // reaches its right and bottom edges.
        const TRGB want = inside ? marksBlockAverage(*original, std::min(c.s, 10), c.x1, c.y1, x, y)
                                 : original->GetPixels_vx24RGB(x, y);
        ASSERT_TRUE(marksSamePixel(image->GetPixels_vx24RGB(x, y), want)) << x << "," << y;
      }
  }
}

// A mask decides which pixels are written, not which are averaged: a pixel inside it takes the
// mean of its whole 2 x 2 block, neighbours outside the mask included.
TEST(NoiseMarksTest, PixelizeKeepsPixelsOutsideTheMaskAndRefusesEmptyBlocks) {
  auto image = marksPattern(10, 10);
  auto original = marksPattern(10, 10);
  TVXMask mask;
  mask.AllocateBits(10, 10, 8);
  mask.Fill(0);
  mask.SetRectangle(3, 3, 6, 8, 255);
  mask.SyncRect();
  VXPixelize(image.get(), &mask, 2, 0, 0, 10, 10, {}, nullptr);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Asking the mask itself keeps the expectation independent of whether SetRectangle counts
      // its right and bottom edges as inside.
      const TRGB want = mask.IsPointInside(x, y) ? marksBlockAverage(*original, 2, 0, 0, x, y)
                                                 : original->GetPixels_vx24RGB(x, y);
      ASSERT_TRUE(marksSamePixel(image->GetPixels_vx24RGB(x, y), want)) << x << "," << y;
    }

  // A block size below 1 must leave the image as it is. INT32_MIN is among them because it has no
  // positive counterpart in 32 bits, so negating it would overflow.
  for (int32_t s : {0, -4, INT32_MIN}) {
    auto untouched = marksPattern(10, 10);
    VXPixelize(untouched.get(), nullptr, s, 0, 0, 10, 10, {}, nullptr);
    EXPECT_TRUE(marksSameImage(*untouched, *original)) << s;
  }
}

TEST(NoiseMarksTest, PixelizeReportsEachNewPercentOfItsRows) {
  // Progress goes by pixel rows, not by blocks: row 1 gives 10.53, sent as 10, and row 9 gives
  // 94.7, sent as 94. The ten values all differ, so none is held back as a repeat.
  auto image = marksPattern(10, 10);
  std::vector<int32_t> sent;
  VXPixelize(image.get(), nullptr, 3, 0, 0, 10, 10, [&](TObject*, int32_t per) { sent.push_back(per); }, nullptr);
  // Trunc(r / 9.5 x 100) for the rows r = 0 .. 9.
  EXPECT_EQ(sent, (std::vector<int32_t>{0, 10, 21, 31, 42, 52, 63, 73, 84, 94}));
}

// ---- grid marks -----------------------------------------------------------------------------

TEST(NoiseMarksTest, PaintMarkPutsADotEveryFrequencyPlusOnePixels) {
  const TRGB dot{1, 2, 3};
  struct Case {
    int32_t frequency, x1, y1, x2, y2;
  };
  // Frequency 0 fills the whole rectangle and -5 counts as 0. Frequency 2 from corner (3, 2) marks
  // columns 3, 6 and 9 in rows 2, 5 and 8. INT32_MAX leaves only the dot at the corner.
  for (const Case& c : {Case{0, 2, 1, 7, 6}, Case{2, 0, 0, 12, 9}, Case{2, 3, 2, 11, 9}, Case{-5, 1, 1, 4, 4},
                        Case{INT32_MAX, 4, 3, 12, 12}}) {
    SCOPED_TRACE(c.frequency);
    auto image = marksPattern(12, 9);
    auto original = marksPattern(12, 9);
    std::vector<int32_t> progress;
    VXPaintMark(image.get(), c.frequency, dot, c.x1, c.y1, c.x2, c.y2,
                [&](TObject*, int32_t per) { progress.push_back(per); }, nullptr);
    // The sum is made in 64 bits, because INT32_MAX + 1 does not fit in 32.
    const int64_t period = std::max(c.frequency, 0) + int64_t(1);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool inside = x >= c.x1 && x < std::min(c.x2, 12) && y >= c.y1 && y < std::min(c.y2, 9);
        const bool marked = inside && (x - c.x1) % period == 0 && (y - c.y1) % period == 0;
        EXPECT_TRUE(marksSamePixel(image->GetPixels_vx24RGB(x, y), marked ? dot : original->GetPixels_vx24RGB(x, y)))
            << x << "," << y;
      }
    // Scheme R: one report per row, the last at or above 100.
    const int32_t rows = std::min(c.y2, 9) - c.y1;
    // The count is asserted before back() is called, which is undefined on an empty vector. Rows
    // without dots report too. Five rows end at Trunc(5 x 100 / 4.5) = 111.
    ASSERT_EQ(int32_t(progress.size()), rows);
    EXPECT_EQ(progress.back(), int32_t(Trunc(rows * (100.0 / (rows - 0.5)))));
  }
}

// ---- the highlighter pen ------------------------------------------------------------------

// The points a dab of Width tries, by the formula.
std::set<std::pair<int32_t, int32_t>> marksPenPoints(int32_t x, int32_t y, int32_t Width, int32_t W, int32_t H) {
  // The centre is put in on its own, since the rings start at radius 1. For Width 1, Width / 2 is
  // 0 and the centre is the only point.
  std::set<std::pair<int32_t, int32_t>> points{{x, y}};
  for (int32_t i = 1; i <= Width / 2; ++i) {
    // About two points per pixel of circumference: radius 1 gives 2 x Round(6.28) = 12 and radius
    // 2 gives 2 x Round(12.57) = 26. Neighbouring points often round to the same pixel, and the
    // set keeps it once.
    const int64_t n = 2 * Round(2 * std::numbers::pi * i);
    for (int64_t k = 0; k < n; ++k) {
      const double a = double(k) * 2 * std::numbers::pi / double(n);
      // Points beyond the image are moved onto its border, not dropped, so a dab near an edge also
      // colours border pixels that its circle does not reach.
      points.insert({int32_t(std::clamp<int64_t>(Round(std::cos(a) * i + x), 0, W - 1)),
                     int32_t(std::clamp<int64_t>(Round(std::sin(a) * i + y), 0, H - 1))});
    }
  }
  return points;
}

TEST(NoiseMarksTest, PenMarkerTriesTheCentreAndItsRings) {
  const TRGB paper{200, 200, 200}, ink{0, 255, 255};
  struct Case {
    int32_t x, y, width;
  };
  // The last two dabs lie at or near a corner, where many ring points are clamped. The paper is
  // uniform, so even tolerance 0 accepts the untouched pixels and the tried points alone decide
  // the result.
  for (const Case& c : {Case{7, 6, 1}, Case{7, 6, 4}, Case{7, 6, 9}, Case{0, 1, 6}, Case{13, 10, 30}}) {
    SCOPED_TRACE(c.width);
    auto image = marksUniform(14, 11, paper);
    VXPaintPenMarker(image.get(), c.x, c.y, c.width, ink, paper, 0);
    const auto want = marksPenPoints(c.x, c.y, c.width, 14, 11);
    for (int32_t y = 0; y < 11; ++y)
      for (int32_t x = 0; x < 14; ++x)
        EXPECT_TRUE(marksSamePixel(image->GetPixels_vx24RGB(x, y), want.count({x, y}) ? ink : paper))
            << x << "," << y;
  }
  // Width 4: the centre, 12 points at radius 1 and 26 at radius 2, which
  // land on 1 + 8 + 12 distinct pixels.
  EXPECT_EQ(marksPenPoints(7, 6, 4, 14, 11).size(), 21u);

  // A centre outside the image paints nothing, although a radius of 2 would reach into it and
  // tolerance 255 would accept any colour.
  auto image = marksUniform(5, 5, paper);
  for (const auto& [x, y] : {std::pair{-1, 2}, std::pair{2, 5}, std::pair{5, 0}})
    VXPaintPenMarker(image.get(), x, y, 4, ink, paper, 255);
  EXPECT_TRUE(marksSameImage(*image, *marksUniform(5, 5, paper)));
}

TEST(NoiseMarksTest, PenMarkerColoursThePaperAndLeavesTheLetters) {
  const TRGB white{255, 255, 255}, black{0, 0, 0}, yellow{0, 255, 255};
  auto page = marksUniform(21, 21, white);
  // "Letters": black strokes, with slightly dirty paper around them.
  for (int32_t y = 4; y < 17; ++y) {
    page->SetPixels_vx24RGB(8, y, black);
    page->SetPixels_vx24RGB(12, y, black);
  }
  page->SetPixels_vx24RGB(10, 10, TRGB{230, 240, 226});  // within 30 of white
  page->SetPixels_vx24RGB(10, 12, TRGB{200, 250, 250});  // 55 off in blue
  // The alpha starts at 0 so that the check below can tell painted pixels, which must get 255,
  // from the rest.
  page->AlphaChannel()->Fill(0.0);
  auto original = marksUniform(21, 21, white);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) original->SetPixels_vx24RGB(x, y, page->GetPixels_vx24RGB(x, y));

  // Width 12 gives rings up to radius 6, which cross both strokes and both off-white pixels, so
  // only the tolerance of 30 keeps some of the tried pixels from being painted.
  VXPaintPenMarker(page.get(), 10, 10, 12, yellow, white, 30);
  const auto tried = marksPenPoints(10, 10, 12, 21, 21);
  int32_t painted = 0;
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      const TRGB before = original->GetPixels_vx24RGB(x, y);
      // The channel that is furthest off decides, not the sum: {230, 240, 226} is 25, 15 and 29
      // away and gets painted, although the differences add up to 69.
      const bool near = std::max({std::abs(before.r - 255), std::abs(before.g - 255), std::abs(before.b - 255)}) <= 30;
      const bool paint = tried.count({x, y}) && near;
      painted += paint;
      EXPECT_TRUE(marksSamePixel(page->GetPixels_vx24RGB(x, y), paint ? yellow : before)) << x << "," << y;
      EXPECT_EQ(page->GetAlpha(x, y), paint ? 255 : 0) << x << "," << y;
    }
  // Guards against a dab that paints next to nothing while the comparison above still looks
  // plausible.
  EXPECT_GT(painted, 50);
  EXPECT_TRUE(marksSamePixel(page->GetPixels_vx24RGB(8, 10), black));
  EXPECT_TRUE(marksSamePixel(page->GetPixels_vx24RGB(10, 12), TRGB{200, 250, 250}));
}

// ---- pencil sketch -------------------------------------------------------------------------

// Without strokes (LineAlpha 0) every texture stays white, so each channel
// is 255 x (1 + 0.25 / L), limited to 255, and only the edge darkening of
// the box variance shows: Round(255 x min(max(e^2, 0.5), 1)).
TEST(NoiseMarksTest, PencilSketchDarkensByTheBoxVarianceOfTheColours) {
  const int32_t w = 9, h = 6;
  auto image = marksImage(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      image->SetPixels_vx24RGB(x, y, x < 4 ? TRGB{0, 0, 0} : TRGB{uint8_t(40 * y), 255, uint8_t(200 - 10 * x)});
  // The sketch overwrites its image, so the colours the variance is worked out from are saved
  // first.
  TRGB source[6][9];
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) source[y][x] = image->GetPixels_vx24RGB(x, y);
  const int32_t blur = 3;
  const double edgeAmount = 1.5;
  // After the image and the gray switch come levels, texture limit, blur, edge amount, thickness,
  // darkening, line alpha, density, lightness and antialiasing.
  VXPencilSketch(image.get(), false, 4, 1000, blur, edgeAmount, 1, 0, 0, 1, 1, false, {}, nullptr);

  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The box covers rows y1 + 1 .. y2 and columns x1 + 1 .. x2.
      const int32_t y1 = int32_t(std::max<int64_t>(Round(y - blur / 2.0), 0));
      const int32_t y2 = int32_t(std::min<int64_t>(Round(y + blur / 2.0), h - 1));
      const int32_t x1 = int32_t(std::max<int64_t>(Round(x - blur / 2.0), 0));
      const int32_t x2 = int32_t(std::min<int64_t>(Round(x + blur / 2.0), w - 1));
      double variance = 0;
      for (int32_t ch = 0; ch < 3; ++ch) {
        double s = 0, q = 0;
        for (int32_t j = y1 + 1; j <= y2; ++j)
          for (int32_t i = x1 + 1; i <= x2; ++i) {
            const TRGB p = source[j][i];
            const double v = ch == 0 ? p.r : ch == 1 ? p.g : p.b;
            s += v;
            q += v * v;
          }
        const double n = double(y2 - y1) * (x2 - x1);
        // The variances of the three channels are added before the root is taken, so an edge in
        // any one channel darkens the pixel.
        variance += q / n - (s / n) * (s / n);
      }
      // Rounding can leave a flat area with a variance just below 0, whose root would be NaN.
      const double edge = variance < 0 ? 0 : std::sqrt(variance);
      // An edge of 34 gives 34 x 1.5 = 51, e = 204 / 255 = 0.8 and a channel of 255 x 0.64 =
      // 163.2. An edge of 100 gives e = 0.41, whose square falls below the floor of 0.5, so the
      // channel stops near 127.5.
      const double e = std::max((255 - edge * edgeAmount) / 255, 0.0);
      const double f = std::min(std::max(e * e, 0.5), 1.0);
      const TRGB got = image->GetPixels_vx24RGB(x, y);
      // The edge map is summed in single precision.
      EXPECT_NEAR(got.r, 255 * f, 1.01) << x << "," << y;
      EXPECT_EQ(got.r, got.g);
      EXPECT_EQ(got.r, got.b);
    }
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 5).r, 255);  // inside the flat black
}

TEST(NoiseMarksTest, PencilSketchLowersItsLevelsToTheTextureLimit) {
  struct Case {
    const char* name;
    TRGB colour;
    int32_t levels, maxTextures, wantLevels, wantCells;
  };
  // One colour occupies its own cell and the neighbours on each side in three channels, 3 x 3 x 3
  // = 27 cells, at whatever level count. A limit of 26 can therefore not be met, and the levels
  // drop until they reach their minimum of 2.
  const Case cases[] = {
      {"one colour, 27 cells allowed", TRGB{30, 90, 200}, 5, 27, 5, 27},
      {"one colour, 26 allowed: down to 2", TRGB{30, 90, 200}, 5, 26, 2, 27},
      {"a level step below 2 counts as 2", TRGB{30, 90, 200}, -3, 1000, 2, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = marksUniform(6, 5, c.colour);
    // The class is used directly instead of VXPencilSketch, because LevelSteps and Cells have to
    // be read after Run.
    TVXPencilSketch sketch(image.get(), false, c.levels, c.maxTextures, 4, 1, 1, 0.2, 0.5, 1, 1, false, {},
                           nullptr);
    sketch.Run();
    EXPECT_EQ(sketch.LevelSteps, c.wantLevels);
    EXPECT_EQ(sketch.Cells.KeysCount(), c.wantCells);
  }
  // Two colours far apart at 2 levels still need more than one texture: L
  // stays at 2 whatever the limit.
  auto two = marksUniform(6, 5, TRGB{0, 0, 0});
  two->SetPixels_vx24RGB(3, 3, TRGB{255, 255, 255});
  TVXPencilSketch sketch(two.get(), false, 8, 1, 4, 1, 1, 0.2, 0.5, 1, 1, false, {}, nullptr);
  sketch.Run();
  EXPECT_EQ(sketch.LevelSteps, 2);
  // The cubes of cells 0..2 (black) and 1..3 (white) share (1..2)^3.
  EXPECT_EQ(sketch.Cells.KeysCount(), 27 + 27 - 8);
}

// The pencil colour of a cell: R = (index - 1) x 255 / (L - 1) limited to
// 0..255, v = 1 - min / 255, then (255 - (255 - c) x (1 / v)^(1 / Lightness))
// x (1 - DarkeningFactor), or c x (1 - DarkeningFactor) when v is 0.
TEST(NoiseMarksTest, PencilSketchCellColoursFollowTheLightnessCurve) {
  auto image = marksUniform(6, 5, TRGB{0, 0, 0});
  image->SetPixels_vx24RGB(1, 1, TRGB{255, 255, 255});
  const double darkening = 0.2, lightness = 0.5;
  TVXPencilSketch sketch(image.get(), false, 3, 1000, 4, 1, 1, darkening, 0.5, 1, lightness, false, {}, nullptr);
  sketch.Run();
  ASSERT_EQ(sketch.LevelSteps, 3);
  // Cell indexes run from 0 to L + 1, one beyond the levels at either end, so 3 levels make a side
  // of 5. The table is flat with blue fastest: cell (4, 4, 4) is entry 124, the last of 125.
  const int32_t side = 5;
  auto pencil = [&](int32_t r, int32_t g, int32_t b) { return sketch.CellColors[size_t((r * side + g) * side + b)]; };
  auto expected = [&](int32_t ir, int32_t ig, int32_t ib) {
    // Indexes 0 to 4 give -127.5, 0, 127.5, 255 and 382.5; the clamp brings the two outer ones
    // back to 0 and 255.
    double c[3] = {(ir - 1) * 127.5, (ig - 1) * 127.5, (ib - 1) * 127.5};
    for (double& v : c) v = std::clamp(v, 0.0, 255.0);
    const double v = 1 - std::min({c[0], c[1], c[2]}) / 255;
    uint8_t out[3];
    for (int32_t i = 0; i < 3; ++i) {
      // Lightness 0.5 squares 1 / v. Cell (1, 2, 2) has v = 1, so its 127.5 becomes 127.5 x 0.8 =
      // 102. Cell (2, 2, 2) has v = 0.5, and 255 - 127.5 x 4 = -255 ends as 0 after the clamp.
      // White has v = 0, takes the other branch to avoid dividing by zero, and gives 204.
      const double value = v > 0 ? (255 - (255 - c[i]) * std::pow(1 / v, 1 / lightness)) * (1 - darkening)
                                 : c[i] * (1 - darkening);
      out[i] = uint8_t(std::clamp<int64_t>(Round(value), 0, 255));
    }
    return TRGB{out[2], out[1], out[0]};
  };
  // Cells of black (0..2) and of white (2..4), among them mixed ones.
  for (const auto& [r, g, b] : {std::tuple{0, 0, 0}, std::tuple{2, 2, 2}, std::tuple{1, 2, 2}, std::tuple{2, 1, 0},
                                std::tuple{4, 4, 4}, std::tuple{3, 4, 2}, std::tuple{2, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << r << g << b);
    EXPECT_TRUE(marksSamePixel(pencil(r, g, b), expected(r, g, b)));
  }
}

// Strokes darken the image; the same seed draws the same picture; gray
// output has equal channels; the cells' progress runs up from 0 below 100;
// parameters out of range are limited rather than crashing.
TEST(NoiseMarksTest, PencilSketchDrawsStrokesRepeatablyAndLimitsItsParameters) {
  // The seed is set right before the sketch, so the strokes depend on the arguments alone and two
  // runs can be compared pixel by pixel.
  auto run = [](uint32_t seed, bool gray, bool antialiased, double thickness, std::vector<int32_t>* progress) {
    auto image = marksPattern(40, 30);
    RandSeed = int32_t(seed);
    VXPencilSketch(image.get(), gray, 4, 200, 4, 1, thickness, 0.1, 0.8, 1.5, 1, antialiased,
                   progress == nullptr ? TVXProgressEvent{}
                                       : TVXProgressEvent([progress](TObject*, int32_t per) { progress->push_back(per); }),
                   nullptr);
    return image;
  };
  auto mean = [](TVXBitmap& b) {
    double sum = 0;
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TRGB p = b.GetPixels_vx24RGB(x, y);
        sum += p.r + p.g + p.b;
      }
    return sum / (3.0 * b.Width() * b.Height());
  };
  std::vector<int32_t> progress;
  auto plain = run(5, false, false, 1, &progress);
  EXPECT_TRUE(marksSameImage(*plain, *run(5, false, false, 1, nullptr)));
  EXPECT_FALSE(marksSameImage(*plain, *run(6, false, false, 1, nullptr)));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.back(), 100);

  // With line alpha 0 and the other settings as in the plain run, this is the picture without
  // strokes; a mean at least 5 lower shows that the strokes themselves darken it.
  auto unstroked = marksPattern(40, 30);
  VXPencilSketch(unstroked.get(), false, 4, 200, 4, 1, 1, 0.1, 0, 1.5, 1, false, {}, nullptr);
  EXPECT_LT(mean(*plain), mean(*unstroked) - 5);
  auto thick = run(5, false, true, 2.5, nullptr);
  EXPECT_LT(mean(*thick), mean(*unstroked) - 5);

  auto gray = run(5, true, false, 1, nullptr);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const TRGB p = gray->GetPixels_vx24RGB(x, y);
      ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
    }

  struct Odd {
    int32_t levels, maxTextures, blur;
    double edge, thickness, darkening, alpha, density, lightness;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // The fields stand in the order of the sketch's parameters. A million levels would need a cell
  // table of about 10^18 entries, so the count has to be limited even when the texture limit is
  // INT32_MAX. NaN compares false with any bound, so a plain range check can let it through.
  for (const Odd& o : {Odd{1000000, INT32_MAX, 0, 1, 0, 0, 1, 0.05, 0}, Odd{1, 0, -7, -5, -1, 3, 5, -2, -1},
                       Odd{INT32_MIN, -1, INT32_MAX, inf, nan, nan, nan, inf, nan}}) {
    auto image = marksPattern(12, 9);
    // Nothing is asserted about the picture; the test passes when the call returns.
    VXPencilSketch(image.get(), false, o.levels, o.maxTextures, o.blur, o.edge, o.thickness, o.darkening, o.alpha,
                   o.density, o.lightness, true, {}, nullptr);
  }
  // Too thin to sketch, and formats it does not take: nothing changes.
  auto line = marksPattern(1, 9);
  VXPencilSketch(line.get(), false, 4, 200, 4, 1, 1, 0.1, 0.8, 1, 1, false, {}, nullptr);
  EXPECT_TRUE(marksSameImage(*line, *marksPattern(1, 9)));
  auto gray8 = marksImage(8, 8, vx8g);
  gray8->Fill(77.0);
  VXPencilSketch(gray8.get(), false, 4, 200, 4, 1, 1, 0.1, 0.8, 1, 1, false, {}, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(gray8->ScanLine(3))[3], 77);
}

}  // namespace
}  // namespace varnexa::testing
