// The layer mouse-mode and alignment actions on a viewer with a known layer
// stack: what UpdateTarget enables and checks, which modes and layer boxes
// executing leaves, the undo step of an alignment and the notifications.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/word_lookup.h"
#include "tests/viewer/view_layers_support.h"
#include "uikit/vxxActionsLayers.h"

namespace varnexa {
namespace {

using testing::addImage;
using testing::stateOf;
using testing::ViewOnForm;

// A view with three image layers above the background (1: 5,5 10x10;
// 2: 15,2 12x8; 3: 20,20 6x6), its notifications recorded in order.
struct LamView : ViewOnForm {
  // The layer handlers go in last, so the log starts without the events of building the stack.
  // addImage takes width and height before the position: 12, 8, 15, 2 is layer 2 at 15,2 with 12x8
  // pixels.
  LamView() : ViewOnForm(120, 90) {
    setPattern(60, 40);
    view->GetLayer(0)->SetName("L0");
    addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
    addImage(view, 12, 8, 15, 2, TRGB{0, 255, 0});
    addImage(view, 6, 6, 20, 20, TRGB{255, 0, 0});
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      log.push_back("L" + std::to_string(Layer) + ":" + std::to_string(int(Event)));
    };
    view->OnActionExecute = [this](TObject*, TObject*, int32_t ID) { log.push_back("A" + std::to_string(ID)); };
  }
  // Clears the selection of every layer, the background included, before selecting the given ones.
  // The first index becomes the current layer, which is the one the notifications of the alignment
  // test name. The list must not be empty, as its first element is read unconditionally.
  void select(std::initializer_list<int32_t> Indices) {
    for (int32_t i = 0; i < view->LayersCount(); ++i) view->GetLayer(i)->SetSelected(false);
    view->SetLayersCurrent(*Indices.begin());
    for (int32_t i : Indices) view->GetLayer(i)->SetSelected(true);
  }
  // Sets the general and the layer modes in one call, so a test begins from a known pair whatever
  // earlier executions left on.
  void modes(TVXMouseInteractGeneral General, TVXMouseInteractLayers Layers) {
    view->SetMouseInteractEx(General, Layers, true);
  }
  // Reads the whole option set, changes one flag and writes the set back, so the other layer
  // options survive.
  void rotationGrip(bool On) {
    TVXLayerOptions o = view->LayerOptions();
    if (On)
      o.Include(loShowRotationGrip);
    else
      o.Exclude(loShowRotationGrip);
    view->SetLayerOptions(o);
  }
  // Both handlers write here, so the order between layer notifications and the executed action is
  // visible. Tests clear it just before executing, to compare the full list.
  std::vector<std::string> log;
};

// Must build the same text as the OnLayerNotify handler of LamView; a change of format in one
// place alone breaks the log comparison in the alignment test.
std::string lamEvent(int32_t Layer, TVXLayerEvent Event) {
  return "L" + std::to_string(Layer) + ":" + std::to_string(int(Event));
}

// These modes are what the edit action switches on as its own, and what the image, shape and text
// creation rows list as their extra.
const TVXMouseInteractLayers kLamMoveResizeRotate{mlMoveLayers, mlResizeLayers, mlRotateLayers};

// ---- mouse modes ----------------------------------------------------------------------------------

struct LamModeCase {
  const char* name;
  // A factory instead of an instance, because each row runs on a new view and the test needs two
  // separate actions of the same class on it.
  std::function<TVarnexaViewMouseInteractLayers*(TComponent*)> make;
  TMsgLanguageWords caption, hint;
  // Also the number the viewer reports on execution: image 141 is logged as "A141".
  int32_t image;
  // The edit row stands for three modes but names just mlMoveLayers; the test recognises that row
  // by this value and widens the expectation.
  TVXMouseInteractLayerItems mode;
  // What AllowEditing adds to the mode.
  TVXMouseInteractLayers extra;
};

// Hides the concrete class behind the common base pointer, so that rows for different classes fit
// one vector.
template <class T>
std::function<TVarnexaViewMouseInteractLayers*(TComponent*)> lamMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

std::vector<LamModeCase> lamModeCases() {
  // The extra of the edit row and of the three click-created kinds, while the kinds drawn by
  // dragging take the move, resize and rotate set. The test executes with extras for the edit and
  // shape rows; for the others the field is not checked.
  const TVXMouseInteractLayers points{mlEditLayerPoints};
  return {
      {"EditLayers", lamMake<TVarnexaViewMouseEditLayers>(), VXMsg_EditLayers,
       VXMsg_UseTheMouseToMoveResizeAndRotateLayers, 188, mlMoveLayers, points},
      {"CreateImage", lamMake<TVarnexaViewMouseCreateImageLayers>(), VXMsg_AddImageLayers,
       VXMsg_ClickAndDragToCreateAnImageLayer, 141, mlCreateImageLayers, kLamMoveResizeRotate},
      {"CreateShape", lamMake<TVarnexaViewMouseCreateShapeLayers>(), VXMsg_AddShapeLayers,
       VXMsg_ClickAndDragToCreateAShapeLayer, 142, mlCreateShapeLayers, kLamMoveResizeRotate},
      {"CreateText", lamMake<TVarnexaViewMouseCreateTextLayers>(), VXMsg_AddTextLayers,
       VXMsg_ClickAndDragToCreateATextLayer, 145, mlCreateTextLayers, kLamMoveResizeRotate},
      {"ClickCreateLine", lamMake<TVarnexaViewMouseClickCreateLineLayers>(), VXMsg_AddLineLayers,
       VXMsg_ClickAndDragToCreateALineLayer, 143, mlClickCreateLineLayers, points},
      {"ClickCreatePolyline", lamMake<TVarnexaViewMouseClickCreatePolylineLayers>(), VXMsg_AddPolylineLayers,
       VXMsg_ClickMultiplePointsToCreateAPolylineLayer, 144, mlClickCreatePolylineLayers, points},
      {"ClickCreateAngle", lamMake<TVarnexaViewMouseClickCreateAngleLayers>(), VXMsg_AddAngleLayers,
       VXMsg_ClickThreePointsToCreateAnAngleLayer, 82, mlClickCreateAngleLayers, points},
  };
}

TEST(LayerMouseModeActions, EveryModeSwitchesOnAndOffAndChecksFromTheViewer) {
  for (const LamModeCase& c : lamModeCases()) {
    SCOPED_TRACE(c.name);
    // A new view per row, since modes, options and log entries would otherwise carry over from one
    // class to the next.
    LamView f;
    TVarnexaViewMouseInteractLayers* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
    EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->ActionType(), vxaRadioButton);
    EXPECT_FALSE(a->Exclusive());
    // For the edit row the expected own modes are moving, resizing and rotating together; for a
    // creation row they are the single mode of the row.
    const bool edit = c.mode == mlMoveLayers;
    const TVXMouseInteractLayers own = edit ? kLamMoveResizeRotate : TVXMouseInteractLayers{c.mode};

    // Starts with zoom and scroll on and no layer mode, so that switching on has something to
    // remove and switching off has a known state to return to.
    f.modes(TVXMouseInteractGeneral{miZoom, miScroll}, TVXMouseInteractLayers());
    a->Update();
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(a->Checked());

    // On: the own modes, zooming and scrolling go for the editing modes.
    f.log.clear();
    ASSERT_TRUE(a->Execute());
    // The comparison covers the full log: switching a mode sends the execution entry and no layer
    // notification.
    EXPECT_EQ(f.log, (std::vector<std::string>{"A" + std::to_string(c.image)}));
    // On sets the operator means "is contained in", so the viewer may hold further modes without
    // failing here.
    EXPECT_TRUE(own <= f.view->MouseInteractLayers());
    if (edit) {
      EXPECT_FALSE(f.view->MouseInteract().Contains(miZoom));
      EXPECT_FALSE(f.view->MouseInteract().Contains(miScroll));
    }
    // Checked is worked out by the update from the viewer's modes, so it has to run after each
    // change before the property is read.
    a->Update();
    EXPECT_TRUE(a->Checked());
    // A disabled viewer disables the action; its modes are still read.
    f.view->SetEnabled(false);
    a->Update();
    EXPECT_FALSE(a->Enabled());
    EXPECT_TRUE(a->Checked());
    f.view->SetEnabled(true);

    // Off: nothing left, so zoom and scroll come back.
    ASSERT_TRUE(a->Execute());
    EXPECT_TRUE(f.view->MouseInteractLayers().Empty());
    EXPECT_EQ(f.view->MouseInteract(), (TVXMouseInteractGeneral{miZoom, miScroll}));
    a->Update();
    EXPECT_FALSE(a->Checked());

    // With AllowEditing the extra modes come on together.
    TVarnexaViewMouseInteractLayers* b = c.make(f.form.get());
    // Each cast matches one class: the edit action has its own switch for points, the shape action
    // the general one. The other rows pass both casts by and are not executed again. The first
    // action was just switched off, so this one starts from empty layer modes.
    if (auto* e = dynamic_cast<TVarnexaViewMouseEditLayers*>(b)) e->SetAllowPointEditing(true);
    if (auto* e = dynamic_cast<TVarnexaViewMouseCreateShapeLayers*>(b)) e->SetAllowEditing(true);
    if (edit || c.mode == mlCreateShapeLayers) {
      ASSERT_TRUE(b->Execute());
      EXPECT_TRUE(c.extra <= f.view->MouseInteractLayers());
      b->Update();
      // Point editing makes the plain editing mode read as off.
      EXPECT_EQ(b->Checked(), !edit);
    }
  }
  // No viewer: unchecked and disabled.
  TVarnexaViewMouseCreateTextLayers lone(nullptr);
  lone.UpdateTarget(nullptr);
  EXPECT_FALSE(lone.Enabled());
  EXPECT_FALSE(lone.Checked());
}

TEST(LayerMouseModeActions, CreateExSetsTheExtraModesOfTheClassAsked) {
  LamView f;
  // The template argument picks the class and the flag becomes AllowEditing. For a line the extra
  // is point editing, so the viewer must end with mlClickCreateLineLayers and mlEditLayerPoints.
  auto* line = TVarnexaViewMouseInteractLayers::CreateEx<TVarnexaViewMouseClickCreateLineLayers>(f.form.get(), true);
  EXPECT_TRUE(line->AllowEditing());
  // 143 is the line row's image, which shows that the constructor of the requested class ran.
  EXPECT_EQ(line->ImageIndex(), 143);
  ASSERT_TRUE(line->Execute());
  EXPECT_TRUE(f.view->MouseInteractLayers().Contains(mlClickCreateLineLayers));
  EXPECT_TRUE(f.view->MouseInteractLayers().Contains(mlEditLayerPoints));
  auto* plain = TVarnexaViewMouseInteractLayers::CreateEx<TVarnexaViewMouseCreateTextLayers>(f.form.get(), false);
  EXPECT_FALSE(plain->AllowEditing());
}

TEST(LayerMouseModeActions, AnotherCreationModeReplacesTheActiveOneAndKeepsEditingModes) {
  // Runs with and without the rotation grip, as that option decides whether rotating survives the
  // change of mode.
  for (bool grip : {true, false}) {
    SCOPED_TRACE(grip);
    LamView f;
    f.rotationGrip(grip);
    auto* text = new TVarnexaViewMouseCreateTextLayers(f.form.get());
    auto* shape = new TVarnexaViewMouseCreateShapeLayers(f.form.get());
    f.modes(TVXMouseInteractGeneral(), kLamMoveResizeRotate + TVXMouseInteractLayers{mlCreateTextLayers});
    text->Update();
    // A precondition: if text creation did not read as on here, its being unchecked later would
    // prove nothing.
    ASSERT_TRUE(text->Checked());
    ASSERT_TRUE(shape->Execute());
    // This test does not set AllowEditing on the shape action; moving and resizing are expected
    // because they were on before. Rotating follows the grip: kept with it, gone without it.
    const TVXMouseInteractLayers m = f.view->MouseInteractLayers();
    EXPECT_TRUE(m.Contains(mlCreateShapeLayers));
    EXPECT_FALSE(m.Contains(mlCreateTextLayers));
    EXPECT_TRUE(m.Contains(mlMoveLayers));
    EXPECT_TRUE(m.Contains(mlResizeLayers));
    EXPECT_EQ(m.Contains(mlRotateLayers), grip);
    // Both actions are updated again because each one reads the shared viewer modes for itself;
    // executing one does not by itself refresh the other in this test.
    text->Update();
    shape->Update();
    EXPECT_FALSE(text->Checked());
    EXPECT_TRUE(shape->Checked());
  }
}

TEST(LayerMouseModeActions, WithoutTheRotationGripTheExtraModesLoseRotatingForGood) {
  LamView f;
  auto* shape = new TVarnexaViewMouseCreateShapeLayers(f.form.get());
  shape->SetAllowEditing(true);
  f.rotationGrip(false);
  ASSERT_TRUE(shape->Execute());
  // Compared for equality, not containment, so a leftover mlRotateLayers would fail.
  EXPECT_EQ(f.view->MouseInteractLayers(),
            (TVXMouseInteractLayers{mlCreateShapeLayers, mlMoveLayers, mlResizeLayers}));
  // The second execution switches the mode off, so that the last one below switches it on again.
  ASSERT_TRUE(shape->Execute());
  // The grip back: the action's own extra modes stay without rotating.
  f.rotationGrip(true);
  // The layer modes are emptied first: whatever comes on next can stem from the action's own extra
  // set alone, not from modes already on the viewer.
  f.modes(TVXMouseInteractGeneral{miZoom}, TVXMouseInteractLayers());
  ASSERT_TRUE(shape->Execute());
  EXPECT_FALSE(f.view->MouseInteractLayers().Contains(mlRotateLayers));
}

TEST(LayerMouseModeActions, ExclusiveClearsEveryOtherModeAndZoom) {
  LamView f;
  auto* shape = new TVarnexaViewMouseCreateShapeLayers(f.form.get());
  shape->SetExclusive(true);
  // Moving and point editing are on beforehand, so the equality below shows that both were removed
  // and not merely absent.
  f.modes(TVXMouseInteractGeneral{miZoom, miScroll}, TVXMouseInteractLayers{mlMoveLayers, mlEditLayerPoints});
  ASSERT_TRUE(shape->Execute());
  EXPECT_EQ(f.view->MouseInteractLayers(), TVXMouseInteractLayers{mlCreateShapeLayers});
  EXPECT_FALSE(f.view->MouseInteract().Contains(miZoom));
  EXPECT_FALSE(f.view->MouseInteract().Contains(miScroll));

  // Not exclusive, the editing modes stay and the image modes are kept to
  // the zooming ones.
  LamView g;
  // A second view keeps the result of the exclusive action out of this half. Here mlMoveLayers was
  // on before and must stand beside mlCreateTextLayers afterwards.
  auto* text = new TVarnexaViewMouseCreateTextLayers(g.form.get());
  g.modes(TVXMouseInteractGeneral{miMovingScroll}, TVXMouseInteractLayers{mlMoveLayers});
  ASSERT_TRUE(text->Execute());
  EXPECT_TRUE(g.view->MouseInteractLayers().Contains(mlMoveLayers));
  EXPECT_TRUE(g.view->MouseInteractLayers().Contains(mlCreateTextLayers));
}

TEST(LayerMouseModeActions, ImageLayerCreationSetsThePromptOptionsBothWays) {
  LamView f;
  auto* image = new TVarnexaViewMouseCreateImageLayers(f.form.get());
  EXPECT_TRUE(image->PromptForImage());
  // Reads the viewer's options anew at each call, so one lambda serves the checks before and after
  // every execution.
  auto has = [&](TVXLayerOptionsItem o) { return f.view->LayerOptions().Contains(o); };
  image->SetPromptForImage(false);
  // The first pass switches the mode on and the second switches it off; both options must be off
  // after either. That leaves the mode off, so the execution after the loop switches it on with
  // prompting allowed.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(image->Execute());
    EXPECT_FALSE(has(loAutoPromptForImage));
    EXPECT_FALSE(has(loAutoTextEditing));
  }
  image->SetPromptForImage(true);
  ASSERT_TRUE(image->Execute());
  EXPECT_TRUE(has(loAutoPromptForImage));
  EXPECT_TRUE(has(loAutoTextEditing));
}

TEST(LayerMouseModeActions, EditLayersReadsOffWhileACreationModeIsOn) {
  LamView f;
  auto* edit = new TVarnexaViewMouseEditLayers(f.form.get());
  f.modes(TVXMouseInteractGeneral(), kLamMoveResizeRotate);
  edit->Update();
  EXPECT_TRUE(edit->Checked());
  f.modes(TVXMouseInteractGeneral(), kLamMoveResizeRotate + TVXMouseInteractLayers{mlCreateShapeLayers});
  // Makes sure the viewer accepted creation together with editing; otherwise the unchecked state
  // below would have another cause.
  ASSERT_TRUE(f.view->MouseInteractLayers().Contains(mlCreateShapeLayers));
  edit->Update();
  EXPECT_FALSE(edit->Checked());
  // Executed then, it switches the creation mode off and leaves editing on.
  ASSERT_TRUE(edit->Execute());
  // Equality shows both halves: the creation mode is gone and none of the three editing modes went
  // with it.
  EXPECT_EQ(f.view->MouseInteractLayers(), kLamMoveResizeRotate);
  edit->Update();
  EXPECT_TRUE(edit->Checked());
}

// ---- alignment ------------------------------------------------------------------------------------

struct LamAlignCase {
  const char* name;
  std::function<TVarnexaViewLayersAlign*(TComponent*)> make;
  TMsgLanguageWords caption, hint;
  // The number logged as "A" plus this value after the layer notification.
  int32_t image;
  // vxlMoved for the edge and centre alignments, vxlResized for the two that match a size.
  TVXLayerEvent event;
  // Checked on layers 1 and 3 after aligning them.
  std::function<void(TVXLayer*, TVXLayer*)> check;
};

// A counterpart of lamMake for the alignment base class, which the other function's return type
// cannot hold.
template <class T>
std::function<TVarnexaViewLayersAlign*(TComponent*)> lamAlignMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

std::vector<LamAlignCase> lamAlignCases() {
  // Layer 1 spans 5 to 15 on both axes and layer 3 spans 20 to 26. Layer 2 is not selected but
  // would give other results if counted: top 2, right 27, width 12. Centres are compared as twice
  // the position plus the size, which avoids halves: before aligning that is 2*5+10 = 20 against
  // 2*20+6 = 46.
  return {
      {"LeftEdges", lamAlignMake<TVarnexaViewLayersAlignLeftEdges>(), VXMsg_AlignLeftEdges,
       VXMsg_AlignSelectedLayersToTheEdgeOfTheLeftmostLayer, 146, vxlMoved,
       [](TVXLayer* a, TVXLayer* b) {
         EXPECT_EQ(a->PosX(), 5);
         EXPECT_EQ(b->PosX(), 5);
         // The vertical position must stay at 20, since this alignment moves along the horizontal
         // axis only.
         EXPECT_EQ(b->PosY(), 20);
       }},
      {"RightEdges", lamAlignMake<TVarnexaViewLayersAlignRightEdges>(), VXMsg_AlignRightEdges,
       VXMsg_AlignSelectedLayersToTheEdgeOfTheRightmostLayer, 147, vxlMoved,
       [](TVXLayer* a, TVXLayer* b) {
         // The target is max(5+10, 20+6) = 26, so layer 1 moves to 16 and layer 3 stays.
         EXPECT_EQ(a->PosX() + a->Width(), 26);
         EXPECT_EQ(b->PosX() + b->Width(), 26);
       }},
      {"TopEdges", lamAlignMake<TVarnexaViewLayersAlignTopEdges>(), VXMsg_AlignTopEdges,
       VXMsg_AlignSelectedLayersToTheEdgeOfTheTopmostLayer, 148, vxlMoved,
       [](TVXLayer* a, TVXLayer* b) {
         // min(5, 20) = 5; the unselected layer 2 at 2 does not count.
         EXPECT_EQ(a->PosY(), 5);
         EXPECT_EQ(b->PosY(), 5);
       }},
      {"BottomEdges", lamAlignMake<TVarnexaViewLayersAlignBottomEdges>(), VXMsg_AlignBottomEdges,
       VXMsg_AlignSelectedLayersToTheEdgeOfTheBottommostLayer, 149, vxlMoved,
       [](TVXLayer* a, TVXLayer* b) {
         EXPECT_EQ(a->PosY() + a->Height(), 26);
         EXPECT_EQ(b->PosY() + b->Height(), 26);
       }},
      {"HorizontalCenters", lamAlignMake<TVarnexaViewLayersAlignHorizontalCenters>(), VXMsg_AlignHorizontalCenters,
       VXMsg_AlignSelectedLayersToHaveTheSameHorizontalCenter, 150, vxlMoved,
       // On one horizontal line: the same middle height.
       [](TVXLayer* a, TVXLayer* b) { EXPECT_EQ(2 * a->PosY() + a->Height(), 2 * b->PosY() + b->Height()); }},
      {"VerticalCenters", lamAlignMake<TVarnexaViewLayersAlignVerticalCenters>(), VXMsg_AlignVerticalCenters,
       VXMsg_AlignSelectedLayersToHaveTheSameVerticalCenter, 151, vxlMoved,
       [](TVXLayer* a, TVXLayer* b) { EXPECT_EQ(2 * a->PosX() + a->Width(), 2 * b->PosX() + b->Width()); }},
      {"MatchWidth", lamAlignMake<TVarnexaViewLayersMatchWidth>(), VXMsg_MatchWidth,
       VXMsg_ResizeAllSelectedLayersToTheWidthOfTheWidestLayer, 152, vxlResized,
       [](TVXLayer* a, TVXLayer* b) {
         // max(10, 6) = 10: layer 3 grows, and the 12 of the unselected layer 2 is ignored.
         EXPECT_EQ(a->Width(), 10);
         EXPECT_EQ(b->Width(), 10);
       }},
      {"MatchHeight", lamAlignMake<TVarnexaViewLayersMatchHeight>(), VXMsg_MatchHeight,
       VXMsg_ResizeAllSelectedLayersToTheHeightOfTheTallestLayer, 153, vxlResized,
       [](TVXLayer* a, TVXLayer* b) {
         EXPECT_EQ(a->Height(), 10);
         EXPECT_EQ(b->Height(), 10);
       }},
  };
}

TEST(LayerAlignActions, EveryAlignmentNeedsTwoLayersAlignsThemAndUndoes) {
  for (const LamAlignCase& c : lamAlignCases()) {
    SCOPED_TRACE(c.name);
    LamView f;
    // Needed for the step count below; the last test shows that a viewer option must allow the
    // step as well.
    f.view->Proc()->SetAutoUndo(true);
    TVarnexaViewLayersAlign* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
    EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->ActionType(), vxaButton);
    f.select({1});
    a->Update();
    EXPECT_FALSE(a->Enabled()) << "one selected layer";
    f.select({1, 3});
    a->Update();
    ASSERT_TRUE(a->Enabled());

    // Taken after selecting, directly before the execution, so that the undo is compared with
    // exactly the state it should bring back.
    const testing::StackState before = stateOf(f.view);
    const TVXLayerOptions options = f.view->LayerOptions();
    // A baseline instead of zero, because preparing the view may have left steps of its own.
    const int32_t steps = f.view->Proc()->UndoCount();
    f.log.clear();
    ASSERT_TRUE(a->Execute());
    c.check(f.view->GetLayer(1), f.view->GetLayer(3));
    // One notification for the whole alignment, naming layer 1, although two layers take part; the
    // action's own entry follows it.
    EXPECT_EQ(f.log, (std::vector<std::string>{lamEvent(1, c.event), "A" + std::to_string(c.image)}));
    // One undo step in the bracket, and the options as they were.
    EXPECT_EQ(f.view->LayerOptions(), options);
    // Stops the row here on a wrong count, so that the undo below takes back the alignment and not
    // some earlier step.
    ASSERT_EQ(f.view->Proc()->UndoCount(), steps + 1);
    f.view->Proc()->Undo(true);
    EXPECT_EQ(stateOf(f.view), before);
  }
}

TEST(LayerAlignActions, NoUndoStepWhileTheViewerRecordsNoUserChanges) {
  LamView f;
  f.view->Proc()->SetAutoUndo(true);
  // Automatic undo stays on in the processor, so the missing step can be put down to the excluded
  // viewer option alone.
  TVXLayerOptions o = f.view->LayerOptions();
  o.Exclude(loAutoUndoChangesByUser);
  f.view->SetLayerOptions(o);
  f.select({1, 2, 3});
  auto* a = new TVarnexaViewLayersAlignTopEdges(f.form.get());
  const int32_t steps = f.view->Proc()->UndoCount();
  ASSERT_TRUE(a->Execute());
  // With layer 2 selected as well the top edge is min(5, 2, 20) = 2. The alignment works in full;
  // just the undo step is absent.
  EXPECT_EQ(f.view->GetLayer(3)->PosY(), 2);
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps);
  EXPECT_EQ(f.view->LayerOptions(), o);
}

}  // namespace
}  // namespace varnexa
