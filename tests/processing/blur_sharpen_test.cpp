// The sharpening and smoothing cores beside the Gaussian blur: each against
// its formula worked out here pixel by pixel on small images, the unsharp
// mask also against ImageMagick's, the nearest-neighbour filter on one and
// on eight threads, and the sizes that are refused or held.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "processing/blur_sharpen.h"
#include "processing/gaussian_blur.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Fills each row byte by byte with blocks five bytes wide and three rows high, alternating between
// 0..105 and 150..255, so a filter meets both hard edges and fine noise. The highest value is 150
// + 105 = 255, so the cast loses nothing. The generator is seeded here, so a second call with the
// same arguments gives the same bytes; the tests use that as their untouched reference. Format
// must have whole bytes per pixel, as a one-bit format would give a row length of 0.
std::unique_ptr<TVXBitmap> blurNoise(int32_t Width, int32_t Height, TVXPixelFormat Format, uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  std::mt19937 random(Seed);
  const int32_t bytes = Width * (b->BitCount() / 8);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(((i / 5 + y / 3) % 2) * 150 + random() % 106);
  }
  return b;
}

std::unique_ptr<TVXBitmap> blurCopy(TVXBitmap& B) { return std::make_unique<TVXBitmap>(&B); }

// Takes only the pixel bytes of each row, top to bottom, so that bytes a row may have after its
// last pixel can't make two equal images differ. A 30 x 20 vx24RGB image gives 1800 bytes.
std::vector<uint8_t> blurBytes(TVXBitmap& B) {
  const size_t rowBytes = size_t(B.Width()) * size_t(B.BitCount() / 8);
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    v.insert(v.end(), row, row + rowBytes);
  }
  return v;
}

// Channel c counts in memory order: 0 is blue, 1 green and 2 red in the colour formats.
// Coordinates aren't checked, so callers hold x and y inside the image first.
uint8_t* blurByte(TVXBitmap& B, int32_t x, int32_t y, int32_t c) {
  return static_cast<uint8_t*>(B.ScanLine(y)) + x * (B.BitCount() / 8) + c;
}

// ---- unsharp mask -------------------------------------------------------------------------

// The blur of a copy, then per channel: kept when |2d| < Threshold x 255,
// else Round(value + d x Amount) held to 0..255.
void unsharpWorked(TVXBitmap& B, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius, double Amount,
                   double Threshold) {
  // The whole copy is blurred, not just the rectangle, so pixels beside the rectangle's border
  // still draw on neighbours outside it. B keeps the sharp values that the difference is taken
  // from.
  auto blurred = blurCopy(B);
  VXGaussianBlur(blurred.get(), nullptr, Radius, nullptr);
  // Only the right and bottom ends are held to the image here; the caller has to pass x1 and y1
  // already at 0 or more.
  for (int32_t y = y1; y < std::min(y2, B.Height()); ++y)
    for (int32_t x = x1; x < std::min(x2, B.Width()); ++x)
      for (int32_t c = 0; c < 3; ++c) {
        uint8_t* v = blurByte(B, x, y, c);
        const int32_t d = *v - *blurByte(*blurred, x, y, c);
        // With Threshold 0.2 the limit is 51: a difference of 25 gives 50 and is kept, one of 26
        // gives 52 and is changed. With Amount 0.7, a value of 200 over a blur of 170 then becomes
        // 200 + 30 x 0.7 = 221.
        if (std::abs(2.0 * d) < Threshold * 255.0) continue;
        *v = static_cast<uint8_t>(std::clamp(std::nearbyint(*v + d * Amount), 0.0, 255.0));
      }
}

TEST(UnsharpMask, FollowsTheBlurAndTheThresholdPixelByPixel) {
  struct Case {
    double radius, amount, threshold;
    int32_t x1, y1, x2, y2;
  };
  // The third case works on an inner rectangle. Amount 0 rewrites each value with itself,
  // threshold 1.0 lets through only differences of 128 or more (2 x 127 = 254 is below 255), and
  // the negative amount moves pixels towards the blur, over a rectangle that reaches out of the
  // image on all sides.
  const Case cases[] = {{2.0, 1.0, 0.0, 0, 0, 30, 20},   {1.2, 0.7, 0.2, 0, 0, 30, 20},
                        {3.5, 2.5, 0.05, 4, 3, 17, 11}, {2.0, 0.0, 0.0, 0, 0, 30, 20},
                        {1.5, 1.0, 1.0, 0, 0, 30, 20},  {2.0, -0.5, 0.0, -5, -5, 99, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.radius << " " << c.amount << " " << c.threshold);
    auto ours = blurNoise(30, 20, vx24RGB, 4);
    auto worked = blurNoise(30, 20, vx24RGB, 4);
    std::vector<int32_t> reports;
    VXUnsharpMask(ours.get(), c.x1, c.y1, c.x2, c.y2, c.radius, c.amount, c.threshold,
                  [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
    unsharpWorked(*worked, std::max(c.x1, 0), std::max(c.y1, 0), c.x2, c.y2, c.radius, c.amount, c.threshold);
    EXPECT_EQ(blurBytes(*ours), blurBytes(*worked));
    // The blur's reports only: one per row and one per column.
    EXPECT_EQ(reports.size(), 50u);
  }
  // Amount 0, and a threshold no difference reaches, leave the image alone.
  for (double amount : {0.0, 3.0}) {
    auto b = blurNoise(30, 20, vx24RGB, 4);
    // Twice the largest possible difference is 510, while 2.01 x 255 is 512.55, so even with
    // amount 3 no channel passes the threshold.
    VXUnsharpMask(b.get(), 0, 0, 30, 20, 2.0, amount, amount == 0.0 ? 0.0 : 2.01, {}, nullptr);
    EXPECT_EQ(blurBytes(*b), blurBytes(*blurNoise(30, 20, vx24RGB, 4))) << amount;
  }
}

TEST(UnsharpMask, RefusesOtherFormatsANaNAmountAndOutsideRectangles) {
  auto grey = blurNoise(12, 9, vx8g, 2);
  VXUnsharpMask(grey.get(), 0, 0, 12, 9, 2.0, 1.0, 0.0, {}, nullptr);
  EXPECT_EQ(blurBytes(*grey), blurBytes(*blurNoise(12, 9, vx8g, 2)));
  auto colour = blurNoise(12, 9, vx24RGB, 2);
  // The next three calls share one image and one comparison after them: a NaN amount, a rectangle
  // that starts beyond the 12 x 9 image, and one whose ends lie before its starts. A change by any
  // of them shows up there.
  VXUnsharpMask(colour.get(), 0, 0, 12, 9, 2.0, std::numeric_limits<double>::quiet_NaN(), 0.0, {}, nullptr);
  VXUnsharpMask(colour.get(), 20, 20, 40, 40, 2.0, 1.0, 0.0, {}, nullptr);
  VXUnsharpMask(colour.get(), 5, 5, 2, 2, 2.0, 1.0, 0.0, {}, nullptr);
  EXPECT_EQ(blurBytes(*colour), blurBytes(*blurNoise(12, 9, vx24RGB, 2)));
  VXUnsharpMask(nullptr, 0, 0, 1, 1, 2.0, 1.0, 0.0, {}, nullptr);
}

// ImageMagick's unsharp mask has the same rule (a channel moves by Amount
// times its difference from the blur unless twice that difference is below
// the threshold); only the blurs differ (see the Gaussian blur's test), by
// at most Amount x 2 levels and a rounding. With threshold 0 no channel
// can flip between kept and changed.
TEST(UnsharpMask, AgreesWithImageMagicksUnsharpWithinThreeLevels) {
  auto source = blurNoise(40, 32, vx24RGB, 8);
  std::string ppm = "P6\n40 32\n255\n";
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // P6 wants red, green, blue while the bitmap's rows hold blue first, so the samples go
      // through TRGB's named fields rather than being copied as raw rows.
      const TRGB c = source->GetPixels_vx24RGB(x, y);
      ppm += {char(c.r), char(c.g), char(c.b)};
    }
  TempFolder tmp("vxunsharp");
  const std::string in = tmp.write("in.ppm", ppm), out = tmp.path("out.ppm");
  // The geometry reads radius 0, which lets ImageMagick choose the window itself, sigma 2, gain 1
  // and threshold 0. These must stay in step with the 2.0, 1.0 and 0.0 given to VXUnsharpMask
  // below.
  ASSERT_TRUE(runImageMagick({in, "-unsharp", "0x2+1+0", out}));
  const ReferenceImage ref = readPnm(readFile(out));
  ASSERT_EQ(ref.Width, 40);
  VXUnsharpMask(source.get(), 0, 0, 40, 32, 2.0, 1.0, 0.0, {}, nullptr);
  int32_t worst = 0;
  int64_t total = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const TRGB c = source->GetPixels_vx24RGB(x, y);
      for (int32_t d : {c.r - ref.at(x, y)[0], c.g - ref.at(x, y)[1], c.b - ref.at(x, y)[2]}) {
        worst = std::max(worst, std::abs(d));
        total += std::abs(d);
      }
    }
  EXPECT_LE(worst, 3);
  // The mean over the 3840 samples is bounded as well, because a small shift of the whole image,
  // say two levels everywhere, would still pass the limit on the worst sample.
  EXPECT_LE(double(total) / (40 * 32 * 3), 0.5);
}

// ---- sharpen ------------------------------------------------------------------------------

TEST(Sharpen, FollowsTheWindowAverageWithoutTheOwnRowAndColumn) {
  struct Case {
    TVXPixelFormat format;
    int32_t intensity, neighbourhood;
    int32_t x1, y1, x2, y2;
  };
  // Intensity counts in tenths, so 10 is a factor of 1 and -7 softens by 0.7. The window's half
  // width is the neighbourhood halved: 4 and 5 both give 2, 1 and 0 give no neighbours, and 1000
  // covers the whole image. The last rectangle is the single bottom right pixel, whose window is
  // cut on two sides.
  const Case cases[] = {{vx24RGB, 10, 3, 0, 0, 19, 13},  {vx32RGB, 25, 5, 0, 0, 19, 13},
                        {vx24RGB, -7, 4, 3, 2, 15, 11},  {vx24RGB, 10, 1, 0, 0, 19, 13},
                        {vx32RGB, 40, 0, 0, 0, 19, 13},  {vx24RGB, 15, 1000, -4, -4, 50, 50},
                        {vx24RGB, 200, 7, 18, 12, 19, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.intensity << " " << c.neighbourhood << " " << c.x1 << "," << c.y1);
    auto ours = blurNoise(19, 13, c.format, 6);
    auto before = blurNoise(19, 13, c.format, 6);
    std::vector<int32_t> reports;
    VXSharpen(ours.get(), c.x1, c.y1, c.x2, c.y2, c.intensity, c.neighbourhood,
              [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
    const int32_t n = c.neighbourhood / 2;
    const double k = c.intensity / 10.0;
    const int32_t x1 = std::max(c.x1, 0), y1 = std::max(c.y1, 0);
    // The ends turn from exclusive to inclusive here, which the inside test and the report count
    // below rely on.
    const int32_t x2 = std::min(c.x2, 19) - 1, y2 = std::min(c.y2, 13) - 1;
    // The loop runs over the whole image, not just the rectangle, so a pixel changed outside it
    // fails too. In vx32RGB the fourth byte must also come through unchanged.
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 19; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        const TRGB average = VXSharpenNeighbourAverage(before.get(), x, y, n);
        for (int32_t ch = 0; ch < (c.format == vx32RGB ? 4 : 3); ++ch) {
          const uint8_t v = *blurByte(*before, x, y, ch);
          uint8_t want = v;
          if (inside && ch < 3) {
            // Leaving out the pixel's own row and column means that a half width of 1 averages
            // just the four diagonal neighbours. The corner pixel (18, 12) with half width 3 has 3
            // x 3 = 9 pixels left.
            int64_t sum = 0, count = 0;
            for (int32_t wy = std::max(y - n, 0); wy <= std::min(y + n, 12); ++wy)
              for (int32_t wx = std::max(x - n, 0); wx <= std::min(x + n, 18); ++wx)
                if (wy != y && wx != x) {
                  sum += *blurByte(*before, wx, wy, ch);
                  ++count;
                }
            // Without neighbours the average counts as 0, not as the pixel's own value, so a
            // window of 0 or 1 brightens: at intensity 10 a value of 100 becomes 100 + 100 = 200.
            const int64_t a = count == 0 ? 0 : sum / count;
            EXPECT_EQ(ch == 0 ? average.b : ch == 1 ? average.g : average.r, a);
            // The fraction is cut off, not rounded: value 150 with average 101 at intensity -7 is
            // 115.7 and becomes 115, while at intensity 25 it is 272.5 and is held to 255.
            want = static_cast<uint8_t>(std::clamp(std::trunc(v + (v - a) * k), 0.0, 255.0));
          }
          ASSERT_EQ(*blurByte(*ours, x, y, ch), want) << x << "," << y << " channel " << ch;
        }
      }
    // Scheme R: one report per row of the rectangle.
    ASSERT_EQ(reports.size(), size_t(y2 - y1 + 1));
    // The last report passes 100 by design of this scheme: 13 rows end at 13 x (100 / 12.5) = 104,
    // and the one-row rectangle ends at 200.
    EXPECT_EQ(reports.back(), int32_t((y2 - y1 + 1) * (100.0 / ((y2 - y1) + 0.5))));
  }
}

TEST(Sharpen, RefusesNegativeWindowsAndOtherFormats) {
  auto b = blurNoise(9, 7, vx24RGB, 3);
  VXSharpen(b.get(), 0, 0, 9, 7, 10, -3, {}, nullptr);
  EXPECT_EQ(blurBytes(*b), blurBytes(*blurNoise(9, 7, vx24RGB, 3)));
  auto g = blurNoise(9, 7, vx8g, 3);
  VXSharpen(g.get(), 0, 0, 9, 7, 10, 3, {}, nullptr);
  EXPECT_EQ(blurBytes(*g), blurBytes(*blurNoise(9, 7, vx8g, 3)));
  // An absurd window is the whole image.
  auto wide = blurNoise(9, 7, vx24RGB, 3);
  auto whole = blurNoise(9, 7, vx24RGB, 3);
  VXSharpen(wide.get(), 0, 0, 9, 7, 10, std::numeric_limits<int32_t>::max(), {}, nullptr);
  // Half of 18 is 9, which reaches every pixel of a 9 x 7 image from any other, so a larger window
  // can't add anything.
  VXSharpen(whole.get(), 0, 0, 9, 7, 10, 18, {}, nullptr);
  EXPECT_EQ(blurBytes(*wide), blurBytes(*whole));
}

// ---- motion blur --------------------------------------------------------------------------

void motionWorked(TVXBitmap& B, int32_t Radius, int32_t Sigma, double Angle) {
  // One tap per step of the walk: radius 3 gives 7 taps, and radius 0 still gives 3.
  const int32_t n = std::max(2 * Radius + 1, 3);
  std::vector<double> w(static_cast<size_t>(n));
  double total = 0;
  for (int32_t k = 0; k < n; ++k) {
    // Each tap sums three samples of a Gaussian taken at a third of a step, which is why the
    // exponent has 18 x Sigma² = 2 x (3 x Sigma)². The samples begin at 0 and run one way, so the
    // pixel itself weighs most and the trail fades.
    for (int32_t i = 3 * k; i <= 3 * k + 2; ++i)
      w[size_t(k)] += std::exp(-(double(i) * i) / (18.0 * Sigma * Sigma)) / (std::sqrt(2.0 * std::numbers::pi) * Sigma);
    total += w[size_t(k)];
  }
  double used = 0;
  // The normalised weights can add up to a hair off 1 in floating point. Dividing by their real
  // sum later cancels that, which matters as the result is truncated: 254.9999 would end as 254.
  for (double& v : w) {
    v /= total;
    used += v;
  }
  const double a = Angle * std::numbers::pi / 180.0;
  // The direction is first rounded to whole pixels over the length n, so the walk may differ from
  // the angle asked for. With radius 2 and 30 degrees, n is 5 and the vector is (4, 2), about 26.6
  // degrees.
  const double s = std::nearbyint(std::sin(a) * n), c = std::nearbyint(std::cos(a) * n);
  const double l = std::sqrt(s * s + c * c);
  auto before = blurCopy(B);
  const int32_t ch = B.BitCount() / 8;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x)
      for (int32_t cc = 0; cc < ch; ++cc) {
        double sum = 0;
        for (int32_t k = 0; k < n; ++k) {
          // Taps beyond the border repeat the edge pixel. Rows count downwards, so 90 degrees
          // walks to the rows below.
          const auto col = std::clamp(int32_t(std::nearbyint(x + k * (c / l))), 0, B.Width() - 1);
          const auto row = std::clamp(int32_t(std::nearbyint(y + k * (s / l))), 0, B.Height() - 1);
          sum += w[size_t(k)] * *blurByte(*before, col, row, cc);
        }
        *blurByte(B, x, y, cc) = static_cast<uint8_t>(std::clamp(std::trunc(sum / used), 0.0, 255.0));
      }
}

TEST(MotionBlur, FollowsTheWeightedWalkAlongTheDirection) {
  struct Case {
    TVXPixelFormat format;
    int32_t radius, sigma;
    double angle;
  };
  const Case cases[] = {{vx24RGB, 3, 1, 0.0},   {vx8g, 4, 2, 90.0},     {vx24RGB, 2, 3, 30.0},
                        {vx24RGB, 5, 2, 135.0}, {vx8g, 0, 1, 200.0},    {vx24RGB, -4, 1, -45.0},
                        {vx24RGB, 6, 4, 271.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.radius << " " << c.sigma << " " << c.angle);
    auto ours = blurNoise(17, 11, c.format, 12);
    auto worked = blurNoise(17, 11, c.format, 12);
    std::vector<int32_t> reports;
    VXMotionBlur(ours.get(), c.radius, c.sigma, c.angle, [&](TObject*, int32_t per) { reports.push_back(per); },
                 nullptr);
    motionWorked(*worked, std::max(c.radius, 0), c.sigma, c.angle);
    EXPECT_EQ(blurBytes(*ours), blurBytes(*worked));
    ASSERT_EQ(reports.size(), 11u);
    // Reports follow row / (Height - 1): row 5 of 11 is 50 and row 10 is 100.
    EXPECT_EQ(reports[5], 50);
    EXPECT_EQ(reports.back(), 100);
  }
}

TEST(MotionBlur, AngleZeroRunsTowardsTheRightEdgeAndTheAlphaFollows) {
  // One bright column: at angle 0 it spreads only to the pixels on its left
  // (their walks reach it), and the last column sees only itself.
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  ASSERT_TRUE(b->Allocate(12, 3, vx8g));
  b->Fill(0.0);
  for (int32_t y = 0; y < 3; ++y) *blurByte(*b, 6, y, 0) = 255;
  b->AlphaChannel()->Fill(0.0);
  for (int32_t y = 0; y < 3; ++y) *blurByte(*b->AlphaChannel(), 6, y, 0) = 255;
  // Radius 3 makes 7 taps at offsets 0 to 6, so a pixel sees itself and up to six columns to its
  // right. Image and alpha hold the same pattern and must therefore end up equal.
  VXMotionBlur(b.get(), 3, 2, 0.0, {}, nullptr);
  // (Column 0 reaches it by its last tap, whose weight is below 1/255.)
  for (int32_t x = 1; x < 12; ++x) {
    const uint8_t v = *blurByte(*b, x, 1, 0);
    if (x > 6)
      EXPECT_EQ(v, 0) << x;
    else
      EXPECT_GT(v, 0) << x;
    EXPECT_EQ(*blurByte(*b->AlphaChannel(), x, 1, 0), v) << x;
  }
  // Sigma below 1, a NaN angle and a one-bit image change nothing.
  auto kept = blurNoise(8, 5, vx24RGB, 1);
  VXMotionBlur(kept.get(), 3, 0, 10.0, {}, nullptr);
  VXMotionBlur(kept.get(), 3, 2, std::numeric_limits<double>::quiet_NaN(), {}, nullptr);
  EXPECT_EQ(blurBytes(*kept), blurBytes(*blurNoise(8, 5, vx24RGB, 1)));
  // An absurd radius is held at width + height: it returns.
  std::vector<int32_t> reports;
  VXMotionBlur(kept.get(), std::numeric_limits<int32_t>::max(), 2, 10.0,
               [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
  EXPECT_EQ(reports.back(), 100);
  // One row high: the progress is 100.
  auto line = blurNoise(8, 1, vx24RGB, 1);
  reports.clear();
  // A row index over the height less one would be 0 / 0 here, so a single row needs a rule of its
  // own.
  VXMotionBlur(line.get(), 2, 1, 0.0, [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr);
  EXPECT_EQ(reports, std::vector<int32_t>{100});
}

// ---- symmetric nearest neighbour ----------------------------------------------------------

TRGB snnPixel(TVXBitmap& B, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= B.Width() || y >= B.Height()) return TRGB{};
  return B.GetPixels_vx24RGB(x, y);
}

// A colour distance weighted by the mean red of both pixels. It stays squared, since only the
// order of two distances counts, and each division truncates by itself. Reds 200 and 100 with
// equal green and blue give (150 + 512) x 10000 / 256 = 25859. The largest product, 767 x 255²,
// still fits 32 bits.
int32_t snnWorkedDistance(const TRGB& c, const TRGB& p) {
  const int32_t m = (c.r + p.r) / 2;
  const int32_t dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
  return (m + 512) * dr * dr / 256 + 4 * dg * dg + (767 - m) * db * db / 256;
}

std::unique_ptr<TVXBitmap> snnWorked(TVXBitmap& B, int32_t Radius) {
  auto out = blurCopy(B);
  const int64_t count = int64_t(Radius + 1) * (Radius + 1);
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels_vx24RGB(x, y);
      int64_t r = 0, g = 0, b = 0;
      for (int32_t dy = -Radius; dy <= 0; ++dy)
        for (int32_t dx = -Radius; dx <= 0; ++dx) {
          // The walk covers only the upper left quadrant with its axes; each offset is paired with
          // its mirror image through the centre. Radius 1 gives four pairs, one of them the centre
          // with itself, which matches the divisor (Radius + 1)².
          const TRGB pa = snnPixel(B, x + dx, y + dy), pb = snnPixel(B, x - dx, y - dy);
          // On a tie the mirrored pixel, below or to the right, is taken. The comparison must stay
          // strict for the bytes to agree.
          const TRGB& pick = snnWorkedDistance(c, pa) < snnWorkedDistance(c, pb) ? pa : pb;
          r += pick.r;
          g += pick.g;
          b += pick.b;
        }
      out->SetPixels_vx24RGB(x, y, TRGB{uint8_t(b / count), uint8_t(g / count), uint8_t(r / count)});
    }
  return out;
}

// Worker threads for the processing routines while it lives.
class SnnThreads {
public:
  explicit SnnThreads(int32_t Count) {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    // The old values are recorded before any setting is changed; the other way round the test's
    // own values would be kept as the originals.
    fKept.keep([s] { return s->ImageProcMaxThreads(); }, [s](int32_t v) { s->SetImageProcMaxThreads(v); });
    fKept.keep(s->ImageProcThreadsMinSize);
    fKept.keep(s->DefaultCoresCount);
    s->SetImageProcMaxThreads(Count);
    s->ImageProcThreadsMinSize = 0;
    s->DefaultCoresCount = Count;
  }

private:
  Restorer fKept;
};

TEST(SymmetricNearestNeighbour, TakesTheNearerOfEachPairWithBlackOutside) {
  // Radii up to one far larger than the image (the padded copy stays at
  // the image's size; the pairs beyond it are black on both sides).
  struct Case {
    int32_t width, height, radius;
  };
  // Radius 0 has just the centre pair and leaves the image as it is. In the 3 x 3 image with
  // radius 40 at most 9 of the 1681 pairs touch the image, so each channel ends as 0 or 1.
  const Case cases[] = {{9, 7, 0}, {9, 7, 1}, {12, 10, 2}, {5, 8, 3}, {1, 6, 2}, {6, 4, 11}, {3, 3, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " r=" << c.radius);
    auto ours = blurNoise(c.width, c.height, vx24RGB, uint32_t(c.radius + 3));
    auto worked = snnWorked(*ours, c.radius);
    VXSymmetricNearestNeighbour(ours.get(), c.radius, nullptr, {});
    EXPECT_EQ(blurBytes(*ours), blurBytes(*worked));
  }
  // A uniform image at least 2 x Radius + 1 wide and high keeps its centre.
  auto flat = std::make_unique<TVXBitmap>();
  flat->SetLocation(vxMemory);
  ASSERT_TRUE(flat->Allocate(7, 7, vx24RGB));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) flat->SetPixels_vx24RGB(x, y, TRGB{0x33, 0x66, 0x99});
  VXSymmetricNearestNeighbour(flat.get(), 3, nullptr, {});
  // Only the centre is checked because some corners darken: at (0, 6) the pair (-1, 5) and (1, 7)
  // lies outside on both sides and adds black.
  EXPECT_EQ(flat->GetPixels_vx24RGB(3, 3), (TRGB{0x33, 0x66, 0x99}));
  // A negative radius and other formats change nothing.
  auto kept = blurNoise(6, 5, vx24RGB, 1);
  VXSymmetricNearestNeighbour(kept.get(), -1, nullptr, {});
  EXPECT_EQ(blurBytes(*kept), blurBytes(*blurNoise(6, 5, vx24RGB, 1)));
  auto grey = blurNoise(6, 5, vx8g, 1);
  VXSymmetricNearestNeighbour(grey.get(), 2, nullptr, {});
  EXPECT_EQ(blurBytes(*grey), blurBytes(*blurNoise(6, 5, vx8g, 1)));
}

TEST(SymmetricNearestNeighbour, EightWorkersGiveTheOneWorkerResult) {
  std::vector<uint8_t> single;
  // 203 rows do not share out evenly: the last stripe takes the rest.
  for (int32_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    SnnThreads workers(threads);
    auto b = blurNoise(61, 203, vx24RGB, 42);
    std::vector<int32_t> reports;
    VXSymmetricNearestNeighbour(b.get(), 2, nullptr, [&](TObject*, int32_t per) { reports.push_back(per); });
    if (threads == 1) {
      single = blurBytes(*b);
      // The one-worker result is tied to the worked formula here, so the eight-worker pass only
      // has to equal it. The pass with one thread must therefore run first.
      EXPECT_EQ(single, blurBytes(*snnWorked(*blurNoise(61, 203, vx24RGB, 42), 2)));
    } else {
      EXPECT_EQ(blurBytes(*b), single);
    }
    // A bitmap in a temporary file gets one worker and the same result.
    auto filed = std::make_unique<TVXBitmap>();
    filed->SetMinFileSize(0);
    filed->SetLocation(vxFile);
    ASSERT_TRUE(filed->Allocate(61, 203, vx24RGB));
    auto source = blurNoise(61, 203, vx24RGB, 42);
    for (int32_t y = 0; y < 203; ++y) std::memcpy(filed->ScanLine(y), source->ScanLine(y), 61 * 3);
    VXSymmetricNearestNeighbour(filed.get(), 2, nullptr, {});
    EXPECT_EQ(blurBytes(*filed), single);
    // Reports only from the calling thread's stripe, each a new value.
    ASSERT_FALSE(reports.empty());
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
    // One worker reports up to row 202 of 203, 99.75 cut to 99. With eight, a stripe has 203 / 8 =
    // 25 rows, so the calling thread ends at 24 / 24.5, which is 97.
    EXPECT_EQ(reports.back(), threads == 1 ? int32_t(202 / 202.5 * 100) : int32_t(24 / 24.5 * 100));
  }
}

}  // namespace
}  // namespace varnexa::testing
