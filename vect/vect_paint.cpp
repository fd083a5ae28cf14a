// The painting of the vector viewer over its image (objects, grips of the
// selected objects, the points of the polyline being edited), the fast
// drawing while the left button is held, and the hit tests: which object
// lies under a point, and whether a point is on a grip.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "foundation/colour_spaces.h"
#include "foundation/plane_geometry.h"
#include "foundation/polygon_geometry.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/system_metrics.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/timers.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// How often the fast drawing checks whether the left button is still down.
constexpr uint32_t kVPaintFastDrawInterval = 50;
constexpr double kVPaintNoDistance = 2147483647.0;
constexpr int32_t kVPaintNoObject = -3;
// The transparency of the drawn grips.
constexpr int32_t kVPaintGripTransparency = 180;
// A transparent pixel of a picture is this far from the point.
constexpr double kVPaintTransparentPixel = 1000.0;
// A hint coordinate that keeps the last one.
constexpr int32_t kVPaintKeepHintCoordinate = -1000000;

bool vpaintLeftButtonDown() {
  const int32_t button = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  return (GetKeyState(button) & 0x8000) != 0;
}

double vpaintLessHalfPen(double D, int32_t PenWidth) noexcept {
  return PenWidth > 1 ? std::max(0.0, D - PenWidth / 2.0) : D;
}

int32_t vpaintTrunc(double V) noexcept {
  if (!std::isfinite(V)) return 0;
  return static_cast<int32_t>(std::clamp(V, -2147483648.0, 2147483647.0));
}

}  // namespace

// ---- painting -------------------------------------------------------------------

void TVarnexaVect::Paint() {
  const bool fastActive = fFastDrawing && fObjEnableFastDrawing;
  if ((!fFastDrawTimer || !fFastDrawTimer->Enabled()) && !fastActive && fObjEnableFastDrawing &&
      vpaintLeftButtonDown()) {
    fFastDrawing = true;
    if (!fFastDrawTimer) {
      fFastDrawTimer = std::make_unique<TTimer>(nullptr);
      fFastDrawTimer->SetInterval(kVPaintFastDrawInterval);
      fFastDrawTimer->OnTimer = [this](TObject*) { fastDrawTick(); };
    }
    fFastDrawTimer->SetEnabled(true);
  }
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::Paint();
  if (!*alive) return;
  if (fBandShown && (fInserting != vxkNONE || fRangeSelecting) && Canvas() != nullptr) {
    fBandPainting = true;
    mouseDrawBand();
    fBandPainting = false;
  }
  if (fMeasureHintVisible && GetSelStable() && Canvas() != nullptr) paintMeasureHint(Canvas());
}

// ---- the measurement hint ------------------------------------------------------------

void TVarnexaVect::showMeasureHint(int32_t X, int32_t Y) {
  if (X != kVPaintKeepHintCoordinate) fMeasureHintPoint.X = std::max(X, 0);
  if (Y != kVPaintKeepHintCoordinate) fMeasureHintPoint.Y = std::max(Y, 0);
  eraseMeasureHint();
  // The box is placed and measured when it is painted; until then its
  // whole possible place is repainted.
  if (fMeasureHintVisible && HandleAllocated()) Invalidate();
}

double TVarnexaVect::measureDragLength(TPoint To) {
  const double fx = fCoefX * (ZoomX() > 0 ? 100.0 / ZoomX() : 1.0);
  const double fy = fCoefY * (ZoomY() > 0 ? 100.0 / ZoomY() : 1.0);
  const double dx = (double(To.X) - fMouseDownPoint.X + 1) * fx;
  const double dy = (double(To.Y) - fMouseDownPoint.Y + 1) * fy;
  return std::sqrt(dx * dx + dy * dy);
}

void TVarnexaVect::eraseMeasureHint() {
  if (fMeasureHintBox.Right <= fMeasureHintBox.Left || fMeasureHintBox.Bottom <= fMeasureHintBox.Top) return;
  const TRect box = fMeasureHintBox;
  fMeasureHintBox = TRect{0, 0, 0, 0};
  if (HandleAllocated()) UpdateRect(box, false);
}

void TVarnexaVect::paintMeasureHint(TCanvas* Canvas) {
  double value = 0.0;
  TVXVValType type = vxvtLength;
  bool area = false;
  if (fMouseInteractVt.Contains(miArea)) {
    value = GetSelectionArea();
    type = vxvtArea;
    area = true;
  } else if (fMouseInteractVt.Contains(miLineLen)) {
    value = GetSelectionLen();
  } else if (fMouseInteractVt.Contains(miDragLen)) {
    // While a length is dragged it runs to the end of the band.
    value = measureDragLength(fInserting != vxkNONE && fInsertTool == miDragLen ? fMouseMovePoint
                                                                               : fMeasureHintPoint);
  } else {
    return;
  }
  if (value == 0.0) value = fMeasureHintValue;
  fMeasureHintValue = value;
  const TVXMeasureUnits& names = VXGetGlobalSettings()->MeasureUnits;
  const auto unit = static_cast<size_t>(fMUnit);
  std::string text = FloatToStrF(value, ffFixed, std::clamp(fFloatPrecision, 1, 18), std::clamp(fFloatDigits, 0, 18)) +
                     " " + (unit < names.size() ? names[unit] : std::string());
  if (area) text += "\u00B2";
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnMeasureHint) {
    OnMeasureHint(this, text, value);
    if (!*alive) return;
  }
  if (OnPresentMeasure) {
    OnPresentMeasure(this, text, value, type);
    if (!*alive) return;
  }
  Canvas->SetFont(fMeasureHintFont.get());
  const TSize extent = Canvas->TextExtent(text);
  const int32_t w = extent.cx + 12, h = extent.cy + 12;
  int32_t x = std::min(fMeasureHintPoint.X, GetClientWidth() - 1 - w);
  int32_t y = std::min(fMeasureHintPoint.Y, GetClientHeight() - 1 - h);
  x = std::max(x, 0);
  y = std::max(y, 0);
  const TRect box{x, y, x + w, y + h};
  Canvas->Brush()->Assign(fMeasureHintBrush.get());
  Canvas->FillRect(box);
  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Pen()->SetWidth(1);
  // A raised bevel: the first colour on the top and left, the second on the
  // bottom and right.
  Canvas->Pen()->SetColor(fMeasureHintBorder1);
  Canvas->MoveTo(box.Left, box.Bottom - 1);
  Canvas->LineTo(box.Left, box.Top);
  Canvas->LineTo(box.Right - 1, box.Top);
  Canvas->Pen()->SetColor(fMeasureHintBorder2);
  Canvas->LineTo(box.Right - 1, box.Bottom - 1);
  Canvas->LineTo(box.Left, box.Bottom - 1);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->TextOut(x + 6, y + 6, text);
  fMeasureHintBox = box;
}

void TVarnexaVect::fastDrawTick() {
  if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0) return;
  fFastDrawTimer->SetEnabled(false);
  fFastDrawing = false;
  Update();
}

void TVarnexaVect::PaintToEx(TVXBitmap* ABitmap, const TRect* UpdRect, bool drawBackground, bool drawGadgets) {
  // The count starts before the viewer's painting: the objects anchored to
  // layers are drawn within it.
  if (fObjLockPaint == 0) fObjDrawed = 0;
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::PaintToEx(ABitmap, UpdRect, drawBackground, drawGadgets);
  if (!*alive || ABitmap == nullptr || ABitmap->IsEmpty() || fObjLockPaint > 0) return;
  if (!drawBackground && !drawGadgets && fObj.empty()) return;
  if (!fObjAnchorToLayers) {
    DrawObjects(false, ABitmap, fObjAntialias, -3, -1, false);
    if (!*alive) return;
  }
  TCanvas* canvas = ABitmap->GetCanvas();
  if (canvas == nullptr) return;
  const std::vector<int32_t> selected = fSelObj;
  for (int32_t h : selected) drawObjectGrips(canvas, h);
  if (fMouseInteractVt.Contains(miEditPolyline) && fSelObj.size() == 1) {
    const TVXVObject* o = GetObjRecord(fSelObj.front());
    if (o != nullptr && o->Kind == vxkPOLYLINE) {
      canvas->Pen()->SetColor(clBlack);
      canvas->Pen()->SetStyle(psSolid);
      canvas->Pen()->SetMode(pmCopy);
      canvas->Pen()->SetWidth(1);
      canvas->Brush()->SetColor(0x0000FF);
      canvas->Brush()->SetStyle(bsSolid);
      const int32_t count = std::clamp<int32_t>(o->DrawnPointsCount, 0, static_cast<int32_t>(o->DrawnPoints.size()));
      for (int32_t i = 0; i < count; ++i) {
        const TPoint& p = o->DrawnPoints[static_cast<size_t>(i)];
        canvas->Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
      }
    }
  }
}

// ---- grips ------------------------------------------------------------------------

bool TVarnexaVect::objViewCorners(const TVXVObject& Obj, int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
  const ObjDrawMapping m{1, true};
  X1 = objMapX(Obj, Obj.x1, m);
  Y1 = objMapY(Obj, Obj.y1, m);
  X2 = objMapX(Obj, Obj.x2, m);
  Y2 = objMapY(Obj, Obj.y2, m);
  // A zoomed picture covers its last pixel whole: the far corner is where
  // the next pixel begins, less one.
  if (fZoomObjectsWidth && Obj.Kind == vxkBITMAP) {
    if (ZoomX() != 100.0) X2 = objMapX(Obj, int64_t{Obj.x2} + 1, m) - 1;
    if (ZoomY() != 100.0) Y2 = objMapY(Obj, int64_t{Obj.y2} + 1, m) - 1;
  }
  TRect area{OffsetX(), OffsetY(), OffsetX() + ExtentX(), OffsetY() + ExtentY()};
  if (fObjAnchorToLayers && Obj.Layer >= 0 && Obj.Layer < LayersCount() && Layer(Obj.Layer) != nullptr)
    area = Layer(Obj.Layer)->ClientAreaBox();
  return std::max(X1, X2) >= area.Left && std::min(X1, X2) <= area.Right && std::max(Y1, Y2) >= area.Top &&
         std::min(Y1, Y2) <= area.Bottom;
}

bool TVarnexaVect::gripHit(int32_t GripX, int32_t GripY, int32_t X, int32_t Y) const noexcept {
  const int64_t s = fObjGripSize;
  return int64_t{GripX} - s <= X && X < int64_t{GripX} + s && int64_t{GripY} - s <= Y && Y < int64_t{GripY} + s;
}

void TVarnexaVect::drawGrip(TCanvas* Canvas, TVXCanvas& Smooth, int32_t X, int32_t Y, bool Central) {
  TBitmap* image = fObjGripImage && fObjGripImage->HasBitmap() ? fObjGripImage->Bitmap() : nullptr;
  if (image != nullptr && !image->Empty()) {
    fObjGripSize = std::max(image->Width(), image->Height()) / 2;
    Smooth.Flush();
    Canvas->Draw(X - image->Width() / 2, Y - image->Height() / 2, image);
    return;
  }
  TVXPen* pen = Smooth.Pen();
  pen->SetColor(fObjGripPen->Color());
  pen->SetStyle(fObjGripPen->Style());
  pen->SetWidth(float(fObjGripPen->Width()));
  pen->SetMode(fObjGripPen->Mode());
  pen->SetTransparency(kVPaintGripTransparency);
  TVXBrush* brush = Smooth.Brush();
  brush->SetColor(fObjGripBrush->Color());
  brush->SetStyle(fObjGripBrush->Style());
  brush->SetTransparency(kVPaintGripTransparency);
  const int32_t s = fObjGripSize;
  if (Central) {
    pen->SetWidth(1.0f);
    Smooth.Polyline({TPoint{X, Y - s}, TPoint{X + s, Y}, TPoint{X, Y + s}, TPoint{X - s, Y}, TPoint{X, Y - s}});
  } else if (fObjGripShape == vxgsBox) {
    Smooth.Rectangle(X - s, Y - s, X + s, Y + s);
  } else {
    Smooth.Ellipse(X - s, Y - s, X + s, Y + s);
  }
}

void TVarnexaVect::drawObjectGrips(TCanvas* Canvas, int32_t hobj) {
  TVXVObject* o = Canvas != nullptr ? GetObjRecord(hobj) : nullptr;
  if (o == nullptr || o->Style.Contains(vxvsHideGrips) || !o->Style.Contains(vxvsVisible) || fAllObjectsHidden)
    return;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  if (!objViewCorners(*o, X1, Y1, X2, Y2)) return;
  TVXCanvas smooth(Canvas, true, true);
  if (o->Style.Contains(vxvsSelectable)) {
    const ObjDrawMapping m{1, true};
    switch (o->Kind) {
      case vxkANGLE:
        for (const TPoint& p : o->AnglePoints)
          drawGrip(Canvas, smooth, objMapX(*o, p.X, m), objMapY(*o, p.Y, m), false);
        break;
      case vxkLINE:
      case vxkRULER:
      case vxkLINELABEL:
        drawGrip(Canvas, smooth, X1, Y1, false);
        drawGrip(Canvas, smooth, X2, Y2, false);
        break;
      default: {
        const int32_t mx = (X1 + X2) / 2, my = (Y1 + Y2) / 2;
        const TPoint grips[8] = {{X1, Y1}, {X2, Y2}, {X2, Y1}, {X1, Y2}, {X1, my}, {X2, my}, {mx, Y1}, {mx, Y2}};
        for (const TPoint& p : grips) drawGrip(Canvas, smooth, p.X, p.Y, false);
        break;
      }
    }
  }
  if (fUseCentralGrip) {
    VXOrderCorners(X1, Y1, X2, Y2);
    const TPoint c = objCentralGrip(X1, Y1, X2, Y2);
    drawGrip(Canvas, smooth, c.X, c.Y, true);
  }
}

TPoint TVarnexaVect::objCentralGrip(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) noexcept {
  // Division toward zero, as for the side middles.
  return TPoint{static_cast<int32_t>(X1 + (int64_t{X2} - X1 + 1) / 2),
                static_cast<int32_t>(Y1 + (int64_t{Y2} - Y1 + 1) / 2)};
}

TVXVGripping TVarnexaVect::findGripAt(int32_t x, int32_t y, int32_t& hobj) {
  hobj = -1;
  int32_t layerIndex = FindLayerAt(x, y, false);
  if (layerIndex < 0 || layerIndex >= LayersCount()) layerIndex = 0;
  const ObjDrawMapping m{1, true};
  for (int32_t h : fSelObj) {
    TVXVObject* o = GetObjRecord(h);
    if (o == nullptr || (fObjAnchorToLayers && o->Layer != layerIndex)) continue;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    if (!objViewCorners(*o, X1, Y1, X2, Y2)) continue;
    const int32_t px = objUnmapX(*o, x, m), py = objUnmapY(*o, y, m);
    // Near enough to move the object (or on its central grip).
    const auto onBody = [&] {
      if (!fUseCentralGrip) {
        const double d = objectDistance(*o, px, py);
        return d >= 0 && d < fMaxMovingDistance;
      }
      int32_t l = X1, t = Y1, r = X2, b = Y2;
      VXOrderCorners(l, t, r, b);
      const TPoint c = objCentralGrip(l, t, r, b);
      return gripHit(c.X, c.Y, x, y);
    };
    TVXVGripping grip = vxgrNone;
    if (o->Kind == vxkANGLE) {
      // An angle's grips are its three points, not its box.
      for (int32_t i = 0; i < 3 && grip == vxgrNone; ++i) {
        const TPoint& p = o->AnglePoints[i];
        if (gripHit(objMapX(*o, p.X, m), objMapY(*o, p.Y, m), x, y))
          grip = static_cast<TVXVGripping>(vxgrAngle0 + i);
      }
      if (grip == vxgrNone && onBody()) grip = vxgrTranslation;
    } else {
      if (gripHit(X1, Y1, x, y))
        grip = vxgrTopLeft;
      else if (gripHit(X2, Y2, x, y))
        grip = vxgrBottomRight;
      else if (onBody())
        grip = vxgrTranslation;
      if (o->Kind != vxkLINE && o->Kind != vxkRULER && o->Kind != vxkLINELABEL) {
        const int32_t mx = (X1 + X2) / 2, my = (Y1 + Y2) / 2;
        const struct {
          int32_t X, Y;
          TVXVGripping Grip;
        } sides[] = {{X2, Y1, vxgrTopRight}, {X1, Y2, vxgrBottomLeft}, {X1, my, vxgrLeft},
                     {X2, my, vxgrRight},    {mx, Y1, vxgrUpper},      {mx, Y2, vxgrBottom}};
        for (const auto& side : sides) {
          if (gripHit(side.X, side.Y, x, y)) {
            grip = side.Grip;
            break;
          }
        }
      }
      if (o->Kind == vxkLINELABEL) {
        TRect lb = o->DrawnLabelBox;
        VXOrderCorners(lb.Left, lb.Top, lb.Right, lb.Bottom);
        const bool drawn = lb.Right > lb.Left && lb.Bottom > lb.Top;
        if (drawn && px >= lb.Left && px <= lb.Right && py >= lb.Top && py <= lb.Bottom) grip = vxgrBottomRight;
      }
    }
    if (!o->Style.Contains(vxvsSizeable) && grip != vxgrNone) grip = vxgrTranslation;
    if (!o->Style.Contains(vxvsMoveable) && grip == vxgrTranslation) grip = vxgrNone;
    if (grip != vxgrNone) {
      hobj = h;
      return grip;
    }
  }
  return vxgrNone;
}

void TVarnexaVect::updateObjectRect(int32_t hobj) {
  TVXVObject* o = GetObjRecord(hobj);
  if (o == nullptr || o->Kind == vxkNONE || !HandleAllocated()) return;
  const ObjDrawMapping m{1, true};
  TRect box = measureObjectBox(*o, m);
  const double zoom = fZoomObjectsWidth ? std::max(ZoomX(), ZoomY()) / 100.0 : 1.0;
  double reach = std::ceil(std::max(1, o->PenWidth) * zoom / 2.0) + fObjGripSize + 1;
  if ((o->Kind == vxkLINE || o->Kind == vxkLINELABEL) && (o->BeginShape != vxsNone || o->EndShape != vxsNone))
    reach += std::max(o->ShapeWidth, o->ShapeHeight) * std::max(ZoomX(), ZoomY()) / 100.0;
  if (o->softShadow && o->softShadow->Enabled)
    reach += std::max(std::abs(o->softShadow->OffsetX), std::abs(o->softShadow->OffsetY)) +
             std::ceil(std::max(o->softShadow->Radius, 0.0)) * 2;
  const int32_t r = vpaintTrunc(std::ceil(std::min(reach, 1e6)));
  const auto grow = [](int64_t V) {
    return static_cast<int32_t>(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min() / 2,
                                                    std::numeric_limits<int32_t>::max() / 2));
  };
  UpdateRect(TRect{grow(int64_t{box.Left} - r), grow(int64_t{box.Top} - r), grow(int64_t{box.Right} + r + 1),
                   grow(int64_t{box.Bottom} + r + 1)},
             false);
}

// ---- hit testing -------------------------------------------------------------------

double TVarnexaVect::objectDistance(TVXVObject& Obj, int32_t X, int32_t Y) {
  const bool filled = Obj.BrushStyle != bsClear || fObjBoxInnerSelectable;
  int32_t l = Obj.x1, t = Obj.y1, r = Obj.x2, b = Obj.y2;
  VXOrderCorners(l, t, r, b);
  const int32_t pen = Obj.PenWidth;
  switch (Obj.Kind) {
    case vxkLINE: return vpaintLessHalfPen(VXCalcDistanceToSegment(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2), pen);
    case vxkLINELABEL: {
      const double line = vpaintLessHalfPen(VXCalcDistanceToSegment(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2), pen);
      TRect lb = Obj.DrawnLabelBox;
      VXOrderCorners(lb.Left, lb.Top, lb.Right, lb.Bottom);
      return std::min(line, VXDistanceToRectEdges(X, Y, lb.Left, lb.Top, lb.Right, lb.Bottom, true, 1));
    }
    case vxkBOX: return VXDistanceToRectEdges(X, Y, l, t, r, b, filled, pen);
    case vxkTEXT:
    case vxkMEMO:
    case vxkEXTENDED: return VXDistanceToRectEdges(X, Y, l, t, r, b, true, pen);
    case vxkELLIPSE: return VXDistanceToEllipse(X, Y, l, t, r, b, filled, pen);
    case vxkARC: return VXDistanceToEllipse(X, Y, l, t, r, b, false, pen);
    case vxkBITMAP: {
      const double d = VXDistanceToRectEdges(X, Y, l, t, r, b, true, pen);
      TVXBitmap* picture = objectPicture(Obj);
      if (d != 0 || !fObjBitmapHandleTransparencyOnSel || picture == nullptr || !picture->HasAlphaChannel()) return d;
      if (X < l || X > r || Y < t || Y > b) return d;  // on the pen, outside the picture
      const double w = double(r) - l + 1, h = double(b) - t + 1;
      const int32_t bx = std::clamp(static_cast<int32_t>(std::lround((double(X) - l) * picture->Width() / w)), 0,
                                    picture->Width() - 1);
      const int32_t by = std::clamp(static_cast<int32_t>(std::lround((double(Y) - t) * picture->Height() / h)), 0,
                                    picture->Height() - 1);
      TVXBitmap* alpha = picture->GetAlphaChannel();
      const auto* row = static_cast<const uint8_t*>(alpha->GetScanLine(by));
      return row[bx] == 0 ? kVPaintTransparentPixel : 0.0;
    }
    case vxkRULER: return VXCalcDistanceToSegment(X, Y, Obj.x1, Obj.y1, Obj.x2, Obj.y2);
    case vxkPOLYLINE: {
      const int32_t count = std::clamp<int32_t>(Obj.PolyPointsCount, 0, static_cast<int32_t>(Obj.PolyPoints.size()));
      const double bw = double(Obj.PolyBaseX2) - Obj.PolyBaseX1, bh = double(Obj.PolyBaseY2) - Obj.PolyBaseY1;
      const double sx = bw != 0 ? (double(Obj.x2) - Obj.x1) / bw : 1.0;
      const double sy = bh != 0 ? (double(Obj.y2) - Obj.y1) / bh : 1.0;
      const std::span<const TPoint> points(Obj.PolyPoints.data(), static_cast<size_t>(count));
      if (Obj.PolyClosed && filled && count > 2) {
        std::vector<TPoint> scaled(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
          const TPoint& p = points[static_cast<size_t>(i)];
          scaled[static_cast<size_t>(i)] =
              TPoint{vpaintTrunc(std::nearbyint((double(p.X) - Obj.PolyBaseX1) * sx) + Obj.x1),
                     vpaintTrunc(std::nearbyint((double(p.Y) - Obj.PolyBaseY1) * sy) + Obj.y1)};
        }
        if (VXPointInPolygon(X, Y, scaled)) return 0.0;
      }
      return VXCalcDistanceToPolyline(X, Y, points, count, Obj.PolyBaseX1, Obj.PolyBaseY1, sx, sy, Obj.x1, Obj.y1, pen,
                                      Obj.PolyClosed);
    }
    case vxkANGLE: {
      const TPoint* p = Obj.AnglePoints;
      return std::min(VXCalcDistanceToSegment(X, Y, p[0].X, p[0].Y, p[1].X, p[1].Y),
                      VXCalcDistanceToSegment(X, Y, p[1].X, p[1].Y, p[2].X, p[2].Y));
    }
    case vxkNONE: break;
  }
  return -1.0;
}

int32_t TVarnexaVect::FindObjectAt(int32_t x, int32_t y, double& Distance) {
  return findObjectAt(x, y, Distance, false);
}

int32_t TVarnexaVect::findObjectAt(int32_t x, int32_t y, double& Distance, bool SelectablesOnly) {
  Distance = kVPaintNoDistance;
  int32_t layerIndex = FindLayerAt(x, y, false);
  if (layerIndex < 0 || layerIndex >= LayersCount()) layerIndex = 0;
  TVXLayer* layer = fObjAnchorToLayers && LayersCount() > 0 ? Layer(layerIndex) : nullptr;
  const int32_t px = layer != nullptr ? layer->ConvXScr2Bmp(x) : XScr2Bmp(x);
  const int32_t py = layer != nullptr ? layer->ConvYScr2Bmp(y) : YScr2Bmp(y);
  const double fx = ZoomX() > 0 ? 100.0 / ZoomX() : 1.0, fy = ZoomY() > 0 ? 100.0 / ZoomY() : 1.0;
  // The visible area in bitmap coordinates.
  TRect area;
  if (fObjAnchorToLayers) {
    const TRect box = layer != nullptr ? layer->ClientAreaBox()
                                       : TRect{OffsetX(), OffsetY(), OffsetX() + ExtentX(), OffsetY() + ExtentY()};
    area = layer != nullptr ? TRect{layer->ConvXScr2Bmp(box.Left), layer->ConvYScr2Bmp(box.Top),
                                    layer->ConvXScr2Bmp(box.Right), layer->ConvYScr2Bmp(box.Bottom)}
                            : TRect{XScr2Bmp(box.Left), YScr2Bmp(box.Top), XScr2Bmp(box.Right), YScr2Bmp(box.Bottom)};
  } else {
    area = TRect{vpaintTrunc(ViewX() * fx), vpaintTrunc(ViewY() * fy),
                 vpaintTrunc((double(ViewX()) + GetClientWidth()) * fx),
                 vpaintTrunc((double(ViewY()) + GetClientHeight()) * fy)};
  }
  if (area.Right == 0) area.Right = std::numeric_limits<int32_t>::max();
  if (area.Bottom == 0) area.Bottom = std::numeric_limits<int32_t>::max();

  int32_t result = kVPaintNoObject;
  if (fAllObjectsHidden) return result;
  for (auto it = fObj.rbegin(); it != fObj.rend(); ++it) {
    TVXVObject& o = fObjHeap[static_cast<size_t>(*it)];
    if (fObjAnchorToLayers && o.Layer != layerIndex) continue;
    if (!o.Style.Contains(vxvsVisible)) continue;
    if (SelectablesOnly && !o.Style.Contains(vxvsSelectable)) continue;
    if (std::max(o.x1, o.x2) < area.Left || std::min(o.x1, o.x2) > area.Right || std::max(o.y1, o.y2) < area.Top ||
        std::min(o.y1, o.y2) > area.Bottom)
      continue;
    // An object of no kind draws nothing: its distance of -1 would win
    // everywhere, so it is not found.
    const double d = objectDistance(o, px, py);
    if (d >= 0 && d < Distance) {
      Distance = d;
      result = *it;
    }
  }
  if (fMaxSelectionDistance >= 0 && fMaxSelectionDistance * fx < Distance) result = kVPaintNoObject;
  return result;
}

}  // namespace varnexa
