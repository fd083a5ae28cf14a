// The single-layer actions on a viewer with one layer of each kind: what
// UpdateTarget enables, checks and shows, what executing changes (with the
// input box and the colour prompt answered), the undo step each records and
// the notifications.

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtWidgets/QInputDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/restorer.h"
#include "tests/viewer/view_layers_support.h"
#include "uikit/vxxActionsLayers.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {
namespace {

using testing::addImage;
using testing::ViewOnForm;

// Layers: 0 the background, 1 image, 2 line, 3 text, 4 shape, 5 a locked
// image; the notifications recorded in order.
enum LsaLayer : int32_t { lsaBackground, lsaImage, lsaLine, lsaText, lsaShape, lsaLocked };

// The order in which the constructor adds layers must match LsaLayer, because tests address layers
// by those values. Both handlers write to one log, so a test can compare the exact order of layer
// events and action executions.
struct LsaView : ViewOnForm {
  LsaView() : ViewOnForm(120, 90) {
    setPattern(60, 40);
    view->GetLayer(0)->SetName("L0");
    addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
    view->LayersAddEx(vxlkLine, 10, 10, 30, 20, nullptr, false, false, false, false);
    view->LayersAddEx(vxlkText, 5, 30, 30, 10, nullptr, false, false, false, false);
    view->LayersAddEx(vxlkShape, 30, 5, 12, 12, nullptr, false, false, false, false);
    addImage(view, 4, 4, 40, 30, TRGB{9, 9, 9});
    view->GetLayer(lsaLocked)->SetLocked(true);
    for (int32_t i = 1; i < view->LayersCount(); ++i) view->GetLayer(i)->SetName("L" + std::to_string(i));
    // Connected only after the layers exist, so building the viewer leaves no entries in the log.
    // The handlers capture this, which ties them to this object's address.
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      log.push_back("L" + std::to_string(Layer) + ":" + std::to_string(int(Event)));
    };
    // An executed action is logged as "A" plus its ID. In the tests here that ID equals the
    // action's ImageIndex, for example "A200" for the curve action whose image is 200.
    view->OnActionExecute = [this](TObject*, TObject*, int32_t ID) { log.push_back("A" + std::to_string(ID)); };
    view->Proc()->SetAutoUndo(true);
    // The tests compare UndoCount with a baseline plus one or two steps. Such differences hold
    // only while the count stays below this limit.
    view->Proc()->SetUndoLimit(10);
  }
  // Makes exactly the listed layers selected and the first one current. The list must not be
  // empty, since its first element is read unconditionally. The log is cleared last, so whatever
  // the selection changes notify does not show up in a test's expectations.
  void select(std::initializer_list<int32_t> Indices) {
    for (int32_t i = 0; i < view->LayersCount(); ++i) view->GetLayer(i)->SetSelected(false);
    view->SetLayersCurrent(*Indices.begin());
    for (int32_t i : Indices) view->GetLayer(i)->SetSelected(true);
    log.clear();
  }
  // Gives null when layer i is not a line, so callers must pass the index of a line layer. It
  // looks the layer up afresh on each call, which lets tests use it after an undo without keeping
  // a pointer.
  TVXLineLayer* line(int32_t i = lsaLine) { return dynamic_cast<TVXLineLayer*>(view->GetLayer(i)); }
  std::vector<std::string> log;
};

// Must build the same text as the OnLayerNotify handler in LsaView, or no expected log can match.
std::string lsaEvent(int32_t Layer, TVXLayerEvent Event) {
  return "L" + std::to_string(Layer) + ":" + std::to_string(int(Event));
}

// Answers the next input box with Text (cancels it when Cancel).
void lsaAnswer(const std::string& Text, bool& Seen, bool Cancel = false) {
  // Has to be called before the action executes, because the input box is modal and Execute does
  // not return until it is closed. The callback runs after this function has returned, so it
  // copies Text and Cancel. Seen is passed on by reference and must outlive the dialog.
  testing::answerModalDialog<QInputDialog>(
      [Text, Cancel](QInputDialog& d) {
        d.setTextValue(QString::fromStdString(Text));
        if (Cancel)
          d.reject();
        else
          d.accept();
      },
      Seen);
}

// ---- the colour prompt, answered in place ------------------------------------------------------

struct LsaColorPrompt {
  bool answer = true;
  TColor chosen = clRed;
  std::vector<TColor> asked;
};
// The hook is a free function and cannot reach the fixture, so it finds the running test's answers
// through this pointer. It is set from SetUp to TearDown and null otherwise.
LsaColorPrompt*& lsaColors() {
  static LsaColorPrompt* current = nullptr;
  return current;
}
bool lsaPromptForColor(int32_t& Color, std::array<int32_t, 16>&, bool, int32_t, int32_t) {
  // Color comes in as the starting colour and goes out as the choice. It is recorded before the
  // answer is looked at, so cancelled prompts count as asked too, and a cancel leaves Color as it
  // was.
  lsaColors()->asked.push_back(Color);
  if (!lsaColors()->answer) return false;
  Color = lsaColors()->chosen;
  return true;
}

class LayerSingleActions : public ::testing::Test {
protected:
  void SetUp() override {
    saved = widgetHalfHooks();
    // Starts from a copy of the installed hooks, so only the colour prompt is replaced and the
    // others keep working. TearDown puts the saved set back before clearing the pointer the
    // replacement reads.
    WidgetHalfHooks hooks = saved;
    hooks.PromptForColor = lsaPromptForColor;
    installWidgetHalfHooks(hooks);
    lsaColors() = &colors;
  }
  void TearDown() override {
    installWidgetHalfHooks(saved);
    lsaColors() = nullptr;
  }
  WidgetHalfHooks saved;
  LsaColorPrompt colors;
};

// ---- enabling -------------------------------------------------------------------------------------

struct LsaCase {
  const char* name;
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  TMsgLanguageWords caption;
  bool dialog;
  TMsgLanguageWords hint;
  int32_t image;
  TVXActionType type;
  TShortCut shortCut;
  // Enabled with the background (locked, as the viewer makes it), the
  // image, line, text, shape or locked layer current and selected.
  std::array<bool, 6> enabled;
};

// Lets the table hold different action classes behind one signature. The action is created with
// the given owner, and the tests never delete it themselves.
template <class T>
std::function<TBaseVarnexaViewAction*(TComponent*)> lsaMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// The flags tell locked layers apart from the background: the rotate rows are off for both, the
// convert row is off for the background only, and renaming and the border rows stay on for all
// six.
std::vector<LsaCase> lsaCases() {
  return {
      {"ImageOpen", lsaMake<TVXImageLayerExecuteOpenDialog>(), VXMsg_SelectImage, true,
       VXMsg_BrowseForAnImageToLoadIntoTheLayer, 163, vxaButton, 0, {true, true, false, false, false, true}},
      {"EditText", lsaMake<TVXLayerEditText>(), VXMsg_EditLayerText, false, VXMsg_EditTheTextOfTheSelectedLayer,
       173, vxaButton, 0, {false, false, true, true, false, false}},
      {"RotateLeft", lsaMake<TVXLayerRotateLeft>(), VXMsg_RotateLeft, false, VXMsg_RotateTheLayerCounterClockwise,
       13, vxaButton, 0, {false, true, true, true, true, false}},
      {"RotateRight", lsaMake<TVXLayerRotateRight>(), VXMsg_RotateRight, false, VXMsg_RotateTheLayerClockwise, 15,
       vxaButton, 0, {false, true, true, true, true, false}},
      {"Convert", lsaMake<TVXLayerConvertToImageLayer>(), VXMsg_ConvertToImageLayer, false,
       VXMsg_ConvertTheLayerToAnImage, 165, vxaButton, 0, {false, true, true, true, true, true}},
      {"Rename", lsaMake<TVXLayerRename>(), VXMsg_RenameLayer, true, VXMsg_SpecifyDisplayNameForLayer, 215,
       vxaButton, 0x71, {true, true, true, true, true, true}},
      {"ShowLabel", lsaMake<TVXLineLayerShowLabel>(), VXMsg_ShowLabel, false, VXMsg_AttachATextLabelToThisLine, 172,
       vxaCheckbox, 0, {false, false, true, false, false, false}},
      {"Border", lsaMake<TVXLayerBorder>(), VXMsg_Border, false, VXMsg_AddAColoredBorder, 202, vxaCheckbox, 0,
       {true, true, true, true, true, true}},
      {"BorderWidth", lsaMake<TVXLayerBorderWidth>(), VXMsg_BorderWidth, false, VXMsg_SetTheWidthOfTheLayerBorder,
       205, vxaButton, 0, {true, true, true, true, true, true}},
      {"Fill", lsaMake<TVXLayerFill>(), VXMsg_FILL, false, VXMsg_FillWithColor, 203, vxaCheckbox, 0,
       {false, false, false, true, true, false}},
      {"Properties", lsaMake<TVarnexaViewLayersShowPropertiesDialog>(), VXMsg_SetLayerProperties, true,
       VXMsg_DisplayTheLayerPropertiesDialog, 77, vxaButton, TShortCut(scAlt | 0x0D),
       {true, true, true, true, true, true}},
  };
}

TEST_F(LayerSingleActions, EveryActionIsEnabledForTheLayerKindsItServes) {
  for (const LsaCase& c : lsaCases()) {
    SCOPED_TRACE(c.name);
    // A new viewer for every row, so the disabled viewer and the selection left by one action
    // cannot affect the next.
    LsaView f;
    TBaseVarnexaViewAction* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption) + (c.dialog ? "..." : ""));
    EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->ActionType(), c.type);
    EXPECT_EQ(a->ShortCut(), c.shortCut);
    for (int32_t layer = lsaBackground; layer <= lsaLocked; ++layer) {
      f.select({layer});
      // Enabled is worked out in Update, not when the selection changes, so each new selection
      // needs this call before the check.
      a->Update();
      EXPECT_EQ(a->Enabled(), c.enabled[size_t(layer)]) << "layer " << layer;
    }
    // The locked layer is still selected here. Rows such as Rename were enabled for it a moment
    // ago, so for them this shows that the disabled viewer alone switches the action off.
    f.view->SetEnabled(false);
    a->Update();
    EXPECT_FALSE(a->Enabled());
  }
}

TEST_F(LayerSingleActions, CurveActionsShowOnlyForLinesAndStepTheReciprocal) {
  LsaView f;
  auto* more = new TVXLineLayerIncreaseCurve(f.form.get());
  auto* less = new TVXLineLayerDecreaseCurve(f.form.get());
  EXPECT_EQ(more->ImageIndex(), 200);
  EXPECT_EQ(less->ImageIndex(), 201);
  EXPECT_EQ(less->Hint(), VXGetMsgWord(VXMsg_AdjustTheCurvatureOfTheLine));
  f.select({lsaShape});
  more->Update();
  EXPECT_FALSE(more->Visible());
  f.select({lsaLine});
  more->Update();
  EXPECT_TRUE(more->Visible());
  EXPECT_TRUE(more->Enabled());

  const int32_t steps = f.view->Proc()->UndoCount();
  ASSERT_TRUE(more->Execute());
  // Each step adds 0.2 to the reciprocal of the curve, with a straight line (0) counting as
  // reciprocal 0. The first step gives 1/0.2 = 5, the second 1/(0.2 + 0.2) = 2.5.
  EXPECT_DOUBLE_EQ(f.line()->Curve(), 5);
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaLine, vxlAction), "A200"}));
  ASSERT_TRUE(more->Execute());
  EXPECT_DOUBLE_EQ(f.line()->Curve(), 2.5);
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 2);
  // Back down to straight: 1/2.5 - 0.2 - 0.2 = 0.
  ASSERT_TRUE(less->Execute());
  ASSERT_TRUE(less->Execute());
  EXPECT_NEAR(f.line()->Curve(), 0, 1e-9);
  // The steps back reach zero only within rounding. A tiny remainder would have a huge reciprocal
  // and the next step would not give -5, so the curve is set to exactly 0 first.
  f.line()->SetCurve(0);
  ASSERT_TRUE(less->Execute());
  EXPECT_DOUBLE_EQ(f.line()->Curve(), -5);
  // Takes back only the last step, from -5 to the 0 that was set directly on the layer.
  f.view->Proc()->Undo(true);
  EXPECT_DOUBLE_EQ(f.line()->Curve(), 0);
}

TEST_F(LayerSingleActions, EditTextAsksForALineLabelAndShowsAHiddenOne) {
  LsaView f;
  auto* edit = new TVXLayerEditText(f.form.get());
  EXPECT_TRUE(edit->UseDialogForLineLayers());
  EXPECT_FALSE(edit->UseDialogForTextLayers());
  f.select({lsaLine});
  f.line()->SetLabelPosition(vxlpHide);
  const int32_t steps = f.view->Proc()->UndoCount();
  bool seen = false;
  // The text is typed in before the box is rejected, so this also shows that a cancelled entry
  // does not reach the label. Execute still returns true; the empty log and unchanged undo count
  // are what tell a cancel from an edit.
  lsaAnswer("same", seen, true);
  ASSERT_TRUE(edit->Execute());
  EXPECT_TRUE(seen);
  EXPECT_TRUE(f.log.empty()) << "cancelled";
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps);

  lsaAnswer("Hello", seen);
  ASSERT_TRUE(edit->Execute());
  EXPECT_TRUE(seen);
  EXPECT_EQ(f.line()->LabelText(), "Hello");
  EXPECT_EQ(f.line()->LabelPosition(), vxlpAtEnd);
  // Editing text reports vxlEdited, where the other changes of a layer's settings in these tests
  // report vxlAction.
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaLine, vxlEdited), "A173"}));
  ASSERT_EQ(f.view->Proc()->UndoCount(), steps + 1);
  f.view->Proc()->Undo(true);
  EXPECT_EQ(f.line()->LabelText(), "");

  // A text layer with the dialog turned on for text.
  edit->SetUseDialogForTextLayers(true);
  f.select({lsaText});
  lsaAnswer("Words", seen);
  ASSERT_TRUE(edit->Execute());
  EXPECT_EQ(dynamic_cast<TVXTextLayer*>(f.view->GetLayer(lsaText))->Text(), "Words");
}

TEST_F(LayerSingleActions, EditTextInPlaceOpensTheEditorAndASecondCallClosesIt) {
  LsaView f;
  // The in-place editor is tested on a form that is shown and has handled its pending events,
  // unlike the input box tests, which leave the form hidden.
  f.form->Show();
  testing::processPending();
  auto* edit = new TVXLayerEditText(f.form.get());
  auto* text = dynamic_cast<TVXTextLayer*>(f.view->GetLayer(lsaText));
  text->SetText("abc");
  f.select({lsaText});
  // Formatted text never uses the box, whatever the setting: it opens in
  // the rich-text editor.
  text->SetEnableFormatting(true);
  edit->SetUseDialogForTextLayers(true);
  ASSERT_TRUE(edit->Execute());
  // Opening the editor logs the action alone. No layer event is expected, since the text has not
  // changed yet.
  EXPECT_EQ(f.log, (std::vector<std::string>{"A173"}));
  EXPECT_EQ(f.view->LayersEditingLayer(), int32_t(lsaText));
  EXPECT_NE(dynamic_cast<TCustomRichEdit*>(f.view->LayersTextEditor()), nullptr);
  ASSERT_TRUE(edit->Execute());
  // A negative index means that no layer is being edited. The same action serves as a toggle: the
  // first Execute opens the editor, the next closes it.
  EXPECT_LT(f.view->LayersEditingLayer(), 0);
  text->SetEnableFormatting(false);
  edit->SetUseDialogForTextLayers(false);
  ASSERT_TRUE(edit->Execute());
  EXPECT_EQ(f.view->LayersEditingLayer(), int32_t(lsaText));
  ASSERT_TRUE(edit->Execute());
  EXPECT_LT(f.view->LayersEditingLayer(), 0);
  // Two rounds of opening and closing, one in each editor, leave the text as it was when nothing
  // is typed.
  EXPECT_EQ(text->Text(), "abc");
}

TEST_F(LayerSingleActions, RenameTrimsTheNameAndIgnoresTheSameName) {
  LsaView f;
  auto* rename = new TVXLayerRename(f.form.get());
  f.select({lsaShape});
  bool seen = false;
  lsaAnswer("  New name \t", seen);
  ASSERT_TRUE(rename->Execute());
  EXPECT_TRUE(seen);
  EXPECT_EQ(f.view->GetLayer(lsaShape)->Name(), "New name");
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaShape, vxlAction), "A215"}));
  // Taken after the successful rename, so the final comparison covers only the two answers that
  // must change nothing.
  const TVXLayerOptions options = f.view->LayerOptions();
  f.log.clear();
  // The first answer trims to the name the layer already has, the second trims to nothing. Both
  // keep "New name" and log neither a layer event nor the action.
  for (const char* answer : {" New name ", "   "}) {
    lsaAnswer(answer, seen);
    ASSERT_TRUE(rename->Execute());
    EXPECT_EQ(f.view->GetLayer(lsaShape)->Name(), "New name");
    EXPECT_TRUE(f.log.empty()) << answer;
  }
  EXPECT_EQ(f.view->LayerOptions(), options);
}

TEST_F(LayerSingleActions, ShowLabelFollowsTheFirstLineForEverySelectedLine) {
  LsaView f;
  const int32_t second = f.view->LayersAddEx(vxlkLine, 0, 0, 20, 20, nullptr, false, false, false, false);
  const int32_t third = f.view->LayersAddEx(vxlkLine, 5, 0, 20, 20, nullptr, false, false, false, false);
  f.line(lsaLine)->SetLabelText("visible");
  f.line(second)->SetLabelText("x");
  f.line(third)->SetLabelPosition(vxlpHide);
  // The first line's label shows and the third's is hidden, so the selection is mixed. The first
  // line decides: the box is checked and executing hides all three instead of flipping each one.
  f.select({lsaLine, second, third});
  auto* show = new TVXLineLayerShowLabel(f.form.get());
  show->Update();
  EXPECT_TRUE(show->Checked());
  const int32_t steps = f.view->Proc()->UndoCount();
  ASSERT_TRUE(show->Execute());
  for (int32_t i : {int32_t(lsaLine), second, third}) EXPECT_EQ(f.line(i)->LabelPosition(), vxlpHide) << i;
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 1);
  // Three lines change, but there is one undo step and one layer event, for the first line.
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaLine, vxlAction), "A172"}));
  show->Update();
  EXPECT_FALSE(show->Checked());

  // Shown again: at the end, empty texts get the default layer text (one
  // space when that is empty).
  testing::Restorer keep;
  keep.keep(VXGetGlobalSettings()->DefaultLayerText);
  for (const char* fallback : {"", "Label"}) {
    SCOPED_TRACE(fallback);
    VXGetGlobalSettings()->DefaultLayerText = fallback;
    // The previous pass filled this label with its fallback, so it is emptied again. Hiding all
    // three labels next makes the following Execute show them rather than hide them.
    f.line(third)->SetLabelText("");
    for (int32_t i : {int32_t(lsaLine), second, third}) f.line(i)->SetLabelPosition(vxlpHide);
    ASSERT_TRUE(show->Execute());
    EXPECT_EQ(f.line(lsaLine)->LabelText(), "visible");
    EXPECT_EQ(f.line(third)->LabelText(), *fallback ? std::string(fallback) : std::string(" "));
    for (int32_t i : {int32_t(lsaLine), second, third}) EXPECT_EQ(f.line(i)->LabelPosition(), vxlpAtEnd) << i;
  }
  // No line selected: disabled and unchecked.
  f.select({lsaShape});
  show->Update();
  EXPECT_FALSE(show->Enabled());
  EXPECT_FALSE(show->Checked());
}

TEST_F(LayerSingleActions, BorderTurnsOffWithoutAskingAndOnWithTheChosenColour) {
  LsaView f;
  auto* border = new TVXLayerBorder(f.form.get());
  // This is the action's own width, used when it turns a border on. The layer's former width is
  // not remembered: here it goes from 3 to 0 and comes back as 2.
  EXPECT_EQ(border->BorderWidth(), 2);
  TVXLayer* shape = f.view->GetLayer(lsaShape);
  shape->SetBorderWidth(3);
  shape->SetBorderColor(clBlue);
  f.select({lsaShape});
  border->Update();
  EXPECT_TRUE(border->Checked());
  const int32_t steps = f.view->Proc()->UndoCount();
  ASSERT_TRUE(border->Execute());
  EXPECT_TRUE(colors.asked.empty());
  EXPECT_EQ(shape->BorderWidth(), 0);
  EXPECT_EQ(shape->BorderColor(), clBlue) << "only the width is written";
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaShape, vxlAction), "A202"}));
  ASSERT_EQ(f.view->Proc()->UndoCount(), steps + 1);
  border->Update();
  EXPECT_FALSE(border->Checked());

  // On: the prompt starts from black for a layer without colour.
  shape->SetBorderColor(clNone);
  colors.chosen = clRed;
  ASSERT_TRUE(border->Execute());
  ASSERT_EQ(colors.asked.size(), 1u);
  EXPECT_EQ(colors.asked[0], clBlack);
  EXPECT_EQ(shape->BorderWidth(), 2);
  EXPECT_EQ(shape->BorderColor(), clRed);
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 2) << "one step for width and colour";
  // Cancelled: nothing.
  shape->SetBorderWidth(0);
  colors.answer = false;
  f.log.clear();
  ASSERT_TRUE(border->Execute());
  EXPECT_EQ(shape->BorderWidth(), 0);
  EXPECT_TRUE(f.log.empty());
  // Undo takes the colour back with the width.
  f.view->Proc()->Undo(true);
  // This also shows that the cancelled run recorded no step: a single undo would otherwise have
  // taken back that one and left clRed. The layer is fetched again, so the check does not rely on
  // undo keeping the same object.
  EXPECT_EQ(f.view->GetLayer(lsaShape)->BorderColor(), clNone);
}

TEST_F(LayerSingleActions, FillTurnsOffOrAsksForAColourStartingFromWhite) {
  LsaView f;
  auto* fill = new TVXLayerFill(f.form.get());
  TVXLayer* shape = f.view->GetLayer(lsaShape);
  shape->SetFillColor(clYellow);
  f.select({lsaShape});
  fill->Update();
  EXPECT_TRUE(fill->Checked());
  const int32_t steps = f.view->Proc()->UndoCount();
  ASSERT_TRUE(fill->Execute());
  EXPECT_EQ(shape->FillColor(), clNone);
  EXPECT_TRUE(colors.asked.empty());
  colors.chosen = TColor(0x123456);
  ASSERT_TRUE(fill->Execute());
  ASSERT_EQ(colors.asked.size(), 1u);
  // The previous Execute set the fill to clNone, so there is no colour to start from and the
  // prompt is offered white.
  EXPECT_EQ(colors.asked[0], clWhite);
  EXPECT_EQ(shape->FillColor(), TColor(0x123456));
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 2);
  f.view->Proc()->Undo(true);
  EXPECT_EQ(f.view->GetLayer(lsaShape)->FillColor(), clNone);
  // An image layer has no fill: disabled, the last check kept.
  f.view->GetLayer(lsaShape)->SetFillColor(clRed);
  f.select({lsaShape});
  fill->Update();
  // Makes sure the check is on before the image layer is selected; without that, finding it kept
  // would prove nothing. ShowLabel differs: it unchecks itself when no line is selected.
  ASSERT_TRUE(fill->Checked());
  f.select({lsaImage});
  fill->Update();
  EXPECT_FALSE(fill->Enabled());
  EXPECT_TRUE(fill->Checked());
}

TEST_F(LayerSingleActions, BorderWidthStepsFromAButtonAndAsksFromAMenu) {
  LsaView f;
  auto* width = new TVXLayerBorderWidth(f.form.get());
  auto* button = new TButton(f.form.get());
  button->SetParent(f.form.get());
  button->SetBounds(5, 5, 40, 22);
  f.form->Show();
  testing::processPending();
  TVXLayer* shape = f.view->GetLayer(lsaShape);
  shape->SetBorderWidth(0);
  f.select({lsaShape});
  // The action reads the direction from where the mouse is over its button, so the cursor has to
  // be moved before Execute. The button is 22 high: y = 3 in the upper half adds 1, y = 18 in the
  // lower half takes 1 away.
  auto clickAt = [&](int32_t y) {
    const TPoint at = button->ClientToScreen(TPoint{5, y});
    QCursor::setPos(at.X, at.Y);
    testing::processPending();
    width->SetActionComponent(button);
    // A failed ASSERT in a lambda leaves only the lambda, so the test body would go on with its
    // next check.
    ASSERT_TRUE(width->Execute());
  };
  clickAt(18);
  EXPECT_EQ(shape->BorderWidth(), 0) << "never below 0";
  clickAt(3);
  EXPECT_EQ(shape->BorderWidth(), 1);
  clickAt(3);
  EXPECT_EQ(shape->BorderWidth(), 2);
  clickAt(18);
  EXPECT_EQ(shape->BorderWidth(), 1);

  // From a menu: the input box; 0 and texts that are no number change
  // nothing.
  width->SetActionComponent(nullptr);
  bool seen = false;
  // The layer is at width 1 from the clicks, so a 0 that got through would be seen.
  for (const char* answer : {"0", "wide"}) {
    f.log.clear();
    lsaAnswer(answer, seen);
    ASSERT_TRUE(width->Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(shape->BorderWidth(), 1) << answer;
    EXPECT_TRUE(f.log.empty()) << answer;
  }
  const int32_t steps = f.view->Proc()->UndoCount();
  lsaAnswer("7", seen);
  ASSERT_TRUE(width->Execute());
  EXPECT_EQ(shape->BorderWidth(), 7);
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaShape, vxlAction), "A205"}));
  EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 1);
}

TEST_F(LayerSingleActions, ConvertTurnsTheSelectedLayerIntoAnImageAndUndoes) {
  LsaView f;
  auto* convert = new TVXLayerConvertToImageLayer(f.form.get());
  f.select({lsaShape});
  const int32_t steps = f.view->Proc()->UndoCount();
  const TVXLayerOptions options = f.view->LayerOptions();
  ASSERT_TRUE(convert->Execute());
  EXPECT_EQ(f.view->GetLayer(lsaShape)->Kind(), vxlkImage);
  // Converting a layer must leave the viewer's layer options as they were.
  EXPECT_EQ(f.view->LayerOptions(), options);
  ASSERT_EQ(f.view->Proc()->UndoCount(), steps + 1);
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaShape, vxlAction), "A165"}));
  f.view->Proc()->Undo(true);
  // Undo brings back the layer's kind at the same index. The test keeps no layer pointer, because
  // the layer changes kind twice.
  EXPECT_EQ(f.view->GetLayer(lsaShape)->Kind(), vxlkShape);
  // An image layer only while ConvertImages is on.
  convert->SetConvertImages(false);
  f.select({lsaImage});
  convert->Update();
  EXPECT_FALSE(convert->Enabled());
}

// ---- the property dialog and the image of an image layer ---------------------------------------

int32_t& lsaShownLayer() {
  static int32_t shown = -100;
  return shown;
}

TEST_F(LayerSingleActions, PropertiesDialogRunsForTheCurrentLayerAndNeedsALayerOnAnEmptyViewer) {
  LayerDialogHooks hooks;
  hooks.ShowProperties = [](TVarnexaView*, int32_t LayerIdx) {
    lsaShownLayer() = LayerIdx;
    return true;
  };
  installLayerDialogHooks(hooks);
  {
    LsaView f;
    auto* props = new TVarnexaViewLayersShowPropertiesDialog(f.form.get());
    f.select({lsaText});
    const int32_t steps = f.view->Proc()->UndoCount();
    ASSERT_TRUE(props->Execute());
    EXPECT_EQ(lsaShownLayer(), int32_t(lsaText));
    EXPECT_EQ(f.view->Proc()->UndoCount(), steps + 1);
    EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaText, vxlEditedProps), "A77"}));
  }
  {
    // No pattern is set, so the viewer has no picture. The background alone does not enable the
    // action here, while the table expects it enabled for the background of a viewer with a
    // picture. Adding layer 1 and making it current is enough to enable it.
    ViewOnForm empty(80, 60);
    auto* props = new TVarnexaViewLayersShowPropertiesDialog(empty.form.get());
    props->Update();
    EXPECT_FALSE(props->Enabled());
    empty.view->LayersAddEx(vxlkShape, 1, 1, 5, 5, nullptr, false, false, false, false);
    empty.view->SetLayersCurrent(1);
    props->Update();
    EXPECT_TRUE(props->Enabled());
  }
  installLayerDialogHooks(LayerDialogHooks{});
}

// The file the replaced dialog picks. The hook treats an empty name as a cancel.
std::string& lsaPickedFile() {
  static std::string file;
  return file;
}

TEST_F(LayerSingleActions, ImageLayerLoadsThePickedFileAndACancelChangesNothing) {
  testing::TempFolder folder{"vxlayeractions"};
  const std::string file = folder.path("pick.png");
  {
    ViewOnForm source(40, 40);
    // The picture is 17 wide, so the width checked after loading cannot be that of the 5 by 5
    // image the layer started with.
    source.setPattern(17, 9);
    source.view->IO()->SaveToFile(file);
  }
  const IoDialogHooks savedIo = ioDialogHooks();
  const bool savedPlain = VXGetGlobalSettings()->UseWindowsOpenSaveDialogs;
  VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = false;
  IoDialogHooks io;
  io.RunFileDialog = [](TVarnexaIO*, const IoFileDialogRequest&, std::string& FileName, int32_t& Frame) {
    FileName = lsaPickedFile();
    Frame = 0;
    return !FileName.empty();
  };
  installIoDialogHooks(io);
  LsaView f;
  auto* open = new TVXImageLayerExecuteOpenDialog(f.form.get());
  f.select({lsaImage});
  lsaPickedFile().clear();
  // As with the other prompts, cancelling still returns true, and the empty log shows that nothing
  // was done.
  ASSERT_TRUE(open->Execute());
  EXPECT_TRUE(f.log.empty());
  lsaPickedFile() = file;
  ASSERT_TRUE(open->Execute());
  EXPECT_EQ(f.view->GetLayer(lsaImage)->GetBitmap()->Width(), 17);
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaImage, vxlAction), "A163"}));
  installIoDialogHooks(savedIo);
  VXGetGlobalSettings()->UseWindowsOpenSaveDialogs = savedPlain;
}

TEST_F(LayerSingleActions, RotateTurnsTheSelectedLayersByItsStep) {
  LsaView f;
  auto* left = new TVXLayerRotateLeft(f.form.get());
  auto* right = new TVXLayerRotateRight(f.form.get());
  EXPECT_EQ(left->RotateDegrees(), 45);
  EXPECT_EQ(right->RotateDegrees(), 45);
  left->SetVarnexaView(f.view);
  right->SetVarnexaView(f.view);
  f.select({lsaImage});
  const TRect before = Bounds(f.view->GetLayer(lsaImage)->PosX(), f.view->GetLayer(lsaImage)->PosY(),
                              f.view->GetLayer(lsaImage)->Width(), f.view->GetLayer(lsaImage)->Height());
  ASSERT_TRUE(left->Execute());
  // One layer turns about its own centre: counter-clockwise is positive.
  EXPECT_DOUBLE_EQ(f.view->GetLayer(lsaImage)->Rotate(), 45);
  // Turning about the centre changes the angle only, so the stored position stays the same.
  EXPECT_EQ(f.view->GetLayer(lsaImage)->PosX(), before.Left);
  EXPECT_EQ(f.log, (std::vector<std::string>{lsaEvent(lsaImage, vxlRotated), "A" + std::to_string(left->ImageIndex())}));
  ASSERT_TRUE(right->Execute());
  ASSERT_TRUE(right->Execute());
  // Angles wrap into a full turn: 45 - 45 - 45 = -45, which is reported as 315.
  EXPECT_DOUBLE_EQ(f.view->GetLayer(lsaImage)->Rotate(), 315);
  // The other layers did not turn.
  EXPECT_DOUBLE_EQ(f.view->GetLayer(lsaShape)->Rotate(), 0);
}

}  // namespace
}  // namespace varnexa
