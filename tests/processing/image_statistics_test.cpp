// The measuring routines: histograms counted against ImageMagick's and by
// hand, sampled average colours, bitmap equality and histogram distances.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "processing/image_statistics.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// A vx24RGB picture whose colours come from a small linear congruential
// generator, so every level has a few pixels and the channels differ.
std::unique_ptr<TVXBitmap> statsNoise(int32_t Width, int32_t Height, uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  uint32_t s = Seed;
  for (int32_t y = 0; y < Height; ++y) {
    auto* p = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < Width * 3; ++x) {
      s = s * 1664525u + 1013904223u;
      p[x] = static_cast<uint8_t>(s >> 24);
    }
  }
  return b;
}

std::string statsPpm(TVXBitmap& B) {
  std::string out = "P6\n" + std::to_string(B.Width()) + " " + std::to_string(B.Height()) + "\n255\n";
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels(x, y);
      out += static_cast<char>(c.r);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.b);
    }
  return out;
}

// ImageMagick's count of each level of one channel ("R", "G" or "B") of
// File: its histogram of the separated channel.
std::map<int32_t, uint64_t> statsImageMagickLevels(const std::string& File, const std::string& Channel) {
  std::string out;
  EXPECT_TRUE(runProgram({imageMagickConvert(), File, "-channel", Channel, "-separate", "-depth", "8", "-format",
                          "%c", "histogram:info:-"},
                         &out, ErrorOutput::Shown));
  std::map<int32_t, uint64_t> levels;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long long count = 0;
    int level = 0;
    if (std::sscanf(line.c_str(), " %llu: ( %d", &count, &level) == 2) levels[level] += count;
  }
  return levels;
}

TEST(ImageStatisticsHistogram, ChannelCountsMatchImageMagick) {
  auto image = statsNoise(61, 37, 7);
  TempFolder folder("vxhist");
  const std::string file = folder.write("noise.ppm", statsPpm(*image));
  TVXHistogram hist;
  VXCalcHistogram(image.get(), 0, 0, 61, 37, nullptr, {vxhcRed, vxhcGreen, vxhcBlue, vxhcGray}, hist);
  ASSERT_EQ(hist.size(), 256u);
  for (const auto& [channel, pick] :
       {std::pair{std::string("R"), &THistogramItem::R}, std::pair{std::string("G"), &THistogramItem::G},
        std::pair{std::string("B"), &THistogramItem::B}}) {
    const std::map<int32_t, uint64_t> expected = statsImageMagickLevels(file, channel);
    for (int32_t level = 0; level < 256; ++level) {
      const auto it = expected.find(level);
      EXPECT_EQ(hist[level].*pick, it == expected.end() ? 0u : it->second) << channel << " level " << level;
    }
  }
  // Grey by the default weights 21, 71, 8, worked out pixel by pixel.
  std::vector<uint64_t> gray(256, 0);
  for (int32_t y = 0; y < 37; ++y)
    for (int32_t x = 0; x < 61; ++x) {
      const TRGB c = image->GetPixels(x, y);
      ++gray[(c.r * 21 + c.g * 71 + c.b * 8) / 100];
    }
  for (int32_t level = 0; level < 256; ++level) EXPECT_EQ(hist[level].Gray, gray[level]) << level;
}

TEST(ImageStatisticsHistogram, RectangleMaskAndContentLimitWhatIsCounted) {
  // Columns are red 0, 10, 20, ...; rows repeat them.
  auto image = std::make_unique<TVXBitmap>(8, 4, vx24RGB);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) image->SetPixels_vx24RGB(x, y, TRGB{0, 0, static_cast<uint8_t>(10 * x)});
  auto total = [](const TVXHistogram& H, uint64_t THistogramItem::*Pick) {
    uint64_t n = 0;
    for (const auto& item : H) n += item.*Pick;
    return n;
  };
  TVXHistogram hist;
  // A rectangle partly outside the image counts only its inside part.
  VXCalcHistogram(image.get(), 6, -3, 100, 2, nullptr, {vxhcRed}, hist);
  EXPECT_EQ(total(hist, &THistogramItem::R), 4u);
  EXPECT_EQ(hist[60].R, 2u);
  EXPECT_EQ(hist[70].R, 2u);
  EXPECT_EQ(total(hist, &THistogramItem::G), 0u) << "green was not asked for";
  // Wholly outside: a zeroed table.
  VXCalcHistogram(image.get(), 20, 20, 30, 30, nullptr, {vxhcRed}, hist);
  EXPECT_EQ(hist.size(), 256u);
  EXPECT_EQ(total(hist, &THistogramItem::R), 0u);
  // The mask is tested in image coordinates.
  TVXMask mask;
  mask.AllocateBits(8, 4, 8);
  mask.Fill(0);
  mask.SetPixel(3, 1, 255);
  mask.SetPixel(5, 2, 255);
  mask.SyncRect();
  VXCalcHistogram(image.get(), 0, 0, 8, 4, &mask, {vxhcRed, vxhcGray}, hist);
  EXPECT_EQ(total(hist, &THistogramItem::R), 2u);
  EXPECT_EQ(hist[30].R, 1u);
  EXPECT_EQ(hist[50].R, 1u);
  EXPECT_EQ(hist[30 * 21 / 100].Gray, 1u);
  // An empty mask lets every pixel through.
  TVXMask empty;
  VXCalcHistogram(image.get(), 0, 0, 8, 4, &empty, {vxhcRed}, hist);
  EXPECT_EQ(total(hist, &THistogramItem::R), 32u);
}

TEST(ImageStatisticsHistogram, TableLengthAndHueBuckets) {
  // Pure hues 0, 120 and 240 degrees and one of 359 (VXRGB2HSV gives it to
  // a red with a touch of blue).
  auto image = std::make_unique<TVXBitmap>(4, 1, vx24RGB);
  const TRGB colours[4] = {TRGB{0, 0, 255}, TRGB{0, 255, 0}, TRGB{255, 0, 0}, TRGB{4, 0, 255}};
  int32_t hues[4] = {};
  for (int32_t x = 0; x < 4; ++x) {
    image->SetPixels_vx24RGB(x, 0, colours[x]);
    int32_t s = 0, v = 0;
    VXRGB2HSV(colours[x], hues[x], s, v);
  }
  ASSERT_EQ(hues[3], 359);
  TVXHistogram hist;
  VXCalcHistogram(image.get(), 0, 0, 4, 1, nullptr, {vxhcHue}, hist);
  ASSERT_EQ(hist.size(), 360u);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(hist[hues[x]].Hue, 1u) << hues[x];
  VXCalcHistogram(image.get(), 0, 0, 4, 1, nullptr, {vxhcRed, vxhcHue}, hist);
  ASSERT_EQ(hist.size(), 256u);
  EXPECT_EQ(hist[255].Hue, 1u);
  EXPECT_EQ(hist[120 * 256 / 360].Hue, 1u);

  struct Case {
    TVXPixelFormat format;
    size_t levels;
  };
  for (const Case& c : {Case{vx1g, 2}, Case{vx8g, 256}, Case{vx16g, 65536}, Case{vx48RGB, 65536},
                        Case{vx32f, 1}, Case{vxCMYK, 256}}) {
    TVXBitmap b(3, 2, c.format);
    VXCalcHistogram(&b, 0, 0, 3, 2, nullptr, {vxhcRed, vxhcGray}, hist);
    EXPECT_EQ(hist.size(), c.levels) << int(c.format);
  }
  // A 16-bit grey image counts every sample in R, G, B and Gray alike.
  TVXBitmap wide(3, 1, vx16g);
  auto* samples = static_cast<uint16_t*>(wide.ScanLine(0));
  samples[0] = 0;
  samples[1] = 40000;
  samples[2] = 40000;
  VXCalcHistogram(&wide, 0, 0, 3, 1, nullptr, {vxhcRed, vxhcGreen, vxhcBlue, vxhcGray}, hist);
  EXPECT_EQ(hist[40000], (THistogramItem{2, 2, 2, 2, 0}));
  EXPECT_EQ(hist[0], (THistogramItem{1, 1, 1, 1, 0}));
  // Width 0: the caller's table stays as it was.
  TVXBitmap none;
  VXCalcHistogram(&none, 0, 0, 5, 5, nullptr, {vxhcRed}, hist);
  EXPECT_EQ(hist.size(), 65536u);
}

TEST(ImageStatisticsAverage, SampledAndExactAverages) {
  // Left half black, right half white: the exact average of a row is 127.
  auto image = std::make_unique<TVXBitmap>(100, 50, vx24RGB);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x)
      image->SetPixels_vx24RGB(x, y, x < 50 ? TRGB{0, 0, 0} : TRGB{255, 255, 255});
  TRGB colour{1, 2, 3};
  detail::exactAverageColour(image.get(), nullptr, 0, 0, 100, 50, colour);
  EXPECT_EQ(colour, (TRGB{127, 127, 127}));
  // ImageMagick's mean of the same picture agrees.
  TempFolder folder("vxavg");
  const std::string file = folder.write("halves.ppm", statsPpm(*image));
  std::string mean;
  ASSERT_TRUE(runProgram({imageMagickConvert(), file, "-format", "%[fx:int(mean*255)]", "info:"}, &mean,
                         ErrorOutput::Shown));
  EXPECT_EQ(std::stoi(mean), 127);

  // 100 samples: a 10 x 10 grid with a step of 11 columns: columns 0..44
  // (five) black, 55..99 (five) white, 127 again.
  int32_t hueRange = -1;
  colour = TRGB{1, 2, 3};
  VXCalcRectAverageColor(image.get(), nullptr, 0, 0, 100, 50, hueRange, 100, false, colour);
  EXPECT_EQ(colour, (TRGB{127, 127, 127}));
  EXPECT_EQ(hueRange, 0);
  // Inside the inscribed ellipse only: the grid's corners drop out, the
  // counts stay symmetric, so still 127; a rectangle one pixel high gives
  // its first pixel's colour and leaves the hue range alone.
  VXCalcRectAverageColor(image.get(), nullptr, 0, 0, 100, 50, hueRange, 100, true, colour);
  EXPECT_EQ(colour, (TRGB{127, 127, 127}));
  hueRange = 77;
  VXCalcRectAverageColor(image.get(), nullptr, 60, 10, 90, 11, hueRange, 100, false, colour);
  EXPECT_EQ(colour, (TRGB{255, 255, 255}));
  EXPECT_EQ(hueRange, 77);
  // Outside the image: nothing changes.
  colour = TRGB{1, 2, 3};
  VXCalcRectAverageColor(image.get(), nullptr, 200, 0, 300, 50, hueRange, 100, false, colour);
  EXPECT_EQ(colour, (TRGB{1, 2, 3}));

  // The ellipse test on a two-colour picture: blue corners outside the
  // inscribed ellipse (radii 50 and 25) never count.
  auto corners = std::make_unique<TVXBitmap>(100, 50, vx24RGB);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const double dx = (x - 49.5) / 50.0, dy = (y - 24.5) / 25.0;
      corners->SetPixels_vx24RGB(x, y, dx * dx + dy * dy <= 1 ? TRGB{0, 200, 0} : TRGB{255, 0, 0});
    }
  VXCalcRectAverageColor(corners.get(), nullptr, 0, 0, 100, 50, hueRange, 400, true, colour);
  EXPECT_EQ(colour, (TRGB{0, 200, 0}));
  VXCalcRectAverageColor(corners.get(), nullptr, 0, 0, 100, 50, hueRange, 400, false, colour);
  EXPECT_GT(colour.b, 0) << "without the ellipse the corners count";
  EXPECT_EQ(hueRange, 240 - 120);

  // A mask that holds none of the samples: the exact average of what it
  // holds (here nothing) is black, and the hue range 0.
  TVXMask mask;
  mask.AllocateBits(100, 50, 8);
  mask.Fill(0);
  mask.SetPixel(1, 1, 255);
  mask.SyncRect();
  hueRange = 5;
  VXCalcRectAverageColor(image.get(), &mask, 0, 0, 100, 50, hueRange, 100, false, colour);
  EXPECT_EQ(colour, (TRGB{0, 0, 0}));
  EXPECT_EQ(hueRange, 0);
}

TEST(ImageStatisticsEquality, BitmapsEqualComparesSizeAlphaAndPixels) {
  auto a = statsNoise(5, 3, 1);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TVXBitmap>()> other;
    bool equal;
  };
  const Case cases[] = {
      {"copy", [&] { return std::make_unique<TVXBitmap>(a.get()); }, true},
      {"one byte differs",
       [&] {
         auto b = std::make_unique<TVXBitmap>(a.get());
         static_cast<uint8_t*>(b->ScanLine(2))[14] ^= 1;
         return b;
       },
       false},
      {"other size", [&] { return statsNoise(5, 4, 1); }, false},
      {"vx8g of equal size", [] { return std::make_unique<TVXBitmap>(5, 3, vx8g); }, false},
      {"with an alpha channel",
       [&] {
         auto b = std::make_unique<TVXBitmap>(a.get());
         b->AlphaChannel()->Fill(255.0);
         return b;
       },
       false},
  };
  for (const Case& c : cases) {
    auto other = c.other();
    EXPECT_EQ(VXBitmapsEqual(a.get(), other.get()), c.equal) << c.name;
  }
  // Alpha channels are compared too.
  auto p = std::make_unique<TVXBitmap>(a.get());
  auto q = std::make_unique<TVXBitmap>(a.get());
  p->AlphaChannel()->Fill(255.0);
  q->AlphaChannel()->Fill(255.0);
  EXPECT_TRUE(VXBitmapsEqual(p.get(), q.get()));
  q->SetAlpha(4, 2, 9);
  EXPECT_FALSE(VXBitmapsEqual(p.get(), q.get()));
}

TEST(ImageStatisticsEquality, HistogramDistancesByHand) {
  auto hist = [](std::vector<uint64_t> Gray) {
    TVXHistogram h(Gray.size());
    for (size_t i = 0; i < Gray.size(); ++i) h[i].Gray = Gray[i];
    return h;
  };
  const TVXHistogram a = hist({4, 0, 2, 2}), b = hist({0, 4, 2, 2, 99});
  // RMSE: differences 4, 4, 0, 0 over 4 items: sqrt(32 / 4) / (4 - 0).
  EXPECT_DOUBLE_EQ(VXCompareHistograms(a, b, vxcmpRMSE, 3), std::sqrt(8.0) / 4.0);
  EXPECT_DOUBLE_EQ(VXCompareHistograms(a, b, vxcmpHamming, 3), 0.5);
  // Means 2 and 2: products 2 x -2, -2 x 2, 0, 0, averaged over 4.
  EXPECT_NEAR(VXCompareHistograms(a, b, vxcmpCovariance, 3), -2.0, 1e-12);
  EXPECT_DOUBLE_EQ(VXCompareHistograms(a, a, vxcmpRMSE, 3), 0.0);
  EXPECT_DOUBLE_EQ(VXCompareHistograms(a, b, vxcmpRMSE, 0), 0.0) << "all red counters 0: max = min";
  EXPECT_DOUBLE_EQ(VXCompareHistograms(a, TVXHistogram{}, vxcmpHamming, 3), 0.0) << "no items";
  // Counters far above 2^32 square exactly.
  const TVXHistogram big1 = hist({uint64_t{1} << 40, 0}), big2 = hist({0, uint64_t{1} << 40});
  EXPECT_DOUBLE_EQ(VXCompareHistograms(big1, big2, vxcmpRMSE, 3), 1.0);
}

}  // namespace
}  // namespace varnexa::testing
