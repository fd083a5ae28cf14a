// Area-integrating bilinear and bicubic resampling.
//
// The footprint of every destination pixel is cut at each source and
// destination pixel boundary. Each piece is sampled once, at its right and
// lower end, from the source interpolated bilinearly or bicubically, and
// weighted by its area; the sum divided by the footprint's area is the
// pixel. Reduction so averages every source pixel and enlargement
// interpolates, with one walk over the image.
//
// The horizontal walk is the same for every row, so it is laid out once as a
// table of steps. Source rows are copied once each into four rotating
// buffers (previous, current, next, next-but-one).

#include "procfront/resample_area.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/bitmap.h"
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

// The sample range's integer nearest to v, halves to even as Round rounds.
// Adding and taking away 1.5 * 2^52 leaves no fraction bits, so the sum is
// rounded by the processor's nearest-even rule (the build does not allow
// reassociating floating-point sums). Inlined where a call of Round per
// output sample would dominate the run time.
template <typename T>
T storedSample(double v) noexcept {
  constexpr double hi = std::numeric_limits<T>::max();
  constexpr double kRoundingShift = 6755399441055744.0;
  if (!(v > 0.0)) return 0;
  if (v >= hi) return std::numeric_limits<T>::max();
  const double shifted = v + kRoundingShift;
  return static_cast<T>(shifted - kRoundingShift);
}

// One piece of the vertical walk: its height in source rows and where in the
// source row it is sampled.
struct RowStep {
  double segY;
  double fy;
  CubicWeights wy;
};

// ---- pieces of a row summed once per source row ----------------------------------------
//
// Where a piece's value is linear in the rows it reads (every bilinear mode,
// and bicubic along the row only), the sum over a destination row's pieces
// separates: each source row is first summed along its pieces into one value
// per destination sample, and a vertical piece only blends the sums of its
// current and next rows.

// Sums the pieces of one source row into Out (one value per destination
// sample): with Interpolate each piece reads the row between its column and
// the next one, bicubically with Cubic; otherwise the column itself.
template <typename T, int C, bool Interpolate, bool Cubic>
void sumRowPieces(const T* Row, const ColumnStep* Steps, size_t Count, const CubicWeights* Wx, double* Out) {
  constexpr double hi = std::numeric_limits<T>::max();
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const T* c = Row + s.off;
    double* o = Out + s.acc;
    if constexpr (Cubic) {
      for (int ch = 0; ch < C; ++ch)
        o[ch] += s.seg * cubicAt(Wx[k], c[ch + s.prev], c[ch], c[ch + s.next], c[ch + s.next2], 0.0, hi);
    } else if constexpr (Interpolate) {
      const double fx = s.fx;
      for (int ch = 0; ch < C; ++ch) o[ch] += s.seg * (c[ch] * (1.0 - fx) + c[ch + s.next] * fx);
    } else {
      for (int ch = 0; ch < C; ++ch) o[ch] += s.seg * c[ch];
    }
  }
}

// Adds one vertical piece from the summed current and next rows.
void blendRowSums(const double* Cur, const double* Next, const RowStep& Rs, bool Vertical, double* Acc,
                  size_t Count) {
  const double segY = Rs.segY;
  if (Vertical) {
    const double wn = segY * Rs.fy, wc = segY * (1.0 - Rs.fy);
    for (size_t i = 0; i < Count; ++i) Acc[i] += wc * Cur[i] + wn * Next[i];
  } else {
    for (size_t i = 0; i < Count; ++i) Acc[i] += segY * Cur[i];
  }
}

// ---- pieces read from several rows at once -----------------------------------------------

// Bicubic both ways: each source row's horizontal results, rounded and held,
// one per piece and channel.
template <typename T, int C>
void cubicRowPieces(const T* Row, const ColumnStep* Steps, size_t Count, const CubicWeights* Wx, double* Out) {
  constexpr double hi = std::numeric_limits<T>::max();
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const T* c = Row + s.off;
    double* o = Out + k * C;
    for (int ch = 0; ch < C; ++ch)
      o[ch] = storedSample<T>(cubicAt(Wx[k], c[ch + s.prev], c[ch], c[ch + s.next], c[ch + s.next2], 0.0, hi));
  }
}

// ...then one vertical piece interpolates those of four rows.
template <typename T, int C>
void accumulateCubicRows(const double* const* H, const ColumnStep* Steps, size_t Count, const RowStep& Rs,
                         double* Acc) {
  constexpr double hi = std::numeric_limits<T>::max();
  for (size_t k = 0; k < Count; ++k) {
    const double w = Steps[k].seg * Rs.segY;
    double* a = Acc + Steps[k].acc;
    const size_t i = k * C;
    for (int ch = 0; ch < C; ++ch)
      a[ch] += w * cubicAt(Rs.wy, H[0][i + ch], H[1][i + ch], H[2][i + ch], H[3][i + ch], 0.0, hi);
  }
}

// Bicubic down the columns only (enlarging vertically, reducing
// horizontally): the columns of four rows.
template <typename T, int C>
void accumulateCubicColumns(const T* const* R, const ColumnStep* Steps, size_t Count, const RowStep& Rs,
                            double* Acc) {
  constexpr double hi = std::numeric_limits<T>::max();
  for (size_t k = 0; k < Count; ++k) {
    const ColumnStep& s = Steps[k];
    const double w = s.seg * Rs.segY;
    double* a = Acc + s.acc;
    for (int ch = 0; ch < C; ++ch) {
      const ptrdiff_t i = s.off + ch;
      a[ch] += w * cubicAt(Rs.wy, R[0][i], R[1][i], R[2][i], R[3][i], 0.0, hi);
    }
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

void copyRow(TVXBitmap& Bitmap, int32_t y, void* Out, size_t Bytes) {
  const void* line = Bitmap.ScanLine(y);
  if (line == nullptr) throw EVXException(Format("Row %d of the image cannot be read", {y}));
  std::memcpy(Out, line, Bytes);
}

// How the pieces of a vertical step are added up.
enum class Path : uint8_t {
  RowSums,     // summed once per source row, blended per vertical piece
  CubicRows,   // bicubic both ways
  CubicCols,   // bicubic down the columns
  Steered      // bilinear both ways under the alpha rule
};

template <typename T, int C>
void resampleArea(TVXBitmap& Src, TVXBitmap& Dst, TVXBitmap* SrcAlpha, bool Cubic, const TVXProgressEvent& OnProgress,
                  TObject* Sender) {
  const int32_t srcW = Src.Width(), srcH = Src.Height();
  const int32_t dstW = Dst.Width(), dstH = Dst.Height();
  const double xr = static_cast<double>(srcW) / dstW;
  const double yr = static_cast<double>(srcH) / dstH;
  // 0 enlarges both ways, 1 only along the rows, 2 only down the columns, 3
  // reduces both ways (and samples the source pixels themselves).
  const int mode = xr < 1 ? (yr < 1 ? 0 : 1) : (yr < 1 ? 2 : 3);
  const bool alongRows = mode == 0 || mode == 1;
  const bool downColumns = mode == 0 || mode == 2;
  const bool cubic = Cubic && mode != 3;
  Path path = Path::RowSums;
  if (cubic && mode == 0)
    path = Path::CubicRows;
  else if (cubic && mode == 2)
    path = Path::CubicCols;
  else if (!cubic && mode == 0 && C == 3 && SrcAlpha != nullptr)
    path = Path::Steered;
  const bool steer = path == Path::Steered;

  const std::vector<ColumnStep> steps = buildColumnSteps(srcW, dstW, C);
  const size_t stepCount = steps.size();
  std::vector<CubicWeights> wx;
  if (cubic && alongRows) {
    wx.reserve(stepCount);
    for (const ColumnStep& s : steps) wx.push_back(cubicWeightsAt(s.fx));
  }

  const size_t dstSamples = static_cast<size_t>(dstW) * C;
  const size_t rowSamples = static_cast<size_t>(srcW) * C;
  const size_t rowBytes = rowSamples * sizeof(T);
  size_t derivedSamples = 0;
  if (path == Path::RowSums) derivedSamples = dstSamples;
  if (path == Path::CubicRows) derivedSamples = stepCount * C;

  // Four slots (previous, current, next, next-but-one row), each with the
  // source row, its alpha row and what is derived from the row.
  std::vector<T> rowStore(rowSamples * 4);
  std::vector<uint8_t> alphaStore(steer ? static_cast<size_t>(srcW) * 4 : 0);
  std::vector<double> derivedStore(derivedSamples * 4);
  T* rows[4];
  uint8_t* alphas[4];
  double* derived[4];
  for (size_t i = 0; i < 4; ++i) {
    rows[i] = rowStore.data() + i * rowSamples;
    alphas[i] = steer ? alphaStore.data() + i * static_cast<size_t>(srcW) : nullptr;
    derived[i] = derivedSamples > 0 ? derivedStore.data() + i * derivedSamples : nullptr;
  }
  const CubicWeights* w = wx.empty() ? nullptr : wx.data();
  auto load = [&](int32_t y, int slot) {
    copyRow(Src, y, rows[slot], rowBytes);
    if (steer) copyRow(*SrcAlpha, y, alphas[slot], static_cast<size_t>(srcW));
    if (path == Path::RowSums) {
      double* out = derived[slot];
      std::fill(out, out + dstSamples, 0.0);
      if (cubic)
        sumRowPieces<T, C, true, true>(rows[slot], steps.data(), stepCount, w, out);
      else if (alongRows)
        sumRowPieces<T, C, true, false>(rows[slot], steps.data(), stepCount, w, out);
      else
        sumRowPieces<T, C, false, false>(rows[slot], steps.data(), stepCount, w, out);
    } else if (path == Path::CubicRows) {
      cubicRowPieces<T, C>(rows[slot], steps.data(), stepCount, w, derived[slot]);
    }
  };

  std::vector<double> acc(dstSamples, 0.0);
  const double scale = 1.0 / (xr * yr);

  int prev = 0, cur = 1, next = 2, next2 = 3;
  load(0, cur);
  if (0 < srcH - 1) load(1, next);
  if (1 < srcH - 1) load(2, next2);

  int32_t sy = 0;
  double ypos = 0, yacc = 0;
  int32_t remaining = dstH;
  while (remaining > 0) {
    RowStep rs{};
    // The row never passes the last one, whatever the rounding of ypos.
    const bool advance = kBoundaryMargin + (sy + 1) < ypos + yr && sy + 1 < srcH;
    if (advance) {
      rs.segY = (sy + 1) - yacc;
      rs.fy = 1.0;
    } else {
      ypos += yr;
      rs.fy = ypos - sy;
      rs.segY = ypos - yacc;
    }
    yacc += rs.segY;
    if (cubic && downColumns) rs.wy = cubicWeightsAt(rs.fy);

    // At the top and bottom the missing rows repeat the nearest one.
    const int p = sy < 1 ? cur : prev;
    const int n = sy >= srcH - 1 ? cur : next;
    const int n2 = sy + 1 >= srcH - 1 ? n : next2;
    // A piece between boundaries that coincide has no area and adds nothing.
    if (rs.segY != 0.0) {
      switch (path) {
        case Path::RowSums:
          blendRowSums(derived[cur], derived[n], rs, downColumns, acc.data(), dstSamples);
          break;
        case Path::CubicRows: {
          const double* h[4] = {derived[p], derived[cur], derived[n], derived[n2]};
          accumulateCubicRows<T, C>(h, steps.data(), stepCount, rs, acc.data());
          break;
        }
        case Path::CubicCols: {
          const T* r[4] = {rows[p], rows[cur], rows[n], rows[n2]};
          accumulateCubicColumns<T, C>(r, steps.data(), stepCount, rs, acc.data());
          break;
        }
        case Path::Steered:
          if constexpr (C == 3)
            accumulateSteered<T>(rows[cur], rows[n], alphas[cur], alphas[n], steps.data(), stepCount, rs, acc.data());
          break;
      }
    }

    if (advance) {
      const int old = prev;
      prev = cur;
      cur = next;
      next = next2;
      next2 = old;
      ++sy;
      if (sy + 1 < srcH - 1) load(sy + 2, next2);
      continue;
    }

    const int32_t dy = dstH - remaining;
    T* out = static_cast<T*>(Dst.ScanLine(dy));
    if (out == nullptr) throw EVXException(Format("Row %d of the image cannot be written", {dy}));
    for (size_t i = 0; i < dstSamples; ++i) {
      out[i] = storedSample<T>(acc[i] * scale);
      acc[i] = 0.0;
    }
    --remaining;
    if (OnProgress)
      OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(dstH - remaining) / dstH * 100.0)));
  }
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
