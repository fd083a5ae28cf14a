// TVarnexaView geometry: image area, extents and offsets, the view
// rectangles, the zoom lookup tables, coordinate conversion, the scroll
// range, scrolling and the scroll bars, edges and ideal sizes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/vxsettings.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// A scroll position held in 32 bits however far a step reaches.
int32_t clampedPosition(double v) {
  // A NaN fails v == v. It is caught first because std::clamp would pass it through, and casting
  // it to an integer is undefined.
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Zoomed sizes and positions stay far inside 32 bits so that sums of them
// (zoomed size + drawn width + 1 ...) cannot overflow at absurd zooms.
constexpr int64_t kMaxZoomedSize = int64_t{1} << 29;
// Lookup tables longer than this are not built: the conversions then use
// the zoom factors directly (absurd zooms or canvases only).
constexpr int64_t kMaxTableEntries = int64_t{1} << 24;

// Brings a zoomed value into plus or minus 2^29 and drops its fraction toward zero. Four such
// values still sum to at most 2^31 in magnitude, and buildAxisTables widens to 64 bits before it
// adds.
int32_t clampZoomed(double v) {
  // The test is negated so that NaN lands here too: NaN becomes 0, and anything at or below the
  // lower limit becomes that limit.
  if (!(v > -double(kMaxZoomedSize))) return v != v ? 0 : -int32_t(kMaxZoomedSize);
  if (v > double(kMaxZoomedSize)) return int32_t(kMaxZoomedSize);
  return int32_t(v);
}

// The first clamp keeps the value within what a 64-bit whole number can hold before it is rounded;
// clampZoomed then brings the result down to the 32-bit range.
int32_t roundZoomed(double v) { return clampZoomed(double(Round(std::clamp(v, -1e12, 1e12)))); }
int32_t truncZoomed(double v) { return clampZoomed(double(Trunc(std::clamp(v, -1e12, 1e12)))); }

// One axis of the lookup tables: A (screen to bitmap) and B (bitmap to
// screen), filled downwards so that each entry keeps its smallest partner.
bool buildAxisTables(double Zoom, int32_t Zoomed, int32_t Drawn, int32_t ImageSize, std::vector<int32_t>& A,
                     std::vector<int32_t>& B) {
  // A has to cover the whole zoomed image plus one drawn width, since a window of Drawn entries
  // may start at any scroll position. With Zoom 200, Zoomed 8 and Drawn 8, n is 17 and bn is
  // Trunc(8.5) + 1 = 9.
  const int64_t n = int64_t{Zoomed} + Drawn + 1;
  const int64_t bn = Trunc(double(n) * 100 / Zoom) + 1;
  // Checked before anything is allocated. On false, A and B keep whatever they held, so the caller
  // must clear them.
  if (n + 1 > kMaxTableEntries || bn + 1 > kMaxTableEntries || n < 0 || bn < 0) return false;
  A.assign(size_t(n + 1), 0);
  B.assign(size_t(bn + 1), 0);
  // Offsets past the image answer its last column, so A never yields an index outside the bitmap.
  // An empty image gives 0.
  const int32_t c = std::max(ImageSize - 1, 0);
  // The loop runs over the finer side so that no entry is skipped: screen offsets when enlarging,
  // bitmap columns when shrinking.
  if (Zoom > 100) {
    // At 200 percent, offsets 3 and 2 both give column 1. Running downwards, B[1] is first 3 and
    // then overwritten with 2, the first offset of that column. Running upwards would leave the
    // last one.
    for (int64_t s = n - 1; s >= 0; --s) {
      const int64_t b = Trunc(double(s) * 100 / Zoom);
      if (b < int64_t(B.size())) B[size_t(b)] = int32_t(s);
      A[size_t(s)] = int32_t(std::min<int64_t>(b, c));
    }
  } else {
    // At 50 percent, columns 3 and 2 both give offset 1, so A[1] ends as 2, the smaller column,
    // while B[2] and B[3] are both 1.
    for (int64_t b = bn - 1; b >= 0; --b) {
      const int64_t s = Trunc(double(b) * Zoom / 100);
      B[size_t(b)] = int32_t(s);
      if (s < int64_t(A.size())) A[size_t(s)] = int32_t(std::min<int64_t>(b, c));
    }
  }
  return true;
}

// The tables' correspondence without the tables (same expressions as
// buildAxisTables): the bitmap column at zoomed offset s, and the first
// zoomed offset of bitmap column b.
int64_t columnAt(int64_t s, double Zoom) {
  // When enlarging, each offset lies in exactly one column, so the division answers directly.
  if (Zoom > 100) return Trunc(double(s) * 100 / Zoom);
  // When shrinking, the answer is the smallest b whose truncated offset reaches s. The ceiling is
  // only an estimate; the two loops correct floating point error in either direction. At 50
  // percent, s = 1 gives b = 2, the same as the table.
  int64_t b = int64_t(std::ceil(double(s) * 100 / Zoom));
  while (b > 0 && Trunc(double(b - 1) * Zoom / 100) >= s) --b;
  while (Trunc(double(b) * Zoom / 100) < s) ++b;
  return b;
}

int64_t firstOffsetOf(int64_t b, double Zoom) {
  // When shrinking, a column has just one offset, the same expression that fills B.
  if (Zoom <= 100) return Trunc(double(b) * Zoom / 100);
  // When enlarging, the search is for the smallest s whose column reaches b. At 150 percent and b
  // = 1 the estimate is 2; offset 1 still belongs to column 0, so 2 stands.
  int64_t s = int64_t(std::ceil(double(b) * Zoom / 100));
  while (s > 0 && Trunc(double(s - 1) * 100 / Zoom) >= b) --s;
  while (Trunc(double(s) * 100 / Zoom) < b) ++s;
  return s;
}

// Goes from offset to column and back to that column's first offset. At 300 percent, v = 7 lies in
// column 2, which starts at 6, so the result is 6. v must not be negative, as it is the upper
// bound of the clamp below.
int32_t snapWithoutTables(int32_t v, double Zoom, int32_t ImageSize) {
  const int64_t b = std::min<int64_t>(columnAt(v, Zoom), std::max(ImageSize - 1, 0));
  // The upper bound v means that snapping can only move a position left or leave it where it is.
  return int32_t(std::clamp<int64_t>(firstOffsetOf(b, Zoom), 0, v));
}

}  // namespace

// ---- image area and client size --------------------------------------------------

bool TVarnexaView::HasParentWindow() { return Parent() != nullptr; }

// The whole client width, rulers included; imageAreaWidth is the one that takes the rulers off.
// Blank designer views and off-screen painting use the control's own width, and a view without a
// window falls back to 50.
int32_t TVarnexaView::GetClientWidth() {
  if (designerBlank() || fImpl->paint.displayOptions.Contains(vxdoPaintWhenOffScreen)) return Width();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientWidth();
  return 50;
}

int32_t TVarnexaView::GetClientHeight() {
  if (designerBlank() || fImpl->paint.displayOptions.Contains(vxdoPaintWhenOffScreen)) return Height();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientHeight();
  return 50;
}

// The width left for the image. Rulers are subtracted only when a real window is measured, and the
// result can drop below zero if they are wider than the client area, which is why CalcExtents
// limits its extents to 0.
int32_t TVarnexaView::Impl::imageAreaWidth() {
  if (owner->designerBlank() || paint.displayOptions.Contains(vxdoPaintWhenOffScreen)) return owner->Width();
  if (owner->HasParentWindow() && owner->HandleAllocated())
    return owner->TControl::ClientWidth() - owner->RulerAreaLeft() - owner->RulerAreaRight();
  return 50;
}

// The vertical twin of imageAreaWidth, with the top and bottom rulers taken off.
int32_t TVarnexaView::Impl::imageAreaHeight() {
  if (owner->designerBlank() || paint.displayOptions.Contains(vxdoPaintWhenOffScreen)) return owner->Height();
  if (owner->HasParentWindow() && owner->HandleAllocated())
    return owner->TControl::ClientHeight() - owner->RulerAreaTop() - owner->RulerAreaBottom();
  return 50;
}

// ---- extents and view rectangles ----------------------------------------------------

void TVarnexaView::Impl::recalcZoomFactors() {
  // These are cached quotients of the zoom, so they go stale when zoom.x or zoom.y changes until
  // this runs again. Both zooms must be nonzero.
  zoom.xDiv100 = zoom.x / 100;
  zoom.yDiv100 = zoom.y / 100;
  zoom.hundredDivX = 100 / zoom.x;
  zoom.hundredDivY = 100 / zoom.y;
}

// Derives the full zoomed size, the part of it that fits the image area, and where that part
// starts in the client area. CalcViewRectangles and UpdateZoomTables read these results, so this
// has to run first after a change of zoom, canvas or control size.
void TVarnexaView::CalcExtents() {
  auto& zoom = fImpl->zoom;
  auto& scroll = fImpl->scroll;
  const TVXRectangle& canvas = fImpl->layers.rect;
  // A canvas 400 wide at 50 percent gives 200. In an image area 300 wide the extent is then 200,
  // and centring leaves 50 on the left before the canvas origin is subtracted.
  scroll.zzww = roundZoomed(double(canvas.width) * zoom.x / 100);
  scroll.zzhh = roundZoomed(double(canvas.height) * zoom.y / 100);
  scroll.offX = scroll.offY = 0;
  // A blank designer view skips alignment: its image stays at the top left, moved only by the
  // rulers added at the end.
  if (designerBlank()) {
    scroll.extX = std::max(std::min(scroll.zzww, Width()), 0);
    scroll.extY = std::max(std::min(scroll.zzhh, Height()), 0);
  } else {
    const int32_t W = fImpl->imageAreaWidth(), H = fImpl->imageAreaHeight();
    scroll.extX = std::max(std::min(scroll.zzww, W), 0);
    scroll.extY = std::max(std::min(scroll.zzhh, H), 0);
    switch (zoom.horizAlignment) {
      // Left needs no work because the offset was reset to 0 above; the same holds for top.
      case vxhLeft: break;
      case vxhCenter: scroll.offX = W > scroll.extX ? (W - scroll.extX) / 2 - canvas.x : -canvas.x; break;
      case vxhRight: scroll.offX = W > scroll.extX ? std::min(W - scroll.zzww, W - RulerAreaRight()) : 0; break;
    }
    switch (zoom.vertAlignment) {
      case vxvTop: break;
      case vxvCenter: scroll.offY = H > scroll.extY ? (H - scroll.extY) / 2 - canvas.y : -canvas.y; break;
      case vxvBottom: scroll.offY = H > scroll.extY ? std::min(H - scroll.zzhh, H - RulerAreaBottom()) : 0; break;
    }
  }
  // Added after alignment because the alignment arithmetic measures from the edge of the image
  // area, while the stored offset is measured from the edge of the client area.
  scroll.offX += RulerAreaLeft();
  scroll.offY += RulerAreaTop();
}

// Works out the first visible bitmap column and row, how many are visible, and the size they are
// drawn at. With a canvas 100 wide at 300 percent, an extent of 100 and a view position of 7, the
// position snaps to 6, so the first column is 2 and the count 33.
void TVarnexaView::CalcViewRectangles() {
  auto& zoom = fImpl->zoom;
  auto& scroll = fImpl->scroll;
  const int32_t W0 = fImpl->layers.rect.width, H0 = fImpl->layers.rect.height;
  // Cleared first, so an axis with zoomed size 0 keeps an empty source range.
  scroll.o1x = scroll.o1y = scroll.o2x = scroll.o2y = scroll.rx = scroll.ry = 0;
  if (scroll.zzww != 0) {
    const double r = double(W0) / scroll.zzww;
    scroll.o1x = truncZoomed(double(Round(double(fImpl->snapX(scroll.viewX)) * r)));
    scroll.o2x = truncZoomed(double(Round(double(scroll.extX) * r)));
    // Start and count are rounded separately and can together pass the edge by one. For 3 columns
    // drawn as 2 with the view at 1 and an extent of 1, both 1.5 values round to 2; the count is
    // cut to 1 so that 2 + 1 = 3.
    if (int64_t{scroll.o1x} + scroll.o2x > W0) --scroll.o2x;
    scroll.o2x = std::max(scroll.o2x, 0);
  }
  if (scroll.zzhh != 0) {
    const double r = double(H0) / scroll.zzhh;
    scroll.o1y = truncZoomed(double(Round(double(fImpl->snapY(scroll.viewY)) * r)));
    scroll.o2y = truncZoomed(double(Round(double(scroll.extY) * r)));
    if (int64_t{scroll.o1y} + scroll.o2y > H0) --scroll.o2y;
    scroll.o2y = std::max(scroll.o2y, 0);
  }
  if (zoom.x > 100) {
    scroll.rx = truncZoomed(double(scroll.o2x) * zoom.x / 100);
    // When enlarging, whole columns may stop short of the extent, and one more is taken so that
    // the cut-off last column is painted. In the example above 33 columns draw 99 of 100 pixels,
    // so the count becomes 34 and the drawn width 102, slightly past the extent.
    if (scroll.rx < scroll.extX && int64_t{scroll.o1x} + scroll.o2x + 1 <= W0) {
      ++scroll.o2x;
      scroll.rx = truncZoomed(double(scroll.o2x) * zoom.x / 100);
    }
  } else {
    // At 100 percent or below no single column is wider than a pixel, so the extent itself is the
    // drawn width.
    scroll.rx = scroll.extX;
  }
  if (zoom.y > 100) {
    scroll.ry = truncZoomed(double(scroll.o2y) * zoom.y / 100);
    if (scroll.ry < scroll.extY && int64_t{scroll.o1y} + scroll.o2y + 1 <= H0) {
      ++scroll.o2y;
      scroll.ry = truncZoomed(double(scroll.o2y) * zoom.y / 100);
    }
  } else {
    scroll.ry = scroll.extY;
  }
}

void TVarnexaView::GetRenderRectangles(int32_t& xDst, int32_t& yDst, int32_t& dxDst, int32_t& dyDst, int32_t& xSrc,
                                       int32_t& ySrc, int32_t& dxSrc, int32_t& dySrc) {
  auto& scroll = fImpl->scroll;
  // The order matters: the rectangles are computed from the canvas, and the tables take both their
  // key and their windows from the rectangles.
  UpdateCanvasRect();
  CalcViewRectangles();
  UpdateZoomTables();
  xDst = scroll.offX;
  yDst = scroll.offY;
  dxDst = scroll.rx;
  dyDst = scroll.ry;
  xSrc = scroll.o1x;
  ySrc = scroll.o1y;
  dxSrc = scroll.o2x;
  dySrc = scroll.o2y;
}

// ---- zoom lookup tables -------------------------------------------------------------

void TVarnexaView::UpdateZoomTables() {
  auto& scroll = fImpl->scroll;
  const int32_t W0 = fImpl->layers.rect.width, H0 = fImpl->layers.rect.height;
  // The key holds what the full tables are built from. The scroll position is left out on purpose:
  // scrolling keeps the full tables and only cuts new windows from them below.
  const bool sameKey = fImpl->zoom.x == fImpl->tables.lastZoomX && fImpl->zoom.y == fImpl->tables.lastZoomY &&
                       scroll.rx == fImpl->tables.lastRX && scroll.ry == fImpl->tables.lastRY &&
                       W0 == fImpl->tables.lastMaxLayerWidth && H0 == fImpl->tables.lastMaxLayerHeight;
  if (!sameKey) {
    fImpl->tables.gxScr2Bmp.clear();
    fImpl->tables.gyScr2Bmp.clear();
    fImpl->tables.gxBmp2Scr.clear();
    fImpl->tables.gyBmp2Scr.clear();
    fImpl->tables.xScr2Bmp.clear();
    fImpl->tables.yScr2Bmp.clear();
    fImpl->tables.xScr2BmpSize = fImpl->tables.yScr2BmpSize = fImpl->tables.xBmp2ScrSize = fImpl->tables.yBmp2ScrSize =
        0;
    fImpl->tables.xBmp2ScrStart = fImpl->tables.yBmp2ScrStart = 0;
    // With the key at -1, leaving early for an empty canvas or drawn area does not count as a
    // finished build, so a later call tries again.
    fImpl->tables.lastZoomX = fImpl->tables.lastZoomY = -1;
    fImpl->tables.lastRX = fImpl->tables.lastRY = fImpl->tables.lastMaxLayerWidth = fImpl->tables.lastMaxLayerHeight =
        -1;
    if (scroll.rx <= 0 || scroll.ry <= 0 || W0 <= 0 || H0 <= 0 || DefaultLayerWidth() == 0 || DefaultLayerHeight() == 0)
      return;
    if (!buildAxisTables(fImpl->zoom.x, scroll.zzww, scroll.rx, W0, fImpl->tables.gxScr2Bmp, fImpl->tables.gxBmp2Scr) ||
        !buildAxisTables(fImpl->zoom.y, scroll.zzhh, scroll.ry, H0, fImpl->tables.gyScr2Bmp, fImpl->tables.gyBmp2Scr)) {
      // The horizontal build may have succeeded before the vertical one was refused, so both axes
      // are emptied to keep them consistent.
      fImpl->tables.gxScr2Bmp.clear();
      fImpl->tables.gyScr2Bmp.clear();
      fImpl->tables.gxBmp2Scr.clear();
      fImpl->tables.gyBmp2Scr.clear();
      // The key is kept with the tables left empty: the refused build is not
      // tried again until the zoom or the sizes change.
      fImpl->tables.lastZoomX = fImpl->zoom.x;
      fImpl->tables.lastZoomY = fImpl->zoom.y;
      fImpl->tables.lastRX = scroll.rx;
      fImpl->tables.lastRY = scroll.ry;
      fImpl->tables.lastMaxLayerWidth = W0;
      fImpl->tables.lastMaxLayerHeight = H0;
      return;
    }
    // These sizes must be set before the windows are cut, because AlignToPixelX and AlignToPixelY
    // ignore the tables while the sizes are 0.
    fImpl->tables.xScr2BmpSize = scroll.rx;
    fImpl->tables.yScr2BmpSize = scroll.ry;
    // The number of bitmap columns that span the drawn width; XBmp2Scr uses it to decide whether a
    // column can be answered from the table.
    fImpl->tables.xBmp2ScrSize = truncZoomed(double(scroll.rx) * 100 / fImpl->zoom.x);
    fImpl->tables.yBmp2ScrSize = truncZoomed(double(scroll.ry) * 100 / fImpl->zoom.y);
    fImpl->tables.lastZoomX = fImpl->zoom.x;
    fImpl->tables.lastZoomY = fImpl->zoom.y;
    fImpl->tables.lastRX = scroll.rx;
    fImpl->tables.lastRY = scroll.ry;
    fImpl->tables.lastMaxLayerWidth = W0;
    fImpl->tables.lastMaxLayerHeight = H0;
  }
  // Reached with size 0 when an earlier build was refused: the windows are already empty and the
  // conversions calculate from the zoom.
  if (fImpl->tables.xScr2BmpSize <= 0) return;
  // The windows: entry i answers client column OffsetX + i (row OffsetY + i).
  const int32_t vx = AlignToPixelX(scroll.viewX), vy = AlignToPixelY(scroll.viewY);
  // Copies at most size entries from start on. A start beyond the table yields an empty window,
  // and one near its end a shorter window, so readers must check the length as well as the size.
  auto window = [](const std::vector<int32_t>& A, int32_t start, int32_t size, std::vector<int32_t>& out) {
    out.clear();
    if (start < 0 || size_t(start) >= A.size()) return;
    const size_t end = std::min(A.size(), size_t(start) + size_t(size));
    out.assign(A.begin() + start, A.begin() + std::ptrdiff_t(end));
  };
  window(fImpl->tables.gxScr2Bmp, vx, fImpl->tables.xScr2BmpSize, fImpl->tables.xScr2Bmp);
  window(fImpl->tables.gyScr2Bmp, vy, fImpl->tables.yScr2BmpSize, fImpl->tables.yScr2Bmp);
  // How far the window's first column lies beyond the first column from CalcViewRectangles. It is
  // 0 when the two roundings agree, and a negative difference is raised to 0 so it cannot lead to
  // a negative index.
  fImpl->tables.xBmp2ScrStart =
      fImpl->tables.xScr2Bmp.empty() ? 0 : std::max(fImpl->tables.xScr2Bmp.front() - scroll.o1x, 0);
  fImpl->tables.yBmp2ScrStart =
      fImpl->tables.yScr2Bmp.empty() ? 0 : std::max(fImpl->tables.yScr2Bmp.front() - scroll.o1y, 0);
}

// Moves a zoomed position back to the first pixel of its bitmap column by going through both
// tables; at 300 percent 7 becomes 6. It uses whichever tables are loaded, while snapX first
// checks that they match the current zoom. Positions beyond the image come back unchanged.
int32_t TVarnexaView::AlignToPixelX(int32_t x) {
  auto& tables = fImpl->tables;
  if (x < 0) x = 0;
  if (x < fImpl->scroll.zzww && tables.xScr2BmpSize > 0 && size_t(x) < tables.gxScr2Bmp.size()) {
    const int32_t b = tables.gxScr2Bmp[size_t(x)];
    if (b >= 0 && size_t(b) < tables.gxBmp2Scr.size()) return tables.gxBmp2Scr[size_t(b)];
  }
  return x;
}

int32_t TVarnexaView::AlignToPixelY(int32_t y) {
  auto& tables = fImpl->tables;
  if (y < 0) y = 0;
  if (y < fImpl->scroll.zzhh && tables.yScr2BmpSize > 0 && size_t(y) < tables.gyScr2Bmp.size()) {
    const int32_t b = tables.gyScr2Bmp[size_t(y)];
    if (b >= 0 && size_t(b) < tables.gyBmp2Scr.size()) return tables.gyBmp2Scr[size_t(b)];
  }
  return y;
}

// A scroll position snapped to the first screen column of its bitmap column.
// Tables of another zoom or canvas (while a zoom change is under way) would
// snap to the old pixel grid: the correspondence is then computed the way
// the new tables will hold it. So is it when the tables were refused.
int32_t TVarnexaView::Impl::snapX(int32_t v) const {
  if (v < 0) v = 0;
  // The drawn width is not compared, since it affects only the length of the tables and not the
  // entries; the length is checked before each lookup below.
  if (tables.lastZoomX != zoom.x || tables.lastMaxLayerWidth != layers.rect.width ||
      tables.gxScr2Bmp.empty())
    return v < scroll.zzww ? snapWithoutTables(v, zoom.x, layers.rect.width) : v;
  if (v < scroll.zzww && size_t(v) < tables.gxScr2Bmp.size()) {
    const int32_t b = tables.gxScr2Bmp[size_t(v)];
    if (b >= 0 && size_t(b) < tables.gxBmp2Scr.size()) return tables.gxBmp2Scr[size_t(b)];
  }
  return v;
}

// The same rule as snapX, tested against the vertical zoom and canvas height alone, so one axis
// can still use its table while the other is being computed.
int32_t TVarnexaView::Impl::snapY(int32_t v) const {
  if (v < 0) v = 0;
  if (tables.lastZoomY != zoom.y || tables.lastMaxLayerHeight != layers.rect.height ||
      tables.gyScr2Bmp.empty())
    return v < scroll.zzhh ? snapWithoutTables(v, zoom.y, layers.rect.height) : v;
  if (v < scroll.zzhh && size_t(v) < tables.gyScr2Bmp.size()) {
    const int32_t b = tables.gyScr2Bmp[size_t(v)];
    if (b >= 0 && size_t(b) < tables.gyBmp2Scr.size()) return tables.gyBmp2Scr[size_t(b)];
  }
  return v;
}

// ---- coordinate conversion ------------------------------------------------------------

int32_t TVarnexaView::XScr2Bmp(int32_t x, bool CurrentLayer) {
  // Layer coordinates are left to the layer itself; without a current layer the answer is 0, which
  // callers cannot tell from a real column 0.
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvXScr2Bmp(x) : 0;
  }
  // Subtracted in 64 bits because a far-off x minus the offset could overflow 32.
  const int64_t d = int64_t{x} - fImpl->scroll.offX;
  if (d >= 0 && d < fImpl->tables.xScr2BmpSize && d < int64_t(fImpl->tables.xScr2Bmp.size()))
    return fImpl->tables.xScr2Bmp[size_t(d)];
  // Outside the drawn area the position is extrapolated, so results may be negative or beyond the
  // canvas. With offset 50, first column 10 and 200 percent, x = 40 gives -10 / 2 + 10 = 5.
  return truncZoomed(double(d) * 100 / fImpl->zoom.x + fImpl->scroll.o1x);
}

// Works as XScr2Bmp does, with the row tables and the vertical offset.
int32_t TVarnexaView::YScr2Bmp(int32_t y, bool CurrentLayer) {
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvYScr2Bmp(y) : 0;
  }
  const int64_t d = int64_t{y} - fImpl->scroll.offY;
  if (d >= 0 && d < fImpl->tables.yScr2BmpSize && d < int64_t(fImpl->tables.yScr2Bmp.size()))
    return fImpl->tables.yScr2Bmp[size_t(d)];
  return truncZoomed(double(d) * 100 / fImpl->zoom.y + fImpl->scroll.o1y);
}

int32_t TVarnexaView::XBmp2Scr(int32_t x, bool CurrentLayer) {
  auto& scroll = fImpl->scroll;
  auto& tables = fImpl->tables;
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvXBmp2Scr(x) : 0;
  }
  // The lookup is relative to the first visible column: at 300 percent with first column 2 and a
  // start of 0, column 4 has d = 2, reads 6 from the table and lands 6 pixels right of the image
  // offset.
  const int64_t d = int64_t{x} - scroll.o1x;
  const int64_t index = d + tables.xBmp2ScrStart;
  if (d >= 0 && d < tables.xBmp2ScrSize && index < int64_t(tables.gxBmp2Scr.size()))
    return scroll.offX + tables.gxBmp2Scr[size_t(index)];
  // The view position is turned into a whole number of bitmap pixels before scaling, so columns
  // outside the table stay on the same pixel grid. For the example above, the shift is -2 and (4 -
  // 2) * 3 again gives 6.
  const double shift = double(Round(-double(fImpl->snapX(scroll.viewX)) * 100 / fImpl->zoom.x));
  return roundZoomed((double(x) + shift) * fImpl->zoom.x / 100 + scroll.offX);
}

// The row counterpart of XBmp2Scr, with the same split between table and calculation.
int32_t TVarnexaView::YBmp2Scr(int32_t y, bool CurrentLayer) {
  auto& scroll = fImpl->scroll;
  auto& tables = fImpl->tables;
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvYBmp2Scr(y) : 0;
  }
  const int64_t d = int64_t{y} - scroll.o1y;
  const int64_t index = d + tables.yBmp2ScrStart;
  if (d >= 0 && d < tables.yBmp2ScrSize && index < int64_t(tables.gyBmp2Scr.size()))
    return scroll.offY + tables.gyBmp2Scr[size_t(index)];
  const double shift = double(Round(-double(fImpl->snapY(scroll.viewY)) * 100 / fImpl->zoom.y));
  return roundZoomed((double(y) + shift) * fImpl->zoom.y / 100 + scroll.offY);
}

// ---- scroll range and scrolling -------------------------------------------------------

void TVarnexaView::GetMaxViewXY(int32_t& mx, int32_t& my) {
  auto& zoom = fImpl->zoom;
  const int32_t W0 = fImpl->layers.rect.width, H0 = fImpl->layers.rect.height;
  const int32_t W = fImpl->imageAreaWidth(), H = fImpl->imageAreaHeight();
  int32_t zw = truncZoomed(double(W0) * zoom.x / 100);
  int32_t zh = truncZoomed(double(H0) * zoom.y / 100);
  // One more bitmap pixel of range lets the last pixel scroll fully in.
  if (zoom.x != zoom.y) {
    // With unequal zooms each axis gets its extra pixel on its own. With equal zooms both must
    // exceed the area by more than 10 and the view must have scroll bars. A canvas 1000 wide at
    // 200 percent in an area of 500 then scrolls to 2002 - 500 = 1502.
    if (zw > W + 10) zw = truncZoomed(double(W0 + 1) * zoom.x / 100);
    if (zh > H + 10) zh = truncZoomed(double(H0 + 1) * zoom.y / 100);
  } else if (zw > W + 10 && zh > H + 10 && ScrollBars() != ssNone) {
    zw = truncZoomed(double(W0 + 1) * zoom.x / 100);
    zh = truncZoomed(double(H0 + 1) * zoom.y / 100);
  }
  mx = my = 0;
  if (zw <= 0 || zh <= 0) return;
  mx = zw - W;
  my = zh - H;
  // A range that is negative, or whose value converts to bitmap column 0, is treated as no range.
  // The result therefore depends on the current offsets and tables.
  if (mx < 0 || XScr2Bmp(mx, false) == 0) mx = 0;
  if (my < 0 || YScr2Bmp(my, false) == 0) my = 0;
  // Measured against the control's outer size rather than its client area, so an image that would
  // fit without scroll bars gets no range just because the bars take up space.
  if (zw <= Width() - RulerAreaLeft() - RulerAreaRight()) mx = 0;
  if (zh <= Height() - RulerAreaTop() - RulerAreaBottom()) my = 0;
}

// setViewXYClamped uses 0 directly as its lower limit, so a different minimum here would have to
// be matched there.
void TVarnexaView::GetMinViewXY(int32_t& mx, int32_t& my) { mx = my = 0; }

void TVarnexaView::Impl::setScrollBarsPositions() {
  // The thumb lives in the window's 0 to 65535 range, so positions are divided by the scale that
  // updateScrollBars last stored. Without a handle there is no bar to move.
  if (!owner->HandleAllocated()) return;
  const TScrollStyle bars = owner->ScrollBars();
  if (bars == ssHorizontal || bars == ssBoth)
    setScrollPos(owner->Handle(), SB_HORZ, truncZoomed(scroll.viewX / scroll.rxScroll), true);
  if (bars == ssVertical || bars == ssBoth)
    setScrollPos(owner->Handle(), SB_VERT, truncZoomed(scroll.viewY / scroll.ryScroll), true);
}

// The common end of every view position change: announce, clamp, recompute, repaint, notify, then
// move the thumbs. A position that does not change after clamping causes no repaint and no change
// event.
void TVarnexaView::Impl::setViewXYClamped(int32_t x, int32_t y, bool notifyChanging) {
  if (notifyChanging) {
    // The announcement carries the requested position before clamping, and is made even if the
    // view then stays where it is.
    owner->DoViewChanging(0, x);
    owner->DoViewChanging(1, y);
  }
  if (x == scroll.viewX && y == scroll.viewY) return;
  int32_t mx = 0, my = 0;
  owner->GetMaxViewXY(mx, my);
  x = std::clamp(x, 0, std::max(mx, 0));
  y = std::clamp(y, 0, std::max(my, 0));
  // Tested again because clamping may bring the request back to the current position, as when
  // scrolling further at the end of the range.
  if (x == scroll.viewX && y == scroll.viewY) return;
  owner->SetViewStable(false);
  scroll.viewX = x;
  scroll.viewY = y;
  // The flags and rectangles must be ready before repaintNow, which would otherwise paint with the
  // previous position.
  paint.updateBackBuffer = true;
  paint.fullUpdateRequest = true;
  owner->CalcViewRectangles();
  owner->UpdateZoomTables();
  // The repaint and the change event can run code that destroys this view. The copied pointer
  // keeps the flag itself alive, and once it reads false no member may be touched.
  const std::shared_ptr<bool> alive = links.aliveToken;
  owner->repaintNow();
  if (!*alive) return;
  owner->DoViewChange(0);
  if (!*alive) return;
  setScrollBarsPositions();
}

void TVarnexaView::SetViewXY(int32_t x, int32_t y) { fImpl->setViewXYClamped(x, y, true); }

void TVarnexaView::SetViewX(int32_t Value) {
  // Only the axis being set is announced here; false then stops the shared path from announcing
  // both.
  DoViewChanging(0, Value);
  fImpl->setViewXYClamped(Value, fImpl->scroll.viewY, false);
}

void TVarnexaView::SetViewY(int32_t Value) {
  DoViewChanging(1, Value);
  fImpl->setViewXYClamped(fImpl->scroll.viewX, Value, false);
}

bool TVarnexaView::DoHorizScroll(TVXScrollCommand Command, int32_t Position) {
  // In floating point: at an absurd zoom the steps pass any integer range.
  const double step = std::max(std::trunc(fImpl->zoom.x / 100), 1.0);
  // A line step of -1 stands for one step and a page step of -1 for the whole visible area. Other
  // values are multiples of step, so at 350 percent step is 3 and a line step of 4 moves 12
  // pixels.
  const TVXScrollBarParams* p = HScrollBarParams();
  double v = fImpl->scroll.viewX;
  int32_t mx = 0, my = 0;
  switch (Command) {
    case vxscPosition: v = Position; break;
    case vxscBottom:
      GetMaxViewXY(mx, my);
      v = mx;
      break;
    case vxscTop: v = 0; break;
    case vxscLineDown: v += step * (p->LineStep() == -1 ? 1 : p->LineStep()); break;
    case vxscLineUp: v -= step * (p->LineStep() == -1 ? 1 : p->LineStep()); break;
    case vxscPageDown:
      v += p->PageStep() == -1 ? fImpl->imageAreaWidth() : step * p->PageStep();
      break;
    case vxscPageUp:
      v -= p->PageStep() == -1 ? fImpl->imageAreaWidth() : step * p->PageStep();
      break;
  }
  // The position is compared before and after, so the result tells whether the view really moved,
  // not whether the command was known. At the end of the range a line down returns false.
  const int32_t old = fImpl->scroll.viewX;
  SetViewX(clampedPosition(v));
  return fImpl->scroll.viewX != old;
}

// Vertical twin of DoHorizScroll: the step comes from the vertical zoom and a default page is the
// image area's height.
bool TVarnexaView::DoVertScroll(TVXScrollCommand Command, int32_t Position) {
  // In floating point: at an absurd zoom the steps pass any integer range.
  const double step = std::max(std::trunc(fImpl->zoom.y / 100), 1.0);
  const TVXScrollBarParams* p = VScrollBarParams();
  double v = fImpl->scroll.viewY;
  int32_t mx = 0, my = 0;
  switch (Command) {
    case vxscPosition: v = Position; break;
    case vxscBottom:
      GetMaxViewXY(mx, my);
      v = my;
      break;
    case vxscTop: v = 0; break;
    case vxscLineDown: v += step * (p->LineStep() == -1 ? 1 : p->LineStep()); break;
    case vxscLineUp: v -= step * (p->LineStep() == -1 ? 1 : p->LineStep()); break;
    case vxscPageDown:
      v += p->PageStep() == -1 ? fImpl->imageAreaHeight() : step * p->PageStep();
      break;
    case vxscPageUp:
      v -= p->PageStep() == -1 ? fImpl->imageAreaHeight() : step * p->PageStep();
      break;
  }
  const int32_t old = fImpl->scroll.viewY;
  SetViewY(clampedPosition(v));
  return fImpl->scroll.viewY != old;
}

void TVarnexaView::Impl::handleScrollMessage(TMessage& Message, bool Horizontal) {
  // The low word holds the scroll code and the high word the 16-bit thumb position. Windows gives
  // the left and right codes the same values as up and down, so one switch serves both bars.
  const uint32_t code = uint32_t(Message.WParam & 0xFFFF);
  const uint32_t thumb = uint32_t((Message.WParam >> 16) & 0xFFFF);
  const TVXScrollBarParams* p = Horizontal ? owner->HScrollBarParams() : owner->VScrollBarParams();
  TVXScrollCommand command = vxscPosition;
  switch (code) {
    case SB_LINEUP: command = vxscLineUp; break;
    case SB_LINEDOWN: command = vxscLineDown; break;
    case SB_PAGEUP: command = vxscPageUp; break;
    case SB_PAGEDOWN: command = vxscPageDown; break;
    case SB_TOP: command = vxscTop; break;
    case SB_BOTTOM: command = vxscBottom; break;
    case SB_THUMBPOSITION: command = vxscPosition; break;
    case SB_THUMBTRACK:
      // Without tracking, the view waits for the position code sent when the thumb is released.
      if (!p->Tracking()) return;
      command = vxscPosition;
      break;
    // Other codes, such as the end of scrolling, do not move the view.
    default: return;
  }
  // Converts thumb units back to zoomed pixels with the scale from updateScrollBars. Commands
  // other than a position ignore this value.
  const int32_t position = roundZoomed(thumb * (Horizontal ? scroll.rxScroll : scroll.ryScroll));
  if (Horizontal)
    owner->DoHorizScroll(command, position);
  else
    owner->DoVertScroll(command, position);
}

void TVarnexaView::Impl::updateScrollBars() {
  if (!owner->HandleAllocated()) return;
  int32_t mx = 0, my = 0;
  owner->GetMaxViewXY(mx, my);
  // Bars that the style does not include are left untouched, and their scale keeps its last value.
  const TScrollStyle bars = owner->ScrollBars();
  const HWND wnd = owner->Handle();
  if (bars == ssHorizontal || bars == ssBoth) {
    if (mx > 0) {
      const int32_t W = imageAreaWidth();
      // Zoomed pixels per thumb unit, so that any image size fits the fixed 16-bit range. An area
      // of 500 with a maximum of 1500 gives 2000 / 65536; the page is then 16384 units, and thumb
      // 49152 stands for position 1500.
      scroll.rxScroll = double(int64_t{W} + mx) / 65536;
      SetScrollRange(wnd, SB_HORZ, 0, 65535, truncZoomed(W / scroll.rxScroll),
                     truncZoomed(scroll.viewX / scroll.rxScroll), true);
      enableScrollBar(wnd, SB_HORZ, ESB_ENABLE_BOTH);
      owner->SetHScrollBarVisible(true);
    } else {
      // With nothing to scroll the bar is disabled, and it stays visible only if the view asks for
      // bars at all times.
      enableScrollBar(wnd, SB_HORZ, ESB_DISABLE_BOTH);
      owner->SetHScrollBarVisible(owner->ScrollBarsAlwaysVisible());
    }
  }
  if (bars == ssVertical || bars == ssBoth) {
    if (my > 0) {
      const int32_t H = imageAreaHeight();
      scroll.ryScroll = double(int64_t{H} + my) / 65536;
      SetScrollRange(wnd, SB_VERT, 0, 65535, truncZoomed(H / scroll.ryScroll),
                     truncZoomed(scroll.viewY / scroll.ryScroll), true);
      enableScrollBar(wnd, SB_VERT, ESB_ENABLE_BOTH);
      owner->SetVScrollBarVisible(true);
    } else {
      enableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH);
      owner->SetVScrollBarVisible(owner->ScrollBarsAlwaysVisible());
    }
  }
}

// ---- edges and ideal sizes -------------------------------------------------------------

void TVarnexaView::CalcEdges(int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge, int32_t& BottomEdge,
                             bool NoVertSB, bool NoHorizSB) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  int32_t x = 0, y = 0;
  // Cropped edges come from the settings and the two shadow styles use fixed widths; other styles
  // depend on the border.
  switch (BackgroundStyle()) {
    case vxbsCropped:
      x = settings->EdgeX;
      y = settings->EdgeY;
      break;
    case vxbsCropShadow: x = y = 5; break;
    case vxbsSoftShadow: x = y = 9; break;
    default: {
      const bool noBorder = BorderStyle() == bsNone;
      // True asks for the edge as it would be without a scroll bar, taken from the border
      // settings. Otherwise half the difference between outer and client width is used, which
      // includes half of any bar now showing.
      if (NoVertSB)
        x = noBorder ? 0 : (!Ctl3D() ? settings->BorderX : settings->EdgeX);
      else
        x = (Width() - TControl::ClientWidth()) / 2;
      if (NoHorizSB)
        y = noBorder ? 0 : (!Ctl3D() ? settings->BorderY : settings->EdgeY);
      else
        y = (Height() - TControl::ClientHeight()) / 2;
    }
  }
  // Rulers are added on their own sides last, so left and right may differ although the edge
  // itself is the same.
  LeftEdge = RulerAreaLeft() + x;
  TopEdge = RulerAreaTop() + y;
  RightEdge = x + RulerAreaRight();
  BottomEdge = y + RulerAreaBottom();
}

// Sized from the largest layer width, where CalcExtents uses the canvas rectangle, and not limited
// to the control.
int32_t TVarnexaView::IdealImageWidth() { return roundZoomed(double(MaxLayerWidth()) * fImpl->zoom.x / 100); }

int32_t TVarnexaView::IdealImageHeight() { return roundZoomed(double(MaxLayerHeight()) * fImpl->zoom.y / 100); }

// The outer width at which the whole zoomed image shows. Edges are taken as if no scroll bars
// existed, since at this size none are needed: an image 400 wide at 50 percent with edges of 2
// gives 204.
int32_t TVarnexaView::IdealComponentWidth() {
  int32_t l = 0, t = 0, r = 0, b = 0;
  CalcEdges(l, t, r, b, true, true);
  return IdealImageWidth() + l + r;
}

int32_t TVarnexaView::IdealComponentHeight() {
  int32_t l = 0, t = 0, r = 0, b = 0;
  CalcEdges(l, t, r, b, true, true);
  return IdealImageHeight() + t + b;
}

// ---- simple properties --------------------------------------------------------------

double TVarnexaView::ZoomX() {
  return fImpl->zoom.x;
}

double TVarnexaView::ZoomY() {
  return fImpl->zoom.y;
}

// Reports the horizontal zoom alone; when the axes differ, ZoomY has to be read as well.
double TVarnexaView::Zoom() const noexcept {
  return fImpl->zoom.x;
}

// True only when shrinking and stretching are both on; either one alone does not count as fitting.
bool TVarnexaView::AutoFit() const noexcept {
  return fImpl->zoom.autoShrink && fImpl->zoom.autoStretch;
}

bool TVarnexaView::AutoShrink() const noexcept {
  return fImpl->zoom.autoShrink;
}

bool TVarnexaView::AutoStretch() const noexcept {
  return fImpl->zoom.autoStretch;
}

TVXHAlign TVarnexaView::ImageHorizAlignment() const noexcept {
  return fImpl->zoom.horizAlignment;
}

TVXVAlign TVarnexaView::ImageVertAlignment() const noexcept {
  return fImpl->zoom.vertAlignment;
}

TResampleFilter TVarnexaView::ZoomFilter() const noexcept {
  return fImpl->zoom.filter;
}

TResampleFilter TVarnexaView::ActualZoomFilter() const noexcept {
  return fImpl->zoom.actualFilter;
}

bool TVarnexaView::DelayZoomFilter() const noexcept {
  return fImpl->zoom.delayFilter;
}

int32_t TVarnexaView::DelayZoomTime() const noexcept {
  return fImpl->zoom.delayTime;
}

void TVarnexaView::SetDelayZoomTime(int32_t Value) noexcept {
  fImpl->zoom.delayTime = Value;
}

// Includes the left ruler, and holds the value of the last CalcExtents.
int32_t TVarnexaView::OffsetX() const noexcept {
  return fImpl->scroll.offX;
}

int32_t TVarnexaView::OffsetY() const noexcept {
  return fImpl->scroll.offY;
}

// The visible part of the zoomed width, never negative; it can differ from the drawn width when
// enlarging, as CalcViewRectangles may add a column.
int32_t TVarnexaView::ExtentX() const noexcept {
  return fImpl->scroll.extX;
}

int32_t TVarnexaView::ExtentY() const noexcept {
  return fImpl->scroll.extY;
}

int32_t TVarnexaView::ViewX() const noexcept {
  return fImpl->scroll.viewX;
}

int32_t TVarnexaView::ViewY() const noexcept {
  return fImpl->scroll.viewY;
}

double TVarnexaView::MouseScrollRate() const noexcept {
  return fImpl->scroll.mouseScrollRate;
}

void TVarnexaView::SetMouseScrollRate(double Value) noexcept {
  fImpl->scroll.mouseScrollRate = Value;
}

// Refers to the live full table, not the scrolled window. UpdateZoomTables clears and refills it,
// so element pointers and iterators must not be kept across that call, and it is empty when no
// table was built.
const std::vector<int32_t>& TVarnexaView::ZoomTableScr2BmpX() const noexcept {
  return fImpl->tables.gxScr2Bmp;
}

const std::vector<int32_t>& TVarnexaView::ZoomTableBmp2ScrX() const noexcept {
  return fImpl->tables.gxBmp2Scr;
}

const std::vector<int32_t>& TVarnexaView::ZoomTableScr2BmpY() const noexcept {
  return fImpl->tables.gyScr2Bmp;
}

const std::vector<int32_t>& TVarnexaView::ZoomTableBmp2ScrY() const noexcept {
  return fImpl->tables.gyBmp2Scr;
}
}  // namespace varnexa
