// The grid's operations: seeking, centring and placing cells, their
// visibility, the wheel's thumbnail-size step, the display cache, the
// display mode and playing, the styles and text columns and the selection
// helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/virtual_image_list.h"
#include "foundation/file_routines.h"
#include "multiview/vxmview.h"
#include "platform/gui/window.h"
#include "procfront/transition_engine.h"
#include "tests/multiview/mview_view_ops_fixture.h"
#include "tests/support/event_loop.h"
#include "viewer/view_params.h"

namespace varnexa {
namespace {

using testing::OpsOnForm;

TEST(MViewOps, SeekWalksTheShownImagesAndBringsThemIntoView) {
  OpsOnForm f(500, 230, 20);
  f.view->hide(3);
  f.view->SetSelectedImage(-1);
  struct Step {
    TVXIOSeekDestination to;
    int32_t expected;
  };
  // From nothing selected, the next is the first; the hidden image 3 is
  // passed over both ways; the ends hold.
  const Step steps[] = {{vxioSeekNext, 0},  {vxioSeekPrior, 0}, {vxioSeekLast, 19}, {vxioSeekNext, 19},
                        {vxioSeekFirst, 0}, {vxioSeekNext, 1},  {vxioSeekNext, 2},  {vxioSeekNext, 4},
                        {vxioSeekPrior, 2}};
  for (const Step& s : steps) {
    EXPECT_EQ(f.view->Seek(s.to), s.expected);
    EXPECT_EQ(f.view->SelectedImage(), s.expected);
    EXPECT_EQ(f.view->GetImageVisibility(s.expected), 2) << s.expected;
  }
  // The last row lies below the client area until the seek scrolls to it.
  f.view->SetViewY(0);
  ASSERT_EQ(f.view->GetImageVisibility(19), 0);
  f.view->Seek(vxioSeekLast);
  EXPECT_GT(f.view->ViewY(), 0);

  // In single display the shown frame moves with the selection.
  f.view->SetDisplayMode(mdSingle);
  f.view->SetVisibleFrame(2);
  EXPECT_EQ(f.view->Seek(vxioSeekNext), 4);
  EXPECT_EQ(f.view->VisibleFrame(), 4);

  // The wheel's navigate action seeks: a step back goes to the previous one.
  f.view->SetDisplayMode(mdGrid);
  f.view->MouseWheelParams()->SetAction(vxmwNavigate);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->SelectedImage(), 2);
  f.view->DoMouseWheelScroll(1, 0, 0);
  EXPECT_EQ(f.view->SelectedImage(), 4);

  OpsOnForm empty(300, 200, 0);
  EXPECT_EQ(empty.view->Seek(vxioSeekNext), -1);
}

TEST(MViewOps, CellsArePlacedAndCentredWithinTheScrollLimits) {
  OpsOnForm f(500, 230, 40);
  ASSERT_GT(f.view->MaximumViewY(), 300);
  const TPoint cell = f.view->ThumbSizeInfo(itsCell);
  // The grid is no wider than the control: only the vertical place can be
  // reached.
  f.view->DisplayImageAt(21, 30, 40);
  EXPECT_EQ(f.view->ViewX(), 0);
  EXPECT_EQ(f.view->ImageY(21) - f.view->ViewY(), 40);
  // The first cell cannot move right or down of its place.
  f.view->DisplayImageAt(0, 50, 50);
  EXPECT_EQ(f.view->ViewX(), 0);
  EXPECT_EQ(f.view->ViewY(), 0);

  f.view->SetSelectedImage(22);
  f.view->CenterSelected();
  const int32_t centreY = f.view->ImageY(22) - f.view->ViewY() + cell.Y / 2;
  EXPECT_NEAR(centreY, f.view->ClientHeight() / 2, 1);
  // Past the end the view stops at its limit.
  f.view->SetSelectedImage(39);
  f.view->CenterSelected();
  EXPECT_EQ(f.view->ViewY(), f.view->MaximumViewY());

  // One row: the horizontal place.
  f.view->SetGridWidth(0);
  f.view->DisplayImageAt(21, 30, 0);
  EXPECT_EQ(f.view->ImageX(21) - f.view->ViewX(), 30);

  f.view->SetDisplayMode(mdSingle);
  f.view->SetVisibleFrame(5);
  f.view->SetZoom(400);
  f.view->CenterFrame();
  const TPoint big = f.view->ThumbSizeInfo(itsCell);
  EXPECT_NEAR(f.view->ImageX(5) - f.view->ViewX() + big.X / 2, f.view->ClientWidth() / 2, 1);
  EXPECT_NEAR(f.view->ImageY(5) - f.view->ViewY() + big.Y / 2, f.view->ClientHeight() / 2, 1);
}

TEST(MViewOps, VisibilityTellsWholePartialAndHiddenCells) {
  OpsOnForm f(500, 160, 20);
  const TPoint cell = f.view->ThumbSizeInfo(itsCell);
  // Row 0 whole, row 1 cut by the bottom edge, row 3 out of sight.
  const int32_t perRow = f.view->CalcGridWidth();
  ASSERT_LT(f.view->ImageY(perRow), 160);
  ASSERT_GT(f.view->ImageY(perRow) + cell.Y, 160);
  EXPECT_EQ(f.view->GetImageVisibility(0), 2);
  EXPECT_EQ(f.view->GetImageVisibility(perRow), 1);
  EXPECT_EQ(f.view->GetImageVisibility(3 * perRow), 0);
  EXPECT_EQ(f.view->GetImageVisibility(-1), 0);
  EXPECT_EQ(f.view->GetImageVisibility(20), 0);
  f.view->hide(1);
  EXPECT_EQ(f.view->GetImageVisibility(1), 0);
  // In single display only the shown frame is visible.
  f.view->SetDisplayMode(mdSingle);
  f.view->SetVisibleFrame(3);
  EXPECT_EQ(f.view->GetImageVisibility(3), 2);
  EXPECT_EQ(f.view->GetImageVisibility(0), 0);
}

TEST(MViewOps, WheelZoomViewStepsThroughTheThumbnailSizes) {
  OpsOnForm f(500, 300, 4);
  f.view->MouseWheelParams()->SetAction(vxmwZoomView);
  f.view->SetThumbnailSize(100, 75, false);
  // Turned away from the user (a step back): larger, keeping the proportion.
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 128);
  EXPECT_EQ(f.view->ThumbHeight(), 96);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 160);
  f.view->DoMouseWheelScroll(1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 128);
  // The range ends at 32 and 400.
  for (int32_t i = 0; i < 20; ++i) f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 400);
  EXPECT_EQ(f.view->ThumbHeight(), 300);
  for (int32_t i = 0; i < 20; ++i) f.view->DoMouseWheelScroll(1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 32);
  // A width between steps goes to the nearest one's neighbour; an automatic
  // height stays automatic.
  f.view->SetThumbnailSize(110, 0, false);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->ThumbWidth(), 128);
  EXPECT_EQ(f.view->ThumbHeight(), 0);
}

TEST(MViewOps, DisplayCacheReuseFollowsTheRule) {
  OpsOnForm f(300, 200, 3);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mvops_reuse";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "Shot.png").string();
  {
    std::ofstream out(file, std::ios::binary);
    out << "0123456789";
  }
  f.view->SetImageFileName(0, file);
  void* cached = f.view->cacheImage(0);
  std::string upper = file;
  upper.replace(upper.size() - 8, 4, "SHOT");

  // An entry's own image serves under every rule.
  EXPECT_EQ(f.view->FindImageInCache(0, file), cached);
  struct Case {
    TVXImageCacheReusage rule;
    std::string name;
    bool served;
  };
  const Case cases[] = {{vxcrNone, file, false},  {vxcrLoose, file, true},  {vxcrLoose, upper, true},
                        {vxcrStrict, file, true}, {vxcrStrict, upper, false}, {vxcrLoose, "", false}};
  for (const Case& c : cases) {
    f.view->SetImageCacheReusage(c.rule);
    EXPECT_EQ(f.view->FindImageInCache(1, c.name), c.served ? cached : nullptr) << int(c.rule) << " " << c.name;
  }
  // Strict: a file changed since the image was made is not served.
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << "more";
  }
  f.view->SetImageCacheReusage(vxcrStrict);
  EXPECT_EQ(f.view->FindImageInCache(1, file), nullptr);
  f.view->SetImageCacheReusage(vxcrLoose);
  EXPECT_EQ(f.view->FindImageInCache(1, file), cached);
  // With caching off nothing is served, not even the entry's own.
  f.view->SetEnableImageCaching(false);
  EXPECT_EQ(f.view->FindImageInCache(0, file), nullptr);
  f.view->SetEnableImageCaching(true);

  f.view->ClearImageCache(0);
  EXPECT_EQ(f.view->info(0)->CacheImage, nullptr);
  EXPECT_EQ(f.view->FindImageInCache(1, file), nullptr);
  f.view->cacheImage(2);
  f.view->UpdateImage(2);
  EXPECT_EQ(f.view->info(2)->CacheImage, nullptr);
  std::filesystem::remove_all(dir);
}

TEST(MViewOps, PaintingRaisesALargeCacheLimitToTheVisibleCells) {
  OpsOnForm f(800, 600, 300);
  f.view->SetThumbnailSize(30, 30, false);
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  const int32_t cells = ((800 + outer.X - 1) / outer.X) * ((600 + outer.Y - 1) / outer.Y);
  ASSERT_GT(cells, 100);
  EXPECT_EQ(f.view->VisibleCellCount(), cells);
  // Below 100 the limit is the application's.
  f.view->SetImageCacheSize(99);
  f.view->RaiseImageCacheLimit();
  EXPECT_EQ(f.view->ImageCacheSize(), 99);
  f.view->SetImageCacheSize(100);
  int32_t paints = 0;
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent Event) { paints += Event == vxaePaint ? 1 : 0; };
  f.form->Show();
  ASSERT_TRUE(testing::processEventsUntil([&] { return paints > 0; }));
  EXPECT_EQ(f.view->ImageCacheSize(), cells);
}

TEST(MViewOps, GridWidthIsAlsoTheColumnCount) {
  OpsOnForm f(500, 300, 10);
  f.view->SetGridWidth(3);
  EXPECT_EQ(f.view->ActualColumns(), 3);
  EXPECT_EQ(f.view->ImageCol(4), 1);
  EXPECT_EQ(f.view->ImageRow(4), 1);
}

TEST(MViewOps, PlayingStepsThroughTheFramesOnItsTimer) {
  OpsOnForm f(300, 200, 4);
  f.view->SetPlayLoop(false);
  std::vector<int32_t> asked;
  f.view->OnPlayFrame = [&](TObject*, int32_t Index, bool& Show) {
    asked.push_back(Index);
    Show = Index != 2;
  };
  f.view->SetVisibleFrame(1);
  f.view->SetPlaying(true);
  EXPECT_TRUE(f.view->Playing());
  EXPECT_EQ(f.view->DisplayMode(), mdSingle);
  EXPECT_EQ(f.view->VisibleFrame(), 1);
  // A mode set while playing waits for the end.
  f.view->SetDisplayMode(mdGrid);
  EXPECT_EQ(f.view->DisplayMode(), mdSingle);
  f.send(WM_TIMER, TVXCustomMView::kPlayTimerID);
  EXPECT_EQ(f.view->VisibleFrame(), 3);
  EXPECT_EQ(asked, (std::vector<int32_t>{2, 3}));
  // Without PlayLoop the last frame ends the play and the recorded mode
  // comes.
  f.send(WM_TIMER, TVXCustomMView::kPlayTimerID);
  EXPECT_FALSE(f.view->Playing());
  EXPECT_EQ(f.view->DisplayMode(), mdGrid);

  // With PlayLoop it goes on from the first; an insertion stops it.
  f.view->OnPlayFrame = nullptr;
  f.view->SetPlayLoop(true);
  f.view->SetPlaying(true);
  EXPECT_EQ(f.view->VisibleFrame(), 3);
  f.send(WM_TIMER, TVXCustomMView::kPlayTimerID);
  EXPECT_EQ(f.view->VisibleFrame(), 0);
  f.view->InsertImageEx(0, 0);
  EXPECT_FALSE(f.view->Playing());
  EXPECT_EQ(f.view->DisplayMode(), mdGrid);

  // The window timer itself drives it: short delays, twice the speed.
  for (int32_t i = 0; i < f.view->ImageCount(); ++i) f.view->SetImageDelayTime(i, 20);
  f.view->SetPlaySpeed(2);
  f.view->SetVisibleFrame(0);
  f.view->SetPlaying(true);
  EXPECT_TRUE(testing::processEventsUntil([&] { return f.view->VisibleFrame() >= 2; }));
  f.view->SetPlaying(false);
  const int32_t stopped = f.view->VisibleFrame();
  testing::processPending();
  EXPECT_EQ(f.view->VisibleFrame(), stopped);

  // Every frame skipped: nothing is left to show.
  f.view->OnPlayFrame = [](TObject*, int32_t, bool& Show) { Show = false; };
  f.view->SetPlaying(true);
  f.send(WM_TIMER, TVXCustomMView::kPlayTimerID);
  EXPECT_FALSE(f.view->Playing());
}

TEST(MViewOps, ShownFrameChangesThroughATransition) {
  OpsOnForm f(300, 200, 3);
  f.view->SetDisplayMode(mdSingle);
  f.view->SetTransitionEffect(vxttCrossDissolve);
  f.view->SetTransitionDuration(40);
  f.form->Show();
  testing::processPending();
  f.view->SetVisibleFrame(1);
  EXPECT_EQ(f.view->VisibleFrame(), 1);
  EXPECT_TRUE(f.view->TransitionRunning());
  EXPECT_GT(f.view->LockPaintCount(), 0);
  // Another change while it runs ends it and starts its own.
  f.view->SetVisibleFrame(0);
  EXPECT_EQ(f.view->VisibleFrame(), 0);
  EXPECT_TRUE(f.view->TransitionRunning());
  EXPECT_TRUE(testing::processEventsUntil([&] { return !f.view->TransitionRunning(); }));
  EXPECT_EQ(f.view->LockPaintCount(), 0);
  // No effect: at once.
  f.view->SetTransitionEffect(vxttNone);
  f.view->SetVisibleFrame(2);
  EXPECT_FALSE(f.view->TransitionRunning());
  EXPECT_EQ(f.view->VisibleFrame(), 2);
  f.view->SetVisibleFrame(7);
  EXPECT_EQ(f.view->VisibleFrame(), 2);
}

TEST(MViewOps, StylesAdjustSpacingAppearanceFontsAndGrid) {
  OpsOnForm f(600, 300, 6);
  // Without AutoAdjustStyle only the style changes.
  f.view->SetStyle(vxmsACD);
  EXPECT_EQ(f.view->HorizBorder(), 4);
  f.view->SetAutoAdjustStyle(true);
  f.view->SetStyle(vxmsColumns);
  EXPECT_EQ(f.view->HorizBorder(), 0);
  EXPECT_EQ(f.view->VertBorder(), 1);
  EXPECT_EQ(f.view->GridWidth(), 1);
  EXPECT_EQ(f.view->ThumbnailsBorderWidth(), 0);
  EXPECT_EQ(f.view->ImageCol(1), 0);
  EXPECT_EQ(f.view->ImageRow(1), 1);

  f.view->SetAutoAdjustStyle(false);
  f.view->SetStyleEx(vxmsFlatAndWide, vxdtFilename, vxdtFileSize, vxdtImageDimensions, 50, true, false, true, true);
  EXPECT_EQ(f.view->Style(), vxmsFlatAndWide);
  EXPECT_EQ(f.view->DefaultTopText(), vxdtFilename);
  EXPECT_EQ(f.view->DefaultInfoText(), vxdtFileSize);
  EXPECT_EQ(f.view->DefaultBottomText(), vxdtImageDimensions);
  EXPECT_EQ(f.view->Zoom(), 50);
  EXPECT_EQ(f.view->UpperGap(), 2);
  EXPECT_EQ(f.view->GridWidth(), -1);
  EXPECT_TRUE(f.view->TopTextFont()->Style().Contains(fsBold));
  // bAdjustStyle was off: the border stays as the columns left it.
  EXPECT_EQ(f.view->ThumbnailsBorderWidth(), 0);
  EXPECT_GT(f.view->CalcTextBlockWidth(), 0);

  f.view->SetStyleEx(vxmsACD, vxdtNone, vxdtNone, vxdtNone, 100, false, true, false, false);
  EXPECT_TRUE(f.view->ThumbnailsInternalBorder());
  EXPECT_EQ(f.view->ThumbnailsBorderWidth(), 1);
  EXPECT_EQ(f.view->UpperGap(), 2);

  f.view->SetGridWidth(2);
  f.view->SetModernStyling(true, 140, 90, true, true);
  EXPECT_EQ(f.view->GridWidth(), -1);
  EXPECT_EQ(f.view->ThumbWidth(), 140);
  EXPECT_EQ(f.view->ThumbHeight(), 90);
  EXPECT_TRUE(f.view->SoftShadow()->Enabled);
  EXPECT_EQ(f.view->Background(), TColor(0x1E1E1E));
  EXPECT_EQ(f.view->TopTextFont()->Color(), TColor(0xF0F0F0));
  f.view->SetModernStyling(false, 0, 0, false, false);
  EXPECT_EQ(f.view->ThumbWidth(), 140);
  EXPECT_FALSE(f.view->SoftShadow()->Enabled);
  EXPECT_EQ(f.view->Background(), clWindow);
}

TEST(MViewOps, TextColumnsMakeTheColumnsTextBlock) {
  OpsOnForm f(900, 300, 3);
  f.view->SetStyle(vxmsColumns);
  const int32_t w = f.view->ThumbSizeInfo(itsImage).X + f.view->LeftGap() + std::max(0, f.view->RightGap());
  // Automatic: the scaled thumbnail width each.
  EXPECT_EQ(f.view->TextColumnWidths(vxmtpTop), w);
  EXPECT_EQ(f.view->CalcTextBlockWidth(), 3 * w);
  f.view->SetTextColumnWidths(vxmtpTop, 150);
  f.view->SetTextColumnWidths(vxmtpBottom, 60);
  f.view->SetTextColumnWidths(vxmtpInfo, 70);
  EXPECT_EQ(f.view->TextColumnWidths(vxmtpBottom), 60);
  EXPECT_EQ(f.view->CalcTextBlockWidth(), 280);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, w + 280);
  // Below 0 goes back to automatic, 0 is a column with no room; the block
  // never outgrows the control.
  f.view->SetTextColumnWidths(vxmtpBottom, -5);
  EXPECT_EQ(f.view->TextColumnWidths(vxmtpBottom), w);
  f.view->SetTextColumnWidths(vxmtpBottom, 0);
  EXPECT_EQ(f.view->TextColumnWidths(vxmtpBottom), 0);
  EXPECT_EQ(f.view->CalcTextBlockWidth(), 220);
  f.view->SetTextColumnWidths(vxmtpInfo, 5000);
  EXPECT_LE(f.view->CalcTextBlockWidth(), f.view->ClientWidth());
}

TEST(MViewOps, SelectionHelpers) {
  OpsOnForm f(500, 300, 6);
  f.view->hide(4);
  f.view->SetSelectedImage(2);
  // Without EnableMultiSelect nothing happens.
  f.view->SelectAll();
  EXPECT_EQ(f.view->MultiSelectedImagesCount(), 1);
  f.view->SetEnableMultiSelect(true);
  f.view->SelectAll();
  EXPECT_EQ(f.view->MultiSelectedImagesList(), (std::vector<int32_t>{0, 1, 2, 3, 5}));
  EXPECT_EQ(f.view->SelectedImage(), 2);
  EXPECT_TRUE(f.view->IsSelected(5));
  EXPECT_FALSE(f.view->IsSelected(4));

  // A copied selection keeps the source's order until it is read, which
  // sorts it unless vxmoDontSortMultiSelection is set; images beyond this
  // grid's are left out.
  OpsOnForm source(500, 300, 10);
  source.view->SetSelectedImage(3);
  source.view->setMultiSelection({5, 9, 1, 3});
  f.view->CopySelection(source.view);
  EXPECT_EQ(f.view->SelectedImage(), 3);
  f.view->SetMultiSelectedImagesAutoSort(false);
  EXPECT_EQ(f.view->MultiSelectedImagesList(), (std::vector<int32_t>{5, 1, 3}));
  EXPECT_EQ(f.view->GetMultiSelectedImages(0), 5);
  f.view->SetMultiSelectedImagesAutoSort(true);
  EXPECT_EQ(f.view->GetMultiSelectedImages(0), 1);
  EXPECT_EQ(f.view->MultiSelectedImages(2), 5);
  EXPECT_EQ(f.view->GetMultiSelectedImages(3), -1);
  // A source whose selected image this grid lacks: the last copied one.
  source.view->SetSelectedImage(8);
  source.view->setMultiSelection({8, 0, 2});
  f.view->CopySelection(source.view);
  EXPECT_EQ(f.view->SelectedImage(), 2);
  f.view->SetMultiSelectedImagesAutoSort(false);
  EXPECT_EQ(f.view->MultiSelectedImagesList(), (std::vector<int32_t>{0, 2}));
  f.view->setMultiSelection({4, 2, 0});
  f.view->MultiSelectSortList();
  EXPECT_EQ(f.view->MultiSelectedImagesList(), (std::vector<int32_t>{0, 2, 4}));
}

}  // namespace
}  // namespace varnexa
