// Area-integrating bilinear and bicubic resampling.
//
// The footprint of every destination pixel is cut at each source and
// destination pixel boundary. Each piece is sampled once, at its right and
// lower end, from the source interpolated bilinearly or bicubically, and
// weighted by its area; the sum divided by the footprint's area is the
// pixel. Reduction so averages every source pixel and enlargement
// interpolates, with one walk over the image.
//
// Both walks (along a row and down the columns) are laid out once, before any
// pixel is touched, as tables of pieces. Every destination row is then a
// function of the tables and of a few source rows only, so the rows can be
// shared out in bands among threads and come out the same whoever computes
// them.
//
// Where a piece's value is linear in the samples (bilinear, and bicubic when
// reducing both ways), the pieces of a destination pixel add up to fixed
// weights on a few source columns and rows: the walk becomes a separable
// filter. It runs down the columns first when reducing vertically (each
// source row is read once and summed into a row of the source's width) and
// along the rows first when enlarging vertically (each source row is
// filtered once to the destination's width, and destination rows blend
// those). Bicubic pieces clamp every cubic step, and the transparency rule
// picks colours per piece, so those walk their vertical pieces one by one.
//
// Sums are kept in doubles; rows of weight 1 are summed in integers, which
// gives the same sums exactly. Memory rows are read in place; file-backed
// and virtual images are read one row at a time into a small ring, by one
// thread.

#include "procfront/resample_area.h"
#include "procfront/resample_nearest_p.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// Boundaries closer than this count as one: the piece between them has no
// area.
constexpr double kBoundaryMargin = 0.0001;

// The cubic convolution kernel of parameter -1.
double cubicKernel(double a) noexcept {
  if (a < 0) a = -a;
  if (a <= 1.0) return a * a * a - 2.0 * a * a + 1.0;
  if (a <= 2.0) return -a * a * a + 5.0 * a * a - 8.0 * a + 4.0;
  return 0.0;
}

// The kernel's weights for the samples at -1, 0, 1 and 2 seen from t.
struct CubicWeights {
  double w0 = 0, w1 = 0, w2 = 0, w3 = 0;
};

CubicWeights cubicWeightsAt(double t) noexcept {
  return {cubicKernel(1.0 + t), cubicKernel(t), cubicKernel(1.0 - t), cubicKernel(2.0 - t)};
}

double clampTo(double v, double Lo, double Hi) noexcept {
  if (v < Lo) return Lo;
  if (v > Hi) return Hi;
  return v;
}

double cubicAt(const CubicWeights& w, double p0, double p1, double p2, double p3, double Lo, double Hi) noexcept {
  return clampTo(p0 * w.w0 + p1 * w.w1 + p2 * w.w2 + p3 * w.w3, Lo, Hi);
}

// A cubic step clamped to the sample range, written without branches so
// that loops over rows vectorise. A piece that ends at a source boundary is
// sampled at t = 1, where the weights are 0, 0, 1, 0: the value is the third
// sample itself, which the loops take directly.
template <typename T>
double cubicInRange(const CubicWeights& w, double p0, double p1, double p2, double p3) noexcept {
  constexpr double hi = std::numeric_limits<T>::max();
  double v = p0 * w.w0 + p1 * w.w1 + p2 * w.w2 + p3 * w.w3;
  v = v < 0.0 ? 0.0 : v;
  return v > hi ? hi : v;
}

// The sample range's integer nearest to v, halves to even as Round rounds.
// Adding and taking away 1.5 * 2^52 leaves no fraction bits, so the sum is
// rounded by the processor's nearest-even rule (the build does not allow
// reassociating floating-point sums); storeRow rounds by the same rule.
template <typename T>
T storedSample(double v) noexcept {
  constexpr double hi = std::numeric_limits<T>::max();
  constexpr double kRoundingShift = 6755399441055744.0;
  v = v > 0.0 ? v : 0.0;  // NaN too
  v = v < hi ? v : hi;
  return static_cast<T>(static_cast<int32_t>((v + kRoundingShift) - kRoundingShift));
}

// ---- the walks ---------------------------------------------------------------------------

// One piece of the horizontal walk: the source column it samples (as a
// sample offset and as a column), the neighbours' offsets relative to it
// (held at the row ends), the destination pixel it adds to, where in the
// source column it is sampled and its length in source pixels.
struct ColumnStep {
  ptrdiff_t off;
  ptrdiff_t acc;
  int32_t col;
  int32_t prev;
  int32_t next;
  int32_t next2;
  double fx;
  double seg;
};

// The walk over a row: a piece ends at the next source boundary when that
// comes before the next destination boundary (the source column advances),
// otherwise at the destination boundary (the destination pixel completes).
std::vector<ColumnStep> buildColumnSteps(int32_t SrcW, int32_t DstW, int32_t Channels) {
  const double xr = static_cast<double>(SrcW) / DstW;
  const size_t limit = static_cast<size_t>(SrcW) + static_cast<size_t>(DstW);
  std::vector<ColumnStep> steps;
  steps.reserve(limit);
  double pos = 0, acc = 0;
  int32_t sx = 0, dx = 0;
  while (dx < DstW && steps.size() < limit) {
    ColumnStep s{};
    s.col = sx;
    s.off = static_cast<ptrdiff_t>(sx) * Channels;
    s.acc = static_cast<ptrdiff_t>(dx) * Channels;
    s.prev = sx < 1 ? 0 : -Channels;
    s.next = sx < SrcW - 1 ? Channels : 0;
    s.next2 = sx + 1 < SrcW - 1 ? 2 * Channels : s.next;
    // The column never passes the last one, whatever the rounding of pos.
    const bool advance = kBoundaryMargin + (sx + 1) < pos + xr && sx + 1 < SrcW;
    double seg;
    if (advance) {
      s.fx = 1.0;
      seg = (sx + 1) - acc;
    } else {
      pos += xr;
      s.fx = pos - sx;
      seg = pos - acc;
    }
    acc += seg;
    s.seg = seg;
    steps.push_back(s);
    if (advance)
      ++sx;
    else
      ++dx;
  }
  return steps;
}

// One piece of the vertical walk: the source row it samples, its height in
// source rows and where in the source row it is sampled.
struct RowStep {
  int32_t sy;
  double segY;
  double fy;
  CubicWeights wy;
};

// The walk down the columns, as the horizontal one; the pieces of
// destination row y are steps[firstOf[y]] up to steps[firstOf[y + 1]].
struct RowWalk {
  std::vector<RowStep> steps;
  std::vector<size_t> firstOf;
};

RowWalk buildRowWalk(int32_t SrcH, int32_t DstH, bool CubicWeightsToo) {
  const double yr = static_cast<double>(SrcH) / DstH;
  RowWalk walk;
  walk.steps.reserve(static_cast<size_t>(SrcH) + static_cast<size_t>(DstH));
  walk.firstOf.reserve(static_cast<size_t>(DstH) + 1);
  walk.firstOf.push_back(0);
  int32_t sy = 0;
  double ypos = 0, yacc = 0;
  for (int32_t remaining = DstH; remaining > 0;) {
    RowStep rs{};
    rs.sy = sy;
    // The row never passes the last one, whatever the rounding of ypos.
    const bool advance = kBoundaryMargin + (sy + 1) < ypos + yr && sy + 1 < SrcH;
    if (advance) {
      rs.segY = (sy + 1) - yacc;
      rs.fy = 1.0;
    } else {
      ypos += yr;
      rs.fy = ypos - sy;
      rs.segY = ypos - yacc;
    }
    yacc += rs.segY;
    if (CubicWeightsToo) rs.wy = cubicWeightsAt(rs.fy);
    walk.steps.push_back(rs);
    if (advance) {
      ++sy;
    } else {
      walk.firstOf.push_back(walk.steps.size());
      --remaining;
    }
  }
  return walk;
}

// ---- the walks as separable filters ---------------------------------------------------

// Output i is the weighted sum of inputs first[i] .. first[i] + count[i] - 1.
struct AreaTaps {
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  std::vector<size_t> offset;
  std::vector<double> weights;
  const double* weightsOf(size_t i) const noexcept { return weights.data() + offset[i]; }
};

struct Contribution {
  int32_t index;
  double weight;
};

// Appends the output that Parts add up to: the weights of one input are
// summed in the order of the pieces, and inputs of weight 0 at either end
// are left out.
void appendOutput(AreaTaps& Taps, const std::vector<Contribution>& Parts, std::vector<double>& Scratch) {
  int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
  for (const Contribution& p : Parts) {
    lo = std::min(lo, p.index);
    hi = std::max(hi, p.index);
  }
  size_t b = 0, e = 0;
  if (!Parts.empty()) {
    Scratch.assign(static_cast<size_t>(hi - lo) + 1, 0.0);
    for (const Contribution& p : Parts) Scratch[static_cast<size_t>(p.index - lo)] += p.weight;
    e = Scratch.size();
    while (b < e && Scratch[b] == 0.0) ++b;
    while (e > b && Scratch[e - 1] == 0.0) --e;
  }
  Taps.first.push_back(b < e ? lo + static_cast<int32_t>(b) : 0);
  Taps.count.push_back(static_cast<int32_t>(e - b));
  Taps.offset.push_back(Taps.weights.size());
  Taps.weights.insert(Taps.weights.end(), Scratch.begin() + static_cast<ptrdiff_t>(b),
                      Scratch.begin() + static_cast<ptrdiff_t>(e));
}

// Destination pixel x from source columns: a piece samples its column, or
// with Interpolate the column and the next one (fx of the way along).
AreaTaps columnTaps(const std::vector<ColumnStep>& Steps, int32_t DstW, int32_t Channels, bool Interpolate) {
  AreaTaps taps;
  std::vector<Contribution> parts;
  std::vector<double> scratch;
  size_t k = 0;
  for (int32_t x = 0; x < DstW; ++x) {
    parts.clear();
    const ptrdiff_t acc = static_cast<ptrdiff_t>(x) * Channels;
    for (; k < Steps.size() && Steps[k].acc == acc; ++k) {
      const ColumnStep& s = Steps[k];
      if (Interpolate) {
        parts.push_back({s.col, s.seg * (1.0 - s.fx)});
        parts.push_back({s.col + s.next / Channels, s.seg * s.fx});
      } else {
        parts.push_back({s.col, s.seg});
      }
    }
    appendOutput(taps, parts, scratch);
  }
  return taps;
}

// Destination pixel x from the values of its horizontal pieces, each
// weighted by its length.
AreaTaps pieceTaps(const std::vector<ColumnStep>& Steps, int32_t DstW, int32_t Channels) {
  AreaTaps taps;
  std::vector<Contribution> parts;
  std::vector<double> scratch;
  size_t k = 0;
  for (int32_t x = 0; x < DstW; ++x) {
    parts.clear();
    const ptrdiff_t acc = static_cast<ptrdiff_t>(x) * Channels;
    for (; k < Steps.size() && Steps[k].acc == acc; ++k) parts.push_back({static_cast<int32_t>(k), Steps[k].seg});
    appendOutput(taps, parts, scratch);
  }
  return taps;
}

// Destination row y from source rows, as columnTaps; the row after the last
// is the last.
AreaTaps rowTaps(const RowWalk& Walk, int32_t SrcH, int32_t DstH, bool Interpolate) {
  AreaTaps taps;
  std::vector<Contribution> parts;
  std::vector<double> scratch;
  for (int32_t y = 0; y < DstH; ++y) {
    parts.clear();
    for (size_t k = Walk.firstOf[static_cast<size_t>(y)]; k < Walk.firstOf[static_cast<size_t>(y) + 1]; ++k) {
      const RowStep& s = Walk.steps[k];
      if (s.segY == 0.0) continue;
      if (Interpolate) {
        parts.push_back({s.sy, s.segY * (1.0 - s.fy)});
        parts.push_back({std::min(s.sy + 1, SrcH - 1), s.segY * s.fy});
      } else {
        parts.push_back({s.sy, s.segY});
      }
    }
    appendOutput(taps, parts, scratch);
  }
  return taps;
}

// ---- row loops -----------------------------------------------------------------------------

template <typename In>
void setWeightedRow(double* Acc, const In* Row, double W, size_t N) noexcept {
  for (size_t i = 0; i < N; ++i) Acc[i] = W * static_cast<double>(Row[i]);
}

template <typename In>
void addWeightedRow(double* Acc, const In* Row, double W, size_t N) noexcept {
  for (size_t i = 0; i < N; ++i) Acc[i] += W * static_cast<double>(Row[i]);
}

// Sums of whole rows, exact in integers (and so equal to the sums of
// doubles with weight 1).
template <typename U, typename T>
void setRowSum(U* Sum, const T* Row, size_t N) noexcept {
  for (size_t i = 0; i < N; ++i) Sum[i] = Row[i];
}

template <typename U, typename T>
void addRowSum(U* Sum, const T* Row, size_t N) noexcept {
  for (size_t i = 0; i < N; ++i) Sum[i] = static_cast<U>(Sum[i] + Row[i]);
}

// Out (DstW pixels of C samples) from Row through the column taps.
template <int C, typename In>
void filterColumns(const In* Row, const AreaTaps& Taps, double* Out, int32_t DstW) noexcept {
  for (int32_t x = 0; x < DstW; ++x) {
    const size_t xi = static_cast<size_t>(x);
    const In* p = Row + static_cast<size_t>(Taps.first[xi]) * C;
    const double* w = Taps.weightsOf(xi);
    const int32_t n = Taps.count[xi];
    double s[C] = {};
    for (int32_t t = 0; t < n; ++t)
      for (int ch = 0; ch < C; ++ch) s[ch] += w[t] * static_cast<double>(p[static_cast<size_t>(t) * C + ch]);
    for (int ch = 0; ch < C; ++ch) Out[xi * C + ch] = s[ch];
  }
}

template <typename T>
void storeRowPortable(const double* Acc, double Scale, T* Out, size_t N) noexcept {
  for (size_t i = 0; i < N; ++i) Out[i] = storedSample<T>(Acc[i] * Scale);
}

#if defined(__SSE2__)
// Eight scaled sums clamped to 0 .. Hi and rounded by the processor's
// nearest-even rule, as storedSample rounds: four int32 in each half.
inline void roundEight(const double* Acc, __m128d Scale, __m128d Hi, __m128i& Low, __m128i& High) noexcept {
  const __m128d zero = _mm_setzero_pd();
  __m128i r[4];
  for (int j = 0; j < 4; ++j) {
    const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_loadu_pd(Acc + 2 * j), Scale), zero), Hi);
    r[j] = _mm_cvtpd_epi32(v);
  }
  Low = _mm_unpacklo_epi64(r[0], r[1]);
  High = _mm_unpacklo_epi64(r[2], r[3]);
}

void storeRow(const double* Acc, double Scale, uint8_t* Out, size_t N) noexcept {
  const __m128d scale = _mm_set1_pd(Scale), hi = _mm_set1_pd(255.0);
  size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    __m128i low, high;
    roundEight(Acc + i, scale, hi, low, high);
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_packus_epi16(words, words));
  }
  storeRowPortable(Acc + i, Scale, Out + i, N - i);
}

void storeRow(const double* Acc, double Scale, uint16_t* Out, size_t N) noexcept {
  const __m128d scale = _mm_set1_pd(Scale), hi = _mm_set1_pd(65535.0);
  // SSE2 packs signed words only: shifted down by 32768 and back.
  const __m128i bias = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  size_t i = 0;
  for (; i + 8 <= N; i += 8) {
    __m128i low, high;
    roundEight(Acc + i, scale, hi, low, high);
    const __m128i words = _mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + i), _mm_xor_si128(words, flip));
  }
  storeRowPortable(Acc + i, Scale, Out + i, N - i);
}
#else
template <typename T>
void storeRow(const double* Acc, double Scale, T* Out, size_t N) noexcept {
  storeRowPortable(Acc, Scale, Out, N);
}
#endif

// Bicubic along the row only (enlarging horizontally, reducing vertically):
// the pieces of one source row, each a clamped cubic step, summed into one
// value per destination sample.
template <typename T, int C>
void cubicRowSums(const T* Row, const ColumnStep* Steps, size_t Count, const CubicWeights* Wx, double* Out) {
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const T* c = Row + s.off;
    double* o = Out + s.acc;
    if (s.fx == 1.0) {
      for (int ch = 0; ch < C; ++ch) o[ch] += s.seg * c[ch + s.next];
      continue;
    }
    for (int ch = 0; ch < C; ++ch)
      o[ch] += s.seg * cubicInRange<T>(Wx[k], c[ch + s.prev], c[ch], c[ch + s.next], c[ch + s.next2]);
  }
}

// Bicubic both ways: each source row's horizontal results, rounded and held,
// one per piece and channel...
template <typename T, int C>
void cubicRowPieces(const T* Row, const ColumnStep* Steps, size_t Count, const CubicWeights* Wx, double* Out) {
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const T* c = Row + s.off;
    double* o = Out + k * C;
    if (s.fx == 1.0) {
      for (int ch = 0; ch < C; ++ch) o[ch] = c[ch + s.next];
      continue;
    }
    for (int ch = 0; ch < C; ++ch)
      o[ch] = storedSample<T>(cubicInRange<T>(Wx[k], c[ch + s.prev], c[ch], c[ch + s.next], c[ch + s.next2]));
  }
}

// One vertical piece over four rows of samples (In: the source's own samples
// when enlarging vertically and reducing horizontally, or the doubles of the
// horizontal pieces when enlarging both ways): each sample's clamped cubic
// step over the four rows, weighted by the piece's height into Out (First:
// the destination row's first piece sets instead of adding); the piece taps
// then weigh Out into the destination pixels.
template <typename T, typename In>
void addCubicPiece(const In* const* R, size_t Samples, const RowStep& Rs, bool First, double* Out) noexcept {
  const In* r0 = R[0];
  const In* r1 = R[1];
  const In* r2 = R[2];
  const In* r3 = R[3];
  const CubicWeights w = Rs.wy;
  const double segY = Rs.segY;
  if (Rs.fy == 1.0) {
    if (First)
      setWeightedRow(Out, r2, segY, Samples);
    else
      addWeightedRow(Out, r2, segY, Samples);
  } else if (First) {
    for (size_t i = 0; i < Samples; ++i) Out[i] = segY * cubicInRange<T>(w, r0[i], r1[i], r2[i], r3[i]);
  } else {
    for (size_t i = 0; i < Samples; ++i) Out[i] += segY * cubicInRange<T>(w, r0[i], r1[i], r2[i], r3[i]);
  }
}

// Bilinear both ways on three-channel pixels with an alpha plane. Where the
// four samples differ in alpha, all four take the colour of the last one
// (top-left, top-right, bottom-left, bottom-right) that is more opaque than
// some other, so colours of transparent pixels do not bleed into opaque
// edges.
template <typename T>
void accumulateSteered(const T* Cur, const T* Next, const uint8_t* AlphaCur, const uint8_t* AlphaNext,
                       const ColumnStep* Steps, size_t Count, const RowStep& Rs, double* Acc) {
  constexpr int C = 3;
  const double fy = Rs.fy;
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const double w = s.seg * Rs.segY;
    const double fx = s.fx;
    double* a = Acc + s.acc;
    const T* c0 = Cur + s.off;
    const T* n0 = Next + s.off;
    const int32_t nx = s.next;
    const int32_t ncol = s.col + nx / C;
    const uint8_t al[4] = {AlphaCur[s.col], AlphaCur[ncol], AlphaNext[s.col], AlphaNext[ncol]};
    if (al[0] != al[1] || al[0] != al[2] || al[0] != al[3]) {
      const uint8_t lowest = std::min(std::min(al[0], al[1]), std::min(al[2], al[3]));
      int i = 3;
      while (al[i] <= lowest) --i;
      const T* pick = i == 0 ? c0 : i == 1 ? c0 + nx : i == 2 ? n0 : n0 + nx;
      for (int ch = 0; ch < C; ++ch) {
        const double v = pick[ch];
        a[ch] += w * ((v * (1.0 - fx) + v * fx) * fy + (v * (1.0 - fx) + v * fx) * (1.0 - fy));
      }
      continue;
    }
    for (int ch = 0; ch < C; ++ch)
      a[ch] += w * ((n0[ch] * (1.0 - fx) + n0[ch + nx] * fx) * fy +
                    (c0[ch] * (1.0 - fx) + c0[ch + nx] * fx) * (1.0 - fy));
  }
}

// ---- the plan shared by the bands ---------------------------------------------------------

// How a destination row is made.
enum class Path : uint8_t {
  ColumnsFirst,  // linear: source rows summed down the columns, then filtered along the row
  RowsFirst,     // source rows filtered (or bicubic pieces summed) along the row, then blended
  CubicRows,     // bicubic both ways
  CubicCols,     // bicubic down the columns
  Steered        // bilinear both ways under the alpha rule
};

// Memory and platform-bitmap rows stay where they are, so their addresses
// can be taken once and read by several threads; file-backed rows are mapped
// one at a time and virtual rows are rendered on demand.
using detail::rowsStable;

void* checkedRow(TVXBitmap& Bitmap, int32_t y, const char* Action) {
  void* line = Bitmap.ScanLine(y);
  if (line == nullptr) throw EVXException(Format("Row %d of the image cannot be %s", {y, Action}));
  return line;
}

// Whether every value of an alpha plane is the same: the transparency rule
// then never applies (an opaque plane is the common case), and the plain
// bilinear path serves.
bool uniformPlane(TVXBitmap& Alpha) {
  const auto width = static_cast<size_t>(Alpha.Width());
  const uint8_t value = *static_cast<const uint8_t*>(checkedRow(Alpha, 0, "read"));
  for (int32_t y = 0; y < Alpha.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(checkedRow(Alpha, y, "read"));
    if (std::any_of(row, row + width, [value](uint8_t v) { return v != value; })) return false;
  }
  return true;
}

template <typename T, int C>
struct Plan {
  TVXBitmap* src = nullptr;
  TVXBitmap* alpha = nullptr;  // only on the steered path
  TVXBitmap* dst = nullptr;
  int32_t srcW = 0, srcH = 0, dstW = 0, dstH = 0;
  Path path = Path::ColumnsFirst;
  bool cubic = false;
  double scale = 1.0;
  std::vector<ColumnStep> steps;
  std::vector<CubicWeights> wx;  // per piece, bicubic along the rows
  RowWalk walk;
  AreaTaps columns;  // the linear paths and the cubic column path
  AreaTaps pieces;   // the cubic path both ways
  AreaTaps rows;     // ColumnsFirst and RowsFirst
  // Row addresses, taken in the calling thread; empty where rows are
  // fetched (and copied) one at a time.
  std::vector<const T*> srcRows;
  std::vector<const uint8_t*> alphaRows;
  std::vector<T*> dstRows;

  size_t srcSamples() const noexcept { return static_cast<size_t>(srcW) * C; }
  size_t dstSamples() const noexcept { return static_cast<size_t>(dstW) * C; }
};

// Four rows kept by row number (row y in slot y mod 4), so the up to four
// consecutive rows one piece reads are held at once.
template <typename V>
class RowRing {
public:
  explicit RowRing(size_t Samples) : fStore(Samples * 4), fSamples(Samples) {}
  // The slot of row y, and whether it holds that row already.
  V* slot(int32_t y, bool& Held) noexcept {
    const size_t i = static_cast<size_t>(y) & 3;
    Held = fTags[i] == y;
    fTags[i] = y;
    return fStore.data() + i * fSamples;
  }

private:
  std::vector<V> fStore;
  size_t fSamples;
  int32_t fTags[4] = {-1, -1, -1, -1};
};

// One band of destination rows with its own buffers.
template <typename T, int C>
class BandWorker {
  // Sums of whole rows: bytes in 16 bits, 16-bit samples in 32, each as many
  // rows as cannot overflow.
  using Wide = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
  static constexpr int32_t kWholeSumRows =
      static_cast<int32_t>(std::numeric_limits<Wide>::max() / std::numeric_limits<T>::max());

public:
  explicit BandWorker(const Plan<T, C>& P)
      : fPlan(P),
        fSrc(P.srcRows.empty() ? P.srcSamples() : 0),
        fAlpha(P.alpha != nullptr && P.alphaRows.empty() ? static_cast<size_t>(P.srcW) : 0),
        fDerived(derivedSamples(P)),
        fAcc(P.dstSamples()) {
    if (P.path == Path::ColumnsFirst) {
      fSummed.resize(P.srcSamples());
      fWholeSum.resize(P.srcSamples());
    }
    if (P.path == Path::CubicRows) fScratch.resize(P.steps.size() * C);
    if (P.path == Path::CubicCols) fScratch.resize(P.srcSamples());
  }

  // Rows First .. First + Count - 1; RowDone(n) after the n-th of them.
  void run(int32_t First, int32_t Count, const std::function<void(int32_t)>& RowDone) {
    for (int32_t i = 0; i < Count; ++i) {
      const int32_t y = First + i;
      switch (fPlan.path) {
        case Path::ColumnsFirst:
          columnsFirst(y);
          break;
        case Path::RowsFirst:
          rowsFirst(y);
          break;
        default:
          byPieces(y);
          break;
      }
      storeRow(fAcc.data(), fPlan.scale, dstRow(y), fPlan.dstSamples());
      if (RowDone) RowDone(i + 1);
    }
  }

private:
  static size_t derivedSamples(const Plan<T, C>& P) {
    if (P.path == Path::RowsFirst) return P.dstSamples();
    if (P.path == Path::CubicRows) return P.steps.size() * C;
    return 0;
  }

  const T* srcRow(int32_t y) {
    if (!fPlan.srcRows.empty()) return fPlan.srcRows[static_cast<size_t>(y)];
    bool held = false;
    T* row = fSrc.slot(y, held);
    if (!held) std::memcpy(row, checkedRow(*fPlan.src, y, "read"), fPlan.srcSamples() * sizeof(T));
    return row;
  }

  const uint8_t* alphaRow(int32_t y) {
    if (!fPlan.alphaRows.empty()) return fPlan.alphaRows[static_cast<size_t>(y)];
    bool held = false;
    uint8_t* row = fAlpha.slot(y, held);
    if (!held) std::memcpy(row, checkedRow(*fPlan.alpha, y, "read"), static_cast<size_t>(fPlan.srcW));
    return row;
  }

  // What the path derives from source row y: the row filtered to the
  // destination's width, or the held bicubic pieces.
  const double* derivedRow(int32_t y) {
    bool held = false;
    double* out = fDerived.slot(y, held);
    if (held) return out;
    const Plan<T, C>& p = fPlan;
    if (p.path == Path::CubicRows) {
      cubicRowPieces<T, C>(srcRow(y), p.steps.data(), p.steps.size(), p.wx.data(), out);
    } else if (p.cubic) {
      std::fill(out, out + p.dstSamples(), 0.0);
      cubicRowSums<T, C>(srcRow(y), p.steps.data(), p.steps.size(), p.wx.data(), out);
    } else {
      filterColumns<C>(srcRow(y), p.columns, out, p.dstW);
    }
    return out;
  }

  T* dstRow(int32_t y) {
    if (!fPlan.dstRows.empty()) return fPlan.dstRows[static_cast<size_t>(y)];
    return static_cast<T*>(checkedRow(*fPlan.dst, y, "written"));
  }

  void columnsFirst(int32_t y) {
    const Plan<T, C>& p = fPlan;
    const size_t yi = static_cast<size_t>(y);
    const int32_t first = p.rows.first[yi], n = p.rows.count[yi];
    const double* w = p.rows.weightsOf(yi);
    const size_t samples = p.srcSamples();
    // Rows of weight 1 (all of them when reducing by a whole factor, the
    // inner ones otherwise) add up exactly in integers; the partly covered
    // rows at the ends are then added with their weights.
    const auto whole = static_cast<int32_t>(std::count(w, w + n, 1.0));
    Wide* sum = fWholeSum.data();
    if (whole >= 2 && whole <= kWholeSumRows) {
      bool firstWhole = true;
      for (int32_t t = 0; t < n; ++t) {
        if (w[t] != 1.0) continue;
        if (firstWhole)
          setRowSum(sum, srcRow(first + t), samples);
        else
          addRowSum(sum, srcRow(first + t), samples);
        firstWhole = false;
      }
      if (whole == n) {
        filterColumns<C>(sum, p.columns, fAcc.data(), p.dstW);
        return;
      }
    }
    double* summed = fSummed.data();
    if (whole >= 2 && whole <= kWholeSumRows) {
      setWeightedRow(summed, sum, 1.0, samples);
      for (int32_t t = 0; t < n; ++t)
        if (w[t] != 1.0) addWeightedRow(summed, srcRow(first + t), w[t], samples);
    } else {
      if (n == 0) std::fill(summed, summed + samples, 0.0);
      for (int32_t t = 0; t < n; ++t) {
        const T* row = srcRow(first + t);
        if (t == 0)
          setWeightedRow(summed, row, w[t], samples);
        else
          addWeightedRow(summed, row, w[t], samples);
      }
    }
    filterColumns<C>(summed, p.columns, fAcc.data(), p.dstW);
  }

  void rowsFirst(int32_t y) {
    const Plan<T, C>& p = fPlan;
    const size_t yi = static_cast<size_t>(y);
    const int32_t first = p.rows.first[yi], n = p.rows.count[yi];
    const double* w = p.rows.weightsOf(yi);
    double* acc = fAcc.data();
    const size_t samples = p.dstSamples();
    if (n == 0) std::fill(acc, acc + samples, 0.0);
    for (int32_t t = 0; t < n; ++t) {
      const double* row = derivedRow(first + t);
      if (t == 0)
        setWeightedRow(acc, row, w[t], samples);
      else
        addWeightedRow(acc, row, w[t], samples);
    }
  }

  // The paths that take each vertical piece on its own.
  void byPieces(int32_t y) {
    const Plan<T, C>& p = fPlan;
    double* acc = fAcc.data();
    double* pieces = fScratch.data();
    const int32_t last = p.srcH - 1;
    bool first = true;
    if (p.path == Path::Steered) std::fill(acc, acc + p.dstSamples(), 0.0);
    for (size_t k = p.walk.firstOf[static_cast<size_t>(y)]; k < p.walk.firstOf[static_cast<size_t>(y) + 1]; ++k) {
      const RowStep& rs = p.walk.steps[k];
      // A piece between boundaries that coincide has no area and adds nothing.
      if (rs.segY == 0.0) continue;
      // At the top and bottom the missing rows repeat the nearest one.
      const int32_t sy = rs.sy;
      const int32_t rp = std::max(sy - 1, 0), rn = std::min(sy + 1, last), rn2 = std::min(sy + 2, last);
      switch (p.path) {
        case Path::CubicRows: {
          const double* h[4] = {derivedRow(rp), derivedRow(sy), derivedRow(rn), derivedRow(rn2)};
          addCubicPiece<T>(h, fScratch.size(), rs, first, pieces);
          break;
        }
        case Path::CubicCols: {
          const T* r[4] = {srcRow(rp), srcRow(sy), srcRow(rn), srcRow(rn2)};
          addCubicPiece<T>(r, fScratch.size(), rs, first, pieces);
          break;
        }
        case Path::Steered:
          if constexpr (C == 3)
            accumulateSteered<T>(srcRow(sy), srcRow(rn), alphaRow(sy), alphaRow(rn), p.steps.data(), p.steps.size(),
                                 rs, acc);
          break;
        default:
          break;
      }
      first = false;
    }
    if (p.path == Path::Steered) return;
    if (first) std::fill(fScratch.begin(), fScratch.end(), 0.0);
    filterColumns<C>(pieces, p.path == Path::CubicRows ? p.pieces : p.columns, acc, p.dstW);
  }

  const Plan<T, C>& fPlan;
  RowRing<T> fSrc;
  RowRing<uint8_t> fAlpha;
  RowRing<double> fDerived;
  std::vector<double> fSummed;
  std::vector<Wide> fWholeSum;
  std::vector<double> fScratch;
  std::vector<double> fAcc;
};


template <typename T, int C>
void resampleArea(TVXBitmap& Src, TVXBitmap& Dst, TVXBitmap* SrcAlpha, bool Cubic, const TVXProgressEvent& OnProgress,
                  TObject* Sender) {
  Plan<T, C> p;
  p.src = &Src;
  p.dst = &Dst;
  p.srcW = Src.Width();
  p.srcH = Src.Height();
  p.dstW = Dst.Width();
  p.dstH = Dst.Height();
  const double xr = static_cast<double>(p.srcW) / p.dstW;
  const double yr = static_cast<double>(p.srcH) / p.dstH;
  p.scale = 1.0 / (xr * yr);
  // 0 enlarges both ways, 1 only along the rows, 2 only down the columns, 3
  // reduces both ways (and samples the source pixels themselves).
  const int mode = xr < 1 ? (yr < 1 ? 0 : 1) : (yr < 1 ? 2 : 3);
  const bool alongRows = mode == 0 || mode == 1;
  const bool downColumns = mode == 0 || mode == 2;
  p.cubic = Cubic && mode != 3;
  if (p.cubic && mode == 0)
    p.path = Path::CubicRows;
  else if (p.cubic && mode == 2)
    p.path = Path::CubicCols;
  else if (p.cubic)
    p.path = Path::RowsFirst;  // bicubic pieces along the rows, summed down
  else if (mode == 0 && C == 3 && SrcAlpha != nullptr && !uniformPlane(*SrcAlpha))
    p.path = Path::Steered;
  else
    p.path = downColumns ? Path::RowsFirst : Path::ColumnsFirst;
  if (p.path == Path::Steered) p.alpha = SrcAlpha;

  p.steps = buildColumnSteps(p.srcW, p.dstW, C);
  if (p.cubic && alongRows) {
    p.wx.reserve(p.steps.size());
    for (const ColumnStep& s : p.steps) p.wx.push_back(cubicWeightsAt(s.fx));
  }
  p.walk = buildRowWalk(p.srcH, p.dstH, p.cubic && downColumns);
  if (p.path == Path::ColumnsFirst || p.path == Path::RowsFirst) p.rows = rowTaps(p.walk, p.srcH, p.dstH, downColumns);
  if (p.path == Path::ColumnsFirst || p.path == Path::CubicCols || (p.path == Path::RowsFirst && !p.cubic))
    p.columns = columnTaps(p.steps, p.dstW, C, alongRows);
  if (p.path == Path::CubicRows) p.pieces = pieceTaps(p.steps, p.dstW, C);

  const bool stable =
      &Src != &Dst && rowsStable(Src) && rowsStable(Dst) && (p.alpha == nullptr || rowsStable(*p.alpha));
  if (stable) {
    p.srcRows.resize(static_cast<size_t>(p.srcH));
    for (int32_t y = 0; y < p.srcH; ++y)
      p.srcRows[static_cast<size_t>(y)] = static_cast<const T*>(checkedRow(Src, y, "read"));
    if (p.alpha != nullptr) {
      p.alphaRows.resize(static_cast<size_t>(p.srcH));
      for (int32_t y = 0; y < p.srcH; ++y)
        p.alphaRows[static_cast<size_t>(y)] = static_cast<const uint8_t*>(checkedRow(*p.alpha, y, "read"));
    }
    p.dstRows.resize(static_cast<size_t>(p.dstH));
    for (int32_t y = 0; y < p.dstH; ++y)
      p.dstRows[static_cast<size_t>(y)] = static_cast<T*>(checkedRow(Dst, y, "written"));
  }
  const int32_t threads = stable ? std::clamp(VXGetThreadCount(p.dstW, p.dstH), 1, p.dstH) : 1;
  if (threads <= 1) {
    BandWorker<T, C> worker(p);
    const int32_t dstH = p.dstH;
    worker.run(0, dstH, [&OnProgress, Sender, dstH](int32_t Done) {
      if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(Done) / dstH * 100.0)));
    });
    return;
  }

  // Band 0 runs in the calling thread, which so receives the progress (of
  // that band's rows; 100 once every band has ended).
  const std::vector<RowBand> bands = splitRowsIntoBands(p.dstH, threads);
  TVXThreadPool pool;
  for (size_t i = 1; i < bands.size(); ++i) {
    const RowBand b = bands[i];
    pool.Add(std::make_unique<FunctionExecutor>(true, [&p, b] {
      BandWorker<T, C> worker(p);
      worker.run(b.First, b.Count, nullptr);
    }));
  }
  const RowBand b0 = bands[0];
  pool.Add(std::make_unique<FunctionExecutor>(false, [&p, b0, &OnProgress, Sender] {
    BandWorker<T, C> worker(p);
    worker.run(b0.First, b0.Count, [&OnProgress, Sender, b0](int32_t Done) {
      if (OnProgress && Done < b0.Count)
        OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(Done) / b0.Count * 100.0)));
    });
  }));
  pool.Join();
  if (OnProgress) OnProgress(Sender, 100);
}

// Src and Dst both hold images of Format; an alpha plane that does not match
// the source is not used.
bool usable(TVXBitmap* Src, TVXBitmap* Dst) {
  return Src != nullptr && Dst != nullptr && !Src->IsEmpty() && !Dst->IsEmpty() &&
         Src->PixelFormat() == Dst->PixelFormat();
}

TVXBitmap* matchingAlpha(TVXBitmap& Src, TVXBitmap* SrcAlpha) {
  if (SrcAlpha == nullptr || SrcAlpha->IsEmpty() || SrcAlpha->PixelFormat() != vx8g) return nullptr;
  if (SrcAlpha->Width() != Src.Width() || SrcAlpha->Height() != Src.Height()) return nullptr;
  return SrcAlpha;
}

}  // namespace

void VXResampleAreaInterpolated(TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, bool Bicubic,
                                const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!usable(Src, Dst)) return;
  TVXBitmap* alpha = matchingAlpha(*Src, SrcAlpha);
  switch (Src->PixelFormat()) {
    case vx8g:
      resampleArea<uint8_t, 1>(*Src, *Dst, alpha, Bicubic, OnProgress, Sender);
      break;
    case vx24RGB:
      resampleArea<uint8_t, 3>(*Src, *Dst, alpha, Bicubic, OnProgress, Sender);
      break;
    case vx32RGB:
      resampleArea<uint8_t, 4>(*Src, *Dst, alpha, Bicubic, OnProgress, Sender);
      break;
    default:
      break;
  }
}

void VXResampleAreaInterpolated16(TVXBitmap* Src, TVXBitmap* Dst, bool Bicubic, const TVXProgressEvent& OnProgress,
                                  TObject* Sender) {
  if (!usable(Src, Dst)) return;
  switch (Src->PixelFormat()) {
    case vx16g:
      resampleArea<uint16_t, 1>(*Src, *Dst, nullptr, Bicubic, OnProgress, Sender);
      break;
    case vx48RGB:
      resampleArea<uint16_t, 3>(*Src, *Dst, nullptr, Bicubic, OnProgress, Sender);
      break;
    default:
      break;
  }
}

double VXCubicInterpolate(double t, int32_t p0, int32_t p1, int32_t p2, int32_t p3, double Lo, double Hi) {
  return cubicAt(cubicWeightsAt(t), p0, p1, p2, p3, Lo, Hi);
}

}  // namespace varnexa
