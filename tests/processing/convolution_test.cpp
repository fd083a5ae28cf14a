// The convolution held to the rule worked out tap by tap in the test, with
// either row engine, one worker or many, memory or file-backed rows; and to
// ImageMagick's convolution where the two agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "processing/convolution.h"
#include "processing/convolution_p.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// A 24-bit picture of random bytes, rows stored as they come.
std::unique_ptr<TVXBitmap> convolutionPicture(int32_t Width, int32_t Height, uint32_t Seed,
                                              TVXLocation Location = vxMemory) {
  auto b = std::make_unique<TVXBitmap>();
  if (Location == vxFile) b->SetMinFileSize(0);
  b->SetLocation(Location);
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t i = 0; i < Width * 3; ++i) row[i] = static_cast<uint8_t>(random());
  }
  return b;
}

std::vector<uint8_t> convolutionBytes(TVXBitmap& B) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    bytes.insert(bytes.end(), row, row + int64_t{B.Width()} * 3);
  }
  return bytes;
}

// The rule itself: pixel by pixel, tap by tap, clamping every tap's column
// and row, reading only the original pixels; x2 and y2 exclusive.
std::vector<uint8_t> convolutionExpected(TVXBitmap& Source, const std::vector<double>& Kernel, int32_t W, int32_t H,
                                         double Factor, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  std::vector<uint8_t> original = convolutionBytes(Source);
  std::vector<uint8_t> result = original;
  const int32_t width = Source.Width(), height = Source.Height();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width);
  y2 = std::min(y2, height);
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        double sum = 0;
        for (int32_t i = 0; i < W * H; ++i) {
          const int32_t sx = std::clamp(x - W / 2 + i % W, 0, width - 1);
          const int32_t sy = std::clamp(y - H / 2 + i / W, 0, height - 1);
          sum += original[(size_t(sy) * width + sx) * 3 + c] * Kernel[size_t(i)];
        }
        const double scaled = Factor * sum;
        const int64_t v = std::isnan(scaled) ? 0 : Round(std::clamp(scaled, -1.0, 256.0));
        result[(size_t(y) * width + x) * 3 + c] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
      }
  return result;
}

std::vector<double> convolutionRandomKernel(int32_t Count, uint32_t Seed) {
  std::mt19937 random(Seed);
  std::uniform_real_distribution<double> weight(-0.6, 1.0);
  std::vector<double> k(static_cast<size_t>(Count));
  for (double& w : k) w = weight(random);
  return k;
}

struct ConvolutionCase {
  const char* name;
  int32_t w, h;
  std::vector<double> kernel;
  double factor;
  int32_t x1, y1, x2, y2;
};

std::vector<ConvolutionCase> convolutionCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"1x1 identity", 1, 1, {1.0}, 1.0, 0, 0, 64, 64},
      {"3x3 box", 3, 3, std::vector<double>(9, 1.0), 1.0 / 9, 0, 0, 64, 64},
      {"5x5 signed weights", 5, 5, convolutionRandomKernel(25, 1), 0.7, 0, 0, 64, 64},
      // Even sizes reach one further up and left than down and right.
      {"2x2", 2, 2, {0.1, 0.2, 0.3, 0.4}, 1.0, 0, 0, 64, 64},
      {"4x3", 4, 3, convolutionRandomKernel(12, 2), 1.0, 0, 0, 64, 64},
      {"6x1 row", 6, 1, convolutionRandomKernel(6, 3), 1.3, 0, 0, 64, 64},
      {"1x4 column", 1, 4, convolutionRandomKernel(4, 4), 1.0, 0, 0, 64, 64},
      // Wider and taller than the picture: every tap clamps.
      {"71x3 wider than the image", 71, 3, convolutionRandomKernel(213, 5), 0.05, 0, 0, 64, 64},
      {"3x41 taller than the image", 3, 41, convolutionRandomKernel(123, 6), 0.05, 0, 0, 64, 64},
      {"negative factor", 3, 3, {0, 0, 0, 0, 1, 0, 0, 0, -1}, -2.0, 0, 0, 64, 64},
      // Halves go to the even neighbour: 0.5 x odd and even levels.
      {"halves to even", 1, 1, {1.0}, 0.5, 0, 0, 64, 64},
      {"rectangle inside", 5, 3, convolutionRandomKernel(15, 7), 0.9, 7, 4, 50, 29},
      {"rectangle past the edges", 3, 3, convolutionRandomKernel(9, 8), 1.0, -5, 30, 900, 900},
      {"one pixel", 3, 3, convolutionRandomKernel(9, 9), 1.0, 20, 20, 21, 21},
      // A weight that is not a number turns its pixels to 0.
      {"not a number", 3, 1, {0.5, nan, 0.5}, 1.0, 0, 0, 64, 64},
      // Weights beyond width x height are not used.
      {"longer kernel", 3, 1, {0.25, 0.5, 0.25, 9.0, 9.0}, 1.0, 0, 0, 64, 64},
  };
}

class ConvolutionEngines : public ::testing::TestWithParam<detail::ConvolveEngine> {
protected:
  void SetUp() override { fBefore = detail::setConvolveEngine(GetParam()); }
  void TearDown() override { detail::setConvolveEngine(fBefore); }

private:
  detail::ConvolveEngine fBefore = detail::ConvolveEngine::Best;
};

TEST_P(ConvolutionEngines, ResultsFollowTheRuleTapByTap) {
  for (const ConvolutionCase& c : convolutionCases()) {
    SCOPED_TRACE(c.name);
    // 57 columns: interior runs with and without a whole block of bytes.
    auto image = convolutionPicture(57, 33, 11);
    const std::vector<uint8_t> expected =
        convolutionExpected(*image, c.kernel, c.w, c.h, c.factor, c.x1, c.y1, c.x2, c.y2);
    VXConvolve(image.get(), c.kernel, c.w, c.h, c.factor, c.x1, c.y1, c.x2, c.y2, {}, nullptr);
    EXPECT_EQ(convolutionBytes(*image), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ConvolutionEngines,
                         ::testing::Values(detail::ConvolveEngine::Best, detail::ConvolveEngine::Plain));

// Calls refused before anything is computed or allocated leave the image as
// it was.
TEST(Convolution, RefusedCallsLeaveTheImage) {
  const std::vector<double> nine(9, 1.0);
  struct Case {
    const char* name;
    std::vector<double> kernel;
    int32_t w, h;
    double factor;
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"factor 0", nine, 3, 3, 0.0, 0, 0, 20, 10},
      {"width 0", nine, 0, 3, 1.0, 0, 0, 20, 10},
      {"negative height", nine, 3, -3, 1.0, 0, 0, 20, 10},
      {"fewer weights than taps", nine, 5, 2, 1.0, 0, 0, 20, 10},
      {"absurd size", nine, 1 << 30, 1 << 30, 1.0, 0, 0, 20, 10},
      {"side above the limit", std::vector<double>(size_t{kMaxConvolveKernelSide} + 1, 1.0),
       kMaxConvolveKernelSide + 1, 1, 1.0, 0, 0, 20, 10},
      {"rectangle beyond the image", nine, 3, 3, 1.0, 20, 10, 40, 30},
      {"empty rectangle", nine, 3, 3, 1.0, 5, 5, 5, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = convolutionPicture(20, 10, 3);
    const auto before = convolutionBytes(*image);
    VXConvolve(image.get(), c.kernel, c.w, c.h, c.factor, c.x1, c.y1, c.x2, c.y2, {}, nullptr);
    EXPECT_EQ(convolutionBytes(*image), before);
  }
  // Other formats and empty bitmaps are not touched.
  TVXBitmap grey;
  ASSERT_TRUE(grey.Allocate(6, 4, vx8g));
  for (int32_t y = 0; y < 4; ++y) std::memset(grey.ScanLine(y), 100, 6);
  VXConvolve(&grey, nine, 3, 3, 2.0, 0, 0, 6, 4, {}, nullptr);
  EXPECT_EQ(grey.GetPixels_vx8(2, 2), 100);
  TVXBitmap empty;
  VXConvolve(&empty, nine, 3, 3, 1.0, 0, 0, 6, 4, {}, nullptr);
  VXConvolve(nullptr, nine, 3, 3, 1.0, 0, 0, 6, 4, {}, nullptr);
}

class ConvolutionWorkers : public ::testing::Test {
protected:
  void SetUp() override {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    fKept.keep([s] { return s->ImageProcMaxThreads(); }, [s](int32_t v) { s->SetImageProcMaxThreads(v); });
    fKept.keep(s->ImageProcThreadsMinSize);
    fKept.keep(s->DefaultCoresCount);
    s->ImageProcThreadsMinSize = 1;
    s->DefaultCoresCount = 8;
  }
  static void useWorkers(int32_t Count) { VXGetGlobalSettings()->SetImageProcMaxThreads(Count); }

private:
  Restorer fKept;
};

// Stripes of any height, down to areas with fewer rows than workers, give
// the single worker's pixels.
TEST_F(ConvolutionWorkers, ManyWorkersGiveTheSingleWorkersResult) {
  struct Case {
    int32_t w, h;
    int32_t x1, y1, x2, y2;
  };
  // 9 rows over 8 workers: stripes of 2 rows would pass the last row.
  const Case cases[] = {{7, 5, 0, 0, 301, 97}, {3, 3, 10, 20, 200, 29}, {5, 5, 0, 40, 301, 43},
                        {4, 6, 3, 0, 250, 97}, {1, 1, 0, 0, 301, 97},   {9, 9, 0, 88, 301, 97}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " rows " << c.y1 << ".." << c.y2);
    const std::vector<double> kernel = convolutionRandomKernel(c.w * c.h, uint32_t(c.w * 10 + c.h));
    auto single = convolutionPicture(301, 97, 5);
    useWorkers(1);
    ASSERT_EQ(VXGetThreadCount(301, 97), 1);
    VXConvolve(single.get(), kernel, c.w, c.h, 0.4, c.x1, c.y1, c.x2, c.y2, {}, nullptr);
    auto many = convolutionPicture(301, 97, 5);
    const auto expected = convolutionExpected(*many, kernel, c.w, c.h, 0.4, c.x1, c.y1, c.x2, c.y2);
    useWorkers(8);
    ASSERT_EQ(VXGetThreadCount(301, 97), 8);
    VXConvolve(many.get(), kernel, c.w, c.h, 0.4, c.x1, c.y1, c.x2, c.y2, {}, nullptr);
    EXPECT_EQ(convolutionBytes(*many), convolutionBytes(*single));
    EXPECT_EQ(convolutionBytes(*many), expected);
  }
}

// Rows mapped from a file one at a time: one worker with copies of the rows
// it needs, the same pixels as in memory.
TEST_F(ConvolutionWorkers, FileBackedImagesGiveTheSameResult) {
  useWorkers(8);
  auto file = convolutionPicture(83, 41, 8, vxFile);
  if (file->Location() != vxFile) GTEST_SKIP() << "no file-backed storage here";
  auto memory = convolutionPicture(83, 41, 8);
  const std::vector<double> kernel = convolutionRandomKernel(35, 12);
  const auto expected = convolutionExpected(*memory, kernel, 5, 7, 0.8, 2, 3, 80, 40);
  std::vector<int32_t> reports;
  VXConvolve(file.get(), kernel, 5, 7, 0.8, 2, 3, 80, 40, [&](TObject*, int32_t per) { reports.push_back(per); },
             nullptr);
  EXPECT_EQ(convolutionBytes(*file), expected);
  // One worker in the calling thread reports.
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
}

TEST_F(ConvolutionWorkers, ProgressComesFromASingleWorkerOnly) {
  const std::vector<double> kernel(9, 0.1);
  struct Case {
    int32_t workers;
    int32_t y1, y2;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      // Trunc((y - y1) / (rows - 1) x 100), each value once.
      {1, 10, 15, {0, 25, 50, 75, 100}},
      {1, 0, 301, [] {
         std::vector<int32_t> v(101);
         for (int32_t i = 0; i <= 100; ++i) v[size_t(i)] = i;
         return v;
       }()},
      // One row: done after it, no division by zero.
      {1, 7, 8, {100}},
      // Workers in threads of their own say nothing.
      {8, 0, 97, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, rows " << c.y1 << ".." << c.y2);
    useWorkers(c.workers);
    auto image = convolutionPicture(301, 301, 2);
    std::vector<int32_t> reports;
    TObject sender;
    VXConvolve(image.get(), kernel, 3, 3, 1.0, 0, c.y1, 301, c.y2,
               [&](TObject* Sender, int32_t per) {
                 EXPECT_EQ(Sender, &sender);
                 reports.push_back(per);
               },
               &sender);
    EXPECT_EQ(reports, c.expected);
  }
}

// ImageMagick convolves with the edge pixels repeated outward too (its
// default virtual pixels), in floating point; its 16-bit quantum can round
// a level the other way, so results may differ by 1. The kernels are
// symmetric about their centre, so whether it turns the kernel by 180
// degrees does not matter.
TEST(Convolution, AgreesWithImageMagick) {
  TempFolder folder("vxconvolve");
  auto image = convolutionPicture(48, 37, 77);
  std::string ppm = "P6\n48 37\n255\n";
  for (int32_t y = 0; y < 37; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const TRGB p = image->GetPixels(x, y);
      ppm += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    }
  const std::string in = folder.write("in.ppm", ppm);
  struct Case {
    const char* name;
    int32_t size;
    std::vector<double> kernel;
    double factor;
  };
  const Case cases[] = {
      {"sharpen 3x3", 3, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1.0},
      {"binomial 3x3 over 16", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 1.0 / 16},
      {"5x5 centre-weighted with a negative ring", 5,
       {1, 1, 1, 1, 1, 1, -2, -2, -2, 1, 1, -2, 20, -2, 1, 1, -2, -2, -2, 1, 1, 1, 1, 1, 1}, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string weights = std::to_string(c.size) + "x" + std::to_string(c.size) + ":";
    for (size_t i = 0; i < c.kernel.size(); ++i) weights += (i ? "," : "") + std::to_string(c.kernel[i]);
    const std::string out = folder.path("out.ppm");
    ASSERT_TRUE(runImageMagick({in, "-define", "convolve:scale=" + std::to_string(c.factor), "-morphology",
                                "Convolve", weights, "-depth", "8", out}));
    const ReferenceImage reference = readPnm(readFile(out));
    ASSERT_EQ(reference.Width, 48);
    auto ours = convolutionPicture(48, 37, 77);
    VXConvolve(ours.get(), c.kernel, c.size, c.size, c.factor, 0, 0, 48, 37, {}, nullptr);
    EXPECT_TRUE(samePixels(*ours, reference, 1));
  }
}

}  // namespace
}  // namespace varnexa::testing
