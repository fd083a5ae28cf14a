// The layer property and text property actions on a viewer holding one
// layer of every kind: what UpdateTarget enables and checks for each kind,
// the value executing writes, the undo step and the notifications.

#include <gtest/gtest.h>

#include <QtGui/QCursor>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/restorer.h"
#include "tests/viewer/view_layers_support.h"
#include "uikit/vxxActionsLayers.h"
#include "uikit/vxxRichEdit.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {
namespace {

using testing::addImage;

// Used by the handler in LapView and by the expectations alike, so the format is defined once:
// event 3 on layer 2 reads "E3@2".
std::string lapEvent(TVXLayerEvent Event, int32_t Layer) {
  return "E" + std::to_string(int(Event)) + "@" + std::to_string(Layer);
}

// The values are used directly as layer indices, so they must follow the order in which LapView
// adds the layers. lapCount bounds the loop over the kinds and is the length every enabledOn
// string needs.
enum LapLayer : int32_t { lapBack, lapLine, lapText, lapPolyline, lapAngle, lapShape, lapImage, lapCount };

// A 60 x 40 background and one layer of every kind above it, in the order
// of LapLayer; the image layer is 10 x 10 stretched to 20 x 10. Automatic
// undo is on; notifications are logged in order.
struct LapView : testing::ViewOnForm {
  LapView() : ViewOnForm(200, 150) {
    setPattern(60, 40);
    // Same order as LapLayer from lapLine to lapShape; the image is added after them and so gets
    // the last index. A new kind has to go into both places and into the enabledOn strings.
    const TVXLayerKind kinds[] = {vxlkLine, vxlkText, vxlkPolyline, vxlkAngle, vxlkShape};
    for (TVXLayerKind kind : kinds) view->LayersAddEx(kind, 5, 5, 30, 20, nullptr, false, false, true, false);
    addImage(view, 10, 10, 30, 10, TRGB{0, 0, 255});
    // Gives the size and aspect ratio actions something to restore: the picture is square, the box
    // is not.
    view->GetLayer(lapImage)->SetWidth(20);
    view->SetLayersCurrent(lapBack);
    view->Proc()->SetAutoUndo(true);
    view->Proc()->SetUndoLimit(10);
    // Clearing comes after the setup, so a test can expect an exact count, such as 1 after one
    // execution, without a baseline.
    view->Proc()->ClearAllUndo();
    view->OnLayerNotify = [this](TObject*, int32_t Layer, TVXLayerEvent Event) {
      log.push_back(lapEvent(Event, Layer));
    };
    view->OnActionExecute = [this](TObject*, TObject*, int32_t ID) { log.push_back("A" + std::to_string(ID)); };
  }
  // Gives null when the layer at Index is of another class. The tests use the result unchecked, so
  // Index must belong to the kind asked for.
  template <class T>
  T* layer(int32_t Index) {
    return dynamic_cast<T*>(view->GetLayer(Index));
  }
  void select(std::initializer_list<int32_t> Layers) {
    view->LayersDeselectAll();
    for (int32_t i : Layers) {
      // The elements of the list are const; the copy gives the call a variable it can modify.
      int32_t idx = i;
      view->LayersSelectEx(idx, true);
    }
  }
  // The last N entries, for executions that may log more before the ones of interest. A shorter
  // log is returned whole, which keeps the iterator in range and lets a failed comparison print
  // what was there.
  std::vector<std::string> tail(size_t N) {
    if (log.size() < N) return log;
    return std::vector<std::string>(log.end() - std::ptrdiff_t(N), log.end());
  }
  std::vector<std::string> log;
  // A value a case remembers between arranging and checking.
  double mark = 0;
};

// Returns the common action base, so one helper serves the property cases and the text cases.
template <class T>
std::function<TBaseVarnexaViewAction*(TComponent*)> lapMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// ---- the property family -----------------------------------------------------------------------

struct LapPropCase {
  const char* name;
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  TMsgLanguageWords caption, hint;  // hint VXMsg_None: checked apart
  // Doubles as the number in the log: FlipHorz with image 16 ends its execution with "A16".
  int32_t image;
  TVXActionType type;
  // Enabled with each layer of LapLayer current, '1' or '0'; '-' not asked.
  const char* enabledOn;
  // The layer executed on, what is done before, what changed, what undo
  // brings back.
  LapLayer runOn;
  // Run in this order around the execution: arrange, execute, changed, undo, restored. They get
  // the view as an argument because the table is built before any view exists.
  std::function<void(LapView&)> arrange, changed, restored;
  // Expected for the current layer, directly before the entry of the action.
  TVXLayerEvent event;
};

std::vector<LapPropCase> lapPropCases() {
  // Stands for nothing to prepare or check. SizeToFit uses it for all three functions, so that row
  // rests on the enabled states, the log and the undo step.
  auto none = [](LapView&) {};
  // Builds a check for one direction, holding it by value because the check runs after this
  // function has returned. The FlipVert row starts from a horizontal flip: vertical must replace
  // it, and undo must bring back fdHorizontal, not fdNone.
  auto flipIs = [](TFlipDir Dir) {
    return [Dir](LapView& f) { EXPECT_EQ(f.view->GetLayer(lapImage)->Flip(), Dir); };
  };
  // The angle's points are whole pixels: a sweep reads back near the value
  // set.
  auto sweep = [](LapView& f) { return f.layer<TVXAngleLayer>(lapAngle)->SweepAngle(); };
  // Sets 40 and keeps what reads back. If that were 39.8, increasing must give 44.8 and decreasing
  // 34.8, each within 1 for the pixel rounding.
  auto setSweep = [sweep](LapView& f) {
    f.layer<TVXAngleLayer>(lapAngle)->SetSweepAngle(40);
    f.mark = sweep(f);
  };
  // Much tighter than the check of the change, because undo brings back the same points and no new
  // rounding takes place.
  auto sweepBack = [sweep](LapView& f) { EXPECT_NEAR(sweep(f), f.mark, 0.01); };
  return {
      {"FlipHorz", lapMake<TVXLayerFlipHorz>(), VXMsg_FlipHorizontal, VXMsg_FlipTheImageFromLeftToRight, 16,
       vxaCheckbox, "1111111", lapImage, none, flipIs(fdHorizontal), flipIs(fdNone), vxlAction},
      {"FlipVert", lapMake<TVXLayerFlipVert>(), VXMsg_FlipVertical, VXMsg_FlipTheImageFromTopToBottom, 17,
       vxaCheckbox, "1111111", lapImage, [](LapView& f) { f.view->GetLayer(lapImage)->SetFlip(fdHorizontal); },
       flipIs(fdVertical), flipIs(fdHorizontal), vxlAction},
      {"SizeToFit", lapMake<TVXLayerSizeToFit>(), VXMsg_SizeToFit, VXMsg_ResizeTheLayerToMatchItsContent, 159,
       vxaButton, "0010000", lapText, none, none, none, vxlResized},
      {"RestoreSize", lapMake<TVXImageLayerRestoreSize>(), VXMsg_ResetSize,
       VXMsg_RestoreTheOriginalSizeOfTheSelectedLayer, 162, vxaButton, "0-00--1", lapImage, none,
       [](LapView& f) { EXPECT_EQ(f.view->GetLayer(lapImage)->Width(), 10); },
       [](LapView& f) { EXPECT_EQ(f.view->GetLayer(lapImage)->Width(), 20); }, vxlResized},
      {"RestoreAspectRatio", lapMake<TVXLayerRestoreAspectRatio>(), VXMsg_RestoreAspectRatio,
       VXMsg_RestoreTheOriginalAspectRatioOfTheSelectedLayer, 158, vxaButton, "-0--0-1", lapImage, none,
       [](LapView& f) {
         // The picture is 10 x 10, so its ratio is restored when the sides are equal, whichever of
         // them was changed.
         TVXLayer* l = f.view->GetLayer(lapImage);
         EXPECT_EQ(l->Width(), l->Height());
       },
       [](LapView& f) { EXPECT_EQ(f.view->GetLayer(lapImage)->Width(), 20); }, vxlResized},
      {"PolylineClosed", lapMake<TVXPolylineLayerPolylineClosed>(), VXMsg_PolylineClosed,
       VXMsg_JoinTheFirstAndLastPointsOfThePolylineToCreateAPolygon, 164, vxaCheckbox, "0001000", lapPolyline, none,
       [](LapView& f) { EXPECT_TRUE(f.layer<TVXPolylineLayer>(lapPolyline)->PolylineClosed()); },
       [](LapView& f) { EXPECT_FALSE(f.layer<TVXPolylineLayer>(lapPolyline)->PolylineClosed()); }, vxlAction},
      {"LineStartShape", lapMake<TVXLineLayerStartShape>(), VXMsg_LineStartShape,
       VXMsg_SpecifyTheStartingShapeForTheLine, 209, vxaCheckbox, "0100000", lapLine, none,
       [](LapView& f) { EXPECT_EQ(f.layer<TVXLineLayer>(lapLine)->StartShape(), vxesArrow); },
       [](LapView& f) { EXPECT_EQ(f.layer<TVXLineLayer>(lapLine)->StartShape(), vxesNone); }, vxlAction},
      {"LineEndShape", lapMake<TVXLineLayerEndShape>(), VXMsg_LineEndShape, VXMsg_SpecifyTheEndingShapeForTheLine,
       210, vxaCheckbox, "0100000", lapLine, none,
       [](LapView& f) { EXPECT_EQ(f.layer<TVXLineLayer>(lapLine)->EndShape(), vxesArrow); },
       [](LapView& f) { EXPECT_EQ(f.layer<TVXLineLayer>(lapLine)->EndShape(), vxesNone); }, vxlAction},
      {"InvertAngle", lapMake<TVXAngleLayerInvertAngle>(), VXMsg_InvertAngle, VXMsg_None, 192, vxaButton,
       "0000100", lapAngle,
       [](LapView& f) {
         // A sweep of 40 leaves room for the start to move by more than the 30 that the check asks
         // for. The start is remembered after the sweep is set, as undo has to return to that
         // state.
         f.layer<TVXAngleLayer>(lapAngle)->SetSweepAngle(40);
         f.mark = f.layer<TVXAngleLayer>(lapAngle)->StartAngle();
       },
       [](LapView& f) { EXPECT_GT(std::fabs(f.layer<TVXAngleLayer>(lapAngle)->StartAngle() - f.mark), 30); },
       [](LapView& f) { EXPECT_NEAR(f.layer<TVXAngleLayer>(lapAngle)->StartAngle(), f.mark, 0.01); }, vxlAction},
      {"IncreaseAngle", lapMake<TVXAngleLayerIncreaseAngle>(), VXMsg_IncreaseAngle, VXMsg_IncreaseAngle, 207,
       vxaButton, "0000100", lapAngle, setSweep, [sweep](LapView& f) { EXPECT_NEAR(sweep(f), f.mark + 5, 1); },
       sweepBack, vxlAction},
      {"DecreaseAngle", lapMake<TVXAngleLayerDecreaseAngle>(), VXMsg_DecreaseAngle, VXMsg_DecreaseAngle, 208,
       vxaButton, "0000100", lapAngle, setSweep, [sweep](LapView& f) { EXPECT_NEAR(sweep(f), f.mark - 5, 1); },
       sweepBack, vxlAction},
  };
}

TEST(LayerPropertyActions, EveryActionOnEveryLayerKindAndWhatItsExecutionWrites) {
  for (const LapPropCase& c : lapPropCases()) {
    SCOPED_TRACE(c.name);
    // Each row gets its own view, so the step count and the log belong to one action.
    LapView f;
    TBaseVarnexaViewAction* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), VXGetMsgWord(c.caption));
    if (c.hint != VXMsg_None) {
      EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
    }
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->ActionType(), c.type);
    for (int32_t i = 0; i < lapCount; ++i) {
      // Some kinds are left open in the table, and nothing is claimed for them.
      if (c.enabledOn[i] == '-') continue;
      // Making a layer current is enough for the action to find it; no separate selection is made
      // here.
      f.view->SetLayersCurrent(i);
      a->Update();
      EXPECT_EQ(a->Enabled(), c.enabledOn[i] == '1') << "layer " << i;
    }
    // No selected layer: disabled.
    f.view->SetLayersCurrent(c.runOn);
    // The current layer was just set to one the action accepts, so the disabled state that follows
    // comes from the empty selection.
    f.view->LayersDeselectAll();
    a->Update();
    EXPECT_FALSE(a->Enabled());

    f.select({c.runOn});
    // Arranging follows the selection and precedes the update, so that Enabled is judged on the
    // state the execution will meet.
    c.arrange(f);
    a->Update();
    ASSERT_TRUE(a->Enabled());
    f.log.clear();
    ASSERT_TRUE(a->Execute());
    c.changed(f);
    // The layer event has to come before the report of the execution. Earlier entries are allowed,
    // since the tail is compared and not the whole log.
    EXPECT_EQ(f.tail(2), (std::vector<std::string>{lapEvent(c.event, f.view->LayersCurrent()),
                                                   "A" + std::to_string(c.image)}));
    // Exactly 1, although arranging changed the layer with automatic undo on: changes made by code
    // left no step, the action did.
    ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
    // The step carries the action's caption. The text actions differ: the bold test expects a
    // common wording for edited layer text.
    EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), a->Caption());
    f.view->Proc()->Undo(false);
    c.restored(f);

    // Without the automatic undo of user changes no step is recorded.
    TVXLayerOptions o = f.view->LayerOptions();
    // Automatic undo itself stays on, so the count of 0 below depends on this option alone.
    o.Exclude(loAutoUndoChangesByUser);
    f.view->SetLayerOptions(o);
    f.view->Proc()->ClearAllUndo();
    // Selected anew, so that the second execution does not depend on what the undo left selected.
    f.select({c.runOn});
    ASSERT_TRUE(a->Execute());
    EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
  }
}

TEST(LayerPropertyActions, TogglesFollowTheFirstSelectedLayerAndWriteItsValueToAll) {
  LapView f;
  auto* flip = new TVXLayerFlipHorz(f.form.get());
  // The two layers differ from the start, which makes a shared value distinguishable from separate
  // toggles.
  f.view->GetLayer(lapShape)->SetFlip(fdHorizontal);
  // The last layer selected becomes current, and the current layer is the
  // first selected one.
  f.select({lapImage, lapShape});
  flip->Update();
  EXPECT_TRUE(flip->Checked());
  ASSERT_TRUE(flip->Execute());
  // The shape goes from horizontal to none. The image was at none already and stays there;
  // toggling each layer separately would have made it horizontal.
  EXPECT_EQ(f.view->GetLayer(lapShape)->Flip(), fdNone);
  EXPECT_EQ(f.view->GetLayer(lapImage)->Flip(), fdNone) << "the value computed from the first layer";
  flip->Update();
  EXPECT_FALSE(flip->Checked());
  ASSERT_TRUE(flip->Execute());
  // Now the shape's none becomes horizontal, and the image receives the same value.
  EXPECT_EQ(f.view->GetLayer(lapImage)->Flip(), fdHorizontal);

  // A disabled toggle keeps its last Checked.
  auto* closed = new TVXPolylineLayerPolylineClosed(f.form.get());
  f.select({lapPolyline});
  ASSERT_TRUE(closed->Execute());
  // Brings Checked to true before the action loses its layer, so that the value kept below is not
  // just the initial one.
  closed->Update();
  EXPECT_TRUE(closed->Checked());
  f.select({lapImage});
  closed->Update();
  EXPECT_FALSE(closed->Enabled());
  EXPECT_TRUE(closed->Checked());
}

TEST(LayerPropertyActions, LineEndShapesCycleOrToggleAndALabelAtTheEndDisables) {
  LapView f;
  auto* start = new TVXLineLayerStartShape(f.form.get());
  auto* line = f.layer<TVXLineLayer>(lapLine);
  f.select({lapLine});
  // With -1 no particular shape is set, and each execution steps on to the next one.
  EXPECT_EQ(start->Shape(), -1);
  std::vector<int> seen;
  // Nine executions go once round and one further: from 0 through 1 to 7, back to 0 and on to 1.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(start->Execute());
    seen.push_back(line->StartShape());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  // With a shape set the action toggles between it and a counterpart: none for a real shape, the
  // arrow when the set shape is itself none.
  for (const auto& [wanted, other] : {std::pair{vxesCircle, vxesNone}, std::pair{vxesNone, vxesArrow}}) {
    start->SetShape(wanted);
    // Begins at a value other than the wanted one, so the first execution must reach it. For the
    // circle: none, then circle, none, circle.
    line->SetStartShape(wanted == vxesNone ? vxesArrow : vxesNone);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(start->Execute());
      seen.push_back(line->StartShape());
    }
    EXPECT_EQ(seen, (std::vector<int>{wanted, other, wanted}));
    start->Update();
    // Three executions end on the wanted shape. Checked means equal to that shape, so it is true
    // for vxesNone as well.
    EXPECT_TRUE(start->Checked());
  }

  // The position alone does not disable the action; a text must be there too, which the two
  // updates below separate.
  line->SetLabelPosition(vxlpAtStart);
  line->SetLabelText("");
  start->Update();
  EXPECT_TRUE(start->Enabled()) << "an empty label hides nothing";
  line->SetLabelText("5 cm");
  start->Update();
  EXPECT_FALSE(start->Enabled());
  auto* end = new TVXLineLayerEndShape(f.form.get());
  // The label sits at the start, so the action for the other end is not affected by it.
  end->Update();
  EXPECT_TRUE(end->Enabled());

  // On a layer that is not a line the action does nothing at all.
  f.select({lapImage});
  f.log.clear();
  f.view->Proc()->ClearAllUndo();
  // Called directly on the viewer, so the result depends on what the execution does with the layer
  // and not on the disabled state.
  end->ExecuteTarget(f.view);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.view->Proc()->UndoCount(), 0);
}

TEST(LayerPropertyActions, RestoreAspectRatioWritesTheKeyOfPreferredOnly) {
  LapView f;
  auto* a = new TVXLayerRestoreAspectRatio(f.form.get());
  EXPECT_TRUE(a->PreferredOnly());
  // Reading the property back after each write covers both directions, and the execution between
  // them runs with the value false.
  a->SetPreferredOnly(false);
  EXPECT_FALSE(a->PreferredOnly());
  f.select({lapImage});
  ASSERT_TRUE(a->Execute());
  // Without the preferred-only setting the stretched 20 x 10 image still has to end up square.
  EXPECT_EQ(f.view->GetLayer(lapImage)->Width(), f.view->GetLayer(lapImage)->Height());
  a->SetPreferredOnly(true);
  EXPECT_TRUE(a->PreferredOnly());
}

TEST(LayerPropertyActions, TheInvertAngleHintIsASentenceOnlyInEnglish) {
  // The message language is global, so it is put back when the test ends; otherwise later tests
  // would compare words in the wrong language.
  testing::Restorer keep;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  keep.keep([settings] { return settings->MsgLanguage(); },
            [settings](TMsgLanguage Value) { settings->SetMsgLanguage(Value); });
  TVXAngleLayerInvertAngle a(nullptr);
  settings->SetMsgLanguage(msEnglish);
  // The action takes its words for the current language here, so the call has to follow each
  // change of the setting.
  a.UpdateLanguage();
  EXPECT_EQ(a.Hint(), "Invert the direction of the angle");
  settings->SetMsgLanguage(msGerman);
  a.UpdateLanguage();
  // In other languages the hint falls back to the same word as the caption. The table test skips
  // this hint because of that dependence.
  EXPECT_EQ(a.Hint(), VXGetMsgWord(VXMsg_InvertAngle));
}

// ---- the text family ---------------------------------------------------------------------------

struct LapTextCase {
  const char* name;
  std::function<TBaseVarnexaViewAction*(TComponent*)> make;
  // Finished text and not a word number, since the two rows that open a dialog add "..." to the
  // translated word.
  std::string caption;
  TMsgLanguageWords hint;
  int32_t image;
  TVXActionType type;
};

TEST(LayerTextActions, WordsImagesAndEnabledOnTextLayersOnly) {
  const LapTextCase cases[] = {
      {"FontSelect", lapMake<TVXLayerFontSelect>(), VXGetMsgWord(VXMsg_SelectFont) + "...",
       VXMsg_SelectANewFontForLayer, 70, vxaButton},
      {"FontColorSelect", lapMake<TVXLayerFontColorSelect>(), VXGetMsgWord(VXMsg_FontColor) + "...", VXMsg_FontColor,
       66, vxaButton},
      {"FontSize", lapMake<TVXLayerFontSize>(), VXGetMsgWord(VXMsg_FontSize), VXMsg_SpecifyTheFontSize, 205,
       vxaButton},
      {"Bold", lapMake<TVXLayerFontBold>(), VXGetMsgWord(VXMsg_Bold), VXMsg_Bold, 194, vxaCheckbox},
      {"Italic", lapMake<TVXLayerFontItalic>(), VXGetMsgWord(VXMsg_Italic), VXMsg_Italic, 195, vxaCheckbox},
      {"Underline", lapMake<TVXLayerFontUnderline>(), VXGetMsgWord(VXMsg_Underline), VXMsg_Underline, 196,
       vxaCheckbox},
      {"AlignLeft", lapMake<TVXLayerTextAlignLeft>(), VXGetMsgWord(VXMsg_AlignTextLeft), VXMsg_AlignTextOnLeft, 78,
       vxaCheckbox},
      {"AlignRight", lapMake<TVXLayerTextAlignRight>(), VXGetMsgWord(VXMsg_AlignTextRight), VXMsg_AlignTextOnRight,
       79, vxaCheckbox},
      {"AlignCenter", lapMake<TVXLayerTextAlignCenter>(), VXGetMsgWord(VXMsg_CenterText), VXMsg_AlignTextToCenter,
       80, vxaCheckbox},
  };
  // One view serves all rows, because they only update the actions and execute none, so nothing
  // carries over.
  LapView f;
  for (const LapTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBaseVarnexaViewAction* a = c.make(f.form.get());
    EXPECT_EQ(a->Caption(), c.caption);
    EXPECT_EQ(a->Hint(), VXGetMsgWord(c.hint));
    EXPECT_EQ(a->ImageIndex(), c.image);
    EXPECT_EQ(a->ActionType(), c.type);
    f.view->SetLayersCurrent(lapText);
    a->Update();
    EXPECT_TRUE(a->Enabled());
    // The image layer is the counterexample: the action must be neither enabled nor checked, even
    // where the text layer just before had the attribute.
    f.view->SetLayersCurrent(lapImage);
    a->Update();
    EXPECT_FALSE(a->Enabled());
    EXPECT_FALSE(a->Checked());
  }
}

TEST(LayerTextActions, StyleAndAlignmentFollowTheCurrentLayerAndToggleEachSelectedLayer) {
  LapView f;
  // The new layer goes on top of the seven from the setup; its index is taken from the result.
  const int32_t second = f.view->LayersAddEx(vxlkText, 40, 5, 30, 20, nullptr, false, false, true, false);
  auto* first = f.layer<TVXTextLayer>(lapText);
  auto* other = f.layer<TVXTextLayer>(second);
  // Opposite styles, so that separate toggling swaps them, while one common value would leave both
  // layers equal.
  first->Font()->SetStyle(TFontStyles{fsBold});
  other->Font()->SetStyle(TFontStyles{});
  f.view->SetLayersCurrent(lapText);
  auto* bold = new TVXLayerFontBold(f.form.get());
  bold->Update();
  EXPECT_TRUE(bold->Checked());

  // Selecting makes the second text layer current. Both layers change, yet the log has one event,
  // and it names the current layer.
  f.select({lapText, second});
  f.log.clear();
  ASSERT_TRUE(bold->Execute());
  EXPECT_FALSE(first->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(other->Font()->Style().Contains(fsBold)) << "each layer toggles on its own";
  EXPECT_EQ(f.tail(2), (std::vector<std::string>{lapEvent(vxlEdited, f.view->LayersCurrent()), "A194"}));
  ASSERT_EQ(f.view->Proc()->UndoCount(), 1);
  // A common wording for layer text, not the caption of the bold action.
  EXPECT_EQ(f.view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_EditLayerText));

  auto* center = new TVXLayerTextAlignCenter(f.form.get());
  auto* right = new TVXLayerTextAlignRight(f.form.get());
  // Alignment is set, not toggled: both layers get vxjRight, unlike bold, where each one turned
  // over its own value.
  ASSERT_TRUE(right->Execute());
  EXPECT_EQ(first->Alignment(), vxjRight);
  EXPECT_EQ(other->Alignment(), vxjRight);
  right->Update();
  center->Update();
  EXPECT_TRUE(right->Checked());
  EXPECT_FALSE(center->Checked());

  // A line layer's label: its alignment and font are read.
  auto* line = f.layer<TVXLineLayer>(lapLine);
  line->SetLabelText("12 cm");
  line->SetLabelPosition(vxlpAbove);
  line->SetLabelAlignment(vxjCenter);
  f.view->SetLayersCurrent(lapLine);
  f.show();
  // A precondition for the enabled state below: a line counts for the text actions when it offers
  // text editing.
  ASSERT_TRUE(line->SupportsFeature(vxlfTextEditing));
  center->Update();
  EXPECT_TRUE(center->Enabled());
  EXPECT_TRUE(center->Checked());
}

// With the pack's rich-text editor open over a formatted text layer the
// text actions work on the editor's selection: the checked state comes
// from it, and the change goes to it and to nothing else.
TEST(LayerTextActions, AnOpenRichEditorTakesTheChange) {
  RichTextEditorHooks hooks;
  // Supplies the concrete editor class that the cast further down expects; without it that cast
  // could give null and the test would stop there.
  hooks.Create = [](TComponent* Owner) -> TCustomRichEdit* { return new TVXRichEdit(Owner); };
  installRichTextEditorHooks(hooks);
  // Created after the hooks are installed, so the view finds them when it opens its editor.
  LapView f;
  f.show();
  auto* text = f.layer<TVXTextLayer>(lapText);
  // The visible text is "Plain strong": characters 0 to 4 are plain, 5 is the space and 6 to 11
  // are bold. The selections 6 to 12 and 0 to 5 below cover one word each.
  text->SetRichText("{\\rtf1\\ansi Plain {\\b strong}}");
  text->SetEnableFormatting(true);
  f.view->SetLayersCurrent(lapText);
  f.view->LayersActivateTextEditor(lapText);
  auto* editor = dynamic_cast<TVXRichEdit*>(f.view->LayersTextEditor());
  ASSERT_NE(editor, nullptr);
  auto* bold = new TVXLayerFontBold(f.form.get());
  auto* center = new TVXLayerTextAlignCenter(f.form.get());
  editor->SetSelection(6, 12, false);
  bold->Update();
  EXPECT_TRUE(bold->Checked());
  editor->SetSelection(0, 5, false);
  bold->Update();
  EXPECT_FALSE(bold->Checked());
  f.log.clear();
  ASSERT_TRUE(bold->Execute());
  // The word "Plain" was selected, and the change lands in the editor's attributes for that
  // selection.
  EXPECT_TRUE(editor->SelAttributes()->Bold());
  EXPECT_FALSE(text->Font()->Style().Contains(fsBold)) << "the layer's own font stays";
  // The editor reports its own change; the action sends nothing on this
  // road.
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "A194"), 0);
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), lapEvent(vxlEdited, lapText)), 0);
  ASSERT_TRUE(center->Execute());
  // The paragraph in the editor is centred while the layer keeps vxjLeft; the two differ as long
  // as the editor is open.
  EXPECT_EQ(editor->Paragraph()->Alignment(), paCenter);
  EXPECT_EQ(text->Alignment(), vxjLeft);
  center->Update();
  EXPECT_TRUE(center->Checked());
  // Closing this way hands the edited text to the layer. The check looks for \qc, the RTF control
  // word for a centred paragraph.
  f.view->LayersCancelEditor(true);
  EXPECT_NE(text->RichText().find("\\qc"), std::string::npos);
  // The hooks are shared by the whole process, so an empty set is put in place of this test's
  // editor for the tests that follow.
  installRichTextEditorHooks(RichTextEditorHooks{});
}

// The widget half's colour dialog and input box, answered by the test.
struct LapPrompts {
  // One entry per prompt in order, cancelled ones included: the caption for an input box, "colour"
  // for the colour dialog.
  std::vector<std::string> asked;
  std::string reply;
  bool confirm = true;
};

LapPrompts*& lapPrompts() {
  static LapPrompts* current = nullptr;
  return current;
}

bool lapInputQuery(const std::string& Caption, const std::string&, std::string& Value) {
  // Recorded before the cancel check, so that a refused prompt still counts as asked. On cancel
  // Value is left as it came in.
  lapPrompts()->asked.push_back(Caption);
  if (!lapPrompts()->confirm) return false;
  Value = lapPrompts()->reply;
  return true;
}

bool lapPromptForColor(int32_t& Color, std::array<int32_t, 16>&, bool, int32_t, int32_t) {
  lapPrompts()->asked.push_back("colour");
  // The colour is written whatever the answer is; the return value tells the caller whether to use
  // it.
  Color = clRed;
  return lapPrompts()->confirm;
}

class LayerTextPrompts : public ::testing::Test {
protected:
  void SetUp() override {
    saved = widgetHalfHooks();
    // Starts from a copy of the installed hooks, so everything but the two dialogs keeps working
    // as before.
    WidgetHalfHooks hooks = saved;
    hooks.InputQuery = lapInputQuery;
    hooks.PromptForColor = lapPromptForColor;
    installWidgetHalfHooks(hooks);
    lapPrompts() = &prompts;
  }
  void TearDown() override {
    installWidgetHalfHooks(saved);
    lapPrompts() = nullptr;
  }
  WidgetHalfHooks saved;
  LapPrompts prompts;
};

TEST_F(LayerTextPrompts, FontSizeFromAMenuAsksAndACancelledPromptStillLeavesTheUndoStep) {
  LapView f;
  auto* size = new TVXLayerFontSize(f.form.get());
  f.view->SetLayersCurrent(lapText);
  prompts.reply = "30";
  // Executed without a control behind it, which is the menu case: the action asks for the size in
  // place of stepping it.
  ASSERT_TRUE(size->Execute());
  ASSERT_EQ(prompts.asked, (std::vector<std::string>{VXGetMsgWord(VXMsg_FontSize)}));
  EXPECT_EQ(f.layer<TVXTextLayer>(lapText)->Font()->Size(), 30);
  EXPECT_EQ(f.view->Proc()->UndoCount(), 1);

  prompts.confirm = false;
  ASSERT_TRUE(size->Execute());
  // The size stays at the 30 of the first execution, while the step count still rises from 1 to 2.
  EXPECT_EQ(f.layer<TVXTextLayer>(lapText)->Font()->Size(), 30);
  EXPECT_EQ(f.view->Proc()->UndoCount(), 2) << "saved before the prompt";
}

TEST_F(LayerTextPrompts, FontSizeFromAToolbarButtonStepsEachSelectedLayerByItsHalf) {
  LapView f;
  const int32_t second = f.view->LayersAddEx(vxlkText, 40, 5, 30, 20, nullptr, false, false, true, false);
  auto* first = f.layer<TVXTextLayer>(lapText);
  auto* other = f.layer<TVXTextLayer>(second);
  first->Font()->SetSize(12);
  other->Font()->SetSize(20);
  f.select({lapText, second});
  auto* button = new TButton(f.form.get());
  button->SetParent(f.form.get());
  // The button is 22 high, so its middle is at 11: a click at y 3 is in the upper half, one at 16
  // in the lower.
  button->SetBounds(0, 160, 40, 22);
  f.show();
  auto* size = new TVXLayerFontSize(f.form.get());
  // The link ties the action to the button, so the execution can be traced to a control and to the
  // half that was pointed at.
  TControlActionLink link(button);
  link.SetAction(size);
  int32_t delta = 0;
  // One step down, then two up: the running delta is -1, 0, 1, which gives sizes 11, 12, 13 for
  // the first layer and 19, 20, 21 for the second.
  for (const auto& [y, step] : {std::pair{16, -1}, std::pair{3, 1}, std::pair{3, 1}}) {
    delta += step;
    const TPoint screen = button->ClientToScreen(TPoint{5, y});
    // The real pointer is moved and pending events are handled before the execution, because the
    // half is judged by where the pointer is, not by an argument.
    QCursor::setPos(screen.X, screen.Y);
    testing::processPending();
    ASSERT_TRUE(link.Execute(button));
    EXPECT_EQ(first->Font()->Size(), 12 + delta) << "y " << y;
    // Each layer steps from its own size, so the difference of 8 between them stays.
    EXPECT_EQ(other->Font()->Size(), 20 + delta) << "y " << y;
  }
  EXPECT_TRUE(prompts.asked.empty());
  // Detached while the button and the action still exist; both belong to the form, which outlives
  // the link.
  link.SetAction(nullptr);
}

TEST_F(LayerTextPrompts, FontColourPromptsOnceForTheCurrentLayer) {
  LapView f;
  const int32_t second = f.view->LayersAddEx(vxlkText, 40, 5, 30, 20, nullptr, false, false, true, false);
  f.layer<TVXTextLayer>(second)->Font()->SetColor(clBlue);
  f.view->SetLayersCurrent(lapText);
  f.select({lapText, second});
  // Selecting left the second text layer current, so the first one is made current again: it is
  // the layer the dialog's answer goes to.
  f.view->SetLayersCurrent(lapText);
  auto* colour = new TVXLayerFontColorSelect(f.form.get());
  f.log.clear();
  ASSERT_TRUE(colour->Execute());
  EXPECT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(f.layer<TVXTextLayer>(lapText)->Font()->Color(), clRed);
  EXPECT_EQ(f.layer<TVXTextLayer>(second)->Font()->Color(), clBlue);
  // The event names the current layer, and 66 is the image number of the colour action.
  EXPECT_EQ(f.tail(2), (std::vector<std::string>{lapEvent(vxlEdited, lapText), "A66"}));
}

}  // namespace
}  // namespace varnexa
