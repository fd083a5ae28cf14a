#pragma once
// The standard controls that hold a choice or a text the user edits: the
// one-line edit, the drop-down list, the check box and the radio group, each
// over the toolkit's widget of that kind. Their state lives in the control,
// so it can be set and read before the window exists; the window shows it.
//
// OnChange of the edit and the combo box reports changes by the user only.
// The check box and the radio group report a changed Checked or ItemIndex
// through OnClick, whether the user or the program changed it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/owner_draw.h"

namespace varnexa {

namespace detail {
class ComboCloseUpWatch;
class ComboItemPainter;
}

// A one-line text box; Text is what it holds.
class VARNEXA_API TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* AOwner);

  TNotifyEvent OnChange;

  // Whether the box has its frame (bsSingle, the default) or none (bsNone;
  // the other form border styles count as bsSingle).
  TFormBorderStyle BorderStyle() const noexcept { return fBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);

  // Selects the whole text (typing then replaces it), and the length of the
  // selection in characters; both make the window when it is missing.
  void SelectAll();
  int32_t SelLength();
  // The clipboard and undo commands of the box; each makes the window when
  // it is missing. Cut, paste and clearing change nothing while ReadOnly.
  // A change they make counts as the user's edit (OnChange).
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  // Removes the selected text.
  void ClearSelection();
  bool CanUndo();
  void Undo();
  // Whether the user may change the text (the program still may).
  bool ReadOnly() const noexcept { return fReadOnly; }
  void SetReadOnly(bool Value);
  // The most characters the user can type in; 0 (the default) or less: no
  // limit of the box's own.
  int32_t MaxLength() const noexcept { return fMaxLength; }
  void SetMaxLength(int32_t Value);

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void TextChanged() override;

private:
  void userEdited(const std::string& Value);

  // After a command changed the window's text: the text and OnChange follow.
  void syncEdited();

  TFormBorderStyle fBorderStyle = bsSingle;
  int32_t fMaxLength = 0;
  bool fReadOnly = false;
};

// csOwnerDrawFixed: a list to choose from (as csDropDownList) whose items
// OnDrawItem draws, each ItemHeight pixels high; the closed box shows the
// chosen item drawn the same way, with odComboBoxEdit in the state.
enum TComboBoxStyle : uint8_t { csDropDown, csDropDownList, csOwnerDrawFixed };


// A drop-down list of Items. With csDropDownList (and csOwnerDrawFixed) the
// user can only choose an item and Text is the chosen item's (empty without
// one); csDropDown lets the user type as well.
class VARNEXA_API TComboBox : public TWinControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  TComboBoxStyle Style() const noexcept { return fStyle; }
  void SetStyle(TComboBoxStyle Value);
  // Changing the list keeps ItemIndex when it is still inside it, else -1.
  TStrings* Items() const noexcept { return fItems.get(); }
  // -1: no item chosen; a value outside the list counts as -1.
  // Whether the list is dropped down now.
  bool DroppedDown() const;
  int32_t ItemIndex() const noexcept { return fItemIndex; }
  void SetItemIndex(int32_t Value);
  // The height of an owner-drawn item in pixels (16 by default, at least 1).
  int32_t ItemHeight() const noexcept { return fItemHeight; }
  void SetItemHeight(int32_t Value);
  // The canvas OnDrawItem draws on, with the control's font; outside a
  // drawing it measures text.
  TCanvas* Canvas();

  TNotifyEvent OnChange;
  // The dropped-down list closed, with a choice or without one.
  TNotifyEvent OnCloseUp;
  // Only with csOwnerDrawFixed. The canvas's brush holds the item's
  // background (the highlight for the selected item) and the item's area is
  // not filled before the call.
  TDrawItemEvent OnDrawItem;

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void TextChanged() override;

private:
  friend class detail::ComboCloseUpWatch;
  friend class detail::ComboItemPainter;
  bool listOnly() const noexcept { return fStyle != csDropDown; }
  void itemsChanged();
  void syncWidget();
  // Draws item Index as OnDrawItem makes it into an image of Width x Height
  // pixels (0xFFRRGGBB words, top row first).
  std::vector<uint32_t> drawItemImage(int32_t Index, int32_t Width, int32_t Height, TOwnerDrawState State);
  void userChose(int32_t Index);
  void userTyped(const std::string& Value);
  void listClosed();

  std::unique_ptr<TStringList> fItems;
  std::unique_ptr<TBitmap> fItemBitmap;
  int32_t fItemIndex = -1;
  int32_t fItemHeight = 16;
  TComboBoxStyle fStyle = csDropDown;
  bool fSyncing = false;
  bool fDrawingItem = false;
};

// A box with a caption that is checked or not.
class VARNEXA_API TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TComponent* AOwner);

  bool Checked() const noexcept { return fChecked; }
  void SetChecked(bool Value);

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void TextChanged() override;

private:
  bool fChecked = false;
  bool fSyncing = false;
};

// A framed group, captioned, of one radio button per item, one column; at
// most one item is chosen.
class VARNEXA_API TRadioGroup : public TWinControl {
public:
  explicit TRadioGroup(TComponent* AOwner);
  ~TRadioGroup() override;

  TStrings* Items() const noexcept { return fItems.get(); }
  // -1: no item chosen; a value outside the list counts as -1.
  int32_t ItemIndex() const noexcept { return fItemIndex; }
  void SetItemIndex(int32_t Value);

  void WndProc(TMessage& Message) override;

protected:
  detail::ControlWindow* CreatePlatformWindow(detail::ControlWindow* ParentWindow) override;
  void CreateWnd() override;
  void TextChanged() override;
  void BoundsChanged() override;

private:
  void itemsChanged();
  void rebuildButtons();
  void syncButtons();

  std::unique_ptr<TStringList> fItems;
  int32_t fItemIndex = -1;
  bool fSyncing = false;
};

}  // namespace varnexa
