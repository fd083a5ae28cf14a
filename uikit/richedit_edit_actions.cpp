/*
 * Runs cut, copy, paste, delete, undo and select all on a rich-edit control or a TVXEdit, and
 * works out when each is enabled. A target first passes HandlesTarget, which compares it with the
 * bound editor or, when none is bound, with the two accepted control types. UpdateTarget and
 * ExecuteTarget then resolve the pointer again through reaTargetOf, so neither depends on a result
 * kept from the other. The bound editor and the focus flag live in the base class, where free
 * notifications keep the editor pointer from dangling.
 */
#include "uikit/richedit_edit_actions.h"

#include "foundation/ui/vx_edit.h"
#include "foundation/word_lookup.h"
#include "platform/gui/clipboard.h"
#include "platform/widgets/rich_edit.h"

namespace varnexa {

namespace {

// The two kinds of edit control the family accepts.
struct ReaEditTarget {
  TCustomRichEdit* rich = nullptr;
  TVXEdit* edit = nullptr;
  explicit operator bool() const noexcept { return rich != nullptr || edit != nullptr; }
};

// At most one of the two pointers comes back set, the rich edit being tried first. A null or
// unrelated Target fails both casts and gives a result that tests false.
ReaEditTarget reaTargetOf(TObject* Target) {
  ReaEditTarget t;
  t.rich = dynamic_cast<TCustomRichEdit*>(Target);
  if (t.rich == nullptr) t.edit = dynamic_cast<TVXEdit*>(Target);
  return t;
}

// Needs a non-empty target, since with both pointers null the second branch would dereference
// null. Callers test t earlier in the same && chain; reaHasSelection has the same precondition.
bool reaReadOnly(const ReaEditTarget& t) { return t.rich ? t.rich->ReadOnly() : t.edit->ReadOnly(); }

bool reaHasSelection(const ReaEditTarget& t) { return (t.rich ? t.rich->SelLength() : t.edit->SelLength()) > 0; }

bool reaClipboardHasText() { return Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT); }

}  // namespace

// ---- the base --------------------------------------------------------------------------

TBaseVXRichEditAction::TBaseVXRichEditAction(TComponent* AOwner) : TAction(AOwner) {}

// Unbinding withdraws the free notification, so a bound editor is not left registered with a
// destroyed action.
TBaseVXRichEditAction::~TBaseVXRichEditAction() { SetRichEdit(nullptr); }

void TBaseVXRichEditAction::SetRichEdit(TCustomRichEdit* Value) {
  if (Value == fRichEdit) return;
  // The old editor is unregistered while the field still points to it. The equality test above
  // keeps a repeated assignment from registering twice.
  if (fRichEdit != nullptr) fRichEdit->RemoveFreeNotification(this);
  fRichEdit = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TBaseVXRichEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Once the field is empty, HandlesTarget goes back to accepting either control type.
  if (Operation == opRemove && AComponent == fRichEdit) fRichEdit = nullptr;
}

bool TBaseVXRichEditAction::HandlesTarget(TObject* Target) {
  bool accepted = false;
  // A bound editor shuts out all other targets, even a focused one.
  if (fRichEdit != nullptr) {
    accepted = Target == fRichEdit;
  } else {
    accepted = bool(reaTargetOf(Target));
  }
  if (accepted && fRequiresFocus) {
    // HandleAllocated stands before Focused, so a control without a window is turned down before
    // its focus is queried.
    auto* control = dynamic_cast<TWinControl*>(Target);
    return control != nullptr && control->HandleAllocated() && control->Focused();
  }
  return accepted;
}

void TBaseVXRichEditAction::UpdateTarget(TObject*) {}

// ---- the members -----------------------------------------------------------------------

TVXRichEditCut::TVXRichEditCut(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

// Called from this class's own constructor and not from the base one, because a virtual call made
// while the base is being constructed would not reach this override.
void TVXRichEditCut::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Cut));
  SetHint(VXGetMsgWord(VXMsg_Cut));
}

// The two ifs exclude each other, as reaTargetOf sets at most one pointer; an unsupported target
// leaves both idle.
void TVXRichEditCut::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich) t.rich->CutToClipboard();
  if (t.edit) t.edit->CutToClipboard();
}

void TVXRichEditCut::UpdateTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  SetEnabled(t && reaHasSelection(t) && !reaReadOnly(t));
}

TVXRichEditCopy::TVXRichEditCopy(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

void TVXRichEditCopy::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Copy));
  SetHint(VXGetMsgWord(VXMsg_Copy));
}

void TVXRichEditCopy::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich) t.rich->CopyToClipboard();
  if (t.edit) t.edit->CopyToClipboard();
}

void TVXRichEditCopy::UpdateTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  SetEnabled(t && reaHasSelection(t) && !reaReadOnly(t));
}

TVXRichEditPaste::TVXRichEditPaste(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

void TVXRichEditPaste::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Paste));
  SetHint(VXGetMsgWord(VXMsg_Paste));
}

void TVXRichEditPaste::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich) t.rich->PasteFromClipboard();
  if (t.edit) t.edit->PasteFromClipboard();
}

void TVXRichEditPaste::UpdateTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  SetEnabled(t && reaClipboardHasText() && !reaReadOnly(t));
}

TVXRichEditDelete::TVXRichEditDelete(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

void TVXRichEditDelete::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Delete));
  // Unlike in the other actions here, the hint takes a different message from the caption.
  SetHint(VXGetMsgWord(VXMsg_DeleteSelection));
}

void TVXRichEditDelete::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich && !t.rich->ReadOnly()) t.rich->ClearSelection();
  if (t.edit) t.edit->ClearSelection();
}

void TVXRichEditDelete::UpdateTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  SetEnabled(t && reaHasSelection(t) && !reaReadOnly(t));
}

TVXRichEditUndo::TVXRichEditUndo(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

void TVXRichEditUndo::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Undo));
  SetHint(VXGetMsgWord(VXMsg_Undo));
}

void TVXRichEditUndo::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich) t.rich->Undo();
  if (t.edit) t.edit->Undo();
}

void TVXRichEditUndo::UpdateTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  // CanUndo alone decides; ReadOnly and the selection are not consulted.
  SetEnabled(t && (t.rich ? t.rich->CanUndo() : t.edit->CanUndo()));
}

TVXRichEditSelectAll::TVXRichEditSelectAll(TComponent* AOwner) : TBaseVXRichEditAction(AOwner) { UpdateLanguage(); }

void TVXRichEditSelectAll::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectAll));
  SetHint(VXGetMsgWord(VXMsg_SelectAll));
}

void TVXRichEditSelectAll::ExecuteTarget(TObject* Target) {
  const ReaEditTarget t = reaTargetOf(Target);
  if (t.rich) t.rich->SelectAll();
  if (t.edit) t.edit->SelectAll();
}

void TVXRichEditSelectAll::UpdateTarget(TObject* Target) { SetEnabled(bool(reaTargetOf(Target))); }

}  // namespace varnexa
