/*
 * Keeps a scrolling list of text rows with at most one chosen. Changes to the strings come back
 * through a callback that repairs the chosen index and the top row, then repaints. Mouse and arrow
 * keys share one path that selects, scrolls the row into view and raises Click, while SetItemIndex
 * called from code raises no Click.
 */
#include "platform/widgets/list_box.h"

#include <algorithm>

#include "platform/gui/canvas.h"
#include "platform/gui/keyboard.h"

namespace varnexa {

TListBoxStrings::TListBoxStrings(TNotifyEvent OnChange) { fList.OnChange = std::move(OnChange); }

// The callback captures the list box, so it is dropped before the inner list is torn down.
TListBoxStrings::~TListBoxStrings() { fList.OnChange = nullptr; }

void TListBoxStrings::SetUpdateState(bool Updating) {
  if (Updating) fList.BeginUpdate();
  else fList.EndUpdate();
}

TListBox::TListBox(TComponent* AOwner)
    : TCustomControl(AOwner), fItems(std::make_unique<TListBoxStrings>([this](TObject*) { itemsChanged(); })) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
}

TListBox::~TListBox() = default;

void TListBox::itemsChanged() {
  // The choice is a position, not an item: inserting above it leaves the same number on a
  // different text.
  if (fItemIndex >= fItems->Count()) fItemIndex = -1;
  // The inner max keeps the upper bound at 0 for an empty list, where Count() - 1 would be below
  // the lower one.
  fTopIndex = std::clamp(fTopIndex, 0, std::max(0, fItems->Count() - 1));
  Invalidate();
}

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= fItems->Count()) Value = -1;
  if (Value == fItemIndex) return;
  fItemIndex = Value;
  scrollIntoView();
  Invalidate();
}

void TListBox::SetItemHeight(int32_t Value) {
  // At least 1, because the height is a divisor in visibleRows and ItemAtPos.
  fItemHeight = std::max(1, Value);
  Invalidate();
}

int32_t TListBox::visibleRows() const { return std::max(1, ClientHeight() / fItemHeight); }

void TListBox::scrollIntoView() {
  if (fItemIndex < 0) return;
  if (fItemIndex < fTopIndex) fTopIndex = fItemIndex;
  else if (fItemIndex >= fTopIndex + visibleRows()) fTopIndex = fItemIndex - visibleRows() + 1;
}

TRect TListBox::ItemRect(int32_t Index) const {
  const int32_t top = (Index - fTopIndex) * fItemHeight;
  return TRect{0, top, ClientWidth(), top + fItemHeight};
}

int32_t TListBox::ItemAtPos(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return -1;
  const int32_t index = fTopIndex + Y / fItemHeight;
  return index < fItems->Count() ? index : -1;
}

void TListBox::chooseByUser(int32_t Index) {
  SetItemIndex(Index);
  // Runs even when the row was already chosen and SetItemIndex returned early.
  Click();
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  if (Button == mbLeft) {
    const int32_t index = ItemAtPos(X, Y);
    if (index >= 0) chooseByUser(index);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int32_t count = fItems->Count();
  if (count == 0) return;
  // With nothing chosen (-1), either arrow picks row 0.
  if (Key == VK_UP) chooseByUser(std::max(0, fItemIndex - 1));
  else if (Key == VK_DOWN) chooseByUser(std::min(count - 1, fItemIndex + 1));
}

void TListBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  // One row beyond the whole ones covers a partly visible last row: 97 pixels at 16 each hold 6
  // rows and one pixel of a seventh.
  const int32_t last = std::min(fItems->Count(), fTopIndex + visibleRows() + 1);
  for (int32_t i = fTopIndex; i < last; ++i) {
    const TRect row = ItemRect(i);
    TOwnerDrawState state;
    if (i == fItemIndex) state.Include(odSelected);
    if (!Enabled()) state.Include(odDisabled);
    canvas->Brush()->SetColor(i == fItemIndex ? clHighlight : Color());
    canvas->Font()->SetColor(i == fItemIndex ? clHighlightText : Font()->Color());
    canvas->FillRect(row);
    canvas->Brush()->SetStyle(bsClear);
    if (OnDrawItem) OnDrawItem(this, i, row, state);
    else canvas->TextOut(row.Left + 2, row.Top + (fItemHeight - canvas->TextHeight("Wg")) / 2, fItems->Strings(i));
    // The next row's background fill needs a solid brush again.
    canvas->Brush()->SetStyle(bsSolid);
  }
}

}  // namespace varnexa
