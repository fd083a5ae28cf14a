// Automatic enhancement and white balance: the white balances and the
// histogram matching against values worked out by hand, the recursive
// Gaussians against the properties of a Gaussian, the enhancements on images
// whose result their rules settle, and the protocol through one member.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "procfront/auto_enhance.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"

namespace varnexa::testing {
namespace {

class AutoEnhanceTest : public ProcTest {};

// Left half Left, right half Right.
std::unique_ptr<TVXBitmap> enhanceHalves(int32_t Width, int32_t Height, const TRGB& Left, const TRGB& Right) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, x < Width / 2 ? Left : Right);
  return b;
}

std::unique_ptr<TVXBitmap> enhanceGradient(int32_t Width, int32_t Height) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(20 + 7 * x), uint8_t(40 + 5 * y), uint8_t((x * y) % 200)));
  return b;
}

TEST_F(AutoEnhanceTest, WhiteBalancesScaleTheChannelsByTheirRule) {
  struct Case {
    const char* name;
    std::function<void(TVXBitmap*)> run;
    TRGB left, right;  // the two colours after the balance
  };
  // Left (r 100, g 50, b 0), right (r 200, g 100, b 0): means r 150, g 75,
  // b 0. The black channel stays black.
  const TRGB left = rgb(100, 50, 0), right = rgb(200, 100, 0);
  const std::vector<Case> cases = {
      {"coefficients 1, 1, 1", [](TVXBitmap* b) { VXWhiteBalanceCoef(b, {1.0, 1.0, 1.0}, nullptr, nullptr); }, left,
       right},
      // Trunc(i x coefficient), held at 255: blue, green, red.
      {"coefficients", [](TVXBitmap* b) { VXWhiteBalanceCoef(b, {3.0, 1.5, 1.3}, nullptr, nullptr); },
       rgb(130, 75, 0), rgb(255, 150, 0)},
      // Green's mean is half red's: green doubles; blue's mean is 0: kept.
      {"gray world", [](TVXBitmap* b) { VXWhiteBalanceGrayWorld(b, nullptr, nullptr); }, rgb(100, 100, 0),
       rgb(200, 200, 0)},
      // The white point (0, 0) is (100, 50, 0); the maxima are 200, 100, 0:
      // red and green double, blue over max(1, 0) stays 0.
      {"white at", [](TVXBitmap* b) { VXWhiteBalanceWhiteAt(b, 0, 0, nullptr, nullptr); }, rgb(200, 100, 0),
       rgb(255, 200, 0)},
      {"white point outside", [](TVXBitmap* b) { VXWhiteBalanceWhiteAt(b, 4, 0, nullptr, nullptr); }, left, right},
      // Neither colour is near white (saturation 1): nothing changes.
      {"auto white without white", [](TVXBitmap* b) { VXWhiteBalanceAutoWhite(b, nullptr, nullptr); }, left,
       right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = enhanceHalves(4, 2, left, right);
    c.run(image.get());
    EXPECT_EQ(image->GetPixels_vx24RGB(0, 1), c.left);
    EXPECT_EQ(image->GetPixels_vx24RGB(3, 1), c.right);
  }
}

TEST_F(AutoEnhanceTest, AutoWhiteScalesTheNearWhitePixelsToWhite) {
  // (220, 215, 200) is near white: lightness 0.82, saturation 0.22, hue
  // 0.125, outside the excluded bands. The other pixel is not.
  auto image = enhanceHalves(4, 1, rgb(220, 215, 200), rgb(10, 60, 120));
  double h = 0, s = 0, l = 0;
  VXRGB2HSL(rgb(220, 215, 200), h, s, l);
  ASSERT_TRUE(s < 0.3 && l > 0.7) << s << " " << l;
  VXWhiteBalanceAutoWhite(image.get(), nullptr, nullptr);
  // Coefficients 255 / 220, 255 / 215, 255 / 200 (single precision).
  const auto scaled = [](int32_t v, float mean) { return uint8_t(std::min(255, int(v * double(255.0f / mean)))); };
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 0), rgb(scaled(220, 220), scaled(215, 215), scaled(200, 200)));
  EXPECT_GE(image->GetPixels_vx24RGB(0, 0).g, 254);
  EXPECT_EQ(image->GetPixels_vx24RGB(3, 0), rgb(scaled(10, 220), scaled(60, 215), scaled(120, 200)));
}

TEST_F(AutoEnhanceTest, HistogramMatchingGivesTheTargetTheSourceLevels) {
  // Source: half 50, half 200 in every channel; target: half 10, half 90.
  // The target's cumulative levels 127 and 255 meet the source's at 50 and
  // 200.
  auto source = enhanceHalves(4, 2, rgb(50, 50, 50), rgb(200, 200, 200));
  auto target = enhanceHalves(6, 2, rgb(10, 10, 10), rgb(90, 90, 90));
  VXMatchHistogramRGB(source.get(), target.get());
  EXPECT_EQ(target->GetPixels_vx24RGB(0, 0), rgb(50, 50, 50));
  EXPECT_EQ(target->GetPixels_vx24RGB(5, 1), rgb(200, 200, 200));
  // 16-bit targets go by their high bytes and come back times 257.
  auto wide = makeImage(2, 1, vx48RGB);
  static_cast<TRGB48*>(wide->ScanLine(0))[0] = TRGB48{10 * 256, 10 * 256, 10 * 256};
  static_cast<TRGB48*>(wide->ScanLine(0))[1] = TRGB48{90 * 256 + 255, 90 * 256, 90 * 256};
  VXMatchHistogramRGB(source.get(), wide.get());
  EXPECT_EQ(static_cast<TRGB48*>(wide->ScanLine(0))[0], (TRGB48{50 * 257, 50 * 257, 50 * 257}));
  EXPECT_EQ(static_cast<TRGB48*>(wide->ScanLine(0))[1], (TRGB48{200 * 257, 200 * 257, 200 * 257}));
  // An empty source changes nothing.
  TVXBitmap empty;
  auto kept = enhanceHalves(6, 2, rgb(10, 10, 10), rgb(90, 90, 90));
  VXMatchHistogramRGB(&empty, kept.get());
  EXPECT_EQ(kept->GetPixels_vx24RGB(0, 0), rgb(10, 10, 10));
}

TEST_F(AutoEnhanceTest, RecursiveGaussiansKeepLevelsAndSpreadBySigma) {
  using Blur = void (*)(float*, int32_t, int32_t, double);
  for (auto [name, blur] : {std::pair<const char*, Blur>{"1995", detail::recursiveGaussian1995},
                            std::pair<const char*, Blur>{"2002", detail::recursiveGaussian2002}}) {
    for (double sigma : {1.5, 3.0, 8.0}) {
      SCOPED_TRACE(std::string(name) + " sigma " + std::to_string(sigma));
      // A constant run stays constant to its ends.
      std::vector<float> flat(40, 0.37f);
      blur(flat.data(), 40, 1, sigma);
      for (float v : flat) EXPECT_NEAR(v, 0.37f, 1e-4);
      // An impulse in the middle of a long run: the weights sum to 1, the
      // response is symmetric and spreads about sigma (both filters
      // approximate the Gaussian; the 1995 one spreads up to a fifth wider at small sigmas).
      std::vector<float> pulse(401, 0.0f);
      pulse[200] = 1.0f;
      blur(pulse.data(), 401, 1, sigma);
      double sum = 0, variance = 0;
      for (int32_t i = 0; i < 401; ++i) {
        sum += pulse[size_t(i)];
        variance += pulse[size_t(i)] * double(i - 200) * (i - 200);
      }
      EXPECT_NEAR(sum, 1.0, 1e-3);
      EXPECT_NEAR(std::sqrt(variance), sigma, 0.2 * sigma);
      EXPECT_NEAR(pulse[190], pulse[210], 0.02 * pulse[200]);
      // Every Stride-th value is one run: a column of a plane.
      std::vector<float> plane(3 * 40, 0.0f);
      for (int32_t i = 0; i < 40; ++i) plane[size_t(3 * i + 1)] = 0.5f;
      blur(plane.data() + 1, 40, 3, sigma);
      EXPECT_NEAR(plane[size_t(3 * 20 + 1)], 0.5f, 1e-4);
      EXPECT_EQ(plane[size_t(3 * 20)], 0.0f);
    }
  }
}

// Over a two-colour image every channel that differs is stretched apart,
// each dark pixel below each bright one (each takes the level of the first
// pixel of its colour in its window of the copy); a channel the same
// everywhere has no contrast and goes to 0.
void expectEqualizedHalves(TVXBitmap& Image) {
  const int32_t w = Image.Width(), h = Image.Height();
  int32_t darkest = 255, brightest = 0, highestDark = 0, lowestBright = 255;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB p = Image.GetPixels_vx24RGB(x, y);
      ASSERT_EQ(p.g, 0);
      ASSERT_EQ(p.r, p.b);
      darkest = std::min<int32_t>(darkest, p.r);
      brightest = std::max<int32_t>(brightest, p.r);
      if (x < w / 2) highestDark = std::max<int32_t>(highestDark, p.r);
      else lowestBright = std::min<int32_t>(lowestBright, p.r);
    }
  EXPECT_LT(darkest, 60);
  EXPECT_GT(brightest, 195);
  EXPECT_LT(highestDark, lowestBright);
}

TEST_F(AutoEnhanceTest, AutoEqualizationStretchesEachChannelAgainstTheOthers) {
  // SubsampledSize above the width works on a copy of the full size.
  auto image = enhanceHalves(6, 4, rgb(10, 100, 50), rgb(20, 100, 60));
  VXAutoEqualization(image.get(), 100, 10, 50, 2, nullptr, nullptr);
  expectEqualizedHalves(*image);
  // A reduced copy (factor 4) carries its levels back to every pixel.
  auto large = enhanceHalves(48, 16, rgb(10, 100, 50), rgb(20, 100, 60));
  std::vector<int32_t> seen;
  VXAutoEqualization(large.get(), 12, 10, 50, 2, [&](TObject*, int32_t p) { seen.push_back(p); }, nullptr);
  expectEqualizedHalves(*large);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LT(seen.back(), 100);
  // SubsampledSize 0 leaves the image alone.
  auto kept = enhanceHalves(6, 4, rgb(10, 100, 50), rgb(20, 100, 60));
  VXAutoEqualization(kept.get(), 0, 10, 50, 2, nullptr, nullptr);
  EXPECT_EQ(kept->GetPixels_vx24RGB(0, 0), rgb(10, 100, 50));
}

TEST_F(AutoEnhanceTest, RetinexAndAdaptationKeepGreyGreyAndTheImageShape) {
  // A grey ramp: the luminance retinex keeps the chroma, so the result is
  // grey; the three-plane retinex restores the equal channels equally.
  for (bool luminance : {true, false}) {
    SCOPED_TRACE(luminance ? "luminance" : "three planes");
    auto image = makeImage(16, 8, vx24RGB);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) image->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 15), uint8_t(x * 15), uint8_t(x * 15)));
    VXAutoRetinex(image.get(), 3, 0, 1.2f, 20, luminance, nullptr, nullptr);
    bool spread = false;
    for (int32_t x = 0; x < 16; ++x) {
      const TRGB p = image->GetPixels_vx24RGB(x, 4);
      EXPECT_NEAR(p.r, p.g, 2);
      EXPECT_NEAR(p.b, p.g, 2);
      spread = spread || p.g != image->GetPixels_vx24RGB(0, 4).g;
    }
    EXPECT_TRUE(spread);
  }
  // The adaptation keeps the size and the alpha channel.
  auto image = enhanceGradient(20, 12);
  image->AlphaChannel()->Fill(77.0);
  VXAutoAdaptation(image.get(), 100, nullptr, 2.2, nullptr);
  EXPECT_EQ(image->Width(), 20);
  EXPECT_EQ(image->Height(), 12);
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlpha(5, 5), 77);
}

TEST_F(AutoEnhanceTest, AutoSharpWithoutIntensityKeepsTheImage) {
  auto image = enhanceGradient(20, 12);
  auto original = enhanceGradient(20, 12);
  VXAutoSharp(image.get(), 0, nullptr, 0.9, nullptr);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(image->GetPixels_vx24RGB(x, y), original->GetPixels_vx24RGB(x, y));
  // With intensity the edges of a step grow: the pixel just inside the
  // bright side gets brighter than it was.
  auto step = enhanceHalves(20, 12, rgb(60, 60, 60), rgb(180, 180, 180));
  VXAutoSharp(step.get(), 100, nullptr, 0.9, nullptr);
  EXPECT_GE(step->GetPixels_vx24RGB(10, 6).g, 180);
  EXPECT_LE(step->GetPixels_vx24RGB(9, 6).g, 60);
}

TEST_F(AutoEnhanceTest, MembersRunTheProtocolThroughTheSelection) {
  // The white balance through the component: one undo step that restores
  // the image, the change limited to the selection mask.
  FakeViewer view(enhanceHalves(6, 4, rgb(100, 50, 20), rgb(100, 50, 20)));
  view.Mask->AllocateBits(6, 4, 1);
  view.Mask->Fill(0);
  view.Mask->SetRectangle(1, 1, 2, 2, 1);
  view.Mask->SyncRect();
  std::vector<std::string> events;
  view.Log = &events;
  TVarnexaProc proc(nullptr);
  proc.SetAttachedVarnexa(&view);
  proc.SetAutoUndo(true);
  proc.SetUndoLocation(vxMemory);
  int32_t finished = 0;
  proc.OnFinishWork = [&](TObject*) { ++finished; };
  proc.WhiteBalance_coef(2.0, 1.0, 0.5);
  TVXBitmap& image = *view.Layers[0].Bitmap;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(image.GetPixels_vx24RGB(x, y), inside ? rgb(200, 50, 10) : rgb(100, 50, 20)) << x << "," << y;
    }
  EXPECT_EQ(finished, 1);
  // The view repaints once for the operation.
  EXPECT_EQ(std::count(events.begin(), events.end(), "edited"), 1);
  EXPECT_EQ(newestUndo(proc).op, 104);
  proc.Undo(false);
  EXPECT_EQ(image.GetPixels_vx24RGB(1, 1), rgb(100, 50, 20));
  proc.SetAttachedVarnexa(nullptr);
}

}  // namespace
}  // namespace varnexa::testing
