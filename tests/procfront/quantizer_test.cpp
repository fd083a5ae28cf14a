// The colour quantizer: exact list, grey ramp, palette images, NeuQuant and
// the variance split.

#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "coders/quantizer/neurquant.h"
#include "foundation/vxsettings.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class Quantizer : public ProcTest {};

const TRGB kUnset = rgb(1, 2, 3);

std::unique_ptr<TVXBitmap> fromColours(const std::vector<TRGB>& Colours, int32_t Width) {
  const auto height = static_cast<int32_t>((Colours.size() + Width - 1) / Width);
  auto b = makeImage(Width, height, vx24RGB);
  for (size_t i = 0; i < Colours.size(); ++i)
    b->SetPixels_vx24RGB(int32_t(i % Width), int32_t(i / Width), Colours[i]);
  return b;
}

// r along x, g along y, a fixed blue: a smooth 2-D gradient.
std::unique_ptr<TVXBitmap> gradient(int32_t Size) {
  auto b = makeImage(Size, Size, vx24RGB);
  for (int32_t y = 0; y < Size; ++y)
    for (int32_t x = 0; x < Size; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 255 / (Size - 1)), uint8_t(y * 255 / (Size - 1)), 96));
  return b;
}

// Mean absolute channel error of every pixel against its palette colour.
double meanError(TVXBitmap& Image, const TVXQuantizer& Q, const std::vector<TRGB>& Palette, int32_t NCol) {
  double sum = 0;
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB c = Image.GetPixels_vx24RGB(x, y);
      const int32_t i = Q.GetRGBIndex(c);
      EXPECT_GE(i, 0);
      EXPECT_LT(i, NCol);
      if (i < 0 || i >= NCol) return 1e9;
      const TRGB p = Palette[i];
      sum += std::abs(c.r - p.r) + std::abs(c.g - p.g) + std::abs(c.b - p.b);
    }
  return sum / (3.0 * Image.Width() * Image.Height());
}

TEST_F(Quantizer, ExactListKeepsTheColoursInOrderOfAppearance) {
  const TRGB a = rgb(200, 10, 10), b = rgb(10, 200, 10), c = rgb(10, 10, 200);
  auto image = fromColours({a, b, a, c, c, b}, 3);
  std::vector<TRGB> map(5, kUnset);
  TVXQuantizer q(image.get(), map, 4);
  EXPECT_FALSE(q.GrayScale());
  EXPECT_EQ(q.FoundColors(), 3);
  EXPECT_EQ(map, (std::vector<TRGB>{a, b, c, kUnset, kUnset}));
  EXPECT_EQ(q.RGBIndex(a), 0);
  EXPECT_EQ(q.RGBIndex(c), 2);
  EXPECT_EQ(q.RGBIndex(rgb(1, 1, 1)), -1);

  // One colour more than asked: the method runs and FoundColors stays NCol.
  std::vector<TRGB> two(2, kUnset);
  TVXQuantizer over(image.get(), two, 2);
  EXPECT_EQ(over.FoundColors(), 2);
  for (const TRGB& col : {a, b, c}) {
    EXPECT_GE(over.RGBIndex(col), 0);
    EXPECT_LT(over.RGBIndex(col), 2);
  }
}

TEST_F(Quantizer, GreyImagesGetTheEvenRampAndPaletteImagesTheirPalette) {
  auto grey = fromColours({rgb(3, 3, 3), rgb(90, 90, 90), rgb(250, 250, 250)}, 3);
  std::vector<TRGB> map(16, kUnset);
  TVXQuantizer q(grey.get(), map, 16);
  EXPECT_TRUE(q.GrayScale());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(map[i], rgb(uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16))) << i;
  // Only the red byte counts.
  EXPECT_EQ(q.RGBIndex(rgb(0, 255, 255)), 0);
  EXPECT_EQ(q.RGBIndex(rgb(15, 0, 0)), 0);
  EXPECT_EQ(q.RGBIndex(rgb(16, 0, 0)), 1);
  EXPECT_EQ(q.RGBIndex(rgb(255, 0, 0)), 15);

  auto paletted = makeImage(2, 2, vx8p);
  paletted->SetPalette(0, rgb(250, 0, 0));
  paletted->SetPalette(1, rgb(0, 250, 0));
  paletted->SetPalette(2, rgb(0, 0, 250));
  std::vector<TRGB> three(3, kUnset);
  TVXQuantizer p(paletted.get(), three, 3);
  EXPECT_FALSE(p.GrayScale());
  EXPECT_EQ(three, (std::vector<TRGB>{rgb(250, 0, 0), rgb(0, 250, 0), rgb(0, 0, 250)}));
  EXPECT_EQ(p.RGBIndex(rgb(0, 0, 250)), 2);
  EXPECT_EQ(p.RGBIndex(rgb(9, 9, 7)), paletted->PaletteLength());
}

TEST_F(Quantizer, AlgorithmSettingChoosesTheMethod) {
  // 200 colours inside one 5-bit cell: the variance split makes one box and
  // leaves the other entries alone; NeuQuant writes every entry.
  std::vector<TRGB> colours;
  for (int i = 0; i < 200; ++i) colours.push_back(rgb(uint8_t(64 + i % 8), uint8_t(64 + (i / 8) % 8), uint8_t(64 + i / 64)));
  auto image = fromColours(colours, 20);
  struct Case {
    int32_t algorithm, ncol;
    bool variance;
  };
  const Case cases[] = {{-1, 127, true}, {-1, 128, false}, {0, 64, false}, {1, 150, true}, {7, 64, false}};
  for (const Case& c : cases) {
    VXGetGlobalSettings()->ColorReductionAlgorithm = c.algorithm;
    std::vector<TRGB> map(256, kUnset);
    TVXQuantizer q(image.get(), map, c.ncol);
    EXPECT_EQ(map[c.ncol - 1] == kUnset, c.variance) << c.algorithm << " / " << c.ncol;
    if (c.variance) {
      // The one box's mean, in 5-bit units times 8.
      EXPECT_EQ(map[0], rgb(64, 64, 64)) << c.algorithm;
    }
  }
}

TEST_F(Quantizer, LearntPalettesFollowAGradient) {
  auto image = gradient(64);
  struct Case {
    int32_t algorithm, ncol, quality;
    double tolerance;  // mean absolute channel error
  };
  // A 16 x 16 grid of 256 colours would err by about 2.7 on this gradient,
  // a 4 x 4 grid of 16 by about 11; the learnt palettes come close.
  const Case cases[] = {
      {0, 256, -1, 6.0},   // NeuQuant, 4096 pixels: every second sampled
      {0, 256, 100, 6.0},  // NeuQuant, quality 100: every pixel
      {0, 8, 0, 24.0},     // NeuQuant below 16 colours: no neighbours move
      {1, 64, -1, 9.0},    // variance split
      {1, 16, -1, 15.0},
  };
  for (const Case& c : cases) {
    VXGetGlobalSettings()->ColorReductionAlgorithm = c.algorithm;
    VXGetGlobalSettings()->ColorReductionQuality = c.quality;
    std::vector<TRGB> map(256, kUnset);
    TVXQuantizer q(image.get(), map, c.ncol);
    EXPECT_EQ(q.FoundColors(), c.ncol);
    const double error = meanError(*image, q, map, c.ncol);
    EXPECT_LT(error, c.tolerance) << c.algorithm << " / " << c.ncol;
  }
}

TEST_F(Quantizer, SmallImagesAndBadArguments) {
  // Fewer pixels than the sampling step: the walk stays inside the image.
  VXGetGlobalSettings()->ColorReductionAlgorithm = 0;
  std::vector<TRGB> colours;
  for (int i = 0; i < 150; ++i) colours.push_back(rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)));
  auto image = fromColours(colours, 10);
  std::vector<TRGB> map(128);
  TVXQuantizer q(image.get(), map, 128);
  for (const TRGB& c : colours) {
    EXPECT_GE(q.RGBIndex(c), 0);
    EXPECT_LT(q.RGBIndex(c), 128);
  }

  std::vector<TRGB> big(300);
  EXPECT_THROW(TVXQuantizer(image.get(), big, 0), EVXException);
  EXPECT_THROW(TVXQuantizer(image.get(), big, 257), EVXException);
  std::vector<TRGB> shortMap(10);
  EXPECT_THROW(TVXQuantizer(image.get(), shortMap, 11), EVXException);
  EXPECT_THROW(TVXQuantizer(nullptr, big, 4), EVXException);

  // vxCMYK counts as grey without looking: it gets the ramp.
  auto cmyk = makeImage(2, 2, vxCMYK);
  std::vector<TRGB> ramp(4, kUnset);
  TVXQuantizer n(cmyk.get(), ramp, 4);
  EXPECT_TRUE(n.GrayScale());
  EXPECT_EQ(ramp[1], rgb(64, 64, 64));
}

}  // namespace
}  // namespace varnexa::testing
