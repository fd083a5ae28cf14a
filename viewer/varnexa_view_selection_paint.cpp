// Drawing the selection of TVarnexaView on the window: the mask outline or
// the dashed vector outline, its grips and grid, and the animation step of
// the outline timer.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "bitmap/canvas.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/window.h"
#include "platform/widgets/timers.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

void VXDrawGrip(TVXCanvas* Canvas, const TRect& Rect, const TVXGripStyle& GripStyle) {
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Pen()->SetColor(GripStyle.Color);
  Canvas->Pen()->SetWidth(1.0f);
  Canvas->Brush()->SetStyle(GripStyle.BrushStyle);
  Canvas->Brush()->SetColor(GripStyle.FillColor);
  if (GripStyle.Shape == vxgsBox)
    Canvas->Rectangle(Rect);
  else
    Canvas->Ellipse(Rect);
}

namespace {

// Dashes of 4 + 4 pixels in the two colours, crawling with the phase.
class DashPen {
public:
  DashPen(TCanvas* Canvas, int32_t Phase, TColor Color1, TColor Color2)
      : fCanvas(Canvas), fCounter(Phase % 8), fColor1(Color1), fColor2(Color2) {}

  void line(TPoint a, TPoint b) {
    // Every pixel of the line but its end, as a line drawer steps it.
    const int32_t dx = b.X - a.X, dy = b.Y - a.Y;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i < steps; ++i) {
      const int32_t x = a.X + static_cast<int32_t>(Round(double(dx) * i / steps));
      const int32_t y = a.Y + static_cast<int32_t>(Round(double(dy) * i / steps));
      fCanvas->SetPixels(x, y, fCounter <= 3 ? fColor1 : fColor2);
      fCounter = fCounter >= 7 ? 0 : fCounter + 1;
    }
  }

private:
  TCanvas* fCanvas;
  int32_t fCounter;
  TColor fColor1, fColor2;
};

}  // namespace

void TVarnexaView::drawVectorOutline(TCanvas* Canvas) {
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  DashPen pen(Canvas, vs.AnimationCounter, fSelColor1, fSelColor2);
  auto toClient = [this](TPoint p) { return TPoint{XBmp2Scr(p.X, true), YBmp2Scr(p.Y, true)}; };
  if (vs.IsRectangle()) {
    TRect r = selectionClientBox();
    r.Right -= 1;
    r.Bottom -= 1;
    fSelectionClientRect = r;
    const TPoint c[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    static constexpr int32_t kPointNumbers[4] = {1, 2, 3, 0};
    for (int32_t i = 0; i < 4; ++i) {
      pen.line(c[i], c[(i + 1) % 4]);
      if (OnDrawPolygon) OnDrawPolygon(this, 0, kPointNumbers[i], Canvas, c[(i + 1) % 4].X, c[(i + 1) % 4].Y);
    }
    if (fRectSelecting || fRectMoving) DrawSelectionGrid(r.Left, r.Top, r.Right, r.Bottom);
    return;
  }
  int32_t polygon = 0, start = 0;
  for (int32_t i = 0; i <= vs.Count(); ++i) {
    const bool end = i == vs.Count() || vs.IsBreak(i);
    if (!end) {
      if (i > start) {
        const TPoint b = toClient(vs.Point(i));
        pen.line(toClient(vs.Point(i - 1)), b);
        if (OnDrawPolygon) OnDrawPolygon(this, polygon, i - start, Canvas, b.X, b.Y);
      }
      continue;
    }
    // A polygon still being drawn stays open.
    const bool open = i == vs.Count() && (fPolySelecting || fLassoSelecting);
    if (i - start > 1 && !open) {
      const TPoint b = toClient(vs.Point(start));
      pen.line(toClient(vs.Point(i - 1)), b);
      if (OnDrawPolygon) OnDrawPolygon(this, polygon, 0, Canvas, b.X, b.Y);
    }
    ++polygon;
    start = i + 1;
  }
}

void TVarnexaView::drawSelectionGrips(TCanvas* Canvas) {
  const TRect r = selectionClientBox();
  const int32_t g = fGripStyle.Size;
  const int32_t mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
  std::vector<TPoint> centres{{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  if (fExtendedGrips) centres.insert(centres.end(), {{r.Left, my}, {r.Right, my}, {mx, r.Top}, {mx, r.Bottom}});
  TVXCanvas vxCanvas(Canvas, true, true);
  for (const TPoint& c : centres) VXDrawGrip(&vxCanvas, TRect{c.X - g, c.Y - g, c.X + g, c.Y + g}, fGripStyle);
  if (fVectorizedSelection->ShowCenter) {
    Canvas->Pen()->SetMode(pmNot);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->MoveTo(mx - g, my);
    Canvas->LineTo(mx + g + 1, my);
    Canvas->MoveTo(mx, my - g);
    Canvas->LineTo(mx, my + g + 1);
    Canvas->Pen()->SetMode(pmCopy);
  }
}

void TVarnexaView::DrawSelection(bool FromTimer) {
  TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (!HasParentWindow() || !fVisibleSelection || !Visible() || !vs.Visible) return;
  const bool editing = selectionInProgress() || fSelectResizing;
  if (FromTimer) {
    if (!vs.Animated || editing || fSelectMoving >= 0) return;
    vs.AnimationCounter = (vs.AnimationCounter + 1) % 10;
    ++fAniCounter;
    // The window is drawn only while it paints: the step asks for a paint,
    // which shows the back buffer again and the outline at its new phase.
    if (fLockPaint == 0 && !fMouseMoveScrolling) Invalidate();
    return;
  }
  TCanvas* canvas = Canvas();
  if (!canvas || fLockPaint > 0 || fMouseMoveScrolling) return;
  const TRect clip = canvas->ClipRect();
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  const bool stable = !fDelayDisplaySelection || fSelStable == 0;
  if (!fSelectionMask->IsEmpty() && !editing && !fRectMoving && stable) {
    TVXLayer* layer = CurrentLayer();
    if (!layer) return;
    const TVXDrawingInfo& di = layer->DrawingInfo();
    const auto t0 = std::chrono::steady_clock::now();
    fSelectionMask->DrawOutline(canvas, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc,
                                di.HeightSrc, fAniCounter, fSelColor1, fSelColor2, nullptr);
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Drawing takes at most a fifth of the time.
    if (fDelayTimer < 0 && fAnimPolyTimer)
      fAnimPolyTimer->SetInterval(static_cast<uint32_t>(std::max<int64_t>(210, ms * 100 / -fDelayTimer)));
  } else if (!vs.IsEmpty()) {
    drawVectorOutline(canvas);
  }
  if (gripsExist() && fSelectMoving < 0) drawSelectionGrips(canvas);
}

void TVarnexaView::DrawSelectionGrid(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (fSelectionGridWidth <= 1 && fSelectionGridHeight <= 1) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Pen()->SetColor(VXGetGlobalSettings()->SelectionGridColor);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetStyle(psSolid);
  for (int32_t i = 1; i < fSelectionGridHeight; ++i) {
    const int32_t y = y1 + static_cast<int32_t>(Round(double(y2 - y1) * i / fSelectionGridHeight));
    canvas->MoveTo(x1, y);
    canvas->LineTo(x2, y);
  }
  for (int32_t i = 1; i < fSelectionGridWidth; ++i) {
    const int32_t x = x1 + static_cast<int32_t>(Round(double(x2 - x1) * i / fSelectionGridWidth));
    canvas->MoveTo(x, y1);
    canvas->LineTo(x, y2);
  }
}

void TVarnexaView::markOuterLive() {
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (!fMarkOuterLive || !fVisibleSelection || vs.IsEmpty()) return;
  if (!fSelectionOptions.Contains(vxsoFilled) && !fSelectionOptions.Contains(vxsoMarkOuter)) return;
  if (!fRectSelecting && !fCircSelecting && !fPolySelecting && !fSelectResizing) return;
  const bool adding = fEnableShiftKey && (fShiftKeyLock.Contains(vxssShift_AddToSel) ||
                                          (fSelectResizing && fShiftKeyLock.Contains(vxssCtrl_SubFromSel)));
  if (!adding) fSelectionMask->Empty();
  EndSelect();
  fUpdateBackBuffer = true;
}

void TVarnexaView::paintSelectionOverlay(TVXBitmap* ABitmap) {
  if (!fVisibleSelection || !fSelected || fSelectionMask->IsEmpty()) return;
  TVXLayer* layer = CurrentLayer();
  if (!layer) return;
  const TVXDrawingInfo& di = layer->DrawingInfo();
  if (fSelectionOptions.Contains(vxsoFilled))
    if (TCanvas* canvas = ABitmap->Canvas())
      fSelectionMask->InvertCanvas(canvas, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc,
                                   di.WidthSrc, di.HeightSrc);
  if (fSelectionOptions.Contains(vxsoMarkOuter))
    if (TBitmap* bmp = ABitmap->VclBitmap())
      fSelectionMask->DrawOuter(bmp, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc,
                                di.HeightSrc, fMarkOuterAlpha, fMarkOuterColor);
}

void TVarnexaView::drawPolygonRubberBand(TCanvas* Canvas) {
  const TVXVectorizedSelection& vs = *fVectorizedSelection;
  if (!Canvas || vs.IsEmpty() || vs.IsBreak(vs.Count() - 1)) return;
  TPoint mouse{0, 0};
  if (!GetCursorPos(mouse)) return;
  mouse = ScreenToClient(mouse);
  const TPoint last = vs.Point(vs.Count() - 1);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmNot);
  Canvas->Pen()->SetWidth(1);
  Canvas->MoveTo(XBmp2Scr(last.X, true), YBmp2Scr(last.Y, true));
  Canvas->LineTo(mouse.X, mouse.Y);
  Canvas->Pen()->SetMode(pmCopy);
}

void TVarnexaView::AnimPolyStep(TObject*) {
  // The delayed repaint: once the view stayed still long enough, the
  // delayed zoom filter comes back.
  if (fViewStable > 0 && --fViewStable == 0) SetViewStable(true);
  if (fSelStable > 0 && --fSelStable == 0 && fSelected) Invalidate();
  if (fSelected || !fVectorizedSelection->IsEmpty()) DrawSelection(true);
}

}  // namespace varnexa
