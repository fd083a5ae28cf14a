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

namespace varnexa {

namespace {

// Zoomed sizes and positions stay far inside 32 bits so that sums of them
// (zoomed size + drawn width + 1 ...) cannot overflow at absurd zooms.
constexpr int64_t kMaxZoomedSize = int64_t{1} << 29;
// Lookup tables longer than this are not built: the conversions then use
// the zoom factors directly (absurd zooms or canvases only).
constexpr int64_t kMaxTableEntries = int64_t{1} << 24;

int32_t clampZoomed(double v) {
  if (!(v > -double(kMaxZoomedSize))) return v != v ? 0 : -int32_t(kMaxZoomedSize);
  if (v > double(kMaxZoomedSize)) return int32_t(kMaxZoomedSize);
  return int32_t(v);
}

int32_t roundZoomed(double v) { return clampZoomed(double(Round(std::clamp(v, -1e12, 1e12)))); }
int32_t truncZoomed(double v) { return clampZoomed(double(Trunc(std::clamp(v, -1e12, 1e12)))); }

// One axis of the lookup tables: A (screen to bitmap) and B (bitmap to
// screen), filled downwards so that each entry keeps its smallest partner.
bool buildAxisTables(double Zoom, int32_t Zoomed, int32_t Drawn, int32_t ImageSize, std::vector<int32_t>& A,
                     std::vector<int32_t>& B) {
  const int64_t n = int64_t{Zoomed} + Drawn + 1;
  const int64_t bn = Trunc(double(n) * 100 / Zoom) + 1;
  if (n + 1 > kMaxTableEntries || bn + 1 > kMaxTableEntries || n < 0 || bn < 0) return false;
  A.assign(size_t(n + 1), 0);
  B.assign(size_t(bn + 1), 0);
  const int32_t c = std::max(ImageSize - 1, 0);
  if (Zoom > 100) {
    for (int64_t s = n - 1; s >= 0; --s) {
      const int64_t b = Trunc(double(s) * 100 / Zoom);
      if (b < int64_t(B.size())) B[size_t(b)] = int32_t(s);
      A[size_t(s)] = int32_t(std::min<int64_t>(b, c));
    }
  } else {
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
  if (Zoom > 100) return Trunc(double(s) * 100 / Zoom);
  int64_t b = int64_t(std::ceil(double(s) * 100 / Zoom));
  while (b > 0 && Trunc(double(b - 1) * Zoom / 100) >= s) --b;
  while (Trunc(double(b) * Zoom / 100) < s) ++b;
  return b;
}

int64_t firstOffsetOf(int64_t b, double Zoom) {
  if (Zoom <= 100) return Trunc(double(b) * Zoom / 100);
  int64_t s = int64_t(std::ceil(double(b) * Zoom / 100));
  while (s > 0 && Trunc(double(s - 1) * 100 / Zoom) >= b) --s;
  while (Trunc(double(s) * 100 / Zoom) < b) ++s;
  return s;
}

int32_t snapWithoutTables(int32_t v, double Zoom, int32_t ImageSize) {
  const int64_t b = std::min<int64_t>(columnAt(v, Zoom), std::max(ImageSize - 1, 0));
  return int32_t(std::clamp<int64_t>(firstOffsetOf(b, Zoom), 0, v));
}

}  // namespace

// ---- image area and client size --------------------------------------------------

bool TVarnexaView::HasParentWindow() { return Parent() != nullptr; }

int32_t TVarnexaView::GetClientWidth() {
  if (designerBlank() || fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return Width();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientWidth();
  return 50;
}

int32_t TVarnexaView::GetClientHeight() {
  if (designerBlank() || fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return Height();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientHeight();
  return 50;
}

int32_t TVarnexaView::imageAreaWidth() {
  if (designerBlank() || fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return Width();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientWidth() - RulerAreaLeft() - RulerAreaRight();
  return 50;
}

int32_t TVarnexaView::imageAreaHeight() {
  if (designerBlank() || fDisplayOptions.Contains(vxdoPaintWhenOffScreen)) return Height();
  if (HasParentWindow() && HandleAllocated()) return TControl::ClientHeight() - RulerAreaTop() - RulerAreaBottom();
  return 50;
}

// ---- extents and view rectangles ----------------------------------------------------

void TVarnexaView::recalcZoomFactors() {
  fZoomD100X = fZoomX / 100;
  fZoomD100Y = fZoomY / 100;
  f100DZoomX = 100 / fZoomX;
  f100DZoomY = 100 / fZoomY;
}

void TVarnexaView::CalcExtents() {
  const TVXRectangle& canvas = fLayersRect;
  fZZWW = roundZoomed(double(canvas.width) * fZoomX / 100);
  fZZHH = roundZoomed(double(canvas.height) * fZoomY / 100);
  fOffX = fOffY = 0;
  if (designerBlank()) {
    fExtX = std::max(std::min(fZZWW, Width()), 0);
    fExtY = std::max(std::min(fZZHH, Height()), 0);
  } else {
    const int32_t W = imageAreaWidth(), H = imageAreaHeight();
    fExtX = std::max(std::min(fZZWW, W), 0);
    fExtY = std::max(std::min(fZZHH, H), 0);
    switch (fImageHorizAlignment) {
      case vxhLeft: break;
      case vxhCenter: fOffX = W > fExtX ? (W - fExtX) / 2 - canvas.x : -canvas.x; break;
      case vxhRight: fOffX = W > fExtX ? std::min(W - fZZWW, W - RulerAreaRight()) : 0; break;
    }
    switch (fImageVertAlignment) {
      case vxvTop: break;
      case vxvCenter: fOffY = H > fExtY ? (H - fExtY) / 2 - canvas.y : -canvas.y; break;
      case vxvBottom: fOffY = H > fExtY ? std::min(H - fZZHH, H - RulerAreaBottom()) : 0; break;
    }
  }
  fOffX += RulerAreaLeft();
  fOffY += RulerAreaTop();
}

void TVarnexaView::CalcViewRectangles() {
  const int32_t W0 = fLayersRect.width, H0 = fLayersRect.height;
  fo1x = fo1y = fo2x = fo2y = frx = fry = 0;
  if (fZZWW != 0) {
    const double r = double(W0) / fZZWW;
    fo1x = truncZoomed(double(Round(double(snapX(fViewX)) * r)));
    fo2x = truncZoomed(double(Round(double(fExtX) * r)));
    if (int64_t{fo1x} + fo2x > W0) --fo2x;
    fo2x = std::max(fo2x, 0);
  }
  if (fZZHH != 0) {
    const double r = double(H0) / fZZHH;
    fo1y = truncZoomed(double(Round(double(snapY(fViewY)) * r)));
    fo2y = truncZoomed(double(Round(double(fExtY) * r)));
    if (int64_t{fo1y} + fo2y > H0) --fo2y;
    fo2y = std::max(fo2y, 0);
  }
  if (fZoomX > 100) {
    frx = truncZoomed(double(fo2x) * fZoomX / 100);
    if (frx < fExtX && int64_t{fo1x} + fo2x + 1 <= W0) {
      ++fo2x;
      frx = truncZoomed(double(fo2x) * fZoomX / 100);
    }
  } else {
    frx = fExtX;
  }
  if (fZoomY > 100) {
    fry = truncZoomed(double(fo2y) * fZoomY / 100);
    if (fry < fExtY && int64_t{fo1y} + fo2y + 1 <= H0) {
      ++fo2y;
      fry = truncZoomed(double(fo2y) * fZoomY / 100);
    }
  } else {
    fry = fExtY;
  }
}

void TVarnexaView::GetRenderRectangles(int32_t& xDst, int32_t& yDst, int32_t& dxDst, int32_t& dyDst, int32_t& xSrc,
                                       int32_t& ySrc, int32_t& dxSrc, int32_t& dySrc) {
  UpdateCanvasRect();
  CalcViewRectangles();
  UpdateZoomTables();
  xDst = fOffX;
  yDst = fOffY;
  dxDst = frx;
  dyDst = fry;
  xSrc = fo1x;
  ySrc = fo1y;
  dxSrc = fo2x;
  dySrc = fo2y;
}

// ---- zoom lookup tables -------------------------------------------------------------

void TVarnexaView::UpdateZoomTables() {
  const int32_t W0 = fLayersRect.width, H0 = fLayersRect.height;
  const bool sameKey = fZoomX == fLutLastZoomX && fZoomY == fLutLastZoomY && frx == fLutLastFRX &&
                       fry == fLutLastFRY && W0 == fLutLastMaxLayerWidth && H0 == fLutLastMaxLayerHeight;
  if (!sameKey) {
    fGXScr2Bmp.clear();
    fGYScr2Bmp.clear();
    fGXBmp2Scr.clear();
    fGYBmp2Scr.clear();
    fXScr2Bmp.clear();
    fYScr2Bmp.clear();
    fXScr2BmpSize = fYScr2BmpSize = fXBmp2ScrSize = fYBmp2ScrSize = 0;
    fXBmp2ScrStart = fYBmp2ScrStart = 0;
    fLutLastZoomX = fLutLastZoomY = -1;
    fLutLastFRX = fLutLastFRY = fLutLastMaxLayerWidth = fLutLastMaxLayerHeight = -1;
    if (frx <= 0 || fry <= 0 || W0 <= 0 || H0 <= 0 || DefaultLayerWidth() == 0 || DefaultLayerHeight() == 0)
      return;
    if (!buildAxisTables(fZoomX, fZZWW, frx, W0, fGXScr2Bmp, fGXBmp2Scr) ||
        !buildAxisTables(fZoomY, fZZHH, fry, H0, fGYScr2Bmp, fGYBmp2Scr)) {
      fGXScr2Bmp.clear();
      fGYScr2Bmp.clear();
      fGXBmp2Scr.clear();
      fGYBmp2Scr.clear();
      return;
    }
    fXScr2BmpSize = frx;
    fYScr2BmpSize = fry;
    fXBmp2ScrSize = truncZoomed(double(frx) * 100 / fZoomX);
    fYBmp2ScrSize = truncZoomed(double(fry) * 100 / fZoomY);
    fLutLastZoomX = fZoomX;
    fLutLastZoomY = fZoomY;
    fLutLastFRX = frx;
    fLutLastFRY = fry;
    fLutLastMaxLayerWidth = W0;
    fLutLastMaxLayerHeight = H0;
  }
  if (fXScr2BmpSize <= 0) return;
  // The windows: entry i answers client column OffsetX + i (row OffsetY + i).
  const int32_t vx = AlignToPixelX(fViewX), vy = AlignToPixelY(fViewY);
  auto window = [](const std::vector<int32_t>& A, int32_t start, int32_t size, std::vector<int32_t>& out) {
    out.clear();
    if (start < 0 || size_t(start) >= A.size()) return;
    const size_t end = std::min(A.size(), size_t(start) + size_t(size));
    out.assign(A.begin() + start, A.begin() + std::ptrdiff_t(end));
  };
  window(fGXScr2Bmp, vx, fXScr2BmpSize, fXScr2Bmp);
  window(fGYScr2Bmp, vy, fYScr2BmpSize, fYScr2Bmp);
  fXBmp2ScrStart = fXScr2Bmp.empty() ? 0 : std::max(fXScr2Bmp.front() - fo1x, 0);
  fYBmp2ScrStart = fYScr2Bmp.empty() ? 0 : std::max(fYScr2Bmp.front() - fo1y, 0);
}

int32_t TVarnexaView::AlignToPixelX(int32_t x) {
  if (x < 0) x = 0;
  if (x < fZZWW && fXScr2BmpSize > 0 && size_t(x) < fGXScr2Bmp.size()) {
    const int32_t b = fGXScr2Bmp[size_t(x)];
    if (b >= 0 && size_t(b) < fGXBmp2Scr.size()) return fGXBmp2Scr[size_t(b)];
  }
  return x;
}

int32_t TVarnexaView::AlignToPixelY(int32_t y) {
  if (y < 0) y = 0;
  if (y < fZZHH && fYScr2BmpSize > 0 && size_t(y) < fGYScr2Bmp.size()) {
    const int32_t b = fGYScr2Bmp[size_t(y)];
    if (b >= 0 && size_t(b) < fGYBmp2Scr.size()) return fGYBmp2Scr[size_t(b)];
  }
  return y;
}

// A scroll position snapped to the first screen column of its bitmap column.
// Tables of another zoom or canvas (while a zoom change is under way) would
// snap to the old pixel grid: the correspondence is then computed the way
// the new tables will hold it.
int32_t TVarnexaView::snapX(int32_t v) const {
  if (v < 0) v = 0;
  if (fLutLastZoomX != fZoomX || fLutLastMaxLayerWidth != fLayersRect.width)
    return v < fZZWW ? snapWithoutTables(v, fZoomX, fLayersRect.width) : v;
  if (v < fZZWW && size_t(v) < fGXScr2Bmp.size()) {
    const int32_t b = fGXScr2Bmp[size_t(v)];
    if (b >= 0 && size_t(b) < fGXBmp2Scr.size()) return fGXBmp2Scr[size_t(b)];
  }
  return v;
}

int32_t TVarnexaView::snapY(int32_t v) const {
  if (v < 0) v = 0;
  if (fLutLastZoomY != fZoomY || fLutLastMaxLayerHeight != fLayersRect.height)
    return v < fZZHH ? snapWithoutTables(v, fZoomY, fLayersRect.height) : v;
  if (v < fZZHH && size_t(v) < fGYScr2Bmp.size()) {
    const int32_t b = fGYScr2Bmp[size_t(v)];
    if (b >= 0 && size_t(b) < fGYBmp2Scr.size()) return fGYBmp2Scr[size_t(b)];
  }
  return v;
}

// ---- coordinate conversion ------------------------------------------------------------

int32_t TVarnexaView::XScr2Bmp(int32_t x, bool CurrentLayer) {
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvXScr2Bmp(x) : 0;
  }
  const int64_t d = int64_t{x} - fOffX;
  if (d >= 0 && d < fXScr2BmpSize && d < int64_t(fXScr2Bmp.size())) return fXScr2Bmp[size_t(d)];
  return truncZoomed(double(d) * 100 / fZoomX + fo1x);
}

int32_t TVarnexaView::YScr2Bmp(int32_t y, bool CurrentLayer) {
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvYScr2Bmp(y) : 0;
  }
  const int64_t d = int64_t{y} - fOffY;
  if (d >= 0 && d < fYScr2BmpSize && d < int64_t(fYScr2Bmp.size())) return fYScr2Bmp[size_t(d)];
  return truncZoomed(double(d) * 100 / fZoomY + fo1y);
}

int32_t TVarnexaView::XBmp2Scr(int32_t x, bool CurrentLayer) {
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvXBmp2Scr(x) : 0;
  }
  const int64_t d = int64_t{x} - fo1x;
  const int64_t index = d + fXBmp2ScrStart;
  if (d >= 0 && d < fXBmp2ScrSize && index < int64_t(fGXBmp2Scr.size())) return fOffX + fGXBmp2Scr[size_t(index)];
  const double shift = double(Round(-double(snapX(fViewX)) * 100 / fZoomX));
  return roundZoomed((double(x) + shift) * fZoomX / 100 + fOffX);
}

int32_t TVarnexaView::YBmp2Scr(int32_t y, bool CurrentLayer) {
  if (CurrentLayer) {
    TVXLayer* layer = this->CurrentLayer();
    return layer ? layer->ConvYBmp2Scr(y) : 0;
  }
  const int64_t d = int64_t{y} - fo1y;
  const int64_t index = d + fYBmp2ScrStart;
  if (d >= 0 && d < fYBmp2ScrSize && index < int64_t(fGYBmp2Scr.size())) return fOffY + fGYBmp2Scr[size_t(index)];
  const double shift = double(Round(-double(snapY(fViewY)) * 100 / fZoomY));
  return roundZoomed((double(y) + shift) * fZoomY / 100 + fOffY);
}

// ---- scroll range and scrolling -------------------------------------------------------

void TVarnexaView::GetMaxViewXY(int32_t& mx, int32_t& my) {
  const int32_t W0 = fLayersRect.width, H0 = fLayersRect.height;
  const int32_t W = imageAreaWidth(), H = imageAreaHeight();
  int32_t zw = truncZoomed(double(W0) * fZoomX / 100);
  int32_t zh = truncZoomed(double(H0) * fZoomY / 100);
  // One more bitmap pixel of range lets the last pixel scroll fully in.
  if (fZoomX != fZoomY) {
    if (zw > W + 10) zw = truncZoomed(double(W0 + 1) * fZoomX / 100);
    if (zh > H + 10) zh = truncZoomed(double(H0 + 1) * fZoomY / 100);
  } else if (zw > W + 10 && zh > H + 10 && ScrollBars() != ssNone) {
    zw = truncZoomed(double(W0 + 1) * fZoomX / 100);
    zh = truncZoomed(double(H0 + 1) * fZoomY / 100);
  }
  mx = my = 0;
  if (zw <= 0 || zh <= 0) return;
  mx = zw - W;
  my = zh - H;
  if (mx < 0 || XScr2Bmp(mx, false) == 0) mx = 0;
  if (my < 0 || YScr2Bmp(my, false) == 0) my = 0;
  if (zw <= Width() - RulerAreaLeft() - RulerAreaRight()) mx = 0;
  if (zh <= Height() - RulerAreaTop() - RulerAreaBottom()) my = 0;
}

void TVarnexaView::GetMinViewXY(int32_t& mx, int32_t& my) { mx = my = 0; }

void TVarnexaView::setScrollBarsPositions() {
  if (!HandleAllocated()) return;
  const TScrollStyle bars = ScrollBars();
  if (bars == ssHorizontal || bars == ssBoth)
    VXSetScrollPos(Handle(), SB_HORZ, truncZoomed(fViewX / fRXScroll), true);
  if (bars == ssVertical || bars == ssBoth)
    VXSetScrollPos(Handle(), SB_VERT, truncZoomed(fViewY / fRYScroll), true);
}

void TVarnexaView::setViewXYClamped(int32_t x, int32_t y, bool notifyChanging) {
  if (notifyChanging) {
    DoViewChanging(0, x);
    DoViewChanging(1, y);
  }
  if (x == fViewX && y == fViewY) return;
  int32_t mx = 0, my = 0;
  GetMaxViewXY(mx, my);
  x = std::clamp(x, 0, std::max(mx, 0));
  y = std::clamp(y, 0, std::max(my, 0));
  if (x == fViewX && y == fViewY) return;
  SetViewStable(false);
  fViewX = x;
  fViewY = y;
  fUpdateBackBuffer = true;
  fFullUpdateRequest = true;
  CalcViewRectangles();
  UpdateZoomTables();
  repaintNow();
  DoViewChange(0);
  setScrollBarsPositions();
}

void TVarnexaView::SetViewXY(int32_t x, int32_t y) { setViewXYClamped(x, y, true); }

void TVarnexaView::SetViewX(int32_t Value) {
  DoViewChanging(0, Value);
  setViewXYClamped(Value, fViewY, false);
}

void TVarnexaView::SetViewY(int32_t Value) {
  DoViewChanging(1, Value);
  setViewXYClamped(fViewX, Value, false);
}

bool TVarnexaView::DoHorizScroll(TVXScrollCommand Command, int32_t Position) {
  const int64_t step = std::max<int64_t>(Trunc(fZoomX / 100), 1);
  const TVXScrollBarParams* p = HScrollBarParams();
  int64_t v = fViewX;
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
    case vxscPageDown: v += p->PageStep() == -1 ? imageAreaWidth() : step * p->PageStep(); break;
    case vxscPageUp: v -= p->PageStep() == -1 ? imageAreaWidth() : step * p->PageStep(); break;
  }
  const int32_t old = fViewX;
  SetViewX(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  return fViewX != old;
}

bool TVarnexaView::DoVertScroll(TVXScrollCommand Command, int32_t Position) {
  const int64_t step = std::max<int64_t>(Trunc(fZoomY / 100), 1);
  const TVXScrollBarParams* p = VScrollBarParams();
  int64_t v = fViewY;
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
    case vxscPageDown: v += p->PageStep() == -1 ? imageAreaHeight() : step * p->PageStep(); break;
    case vxscPageUp: v -= p->PageStep() == -1 ? imageAreaHeight() : step * p->PageStep(); break;
  }
  const int32_t old = fViewY;
  SetViewY(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  return fViewY != old;
}

void TVarnexaView::handleScrollMessage(TMessage& Message, bool Horizontal) {
  const uint32_t code = uint32_t(Message.WParam & 0xFFFF);
  const uint32_t thumb = uint32_t((Message.WParam >> 16) & 0xFFFF);
  const TVXScrollBarParams* p = Horizontal ? HScrollBarParams() : VScrollBarParams();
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
      if (!p->Tracking()) return;
      command = vxscPosition;
      break;
    default: return;
  }
  const int32_t position = roundZoomed(thumb * (Horizontal ? fRXScroll : fRYScroll));
  if (Horizontal)
    DoHorizScroll(command, position);
  else
    DoVertScroll(command, position);
}

void TVarnexaView::updateScrollBars() {
  if (!HandleAllocated()) return;
  int32_t mx = 0, my = 0;
  GetMaxViewXY(mx, my);
  const TScrollStyle bars = ScrollBars();
  const HWND wnd = Handle();
  if (bars == ssHorizontal || bars == ssBoth) {
    if (mx > 0) {
      const int32_t W = imageAreaWidth();
      fRXScroll = double(int64_t{W} + mx) / 65536;
      SetScrollRange(wnd, SB_HORZ, 0, 65535, truncZoomed(W / fRXScroll), truncZoomed(fViewX / fRXScroll), true);
      VXEnableScrollBar(wnd, SB_HORZ, ESB_ENABLE_BOTH);
      SetHScrollBarVisible(true);
    } else {
      VXEnableScrollBar(wnd, SB_HORZ, ESB_DISABLE_BOTH);
      SetHScrollBarVisible(ScrollBarsAlwaysVisible());
    }
  }
  if (bars == ssVertical || bars == ssBoth) {
    if (my > 0) {
      const int32_t H = imageAreaHeight();
      fRYScroll = double(int64_t{H} + my) / 65536;
      SetScrollRange(wnd, SB_VERT, 0, 65535, truncZoomed(H / fRYScroll), truncZoomed(fViewY / fRYScroll), true);
      VXEnableScrollBar(wnd, SB_VERT, ESB_ENABLE_BOTH);
      SetVScrollBarVisible(true);
    } else {
      VXEnableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH);
      SetVScrollBarVisible(ScrollBarsAlwaysVisible());
    }
  }
}

// ---- edges and ideal sizes -------------------------------------------------------------

void TVarnexaView::CalcEdges(int32_t& LeftEdge, int32_t& TopEdge, int32_t& RightEdge, int32_t& BottomEdge,
                             bool NoVertSB, bool NoHorizSB) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  int32_t x = 0, y = 0;
  switch (BackgroundStyle()) {
    case vxbsCropped:
      x = settings->EdgeX;
      y = settings->EdgeY;
      break;
    case vxbsCropShadow: x = y = 5; break;
    case vxbsSoftShadow: x = y = 9; break;
    default: {
      const bool noBorder = BorderStyle() == bsNone;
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
  LeftEdge = RulerAreaLeft() + x;
  TopEdge = RulerAreaTop() + y;
  RightEdge = x + RulerAreaRight();
  BottomEdge = y + RulerAreaBottom();
}

int32_t TVarnexaView::IdealImageWidth() { return roundZoomed(double(MaxLayerWidth()) * fZoomX / 100); }

int32_t TVarnexaView::IdealImageHeight() { return roundZoomed(double(MaxLayerHeight()) * fZoomY / 100); }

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

}  // namespace varnexa
