// The viewer command actions. Every ExecuteTarget is reached through the
// dispatch with a viewer HandlesTarget accepted; called directly with no
// viewer it does nothing.

#include "uikit/view_command_actions.h"

#include <functional>
#include <string>

#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Caption words of the actions that open a dialog end in "...".
std::string vcaDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

// Enabled := BaseEnabled(Target), narrowed by Test on a usable viewer.
template <class Test>
bool vcaNarrowed(bool Base, TVarnexaView* View, Test&& Extra) {
  // The order matters: Extra calls into the viewer and so runs only after the null and enabled
  // tests. Callers can pass the result of GetTargetView straight in, even when it is null.
  return Base && View != nullptr && View->Enabled() && Extra(View);
}

// The undo and redo captions: the word, and with Show the caption of the
// step that would be taken back, after one blank.
std::string vcaStepCaption(TMsgLanguageWords Word, bool Show, bool Enabled, const std::function<std::string()>& Step) {
  std::string caption = VXGetMsgWord(Word);
  // Step is called only when the command is enabled, because its lambda uses the viewer without a
  // null test. With the word "Undo" and a step called "Crop" the caption reads "Undo Crop".
  if (Show && Enabled) caption += " " + Step();
  return caption;
}

}  // namespace

// Clears the selection and is enabled only while there is one. The constructor's call to
// UpdateLanguage runs this class's version even when a descendant overrides it, since the
// descendant is not built yet.
TVarnexaViewDeselect::TVarnexaViewDeselect(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireSelection = true;
  // The index picks the button image and is also passed to the viewer's OnActionExecute by
  // DoActionExecute, so changing it changes what handlers receive.
  SetImageIndex(12);
  UpdateLanguage();
}

// Sets both texts from the word table each time it is called, so a caption assigned by the program
// lasts only until the next language update.
void TVarnexaViewDeselect::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Deselect));
  SetHint(VXGetMsgWord(VXMsg_ClearYourSelection));
}

// A target that is not a viewer raises in GetTargetView, and null returns quietly. A disabled
// viewer reached by a direct call is still deselected, but DoActionExecute then raises no event.
void TVarnexaViewDeselect::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Deselect();
  DoActionExecute(Target);
}

TVarnexaViewInvertSelection::TVarnexaViewInvertSelection(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  // The base class's UpdateTarget turns this flag into the enabled state. Without a selection the
  // command is therefore greyed out, not run on the whole image.
  fRequireSelection = true;
  SetImageIndex(206);
  UpdateLanguage();
}

void TVarnexaViewInvertSelection::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_InvertSelection));
  // Caption and hint share one word here, as there is no longer hint text for this command.
  SetHint(VXGetMsgWord(VXMsg_InvertSelection));
}

void TVarnexaViewInvertSelection::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->InvertSelection();
  DoActionExecute(Target);
}

// Toggles between full size and a fitted view. Because it needs just the base image, it also works
// on a viewer that counts as empty while layer 0 holds pixels.
TVarnexaViewZoomFullSize::TVarnexaViewZoomFullSize(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireBaseImage = true;
  // This affects only how toolbars and menus show the action. The check mark itself is set in
  // UpdateTarget.
  fActionType = vxaCheckbox;
  SetImageIndex(24);
  UpdateLanguage();
}

void TVarnexaViewZoomFullSize::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ZoomToFullSize));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheImageAtFullSize));
}

void TVarnexaViewZoomFullSize::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Only a zoom of exactly 100 counts as full size. From 37 the first click goes to 100 and the
  // next one calls Fit, so the earlier 37 is not restored.
  if (view->Zoom() == 100)
    view->Fit(false);
  else
    view->SetZoom(100);
  DoActionExecute(Target);
}

// Enabled and Checked are worked out separately: a usable viewer without an image that stands at
// zoom 100 shows the action checked but disabled.
void TVarnexaViewZoomFullSize::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  SetEnabled(base);
  // Off without a usable viewer, as every toggle.
  SetChecked(TargetViewUsable(Target) && GetTargetView(Target)->Zoom() == 100);
}

// Enlarges the view by the viewer's own step. There is no UpdateTarget of its own, so the action
// is not greyed out at a zoom limit; it depends on the base image alone.
TVarnexaViewZoomIn::TVarnexaViewZoomIn(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireBaseImage = true;
  SetImageIndex(22);
  UpdateLanguage();
}

void TVarnexaViewZoomIn::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ZoomIn));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheImageLarger));
}

void TVarnexaViewZoomIn::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->ZoomIn();
  DoActionExecute(Target);
}

// The counterpart of TVarnexaViewZoomIn, with the same enabling rule; the size of the step is
// again left to the viewer.
TVarnexaViewZoomOut::TVarnexaViewZoomOut(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireBaseImage = true;
  SetImageIndex(23);
  UpdateLanguage();
}

void TVarnexaViewZoomOut::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ZoomOut));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheImageSmaller));
}

void TVarnexaViewZoomOut::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->ZoomOut();
  DoActionExecute(Target);
}

// Opens the processing dialog with the colour adjustment pages. The three preview actions differ
// in the set of pages they pass, and all need an image that passes the stricter test, not merely
// pixels in layer 0.
TVarnexaViewDoAdjustPreviews::TVarnexaViewDoAdjustPreviews(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(28);
  UpdateLanguage();
}

void TVarnexaViewDoAdjustPreviews::UpdateLanguage() {
  // Only the caption gets the trailing dots that announce a dialog; the hint stays a plain
  // sentence.
  SetCaption(vcaDialogCaption(VXMsg_AdjustColors));
  SetHint(VXGetMsgWord(VXMsg_PerformColorEnhancementFunctionsOnTheImage));
}

void TVarnexaViewDoAdjustPreviews::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->DoPreviews(TPreviewEffects{peContrast, peHSV, peHSL, peRGB, peEqualize, peFFT, peGamma,
                                                 peAutoEnhance, peColorCurve, peLevels},
                                 true, -1, -1, -1, -1);
  // The result of DoPreviews is dropped, so this event comes after a cancelled dialog as well. A
  // handler must not take it as proof that the image changed.
  DoActionExecute(Target);
}

// The same dialog call as in TVarnexaViewDoAdjustPreviews, limited to the effect pages. A page
// belongs to an action only through the set in ExecuteTarget, so moving one means editing both
// sets.
TVarnexaViewDoEffectPreviews::TVarnexaViewDoEffectPreviews(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(29);
  UpdateLanguage();
}

void TVarnexaViewDoEffectPreviews::UpdateLanguage() {
  SetCaption(vcaDialogCaption(VXMsg_ImageEffects));
  SetHint(VXGetMsgWord(VXMsg_PerformEffectsOnTheImage));
}

void TVarnexaViewDoEffectPreviews::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->DoPreviews(
      TPreviewEffects{peUserFilt, peBumpMap, peLens, peWave, peMorph, peSharpen, peSoftShadow}, true, -1, -1, -1, -1);
  DoActionExecute(Target);
}

// The preview action for rotating, resizing and cropping. Unlike TVarnexaViewCrop it does not need
// a selection.
TVarnexaViewDoEditPreviews::TVarnexaViewDoEditPreviews(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(111);
  UpdateLanguage();
}

void TVarnexaViewDoEditPreviews::UpdateLanguage() {
  SetCaption(vcaDialogCaption(VXMsg_EditImage));
  SetHint(VXGetMsgWord(VXMsg_PerformEditingFunctionsOnTheImage));
}

void TVarnexaViewDoEditPreviews::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->DoPreviews(TPreviewEffects{peRotate, peResize, peCrop}, true, -1, -1, -1, -1);
  DoActionExecute(Target);
}

// Converts at once, without a dialog, which is why the caption has no trailing dots. The viewer's
// processing component does the work, as for the other colour commands here.
TVarnexaViewConvertToGray::TVarnexaViewConvertToGray(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(30);
  UpdateLanguage();
}

void TVarnexaViewConvertToGray::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ConvertToGray));
  SetHint(VXGetMsgWord(VXMsg_ReduceTheColorsOfTheImageToGrayscale));
}

void TVarnexaViewConvertToGray::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Proc()->ConvertToGray();
  DoActionExecute(Target);
}

// Runs the automatic equalizing directly. The hint speaks of the selected region, yet a selection
// is not required for the action to be enabled.
TVarnexaViewHistAutoEqualize::TVarnexaViewHistAutoEqualize(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(32);
  UpdateLanguage();
}

void TVarnexaViewHistAutoEqualize::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AutoEqualizeColors));
  SetHint(VXGetMsgWord(VXMsg_EqualizesTheColorHistogramForTheSelectedRegion));
}

void TVarnexaViewHistAutoEqualize::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Proc()->HistAutoEqualize();
  DoActionExecute(Target);
}

// Inverts the colours through the processing component. The action keeps no state, so a second run
// is simply another inversion and there is no check mark.
TVarnexaViewNegative::TVarnexaViewNegative(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(31);
  UpdateLanguage();
}

void TVarnexaViewNegative::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Negative));
  SetHint(VXGetMsgWord(VXMsg_InvertTheColorsOfTheImage));
}

void TVarnexaViewNegative::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Proc()->Negative();
  DoActionExecute(Target);
}

TVarnexaViewAutoSharp::TVarnexaViewAutoSharp(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(213);
  UpdateLanguage();
}

void TVarnexaViewAutoSharp::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AUTOSHARPEN));
  SetHint(VXGetMsgWord(VXMsg_ApplyASharpeningFilterToTheImage));
}

void TVarnexaViewAutoSharp::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Both settings are read from the action's fields at this moment, so a change made by the
  // program applies from the next run.
  view->Proc()->AutoSharp(fIntensity, fRate);
  DoActionExecute(Target);
}

TVarnexaViewAutoImageEnhance::TVarnexaViewAutoImageEnhance(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(214);
  UpdateLanguage();
}

void TVarnexaViewAutoImageEnhance::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AutoEnhance));
  SetHint(VXGetMsgWord(VXMsg_AutomaticallyEnhanceTheImageColors));
}

void TVarnexaViewAutoImageEnhance::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The four tuning values come from the action itself, so two actions on one form can enhance
  // with different settings.
  view->Proc()->AutoVarnexahance1(fSubsampledSize, fSlope, fCut, fNeighbour);
  DoActionExecute(Target);
}

TVarnexaViewFlipHorizontal::TVarnexaViewFlipHorizontal(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(16);
  UpdateLanguage();
}

void TVarnexaViewFlipHorizontal::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipHorizontal));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromLeftToRight));
}

void TVarnexaViewFlipHorizontal::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // This and TVarnexaViewFlipVertical differ only in the direction constant; the processing
  // component does the mirroring.
  view->Proc()->Flip(fdHorizontal);
  DoActionExecute(Target);
}

TVarnexaViewFlipVertical::TVarnexaViewFlipVertical(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(17);
  UpdateLanguage();
}

void TVarnexaViewFlipVertical::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipVertical));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromTopToBottom));
}

void TVarnexaViewFlipVertical::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The vertical direction corresponds to the hint's top to bottom flip, not to a flip around the
  // vertical axis.
  view->Proc()->Flip(fdVertical);
  DoActionExecute(Target);
}

TVarnexaViewRotateRight::TVarnexaViewRotateRight(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(15);
  UpdateLanguage();
}

void TVarnexaViewRotateRight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateRight));
  SetHint(VXGetMsgWord(VXMsg_RotateTheImage90Clockwise));
}

void TVarnexaViewRotateRight::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The angles count counterclockwise: 270 degrees that way equals the 90 degrees clockwise that
  // the hint promises. TVarnexaViewRotateLeft passes 90.
  view->Proc()->Rotate(270, vxrFast, TColor(-1));
  DoActionExecute(Target);
}

TVarnexaViewRotateLeft::TVarnexaViewRotateLeft(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(13);
  UpdateLanguage();
}

void TVarnexaViewRotateLeft::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateLeft));
  SetHint(VXGetMsgWord(VXMsg_RotateTheImage90CounterClockwise));
}

void TVarnexaViewRotateLeft::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // A left turn is the counterclockwise direction itself, so the angle needs no conversion.
  // Swapping this value with the 270 of TVarnexaViewRotateRight would swap the two buttons.
  view->Proc()->Rotate(90, vxrFast, TColor(-1));
  DoActionExecute(Target);
}

// Both flags must hold, so the action is disabled for a selection without an image as well as for
// an image without a selection.
TVarnexaViewCrop::TVarnexaViewCrop(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  fRequireSelection = true;
  SetImageIndex(47);
  UpdateLanguage();
}

void TVarnexaViewCrop::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CropToSelection));
  SetHint(VXGetMsgWord(VXMsg_CropTheImageToTheCurrentSelection));
}

void TVarnexaViewCrop::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The enabled state may be out of date or bypassed by a direct call, so the selection is tested
  // again before the crop. Without one nothing happens and no event is raised.
  if (!TargetHasSelection(Target)) return;
  view->Proc()->CropSel(false);
  // The selection is cleared after the crop, since the crop works from it. The viewer is tested
  // again in case it was disabled while the crop ran.
  if (TargetViewUsable(Target)) view->Deselect();
  DoActionExecute(Target);
}

// Sets no Require flag: whether there is something to cut depends on fCutSource, and UpdateTarget
// leaves that question to the processing component.
TVarnexaViewCutToClipboard::TVarnexaViewCutToClipboard(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x4058);
  SetImageIndex(0);
  UpdateLanguage();
}

void TVarnexaViewCutToClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Cut));
  SetHint(VXGetMsgWord(VXMsg_CutTheSelectionToTheClipboard));
}

void TVarnexaViewCutToClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->CutToClipboard(fCutSource, true, false);
  // Cutting changes the content, so the layer notification goes out before the general event. It
  // is sent even if the cut did nothing, because the result of CutToClipboard is dropped.
  DoLayerActionExecute(Target, vxlAction, -1);
}

// Asks about the same fCutSource that ExecuteTarget uses. Keep the two in step, or the button
// would be enabled for a source other than the one it cuts.
void TVarnexaViewCutToClipboard::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [this](TVarnexaView* V) { return V->Proc()->CanCutToClipboard(fCutSource); }));
}

TVarnexaViewCopyToClipboard::TVarnexaViewCopyToClipboard(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x4043);
  SetImageIndex(1);
  UpdateLanguage();
}

void TVarnexaViewCopyToClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Copy));
  SetHint(VXGetMsgWord(VXMsg_CopyCurrentImageOrSelectionToTheClipboard));
}

// Copying leaves the image as it is, so only the general event is raised; cut and paste also send
// a layer notification.
void TVarnexaViewCopyToClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->CopyToClipboard(fCopySource);
  DoActionExecute(Target);
}

// The copy source decides here as it does when executing. The lambda captures this, which is fine
// because vcaNarrowed calls it before returning and does not keep it.
void TVarnexaViewCopyToClipboard::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [this](TVarnexaView* V) { return V->Proc()->CanCopyToClipboard(fCopySource); }));
}

// An image is not required, so an empty viewer does not by itself disable pasting; whether it is
// possible for fPasteDest is asked in UpdateTarget.
TVarnexaViewPasteFromClipboard::TVarnexaViewPasteFromClipboard(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x4056);
  SetImageIndex(2);
  UpdateLanguage();
}

void TVarnexaViewPasteFromClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Paste));
  SetHint(VXGetMsgWord(VXMsg_PasteFromTheClipboard));
}

void TVarnexaViewPasteFromClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->Proc()->PasteFromClipboard(fPasteDest, true, true, true);
  // The index -1 is resolved after the paste, so the notification names the layer that is current
  // by then, which may not be the one that was current before.
  DoLayerActionExecute(Target, vxlAction, -1);
}

// The answer can change without the viewer being touched, as the clipboard is shared with other
// programs. It holds only until the next update, so ExecuteTarget cannot rely on it.
void TVarnexaViewPasteFromClipboard::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [this](TVarnexaView* V) { return V->Proc()->CanPasteFromClipboard(fPasteDest, true); }));
}

TVarnexaViewUndo::TVarnexaViewUndo(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x405A);
  SetImageIndex(3);
  UpdateLanguage();
}

void TVarnexaViewUndo::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Undo));
  SetHint(VXGetMsgWord(VXMsg_UndoTheLastAction));
}

// Takes back one step and then sends the layer notification, because an undone step may concern a
// layer. CanUndo is not asked again here; that test lives in UpdateTarget.
void TVarnexaViewUndo::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Proc()->Undo(true);
  DoLayerActionExecute(Target, vxlAction, -1);
}

// Sets the caption on every update, not just the enabled state. A caption assigned by the program
// is therefore overwritten, and a step name disappears as soon as nothing is left to undo.
void TVarnexaViewUndo::UpdateTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  // The result can be true only with a non-null, enabled viewer, and that is what allows the
  // caption lambda below to use view directly.
  const bool enabled = vcaNarrowed(BaseEnabled(Target), view, [](TVarnexaView* V) { return V->Proc()->CanUndo(); });
  SetEnabled(enabled);
  SetCaption(vcaStepCaption(VXMsg_Undo, fShowUndoAction, enabled, [view] { return view->Proc()->GetUndoCaptions(0); }));
}

TVarnexaViewRedo::TVarnexaViewRedo(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x4059);
  SetImageIndex(4);
  UpdateLanguage();
}

void TVarnexaViewRedo::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Redo));
  SetHint(VXGetMsgWord(VXMsg_RedoTheLastActionThatWasUndone));
}

// The mirror of TVarnexaViewUndo: one step is applied again, followed by the same two
// notifications in the same order.
void TVarnexaViewRedo::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Proc()->Redo(true);
  DoLayerActionExecute(Target, vxlAction, -1);
}

// As for undo, entry 0 of the captions is read only while a redo is possible, so an empty list is
// not asked for its first caption. Without fShowRedoAction the caption is the bare word.
void TVarnexaViewRedo::UpdateTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  const bool enabled = vcaNarrowed(BaseEnabled(Target), view, [](TVarnexaView* V) { return V->Proc()->CanRedo(); });
  SetEnabled(enabled);
  SetCaption(vcaStepCaption(VXMsg_Redo, fShowRedoAction, enabled, [view] { return view->Proc()->GetRedoCaptions(0); }));
}

// Needs no image, since opening a file is how an empty viewer gets one. The base class's enabling
// rule is enough, so there is no UpdateTarget here.
TVarnexaViewPromptToOpen::TVarnexaViewPromptToOpen(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(0x404F);
  SetImageIndex(7);
  UpdateLanguage();
}

void TVarnexaViewPromptToOpen::UpdateLanguage() {
  SetCaption(vcaDialogCaption(VXMsg_OpenFile));
  SetHint(VXGetMsgWord(VXMsg_LoadAnImageFromFile));
}

// Asks for a file, loads it and, after success, drops the history of the image it replaced. The
// title, default filter and file type limit come from the action's own settings.
void TVarnexaViewPromptToOpen::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  TVarnexaIO* io = view->IO();
  const std::string name = io->ExecuteOpenDialog(std::string(), std::string(), false, 0, std::string(), fDialogTitle,
                                                 std::string(), fDefaultFilter, fLimitToFileType, vxsfImagesOnly);
  // A cancelled dialog ends here without any event, unlike the two save actions, which raise
  // OnActionExecute even then.
  if (name.empty()) return;
  // A load that fails leaves the shown image's undo history and the last
  // opened name alone: they belong to what is still shown.
  const bool loaded = io->LoadFromFile(name, true);
  // The old steps belong to the replaced image, so undo and redo are both cleared. With AutoUndo
  // off the lists are left to the program. The viewer is tested again because the load may have
  // led to its being disabled.
  if (loaded && TargetViewUsable(Target) && view->Proc()->AutoUndo()) {
    view->Proc()->ClearAllUndo();
    view->Proc()->ClearAllRedo();
  }
  // Reached after a failed load too, so a handler cannot take the event as a sign that a new image
  // is shown.
  DoLayerActionExecute(Target, vxlAction, -1);
  if (loaded) fFilename = name;
}

// Saves under the known name and asks for one only if there is none. That is why the caption has
// no trailing dots although a dialog can appear.
TVarnexaViewSave::TVarnexaViewSave(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetShortCut(0x4053);
  SetImageIndex(8);
  UpdateLanguage();
}

void TVarnexaViewSave::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMSG_SAVE));
  SetHint(VXGetMsgWord(VXMsg_SaveChangesToThisImageToFile));
}

void TVarnexaViewSave::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // A direct call on a disabled viewer stops here, before any file is written; for most other
  // actions in this group only the event would be missing.
  if (!TargetViewUsable(Target)) return;
  TVarnexaIO* io = view->IO();
  std::string name = io->Params()->FileName;
  // If the user cancels here, the name stays empty: nothing is saved, the modified mark and
  // fFilename keep their values, and OnActionExecute is still raised below.
  if (name.empty()) name = io->ExecuteSaveDialog(std::string(), -1, -1, false, vxsfImagesOnly, true);
  if (!name.empty()) {
    // An exception from the save leaves the method at once, so the image stays marked modified and
    // no event follows.
    io->SaveToFile(name, 0);
    // A save that failed without raising keeps the image marked modified.
    if (!io->Aborting()) {
      view->SetModified(false);
      fFilename = name;
    }
  }
  DoActionExecute(Target);
}

void TVarnexaViewSave::UpdateTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  bool enabled = BaseEnabled(Target);
  // Reached only when BaseEnabled was true, so view cannot be null. With fEnableOnlyWhenChanged
  // off, an unmodified image can be saved again.
  if (enabled && fEnableOnlyWhenChanged) enabled = view->Modified();
  SetEnabled(enabled);
}

// Always asks for a name, even if the image already has one, and so it is not tied to the modified
// mark the way TVarnexaViewSave can be.
TVarnexaViewPromptToSave::TVarnexaViewPromptToSave(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetShortCut(0xC053);
  SetImageIndex(9);
  UpdateLanguage();
}

void TVarnexaViewPromptToSave::UpdateLanguage() {
  SetCaption(vcaDialogCaption(VXMsg_SaveAs));
  SetHint(VXGetMsgWord(VXMsg_SaveThisImageToANewFilename));
}

void TVarnexaViewPromptToSave::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  TVarnexaIO* io = view->IO();
  const std::string name = io->ExecuteSaveDialog(std::string(), std::string(), false, 0, std::string(), fDialogTitle,
                                                 std::string(), fDefaultFilter, fLimitToFileType, vxsfImagesOnly,
                                                 true);
  // Success is handled as in TVarnexaViewSave: the modified mark is cleared and the name kept only
  // after a save that did not abort. Change both methods together.
  if (!name.empty()) {
    io->SaveToFile(name, 0);
    // A save that failed without raising keeps the image marked modified.
    if (!io->Aborting()) {
      view->SetModified(false);
      fFilename = name;
    }
  }
  DoActionExecute(Target);
}

TVarnexaViewDoPrintPreviewDialog::TVarnexaViewDoPrintPreviewDialog(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetShortCut(0x4050);
  SetImageIndex(27);
  UpdateLanguage();
}

void TVarnexaViewDoPrintPreviewDialog::UpdateLanguage() {
  SetCaption(vcaDialogCaption(VXMsg_PrintPreview));
  SetHint(VXGetMsgWord(VXMsg_DisplayAPreviewOfThisImageForPrinting));
}

void TVarnexaViewDoPrintPreviewDialog::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  (void)view->IO()->DoPrintPreviewDialog(fDialogType, fPrintTitle, false, std::string(), true);
  // The dialog's result is dropped, so the event tells that the preview was closed, not that
  // anything was printed.
  DoActionExecute(Target);
}

// The four seek actions set no Require flag. Whether there is a frame to go to is the viewer's
// decision, asked through CanSeek on each update.
TVarnexaViewSeekFirst::TVarnexaViewSeekFirst(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(18);
  UpdateLanguage();
}

void TVarnexaViewSeekFirst::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FirstFrame));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheFirstFrameOfThisImage));
}

void TVarnexaViewSeekFirst::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The arguments must match those of CanSeek in UpdateTarget; otherwise the button would be
  // enabled for a different move than the one it makes.
  view->Seek(vxioSeekFirst, false);
  DoActionExecute(Target);
}

void TVarnexaViewSeekFirst::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->CanSeek(vxioSeekFirst, false); }));
}

TVarnexaViewSeekPrior::TVarnexaViewSeekPrior(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(19);
  UpdateLanguage();
}

void TVarnexaViewSeekPrior::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_PreviousFrame));
  SetHint(VXGetMsgWord(VXMsg_DisplayThePriorFrameOfThisImage));
}

// Makes the move without asking CanSeek again, so a direct call leaves it to the viewer what
// happens when there is no earlier frame.
void TVarnexaViewSeekPrior::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Seek(vxioSeekPrior, false);
  DoActionExecute(Target);
}

// Checked anew on each update, so the button follows the current frame as the user steps through
// the file, whichever command made the move.
void TVarnexaViewSeekPrior::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->CanSeek(vxioSeekPrior, false); }));
}

TVarnexaViewSeekNext::TVarnexaViewSeekNext(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(20);
  UpdateLanguage();
}

void TVarnexaViewSeekNext::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_NextFrame));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheNextFrameOfThisImage));
}

void TVarnexaViewSeekNext::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Seek(vxioSeekNext, false);
  // Raised after the move, so a handler that asks the viewer for its frame gets the new one. No
  // layer notification is sent when seeking.
  DoActionExecute(Target);
}

// The seek direction is the only difference from the other three updates; a null or disabled
// viewer gives false before CanSeek is reached.
void TVarnexaViewSeekNext::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->CanSeek(vxioSeekNext, false); }));
}

TVarnexaViewSeekLast::TVarnexaViewSeekLast(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(21);
  UpdateLanguage();
}

void TVarnexaViewSeekLast::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_LastFrame));
  SetHint(VXGetMsgWord(VXMsg_DisplayTheLastFrameOfThisImage));
}

// Jumps in one call instead of repeating the next-frame step, so OnActionExecute is raised once
// however many frames lie between.
void TVarnexaViewSeekLast::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  view->Seek(vxioSeekLast, false);
  DoActionExecute(Target);
}

void TVarnexaViewSeekLast::UpdateTarget(TObject* Target) {
  SetEnabled(vcaNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->CanSeek(vxioSeekLast, false); }));
}

}  // namespace varnexa
