// The platform's actions: links to menu items and controls, the action
// list, the dispatch to targets and the idle update.

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/image_list.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::processPending;

// An action that accepts the targets of a set, records what it was asked
// and what it ran on, and takes its Enabled from UpdateEnabled.
class ProbeTargetAction : public TAction {
public:
  explicit ProbeTargetAction(TComponent* AOwner) : TAction(AOwner) {}
  // Each question is recorded before it is answered, so asked also holds the targets that were
  // refused, in the order the dispatch offered them.
  bool HandlesTarget(TObject* Target) override {
    asked.push_back(Target);
    return accepted.count(Target) != 0;
  }
  // Writes updateEnabled into Enabled on each update, so a test can let an action that is enabled
  // at the call become disabled by the update inside Execute.
  void UpdateTarget(TObject* Target) override {
    updatedOn.push_back(Target);
    SetEnabled(updateEnabled);
  }
  void ExecuteTarget(TObject* Target) override { executedOn.push_back(Target); }

  // Compared by address only; an empty set refuses every target, null included.
  std::set<TObject*> accepted;
  bool updateEnabled = true;
  std::vector<TObject*> asked, updatedOn, executedOn;
};

// A shown, active form with a panel holding two buttons, the second one
// focused on request.
struct ActFocusForm {
  // The form owns all four controls, while SetParent builds the tree that the dispatch follows:
  // first and second lie in the panel, loose directly on the form. The raw pointers are valid only
  // as long as the form lives.
  ActFocusForm() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(10, 10, 300, 200);
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 300, 100);
    first = new TButton(form.get());
    first->SetParent(panel);
    first->SetBounds(0, 0, 80, 24);
    second = new TButton(form.get());
    second->SetParent(panel);
    second->SetBounds(90, 0, 80, 24);
    loose = new TButton(form.get());
    loose->SetParent(form.get());
    loose->SetBounds(0, 120, 80, 24);
  }
  // The window has to be shown and active before a control in it can report the focus, hence the
  // order. The result of the wait is not passed on, so a test that depends on the focus checks
  // Focused itself.
  void showAndFocusSecond() {
    form->Show();
    QApplication::setActiveWindow(static_cast<QWidget*>(detail::controlWidget(form.get())));
    processPending();
    second->SetFocus();
    processEventsUntil([&] { return second->Focused(); }, 2000);
  }
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TButton* first = nullptr;
  TButton* second = nullptr;
  TButton* loose = nullptr;
};

TEST(ActionDispatch, FocusedControlAndItsParentsComeFirstThenTheFormsOtherControls) {
  ActFocusForm f;
  f.showAndFocusSecond();
  ASSERT_TRUE(f.second->Focused());
  auto* action = new ProbeTargetAction(f.form.get());
  const std::vector<TComponent*> order = ActionTargetCandidates(action);
  // Only the first five places are fixed here; further candidates may follow them.
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], f.second);
  EXPECT_EQ(order[1], f.panel);
  EXPECT_EQ(order[2], f.form.get());
  // The chain from the focus upwards is second, panel, form. Only then come the controls not yet
  // named, first and then loose, although first is a sibling of the focused button.
  EXPECT_EQ(order[3], f.first);
  EXPECT_EQ(order[4], f.loose);

  // Both buttons accepted: the focused one runs the action.
  action->accepted = {f.first, f.second};
  // The set is sorted by address and says nothing about rank, so the choice of second can only
  // come from the candidate order.
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->executedOn, (std::vector<TObject*>{f.second}));
  EXPECT_EQ(action->updatedOn.front(), f.second) << "Execute updates from the same target first";
}

TEST(ActionDispatch, ExecuteTargetOnlyOnAnAcceptedTargetAndOnlyWhileEnabled) {
  ActFocusForm f;
  f.showAndFocusSecond();
  auto* action = new ProbeTargetAction(f.form.get());
  // With this switched on, an update that finds neither handler nor target clears Enabled.
  // Switched off, the refusal below comes from the missing target alone.
  action->SetDisableIfNoHandler(false);

  // Nobody accepts: nothing runs, every candidate was asked.
  EXPECT_FALSE(action->Execute());
  EXPECT_TRUE(action->executedOn.empty());
  EXPECT_GE(action->asked.size(), 5u);

  // Only the loose button accepts: it is the one target.
  action->accepted = {f.loose};
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->executedOn, (std::vector<TObject*>{f.loose}));

  // Its update disables the action: Execute does not run it.
  action->executedOn.clear();
  // The action is still enabled when Execute is called. UpdateTarget clears Enabled on the way, so
  // the false result shows that Enabled is read after the update and not before it.
  action->updateEnabled = false;
  EXPECT_FALSE(action->Execute());
  EXPECT_FALSE(action->Enabled());
  EXPECT_TRUE(action->executedOn.empty());

  // A hidden container hides its controls from the dispatch.
  action->accepted = {f.first};
  // Back to true, so that a disabling update cannot be the reason for the failed run below.
  action->updateEnabled = true;
  // The focus is put inside the panel before the panel is hidden, so neither the focus chain nor
  // the search through the form may still lead to first.
  f.second->SetFocus();
  f.panel->Hide();
  processPending();
  const std::vector<TComponent*> order = ActionTargetCandidates(action);
  EXPECT_EQ(std::count(order.begin(), order.end(), f.first), 0);
  EXPECT_FALSE(action->Execute());
  EXPECT_TRUE(action->executedOn.empty());
}

TEST(ActionDispatch, HandlersComeBeforeTargetsAndDisableIfNoHandlerDecidesWithoutEither) {
  ActFocusForm f;
  auto* list = new TActionList(f.form.get());
  auto* action = new ProbeTargetAction(f.form.get());
  action->accepted = {f.loose};
  action->SetActionList(list);

  bool listHandles = true;
  std::vector<std::string> log;
  // The list is asked before the action's own handler. Leaving handled true ends the run there;
  // false passes it on to the action's OnExecute.
  list->OnExecute = [&](TBasicAction* a, bool& handled) {
    EXPECT_EQ(a, action);
    log.push_back("list");
    handled = listHandles;
  };
  action->OnExecute = [&](TObject*) { log.push_back("own"); };
  EXPECT_TRUE(action->Execute());
  // The first run logged "list" only; this one logs "list" and then "own", which makes the three
  // entries expected below.
  listHandles = false;
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"list", "list", "own"}));
  EXPECT_TRUE(action->executedOn.empty()) << "a handler keeps the dispatch out";

  // No handler, no target: DisableIfNoHandler decides.
  list->OnExecute = nullptr;
  action->OnExecute = nullptr;
  action->accepted.clear();
  action->SetDisableIfNoHandler(false);
  // Update returns false with either setting, because nobody handled it; the setting only decides
  // whether Enabled is cleared as well.
  EXPECT_FALSE(action->Update());
  EXPECT_TRUE(action->Enabled());
  action->SetDisableIfNoHandler(true);
  EXPECT_FALSE(action->Update());
  EXPECT_FALSE(action->Enabled());
}

TEST(ActionIdleUpdate, RunsOnItsOwnFromTheEventLoopAndSurvivesAnActionFreedMeanwhile) {
  ActFocusForm f;
  f.form->Show();
  auto* action = new ProbeTargetAction(f.form.get());
  action->accepted = {f.loose};
  action->updateEnabled = false;
  // A second action whose update frees the first.
  auto* killer = new TAction(f.form.get());
  // Waits for a recorded update before deleting, so the first action has certainly been through
  // the idle update once. The pointer is set to null because the wait conditions below read the
  // same variable.
  killer->OnUpdate = [&](TObject*) {
    if (action != nullptr && !action->updatedOn.empty()) {
      delete action;
      action = nullptr;
    }
  };
  // Both actions may be updated within one round of events, so the first one can already be gone
  // when this wait looks. Either outcome ends it, and Enabled is read only if the action still
  // exists.
  ASSERT_TRUE(processEventsUntil([&] { return action == nullptr || !action->updatedOn.empty(); }, 3000));
  if (action != nullptr) {
    EXPECT_FALSE(action->Enabled());
  }
  ASSERT_TRUE(processEventsUntil([&] { return action == nullptr; }, 3000));
  // One more pass with the first action gone; there is no expectation after it, the call only has
  // to return.
  UpdateActions();
}

TEST(ActionList, ImagesAreForgottenWhenFreedAndHeldActionsLeaveTheList) {
  auto list = std::make_unique<TActionList>(nullptr);
  auto images = std::make_unique<TImageList>(nullptr);
  list->SetImages(images.get());
  // The list outlives its images here, so it has to drop the pointer by itself.
  images.reset();
  EXPECT_EQ(list->Images(), nullptr);

  auto a = std::make_unique<TAction>(nullptr);
  auto b = std::make_unique<TAction>(nullptr);
  list->AddAction(a.get());
  // AddAction on the list and SetActionList on the action lead to the same membership: a gets
  // index 0 and b index 1.
  b->SetActionList(list.get());
  EXPECT_EQ(list->ActionCount(), 2);
  EXPECT_EQ(b->Index(), 1);
  // Freeing a closes the gap, so b moves from index 1 to 0.
  a.reset();
  EXPECT_EQ(list->ActionCount(), 1);
  EXPECT_EQ(b->Index(), 0);
  // The other order of destruction: the list goes first and the surviving action must not keep a
  // pointer to it.
  list.reset();
  EXPECT_EQ(b->ActionList(), nullptr);
}

TEST(ActionList, CheckingAGroupMemberUnchecksTheOthersAndAutoCheckToggles) {
  TActionList list(nullptr);
  TAction a(nullptr), b(nullptr), c(nullptr);
  for (TAction* x : {&a, &b, &c}) {
    x->SetActionList(&list);
    // An empty handler is enough for Execute to count as handled; without one, the run would look
    // for a target.
    x->OnExecute = [](TObject*) {};
  }
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  // c is checked first and stays in group 0, so the later checks in group 1 would show if they
  // reached beyond their group.
  c.SetChecked(true);
  a.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_TRUE(c.Checked()) << "group 0 is no group";

  c.SetAutoCheck(true);
  // c is checked at this point, so the automatic toggle leaves it unchecked.
  EXPECT_TRUE(c.Execute());
  EXPECT_FALSE(c.Checked());
  a.SetAutoCheck(true);
  // a starts unchecked. The first run checks it and unchecks b; the second leaves it checked,
  // where an action outside a group would toggle back.
  EXPECT_TRUE(a.Execute());
  EXPECT_TRUE(a.Execute());
  EXPECT_TRUE(a.Checked()) << "a group member is only checked by executing";
  EXPECT_FALSE(b.Checked());
}

TEST(ActionLinks, MenuItemFollowsTheActionAndRunsItWithItselfAsActionComponent) {
  auto action = std::make_unique<TAction>(nullptr);
  action->SetCaption("Zoom");
  action->SetImageIndex(7);
  action->SetShortCut(ShortCut('Z', TShiftState{ssCtrl}));
  action->SetChecked(true);
  auto item = std::make_unique<TMenuItem>(nullptr);
  // Linking copies the action's present state into the item at once; the changes made further down
  // arrive without another SetAction.
  item->SetAction(action.get());
  EXPECT_EQ(item->Action(), action.get());
  EXPECT_EQ(item->Caption(), "Zoom");
  EXPECT_EQ(item->ImageIndex(), 7);
  // Z is 0x5A in the low byte, and Ctrl adds 0x4000.
  EXPECT_EQ(item->ShortCut(), 0x405A);
  EXPECT_TRUE(item->Checked());
  EXPECT_TRUE(item->Enabled());

  action->SetCaption("Zoom in");
  action->SetChecked(false);
  action->SetVisible(false);
  action->SetImageIndex(8);
  EXPECT_EQ(item->Caption(), "Zoom in");
  EXPECT_FALSE(item->Checked());
  EXPECT_FALSE(item->Visible());
  EXPECT_EQ(item->ImageIndex(), 8);

  TComponent* seen = nullptr;
  int runs = 0;
  action->OnExecute = [&](TObject*) {
    // Read inside the handler, because ActionComponent is set only while the click is being run.
    seen = action->ActionComponent();
    ++runs;
  };
  item->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, item.get());
  EXPECT_EQ(action->ActionComponent(), nullptr) << "only for the time of the call";

  // A disabled action does not run; the item shows it disabled.
  action->OnUpdate = [&](TObject*) { action->SetEnabled(false); };
  item->Click();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(item->Enabled());

  // The item's own OnClick wins over the action.
  action->OnUpdate = nullptr;
  // The OnUpdate handler left the action disabled, and removing the handler does not bring Enabled
  // back.
  action->SetEnabled(true);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  item->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(runs, 1);

  // Freed first, the action leaves the item unlinked; freed first, the
  // item leaves the action without clients.
  action.reset();
  EXPECT_EQ(item->Action(), nullptr);
  // Unlinking clears the link only; the item keeps the last texts it received.
  EXPECT_EQ(item->Caption(), "Zoom in");
  auto other = std::make_unique<TAction>(nullptr);
  item->SetAction(other.get());
  EXPECT_EQ(other->ClientCount(), 1);
  item.reset();
  EXPECT_EQ(other->ClientCount(), 0);
}

TEST(ActionLinks, APopupUpdatesTheActionsOfItsItemsBeforeItShows) {
  auto action = std::make_unique<TAction>(nullptr);
  // With a handler present, the action cannot be disabled for lack of one, so only OnUpdate can
  // clear Enabled.
  action->OnExecute = [](TObject*) {};
  action->OnUpdate = [&](TObject*) { action->SetEnabled(false); };
  TPopupMenu menu(nullptr);
  auto sub = std::make_unique<TMenuItem>(nullptr);
  auto item = std::make_unique<TMenuItem>(nullptr);
  // Kept because the item is moved into its parent below, which leaves the unique pointer empty.
  TMenuItem* itemPtr = item.get();
  item->SetAction(action.get());
  sub->SetCaption("More");
  // The item sits one level down, so the update has to go through submenus and not only the top
  // level.
  sub->Add(std::move(item));
  menu.Items()->Add(std::move(sub));
  // Starts as true, so the test also fails if the hook is never called.
  bool enabledWhenShown = true;
  TPopupMenu::SetPopupHook([&](TPopupMenu*, int32_t, int32_t) { enabledWhenShown = itemPtr->Enabled(); });
  menu.Popup(0, 0);
  // The hook is shared by all popup menus and refers to locals of this test, so it is removed
  // before they go out of scope.
  TPopupMenu::SetPopupHook(nullptr);
  EXPECT_FALSE(enabledWhenShown);
}

TEST(ActionLinks, AControlLinkCarriesCaptionHintEnabledAndVisible) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* button = new TButton(form.get());
  TAction action(nullptr);
  action.SetCaption("Open");
  action.SetHint("Open a file");
  action.SetEnabled(false);
  {
    // The inner block limits the life of the link, so that the client count can be read with the
    // link alive and again after its destruction.
    TControlActionLink link(button);
    link.SetAction(&action);
    EXPECT_EQ(button->Caption(), "Open");
    EXPECT_EQ(button->Hint(), "Open a file");
    EXPECT_FALSE(button->Enabled());
    action.SetVisible(false);
    EXPECT_FALSE(button->Visible());
    int runs = 0;
    // The link was made while the action was disabled; it has to be enabled again before Execute
    // can run it.
    action.SetEnabled(true);
    action.OnExecute = [&](TObject*) {
      EXPECT_EQ(action.ActionComponent(), button);
      ++runs;
    };
    EXPECT_TRUE(link.Execute(button));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(action.ClientCount(), 1);
  }
  EXPECT_EQ(action.ClientCount(), 0);
}

TEST(ActionLinks, TheActionComponentIsForgottenWhenItIsFreedDuringTheRun) {
  TAction action(nullptr);
  // A raw pointer, since the handler deletes the item in the middle of the run and a smart pointer
  // would free it a second time.
  auto* item = new TMenuItem(nullptr);
  action.OnExecute = [&](TObject*) {
    delete item;
    // ActionComponent has to be null right after the deletion, while the handler is still running,
    // and not only once Execute returns.
    EXPECT_EQ(action.ActionComponent(), nullptr);
  };
  TMenuActionLink link(item);
  link.SetAction(&action);
  EXPECT_TRUE(link.Execute(item));
  EXPECT_EQ(action.ActionComponent(), nullptr);
}

TEST(ActionShortCuts, KeysAndModifiersPackIntoOneWord) {
  EXPECT_EQ(ShortCut('X', TShiftState{ssCtrl}), 0x4058);
  // S is 0x53, Ctrl adds 0x4000 and Alt 0x8000, together 0xC053. Shift adds 0x2000 in the next
  // case.
  EXPECT_EQ(ShortCut('S', TShiftState{ssCtrl, ssAlt}), 0xC053);
  EXPECT_EQ(ShortCut('A', TShiftState{ssShift}), 0x2041);
  // A key that does not fit into the low byte would run into the modifier bits, so the result is
  // scNone, even with Shift given.
  EXPECT_EQ(ShortCut(0x1234, TShiftState{ssShift}), scNone);
}

}  // namespace
}  // namespace varnexa
