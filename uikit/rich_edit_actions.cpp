// The rich-text editor actions: the shared target rule and each member's
// state and command.

#include "uikit/rich_edit_actions.h"

#include <string>

#include "foundation/prompts.h"
#include "foundation/ui/vx_edit.h"
#include "foundation/word_lookup.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/codepages.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/print_dialog.h"
#include "platform/widgets/rich_edit.h"
#include "uikit/vx_rich_edit.h"

namespace varnexa {
namespace {

// Caption words of the actions that open a dialog end in "...".
std::string vraDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

// The rich-edit test also answers for the pack's TVXRichEdit, which is itself a TCustomRichEdit;
// TVXEdit is a separate kind. Any other target, or nullptr, reads as not read-only, so callers
// pair this with IsEditControl before they enable a command.
bool vraReadOnly(TObject* Target) {
  if (auto* rich = dynamic_cast<TCustomRichEdit*>(Target)) return rich->ReadOnly();
  if (auto* edit = dynamic_cast<TVXEdit*>(Target)) return edit->ReadOnly();
  return false;
}

// An unknown target gives 0, which reads as "nothing selected" and so keeps the selection commands
// disabled.
int32_t vraSelLength(TObject* Target) {
  if (auto* rich = dynamic_cast<TCustomRichEdit*>(Target)) return rich->SelLength();
  if (auto* edit = dynamic_cast<TVXEdit*>(Target)) return edit->SelLength();
  return 0;
}

// Either format counts as text. The paste actions ask this for controls other than the pack's
// editor, which answers through its own CanPaste.
bool vraClipboardHasText() { return Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(CF_UNICODETEXT); }

// The style bit of the selection: the pack's attributes, or the platform's.
bool vraStyle(TObject* Target, TFontStyle Style) {
  // The pack's editor is tested first because it would also pass the TCustomRichEdit test below
  // and then be read through the platform's attributes instead of its own.
  if (auto* pack = dynamic_cast<TVXRichEdit*>(Target)) {
    switch (Style) {
      case fsBold: return pack->SelAttributes()->Bold();
      case fsItalic: return pack->SelAttributes()->Italic();
      // Any style except bold and italic is read as underline. The callers here pass just fsBold,
      // fsItalic and fsUnderline; a fourth style would need its own case both here and in
      // vraToggleStyle.
      default: return pack->SelAttributes()->Underline();
    }
  }
  if (auto* rich = dynamic_cast<TCustomRichEdit*>(Target)) return rich->SelAttributes()->Style().Contains(Style);
  return false;
}

// Works from the same attributes that vraStyle reads, so the command flips the state the check
// mark shows. A target that is no rich edit is left alone.
void vraToggleStyle(TObject* Target, TFontStyle Style) {
  if (auto* pack = dynamic_cast<TVXRichEdit*>(Target)) {
    TVXTextAttributes* a = pack->SelAttributes();
    switch (Style) {
      case fsBold: a->SetBold(!a->Bold()); break;
      case fsItalic: a->SetItalic(!a->Italic()); break;
      default: a->SetUnderline(!a->Underline()); break;
    }
    return;
  }
  if (auto* rich = dynamic_cast<TCustomRichEdit*>(Target)) {
    // The platform holds the styles as one set, so a local copy is changed by one member and
    // written back whole, which keeps the others. With bold and italic set, toggling bold writes
    // back italic alone.
    TFontStyles styles = rich->SelAttributes()->Style();
    if (styles.Contains(Style)) styles.Exclude(Style);
    else styles.Include(Style);
    rich->SelAttributes()->SetStyle(styles);
  }
}

// Enabled on any rich edit that is not read-only; checked by the style.
void vraUpdateStyle(TCustomAction& Action, TObject* Target, TFontStyle Style) {
  TCustomRichEdit* rich = dynamic_cast<TCustomRichEdit*>(Target);
  // A TVXEdit passes HandlesTarget but has no character styles, so it ends up disabled and
  // unchecked here.
  Action.SetEnabled(rich != nullptr && !rich->ReadOnly());
  // The check does not depend on ReadOnly: a read-only editor still shows the style of its
  // selection on a disabled action.
  Action.SetChecked(rich != nullptr && vraStyle(Target, Style));
}

// The alignment of the selection's paragraphs as the pack's values.
TVXParaAlignment vraAlignment(TObject* Target) {
  // The pack's Alignment() and the platform's AlignmentEx() both yield TVXParaAlignment, so the
  // align actions can use one comparison for either editor.
  if (auto* pack = dynamic_cast<TVXRichEdit*>(Target)) return pack->Paragraph()->Alignment();
  if (auto* rich = dynamic_cast<TCustomRichEdit*>(Target)) return rich->Paragraph()->AlignmentEx();
  // Left is also the answer for a target without paragraphs. Callers must test for a rich edit
  // themselves, or such a target would show as left-aligned.
  return paLeftJustify;
}

}  // namespace

// ---- the base ------------------------------------------------------------------------------

TBaseVXRichEditAction::TBaseVXRichEditAction(TComponent* AOwner, TVXActionType ActionType)
    : TAction(AOwner), fActionType(ActionType) {
  // Plain buttons keep the auto-check setting they got from TAction. For the others the automatic
  // check is provisional, as their UpdateTarget sets it again from the selection.
  if (ActionType == vxaCheckbox || ActionType == vxaRadioButton) SetAutoCheck(true);
}

TBaseVXRichEditAction::~TBaseVXRichEditAction() {
  // Without this the editor would keep a pointer to the destroyed action and notify it when the
  // editor itself is freed.
  if (fRichEdit) fRichEdit->RemoveFreeNotification(this);
}

void TBaseVXRichEditAction::SetRichEdit(TCustomRichEdit* Value) {
  // Setting the same editor again must not touch the registration. Otherwise the old editor is
  // released before the new one is registered, so at most one editor at a time is watched for this
  // action.
  if (Value == fRichEdit) return;
  if (fRichEdit) fRichEdit->RemoveFreeNotification(this);
  fRichEdit = Value;
  if (Value) Value->FreeNotification(this);
}

void TBaseVXRichEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Notifications can concern other components too, hence the comparison. The pointer is just
  // dropped: the editor is going away, so there is no registration left to withdraw. From then on
  // the action accepts targets by kind again.
  if (Operation == opRemove && fRichEdit && AComponent == static_cast<TComponent*>(fRichEdit)) fRichEdit = nullptr;
}

bool TBaseVXRichEditAction::HandlesTarget(TObject* Target) {
  bool accepted = false;
  // A fixed editor excludes all other targets, even ones of an accepted kind. Without one, the
  // kind alone decides, and a null Target fails both casts.
  if (fRichEdit) accepted = Target == static_cast<TObject*>(fRichEdit);
  else accepted = dynamic_cast<TCustomRichEdit*>(Target) != nullptr || dynamic_cast<TVXEdit*>(Target) != nullptr;
  if (accepted && fRequiresFocus) {
    auto* control = dynamic_cast<TWinControl*>(Target);
    // The handle is tested before the focus, since a control whose window has not been created
    // cannot hold the focus. With RequiresFocus set this applies to the fixed editor as well.
    return control && control->HandleAllocated() && control->Focused();
  }
  return accepted;
}

// The new-document and print actions have no override and end up here, so their enabled state
// stays as the application set it.
void TBaseVXRichEditAction::UpdateTarget(TObject* Target) { (void)Target; }

// A dynamic_cast of nullptr gives nullptr, so these helpers accept a null Target and report it as
// no match.
TVXRichEdit* TBaseVXRichEditAction::PackEditor(TObject* Target) { return dynamic_cast<TVXRichEdit*>(Target); }

TCustomRichEdit* TBaseVXRichEditAction::AnyRichEdit(TObject* Target) {
  return dynamic_cast<TCustomRichEdit*>(Target);
}

bool TBaseVXRichEditAction::IsEditControl(TObject* Target) {
  return dynamic_cast<TCustomRichEdit*>(Target) != nullptr || dynamic_cast<TVXEdit*>(Target) != nullptr;
}

TPoint TBaseVXRichEditAction::DialogPosition() const {
  // The trigger may be missing or may be a component that is not a TControl; both give the 0, 0
  // position.
  auto* control = dynamic_cast<TControl*>(ActionComponent());
  if (!control) return TPoint{0, 0};
  const TPoint origin = control->ClientOrigin();
  // The point is the lower left corner of the trigger: a client origin of 100, 200 and a height of
  // 24 give 100, 224.
  return TPoint{origin.X, origin.Y + control->Height()};
}

// ---- the members ---------------------------------------------------------------------------

TVXRichEditNewDocument::TVXRichEditNewDocument(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  SetShortCut(varnexa::ShortCut('N', TShiftState{ssCtrl}));
  SetImageIndex(25);
  // Each concrete constructor makes this call itself. The base constructor cannot do it, because
  // during base construction the override does not exist yet and the base declares the method
  // pure.
  UpdateLanguage();
}

void TVXRichEditNewDocument::UpdateLanguage() {
  // The wording is "clear" rather than "new" because ExecuteTarget empties the editor it is given
  // and creates no other one.
  SetCaption(VXGetMsgWord(VXMSG_CLEAR));
  SetHint(VXGetMsgWord(VXMSG_CLEAR));
}

TVXRichEditPromptToOpen::TVXRichEditPromptToOpen(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  SetShortCut(varnexa::ShortCut('O', TShiftState{ssCtrl}));
  SetImageIndex(7);
  UpdateLanguage();
}

void TVXRichEditPromptToOpen::UpdateLanguage() {
  // The caption carries the dots of a dialog command, while the hint uses the bare word.
  SetCaption(vraDialogCaption(VXMsg_OpenFile));
  SetHint(VXGetMsgWord(VXMsg_OpenFile));
}

TVXRichEditSave::TVXRichEditSave(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  SetShortCut(varnexa::ShortCut('S', TShiftState{ssCtrl}));
  SetImageIndex(8);
  UpdateLanguage();
}

void TVXRichEditSave::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMSG_SAVE));
  SetHint(VXGetMsgWord(VXMSG_SAVE));
}

TVXRichEditPromptToSave::TVXRichEditPromptToSave(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  // Alt sets this apart from the plain Ctrl+S that TVXRichEditSave takes.
  SetShortCut(varnexa::ShortCut('S', TShiftState{ssCtrl, ssAlt}));
  SetImageIndex(9);
  UpdateLanguage();
}

void TVXRichEditPromptToSave::UpdateLanguage() {
  SetCaption(vraDialogCaption(VXMsg_SaveAs));
  SetHint(VXGetMsgWord(VXMsg_SaveAs));
}

TVXRichEditPromptToPrint::TVXRichEditPromptToPrint(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  SetImageIndex(26);
  UpdateLanguage();
}

void TVXRichEditPromptToPrint::UpdateLanguage() {
  SetCaption(vraDialogCaption(VXMSG_PRINT));
  SetHint(VXGetMsgWord(VXMSG_PRINT));
}

TVXRichEditSelectFont::TVXRichEditSelectFont(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditSelectFont::UpdateLanguage() {
  SetCaption(vraDialogCaption(VXMsg_SelectFont));
  SetHint(VXGetMsgWord(VXMsg_SelectFont));
}

TVXRichEditSelectFontColor::TVXRichEditSelectFontColor(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditSelectFontColor::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FontColor));
  SetHint(VXGetMsgWord(VXMsg_FontColor));
}

TVXRichEditFontSize::TVXRichEditFontSize(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditFontSize::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FontSize));
  // Caption and hint use different words here, so a language needs both entries.
  SetHint(VXGetMsgWord(VXMsg_SpecifyTheFontSize));
}

// vxaCheckbox makes the base turn on auto-check, so the action shows its new state at once, before
// the next update reads it from the selection.
TVXRichEditBold::TVXRichEditBold(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaCheckbox) {
  UpdateLanguage();
}

void TVXRichEditBold::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Bold));
  SetHint(VXGetMsgWord(VXMsg_Bold));
}

TVXRichEditItalic::TVXRichEditItalic(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaCheckbox) {
  UpdateLanguage();
}

void TVXRichEditItalic::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Italic));
  SetHint(VXGetMsgWord(VXMsg_Italic));
}

TVXRichEditUnderline::TVXRichEditUnderline(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaCheckbox) {
  UpdateLanguage();
}

void TVXRichEditUnderline::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Underline));
  SetHint(VXGetMsgWord(VXMsg_Underline));
}

TVXRichEditBullets::TVXRichEditBullets(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaCheckbox) {
  UpdateLanguage();
}

void TVXRichEditBullets::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Bullets));
  SetHint(VXGetMsgWord(VXMsg_Bullets));
}

TVXRichEditNumbering::TVXRichEditNumbering(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaCheckbox) {
  UpdateLanguage();
}

void TVXRichEditNumbering::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Numbering));
  SetHint(VXGetMsgWord(VXMsg_Numbering));
}

// The four alignments are radio actions, as a paragraph has one alignment at a time. UpdateTarget
// compares each with the same value, so at most one of them is checked for a given selection.
TVXRichEditAlignLeft::TVXRichEditAlignLeft(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaRadioButton) {
  UpdateLanguage();
}

void TVXRichEditAlignLeft::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignTextLeft));
  SetHint(VXGetMsgWord(VXMsg_AlignTextLeft));
}

TVXRichEditAlignRight::TVXRichEditAlignRight(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaRadioButton) {
  UpdateLanguage();
}

void TVXRichEditAlignRight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_AlignTextRight));
  SetHint(VXGetMsgWord(VXMsg_AlignTextRight));
}

TVXRichEditAlignCenter::TVXRichEditAlignCenter(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaRadioButton) {
  UpdateLanguage();
}

void TVXRichEditAlignCenter::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CenterText));
  SetHint(VXGetMsgWord(VXMsg_CenterText));
}

TVXRichEditAlignJustify::TVXRichEditAlignJustify(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaRadioButton) {
  UpdateLanguage();
}

void TVXRichEditAlignJustify::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_JustifyText));
  SetHint(VXGetMsgWord(VXMsg_JustifyText));
}

TVXRichEditCut::TVXRichEditCut(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditCut::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Cut));
  SetHint(VXGetMsgWord(VXMsg_Cut));
}

TVXRichEditCopy::TVXRichEditCopy(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditCopy::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Copy));
  SetHint(VXGetMsgWord(VXMsg_Copy));
}

TVXRichEditPaste::TVXRichEditPaste(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditPaste::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Paste));
  SetHint(VXGetMsgWord(VXMsg_Paste));
}

TVXRichEditPasteSpecial::TVXRichEditPasteSpecial(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditPasteSpecial::UpdateLanguage() {
  // The command is named for its effect: the clipboard goes in as plain text, without a choice of
  // formats.
  SetCaption(VXGetMsgWord(VXMsg_PastePlain));
  SetHint(VXGetMsgWord(VXMsg_PastePlain));
}

TVXRichEditDelete::TVXRichEditDelete(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditDelete::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Delete));
  // The hint is more specific than the caption, in line with UpdateTarget, which enables the
  // action just while something is selected.
  SetHint(VXGetMsgWord(VXMsg_DeleteSelection));
}

TVXRichEditUndo::TVXRichEditUndo(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditUndo::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Undo));
  SetHint(VXGetMsgWord(VXMsg_Undo));
}

TVXRichEditRedo::TVXRichEditRedo(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditRedo::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Redo));
  SetHint(VXGetMsgWord(VXMsg_Redo));
}

TVXRichEditSelectAll::TVXRichEditSelectAll(TComponent* AOwner) : TBaseVXRichEditAction(AOwner, vxaButton) {
  UpdateLanguage();
}

void TVXRichEditSelectAll::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectAll));
  SetHint(VXGetMsgWord(VXMsg_SelectAll));
}

// ---- files ---------------------------------------------------------------------------------

void TVXRichEditNewDocument::ExecuteTarget(TObject* Target) {
  // The file name belongs to the pack's editor alone. The second test is not an "else", because
  // the pack's editor must also go through the clearing below.
  if (auto* pack = PackEditor(Target)) pack->SetFilename("");
  if (auto* rich = AnyRichEdit(Target)) {
    rich->Lines()->Clear();
    // The flag is reset after the clearing, which is itself a change to the text. In the opposite
    // order the empty document could count as modified, and TVXRichEditSave would offer to save
    // it.
    rich->SetModified(false);
  }
}

void TVXRichEditPromptToOpen::ExecuteTarget(TObject* Target) {
  // The title is held as UTF-16 and handed over as UTF-8. The result is dropped, so the code that
  // triggers the action does not learn how the dialog ended.
  if (auto* pack = PackEditor(Target)) (void)pack->PromptToOpen(Utf16ToUtf8(fDialogTitle), fAllowImport);
}

void TVXRichEditPromptToOpen::UpdateTarget(TObject* Target) { SetEnabled(PackEditor(Target) != nullptr); }

void TVXRichEditSave::ExecuteTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  if (!pack) return;
  // A document without a file name cannot be saved in place, so it takes the route of "save as",
  // with this action's own title and export setting.
  if (pack->Filename().empty()) (void)pack->PromptToSave(Utf16ToUtf8(fDialogTitle), fAllowExport);
  else (void)pack->SaveToFile("");
}

void TVXRichEditSave::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  // With the default setting an unmodified document disables the action. With
  // EnableOnlyWhenChanged off, any pack editor enables it, changed or not.
  SetEnabled(pack != nullptr && (!fEnableOnlyWhenChanged || pack->Modified()));
}

void TVXRichEditPromptToSave::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) (void)pack->PromptToSave(Utf16ToUtf8(fDialogTitle), fAllowExport);
}

void TVXRichEditPromptToSave::UpdateTarget(TObject* Target) { SetEnabled(PackEditor(Target) != nullptr); }

void TVXRichEditPromptToPrint::ExecuteTarget(TObject* Target) {
  // The dialog lives on the stack and is gone when the method returns, on the cancelled path too.
  TPrintDialog dialog(this);
  if (!dialog.Execute()) return;
  // Printing needs nothing from the pack, so the platform's rich edits print as well.
  if (auto* rich = AnyRichEdit(Target)) rich->Print(fPrintTitle);
}

// ---- font ----------------------------------------------------------------------------------

void TVXRichEditSelectFont::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) {
    // The position is taken at execution time, since the same action can be triggered from
    // different controls.
    const TPoint at = DialogPosition();
    (void)pack->PromptForFont(at.X, at.Y);
  }
}

void TVXRichEditSelectFont::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  // The dialog changes the selection's font, hence the read-only test; platform rich edits are
  // refused because PromptForFont belongs to the pack.
  SetEnabled(pack != nullptr && !pack->ReadOnly());
}

void TVXRichEditSelectFontColor::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) {
    const TPoint at = DialogPosition();
    (void)pack->PromptForColor(at.X, at.Y);
  }
}

void TVXRichEditSelectFontColor::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  SetEnabled(pack != nullptr && !pack->ReadOnly());
}

void TVXRichEditFontSize::ExecuteTarget(TObject* Target) {
  // The trigger decides between two behaviours: a nonzero direction steps the size at once, while
  // zero opens the font dialog.
  int32_t step = VXMouseStepDirection(ActionComponent());
  if (step == 0) {
    // The dialog exists in the pack's editor alone. On a platform rich edit a trigger without a
    // direction does nothing, though stepping works there.
    if (auto* pack = PackEditor(Target)) (void)pack->PromptForFont();
    return;
  }
  TVXRichEdit* pack = PackEditor(Target);
  TCustomRichEdit* rich = AnyRichEdit(Target);
  if (!rich) return;
  // The size is read from the same attributes object it is written back to below: the pack's own
  // for its editor, the platform's otherwise.
  const int32_t size = pack ? pack->SelAttributes()->Size() : rich->SelAttributes()->Size();
  // A negative size grows away from zero, so the step is turned round to keep "up" meaning larger.
  // With a step of 1, 12 becomes 13 and -12 becomes -13.
  if (size < 0) step = -step;
  int32_t next = size + step;
  // Zero is never written as a size. Stepping 1 down by one gives 0 and is put back to 1, so the
  // size stops there.
  if (next == 0) next = 1;
  if (pack) pack->SelAttributes()->SetSize(next);
  else rich->SelAttributes()->SetSize(next);
}

void TVXRichEditFontSize::UpdateTarget(TObject* Target) {
  TCustomRichEdit* rich = AnyRichEdit(Target);
  // Platform rich edits are enabled too, because the stepping path serves them.
  SetEnabled(rich != nullptr && !rich->ReadOnly());
}

// ---- styles --------------------------------------------------------------------------------

void TVXRichEditBold::ExecuteTarget(TObject* Target) { vraToggleStyle(Target, fsBold); }
// The style passed here must match the one passed to vraToggleStyle, or the check mark would show
// a different style from the one the command flips. The same holds for italic and underline below.
void TVXRichEditBold::UpdateTarget(TObject* Target) { vraUpdateStyle(*this, Target, fsBold); }
void TVXRichEditItalic::ExecuteTarget(TObject* Target) { vraToggleStyle(Target, fsItalic); }
void TVXRichEditItalic::UpdateTarget(TObject* Target) { vraUpdateStyle(*this, Target, fsItalic); }
void TVXRichEditUnderline::ExecuteTarget(TObject* Target) { vraToggleStyle(Target, fsUnderline); }
void TVXRichEditUnderline::UpdateTarget(TObject* Target) { vraUpdateStyle(*this, Target, fsUnderline); }

// ---- paragraphs ----------------------------------------------------------------------------

void TVXRichEditBullets::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) {
    // The pack and the platform use separate enumerations, nb and ns, for the same idea. Anything
    // but a bullet becomes a bullet, so an arabic-numbered paragraph turns into a bulleted one
    // rather than a plain one.
    pack->Paragraph()->SetNumbering(pack->Paragraph()->Numbering() == nbBullet ? nbNone : nbBullet);
  } else if (auto* rich = AnyRichEdit(Target)) {
    rich->Paragraph()->SetNumbering(rich->Paragraph()->Numbering() == nsBullet ? nsNone : nsBullet);
  }
}

void TVXRichEditBullets::UpdateTarget(TObject* Target) {
  TCustomRichEdit* rich = AnyRichEdit(Target);
  SetEnabled(rich != nullptr && !rich->ReadOnly());
  // Stays false for a target without paragraphs, such as a TVXEdit, which clears a check left from
  // an earlier target.
  bool bullet = false;
  if (auto* pack = PackEditor(Target)) bullet = pack->Paragraph()->Numbering() == nbBullet;
  else if (rich) bullet = rich->Paragraph()->Numbering() == nsBullet;
  SetChecked(bullet);
}

void TVXRichEditNumbering::ExecuteTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  // The platform's rich edit is not served: numbered lists are reached through the pack's
  // paragraph attributes.
  if (!pack) return;
  TVXParaAttributes* p = pack->Paragraph();
  if (p->Numbering() == nbArabicNumbers) {
    p->SetNumbering(nbNone);
  } else {
    p->SetNumbering(nbArabicNumbers);
    // Style and start are written each time numbering is switched on, so the list begins at 1
    // whatever start the paragraphs had before.
    p->SetNumberingStyle(nsPeriod);
    p->SetNumberingStart(1);
  }
}

void TVXRichEditNumbering::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  SetEnabled(pack != nullptr);
  // A bulleted paragraph counts as unnumbered here, so the bullets and numbering actions are never
  // both checked for the same paragraph state.
  SetChecked(pack != nullptr && pack->Paragraph()->Numbering() == nbArabicNumbers);
}

void TVXRichEditAlignLeft::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target))
    pack->Paragraph()->SetAlignment(pack->BiDiMode() == bdRightToLeft ? paRightJustify : paLeftJustify);
  else if (auto* rich = AnyRichEdit(Target))
    rich->Paragraph()->SetAlignment(taLeftJustify);
  // Shows the choice immediately; the next UpdateTarget replaces it with what the selection
  // reports.
  SetChecked(true);
}

void TVXRichEditAlignLeft::UpdateTarget(TObject* Target) {
  SetEnabled(AnyRichEdit(Target) != nullptr);
  // The rich-edit test is essential here: vraAlignment falls back to paLeftJustify, so without the
  // test a TVXEdit would light up this action.
  SetChecked(AnyRichEdit(Target) != nullptr && vraAlignment(Target) == paLeftJustify);
}

void TVXRichEditAlignRight::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target))
    pack->Paragraph()->SetAlignment(pack->BiDiMode() == bdRightToLeft ? paLeftJustify : paRightJustify);
  else if (auto* rich = AnyRichEdit(Target))
    rich->Paragraph()->SetAlignment(taRightJustify);
  SetChecked(true);
}

void TVXRichEditAlignRight::UpdateTarget(TObject* Target) {
  SetEnabled(AnyRichEdit(Target) != nullptr);
  SetChecked(AnyRichEdit(Target) != nullptr && vraAlignment(Target) == paRightJustify);
}

void TVXRichEditAlignCenter::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target))
    pack->Paragraph()->SetAlignment(paCenter);
  else if (auto* rich = AnyRichEdit(Target))
    rich->Paragraph()->SetAlignment(taCenter);
  SetChecked(true);
}

void TVXRichEditAlignCenter::UpdateTarget(TObject* Target) {
  SetEnabled(AnyRichEdit(Target) != nullptr);
  // vraAlignment is reached just for rich edits, because the test before it stops the evaluation
  // otherwise.
  SetChecked(AnyRichEdit(Target) != nullptr && vraAlignment(Target) == paCenter);
}

void TVXRichEditAlignJustify::ExecuteTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) pack->Paragraph()->SetAlignment(paJustify);
  SetChecked(true);
}

void TVXRichEditAlignJustify::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  SetEnabled(pack != nullptr);
  // The alignment is read from the pack directly, without vraAlignment, since no other kind of
  // editor is accepted.
  SetChecked(pack != nullptr && pack->Paragraph()->Alignment() == paJustify);
}

// ---- the clipboard, delete, undo -------------------------------------------------------------

void TVXRichEditCut::ExecuteTarget(TObject* Target) {
  // The pack's editor takes the rich-edit branch here and needs no branch of its own.
  if (auto* rich = AnyRichEdit(Target)) rich->CutToClipboard();
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->CutToClipboard();
}

void TVXRichEditCut::UpdateTarget(TObject* Target) {
  // Cutting needs something to take and a text that may change. The kind is tested first, as the
  // two helpers give neutral answers for unknown targets.
  SetEnabled(IsEditControl(Target) && vraSelLength(Target) > 0 && !vraReadOnly(Target));
}

void TVXRichEditCopy::ExecuteTarget(TObject* Target) {
  if (auto* rich = AnyRichEdit(Target)) rich->CopyToClipboard();
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->CopyToClipboard();
}

void TVXRichEditCopy::UpdateTarget(TObject* Target) {
  SetEnabled(IsEditControl(Target) && vraSelLength(Target) > 0 && !vraReadOnly(Target));
}

void TVXRichEditPaste::ExecuteTarget(TObject* Target) {
  if (auto* rich = AnyRichEdit(Target)) rich->PasteFromClipboard();
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->PasteFromClipboard();
}

void TVXRichEditPaste::UpdateTarget(TObject* Target) {
  // The pack's editor decides by itself what it can paste, while the other controls are enabled
  // just for text on the clipboard.
  if (auto* pack = PackEditor(Target)) SetEnabled(pack->CanPaste() && !pack->ReadOnly());
  else SetEnabled(IsEditControl(Target) && vraClipboardHasText() && !vraReadOnly(Target));
}

void TVXRichEditPasteSpecial::ExecuteTarget(TObject* Target) {
  // Without a plain-text paste on the platform's control, the clipboard's text is put in place of
  // the selection, which carries no source formatting along.
  if (auto* pack = PackEditor(Target)) pack->PasteAsPlainText();
  else if (auto* rich = AnyRichEdit(Target)) rich->SetSelText(Clipboard()->AsText());
}

// A TVXEdit falls through to disabled, matching ExecuteTarget, which has no branch for it.
void TVXRichEditPasteSpecial::UpdateTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) SetEnabled(pack->CanPaste() && !pack->ReadOnly());
  else if (auto* rich = AnyRichEdit(Target)) SetEnabled(vraClipboardHasText() && !rich->ReadOnly());
  else SetEnabled(false);
}

void TVXRichEditDelete::ExecuteTarget(TObject* Target) {
  if (auto* rich = AnyRichEdit(Target)) rich->SetSelText("");
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->ClearSelection();
}

void TVXRichEditDelete::UpdateTarget(TObject* Target) {
  // With just a caret and no selection the length is 0 and the action is disabled, so it does not
  // delete the next character the way the Delete key does.
  SetEnabled(IsEditControl(Target) && vraSelLength(Target) > 0 && !vraReadOnly(Target));
}

void TVXRichEditUndo::ExecuteTarget(TObject* Target) {
  // Tested from the most specific kind down, so the pack's editor gets its own Undo. UpdateTarget
  // must keep the same order, so that the control asked for CanUndo is the one that is undone.
  if (auto* pack = PackEditor(Target)) pack->Undo();
  else if (auto* rich = AnyRichEdit(Target)) rich->Undo();
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->Undo();
}

void TVXRichEditUndo::UpdateTarget(TObject* Target) {
  if (auto* pack = PackEditor(Target)) SetEnabled(pack->CanUndo());
  else if (auto* rich = AnyRichEdit(Target)) SetEnabled(rich->CanUndo());
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) SetEnabled(edit->CanUndo());
  else SetEnabled(false);
}

void TVXRichEditRedo::ExecuteTarget(TObject* Target) {
  // Redo exists for the pack's editor alone, so an undo made in another control cannot be taken
  // back through this action.
  if (auto* pack = PackEditor(Target)) pack->Redo();
}

void TVXRichEditRedo::UpdateTarget(TObject* Target) {
  TVXRichEdit* pack = PackEditor(Target);
  SetEnabled(pack != nullptr && pack->CanRedo());
}

void TVXRichEditSelectAll::ExecuteTarget(TObject* Target) {
  if (auto* rich = AnyRichEdit(Target)) rich->SelectAll();
  else if (auto* edit = dynamic_cast<TVXEdit*>(Target)) edit->SelectAll();
}

// Selecting changes no text, so a read-only or empty control stays enabled as well.
void TVXRichEditSelectAll::UpdateTarget(TObject* Target) { SetEnabled(IsEditControl(Target)); }

}  // namespace varnexa
