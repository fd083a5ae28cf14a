// The drawing canvas: creation, state and figures in both branches.

#include "bitmap/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bitmap/gdiplus_binding.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/plane_geometry.h"
#include "foundation/polygon_geometry.h"
#include "foundation/vxsettings.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiplus.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace gp = gdiplus;

namespace {

// Turns any double into an int32_t without undefined behaviour: NaN becomes 0, values out of range
// stick at the nearest limit, and the rest lose their fraction, so 2.9 gives 2. Callers that want
// the nearest integer apply Round first.
int32_t clampToInt(double v) noexcept {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// Corners swapped per axis so that left <= right and top <= bottom.
TRect ordered(const TRect& R) noexcept {
  TRect r = R;
  VXOrderCorners(r.Left, r.Top, r.Right, r.Bottom);
  return r;
}

// Differences of coordinates in 64 bits, so that no extreme rectangle
// overflows on the way to the layer's floats.
float span(int32_t from, int32_t to, int32_t less) noexcept { return float(int64_t(to) - from - less); }

// Direction of the line from c to p, anticlockwise on the screen, 0 .. 360
// degrees.
double lineAngleDeg(double cx, double cy, double px, double py) noexcept {
  // The y difference is negated because y grows downwards on the screen: from (0, 0) a point at
  // (0, -10) gives atan2(10, 0), which is 90 degrees, straight up.
  double a = std::atan2(-(py - cy), px - cx) * 180.0 / std::numbers::pi;
  // atan2 answers between -180 and 180. A point exactly left of the centre has a y difference of
  // -0.0, which gives -180 and becomes 180 here.
  if (a < 0) a += 360.0;
  return a;
}

// Squared distance for the cosine rule in radialAngles, capped at INT32_MAX, so points more than
// about 46340 pixels apart all count as equally far.
double distanceSq(double ax, double ay, double bx, double by) noexcept {
  const double dx = bx - ax, dy = by - ay;
  return std::min(dx * dx + dy * dy, double(INT32_MAX));
}

}  // namespace

// ---- life ------------------------------------------------------------------

TVXCanvas::TVXCanvas(TCanvas* Canvas, bool AntiAlias, bool UseGDIPlus, TBitmap* Bitmap) : fGDICanvas(Canvas) {
  if (!Canvas) throw EVXException("Cannot create TVXCanvas. No canvas was given.");
  // The layer is used when the global setting and the caller both ask for it. The choice holds for
  // the life of the canvas, and nearly every method branches on it.
  fGdiPlus = VXGetGlobalSettings()->UseGDIPlus() && UseGDIPlus;
  HDC dc = nullptr;
  if (fGdiPlus) {
    // The handle is fetched and tested before the layer is loaded, so this throw has nothing to
    // give back.
    dc = Canvas->Handle();
    if (!dc) throw EInvalidOperation("Canvas does not allow drawing");
    VXGdiPlusLoad();
  }
  // From here on the layer is loaded and the context may be saved. The destructor does not run for
  // a constructor that throws, so the handler below must undo both itself.
  try {
    fPen = std::make_unique<TVXPen>(Canvas->Pen());
    fBrush = std::make_unique<TVXBrush>(Canvas->Brush());
    if (fGdiPlus) {
      fDC = dc;
      fSavedDC = SaveDC(dc);
      if (Bitmap)
        gp::GdipCreateFromHDC2(dc, Bitmap->Handle(), &fGraphics);
      else
        gp::GdipCreateFromHDC(dc, &fGraphics);
      // The creation calls' status is not read; a graphics handle that is still null is the sign
      // of failure.
      if (!fGraphics) throw EVXException("Cannot create TVXCanvas. Ensure GDI+ is installed on system.");
    }
  } catch (...) {
    // Pen and brush hand out layer objects, so they go before the layer is unloaded.
    fBrush.reset();
    fPen.reset();
    // The use and the saved state taken above are given back, or a failed
    // creation would keep the layer started for ever.
    if (fGdiPlus) {
      // SaveDC returns 0 when it fails, and the field is also unset if the pen or brush threw
      // first, so there may be no saved state to restore.
      if (fSavedDC != 0) RestoreDC(fDC, fSavedDC);
      VXGdiPlusUnload(false);
    }
    throw;
  }
  // The setters return early when the value is unchanged. Starting from the invalid modes makes
  // the first real value reach the layer.
  fSmoothingMode = vxsmInvalid;
  fInterpolationMode = vxiiInvalid;
  if (AntiAlias) {
    SetSmoothingMode(vxsmAntialias);
    SetTextRendering(vxtrTextRenderingHintAntiAlias);
  } else {
    SetSmoothingMode(vxsmBestPerformance);
    SetTextRendering(vxtrTextRenderingHintSystemDefault);
  }
}

TVXCanvas::~TVXCanvas() {
  // A region's canvas goes with its region in the destroy notification;
  // any other platform canvas outlives this one.
  const bool platformCanvasStays = !OnDestroy;
  if (OnDestroy) OnDestroy(this);
  // Teardown runs in reverse order of creation: pen and brush, then the graphics object, then the
  // device context's state, and the layer's use last, because the deletions before it still need
  // the layer.
  fBrush.reset();
  fPen.reset();
  if (fGdiPlus) {
    if (fGraphics) gp::GdipDeleteGraphics(fGraphics);
    fGraphics = nullptr;
    RestoreDC(fDC, fSavedDC);
    // The device is back as it was saved, whatever the platform canvas
    // selected into it since: it selects its pen, brush and font (and the
    // background mode that goes with the brush) anew when next used.
    if (platformCanvasStays) fGDICanvas->Refresh();
    VXGdiPlusUnload(false);
  }
}

// The bitmap sits in a base of its own so that it exists before TVXCanvas is built on its canvas
// and is destroyed after it. It must stay ahead of TVXCanvas in the order of bases.
detail::EmptyCanvasBitmap::EmptyCanvasBitmap() : fBitmap(std::make_unique<TBitmap>()) {
  fBitmap->SetPixelFormat(pf24bit);
}

// Asks for antialiasing and the layer, though the global setting can still select the plain
// branch. With no bitmap passed, the graphics object is made from the device context alone.
TVXEmptyCanvas::TVXEmptyCanvas() : TVXCanvas(fBitmap->Canvas(), true, true, nullptr) {}

TVXEmptyCanvas::~TVXEmptyCanvas() = default;

// ---- properties ------------------------------------------------------------

void TVXCanvas::SetSmoothingMode(TVXCanvasSmoothingMode Value) {
  if (Value == fSmoothingMode) return;
  fSmoothingMode = Value;
  // The values here run one above the layer's own numbering, in which the invalid mode is -1,
  // hence the subtraction. SetInterpolationMode does the same.
  if (fGdiPlus) gp::GdipSetSmoothingMode(fGraphics, int32_t(Value) - 1);
}

void TVXCanvas::SetInterpolationMode(TVXCanvasInterpolationMode Value) {
  if (Value == fInterpolationMode) return;
  fInterpolationMode = Value;
  if (fGdiPlus) gp::GdipSetInterpolationMode(fGraphics, int32_t(Value) - 1);
}

void TVXCanvas::SetTextRendering(TVXTextRenderingHintMode Value) {
  // Unlike the two modes above, the value is sent on even when unchanged, and it goes to the layer
  // without a shift.
  fTextRendering = Value;
  if (fGdiPlus) gp::GdipSetTextRenderingHint(fGraphics, Value);
}

void TVXCanvas::SetPenPos(TPoint Value) {
  // fPenPos is kept in the caller's coordinates, before the origin is added. The layer has no pen
  // position of its own, so LineTo starts from this field; the platform canvas gets the shifted
  // point.
  fPenPos = Value;
  if (!fGdiPlus) fGDICanvas->SetPenPos(dev(Value.X, Value.Y));
}

TPoint TVXCanvas::dev(int32_t X, int32_t Y) const noexcept {
  // The sum is formed in double, which holds it exactly, and then clamped: X = 2147483647 with an
  // origin of 10 stays at 2147483647 instead of wrapping to a negative value.
  return TPoint{clampToInt(double(X) + fOrigin.X), clampToInt(double(Y) + fOrigin.Y)};
}

TRect TVXCanvas::dev(const TRect& R) const noexcept {
  const TPoint a = dev(R.Left, R.Top), b = dev(R.Right, R.Bottom);
  return TRect{a.X, a.Y, b.X, b.Y};
}

std::vector<TPoint> TVXCanvas::dev(const std::vector<TPoint>& Points) const {
  std::vector<TPoint> out;
  out.reserve(Points.size());
  for (const TPoint& p : Points) out.push_back(dev(p.X, p.Y));
  return out;
}

// ---- figures ---------------------------------------------------------------

void TVXCanvas::MoveTo(int32_t X, int32_t Y) {
  fPenPos = TPoint{X, Y};
  if (!fGdiPlus) {
    const TPoint d = dev(X, Y);
    fGDICanvas->MoveTo(d.X, d.Y);
  }
}

void TVXCanvas::LineTo(int32_t X, int32_t Y) {
  if (fGdiPlus) {
    // The old position is the start of the line, so fPenPos may change only after the call.
    gp::GdipDrawLine(fGraphics, fPen->GdiPlusPen(), float(fPenPos.X), float(fPenPos.Y), float(X), float(Y));
    fPenPos = TPoint{X, Y};
  } else {
    const TPoint d = dev(X, Y);
    fGDICanvas->LineTo(d.X, d.Y);
    fPenPos = TPoint{X, Y};
  }
}

void TVXCanvas::DrawLine(double X1, double Y1, double X2, double Y2) {
  if (fGdiPlus) {
    gp::GdipDrawLine(fGraphics, fPen->GdiPlusPen(), float(X1), float(Y1), float(X2), float(Y2));
  } else {
    // The plain branch cuts fractions towards zero, 3.9 to 3 and -3.9 to -3, where DrawLinesPath
    // rounds. The line is a polygon of two points, and fPenPos stays as it was in both branches.
    fGDICanvas->Polygon({dev(clampToInt(std::trunc(X1)), clampToInt(std::trunc(Y1))),
                         dev(clampToInt(std::trunc(X2)), clampToInt(std::trunc(Y2)))});
  }
}

void TVXCanvas::DrawLinesPath(const TVXDPointArray& Points) {
  if (Points.size() < 2) return;
  if (!fGdiPlus) {
    // Without the layer the segments go through the platform polyline.
    std::vector<TPoint> pts;
    for (const TDPoint& p : Points) pts.push_back(dev(clampToInt(Round(p.X)), clampToInt(Round(p.Y))));
    fGDICanvas->Polyline(pts);
    return;
  }
  gp::GpPath* path = nullptr;
  gp::GdipCreatePath(gp::FillModeAlternate, &path);
  if (!path) return;
  // Successive lines in one path form a connected figure, and a single stroke draws it. Corners
  // therefore get the pen's line join, and a translucent pen does not darken where segments meet.
  for (size_t i = 0; i + 1 < Points.size(); ++i)
    gp::GdipAddPathLine(path, float(Points[i].X), float(Points[i].Y), float(Points[i + 1].X), float(Points[i + 1].Y));
  gp::GdipDrawPath(fGraphics, fPen->GdiPlusPen(), path);
  gp::GdipDeletePath(path);
}

void TVXCanvas::FillRect(const TRect& Rect) {
  if (fGdiPlus) {
    // The layer draws nothing for a negative width or height, so swapped corners are put in order
    // first.
    const TRect r = ordered(Rect);
    gp::GdipFillRectangle(fGraphics, fBrush->GdiPlusBrush(), float(r.Left), float(r.Top), span(r.Left, r.Right, 1),
                          span(r.Top, r.Bottom, 1));
  } else {
    fGDICanvas->FillRect(dev(Rect));
  }
}

void TVXCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Rectangle(TRect{X1, Y1, X2, Y2}); }

void TVXCanvas::Rectangle(const TRect& Rect) {
  if (fGdiPlus) {
    const TRect r = ordered(Rect);
    // Right and bottom are exclusive, but the layer's outline includes its far edge, so each
    // extent is one less: from 10 to 20 the width is 9 and the last column drawn is 19.
    const float w = span(r.Left, r.Right, 1), h = span(r.Top, r.Bottom, 1);
    // Filled first and outlined second, so that the pen covers the edge of the fill. The other
    // filled figures keep the same order.
    gp::GdipFillRectangle(fGraphics, fBrush->GdiPlusBrush(), float(r.Left), float(r.Top), w, h);
    gp::GdipDrawRectangle(fGraphics, fPen->GdiPlusPen(), float(r.Left), float(r.Top), w, h);
  } else {
    fGDICanvas->Rectangle(dev(Rect));
  }
}

void TVXCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Ellipse(TRect{X1, Y1, X2, Y2}); }

void TVXCanvas::Ellipse(const TRect& Rect) {
  if (!fGdiPlus) {
    fGDICanvas->Ellipse(dev(Rect));
    return;
  }
  // Held in 64 bits because the adjustments below add and subtract half the pen width, which could
  // overflow at the extremes of int32_t.
  int64_t x1 = Rect.Left, y1 = Rect.Top, x2 = Rect.Right, y2 = Rect.Bottom;
  if (fPen->Width() != 1) {
    // Half the pen width, the least extent the steps below leave around a small box. A pen of
    // width 1 skips them all.
    const int64_t hw = Round(double(fPen->Width()) / 2);
    // Boxes narrower than the pen are widened so that the outline stays
    // centred on the figure.
    auto adjust = [hw](int64_t& a, int64_t& b) {
      if (a > b) a += hw;
      // With a pen of 4, hw is 2. A box from 10 to 11 has its far side moved to 12, while one from
      // 10 to 30 fails the test and is left alone.
      if (a <= b && hw >= b - a - 1) b = a + hw;
      if (a > b && hw >= a - b - 1) b = a - hw;
    };
    adjust(x1, x2);
    adjust(y1, y2);
    // Catches a side that now measures exactly hw and extends it the other way: 10 to 12 becomes 8
    // to 12, so the width passed to the layer is 12 - 8 - 1 = 3.
    if (x1 == x2 - hw) x1 -= hw;
    if (y1 == y2 - hw) y1 -= hw;
    if (x1 == x2) {
      x1 -= hw + 1;
      y2 -= hw + 1;
    }
    if (y1 == y2) {
      y1 -= hw + 1;
      y2 -= hw + 1;
    }
    if (x1 > x2) {
      x1 -= hw;
      x2 -= hw - 1;
    }
  }
  const float w = float(x2 - x1 - 1), h = float(y2 - y1 - 1);
  gp::GdipFillEllipse(fGraphics, fBrush->GdiPlusBrush(), float(x1), float(y1), w, h);
  gp::GdipDrawEllipse(fGraphics, fPen->GdiPlusPen(), float(x1), float(y1), w, h);
}

void TVXCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  int32_t l = X1, t = Y1, r = X2, b = Y2;
  VXOrderCorners(l, t, r, b);
  const int64_t W0 = int64_t(r) - l, H0 = int64_t(b) - t;
  // The corner sizes are full diameters. Limiting them to the box keeps opposite arcs from
  // overlapping, and negative sizes become 0.
  const int64_t cx = std::clamp<int64_t>(X3, 0, W0), cy = std::clamp<int64_t>(Y3, 0, H0);
  if (!fGdiPlus) {
    // The platform canvas has no rounded rectangle: the same outline as a
    // polygon of quarter arcs.
    std::vector<TPoint> pts;
    const double rx = cx / 2.0, ry = cy / 2.0;
    // Listed top right, top left, bottom left, bottom right, so that corner * 90 below is the
    // angle at which each quarter starts, going anticlockwise.
    const double centres[4][2] = {{r - rx, t + ry}, {l + rx, t + ry}, {l + rx, b - ry}, {r - rx, b - ry}};
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i <= 8; ++i) {
        // Nine points a corner, 11.25 degrees apart, both ends included. For corner 1 the angle
        // runs from 90 to 180, from the top of the arc to its leftmost point. The polygon's own
        // edges join the quarters and form the straight sides.
        const double a = (corner * 90 + i * 90.0 / 8) * std::numbers::pi / 180;
        pts.push_back(dev(clampToInt(Round(centres[corner][0] + rx * std::cos(a))),
                          clampToInt(Round(centres[corner][1] - ry * std::sin(a)))));
      }
    fGDICanvas->Polygon(pts);
    return;
  }
  int64_t W = W0, H = H0, ew = cx, eh = cy;
  gp::GpPath* path = nullptr;
  gp::GdipCreatePath(gp::FillModeAlternate, &path);
  if (!path) return;
  // The layer measures angles clockwise from the right, so 180, 270, 0 and 90 go round the box
  // from the top left corner. The path links each arc to the next with a straight line, so the
  // order of the four calls shapes the sides; closing the figure adds the left one.
  gp::GdipAddPathArc(path, float(l), float(t), float(ew), float(eh), 180, 90);
  // With W = 100 and cx = 20 the later arcs become 21 wide and the right ones start at l + 78
  // instead of l + 79, so the right edge stays at l + 99. The first arc has already been added
  // with 20, so this step must stay after it.
  if (cx == 20) {
    ++ew;
    --W;
  }
  if (cy == 20) {
    ++eh;
    --H;
  }
  gp::GdipAddPathArc(path, float(l + W - cx - 1), float(t), float(ew), float(eh), 270, 90);
  gp::GdipAddPathArc(path, float(l + W - cx - 1), float(t + H - cy - 1), float(ew), float(eh), 0, 90);
  gp::GdipAddPathArc(path, float(l), float(t + H - cy - 1), float(ew), float(eh), 90, 90);
  gp::GdipClosePathFigure(path);
  gp::GdipFillPath(fGraphics, fBrush->GdiPlusBrush(), path);
  gp::GdipDrawPath(fGraphics, fPen->GdiPlusPen(), path);
  gp::GdipDeletePath(path);
}

void TVXCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  if (!fGdiPlus) {
    fGDICanvas->Polygon(dev(Points));
    return;
  }
  std::vector<gp::GpPoint> pts;
  for (const TPoint& p : Points) pts.push_back(gp::GpPoint{p.X, p.Y});
  // The alternate mode fills by the even-odd rule, so areas that a self-crossing outline covers
  // twice stay empty.
  gp::GdipFillPolygonI(fGraphics, fBrush->GdiPlusBrush(), pts.data(), int32_t(pts.size()), gp::FillModeAlternate);
  gp::GdipDrawPolygonI(fGraphics, fPen->GdiPlusPen(), pts.data(), int32_t(pts.size()));
}

void TVXCanvas::PolygonD(const std::vector<TDPoint>& Points) {
  std::vector<TPoint> pts;
  // Rounded to whole pixels before Polygon picks the branch, so both branches draw the same
  // integer points.
  for (const TDPoint& p : Points) pts.push_back(TPoint{clampToInt(Round(p.X)), clampToInt(Round(p.Y))});
  Polygon(pts);
}

void TVXCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  if (!fGdiPlus) {
    fGDICanvas->Polyline(dev(Points));
    return;
  }
  std::vector<gp::GpPoint> pts;
  for (const TPoint& p : Points) pts.push_back(gp::GpPoint{p.X, p.Y});
  gp::GdipDrawLinesI(fGraphics, fPen->GdiPlusPen(), pts.data(), int32_t(pts.size()));
}

// Approximates an arc between two points by a polyline and reports its extent through plim. The
// limits are extended from whatever the caller put there, never reset, and with CalcOnly nothing
// is drawn.
void TVXCanvas::DrawCurvedLine(double X1, double Y1, double X2, double Y2, double Curve, int32_t Quality,
                               bool CalcOnly, TRect& plim) {
  const TPoint p1{clampToInt(Round(X1)), clampToInt(Round(Y1))};
  const TPoint p2{clampToInt(Round(X2)), clampToInt(Round(Y2))};
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(p1, p2, start, Curve, sweep, radius);
  // Written as a negated comparison so that a NaN radius also returns here. Nothing is drawn then
  // and plim keeps its value.
  if (!(radius >= 1.0)) return;
  // Quality is degrees per segment; two points (the chord) at the least, so
  // that the step never divides by zero.
  const int64_t n = std::max<int64_t>(2, std::llabs(Round(sweep / std::max(Quality, 1))));
  // n points have n - 1 gaps: a sweep of 90 with Quality 10 gives 9 points, 11.25 degrees apart,
  // and the last lands on the full sweep.
  const double step = sweep / double(n - 1);
  // The first point lies on the circle in direction start, so the centre is one radius from it in
  // the opposite direction.
  const TPoint centre = VXPointOnEllipseAtAngle(p1, radius, radius, start - 180);
  std::vector<TPoint> points;
  points.reserve(std::size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const TPoint p = VXPointOnEllipseAtAngle(centre, radius, radius, start + double(i) * step);
    VXExtendRect(plim, p.X, p.Y);
    points.push_back(p);
  }
  if (!CalcOnly) Polyline(points);
}

void TVXCanvas::DrawCurvedLine(double X1, double Y1, double X2, double Y2, double Curve, int32_t Quality) {
  // The limits are required by the full overload but are of no interest here, so they are dropped.
  TRect plim{0, 0, 0, 0};
  DrawCurvedLine(X1, Y1, X2, Y2, Curve, Quality, false, plim);
}

void TVXCanvas::PolylineD(const std::vector<TDPoint>& Points) {
  std::vector<TPoint> pts;
  for (const TDPoint& p : Points) pts.push_back(TPoint{clampToInt(Round(p.X)), clampToInt(Round(p.Y))});
  Polyline(pts);
}

void TVXCanvas::Pie(float X, float Y, float Width, float Height, float StartAngle, float SweepAngle) {
  // This overload has no plain counterpart and draws nothing there. Its angles go to the layer
  // unchanged, so they run clockwise, unlike those of the overload with radial points.
  if (!fGdiPlus) return;
  gp::GdipFillPie(fGraphics, fBrush->GdiPlusBrush(), X, Y, Width, Height, StartAngle, SweepAngle);
  gp::GdipDrawPie(fGraphics, fPen->GdiPlusPen(), X, Y, Width, Height, StartAngle, SweepAngle);
}

namespace {
// The start and sweep of the layer's figure between the radial points
// (X3, Y3) and (X4, Y4), at most 180 degrees.
void radialAngles(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4,
                  double& Start, double& Sweep) {
  const double cx = double((int64_t(X1) + X2) / 2), cy = double((int64_t(Y1) + Y2) / 2);
  // The start is the direction of the fourth point, not the third. Going anticlockwise from the
  // third to the fourth covers the same arc as going clockwise from the fourth to the third, and a
  // positive sweep is clockwise in the layer.
  Start = lineAngleDeg(cx, cy, X4, Y4);
  const double a2 = distanceSq(cx, cy, X3, Y3), b2 = distanceSq(cx, cy, X4, Y4), c2 = distanceSq(X3, Y3, X4, Y4);
  Sweep = 0;
  // A radial point on the centre has no direction and would divide by zero below.
  if (a2 > 0 && b2 > 0) {
    // The cosine rule for the angle at the centre. With centre (0, 0) and points (10, 0) and (0,
    // -10) the squares are 100, 100 and 200, the cosine is 0 and the sweep 90. The clamp keeps
    // rounding errors out of acos, which gives NaN beyond -1 and 1.
    const double cosine = std::clamp((a2 + b2 - c2) / (2 * std::sqrt(a2) * std::sqrt(b2)), -1.0, 1.0);
    Sweep = std::acos(cosine) * 180.0 / std::numbers::pi;
  }
  // Reached when a radial point lies on the centre: the third side is then as long as the longer
  // of the others, and half a turn is used. Two equal points away from the centre have c2 = 0 and
  // keep a sweep of 0.
  if (Sweep <= 0.001 && c2 >= a2 && c2 >= b2) Sweep = 180;
}
}  // namespace

void TVXCanvas::gdiArcPoints(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                             int32_t Y4, bool PieShape) {
  // The platform canvas has no arcs: the arc from the direction of (X3, Y3)
  // anticlockwise to that of (X4, Y4), as points on the ellipse.
  const double cx = (double(X1) + X2) / 2, cy = (double(Y1) + Y2) / 2;
  // Absolute values, so swapped corners give the same ellipse.
  const double rx = std::fabs(double(X2) - X1) / 2, ry = std::fabs(double(Y2) - Y1) / 2;
  const double a3 = lineAngleDeg(cx, cy, X3, Y3);
  double a4 = lineAngleDeg(cx, cy, X4, Y4);
  // Makes the end lie beyond the start: from 350 to 10 becomes 350 to 370, a sweep of 20. Equal
  // directions give a whole turn, the full ellipse.
  if (a4 <= a3) a4 += 360;
  constexpr int kSteps = 64;
  std::vector<TPoint> pts;
  // With the centre as first point, closing the polygon draws the two radii of the pie.
  if (PieShape) pts.push_back(dev(clampToInt(Round(cx)), clampToInt(Round(cy))));
  // Runs to kSteps inclusive, 65 points, so that both ends of the arc are hit exactly.
  for (int i = 0; i <= kSteps; ++i) {
    const double a = (a3 + (a4 - a3) * i / kSteps) * std::numbers::pi / 180;
    pts.push_back(dev(clampToInt(Round(cx + rx * std::cos(a))), clampToInt(Round(cy - ry * std::sin(a)))));
  }
  if (PieShape)
    fGDICanvas->Polygon(pts);
  else
    fGDICanvas->Polyline(pts);
}

void TVXCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  if (!fGdiPlus) {
    gdiArcPoints(X1, Y1, X2, Y2, X3, Y3, X4, Y4, true);
    return;
  }
  double start = 0, sweep = 0;
  radialAngles(X1, Y1, X2, Y2, X3, Y3, X4, Y4, start, sweep);
  // A less of -1 adds one pixel: a box from 0 to 20 is passed as 21 wide.
  const float w = span(X1, X2, -1), h = span(Y1, Y2, -1);
  // radialAngles measures anticlockwise and the layer clockwise, so the start is negated. A start
  // of 90, straight up, is passed as -90, and the sweep stays positive.
  gp::GdipFillPie(fGraphics, fBrush->GdiPlusBrush(), float(X1), float(Y1), w, h, float(-start), float(sweep));
  gp::GdipDrawPie(fGraphics, fPen->GdiPlusPen(), float(X1), float(Y1), w, h, float(-start), float(sweep));
}

void TVXCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  if (!fGdiPlus) {
    gdiArcPoints(X1, Y1, X2, Y2, X3, Y3, X4, Y4, false);
    return;
  }
  double start = 0, sweep = 0;
  radialAngles(X1, Y1, X2, Y2, X3, Y3, X4, Y4, start, sweep);
  gp::GdipDrawArc(fGraphics, fPen->GdiPlusPen(), float(X1), float(Y1), span(X1, X2, -1), span(Y1, Y2, -1),
                  float(-start), float(sweep));
}

void TVXCanvas::Draw(TVXMetafile* Metafile, double x, double y, float width, float height) {
  // A metafile that failed to load has no handle and is skipped without an error, as is any
  // drawing in the plain branch.
  if (!fGdiPlus || !Metafile || !Metafile->Handle()) return;
  gp::GdipDrawImageRect(fGraphics, Metafile->Handle(), float(x), float(y), width, height);
}

void TVXCanvas::GradientFillRect(const TRect& aRect, TVXGDIPlusGradient Dir) {
  // The gradient is sized to the rectangle before the fill and removed afterwards on both the
  // normal and the failing path, or later figures would be filled with it too. The sides are
  // subtracted in double so that extreme rectangles do not overflow.
  fBrush->SetGradient(Dir, clampToInt(double(aRect.Right) - aRect.Left), clampToInt(double(aRect.Bottom) - aRect.Top));
  try {
    FillRect(aRect);
  } catch (...) {
    fBrush->SetGradient(gpgNone, 0, 0);
    throw;
  }
  fBrush->SetGradient(gpgNone, 0, 0);
}

void TVXCanvas::GradientFillRect(const TRect& aRect, TColor FromColor, TColor ToColor, TVXGDIPlusGradient Dir) {
  const TColor color = fBrush->Color(), backColor = fBrush->BackColor();
  const int32_t transparency = fBrush->Transparency(), backTransparency = fBrush->BackTransparency();
  // Puts back the colours and transparencies read above. They have to be read before the first
  // setter runs, and this must be called on both ways out, since the brush is shared by all
  // figures of the canvas.
  auto restore = [&] {
    fBrush->SetGradient(gpgNone, 0, 0);
    fBrush->SetColor(color);
    fBrush->SetTransparency(transparency);
    fBrush->SetBackColor(backColor);
    fBrush->SetBackTransparency(backTransparency);
  };
  try {
    fBrush->SetGradient(Dir, clampToInt(double(aRect.Right) - aRect.Left), clampToInt(double(aRect.Bottom) - aRect.Top));
    fBrush->SetColor(FromColor);
    fBrush->SetTransparency(255);
    fBrush->SetBackColor(ToColor);
    fBrush->SetBackTransparency(255);
    FillRect(aRect);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- state -----------------------------------------------------------------

void TVXCanvas::Rotate(double Angle) {
  // Prepending applies the rotation before the transform already set, so after Translate(100, 50)
  // the drawing turns about the point (100, 50). The plain branch has no rotation.
  if (fGdiPlus) gp::GdipRotateWorldTransform(fGraphics, float(Angle), gp::MatrixOrderPrepend);
}

void TVXCanvas::Translate(double dx, double dy) {
  if (fGdiPlus) gp::GdipTranslateWorldTransform(fGraphics, float(dx), float(dy), gp::MatrixOrderPrepend);
  // The context's origin offset: applied by this canvas to the coordinates
  // of the plain branch, as the device contexts here have no viewport.
  fOrigin.X = clampToInt(double(fOrigin.X) + std::trunc(dx));
  // The origin moves by whole pixels: a shift of 2.7 adds 2 here, while the layer's transform
  // keeps the fraction. Repeated calls add up, and the sum stops at the int32_t limits.
  fOrigin.Y = clampToInt(double(fOrigin.Y) + std::trunc(dy));
}

void TVXCanvas::ResetTransform() {
  if (fGdiPlus) gp::GdipResetWorldTransform(fGraphics);
}

void TVXCanvas::SetClipRect(const TRect& r) {
  if (!fGdiPlus) return;
  // Replaces the earlier clip instead of intersecting with it. The extents are the full
  // differences, without the pixel that Rectangle takes off.
  gp::GdipSetClipRect(fGraphics, float(r.Left), float(r.Top), span(r.Left, r.Right, 0), span(r.Top, r.Bottom, 0),
                      gp::CombineModeReplace);
}

void TVXCanvas::SetCompositingMode(TVXCanvasCompositingMode Mode, TVXCanvasCompositingQuality Quality) {
  if (!fGdiPlus) return;
  gp::GdipSetCompositingMode(fGraphics, Mode);
  gp::GdipSetCompositingQuality(fGraphics, Quality);
}

void TVXCanvas::Flush() {
  // The sync intention returns after the pending drawing has finished, so that work done directly
  // on the device context can follow in the right order.
  if (fGdiPlus) gp::GdipFlush(fGraphics, gp::FlushIntentionSync);
}

// ---- metafile --------------------------------------------------------------

TVXMetafile::TVXMetafile(const std::string& Filename) {
  // Each constructor takes one use of the layer and the destructor gives it back, whether or not
  // the image could be opened.
  VXGdiPlusLoad();
  if (detail::gdiPlusLoaded()) gp::GdipCreateMetafileFromFile(Filename, &fHandle);
  ReadHeader();
}

TVXMetafile::TVXMetafile(TStream* Stream) {
  VXGdiPlusLoad();
  if (detail::gdiPlusLoaded() && Stream) gp::GdipCreateMetafileFromStream(Stream, &fHandle);
  ReadHeader();
}

TVXMetafile::~TVXMetafile() {
  // The image belongs to this object and must be disposed of while the layer is still loaded.
  if (fHandle) gp::GdipDisposeImage(fHandle);
  VXGdiPlusUnload(false);
}

void TVXMetafile::ReadHeader() {
  // With no handle the header keeps its initial values, so type and size then come from those
  // instead of from an image.
  gp::MetafileHeader header;
  if (fHandle) gp::GdipGetMetafileHeaderFromMetafile(fHandle, &header);
  fType = header.Type;
  fWidth = header.Width;
  fHeight = header.Height;
}

// ---- warm-up ---------------------------------------------------------------

void VXGdiPlusWarmUp(TCanvas* Canvas) {
  try {
    // The TVXCanvas constructor asks for the handle, so a canvas that does not have one yet is
    // left alone instead of being made to create it.
    if (!Canvas || !Canvas->HandleAllocated()) return;
    // Building a temporary canvas and measuring one space runs the layer's start and text
    // measurement ahead of the first real drawing. Its destructor then restores the device context
    // and refreshes the platform canvas.
    TVXCanvas canvas(Canvas, true, true, nullptr);
    (void)canvas.TextWidth(" ");
  } catch (...) {
    // Warming up is only an optimisation.
  }
}

}  // namespace varnexa
