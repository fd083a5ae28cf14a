/*
 * Holds the line layer: two end points in bitmap pixels, optional end shapes and a label that can
 * show the measured length. The points are the source of truth; position, size and angle are
 * derived from them plus a padding that makes room for the line's extras. Setters store a value
 * and mark the layout as pending, and the next render or Update runs a measuring pass that
 * recomputes the padding and the placed label and shapes. Drawing, hit testing and the SVG and PDF
 * exports then use that placed geometry, so a pending rotation and a pending measurement have to
 * be settled first, in that order. The stream and property sections save and restore the same
 * state.
 */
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
  // A ray from the centre is stretched until it meets the nearer pair of sides. For the box
  // 0,0,100,50 at 45 degrees the half sizes 50 and 25 give distances of about 70.7 and 35.4; the
  // smaller wins, so the ends are (25,50) and (75,0).
  const double w = double(R.Right) - R.Left, h = double(R.Bottom) - R.Top;
  // Only a box without width and without height gives the -1 marks. A flat box still works: width
  // 100 and height 0 at 0 degrees gives a line along its full width.
  if (w <= 0 && h <= 0) return {-1, -1, -1, -1};
  const double cx = R.Left + w / 2, cy = R.Top + h / 2;
  const double rad = VXDegToRad(Angle);
  const double dx = std::cos(rad), dy = -std::sin(rad);
  double t = std::numeric_limits<double>::infinity();
  // A direction component close to zero never reaches that pair of sides, so it is left out
  // instead of being divided by.
  if (std::fabs(dx) > 1e-12) t = std::min(t, (w / 2) / std::fabs(dx));
  if (std::fabs(dy) > 1e-12) t = std::min(t, (h / 2) / std::fabs(dy));
  if (!std::isfinite(t)) t = 0;
  return {cx - t * dx, cy - t * dy, cx + t * dx, cy + t * dy};
}

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXLineLayer::TVXLineLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
  // The order matters: the shared defaults come first, then those of this kind, then the values
  // that a new layer sets differently, such as pixel ruler units in place of the global default
  // unit. The font handler is attached last, so setting up the font does not run fontChanged on a
  // half-built layer.
  fKind = vxlkLine;
  SetDefaults();
  setKindDefaults();
  fState.Points = {TDPoint{0, 0}, TDPoint{100, 0}};
  fResizedWidth = fResizedHeight = 0;
  fState.RulerUnits = vxuPixels;
  fLabelDrawRect = TRect{};
  fTextDrawPos = TPoint{};
  fStartShapePoints = TVXEndShapeDrawInfo{};
  fEndShapePoints = TVXEndShapeDrawInfo{};
  fState.LabelFont->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

// The handler captures this, so it is detached before the members go; a late font notification
// would otherwise call into a layer being destroyed.
TVXLineLayer::~TVXLineLayer() {
  fUpdating = true;
  fState.LabelFont->OnChange = nullptr;
}

// Writes the fields directly instead of using the setters, which would report a change for each
// one. The line colour and width are kept in step with the border fields here, because the label's
// box is drawn with the border fields and the line itself with those in fState.
void TVXLineLayer::setKindDefaults() {
  fState.LineColor = fBorderColor = clBlack;
  fState.LineWidth = fBorderWidth = 1;
  fState.LineFillColor = TColor(0xFFFFFF);
  fFillColor = TColor(0xFFFFFF);
  fFillColor2 = clNone;
  fFillGradient = grdVertical;
  setLabelFont(*fState.LabelFont, "Arial", 12);
  fState.LabelText.clear();
  fState.LabelAlignment = vxjCenter;
  fState.LabelPosition = vxlpAtEnd;
  fState.LabelShape = vxsRectangle;
  fState.ReadOnly = false;
  fState.TextOverflow = vxoTruncate;
  fState.LabelHorzMargin = fState.LabelVertMargin = 0;
  fState.StartShape = fState.EndShape = vxesNone;
  fState.ShapeSize = 20;
  fState.Curve = 0;
  fState.IsRuler = false;
  fState.RulerUnits = VXGetGlobalSettings()->DefaultMeasureUnit;
  fRulerValue = 0;
  fState.Offset = TRect{};
  fUpdatePending = true;
}

// Font edits arrive here through OnChange, also when a caller changes the label font in place. A
// new font changes the size of the label, hence the remeasuring.
void TVXLineLayer::fontChanged() {
  if (fUpdating) return;
  fUpdatePending = true;
  LayerChange(true);
}

// Pass true when the change can move or resize the label, the end shapes or the padding. Pass
// false for changes such as colours, which leave the measured layout valid and need just a
// repaint.
void TVXLineLayer::changed(bool Remeasure) {
  if (Remeasure) fUpdatePending = true;
  LayerChange(true);
}

// ---- geometry ----------------------------------------------------------------------

TRect TVXLineLayer::LinePoints() const {
  // This is the sorted, rounded box of the two ends, so it does not tell which end is the start.
  // Points (80,10) and (20,40) give 20,10,80,40.
  return TRect{roundInt(std::min(fState.Points[0].X, fState.Points[1].X)), roundInt(std::min(fState.Points[0].Y, fState.Points[1].Y)),
               roundInt(std::max(fState.Points[0].X, fState.Points[1].X)), roundInt(std::max(fState.Points[0].Y, fState.Points[1].Y))};
}

// The layer box is the points' box grown by the padding. With a leftmost point at 20 and a left
// padding of 5 the layer starts at 15.
double TVXLineLayer::PosXD() const { return double(LinePoints().Left) - fState.Offset.Left; }
double TVXLineLayer::PosYD() const { return double(LinePoints().Top) - fState.Offset.Top; }

// For points from 20 to 80 with paddings of 5 and 7 the width is 60 + 12 = 72. While the padding
// is zeroed during measuring, this is the bare extent of the points.
double TVXLineLayer::WidthD() const {
  const TRect r = LinePoints();
  return double(r.Right) - r.Left + fState.Offset.Left + fState.Offset.Right;
}

double TVXLineLayer::HeightD() const {
  const TRect r = LinePoints();
  return double(r.Bottom) - r.Top + fState.Offset.Top + fState.Offset.Bottom;
}

// The smallest box still has to hold the line's thickness and the padding; AdjustNewSize enforces
// the same limit while resizing.
int32_t TVXLineLayer::MinWidth() const { return fState.LineWidth + fState.Offset.Left + fState.Offset.Right; }
int32_t TVXLineLayer::MinHeight() const { return fState.LineWidth + fState.Offset.Top + fState.Offset.Bottom; }

// A rotation that was requested but not yet applied wins, so the new angle reads back at once
// although the points still lie at the old one.
double TVXLineLayer::RawRotate() const {
  if (fState.PendingRotate) return fState.PendingRotateVal;
  return VXRadToDeg(VXCalcLineAngle(fState.Points[0].X, fState.Points[0].Y, fState.Points[1].X, fState.Points[1].Y));
}

// The range base is relative to the current box of the points, without the padding. The result
// therefore depends on where the points are now, and callers must convert before they store
// anything.
TDPoint TVXLineLayer::toBitmap(double X, double Y, TVXPointBase PointBase) const {
  const TRect r = LinePoints();
  ConvertPointBase(X, Y, PointBase, vxpbBitmap, r.Left, r.Top, double(r.Right) - r.Left,
                   double(r.Bottom) - r.Top);
  return TDPoint{X, Y};
}

// Moves one end and keeps the other. With snapping, the other end is the anchor and the new point
// is adjusted around it. An index other than 0 or 1 throws before anything changes.
void TVXLineLayer::SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index > 1) throw EVXException("Invalid Points array index");
  TDPoint p = toBitmap(X, Y, PointBase);
  if (SnapAngles) SnapToRotateStep(fState.Points[1 - Index], p);
  fState.Points[size_t(Index)] = p;
  changed(true);
}

// Entries after the first two are ignored; fewer than two throw.
void TVXLineLayer::SetPointsD(std::span<const TDPoint> Points, TVXPointBase PointBase, bool SnapAngles,
                              bool FixToStartPt) {
  if (Points.size() < 2) throw EVXException("Invalid Points array");
  TDPoint a = Points[0], b = Points[1];
  if (PointBase != vxpbBitmap) {
    // Both ends are converted before either is stored. Storing the first one early would change
    // the box that the second conversion is based on.
    a = toBitmap(a.X, a.Y, PointBase);
    b = toBitmap(b.X, b.Y, PointBase);
  }
  // Snapping runs on bitmap pixels, after the conversion, so that the angle is the one seen in the
  // image. The first argument is the end that stays, chosen by FixToStartPt.
  if (SnapAngles) {
    if (FixToStartPt)
      SnapToRotateStep(a, b);
    else
      SnapToRotateStep(b, a);
  }
  fState.Points = {a, b};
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

// Converts relative to the points' box, the reverse of toBitmap. In the range base the ends of a
// slanted line therefore lie on corners of that box.
TDPoint TVXLineLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  if (Index < 0 || Index > 1) throw EVXException("Invalid object index");
  double x = fState.Points[size_t(Index)].X, y = fState.Points[size_t(Index)].Y;
  const TRect r = LinePoints();
  ConvertPointBase(x, y, vxpbBitmap, PointBase, r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top);
  return TDPoint{x, y};
}

void TVXLineLayer::GetPointEx(std::array<TDPoint, 2>& Pts, TVXPointBase PointBase) const {
  Pts = {GetPointEx(0, PointBase), GetPointEx(1, PointBase)};
}

// Unlike the setters, which accept longer arrays, this one wants exactly two entries and throws
// otherwise.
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

// The rectangle is read as start and end, not as a sorted box: 80,10,20,40 starts the line at
// (80,10). Reading LinePoints back gives the sorted 20,10,80,40, so a round trip can lose the
// direction.
void TVXLineLayer::SetLinePoints(const TRect& Value) {
  SetPoints(double(Value.Left), double(Value.Top), double(Value.Right), double(Value.Bottom), vxpbBitmap, false,
            true);
}

TPoint TVXLineLayer::LinePoint1() const { return TPoint{roundInt(fState.Points[0].X), roundInt(fState.Points[0].Y)}; }
TPoint TVXLineLayer::LinePoint2() const { return TPoint{roundInt(fState.Points[1].X), roundInt(fState.Points[1].Y)}; }
void TVXLineLayer::SetLinePoint1(const TPoint& Value) { SetPoints(0, Value.X, Value.Y, vxpbBitmap, false); }
void TVXLineLayer::SetLinePoint2(const TPoint& Value) { SetPoints(1, Value.X, Value.Y, vxpbBitmap, false); }

int32_t TVXLineLayer::LineLength() const {
  return roundInt(std::hypot(fState.Points[1].X - fState.Points[0].X, fState.Points[1].Y - fState.Points[0].Y));
}

// Keeps the start point and the angle and moves the end. The sine is subtracted because Y grows
// downwards while angles run anticlockwise: from (10,20) at 90 degrees a length of 50 ends at
// (10,-30).
void TVXLineLayer::SetLineLength(int32_t Value) {
  const double rad = VXDegToRad(Rotate());
  const TDPoint s = fState.Points[0];
  SetPoints(s.X, s.Y, s.X + Value * std::cos(rad), s.Y - Value * std::sin(rad), vxpbBitmap, false, true);
}

// The editor opens only if the last pass placed a label with some width; without one there is no
// area to edit in.
void TVXLineLayer::ActivateEditor() {
  if (fOwner && fLabelDrawRect.Right - fLabelDrawRect.Left > 0) fOwner->LayersActivateTextEditor(LayerIndex());
}

// FixedPt 1 turns the line about its start, 2 about its end, and other values about its middle.
// The length is kept. For (0,0)-(100,0) turned to 90 degrees, 1 gives (0,0)-(0,-100), 2 gives
// (100,100)-(100,0), and the middle gives (50,50)-(50,-50). A non-finite angle is ignored.
void TVXLineLayer::RotateLine(double Angle, int32_t FixedPt) {
  if (!std::isfinite(Angle)) return;
  // The flag has to be cleared before RawRotate is called, because RawRotate would otherwise
  // return the requested angle instead of the one the points have. The middle is found with that
  // old angle, so a wrong value would shift the whole line.
  fState.PendingRotate = false;
  const double previous = RawRotate();
  fRotate = Angle;
  const TDPoint s = fState.Points[0], e = fState.Points[1];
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

// The -1 selects rotation about the middle. RotateLine stores points and thereby marks the layout
// as pending, which is why callers run this before they look at fUpdatePending.
void TVXLineLayer::applyPendingRotation() {
  if (fState.PendingRotate) RotateLine(fState.PendingRotateVal, -1);
}

// Raises just the dimensions that the caller is changing. With a line width of 3 and side paddings
// of 5 and 7, a width below 15 becomes 15.
void TVXLineLayer::AdjustNewSize(bool ChangeW, bool ChangeH, double& W, double& H) {
  // The line's own room: its width and the padding.
  if (ChangeW) W = std::max(W, double(fState.Offset.Left) + fState.Offset.Right + fState.LineWidth);
  if (ChangeH) H = std::max(H, double(fState.Offset.Top) + fState.Offset.Bottom + fState.LineWidth);
}

// The padding is relative to the points, so a move leaves it valid and needs no new measurement.
void TVXLineLayer::KindMoved(int32_t dx, int32_t dy) {
  for (TDPoint& p : fState.Points) {
    p.X += dx;
    p.Y += dy;
  }
}

void TVXLineLayer::KindResized(int32_t dw, int32_t dh) {
  // The points are scaled from the box's top-left corner onto the box the
  // new size leaves inside the padding.
  const double minX = std::min(fState.Points[0].X, fState.Points[1].X), minY = std::min(fState.Points[0].Y, fState.Points[1].Y);
  const double oldW = std::fabs(fState.Points[1].X - fState.Points[0].X), oldH = std::fabs(fState.Points[1].Y - fState.Points[0].Y);
  // The padding does not scale with the box, so the whole change goes to the points' extent. It
  // stops at zero, since a negative extent would mirror the line.
  const double newW = std::max(0.0, oldW + dw), newH = std::max(0.0, oldH + dh);
  for (TDPoint& p : fState.Points) {
    // Ends at 20 and 80 with dw = 30 have extents 60 and 90, so the right end moves to 20 + 60 *
    // 90 / 60 = 110. A dimension without extent is skipped: it would divide by zero, and a
    // horizontal line stays horizontal whatever its height change.
    if (oldW > 0) p.X = minX + (p.X - minX) * newW / oldW;
    if (oldH > 0) p.Y = minY + (p.Y - minY) * newH / oldH;
  }
  fUpdatePending = true;
}

// Only notes the angle; the points turn at the next applyPendingRotation. Several calls in
// between, as in a drag, leave just the last angle and so do not add up rounding errors.
void TVXLineLayer::KindRotated(double NewRotate) {
  fState.PendingRotate = true;
  fState.PendingRotateVal = NewRotate;
}

// ---- appearance --------------------------------------------------------------------

void TVXLineLayer::SetBorderColor(TColor Value) {
  // The shared border setters of this kind drive the line as well. SetLineColor and SetLineWidth
  // change the line alone and leave the border of the label's box as it is.
  fState.LineColor = Value;
  TVXLayer::SetBorderColor(Value);
}

void TVXLineLayer::SetBorderWidth(int32_t Value) {
  fState.LineWidth = Value;
  // Marked before the base setter runs, so that a repaint it triggers already finds the
  // measurement pending.
  fUpdatePending = true;
  TVXLayer::SetBorderWidth(Value);
}

void TVXLineLayer::SetFillColor(TColor Value) {
  fState.LineFillColor = Value;
  TVXLayer::SetFillColor(Value);
}

void TVXLineLayer::SetLineColor(TColor Value) {
  fState.LineColor = Value;
  changed(false);
}

void TVXLineLayer::SetLineWidth(int32_t Value) {
  fState.LineWidth = Value;
  changed(true);
}

void TVXLineLayer::SetShapeFillColor(TColor Value) {
  fState.LineFillColor = Value;
  changed(false);
}

void TVXLineLayer::SetStartShape(TVXLineEndShape Value) {
  if (Value == fState.StartShape) return;
  fState.StartShape = Value;
  changed(true);
}

void TVXLineLayer::SetEndShape(TVXLineEndShape Value) {
  if (Value == fState.EndShape) return;
  fState.EndShape = Value;
  changed(true);
}

void TVXLineLayer::SetShapeSize(int32_t Value) {
  if (Value == fState.ShapeSize) return;
  fState.ShapeSize = Value;
  changed(true);
}

// Values outside -8..8 and non-finite ones are not clamped but turned into a straight line: 9
// gives 0, not 8. LoadKindFromStream applies the same range.
void TVXLineLayer::SetCurve(double Value) {
  if (Value == fState.Curve) return;
  fState.Curve = (Value < -8 || Value > 8 || !std::isfinite(Value)) ? 0 : Value;
  changed(true);
}

// Copies the settings into the layer's own font, and the caller keeps its object. Remeasuring
// follows from the font's OnChange, so nothing is marked here. Null and the layer's own font are
// ignored.
void TVXLineLayer::SetLabelFont(TFont* Value) {
  if (Value && Value != fState.LabelFont.get()) fState.LabelFont->Assign(Value);
}

void TVXLineLayer::SetLabelText(const std::string& Value) {
  if (Value == fState.LabelText) return;
  fState.LabelText = Value;
  changed(true);
}

void TVXLineLayer::SetLabelPosition(TVXLineLabelPos Value) {
  if (Value == fState.LabelPosition) return;
  fState.LabelPosition = Value;
  changed(true);
}

void TVXLineLayer::SetLabelShape(TVXShape Value) {
  fState.LabelShape = Value;
  changed(true);
}

void TVXLineLayer::SetLabelAlignment(TVXAlignment Value) {
  fState.LabelAlignment = Value;
  changed(false);
}

void TVXLineLayer::SetReadOnly(bool Value) {
  fState.ReadOnly = Value;
  LayerChange(false);
}

void TVXLineLayer::SetTextOverflow(TVXTextOverflow Value) {
  fState.TextOverflow = Value;
  changed(true);
}

void TVXLineLayer::SetLabelHorzMargin(double Value) {
  fState.LabelHorzMargin = Value;
  changed(true);
}

void TVXLineLayer::SetLabelVertMargin(double Value) {
  fState.LabelVertMargin = Value;
  changed(true);
}

void TVXLineLayer::SetIsRuler(bool Value) {
  if (Value == fState.IsRuler) return;
  fState.IsRuler = Value;
  changed(false);
}

void TVXLineLayer::SetRulerUnits(TVXUnits Value) {
  if (Value == fState.RulerUnits) return;
  fState.RulerUnits = Value;
  changed(false);
}

std::string TVXLineLayer::GetDescription() {
  return Format("%d %s %d%s", {LineLength(), VXGetMsgWord(VXMSG_PIXELS), int32_t(Round(Rotate())), "\u00B0"});
}

// The answers mix settings with results of the last pass. A label box, and with it gradient and
// shape, exists only for a label at the start or end of the line; text editing and font need a
// label that a pass has already placed.
bool TVXLineLayer::SupportsFeature(TVXLayerFeatures Feature) {
  const bool labelBox = (fState.IsRuler || !fState.LabelText.empty()) &&
                        (fState.LabelPosition == vxlpAtStart || fState.LabelPosition == vxlpAtEnd);
  // The rectangle is all zero until a pass places a label, so a non-zero side serves as the mark
  // that there is one.
  const bool labelDrawn = fLabelDrawRect.Left != 0 || fLabelDrawRect.Right != 0;
  // These are the end shapes with an interior that takes the fill colour. A dot is left out
  // because it is filled with the line colour, as the exports below show.
  auto closedEnd = [](TVXLineEndShape s) {
    return s == vxesArrow || s == vxesCircle || s == vxesDiamond || s == vxesReverseArrow;
  };
  switch (Feature) {
    case vxlfFill: return labelBox || closedEnd(fState.StartShape) || closedEnd(fState.EndShape);
    case vxlfGradient:
    case vxlfShape: return labelBox;
    case vxlfTextEditing: return !fState.ReadOnly && !fState.IsRuler && labelDrawn;
    case vxlfFont: return labelDrawn;
    default: return TVXLayer::SupportsFeature(Feature);
  }
}

// ---- drawing -----------------------------------------------------------------------

void TVXLineLayer::drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha,
                            bool UseDisplayAR, uint8_t Purpose) {
  // A size below 1 asks for the layer's own size, which makes the scale 1.
  if (CW < 1) CW = Width();
  if (CH < 1) CH = Height();
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  // The passes that draw nothing need a canvas to measure text, not pixels.
  TVXBitmap measureBitmap;
  // prepareKindTarget takes a reference to a pointer, so the local bitmap needs a pointer
  // variable. Dest stays untouched by measuring passes, and callers may hand in a null one for
  // them.
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas =
      drawing ? prepareKindTarget(Dest, CW, CH, EnableAlpha) : prepareKindTarget(measureTarget, 1, 1, false);
  int32_t x0 = 0, y0 = 0, w = CW, h = CH;
  // The layer keeps its proportions and is centred in the target. If a 200 x 100 layer is fitted
  // to 100 x 50 inside a 100 x 100 target, y0 is 25 and both scales are 0.5. The lower bound of 1
  // keeps the scales above zero, which the divisions below rely on.
  if (UseDisplayAR) {
    const TSize fitted = VXFittedSize(Width(), Height(), CW, CH, true, false);
    w = std::max(1, fitted.cx);
    h = std::max(1, fitted.cy);
    x0 = (CW - w) / 2;
    y0 = (CH - h) / 2;
  }
  const double sx = double(w) / Width(), sy = double(h) / Height();
  const TRect lp = LinePoints();
  // The points are given in unscaled layer pixels, and the drawing routine gets the scales
  // separately. The centring offset is therefore divided by the scale first: 25 at a scale of 0.5
  // becomes 50. Ends at X 80 and 20 with a left padding of 5 and no centring become 65 and 5.
  std::array<TPoint, 2> pts{};
  for (size_t i = 0; i < 2; ++i)
    pts[i] = TPoint{roundInt(x0 / sx + fState.Offset.Left + fState.Points[i].X - lp.Left),
                    roundInt(y0 / sy + fState.Offset.Top + fState.Points[i].Y - lp.Top)};
  // The resolution used to turn pixels into ruler units when the owner supplies no other.
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  TRect occupied{};
  // Besides drawing, the call reports back through its reference arguments: where the label, its
  // text and the end shapes were placed, the points drawn, and in occupied the area taken up. The
  // fields it fills serve later hit tests and exports.
  VXDrawLayerLine(canvas, x0, y0, w, h, pts, sx, sy, fState.LineColor, fState.LineWidth, fState.StartShape, fState.EndShape, fState.ShapeSize,
                  fState.LineFillColor, fState.Curve, fState.LabelPosition, fState.LabelText, fState.LabelAlignment, fState.LabelFont.get(),
                  fState.TextOverflow, fState.LabelShape, fBorderColor, fBorderWidth, 1.0, fFillColor, fFillColor2,
                  fFillGradient, fFillOpacity, fState.LabelHorzMargin, fState.LabelVertMargin, fAntiAlias,
                  fAntiAlias && !FastDrawing, fState.IsRuler, fState.RulerUnits, dpiX, dpiY, fLabelDrawRect, fTextDrawPos,
                  fStartShapePoints, fEndShapePoints, fDrawnPoints, fCachedShapePoints, Purpose, occupied);
  // Taken from the stored points and not from the scaled ones, so a ruler reads the same at each
  // output size.
  fRulerValue = VXLineLengthInUnits(fState.Points[0], fState.Points[1], fState.RulerUnits, dpiX, dpiY);
  if ((Purpose != kLayerDrawSizeToContent && sx == 1) || sy == 1) fTextDrawFontH = fState.LabelFont->Height();
  // Only the measuring pass may set the padding. For points (0,0) and (100,0) and an occupied area
  // of -5,-8,112,6 the paddings become 5, 8, 12 and 6, which makes the layer 117 wide and 14 high.
  if (Purpose == kLayerDrawMeasure) {
    const int32_t maxX = std::max(pts[0].X, pts[1].X), maxY = std::max(pts[0].Y, pts[1].Y);
    // The padding on each side, taken in 64 bits and saturated: what was
    // placed may reach the limits of the coordinates.
    auto padding = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    fState.Offset.Left = padding(std::llabs(int64_t(occupied.Left)));
    fState.Offset.Top = padding(std::llabs(int64_t(occupied.Top)));
    fState.Offset.Right = padding(int64_t(occupied.Right) - maxX);
    fState.Offset.Bottom = padding(int64_t(occupied.Bottom) - maxY);
    // What the pass placed lies relative to the points' box; a drawing at
    // this size with the padding puts it that far right and down.
    // Points out at the limits of the coordinates stay there rather than wrap.
    const int32_t dx = fState.Offset.Left, dy = fState.Offset.Top;
    auto shift = [](int32_t v, int32_t d) { return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX)); };
    fLabelDrawRect = TRect{shift(fLabelDrawRect.Left, dx), shift(fLabelDrawRect.Top, dy),
                           shift(fLabelDrawRect.Right, dx), shift(fLabelDrawRect.Bottom, dy)};
    fTextDrawPos = TPoint{shift(fTextDrawPos.X, dx), shift(fTextDrawPos.Y, dy)};
    for (TVXEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints})
      for (TPoint& p : info->Points) p = TPoint{shift(p.X, dx), shift(p.Y, dy)};
    // These coordinates are doubles, so a plain addition cannot wrap and needs no clamping.
    for (int32_t i = 0; i < fDrawnPoints.PtCount; ++i) {
      fDrawnPoints.Pts[size_t(i)].X += dx;
      fDrawnPoints.Pts[size_t(i)].Y += dy;
    }
  }
}

// Works in three steps: apply a pending rotation, measure if the layout is pending, then draw. The
// two purposes that only want the layout return after the second step, with Dest unchanged.
void TVXLineLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                  bool EnableAlpha, bool UseDisplayAR, uint8_t Purpose, bool) {
  applyPendingRotation();
  if (fUpdatePending) {
    // The padding must be zero before Width and Height are read for the pass. Otherwise the old
    // padding would count in both the size and the placed points, and the new one would build on
    // it.
    fState.Offset = TRect{};
    drawCore(Dest, Width(), Height(), FastDrawing, false, false, kLayerDrawMeasure);
    // Cleared only after the pass has succeeded; if it throws, the next render measures again.
    fUpdatePending = false;
  }
  if (Purpose == kLayerDrawSizeToContent || Purpose == kLayerDrawMeasure) return;
  drawCore(Dest, CreateWidth, CreateHeight, FastDrawing, EnableAlpha, UseDisplayAR, Purpose);
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

// Brings the points and the layout up to date without producing an image. Calling it again is
// cheap, since it returns when nothing is pending.
void TVXLineLayer::Update() {
  applyPendingRotation();
  if (!fUpdatePending) return;
  // RenderToBitmap needs a pointer to bind to, even though measuring does not draw into it. Both
  // paths delete whatever it holds, and deleting null does nothing.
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
  // The rotation comes before the snapshot because it marks the layout as pending. If pending were
  // read first, the padding of the unrotated line would be restored over the newly measured one.
  applyPendingRotation();
  // A copy at another size must not move the on-screen geometry that hit
  // tests use.
  const TRect labelRect = fLabelDrawRect;
  const TPoint textPos = fTextDrawPos;
  const TVXEndShapeDrawInfo startShape = fStartShapePoints, endShape = fEndShapePoints;
  const TRect offset = fState.Offset;
  const bool pending = fUpdatePending;
  auto restore = [&] {
    fLabelDrawRect = labelRect;
    fTextDrawPos = textPos;
    fStartShapePoints = startShape;
    fEndShapePoints = endShape;
    // When a measurement was pending, the render replaced the padding and cleared the flag.
    // Putting the old padding back would then leave a wrong box that nothing measures again.
    if (!pending) fState.Offset = offset;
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
  // A ruler shows its length in place of the label text. The stored text is kept and returns when
  // the ruler is switched off.
  if (!fState.IsRuler) return fState.LabelText;
  double dpiX = 96, dpiY = 96;
  ownerResolution(fOwner, dpiX, dpiY);
  return VXLineLengthText(fState.Points[0], fState.Points[1], fState.RulerUnits, dpiX, dpiY);
}

// Update comes first because the padding, the end shapes and the label rectangle read below are
// results of the measuring pass.
std::string TVXLineLayer::GetAsSVG() {
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  const TPoint p0 = LinePoint1(), p1 = LinePoint2();
  const TRect lp = LinePoints();
  // Without a fill colour the end shapes are painted white here, while the closed polygons in
  // AddToPDF are left unfilled.
  const TColor shapeFill = fState.LineFillColor == clNone ? TColor(0xFFFFFF) : fState.LineFillColor;
  std::string svg = VXSVGLine(p0, p1, fState.LineWidth, fState.LineColor, alpha);
  // The drawn end-shape polygons lie in layer pixels.
  const int32_t ox = lp.Left - fState.Offset.Left, oy = lp.Top - fState.Offset.Top;
  for (const TVXEndShapeDrawInfo* info : {&fStartShapePoints, &fEndShapePoints}) {
    if (info->Shape == vxesNone || info->PointCount <= 0) continue;
    std::vector<TPoint> pts;
    // No more than four points are read, whatever PointCount says.
    for (int32_t i = 0; i < std::min<int32_t>(info->PointCount, 4); ++i)
      pts.push_back(TPoint{info->Points[size_t(i)].X + ox, info->Points[size_t(i)].Y + oy});
    if (info->Shape == vxesCircle || info->Shape == vxesDot) {
      // Round shapes also come as points; their bounding box gives the ellipse.
      int32_t l = pts[0].X, t = pts[0].Y, r = pts[0].X, b = pts[0].Y;
      for (const TPoint& p : pts) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
      }
      svg += VXSVGShape(vxsEllipse, l, t, r - l, b - t, fState.LineWidth, fState.LineColor,
                        info->Shape == vxesDot ? fState.LineColor : shapeFill, 0, alpha, 0);
    } else {
      // A bar is a plain stroke, so its path stays open; the other polygons are closed.
      svg += VXSVGPolyline(pts, int32_t(pts.size()), info->Shape != vxesBar, fState.LineWidth, fState.LineColor, shapeFill, 0,
                           TPoint{}, alpha);
    }
  }
  const std::string text = labelTextShown();
  if (!text.empty() && fLabelDrawRect.Right > fLabelDrawRect.Left && fLabelDrawRect.Bottom > fLabelDrawRect.Top) {
    const int32_t x = fLabelDrawRect.Left + ox, y = fLabelDrawRect.Top + oy;
    const int32_t w = fLabelDrawRect.Right - fLabelDrawRect.Left, h = fLabelDrawRect.Bottom - fLabelDrawRect.Top;
    // The box goes first so that the text lies on top of it.
    svg += VXSVGShape(fState.LabelShape, x, y, w, h, fBorderWidth, fBorderColor, fFillColor, 0, alpha, 0);
    svg += VXSVGText(text, fState.LabelFont.get(), x, y, w, h, fState.LabelAlignment, vxlCenter, 0, TPoint{}, 0, alpha);
  }
  return svg;
}

bool TVXLineLayer::AddToPDF(TVXPaginor* Dest) {
  // Without an owner there are no page settings to place the line by, so nothing is written and
  // the caller gets false.
  if (!fOwner || !Dest) return false;
  Update();
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  // Maps bitmap pixels to page units: shift, scale, then add the margin. With s = 0.5, m = 10 and
  // no shift, X 100 becomes 60. Line widths and the font size are multiplied by s as well, so they
  // keep their proportion to the geometry.
  auto map = [&](double x, double y) { return TDPoint{(x + ox) * s + m, (y + oy) * s + m}; };
  Dest->AddLinePath(std::vector<TDPoint>{map(fState.Points[0].X, fState.Points[0].Y), map(fState.Points[1].X, fState.Points[1].Y)},
                    fState.LineColor, fState.LineWidth * s, fOpacity, vxpdfButtCaps, false, clNone, fOpacity);
  // The placed shapes and the label are in layer pixels, so the layer's position is added before
  // mapping. The end points above are already in bitmap pixels and go without it.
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
      Dest->AddEllipse(l, t, r, b, fState.LineColor, fState.LineWidth * s, fOpacity, true,
                       info->Shape == vxesDot ? fState.LineColor : fState.LineFillColor, fOpacity);
    } else {
      const bool closed = info->Shape != vxesBar;
      Dest->AddLinePath(pts, fState.LineColor, fState.LineWidth * s, fOpacity, vxpdfButtCaps, closed && fState.LineFillColor != clNone,
                        fState.LineFillColor, fOpacity);
    }
  }
  const std::string text = labelTextShown();
  if (!text.empty() && fLabelDrawRect.Right > fLabelDrawRect.Left && fLabelDrawRect.Bottom > fLabelDrawRect.Top) {
    const TDPoint a = map(fLabelDrawRect.Left + lx, fLabelDrawRect.Top + ly);
    const TDPoint b = map(fLabelDrawRect.Right + lx, fLabelDrawRect.Bottom + ly);
    addPdfShape(*Dest, a.X, a.Y, b.X, b.Y, fState.LabelShape, 0, fBorderColor, fBorderWidth * s, fOpacity,
                fFillColor != clNone, fFillColor, fOpacity);
    // The text starts at the position found by the measuring pass, not at the corner of the box,
    // so alignment and margins carry over.
    const TDPoint t = map(fTextDrawPos.X + lx, fTextDrawPos.Y + ly);
    Dest->AddText(t.X, t.Y, text, pdfFontSize(*fState.LabelFont, s), fState.LabelFont.get(), 0, fOpacity);
  }
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXLineLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  // The fields are written without tags, so their order and widths must match what
  // LoadKindFromStream reads for versions from 9000 on. A field added on one side alone would
  // shift everything after it.
  TStream& s = streamOf(Stream);
  Update();
  // The common part stores the box the points derive.
  fPosX = PosXD();
  // The stored box and angle are derived values. Readers of records with points take the line from
  // the points, but the common part still has to agree with them.
  fPosY = PosYD();
  fResizedWidth = WidthD();
  fResizedHeight = HeightD();
  fRotate = Rotate();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  s.WriteValue<int32_t>(fState.LineColor);
  s.WriteValue<int32_t>(fState.LineWidth);
  s.WriteValue<int32_t>(fState.LineFillColor);
  VXSaveFontToStream(&s, fState.LabelFont.get());
  VXWriteWideStringToStream(&s, fState.LabelText);
  s.WriteValue<uint8_t>(fState.LabelAlignment);
  s.WriteValue<uint8_t>(fState.LabelPosition);
  s.WriteValue<uint8_t>(fState.LabelShape);
  s.WriteValue<uint8_t>(fState.ReadOnly ? 1 : 0);
  s.WriteValue<int32_t>(fState.ShapeSize);
  s.WriteValue<uint8_t>(fState.StartShape);
  s.WriteValue<uint8_t>(fState.EndShape);
  s.WriteValue<double>(fState.Curve);
  s.WriteValue<uint8_t>(fState.IsRuler ? 1 : 0);
  s.WriteValue<uint8_t>(fState.RulerUnits);
  s.WriteValue<double>(fState.LabelHorzMargin);
  s.WriteValue<double>(fState.LabelVertMargin);
  s.WriteValue<uint8_t>(fState.TextOverflow);
  for (const TDPoint& p : fState.Points) {
    s.WriteValue<double>(p.X);
    s.WriteValue<double>(p.Y);
  }
  s.WriteValue<int32_t>(fState.Offset.Left);
  s.WriteValue<int32_t>(fState.Offset.Top);
  s.WriteValue<int32_t>(fState.Offset.Right);
  s.WriteValue<int32_t>(fState.Offset.Bottom);
  EndRecord(&s, start);
  // Measured after EndRecord from the start of the record, so it covers the common part as well as
  // this kind's fields.
  fLayerSize = int32_t(s.Position() - start);
}

void TVXLineLayer::LoadKindFromStream(KindRecordBounds& Part, int32_t v) {
  // Everything is read into locals first and assigned at the end. If a read throws on a damaged or
  // short record, the layer's own fields in fState keep their old values.
  const TColor lineColor = Part.i32();
  const int32_t lineWidth = Part.i32();
  const TColor shapeFill = Part.i32();
  TFont font;
  Part.font(font);
  const std::string text = Part.wideText();
  // The second argument is the highest ordinal of the enumeration. It has to be raised when a
  // value is added at the end, here and in SetKindProperty.
  const auto alignment = TVXAlignment(storedOrdinal(Part.u8(), vxjJustify));
  const auto position = TVXLineLabelPos(storedOrdinal(Part.u8(), vxlpAutoBelow));
  const auto shape = TVXShape(storedOrdinal(Part.u8(), vxsTag2Down));
  const bool readOnly = Part.u8() != 0;
  const int32_t shapeSize = Part.i32();
  const auto startShape = TVXLineEndShape(storedOrdinal(Part.u8(), vxesDot));
  const auto endShape = TVXLineEndShape(storedOrdinal(Part.u8(), vxesDot));
  double curve = 0;
  // Which bytes follow depends on the version. From 9000 on there is the curve and nothing to
  // skip; 7002 to 8999 skip 8 + 1 = 9 bytes, 7001 skips 8 + 8 + 1 = 17, and older ones skip 16.
  // The reads after this point rely on these sums.
  if (v >= 9000) curve = Part.f64();
  if (v <= 7001) Part.skip(8);
  if (v < 9000) Part.skip(8);
  if (v >= 7001 && v < 9000) Part.skip(1);
  bool isRuler = false;
  TVXUnits units = vxuPixels;
  // Fields that an older record lacks keep the defaults set just before: no ruler, pixels, no
  // margins, truncated text.
  if (v >= 7004) {
    isRuler = Part.u8() != 0;
    units = TVXUnits(storedOrdinal(Part.u8(), vxuMiles));
  }
  double hMargin = 0, vMargin = 0;
  TVXTextOverflow overflow = vxoTruncate;
  if (v >= 8000) {
    hMargin = Part.f64();
    vMargin = Part.f64();
    overflow = TVXTextOverflow(storedOrdinal(Part.u8(), vxoHide));
  }
  std::array<TDPoint, 2> points{};
  TRect offset{};
  if (v >= 9000) {
    for (TDPoint& p : points) {
      p.X = Part.f64();
      p.Y = Part.f64();
    }
    offset.Left = Part.i32();
    offset.Top = Part.i32();
    offset.Right = Part.i32();
    offset.Bottom = Part.i32();
  } else {
    // Records before 9000 hold no points. The line is rebuilt from the box and the angle, rounded
    // to whole degrees, that the common part has already loaded, so that part must be read first.
    const TRect box{roundInt(fPosX), roundInt(fPosY), roundInt(fPosX + fResizedWidth),
                    roundInt(fPosY + fResizedHeight)};
    const std::array<double, 4> ends = linePointsInRect(box, double(Round(fRotate)));
    // For an empty box there is no border to meet, and the corners of the stored box serve as the
    // ends.
    if (ends[0] == -1 && ends[1] == -1 && ends[2] == -1 && ends[3] == -1)
      points = {TDPoint{fPosX, fPosY}, TDPoint{fPosX + fResizedWidth, fPosY + fResizedHeight}};
    else
      points = {TDPoint{ends[0], ends[1]}, TDPoint{ends[2], ends[3]}};
  }

  fState.LineColor = lineColor;
  fState.LineWidth = lineWidth;
  fState.LineFillColor = shapeFill;
  fState.LabelFont->Assign(&font);
  fState.LabelText = text;
  fState.LabelAlignment = alignment;
  fState.LabelPosition = position;
  fState.LabelShape = shape;
  fState.ReadOnly = readOnly;
  fState.ShapeSize = shapeSize;
  fState.StartShape = startShape;
  fState.EndShape = endShape;
  fState.Curve = curve < -8 || curve > 8 ? 0 : curve;
  fState.IsRuler = isRuler;
  fState.RulerUnits = units;
  fState.LabelHorzMargin = hMargin;
  fState.LabelVertMargin = vMargin;
  fState.TextOverflow = overflow;
  // The points are stored directly because a setter would report a change for each field while the
  // layer is only partly loaded.
  fState.Points = points;
  fState.Offset = offset;
  // A rotation still waiting belonged to the line that was just replaced; left in place, it would
  // turn the loaded one at the next render.
  fState.PendingRotate = false;
  // The placed label and shapes are not part of the record, so they have to be measured anew even
  // when the padding was stored.
  fUpdatePending = true;
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXLineLayer::AssignKind(TVXLayer* Source) {
  // A source of another kind has no line data to offer, so this part does nothing for it.
  auto* src = dynamic_cast<TVXLineLayer*>(Source);
  if (!src) return;
  fState = src->fState;
  fUpdatePending = true;
}

void TVXLineLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXLineLayer*>(Other);
  if (!o) return;
  std::swap(fState, o->fState);
  // The placed geometry lies outside fState and stays with its layer, so after the swap it fits
  // neither line until both are measured.
  fUpdatePending = o->fUpdatePending = true;
}

// ---- properties by key -------------------------------------------------------------

void TVXLineLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  add("VXLP_LineColor", propertyColorText(fState.LineColor));
  add("VXLP_LineWidth", propertyText(fState.LineWidth));
  add("VXLP_LineFillColor", propertyColorText(fState.LineFillColor));
  addFontProperties(Props, *fState.LabelFont);
  // Line breaks are encoded because each property takes one line of the list; SetKindProperty
  // decodes them.
  add("VXLP_LabelText", encodeLineBreaks(fState.LabelText));
  add("VXLP_LabelPosition", propertyText(int32_t{fState.LabelPosition}));
  add("VXLP_LabelAlignment", propertyText(int32_t{fState.LabelAlignment}));
  add("VXLP_TextOverflow", propertyText(int32_t{fState.TextOverflow}));
  add("VXLP_LineEndShape", propertyText(int32_t{fState.EndShape}));
  add("VXLP_LineShapeSize", propertyText(fState.ShapeSize));
  add("VXLP_LineStartShape", propertyText(int32_t{fState.StartShape}));
  add("VXLP_LineCurve", propertyText(fState.Curve));
  // The points are rounded to whole pixels here, whereas the stream record keeps their fractions.
  const TPoint p0 = LinePoint1(), p1 = LinePoint2();
  add("VXLP_LinePoints", Format("%d,%d,%d,%d", {p0.X, p0.Y, p1.X, p1.Y}));
  add("VXLP_IsRuler", propertyText(fState.IsRuler));
  add("VXLP_RulerUnits", propertyText(int32_t{fState.RulerUnits}));
}

// Values go through the setters, so each change is reported and remeasured as if made in code.
// Font keys are tried first, and a key that nothing recognises returns false.
bool TVXLineLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (setFontProperty(*fState.LabelFont, Key, Value)) return true;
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
    // Accepted here but not listed by GetKindProperties, since the length follows from the points.
    SetLineLength(propertyInt(Value));
  } else if (SameText(Key, "VXLP_LinePoints")) {
    // All four numbers convert before the line changes.
    std::string rest = Value + ",";
    // The comma added to the text gives the last number an end like the others. "1,2,3" runs out
    // at the fourth search and throws; numbers after the fourth are ignored.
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
    // An action and not a stored value: the text passed with this key is not looked at.
    SizeToFit();
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
