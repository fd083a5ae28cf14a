// Nearest-pixel copying: the box kernel copied where it takes one source
// pixel per destination pixel, against the kernel engine it stands in for,
// and the stretch against its column and row rule; every pixel format, up
// and down, on one thread and on several, memory and file-backed rows.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/resample_filter.h"
#include "procfront/resample_filter_p.h"
#include "procfront/resample_front.h"
#include "procfront/resample_nearest_p.h"
#include "procfront/stretch.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class ResampleNearest : public ProcTest {
protected:
  void SetUp() override {
    ProcTest::SetUp();
    auto* s = VXGetGlobalSettings();
    fMaxThreads = s->ImageProcMaxThreads();
    fMinSize = s->ImageProcThreadsMinSize;
  }
  void TearDown() override {
    auto* s = VXGetGlobalSettings();
    s->SetImageProcMaxThreads(fMaxThreads);
    s->ImageProcThreadsMinSize = fMinSize;
    ProcTest::TearDown();
  }
  // Threaded: every image of at least 2 pixels is cut into 4 bands.
  static void useThreads(bool Threaded) {
    auto* s = VXGetGlobalSettings();
    s->SetImageProcMaxThreads(4);
    s->ImageProcThreadsMinSize = Threaded ? 2 : int64_t{1} << 40;
  }

private:
  int32_t fMaxThreads = 4;
  int64_t fMinSize = 65536;
};

const TVXPixelFormat kFormats[] = {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};

struct Sizes {
  int32_t sw, sh, dw, dh;
};

// Enlargements (where the box takes single pixels), reductions and mixed
// cases (where it averages and the engine runs), odd widths for the bit
// packing, single rows and columns.
const Sizes kSizes[] = {{5, 4, 13, 9},  {7, 3, 30, 7},  {9, 9, 17, 10}, {3, 11, 1, 25}, {1, 6, 11, 13},
                        {2, 2, 3, 3},   {13, 9, 5, 4},  {30, 7, 7, 3},  {9, 6, 20, 3},  {6, 9, 3, 20},
                        {17, 5, 17, 12}, {11, 1, 40, 1}};

std::string caseName(TVXPixelFormat f, const Sizes& s) {
  return "format " + std::to_string(int(f)) + " " + std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
         std::to_string(s.dw) + "x" + std::to_string(s.dh);
}

std::unique_ptr<TVXBitmap> imageAt(int32_t w, int32_t h, TVXPixelFormat f, TVXLocation Location) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetMinFileSize(0);
  b->SetLocation(Location);
  EXPECT_TRUE(b->Allocate(w, h, f));
  return b;
}

// Random bytes; vx32f samples are kept within 0 .. 1.
void fillRandom(TVXBitmap& b, uint32_t Seed) {
  std::mt19937 rng(Seed);
  const size_t used = static_cast<size_t>((int64_t{b.Width()} * VXBitsPerPixelOf(b.PixelFormat()) + 7) / 8);
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    if (b.PixelFormat() == vx32f) {
      for (size_t i = 0; i < used / 4; ++i) {
        const float v = static_cast<float>(rng() % 1001) / 1000.0f;
        std::memcpy(row + 4 * i, &v, 4);
      }
    } else {
      for (size_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(rng());
    }
  }
}

// Every pixel's bytes (one value per pixel for vx1g), row by row.
std::vector<uint8_t> pixelsOf(TVXBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const std::vector<uint8_t> p = pixelAt(b, x, y);
      out.insert(out.end(), p.begin(), p.end());
    }
  return out;
}

// What the kernel engine makes of Src with rfNearest, Src taken the way the
// dispatch takes it: vx8g, vx16g and vx1g as they are, every other format
// through a vx24RGB copy.
std::unique_ptr<TVXBitmap> engineResult(TVXBitmap& Src, int32_t w, int32_t h) {
  const TVXPixelFormat f = Src.PixelFormat();
  const bool own = f == vx8g || f == vx16g || f == vx1g;
  std::unique_ptr<TVXBitmap> copy;
  TVXBitmap* source = &Src;
  if (!own) {
    copy = makeImage(Src.Width(), Src.Height(), vx24RGB);
    copy->CopyAndConvertFormat(&Src);
    source = copy.get();
  }
  auto dst = makeImage(w, h, own && f != vx1g ? f : vx24RGB);
  detail::runKernelEngine(*source, *dst, rfNearest);
  return dst;
}

TEST_F(ResampleNearest, BoxFilterGivesTheEnginesPixelsInEveryFormat) {
  for (const bool threaded : {false, true}) {
    useThreads(threaded);
    for (const TVXPixelFormat f : kFormats)
      for (const Sizes& s : kSizes) {
        SCOPED_TRACE(caseName(f, s) + (threaded ? " threaded" : ""));
        auto src = makeImage(s.sw, s.sh, f);
        fillRandom(*src, static_cast<uint32_t>(s.sw * 31 + s.dh + f));
        const auto expected = engineResult(*src, s.dw, s.dh);
        // The front end, as the bitmap's Resample reaches it.
        auto dst = makeImage(s.dw, s.dh, f);
        VXResampleInto(src.get(), dst.get(), rfNearest, {}, nullptr);
        ASSERT_EQ(dst->PixelFormat(), expected->PixelFormat());
        EXPECT_EQ(pixelsOf(*dst), pixelsOf(*expected));
      }
  }
}

TEST_F(ResampleNearest, AlphaChannelFollowsTheBoxFilter) {
  useThreads(true);
  for (const Sizes& s : kSizes) {
    SCOPED_TRACE(caseName(vx24RGB, s));
    auto src = makeImage(s.sw, s.sh, vx24RGB);
    fillRandom(*src, 5);
    fillRandom(*src->AlphaChannel(), 6);
    auto dst = makeImage(s.dw, s.dh, vx24RGB);
    VXResampleInto(src.get(), dst.get(), rfNearest, {}, nullptr);
    ASSERT_TRUE(dst->HasAlphaChannel());
    EXPECT_EQ(pixelsOf(*dst->AlphaChannel()), pixelsOf(*engineResult(*src->AlphaChannel(), s.dw, s.dh)));
  }
}

TEST_F(ResampleNearest, FileBackedImagesGiveTheEnginesPixels) {
  useThreads(true);
  for (const TVXPixelFormat f : {vx1g, vx8g, vx16g, vx24RGB})
    for (const Sizes& s : {Sizes{5, 4, 13, 9}, Sizes{7, 3, 30, 7}}) {
      SCOPED_TRACE(caseName(f, s));
      auto src = imageAt(s.sw, s.sh, f, vxFile);
      if (src->Location() != vxFile) GTEST_SKIP() << "no file-backed storage here";
      fillRandom(*src, 9);
      const TVXPixelFormat df = f == vx1g ? vx24RGB : f;
      auto dst = imageAt(s.dw, s.dh, df, vxFile);
      VXResampleInto(src.get(), dst.get(), rfNearest, {}, nullptr);
      EXPECT_EQ(pixelsOf(*dst), pixelsOf(*engineResult(*src, s.dw, s.dh)));
    }
}

TEST_F(ResampleNearest, SingleTapsAreTheBoxKernelsOwnChoice) {
  for (const auto& [src, dst] : {std::pair{5, 13}, std::pair{4, 4}, std::pair{1, 9}, std::pair{7, 30}}) {
    const detail::TapTable t = detail::buildContributors(src, dst, *detail::resampleKernelOf(rfNearest));
    const std::vector<int32_t> taps = detail::boxSingleTaps(src, dst);
    ASSERT_EQ(taps.size(), static_cast<size_t>(dst));
    for (int32_t i = 0; i < dst; ++i)
      EXPECT_EQ(taps[static_cast<size_t>(i)], t.lists[static_cast<size_t>(i)].p[0].pixel);
  }
  // Any reduction spreads the box over several pixels.
  for (const auto& [src, dst] : {std::pair{13, 5}, std::pair{2, 1}, std::pair{6000, 1500}})
    EXPECT_TRUE(detail::boxSingleTaps(src, dst).empty()) << src << " -> " << dst;
}

// The stretch's rule: column Min(SrcW - 1, Trunc(x * SrcW / DstW)), rows
// likewise; for vx1g the unused bits of a row's last byte stay clear.
std::vector<uint8_t> stretchReference(TVXBitmap& Src, int32_t w, int32_t h) {
  const double xr = static_cast<double>(Src.Width()) / w;
  const double yr = static_cast<double>(Src.Height()) / h;
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < h; ++y) {
    const auto sy = static_cast<int32_t>(std::min<int64_t>(Src.Height() - 1, Trunc(y * yr)));
    for (int32_t x = 0; x < w; ++x) {
      const auto sx = static_cast<int32_t>(std::min<int64_t>(Src.Width() - 1, Trunc(x * xr)));
      const std::vector<uint8_t> p = pixelAt(Src, sx, sy);
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  return out;
}

TEST_F(ResampleNearest, StretchFollowsItsRuleInEveryFormat) {
  for (const bool threaded : {false, true})
    for (const bool progress : {false, true}) {
      useThreads(threaded);
      for (const TVXPixelFormat f : kFormats)
        for (const Sizes& s : kSizes) {
          SCOPED_TRACE(caseName(f, s) + (threaded ? " threaded" : "") + (progress ? " progress" : ""));
          auto src = makeImage(s.sw, s.sh, f);
          fillRandom(*src, static_cast<uint32_t>(s.dw * 17 + f));
          auto dst = makeImage(s.dw, s.dh, f);
          std::vector<int32_t> reports;
          const TVXProgressEvent onProgress = [&reports](TObject*, int32_t per) { reports.push_back(per); };
          _VXBmpStretchEx(src.get(), dst.get(), progress ? onProgress : TVXProgressEvent{}, nullptr);
          EXPECT_EQ(pixelsOf(*dst), stretchReference(*src, s.dw, s.dh));
          if (f == vx1g && s.sw != s.dw) {
            const int32_t spare = (8 - s.dw % 8) % 8;
            for (int32_t y = 0; y < s.dh; ++y)
              EXPECT_EQ(static_cast<const uint8_t*>(dst->ScanLine(y))[(s.dw - 1) / 8] & ((1 << spare) - 1), 0);
          }
          if (progress) {
            std::vector<int32_t> expected;
            for (int32_t y = 0; y < s.dh; ++y) {
              const auto per = static_cast<int32_t>(Trunc(y * 100.0 / (s.dh + 0.5)));
              if (expected.empty() || expected.back() != per) expected.push_back(per);
            }
            EXPECT_EQ(reports, expected);
          }
        }
    }
}

TEST_F(ResampleNearest, CopyRefusesTablesThatDoNotFit) {
  auto src = makeImage(4, 4, vx24RGB);
  auto dst = makeImage(3, 2, vx24RGB);
  const std::vector<int32_t> rows = {0, 3};
  EXPECT_THROW(detail::copyNearest(*src, *dst, 24, detail::NearestLayout::Same, {0, 1}, rows, {}, nullptr),
               EVXException);
  EXPECT_THROW(detail::copyNearest(*src, *dst, 24, detail::NearestLayout::Same, {0, 1, 4}, rows, {}, nullptr),
               EVXException);
  EXPECT_THROW(detail::copyNearest(*src, *dst, 12, detail::NearestLayout::Same, {0, 1, 2}, rows, {}, nullptr),
               EVXException);
}

}  // namespace
}  // namespace varnexa::testing
