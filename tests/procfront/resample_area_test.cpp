// The area-integrating bilinear and bicubic resamplers: block means on
// reduction, interpolation on enlargement, the transparency-edge rule, the
// clamping of cubic steps and the formats they serve.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/resample_area.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class ResampleAreaTest : public ProcTest {};

// Puts back the thread settings the tests change.
class ResampleAreaThreads : public ResampleAreaTest {
protected:
  void SetUp() override {
    ResampleAreaTest::SetUp();
    fMaxThreads = VXGetGlobalSettings()->ImageProcMaxThreads();
    fMinSize = VXGetGlobalSettings()->ImageProcThreadsMinSize;
  }
  void TearDown() override {
    VXGetGlobalSettings()->SetImageProcMaxThreads(fMaxThreads);
    VXGetGlobalSettings()->ImageProcThreadsMinSize = fMinSize;
    ResampleAreaTest::TearDown();
  }

private:
  int32_t fMaxThreads = 4;
  int64_t fMinSize = 65536;
};

bool isSixteenBit(TVXPixelFormat Format) { return Format == vx16g || Format == vx48RGB; }

// The samples of an image, row after row, widened to 32 bits.
std::vector<int32_t> samples(TVXBitmap& Image) {
  const int32_t perRow = Image.Width() * VXChannelsPerPixelOf(Image.PixelFormat());
  std::vector<int32_t> out;
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const void* row = Image.ScanLine(y);
    for (int32_t i = 0; i < perRow; ++i)
      out.push_back(isSixteenBit(Image.PixelFormat()) ? static_cast<const uint16_t*>(row)[i]
                                                      : static_cast<const uint8_t*>(row)[i]);
  }
  return out;
}

// An image of Width x Height in Format holding Values row after row.
std::unique_ptr<TVXBitmap> imageOf(int32_t Width, int32_t Height, TVXPixelFormat Format,
                                   const std::vector<int32_t>& Values) {
  auto image = makeImage(Width, Height, Format);
  const int32_t perRow = Width * VXChannelsPerPixelOf(Format);
  EXPECT_EQ(Values.size(), static_cast<size_t>(perRow) * Height);
  for (int32_t y = 0; y < Height; ++y) {
    void* row = image->ScanLine(y);
    for (int32_t i = 0; i < perRow; ++i) {
      const int32_t v = Values[static_cast<size_t>(y) * perRow + i];
      if (isSixteenBit(Format))
        static_cast<uint16_t*>(row)[i] = static_cast<uint16_t>(v);
      else
        static_cast<uint8_t*>(row)[i] = static_cast<uint8_t>(v);
    }
  }
  return image;
}

std::vector<int32_t> varied(size_t Count, int32_t Max, int32_t Seed) {
  std::vector<int32_t> v(Count);
  for (size_t i = 0; i < Count; ++i) v[i] = static_cast<int32_t>((Seed + i * 7919 + i * i * 104729) % (Max + 1));
  return v;
}

// Resamples through the engine serving Format into a new Width x Height image.
std::unique_ptr<TVXBitmap> resampled(TVXBitmap& Src, int32_t Width, int32_t Height, bool Bicubic,
                                     TVXBitmap* SrcAlpha = nullptr) {
  auto dst = makeImage(Width, Height, Src.PixelFormat());
  if (isSixteenBit(Src.PixelFormat()))
    VXResampleAreaInterpolated16(&Src, dst.get(), Bicubic, nullptr, nullptr);
  else
    VXResampleAreaInterpolated(&Src, dst.get(), SrcAlpha, Bicubic, nullptr, nullptr);
  return dst;
}

const TVXPixelFormat kServedFormats[] = {vx8g, vx24RGB, vx32RGB, vx16g, vx48RGB};

TEST_F(ResampleAreaTest, HalvingGivesTheRoundedMeanOfEachBlock) {
  for (TVXPixelFormat format : kServedFormats)
    for (bool bicubic : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "format " << int(format) << " bicubic " << bicubic);
      const int32_t channels = VXChannelsPerPixelOf(format);
      const int32_t max = isSixteenBit(format) ? 65535 : 255;
      const std::vector<int32_t> values = varied(static_cast<size_t>(16 * channels), max, 11);
      auto src = imageOf(4, 4, format, values);
      auto dst = resampled(*src, 2, 2, bicubic);
      std::vector<int32_t> expected;
      for (int32_t by = 0; by < 2; ++by)
        for (int32_t bx = 0; bx < 2; ++bx)
          for (int32_t c = 0; c < channels; ++c) {
            double sum = 0;
            for (int32_t y = 0; y < 2; ++y)
              for (int32_t x = 0; x < 2; ++x) sum += values[((by * 2 + y) * 4 + bx * 2 + x) * channels + c];
            expected.push_back(static_cast<int32_t>(Round(sum / 4)));
          }
      EXPECT_EQ(samples(*dst), expected);
    }
}

TEST_F(ResampleAreaTest, UnevenReductionWeighsPartlyCoveredPixels) {
  // Three source pixels into two: the middle one counts half for each.
  auto src = imageOf(3, 1, vx8g, {30, 60, 90});
  EXPECT_EQ(samples(*resampled(*src, 2, 1, false)), (std::vector<int32_t>{40, 80}));
  // The same size copies the image exactly.
  const std::vector<int32_t> values = varied(5 * 3 * 3, 255, 5);
  auto same = imageOf(5, 3, vx24RGB, values);
  EXPECT_EQ(samples(*resampled(*same, 5, 3, false)), values);
  EXPECT_EQ(samples(*resampled(*same, 5, 3, true)), values);
}

TEST_F(ResampleAreaTest, ReductionAveragesEachFootprintByCoveredArea) {
  // Whole and fractional factors, alone and mixed: each destination pixel is
  // the mean of its footprint, partly covered source pixels counting by the
  // part covered (a rounding tie may go either way).
  struct Case {
    TVXPixelFormat format;
    int32_t srcW, srcH, dstW, dstH;
  };
  const Case cases[] = {{vx8g, 23, 19, 5, 4},    {vx24RGB, 21, 16, 6, 4},  {vx32RGB, 12, 29, 3, 8},
                        {vx16g, 17, 11, 4, 3},   {vx48RGB, 30, 7, 4, 2},   {vx8g, 9, 41, 9, 5}};
  const auto overlap = [](int32_t Pixel, double Start, double End) {
    return std::max(0.0, std::min<double>(Pixel + 1, End) - std::max<double>(Pixel, Start));
  };
  for (const Case& c : cases)
    for (bool bicubic : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " " << c.srcW << "x" << c.srcH << " -> "
                                        << c.dstW << "x" << c.dstH << " bicubic " << bicubic);
      const int32_t channels = VXChannelsPerPixelOf(c.format);
      const std::vector<int32_t> values =
          varied(static_cast<size_t>(c.srcW) * c.srcH * channels, isSixteenBit(c.format) ? 65535 : 255, 13);
      auto src = imageOf(c.srcW, c.srcH, c.format, values);
      const std::vector<int32_t> out = samples(*resampled(*src, c.dstW, c.dstH, bicubic));
      const double xr = static_cast<double>(c.srcW) / c.dstW, yr = static_cast<double>(c.srcH) / c.dstH;
      for (int32_t dy = 0; dy < c.dstH; ++dy)
        for (int32_t dx = 0; dx < c.dstW; ++dx)
          for (int32_t ch = 0; ch < channels; ++ch) {
            double sum = 0;
            for (int32_t y = 0; y < c.srcH; ++y)
              for (int32_t x = 0; x < c.srcW; ++x)
                sum += overlap(x, dx * xr, (dx + 1) * xr) * overlap(y, dy * yr, (dy + 1) * yr) *
                       values[(static_cast<size_t>(y) * c.srcW + x) * channels + ch];
            const size_t at = (static_cast<size_t>(dy) * c.dstW + dx) * channels + ch;
            ASSERT_NEAR(out[at], sum / (xr * yr), 0.5 + 1e-9) << dx << "," << dy << " channel " << ch;
          }
    }
}

TEST_F(ResampleAreaTest, EnlargingALineSamplesEachPieceAtItsEnd) {
  // [a, b] to four pixels gives [(a + b) / 2, b, b, b], along either axis;
  // 10 and 21 meet at 15.5, which rounds to the even 16.
  struct Case {
    TVXPixelFormat format;
    int32_t a, b, mid;
  };
  const Case cases[] = {{vx8g, 10, 21, 16}, {vx8g, 200, 0, 100}, {vx16g, 1000, 60001, 30500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " a " << c.a);
    auto row = imageOf(2, 1, c.format, {c.a, c.b});
    EXPECT_EQ(samples(*resampled(*row, 4, 1, false)), (std::vector<int32_t>{c.mid, c.b, c.b, c.b}));
    auto column = imageOf(1, 2, c.format, {c.a, c.b});
    EXPECT_EQ(samples(*resampled(*column, 1, 4, false)), (std::vector<int32_t>{c.mid, c.b, c.b, c.b}));
  }
}

TEST_F(ResampleAreaTest, EnlargingBothWaysInterpolatesEveryChannel) {
  // A 2 x 2 image doubled: the first row and column interpolate, the rest
  // repeat the last source row and column.
  const int32_t a[4] = {10, 200, 0, 40}, b[4] = {30, 100, 255, 80}, c[4] = {50, 0, 128, 120},
                d[4] = {90, 60, 1, 160};
  std::vector<int32_t> values;
  for (const int32_t* p : {a, b, c, d}) values.insert(values.end(), p, p + 4);
  auto src = imageOf(2, 2, vx32RGB, values);
  auto dst = resampled(*src, 4, 4, false);
  std::vector<int32_t> expected;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      for (int32_t ch = 0; ch < 4; ++ch) {
        double v;
        if (y == 0 && x == 0)
          v = (a[ch] + b[ch] + c[ch] + d[ch]) / 4.0;
        else if (y == 0)
          v = (b[ch] + d[ch]) / 2.0;
        else if (x == 0)
          v = (c[ch] + d[ch]) / 2.0;
        else
          v = d[ch];
        expected.push_back(static_cast<int32_t>(Round(v)));
      }
  EXPECT_EQ(samples(*dst), expected);
}

TEST_F(ResampleAreaTest, TransparentNeighboursDoNotBleedIntoOpaqueEdges) {
  // Transparent black beside opaque red: without the alpha channel the edge
  // is a dark red; with it every pixel stays red.
  auto src = imageOf(2, 2, vx24RGB, {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255});
  TVXBitmap* alpha = src->AlphaChannel();
  for (int32_t y = 0; y < 2; ++y) {
    alpha->SetPixels_vx8(0, y, 0);
    alpha->SetPixels_vx8(1, y, 255);
  }
  auto steered = resampled(*src, 4, 4, false, alpha);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(steered->GetPixels_vx24RGB(x, y), rgb(255, 0, 0)) << x << "," << y;
  auto plain = resampled(*src, 4, 4, false);
  EXPECT_EQ(plain->GetPixels_vx24RGB(0, 0), rgb(128, 0, 0));

  // Opaque red beside transparent blue on one row: the red keeps the edge
  // pixels, the transparent ones stay blue.
  auto line = imageOf(2, 1, vx24RGB, {0, 0, 255, 255, 0, 0});
  line->AlphaChannel()->SetPixels_vx8(0, 0, 255);
  line->AlphaChannel()->SetPixels_vx8(1, 0, 0);
  auto out = resampled(*line, 4, 2, false, line->AlphaChannel());
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(out->GetPixels_vx24RGB(0, y), rgb(255, 0, 0));
    EXPECT_EQ(out->GetPixels_vx24RGB(1, y), rgb(255, 0, 0));
    EXPECT_EQ(out->GetPixels_vx24RGB(2, y), rgb(0, 0, 255));
    EXPECT_EQ(out->GetPixels_vx24RGB(3, y), rgb(0, 0, 255));
  }

  // Of the samples more opaque than the least opaque, the last in the order
  // top-left, top-right, bottom-left, bottom-right gives the colour.
  auto square = imageOf(2, 2, vx24RGB, {0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0});
  const uint8_t alphas[4] = {255, 255, 0, 128};
  for (int32_t i = 0; i < 4; ++i) square->AlphaChannel()->SetPixels_vx8(i % 2, i / 2, alphas[i]);
  auto fromSquare = resampled(*square, 4, 4, false, square->AlphaChannel());
  EXPECT_EQ(fromSquare->GetPixels_vx24RGB(0, 0), rgb(0, 0, 255));
  EXPECT_EQ(fromSquare->GetPixels_vx24RGB(1, 0), rgb(0, 0, 255));

  // Alpha rows move down with the colour rows: red, transparent blue, green.
  auto column = imageOf(1, 3, vx24RGB, {0, 0, 255, 255, 0, 0, 0, 255, 0});
  const uint8_t columnAlphas[3] = {255, 0, 255};
  for (int32_t y = 0; y < 3; ++y) column->AlphaChannel()->SetPixels_vx8(0, y, columnAlphas[y]);
  auto tall = resampled(*column, 2, 6, false, column->AlphaChannel());
  const TRGB expected[6] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(0, 255, 0),
                            rgb(0, 255, 0), rgb(0, 255, 0), rgb(0, 255, 0)};
  for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(tall->GetPixels_vx24RGB(0, y), expected[y]) << y;
}

TEST_F(ResampleAreaTest, AlphaSteersOnlyBilinearThreeChannelEnlargement) {
  const std::vector<int32_t> values = {0, 0, 0, 0, 0, 0, 255, 255};
  auto rgba = imageOf(2, 1, vx32RGB, values);
  auto rgb24 = imageOf(2, 1, vx24RGB, {0, 0, 0, 0, 0, 255});
  for (TVXBitmap* image : {rgba.get(), rgb24.get()}) {
    image->AlphaChannel()->SetPixels_vx8(0, 0, 0);
    image->AlphaChannel()->SetPixels_vx8(1, 0, 255);
  }
  // Four channels: interpolated as without alpha.
  EXPECT_EQ(samples(*resampled(*rgba, 4, 2, false, rgba->AlphaChannel())), samples(*resampled(*rgba, 4, 2, false)));
  // Bicubic, and reduction along one axis: not steered.
  EXPECT_EQ(samples(*resampled(*rgb24, 4, 2, true, rgb24->AlphaChannel())), samples(*resampled(*rgb24, 4, 2, true)));
  EXPECT_EQ(samples(*resampled(*rgb24, 4, 1, false, rgb24->AlphaChannel())), samples(*resampled(*rgb24, 4, 1, false)));
  // A plane of one alpha value leaves nothing to steer.
  auto uniform = imageOf(2, 1, vx24RGB, {0, 0, 0, 0, 0, 255});
  for (int32_t x = 0; x < 2; ++x) uniform->AlphaChannel()->SetPixels_vx8(x, 0, 77);
  EXPECT_EQ(samples(*resampled(*uniform, 4, 2, false, uniform->AlphaChannel())),
            samples(*resampled(*uniform, 4, 2, false)));
  // An alpha plane of another size is not used rather than overrun.
  auto small = makeImage(1, 1, vx8g);
  EXPECT_EQ(samples(*resampled(*rgb24, 4, 2, false, small.get())), samples(*resampled(*rgb24, 4, 2, false)));
}

TEST_F(ResampleAreaTest, CubicInterpolationWeighsFourSamplesAndClamps) {
  struct Case {
    double t;
    int32_t p0, p1, p2, p3;
    double lo, hi, expected;
  };
  const Case cases[] = {
      {0.0, 9, 20, 30, 7, 0, 255, 20},         {1.0, 9, 20, 30, 7, 0, 255, 30},
      {0.5, 0, 0, 255, 255, 0, 255, 127.5},    {0.5, 255, 0, 0, 255, 0, 255, 0},
      {0.5, 0, 255, 255, 0, 0, 255, 255},      {0.5, 0, 255, 255, 0, 0, 1000, 318.75},
      {0.5, 255, 0, 0, 255, -100, 255, -63.75}, {0.25, 100, 100, 100, 100, 0, 65535, 100},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(VXCubicInterpolate(c.t, c.p0, c.p1, c.p2, c.p3, c.lo, c.hi), c.expected, 1e-9)
        << c.t << " " << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3;
}

TEST_F(ResampleAreaTest, BicubicEnlargementClampsEachStep) {
  // [40, 250] to four: the third pixel overshoots to 276.25 and is held at
  // 255. [0, 250] to three: the middle pixel averages 250 with an overshoot
  // of 287 held at 255 before averaging, 252.5, which rounds to even.
  auto rising = imageOf(2, 1, vx8g, {40, 250});
  EXPECT_EQ(samples(*resampled(*rising, 4, 1, true)), (std::vector<int32_t>{145, 250, 255, 250}));
  auto falling = imageOf(2, 1, vx8g, {200, 0});
  EXPECT_EQ(samples(*resampled(*falling, 4, 1, true)), (std::vector<int32_t>{100, 0, 0, 0}));
  auto step = imageOf(2, 1, vx8g, {0, 250});
  EXPECT_EQ(samples(*resampled(*step, 3, 1, true)), (std::vector<int32_t>{167, 252, 250}));
  auto column = imageOf(1, 2, vx16g, {0, 64250});
  EXPECT_EQ(samples(*resampled(*column, 1, 4, true)), (std::vector<int32_t>{32125, 64250, 65535, 64250}));
  // Both ways: the horizontal results are rounded and held before the
  // vertical step, so a flat image stays flat.
  auto flat = imageOf(3, 3, vx24RGB, std::vector<int32_t>(27, 77));
  EXPECT_EQ(samples(*resampled(*flat, 7, 8, true)), std::vector<int32_t>(7 * 8 * 3, 77));
}

TEST_F(ResampleAreaTest, ProgressReachesOneHundredAtTheLastRow) {
  auto src = imageOf(3, 5, vx8g, varied(15, 255, 3));
  for (int32_t height : {2, 7}) {
    auto dst = makeImage(4, height, vx8g);
    std::vector<int32_t> reports;
    TVXProgressEvent progress = [&](TObject*, int32_t per) { reports.push_back(per); };
    VXResampleAreaInterpolated(src.get(), dst.get(), nullptr, false, progress, nullptr);
    ASSERT_EQ(reports.size(), static_cast<size_t>(height));
    for (size_t i = 0; i < reports.size(); ++i)
      EXPECT_EQ(reports[i], static_cast<int32_t>(Trunc(static_cast<double>(i + 1) / height * 100.0)));
    EXPECT_EQ(reports.back(), 100);
  }
}

TEST_F(ResampleAreaTest, OtherFormatsAndMismatchesLeaveTheDestinationAlone) {
  struct Case {
    TVXPixelFormat src, dst;
    bool sixteen;
  };
  const Case cases[] = {{vx1g, vx1g, false},   {vx8p, vx8p, false},    {vx16g, vx16g, false},
                        {vx48RGB, vx48RGB, false}, {vx24RGB, vx24RGB, true}, {vx8g, vx8g, true},
                        {vx24RGB, vx32RGB, false}, {vx16g, vx48RGB, true},  {vx32f, vx32f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.src) << " -> " << int(c.dst) << " sixteen " << c.sixteen);
    auto src = makeImage(4, 4, c.src);
    auto dst = makeImage(2, 2, c.dst);
    const size_t bytes = static_cast<size_t>(dst->RowLen());
    for (int32_t y = 0; y < 2; ++y) std::memset(dst->ScanLine(y), 0x5A, bytes);
    if (c.sixteen)
      VXResampleAreaInterpolated16(src.get(), dst.get(), false, nullptr, nullptr);
    else
      VXResampleAreaInterpolated(src.get(), dst.get(), nullptr, false, nullptr, nullptr);
    for (int32_t y = 0; y < 2; ++y) {
      const auto* row = static_cast<const uint8_t*>(dst->ScanLine(y));
      for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(row[i], 0x5A);
    }
  }
  auto src = makeImage(4, 4, vx8g);
  VXResampleAreaInterpolated(src.get(), nullptr, nullptr, false, nullptr, nullptr);
  VXResampleAreaInterpolated(nullptr, src.get(), nullptr, false, nullptr, nullptr);
  VXResampleAreaInterpolated16(nullptr, nullptr, true, nullptr, nullptr);
}

// ---- threads -------------------------------------------------------------------------------

TEST_F(ResampleAreaThreads, ThreadedResultEqualsSingleThreaded) {
  auto* settings = VXGetGlobalSettings();
  settings->ImageProcThreadsMinSize = 1;
  struct Size {
    int32_t width, height;
  };
  // Reducing, enlarging, and enlarging along one axis only: every path.
  const Size sizes[] = {{17, 13}, {101, 83}, {101, 13}, {17, 83}};
  for (TVXPixelFormat format : kServedFormats) {
    const int32_t channels = VXChannelsPerPixelOf(format);
    auto src = imageOf(47, 37, format, varied(size_t{47} * 37 * channels, isSixteenBit(format) ? 65535 : 255, 7));
    // Three-channel bytes with alpha: the transparency rule's path too.
    TVXBitmap* alpha = nullptr;
    if (format == vx24RGB) {
      alpha = src->AlphaChannel();
      const std::vector<int32_t> alphas = varied(size_t{47} * 37, 2, 5);
      for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 47; ++x)
          alpha->SetPixels_vx8(x, y, static_cast<uint8_t>(alphas[static_cast<size_t>(y) * 47 + x] * 127));
    }
    for (bool bicubic : {false, true})
      for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << " bicubic " << bicubic << " to "
                                          << size.width << "x" << size.height);
        settings->SetImageProcMaxThreads(1);
        auto single = resampled(*src, size.width, size.height, bicubic, alpha);
        settings->SetImageProcMaxThreads(4);
        auto threaded = makeImage(size.width, size.height, format);
        std::vector<int32_t> reports;
        bool otherThread = false;
        const auto caller = std::this_thread::get_id();
        TVXProgressEvent progress = [&](TObject*, int32_t per) {
          reports.push_back(per);
          otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        if (isSixteenBit(format))
          VXResampleAreaInterpolated16(src.get(), threaded.get(), bicubic, progress, nullptr);
        else
          VXResampleAreaInterpolated(src.get(), threaded.get(), alpha, bicubic, progress, nullptr);
        EXPECT_EQ(samples(*threaded), samples(*single));
        // Progress comes to the calling thread, never goes back and ends at 100.
        EXPECT_FALSE(otherThread);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), 100);
        for (size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1], reports[i]);
      }
  }
}

TEST_F(ResampleAreaThreads, FileBackedImagesGiveTheSameResult) {
  // Rows mapped one at a time are copied as they are read; the result is the
  // one of memory images.
  VXGetGlobalSettings()->ImageProcThreadsMinSize = 1;
  const std::vector<int32_t> values = varied(size_t{29} * 23 * 3, 255, 9);
  auto memory = imageOf(29, 23, vx24RGB, values);
  auto file = std::make_unique<TVXBitmap>();
  file->SetMinFileSize(0);
  file->SetLocation(vxFile);
  ASSERT_TRUE(file->Allocate(29, 23, vx24RGB));
  if (file->Location() != vxFile) GTEST_SKIP() << "no file-backed storage here";
  for (int32_t y = 0; y < 23; ++y) std::memcpy(file->ScanLine(y), memory->ScanLine(y), 29 * 3);
  struct Case {
    int32_t width, height;
    bool bicubic;
  };
  const Case cases[] = {{11, 9, false}, {61, 50, true}, {11, 50, true}, {61, 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bicubic " << c.bicubic);
    auto fromMemory = resampled(*memory, c.width, c.height, c.bicubic);
    auto toFile = std::make_unique<TVXBitmap>();
    toFile->SetMinFileSize(0);
    toFile->SetLocation(vxFile);
    ASSERT_TRUE(toFile->Allocate(c.width, c.height, vx24RGB));
    VXResampleAreaInterpolated(file.get(), toFile.get(), nullptr, c.bicubic, nullptr, nullptr);
    EXPECT_EQ(samples(*toFile), samples(*fromMemory));
  }
}

}  // namespace
}  // namespace varnexa::testing
