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

bool unset(const TPoint& P) { return P.X <= kLayerUnsetPoint; }

double normalised(double a) {
  VXNormalizeAngle360(a);
  return a;
}

}  // namespace

// ---- construction ------------------------------------------------------------------

TVXAngleLayer::TVXAngleLayer(IVXLayerViewer* Owner) : TVXLayer(Owner), fLabelFont(std::make_unique<TFont>()) {
  fKind = vxlkAngle;
  SetDefaults();
  setKindDefaults();
  fResizedWidth = fResizedHeight = 100;
  fRealPosX = fRealPosY = 0;
  fRealWidth = fRealHeight = 100;
  fLine1Len = fLine2Len = 0;
  fTextDrawPos = TPoint{};
  fLabelFont->OnChange = [this](TObject*) { fontChanged(); };
  fUpdating = false;
}

TVXAngleLayer::TVXAngleLayer(IVXLayerViewer* Owner, TVXLayer* TemplateLayer) : TVXAngleLayer(Owner) {
  Assign(TemplateLayer);
}

TVXAngleLayer::~TVXAngleLayer() {
  fUpdating = true;
  fLabelFont->OnChange = nullptr;
}

void TVXAngleLayer::setKindDefaults() {
  setLabelFont(*fLabelFont, "Arial", 12);
  fBorderColor = clBlack;
  fBorderWidth = 1;
  fPoints = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  fLabelText = "%s\u00B0";
  fLabelDecimalPlaces = 1;
  fAngleMode = vxaNormal;
  fOffset = TRect{};
  fAspectRatioLocked = true;
  fUpdatePending = true;
  fWasRotate = 0;
}

void TVXAngleLayer::fontChanged() {
  if (fUpdating) return;
  fUpdatePending = true;
  LayerChange(true);
}

void TVXAngleLayer::pointsChanged() {
  fUpdatePending = true;
  fLine1Len = fLine2Len = 0;
  LayerChange(true);
}

// ---- points ------------------------------------------------------------------------

int32_t TVXAngleLayer::PointCount() const {
  int32_t n = 0;
  while (n < 3 && !unset(fPoints[size_t(n)])) ++n;
  return n;
}

void TVXAngleLayer::Clear() {
  for (TPoint& p : fPoints) p = TPoint{kLayerUnsetPoint, kLayerUnsetPoint};
  fLine1Len = fLine2Len = 0;
}

TDPoint TVXAngleLayer::bitmapPoint(int32_t Index) const {
  const TPoint& p = fPoints[size_t(Index)];
  return TDPoint{fRealPosX + p.X * fRealWidth / 1000, fRealPosY + p.Y * fRealHeight / 1000};
}

void TVXAngleLayer::SetPoints(std::span<const TPoint> Points, TVXPointBase PointBase) {
  if (Points.size() != 3) throw EVXException("Invalid Points array size");
  for (size_t i = 0; i < 3; ++i) {
    TPoint p = Points[i];
    if (!unset(p)) ConvertPointBase(p.X, p.Y, PointBase, vxpbRange, fRealPosX, fRealPosY, fRealWidth, fRealHeight);
    fPoints[i] = p;
  }
  pointsChanged();
}

void TVXAngleLayer::SetPoints(int32_t Index, int32_t X, int32_t Y, TVXPointBase PointBase, bool SnapAngles) {
  if (Index < 0 || Index > 2) throw EVXException("Invalid Points array index");
  TPoint p{X, Y};
  ConvertPointBase(p.X, p.Y, PointBase, vxpbRange, fRealPosX, fRealPosY, fRealWidth, fRealHeight);
  if (SnapAngles) {
    const size_t fixed = Index == 1 ? 0 : 1;
    if (!unset(fPoints[fixed])) SnapToRotateStep(fPoints[fixed], p, fRealWidth, fRealHeight);
  }
  fPoints[size_t(Index)] = p;
  pointsChanged();
}

TDPoint TVXAngleLayer::GetPointEx(int32_t Index, TVXPointBase PointBase) const {
  if (Index < 0 || Index > 2) throw EVXException("Invalid object index");
  double x = fPoints[size_t(Index)].X, y = fPoints[size_t(Index)].Y;
  ConvertPointBase(x, y, vxpbRange, PointBase, fRealPosX, fRealPosY, fRealWidth, fRealHeight);
  return TDPoint{x, y};
}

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
  const double l1 = fLine1Len, l2 = fLine2Len;
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  std::swap(pts[0], pts[2]);
  SetPoints(pts, vxpbBitmap);
  fLine1Len = l2;
  fLine2Len = l1;
}

// ---- angles ------------------------------------------------------------------------

double TVXAngleLayer::StartAngle() const {
  if (PointCount() < 2) return 0;
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(0);
  return normalised(VXRadToDeg(VXCalcLineAngle(v.X, v.Y, p.X, p.Y)));
}

double TVXAngleLayer::EndAngle() const {
  if (PointCount() < 3) return 0;
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(2);
  return normalised(VXRadToDeg(VXCalcLineAngle(v.X, v.Y, p.X, p.Y)));
}

double TVXAngleLayer::SweepAngle() const {
  if (PointCount() < 3) return 0;
  const TDPoint p0 = bitmapPoint(0), v = bitmapPoint(1), p2 = bitmapPoint(2);
  double a = std::hypot(p0.X - v.X, p0.Y - v.Y), b = std::hypot(p2.X - v.X, p2.Y - v.Y);
  const double c2 = (p0.X - p2.X) * (p0.X - p2.X) + (p0.Y - p2.Y) * (p0.Y - p2.Y);
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  const double cosine = (a * a + b * b - c2) / (2 * a * b);
  // Collinear arms pointing apart measure exactly 180 (the stored points
  // are whole range units, so the test is exact).
  const TPoint &r0 = fPoints[0], &r1 = fPoints[1], &r2 = fPoints[2];
  const double ax = double(r0.X) - r1.X, ay = double(r0.Y) - r1.Y;
  const double bx = double(r2.X) - r1.X, by = double(r2.Y) - r1.Y;
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  double angle = 0;
  if (cosine <= -1 || (cross == 0 && dot < 0))
    angle = 180;
  else if (cosine < 1)
    angle = VXRadToDeg(std::acos(cosine));
  switch (fAngleMode) {
    case vxaInverted: return 360 - angle;
    case vxaSmallOnly: return angle > 180 ? 360 - angle : angle;
    case vxaLargeOnly: return angle < 180 ? 360 - angle : angle;
    default: return angle;
  }
}

void TVXAngleLayer::turnArm(int32_t Index, double Angle, double& Length) {
  const TDPoint v = bitmapPoint(1), p = bitmapPoint(Index);
  if (Length < 1) Length = std::hypot(p.X - v.X, p.Y - v.Y);
  const double l1 = fLine1Len, l2 = fLine2Len;
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  const TPoint vertex{roundInt(v.X), roundInt(v.Y)};
  pts[size_t(Index)] = VXPointAtAngle(vertex, Length, Angle);
  SetPoints(pts, vxpbBitmap);
  fLine1Len = l1;
  fLine2Len = l2;
}

void TVXAngleLayer::SetStartAngle(double Value) {
  if (!std::isfinite(Value)) return;
  if (PointCount() < 2) {
    fPoints[0] = TPoint{0, 0};
    fPoints[1] = TPoint{0, 1000};
  }
  turnArm(0, Value, fLine1Len);
}

void TVXAngleLayer::SetEndAngle(double Value) {
  if (!std::isfinite(Value)) return;
  if (PointCount() < 3) fPoints = {TPoint{0, 0}, TPoint{0, 1000}, TPoint{1000, 1000}};
  turnArm(2, Value, fLine2Len);
}

void TVXAngleLayer::SetSweepAngle(double Value) {
  if (!std::isfinite(Value)) return;
  switch (fAngleMode) {
    case vxaInverted: Value = 360 - Value; break;
    case vxaSmallOnly: if (Value > 180) Value = 360 - Value; break;
    case vxaLargeOnly: if (Value < 180) Value = 360 - Value; break;
    default: break;
  }
  double end = StartAngle() + Value;
  if (end >= 360) end -= 360;
  SetEndAngle(end);
}

double TVXAngleLayer::GetUIRotateValue(bool Alternative) { return Alternative ? StartAngle() : EndAngle(); }

void TVXAngleLayer::SetUIRotateChange(double Change, bool Alternative) {
  if (Alternative)
    SetStartAngle(StartAngle() + Change);
  else
    SetEndAngle(EndAngle() + Change);
}

void TVXAngleLayer::KindRotated(double NewRotate) {
  const double change = NewRotate - fWasRotate;
  fWasRotate = NewRotate;
  if (PointCount() < 3) return;
  const double start = StartAngle(), end = EndAngle();
  SetStartAngle(start + change);
  SetEndAngle(end + change);
}

double TVXAngleLayer::PreferredAspectRatio() { return fRealHeight > 0 ? fRealWidth / fRealHeight : 0; }

// ---- appearance --------------------------------------------------------------------

void TVXAngleLayer::SetLabelFont(TFont* Value) {
  if (Value && Value != fLabelFont.get()) fLabelFont->Assign(Value);
}

void TVXAngleLayer::SetLabelText(const std::string& Value) {
  if (Value == fLabelText) return;
  fLabelText = Value;
  LayerChange(true);
}

void TVXAngleLayer::SetLabelDecimalPlaces(int32_t Value) {
  if (Value == fLabelDecimalPlaces) return;
  fLabelDecimalPlaces = Value;
  LayerChange(true);
}

void TVXAngleLayer::SetAngleMode(TVXAngleMode Value) {
  if (Value == fAngleMode) return;
  fAngleMode = Value;
  LayerChange(true);
}

std::string TVXAngleLayer::labelFor(double Angle) const {
  const std::string value = VXFloatToStrDecimals(std::clamp(fLabelDecimalPlaces, 0, 18), true, Angle);
  try {
    return Format(fLabelText, {value});
  } catch (const std::exception&) {
    // A label that is no format of one text shows as it stands.
    return fLabelText;
  }
}

std::string TVXAngleLayer::GetDescription() { return labelFor(SweepAngle()); }

// ---- box ---------------------------------------------------------------------------

void TVXAngleLayer::KindMoved(int32_t dx, int32_t dy) {
  fRealPosX += dx;
  fRealPosY += dy;
  fUpdatePending = true;
}

void TVXAngleLayer::KindResized(int32_t dw, int32_t dh) {
  Update();
  fRealWidth = std::max(1.0, fRealWidth + dw);
  fRealHeight = std::max(1.0, fRealHeight + dh);
  fLine1Len = fLine2Len = 0;
  fUpdatePending = true;
}

void TVXAngleLayer::normaliseFrame() {
  const int32_t n = PointCount();
  if (n == 0) return;
  int32_t minX = fPoints[0].X, maxX = minX, minY = fPoints[0].Y, maxY = minY;
  for (int32_t i = 1; i < n; ++i) {
    minX = std::min(minX, fPoints[size_t(i)].X);
    maxX = std::max(maxX, fPoints[size_t(i)].X);
    minY = std::min(minY, fPoints[size_t(i)].Y);
    maxY = std::max(maxY, fPoints[size_t(i)].Y);
  }
  if (minX == 0 && maxX == 1000 && minY == 0 && maxY == 1000) return;
  const double w = std::max(1.0, fRealWidth), h = std::max(1.0, fRealHeight);
  fRealWidth = std::max(1.0, (double(maxX) - minX) / 1000 * w);
  fRealHeight = std::max(1.0, (double(maxY) - minY) / 1000 * h);
  fRealPosX += minX / 1000.0 * w;
  fRealPosY += minY / 1000.0 * h;
  std::array<TPoint, 3> pts = fPoints;
  VXFitPointsToRect(pts, n, 0, 0, 1000, 1000, false);
  for (int32_t i = 0; i < n; ++i) fPoints[size_t(i)] = pts[size_t(i)];
}

// ---- drawing -----------------------------------------------------------------------

void TVXAngleLayer::drawCore(TVXBitmap*& Dest, int32_t CW, int32_t CH, bool FastDrawing, bool EnableAlpha,
                             uint8_t Purpose) {
  if (CW < 1) CW = Width();
  if (CH < 1) CH = Height();
  const bool drawing = Purpose == kLayerDrawView || Purpose == kLayerDrawCopy;
  TVXBitmap measureBitmap;
  TVXBitmap* measureTarget = &measureBitmap;
  TVXCanvas& canvas =
      drawing ? prepareKindTarget(Dest, CW, CH, EnableAlpha) : prepareKindTarget(measureTarget, 1, 1, false);
  const double sx = double(CW) / Width(), sy = double(CH) / Height();
  std::array<TPoint, 3> pts{};
  for (size_t i = 0; i < 3; ++i) {
    if (unset(fPoints[i])) {
      pts[i] = fPoints[i];
      continue;
    }
    pts[i] = TPoint{roundInt((fPoints[i].X * fRealWidth / 1000 + fOffset.Left) * sx),
                    roundInt((fPoints[i].Y * fRealHeight / 1000 + fOffset.Top) * sy)};
  }
  // A point after an unset one is not drawn.
  for (size_t i = size_t(PointCount()); i < 3; ++i) pts[i] = TPoint{kLayerUnsetPoint, kLayerUnsetPoint};
  TPoint textPos = fTextDrawPos;
  TRect occupied{};
  VXDrawLayerAngle(canvas, pts, sx, sy, fBorderColor, fBorderWidth, fAngleMode, fLabelText, fLabelDecimalPlaces,
                   fLabelFont.get(), fAntiAlias, fAntiAlias && !FastDrawing, textPos, fDrawnPoints, Purpose,
                   occupied);
  if (Purpose == kLayerDrawMeasure) {
    fOffset.Left = std::max(0, std::abs(occupied.Left));
    fOffset.Top = std::max(0, std::abs(occupied.Top));
    fOffset.Right = std::max(0, roundInt(occupied.Right - fRealWidth));
    fOffset.Bottom = std::max(0, roundInt(occupied.Bottom - fRealHeight));
    // The label sat at the vertex of a frame without padding; it is kept
    // relative to the frame.
    fTextDrawPos = textPos;
    fResizedWidth = WidthD();
    fResizedHeight = HeightD();
  }
}

void TVXAngleLayer::RenderToBitmap(TVXBitmap*& Dest, int32_t CreateWidth, int32_t CreateHeight, bool FastDrawing,
                                   bool EnableAlpha, bool, uint8_t Purpose, bool) {
  if (fUpdatePending) {
    normaliseFrame();
    fOffset = TRect{};
    drawCore(Dest, Width(), Height(), FastDrawing, false, kLayerDrawMeasure);
    fUpdatePending = false;
  }
  if (Purpose == kLayerDrawSizeToContent || Purpose == kLayerDrawMeasure) return;
  drawCore(Dest, CreateWidth, CreateHeight, FastDrawing, EnableAlpha, Purpose);
  finishKindTarget(Dest, EnableAlpha);
  DoBeforeDrawLayer(Dest);
}

void TVXAngleLayer::Update() {
  if (!fUpdatePending) return;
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
  Update();
  const int32_t alpha = svgAlpha(fTransparency, fOpacity);
  std::array<TPoint, 3> pts;
  GetPointEx(pts, vxpbBitmap);
  std::string svg = VXSVGLine(pts[1], pts[0], fBorderWidth, fBorderColor, alpha);
  svg += VXSVGLine(pts[1], pts[2], fBorderWidth, fBorderColor, alpha);
  const std::string text = labelFor(SweepAngle());
  if (!text.empty()) {
    // The text element's box starts at the label position.
    const int32_t x = roundInt(fRealPosX + fTextDrawPos.X), y = roundInt(fRealPosY + fTextDrawPos.Y);
    svg += VXSVGText(text, fLabelFont.get(), x, y, std::max(1, std::abs(fLabelFont->Height()) * int32_t(text.size())),
                     std::abs(fLabelFont->Height()) + 1, vxjLeft, vxlTop, 0, TPoint{}, 0, alpha);
  }
  return svg;
}

bool TVXAngleLayer::AddToPDF(TVXPaginor* Dest) {
  if (!fOwner || !Dest || PointCount() < 3) return false;
  Update();
  double s = 1;
  int32_t m = 0, ox = 0, oy = 0;
  GetPDFPlacement(s, m, ox, oy);
  auto map = [&](double x, double y) { return TDPoint{(x + ox) * s + m, (y + oy) * s + m}; };
  const TDPoint p0 = bitmapPoint(0), v = bitmapPoint(1), p2 = bitmapPoint(2);
  Dest->AddLinePath(std::vector<TDPoint>{map(v.X, v.Y), map(p0.X, p0.Y)}, fBorderColor, fBorderWidth * s, fOpacity,
                    vxpdfButtCaps, false, clNone, fOpacity);
  Dest->AddLinePath(std::vector<TDPoint>{map(v.X, v.Y), map(p2.X, p2.Y)}, fBorderColor, fBorderWidth * s, fOpacity,
                    vxpdfButtCaps, false, clNone, fOpacity);
  const std::string text = labelFor(SweepAngle());
  if (!text.empty()) {
    const TDPoint t = map(fRealPosX + fTextDrawPos.X, fRealPosY + fTextDrawPos.Y);
    Dest->AddText(t.X, t.Y, text, pdfFontSize(*fLabelFont, s), fLabelFont.get(), 0, fOpacity);
  }
  return true;
}

// ---- stream record -----------------------------------------------------------------

void TVXAngleLayer::SaveToStream(TStream* Stream, bool, int32_t) {
  TStream& s = streamOf(Stream);
  Update();
  fPosX = PosXD();
  fPosY = PosYD();
  fResizedWidth = WidthD();
  fResizedHeight = HeightD();
  const int64_t start = BeginRecord(&s);
  SaveCommonToStream(&s);
  VXSaveFontToStream(&s, fLabelFont.get());
  VXWriteWideStringToStream(&s, fLabelText);
  s.WriteValue<int32_t>(fLabelDecimalPlaces);
  s.WriteValue<uint8_t>(fAngleMode);
  for (const TPoint& p : fPoints) {
    s.WriteValue<int32_t>(p.X);
    s.WriteValue<int32_t>(p.Y);
  }
  s.WriteValue<double>(fRealPosX);
  s.WriteValue<double>(fRealPosY);
  s.WriteValue<double>(fRealWidth);
  s.WriteValue<double>(fRealHeight);
  s.WriteValue<double>(fWasRotate);
  s.WriteValue<int32_t>(fOffset.Left);
  s.WriteValue<int32_t>(fOffset.Top);
  s.WriteValue<int32_t>(fOffset.Right);
  s.WriteValue<int32_t>(fOffset.Bottom);
  EndRecord(&s, start);
  fLayerSize = int32_t(s.Position() - start);
}

void TVXAngleLayer::LoadFromStream(TStream* Stream) {
  TStream& s = streamOf(Stream);
  const int64_t start = s.Position();
  loadWhileUpdating([&] {
    const int32_t v = LoadCommonFromStream(&s);
    if (v < 8005) throw EVXException("Unexpected version");
    const KindRecordBounds bounds(s, start, fLayerSize);
    TFont font;
    bounds.font(font);
    const std::string text = bounds.wideText();
    bounds.need(4 + 1 + 24 + 40 + 16);
    const int32_t decimals = s.ReadValue<int32_t>();
    const auto mode = TVXAngleMode(storedOrdinal(s.ReadValue<uint8_t>(), vxaLargeOnly));
    std::array<TPoint, 3> pts;
    for (TPoint& p : pts) {
      p.X = s.ReadValue<int32_t>();
      p.Y = s.ReadValue<int32_t>();
    }
    double frame[5];
    for (double& d : frame) {
      d = s.ReadValue<double>();
      if (!std::isfinite(d)) throw EVXException("VXN File has been corrupted");
    }
    TRect offset;
    offset.Left = s.ReadValue<int32_t>();
    offset.Top = s.ReadValue<int32_t>();
    offset.Right = s.ReadValue<int32_t>();
    offset.Bottom = s.ReadValue<int32_t>();
    bounds.finish();
    fLabelFont->Assign(&font);
    fLabelText = text;
    fLabelDecimalPlaces = decimals;
    fAngleMode = mode;
    fPoints = pts;
    fRealPosX = frame[0];
    fRealPosY = frame[1];
    fRealWidth = std::max(frame[2], 0.0);
    fRealHeight = std::max(frame[3], 0.0);
    fWasRotate = frame[4];
    fOffset = offset;
    fUpdatePending = true;
    fLine1Len = fLine2Len = 0;
  });
}

// ---- Assign and Swap ---------------------------------------------------------------

void TVXAngleLayer::AssignKind(TVXLayer* Source) {
  auto* src = dynamic_cast<TVXAngleLayer*>(Source);
  if (!src) return;
  fLabelFont->Assign(src->fLabelFont.get());
  fLabelText = src->fLabelText;
  fPoints = src->fPoints;
  fLabelDecimalPlaces = src->fLabelDecimalPlaces;
  fAngleMode = src->fAngleMode;
  fLine1Len = src->fLine1Len;
  fLine2Len = src->fLine2Len;
  fTextDrawPos = src->fTextDrawPos;
  fRealPosX = src->fRealPosX;
  fRealPosY = src->fRealPosY;
  fRealWidth = src->fRealWidth;
  fRealHeight = src->fRealHeight;
  fOffset = src->fOffset;
  fWasRotate = src->fWasRotate;
  fUpdatePending = true;
}

void TVXAngleLayer::SwapKind(TVXLayer* Other) {
  auto* o = dynamic_cast<TVXAngleLayer*>(Other);
  if (!o) return;
  std::swap(fLabelFont, o->fLabelFont);
  fLabelFont->OnChange = [this](TObject*) { fontChanged(); };
  o->fLabelFont->OnChange = [o](TObject*) { o->fontChanged(); };
  std::swap(fLabelText, o->fLabelText);
  std::swap(fPoints, o->fPoints);
  std::swap(fLabelDecimalPlaces, o->fLabelDecimalPlaces);
  std::swap(fAngleMode, o->fAngleMode);
  std::swap(fLine1Len, o->fLine1Len);
  std::swap(fLine2Len, o->fLine2Len);
  std::swap(fTextDrawPos, o->fTextDrawPos);
  std::swap(fRealPosX, o->fRealPosX);
  std::swap(fRealPosY, o->fRealPosY);
  std::swap(fRealWidth, o->fRealWidth);
  std::swap(fRealHeight, o->fRealHeight);
  std::swap(fOffset, o->fOffset);
  std::swap(fWasRotate, o->fWasRotate);
  fUpdatePending = o->fUpdatePending = true;
}

// ---- properties by key -------------------------------------------------------------

void TVXAngleLayer::GetKindProperties(TStrings* Props) {
  const char sep = Props->NameValueSeparator();
  auto add = [&](const char* Key, const std::string& Value) { Props->Add(std::string(Key) + sep + Value); };
  addFontProperties(Props, *fLabelFont);
  add("VXLP_LabelText", encodeLineBreaks(fLabelText));
  std::string list;
  for (const TPoint& p : fPoints) list += std::to_string(p.X) + "," + std::to_string(p.Y) + ",";
  list.pop_back();
  add("VXLP_AnglePoints", list);
  add("VXLP_AngleMode", propertyText(int32_t{fAngleMode}));
}

bool TVXAngleLayer::SetKindProperty(const std::string& Key, const std::string& Value) {
  if (setFontProperty(*fLabelFont, Key, Value)) return true;
  if (SameText(Key, "VXLP_LabelText")) {
    SetLabelText(decodeLineBreaks(Value));
  } else if (SameText(Key, "VXLP_AnglePoints")) {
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
    SetSweepAngle(SweepAngle() + propertyInt(Value));
  } else if (SameText(Key, "VXLP_DecreaseAngle")) {
    SetSweepAngle(SweepAngle() - propertyInt(Value));
  } else if (SameText(Key, "VXLP_PosX")) {
    fRealPosX = propertyInt(Value);
  } else if (SameText(Key, "VXLP_PosY")) {
    fRealPosY = propertyInt(Value);
  } else if (SameText(Key, "VXLP_Width")) {
    fRealWidth = std::max(1, propertyInt(Value));
  } else if (SameText(Key, "VXLP_Height")) {
    fRealHeight = std::max(1, propertyInt(Value));
  } else {
    return false;
  }
  return true;
}

}  // namespace varnexa
