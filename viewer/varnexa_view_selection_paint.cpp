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
#include "viewer/varnexa_view_p.h"

namespace varnexa {

// Draws the selection on the window and drives its animation. DrawSelection picks between the
// outline traced from the mask and the dashed vector outline, then adds the grips; called from the
// timer, it only advances the phase and requests a paint. AnimPolyStep is the timer's entry point
// and also counts down the delays after which the full display returns. During a drag,
// markOuterLive turns the unfinished shape into a mask, and paintSelectionOverlay shades the
// selection or its surroundings in a bitmap. Positions go from image to client coordinates through
// the view or the current layer's drawing rectangles.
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
  // The counter belongs to the pen and is not reset by line, so the dashes run on around corners
  // from one side to the next.
  DashPen(TCanvas* Canvas, int32_t Phase, TColor Color1, TColor Color2)
      : fCanvas(Canvas), fCounter(Phase % 8), fColor1(Color1), fColor2(Color2) {}

  void line(TPoint a, TPoint b) {
    // Every pixel of the line but its end, as a line drawer steps it.
    const int32_t dx = b.X - a.X, dy = b.Y - a.Y;
    // The longer axis sets the number of steps, which leaves no gaps: (0,0) to (3,1) paints (0,0),
    // (1,0) and (2,1). The end is left to the next side, so a shared corner is not painted twice.
    // Equal points give 0 steps, so the division is never reached.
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

void TVarnexaView::Impl::drawVectorOutline(TCanvas* Canvas) {
  TVXVectorizedSelection& vs = *sel.vectorized;
  DashPen pen(Canvas, vs.AnimationCounter, sel.color1, sel.color2);
  auto toClient = [this](TPoint p) { return TPoint{owner->XBmp2Scr(p.X, true), owner->YBmp2Scr(p.Y, true)}; };
  if (vs.IsRectangle()) {
    TRect r = selectionClientBox();
    // Right and Bottom lie one past the box, so they are pulled in to put the lines on its last
    // pixels. The result is also kept in sel.clientRect.
    r.Right -= 1;
    r.Bottom -= 1;
    sel.clientRect = r;
    const TPoint c[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    // The event reports the end point of the side just drawn, so the numbers start at 1 and the
    // last side returns to point 0.
    static constexpr int32_t kPointNumbers[4] = {1, 2, 3, 0};
    for (int32_t i = 0; i < 4; ++i) {
      pen.line(c[i], c[(i + 1) % 4]);
      if (owner->OnDrawPolygon)
        owner->OnDrawPolygon(owner, 0, kPointNumbers[i], Canvas, c[(i + 1) % 4].X, c[(i + 1) % 4].Y);
    }
    if (sel.rectSelecting || sel.rectMoving) owner->DrawSelectionGrid(r.Left, r.Top, r.Right, r.Bottom);
    return;
  }
  int32_t polygon = 0, start = 0;
  // Polygons share one list, separated by break entries, and the loop runs one step past the end
  // so that the last one is closed too. With breaks at 3 and Count 7, points 0 to 2 close at i = 3
  // and points 4 to 6 at i = 7. Testing i against Count first keeps IsBreak within the list.
  for (int32_t i = 0; i <= vs.Count(); ++i) {
    const bool end = i == vs.Count() || vs.IsBreak(i);
    if (!end) {
      if (i > start) {
        const TPoint b = toClient(vs.Point(i));
        pen.line(toClient(vs.Point(i - 1)), b);
        if (owner->OnDrawPolygon) owner->OnDrawPolygon(owner, polygon, i - start, Canvas, b.X, b.Y);
      }
      continue;
    }
    // A polygon still being drawn stays open.
    const bool open = i == vs.Count() && (sel.polySelecting || sel.lassoSelecting);
    // Closing needs at least two points; a lone point has no side to draw.
    if (i - start > 1 && !open) {
      const TPoint b = toClient(vs.Point(start));
      pen.line(toClient(vs.Point(i - 1)), b);
      if (owner->OnDrawPolygon) owner->OnDrawPolygon(owner, polygon, 0, Canvas, b.X, b.Y);
    }
    ++polygon;
    start = i + 1;
  }
}

void TVarnexaView::Impl::drawSelectionGrips(TCanvas* Canvas) {
  const TRect r = selectionClientBox();
  // The size is the distance from the centre to each edge, so 5 gives a grip rectangle spanning
  // 10.
  const int32_t g = sel.gripStyle.Size;
  const int32_t mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
  std::vector<TPoint> centres{{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  if (sel.extendedGrips) centres.insert(centres.end(), {{r.Left, my}, {r.Right, my}, {mx, r.Top}, {mx, r.Bottom}});
  TVXCanvas vxCanvas(Canvas, true, true);
  for (const TPoint& c : centres) VXDrawGrip(&vxCanvas, TRect{c.X - g, c.Y - g, c.X + g, c.Y + g}, sel.gripStyle);
  if (sel.vectorized->ShowCenter) {
    // The inverting pen keeps the centre cross visible on any image colour. LineTo leaves out its
    // end pixel, hence the + 1, and the pen mode is set back to copy for later drawing.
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
  auto& sel = fImpl->sel;
  auto& timers = fImpl->timers;
  TVXVectorizedSelection& vs = *sel.vectorized;
  if (!HasParentWindow() || !sel.visible || !Visible() || !vs.Visible) return;
  const bool editing = fImpl->selectionInProgress() || sel.resizing;
  if (FromTimer) {
    // The dashes stand still while the selection is being drawn, resized or moved.
    if (!vs.Animated || editing || sel.moving >= 0) return;
    // The two outlines have separate phases: AnimationCounter feeds the vector one and aniCounter
    // the mask one.
    vs.AnimationCounter = (vs.AnimationCounter + 1) % 10;
    ++sel.aniCounter;
    // The window is drawn only while it paints: the step asks for a paint,
    // which shows the back buffer again and the outline at its new phase.
    if (fImpl->paint.lockPaint == 0 && !sel.mouseMoveScrolling) Invalidate();
    return;
  }
  TCanvas* canvas = Canvas();
  if (!canvas || fImpl->paint.lockPaint > 0 || sel.mouseMoveScrolling) return;
  const TRect clip = canvas->ClipRect();
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  // With delayed display, the mask outline waits until sel.stable has counted down to 0 in
  // AnimPolyStep; until then the vector outline stands in.
  const bool stable = !sel.delayDisplay || sel.stable == 0;
  if (!sel.mask->IsEmpty() && !editing && !sel.rectMoving && stable) {
    TVXLayer* layer = CurrentLayer();
    if (!layer) return;
    const TVXDrawingInfo& di = layer->DrawingInfo();
    const auto t0 = std::chrono::steady_clock::now();
    sel.mask->DrawOutline(canvas, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc,
                                di.HeightSrc, sel.aniCounter, sel.color1, sel.color2, nullptr);
    // A negative delayTimer is the percentage of time drawing may take. At -20, a drawing of 60 ms
    // sets the interval to 6000 / 20 = 300 ms, while 10 ms gives 50, raised to the minimum of 210.
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // Drawing takes at most a fifth of the time.
    if (timers.delayTimer < 0 && timers.animPoly)
      timers.animPoly->SetInterval(static_cast<uint32_t>(std::max<int64_t>(210, ms * 100 / -timers.delayTimer)));
  } else if (!vs.IsEmpty()) {
    fImpl->drawVectorOutline(canvas);
  }
  // Grips are left out while the selection is being moved.
  if (fImpl->gripsExist() && sel.moving < 0) fImpl->drawSelectionGrips(canvas);
}

void TVarnexaView::DrawSelectionGrid(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto& sel = fImpl->sel;
  // The grid values count cells, so 1 or less in both directions leaves no inner line to draw.
  if (sel.gridWidth <= 1 && sel.gridHeight <= 1) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Pen()->SetColor(VXGetGlobalSettings()->SelectionGridColor);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetStyle(psSolid);
  // Starting at 1 skips the outer border: 3 rows between 0 and 90 give lines at 30 and 60.
  for (int32_t i = 1; i < sel.gridHeight; ++i) {
    const int32_t y = y1 + static_cast<int32_t>(Round(double(y2 - y1) * i / sel.gridHeight));
    canvas->MoveTo(x1, y);
    canvas->LineTo(x2, y);
  }
  for (int32_t i = 1; i < sel.gridWidth; ++i) {
    const int32_t x = x1 + static_cast<int32_t>(Round(double(x2 - x1) * i / sel.gridWidth));
    canvas->MoveTo(x, y1);
    canvas->LineTo(x, y2);
  }
}

void TVarnexaView::Impl::markOuterLive() {
  const TVXVectorizedSelection& vs = *sel.vectorized;
  if (!sel.markOuterLive || !sel.visible || vs.IsEmpty()) return;
  if (!sel.options.Contains(vxsoFilled) && !sel.options.Contains(vxsoMarkOuter)) return;
  // Lasso selection is not among these cases, so its mask is not updated during the drag.
  if (!sel.rectSelecting && !sel.circSelecting && !sel.polySelecting && !sel.resizing) return;
  const bool adding = tools.enableShiftKey && (tools.shiftKeyLock.Contains(vxssShift_AddToSel) ||
                                               (sel.resizing && tools.shiftKeyLock.Contains(vxssCtrl_SubFromSel)));
  // Each call commits the current shape anew, so without emptying the mask the shapes from earlier
  // in the drag would pile up. When the user is adding to a selection, the existing mask has to
  // stay.
  if (!adding) sel.mask->Empty();
  owner->EndSelect();
  paint.updateBackBuffer = true;
}

void TVarnexaView::Impl::paintSelectionOverlay(TVXBitmap* ABitmap) {
  if (!sel.visible || !sel.selected || sel.mask->IsEmpty()) return;
  TVXLayer* layer = owner->CurrentLayer();
  if (!layer) return;
  const TVXDrawingInfo& di = layer->DrawingInfo();
  // The two options are independent; if both are set, the inside is inverted first and the outside
  // is shaded after it.
  if (sel.options.Contains(vxsoFilled))
    if (TCanvas* canvas = ABitmap->Canvas())
      sel.mask->InvertCanvas(canvas, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc,
                                   di.WidthSrc, di.HeightSrc);
  if (sel.options.Contains(vxsoMarkOuter))
    if (TBitmap* bmp = ABitmap->VclBitmap())
      sel.mask->DrawOuter(bmp, di.XDst, di.YDst, di.WidthDst, di.HeightDst, di.XSrc, di.YSrc, di.WidthSrc,
                                di.HeightSrc, sel.markOuterAlpha, sel.markOuterColor);
}

void TVarnexaView::Impl::drawPolygonRubberBand(TCanvas* Canvas) {
  const TVXVectorizedSelection& vs = *sel.vectorized;
  // The empty test must come first, because Count() - 1 is not a valid index in an empty list. A
  // break at the end means no polygon is open to extend.
  if (!Canvas || vs.IsEmpty() || vs.IsBreak(vs.Count() - 1)) return;
  TPoint mouse{0, 0};
  if (!GetCursorPos(mouse)) return;
  mouse = owner->ScreenToClient(mouse);
  const TPoint last = vs.Point(vs.Count() - 1);
  Canvas->Pen()->SetStyle(psSolid);
  // With the inverting pen, drawing the same line a second time restores the pixels beneath it.
  Canvas->Pen()->SetMode(pmNot);
  Canvas->Pen()->SetWidth(1);
  Canvas->MoveTo(owner->XBmp2Scr(last.X, true), owner->YBmp2Scr(last.Y, true));
  Canvas->LineTo(mouse.X, mouse.Y);
  Canvas->Pen()->SetMode(pmCopy);
}

void TVarnexaView::AnimPolyStep(TObject*) {
  auto& sel = fImpl->sel;
  // The delayed repaint: once the view stayed still long enough, the
  // delayed zoom filter comes back.
  if (fImpl->paint.viewStable > 0 && --fImpl->paint.viewStable == 0) SetViewStable(true);
  // The countdown acts only on the tick that reaches 0: a value of 3 triggers the repaint on the
  // third tick, and later ticks leave it alone.
  if (sel.stable > 0 && --sel.stable == 0 && sel.selected) Invalidate();
  if (sel.selected || !sel.vectorized->IsEmpty()) DrawSelection(true);
}

}  // namespace varnexa
