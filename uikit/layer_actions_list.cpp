// The layer adding and layer-list actions. Every ExecuteTarget is reached
// through the dispatch with a viewer HandlesTarget accepted; called directly
// with no viewer it does nothing.

#include "uikit/layer_actions_list.h"

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Runs its function when it goes out of scope: the end of an undo bracket,
// and the global defaults the new-layer dialog borrows, come back also when
// the bracketed call raised.
class lalScopeExit {
public:
  // Takes ownership of the callable. Whatever its lambda captured by reference or pointer must
  // outlive this object, so each guard is declared after the locals it refers to.
  explicit lalScopeExit(std::function<void()> Fn) : fFn(std::move(Fn)) {}
  // Copying is deleted because two guards holding one function would run it twice, for instance
  // closing the same undo bracket two times.
  lalScopeExit(const lalScopeExit&) = delete;
  lalScopeExit& operator=(const lalScopeExit&) = delete;
  // The destructor is implicitly noexcept, so an exception leaving fFn ends the program through
  // std::terminate. An empty std::function would throw here too, so a guard needs a real callable.
  ~lalScopeExit() { fFn(); }

private:
  std::function<void()> fFn;
};

// Enabled := BaseEnabled(Target), narrowed by Extra on a usable viewer.
template <class Test>
bool lalNarrowed(bool Base, TVarnexaView* View, Test&& Extra) {
  // The order of the tests matters: Extra runs last and only with a non-null, enabled view, so the
  // lambdas passed in dereference their argument without checking it. A false Base skips the view
  // altogether.
  return Base && View != nullptr && View->Enabled() && Extra(View);
}

bool lalHasOption(TVarnexaView* View, TVXLayerOptionsItem Option) { return View->LayerOptions().Contains(Option); }

// The lowest index the selected layers may be sent to: 0 only for an image
// layer while the background is not protected.
int32_t lalLowestIndex(TVarnexaView* View) {
  // With nothing current the floor is 1, the same as for a layer that is not an image. Index 0 is
  // the background's place, which only an image layer may take over, and only while
  // loProtectBackground is off.
  TVXLayer* current = View->CurrentLayer();
  const bool imageLayer = current != nullptr && current->Kind() == vxlkImage;
  return imageLayer && !lalHasOption(View, loProtectBackground) ? 0 : 1;
}

// Shared by the two "back" actions. The position is judged by the current layer, not by each
// selected one. Example: an image layer at index 1 can go back while the background is unprotected
// (1 > 0); with protection on, or for a text layer, the floor is 1 and 1 > 1 fails.
bool lalCanSendBack(bool Base, int32_t SelCount, TVarnexaView* View) {
  return lalNarrowed(Base, View,
                     [SelCount](TVarnexaView* V) { return SelCount > 0 && V->LayersCurrent() > lalLowestIndex(V); });
}

// Shared by the two "forward" actions. The top index is LayersCount() - 1, so with 3 layers a
// current layer at 1 can rise (1 < 2) while one at 2 cannot (2 < 2 fails).
bool lalCanBringForward(bool Base, int32_t SelCount, TVarnexaView* View) {
  return lalNarrowed(Base, View, [SelCount](TVarnexaView* V) {
    return SelCount > 0 && V->LayersCurrent() < V->LayersCount() - 1;
  });
}

// The selected layers to NewIndex (a reorder code of LayersArrangeEx), with
// an undo step under the automatic undo of user changes.
void lalArrange(TVarnexaView* View, int32_t NewIndex) {
  // The undo choice travels as an argument here, so the callers open no BeginAutoUndoByCode
  // bracket of their own; adding one would put a second undo mechanism around the same change.
  View->LayersArrangeEx(-2, NewIndex, lalHasOption(View, loAutoUndoChangesByUser), true,
                        lalHasOption(View, loSwapBackgroundProps));
}

// Saves the layered image as Name. With AutoSaveMerged, several layers going
// to a format that keeps no layers are merged into one image first. False
// when the save failed without raising.
bool lalSaveLayered(TVarnexaView* View, const std::string& Name, bool AutoSaveMerged) {
  // The route is chosen from the extension in Name alone, before anything is written. Example:
  // three layers going to a name that resolves to ioPSD take the plain save, while a type outside
  // the four listed goes through LayersSaveMergedTo if AutoSaveMerged is on.
  const int32_t fileType = VXFileTypeFromExtension(Name, false, true);
  const bool keepsLayers = fileType == ioPDF || fileType == ioPSD || fileType == ioVXN || fileType == ioSVG;
  if (AutoSaveMerged && View->LayersCount() > 1 && !keepsLayers) return View->LayersSaveMergedTo(Name, false);
  // Also reached with a single layer or with AutoSaveMerged off, whatever the format. SaveToFile's
  // outcome is read from Aborting() straight afterwards, so no other IO call may come between the
  // two.
  View->IO()->SaveToFile(Name, 0);
  return !View->IO()->Aborting();
}

// The trailing dots follow the desktop convention for a command that asks for more input before it
// acts.
std::string lalDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

}  // namespace

// ---- adding layers -----------------------------------------------------------------------------

TVarnexaViewLayersAdd::TVarnexaViewLayersAdd(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(44);
  fLayerKind = vxlkImage;
  fShowDialog = false;
  // While this constructor runs, typeid(*this) is TVarnexaViewLayersAdd even when a derived object
  // is being built, so this call sets the general "new layer" caption. Each derived constructor
  // therefore calls UpdateLanguage again once its own kind is set.
  UpdateLanguage();
}

void TVarnexaViewLayersAdd::UpdateLanguage() {
  SetHint(VXGetMsgWord(VXMsg_AddANewLayerToThisImage));
  // An exact type test, not an "is a" test: the general action keeps one neutral caption whatever
  // kind it is set to, while a derived class falls through to a caption chosen by fLayerKind.
  if (typeid(*this) == typeid(TVarnexaViewLayersAdd)) {
    SetCaption(VXGetMsgWord(VXMsg_NewLayer));
    return;
  }
  // The switch has no default, so a kind it does not list keeps this image-layer caption.
  TMsgLanguageWords word = VXMsg_NewImageLayer;
  switch (fLayerKind) {
    case vxlkImage: word = VXMsg_NewImageLayer; break;
    case vxlkShape: word = VXMsg_NewShapeLayer; break;
    case vxlkLine: word = VXMsg_NewLineLayer; break;
    case vxlkPolyline: word = VXMsg_NewPolylineLayer; break;
    case vxlkText: word = VXMsg_NewTextLayer; break;
    case vxlkAngle: word = VXMsg_NewAngleLayer; break;
  }
  SetCaption(VXGetMsgWord(word));
}

void TVarnexaViewLayersAdd::SetLayerKind(TVXLayerKind Value) {
  // The kind can be changed only on the general action. On a derived class the call is silently
  // ignored, which keeps its kind in step with its caption; the derived constructors assign
  // fLayerKind directly for that reason.
  if (typeid(*this) == typeid(TVarnexaViewLayersAdd)) fLayerKind = Value;
}

void TVarnexaViewLayersAdd::UpdateTarget(TObject* Target) { SetEnabled(BaseEnabled(Target)); }

// Two separate routes: the dialog route hands creation over to the viewer and returns, while the
// direct route optionally asks for a file, then inserts inside an undo bracket and notifies.
void TVarnexaViewLayersAdd::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  if (fShowDialog) {
    // The dialog's new layer takes its shape and text from the global
    // defaults: lend them this action's for the one call.
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    // Both defaults are copied before either is changed. oldText is captured by reference, which
    // holds because it is declared before the guard and so is destroyed after it.
    const TVXShape oldShape = settings->DefaultLayerShape;
    const std::string oldText = settings->DefaultLayerText;
    lalScopeExit restore([settings, oldShape, &oldText] {
      settings->DefaultLayerShape = oldShape;
      settings->DefaultLayerText = oldText;
    });
    // Only the default that matches the kind is replaced. For the other kinds the globals stay as
    // they are and the guard writes the same values back.
    if (fLayerKind == vxlkShape) settings->DefaultLayerShape = fShape;
    if (fLayerKind == vxlkText) settings->DefaultLayerText = fDefaultText;
    // The dialog records what it creates: no bracket, no notification here.
    (void)view->LayersNewLayerDialog(fLayerKind, lalHasOption(view, loAutoPromptForImage), -1);
    return;
  }
  std::string fileName;
  // The file is asked for before the undo bracket opens and before Deselect, so cancelling the
  // dialog leaves the selection alone and records no undo step.
  if (fLayerKind == vxlkImage && lalHasOption(view, loAutoPromptForImage)) {
    fileName = view->IO()->ExecuteOpenDialog(std::string(), std::string(), false, 0, std::string(), std::string(),
                                             std::string(), -1, -1, vxsfImagesOnly);
    if (fileName.empty()) return;
  }
  BeginAutoUndoByCode(Target);
  // Created right after the bracket opens, so an insert that raises still closes it. If
  // BeginAutoUndoByCode itself raises, no guard exists yet and no end call is made.
  lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
  // The new layer goes directly above the current one, capped at the append position. With 4
  // layers and current 1 the index is 2; with current 3 it is 4, the end of the list. It is worked
  // out before Deselect, so it rests on the selection the user had.
  const int32_t index = std::min(view->LayersCurrent() + 1, view->LayersCount());
  view->Deselect();
  if (fLayerKind == vxlkShape) {
    view->LayersInsert(index, fShape, -1, -1, 0, 0);
  } else if (fLayerKind == vxlkText) {
    // The type of the second argument picks the LayersInsert overload: a shape, a text, a layer
    // kind or a file name. fDefaultText and fileName are both strings, so the text and file calls
    // differ only in the arguments that follow.
    view->LayersInsert(index, fDefaultText, 0, clNone, std::string(), TFontStyles{}, -1, -1);
  } else if (fileName.empty()) {
    // Serves the line, polyline and angle kinds, and also an image layer when loAutoPromptForImage
    // is off and no file was asked for.
    view->LayersInsert(index, fLayerKind, -1, -1, 0, 0);
  } else {
    view->LayersInsert(index, fileName, -1, -1);
    // Relies on the inserted layer being the current one after LayersInsert; the null test covers
    // the case where there is no current layer.
    if (TVXLayer* layer = view->CurrentLayer()) layer->RestoreAspectRatio(true);
  }
  // The guard is still in scope, so this notification goes out before EndAutoUndoByCode runs. The
  // merge, group and crop actions close their bracket in an inner block first and notify
  // afterwards.
  DoLayerActionExecute(Target, vxlCreated, index);
}

// The base constructor has already run UpdateLanguage with the general caption. The kind must be
// set before the second call, since the caption is chosen from it; the sibling constructors below
// follow the same order.
TVarnexaViewImageLayersAdd::TVarnexaViewImageLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(166);
  fLayerKind = vxlkImage;
  UpdateLanguage();
}

TVarnexaViewShapeLayersAdd::TVarnexaViewShapeLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(167);
  // The shape used until the owner picks another. It is passed to LayersInsert on the direct route
  // and lent to the global default on the dialog route.
  fShape = vxsRectangle;
  fLayerKind = vxlkShape;
  UpdateLanguage();
}

TVarnexaViewLineLayersAdd::TVarnexaViewLineLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(168);
  fLayerKind = vxlkLine;
  UpdateLanguage();
}

TVarnexaViewPolylineLayersAdd::TVarnexaViewPolylineLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(169);
  fLayerKind = vxlkPolyline;
  UpdateLanguage();
}

TVarnexaViewAngleLayersAdd::TVarnexaViewAngleLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(193);
  fLayerKind = vxlkAngle;
  UpdateLanguage();
}

TVarnexaViewTextLayersAdd::TVarnexaViewTextLayersAdd(TComponent* AOwner) : TVarnexaViewLayersAdd(AOwner) {
  SetImageIndex(170);
  // A plain starting text that UpdateLanguage does not touch, so a text assigned by the
  // application survives a change of language.
  fDefaultText = "Double-click to edit text";
  fLayerKind = vxlkText;
  UpdateLanguage();
}

// ---- merging and removing ----------------------------------------------------------------------

TVarnexaViewLayersMerge::TVarnexaViewLayersMerge(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(123);
  fRequireSelectedLayer = true;
  UpdateLanguage();
}

void TVarnexaViewLayersMerge::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_MergeLayers));
  SetHint(VXGetMsgWord(VXMsg_MergeSelectedLayersIntoASingleLayer));
}

void TVarnexaViewLayersMerge::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // Merging needs at least two layers: with one selected the action stays disabled. The count is
  // not asked for when the base test already failed.
  SetEnabled(base && TargetSelectedLayerCount(Target, true) >= 2);
}

// The inner block ends the undo bracket before the notification, so a handler's own changes fall
// outside this undo step. If the merge raises, the guard still closes the bracket and the
// notification is skipped.
void TVarnexaViewLayersMerge::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    view->LayersMerge();
  }
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVarnexaViewLayersMergeToBackground::TVarnexaViewLayersMergeToBackground(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(204);
  UpdateLanguage();
}

void TVarnexaViewLayersMergeToBackground::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_MergeToBackground));
  SetHint(VXGetMsgWord(VXMsg_MergeTheSelectedLayerWithTheBackgroundImage));
}

void TVarnexaViewLayersMergeToBackground::UpdateTarget(TObject* Target) {
  // Index 0 is the background itself, which cannot be merged into itself, so the current layer
  // must lie above it.
  SetEnabled(lalNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->LayersCurrent() > 0; }));
}

void TVarnexaViewLayersMergeToBackground::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    // Takes the background at index 0 and the current layer as the pair to merge. It relies on
    // UpdateTarget having kept the current index above 0, so that the two differ.
    view->LayersMerge(0, view->LayersCurrent(), true);
  }
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVarnexaViewLayersMergeAll::TVarnexaViewLayersMergeAll(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(46);
  UpdateLanguage();
}

void TVarnexaViewLayersMergeAll::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_MergeAllLayers));
  SetHint(VXGetMsgWord(VXMsg_MergeAllLayersOfTheImageIntoASingleOne));
}

void TVarnexaViewLayersMergeAll::UpdateTarget(TObject* Target) {
  // Looks at the layer count and not at the selection: an image that has only its background has
  // nothing to merge.
  SetEnabled(lalNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->LayersCount() > 1; }));
}

void TVarnexaViewLayersMergeAll::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    view->LayersMergeAll(true);
  }
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVarnexaViewLayersRemoveCurrent::TVarnexaViewLayersRemoveCurrent(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(45);
  UpdateLanguage();
}

void TVarnexaViewLayersRemoveCurrent::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RemoveLayer));
  SetHint(VXGetMsgWord(VXMsg_RemoveTheSelectedLayersFromTheImage));
}

void TVarnexaViewLayersRemoveCurrent::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  SetEnabled(base && TargetSelectedLayerCount(Target, false) > 0);
}

void TVarnexaViewLayersRemoveCurrent::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // The -2 stands for the selected layers, as in lalArrange. Undo is requested through an argument
  // tied to loAutoUndoChangesByUser, so no code bracket is opened around the call.
  view->LayersRemoveEx(-2, lalHasOption(view, loAutoUndoChangesByUser), true,
                       lalHasOption(view, loSwapBackgroundProps), true);
  DoActionExecute(Target);
}

// ---- order -------------------------------------------------------------------------------------

TVarnexaViewLayersMoveSendToBack::TVarnexaViewLayersMoveSendToBack(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(91);
  UpdateLanguage();
}

void TVarnexaViewLayersMoveSendToBack::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SendToBack));
  SetHint(VXGetMsgWord(VXMsg_PositionTheSelectedLayerBehindAllOthers));
}

void TVarnexaViewLayersMoveSendToBack::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  SetEnabled(lalCanSendBack(base, TargetSelectedLayerCount(Target, true), GetTargetView(Target)));
}

// With loProtectBackground set the target is the real index 1, directly above the background,
// which matches the floor of lalLowestIndex; otherwise the reorder code for the bottom is sent.
void TVarnexaViewLayersMoveSendToBack::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // -9: to the bottom (the viewer keeps a layer that is not an image layer
  // above the background).
  lalArrange(view, lalHasOption(view, loProtectBackground) ? 1 : -9);
  DoActionExecute(Target);
}

TVarnexaViewLayersMoveSendBackward::TVarnexaViewLayersMoveSendBackward(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(92);
  UpdateLanguage();
}

void TVarnexaViewLayersMoveSendBackward::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SendBackward));
  SetHint(VXGetMsgWord(VXMsg_MoveTheSelectedLayerBackward));
}

void TVarnexaViewLayersMoveSendBackward::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // This test is what holds the floor for the single step: ExecuteTarget sends the same code
  // whether or not the background is protected, so at index 1 under protection the action has to
  // be disabled already.
  SetEnabled(lalCanSendBack(base, TargetSelectedLayerCount(Target, true), GetTargetView(Target)));
}

void TVarnexaViewLayersMoveSendBackward::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  lalArrange(view, -8);  // one step down
  DoActionExecute(Target);
}

TVarnexaViewLayersMoveBringForward::TVarnexaViewLayersMoveBringForward(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(93);
  UpdateLanguage();
}

void TVarnexaViewLayersMoveBringForward::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_BringForward));
  SetHint(VXGetMsgWord(VXMsg_MoveTheSelectedLayerForward));
}

void TVarnexaViewLayersMoveBringForward::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // Same condition as for bringing to the front: a layer already at the top can do neither.
  SetEnabled(lalCanBringForward(base, TargetSelectedLayerCount(Target, true), GetTargetView(Target)));
}

void TVarnexaViewLayersMoveBringForward::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  lalArrange(view, -7);  // one step up
  DoActionExecute(Target);
}

TVarnexaViewLayersMoveBringToFront::TVarnexaViewLayersMoveBringToFront(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(94);
  UpdateLanguage();
}

void TVarnexaViewLayersMoveBringToFront::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_BringToFront));
  SetHint(VXGetMsgWord(VXMsg_BringTheSelectedLayerToTheFrontOfAllOthers));
}

void TVarnexaViewLayersMoveBringToFront::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  SetEnabled(lalCanBringForward(base, TargetSelectedLayerCount(Target, true), GetTargetView(Target)));
}

void TVarnexaViewLayersMoveBringToFront::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  lalArrange(view, -6);  // to the top
  DoActionExecute(Target);
}

// ---- selection and groups ----------------------------------------------------------------------

TVarnexaViewLayersSelectAll::TVarnexaViewLayersSelectAll(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(124);
  UpdateLanguage();
}

void TVarnexaViewLayersSelectAll::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectAll));
  SetHint(VXGetMsgWord(VXMsg_SelectAllLayersOfTheImage));
}

void TVarnexaViewLayersSelectAll::UpdateTarget(TObject* Target) {
  SetEnabled(lalNarrowed(BaseEnabled(Target), GetTargetView(Target),
                         [](TVarnexaView* V) { return V->LayersCount() > 1; }));
}

void TVarnexaViewLayersSelectAll::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  // Only the selection changes, so there is no undo bracket. The -1 in the notification marks that
  // it concerns no single layer index.
  view->LayersSelectAll(true);
  DoLayerActionExecute(Target, vxlSelected, -1);
}

TVarnexaViewLayersGroup::TVarnexaViewLayersGroup(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(126);
  UpdateLanguage();
}

void TVarnexaViewLayersGroup::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_GroupLayers));
  SetHint(VXGetMsgWord(VXMsg_AddSelectedLayersToASelectionGroup));
}

void TVarnexaViewLayersGroup::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // A group needs at least two members, so the limit is the same as for merging.
  SetEnabled(base && TargetSelectedLayerCount(Target, true) >= 2);
}

void TVarnexaViewLayersGroup::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    view->LayersGroup(true);
  }
  DoLayerActionExecute(Target, vxlAction, -1);
}

TVarnexaViewLayersUngroup::TVarnexaViewLayersUngroup(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(127);
  fRequireSelectedLayer = true;
  UpdateLanguage();
}

void TVarnexaViewLayersUngroup::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_UngroupLayers));
  SetHint(VXGetMsgWord(VXMsg_RemoveSelectedLayersFromSelectionGroup));
}

void TVarnexaViewLayersUngroup::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // The lookup is skipped when the base test failed, and a null result then covers both that case
  // and an empty selection. A GroupIndex of 0 means the layer belongs to no group, and only the
  // first selected layer is examined.
  TVXLayer* first = base ? TargetFirstSelectedLayer(Target) : nullptr;
  SetEnabled(first != nullptr && first->GroupIndex() > 0);
}

void TVarnexaViewLayersUngroup::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    view->LayersUngroup(true);
  }
  DoLayerActionExecute(Target, vxlAction, -1);
}

// ---- the layered image's file ------------------------------------------------------------------

TVarnexaViewLayersPromptToOpen::TVarnexaViewLayersPromptToOpen(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(TShortCut(scCtrl | 'O'));
  SetImageIndex(7);
  UpdateLanguage();
}

void TVarnexaViewLayersPromptToOpen::UpdateLanguage() {
  SetCaption(lalDialogCaption(VXMsg_OpenFile));
  SetHint(VXGetMsgWord(VXMsg_LoadAnImageFromFile));
}

// fLockToVXN narrows the dialog to ioVXN; otherwise -1 leaves the type open and ioVXN is merely
// the suggested one. Cancelling returns before anything is loaded or notified.
void TVarnexaViewLayersPromptToOpen::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  TVarnexaIO* io = view->IO();
  const std::string name = io->ExecuteOpenDialog(std::string(), std::string(), false, 0, std::string(), fDialogTitle,
                                                 std::string(), ioVXN, fLockToVXN ? ioVXN : -1,
                                                 vxsfLayerFormatsPriority);
  if (name.empty()) return;
  // A load that fails leaves the shown image's undo history and the last
  // opened name alone: they belong to what is still shown.
  const bool loaded = io->LoadFromFile(name, true);
  // The target is tested again after the load and before the view is used further. Undo and redo
  // are cleared together because their steps describe the image that was just replaced; with
  // AutoUndo off both lists are left to the application.
  if (loaded && TargetViewUsable(Target) && view->Proc()->AutoUndo()) {
    view->Proc()->ClearAllUndo();
    view->Proc()->ClearAllRedo();
  }
  DoLayerActionExecute(Target, vxlAction, -1);
  if (loaded) fFilename = name;
}

TVarnexaViewLayersSave::TVarnexaViewLayersSave(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(TShortCut(scCtrl | 'S'));
  SetImageIndex(8);
  UpdateLanguage();
}

void TVarnexaViewLayersSave::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMSG_SAVE));
  SetHint(VXGetMsgWord(VXMsg_SaveChangesToThisImageToFile));
}

void TVarnexaViewLayersSave::UpdateTarget(TObject* Target) {
  SetEnabled(lalNarrowed(BaseEnabled(Target), GetTargetView(Target), [this](TVarnexaView* V) {
    // A known file name is always required. With fEnableOnlyWhenChanged on, an unmodified image
    // also disables the action; with it off, Modified() is not consulted.
    return !V->IO()->Params()->FileName.empty() && (!fEnableOnlyWhenChanged || V->Modified());
  }));
}

void TVarnexaViewLayersSave::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  TVarnexaIO* io = view->IO();
  std::string name = io->Params()->FileName;
  // UpdateTarget disables the action while there is no name, so the dialog serves direct calls on
  // an image that has never been given a file. Cancelling it returns without saving or notifying.
  if (name.empty())
    name = io->ExecuteSaveDialog(std::string(), std::string(), false, 0, std::string(), std::string(), std::string(),
                                 ioVXN, -1, vxsfLayerFormatsPriority, true);
  if (name.empty()) return;
  // A save that failed without raising keeps the image marked modified.
  if (lalSaveLayered(view, name, fAutoSaveMerged)) {
    // Clearing the flag is also what disables the action again when fEnableOnlyWhenChanged is on.
    // fFilename is updated before the notification, so a handler reads the name just written.
    view->SetModified(false);
    fFilename = name;
  }
  DoActionExecute(Target);
}

TVarnexaViewLayersPromptToSave::TVarnexaViewLayersPromptToSave(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetShortCut(TShortCut(scCtrl | scAlt | 'S'));
  SetImageIndex(9);
  UpdateLanguage();
}

void TVarnexaViewLayersPromptToSave::UpdateLanguage() {
  SetCaption(lalDialogCaption(VXMsg_SaveAs));
  SetHint(VXGetMsgWord(VXMsg_SaveThisImageToANewFilename));
}

// Unlike the plain save, this asks for a name even when the image already has one. The name chosen
// decides through its extension whether lalSaveLayered merges the layers first.
void TVarnexaViewLayersPromptToSave::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  const std::string name =
      view->IO()->ExecuteSaveDialog(std::string(), std::string(), false, 0, std::string(), fDialogTitle, std::string(),
                                    ioVXN, fLockToVXN ? ioVXN : -1, vxsfLayerFormatsPriority, true);
  if (name.empty()) return;
  if (lalSaveLayered(view, name, fAutoSaveMerged)) {
    view->SetModified(false);
    fFilename = name;
  }
  // Reached after a failed save as well, as long as nothing was raised; a cancelled dialog returns
  // before it. A handler that needs the outcome can look at the view's modified state.
  DoActionExecute(Target);
}

// ---- the background ----------------------------------------------------------------------------

TVarnexaViewLayersCropBackground::TVarnexaViewLayersCropBackground(TComponent* AOwner)
    : TBaseVarnexaViewAction(AOwner) {
  SetImageIndex(154);
  UpdateLanguage();
}

void TVarnexaViewLayersCropBackground::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CropBackgroundToSelection));
  SetHint(VXGetMsgWord(VXMsg_CropTheBackgroundImageToMatchSelectedLayers));
}

void TVarnexaViewLayersCropBackground::UpdateTarget(TObject* Target) {
  const bool base = BaseEnabled(Target);
  // The selection supplies the area to crop to, so an empty one disables the action; a single
  // layer is enough.
  SetEnabled(base && TargetSelectedLayerCount(Target, false) > 0);
}

void TVarnexaViewLayersCropBackground::ExecuteTarget(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  if (view == nullptr) return;
  {
    BeginAutoUndoByCode(Target);
    lalScopeExit end([this, Target] { EndAutoUndoByCode(Target); });
    // fAllowReduce and fAllowEnlarge are handed on separately, so an application can permit the
    // background to change size in one direction only.
    view->LayersCropBackground(true, fFillAlpha, fAllowReduce, fAllowEnlarge);
  }
  // Reported as a resize of index 0 because the background is what changes, not the selected
  // layers that gave the area.
  DoLayerActionExecute(Target, vxlResized, 0);
}

}  // namespace varnexa
