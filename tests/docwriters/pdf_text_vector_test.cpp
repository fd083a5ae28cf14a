// Text and vector drawing on a PDF page: the content written for each
// operation, the standard fonts and their resources, word wrapping, shapes
// through the installed outline generator, and a page of image, text and
// paths checked by qpdf and rendered by pdftoppm.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "docwriters/pdf_document.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/streams.h"
#include "tests/docwriters/pdf_save_time.h"

namespace varnexa {
namespace {

using testing::CodecTest;
using testing::kPdfSaveTime;
using testing::runProgram;

// Copies the content bytes of one page, counted from zero, into a string, so that the tests can
// compare whole operator sequences literally. A page on which nothing was drawn gives an empty
// string, which the tests of refused input rely on.
std::string pageText(const TVXPaginor& Paginor, int32_t Page = 0) {
  const auto& content = Paginor.GetPageContent(Page)->Content();
  return {content.begin(), content.end()};
}

// Writes the document's resource dictionary to a memory stream and copies it out as text. The copy
// is needed because the stream and its memory end with this function.
std::string resourcesText(const TVXPaginor& Paginor) {
  TMemoryStream stream;
  Paginor.Resources()->Write(&stream);
  return {static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Builds a font owned by the caller. AddText is handed the raw pointer, so the returned object has
// to be kept in a variable for the length of the drawing calls. Color matters as well: the AddText
// overloads that take a font have no colour argument.
std::unique_ptr<TFont> platformFont(const std::string& Name, bool Bold, bool Italic, TColor Color = clBlack) {
  auto font = std::make_unique<TFont>();
  font->SetName(Name);
  TFontStyles style;
  if (Bold) style.Include(fsBold);
  if (Italic) style.Include(fsItalic);
  font->SetStyle(style);
  font->SetColor(Color);
  return font;
}

// The texts drawn by the Tj operators of Content, in order.
std::vector<std::string> drawnTexts(const std::string& Content) {
  std::vector<std::string> texts;
  // The dot does not match a line feed, so a match stays on one line, and being greedy it runs to
  // the last ") Tj" of that line. Escaped parentheses inside the text therefore stay in the
  // capture, still in their escaped form: "\n(a\\)b) Tj\n" gives "a\\)b".
  const std::regex tj("\\n\\((.*)\\) Tj\\n");
  for (auto it = std::sregex_iterator(Content.begin(), Content.end(), tj); it != std::sregex_iterator(); ++it)
    texts.push_back((*it)[1]);
  return texts;
}

// The y translations of the text pieces, in order.
std::vector<double> drawnBaselines(const std::string& Content) {
  std::vector<double> ys;
  // Matches the translation that directly follows the q opening a text piece and captures its
  // second number: "q", then "1. 0. 0. 1. 5.00 70.00 cm" gives 70. The rotation matrix of a turned
  // text comes after that line and is not preceded by q, so it adds no entry.
  const std::regex cm("\\nq\\n1\\. 0\\. 0\\. 1\\. [-0-9.]+ ([-0-9.]+) cm");
  for (auto it = std::sregex_iterator(Content.begin(), Content.end(), cm); it != std::sregex_iterator(); ++it)
    ys.push_back(std::stod((*it)[1]));
  return ys;
}

// ---- fonts -------------------------------------------------------------------------

TEST(PdfTextFonts, PlatformFontsMapToBaseFonts) {
  struct Case {
    const char* Name;
    bool Bold;
    bool Italic;
    const char* Base;
  };
  // Three families run through their four styles. The lower-case "times new roman" shows that
  // platform names are matched without regard to case, Symbol keeps its one base font whatever the
  // style, and DejaVu Sans stands for a name with no counterpart, which falls back to Helvetica.
  const Case cases[] = {
      {"Arial", false, false, "Helvetica"},
      {"Arial", true, false, "Helvetica-Bold"},
      {"Arial", false, true, "Helvetica-Oblique"},
      {"Arial", true, true, "Helvetica-BoldOblique"},
      {"Times New Roman", false, false, "Times-Roman"},
      {"times new roman", true, false, "Times-Bold"},
      {"Times New Roman", false, true, "Times-Italic"},
      {"Times New Roman", true, true, "Times-BoldItalic"},
      {"Courier New", false, false, "Courier"},
      {"Courier New", true, false, "Courier-Bold"},
      {"Courier New", false, true, "Courier-Oblique"},
      {"Courier New", true, true, "Courier-BoldOblique"},
      {"Symbol", true, true, "Symbol"},
      {"DejaVu Sans", false, false, "Helvetica"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.Bold ? " bold" : "") + (c.Italic ? " italic" : ""));
    // A new document for each case, so that the font list holds nothing but the font under test.
    TVXPaginor paginor;
    paginor.AddPage(vxpA4);
    const auto font = platformFont(c.Name, c.Bold, c.Italic);
    paginor.AddText(0, 0, "x", 10, font.get(), 0, 1);
    // Fatal on failure, because the next line indexes the list and an empty one has no element 0.
    ASSERT_EQ(paginor.FontList().size(), 1u);
    EXPECT_EQ(paginor.FontList()[0], c.Base);
  }
}

TEST(PdfTextFonts, FontsAreAddedOnFirstUseAsNumberedResources) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  const auto arial = platformFont("Arial", false, false);
  const auto timesBold = platformFont("Times New Roman", true, false);
  // Arial is used twice with another font in between. The third text has to find Helvetica in the
  // list again and reuse F0 instead of adding a third entry.
  paginor.AddText(0, 0, "a", 10, arial.get(), 0, 1);
  paginor.AddText(0, 20, "b", 10, timesBold.get(), 0, 1);
  paginor.AddText(0, 40, "c", 10, arial.get(), 0, 1);
  // Names are looked up without regard to case; an unknown one takes F0.
  paginor.AddText(0, 60, "d", 10, "times-bold", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  paginor.AddText(0, 80, "e", 10, "Wingdings", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  EXPECT_EQ(paginor.FontList(), (std::vector<std::string>{"Helvetica", "Times-Bold"}));
  const std::string resources = resourcesText(paginor);
  // The dictionary is matched as one piece up to its closing brackets, so a further font after F1,
  // a wrong order or a missing encoding would all break the match.
  EXPECT_NE(resources.find("/Font << /F0 << /Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding "
                           "/WinAnsiEncoding\n>>\n/F1 << /Type /Font\n/Subtype /Type1\n/BaseFont /Times-Bold\n"
                           "/Encoding /WinAnsiEncoding\n>>\n>>"),
            std::string::npos)
      << resources;
  const std::string content = pageText(paginor);
  const std::regex fonts("/F(\\d) 10\\.00 Tf");
  // Collects the resource number of each text in drawing order: Arial 0, Times bold 1, Arial 0,
  // "times-bold" 1 and the unknown "Wingdings" 0, which makes "01010".
  std::string used;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), fonts); it != std::sregex_iterator(); ++it)
    used += (*it)[1];
  EXPECT_EQ(used, "01010");
}

// With no font in the document yet, an unknown name would point at a font
// resource that does not exist; Helvetica becomes F0 instead.
TEST(PdfTextFonts, UnknownFontInAnEmptyDocumentUsesHelvetica) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  paginor.AddText(0, 0, "x", 10, "NoSuchFont", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  EXPECT_EQ(paginor.FontList(), std::vector<std::string>{"Helvetica"});
  EXPECT_NE(pageText(paginor).find("/F0 10.00 Tf"), std::string::npos);
  // Exact names only: a base name in other case is no base name.
  TVXPaginor other;
  other.AddPage(vxpA4);
  // The name "courier" differs from the base font Courier in case alone. In the test above
  // "times-bold" was found because Times-Bold was already in the list; here the list is empty, so
  // there is nothing to match and Helvetica is added.
  other.AddText(0, 0, "x", 10, "courier", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  EXPECT_EQ(other.FontList(), std::vector<std::string>{"Helvetica"});
}

// ---- content -----------------------------------------------------------------------

TEST(PdfTextContent, TextPieceInFull) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  // TColor holds red in its low byte, so 0x0000FF fills in red and 0xFF0000 strokes in blue. The
  // fill opacity 0.5 becomes state 127, since 127.5 is cut down and not rounded. An angle of 90
  // gives the matrix 0 1 -1 0, written after the translation so that the text turns about the
  // start of its baseline.
  paginor.AddText(10, 20, "Hi (there) \\ \xC3\xA9", 12, "Courier", 90, TColor(0x0000FF), 0.5, TColor(0xFF0000),
                  1, vxpdfFillStroke, 2.5);
  // The baseline one size below the top: 842 - 20 - 12. The text in
  // WinAnsiEncoding (e acute is E9) with the literal string's escapes.
  EXPECT_EQ(pageText(paginor),
            "\nq\n1. 0. 0. 1. 10.00 810.00 cm\n0.00 1.00 -1.00 0.00 0 0 cm"
            "\n1.00 0.00 0.00 rg\n/GSF127 gs\n0.00 0.00 1.00 RG\n/GSS255 gs\n2.50 w"
            "\nBT\n/F0 12.00 Tf\n2 Tr\n(Hi \\(there\\) \\\\ \xE9) Tj\nET\nQ");
}

TEST(PdfTextContent, PlatformFontTextUsesTheFontColourAndNoRotationMatrix) {
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  const auto font = platformFont("Arial", false, false, TColor(0x336699));
  // The colour 0x336699 reads as red 0x99 = 0.60, green 0x66 = 0.40 and blue 0x33 = 0.20, for fill
  // and stroke alike. The baseline lies at 100 - 10 - 20 = 70, and opacity 0.25 gives 63.75, cut
  // to 63.
  paginor.AddText(5, 10, "a", 20, font.get(), 0, 0.25);
  EXPECT_EQ(pageText(paginor),
            "\nq\n1. 0. 0. 1. 5.00 70.00 cm\n0.60 0.40 0.20 rg\n/GSF63 gs\n0.60 0.40 0.20 RG\n/GSS63 gs\n1.00 w"
            "\nBT\n/F0 20.00 Tf\n0 Tr\n(a) Tj\nET\nQ");
}

TEST(PdfTextContent, PathsStrokedOpenOrClosedAndFilled) {
  struct Case {
    const char* Name;
    TColor Line;
    double Width;
    bool Filled;
    TColor Fill;
    const char* Expected;
  };
  // The input counts y downwards from the top of the page while PDF counts upwards, so on this
  // page of height 100 the y of 10.5 is written as 89.50 and 40 as 60.00.
  const std::vector<TDPoint> points{{10, 10}, {50, 10.5}, {30, 40}};
  // A missing line colour or a width of 0 does not drop the stroke: its operators are still
  // written, but with the fully transparent state GSS0. A missing fill colour does drop the fill,
  // and the path then ends in S without the closing h, just as an unfilled one does.
  const Case cases[] = {
      {"stroked open", clRed, 2, false, clBlue,
       "\nq\n1.00 0.00 0.00 RG\n/GSS255 gs\n2.00 w\n1 J\n10.00 90.00 m 50.00 89.50 l 30.00 60.00 l \nS\nQ"},
      {"filled and closed", clRed, 2, true, clBlue,
       "\nq\n1.00 0.00 0.00 RG\n/GSS255 gs\n2.00 w\n1 J\n0.00 0.00 1.00 rg\n/GSF127 gs"
       "\n10.00 90.00 m 50.00 89.50 l 30.00 60.00 l \nh\nB\nQ"},
      {"no line colour", clNone, 2, false, clBlue,
       "\nq\n1.00 1.00 1.00 RG\n/GSS0 gs\n2.00 w\n1 J\n10.00 90.00 m 50.00 89.50 l 30.00 60.00 l \nS\nQ"},
      {"no line width", clRed, 0, false, clBlue,
       "\nq\n1.00 0.00 0.00 RG\n/GSS0 gs\n0.00 w\n1 J\n10.00 90.00 m 50.00 89.50 l 30.00 60.00 l \nS\nQ"},
      {"no fill colour", clRed, 2, true, clNone,
       "\nq\n1.00 0.00 0.00 RG\n/GSS255 gs\n2.00 w\n1 J\n10.00 90.00 m 50.00 89.50 l 30.00 60.00 l \nS\nQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXPaginor paginor;
    paginor.AddPage(100, 100);
    // The line opacity is 1 and the fill opacity 0.5, which is why the expected texts pair GSS255
    // with GSF127.
    paginor.AddLinePath(points, c.Line, c.Width, 1, vxpdfRoundCaps, c.Filled, c.Fill, 0.5);
    EXPECT_EQ(pageText(paginor), c.Expected);
  }
}

TEST(PdfTextContent, IntegerPathsTakeTheirCountAndEmptyPathsDrawNothing) {
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  const std::vector<TPoint> points{{1, 2}, {3, 4}, {5, 6}};
  // This overload takes a point count, here 2 of the 3 points, so the path has to end at the
  // second one: (3, 4) becomes 3.00 96.00 and the stroke follows at once.
  paginor.AddLinePath(points, 2, clBlack, 1, 1, vxpdfButtCaps, false, clNone, 1);
  EXPECT_NE(pageText(paginor).find("\n1.00 98.00 m 3.00 96.00 l \nS"), std::string::npos) << pageText(paginor);
  // A count past the points takes them all, none for a count below one.
  TVXPaginor all;
  all.AddPage(100, 100);
  all.AddLinePath(points, 1000, clBlack, 1, 1, vxpdfButtCaps, false, clNone, 1);
  EXPECT_NE(pageText(all).find("\n1.00 98.00 m 3.00 96.00 l 5.00 94.00 l \nS"), std::string::npos);
  TVXPaginor none;
  none.AddPage(100, 100);
  none.AddLinePath(points, -1, clBlack, 1, 1, vxpdfButtCaps, false, clNone, 1);
  // The fill is asked for here, yet without points there must be no operators at all, not even an
  // empty pair of q and Q.
  none.AddLinePath(std::vector<TDPoint>{}, clBlack, 1, 1, vxpdfButtCaps, true, clRed, 1);
  EXPECT_EQ(pageText(none), "");
}

TEST(PdfTextContent, EllipseOfFourBezierQuarters) {
  TVXPaginor paginor;
  paginor.AddPage(200, 200);
  // The four numbers are the corners of the box, not a corner and a size: x from 10 to 110 and y
  // from 20 to 70. The path starts at the left end and passes through the top, the right end and
  // the bottom. Its control points lie kx and ky from the centre lines, for example 60 - 27.61 =
  // 32.39 and 155 + 13.81 = 168.81.
  paginor.AddEllipse(10, 20, 110, 70, clBlack, 1, 1, true, clWhite, 1);
  // Flipped: y from 180 to 130, centre (60, 155); kx = 100 k / 2 = 27.61,
  // ky = 50 k / 2 = 13.81.
  EXPECT_EQ(pageText(paginor),
            "\nq\n0.00 0.00 0.00 RG\n/GSS255 gs\n1.00 w\n1.00 1.00 1.00 rg\n/GSF255 gs"
            "\n10.00 155.00 m"
            "\n10.00 168.81 32.39 180.00 60.00 180.00 c"
            "\n87.61 180.00 110.00 168.81 110.00 155.00 c"
            "\n110.00 141.19 87.61 130.00 60.00 130.00 c"
            "\n32.39 130.00 10.00 141.19 10.00 155.00 c\nB\nQ");
}

TEST(PdfTextContent, BadInputRaisesAndLeavesThePageAsItWas) {
  // Without AddPage there is no page to take the content, and the drawing calls have to raise
  // instead of making one.
  TVXPaginor empty;
  EXPECT_THROW(empty.AddText(0, 0, "x", 10, "Helvetica", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1),
               EVXException);
  EXPECT_THROW(empty.AddEllipse(0, 0, 1, 1, clBlack, 1, 1, false, clNone, 1), EVXException);

  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  // The value that is not a number is tried in a position, in the second point of a path, where
  // the first point is still good, and in an opacity. Since the page must be empty at the end, a
  // call that raises may not leave a half-written path behind.
  const double nan = std::nan("");
  EXPECT_THROW(paginor.AddText(nan, 0, "x", 10, "Helvetica", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1),
               EVXException);
  EXPECT_THROW(paginor.AddLinePath(std::vector<TDPoint>{{0, 0}, {nan, 1}}, clBlack, 1, 1, vxpdfButtCaps, false,
                                   clNone, 1),
               EVXException);
  EXPECT_THROW(paginor.AddEllipse(0, 0, 1, 1, clBlack, 1, nan, false, clNone, 1), EVXException);
  EXPECT_THROW(paginor.AddText(TRect{0, 0, 50, 50}, "x", 10, nullptr, 0, 1), EVXException);
  EXPECT_EQ(pageText(paginor), "");
}

// ---- shapes ------------------------------------------------------------------------

class PdfShapes : public ::testing::Test {
protected:
  // The generator is installed for the whole program and not for one paginor. It has to be removed
  // after each test, because the lambdas below capture local variables by reference and would
  // outlive them.
  void TearDown() override { detail::installShapeOutlineGenerator({}); }
};

TEST_F(PdfShapes, EllipseNeedsNoGeneratorAndOtherShapesDo) {
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  detail::installShapeOutlineGenerator({});
  ASSERT_TRUE(paginor.AddShape(0, 0, 10, 10, vxsEllipse, 0, clBlack, 1, 1, false, clNone, 1));
  const std::string ellipse = pageText(paginor);
  EXPECT_NE(ellipse.find(" c\nS\nQ"), std::string::npos);
  // A shape other than the ellipse needs an outline from the generator. Without one the call
  // reports false instead of raising, and the page keeps exactly the ellipse drawn before.
  EXPECT_FALSE(paginor.AddShape(0, 0, 10, 10, vxsStar5, 0, clBlack, 1, 1, false, clNone, 1));
  EXPECT_EQ(pageText(paginor), ellipse);
}

TEST_F(PdfShapes, OutlineFromTheRoundedBoxDrawnWithButtCaps) {
  struct Call {
    TVXShape Shape;
    int32_t X, Y, Width, Height, Angle;
    double Aspect;
  } call{};
  // The generator gets a buffer already sized to 1000 points, fills the front of it and returns
  // how many it used. With 3 returned, the remaining 997 must not reach the page.
  detail::installShapeOutlineGenerator([&call](std::vector<TPoint>& Points, TVXShape Shape, int32_t X, int32_t Y,
                                               int32_t Width, int32_t Height, int32_t Angle, double Aspect) {
    call = {Shape, X, Y, Width, Height, Angle, Aspect};
    EXPECT_EQ(Points.size(), 1000u);
    Points[0] = {X, Y};
    Points[1] = {X + Width, Y};
    Points[2] = {X + Width / 2, Y + Height};
    return 3;
  });
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  // The size is taken from the unrounded corners and rounded by itself: 40.9 - 10.4 = 30.5 gives
  // 30, whereas the rounded corners 10 and 41 would give 31. The aspect factor likewise comes from
  // 30.5 / 10 = 3.05.
  ASSERT_TRUE(paginor.AddShape(10.4, 20.6, 40.9, 30.6, vxsTriangle, 45, clRed, 1, 1, true, clBlue, 1));
  EXPECT_EQ(call.Shape, vxsTriangle);
  EXPECT_EQ(call.X, 10);
  EXPECT_EQ(call.Y, 21);
  EXPECT_EQ(call.Width, 30);   // Round(30.5), halves to even
  EXPECT_EQ(call.Height, 10);
  EXPECT_EQ(call.Angle, 45);
  EXPECT_EQ(call.Aspect, 3);   // Round(3.05)
  // The outline points (10, 21), (40, 21) and (25, 31) appear flipped on the page of height 100,
  // at y 79, 79 and 69.
  EXPECT_EQ(pageText(paginor),
            "\nq\n1.00 0.00 0.00 RG\n/GSS255 gs\n1.00 w\n0 J\n0.00 0.00 1.00 rg\n/GSF255 gs"
            "\n10.00 79.00 m 40.00 79.00 l 25.00 69.00 l \nh\nB\nQ");
}

TEST_F(PdfShapes, UnmadeOutlinesDrawNothing) {
  bool called = false;
  detail::installShapeOutlineGenerator(
      [&called](std::vector<TPoint>&, TVXShape Shape, int32_t, int32_t, int32_t, int32_t, int32_t, double) {
        called = true;
        // An exception from the generator must not leave AddShape; it becomes the same false
        // result as a missing generator.
        if (Shape == vxsCloud) throw EVXException("no outline");
        return 0;
      });
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  EXPECT_FALSE(paginor.AddShape(0, 0, 10, 10, vxsCloud, 0, clBlack, 1, 1, false, clNone, 1));
  EXPECT_TRUE(called);
  // Cleared so that the check after the next two calls shows that both boxes were refused before
  // the generator was asked.
  called = false;
  // No height: the aspect factor is no number. Beyond whole points.
  EXPECT_FALSE(paginor.AddShape(0, 5, 10, 5, vxsStar5, 0, clBlack, 1, 1, false, clNone, 1));
  EXPECT_FALSE(paginor.AddShape(0, 0, 1e12, 10, vxsStar5, 0, clBlack, 1, 1, false, clNone, 1));
  EXPECT_FALSE(called);
  // An empty outline is made but has nothing to draw.
  EXPECT_TRUE(paginor.AddShape(0, 0, 10, 10, vxsStar5, 0, clBlack, 1, 1, false, clNone, 1));
  EXPECT_EQ(pageText(paginor), "");
}

// ---- word wrapping -----------------------------------------------------------------

class PdfWrappedText : public ::testing::Test {
protected:
  // The measuring canvas gets the same face as the drawn text. A negative font height means the
  // character height without internal leading, so -12 matches the size 12 passed to AddText, and
  // the widths and the line height measured here are those that the wrapping should arrive at.
  void SetUp() override {
    fFont = platformFont("DejaVu Sans", false, false);
    fMeasure.Canvas()->Font()->Assign(fFont.get());
    fMeasure.Canvas()->Font()->SetHeight(-12);
    fLineHeight = fMeasure.Canvas()->TextHeight("X");
    ASSERT_GT(fLineHeight, 0);
  }
  int32_t width(const std::string& Text) { return fMeasure.Canvas()->TextWidth(Text); }

  std::unique_ptr<TFont> fFont;
  TBitmap fMeasure{100, 100};
  int32_t fLineHeight = 0;
};

TEST_F(PdfWrappedText, LinesFitTheRectangleAndKeepTheWords) {
  const std::string text = "the quick brown fox jumps over the lazy dog again and again";
  // The right edge leaves room for the first three words, one further X and a slack of 2. The
  // fourth word does not fit into that, so the first line has to break after "brown".
  const int32_t right = 20 + width("the quick brown") + width("X") + 2;
  TVXPaginor paginor;
  paginor.AddPage(400, 400);
  paginor.AddText(TRect{20, 10, right, 390}, text, 12, fFont.get(), 0, 1);
  const std::string content = pageText(paginor);
  const auto lines = drawnTexts(content);
  ASSERT_GE(lines.size(), 4u) << content;
  EXPECT_EQ(lines[0], "the quick brown");
  // Joining the lines with single spaces has to give the original text, so a break may swallow the
  // space it replaces but may not lose, repeat or split a word.
  std::string joined;
  for (const auto& line : lines) {
    EXPECT_LT(20 + width(line + "X"), right) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, text);
  // One line height apart, the first one font size below the top.
  const auto ys = drawnBaselines(content);
  ASSERT_EQ(ys.size(), lines.size());
  // The first baseline is at 400 - 10 - 12 = 378, and each following one is lower by the measured
  // line height. These are whole numbers, so the two decimals written to the page lose nothing.
  for (size_t i = 0; i < ys.size(); ++i) EXPECT_DOUBLE_EQ(ys[i], 400 - 10 - 12 - double(i) * fLineHeight);
}

TEST_F(PdfWrappedText, LineBreaksEndLinesAndLongWordsStandAlone) {
  TVXPaginor paginor;
  paginor.AddPage(400, 400);
  // The rectangle is wide enough for each piece, so the breaks come from the text alone. CR LF has
  // to count as one break: two would add an empty line, and a CR left over would show up behind
  // "three".
  paginor.AddText(TRect{0, 0, 300, 300}, "one two\nthree\r\nfour", 12, fFont.get(), 0, 1);
  EXPECT_EQ(drawnTexts(pageText(paginor)), (std::vector<std::string>{"one two", "three", "four"}));

  // A word wider than the rectangle is broken where it overflows.
  const std::string longWord(40, 'm');
  TVXPaginor narrow;
  narrow.AddPage(400, 400);
  narrow.AddText(TRect{0, 0, width("mmmmm"), 300}, "ab " + longWord, 12, fFont.get(), 0, 1);
  const auto lines = drawnTexts(pageText(narrow));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ab");
  // The pieces are joined without a separator, because a break inside a word must neither drop a
  // character nor add a hyphen.
  std::string rebuilt;
  for (size_t i = 1; i < lines.size(); ++i) rebuilt += lines[i];
  EXPECT_EQ(rebuilt, longWord);
}

TEST_F(PdfWrappedText, UnrotatedTextStopsAtTheBottomEdge) {
  const std::string text = "a\nb\nc\nd\ne\nf";
  // The rectangle is exactly rows line heights tall. With 0 it is empty and draws no line, and
  // with 3 the first three of the six lines appear, the third one still fitting when it ends right
  // at the edge.
  for (const int32_t rows : {0, 1, 3}) {
    SCOPED_TRACE(rows);
    TVXPaginor paginor;
    paginor.AddPage(400, 400);
    paginor.AddText(TRect{0, 10, 300, 10 + rows * fLineHeight}, text, 12, fFont.get(), 0, 1);
    EXPECT_EQ(drawnTexts(pageText(paginor)).size(), static_cast<size_t>(rows));
  }
  // Rotated text is not cut.
  TVXPaginor rotated;
  rotated.AddPage(400, 400);
  rotated.AddText(TRect{0, 10, 300, 10 + fLineHeight}, text, 12, fFont.get(), 30, 1);
  EXPECT_EQ(drawnTexts(pageText(rotated)).size(), 6u);
}

// ---- a page as a reader shows it ---------------------------------------------------

class PdfVectorPage : public CodecTest {};

TEST_F(PdfVectorPage, ImageTextAndPathsRenderAsDrawn) {
  // An image of four colour quarters at the top left.
  TVXBitmap image(40, 40, vx24RGB);
  for (int32_t y = 0; y < 40; ++y) {
    auto* row = static_cast<uint8_t*>(image.ScanLine(y));
    for (int32_t x = 0; x < 40; ++x) {
      // The two flags give each quarter its own colour: red of 200 at the top left, blue at the
      // top right, green at the bottom left and all three channels at the bottom right. A flipped
      // image or swapped channels would therefore fail the region checks below.
      const bool right = x >= 20;
      const bool bottom = y >= 20;
      row[x * 3] = right ? 255 : 0;                   // blue
      row[x * 3 + 1] = bottom ? 255 : 0;              // green
      row[x * 3 + 2] = right == bottom ? 200 : 0;     // red
    }
  }
  TVXPaginor paginor;
  // At 72 dpi one point becomes one pixel, so the regions below can use the same coordinates as
  // the drawing calls.
  paginor.AddPage(200, 200);
  paginor.AddImage(10, 10, 40, 40, &image, 0, 1, ioPDF_UNCOMPRESSED);
  // An opaque red square, a half-opaque green one over white, an open
  // thick blue stroke, a filled black ellipse and a line of large text.
  paginor.AddLinePath(std::vector<TDPoint>{{60, 10}, {100, 10}, {100, 50}, {60, 50}}, clNone, 0, 1,
                      vxpdfButtCaps, true, clRed, 1);
  paginor.AddLinePath(std::vector<TDPoint>{{110, 10}, {150, 10}, {150, 50}, {110, 50}}, clNone, 0, 1,
                      vxpdfButtCaps, true, clLime, 0.5);
  paginor.AddLinePath(std::vector<TDPoint>{{10, 70}, {190, 70}}, clBlue, 8, 1, vxpdfButtCaps, false, clNone, 1);
  paginor.AddEllipse(20, 90, 80, 130, clBlack, 1, 1, true, clBlack, 1);
  paginor.AddText(100, 140, "MMMM", 40, "Helvetica-Bold", 0, clBlack, 1, clBlack, 1, vxpdfFillText, 1);
  const std::string file = path("page.pdf");
  paginor.SaveToFile(file, "", "", "", "", "", "", kPdfSaveTime);

  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", file}, &output)) << output;
  EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
  output.clear();
  // With -singlefile the program writes page.ppm without a page number in the name, which is the
  // file decoded next.
  ASSERT_TRUE(runProgram({"pdftoppm", "-r", "72", "-singlefile", file, path("page")}, &output)) << output;
  const testing::ReferenceImage page = testing::decodeWithImageMagick(path("page.ppm"));
  // Fatal, because the region loops read pixels at fixed positions inside a picture of 200 x 200.
  ASSERT_EQ(page.Width, 200);
  ASSERT_EQ(page.Height, 200);

  struct Region {
    const char* Name;
    int32_t X0, Y0, X1, Y1;  // inclusive, away from the edges
    uint8_t R, G, B;
  };
  // Half-opaque green over white leaves red and blue at 255 - 127 = 128. The stroke of width 8
  // around y 70 covers 66 to 74, so its region stops short of both edges. The text has its
  // baseline at 140 + 40 = 180 and its capitals are about 29 high, which leaves the rows from 140
  // to 145 white.
  const Region regions[] = {
      {"image top left", 12, 12, 27, 27, 200, 0, 0},
      {"image top right", 32, 12, 47, 27, 0, 0, 255},
      {"image bottom left", 12, 32, 27, 47, 0, 255, 0},
      {"image bottom right", 32, 32, 47, 47, 200, 255, 255},
      {"red square", 62, 12, 97, 47, 255, 0, 0},
      {"half green square", 112, 12, 147, 47, 128, 255, 128},
      {"blue stroke", 12, 67, 187, 72, 0, 0, 255},
      {"above the stroke", 12, 60, 187, 64, 255, 255, 255},
      {"ellipse centre", 40, 105, 60, 115, 0, 0, 0},
      {"beside the ellipse", 82, 90, 95, 130, 255, 255, 255},
      {"inside the first M", 104, 155, 106, 165, 0, 0, 0},
      {"above the text", 100, 140, 190, 145, 255, 255, 255},
  };
  for (const Region& r : regions) {
    SCOPED_TRACE(r.Name);
    // Keeps the largest difference of a single channel over the whole region, so one wrong pixel
    // is enough to fail. The tolerance of 3 leaves room for rounding in the opacity and the colour
    // conversion.
    int32_t worst = 0;
    for (int32_t y = r.Y0; y <= r.Y1; ++y)
      for (int32_t x = r.X0; x <= r.X1; ++x) {
        const uint8_t* p = page.at(x, y);
        worst = std::max({worst, std::abs(p[0] - r.R), std::abs(p[1] - r.G), std::abs(p[2] - r.B)});
      }
    EXPECT_LE(worst, 3);
  }
  // The text really is there: a good share of its box is dark.
  int32_t dark = 0;
  // Looks at the 30 rows above the baseline at 180. Of these 3000 pixels more than 600, a fifth,
  // must be dark; testing the red channel is enough for black text on white.
  for (int32_t y = 150; y < 180; ++y)
    for (int32_t x = 100; x < 200; ++x) dark += page.at(x, y)[0] < 64 ? 1 : 0;
  EXPECT_GT(dark, 600);
}

}  // namespace
}  // namespace varnexa
