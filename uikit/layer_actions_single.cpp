// The single-layer actions. Every ExecuteTarget is reached through the
// dispatch with a viewer HandlesTarget accepted; called directly with no
// viewer it does nothing.

#include "uikit/layer_actions_single.h"

#include <algorithm>
#include <string>

#include "foundation/prompts.h"
#include "foundation/ui/palette_dialog.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "layers/line_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/colors.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_utils.h"
#include "platform/widgets/controls.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The operation code of the undo steps of user edits of layers.
constexpr int32_t kLsaLayerEditOperation = 125;
// F2: the rename shortcut.
constexpr uint16_t kLsaKeyF2 = 0x71;

// The platform's input box under the word Caption, with Prompt followed by
// ":" beside the field, starting from Default. False when cancelled: a
// cancelled box changes nothing.
bool lsaAsk(TMsgLanguageWords Caption, TMsgLanguageWords Prompt, std::string& Answer) {
  return VXInputQuery(VXGetMsgWord(Caption), VXGetMsgWord(Prompt) + ":", Answer);
}

// Whether the viewer records user changes of layers.
bool lsaUserUndo(TVarnexaView* View) { return View->LayerOptions().Contains(loAutoUndoChangesByUser); }

// Null-tolerant, so the update methods can pass the result of TargetFirstSelectedLayer straight
// in: with no layer the answer is false for every kind.
bool lsaIsKind(TVXLayer* Layer, TVXLayerKind Kind) { return Layer != nullptr && Layer->Kind() == Kind; }

// The colour prompt below the control through which the action ran (where
// the colour dialog puts itself when that was a menu item).
bool lsaPromptForColor(TComponent* Invoker, TColor& Color) {
  // Color goes in as the colour the prompt starts from and comes back as the choice. The callers
  // return on false before they touch a property, so a cancelled prompt leaves the layers and the
  // undo list alone.
  return VXPromptForColorBelowControl(dynamic_cast<TControl*>(Invoker), Color);
}

}  // namespace

// ---- image layer: load an image -----------------------------------------------------------------

TVXImageLayerExecuteOpenDialog::TVXImageLayerExecuteOpenDialog(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(163);
  fRequireSelectedLayer = true;
  // Called from the constructor this runs the class's own UpdateLanguage, so the action has its
  // texts from the start. The other constructors here end the same way.
  UpdateLanguage();
}

// Sets the language-dependent texts and nothing else, so it can be called again after a language
// change without disturbing the state of the action. The same holds for each UpdateLanguage below.
void TVXImageLayerExecuteOpenDialog::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectImage) + "...");
  SetHint(VXGetMsgWord(VXMsg_BrowseForAnImageToLoadIntoTheLayer));
}

void TVXImageLayerExecuteOpenDialog::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target) && lsaIsKind(TargetFirstSelectedLayer(Target), vxlkImage));
}

void TVXImageLayerExecuteOpenDialog::ExecuteTarget(TObject* Target) {
  // The cast covers two cases at once: no layer, and a layer that is not of the image layer class.
  // Both leave without an event.
  auto* layer = dynamic_cast<TVXImageLayer*>(TargetFirstSelectedLayer(Target));
  if (layer == nullptr) return;
  // The event is tied to the dialog's result: when it returns false, listeners hear nothing.
  if (layer->ExecuteOpenDialog()) DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- layer text ---------------------------------------------------------------------------------

TVXLayerEditText::TVXLayerEditText(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(173);
  fRequireSelectedLayer = true;
  fUseDialogForLineLayers = true;
  fUseDialogForTextLayers = false;
  UpdateLanguage();
}

void TVXLayerEditText::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_EditLayerText));
  SetHint(VXGetMsgWord(VXMsg_EditTheTextOfTheSelectedLayer));
}

void TVXLayerEditText::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  // The in-place road of ExecuteTarget does not test the kind of the layer itself, so this
  // condition is what limits the action to lines and texts.
  SetEnabled(BaseEnabled(Target) && (lsaIsKind(layer, vxlkLine) || lsaIsKind(layer, vxlkText)));
}

// Takes one of two roads. In place, it only opens or closes the viewer's text editor and reports
// DoActionExecute; in the input box, it changes the text itself and therefore saves undo, redraws
// and reports vxlEdited.
void TVXLayerEditText::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  if (view == nullptr || layer == nullptr) return;
  // The casts choose the setting that counts. A layer that is neither text nor line has both
  // pointers null, is judged by fUseDialogForLineLayers and, with that on, leaves at the null test
  // further down.
  auto* text = dynamic_cast<TVXTextLayer*>(layer);
  auto* line = dynamic_cast<TVXLineLayer*>(layer);
  // Formatted text is always edited in place.
  const bool useDialog = text != nullptr ? fUseDialogForTextLayers && !text->EnableFormatting()
                                         : fUseDialogForLineLayers;
  // An open editor is closed whichever layer it belongs to; the selected layer matters only when
  // none is open. So the action works as a switch, and a run that closes an editor does not open
  // another.
  if (!useDialog) {
    // A second call closes the open editor, keeping its text.
    if (view->LayersEditingLayer() > 0)
      view->LayersCancelEditor(true);
    else
      view->LayersActivateTextEditor(layer->LayerIndex());
    DoActionExecute(Target);
    return;
  }
  if (line == nullptr && text == nullptr) return;
  // The old text is kept to tell a real edit from a confirmed but unchanged box.
  const std::string before = line != nullptr ? line->LabelText() : text->Text();
  std::string answer = before;
  // Cancelled and unchanged answers leave before SaveLayerUndo, so no empty undo step arises. An
  // empty answer is accepted when the old text was not empty: it clears the text.
  if (!lsaAsk(VXMsg_EditLayerText, VXMsg_EditLayerText, answer) || answer == before) return;
  // Has to come before the setters below: they change the layer directly, so a later save would
  // record the new text instead of the old one.
  SaveLayerUndo(Target, VXGetMsgWord(VXMsg_EditLayerText), vxuLayer, kLsaLayerEditOperation);
  if (line != nullptr) {
    line->SetLabelText(answer);
    // A text typed for a hidden label shows it at the end of the line.
    if (!answer.empty() && line->LabelPosition() == vxlpHide) line->SetLabelPosition(vxlpAtEnd);
  } else {
    text->SetText(answer);
  }
  // The layer was changed behind the viewer's operations, so the viewer is told to refresh here.
  // The actions that go through LayersSetPropertiesEx make no such call.
  view->Update();
  DoLayerActionExecute(Target, vxlEdited, -1);
}

// ---- turning ------------------------------------------------------------------------------------

TVXLayerRotateLeft::TVXLayerRotateLeft(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(13);
  fRequireSelectedLayer = true;
  fRotateDegrees = 45;
  UpdateLanguage();
}

void TVXLayerRotateLeft::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateLeft));
  SetHint(VXGetMsgWord(VXMsg_RotateTheLayerCounterClockwise));
}

void TVXLayerRotateLeft::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  // The lock looked at is that of the first selected layer; the locks of other selected layers
  // have no say in the enabled state.
  SetEnabled(BaseEnabled(Target) && layer != nullptr && !layer->Locked());
}

void TVXLayerRotateLeft::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // A positive angle turns counter-clockwise.
  BeginAutoUndoByCode(Target);
  // The begin and end calls must stay paired, so the only early return stands before the bracket.
  // With the default setting the viewer gets 45; a negative RotateDegrees would turn the layers
  // clockwise.
  view->LayersRotateAll(fRotateDegrees, true, false);
  EndAutoUndoByCode(Target);
  DoLayerActionExecute(Target, vxlRotated, -1);
}

TVXLayerRotateRight::TVXLayerRotateRight(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(15);
  fRequireSelectedLayer = true;
  fRotateDegrees = 45;
  UpdateLanguage();
}

void TVXLayerRotateRight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateRight));
  SetHint(VXGetMsgWord(VXMsg_RotateTheLayerClockwise));
}

void TVXLayerRotateRight::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  SetEnabled(BaseEnabled(Target) && layer != nullptr && !layer->Locked());
}

void TVXLayerRotateRight::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // A positive angle turns counter-clockwise.
  BeginAutoUndoByCode(Target);
  // The mirror of the left turn: the setting keeps its positive sign and is negated only here, so
  // the default 45 reaches the viewer as -45.
  view->LayersRotateAll(-fRotateDegrees, true, false);
  EndAutoUndoByCode(Target);
  DoLayerActionExecute(Target, vxlRotated, -1);
}

// ---- conversion ---------------------------------------------------------------------------------

TVXLayerConvertToImageLayer::TVXLayerConvertToImageLayer(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(165);
  fRequireSelectedLayer = true;
  // The three conversion settings are stored here and handed to the viewer unchanged. Only
  // fConvertImages also takes part in enabling the action.
  fQualityFactor = 2.0;
  fCropAlpha = true;
  fConvertImages = true;
  UpdateLanguage();
}

void TVXLayerConvertToImageLayer::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ConvertToImageLayer));
  SetHint(VXGetMsgWord(VXMsg_ConvertTheLayerToAnImage));
}

void TVXLayerConvertToImageLayer::UpdateTarget(TObject* Target) {
  bool enabled = BaseEnabled(Target);
  if (enabled) {
    TVXLayer* layer = TargetFirstSelectedLayer(Target);
    // The view is dereferenced without a null test, which is why this stands behind BaseEnabled.
    // With ConvertImages off, an image as the first selected layer disables the action; a line or
    // a text in that place leaves it enabled.
    enabled = GetTargetView(Target)->LayersCurrent() > 0 && (fConvertImages || !lsaIsKind(layer, vxlkImage));
  }
  SetEnabled(enabled);
}

void TVXLayerConvertToImageLayer::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  BeginAutoUndoByCode(Target);
  // The -2 addresses the selected layers instead of one index, as in the property calls further
  // down. The conversion runs inside the bracket, so all converted layers belong to one undo step.
  view->LayersConvertToImageLayers(-2, fQualityFactor, fCropAlpha, fConvertImages);
  EndAutoUndoByCode(Target);
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- name ---------------------------------------------------------------------------------------

TVXLayerRename::TVXLayerRename(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(215);
  fRequireSelectedLayer = true;
  SetShortCut(kLsaKeyF2);
  UpdateLanguage();
}

void TVXLayerRename::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RenameLayer) + "...");
  SetHint(VXGetMsgWord(VXMsg_SpecifyDisplayNameForLayer));
}

// Works on the viewer's current layer, not on the first selected one as its neighbours do. The
// class overrides no UpdateTarget, so its enabling is left to the base class.
void TVXLayerRename::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* current = view != nullptr ? view->CurrentLayer() : nullptr;
  if (current == nullptr) return;
  std::string answer = current->Name();
  if (!lsaAsk(VXMsg_RenameLayer, VXMsg_SpecifyNewName, answer)) return;
  // Trimming comes before both comparisons. For a layer named Logo, the answer " Logo " becomes
  // "Logo" and counts as unchanged, and an answer of blanks becomes empty and is ignored.
  const std::string name = Trim(answer);
  if (name.empty() || name == current->Name()) return;
  // Opened only once a new name is certain, so a cancelled, empty or unchanged answer leaves no
  // undo step. No return may be added before the closing call.
  BeginAutoUndoByCode(Target);
  current->SetName(name);
  view->Update();
  EndAutoUndoByCode(Target);
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- line label ---------------------------------------------------------------------------------

TVXLineLayerShowLabel::TVXLineLayerShowLabel(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(172);
  fRequireSelectedLayer = true;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLineLayerShowLabel::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ShowLabel));
  SetHint(VXGetMsgWord(VXMsg_AttachATextLabelToThisLine));
}

void TVXLineLayerShowLabel::UpdateTarget(TObject* Target) {
  auto* line = dynamic_cast<TVXLineLayer*>(TargetFirstSelectedLayer(Target));
  // The class and the kind must both fit: a layer of a class derived from the line layer that
  // reports another kind keeps the action disabled.
  const bool enabled = BaseEnabled(Target) && line != nullptr && line->Kind() == vxlkLine;
  SetEnabled(enabled);
  // Testing enabled first protects the dereference, as line may be null otherwise. Unlike the
  // border and fill actions, this one loses its check mark while disabled.
  SetChecked(enabled && line->LabelPosition() != vxlpHide && !line->LabelText().empty());
}

// The first line decides the direction for the whole selection. If its label shows, all selected
// lines are hidden, even those already hidden; if not, the hidden or empty labels are brought up
// and the labels already showing stay as they are.
void TVXLineLayerShowLabel::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  auto* first = dynamic_cast<TVXLineLayer*>(TargetFirstSelectedLayer(Target));
  if (view == nullptr || first == nullptr) return;
  // Saved once before the loop, so the changes to all the lines go back in one undo step.
  SaveLayerUndo(Target, VXGetMsgWord(VXMsg_ShowLabel), vxuLayer, kLsaLayerEditOperation);
  // Shows the labels when the first line's is hidden or empty, hides them
  // otherwise.
  const bool show = !(first->LabelPosition() != vxlpHide && !first->LabelText().empty());
  std::string fallback = VXGetGlobalSettings()->DefaultLayerText;
  // The fallback must not be empty. UpdateTarget and the test above count an empty text as not
  // shown, so with one the box would stay unchecked and the next run would show the label again
  // instead of hiding it.
  if (fallback.empty()) fallback = " ";
  for (int32_t i = 0; i < view->LayersCount(); ++i) {
    auto* line = dynamic_cast<TVXLineLayer*>(view->Layer(i));
    // The loop walks all layers of the viewer, so other kinds (null after the cast) and unselected
    // lines are passed over here.
    if (line == nullptr || !line->Selected()) continue;
    if (!show) {
      // Only the position changes. The text stays in the layer, so a later run brings the same
      // label back.
      line->SetLabelPosition(vxlpHide);
      continue;
    }
    // A label that already has a place keeps it; only a hidden one moves to the end of the line.
    if (line->LabelPosition() == vxlpHide) line->SetLabelPosition(vxlpAtEnd);
    if (line->LabelText().empty()) line->SetLabelText(fallback);
  }
  view->Update();
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- border and fill ----------------------------------------------------------------------------

TVXLayerBorder::TVXLayerBorder(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(202);
  fRequireSelectedLayer = true;
  fActionType = vxaCheckbox;
  fBorderWidth = 2;
  UpdateLanguage();
}

void TVXLayerBorder::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Border));
  SetHint(VXGetMsgWord(VXMsg_AddAColoredBorder));
}

void TVXLayerBorder::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  const bool enabled = BaseEnabled(Target) && layer != nullptr && layer->SupportsFeature(vxlfBorder);
  // The enabled state is set in any case, but the check mark is worked out only for a layer that
  // supports borders, which also keeps a null layer from being dereferenced.
  SetEnabled(enabled);
  // While disabled the last state stays.
  if (enabled) SetChecked(layer->BorderWidth() > 0 && layer->BorderColor() != clNone);
}

void TVXLayerBorder::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  if (view == nullptr || layer == nullptr) return;
  // The same rule as the check mark in UpdateTarget: a border needs both a width and a colour. A
  // layer of width 2 with the colour clNone therefore counts as having none and gets the prompt.
  const bool hasBorder = layer->BorderWidth() >= 1 && layer->BorderColor() != clNone;
  // Width 0 stays in force when there is a border, and that takes it away. The colour is left on
  // the layer, so the next run starts the prompt from it.
  int32_t width = 0;
  TColor color = layer->BorderColor();
  if (!hasBorder) {
    // clNone stands for no colour and would be no useful start for the prompt, so black takes its
    // place.
    if (color == clNone) color = clBlack;
    if (!lsaPromptForColor(ActionComponent(), color)) return;
    width = fBorderWidth;
  }
  // The first layer's state decides, and the result goes to all selected layers. This call carries
  // the undo choice and the undo caption, so it must run before the colour call, which passes
  // false and adds no step of its own: width and colour go back together.
  view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderWidth", std::to_string(width), lsaUserUndo(view),
                              VXGetMsgWord(VXMsg_Border));
  // Skipped when the border is taken away, as there is no new colour to write.
  if (width > 0) view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderColor", ColorToString(color), false, "");
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVXLayerBorderWidth::TVXLayerBorderWidth(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(205);
  fRequireSelectedLayer = true;
  UpdateLanguage();
}

void TVXLayerBorderWidth::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_BorderWidth));
  SetHint(VXGetMsgWord(VXMsg_SetTheWidthOfTheLayerBorder));
}

void TVXLayerBorderWidth::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  SetEnabled(BaseEnabled(Target) && layer != nullptr && layer->SupportsFeature(vxlfBorder));
}

void TVXLayerBorderWidth::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  if (view == nullptr || layer == nullptr) return;
  // Zero means the run gives no direction, and the width is asked for; any other value is added to
  // the width as it is.
  const int32_t step = VXMouseStepDirection(ActionComponent());
  int32_t width = 0;
  if (step == 0) {
    std::string answer = std::to_string(layer->BorderWidth());
    if (!lsaAsk(VXMsg_BorderWidth, VXMsg_BorderWidth, answer)) return;
    // This road never sets the width 0: 0 and texts that are no number
    // change nothing.
    width = StrToIntDef(answer, 0);
    if (width == 0) return;
  } else {
    // Stepping down stops at 0, so 0 with a step of -1 stays 0.
    width = std::max(0, layer->BorderWidth() + step);
  }
  // The new width is worked out from the first layer and written to every selected one. With
  // widths 3 and 7 selected, a step up gives 4 to both, not 4 and 8.
  view->LayersSetPropertiesEx(-2, nullptr, "VXLP_BorderWidth", std::to_string(width), lsaUserUndo(view),
                              VXGetMsgWord(VXMsg_Border));
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVXLayerFill::TVXLayerFill(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(203);
  fRequireSelectedLayer = true;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerFill::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FILL));
  SetHint(VXGetMsgWord(VXMsg_FillWithColor));
}

void TVXLayerFill::UpdateTarget(TObject* Target) {
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  const bool enabled = BaseEnabled(Target) && layer != nullptr && layer->SupportsFeature(vxlfFill);
  SetEnabled(enabled);
  // While disabled the last state stays.
  if (enabled) SetChecked(layer->FillColor() != clNone);
}

void TVXLayerFill::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  if (view == nullptr || layer == nullptr) return;
  // clNone is the value that removes a fill. It stays in place when the first layer has a fill,
  // and is replaced only on the road through the prompt.
  TColor color = clNone;
  if (layer->FillColor() == clNone) {
    color = clWhite;
    if (!lsaPromptForColor(ActionComponent(), color)) return;
  }
  // One property carries the whole change, in both directions, so a single call is enough here
  // where the border needs two.
  view->LayersSetPropertiesEx(-2, nullptr, "VXLP_FillColor", ColorToString(color), lsaUserUndo(view),
                              VXGetMsgWord(VXMsg_FILL));
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- line curvature -----------------------------------------------------------------------------

namespace {

// A line's Curve is stepped in its reciprocal: Delta is added to 1/Curve
// (to 0 for a straight line) and the new Curve is the reciprocal of the sum,
// written as the locale's float text ("0" for a straight line).
void lsaStepCurve(TVarnexaView* View, TVXLineLayer* Line, double Delta, TMsgLanguageWords UndoWord) {
  // With Delta 0.2 a straight line goes to 0.2, so Curve 5; the next step gives 0.2 + 0.2 = 0.4,
  // so Curve 2.5. Stepping back by -0.2 gives 5 again and then 0, the straight line. Equal steps
  // thus bend evenly, though Curve itself jumps.
  const double k = Line->Curve();
  const double x = k == 0 ? Delta : 1 / k + Delta;
  // Both divisions need their zero test: Curve 0 has no reciprocal on the way in, and a sum of 0
  // has none on the way out.
  const std::string value = x == 0 ? std::string("0") : FloatToStr(1 / x);
  // The value comes from Line alone but is written to all selected layers, so lines of different
  // curvature end up with the same one.
  View->LayersSetPropertiesEx(-2, nullptr, "VXLP_LineCurve", value, lsaUserUndo(View), VXGetMsgWord(UndoWord));
}

bool lsaFirstIsLine(TVXLayer* Layer) { return lsaIsKind(Layer, vxlkLine); }

}  // namespace

TVXLineLayerIncreaseCurve::TVXLineLayerIncreaseCurve(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(200);
  fAdjustAmount = 0.2;
  UpdateLanguage();
}

void TVXLineLayerIncreaseCurve::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_IncreaseCurve));
  SetHint(VXGetMsgWord(VXMsg_AdjustTheCurvatureOfTheLine));
}

void TVXLineLayerIncreaseCurve::UpdateTarget(TObject* Target) {
  // Only the visibility is driven here; the method does not touch the enabled state. With no layer
  // selected the kind test is false and the action disappears.
  SetVisible(lsaFirstIsLine(TargetFirstSelectedLayer(Target)));
}

void TVXLineLayerIncreaseCurve::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  auto* line = dynamic_cast<TVXLineLayer*>(TargetFirstSelectedLayer(Target));
  if (view == nullptr || line == nullptr) return;
  lsaStepCurve(view, line, fAdjustAmount, VXMsg_IncreaseCurve);
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVXLineLayerDecreaseCurve::TVXLineLayerDecreaseCurve(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(201);
  fAdjustAmount = 0.2;
  UpdateLanguage();
}

void TVXLineLayerDecreaseCurve::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_DecreaseCurve));
  SetHint(VXGetMsgWord(VXMsg_AdjustTheCurvatureOfTheLine));
}

void TVXLineLayerDecreaseCurve::UpdateTarget(TObject* Target) {
  SetVisible(lsaFirstIsLine(TargetFirstSelectedLayer(Target)));
}

void TVXLineLayerDecreaseCurve::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  auto* line = dynamic_cast<TVXLineLayer*>(TargetFirstSelectedLayer(Target));
  if (view == nullptr || line == nullptr) return;
  // The same step with the sign turned. From a straight line it gives -0.2, so Curve -5, a bend to
  // the other side; from Curve 5 it leads back to straight.
  lsaStepCurve(view, line, -fAdjustAmount, VXMsg_DecreaseCurve);
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- property dialog ----------------------------------------------------------------------------

TVarnexaViewLayersShowPropertiesDialog::TVarnexaViewLayersShowPropertiesDialog(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(77);
  // Alt+Enter: the modifier flag and the key code are joined in one shortcut value.
  SetShortCut(scAlt | VK_RETURN);
  UpdateLanguage();
}

void TVarnexaViewLayersShowPropertiesDialog::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SetLayerProperties) + "...");
  SetHint(VXGetMsgWord(VXMsg_DisplayTheLayerPropertiesDialog));
}

void TVarnexaViewLayersShowPropertiesDialog::UpdateTarget(TObject* Target) {
  bool enabled = BaseEnabled(Target);
  if (enabled) {
    TVarnexaView* view = GetTargetView(Target);
    // A current layer is not required: a viewer that is not empty is enough. Both tests need the
    // view, so they run only after BaseEnabled has agreed.
    enabled = view->LayersCurrent() > 0 || !view->IsEmpty();
  }
  SetEnabled(enabled);
}

void TVarnexaViewLayersShowPropertiesDialog::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Opened before the dialog appears, so that whatever is changed while it is open falls inside
  // the bracket.
  BeginAutoUndoByCode(Target);
  (void)view->LayersShowPropertiesDialog(-2);
  EndAutoUndoByCode(Target);
  // The dialog's result is dropped, so this event is sent however the dialog was closed. Listeners
  // cannot take it as proof of a change.
  DoLayerActionExecute(Target, vxlEditedProps, -1);
}

}  // namespace varnexa
