#pragma once
// The base of the ready-made actions that work on a single-image viewer:
// the binding to one viewer (or to whichever viewer the action dispatch
// offers), the enabling rules of the Require flags, and the operations the
// viewer and layer actions share (target cast, content tests, the
// notification after executing, the layer undo brackets).
//
// Every concrete action follows one pattern: its constructor sets its
// Require flags, ActionType, ShortCut, ImageIndex and settings and then
// calls its UpdateLanguage, which takes Caption and Hint from the word
// table; UpdateTarget sets Enabled from BaseEnabled (narrowed by the
// action's own test) and, for toggles, Checked from the viewer's state;
// ExecuteTarget makes one call into the viewer or its components and then
// DoActionExecute or DoLayerActionExecute. Concrete classes implement
// IVXLanguageUpdatable, so the settings' language change re-captions them.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/widgets/actions.h"
#include "procfront/undo.h"
#include "viewer/varnexa_view_types.h"
#include "viewer/view_types.h"

namespace varnexa {

class TVarnexaView;
class TVXLayer;

// How an action shows on the pack's toolbars and popup menus; it changes
// neither AutoCheck nor GroupIndex.
enum TVXActionType : uint8_t {
  vxaButton,       // a plain command
  vxaCheckbox,     // a toggle showing whether its mode is on
  vxaRadioButton,  // one of a group of exclusive modes
};

class VARNEXA_API TBaseVXViewAction : public TAction {
public:
  // Caption "Varnexa Action", no Require flags, vxaButton, and
  // DisableIfNoHandler off (the action stays enabled without an OnExecute
  // handler of its own).
  explicit TBaseVXViewAction(TComponent* AOwner);
  ~TBaseVXViewAction() override;

  TVXActionType ActionType() const noexcept { return fActionType; }
  // Act only on a viewer that has the keyboard focus.
  bool RequiresFocus() const noexcept { return fRequiresFocus; }
  void SetRequiresFocus(bool Value) noexcept { fRequiresFocus = Value; }

  // Bound: only that viewer; unbound: any TVarnexaView (or descendant) but
  // nil. With RequiresFocus, only while the accepted viewer has the focus.
  bool HandlesTarget(TObject* Target) override;
  // Enabled := BaseEnabled(Target).
  void UpdateTarget(TObject* Target) override;
  // The viewer usable, then each set Require flag in turn.
  bool BaseEnabled(TObject* Target);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Binds the action (see TBaseVarnexaViewAction, which publishes it). The
  // viewer is told to notify this action when it is freed.
  void SetVarnexaView(TVarnexaView* Value);

  // Target as a viewer: nil stays nil, any other class raises EInvalidCast.
  TVarnexaView* GetTargetView(TObject* Target);
  // A viewer that is enabled.
  bool TargetViewUsable(TObject* Target);
  // Usable and not empty by IsEmpty2; with BaseImage also when layer 0's
  // bitmap holds pixels.
  bool TargetHasImage(TObject* Target, bool BaseImage);
  bool TargetHasSelection(TObject* Target);
  // nil / 0 for an unusable viewer.
  TVXLayer* TargetFirstSelectedLayer(TObject* Target);
  int32_t TargetSelectedLayerCount(TObject* Target, bool CountBackground);
  // The viewer's OnActionExecute(viewer, this action, ImageIndex) when
  // usable.
  void DoActionExecute(TObject* Target);
  // When usable: the viewer's DoLayerNotify(LayerIndex, below 0 the current
  // layer, Event), then DoActionExecute.
  void DoLayerActionExecute(TObject* Target, TVXLayerEvent Event, int32_t LayerIndex);
  // Bracket a layer change so that the viewer records it in its undo list
  // exactly when loAutoUndoChangesByUser is on: between the two,
  // loAutoUndoChangesByCode is on whenever the user option is. One memory
  // per action: the pair does not nest.
  void BeginAutoUndoByCode(TObject* Target);
  void EndAutoUndoByCode(TObject* Target);
  // The processing component's SaveUndo(Caption, Source, clearing the redo
  // list, Operation), when usable, its AutoUndo is on and the viewer's
  // layer options hold loAutoUndoChangesByUser.
  void SaveLayerUndo(TObject* Target, const std::string& Caption, TVXUndoSource Source, int32_t Operation);

  TVarnexaView* fVarnexaView = nullptr;
  bool fRequireImage = false;
  bool fRequireBaseImage = false;
  bool fRequireSelection = false;
  bool fRequireSelectedLayer = false;
  bool fAutoUndoByCode = false;
  TVXActionType fActionType = vxaButton;
  bool fRequiresFocus = false;
};

// The base of the viewer and layer actions: publishes the bound viewer.
class VARNEXA_API TBaseVarnexaViewAction : public TBaseVXViewAction {
public:
  explicit TBaseVarnexaViewAction(TComponent* AOwner) : TBaseVXViewAction(AOwner) {}

  // nullptr: the action works on whichever viewer the dispatch offers.
  // Replacing a viewer does not withdraw the old one's free notification;
  // its later removal notice no longer matches and is ignored.
  TVarnexaView* VarnexaView() const noexcept { return fVarnexaView; }
  void SetVarnexaView(TVarnexaView* Value) { TBaseVXViewAction::SetVarnexaView(Value); }
};

// Lets one tool button step a value: 0 for no invoker, an invoker that is
// not a control (a menu item) or with Shift held; otherwise +1 when the
// mouse is in the upper half of the invoker (Y below Height div 2), -1 in
// the lower. Callers ask the user for the value on 0.
VARNEXA_API int32_t VXMouseStepDirection(TComponent* Invoker);

}  // namespace varnexa
