// The view's navigation buttons driven through real mouse messages: the
// button areas at several zooms and scroll positions, the state handlers
// hiding and disabling buttons, the drawing over the window, the hover
// hints, the zoom toggle between the fit zoom and 100 %, the frames of a
// GIF made by ImageMagick, and handlers that free the view.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/gui/colors.h"
#include "platform/gui/window.h"
#include "procfront/proc_unit.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/button_tool.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

struct NavClick {
  TVXVButton button;
  TMouseButton mouse;
  bool shift;
};

// A 300 x 200 view without border or scroll bars (so the edges are 0),
// showing a pattern; the buttons at their default size 20 and offset 40
// lie at: previous x < 70, next x > 230, the zoom button x > 230 and
// y > 130; the chevrons run from y 80 to 120.
struct NavButtonView : ViewOnForm {
  explicit NavButtonView(int32_t ImageWidth = 60, int32_t ImageHeight = 40, int32_t Width = 300)
      : ViewOnForm(Width, 200) {
    view->SetBorderStyle(bsNone);
    view->SetScrollBars(ssNone);
    setPattern(ImageWidth, ImageHeight);
    tool = view->ButtonParams();
    show();
  }
  void press(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    view->Perform(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, keys | (right ? MK_RBUTTON : MK_LBUTTON),
                  clientPointParam(x, y));
  }
  void release(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    view->Perform(right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, clientPointParam(x, y));
  }
  void click(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    press(x, y, keys, right);
    release(x, y, keys, right);
  }
  void hover(int32_t x, int32_t y) { view->Perform(WM_MOUSEMOVE, 0, clientPointParam(x, y)); }
  // Records the clicks the application is offered, handling them.
  void recordClicks() {
    view->SetOnButtonClick([this](TObject* Sender, TVXVButton Button, TMouseButton Mouse, TShiftState Shift,
                                  bool& Handled) {
      EXPECT_EQ(Sender, view);
      EXPECT_TRUE(Handled);
      clicks.push_back(NavClick{Button, Mouse, Shift.Contains(ssShift)});
    });
  }

  TVXButtonInteraction* tool = nullptr;
  std::vector<NavClick> clicks;
};

bool navNear(TRGB Got, uint8_t R, uint8_t G, uint8_t B) {
  return std::abs(Got.r - R) <= 8 && std::abs(Got.g - G) <= 8 && std::abs(Got.b - B) <= 8;
}

TEST(ViewButtonTool, TheToolIsTheLastOfTheListAndFollowsShowButtons) {
  NavButtonView f;
  auto& list = f.view->UserInteractions();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().get(), f.tool);
  EXPECT_FALSE(f.tool->Enabled());
  f.view->SetShowButtons(TVXVButtons{vxbtNext});
  EXPECT_TRUE(f.tool->Enabled());
  EXPECT_EQ(f.tool->Buttons(), TVXVButtons{vxbtNext});
  int32_t l = -1, t = -1, r = -1, b = -1;
  f.view->CalcEdges(l, t, r, b, true, true);
  EXPECT_EQ(l + t + r + b, 0);
  EXPECT_EQ(f.view->GetClientWidth(), 300);
  EXPECT_EQ(f.view->GetClientHeight(), 200);
}

// The button areas are client places: the zoom and the scroll position do
// not move them.
TEST(ViewButtonTool, ClicksReachTheButtonOfTheirAreaAtAnyZoomAndScroll) {
  struct Case {
    int32_t x, y;
    int32_t button;  // -1: the click is not a button's
  };
  const Case cases[] = {{0, 100, vxbtPrevious}, {69, 10, vxbtPrevious}, {70, 100, -1},
                        {150, 190, -1},         {230, 100, -1},         {231, 100, vxbtNext},
                        {299, 130, vxbtNext},   {231, 131, vxbtZoomIn}, {299, 199, vxbtZoomIn}};
  for (const double zoom : {100.0, 700.0}) {
    NavButtonView f(60, 40);
    f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext, vxbtZoomIn, vxbtZoomOut});
    f.recordClicks();
    f.view->SetZoom(zoom);
    if (zoom > 100) {
      f.view->SetViewXY(25, 10);
      ASSERT_EQ(f.view->ViewX(), 25);
    }
    const double zoomBefore = f.view->Zoom();
    for (const Case& c : cases) {
      f.clicks.clear();
      f.click(c.x, c.y);
      if (c.button < 0) {
        EXPECT_TRUE(f.clicks.empty()) << c.x << "," << c.y;
        continue;
      }
      ASSERT_EQ(f.clicks.size(), 1u) << c.x << "," << c.y << " zoom " << zoom;
      // Below the fit zoom (500 %) the zoom button zooms in, above it out.
      const int32_t want = c.button == vxbtZoomIn && zoom > 500 ? vxbtZoomOut : c.button;
      EXPECT_EQ(f.clicks[0].button, want) << c.x << "," << c.y << " zoom " << zoom;
      EXPECT_EQ(f.clicks[0].mouse, mbLeft);
    }
    // Handled clicks change nothing.
    EXPECT_DOUBLE_EQ(f.view->Zoom(), zoomBefore);
    // A right click and a Shift click reach the handler as they are.
    f.clicks.clear();
    f.click(10, 100, MK_SHIFT, true);
    ASSERT_EQ(f.clicks.size(), 1u);
    EXPECT_EQ(f.clicks[0].mouse, mbRight);
    EXPECT_TRUE(f.clicks[0].shift);
  }
}

TEST(ViewButtonTool, EmptyButtonsTakeNoMouseEventAndDrawNothing) {
  NavButtonView f;
  f.repaintNow();
  const TRGB plain = f.windowPixel(50, 89);
  f.tool->SetEnabled(true);  // enabled, but no button in use
  f.recordClicks();
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miZoom});
  EXPECT_FALSE(f.tool->MouseDownExclusive(mbLeft, {}, 10, 100));
  EXPECT_FALSE(f.tool->MouseMoveExclusive({}, 10, 100, false));
  EXPECT_FALSE(f.tool->MouseUpExclusive(mbLeft, {}, 10, 100));
  // The click is the view's own: a zoom step.
  f.click(10, 100);
  EXPECT_TRUE(f.clicks.empty());
  EXPECT_GT(f.view->Zoom(), 100);
  f.view->SetZoom(100);
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(50, 89), plain);
}

TEST(ViewButtonTool, StateHandlersHideAndDisableButtons) {
  NavButtonView f;
  f.repaintNow();
  const TRGB plainLeft = f.windowPixel(50, 89), plainRight = f.windowPixel(250, 90);
  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
  f.recordClicks();
  f.repaintNow();
  // Both enabled: drawn in the button colour, white.
  EXPECT_TRUE(navNear(f.windowPixel(50, 89), 255, 255, 255)) << int(f.windowPixel(50, 89).r);
  EXPECT_TRUE(navNear(f.windowPixel(250, 90), 255, 255, 255));
  f.tool->SetColor(clRed);
  f.repaintNow();
  EXPECT_TRUE(navNear(f.windowPixel(250, 90), 255, 0, 0));

  // The first handler disables previous, the second hides next.
  f.tool->OnButtonState = [](TObject*, TVXVButton Button, bool&, bool& Enabled) {
    if (Button == vxbtPrevious) Enabled = false;
  };
  f.tool->OnButtonState2 = [](TObject*, TVXVButton Button, bool& Visible, bool&) {
    if (Button == vxbtNext) Visible = false;
  };
  EXPECT_EQ(f.tool->GetButtonState(vxbtPrevious), 1);
  EXPECT_EQ(f.tool->GetButtonState(vxbtNext), 0);
  f.repaintNow();
  const TColor shadow = ColorToRGB(cl3DDkShadow);
  EXPECT_TRUE(navNear(f.windowPixel(50, 89), uint8_t(shadow & 0xFF), uint8_t((shadow >> 8) & 0xFF),
                      uint8_t((shadow >> 16) & 0xFF)));
  EXPECT_EQ(f.windowPixel(250, 90), plainRight);
  ASSERT_NE(f.windowPixel(50, 89), plainLeft);
  // Neither is clickable: the presses are the view's own.
  f.click(10, 100);
  f.click(290, 100);
  EXPECT_TRUE(f.clicks.empty());
  EXPECT_FALSE(f.tool->MouseUpExclusive(mbLeft, {}, 10, 100));
}

TEST(ViewButtonTool, OnlyOnHoverDrawsTheButtonsOfTheHoveredSide) {
  NavButtonView f;
  f.repaintNow();
  const TRGB plainLeft = f.windowPixel(50, 89), plainRight = f.windowPixel(250, 90);
  const TRGB plainZoom = f.windowPixel(255, 159);
  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext, vxbtZoomIn});
  f.tool->SetOnlyOnHover(true);
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(50, 89), plainLeft);
  EXPECT_EQ(f.windowPixel(250, 90), plainRight);
  f.hover(290, 100);
  EXPECT_EQ(f.tool->ActiveButton(), vxbtNext);
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(50, 89), plainLeft);
  EXPECT_TRUE(navNear(f.windowPixel(250, 90), 255, 255, 255));
  EXPECT_TRUE(navNear(f.windowPixel(255, 159), 255, 255, 255));
  f.hover(20, 100);
  EXPECT_EQ(f.tool->ActiveButton(), vxbtPrevious);
  f.repaintNow();
  EXPECT_TRUE(navNear(f.windowPixel(50, 89), 255, 255, 255));
  EXPECT_EQ(f.windowPixel(250, 90), plainRight);
  // Leaving the window hides them again.
  f.view->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(f.tool->ActiveButton(), -1);
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(50, 89), plainLeft);
  EXPECT_EQ(f.windowPixel(255, 159), plainZoom);
}

TEST(ViewButtonTool, ANarrowViewShowsNoButtonsButAnswersClicks) {
  // 150 pixels: below 2 x 20 + 3 x 40. Previous is x < 70, next x > 80.
  NavButtonView f(60, 40, 150);
  f.repaintNow();
  const TRGB plain = f.windowPixel(50, 89);
  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
  f.recordClicks();
  f.repaintNow();
  EXPECT_EQ(f.windowPixel(50, 89), plain);
  f.click(10, 100);
  f.click(140, 100);
  ASSERT_EQ(f.clicks.size(), 2u);
  EXPECT_EQ(f.clicks[0].button, vxbtPrevious);
  EXPECT_EQ(f.clicks[1].button, vxbtNext);
}

TEST(ViewButtonTool, HoverShowsTheButtonsHintAndLeavingClearsIt) {
  NavButtonView f;
  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext, vxbtZoomIn, vxbtZoomOut});
  struct Hint {
    int32_t op;
    std::string text;
    int32_t x, y;
  };
  std::vector<Hint> hints;
  f.view->OnInteractionHint = [&hints](TObject*, int32_t Op, std::string& Text, int32_t& X, int32_t& Y) {
    hints.push_back(Hint{Op, Text, X, Y});
  };
  struct Case {
    int32_t x, y;
    int32_t op;
    const char* text;
    int32_t hintX, hintY;
  };
  // Side hints at y (200 - 40) / 2 - 50; the zoom hint at 200 - 40 - 40 - 25.
  const Case cases[] = {{10, 100, -1000, "Previous", 50, 30},
                        {290, 100, -999, "Next", 250, 30},
                        {290, 190, -998, "Zoom In", 250, 95},
                        {150, 100, -1001, "", 250, 95}};
  for (const Case& c : cases) {
    hints.clear();
    f.hover(c.x, c.y);
    ASSERT_EQ(hints.size(), 1u) << c.text;
    EXPECT_EQ(hints[0].op, c.op);
    EXPECT_EQ(hints[0].text, c.text);
    if (*c.text != 0) {
      EXPECT_EQ(hints[0].x, c.hintX);
      EXPECT_EQ(hints[0].y, c.hintY);
    }
    EXPECT_EQ(f.view->InteractionHint(), c.text);
    EXPECT_EQ(f.tool->ActiveButton(), c.op == -1001 ? -1 : c.op + 1000);
  }
  // The same hint is not set twice.
  f.hover(20, 100);
  hints.clear();
  f.hover(21, 101);
  EXPECT_TRUE(hints.empty());
  // A new geometry resets the tool.
  f.view->Update();
  EXPECT_EQ(f.tool->ActiveButton(), -1);
  EXPECT_EQ(f.view->InteractionHint(), "");
}

TEST(ViewButtonTool, TheZoomButtonTogglesBetweenTheFitZoomAnd100) {
  {
    // A small image: the fit zoom is 500 %.
    NavButtonView f(60, 40);
    f.view->SetShowButtons(TVXVButtons{vxbtZoomIn, vxbtZoomOut});
    ASSERT_DOUBLE_EQ(f.view->GetIdealZoom(), 500);
    f.repaintNow();
    EXPECT_TRUE(navNear(f.windowPixel(255, 159), 255, 255, 255));  // zoom in's outer mark
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 500);
    f.repaintNow();
    EXPECT_TRUE(navNear(f.windowPixel(256, 151), 255, 255, 255));  // zoom out's inner mark
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
    // The application may change the target.
    f.view->OnZoomIn = [](TObject*, double& z) { z = 250; };
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 250);
    // A right click is swallowed and does nothing.
    f.view->OnZoomIn = nullptr;
    f.view->SetMouseInteract(TVXMouseInteractGeneral{miZoom});
    f.click(290, 190, 0, true);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 250);
  }
  {
    // A large image: the fit zoom is 200 / 600 = 33.3 %.
    NavButtonView f(900, 600);
    f.view->SetShowButtons(TVXVButtons{vxbtZoomIn, vxbtZoomOut});
    const double ideal = f.view->GetIdealZoom();
    ASSERT_NEAR(ideal, 100.0 / 3, 1e-9);
    f.view->SetZoom(ideal);
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), ideal);
  }
  {
    // Zoom in alone, already past both targets: the zoom stays.
    NavButtonView f(900, 600);
    f.view->SetShowButtons(TVXVButtons{vxbtZoomIn});
    f.view->SetZoom(400);
    f.click(290, 190);
    EXPECT_DOUBLE_EQ(f.view->Zoom(), 400);
  }
}

// A GIF of three frames (red, lime, blue) made by ImageMagick.
struct NavGifFrames {
  NavGifFrames() : folder("vxnavbuttons") {
    installIoServices();
    installProcessingServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    file = folder.path("frames.gif");
    made = testing::runImageMagick({"-size", "9x5", "xc:red", "xc:lime", "xc:blue", "-loop", "0", file});
  }
  ~NavGifFrames() {
    unregisterBuiltinFormats();
    VXFreeFormatRegistry();
  }
  testing::TempFolder folder;
  std::string file;
  bool made = false;
};

// The first pixel's colour, as 0xRRGGBB.
uint32_t navFirstPixel(TVarnexaView* View) {
  const TRGB p = static_cast<TRGB*>(View->VXBitmap()->GetScanLine(0))[0];
  return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b;
}

TEST(ViewButtonTool, PreviousAndNextMoveThroughTheFramesOfAFile) {
  NavGifFrames gif;
  ASSERT_TRUE(gif.made);
  NavButtonView f;
  ASSERT_TRUE(f.view->IO()->LoadFromFile(gif.file));
  TIOParams* params = f.view->IO()->Params();
  ASSERT_EQ(params->ImageCount(), 3);
  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
  struct Step {
    int32_t x;
    WPARAM keys;
    int32_t index;
    uint32_t colour;
  };
  // Next, Shift+next (the last), next at the end, previous, Shift+previous
  // (the first), previous at the start.
  const Step steps[] = {{290, 0, 1, 0x00FF00}, {290, MK_SHIFT, 2, 0x0000FF}, {290, 0, 2, 0x0000FF},
                        {10, 0, 1, 0x00FF00},  {10, MK_SHIFT, 0, 0xFF0000},  {10, 0, 0, 0xFF0000}};
  for (const Step& s : steps) {
    f.click(s.x, 100, s.keys);
    EXPECT_EQ(params->ImageIndex(), s.index) << s.x << " " << s.keys;
    EXPECT_EQ(navFirstPixel(f.view), s.colour) << s.x << " " << s.keys;
  }

  // With a click handler the view's Seek goes through the buttons: the
  // handler sees the click and, leaving it unhandled, lets it seek.
  std::vector<NavClick> seen;
  f.view->SetOnButtonClick([&seen](TObject*, TVXVButton Button, TMouseButton Mouse, TShiftState Shift,
                                   bool& Handled) {
    seen.push_back(NavClick{Button, Mouse, Shift.Contains(ssShift)});
    Handled = false;
  });
  f.view->Seek(vxioSeekLast, true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].button, vxbtNext);
  EXPECT_EQ(seen[0].mouse, mbLeft);
  EXPECT_TRUE(seen[0].shift);
  EXPECT_EQ(params->ImageIndex(), 2);
  EXPECT_EQ(navFirstPixel(f.view), 0x0000FFu);
  f.view->Seek(vxioSeekPrior);
  EXPECT_EQ(seen.back().button, vxbtPrevious);
  EXPECT_FALSE(seen.back().shift);
  EXPECT_EQ(params->ImageIndex(), 1);
  // CanSeek answers the button's state.
  EXPECT_TRUE(f.view->CanSeek(vxioSeekNext));
  f.tool->OnButtonState = [](TObject*, TVXVButton Button, bool&, bool& Enabled) {
    Enabled = Button != vxbtNext;
  };
  EXPECT_FALSE(f.view->CanSeek(vxioSeekNext));
  EXPECT_TRUE(f.view->CanSeek(vxioSeekPrior));
  // A second handler is asked only when the first leaves the click.
  int second = 0;
  f.tool->OnButtonClick2 = [&second](TObject*, TVXVButton, TMouseButton, TShiftState, bool&) { ++second; };
  f.view->Seek(vxioSeekPrior);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(params->ImageIndex(), 1);  // handled by the second handler
}

TEST(ViewButtonTool, HandlersThatFreeTheViewEndTheClickSafely) {
  {
    NavButtonView f;
    f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
    f.view->SetOnButtonClick([&f](TObject*, TVXVButton, TMouseButton, TShiftState, bool&) { f.form.reset(); });
    f.press(10, 100);
    EXPECT_FALSE(f.form);
  }
  {
    NavButtonView f;
    f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
    f.tool->OnButtonState = [&f](TObject*, TVXVButton, bool&, bool&) { f.form.reset(); };
    f.hover(290, 100);
    EXPECT_FALSE(f.form);
  }
  {
    NavButtonView f;
    f.view->SetShowButtons(TVXVButtons{vxbtZoomIn});
    f.view->OnZoomIn = [&f](TObject*, double&) { f.form.reset(); };
    f.press(290, 190);
    EXPECT_FALSE(f.form);
  }
}

}  // namespace
}  // namespace varnexa
