#pragma once
// Actions: named commands that menu items, tool buttons and other controls
// share. An action carries what its clients show (caption, hint, image
// index, shortcut, enabled, checked, visible) and runs either its own
// OnExecute handler or, without one, a target that the dispatch finds.
//
// Clients tie themselves to an action through an action link: the link
// receives every change of the action's properties and forwards it to the
// client (TMenuActionLink to a menu item, TControlActionLink to a control),
// and executes the action on the client's behalf with ActionComponent set to
// the client for the time of the call.
//
// The dispatch. An action that neither its action list's OnExecute nor its
// own OnExecute handles is offered candidate targets in this order, the first
// for which HandlesTarget answers true receiving ExecuteTarget:
//   1. the control that has the keyboard focus, then its parents up to and
//      including its form;
//   2. the active form (the one with the focus, else the application's main
//      form) when not offered yet, then its other visible controls, depth
//      first in child order (a hidden control hides what it holds);
//   3. the form the action belongs to (the first form in its owner chain, or
//      the form of the first control in that chain) when it is not the
//      active one: the form and its visible controls in the same order.
// Disabled controls are offered too: a target that is disabled is for the
// action to judge (the pack's viewer actions disable themselves on a
// disabled viewer). Update makes the same search and calls UpdateTarget on
// the first accepting target. ExecuteTarget runs only while the action is
// Enabled after that update, and only on a target that HandlesTarget
// accepted.
//
// The idle update. While actions exist and the GUI application runs, a
// timer on the GUI thread (every kActionIdleInterval milliseconds) calls
// Update on every live action; an exception an update raises goes to the
// application's exception handling and the others still run.
// UpdateActions runs one such round at once.
//
// All of it belongs to the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/handles.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBasicAction;
class TControl;
class TCustomActionList;
class TCustomImageList;
class TMenuItem;

// The modifier bits of a TShortCut.
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// The shortcut of a virtual key with the Shift, Ctrl and Alt of Shift.
VARNEXA_API TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// The shortcut as menus show it: the modifiers ("Shift+", "Ctrl+", "Alt+")
// and the key's name ("A", "F5", "Del", "PgUp", "Num +" ...); empty for
// scNone or a key without a name.
VARNEXA_API std::string ShortCutToText(TShortCut Value);

inline constexpr uint32_t kActionIdleInterval = 100;

// Handled starts false; a handler that took the action sets it.
using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

// The tie between an action and one client. The action knows its links and
// clears them when it goes; a link leaves its action when it is destroyed.
class VARNEXA_API TBasicActionLink : public TObject {
public:
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TObject* Client() const noexcept { return fClient; }
  TBasicAction* Action() const noexcept { return fAction; }
  virtual void SetAction(TBasicAction* Value);

  // Runs the action for the client: ActionComponent is AComponent during
  // the call. False without an action or when nothing handled it.
  virtual bool Execute(TComponent* AComponent = nullptr);
  // The action's Update; false without an action.
  virtual bool Update();

  // Fired after every change of the action.
  TNotifyEvent OnChange;

protected:
  friend class TBasicAction;
  // The action changed; the default fires OnChange.
  virtual void Change();
  // The action was assigned (Value) or went (nullptr): the client takes
  // over what it shows.
  virtual void ActionAssigned() {}

  TObject* fClient;
  TBasicAction* fAction = nullptr;
};

// A link whose client shows the properties of a TCustomAction: each setter
// is called when the action's property changes and once for every property
// when the action is assigned. The defaults do nothing.
class VARNEXA_API TActionLink : public TBasicActionLink {
public:
  explicit TActionLink(TObject* AClient) : TBasicActionLink(AClient) {}

  virtual void SetCaption(const std::string& /*Value*/) {}
  virtual void SetHint(const std::string& /*Value*/) {}
  virtual void SetImageIndex(int32_t /*Value*/) {}
  virtual void SetShortCut(TShortCut /*Value*/) {}
  virtual void SetEnabled(bool /*Value*/) {}
  virtual void SetChecked(bool /*Value*/) {}
  virtual void SetVisible(bool /*Value*/) {}

protected:
  // Pushes every property of a TCustomAction through the setters.
  void ActionAssigned() override;
};

// A menu item as a client: caption, image index, shortcut, enabled,
// checked and visible follow the action.
class VARNEXA_API TMenuActionLink : public TActionLink {
public:
  explicit TMenuActionLink(TMenuItem* AClient);

  void SetCaption(const std::string& Value) override;
  void SetImageIndex(int32_t Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetEnabled(bool Value) override;
  void SetChecked(bool Value) override;
  void SetVisible(bool Value) override;

private:
  TMenuItem* fItem;
};

// Any control as a client: caption, hint, enabled and visible follow the
// action. A control that shows more (a tool button's check state or image)
// derives its link from this one and overrides the other setters; its Click
// calls Execute(the control).
class VARNEXA_API TControlActionLink : public TActionLink {
public:
  explicit TControlActionLink(TControl* AClient);

  void SetCaption(const std::string& Value) override;
  void SetHint(const std::string& Value) override;
  void SetEnabled(bool Value) override;
  void SetVisible(bool Value) override;

protected:
  TControl* Control() const noexcept { return fControl; }

private:
  TControl* fControl;
};

class VARNEXA_API TBasicAction : public TComponent {
public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;

  // Whether the action applies to Target (the dispatch's question).
  virtual bool HandlesTarget(TObject* Target);
  // Refreshes the action's state from Target.
  virtual void UpdateTarget(TObject* Target);
  // Runs the action on Target.
  virtual void ExecuteTarget(TObject* Target);

  // Runs OnExecute; true when there was one.
  virtual bool Execute();
  // Runs OnUpdate; true when there was one.
  virtual bool Update();

  // The menu item or control through which the action is being invoked
  // (set by the client's link for the time of the call), or nullptr.
  TComponent* ActionComponent() const noexcept { return fActionComponent; }
  void SetActionComponent(TComponent* Value);

  int32_t ClientCount() const noexcept { return int32_t(fClients.size()); }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

protected:
  // Tells every link that the action changed.
  virtual void Change();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The links, for the property setters of descendants.
  const std::vector<TBasicActionLink*>& clients() const noexcept { return fClients; }
  // Expires with the action: code that runs handlers checks it afterwards.
  std::weak_ptr<int> aliveToken() const { return fAlive; }

private:
  friend class TBasicActionLink;
  void registerLink(TBasicActionLink* Link);
  void unregisterLink(TBasicActionLink* Link) noexcept;

  TComponent* fActionComponent = nullptr;
  std::vector<TBasicActionLink*> fClients;
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};

// An action that can belong to an action list.
class VARNEXA_API TContainedAction : public TBasicAction {
public:
  explicit TContainedAction(TComponent* AOwner);
  ~TContainedAction() override;

  TCustomActionList* ActionList() const noexcept { return fActionList; }
  // Leaves the old list and joins the new one (at its end).
  void SetActionList(TCustomActionList* Value);
  // Position in the list, -1 without one.
  int32_t Index() const;
  const std::string& Category() const noexcept { return fCategory; }
  void SetCategory(const std::string& Value);

  // The list's OnExecute, then the action's own.
  bool Execute() override;
  // The list's OnUpdate, then the action's own.
  bool Update() override;

private:
  friend class TCustomActionList;
  TCustomActionList* fActionList = nullptr;
  std::string fCategory;
};

// An action with the properties clients show.
class VARNEXA_API TCustomAction : public TContainedAction {
public:
  explicit TCustomAction(TComponent* AOwner);
  ~TCustomAction() override;

  const std::string& Caption() const noexcept { return fCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Hint() const noexcept { return fHint; }
  void SetHint(const std::string& Value);
  int32_t ImageIndex() const noexcept { return fImageIndex; }
  void SetImageIndex(int32_t Value);
  TShortCut ShortCut() const noexcept { return fShortCut; }
  void SetShortCut(TShortCut Value);
  bool Enabled() const noexcept { return fEnabled; }
  void SetEnabled(bool Value);
  // Checking an action of a GroupIndex above 0 unchecks the others of its
  // list with the same GroupIndex.
  bool Checked() const noexcept { return fChecked; }
  void SetChecked(bool Value);
  bool Visible() const noexcept { return fVisible; }
  void SetVisible(bool Value);
  // Execute toggles Checked first (in a group it only checks).
  bool AutoCheck() const noexcept { return fAutoCheck; }
  void SetAutoCheck(bool Value) noexcept { fAutoCheck = Value; }
  int32_t GroupIndex() const noexcept { return fGroupIndex; }
  void SetGroupIndex(int32_t Value);
  // When nothing handles an update (no OnUpdate, no accepting target), an
  // action without an OnExecute handler is disabled; one with a handler
  // keeps its state. Default on.
  bool DisableIfNoHandler() const noexcept { return fDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool Value) noexcept { fDisableIfNoHandler = Value; }

  // Update first; when then enabled: AutoCheck, the handlers of
  // TContainedAction and, without one, the dispatch to a target. True when
  // something ran.
  bool Execute() override;
  // The handlers of TContainedAction, else the dispatch's UpdateTarget,
  // else DisableIfNoHandler. True when a handler or a target took it.
  bool Update() override;

private:
  template <class Fn>
  void forEachLink(Fn&& Call);

  std::string fCaption;
  std::string fHint;
  int32_t fImageIndex = -1;
  TShortCut fShortCut = scNone;
  bool fEnabled = true;
  bool fChecked = false;
  bool fVisible = true;
  bool fAutoCheck = false;
  int32_t fGroupIndex = 0;
  bool fDisableIfNoHandler = true;
};

class VARNEXA_API TAction : public TCustomAction {
public:
  explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// A list of actions: the image list their ImageIndex values index, and
// handlers that may take the execution or update of any of them. The list
// holds its actions without owning them (their owner frees them, which may
// be the list itself); the ones it still holds when it goes leave it.
class VARNEXA_API TCustomActionList : public TComponent {
public:
  explicit TCustomActionList(TComponent* AOwner);
  ~TCustomActionList() override;

  int32_t ActionCount() const noexcept { return int32_t(fActions.size()); }
  // nullptr outside 0 .. ActionCount - 1.
  TContainedAction* Actions(int32_t Index) const noexcept;
  void AddAction(TContainedAction* Action) { if (Action) Action->SetActionList(this); }
  void RemoveAction(TContainedAction* Action) {
    if (Action && Action->ActionList() == this) Action->SetActionList(nullptr);
  }

  // Not owned; cleared when it is freed.
  TCustomImageList* Images() const noexcept { return fImages; }
  void SetImages(TCustomImageList* Value);

  // OnExecute / OnUpdate: true when the handler set Handled.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TContainedAction;
  std::vector<TContainedAction*> fActions;
  TCustomImageList* fImages = nullptr;
};

class VARNEXA_API TActionList : public TCustomActionList {
public:
  explicit TActionList(TComponent* AOwner) : TCustomActionList(AOwner) {}
};

// The dispatch (see the top of this file): true when a target accepted.
VARNEXA_API bool DispatchActionUpdate(TBasicAction* Action);
VARNEXA_API bool DispatchActionExecute(TBasicAction* Action);
// The candidate targets in the order the dispatch offers them.
VARNEXA_API std::vector<TComponent*> ActionTargetCandidates(TBasicAction* Action);
// One idle-update round over every live action, now.
VARNEXA_API void UpdateActions();

}  // namespace varnexa
