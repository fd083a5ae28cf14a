#pragma once
// Tool bars: a strip that places its child controls from left to right in
// the order they were added (wrapping into further rows when it may), tool
// buttons drawn from the bar's image lists, and paint boxes for controls
// that draw themselves.
//
// A tool button (at least as large as the images with a 3-pixel frame)
// shows an image of its bar's Images (of DisabledImages, or
// the image greyed, while disabled), optionally its caption, and a frame
// while the pointer is over it or it is down. Styles: a plain button, a
// check button that stays down (grouped check buttons release each other),
// a drop-down button whose arrow part (or, with no click handler and no
// action, the whole button) shows its DropdownMenu below it, and separators.
// A button follows an action (caption, hint, image index, enabled, checked
// as Down, visible) and executes it when clicked.

#include <cstdint>
#include <memory>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TBasicAction;
class TCustomImageList;
class TPopupMenu;
class TToolBar;
class TToolButtonActionLink;

// Sent to a windowed control after a child was added (LParam 1) or removed
// (LParam 0); WParam is the child.
inline constexpr uint32_t CM_CONTROLLISTCHANGE = 0xB02C;

enum TToolButtonStyle : uint8_t { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class VARNEXA_API TToolButton : public TGraphicControl {
public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;

  TToolButtonStyle Style() const noexcept { return fStyle; }
  void SetStyle(TToolButtonStyle Value);
  // Index into the bar's image lists; -1 for none.
  int32_t ImageIndex() const noexcept { return fImageIndex; }
  void SetImageIndex(int32_t Value);
  bool Down() const noexcept { return fDown; }
  // Setting a grouped check button down releases the others of its group
  // (the neighbouring grouped check buttons).
  void SetDown(bool Value);
  bool Grouped() const noexcept { return fGrouped; }
  void SetGrouped(bool Value) noexcept { fGrouped = Value; }
  // Whether a click may release the last button of a group that is down.
  bool AllowAllUp() const noexcept { return fAllowAllUp; }
  void SetAllowAllUp(bool Value) noexcept { fAllowAllUp = Value; }
  bool Indeterminate() const noexcept { return fIndeterminate; }
  void SetIndeterminate(bool Value);
  bool Marked() const noexcept { return fMarked; }
  void SetMarked(bool Value);
  // The button starts a new row.
  bool Wrap() const noexcept { return fWrap; }
  void SetWrap(bool Value);
  TPopupMenu* DropdownMenu() const noexcept { return fDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* Value);

  TBasicAction* Action() const noexcept;
  void SetAction(TBasicAction* Value);

  // The bar the button lies on, or nullptr.
  TToolBar* ToolBar() const;
  // Whether the pointer is over the button.
  bool Hot() const noexcept { return fHot; }
  // The width of a drop-down button's arrow part.
  static constexpr int32_t kDropDownArrowWidth = 13;

  // Shows DropdownMenu below the button (its PopupComponent the button);
  // false without a menu.
  bool CheckMenuDropdown();
  // A check button changes its Down state; then the action or OnClick.
  void Click() override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override;

private:
  friend class TToolButtonActionLink;
  void changed(bool Arrange);
  // The part of a drop-down button that shows the menu.
  bool onArrow(int32_t X) const;

  TToolButtonStyle fStyle = tbsButton;
  int32_t fImageIndex = -1;
  bool fDown = false;
  bool fGrouped = false;
  bool fAllowAllUp = false;
  bool fIndeterminate = false;
  bool fMarked = false;
  bool fWrap = false;
  bool fHot = false;
  bool fPressed = false;
  TPopupMenu* fDropdownMenu = nullptr;
  std::unique_ptr<TToolButtonActionLink> fActionLink;
};

class VARNEXA_API TToolBar : public TCustomControl {
public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  int32_t ButtonWidth() const noexcept { return fButtonWidth; }
  void SetButtonWidth(int32_t Value);
  int32_t ButtonHeight() const noexcept { return fButtonHeight; }
  void SetButtonHeight(int32_t Value);
  TCustomImageList* Images() const noexcept { return fImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* DisabledImages() const noexcept { return fDisabledImages; }
  void SetDisabledImages(TCustomImageList* Value);
  // Captions under the images.
  bool ShowCaptions() const noexcept { return fShowCaptions; }
  void SetShowCaptions(bool Value);
  // Controls that do not fit go to a further row.
  bool Wrapable() const noexcept { return fWrapable; }
  void SetWrapable(bool Value);
  // Space before the first control of a row.
  int32_t Indent() const noexcept { return fIndent; }
  void SetIndent(int32_t Value);
  // The bar's height follows its rows.
  bool AutoSize() const noexcept { return fAutoSize; }
  void SetAutoSize(bool Value);

  // The tool buttons among the children, in order.
  int32_t ButtonCount() const;
  TToolButton* Buttons(int32_t Index) const;
  // Places the children again (the bar does so itself when children come
  // and go, and when its size or the button size changes).
  void ArrangeControls();

protected:
  void Paint() override;
  void Resize() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  int32_t fButtonWidth = 23;
  int32_t fButtonHeight = 22;
  TCustomImageList* fImages = nullptr;
  TCustomImageList* fDisabledImages = nullptr;
  bool fShowCaptions = false;
  bool fWrapable = true;
  int32_t fIndent = 0;
  bool fAutoSize = false;
  bool fArranging = false;
};

// A graphic control that the application paints in OnPaint.
class VARNEXA_API TPaintBox : public TGraphicControl {
public:
  explicit TPaintBox(TComponent* AOwner);
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
};

}  // namespace varnexa
