// The row renderers behind RenderToTVXBitmap: one opaque and one blended per
// pixel format and two for virtual bitmaps. Each maps destination pixels to
// source pixels through the coordinate tables, applies the source's display
// adjustments and writes (or blends into) the vx24RGB destination.
//
// Inner loops work on row pointers with integer arithmetic. When the rows of
// source, alpha channel and destination stay in place, the span is cut into
// bands of rows run on the pack's thread pool; file-backed and virtual rows
// are fetched one at a time in the calling thread.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/bitmap_render_p.h"
#include "bitmap/cmyk_conversion.h"
#include "bitmap/mask.h"
#include "bitmap/virtual_bitmap_provider.h"
#include "foundation/pixel_blending.h"
#include "foundation/pixel_formats.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

using detail::RenderRowsArgs;

// A RenderRows method collects the source's display settings with adjustmentsOf and hands
// renderWith a small fetch function that turns one source pixel into an adjusted TRGB. renderWith
// does the rest: it looks up the rows, splits the span into bands, repeats rows where allowed and
// writes or blends the result. Fetch functions may run in several threads at once, so they must
// only read what they capture. Three paths have loops of their own: copySpans for unscaled,
// unadjusted 24-bit images, renderCMYK, which converts whole rows, and renderVirtual, which asks a
// provider or an event handler for the pixels.
inline uint8_t clampByte(int64_t v) noexcept { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A double held to the byte range and cut toward zero; NaN counts as 0.
inline uint8_t truncByte(double v) noexcept {
  // Written as a negated comparison because comparisons with NaN are false, so NaN ends here too.
  // Both tests must precede the cast, which is undefined for values a byte cannot hold.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

// The display adjustments of a source, in the form the loops use.
struct Adjustments {
  // Indexed red, green, blue, the reverse of the byte order in the pixel rows.
  int32_t offset[3] = {0, 0, 0};
  bool offsets = false;
  // 16.16 fixed-point contrast factor (65536: none) and its float form.
  int64_t contrast = 65536;
  // Used by the 48-bit renderer, which works in floating point; the 8-bit channels use the
  // fixed-point form.
  double contrastF = 1.0;
  bool contrastOn = false;
  // Display range.
  bool range = false;
  // The bounds as set, fractions included, for the float format; integer samples use the truncated
  // lo and hi.
  double black = 0;
  double white = 0;
  int64_t lo = 0;
  int64_t hi = 0;
  // White minus black. It is negative when white lies below black, which inverts the picture, and
  // it is never zero while range is set.
  double width = 1;
  // Limits the adjustments when not empty.
  TVXMask* mask = nullptr;

  bool colour() const noexcept { return offsets || contrastOn; }
  // Takes source coordinates, so the masked area stays on the same image content at any zoom.
  bool inside(int32_t x, int32_t y) const { return mask == nullptr || mask->IsPointInside(x, y); }

  // Offsets and contrast on one 8-bit channel.
  uint8_t colourChannel(int32_t v, int32_t c) const noexcept {
    // Contrast turns around the middle value 128: v = 178 without offset and factor 1.5 (98304)
    // gives 50 * 98304 / 65536 + 128 = 203. The product is kept in 64 bits.
    const int64_t t = (int64_t{v} + offset[c] - 128) * contrast;
    // Division truncating toward zero, as the fixed-point rule says.
    return clampByte(t / 65536 + 128);
  }
  // The display range of an integer sample onto 0..Scale.
  int64_t rangeOf(int64_t v, double Scale) const noexcept {
    // The bounds are sorted for the clamp only, as lo is above hi in an inverted range. Black 50
    // and white 150 map 100 to 127; black 200 and white 100 map 150 to 127 as well, since both
    // signs cancel.
    const int64_t c = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
    const double r = static_cast<double>(c - lo) / width * Scale;
    if (!(r > 0)) return 0;
    return r >= Scale ? static_cast<int64_t>(Scale) : static_cast<int64_t>(r);
  }
};

Adjustments adjustmentsOf(TVXBitmap& Source, int32_t Offset0, int32_t Offset1, int32_t Offset2, bool OffsetsOn,
                          int32_t Contrast, TVXMask* Mask) {
  Adjustments a;
  a.offset[0] = Offset0;  // red
  a.offset[1] = Offset1;  // green
  a.offset[2] = Offset2;  // blue
  a.offsets = OffsetsOn;
  if (Contrast != 0) {
    a.contrastOn = true;
    // Positive contrast grows linearly and negative contrast by square root: 10 gives 2.0, -25
    // gives 0.5. At -100 the factor is 0 and each 8-bit channel becomes 128.
    a.contrastF = Contrast >= 0 ? 1.0 + Contrast / 10.0 : 1.0 - std::sqrt(-double(Contrast)) / 10.0;
    a.contrast = Trunc(a.contrastF * 65536);
  }
  a.black = Source.BlackValue();
  a.white = Source.WhiteValue();
  // Equal bounds mean that no range is set, which also keeps width from being a zero divisor.
  a.range = a.white - a.black != 0;
  if (a.range) {
    a.lo = Trunc(a.black);
    a.hi = Trunc(a.white);
    a.width = a.white - a.black;
  }
  // An empty mask is stored as none, so the adjustments then cover the whole image instead of
  // nothing.
  if (Mask != nullptr && !Mask->IsEmpty()) a.mask = Mask;
  return a;
}

// How a format's pixel reaches the destination.
enum class Combine {
  Plain,     // written as it is (bitmapRenderRowsGrey and palette formats)
  Operation  // through VXBlendPixel with the render operation
};

// Rows of a bitmap, fetched once when they stay in place.
class RowTable {
public:
  RowTable(TVXBitmap* Bitmap, bool Stable) : fBitmap(Bitmap), fStable(Stable) {}
  // Has to run before the bands start: the threads then only read stored pointers and do not call
  // GetScanLine at the same time.
  void prepare(const int32_t* Rows, int32_t Count) {
    if (!fStable || fBitmap == nullptr) return;
    fRows.resize(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) fRows[size_t(i)] = static_cast<uint8_t*>(fBitmap->GetScanLine(Rows[i]));
  }
  void prepareRange(int32_t First, int32_t Count) {
    if (!fStable || fBitmap == nullptr) return;
    fRows.resize(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) fRows[size_t(i)] = static_cast<uint8_t*>(fBitmap->GetScanLine(First + i));
  }
  // Row of span index i (image row Row).
  uint8_t* row(int32_t i, int32_t Row) const {
    // The index counts from the start of the span, the second argument from the top of the image.
    // For rows that do not stay in place only the latter is used, and the pointer should be
    // treated as valid only until the next fetch.
    if (fStable) return fRows[size_t(i)];
    return static_cast<uint8_t*>(fBitmap->GetScanLine(Row));
  }

private:
  TVXBitmap* fBitmap;
  bool fStable;
  std::vector<uint8_t*> fRows;
};

bool rowsStable(TVXBitmap* Bitmap) {
  // No bitmap counts as stable, so an image without alpha can still be drawn in parallel.
  return Bitmap == nullptr || (Bitmap->Location() != vxFile && !Bitmap->IsVirtual());
}

// Runs Body(first, count) over the span's rows, in bands on the thread pool
// when Parallel.
void runBands(int32_t Rows, int32_t Columns, bool Parallel, const std::function<void(int32_t, int32_t)>& Body) {
  // The clamp needs Rows to be at least 1; the callers return earlier for an empty span.
  const int32_t threads = Parallel ? std::clamp(VXGetThreadCount(Columns, Rows), 1, Rows) : 1;
  if (threads <= 1) {
    Body(0, Rows);
    return;
  }
  TVXThreadPool pool;
  // The band is captured by value because the loop variable changes, Body by reference because it
  // outlives the pool's work.
  for (const RowBand& band : splitRowsIntoBands(Rows, threads))
    pool.Add(std::make_unique<FunctionExecutor>(true, [&Body, band] { Body(band.First, band.Count); }));
  // The bands use tables and row pointers on the caller's stack, so they have to be finished
  // before this function returns.
  pool.Join();
}

// Weight of a pixel of alpha a: Trunc(min(a, Transparency) x Opacity).
struct Weights {
  uint8_t of[256];
  Weights(int32_t Transparency, double Opacity) {
    // Worked out once for the 256 possible alpha values, so the pixel loops need no floating
    // point. Alpha 255 with Transparency 128 and Opacity 0.5 gives 64.
    for (int32_t a = 0; a < 256; ++a) {
      const double w = std::min(a, Transparency) * Opacity;
      // An opacity that is infinite or not a number yields weight 0, leaving the destination as it
      // was.
      of[a] = static_cast<uint8_t>(std::clamp<int64_t>(Trunc(std::isfinite(w) ? w : 0.0), 0, 255));
    }
  }
};

inline void blendInto(uint8_t* d, const TRGB& s, int32_t w) noexcept {
  // The weight is a share of 256 but reaches only 255, and the shift rounds down: 255 over 0 at
  // weight 255 gives 65025 >> 8 = 254, while 0 over 255 arrives at 0.
  d[0] = static_cast<uint8_t>(d[0] + (((int32_t{s.b} - d[0]) * w) >> 8));
  d[1] = static_cast<uint8_t>(d[1] + (((int32_t{s.g} - d[1]) * w) >> 8));
  d[2] = static_cast<uint8_t>(d[2] + (((int32_t{s.r} - d[2]) * w) >> 8));
}

// The common loop. Fetch(row, x, y) gives the (adjusted) source colour of
// column x of source row y whose bytes start at row.
template <Combine Kind, bool Blended, class Fetch>
void renderWith(TVXBitmap& Source, const RenderRowsArgs& A, bool RowCopy, bool Parallel, Fetch fetch) {
  TVXBitmap& dest = *A.Dest;
  const int32_t rows = A.uy2 - A.uy1 + 1;
  const int32_t cols = A.ux2 - A.ux1 + 1;
  // The default span of RenderRowsArgs, which ends at -1, stops here.
  if (rows <= 0 || cols <= 0) return;
  TVXBitmap* alpha = A.UseAlpha ? Source.GetAlphaChannelOpt() : nullptr;
  // One bitmap with moving rows is enough to give up both the stored pointers and the threads for
  // the whole call.
  const bool stable = rowsStable(&Source) && rowsStable(&dest) && rowsStable(alpha);
  RowTable src(&Source, stable), dst(&dest, stable), alp(alpha, stable);
  src.prepare(A.YLUT, rows);
  // Alpha is read through the same tables as the colours and so must cover the same rows as the
  // source.
  if (alpha != nullptr) alp.prepare(A.YLUT, rows);
  dst.prepareRange(A.uy1, rows);
  const Weights weights(A.Transparency, A.Opacity);
  const int64_t rowLen = dest.GetRowLen();
  const TVXRenderOperation op = A.RenderOperation;
  // Copying the previous destination row needs two rows at once.
  RowCopy = RowCopy && stable && A.SolidBackground;

  const auto body = [&](int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) {
      const int32_t r = A.uy1 + i;
      const int32_t sy = A.YLUT[i];
      // When enlarging three times the row table reads 0, 0, 0, 1, 1, 1, and only the first row of
      // each group is computed. The first row of a band is never copied, because the row above
      // belongs to another band and may not be drawn yet.
      if (RowCopy && i > first && sy == A.YLUT[i - 1]) {
        // The whole destination row is copied, including the parts outside the span, which is why
        // SolidBackground is required.
        std::memcpy(dst.row(i, r), dst.row(i - 1, r - 1), static_cast<size_t>(rowLen));
        continue;
      }
      const uint8_t* s = src.row(i, sy);
      const uint8_t* a = alpha != nullptr ? alp.row(i, sy) : nullptr;
      uint8_t* d = dst.row(i, r);
      // A row that cannot be fetched is skipped and keeps its old contents; the remaining rows are
      // still drawn.
      if (s == nullptr || d == nullptr || (alpha != nullptr && a == nullptr)) continue;
      d += int64_t{A.ux1} * 3;
      for (int32_t j = 0; j < cols; ++j, d += 3) {
        const int32_t sx = A.XLUT[j];
        TRGB c = fetch(s, sx, sy);
        if constexpr (!Blended) {
          if constexpr (Kind == Combine::Operation) {
            if (op != vxlNormal) {
              // The operation works directly on the destination pixel, so nothing is left to write
              // for this column.
              VXBlendPixel(&c, reinterpret_cast<TRGB*>(d), op, r);
              continue;
            }
          }
          d[0] = c.b;
          d[1] = c.g;
          d[2] = c.r;
        } else {
          // Alpha is looked up by source column. Without an alpha channel the pixel counts as 255
          // and only Transparency and Opacity reduce it.
          const int32_t w = weights.of[a != nullptr ? a[sx] : 255];
          if constexpr (Kind == Combine::Operation) {
            if (op != vxlNormal) {
              // The operation runs on a copy of the destination pixel, and its result is then
              // mixed in by weight; applied in place, it would take full effect whatever the
              // weight.
              TRGB mixed{d[0], d[1], d[2]};
              VXBlendPixel(&c, &mixed, op, r);
              c = mixed;
            }
          }
          blendInto(d, c, w);
        }
      }
    }
  };
  runBands(rows, cols, Parallel && stable, body);
}

// Opaque or blended dispatch for the formats whose loops are alike.
template <Combine Kind, class Fetch>
void renderFormat(TVXBitmap& Source, const RenderRowsArgs& A, bool Blended, bool RowCopy, Fetch fetch) {
  // Turns the run-time flag into a template argument, so the choice is made once and not for each
  // pixel.
  if (Blended)
    renderWith<Kind, true>(Source, A, RowCopy, true, fetch);
  else
    renderWith<Kind, false>(Source, A, RowCopy, true, fetch);
}

// vx24RGB without any adjustment and at 1:1: each row's span is one block.
void copySpans(TVXBitmap& Source, const RenderRowsArgs& A) {
  TVXBitmap& dest = *A.Dest;
  const int32_t rows = A.uy2 - A.uy1 + 1;
  const int32_t cols = A.ux2 - A.ux1 + 1;
  if (rows <= 0 || cols <= 0) return;
  // Computed from the rectangles, as the coordinate tables may be null for this kind of copy. With
  // xDst = -10, xSrc = 5 and ux1 = 0 the first source column is 15.
  const int64_t srcCol = int64_t{A.ux1} - A.xDst + A.xSrc;
  const int32_t srcRow0 = A.uy1 - A.yDst + A.ySrc;
  const int32_t width = Source.GetWidth();
  // Cut at the source's right edge so that the block does not run into the row's padding or beyond
  // it.
  const int64_t n = std::min<int64_t>(cols, int64_t{width} - srcCol);
  if (srcCol < 0 || n <= 0) return;
  const bool stable = rowsStable(&Source) && rowsStable(&dest);
  RowTable src(&Source, stable), dst(&dest, stable);
  src.prepareRange(srcRow0, rows);
  dst.prepareRange(A.uy1, rows);
  runBands(rows, cols, stable, [&](int32_t first, int32_t count) {
    for (int32_t i = first; i < first + count; ++i) {
      const uint8_t* s = src.row(i, srcRow0 + i);
      if (s == nullptr) continue;
      if (!stable) {
        // One mapped row per file-backed bitmap: the source row is held
        // while the destination row is fetched.
        std::vector<uint8_t> copy(s + srcCol * 3, s + (srcCol + n) * 3);
        uint8_t* d = dst.row(i, A.uy1 + i);
        if (d != nullptr) std::memcpy(d + int64_t{A.ux1} * 3, copy.data(), copy.size());
        continue;
      }
      uint8_t* d = dst.row(i, A.uy1 + i);
      if (d != nullptr) std::memcpy(d + int64_t{A.ux1} * 3, s + srcCol * 3, static_cast<size_t>(n * 3));
    }
  });
}

// The 24-bit colour adjustments (offsets, contrast, display range) of one
// pixel, inside the mask.
inline TRGB adjust24(const Adjustments& adj, TRGB c, int32_t x, int32_t y, bool Range) {
  // Pixels outside the mask keep their stored colour.
  if (!adj.inside(x, y)) return c;
  // Offsets and contrast come before the display range, so the range acts on values already
  // adjusted. The two steps do not commute, as each clamps.
  if (adj.colour()) {
    c.r = adj.colourChannel(c.r, 0);
    c.g = adj.colourChannel(c.g, 1);
    c.b = adj.colourChannel(c.b, 2);
  }
  if (Range && adj.range) {
    c.r = static_cast<uint8_t>(adj.rangeOf(c.r, 255));
    c.g = static_cast<uint8_t>(adj.rangeOf(c.g, 255));
    c.b = static_cast<uint8_t>(adj.rangeOf(c.b, 255));
  }
  return c;
}

inline TRGB bitmapRenderRowsGrey(uint8_t g) noexcept { return TRGB{g, g, g}; }

}  // namespace

// ---- 24 and 32 bits ------------------------------------------------------------

void TVXBitmap::RenderRows_vx24RGB(const detail::RenderRowsArgs& A) {
  // A virtual bitmap's pixels come from its provider or handler, so this test has to precede the
  // code that reads rows.
  if (IsVirtual()) {
    RenderVirtualRows(A);
    return;
  }
  const Adjustments adj = adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                        fEnableChannelOffset, fContrast, static_cast<TVXMask*>(fAdjustmentsMask.get()));
  const bool plain = !adj.colour() && !adj.range;
  // The steps are compared, not the tables, which may be null here. 16384 is a step of exactly one
  // source pixel; another render operation needs the destination's colour and cannot be a block
  // copy.
  if (plain && A.RenderOperation == vxlNormal && A.xStep == 16384 && A.yStep == 16384) {
    copySpans(*this, A);
    return;
  }
  if (plain) {
    // Repeated rows may be copied, since without adjustments equal source rows give equal pixels.
    renderWith<Combine::Operation, false>(*this, A, true, true, [](const uint8_t* s, int32_t x, int32_t) {
      const uint8_t* p = s + int64_t{x} * 3;
      return TRGB{p[0], p[1], p[2]};
    });
    return;
  }
  // The mask decides per pixel, so rows that repeat a source row are copied
  // only while no display range is set.
  renderWith<Combine::Operation, false>(*this, A, !adj.range, true, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    const uint8_t* p = s + int64_t{x} * 3;
    return adjust24(adj, TRGB{p[0], p[1], p[2]}, x, y, true);
  });
}

void TVXBitmap::RenderRowsBlended_vx24RGB(const detail::RenderRowsArgs& A) {
  if (IsVirtual()) {
    RenderVirtualRowsBlended(A);
    return;
  }
  const Adjustments adj = adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                        fEnableChannelOffset, fContrast, static_cast<TVXMask*>(fAdjustmentsMask.get()));
  // There is no block copy in the blended form even at 1:1, because the weights are applied pixel
  // by pixel. Testing here merely spares unadjusted images the adjustment and mask checks.
  if (!adj.colour() && !adj.range) {
    renderWith<Combine::Operation, true>(*this, A, true, true, [](const uint8_t* s, int32_t x, int32_t) {
      const uint8_t* p = s + int64_t{x} * 3;
      return TRGB{p[0], p[1], p[2]};
    });
    return;
  }
  renderWith<Combine::Operation, true>(*this, A, true, true, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    const uint8_t* p = s + int64_t{x} * 3;
    return adjust24(adj, TRGB{p[0], p[1], p[2]}, x, y, true);
  });
}

namespace {

template <bool Blended>
void render32(TVXBitmap& Self, const RenderRowsArgs& A, const Adjustments& adj) {
  // Offsets and contrast only: no display range and no mask.
  renderWith<Combine::Operation, Blended>(Self, A, true, true, [&adj](const uint8_t* s, int32_t x, int32_t) {
    // Pixels are four bytes apart, and the fourth byte is not read; transparency comes from the
    // separate alpha channel.
    const uint8_t* p = s + int64_t{x} * 4;
    TRGB c{p[0], p[1], p[2]};
    if (adj.colour()) {
      c.r = adj.colourChannel(c.r, 0);
      c.g = adj.colourChannel(c.g, 1);
      c.b = adj.colourChannel(c.b, 2);
    }
    return c;
  });
}

}  // namespace

void TVXBitmap::RenderRows_vx32RGB(const detail::RenderRowsArgs& A) {
  // The null mask makes offsets and contrast apply to the whole image in this format.
  render32<false>(*this, A, adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                          fEnableChannelOffset, fContrast, nullptr));
}

void TVXBitmap::RenderRowsBlended_vx32RGB(const detail::RenderRowsArgs& A) {
  render32<true>(*this, A, adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                         fEnableChannelOffset, fContrast, nullptr));
}

// ---- one bit, bitmapRenderRowsGrey and palette -----------------------------------------------------

namespace {

TRGB bitPixel(const uint8_t* s, int32_t x, int32_t) {
  // The highest bit is the leftmost pixel: column 13 is in byte 1 under mask 0x80 >> 5 = 0x04.
  return bitmapRenderRowsGrey((s[x >> 3] & (0x80u >> (x & 7))) != 0 ? 255 : 0);
}

}  // namespace

void TVXBitmap::RenderRows_vx1g(const detail::RenderRowsArgs& A) {
  // With Combine::Plain the render operation is not consulted: pixels replace the destination.
  // Offsets, contrast and range play no part either.
  renderFormat<Combine::Plain>(*this, A, false, true, bitPixel);
}

void TVXBitmap::RenderRowsBlended_vx1g(const detail::RenderRowsArgs& A) {
  renderFormat<Combine::Plain>(*this, A, true, true, bitPixel);
}

namespace {

void render8g(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended, const Adjustments& adj) {
  // Decided once for the image, so without a range the loop neither computes nor asks the mask.
  if (!adj.range) {
    renderFormat<Combine::Plain>(Self, A, Blended, false, [](const uint8_t* s, int32_t x, int32_t) {
      return bitmapRenderRowsGrey(s[x]);
    });
    return;
  }
  renderFormat<Combine::Plain>(Self, A, Blended, false, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    const uint8_t v = s[x];
    return bitmapRenderRowsGrey(adj.inside(x, y) ? static_cast<uint8_t>(adj.rangeOf(v, 255)) : v);
  });
}

void render8p(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended) {
  TRGB palette[256];
  // The local table has 256 entries, so whatever byte a pixel holds stays inside it, even when the
  // image's palette is shorter.
  const int32_t len = std::clamp(Self.GetPaletteLen(), 0, 256);
  for (int32_t i = 0; i < len; ++i) palette[i] = Self.GetPalette(i);
  // Indices past the palette give black.
  renderFormat<Combine::Plain>(Self, A, Blended, false,
                               [&palette](const uint8_t* s, int32_t x, int32_t) { return palette[s[x]]; });
}

void render16g(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended, const Adjustments& adj) {
  renderFormat<Combine::Plain>(Self, A, Blended, false, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    uint16_t v;
    // Copied bytewise because the row is a byte pointer; the compiler turns this into a plain
    // load.
    std::memcpy(&v, s + int64_t{x} * 2, 2);
    // The range works on all 16 bits before the reduction to 8, so a narrow window keeps its
    // shades: black 1000 and white 1500 map 1250 to 127. Shifting first would leave only a few
    // steps.
    if (adj.range && adj.inside(x, y)) return bitmapRenderRowsGrey(static_cast<uint8_t>(adj.rangeOf(v, 255)));
    // Without a range, or outside the mask, the high byte is shown: 0x80FF becomes 0x80.
    return bitmapRenderRowsGrey(static_cast<uint8_t>(v >> 8));
  });
}

void render32f(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended, const Adjustments& adj) {
  renderFormat<Combine::Plain>(Self, A, Blended, false, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    float v;
    std::memcpy(&v, s + int64_t{x} * 4, 4);
    // Without a range 0 to 1 is taken as black to white: 0.5 gives 127, values above 1 give 255,
    // negative ones and NaN give 0.
    if (!adj.range) return bitmapRenderRowsGrey(truncByte(double(v) * 255));
    if (!adj.inside(x, y)) return bitmapRenderRowsGrey(truncByte(double(v) * 255));
    // The float format clamps to the range's own bounds.
    const double lo = std::min(adj.black, adj.white), hi = std::max(adj.black, adj.white);
    // std::clamp would hand NaN straight through, so it is replaced by the lower bound first.
    const double c = std::isnan(v) ? lo : std::clamp(double(v), lo, hi);
    // In an inverted range both differences are negative: black 1, white 0 and value 0.25 give
    // 0.75 * 255, cut to 191.
    return bitmapRenderRowsGrey(truncByte((c - adj.black) / adj.width * 255));
  });
}

void renderLab(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended) {
  renderFormat<Combine::Plain>(Self, A, Blended, false, [](const uint8_t* s, int32_t x, int32_t) {
    // Read as three packed bytes per pixel; the conversion to RGB is done for each pixel, with no
    // display adjustments.
    TCIELab lab;
    std::memcpy(&lab, s + int64_t{x} * 3, 3);
    return VXCIELabToRGB(lab);
  });
}

template <bool Blended>
void render48(TVXBitmap& Self, const RenderRowsArgs& A, const Adjustments& adj) {
  renderWith<Combine::Operation, Blended>(Self, A, false, true, [&adj](const uint8_t* s, int32_t x, int32_t y) {
    TRGB48 p;
    std::memcpy(&p, s + int64_t{x} * 6, 6);
    if (!adj.inside(x, y)) return TRGB{uint8_t(p.b >> 8), uint8_t(p.g >> 8), uint8_t(p.r >> 8)};
    // Ordered red, green, blue to match the offset indices; the return statement turns the order
    // round again.
    int64_t w[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      // Here the range comes before offsets and contrast, the opposite of adjust24, and it maps
      // onto 0 to 65535 so that the later steps keep 16-bit precision.
      if (adj.range) w[c] = adj.rangeOf(w[c], 65535);
      if (adj.colour()) {
        // The middle value is 32768 and offsets count in 16-bit units. A value of 40000 without
        // offset and with factor 2 gives 47232, which the shift below reduces to 184.
        const double t = std::trunc((double(w[c]) + adj.offset[c] - 32768) * adj.contrastF + 32768);
        // Clamped after the shift, so overshoot in either direction ends at 0 or 255 instead of
        // wrapping round.
        w[c] = std::clamp<int64_t>(static_cast<int64_t>(t) >> 8, 0, 255);
      } else {
        w[c] >>= 8;
      }
    }
    return TRGB{uint8_t(w[2]), uint8_t(w[1]), uint8_t(w[0])};
  });
}

}  // namespace

void TVXBitmap::RenderRows_vx8g(const detail::RenderRowsArgs& A) {
  // Grey formats are given no offsets and no contrast; only the display range, limited by the
  // mask, changes their pixels.
  render8g(*this, A, false, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRowsBlended_vx8g(const detail::RenderRowsArgs& A) {
  render8g(*this, A, true, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

// Palette colours are shown as stored, so no adjustments are gathered.
void TVXBitmap::RenderRows_vx8p(const detail::RenderRowsArgs& A) { render8p(*this, A, false); }

void TVXBitmap::RenderRowsBlended_vx8p(const detail::RenderRowsArgs& A) { render8p(*this, A, true); }

void TVXBitmap::RenderRows_vx16g(const detail::RenderRowsArgs& A) {
  render16g(*this, A, false, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRowsBlended_vx16g(const detail::RenderRowsArgs& A) {
  render16g(*this, A, true, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRows_vx32f(const detail::RenderRowsArgs& A) {
  render32f(*this, A, false, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRowsBlended_vx32f(const detail::RenderRowsArgs& A) {
  render32f(*this, A, true, adjustmentsOf(*this, 0, 0, 0, false, 0, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRows_vxCIELab(const detail::RenderRowsArgs& A) { renderLab(*this, A, false); }

void TVXBitmap::RenderRowsBlended_vxCIELab(const detail::RenderRowsArgs& A) { renderLab(*this, A, true); }

void TVXBitmap::RenderRows_vx48RGB(const detail::RenderRowsArgs& A) {
  render48<false>(*this, A, adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                          fEnableChannelOffset, fContrast,
                                          static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderRowsBlended_vx48RGB(const detail::RenderRowsArgs& A) {
  render48<true>(*this, A, adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2],
                                         fEnableChannelOffset, fContrast,
                                         static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

// ---- CMYK ----------------------------------------------------------------------

namespace {

// The profile that rendered CMYK pixels are converted to.
TVXICC* renderProfile() {
  // Built at the first call and kept for the life of the process; C++ guarantees that this
  // initialisation runs only once, even with several threads.
  static TVXICC* profile = [] {
    auto* p = new TVXICC();
    p->Assign_sRGBProfile();
    return p;
  }();
  return profile;
}

// Each row's pixels are gathered through the X table and converted as one
// run; the blended form passes the weights (18 fractional bits) so that the
// conversion mixes into the destination.
void renderCMYK(TVXBitmap& Self, TVXICC* Profile, const RenderRowsArgs& A, bool Blended) {
  TVXBitmap& dest = *A.Dest;
  const int32_t rows = A.uy2 - A.uy1 + 1;
  const int32_t cols = A.ux2 - A.ux1 + 1;
  if (rows <= 0 || cols <= 0) return;
  // The order matters: the transform is set up only when the setting is on and the profile is
  // valid. If any of the three fails, the rows use the conversion without a profile.
  const bool useProfile = VXGetGlobalSettings()->ApplyColorProfileOnRendering && Profile->IsValid() &&
                          Profile->InitTransform(renderProfile(), vxcmsCMYK, vxcmsBGR, 0, 0);
  TVXBitmap* alpha = A.UseAlpha ? Self.GetAlphaChannelOpt() : nullptr;
  const Weights weights(A.Transparency, A.Opacity);
  std::vector<TCMYK> work(static_cast<size_t>(cols));
  std::vector<int32_t> rowWeights(Blended ? static_cast<size_t>(cols) : 0);
  std::vector<uint8_t> alphaRow;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = A.uy1 + i;
    const int32_t sy = A.YLUT[i];
    if (alpha != nullptr) {
      const auto* a = static_cast<const uint8_t*>(alpha->GetScanLine(sy));
      if (a == nullptr) continue;
      // Copied out before the source row is fetched, so the alpha values do not depend on that
      // pointer staying valid.
      alphaRow.assign(a, a + alpha->GetWidth());
    }
    const auto* s = static_cast<const TCMYK*>(Self.GetScanLine(sy));
    if (s == nullptr) continue;
    // Gathering first gives the conversion one unbroken run, whatever the scaling, and the source
    // row is no longer needed once the destination row is fetched.
    for (int32_t j = 0; j < cols; ++j) work[size_t(j)] = s[A.XLUT[j]];
    if (Blended)
      for (int32_t j = 0; j < cols; ++j)
        rowWeights[size_t(j)] = int32_t{weights.of[alpha ? alphaRow[size_t(A.XLUT[j])] : 255]} * 1024;
    auto* d = static_cast<uint8_t*>(dest.GetScanLine(r));
    if (d == nullptr) continue;
    auto* out = reinterpret_cast<TRGB*>(d + int64_t{A.ux1} * 3);
    // A null weight pointer asks the conversion to overwrite the destination instead of mixing.
    const int32_t* w = Blended ? rowWeights.data() : nullptr;
    if (useProfile)
      VXCMYKRowToRGBByProfile(work.data(), out, cols, w, Profile);
    else
      VXCMYKRowToRGB(work.data(), out, cols, w);
  }
}

}  // namespace

// The render operation is not used for CMYK, neither here nor in the blended form.
void TVXBitmap::RenderRows_vxCMYK(const detail::RenderRowsArgs& A) { renderCMYK(*this, ColorProfile(), A, false); }

void TVXBitmap::RenderRowsBlended_vxCMYK(const detail::RenderRowsArgs& A) {
  renderCMYK(*this, ColorProfile(), A, true);
}

// ---- virtual bitmaps -------------------------------------------------------------

namespace {

void renderVirtual(TVXBitmap& Self, const RenderRowsArgs& A, bool Blended, const Adjustments& adj) {
  const int32_t rows = A.uy2 - A.uy1 + 1;
  const int32_t cols = A.ux2 - A.ux1 + 1;
  if (rows <= 0 || cols <= 0) return;
  TVXBitmap& dest = *A.Dest;
  // The provider draws the whole span first. A pixel handler, if set as well, then runs over the
  // same span on top of that.
  if (auto* provider = dynamic_cast<TVXVirtualBitmapProvider*>(Self.VirtualBitmapProvider()))
    provider->Render(&Self, &dest, dest.GetWidth(), dest.GetHeight(), A.ux1, A.uy1, A.ux2, A.uy2,
                     const_cast<int32_t*>(A.XLUT), const_cast<int32_t*>(A.YLUT), 255, A.RenderOperation, 1.0);
  // Without a handler the provider's output is final.
  if (!Self.OnRenderVirtualPixel) return;
  const Weights weights(A.Transparency, A.Opacity);
  TVXBitmap* alpha = Blended && A.UseAlpha ? Self.GetAlphaChannelOpt() : nullptr;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = A.uy1 + i;
    const int32_t sy = A.YLUT[i];
    for (int32_t j = 0; j < cols; ++j) {
      const int32_t sx = A.XLUT[j];
      // Cleared for each pixel, so a handler that sets nothing gives black and not the previous
      // pixel's colour.
      TRGB c{};
      Self.OnRenderVirtualPixel(&Self, sx, sy, &c);
      // The display adjustments apply to the handler's colour only; they are not applied to what
      // the provider draws.
      c = adjust24(adj, c, sx, sy, true);
      const int32_t w = Blended ? weights.of[alpha ? alpha->GetPixels_vx8(sx, sy) : 255] : 256;
      // Fetched anew for each pixel, after the handler has run, because the handler may touch
      // other rows and so invalidate an earlier pointer.
      auto* d = static_cast<uint8_t*>(dest.GetScanLine(r));
      if (d == nullptr) break;
      d += (int64_t{A.ux1} + j) * 3;
      TRGB mixed{d[0], d[1], d[2]};
      // Called for vxlNormal too, unlike in renderWith. The result lands in the copy, which is
      // then either stored or mixed in by weight.
      VXBlendPixel(&c, &mixed, A.RenderOperation, r);
      if (!Blended) {
        d[0] = mixed.b;
        d[1] = mixed.g;
        d[2] = mixed.r;
      } else {
        blendInto(d, mixed, w);
      }
    }
  }
}

}  // namespace

void TVXBitmap::RenderVirtualRows(const detail::RenderRowsArgs& A) {
  // Reached from the 24-bit renderer when the bitmap is virtual, with the same settings and mask
  // as stored pixels would get.
  renderVirtual(*this, A, false,
                adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2], fEnableChannelOffset,
                              fContrast, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

void TVXBitmap::RenderVirtualRowsBlended(const detail::RenderRowsArgs& A) {
  renderVirtual(*this, A, true,
                adjustmentsOf(*this, fChannelOffset[0], fChannelOffset[1], fChannelOffset[2], fEnableChannelOffset,
                              fContrast, static_cast<TVXMask*>(fAdjustmentsMask.get())));
}

}  // namespace varnexa
