// The canvas's text: the platform family, the layer family and the switching
// family between them, and the message banner.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bitmap/canvas.h"
#include "bitmap/gdiplus_binding.h"
#include "foundation/colour_spaces.h"
#include "foundation/point_rotation.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiplus.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace gp = gdiplus;

namespace {

// The bounding size of a w x h box turned by Angle degrees.
void rotatedSize(double w, double h, double Angle, double& rw, double& rh) {
  // The absolute values make the result the same in every quadrant. A 100 x 20 box at 30 degrees
  // gives 86.6 + 10 = 96.6 wide and 50 + 17.3 = 67.3 high.
  const double a = Angle * std::numbers::pi / 180;
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  rw = w * c + h * s;
  rh = w * s + h * c;
}

// A half turn leaves the bounding size as it was, so 0, 180 and -360 all count as not turned. NaN
// and infinity do too, which keeps them out of the trigonometry.
bool turned(double Angle) { return std::isfinite(Angle) && std::fmod(Angle, 180.0) != 0; }

// Truncates towards zero (2.9 gives 2, -2.9 gives -2). The clamp is needed because converting a
// double beyond the int32_t range is undefined; NaN and infinities give 0.
int32_t toInt(double v) { return std::isfinite(v) ? int32_t(std::clamp(v, -2147483647.0, 2147483647.0)) : 0; }

// Frees the layer objects of one text call in every case.
struct TextObjects {
  gp::GpBrush* brush = nullptr;
  gp::GpFont* font = nullptr;
  gp::GpStringFormat* format = nullptr;
  ~TextObjects() {
    // Each pointer starts null and is freed only if its creation succeeded, so a text call may
    // return with just some of the three made.
    if (format) gp::GdipDeleteStringFormat(format);
    if (font) gp::GdipDeleteFont(font);
    if (brush) gp::GdipDeleteBrush(brush);
  }
};

}  // namespace

// ---- platform family ---------------------------------------------------------

TSize TVXCanvas::GDITextExtent(const std::string& Text) {
  // The call's result is ignored, so these zeros are the answer when it writes nothing.
  TSize size{0, 0};
  (void)GetTextExtentPoint32(fGDICanvas->Handle(), Text, &size);
  return size;
}

int32_t TVXCanvas::GDITextWidth(const std::string& Text) { return GDITextExtent(Text).cx; }

int32_t TVXCanvas::GDITextHeight(const std::string& Text) { return GDITextExtent(Text).cy; }

void TVXCanvas::GDITextOut(int32_t X, int32_t Y, const std::string& Text) {
  const TPoint d = dev(X, Y);
  fGDICanvas->TextOut(d.X, d.Y, Text);
}

void TVXCanvas::GDITextOut2(int32_t X, int32_t Y, const std::string& Text) { GDITextOut(X, Y, Text); }

void TVXCanvas::GDITextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text) {
  // The rectangle and the position both go through dev(), so the clip and the text stay aligned.
  const TPoint d = dev(X, Y);
  fGDICanvas->TextRect(dev(Rect), d.X, d.Y, Text);
}

void TVXCanvas::GDITextRectEx(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text) {
  // The same clipped text, never on an opaque background.
  TBrush* brush = fGDICanvas->Brush();
  // The brush belongs to the canvas and serves later drawing too, so its style is put back on the
  // normal path and on the exception path.
  const TBrushStyle style = brush->Style();
  brush->SetStyle(bsClear);
  try {
    GDITextRect(Rect, X, Y, Text);
  } catch (...) {
    brush->SetStyle(style);
    throw;
  }
  brush->SetStyle(style);
}

// ---- switching family --------------------------------------------------------

int32_t TVXCanvas::TextWidth(const std::string& Text) { return fGdiPlus ? MeasureText(Text, 0).cx : GDITextWidth(Text); }

int32_t TVXCanvas::TextHeight(const std::string& Text) {
  // The two paths differ for a lone space: MeasureText measures it as "-", while GDITextHeight
  // passes it on as it is.
  return fGdiPlus ? MeasureText(Text, 0).cy : GDITextHeight(Text);
}

TSize TVXCanvas::TextExtent(const std::string& Text) {
  return fGdiPlus ? MeasureText(Text, 0) : GDITextExtent(Text);
}

void TVXCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  if (fGdiPlus)
    DrawText(Text, X, Y, 0);
  else
    GDITextOut(X, Y, Text);
}

void TVXCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text) {
  // With the layer, X and Y become the left and top of the layout box and only Rect's right and
  // bottom edges count; the platform path clips to the whole of Rect.
  if (fGdiPlus)
    DrawText(Text, TRect{X, Y, Rect.Right, Rect.Bottom});
  else
    GDITextRect(Rect, X, Y, Text);
}

// ---- layer family --------------------------------------------------------------
// Without the layer these fall back to the platform text: no rotation, the
// measured size turned as the layer's would be.

void TVXCanvas::internalGDIPlusText(const std::string& Text, double X, double Y, double W, double H, bool Measure,
                                    TSize& Size) {
  // Cleared first, so each failing exit below reports an empty size.
  Size = TSize{0, 0};
  // GDI+ leaves trailing spaces out of a measurement by default, so a lone space is measured as a
  // hyphen instead. Drawing keeps the real text.
  const std::string& text = (Measure && Text == " ") ? std::string("-") : Text;
  TextObjects o;
  gp::GdipCreateSolidFill(VXColorToARGB(Font()->Color(), 255), &o.brush);
  // The platform canvas selects its font lazily, so the font is taken from
  // the canvas's font object rather than from what the context holds now.
  const LOGFONT logfont = Font()->LogFont();
  gp::GdipCreateFontFromLogfont(fDC, &logfont, &o.font);
  // The typographic format drops the side padding that GDI+ otherwise adds. Measuring and drawing
  // share this choice, so centring by a measured size stays right.
  if (fTypographicDrawText)
    gp::GdipStringFormatGetGenericTypographic(&o.format);
  else
    gp::GdipCreateStringFormat(0, 0, &o.format);
  if (!o.brush || !o.font || !o.format) return;
  // A layout of zero width and height sets no bounds: the text is neither wrapped nor cut. Callers
  // that have only a position pass 0, 0.
  const gp::GpRectF layout{float(X), float(Y), float(W), float(H)};
  if (Measure) {
    gp::GpRectF box;
    if (gp::GdipMeasureString(fGraphics, text, o.font, &layout, o.format, &box) == gp::Ok)
      Size = TSize{toInt(std::ceil(box.Width)), toInt(std::ceil(box.Height))};
  } else {
    gp::GdipDrawString(fGraphics, text, o.font, &layout, o.format, o.brush);
  }
}

// Places the text so that the bounding box of the turned text starts at X, Y: the origin moves to
// the centre of that box, the axes turn, and the text is drawn centred on the origin. Text of 100
// x 20 at 90 degrees has a 20 x 100 box, so the origin goes to X + 10, Y + 50 and drawing starts
// at -50, -10.
void TVXCanvas::internalGDIPlusRotatedText(const std::string& Text, double X, double Y, double W, double H,
                                           double Angle) {
  TSize unused;
  if (Angle == 0) {
    internalGDIPlusText(Text, X, Y, W, H, false, unused);
    return;
  }
  // Set before Translate and Rotate, so the clip is the upright rectangle and does not turn with
  // the text.
  gp::GdipSetClipRect(fGraphics, float(X), float(Y), float(W), float(H), gp::CombineModeReplace);
  double bw = 0, bh = 0;
  rotatedSize(W, H, Angle, bw, bh);
  TSize t;
  internalGDIPlusText(Text, X, Y, bw, bh, true, t);
  double rw = 0, rh = 0;
  rotatedSize(t.cx, t.cy, Angle, rw, rh);
  Translate(X + double(toInt(rw) / 2), Y + double(toInt(rh) / 2));
  Rotate(Angle);
  TSize t2;
  // Measured again with the transform in force; this second size decides both the centring and the
  // layout box of the drawing.
  internalGDIPlusText(Text, 0, 0, bw, bh, true, t2);
  if (W < 1 || H < 1)
    internalGDIPlusText(Text, double(-(t2.cx / 2)), double(-(t2.cy / 2)), 0, 0, false, unused);
  else
    internalGDIPlusText(Text, double(-(t2.cx / 2)), double(-(t2.cy / 2)), t2.cx, t2.cy, false, unused);
  ResetTransform();
  // The clip is lifted, not restored: one that the caller had set on the layer was replaced above
  // and does not come back.
  gp::GdipResetClip(fGraphics);
}

void TVXCanvas::DrawText(const std::string& Text, const TRect& BoundingRect) {
  if (!fGdiPlus) {
    GDITextRectEx(BoundingRect, BoundingRect.Left, BoundingRect.Top, Text);
    return;
  }
  TSize unused;
  // Right and Bottom are inclusive, hence the + 1: Left 10 and Right 19 give a width of 10.
  // Subtracting in double keeps extreme coordinates from overflowing.
  internalGDIPlusText(Text, BoundingRect.Left, BoundingRect.Top, double(BoundingRect.Right) - BoundingRect.Left + 1,
                      double(BoundingRect.Bottom) - BoundingRect.Top + 1, false, unused);
}

void TVXCanvas::DrawText(const std::string& Text, const TRect& BoundingRect, double Angle) {
  if (!fGdiPlus) {
    GDITextRectEx(BoundingRect, BoundingRect.Left, BoundingRect.Top, Text);
    return;
  }
  internalGDIPlusRotatedText(Text, BoundingRect.Left, BoundingRect.Top,
                             double(BoundingRect.Right) - BoundingRect.Left + 1,
                             double(BoundingRect.Bottom) - BoundingRect.Top + 1, Angle);
}

void TVXCanvas::DrawText(const std::string& Text, int32_t X, int32_t Y, double Angle) {
  if (!fGdiPlus) {
    GDITextOut(X, Y, Text);
    return;
  }
  TSize unused;
  if (Angle == 0) {
    internalGDIPlusText(Text, X, Y, 0, 0, false, unused);
    return;
  }
  // Here X, Y is the pivot and the text's own top left corner, unlike the rectangle overload,
  // where it is the corner of the turned bounding box.
  Translate(X, Y);
  Rotate(Angle);
  internalGDIPlusText(Text, 0, 0, 0, 0, false, unused);
  ResetTransform();
}

TSize TVXCanvas::MeasureText(const std::string& Text, const TRect& BoundingRect, double Angle) {
  double w = double(BoundingRect.Right) - BoundingRect.Left + 1, h = double(BoundingRect.Bottom) - BoundingRect.Top + 1;
  if (!fGdiPlus) return GDITextExtent(Text == " " ? "-" : Text);
  // Only the layout box grows to the turned bounds. The size returned is that of the unturned text
  // laid out in it.
  if (turned(Angle)) {
    int32_t nw = 0, nh = 0;
    VXRotatedBoundsSize(toInt(w), toInt(h), TDPoint{w / 2, h / 2}, Angle, nw, nh);
    w = nw;
    h = nh;
  }
  TSize size;
  internalGDIPlusText(Text, BoundingRect.Left, BoundingRect.Top, w, h, true, size);
  return size;
}

TSize TVXCanvas::MeasureText(const std::string& Text, double Angle) {
  TSize size;
  if (fGdiPlus)
    internalGDIPlusText(Text, 0, 0, 0, 0, true, size);
  else
    size = GDITextExtent(Text == " " ? "-" : Text);
  // Text of 100 x 20 at 90 degrees reports 20 x 100. Rounding removes the tiny remainder that the
  // cosine of a right angle leaves.
  if (turned(Angle)) {
    double rw = 0, rh = 0;
    rotatedSize(size.cx, size.cy, Angle, rw, rh);
    size = TSize{toInt(double(Round(rw))), toInt(double(Round(rh)))};
  }
  return size;
}

// ---- banner ------------------------------------------------------------------

void TVXCanvas::DrawBanner(int32_t Width, int32_t Height, const std::string& Msg, bool AtTop) {
  if (Msg.empty() || Width < 10 || Height < 10) return;
  // The font is 1.5 % of the width and the margin 0.3 %, with floors of 12 and 3. A width of 1000
  // gives 15 and 3; 2000 gives 30 and 6.
  const int32_t fontHeight = VXMax(12, toInt(double(Round(Width * 1.5 / 100))));
  const int32_t margin = VXMax(3, toInt(double(Round(Width * 0.3 / 100))));
  std::vector<std::string> lines;
  {
    std::string line;
    for (size_t i = 0; i < Msg.size(); ++i) {
      const char c = Msg[i];
      // CR, LF and the pair CR LF each end one line. Empty lines are kept, so "a\n" gives two
      // lines, the second empty.
      if (c == '\r' || c == '\n') {
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < Msg.size() && Msg[i + 1] == '\n') ++i;
      } else {
        line += c;
      }
    }
    lines.push_back(line);
  }
  TFont* font = Font();
  // The font, brush and pen set here are the canvas's own and keep these settings after the call.
  // The font must be complete before the widths are measured below.
  font->SetColor(0x0000D5);
  font->SetStyle(TFontStyles{fsBold});
  font->SetHeight(fontHeight);
  font->SetName("Arial");
  std::vector<int32_t> widths;
  int64_t widest = 0;
  for (const std::string& line : lines) {
    widths.push_back(MeasureText(line, 0).cx);
    widest = std::max<int64_t>(widest, widths.back());
  }
  const int64_t boxW = widest + 4 * int64_t(margin);
  const int64_t totalH = int64_t(lines.size()) * (fontHeight + margin);
  // With height 500, two lines, font 15 and margin 3, totalH is 36 and top is 461, or 6 with
  // AtTop. The box starts one margin above top. The sums are 64-bit so that large sizes cannot
  // overflow.
  const int64_t top = AtTop ? 2 * int64_t(margin) : int64_t(Height) - totalH - margin;
  // The box and the lines get the same shift of two margins, so the widest line sits two margins
  // inside. For width 1000, widest 200 and margin 3 the box spans 400 to 612 and the text starts
  // at 406.
  const int64_t x0 = (int64_t(Width) - boxW) / 2 + 2 * int64_t(margin);
  fBrush->SetStyle(bsSolid);
  fBrush->SetColor(0xFFFFFF);
  fBrush->SetTransparency(172);
  fPen->SetStyle(psClear);
  FillRect(TRect{toInt(double(x0)), toInt(double(top - margin)), toInt(double(x0 + boxW)), toInt(double(top + totalH))});
  for (size_t i = 0; i < lines.size(); ++i)
    DrawText(lines[i], toInt(double((int64_t(Width) - widths[i]) / 2 + 2 * int64_t(margin))),
             toInt(double(top + int64_t(i) * (fontHeight + margin))), 0);
}

}  // namespace varnexa
