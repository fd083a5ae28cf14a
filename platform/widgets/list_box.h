#pragma once
// A list of text items, one of which may be chosen, drawn by the control
// itself in rows of ItemHeight pixels. With OnDrawItem assigned the owner
// draws each row (the canvas is the control's, with the row's background
// already filled); without it the row shows its text.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/owner_draw.h"

namespace varnexa {


// The items of a list box: a list of strings of its own kind, not a
// TStringList (so that code which sorts a TStringList it is given leaves a
// list box's order alone, as the platform's list boxes have it). The strings
// are kept in a TStringList inside.
class VARNEXA_API TListBoxStrings final : public TStrings {
public:
  explicit TListBoxStrings(TNotifyEvent OnChange);
  ~TListBoxStrings() override;

  int32_t Count() const override { return fList.Count(); }
  std::string Strings(int32_t Index) const override { return fList.Strings(Index); }
  void SetStrings(int32_t Index, const std::string& S) override { fList.SetStrings(Index, S); }
  TObject* Objects(int32_t Index) const override { return fList.Objects(Index); }
  void SetObjects(int32_t Index, TObject* AObject) override { fList.SetObjects(Index, AObject); }
  int32_t Capacity() const override { return fList.Capacity(); }
  void SetCapacity(int32_t NewCapacity) override { fList.SetCapacity(NewCapacity); }
  int32_t Add(const std::string& S) override { return fList.Add(S); }
  int32_t AddObject(const std::string& S, TObject* AObject) override { return fList.AddObject(S, AObject); }
  void Clear() override { fList.Clear(); }
  void Delete(int32_t Index) override { fList.Delete(Index); }
  void Exchange(int32_t Index1, int32_t Index2) override { fList.Exchange(Index1, Index2); }
  void Insert(int32_t Index, const std::string& S) override { fList.Insert(Index, S); }
  void InsertObject(int32_t Index, const std::string& S, TObject* AObject) override {
    fList.InsertObject(Index, S, AObject);
  }
  void Move(int32_t CurIndex, int32_t NewIndex) override { fList.Move(CurIndex, NewIndex); }
  int32_t IndexOf(const std::string& S) const override { return fList.IndexOf(S); }

protected:
  void SetUpdateState(bool Updating) override;

private:
  TStringList fList;
};

class VARNEXA_API TListBox : public TCustomControl {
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

  std::unique_ptr<TListBoxStrings> fItems;
  int32_t fItemIndex = -1;
  int32_t fItemHeight = 16;
  int32_t fTopIndex = 0;
};

}  // namespace varnexa
