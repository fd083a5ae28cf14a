// The quick resampling engines: nearest pixel, bilevel area average, fast
// linear, projections, bilevel linear and the row depth converter.
//
// Every engine precomputes its column tables once and fetches each row
// pointer once per row; the inner loops read plain arrays. Rows are taken
// through ScanLine one at a time per bitmap, so file-backed storage, which
// maps a single row at once, is served correctly.

#include "procfront/stretch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/virtual_bitmaps.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/pixel_formats.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/resample_nearest_p.h"

namespace varnexa {

namespace {

// Sends Trunc(Value) when a handler is set and the percentage changed.
class Progress {
public:
  // The handler is held by reference, so it must outlive this object. An empty handler is allowed
  // and turns report into a no-op.
  Progress(const TVXProgressEvent& Handler, TObject* Sender) : fHandler(Handler), fSender(Sender) {}
  void report(double Value) {
    if (!fHandler) return;
    // Truncation comes before the comparison, so 12.3 and 12.9 both become 12 and send one event.
    // Since fLast starts at -1, the first 0 is sent too.
    const auto per = static_cast<int32_t>(Trunc(Value));
    if (per == fLast) return;
    fLast = per;
    fHandler(fSender, per);
  }

private:
  const TVXProgressEvent& fHandler;
  TObject* fSender;
  int32_t fLast = -1;
};

bool stretchIsEmpty(TVXBitmap& Bitmap) { return Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0; }

// Turns a null row into an exception, so the pixel loops need no check of their own. For a bitmap
// that maps one row at a time, use the pointer up before fetching the next row of the same bitmap.
const uint8_t* sourceRow(TVXBitmap& Bitmap, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  if (!row) throw EVXException(Format("Row %d of the image cannot be read", {y}));
  return row;
}

uint8_t* targetRow(TVXBitmap& Bitmap, int32_t y) {
  auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
  if (!row) throw EVXException(Format("Row %d of the image cannot be written", {y}));
  return row;
}

void requireFormat(TVXBitmap& Bitmap, TVXPixelFormat Format, const char* Message) {
  if (Bitmap.GetPixelFormat() != Format) throw EVXException(Message);
}

// The leftmost pixel sits in the highest bit of a byte: x = 10 reads byte 1 shifted right by 5.
inline bool bitAt(const uint8_t* Row, int64_t x) noexcept { return ((Row[x >> 3] >> (7 - (x & 7))) & 1) != 0; }

// Halves to even like Round, without a library call so that pixel loops
// vectorise: adding and taking away 1.5 * 2^52 leaves no fraction bits, and
// the default rounding mode rounds the sum half to even. Exact for the
// sample ranges here (far below 2^51).
inline int32_t roundEven(double Value) noexcept {
  // The factor 1.5 rather than 1 keeps the sum between 2^52 and 2^53 for negative values as well,
  // where neighbouring doubles are exactly 1 apart. So 2.5 gives 2, 3.5 gives 4 and -85.2 gives
  // -85. Compiler modes that reorder floating-point arithmetic could cancel the two steps and lose
  // the rounding.
  constexpr double shift = 6755399441055744.0;
  return static_cast<int32_t>((Value + shift) - shift);
}

// Value is 64 bits wide so that a large intermediate is limited before it is narrowed, not after.
inline int32_t stretchClampTo(int64_t Value, int32_t MaxValue) noexcept {
  return Value < 0 ? 0 : (Value > MaxValue ? MaxValue : static_cast<int32_t>(Value));
}

// Count must be at least 1, otherwise the upper limit would be -1. The entry points return early
// on empty bitmaps, which guarantees this.
inline int32_t clampIndex(int64_t Value, int32_t Count) noexcept { return stretchClampTo(Value, Count - 1); }

// Whether every row pointer ScanLine hands out stays valid while the others
// are fetched: memory and platform-bitmap rows, and the views of a clipped
// bitmap over such rows whose rectangle starts on a byte.
bool rowsStayInPlace(TVXBitmap& Bitmap) {
  // A clipped view has to be judged by its source. With fewer than 8 bits per pixel the rectangle
  // may start inside a byte, so such a view is refused, as is a view without a source.
  if (auto* view = dynamic_cast<TVXVirtualClippedBitmap*>(&Bitmap))
    return view->Source() != nullptr && VXBitsPerPixelOf(view->GetPixelFormat()) % 8 == 0 &&
           detail::rowsStable(*view->Source());
  return detail::rowsStable(Bitmap);
}

// ---- fast linear ---------------------------------------------------------------

// Samples of type T, Channels per pixel, values up to MaxValue.
template <typename T, int Channels>
void fastLinear(TVXBitmap& Src, TVXBitmap& Dst, TObject* Sender, const TVXProgressEvent& OnProgress,
                const TRect* DstRect, int32_t MaxValue) {
  const int32_t srcW = Src.GetWidth(), srcH = Src.GetHeight();
  const int32_t dstW = Dst.GetWidth(), dstH = Dst.GetHeight();
  // Scales are destination over source, so a value above 1 enlarges, and dividing a destination
  // index by the scale leads back to the source.
  const double xs = static_cast<double>(dstW) / srcW;
  const double ys = static_cast<double>(dstH) / srcH;

  int32_t left = 0, top = 0, right = dstW - 1, bottom = dstH - 1;
  // A null rectangle and the rectangle 0, 0, -1, -1 both mean the whole destination. Other
  // rectangles have inclusive edges, each limited to the image by itself; -1 has no special
  // meaning once another edge differs.
  if (DstRect && !(DstRect->Left == 0 && DstRect->Top == 0 && DstRect->Right == -1 && DstRect->Bottom == -1)) {
    left = clampIndex(DstRect->Left, dstW);
    right = clampIndex(DstRect->Right, dstW);
    top = clampIndex(DstRect->Top, dstH);
    bottom = clampIndex(DstRect->Bottom, dstH);
  }
  // A rectangle whose edges are still reversed after limiting leaves Dst untouched. Past this
  // point rectW and rectH are at least 1, which the table lookups and min_element below depend on.
  if (left > right || top > bottom) return;
  const int32_t rectW = right - left + 1;
  const size_t rowValues = static_cast<size_t>(rectW) * Channels;

  // Column tables of the rectangle's columns (x0 is rounded, so frac may be
  // negative). Enlarging uses x0, its right neighbour and frac; reducing
  // averages x0 ... x1.
  const bool enlargeX = xs > 1;
  std::vector<int32_t> colX0(static_cast<size_t>(rectW)), colX1(static_cast<size_t>(rectW));
  std::vector<double> colFrac(static_cast<size_t>(rectW));
  for (int32_t i = left; i <= right; ++i) {
    const size_t k = static_cast<size_t>(i - left);
    const double fx = i / xs;
    const int32_t x0 = clampIndex(Round(fx), srcW);
    colX0[k] = x0;
    colFrac[k] = fx - x0;
    // Reducing, a span ends where the next column starts, so neighbours share a source pixel: 8
    // columns to 4 give 0..2, 2..4, 4..6 and 6..6. The 1e-10 pushes an exact half upwards, so for
    // 5 to 2 the first span ends at Round(2.5 + 1e-10) = 3 instead of 2, and max keeps a span from
    // being empty.
    if (enlargeX)
      colX1[k] = std::min(x0 + 1, srcW - 1);
    else
      colX1[k] = std::max(x0, clampIndex(Round(std::min(i + 1, dstW - 1) / xs + 1e-10), srcW));
  }

  // Row tables of the rectangle's rows, and the source rows they need.
  const bool enlargeY = ys > 1;
  const size_t rectH = static_cast<size_t>(bottom - top + 1);
  std::vector<int32_t> rowY0(rectH), rowY1(rectH);
  std::vector<double> rowFrac(rectH, 0.0);
  for (int32_t y = top; y <= bottom; ++y) {
    const size_t k = static_cast<size_t>(y - top);
    // Unlike the columns, enlarged rows start from the truncated position, so rowFrac is not
    // negative. With ys = 2, row 3 lies at 1.5 and mixes source rows 1 and 2 half and half. On the
    // last source row both indices coincide and the fraction has no effect.
    if (enlargeY) {
      const double fy = y / ys;
      const int32_t y0 = clampIndex(Trunc(fy), srcH);
      rowY0[k] = y0;
      rowY1[k] = y0 + 1 < srcH ? y0 + 1 : y0;
      rowFrac[k] = fy - y0;
    } else {
      const int32_t y0 = clampIndex(Round(y / ys), srcH);
      rowY0[k] = y0;
      rowY1[k] = std::max(y0, clampIndex(Round(std::min(y + 1, dstH - 1) / ys), srcH));
    }
  }
  // These bound every source row that the tables mention. Both passes below size their storage by
  // them and subtract firstRow from a row number before indexing.
  const int32_t firstRow = *std::min_element(rowY0.begin(), rowY0.end());
  const int32_t lastRow = *std::max_element(rowY1.begin(), rowY1.end());

  // One source row across the rectangle's columns. Reducing, the sums stay
  // in 32 bits when the widest span allows it (the same quotients, faster).
  uint32_t widest = 1;
  if (!enlargeX)
    for (int32_t k = 0; k < rectW; ++k)
      widest = std::max(widest, static_cast<uint32_t>(colX1[size_t(k)] - colX0[size_t(k)] + 1));
  // The test compares the largest possible sum with the 32-bit limit. For 16-bit samples a span of
  // 65537 pixels still fits, since 65537 * 65535 is exactly UINT32_MAX; one pixel more selects the
  // 64-bit sums.
  const bool narrowSums = uint64_t{widest} * static_cast<uint64_t>(MaxValue) <= UINT32_MAX;
  const int32_t* x0s = colX0.data();
  const int32_t* x1s = colX1.data();
  const double* fracs = colFrac.data();
  // The value of sumType is not used; the argument merely selects the type of the sums. Spans
  // include both ends, so count is at least 1 and the division is defined. The quotient is
  // truncated: 10, 20 and 25 average to 18.
  const auto reduceRow = [rectW, x0s, x1s](const T* s, int32_t* out, auto sumType) {
    using Sum = decltype(sumType);
    for (int32_t k = 0; k < rectW; ++k) {
      const T* p = s + static_cast<size_t>(x0s[k]) * Channels;
      const auto count = static_cast<Sum>(x1s[k] - x0s[k] + 1);
      Sum sum[Channels] = {};
      for (Sum x = 0; x < count; ++x, p += Channels)
        for (int c = 0; c < Channels; ++c) sum[c] += p[c];
      for (int c = 0; c < Channels; ++c) out[k * Channels + c] = static_cast<int32_t>(sum[c] / count);
    }
  };
  const auto horizontal = [&](const T* s, int32_t* out) {
    if (!enlargeX) {
      if (narrowSums)
        reduceRow(s, out, uint32_t{});
      else
        reduceRow(s, out, uint64_t{});
      return;
    }
    for (int32_t k = 0; k < rectW; ++k) {
      const T* p0 = s + static_cast<size_t>(x0s[k]) * Channels;
      const T* p1 = s + static_cast<size_t>(x1s[k]) * Channels;
      const double f = fracs[k];
      int32_t* o = out + static_cast<size_t>(k) * Channels;
      // The result is deliberately left unlimited in 32 bits. A negative fraction can leave the
      // sample range: p0 = 10, p1 = 200 and f = -0.5 give -85. The limit is applied in the
      // vertical step, so storing these rows as T would wrap such values.
      for (int c = 0; c < Channels; ++c) o[c] = roundEven(p0[c] + (p1[c] - p0[c]) * f);
    }
  };
  // Destination row top + k from its horizontal rows (rowAt(y): the row of
  // source row y); acc is scratch of rowValues.
  const auto vertical = [&](size_t k, T* out, const auto& rowAt, std::vector<int64_t>& acc) {
    // r0 stays in use while further rows are looked up, so rowAt must return pointers that remain
    // valid together for all rows of one destination row.
    const int32_t* r0 = rowAt(rowY0[k]);
    if (enlargeY) {
      const int32_t* r1 = rowAt(rowY1[k]);
      const double f = rowFrac[k];
      // Limiting to 0 .. MaxValue happens here, after both directions are done, and catches what
      // the horizontal step let through.
      for (size_t v = 0; v < rowValues; ++v)
        out[v] = static_cast<T>(stretchClampTo(roundEven(r0[v] + (r1[v] - r0[v]) * f), MaxValue));
    } else {
      const int32_t count = rowY1[k] - rowY0[k] + 1;
      // The first row seeds acc, which is why the loop starts at 1 and acc needs no clearing
      // between destination rows. The sums are 64 bits wide, so the number of rows cannot overflow
      // them.
      std::copy(r0, r0 + rowValues, acc.begin());
      for (int32_t r = 1; r < count; ++r) {
        const int32_t* rr = rowAt(rowY0[k] + r);
        for (size_t v = 0; v < rowValues; ++v) acc[v] += rr[v];
      }
      for (size_t v = 0; v < rowValues; ++v) out[v] = static_cast<T>(stretchClampTo(acc[v] / count, MaxValue));
    }
  };

  // This branch reports no progress, so it is taken only without a handler. It also holds pointers
  // to many rows of both bitmaps at once, which requires rows that stay valid while others are
  // fetched.
  if (!OnProgress && rowsStayInPlace(Src) && rowsStayInPlace(Dst)) {
    // Bands of destination rows on the thread pool; each computes the
    // horizontal rows it needs in a small ring, in increasing row order.
    std::vector<const T*> srcRows(static_cast<size_t>(lastRow - firstRow + 1));
    // All row pointers are collected here, before any band starts, so the bands work on plain
    // pointers and do not call ScanLine.
    for (int32_t y = firstRow; y <= lastRow; ++y)
      srcRows[static_cast<size_t>(y - firstRow)] = reinterpret_cast<const T*>(sourceRow(Src, y));
    std::vector<T*> dstRows(rectH);
    for (size_t k = 0; k < rectH; ++k)
      dstRows[k] = reinterpret_cast<T*>(targetRow(Dst, top + static_cast<int32_t>(k))) +
                   static_cast<size_t>(left) * Channels;
    // The ring must hold all horizontal rows of one destination row at once: two when enlarging,
    // the longest vertical span when reducing. Consecutive row numbers taken modulo ring then fall
    // into different slots.
    size_t ring = 2;
    for (size_t k = 0; k < rectH; ++k) ring = std::max(ring, static_cast<size_t>(rowY1[k] - rowY0[k] + 1));
    // Each band has its own ring and sums and writes only its own destination rows, so bands share
    // nothing they modify. A source row needed on both sides of a band boundary is computed by
    // both bands.
    const auto band = [&](int32_t first, int32_t count) {
      std::vector<int32_t> rows(ring * rowValues);
      std::vector<int64_t> acc(rowValues);
      int32_t computed = -1;
      const auto rowAt = [&](int32_t y) {
        return static_cast<const int32_t*>(rows.data() + (static_cast<size_t>(y) % ring) * rowValues);
      };
      for (int32_t i = first; i < first + count; ++i) {
        const auto k = static_cast<size_t>(i);
        // Rows up to computed are already in the ring, which holds because rowY0 and rowY1 do not
        // decrease with k. With ring = 3 and the spans 0..2 and 2..4, the second span computes
        // only rows 3 and 4, into slots 0 and 1, while row 2 survives in slot 2.
        for (int32_t y = std::max(rowY0[k], computed + 1); y <= rowY1[k]; ++y)
          horizontal(srcRows[static_cast<size_t>(y - firstRow)], rows.data() + (static_cast<size_t>(y) % ring) * rowValues);
        computed = std::max(computed, rowY1[k]);
        vertical(k, dstRows[k], rowAt, acc);
      }
    };
    const auto rowsCount = static_cast<int32_t>(rectH);
    // The limit keeps at least one band and no more bands than destination rows.
    const int32_t threads = std::clamp(VXGetThreadCount(rectW, rowsCount), 1, rowsCount);
    TVXThreadPool pool;
    for (const RowBand& b : splitRowsIntoBands(rowsCount, threads))
      pool.Add(std::make_unique<FunctionExecutor>(threads > 1, [&band, b] { band(b.First, b.Count); }));
    // The executors refer to band, which in turn refers to the tables and row pointers of this
    // function. Join has to finish before any of these go out of scope.
    pool.Join();
    return;
  }

  Progress progress(OnProgress, Sender);
  // One count runs through both passes. The extra 0.5 keeps the last value below 100: with 100
  // source and 100 destination rows it is 199 * 100 / 200.5, sent as 99.
  const double per1 = 100.0 / (srcH + dstH + 0.5);

  // Horizontal pass into the intermediate rows firstRow ... lastRow.
  std::vector<int32_t> work(static_cast<size_t>(lastRow - firstRow + 1) * rowValues);
  // The loop visits rows outside firstRow .. lastRow as well, just for the progress count, so the
  // percentage rises evenly even for a small rectangle.
  for (int32_t y = 0; y < srcH; ++y) {
    if (y >= firstRow && y <= lastRow)
      horizontal(reinterpret_cast<const T*>(sourceRow(Src, y)),
                 work.data() + static_cast<size_t>(y - firstRow) * rowValues);
    progress.report(y * per1);
  }

  // Vertical pass into the rectangle of Dst.
  const auto rowAt = [&](int32_t y) {
    return static_cast<const int32_t*>(work.data() + static_cast<size_t>(y - firstRow) * rowValues);
  };
  std::vector<int64_t> acc(rowValues);
  for (int32_t y = top; y <= bottom; ++y) {
    const size_t k = static_cast<size_t>(y - top);
    // One target row is fetched, filled and finished before the next is asked for. The source rows
    // are no longer needed here, because work holds all the vertical pass reads.
    T* out = reinterpret_cast<T*>(targetRow(Dst, y)) + static_cast<size_t>(left) * Channels;
    vertical(k, out, rowAt, acc);
    progress.report((y + srcH) * per1);
  }
}

// Checks shared by the fast linear entry points: false when there is
// nothing to do.
bool fastLinearArguments(TVXBitmap* Src, TVXBitmap* Dst) {
  return Src && Dst && Src != Dst && !stretchIsEmpty(*Src) && !stretchIsEmpty(*Dst);
}

bool unitScale(TVXBitmap& Src, TVXBitmap& Dst) {
  return Src.GetWidth() == Dst.GetWidth() && Src.GetHeight() == Dst.GetHeight();
}

// ---- projections -----------------------------------------------------------------

// Region bounds of the projection: destination index d covers source
// indices first[d] ... last[d]. The last destination index runs to the end
// of the source so that every source pixel reaches the destination.
void projectionSpans(int32_t SrcCount, int32_t DstCount, std::vector<int32_t>& First, std::vector<int32_t>& Last) {
  First.resize(static_cast<size_t>(DstCount));
  Last.resize(static_cast<size_t>(DstCount));
  auto m = [&](int64_t i) {
    // The product is formed in 64 bits, since two large image sizes can exceed 32 bits.
    return static_cast<int32_t>(std::min<int64_t>(i * SrcCount / DstCount, SrcCount - 1));
  };
  // A span runs from the previous index's mapped position to its own, both included, so neighbours
  // overlap by one source pixel. For 9 source and 3 destination pixels, m gives 0, 3, 6 and the
  // spans are 0..0, 0..3 and 3..6.
  for (int32_t d = 0; d < DstCount; ++d) {
    First[static_cast<size_t>(d)] = d == 0 ? 0 : m(d - 1);
    Last[static_cast<size_t>(d)] = d == 0 ? 0 : m(d);
  }
  // Widens the last span to the end of the source, 3..8 in the case of 9 to 3. With a single
  // destination pixel this makes its span the whole source.
  Last[static_cast<size_t>(DstCount - 1)] = SrcCount - 1;
}

// Runs a projection: Mark(row, hits) flags in hits the source columns of a
// row that match; a destination pixel matches when any column of its region
// matched in any row of its region. Matching pixels are set (WhiteOnBlack)
// or cleared on a row that starts all clear or all set.
template <typename MarkFn>
void project(TVXBitmap& Src, TVXBitmap& Dst, bool WhiteOnBlack, const TVXProgressEvent& OnProgress,
             TObject* Sender, MarkFn Mark) {
  const int32_t srcW = Src.GetWidth(), srcH = Src.GetHeight();
  const int32_t dstW = Dst.GetWidth(), dstH = Dst.GetHeight();
  std::vector<int32_t> colFirst, colLast, rowFirst, rowLast;
  projectionSpans(srcW, dstW, colFirst, colLast);
  projectionSpans(srcH, dstH, rowFirst, rowLast);

  AccessScope srcAccess(Src, TVXDataAccess{vxdRead});
  AccessScope dstAccess(Dst, TVXDataAccess{vxdWrite});
  Progress progress(OnProgress, Sender);
  const size_t dstBytes = (static_cast<size_t>(dstW) + 7) / 8;
  std::vector<uint8_t> hits(static_cast<size_t>(srcW));
  for (int32_t y = 0; y < dstH; ++y) {
    // The flags gather over all source rows of one region, so they are cleared per destination
    // row, not per source row. Mark must therefore add to hits and not overwrite it.
    std::fill(hits.begin(), hits.end(), uint8_t{0});
    for (int32_t r = rowFirst[static_cast<size_t>(y)]; r <= rowLast[static_cast<size_t>(y)]; ++r)
      Mark(sourceRow(Src, r), hits.data());
    uint8_t* out = targetRow(Dst, y);
    // Starting from the non-matching colour means that only matches need a write below. The unused
    // bits of the last byte get that colour too; row bytes beyond dstBytes are left alone.
    std::memset(out, WhiteOnBlack ? 0x00 : 0xFF, dstBytes);
    for (int32_t x = 0; x < dstW; ++x) {
      const uint8_t* first = hits.data() + colFirst[static_cast<size_t>(x)];
      const uint8_t* last = hits.data() + colLast[static_cast<size_t>(x)];
      // The search looks for exactly 1, so Mark has to store 0 or 1 and no other non-zero value.
      // The span includes its last column, hence the end pointer last + 1, which at most equals
      // the end of hits.
      if (std::find(first, last + 1, uint8_t{1}) == last + 1) continue;
      const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
      uint8_t& byte = out[x >> 3];
      byte = WhiteOnBlack ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
    progress.report(y * 100.0 / (dstH + 0.5));
  }
}

// Dst becomes vx1g at its size when it has another format.
void makeBilevel(TVXBitmap& Dst) {
  // A bitmap that is already bilevel keeps its storage. Its old pixels do not matter, because
  // project resets each row before marking it.
  if (Dst.GetPixelFormat() == vx1g) return;
  if (!Dst.Allocate(Dst.GetWidth(), Dst.GetHeight(), vx1g))
    throw EVXException("The bilevel destination cannot be allocated");
}

// ---- row depth conversion ------------------------------------------------------------

TRGB paletteEntry(std::span<const TRGB> Palette, uint32_t Index) {
  // An index beyond a short or empty palette yields a default TRGB instead of reading past its
  // end.
  return Index < Palette.size() ? Palette[Index] : TRGB{};
}

void putRGB(uint8_t* Dst, size_t x, const TRGB& Colour) {
  Dst[3 * x] = Colour.b;
  Dst[3 * x + 1] = Colour.g;
  Dst[3 * x + 2] = Colour.r;
}

TRGB getRGB(const uint8_t* Src, size_t x) { return TRGB{Src[3 * x], Src[3 * x + 1], Src[3 * x + 2]}; }

// Two pixels share a byte, the even one in the high half: for the byte 0x5A, x = 0 gives 5 and x =
// 1 gives 10.
inline uint32_t nibbleAt(const uint8_t* Row, size_t x) noexcept {
  return (x & 1) == 0 ? Row[x >> 1] >> 4 : Row[x >> 1] & 0x0F;
}

// The value is merged with OR, so the row must be cleared beforehand. Bits above the low four are
// dropped and cannot spill into the neighbouring pixel.
inline void orNibble(uint8_t* Row, size_t x, uint32_t Value) noexcept {
  Row[x >> 1] |= static_cast<uint8_t>((x & 1) == 0 ? (Value & 0x0F) << 4 : Value & 0x0F);
}

}  // namespace

void _VXBmpStretchEx(TVXBitmap* Src, TVXBitmap* Dst, const TVXProgressEvent& OnProgress, TObject* Sender) {
  // Missing, identical or empty bitmaps end the call silently, whereas a differing pixel format
  // below is an error. Using one bitmap for both roles would overwrite pixels still to be read.
  if (!Src || !Dst || Src == Dst || stretchIsEmpty(*Src) || stretchIsEmpty(*Dst)) return;
  const TVXPixelFormat format = Src->GetPixelFormat();
  if (format == vxnull) return;
  if (Dst->GetPixelFormat() != format)
    throw EVXException("The stretch destination must have the pixel format of the source");

  const int32_t srcW = Src->GetWidth(), srcH = Src->GetHeight();
  const int32_t dstW = Dst->GetWidth(), dstH = Dst->GetHeight();
  // This ratio is source over destination, the inverse of the scales in fastLinear, so it is
  // multiplied by the destination index. For 10 columns to 4 it is 2.5 and picks columns 0, 2, 5
  // and 7.
  const double xRatio = static_cast<double>(srcW) / dstW;
  const double yRatio = static_cast<double>(srcH) / dstH;
  std::vector<int32_t> columns(static_cast<size_t>(dstW));
  for (int32_t x = 0; x < dstW; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int32_t>(std::min<int64_t>(srcW - 1, Trunc(x * xRatio)));
  std::vector<int32_t> rows(static_cast<size_t>(dstH));
  for (int32_t y = 0; y < dstH; ++y)
    rows[static_cast<size_t>(y)] = static_cast<int32_t>(std::min<int64_t>(srcH - 1, Trunc(y * yRatio)));

  AccessScope srcAccess(*Src, TVXDataAccess{vxdRead});
  AccessScope dstAccess(*Dst, TVXDataAccess{vxdWrite});
  detail::copyNearest(*Src, *Dst, VXBitsPerPixelOf(format), detail::NearestLayout::Same, columns, rows, OnProgress,
                      Sender);
  // The pixels of a vx8p image are copied as indices, so they keep their colours only together
  // with the source's palette.
  if (format == vx8p) Src->CopyPaletteTo(Dst);
}

void VXStretchRect(TVXBitmap* Src, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXBitmap* Dst) {
  if (!Src || !Dst || Src == Dst || stretchIsEmpty(*Src) || stretchIsEmpty(*Dst)) return;
  requireFormat(*Src, vx1g, "The area average needs a vx1g source");
  requireFormat(*Dst, vx24RGB, "The area average needs a vx24RGB destination");
  // Both corners belong to the area, hence the + 1. Widening to 64 bits first keeps extreme
  // coordinates from overflowing, and reversed corners end the call without drawing.
  const int64_t rw = static_cast<int64_t>(x2) - x1 + 1;
  const int64_t rh = static_cast<int64_t>(y2) - y1 + 1;
  if (rw <= 0 || rh <= 0) return;

  const int32_t srcW = Src->GetWidth(), srcH = Src->GetHeight();
  const int32_t dstW = Dst->GetWidth(), dstH = Dst->GetHeight();
  const double xs = static_cast<double>(rw) / dstW;
  const double ys = static_cast<double>(rh) / dstH;

  // Column spans, held to the source.
  std::vector<int32_t> colLeft(static_cast<size_t>(dstW)), colRight(static_cast<size_t>(dstW));
  // Each span reaches half a step to both sides of x * xs. For an area of 8 columns from x1 = 0
  // onto 2 pixels, xs is 4 and the spans are 0..2 (its start limited from -2) and 2..6.
  for (int32_t x = 0; x < dstW; ++x) {
    colLeft[static_cast<size_t>(x)] = clampIndex(Trunc(x * xs - xs / 2) + x1, srcW);
    colRight[static_cast<size_t>(x)] = clampIndex(Trunc(x * xs + xs / 2) + x1, srcW);
  }
  // Span edges do not decrease with x, so the first left and the last right edge enclose all
  // spans, and bits outside them need not be counted.
  const int32_t spanFirst = colLeft.front();
  const int32_t spanLast = colRight.back();
  const auto spanWidth = static_cast<size_t>(spanLast - spanFirst + 1);

  // Per destination row: the set bits of each column span summed over the
  // span's rows, through a running count of set bits along each source row.
  std::vector<int64_t> setBits(static_cast<size_t>(dstW));
  std::vector<int32_t> prefix(spanWidth + 1, 0);
  const double halfWholeYs = static_cast<double>(Trunc(ys)) / 2;
  for (int32_t y = 0; y < dstH; ++y) {
    // The offset is limited before y1 is added, so the negative start of row 0 becomes y1 itself.
    // The lower edge uses half of the whole part of ys: for ys = 3.5, row 2 covers Trunc(7 - 1.75)
    // = 5 to Trunc(7 + 1.5) = 8 when y1 is 0.
    const int32_t top = clampIndex(y1 + static_cast<int64_t>(clampIndex(Trunc(y * ys - ys / 2), srcH)), srcH);
    const int32_t bottom = clampIndex(y1 + static_cast<int64_t>(clampIndex(Trunc(y * ys + halfWholeYs), srcH)), srcH);
    std::fill(setBits.begin(), setBits.end(), int64_t{0});
    for (int32_t r = top; r <= bottom; ++r) {
      const uint8_t* s = sourceRow(*Src, r);
      for (size_t k = 0; k < spanWidth; ++k)
        prefix[k + 1] = prefix[k] + (bitAt(s, static_cast<int64_t>(spanFirst) + static_cast<int64_t>(k)) ? 1 : 0);
      // prefix[k] counts the set bits before position k, so a span costs one subtraction however
      // wide it is. The bits 1, 0, 1, 1 give 0, 1, 1, 2, 3, and positions 1 to 3 hold 3 - 1 = 2
      // set bits.
      for (int32_t x = 0; x < dstW; ++x)
        setBits[static_cast<size_t>(x)] += prefix[static_cast<size_t>(colRight[static_cast<size_t>(x)] - spanFirst) + 1] -
                                           prefix[static_cast<size_t>(colLeft[static_cast<size_t>(x)] - spanFirst)];
    }
    const int64_t rows = bottom - top + 1;
    uint8_t* out = targetRow(*Dst, y);
    for (int32_t x = 0; x < dstW; ++x) {
      // Both span sizes are at least 1, so count is not zero. Since setBits cannot exceed count,
      // the grey level stays within 0 .. 255: 6 set bits out of 12 give 127.
      const int64_t count = rows * (colRight[static_cast<size_t>(x)] - colLeft[static_cast<size_t>(x)] + 1);
      const auto grey = static_cast<uint8_t>(setBits[static_cast<size_t>(x)] * 255 / count);
      out[3 * static_cast<size_t>(x)] = grey;
      out[3 * static_cast<size_t>(x) + 1] = grey;
      out[3 * static_cast<size_t>(x) + 2] = grey;
    }
  }
}

void VXResampleFastLinear(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress,
                          const TRect* DstRect) {
  if (!fastLinearArguments(Src, Dst)) return;
  // Equal sizes are settled before the format checks, so the required formats matter only when
  // resampling takes place. This shortcut uses neither DstRect nor OnProgress.
  if (unitScale(*Src, *Dst)) {
    Dst->Assign(Src);
    return;
  }
  requireFormat(*Src, vx24RGB, "Fast linear resampling needs a vx24RGB source");
  requireFormat(*Dst, vx24RGB, "Fast linear resampling needs a vx24RGB destination");
  fastLinear<uint8_t, 3>(*Src, *Dst, Sender, OnProgress, DstRect, 255);
}

void VXResampleFastLinear8(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress,
                           const TRect* DstRect) {
  if (!fastLinearArguments(Src, Dst)) return;
  if (unitScale(*Src, *Dst)) {
    Dst->AssignEx(Src, false);
    return;
  }
  // Only the pixel size is checked, so differing one-byte formats are accepted. The bytes are then
  // interpolated as plain numbers, without looking at a palette.
  if (VXBitsPerPixelOf(Src->GetPixelFormat()) != 8 || VXBitsPerPixelOf(Dst->GetPixelFormat()) != 8)
    throw EVXException("Fast linear resampling of one-byte pixels needs one-byte images");
  fastLinear<uint8_t, 1>(*Src, *Dst, Sender, OnProgress, DstRect, 255);
}

void VXResampleFastLinear16(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (!fastLinearArguments(Src, Dst)) return;
  if (unitScale(*Src, *Dst)) {
    Dst->AssignEx(Src, false);
    return;
  }
  requireFormat(*Src, vx16g, "Fast linear resampling needs a vx16g source");
  requireFormat(*Dst, vx16g, "Fast linear resampling needs a vx16g destination");
  // The samples need the full 16-bit limit, and the null rectangle selects the whole destination.
  fastLinear<uint16_t, 1>(*Src, *Dst, Sender, OnProgress, nullptr, 65535);
}

void VXResampleProject(TVXBitmap* Src, TVXBitmap* Dst, bool WhiteOnBlack, const TVXProgressEvent& OnProgress,
                       TObject* Sender) {
  if (!Src || !Dst || Src == Dst || stretchIsEmpty(*Src) || stretchIsEmpty(*Dst)) return;
  requireFormat(*Src, vx24RGB, "The projection needs a vx24RGB source");
  // This has to precede project, which writes packed bits into Dst. A destination in another
  // format is reallocated, so its former pixels are lost.
  makeBilevel(*Dst);
  const auto srcW = static_cast<size_t>(Src->GetWidth());
  if (WhiteOnBlack)
    project(*Src, *Dst, true, OnProgress, Sender, [srcW](const uint8_t* Row, uint8_t* Hits) {
      for (size_t x = 0; x < srcW; ++x) {
        const uint8_t* p = Row + 3 * x;
        // All three channels must lie strictly above 128, while the other mode asks for strictly
        // below 128. A pixel with a channel of exactly 128 therefore matches in neither mode. The
        // OR keeps hits from earlier rows of the region.
        Hits[x] |= static_cast<uint8_t>(p[0] > 128 && p[1] > 128 && p[2] > 128);
      }
    });
  else
    project(*Src, *Dst, false, OnProgress, Sender, [srcW](const uint8_t* Row, uint8_t* Hits) {
      for (size_t x = 0; x < srcW; ++x) {
        const uint8_t* p = Row + 3 * x;
        Hits[x] |= static_cast<uint8_t>(p[0] < 128 && p[1] < 128 && p[2] < 128);
      }
    });
}

void VXResampleProject1Bit(TVXBitmap* Src, TVXBitmap* Dst, bool WhiteOnBlack, const TVXProgressEvent& OnProgress,
                           TObject* Sender) {
  if (!Src || !Dst || Src == Dst || stretchIsEmpty(*Src) || stretchIsEmpty(*Dst)) return;
  requireFormat(*Src, vx1g, "The projection needs a vx1g source");
  makeBilevel(*Dst);
  const auto srcW = static_cast<size_t>(Src->GetWidth());
  // A set bit is a match with WhiteOnBlack, a clear one otherwise.
  const uint8_t wanted = WhiteOnBlack ? 1 : 0;
  // The comparison yields 0 or 1, the form project searches for. With WhiteOnBlack one set bit in
  // a region sets the destination pixel; otherwise one clear bit clears it.
  project(*Src, *Dst, WhiteOnBlack, OnProgress, Sender, [srcW, wanted](const uint8_t* Row, uint8_t* Hits) {
    for (size_t x = 0; x < srcW; ++x)
      Hits[x] |= static_cast<uint8_t>(((Row[x >> 3] >> (7 - (x & 7))) & 1) == wanted);
  });
}

void VXResample1BitLinear(TVXBitmap* Src, TVXBitmap* Dst, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (!Src || !Dst || Src == Dst || stretchIsEmpty(*Src) || stretchIsEmpty(*Dst)) return;
  requireFormat(*Src, vx1g, "Bilevel linear resampling needs a vx1g source");
  const int32_t srcW = Src->GetWidth(), srcH = Src->GetHeight();
  const int32_t dstW = Dst->GetWidth(), dstH = Dst->GetHeight();
  const double xs = static_cast<double>(dstW) / srcW;
  const double ys = static_cast<double>(dstH) / srcH;
  if (xs == 1 && ys == 1) {
    Dst->AssignEx(Src, false);
    return;
  }
  requireFormat(*Dst, vx24RGB, "Bilevel linear resampling needs a vx24RGB destination");
  // When both directions shrink, the whole source goes to the area average, which takes no
  // handler, so no progress is sent. If just one direction shrinks, the linear passes below handle
  // both.
  if (xs < 1 && ys < 1) {
    VXStretchRect(Src, 0, 0, srcW - 1, srcH - 1, Dst);
    return;
  }

  // 17-bit fixed-point weights; a right shift of a negative product rounds
  // toward minus infinity, as the floor of the rule asks.
  constexpr int32_t weightBits = 17;
  constexpr double weightOne = 1 << weightBits;
  std::vector<int32_t> colX0(static_cast<size_t>(dstW)), colX1(static_cast<size_t>(dstW));
  std::vector<int32_t> colW(static_cast<size_t>(dstW));
  for (int32_t i = 0; i < dstW; ++i) {
    const double fx = i / xs;
    const int32_t x0 = clampIndex(Trunc(fx), srcW);
    colX0[static_cast<size_t>(i)] = x0;
    colX1[static_cast<size_t>(i)] = std::min(x0 + 1, srcW - 1);
    // The fraction lies in 0 .. 1, with 1 excluded, so the weight is at most 131071. Multiplied by
    // 255 it stays near 33.4 million, well inside 32 bits.
    colW[static_cast<size_t>(i)] = static_cast<int32_t>(Trunc((fx - x0) * weightOne));
  }

  Progress progress(OnProgress, Sender);
  const double per1 = 100.0 / (srcH + dstH + 0.5);
  // The grey level is the same in all three channels, so the intermediate
  // keeps one byte per pixel.
  const auto width = static_cast<size_t>(dstW);
  // Holds every source row at the destination's width, so the vertical pass can take any two rows
  // without going back to Src.
  std::vector<uint8_t> work(width * static_cast<size_t>(srcH));
  for (int32_t y = 0; y < srcH; ++y) {
    const uint8_t* s = sourceRow(*Src, y);
    uint8_t* out = work.data() + static_cast<size_t>(y) * width;
    for (size_t i = 0; i < width; ++i) {
      const int32_t a = bitAt(s, colX0[i]) ? 255 : 0;
      const int32_t b = bitAt(s, colX1[i]) ? 255 : 0;
      // With a weight of 65536, one half, going from 255 to 0 adds floor(-127.5) = -128 and gives
      // 127; going from 0 to 255 also gives 127.
      out[i] = static_cast<uint8_t>(a + (((b - a) * colW[i]) >> weightBits));
    }
    progress.report(y * per1);
  }
  for (int32_t y = 0; y < dstH; ++y) {
    const double fy = y / ys;
    const int32_t y0 = clampIndex(Trunc(fy), srcH);
    // On the last source row the lower neighbour is the row itself, so the difference is zero and
    // the weight has no effect.
    const int32_t y1 = y0 + 1 < srcH ? y0 + 1 : y0;
    const auto w = static_cast<int32_t>(Trunc((fy - y0) * weightOne));
    const uint8_t* r0 = work.data() + static_cast<size_t>(y0) * width;
    const uint8_t* r1 = work.data() + static_cast<size_t>(y1) * width;
    uint8_t* out = targetRow(*Dst, y);
    for (size_t i = 0; i < width; ++i) {
      const auto v = static_cast<uint8_t>(r0[i] + (((r1[i] - r0[i]) * w) >> weightBits));
      out[3 * i] = v;
      out[3 * i + 1] = v;
      out[3 * i + 2] = v;
    }
    progress.report((y + srcH) * per1);
  }
}

// Returns the number of bytes written to DstRow, which the caller must have made large enough. The
// result is 0, with nothing written, for a null row or a pair of depths not handled below.
int32_t VXConvertRowDepth(const void* SrcRow, void* DstRow, uint16_t SrcBits, uint16_t DstBits, uint16_t Width,
                          std::span<const TRGB> Palette, TVXQuantizer* Quantizer) {
  if (!SrcRow || !DstRow) return 0;
  const auto* s = static_cast<const uint8_t*>(SrcRow);
  auto* d = static_cast<uint8_t*>(DstRow);
  const size_t w = Width;
  // Packed rows round up to whole bytes: 10 pixels take 2 bytes at 1 bit, 5 at 4 bits, 10 at 8
  // bits and 30 at 24 bits.
  const auto bytes1 = static_cast<int32_t>((w + 7) / 8);
  const auto bytes4 = static_cast<int32_t>((w + 1) / 2);
  const auto bytes8 = static_cast<int32_t>(w);
  const auto bytes24 = static_cast<int32_t>(3 * w);

  switch (SrcBits) {
    case 1:
      switch (DstBits) {
        case 1: std::memcpy(d, s, static_cast<size_t>(bytes1)); return bytes1;
        case 4:
          std::memset(d, 0, static_cast<size_t>(bytes4));
          // Towards 4 and 8 bits a set bit becomes index 1, not full white, so the result needs a
          // palette whose first two entries are the two colours.
          for (size_t x = 0; x < w; ++x) orNibble(d, x, bitAt(s, static_cast<int64_t>(x)) ? 1 : 0);
          return bytes4;
        case 8:
          for (size_t x = 0; x < w; ++x) d[x] = bitAt(s, static_cast<int64_t>(x)) ? 1 : 0;
          return bytes8;
        case 24:
          for (size_t x = 0; x < w; ++x) putRGB(d, x, paletteEntry(Palette, bitAt(s, static_cast<int64_t>(x)) ? 1 : 0));
          return bytes24;
        default: return 0;
      }
    case 4:
      switch (DstBits) {
        case 4: std::memcpy(d, s, static_cast<size_t>(bytes4)); return bytes4;
        case 8:
          for (size_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(nibbleAt(s, x));
          return bytes8;
        case 24:
          for (size_t x = 0; x < w; ++x) putRGB(d, x, paletteEntry(Palette, nibbleAt(s, x)));
          return bytes24;
        default: return 0;
      }
    case 8:
      switch (DstBits) {
        case 1:
          // Byte values are taken as bits: a value above 1 sets more than its
          // own bit, as callers are expected to pass 0 and 1 only.
          std::memset(d, 0, static_cast<size_t>(bytes1));
          for (size_t x = 0; x < w; ++x) d[x >> 3] |= static_cast<uint8_t>(s[x] << (7 - (x & 7)));
          return bytes1;
        case 8: std::memcpy(d, s, w); return bytes8;
        case 24:
          for (size_t x = 0; x < w; ++x) putRGB(d, x, paletteEntry(Palette, s[x]));
          return bytes24;
        default: return 0;
      }
    case 24:
      switch (DstBits) {
        case 4:
          // Reducing colours needs a quantizer to choose the index. Without one the call returns
          // before the row is cleared, so DstRow keeps its content.
          if (!Quantizer) return 0;
          std::memset(d, 0, static_cast<size_t>(bytes4));
          // orNibble keeps the low four bits of the index, so the quantizer should work with no
          // more than 16 colours here.
          for (size_t x = 0; x < w; ++x) orNibble(d, x, static_cast<uint32_t>(Quantizer->GetRGBIndex(getRGB(s, x))));
          return bytes4;
        case 8:
          if (!Quantizer) return 0;
          for (size_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(Quantizer->GetRGBIndex(getRGB(s, x)));
          return bytes8;
        case 24: std::memcpy(d, s, 3 * w); return bytes24;
        default: return 0;
      }
    case 32:
      if (DstBits != 24) return 0;
      // Copies the first three bytes of each pixel in their order and drops the fourth, without
      // blending by it.
      for (size_t x = 0; x < w; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
      return bytes24;
    default: return 0;
  }
}

}  // namespace varnexa
