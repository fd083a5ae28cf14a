// The grid layout: cell sizes, gaps and text rows, columns, positions and
// the hit tests with inclusive cell rectangles.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "multiview/vxmview.h"
#include "tests/multiview/mview_model_fixture.h"

namespace varnexa {
namespace {

using testing::MViewOnForm;

void layFilter(TVXCustomMView& View, int32_t idx, bool Filtered) {
  View.VXMBitmap()->GetImageInfo(idx)->Filtered = Filtered;
}

TEST(MViewLayout, DefaultCellSizesWithTextRowsAndPadding) {
  MViewOnForm f(500, 300, 8);
  ASSERT_DOUBLE_EQ(f.view->GetDPIZoomFactor(), 1.0);
  const TPoint image = f.view->ThumbSizeInfo(itsImage);
  // Measuring happened on the way: both rows have a real height now.
  ASSERT_GT(f.view->TopTextHeight(), 0);
  ASSERT_GT(f.view->BottomTextHeight(), 0);
  EXPECT_EQ(image.X, 100);
  EXPECT_EQ(image.Y, 100 - f.view->TopTextHeight() - f.view->BottomTextHeight());
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, 100);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).Y, 100);
  // 500 wide: four columns of 104 leave 80 pixels, 16 for each of the five
  // spaces.
  EXPECT_EQ(f.view->ThumbSizeInfo(itsOuter).X, 104 + (500 - 4 - 104 * 4) / 5);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsOuter).Y, 104);
  EXPECT_EQ(f.view->CalcGridWidth(), 4);
  EXPECT_EQ(f.view->CalcGridHeight(), 2);

  // Without padding, or with fewer images than columns, the spacing is the border.
  MViewOnForm few(500, 300, 3);
  EXPECT_EQ(few.view->ThumbSizeInfo(itsOuter).X, 104);
  TVXMThumbnailOptionsEx options = f.view->ThumbnailOptionsEx();
  options.Exclude(vxtxAutoPadThumbnailColumns);
  f.view->SetThumbnailOptionsEx(options);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsOuter).X, 104);
  // Hidden text rows give their room back to the image.
  f.view->SetShowText(false);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).Y, 100);
}

TEST(MViewLayout, GapsResolveAndLargeGapsHoldTheirText) {
  MViewOnForm f(500, 300, 2);
  (void)f.view->ThumbSizeInfo(itsImage);
  const int32_t topH = f.view->TopTextHeight();
  const int32_t bottomH = f.view->BottomTextHeight();
  // A gap above 12 already holds its row.
  f.view->SetUpperGap(20);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).Y, 100 - 20 - bottomH);
  f.view->SetUpperGap(12);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).Y, 100 - 12 - topH - bottomH);
  // RightGap -1 follows LeftGap.
  f.view->SetUpperGap(0);
  f.view->SetLeftGap(6);
  EXPECT_EQ(f.view->ResolveGap(f.view->RightGap(), true), 6);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).X, 100 - 12);
  EXPECT_EQ(f.view->SideGap(), (6 - 1) / 2);
  f.view->SetSideGap(3);
  EXPECT_EQ(f.view->LeftGap(), 3);
  EXPECT_EQ(f.view->RightGap(), 3);
  // All four negative: every gap is 0.
  f.view->SetUpperGap(-2);
  f.view->SetBottomGap(-3);
  f.view->SetLeftGap(-4);
  f.view->SetRightGap(-5);
  for (int32_t v : {-2, -3, -4, -5}) {
    EXPECT_EQ(f.view->ResolveGap(v, true), 0);
    EXPECT_EQ(f.view->ResolveGap(v, false), 0);
  }
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).X, 100);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).Y, 100 - topH - bottomH);
  // A negative vertical gap takes the upper gap first, then the left.
  f.view->SetLeftGap(9);
  EXPECT_EQ(f.view->ResolveGap(-1, false), 9);
  f.view->SetUpperGap(2);
  EXPECT_EQ(f.view->ResolveGap(-1, false), 2);
  EXPECT_EQ(f.view->ResolveGap(-1, true), 9);
}

TEST(MViewLayout, TextMarginRemeasuresTheRows) {
  MViewOnForm f(500, 300, 2);
  (void)f.view->ThumbSizeInfo(itsImage);
  const int32_t before = f.view->TopTextHeight();
  f.view->SetTextMargin(-5);
  EXPECT_EQ(f.view->TextMargin(), 0);
  f.view->SetTextMargin(3);
  (void)f.view->ThumbSizeInfo(itsImage);
  EXPECT_EQ(f.view->TopTextHeight(), before + 3);
  EXPECT_EQ(f.view->BottomTextHeight(), before + 3);
}

TEST(MViewLayout, AutomaticThumbnailWidth) {
  const int32_t bar = VXGetGlobalSettings()->VScrollWidth;
  // Few images fit the height: no room is kept for a scroll bar.
  MViewOnForm f(400, 300, 2);
  f.view->SetGridWidth(2);
  f.view->SetThumbWidth(0);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, (400 - 4 - 8) / 2);
  // The height follows at three quarters.
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).Y, 100);
  f.view->SetThumbHeight(0);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).Y, 146);  // Round(194 x 0.75) = 145.5 -> 146 (halves to even)
  // Rows that do not fit take the scroll bar off first.
  f.addImages(10);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, (400 - 4 - bar - 8) / 2);
  // Never below 50.
  f.view->SetGridWidth(20);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, 50);
}

TEST(MViewLayout, ColumnsForClientWidths) {
  const struct {
    int32_t width, gridWidth, images, columns;
  } cases[] = {
      {107, -1, 5, 1}, {108, -1, 5, 1}, {212, -1, 5, 2}, {300, -1, 5, 2}, {500, -1, 9, 4},
      {500, 3, 9, 3},  {100, 3, 9, 3},  {500, 0, 9, 9},  {500, 1, 9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << " grid " << c.gridWidth);
    MViewOnForm f(c.width, 300, c.images);
    f.view->SetGridWidth(c.gridWidth);
    EXPECT_EQ(f.view->CalcGridWidth(), c.columns);
    EXPECT_EQ(f.view->CalcGridHeight(), (c.images + c.columns - 1) / c.columns);
    // Every image sits in its column, left to right.
    for (int32_t i = 0; i < c.images; ++i) {
      EXPECT_EQ(f.view->ImageCol(i), i % c.columns);
      EXPECT_EQ(f.view->ImageRow(i), i / c.columns);
    }
  }
}

TEST(MViewLayout, PositionsAndExtent) {
  MViewOnForm f(500, 300, 9);
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  for (int32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.view->ImageX(i), outer.X * (i % 4) + 4);
    EXPECT_EQ(f.view->ImageY(i), outer.Y * (i / 4) + 4);
  }
  EXPECT_EQ(f.view->MaximumViewY(), std::max(0, 4 + 2 * outer.Y + outer.Y - 300));

  // Right to left: the first image takes the last column, hugging the right edge.
  f.view->SetRightToLeftLayout(true);
  const int32_t ox = std::max(0, 500 - outer.X * 4);
  EXPECT_EQ(f.view->ImageX(0), outer.X * 3 + std::max(ox, 4));
  EXPECT_EQ(f.view->ImageX(3), std::max(ox, 4));
  EXPECT_EQ(f.view->ImageAtPos(f.view->ImageX(0) + 1, f.view->ImageY(0) + 1), 0);
  EXPECT_EQ(f.view->ImageAtPos(f.view->ImageX(3) + 1, f.view->ImageY(3) + 1), 3);
}

TEST(MViewLayout, FilteredImagesCloseUpTheGrid) {
  MViewOnForm f(500, 300, 6);
  layFilter(*f.view, 1, true);
  f.view->UpdateEx(true);
  EXPECT_EQ(f.view->ImageRow(1), -1);
  EXPECT_EQ(f.view->ImageCol(1), -1);
  EXPECT_TRUE(f.view->ImageFiltered(1));
  EXPECT_EQ(f.view->ImageCol(2), 1);
  EXPECT_EQ(f.view->ImageX(2), f.view->ImageX(0) + f.view->ThumbSizeInfo(itsOuter).X);
  EXPECT_EQ(f.view->ImageAtGridPos(0, 1), 2);
  EXPECT_EQ(f.view->ImageAtGridPos(1, 0), 5);
  // The unfiltered count is the laid-out count only while a filter is active.
  EXPECT_EQ(f.view->UnfilteredCount(), 6);
  f.view->OnFilter = [](TObject*, int32_t, const std::string&, bool&) {};
  EXPECT_EQ(f.view->UnfilteredCount(), 5);
  f.view->OnFilter = nullptr;
  // A name filter hides by the file names.
  for (int32_t i = 0; i < 6; ++i) f.view->SetImageFileName(i, i == 1 ? "/p/b.png" : "/p/a.jpg");
  f.view->SetFilenameFilter("*");
  EXPECT_EQ(f.view->UnfilteredCount(), 6);
  f.view->SetFilenameFilter("*.jpg");
  EXPECT_EQ(f.view->UnfilteredCount(), 5);

  // An empty cell after the last shown image answers no image, also when
  // filtered entries come before it.
  const int32_t x = f.view->ImageX(5) + f.view->ThumbSizeInfo(itsOuter).X + 10;
  const int32_t y = f.view->ImageY(5) + 10;
  EXPECT_EQ(f.view->ImageAtPos(x, y, false), -1);
  EXPECT_EQ(f.view->ImageAtPos(x, y, true), -1);
}

// The four corners of the cell hit; one pixel outside on each side misses.
void layExpectInclusiveCell(TVXCustomMView& View, int32_t idx) {
  const TPoint cell = View.ThumbSizeInfo(itsCell);
  const int32_t l = View.ImageX(idx) - View.ViewX(), t = View.ImageY(idx) - View.ViewY();
  const int32_t r = l + cell.X - 1, b = t + cell.Y - 1;
  EXPECT_EQ(View.ImageAtPos(l, t), idx);
  EXPECT_EQ(View.ImageAtPos(r, t), idx);
  EXPECT_EQ(View.ImageAtPos(l, b), idx);
  EXPECT_EQ(View.ImageAtPos(r, b), idx);
  EXPECT_NE(View.ImageAtPos(l - 1, t), idx);
  EXPECT_NE(View.ImageAtPos(r + 1, t), idx);
  EXPECT_NE(View.ImageAtPos(l, t - 1), idx);
  EXPECT_NE(View.ImageAtPos(l, b + 1), idx);
  EXPECT_TRUE(View.IsVisibleInRect(idx, TRect{r, b, r + 5, b + 5}));
  EXPECT_FALSE(View.IsVisibleInRect(idx, TRect{r + 1, b + 1, r + 5, b + 5}));
}

TEST(MViewLayout, HitTestsUseInclusiveCellsInEveryStyle) {
  for (TVXMStyle style : {vxmsFlat, vxmsACD, vxmsFlatAndWide, vxmsColumns, vxmsFilenames}) {
    SCOPED_TRACE(int(style));
    MViewOnForm f(900, 400, 12);
    f.view->SetStyle(style);
    const TPoint cell = f.view->ThumbSizeInfo(itsCell);
    if (style == vxmsFlatAndWide || style == vxmsColumns || style == vxmsFilenames)
      EXPECT_GT(cell.X, f.view->ThumbSizeInfo(itsImage).X);
    else
      EXPECT_EQ(cell.X, 100);
    for (int32_t idx : {0, 1, 5, 11}) layExpectInclusiveCell(*f.view, idx);
    // Scrolled, the client point moves with the cell.
    f.view->SetViewY(f.view->MaximumViewY() / 2 + 1);
    for (int32_t idx : {5, 11}) layExpectInclusiveCell(*f.view, idx);
    // The spacing between two cells belongs to no image unless bounds are ignored.
    f.view->SetViewY(0);
    if (f.view->CalcGridWidth() > 1) {
      const int32_t gapX = f.view->ImageX(0) + cell.X;
      EXPECT_EQ(f.view->ImageAtPos(gapX, f.view->ImageY(0) + 5, true), -1);
      EXPECT_EQ(f.view->ImageAtPos(gapX, f.view->ImageY(0) + 5, false), 0);
    }
  }
}

TEST(MViewLayout, ColumnHeaderAndEmptyCells) {
  MViewOnForm f(500, 300, 6);
  f.view->SetGridWidth(4);
  // After the last image of a partly filled row: no image, or the last one
  // while region selection is on.
  const int32_t x = f.view->ImageX(3) + 5, y = f.view->ImageY(5) + 5;
  EXPECT_EQ(f.view->ImageAtPos(x, y), -1);
  f.view->SetMultiSelectionOptions(TVXMultiSelectionOptions{vxmoRegion});
  EXPECT_EQ(f.view->ImageAtPos(x, y, false), 5);
  f.view->SetMultiSelectionOptions({});

  f.view->SetStyle(vxmsColumns);
  const int32_t header = f.view->CalcHeaderHeight();
  ASSERT_GT(header, 0);
  EXPECT_EQ(header, f.view->InfoTextHeight() + 2);
  // The cells start below the header.
  EXPECT_EQ(f.view->ImageY(0), header + 4);
  EXPECT_EQ(f.view->ImageAtPos(f.view->ImageX(0) + 5, header - 1, false), -1);
  EXPECT_EQ(f.view->ImageAtPos(f.view->ImageX(0) + 5, f.view->ImageY(0)), 0);
}

TEST(MViewLayout, InsertingPoints) {
  MViewOnForm f(500, 300, 6);
  f.view->SetGridWidth(4);
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  EXPECT_EQ(f.view->InsertingPoint(2, 2), 0);
  EXPECT_EQ(f.view->InsertingPoint(outer.X + 2, 2), 1);
  // Right of the last column of the first row: after its last image.
  EXPECT_EQ(f.view->InsertingPoint(4 * outer.X + 10, 5), 4);
  EXPECT_EQ(f.view->InsertingPoint(499, outer.Y - 1), 4);
  // Below the last row, or right of the partly filled last row: the end.
  EXPECT_EQ(f.view->InsertingPoint(2, 2 * outer.Y + 5), 6);
  EXPECT_EQ(f.view->InsertingPoint(3 * outer.X + 2, outer.Y + 5), 6);
  // Left of and above the grid: the start.
  EXPECT_EQ(f.view->InsertingPoint(-500, -500), 0);
}

TEST(MViewLayout, SingleDisplayAndCentredFrame) {
  MViewOnForm f(500, 300, 5);
  f.view->SetDisplayMode(mdSingle);
  f.view->SetVisibleFrame(3);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{250, 150}, std::pair{499, 299}, std::pair{-5, 900}})
    EXPECT_EQ(f.view->ImageAtPos(x, y), 3);
  // Every image takes the same cell, centred in the client area.
  const TPoint cell = f.view->ThumbSizeInfo(itsCell);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(f.view->ImageX(i), (500 - cell.X) / 2);
    EXPECT_EQ(f.view->ImageY(i), (300 - cell.Y) / 2);
    EXPECT_EQ(f.view->ImageRow(i), 0);
  }
  EXPECT_EQ(f.view->MaximumViewX(), 0);
  EXPECT_EQ(f.view->MaximumViewY(), 0);
}

TEST(MViewLayout, CentredColumnAndSetThumbnailSize) {
  MViewOnForm f(500, 300, 3);
  f.view->SetGridWidth(1);
  TVXMThumbnailOptionsEx options = f.view->ThumbnailOptionsEx();
  options.Include(vxtxCenterThumbnailColumn);
  f.view->SetThumbnailOptionsEx(options);
  const TPoint outer = f.view->ThumbSizeInfo(itsOuter);
  EXPECT_EQ(f.view->ImageX(0), (500 - outer.X) / 2);
  EXPECT_EQ(f.view->ImageX(2), (500 - outer.X) / 2);

  // With the image size asked for, the box grows by the text rows and gaps.
  (void)f.view->ThumbSizeInfo(itsImage);
  const int32_t rows = f.view->TopTextHeight() + f.view->BottomTextHeight();
  f.view->SetLeftGap(5);
  f.view->SetThumbnailSize(80, 60, true);
  EXPECT_EQ(f.view->ThumbWidth(), 90);
  EXPECT_EQ(f.view->ThumbHeight(), 60 + rows);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).X, 80);
  EXPECT_EQ(f.view->ThumbSizeInfo(itsImage).Y, 60);
  f.view->SetThumbnailSize(80, 60, false);
  EXPECT_EQ(f.view->ThumbWidth(), 80);
  EXPECT_EQ(f.view->ThumbHeight(), 60);
}

TEST(MViewLayout, AbsurdSettingsStayWithinLimits) {
  MViewOnForm f(300, 200, 50);
  f.view->SetThumbWidth(INT32_MAX);
  f.view->SetHorizBorder(INT32_MAX);
  f.view->SetVertBorder(INT32_MIN);
  f.view->SetGridWidth(INT32_MAX);
  f.view->SetLeftGap(INT32_MIN);
  f.view->SetTextMargin(INT32_MAX);
  f.view->SetZoom(1e300);
  f.view->SetZoom(std::numeric_limits<double>::quiet_NaN());
  f.view->SetZoom(-1e300);
  for (int32_t i = 0; i < 50; i += 7) (void)f.view->ImageX(i);
  const int32_t hit = f.view->ImageAtPos(150, 100, false);
  EXPECT_GE(hit, -1);
  EXPECT_LT(hit, 50);
  f.view->SetViewY(INT32_MAX);
  EXPECT_EQ(f.view->ViewY(), f.view->MaximumViewY());
  f.view->MouseWheelParams()->SetVariation(vxmwAbsolute);
  f.view->MouseWheelParams()->SetValue(INT32_MAX);
  f.view->DoMouseWheelScroll(1, 0, 0);
  f.view->DoMouseWheelScroll(-1, 0, 0);
  EXPECT_EQ(f.view->ViewY(), 0);
  f.view->VScrollBarParams()->SetLineStep(INT32_MAX);
  f.scroll(false, SB_LINEDOWN);
  EXPECT_EQ(f.view->ViewY(), f.view->MaximumViewY());
  EXPECT_GE(f.view->InsertingPoint(INT32_MAX / 2, INT32_MAX / 2), 0);
}

TEST(MViewLayout, SingleDisplayOfAnEmptyListHitsNothing) {
  MViewOnForm f(300, 200, 0);
  f.view->SetDisplayMode(mdSingle);
  EXPECT_EQ(f.view->ImageAtPos(10, 10), -1);
  EXPECT_EQ(f.view->InsertingPoint(10, 10), 0);
}

TEST(MViewLayout, ZoomSetsTheActualColumns) {
  MViewOnForm f(500, 300, 9);
  EXPECT_EQ(f.view->ActualColumns(), -1);
  EXPECT_FALSE(f.view->IsZoomed());
  f.view->SetZoom(50);
  EXPECT_TRUE(f.view->IsZoomed());
  EXPECT_EQ(f.view->ActualColumns(), f.view->CalcGridWidth());
  EXPECT_EQ(f.view->ThumbSizeInfo(itsCell).X, 50);
  // Round halves to the even neighbour.
  for (auto [zoom, zoomed] : {std::pair{100.4, false}, std::pair{100.5, false}, std::pair{100.6, true},
                              std::pair{99.5, false}, std::pair{101.5, true}}) {
    f.view->SetZoom(zoom);
    EXPECT_EQ(f.view->IsZoomed(), zoomed) << zoom;
  }
  f.view->SetZoom(100);
  EXPECT_EQ(f.view->ActualColumns(), -1);
}

TEST(MViewLayout, OptionsReLayOutOnlyForLayoutItemsAndIconsDropFetchableImages) {
  MViewOnForm f(500, 300, 2);
  TVXBitmap picture(10, 10, TColor(0xFFFFFF), 255);
  f.view->SetVXBitmapEx(0, &picture);
  f.view->SetVXBitmapEx(1, &picture);
  f.view->VXMBitmap()->GetImageInfo(0)->FileName = "/pictures/a.png";
  int32_t refreshes = 0;
  f.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType Change) {
    if (Change == vxctMViewContent) ++refreshes;
  });
  TVXMThumbnailOptionsEx options = f.view->ThumbnailOptionsEx();
  options.Include(vxtxOnlyShowIcons);
  f.view->SetThumbnailOptionsEx(options);
  EXPECT_TRUE(f.view->ThumbnailOptionsEx().Contains(vxtxOnlyShowIcons));
  EXPECT_EQ(refreshes, 0);
  // The image that can be read again from its file gives its pixels back;
  // the one that exists only in the grid keeps them.
  EXPECT_EQ(f.view->VXMBitmap()->GetImageInfo(0)->Image, nullptr);
  EXPECT_NE(f.view->VXMBitmap()->GetImageInfo(1)->Image, nullptr);
  options.Exclude(vxtxCenterSingleFrame);
  f.view->SetThumbnailOptionsEx(options);
  EXPECT_EQ(refreshes, 1);
  options.Include(vxtxShowShadowForIcons);
  f.view->SetThumbnailOptionsEx(options);
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace varnexa
