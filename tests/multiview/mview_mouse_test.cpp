// The grid's mouse through real window messages: clicks with Ctrl and
// Shift, the multi-selection options, the rubber band, drag selection,
// scrolling by dragging, hovering, double clicks and the column header.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "multiview/vxmview.h"
#include "platform/gui/window.h"
#include "platform/widgets/controls.h"
#include "tests/multiview/mview_selection_fixture.h"
#include "tests/support/event_loop.h"

namespace varnexa {
namespace {

using testing::Ints;
using testing::Log;
using testing::SelOnForm;

TVXMultiSelectionOptions options(std::initializer_list<TVXMultiSelectionOptionsItems> Items) {
  TVXMultiSelectionOptions o;
  for (auto item : Items) o.Include(item);
  return o;
}

TEST(MViewMouse, ClicksWithCtrlAndShift) {
  SelOnForm f(500, 300, 12);
  // The delayed text editor stays out of the way.
  f.view->SetReadOnly(true);
  f.takeLog();
  struct Step {
    int32_t image;
    WPARAM keys;
    Log log;
    Ints list;
    int32_t selected;
  };
  const Step steps[] = {
      {2, 0, {"changing 2", "select 2", "changed"}, {2}, 2},
      {5, 0, {"changing 5", "deselect 2", "select 5", "changed"}, {5}, 5},
      {7, MK_CONTROL, {"changing 7", "select 7", "changed"}, {5, 7}, 7},
      // Ctrl on a selected image takes it out when the button comes up.
      {5, MK_CONTROL, {"changing 5", "deselect 5", "changed"}, {7}, -1},
      // Shift: the range from the anchor (the last image clicked).
      {9, MK_SHIFT, {"changing 9", "select 5", "select 6", "select 8", "select 9", "changed"}, {5, 6, 7, 8, 9}, 9},
      // A plain click on one image of several selects it alone.
      {7, 0, {"changing 7", "deselect 5", "deselect 6", "deselect 8", "deselect 9", "changed"}, {7}, 7},
      {7, 0, {"changing 7"}, {7}, 7},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE("image " + std::to_string(s.image));
    f.clickImage(s.image, s.keys);
    EXPECT_EQ(f.takeLog(), s.log);
    EXPECT_EQ(f.selection(), s.list);
    EXPECT_EQ(f.view->SelectedImage(), s.selected);
  }
  // OnSelectionChanging refuses: nothing changes.
  f.refused = 3;
  f.clickImage(3);
  f.clickImage(3, MK_SHIFT);
  EXPECT_EQ(f.takeLog(), (Log{"changing 3", "changing 3"}));
  EXPECT_EQ(f.selection(), (Ints{7}));
  // The after-events.
  std::vector<TVXAfterEvent> after;
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent E) { after.push_back(E); };
  f.clickImage(4);
  EXPECT_EQ(after, (std::vector<TVXAfterEvent>{vxaeMouseDown, vxaeMouseUp}));
}

TEST(MViewMouse, MultiSelectionOptions) {
  {
    // Ctrl+click on the only selected image keeps it with
    // vxmoLeaveOneSelected, and takes it out without.
    SelOnForm f(500, 300, 8);
    f.view->SetReadOnly(true);
    f.view->SetMultiSelectionOptions(options({vxmoLeaveOneSelected}));
    f.clickImage(4);
    f.takeLog();
    f.clickImage(4, MK_CONTROL);
    EXPECT_EQ(f.takeLog(), (Log{"changing 4"}));
    EXPECT_EQ(f.selection(), (Ints{4}));
    f.view->SetMultiSelectionOptions(TVXMultiSelectionOptions());
    f.clickImage(4, MK_CONTROL);
    EXPECT_EQ(f.takeLog(), (Log{"changing 4", "deselect 4", "changed"}));
    EXPECT_TRUE(f.selection().empty());
  }
  {
    // Shift+click with nothing selected before: from the first image.
    SelOnForm f(500, 300, 8);
    f.clickImage(6, MK_SHIFT);
    EXPECT_EQ(f.selection(), (Ints{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.view->SelectedImage(), 6);
  }
  {
    // vxmoRegionOnShift: the rectangle of rows and columns.
    SelOnForm f(500, 400, 16);
    f.view->SetMultiSelectionOptions(options({vxmoRegionOnShift}));
    const int32_t cols = f.view->CalcGridWidth();
    ASSERT_GE(cols, 3);
    const int32_t far = 2 * cols + 2;
    f.clickImage(1);
    f.clickImage(far, MK_SHIFT);
    Ints expected;
    for (int32_t r = 0; r <= 2; ++r)
      for (int32_t c = 1; c <= 2; ++c) expected.push_back(r * cols + c);
    EXPECT_EQ(f.selection(), expected);
  }
  {
    // A right click selects an unselected image only with
    // vxmoSelectOnRightClick.
    SelOnForm f(500, 300, 8);
    f.view->SetSelectedImage(1);
    f.send(WM_RBUTTONDOWN, MK_RBUTTON, SelOnForm::lp(f.at(3)));
    f.send(WM_RBUTTONUP, 0, SelOnForm::lp(f.at(3)));
    EXPECT_EQ(f.selection(), (Ints{1}));
    f.view->SetMultiSelectionOptions(options({vxmoSelectOnRightClick}));
    f.send(WM_RBUTTONDOWN, MK_RBUTTON, SelOnForm::lp(f.at(3)));
    f.send(WM_RBUTTONUP, 0, SelOnForm::lp(f.at(3)));
    EXPECT_EQ(f.selection(), (Ints{3}));
  }
  {
    // vxmoOptimizeForDragging: a press keeps a multiple selection (for a
    // drag); the release without a drag selects the image alone; Ctrl takes
    // an image out at the press.
    SelOnForm f(500, 300, 8);
    f.view->SetReadOnly(true);
    f.view->SetMultiSelectionOptions(options({vxmoOptimizeForDragging}));
    f.clickImage(2);
    f.clickImage(5, MK_SHIFT);
    f.takeLog();
    f.press(f.at(3));
    EXPECT_EQ(f.selection(), (Ints{2, 3, 4, 5}));
    f.move(f.at(4));
    EXPECT_EQ(f.selection(), (Ints{2, 3, 4, 5}));
    f.release(f.at(3));
    EXPECT_EQ(f.selection(), (Ints{3}));
    f.clickImage(4, MK_CONTROL);
    f.takeLog();
    f.press(f.at(3), MK_CONTROL);
    EXPECT_EQ(f.takeLog(), (Log{"changing 3", "deselect 3", "changed"}));
    f.release(f.at(3), MK_CONTROL);
    EXPECT_EQ(f.selection(), (Ints{4}));
  }
  {
    // vxmoSelectOnMouseUp: nothing at the press, the selection at the
    // release.
    SelOnForm f(500, 300, 8);
    f.view->SetMultiSelectionOptions(options({vxmoSelectOnMouseUp}));
    f.press(f.at(5));
    EXPECT_EQ(f.view->SelectedImage(), -1);
    f.release(f.at(5));
    EXPECT_EQ(f.view->SelectedImage(), 5);
  }
}

TEST(MViewMouse, RubberBandAndDragSelection) {
  SelOnForm f(500, 400, 12);
  f.view->SetReadOnly(true);
  const int32_t cols = f.view->CalcGridWidth();
  ASSERT_GE(cols, 3);
  f.view->SetMultiSelectionOptions(options({vxmoRegion}));
  const TPoint start = f.at(0, -20, -20);
  f.press(start);
  EXPECT_EQ(f.selection(), (Ints{0}));
  EXPECT_FALSE(f.view->RubberBandVisible());
  const TPoint end = f.at(cols + 1);
  f.move(end);
  EXPECT_EQ(f.selection(), (Ints{0, 1, cols, cols + 1}));
  EXPECT_EQ(f.view->SelectedImage(), cols + 1);
  ASSERT_TRUE(f.view->RubberBandVisible());
  EXPECT_EQ(f.view->RubberBandRect(), (TRect{start.X, start.Y, end.X + 1, end.Y + 1}));
  // Back over the first image: the band shrinks, and so does the selection.
  f.move(f.at(0));
  EXPECT_EQ(f.selection(), (Ints{0}));
  f.release(f.at(0));
  EXPECT_FALSE(f.view->RubberBandVisible());
  EXPECT_EQ(f.selection(), (Ints{0}));

  // vxmoHideSelectionRect selects without showing the band.
  f.view->SetMultiSelectionOptions(options({vxmoRegion, vxmoHideSelectionRect}));
  f.press(start);
  f.move(f.at(2));
  EXPECT_FALSE(f.view->RubberBandVisible());
  EXPECT_EQ(f.selection(), (Ints{0, 1, 2}));
  f.release(f.at(2));

  // Without vxmoRegion a drag from an image selects the range to the image
  // under the mouse; Ctrl keeps the rest of the selection.
  f.view->SetMultiSelectionOptions(TVXMultiSelectionOptions());
  f.press(f.at(5));
  f.move(f.at(8));
  EXPECT_EQ(f.selection(), (Ints{5, 6, 7, 8}));
  f.move(f.at(6));
  EXPECT_EQ(f.selection(), (Ints{5, 6}));
  f.release(f.at(6));
  EXPECT_EQ(f.selection(), (Ints{5, 6}));
  f.press(f.at(1), MK_CONTROL);
  f.move(f.at(2), MK_LBUTTON | MK_CONTROL);
  f.release(f.at(2), MK_CONTROL);
  EXPECT_EQ(f.selection(), (Ints{1, 2, 5, 6}));
  // Without EnableMultiSelect a drag selects no range: the release selects
  // the image under it.
  f.view->SetEnableMultiSelect(false);
  f.clickImage(3);
  f.press(f.at(3));
  f.move(f.at(5));
  EXPECT_EQ(f.selection(), (Ints{3}));
  f.release(f.at(5));
  EXPECT_EQ(f.selection(), (Ints{5}));
}

TEST(MViewMouse, ClickOnTheImageAloneSelectedAsksForTheTextEditor) {
  SelOnForm f(500, 300, 8);
  struct Case {
    int32_t first, second;
    WPARAM keys;
    bool readOnly;
    int32_t expected;
  };
  const Case cases[] = {{2, 2, 0, false, 1},          {2, 3, 0, false, 0}, {2, 2, MK_CONTROL, false, 0},
                        {2, 2, MK_SHIFT, false, 0}, {2, 2, 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.second) + " keys " + std::to_string(c.keys));
    f.view->SetReadOnly(c.readOnly);
    f.view->SetSelectedImage(-1);
    f.clickImage(c.first);
    testing::processPending();
    f.view->delayedEdits = 0;
    f.clickImage(c.second, c.keys);
    testing::processPending();
    EXPECT_EQ(f.view->delayedEdits, c.expected);
  }
}

TEST(MViewMouse, DragScrollsWithMmiScroll) {
  SelOnForm f(500, 300, 40);
  f.view->SetReadOnly(true);
  ASSERT_GT(f.view->MaximumViewY(), 100);
  TVXMMouseInteract scroll{mmiScroll};
  f.view->SetMouseInteract(scroll);
  std::vector<int32_t> changes;
  f.view->OnViewChange = [&](TObject*, int32_t Change) { changes.push_back(Change); };
  f.takeLog();
  f.press(TPoint{200, 250});
  f.move(TPoint{200, 150});
  EXPECT_EQ(f.view->ViewY(), 100);
  f.move(TPoint{200, 200});
  EXPECT_EQ(f.view->ViewY(), 50);
  f.release(TPoint{200, 200});
  EXPECT_EQ(f.view->ViewY(), 50);
  EXPECT_FALSE(changes.empty());
  // Scrolling is not selecting.
  EXPECT_TRUE(f.takeLog().empty());
  EXPECT_EQ(f.view->SelectedImage(), -1);
}

TEST(MViewMouse, HoverDoubleClickAndColumnHeader) {
  SelOnForm f(500, 300, 8);
  f.view->SetReadOnly(true);
  f.move(f.at(3), 0);
  EXPECT_EQ(f.view->HoverIndex(), 3);
  f.move(f.at(5), 0);
  EXPECT_EQ(f.view->HoverIndex(), 5);
  f.send(WM_MOUSELEAVE);
  EXPECT_EQ(f.view->HoverIndex(), -1);

  // The second press of a double click changes nothing.
  int32_t doubles = 0;
  f.view->OnDblClick = [&](TObject*) { ++doubles; };
  f.clickImage(2);
  f.takeLog();
  f.send(WM_LBUTTONDBLCLK, MK_LBUTTON, SelOnForm::lp(f.at(2, 0, 0)));
  f.release(f.at(2));
  EXPECT_EQ(doubles, 1);
  EXPECT_TRUE(f.takeLog().empty());
  EXPECT_EQ(f.selection(), (Ints{2}));

  // A release in the column header clicks its column.
  f.view->SetStyle(vxmsColumns);
  f.view->SetDefaultTopText(vxdtFilename);
  f.view->PaintColumnHeader(nullptr);
  ASSERT_GT(f.view->CalcHeaderHeight(), 0);
  const int32_t right = f.view->ColumnHeaderRight(vxmtpTop);
  ASSERT_GT(right, 10);
  f.click(TPoint{right - 10, 2});
  EXPECT_EQ(f.view->headerClicks, (std::vector<TVXMTextPos>{vxmtpTop}));
  EXPECT_EQ(f.selection(), (Ints{2}));
}

}  // namespace
}  // namespace varnexa
