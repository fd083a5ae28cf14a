// The viewer action base: binding, enabling, the shared operations and the
// language change.

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "procfront/proc_component.h"
#include "tests/support/event_loop.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/vxxActions.h"
#include "vect/varnexa_vect.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::processPending;
using testing::ViewOnForm;

// Opens the protected operations to the tests.
class ProbeViewAction : public TBaseVarnexaViewAction {
public:
  explicit ProbeViewAction(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {}
  using TBaseVXViewAction::BeginAutoUndoByCode;
  using TBaseVXViewAction::DoActionExecute;
  using TBaseVXViewAction::DoLayerActionExecute;
  using TBaseVXViewAction::EndAutoUndoByCode;
  using TBaseVXViewAction::GetTargetView;
  using TBaseVXViewAction::SaveLayerUndo;
  using TBaseVXViewAction::TargetFirstSelectedLayer;
  using TBaseVXViewAction::TargetHasImage;
  using TBaseVXViewAction::TargetSelectedLayerCount;
  // Each call replaces all four requirements at once, so a test that passes a single true checks
  // that requirement alone, with nothing left over from the step before.
  void require(bool Image, bool Base, bool Sel, bool SelLayer) {
    fRequireImage = Image;
    fRequireBaseImage = Base;
    fRequireSelection = Sel;
    fRequireSelectedLayer = SelLayer;
  }
  // Forwarding to DoActionExecute is what makes a dispatched Execute visible to the tests: it
  // raises the viewer's OnActionExecute. An override that only counted would leave the dispatch
  // test without a notification.
  void ExecuteTarget(TObject* Target) override {
    ++runs;
    DoActionExecute(Target);
  }
  int runs = 0;
};

// A concrete action of the pattern: words from the table.
class ProbeWordAction : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // The words are set here because a later language change only replaces them. A virtual call in a
  // constructor resolves to this class's own override, so a class derived from this one would have
  // to call its own UpdateLanguage again.
  explicit ProbeWordAction(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) { UpdateLanguage(); }
  void UpdateLanguage() override {
    SetCaption(VXGetMsgWord(VXMsg_ZoomIn));
    SetHint(VXGetMsgWord(VXMsg_DisplayTheImageLarger));
  }
};

TEST(ViewActionBase, ConstructionDefaults) {
  ProbeViewAction a(nullptr);
  EXPECT_EQ(a.Caption(), "Varnexa Action");
  EXPECT_EQ(a.ActionType(), vxaButton);
  EXPECT_FALSE(a.DisableIfNoHandler());
  EXPECT_FALSE(a.RequiresFocus());
  EXPECT_EQ(a.VarnexaView(), nullptr);
  EXPECT_FALSE(a.AutoCheck());
  EXPECT_EQ(a.GroupIndex(), 0);
}

// The two lookups treat a wrong target differently. HandlesTarget answers false for null, a button
// or the form, while GetTargetView passes null through and raises EInvalidCast for a component
// that is no viewer. Code that converts a target should therefore have asked HandlesTarget first.
TEST(ViewActionBase, UnboundAcceptsEveryViewerAndNothingElse) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* view = new TVarnexaView(form.get());
  auto* vect = new TVarnexaVect(form.get());
  auto* button = new TButton(form.get());
  ProbeViewAction a(nullptr);
  EXPECT_TRUE(a.HandlesTarget(view));
  EXPECT_TRUE(a.HandlesTarget(vect));
  EXPECT_FALSE(a.HandlesTarget(nullptr));
  EXPECT_FALSE(a.HandlesTarget(button));
  EXPECT_FALSE(a.HandlesTarget(form.get()));
  EXPECT_EQ(a.GetTargetView(nullptr), nullptr);
  EXPECT_EQ(a.GetTargetView(vect), vect);
  EXPECT_THROW(a.GetTargetView(button), EInvalidCast);
}

TEST(ViewActionBase, BoundIgnoresOtherViewersAndRequiresFocusFollowsItsOwn) {
  ViewOnForm f(120, 80);
  auto* other = new TVarnexaView(f.form.get());
  other->SetParent(f.form.get());
  other->SetBounds(0, 90, 60, 40);
  auto* a = new ProbeViewAction(f.form.get());
  a->SetVarnexaView(f.view);
  EXPECT_TRUE(a->HandlesTarget(f.view));
  EXPECT_FALSE(a->HandlesTarget(other));

  f.form->Show();
  // Keyboard focus needs an active window, so the form is shown and activated before either viewer
  // asks for focus.
  QApplication::setActiveWindow(static_cast<QWidget*>(detail::controlWidget(f.form.get())));
  processPending();
  other->SetFocus();
  // Focus changes arrive through the event loop. The wait is bounded, and the assertion stops the
  // test here, since the checks below mean nothing while the focus is elsewhere.
  ASSERT_TRUE(processEventsUntil([&] { return other->Focused(); }, 2000));
  EXPECT_FALSE(a->HandlesTarget(other)) << "a focused other viewer is still another viewer";
  // Binding and focus are separate conditions. The bound viewer is refused while the other one has
  // the focus, and accepted once it has the focus itself.
  a->SetRequiresFocus(true);
  EXPECT_FALSE(a->HandlesTarget(f.view));
  f.view->SetFocus();
  ASSERT_TRUE(processEventsUntil([&] { return f.view->Focused(); }, 2000));
  EXPECT_TRUE(a->HandlesTarget(f.view));

  // Through the dispatch the bound viewer runs the action although the
  // other one comes first in the form.
  a->SetRequiresFocus(false);
  // With the flag off again and the focus on the other viewer, only the binding can steer the
  // dispatch to f.view.
  other->SetFocus();
  ASSERT_TRUE(processEventsUntil([&] { return other->Focused(); }, 2000));
  int ids = 0;
  TObject* sender = nullptr;
  // Execute reaches this handler through ExecuteTarget and DoActionExecute. The count must be
  // exactly one, so a second notification for the same run would show up as well.
  f.view->OnActionExecute = [&](TObject* Sender, TObject*, int32_t) {
    sender = Sender;
    ++ids;
  };
  other->OnActionExecute = [&](TObject*, TObject*, int32_t) { ADD_FAILURE() << "ran on the other viewer"; };
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(ids, 1);
  EXPECT_EQ(sender, f.view);
}

TEST(ViewActionBase, RequireFlagsAndADisabledViewer) {
  ViewOnForm f(60, 40);
  ProbeViewAction a(nullptr);
  EXPECT_FALSE(a.BaseEnabled(nullptr)) << "no viewer disables";
  EXPECT_TRUE(a.BaseEnabled(f.view));

  // With no requirement set, only the viewer's own enabled state can decide the result.
  a.require(false, false, false, false);
  f.view->SetEnabled(false);
  EXPECT_FALSE(a.BaseEnabled(f.view)) << "a disabled viewer disables every action";
  f.view->SetEnabled(true);

  // A new viewer shows nothing: the emptiness test disables.
  a.require(true, false, false, false);
  EXPECT_FALSE(a.BaseEnabled(f.view));

  f.setPattern(30, 20);
  f.view->SetSelectionBase(vxsbBitmap);
  a.require(true, false, false, false);
  EXPECT_TRUE(a.BaseEnabled(f.view));
  // With a single layer the image and base image requirements agree. They part further down, where
  // an empty layer becomes the current one.
  a.require(false, true, false, false);
  EXPECT_TRUE(a.BaseEnabled(f.view));
  a.require(false, false, true, false);
  EXPECT_FALSE(a.BaseEnabled(f.view));
  f.view->Select(2, 2, 10, 10);
  ASSERT_TRUE(f.view->Selected());
  EXPECT_TRUE(a.BaseEnabled(f.view));
  f.view->SetEnabled(false);
  EXPECT_FALSE(a.BaseEnabled(f.view));
  f.view->SetEnabled(true);
  // The selection is dropped so that it cannot influence the layer checks that follow.
  f.view->Deselect();

  // An empty layer current: the emptiness test says empty, layer 0 holds
  // the image.
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 5, 5));
  f.view->SetLayersCurrent(1);
  // A fresh layer counts as modified; a blank unmodified one is empty.
  f.view->SetModified(false);
  ASSERT_TRUE(f.view->IsEmpty2());
  // Now the two requirements differ: the current layer 1 is empty, so the image requirement
  // disables, while layer 0 still satisfies the base image requirement. The second argument of
  // TargetHasImage makes the same choice, true for layer 0 and false for the current layer.
  a.require(true, false, false, false);
  EXPECT_FALSE(a.BaseEnabled(f.view));
  a.require(false, true, false, false);
  EXPECT_TRUE(a.BaseEnabled(f.view));
  EXPECT_TRUE(a.TargetHasImage(f.view, true));
  EXPECT_FALSE(a.TargetHasImage(f.view, false));

  a.require(false, false, false, true);
  // The expectation comes from the viewer's own count instead of a fixed number, so the check
  // holds whichever layers adding and switching left selected.
  EXPECT_EQ(a.BaseEnabled(f.view), f.view->LayersSelCount(true) > 0);
  EXPECT_EQ(a.TargetSelectedLayerCount(f.view, true), f.view->LayersSelCount(true));
  EXPECT_EQ(a.TargetFirstSelectedLayer(f.view), f.view->FirstSelectedLayer());
  f.view->SetEnabled(false);
  // A disabled viewer reports no selected layers and a null first layer, so code that uses the
  // first layer has to cope with null.
  EXPECT_EQ(a.TargetSelectedLayerCount(f.view, true), 0);
  EXPECT_EQ(a.TargetFirstSelectedLayer(f.view), nullptr);
}

// Begin adds the code option only where the user option is on, and End removes only what Begin
// added. Rows three and four look the same between the calls, both options on, yet end
// differently. End therefore cannot decide from the viewer's options; the action has to remember
// whether it added the option.
TEST(ViewActionBase, AutoUndoBracketInItsThreeCases) {
  ViewOnForm f(40, 30);
  ProbeViewAction a(nullptr);
  struct Case {
    bool user, code;
    bool codeBetween, codeAfter;
  };
  const Case cases[] = {
      {false, false, false, false},
      {false, true, true, true},
      {true, true, true, true},
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    // The option set is read, changed and written back, so the options this test does not name
    // keep their values.
    TVXLayerOptions o = f.view->LayerOptions();
    if (c.user) o.Include(loAutoUndoChangesByUser); else o.Exclude(loAutoUndoChangesByUser);
    if (c.code) o.Include(loAutoUndoChangesByCode); else o.Exclude(loAutoUndoChangesByCode);
    f.view->SetLayerOptions(o);
    a.BeginAutoUndoByCode(f.view);
    EXPECT_EQ(f.view->LayerOptions().Contains(loAutoUndoChangesByCode), c.codeBetween) << c.user << c.code;
    a.EndAutoUndoByCode(f.view);
    EXPECT_EQ(f.view->LayerOptions().Contains(loAutoUndoChangesByCode), c.codeAfter) << c.user << c.code;
    EXPECT_EQ(f.view->LayerOptions().Contains(loAutoUndoChangesByUser), c.user);
  }
}

// Saving needs three conditions together: auto undo, the user option and an enabled viewer. The
// first row meets them all, and each other row switches off exactly one, so a dropped condition
// shows up in its own row.
TEST(ViewActionBase, SaveLayerUndoOnlyWithAutoUndoAndTheUserOption) {
  ViewOnForm f(40, 30);
  f.setPattern(20, 20);
  ProbeViewAction a(nullptr);
  TVarnexaProc* proc = f.view->Proc();
  proc->ClearAllUndo();
  struct Case {
    bool autoUndo, user, enabled;
    bool saves;
  };
  const Case cases[] = {
      {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
  for (const Case& c : cases) {
    // Without clearing, the step saved by the first row would still be counted in the rows that
    // must save nothing.
    proc->ClearAllUndo();
    proc->SetAutoUndo(c.autoUndo);
    TVXLayerOptions o = f.view->LayerOptions();
    if (c.user) o.Include(loAutoUndoChangesByUser); else o.Exclude(loAutoUndoChangesByUser);
    f.view->SetLayerOptions(o);
    f.view->SetEnabled(c.enabled);
    a.SaveLayerUndo(f.view, "Step", vxuLayer, 3);
    f.view->SetEnabled(true);
    EXPECT_EQ(proc->UndoCount() > 0, c.saves) << c.autoUndo << c.user << c.enabled;
    if (c.saves) {
      EXPECT_EQ(proc->GetUndoCaptions(0), "Step");
    }
  }
}

TEST(ViewActionBase, NotificationsCarryTheCurrentImageIndexAndTheLayerEventComesFirst) {
  ViewOnForm f(40, 30);
  f.setPattern(20, 20);
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 5, 5));
  f.view->SetLayersCurrent(1);
  ProbeViewAction a(nullptr);
  a.SetImageIndex(24);
  std::vector<std::string> log;
  f.view->OnLayerNotify = [&](TObject*, int32_t Layer, TVXLayerEvent Event) {
    // Other layer events are left out, so the log holds only those that an action raised.
    if (Event == vxlAction) log.push_back("layer " + std::to_string(Layer));
  };
  f.view->OnActionExecute = [&](TObject* Sender, TObject* Action, int32_t ID) {
    EXPECT_EQ(Sender, f.view);
    EXPECT_EQ(Action, &a);
    log.push_back("id " + std::to_string(ID));
  };
  a.DoActionExecute(f.view);
  a.SetImageIndex(99);
  // Layer -1 stands for the current layer, so this call logs "layer 1" and then "id 99", while the
  // explicit 0 below logs "layer 0". The index is read at the time of the call, which is why 24
  // appears only in the first entry. The two calls on the disabled viewer add nothing.
  a.DoLayerActionExecute(f.view, vxlAction, -1);
  a.DoLayerActionExecute(f.view, vxlAction, 0);
  f.view->SetEnabled(false);
  a.DoActionExecute(f.view);
  a.DoLayerActionExecute(f.view, vxlAction, -1);
  EXPECT_EQ(log, (std::vector<std::string>{"id 24", "layer 1", "id 99", "layer 0", "id 99"}));
}

TEST(ViewActionBase, DestroyingEitherSideFirstLeavesNothingBehind) {
  auto form = std::make_unique<TForm>(nullptr);
  // This viewer belongs to the form and outlives all the blocks below, so it can serve as a live
  // target after the local viewer has gone.
  auto* second = new TVarnexaView(form.get());
  {
    auto view = std::make_unique<TVarnexaView>(nullptr);
    auto action = std::make_unique<ProbeViewAction>(nullptr);
    action->SetVarnexaView(view.get());
    view.reset();
    EXPECT_EQ(action->VarnexaView(), nullptr);
    EXPECT_TRUE(action->HandlesTarget(second)) << "unbound again, it takes any viewer";
  }
  {
    auto view = std::make_unique<TVarnexaView>(nullptr);
    auto action = std::make_unique<ProbeViewAction>(nullptr);
    action->SetVarnexaView(second);
    // Binding twice means the action has been linked to two viewers. Its end has to undo the link
    // to the current one, because that viewer is destroyed after it.
    action->SetVarnexaView(view.get());
    action.reset();
    view.reset();  // a stale link would be used here
  }
  {
    // The replaced viewer's later end does not unbind the action.
    auto view = std::make_unique<TVarnexaView>(nullptr);
    auto action = std::make_unique<ProbeViewAction>(nullptr);
    action->SetVarnexaView(view.get());
    action->SetVarnexaView(second);
    view.reset();
    EXPECT_EQ(action->VarnexaView(), second);
  }
}

TEST(ViewActionBase, MouseStepDirectionSplitsAControlAtHalfItsHeight) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(100, 100, 200, 100);
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 10, 40, 22);
  form->Show();
  processPending();
  TMenuItem item(nullptr);
  EXPECT_EQ(VXMouseStepDirection(&item), 0);
  EXPECT_EQ(VXMouseStepDirection(nullptr), 0);
  for (int32_t y = 0; y < 22; ++y) {
    // The button is 22 high, so the split lies at 11: client rows 0 to 10 give 1 and rows 11 to 21
    // give -1. The cursor is placed in screen coordinates, hence the conversion.
    const TPoint screen = button->ClientToScreen(TPoint{5, y});
    QCursor::setPos(screen.X, screen.Y);
    processPending();
    EXPECT_EQ(VXMouseStepDirection(button), y <= 10 ? 1 : -1) << "y " << y;
  }
}

TEST(ViewActionBase, ALanguageChangeReCaptionsActionsOwnedByAFormAndByItsActionList) {
  TVXVarnexaGlobalSettings& settings = *VXGetGlobalSettings();
  const TMsgLanguage before = settings.MsgLanguage();
  settings.SetMsgLanguage(msEnglish);
  auto* form = new TForm(Application());
  auto* list = new TActionList(form);
  // The two ways of ownership are both covered: this action belongs to the form and is merely
  // listed in the action list, while the next two belong to the list itself.
  auto* open = new TVarnexaViewPromptToOpen(form);
  open->SetActionList(list);
  auto* zoom = new TVarnexaViewZoomIn(list);
  auto* probe = new ProbeWordAction(list);
  const std::string english = open->Caption();
  ASSERT_EQ(english, VXGetMsgWord(VXMsg_OpenFile) + "...");
  settings.SetMsgLanguage(msGerman);
  // This check keeps the next ones from passing on an unchanged word: the German caption has to
  // differ from the English one.
  EXPECT_NE(open->Caption(), english);
  EXPECT_EQ(open->Caption(), VXGetMsgWord(VXMsg_OpenFile) + "...");
  EXPECT_EQ(open->Hint(), VXGetMsgWord(VXMsg_LoadAnImageFromFile));
  EXPECT_EQ(zoom->Caption(), VXGetMsgWord(VXMsg_ZoomIn));
  EXPECT_EQ(probe->Caption(), VXGetMsgWord(VXMsg_ZoomIn));
  // The language is a global setting, so it is put back for the tests that follow. The form is
  // still alive, which makes the way back a second language change to check.
  settings.SetMsgLanguage(before);
  EXPECT_EQ(open->Caption(), VXGetMsgWord(VXMsg_OpenFile) + "...");
  delete form;
}

// Here one viewer plays two parts, the bound viewer and the component that invokes the action.
// Clearing the invoking component after the run must not also cancel the notice that tells the
// action of the bound viewer's end.
TEST(ViewActionBase, ABoundViewerInvokingItsOwnActionStaysGuarded) {
  auto view = std::make_unique<TVarnexaView>(nullptr);
  auto action = std::make_unique<ProbeViewAction>(nullptr);
  action->SetVarnexaView(view.get());
  TControlActionLink link(view.get());
  link.SetAction(action.get());
  (void)link.Execute(view.get());
  EXPECT_EQ(action->ActionComponent(), nullptr);
  // The link is detached while action and viewer are both alive, so the viewer's end below tests
  // the binding alone.
  link.SetAction(nullptr);
  view.reset();
  EXPECT_EQ(action->VarnexaView(), nullptr) << "the viewer's end still reached the action";
}

}  // namespace
}  // namespace varnexa
