// Actions, their links to clients, the dispatch to targets and the idle
// update.

#include "platform/widgets/actions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <utility>

#include "platform/gui/image_list.h"
#include "platform/widgets/application.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"

namespace varnexa {

namespace {

// Pairs the raw pointer with a weak token, so that a copied entry can still tell whether its
// action exists. Dereference the pointer only while the token has not expired.
struct ActRegistryEntry {
  TBasicAction* action;
  std::weak_ptr<int> alive;
};

// Allocated once and never freed, so an action destroyed during static destruction can still take
// itself out of the list.
std::vector<ActRegistryEntry>& actLiveActions() {
  static auto* list = new std::vector<ActRegistryEntry>;
  return *list;
}

// The timer is a child of the toolkit application and dies with it. The QPointer then reads null,
// and actEnsureIdleTimer can make a new timer for a later application.
QPointer<QTimer>& actIdleTimer() {
  static QPointer<QTimer> timer;
  return timer;
}

bool actOnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Starts the idle timer once an action exists and the toolkit runs; it
// lives with the toolkit application.
void actEnsureIdleTimer() {
  // A QTimer must be started from its own thread. Without an application, or on another thread,
  // nothing happens here; the next action constructed or the next UpdateActions call tries again.
  if (!actOnGuiThread()) return;
  QPointer<QTimer>& timer = actIdleTimer();
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(int(kActionIdleInterval));
    QObject::connect(timer.data(), &QTimer::timeout, [] { UpdateActions(); });
  }
  if (!timer->isActive()) timer->start();
}

void actStopIdleTimerWhenUnused() {
  QPointer<QTimer>& timer = actIdleTimer();
  // The timer is stopped, not deleted, so the next action constructed starts the same one again.
  if (timer && actLiveActions().empty() && actOnGuiThread()) timer->stop();
}

// The control whose window has the keyboard focus.
TWinControl* actFocusedControl() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  // The focus may sit on an inner widget that is not a ControlWindow itself, so the search climbs
  // the parents until it meets one.
  for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
    if (auto* window = dynamic_cast<detail::ControlWindow*>(w)) return window->control();
  return nullptr;
}

// Keeps the first position of a candidate and drops repeats. The position matters because
// actDispatch stops at the first candidate that accepts the action.
void actAddCandidate(std::vector<TComponent*>& Out, TComponent* Candidate) {
  if (Candidate != nullptr && std::find(Out.begin(), Out.end(), Candidate) == Out.end()) Out.push_back(Candidate);
}

// The visible controls inside Container, depth first in child order; a
// hidden control hides what it holds.
void actAddVisibleControls(std::vector<TComponent*>& Out, TWinControl* Container) {
  for (int32_t i = 0; i < Container->ControlCount(); ++i) {
    TControl* control = Container->Controls(i);
    if (control == nullptr || !control->Visible()) continue;
    actAddCandidate(Out, control);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) actAddVisibleControls(Out, windowed);
  }
}

// The first form in the action's owner chain, or the form of the first
// control in it.
TCustomForm* actFormOfAction(TBasicAction* Action) {
  // Each owner is tried as a form and then as a control before the walk moves outwards. A control
  // that is not on a form does not end the search.
  for (TComponent* owner = Action->Owner(); owner != nullptr; owner = owner->Owner()) {
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) return form;
    if (auto* control = dynamic_cast<TControl*>(owner))
      if (TCustomForm* form = GetParentForm(control)) return form;
  }
  return nullptr;
}

// Offers the action to the candidates in order and runs the call on the first one HandlesTarget
// accepts. True means that a target was found, whatever the call then did with it. The action is
// not touched after Run, since a target may free it.
template <class Call>
bool actDispatch(TBasicAction* Action, Call&& Run) {
  if (Action == nullptr) return false;
  for (TComponent* candidate : ActionTargetCandidates(Action)) {
    if (!Action->HandlesTarget(candidate)) continue;
    Run(candidate);
    return true;
  }
  return false;
}

bool actUpdating = false;

}  // namespace

// The low byte is the key and the higher bits are modifier flags. A key with no name here gives an
// empty text even when modifiers are set. Ctrl and Shift with S give "Shift+Ctrl+S", because the
// modifiers are added in a fixed order.
std::string ShortCutToText(TShortCut Value) {
  const int32_t key = Value & 0xFF;
  std::string name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    name = std::string(1, char(key));
  } else if (key >= VK_F1 && key <= VK_F24) {
    // Counts from one: a key four above VK_F1 becomes "F5".
    name = "F" + std::to_string(key - VK_F1 + 1);
  } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
    name = "Num " + std::to_string(key - VK_NUMPAD0);
  } else {
    switch (key) {
      case VK_BACK: name = "BkSp"; break;
      case VK_TAB: name = "Tab"; break;
      case VK_RETURN: name = "Enter"; break;
      case VK_ESCAPE: name = "Esc"; break;
      case VK_SPACE: name = "Space"; break;
      case VK_PRIOR: name = "PgUp"; break;
      case VK_NEXT: name = "PgDn"; break;
      case VK_END: name = "End"; break;
      case VK_HOME: name = "Home"; break;
      case VK_LEFT: name = "Left"; break;
      case VK_UP: name = "Up"; break;
      case VK_RIGHT: name = "Right"; break;
      case VK_DOWN: name = "Down"; break;
      case VK_INSERT: name = "Ins"; break;
      case VK_DELETE: name = "Del"; break;
      case VK_MULTIPLY: name = "Num *"; break;
      case VK_ADD: name = "Num +"; break;
      case VK_SUBTRACT: name = "Num -"; break;
      case VK_DECIMAL: name = "Num Del"; break;
      case VK_DIVIDE: name = "Num /"; break;
      default: return {};
    }
  }
  std::string text;
  if ((Value & scShift) != 0) text += "Shift+";
  if ((Value & scCtrl) != 0) text += "Ctrl+";
  if ((Value & scAlt) != 0) text += "Alt+";
  return text + name;
}

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
  // A key code above 255 would spill into the bits that hold the modifiers, so it yields no
  // shortcut at all.
  if ((Key & 0xFF00) != 0) return scNone;
  TShortCut result = Key;
  if (Shift.Contains(ssShift)) result |= scShift;
  if (Shift.Contains(ssCtrl)) result |= scCtrl;
  if (Shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

// ---- links -----------------------------------------------------------------------------------

TBasicActionLink::TBasicActionLink(TObject* AClient) : fClient(AClient) {}

TBasicActionLink::~TBasicActionLink() {
  // The action keeps raw pointers to its links, so a link has to leave that list before it goes
  // away.
  if (fAction != nullptr) fAction->unregisterLink(this);
}

// Both sides change together: the old action forgets the link before the new one records it.
// ActionAssigned comes last so that overrides already see the new action, and it also runs when
// the action is set to null. Assigning the same action again does not refresh the client.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == fAction) return;
  if (fAction != nullptr) fAction->unregisterLink(this);
  fAction = Value;
  if (Value != nullptr) Value->registerLink(this);
  ActionAssigned();
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  TBasicAction* action = fAction;
  if (action == nullptr) return false;
  // The handler may free the action, so the token is taken beforehand and checked before the
  // component is cleared. Only locals are used after the call, so the link may go away as well.
  const std::weak_ptr<int> alive = action->aliveToken();
  action->SetActionComponent(AComponent);
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    if (!alive.expired()) action->SetActionComponent(nullptr);
    throw;
  }
  if (!alive.expired()) action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() { return fAction != nullptr && fAction->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) {
    // Calls a copy, because the handler may replace OnChange or free the link while it runs.
    const TNotifyEvent handler = OnChange;
    handler(this);
  }
}

// Copies the whole present state of the action to the client, so a newly linked client matches at
// once. With a null action, or one that is not a TCustomAction, the client is left as it is.
void TActionLink::ActionAssigned() {
  auto* action = dynamic_cast<TCustomAction*>(fAction);
  if (action == nullptr) return;
  SetCaption(action->Caption());
  SetHint(action->Hint());
  SetImageIndex(action->ImageIndex());
  SetShortCut(action->ShortCut());
  SetEnabled(action->Enabled());
  SetChecked(action->Checked());
  SetVisible(action->Visible());
}

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), fItem(AClient) {}

void TMenuActionLink::SetCaption(const std::string& Value) { fItem->SetCaption(Value); }
void TMenuActionLink::SetImageIndex(int32_t Value) { fItem->SetImageIndex(Value); }
void TMenuActionLink::SetShortCut(TShortCut Value) { fItem->SetShortCut(Value); }
void TMenuActionLink::SetEnabled(bool Value) { fItem->SetEnabled(Value); }
void TMenuActionLink::SetChecked(bool Value) { fItem->SetChecked(Value); }
void TMenuActionLink::SetVisible(bool Value) { fItem->SetVisible(Value); }

TControlActionLink::TControlActionLink(TControl* AClient) : TActionLink(AClient), fControl(AClient) {}

void TControlActionLink::SetCaption(const std::string& Value) { fControl->SetCaption(Value); }
void TControlActionLink::SetHint(const std::string& Value) { fControl->SetHint(Value); }
void TControlActionLink::SetEnabled(bool Value) { fControl->SetEnabled(Value); }
void TControlActionLink::SetVisible(bool Value) { fControl->SetVisible(Value); }

// ---- TBasicAction ----------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {
  actLiveActions().push_back({this, fAlive});
  actEnsureIdleTimer();
}

TBasicAction::~TBasicAction() {
  // The links forget the action; their clients keep what they show.
  while (!fClients.empty()) {
    TBasicActionLink* link = fClients.back();
    // The link is taken out and its pointer cleared before it is told, so ActionAssigned finds no
    // action and cannot reach back into the one being destroyed.
    fClients.pop_back();
    link->fAction = nullptr;
    link->ActionAssigned();
  }
  auto& live = actLiveActions();
  live.erase(std::remove_if(live.begin(), live.end(), [this](const ActRegistryEntry& e) { return e.action == this; }),
             live.end());
  // Must follow the erase above, because the timer stops only when the list is empty.
  actStopIdleTimerWhenUnused();
}

// The base action accepts no target, so dispatching finds none until a descendant overrides
// HandlesTarget along with the two target methods.
bool TBasicAction::HandlesTarget(TObject*) { return false; }
void TBasicAction::UpdateTarget(TObject*) {}
void TBasicAction::ExecuteTarget(TObject*) {}

// The result says whether a handler was assigned, not whether it did anything useful.
// TContainedAction and TCustomAction use it to decide whether to look further.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  // A copy: the handler may free the action.
  const TNotifyEvent handler = OnExecute;
  handler(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  const TNotifyEvent handler = OnUpdate;
  handler(this);
  return true;
}

void TBasicAction::SetActionComponent(TComponent* Value) {
  if (Value == fActionComponent) return;
  // The link to the earlier component stays: a descendant may hold the same
  // component for another reason (a bound viewer invoking its own action),
  // and a later notice that matches nothing is ignored.
  fActionComponent = Value;
  // Asks the component to announce its destruction, so that Notification can clear the pointer
  // before it dangles.
  if (Value != nullptr) Value->FreeNotification(this);
}

void TBasicAction::Change() {
  // Works on a copy because a link's handler may add or drop links. Links dropped meanwhile are
  // skipped by the search below, and links added meanwhile are not called in this pass.
  const std::vector<TBasicActionLink*> links = fClients;
  for (TBasicActionLink* link : links)
    if (std::find(fClients.begin(), fClients.end(), link) != fClients.end()) link->Change();
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fActionComponent) fActionComponent = nullptr;
}

void TBasicAction::registerLink(TBasicActionLink* Link) {
  if (std::find(fClients.begin(), fClients.end(), Link) == fClients.end()) fClients.push_back(Link);
}

void TBasicAction::unregisterLink(TBasicActionLink* Link) noexcept {
  fClients.erase(std::remove(fClients.begin(), fClients.end(), Link), fClients.end());
}

// ---- TContainedAction ------------------------------------------------------------------------

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// The one place that changes membership, keeping the action's list pointer and the list's own
// vector in step. Both destructors go through it with null or from the list's side, so neither
// keeps a pointer to the other. A new member goes to the end.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == fActionList) return;
  if (fActionList != nullptr) {
    auto& actions = fActionList->fActions;
    actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
  }
  fActionList = Value;
  if (Value != nullptr) Value->fActions.push_back(this);
}

// Found by a linear search on each call, and it shifts when an earlier action leaves the list.
// Without a list the result is -1.
int32_t TContainedAction::Index() const {
  if (fActionList == nullptr) return -1;
  const auto& actions = fActionList->fActions;
  const auto it = std::find(actions.begin(), actions.end(), this);
  return it == actions.end() ? -1 : int32_t(it - actions.begin());
}

void TContainedAction::SetCategory(const std::string& Value) {
  if (Value == fCategory) return;
  fCategory = Value;
  Change();
}

bool TContainedAction::Execute() {
  // The list's handler comes first. If it reports the action as handled, the action's own
  // OnExecute does not run.
  if (fActionList != nullptr && fActionList->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (fActionList != nullptr && fActionList->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// ---- TCustomAction ---------------------------------------------------------------------------

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

TCustomAction::~TCustomAction() = default;

// Reaches only links that are TActionLink descendants; other kinds learn of a change through
// Change.
template <class Fn>
void TCustomAction::forEachLink(Fn&& Call) {
  // A setter may drop links: each one is checked before its call.
  const std::vector<TBasicActionLink*> links = clients();
  for (TBasicActionLink* link : links) {
    const auto& now = clients();
    if (std::find(now.begin(), now.end(), link) == now.end()) continue;
    if (auto* actionLink = dynamic_cast<TActionLink*>(link)) Call(*actionLink);
  }
}

void TCustomAction::SetCaption(const std::string& Value) {
  // Ending here on an equal value stops echoes: a client that writes the same caption back causes
  // no further round. The other setters rely on the same test. The new value is stored before the
  // links are told, so the links and OnChange handlers read the current state.
  if (Value == fCaption) return;
  fCaption = Value;
  forEachLink([this](TActionLink& link) { link.SetCaption(fCaption); });
  Change();
}

void TCustomAction::SetHint(const std::string& Value) {
  if (Value == fHint) return;
  fHint = Value;
  forEachLink([this](TActionLink& link) { link.SetHint(fHint); });
  Change();
}

void TCustomAction::SetImageIndex(int32_t Value) {
  if (Value == fImageIndex) return;
  fImageIndex = Value;
  forEachLink([this](TActionLink& link) { link.SetImageIndex(fImageIndex); });
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (Value == fShortCut) return;
  fShortCut = Value;
  forEachLink([this](TActionLink& link) { link.SetShortCut(fShortCut); });
  Change();
}

void TCustomAction::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  forEachLink([this](TActionLink& link) { link.SetEnabled(fEnabled); });
  Change();
}

void TCustomAction::SetChecked(bool Value) {
  if (Value == fChecked) return;
  fChecked = Value;
  forEachLink([this](TActionLink& link) { link.SetChecked(fChecked); });
  // Checking one member of a group unchecks the others in the same list. With A and B in group 2
  // and A checked, checking B calls SetChecked(false) on A; that call skips this block, so the
  // recursion ends there. Group 0 means no group, and unchecking the checked member leaves the
  // group with none.
  if (Value && fGroupIndex > 0 && ActionList() != nullptr) {
    TCustomActionList* list = ActionList();
    for (int32_t i = 0; i < list->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(list->Actions(i));
      if (other != nullptr && other != this && other->fGroupIndex == fGroupIndex) other->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetVisible(bool Value) {
  if (Value == fVisible) return;
  fVisible = Value;
  forEachLink([this](TActionLink& link) { link.SetVisible(fVisible); });
  Change();
}

void TCustomAction::SetGroupIndex(int32_t Value) {
  if (Value == fGroupIndex) return;
  fGroupIndex = Value;
  // Joining a group keeps one checked member.
  if (fChecked && Value > 0) {
    // Cleared directly so that SetChecked does not return early on an equal value and goes on to
    // uncheck the other members. The links are told again, and Change runs once in there and once
    // more below.
    fChecked = false;
    SetChecked(true);
  }
  Change();
}

// Refreshes the action first, so a stale enabled state does not decide the outcome. Then the
// handlers are tried in order: the list's, the action's own and finally a target among the
// candidates. False means that the action was disabled or freed by the update, or that nobody took
// it.
bool TCustomAction::Execute() {
  const std::weak_ptr<int> alive = aliveToken();
  Update();
  if (alive.expired() || !fEnabled) return false;
  // Runs before the handlers, so they see the new checked state. An ungrouped action toggles,
  // while a checked one with a group index stays checked when it is executed again.
  if (fAutoCheck && (!fChecked || fGroupIndex == 0)) SetChecked(!fChecked);
  if (TContainedAction::Execute()) return true;
  if (alive.expired()) return true;
  return DispatchActionExecute(this);
}

bool TCustomAction::Update() {
  const std::weak_ptr<int> alive = aliveToken();
  if (TContainedAction::Update()) return true;
  if (alive.expired()) return true;
  // Targets are asked only after the list's and the action's own OnUpdate have passed, so an
  // assigned OnUpdate keeps UpdateTarget from being called.
  if (DispatchActionUpdate(this)) return true;
  // Reached only when nothing handled the update. Only the action's own OnExecute counts here: an
  // action served by the list's OnExecute alone is disabled too, unless an update handler or a
  // target steps in. This step never enables an action again.
  if (fDisableIfNoHandler && !OnExecute) SetEnabled(false);
  return false;
}

// ---- TCustomActionList -----------------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

// Each SetActionList(nullptr) call removes the action from the vector, which is what makes the
// loop end.
TCustomActionList::~TCustomActionList() {
  // The actions it holds leave it; their owners free them.
  while (!fActions.empty()) fActions.back()->SetActionList(nullptr);
}

// An index out of range gives null instead of raising, so callers that loop while handlers change
// the list have to check the result.
TContainedAction* TCustomActionList::Actions(int32_t Index) const noexcept {
  return Index >= 0 && Index < ActionCount() ? fActions[size_t(Index)] : nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (Value == fImages) return;
  if (fImages != nullptr) fImages->RemoveFreeNotification(this);
  fImages = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  if (!OnExecute) return false;
  // Starts as false, so a handler that ignores the flag lets the action go on to its own
  // OnExecute.
  bool handled = false;
  const TActionEvent handler = OnExecute;
  handler(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  if (!OnUpdate) return false;
  bool handled = false;
  const TActionEvent handler = OnUpdate;
  handler(Action, handled);
  return handled;
}

void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Without this the list would keep a pointer to an image list that has been destroyed.
  if (Operation == opRemove && AComponent == fImages) fImages = nullptr;
}

// ---- dispatch and idle update ----------------------------------------------------------------

std::vector<TComponent*> ActionTargetCandidates(TBasicAction* Action) {
  std::vector<TComponent*> out;
  if (Action == nullptr) return out;
  // The order sets the priority: the focused control, its parents outwards, the active form with
  // its visible controls, and last the action's own form. For an edit focused inside a panel, the
  // edit is asked first, then the panel, then the form, then the remaining visible controls.
  if (TWinControl* focused = actFocusedControl())
    for (TControl* control = focused; control != nullptr; control = control->Parent()) actAddCandidate(out, control);
  TCustomForm* active = activeCustomForm();
  // While no form is active, the main form takes its place, so actions still find targets.
  if (active == nullptr) active = dynamic_cast<TCustomForm*>(Application()->MainForm());
  if (active != nullptr) {
    actAddCandidate(out, active);
    actAddVisibleControls(out, active);
  }
  TCustomForm* own = actFormOfAction(Action);
  if (own != nullptr && own != active) {
    actAddCandidate(out, own);
    actAddVisibleControls(out, own);
  }
  return out;
}

bool DispatchActionUpdate(TBasicAction* Action) {
  return actDispatch(Action, [Action](TComponent* Target) { Action->UpdateTarget(Target); });
}

bool DispatchActionExecute(TBasicAction* Action) {
  return actDispatch(Action, [Action](TComponent* Target) { Action->ExecuteTarget(Target); });
}

void UpdateActions() {
  // An update that runs an event loop (a message box in a handler) does not
  // start a second round inside the first.
  if (actUpdating) return;
  actUpdating = true;
  // Updates may create or free actions and so change the registry. The copy keeps the loop valid,
  // its tokens reveal freed actions, and new actions wait for the next round.
  const std::vector<ActRegistryEntry> round = actLiveActions();
  for (const ActRegistryEntry& entry : round) {
    if (entry.alive.expired()) continue;
    TBasicAction* action = entry.action;
    const TComponentState state = action->ComponentState();
    // An action still being loaded may lack properties and handlers, and one being destroyed must
    // not run them any more.
    if (state.Contains(csDestroying) || state.Contains(csLoading)) continue;
    try {
      action->Update();
    } catch (...) {
      // Reporting the exception here lets the remaining actions have their turn, and the flag
      // below is still reset; left set, it would block every later round.
      detail::reportEventException(action);
    }
  }
  actUpdating = false;
  // Gives actions created before the toolkit application existed their timer, once UpdateActions
  // is called on its thread.
  if (!actLiveActions().empty()) actEnsureIdleTimer();
}

}  // namespace varnexa
