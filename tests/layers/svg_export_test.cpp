// SVG output: each element writer's exact text, the image layer's element,
// the document around the layers' elements, and a document rendered by an
// independent SVG renderer.

#include "layers/svg_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/base64.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "layers/image_layer.h"
#include "layers/layer_drawing.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "procfront/proc_component.h"
#include "platform/rtl/streams.h"
#include "test_layers.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::kRed;
using testing::TestLayer;
using testing::TestViewer;

// Checks SVG output from the inside out: single writer calls, then the elements that layers build
// from them, then whole documents from VXExportSVG, down to one that is drawn and probed pixel by
// pixel. Writer texts are compared character for character, so even the two spaces before opacity
// matter. Embedded pictures are decoded from Base64 and judged by their file signature. The
// outline generator is shared by the module, so the test that replaces it puts the old one back.
// Colours keep red in the low byte: this blue, 0xFF0000, is written as #0000FF.
constexpr TColor kBlue = 0xFF0000;

// The pictures are embedded through the built-in codecs.
class SvgElements : public testing::BuiltinCodecsSuite {};
class SvgDocument : public SvgElements {};

// The call is stored and runs in the checking loop, where what names the failing row. Rows that
// capture by reference need the fonts and points to outlive the list.
struct WriterCase {
  const char* what;
  std::function<std::string()> write;
  std::string expected;
};

std::unique_ptr<TFont> font(const std::string& Name, int32_t Height, TFontStyles Style, TColor Color) {
  auto f = std::make_unique<TFont>();
  f->SetName(Name);
  f->SetHeight(Height);
  f->SetStyle(Style);
  f->SetColor(Color);
  return f;
}

TEST_F(SvgElements, WritersGiveTheExactText) {
  // Rows ask for 2, 9 and 0 of these three points: the first two are written, then all three,
  // because the count is capped, then an empty string.
  const std::vector<TPoint> three{{1, 2}, {3, 4}, {5, 6}};
  // Halves go to the even neighbour: 10.5 becomes 10, while 2.6 becomes 3 and -3.2 becomes -3.
  const std::vector<TDPoint> rounded{{1.4, 2.6}, {10.5, -3.2}};
  // The centre of the turned rows. Angles are written negated and rounded, so 30 gives -30 and
  // -44.6 gives 45.
  const TPoint c{50, 40};
  // Size = -MulDiv(Height, 72, 96): height -20 is 15 points.
  const auto plain = font("Serif", -20, {}, kRed);
  TFontStyles both;
  both.Include(fsItalic);
  both.Include(fsBold);
  // The space in the name makes the writer put it in single quotes, which Serif does not need.
  const auto styled = font("DejaVu Sans", 20, both, 0x00FF00);

  // The raw strings need the delimiter x because the expected text itself contains a closing
  // bracket followed by a quote, after rotate. Alpha is written as a share of 255 with few digits:
  // 128 gives 0.5 and 64 gives 0.25, and 255 leaves the attribute out. Centres are halved as whole
  // numbers: an ellipse 21 wide from x = 10 has cx = 10 + 10 = 20.
  const std::vector<WriterCase> cases{
      {"no colour", [] { return VXSVGColor(clNone); }, "none"},
      {"red", [] { return VXSVGColor(kRed); }, "#FF0000"},
      {"mixed colour", [] { return VXSVGColor(0x123456); }, "#563412"},
      {"no rotation", [&] { return VXSVGRotate(c, 0); }, ""},
      {"rotation inverted", [&] { return VXSVGRotate(c, 30); }, R"x( transform="rotate(-30 50 40)")x"},
      {"rotation rounded", [&] { return VXSVGRotate(c, -44.6); }, R"x( transform="rotate(45 50 40)")x"},
      {"opaque", [] { return VXSVGOpacity(255); }, ""},
      {"half", [] { return VXSVGOpacity(128); }, R"x(  opacity="0.5")x"},
      {"quarter", [] { return VXSVGOpacity(64); }, R"x(  opacity="0.25")x"},
      {"line", [] { return VXSVGLine({1, 2}, {30, 40}, 3, kRed, 255); },
       R"x( <line x1="1" y1="2" x2="30" y2="40" stroke="#FF0000" stroke-width="3px" />)x"},
      {"line with alpha", [] { return VXSVGLine({0, 0}, {5, 5}, 1, clNone, 128); },
       R"x( <line x1="0" y1="0" x2="5" y2="5" stroke="none" stroke-width="1px"  opacity="0.5" />)x"},
      {"polyline", [&] { return VXSVGPolyline(three, 3, false, 2, kRed, kBlue, 0, c, 255); },
       R"x(<polyline points="1,2  3,4  5,6" stroke="#FF0000" stroke-width="2px" fill="none" />)x"},
      {"polygon turned, translucent", [&] { return VXSVGPolyline(three, 2, true, 1, clNone, kBlue, 30, c, 128); },
       R"x(<polygon points="1,2  3,4" stroke="none" stroke-width="1px" fill="#0000FF" transform="rotate(-30 50 40)"  opacity="0.5" />)x"},
      {"count past the points", [&] { return VXSVGPolyline(three, 9, false, 1, kRed, clNone, 0, c, 255); },
       R"x(<polyline points="1,2  3,4  5,6" stroke="#FF0000" stroke-width="1px" fill="none" />)x"},
      {"no points", [&] { return VXSVGPolyline(three, 0, true, 1, kRed, kRed, 0, c, 255); }, ""},
      {"double points rounded", [&] { return VXSVGPolylineD(rounded, 2, false, 1, kRed, clNone, 0, c, 255); },
       R"x(<polyline points="1,3  10,-3" stroke="#FF0000" stroke-width="1px" fill="none" />)x"},
      {"rectangle", [] { return VXSVGShape(vxsRectangle, 10, 20, 30, 40, 2, kRed, kBlue, 0, 255, 0); },
       R"x(<rect x="10px" y="20px" width="30px" height="40px" stroke="#FF0000" stroke-width="2px" fill="#0000FF" />)x"},
      {"rectangle fill only", [] { return VXSVGShape(vxsRectangle, 0, 0, 8, 6, 0, kRed, kBlue, 90, 128, 0); },
       R"x(<rect x="0px" y="0px" width="8px" height="6px" stroke="#FF0000" stroke-width="0px" fill="#0000FF" transform="rotate(-90 4 3)"  opacity="0.5" />)x"},
      {"rounded rectangle", [] { return VXSVGShape(vxsRoundRect, 1, 2, 500, 7, 1, kRed, clNone, 0, 255, 0); },
       R"x(<rect x="1px" y="2px" width="500px" height="7px" rx="20px" ry="20px" stroke="#FF0000" stroke-width="1px" fill="none" />)x"},
      {"ellipse", [] { return VXSVGShape(vxsEllipse, 10, 10, 21, 11, 1, kRed, clNone, 10, 255, 0); },
       R"x(<ellipse cx="20px" cy="15px" rx="10px" ry="5px" stroke="#FF0000" stroke-width="1px" fill="none" transform="rotate(-10 20 15)" />)x"},
      {"nothing visible", [] { return VXSVGShape(vxsRectangle, 0, 0, 5, 5, 3, clNone, clNone, 0, 255, 0); }, ""},
      {"zero border, no fill", [] { return VXSVGShape(vxsEllipse, 0, 0, 5, 5, 0, kRed, clNone, 0, 255, 0); }, ""},
      {"escapes", [] { return VXSVGEscapeText("a<b & \"c\" 'd'> 30\u00B0"); },
       "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt; 30&#176;"},
      {"other text unchanged", [] { return VXSVGEscapeText("\u00E9t\u00E9"); }, "\u00E9t\u00E9"},
      {"text left top", [&] { return VXSVGText("x<y", plain.get(), 10, 20, 100, 50, vxjLeft, vxlTop, 0, c, 3, 255); },
       R"x(<text x="13px" y="43px" text-anchor="start" dominant-baseline="hanging" font-family="Serif, Arial, Helvetica" font-size="15pt" fill="#FF0000">x&lt;y</text>)x"},
      {"text right bottom",
       [&] { return VXSVGText("a", plain.get(), 10, 20, 100, 50, vxjRight, vxlBottom, 0, c, 3, 255); },
       R"x(<text x="107px" y="67px" text-anchor="end" dominant-baseline="hanging" font-family="Serif, Arial, Helvetica" font-size="15pt" fill="#FF0000">a</text>)x"},
      {"text centred, styled, turned",
       [&] { return VXSVGText("b", styled.get(), 10, 20, 100, 50, vxjCenter, vxlCenter, 30, c, 3, 128); },
       R"x(<text x="60px" y="55px" text-anchor="middle" dominant-baseline="hanging" font-family="'DejaVu Sans', Arial, Helvetica" font-size=")x" +
           std::to_string(styled->Size()) +
           R"x(pt" fill="#00FF00" font-style="italic" font-weight="bold" transform="rotate(-30 50 40)"  opacity="0.5">b</text>)x"},
      {"justified is centred",
       [&] { return VXSVGText("j", plain.get(), 0, 0, 41, 50, vxjJustify, vxlTop, 0, c, 0, 255); },
       R"x(<text x="20px" y="20px" text-anchor="middle" dominant-baseline="hanging" font-family="Serif, Arial, Helvetica" font-size="15pt" fill="#FF0000">j</text>)x"},
  };
  for (const WriterCase& k : cases) EXPECT_EQ(k.write(), k.expected) << k.what;
}

// Other shapes are written as their outline from the installed generator;
// without one (or when it fails) they have no SVG form.
TEST_F(SvgElements, OtherShapesUseTheOutlineGenerator) {
  // Holds the generator that was installed before, for putting back at the end.
  const auto none = detail::installLayerShapeOutline({});
  EXPECT_EQ(VXSVGShape(vxsTriangle, 0, 0, 10, 10, 1, kRed, clNone, 0, 255, 0), "");
  (void)detail::installLayerShapeOutline([](std::vector<TPoint>& Points, TVXShape, int32_t X, int32_t Y, int32_t W,
                                            int32_t H, int32_t, double) {
    // Writes by index, so the list must arrive with room for the points; the return value says how
    // many were used. The box 10, 20, 10, 6 gives 15,20 then 20,26 then 10,26, and its centre 15,
    // 23 is where the turn is made.
    Points[0] = {X + W / 2, Y};
    Points[1] = {X + W, Y + H};
    Points[2] = {X, Y + H};
    return 3;
  });
  EXPECT_EQ(VXSVGShape(vxsTriangle, 10, 20, 10, 6, 1, kRed, kBlue, 45, 255, 0),
            R"x(<polygon points="15,20  20,26  10,26" stroke="#FF0000" stroke-width="1px" fill="#0000FF" transform="rotate(-45 15 23)" />)x");
  (void)detail::installLayerShapeOutline(
      [](std::vector<TPoint>&, TVXShape, int32_t, int32_t, int32_t, int32_t, int32_t, double) -> int32_t {
        // The exception must end inside VXSVGShape, which then answers as if there were no
        // outline.
        throw std::runtime_error("no outline");
      });
  EXPECT_EQ(VXSVGShape(vxsStar5, 0, 0, 10, 10, 1, kRed, clNone, 0, 255, 0), "");
  (void)detail::installLayerShapeOutline(none);
}

// The contents and y positions of the text elements in Svg.
struct TextLine {
  std::string content;
  int32_t y;
};
// Collects the text elements in the order written. The content stays as it stands in the SVG, so
// escaped characters are not turned back.
std::vector<TextLine> textLines(const std::string& Svg) {
  std::vector<TextLine> lines;
  for (size_t at = Svg.find("<text"); at != std::string::npos; at = Svg.find("<text", at + 1)) {
    // The leading space matters: without it the search would also match the end of font-family="
    // and read the font name as a position.
    const size_t yAt = Svg.find(" y=\"", at) + 4;
    const size_t open = Svg.find('>', at) + 1;
    // atoi stops at the px after the digits.
    lines.push_back({Svg.substr(open, Svg.find("</text>", open) - open), std::atoi(Svg.c_str() + yAt)});
  }
  return lines;
}

TEST_F(SvgElements, WrappedTextBreaksLinesToTheRectangle) {
  // The first check passes edges, while VXSVGText takes a size: 10 to 400 is 390 wide, 20 to 200
  // is 180 high, and the centre is 205, 110. The blanks around the text are trimmed.
  const auto f = font("DejaVu Sans", -12, {}, kRed);
  // Everything on one line: written once, with the requested layout.
  EXPECT_EQ(VXSVGWrappedText("  Hi there ", f.get(), TRect{10, 20, 400, 200}, vxjRight, vxlBottom, 15, 5, 128),
            VXSVGText("Hi there", f.get(), 10, 20, 390, 180, vxjRight, vxlBottom, 15, TPoint{205, 110}, 5, 128));
  // Nothing is left after trimming, so there is no element at all.
  EXPECT_EQ(VXSVGWrappedText("   ", f.get(), TRect{0, 0, 400, 200}, vxjLeft, vxlTop, 0, 0, 255), "");

  // A line feed breaks the line; later lines go down by the line height.
  const auto two = textLines(VXSVGWrappedText("one\ntwo", f.get(), TRect{0, 0, 400, 200}, vxjLeft, vxlTop, 0, 3, 255));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].content, "one");
  EXPECT_EQ(two[1].content, "two");
  // Margin 3 plus the font height of 12, below a rectangle that starts at 0.
  EXPECT_EQ(two[0].y, 3 + 12);
  EXPECT_GT(two[1].y, two[0].y);

  // A word wider than the rectangle is broken where it reaches the right
  // margin: every piece fits, and the pieces make the word.
  const std::string word = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ";
  const auto pieces = textLines(VXSVGWrappedText(word, f.get(), TRect{0, 0, 60, 1000}, vxjLeft, vxlTop, 0, 2, 255));
  // More than two pieces, so that a middle piece, broken at both ends, is covered too.
  ASSERT_GT(pieces.size(), 2u);
  std::string joined;
  // Measures the pieces on a canvas with the same font; the bitmap serves merely to supply that
  // canvas.
  TVXBitmap scratch(100, 100, vx24RGB);
  scratch.Canvas()->Font()->Assign(f.get());
  for (const TextLine& piece : pieces) {
    joined += piece.content;
    // The rectangle is 60 wide with a margin of 2, so a piece has to end before 58.
    EXPECT_LT(scratch.Canvas()->TextWidth(piece.content), 58) << piece.content;
  }
  // No letter is lost or doubled at a break, and no hyphen is added.
  EXPECT_EQ(joined, word);

  // Lines that do not fit below are dropped.
  const auto cut =
      textLines(VXSVGWrappedText("a\nb\nc\nd\ne\nf\ng\nh", f.get(), TRect{0, 0, 200, 50}, vxjLeft, vxlTop, 0, 2, 255));
  ASSERT_GE(cut.size(), 1u);
  // Eight lines do not fit in a height of 50. Those kept must be the first ones, in order, which
  // the loop checks letter by letter.
  EXPECT_LT(cut.size(), 8u);
  for (size_t i = 0; i < cut.size(); ++i) EXPECT_EQ(cut[i].content, std::string(1, char('a' + i)));
}

// The Base64 payload of an image element decoded back to the file's bytes.
std::string embeddedBytes(const std::string& Element, const std::string& Subtype) {
  const std::string head = "xlink:href=\"data:image/" + Subtype + ";base64,";
  const size_t start = Element.find(head);
  // An element with another picture type, or with none, gives an empty string, so the signature
  // checks of the callers fail instead of reading elsewhere.
  if (start == std::string::npos) return {};
  const size_t from = start + head.size();
  const std::string text = Element.substr(from, Element.find('"', from) - from);
  TMemoryStream in, out;
  in.WriteBuffer(text.data(), int64_t(text.size()));
  // The decoder reads from the current position, which writing has left at the end.
  in.SetPosition(0);
  VXBase64DecodeStream(&in, &out);
  return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

TEST_F(SvgElements, ImageEmbedsThePictureAndKeepsItsBorderOnTop) {
  TVXBitmap bitmap(4, 3, kRed, 255);
  const std::string element = VXSVGImage(&bitmap, ioPNG, 5, 6, 40, 30, 2, kBlue, 30, 128);
  EXPECT_EQ(element.rfind(R"x(<image x="5px" y="6px" width="40px" height="30px" xlink:href="data:image/png;base64,)x", 0),
            0u)
      << element;
  // The eight signature bytes of a PNG file, given with their length.
  EXPECT_EQ(embeddedBytes(element, "png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The Base64 text has to be one unbroken line inside the attribute.
  EXPECT_EQ(element.find('\r'), std::string::npos);
  // The border is a rectangle of its own after the image, since later elements are drawn on top.
  // Both turn about the same centre, 5 + 20 = 25 and 6 + 15 = 21, so they stay together.
  const std::string tail =
      R"x( transform="rotate(-30 25 21)"  opacity="0.5" /><rect x="5px" y="6px" width="40px" height="30px" stroke="#0000FF" stroke-width="2px" fill="none" transform="rotate(-30 25 21)"  opacity="0.5" />)x";
  ASSERT_GE(element.size(), tail.size());
  EXPECT_EQ(element.substr(element.size() - tail.size()), tail);

  const std::string noBorder = VXSVGImage(&bitmap, ioPNG, 0, 0, 4, 3, 1, clNone, 0, 255);
  // Without a border colour the image is the last element, whatever the border width.
  EXPECT_EQ(noBorder.substr(noBorder.size() - 4), "\" />");
  EXPECT_EQ(noBorder.find("<rect"), std::string::npos);

  // A picture one pixel wide or one pixel high has no SVG form, and neither has a null bitmap.
  TVXBitmap narrow(1, 5, kRed, 255), low(5, 1, kRed, 255);
  EXPECT_EQ(VXSVGImage(&narrow, ioPNG, 0, 0, 1, 5, 1, kRed, 0, 255), "");
  EXPECT_EQ(VXSVGImage(&low, ioPNG, 0, 0, 5, 1, 1, kRed, 0, 255), "");
  EXPECT_EQ(VXSVGImage(nullptr, ioPNG, 0, 0, 5, 5, 1, kRed, 0, 255), "");
}

TEST_F(SvgElements, ImageLayerWritesPlaceRotationAlphaAndOwnersFormat) {
  TestViewer viewer;
  TVXImageLayer layer(&viewer, 6, 4);
  layer.Bitmap()->Fill(double(kBlue));
  layer.SetPosX(10);
  layer.SetPosY(20);
  layer.SetRotate(30);
  layer.SetTransparency(128);
  layer.SetBorderColor(kRed);
  layer.SetBorderWidth(2);
  // The viewer's parameters choose the format of the embedded picture, which the BM signature
  // below confirms.
  viewer.params.SVG_ImageCompression = ioBMP;
  const std::string element = layer.AsSVG();
  const std::string box = R"x(x="10px" y="20px" width="6px" height="4px")x";
  EXPECT_EQ(element.rfind("<image " + box + R"x( xlink:href="data:image/bmp;base64,)x", 0), 0u) << element;
  EXPECT_EQ(embeddedBytes(element, "bmp").substr(0, 2), "BM");
  // The turning centre comes from the place and the bitmap's size: 10 + 3 = 13 and 20 + 2 = 22.
  const std::string tail = R"x( transform="rotate(-30 13 22)"  opacity="0.5" /><rect )x" + box +
                           R"x( stroke="#FF0000" stroke-width="2px" fill="none" transform="rotate(-30 13 22)"  opacity="0.5" />)x";
  ASSERT_GE(element.size(), tail.size());
  EXPECT_EQ(element.substr(element.size() - tail.size()), tail);

  // Opacity stands for the alpha while the transparency is opaque.
  layer.SetTransparency(255);
  layer.SetOpacity(0.25);
  EXPECT_NE(layer.AsSVG().find(R"x(  opacity="0.25" />)x"), std::string::npos);

  // Without an owner the picture goes as PNG.
  TVXImageLayer alone(nullptr, 3, 3);
  // Skips the first signature byte, which is not a letter.
  EXPECT_EQ(embeddedBytes(alone.AsSVG(), "png").substr(1, 3), "PNG");
}

// A layer whose SVG text is given.
class SvgLayer : public TestLayer {
public:
  // The fixed text shows in the document exactly where, and whether, a layer was asked for its
  // element.
  SvgLayer(IVXLayerViewer* Owner, std::string Svg) : TestLayer(Owner), svg(std::move(Svg)) {}
  std::string GetAsSVG() override { return svg; }
  std::string svg;
};

// Takes the whole memory of the stream, whatever its position.
std::string streamText(TMemoryStream& s) { return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size())); }

TEST_F(SvgDocument, VisibleLayersInOrderInsideTheSvgRoot) {
  TestViewer viewer;
  // The origin is neither 0 nor equal on both axes, so the viewBox has to carry it, while width
  // and height take just the size.
  viewer.layersRect = TVXRectangle{-5, 7, 120, 80};
  SvgLayer a(&viewer, "<a/>"), hidden(&viewer, "<b/>"), mask(&viewer, "<c/>"), empty(&viewer, ""),
      d(&viewer, "<d/><e/>");
  hidden.SetVisible(false);
  mask.SetIsMask(true);
  viewer.layers = {&a, &hidden, &mask, &empty, &d};
  std::vector<int32_t> steps;
  bool aborting = false;
  TProgressRec progress;
  progress.fOnProgress = [&](TObject*, int32_t per) { steps.push_back(per); };
  progress.Aborting = &aborting;
  TMemoryStream out;
  VXExportSVG(&out, "", &viewer, nullptr, ioPNG, progress);
  EXPECT_FALSE(aborting);
  // The step is the index over all five layers, so hidden, mask and empty ones advance it too.
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 20, 40, 60, 80}));
  // A layer's text is followed by one line break however many elements it holds, and an empty text
  // adds no blank line.
  EXPECT_EQ(streamText(out),
            "<svg width=\"120px\" height=\"80px\" viewBox=\"-5 7 120 80\" version=\"1.1\" "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
            "<!-- Created with Varnexa " +
                std::string(kVarnexaVersion) +
                " -->\r\n"
                "<a/>\r\n<d/><e/>\r\n</svg>\r\n");
}

TEST_F(SvgDocument, NothingVisibleWritesNothingAndAborts) {
  TestViewer viewer;
  SvgLayer hidden(&viewer, "<b/>"), mask(&viewer, "<c/>");
  hidden.SetVisible(false);
  mask.SetIsMask(true);
  viewer.layers = {&hidden, &mask};
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  TMemoryStream out;
  VXExportSVG(&out, "", &viewer, nullptr, ioPNG, progress);
  // The flag is the sign that nothing was written: it is raised by the export itself, as no
  // progress handler is set here.
  EXPECT_TRUE(aborting);
  EXPECT_EQ(out.Size(), 0);

  // A bare bitmap too small to embed writes nothing either.
  aborting = false;
  TVXBitmap dot(1, 1, kRed, 255);
  VXExportSVG(&out, "", nullptr, &dot, ioPNG, progress);
  EXPECT_TRUE(aborting);
  // The same stream as before, still empty after both attempts.
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(SvgDocument, BareBitmapIsOneImageToAFile) {
  testing::TempFolder folder("vxsvg");
  TVXBitmap bitmap(7, 5, kRed, 255);
  TProgressRec progress;
  const std::string file = folder.path("bare.svg");
  // With no stream the file name is used, and with no viewer the bitmap's own size becomes the
  // document's, starting at 0, 0.
  VXExportSVG(nullptr, file, nullptr, &bitmap, ioPNG, progress);
  const std::string text = testing::readText(file);
  EXPECT_EQ(text.rfind("<svg width=\"7px\" height=\"5px\" viewBox=\"0 0 7 5\" ", 0), 0u) << text;
  EXPECT_NE(text.find("-->\r\n<image x=\"0px\" y=\"0px\" width=\"7px\" height=\"5px\" "
                      "xlink:href=\"data:image/png;base64,"),
            std::string::npos);
  // These 14 characters show that the image, which has no border, is the last element before the
  // root closes.
  EXPECT_EQ(text.substr(text.size() - 14), "\" />\r\n</svg>\r\n");
  // An outside parser confirms that the text is well-formed XML.
  std::string output;
  EXPECT_TRUE(testing::runProgram({"xmllint", "--noout", file}, &output)) << output;
}

// A red background with a half-transparent blue square and a rotated
// opaque green bar, rendered by an independent SVG renderer.
TEST_F(SvgDocument, RendersAsTheLayers) {
  testing::TempFolder folder("vxsvg");
  TestViewer viewer;
  viewer.layersRect = TVXRectangle{0, 0, 60, 40};
  // The viewer lists them from back to front: the background fills the page, and the square and
  // the bar go over it.
  TVXImageLayer background(&viewer, 60, 40), square(&viewer, 20, 20), bar(&viewer, 40, 4);
  background.Bitmap()->Fill(double(kRed));
  square.Bitmap()->Fill(double(kBlue));
  square.SetPosX(4);
  square.SetPosY(4);
  // Half of blue over red gives about 128, 0, 127, the value of the two probes inside the square.
  square.SetOpacity(0.5);
  bar.Bitmap()->Fill(double(0x00FF00));
  bar.SetPosX(10);
  bar.SetPosY(28);
  bar.SetRotate(90);  // about (30, 30): the bar stands from y = 10 to 50, x = 28 to 32
  viewer.layers = {&background, &square, &bar};
  TProgressRec progress;
  const std::string svg = folder.path("layers.svg");
  VXExportSVG(nullptr, svg, &viewer, nullptr, ioPNG, progress);
  std::string output;
  ASSERT_TRUE(testing::runProgram({"xmllint", "--noout", svg}, &output)) << output;
  const std::string png = folder.path("layers.png");
  // rsvg-convert takes the size from the document, hence 60 by 40 below.
  ASSERT_TRUE(testing::runProgram({"rsvg-convert", "-o", png, svg}, &output)) << output;
  const testing::ReferenceImage img = testing::decodeWithImageMagick(png);
  ASSERT_EQ(img.Width, 60);
  ASSERT_EQ(img.Height, 40);
  struct Probe {
    int32_t x, y;
    uint8_t r, g, b;
  };
  // The points 12, 30 and 45, 30 lie where the bar would be if it were not turned, so red there
  // proves the turn. 25, 35 and 35, 15 are close beside the upright bar and catch one that is
  // shifted or too wide.
  const std::vector<Probe> probes{
      {1, 1, 255, 0, 0},    {50, 5, 255, 0, 0},  {10, 10, 128, 0, 127}, {20, 20, 128, 0, 127},
      {30, 15, 0, 255, 0},  {30, 35, 0, 255, 0}, {25, 35, 255, 0, 0},   {35, 15, 255, 0, 0},
      {12, 30, 255, 0, 0},  {45, 30, 255, 0, 0},
  };
  for (const Probe& p : probes) {
    const uint8_t* px = img.at(p.x, p.y);
    // The renderer may round the blended colours a little differently, so 3 steps either way are
    // accepted.
    EXPECT_NEAR(px[0], p.r, 3) << p.x << "," << p.y;
    EXPECT_NEAR(px[1], p.g, 3) << p.x << "," << p.y;
    EXPECT_NEAR(px[2], p.b, 3) << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace varnexa
