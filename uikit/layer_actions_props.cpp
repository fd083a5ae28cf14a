// The layer property and text property actions. Every ExecuteTarget is
// reached through the dispatch with a viewer HandlesTarget accepted; called
// directly with no viewer it does nothing.

#include "uikit/layer_actions_props.h"

#include <cstdlib>
#include <string>

#include "foundation/prompts.h"
#include "foundation/text_conversions.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/layer.h"
#include "layers/layer_drawing.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/controls.h"
#include "uikit/vx_rich_edit.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The view's in-place editor when it is open and is the pack's rich-text
// editor.
TVXRichEdit* lapOpenRichEditor(TVarnexaView* View) {
  // The dynamic_cast passes a null through, so a missing view, a closed editor and an editor of
  // another class all give null. Callers then treat the layers themselves as the target.
  return View != nullptr ? dynamic_cast<TVXRichEdit*>(View->LayersTextEditor()) : nullptr;
}

// TVXLayerRestoreAspectRatio writes one of these two keys, and the key it holds is also its only
// record of which mode is set.
constexpr const char* kLapPreferredAspect = "VXLP_RestorePreferredAspectRatio";
constexpr const char* kLapOriginalAspect = "VXLP_RestoreAspectRatio";
// The operation code of the text family's undo step.
constexpr int32_t kLapEditTextOperation = 125;

// The three dots mark an action that opens a dialog; only captions pass through here, hints use
// the plain word.
std::string lapDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

// A line-end action is enabled unless a label with text sits at its end
// (the label hides the shape there).
bool lapLineEndFree(TVXLayer* Layer, TVXLineLabelPos LabelAt) {
  // A layer that is not a line gives null here and so counts as not free, which disables the
  // action. On a line, a label placed at this end blocks it only when its text is not empty.
  auto* line = dynamic_cast<TVXLineLayer*>(Layer);
  return line != nullptr && !(line->LabelPosition() == LabelAt && !line->LabelText().empty());
}

// A line layer's shape at one end against the action's wanted shape (-1:
// any shape but none).
bool lapLineEndChecked(TVXLineEndShape Current, int32_t Wanted) {
  // A wanted shape must match exactly, so an action set to vxesNone is checked while the end is
  // bare. With -1, any shape other than vxesNone counts, and a wanted value below -1 is never
  // checked.
  if (Wanted >= 0) return int32_t(Current) == Wanted;
  return Wanted == -1 && Current != vxesNone;
}

}  // namespace

// ---- the property family -----------------------------------------------------------------------

TVXLayersSetPropertiesAction::TVXLayersSetPropertiesAction(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  // Both settings are defaults for the whole family. The one-shot commands replace the action type
  // with vxaButton in their own constructors; the flips, the line ends and the closed polyline
  // keep the checkbox.
  fRequireSelectedLayer = true;
  fActionType = vxaCheckbox;
}

// One base method serves the whole family by testing the class of the action itself. A new toggle
// needs a branch here, or it would stay unchecked and ExecuteTarget, which negates this result in
// its last branch, would write the same value each time.
bool TVXLayersSetPropertiesAction::LayerPropChecked(TObject* Target) {
  if (!TargetViewUsable(Target)) return false;
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  if (layer == nullptr) return false;
  // This is null when the first selected layer is not a line; the two line-end branches then
  // report unchecked instead of failing.
  auto* line = dynamic_cast<TVXLineLayer*>(layer);
  if (auto* start = dynamic_cast<TVXLineLayerStartShape*>(this))
    return line != nullptr && lapLineEndChecked(line->StartShape(), start->fShape);
  if (auto* end = dynamic_cast<TVXLineLayerEndShape*>(this))
    return line != nullptr && lapLineEndChecked(line->EndShape(), end->fShape);
  // Flip() holds a single value, so at most one of the two flip actions is checked for a layer.
  if (dynamic_cast<TVXLayerFlipHorz*>(this) != nullptr) return layer->Flip() == fdHorizontal;
  if (dynamic_cast<TVXLayerFlipVert*>(this) != nullptr) return layer->Flip() == fdVertical;
  if (dynamic_cast<TVXPolylineLayerPolylineClosed*>(this) != nullptr) {
    auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer);
    return polyline != nullptr && polyline->PolylineClosed();
  }
  // Commands such as size-to-fit end here. The constant false is what makes ExecuteTarget write a
  // true value for them on every execution.
  return false;
}

// Works on plain integers so that the start and the end shape can share it; the result is the text
// that LayersSetPropertiesEx takes as the value.
std::string TVXLayersSetPropertiesAction::NextLineEndShapeText(int32_t Current, int32_t Wanted) {
  // With Wanted at vxesArrow, a current arrow gives vxesNone and any other shape gives vxesArrow.
  // With Wanted at vxesNone, a bare end gives vxesArrow, so executing again always changes
  // something.
  if (Wanted >= 0) {
    if (Current != Wanted) return std::to_string(Wanted);
    return std::to_string(Wanted != vxesNone ? int32_t(vxesNone) : int32_t(vxesArrow));
  }
  // Stepping adds 1 until vxesDot, then wraps to vxesNone. This relies on the shapes being
  // numbered without gaps and on vxesDot being the highest; a shape added after it would not be
  // reached by stepping.
  return std::to_string(Current >= int32_t(vxesDot) ? int32_t(vxesNone) : Current + 1);
}

// BaseEnabled decides first, and the class branches replace its answer only when it was true. The
// flips have no branch, so they are enabled for whatever layer the base accepts.
void TVXLayersSetPropertiesAction::UpdateTarget(TObject* Target) {
  bool enabled = BaseEnabled(Target);
  if (enabled) {
    TVXLayer* layer = TargetFirstSelectedLayer(Target);
    if (layer == nullptr) {
      enabled = false;
    } else if (dynamic_cast<TVXLayerSizeToFit*>(this) != nullptr) {
      enabled = layer->Kind() == vxlkText;
    } else if (dynamic_cast<TVXImageLayerRestoreSize*>(this) != nullptr) {
      // Goes off again once the layer is back at its original size, as there is nothing left to
      // restore.
      enabled = layer->Kind() == vxlkImage && !layer->IsOriginalSize();
    } else if (dynamic_cast<TVXLayerRestoreAspectRatio*>(this) != nullptr) {
      // The same feature test covers both aspect-ratio keys, so changing PreferredOnly does not
      // affect whether the action is enabled.
      enabled = layer->SupportsFeature(vxlfAspectRatio);
    } else if (dynamic_cast<TVXPolylineLayerPolylineClosed*>(this) != nullptr) {
      enabled = layer->Kind() == vxlkPolyline;
    } else if (dynamic_cast<TVXLineLayerStartShape*>(this) != nullptr) {
      // The start shape is tested against a label at the start and the end shape against one at
      // the end, so a label disables only the action for its own side.
      enabled = lapLineEndFree(layer, vxlpAtStart);
    } else if (dynamic_cast<TVXLineLayerEndShape*>(this) != nullptr) {
      enabled = lapLineEndFree(layer, vxlpAtEnd);
    } else if (dynamic_cast<TVXAngleLayerInvertAngle*>(this) != nullptr ||
               dynamic_cast<TVXAngleLayerIncreaseAngle*>(this) != nullptr ||
               dynamic_cast<TVXAngleLayerDecreaseAngle*>(this) != nullptr) {
      enabled = layer->Kind() == vxlkAngle;
    }
  }
  SetEnabled(enabled);
  if (enabled) SetChecked(LayerPropChecked(Target));
}

// Builds one text value according to the class of the action, then writes it under fLayerProp in a
// single call. Enabled is not consulted here, so the branches check the layer type themselves
// where they need it.
void TVXLayersSetPropertiesAction::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Every selected layer receives the value computed from the first one.
  TVXLayer* layer = TargetFirstSelectedLayer(Target);
  // With no layer selected there is nothing to compute a value from, so no property is written and
  // no event is raised.
  if (layer == nullptr) return;
  std::string value;
  if (auto* more = dynamic_cast<TVXAngleLayerIncreaseAngle*>(this)) {
    // The step is sent without a direction: with fStep at 5, the increase and the decrease action
    // both send "5", and only their property keys tell them apart.
    value = std::to_string(more->fStep);
  } else if (auto* less = dynamic_cast<TVXAngleLayerDecreaseAngle*>(this)) {
    value = std::to_string(less->fStep);
  } else if (auto* start = dynamic_cast<TVXLineLayerStartShape*>(this)) {
    auto* line = dynamic_cast<TVXLineLayer*>(layer);
    // Leaves before anything is written when the first selected layer is not a line, even if lines
    // are selected further on.
    if (line == nullptr) return;
    value = NextLineEndShapeText(line->StartShape(), start->fShape);
  } else if (auto* end = dynamic_cast<TVXLineLayerEndShape*>(this)) {
    auto* line = dynamic_cast<TVXLineLayer*>(layer);
    if (line == nullptr) return;
    value = NextLineEndShapeText(line->EndShape(), end->fShape);
  } else if (dynamic_cast<TVXLayerFlipHorz*>(this) != nullptr) {
    // The first layer decides for all: if it is flipped horizontally, every selected layer gets
    // fdNone, otherwise every one gets fdHorizontal. Both flip actions write the same key, so a
    // vertical flip is replaced, not combined with the horizontal one.
    value = std::to_string(layer->Flip() == fdHorizontal ? int32_t(fdNone) : int32_t(fdHorizontal));
  } else if (dynamic_cast<TVXLayerFlipVert*>(this) != nullptr) {
    value = std::to_string(layer->Flip() == fdVertical ? int32_t(fdNone) : int32_t(fdVertical));
  } else {
    // The commands always write "1"; the closed-polyline toggle writes the
    // opposite of the first layer's state.
    value = VXBoolToStr(!LayerPropChecked(Target));
  }
  // The undo step depends on loAutoUndoChangesByUser in the viewer's options; fUndoMessage names
  // it in the language of the last UpdateLanguage.
  view->LayersSetPropertiesEx(-2, nullptr, fLayerProp, value,
                              view->LayerOptions().Contains(loAutoUndoChangesByUser), fUndoMessage);
  // These three commands change the layer's dimensions, so they are reported as vxlResized; the
  // others are reported as vxlAction.
  const bool resized = dynamic_cast<TVXLayerSizeToFit*>(this) != nullptr ||
                       dynamic_cast<TVXImageLayerRestoreSize*>(this) != nullptr ||
                       dynamic_cast<TVXLayerRestoreAspectRatio*>(this) != nullptr;
  DoLayerActionExecute(Target, resized ? vxlResized : vxlAction, -1);
}

TVXLayerFlipHorz::TVXLayerFlipHorz(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(16);
  fLayerProp = "VXLP_Flip";
  // A virtual call made in a constructor runs the version of the class being constructed. The
  // family's base has an empty UpdateLanguage, so each class has to call its own here to get its
  // texts.
  UpdateLanguage();
}

void TVXLayerFlipHorz::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipHorizontal));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromLeftToRight));
  // Must follow SetCaption, since it copies the caption just set; taken earlier, the undo step
  // would keep the text of the previous language.
  fUndoMessage = Caption();
}

TVXLayerFlipVert::TVXLayerFlipVert(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(17);
  fLayerProp = "VXLP_Flip";
  UpdateLanguage();
}

void TVXLayerFlipVert::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipVertical));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromTopToBottom));
  fUndoMessage = Caption();
}

TVXLayerSizeToFit::TVXLayerSizeToFit(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(159);
  fLayerProp = "VXLP_SizeToFit";
  // Replaces the checkbox type set by the family's constructor, because this action has no state
  // to show.
  fActionType = vxaButton;
  UpdateLanguage();
}

void TVXLayerSizeToFit::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SizeToFit));
  SetHint(VXGetMsgWord(VXMsg_ResizeTheLayerToMatchItsContent));
  fUndoMessage = Caption();
}

TVXImageLayerRestoreSize::TVXImageLayerRestoreSize(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(162);
  fLayerProp = "VXLP_RestoreSize";
  fActionType = vxaButton;
  UpdateLanguage();
}

void TVXImageLayerRestoreSize::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ResetSize));
  SetHint(VXGetMsgWord(VXMsg_RestoreTheOriginalSizeOfTheSelectedLayer));
  fUndoMessage = Caption();
}

TVXLayerRestoreAspectRatio::TVXLayerRestoreAspectRatio(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(158);
  // A new action starts in the preferred-ratio mode, so PreferredOnly returns true until
  // SetPreferredOnly(false) is called.
  fLayerProp = kLapPreferredAspect;
  fActionType = vxaButton;
  UpdateLanguage();
}

void TVXLayerRestoreAspectRatio::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RestoreAspectRatio));
  SetHint(VXGetMsgWord(VXMsg_RestoreTheOriginalAspectRatioOfTheSelectedLayer));
  fUndoMessage = Caption();
}

// Compares the text of the key, not its address. Assigning any other key to fLayerProp therefore
// also makes this return false.
bool TVXLayerRestoreAspectRatio::PreferredOnly() const { return fLayerProp == kLapPreferredAspect; }

void TVXLayerRestoreAspectRatio::SetPreferredOnly(bool Value) {
  // Only the key changes; caption, hint and undo message stay the same in both modes.
  fLayerProp = Value ? kLapPreferredAspect : kLapOriginalAspect;
}

TVXPolylineLayerPolylineClosed::TVXPolylineLayerPolylineClosed(TComponent* AOwner)
    : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(164);
  fLayerProp = "VXLP_PolylineClosed";
  UpdateLanguage();
}

void TVXPolylineLayerPolylineClosed::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_PolylineClosed));
  SetHint(VXGetMsgWord(VXMsg_JoinTheFirstAndLastPointsOfThePolylineToCreateAPolygon));
  fUndoMessage = Caption();
}

TVXLineLayerStartShape::TVXLineLayerStartShape(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(209);
  fLayerProp = "VXLP_LineStartShape";
  // Any negative value makes NextLineEndShapeText step through the shapes, but only -1 lets the
  // action show as checked.
  fShape = -1;
  UpdateLanguage();
}

void TVXLineLayerStartShape::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_LineStartShape));
  SetHint(VXGetMsgWord(VXMsg_SpecifyTheStartingShapeForTheLine));
  fUndoMessage = Caption();
}

TVXLineLayerEndShape::TVXLineLayerEndShape(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(210);
  fLayerProp = "VXLP_LineEndShape";
  fShape = -1;
  UpdateLanguage();
}

void TVXLineLayerEndShape::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_LineEndShape));
  SetHint(VXGetMsgWord(VXMsg_SpecifyTheEndingShapeForTheLine));
  fUndoMessage = Caption();
}

TVXAngleLayerInvertAngle::TVXAngleLayerInvertAngle(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(192);
  fLayerProp = "VXLP_InvertAngle";
  fActionType = vxaButton;
  UpdateLanguage();
}

void TVXAngleLayerInvertAngle::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_InvertAngle));
  // The word table has no hint of its own for this action: English gets a
  // sentence, every other language the caption word.
  SetHint(VXGetGlobalSettings()->MsgLanguage_IsEnglish() ? std::string("Invert the direction of the angle")
                                                         : VXGetMsgWord(VXMsg_InvertAngle));
  fUndoMessage = Caption();
}

TVXAngleLayerIncreaseAngle::TVXAngleLayerIncreaseAngle(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(207);
  fLayerProp = "VXLP_IncreaseAngle";
  fActionType = vxaButton;
  // The constructor's value; SetStep changes it, and ExecuteTarget reads it afresh on each
  // execution.
  fStep = 5;
  UpdateLanguage();
}

void TVXAngleLayerIncreaseAngle::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_IncreaseAngle));
  SetHint(VXGetMsgWord(VXMsg_IncreaseAngle));
  fUndoMessage = Caption();
}

TVXAngleLayerDecreaseAngle::TVXAngleLayerDecreaseAngle(TComponent* AOwner) : TVXLayersSetPropertiesAction(AOwner) {
  SetImageIndex(208);
  fLayerProp = "VXLP_DecreaseAngle";
  fActionType = vxaButton;
  fStep = 5;
  UpdateLanguage();
}

void TVXAngleLayerDecreaseAngle::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_DecreaseAngle));
  SetHint(VXGetMsgWord(VXMsg_DecreaseAngle));
  fUndoMessage = Caption();
}

// ---- the text family ---------------------------------------------------------------------------

TVXLayersSetTextPropertiesAction::TVXLayersSetTextPropertiesAction(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {}

// The current layer alone decides the state, whereas ExecuteTarget changes all selected layers.
// Unlike the property family, a disabled action is also set to unchecked.
void TVXLayersSetTextPropertiesAction::UpdateTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  TVXLayer* current = TargetViewUsable(Target) ? view->CurrentLayer() : nullptr;
  // The view is used for the current layer only after TargetViewUsable has accepted the target;
  // otherwise current stays null and the action is disabled.
  const bool enabled = BaseEnabled(Target) && current != nullptr && current->SupportsFeature(vxlfTextEditing);
  bool checked = false;
  TVXRichEdit* editor = enabled ? lapOpenRichEditor(view) : nullptr;
  if (editor != nullptr) {
    // The open editor's selection decides.
    if (fAdjustment == vxtaSetAlignment)
      checked = int32_t(editor->Paragraph()->Alignment()) == fValue;
    else if (fAdjustment == vxtaToggleStyle && fValue >= fsBold && fValue <= fsStrikeOut)
      checked = editor->SelAttributes()->Style().Contains(TFontStyle(fValue));
  } else if (enabled) {
    // Reached with no rich-text editor open. A text layer is read through its own font and
    // alignment, a line layer through those of its label; a layer of any other class leaves the
    // toggle unchecked.
    auto* text = dynamic_cast<TVXTextLayer*>(current);
    auto* line = dynamic_cast<TVXLineLayer*>(current);
    if (fAdjustment == vxtaSetAlignment) {
      if (text != nullptr)
        checked = int32_t(text->Alignment()) == fValue;
      else if (line != nullptr)
        checked = int32_t(line->LabelAlignment()) == fValue;
    } else if (fAdjustment == vxtaToggleStyle && fValue >= fsBold && fValue <= fsStrikeOut) {
      // Null when the layer is neither text nor line, which the next line turns into unchecked.
      TFont* font = text != nullptr ? text->Font() : line != nullptr ? line->LabelFont() : nullptr;
      checked = font != nullptr && font->Style().Contains(TFontStyle(fValue));
    }
  }
  SetEnabled(enabled);
  SetChecked(checked);
}

// Takes one of two routes after saving the undo step: with the rich-text editor open it changes
// the editor's selection and returns, otherwise it changes the layers and reports vxlEdited.
void TVXLayersSetTextPropertiesAction::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Saved before it is known whether anything changes: a prompt the user
  // cancels still leaves the step.
  SaveLayerUndo(Target, VXGetMsgWord(VXMsg_EditLayerText), vxuLayer, kLapEditTextOperation);
  // Local copies, because the lines below may turn a size step into a prompt or reverse its sign;
  // the action's own fields must stay as they are for the next execution.
  TVXTextAdjustment adjustment = fAdjustment;
  int32_t value = fValue;
  // Zero means that the direction is taken from the mouse. An action with a step of its own, such
  // as 2, skips this and never asks.
  if (adjustment == vxtaAdjustFontSize && value == 0) {
    value = VXMouseStepDirection(ActionComponent());
    // From a menu item or with Shift held: ask for the size.
    if (value == 0) adjustment = vxtaPromptForFontSize;
  }
  if (TVXRichEdit* editor = lapOpenRichEditor(view)) {
    // The change goes to the editor's selected text, and no further.
    TPoint at{0, 0};
    // The prompts open at the lower left corner of the invoking control. If the action was invoked
    // by something that is not a control, the position stays at 0, 0.
    if (auto* control = dynamic_cast<TControl*>(ActionComponent())) {
      at = control->ClientOrigin();
      at.Y += control->Height();
    }
    TVXTextAttributes* attributes = editor->SelAttributes();
    switch (adjustment) {
      case vxtaAdjustFontSize: {
        const int32_t size = attributes->Size();
        // A negative size grows by becoming more negative. At -12 with a step of 1 the step turns
        // into -1 and the result is -13; at 12 it stays 1 and gives 13.
        if (size < 0) value = -value;
        // Zero is never written as a size. Going from 1 down by 1 would reach 0, so -1 is written
        // instead; from -1 down by 1 the reversed step also gives 0, and the size stays at -1.
        attributes->SetSize(size + value == 0 ? -1 : size + value);
        break;
      }
      case vxtaPromptForFontSize: {
        // The prompt shows the size without its sign, so -12 appears as 12, and confirming it
        // unchanged writes 12.
        std::string answer = std::to_string(std::abs(attributes->Size()));
        const std::string word = VXGetMsgWord(VXMsg_FontSize);
        if (VXInputQuery(word, word + ":", answer)) {
          // Text that is not a whole number becomes 0, and 0 is ignored, so a wrong entry leaves
          // the size alone just as cancelling does.
          const int32_t size = StrToIntDef(answer, 0);
          if (size != 0) attributes->SetSize(size);
        }
        break;
      }
      case vxtaPromptForColor: (void)editor->PromptForColor(at.X, at.Y); break;
      case vxtaPromptForFont: (void)editor->PromptForFont(at.X, at.Y); break;
      // The same integer is compared with the alignment of text layers and line labels in
      // UpdateTarget, so the alignment enumerations must agree in their values.
      case vxtaSetAlignment: editor->Paragraph()->SetAlignment(TVXParaAlignment(value)); break;
      case vxtaToggleStyle: {
        // Keeps a value outside the four styles from being cast to TFontStyle and used as a set
        // element.
        if (value < fsBold || value > fsStrikeOut) break;
        // The whole set is read, one style is flipped and the set is written back, so the others
        // survive: bold and italic with bold toggled leaves italic.
        TFontStyles style = attributes->Style();
        if (style.Contains(TFontStyle(value))) style.Exclude(TFontStyle(value));
        else style.Include(TFontStyle(value));
        attributes->SetStyle(style);
        break;
      }
      // Covers vxtaSetFontSize, the family's initial adjustment, which does nothing while the
      // editor is open.
      default: break;
    }
    // Skips the layer loop, the view's Update and the vxlEdited event, as no layer has been
    // changed by this method.
    return;
  }
  // Kept out of the loop below, which would open the prompt again for each selected layer. The
  // position code takes the place of the value, so fValue is not used for these two.
  if (adjustment == vxtaPromptForColor || adjustment == vxtaPromptForFont) {
    // One prompt, for the current layer, placed below the invoking control.
    if (TVXLayer* current = view->CurrentLayer())
      current->SetTextProperties(adjustment, VXPosCodeBelowControl(ActionComponent()));
  } else {
    for (int32_t i = 0; i < view->LayersCount(); ++i) {
      TVXLayer* layer = view->GetLayer(i);
      if (layer->Selected()) layer->SetTextProperties(adjustment, value);
    }
  }
  view->Update();
  // Raised whatever came of a colour or font prompt, since no result of SetTextProperties is
  // looked at.
  DoLayerActionExecute(Target, vxlEdited, -1);
}

TVXLayerFontSelect::TVXLayerFontSelect(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(70);
  fAdjustment = vxtaPromptForFont;
  // Not read for a font prompt: the editor route uses the screen position and the layer route a
  // position code.
  fValue = 0;
  UpdateLanguage();
}

void TVXLayerFontSelect::UpdateLanguage() {
  SetCaption(lapDialogCaption(VXMsg_SelectFont));
  SetHint(VXGetMsgWord(VXMsg_SelectANewFontForLayer));
}

TVXLayerFontColorSelect::TVXLayerFontColorSelect(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(66);
  fAdjustment = vxtaPromptForColor;
  fValue = 0;
  UpdateLanguage();
}

void TVXLayerFontColorSelect::UpdateLanguage() {
  SetCaption(lapDialogCaption(VXMsg_FontColor));
  SetHint(VXGetMsgWord(VXMsg_FontColor));
}

TVXLayerFontSize::TVXLayerFontSize(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(205);
  fAdjustment = vxtaAdjustFontSize;
  // The zero is what makes ExecuteTarget ask the mouse for a direction, or the user for a size;
  // another value would be a fixed step.
  fValue = 0;
  UpdateLanguage();
}

void TVXLayerFontSize::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FontSize));
  SetHint(VXGetMsgWord(VXMsg_SpecifyTheFontSize));
}

TVXLayerFontBold::TVXLayerFontBold(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(194);
  fAdjustment = vxtaToggleStyle;
  fValue = fsBold;
  // The constructor of the text family leaves the action type alone, so each style and alignment
  // toggle sets the checkbox itself.
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerFontBold::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Bold));
  SetHint(VXGetMsgWord(VXMsg_Bold));
}

TVXLayerFontItalic::TVXLayerFontItalic(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(195);
  fAdjustment = vxtaToggleStyle;
  fValue = fsItalic;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerFontItalic::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Italic));
  SetHint(VXGetMsgWord(VXMsg_Italic));
}

TVXLayerFontUnderline::TVXLayerFontUnderline(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(196);
  fAdjustment = vxtaToggleStyle;
  fValue = fsUnderline;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerFontUnderline::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Underline));
  SetHint(VXGetMsgWord(VXMsg_Underline));
}

TVXLayerTextAlignLeft::TVXLayerTextAlignLeft(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(78);
  fAdjustment = vxtaSetAlignment;
  // UpdateTarget shows the three alignment actions as a group: each compares its own value with
  // the single current alignment, so no more than one of them is checked.
  fValue = vxjLeft;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerTextAlignLeft::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignTextLeft));
  SetHint(VXGetMsgWord(VXMsg_AlignTextOnLeft));
}

TVXLayerTextAlignRight::TVXLayerTextAlignRight(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(79);
  fAdjustment = vxtaSetAlignment;
  fValue = vxjRight;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerTextAlignRight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignTextRight));
  SetHint(VXGetMsgWord(VXMsg_AlignTextOnRight));
}

TVXLayerTextAlignCenter::TVXLayerTextAlignCenter(TComponent* AOwner) : TVXLayersSetTextPropertiesAction(AOwner) {
  SetImageIndex(80);
  fAdjustment = vxtaSetAlignment;
  fValue = vxjCenter;
  fActionType = vxaCheckbox;
  UpdateLanguage();
}

void TVXLayerTextAlignCenter::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CenterText));
  SetHint(VXGetMsgWord(VXMsg_AlignTextToCenter));
}

}  // namespace varnexa
