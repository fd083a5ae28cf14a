// The viewer tool actions. Every ExecuteTarget is reached through the
// dispatch with a viewer HandlesTarget accepted; called directly with no
// viewer it does nothing.

#include "uikit/view_tool_actions.h"

#include <algorithm>
#include <string>

#include "foundation/prompts.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "foundation/ui/palette_dialog.h"
#include "layers/layer.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/controls.h"
#include "viewer/clone_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/vectorized_selection.h"

namespace varnexa {

namespace {

// The modes that stay on beside any tool, and the layer modes that edit
// existing layers (kept beside zoom, taken away by every other tool).
const TVXMouseInteractGeneral vtaCombinableModes{miZoom, miMovingScroll, miSmoothZoom};
const TVXMouseInteractLayers vtaLayerEditModes{mlMoveLayers, mlResizeLayers, mlRotateLayers, mlEditLayerPoints};

// Looks the words up at each call, so running an action's UpdateLanguage again after a language
// change replaces both texts.
void vtaSetWords(TBaseVXViewAction* Action, TMsgLanguageWords Caption, TMsgLanguageWords Hint) {
  Action->SetCaption(VXGetMsgWord(Caption));
  Action->SetHint(VXGetMsgWord(Hint));
}

// A toggle switched on: remember the viewer's modes to restore them later.
void vtaSaveModes(TVarnexaView* View, TVXMouseInteractGeneral& General, TVXMouseInteractLayers& Layers) {
  // General and Layers are the calling action's own fields. Each toggle keeps one saved pair, and
  // a later save overwrites it.
  General = View->MouseInteract();
  Layers = View->MouseInteractLayers();
}

// Counterpart of vtaSaveModes. It replaces both mode sets whole, so modes switched on while the
// tool was active are dropped.
void vtaRestoreModes(TVarnexaView* View, TVXMouseInteractGeneral General, TVXMouseInteractLayers Layers) {
  View->SetMouseInteract(General);
  View->SetMouseInteractLayers(Layers);
}

// A usable viewer whose mouse modes are exactly Mode alone.
bool vtaInModeAlone(TVarnexaView* View, TVXMouseInteractItems Mode) {
  // The null test comes first, so callers may use the view after && without a test of their own.
  // The comparison is for equality: {miBrushTool, miSmoothZoom} does not count as miBrushTool
  // alone. Layer modes are not looked at.
  return View != nullptr && View->Enabled() && View->MouseInteract() == TVXMouseInteractGeneral{Mode};
}

}  // namespace

// ---- mouse modes -------------------------------------------------------------------------------

TVarnexaViewMouseInteract::TVarnexaViewMouseInteract(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  // Shown as a radio choice, yet executing the action while its mode is on switches that mode off;
  // see ExecuteTarget.
  fActionType = vxaRadioButton;
}

// Reads the viewer itself, so the answer is current even if UpdateTarget has not run. UpdateTarget
// uses it for the check mark and ExecuteTarget for the direction of the switch; both must agree on
// what "on" means.
bool TVarnexaViewMouseInteract::isOn(TVarnexaView* View) const {
  if (View == nullptr) return false;
  const TVXMouseInteractGeneral modes = View->MouseInteract();
  // The pair counts as on only when complete. A viewer with miZoom but no miScroll shows the
  // action unchecked, and executing it then adds the missing half.
  if (fMouseInteract == miZoom) return modes.Contains(miZoom) && modes.Contains(miScroll);
  return modes.Contains(fMouseInteract);
}

void TVarnexaViewMouseInteract::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  // Read also from a disabled viewer: the radio group keeps showing its mode.
  SetChecked(isOn(GetTargetView(Target)));
}

// Builds the new mode set in a local copy and hands it to the viewer once at the end. Switching
// off removes only this action's own modes; switching on first thins out what is there, then adds
// its own.
void TVarnexaViewMouseInteract::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Taken before anything changes, and from the viewer rather than from Checked, which is only as
  // fresh as the last UpdateTarget.
  const bool on = !isOn(view);
  TVXMouseInteractGeneral modes = view->MouseInteract();
  const TVXMouseInteractGeneral own =
      fMouseInteract == miZoom ? TVXMouseInteractGeneral{miZoom, miScroll} : TVXMouseInteractGeneral{fMouseInteract};
  if (!on) {
    // The layer modes are left untouched on this path. Example: {miZoom, miSelect} minus miSelect
    // leaves {miZoom}, which is not empty, so the zoom and scroll pair is not put back. The zoom
    // action is exempt from that fallback, because it would switch on again just what was switched
    // off.
    modes -= own;
    // Switching a tool off never leaves the viewer without any mode.
    if (modes.Empty() && view->MouseInteractLayers().Empty() && fMouseInteract != miZoom && fMouseInteract != miScroll)
      modes = TVXMouseInteractGeneral{miZoom, miScroll};
  } else {
    // Starts empty, so the exclusive path clears all layer modes simply by not filling it.
    TVXMouseInteractLayers layers;
    if (!fExclusive) {
      // The *= operator is set intersection. miScroll is not among the combinable modes: switching
      // on miSelect from {miZoom, miScroll} keeps {miZoom} and ends as {miZoom, miSelect}, after
      // which the zoom and scroll action shows unchecked.
      modes *= vtaCombinableModes;
      // Only the modes that edit existing layers can survive here; any other layer mode ends
      // whenever a mouse mode is switched on.
      layers = view->MouseInteractLayers() * vtaLayerEditModes;
    } else {
      modes = TVXMouseInteractGeneral();
    }
    // Takes the edit modes away again for a tool such as selection. Example: with mlMoveLayers on,
    // switching on miZoom keeps it, while switching on miSelect leaves no layer mode at all.
    if (!vtaCombinableModes.Contains(fMouseInteract)) layers -= vtaLayerEditModes;
    view->SetMouseInteractLayers(layers);
    modes += own;
    // The intersection above may have kept miMovingScroll; it must not remain beside the miScroll
    // that the zoom pair brings. miSmoothZoom stays.
    if (fMouseInteract == miZoom) modes.Exclude(miMovingScroll);
  }
  view->SetMouseInteract(modes);
  DoActionExecute(Target);
}

TVarnexaViewMouseSelect::TVarnexaViewMouseSelect(TComponent* AOwner) : TVarnexaViewMouseInteract(AOwner) {
  // This field alone decides what the inherited UpdateTarget and ExecuteTarget do. Its default is
  // miZoom, so a new member that does not set it would act as zoom and scroll.
  fMouseInteract = miSelect;
  SetImageIndex(53);
  // Called here and not in the base constructor, since TVarnexaViewMouseInteract has no
  // UpdateLanguage; each concrete class sets its own first words.
  UpdateLanguage();
}

void TVarnexaViewMouseSelect::UpdateLanguage() {
  vtaSetWords(this, VXMsg_RectangularSelect, VXMsg_SelectARectangularAreaOfYourImage);
}

TVarnexaViewMouseSelectCircle::TVarnexaViewMouseSelectCircle(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miSelectCircle;
  SetImageIndex(54);
  UpdateLanguage();
}

void TVarnexaViewMouseSelectCircle::UpdateLanguage() {
  vtaSetWords(this, VXMsg_CircularSelect, VXMsg_SelectACircularAreaOfYourImage);
}

TVarnexaViewMouseSelectLasso::TVarnexaViewMouseSelectLasso(TComponent* AOwner) : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miSelectLasso;
  SetImageIndex(55);
  UpdateLanguage();
}

void TVarnexaViewMouseSelectLasso::UpdateLanguage() {
  vtaSetWords(this, VXMsg_LassoSelect, VXMsg_PerformAnIrregularSelectionOfYourImageByDraggingTheMouse);
}

TVarnexaViewMouseSelectMagicWand::TVarnexaViewMouseSelectMagicWand(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miSelectMagicWand;
  SetImageIndex(56);
  UpdateLanguage();
}

void TVarnexaViewMouseSelectMagicWand::UpdateLanguage() {
  vtaSetWords(this, VXMsg_SelectByColor, VXMsg_SelectAPortionOfYourImageOfASimilarColor);
}

TVarnexaViewMouseSelectPolygon::TVarnexaViewMouseSelectPolygon(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miSelectPolygon;
  SetImageIndex(57);
  UpdateLanguage();
}

void TVarnexaViewMouseSelectPolygon::UpdateLanguage() {
  vtaSetWords(this, VXMsg_PolygonSelect, VXMsg_PerformAnIrregularSelectionOfYourImageByClickingTheMouse);
}

TVarnexaViewMouseZoomAndScroll::TVarnexaViewMouseZoomAndScroll(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  // Stands for miZoom together with miScroll in isOn and ExecuteTarget; naming miScroll here
  // instead would lose that pairing.
  fMouseInteract = miZoom;
  SetImageIndex(187);
  UpdateLanguage();
}

void TVarnexaViewMouseZoomAndScroll::UpdateLanguage() {
  // Does not go through vtaSetWords because the hint is joined from two separate messages, one for
  // zooming and one for scrolling.
  SetCaption(VXGetMsgWord(VXMsg_ZoomAndScroll));
  SetHint(VXGetMsgWord(VXMsg_LeftClickTheImageToZoomInRightClickToZoomOut) + ". " +
          VXGetMsgWord(VXMsg_ClickTheImageAndDragTheMouseToScroll));
}

TVarnexaViewColorFillTool::TVarnexaViewColorFillTool(TComponent* AOwner) : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miColorFill;
  // The only mouse mode action here that sets this; selecting, measuring and colour picking leave
  // it as the base class has it.
  fRequireImage = true;
  SetImageIndex(67);
  UpdateLanguage();
}

void TVarnexaViewColorFillTool::UpdateLanguage() {
  vtaSetWords(this, VXMsg_FloodFill, VXMsg_ClickToReplaceTheColorOfAnAreaWithANewColor);
}

TVarnexaViewMouseColorPicker::TVarnexaViewMouseColorPicker(TComponent* AOwner) : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miColorPicker;
  SetImageIndex(69);
  UpdateLanguage();
}

void TVarnexaViewMouseColorPicker::UpdateLanguage() {
  vtaSetWords(this, VXMsg_ColorPicker, VXMsg_ClickTheImageToSelectAColor);
}

TVarnexaViewMouseMeasureLength::TVarnexaViewMouseMeasureLength(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miMeasureLength;
  SetImageIndex(184);
  UpdateLanguage();
}

void TVarnexaViewMouseMeasureLength::UpdateLanguage() {
  vtaSetWords(this, VXMsg_MeasureLength, VXMsg_MeasureTheDistanceBetweenTwoPoints);
}

TVarnexaViewMouseMeasureRect::TVarnexaViewMouseMeasureRect(TComponent* AOwner) : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miMeasureRect;
  SetImageIndex(185);
  UpdateLanguage();
}

void TVarnexaViewMouseMeasureRect::UpdateLanguage() {
  vtaSetWords(this, VXMsg_MeasureArea, VXMsg_MeasureARectangularArea);
}

TVarnexaViewMouseMeasureEllipse::TVarnexaViewMouseMeasureEllipse(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miMeasureEllipse;
  SetImageIndex(186);
  UpdateLanguage();
}

void TVarnexaViewMouseMeasureEllipse::UpdateLanguage() {
  vtaSetWords(this, VXMsg_MeasureEllipse, VXMsg_MeasureACircularArea);
}

TVarnexaViewMouseMeasureAngle::TVarnexaViewMouseMeasureAngle(TComponent* AOwner)
    : TVarnexaViewMouseInteract(AOwner) {
  fMouseInteract = miMeasureAngle;
  SetImageIndex(191);
  UpdateLanguage();
}

void TVarnexaViewMouseMeasureAngle::UpdateLanguage() {
  vtaSetWords(this, VXMsg_MeasureAngle, VXMsg_MeasureAnAngleByClickingThreePoints);
}

// ---- painting brushes --------------------------------------------------------------------------

TVarnexaViewBaseBrushTool::TVarnexaViewBaseBrushTool(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fActionType = vxaCheckbox;
  // Only the settings common to all brushes are made here. The words depend on fBrushFill, which
  // the derived constructor sets later, so UpdateLanguage is left to that constructor.
  fRequireImage = true;
}

void TVarnexaViewBaseBrushTool::UpdateLanguage() {
  switch (fBrushFill) {
    case vxbfSolid: vtaSetWords(this, VXMsg_PaintBrush, VXMsg_PaintOntoTheImage); break;
    case vxbfTexturedSpray: vtaSetWords(this, VXMsg_SprayCan, VXMsg_SprayOntoTheImage); break;
    case vxbfEraser: vtaSetWords(this, VXMsg_Eraser, VXMsg_UseTheMouseToEraseTheImage); break;
    case vxbfSmartEraser:
      vtaSetWords(this, VXMsg_EraseBackground, VXMsg_PaintTheBackgroundAreaOfTheImageToEraseIt);
      break;
    default: break;
  }
}

void TVarnexaViewBaseBrushTool::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  TVarnexaView* view = GetTargetView(Target);
  // The mode alone does not tell the brush actions apart, since they all use miBrushTool on the
  // same brush tool; fill and shape do. Unlike the mouse mode actions, a disabled viewer leaves
  // this unchecked, because vtaInModeAlone asks for an enabled one.
  SetChecked(vtaInModeAlone(view, miBrushTool) && view->BrushTool()->BrushFill() == fBrushFill &&
             view->BrushTool()->BrushShape() == fBrushShape);
}

void TVarnexaViewBaseBrushTool::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Relies on the check mark from the last UpdateTarget, which also compares fill and shape. With
  // the spray brush active, the solid brush is unchecked, so executing it takes the switching-on
  // branch although the viewer is already in miBrushTool.
  if (!Checked()) {
    // Must come before SetMouseInteract below, or the saved modes would be the brush mode itself
    // and switching off would change nothing.
    vtaSaveModes(view, fWasMouseInteract, fWasMouseInteractLayers);
    TVXBrushToolInteraction* brush = view->BrushTool();
    brush->SetBrushFill(fBrushFill);
    brush->SetBrushShape(fBrushShape);
    // Percent to fraction: 100 becomes 1.0 and 25 becomes 0.25; dividing by the integer 100 would
    // give 0 for everything below 100. With other fills the tool keeps the opacity it had.
    if (fBrushFill == vxbfEraser || fBrushFill == vxbfSmartEraser) brush->SetEraserOpacity(fEraserOpacity / 100.0);
    // The layer modes stay as they are.
    view->SetMouseInteract(TVXMouseInteractGeneral{miBrushTool});
  } else {
    // Only the modes go back; fill, shape and eraser opacity stay in the viewer's brush tool.
    vtaRestoreModes(view, fWasMouseInteract, fWasMouseInteractLayers);
  }
  DoActionExecute(Target);
}

TVarnexaViewBrushTool::TVarnexaViewBrushTool(TComponent* AOwner) : TVarnexaViewBaseBrushTool(AOwner) {
  fBrushShape = vxcsCircle;
  // Fill and shape are set before UpdateLanguage, which picks the words from the fill.
  fBrushFill = vxbfSolid;
  fEraserOpacity = 0;
  SetImageIndex(176);
  UpdateLanguage();
}

void TVarnexaViewBrushTool::SetBrushFill(TVXBrushFill Value) {
  // An unchanged fill returns early, so a caption or hint the caller set by hand is not
  // overwritten.
  if (Value == fBrushFill) return;
  fBrushFill = Value;
  UpdateLanguage();
}

TVarnexaViewSprayTool::TVarnexaViewSprayTool(TComponent* AOwner) : TVarnexaViewBaseBrushTool(AOwner) {
  fBrushShape = vxcsCircle;
  fBrushFill = vxbfTexturedSpray;
  fEraserOpacity = 0;
  SetImageIndex(177);
  UpdateLanguage();
}

TVarnexaViewEraserTool::TVarnexaViewEraserTool(TComponent* AOwner) : TVarnexaViewBaseBrushTool(AOwner) {
  fBrushShape = vxcsCircle;
  fBrushFill = vxbfEraser;
  fEraserOpacity = 100;
  SetImageIndex(182);
  UpdateLanguage();
}

TVarnexaViewBackgroundEraserTool::TVarnexaViewBackgroundEraserTool(TComponent* AOwner)
    : TVarnexaViewBaseBrushTool(AOwner) {
  fBrushShape = vxcsCircle;
  fBrushFill = vxbfSmartEraser;
  fEraserOpacity = 100;
  SetImageIndex(216);
  UpdateLanguage();
}

// ---- retouch brushes ---------------------------------------------------------------------------

TVarnexaViewBaseRetouchTool::TVarnexaViewBaseRetouchTool(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fActionType = vxaCheckbox;
  fRequireImage = true;
}

void TVarnexaViewBaseRetouchTool::UpdateLanguage() {
  struct Words {
    TMsgLanguageWords caption, hint;
  };
  // The modes without a hint of their own show their caption as hint.
  auto words = [](TVXRetouchMode Mode) -> Words {
    // There is no default label: vxrmCustom and any value not listed end at the general retouch
    // words after the switch.
    switch (Mode) {
      case vxrmSmudge: return {VXMsg_Smudge, VXMsg_UseMouseToSmudgeTheImage};
      case vxrmBlur: return {VXMsg_BLUR, VXMsg_UseMouseToBlurTheImage};
      case vxrmMotionBlur: return {VXMsg_MOTIONBLUR, VXMsg_UseMouseToAddMotionBlurTheImage};
      case vxrmAutoSharpen: return {VXMsg_AUTOSHARPEN, VXMsg_AUTOSHARPEN};
      case vxrmSharpen: return {VXMSG_SHARPEN, VXMSG_SHARPEN};
      case vxrmUnsharpen: return {VXMsg_UNSHARPEN, VXMsg_UNSHARPEN};
      case vxrmSmooth:
      // One entry for both smoothing modes, so TVarnexaViewSmoothTool::SetUseNoctel can change the
      // mode without calling UpdateLanguage.
      case vxrmNoctelSmooth: return {VXMsg_Smooth, VXMsg_UseMouseToSmoothTheImage};
      case vxrmPixelize: return {VXMsg_Pixelize, VXMsg_UseMouseToPixelizeTheImage};
      case vxrmBrightness: return {VXMSG_BRIGHTNESS, VXMsg_UseMouseToBrightenTheImage};
      case vxrmSaturation: return {VXMSG_SATURATION, VXMSG_SATURATION};
      case vxrmWave: return {VXMSG_WAVE, VXMSG_WAVE};
      case vxrmPencilSketch: return {VXMsg_PencilSketch, VXMsg_PencilSketch};
      case vxrmNoctelInpaint: return {VXMsg_Inpaint, VXMsg_UseMouseToFixBlemishesInTheImage};
      case vxrmCustom: break;
    }
    return {VXMsg_Retouch, VXMsg_UseMouseToApplyRetouchEffectsToTheImage};
  };
  const Words w = words(fRetouchMode);
  vtaSetWords(this, w.caption, w.hint);
}

void TVarnexaViewBaseRetouchTool::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  TVarnexaView* view = GetTargetView(Target);
  // All retouch actions share miRetouchTool, so the tool's current mode decides which one is
  // checked. If the tool holds another mode than fRetouchMode, the action stays unchecked.
  SetChecked(vtaInModeAlone(view, miRetouchTool) && view->RetouchTool()->RetouchMode() == fRetouchMode);
}

void TVarnexaViewBaseRetouchTool::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  if (!Checked()) {
    vtaSaveModes(view, fWasMouseInteract, fWasMouseInteractLayers);
    // A mode that needs the computer-vision plug-in is checked by the tool.
    view->RetouchTool()->SetRetouchMode(fRetouchMode);
    // Replaces the general modes whole, zoom and scroll included, because UpdateTarget checks the
    // action only when miRetouchTool stands alone. The layer modes are saved above but not changed
    // here.
    view->SetMouseInteract(TVXMouseInteractGeneral{miRetouchTool});
  } else {
    // Leaves the retouch mode in the tool; only the viewer's mouse and layer modes return.
    vtaRestoreModes(view, fWasMouseInteract, fWasMouseInteractLayers);
  }
  DoActionExecute(Target);
}

TVarnexaViewSmudgeTool::TVarnexaViewSmudgeTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  // Must precede UpdateLanguage, which reads it. The same order holds in the other retouch
  // constructors below.
  fRetouchMode = vxrmSmudge;
  SetImageIndex(218);
  UpdateLanguage();
}

TVarnexaViewBlurTool::TVarnexaViewBlurTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  fRetouchMode = vxrmBlur;
  SetImageIndex(219);
  UpdateLanguage();
}

TVarnexaViewMotionBlurTool::TVarnexaViewMotionBlurTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  fRetouchMode = vxrmMotionBlur;
  SetImageIndex(220);
  UpdateLanguage();
}

TVarnexaViewSmoothTool::TVarnexaViewSmoothTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  fRetouchMode = vxrmSmooth;
  SetImageIndex(221);
  UpdateLanguage();
}

TVarnexaViewPixelizeTool::TVarnexaViewPixelizeTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  fRetouchMode = vxrmPixelize;
  SetImageIndex(222);
  UpdateLanguage();
}

TVarnexaViewBrightnessTool::TVarnexaViewBrightnessTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  fRetouchMode = vxrmBrightness;
  SetImageIndex(223);
  UpdateLanguage();
}

TVarnexaViewInpaintTool::TVarnexaViewInpaintTool(TComponent* AOwner) : TVarnexaViewBaseRetouchTool(AOwner) {
  // Captioned as inpainting through the vxrmNoctelInpaint entry of the base class's word table.
  fRetouchMode = vxrmNoctelInpaint;
  SetImageIndex(224);
  UpdateLanguage();
}

// ---- clone brush, free rotation ----------------------------------------------------------------

TVarnexaViewCloneTool::TVarnexaViewCloneTool(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fActionType = vxaCheckbox;
  fRequireImage = true;
  SetImageIndex(175);
  UpdateLanguage();
}

void TVarnexaViewCloneTool::UpdateLanguage() {
  vtaSetWords(this, VXMsg_CloneBrushTool, VXMsg_CloneContentFromOneAreaOfTheImageToAnother);
}

void TVarnexaViewCloneTool::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  // The clone tool has no variants to compare, so being in the mode alone is enough.
  SetChecked(vtaInModeAlone(GetTargetView(Target), miCloneTool));
}

void TVarnexaViewCloneTool::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Decided by the viewer itself, not by Checked.
  if (view->MouseInteract() != TVXMouseInteractGeneral{miCloneTool}) {
    // Two executions in a row, with no UpdateTarget between them, switch the tool on and off
    // again, since the viewer's modes are read afresh each time.
    vtaSaveModes(view, fWasMouseInteract, fWasMouseInteractLayers);
    view->SetMouseInteract(TVXMouseInteractGeneral{miCloneTool});
  } else {
    // If the viewer got into the clone mode by another way, this restores whatever the fields
    // hold: the modes of an earlier save, or at first {miZoom} and no layer modes.
    vtaRestoreModes(view, fWasMouseInteract, fWasMouseInteractLayers);
  }
  DoActionExecute(Target);
}

TVarnexaViewRotateTool::TVarnexaViewRotateTool(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fActionType = vxaCheckbox;
  fRequireImage = true;
  SetImageIndex(178);
  UpdateLanguage();
}

void TVarnexaViewRotateTool::UpdateLanguage() {
  vtaSetWords(this, VXMsg_DragToRotate, VXMsg_DragTheImageToFreelyRotate);
}

void TVarnexaViewRotateTool::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  TVarnexaView* view = GetTargetView(Target);
  // The mode is tested first, which also guards the access to view when there is no viewer.
  SetChecked(vtaInModeAlone(view, miRotateTool) && !view->RotateTool()->AutoCrop());
}

void TVarnexaViewRotateTool::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  if (!Checked()) {
    vtaSaveModes(view, fWasMouseInteract, fWasMouseInteractLayers);
    // Saved even when no guide lines are wanted, so that the kind is right if ShowGuidelines is
    // turned on before the tool is switched off. It must be read before the next line replaces it.
    fWasDisplayGridKind = view->DisplayGridKind();
    if (fShowGuidelines) view->SetDisplayGridKind(view->ShowRulers().Empty() ? vxdgGuideLines : vxdgRulerGuides);
    view->RotateTool()->SetBackgroundColor(fBackgroundColor);
    // Needed for the toggle to work: UpdateTarget does not check the action while AutoCrop is on,
    // and an unchecked action would take this branch again instead of switching off.
    view->RotateTool()->SetAutoCrop(false);
    view->SetMouseInteract(TVXMouseInteractGeneral{miRotateTool});
  } else {
    vtaRestoreModes(view, fWasMouseInteract, fWasMouseInteractLayers);
    if (fShowGuidelines) view->SetDisplayGridKind(fWasDisplayGridKind);
  }
  DoActionExecute(Target);
}

// ---- colour prompt, brush size -----------------------------------------------------------------

TVarnexaViewPromptForColor::TVarnexaViewPromptForColor(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(66);
  UpdateLanguage();
}

void TVarnexaViewPromptForColor::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectColor) + "...");
  SetHint(VXGetMsgWord(VXMsg_DisplayTheColorSelector));
}

void TVarnexaViewPromptForColor::UpdateTarget(TObject* Target) {
  // The extra layer test applies only when the set consists of layer colours alone. The default
  // set also feeds the brush and fill tools, so it needs no layer to be enabled.
  bool enabled = BaseEnabled(Target);
  // The layer colours go to a current layer other than the background.
  const auto layerHas = [&](bool Test, TVXLayerFeatures Feature) {
    // Guards the unchecked use of view below, which relies on BaseEnabled accepting only a target
    // that has a viewer.
    if (!enabled) return false;
    TVarnexaView* view = GetTargetView(Target);
    if (view->LayersCurrent() <= 0) return false;
    // With Test false the feature is not asked about: for border and fill together, any current
    // layer above the background enables the action.
    return !Test || view->CurrentLayer()->SupportsFeature(Feature);
  };
  if (fColorSelectActions == TVXColorSelectActions{vxccLayerFill})
    enabled = layerHas(true, vxlfFill);
  else if (fColorSelectActions == TVXColorSelectActions{vxccLayerBorder})
    enabled = layerHas(true, vxlfBorder);
  else if (fColorSelectActions == TVXColorSelectActions{vxccLayerBorder, vxccLayerFill})
    enabled = layerHas(false, vxlfFill);
  SetEnabled(enabled);
}

void TVarnexaViewPromptForColor::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Menu items are no controls: the dialog then opens at its default place.
  TControl* below = dynamic_cast<TControl*>(ActionComponent());
  // fSelectedColor is both the starting colour and the result, so the next prompt opens with the
  // last accepted choice.
  if (VXPromptForColorBelowControl(below, fSelectedColor)) {
    // Local copies: a handler that changes this action's properties while the colours are being
    // applied does not affect the rest of this round.
    const TColor c = fSelectedColor;
    const TVXColorSelectActions to = fColorSelectActions;
    if (to.Contains(vxccBackground)) view->SetBackground(c);
    if (to.Contains(vxccChromaKeyColor)) view->ChromaKeyOptions()->SetKeyColor(c);
    if (to.Contains(vxccBrushColor)) view->BrushTool()->SetBrushColor(c);
    if (to.Contains(vxccFillColor)) view->FillTool()->SetColorFillValue(c);
    if (to.Contains(vxccRotateBackground)) view->RotateTool()->SetBackgroundColor(c);
    // Tested again here because UpdateTarget lets mixed sets through without a layer. With the
    // default set and LayersCurrent at 0, the brush and fill tools get the colour and the layer
    // part is skipped.
    if (to.Contains(vxccLayerBorder) && view->LayersCurrent() > 0) {
      view->CurrentLayer()->SetBorderColor(c);
      view->Update();
    }
    if (to.Contains(vxccLayerFill) && view->LayersCurrent() > 0) {
      view->CurrentLayer()->SetFillColor(c);
      view->Update();
    }
    // Raised once for each accepted prompt, whatever the targets, and after they have the colour.
    // A cancelled prompt does not reach it.
    if (view->OnUserInteraction) view->OnUserInteraction(view, vxiColorPickerClick, c);
  }
  DoActionExecute(Target);
}

TVarnexaViewBrushSize::TVarnexaViewBrushSize(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  fRequireImage = true;
  SetImageIndex(205);
  UpdateLanguage();
}

void TVarnexaViewBrushSize::UpdateLanguage() { vtaSetWords(this, VXMsg_BrushSize, VXMsg_BrushSize); }

void TVarnexaViewBrushSize::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Zero means that the size is asked for; any other value is added to the current size. A step of
  // -1 at size 1 gives 0, which the clamp below raises back to 1.
  const int32_t step = VXMouseStepDirection(ActionComponent());
  // The brush tool's size is the base for all three tools. With brush 10 and clone 30, a step of 1
  // sets all of them to 11.
  const int32_t size = view->BrushTool()->BrushSize();
  int32_t newSize = 0;
  if (step == 0) {
    const std::string word = VXGetMsgWord(VXMsg_BrushSize);
    // A cancelled box keeps the default text, so the size is set again
    // unchanged.
    std::string text = std::to_string(size);
    (void)VXInputQuery(word, word + ":", text);
    // Text that is not a number becomes 0, and 0 ends the action before any tool, toolbar or
    // notification is touched.
    newSize = StrToIntDef(text, 0);
    if (newSize == 0) return;
  } else {
    // 64-bit: a step up from the largest size must not overflow.
    newSize = int32_t(std::clamp<int64_t>(int64_t(size) + step, 1, INT32_MAX));
  }
  // One size for the three brushes.
  view->BrushTool()->SetBrushSize(newSize);
  view->CloneTool()->SetBrushSize(newSize);
  view->RetouchTool()->SetBrushSize(newSize);
  // Comes after all three tools have the new size, so a toolbar that reads any of them sees the
  // same value.
  VXGetGlobalSettings()->UpdateToolbars(false);
  // Notifies through DoLayerActionExecute, where the other actions here use DoActionExecute.
  DoLayerActionExecute(Target, vxlAction, -1);
}

}  // namespace varnexa
