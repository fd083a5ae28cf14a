// Text in the standard fonts and stroked or filled paths on the current page:
// each operation builds its whole piece of content first and appends it at
// the end, so a call that raises leaves the page's content as it was.
//
// Graphics-state operators (colours, opacities, width, cap) all precede the
// path they apply to: PDF allows only path operators between the start of a
// path and the operator that paints it.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <utility>

#include "bitmap/shape_catalogue.h"
#include "docwriters/pdf_document.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

using detail::pdfFixed;

constexpr std::array<const char*, 14> kBaseFonts = {
    "Times-Roman", "Times-Bold",     "Times-Italic",    "Times-BoldItalic",     "Helvetica",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier", "Courier-Bold",
    "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats"};

// The outline buffer of a catalogue shape.
constexpr int32_t kMaxShapePoints = 1000;

std::mutex& generatorLock() {
  static std::mutex lock;
  return lock;
}

// The shape catalogue's generator until another is installed.
detail::ShapeOutlineGenerator& generatorSlot() {
  static detail::ShapeOutlineGenerator generator = detail::catalogueShapeOutline;
  return generator;
}

detail::ShapeOutlineGenerator currentGenerator() {
  const std::lock_guard<std::mutex> guard(generatorLock());
  return generatorSlot();
}

void requireFinite(double Value, const char* What) {
  if (!std::isfinite(Value)) throw EVXException(Format("A PDF %s must be a finite number", {What}));
}

std::string colourText(TColor Color, const char* Operator) {
  const auto rgb = static_cast<uint32_t>(ColorToRGB(Color));
  return "\n" + pdfFixed((rgb & 0xFF) / 255.0) + " " + pdfFixed(((rgb >> 8) & 0xFF) / 255.0) + " " +
         pdfFixed(((rgb >> 16) & 0xFF) / 255.0) + " " + Operator;
}

std::string translationText(double X, double Y) { return "\n1. 0. 0. 1. " + pdfFixed(X) + " " + pdfFixed(Y) + " cm"; }

std::string rotationText(double Degrees) {
  if (Degrees == 0) return {};
  const double a = Degrees * std::numbers::pi / 180;
  return "\n" + pdfFixed(std::cos(a)) + " " + pdfFixed(std::sin(a)) + " " + pdfFixed(-std::sin(a)) + " " +
         pdfFixed(std::cos(a)) + " 0 0 cm";
}

std::string pointText(double X, double Y, const char* Operator) {
  return pdfFixed(X) + " " + pdfFixed(Y) + " " + Operator;
}

// The base font for a platform font: its family from the name, its face
// from bold and italic.
std::string baseFontFor(const TFont& Font) {
  const std::string name = AnsiUpperCase(Font.Name());
  const bool bold = Font.Style().Contains(fsBold);
  const bool italic = Font.Style().Contains(fsItalic);
  auto pick = [&](const char* BoldItalic, const char* Bold, const char* Italic, const char* Plain) {
    if (bold && italic) return BoldItalic;
    if (bold) return Bold;
    if (italic) return Italic;
    return Plain;
  };
  if (name.find("ROMAN") != std::string::npos)
    return pick("Times-BoldItalic", "Times-Bold", "Times-Italic", "Times-Roman");
  if (name.find("SYMBOL") != std::string::npos) return "Symbol";
  if (name.find("COURIER") != std::string::npos)
    return pick("Courier-BoldOblique", "Courier-Bold", "Courier-Oblique", "Courier");
  return pick("Helvetica-BoldOblique", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica");
}

// The byte length of the UTF-8 sequence that starts with Lead (1 for a
// stray continuation byte, so that every byte is visited).
size_t sequenceLength(unsigned char Lead) {
  if (Lead >= 0xF0 && Lead <= 0xF7) return 4;
  if (Lead >= 0xE0) return Lead <= 0xEF ? 3 : 1;
  if (Lead >= 0xC0) return 2;
  return 1;
}

// Word wrapping of a rectangle's text; measures on a small platform bitmap
// whose font is the caller's at FontSize pixels.
class TextWrapper {
public:
  TextWrapper(TVXPaginor& Document, const TRect& Rect, double FontSize, TFont* Font, double Rotation,
              double Opacity)
      : fDocument(Document), fRect(Rect), fFontSize(FontSize), fFont(Font), fRotation(Rotation),
        fOpacity(Opacity), fMeasure(100, 100), fPenY(Rect.Top) {
    TFont* font = fMeasure.Canvas()->Font();
    font->Assign(Font);
    font->SetHeight(static_cast<int32_t>(-Round(FontSize)));
    // Lines move down by one line height even before anything is measured.
    (void)width("X");
  }

  void run(std::string Text) {
    Text += ' ';
    std::string line;
    std::string word;
    for (size_t i = 0; i < Text.size();) {
      const size_t length = std::min(sequenceLength(static_cast<unsigned char>(Text[i])), Text.size() - i);
      const std::string c = Text.substr(i, length);
      i += length;
      if (c == " " || c == "\r" || c == "\n") {
        const std::string joined = line.empty() || word.empty() ? line + word : line + " " + word;
        const bool full = fRect.Left + width(joined + "X") >= fRect.Right;
        if (c == "\n") {
          // The word before a line break ends its line: on it when it fits,
          // else on a line of its own.
          if (full) {
            if (!output(line)) return;
            line = word;
          } else {
            line = joined;
          }
          if (!output(line)) return;
          line.clear();
        } else if (full) {
          if (!output(line)) return;
          line = word;
        } else {
          line = joined;
        }
        word.clear();
      } else {
        if (!word.empty() && fRect.Left + width(word + c) >= fRect.Right) {
          if (!line.empty()) {
            if (!output(line)) return;
            line.clear();
          }
          if (!output(word)) return;
          word.clear();
        }
        word += c;
      }
    }
    if (!line.empty()) (void)output(line);
  }

private:
  int64_t width(const std::string& Text) {
    const TSize size = fMeasure.Canvas()->TextExtent(Text);
    fLineHeight = size.cy;
    return size.cx;
  }

  // False when the line would cross the bottom edge: the wrapping stops.
  bool output(const std::string& Line) {
    if (fPenY + fLineHeight > fRect.Bottom && fRotation == 0) return false;
    if (!Trim(Line).empty())
      fDocument.AddText(fRect.Left, static_cast<double>(fPenY), Line, fFontSize, fFont, fRotation, fOpacity);
    fPenY += fLineHeight;
    return true;
  }

  TVXPaginor& fDocument;
  TRect fRect;
  double fFontSize;
  TFont* fFont;
  double fRotation;
  double fOpacity;
  TBitmap fMeasure;
  int64_t fPenY;
  int64_t fLineHeight = 0;
};

}  // namespace

detail::ShapeOutlineGenerator detail::installShapeOutlineGenerator(ShapeOutlineGenerator Generator) {
  const std::lock_guard<std::mutex> guard(generatorLock());
  return std::exchange(generatorSlot(), std::move(Generator));
}

// ---- fonts ------------------------------------------------------------------------

int32_t TVXPaginor::fontNumber(const std::string& FontName) {
  for (size_t i = 0; i < fFontList.size(); ++i)
    if (SameText(fFontList[i], FontName)) return static_cast<int32_t>(i);
  const bool isBaseFont =
      std::find_if(kBaseFonts.begin(), kBaseFonts.end(), [&](const char* n) { return FontName == n; }) !=
      kBaseFonts.end();
  // Another name draws in the first font used; when there is none yet
  // Helvetica becomes it, so that F0 names a font that exists.
  if (!isBaseFont && !fFontList.empty()) return 0;
  const std::string baseName = isBaseFont ? FontName : std::string("Helvetica");
  auto* fonts = dynamic_cast<TVXPDFDictionaryObject*>(fResources->Find("Font"));
  if (fonts == nullptr) throw EVXException("The PDF resources have no Font dictionary");
  auto font = std::make_unique<TVXPDFDictionaryObject>();
  font->Add("Type", new TVXPDFNameObject("Font"));
  font->Add("Subtype", new TVXPDFNameObject("Type1"));
  font->Add("BaseFont", new TVXPDFNameObject(baseName));
  font->Add("Encoding", new TVXPDFNameObject("WinAnsiEncoding"));
  const auto number = static_cast<int32_t>(fFontList.size());
  fFontList.reserve(fFontList.size() + 1);
  fonts->Add(Format("F%d", {number}), font.release());
  fFontList.push_back(baseName);
  return number;
}

// ---- text -------------------------------------------------------------------------

void TVXPaginor::AddText(double X, double Y, const std::string& Text, double FontSize, const std::string& FontName,
                         double Rotation, TColor FillColor, double FillOpacity, TColor BorderColor,
                         double BorderOpacity, TVXPDFRenderingMode RenderingMode, double LineWidth) {
  checkPage(fCurrentPage);
  requireFinite(X, "text position");
  requireFinite(Y, "text position");
  requireFinite(FontSize, "font size");
  requireFinite(Rotation, "rotation");
  requireFinite(LineWidth, "line width");
  // The baseline lies one font size below the top.
  double baseline = Y + FontSize;
  FlipY(fCurrentPage, baseline);
  std::string text = "\nq" + translationText(X, baseline) + rotationText(Rotation);
  text += colourText(FillColor, "rg") + "\n/" + GetFillOpacityState(FillOpacity) + " gs";
  text += colourText(BorderColor, "RG") + "\n/" + GetStrokeOpacityState(BorderOpacity) + " gs";
  text += "\n" + pdfFixed(LineWidth) + " w";
  const int32_t font = fontNumber(FontName);
  text += "\nBT\n/" + Format("F%d", {font}) + " " + pdfFixed(FontSize) + " Tf\n" +
          Format("%d", {static_cast<int32_t>(RenderingMode)}) + " Tr\n(" +
          VXPDFEscapeString(Utf8ToAnsi(Text, 1252)) + ") Tj\nET\nQ";
  AppendToPage(fCurrentPage, text);
}

void TVXPaginor::AddText(double X, double Y, const std::string& Text, double FontSize, TFont* Font,
                         double Rotation, double Opacity) {
  if (Font == nullptr) throw EVXException("No font for the PDF text");
  AddText(X, Y, Text, FontSize, baseFontFor(*Font), Rotation, Font->Color(), Opacity, Font->Color(), Opacity,
          vxpdfFillText, 1);
}

void TVXPaginor::AddText(const TRect& Rect, const std::string& Text, double FontSize, TFont* Font,
                         double Rotation, double Opacity) {
  if (Font == nullptr) throw EVXException("No font for the PDF text");
  checkPage(fCurrentPage);
  requireFinite(FontSize, "font size");
  // The measuring font is FontSize pixels high, which must be a font height.
  if (std::fabs(FontSize) > 1e6) throw EVXException("The PDF font size is out of range");
  TextWrapper(*this, Rect, FontSize, Font, Rotation, Opacity).run(Text);
}

// ---- paths ------------------------------------------------------------------------

void TVXPaginor::AddLinePath(const std::vector<TDPoint>& Points, TColor LineColor, double LineWidth,
                             double LineOpacity, TVXPDFEndingCap EndingCap, bool Filled, TColor FillColor,
                             double FillOpacity) {
  checkPage(fCurrentPage);
  // A path of no points has nothing to paint; its painting operator alone
  // would be an error in the content.
  if (Points.empty()) return;
  if (LineColor == clNone || LineWidth == 0) LineOpacity = 0;
  if (FillColor == clNone) Filled = false;
  std::string text = "\nq" + colourText(LineColor, "RG") + "\n/" + GetStrokeOpacityState(LineOpacity) + " gs";
  text += "\n" + pdfFixed(LineWidth) + " w";
  text += "\n" + Format("%d", {static_cast<int32_t>(EndingCap)}) + " J";
  if (Filled) text += colourText(FillColor, "rg") + "\n/" + GetFillOpacityState(FillOpacity) + " gs";
  text += "\n";
  for (size_t i = 0; i < Points.size(); ++i) {
    double y = Points[i].Y;
    FlipY(fCurrentPage, y);
    text += pointText(Points[i].X, y, i == 0 ? "m " : "l ");
  }
  text += Filled ? "\nh\nB\nQ" : "\nS\nQ";
  AppendToPage(fCurrentPage, text);
}

void TVXPaginor::AddLinePath(const std::vector<TPoint>& Points, int32_t PointCount, TColor LineColor,
                             double LineWidth, double LineOpacity, TVXPDFEndingCap EndingCap, bool Filled,
                             TColor FillColor, double FillOpacity) {
  const size_t count = std::min(static_cast<size_t>(std::max(PointCount, 0)), Points.size());
  std::vector<TDPoint> points(count);
  for (size_t i = 0; i < count; ++i) points[i] = VXPointToDPoint(Points[i]);
  AddLinePath(points, LineColor, LineWidth, LineOpacity, EndingCap, Filled, FillColor, FillOpacity);
}

void TVXPaginor::AddEllipse(double X1, double Y1, double X2, double Y2, TColor LineColor, double LineWidth,
                            double LineOpacity, bool Filled, TColor FillColor, double FillOpacity) {
  checkPage(fCurrentPage);
  FlipY(fCurrentPage, Y1);
  FlipY(fCurrentPage, Y2);
  if (LineColor == clNone || LineWidth == 0) LineOpacity = 0;
  if (FillColor == clNone) Filled = false;
  std::string text = "\nq" + colourText(LineColor, "RG") + "\n/" + GetStrokeOpacityState(LineOpacity) + " gs";
  text += "\n" + pdfFixed(LineWidth) + " w";
  if (Filled) text += colourText(FillColor, "rg") + "\n/" + GetFillOpacityState(FillOpacity) + " gs";
  // Four cubic Bezier quarters; k = 4 (sqrt(2) - 1) / 3 puts their
  // midpoints on the ellipse.
  constexpr double k = 0.552284749831;
  const double kx = std::fabs(X2 - X1) * k / 2;
  const double ky = std::fabs(Y2 - Y1) * k / 2;
  const double cx = (X1 + X2) / 2;
  const double cy = (Y1 + Y2) / 2;
  auto curve = [](double Ax, double Ay, double Bx, double By, double Cx, double Cy) {
    return "\n" + pdfFixed(Ax) + " " + pdfFixed(Ay) + " " + pdfFixed(Bx) + " " + pdfFixed(By) + " " +
           pointText(Cx, Cy, "c");
  };
  text += "\n" + pointText(X1, cy, "m");
  text += curve(X1, cy + ky, cx - kx, Y1, cx, Y1);
  text += curve(cx + kx, Y1, X2, cy + ky, X2, cy);
  text += curve(X2, cy - ky, cx + kx, Y2, cx, Y2);
  text += curve(cx - kx, Y2, X1, cy - ky, X1, cy);
  text += Filled ? "\nB\nQ" : "\nS\nQ";
  AppendToPage(fCurrentPage, text);
}

bool TVXPaginor::AddShape(double X1, double Y1, double X2, double Y2, TVXShape Shape, int32_t Angle,
                          TColor LineColor, double LineWidth, double LineOpacity, bool Filled, TColor FillColor,
                          double FillOpacity) {
  checkPage(fCurrentPage);
  if (Shape == vxsEllipse) {
    AddEllipse(X1, Y1, X2, Y2, LineColor, LineWidth, LineOpacity, Filled, FillColor, FillOpacity);
    return true;
  }
  for (const double v : {X1, Y1, X2, Y2}) requireFinite(v, "shape corner");
  // The box in whole points; one the generator's integers cannot hold, or
  // one of no height (whose aspect factor is no number), has no outline.
  const double limit = std::numeric_limits<int32_t>::max();
  for (const double v : {X1, Y1, X2 - X1, Y2 - Y1})
    if (std::fabs(v) >= limit) return false;
  if (Y2 - Y1 == 0) return false;
  const double aspect = (X2 - X1) / (Y2 - Y1);
  if (std::fabs(aspect) >= limit) return false;
  const detail::ShapeOutlineGenerator generator = currentGenerator();
  if (!generator) return false;
  std::vector<TPoint> points(kMaxShapePoints);
  int32_t count = 0;
  try {
    count = generator(points, Shape, static_cast<int32_t>(Round(X1)), static_cast<int32_t>(Round(Y1)),
                      static_cast<int32_t>(Round(X2 - X1)), static_cast<int32_t>(Round(Y2 - Y1)), Angle,
                      static_cast<double>(Round(aspect)));
  } catch (...) {
    return false;
  }
  // The generator reports how many of the buffer's points it wrote.
  points.resize(std::min(static_cast<size_t>(std::clamp<int32_t>(count, 0, kMaxShapePoints)), points.size()));
  AddLinePath(points, static_cast<int32_t>(points.size()), LineColor, LineWidth, LineOpacity, vxpdfButtCaps, Filled,
              FillColor, FillOpacity);
  return true;
}

}  // namespace varnexa
