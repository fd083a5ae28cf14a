#include "layers/line_layer.h"

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "docwriters/pdf_document.h"
#include "foundation/fitting.h"
#include "foundation/plane_geometry.h"
#include "foundation/stream_records.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/kind_support.h"
#include "layers/layer_property_values.h"
#include "layers/svg_export.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail;

namespace {

// The end points of the line through the centre of R at Angle degrees
// (screen-anticlockwise), where it meets R's border; all -1 for an empty
// rectangle. The points of old records are rebuilt with it.
std::array<double, 4> linePointsInRect(const TRect& R, double Angle) {
  const double w = double(R.Right) - R.Left, h = double(R.Bottom) - R.Top;
  if (w <= 0 && h <= 0) return {-1, -1, -1, -1};
  const double cx = R.Left + w / 2, cy = R.Top + h / 2;
  const double rad = VXDegToRad(Angle);
  const double dx = std::cos(rad), dy = -std::sin(rad);
  double t = std::numeric_limits<double>::infinity();
  if (std::fabs(dx) > 1e-12) t = std::min(t, (w / 2) / std::fabs(dx));
  if (std::fabs(dy) > 1e-12) t = std::min(t, (h / 2) / std::fabs(dy));
  if (!std::isfinite(t)) t = 0;
  return {cx - t * dx, cy - t * dy, cx + t * dx, cy + t * dy};
}

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXLineLayer::TVXLineLayer(IVXLayerViewer* Owner) : TVXLayer(Owner), fLabelFont(std::make_unique<TFont>()) {
  fKind = vxlkLine;
  SetDefaults();
  setKindDefaults();
  fPoints = {TDPoint{0, 0}, TDPoint{100, 0}};
  fResizedWidth = fResizedHeight = 0;
  fRulerUnits = vxuPixels;
  fLabelDrawRect = TRect{};
  fTextDrawPos = TPoint{};
  fStartShapePoints = TVXEndShapeDrawInfo{};
  fEndShapePoints = TVXEndShapeDrawInfo{};
  fLabelFont->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

TVXLineLayer::~TVXLineLayer() {
  fUpdating = true;
  fLabelFont->OnChange = nullptr;
}

void TVXLineLayer::setKindDefaults() {
  fLineColor = fBorderColor = clBlack;
  fLineWidth = fBorderWidth = 1;
  fLineFillColor = TColor(0xFFFFFF);
  fFillColor = TColor(0xFFFFFF);
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  setLabelFont(*fLabelFont, "Arial", 12);
  fLabelText.clear();
  fLabelAlignment = vxjCenter;
  fLabelPosition = vxlpAtEnd;
  fLabelShape = vxsRectangle;
  fReadOnly = false;
  fTextOverflow = vxoTruncate;
  fLabelHorzMargin = fLabelVertMargin = 0;
  fStartShape = fEndShape = vxesNone;
  fShapeSize = 20;
  fCurve = 0;
  fIsRuler = false;
  fRulerUnits = VXGetGlobalSettings()->DefaultMeasureUnit;
  fRulerValue = 0;
  fOffset = TRect{};
  fUpdatePending = true;
}

void TVXLineLayer::fontChanged() {
  if (fUpdating) return;
  fUpdatePending = true;
  LayerChange(true);
}

void TVXLineLayer::changed(bool Remeasure) {
  if (Remeasure) fUpdatePending = true;
  LayerChange(true);
}

// ---- geometry ----------------------------------------------------------------------

TRect TVXLineLayer::LinePoints() const {
  return TRect{roundInt(std::min(fPoints[0].X, fPoints[1].X)), roundInt(std::min(fPoints[0].Y, fPoints[1].Y)),
               roundInt(std::max(fPoints[0].X, fPoints[1].X)), roundInt(std::max(fPoints[0].Y, fPoints[1].Y))};
}

double TVXLineLayer::PosXD() const { return double(LinePoints().Left) - fOffset.Left; }
double TVXLineLayer::PosYD() const { return double(LinePoints().Top) - fOffset.Top; }

double TVXLineLayer::WidthD() const {
  const TRect r = LinePoints();
  return double(r.Right) - r.Left + fOffset.Left + fOffset.Right;
}

double TVXLineLayer::HeightD() const {
  const TRect r = LinePoints();
  return double(r.Bottom) - r.Top + fOffset.Top + fOffset.Bottom;
}

int32_t TVXLineLayer::MinWidth() const { return fLineWidth + fOffset.Left + fOffset.Right; }
int32_t TVXLineLayer::MinHeight() const { return fLineWidth + fOffset.Top + fOffset.Bottom; }

double TVXLineLayer::RawRotate() const {
  if (fPendingRotate) return fPendingRotateVal;
  return VXRadToDeg(VXCalcLineAngle(fPoints[0].X, fPoints[0].Y, fPoints[1].X, fPoints[1].Y));
}

TDPoint TVXLineLayer::toBitmap(double X, double Y, TVXPointBase PointBase) const {
  const TRect r = LinePoints();
  ConvertPointBase(X, Y, PointBase, vxpbBitmap, r.Left, r.Top, double(r.Right) - r.Left,
                   double(r.Bottom) - r.Top);
  return TDPoint{X, Y};
}

void TVXLineLayer::SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index > 1) throw EVXException("Invalid Points array index");
  TDPoint p = toBitmap(X, Y, PointBase);
  if (SnapAngles) SnapToRotateStep(fPoints[1 - Index], p);
  fPoints[size_t(Index)] = p;
  changed(true);
}

void TVXLineLayer::SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase, bool SnapAngles,
                              bool FixToStartPt) {
  if (Points.size() < 2) throw EVXException("Invalid Points array");
  TDPoint a = Points[0], b = Points[1];
  if (PointBase != vxpbBitmap) {
    a = toBitmap(a.X, a.Y, PointBase);
    b = toBitmap(b.X, b.Y, PointBase);
  }
  if (SnapAngles) {
    if (FixToStartPt)
      SnapToRotateStep(a, b);
    else
      SnapToRotateStep(b, a);
  }
  fPoints = {a, b};
  changed(true);
}

void TVXLineLayer::SetPoints(double StartX, double StartY, double EndX, double EndY, TVXPointBase PointBase,
                             bool SnapAngles, bool FixToStartPt) {
  const std::array<TDPoint, 2> pts{TDPoint{StartX, StartY}, TDPoint{EndX, EndY}};
  SetPointsD(pts, PointBase, SnapAngles, FixToStartPt);
}

void TVXLineLayer::SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase, bool SnapAngles,
                             bool FixToStartPt) {
  if (Points.size() < 2) throw EVXException("Invalid Points array");
  SetPoints(double(Points[0].X), double(Points[0].Y), double(Points[1].X), double(Points[1].Y), PointBase,
            SnapAngles, FixToStartPt);
}

void TVXLineLayer::SetLinePointsEx(double StartX, double StartY, double EndX, double EndY, bool SnapAngles,
                                   bool FixToStartPt) {
  SetPoints(StartX, StartY, EndX, EndY, vxpbBitmap, SnapAngles, FixToStartPt);
}

TDPoint TVXLineLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  if (Index < 0 || Index > 1) throw EVXException("Invalid object index");
  double x = fPoints[size_t(Index)].X, y = fPoints[size_t(Index)].Y;
  const TRect r = LinePoints();
  ConvertPointBase(x, y, vxpbBitmap, PointBase, r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
  return TDPoint{x, y};
}

void TVXLineLayer::GetPointEx(std::array<TDPoint, 2>& Pts, TVXPointBase PointBase) const {
  Pts = {GetPointEx(0, PointBase), GetPointEx(1, PointBase)};
}

void TVXLineLayer::GetPointEx(std::span<TPoint> Pts, TVXPointBase PointBase) const {
  if (Pts.size() != 2) throw EVXException("Array length invalid");
  for (int32_t i = 0; i < 2; ++i) {
    const TDPoint p = GetPointEx(i, PointBase);
    Pts[size_t(i)] = TPoint{roundInt(p.X), roundInt(p.Y)};
  }
}

TPoint TVXLineLayer::GetPointR(int32_t Index) const {
  const TDPoint p = GetPointEx(Index, vxpbRange);
  return TPoint{roundInt(p.X), roundInt(p.Y)};
}

void TVXLineLayer::SetPointR(int32_t Index, const TPoint& Pt) { SetPoints(Index, Pt.X, Pt.Y, vxpbRange, false); }

void TVXLineLayer::SetLinePoints(const TRect& Value) {
  SetPoints(double(Value.Left), double(Value.Top), double(Value.Right), double(Value.Bottom), vxpbBitmap, false,
            true);
}

TPoint TVXLineLayer::LinePoint1() const { return TPoint{roundInt(fPoints[0].X), roundInt(fPoints[0].Y)}; }
TPoint TVXLineLayer::LinePoint2() const { return TPoint{roundInt(fPoints[1].X), roundInt(fPoints[1].Y)}; }
void TVXLineLayer::SetLinePoint1(const TPoint& Value) { SetPoints(0, Value.X, Value.Y, vxpbBitmap, false); }
void TVXLineLayer::SetLinePoint2(const TPoint& Value) { SetPoints(1, Value.X, Value.Y, vxpbBitmap, false); }

int32_t TVXLineLayer::LineLength() const {
  return roundInt(std::hypot(fPoints[1].X - fPoints[0].X, fPoints[1].Y - fPoints[0].Y));
}

void TVXLineLayer::SetLineLength(int32_t Value) {
  const double rad = VXDegToRad(Rotate());
  const TDPoint s = fPoints[0];
  SetPoints(s.X, s.Y, s.X + Value * std::cos(rad), s.Y - Value * std::sin(rad), vxpbBitmap, false, true);
}

void TVXLineLayer::ActivateEditor() {
  if (fOwner && fLabelDrawRect.Right - fLabelDrawRect.Left > 0) fOwner->LayersActivateTextEditor(LayerIndex());
}

void TVXLineLayer::RotateLine(double Angle, int32_t FixedPt) {
  if (!std::isfinite(Angle)) return;
  fPendingRotate = false;
  const double previous = RawRotate();
  fRotate = Angle;
  const TDPoint s = fPoints[0], e = fPoints[1];
  const double len = std::hypot(e.X - s.X, e.Y - s.Y);
  auto along = [](const TDPoint& From, double Distance, double Degrees) {
    const double rad = VXDegToRad(Degrees);
    return TDPoint{From.X + Distance * std::cos(rad), From.Y - Distance * std::sin(rad)};
  };
  TDPoint ns = s, ne = e;
  if (FixedPt == 1) {
    ne = along(s, len, Angle);
  } else if (FixedPt == 2) {
    ns = along(e, len, Angle - 180);
  } else {
    const TDPoint c = along(s, len / 2, previous);
    ns = along(c, len / 2, Angle - 180);
    ne = along(c, len / 2, Angle);
  }
  SetPoints(ns.X, ns.Y, ne.X, ne.Y, vxpbBitmap, false, true);
}

void TVXLineLayer::applyPendingRotation() {
  if (fPendingRotate) RotateLine(fPendingRotateVal, -1);
}

void TVXLineLayer::AdjustNewSize(bool ChangeW, bool ChangeH, double& W, double& H) {
  // The line's own room: its width and the padding.
  if (ChangeW) W = std::max(W, double(fOffset.Left) + fOffset.Right + fLineWidth);
  if (ChangeH) H = std::max(H, double(fOffset.Top) + fOffset.Bottom + fLineWidth);
}

void TVXLineLayer::KindMoved(int32_t dx, int32_t dy) {
  for (TDPoint& p : fPoints) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVXLineLayer::KindResized(int32_t dw, int32_t dh) {
  // The points are scaled from the box's top-left corner onto the box the
  // new size leaves inside the padding.
  const double minX = std::min(fPoints[0].X, fPoints[1].X), minY = std::min(fPoints[0].Y, fPoints[1].Y);
  const double oldW = std::fabs(fPoints[1].X - fPoints[0].X), oldH = std::fabs(fPoints[1].Y - fPoints[0].Y);
  const double newW = std::max(0.0, oldW + dw), newH = std::max(0.0, oldH + dh);
  for (TDPoint& p : fPoints) {
    if (oldW > 0) p.X = minX + (p.X - minX) * newW / oldW;
    if (oldH > 0) p.Y = minY + (p.Y - minY) * newH / oldH;
  }
  fUpdatePending = true;
}

void TVXLineLayer::KindRotated(double NewRotate) {
  fPendingRotate = true;
  fPendingRotateVal = NewRotate;
}

// ---- appearance --------------------------------------------------------------------

void TVXLineLayer::SetBorderColor(TColor Value) {
  fLineColor = Value;
  TVXLayer::SetBorderColor(Value);
}

void TVXLineLayer::SetBorderWidth(int32_t Value) {
  fLineWidth = Value;
  fUpdatePending = true;
  TVXLayer::SetBorderWidth(Value);
}

void TVXLineLayer::SetFillColor(TColor Value) {
  fLineFillColor = Value;
  TVXLayer::SetFillColor(Value);
}

void TVXLineLayer::SetLineColor(TColor Value) {
  fLineColor = Value;
  changed(false);
}

void TVXLineLayer::SetLineWidth(int32_t Value) {
  fLineWidth = Value;
  changed(true);
}

void TVXLineLayer::SetShapeFillColor(TColor Value) {
  fLineFillColor = Value;
  changed(false);
}

void TVXLineLayer::SetStartShape(TVXLineEndShape Value) {
  if (Value == fStartShape) return;
  fStartShape = Value;
  changed(true);
}

void TVXLineLayer::SetEndShape(TVXLineEndShape Value) {
  if (Value == fEndShape) return;
  fEndShape = Value;
  changed(true);
}

void TVXLineLayer::SetShapeSize(int32_t Value) {
  if (Value == fShapeSize) return;
  fShapeSize = Value;
  changed(true);
}

void TVXLineLayer::SetCurve(double Value) {
  if (Value == fCurve) return;
  fCurve = (Value < -8 || Value > 8 || !std::isfinite(Value)) ? 0 : Value;
  changed(true);
}

void TVXLineLayer::SetLabelFont(TFont* Value) {
  if (Value && Value != fLabelFont.get()) fLabelFont->Assign(Value);
}

void TVXLineLayer::SetLabelText(const std::string& Value) {
  if (Value == fLabelText) return;
  fLabelText = Value;
  changed(true);
}

void TVXLineLayer::SetLabelPosition(TVXLineLabelPos Value) {
  if (Value == fLabelPosition) return;
  fLabelPosition = Value;
  changed(true);
}

void TVXLineLayer::SetLabelShape(TVXShape Value) {
  fLabelShape = Value;
  changed(true);
}

void TVXLineLayer::SetLabelAlignment(TVXAlignment Value) {
  fLabelAlignment = Value;
  changed(false);
}

void TVXLineLayer::SetReadOnly(bool Value) {
  fReadOnly = Value;
  LayerChange(false);
}

void TVXLineLayer::SetTextOverflow(TVXTextOverflow Value) {
  fTextOverflow = Value;
  changed(true);
}

void TVXLineLayer::SetLabelHorzMargin(double Value) {
  fLabelHorzMargin = Value;
  changed(true);
}

void TVXLineLayer::SetLabelVertMargin(double Value) {
  fLabelVertMargin = Value;
  changed(true);
}

void TVXLineLayer::SetIsRuler(bool Value) {
  if (Value == fIsRuler) return;
  fIsRuler = Value;
  changed(false);
}

void TVXLineLayer::SetRulerUnits(TVXUnits Value) {
  if (Value == fRulerUnits) return;
  fRulerUnits = Value;
  changed(false);
}

std::string TVXLineLayer::GetDescription() {
  return Format("%d %s %d%s", {LineLength(), VXGetMsgWord(VXMSG_PIXELS), int32_t(Round(Rotate())), "\u00B0"});
}

bool TVXLineLayer::SupportsFeature(TVXLayerFeatures Feature) {
  const bool labelBox = (fIsRuler || !fLabelText.empty()) &&
                        (fLabelPosition == vxlpAtStart || fLabelPosition == vxlpAtEnd);
  const bool labelDrawn = fLabelDrawRect.Left != 0 || fLabelDrawRect.Right != 0;
  auto closedEnd = [](TVXLineEndShape s) {
    return s == vxesArrow || s == vxesCircle || s == vxesDiamond || s == vxesReverseArrow;
  };
  switch (Feature) {
    case vxlfFill: return labelBox || closedEnd(fStartShape) || closedEnd(fEndShape);
    case vxlfGradient:
    case vxlfShape: return labelBox;
    case vxlfTextEditing: return !fReadOnly && !fIsRuler && labelDrawn;
    case vxlfFont: return labelDrawn;
    default: return TVXLayer::SupportsFeature(Feature);
  }
}

// ---- drawing -----------------------------------------------------------------------

void TVXLineLayer::drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha,
                            bool UseDisplayAR, uint8_t Purpose) {
  if (CW < 1) CW = Width();
  if (CH < 1) CH = Height();
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  // The passes that draw nothing need a canvas to measure text, not pixels.
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas =
      drawing ? prepareKindTarget(Dest, CW, CH, EnableAlpha) : prepareKindTarget(measureTarget, 1, 1, false);
  int32_t x0 = 0, y0 = 0, w = CW, h = CH;
  if (UseDisplayAR) {
    const TSize fitted = VXFittedSize(Width(), Height(), CW, CH, true, false);
    w = std::max(1, fitted.cx);
    h = std::max(1, fitted.cy);
    x0 = (CW - w) / 2;
    y0 = (CH - h) / 2;
  }
  const double sx = double(w) / Width(), sy = double(h) / Height();
  const TRect lp = LinePoints();
  std::array<TPoint, 2> pts{};
  for (size_t i = 0; i < 2; ++i)
    pts[i] = TPoint{roundInt(x0 / sx + fOffset.Left + fPoints[i].X - lp.Left),
                    roundInt(y0 / sy + fOffset.Top + fPoints[i].Y - lp.Top)};
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  TRect occupied{};
  VXDrawLayerLine(canvas, x0, y0, w, h, pts, sx, sy, fLineColor, fLineWidth, fStartShape, fEndShape, fShapeSize,
                  fLineFillColor, fCurve, fLabelPosition, fLabelText, fLabelAlignment, fLabelFont.get(),
                  fTextOverflow, fLabelShape, fBorderColor, fBorderWidth, 1.0, fFillColor, fFillColor2,
                  fFillGradient, fFillOpacity, fLabelHorzMargin, fLabelVertMargin, fAntiAlias,
                  fAntiAlias && !FastDrawing, fIsRuler, fRulerUnits, dpiX, dpiY, fLabelDrawRect, fTextDrawPos,
                  fStartShapePoints, fEndShapePoints, fDrawnPoints, fCachedShapePoints, Purpose, occupied);
  fRulerValue = VXLineLengthInUnits(fPoints[0], fPoints[1], fRulerUnits, dpiX, dpiY);
  if ((Purpose != kLayerDrawSizeToContent && sx == 1) || sy == 1) fTextDrawFontH = fLabelFont->Height();
  if (Purpose == kLayerDrawMeasure) {
    const int32_t maxX = std::max(pts[0].X, pts[1].X), maxY = std::max(pts[0].Y, pts[1].Y);
    // The padding on each side, taken in 64 bits and saturated: what was
    // placed may reach the limits of the coordinates.
    auto padding = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    fOffset.Left = padding(std::llabs(int64_t(occupied.Left)));
    fOffset.Top = padding(std::llabs(int64_t(occupied.Top)));
    fOffset.Right = padding(int64_t(occupied.Right) - maxX);
    fOffset.Bottom = padding(int64_t(occupied.Bottom) - maxY);
    // What the pass placed lies relative to the points' box; a drawing at
    // this size with the padding puts it that far right and down.
    // Points out at the limits of the coordinates stay there rather than wrap.
    const int32_t dx = fOffset.Left, dy = fOffset.Top;
    auto shift = [](int32_t v, int32_t d) { return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX)); };
    fLabelDrawRect = TRect{shift(fLabelDrawRect.Left, dx), shift(fLabelDrawRect.Top, dy),
                           shift(fLabelDrawRect.Right, dx), shift(fLabelDrawRect.Bottom, dy)};
    fTextDrawPos = TPoint{shift(fTextDrawPos.X, dx), shift(fTextDrawPos.Y, dy)};
    for (TVXEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints})
      for (TPoint& p : info->Points) p = TPoint{shift(p.X, dx), shift(p.Y, dy)};
    for (int32_t i = 0; i < fDrawnPoints.PtCount; ++i) {
      fDrawnPoints.Pts[size_t(i)].X += dx;
      fDrawnPoints.Pts[size_t(i)].Y += dy;
    }
  }
}

void TVXLineLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                  bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool) {
  applyPendingRotation();
  if (fUpdatePending) {
    fOffset = TRect{};
    drawCore(Dest, Width(), Height(), FastDrawing, false, false, kLayerDrawMeasure);
    fUpdatePending = false;
  }
  if (Purpose == kLayerDrawSizeToContent || Purpose == kLayerDrawMeasure) return;
  drawCore(Dest, CreateWidth, CreateHeight, FastDrawing, EnableAlpha, UseDisplayAR, Purpose);
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

void TVXLineLayer::Update() {
  applyPendingRotation();
  if (!fUpdatePending) return;
  TVXBitmap* scratch = nullptr;
  try {
    RenderToBitmap(scratch, Width(), Height(), false, false, false, kLayerDrawMeasure, false);
  } catch (...) {
    delete scratch;
    throw;
  }
  delete scratch;
}

void TVXLineLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                bool UseDisplayAR) {
  applyPendingRotation();
  // A copy at another size must not move the on-screen geometry that hit
  // tests use.
  const TRect labelRect = fLabelDrawRect;
  const TPoint textPos = fTextDrawPos;
  const TVXEndShapeDrawInfo startShape = fStartShapePoints, endShape = fEndShapePoints;
  const TRect offset = fOffset;
  const bool pending = fUpdatePending;
  auto restore = [&] {
    fLabelDrawRect = labelRect;
    fTextDrawPos = textPos;
    fStartShapePoints = startShape;
    fEndShapePoints = endShape;
    if (!pending) fOffset = offset;
  };
  try {
    RenderToBitmap(Dest, CreateWidth, CreateHeight, ViewFastOutput(), EnableAlpha, UseDisplayAR, kLayerDrawCopy,
                   false);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- SVG and PDF -------------------------------------------------------------------

std::string TVXLineLayer::labelTextShown() const {
  if (!fIsRuler) return fLabelText;
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  return VXLineLengthText(fPoints[0], fPoints[1], fRulerUnits, dpiX, dpiY);
}

std::string TVXLineLayer::GetAsSVG() {
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const TPoint p0 = LinePoint1(), p1 = LinePoint2();
  const TRect lp = LinePoints();
  const TColor shapeFill = fLineFillColor == clNone ? TColor(0xFFFFFF) : fLineFillColor;
  std::string svg = VXSVGLine(p0, p1, fLineWidth, fLineColor, alpha);
  // The drawn end-shape polygons lie in layer pixels.
  const int32_t ox = lp.Left - fOffset.Left, oy = lp.Top - fOffset.Top;
  for (const TVXEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints}) {
    if (info->Shape == vxesNone || info->PointCount <= 0) continue;
    std::vector<TPoint> pts;
    for (int32_t i = 0; i < std::min<int32_t>(info->PointCount, 4); ++i)
      pts.push_back(TPoint{info->Points[size_t(i)].X + ox, info->Points[size_t(i)].Y + oy});
    if (info->Shape == vxesCircle || info->Shape == vxesDot) {
      int32_t l = pts[0].X, t = pts[0].Y, r = pts[0].X, b = pts[0].Y;
      for (const TPoint& p : pts) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
      }
      svg += VXSVGShape(vxsEllipse, l, t, r - l, b - t, fLineWidth, fLineColor,
                        info->Shape == vxesDot ? fLineColor : shapeFill, 0, alpha, 0);
    } else {
      svg += VXSVGPolyline(pts, int32_t(pts.size()), info->Shape != vxesBar, fLineWidth, fLineColor, shapeFill, 0,
                           TPoint{}, alpha);
    }
  }
  const std::string text = labelTextShown();
  if (!text.empty() && fLabelDrawRect.Right > fLabelDrawRect.Left && fLabelDrawRect.Bottom > fLabelDrawRect.Top) {
    const int32_t x = fLabelDrawRect.Left + ox, y = fLabelDrawRect.Top + oy;
    const int32_t w = fLabelDrawRect.Right - fLabelDrawRect.Left, h = fLabelDrawRect.Bottom - fLabelDrawRect.Top;
    svg += VXSVGShape(fLabelShape, x, y, w, h, fBorderWidth, fBorderColor, fFillColor, 0, alpha, 0);
    svg += VXSVGText(text, fLabelFont.get(), x, y, w, h, fLabelAlignment, vxlCenter, 0, TPoint{}, 0, alpha);
  }
  return svg;
}

bool TVXLineLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest) return false;
  Update();
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  auto map = [&](double x, double y) { return TDPoint{(x + ox) * s + m, (y + oy) * s + m}; };
  Dest->AddLinePath(std::vector<TDPoint>{map(fPoints[0].X, fPoints[0].Y), map(fPoints[1].X, fPoints[1].Y)},
                    fLineColor, fLineWidth * s, fOpacity, vxpdfButtCaps, false, clNone, fOpacity);
  const double lx = PosX(), ly = PosY();
  for (const TVXEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints}) {
    if (info->Shape == vxesNone || info->PointCount <= 0) continue;
    std::vector<TDPoint> pts;
    for (int32_t i = 0; i < std::min<int32_t>(info->PointCount, 4); ++i)
      pts.push_back(map(info->Points[size_t(i)].X + lx, info->Points[size_t(i)].Y + ly));
    if (info->Shape == vxesCircle || info->Shape == vxesDot) {
      double l = pts[0].X, t = pts[0].Y, r = pts[0].X, b = pts[0].Y;
      for (const TDPoint& p : pts) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
      }
      Dest->AddEllipse(l, t, r, b, fLineColor, fLineWidth * s, fOpacity, true,
                       info->Shape == vxesDot ? fLineColor : fLineFillColor, fOpacity);
    } else {
      const bool closed = info->Shape != vxesBar;
      Dest->AddLinePath(pts, fLineColor, fLineWidth * s, fOpacity, vxpdfButtCaps, closed && fLineFillColor != clNone,
                        fLineFillColor, fOpacity);
    }
  }
  const std::string text = labelTextShown();
  if (!text.empty() && fLabelDrawRect.Right > fLabelDrawRect.Left && fLabelDrawRect.Bottom > fLabelDrawRect.Top) {
    const TDPoint a = map(fLabelDrawRect.Left + lx, fLabelDrawRect.Top + ly);
    const TDPoint b = map(fLabelDrawRect.Right + lx, fLabelDrawRect.Bottom + ly);
    addPdfShape(*Dest, a.X, a.Y, b.X, b.Y, fLabelShape, 0, fBorderColor, fBorderWidth * s, fOpacity,
                fFillColor != clNone, fFillColor, fOpacity);
    const TDPoint t = map(fTextDrawPos.X + lx, fTextDrawPos.Y + ly);
    Dest->AddText(t.X, t.Y, text, pdfFontSize(*fLabelFont, s), fLabelFont.get(), 0, fOpacity);
  }
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXLineLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  Update();
  // The common part stores the box the points derive.
  fPosX = PosXD();
  fPosY = PosYD();
  fResizedWidth = WidthD();
  fResizedHeight = HeightD();
  fRotate = Rotate();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  s.WriteValue<int32_t>(fLineColor);
  s.WriteValue<int32_t>(fLineWidth);
  s.WriteValue<int32_t>(fLineFillColor);
  VXSaveFontToStream(&s, fLabelFont.get());
  VXWriteWideStringToStream(&s, fLabelText);
  s.WriteValue<uint8_t>(fLabelAlignment);
  s.WriteValue<uint8_t>(fLabelPosition);
  s.WriteValue<uint8_t>(fLabelShape);
  s.WriteValue<uint8_t>(fReadOnly ? 1 : 0);
  s.WriteValue<int32_t>(fShapeSize);
  s.WriteValue<uint8_t>(fStartShape);
  s.WriteValue<uint8_t>(fEndShape);
  s.WriteValue<double>(fCurve);
  s.WriteValue<uint8_t>(fIsRuler ? 1 : 0);
  s.WriteValue<uint8_t>(fRulerUnits);
  s.WriteValue<double>(fLabelHorzMargin);
  s.WriteValue<double>(fLabelVertMargin);
  s.WriteValue<uint8_t>(fTextOverflow);
  for (const TDPoint& p : fPoints) {
    s.WriteValue<double>(p.X);
    s.WriteValue<double>(p.Y);
  }
  s.WriteValue<int32_t>(fOffset.Left);
  s.WriteValue<int32_t>(fOffset.Top);
  s.WriteValue<int32_t>(fOffset.Right);
  s.WriteValue<int32_t>(fOffset.Bottom);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXLineLayer::LoadFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  loadWhileUpdating([&] {
    const int32_t v = LoadCommonFromStream(&s);
    const KindRecordBounds bounds(s, start, fLayerSize);
    const TColor lineColor = bounds.i32();
    const int32_t lineWidth = bounds.i32();
    const TColor shapeFill = bounds.i32();
    TFont font;
    bounds.font(font);
    const std::string text = bounds.wideText();
    const auto alignment = TVXAlignment(storedOrdinal(bounds.u8(), vxjJustify));
    const auto position = TVXLineLabelPos(storedOrdinal(bounds.u8(), vxlpAutoBelow));
    const auto shape = TVXShape(storedOrdinal(bounds.u8(), vxsTag2Down));
    const bool readOnly = bounds.u8() != 0;
    const int32_t shapeSize = bounds.i32();
    const auto startShape = TVXLineEndShape(storedOrdinal(bounds.u8(), vxesDot));
    const auto endShape = TVXLineEndShape(storedOrdinal(bounds.u8(), vxesDot));
    double curve = 0;
    if (v >= 9000) curve = bounds.f64();
    if (v <= 7001) bounds.skip(8);
    if (v < 9000) bounds.skip(8);
    if (v >= 7001 && v < 9000) bounds.skip(1);
    bool isRuler = false;
    TVXUnits units = vxuPixels;
    if (v >= 7004) {
      isRuler = bounds.u8() != 0;
      units = TVXUnits(storedOrdinal(bounds.u8(), vxuMiles));
    }
    double hMargin = 0, vMargin = 0;
    TVXTextOverflow overflow = vxoTruncate;
    if (v >= 8000) {
      hMargin = bounds.f64();
      vMargin = bounds.f64();
      overflow = TVXTextOverflow(storedOrdinal(bounds.u8(), vxoHide));
    }
    std::array<TDPoint, 2> points{};
    TRect offset{};
    if (v >= 9000) {
      for (TDPoint& p : points) {
        p.X = bounds.f64();
        p.Y = bounds.f64();
      }
      offset.Left = bounds.i32();
      offset.Top = bounds.i32();
      offset.Right = bounds.i32();
      offset.Bottom = bounds.i32();
    } else {
      const TRect box{roundInt(fPosX), roundInt(fPosY), roundInt(fPosX + fResizedWidth),
                      roundInt(fPosY + fResizedHeight)};
      const std::array<double, 4> ends = linePointsInRect(box, double(Round(fRotate)));
      if (ends[0] == -1 && ends[1] == -1 && ends[2] == -1 && ends[3] == -1)
        points = {TDPoint{fPosX, fPosY}, TDPoint{fPosX + fResizedWidth, fPosY + fResizedHeight}};
      else
        points = {TDPoint{ends[0], ends[1]}, TDPoint{ends[2], ends[3]}};
    }
    bounds.finish();

    fLineColor = lineColor;
    fLineWidth = lineWidth;
    fLineFillColor = shapeFill;
    fLabelFont->Assign(&font);
    fLabelText = text;
    fLabelAlignment = alignment;
    fLabelPosition = position;
    fLabelShape = shape;
    fReadOnly = readOnly;
    fShapeSize = shapeSize;
    fStartShape = startShape;
    fEndShape = endShape;
    fCurve = curve < -8 || curve > 8 ? 0 : curve;
    fIsRuler = isRuler;
    fRulerUnits = units;
    fLabelHorzMargin = hMargin;
    fLabelVertMargin = vMargin;
    fTextOverflow = overflow;
    fPoints = points;
    fOffset = offset;
    fPendingRotate = false;
    fUpdatePending = true;
  });
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXLineLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXLineLayer*>(Source);
  if (!src) return;
  fPoints = src->fPoints;
  fLabelFont->Assign(src->fLabelFont.get());
  fLabelText = src->fLabelText;
  fStartShape = src->fStartShape;
  fEndShape = src->fEndShape;
  fShapeSize = src->fShapeSize;
  fCurve = src->fCurve;
  fLabelPosition = src->fLabelPosition;
  fLabelShape = src->fLabelShape;
  fLabelAlignment = src->fLabelAlignment;
  fReadOnly = src->fReadOnly;
  fTextOverflow = src->fTextOverflow;
  fLineColor = src->fLineColor;
  fLineWidth = src->fLineWidth;
  fLineFillColor = src->fLineFillColor;
  fLabelHorzMargin = src->fLabelHorzMargin;
  fLabelVertMargin = src->fLabelVertMargin;
  fIsRuler = src->fIsRuler;
  fRulerUnits = src->fRulerUnits;
  fPendingRotate = src->fPendingRotate;
  fPendingRotateVal = src->fPendingRotateVal;
  fOffset = src->fOffset;
  fUpdatePending = true;
}

void TVXLineLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXLineLayer*>(Other);
  if (!o) return;
  std::swap(fPoints, o->fPoints);
  std::swap(fLabelFont, o->fLabelFont);
  fLabelFont->OnChange = [this](TObject*) { fontChanged(); };
  o->fLabelFont->OnChange = [o](TObject*) { o->fontChanged(); };
  std::swap(fLabelText, o->fLabelText);
  std::swap(fStartShape, o->fStartShape);
  std::swap(fEndShape, o->fEndShape);
  std::swap(fShapeSize, o->fShapeSize);
  std::swap(fCurve, o->fCurve);
  std::swap(fLabelPosition, o->fLabelPosition);
  std::swap(fLabelShape, o->fLabelShape);
  std::swap(fLabelAlignment, o->fLabelAlignment);
  std::swap(fReadOnly, o->fReadOnly);
  std::swap(fTextOverflow, o->fTextOverflow);
  std::swap(fLineColor, o->fLineColor);
  std::swap(fLineWidth, o->fLineWidth);
  std::swap(fLineFillColor, o->fLineFillColor);
  std::swap(fLabelHorzMargin, o->fLabelHorzMargin);
  std::swap(fLabelVertMargin, o->fLabelVertMargin);
  std::swap(fIsRuler, o->fIsRuler);
  std::swap(fRulerUnits, o->fRulerUnits);
  std::swap(fPendingRotate, o->fPendingRotate);
  std::swap(fPendingRotateVal, o->fPendingRotateVal);
  std::swap(fOffset, o->fOffset);
  fUpdatePending = o->fUpdatePending = true;
}

// ---- properties by key -------------------------------------------------------------

void TVXLineLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  add("VXLP_LineColor", propertyColorText(fLineColor));
  add("VXLP_LineWidth", propertyText(fLineWidth));
  add("VXLP_LineFillColor", propertyColorText(fLineFillColor));
  addFontProperties(Props, *fLabelFont);
  add("VXLP_LabelText", encodeLineBreaks(fLabelText));
  add("VXLP_LabelPosition", propertyText(int32_t{fLabelPosition}));
  add("VXLP_LabelAlignment", propertyText(int32_t{fLabelAlignment}));
  add("VXLP_TextOverflow", propertyText(int32_t{fTextOverflow}));
  add("VXLP_LineEndShape", propertyText(int32_t{fEndShape}));
  add("VXLP_LineShapeSize", propertyText(fShapeSize));
  add("VXLP_LineStartShape", propertyText(int32_t{fStartShape}));
  add("VXLP_LineCurve", propertyText(fCurve));
  const TPoint p0 = LinePoint1(), p1 = LinePoint2();
  add("VXLP_LinePoints", Format("%d,%d,%d,%d", {p0.X, p0.Y, p1.X, p1.Y}));
  add("VXLP_IsRuler", propertyText(fIsRuler));
  add("VXLP_RulerUnits", propertyText(int32_t{fRulerUnits}));
}

bool TVXLineLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (setFontProperty(*fLabelFont, Key, Value)) return true;
  if (SameText(Key, "VXLP_LineColor")) {
    SetLineColor(propertyColor(Value));
  } else if (SameText(Key, "VXLP_LineWidth")) {
    SetLineWidth(propertyInt(Value));
  } else if (SameText(Key, "VXLP_LineFillColor")) {
    SetShapeFillColor(propertyColor(Value));
  } else if (SameText(Key, "VXLP_LabelText")) {
    SetLabelText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_LabelPosition")) {
    SetLabelPosition(TVXLineLabelPos(propertyOrdinal(Value, vxlpAutoBelow)));
  } else if (SameText(Key, "VXLP_LabelAlignment")) {
    SetLabelAlignment(TVXAlignment(propertyOrdinal(Value, vxjJustify)));
  } else if (SameText(Key, "VXLP_TextOverflow")) {
    SetTextOverflow(TVXTextOverflow(propertyOrdinal(Value, vxoHide)));
  } else if (SameText(Key, "VXLP_LineEndShape")) {
    SetEndShape(TVXLineEndShape(propertyOrdinal(Value, vxesDot)));
  } else if (SameText(Key, "VXLP_LineShapeSize")) {
    SetShapeSize(propertyInt(Value));
  } else if (SameText(Key, "VXLP_LineStartShape")) {
    SetStartShape(TVXLineEndShape(propertyOrdinal(Value, vxesDot)));
  } else if (SameText(Key, "VXLP_LineCurve")) {
    SetCurve(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_LineLength")) {
    SetLineLength(propertyInt(Value));
  } else if (SameText(Key, "VXLP_LinePoints")) {
    // All four numbers convert before the line changes.
    std::string rest = Value + ",";
    int32_t n[4];
    for (int32_t& v : n) {
      const std::size_t at = rest.find(',');
      if (at == std::string::npos) throw EConvertError("Too few points");
      v = propertyInt(rest.substr(0, at));
      rest.erase(0, at + 1);
    }
    SetPoints(double(n[0]), double(n[1]), double(n[2]), double(n[3]), vxpbBitmap, false, true);
  } else if (SameText(Key, "VXLP_IsRuler")) {
    SetIsRuler(propertyBool(Value));
  } else if (SameText(Key, "VXLP_RulerUnits")) {
    SetRulerUnits(TVXUnits(propertyOrdinal(Value, vxuMiles)));
  } else if (SameText(Key, "VXLP_SizeToFit")) {
    SizeToFit();
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
