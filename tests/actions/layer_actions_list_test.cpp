// The layer adding and layer-list actions on a viewer with a known layer
// stack: what UpdateTarget enables, what executing does to the stack, the
// undo step it leaves and the notifications that follow.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "tests/support/files.h"
#include "tests/viewer/view_layers_support.h"
#include "uikit/vxxActionsLayers.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {
namespace {

using testing::addImage;
using testing::namesOf;
using testing::stateOf;
using testing::StackState;

// The members go blue, green, red, so {255, 0, 0} is blue. Each image layer has its own pure
// colour, so one pixel read from a merged bitmap tells which layer was drawn there.
constexpr TRGB kLalBlue{255, 0, 0}, kLalGreen{0, 255, 0}, kLalRed{0, 0, 255};

// Event number 5 on layer 2 gives "E5@2". Expected entries are built by the same function, so the
// tests do not depend on the numeric values of the events.
std::string lalEvent(TVXLayerEvent Event, int32_t Layer) {
  return "E" + std::to_string(int(Event)) + "@" + std::to_string(Layer);
}

// A 40 x 30 background (L0) and three image layers above it: L1 blue 10 x 10
// at (5, 5), L2 green 12 x 8 at (15, 2), L3 red 6 x 6 at (20, 20); L2 is
// current. Automatic undo is on; the layer options are the viewer's
// defaults (user changes recorded, code changes not). The notifications are
// logged in order.
struct LalView : testing::ViewOnForm {
  LalView() : ViewOnForm(120, 90) {
    // This sets the size of layer 0, which the size and pixel checks below rely on: 40 x 30 until
    // an action crops it.
    setPattern(40, 30);
    view->GetLayer(0)->SetName("L0");
    addImage(view, 10, 10, 5, 5, kLalBlue);
    addImage(view, 12, 8, 15, 2, kLalGreen);
    addImage(view, 6, 6, 20, 20, kLalRed);
    select({2});
    view->Proc()->SetAutoUndo(true);
    view->Proc()->SetUndoLimit(10);
    // Drops whatever steps building the stack may have left, so that tests can compare UndoCount()
    // with 1 directly.
    view->Proc()->ClearAllUndo();
    // Both handlers are attached after the stack is built and selected, so the log starts empty.
    // Layer events start with 'E' and action notifications with 'A', which lets a test tell them
    // apart by the first character.
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      log.push_back(lalEvent(Event, Layer));
    };
    view->OnActionExecute = [this](TObject* Sender, TObject*, int32_t ID) {
      EXPECT_EQ(Sender, view);
      log.push_back("A" + std::to_string(ID));
    };
  }
  // Replaces the selection instead of adding to it: everything is deselected first, then the given
  // indexes are selected in order.
  void select(std::initializer_list<int32_t> Layers) {
    view->LayersDeselectAll();
    for (int32_t i : Layers) {
      int32_t idx = i;
      view->LayersSelectEx(idx, true);
    }
  }
  // Reads the whole option set, changes one item and writes the set back, so the other options
  // keep their values.
  void setOption(TVXLayerOptionsItem Option, bool On) {
    TVXLayerOptions o = view->LayerOptions();
    if (On)
      o.Include(Option);
    else
      o.Exclude(Option);
    view->SetLayerOptions(o);
  }
  bool hasOption(TVXLayerOptionsItem Option) { return view->LayerOptions().Contains(Option); }
  // The log's last entries.
  std::vector<std::string> tail(size_t N) {
    // With fewer than N entries the whole log is returned. The comparison in the test then fails
    // and prints what was there, and the iterator never moves before begin().
    if (log.size() < N) return log;
    return std::vector<std::string>(log.end() - std::ptrdiff_t(N), log.end());
  }
  std::vector<std::string> log;
};

// Returns a factory, not an action, because the table test makes each action several times: once
// without an owner and then once for every view it tries.
template <class T>
std::function<TBaseVarnexaViewAction*(TComponent*)> lalMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

using Names = std::vector<std::string>;

// One row of the table test. The callbacks run in a fixed order: disabledIn on a view of its own,
// then enabledIn before Execute on a fresh view, and check after Execute but before the undo.
struct LalCase {
  const char* name;
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  TMsgLanguageWords caption, hint;
  // Also the base of the expected notification ID: the test moves the index up by 500 and looks
  // for that number in the log.
  int32_t image;
  TShortCut shortcut;
  // Arranges a state in which the action is disabled (none: no such state
  // in this stack), and the one it runs in.
  std::function<void(LalView&)> disabledIn, enabledIn;
  // Sees the changed stack, since the undo comes later. An ASSERT in it leaves only the callback,
  // so the test's own undo checks still run.
  std::function<void(LalView&)> check;
  // The notification: the layer event (with its layer) before
  // OnActionExecute, or 'A' for OnActionExecute alone.
  char after;
  // Compared only in 'L' rows. In 'A' rows this value and eventLayer are fillers.
  TVXLayerEvent event;
  int32_t eventLayer;  // -1: the current layer after executing
  // An undo step under the automatic undo of user changes.
  bool undoStep;
};

// Builds the table from four small helpers. The rows that use the stack as the fixture leaves it
// run with L2 current.
std::vector<LalCase> lalCases() {
  // An empty std::function converts to false, which is how the test knows to skip the disabled
  // check for that row.
  auto none = std::function<void(LalView&)>();
  auto asIs = [](LalView&) {};
  // The inner lambda copies I, because it is called long after this outer call has returned.
  auto current = [](int32_t I) { return [I](LalView& f) { f.select({I}); }; };
  // Compares the full list of names from the bottom layer up, so a layer that is lost, doubled or
  // misplaced is caught by the same check.
  auto names = [](Names Expected) { return [Expected](LalView& f) { EXPECT_EQ(namesOf(f.view), Expected); }; };
  return {
      {"Merge", lalMake<TVarnexaViewLayersMerge>(), VXMsg_MergeLayers, VXMsg_MergeSelectedLayersIntoASingleLayer,
       123, 0, asIs, [](LalView& f) { f.select({1, 2}); },
       [](LalView& f) {
         // L1 and L2 become one layer, so four layers turn into three, and L3 must still be on
         // top.
         ASSERT_EQ(f.view->LayersCount(), 3);
         EXPECT_EQ(namesOf(f.view).back(), "L3");
       },
       'L', vxlAction, -1, true},
      {"MergeToBackground", lalMake<TVarnexaViewLayersMergeToBackground>(), VXMsg_MergeToBackground,
       VXMsg_MergeTheSelectedLayerWithTheBackgroundImage, 204, 0, current(0), asIs,
       [](LalView& f) {
         ASSERT_EQ(f.view->LayersCount(), 3);
         EXPECT_EQ(f.view->GetLayer(1)->Name(), "L1");
         EXPECT_EQ(f.view->GetLayer(2)->Name(), "L3");
         // L2 covers x 15 to 26 and y 2 to 9, so (16, 3) is inside it and outside L1 and L3. Green
         // there shows that L2 was drawn into the background.
         EXPECT_EQ(f.view->GetLayer(0)->GetBitmap()->GetPixels_vx24RGB(16, 3), kLalGreen);
       },
       'L', vxlAction, -1, true},
      {"MergeAll", lalMake<TVarnexaViewLayersMergeAll>(), VXMsg_MergeAllLayers,
       VXMsg_MergeAllLayersOfTheImageIntoASingleOne, 46, 0, none, asIs,
       [](LalView& f) {
         ASSERT_EQ(f.view->LayersCount(), 1);
         // L3 covers 20 to 25 in both directions, so (21, 21) must be red once everything is in
         // one bitmap.
         EXPECT_EQ(f.view->GetLayer(0)->GetBitmap()->GetPixels_vx24RGB(21, 21), kLalRed);
       },
       'L', vxlAction, -1, true},
      {"RemoveCurrent", lalMake<TVarnexaViewLayersRemoveCurrent>(), VXMsg_RemoveLayer,
       VXMsg_RemoveTheSelectedLayersFromTheImage, 45, 0, current(0), [](LalView& f) { f.select({1, 3}); },
       names({"L0", "L2"}), 'A', vxlAction, 0, true},
      {"SendToBack", lalMake<TVarnexaViewLayersMoveSendToBack>(), VXMsg_SendToBack,
       VXMsg_PositionTheSelectedLayerBehindAllOthers, 91, 0, current(0), asIs, names({"L2", "L0", "L1", "L3"}), 'A',
       vxlAction, 0, true},
      {"SendBackward", lalMake<TVarnexaViewLayersMoveSendBackward>(), VXMsg_SendBackward,
       VXMsg_MoveTheSelectedLayerBackward, 92, 0, current(0), asIs, names({"L0", "L2", "L1", "L3"}), 'A', vxlAction,
       0, true},
      {"BringForward", lalMake<TVarnexaViewLayersMoveBringForward>(), VXMsg_BringForward,
       VXMsg_MoveTheSelectedLayerForward, 93, 0, current(3), asIs, names({"L0", "L1", "L3", "L2"}), 'A', vxlAction,
       0, true},
      {"BringToFront", lalMake<TVarnexaViewLayersMoveBringToFront>(), VXMsg_BringToFront,
       VXMsg_BringTheSelectedLayerToTheFrontOfAllOthers, 94, 0, current(3), current(1),
       names({"L0", "L2", "L3", "L1"}), 'A', vxlAction, 0, true},
      {"SelectAll", lalMake<TVarnexaViewLayersSelectAll>(), VXMsg_SelectAll, VXMsg_SelectAllLayersOfTheImage, 124, 0,
       none, [](LalView& f) { f.view->GetLayer(3)->SetLocked(true); },
       [](LalView& f) {
         // Three out of a stack of four: the background is not in this count.
         EXPECT_EQ(f.view->LayersSelCount(false), 3);
         EXPECT_TRUE(f.view->GetLayer(3)->Selected()) << "locked layers too";
       },
       'L', vxlSelected, -1, false},
      {"Group", lalMake<TVarnexaViewLayersGroup>(), VXMsg_GroupLayers, VXMsg_AddSelectedLayersToASelectionGroup, 126,
       0, asIs, [](LalView& f) { f.select({1, 3}); },
       [](LalView& f) {
         // Grouped layers share one index above 0, while 0 means no group. L2 lies between the two
         // in the stack but was not selected, so it must stay at 0.
         EXPECT_GT(f.view->GetLayer(1)->GroupIndex(), 0);
         EXPECT_EQ(f.view->GetLayer(1)->GroupIndex(), f.view->GetLayer(3)->GroupIndex());
         EXPECT_EQ(f.view->GetLayer(2)->GroupIndex(), 0);
       },
       'L', vxlAction, -1, true},
      {"Ungroup", lalMake<TVarnexaViewLayersUngroup>(), VXMsg_UngroupLayers,
       VXMsg_RemoveSelectedLayersFromSelectionGroup, 127, 0, asIs,
       [](LalView& f) {
         // Ungroup needs an existing group to be enabled. The group is made before the test takes
         // its snapshot, so undoing the ungroup must bring the group back.
         f.select({1, 2});
         f.view->LayersGroup(true);
       },
       [](LalView& f) {
         EXPECT_EQ(f.view->GetLayer(1)->GroupIndex(), 0);
         EXPECT_EQ(f.view->GetLayer(2)->GroupIndex(), 0);
       },
       'L', vxlAction, -1, true},
      {"CropBackground", lalMake<TVarnexaViewLayersCropBackground>(), VXMsg_CropBackgroundToSelection,
       VXMsg_CropTheBackgroundImageToMatchSelectedLayers, 154, 0, current(0), asIs,
       [](LalView& f) {
         // The background shrinks from 40 x 30 to the 12 x 8 of the current layer L2. The resize
         // is reported for layer 0, hence the fixed eventLayer in this row.
         EXPECT_EQ(f.view->GetLayer(0)->Width(), 12);
         EXPECT_EQ(f.view->GetLayer(0)->Height(), 8);
       },
       'L', vxlResized, 0, true},
  };
}

// Every row goes through three stages: the published properties of an action without a view, the
// disabled state, and then a full run with the recording of user changes on and again with it off.
// Each stage that needs a view builds a new one, so no state passes from one to the next.
TEST(LayerListActions, EveryActionEnablesExecutesNotifiesAndRecordsUndo) {
  for (const LalCase& c : lalCases()) {
    SCOPED_TRACE(c.name);
    {
      // Without an owner nothing else would delete the action, so the unique_ptr does. Below, the
      // action is given the form as its owner instead.
      std::unique_ptr<TBaseVarnexaViewAction> a(c.make(nullptr));
      EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
      EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
      EXPECT_EQ(a->ImageIndex(), c.image);
      EXPECT_EQ(a->ShortCut(), c.shortcut);
      EXPECT_EQ(a->ActionType(), vxaButton);
    }
    if (c.disabledIn) {
      LalView f;
      // The action gets only the form; the test does not assign the view to it.
      TBaseVarnexaViewAction* a = c.make(f.form.get());
      c.disabledIn(f);
      a->Update();
      EXPECT_FALSE(a->Enabled());
    }
    for (bool userUndo : {true, false}) {
      SCOPED_TRACE(userUndo ? "user undo" : "no user undo");
      LalView f;
      TBaseVarnexaViewAction* a = c.make(f.form.get());
      // Set before Execute, because it decides whether the change leaves an undo step.
      f.setOption(loAutoUndoChangesByUser, userUndo);
      c.enabledIn(f);
      a->Update();
      EXPECT_TRUE(a->Enabled());
      // The viewer off disables every action.
      f.view->SetEnabled(false);
      a->Update();
      EXPECT_FALSE(a->Enabled());
      // No Update follows, so Execute has to work although the last Update left the action
      // disabled.
      f.view->SetEnabled(true);

      // Taken after enabledIn, so the undo is measured against the state just before Execute, not
      // against the fixture's initial stack.
      const StackState before = stateOf(f.view);
      const int32_t undoBefore = f.view->Proc()->UndoCount();
      // Shows that the notification carries the current ImageIndex and not a fixed number: Merge
      // has 123 and must report "A623".
      a->SetImageIndex(c.image + 500);
      // Drops the entries that enabledIn and the enabling of the viewer may have logged.
      f.log.clear();
      ASSERT_TRUE(a->Execute());
      const std::string id = "A" + std::to_string(c.image + 500);
      // These rows check only that the action's entry comes last; layer events before it are
      // accepted whatever they are.
      if (c.after == 'A') {
        ASSERT_FALSE(f.log.empty());
        EXPECT_EQ(f.log.back(), id);
      } else {
        // A row with -1 takes the current layer after Execute, since a merge can change which
        // index is current.
        const int32_t layer = c.eventLayer < 0 ? f.view->LayersCurrent() : c.eventLayer;
        EXPECT_EQ(f.tail(2), (std::vector<std::string>{lalEvent(c.event, layer), id}));
      }
      c.check(f);
      EXPECT_FALSE(f.hasOption(loAutoUndoChangesByCode)) << "the bracket leaves the code option as it found it";
      // Both conditions are needed for a step. Merge gives 1 with user undo and 0 without it;
      // SelectAll gives 0 in both runs.
      EXPECT_EQ(f.view->Proc()->UndoCount() - undoBefore, c.undoStep && userUndo ? 1 : 0);
      if (c.undoStep && userUndo) {
        // One undo must restore the complete state, so a change recorded in part, or spread over
        // several steps, fails here.
        f.view->Proc()->Undo(false);
        EXPECT_EQ(stateOf(f.view), before);
      }
    }
  }
}

// Here recording of code changes is on before the action runs. An action that just switched it off
// at the end would pass the table test but fail this one.
TEST(LayerListActions, BracketKeepsACodeOptionTheApplicationSet) {
  LalView f;
  f.setOption(loAutoUndoChangesByCode, true);
  auto* merge = new TVarnexaViewLayersMergeAll(f.form.get());
  ASSERT_TRUE(merge->Execute());
  EXPECT_TRUE(f.hasOption(loAutoUndoChangesByCode));
  // User and code recording are both on, yet the merge must leave one step and not one for each
  // option.
  EXPECT_EQ(f.view->Proc()->UndoCount(), 1);
}

TEST(LayerListActions, ReorderRespectsTheProtectedBackgroundAndTheLayerKind) {
  {
    // A protected background: sent to index 1, never 0.
    LalView f;
    f.setOption(loProtectBackground, true);
    // L3 starts on top, so it has to pass L2 and L1 but stop above L0.
    f.select({3});
    auto* back = new TVarnexaViewLayersMoveSendToBack(f.form.get());
    ASSERT_TRUE(back->Execute());
    EXPECT_EQ(namesOf(f.view), (Names{"L0", "L3", "L1", "L2"}));
    // At index 1 a protected background leaves nothing to send back to.
    back->Update();
    EXPECT_FALSE(back->Enabled());
  }
  {
    // A text layer at index 1 cannot go backward; an image layer there can.
    LalView f;
    auto* backward = new TVarnexaViewLayersMoveSendBackward(f.form.get());
    // Background protection is off in this view, so the image layer at index 1 may trade places
    // with L0.
    f.select({1});
    backward->Update();
    EXPECT_TRUE(backward->Enabled());
    // The text layer takes index 1 and pushes L1 up to 2, so the next select picks the new layer.
    f.view->LayersInsert(1, std::string("T"), 0, clNone, std::string(), TFontStyles{}, -1, -1);
    f.select({1});
    // Makes sure the disabled result below is about a text layer and not about L1.
    ASSERT_EQ(f.view->CurrentLayer()->Kind(), vxlkText);
    backward->Update();
    EXPECT_FALSE(backward->Enabled());
  }
}

// ---- adding layers -----------------------------------------------------------------------------

struct LalAddCase {
  const char* name;
  // Typed to the common base of the adding actions, so the test can read LayerKind() without a
  // cast.
  std::function<TVarnexaViewLayersAdd*(TComponent*)> make;
  TMsgLanguageWords caption;
  // Expected both as ImageIndex and as the ID in the notification; unlike the table test above,
  // this one does not shift it.
  int32_t image;
  TVXLayerKind kind;
};

// The counterpart of lalMake for adding actions. T must derive from TVarnexaViewLayersAdd.
template <class T>
std::function<TVarnexaViewLayersAdd*(TComponent*)> lalMakeAdd() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// Runs each adding action on a fresh stack, from its published properties through the insertion
// and notifications to the undo that removes the new layer.
TEST(LayerAddActions, EachInsertsItsKindAboveTheCurrentLayerWithOneUndoStep) {
  const LalAddCase cases[] = {
      {"Add", lalMakeAdd<TVarnexaViewLayersAdd>(), VXMsg_NewLayer, 44, vxlkImage},
      {"Image", lalMakeAdd<TVarnexaViewImageLayersAdd>(), VXMsg_NewImageLayer, 166, vxlkImage},
      {"Shape", lalMakeAdd<TVarnexaViewShapeLayersAdd>(), VXMsg_NewShapeLayer, 167, vxlkShape},
      {"Line", lalMakeAdd<TVarnexaViewLineLayersAdd>(), VXMsg_NewLineLayer, 168, vxlkLine},
      {"Polyline", lalMakeAdd<TVarnexaViewPolylineLayersAdd>(), VXMsg_NewPolylineLayer, 169, vxlkPolyline},
      {"Angle", lalMakeAdd<TVarnexaViewAngleLayersAdd>(), VXMsg_NewAngleLayer, 193, vxlkAngle},
      {"Text", lalMakeAdd<TVarnexaViewTextLayersAdd>(), VXMsg_NewTextLayer, 170, vxlkText},
  };
  for (const LalAddCase& c : cases) {
    SCOPED_TRACE(c.name);
    LalView f;
    // With this option on, an image layer first asks for a file, and this test installs no
    // replacement for the file dialog.
    f.setOption(loAutoPromptForImage, false);
    // With L1 current the new layer must land at index 2, between L1 and L2, so a layer simply put
    // on top would be noticed.
    f.select({1});
    // Gives the view a pixel selection, which the action has to clear; without it the check below
    // would prove nothing.
    f.view->Select(1, 1, 5, 5);
    TVarnexaViewLayersAdd* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
    EXPECT_EQ(a->Hint(), VXGetMsgWord(VXMsg_AddANewLayerToThisImage));
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->LayerKind(), c.kind);
    EXPECT_EQ(a->ActionType(), vxaButton);
    a->Update();
    EXPECT_TRUE(a->Enabled());
    f.log.clear();
    ASSERT_TRUE(a->Execute());
    ASSERT_EQ(f.view->LayersCount(), 5);
    TVXLayer* added = f.view->GetLayer(2);
    EXPECT_EQ(added->Kind(), c.kind);
    EXPECT_EQ(f.view->LayersCurrent(), 2);
    EXPECT_FALSE(f.view->Selected()) << "the image selection goes";
    EXPECT_EQ(f.tail(2), (std::vector<std::string>{lalEvent(vxlCreated, 2), "A" + std::to_string(c.image)}));
    EXPECT_FALSE(f.hasOption(loAutoUndoChangesByCode));
    if (c.kind == vxlkText) {
      EXPECT_EQ(dynamic_cast<TVXTextLayer*>(added)->Text(), "Double-click to edit text");
    }
    if (c.kind == vxlkShape) {
      EXPECT_EQ(dynamic_cast<TVXShapeLayer*>(added)->Shape(), vxsRectangle);
    }
    // Exactly one step although recording of code changes is off before and after the action.
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    f.view->Proc()->Undo(false);
    EXPECT_EQ(namesOf(f.view), (Names{"L0", "L1", "L2", "L3"}));
  }
}

TEST(LayerAddActions, LayerKindIsChangeableOnlyOnThePlainAction) {
  LalView f;
  f.setOption(loAutoPromptForImage, false);
  auto* shape = new TVarnexaViewShapeLayersAdd(f.form.get());
  // The call is ignored without an error on an action whose kind is fixed.
  shape->SetLayerKind(vxlkText);
  EXPECT_EQ(shape->LayerKind(), vxlkShape);
  auto* plain = new TVarnexaViewLayersAdd(f.form.get());
  plain->SetLayerKind(vxlkShape);
  EXPECT_EQ(plain->LayerKind(), vxlkShape);
  EXPECT_EQ(plain->Caption(), VXGetMsgWord(VXMsg_NewLayer));
  // Refreshing the texts must not switch the caption to the shape one, even though the kind is now
  // vxlkShape.
  plain->UpdateLanguage();
  EXPECT_EQ(plain->Caption(), VXGetMsgWord(VXMsg_NewLayer)) << "the plain action keeps its own caption";
  // The plain action adds ellipses: only the shape action has a Shape.
  ASSERT_TRUE(plain->Execute());
  EXPECT_EQ(dynamic_cast<TVXShapeLayer*>(f.view->CurrentLayer())->Shape(), vxsEllipse);
}

// ---- with the pack's dialogs replaced ----------------------------------------------------------

struct LalDialogs {
  // Grows with every file dialog in a test and is not cleared by the hook, so tests check its size
  // before reading entry 0.
  std::vector<IoFileDialogRequest> requests;
  // The file name the replacement dialog hands back; empty stands for a cancelled dialog.
  std::string answer;
  // What the new-layer dialog saw when it was made.
  std::vector<std::string> dialogTexts;
  bool throwInDialog = false;
};

// The replacement dialogs are free functions and reach the running fixture through this pointer.
// It returns a reference so that SetUp and TearDown can assign it. It is null outside a
// LayerFileActions test, and the dialog functions use it without a check.
LalDialogs*& lalDialogs() {
  static LalDialogs* current = nullptr;
  return current;
}

// Stores the request for later checks and answers at once. An empty answer returns false, which
// the actions treat as cancelled.
bool lalRunFileDialog(TVarnexaIO*, const IoFileDialogRequest& Request, std::string& FileName, int32_t& Frame) {
  lalDialogs()->requests.push_back(Request);
  FileName = lalDialogs()->answer;
  Frame = 0;
  return !FileName.empty();
}

// The layer already exists when the dialog is made, so its text can be read here. A layer of
// another kind is recorded as "?".
TForm* lalCreateLayerDialog(TComponent*, TVarnexaView* View, int32_t LayerIdx, const std::string&) {
  auto* text = dynamic_cast<TVXTextLayer*>(View->GetLayer(LayerIdx));
  lalDialogs()->dialogTexts.push_back(text != nullptr ? text->Text() : std::string("?"));
  // Thrown after the text is recorded, so the test can check dialogTexts in the failing run too.
  if (lalDialogs()->throwInDialog) throw std::runtime_error("dialog failed");
  return nullptr;  // as if cancelled
}

class LayerFileActions : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the hooks are installed, since they use the pointer as soon as a dialog is
    // requested.
    lalDialogs() = &dialogs;
    IoDialogHooks hooks;
    hooks.RunFileDialog = lalRunFileDialog;
    installIoDialogHooks(hooks);
    LayerDialogHooks layerHooks;
    layerHooks.CreateDialog = lalCreateLayerDialog;
    installLayerDialogHooks(layerHooks);
  }
  void TearDown() override {
    // Default-constructed hooks take the replacements out. The pointer is cleared after that, when
    // nothing installed uses it any more.
    installIoDialogHooks(IoDialogHooks{});
    installLayerDialogHooks(LayerDialogHooks{});
    lalDialogs() = nullptr;
  }
  LalDialogs dialogs;
  testing::TempFolder folder{"vxlayeractions"};
};

TEST_F(LayerFileActions, TheNewLayerDialogBorrowsTheGlobalDefaultsAndGivesThemBack) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The settings object is global and outlives this test, so its text is kept and put back at the
  // end.
  const std::string savedText = settings->DefaultLayerText;
  // A value different from the action's own text, so the checks can tell borrowing the default
  // from restoring it.
  settings->DefaultLayerText = "before";
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    LalView f;
    auto* a = new TVarnexaViewTextLayersAdd(f.form.get());
    a->SetUseNewLayerDialog(true);
    // Emptied for each run, so entry 0 belongs to the current one.
    dialogs.dialogTexts.clear();
    dialogs.throwInDialog = raise;
    f.log.clear();
    if (raise)
      EXPECT_THROW((void)a->Execute(), std::runtime_error);
    else
      ASSERT_TRUE(a->Execute());
    ASSERT_EQ(dialogs.dialogTexts.size(), 1u);
    EXPECT_EQ(dialogs.dialogTexts[0], "Double-click to edit text");
    EXPECT_EQ(settings->DefaultLayerText, "before");
    if (!raise) {
      EXPECT_EQ(f.view->LayersCount(), 4) << "cancelled: the dialog took its layer back";
      // The layer events of the brief insertion may be logged, but no entry may start with 'A',
      // because a cancelled action does not report itself.
      for (const std::string& entry : f.log) EXPECT_EQ(entry.front(), 'E') << "no action notification";
    }
  }
  settings->DefaultLayerText = savedText;
}

TEST_F(LayerFileActions, AnImageLayerAsksForItsFileFirst) {
  const std::string file = folder.path("layer.png");
  {
    LalView source;
    // Writes a file with sides 3 to 1, a ratio none of the fixture's layers has.
    source.setPattern(30, 10);
    source.view->IO()->SaveToFile(file);
  }
  LalView f;
  ASSERT_TRUE(f.hasOption(loAutoPromptForImage));
  auto* a = new TVarnexaViewImageLayersAdd(f.form.get());
  // Cancels the first dialog. Execute still returns true: it tells that the action ran, not that a
  // layer was added.
  dialogs.answer.clear();
  f.log.clear();
  ASSERT_TRUE(a->Execute());
  EXPECT_EQ(f.view->LayersCount(), 4) << "cancelled: nothing added";
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].ShowFormats, vxsfImagesOnly);

  dialogs.answer = file;
  ASSERT_TRUE(a->Execute());
  ASSERT_EQ(f.view->LayersCount(), 5);
  // L2 at index 2 is current, so the new layer goes to 3 and L3 moves up to 4.
  TVXLayer* added = f.view->GetLayer(3);
  EXPECT_EQ(added->Kind(), vxlkImage);
  EXPECT_EQ(added->GetBitmap()->Width(), 30);
  // Cross-multiplied to stay in integers: the layer may be scaled, but its sides must keep 30 to
  // 10. A size of 15 x 5 would give 150 on both sides.
  EXPECT_EQ(added->Width() * 10, added->Height() * 30) << "the file's aspect ratio";
  EXPECT_EQ(f.tail(2), (std::vector<std::string>{lalEvent(vxlCreated, 3), "A166"}));
}

TEST_F(LayerFileActions, AnExceptionInsideTheBracketStillRestoresTheCodeOption) {
  LalView f;
  f.setOption(loAutoPromptForImage, false);
  auto* a = new TVarnexaViewLineLayersAdd(f.form.get());
  // Replaces the fixture's logging handler and raises while the action is still adding its layer,
  // so the option can be restored only on the way out of the exception.
  f.view->OnLayerNotify = [](TObject*, int32_t, TVXLayerEvent Event) {
    if (Event == vxlCreated) throw std::runtime_error("handler failed");
  };
  EXPECT_THROW((void)a->Execute(), std::runtime_error);
  EXPECT_FALSE(f.hasOption(loAutoUndoChangesByCode));
  EXPECT_TRUE(f.hasOption(loAutoUndoChangesByUser));
}

// The file a view wrote, read into a fresh view: its pixel at (x, y).
TRGB lalFilePixel(const std::string& File, int32_t x, int32_t y, int32_t& Width) {
  testing::ViewOnForm check(120, 90);
  // A failed load returns a default TRGB and leaves Width as it was, so callers set it to 0
  // beforehand. Only x is checked against the image; y must be a valid row.
  if (!check.view->IO()->LoadFromFile(File)) return TRGB{};
  Width = check.view->OwnBitmap()->Width();
  return x < Width ? check.view->OwnBitmap()->GetPixels_vx24RGB(x, y) : TRGB{};
}

TEST_F(LayerFileActions, SaveMergesSeveralLayersOnlyForFormatsWithoutLayers) {
  const std::string flat = folder.path("flat.png");
  const std::string layered = folder.path("stack.psd");
  LalView f;
  // The background current: what the front end saves by itself is the
  // background alone.
  f.select({0});
  auto* saveAs = new TVarnexaViewLayersPromptToSave(f.form.get());
  EXPECT_EQ(saveAs->Caption(), VXGetMsgWord(VXMsg_SaveAs) + "...");
  EXPECT_EQ(saveAs->ShortCut(), TShortCut(scCtrl | scAlt | 'S'));
  EXPECT_TRUE(saveAs->AutoSaveMerged());
  saveAs->SetDialogTitle("Where");
  // Makes the request carry 26 as LimitToFileType too; the save and open actions that do not set
  // it send -1.
  saveAs->SetLockToVXN(true);
  f.view->SetModified(true);
  dialogs.answer.clear();
  f.log.clear();
  // True even though the dialog was cancelled; the empty log and the modified flag show that
  // nothing was saved.
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_TRUE(f.log.empty()) << "cancelled: no notification";
  EXPECT_TRUE(f.view->Modified());
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_TRUE(dialogs.requests[0].Save);
  EXPECT_EQ(dialogs.requests[0].Title, "Where");
  EXPECT_EQ(dialogs.requests[0].DefaultFilter, 26);
  EXPECT_EQ(dialogs.requests[0].LimitToFileType, 26);
  EXPECT_EQ(dialogs.requests[0].ShowFormats, vxsfLayerFormatsPriority);
  EXPECT_TRUE(dialogs.requests[0].OverwritePrompt);

  // The merged image is written by a copy of the view; the front end's own
  // save takes the name into its parameters.
  struct Route {
    std::string file;
    bool autoMerged;
    // The expected result: merging needs both AutoSaveMerged and a format without layers. Of the
    // three routes only the PNG with the option on is merged; the PSD is not, despite the option.
    bool merged;
  };
  for (const Route& r : {Route{flat, true, true}, Route{flat, false, false}, Route{layered, true, false}}) {
    SCOPED_TRACE(r.file + (r.autoMerged ? " auto-merged" : ""));
    saveAs->SetAutoSaveMerged(r.autoMerged);
    dialogs.answer = r.file;
    f.view->SetModified(true);
    // Cleared for each route, so a name found afterwards was put there by this save. After a
    // merged save it must still be empty.
    f.view->IO()->Params()->FileName.clear();
    f.log.clear();
    ASSERT_TRUE(saveAs->Execute());
    EXPECT_EQ(f.view->IO()->Params()->FileName, r.merged ? std::string() : r.file);
    // The whole log is compared: saving reports the action alone and raises no layer event, even
    // when it merges.
    EXPECT_EQ(f.log, (std::vector<std::string>{"A9"}));
    EXPECT_EQ(saveAs->Filename(), r.file);
    EXPECT_FALSE(f.view->Modified());
    if (r.file == flat) {
      int32_t width = 0;
      // At (21, 21) L3 covers the background. A merged file is red there, and a file of the
      // background alone shows the pattern.
      const TRGB pixel = lalFilePixel(r.file, 21, 21, width);
      EXPECT_EQ(width, 40);
      EXPECT_EQ(pixel, r.merged ? kLalRed : testing::patternPixel(21, 21)) << "merged: the red layer shows";
    }
  }

  // A save that fails without raising: still modified, the last name kept.
  dialogs.answer = folder.path("flat.nef");
  f.view->SetModified(true);
  // Execute returns true for a failed save as well, so an application has to look at Modified() or
  // Filename() for the outcome.
  ASSERT_TRUE(saveAs->Execute());
  EXPECT_TRUE(f.view->Modified());
  // The name from the last route, the PSD, which was the last save that worked.
  EXPECT_EQ(saveAs->Filename(), layered);
}

TEST_F(LayerFileActions, SaveNeedsAFileNameAndAsksForNone) {
  const std::string file = folder.path("named.png");
  LalView f;
  auto* save = new TVarnexaViewLayersSave(f.form.get());
  EXPECT_EQ(save->Caption(), VXGetMsgWord(VXMSG_SAVE));
  EXPECT_EQ(save->ShortCut(), TShortCut(scCtrl | 'S'));
  EXPECT_TRUE(save->EnableOnlyWhenChanged());
  f.view->SetModified(true);
  save->Update();
  EXPECT_FALSE(save->Enabled()) << "never loaded or saved: no file name";

  // Setting the name directly stands in for an earlier load or save; the action asks only whether
  // there is one.
  f.view->IO()->Params()->FileName = file;
  f.view->SetModified(false);
  save->Update();
  EXPECT_FALSE(save->Enabled());
  save->SetEnableOnlyWhenChanged(false);
  save->Update();
  EXPECT_TRUE(save->Enabled()) << "a file name is enough without EnableOnlyWhenChanged";
  save->SetEnableOnlyWhenChanged(true);
  f.view->SetModified(true);
  save->Update();
  ASSERT_TRUE(save->Enabled());
  f.log.clear();
  ASSERT_TRUE(save->Execute());
  EXPECT_TRUE(dialogs.requests.empty()) << "no dialog for a named image";
  EXPECT_EQ(f.log, (std::vector<std::string>{"A8"}));
  EXPECT_EQ(save->Filename(), file);
  EXPECT_FALSE(f.view->Modified());
  int32_t width = 0;
  // Red from L3 although L2 is current: the plain save also merges the stack for a PNG.
  EXPECT_EQ(lalFilePixel(file, 21, 21, width), kLalRed);

  // Called without a name (as an application may), it asks.
  f.view->IO()->Params()->FileName.clear();
  dialogs.answer.clear();
  // Calls the action's work directly. Without a file name Update would disable the action, so this
  // path is reached only by such a call.
  save->ExecuteTarget(f.view);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].DefaultFilter, 26);
  EXPECT_EQ(dialogs.requests[0].LimitToFileType, -1);
  EXPECT_EQ(dialogs.requests[0].Title, "");
}

TEST_F(LayerFileActions, OpenLoadsTheChosenFileAndClearsUndoOnlyWhenItLoaded) {
  const std::string file = folder.path("open.png");
  {
    testing::ViewOnForm source(120, 90);
    source.setPattern(30, 20);
    source.view->IO()->SaveToFile(file);
  }
  LalView f;
  auto* open = new TVarnexaViewLayersPromptToOpen(f.form.get());
  EXPECT_EQ(open->Caption(), VXGetMsgWord(VXMsg_OpenFile) + "...");
  EXPECT_EQ(open->ShortCut(), TShortCut(scCtrl | 'O'));
  open->SetDialogTitle("Pick");
  // Puts one step in the list by hand, so the test can see when opening clears it.
  f.view->Proc()->SaveUndo("step", vxuLayer, true, 0);
  ASSERT_EQ(f.view->Proc()->UndoCount(), 1);

  dialogs.answer.clear();
  f.log.clear();
  // A cancelled dialog again returns true and must leave no notification.
  ASSERT_TRUE(open->Execute());
  EXPECT_TRUE(f.log.empty());
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_FALSE(dialogs.requests[0].Save);
  EXPECT_EQ(dialogs.requests[0].Title, "Pick");
  EXPECT_EQ(dialogs.requests[0].DefaultFilter, 26);
  EXPECT_EQ(dialogs.requests[0].LimitToFileType, -1);
  EXPECT_EQ(dialogs.requests[0].ShowFormats, vxsfLayerFormatsPriority);

  // A file that does not load keeps the undo list and the last name.
  dialogs.answer = folder.write("bad.png", std::string("not an image"));
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(f.view->Proc()->UndoCount(), 1);
  EXPECT_EQ(open->Filename(), "");

  dialogs.answer = file;
  f.log.clear();
  ASSERT_TRUE(open->Execute());
  // The chosen file is 30 wide and the fixture's background 40, so the width shows that the image
  // was replaced.
  EXPECT_EQ(f.view->OwnBitmap()->Width(), 30);
  EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
  EXPECT_EQ(open->Filename(), file);
  // The layer event comes first and the action's own entry last, as with the layer actions above.
  EXPECT_EQ(f.tail(2), (std::vector<std::string>{lalEvent(vxlAction, f.view->LayersCurrent()), "A7"}));
}

}  // namespace
}  // namespace varnexa
