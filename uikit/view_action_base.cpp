// The viewer action base: binding, enabling and the shared operations.

#include "uikit/view_action_base.h"

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/controls.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

TBaseVXViewAction::TBaseVXViewAction(TComponent* AOwner) : TAction(AOwner) {
  SetCaption("Varnexa Action");
  fActionType = vxaButton;
  fRequireImage = false;
  fRequireBaseImage = false;
  fRequireSelection = false;
  fRequireSelectedLayer = false;
  SetDisableIfNoHandler(false);
}

TBaseVXViewAction::~TBaseVXViewAction() {
  // Withdraws the request for a free notification, so that the viewer, if it outlives the action,
  // does not notify a destroyed object.
  if (fVarnexaView != nullptr) fVarnexaView->RemoveFreeNotification(this);
}

// Once the bound viewer goes, the action is unbound, not disabled: HandlesTarget then accepts any
// viewer the dispatch offers.
void TBaseVXViewAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Compared, never called: the viewer may be half destroyed by now.
  if (Operation == opRemove && fVarnexaView != nullptr && AComponent == static_cast<TComponent*>(fVarnexaView))
    fVarnexaView = nullptr;
}

// Null unbinds the action. Setting the same viewer again returns early, so the free notification
// is not requested a second time.
void TBaseVXViewAction::SetVarnexaView(TVarnexaView* Value) {
  if (Value == fVarnexaView) return;
  fVarnexaView = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

bool TBaseVXViewAction::HandlesTarget(TObject* Target) {
  auto* view = dynamic_cast<TVarnexaView*>(Target);
  const bool accepted = fVarnexaView != nullptr ? view != nullptr && view == fVarnexaView : view != nullptr;
  // accepted is true only with a non-null view, so the calls here need no test of their own. The
  // window handle is checked first, so Focused is not asked of a viewer that has no window yet.
  if (accepted && fRequiresFocus) return view->HandleAllocated() && view->Focused();
  return accepted;
}

void TBaseVXViewAction::UpdateTarget(TObject* Target) { SetEnabled(BaseEnabled(Target)); }

// Each test runs only while the result is still true, so an unusable viewer skips them all. The
// background counts as a selected layer here. A target that is not a viewer raises through
// GetTargetView instead of giving false.
bool TBaseVXViewAction::BaseEnabled(TObject* Target) {
  bool result = TargetViewUsable(Target);
  if (result && fRequireImage) result = TargetHasImage(Target, false);
  if (result && fRequireBaseImage) result = TargetHasImage(Target, true);
  if (result && fRequireSelection) result = TargetHasSelection(Target);
  if (result && fRequireSelectedLayer) result = TargetSelectedLayerCount(Target, true) > 0;
  return result;
}

TVarnexaView* TBaseVXViewAction::GetTargetView(TObject* Target) {
  if (Target == nullptr) return nullptr;
  auto* view = dynamic_cast<TVarnexaView*>(Target);
  if (view == nullptr) throw EInvalidCast("Invalid class typecast");
  return view;
}

bool TBaseVXViewAction::TargetViewUsable(TObject* Target) {
  TVarnexaView* view = GetTargetView(Target);
  return view != nullptr && view->Enabled();
}

bool TBaseVXViewAction::TargetHasImage(TObject* Target, bool BaseImage) {
  if (!TargetViewUsable(Target)) return false;
  TVarnexaView* view = GetTargetView(Target);
  if (!view->IsEmpty2()) return true;
  // The two kinds of image part here: for an empty viewer the plain test fails, while the base
  // image test goes on to look for pixels in layer 0.
  if (!BaseImage) return false;
  if (view->LayersCount() == 0) return false;
  TVXLayer* background = view->Layer(0);
  TVXBitmap* bitmap = background != nullptr ? background->Bitmap() : nullptr;
  return bitmap != nullptr && !bitmap->IsEmpty();
}

bool TBaseVXViewAction::TargetHasSelection(TObject* Target) {
  return TargetViewUsable(Target) && GetTargetView(Target)->Selected();
}

TVXLayer* TBaseVXViewAction::TargetFirstSelectedLayer(TObject* Target) {
  return TargetViewUsable(Target) ? GetTargetView(Target)->FirstSelectedLayer() : nullptr;
}

int32_t TBaseVXViewAction::TargetSelectedLayerCount(TObject* Target, bool CountBackground) {
  return TargetViewUsable(Target) ? GetTargetView(Target)->LayersSelCount(CountBackground) : 0;
}

void TBaseVXViewAction::DoActionExecute(TObject* Target) {
  if (!TargetViewUsable(Target)) return;
  TVarnexaView* view = GetTargetView(Target);
  if (!view->OnActionExecute) return;
  // A copy: the handler may replace itself.
  const TVXActionExecuteEvent handler = view->OnActionExecute;
  handler(view, this, ImageIndex());
}

void TBaseVXViewAction::DoLayerActionExecute(TObject* Target, TVXLayerEvent Event, int32_t LayerIndex) {
  if (!TargetViewUsable(Target)) return;
  TVarnexaView* view = GetTargetView(Target);
  // A negative index is resolved now, after the action's own work, so it means the layer that is
  // current at this moment.
  if (LayerIndex < 0) LayerIndex = view->LayersCurrent();
  view->DoLayerNotify(LayerIndex, Event);
  DoActionExecute(Target);
}

void TBaseVXViewAction::BeginAutoUndoByCode(TObject* Target) {
  // True tells EndAutoUndoByCode that there is nothing to take back, which covers the early
  // returns below. With the user option on and the code option off it turns false, the code option
  // is added, and End removes it again. If both were on, it stays true and End leaves them on.
  fAutoUndoByCode = true;
  if (!TargetViewUsable(Target)) return;
  TVarnexaView* view = GetTargetView(Target);
  TVXLayerOptions options = view->LayerOptions();
  if (!options.Contains(loAutoUndoChangesByUser)) return;
  fAutoUndoByCode = options.Contains(loAutoUndoChangesByCode);
  if (!fAutoUndoByCode) {
    options.Include(loAutoUndoChangesByCode);
    view->SetLayerOptions(options);
  }
}

void TBaseVXViewAction::EndAutoUndoByCode(TObject* Target) {
  if (!TargetViewUsable(Target) || fAutoUndoByCode) return;
  TVarnexaView* view = GetTargetView(Target);
  // The options are read afresh instead of restored from a copy, so other options changed between
  // Begin and End survive.
  TVXLayerOptions options = view->LayerOptions();
  options.Exclude(loAutoUndoChangesByCode);
  view->SetLayerOptions(options);
}

void TBaseVXViewAction::SaveLayerUndo(TObject* Target, const std::string& Caption, TVXUndoSource Source,
                                      int32_t Operation) {
  if (!TargetViewUsable(Target)) return;
  TVarnexaView* view = GetTargetView(Target);
  TVarnexaProc* proc = view->Proc();
  if (proc->AutoUndo() && view->LayerOptions().Contains(loAutoUndoChangesByUser))
    proc->SaveUndo(Caption, Source, true, Operation);
}

int32_t VXMouseStepDirection(TComponent* Invoker) {
  auto* control = dynamic_cast<TControl*>(Invoker);
  if (control == nullptr) return 0;
  // GetKeyState gives a negative value while the key is held down.
  if (GetKeyState(VK_SHIFT) < 0) return 0;
  TPoint cursor{0, 0};
  GetCursorPos(cursor);
  const TPoint client = control->ScreenToClient(cursor);
  // The cursor is read now, not where the click happened. With a height of 25 the half is 12, so Y
  // 11 steps up and Y 12 steps down.
  return control->Height() / 2 > client.Y ? 1 : -1;
}

}  // namespace varnexa
