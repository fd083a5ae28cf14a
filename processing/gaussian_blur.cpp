// Gaussian blur by an integer kernel, rows first, then columns.
//
// Both passes come down to one operation on runs of bytes: out[i] = (32768 +
// k0 x c[i] + sum over j = 1..h of k(j) x (plus_j[i] + minus_j[i])) >> 16,
// where the plus and minus runs are the neighbours j steps away on either
// side. Along a row they are the row itself shifted by j pixels (the row is
// first copied between h repeated end pixels on each side); across rows
// they are other rows. The kernel is symmetric, so each pair of neighbours
// is added before it is weighed, and pairs of such sums meet their two
// weights in one 16-bit multiply-add. Every sum is exact in 32 bits, so the
// vector forms give the scalar result to the bit.
//
// The column pass works on strips of a few kilobytes: each strip walks down
// the image keeping the last 2h + 1 rows of the strip (as the row pass left
// them) in a ring, from which every output row is made and written back in
// place. Rows are shared out over threads in the first pass, strips in the
// second.

#include "processing/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define VARNEXA_BLUR_AVX2 1
#include <immintrin.h>
#endif

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

GaussianKernel VXBuildGaussianKernel(double Radius) {
  GaussianKernel kernel;
  if (!(Radius > 0.0)) {
    kernel.FloatWeights[100] = 1.0f;
    kernel.Weights[100] = 65536;
    return kernel;
  }
  float sum = 0.0f;
  for (int32_t i = -100; i <= 100; ++i) {
    const double t = i / Radius;
    kernel.FloatWeights[i + 100] = static_cast<float>(std::exp(-(t * t) / 2.0));
    sum += kernel.FloatWeights[i + 100];
  }
  for (int32_t i = 0; i < 201; ++i)
    kernel.Weights[i] = static_cast<int32_t>(Round(static_cast<double>(kernel.FloatWeights[i]) * 65536.0 / sum));
  int32_t h = 100;
  while (h > 1 && kernel.at(h) == 0 && kernel.at(-h) == 0) --h;
  kernel.h = h;
  return kernel;
}

namespace {

// ---- the run operation -----------------------------------------------------------------

constexpr int32_t kMaxTaps = 100;

// The kernel as the run operation uses it: the centre weight cut into
// parts that fit a signed 16-bit factor, then the side weights, in pairs.
struct Taps {
  int32_t h = 1;
  int32_t weights[kMaxTaps + 1] = {};  // k(0) .. k(h)
  // Each term is a source (0: the centre, j: the pair j) with its weight;
  // terms go two by two into the multiply-add, an odd one with a zero.
  int32_t termSource[kMaxTaps + 8] = {};
  int32_t termWeight[kMaxTaps + 8] = {};
  int32_t terms = 0;
  // Whether the vector forms apply: a symmetric kernel (always, as built).
  bool vector = true;
  // The integer kernel as given, for the asymmetric fallback.
  const GaussianKernel* kernel = nullptr;
};

Taps tapsOf(const GaussianKernel& Kernel) {
  Taps t;
  t.kernel = &Kernel;
  t.h = std::clamp(Kernel.h, 1, kMaxTaps);
  for (int32_t j = 0; j <= t.h; ++j) {
    t.weights[j] = Kernel.at(j);
    if (j > 0 && Kernel.at(-j) != Kernel.at(j)) t.vector = false;
    if (Kernel.at(j) < 0 || Kernel.at(j) > 65536 || (j > 0 && Kernel.at(j) > 32767)) t.vector = false;
  }
  if (!t.vector) return t;
  int32_t centre = t.weights[0];
  do {
    const int32_t part = std::min(centre, 32767);
    t.termSource[t.terms] = 0;
    t.termWeight[t.terms++] = part;
    centre -= part;
  } while (centre > 0);
  for (int32_t j = 1; j <= t.h; ++j) {
    t.termSource[t.terms] = j;
    t.termWeight[t.terms++] = t.weights[j];
  }
  if (t.terms % 2 != 0) {
    t.termSource[t.terms] = 0;
    t.termWeight[t.terms++] = 0;
  }
  return t;
}

// Where the run operation reads: the centre run and, for j = 1..h, the
// runs j steps ahead and behind.
struct Sources {
  const uint8_t* centre = nullptr;
  const uint8_t* plus[kMaxTaps + 1] = {};
  const uint8_t* minus[kMaxTaps + 1] = {};
};

inline uint8_t finishValue(int64_t Acc) noexcept {
  // The weights add up to about 65536, so the result stays in a byte; the
  // bound only guards the rounding of a few weights upward.
  return static_cast<uint8_t>(std::min<int64_t>(Acc >> 16, 255));
}

void runScalar(const Taps& T, const Sources& S, uint8_t* Dest, int64_t From, int64_t To) noexcept {
  if (!T.vector) {
    const GaussianKernel& k = *T.kernel;
    for (int64_t i = From; i < To; ++i) {
      int64_t acc = 32768 + int64_t{k.at(0)} * S.centre[i];
      for (int32_t j = 1; j <= T.h; ++j)
        acc += int64_t{k.at(j)} * S.plus[j][i] + int64_t{k.at(-j)} * S.minus[j][i];
      Dest[i] = finishValue(acc);
    }
    return;
  }
  for (int64_t i = From; i < To; ++i) {
    int32_t acc = 32768 + T.weights[0] * S.centre[i];
    for (int32_t j = 1; j <= T.h; ++j) acc += T.weights[j] * (S.plus[j][i] + S.minus[j][i]);
    Dest[i] = finishValue(acc);
  }
}

#if defined(__SSE2__)

// The two weights of a pair of terms as one 32-bit factor pair.
inline int32_t pairFactor(const Taps& T, int32_t t) noexcept {
  return static_cast<int32_t>((static_cast<uint32_t>(T.termWeight[t + 1]) << 16) |
                              (static_cast<uint32_t>(T.termWeight[t]) & 0xFFFFu));
}

// Sixteen outputs at a time.
int64_t runSse2(const Taps& T, const Sources& S, uint8_t* Dest, int64_t Count) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(32768);
  int64_t i = 0;
  for (; i + 16 <= Count; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.centre + i));
    const __m128i cLo = _mm_unpacklo_epi8(c, zero);
    const __m128i cHi = _mm_unpackhi_epi8(c, zero);
    __m128i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int32_t t = 0; t < T.terms; t += 2) {
      __m128i v[2][2];
      for (int32_t u = 0; u < 2; ++u) {
        const int32_t j = T.termSource[t + u];
        if (j == 0) {
          v[u][0] = cLo;
          v[u][1] = cHi;
        } else {
          const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.plus[j] + i));
          const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.minus[j] + i));
          v[u][0] = _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(m, zero));
          v[u][1] = _mm_add_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(m, zero));
        }
      }
      const __m128i w = _mm_set1_epi32(pairFactor(T, t));
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(v[0][0], v[1][0]), w));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(v[0][0], v[1][0]), w));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(v[0][1], v[1][1]), w));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(v[0][1], v[1][1]), w));
    }
    // Every sum lies in 0 .. 255 after the shift, so the signed packs keep it.
    const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(a0, 16), _mm_srai_epi32(a1, 16));
    const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(a2, 16), _mm_srai_epi32(a3, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}

#endif

#if defined(VARNEXA_BLUR_AVX2)

// Sixteen bytes as words.
__attribute__((target("avx2"))) inline __m256i widen(const uint8_t* p) noexcept {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Thirty-two outputs at a time.
__attribute__((target("avx2"))) int64_t runAvx2(const Taps& T, const Sources& S, uint8_t* Dest,
                                                 int64_t Count) noexcept {
  const __m256i half = _mm256_set1_epi32(32768);
  int64_t i = 0;
  for (; i + 32 <= Count; i += 32) {
    const __m256i c0 = widen(S.centre + i);
    const __m256i c1 = widen(S.centre + i + 16);
    __m256i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int32_t t = 0; t < T.terms; t += 2) {
      __m256i v[2][2];
      for (int32_t u = 0; u < 2; ++u) {
        const int32_t j = T.termSource[t + u];
        if (j == 0) {
          v[u][0] = c0;
          v[u][1] = c1;
        } else {
          v[u][0] = _mm256_add_epi16(widen(S.plus[j] + i), widen(S.minus[j] + i));
          v[u][1] = _mm256_add_epi16(widen(S.plus[j] + i + 16), widen(S.minus[j] + i + 16));
        }
      }
      const __m256i w = _mm256_set1_epi32(pairFactor(T, t));
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi16(v[0][0], v[1][0]), w));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi16(v[0][0], v[1][0]), w));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi16(v[0][1], v[1][1]), w));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi16(v[0][1], v[1][1]), w));
    }
    // The unpacks and packs both work within 128-bit lanes, so the words
    // come out in order; the bytes then need the lanes' halves reordered.
    const __m256i lo = _mm256_packs_epi32(_mm256_srai_epi32(a0, 16), _mm256_srai_epi32(a1, 16));
    const __m256i hi = _mm256_packs_epi32(_mm256_srai_epi32(a2, 16), _mm256_srai_epi32(a3, 16));
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest + i), bytes);
  }
  return i;
}

bool haveAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

#endif

// Dest[0 .. Count) from the sources; Dest may be none of the sources.
void runBlur(const Taps& T, const Sources& S, uint8_t* Dest, int64_t Count) noexcept {
  int64_t done = 0;
  if (T.vector) {
#if defined(VARNEXA_BLUR_AVX2)
    if (haveAvx2()) done = runAvx2(T, S, Dest, Count);
#endif
#if defined(__SSE2__)
    if (Count - done >= 16) {
      Sources rest = S;
      rest.centre += done;
      for (int32_t j = 1; j <= T.h; ++j) {
        rest.plus[j] += done;
        rest.minus[j] += done;
      }
      done += runSse2(T, rest, Dest + done, Count - done);
    }
#endif
  }
  runScalar(T, S, Dest, done, Count);
}

// ---- the row pass ------------------------------------------------------------------------

// Blurs Count pixels of Channels bytes along the run, from Source into Dest
// (which may be the same), through Padded ((Count + 2h) x Channels bytes).
void blurAlong(const Taps& T, const uint8_t* Source, uint8_t* Dest, int32_t Count, int32_t Channels,
               std::vector<uint8_t>& Padded) {
  const auto ch = static_cast<size_t>(Channels);
  const auto h = static_cast<size_t>(T.h);
  Padded.resize((static_cast<size_t>(Count) + 2 * h) * ch);
  uint8_t* p = Padded.data();
  for (size_t k = 0; k < h; ++k) std::memcpy(p + k * ch, Source, ch);
  std::memcpy(p + h * ch, Source, static_cast<size_t>(Count) * ch);
  const uint8_t* last = Source + (static_cast<size_t>(Count) - 1) * ch;
  for (size_t k = 0; k < h; ++k) std::memcpy(p + (h + static_cast<size_t>(Count) + k) * ch, last, ch);
  Sources s;
  s.centre = p + h * ch;
  for (int32_t j = 1; j <= T.h; ++j) {
    s.plus[j] = s.centre + static_cast<size_t>(j) * ch;
    s.minus[j] = s.centre - static_cast<size_t>(j) * ch;
  }
  runBlur(T, s, Dest, static_cast<int64_t>(Count) * Channels);
}

// ---- the area engine -------------------------------------------------------------------

// The part of a bitmap a blur works on: rows First .. First + Rows - 1,
// bytes Offset .. Offset + Bytes - 1 of each (Channels bytes a pixel).
struct Area {
  TVXBitmap* bitmap = nullptr;
  int32_t firstRow = 0;
  int32_t rows = 0;
  int64_t offset = 0;
  int32_t pixels = 0;
  int32_t channels = 1;
  // Row pointers taken beforehand when rows stay in place; otherwise each
  // row is asked for when used (one at a time).
  std::vector<uint8_t*> rowPointers;

  int64_t bytes() const noexcept { return static_cast<int64_t>(pixels) * channels; }
  // Row r of the area (0-based) from Offset; nullptr when it cannot be had.
  uint8_t* row(int32_t r) const {
    if (!rowPointers.empty()) return rowPointers[static_cast<size_t>(r)];
    auto* line = static_cast<uint8_t*>(bitmap->ScanLine(firstRow + r));
    return line == nullptr ? nullptr : line + offset;
  }
};

// The reports of one pass: Count values, Value(n) for n = 0 .. Count - 1,
// sent in order by the calling thread as its share of the work advances.
class PassProgress {
public:
  PassProgress(const TVXProgressEvent* OnProgress, TObject* Sender, int32_t Count, std::function<int32_t(int32_t)> Value)
      : fOnProgress(OnProgress), fSender(Sender), fCount(Count), fValue(std::move(Value)) {}
  // Done of Of units of the calling thread's share are finished.
  void advance(int64_t Done, int64_t Of) {
    if (Of > 0) sendUpTo(static_cast<int32_t>(Done * fCount / Of));
  }
  void finish() { sendUpTo(fCount); }

private:
  void sendUpTo(int32_t Upto) {
    for (; fSent < Upto; ++fSent)
      if (fOnProgress != nullptr && *fOnProgress) (*fOnProgress)(fSender, fValue(fSent));
  }

  const TVXProgressEvent* fOnProgress;
  TObject* fSender;
  int32_t fCount;
  std::function<int32_t(int32_t)> fValue;
  int32_t fSent = 0;
};

// Runs Work(part, isCaller) for parts 0 .. Parts - 1: parts 1 .. on worker
// threads, part 0 in the calling thread, after the others have started.
void runParts(int32_t Parts, const std::function<void(int32_t, bool)>& Work) {
  if (Parts <= 1) {
    Work(0, true);
    return;
  }
  TVXThreadPool pool;
  for (int32_t p = 1; p < Parts; ++p) pool.Add(std::make_unique<FunctionExecutor>(true, [&Work, p] { Work(p, false); }));
  pool.Add(std::make_unique<FunctionExecutor>(false, [&Work] { Work(0, true); }));
  pool.Join();
}

// Rows of the area along their length, in place.
void rowPass(const Taps& T, const Area& A, int32_t Parts, PassProgress* Progress) {
  const std::vector<RowBand> bands = splitRowsIntoBands(A.rows, std::clamp(Parts, 1, A.rows));
  runParts(static_cast<int32_t>(bands.size()), [&](int32_t Part, bool Caller) {
    const RowBand band = bands[static_cast<size_t>(Part)];
    std::vector<uint8_t> padded;
    for (int32_t r = band.First; r < band.First + band.Count; ++r) {
      if (uint8_t* line = A.row(r)) blurAlong(T, line, line, A.pixels, A.channels, padded);
      if (Caller && Progress != nullptr) Progress->advance(r - band.First + 1, band.Count);
    }
  });
}

// Bytes From .. To - 1 of every row of the area across the rows, in place,
// keeping the rows' values in Ring until no output needs them.
void blurStrip(const Taps& T, const Area& A, int64_t From, int64_t To, std::vector<uint8_t>& Ring) {
  const int64_t width = To - From;
  const int32_t slots = std::min(2 * T.h + 1, A.rows);
  Ring.resize(static_cast<size_t>(slots) * static_cast<size_t>(width));
  auto slot = [&](int32_t r) { return Ring.data() + static_cast<size_t>(r % slots) * static_cast<size_t>(width); };
  int32_t loaded = -1;
  Sources s;
  for (int32_t o = 0; o < A.rows; ++o) {
    const int32_t need = std::min(o + T.h, A.rows - 1);
    for (; loaded < need; ) {
      ++loaded;
      const uint8_t* line = A.row(loaded);
      // A row that cannot be read counts as black; it cannot be written
      // either, so nothing else changes.
      if (line != nullptr)
        std::memcpy(slot(loaded), line + From, static_cast<size_t>(width));
      else
        std::memset(slot(loaded), 0, static_cast<size_t>(width));
    }
    s.centre = slot(o);
    for (int32_t j = 1; j <= T.h; ++j) {
      s.plus[j] = slot(std::min(o + j, A.rows - 1));
      s.minus[j] = slot(std::max(o - j, 0));
    }
    if (uint8_t* line = A.row(o)) runBlur(T, s, line + From, width);
  }
}

// The width of the strips: the ring of one strip stays within a few
// hundred kilobytes; a bitmap that maps one row at a time takes its rows
// whole, so each row is mapped once per output row.
int64_t stripWidth(const Taps& T, const Area& A) {
  if (A.rowPointers.empty()) return A.bytes();
  const int64_t slots = std::min(2 * T.h + 1, A.rows);
  const int64_t fit = (int64_t{256} * 1024 / slots) & ~int64_t{63};
  return std::clamp<int64_t>(fit, 256, std::max<int64_t>(A.bytes(), 1));
}

// The columns of the area across the rows, in place, in strips.
void columnPass(const Taps& T, const Area& A, int32_t Parts, PassProgress* Progress) {
  const int64_t strip = stripWidth(T, A);
  const int64_t strips = (A.bytes() + strip - 1) / strip;
  const auto parts = static_cast<int32_t>(std::clamp<int64_t>(Parts, 1, strips));
  runParts(parts, [&](int32_t Part, bool Caller) {
    // The strips of this part, in order.
    const int64_t first = strips * Part / parts;
    const int64_t last = strips * (Part + 1) / parts;
    std::vector<uint8_t> ring;
    for (int64_t k = first; k < last; ++k) {
      blurStrip(T, A, k * strip, std::min((k + 1) * strip, A.bytes()), ring);
      if (Caller && Progress != nullptr) Progress->advance(k - first + 1, last - first);
    }
  });
}

bool gaussianBlurRowsStayInPlace(TVXBitmap& Bitmap) { return Bitmap.Location() != vxFile && !Bitmap.IsVirtual(); }

// Prepares the row pointers and the worker count of an area of Bitmap.
int32_t prepareArea(Area& A) {
  if (!gaussianBlurRowsStayInPlace(*A.bitmap)) return 1;
  A.rowPointers.resize(static_cast<size_t>(A.rows));
  for (int32_t r = 0; r < A.rows; ++r) {
    auto* line = static_cast<uint8_t*>(A.bitmap->ScanLine(A.firstRow + r));
    A.rowPointers[static_cast<size_t>(r)] = line == nullptr ? nullptr : line + A.offset;
  }
  return std::max(1, VXGetThreadCount(A.pixels, A.rows));
}

}  // namespace

namespace detail {

void blurRun(const GaussianKernel& Kernel, const uint8_t* Source, uint8_t* Dest, int32_t Count, int32_t Stride) {
  const int32_t last = Count - 1;
  for (int32_t x = 0; x < Count; ++x) {
    int64_t acc = 32768;
    for (int32_t j = -Kernel.h; j <= Kernel.h; ++j) {
      const int32_t at = std::clamp(x + j, 0, last);
      acc += static_cast<int64_t>(Kernel.at(j)) * Source[static_cast<int64_t>(at) * Stride];
    }
    Dest[static_cast<int64_t>(x) * Stride] = finishValue(acc);
  }
}

}  // namespace detail

void VXGaussianBlurRow24(const GaussianKernel& Kernel, const TRGB* Source, TRGB* Dest, int32_t Count) {
  if (Source == nullptr || Dest == nullptr || Count < 1) return;
  std::vector<uint8_t> padded;
  blurAlong(tapsOf(Kernel), reinterpret_cast<const uint8_t*>(Source), reinterpret_cast<uint8_t*>(Dest), Count, 3,
            padded);
}

void VXGaussianBlurRow8(const GaussianKernel& Kernel, const uint8_t* Source, uint8_t* Dest, int32_t Count) {
  if (Source == nullptr || Dest == nullptr || Count < 1) return;
  std::vector<uint8_t> padded;
  blurAlong(tapsOf(Kernel), Source, Dest, Count, 1, padded);
}

void VXGaussianBlur(TVXBitmap* Bitmap, TObject* Sender, double Radius, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || !(Radius > 0.0)) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  if (width <= 0 || height <= 0) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx8g && format != vx24RGB) return;
  const GaussianKernel kernel = VXBuildGaussianKernel(Radius);
  const Taps taps = tapsOf(kernel);
  Area area;
  area.bitmap = Bitmap;
  area.rows = height;
  area.pixels = width;
  area.channels = format == vx24RGB ? 3 : 1;
  const int32_t parts = prepareArea(area);
  const double step = 100.0 / (static_cast<double>(width) + height);

  PassProgress rows(&OnProgress, Sender, height, [step](int32_t y) { return static_cast<int32_t>(Trunc(y * step)); });
  rowPass(taps, area, parts, &rows);
  rows.finish();
  PassProgress columns(&OnProgress, Sender, width, [step, height](int32_t x) {
    return static_cast<int32_t>(Trunc((static_cast<double>(x) + height) * step));
  });
  columnPass(taps, area, parts, &columns);
  columns.finish();
  Bitmap->Changed();
}

void VXGaussianBlurGrayRect(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius) {
  // A NaN radius would make every weight NaN: it is refused with the others
  // that are not above 0.
  if (Bitmap == nullptr || !(Radius > 0.0) || Bitmap->PixelFormat() != vx8g || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  x1 = std::clamp(x1, 0, width - 1);
  x2 = std::clamp(x2, 0, width - 1);
  y1 = std::clamp(y1, 0, height - 1);
  y2 = std::clamp(y2, 0, height - 1);
  if (x2 < x1 || y2 < y1) return;
  const GaussianKernel kernel = VXBuildGaussianKernel(Radius);
  const Taps taps = tapsOf(kernel);
  Area area;
  area.bitmap = Bitmap;
  area.firstRow = y1;
  area.rows = y2 - y1 + 1;
  area.offset = x1;
  area.pixels = x2 - x1 + 1;
  area.channels = 1;
  const int32_t parts = prepareArea(area);
  rowPass(taps, area, parts, nullptr);
  columnPass(taps, area, parts, nullptr);
  Bitmap->Changed();
}

}  // namespace varnexa
