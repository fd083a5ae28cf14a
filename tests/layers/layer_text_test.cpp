// The framed text of the text and line layers: where the ink lands for each
// alignment and layout, turned text, word wrap and the overflow rules, and
// the content size that the sizing purpose reports without drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/canvas.h"
#include "layers/layer_drawing.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "tests/layers/rect_text.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;
using testing::str;
using testing::whiteBitmap;

// Draws framed text and rich text on white bitmaps and checks where the pixels land and what the
// drawing routines report. TextCall and RichCall hold the arguments with plain defaults and keep
// the outputs, so a test changes a few fields, runs the call and reads both the bitmap and the
// call object. Expected positions are computed from textSize, which measures in the same font
// height that TextCall draws with, so they don't depend on the installed font's exact metrics.
// FakeRichText replaces a real editor with fixed sizes. The shape outline generator is shared by
// the whole process, so the test that swaps it has to put it back.
constexpr int32_t kFontHeight = -20;

// The smallest rectangle (right and bottom exclusive) holding every pixel that
// is not white; empty (0, 0, 0, 0) for a white bitmap.
TRect inkBounds(TBitmap& bmp) {
  // The sides start inverted, so the first ink pixel replaces all four. If Left is still INT32_MAX
  // after the scan, there was no ink.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x)
      if (rgb(bmp, x, y) != 0xFFFFFFu) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        // The + 1 makes the side exclusive: a single pixel at x = 7 gives Left 7 and Right 8.
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Left == INT32_MAX ? TRect{0, 0, 0, 0} : r;
}

// Slack widens outer on all four sides, so with slack 1 ink at x = 19 passes for a box that starts
// at 20. The empty rectangle of a blank bitmap fails for a box that lies further from the origin
// than the slack, so missing ink is caught too.
bool within(const TRect& inner, const TRect& outer, int32_t slack) {
  return inner.Left >= outer.Left - slack && inner.Top >= outer.Top - slack && inner.Right <= outer.Right + slack &&
         inner.Bottom <= outer.Bottom + slack;
}

// Every argument of the text routine, with plain defaults.
struct TextCall {
  TRect box{0, 0, 100, 100};
  std::string text = "Hello";
  TVXAlignment alignment = vxjLeft;
  TVXLayout layout = vxlTop;
  int32_t angle = 0;
  TVXTextOverflow overflow = vxoTruncate;
  bool wordWrap = false;
  int32_t maxTextWidth = 0;
  TColor border = clNone;
  int32_t borderWidth = 0;
  TColor fill = clNone;
  double horzMargin = 0;
  double vertMargin = 0;
  TVXShape shape = vxsRectangle;
  int32_t borderRotate = 0;
  double a = 0;
  uint8_t purpose = kLayerDrawView;

  // Outputs.
  TRect textRect{};
  // All four sides are -1 when the text is dropped and there is no frame or fill. With a frame or
  // fill it is the box, with right and bottom one further.
  TRect occupied{};
  // Read by the tests after a run with the sizing purpose.
  TPoint contentSize{};
  TDPointArrayRec cached;
  TDPointArrayRec drawn;

  // The font is built anew for each run, so a height changed for shrinking can't reach the next
  // call. Outputs stay in the object, and a copy of a used call carries the old ones until it runs
  // itself.
  void run(TVXCanvas& canvas) {
    TFont font;
    font.SetHeight(kFontHeight);
    font.SetColor(clBlack);
    VXDrawLayerText(canvas, box.Left, box.Top, box.Right, box.Bottom, 1, 1, text, &font, alignment, layout, angle,
                    overflow, 0, wordWrap, maxTextWidth, border, borderWidth, 1, fill, clNone, grdNone, 1, horzMargin,
                    vertMargin, 0, 0, false, false, shape, borderRotate, a, textRect, cached, drawn, occupied, purpose,
                    contentSize);
  }
};

// The size of a text in the routine's font.
TSize textSize(const std::string& text) {
  // The small bitmap only supplies a canvas to measure on, and the 10000 pixel rectangle is wide
  // enough not to limit the test strings.
  auto bmp = whiteBitmap(4, 4);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  // Must be the height that TextCall::run sets, or the expected positions no longer match the
  // drawing.
  canvas.Font()->SetHeight(kFontHeight);
  return canvas.MeasureText(text, TRect{0, 0, 10000, 10000}, 0);
}

// The canvas wrapper is destroyed on return, so callers read the pixels after it has let go of the
// bitmap. The call's box has to lie inside w x h, since ink beyond the bitmap is not seen by
// inkBounds.
std::unique_ptr<TBitmap> draw(TextCall& call, int32_t w = 300, int32_t h = 200) {
  auto bmp = whiteBitmap(w, h);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  call.run(canvas);
  return bmp;
}

TEST(LayerTextDrawing, InkLandsWhereAlignmentAndLayoutPutIt) {
  const TSize t = textSize("Hello");
  // The limits below are derived from this size, so the test stops here if the font gives no
  // usable measure.
  ASSERT_GT(t.cx, 10);
  ASSERT_GT(t.cy, 10);
  // Box (20, 30) - (220, 130): 200 x 100. Left and right alignment keep a
  // side space of 2 pixels; centred text has none.
  struct Case {
    TVXAlignment alignment;
    TVXLayout layout;
    int32_t x, y;  // the text's top-left corner
  };
  // The text with its side space of 2 on either side. For a text 50 wide this is 54, so right
  // alignment starts at 20 + (200 - 54) = 166 and ends exactly at the box's right side, 220.
  const int32_t nwSide = t.cx + 4;
  const std::vector<Case> cases = {
      {vxjLeft, vxlTop, 20, 30},
      {vxjRight, vxlTop, 20 + (200 - nwSide), 30},
      {vxjCenter, vxlTop, 20 + (200 - t.cx) / 2, 30},
      {vxjLeft, vxlBottom, 20, 30 + (100 - t.cy)},
      {vxjLeft, vxlCenter, 20, 30 + (100 - t.cy) / 2},
      {vxjCenter, vxlCenter, 20 + (200 - t.cx) / 2, 30 + (100 - t.cy) / 2},
      {vxjRight, vxlBottom, 20 + (200 - nwSide), 30 + (100 - t.cy)},
  };
  for (const Case& c : cases) {
    TextCall call;
    call.box = TRect{20, 30, 220, 130};
    call.alignment = c.alignment;
    call.layout = c.layout;
    auto bmp = draw(call);
    const TRect ink = inkBounds(*bmp);
    const int32_t width = c.alignment == vxjCenter ? t.cx : nwSide;
    const TRect expected{c.x, c.y, c.x + width, c.y + t.cy};
    const std::string what = "alignment " + std::to_string(int(c.alignment)) + " layout " +
                             std::to_string(int(c.layout)) + ": ink " + str(ink) + " expected " + str(expected);
    EXPECT_TRUE(within(ink, expected, 1)) << what;
    // A drawing that lost most of its letters would still lie inside the expected rectangle, so a
    // minimum width is needed as well.
    EXPECT_GT(ink.Right - ink.Left, t.cx / 2) << what;
    EXPECT_EQ(call.occupied.Left, c.x) << what;
    EXPECT_EQ(call.occupied.Top, c.y) << what;
    EXPECT_EQ(call.textRect.Left, c.x) << what;
  }
}

TEST(LayerTextDrawing, FrameAndMarginsMoveTheTextInward) {
  const TSize t = textSize("Hello");
  TextCall call;
  call.box = TRect{20, 30, 220, 130};
  call.border = 0xFF0000;  // blue border
  call.borderWidth = 2;
  call.fill = 0x00FFFF;  // yellow fill
  // Margins are fractions of the box: 0.05 of 200 and 0.1 of 100 both give 10 pixels.
  call.horzMargin = 0.05;
  call.vertMargin = 0.1;
  auto bmp = draw(call);
  // Inset 2 + 3, margins 10 and 10.
  EXPECT_EQ(call.textRect.Left, 20 + 5 + 10);
  EXPECT_EQ(call.textRect.Top, 30 + 5 + 10);
  EXPECT_EQ(call.occupied.Left, 20);
  // With a frame the occupied area is the whole box, not only the text, and its right side is 220
  // + 1.
  EXPECT_EQ(call.occupied.Right, 221);
  // TColor keeps blue in the high byte while rgb() returns red there, so the border 0xFF0000 reads
  // back as 0x0000FF and the fill 0x00FFFF as 0xFFFF00.
  EXPECT_EQ(rgb(*bmp, 120, 31), 0x0000FFu) << "the frame";
  EXPECT_EQ(rgb(*bmp, 200, 120), 0xFFFF00u) << "the fill";
  // Dark text pixels only inside the text's box.
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const uint32_t c = rgb(*bmp, x, y);
      // Red and blue must both be low. The frame has full blue and the fill has full red, so
      // neither counts as text, while black has both at 0.
      if ((c & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80) {
        EXPECT_GE(x, 35 - 1);
        // The text starts at 35 and is t.cx wide plus 4 for the side spaces; the last 1 is
        // tolerance.
        EXPECT_LT(x, 35 + t.cx + 4 + 1);
        EXPECT_GE(y, 45 - 1);
        EXPECT_LT(y, 45 + t.cy + 1);
      }
    }
}

TEST(LayerTextDrawing, QuarterTurnStandsTheTextUpright) {
  const TSize t = textSize("Hello");
  TextCall call;
  // A square box gives the turned text the same room both ways, so only the swapped text size
  // decides the position.
  call.box = TRect{0, 0, 200, 200};
  call.alignment = vxjCenter;
  call.layout = vxlCenter;
  call.angle = 90;
  auto bmp = draw(call, 200, 200);
  const TRect ink = inkBounds(*bmp);
  // Turned, the text is t.cy wide and t.cx tall, centred in the box.
  const TRect expected{(200 - t.cy) / 2, (200 - t.cx) / 2, (200 - t.cy) / 2 + t.cy, (200 - t.cx) / 2 + t.cx};
  EXPECT_TRUE(within(ink, expected, 2)) << "ink " << str(ink) << " expected " << str(expected);
  EXPECT_GT(ink.Bottom - ink.Top, ink.Right - ink.Left) << "taller than wide";
  EXPECT_GT(ink.Bottom - ink.Top, t.cx / 2);
}

TEST(LayerTextDrawing, WordWrapBreaksLinesAndNeverCutsOrHides) {
  const std::string text = "alpha beta gamma delta epsilon";
  const TSize one = textSize(text);
  // Word wrap takes precedence over all three overflow rules: the text must be broken into lines
  // at its full size, neither cut, shrunk nor hidden.
  for (TVXTextOverflow overflow : {vxoTruncate, vxoShrink, vxoHide}) {
    TextCall call;
    call.box = TRect{10, 10, 110, 190};
    call.text = text;
    call.wordWrap = true;
    call.overflow = overflow;
    auto bmp = draw(call);
    const TRect ink = inkBounds(*bmp);
    EXPECT_TRUE(within(ink, TRect{10, 10, 110, 190}, 1)) << "ink " << str(ink);
    EXPECT_GT(ink.Bottom - ink.Top, 2 * one.cy) << "three lines or more, overflow " << int(overflow);
  }
}

TEST(LayerTextDrawing, TruncationCutsAtTheLastFittingPrefixWithAnEllipsis) {
  const std::string text = "alpha beta gamma";
  // The dots are measured together with the prefix, because both have to fit into the box.
  const TSize cut = textSize("alpha beta...");
  const TSize longer = textSize("alpha beta g...");
  // If one letter more were not wider, the box could not tell the two cuts apart.
  ASSERT_GT(longer.cx, cut.cx);
  // Room for "alpha beta..." plus the side spaces, not one letter more.
  TextCall call;
  call.box = TRect{10, 10, 10 + cut.cx + 4, 60};
  call.text = text;
  auto bmp = draw(call);
  // The reference draws the shortened string from the same corner in a box with ample room.
  // Comparing whole bitmaps then proves the cut without knowing how the font is rasterised.
  TextCall reference;
  reference.box = TRect{10, 10, 290, 60};
  reference.text = "alpha beta...";
  auto want = draw(reference);
  int32_t differing = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) differing += rgb(*bmp, x, y) != rgb(*want, x, y);
  EXPECT_EQ(differing, 0) << "the cut text is drawn as \"alpha beta...\"";

  // No room even for "a...": nothing is drawn, not even the dots.
  TextCall tiny;
  // The box is 4 pixels wide, and the two side spaces of 2 use up all of it.
  tiny.box = TRect{10, 10, 14, 60};
  tiny.text = text;
  auto none = draw(tiny);
  EXPECT_EQ(str(inkBounds(*none)), str(TRect{0, 0, 0, 0}));
  EXPECT_EQ(str(tiny.occupied), str(TRect{-1, -1, -1, -1}));
}

TEST(LayerTextDrawing, ShrinkMakesTheTextFitAndDropsItWhenTooSmall) {
  const std::string text = "alpha beta gamma";
  const TSize full = textSize(text);
  TextCall call;
  // Half the text's natural width forces the routine to look for a smaller font.
  call.box = TRect{10, 10, 10 + full.cx / 2, 100};
  call.text = text;
  call.overflow = vxoShrink;
  auto bmp = draw(call);
  const TRect ink = inkBounds(*bmp);
  EXPECT_GT(ink.Right, ink.Left) << "the shrunk text is drawn";
  EXPECT_LE(ink.Right, call.box.Right + 1);
  EXPECT_LT(ink.Bottom - ink.Top, full.cy) << "in a smaller font";

  TextCall tiny = call;
  // The box is 6 pixels wide, which leaves 2 after the side spaces, far too little for this text
  // in a readable size.
  tiny.box = TRect{10, 10, 16, 100};
  auto none = draw(tiny);
  EXPECT_EQ(str(inkBounds(*none)), str(TRect{0, 0, 0, 0})) << "below 8 pixels the text is dropped";
  EXPECT_EQ(str(tiny.occupied), str(TRect{-1, -1, -1, -1}));

  // An absurd font height shrinks to the box in few steps.
  TextCall huge = call;
  huge.box = TRect{10, 10, 110, 100};
  TFont hugeFont;
  // The value is close to the 32-bit limit, so doubling it in 32 bits would overflow, and stepping
  // down one pixel at a time would practically not end.
  hugeFont.SetHeight(-2000000000);
  hugeFont.SetColor(clBlack);
  auto hugeBmp = whiteBitmap(300, 200);
  {
    TVXCanvas canvas(hugeBmp->Canvas(), false, true);
    // Called directly because TextCall::run sets its own font height. Apart from box, text, font
    // and overflow rule, the arguments are the defaults of TextCall and must follow the same
    // order.
    VXDrawLayerText(canvas, 10, 10, 110, 100, 1, 1, text, &hugeFont, vxjLeft, vxlTop, 0, vxoShrink, 0, false, 0,
                    clNone, 0, 1, clNone, clNone, grdNone, 1, 0, 0, 0, 0, false, false, vxsRectangle, 0, 0,
                    huge.textRect, huge.cached, huge.drawn, huge.occupied, kLayerDrawView, huge.contentSize);
  }
  const TRect hugeInk = inkBounds(*hugeBmp);
  EXPECT_TRUE(within(hugeInk, TRect{10, 10, 111, 101}, 1)) << str(hugeInk);

  // The copy keeps the box of half the text's width, so the text doesn't fit and the hide rule
  // applies.
  TextCall hidden = call;
  hidden.overflow = vxoHide;
  auto hid = draw(hidden);
  EXPECT_EQ(str(inkBounds(*hid)), str(TRect{0, 0, 0, 0}));
  // A filled box still occupies its box when its text is hidden.
  hidden.fill = 0x00FF00;
  draw(hidden);
  EXPECT_EQ(str(hidden.occupied), str(TRect{10, 10, hidden.box.Right + 1, 101}));
}

TEST(LayerTextDrawing, SizingToContentMeasuresWithoutDrawing) {
  const TSize t = textSize("Hello");
  const TSize w = textSize("W");
  struct Case {
    const char* name;
    TVXShape shape;
    TColor border;
    int32_t borderWidth;
    TPoint expected;
  };
  // Side space 2 + 2; a frame of width 2 insets 5: three insets across, two
  // down; an ellipse frame adds the size of "W".
  const std::vector<Case> cases = {
      {"bare rectangle", vxsRectangle, clNone, 0, TPoint{t.cx + 4 + 1, t.cy + 1}},
      {"framed rectangle", vxsRectangle, 0x000000, 2, TPoint{t.cx + 4 + 15 + 1, t.cy + 10 + 1}},
      {"bare ellipse", vxsEllipse, clNone, 0, TPoint{t.cx + 4 + 1 + w.cx, t.cy + 1 + w.cy}},
  };
  for (const Case& c : cases) {
    TextCall call;
    // The box is smaller than the text on purpose: a result derived from the box instead of the
    // content would show up at once.
    call.box = TRect{0, 0, 10, 10};
    call.shape = c.shape;
    call.border = c.border;
    call.borderWidth = c.borderWidth;
    call.purpose = kLayerDrawSizeToContent;
    auto bmp = draw(call);
    EXPECT_EQ(call.contentSize.X, c.expected.X) << c.name;
    EXPECT_EQ(call.contentSize.Y, c.expected.Y) << c.name;
    EXPECT_EQ(str(inkBounds(*bmp)), str(TRect{0, 0, 0, 0})) << c.name << " draws nothing";
  }
}

TEST(LayerTextDrawing, FramesOfOtherShapesComeFromTheInstalledOutline) {
  // Without a generator a star frame has no outline: nothing is drawn.
  auto previous = detail::installLayerShapeOutline({});
  TextCall call;
  call.box = TRect{10, 10, 110, 110};
  call.text = "";
  call.shape = vxsStar5;
  call.fill = 0x00FF00;
  auto bare = draw(call);
  EXPECT_EQ(str(inkBounds(*bare)), str(TRect{0, 0, 0, 0}));

  // With one, its outline (a diamond here) is filled in the box.
  detail::installLayerShapeOutline([](std::vector<TPoint>& pts, TVXShape, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      double) {
    // Outline points run from 0 to 1000 across the box, whatever its size. In the box 10 to 110
    // the point (500, 0) lands at (60, 10).
    const std::vector<TPoint> diamond{{500, 0}, {1000, 500}, {500, 1000}, {0, 500}};
    // The generator writes into the buffer it is given and returns the number of valid points.
    // std::copy doesn't grow the vector, so the buffer must already hold at least four points.
    std::copy(diamond.begin(), diamond.end(), pts.begin());
    return int32_t(diamond.size());
  });
  TextCall framed = call;
  auto bmp = draw(framed);
  EXPECT_EQ(framed.cached.PtCount, 4);
  EXPECT_EQ(rgb(*bmp, 60, 60), 0x00FF00u);
  // The point (15, 15) is 45 + 45 = 90 pixels from the centre (60, 60), counted along both axes,
  // and the diamond reaches only 50.
  EXPECT_EQ(rgb(*bmp, 15, 15), 0xFFFFFFu) << "the diamond leaves the corners";

  // A rectangle turned by 45 degrees goes through the outline path directly.
  detail::installLayerShapeOutline({});
  TextCall turned = call;
  turned.shape = vxsRectangle;
  // No generator is installed at this point, so the four outline points checked below are made by
  // the drawing routine itself.
  turned.borderRotate = 45;
  auto tb = draw(turned);
  EXPECT_EQ(turned.cached.PtCount, 4);
  EXPECT_EQ(rgb(*tb, 60, 60), 0x00FF00u);
  detail::installLayerShapeOutline(previous);
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

// An editor whose content is 80 x 40 pixels, and 40 x 80 when laid out in
// less than 80 pixels; it paints its rectangle in red and records it.
class FakeRichText : public IVXLayerRichTextEditor {
 public:
  int32_t TextWidth() override { return 80; }
  int32_t TextHeight(int32_t Width) override {
    lastWidth = Width;
    // Width 0 means no limit and gives the natural height. A width of 190 gives 40 and a width of
    // 60 gives 80, as if the text had broken into two lines.
    return Width == 0 || Width >= 80 ? 40 : 80;
  }
  void PaintTo(TVXCanvas& Canvas, const TRect& Rect, double, double) override {
    ++paints;
    painted = Rect;
    Canvas.Brush()->SetStyle(bsSolid);
    // This TColor is red and reads back through rgb() as 0xFF0000, which differs from both the
    // frame and the fill of RichCall.
    Canvas.Brush()->SetColor(0x0000FF);
    Canvas.Pen()->SetStyle(psClear);
    Canvas.FillRect(TRect{Rect.Left, Rect.Top, Rect.Left + 80, Rect.Top + 40});
  }
  // Holds the width of the latest height request; -1 means that none was made.
  int32_t lastWidth = -1;
  int32_t paints = 0;
  TRect painted{};
};

struct RichCall {
  TRect box{10, 10, 210, 110};
  TVXAlignment alignment = vxjLeft;
  TVXLayout layout = vxlTop;
  // Unlike TextCall, this call has a frame and a fill by default, so the insets apply unless a
  // test turns them off.
  TColor border = 0x000000;
  int32_t borderWidth = 2;
  TColor fill = 0x00FF00;
  double horzMargin = 0;
  bool autoSize = false;
  bool paint = true;
  uint8_t purpose = kLayerDrawView;
  TRect textRect{};
  TPoint contentSize{};
  TDPointArrayRec cached, drawn;

  // The editor may be null, and the frame is then handled without content. The call doesn't own
  // it, so it has to live until run returns.
  void run(TVXCanvas& canvas, FakeRichText* editor) {
    VXDrawLayerRichTextFrame(canvas, box.Left, box.Top, box.Right, box.Bottom, 1, 1, editor, paint, alignment, layout,
                             true, border, borderWidth, 1, fill, clNone, grdNone, 1, horzMargin, 0, autoSize, false,
                             vxsRectangle, 0, textRect, cached, drawn, purpose, contentSize);
  }
};

TEST(LayerRichTextFrame, LaysTheEditorOutInsideItsFrame) {
  // Frame width 2 insets 5; the editor's content is 80 x 40 in the box's
  // width less the insets.
  struct Case {
    TVXAlignment alignment;
    TVXLayout layout;
    TPoint textAt;
  };
  // Left and top start after the inset, 10 + 5. Centring uses the bare 80 x 40, giving (70, 40).
  // Right alignment counts the side spaces as well, 80 + 4, and then takes off the inset: 10 + 116
  // - 5 = 121, and 10 + 60 - 5 = 65 down.
  const std::vector<Case> cases = {
      {vxjLeft, vxlTop, TPoint{15, 15}},
      {vxjCenter, vxlCenter, TPoint{10 + (200 - 80) / 2, 10 + (100 - 40) / 2}},
      {vxjRight, vxlBottom, TPoint{10 + (200 - 84) - 5, 10 + (100 - 40) - 5}},
  };
  for (const Case& c : cases) {
    auto bmp = whiteBitmap(300, 200);
    FakeRichText editor;
    RichCall call;
    call.alignment = c.alignment;
    call.layout = c.layout;
    {
      TVXCanvas canvas(bmp->Canvas(), false, true);
      call.run(canvas, &editor);
    }
    // The height has to be asked for the width inside both insets. Passing the full box width
    // would let wrapped text run under the frame.
    EXPECT_EQ(editor.lastWidth, 200 - 10) << int(c.alignment);
    EXPECT_EQ(editor.paints, 1);
    EXPECT_EQ(call.textRect.Left, c.textAt.X) << int(c.alignment);
    EXPECT_EQ(call.textRect.Top, c.textAt.Y) << int(c.layout);
    EXPECT_EQ(str(editor.painted), str(call.textRect));
    EXPECT_EQ(rgb(*bmp, 100, 10), 0x000000u) << "the frame";
    // None of the three placements covers this point: the one furthest to the right ends at x =
    // 201.
    EXPECT_EQ(rgb(*bmp, 205, 105), 0x00FF00u) << "the fill";
    // The offset (40, 20) is the middle of the editor's 80 x 40 rectangle.
    EXPECT_EQ(rgb(*bmp, c.textAt.X + 40, c.textAt.Y + 20), 0xFF0000u) << "the editor's own painting";
  }
}

TEST(LayerRichTextFrame, SizingTakesTheEditorsNaturalSizeWithoutDrawing) {
  auto bmp = whiteBitmap(300, 200);
  FakeRichText editor;
  RichCall call;
  call.box = TRect{0, 0, 10, 10};
  call.purpose = kLayerDrawSizeToContent;
  call.paint = false;
  call.fill = clNone;
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    call.run(canvas, &editor);
  }
  // 2 + 80 + 2 across and three insets of 5; 40 down and two insets.
  EXPECT_EQ(call.contentSize.X, 84 + 15 + 1);
  EXPECT_EQ(call.contentSize.Y, 40 + 10 + 1);
  // Measuring must not reach PaintTo, so the counter stays at 0.
  EXPECT_EQ(editor.paints, 0);
  EXPECT_EQ(str(inkBounds(*bmp)), str(TRect{0, 0, 0, 0}));

  // Without an editor the frame still sizes and draws, empty.
  RichCall empty;
  auto bmp2 = whiteBitmap(300, 200);
  {
    TVXCanvas canvas(bmp2->Canvas(), false, true);
    empty.run(canvas, nullptr);
  }
  EXPECT_EQ(rgb(*bmp2, 100, 60), 0x00FF00u);
}

}  // namespace
}  // namespace varnexa
