// The grid's selection: its events and their order, multiple selection,
// batches, the keyboard navigation, check boxes, thumbnail buttons and their
// hints, and handlers that free the grid while an event runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "multiview/vxmview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/controls.h"
#include "tests/multiview/mview_selection_fixture.h"

namespace varnexa {
namespace {

using testing::Ints;
using testing::Log;
using testing::SelOnForm;

// The fixture logs the events in the order they come, and takeLog empties the log, so each
// expected list holds just what happened since the last takeLog.
TEST(MViewSelection, SingleSelectionEvents) {
  SelOnForm f(500, 300, 6, false);
  f.takeLog();
  f.view->SetSelectedImage(2);
  EXPECT_EQ(f.takeLog(), (Log{"select 2", "changed"}));
  // The same image again, an index outside the list and a hidden image
  // change nothing.
  f.view->SetSelectedImage(2);
  f.view->SetSelectedImage(99);
  f.view->hide(1);
  f.view->SetSelectedImage(1);
  EXPECT_TRUE(f.takeLog().empty());
  EXPECT_EQ(f.view->SelectedImage(), 2);
  f.view->SetSelectedImage(4);
  // The old image leaves before the new one enters, and a single "changed" closes the pair. No
  // "changing" appears, as setting the selection from code does not ask OnSelectionChanging.
  EXPECT_EQ(f.takeLog(), (Log{"deselect 2", "select 4", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{4}));
  // Without EnableMultiSelect SelectImage replaces the selection.
  f.view->SelectImage(5);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 4", "select 5", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{5}));
  f.view->UnselectImage(5);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 5", "changed"}));
  EXPECT_EQ(f.view->SelectedImage(), -1);
  // With nothing selected there is nothing to report, not even "changed".
  f.view->Deselect();
  EXPECT_TRUE(f.takeLog().empty());
  f.view->SetSelectedImage(3);
  f.takeLog();
  // The index -1 stands for no image, so unlike 99 above it empties the selection.
  f.view->SetSelectedImage(-1);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 3", "changed"}));
  EXPECT_TRUE(f.selection().empty());
}

TEST(MViewSelection, MultipleSelectionAndBatches) {
  SelOnForm f(500, 300, 8);
  f.takeLog();
  // In multiple selection SetSelectedImage still starts over, while SelectImage adds to the list.
  // Outside a batch each call sends its own "changed".
  f.view->SetSelectedImage(1);
  f.view->SelectImage(3);
  EXPECT_EQ(f.takeLog(), (Log{"select 1", "changed", "select 3", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{1, 3}));
  EXPECT_EQ(f.view->SelectedImage(), 3);
  f.view->SelectImage(3);
  EXPECT_TRUE(f.takeLog().empty());
  // Toggling takes 1 out, so {1, 3} becomes {3}, then puts 5 in and makes it the selected image.
  f.view->ToggleSelectImage(1);
  f.view->ToggleSelectImage(5);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 1", "changed", "select 5", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{3, 5}));
  EXPECT_EQ(f.view->SelectedImage(), 5);

  // MultiSelecting: selecting a listed image takes it out.
  f.view->SetMultiSelecting(true);
  f.view->SetSelectedImage(3);
  f.view->SetMultiSelecting(false);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 3", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{5}));
  // With the mode off again the same call replaces the whole list, here {5} by {6}.
  f.view->SetSelectedImage(6);
  EXPECT_EQ(f.takeLog(), (Log{"deselect 5", "select 6", "changed"}));

  f.view->SetImageFileName(6, "/pictures/six.png");
  TStringList names;
  EXPECT_EQ(f.view->SelectedFilenames(&names), 1);
  EXPECT_EQ(names.Strings(0), "/pictures/six.png");

  // A batch: one notification at its end, the last image selected.
  f.view->BeginSelectImages();
  // Batches nest: two begins need two ends, and the inner end sends no "changed".
  f.view->BeginSelectImages();
  f.view->SetSelectedImage(2);
  f.view->SetSelectedImage(4);
  // Inside the batch there is no selected image yet, though the single select events are sent as
  // they happen. The outer end settles it on 4, the last one added.
  EXPECT_EQ(f.view->SelectedImage(), -1);
  f.view->EndSelectImages();
  EXPECT_EQ(f.takeLog(), (Log{"deselect 6", "select 2", "select 4"}));
  f.view->EndSelectImages();
  EXPECT_EQ(f.takeLog(), (Log{"changed"}));
  EXPECT_EQ(f.view->SelectedImage(), 4);
  EXPECT_FALSE(f.view->MultiSelecting());
  EXPECT_EQ(f.selection(), (Ints{2, 4}));

  // SelectAll: every shown image joins, the selected one stays selected.
  f.view->hide(0);
  // The log shows a rebuild: 2 and 4 leave, then the shown images join in rising order except 4,
  // which is held back. The last image to join becomes the selected one, so 4 keeps that role. The
  // hidden 0 gets no event.
  f.view->SelectAll();
  EXPECT_EQ(f.takeLog(), (Log{"deselect 2", "deselect 4", "select 1", "select 2", "select 3", "select 5", "select 6",
                              "select 7", "select 4", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(f.view->SelectedImage(), 4);

  // Copying another grid's selection: within this grid's images, the
  // source's selected image last.
  SelOnForm source(500, 300, 10);
  // The source holds 5, 9 and 3, with 3 selected. The target has 8 images, so 9 has no counterpart
  // there and is dropped.
  source.view->SetSelectedImage(5);
  source.view->SelectImage(9);
  source.view->SelectImage(3);
  f.takeLog();
  f.view->CopySelection(source.view);
  const Log copied = f.takeLog();
  // The log begins with the events of the old selection going, so just its tail is compared. The
  // size check has to stop the test first, since end() - 3 is not valid on a shorter log.
  ASSERT_GE(copied.size(), 3u);
  EXPECT_EQ(Log(copied.end() - 3, copied.end()), (Log{"select 5", "select 3", "changed"}));
  EXPECT_EQ(f.view->SelectedImage(), 3);
  EXPECT_EQ(f.selection(), (Ints{3, 5}));
}

TEST(MViewSelection, KeysMoveTheSelection) {
  SelOnForm f(500, 300, 30);
  f.view->SetReadOnly(true);
  // Columns and rows are read from the grid, so the table below follows the real cell size. More
  // than one column is needed because the case of Up from image 1 expects that image to be in the
  // top row.
  const int32_t cols = f.view->CalcGridWidth();
  ASSERT_GT(cols, 1);
  // The division drops a row that is cut off at the bottom, so a page is made of whole rows. With
  // 4 columns and 2 whole rows Page Down from 5 lands on 13.
  const int32_t rows = f.view->ClientHeight() / f.view->ThumbSizeInfo(itsOuter).Y;
  ASSERT_GE(rows, 1);
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl};
  TShiftState both{ssShift};
  both.Include(ssCtrl);
  // Both ends belong to the range: range(5, 7) gives 5, 6, 7.
  auto range = [](int32_t From, int32_t To) {
    Ints out;
    for (int32_t i = From; i <= To; ++i) out.push_back(i);
    return out;
  };
  // The key is pressed with image from as the whole selection; selected is the image expected to
  // be current afterwards, list the full selection in rising order.
  struct Case {
    uint16_t key;
    TShiftState shift;
    int32_t from;
    int32_t selected;
    Ints list;
  };
  // Shift with Down takes every image passed in index order, not a block of columns: with 4
  // columns 5 to 9 are selected. The Up case needs at most 5 columns, as its target is 5 - cols.
  std::vector<Case> cases = {
      {VK_RIGHT, none, 5, 6, {6}},
      {VK_LEFT, none, 5, 4, {4}},
      {VK_DOWN, none, 5, 5 + cols, {5 + cols}},
      {VK_UP, none, 5, 5 - cols, {5 - cols}},
      {VK_UP, none, 1, 1, {1}},
      {VK_HOME, none, 5, 0, {0}},
      {VK_END, none, 5, 29, {29}},
      {VK_RIGHT, none, 29, 29, {29}},
      {VK_NEXT, none, 5, 5 + rows * cols, {5 + rows * cols}},
      {VK_PRIOR, none, 5, 0, {0}},
      {VK_RIGHT, shift, 5, 6, {5, 6}},
      {VK_DOWN, shift, 5, 5 + cols, range(5, 5 + cols)},
      {VK_RIGHT, ctrl, 5, 6, {5, 6}},
      {VK_LEFT, both, 5, 4, {4, 5}},
  };
  // A short last row: down from above it, beyond its end, goes to its end.
  if (30 % cols != 0) cases.push_back(Case{VK_DOWN, none, 29 / cols * cols - cols + 30 % cols, 29, {29}});
  // The case added last starts in the row above the last, in the first column the last row lacks.
  // With 4 columns, 30 % 4 = 2 and 28 - 4 + 2 = 26; below 26 would be image 30, which does not
  // exist, so the key goes to 29.
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + " from " + std::to_string(c.from));
    // Emptying the selection first makes each case begin with c.from alone, even if the case
    // before left that image inside a range.
    f.view->SetSelectedImage(-1);
    f.view->SetSelectedImage(c.from);
    f.view->key(c.key, c.shift);
    EXPECT_EQ(f.view->SelectedImage(), c.selected);
    EXPECT_EQ(f.selection(), c.list);
  }

  // Through the window: the arrow key moves, the events in order; a hidden
  // image is passed over; a refusal leaves everything as it was.
  f.view->SetSelectedImage(5);
  f.view->hide(6);
  f.takeLog();
  EXPECT_EQ(f.send(WM_KEYDOWN, VK_RIGHT), 0);
  // The question comes first and names the target, 7 because 6 is hidden. Nothing has changed yet
  // at that moment, which is what lets a handler refuse.
  EXPECT_EQ(f.takeLog(), (Log{"changing 7", "deselect 5", "select 7", "changed"}));
  // The fixture's handler clears Allow for this index.
  f.refused = 8;
  f.send(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(f.takeLog(), (Log{"changing 8"}));
  EXPECT_EQ(f.selection(), (Ints{7}));
  // No image has the index -2, so from here on every move is allowed again.
  f.refused = -2;

  // A Shift range shrinks back as the key returns.
  f.view->key(VK_RIGHT, shift);
  // The range is anchored at 7 and now holds 7, 8 and 9.
  f.view->key(VK_RIGHT, shift);
  f.takeLog();
  f.view->key(VK_LEFT, shift);
  // Going back to 8 only drops 9. Image 8 is asked about as the new target but gets no select
  // event, since it was in the range already.
  EXPECT_EQ(f.takeLog(), (Log{"changing 8", "deselect 9", "changed"}));
  EXPECT_EQ(f.selection(), (Ints{7, 8}));

  // Without mkiMoveSelected the keys do nothing.
  f.view->SetKeyInteract(TVXMKeyInteract());
  // The result false says that the key was not used.
  EXPECT_FALSE(f.view->key(VK_HOME));
  EXPECT_EQ(f.view->SelectedImage(), 8);
}

TEST(MViewSelection, LettersJumpToTheNextMatchingText) {
  SelOnForm f(500, 300, 5);
  // The last text is UTF-8: its first letter takes the two bytes C3 A9 but is the single character
  // U+00E9.
  const char* texts[] = {"apple", "Banana", "cherry", "blueberry", "\xC3\xA9t\xC3\xA9"};
  for (int32_t i = 0; i < 5; ++i) f.view->SetImageBottomText(i, texts[i]);
  f.view->SetSelectedImage(0);
  TVXMKeyInteract keys{mkiMoveSelected};
  f.view->SetKeyInteract(keys);
  // With mkiMoveSelected alone a letter must not move the selection; mkiLetterNavigation is what
  // turns the search on.
  f.send(WM_CHAR, 'b');
  EXPECT_EQ(f.view->SelectedImage(), 0);
  keys.Include(mkiLetterNavigation);
  f.view->SetKeyInteract(keys);
  // The search starts behind the selected image, wraps at the end and ignores case: from 0 it
  // finds "Banana" at 1, then "blueberry" at 3, then 1 again.
  for (int32_t expected : {1, 3, 1}) {
    f.send(WM_CHAR, 'b');
    EXPECT_EQ(f.view->SelectedImage(), expected);
  }
  // The message carries the character code, not UTF-8 bytes, so the match works only if the text
  // is decoded before comparing.
  f.send(WM_CHAR, 0xE9);
  EXPECT_EQ(f.view->SelectedImage(), 4);
  EXPECT_FALSE(f.view->SelectSeek(char16_t('z')));
  // From image 4 the search wraps round to "cherry".
  EXPECT_TRUE(f.view->SelectSeek(char16_t('C')));
  EXPECT_EQ(f.view->SelectedImage(), 2);
}

TEST(MViewSelection, CheckBoxes) {
  SelOnForm f(500, 300, 6);
  f.view->SetReadOnly(true);
  // Placement inside a cell, by position.
  const TRect cell{10, 20, 110, 120};
  struct Place {
    TVXMCheckboxPos pos;
    int32_t left, top;
  };
  // The box is 13 x 13, the margins 4 across and 5 down. Right: 110 - 4 - 13 = 93. Bottom: 120 - 5
  // - 13 = 102. Centred: 20 + (100 - 13) / 2 = 63, rounded down. The automatic position here
  // equals top left.
  const Place places[] = {{vxcpTopLeft, 14, 25},    {vxcpTopRight, 93, 25},   {vxcpBottomLeft, 14, 102},
                          {vxcpBottomRight, 93, 102}, {vxcpCenterLeft, 14, 63}, {vxcpCenterRight, 93, 63},
                          {vxcpAutomatic, 14, 25}};
  for (const Place& p : places) {
    const TRect r = TVXCustomMView::PlaceInCell(cell, 13, 13, 4, 5, p.pos);
    EXPECT_EQ(r, (TRect{p.left, p.top, p.left + 13, p.top + 13})) << int(p.pos);
  }

  EXPECT_EQ(f.view->CheckboxAtPos(f.at(1).X, f.at(1).Y), -1);
  f.view->SetCheckboxes(vxcbAlways);
  // The offsets below are plain pixels and hold only without DPI scaling.
  ASSERT_EQ(f.view->GetDPIZoomFactor(), 1.0);
  // ImageX and ImageY count from the start of the whole view; taking off the scroll position gives
  // client points, as the mouse messages use.
  TRect c1{f.view->ImageX(1) - f.view->ViewX(), f.view->ImageY(1) - f.view->ViewY(), 0, 0};
  c1.Right = c1.Left + f.view->ThumbSizeInfo(itsCell).X;
  c1.Bottom = c1.Top + f.view->ThumbSizeInfo(itsCell).Y;
  const TRect box = f.view->CheckboxRect(c1, false);
  EXPECT_EQ(box.Left, c1.Left + 4);
  EXPECT_EQ(box.Top, c1.Top + 4);
  EXPECT_EQ(f.view->CheckboxAtPos(box.Left, box.Top), 1);
  // Right and Bottom lie just outside the box, so the last pixel that hits is one less in each
  // direction.
  EXPECT_EQ(f.view->CheckboxAtPos(box.Right - 1, box.Bottom - 1), 1);
  EXPECT_EQ(f.view->CheckboxAtPos(box.Right, box.Bottom), -1);

  // A press on the check box toggles it and leaves the selection alone.
  f.takeLog();
  const TPoint middle{(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
  f.click(middle);
  EXPECT_TRUE(f.view->GetChecked(1));
  EXPECT_TRUE(f.takeLog().empty());
  EXPECT_EQ(f.view->SelectedImage(), -1);
  f.click(middle);
  EXPECT_FALSE(f.view->GetChecked(1));
  std::vector<int32_t> asked;
  // The grid keeps the value the handler leaves in Checked. As it is always set to true, the
  // second click leaves the box checked instead of toggling it.
  f.view->OnCheckboxClick = [&](TObject*, int32_t Idx, bool& Checked) {
    asked.push_back(Idx);
    Checked = true;
  };
  f.click(middle);
  f.click(middle);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 1}));
  EXPECT_TRUE(f.view->GetChecked(1));

  // Counting, checking all (not the hidden) and unchecking all (hidden too).
  EXPECT_EQ(f.view->CheckedCount(), 1);
  f.view->hide(2);
  f.view->SetChecked(2, true);
  EXPECT_FALSE(f.view->GetChecked(2));
  f.view->CheckAll();
  // Six images less the hidden one.
  EXPECT_EQ(f.view->CheckedCount(), 5);
  f.view->UncheckAll();
  EXPECT_EQ(f.view->CheckedCount(), 0);
  f.view->unhide(2);
  EXPECT_FALSE(f.view->GetChecked(2));
  // Image 3 is shown again before it is read, which proves that CheckAll passed it over and did
  // not merely report it as unchecked while hidden.
  f.view->hide(3);
  f.view->CheckAll();
  f.view->unhide(3);
  EXPECT_FALSE(f.view->GetChecked(3));
  EXPECT_EQ(f.view->CheckedCount(), 5);

  // Custom pictures size the box; nullptr goes back to the default.
  TBitmap wide(20, 10);
  // Only the picture for the checked state is replaced, so the checked box becomes 20 x 10 at
  // offset (2, 3) and the unchecked one keeps its default size.
  f.view->SetCheckboxParams(2, 3, &wide, nullptr);
  const TRect custom = f.view->CheckboxRect(c1, true);
  EXPECT_EQ(custom, (TRect{c1.Left + 2, c1.Top + 3, c1.Left + 22, c1.Top + 13}));
  EXPECT_EQ(f.view->CheckboxRect(c1, false).Width(), box.Width());
  f.view->SetCheckboxParams(4, 4, nullptr, nullptr);
  EXPECT_EQ(f.view->CheckboxRect(c1, true).Width(), box.Width());
}

TEST(MViewSelection, ThumbnailButtons) {
  SelOnForm f(500, 300, 6);
  f.view->SetReadOnly(true);
  ASSERT_EQ(f.view->GetDPIZoomFactor(), 1.0);
  std::vector<std::string> clicks;
  const TVXButtonClickEvent onClick = [&](TObject*, int32_t Thumb, int32_t Button) {
    clicks.push_back(std::to_string(Thumb) + "/" + std::to_string(Button));
  };
  // An event that draws nothing is enough: the buttons need it to be set, not to do anything.
  const TVXGetButtonEvent onGet = [](TObject*, int32_t, int32_t, TVXBitmap*) {};
  // A missing event: no buttons.
  f.view->AddThumbButtons(3, 16, 12, nullptr, onClick, vxcpTopRight, false, 4, 4, 4);
  EXPECT_EQ(f.view->ThumbButtonCount(), 0);

  const TRect cell{0, 0, 100, 100};
  f.view->AddThumbButtons(3, 16, 12, onGet, onClick, vxcpTopRight, false, 4, 4, 4);
  EXPECT_EQ(f.view->ThumbButtonCount(), 3);
  // In a row from the right: the first is the outermost.
  EXPECT_EQ(f.view->ThumbButtonRect(cell, 0), (TRect{80, 4, 96, 16}));
  // Each step to the left is a button and a gap, 16 + 4 = 20, so the third starts at 80 - 2 * 20 =
  // 40.
  EXPECT_EQ(f.view->ThumbButtonRect(cell, 2), (TRect{40, 4, 56, 16}));
  // Three buttons with their spacing take 3 * (16 + 4) = 60. That is within 75 % of 100, but over
  // 75 % of 79, which is 59.25.
  EXPECT_TRUE(f.view->ThumbButtonsShown(cell));
  // Buttons wider than 75 % of a flat cell are neither drawn nor hit.
  EXPECT_FALSE(f.view->ThumbButtonsShown(TRect{0, 0, 79, 100}));
  // A new call replaces the earlier buttons. These are stacked upwards from the bottom edge: the
  // first covers 84 to 96, the next starts 12 + 4 = 16 higher.
  f.view->AddThumbButtons(2, 16, 12, onGet, onClick, vxcpBottomLeft, true, 4, 4, 4);
  EXPECT_EQ(f.view->ThumbButtonRect(cell, 0), (TRect{4, 84, 20, 96}));
  EXPECT_EQ(f.view->ThumbButtonRect(cell, 1), (TRect{4, 68, 20, 80}));

  // Clicking through the window.
  f.view->AddThumbButtons(3, 16, 12, onGet, onClick, vxcpTopRight, false, 4, 4, 4);
  const TPoint corner{f.view->ImageX(2) - f.view->ViewX(), f.view->ImageY(2) - f.view->ViewY()};
  const int32_t w = f.view->ThumbSizeInfo(itsCell).X, h = f.view->ThumbSizeInfo(itsCell).Y;
  const TRect cell2{corner.X, corner.Y, corner.X + w, corner.Y + h};
  const TRect b1 = f.view->ThumbButtonRect(cell2, 1);
  int32_t which = -1;
  EXPECT_EQ(f.view->ButtonAtPos(b1.Left, b1.Top, which), 2);
  EXPECT_EQ(which, 1);
  // A miss also resets the button number, so no stale 1 is left behind.
  EXPECT_EQ(f.view->ButtonAtPos(b1.Right, b1.Top, which), -1);
  EXPECT_EQ(which, -1);
  f.takeLog();
  f.click(TPoint{b1.Left + 2, b1.Top + 2});
  EXPECT_EQ(clicks, (std::vector<std::string>{"2/1"}));
  // The button uses up the click, so the image beneath is not selected.
  EXPECT_TRUE(f.takeLog().empty());
  // Four buttons do not fit: the point selects the image instead.
  f.view->AddThumbButtons(4, 16, 12, onGet, onClick, vxcpTopRight, false, 4, 4, 4);
  EXPECT_EQ(f.view->ButtonAtPos(b1.Left, b1.Top, which), -1);
  f.click(TPoint{b1.Left + 2, b1.Top + 2});
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(f.view->SelectedImage(), 2);

  // The hints name the check box and the button under the pointer.
  f.view->AddThumbButtons(3, 16, 12, onGet, onClick, vxcpTopRight, false, 4, 4, 4);
  f.view->SetCheckboxes(vxcbAlways);
  f.view->SetShowThumbnailHint(true);
  std::vector<std::string> sources;
  // Each request is noted as source:image:button, with -1 where no button is involved.
  f.view->OnGetHint = [&](TObject*, TVXHintSource Source, int32_t Idx, int32_t Button, std::string& Text) {
    sources.push_back(std::to_string(int(Source)) + ":" + std::to_string(Idx) + ":" + std::to_string(Button));
    Text = "hint";
  };
  const TRect box = f.view->CheckboxRect(cell2, false);
  struct HintCase {
    TPoint point;
    std::string source;
    TRect area;
  };
  // The three points lie on the check box, on the middle button and at the centre of the same
  // cell. Box and button have to win over the cell that contains them.
  const HintCase hints[] = {{TPoint{box.Left + 1, box.Top + 1}, "2:2:-1", box},
                            {TPoint{b1.Left + 1, b1.Top + 1}, "3:2:1", b1},
                            {f.at(2), "1:2:-1", cell2}};
  for (const HintCase& c : hints) {
    THintInfo info;
    info.HintControl = f.view;
    info.CursorPos = c.point;
    // Emptied for each point, so the check below also proves that one hint message asks exactly
    // once.
    sources.clear();
    EXPECT_EQ(f.send(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(sources, (std::vector<std::string>{c.source}));
    // The grid writes the area the hint belongs to into the caller's structure, so the hint of a
    // button does not stay valid over the rest of the cell.
    EXPECT_EQ(info.CursorRect, c.area);
  }
}

// Handlers that free the grid while an event of the selection runs: the
// grid touches nothing afterwards (the sanitizer watches).
TEST(MViewSelection, HandlersMayFreeTheGrid) {
  struct Case {
    const char* name;
    // Each handler keeps its own copy of the freeing function, because the one passed in is a
    // temporary that is gone before act runs.
    std::function<void(SelOnForm&, const std::function<void()>&)> arm;
    std::function<void(SelOnForm&)> act;
  };
  const Case cases[] = {
      {"deselect during SetSelectedImage",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnImageDeselect = [Free](TObject*, int32_t) { Free(); };
       },
       [](SelOnForm& f) { f.view->SetSelectedImage(4); }},
      {"changed during SetSelectedImage",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnSelectionChanged = [Free](TObject*) { Free(); };
       },
       [](SelOnForm& f) { f.view->SetSelectedImage(4); }},
      {"select during a click",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnImageSelect = [Free](TObject*, int32_t) { Free(); };
       },
       [](SelOnForm& f) { f.press(f.at(3)); }},
      {"changing during a click",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnSelectionChanging = [Free](TObject*, int32_t, bool&) { Free(); };
       },
       [](SelOnForm& f) { f.press(f.at(3), MK_SHIFT); }},
      {"select during a Shift range",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnImageSelect = [Free](TObject*, int32_t) { Free(); };
       },
       [](SelOnForm& f) { f.press(f.at(5), MK_SHIFT); }},
      {"changed during a key",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnSelectionChanged = [Free](TObject*) { Free(); };
       },
       [](SelOnForm& f) { f.send(WM_KEYDOWN, VK_RIGHT); }},
      {"deselect in a batch",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnImageDeselect = [Free](TObject*, int32_t) { Free(); };
       },
       [](SelOnForm& f) { f.view->SelectAll(); }},
      {"changed at the end of a batch",
       [](SelOnForm& f, const std::function<void()>& Free) {
         f.view->OnSelectionChanged = [Free](TObject*) { Free(); };
       },
       [](SelOnForm& f) { f.view->SelectAll(); }},
      {"check box",
       [](SelOnForm& f, const std::function<void()>& Free) {
         // The box must be shown before act can ask for its place and press on it.
         f.view->SetCheckboxes(vxcbAlways);
         f.view->OnCheckboxClick = [Free](TObject*, int32_t, bool&) { Free(); };
       },
       [](SelOnForm& f) {
         const TPoint size = f.view->ThumbSizeInfo(itsCell);
         // The scroll position is not taken off here: with the view at its start, view and client
         // points are the same.
         const TRect cell{f.view->ImageX(3), f.view->ImageY(3), f.view->ImageX(3) + size.X,
                          f.view->ImageY(3) + size.Y};
         const TRect box = f.view->CheckboxRect(cell, false);
         // Only a press, as the grid is gone once the handler returns and a release would be sent
         // to a freed control.
         f.press(TPoint{box.Left + 1, box.Top + 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelOnForm f(500, 300, 8);
    f.view->SetReadOnly(true);
    // Selected before the handler is set, so that it cannot fire early and the deselect cases have
    // an image to lose.
    f.view->SetSelectedImage(1);
    bool freed = false;
    c.arm(f, [&f, &freed] {
      if (freed) return;
      // Set before the form goes, since freeing the grid may raise the event again and that second
      // call has to return at once.
      freed = true;
      f.form.reset();
    });
    c.act(f);
    // From here f.view points to freed memory, so only the local flag may be read. The fixture's
    // destructor then resets a form pointer that is already empty, which does nothing.
    EXPECT_TRUE(freed);
  }
}

}  // namespace
}  // namespace varnexa
