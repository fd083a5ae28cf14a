// The layer mouse-mode and alignment actions. Every ExecuteTarget is reached
// through the dispatch with a viewer HandlesTarget accepted; called directly
// with no viewer it does nothing.

#include "uikit/layer_actions_mouse.h"

#include "foundation/word_lookup.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The ten creation modes, mlCreateImageLayers to mlClickCreateAngleLayers.
TVXMouseInteractLayers lamCreationModes() {
  // Filled by walking the enumeration from the first bound to the last, so the ten creation modes
  // must stay contiguous there. A mode inserted between the bounds joins the set by itself, while
  // one declared outside them is missed both here and in lamIsCreationMode.
  TVXMouseInteractLayers modes;
  for (int i = mlCreateImageLayers; i <= mlClickCreateAngleLayers; ++i) modes.Include(TVXMouseInteractLayerItems(i));
  return modes;
}

// Tests the same inclusive range that lamCreationModes builds its set from; a change to the bounds
// of one has to be made in the other.
bool lamIsCreationMode(TVXMouseInteractLayerItems Mode) {
  return Mode >= mlCreateImageLayers && Mode <= mlClickCreateAngleLayers;
}

// The trio that the edit action turns on and off as a unit, and the default extra modes of the
// image, shape and text creation actions.
const TVXMouseInteractLayers kLamEditModes{mlMoveLayers, mlResizeLayers, mlRotateLayers};

}  // namespace

// ---- layer mouse modes --------------------------------------------------------------------------

TVarnexaViewMouseInteractLayers::TVarnexaViewMouseInteractLayers(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  // These defaults hold until the derived constructor runs. Each one in this file then chooses its
  // fMouseInteract and replaces the empty extra set, but leaves fInclExtraInteracts false, so the
  // extras stay unused until that flag is set.
  fExclusive = false;
  fExtraInteracts = TVXMouseInteractLayers();
  fInclExtraInteracts = false;
  fActionType = vxaRadioButton;
}

// Answers whether the action counts as on for the view. UpdateTarget uses it for the check mark
// and ExecuteTarget for the direction of its toggle, so what the user sees checked is what a click
// turns off. Without a view the answer is false.
bool TVarnexaViewMouseInteractLayers::LayerModeActive(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return false;
  const TVXMouseInteractLayers modes = view->MouseInteractLayers();
  // The edit action stands for three modes, so testing its single fMouseInteract would not do; the
  // type of the object selects the stricter test. A class derived from the edit action takes this
  // branch too.
  if (dynamic_cast<TVarnexaViewMouseEditLayers*>(this) != nullptr) {
    // All three are required: a view that holds only mlMoveLayers and mlResizeLayers leaves the
    // edit action unchecked, and executing it then turns the trio on.
    if (!(modes.Contains(mlMoveLayers) && modes.Contains(mlResizeLayers) && modes.Contains(mlRotateLayers)))
      return false;
    // Point editing and every creation mode but the drawn polyline, which
    // is not looked at, make the plain editing mode inactive.
    TVXMouseInteractLayers others = lamCreationModes();
    others.Exclude(mlDrawCreatePolylineLayers);
    others.Include(mlEditLayerPoints);
    // The product is the set intersection, so one single mode out of the others is enough to make
    // the answer false.
    return (modes * others).Empty();
  }
  // Other modes that are on beside this one do not matter here, so a creation action stays checked
  // while the edit modes accompany it.
  return modes.Contains(fMouseInteract);
}

void TVarnexaViewMouseInteractLayers::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  SetChecked(LayerModeActive(Target));
}

void TVarnexaViewMouseInteractLayers::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Read before anything on the view is changed, because the calls below alter the very modes that
  // LayerModeActive looks at.
  const bool turnOn = !LayerModeActive(Target);
  const bool editLayers = dynamic_cast<TVarnexaViewMouseEditLayers*>(this) != nullptr;
  // The modes this action turns on or off as a unit. The edit action contributes the whole trio,
  // every other action just its fMouseInteract.
  TVXMouseInteractLayers own = editLayers ? kLamEditModes : TVXMouseInteractLayers{fMouseInteract};
  // Without the rotation grip the extra modes lose rotating for good.
  if (!view->LayerOptions().Contains(loShowRotationGrip)) fExtraInteracts.Exclude(mlRotateLayers);
  // The extras join after rotating may have been taken out of them. They belong to the action in
  // both directions, so turning it off also clears extra modes that were already on before it was
  // turned on.
  if (fInclExtraInteracts) own = own + fExtraInteracts;

  if (!turnOn) {
    view->SetMouseInteractLayers(view->MouseInteractLayers() - own);
    // No mode left at all: back to zooming and scrolling.
    if (view->MouseInteractLayers().Empty() && view->MouseInteract().Empty())
      view->SetMouseInteract(TVXMouseInteractGeneral{miZoom, miScroll});
  } else {
    // Collects the layer modes that survive beside the action's own. Nothing is written to the
    // layer modes until the end of the branch, so the view goes from the old set to the new one in
    // a single call.
    TVXMouseInteractLayers rest = view->MouseInteractLayers();
    // An exclusive action keeps nothing, neither other layer modes nor general mouse modes.
    if (fExclusive) {
      rest = TVXMouseInteractLayers();
      view->SetMouseInteract(TVXMouseInteractGeneral());
    } else {
      // Creation modes exclude one another, so any that is on gives way to the new one, while edit
      // modes and point editing stay.
      rest = rest - lamCreationModes();
      // The intersection only removes modes, it never adds one: {miZoom, miScroll} becomes
      // {miZoom}, and an empty set stays empty.
      view->SetMouseInteract(view->MouseInteract() * TVXMouseInteractGeneral{miZoom, miMovingScroll, miSmoothZoom});
    }
    // The edit action falls into the second case, since its fMouseInteract is mlMoveLayers.
    if (lamIsCreationMode(fMouseInteract)) {
      if (!view->LayerOptions().Contains(loShowRotationGrip)) rest.Exclude(mlRotateLayers);
    } else if (kLamEditModes.Contains(fMouseInteract)) {
      // Editing gives up plain zooming as well, which the intersection above let through;
      // miMovingScroll and miSmoothZoom survive. A view that began with {miZoom, miScroll} thus
      // ends with no general mode.
      TVXMouseInteractGeneral general = view->MouseInteract();
      general.Exclude(miZoom);
      general.Exclude(miScroll);
      view->SetMouseInteract(general);
    }
    // For example, the angle action without extras on a view holding {mlCreateImageLayers,
    // mlMoveLayers}: rest is {mlMoveLayers}, and the view gets {mlClickCreateAngleLayers,
    // mlMoveLayers}. Were the action exclusive, it would get mlClickCreateAngleLayers alone.
    view->SetMouseInteractLayers(own + rest);
  }

  // Runs after turning the mode off as well as on, so the view's options follow PromptForImage on
  // every execution.
  if (auto* image = dynamic_cast<TVarnexaViewMouseCreateImageLayers*>(this)) {
    // A local copy is edited, and the view sees the change only through SetLayerOptions below.
    TVXLayerOptions options = view->LayerOptions();
    if (image->PromptForImage()) {
      options.Include(loAutoPromptForImage);
      options.Include(loAutoTextEditing);
    } else {
      options.Exclude(loAutoPromptForImage);
      options.Exclude(loAutoTextEditing);
    }
    view->SetLayerOptions(options);
  }
  // Comes last, when modes and options are final, and for both directions of the toggle.
  DoActionExecute(Target);
}

TVarnexaViewMouseEditLayers::TVarnexaViewMouseEditLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  // Stands in for the trio: ExecuteTarget uses it just to pick the editing case, while the modes
  // themselves come from kLamEditModes.
  fMouseInteract = mlMoveLayers;
  fExtraInteracts = TVXMouseInteractLayers{mlEditLayerPoints};
  SetImageIndex(188);
  // Called in each concrete constructor because a virtual call made from the base constructor
  // would not reach this override.
  UpdateLanguage();
}

void TVarnexaViewMouseEditLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_EditLayers));
  SetHint(VXGetMsgWord(VXMsg_UseTheMouseToMoveResizeAndRotateLayers));
}

TVarnexaViewMouseCreateImageLayers::TVarnexaViewMouseCreateImageLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlCreateImageLayers;
  fExtraInteracts = kLamEditModes;
  SetImageIndex(141);
  fPromptForImage = true;
  UpdateLanguage();
}

void TVarnexaViewMouseCreateImageLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddImageLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickAndDragToCreateAnImageLayer));
}

TVarnexaViewMouseCreateShapeLayers::TVarnexaViewMouseCreateShapeLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlCreateShapeLayers;
  fExtraInteracts = kLamEditModes;
  SetImageIndex(142);
  UpdateLanguage();
}

void TVarnexaViewMouseCreateShapeLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddShapeLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickAndDragToCreateAShapeLayer));
}

TVarnexaViewMouseCreateTextLayers::TVarnexaViewMouseCreateTextLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlCreateTextLayers;
  fExtraInteracts = kLamEditModes;
  SetImageIndex(145);
  UpdateLanguage();
}

void TVarnexaViewMouseCreateTextLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddTextLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickAndDragToCreateATextLayer));
}

TVarnexaViewMouseClickCreateLineLayers::TVarnexaViewMouseClickCreateLineLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlClickCreateLineLayers;
  // The line, polyline and angle actions pair with point editing, where the image, shape and text
  // actions pair with moving, resizing and rotating.
  fExtraInteracts = TVXMouseInteractLayers{mlEditLayerPoints};
  SetImageIndex(143);
  UpdateLanguage();
}

void TVarnexaViewMouseClickCreateLineLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddLineLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickAndDragToCreateALineLayer));
}

TVarnexaViewMouseClickCreatePolylineLayers::TVarnexaViewMouseClickCreatePolylineLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlClickCreatePolylineLayers;
  fExtraInteracts = TVXMouseInteractLayers{mlEditLayerPoints};
  SetImageIndex(144);
  UpdateLanguage();
}

void TVarnexaViewMouseClickCreatePolylineLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddPolylineLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickMultiplePointsToCreateAPolylineLayer));
}

TVarnexaViewMouseClickCreateAngleLayers::TVarnexaViewMouseClickCreateAngleLayers(TComponent* AOwner)
    : TVarnexaViewMouseInteractLayers(AOwner) {
  fMouseInteract = mlClickCreateAngleLayers;
  fExtraInteracts = TVXMouseInteractLayers{mlEditLayerPoints};
  SetImageIndex(82);
  UpdateLanguage();
}

void TVarnexaViewMouseClickCreateAngleLayers::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AddAngleLayers));
  SetHint(VXGetMsgWord(VXMsg_ClickThreePointsToCreateAnAngleLayer));
}

// ---- alignment ----------------------------------------------------------------------------------

void TVarnexaViewLayersAlign::UpdateTarget(TObject* Target) {
  // Aligning or matching needs a second layer to compare with, so a single selected layer leaves
  // the action disabled.
  SetEnabled(BaseEnabled(Target) && TargetSelectedLayerCount(Target, true) >= 2);
}

// Shared by all the alignment actions; the descendants differ in fAlignment, which selects the
// operation, and in their image and texts.
void TVarnexaViewLayersAlign::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Opened only once a view is known, so the early return cannot leave the undo bracket open.
  BeginAutoUndoByCode(Target);
  view->LayersAlign(fAlignment, -2);
  EndAutoUndoByCode(Target);
  // Decides how the change is reported: ilaMatchWidth gives vxlResized, ilaAlignTopEdges gives
  // vxlMoved. A new alignment that changes sizes has to be added here, or it is reported as a
  // move.
  const bool sizes = fAlignment == ilaMatchWidth || fAlignment == ilaMatchHeight;
  DoLayerActionExecute(Target, sizes ? vxlResized : vxlMoved, -1);
}

TVarnexaViewLayersAlignLeftEdges::TVarnexaViewLayersAlignLeftEdges(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  // All that sets the behaviour apart: the inherited ExecuteTarget passes it to the view.
  fAlignment = ilaAlignLeftEdges;
  SetImageIndex(146);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignLeftEdges::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignLeftEdges));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToTheEdgeOfTheLeftmostLayer));
}

TVarnexaViewLayersAlignRightEdges::TVarnexaViewLayersAlignRightEdges(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaAlignRightEdges;
  SetImageIndex(147);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignRightEdges::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignRightEdges));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToTheEdgeOfTheRightmostLayer));
}

TVarnexaViewLayersAlignTopEdges::TVarnexaViewLayersAlignTopEdges(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaAlignTopEdges;
  SetImageIndex(148);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignTopEdges::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignTopEdges));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToTheEdgeOfTheTopmostLayer));
}

TVarnexaViewLayersAlignBottomEdges::TVarnexaViewLayersAlignBottomEdges(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaAlignBottomEdges;
  SetImageIndex(149);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignBottomEdges::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignBottomEdges));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToTheEdgeOfTheBottommostLayer));
}

TVarnexaViewLayersAlignHorizontalCenters::TVarnexaViewLayersAlignHorizontalCenters(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaAlignHorizontalCenters;
  SetImageIndex(150);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignHorizontalCenters::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignHorizontalCenters));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToHaveTheSameHorizontalCenter));
}

TVarnexaViewLayersAlignVerticalCenters::TVarnexaViewLayersAlignVerticalCenters(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaAlignVerticalCenters;
  SetImageIndex(151);
  UpdateLanguage();
}

void TVarnexaViewLayersAlignVerticalCenters::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignVerticalCenters));
  SetHint(VXGetMsgWord(VXMsg_AlignSelectedLayersToHaveTheSameVerticalCenter));
}

TVarnexaViewLayersMatchWidth::TVarnexaViewLayersMatchWidth(TComponent* AOwner) : TVarnexaViewLayersAlign(AOwner) {
  // One of the two alignments that the inherited ExecuteTarget reports as vxlResized.
  fAlignment = ilaMatchWidth;
  SetImageIndex(152);
  UpdateLanguage();
}

void TVarnexaViewLayersMatchWidth::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_MatchWidth));
  SetHint(VXGetMsgWord(VXMsg_ResizeAllSelectedLayersToTheWidthOfTheWidestLayer));
}

TVarnexaViewLayersMatchHeight::TVarnexaViewLayersMatchHeight(TComponent* AOwner)
    : TVarnexaViewLayersAlign(AOwner) {
  fAlignment = ilaMatchHeight;
  SetImageIndex(153);
  UpdateLanguage();
}

void TVarnexaViewLayersMatchHeight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_MatchHeight));
  SetHint(VXGetMsgWord(VXMsg_ResizeAllSelectedLayersToTheHeightOfTheTallestLayer));
}

}  // namespace varnexa
