// Scrolling the grid: the limits, the scroll-bar messages, the mouse wheel
// and the view position across a zoom.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "multiview/vxmview.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "tests/multiview/mview_model_fixture.h"
#include "viewer/view_params.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

// The grid extent's bottom as the layout defines it.
int32_t mdlExpectedMaxViewY(TVXCustomMView& View) {
  // Assumes at least one image. In an empty grid last would be -1, which ImageY answers with 0, so
  // the sum below would describe a row that does not exist.
  const int32_t last = View.ImageCount() - 1;
  // The last image's top plus one outer cell height is the bottom of the grid, and the part that
  // does not fit the client area is the largest ViewY. A last row at 416 with an outer height of
  // 104 in a 200 pixel client gives 320. If everything fits, the difference is negative and
  // becomes 0.
  return std::max(0, View.ImageY(last) + View.ThumbSizeInfo(itsOuter).Y - View.ClientHeight());
}

TEST(MViewScroll, ViewPositionStaysWithinTheGridExtent) {
  MViewOnForm f(300, 200, 20);
  int32_t changes = 0;
  f.view->OnViewChange = [&](TObject*, int32_t) { ++changes; };
  const int32_t maxY = mdlExpectedMaxViewY(*f.view);
  ASSERT_GT(maxY, 0);
  EXPECT_EQ(f.view->MaximumViewY(), maxY);
  EXPECT_EQ(f.view->MaximumViewX(), 0);

  f.view->SetViewY(100000);
  EXPECT_EQ(f.view->ViewY(), maxY);
  f.view->SetViewY(-10);
  EXPECT_EQ(f.view->ViewY(), 0);
  // Without horizontal overflow the only valid ViewX is 0, so 50 is cut to 0.
  f.view->SetViewX(50);
  EXPECT_EQ(f.view->ViewX(), 0);
  f.view->SetViewXY(0, 37);
  EXPECT_EQ(f.view->ViewY(), 37);
  // Changes made by the program are not the user's.
  EXPECT_EQ(changes, 0);

  // Fewer images: the layout pulls the position back into range.
  f.view->SetViewY(maxY);
  // Deleting from the end keeps each index valid while the list shrinks from 20 to 4. ViewY starts
  // at the old maximum, which lies beyond the new extent.
  for (int32_t i = 19; i >= 4; --i) f.view->DeleteImage(i);
  EXPECT_EQ(f.view->MaximumViewY(), mdlExpectedMaxViewY(*f.view));
  EXPECT_EQ(f.view->ViewY(), f.view->MaximumViewY());
}

TEST(MViewScroll, SetViewXYNeedsAParent) {
  // Built directly, because the fixture gives its view a parent and a window handle.
  TVarnexaMView view(nullptr);
  view.SetViewXY(10, 10);
  EXPECT_EQ(view.ViewX(), 0);
  EXPECT_EQ(view.ViewY(), 0);
}

TEST(MViewScroll, ScrollBarMessagesMoveByCellsAndPages) {
  MViewOnForm f(300, 200, 20);
  std::vector<int32_t> viewChanges;
  std::vector<TVXAfterEvent> afterEvents;
  f.view->OnViewChange = [&](TObject*, int32_t Change) { viewChanges.push_back(Change); };
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent Event) { afterEvents.push_back(Event); };
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  const TPoint cell = f.view->ThumbSizeInfo(itsCell);
  const int32_t maxY = f.view->MaximumViewY();
  // A step of -1 selects the automatic distance, while 7 or 50 is taken as pixels. The automatic
  // line step down is the outer cell height, the one up is the cell height plus one vertical
  // border, and a page is the client height of 200.
  const struct {
    uint32_t code;
    int32_t lineStep, pageStep;
    int32_t expected;
  } cases[] = {
      {SB_LINEDOWN, -1, -1, 300 + outer.Y},
      {SB_LINEUP, -1, -1, 300 - (cell.Y + f.view->VertBorder())},
      {SB_PAGEDOWN, -1, -1, 300 + 200},
      {SB_PAGEUP, -1, -1, 100},
      {SB_TOP, -1, -1, 0},
      {SB_BOTTOM, -1, -1, maxY},
      {SB_LINEDOWN, 7, -1, 307},
      {SB_LINEUP, 7, -1, 293},
      {SB_PAGEDOWN, -1, 50, 350},
      {SB_PAGEUP, -1, 50, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << " line " << c.lineStep << " page " << c.pageStep);
    f.view->VScrollBarParams()->SetLineStep(c.lineStep);
    f.view->VScrollBarParams()->SetPageStep(c.pageStep);
    // Starting at 300 leaves room to move up by a whole page. The event lists are cleared
    // afterwards so that they hold only what the message causes.
    f.view->SetViewY(300);
    viewChanges.clear();
    afterEvents.clear();
    f.scroll(false, c.code);
    // A downward step may pass the end of the grid, so the expected value is limited in the same
    // way as the position.
    EXPECT_EQ(f.view->ViewY(), std::min(c.expected, maxY));
    // One message gives exactly one view change, with 0 as its change value here for the vertical
    // bar, and one scroll event.
    EXPECT_EQ(viewChanges, std::vector<int32_t>{0});
    EXPECT_EQ(afterEvents, std::vector<TVXAfterEvent>{vxaeScroll});
  }
  // Past the ends the position stops at the limits.
  f.view->VScrollBarParams()->SetLineStep(-1);
  f.view->SetViewY(0);
  f.scroll(false, SB_LINEUP);
  EXPECT_EQ(f.view->ViewY(), 0);
  f.view->SetViewY(maxY);
  f.scroll(false, SB_PAGEDOWN);
  EXPECT_EQ(f.view->ViewY(), maxY);
}

TEST(MViewScroll, HorizontalBarOfASingleRow) {
  MViewOnForm f(300, 200, 10);
  // A grid width of 0 puts all images into one row, so the overflow is horizontal and ViewY has no
  // range.
  f.view->SetGridWidth(0);
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  EXPECT_EQ(f.view->MaximumViewY(), 0);
  // The range must exceed one outer width, or the first line step would be clamped and its size
  // could not be checked.
  ASSERT_GT(f.view->MaximumViewX(), outer.X);
  f.scroll(true, SB_LINEDOWN);
  EXPECT_EQ(f.view->ViewX(), outer.X);
  f.scroll(true, SB_LINEUP);
  // The step back uses the cell width plus one border rather than the outer width, so it need not
  // undo the step forward exactly. The maximum covers an overshoot past 0.
  EXPECT_EQ(f.view->ViewX(), std::max(0, outer.X - (f.view->ThumbSizeInfo(itsCell).X + f.view->HorizBorder())));
  f.scroll(true, SB_BOTTOM);
  EXPECT_EQ(f.view->ViewX(), f.view->MaximumViewX());
}

TEST(MViewScroll, ThumbPositionIsScaledIntoTheBarRange) {
  MViewOnForm f(300, 200, 40);
  f.view->SetScrollBars(ssVertical);
  f.view->UpdateEx(false);
  ASSERT_TRUE(f.view->VScrollBarShown());
  // Read only after the bar is shown, since the bar takes client width and may change the number
  // of columns.
  const int32_t maxY = f.view->MaximumViewY();
  ASSERT_GT(maxY, 0);
  // The thumb position is a 16-bit value that is spread over the client height plus the scroll
  // range. With a client height of 200 and maxY 1800 the factor is 1999 / 65536, so thumb 20000
  // gives 610.05, cut to 610.
  const double factor = (double(f.view->ClientHeight()) + maxY - 1) / 65536.0;
  f.scroll(false, SB_THUMBPOSITION, 20000);
  EXPECT_EQ(f.view->ViewY(), int32_t(Trunc(20000 * factor)));
  // Without tracking the thumb's drag does not scroll.
  f.view->VScrollBarParams()->SetTracking(false);
  f.scroll(false, SB_THUMBTRACK, 100);
  EXPECT_EQ(f.view->ViewY(), int32_t(Trunc(20000 * factor)));
  f.view->VScrollBarParams()->SetTracking(true);
  // The largest thumb value maps to nearly client height + maxY - 1, which is past the end, so the
  // result is clamped to maxY.
  f.scroll(false, SB_THUMBTRACK, 65535);
  EXPECT_EQ(f.view->ViewY(), maxY);
}

TEST(MViewScroll, WheelScrollsByCellFractionsOrPixels) {
  MViewOnForm f(300, 200, 30);
  int32_t changes = 0;
  f.view->OnViewChange = [&](TObject*, int32_t) { ++changes; };
  const int32_t outerY = f.view->ThumbSizeInfo(itsOuter).Y;
  TVXMouseWheelParams* wheel = f.view->MouseWheelParams();
  // The expected values below are built on these defaults, so the test stops here if they differ.
  ASSERT_EQ(wheel->Variation(), vxmwPercentage);
  ASSERT_EQ(wheel->Value(), 8);

  // Percentage: outer height / 8 x Value per step, the fraction cut off.
  f.view->DoMouseWheelScroll(1, 10, 10);
  EXPECT_EQ(f.view->ViewY(), int32_t(Trunc(outerY / 8.0 * 8)));
  EXPECT_EQ(changes, 1);
  wheel->SetValue(3);
  f.view->DoMouseWheelScroll(1, 10, 10);
  // The step adds to the position left by the first one. An outer height of 110 with Value 3 gives
  // 13.75 x 3 = 41.25, so 41 pixels.
  EXPECT_EQ(f.view->ViewY(), outerY + int32_t(Trunc(outerY / 8.0 * 3)));
  f.view->SetViewY(200);
  f.view->DoMouseWheelScroll(-1, 10, 10);
  EXPECT_EQ(f.view->ViewY(), 200 - int32_t(Trunc(outerY / 8.0 * 3)));

  // Absolute pixels, and the direction reversed.
  wheel->SetVariation(vxmwAbsolute);
  wheel->SetValue(30);
  f.view->SetViewY(200);
  f.view->DoMouseWheelScroll(1, 10, 10);
  EXPECT_EQ(f.view->ViewY(), 230);
  wheel->SetInvertDirection(true);
  f.view->DoMouseWheelScroll(1, 10, 10);
  EXPECT_EQ(f.view->ViewY(), 200);

  // A single row scrolls sideways.
  wheel->SetInvertDirection(false);
  // With a single row there is no vertical range left, so ViewY falls back to 0 and the 30 pixels
  // go to ViewX.
  f.view->SetGridWidth(0);
  f.view->DoMouseWheelScroll(1, 10, 10);
  EXPECT_EQ(f.view->ViewX(), 30);
  EXPECT_EQ(f.view->ViewY(), 0);
}

TEST(MViewScroll, WheelZoomStepsAndTheZoomEvents) {
  MViewOnForm f(300, 200, 4);
  TVXMouseWheelParams* wheel = f.view->MouseWheelParams();
  wheel->SetAction(vxmwZoom);
  // Percentage: max(1, Round(Value x Zoom / 100)) per step; away from the
  // user zooms in.
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 108.0);
  // The handler receives the computed zoom by reference and may replace it: 108 - Round(8.64) = 99
  // would be the result, but 50 is applied.
  f.view->OnZoomOut = [](TObject*, double& NewZoom) { NewZoom = 50; };
  f.view->DoMouseWheelScroll(1, 0, 0);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 50.0);
  f.view->OnZoomOut = nullptr;
  f.view->DoMouseWheelScroll(1, 0, 0);
  // Round(8 x 50 / 100) = 4, so 50 becomes 46.
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 46.0);
  wheel->SetValue(1);
  f.view->DoMouseWheelScroll(1, 0, 0);
  // Round(1 x 46 / 100) is 0, and the minimum of 1 keeps the wheel from getting stuck.
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 45.0);
  wheel->SetVariation(vxmwAbsolute);
  wheel->SetValue(5);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 50.0);
  wheel->SetAction(vxmwNone);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 50.0);
}

TEST(MViewScroll, ViewPositionFollowsTheZoom) {
  MViewOnForm f(300, 200, 30);
  f.view->SetViewY(200);
  f.view->SetZoom(200);
  // Zooming in needs the new, larger extent: the position doubles.
  EXPECT_EQ(f.view->ViewY(), 400);
  f.view->SetZoom(50);
  // The position scales with the ratio of the zooms: 400 x 50 / 200 = 100.
  EXPECT_EQ(f.view->ViewY(), 100);
  // 0 is ignored; a negative zoom asks for a thumbnail height in pixels.
  f.view->SetZoom(0);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 50.0);
  // The base thumbnail height is 100 pixels, so a request for 50 pixels equals the 50 percent
  // already set, and 150 pixels below means 150 percent.
  f.view->SetZoom(-50);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 50.0);
  f.view->SetZoom(-150);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 150.0);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).Y, 150);
}

}  // namespace
}  // namespace varnexa
