// The grid as a window on a form: size changes, the parent's font, the
// messages it answers itself and the end-of-paint notification.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "multiview/vxmview.h"
#include "platform/gui/graphics.h"
#include "platform/gui/window.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

TEST(MViewWindow, SizeChangeLaysTheGridOutAgain) {
  MViewOnForm f(500, 300, 8);
  // With four columns, image 5 is in row 1, column 1.
  ASSERT_EQ(f.view->CalcGridWidth(), 4);
  EXPECT_EQ(f.view->ImageCol(5), 1);
  // 212 pixels hold two 100 pixel thumbnails with 4 pixel borders: 4 + 2 x 104. Image 5 then moves
  // to row 2 and stays in column 1, since 5 = 2 x 2 + 1.
  f.view->SetBounds(0, 0, 212, 300);
  // Lets the events caused by the resize run before the layout is read.
  testing::processPending();
  EXPECT_EQ(f.view->CalcGridWidth(), 2);
  EXPECT_EQ(f.view->ImageCol(5), 1);
  EXPECT_EQ(f.view->ImageRow(5), 2);
  EXPECT_GT(f.view->MaximumViewY(), 0);
  // An automatic thumbnail width follows the control's width.
  f.view->SetGridWidth(2);
  // A width of 0 makes the thumbnails share the control's width. The column count is fixed at 2,
  // so a wider control gives wider cells instead of more columns.
  f.view->SetThumbWidth(0);
  const int32_t before = f.view->ThumbSizeInfo(itsCell).X;
  f.view->SetBounds(0, 0, 412, 300);
  testing::processPending();
  EXPECT_GT(f.view->ThumbSizeInfo(itsCell).X, before);
}

TEST(MViewWindow, TextFontsFollowTheParentFont) {
  MViewOnForm f(500, 300, 2);
  (void)f.view->ThumbSizeInfo(itsImage);
  // The text height is read after a ThumbSizeInfo call both times, so both readings follow a size
  // calculation and can be compared.
  const int32_t before = f.view->TopTextHeight();
  f.form->Font()->SetHeight(-40);
  testing::processPending();
  EXPECT_EQ(f.view->TopTextFont()->Height(), -40);
  EXPECT_EQ(f.view->BottomTextFont()->Height(), -40);
  EXPECT_EQ(f.view->InfoTextFont()->Height(), -40);
  (void)f.view->ThumbSizeInfo(itsImage);
  EXPECT_GT(f.view->TopTextHeight(), before);
  EXPECT_TRUE(f.view->ParentFont());

  // A font of its own: the parent's changes no longer reach the rows.
  f.view->SetParentFont(false);
  f.view->TopTextFont()->SetHeight(-12);
  f.form->Font()->SetHeight(-20);
  testing::processPending();
  EXPECT_EQ(f.view->TopTextFont()->Height(), -12);
  // Leaving the parent's font does not reset the rows: this one keeps the -40 it had taken over
  // earlier, and the parent's -20 does not arrive.
  EXPECT_EQ(f.view->BottomTextFont()->Height(), -40);
}

TEST(MViewWindow, EraseIsSkippedAndDragScrollNeedsTheButton) {
  MViewOnForm f(300, 200, 2);
  TMessage erase;
  erase.Msg = WM_ERASEBKGND;
  // A preset value that is neither 0 nor 1, so the 0 below must have been written by the control's
  // own handler.
  erase.Result = 77;
  f.view->WndProc(erase);
  EXPECT_EQ(erase.Result, 0);
  // The posted drag-scroll message does nothing while no button is held.
  TMessage drag;
  drag.Msg = TVXCustomMView::kMsgDragScroll;
  f.view->WndProc(drag);
  EXPECT_EQ(f.view->ViewY(), 0);
}

TEST(MViewWindow, PaintDrawsStoredImagesAndTellsTheEnd) {
  MViewOnForm f(300, 200, 0);
  std::vector<TVXAfterEvent> events;
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent Event) { events.push_back(Event); };
  f.addImages(6);
  TVXBitmap picture(40, 30, TColor(0x0000FF), 255);
  // Only the even entries get pixels, so the paint has to cope with empty entries in between.
  for (int32_t i = 0; i < 6; i += 2) f.view->SetVXBitmapEx(i, &picture);
  f.form->Show();
  ASSERT_TRUE(testing::processEventsUntil([&] {
    for (TVXAfterEvent e : events)
      if (e == vxaePaint) return true;
    return false;
  }));
  // Scrolled to the end and painted again: still nothing but the paint event.
  events.clear();
  // A move made by the program reports no scroll event, so the first event after the clear must be
  // the end of the paint.
  f.view->SetViewY(f.view->MaximumViewY());
  ASSERT_TRUE(testing::processEventsUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events.front(), vxaePaint);
}

TEST(MViewWindow, PaintingLeavesAStoredAlphaImageAsItWas) {
  MViewOnForm f(300, 200, 1);
  TVXBitmap picture(20, 20, TColor(0x0000FF), 255);
  TVXBitmap* alpha = picture.AlphaChannel();
  // Gives the whole image a uniform alpha of 60, so that drawing it requires blending with the
  // background.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) alpha->SetPixels_vx8(x, y, 60);
  f.view->SetVXBitmapEx(0, &picture);
  int32_t paints = 0;
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent Event) { paints += Event == vxaePaint ? 1 : 0; };
  f.form->Show();
  // At least one paint must be complete before the stored image is compared.
  ASSERT_TRUE(testing::processEventsUntil([&] { return paints > 0; }));
  TVXBitmap stored;
  f.view->CopyToVXBitmap(0, &stored, true);
  ASSERT_TRUE(stored.HasAlphaChannel());
  const TRGB pixel = stored.GetPixels_vx24RGB(5, 5);
  // TColor keeps red in its low byte, so 0x0000FF is pure red. Had the blend been written back
  // over white, for instance, green would be 255 - 60 = 195 instead of 0.
  EXPECT_EQ(pixel.r, 255);
  EXPECT_EQ(pixel.g, 0);
  EXPECT_EQ(pixel.b, 0);
  EXPECT_EQ(stored.GetAlpha(5, 5), 60);
}

}  // namespace
}  // namespace varnexa
