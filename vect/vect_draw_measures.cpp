// The drawing of the objects that carry measures or captions: rulers (a
// graduated scale or a dimension text), angles (two legs, an arc and the
// value in degrees) and line labels (a framed caption at one end). Each
// routine can measure instead of drawing: it then only grows plim by what it
// would draw.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/measure_units.h"
#include "foundation/plane_geometry.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/number_text.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_draw_p.h"

namespace varnexa {

namespace {

// A direction on the target.
struct VMeasVec {
  // Components along the canvas axes, y growing downwards; the vectors built in this code have
  // length 1, so a multiple of one is a distance in pixels.
  double x;
  double y;
};

// Stored in the X of an angle point that has not been placed yet; the Y of such a point is not
// looked at.
constexpr int32_t kVMeasUnplaced = -1000000;
// A graduated ruler draws at most this many ticks.
constexpr int64_t kVMeasMaxTicks = 100000;

// The height of the object's font, as stored (12 pixels without a font).
int32_t vmeasFontHeight(const TVXVObject& Obj) noexcept {
  // The sign is passed on as it is: rulers and angles take the absolute value and use it as a font
  // size, line labels scale the signed value and set it as a height.
  return Obj.LogFont ? Obj.LogFont->lfHeight : -12;
}

std::string vmeasFaceName(const TVXVObject& Obj) {
  // An empty name tells the callers to leave the face that the canvas font already has.
  if (!Obj.LogFont) return std::string();
  const char* face = Obj.LogFont->lfFaceName;
  // The length is bounded because a name that fills the whole array has no terminating zero.
  return std::string(face, strnlen(face, LF_FACESIZE));
}

// The canvas font from the object's LOGFONT: face, style, the given height,
// colour and escapement.
void vmeasSetFont(TVXCanvas* Canvas, const TVXVObject& Obj, int32_t Height, TColor Color, int32_t Escapement) {
  TFont* font = Canvas->Font();
  const std::string face = vmeasFaceName(Obj);
  if (!face.empty()) font->SetName(face);
  // Starts from no styles, so bold or italic left by an earlier drawing is dropped even when the
  // object has no LOGFONT.
  TFontStyles style;
  if (Obj.LogFont) {
    // Weights have many steps but the style knows just bold or not: 700 becomes bold, 500 stays
    // regular.
    if (Obj.LogFont->lfWeight >= 600) style.Include(fsBold);
    if (Obj.LogFont->lfItalic != 0) style.Include(fsItalic);
    if (Obj.LogFont->lfUnderline != 0) style.Include(fsUnderline);
    if (Obj.LogFont->lfStrikeOut != 0) style.Include(fsStrikeOut);
  }
  font->SetStyle(style);
  font->SetHeight(Height);
  font->SetColor(Color);
  font->SetOrientation(Escapement);
}

// The platform font quality of an object's font quality (the codes 0..6).
TFontQuality vmeasQuality(TVXFontQuality Q) noexcept {
  switch (Q) {
    case vxfqAntialiased: return fqAntialiased;
    case vxfqClearType: return fqClearType;
    case vxfqClearTypeNatural: return fqClearTypeNatural;
    case vxfqDraft: return fqDraft;
    case vxfqNonAntialiased: return fqNonAntialiased;
    case vxfqProof: return fqProof;
    default: return fqDefault;
  }
}

// The extent of Text in the canvas's current font (the platform canvas
// selects its font before it measures).
TSize vmeasExtent(TVXCanvas* Canvas, const std::string& Text) { return Canvas->GDICanvas()->TextExtent(Text); }

// Text at (X, Y) without background.
void vmeasTextOut(TVXCanvas* Canvas, int32_t X, int32_t Y, const std::string& Text) {
  TBrush* brush = Canvas->GDICanvas()->Brush();
  // The brush belongs to the canvas and is used by other drawing, so its style is put back after
  // the text.
  const TBrushStyle style = brush->Style();
  brush->SetStyle(bsClear);
  Canvas->GDITextOut(X, Y, Text);
  brush->SetStyle(style);
}

// Pen and font of rulers and angles. Text is Unicode throughout, so the
// font needs no character set chosen for the system's language.
void vmeasCommonSetup(TVXCanvas* Canvas, const TVXVObject& Obj) {
  // Leaves the font's size to the caller, which must set it afterwards and before measuring any
  // text. The orientation is reset here so that a rotation left by other drawing does not tilt the
  // new text.
  TVXPen* pen = Canvas->Pen();
  pen->SetMode(pmCopy);
  pen->SetWidth(float(std::max(Obj.PenWidth, 1)));
  pen->SetStyle(psSolid);
  pen->SetColor(Obj.PenColor);
  const std::string face = vmeasFaceName(Obj);
  if (!face.empty()) Canvas->Font()->SetName(face);
  Canvas->Font()->SetColor(Obj.PenColor);
  Canvas->Font()->SetOrientation(0);
  Canvas->Brush()->SetStyle(bsClear);
}

std::string vmeasNumber(double Value, int32_t Precision, int32_t Digits) {
  // The clamps keep out-of-range settings from reaching the formatter. With Digits 2 a value of
  // 12.5 gives "12.50".
  return FloatToStrF(Value, ffFixed, std::clamp(Precision, 1, 18), std::clamp(Digits, 0, 18));
}

}  // namespace

void TVarnexaVect::CalcUnitScale(TVXUnits Units, double& fx, double& fy) {
  double dpiX = 0, dpiY = 0;
  // Pixels need no resolution, so the DPI is looked up for the other units alone; for pixels zeros
  // are passed on.
  if (Units != vxuPixels) {
    dpiX = ParamsDpiX();
    dpiY = ParamsDpiY();
  }
  VXGetUnitsScale(Units, fx, fy, dpiX, dpiY);
  // The results are units per object pixel. With 0.1 from the unit table and fScale 2, one pixel
  // counts as 0.2 units.
  fx *= fScale;
  fy *= fScale;
}

double TVarnexaVect::rulerObjectLength(const TVXVObject& Obj) {
  double fx = 1, fy = 1;
  CalcUnitScale(Obj.RulerUnit, fx, fy);
  // Works on the stored object coordinates, so the zoom does not change the measured length. Each
  // axis is scaled before the root is taken, because the two resolutions may differ. The
  // conversion to double comes before the subtraction and avoids integer overflow. A 3 by 4 pixel
  // span at scale 1 gives 5.
  const double dx = std::abs(double(Obj.x2) - Obj.x1) * fx, dy = std::abs(double(Obj.y2) - Obj.y1) * fy;
  return std::sqrt(dx * dx + dy * dy);
}

// ---- rulers -----------------------------------------------------------------------

void TVarnexaVect::drawRulerObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TPoint P1, TPoint P2,
                                   double InvZoomX, double InvZoomY, TRect& plim) {
  // Two ends on the same pixel have no direction, and the divisions by L below would divide by
  // zero; plim is then left as it was.
  if (P1 == P2) return;
  const double zoomX = InvZoomX != 0 ? 1.0 / InvZoomX : 1.0, zoomY = InvZoomY != 0 ? 1.0 / InvZoomY : 1.0;
  const double length = rulerObjectLength(Obj);
  const bool dimension = Obj.RulerType != vxrtRuler;
  std::string text;
  if (dimension) {
    const TVXMeasureUnits& names = VXGetGlobalSettings()->MeasureUnits;
    const size_t unit = static_cast<size_t>(Obj.RulerUnit);
    // A unit beyond the table of names gets an empty name instead of an access past the end.
    text = vmeasNumber(length, fFloatPrecision, fFloatDigits) + " " + (unit < names.size() ? names[unit] : "");
    // Runs before the text is fitted and placed, and in the measuring pass as well as in the
    // drawing pass.
    if (OnPresentMeasure) OnPresentMeasure(this, text, length, vxvtLength);
  }
  vmeasCommonSetup(Canvas, Obj);
  // The length on the canvas in pixels, used for layout; the length in units above serves the text
  // alone.
  const double L = std::hypot(double(P2.X) - P1.X, double(P2.Y) - P1.Y);
  const int32_t h = std::abs(vmeasFontHeight(Obj));
  TFont* font = Canvas->Font();
  if (!dimension) {
    font->SetSize(std::max(3, vectdetail::truncDrawnCoordinate(h * zoomY)));
  } else {
    // Sizes of 8 and more are taken as they are. Below that, 8 down to 2 are tried and the largest
    // whose text fits the line wins, with 2 as the fallback. With h 12 and zoomY 0.5 the size is
    // 6, yet a long enough line still gets 8.
    int32_t size = vectdetail::truncDrawnCoordinate(h * zoomY);
    if (size < 8) {
      size = 2;
      for (int32_t s = 8; s >= 2; --s) {
        font->SetSize(s);
        if (vmeasExtent(Canvas, text).cx <= L) {
          size = s;
          break;
        }
      }
    }
    font->SetSize(size);
  }
  if (!Measuring) Canvas->DrawLine(P1.X, P1.Y, P2.X, P2.Y);
  vectdetail::growDrawnBox(plim, P1.X, P1.Y);
  vectdetail::growDrawnBox(plim, P2.X, P2.Y);

  // Directions: along the line from P1 to P2, and its normal n, which
  // points upwards for a horizontal line (the left-hand normal of the line
  // run from left to right). Taken from the vector itself, so that axis
  // parallel rulers get exact zeros.
  const double ux = (double(P2.X) - P1.X) / L, uy = (double(P2.Y) - P1.Y) / L;
  // The two cases keep the normal on the same side whichever way the line was drawn: from (0,0) to
  // (10,0) and from (10,0) to (0,0) both give (0,-1), which is up on the canvas.
  const VMeasVec n = P1.X <= P2.X ? VMeasVec{uy, -ux} : VMeasVec{-uy, ux};
  const VMeasVec along{ux, uy};

  if (dimension) {
    const int32_t markX = vectdetail::truncDrawnCoordinate(9 * zoomX), markY = vectdetail::truncDrawnCoordinate(9 * zoomY);
    // Half of the bar across each end. A horizontal line at zoom 1 gives (0,-9), so the bar runs
    // from 9 pixels above the end to 9 below.
    const TPoint d{vectdetail::truncDrawnCoordinate(n.x * markX), vectdetail::truncDrawnCoordinate(n.y * markY)};
    for (const TPoint& p : {P1, P2}) {
      if (!Measuring) Canvas->DrawLine(p.X + d.X, p.Y + d.Y, p.X - d.X, p.Y - d.Y);
      vectdetail::growDrawnBox(plim, p.X + d.X, p.Y + d.Y);
      vectdetail::growDrawnBox(plim, p.X - d.X, p.Y - d.Y);
    }
    const double theta = VXCalcLineAngle(P1.X, P1.Y, P2.X, P2.Y);
    // The canvas has y downwards, so the angle is reversed to make (cos t, sin t) a direction on
    // the canvas. With the horizon option, directions pointing left are turned by half a circle to
    // keep the text from standing upside down.
    double t = 2 * std::numbers::pi - theta;
    if (fObjRulerQuoteHorizon && t > std::numbers::pi / 2 && t <= 3 * std::numbers::pi / 2) t -= std::numbers::pi;
    // Tells which end the text is placed from. For a line drawn from right to left theta is pi and
    // t becomes 0; with the option on, the text is then laid out from P2, the left end. With the
    // option off this is true for every angle.
    const bool forward = !fObjRulerQuoteHorizon || theta < 1.5707953 || theta > 3 * std::numbers::pi / 2;
    std::string shown = text;
    // The added space keeps the caption clear of the bar at its end of the line. It has to be
    // added before measuring, since the width w decides the position.
    if (Obj.RulerType == vxrtQuoteBegin) shown = " " + text;
    if (Obj.RulerType == vxrtQuoteEnd) shown = text + " ";
    const TSize ext = vmeasExtent(Canvas, shown);
    const double w = ext.cx;
    TPoint at = P1;
    switch (Obj.RulerType) {
      case vxrtQuoteBegin: at = forward ? P1 : P2; break;
      case vxrtQuoteCenter:
        // With L 100 and w 40 the text starts 30 pixels from P1 and ends at 70. In the turned case
        // t points back toward P1, so the start is put (100+40)/2 = 70 pixels away and the text
        // runs back to 30.
        if (forward)
          at = TPoint{P1.X + vectdetail::truncDrawnCoordinate(std::cos(t) * (L - w) / 2), P1.Y + vectdetail::truncDrawnCoordinate(std::sin(t) * (L - w) / 2)};
        else
          at = TPoint{P1.X - vectdetail::truncDrawnCoordinate(std::cos(t) * (L + w) / 2), P1.Y - vectdetail::truncDrawnCoordinate(std::sin(t) * (L + w) / 2)};
        break;
      default: {
        // Moves the start so that the text finishes at the far end: with L 100 and w 40 it starts
        // at 60.
        const TPoint off{vectdetail::truncDrawnCoordinate(std::cos(t) * (L - w)), vectdetail::truncDrawnCoordinate(std::sin(t) * (L - w))};
        at = forward ? TPoint{P1.X + off.X, P1.Y + off.Y} : TPoint{P2.X + off.X, P2.Y + off.Y};
        break;
      }
    }
    // Font orientation is counted in tenths of a degree, counterclockwise, hence the minus sign: t
    // of a quarter turn gives -900.
    const int32_t escapement = vectdetail::truncDrawnCoordinate(-t * 180 / std::numbers::pi * 10);
    font->SetOrientation(escapement);
    if (!Measuring) vmeasTextOut(Canvas, at.X, at.Y, shown);
    font->SetOrientation(0);
    // The text runs along -escapement on screen, its lines downwards.
    const double e = -escapement / 10.0 * std::numbers::pi / 180;
    const VMeasVec dir{std::cos(e), -std::sin(e)}, down{std::sin(e), std::cos(e)};
    const double hgt = ext.cy;
    vectdetail::growDrawnBox(plim, at.X, at.Y);
    vectdetail::growDrawnBox(plim, at.X + vectdetail::truncDrawnCoordinate(dir.x * w), at.Y + vectdetail::truncDrawnCoordinate(dir.y * w));
    vectdetail::growDrawnBox(plim, at.X + vectdetail::truncDrawnCoordinate(down.x * hgt), at.Y + vectdetail::truncDrawnCoordinate(down.y * hgt));
    vectdetail::growDrawnBox(plim, at.X + vectdetail::truncDrawnCoordinate(dir.x * w + down.x * hgt), at.Y + vectdetail::truncDrawnCoordinate(dir.y * w + down.y * hgt));
    return;
  }

  // The graduated scale: a tick every tenth of a unit.
  const int32_t shortTick = vectdetail::truncDrawnCoordinate(6 * zoomY), mediumTick = vectdetail::truncDrawnCoordinate(8 * zoomY);
  const int32_t longTick = vectdetail::truncDrawnCoordinate(12 * zoomY);
  double fx = 0, fy = 0;
  CalcUnitScale(Obj.RulerUnit, fx, fy);
  // Tenths of a unit per canvas pixel; the inverse is the distance between ticks. With fx 0.01 and
  // InvZoomX 0.5, gx is 0.05 and ticks stand 20 pixels apart.
  const double gx = fx * InvZoomX * 10, gy = fy * InvZoomY * 10;
  // Without a usable scale the ruler keeps its base line and gets no ticks.
  if (gx == 0 || gy == 0 || !std::isfinite(gx) || !std::isfinite(gy)) return;
  const double sx = 1 / gx, sy = 1 / gy;
  const bool descending = (P1.X > P2.X && P1.Y > P2.Y) || (P1.X < P2.X && P1.Y < P2.Y);
  const TRect span{std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X), std::max(P1.Y, P2.Y)};
  double previous = 0;
  // Tests the distance of the previous tick, so the tick that reaches or passes L is still
  // computed. With L 100 and 20 pixels per tick, i runs from 0 to 5. The cap bounds the loop when
  // the ticks lie extremely close together.
  for (int64_t i = 0; vectdetail::truncDrawnCoordinate(previous) < L && i < kVMeasMaxTicks; ++i) {
    const double ox = double(i) * sx * along.x, oy = double(i) * sy * along.y;
    previous = std::hypot(ox, oy);
    // Ticks 0, 10, 20 are long, 5, 15, 25 medium and the others short. The value is the reach to
    // each side of the line, so the whole tick is twice as long.
    const int32_t l = i % 10 == 0 ? longTick : i % 5 == 0 ? mediumTick : shortTick;
    const TPoint base{P1.X + vectdetail::truncDrawnCoordinate(ox), P1.Y + vectdetail::truncDrawnCoordinate(oy)};
    // Drops a last tick that overshoots the end, such as the one at 100 on a line of 90. The
    // distance was stored before this point, so the loop still ends.
    if (base.X < span.Left || base.X > span.Right || base.Y < span.Top || base.Y > span.Bottom) continue;
    const TPoint e{P1.X + vectdetail::truncDrawnCoordinate(n.x * l + ox), P1.Y + vectdetail::truncDrawnCoordinate(n.y * l + oy)};
    const TPoint f{P1.X + vectdetail::truncDrawnCoordinate(-n.x * l + ox), P1.Y + vectdetail::truncDrawnCoordinate(-n.y * l + oy)};
    if (!Measuring) Canvas->DrawLine(e.X, e.Y, f.X, f.Y);
    vectdetail::growDrawnBox(plim, e.X, e.Y);
    vectdetail::growDrawnBox(plim, f.X, f.Y);
    if (i % 10 != 0) continue;
    const std::string label = std::to_string(i / 10);
    const TSize ext = vmeasExtent(Canvas, label);
    // Half the label's width, in whole pixels. On a horizontal ruler n.y is -1, so a label 14 wide
    // starts 7 pixels left of its tick and is centred on it.
    const double a = 2.0 * ext.cy + 1, cw = ext.cx / 2;
    TPoint at;
    if (descending)
      at = TPoint{vectdetail::truncDrawnCoordinate(e.X + a * n.x - 2 * cw * n.x + cw * n.y), vectdetail::truncDrawnCoordinate(e.Y + a * n.y - cw * n.x) + 20};
    else
      at = TPoint{vectdetail::truncDrawnCoordinate(e.X + a * n.x + cw * n.y), vectdetail::truncDrawnCoordinate(e.Y + a * n.y + cw * n.x) + 20};
    if (!Measuring) vmeasTextOut(Canvas, at.X, at.Y, label);
    vectdetail::growDrawnBox(plim, at.X - 15, at.Y - 15);
    vectdetail::growDrawnBox(plim, at.X + 15, at.Y + 15);
  }
}

// ---- angles -----------------------------------------------------------------------

void TVarnexaVect::drawAngleObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, double InvZoomX,
                                   double InvZoomY, const ObjDrawMapping& M, TRect& plim) {
  (void)InvZoomX;
  const TPoint* pts = Obj.AnglePoints;
  // The first point is the minimum; without it nothing is drawn and plim stays unchanged.
  if (pts[0].X == kVMeasUnplaced) return;
  vmeasCommonSetup(Canvas, Obj);
  const double zoomY = InvZoomY != 0 ? 1.0 / InvZoomY : 1.0;
  Canvas->Font()->SetSize(std::max(3, vectdetail::truncDrawnCoordinate(std::abs(vmeasFontHeight(Obj)) * zoomY)));
  TPoint mapped[3];
  int32_t placed = 0;
  // Stops at the first unplaced point, so an angle still being set out shows the legs it has.
  // Entries of mapped from placed onwards are not filled and must not be read.
  for (; placed < 3 && pts[placed].X != kVMeasUnplaced; ++placed)
    mapped[placed] = TPoint{objMapX(Obj, pts[placed].X, M), objMapY(Obj, pts[placed].Y, M)};
  for (int32_t i = 0; i < placed; ++i) {
    if (i > 0 && !Measuring) Canvas->DrawLine(mapped[i - 1].X, mapped[i - 1].Y, mapped[i].X, mapped[i].Y);
    vectdetail::growDrawnBox(plim, mapped[i].X, mapped[i].Y);
  }
  if (placed < 3) return;

  // The angle at the vertex from the leg toward point 1 to the leg toward
  // point 3, 0..360, by the law of cosines and the turn on screen.
  const TPoint p1 = pts[0], v = pts[1], p3 = pts[2];
  const auto dist = [](TPoint a, TPoint b) {
    const double d = std::hypot(double(a.X) - b.X, double(a.Y) - b.Y);
    // Coinciding points count as 1 apart, which keeps the divisor in the cosine from being zero.
    return d == 0 ? 1.0 : d;
  };
  const double a = dist(p1, v), bb = dist(v, p3), c = dist(p1, p3);
  // Rounding can push the cosine slightly past 1 or -1, where acos has no result; the clamp
  // prevents that. Legs of 3 and 4 with 5 between their ends give cosine 0, so 90 degrees.
  double A = std::acos(std::clamp((a * a + bb * bb - c * c) / (2 * a * bb), -1.0, 1.0)) * 180 / std::numbers::pi;
  const double d1x = double(v.X) - p1.X, d1y = double(v.Y) - p1.Y;
  const double d2x = double(p3.X) - p1.X, d2y = double(p3.Y) - p1.Y;
  const double cross = d1x * d2y - d1y * d2x;
  // acos yields 0 to 180, and the sign of the cross product picks the half circle. With the vertex
  // at (0,0) and point 1 at (10,0), a third point at (0,-10) gives 90 and one at (0,10) gives 270.
  if (cross < 0 || (cross == 0 && d1x * d2x + d1y * d2y < 0)) A = 360 - A;
  if (A >= 360) A -= 360;
  // With the option on, 270 is shown as 90, and the same flag swaps the ends of the arc below so
  // that arc and number agree.
  const bool small = fObjAngleShowSmall && A >= 180;
  const std::string text = vmeasNumber(small ? 360 - A : A, fFloatPrecision, fFloatDigits) + "\xC2\xB0";
  const TPoint V = mapped[1];
  const TSize ext = vmeasExtent(Canvas, text);
  if (!Measuring) vmeasTextOut(Canvas, V.X, V.Y, text);
  vectdetail::growDrawnBox(plim, V.X + ext.cx, V.Y + ext.cy);

  const auto mdist = [](TPoint q, TPoint w) { return std::hypot(double(q.X) - w.X, double(q.Y) - w.Y); };
  // A quarter of the shorter leg on the canvas, so the arc stays within both: legs of 100 and 60
  // give 15. Legs under 4 pixels give 0, and the arc is left out.
  const int32_t r = std::min(vectdetail::truncDrawnCoordinate(mdist(V, mapped[2])) / 4, vectdetail::truncDrawnCoordinate(mdist(V, mapped[0])) / 4);
  if (!Measuring && r > 0) {
    const TPoint from = small ? mapped[2] : mapped[0], to = small ? mapped[0] : mapped[2];
    drawObjectArc(Canvas, V.X - r, V.Y - r, V.X + r, V.Y + r, from.X, from.Y, to.X, to.Y);
  }
  vectdetail::growDrawnBox(plim, V.X - r, V.Y - r);
  vectdetail::growDrawnBox(plim, V.X + r, V.Y + r);
}

// ---- line labels ----------------------------------------------------------------

void TVarnexaVect::drawLineLabelObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TPoint P1, TPoint P2,
                                       double ZoomX, double ZoomY, const ObjDrawMapping& M, TRect& plim) {
  (void)ZoomX;
  if (!Obj.Text || Obj.Text->empty()) return;
  // From here on P1 is the end that carries the caption, and P2 just tells on which side the line
  // lies.
  if (Obj.LabelPosition == vxlEnd) std::swap(P1, P2);
  const std::string text = Utf16ToUtf8(*Obj.Text);
  const int32_t escapement = Obj.LogFont ? Obj.LogFont->lfEscapement : 0;
  vmeasSetFont(Canvas, Obj, vectdetail::truncDrawnCoordinate(vmeasFontHeight(Obj) * ZoomY), Obj.PenColor, escapement);
  Canvas->Font()->SetQuality(vmeasQuality(Obj.FontQuality));
  const double t = escapement / 10.0 * std::numbers::pi / 180;

  const TSize ext = vmeasExtent(Canvas, text);
  const int32_t w = ext.cx, hgt = ext.cy;
  // The frame is put on the side away from the line: with P1.X 50, P2.X 200 and w 40 it spans 10
  // to 50.
  const int32_t left = P1.X < P2.X ? P1.X - w : P1.X;
  int32_t top = 0;
  // A rectangle touches P1 with a corner, the other borders are centred on its height.
  if (Obj.LabelBorder == vxlRectangle)
    top = P1.Y < P2.Y ? P1.Y - hgt : P1.Y;
  else
    top = P1.Y - hgt / 2;
  const int32_t right = left + w, bottom = top + hgt;
  // The frame itself stays upright while the text turns inside it, so the start of the text must
  // move. With w 60, hgt 20 and a quarter turn, dy is about 40: the text climbs 60 pixels from
  // there and is centred on the frame's height. At angle 0 both shifts are 0.
  const int32_t dy = vectdetail::truncDrawnCoordinate(hgt - hgt * std::cos(t) + w * std::sin(t)) / 2;
  int32_t dx = 0;
  switch (Obj.TextAlign) {
    case vxjLeft: dx = std::abs(vectdetail::truncDrawnCoordinate(hgt * std::sin(t))); break;
    case vxjRight: dx = vectdetail::truncDrawnCoordinate(w - w * std::cos(t)); break;
    default: dx = vectdetail::truncDrawnCoordinate(w - w * std::cos(t) - hgt * std::sin(t)) / 2; break;
  }
  if (!Measuring) {
    Canvas->Brush()->SetColor(Obj.LabelBrushColor);
    Canvas->Brush()->SetStyle(Obj.LabelBrushStyle);
    TVXPen* pen = Canvas->Pen();
    // Without a border the rectangle is still filled with the label's brush; just the outline
    // disappears.
    pen->SetStyle(Obj.LabelBorder == vxlNone ? psClear : psSolid);
    pen->SetColor(Obj.PenColor);
    switch (Obj.LabelBorder) {
      case vxlRoundRect: Canvas->RoundRect(left, top, right + 1, bottom + 1, 10, 10); break;
      // The ellipse is extended by one text height above and below, which leaves room for the
      // corners of the text.
      case vxlEllipse: Canvas->Ellipse(left, top - hgt, right + 1, bottom + 1 + hgt); break;
      default: Canvas->Rectangle(left, top, right + 1, bottom + 1); break;
    }
    // The frame is already filled, so the text must not paint a background of its own over it.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->GDITextRectEx(TRect{left, top, right + 1, bottom + 1}, left + dx, top + dy, text);
    // Kept in object coordinates, so it stays valid when the zoom changes. It is written when
    // drawing, not when measuring, and holds the text frame without the ellipse's extra height.
    Obj.DrawnLabelBox = TRect{objUnmapX(Obj, left, M), objUnmapY(Obj, top, M), objUnmapX(Obj, right, M),
                              objUnmapY(Obj, bottom, M)};
  }
  // The canvas font is shared, and a leftover rotation would tilt later text.
  Canvas->Font()->SetOrientation(0);
  vectdetail::growDrawnBox(plim, left, top);
  vectdetail::growDrawnBox(plim, right + 1, bottom + 1);
  if (Obj.LabelBorder == vxlEllipse) {
    vectdetail::growDrawnBox(plim, left, top - hgt);
    vectdetail::growDrawnBox(plim, right, bottom + hgt);
  }
}

}  // namespace varnexa
