// The view's brush tool driven through the window's mouse messages: strokes
// at several zooms and scroll positions checked pixel by pixel against dabs
// worked out here from the geometry, undo, transparency, the eraser,
// snapping, the paint modes, pen pressure, extreme zooms and strokes off
// the image, cancelling, and handlers that free the image or the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "procfront/proc_component.h"
#include "tests/support/exceptions.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/brush_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

// Smaller than the 300 x 200 view, so at 100 % there is a margin round the image, and the tests
// add OffsetX and OffsetY to reach it.
constexpr int32_t kBrushPicW = 200;
constexpr int32_t kBrushPicH = 150;

struct BrushNotice {
  TVXUserInteractionEvent event;
  int32_t info;
};

// A 300 x 200 view of a 200 x 150 pattern with the brush chosen as the mouse
// mode, undo on, and its notifications recorded.
struct BrushToolView : ViewOnForm {
  BrushToolView() : ViewOnForm(300, 200) {
    setPattern(kBrushPicW, kBrushPicH);
    show();
    TVXMouseInteractGeneral modes;
    modes.Include(miBrushTool);
    view->SetMouseInteract(modes);
    // Borrowed from the view: once a test has reset the form, this pointer must not be used again.
    tool = view->BrushTool();
    view->Proc()->SetAutoUndo(true);
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loAutoUndoChangesByUser);
    view->SetLayerOptions(o);
    // The handler captures this, so the fixture must not be copied or moved. A test that installs
    // its own handler replaces this one, and notices then stays empty.
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      notices.push_back(BrushNotice{Event, Info});
    };
  }

  void press(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    // Perform delivers the message synchronously, so the tool has dealt with it when this returns.
    // A press carries its own button in the key bits, as Windows sends it, with MK_SHIFT and the
    // like added through keys.
    view->Perform(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, keys | (right ? MK_RBUTTON : MK_LBUTTON), clientPointParam(x, y));
  }
  void move(int32_t x, int32_t y, WPARAM keys = MK_LBUTTON) { view->Perform(WM_MOUSEMOVE, keys, clientPointParam(x, y)); }
  void release(int32_t x, int32_t y, bool right = false) {
    // The key bits are 0 because the button is up by the time Windows sends this message. Shift is
    // missing too, even after a stroke made with it.
    view->Perform(right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, clientPointParam(x, y));
  }
  // Press at the first point, move through the others, release at the last.
  void stroke(const std::vector<TPoint>& Points, WPARAM keys = 0, bool right = false) {
    // Points must not be empty. With a single point there is no move, just a press and a release
    // on the same spot. The release repeats the last point, so it is not expected to add a dab of
    // its own.
    press(Points.front().X, Points.front().Y, keys, right);
    for (size_t i = 1; i < Points.size(); ++i) move(Points[i].X, Points[i].Y, keys | (right ? MK_RBUTTON : MK_LBUTTON));
    release(Points.back().X, Points.back().Y, right);
  }

  // The bitmap pixel under a client point, from the zoom and scroll alone.
  TPoint bitmapAt(TPoint Client) {
    // Computed without the tool's own conversion, so a mistake there cannot hide in the expected
    // values. At 250 % with a scroll of 120, a client point 10 pixels into the image gives 130,
    // which is bitmap column 52. Widening to int64_t comes before the subtraction, so it cannot
    // overflow.
    return TPoint{
        testing::expectedColumn(int64_t{Client.X} - view->OffsetX() + view->ViewX(), view->Zoom(), kBrushPicW),
        testing::expectedColumn(int64_t{Client.Y} - view->OffsetY() + view->ViewY(), view->Zoom(), kBrushPicH)};
  }

  int32_t count(TVXUserInteractionEvent Event) const {
    return int32_t(
        std::count_if(notices.begin(), notices.end(), [Event](const BrushNotice& n) { return n.event == Event; }));
  }

  TVXBrushToolInteraction* tool = nullptr;
  std::vector<BrushNotice> notices;
};

// True where a W x H box dab centred on one of Centres covers (x, y): the
// columns from c - W / 2 to c - W / 2 + W - 1.
bool brushBoxCovers(const std::vector<TPoint>& Centres, int32_t W, int32_t H, int32_t x, int32_t y) {
  for (const TPoint& c : Centres) {
    // An odd size is symmetric and an even one leans to the left and top: around 40 a width of 7
    // covers 37 to 43, a width of 4 covers 38 to 41. The box strokes below are judged by this
    // rule.
    const int32_t left = c.X - W / 2, top = c.Y - H / 2;
    if (x >= left && x < left + W && y >= top && y < top + H) return true;
  }
  return false;
}

// Every pixel: Colour where Painted says so, the pattern elsewhere.
::testing::AssertionResult brushImageIs(TVXBitmap& Bitmap, const std::function<bool(int32_t, int32_t)>& Painted,
                                        TRGB Colour) {
  if (Bitmap.Width() != kBrushPicW || Bitmap.Height() != kBrushPicH)
    return ::testing::AssertionFailure() << "size " << Bitmap.Width() << " x " << Bitmap.Height();
  int32_t wrong = 0;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (int32_t y = 0; y < kBrushPicH; ++y)
    for (int32_t x = 0; x < kBrushPicW; ++x) {
      const TRGB want = Painted(x, y) ? Colour : testing::patternPixel(x, y);
      // wrong grows on a mismatch alone, because && stops before the increment otherwise. The
      // first three pixels are named and the rest merely counted, which keeps a failed comparison
      // of 30000 pixels readable.
      if (!VXSameRGB(Bitmap.GetPixels_vx24RGB(x, y), want) && ++wrong <= 3) failure << " pixel " << x << "," << y;
    }
  if (wrong != 0) return failure << " (" << wrong << " wrong)";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult brushIsPattern(TVXBitmap& Bitmap) {
  // brushImageIs compares colours alone, and erasing changes nothing but the alpha, so an image
  // left half erased would pass without this loop. An alpha channel that remains after undo is
  // accepted if it is 255 throughout.
  if (Bitmap.HasAlphaChannel())
    for (int32_t y = 0; y < Bitmap.Height(); ++y)
      for (int32_t x = 0; x < Bitmap.Width(); ++x)
        if (Bitmap.GetAlpha(x, y) != 255) return ::testing::AssertionFailure() << "alpha at " << x << "," << y;
  return brushImageIs(
      Bitmap, [](int32_t, int32_t) { return false; }, TRGB{});
}

struct BrushStrokeCase {
  double zoom;
  int32_t viewX, viewY;
  // Client points from the image's top-left corner in the window.
  std::vector<TPoint> points;
};

TEST(ViewBrushTool, StrokeAtZoomsAndScrollPaintsTheDabsUnderTheMouseAndUndoRestores) {
  // In the second case the points 140 and 141 fall on the same bitmap pixel: (140 + 120) / 2.5 is
  // 104 and (141 + 120) / 2.5 is 104.4. At 50 % the image measures 100 x 75, so (99, 74) is its
  // last client pixel.
  const BrushStrokeCase cases[] = {
      {100, 0, 0, {{30, 20}, {60, 25}, {90, 70}}},
      {250, 120, 90, {{10, 15}, {140, 60}, {141, 60}, {270, 180}}},
      {50, 0, 0, {{5, 5}, {40, 30}, {99, 74}}},
  };
  const TRGB colour = VXMakeRGB(250, 20, 140);
  for (const BrushStrokeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom);
    BrushToolView f;
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    ASSERT_EQ(f.view->ViewX(), c.viewX);
    ASSERT_EQ(f.view->ViewY(), c.viewY);
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushWidth(7);
    f.tool->SetBrushHeight(4);
    // BrushColor is a TColor with red in the low byte, while the comparison needs a TRGB, so one
    // of the two has to be swapped.
    f.tool->SetBrushColor(VXSwapRedBlue(colour));
    std::vector<TPoint> client, centres;
    for (const TPoint& p : c.points) {
      client.push_back(TPoint{f.view->OffsetX() + p.X, f.view->OffsetY() + p.Y});
      centres.push_back(f.bitmapAt(client.back()));
    }
    f.stroke(client);
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 7, 4, x, y); }, colour));
    EXPECT_EQ(f.count(vxiPaintStart), 1);
    // A move onto the pixel painted last adds nothing.
    int32_t moves = 0;
    for (size_t i = 1; i < centres.size(); ++i) moves += centres[i] == centres[i - 1] ? 0 : 1;
    EXPECT_EQ(f.count(vxiPainting), moves);
    EXPECT_EQ(f.count(vxiPaintEnd), 1);
    EXPECT_FALSE(f.tool->NeedBackBufferUpdate());
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_PaintBrush));
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewBrushTool, DefaultBrushIsARoundDabOfTenPixels) {
  BrushToolView f;
  // With smooth edges the rim would hold blended colours, and the count and the mirror test below
  // need pixels that are either black or pattern.
  f.tool->SetAntiAlias(false);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.stroke({{ox + 50, oy + 40}});
  TVXBitmap& bmp = *f.view->OwnBitmap();
  const TRGB black{};
  int32_t painted = 0;
  for (int32_t y = 30; y < 50; ++y)
    for (int32_t x = 40; x < 60; ++x) {
      // A pixel that the pattern already has black is not counted as painted, since it would look
      // the same with or without the brush.
      const bool p = VXSameRGB(bmp.GetPixels_vx24RGB(x, y), black) && !VXSameRGB(testing::patternPixel(x, y), black);
      painted += p ? 1 : 0;
      // Mirror images across the dab's centre (50, 40) between pixels 49/50.
      const bool mirrored = VXSameRGB(bmp.GetPixels_vx24RGB(99 - x, y), black);
      EXPECT_EQ(p, mirrored) << x << "," << y;
    }
  // Pi r^2 for r = 5, give or take the rim.
  EXPECT_GE(painted, 60);
  EXPECT_LE(painted, 90);
  EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(50, 40), black));
  // (45, 35) is the corner of the 10 x 10 box. Its middle lies 4.5 pixels from the dab's centre
  // both ways, about 6.4 in a straight line and so outside the radius of 5.
  EXPECT_FALSE(VXSameRGB(bmp.GetPixels_vx24RGB(45, 35), black)) << "the box corner stays";
}

TEST(ViewBrushTool, TransparencyBlendsAndReplaceSetsTheAlpha) {
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushColor(clWhite);
    f.tool->SetTransparency(128);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.stroke({{ox + 40, oy + 40}});
    TVXBitmap& bmp = *f.view->OwnBitmap();
    for (const TPoint p : {TPoint{40, 40}, TPoint{36, 37}, TPoint{44, 44}}) {
      const TRGB got = bmp.GetPixels_vx24RGB(p.X, p.Y), under = testing::patternPixel(p.X, p.Y);
      // 128 of 255 is an opacity of about one half: over a pattern value of 100, white gives 128 +
      // 100 * 0.498 = 177.8, so 178. The tolerance of 1 leaves room for another way of rounding.
      auto blend = [](uint8_t d) { return int32_t(std::lround(255 * 128 / 255.0 + d * (1 - 128 / 255.0))); };
      EXPECT_NEAR(got.r, blend(under.r), 1) << p.X << "," << p.Y;
      EXPECT_NEAR(got.g, blend(under.g), 1);
      EXPECT_NEAR(got.b, blend(under.b), 1);
    }
    EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(45, 40), testing::patternPixel(45, 40)));
  }
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushColor(clRed);
    f.tool->SetTransparency(100);
    // Replace does not mix: the colour goes in at full strength and the alpha takes the
    // transparency, 100 here. The image gets an alpha channel for it, which reads 255 outside the
    // dab.
    f.tool->SetTransparencyMode(vxtmReplace);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.stroke({{ox + 40, oy + 40}});
    TVXBitmap& bmp = *f.view->OwnBitmap();
    ASSERT_TRUE(bmp.HasAlphaChannel());
    EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(40, 40), VXMakeRGB(255, 0, 0)));
    EXPECT_EQ(bmp.GetAlpha(40, 40), 100);
    EXPECT_EQ(bmp.GetAlpha(45, 40), 255);
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(brushIsPattern(bmp));
  }
}

TEST(ViewBrushTool, RightButtonErasesOnlyWhenAskedTo) {
  BrushToolView f;
  f.tool->SetBrushShape(vxcsRectangle);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // Default enAuto: the right button does nothing.
  f.stroke({{ox + 40, oy + 40}, {ox + 60, oy + 40}}, 0, true);
  EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  EXPECT_TRUE(f.notices.empty());
  EXPECT_EQ(f.view->Proc()->UndoCount(), 0);

  f.tool->SetRightButtonEraser(enTrue);
  f.stroke({{ox + 40, oy + 40}, {ox + 60, oy + 40}}, 0, true);
  TVXBitmap& bmp = *f.view->OwnBitmap();
  ASSERT_TRUE(bmp.HasAlphaChannel());
  // The boxes cover 35 to 44 and 55 to 64. Columns 45 to 54 stay opaque, since the tool sets dabs
  // at the mouse positions and does not join them with a line.
  const std::vector<TPoint> centres{{40, 40}, {60, 40}};
  for (int32_t y = 30; y < 50; ++y)
    for (int32_t x = 30; x < 70; ++x) {
      EXPECT_EQ(bmp.GetAlpha(x, y), brushBoxCovers(centres, 10, 10, x, y) ? 0 : 255) << x << "," << y;
      EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(x, y), testing::patternPixel(x, y))) << "colours stay";
    }
  ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
  EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_Eraser));
  EXPECT_EQ(f.count(vxiPaintEnd), 1);
  // The next left stroke paints again.
  f.stroke({{ox + 100, oy + 100}});
  EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(100, 100), TRGB{}));
}

TEST(ViewBrushTool, SmartEraserRemovesOnlyTheColourUnderThePress) {
  BrushToolView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  const TRGB red = VXMakeRGB(200, 0, 0), blue = VXMakeRGB(0, 0, 200);
  for (int32_t y = 0; y < kBrushPicH; ++y)
    for (int32_t x = 0; x < kBrushPicW; ++x) bmp->SetPixels_vx24RGB(x, y, x < 100 ? red : blue);
  f.view->Update();
  f.view->ImageChange(0);
  f.tool->SetBrushShape(vxcsRectangle);
  f.tool->SetBrushSize(20);
  f.tool->SetBrushFill(vxbfSmartEraser);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.stroke({{ox + 95, oy + 50}, {ox + 105, oy + 50}});
  ASSERT_TRUE(bmp->HasAlphaChannel());
  for (int32_t x = 80; x < 120; ++x) {
    // The two dabs cover 85 to 104 and 95 to 114. The second is centred on blue, yet blue stays:
    // the colour to erase is taken at the press and not again on the move.
    const bool underBrush = x >= 85 && x < 115;
    EXPECT_EQ(bmp->GetAlpha(x, 50), underBrush && x < 100 ? 0 : 255) << x;
  }
  EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_Eraser));
}

TEST(ViewBrushTool, ANegativeBrushStepSkipsMovesThatStayWithinIt) {
  BrushToolView f;
  f.tool->SetBrushShape(vxcsRectangle);
  f.tool->SetBrushSize(2);
  // The distance runs from the last dab and not from the last mouse position: 46 is one pixel from
  // 45, but six from the dab at 40, so it paints. Dabs two pixels wide leave gaps, in which an
  // extra one would show.
  f.tool->SetBrushStep(-5);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // From 40: 43 and 45 are within 5 pixels, 46 is beyond; then from 46,
  // 50 is within and 52 beyond.
  f.stroke({{ox + 40, oy + 40},
            {ox + 43, oy + 40},
            {ox + 45, oy + 40},
            {ox + 46, oy + 40},
            {ox + 50, oy + 40},
            {ox + 52, oy + 40}});
  const std::vector<TPoint> centres{{40, 40}, {46, 40}, {52, 40}};
  EXPECT_TRUE(brushImageIs(
      *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 2, 2, x, y); }, TRGB{}));
}

struct BrushSnapCase {
  int32_t size;
  TPoint pressAt, moveTo;
  TPoint paintedAt;  // where the moved dab lands
};

TEST(ViewBrushTool, ShiftSnapsToAGridOfTheBrushSizeOrTenPixels) {
  // The grid starts at the press and its step is the brush size, or 10 for the small brush. With
  // 30, 57 is 17 from 40 and goes to 70, and 44 goes back to 40; with 10, 33 goes to 30 and 56 to
  // 60.
  const BrushSnapCase cases[] = {
      {30, {40, 40}, {57, 44}, {70, 40}},
      {30, {40, 40}, {90, 100}, {100, 100}},
      {4, {40, 40}, {46, 43}, {50, 40}},
      {4, {40, 40}, {33, 56}, {30, 60}},
  };
  for (const BrushSnapCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " to " << c.moveTo.X << "," << c.moveTo.Y);
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(c.size);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    // Shift is held for the press and the move. The release arrives without it at the unsnapped
    // point, and must not leave a third dab there.
    f.stroke({{ox + c.pressAt.X, oy + c.pressAt.Y}, {ox + c.moveTo.X, oy + c.moveTo.Y}}, MK_SHIFT);
    const std::vector<TPoint> centres{c.pressAt, c.paintedAt};
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, c.size, c.size, x, y); },
        TRGB{}));
  }
}

TEST(ViewBrushTool, StampPaintsOneDabAndDiscreteCommitsEachMoveUnderOneUndoStep) {
  const int32_t size = 6;
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(size);
    f.tool->SetPaintMode(vxpmStamp);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.stroke({{ox + 20, oy + 20}, {ox + 50, oy + 30}, {ox + 80, oy + 60}});
    const std::vector<TPoint> centres{{20, 20}};
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, size, size, x, y); }, TRGB{}));
    EXPECT_FALSE(f.tool->NeedBackBufferUpdate());
  }
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(size);
    f.tool->SetPaintMode(vxpmDiscrete);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.press(ox + 20, oy + 20);
    f.move(ox + 50, oy + 30);
    // Each move is in the image at once, before the release.
    EXPECT_TRUE(VXSameRGB(f.view->OwnBitmap()->GetPixels_vx24RGB(50, 30), TRGB{}));
    f.move(ox + 80, oy + 60);
    f.release(ox + 80, oy + 60);
    const std::vector<TPoint> centres{{20, 20}, {50, 30}, {80, 60}};
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, size, size, x, y); }, TRGB{}));
    // Three commits to the image still have to count as one undo step, and automatic undo has to
    // be on afterwards so that later edits are recorded.
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    EXPECT_TRUE(f.view->Proc()->AutoUndo());
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewBrushTool, PenPressureScalesTheDabAndTheMouseWaitsForThePen) {
  BrushToolView f;
  f.tool->SetBrushShape(vxcsRectangle);
  f.tool->SetBrushSize(40);
  f.tool->PenEffects()->SetOpacityEnabled(enFalse);
  EXPECT_EQ(f.tool->CurrentBrushSizeX(), 40);
  EXPECT_DOUBLE_EQ(f.tool->CurrentOpacity(), 1.0);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // enAuto: the pressure sizes the brush only with Alt.
  TShiftState alt;
  alt.Include(ssAlt);
  f.tool->PointerEvent(vxpeDown, mbLeft, alt, ox + 60, oy + 60, 512);
  EXPECT_EQ(f.tool->CurrentBrushSizeX(), 25);  // Round(40 - 40 * 0.75 * 512 / 1024)
  // A mouse press right after a pen event is the pen's own: swallowed.
  EXPECT_TRUE(f.tool->MouseDownExclusive(mbLeft, {}, ox + 150, oy + 120));
  f.tool->PointerEvent(vxpeUp, mbLeft, alt, ox + 60, oy + 60, 512);
  const std::vector<TPoint> centres{{60, 60}};
  EXPECT_TRUE(brushImageIs(
      *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 25, 25, x, y); }, TRGB{}));
  // Without Alt the size stays; the opacity follows the pressure when on.
  f.tool->PenEffects()->SetOpacityEnabled(enTrue);
  f.tool->PointerEvent(vxpeDown, mbLeft, {}, ox + 150, oy + 100, 512);
  EXPECT_EQ(f.tool->CurrentBrushSizeX(), 40);
  // At half pressure, 512 of 1024, 1.33 * 512 is 680.96, which leaves 343.04 / 1024 = 0.335 and an
  // opacity of 1 - 0.335 * 0.9 = 0.6985. The values are read before the pen goes up.
  EXPECT_NEAR(f.tool->CurrentOpacity(), 1 - ((1024 - 1.33 * 512) / 1024) * 0.9, 1e-12);
  f.tool->PointerEvent(vxpeUp, mbLeft, {}, ox + 150, oy + 100, 512);
}

TEST(ViewBrushTool, ExtremeZoomsAndStrokesOffTheImageStayInsideTheBitmap) {
  {
    // 6400 %: one bitmap pixel is 64 client pixels.
    BrushToolView f;
    f.view->SetZoom(6400);
    f.view->SetViewXY(64 * 100, 64 * 70);
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(3);
    const TPoint a{10, 10}, b{290, 190};
    // At 64 client pixels to one, the scroll of 6400 puts column 100 at the left edge when the
    // image fills the window. Client x 290 is then 6690 / 64, so column 104: a drag across the
    // window spans five bitmap columns.
    const std::vector<TPoint> centres{f.bitmapAt(a), f.bitmapAt(b)};
    f.stroke({a, b});
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 3, 3, x, y); }, TRGB{}));
  }
  {
    // 1 %: the whole image is two client pixels; the stroke leaves the
    // image to the far corner of the window.
    BrushToolView f;
    f.view->SetZoom(1);
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(50);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    // One client pixel stands for 100 bitmap pixels here, so even a short way off the image the
    // 50-pixel box no longer reaches it. The dab at (0, 0) spans -25 to 24 and is cut to 0 to 24.
    f.stroke({{ox, oy}, {299, 199}, {0, 0}});
    // The dab at the press covers the top-left corner; nothing else of the
    // image is under the mouse.
    const std::vector<TPoint> centres{{0, 0}};
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 50, 50, x, y); }, TRGB{}));
  }
  {
    // A brush far larger than the image, pressed outside it: the whole
    // image is painted, nothing beyond it.
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(100000);
    f.stroke({{1, 1}, {299, 199}});
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [](int32_t, int32_t) { return true; }, TRGB{}));
  }
  {
    // A small brush dragged entirely outside the image changes nothing.
    BrushToolView f;
    f.view->SetZoom(50);
    f.tool->SetBrushSize(5);
    f.stroke({{1, 1}, {3, 190}, {2, 199}});
    EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
    EXPECT_EQ(f.count(vxiPaintEnd), 0);
  }
}

TEST(ViewBrushTool, AGreyImageIsPaintedInColourAndKeepsItsFormat) {
  BrushToolView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(kBrushPicW, kBrushPicH, vx24RGB));
  for (int32_t y = 0; y < kBrushPicH; ++y)
    for (int32_t x = 0; x < kBrushPicW; ++x) bmp->SetPixels_vx24RGB(x, y, VXMakeRGB(100, 100, 100));
  // Written as 24-bit pixels first and converted afterwards, since the writer used above is the
  // one for that format. From here on the pixels are read with GetPixels, which suits the 8-bit
  // format as well.
  ASSERT_TRUE(bmp->SetPixelFormat(vx8g));
  f.view->Update();
  f.view->ImageChange(0);
  f.tool->SetBrushShape(vxcsRectangle);
  f.tool->SetBrushColor(clWhite);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.stroke({{ox + 30, oy + 30}});
  bmp = f.view->OwnBitmap();
  EXPECT_EQ(bmp->PixelFormat(), vx8g);
  EXPECT_TRUE(VXSameRGB(bmp->GetPixels(30, 30), VXMakeRGB(255, 255, 255)));
  EXPECT_TRUE(VXSameRGB(bmp->GetPixels(36, 30), VXMakeRGB(100, 100, 100)));
}

TEST(ViewBrushTool, PressOnAnotherKindOfLayerIsRefused) {
  BrushToolView f;
  const int32_t text = f.view->LayersAdd(vxlkText, 10, 10, 80, 40);
  f.view->SetLayersCurrent(text);
  // The tool is called directly, so the exception reaches the test. The refused press must leave
  // no stroke open: the release that follows is then not the tool's and answers false.
  EXPECT_TRUE(testing::raises<EVXException>([&f] { (void)f.tool->MouseDownExclusive(mbLeft, {}, 20, 20); },
                                            "Brush only supported for image layers"));
  EXPECT_FALSE(f.tool->NeedBackBufferUpdate());
  EXPECT_FALSE(f.tool->MouseUpExclusive(mbLeft, {}, 20, 20));
}

TEST(ViewBrushTool, StrokeOnAnUpperImageLayerLandsInItsOwnPixels) {
  BrushToolView f;
  TVXBitmap patch;
  ASSERT_TRUE(patch.Allocate(40, 30, vx24RGB));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) patch.SetPixels_vx24RGB(x, y, VXMakeRGB(255, 255, 255));
  const int32_t idx = f.view->LayersAdd(vxlkImage, 50, 60, 40, 30);
  f.view->SetLayersCurrent(idx);
  TVXLayer* layer = f.view->Layer(idx);
  layer->Bitmap()->Assign(&patch);
  f.view->Update();
  f.tool->SetBrushShape(vxcsRectangle);
  f.tool->SetBrushSize(4);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.stroke({{ox + 60, oy + 70}});
  TVXBitmap* bmp = layer->Bitmap();
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // The layer sits at (50, 60), so the press at image point (60, 70) is pixel (10, 10) of the
      // layer, and the box of 4 covers 8 to 11 there.
      const bool painted = x >= 8 && x < 12 && y >= 8 && y < 12;
      EXPECT_TRUE(VXSameRGB(bmp->GetPixels_vx24RGB(x, y), painted ? TRGB{} : VXMakeRGB(255, 255, 255)))
          << x << "," << y;
    }
  EXPECT_TRUE(brushIsPattern(*f.view->Layer(0)->Bitmap())) << "the background stays";
  f.view->Proc()->Undo(false);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_TRUE(VXSameRGB(f.view->Layer(idx)->Bitmap()->GetPixels_vx24RGB(x, y), VXMakeRGB(255, 255, 255)))
          << x << "," << y;
}

TEST(ViewBrushTool, EscapeAndModeChangesCancelTheOpenStroke) {
  {
    BrushToolView f;
    f.show();
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(8);
    f.view->SetKeyboardShortcuts(true);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.press(ox + 40, oy + 40);
    f.move(ox + 80, oy + 60);
    EXPECT_TRUE(f.tool->NeedBackBufferUpdate());
    // The stroke in progress shows in the window but not yet in the image.
    f.repaintNow();
    EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 80, oy + 60), TRGB{}));
    EXPECT_TRUE(VXSameRGB(f.view->OwnBitmap()->GetPixels_vx24RGB(80, 60), testing::patternPixel(80, 60)));
    // Escape drops the open stroke. The button is still down at that point, so a release follows
    // as it would from a real mouse, and it must not finish the stroke after all.
    f.tool->VirtualKey(uint32_t(VK_ESCAPE), 0, true);
    EXPECT_EQ(f.count(vxiPaintCanceled), 1);
    f.release(ox + 80, oy + 60);
    EXPECT_EQ(f.count(vxiPaintEnd), 0);
    f.repaintNow();
    EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 80, oy + 60), testing::patternPixel(80, 60)));
    // Nothing of the stroke reached the image.
    EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  }
  {
    // Discrete mode: the dabs before Escape stay, the rest of the drag
    // paints nothing.
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushSize(4);
    // In this mode the two dabs are in the image already when Escape comes, so they are not taken
    // back; the button is still down, and the move to 80 checks that the drag is dead.
    f.tool->SetPaintMode(vxpmDiscrete);
    f.view->SetKeyboardShortcuts(true);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.press(ox + 40, oy + 40);
    f.move(ox + 60, oy + 40);
    f.tool->VirtualKey(uint32_t(VK_ESCAPE), 0, true);
    f.move(ox + 80, oy + 40);
    f.release(ox + 80, oy + 40);
    const std::vector<TPoint> centres{{40, 40}, {60, 40}};
    EXPECT_TRUE(brushImageIs(
        *f.view->OwnBitmap(), [&](int32_t x, int32_t y) { return brushBoxCovers(centres, 4, 4, x, y); }, TRGB{}));
  }
  {
    BrushToolView f;
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.press(ox + 40, oy + 40);
    f.move(ox + 80, oy + 60);
    TVXMouseInteractGeneral zoom;
    zoom.Include(miZoom);
    // Leaving the brush mode disables the tool in mid stroke, which has to cancel like Escape
    // does. The release then arrives under the zoom mode and must not commit anything.
    f.view->SetMouseInteract(zoom);
    EXPECT_FALSE(f.tool->Enabled());
    EXPECT_EQ(f.count(vxiPaintCanceled), 1);
    f.release(ox + 80, oy + 60);
    EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewBrushTool, ChoosingTheBrushDeselectsAndSetsTheZoneCursor) {
  BrushToolView f;
  TVXMouseInteractGeneral zoom;
  zoom.Include(miZoom);
  // The view starts in brush mode, and choosing the brush clears the selection, so the test leaves
  // that mode before selecting and then enters it afresh.
  f.view->SetMouseInteract(zoom);
  f.view->SetAutoCursors(true);
  f.view->SetSelectionBase(vxsbBitmap);
  f.view->Select(10, 10, 50, 50, vxspReplace);
  ASSERT_GT(testing::selectedPixelCount(*f.view->SelectionMask()), 0);
  TVXMouseInteractGeneral brush;
  brush.Include(miBrushTool);
  f.view->SetMouseInteract(brush);
  EXPECT_TRUE(f.tool->Enabled());
  EXPECT_EQ(testing::selectedPixelCount(*f.view->SelectionMask()), 0);
  // The cursor follows the brush shape while the brush is chosen: a circle by default, then the
  // rounded rectangle, and the default cursor again once the zoom takes over.
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsCircle);
  f.tool->SetBrushShape(vxcsRoundRect);
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsRoundRect);
  f.view->SetMouseInteract(zoom);
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsDefault);
}

TEST(ViewBrushTool, HandlersThatFreeTheImageOrTheViewInMidStrokeAreSurvived) {
  {
    BrushToolView f;
    // Clears the view from inside the tool's own move. When the handler returns, the tool must
    // notice that the image it was painting on is gone, and the later move and release must find
    // no open stroke.
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiPainting) f.view->ClearAll();
    };
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.press(ox + 40, oy + 40);
    f.move(ox + 60, oy + 50);
    EXPECT_FALSE(f.tool->NeedBackBufferUpdate());
    f.move(ox + 70, oy + 50);
    f.release(ox + 70, oy + 50);
  }
  {
    BrushToolView f;
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiPainting) f.form.reset();
    };
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    TVXBrushToolInteraction* tool = f.tool;
    f.press(ox + 40, oy + 40);
    // The form and the view on it are destroyed inside this call. After the notification the tool
    // must touch none of their state, and it still answers true because the mouse move was its
    // own.
    EXPECT_TRUE(tool->MouseMoveExclusive({ssLeft}, ox + 60, oy + 50, true));
    EXPECT_FALSE(f.form);
  }
  {
    BrushToolView f;
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiPaintEnd) f.form.reset();
    };
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    TVXBrushToolInteraction* tool = f.tool;
    EXPECT_TRUE(tool->MouseDownExclusive(mbLeft, {}, ox + 40, oy + 40));
    EXPECT_TRUE(tool->MouseUpExclusive(mbLeft, {}, ox + 40, oy + 40));
    EXPECT_FALSE(f.form);
  }
}

TEST(ViewBrushTool, ImageFillStampsTheBrushImageAndWithoutOnePaintsNothing) {
  BrushToolView f;
  f.tool->SetBrushFill(vxbfImage);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.stroke({{ox + 20, oy + 20}, {ox + 40, oy + 30}});
  EXPECT_TRUE(brushIsPattern(*f.view->OwnBitmap()));
  EXPECT_TRUE(f.notices.empty());
  EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
  ASSERT_TRUE(f.tool->BrushImage()->Allocate(5, 3, vx24RGB));
  // Gives a different colour to each of the 15 pixels, so a shifted or mirrored stamp shows up.
  // The largest values, 40 * 4 + 10 = 170 and 70 * 2 + 5 = 145, fit a byte.
  auto stampPixel = [](int32_t x, int32_t y) { return VXMakeRGB(uint8_t(40 * x + 10), uint8_t(70 * y + 5), 200); };
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) f.tool->BrushImage()->SetPixels_vx24RGB(x, y, stampPixel(x, y));
  // With an image fill the brush takes the image's size and not the one set on the tool.
  EXPECT_EQ(f.tool->CurrentBrushSizeX(), 5);
  EXPECT_EQ(f.tool->CurrentBrushSizeY(), 3);
  f.stroke({{ox + 60, oy + 50}});
  // Columns 58..62, rows 49..51 carry the image as it is.
  TVXBitmap& bmp = *f.view->OwnBitmap();
  for (int32_t y = 45; y < 55; ++y)
    for (int32_t x = 55; x < 66; ++x) {
      const bool in = x >= 58 && x <= 62 && y >= 49 && y <= 51;
      EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(x, y), in ? stampPixel(x - 58, y - 49) : testing::patternPixel(x, y)))
          << x << "," << y;
    }
}

TEST(ViewBrushTool, TurnedBrushAndGradientFollowTheirSettings) {
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushWidth(21);
    f.tool->SetBrushHeight(5);
    f.tool->SetBrushRotate(90);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.stroke({{ox + 60, oy + 50}});
    // Standing upright now: 5 wide, 21 high.
    TVXBitmap& bmp = *f.view->OwnBitmap();
    for (const TPoint p : {TPoint{60, 41}, TPoint{60, 59}, TPoint{58, 50}, TPoint{61, 50}})
      EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(p.X, p.Y), TRGB{})) << p.X << "," << p.Y;
    // (50, 50) and (70, 50) are the ends of the unturned 21 x 5 box, so they would be painted if
    // the angle were ignored.
    for (const TPoint p : {TPoint{50, 50}, TPoint{70, 50}, TPoint{60, 38}, TPoint{60, 62}})
      EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(p.X, p.Y), testing::patternPixel(p.X, p.Y))) << p.X << "," << p.Y;
  }
  {
    BrushToolView f;
    f.tool->SetBrushShape(vxcsRectangle);
    f.tool->SetBrushWidth(5);
    f.tool->SetBrushHeight(21);
    f.tool->SetBrushFill(vxbfGradient);
    f.tool->SetBrushColor(clBlack);
    f.tool->SetBrushColor2(clWhite);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.stroke({{ox + 60, oy + 50}});
    // Rows 40..60 from black to white, each row of one colour.
    TVXBitmap& bmp = *f.view->OwnBitmap();
    // Starts below 0 so that a fully black first row passes. With 21 rows across 255 levels a row
    // gains about 12, enough to ask for a strict rise.
    int32_t last = -1;
    for (int32_t y = 40; y <= 60; ++y) {
      const TRGB c = bmp.GetPixels_vx24RGB(58, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b) << y;
      EXPECT_GT(int32_t(c.r), last) << y;
      last = c.r;
      for (int32_t x = 59; x <= 62; ++x) EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(x, y), c)) << x << "," << y;
    }
    EXPECT_LT(bmp.GetPixels_vx24RGB(58, 40).r, 20);
    EXPECT_GT(bmp.GetPixels_vx24RGB(58, 60).r, 235);
  }
}

TEST(ViewBrushTool, PreviewsShowTexturesSprayAndFeathering) {
  auto alphaValues = [](TVXBitmap& Bmp) {
    std::vector<int32_t> v;
    for (int32_t y = 0; y < Bmp.Height(); ++y)
      for (int32_t x = 0; x < Bmp.Width(); ++x) v.push_back(Bmp.GetAlpha(x, y));
    return v;
  };
  {
    auto preview = TVXCursorToolInteraction::GetBrushPreview(20, 20, vxbfTextured, vxcsRectangle, clRed, clBlue,
                                                             gpgVertical, 0, nullptr, 0, 1.8, 30, 90);
    ASSERT_EQ(preview->Width(), 20);
    ASSERT_EQ(preview->Height(), 20);
    const std::vector<int32_t> a = alphaValues(*preview);
    // The alphas have to stay between the last two arguments, 30 and 90, with one level allowed
    // for rounding. The spread check below rules out a flat fill.
    EXPECT_GE(*std::min_element(a.begin(), a.end()), 29);
    EXPECT_LE(*std::max_element(a.begin(), a.end()), 91);
    EXPECT_GT(*std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end()), 30);
  }
  {
    auto preview = TVXCursorToolInteraction::GetBrushPreview(40, 40, vxbfSpray, vxcsRectangle, clRed, clBlue,
                                                             gpgVertical, 0, nullptr, 0, 1.8, 12, 84);
    const std::vector<int32_t> a = alphaValues(*preview);
    // Spray is made of separate dots: some pixels at 255, fewer than half of them, and the others
    // at 0, so the two counts add up to the 1600 pixels.
    const auto dots = std::count(a.begin(), a.end(), 255);
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, int64_t(a.size()) / 2);
    EXPECT_EQ(dots + std::count(a.begin(), a.end(), 0), int64_t(a.size())) << "dots are whole";
  }
  {
    auto preview = TVXCursorToolInteraction::GetBrushPreview(20, 20, vxbfSolid, vxcsRectangle, clRed, clBlue,
                                                             gpgVertical, 0, nullptr, 3, 1.8, 12, 84);
    EXPECT_EQ(preview->GetAlpha(10, 10), 255);
    // A feather of 3 fades the outline: the middle of the left side is partly transparent, and the
    // corner, which fades from two sides, has less alpha still.
    EXPECT_GT(preview->GetAlpha(0, 10), 0);
    EXPECT_LT(preview->GetAlpha(0, 10), 200);
    EXPECT_LT(preview->GetAlpha(0, 0), preview->GetAlpha(0, 10));
  }
  // An absurd size answers an empty image rather than failing.
  auto huge = TVXCursorToolInteraction::GetBrushPreview(2000000000, 2000000000, vxbfSolid, vxcsCircle, clRed, clBlue,
                                                        gpgVertical, 0, nullptr, 0, 1.8, 12, 84);
  // Two billion squared is 4 * 10^18, and with 4 bytes a pixel even a signed 64-bit size would
  // overflow. The caller still gets a bitmap object back, one without pixels.
  EXPECT_TRUE(huge->IsEmpty());
}

TEST(ViewBrushTool, ThePickerHandsItsColourToTheBrush) {
  BrushToolView f;
  TVXFillToolInteraction* fill = f.view->FillTool();
  TVXColorSelectActions actions;
  actions.Include(vxccBrushColor);
  fill->SetColorSelectActions(actions);
  fill->SetMode(vxftmColorPicker);
  fill->SetEnabled(true);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // The colour is picked on the release, so no press is needed. The view's two tools meet here:
  // the action vxccBrushColor sends the picked colour to the brush.
  ASSERT_TRUE(fill->MouseUpExclusive(mbLeft, {}, ox + 30, oy + 20));
  EXPECT_EQ(f.tool->BrushColor(), VXSwapRedBlue(testing::patternPixel(30, 20)));
}

}  // namespace
}  // namespace varnexa
