/*
 * Holds a polyline or polygon as points in absolute bitmap pixels and keeps those points and the
 * layer's box in step. Callers give points in several bases; they are converted on entry and
 * stored in fState, and the edit leaves a pending flag behind. Update settles the flags: it either
 * takes the box from the points or fits the points into the box. Drawing, export, saving and the
 * property list call Update first, so they work on a settled pair. Turning the points for SVG and
 * PDF relies on the outline that the last drawing or measuring pass left in fDrawnPoints.
 */
#include "layers/polyline_layer.h"

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/shape_catalogue.h"
#include "docwriters/pdf_document.h"
#include "foundation/fitting.h"
#include "foundation/measure_units.h"
#include "foundation/plane_geometry.h"
#include "foundation/point_rotation.h"
#include "foundation/polygon_geometry.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/kind_support.h"
#include "layers/layer_drawing.h"
#include "layers/layer_property_values.h"
#include "layers/line_layer.h"
#include "layers/polygon_smoothing.h"
#include "layers/shape_layer.h"
#include "layers/svg_export.h"
#include "layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail;

namespace {

// A stored point count beyond this is no polyline.
constexpr int64_t kMaxStoredPoints = int64_t(1) << 26;

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXPolylineLayer::TVXPolylineLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
  fKind = vxlkPolyline;
  SetDefaults();
  setKindDefaults();
  // The box starts at 100 by 100 with nothing pending, and Update returns early without points, so
  // an empty layer keeps a usable box that range coordinates can be converted against.
  fResizedWidth = fResizedHeight = 100;
  fState.UpdatePending = fState.ScalePending = false;
  fUpdating = false;
}

TVXPolylineLayer::TVXPolylineLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer) : TVXPolylineLayer(Owner) {
  Assign(TemplateLayer);
}

TVXPolylineLayer::~TVXPolylineLayer() {
  fUpdating = true;
  fState.Points.clear();
}

void TVXPolylineLayer::setKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = TColor(0xFFFFFF);
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  fState.PolylineClosed = false;
  fState.AutoSize = true;
  fState.Points.clear();
}

// Every edit that leaves the box out of date ends here. The box itself is not touched; the flag
// tells the next Update to reconcile it with the points.
void TVXPolylineLayer::changed() {
  fState.UpdatePending = true;
  LayerChange(true);
}

// ---- point bases -------------------------------------------------------------------

TDPoint TVXPolylineLayer::toBitmap(double X, double Y, TVXPointBase PointBase) const {
  // The conversion uses the box as it stands now. Moving or resizing the layer between two calls
  // gives the same relative coordinates another place in the bitmap.
  ConvertPointBase(X, Y, PointBase, vxpbBitmap, PosXD(), PosYD(), WidthD(), HeightD());
  return TDPoint{X, Y};
}

TDPoint TVXPolylineLayer::fromBitmap(const TDPoint& P, TVXPointBase PointBase) const {
  double x = P.X, y = P.Y;
  ConvertPointBase(x, y, vxpbBitmap, PointBase, PosXD(), PosYD(), WidthD(), HeightD());
  return TDPoint{x, y};
}

TDPoint TVXPolylineLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  // An index out of range yields (-1, -1), which a real point can have too, so callers that need
  // to tell them apart must check the index themselves.
  if (Index < 0 || Index >= PointCount()) return TDPoint{-1, -1};
  return fromBitmap(fState.Points[size_t(Index)], PointBase);
}

void TVXPolylineLayer::GetPointEx(std::vector<TDPoint>& Pts, TVXPointBase PointBase) const {
  Pts.clear();
  for (const TDPoint& p : fState.Points) Pts.push_back(fromBitmap(p, PointBase));
}

void TVXPolylineLayer::GetPointEx(std::vector<TPoint>& Pts, TVXPointBase PointBase) const {
  Pts.clear();
  for (const TDPoint& p : fState.Points) {
    const TDPoint q = fromBitmap(p, PointBase);
    Pts.push_back(TPoint{roundInt(q.X), roundInt(q.Y)});
  }
}

TPoint TVXPolylineLayer::GetPoint(int32_t Index, TVXPointBase PointBase) const {
  const TDPoint p = GetPointEx(Index, PointBase);
  return TPoint{roundInt(p.X), roundInt(p.Y)};
}

TPoint TVXPolylineLayer::GetPointR(int32_t Index) {
  // Range coordinates are relative to the box, so a pending change must be settled before the
  // point is converted. The GetPointEx and GetPoint methods leave that to the caller.
  Update();
  return GetPoint(Index, vxpbRange);
}

void TVXPolylineLayer::SetPointR(int32_t Index, const TPoint& Pt) { SetPoint(Index, Pt.X, Pt.Y, vxpbRange, false); }

// ---- changing points ---------------------------------------------------------------

void TVXPolylineLayer::SetPoint(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index >= PointCount()) return;
  TDPoint p = toBitmap(X, Y, PointBase);
  // Snapping turns the point about its predecessor, so the first point, which has none, is taken
  // as given.
  if (SnapAngles && Index > 0) SnapToRotateStep(fState.Points[size_t(Index) - 1], p);
  fState.Points[size_t(Index)] = p;
  changed();
}

void TVXPolylineLayer::SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase) {
  // Working on a copy lets Points be a view of fState.Points itself, and all points are converted
  // against the same box before anything in the layer changes.
  std::vector<TDPoint> pts(Points.begin(), Points.end());
  if (PointBase != vxpbBitmap)
    for (TDPoint& p : pts) p = toBitmap(p.X, p.Y, PointBase);
  fState.Points = std::move(pts);
  changed();
}

void TVXPolylineLayer::SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase) {
  std::vector<TDPoint> pts;
  pts.reserve(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    // Only neighbours are compared: 5,5 5,5 9,9 5,5 becomes 5,5 9,9 5,5. A last point equal to the
    // first is therefore kept.
    if (i > 0 && Points[i] == Points[i - 1]) continue;
    pts.push_back(TDPoint{double(Points[i].X), double(Points[i].Y)});
  }
  SetPointsD(pts, PointBase);
}

void TVXPolylineLayer::SetPoints(std::span<const TPoint> Points, bool ClosePolyline, TVXPointBase PointBase) {
  SetPoints(Points, PointBase);
  // The flag is set after the points, and a second change is reported only if it really differs.
  if (ClosePolyline != fState.PolylineClosed) {
    fState.PolylineClosed = ClosePolyline;
    LayerChange(true);
  }
}

void TVXPolylineLayer::SetPoints(TVXShape Shape, bool ClosePolyline) {
  // The outline is built in a 1000 by 1000 square and then fitted into the present box, so the
  // layer keeps its position and size and takes only the form of the shape. The count is clamped
  // to the buffer before it is used as an index.
  std::vector<TPoint> outline(1000);
  int32_t count = 0;
  VXGetShapePoints(outline, count, Shape, 0, 0, 1000, 1000, 0, false, 0, 1);
  count = std::clamp<int32_t>(count, 0, 1000);
  fState.Points.clear();
  for (int32_t i = 0; i < count; ++i)
    fState.Points.push_back(TDPoint{double(outline[size_t(i)].X), double(outline[size_t(i)].Y)});
  fitPoints(true, 0, 0);
  fState.PolylineClosed = ClosePolyline;
  fOriginalAspectRatio = VXShapeAspectRatio(Shape);
  LayerChange(true);
}

void TVXPolylineLayer::SetPoints(double StartAngle, double SweepAngle, int32_t PtCount) {
  if (!std::isfinite(StartAngle) || !std::isfinite(SweepAngle)) return;
  if (PtCount < 2) {
    // The setting is raised to at least 1 to avoid a division by zero. It acts as degrees per
    // segment: a sweep of 90 with a quality of 5 gives 18 segments, and the extra 1 counts the
    // starting point, 19 in all.
    const int32_t quality = std::max(1, VXGetGlobalSettings()->LayerCurveQuality);
    PtCount = std::max<int32_t>(1, roundInt(SweepAngle / quality)) + 1;
  }
  // The starting point lies on a circle of radius 500 about (500, 500), which fills the 0 to 1000
  // range of the box. It is appended to points already there, and AddCurvePoints continues from
  // it, hence one point fewer in the next call.
  AddPoint(VXPointOnEllipseAtAngle(TPoint{500, 500}, 500, 500, StartAngle), vxpbRange, false);
  AddCurvePoints(StartAngle, SweepAngle, 1000, 1000, PtCount - 1);
}

void TVXPolylineLayer::AddPoint(int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  double x = X, y = Y;
  if (fState.Points.empty() && (PointBase == vxpbClientArea || PointBase == vxpbBitmap)) {
    // The first point places the layer.
    if (PointBase == vxpbClientArea) ConvertPointBase(x, y, vxpbClientArea, vxpbBitmap, 0, 0, 1, 1);
    // The layer moves to the given place and the point becomes the range origin of the moved box.
    // This must happen before toBitmap, which reads the new position. A first point given in range
    // coordinates leaves the layer where it is.
    fPosX = x;
    fPosY = y;
    x = y = 0;
    PointBase = vxpbRange;
  }
  TDPoint p = toBitmap(x, y, PointBase);
  if (SnapAngles && !fState.Points.empty()) SnapToRotateStep(fState.Points.back(), p);
  // The comparison follows the snapping, so a point that snaps onto its predecessor is dropped
  // too. A change is still reported, but the box is not marked as out of date.
  if (!fState.Points.empty() && fState.Points.back().X == p.X && fState.Points.back().Y == p.Y) {
    LayerChange(true);
    return;
  }
  fState.Points.push_back(p);
  changed();
}

void TVXPolylineLayer::AddCurvePoints(double StartAngle, double SweepAngle, int32_t EllipseWidth,
                                      int32_t EllipseHeight, int32_t PtCount) {
  if (fState.Points.empty() || SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  if (SweepAngle > 360) SweepAngle = 360;
  if (PtCount <= 0) {
    const int32_t quality = std::max(1, VXGetGlobalSettings()->LayerCurveQuality);
    PtCount = std::max<int32_t>(1, roundInt(SweepAngle / quality));
  }
  // Bounded: an arc never needs more points than a pixel per tenth degree.
  PtCount = std::min(PtCount, 3600);
  const double step = SweepAngle / PtCount;
  const TDPoint lastR = fromBitmap(fState.Points.back(), vxpbRange);
  const TPoint last{roundInt(lastR.X), roundInt(lastR.Y)};
  const double rx = EllipseWidth / 2.0, ry = EllipseHeight / 2.0;
  // The last point is taken to lie on the ellipse at StartAngle. Going from it to the opposite
  // angle on an equal ellipse therefore leads to the centre, from which the following points are
  // computed.
  const TPoint centre = VXPointOnEllipseAtAngle(last, rx, ry, StartAngle - 180);
  for (int32_t k = 1; k <= PtCount; ++k)
    AddPoint(VXPointOnEllipseAtAngle(centre, rx, ry, StartAngle + k * step), vxpbRange, false);
}

void TVXPolylineLayer::AddCurvePoints(double RadiusMult, const TPoint& EndPoint, int32_t PtCount) {
  if (fState.Points.empty()) return;
  const TDPoint lastR = fromBitmap(fState.Points.back(), vxpbRange);
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(TPoint{roundInt(lastR.X), roundInt(lastR.Y)}, EndPoint, start, RadiusMult, sweep, radius);
  // AddCurvePoints takes full widths, so the radius is doubled. With a radius below 1 nothing is
  // added, not even EndPoint.
  if (radius >= 1)
    AddCurvePoints(start, sweep, roundInt(radius * 2), roundInt(radius * 2), PtCount);
}

void TVXPolylineLayer::InsertCurvePoints(int32_t AfterIndex, double RadiusMult, int32_t PtCount) {
  const int32_t n = PointCount();
  if (AfterIndex < 0 || AfterIndex >= n) return;
  const TDPoint a = fState.Points[size_t(AfterIndex)];
  // After the last point the arc runs to the first one, so the closing edge of a polygon can be
  // curved as well.
  const TDPoint b = fState.Points[AfterIndex == n - 1 ? 0 : size_t(AfterIndex) + 1];
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(TPoint{roundInt(a.X), roundInt(a.Y)}, TPoint{roundInt(b.X), roundInt(b.Y)}, start, RadiusMult,
                     sweep, radius);
  if (radius < 1) return;
  if (PtCount <= 0) {
    const int32_t quality = std::max(1, VXGetGlobalSettings()->LayerCurveQuality);
    PtCount = std::max<int32_t>(1, roundInt(std::fabs(sweep) / quality));
  }
  PtCount = std::min(PtCount, 3600);
  // The arc's centre lies opposite the start angle from the first point.
  const double r0 = VXDegToRad(start);
  // Angles run counter-clockwise from the right while Y grows downwards, hence the opposite signs
  // of the sine. With a = (0, 0), start 90 and radius 10 the centre is (0, 10); a sweep of -90 in
  // two parts puts the one new point at about (7.07, 2.93), on the way to (10, 10).
  const TDPoint centre{a.X - radius * std::cos(r0), a.Y + radius * std::sin(r0)};
  std::vector<TDPoint> pts(fState.Points.begin(), fState.Points.begin() + AfterIndex + 1);
  // Both ends are already in the list, so PtCount segments need only PtCount - 1 new points, and a
  // PtCount of 1 inserts none.
  for (int32_t k = 1; k < PtCount; ++k) {
    const double r = VXDegToRad(start + sweep * k / PtCount);
    pts.push_back(TDPoint{centre.X + radius * std::cos(r), centre.Y - radius * std::sin(r)});
  }
  pts.insert(pts.end(), fState.Points.begin() + AfterIndex + 1, fState.Points.end());
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::InsertPoint(int32_t AfterIndex, int32_t X, int32_t Y, TVXPointBase PointBase) {
  // At or behind the last point this is an append, and AddPoint then applies its own rules: it
  // drops a repeated point and places a layer that is still empty. Index -1 means in front of the
  // first point.
  if (AfterIndex >= PointCount() - 1) {
    AddPoint(X, Y, PointBase, false);
    return;
  }
  AfterIndex = std::max(AfterIndex, -1);
  std::vector<TDPoint> pts = fState.Points;
  pts.insert(pts.begin() + AfterIndex + 1, toBitmap(X, Y, PointBase));
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::RemovePoint(int32_t Index) {
  if (Index < 0 || Index >= PointCount()) return;
  std::vector<TDPoint> pts = fState.Points;
  pts.erase(pts.begin() + Index);
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::RemovePoint(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex > ToIndex) return;
  std::vector<TDPoint> pts = fState.Points;
  if (FromIndex < PointCount()) {
    // Both ends of the range are removed: 2 to 4 takes out three points. A ToIndex behind the end
    // is cut to the last point, while a FromIndex behind the end removes nothing but still reports
    // a change.
    const int32_t last = std::min(ToIndex, PointCount() - 1);
    pts.erase(pts.begin() + FromIndex, pts.begin() + last + 1);
  }
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::ClearAllPoints() {
  fState.Points.clear();
  // Without points there are no bounds to take, so the pending update is dropped and the box stays
  // as it is.
  fState.UpdatePending = false;
  LayerChange(true);
}

void TVXPolylineLayer::SetPolylineClosed(bool Value) {
  fState.PolylineClosed = Value;
  LayerChange(true);
}

void TVXPolylineLayer::SetAutoSize(bool Value) {
  if (Value == fState.AutoSize) return;
  fState.AutoSize = Value;
  Update();
}

// ---- box and points ----------------------------------------------------------------

std::vector<TDPoint> TVXPolylineLayer::pointsFittedInto(double Left, double Top, double Right,
                                                        double Bottom) const {
  // The line is drawn centred on the points, so they are kept half a border inside the box,
  // rounded up: a border of 3 insets each side by 2.
  const int32_t h = (fBorderWidth + 1) / 2;
  Left += h;
  Top += h;
  Right -= h;
  Bottom -= h;
  // A box exactly as wide or high as the two insets would leave a target without extent, so it
  // gets one pixel.
  if (Right == Left) Right += 1;
  if (Bottom == Top) Bottom += 1;
  std::vector<TDPoint> pts = fState.Points;
  VXFitDPointsToRect(pts, int32_t(pts.size()), Left, Top, Right, Bottom, false);
  return pts;
}

void TVXPolylineLayer::fitPoints(bool Scale, int32_t dx, int32_t dy) {
  if (Scale) {
    fState.Points = pointsFittedInto(PosXD(), PosYD(), PosXD() + WidthD(), PosYD() + HeightD());
  } else {
    for (TDPoint& p : fState.Points) {
      p.X += dx;
      p.Y += dy;
    }
  }
  fState.UpdatePending = false;
  LayerChange(true);
}

void TVXPolylineLayer::Update() {
  if (fState.Points.empty()) {
    fState.UpdatePending = fState.ScalePending = false;
    return;
  }
  // A resized box wins over everything else: the points follow it even with AutoSize on. Without
  // AutoSize changed points are squeezed into the fixed box; with it the box goes to the points
  // instead.
  if (fState.ScalePending || (fState.UpdatePending && !fState.AutoSize)) {
    fitPoints(true, 0, 0);
  } else if (fState.UpdatePending) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    VXDPointsBounds(fState.Points, PointCount(), minX, minY, maxX, maxY);
    // The bounds are widened by half a border on each side. Points from X 10 to 50 with a border
    // of 4 give a position of 8 and a width of 44.
    const double l = fBorderWidth;
    fPosX = minX - l / 2;
    fPosY = minY - l / 2;
    fResizedWidth = maxX - minX + l;
    fResizedHeight = maxY - minY + l;
  }
  fState.UpdatePending = fState.ScalePending = false;
}

void TVXPolylineLayer::KindMoved(int32_t dx, int32_t dy) {
  // The points are absolute, so they must take the same step as the box, or the next Update with
  // AutoSize would pull the layer back.
  for (TDPoint& p : fState.Points) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVXPolylineLayer::KindResized(int32_t, int32_t) {
  // The box never gets smaller than the border. The points are not scaled here but once in the
  // next Update, however many resizes come before it.
  fResizedWidth = std::max(fResizedWidth, double(fBorderWidth));
  fResizedHeight = std::max(fResizedHeight, double(fBorderWidth));
  fState.ScalePending = true;
}

void TVXPolylineLayer::FixRotation() {
  if (Rotate() == 0 || fState.Points.empty()) return;
  Update();
  // The turned outline comes from the last drawing pass. If that does not match the points, a
  // measuring pass refreshes it; if the counts still differ, the layer is left turned as it was.
  if (DrawnPointCount() != PointCount() || ClientAreaBox() == TRect{}) RunMeasurePass();
  if (fDrawnPoints.PtCount != PointCount()) return;
  // The drawn outline lies in layer pixels at 100 %.
  std::vector<TDPoint> pts;
  // The offsets are added while the box is still the one the outline was drawn for. Only then are
  // the points replaced and the angle set to 0, as the turn is now part of the points.
  for (const TDPoint& p : fDrawnPoints.Points()) pts.push_back(TDPoint{p.X + PosXD(), p.Y + PosYD()});
  SetPointsD(pts, vxpbBitmap);
  SetRotate(0);
  if (fOwner) fOwner->Update();
}

void TVXPolylineLayer::SimplifyPolygon(int32_t MaxPoints) {
  double tolerance = 0.1;
  // The reduction works on whole pixels, so fractions are lost even if no point is removed. At
  // least one pass runs, also for a list that is already short enough.
  std::vector<TPoint> pts;
  for (const TDPoint& p : fState.Points) pts.push_back(TPoint{roundInt(p.X), roundInt(p.Y)});
  std::vector<TPoint> reduced;
  // Each pass reduces the previous one's result; the tolerance grows until
  // the list fits (a pass that keeps only the ends always ends it).
  do {
    VXSimplifyPolygon(pts, reduced, tolerance);
    pts = reduced;
    tolerance += 0.1;
  } while (int32_t(pts.size()) > MaxPoints && pts.size() > 2);
  fState.Points.clear();
  for (const TPoint& p : pts) fState.Points.push_back(TDPoint{double(p.X), double(p.Y)});
  changed();
}

bool TVXPolylineLayer::SmoothJaggedEdges() {
  std::vector<JaggedStep> steps;
  for (const TDPoint& p : fState.Points) {
    const TPoint q{roundInt(p.X), roundInt(p.Y)};
    // Repeated neighbours are left out because a step without length has no direction to encode.
    if (!steps.empty() && steps.back().x == q.X && steps.back().y == q.Y) continue;
    steps.push_back(JaggedStep{q.X, q.Y, 0});
  }
  bool result = false;
  if (steps.size() >= 2) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const JaggedStep& next = steps[(i + 1) % steps.size()];
      JaggedStep& s = steps[i];
      // The code follows from the next point, with the last step looking at the first: (3, 4) to
      // (3, 5) is 2, (3, 4) to (4, 5) is 1, and (3, 4) to (4, 4) is -1.
      if (next.x == s.x)
        s.code = next.y > s.y ? 2 : -2;
      else
        s.code = next.y > s.y ? 1 : -1;
    }
    // The buffer has as many places as there are steps, so a result that is not shorter than the
    // input comes back as -1. That, a refused chain and a result of fewer than three vertices all
    // leave the points unchanged.
    std::vector<TPoint> out(steps.size());
    const int32_t n = VXSmoothJaggedEdges(JaggedStepChain{0, steps}, true, true, out);
    if (n > 2) {
      std::vector<TPoint> pts;
      // The division leaves the fixed point and cuts off towards zero: 48 becomes 1. Vertices that
      // fall together this way are merged by SetPoints.
      for (int32_t i = 0; i < n; ++i) pts.push_back(TPoint{out[size_t(i)].X / 32, out[size_t(i)].Y / 32});
      SetPoints(pts, vxpbBitmap);
      result = true;
    }
  }
  Update();
  return result;
}

// ---- measures ----------------------------------------------------------------------

void TVXPolylineLayer::unitScales(TVXUnits Units, double& ScaleX, double& ScaleY) const {
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  ScaleX = ScaleY = 1;
  VXGetUnitsScale(Units, ScaleX, ScaleY, dpiX, dpiY);
}

double TVXPolylineLayer::CalculateLength(TVXUnits Units) {
  if (fState.Points.empty()) return 0;
  double ux = 1, uy = 1;
  unitScales(Units, ux, uy);
  // Each axis is scaled before the length is taken, since the horizontal and vertical resolution
  // may differ.
  auto seg = [&](const TDPoint& a, const TDPoint& b) { return std::hypot((b.X - a.X) * ux, (b.Y - a.Y) * uy); };
  double total = 0;
  for (size_t i = 1; i < fState.Points.size(); ++i) total += seg(fState.Points[i - 1], fState.Points[i]);
  if (fState.PolylineClosed) total += seg(fState.Points.back(), fState.Points.front());
  return total;
}

double TVXPolylineLayer::CalculateArea(TVXUnits Units) {
  if (fState.Points.empty()) return 0;
  double ux = 1, uy = 1;
  unitScales(Units, ux, uy);
  double sum = 0;
  const size_t n = fState.Points.size();
  for (size_t i = 0; i < n; ++i) {
    const TDPoint& prev = fState.Points[i == 0 ? n - 1 : i - 1];
    const TDPoint& cur = fState.Points[i];
    // Each edge adds twice its signed trapezoid down to the X axis. For the square (0,0) (10,0)
    // (10,10) (0,10) only the bottom edge counts, with 10 * 20 = 200, which gives an area of 100.
    // The sign depends on the direction of travel and is dropped at the end. The list counts as
    // closed even if the polyline is open.
    sum += (prev.X - cur.X) * ux * (prev.Y + cur.Y) * uy;
  }
  return std::fabs(sum) / 2;
}

TPoint TVXPolylineLayer::CalculateCentroid(TVXPointBase PointBase) const {
  std::vector<TDPoint> pts;
  GetPointEx(pts, PointBase);
  TDPoint c{};
  VXPolygonCentroid(pts, c);
  return TPoint{roundInt(c.X), roundInt(c.Y)};
}

std::string TVXPolylineLayer::GetDescription() {
  return Format("%d %s", {PointCount(), VXGetMsgWord(VXMsg_Points)});
}

bool TVXPolylineLayer::SupportsFeature(TVXLayerFeatures Feature) {
  // An open polyline has no inside, so filling is offered only for a closed one.
  if (Feature == vxlfFill || Feature == vxlfGradient) return fState.PolylineClosed;
  return TVXLayer::SupportsFeature(Feature);
}

// ---- drawing -----------------------------------------------------------------------

void TVXPolylineLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight,
                                      bool FastDrawing, bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose,
                                      bool) {
  Update();
  if (CreateWidth < 1) CreateWidth = Width();
  if (CreateHeight < 1) CreateHeight = Height();
  // Any other Purpose only measures: the drawing routine gets a 1 by 1 scratch canvas, Dest is not
  // touched, and the gain is the outline left in fDrawnPoints.
  const bool drawing = Purpose == 0 || Purpose == 1;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas = drawing ? prepareKindTarget(Dest, CreateWidth, CreateHeight, EnableAlpha)
                              : prepareKindTarget(measureTarget, 1, 1, false);
  int32_t x = 0, y = 0, w = CreateWidth, h = CreateHeight;
  if (UseDisplayAR) {
    const TSize fitted = VXFittedSize(Width(), Height(), CreateWidth, CreateHeight, true, false);
    w = std::max(1, fitted.cx);
    h = std::max(1, fitted.cy);
    // The fitted drawing is centred: 100 by 100 in a 200 by 100 bitmap starts at x = 50.
    x = (CreateWidth - w) / 2;
    y = (CreateHeight - h) / 2;
  }
  const double a = fAspectRatioLocked ? fOriginalAspectRatio : 0;
  TDPointArrayRec pts;
  pts.Fill(std::span<const TDPoint>(fState.Points));
  VXDrawLayerPolygon(canvas, x, y, w, h, double(CreateWidth) / Width(), double(CreateHeight) / Height(), pts,
                     fState.PolylineClosed, fDrawnPoints, fBorderColor, fBorderWidth, 1.0, fFillColor, fFillColor2,
                     fFillGradient, fFillOpacity, fAntiAlias && !FastDrawing, roundInt(Rotate()), a, Purpose);
  if (!drawing) return;
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

void TVXPolylineLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                    bool UseDisplayAR) {
  RenderToBitmap(Dest, CreateWidth, CreateHeight, ViewFastOutput(), EnableAlpha, UseDisplayAR, kLayerDrawCopy,
                 false);
}

// ---- SVG and PDF -------------------------------------------------------------------

std::string TVXPolylineLayer::GetAsSVG() {
  // This changes the layer itself and not just the export: a turned polyline has its points
  // replaced and its angle reset. AddToPDF does the same.
  FixRotation();
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const std::vector<TDPoint> pts =
      pointsFittedInto(PosX(), PosY(), double(PosX()) + Width(), double(PosY()) + Height());
  const TPoint centre{PosX() + Width() / 2, PosY() + Height() / 2};
  return VXSVGPolylineD(pts, int32_t(pts.size()), fState.PolylineClosed, fBorderWidth, fBorderColor,
                        fState.PolylineClosed ? fFillColor : clNone, Rotate(), centre, alpha);
}

bool TVXPolylineLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest) return false;
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  FixRotation();
  Update();
  // An empty polyline counts as written; false is returned only without an owner or a target.
  if (fState.Points.empty()) return true;
  // The edges of the box are mapped and rounded one by one. With a position of 10, a width of 50,
  // no offset, a scale of 0.5 and a margin of 20 the box runs from 25 to 50. The border width is
  // scaled by the same factor.
  const std::vector<TDPoint> pts = pointsFittedInto(
      double(Round((PosX() + ox) * s + m)), double(Round((PosY() + oy) * s + m)),
      double(Round((double(PosX()) + ox + Width()) * s + m)), double(Round((double(PosY()) + oy + Height()) * s + m)));
  Dest->AddLinePath(pts, fBorderColor, fBorderWidth * s, fOpacity, vxpdfButtCaps,
                    fState.PolylineClosed && fFillColor != clNone, fFillColor, fOpacity);
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXPolylineLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  // The pending flags are not written, so they must be settled before the box and the points are
  // stored. The order of the fields below has to match LoadKindFromStream.
  Update();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  s.WriteValue<int32_t>(PointCount());
  for (const TDPoint& p : fState.Points) {
    s.WriteValue<double>(p.X);
    s.WriteValue<double>(p.Y);
  }
  s.WriteValue<uint8_t>(fState.PolylineClosed ? 1 : 0);
  s.WriteValue<uint8_t>(fState.AutoSize ? 1 : 0);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXPolylineLayer::LoadKindFromStream(KindRecordBounds& Part, int32_t v) {
  const int32_t n = Part.i32();
  // Records before 8006 hold two 32-bit integers per point, later ones two doubles. The count is
  // checked against both the limit and the size of the record before the vector is allocated.
  const int64_t each = v < 8006 ? 8 : 16;
  if (n < 0 || n > kMaxStoredPoints) Part.damaged();
  Part.need(each * n);
  std::vector<TDPoint> pts(static_cast<size_t>(n));
  const double bx = fPosX, by = fPosY, bw = std::max(fResizedWidth, 1.0), bh = std::max(fResizedHeight, 1.0);
  for (TDPoint& p : pts) {
    if (v < 8006) {
      const int32_t x = Part.i32(), y = Part.i32();
      // Old coordinates are thousandths of the box: 250 in a box at 40 with a width of 200 becomes
      // 90. The position and size must therefore be loaded before the points.
      p = TDPoint{x / 1000.0 * bw + bx, y / 1000.0 * bh + by};
    } else {
      p.X = Part.f64();
      p.Y = Part.f64();
    }
  }
  const bool closed = Part.u8() != 0;
  const bool autoSize = v >= 8000 ? Part.u8() != 0 : fState.AutoSize;
  // The state is replaced only after the last read, so a read that throws leaves the points and
  // flags as they were.
  fState.Points = std::move(pts);
  fState.PolylineClosed = closed;
  fState.AutoSize = autoSize;
  // The common part keeps the box in whole pixels: a box that follows the
  // points takes their exact bounds again.
  fState.UpdatePending = fState.AutoSize && !fState.Points.empty();
  fState.ScalePending = false;
  Update();
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXPolylineLayer::AssignKind(TVXLayer* Source) {
  // The pending flags are copied along with the points, so an unsettled source gives an equally
  // unsettled copy.
  if (auto* src = dynamic_cast<TVXPolylineLayer*>(Source)) fState = src->fState;
}

namespace {

// The outline of a shape layer's shape, or of a text layer's frame, in its
// box (bitmap pixels). The basic shapes are drawn without an outline of
// points, and only unturned or half-turned, where the outline is the same.
void appendShapeOutline(TVXLayer* Source, std::vector<TDPoint>& Points) {
  TVXShape shape;
  int32_t modifier = 0;
  if (auto* s = dynamic_cast<TVXShapeLayer*>(Source)) {
    shape = s->Shape();
    modifier = s->ShapeModifier();
  } else if (auto* t = dynamic_cast<TVXTextLayer*>(Source)) {
    shape = t->BorderShape();
  } else {
    return;
  }
  const int32_t w = Source->Width(), h = Source->Height();
  // This also keeps the height from being zero in the ratio passed below.
  if (w < 1 || h < 1) return;
  std::vector<TPoint> outline(1000);
  int32_t count = 0;
  VXGetShapePoints(outline, count, shape, 0, 0, w, h, 0, false, modifier, double(w) / h);
  for (int32_t i = 0; i < count && i < int32_t(outline.size()); ++i)
    Points.push_back(TDPoint{outline[size_t(i)].X + Source->PosXD(), outline[size_t(i)].Y + Source->PosYD()});
}

}  // namespace

void TVXPolylineLayer::AssignFromOtherKind(TVXLayer* Source) {
  // The polyline follows the other layer's drawn outline (in bitmap
  // pixels), unrotated: a line is open, the outlines of boxes are closed.
  if (Source->DrawnPoints().PtCount == 0) Source->RunMeasurePass();
  std::vector<TDPoint> pts;
  for (const TDPoint& p : Source->DrawnPoints().Points())
    pts.push_back(TDPoint{p.X + Source->PosXD(), p.Y + Source->PosYD()});
  // The catalogue outline is only the fallback for layers that record no drawn points. If that
  // gives nothing either, this layer keeps its own points.
  if (pts.empty()) appendShapeOutline(Source, pts);
  if (pts.empty()) return;
  fState.Points = std::move(pts);
  fRotate = 0;
  fState.PolylineClosed = Source->Kind() != vxlkLine;
  if (Source->Kind() == vxlkLine) {
    // The border must be taken over before Update, because its width is part of the box computed
    // there.
    fBorderColor = Source->BorderColor();
    fBorderWidth = Source->BorderWidth();
  }
  fState.UpdatePending = true;
  fState.ScalePending = false;
  fState.AutoSize = true;
  Update();
}

void TVXPolylineLayer::SwapKind(TVXLayer* Other) {
  if (auto* o = dynamic_cast<TVXPolylineLayer*>(Other)) std::swap(fState, o->fState);
}

// ---- properties by key -------------------------------------------------------------

void TVXPolylineLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  std::vector<TPoint> pts;
  // Range values depend on the box, so it is settled first. They are rounded to whole numbers, and
  // reading the list back can therefore shift a point slightly.
  Update();
  GetPointEx(pts, vxpbRange);
  std::string list;
  for (const TPoint& p : pts) list += std::to_string(p.X) + "," + std::to_string(p.Y) + ",";
  if (!list.empty()) list.pop_back();
  Props->Add(std::string("VXLP_PolylinePoints") + sep + list);
  Props->Add(std::string("VXLP_PolylineClosed") + sep + propertyText(fState.PolylineClosed));
}

bool TVXPolylineLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (SameText(Key, "VXLP_PolylinePoints")) {
    std::vector<int32_t> numbers;
    // With the added comma each number ends in a separator, so find always succeeds and the loop
    // uses up the text. A last number without a partner is ignored: 10,20,30 gives one point.
    std::string rest = Value + ",";
    while (!rest.empty()) {
      const std::size_t at = rest.find(',');
      numbers.push_back(propertyInt(rest.substr(0, at)));
      rest.erase(0, at + 1);
    }
    ClearAllPoints();
    // Range coordinates leave the box in place for the first point, so the list is read relative
    // to the layer's present position.
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) AddPoint(numbers[i], numbers[i + 1], vxpbRange, false);
  } else if (SameText(Key, "VXLP_PolylineClosed")) {
    SetPolylineClosed(propertyBool(Value));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
