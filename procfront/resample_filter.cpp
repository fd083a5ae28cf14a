// The filtered resampler: kernel table, contributor lists, the two-pass
// kernel engines and the dispatch of every TResampleFilter.
//
// Each kernel engine runs a horizontal pass from the source into an
// intermediate image of destination width by source height (8 bits per
// sample, 16 for vx16g), then a vertical pass into the destination. The
// weights of a destination pixel are integers summing to exactly
// kWeightUnit, so the per-pixel work is integer multiply-accumulate and the
// result does not depend on how rows are shared out among threads.

#include "procfront/resample_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can target AVX2 per function, the horizontal pass also
// has a form for processors that have it, chosen at run time.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define VARNEXA_RESAMPLE_AVX2 1
#include <immintrin.h>
#endif

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "bitmap/work_bitmap.h"
#include "foundation/pixel_formats.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/resample_area.h"
#include "procfront/resample_filter_p.h"
#include "procfront/resample_nearest_p.h"
#include "procfront/stretch.h"

namespace varnexa {

namespace detail {

// ---- kernel table ---------------------------------------------------------------

namespace {

double triangleKernel(double x) {
  const double a = std::fabs(x);
  return a < 1.0 ? 1.0 - a : 0.0;
}

double hermiteKernel(double x) {
  const double a = std::fabs(x);
  return a < 1.0 ? (2.0 * a - 3.0) * a * a + 1.0 : 0.0;
}

double bellKernel(double x) {
  const double a = std::fabs(x);
  if (a < 0.5) return 0.75 - a * a;
  if (a < 1.5) return 0.5 * (a - 1.5) * (a - 1.5);
  return 0.0;
}

double bsplineKernel(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return 0.5 * a * a * a - a * a + 2.0 / 3.0;
  if (a < 2.0) return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
  return 0.0;
}

double sinc(double t) {
  if (t == 0.0) return 1.0;
  const double pt = std::numbers::pi * t;
  return std::sin(pt) / pt;
}

double lanczos3Kernel(double x) {
  const double a = std::fabs(x);
  return a < 3.0 ? sinc(a) * sinc(a / 3.0) : 0.0;
}

// B = C = 1/3.
double mitchellKernel(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return (7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0;
  if (a < 2.0) return (-(7.0 / 3.0) * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0;
  return 0.0;
}

// The box and the linear kernel work on the signed distance: the box takes
// (-0.5, 0.5], so exactly one source pixel falls in it when enlarging.
double boxKernel(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double linearKernel(double x) {
  if (x >= -1.0 && x < 0.0) return 1.0 + x;
  if (x >= 0.0 && x < 1.0) return 1.0 - x;
  return 0.0;
}

// Indexed by filter value 1 .. 8.
constexpr ResampleKernel kKernels[] = {
    {triangleKernel, 1.0}, {hermiteKernel, 1.0}, {bellKernel, 1.5},   {bsplineKernel, 2.0},
    {lanczos3Kernel, 3.0}, {mitchellKernel, 2.0}, {boxKernel, 1.0}, {linearKernel, 1.0},
};

}  // namespace

const ResampleKernel* resampleKernelOf(TResampleFilter Filter) noexcept {
  if (Filter < rfTriangle || Filter > rfLinear) return nullptr;
  return &kKernels[Filter - rfTriangle];
}

// ---- contributor lists ------------------------------------------------------------

namespace {

// A source index folded into 0 .. Size - 1: mirrored at the left edge
// without repeating pixel 0, at the right edge repeating the last pixel.
int32_t foldIndex(int64_t j, int32_t Size) {
  int64_t folded = j;
  if (j < 0) {
    folded = -j;
  } else if (j >= Size) {
    folded = 2 * int64_t{Size} - j - 1;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(folded, 0, Size - 1));
}

}  // namespace

TapTable buildContributors(int32_t SrcSize, int32_t DstSize, const ResampleKernel& Kernel) {
  if (SrcSize < 1 || DstSize < 1) throw EVXException("Invalid resampling size");
  TapTable t;
  const double scale = (SrcSize == 1 || DstSize == 1) ? static_cast<double>(DstSize) / SrcSize
                                                      : static_cast<double>(DstSize - 1) / (SrcSize - 1);
  const bool reducing = scale < 1.0;
  const double width = reducing ? Kernel.radius / scale : Kernel.radius;
  const double fscale = reducing ? 1.0 / scale : 1.0;
  // Every list holds at most Floor .. Ceil of center -/+ width.
  const int64_t perList = static_cast<int64_t>(std::ceil(2.0 * width)) + 3;
  checkMemoryRequest(perList * DstSize * static_cast<int64_t>(sizeof(TContributor) + sizeof(double)));

  std::vector<int64_t> offsets(static_cast<size_t>(DstSize) + 1);
  std::vector<double> exact;
  std::vector<int32_t> pixels;
  exact.reserve(static_cast<size_t>(perList));
  pixels.reserve(static_cast<size_t>(perList));
  for (int32_t i = 0; i < DstSize; ++i) {
    offsets[static_cast<size_t>(i)] = static_cast<int64_t>(t.entries.size());
    const double center = i / scale;
    const auto lo = static_cast<int64_t>(std::floor(center - width));
    const auto hi = static_cast<int64_t>(std::ceil(center + width));
    exact.clear();
    pixels.clear();
    double sum = 0.0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double w = Kernel.weight((center - static_cast<double>(j)) / fscale) / fscale;
      if (w == 0.0) continue;
      exact.push_back(w);
      pixels.push_back(foldIndex(j, SrcSize));
      sum += w;
    }
    if (!(sum > 1e-12) || !std::isfinite(sum)) {
      // No usable weight (a kernel cannot do this at the sizes it gets):
      // the nearest pixel, rather than a black one.
      t.entries.push_back({foldIndex(Round(center), SrcSize), kWeightUnit});
      continue;
    }
    // Rounding the running sum gives integers that add up to kWeightUnit
    // exactly (the last running sum is the total itself) and never drift
    // by more than half a unit from the exact weights.
    double running = 0.0;
    int64_t previous = 0;
    for (size_t k = 0; k < exact.size(); ++k) {
      running += exact[k];
      const int64_t rounded = Round(running / sum * kWeightUnit);
      const int64_t w = rounded - previous;
      previous = rounded;
      if (w != 0) t.entries.push_back({pixels[k], static_cast<int32_t>(w)});
    }
  }
  offsets[static_cast<size_t>(DstSize)] = static_cast<int64_t>(t.entries.size());

  t.lists.resize(static_cast<size_t>(DstSize));
  t.first.resize(static_cast<size_t>(DstSize));
  t.taps.resize(static_cast<size_t>(DstSize));
  std::vector<int32_t> lows(static_cast<size_t>(DstSize));
  int32_t stride = 1;
  for (int32_t i = 0; i < DstSize; ++i) {
    const int64_t begin = offsets[static_cast<size_t>(i)];
    const int64_t end = offsets[static_cast<size_t>(i) + 1];
    TCList& list = t.lists[static_cast<size_t>(i)];
    list.n = static_cast<int32_t>(end - begin);
    list.p = t.entries.data() + begin;
    int32_t lo = std::numeric_limits<int32_t>::max();
    int32_t hi = -1;
    for (int32_t k = 0; k < list.n; ++k) {
      lo = std::min(lo, list.p[k].pixel);
      hi = std::max(hi, list.p[k].pixel);
    }
    lows[static_cast<size_t>(i)] = lo;
    stride = std::max(stride, hi - lo + 1);
  }
  // Even, and every window moved left where needed so that stride / 2 pairs
  // from first on stay inside the source (the pixel after the last one is
  // only ever met by a zero weight): the paired loops then run the same
  // count for every destination pixel. taps counts what lies inside.
  stride += stride & 1;
  t.stride = stride;
  const int32_t lastFirst = std::max(0, SrcSize + 1 - stride);
  for (int32_t i = 0; i < DstSize; ++i) t.first[static_cast<size_t>(i)] = std::min(lows[static_cast<size_t>(i)], lastFirst);
  checkMemoryRequest(int64_t{stride} * DstSize * static_cast<int64_t>(sizeof(int16_t)));
  t.weights.assign(static_cast<size_t>(stride) * static_cast<size_t>(DstSize), 0);
  for (int32_t i = 0; i < DstSize; ++i) {
    const TCList& list = t.lists[static_cast<size_t>(i)];
    int16_t* w = t.weights.data() + static_cast<int64_t>(i) * stride;
    const int32_t first = t.first[static_cast<size_t>(i)];
    for (int32_t k = 0; k < list.n; ++k) {
      const int32_t merged = w[list.p[k].pixel - first] + list.p[k].weight;
      // A normalised kernel keeps every weight well inside 16 bits; this
      // guards the paired loops should a kernel ever break that.
      if (merged < -32768 || merged > 32767) throw EVXException("Resampling weight out of range");
      w[list.p[k].pixel - first] = static_cast<int16_t>(merged);
    }
    // Up to the last weight that is not zero.
    int32_t taps = stride;
    while (taps > 1 && w[taps - 1] == 0) --taps;
    t.taps[static_cast<size_t>(i)] = taps;
  }
  return t;
}

// ---- row loops ------------------------------------------------------------------------

namespace {

inline uint8_t clampByte(int32_t v) noexcept { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void horizontalRow24Scalar(const uint8_t* Src, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth) noexcept {
  for (int32_t x = 0; x < DstWidth; ++x) {
    const uint8_t* p = Src + 3 * static_cast<int64_t>(Taps.first[static_cast<size_t>(x)]);
    const int16_t* w = Taps.weightsOf(x);
    const int32_t n = Taps.taps[static_cast<size_t>(x)];
    int32_t b = 0;
    int32_t g = 0;
    int32_t r = 0;
    for (int32_t k = 0; k < n; ++k, p += 3) {
      b += w[k] * p[0];
      g += w[k] * p[1];
      r += w[k] * p[2];
    }
    uint8_t* d = Dst + 3 * static_cast<int64_t>(x);
    d[0] = clampByte(b >> kWeightShift);
    d[1] = clampByte(g >> kWeightShift);
    d[2] = clampByte(r >> kWeightShift);
  }
}

void verticalRow8Scalar(const uint8_t* const* Rows, const int16_t* Weights, int32_t Taps, uint8_t* Dst,
                        int64_t Bytes) noexcept {
  // Columns in blocks whose sums stay in the first-level cache.
  constexpr int64_t kBlock = 1024;
  int32_t acc[kBlock];
  for (int64_t start = 0; start < Bytes; start += kBlock) {
    const int64_t n = std::min(kBlock, Bytes - start);
    const uint8_t* r0 = Rows[0] + start;
    const int32_t w0 = Weights[0];
    for (int64_t i = 0; i < n; ++i) acc[i] = w0 * r0[i];
    for (int32_t k = 1; k < Taps; ++k) {
      const uint8_t* rk = Rows[k] + start;
      const int32_t wk = Weights[k];
      for (int64_t i = 0; i < n; ++i) acc[i] += wk * rk[i];
    }
    for (int64_t i = 0; i < n; ++i) Dst[start + i] = clampByte(acc[i] >> kWeightShift);
  }
}

#if defined(__SSE2__)

namespace {

inline uint32_t load32(const void* p) noexcept {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}


// Spreads a row of SrcWidth b, g, r pixels so that entry k holds pixels k
// and k + 1 as 16-bit samples: (b_k, b_k+1, g_k, g_k+1, r_k, r_k+1, -, -).
// The last entry pairs the last pixel with zeros.
void spreadPairs(const uint8_t* Src, int32_t SrcWidth, int16_t* Scratch, const uint8_t* Next) noexcept {
  const __m128i zero = _mm_setzero_si128();
  int32_t k = 0;
  // Four entries from sixteen bytes (pixels k .. k + 4 and a byte of k + 5).
  for (; k + 6 <= SrcWidth; k += 4) {
    if (Next) _mm_prefetch(reinterpret_cast<const char*>(Next + 3 * static_cast<int64_t>(k)), _MM_HINT_T0);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 3 * static_cast<int64_t>(k)));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    // pN holds pixel k + N in its lanes 0 .. 2.
    const __m128i p1 = _mm_srli_si128(lo, 6);
    const __m128i p2 = _mm_or_si128(_mm_srli_si128(lo, 12), _mm_slli_si128(hi, 4));
    const __m128i p3 = _mm_srli_si128(hi, 2);
    const __m128i p4 = _mm_srli_si128(hi, 8);
    auto* e = reinterpret_cast<__m128i*>(Scratch + 8 * static_cast<int64_t>(k));
    _mm_storeu_si128(e, _mm_unpacklo_epi16(lo, p1));
    _mm_storeu_si128(e + 1, _mm_unpacklo_epi16(p1, p2));
    _mm_storeu_si128(e + 2, _mm_unpacklo_epi16(p2, p3));
    _mm_storeu_si128(e + 3, _mm_unpacklo_epi16(p3, p4));
  }
  for (; k < SrcWidth; ++k) {
    const uint8_t* p = Src + 3 * static_cast<int64_t>(k);
    const bool next = k + 1 < SrcWidth;
    const int16_t entry[8] = {p[0], next ? p[3] : uint8_t{0}, p[1], next ? p[4] : uint8_t{0},
                              p[2], next ? p[5] : uint8_t{0}, 0, 0};
    std::memcpy(Scratch + 8 * static_cast<int64_t>(k), entry, sizeof entry);
  }
}

// b, g, r of one destination pixel, shifted and clamped, in the low three
// bytes.
inline uint32_t finishPixel(__m128i Acc) noexcept {
  const __m128i shifted = _mm_srai_epi32(Acc, kWeightShift);
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(shifted, shifted), _mm_setzero_si128())));
}

// Writes b, g, r of pixel x; with Spill the fourth byte too (it belongs to
// pixel x + 1, written afterwards).
inline void storePixel(uint8_t* Dst, int32_t x, uint32_t bgr, bool Spill) noexcept {
  uint8_t* d = Dst + 3 * static_cast<int64_t>(x);
  if (Spill) {
    std::memcpy(d, &bgr, 4);
  } else {
    d[0] = static_cast<uint8_t>(bgr);
    d[1] = static_cast<uint8_t>(bgr >> 8);
    d[2] = static_cast<uint8_t>(bgr >> 16);
  }
}

inline __m128i sumPixel24(const int16_t* Scratch, const TapTable& Taps, int32_t x, int32_t pairs) noexcept {
  const int16_t* e = Scratch + 8 * static_cast<int64_t>(Taps.first[static_cast<size_t>(x)]);
  const int16_t* w = Taps.weightsOf(x);
  __m128i acc = _mm_setzero_si128();
  for (int32_t t = 0; t < pairs; ++t) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + 16 * static_cast<int64_t>(t)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, _mm_set1_epi32(static_cast<int>(load32(w + 2 * t)))));
  }
  return acc;
}

// Pairs taps per destination pixel; 0 reads the count from the table. A
// fixed count lets the compiler unroll the loop completely.
template <int Pairs>
void sumPairs24(const int16_t* Scratch, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth) noexcept {
  const int32_t pairs = Pairs > 0 ? Pairs : Taps.stride / 2;
  for (int32_t x = 0; x < DstWidth; ++x)
    storePixel(Dst, x, finishPixel(sumPixel24(Scratch, Taps, x, pairs)), x + 1 < DstWidth);
}

#if defined(VARNEXA_RESAMPLE_AVX2)

// The same, two destination pixels at a time in the halves of a 256-bit
// register, with the weight pairs of both already broadcast (TapTable::wide).
template <int Pairs>
__attribute__((target("avx2"))) void sumPairs24Avx2(const int16_t* Scratch, uint8_t* Dst, const TapTable& Taps,
                                                    int32_t DstWidth) noexcept {
  const int32_t pairs = Pairs > 0 ? Pairs : Taps.stride / 2;
  int32_t x = 0;
  for (; x + 1 < DstWidth; x += 2) {
    const int16_t* e0 = Scratch + 8 * static_cast<int64_t>(Taps.first[static_cast<size_t>(x)]);
    const int16_t* e1 = Scratch + 8 * static_cast<int64_t>(Taps.first[static_cast<size_t>(x) + 1]);
    const int32_t* w = Taps.wide.data() + static_cast<int64_t>(x / 2) * pairs * 8;
    __m256i acc = _mm256_setzero_si256();
    for (int32_t t = 0; t < pairs; ++t) {
      const __m256i both = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e0 + 16 * static_cast<int64_t>(t)))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(e1 + 16 * static_cast<int64_t>(t))), 1);
      acc = _mm256_add_epi32(
          acc, _mm256_madd_epi16(both, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 8 * t))));
    }
    const __m256i shifted = _mm256_srai_epi32(acc, kWeightShift);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(shifted), _mm256_extracti128_si256(shifted, 1));
    const __m128i bytes = _mm_packus_epi16(words, words);
    const auto two = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
    storePixel(Dst, x, static_cast<uint32_t>(two), true);
    storePixel(Dst, x + 1, static_cast<uint32_t>(two >> 32), x + 2 < DstWidth);
  }
  if (x < DstWidth) storePixel(Dst, x, finishPixel(sumPixel24(Scratch, Taps, x, pairs)), false);
}

#endif

using SumPairsFn = void (*)(const int16_t*, uint8_t*, const TapTable&, int32_t) noexcept;

template <int... Counts>
constexpr auto makeSumPairsTable(std::integer_sequence<int, Counts...>) {
  return std::array<SumPairsFn, sizeof...(Counts)>{&sumPairs24<Counts>...};
}

// Index p serves p pairs; 0 (and any count beyond the table) the loop.
constexpr auto kSumPairs = makeSumPairsTable(std::make_integer_sequence<int, 17>{});

#if defined(VARNEXA_RESAMPLE_AVX2)
template <int... Counts>
constexpr auto makeSumPairsAvx2Table(std::integer_sequence<int, Counts...>) {
  return std::array<SumPairsFn, sizeof...(Counts)>{&sumPairs24Avx2<Counts>...};
}
constexpr auto kSumPairsAvx2 = makeSumPairsAvx2Table(std::make_integer_sequence<int, 17>{});
#endif

}  // namespace

// Two taps at a time with pmaddwd: the row is spread into pairs (see
// spreadPairs), after which every pair of taps of every destination pixel is
// one load and one multiply-add against its pair of weights.
void horizontalRow24(const uint8_t* Src, int32_t SrcWidth, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth,
                     int16_t* Scratch, const uint8_t* Next) noexcept {
  spreadPairs(Src, SrcWidth, Scratch, Next);
  const auto pairs = static_cast<size_t>(Taps.stride / 2);
  const size_t index = pairs < kSumPairs.size() ? pairs : 0;
#if defined(VARNEXA_RESAMPLE_AVX2)
  if (!Taps.wide.empty()) {
    kSumPairsAvx2[index](Scratch, Dst, Taps, DstWidth);
    return;
  }
#endif
  kSumPairs[index](Scratch, Dst, Taps, DstWidth);
}

// Sixteen bytes at a time, two rows at a time: the bytes of both rows
// interleaved as 16-bit pairs and multiplied-added with the weight pair.
void verticalRow8(const uint8_t* const* Rows, const int16_t* Weights, int32_t Taps, uint8_t* Dst,
                  int64_t Bytes) noexcept {
  if (Taps == 1 && Weights[0] == kWeightUnit) {
    // A single source row at full weight (nearest pixel): the row itself.
    std::memcpy(Dst, Rows[0], static_cast<size_t>(Bytes));
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 16 <= Bytes; i += 16) {
    __m128i acc0 = zero;
    __m128i acc1 = zero;
    __m128i acc2 = zero;
    __m128i acc3 = zero;
    int32_t k = 0;
    for (; k + 1 < Taps; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k + 1] + i));
      const __m128i weights = _mm_set1_epi32(static_cast<int>(load32(Weights + k)));
      const __m128i lo = _mm_unpacklo_epi8(a, b);
      const __m128i hi = _mm_unpackhi_epi8(a, b);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), weights));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights));
    }
    if (k < Taps) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[k] + i));
      const __m128i weights = _mm_set1_epi32(static_cast<uint16_t>(Weights[k]));
      const __m128i lo = _mm_unpacklo_epi8(a, zero);
      const __m128i hi = _mm_unpackhi_epi8(a, zero);
      acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), weights));
      acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), weights));
      acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), weights));
      acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), weights));
    }
    const __m128i r01 = _mm_packs_epi32(_mm_srai_epi32(acc0, kWeightShift), _mm_srai_epi32(acc1, kWeightShift));
    const __m128i r23 = _mm_packs_epi32(_mm_srai_epi32(acc2, kWeightShift), _mm_srai_epi32(acc3, kWeightShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + i), _mm_packus_epi16(r01, r23));
  }
  for (; i < Bytes; ++i) {
    int32_t sum = 0;
    for (int32_t k = 0; k < Taps; ++k) sum += Weights[k] * Rows[k][i];
    Dst[i] = clampByte(sum >> kWeightShift);
  }
}

#else

void horizontalRow24(const uint8_t* Src, int32_t, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth, int16_t*,
                     const uint8_t*) noexcept {
  horizontalRow24Scalar(Src, Dst, Taps, DstWidth);
}

void verticalRow8(const uint8_t* const* Rows, const int16_t* Weights, int32_t Taps, uint8_t* Dst,
                  int64_t Bytes) noexcept {
  verticalRow8Scalar(Rows, Weights, Taps, Dst, Bytes);
}

#endif

bool horizontalUsesWide() noexcept {
#if defined(VARNEXA_RESAMPLE_AVX2)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

void buildWideWeights(TapTable& Taps) {
  const int32_t pairs = Taps.stride / 2;
  const auto count = static_cast<int32_t>(Taps.first.size());
  checkMemoryRequest(int64_t{count / 2} * pairs * 8 * static_cast<int64_t>(sizeof(int32_t)));
  Taps.wide.assign(static_cast<size_t>(count / 2) * static_cast<size_t>(pairs) * 8, 0);
  for (int32_t x = 0; x + 1 < count; x += 2)
    for (int32_t t = 0; t < pairs; ++t) {
      int32_t* out = Taps.wide.data() + (static_cast<int64_t>(x / 2) * pairs + t) * 8;
      for (int32_t half = 0; half < 2; ++half) {
        const int16_t* w = Taps.weightsOf(x + half) + 2 * t;
        const auto pair = static_cast<int32_t>(static_cast<uint16_t>(w[0]) | (uint32_t{static_cast<uint16_t>(w[1])} << 16));
        std::fill_n(out + 4 * half, 4, pair);
      }
    }
}

}  // namespace detail

using detail::buildContributors;
using detail::rowOf;
using detail::kWeightShift;
using detail::resampleKernelOf;
using detail::ResampleKernel;
using detail::TapTable;

namespace {

// ---- helpers ----------------------------------------------------------------------

using detail::rowsStable;


template <typename Pointer>
std::vector<Pointer> allRows(TVXBitmap& Bitmap) {
  std::vector<Pointer> rows(static_cast<size_t>(Bitmap.Height()));
  for (int32_t y = 0; y < Bitmap.Height(); ++y) rows[static_cast<size_t>(y)] = rowOf<Pointer>(Bitmap, y);
  return rows;
}


bool isWICFilter(TResampleFilter Filter) { return Filter >= rfWICNearestNeighbor && Filter <= rfWICFant; }

// Formats the area-integrating engines serve, source and destination alike.
bool areaEngineServes(TVXPixelFormat SrcFormat, TVXPixelFormat DstFormat) {
  if (SrcFormat != DstFormat) return false;
  return SrcFormat == vx8g || SrcFormat == vx24RGB || SrcFormat == vx32RGB || SrcFormat == vx16g ||
         SrcFormat == vx48RGB;
}

// The platform's imaging-component scaler is not available here; its four
// modes are served by our own engines of the same character:
// - nearest neighbour: the nearest-pixel stretch (rfNone here; callers
//   stretch directly when the formats match, else after the conversion to
//   vx24RGB);
// - linear: the fast linear engines (rfFastLinear);
// - cubic: the area-integrating engine with cubic weights (rfBicubic) where
//   it serves the formats, else the Mitchell kernel;
// - fant, an area average: the area-integrating engine with linear weights
//   (rfBilinear) where it serves the formats, else the triangle kernel (which
//   averages when reducing and interpolates linearly when enlarging); for
//   bilevel sources the bilevel linear engine, which averages areas when
//   reducing.
TResampleFilter wicSubstitute(TResampleFilter Filter, TVXPixelFormat SrcFormat, TVXPixelFormat DstFormat) {
  const bool area = areaEngineServes(SrcFormat, DstFormat);
  switch (Filter) {
    case rfWICNearestNeighbor:
      return rfNone;
    case rfWICLinear:
      return rfFastLinear;
    case rfWICCubic:
      return area ? rfBicubic : rfMitchell;
    case rfWICFant:
      if (SrcFormat == vx1g) return rfBilinear;
      return area ? rfBilinear : rfTriangle;
    default:
      return Filter;
  }
}

// Src as a new vx24RGB image of its size.
std::unique_ptr<TVXBitmap> copyAs24(TVXBitmap& Src) {
  auto copy = std::make_unique<TVXBitmap>();
  if (!copy->Allocate(Src.Width(), Src.Height(), vx24RGB)) throw EOutOfMemory("Out of memory");
  copy->CopyAndConvertFormat(&Src);
  return copy;
}

void makeDst24(TVXBitmap& Dst) {
  if (Dst.PixelFormat() == vx24RGB) return;
  if (!Dst.SetPixelFormat(vx24RGB) || Dst.PixelFormat() != vx24RGB) throw EOutOfMemory("Out of memory");
}

bool isEmpty(TVXBitmap& Bitmap) { return Bitmap.Width() <= 0 || Bitmap.Height() <= 0; }

// Progress of one pass: sent only when the percentage changes.
struct ProgressSink {
  const TVXProgressEvent* handler = nullptr;
  TObject* sender = nullptr;
  int32_t last = -1;
  void report(double value) {
    if (!handler || !*handler) return;
    const auto per = static_cast<int32_t>(Trunc(value));
    if (per == last) return;
    last = per;
    (*handler)(sender, per);
  }
};

// ---- the 24-bit kernel engine --------------------------------------------------------

// The vertical pass of the byte engines: destination row y of Bytes bytes
// from the rows of the intermediate plane, written where dstRow(y) points,
// then handed to finishRow(y). With Threads > 1 the destination rows are
// shared out in bands (every row is computed the same way whoever computes
// it, so the result equals the single-threaded one); worker 0 reports
// progress as Trunc((Base + Threads * y + 1) * per1).
template <typename PlaneRow, typename DstRow, typename FinishRow>
void verticalPassBytes(const TapTable& V, int32_t DstH, int64_t Bytes, int32_t Threads, PlaneRow planeRow,
                       DstRow dstRow, FinishRow finishRow, ProgressSink* Progress, int32_t Base, double per1) {
  auto band = [&, Threads](int32_t First, int32_t Count, bool Reports) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(V.stride));
    for (int32_t y = First; y < First + Count; ++y) {
      const int32_t first = V.first[static_cast<size_t>(y)];
      const int32_t taps = V.taps[static_cast<size_t>(y)];
      for (int32_t k = 0; k < taps; ++k) rows[static_cast<size_t>(k)] = planeRow(first + k);
      detail::verticalRow8(rows.data(), V.weightsOf(y), taps, dstRow(y), Bytes);
      finishRow(y);
      if (Reports && Progress) Progress->report((Base + static_cast<double>(Threads) * y + 1) * per1);
    }
  };
  if (Threads <= 1) {
    band(0, DstH, true);
    return;
  }
  TVXThreadPool pool;
  const std::vector<RowBand> bands = splitRowsIntoBands(DstH, Threads);
  for (size_t i = 0; i < bands.size(); ++i) {
    const RowBand b = bands[i];
    pool.Add(std::make_unique<FunctionExecutor>(true, [band, b, i] { band(b.First, b.Count, i == 0); }));
  }
  pool.Join();
}

const auto noFinish = [](int32_t) {};

void resampleKernel24(TVXBitmap& Src, TVXBitmap& Dst, const ResampleKernel& Kernel,
                      const TVXProgressEvent& OnProgress, TObject* Sender) {
  const int32_t sw = Src.Width();
  const int32_t sh = Src.Height();
  const int32_t dw = Dst.Width();
  const int32_t dh = Dst.Height();
  const double per1 = 100.0 / (sh + dh + 0.5);

  TVXWorkBitmap work(dw, sh, 24);
  int32_t lastPercentage = -1;
  {
    TapTable h = buildContributors(sw, dw, Kernel);
    if (detail::horizontalUsesWide()) detail::buildWideWeights(h);
    const bool srcStable = rowsStable(Src);
    const int32_t count = srcStable ? std::max(1, VXGetThreadCount(sw, sh)) : 1;
    std::vector<const uint8_t*> srcRows;
    if (srcStable) srcRows = allRows<const uint8_t*>(Src);
    TResampleHorizSharedFields shared;
    shared.ThreadsCount = count;
    shared.DstWidth = dw;
    shared.contrib = &h.lists;
    shared.Src = &Src;
    shared.Work = &work;
    shared.per1 = per1;
    shared.OnProgress = OnProgress;
    shared.Sender = Sender;
    shared.taps = &h;
    shared.srcRows = srcStable ? &srcRows : nullptr;
    TVXThreadPool pool;
    const std::vector<RowBand> bands = splitRowsIntoBands(sh, count);
    for (size_t i = 0; i < bands.size(); ++i)
      pool.Add(std::make_unique<TResampleHorizThread>(count > 1, bands[i].First, bands[i].Count, shared,
                                                      static_cast<int32_t>(i)));
    pool.WaitFor();
    lastPercentage = static_cast<TResampleHorizThread*>(pool.Threads(0))->percentage;
    pool.Join();
  }

  const TapTable v = buildContributors(sh, dh, Kernel);
  ProgressSink progress{&OnProgress, Sender, lastPercentage};
  const auto planeRow = [&work](int32_t row) -> const uint8_t* { return work.GetScanline(row); };
  if (rowsStable(Dst)) {
    // The vertical pass is shared out among threads as well (an addition to
    // the horizontal split; the rows come out the same).
    const std::vector<uint8_t*> dstRows = allRows<uint8_t*>(Dst);
    const int32_t threads = std::max(1, VXGetThreadCount(dw, dh));
    verticalPassBytes(v, dh, int64_t{dw} * 3, threads, planeRow,
                      [&dstRows](int32_t y) { return dstRows[static_cast<size_t>(y)]; }, noFinish, &progress, sh,
                      per1);
  } else {
    verticalPassBytes(v, dh, int64_t{dw} * 3, 1, planeRow, [&Dst](int32_t y) { return rowOf<uint8_t*>(Dst, y); },
                      noFinish, &progress, sh, per1);
  }
}

// ---- the 8-bit, bilevel and 16-bit kernel engines -----------------------------------

void horizontalRow8(const uint8_t* Src, uint8_t* Dst, const TapTable& H, int32_t DstWidth) {
  for (int32_t x = 0; x < DstWidth; ++x) {
    const uint8_t* p = Src + H.first[static_cast<size_t>(x)];
    const int16_t* w = H.weightsOf(x);
    const int32_t n = H.taps[static_cast<size_t>(x)];
    int32_t sum = 0;
    for (int32_t k = 0; k < n; ++k) sum += w[k] * p[k];
    Dst[x] = static_cast<uint8_t>(std::clamp(sum >> kWeightShift, 0, 255));
  }
}

// One-byte samples (vx8g, vx8p, alpha channels), or with Bilevel a vx1g
// source read as 0 and 255 into a vx24RGB grey destination.
void resampleKernelBytes(TVXBitmap& Src, TVXBitmap& Dst, const ResampleKernel& Kernel, bool Bilevel) {
  const int32_t sw = Src.Width();
  const int32_t sh = Src.Height();
  const int32_t dw = Dst.Width();
  const int32_t dh = Dst.Height();
  TVXMask plane;
  plane.AllocateBits(dw, sh, 8);
  {
    const TapTable h = buildContributors(sw, dw, Kernel);
    std::vector<uint8_t> expanded(Bilevel ? static_cast<size_t>(sw) : 0);
    for (int32_t y = 0; y < sh; ++y) {
      const auto* row = rowOf<const uint8_t*>(Src, y);
      if (Bilevel) {
        for (int32_t x = 0; x < sw; ++x)
          expanded[static_cast<size_t>(x)] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        row = expanded.data();
      }
      horizontalRow8(row, plane.GetScanLine(y), h, dw);
    }
  }
  const TapTable v = buildContributors(sh, dh, Kernel);
  const auto planeRow = [&plane](int32_t row) -> const uint8_t* { return plane.GetScanLine(row); };
  if (!Bilevel) {
    verticalPassBytes(v, dh, dw, 1, planeRow, [&Dst](int32_t y) { return rowOf<uint8_t*>(Dst, y); }, noFinish,
                      nullptr, 0, 0.0);
    return;
  }
  std::vector<uint8_t> grey(static_cast<size_t>(dw));
  const auto greyToDst = [&grey, &Dst, dw](int32_t y) {
    auto* out = rowOf<uint8_t*>(Dst, y);
    for (int32_t x = 0; x < dw; ++x) std::memset(out + 3 * static_cast<int64_t>(x), grey[static_cast<size_t>(x)], 3);
  };
  verticalPassBytes(v, dh, dw, 1, planeRow, [&grey](int32_t) { return grey.data(); }, greyToDst, nullptr, 0, 0.0);
}

void resampleKernel16(TVXBitmap& Src, TVXBitmap& Dst, const ResampleKernel& Kernel) {
  const int32_t sw = Src.Width();
  const int32_t sh = Src.Height();
  const int32_t dw = Dst.Width();
  const int32_t dh = Dst.Height();
  const auto clampWord = [](int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); };
  TVXWorkBitmap work(dw, sh, 16);
  {
    const TapTable h = buildContributors(sw, dw, Kernel);
    for (int32_t y = 0; y < sh; ++y) {
      const auto* row = rowOf<const uint16_t*>(Src, y);
      uint16_t* out = work.GetPWord(y, 0);
      for (int32_t x = 0; x < dw; ++x) {
        const uint16_t* p = row + h.first[static_cast<size_t>(x)];
        const int16_t* w = h.weightsOf(x);
        const int32_t n = h.taps[static_cast<size_t>(x)];
        int64_t sum = 0;
        for (int32_t k = 0; k < n; ++k) sum += int64_t{w[k]} * p[k];
        out[x] = clampWord(sum >> kWeightShift);
      }
    }
  }
  const TapTable v = buildContributors(sh, dh, Kernel);
  std::vector<int64_t> acc(static_cast<size_t>(dw));
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t first = v.first[static_cast<size_t>(y)];
    const int32_t taps = v.taps[static_cast<size_t>(y)];
    const int16_t* w = v.weightsOf(y);
    std::fill(acc.begin(), acc.end(), 0);
    for (int32_t k = 0; k < taps; ++k) {
      const uint16_t* r = work.GetPWord(first + k, 0);
      const int64_t wk = w[k];
      for (int32_t x = 0; x < dw; ++x) acc[static_cast<size_t>(x)] += wk * r[x];
    }
    auto* out = rowOf<uint16_t*>(Dst, y);
    for (int32_t x = 0; x < dw; ++x) out[x] = clampWord(acc[static_cast<size_t>(x)] >> kWeightShift);
  }
}

// The box kernel (rfNearest) takes a single source pixel, with the whole
// weight, for every destination pixel when neither side shrinks; the engines
// then give that pixel unchanged, so it is copied straight away. False when
// the box spans several pixels somewhere: the engine is to run.
bool copyBoxSingleTaps(TVXBitmap& Src, TVXBitmap& Dst, int32_t Bits, detail::NearestLayout Layout,
                       const TVXProgressEvent& OnProgress, TObject* Sender) {
  const std::vector<int32_t> columns = detail::boxSingleTaps(Src.Width(), Dst.Width());
  if (columns.empty()) return false;
  const std::vector<int32_t> rows = detail::boxSingleTaps(Src.Height(), Dst.Height());
  if (rows.empty()) return false;
  detail::copyNearest(Src, Dst, Bits, Layout, columns, rows, OnProgress, Sender);
  return true;
}

void runKernel24(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter Filter, const ResampleKernel& Kernel,
                 const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Filter == rfNearest && copyBoxSingleTaps(Src, Dst, 24, detail::NearestLayout::Same, OnProgress, Sender)) return;
  resampleKernel24(Src, Dst, Kernel, OnProgress, Sender);
}

void runKernelBytes(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter Filter, const ResampleKernel& Kernel,
                    bool Bilevel) {
  if (Filter == rfNearest &&
      copyBoxSingleTaps(Src, Dst, Bilevel ? 1 : 8,
                        Bilevel ? detail::NearestLayout::BilevelToGrey : detail::NearestLayout::Same, {}, nullptr))
    return;
  resampleKernelBytes(Src, Dst, Kernel, Bilevel);
}

void runKernel16(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter Filter, const ResampleKernel& Kernel) {
  if (Filter == rfNearest && copyBoxSingleTaps(Src, Dst, 16, detail::NearestLayout::Same, {}, nullptr)) return;
  resampleKernel16(Src, Dst, Kernel);
}

}  // namespace

// ---- the horizontal worker ---------------------------------------------------------

TResampleHorizThread::TResampleHorizThread(bool useThread, int32_t startY_, int32_t rowCount_,
                                           const TResampleHorizSharedFields& sharedFields_, int32_t threadIndex_)
    : TVXExecutor(useThread),
      sharedFields(sharedFields_),
      startY(startY_),
      rowCount(rowCount_),
      threadIndex(threadIndex_) {}

void TResampleHorizThread::Execute() {
  const TResampleHorizSharedFields& s = sharedFields;
  if (!s.taps || !s.Work || !s.Src || rowCount <= 0) return;
  const int32_t srcWidth = s.Src->Width();
  std::vector<int16_t> scratch(detail::horizontalScratchSize(srcWidth));
  for (int32_t y = startY; y < startY + rowCount; ++y) {
    const uint8_t* src = s.srcRows ? (*s.srcRows)[static_cast<size_t>(y)] : rowOf<const uint8_t*>(*s.Src, y);
    // The next row is fetched into the cache while this one is read.
    const uint8_t* next =
        s.srcRows && y + 1 < startY + rowCount ? (*s.srcRows)[static_cast<size_t>(y) + 1] : nullptr;
    detail::horizontalRow24(src, srcWidth, s.Work->GetScanline(y), *s.taps, s.DstWidth, scratch.data(), next);
    if (threadIndex == 0 && s.OnProgress) {
      const auto per = static_cast<int32_t>(Trunc((static_cast<double>(s.ThreadsCount) * y + 1) * s.per1));
      if (per != percentage) {
        percentage = per;
        DoProgress();
      }
    }
  }
}

void TResampleHorizThread::DoProgress() {
  if (sharedFields.OnProgress) sharedFields.OnProgress(sharedFields.Sender, percentage);
}

// ---- entry points --------------------------------------------------------------------

void VXResampleSinglePixel(TVXBitmap* Src, TVXBitmap* Dst) {
  if (!Src || !Dst || isEmpty(*Src) || isEmpty(*Dst)) return;
  const TVXPixelFormat sf = Src->PixelFormat();
  const TVXPixelFormat df = Dst->PixelFormat();
  if (df == vxnull || sf == vxnull) return;
  if (df == vx1g) {
    const bool white = sf == vx1g ? Src->GetPixels_vx1g(0, 0) : Src->GetPixels(0, 0) != TRGB{};
    Dst->Fill(white ? 1.0 : 0.0);
    return;
  }
  const int32_t bytes = VXBitsPerPixelOf(df) / 8;
  uint8_t pixel[8] = {};
  if (sf == df) {
    std::memcpy(pixel, rowOf<const uint8_t*>(*Src, 0), static_cast<size_t>(bytes));
  } else {
    // Through the destination's own conversion of the colour.
    if (df == vx8p) return;
    Dst->SetPixels(0, 0, Src->GetPixels(0, 0));
    std::memcpy(pixel, rowOf<const uint8_t*>(*Dst, 0), static_cast<size_t>(bytes));
  }
  const int32_t dw = Dst->Width();
  std::vector<uint8_t> run(static_cast<size_t>(dw) * static_cast<size_t>(bytes));
  for (int32_t x = 0; x < dw; ++x)
    std::memcpy(run.data() + static_cast<size_t>(x) * static_cast<size_t>(bytes), pixel, static_cast<size_t>(bytes));
  for (int32_t y = 0; y < Dst->Height(); ++y) std::memcpy(rowOf<uint8_t*>(*Dst, y), run.data(), run.size());
  if (sf == vx8p) Src->CopyPaletteTo(Dst);
  Dst->Changed();
}

void _ResampleEx(TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, TResampleFilter Filter,
                 const TVXProgressEvent& OnProgress, TObject* Sender, const TRect* DstRect) {
  if (!Src || !Dst || isEmpty(*Src) || isEmpty(*Dst)) return;
  if (Src->Width() == 1 && Src->Height() == 1) {
    VXResampleSinglePixel(Src, Dst);
    return;
  }
  const TVXPixelFormat sf = Src->PixelFormat();
  const TVXPixelFormat df = Dst->PixelFormat();
  if (isWICFilter(Filter)) {
    Filter = wicSubstitute(Filter, sf, df);
    if (Filter == rfNone && sf == df) {
      _VXBmpStretchEx(Src, Dst, OnProgress, Sender);
      return;
    }
  }
  if (Filter == rfBilinear || Filter == rfBicubic) {
    const bool bicubic = Filter == rfBicubic;
    if (sf == df && (sf == vx8g || sf == vx24RGB || sf == vx32RGB)) {
      VXResampleAreaInterpolated(Src, Dst, SrcAlpha, bicubic, OnProgress, Sender);
      return;
    }
    if (sf == df && (sf == vx48RGB || sf == vx16g)) {
      VXResampleAreaInterpolated16(Src, Dst, bicubic, OnProgress, Sender);
      return;
    }
    Filter = VXGetGlobalSettings()->DefaultResampleFilter;
  }
  if (sf == vx8g && df == vx8g) {
    VXResampleByFilter(Src, Dst, Filter, nullptr);
    return;
  }
  if (sf == vx16g && df == vx16g) {
    VXResampleByFilter16(Src, Dst, Filter);
    return;
  }

  std::unique_ptr<TVXBitmap> copy;
  TVXBitmap* source = Src;
  if (sf != vx24RGB) {
    copy = copyAs24(*Src);
    source = copy.get();
  }
  makeDst24(*Dst);
  // Whatever DefaultResampleFilter holds, each value reaches the engine that
  // serves it; only the kernel filters index the kernel table.
  if (isWICFilter(Filter)) Filter = wicSubstitute(Filter, vx24RGB, vx24RGB);
  switch (Filter) {
    case rfNone:
      _VXBmpStretchEx(source, Dst, OnProgress, Sender);
      return;
    case rfBilinear:
    case rfBicubic:
      VXResampleAreaInterpolated(source, Dst, SrcAlpha, Filter == rfBicubic, OnProgress, Sender);
      return;
    case rfFastLinear:
      VXResampleFastLinear(source, Dst, Sender, OnProgress, DstRect);
      return;
    case rfProjectBW:
    case rfProjectWB:
      VXResampleProject(source, Dst, Filter == rfProjectWB, OnProgress, Sender);
      return;
    default:
      break;
  }
  if (const ResampleKernel* kernel = resampleKernelOf(Filter))
    runKernel24(*source, *Dst, Filter, *kernel, OnProgress, Sender);
}

namespace {

// The common front of the one-channel variants: serves the filters that are
// not kernels (FastLinear runs the fast linear engine of the plane's depth)
// and a 1 x 1 source. True when the call is done; otherwise the kernel of
// Filter is to run.
template <class FastLinear>
bool servePlaneFilter(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter& Filter, FastLinear fastLinear) {
  const TVXPixelFormat sf = Src->PixelFormat();
  const TVXPixelFormat df = Dst->PixelFormat();
  if (isWICFilter(Filter)) Filter = wicSubstitute(Filter, sf, df);
  switch (Filter) {
    case rfBilinear:
    case rfBicubic:
      _ResampleEx(Src, Dst, Src->HasAlphaChannel() ? Src->GetAlphaChannelOpt() : nullptr, Filter, {}, nullptr,
                  nullptr);
      return true;
    case rfFastLinear:
    case rfProjectBW:
    case rfProjectWB:
      fastLinear();
      return true;
    case rfNone:
      if (sf == df && !isEmpty(*Src) && !isEmpty(*Dst)) _VXBmpStretchEx(Src, Dst, {}, nullptr);
      return true;
    default:
      break;
  }
  if (isEmpty(*Src) || isEmpty(*Dst)) return true;
  if (Src->Width() == 1 && Src->Height() == 1) {
    VXResampleSinglePixel(Src, Dst);
    return true;
  }
  return false;
}

}  // namespace

void VXResampleByFilter(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter, const TRect* DstRect) {
  if (!Src || !Dst) return;
  if (servePlaneFilter(Src, Dst, Filter, [&] { VXResampleFastLinear8(Src, Dst, nullptr, {}, DstRect); })) return;
  const ResampleKernel* kernel = resampleKernelOf(Filter);
  const auto oneByte = [](TVXPixelFormat f) { return f == vx8g || f == vx8p; };
  if (!kernel || !oneByte(Src->PixelFormat()) || !oneByte(Dst->PixelFormat())) return;
  runKernelBytes(*Src, *Dst, Filter, *kernel, false);
}

void VXResampleByFilter16(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter) {
  if (!Src || !Dst) return;
  if (servePlaneFilter(Src, Dst, Filter, [&] { VXResampleFastLinear16(Src, Dst, nullptr, {}); })) return;
  const ResampleKernel* kernel = resampleKernelOf(Filter);
  if (!kernel || Src->PixelFormat() != vx16g || Dst->PixelFormat() != vx16g) return;
  runKernel16(*Src, *Dst, Filter, *kernel);
}

void _Resample1BitEx(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter) {
  if (!Src || !Dst) return;
  if (isWICFilter(Filter)) Filter = wicSubstitute(Filter, vx1g, Dst->PixelFormat());
  switch (Filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic:
      VXResample1BitLinear(Src, Dst, nullptr, {});
      return;
    case rfProjectBW:
    case rfProjectWB:
      VXResampleProject1Bit(Src, Dst, Filter == rfProjectWB, {}, nullptr);
      return;
    case rfNone:
      // Nearest pixels: straight into a bilevel destination, through a
      // vx24RGB copy into a colour one.
      if (isEmpty(*Src) || isEmpty(*Dst)) return;
      if (Dst->PixelFormat() == Src->PixelFormat()) {
        _VXBmpStretchEx(Src, Dst, {}, nullptr);
      } else if (Dst->PixelFormat() == vx24RGB) {
        const auto copy = copyAs24(*Src);
        _VXBmpStretchEx(copy.get(), Dst, {}, nullptr);
      }
      return;
    default:
      break;
  }
  if (isEmpty(*Src) || isEmpty(*Dst)) return;
  if (Src->Width() == 1 && Src->Height() == 1) {
    VXResampleSinglePixel(Src, Dst);
    return;
  }
  const ResampleKernel* kernel = resampleKernelOf(Filter);
  if (!kernel || Src->PixelFormat() != vx1g || Dst->PixelFormat() != vx24RGB) return;
  runKernelBytes(*Src, *Dst, Filter, *kernel, true);
}

void detail::runKernelEngine(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter Filter) {
  const ResampleKernel* kernel = resampleKernelOf(Filter);
  if (!kernel) throw EVXException("The filter has no kernel");
  switch (Src.PixelFormat()) {
    case vx24RGB:
      resampleKernel24(Src, Dst, *kernel, {}, nullptr);
      return;
    case vx8g:
    case vx8p:
      resampleKernelBytes(Src, Dst, *kernel, false);
      return;
    case vx1g:
      resampleKernelBytes(Src, Dst, *kernel, true);
      return;
    case vx16g:
      resampleKernel16(Src, Dst, *kernel);
      return;
    default:
      throw EVXException("The kernel engines do not serve this pixel format");
  }
}

}  // namespace varnexa
