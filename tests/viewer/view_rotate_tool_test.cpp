// The rotate tool driven through the view's mouse and key messages: the
// image after a drag equals the processing component's rotation of the
// unrotated picture at the dragged angle, at several zooms and scroll
// positions; undo, cancel and the flip give back the picture exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "tests/support/exceptions.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/fill_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

constexpr int32_t kRotatePicW = 64;
constexpr int32_t kRotatePicH = 40;

struct RotateNotice {
  TVXUserInteractionEvent event;
  int32_t info;
};

// A 200 x 150 view showing a 64 x 40 pattern with the rotate tool chosen
// through the mouse modes; the notifications are recorded.
struct RotateToolView : ViewOnForm {
  RotateToolView() : ViewOnForm(200, 150) {
    installProcessingServices();
    setPattern(kRotatePicW, kRotatePicH);
    show();
    TVXMouseInteractGeneral modes;
    modes.Include(miRotateTool);
    view->SetMouseInteract(modes);
    view->SetKeyboardShortcuts(true);
    tool = view->RotateTool();
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      notices.push_back(RotateNotice{Event, Info});
    };
  }

  void press(int32_t x, int32_t y, WPARAM keys = 0) {
    view->Perform(WM_LBUTTONDOWN, keys | MK_LBUTTON, clientPointParam(x, y));
  }
  void move(int32_t x, int32_t y, WPARAM keys = 0) {
    view->Perform(WM_MOUSEMOVE, keys | MK_LBUTTON, clientPointParam(x, y));
  }
  void release(int32_t x, int32_t y, WPARAM keys = 0) { view->Perform(WM_LBUTTONUP, keys, clientPointParam(x, y)); }
  // A drag from (x, y) by dx, dy in steps of at most 4 pixels.
  void drag(int32_t x, int32_t y, int32_t dx, int32_t dy, WPARAM keys = 0) {
    press(x, y, keys);
    const int32_t steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 4);
    for (int32_t i = 1; i <= steps; ++i) move(x + dx * i / steps, y + dy * i / steps, keys);
    release(x + dx, y + dy, keys);
  }
  void key(uint32_t vk) { view->Perform(WM_KEYDOWN, vk, 0); }

  bool noticed(TVXUserInteractionEvent Event) const {
    for (const RotateNotice& n : notices)
      if (n.event == Event) return true;
    return false;
  }

  TVXRotateToolInteraction* tool = nullptr;
  std::vector<RotateNotice> notices;
};

// The untouched pattern, optionally flipped vertically by hand, then turned
// by the bitmap's own rotation (the engine behind the processing component)
// at Angle over Background.
void rotateToolExpected(TVXBitmap& Out, double Angle, TColor Background, bool FlipFirst = false) {
  ASSERT_TRUE(Out.Allocate(kRotatePicW, kRotatePicH, vx24RGB));
  for (int32_t y = 0; y < kRotatePicH; ++y)
    for (int32_t x = 0; x < kRotatePicW; ++x)
      Out.SetPixels_vx24RGB(x, FlipFirst ? kRotatePicH - 1 - y : y, testing::patternPixel(x, y));
  Out.RotateEx(Angle, vxrNone, Background, nullptr, nullptr);
}

::testing::AssertionResult rotateToolSameImage(TVXBitmap& Image, TVXBitmap& Expected) {
  if (Image.GetWidth() != Expected.GetWidth() || Image.GetHeight() != Expected.GetHeight())
    return ::testing::AssertionFailure() << "size " << Image.GetWidth() << " x " << Image.GetHeight() << ", expected "
                                         << Expected.GetWidth() << " x " << Expected.GetHeight();
  if (Image.GetPixelFormat() != Expected.GetPixelFormat()) return ::testing::AssertionFailure() << "pixel format";
  for (int32_t y = 0; y < Image.GetHeight(); ++y)
    for (int32_t x = 0; x < Image.GetWidth(); ++x)
      if (!(Image.GetPixels(x, y) == Expected.GetPixels(x, y)))
        return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult rotateToolIsPattern(TVXBitmap& Image) {
  TVXBitmap original;
  testing::fillPattern(&original, kRotatePicW, kRotatePicH);
  return rotateToolSameImage(Image, original);
}

struct RotateDragCase {
  double zoom;
  int32_t viewX, viewY;
  int32_t x, y;  // press point, client pixels
  int32_t dx, dy;
  int32_t rotation;  // expected
};

TEST(ViewRotateTool, DragRotatesByTheDraggedAngleAsTheProcessingComponentDoesAndUndoRestores) {
  // The control is 200 x 150: its middle is (100, 75). Right of the middle
  // a vertical move turns the other way, above it a horizontal one does.
  const RotateDragCase cases[] = {
      {100, 0, 0, 30, 100, 20, 0, 20},     // below the middle, to the right
      {100, 0, 0, 30, 20, 20, 0, -20},     // above the middle
      {250, 30, 20, 150, 40, 0, 12, -12},  // right of the middle, down
      {250, 30, 20, 40, 40, 0, 12, 12},    // left of the middle, down
      {1, 0, 0, 190, 140, -9, 0, -9},      // 1 %, far outside the image
      {6400, 2000, 1000, 60, 120, 7, 0, 7},
  };
  for (const RotateDragCase& c : cases) {
    RotateToolView f;
    f.view->Proc()->SetAutoUndo(true);
    TVXLayerOptions options = f.view->LayerOptions();
    options.Include(loAutoUndoChangesByUser);
    f.view->SetLayerOptions(options);
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    f.drag(c.x, c.y, c.dx, c.dy);
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " press " << c.x << "," << c.y);
    EXPECT_EQ(f.tool->Rotation(), c.rotation);
    ASSERT_FALSE(f.notices.empty());
    EXPECT_EQ(f.notices.front().event, vxiRotateStart);
    EXPECT_EQ(f.notices.back().event, vxiRotateEnd);
    EXPECT_TRUE(f.noticed(vxiRotating));
    TVXBitmap expected;
    rotateToolExpected(expected, c.rotation, f.view->Background());
    EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
    EXPECT_EQ(f.view->InteractionHint(), "");
    // A later drag renders from the kept copy: back to 0 gives the picture.
    f.drag(c.x, c.y, -c.dx, -c.dy);
    EXPECT_EQ(f.tool->Rotation(), 0);
    EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));
    f.drag(c.x, c.y, c.dx, c.dy);
    // One undo step for the whole session.
    f.view->Proc()->Undo(false);
    EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));
  }
}

TEST(ViewRotateTool, PreviewTimerAndFullQualityRelease) {
  // Without the release flushing it, the preview appears on the timer.
  RotateToolView f;
  f.press(30, 100);
  f.move(40, 100);
  EXPECT_EQ(f.tool->Rotation(), 10);
  testing::processEventsUntil([&f] { return f.view->OwnBitmap()->Width() != kRotatePicW; });
  TVXBitmap expected;
  rotateToolExpected(expected, 10, f.view->Background());
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
  f.release(40, 100);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));

  // An antialiased tool renders the last angle again at full quality.
  RotateToolView g;
  g.tool->SetAntialiasMode(vxrFast);
  g.drag(30, 100, 15, 0);
  TVXBitmap smooth;
  testing::fillPattern(&smooth, kRotatePicW, kRotatePicH);
  smooth.RotateEx(15, vxrFast, g.view->Background(), nullptr, nullptr);
  EXPECT_TRUE(rotateToolSameImage(*g.view->OwnBitmap(), smooth));
}

TEST(ViewRotateTool, AutoCropCutsTheTurnedPictureAsTheProcessingComponentDoes) {
  for (TVXCropAlgorithm algorithm : {vxcaAngledPhoto, vxcaSkewedDocument}) {
    RotateToolView f;
    f.tool->SetAutoCrop(true);
    f.tool->SetCropAlgorithm(algorithm);
    f.drag(30, 100, 20, 0);
    f.drag(30, 100, 5, 0);
    ASSERT_EQ(f.tool->Rotation(), 25);
    TVXBitmap expected;
    testing::fillPattern(&expected, kRotatePicW, kRotatePicH);
    std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(&expected);
    proc->SetBackground(f.view->Background());
    proc->RotateAndCrop(25, vxrNone, double(kRotatePicH) / kRotatePicW, algorithm);
    EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected)) << int(algorithm);
  }
}

TEST(ViewRotateTool, ShiftAndStepsSnapTheAngle) {
  RotateToolView f;
  f.press(30, 100, MK_SHIFT);
  for (int32_t x = 31; x <= 80; ++x) f.move(x, 100, MK_SHIFT);
  f.release(80, 100, MK_SHIFT);
  EXPECT_EQ(f.tool->Rotation(), 45);
  for (const RotateNotice& n : f.notices) {
    if (n.event == vxiRotating) {
      EXPECT_EQ(n.info % 15, 0) << n.info;
    }
  }

  // The shift lock acts as Shift; a step of 1 in the shift step does not
  // snap, a mouse step of 10 does.
  RotateToolView g;
  g.view->SetShiftKeyLock(TVXShiftLock{vxssShift_RotateLock});
  g.drag(30, 100, 8, 0);
  EXPECT_EQ(g.tool->Rotation(), 15);
  g.tool->SetMouseRotateShiftStep(1);
  g.tool->SetMouseRotateStep(10);
  g.drag(30, 100, 8, 0);
  EXPECT_EQ(g.tool->Rotation(), 20) << "raw 16 snapped to 10";
  g.tool->SetMouseRotateStep(0);
  g.drag(30, 100, 50, 0);
  EXPECT_EQ(g.tool->Rotation(), 20) << "a step below 1 turns mouse rotation off";

  // Sensitivity scales the drag; the angle stays in -180 .. 180.
  RotateToolView h;
  h.tool->SetMouseSensitivity(4);
  h.drag(30, 100, 50, 0);
  EXPECT_EQ(h.tool->Rotation(), -160);
  h.tool->SetMouseSensitivity(1e308);
  h.drag(30, 100, 50, 0);
  EXPECT_GE(h.tool->Rotation(), -180);
  EXPECT_LE(h.tool->Rotation(), 180);
}

TEST(ViewRotateTool, CancelAndEscapeRestoreThePictureExactly) {
  RotateToolView f;
  f.drag(30, 100, 20, 0);
  f.drag(30, 100, 13, 0);
  f.key(VK_UP);
  EXPECT_TRUE(f.tool->Flipped());
  f.tool->Cancel();
  EXPECT_EQ(f.notices.back().event, vxiRotateCanceled);
  EXPECT_EQ(f.tool->Rotation(), 0);
  EXPECT_FALSE(f.tool->Flipped());
  EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));

  f.drag(30, 100, 20, 0);
  f.view->SetKeyboardShortcuts(false);
  f.key(VK_ESCAPE);
  EXPECT_EQ(f.tool->Rotation(), 20) << "no keys without keyboard shortcuts";
  f.view->SetKeyboardShortcuts(true);
  f.key(VK_ESCAPE);
  EXPECT_EQ(f.tool->Rotation(), 0);
  EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));
  // Nothing to cancel: no notice.
  const size_t before = f.notices.size();
  f.tool->Cancel();
  EXPECT_EQ(f.notices.size(), before);
}

TEST(ViewRotateTool, ArrowKeysRotateByTheStepAndFlip) {
  RotateToolView f;
  const TColor bg = f.view->Background();
  f.key(VK_RIGHT);
  EXPECT_EQ(f.tool->Rotation(), 90);
  TVXBitmap expected;
  rotateToolExpected(expected, 90, bg);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
  ASSERT_GE(f.notices.size(), 3u);
  EXPECT_EQ(f.notices[0].event, vxiRotateStart);
  EXPECT_EQ(f.notices[1].event, vxiRotating);
  EXPECT_EQ(f.notices[1].info, 90);
  EXPECT_EQ(f.notices[2].event, vxiRotateEnd);

  // Flipped: the picture is flipped first and turned the other way.
  f.key(VK_UP);
  EXPECT_EQ(f.notices.back().event, vxiFlipped);
  rotateToolExpected(expected, 270, bg, true);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
  f.key(VK_DOWN);
  rotateToolExpected(expected, 90, bg);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));

  f.key(VK_LEFT);
  f.key(VK_LEFT);
  f.key(VK_LEFT);
  EXPECT_EQ(f.tool->Rotation(), -180);
  f.key(VK_LEFT);
  EXPECT_EQ(f.tool->Rotation(), 90);
  f.key(VK_LEFT);
  EXPECT_EQ(f.tool->Rotation(), 0);
  EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));

  // Up twice from the upright picture: flipped, then the picture again.
  f.key(VK_UP);
  rotateToolExpected(expected, 0, bg, true);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
  f.key(VK_UP);
  EXPECT_TRUE(rotateToolIsPattern(*f.view->OwnBitmap()));

  f.tool->SetKeyboardRotateStep(0);
  f.key(VK_RIGHT);
  EXPECT_EQ(f.tool->Rotation(), 0);
}

TEST(ViewRotateTool, SettersNormaliseAndResetKeepsTheImage) {
  RotateToolView f;
  f.tool->SetRotation(370);
  EXPECT_EQ(f.tool->Rotation(), 10);
  f.tool->SetRotation(-190);
  EXPECT_EQ(f.tool->Rotation(), 170);
  f.tool->SetRotation(2147483647);
  EXPECT_EQ(f.tool->Rotation(), 127);
  TVXBitmap expected;
  rotateToolExpected(expected, 127, f.view->Background());
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
  // A mode change resets the tool and leaves the turned image.
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miScroll});
  EXPECT_FALSE(f.tool->Enabled());
  EXPECT_EQ(f.tool->Rotation(), 0);
  EXPECT_TRUE(rotateToolSameImage(*f.view->OwnBitmap(), expected));
}

TEST(ViewRotateTool, ModesEnableTheToolAndTheColourPickerSetsItsBackground) {
  RotateToolView f;
  EXPECT_TRUE(f.tool->Enabled());
  TVXFillToolInteraction* picker = f.view->FillTool();
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miColorPicker});
  EXPECT_FALSE(f.tool->Enabled());
  picker->SetColorSelectActions(TVXColorSelectActions{vxccRotateBackground});
  const int32_t x = f.view->XBmp2Scr(5, true), y = f.view->YBmp2Scr(7, true);
  EXPECT_TRUE(picker->MouseUpExclusive(mbLeft, {}, x, y));
  const TRGB c = testing::patternPixel(5, 7);
  EXPECT_EQ(f.tool->BackgroundColor(), TColor(c.r | (c.g << 8) | (c.b << 16)));
}

TEST(ViewRotateTool, AnotherCurrentLayerIsTurnedFromItsOwnPicture) {
  RotateToolView f;
  const TColor bg = f.view->Background();
  const int32_t upper = f.view->LayersAdd(20, 12, vx24RGB, 5, 5);
  TVXBitmap* own = f.view->Layer(upper)->Bitmap();
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) own->SetPixels_vx24RGB(x, y, testing::patternPixel(x + 7, y * 3));
  TVXBitmap upperExpected;
  upperExpected.Assign(own);
  upperExpected.RotateEx(90, vxrNone, bg, nullptr, nullptr);
  f.view->SetLayersCurrent(0);
  f.key(VK_RIGHT);
  TVXBitmap turned;
  rotateToolExpected(turned, 90, bg);
  ASSERT_TRUE(rotateToolSameImage(*f.view->Layer(0)->Bitmap(), turned));
  f.view->SetLayersCurrent(upper);
  // The copy of layer 0 must not end up in the upper layer: it is turned
  // from its own pixels, and layer 0 keeps its turn.
  f.key(VK_RIGHT);
  EXPECT_EQ(f.tool->Rotation(), 90);
  EXPECT_TRUE(rotateToolSameImage(*f.view->Layer(upper)->Bitmap(), upperExpected));
  EXPECT_TRUE(rotateToolSameImage(*f.view->Layer(0)->Bitmap(), turned));
  f.tool->Cancel();
  f.view->SetLayersCurrent(0);
  f.tool->Cancel();
  EXPECT_TRUE(rotateToolSameImage(*f.view->Layer(0)->Bitmap(), turned)) << "the copy belongs to the upper layer";
}

TEST(ViewRotateTool, PressOnAnotherKindOfLayerIsRefused) {
  RotateToolView f;
  const int32_t text = f.view->LayersAdd(vxlkText, 10, 10, 80, 40);
  f.view->SetLayersCurrent(text);
  EXPECT_TRUE(testing::raises<EVXException>([&f] { (void)f.tool->MouseDownExclusive(mbLeft, {}, 20, 20); },
                                            "Rotate only supported for image layers"));
  EXPECT_FALSE(f.tool->MouseDownExclusive(mbRight, {}, 20, 20));
}

TEST(ViewRotateTool, HandlersThatFreeTheImageOrTheViewInMidDragAreSurvived) {
  {
    // The image goes in mid-drag: the tool starts over, nothing turns.
    RotateToolView f;
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiRotating) f.view->ClearAll();
    };
    f.drag(30, 100, 20, 0);
    EXPECT_EQ(f.tool->Rotation(), 0);
    testing::processPending();
  }
  {
    // The view itself goes from the rotating notification.
    RotateToolView f;
    f.view->OnUserInteraction = [&f](TObject*, TVXUserInteractionEvent Event, int32_t) {
      if (Event == vxiRotating) f.form.reset();
    };
    TVarnexaView* view = f.view;
    f.press(30, 100);
    view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(40, 100));
    EXPECT_FALSE(f.form);
    testing::processPending();
  }
}

}  // namespace
}  // namespace varnexa
