#pragma once
// Menus: the popup menu a control shows at the right mouse button, built of
// menu items (caption, tag, image index, check mark, sub-items).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/handles.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBasicAction;
class TCustomImageList;
class TMenuActionLink;

class VARNEXA_API TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& Caption() const noexcept { return fCaption; }
  void SetCaption(const std::string& Value) { fCaption = Value; }
  // "-" makes a separator.
  bool IsLine() const noexcept { return fCaption == "-"; }
  int32_t ImageIndex() const noexcept { return fImageIndex; }
  void SetImageIndex(int32_t Value) noexcept { fImageIndex = Value; }
  bool Checked() const noexcept { return fChecked; }
  void SetChecked(bool Value) noexcept { fChecked = Value; }
  bool Enabled() const noexcept { return fEnabled; }
  void SetEnabled(bool Value) noexcept { fEnabled = Value; }
  bool Visible() const noexcept { return fVisible; }
  void SetVisible(bool Value) noexcept { fVisible = Value; }
  TShortCut ShortCut() const noexcept { return fShortCut; }
  void SetShortCut(TShortCut Value) noexcept { fShortCut = Value; }

  // The action the item shows and runs (not owned; the link goes when the
  // action is freed): caption, image index, shortcut, enabled, checked and
  // visible follow it, and Click executes it with the item as its
  // ActionComponent unless OnClick is set.
  TBasicAction* Action() const noexcept;
  void SetAction(TBasicAction* Value);
  // Updates the linked actions of the item and its sub-items (done before a
  // popup menu shows).
  void InitiateActions();

  // The sub-items; the item owns what Add was given.
  int32_t Count() const noexcept { return int32_t(fItems.size()); }
  // nullptr outside 0 .. Count - 1.
  TMenuItem* Items(int32_t Index) const noexcept;
  void Add(std::unique_ptr<TMenuItem> Item);
  void Clear() noexcept { fItems.clear(); }
  TMenuItem* Parent() const noexcept { return fParent; }

  // Runs OnClick; without one, executes the linked action.
  virtual void Click();
  TNotifyEvent OnClick;

private:
  std::string fCaption;
  int32_t fImageIndex = -1;
  bool fChecked = false;
  bool fEnabled = true;
  bool fVisible = true;
  TShortCut fShortCut = 0;
  std::unique_ptr<TMenuActionLink> fActionLink;
  TMenuItem* fParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> fItems;
};

class VARNEXA_API TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // The top-level items.
  TMenuItem* Items() const noexcept { return fItems.get(); }
  TCustomImageList* Images() const noexcept { return fImages; }
  void SetImages(TCustomImageList* Value) noexcept { fImages = Value; }
  // The control the menu was last shown for (set by the control before
  // Popup).
  TComponent* PopupComponent() const noexcept { return fPopupComponent; }
  void SetPopupComponent(TComponent* Value) noexcept { fPopupComponent = Value; }

  // Shows the menu at the screen point and returns at once: the chosen
  // item's Click runs from the event loop. The items' actions are updated
  // first, then OnPopup runs. With the
  // popup hook installed the hook is called instead of showing anything.
  virtual void Popup(int32_t X, int32_t Y);
  // Closes the menu when it is shown.
  void CloseMenu();
  // Whether the menu is on the screen now.
  bool Showing() const;
  TNotifyEvent OnPopup;

  // Called instead of showing any popup menu while set (programs that
  // check menus without a user to close them).
  using TPopupHook = std::function<void(TPopupMenu* Menu, int32_t X, int32_t Y)>;
  static void SetPopupHook(TPopupHook Hook);

private:
  struct Shown;
  std::unique_ptr<TMenuItem> fItems;
  TCustomImageList* fImages = nullptr;
  TComponent* fPopupComponent = nullptr;
  std::unique_ptr<Shown> fShown;
};

}  // namespace varnexa
