// Gaussian blur: the profile of an impulse against the Gaussian computed
// in double precision, every value against the kernel and the two passes
// worked out here step by step, the same result on one and on eight
// threads, ImageMagick's blur within a tolerance, rectangles that keep to
// themselves, and the formats and radii that change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "processing/gaussian_blur.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> grey(int32_t Width, int32_t Height, uint8_t Value) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, vx8g));
  b->Fill(Value);
  return b;
}

uint8_t at(TVXBitmap& B, int32_t x, int32_t y) { return static_cast<const uint8_t*>(B.ScanLine(y))[x]; }
void put(TVXBitmap& B, int32_t x, int32_t y, uint8_t v) { static_cast<uint8_t*>(B.ScanLine(y))[x] = v; }

std::vector<uint8_t> bytes(TVXBitmap& B) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) v.push_back(at(B, x, y));
  return v;
}

// 255 x the normalised Gaussian weight at distance d.
double expectedImpulse(double Radius, int32_t d) {
  double sum = 0;
  for (int32_t i = -100; i <= 100; ++i) sum += std::exp(-(i / Radius) * (i / Radius) / 2);
  return 255.0 * std::exp(-(d / Radius) * (d / Radius) / 2) / sum;
}

TEST(GaussianBlur, AnImpulseSpreadsAsTheGaussian) {
  for (double radius : {0.8, 1.5, 2.5, 4.0}) {
    SCOPED_TRACE(radius);
    // One row: the column pass sees runs of one pixel and keeps them.
    auto row = grey(61, 1, 0);
    put(*row, 30, 0, 255);
    VXGaussianBlurGrayRect(row.get(), 0, 0, 60, 0, radius);
    for (int32_t x = 0; x < 61; ++x) EXPECT_NEAR(at(*row, x, 0), expectedImpulse(radius, x - 30), 1.0) << x;

    // The separable blur of a point in a plane is the product of the two
    // profiles.
    auto plane = grey(41, 41, 0);
    put(*plane, 20, 20, 255);
    VXGaussianBlur(plane.get(), nullptr, radius, nullptr);
    for (int32_t d = 0; d <= 6; ++d) {
      const double along = expectedImpulse(radius, d);
      EXPECT_NEAR(at(*plane, 20 + d, 20), along * expectedImpulse(radius, 0) / 255.0, 1.5) << d;
      EXPECT_EQ(at(*plane, 20 + d, 20), at(*plane, 20 - d, 20)) << d;
      // The passes round one after the other, so the axes agree to 1.
      EXPECT_NEAR(at(*plane, 20, 20 + d), at(*plane, 20 + d, 20), 1) << d;
    }
  }
}

// ---- the kernel and the passes worked out step by step -----------------------------------

struct GaussWorked {
  int32_t h = 0;
  int32_t k[201] = {};  // offsets -100..100
};

// Single-precision weights summed from -100 upward, integer weights
// rounded halves to even, the half-width cut while both ends are 0.
GaussWorked gaussWorkedKernel(double Radius) {
  GaussWorked g;
  float w[201];
  float sum = 0;
  for (int32_t i = -100; i <= 100; ++i) {
    w[i + 100] = static_cast<float>(std::exp(-std::pow(i / Radius, 2) / 2.0));
    sum += w[i + 100];
  }
  for (int32_t i = 0; i < 201; ++i) g.k[i] = static_cast<int32_t>(std::nearbyint(double(w[i]) * 65536.0 / sum));
  g.h = 100;
  while (g.h > 1 && g.k[100 + g.h] == 0 && g.k[100 - g.h] == 0) --g.h;
  return g;
}

// One run of n values Stride apart: the weights of taps before the start
// are added up and applied to the first value, those after the end to the
// last.
void gaussWorkedRun(const GaussWorked& g, uint8_t* Values, int32_t n, int32_t Stride) {
  std::vector<uint8_t> out(static_cast<size_t>(n));
  for (int32_t x = 0; x < n; ++x) {
    int64_t before = 0, after = 0, acc = 32768;
    for (int32_t j = -g.h; j <= g.h; ++j) {
      if (x + j < 0)
        before += g.k[100 + j];
      else if (x + j > n - 1)
        after += g.k[100 + j];
      else
        acc += int64_t{g.k[100 + j]} * Values[(x + j) * Stride];
    }
    acc += before * Values[0] + after * Values[(n - 1) * Stride];
    out[static_cast<size_t>(x)] = static_cast<uint8_t>(acc >> 16);
  }
  for (int32_t x = 0; x < n; ++x) Values[x * Stride] = out[static_cast<size_t>(x)];
}

// Rows, then columns, channel by channel.
void gaussWorkedBlur(TVXBitmap& B, double Radius) {
  const GaussWorked g = gaussWorkedKernel(Radius);
  const int32_t ch = B.PixelFormat() == vx24RGB ? 3 : 1;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t c = 0; c < ch; ++c) gaussWorkedRun(g, static_cast<uint8_t*>(B.ScanLine(y)) + c, B.Width(), ch);
  for (int32_t x = 0; x < B.Width(); ++x)
    for (int32_t c = 0; c < ch; ++c) {
      std::vector<uint8_t> column(static_cast<size_t>(B.Height()));
      for (int32_t y = 0; y < B.Height(); ++y) column[size_t(y)] = static_cast<uint8_t*>(B.ScanLine(y))[x * ch + c];
      gaussWorkedRun(g, column.data(), B.Height(), 1);
      for (int32_t y = 0; y < B.Height(); ++y) static_cast<uint8_t*>(B.ScanLine(y))[x * ch + c] = column[size_t(y)];
    }
}

std::unique_ptr<TVXBitmap> gaussNoise(int32_t Width, int32_t Height, TVXPixelFormat Format, uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  std::mt19937 random(Seed);
  const int32_t ch = Format == vx24RGB ? 3 : 1;
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    // Noise over blocks, so that both flat runs and full swings occur.
    for (int32_t i = 0; i < Width * ch; ++i) row[i] = static_cast<uint8_t>(((i / 7 + y / 5) % 2) * 160 + random() % 96);
  }
  return b;
}

std::vector<uint8_t> gaussBytes(TVXBitmap& B) {
  const size_t rowBytes = size_t(B.Width()) * size_t(B.BitCount() / 8);
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    v.insert(v.end(), row, row + rowBytes);
  }
  return v;
}

// Worker threads for the processing routines while it lives: Count of them
// for any image size.
class GaussThreads {
public:
  explicit GaussThreads(int32_t Count) {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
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

TEST(GaussianBlur, EveryValueIsTheKernelsAfterRowsThenColumns) {
  struct Case {
    int32_t width, height;
    TVXPixelFormat format;
    double radius;
  };
  // Radii from one whose centre weight needs more than 16 bits (0.3, 0.6)
  // to ones whose kernel is wider than the image (30) or hits the 100-tap
  // bound (150); row lengths that leave every kind of remainder.
  const Case cases[] = {{1, 1, vx24RGB, 2.0},  {7, 3, vx8g, 0.3},     {40, 9, vx24RGB, 1.5},
                        {13, 50, vx8g, 5.0},   {5, 6, vx24RGB, 30.0}, {70, 33, vx24RGB, 150.0},
                        {33, 17, vx24RGB, 0.6}, {131, 7, vx24RGB, 2.2}, {67, 40, vx8g, 9.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " r=" << c.radius);
    auto ours = gaussNoise(c.width, c.height, c.format, uint32_t(c.width * 31 + c.height));
    auto worked = gaussNoise(c.width, c.height, c.format, uint32_t(c.width * 31 + c.height));
    VXGaussianBlur(ours.get(), nullptr, c.radius, nullptr);
    gaussWorkedBlur(*worked, c.radius);
    EXPECT_EQ(gaussBytes(*ours), gaussBytes(*worked));

    const GaussianKernel kernel = VXBuildGaussianKernel(c.radius);
    const GaussWorked g = gaussWorkedKernel(c.radius);
    EXPECT_EQ(kernel.h, g.h);
    for (int32_t i = -100; i <= 100; ++i) ASSERT_EQ(kernel.at(i), g.k[100 + i]) << i;

    // One row by the row routines, in place and into another run.
    auto row = gaussNoise(c.width, 1, c.format, 5);
    auto rowWorked = gaussNoise(c.width, 1, c.format, 5);
    std::vector<uint8_t> into(size_t(c.width) * (c.format == vx24RGB ? 3 : 1));
    auto* line = static_cast<uint8_t*>(row->ScanLine(0));
    if (c.format == vx24RGB) {
      VXGaussianBlurRow24(kernel, reinterpret_cast<const TRGB*>(line), reinterpret_cast<TRGB*>(into.data()), c.width);
      VXGaussianBlurRow24(kernel, reinterpret_cast<const TRGB*>(line), reinterpret_cast<TRGB*>(line), c.width);
    } else {
      VXGaussianBlurRow8(kernel, line, into.data(), c.width);
      VXGaussianBlurRow8(kernel, line, line, c.width);
    }
    const int32_t ch = c.format == vx24RGB ? 3 : 1;
    for (int32_t k = 0; k < ch; ++k)
      gaussWorkedRun(g, static_cast<uint8_t*>(rowWorked->ScanLine(0)) + k, c.width, ch);
    EXPECT_EQ(gaussBytes(*row), gaussBytes(*rowWorked));
    EXPECT_EQ(into, gaussBytes(*rowWorked));
  }
}

TEST(GaussianBlur, EightThreadsGiveTheOneThreadResultAndTheSameReports) {
  std::vector<uint8_t> single;
  std::vector<int32_t> singleReports;
  for (int32_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    GaussThreads workers(threads);
    ASSERT_EQ(VXGetThreadCount(301, 203), threads);
    auto b = gaussNoise(301, 203, vx24RGB, 77);
    std::vector<int32_t> reports;
    VXGaussianBlur(b.get(), nullptr, 3.3, [&](TObject*, int32_t per) { reports.push_back(per); });
    if (threads == 1) {
      auto worked = gaussNoise(301, 203, vx24RGB, 77);
      gaussWorkedBlur(*worked, 3.3);
      EXPECT_EQ(gaussBytes(*b), gaussBytes(*worked));
      single = gaussBytes(*b);
      singleReports = reports;
      // One report per row, then one per column, Trunc(n x p), p = 100 /
      // (w + h).
      ASSERT_EQ(reports.size(), 504u);
      for (size_t n = 0; n < reports.size(); ++n) EXPECT_EQ(reports[n], int32_t(double(n) * (100.0 / 504))) << n;
    } else {
      EXPECT_EQ(gaussBytes(*b), single);
      EXPECT_EQ(reports, singleReports);
    }
    // A bitmap in a temporary file, whose rows are mapped one at a time,
    // is blurred on one thread to the same values.
    auto filed = std::make_unique<TVXBitmap>();
    filed->SetMinFileSize(0);
    filed->SetLocation(vxFile);
    ASSERT_TRUE(filed->Allocate(301, 203, vx24RGB));
    auto source = gaussNoise(301, 203, vx24RGB, 77);
    for (int32_t y = 0; y < 203; ++y) std::memcpy(filed->ScanLine(y), source->ScanLine(y), 301 * 3);
    ASSERT_EQ(filed->Location(), vxFile);
    VXGaussianBlur(filed.get(), nullptr, 3.3, nullptr);
    EXPECT_EQ(gaussBytes(*filed), single);
    // The grey rectangle likewise.
    auto grey8 = gaussNoise(250, 190, vx8g, 9);
    auto worked = gaussNoise(250, 190, vx8g, 9);
    VXGaussianBlurGrayRect(grey8.get(), 0, 0, 249, 189, 4.5);
    gaussWorkedBlur(*worked, 4.5);
    EXPECT_EQ(gaussBytes(*grey8), gaussBytes(*worked));
  }
}

// ImageMagick's Gaussian blurs work in floating point without rounding
// between the passes and cut their kernels elsewhere: its two-dimensional
// blur agrees within 1 level (under 0.1 on average), its two-pass blur,
// whose kernel is coarser at small sigmas, within 2 (0.6 on average). A
// radius a quarter off, or channels mixed up (each channel holds its own
// pattern), differs by 20 levels and more.
TEST(GaussianBlur, AgreesWithImageMagicksBlurWithinTwoLevels) {
  auto picture = [] {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    EXPECT_TRUE(b->Allocate(48, 40, vx24RGB));
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 48; ++x)
        b->SetPixels_vx24RGB(x, y, TRGB{uint8_t((x + y) * 3), uint8_t(x % 8 < 4 ? 30 : 220),
                                        uint8_t(((x / 6 + y / 6) % 2) * 200 + 20)});
    return b;
  };
  auto ppm = [](TVXBitmap& b) {
    std::string out = "P6\n" + std::to_string(b.Width()) + " " + std::to_string(b.Height()) + "\n255\n";
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TRGB c = b.GetPixels_vx24RGB(x, y);
        out += {char(c.r), char(c.g), char(c.b)};
      }
    return out;
  };
  auto difference = [](TVXBitmap& b, const ReferenceImage& ref, int32_t& worst, double& mean) {
    worst = 0;
    int64_t total = 0;
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TRGB c = b.GetPixels_vx24RGB(x, y);
        const uint8_t* r = ref.at(x, y);
        for (int32_t d : {c.r - r[0], c.g - r[1], c.b - r[2]}) {
          worst = std::max(worst, std::abs(d));
          total += std::abs(d);
        }
      }
    mean = double(total) / (3.0 * b.Width() * b.Height());
  };
  TempFolder tmp("vxblur");
  auto source = picture();
  const std::string in = tmp.write("in.ppm", ppm(*source));
  struct Tolerance {
    const char* option;
    int32_t worst;
    double mean;
  };
  for (const Tolerance& t : {Tolerance{"-gaussian-blur", 1, 0.15}, Tolerance{"-blur", 2, 0.75}})
    for (double sigma : {1.5, 3.0}) {
      const char* option = t.option;
      SCOPED_TRACE(::testing::Message() << option << " " << sigma);
      auto ours = picture();
      VXGaussianBlur(ours.get(), nullptr, sigma, nullptr);
      for (double theirs : {sigma, sigma * 1.25}) {
        const std::string out = tmp.path("out.ppm");
        ASSERT_TRUE(runImageMagick({in, option, "0x" + std::to_string(theirs), out}));
        const ReferenceImage ref = readPnm(readFile(out));
        ASSERT_EQ(ref.Width, 48);
        int32_t worst = 0;
        double mean = 0;
        difference(*ours, ref, worst, mean);
        if (theirs == sigma) {
          EXPECT_LE(worst, t.worst);
          EXPECT_LE(mean, t.mean);
        } else {
          EXPECT_GT(worst, 10);
          EXPECT_GT(mean, 3 * t.mean);
        }
      }
    }
}

TEST(GaussianBlur, UniformAreasAndEdgesKeepTheirLevel) {
  // The weights add up to 65536 within rounding and the edges repeat
  // outward, so a flat image stays flat to its borders.
  for (uint8_t level : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}, uint8_t{255}}) {
    auto b = grey(9, 7, level);
    VXGaussianBlur(b.get(), nullptr, 3.0, nullptr);
    for (uint8_t v : bytes(*b)) EXPECT_EQ(v, level);
  }
}

TEST(GaussianBlur, ARectangleIsBlurredAloneAndNothingOutsideIsReadOrWritten) {
  auto b = grey(20, 16, 0);
  // Outside the rectangle (4,3)-(12,10): bright; inside: a vertical edge.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x <= 12 && y >= 3 && y <= 10;
      put(*b, x, y, inside ? (x < 8 ? 0 : 200) : uint8_t(250 - x - y));
    }
  const auto before = bytes(*b);
  VXGaussianBlurGrayRect(b.get(), 4, 3, 12, 10, 2.0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x <= 12 && y >= 3 && y <= 10;
      if (!inside) {
        EXPECT_EQ(at(*b, x, y), before[size_t(y * 20 + x)]) << x << "," << y;
        continue;
      }
      // Every row of the rectangle holds the same edge, and the bright
      // surroundings would lift the dark side if they were read.
      EXPECT_EQ(at(*b, x, y), at(*b, x, 3)) << x << "," << y;
    }
  // Four pixels from the edge the Gaussian tail is small; bright pixels
  // read from outside would lift the dark end far more.
  EXPECT_LE(at(*b, 4, 5), 10);
  EXPECT_GE(at(*b, 12, 5), 190);
  EXPECT_GT(at(*b, 7, 5), 0);
  EXPECT_LT(at(*b, 8, 5), 200);
  EXPECT_LT(at(*b, 6, 5), at(*b, 7, 5));
}

TEST(GaussianBlur, RectangleCornersAreHeldInsideTheImage) {
  auto b = grey(6, 5, 0);
  put(*b, 5, 4, 255);
  VXGaussianBlurGrayRect(b.get(), -10, -10, 100, 100, 1.0);
  EXPECT_LT(at(*b, 5, 4), 255);
  EXPECT_GT(at(*b, 4, 4), 0);
  // An inverted rectangle changes nothing.
  auto c = grey(6, 5, 0);
  put(*c, 2, 2, 255);
  const auto before = bytes(*c);
  VXGaussianBlurGrayRect(c.get(), 4, 4, 1, 1, 1.0);
  EXPECT_EQ(bytes(*c), before);
}

TEST(GaussianBlur, ColourChannelsAreBlurredEachOnItsOwn) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  ASSERT_TRUE(b->Allocate(21, 21, vx24RGB));
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) b->SetPixels_vx24RGB(x, y, TRGB{40, 90, uint8_t(x == 10 && y == 10 ? 255 : 0)});
  std::vector<int32_t> progress;
  VXGaussianBlur(b.get(), nullptr, 1.5, [&](TObject*, int32_t per) { progress.push_back(per); });
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      const TRGB p = b->GetPixels_vx24RGB(x, y);
      EXPECT_EQ(p.b, 40);
      EXPECT_EQ(p.g, 90);
    }
  EXPECT_EQ(b->GetPixels_vx24RGB(11, 10).r, b->GetPixels_vx24RGB(9, 10).r);
  EXPECT_NEAR(b->GetPixels_vx24RGB(10, 10).r, expectedImpulse(1.5, 0) * expectedImpulse(1.5, 0) / 255.0, 1.5);
  // One report per row and per column, never going back, the last below 100.
  ASSERT_EQ(progress.size(), 42u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 97);  // Trunc((20 + 21) x 100 / 42)
}

TEST(GaussianBlur, OtherFormatsAndRadiiChangeNothing) {
  auto bits = std::make_unique<TVXBitmap>();
  bits->SetLocation(vxMemory);
  ASSERT_TRUE(bits->Allocate(8, 8, vx1g));
  bits->Fill(0.0);
  bits->SetPixels_vx1g(3, 3, true);
  VXGaussianBlur(bits.get(), nullptr, 2.0, nullptr);
  VXGaussianBlurGrayRect(bits.get(), 0, 0, 7, 7, 2.0);
  EXPECT_TRUE(bits->GetPixels_vx1g(3, 3));
  EXPECT_FALSE(bits->GetPixels_vx1g(4, 3));

  for (double radius : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    auto b = grey(7, 7, 0);
    put(*b, 3, 3, 255);
    const auto before = bytes(*b);
    VXGaussianBlur(b.get(), nullptr, radius, nullptr);
    VXGaussianBlurGrayRect(b.get(), 0, 0, 6, 6, radius);
    EXPECT_EQ(bytes(*b), before) << radius;
  }
  VXGaussianBlur(nullptr, nullptr, 1.0, nullptr);
  VXGaussianBlurGrayRect(nullptr, 0, 0, 1, 1, 1.0);
}

}  // namespace
}  // namespace varnexa::testing
