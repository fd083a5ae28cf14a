#pragma once
// A list of text items, one of which may be chosen, drawn by the control
// itself in rows of ItemHeight pixels. With OnDrawItem assigned the owner
// draws each row (the canvas is the control's, with the row's background
// already filled); without it the row shows its text.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/owner_draw.h"

namespace varnexa {


class TListBox : public TCustomControl {
public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TStrings* Items() const noexcept { return fItems.get(); }
  // -1: no item chosen; a value outside the list counts as -1.
  int32_t ItemIndex() const noexcept { return fItemIndex; }
  void SetItemIndex(int32_t Value);
  int32_t ItemHeight() const noexcept { return fItemHeight; }
  void SetItemHeight(int32_t Value);
  // The first row shown.
  int32_t TopIndex() const noexcept { return fTopIndex; }
  // The row under a client point, -1 for none.
  int32_t ItemAtPos(int32_t X, int32_t Y) const;
  TRect ItemRect(int32_t Index) const;

  TDrawItemEvent OnDrawItem;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
  void itemsChanged();
  void chooseByUser(int32_t Index);
  void scrollIntoView();
  int32_t visibleRows() const;

  std::unique_ptr<TStringList> fItems;
  int32_t fItemIndex = -1;
  int32_t fItemHeight = 16;
  int32_t fTopIndex = 0;
};

}  // namespace varnexa
