/*
 * Keeps an angle as three points in thousandths of a frame, with the vertex at index 1, and
 * measures, turns, draws, exports and stores it. The frame's position and size are in bitmap
 * pixels, so moving or resizing the layer changes the frame and leaves the stored points alone.
 * Changes to points, font or frame set fUpdatePending; the next rendering, or Update, then refits
 * the frame to the points and measures the padding that label and line width need. Code that reads
 * the padding or label position must therefore call Update first, as the SVG, PDF and stream
 * writers do. The setters for the angles turn one arm about the vertex and go through SetPoints,
 * which drops the cached arm lengths unless the caller puts them back.
 */
#include "layers/angle_layer.h"

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "docwriters/pdf_document.h"
#include "foundation/fitting.h"
#include "foundation/number_texts.h"
#include "foundation/plane_geometry.h"
#include "foundation/point_rotation.h"
#include "foundation/polygon_geometry.h"
#include "foundation/stream_records.h"
#include "layers/kind_support.h"
#include "layers/layer_property_values.h"
#include "layers/svg_export.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

using namespace detail;

namespace {

// Only X is looked at, so the marker in X alone makes a point unset, whatever Y holds.
bool unset(const TPoint& P) { return P.X <= kLayerUnsetPoint; }

double normalised(double a) {
  VXNormalizeAngle360(a);
  return a;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXAngleLayer::TVXAngleLayer(IVXLayerViewer* Owner) : TVXLayer(Owner) {
  // The font handler is attached after the defaults have set the font, and fUpdating is cleared
  // last, because fontChanged ignores events while that flag is set.
  fKind = vxlkAngle;
  SetDefaults();
  setKindDefaults();
  fResizedWidth = fResizedHeight = 100;
  fState.RealPosX = fState.RealPosY = 0;
  fState.RealWidth = fState.RealHeight = 100;
  fState.Line1Len = fState.Line2Len = 0;
  fState.TextDrawPos = TPoint{};
  fState.LabelFont->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

// Delegating to the first constructor puts the defaults and the font handler in place before the
// template's values are copied over them.
TVXAngleLayer::TVXAngleLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer) : TVXAngleLayer(Owner) {
  Assign(TemplateLayer);
}

TVXAngleLayer::~TVXAngleLayer() {
  // The handler captures this, so it is detached before the members go; the flag makes fontChanged
  // return early in the meantime.
  fUpdating = true;
  fState.LabelFont->OnChange = nullptr;
}

void TVXAngleLayer::setKindDefaults() {
  setLabelFont(*fState.LabelFont, "Arial", 12);
  fBorderColor = clBlack;
  fBorderWidth = 1;
  // The vertex is at the bottom left, with one arm up and one to the right: 90 degrees in the
  // square default frame. The points span 0 to 1000 on both axes, so normaliseFrame leaves this
  // frame as it is.
  fState.Points = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  fState.LabelText = "%s\u00B0";
  fState.LabelDecimalPlaces = 1;
  fState.AngleMode = vxaNormal;
  fState.Offset = TRect{};
  fAspectRatioLocked = true;
  fUpdatePending = true;
  fState.WasRotate = 0;
}

// Another font changes the label's extent, so the padding has to be measured again and not just
// redrawn.
void TVXAngleLayer::fontChanged() {
  if (fUpdating) return;
  fUpdatePending = true;
  LayerChange(true);
}

// The cached arm lengths belong to the old points and are dropped here. InvertAngle and turnArm
// need them to survive, so they save them before SetPoints and restore them afterwards.
void TVXAngleLayer::pointsChanged() {
  fUpdatePending = true;
  fState.Line1Len = fState.Line2Len = 0;
  LayerChange(true);
}

// ---- points ------------------------------------------------------------------------

int32_t TVXAngleLayer::PointCount() const {
  // Counting stops at the first gap: with point 0 unset the result is 0 even if points 1 and 2 are
  // set.
  int32_t n = 0;
  while (n < 3 && !unset(fState.Points[size_t(n)])) ++n;
  return n;
}

void TVXAngleLayer::Clear() {
  // The frame keeps its position and size, so points given later in another point base are still
  // converted against it.
  for (TPoint& p : fState.Points) p = TPoint{kLayerUnsetPoint, kLayerUnsetPoint};
  fState.Line1Len = fState.Line2Len = 0;
}

// Gives the unrounded bitmap position. With RealPosX 50 and RealWidth 200, a stored X of 250 lies
// at 50 + 250 * 200 / 1000 = 100. Neither the index nor the unset marker is tested, so callers
// make sure that the point exists.
TDPoint TVXAngleLayer::bitmapPoint(int32_t Index) const {
  const TPoint& p = fState.Points[size_t(Index)];
  return TDPoint{fState.RealPosX + p.X * fState.RealWidth / 1000, fState.RealPosY + p.Y * fState.RealHeight / 1000};
}

void TVXAngleLayer::SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase) {
  if (Points.size() != 3) throw EVXException("Invalid Points array size");
  for (size_t i = 0; i < 3; ++i) {
    TPoint p = Points[i];
    // An unset point is stored untouched, because scaling would turn its marker into an ordinary
    // coordinate. Converted points may fall outside 0 to 1000; normaliseFrame brings them back by
    // growing the frame.
    if (!unset(p)) ConvertPointBase(p.X, p.Y, PointBase, vxpbRange, fState.RealPosX, fState.RealPosY, fState.RealWidth, fState.RealHeight);
    fState.Points[i] = p;
  }
  pointsChanged();
}

void TVXAngleLayer::SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index > 2) throw EVXException("Invalid Points array index");
  TPoint p{X, Y};
  ConvertPointBase(p.X, p.Y, PointBase, vxpbRange, fState.RealPosX, fState.RealPosY, fState.RealWidth, fState.RealHeight);
  if (SnapAngles) {
    // An arm end snaps relative to the vertex. The vertex itself snaps relative to point 0, which
    // is the point placed before it.
    const size_t fixed = Index == 1 ? 0 : 1;
    if (!unset(fState.Points[fixed])) SnapToRotateStep(fState.Points[fixed], p, fState.RealWidth, fState.RealHeight);
  }
  fState.Points[size_t(Index)] = p;
  pointsChanged();
}

TDPoint TVXAngleLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  if (Index < 0 || Index > 2) throw EVXException("Invalid object index");
  double x = fState.Points[size_t(Index)].X, y = fState.Points[size_t(Index)].Y;
  ConvertPointBase(x, y, vxpbRange, PointBase, fState.RealPosX, fState.RealPosY, fState.RealWidth, fState.RealHeight);
  return TDPoint{x, y};
}

// Rounds to whole units of the requested base, so a trip to bitmap pixels and back through
// SetPoints can shift a point slightly.
void TVXAngleLayer::GetPointEx(std::array<TPoint, 3>& Pts, TVXPointBase PointBase) const {
  for (int32_t i = 0; i < 3; ++i) {
    const TDPoint p = GetPointEx(i, PointBase);
    Pts[size_t(i)] = TPoint{roundInt(p.X), roundInt(p.Y)};
  }
}

TPoint TVXAngleLayer::GetPointR(int32_t Index) const {
  const TDPoint p = GetPointEx(Index, vxpbRange);
  return TPoint{roundInt(p.X), roundInt(p.Y)};
}

void TVXAngleLayer::SetPointR(int32_t Index, const TPoint& Pt) { SetPoints(Index, Pt.X, Pt.Y, vxpbRange, false); }

void TVXAngleLayer::InvertAngle() {
  if (PointCount() < 3) return;
  // SetPoints zeroes both lengths, so they are read first and put back crosswise, each staying
  // with the arm it was measured on.
  const double l1 = fState.Line1Len, l2 = fState.Line2Len;
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  std::swap(pts[0], pts[2]);
  SetPoints(pts, vxpbBitmap);
  fState.Line1Len = l2;
  fState.Line2Len = l1;
}

// ---- angles ------------------------------------------------------------------------

double TVXAngleLayer::StartAngle() const {
  // Two points are enough for the first arm's direction. It is taken in bitmap pixels, because
  // range units are distorted when the frame is not square: in a 200 by 100 frame an arm of 1000
  // by 1000 units is 200 by 100 pixels, about 26.6 degrees from the horizontal and not 45.
  if (PointCount() < 2) return 0;
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(0);
  return normalised(VXRadToDeg(VXCalcLineAngle(v.X, v.Y, p.X, p.Y)));
}

double TVXAngleLayer::EndAngle() const {
  if (PointCount() < 3) return 0;
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(2);
  return normalised(VXRadToDeg(VXCalcLineAngle(v.X, v.Y, p.X, p.Y)));
}

// Uses the law of cosines on the pixel distances. The default points in a 100 by 100 frame give a
// = b = 100 and c2 = 20000, so the cosine is 0 and the angle 90; vxaInverted turns that into 270.
double TVXAngleLayer::SweepAngle() const {
  if (PointCount() < 3) return 0;
  const TDPoint p0 = bitmapPoint(0), v = bitmapPoint(1), p2 = bitmapPoint(2);
  double a = std::hypot(p0.X - v.X, p0.Y - v.Y), b = std::hypot(p2.X - v.X, p2.Y - v.Y);
  const double c2 = (p0.X - p2.X) * (p0.X - p2.X) + (p0.Y - p2.Y) * (p0.Y - p2.Y);
  // An arm of no length would divide by zero. With both ends on the vertex the cosine becomes (1 +
  // 1 - 0) / 2 = 1 and the angle 0.
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  const double cosine = (a * a + b * b - c2) / (2 * a * b);
  // Collinear arms pointing apart measure exactly 180 (the stored points
  // are whole range units, so the test is exact).
  const TPoint &r0 = fState.Points[0], &r1 = fState.Points[1], &r2 = fState.Points[2];
  // The differences are taken as doubles so that large coordinates cannot overflow a 32-bit
  // product. Scaling the axes keeps straight lines straight, so a zero cross product in range
  // units means collinear arms in pixels too.
  const double ax = double(r0.X) - r1.X, ay = double(r0.Y) - r1.Y;
  const double bx = double(r2.X) - r1.X, by = double(r2.Y) - r1.Y;
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  // Rounding can push the cosine just past -1 or 1, where acos gives no number. Those cases are
  // settled without it: 180 at the low end, and this initial 0 at the high end.
  double angle = 0;
  if (cosine <= -1 || (cross == 0 && dot < 0))
    angle = 180;
  else if (cosine < 1)
    angle = VXRadToDeg(std::acos(cosine));
  // The angle is between 0 and 180 here. For 70 degrees vxaInverted and vxaLargeOnly give 290,
  // while vxaSmallOnly gives 70; at exactly 180 all modes agree.
  switch (fState.AngleMode) {
    case vxaInverted: return 360 - angle;
    case vxaSmallOnly: return angle > 180 ? 360 - angle : angle;
    case vxaLargeOnly: return angle < 180 ? 360 - angle : angle;
    default: return angle;
  }
}

void TVXAngleLayer::turnArm(int32_t Index, double Angle, double& Length) {
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(Index);
  // Length refers to Line1Len or Line2Len, and below 1 it counts as not cached. Reusing the first
  // measured length keeps an arm from growing or shrinking as each turn rounds its end to whole
  // pixels.
  if (Length < 1) Length = std::hypot(p.X - v.X, p.Y - v.Y);
  // Read only after the line above, since that may just have filled one of these two; SetPoints
  // below clears both.
  const double l1 = fState.Line1Len, l2 = fState.Line2Len;
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  const TPoint vertex{roundInt(v.X), roundInt(v.Y)};
  pts[size_t(Index)] = VXPointAtAngle(vertex, Length, Angle);
  SetPoints(pts, vxpbBitmap);
  fState.Line1Len = l1;
  fState.Line2Len = l2;
}

void TVXAngleLayer::SetStartAngle(double Value) {
  if (!std::isfinite(Value)) return;
  // A layer without a first arm gets a vertical one to turn, which also supplies the vertex that
  // turnArm needs.
  if (PointCount() < 2) {
    fState.Points[0] = TPoint{0, 0};
    fState.Points[1] = TPoint{0, 1000};
  }
  turnArm(0, Value, fState.Line1Len);
}

void TVXAngleLayer::SetEndAngle(double Value) {
  if (!std::isfinite(Value)) return;
  // The second arm cannot be turned without all three points, so an unfinished angle is replaced
  // as a whole by the default one.
  if (PointCount() < 3) fState.Points = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  turnArm(2, Value, fState.Line2Len);
}

void TVXAngleLayer::SetSweepAngle(double Value) {
  if (!std::isfinite(Value)) return;
  // Undoes the mapping of SweepAngle to get the plain angle between the arms. With vxaInverted a
  // Value of 270 becomes 90, which SweepAngle then reports as 270 again.
  switch (fState.AngleMode) {
    case vxaInverted: Value = 360 - Value; break;
    case vxaSmallOnly: if (Value > 180) Value = 360 - Value; break;
    case vxaLargeOnly: if (Value < 180) Value = 360 - Value; break;
    default: break;
  }
  // The first arm stays and the second is turned to the start plus the sweep. A start of 350 and a
  // sweep of 20 give 370, which wraps to 10.
  double end = StartAngle() + Value;
  if (end >= 360) end -= 360;
  SetEndAngle(end);
}

// Alternative selects the first arm, otherwise the second one is meant; SetUIRotateChange makes
// the same choice.
double TVXAngleLayer::GetUIRotateValue(bool Alternative) { return Alternative ? StartAngle() : EndAngle(); }

void TVXAngleLayer::SetUIRotateChange(double Change, bool Alternative) {
  if (Alternative)
    SetStartAngle(StartAngle() + Change);
  else
    SetEndAngle(EndAngle() + Change);
}

void TVXAngleLayer::KindRotated(double NewRotate) {
  // NewRotate is the total rotation, so only the step since the last call is applied: from 30 to
  // 45 both arms turn by 15. The new total is recorded even with fewer than three points, so the
  // skipped step is not made up later.
  const double change = NewRotate - fState.WasRotate;
  fState.WasRotate = NewRotate;
  if (PointCount() < 3) return;
  // Both directions are read before either arm moves, because SetStartAngle rounds all the points
  // to whole pixels and could shift the second direction.
  const double start = StartAngle(), end = EndAngle();
  SetStartAngle(start + change);
  SetEndAngle(end + change);
}

// Uses the points' frame without padding. A loaded frame may have a height of 0, and the answer is
// then 0 instead of a division.
double TVXAngleLayer::PreferredAspectRatio() { return fState.RealHeight > 0 ? fState.RealWidth / fState.RealHeight : 0; }

// ---- appearance --------------------------------------------------------------------

void TVXAngleLayer::SetLabelFont(TFont* Value) {
  // The attributes are copied into the layer's own font object, so the caller keeps Value. Null
  // and the layer's own font are ignored.
  if (Value && Value != fState.LabelFont.get()) fState.LabelFont->Assign(Value);
}

void TVXAngleLayer::SetLabelText(const std::string& Value) {
  if (Value == fState.LabelText) return;
  fState.LabelText = Value;
  LayerChange(true);
}

void TVXAngleLayer::SetLabelDecimalPlaces(int32_t Value) {
  if (Value == fState.LabelDecimalPlaces) return;
  fState.LabelDecimalPlaces = Value;
  LayerChange(true);
}

void TVXAngleLayer::SetAngleMode(TVXAngleMode Value) {
  if (Value == fState.AngleMode) return;
  fState.AngleMode = Value;
  LayerChange(true);
}

// Builds the label for the description, SVG and PDF; drawCore hands the format and the decimals to
// VXDrawLayerAngle instead. The stored number of decimals is unrestricted and is limited to 0 to
// 18 only here.
std::string TVXAngleLayer::labelFor(double Angle) const {
  const std::string value = VXFloatToStrDecimals(std::clamp(fState.LabelDecimalPlaces, 0, 18), true, Angle);
  try {
    return Format(fState.LabelText, {value});
  } catch (const std::exception&) {
    // A label that is no format of one text shows as it stands.
    return fState.LabelText;
  }
}

std::string TVXAngleLayer::GetDescription() { return labelFor(SweepAngle()); }

// ---- box ---------------------------------------------------------------------------

void TVXAngleLayer::KindMoved(int32_t dx, int32_t dy) {
  // The points are relative to the frame, so moving the frame moves them all.
  fState.RealPosX += dx;
  fState.RealPosY += dy;
  fUpdatePending = true;
}

void TVXAngleLayer::KindResized(int32_t dw, int32_t dh) {
  // Pending points may still lie outside the frame. Update fits the frame around them first, so
  // that dw and dh are added to the size the layer really has.
  Update();
  fState.RealWidth = std::max(1.0, fState.RealWidth + dw);
  fState.RealHeight = std::max(1.0, fState.RealHeight + dh);
  // The cached lengths are in pixels and no longer fit once the frame is stretched.
  fState.Line1Len = fState.Line2Len = 0;
  fUpdatePending = true;
}

// Makes the frame the bounding box of the set points without moving them on the bitmap. With
// RealWidth 100 and X from -500 to 1000 the width becomes 150, RealPosX goes down by 50, and the
// points are then spread over 0 to 1000 again.
void TVXAngleLayer::normaliseFrame() {
  const int32_t n = PointCount();
  if (n == 0) return;
  int32_t minX = fState.Points[0].X, maxX = minX, minY = fState.Points[0].Y, maxY = minY;
  for (int32_t i = 1; i < n; ++i) {
    minX = std::min(minX, fState.Points[size_t(i)].X);
    maxX = std::max(maxX, fState.Points[size_t(i)].X);
    minY = std::min(minY, fState.Points[size_t(i)].Y);
    maxY = std::max(maxY, fState.Points[size_t(i)].Y);
  }
  // Points that already fill the frame are left alone, which spares them another rounding.
  if (minX == 0 && maxX == 1000 && minY == 0 && maxY == 1000) return;
  // The old size is kept in w and h, because the shift of the position below must use it after
  // RealWidth and RealHeight have changed.
  const double w = std::max(1.0, fState.RealWidth), h = std::max(1.0, fState.RealHeight);
  // A single point or a straight upright angle has no width; one pixel is the least, so the frame
  // stays usable for scaling.
  fState.RealWidth = std::max(1.0, (double(maxX) - minX) / 1000 * w);
  fState.RealHeight = std::max(1.0, (double(maxY) - minY) / 1000 * h);
  fState.RealPosX += minX / 1000.0 * w;
  fState.RealPosY += minY / 1000.0 * h;
  // The fit works on a copy and only the first n points are written back, so points from the first
  // unset one on keep their stored values.
  std::array<TPoint, 3> pts = fState.Points;
  VXFitPointsToRect(pts, n, 0, 0, 1000, 1000, false);
  for (int32_t i = 0; i < n; ++i) fState.Points[size_t(i)] = pts[size_t(i)];
}

// ---- drawing -----------------------------------------------------------------------

void TVXAngleLayer::drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha,
                             uint8_t Purpose) {
  if (CW < 1) CW = Width();
  if (CH < 1) CH = Height();
  // Purposes other than view and copy need only a canvas to measure text on. They get a local
  // bitmap of one pixel, and Dest is left alone.
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas =
      drawing ? prepareKindTarget(Dest, CW, CH, EnableAlpha) : prepareKindTarget(measureTarget, 1, 1, false);
  const double sx = double(CW) / Width(), sy = double(CH) / Height();
  std::array<TPoint, 3> pts{};
  for (size_t i = 0; i < 3; ++i) {
    if (unset(fState.Points[i])) {
      pts[i] = fState.Points[i];
      continue;
    }
    // The padding is added before scaling, as the target covers the whole box. X 500 in a frame
    // 200 wide with a left padding of 10, drawn at double size, lands at (100 + 10) * 2 = 220.
    pts[i] = TPoint{roundInt((fState.Points[i].X * fState.RealWidth / 1000 + fState.Offset.Left) * sx),
                    roundInt((fState.Points[i].Y * fState.RealHeight / 1000 + fState.Offset.Top) * sy)};
  }
  // A point after an unset one is not drawn.
  for (size_t i = size_t(PointCount()); i < 3; ++i) pts[i] = TPoint{kLayerUnsetPoint, kLayerUnsetPoint};
  // The drawing routine gets a copy, so a view or copy at another scale does not disturb the
  // measured position.
  TPoint textPos = fState.TextDrawPos;
  TRect occupied{};
  VXDrawLayerAngle(canvas, pts, sx, sy, fBorderColor, fBorderWidth, fState.AngleMode, fState.LabelText, fState.LabelDecimalPlaces,
                   fState.LabelFont.get(), fAntiAlias, fAntiAlias && !FastDrawing, textPos, fDrawnPoints, Purpose,
                   occupied);
  // The padding was zeroed for this pass, so occupied is relative to the bare frame. In a frame
  // 100 wide, Left -12 and Right 130 give paddings of 12 and 30.
  if (Purpose == kLayerDrawMeasure) {
    fState.Offset.Left = std::max(0, std::abs(occupied.Left));
    fState.Offset.Top = std::max(0, std::abs(occupied.Top));
    fState.Offset.Right = std::max(0, roundInt(occupied.Right - fState.RealWidth));
    fState.Offset.Bottom = std::max(0, roundInt(occupied.Bottom - fState.RealHeight));
    // The label sat at the vertex of a frame without padding; it is kept
    // relative to the frame.
    fState.TextDrawPos = textPos;
    // Set after the padding, because WidthD and HeightD include it.
    fResizedWidth = WidthD();
    fResizedHeight = HeightD();
  }
}

void TVXAngleLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                   bool EnableAlpha, bool, uint8_t Purpose, bool) {
  // Pending measuring comes first for every purpose, since Width and Height depend on it. The
  // order matters: the frame is fitted, the old padding removed so that it is not counted again,
  // then the new one is measured. The flag is cleared last, so an exception leaves the measuring
  // pending.
  if (fUpdatePending) {
    normaliseFrame();
    fState.Offset = TRect{};
    drawCore(Dest, Width(), Height(), FastDrawing, false, kLayerDrawMeasure);
    fUpdatePending = false;
  }
  // These purposes want only the updated measurements, so Dest is not touched.
  if (Purpose == kLayerDrawSizeToContent || Purpose == kLayerDrawMeasure) return;
  drawCore(Dest, CreateWidth, CreateHeight, FastDrawing, EnableAlpha, Purpose);
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

void TVXAngleLayer::Update() {
  if (!fUpdatePending) return;
  // The measuring purpose returns before anything is drawn to scratch; the deletes cover a bitmap
  // that might have been created for it.
  TVXBitmap* scratch = nullptr;
  try {
    RenderToBitmap(scratch, roundInt(WidthD()), roundInt(HeightD()), false, false, false, kLayerDrawMeasure, false);
  } catch (...) {
    delete scratch;
    throw;
  }
  delete scratch;
}

void TVXAngleLayer::CopyToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                                 bool UseDisplayAR) {
  RenderToBitmap(Dest, CreateWidth, CreateHeight, ViewFastOutput(), EnableAlpha, UseDisplayAR, kLayerDrawCopy,
                 false);
}

// ---- SVG and PDF -------------------------------------------------------------------

std::string TVXAngleLayer::GetAsSVG() {
  if (PointCount() < 3) return std::string();
  // The frame and TextDrawPos used below are right only after measuring.
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  std::string svg = VXSVGLine(pts[1], pts[0], fBorderWidth, fBorderColor, alpha);
  svg += VXSVGLine(pts[1], pts[2], fBorderWidth, fBorderColor, alpha);
  const std::string text = labelFor(SweepAngle());
  if (!text.empty()) {
    // The text element's box starts at the label position.
    const int32_t x = roundInt(fState.RealPosX + fState.TextDrawPos.X), y = roundInt(fState.RealPosY + fState.TextDrawPos.Y);
    // The box width is a generous estimate, the font height for each byte of text: 6 bytes at
    // height 16 give 96. It is kept at 1 or more.
    svg += VXSVGText(text, fState.LabelFont.get(), x, y, std::max(1, std::abs(fState.LabelFont->Height()) * int32_t(text.size())),
                     std::abs(fState.LabelFont->Height()) + 1, vxjLeft, vxlTop, 0, TPoint{}, 0, alpha);
  }
  return svg;
}

bool TVXAngleLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest || PointCount() < 3) return false;
  Update();
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  // Shifts by the offset, scales, then adds the margin. With ox 10, s 0.5 and m 20, an x of 100
  // lands at 75. Line widths and font size are scaled by s as well.
  auto map = [&](double x, double y) { return TDPoint{(x + ox) * s + m, (y + oy) * s + m}; };
  const TDPoint p0 = bitmapPoint(0), v = bitmapPoint(1), p2 = bitmapPoint(2);
  Dest->AddLinePath(std::vector<TDPoint>{map(v.X, v.Y), map(p0.X, p0.Y)}, fBorderColor, fBorderWidth * s, fOpacity,
                    vxpdfButtCaps, false, clNone, fOpacity);
  Dest->AddLinePath(std::vector<TDPoint>{map(v.X, v.Y), map(p2.X, p2.Y)}, fBorderColor, fBorderWidth * s, fOpacity,
                    vxpdfButtCaps, false, clNone, fOpacity);
  const std::string text = labelFor(SweepAngle());
  if (!text.empty()) {
    const TDPoint t = map(fState.RealPosX + fState.TextDrawPos.X, fState.RealPosY + fState.TextDrawPos.Y);
    Dest->AddText(t.X, t.Y, text, pdfFontSize(*fState.LabelFont, s), fState.LabelFont.get(), 0, fOpacity);
  }
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXAngleLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  // The measured box is copied to the base fields before the common part is written, so that the
  // record describes the box with its current padding.
  Update();
  fPosX = PosXD();
  fPosY = PosYD();
  fResizedWidth = WidthD();
  fResizedHeight = HeightD();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  // LoadKindFromStream reads these values in the same order and widths, so a change here needs the
  // same change there.
  VXSaveFontToStream(&s, fState.LabelFont.get());
  VXWriteWideStringToStream(&s, fState.LabelText);
  s.WriteValue<int32_t>(fState.LabelDecimalPlaces);
  s.WriteValue<uint8_t>(fState.AngleMode);
  for (const TPoint& p : fState.Points) {
    s.WriteValue<int32_t>(p.X);
    s.WriteValue<int32_t>(p.Y);
  }
  s.WriteValue<double>(fState.RealPosX);
  s.WriteValue<double>(fState.RealPosY);
  s.WriteValue<double>(fState.RealWidth);
  s.WriteValue<double>(fState.RealHeight);
  s.WriteValue<double>(fState.WasRotate);
  s.WriteValue<int32_t>(fState.Offset.Left);
  s.WriteValue<int32_t>(fState.Offset.Top);
  s.WriteValue<int32_t>(fState.Offset.Right);
  s.WriteValue<int32_t>(fState.Offset.Bottom);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXAngleLayer::LoadKindFromStream(KindRecordBounds& Part, int32_t v) {
  if (v < 8005) throw EVXException("Unexpected version");
  // Everything is read into locals first. A record that ends early throws before fState is
  // touched, so the layer keeps its former angle.
  TFont font;
  Part.font(font);
  const std::string text = Part.wideText();
  const int32_t decimals = Part.i32();
  const auto mode = TVXAngleMode(storedOrdinal(Part.u8(), vxaLargeOnly));
  std::array<TPoint, 3> pts;
  for (TPoint& p : pts) {
    p.X = Part.i32();
    p.Y = Part.i32();
  }
  // Holds the frame's left, top, width and height, then WasRotate, in the order they were saved.
  double frame[5];
  for (double& d : frame) d = Part.f64();
  TRect offset;
  offset.Left = Part.i32();
  offset.Top = Part.i32();
  offset.Right = Part.i32();
  offset.Bottom = Part.i32();
  fState.LabelFont->Assign(&font);
  fState.LabelText = text;
  fState.LabelDecimalPlaces = decimals;
  fState.AngleMode = mode;
  fState.Points = pts;
  fState.RealPosX = frame[0];
  fState.RealPosY = frame[1];
  // Negative sizes become 0; normaliseFrame and the ratio cope with that value.
  fState.RealWidth = std::max(frame[2], 0.0);
  fState.RealHeight = std::max(frame[3], 0.0);
  fState.WasRotate = frame[4];
  fState.Offset = offset;
  fUpdatePending = true;
  fState.Line1Len = fState.Line2Len = 0;
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXAngleLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXAngleLayer*>(Source);
  if (!src) return;
  fState = src->fState;
  // Measuring also depends on values outside fState, such as the border width and antialiasing, so
  // the copied padding is not relied on.
  fUpdatePending = true;
}

void TVXAngleLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXAngleLayer*>(Other);
  if (!o) return;
  std::swap(fState, o->fState);
  fUpdatePending = o->fUpdatePending = true;
}

// ---- properties by key -------------------------------------------------------------

void TVXAngleLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  addFontProperties(Props, *fState.LabelFont);
  add("VXLP_LabelText", encodeLineBreaks(fState.LabelText));
  std::string list;
  // Coordinates are written as stored, in range units; the default angle gives
  // "0,0,0,1000,1000,1000" once the last comma is removed.
  for (const TPoint& p : fState.Points) list += std::to_string(p.X) + "," + std::to_string(p.Y) + ",";
  list.pop_back();
  add("VXLP_AnglePoints", list);
  add("VXLP_AngleMode", propertyText(int32_t{fState.AngleMode}));
}

bool TVXAngleLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  // Font keys are tried first. A key that matches nothing returns false, which tells the caller
  // that it was not handled.
  if (setFontProperty(*fState.LabelFont, Key, Value)) return true;
  if (SameText(Key, "VXLP_LabelText")) {
    SetLabelText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_AnglePoints")) {
    // The added comma lets the last number end like the others. Six numbers are taken and further
    // ones ignored; "1,2,3" runs out at the fourth and throws. Parsing finishes before Clear, so a
    // bad list leaves the old points in place.
    std::string rest = Value + ",";
    std::array<TPoint, 3> pts;
    for (TPoint& p : pts) {
      for (int32_t* c : {&p.X, &p.Y}) {
        const std::size_t at = rest.find(',');
        if (at == std::string::npos) throw EConvertError("Too few points");
        *c = propertyInt(rest.substr(0, at));
        rest.erase(0, at + 1);
      }
    }
    Clear();
    SetPoints(pts, vxpbRange);
  } else if (SameText(Key, "VXLP_AngleMode")) {
    SetAngleMode(TVXAngleMode(propertyOrdinal(Value, vxaLargeOnly)));
  } else if (SameText(Key, "VXLP_StartAngle")) {
    SetStartAngle(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_EndAngle")) {
    SetEndAngle(propertyDouble(Value));
  } else if (SameText(Key, "VXLP_InvertAngle")) {
    InvertAngle();
  } else if (SameText(Key, "VXLP_IncreaseAngle")) {
    // The step applies to the angle as AngleMode shows it: with vxaInverted 270 plus 10 becomes
    // 280, which puts the arms 80 degrees apart.
    SetSweepAngle(SweepAngle() + propertyInt(Value));
  } else if (SameText(Key, "VXLP_DecreaseAngle")) {
    SetSweepAngle(SweepAngle() - propertyInt(Value));
  } else if (SameText(Key, "VXLP_PosX")) {
    fState.RealPosX = propertyInt(Value);
  } else if (SameText(Key, "VXLP_PosY")) {
    fState.RealPosY = propertyInt(Value);
  } else if (SameText(Key, "VXLP_Width")) {
    // At least one pixel, as the points are scaled by the frame's size.
    fState.RealWidth = std::max(1, propertyInt(Value));
  } else if (SameText(Key, "VXLP_Height")) {
    fState.RealHeight = std::max(1, propertyInt(Value));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
