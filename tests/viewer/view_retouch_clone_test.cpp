// The view's retouch and clone tools driven through the window's mouse
// messages: strokes at several zooms and scroll positions checked pixel by
// pixel against what is worked out here (the brightness step, the cloned
// pixels at the offset, the direction of the motion blur, each filter over
// the covered patch), undo, cancelling, the stand-ins for the vision
// plug-in, the custom effect, extreme zooms and strokes off the image, and
// handlers that free the view or its layer in mid-stroke.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "processing/blur_sharpen.h"
#include "processing/colour_adjust.h"
#include "processing/distortions.h"
#include "processing/gaussian_blur.h"
#include "procfront/auto_enhance.h"
#include "procfront/proc_component.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

// The expected images, the cut of the dab box and the conversion from client points use this size,
// so it has to stay the size that the fixture passes to setPattern.
constexpr int32_t kRetouchPicW = 200;
constexpr int32_t kRetouchPicH = 150;

// A 300 x 200 view of a 200 x 150 pattern with the retouch or the clone
// tool chosen as the mouse mode, undo on, and the notifications recorded.
struct RetouchCloneView : ViewOnForm {
  // The recording handler goes in last, so what the set-up itself reports does not land in
  // notices. A test that assigns its own OnUserInteraction replaces the recorder, and notices
  // stops growing.
  explicit RetouchCloneView(TVXMouseInteractItems Mode) : ViewOnForm(300, 200) {
    setPattern(kRetouchPicW, kRetouchPicH);
    show();
    TVXMouseInteractGeneral modes;
    modes.Include(Mode);
    view->SetMouseInteract(modes);
    retouch = view->RetouchTool();
    clone = view->CloneTool();
    view->Proc()->SetAutoUndo(true);
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loAutoUndoChangesByUser);
    view->SetLayerOptions(o);
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t) { notices.push_back(Event); };
  }

  // Exact square dabs: no soft edge, no antialiasing.
  void squareBrush(TVXCursorToolInteraction* Tool, int32_t Size) {
    // With hard edges a pixel is either fully covered or not at all, which is what lets
    // retouchBoxCovers predict the result. The motion blur and smudge tests keep the soft round
    // brush and therefore check boxes, lines and counts instead of exact pixels.
    Tool->SetBrushShape(vxcsRectangle);
    Tool->SetBrushSize(Size);
    Tool->SetFeathering(0);
    Tool->SetAntiAlias(false);
  }

  void press(int32_t x, int32_t y) { view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, clientPointParam(x, y)); }
  void move(int32_t x, int32_t y) { view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(x, y)); }
  void release(int32_t x, int32_t y) { view->Perform(WM_LBUTTONUP, 0, clientPointParam(x, y)); }
  // One point gives a press and a release in the same place, a single dab; further points add one
  // move each. Points must not be empty, as front() and back() are read.
  void stroke(const std::vector<TPoint>& Points) {
    press(Points.front().X, Points.front().Y);
    for (size_t i = 1; i < Points.size(); ++i) move(Points[i].X, Points[i].Y);
    release(Points.back().X, Points.back().Y);
  }
  // Client points from the image's top-left corner in the window.
  std::vector<TPoint> client(const std::vector<TPoint>& FromImage) {
    // The offsets are read at the time of the call, so zoom and scroll have to be set before the
    // points are converted.
    std::vector<TPoint> out;
    for (const TPoint& p : FromImage) out.push_back(TPoint{view->OffsetX() + p.X, view->OffsetY() + p.Y});
    return out;
  }
  // The bitmap pixel under a client point, from the zoom and scroll alone.
  TPoint bitmapAt(TPoint Client) {
    // The window offset comes off, the scroll position goes on, and the zoom maps the sum to a
    // pixel. At 250 % with the view scrolled to 120, a point 10 right of the image's corner is (10
    // + 120) / 2.5 = column 52.
    return TPoint{
        testing::expectedColumn(int64_t{Client.X} - view->OffsetX() + view->ViewX(), view->Zoom(), kRetouchPicW),
        testing::expectedColumn(int64_t{Client.Y} - view->OffsetY() + view->ViewY(), view->Zoom(), kRetouchPicH)};
  }
  std::vector<TPoint> bitmapAt(const std::vector<TPoint>& Clients) {
    std::vector<TPoint> out;
    for (const TPoint& c : Clients) out.push_back(bitmapAt(c));
    return out;
  }
  int32_t count(TVXUserInteractionEvent Event) const {
    return int32_t(std::count(notices.begin(), notices.end(), Event));
  }

  // The view's interaction list owns both tools, so these pointers dangle once the form and its
  // view are freed.
  TVXRetouchToolInteraction* retouch = nullptr;
  TVXCloneToolInteraction* clone = nullptr;
  std::vector<TVXUserInteractionEvent> notices;
};

// True where a W x W square dab centred on one of Centres covers (x, y):
// the columns from c - W / 2 to c - W / 2 + W - 1.
bool retouchBoxCovers(const std::vector<TPoint>& Centres, int32_t W, int32_t x, int32_t y) {
  for (const TPoint& c : Centres) {
    // An even width reaches one pixel further to the left: 6 around column 53 covers 50 to 55,
    // while 7 covers 50 to 56. Overlapping dabs make no difference, since the first hit returns,
    // so the expected effect applies once per stroke.
    const int32_t left = c.X - W / 2, top = c.Y - W / 2;
    if (x >= left && x < left + W && y >= top && y < top + W) return true;
  }
  return false;
}

// The smallest box holding every dab, cut to the image; right and bottom
// exclusive.
TRect retouchDabsBox(const std::vector<TPoint>& Centres, int32_t W) {
  // The sides start at the opposite extremes, so the first centre sets all four. Width 24 around
  // (50, 40), (80, 45) and (95, 70) gives 38, 28, 107, 82: a patch of 69 x 54 pixels.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const TPoint& c : Centres) {
    r.Left = std::min(r.Left, c.X - W / 2);
    r.Top = std::min(r.Top, c.Y - W / 2);
    r.Right = std::max(r.Right, c.X - W / 2 + W);
    r.Bottom = std::max(r.Bottom, c.Y - W / 2 + W);
  }
  return TRect{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, kRetouchPicW),
               std::min(r.Bottom, kRetouchPicH)};
}

TRGB retouchBrighter(TRGB c, int32_t d) {
  // The sum is made in 32 bits and clamped before it is narrowed, so 250 + 10 gives 255 instead of
  // wrapping round to 4.
  auto add = [d](uint8_t v) { return uint8_t(std::clamp(int32_t(v) + d, 0, 255)); };
  return TRGB{add(c.b), add(c.g), add(c.r)};
}

// Every pixel of the image against Want(x, y).
::testing::AssertionResult retouchImageIs(TVXBitmap& Bitmap, const std::function<TRGB(int32_t, int32_t)>& Want) {
  // The size is compared first, because the loops below run over the expected size and not over
  // the bitmap's own.
  if (Bitmap.Width() != kRetouchPicW || Bitmap.Height() != kRetouchPicH)
    return ::testing::AssertionFailure() << "size " << Bitmap.Width() << " x " << Bitmap.Height();
  int32_t wrong = 0;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  for (int32_t y = 0; y < kRetouchPicH; ++y)
    for (int32_t x = 0; x < kRetouchPicW; ++x) {
      const TRGB got = Bitmap.GetPixels_vx24RGB(x, y), want = Want(x, y);
      // Three wrong pixels at most are written out, but the increment runs before the comparison,
      // so the total at the end counts every wrong one.
      if (!VXSameRGB(got, want) && ++wrong <= 3)
        failure << " pixel " << x << "," << y << " is " << int(got.r) << "/" << int(got.g) << "/" << int(got.b)
                << " not " << int(want.r) << "/" << int(want.g) << "/" << int(want.b);
    }
  if (wrong != 0) return failure << " (" << wrong << " wrong)";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult retouchIsPattern(TVXBitmap& Bitmap) {
  return retouchImageIs(Bitmap, [](int32_t x, int32_t y) { return testing::patternPixel(x, y); });
}

struct RetouchStrokeCase {
  double zoom;
  int32_t viewX, viewY;
  int32_t size;
  // Client points from the image's top-left corner in the window.
  std::vector<TPoint> points;
};

TEST(ViewRetouchTool, BrightnessStrokeAtZoomsAndScrollBrightensOnlyUnderTheBrushAndUndoRestores) {
  // In the second case the points 140 and 141 fall on the same bitmap column, (140 + 120) / 2.5 =
  // 104, so two dabs lie on top of each other and must still brighten by 10 and not by 20.
  const RetouchStrokeCase cases[] = {
      {100, 0, 0, 7, {{30, 20}, {60, 25}, {90, 70}}},
      {250, 120, 90, 6, {{10, 15}, {140, 60}, {141, 60}, {270, 180}}},
      {50, 0, 0, 9, {{5, 5}, {40, 30}, {99, 74}}},
  };
  for (const RetouchStrokeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom);
    RetouchCloneView f(miRetouchTool);
    // The zoom goes first because it makes the room to scroll in: at 250 % the image is 500 x 375
    // client pixels in a 300 x 200 view. The asserts make sure that the case really runs at its
    // scroll position.
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    ASSERT_EQ(f.view->ViewX(), c.viewX);
    ASSERT_EQ(f.view->ViewY(), c.viewY);
    f.retouch->SetRetouchMode(vxrmBrightness);
    // A change of retouch mode reports vxiRetouchCanceled even with no stroke open, so the list is
    // emptied before the stroke.
    f.notices.clear();
    f.squareBrush(f.retouch, c.size);
    const std::vector<TPoint> client = f.client(c.points);
    const std::vector<TPoint> centres = f.bitmapAt(client);
    f.stroke(client);
    // Dabs are expected at the given points only. In the first case the points are 30 columns
    // apart with a 7 pixel brush, so the pixels between them must keep the pattern.
    EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
      const TRGB under = testing::patternPixel(x, y);
      return retouchBoxCovers(centres, c.size, x, y) ? retouchBrighter(under, 10) : under;
    }));
    EXPECT_EQ(f.count(vxiRetouchStart), 1);
    EXPECT_EQ(f.count(vxiRetouchEnd), 1);
    EXPECT_EQ(f.count(vxiPaintStart), 0);
    // After the release no preview is left open, and the whole drag, whatever its number of moves,
    // is a single undo step.
    EXPECT_FALSE(f.retouch->NeedBackBufferUpdate());
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_Retouch));
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewRetouchTool, BothToolsStartAsRoundSoftFiftyPixelBrushesInTheirListPlaces) {
  RetouchCloneView f(miRetouchTool);
  for (TVXCursorToolInteraction* tool : {static_cast<TVXCursorToolInteraction*>(f.retouch),
                                         static_cast<TVXCursorToolInteraction*>(f.clone)}) {
    EXPECT_EQ(tool->BrushShape(), vxcsCircle);
    EXPECT_EQ(tool->BrushWidth(), 50);
    EXPECT_EQ(tool->BrushHeight(), 50);
    EXPECT_EQ(tool->Feathering(), 2);
    EXPECT_TRUE(tool->CancelOnModeChange());
  }
  EXPECT_EQ(f.retouch->RetouchMode(), vxrmSmudge);
  EXPECT_EQ(f.retouch->SmudgePressure(), 15);
  EXPECT_EQ(f.retouch->PixelizeBlockSize(), 10);
  EXPECT_EQ(f.retouch->MotionBlurRadius(), 8);
  EXPECT_TRUE(f.clone->Continuous());
  EXPECT_FALSE(f.clone->SourceSelected());
  // Brush, retouch, clone, rotate: in that order in the list.
  auto& list = f.view->UserInteractions();
  // The position is found by comparing pointers, with -1 for a tool that is not in the list. The
  // checks below ask for direct neighbours, so inserting another interaction between these four
  // breaks them.
  auto at = [&list](const TVXUserInteraction* t) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].get() == t) return int32_t(i);
    return -1;
  };
  EXPECT_EQ(at(f.retouch), at(f.view->BrushTool()) + 1);
  EXPECT_EQ(at(f.clone), at(f.retouch) + 1);
  EXPECT_EQ(at(f.view->RotateTool()), at(f.clone) + 1);
  // Each mode enables its own tool only, and the zone cursor shows the brush.
  f.view->SetAutoCursors(true);
  // This clone is a set of mouse modes; the tool is f.clone. The set replaces the one from the
  // fixture, which is why the retouch tool must end up disabled.
  TVXMouseInteractGeneral clone;
  clone.Include(miCloneTool);
  f.view->SetMouseInteract(clone);
  EXPECT_TRUE(f.clone->Enabled());
  EXPECT_FALSE(f.retouch->Enabled());
  EXPECT_FALSE(f.view->BrushTool()->Enabled());
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsCircle);
  EXPECT_EQ(f.view->CurrentZoneCursorWidth(), 50);
  // The rounded box is the painting brush's alone.
  f.clone->SetBrushShape(vxcsRoundRect);
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsRectangle);
  TVXMouseInteractGeneral zoom;
  zoom.Include(miZoom);
  // Without a brush tool in the mouse mode the zone cursor falls back to the default shape.
  f.view->SetMouseInteract(zoom);
  EXPECT_FALSE(f.clone->Enabled());
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsDefault);
}

TEST(ViewRetouchTool, MotionBlurWithoutAnAngleFollowsTheStrokeDirection) {
  struct MotionCase {
    std::vector<TPoint> points;
    bool horizontal;
  };
  const MotionCase cases[] = {
      {{{40, 60}, {70, 60}, {110, 60}}, true},
      {{{100, 20}, {100, 50}, {100, 90}}, false},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.horizontal ? "horizontal" : "vertical");
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmMotionBlur);
    // A negative angle stands for no angle of its own, and the blur then takes its direction from
    // the points of the stroke.
    ASSERT_LT(f.retouch->MotionBlurAngle, 0);
    // The brush stays round and soft here, so edge pixels are partly blended. The test therefore
    // uses the box of the dabs as the limit and does not predict single pixels.
    f.retouch->SetBrushSize(20);
    const std::vector<TPoint> client = f.client(c.points);
    const std::vector<TPoint> centres = f.bitmapAt(client);
    f.stroke(client);
    // The pattern's red is the column and its green the row: a blur along
    // the rows keeps every green, one along the columns every red (give or
    // take the one level the filter's truncation may lose). Nothing beyond
    // the stroke's box changes.
    TVXBitmap& bmp = *f.view->OwnBitmap();
    const TRect box = retouchDabsBox(centres, 20);
    int32_t changed = 0;
    for (int32_t y = 0; y < kRetouchPicH; ++y)
      for (int32_t x = 0; x < kRetouchPicW; ++x) {
        const TRGB got = bmp.GetPixels_vx24RGB(x, y), under = testing::patternPixel(x, y);
        if (c.horizontal) {
          ASSERT_LE(std::abs(got.g - under.g), 1) << x << "," << y;
        } else {
          ASSERT_LE(std::abs(got.r - under.r), 1) << x << "," << y;
        }
        if (x < box.Left || x >= box.Right || y < box.Top || y >= box.Bottom) {
          ASSERT_TRUE(VXSameRGB(got, under)) << x << "," << y;
        }
        // Counted are the pixels whose channel along the stroke moved by more than the one level
        // allowed for truncation; without this count a blur that did nothing would pass.
        changed += std::abs(c.horizontal ? got.r - under.r : got.g - under.g) > 1 ? 1 : 0;
      }
    EXPECT_GT(changed, 100);
  }
}

// The image's pixels in the box of the dabs: what the filter is given.
std::unique_ptr<TVXBitmap> retouchPatchOf(const TRect& Box) {
  // The patch is rebuilt from the pattern, not read from the view, because the stroke has already
  // changed the view's bitmap by the time this is called.
  auto patch = std::make_unique<TVXBitmap>();
  if (!patch->Allocate(Box.Right - Box.Left, Box.Bottom - Box.Top, vx24RGB)) return nullptr;
  for (int32_t y = Box.Top; y < Box.Bottom; ++y)
    for (int32_t x = Box.Left; x < Box.Right; ++x)
      patch->SetPixels_vx24RGB(x - Box.Left, y - Box.Top, testing::patternPixel(x, y));
  return patch;
}

// Block averages of BlockSize x BlockSize blocks from the patch's top-left
// corner (integer division per channel), worked out here.
void retouchPixelizeByHand(TVXBitmap& Patch, int32_t BlockSize) {
  const int32_t w = Patch.Width(), h = Patch.Height();
  // Blocks at the right and bottom edges may be smaller, and n counts the pixels really summed.
  // For a 69 x 54 patch and blocks of 10, the last column of blocks is 9 wide and the last row 4
  // high.
  for (int32_t by = 0; by < h; by += BlockSize)
    for (int32_t bx = 0; bx < w; bx += BlockSize) {
      int64_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t y = by; y < std::min(by + BlockSize, h); ++y)
        for (int32_t x = bx; x < std::min(bx + BlockSize, w); ++x) {
          const TRGB c = Patch.GetPixels_vx24RGB(x, y);
          r += c.r, g += c.g, b += c.b, ++n;
        }
      // The mean is complete before the block is overwritten, since the same patch is both source
      // and target.
      const TRGB mean{uint8_t(b / n), uint8_t(g / n), uint8_t(r / n)};
      for (int32_t y = by; y < std::min(by + BlockSize, h); ++y)
        for (int32_t x = bx; x < std::min(bx + BlockSize, w); ++x) Patch.SetPixels_vx24RGB(x, y, mean);
    }
}

struct RetouchFilterCase {
  TVXRetouchMode mode;
  // The filter with the tool's settings, applied to the patch here.
  std::function<void(TVXBitmap&)> expect;
};

TEST(ViewRetouchTool, EachFilterRunsOnThePatchUnderTheStrokeWithTheToolsSettings) {
  // The numbers have to match the tool's settings, which this test leaves alone apart from the
  // angle: the block size 10 and the motion blur radius 8 are the starting values checked further
  // up. A changed default needs a change here too.
  const RetouchFilterCase cases[] = {
      {vxrmBlur, [](TVXBitmap& p) { VXGaussianBlur(&p, nullptr, 5.0, {}); }},
      {vxrmSharpen, [](TVXBitmap& p) { VXSharpen(&p, 0, 0, p.Width(), p.Height(), 10, 4, {}, nullptr); }},
      {vxrmUnsharpen,
       [](TVXBitmap& p) { VXUnsharpMask(&p, 0, 0, p.Width(), p.Height(), 4.0, 1.0, 0.05, {}, nullptr); }},
      {vxrmAutoSharpen, [](TVXBitmap& p) { VXAutoSharp(&p, 68, nullptr, 0.035, {}); }},
      {vxrmSmooth, [](TVXBitmap& p) { VXSymmetricNearestNeighbour(&p, 6, nullptr, {}); }},
      // Without the vision plug-in its smoothing is the same.
      {vxrmNoctelSmooth, [](TVXBitmap& p) { VXSymmetricNearestNeighbour(&p, 6, nullptr, {}); }},
      {vxrmPixelize, [](TVXBitmap& p) { retouchPixelizeByHand(p, 10); }},
      {vxrmSaturation,
       [](TVXBitmap& p) {
         TProgressRec progress;
         VXAdjustSaturation(&p, 130, progress);
       }},
      {vxrmWave,
       [](TVXBitmap& p) {
         TProgressRec progress;
         VXWave(&p, 10, 10, 0, false, progress);
       }},
      // An angle of its own: the stroke's direction no longer counts.
      {vxrmMotionBlur, [](TVXBitmap& p) { VXMotionBlur(&p, 8, 7, 30.0, {}, nullptr); }},
      // Without the vision plug-in inpainting changes nothing.
      {vxrmNoctelInpaint, [](TVXBitmap&) {}},
  };
  const std::vector<TPoint> points{{50, 40}, {80, 45}, {95, 70}};
  for (const RetouchFilterCase& c : cases) {
    SCOPED_TRACE(int(c.mode));
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(c.mode);
    // Set for every mode, but meant for the motion blur case, whose expected call uses the same 30
    // degrees.
    f.retouch->MotionBlurAngle = 30;
    f.squareBrush(f.retouch, 24);
    const std::vector<TPoint> client = f.client(points);
    const std::vector<TPoint> centres = f.bitmapAt(client);
    f.stroke(client);
    const TRect box = retouchDabsBox(centres, 24);
    // The filter is run once over the whole box of the stroke, not dab by dab. Pixels of the box
    // that no dab covers still feed the filter as neighbours, yet keep their own colour in the
    // image.
    std::unique_ptr<TVXBitmap> patch = retouchPatchOf(box);
    ASSERT_TRUE(patch);
    c.expect(*patch);
    EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
      return retouchBoxCovers(centres, 24, x, y) ? patch->GetPixels_vx24RGB(x - box.Left, y - box.Top)
                                                 : testing::patternPixel(x, y);
    }));
  }
}

TEST(ViewRetouchTool, PencilSketchRestylesOnlyTheCoveredPixels) {
  RetouchCloneView f(miRetouchTool);
  f.retouch->SetRetouchMode(vxrmPencilSketch);
  f.squareBrush(f.retouch, 20);
  const std::vector<TPoint> client = f.client({{60, 60}, {100, 70}});
  const std::vector<TPoint> centres = f.bitmapAt(client);
  f.stroke(client);
  TVXBitmap& bmp = *f.view->OwnBitmap();
  // No expected picture is worked out for this effect. The two dabs do not overlap and cover 2 x
  // 400 pixels, of which more than 200 have to change, while everything outside them stays the
  // pattern.
  int32_t changed = 0;
  for (int32_t y = 0; y < kRetouchPicH; ++y)
    for (int32_t x = 0; x < kRetouchPicW; ++x) {
      const bool same = VXSameRGB(bmp.GetPixels_vx24RGB(x, y), testing::patternPixel(x, y));
      if (!retouchBoxCovers(centres, 20, x, y)) {
        ASSERT_TRUE(same) << x << "," << y;
      } else {
        changed += same ? 0 : 1;
      }
    }
  EXPECT_GT(changed, 200);
}

TEST(ViewRetouchTool, CustomEffectRunsTheViewsHandlerOnThePatchOrTurnsItGrey) {
  {
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmCustom);
    f.squareBrush(f.retouch, 10);
    int32_t calls = 0;
    // The handler may run several times in a stroke, once at least. Inverting makes repeats
    // visible: two runs over the same pixels would cancel out, so each run has to start from the
    // untouched image for the check below to hold.
    f.view->OnCustomRetouch = [&](TObject* Sender, TVXBitmap* Patch) {
      ++calls;
      EXPECT_EQ(Sender, f.view);
      EXPECT_EQ(Patch->PixelFormat(), vx24RGB);
      for (int32_t y = 0; y < Patch->Height(); ++y)
        for (int32_t x = 0; x < Patch->Width(); ++x) {
          const TRGB c = Patch->GetPixels_vx24RGB(x, y);
          Patch->SetPixels_vx24RGB(x, y, TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)});
        }
    };
    const std::vector<TPoint> client = f.client({{60, 50}, {90, 55}});
    const std::vector<TPoint> centres = f.bitmapAt(client);
    f.stroke(client);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
      const TRGB c = testing::patternPixel(x, y);
      return retouchBoxCovers(centres, 10, x, y) ? TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)}
                                                 : c;
    }));
  }
  {
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmCustom);
    f.squareBrush(f.retouch, 10);
    const std::vector<TPoint> client = f.client({{60, 50}});
    f.stroke(client);
    TVXBitmap& bmp = *f.view->OwnBitmap();
    // No handler is set in this block, so the built-in grey applies. A 10 pixel dab at (60, 50)
    // covers columns 55 to 64 and rows 45 to 54; (66, 50) is just beyond it.
    for (int32_t y = 45; y < 55; ++y)
      for (int32_t x = 55; x < 65; ++x) {
        const TRGB c = bmp.GetPixels_vx24RGB(x, y);
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
      }
    EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(66, 50), testing::patternPixel(66, 50)));
  }
  {
    // A handler that hands back a patch of another size or format keeps
    // the image as it was.
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmCustom);
    // The patch is reallocated in place, so the tool gets the same object back with other
    // dimensions and one byte per pixel, and has to compare both before it copies anything.
    f.view->OnCustomRetouch = [](TObject*, TVXBitmap* Patch) { ASSERT_TRUE(Patch->Allocate(3, 700, vx8g)); };
    f.stroke(f.client({{60, 50}, {100, 80}}));
    EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewRetouchTool, SmudgeDragsTheDarkAcrossTheEdgeAlongTheStroke) {
  RetouchCloneView f(miRetouchTool);
  TVXBitmap* bmp = f.view->OwnBitmap();
  // A hard edge between black and white at column 100 replaces the pattern, so any darkening to
  // the right of it must have been carried there by the stroke.
  for (int32_t y = 0; y < kRetouchPicH; ++y)
    for (int32_t x = 0; x < kRetouchPicW; ++x)
      bmp->SetPixels_vx24RGB(x, y, x < 100 ? VXMakeRGB(0, 0, 0) : VXMakeRGB(255, 255, 255));
  // The pixels were written straight into the bitmap, so the view has to be told that its image
  // changed before the stroke starts.
  f.view->Update();
  f.view->ImageChange(0);
  ASSERT_EQ(f.retouch->RetouchMode(), vxrmSmudge);
  f.retouch->SetBrushSize(16);
  f.retouch->SetSmudgePressure(80);
  std::vector<TPoint> points;
  // Steps of 2 columns keep neighbouring dabs of the 16 pixel brush overlapping, so the colour can
  // be passed on from one to the next across the edge.
  for (int32_t x = 80; x <= 120; x += 2) points.push_back(TPoint{x, 75});
  f.stroke(f.client(points));
  // Right of the edge, on the stroke's line, the white turned darker; away
  // from the stroke nothing changed.
  int32_t darkened = 0;
  for (int32_t x = 100; x < 120; ++x) darkened += bmp->GetPixels_vx24RGB(x, 75).r < 250 ? 1 : 0;
  EXPECT_GT(darkened, 8);
  // The brush reaches about 8 rows from row 75, so rows 40 and 110 are well clear of it and must
  // keep the sharp edge.
  for (int32_t x = 60; x < 140; ++x) {
    EXPECT_TRUE(VXSameRGB(bmp->GetPixels_vx24RGB(x, 40), x < 100 ? VXMakeRGB(0, 0, 0) : VXMakeRGB(255, 255, 255)));
    EXPECT_TRUE(VXSameRGB(bmp->GetPixels_vx24RGB(x, 110), x < 100 ? VXMakeRGB(0, 0, 0) : VXMakeRGB(255, 255, 255)));
  }
  // The smudge mixes greys into greys.
  for (int32_t y = 60; y < 90; ++y)
    for (int32_t x = 60; x < 140; ++x) {
      const TRGB c = bmp->GetPixels_vx24RGB(x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y;
    }
  // Undo has to bring back the black and white edge, not the pattern that the fixture loaded. bmp
  // is still the pointer taken at the start, so both the stroke and the undo must work in the same
  // bitmap object.
  f.view->Proc()->Undo(false);
  for (int32_t x = 90; x < 110; ++x) EXPECT_EQ(bmp->GetPixels_vx24RGB(x, 75).r, x < 100 ? 0 : 255);
}

TEST(ViewRetouchTool, SwitchingTheModeCancelsTheOpenStroke) {
  RetouchCloneView f(miRetouchTool);
  f.retouch->SetRetouchMode(vxrmBrightness);
  f.notices.clear();
  const std::vector<TPoint> client = f.client({{40, 40}, {80, 60}});
  f.press(client[0].X, client[0].Y);
  f.move(client[1].X, client[1].Y);
  // The stroke is open: its effect exists as a preview only, which is what NeedBackBufferUpdate
  // reports, and the bitmap has not been written yet.
  EXPECT_TRUE(f.retouch->NeedBackBufferUpdate());
  f.retouch->SetRetouchMode(vxrmBlur);
  EXPECT_EQ(f.count(vxiRetouchCanceled), 1);
  EXPECT_FALSE(f.retouch->NeedBackBufferUpdate());
  // The rest of the drag paints nothing.
  f.move(client[1].X + 10, client[1].Y);
  // The move and the release arrive without a new press, so they must neither reopen the cancelled
  // stroke nor report an end.
  f.release(client[1].X + 10, client[1].Y);
  EXPECT_EQ(f.count(vxiRetouchEnd), 0);
  EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
  // Setting the same mode again changes nothing.
  f.notices.clear();
  f.retouch->SetRetouchMode(vxrmBlur);
  EXPECT_TRUE(f.notices.empty());
  // The vision modes try to load the plug-in (none is installed here), the
  // others do not.
  std::string& log = VXGetGlobalSettings()->DLLLoadingLog;
  log.clear();
  f.retouch->SetRetouchMode(vxrmSharpen);
  EXPECT_EQ(log.find("Noctel Initialization..."), std::string::npos);
  f.retouch->SetRetouchMode(vxrmNoctelSmooth);
  EXPECT_NE(log.find("Noctel Initialization..."), std::string::npos);
  // Two since the list was last emptied: one for the change to vxrmSharpen and one for the change
  // to vxrmNoctelSmooth, although no stroke was open at either.
  EXPECT_EQ(f.count(vxiRetouchCanceled), 2);
  log.clear();
}

TEST(ViewRetouchTool, TheWindowShowsTheEffectOfTheOpenStrokeBeforeTheImageHasIt) {
  RetouchCloneView f(miRetouchTool);
  f.retouch->SetRetouchMode(vxrmBrightness);
  f.squareBrush(f.retouch, 10);
  const std::vector<TPoint> client = f.client({{60, 50}, {90, 60}});
  f.press(client[0].X, client[0].Y);
  f.move(client[1].X, client[1].Y);
  // The window has to be painted before its pixels are read, since the moves alone do not promise
  // a finished repaint.
  f.repaintNow();
  // The first two points are the centres of the dabs; (56, 46) is near the corner of the first
  // one, which covers columns 55 to 64 and rows 45 to 54. In the same pass the bitmap must still
  // hold the plain pattern.
  for (const TPoint p : {TPoint{60, 50}, TPoint{90, 60}, TPoint{56, 46}}) {
    const TPoint at{f.view->OffsetX() + p.X, f.view->OffsetY() + p.Y};
    EXPECT_TRUE(VXSameRGB(f.windowPixel(at.X, at.Y), retouchBrighter(testing::patternPixel(p.X, p.Y), 10)))
        << p.X << "," << p.Y;
    EXPECT_TRUE(VXSameRGB(f.view->OwnBitmap()->GetPixels_vx24RGB(p.X, p.Y), testing::patternPixel(p.X, p.Y)));
  }
  const TPoint outside{f.view->OffsetX() + 75, f.view->OffsetY() + 40};
  EXPECT_TRUE(VXSameRGB(f.windowPixel(outside.X, outside.Y), testing::patternPixel(75, 40)));
  // The release writes the effect into the bitmap, once: a preview that had already been added
  // would show here as 20 instead of 10.
  f.release(client[1].X, client[1].Y);
  EXPECT_TRUE(
      VXSameRGB(f.view->OwnBitmap()->GetPixels_vx24RGB(90, 60), retouchBrighter(testing::patternPixel(90, 60), 10)));
}

TEST(ViewRetouchTool, PenPressureLeavesTheSmudgeAndMotionBlurBrushAtItsSize) {
  RetouchCloneView f(miRetouchTool);
  f.retouch->SetBrushSize(40);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  TShiftState alt;
  alt.Include(ssAlt);
  struct PenCase {
    TVXRetouchMode mode;
    int32_t size;
  };
  // The pressure is the same 512 in all three cases, yet only vxrmBlur shrinks the 40 pixel brush,
  // to 25. The size is read between down and up, while the pressure is in force.
  for (const PenCase& c : {PenCase{vxrmSmudge, 40}, PenCase{vxrmMotionBlur, 40}, PenCase{vxrmBlur, 25}}) {
    f.retouch->SetRetouchMode(c.mode);
    f.retouch->PointerEvent(vxpeDown, mbLeft, alt, ox + 60, oy + 60, 512);
    EXPECT_EQ(f.retouch->CurrentBrushSizeX(), c.size) << int(c.mode);
    // The press is ended in each round, so the next mode starts without an open stroke.
    f.retouch->PointerEvent(vxpeUp, mbLeft, alt, ox + 60, oy + 60, 512);
  }
}

struct CloneStrokeCase {
  double zoom;
  int32_t viewX, viewY;
  TPoint source;                // client point from the image's corner
  std::vector<TPoint> points;  // likewise
};

TEST(ViewCloneTool, FirstStrokePicksTheSourceAndTheNextCopiesItAtTheOffset) {
  // First case: source (20, 30) and first dab (120, 80) give the offset (-100, -50), so pixel
  // (140, 85) takes (40, 35). In the second, 200 % and the scroll make the source (45, 30) and the
  // first dab (130, 80), offset (-85, -50).
  const CloneStrokeCase cases[] = {
      {100, 0, 0, {20, 30}, {{120, 80}, {140, 85}, {160, 100}}},
      {200, 60, 40, {30, 20}, {{200, 120}, {230, 130}, {260, 150}}},
      // The source reaches past the left edge: those pixels stay.
      {100, 0, 0, {3, 60}, {{100, 60}, {110, 60}}},
  };
  const int32_t size = 9;
  for (const CloneStrokeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " source " << c.source.X);
    RetouchCloneView f(miCloneTool);
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    f.squareBrush(f.clone, size);
    const TPoint sourceClient = f.client({c.source})[0];
    // The picking stroke also moves by (30, 10), to show that the source is the point of the press
    // and not that of the release.
    f.stroke({sourceClient, TPoint{sourceClient.X + 30, sourceClient.Y + 10}});
    // Picking is not painting: the image is unchanged, nothing is reported and no undo step is
    // made.
    EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
    EXPECT_TRUE(f.notices.empty());
    EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
    EXPECT_TRUE(f.clone->SourceSelected());
    const TPoint source = f.bitmapAt(sourceClient);
    EXPECT_EQ(f.clone->SourcePoint(), source);

    const std::vector<TPoint> client = f.client(c.points);
    const std::vector<TPoint> centres = f.bitmapAt(client);
    f.stroke(client);
    const TPoint offset{source.X - centres[0].X, source.Y - centres[0].Y};
    EXPECT_EQ(f.clone->SourceOffset(), offset);
    // A covered pixel whose source lies off the image keeps its own colour. In the third case the
    // offset is (-97, 0), and the dab's first column 96 would read column -1, so that column alone
    // stays.
    EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
      const int32_t sx = x + offset.X, sy = y + offset.Y;
      const bool inside = sx >= 0 && sy >= 0 && sx < kRetouchPicW && sy < kRetouchPicH;
      return retouchBoxCovers(centres, size, x, y) && inside ? testing::patternPixel(sx, sy)
                                                              : testing::patternPixel(x, y);
    }));
    EXPECT_EQ(f.count(vxiCloneStart), 1);
    EXPECT_EQ(f.count(vxiCloneEnd), 1);
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_CloneBrushTool));
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewCloneTool, AfterEscapeTheFirstStrokeOnlyPicksTheSourceAgain) {
  RetouchCloneView f(miCloneTool);
  // Escape arrives as a key message to the view, so its keyboard shortcuts have to be on.
  f.view->SetKeyboardShortcuts(true);
  f.squareBrush(f.clone, 6);
  // The first stroke only picks the source (20, 20); the second paints a 6 pixel dab at (100,
  // 100), so there is a changed image to compare with after Escape.
  f.stroke(f.client({{20, 20}}));
  f.stroke(f.client({{100, 100}}));
  ASSERT_FALSE(retouchIsPattern(*f.view->OwnBitmap()));
  TVXBitmap painted(f.view->OwnBitmap());
  f.notices.clear();
  f.view->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(f.count(vxiCloneCanceled), 1);
  EXPECT_FALSE(f.clone->SourceSelected());
  EXPECT_EQ(f.clone->SourceOffset(), TPoint{});
  // Escape again: nothing to cancel, nothing reported.
  f.view->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(f.count(vxiCloneCanceled), 1);
  // With the source forgotten, this stroke picks a new one, so the image must still equal the copy
  // in painted. The offset is fixed by the next stroke only: (150, 30) - (50, 120) = (100, -90).
  f.stroke(f.client({{150, 30}, {160, 40}}));
  EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&painted](int32_t x, int32_t y) {
    return painted.GetPixels_vx24RGB(x, y);
  }));
  EXPECT_EQ(f.clone->SourcePoint(), (TPoint{150, 30}));
  f.stroke(f.client({{50, 120}}));
  EXPECT_EQ(f.clone->SourceOffset(), (TPoint{100, -90}));
  TVXBitmap& bmp = *f.view->OwnBitmap();
  // The centre and the top-left pixel of the dab, 50 - 3 = 47 and 120 - 3 = 117, come from the
  // offset place; column 53 is the first one past its right edge.
  EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(50, 120), testing::patternPixel(150, 30)));
  EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(47, 117), testing::patternPixel(147, 27)));
  EXPECT_TRUE(VXSameRGB(bmp.GetPixels_vx24RGB(53, 120), testing::patternPixel(53, 120)));
  // A change of the image by others (here the undo) also forgets the source.
  f.notices.clear();
  f.view->Proc()->Undo(false);
  EXPECT_FALSE(f.clone->SourceSelected());
  EXPECT_EQ(f.count(vxiCloneCanceled), 1);
}

TEST(ViewCloneTool, CodeDrivenCloningAndTheDiscreteMode) {
  RetouchCloneView f(miCloneTool);
  f.squareBrush(f.clone, 4);
  // These calls take bitmap pixels, not client points. Source (10, 10) and start (100, 50) give
  // the offset (-90, -40), which the second dab at (110, 50) shares. Ending the stroke here also
  // forgets the source, unlike a stroke drawn with the mouse.
  f.clone->SetSourcePoint(TPoint{10, 10});
  EXPECT_TRUE(f.clone->SourceSelected());
  EXPECT_TRUE(f.clone->StartCloning(100, 50));
  EXPECT_TRUE(f.clone->AddToCloning(110, 50));
  EXPECT_TRUE(f.clone->EndCloning(true));
  EXPECT_FALSE(f.clone->SourceSelected());
  const std::vector<TPoint> centres{{100, 50}, {110, 50}};
  EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
    return retouchBoxCovers(centres, 4, x, y) ? testing::patternPixel(x - 90, y - 40) : testing::patternPixel(x, y);
  }));
  f.view->Proc()->Undo(false);
  // Discrete: each move is committed at once; a given offset skips the pick.
  f.clone->SetContinuous(false);
  EXPECT_EQ(f.clone->PaintMode(), vxpmDiscrete);
  // The offset (-30, 0) makes column 80 read column 50. The pixel is checked between the move and
  // the release, which is where the discrete mode differs from the continuous one: its bitmap is
  // already written.
  f.clone->SetSourceOffset(TPoint{-30, 0});
  const std::vector<TPoint> client = f.client({{60, 60}, {80, 60}});
  f.press(client[0].X, client[0].Y);
  f.move(client[1].X, client[1].Y);
  EXPECT_TRUE(VXSameRGB(f.view->OwnBitmap()->GetPixels_vx24RGB(80, 60), testing::patternPixel(50, 60)));
  f.release(client[1].X, client[1].Y);
  // Press and move were each committed on their own, but the drag still counts as one undo step.
  EXPECT_EQ(f.view->Proc()->UndoCount(), 1);
}

TEST(ViewCloneTool, TheSourceMarkerStandsAtThePickedSourceThenFollowsTheMouse) {
  RetouchCloneView f(miCloneTool);
  f.view->SetAutoCursors(true);
  f.clone->SetBrushShape(vxcsRectangle);
  f.clone->SetBrushSize(20);
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  auto inverted = [](TRGB c) { return TRGB{uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r)}; };
  // No source, no marker.
  f.repaintNow();
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 91, oy + 75), testing::patternPixel(91, 75)));
  // Picked at (100, 75): the outline of the 20-pixel square runs through
  // column 91 and row 66 around it.
  f.stroke(f.client({{100, 75}}));
  f.repaintNow();
  // The marker inverts what it is drawn over, and as an outline it leaves the picked point itself
  // as it was. Its left column is 100 - 20 / 2 + 1 = 91 and its top row 75 - 10 + 1 = 66.
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 91, oy + 75), inverted(testing::patternPixel(91, 75))));
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 100, oy + 66), inverted(testing::patternPixel(100, 66))));
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 100, oy + 75), testing::patternPixel(100, 75)));
  // Painting: the marker is at the mouse plus the offset.
  f.clone->SetSourceOffset(TPoint{-40, 0});
  // A move with no button held. The mouse at 150 and the offset of -40 put the marker's centre at
  // 110 and its left column at 101, and the old outline at column 91 has to be gone.
  f.view->Perform(WM_MOUSEMOVE, 0, clientPointParam(ox + 150, oy + 75));
  f.repaintNow();
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 101, oy + 75), inverted(testing::patternPixel(101, 75))));
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 91, oy + 75), testing::patternPixel(91, 75)));
  // A zone cursor shape of the view's own hides the marker.
  f.view->SetZoneCursor(vxcsCircle);
  f.repaintNow();
  EXPECT_TRUE(VXSameRGB(f.windowPixel(ox + 101, oy + 75), testing::patternPixel(101, 75)));
}

TEST(ViewRetouchCloneTools, ExtremeZoomsAndStrokesOffTheImageStayInsideTheBitmap) {
  for (const TVXMouseInteractItems mode : {miRetouchTool, miCloneTool}) {
    SCOPED_TRACE(mode == miRetouchTool ? "retouch" : "clone");
    auto prepare = [mode](RetouchCloneView& f, int32_t Size) {
      TVXCursorToolInteraction* tool = mode == miRetouchTool ? static_cast<TVXCursorToolInteraction*>(f.retouch)
                                                             : static_cast<TVXCursorToolInteraction*>(f.clone);
      // Both tools get their settings whatever the mode, so the same helper serves either; only
      // the chosen one reacts to the mouse. The given offset spares the clone tool its picking
      // stroke.
      f.squareBrush(tool, Size);
      f.retouch->SetRetouchMode(vxrmBrightness);
      // Clone from 5 columns to the right.
      f.clone->SetSourceOffset(TPoint{5, 0});
    };
    auto expected = [mode](const std::vector<TPoint>& Centres, int32_t Size) {
      // The inner lambda captures by value, so it holds its own copies of the centres and the size
      // and does not depend on the arguments of the outer call.
      return [=](int32_t x, int32_t y) {
        const TRGB under = testing::patternPixel(x, y);
        if (!retouchBoxCovers(Centres, Size, x, y)) return under;
        if (mode == miRetouchTool) return retouchBrighter(under, 10);
        // Columns 195 to 199 would read past the right edge and so keep their own pixels.
        return x + 5 < kRetouchPicW ? testing::patternPixel(x + 5, y) : under;
      };
    };
    {
      // 6400 %: one bitmap pixel is 64 client pixels.
      RetouchCloneView f(mode);
      f.view->SetZoom(6400);
      // The view shows the image from pixel (190, 140) on, near its bottom-right corner. With the
      // image filling the window, the two points fall on (190, 140) and (194, 142), so the clone's
      // source partly leaves the image.
      f.view->SetViewXY(64 * 190, 64 * 140);
      prepare(f, 3);
      const std::vector<TPoint> client{{10, 10}, {290, 190}};
      const std::vector<TPoint> centres = f.bitmapAt(client);
      f.stroke(client);
      EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), expected(centres, 3)));
    }
    {
      // 1 %: the whole image is two client pixels; the stroke leaves it for
      // the far corner of the window.
      RetouchCloneView f(mode);
      f.view->SetZoom(1);
      prepare(f, 50);
      const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
      // Only the press hits the image, at pixel (0, 0), where a 50 pixel brush covers columns and
      // rows 0 to 24. The later points are thousands of bitmap pixels away and must add nothing.
      f.stroke({{ox, oy}, {299, 199}, {0, 0}});
      EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), expected({{0, 0}}, 50)));
    }
    {
      // A brush far larger than the image, pressed outside it.
      RetouchCloneView f(mode);
      // Half of the brush reaches 50000 pixels from its centre, so even a press beside the image
      // covers all of it. The work has to be cut to the 200 x 150 bitmap.
      prepare(f, 100000);
      f.stroke({{1, 1}, {299, 199}});
      EXPECT_TRUE(retouchImageIs(*f.view->OwnBitmap(), [&](int32_t x, int32_t y) {
        const TRGB under = testing::patternPixel(x, y);
        if (mode == miRetouchTool) return retouchBrighter(under, 10);
        return x + 5 < kRetouchPicW ? testing::patternPixel(x + 5, y) : under;
      }));
    }
    {
      // A small brush dragged wholly outside the image changes nothing.
      RetouchCloneView f(mode);
      f.view->SetZoom(50);
      prepare(f, 5);
      f.notices.clear();
      f.stroke({{1, 1}, {3, 190}, {2, 199}});
      EXPECT_TRUE(retouchIsPattern(*f.view->OwnBitmap()));
      // Only one of the two tools is active, so the sum covers both modes: a stroke that touched
      // nothing does not report an end.
      EXPECT_EQ(f.count(vxiRetouchEnd) + f.count(vxiCloneEnd), 0);
    }
  }
}

TEST(ViewRetouchCloneTools, HandlersThatFreeTheViewOrItsLayerInMidStrokeAreSurvived) {
  // The view freed by a notification in mid-stroke, at the end, or by the
  // custom effect at the commit.
  const TVXUserInteractionEvent freeingEvents[] = {vxiRetouching, vxiRetouchEnd, vxiCloning, vxiCloneEnd};
  // The tool's methods are called directly here, so control comes back into the tool after the
  // handler has destroyed the view that owns it, and the tool must not read its own fields from
  // then on.
  for (const TVXUserInteractionEvent event : freeingEvents) {
    SCOPED_TRACE(int(event));
    const bool cloning = event == vxiCloning || event == vxiCloneEnd;
    RetouchCloneView f(cloning ? miCloneTool : miRetouchTool);
    f.retouch->SetRetouchMode(vxrmBlur);
    f.clone->SetSourceOffset(TPoint{10, 10});
    // This replaces the fixture's recorder. Resetting the form frees the view with it, which
    // leaves f.view, f.retouch and f.clone dangling for the rest of the round.
    f.view->OnUserInteraction = [&f, event](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == event) f.form.reset();
    };
    TVXCursorToolInteraction* tool =
        cloning ? static_cast<TVXCursorToolInteraction*>(f.clone) : static_cast<TVXCursorToolInteraction*>(f.retouch);
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    EXPECT_TRUE(tool->MouseDownExclusive(mbLeft, {}, ox + 40, oy + 40));
    TShiftState left;
    left.Include(ssLeft);
    (void)tool->MouseMoveExclusive(left, ox + 60, oy + 50, true);
    // For the two mid-stroke events the view is already gone after the move, so tool may be used
    // again only while the form exists. For the two end events this release is what frees it.
    if (f.form) (void)tool->MouseUpExclusive(mbLeft, {}, ox + 60, oy + 50);
    EXPECT_FALSE(f.form);
  }
  {
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmCustom);
    f.view->OnCustomRetouch = [&f](TObject*, TVXBitmap*) { f.form.reset(); };
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    // The pointer is taken before the stroke. The custom effect runs at the release at the latest,
    // so the view disappears while the tool is about to take the patch back.
    TVXRetouchToolInteraction* tool = f.retouch;
    EXPECT_TRUE(tool->MouseDownExclusive(mbLeft, {}, ox + 40, oy + 40));
    (void)tool->MouseUpExclusive(mbLeft, {}, ox + 40, oy + 40);
    EXPECT_FALSE(f.form);
  }
  {
    // The image cleared by the custom effect: the stroke has nowhere to go.
    RetouchCloneView f(miRetouchTool);
    f.retouch->SetRetouchMode(vxrmCustom);
    // The view survives but its image does not: the bitmap that the patch came from is cleared
    // while the effect runs, and the stroke must end with no preview left open.
    f.view->OnCustomRetouch = [&f](TObject*, TVXBitmap*) { f.view->ClearAll(); };
    const std::vector<TPoint> client = f.client({{40, 40}, {60, 50}});
    f.stroke(client);
    EXPECT_FALSE(f.retouch->NeedBackBufferUpdate());
  }
  {
    // The upper layer the stroke paints on is removed, or another layer
    // made current, in mid-stroke: the stroke is dropped and the background
    // stays as it is.
    for (const TVXMouseInteractItems mode : {miRetouchTool, miCloneTool})
    for (const bool removing : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (mode == miRetouchTool ? "retouch" : "clone") << removing);
      RetouchCloneView f(mode);
      f.retouch->SetRetouchMode(vxrmBrightness);
      TVXBitmap patch;
      ASSERT_TRUE(patch.Allocate(80, 60, vx24RGB));
      // The layer covers (20, 20) to (100, 80), so the stroke's points all lie on it, and it is
      // made current so that the tools paint on it and not on the background.
      const int32_t idx = f.view->LayersAdd(&patch, 20, 20, true);
      f.view->SetLayersCurrent(idx);
      // (A new layer cancels the tools: the source comes after it.)
      f.clone->SetSourceOffset(TPoint{3, 3});
      int32_t removals = 0;
      // The handler runs inside the stroke and may run again for later moves; removals only has to
      // reach 1, which proves that the layer was taken away while the stroke was open.
      f.view->OnUserInteraction = [&f, &removals, idx, removing](TObject*, TVXUserInteractionEvent Event, int32_t) {
        if (Event == vxiRetouching || Event == vxiCloning) {
          ++removals;
          if (removing)
            f.view->LayersRemove(idx, false);
          else
            f.view->SetLayersCurrent(0);
        }
      };
      const std::vector<TPoint> client = f.client({{40, 40}, {60, 50}, {70, 50}});
      f.stroke(client);
      EXPECT_GE(removals, 1);
      // Removing leaves the background alone, switching leaves both layers. In either case the
      // background must equal the pattern, so the dropped stroke was not redirected to the layer
      // that is now current.
      EXPECT_EQ(f.view->LayersCount(), removing ? 1 : 2);
      EXPECT_TRUE(retouchIsPattern(*f.view->Layer(0)->Bitmap()));
    }
  }
}

}  // namespace
}  // namespace varnexa
