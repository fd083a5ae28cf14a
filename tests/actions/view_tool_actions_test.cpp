// The viewer tool actions on a viewer in a known state: what UpdateTarget
// enables and checks, the modes and tool settings executing sets and
// restores, and the notification that follows.

#include <gtest/gtest.h>

#include <QtGui/QCursor>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/shape_layer.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/viewer/view_test_support.h"
#include "uikit/vxxActions.h"
#include "viewer/clone_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::processPending;
using testing::ViewOnForm;
using Modes = TVXMouseInteractGeneral;
using LayerModes = TVXMouseInteractLayers;

// A view of 160 x 120 client pixels, empty or with an image, in the zoom
// and scroll modes, recording its OnActionExecute IDs and layer events.
struct VtaView : ViewOnForm {
  // The handlers capture `this`, so a VtaView has to stay where it was built; copying or moving
  // one would leave them logging into the old object. They are hooked up after the modes are set,
  // and the log holds what happens from there on.
  explicit VtaView(bool Image) : ViewOnForm(160, 120) {
    if (Image) setPattern(60, 40);
    view->SetMouseInteract(Modes{miZoom, miScroll});
    view->SetMouseInteractLayers(LayerModes());
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      // Layer events other than vxlAction are dropped, so tests can compare the whole log without
      // listing them. The text is "L" plus the layer index, "L0" for index 0.
      if (Event == vxlAction) log.push_back("L" + std::to_string(Layer));
    };
    view->OnActionExecute = [this](TObject* Sender, TObject*, int32_t ID) {
      EXPECT_EQ(Sender, view);
      log.push_back("A" + std::to_string(ID));
    };
  }
  // Both handlers append here, so the order of entries also shows whether a layer event came
  // before or after the action notification.
  std::vector<std::string> log;
};

// Text for failure messages: the numeric value of each set mode followed by a comma, or an empty
// string for no modes. A mode outside miZoom..miSmoothZoom would not be printed.
std::string vtaModes(TVarnexaView* View) {
  std::string s;
  for (int i = miZoom; i <= miSmoothZoom; ++i)
    if (View->MouseInteract().Contains(TVXMouseInteractItems(i))) s += std::to_string(i) + ",";
  return s;
}

// One row of the table that EveryModeAndToggleSwitchesOnAndBack runs through. A row holds both the
// inputs (factory, starting modes) and the expected results, so a new tool needs a new row and no
// new test code.
struct VtaCase {
  const char* name;
  // Gets the owner as argument, because the same row is built once without an owner and twice on a
  // form.
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  TMsgLanguageWords caption, hint;
  // The default ImageIndex. It is also the base of the ID expected in OnActionExecute, which the
  // test shifts by 500.
  int32_t image;
  TVXActionType type;
  // Whether Update should leave the action enabled when the viewer holds no image.
  bool onEmpty;
  // Modes before the first execution (zoom and scroll when empty), what
  // the first execution set, and the modes after the second.
  Modes start;
  // Does its own EXPECTs on the viewer. It runs straight after the first Execute, before the next
  // Update, so it sees what Execute itself set.
  std::function<void(TVarnexaView*)> switchedOn;
  Modes restored;
};

// Wraps the constructor of T as a factory. With a null owner the caller must delete the result;
// the tests that pass a form leave it to that owner.
template <class T>
std::function<TBaseVarnexaViewAction*(TComponent*)> vtaMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// Checks that the mode is present, not that it is alone, because some modes keep others beside
// them, as measuring keeps zoom.
std::function<void(TVarnexaView*)> vtaModeOn(TVXMouseInteractItems Mode) {
  return [Mode](TVarnexaView* v) { EXPECT_TRUE(v->MouseInteract().Contains(Mode)) << vtaModes(v); };
}

// Stricter than vtaModeOn: the brush mode must be the sole mode. The four brush actions end in the
// same mode and differ by fill, so the fill is what tells them apart here.
std::function<void(TVarnexaView*)> vtaBrushOn(TVXBrushFill Fill) {
  return [Fill](TVarnexaView* v) {
    EXPECT_EQ(v->MouseInteract(), Modes{miBrushTool});
    EXPECT_EQ(v->BrushTool()->BrushFill(), Fill);
    EXPECT_EQ(v->BrushTool()->BrushShape(), vxcsCircle);
  };
}

// The retouch counterpart of vtaBrushOn: one shared mode, with the RetouchMode telling smudge,
// blur and the others apart.
std::function<void(TVarnexaView*)> vtaRetouchOn(TVXRetouchMode Mode) {
  return [Mode](TVarnexaView* v) {
    EXPECT_EQ(v->MouseInteract(), Modes{miRetouchTool});
    EXPECT_EQ(v->RetouchTool()->RetouchMode(), Mode);
  };
}

std::vector<VtaCase> vtaCases() {
  const Modes zs{miZoom, miScroll};
  // Builds a radio-button row that starts from zoom and scroll. The default for `restored` spells
  // the set out again because a default argument cannot use the local `zs`.
  auto mode = [&](const char* name, auto make, TMsgLanguageWords c, TMsgLanguageWords h, int32_t image,
                  TVXMouseInteractItems m, bool onEmpty = true, Modes restored = Modes{miZoom, miScroll}) {
    return VtaCase{name, make, c, h, image, vxaRadioButton, onEmpty, zs, vtaModeOn(m), restored};
  };
  // Builds a checkbox row. Every toggle is expected to be disabled without an image and to return
  // to exactly zoom and scroll, so those values are fixed here and not passed in.
  auto toggle = [&](const char* name, auto make, TMsgLanguageWords c, TMsgLanguageWords h, int32_t image,
                    std::function<void(TVarnexaView*)> on) {
    return VtaCase{name, make, c, h, image, vxaCheckbox, false, zs, on, zs};
  };
  return {
      mode("Select", vtaMake<TVarnexaViewMouseSelect>(), VXMsg_RectangularSelect,
           VXMsg_SelectARectangularAreaOfYourImage, 53, miSelect),
      mode("SelectCircle", vtaMake<TVarnexaViewMouseSelectCircle>(), VXMsg_CircularSelect,
           VXMsg_SelectACircularAreaOfYourImage, 54, miSelectCircle),
      mode("SelectLasso", vtaMake<TVarnexaViewMouseSelectLasso>(), VXMsg_LassoSelect,
           VXMsg_PerformAnIrregularSelectionOfYourImageByDraggingTheMouse, 55, miSelectLasso),
      mode("MagicWand", vtaMake<TVarnexaViewMouseSelectMagicWand>(), VXMsg_SelectByColor,
           VXMsg_SelectAPortionOfYourImageOfASimilarColor, 56, miSelectMagicWand),
      mode("SelectPolygon", vtaMake<TVarnexaViewMouseSelectPolygon>(), VXMsg_PolygonSelect,
           VXMsg_PerformAnIrregularSelectionOfYourImageByClickingTheMouse, 57, miSelectPolygon),
      // Switched on from selecting; switched off it leaves no mode at all.
      {"ZoomAndScroll", vtaMake<TVarnexaViewMouseZoomAndScroll>(), VXMsg_ZoomAndScroll, VXMsg_ZoomAndScroll, 187,
       vxaRadioButton, true, Modes{miSelect},
       [](TVarnexaView* v) { EXPECT_EQ(v->MouseInteract(), (Modes{miZoom, miScroll})); }, Modes()},
      mode("ColorFill", vtaMake<TVarnexaViewColorFillTool>(), VXMsg_FloodFill,
           VXMsg_ClickToReplaceTheColorOfAnAreaWithANewColor, 67, miColorFill, false),
      mode("ColorPicker", vtaMake<TVarnexaViewMouseColorPicker>(), VXMsg_ColorPicker,
           VXMsg_ClickTheImageToSelectAColor, 69, miColorPicker),
      // Measuring keeps zoom beside it, so switched off it leaves zoom.
      mode("MeasureLength", vtaMake<TVarnexaViewMouseMeasureLength>(), VXMsg_MeasureLength,
           VXMsg_MeasureTheDistanceBetweenTwoPoints, 184, miMeasureLength, true, Modes{miZoom}),
      mode("MeasureRect", vtaMake<TVarnexaViewMouseMeasureRect>(), VXMsg_MeasureArea,
           VXMsg_MeasureARectangularArea, 185, miMeasureRect, true, Modes{miZoom}),
      mode("MeasureEllipse", vtaMake<TVarnexaViewMouseMeasureEllipse>(), VXMsg_MeasureEllipse,
           VXMsg_MeasureACircularArea, 186, miMeasureEllipse, true, Modes{miZoom}),
      mode("MeasureAngle", vtaMake<TVarnexaViewMouseMeasureAngle>(), VXMsg_MeasureAngle,
           VXMsg_MeasureAnAngleByClickingThreePoints, 191, miMeasureAngle),
      toggle("Brush", vtaMake<TVarnexaViewBrushTool>(), VXMsg_PaintBrush, VXMsg_PaintOntoTheImage, 176,
             vtaBrushOn(vxbfSolid)),
      toggle("Spray", vtaMake<TVarnexaViewSprayTool>(), VXMsg_SprayCan, VXMsg_SprayOntoTheImage, 177,
             vtaBrushOn(vxbfTexturedSpray)),
      toggle("Eraser", vtaMake<TVarnexaViewEraserTool>(), VXMsg_Eraser, VXMsg_UseTheMouseToEraseTheImage, 182,
             vtaBrushOn(vxbfEraser)),
      toggle("BackgroundEraser", vtaMake<TVarnexaViewBackgroundEraserTool>(), VXMsg_EraseBackground,
             VXMsg_PaintTheBackgroundAreaOfTheImageToEraseIt, 216, vtaBrushOn(vxbfSmartEraser)),
      toggle("Smudge", vtaMake<TVarnexaViewSmudgeTool>(), VXMsg_Smudge, VXMsg_UseMouseToSmudgeTheImage, 218,
             vtaRetouchOn(vxrmSmudge)),
      toggle("Blur", vtaMake<TVarnexaViewBlurTool>(), VXMsg_BLUR, VXMsg_UseMouseToBlurTheImage, 219,
             vtaRetouchOn(vxrmBlur)),
      toggle("MotionBlur", vtaMake<TVarnexaViewMotionBlurTool>(), VXMsg_MOTIONBLUR,
             VXMsg_UseMouseToAddMotionBlurTheImage, 220, vtaRetouchOn(vxrmMotionBlur)),
      toggle("Smooth", vtaMake<TVarnexaViewSmoothTool>(), VXMsg_Smooth, VXMsg_UseMouseToSmoothTheImage, 221,
             vtaRetouchOn(vxrmSmooth)),
      toggle("Pixelize", vtaMake<TVarnexaViewPixelizeTool>(), VXMsg_Pixelize, VXMsg_UseMouseToPixelizeTheImage, 222,
             vtaRetouchOn(vxrmPixelize)),
      toggle("Brightness", vtaMake<TVarnexaViewBrightnessTool>(), VXMSG_BRIGHTNESS,
             VXMsg_UseMouseToBrightenTheImage, 223, vtaRetouchOn(vxrmBrightness)),
      toggle("Clone", vtaMake<TVarnexaViewCloneTool>(), VXMsg_CloneBrushTool,
             VXMsg_CloneContentFromOneAreaOfTheImageToAnother, 175,
             [](TVarnexaView* v) { EXPECT_EQ(v->MouseInteract(), Modes{miCloneTool}); }),
      toggle("Rotate", vtaMake<TVarnexaViewRotateTool>(), VXMsg_DragToRotate, VXMsg_DragTheImageToFreelyRotate, 178,
             [](TVarnexaView* v) {
               // No background colour is set on the action in this table, and the tool is then
               // expected to hold -1. The guide-line test covers an explicit colour.
               EXPECT_EQ(v->MouseInteract(), Modes{miRotateTool});
               EXPECT_EQ(v->RotateTool()->BackgroundColor(), -1);
             }),
  };
}

// Each row goes through three stages: the constructed defaults without a form, Enabled on an empty
// viewer, then a full on, disabled, on, off round on an image. For "Select" the modes go from zoom
// and scroll to a set with miSelect and back, and the log ends as "A553", "A553".
TEST(ViewToolActions, EveryModeAndToggleSwitchesOnAndBack) {
  for (const VtaCase& c : vtaCases()) {
    SCOPED_TRACE(c.name);
    {
      // No owner and no viewer, so the words, image and type must come from the constructor alone.
      // The unique_ptr deletes the action, since no form does.
      std::unique_ptr<TBaseVarnexaViewAction> a(c.make(nullptr));
      EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
      // The zoom-and-scroll hint joins two words (its own test).
      if (c.image != 187) {
        EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
      }
      EXPECT_EQ(a->ImageIndex(), c.image);
      EXPECT_EQ(a->ActionType(), c.type);
      // Execute is not expected to flip Checked by itself; the checks below therefore call Update
      // before they read it.
      EXPECT_FALSE(a->AutoCheck());
      EXPECT_EQ(a->GroupIndex(), 0);
    }
    {
      VtaView empty(false);
      // No viewer is assigned to the action: the owner form is all it is given to find one by.
      TBaseVarnexaViewAction* a = c.make(empty.form.get());
      a->Update();
      EXPECT_EQ(a->Enabled(), c.onEmpty);
    }
    VtaView f(true);
    TBaseVarnexaViewAction* a = c.make(f.form.get());
    // Replaces the modes VtaView set up. This matters for ZoomAndScroll, which must start from
    // miSelect, as it would otherwise begin in its own switched-on state and fail the unchecked
    // test below.
    f.view->SetMouseInteract(c.start);
    a->Update();
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(a->Checked());
    // Moves the image index off its default to show that the reported ID follows the current
    // value: 53 becomes 553, logged as "A553".
    a->SetImageIndex(c.image + 500);
    ASSERT_TRUE(a->Execute());
    c.switchedOn(f.view);
    a->Update();
    EXPECT_TRUE(a->Checked()) << vtaModes(f.view);
    // A disabled viewer disables every action; the radio modes keep showing
    // its mode, the toggles are unchecked.
    f.view->SetEnabled(false);
    a->Update();
    EXPECT_FALSE(a->Enabled());
    // For a radio row this expects true and for a checkbox row false, although the viewer's mode
    // has not changed in either case.
    EXPECT_EQ(a->Checked(), c.type == vxaRadioButton);
    f.view->SetEnabled(true);
    // Refreshes the action after the viewer is enabled again, so the second Execute starts from an
    // enabled, checked action and switches it off.
    a->Update();
    ASSERT_TRUE(a->Execute());
    // An exact comparison: "MeasureLength" must leave zoom alone, without the scroll it started
    // with, and "ZoomAndScroll" must leave an empty set.
    EXPECT_EQ(f.view->MouseInteract(), c.restored) << vtaModes(f.view);
    a->Update();
    EXPECT_FALSE(a->Checked());
    const std::string id = "A" + std::to_string(c.image + 500);
    // One entry per Execute and nothing else, so neither the Update calls nor the disabling may
    // log, and these tools must raise no vxlAction.
    EXPECT_EQ(f.log, (std::vector<std::string>{id, id}));
  }
}

TEST(ViewToolActions, ZoomAndScrollHintJoinsTwoWords) {
  TVarnexaViewMouseZoomAndScroll a(nullptr);
  EXPECT_EQ(a.Hint(), VXGetMsgWord(VXMsg_LeftClickTheImageToZoomInRightClickToZoomOut) + ". " +
                          VXGetMsgWord(VXMsg_ClickTheImageAndDragTheMouseToScroll));
}

TEST(ViewToolActions, ASelectionModeClearsTheLayerEditModesAndExclusiveClearsEverything) {
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive);
    VtaView f(true);
    // miMovingScroll is the mode that separates the two rounds: it survives a normal switch and is
    // dropped by an exclusive one, while miScroll goes in both.
    f.view->SetMouseInteract(Modes{miZoom, miMovingScroll});
    // VtaView starts with no layer modes, so they are filled here; otherwise the Empty check at
    // the end would prove nothing.
    f.view->SetMouseInteractLayers(LayerModes{mlMoveLayers, mlResizeLayers, mlRotateLayers});
    auto* select = new TVarnexaViewMouseSelect(f.form.get());
    select->SetExclusive(exclusive);
    ASSERT_TRUE(select->Execute());
    EXPECT_TRUE(f.view->MouseInteract().Contains(miSelect));
    EXPECT_FALSE(f.view->MouseInteract().Contains(miScroll));
    EXPECT_EQ(f.view->MouseInteract().Contains(miMovingScroll), !exclusive) << vtaModes(f.view);
    EXPECT_TRUE(f.view->MouseInteractLayers().Empty());
  }
  // Zoom and scroll switched on from moving scroll leaves moving scroll off.
  VtaView f(true);
  f.view->SetMouseInteract(Modes{miMovingScroll});
  auto* zoom = new TVarnexaViewMouseZoomAndScroll(f.form.get());
  // Moving scroll alone does not count as zoom and scroll, so the action shows unchecked and
  // Execute switches it on, not off.
  zoom->Update();
  EXPECT_FALSE(zoom->Checked());
  ASSERT_TRUE(zoom->Execute());
  EXPECT_EQ(f.view->MouseInteract(), (Modes{miZoom, miScroll}));
}

TEST(ViewToolActions, BrushesShareOneToolAndRestoreWhatTheyFound) {
  VtaView f(true);
  auto* brush = new TVarnexaViewBrushTool(f.form.get());
  auto* spray = new TVarnexaViewSprayTool(f.form.get());
  auto* eraser = new TVarnexaViewEraserTool(f.form.get());
  // A value chosen before any brush runs, so that an action overwriting the opacity would show up
  // in the checks below.
  f.view->BrushTool()->SetEraserOpacity(0.25);
  // Checked is brought up to date by Update, so all three actions are refreshed together before
  // their states are compared.
  auto update = [&] {
    // The element type is spelled out because the three pointers have different classes and a
    // plain braced list could not deduce a common one.
    for (TBaseVarnexaViewAction* a : std::initializer_list<TBaseVarnexaViewAction*>{brush, spray, eraser})
      a->Update();
  };
  update();
  ASSERT_TRUE(brush->Execute());
  update();
  EXPECT_TRUE(brush->Checked());
  EXPECT_FALSE(spray->Checked()) << "another fill";
  EXPECT_EQ(f.view->BrushTool()->EraserOpacity(), 0.25) << "the paint brush leaves the eraser opacity";
  // The spray can saves the brush mode and, switched off, goes back to it.
  ASSERT_TRUE(spray->Execute());
  update();
  EXPECT_TRUE(spray->Checked());
  EXPECT_FALSE(brush->Checked());
  ASSERT_TRUE(spray->Execute());
  EXPECT_EQ(f.view->MouseInteract(), Modes{miBrushTool});
  // Switching off restores the mode but not the fill: the tool is back in brush mode and still
  // holds the spray's fill.
  EXPECT_EQ(f.view->BrushTool()->BrushFill(), vxbfTexturedSpray);
  // The eraser's opacity is a percentage of the tool's 0..1.
  eraser->SetEraserOpacity(50);
  eraser->Update();
  ASSERT_TRUE(eraser->Execute());
  // The action's 50 arrives in the tool as 50 / 100 = 0.5, replacing the 0.25 set at the start.
  EXPECT_DOUBLE_EQ(f.view->BrushTool()->EraserOpacity(), 0.5);
  // A new fill re-captions the paint brush.
  brush->SetBrushFill(vxbfEraser);
  EXPECT_EQ(brush->Caption(), VXGetMsgWord(VXMsg_Eraser));
  brush->SetBrushFill(vxbfGradient);
  EXPECT_EQ(brush->Caption(), VXGetMsgWord(VXMsg_Eraser)) << "a fill without words keeps the last";
}

TEST(ViewToolActions, SmoothFollowsUseNoctelWithTheSameWords) {
  TVarnexaViewSmoothTool smooth(nullptr);
  EXPECT_FALSE(smooth.UseNoctel());
  const std::string caption = smooth.Caption();
  smooth.SetUseNoctel(true);
  EXPECT_TRUE(smooth.UseNoctel());
  // Reloads the words after the switch, so the comparison would catch a caption that depends on
  // UseNoctel.
  smooth.UpdateLanguage();
  EXPECT_EQ(smooth.Caption(), caption);
  // The inpaint tool has no row in vtaCases; here its caption and image index are checked, without
  // executing it.
  TVarnexaViewInpaintTool inpaint(nullptr);
  EXPECT_EQ(inpaint.Caption(), VXGetMsgWord(VXMsg_Inpaint));
  EXPECT_EQ(inpaint.ImageIndex(), 224);
}

TEST(ViewToolActions, RotateShowsGuideLinesWhileOnAndAutoCropUnchecksIt) {
  VtaView f(true);
  // A grid kind other than guide lines, so that both the change on switching on and the return on
  // switching off can be seen.
  f.view->SetDisplayGridKind(vxdgPixelGrid);
  auto* rotate = new TVarnexaViewRotateTool(f.form.get());
  rotate->SetShowGuidelines(true);
  rotate->SetBackgroundColor(0x123456);
  // Turned on beforehand to show that Execute switches it off; Update would otherwise report the
  // action as unchecked.
  f.view->RotateTool()->SetAutoCrop(true);
  rotate->Update();
  ASSERT_TRUE(rotate->Execute());
  EXPECT_EQ(f.view->DisplayGridKind(), vxdgGuideLines);
  EXPECT_FALSE(f.view->RotateTool()->AutoCrop());
  EXPECT_EQ(f.view->RotateTool()->BackgroundColor(), 0x123456);
  rotate->Update();
  ASSERT_TRUE(rotate->Checked());
  f.view->RotateTool()->SetAutoCrop(true);
  rotate->Update();
  // The viewer is still in rotate mode here. Checked needs both that mode and AutoCrop being off.
  EXPECT_FALSE(rotate->Checked());
  f.view->RotateTool()->SetAutoCrop(false);
  // With AutoCrop off again the action matches the viewer, so the next Execute switches off and
  // brings back the pixel grid and the modes.
  rotate->Update();
  ASSERT_TRUE(rotate->Execute());
  EXPECT_EQ(f.view->DisplayGridKind(), vxdgPixelGrid);
  EXPECT_EQ(f.view->MouseInteract(), (Modes{miZoom, miScroll}));
  // With rulers shown the guides are the rulers'.
  f.view->SetShowRulers(TRulerDirs{rdHorizontal});
  rotate->Update();
  ASSERT_TRUE(rotate->Execute());
  EXPECT_EQ(f.view->DisplayGridKind(), vxdgRulerGuides);
}

TEST(ViewToolActions, CloneDecidesByTheViewerNotByItsCheckedState) {
  VtaView f(true);
  auto* clone = new TVarnexaViewCloneTool(f.form.get());
  // The mode is set directly on the viewer, so this action never switched it on and has no earlier
  // modes saved. That is why the result is plain zoom and not the zoom and scroll VtaView began
  // with.
  f.view->SetMouseInteract(Modes{miCloneTool});
  // Not updated since: still switches back, to the initial zoom.
  ASSERT_TRUE(clone->Execute());
  EXPECT_EQ(f.view->MouseInteract(), Modes{miZoom});
}

// ---- the colour prompt and the brush-size box, with the dialogs replaced -----------------------

struct VtaAnswers {
  // What both replaced dialogs return. The fields `color` and `text` are the answers they hand
  // back, while `asked`, `caption`, `prompt` and `shown` record how they were called.
  bool confirm = true;
  int32_t color = 0;
  std::string text;
  int asked = 0;
  std::string caption, prompt, shown;
};

// A single static instance, because the hook lambdas capture nothing and need somewhere to reach
// it. It outlives each test, so SetUp resets it.
VtaAnswers& vtaAnswers() {
  static VtaAnswers answers;
  return answers;
}

// Replaces the two dialog hooks for the length of a test, so no real dialog opens and the answers
// come from vtaAnswers().
class ViewToolPrompts : public ::testing::Test {
protected:
  void SetUp() override {
    saved = widgetHalfHooks();
    // Starts from a copy of the installed hooks, so those other than the two replaced below keep
    // working.
    WidgetHalfHooks hooks = saved;
    hooks.PromptForColor = [](int32_t& Color, std::array<int32_t, 16>&, bool, int32_t, int32_t) {
      ++vtaAnswers().asked;
      // Color is both input and output; on cancel it is left as the caller passed it.
      if (vtaAnswers().confirm) Color = vtaAnswers().color;
      return vtaAnswers().confirm;
    };
    hooks.InputQuery = [](const std::string& Caption, const std::string& Prompt, std::string& Value) {
      VtaAnswers& a = vtaAnswers();
      ++a.asked;
      a.caption = Caption;
      a.prompt = Prompt;
      // Must be read before Value is overwritten below: on entry it holds the text the dialog
      // would have offered.
      a.shown = Value;
      if (a.confirm) Value = a.text;
      return a.confirm;
    };
    installWidgetHalfHooks(hooks);
    vtaAnswers() = VtaAnswers();
  }
  // The hooks are global, so the originals have to go back or later tests would get these canned
  // answers.
  void TearDown() override { installWidgetHalfHooks(saved); }
  WidgetHalfHooks saved;
};

TEST_F(ViewToolPrompts, ColourGoesToTheChosenTargetsAndNeverToTheBackgroundLayer) {
  VtaView f(true);
  auto* prompt = new TVarnexaViewPromptForColor(f.form.get());
  EXPECT_EQ(prompt->Caption(), VXGetMsgWord(VXMsg_SelectColor) + "...");
  EXPECT_EQ(prompt->ImageIndex(), 66);
  EXPECT_EQ(prompt->SelectedColor(), 0xFFFFFF);
  std::vector<int32_t> picked;
  // Collects the colours reported as picker clicks. Each confirmed prompt should add one, a
  // cancelled one none.
  f.view->OnUserInteraction = [&](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
    if (Event == vxiColorPickerClick) picked.push_back(Info);
  };
  prompt->Update();
  EXPECT_TRUE(prompt->Enabled()) << "the default set needs no layer";
  vtaAnswers().color = 0x0000FF;
  ASSERT_TRUE(prompt->Execute());
  EXPECT_EQ(f.view->BrushTool()->BrushColor(), 0x0000FF);
  EXPECT_EQ(f.view->FillTool()->ColorFillValue(), 0x0000FF);
  EXPECT_EQ(prompt->SelectedColor(), 0x0000FF);
  EXPECT_EQ(picked, std::vector<int32_t>{0x0000FF});

  // A shape layer current: its fill is coloured; only-fill is enabled
  // there, and not on the background or on an image layer.
  f.view->LayersAdd(std::make_unique<TVXShapeLayer>(f.view));
  // The background is layer 0, so the added shape is layer 1 and the image layer added further
  // down is layer 2.
  f.view->SetLayersCurrent(1);
  vtaAnswers().color = 0x00FF00;
  ASSERT_TRUE(prompt->Execute());
  EXPECT_EQ(f.view->CurrentLayer()->FillColor(), 0x00FF00);
  prompt->SetColorSelectActions(TVXColorSelectActions{vxccLayerFill});
  prompt->Update();
  EXPECT_TRUE(prompt->Enabled());
  f.view->SetLayersCurrent(0);
  prompt->Update();
  EXPECT_FALSE(prompt->Enabled());
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 5, 5));
  f.view->SetLayersCurrent(2);
  prompt->Update();
  EXPECT_FALSE(prompt->Enabled()) << "an image layer has no fill";
  prompt->SetColorSelectActions(TVXColorSelectActions{vxccLayerBorder});
  prompt->Update();
  EXPECT_TRUE(prompt->Enabled());
  prompt->SetColorSelectActions(TVXColorSelectActions{vxccLayerBorder, vxccLayerFill});
  prompt->Update();
  // One applicable target is enough: an image layer takes the border colour though it has no fill.
  // On the background neither applies, so the same set is disabled there.
  EXPECT_TRUE(prompt->Enabled());
  f.view->SetLayersCurrent(0);
  prompt->Update();
  EXPECT_FALSE(prompt->Enabled());

  // The other targets; a cancelled prompt applies nothing but notifies.
  prompt->SetColorSelectActions(
      TVXColorSelectActions{vxccBackground, vxccChromaKeyColor, vxccRotateBackground, vxccLayerFill});
  vtaAnswers().color = 0x445566;
  // Layer 0 is still current, so the layer fill in this set has no valid target. The other three
  // targets must be coloured all the same.
  ASSERT_TRUE(prompt->Execute());
  EXPECT_EQ(f.view->Background(), 0x445566);
  EXPECT_EQ(f.view->ChromaKeyOptions()->KeyColor(), 0x445566);
  EXPECT_EQ(f.view->RotateTool()->BackgroundColor(), 0x445566);
  EXPECT_NE(f.view->GetLayer(0)->FillColor(), 0x445566) << "not the background layer";
  vtaAnswers().confirm = false;
  f.log.clear();
  ASSERT_TRUE(prompt->Execute());
  EXPECT_EQ(f.view->Background(), 0x445566);
  EXPECT_EQ(f.log, std::vector<std::string>{"A66"});
  // The three confirmed prompts, 0x0000FF, 0x00FF00 and 0x445566; the cancelled one did not count
  // as a pick.
  EXPECT_EQ(picked.size(), 3u);
}

TEST_F(ViewToolPrompts, BrushSizeStepsByTheButtonHalfOrAsksFromAMenu) {
  VtaView f(true);
  // The form must be on screen and its events processed, because the button's position is later
  // converted to screen coordinates for the cursor.
  f.form->Show();
  processPending();
  auto* button = new TButton(f.form.get());
  button->SetParent(f.form.get());
  button->SetBounds(10, 130, 40, 22);
  processPending();
  auto* size = new TVarnexaViewBrushSize(f.form.get());
  size->Update();
  ASSERT_TRUE(size->Enabled());
  // Runs the action as if Invoker had triggered it. For the button the real cursor is moved first,
  // since the half is told by its position; for another invoker Y is ignored. The invoker is
  // cleared afterwards so it does not carry over into the next call.
  auto clickAt = [&](TComponent* Invoker, int32_t Y) {
    if (Invoker == button) {
      const TPoint screen = button->ClientToScreen(TPoint{5, Y});
      QCursor::setPos(screen.X, screen.Y);
      processPending();
    }
    size->SetActionComponent(Invoker);
    const bool ran = size->Execute();
    size->SetActionComponent(nullptr);
    return ran;
  };
  // The brush, clone and retouch sizes in that order, as "2/2/2", since one action has to keep all
  // three equal.
  auto sizes = [&] {
    return std::to_string(f.view->BrushTool()->BrushSize()) + "/" + std::to_string(f.view->CloneTool()->BrushSize()) +
           "/" + std::to_string(f.view->RetouchTool()->BrushSize());
  };
  // Only the brush tool is preset; the clone and retouch tools must be brought to the same size by
  // the action.
  f.view->BrushTool()->SetBrushSize(1);
  // The button is 22 high, so its halves meet at 11: Y 15 steps down and Y 2 steps up. From 1 the
  // step down would give 0 and is held at 1; the step up then gives 2.
  ASSERT_TRUE(clickAt(button, 15));
  EXPECT_EQ(sizes(), "1/1/1") << "the lower half never goes below 1";
  ASSERT_TRUE(clickAt(button, 2));
  EXPECT_EQ(sizes(), "2/2/2");
  const std::string layerEvent = "L" + std::to_string(f.view->LayersCurrent());
  // The layer event comes before the action's own notification, and the step that was held at 1 is
  // reported just like the one that changed the size.
  EXPECT_EQ(f.log, (std::vector<std::string>{layerEvent, "A205", layerEvent, "A205"}));
  EXPECT_EQ(vtaAnswers().asked, 0);

  // From a menu item: asked, starting from the current size.
  TMenuItem item(nullptr);
  f.log.clear();
  vtaAnswers().text = "17";
  ASSERT_TRUE(clickAt(&item, 0));
  EXPECT_EQ(vtaAnswers().caption, VXGetMsgWord(VXMsg_BrushSize));
  EXPECT_EQ(vtaAnswers().prompt, VXGetMsgWord(VXMsg_BrushSize) + ":");
  EXPECT_EQ(vtaAnswers().shown, "2");
  EXPECT_EQ(sizes(), "17/17/17");
  EXPECT_EQ(f.log, (std::vector<std::string>{layerEvent, "A205"}));
  // Not a number, or 0: nothing changes and nothing is told.
  for (const char* text : {"big", "0", ""}) {
    f.log.clear();
    vtaAnswers().text = text;
    // Execute still returns true for a rejected entry, so the sizes and the empty log are what
    // show that nothing was applied.
    ASSERT_TRUE(clickAt(&item, 0));
    EXPECT_EQ(sizes(), "17/17/17") << text;
    EXPECT_TRUE(f.log.empty()) << text;
  }
  // Cancelled: the size is set again unchanged.
  vtaAnswers().confirm = false;
  f.log.clear();
  // The answer text is still empty from the loop, but on cancel the hook leaves Value alone. The
  // current 17 is therefore applied again and, unlike a rejected entry, reported.
  ASSERT_TRUE(clickAt(&item, 0));
  EXPECT_EQ(sizes(), "17/17/17");
  EXPECT_EQ(f.log, (std::vector<std::string>{layerEvent, "A205"}));
}

}  // namespace
}  // namespace varnexa
