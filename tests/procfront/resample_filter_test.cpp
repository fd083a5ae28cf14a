// The filtered resampler: kernel weights, the kernel engines in their four
// variants, threading, and the dispatch of every filter to its engine.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "procfront/resample_area.h"
#include "procfront/resample_filter.h"
#include "procfront/resample_filter_p.h"
#include "procfront/stretch.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

using detail::kWeightUnit;

// Restores the resampling settings the tests change.
class ResampleFilterTest : public ProcTest {
protected:
  // The settings object is process-wide, so a value changed by one test would leak into the tests
  // after it. The copy is taken after the base SetUp, so it holds whatever state the base leaves.
  void SetUp() override {
    ProcTest::SetUp();
    auto* s = VXGetGlobalSettings();
    fDefault = s->DefaultResampleFilter;
    fMaxThreads = s->ImageProcMaxThreads();
    fMinSize = s->ImageProcThreadsMinSize;
  }
  // GoogleTest runs this even when a fatal assertion or GTEST_SKIP ends the test body early, so
  // the tests change settings freely without putting them back themselves.
  void TearDown() override {
    auto* s = VXGetGlobalSettings();
    s->DefaultResampleFilter = fDefault;
    s->SetImageProcMaxThreads(fMaxThreads);
    s->ImageProcThreadsMinSize = fMinSize;
    ProcTest::TearDown();
  }

private:
  TResampleFilter fDefault = rfFastLinear;
  int32_t fMaxThreads = 4;
  int64_t fMinSize = 65536;
};

// The empty subclasses share one fixture but give each group its own suite name, which lets a
// group be selected with a test filter.
class ResampleFilterKernels : public ResampleFilterTest {};
class ResampleFilterVariants : public ResampleFilterTest {};
class ResampleFilterThreads : public ResampleFilterTest {};
class ResampleFilterDispatch : public ResampleFilterTest {};

// The contributor tests dereference resampleKernelOf() for these values without a null check, so
// an entry that has no kernel would crash the run instead of failing one expectation.
const TResampleFilter kKernelFilters[] = {rfTriangle, rfHermite, rfBell,    rfBSpline,
                                          rfLanczos3, rfMitchell, rfNearest, rfLinear};
// Kernels that pass through the samples at whole distances.
const TResampleFilter kInterpolating[] = {rfTriangle, rfHermite, rfLanczos3, rfNearest, rfLinear};

std::string filterName(TResampleFilter f) { return "filter " + std::to_string(int(f)); }

// Bytes of the pixels of a row (padding excluded).
size_t usedBytes(TVXBitmap& b) {
  // Rounds up to whole bytes: 21 bilevel pixels give (21 + 7) / 8 = 3 bytes, 5 pixels of 24 bits
  // give (120 + 7) / 8 = 15. The product is formed in 64 bits so a wide row cannot overflow.
  return static_cast<size_t>((int64_t{b.Width()} * VXBitsPerPixelOf(b.PixelFormat()) + 7) / 8);
}

// Copies row by row through ScanLine, leaving the padding out, so two images of equal size and
// format compare equal whenever their pixels do, whatever the padding holds.
std::vector<uint8_t> allPixels(TVXBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.ScanLine(y));
    out.insert(out.end(), row, row + usedBytes(b));
  }
  return out;
}

// A deterministic, non-smooth picture.
void fillNoise(TVXBitmap& b, uint32_t Seed) {
  // The standard fixes the output sequence of mt19937, so a given seed yields the same bytes on
  // every platform. In a bilevel image the unused bits of the last byte get noise too.
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < b.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    for (size_t i = 0; i < usedBytes(b); ++i) row[i] = static_cast<uint8_t>(rng());
  }
}

// With the default seed, two calls with the same size and format return identical pictures. Pass
// another seed where the contents have to differ.
std::unique_ptr<TVXBitmap> noiseImage(int32_t w, int32_t h, TVXPixelFormat f, uint32_t Seed = 7) {
  auto b = makeImage(w, h, f);
  fillNoise(*b, Seed);
  return b;
}

// A vx24RGB image whose pixel (x, y) is Value(x) in all three channels.
template <typename F>
std::unique_ptr<TVXBitmap> columnsImage(int32_t w, int32_t h, F Value) {
  auto b = makeImage(w, h, vx24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The cast wraps modulo 256, so Value must stay within 0 to 255 for the columns to mean what
      // the caller wrote; the ramp below peaks at 10 + 15 * 15 = 235.
      const auto v = static_cast<uint8_t>(Value(x));
      b->SetPixels_vx24RGB(x, y, TRGB{v, v, v});
    }
  return b;
}

// One channel of one row is enough for pictures from columnsImage, whose rows are identical and
// whose three channels are equal.
std::vector<uint8_t> row0Channel0(TVXBitmap& b) {
  std::vector<uint8_t> out;
  for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.GetPixels_vx24RGB(x, 0).b);
  return out;
}

void resample(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter f) { _ResampleEx(&Src, &Dst, nullptr, f, {}, nullptr, nullptr); }

// ---- contributor lists -------------------------------------------------------------

TEST_F(ResampleFilterKernels, EveryListSumsToTheUnitAtEveryScale) {
  // Pairs of source and destination length: strong and mild reductions, enlargements and equal
  // sizes. A length of 1 on either side is the special case, because an end-to-end scale of
  // (destination - 1) / (source - 1) becomes zero or has a zero divisor.
  const int32_t sizes[][2] = {{1000, 1}, {1000, 2}, {1000, 3}, {37, 11}, {11, 37}, {2, 3}, {1, 9}, {9, 1},
                              {6, 1500}, {4000, 1000}, {5, 5}};
  for (TResampleFilter f : kKernelFilters)
    for (const auto& s : sizes) {
      SCOPED_TRACE(filterName(f) + " " + std::to_string(s[0]) + " -> " + std::to_string(s[1]));
      const detail::TapTable t = detail::buildContributors(s[0], s[1], *detail::resampleKernelOf(f));
      ASSERT_EQ(t.lists.size(), static_cast<size_t>(s[1]));
      for (int32_t i = 0; i < s[1]; ++i) {
        const TCList& list = t.lists[static_cast<size_t>(i)];
        ASSERT_GT(list.n, 0);
        int64_t sum = 0;
        for (int32_t k = 0; k < list.n; ++k) {
          // Kernels reach past the image edges, so indices there have to be brought back inside
          // the source before they are stored in a list.
          ASSERT_GE(list.p[k].pixel, 0);
          ASSERT_LT(list.p[k].pixel, s[0]);
          sum += list.p[k].weight;
        }
        // The comparison is exact on purpose. Rounding the weights one by one can miss the unit by
        // a few counts, and any such remainder would shift the level of a constant image.
        ASSERT_EQ(sum, kWeightUnit);
        // The same weights are also stored as a window of stride consecutive entries per
        // destination pixel. Summing over the full stride, not just the taps in use, means that
        // surplus entries must add nothing.
        int64_t windowSum = 0;
        for (int32_t k = 0; k < t.stride; ++k) windowSum += t.weightsOf(i)[k];
        ASSERT_EQ(windowSum, kWeightUnit);
        // A window covers consecutive source pixels starting at first, so its end must not pass
        // the source length, or a row loop would read beyond the row.
        ASSERT_LE(t.first[static_cast<size_t>(i)] + t.taps[static_cast<size_t>(i)], s[0]);
      }
    }
}

TEST_F(ResampleFilterKernels, BoxTakesThePixelsWithinHalfAPixelOfTheCentreWhenEnlarging) {
  for (const auto& s : {std::pair{5, 13}, std::pair{4, 4}, std::pair{7, 30}}) {
    const detail::TapTable t = detail::buildContributors(s.first, s.second, *detail::resampleKernelOf(rfNearest));
    // First and last pixels of both sides coincide. For 5 to 13 the scale is 12 / 4 = 3, so
    // destination 1 has its centre at 0.33 and takes pixel 0, while destination 2 at 0.67 takes
    // pixel 1.
    const double xscale = double(s.second - 1) / (s.first - 1);
    for (int32_t i = 0; i < s.second; ++i) {
      const double center = i / xscale;
      const TCList& list = t.lists[static_cast<size_t>(i)];
      ASSERT_EQ(list.n, 1) << i;
      // The interval is closed below and open above, so it holds exactly one whole number. A
      // centre of 0.5 would select pixel 0, though none of these sizes produces such a tie.
      EXPECT_GE(list.p[0].pixel, center - 0.5) << i;
      EXPECT_LT(list.p[0].pixel, center + 0.5) << i;
    }
  }
}

TEST_F(ResampleFilterKernels, OnlyKernelFiltersHaveATableRow) {
  // Runs through every byte value, so numbers beyond the named filters must give null as well. The
  // test also relies on the kernel filters being contiguous in the enum: a filter without a kernel
  // placed between rfTriangle and rfLinear breaks it.
  for (int v = 0; v < 256; ++v) {
    const auto f = static_cast<TResampleFilter>(v);
    EXPECT_EQ(detail::resampleKernelOf(f) != nullptr, f >= rfTriangle && f <= rfLinear) << v;
  }
}

// ---- the 24-bit engine -------------------------------------------------------------

TEST_F(ResampleFilterKernels, ConstantImageStaysExactlyConstant) {
  // Each row is source width and height, then destination width and height. Several mix a
  // reduction along one axis with an enlargement along the other.
  const int32_t sizes[][4] = {{37, 23, 11, 7}, {37, 23, 90, 50}, {1000, 1, 1, 1}, {1000, 2, 1, 1},
                              {2, 300, 3, 1}, {3, 3, 1, 8},     {20, 20, 20, 20}};
  // The channel values differ within a colour, so swapped channels would show. 0 and 255 sit at
  // the clamping limits, and 1 and 254 are close enough to reveal a result that is off by one.
  const TRGB colours[] = {rgb(255, 0, 128), rgb(1, 254, 77)};
  for (TResampleFilter f : kKernelFilters)
    for (const auto& s : sizes)
      for (const TRGB& c : colours) {
        SCOPED_TRACE(filterName(f) + " " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + " -> " +
                     std::to_string(s[2]) + "x" + std::to_string(s[3]));
        auto src = uniformRGB(s[0], s[1], c);
        auto dst = makeImage(s[2], s[3], vx24RGB);
        resample(*src, *dst, f);
        for (int32_t y = 0; y < s[3]; ++y)
          for (int32_t x = 0; x < s[2]; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), c) << x << "," << y;
      }
}

TEST_F(ResampleFilterKernels, RampStaysARamp) {
  auto ramp = columnsImage(16, 3, [](int32_t x) { return 10 + 15 * x; });
  for (TResampleFilter f : kInterpolating) {
    SCOPED_TRACE(filterName(f));
    // 16 to 61 pixels is a scale of 60 / 15 = 4, so every fourth destination pixel falls exactly
    // on a source pixel, including both ends. That is why the end values can be compared exactly.
    auto dst = makeImage(61, 5, vx24RGB);
    resample(*ramp, *dst, f);
    const std::vector<uint8_t> out = row0Channel0(*dst);
    EXPECT_EQ(out.front(), 10);
    EXPECT_EQ(out.back(), 10 + 15 * 15);
    // Equal neighbours are allowed here because the box kernel repeats source pixels when
    // enlarging.
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1], out[i]) << i;
  }
  // Reductions average, with the mirrored edges: still rising everywhere.
  auto wide = columnsImage(200, 2, [](int32_t x) { return x; });
  // rfLanczos3 and rfMitchell are absent: their kernels have negative lobes. The others are tested
  // for a strict rise, which leaves room for rounding since neighbouring centres lie 199 / 49,
  // about 4, grey levels apart.
  for (TResampleFilter f : {rfTriangle, rfHermite, rfBell, rfBSpline, rfNearest, rfLinear}) {
    SCOPED_TRACE(filterName(f) + " reduced");
    auto dst = makeImage(50, 2, vx24RGB);
    resample(*wide, *dst, f);
    const std::vector<uint8_t> out = row0Channel0(*dst);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1], out[i]) << i;
  }
}

TEST_F(ResampleFilterKernels, TwoPixelsToThreeWithTriangleKeepsEndsAndAveragesTheMiddle) {
  auto src = makeImage(2, 1, vx24RGB);
  src->SetPixels_vx24RGB(0, 0, rgb(10, 0, 255));
  src->SetPixels_vx24RGB(1, 0, rgb(21, 255, 0));
  auto dst = makeImage(3, 1, vx24RGB);
  resample(*src, *dst, rfTriangle);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0), rgb(10, 0, 255));
  // The middle pixel lies at source 0.5 and weighs both neighbours equally: (10 + 21) / 2 = 15.5
  // gives 15, and (0 + 255) / 2 = 127.5 gives 127. The fraction is dropped, not rounded up.
  EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0), rgb(15, 127, 127));
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 0), rgb(21, 255, 0));
}

TEST_F(ResampleFilterKernels, LanczosOvershootIsClampedNotWrapped) {
  // Around a hard step the negative lobes push sums below 0 and above 255. Stored without
  // clamping, a sum of -5 would become 251, a bright speck on the dark side.
  auto edge = columnsImage(8, 2, [](int32_t x) { return x < 4 ? 0 : 255; });
  auto dst = makeImage(43, 2, vx24RGB);
  resample(*edge, *dst, rfLanczos3);
  const std::vector<uint8_t> out = row0Channel0(*dst);
  // Destination x lies at source 7x/42; the edge is between 3 and 4.
  int dark0 = 0, bright255 = 0;
  for (size_t x = 0; x < out.size(); ++x) {
    // This equals x / 6, so destinations 0 to 18 count as dark and 24 to 42 as bright. Those from
    // 19 to 23 lie on the transition itself and are not checked.
    const double at = 7.0 * x / 42.0;
    if (at <= 3.0) {
      EXPECT_LE(out[x], 128) << x;
      dark0 += out[x] == 0;
    } else if (at >= 4.0) {
      EXPECT_GE(out[x], 128) << x;
      bright255 += out[x] == 255;
    }
  }
  // A picture of uniform 128 would satisfy both bounds above, so at least one pixel must actually
  // reach each limit.
  EXPECT_GT(dark0, 0);
  EXPECT_GT(bright255, 0);
}

TEST_F(ResampleFilterKernels, OneBySourceFillsTheDestinationForEveryFilter) {
  // Covers the filters that have no kernel as well. The loop ends at rfWICFant, so a filter
  // numbered above it would not be tested until this bound is raised.
  for (int v = 0; v <= rfWICFant; ++v) {
    const auto f = static_cast<TResampleFilter>(v);
    SCOPED_TRACE(filterName(f));
    auto src = uniformRGB(1, 1, rgb(9, 8, 7));
    // Starts black so that a pixel the call failed to write differs from the expected colour.
    auto dst = uniformRGB(5, 4, rgb(0, 0, 0));
    resample(*src, *dst, f);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), rgb(9, 8, 7));
  }
}

TEST_F(ResampleFilterKernels, Rgb32SourceIsResampledFromA24BitCopy) {
  auto src = makeImage(12, 9, vx32RGB);
  src->Fill(TRGBA{30, 60, 90, 200});
  auto before = allPixels(*src);
  auto dst = makeImage(7, 20, vx32RGB);
  resample(*src, *dst, rfLanczos3);
  // The destination was allocated with 32 bits and is converted by the call. This must hold before
  // the 24-bit accessor below is used on it. The alpha value of 200 has no counterpart in the
  // result.
  ASSERT_EQ(dst->PixelFormat(), vx24RGB);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), (TRGB{30, 60, 90}));
  // The conversion must work on a copy, since the caller's source has to keep its bytes as well as
  // its format.
  EXPECT_EQ(allPixels(*src), before);
  EXPECT_EQ(src->PixelFormat(), vx32RGB);
}

TEST_F(ResampleFilterKernels, EmptyOrMissingImagesChangeNothing) {
  TVXBitmap empty;
  auto dst = uniformRGB(3, 3, rgb(1, 2, 3));
  resample(empty, *dst, rfLanczos3);
  resample(*dst, empty, rfLanczos3);
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 2), rgb(1, 2, 3));
  // These calls have no result to compare; the test passes if they return without touching a null
  // pointer.
  _ResampleEx(nullptr, dst.get(), nullptr, rfLanczos3, {}, nullptr, nullptr);
  _ResampleEx(dst.get(), nullptr, nullptr, rfLanczos3, {}, nullptr, nullptr);
  VXResampleByFilter(nullptr, nullptr, rfTriangle, nullptr);
  VXResampleByFilter16(nullptr, nullptr, rfTriangle);
  _Resample1BitEx(nullptr, nullptr, rfTriangle);
  VXResampleSinglePixel(nullptr, dst.get());
}

TEST_F(ResampleFilterKernels, ProgressRisesBelowHundredWithoutRepeats) {
  auto src = noiseImage(40, 30, vx24RGB);
  auto dst = makeImage(90, 70, vx24RGB);
  std::vector<int32_t> seen;
  const TVXProgressEvent handler = [&seen](TObject*, int32_t per) { seen.push_back(per); };
  _ResampleEx(src.get(), dst.get(), nullptr, rfMitchell, handler, nullptr, nullptr);
  // Must stay fatal and come first, because back() on an empty vector is undefined. The engine's
  // last report lies between 95 and 99, so a caller waiting for 100 will not get it from here.
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.back(), 100);
  EXPECT_GE(seen.back(), 95);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << i;
}

// ---- threads -----------------------------------------------------------------------

TEST_F(ResampleFilterThreads, ThreadedResultEqualsSingleThreaded) {
  auto* settings = VXGetGlobalSettings();
  // Lowers the size limit so that images this small can qualify for threading; otherwise both runs
  // might take the single-threaded path and the comparison would prove nothing.
  settings->ImageProcThreadsMinSize = 100;
  auto src = noiseImage(97, 61, vx24RGB);
  for (TResampleFilter f : {rfLanczos3, rfTriangle})
    for (const auto& size : {std::pair{31, 23}, std::pair{150, 140}}) {
      SCOPED_TRACE(filterName(f) + " " + std::to_string(size.first));
      // The single-threaded run is the reference. Weights are integers, so the split between
      // threads must not alter a single byte; a seam between two parts would show up as a
      // difference.
      settings->SetImageProcMaxThreads(1);
      auto single = makeImage(size.first, size.second, vx24RGB);
      resample(*src, *single, f);
      settings->SetImageProcMaxThreads(4);
      auto threaded = makeImage(size.first, size.second, vx24RGB);
      resample(*src, *threaded, f);
      EXPECT_EQ(allPixels(*threaded), allPixels(*single));
    }
}

TEST_F(ResampleFilterThreads, FileBackedImagesGiveTheSameResult) {
  auto* settings = VXGetGlobalSettings();
  settings->ImageProcThreadsMinSize = 100;
  auto memory = noiseImage(45, 33, vx24RGB);
  auto file = std::make_unique<TVXBitmap>();
  // The minimum size and the location are set before Allocate, so that they apply when the pixel
  // storage is created, even for an image this small.
  file->SetMinFileSize(0);
  file->SetLocation(vxFile);
  ASSERT_TRUE(file->Allocate(45, 33, vx24RGB));
  // Allocate can succeed and still leave the image in another location. Comparing memory with
  // memory would then pass without testing file storage, so the test is skipped.
  if (file->Location() != vxFile) GTEST_SKIP() << "no file-backed storage here";
  // Copies 45 * 3 bytes per row and not the whole block, since the two storage kinds need not
  // share the same row padding.
  for (int32_t y = 0; y < 33; ++y) std::memcpy(file->ScanLine(y), memory->ScanLine(y), 45 * 3);
  auto fromMemory = makeImage(70, 20, vx24RGB);
  resample(*memory, *fromMemory, rfBSpline);
  auto toFile = std::make_unique<TVXBitmap>();
  toFile->SetMinFileSize(0);
  toFile->SetLocation(vxFile);
  ASSERT_TRUE(toFile->Allocate(70, 20, vx24RGB));
  resample(*file, *toFile, rfBSpline);
  EXPECT_EQ(allPixels(*toFile), allPixels(*fromMemory));
}

TEST_F(ResampleFilterThreads, VectorRowLoopsMatchThePortableOnes) {
  std::mt19937 rng(3);
  for (const auto& s : {std::pair{301, 77}, std::pair{77, 301}, std::pair{50, 49}, std::pair{9, 2}}) {
    for (TResampleFilter f : {rfLanczos3, rfMitchell, rfNearest}) {
      SCOPED_TRACE(filterName(f) + " " + std::to_string(s.first) + " -> " + std::to_string(s.second));
      const detail::TapTable t = detail::buildContributors(s.first, s.second, *detail::resampleKernelOf(f));
      // buildWideWeights modifies the table it is given, so it works on a copy. The untouched
      // table sends horizontalRow24 through its other path, and both paths are checked against the
      // scalar loop.
      detail::TapTable wide = t;
      detail::buildWideWeights(wide);
      std::vector<uint8_t> src(static_cast<size_t>(s.first) * 3);
      for (uint8_t& b : src) b = static_cast<uint8_t>(rng());
      std::vector<uint8_t> expected(static_cast<size_t>(s.second) * 3);
      detail::horizontalRow24Scalar(src.data(), expected.data(), t, s.second);
      // The scratch size depends on the source width. The buffer is reused by the second call
      // without clearing, so a row loop must not rely on its initial contents.
      std::vector<int16_t> scratch(detail::horizontalScratchSize(s.first));
      std::vector<uint8_t> a(expected.size());
      detail::horizontalRow24(src.data(), s.first, a.data(), t, s.second, scratch.data());
      EXPECT_EQ(a, expected);
      // The wide path is exercised just on machines where it is in use; elsewhere the comparison
      // above still covers the plain table.
      if (detail::horizontalUsesWide()) {
        std::vector<uint8_t> b(expected.size());
        detail::horizontalRow24(src.data(), s.first, b.data(), wide, s.second, scratch.data());
        EXPECT_EQ(b, expected);
      }

      // A row length of 53 is no multiple of 8 or 16 (53 = 3 * 16 + 5), so a vector loop also has
      // to handle a remainder. One row per stride entry is enough for any window, and the outer
      // vector no longer grows, so the stored pointers stay valid.
      std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(t.stride), std::vector<uint8_t>(53));
      std::vector<const uint8_t*> pointers;
      for (auto& r : rows) {
        for (uint8_t& v : r) v = static_cast<uint8_t>(rng());
        pointers.push_back(r.data());
      }
      // The same random rows serve every destination index: first is ignored, because only the
      // weights and tap counts matter to this comparison.
      for (int32_t i = 0; i < s.second; ++i) {
        std::vector<uint8_t> va(53), vb(53);
        detail::verticalRow8(pointers.data(), t.weightsOf(i), t.taps[static_cast<size_t>(i)], va.data(), 53);
        detail::verticalRow8Scalar(pointers.data(), t.weightsOf(i), t.taps[static_cast<size_t>(i)], vb.data(), 53);
        ASSERT_EQ(va, vb) << i;
      }
    }
  }
}

// ---- 8-bit, 16-bit and bilevel variants --------------------------------------------

TEST_F(ResampleFilterVariants, EightBitConstantStaysAndTwoToThreeAverages) {
  for (TResampleFilter f : kKernelFilters) {
    SCOPED_TRACE(filterName(f));
    auto src = makeImage(300, 2, vx8g);
    src->Fill(201.0);
    auto dst = makeImage(1, 5, vx8g);
    VXResampleByFilter(src.get(), dst.get(), f, nullptr);
    for (int32_t y = 0; y < 5; ++y) ASSERT_EQ(dst->GetPixels_vx8(0, y), 201);
  }
  auto single = makeImage(1, 1, vx8g);
  single->SetPixels_vx8(0, 0, 77);
  auto filled = makeImage(6, 3, vx8g);
  VXResampleByFilter(single.get(), filled.get(), rfLanczos3, nullptr);
  EXPECT_EQ(filled->GetPixels_vx8(5, 2), 77);
  auto pair = makeImage(2, 1, vx8g);
  pair->SetPixels_vx8(0, 0, 40);
  pair->SetPixels_vx8(1, 0, 81);
  auto three = makeImage(3, 1, vx8g);
  VXResampleByFilter(pair.get(), three.get(), rfTriangle, nullptr);
  EXPECT_EQ(three->GetPixels_vx8(0, 0), 40);
  // (40 + 81) / 2 = 60.5 is stored as 60, the same truncation as in the 24-bit engine.
  EXPECT_EQ(three->GetPixels_vx8(1, 0), 60);
  EXPECT_EQ(three->GetPixels_vx8(2, 0), 81);
}

// Both engines must agree in weights, clamping and rounding, byte for byte. 33 x 21 to 50 x 12
// enlarges across and reduces down, so both directions are covered in one pass.
TEST_F(ResampleFilterVariants, EightBitMatchesTheGreyChannelsOfThe24BitEngine) {
  auto grey = noiseImage(33, 21, vx8g);
  auto colour = makeImage(33, 21, vx24RGB);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 33; ++x) {
      const uint8_t v = grey->GetPixels_vx8(x, y);
      colour->SetPixels_vx24RGB(x, y, TRGB{v, v, v});
    }
  for (TResampleFilter f : {rfLanczos3, rfBell}) {
    auto g = makeImage(50, 12, vx8g);
    VXResampleByFilter(grey.get(), g.get(), f, nullptr);
    auto c = makeImage(50, 12, vx24RGB);
    resample(*colour, *c, f);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 50; ++x) ASSERT_EQ(g->GetPixels_vx8(x, y), c->GetPixels_vx24RGB(x, y).g) << x << "," << y;
  }
}

TEST_F(ResampleFilterVariants, SixteenBitKeepsFullRange) {
  for (TResampleFilter f : kKernelFilters) {
    SCOPED_TRACE(filterName(f));
    auto src = makeImage(40, 30, vx16g);
    // The top value exposes sums that overflow and samples treated as signed: 65535 read as a
    // signed 16-bit number is -1.
    src->Fill(65535.0);
    auto dst = makeImage(13, 77, vx16g);
    VXResampleByFilter16(src.get(), dst.get(), f);
    for (int32_t y = 0; y < 77; ++y)
      for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(dst->GetPixels_vx16g(x, y), 65535);
  }
  auto single = makeImage(1, 1, vx16g);
  single->SetPixels_vx16g(0, 0, 4321);
  auto filled = makeImage(3, 4, vx16g);
  VXResampleByFilter16(single.get(), filled.get(), rfBell);
  EXPECT_EQ(filled->GetPixels_vx16g(2, 3), 4321);
  // The pair is stacked vertically, unlike in the 8-bit test, so the averaging happens in the
  // vertical direction: (1000 + 60001) / 2 = 30500.5 gives 30500.
  auto pair = makeImage(1, 2, vx16g);
  pair->SetPixels_vx16g(0, 0, 1000);
  pair->SetPixels_vx16g(0, 1, 60001);
  auto three = makeImage(1, 3, vx16g);
  VXResampleByFilter16(pair.get(), three.get(), rfTriangle);
  EXPECT_EQ(three->GetPixels_vx16g(0, 0), 1000);
  EXPECT_EQ(three->GetPixels_vx16g(0, 1), 30500);
  EXPECT_EQ(three->GetPixels_vx16g(0, 2), 60001);
}

TEST_F(ResampleFilterVariants, BilevelSourceBecomesGrey) {
  auto src = makeImage(16, 4, vx1g);
  // The step lies between pixels 7 and 8. With 16 to 4 pixels the centres fall on 0, 5, 10 and 15,
  // and the triangle widens to about 5 pixels each way: the outer two see one colour, the inner
  // two a mixture.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x) src->SetPixels_vx1g(x, y, x >= 8);
  auto dst = makeImage(4, 2, vx24RGB);
  _Resample1BitEx(src.get(), dst.get(), rfTriangle);
  std::vector<uint8_t> row;
  for (int32_t x = 0; x < 4; ++x) {
    const TRGB p = dst->GetPixels_vx24RGB(x, 1);
    EXPECT_EQ(p.b, p.g);
    EXPECT_EQ(p.g, p.r);
    row.push_back(p.g);
  }
  EXPECT_EQ(row.front(), 0);
  EXPECT_EQ(row.back(), 255);
  EXPECT_LT(row[1], row[2]);

  // 37 pixels fill four bytes and 5 bits of a fifth, so unpacking has to stop inside the last
  // byte. The column read below is the rightmost one, where a mistake there would show.
  auto white = makeImage(37, 5, vx1g);
  white->Fill(1.0);
  auto big = makeImage(3, 50, vx24RGB);
  _Resample1BitEx(white.get(), big.get(), rfLanczos3);
  for (int32_t y = 0; y < 50; ++y) ASSERT_EQ(big->GetPixels_vx24RGB(2, y), rgb(255, 255, 255));

  auto one = makeImage(1, 1, vx1g);
  one->SetPixels_vx1g(0, 0, true);
  auto filled = uniformRGB(3, 2, rgb(0, 0, 0));
  _Resample1BitEx(one.get(), filled.get(), rfMitchell);
  EXPECT_EQ(filled->GetPixels_vx24RGB(2, 1), rgb(255, 255, 255));
}

TEST_F(ResampleFilterVariants, WrongFormatsAndUnknownFiltersLeaveTheDestination) {
  auto src = noiseImage(10, 10, vx8g);
  auto dst = uniformRGB(4, 4, rgb(5, 6, 7));
  // The source is 8-bit and the destination 24-bit, which suits none of these three entry points,
  // so each has to return before writing.
  VXResampleByFilter(src.get(), dst.get(), rfLanczos3, nullptr);
  VXResampleByFilter16(src.get(), dst.get(), rfLanczos3);
  _Resample1BitEx(src.get(), dst.get(), rfLanczos3);
  EXPECT_EQ(dst->GetPixels_vx24RGB(3, 3), rgb(5, 6, 7));
  auto grey = makeImage(4, 4, vx8g);
  grey->Fill(9.0);
  // The formats match here, which leaves the unknown filter number as the sole reason to do
  // nothing.
  VXResampleByFilter(src.get(), grey.get(), static_cast<TResampleFilter>(200), nullptr);
  EXPECT_EQ(grey->GetPixels_vx8(3, 3), 9);
  auto colour = noiseImage(10, 10, vx24RGB);
  resample(*colour, *dst, static_cast<TResampleFilter>(200));
  EXPECT_EQ(dst->GetPixels_vx24RGB(3, 3), rgb(5, 6, 7));
}

// ---- dispatch ----------------------------------------------------------------------

// The imaging-component filters without an area engine for the pair: cubic
// becomes the Mitchell kernel, fant the triangle kernel.
TEST_F(ResampleFilterDispatch, ImagingComponentFiltersWithoutAreaEngineUseKernels) {
  // The 32-bit source with a 24-bit destination is what rules out the area engine. With 24 bits on
  // both sides the same two filters do use it, as a later test checks.
  auto src = noiseImage(19, 14, vx32RGB);
  for (const auto& [wic, kernel] : {std::pair{rfWICCubic, rfMitchell}, std::pair{rfWICFant, rfTriangle}}) {
    auto viaWIC = makeImage(30, 9, vx24RGB);
    resample(*src, *viaWIC, wic);
    auto viaKernel = makeImage(30, 9, vx24RGB);
    resample(*src, *viaKernel, kernel);
    EXPECT_EQ(allPixels(*viaWIC), allPixels(*viaKernel)) << int(wic);
  }
}

// The following go through the area, stretch and fast linear engines.

TEST_F(ResampleFilterDispatch, DefaultFilterNoneStretchesAfterTheConversion) {
  // The setting takes precedence over the filter passed in: rfBilinear is requested below, yet the
  // result must equal a plain stretch.
  VXGetGlobalSettings()->DefaultResampleFilter = rfNone;
  auto src = noiseImage(6, 4, vx24RGB);
  auto dst = makeImage(12, 8, vx32RGB);
  _ResampleEx(src.get(), dst.get(), nullptr, rfBilinear, {}, nullptr, nullptr);
  // Fatal because the byte comparison needs equal formats; a 32-bit row would have 48 bytes
  // against 36 for the expected 24-bit one.
  ASSERT_EQ(dst->PixelFormat(), vx24RGB);
  auto expected = makeImage(12, 8, vx24RGB);
  _VXBmpStretchEx(src.get(), expected.get(), {}, nullptr);
  EXPECT_EQ(allPixels(*dst), allPixels(*expected));
}

TEST_F(ResampleFilterDispatch, DefaultFilterBilinearOrBicubicUsesTheAreaEngineOn24Bit) {
  auto src = noiseImage(9, 7, vx24RGB);
  for (TResampleFilter def : {rfBilinear, rfBicubic}) {
    VXGetGlobalSettings()->DefaultResampleFilter = def;
    auto dst = makeImage(4, 13, vx32RGB);
    // The argument is rfBicubic in both rounds while the expected flag follows def, so the round
    // with rfBilinear shows that the default decides and not the argument.
    _ResampleEx(src.get(), dst.get(), nullptr, rfBicubic, {}, nullptr, nullptr);
    ASSERT_EQ(dst->PixelFormat(), vx24RGB);
    auto expected = makeImage(4, 13, vx24RGB);
    VXResampleAreaInterpolated(src.get(), expected.get(), nullptr, def == rfBicubic, {}, nullptr);
    EXPECT_EQ(allPixels(*dst), allPixels(*expected)) << int(def);
  }
}

TEST_F(ResampleFilterDispatch, ImagingComponentFiltersWithMatchingFormats) {
  auto src = noiseImage(9, 7, vx24RGB);
  // Allocates a new destination per call, so no filter can pass on pixels left by the one before
  // it.
  auto run = [&](TResampleFilter f) {
    auto dst = makeImage(20, 5, vx24RGB);
    resample(*src, *dst, f);
    return allPixels(*dst);
  };
  auto expected = makeImage(20, 5, vx24RGB);
  _VXBmpStretchEx(src.get(), expected.get(), {}, nullptr);
  EXPECT_EQ(run(rfWICNearestNeighbor), allPixels(*expected));
  // The expected image is reused from here on. If a reference call left it unchanged, it would
  // still hold the previous engine's picture, so each call has to overwrite it completely.
  VXResampleFastLinear(src.get(), expected.get(), nullptr, {}, nullptr);
  EXPECT_EQ(run(rfWICLinear), allPixels(*expected));
  // The fourth argument selects the cubic variant of the area engine; the same call with false is
  // the reference for rfWICFant.
  VXResampleAreaInterpolated(src.get(), expected.get(), nullptr, true, {}, nullptr);
  EXPECT_EQ(run(rfWICCubic), allPixels(*expected));
  VXResampleAreaInterpolated(src.get(), expected.get(), nullptr, false, {}, nullptr);
  EXPECT_EQ(run(rfWICFant), allPixels(*expected));
}

TEST_F(ResampleFilterDispatch, OneByteAndBilevelFiltersReachTheirEngines) {
  auto grey = noiseImage(11, 8, vx8g);
  auto viaFilter = makeImage(5, 17, vx8g);
  VXResampleByFilter(grey.get(), viaFilter.get(), rfFastLinear, nullptr);
  auto expected = makeImage(5, 17, vx8g);
  VXResampleFastLinear8(grey.get(), expected.get(), nullptr, {}, nullptr);
  EXPECT_EQ(allPixels(*viaFilter), allPixels(*expected));

  auto bits = noiseImage(21, 9, vx1g);
  auto viaBits = makeImage(40, 20, vx24RGB);
  // Although the filter is rfBicubic, a bilevel source is sent to the linear engine, so the result
  // must equal that engine's output and not a cubic one.
  _Resample1BitEx(bits.get(), viaBits.get(), rfBicubic);
  auto linear = makeImage(40, 20, vx24RGB);
  VXResample1BitLinear(bits.get(), linear.get(), nullptr, {});
  EXPECT_EQ(allPixels(*viaBits), allPixels(*linear));
}

}  // namespace
}  // namespace varnexa::testing
