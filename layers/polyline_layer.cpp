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
  fResizedWidth = fResizedHeight = 100;
  fUpdatePending = fScalePending = false;
  fUpdating = false;
}

TVXPolylineLayer::TVXPolylineLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer) : TVXPolylineLayer(Owner) {
  Assign(TemplateLayer);
}

TVXPolylineLayer::~TVXPolylineLayer() {
  fUpdating = true;
  fPoints.clear();
}

void TVXPolylineLayer::setKindDefaults() {
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fFillColor = TColor(0xFFFFFF);
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  fPolylineClosed = false;
  fAutoSize = true;
  fPoints.clear();
}

void TVXPolylineLayer::changed() {
  fUpdatePending = true;
  LayerChange(true);
}

// ---- point bases -------------------------------------------------------------------

TDPoint TVXPolylineLayer::toBitmap(double X, double Y, TVXPointBase PointBase) const {
  ConvertPointBase(X, Y, PointBase, vxpbBitmap, PosXD(), PosYD(), WidthD(), HeightD());
  return TDPoint{X, Y};
}

TDPoint TVXPolylineLayer::fromBitmap(const TDPoint& P, TVXPointBase PointBase) const {
  double x = P.X, y = P.Y;
  ConvertPointBase(x, y, vxpbBitmap, PointBase, PosXD(), PosYD(), WidthD(), HeightD());
  return TDPoint{x, y};
}

TDPoint TVXPolylineLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  if (Index < 0 || Index >= PointCount()) return TDPoint{-1, -1};
  return fromBitmap(fPoints[size_t(Index)], PointBase);
}

void TVXPolylineLayer::GetPointEx(std::vector<TDPoint>& Pts, TVXPointBase PointBase) const {
  Pts.clear();
  for (const TDPoint& p : fPoints) Pts.push_back(fromBitmap(p, PointBase));
}

void TVXPolylineLayer::GetPointEx(std::vector<TPoint>& Pts, TVXPointBase PointBase) const {
  Pts.clear();
  for (const TDPoint& p : fPoints) {
    const TDPoint q = fromBitmap(p, PointBase);
    Pts.push_back(TPoint{roundInt(q.X), roundInt(q.Y)});
  }
}

TPoint TVXPolylineLayer::GetPoint(int32_t Index, TVXPointBase PointBase) const {
  const TDPoint p = GetPointEx(Index, PointBase);
  return TPoint{roundInt(p.X), roundInt(p.Y)};
}

TPoint TVXPolylineLayer::GetPointR(int32_t Index) {
  Update();
  return GetPoint(Index, vxpbRange);
}

void TVXPolylineLayer::SetPointR(int32_t Index, const TPoint& Pt) { SetPoint(Index, Pt.X, Pt.Y, vxpbRange, false); }

// ---- changing points ---------------------------------------------------------------

void TVXPolylineLayer::SetPoint(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index >= PointCount()) return;
  TDPoint p = toBitmap(X, Y, PointBase);
  if (SnapAngles && Index > 0) SnapToRotateStep(fPoints[size_t(Index) - 1], p);
  fPoints[size_t(Index)] = p;
  changed();
}

void TVXPolylineLayer::SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase) {
  std::vector<TDPoint> pts(Points.begin(), Points.end());
  if (PointBase != vxpbBitmap)
    for (TDPoint& p : pts) p = toBitmap(p.X, p.Y, PointBase);
  fPoints = std::move(pts);
  changed();
}

void TVXPolylineLayer::SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase) {
  std::vector<TDPoint> pts;
  pts.reserve(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    if (i > 0 && Points[i] == Points[i - 1]) continue;
    pts.push_back(TDPoint{double(Points[i].X), double(Points[i].Y)});
  }
  SetPointsD(pts, PointBase);
}

void TVXPolylineLayer::SetPoints(std::span<const TPoint> Points, bool ClosePolyline, TVXPointBase PointBase) {
  SetPoints(Points, PointBase);
  if (ClosePolyline != fPolylineClosed) {
    fPolylineClosed = ClosePolyline;
    LayerChange(true);
  }
}

void TVXPolylineLayer::SetPoints(TVXShape Shape, bool ClosePolyline) {
  std::vector<TPoint> outline(1000);
  int32_t count = 0;
  VXGetShapePoints(outline, count, Shape, 0, 0, 1000, 1000, 0, false, 0, 1);
  count = std::clamp<int32_t>(count, 0, 1000);
  fPoints.clear();
  for (int32_t i = 0; i < count; ++i)
    fPoints.push_back(TDPoint{double(outline[size_t(i)].X), double(outline[size_t(i)].Y)});
  fitPoints(true, 0, 0);
  fPolylineClosed = ClosePolyline;
  fOriginalAspectRatio = VXShapeAspectRatio(Shape);
  LayerChange(true);
}

void TVXPolylineLayer::SetPoints(double StartAngle, double SweepAngle, int32_t PtCount) {
  if (!std::isfinite(StartAngle) || !std::isfinite(SweepAngle)) return;
  if (PtCount < 2) {
    const int32_t quality = std::max(1, VXGetGlobalSettings()->LayerCurveQuality);
    PtCount = std::max<int32_t>(1, roundInt(SweepAngle / quality)) + 1;
  }
  AddPoint(VXPointOnEllipseAtAngle(TPoint{500, 500}, 500, 500, StartAngle), vxpbRange, false);
  AddCurvePoints(StartAngle, SweepAngle, 1000, 1000, PtCount - 1);
}

void TVXPolylineLayer::AddPoint(int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  double x = X, y = Y;
  if (fPoints.empty() && (PointBase == vxpbClientArea || PointBase == vxpbBitmap)) {
    // The first point places the layer.
    if (PointBase == vxpbClientArea) ConvertPointBase(x, y, vxpbClientArea, vxpbBitmap, 0, 0, 1, 1);
    fPosX = x;
    fPosY = y;
    x = y = 0;
    PointBase = vxpbRange;
  }
  TDPoint p = toBitmap(x, y, PointBase);
  if (SnapAngles && !fPoints.empty()) SnapToRotateStep(fPoints.back(), p);
  if (!fPoints.empty() && fPoints.back().X == p.X && fPoints.back().Y == p.Y) {
    LayerChange(true);
    return;
  }
  fPoints.push_back(p);
  changed();
}

void TVXPolylineLayer::AddCurvePoints(double StartAngle, double SweepAngle, int32_t EllipseWidth,
                                      int32_t EllipseHeight, int32_t PtCount) {
  if (fPoints.empty() || SweepAngle == 0 || !std::isfinite(SweepAngle) || !std::isfinite(StartAngle)) return;
  if (SweepAngle > 360) SweepAngle = 360;
  if (PtCount <= 0) {
    const int32_t quality = std::max(1, VXGetGlobalSettings()->LayerCurveQuality);
    PtCount = std::max<int32_t>(1, roundInt(SweepAngle / quality));
  }
  // Bounded: an arc never needs more points than a pixel per tenth degree.
  PtCount = std::min(PtCount, 3600);
  const double step = SweepAngle / PtCount;
  const TDPoint lastR = fromBitmap(fPoints.back(), vxpbRange);
  const TPoint last{roundInt(lastR.X), roundInt(lastR.Y)};
  const double rx = EllipseWidth / 2.0, ry = EllipseHeight / 2.0;
  const TPoint centre = VXPointOnEllipseAtAngle(last, rx, ry, StartAngle - 180);
  for (int32_t k = 1; k <= PtCount; ++k)
    AddPoint(VXPointOnEllipseAtAngle(centre, rx, ry, StartAngle + k * step), vxpbRange, false);
}

void TVXPolylineLayer::AddCurvePoints(double RadiusMult, const TPoint& EndPoint, int32_t PtCount) {
  if (fPoints.empty()) return;
  const TDPoint lastR = fromBitmap(fPoints.back(), vxpbRange);
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArcInt(TPoint{roundInt(lastR.X), roundInt(lastR.Y)}, EndPoint, start, RadiusMult, sweep, radius);
  if (radius >= 1)
    AddCurvePoints(start, sweep, roundInt(radius * 2), roundInt(radius * 2), PtCount);
}

void TVXPolylineLayer::InsertCurvePoints(int32_t AfterIndex, double RadiusMult, int32_t PtCount) {
  const int32_t n = PointCount();
  if (AfterIndex < 0 || AfterIndex >= n) return;
  const TDPoint a = fPoints[size_t(AfterIndex)];
  const TDPoint b = fPoints[AfterIndex == n - 1 ? 0 : size_t(AfterIndex) + 1];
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
  const TDPoint centre{a.X - radius * std::cos(r0), a.Y + radius * std::sin(r0)};
  std::vector<TDPoint> pts(fPoints.begin(), fPoints.begin() + AfterIndex + 1);
  for (int32_t k = 1; k < PtCount; ++k) {
    const double r = VXDegToRad(start + sweep * k / PtCount);
    pts.push_back(TDPoint{centre.X + radius * std::cos(r), centre.Y - radius * std::sin(r)});
  }
  pts.insert(pts.end(), fPoints.begin() + AfterIndex + 1, fPoints.end());
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::InsertPoint(int32_t AfterIndex, int32_t X, int32_t Y, TVXPointBase PointBase) {
  if (AfterIndex >= PointCount() - 1) {
    AddPoint(X, Y, PointBase, false);
    return;
  }
  AfterIndex = std::max(AfterIndex, -1);
  std::vector<TDPoint> pts = fPoints;
  pts.insert(pts.begin() + AfterIndex + 1, toBitmap(X, Y, PointBase));
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::RemovePoint(int32_t Index) {
  if (Index < 0 || Index >= PointCount()) return;
  std::vector<TDPoint> pts = fPoints;
  pts.erase(pts.begin() + Index);
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::RemovePoint(int32_t FromIndex, int32_t ToIndex) {
  if (FromIndex < 0 || FromIndex > ToIndex) return;
  std::vector<TDPoint> pts = fPoints;
  if (FromIndex < PointCount()) {
    const int32_t last = std::min(ToIndex, PointCount() - 1);
    pts.erase(pts.begin() + FromIndex, pts.begin() + last + 1);
  }
  SetPointsD(pts, vxpbBitmap);
}

void TVXPolylineLayer::ClearAllPoints() {
  fPoints.clear();
  fUpdatePending = false;
  LayerChange(true);
}

void TVXPolylineLayer::SetPolylineClosed(bool Value) {
  fPolylineClosed = Value;
  LayerChange(true);
}

void TVXPolylineLayer::SetAutoSize(bool Value) {
  if (Value == fAutoSize) return;
  fAutoSize = Value;
  Update();
}

// ---- box and points ----------------------------------------------------------------

std::vector<TDPoint> TVXPolylineLayer::pointsFittedInto(double Left, double Top, double Right,
                                                        double Bottom) const {
  const int32_t h = (fBorderWidth + 1) / 2;
  Left += h;
  Top += h;
  Right -= h;
  Bottom -= h;
  if (Right == Left) Right += 1;
  if (Bottom == Top) Bottom += 1;
  std::vector<TDPoint> pts = fPoints;
  VXFitDPointsToRect(pts, int32_t(pts.size()), Left, Top, Right, Bottom, false);
  return pts;
}

void TVXPolylineLayer::fitPoints(bool Scale, int32_t dx, int32_t dy) {
  if (Scale) {
    fPoints = pointsFittedInto(PosXD(), PosYD(), PosXD() + WidthD(), PosYD() + HeightD());
  } else {
    for (TDPoint& p : fPoints) {
      p.X += dx;
      p.Y += dy;
    }
  }
  fUpdatePending = false;
  LayerChange(true);
}

void TVXPolylineLayer::Update() {
  if (fPoints.empty()) {
    fUpdatePending = fScalePending = false;
    return;
  }
  if (fScalePending || (fUpdatePending && !fAutoSize)) {
    fitPoints(true, 0, 0);
  } else if (fUpdatePending) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    VXDPointsBounds(fPoints, PointCount(), minX, minY, maxX, maxY);
    const double l = fBorderWidth;
    fPosX = minX - l / 2;
    fPosY = minY - l / 2;
    fResizedWidth = maxX - minX + l;
    fResizedHeight = maxY - minY + l;
  }
  fUpdatePending = fScalePending = false;
}

void TVXPolylineLayer::KindMoved(int32_t dx, int32_t dy) {
  for (TDPoint& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVXPolylineLayer::KindResized(int32_t, int32_t) {
  fResizedWidth = std::max(fResizedWidth, double(fBorderWidth));
  fResizedHeight = std::max(fResizedHeight, double(fBorderWidth));
  fScalePending = true;
}

void TVXPolylineLayer::FixRotation() {
  if (Rotate() == 0 || fPoints.empty()) return;
  Update();
  if (DrawnPointCount() != PointCount() || ClientAreaBox() == TRect{}) RunMeasurePass();
  if (fDrawnPoints.PtCount != PointCount()) return;
  // The drawn outline lies in layer pixels at 100 %.
  std::vector<TDPoint> pts;
  for (const TDPoint& p : fDrawnPoints.Points()) pts.push_back(TDPoint{p.X + PosXD(), p.Y + PosYD()});
  SetPointsD(pts, vxpbBitmap);
  SetRotate(0);
  if (fOwner) fOwner->Update();
}

void TVXPolylineLayer::SimplifyPolygon(int32_t MaxPoints) {
  double tolerance = 0.1;
  std::vector<TPoint> pts;
  for (const TDPoint& p : fPoints) pts.push_back(TPoint{roundInt(p.X), roundInt(p.Y)});
  std::vector<TPoint> reduced;
  // Each pass reduces the previous one's result; the tolerance grows until
  // the list fits (a pass that keeps only the ends always ends it).
  do {
    VXSimplifyPolygon(pts, reduced, tolerance);
    pts = reduced;
    tolerance += 0.1;
  } while (int32_t(pts.size()) > MaxPoints && pts.size() > 2);
  fPoints.clear();
  for (const TPoint& p : pts) fPoints.push_back(TDPoint{double(p.X), double(p.Y)});
  changed();
}

bool TVXPolylineLayer::SmoothJaggedEdges() {
  std::vector<JaggedStep> steps;
  for (const TDPoint& p : fPoints) {
    const TPoint q{roundInt(p.X), roundInt(p.Y)};
    if (!steps.empty() && steps.back().x == q.X && steps.back().y == q.Y) continue;
    steps.push_back(JaggedStep{q.X, q.Y, 0});
  }
  bool result = false;
  if (steps.size() >= 2) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const JaggedStep& next = steps[(i + 1) % steps.size()];
      JaggedStep& s = steps[i];
      if (next.x == s.x)
        s.code = next.y > s.y ? 2 : -2;
      else
        s.code = next.y > s.y ? 1 : -1;
    }
    std::vector<TPoint> out(steps.size());
    const int32_t n = VXSmoothJaggedEdges(JaggedStepChain{0, steps}, true, true, out);
    if (n > 2) {
      std::vector<TPoint> pts;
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
  if (fPoints.empty()) return 0;
  double ux = 1, uy = 1;
  unitScales(Units, ux, uy);
  auto seg = [&](const TDPoint& a, const TDPoint& b) { return std::hypot((b.X - a.X) * ux, (b.Y - a.Y) * uy); };
  double total = 0;
  for (size_t i = 1; i < fPoints.size(); ++i) total += seg(fPoints[i - 1], fPoints[i]);
  if (fPolylineClosed) total += seg(fPoints.back(), fPoints.front());
  return total;
}

double TVXPolylineLayer::CalculateArea(TVXUnits Units) {
  if (fPoints.empty()) return 0;
  double ux = 1, uy = 1;
  unitScales(Units, ux, uy);
  double sum = 0;
  const size_t n = fPoints.size();
  for (size_t i = 0; i < n; ++i) {
    const TDPoint& prev = fPoints[i == 0 ? n - 1 : i - 1];
    const TDPoint& cur = fPoints[i];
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
  if (Feature == vxlfFill || Feature == vxlfGradient) return fPolylineClosed;
  return TVXLayer::SupportsFeature(Feature);
}

// ---- drawing -----------------------------------------------------------------------

void TVXPolylineLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight,
                                      bool FastDrawing, bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose,
                                      bool) {
  Update();
  if (CreateWidth < 1) CreateWidth = Width();
  if (CreateHeight < 1) CreateHeight = Height();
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
    x = (CreateWidth - w) / 2;
    y = (CreateHeight - h) / 2;
  }
  const double a = fAspectRatioLocked ? fOriginalAspectRatio : 0;
  TDPointArrayRec pts;
  pts.Fill(std::span<const TDPoint>(fPoints));
  VXDrawLayerPolygon(canvas, x, y, w, h, double(CreateWidth) / Width(), double(CreateHeight) / Height(), pts,
                     fPolylineClosed, fDrawnPoints, fBorderColor, fBorderWidth, 1.0, fFillColor, fFillColor2,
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
  FixRotation();
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const std::vector<TDPoint> pts =
      pointsFittedInto(PosX(), PosY(), double(PosX()) + Width(), double(PosY()) + Height());
  const TPoint centre{PosX() + Width() / 2, PosY() + Height() / 2};
  return VXSVGPolylineD(pts, int32_t(pts.size()), fPolylineClosed, fBorderWidth, fBorderColor,
                        fPolylineClosed ? fFillColor : clNone, Rotate(), centre, alpha);
}

bool TVXPolylineLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest) return false;
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  FixRotation();
  Update();
  if (fPoints.empty()) return true;
  const std::vector<TDPoint> pts = pointsFittedInto(
      double(Round((PosX() + ox) * s + m)), double(Round((PosY() + oy) * s + m)),
      double(Round((double(PosX()) + ox + Width()) * s + m)), double(Round((double(PosY()) + oy + Height()) * s + m)));
  Dest->AddLinePath(pts, fBorderColor, fBorderWidth * s, fOpacity, vxpdfButtCaps,
                    fPolylineClosed && fFillColor != clNone, fFillColor, fOpacity);
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXPolylineLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  Update();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  s.WriteValue<int32_t>(PointCount());
  for (const TDPoint& p : fPoints) {
    s.WriteValue<double>(p.X);
    s.WriteValue<double>(p.Y);
  }
  s.WriteValue<uint8_t>(fPolylineClosed ? 1 : 0);
  s.WriteValue<uint8_t>(fAutoSize ? 1 : 0);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXPolylineLayer::LoadFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  loadWhileUpdating([&] {
    const int32_t v = LoadCommonFromStream(&s);
    const KindRecordBounds bounds(s, start, fLayerSize);
    bounds.need(4);
    const int32_t n = s.ReadValue<int32_t>();
    const int64_t each = v < 8006 ? 8 : 16;
    if (n < 0 || n > kMaxStoredPoints) throw EVXException("VXN File has been corrupted");
    bounds.need(each * n);
    std::vector<TDPoint> pts(static_cast<size_t>(n));
    const double bx = fPosX, by = fPosY, bw = std::max(fResizedWidth, 1.0), bh = std::max(fResizedHeight, 1.0);
    for (TDPoint& p : pts) {
      if (v < 8006) {
        const int32_t x = s.ReadValue<int32_t>(), y = s.ReadValue<int32_t>();
        p = TDPoint{x / 1000.0 * bw + bx, y / 1000.0 * bh + by};
      } else {
        p.X = s.ReadValue<double>();
        p.Y = s.ReadValue<double>();
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) throw EVXException("VXN File has been corrupted");
      }
    }
    bounds.need(1);
    const bool closed = s.ReadValue<uint8_t>() != 0;
    bool autoSize = fAutoSize;
    if (v >= 8000) {
      bounds.need(1);
      autoSize = s.ReadValue<uint8_t>() != 0;
    }
    bounds.finish();
    fPoints = std::move(pts);
    fPolylineClosed = closed;
    fAutoSize = autoSize;
    // The common part keeps the box in whole pixels: a box that follows the
    // points takes their exact bounds again.
    fUpdatePending = fAutoSize && !fPoints.empty();
    fScalePending = false;
    Update();
  });
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXPolylineLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXPolylineLayer*>(Source);
  if (!src) return;
  fPoints = src->fPoints;
  fPolylineClosed = src->fPolylineClosed;
  fAutoSize = src->fAutoSize;
  fUpdatePending = src->fUpdatePending;
  fScalePending = src->fScalePending;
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
  if (pts.empty()) appendShapeOutline(Source, pts);
  if (pts.empty()) return;
  fPoints = std::move(pts);
  fRotate = 0;
  fPolylineClosed = Source->Kind() != vxlkLine;
  if (Source->Kind() == vxlkLine) {
    fBorderColor = Source->BorderColor();
    fBorderWidth = Source->BorderWidth();
  }
  fUpdatePending = true;
  fScalePending = false;
  fAutoSize = true;
  Update();
}

void TVXPolylineLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXPolylineLayer*>(Other);
  if (!o) return;
  std::swap(fPoints, o->fPoints);
  std::swap(fPolylineClosed, o->fPolylineClosed);
  std::swap(fAutoSize, o->fAutoSize);
  std::swap(fUpdatePending, o->fUpdatePending);
  std::swap(fScalePending, o->fScalePending);
}

// ---- properties by key -------------------------------------------------------------

void TVXPolylineLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  std::vector<TPoint> pts;
  Update();
  GetPointEx(pts, vxpbRange);
  std::string list;
  for (const TPoint& p : pts) list += std::to_string(p.X) + "," + std::to_string(p.Y) + ",";
  if (!list.empty()) list.pop_back();
  Props->Add(std::string("VXLP_PolylinePoints") + sep + list);
  Props->Add(std::string("VXLP_PolylineClosed") + sep + propertyText(fPolylineClosed));
}

bool TVXPolylineLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (SameText(Key, "VXLP_PolylinePoints")) {
    std::vector<int32_t> numbers;
    std::string rest = Value + ",";
    while (!rest.empty()) {
      const std::size_t at = rest.find(',');
      numbers.push_back(propertyInt(rest.substr(0, at)));
      rest.erase(0, at + 1);
    }
    ClearAllPoints();
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) AddPoint(numbers[i], numbers[i + 1], vxpbRange, false);
  } else if (SameText(Key, "VXLP_PolylineClosed")) {
    SetPolylineClosed(propertyBool(Value));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
