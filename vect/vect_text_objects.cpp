// Text and memo objects: their drawing (straight, turned and along a curve;
// memos through a short-lived memo editor), the curves texts follow, fitting
// a text's rectangle to its text, and the in-place editing of both kinds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/ui/vx_edit.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi_text.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "vect/text_control.h"
#include "vect/varnexa_vect.h"
#include "vect/vect_draw_p.h"

namespace varnexa {

namespace {

constexpr uint16_t kVTextKeyEnter = 13;
constexpr uint16_t kVTextKeyEscape = 27;
// One degree, the step of the generated curves.
constexpr double kVTextCurveStep = 0.01745329252;

// Without a font the structure is all zero, and its height of 0 makes the text as high as its box.
LOGFONT vtextLogFont(const TVXVObject& Obj) { return Obj.LogFont ? *Obj.LogFont : LOGFONT{}; }

// A face name may fill the array without a closing zero, so the length is bounded by the array's
// size.
std::string vtextFaceName(const LOGFONT& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)); }

TFontStyles vtextStyles(const LOGFONT& lf) {
  TFontStyles style;
  // 700 is the usual bold weight; a semibold of 600 counts as regular here.
  if (lf.lfWeight >= 700) style.Include(fsBold);
  if (lf.lfItalic != 0) style.Include(fsItalic);
  if (lf.lfUnderline != 0) style.Include(fsUnderline);
  if (lf.lfStrikeOut != 0) style.Include(fsStrikeOut);
  return style;
}

TFontQuality vtextQuality(TVXFontQuality Q) noexcept {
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

// The object's font on Font: face, style, quality, escapement, colour and
// the given height.
void vtextApplyFont(TFont* Font, const TVXVObject& Obj, int32_t Height, TColor Color) {
  const LOGFONT lf = vtextLogFont(Obj);
  const std::string face = vtextFaceName(lf);
  // With an empty name the font keeps the face it has.
  if (!face.empty()) Font->SetName(face);
  Font->SetStyle(vtextStyles(lf));
  Font->SetQuality(vtextQuality(Obj.FontQuality));
  // The angle is in tenths of a degree, so 900 is a quarter turn.
  Font->SetOrientation(lf.lfEscapement);
  Font->SetHeight(Height);
  Font->SetColor(Color);
}

// The drawn height: the box's for a height of 0, else the zoomed one; never 0.
int32_t vtextDrawHeight(const TVXVObject& Obj, int32_t Y1, int32_t Y2, double ZoomY) {
  // The sign of a stored height is kept: -20 at zoom 1.5 gives -30. A height of -1 at zoom 0.4 is
  // cut to 0 and becomes -1, since 0 would ask for the default size.
  const int32_t stored = vtextLogFont(Obj).lfHeight;
  const int32_t h = stored == 0 ? Y2 - Y1 : vectdetail::truncDrawnCoordinate(stored * ZoomY);
  return h == 0 ? -1 : h;
}

// The characters of a UTF-16 text, surrogate pairs kept together.
std::vector<std::u16string> vtextChars(const std::u16string& Text) {
  std::vector<std::u16string> chars;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == 0) break;
    // A lead surrogate joins the next unit only when that is a trail surrogate; a lone one stands
    // as a character of its own.
    const bool pair = Text[i] >= 0xD800 && Text[i] < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
                      Text[i + 1] < 0xE000;
    chars.push_back(Text.substr(i, pair ? 2 : 1));
    if (pair) ++i;
  }
  return chars;
}

uint32_t vtextCodePoint(const std::u16string& C) noexcept {
  // Joins the ten low bits of each half: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (C.size() == 2) return 0x10000u + ((uint32_t(C[0]) - 0xD800u) << 10) + (uint32_t(C[1]) - 0xDC00u);
  return C.empty() ? 0u : uint32_t(C[0]);
}

// The text up to its first zero.
std::u16string vtextString(const TVXVObject& Obj) {
  if (!Obj.Text) return std::u16string();
  const std::u16string& t = *Obj.Text;
  // When there is no zero, find returns npos and the minimum picks the full length.
  return t.substr(0, std::min(t.size(), t.find(u'\0')));
}

// The width of Text in the editor's font (measured off screen: the view's
// own canvas draws only while it paints).
int32_t vtextEditorTextWidth(TVXEdit* Editor, const std::string& Text) {
  TVXEmptyCanvas canvas;
  canvas.Font()->Assign(Editor->Font());
  return canvas.GDICanvas()->TextExtent(Text).cx;
}

}  // namespace

// ---- drawing ---------------------------------------------------------------------

void TVarnexaVect::drawTextObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, int32_t hobj, TRect Box,
                                  double ZoomX, double ZoomY, bool drawingAlpha, TRect& plim) {
  // Sends memos and curved texts to their own methods; the rest of this one handles straight text
  // at any angle. With Measuring set, nothing is drawn and only plim grows.
  if (Obj.Kind == vxkMEMO) {
    drawMemoObject(Canvas, Measuring, Obj, hobj, Box, ZoomY, drawingAlpha);
    return;
  }
  if (!Obj.Text) return;
  if (Obj.CurvedLen > 0) {
    drawCurvedTextObject(Canvas, Measuring, Obj, Box, ZoomY, plim);
    return;
  }
  const int32_t X1 = Box.Left, Y1 = Box.Top, X2 = Box.Right, Y2 = Box.Bottom;
  // The test for hobj >= 0 matters because fTextEditing is -1 when nothing is edited, and the
  // template's handle is -1 too.
  if (hobj >= 0 && hobj == fTextEditing) {
    // The editor shows the text; the object only its frame.
    if (!Measuring) {
      Canvas->Brush()->SetStyle(bsClear);
      Canvas->Rectangle(X1 - 1, Y1 - 1, X2 + 1, Y2 + 1);
    }
    return;
  }
  const std::string text = Utf16ToUtf8(vtextString(Obj));
  TFont* font = Canvas->Font();
  vtextApplyFont(font, Obj, vtextDrawHeight(Obj, Y1, Y2, ZoomY), Obj.PenColor);
  const TSize extent = Canvas->GDICanvas()->TextExtent(text);
  const double w = extent.cx, h = extent.cy;
  // From tenths of a degree to radians: 900 becomes 90 degrees, or pi / 2.
  const double t = (vtextLogFont(Obj).lfEscapement / 10.0) * std::numbers::pi / 180.0;
  const double ct = std::cos(t), st = std::sin(t);
  int32_t R = X2, B = Y2;
  // Automatic size replaces the right and bottom edges by the extent of the turned text. A text
  // 100 wide and 20 high at 90 degrees takes a box 20 wide and 100 high.
  if (Obj.TextAutoSize) {
    R = X1 + vectdetail::truncDrawnCoordinate(std::abs(w * ct) + std::abs(h * st));
    B = Y1 + vectdetail::truncDrawnCoordinate(std::abs(w * st) + std::abs(h * ct));
  }
  // Centres the turned text vertically. In that 20 by 100 box at 90 degrees, dy is (100 - 0 + 100)
  // / 2 = 100: the text starts at the bottom and runs upwards.
  const int32_t dy = vectdetail::truncDrawnCoordinate((B - Y1) - h * ct + w * st) / 2;
  const int32_t W = R - X1;
  const double pi = std::numbers::pi;
  int32_t dx = 0;
  // Drawing starts at the text's own top left corner, which moves as the text turns. Each quarter
  // turn has its own formula that brings the outermost corner to the wanted edge. Left-aligned at
  // 120 degrees, the text runs to the left by w * |ct|, so the start moves right by that amount.
  switch (Obj.TextAlign) {
    case vxjLeft:
      if (t < pi / 2)
        dx = 0;
      else if (t < pi)
        dx = vectdetail::truncDrawnCoordinate(-w * ct);
      else if (t < 3 * pi / 2)
        dx = vectdetail::truncDrawnCoordinate(-w * ct - h * st);
      else if (t < 2 * pi)
        dx = vectdetail::truncDrawnCoordinate(-h * st);
      if (Obj.MaintainTextAlignmentOnRotate && vectdetail::truncDrawnCoordinate(st) == 0 && vectdetail::truncDrawnCoordinate(ct) == -1) dx = W - dx;
      break;
    case vxjRight:
      if (t < pi / 2)
        dx = vectdetail::truncDrawnCoordinate(W - w * ct - h * st);
      else if (t < pi)
        dx = vectdetail::truncDrawnCoordinate(W - h * st);
      else if (t < 3 * pi / 2)
        dx = W;
      else if (t < 2 * pi)
        dx = vectdetail::truncDrawnCoordinate(W - w * ct);
      break;
    // Centred text needs no cases: half of the free width is right in each quarter turn.
    default: dx = vectdetail::truncDrawnCoordinate(W - w * ct - h * st) / 2; break;
  }
  // With a pen width of 1 at zoom 2 the gap is (1 + 1) * 2 = 4. Centred text needs none, and a
  // clear pen draws no frame to avoid.
  if ((Obj.TextAlign == vxjLeft || Obj.TextAlign == vxjRight) && Obj.PenStyle != psClear && fZoomObjectsWidth) {
    // Clear of the frame.
    const int32_t gap = vectdetail::truncDrawnCoordinate(std::nearbyint((Obj.PenWidth + 1) * ZoomX));
    dx += Obj.TextAlign == vxjLeft ? gap : -gap;
  }
  if (Measuring) {
    // The drawn box may be wider than the object's (automatic size).
    vectdetail::growDrawnBox(plim, X1, Y1);
    vectdetail::growDrawnBox(plim, R + 1, B + 1);
    return;
  }
  // The box comes first, with the object's own brush, and is left out when it has neither filling
  // nor frame.
  if (Canvas->Brush()->Style() != bsClear || Canvas->Pen()->Style() != psClear) Canvas->Rectangle(X1, Y1, R + 1, B + 1);
  // With a clear brush the text does not paint a background over the box just drawn.
  Canvas->Brush()->SetStyle(bsClear);
  // The text is drawn in the pen's colour (the coverage grey in a coverage
  // pass).
  font->SetColor(Canvas->Pen()->Color());
  Canvas->GDITextRectEx(TRect{X1, Y1, R, B}, X1 + dx, Y1 + dy, text);
}

void TVarnexaVect::drawCurvedTextObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, TRect Box, double ZoomY,
                                        TRect& plim) {
  // Places the characters one by one at equal steps along the curve. Its points are fractions of
  // the box, so the curve stretches with the object. Characters left over when the curve ends are
  // not drawn.
  const std::vector<std::u16string> chars = vtextChars(vtextString(Obj));
  const size_t n = chars.size();
  // The count and the stored points may differ; the smaller one bounds the indexes used below.
  const int32_t len = std::min<int32_t>(Obj.CurvedLen, static_cast<int32_t>(Obj.CurvedPos.size()));
  if (n == 0 || len < 1) return;
  const int32_t X1 = Box.Left, Y1 = Box.Top;
  // Subtracting as doubles avoids an integer overflow for corners far apart.
  const double W = std::abs(double(Box.Right) - Box.Left), H = std::abs(double(Box.Bottom) - Box.Top);
  TCanvas* gdi = Canvas->GDICanvas();
  TFont* font = Canvas->Font();
  vtextApplyFont(font, Obj, vtextDrawHeight(Obj, Box.Top, Box.Bottom, ZoomY), Obj.PenColor);
  const TBrushStyle brushStyle = gdi->Brush()->Style();
  const int32_t escapement = font->Orientation();
  // Each character is centred on its point with its baseline there. The setting belongs to the
  // device context, so it is put back afterwards.
  const uint32_t oldAlign = SetTextAlign(Canvas->Handle(), TA_CENTER | TA_BASELINE);
  const auto restore = [&] {
    // GDI_ERROR means the alignment could not be set, so there is no old value to return to.
    if (oldAlign != GDI_ERROR) (void)SetTextAlign(Canvas->Handle(), oldAlign);
    gdi->Brush()->SetStyle(brushStyle);
    font->SetOrientation(escapement);
  };
  try {
    gdi->Brush()->SetStyle(bsClear);
    const std::vector<TDPoint>& pos = Obj.CurvedPos;
    double L = 0;
    // A stretched text shares out the whole length of the curve; otherwise the text's own width
    // sets the steps.
    if (Obj.CurvedStretch) {
      for (int32_t i = 1; i < len; ++i)
        L += std::hypot(W * std::abs(pos[i - 1].X - pos[i].X), H * std::abs(pos[i - 1].Y - pos[i].Y));
    } else {
      L = gdi->TextExtent(Utf16ToUtf8(vtextString(Obj))).cx;
    }
    // A length of 200 with 8 characters gives steps of 25. A length below the number of characters
    // gives 0; the loop below still ends, because each pass uses up a character.
    const int32_t s = vectdetail::truncDrawnCoordinate(L / double(n));
    TDPoint P{W * pos[0].X, H * pos[0].Y};
    double a = 0;
    size_t current = 0;
    for (int32_t i = 1; i < len && current < n; ++i) {
      const TDPoint Q{W * pos[i].X, H * pos[i].Y};
      // a holds the distance available for steps, including what earlier segments left over. One
      // segment may take several characters or none.
      a += std::hypot(Q.X - P.X, Q.Y - P.Y);
      while (a >= s && current < n) {
        const TDPoint S = P;
        // Moves the share s / a of the way left to Q. On a segment of 100 with steps of 25 and
        // nothing carried over, that is a quarter, then a third of the remaining 75, so the steps
        // are equal. The test avoids dividing by 0.
        if (a != 0) {
          P.X += (Q.X - P.X) * s / a;
          P.Y += (Q.Y - P.Y) * s / a;
        }
        // The character's turn: fixed, or along its step.
        int32_t r = Obj.CurvedCharRot;
        // -10 turns the character along the curve; other values are fixed angles in tenths of a
        // degree.
        if (r == -10) {
          const double ddx = P.X - S.X, ddy = P.Y - S.Y;
          if (ddx >= 0.01 || ddx <= -0.01) {
            // The sign of ddy is flipped because y grows downwards on screen. The arctangent
            // covers only half a turn, so half a turn is added for steps to the left: ddx = -1 and
            // ddy = 0 give 1800.
            double A = std::atan(-ddy / ddx);
            if (P.X < S.X) A += std::numbers::pi;
            r = vectdetail::truncDrawnCoordinate(A * 180 / std::numbers::pi * 10 + 0.5);
          } else {
            // A nearly upright step would divide by almost 0, so it gets a quarter turn when going
            // up and three quarters when going down.
            r = ddy <= 0 ? 900 : 2700;
          }
        }
        if (r != font->Orientation()) font->SetOrientation(r);
        const int32_t x = vectdetail::truncDrawnCoordinate(S.X) + X1, y = vectdetail::truncDrawnCoordinate(S.Y) + Y1;
        const std::string ch = Utf16ToUtf8(chars[current]);
        if (!Measuring) Canvas->GDITextOut(x, y, ch);
        (void)gdi->TextExtent(ch);  // selects the character's font into the context
        GLYPHMETRICS gm;
        if (GetGlyphOutline(Canvas->Handle(), vtextCodePoint(chars[current]), GGO_METRICS, &gm, 0, nullptr, nullptr) !=
            GDI_ERROR) {
          // The glyph's size is added on both sides of its point, which leaves room whichever way
          // it is turned. The cap keeps a huge value from overflowing the sums. This runs while
          // drawing as well as while measuring.
          const int32_t bw = static_cast<int32_t>(std::min<uint32_t>(gm.gmBlackBoxX, 1000000));
          const int32_t bh = static_cast<int32_t>(std::min<uint32_t>(gm.gmBlackBoxY, 1000000));
          vectdetail::growDrawnBox(plim, x, y);
          vectdetail::growDrawnBox(plim, x - bw, y - bh);
          vectdetail::growDrawnBox(plim, x + bw, y + bh);
        }
        a -= s;
        ++current;
      }
      // The next segment starts at Q, while a carries the unused distance over.
      P = Q;
    }
  } catch (...) {
    // The canvas is restored on failure too, as the caller goes on using it after handling the
    // exception.
    restore();
    throw;
  }
  restore();
}

void TVarnexaVect::drawMemoObject(TVXCanvas* Canvas, bool Measuring, TVXVObject& Obj, int32_t hobj, TRect Box,
                                  double ZoomY, bool drawingAlpha) {
  // During an edit the object's text and formats are with fMemoEdit, so there is nothing here to
  // draw.
  if (Measuring || (hobj >= 0 && hobj == fTextEditing)) return;
  const LOGFONT lf = vtextLogFont(Obj);
  TVXTextControl control(nullptr);
  // The object's stores are lent to the control and taken back, whatever
  // happens while it draws.
  control.SetTextWideString(std::move(Obj.Text));
  control.SetTextFormat(std::move(Obj.TextFormat));
  control.SetTextFormatRef(std::move(Obj.TextFormatRef));
  // Runs on the normal path and on failure; without it the object would lose its text when the
  // control is destroyed.
  const auto takeBack = [&] {
    Obj.Text = control.TakeTextWideString();
    Obj.TextFormat = control.TakeTextFormat();
    Obj.TextFormatRef = control.TakeTextFormatRef();
  };
  try {
    // The settings go in before Init and PaintTo. The zoom is given separately, so font height and
    // margins are passed in the object's own units.
    control.SetZoom(ZoomY);
    control.SetMarginLeft(Obj.MemoMarginLeft);
    control.SetMarginTop(Obj.MemoMarginTop);
    control.SetMarginRight(Obj.MemoMarginRight);
    control.SetMarginBottom(Obj.MemoMarginBottom);
    TFont* font = control.DefaultFont();
    font->SetName(vtextFaceName(lf));
    font->SetStyle(vtextStyles(lf));
    font->SetColor(Obj.PenColor);
    font->SetHeight(lf.lfHeight);
    control.DefaultFontBrush()->SetColor(Obj.BrushColor);
    control.DefaultFontBrush()->SetStyle(Obj.MemoCharsBrushStyle);
    control.SetDefaultAlign(Obj.TextAlign);
    control.Brush()->SetColor(Obj.BrushColor);
    control.Brush()->SetStyle(Obj.BrushStyle);
    control.SetForceDefaultColors(drawingAlpha);
    control.SetIsDrawingAlpha(drawingAlpha);
    control.SetIsFontLocked(Obj.FontLocked);
    control.SetAutoSize(Obj.TextAutoSize);
    control.SetGlobalLineSpace(Obj.LineSpace);
    control.BorderPen()->SetColor(Obj.MemoBorderColor);
    control.BorderPen()->SetStyle(Obj.MemoBorderStyle);
    control.BorderPen()->SetWidth(1);
    control.SetGlobalFixedHeight(Obj.MemoFixedHeight);
    // Only the record marked by GetMemoFormattedString matches; in ordinary drawing the pointer is
    // null and the flag is off.
    control.SetWriteFormattedString(fMemoWriteFormattedString == &Obj);
    control.SetUnderBuffer(nullptr);
    control.Init();
    // Taken from the object rather than from Box, because the control has the zoom already. Both
    // edges count: 10 to 109 gives 100.
    const int32_t width = vectdetail::truncDrawnCoordinate(std::abs(double(Obj.x2) - Obj.x1) + 1);
    const int32_t height = vectdetail::truncDrawnCoordinate(std::abs(double(Obj.y2) - Obj.y1) + 1);
    control.PaintTo(Canvas, Box.Left, Box.Top, width, height, false);
  } catch (...) {
    takeBack();
    throw;
  }
  takeBack();
  // GetMemoFormattedString picks the result up from this member once the drawing returns.
  fMemoFormattedString = control.FormattedString();
  control.SetWriteFormattedString(false);
}

std::u16string TVarnexaVect::GetMemoFormattedString(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  // For anything but a memo the string of the last memo drawn is returned.
  if (rec == nullptr || rec->Kind != vxkMEMO) return fMemoFormattedString;
  // Laid out at the object's own size on a scratch canvas: the view's
  // pictures stay as they are.
  fMemoWriteFormattedString = rec;
  try {
    TVXEmptyCanvas canvas;
    canvas.SetSmoothingMode(vxsmNone);
    TRect plim{0, 0, 0, 0};
    const TRect box{std::min(rec->x1, rec->x2), std::min(rec->y1, rec->y2), std::max(rec->x1, rec->x2),
                   std::max(rec->y1, rec->y2)};
    drawTextObject(&canvas, false, *rec, hobj, box, 1.0, 1.0, false, plim);
  } catch (...) {
    // The mark is cleared on failure as well, since a pointer into the heap goes stale when the
    // records move.
    fMemoWriteFormattedString = nullptr;
    throw;
  }
  fMemoWriteFormattedString = nullptr;
  return fMemoFormattedString;
}

// Fits the right and bottom edges to the text at its stored, unzoomed height. The top left corner
// stays, and curved texts are left alone because their box shapes the curve.
void TVarnexaVect::StretchTextRect(int32_t hobj) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr || rec->Kind != vxkTEXT || rec->CurvedLen != 0) return;
  TVXEmptyCanvas canvas;
  vtextApplyFont(canvas.Font(), *rec, vtextLogFont(*rec).lfHeight, rec->PenColor);
  const TSize extent = canvas.GDICanvas()->TextExtent(Utf16ToUtf8(vtextString(*rec)));
  rec->x2 = vectdetail::truncDrawnCoordinate(double(rec->x1) + extent.cx);
  rec->y2 = vectdetail::truncDrawnCoordinate(double(rec->y1) + extent.cy);
  Update();
}

// ---- curves ------------------------------------------------------------------------

void TVarnexaVect::SetObjTextCurve(int32_t hobj, double x, double y) {
  // Appends one point, given as a fraction of the object's box: (0, 0) is the top left and (1, 1)
  // the bottom right. The first point makes the text a curved one.
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  // A negative length counts as 0, and the list is then brought to exactly the new length.
  rec->CurvedLen = std::max(rec->CurvedLen, 0) + 1;
  rec->CurvedPos.resize(static_cast<size_t>(rec->CurvedLen));
  rec->CurvedPos.back() = TDPoint{x, y};
}

// Replaces the curve by a generated one. A shape not listed in the switch leaves the object
// without a curve, so its text is drawn straight.
void TVarnexaVect::SetObjTextCurveShape(int32_t hobj, TVXCurve shape, int32_t phase, bool dforward) {
  TVXVObject* rec = GetObjRecord(hobj);
  if (rec == nullptr) return;
  rec->CurvedPos.clear();
  rec->CurvedLen = 0;
  const double pi = std::numbers::pi;
  // A point for every angle from Start to End (either way), one step apart,
  // the last at or past End.
  const auto walk = [&](double Start, double End, auto&& Point) {
    // The point is set before the end is tested, so even an empty range yields one. The step is
    // slightly more than pi / 180, so a full turn ends after 360 steps and gives 361 points.
    const bool up = End >= Start;
    double a = Start;
    for (;;) {
      Point(a);
      if (up ? a >= End : a <= End) break;
      a += up ? kVTextCurveStep : -kVTextCurveStep;
    }
  };
  // Angle 0 is the bottom middle, (0.5, 1), and pi / 2 the right middle, (1, 0.5). Growing angles
  // therefore run anticlockwise on screen.
  const auto onEllipse = [&](double a) { SetObjTextCurve(hobj, 0.5 + std::sin(a) / 2, 0.5 + std::cos(a) / 2); };
  switch (shape) {
    case vxcEllipse:
    case vxcArc: {
      double a0 = phase * pi / 180;
      // An arc is half a turn centred on the phase. At phase 0 it runs from -90 to 90 degrees:
      // left middle, bottom, right middle.
      if (shape == vxcArc) a0 -= pi / 2;
      double a1 = a0 + (shape == vxcArc ? pi : 2 * pi);
      // Swapping the ends makes walk go through the same points the other way, which turns the
      // text's direction round.
      if (dforward) std::swap(a0, a1);
      walk(a0, a1, onEllipse);
      break;
    }
    case vxcCosine: {
      // One full wave across the box. The angle falls from the phase plus a full turn down to the
      // phase, while x grows by 1/360 with each point. At phase 0 the curve starts at the bottom,
      // y = 1.
      const double a0 = phase * pi / 180;
      double x = 0;
      walk(a0 + 2 * pi, a0, [&](double a) {
        x += 1.0 / 360;
        SetObjTextCurve(hobj, x, 0.5 + std::cos(a) / 2);
      });
      break;
    }
    case vxcVertical:
      // y = 0 is the top, so forward runs downwards.
      SetObjTextCurve(hobj, 0.5, dforward ? 0.0 : 1.0);
      SetObjTextCurve(hobj, 0.5, dforward ? 1.0 : 0.0);
      break;
    case vxcHorizontal:
      SetObjTextCurve(hobj, dforward ? 0.0 : 1.0, 0.5);
      SetObjTextCurve(hobj, dforward ? 1.0 : 0.0, 0.5);
      break;
    default: break;
  }
  Update();
}

// Takes over the shape of a polyline, scaled to fractions of its base box. With a base box from 10
// to 110, a point at x = 60 becomes 0.5.
void TVarnexaVect::SetObjTextCurveFromPolyline(int32_t hobj, int32_t source) {
  TVXVObject* rec = GetObjRecord(hobj);
  TVXVObject* src = GetObjRecord(source);
  if (rec == nullptr || src == nullptr) return;
  rec->CurvedPos.clear();
  rec->CurvedLen = 0;
  const double bw = std::abs(double(src->PolyBaseX2) - src->PolyBaseX1);
  const double bh = std::abs(double(src->PolyBaseY2) - src->PolyBaseY1);
  // A flat base box gives no shape to scale: the text stays straight.
  if (bw == 0 || bh == 0 || rec == src) return;
  // Bounded by the points really stored, whatever the count says.
  const int32_t count = std::min<int32_t>(src->PolyPointsCount, static_cast<int32_t>(src->PolyPoints.size()));
  for (int32_t i = 0; i < count; ++i) {
    const TPoint p = src->PolyPoints[static_cast<size_t>(i)];
    SetObjTextCurve(hobj, (p.X - double(src->PolyBaseX1)) / bw, (p.Y - double(src->PolyBaseY1)) / bh);
  }
}

// ---- in-place editing ---------------------------------------------------------------

void TVarnexaVect::UpdateObjectText() {
  // Brings the open editor in line with its object: place, font, colours and zoom. The text itself
  // is not touched, so what has been typed stays.
  if (fTextEditing < 0) return;
  TVXVObject* rec = fTextEditing < static_cast<int32_t>(fObjHeap.size()) ? &fObjHeap[size_t(fTextEditing)] : nullptr;
  if (rec == nullptr) return;
  const ObjDrawMapping m{1, true};
  const int32_t X1 = objMapX(*rec, rec->x1, m), Y1 = objMapY(*rec, rec->y1, m);
  const int32_t X2 = objMapX(*rec, rec->x2, m), Y2 = objMapY(*rec, rec->y2, m);
  const LOGFONT lf = vtextLogFont(*rec);
  if (rec->Kind == vxkTEXT) {
    fTextEdit->SetBounds(X1, Y1, X2 - X1, Y2 - Y1);
    TFont* font = fTextEdit->Font();
    font->SetColor(rec->PenColor);
    // An object without a solid filling shows the view's background, so the editor takes that
    // colour.
    fTextEdit->SetColor(rec->BrushStyle == bsSolid ? rec->BrushColor : Background());
    // Follows the drawing: a stored height of 0 means the height of the box on screen, and other
    // heights are zoomed.
    font->SetHeight(lf.lfHeight == 0 ? Y2 - Y1 : vectdetail::truncDrawnCoordinate(lf.lfHeight * (ZoomY() / 100.0)));
    font->SetName(vtextFaceName(lf));
    font->SetStyle(GetObjFontStyles(fTextEditing));
  } else if (rec->Kind == vxkMEMO) {
    // Both edges belong to a memo, hence the extra pixel, just as when it is drawn.
    fMemoEdit->SetBounds(X1, Y1, X2 - X1 + 1, Y2 - Y1 + 1);
    fMemoEdit->SetMarginLeft(rec->MemoMarginLeft);
    fMemoEdit->SetMarginTop(rec->MemoMarginTop);
    fMemoEdit->SetMarginRight(rec->MemoMarginRight);
    fMemoEdit->SetMarginBottom(rec->MemoMarginBottom);
    TFont* font = fMemoEdit->DefaultFont();
    font->SetName(vtextFaceName(lf));
    font->SetStyle(vtextStyles(lf));
    font->SetColor(rec->PenColor);
    // Passed unzoomed, because the memo editor receives the zoom itself below.
    font->SetHeight(lf.lfHeight);
    fMemoEdit->DefaultFontBrush()->SetColor(rec->BrushColor);
    fMemoEdit->DefaultFontBrush()->SetStyle(rec->MemoCharsBrushStyle);
    fMemoEdit->SetDefaultAlign(rec->TextAlign);
    fMemoEdit->Brush()->SetColor(rec->BrushColor);
    fMemoEdit->Brush()->SetStyle(rec->BrushStyle);
    fMemoEdit->SetIsFontLocked(rec->FontLocked);
    fMemoEdit->SetAutoSize(rec->TextAutoSize);
    fMemoEdit->SetGlobalLineSpace(rec->LineSpace);
    fMemoEdit->BorderPen()->SetColor(rec->MemoBorderColor);
    fMemoEdit->BorderPen()->SetStyle(rec->MemoBorderStyle);
    fMemoEdit->SetGlobalFixedHeight(rec->MemoFixedHeight);
    fMemoEdit->SetZoom(ZoomY() / 100.0);
  }
}

void TVarnexaVect::startTextEditing() {
  // The caller sets fTextEditing beforehand. When the handle or object does not suit, it goes back
  // to -1, which means no edit.
  if (fTextEditing < 0 || fTextEditing >= static_cast<int32_t>(fObjHeap.size())) {
    fTextEditing = -1;
    return;
  }
  TVXVObject& rec = fObjHeap[size_t(fTextEditing)];
  if (!rec.TextEditable || (rec.Kind != vxkTEXT && rec.Kind != vxkMEMO)) {
    fTextEditing = -1;
    return;
  }
  // Text is Unicode throughout: the editors need no character set chosen
  // for the system's language.
  TWinControl* editor = nullptr;
  if (rec.Kind == vxkTEXT) {
    fTextEdit->SetParent(this);
    fTextEdit->SetBorderStyle(bsNone);
    UpdateObjectText();
    fTextEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
      textEditKeyDown(Sender, Key, Shift);
    };
    fTextEdit->OnChange = [this](TObject*) { textEditChanged(); };
    fTextEdit->SetText(Utf16ToUtf8(vtextString(rec)));
    fTextEdit->SetVisible(true);
    // The editor can take the focus only when the viewer itself sits in a parent.
    if (Parent() != nullptr) fTextEdit->SetFocus();
    editor = fTextEdit;
  } else {
    fMemoEdit->SetUnderBuffer(BackBuffer());
    fMemoEdit->SetParent(this);
    UpdateObjectText();
    fMemoEdit->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) {
      memoEditKeyDown(Sender, Key, Shift);
    };
    // The editor works on the object's own stores until the editing ends.
    fMemoEdit->SetTextWideString(std::move(rec.Text));
    fMemoEdit->SetTextFormatRef(std::move(rec.TextFormatRef));
    fMemoEdit->SetTextFormat(std::move(rec.TextFormat));
    // A std::optional still counts as filled after a move, so the reset is what marks the store as
    // absent.
    rec.Text.reset();
    rec.TextFormatRef.reset();
    rec.TextFormat.reset();
    fMemoEdit->Init();
    fMemoEdit->SetVisible(true);
    if (Parent() != nullptr) fMemoEdit->SetFocus();
    editor = fMemoEdit;
  }
  // The handler may free the viewer; the token outlives it and tells whether members may still be
  // touched.
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnActivateTextEdit) {
    OnActivateTextEdit(this);
    if (!*alive) return;
  }
  // The first handler may also have ended the edit, hence the second look at fTextEditing.
  if (OnTextEdit && fTextEditing >= 0) OnTextEdit(this, fTextEditing, editor);
}

// Writes the editor's content back into the object and hides the editor. The editor's visibility
// tells whether an edit is open, so a second call does nothing.
void TVarnexaVect::endTextEditing() {
  if (fTextEditing < 0 || fTextEditing >= static_cast<int32_t>(fObjHeap.size())) return;
  TVXVObject& rec = fObjHeap[size_t(fTextEditing)];
  // While the viewer is being destroyed the text is still taken back, but nothing is measured and
  // no focus is moved.
  const bool live = !fDestroying;
  const double zoomX = ZoomX() / 100.0, zoomY = ZoomY() / 100.0;
  if (rec.Kind == vxkTEXT && fTextEdit->Visible()) {
    const std::string typed = fTextEdit->Text();
    rec.Text = Utf8ToUtf16(typed);
    // The editor measures in screen pixels and the object does not: 150 pixels at zoom 1.5 become
    // 100.
    if (live && rec.TextAutoSize && zoomX > 0)
      rec.x2 = vectdetail::truncDrawnCoordinate(rec.x1 + vtextEditorTextWidth(fTextEdit, typed) / zoomX);
    fTextEdit->SetVisible(false);
  } else if (rec.Kind == vxkMEMO && fMemoEdit->Visible()) {
    fMemoEdit->RemoveUnreferenced();
    // The height is read while the editor still holds the text; the calls below take it away.
    if (live && rec.TextAutoSize && zoomY > 0) rec.y2 = vectdetail::truncDrawnCoordinate(rec.y1 + fMemoEdit->ClientHeight() / zoomY);
    // Returns the stores that startTextEditing moved into the editor.
    rec.Text = fMemoEdit->TakeTextWideString();
    rec.TextFormat = fMemoEdit->TakeTextFormat();
    rec.TextFormatRef = fMemoEdit->TakeTextFormatRef();
    fMemoEdit->SetUnderBuffer(nullptr);
    fMemoEdit->SetVisible(false);
  } else {
    return;
  }
  // The record is not used after this point, so a handler may change the heap.
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnDeactivateTextEdit) {
    OnDeactivateTextEdit(this);
    if (!*alive) return;
  }
  if (live && Parent() != nullptr) SetFocus();
  DoVectorialChanged();
}

// The application sees the key first and may change it; setting it to 0 there keeps the tests
// below from acting.
void TVarnexaVect::textEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnTextKeyDown) {
    OnTextKeyDown(Sender, Key, Shift);
    if (!*alive) return;
  }
  if (Key == kVTextKeyEnter) {
    // A key of 0 counts as handled, so the edit control does not act on it as well.
    Key = 0;
    CancelInteracts();
    if (*alive) DoVectorialChanged();
  } else if (Key == kVTextKeyEscape) {
    // The undo comes before the edit ends, because ending it stores whatever text the editor then
    // holds.
    Key = 0;
    (void)fTextEdit->Perform(WM_UNDO);
    CancelInteracts();
  }
}

void TVarnexaVect::memoEditKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (OnTextKeyDown) {
    OnTextKeyDown(Sender, Key, Shift);
    if (!*alive) return;
  }
  // Enter is not caught here, so it stays with the memo editor. Escape ends the edit without an
  // undo, and the typed text is kept.
  if (Key == kVTextKeyEscape) {
    Key = 0;
    CancelInteracts();
  }
}

// Keeps an automatically sized text as wide as what is typed, both in the editor and in the
// object.
void TVarnexaVect::textEditChanged() {
  if (fTextEditing < 0 || fTextEditing >= static_cast<int32_t>(fObjHeap.size())) return;
  TVXVObject& rec = fObjHeap[size_t(fTextEditing)];
  const double zoomX = ZoomX() / 100.0;
  if (!rec.TextAutoSize || zoomX <= 0) return;
  // The width of an M is spare room beside the text. With w = 90, m = 12 and zoom 2, x2 lies 51
  // beyond x1. endTextEditing later sets the width without this reserve.
  const int32_t w = vtextEditorTextWidth(fTextEdit, fTextEdit->Text()), m = vtextEditorTextWidth(fTextEdit, "M");
  fTextEdit->SetWidth(w);
  rec.x2 = vectdetail::truncDrawnCoordinate(rec.x1 + (w + m) / zoomX);
  Update();
}

}  // namespace varnexa
