/*
 * Each command is an action object that works on a control handed to it at call time.
 * HandlesTarget in the common base accepts or refuses the offered control, UpdateTarget then
 * derives the enabled and checked state from it, and ExecuteTarget carries out the command. The
 * concrete classes keep settings such as dialog titles but no editor state, so every update reads
 * the control afresh. Each constructor passes its action type to the base and sets its texts
 * through UpdateLanguage, which can be called again when the language changes.
 */
#pragma once
// The ready-made actions of a rich-text editor: new, open, save, save as,
// print, font, colour and size, bold, italic, underline, bullets,
// numbering, the four paragraph alignments, the clipboard, delete, undo,
// redo and select all. They work on a fixed editor (RichEdit) or on
// whichever accepted control the action dispatch offers: any platform
// rich-edit control, the pack's TVXRichEdit and the pack's one-line TVXEdit
// (the clipboard, delete, undo and select-all actions only). The pack's
// editor adds what the platform's control lacks (files, dialogs,
// numbering, justified text).

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/widgets/actions.h"
#include "uikit/view_action_base.h"

namespace varnexa {

// Pointers are enough in these declarations. Code that casts between the editor kinds needs their
// full headers, as the implementation file does.
class TCustomRichEdit;
class TVXRichEdit;
class TVXEdit;

// Holds what the actions share: the rule for accepted targets, the optional fixed editor, the
// casts that sort targets by kind and the dialog position. Its protected constructor and the pure
// UpdateLanguage mean that it is used just through derived classes.
class VARNEXA_API TBaseVXRichEditAction : public TAction, public IVXLanguageUpdatable {
public:
  ~TBaseVXRichEditAction() override;

  // nullptr: the action works on whichever accepted control the dispatch
  // offers. The action forgets an editor that is freed.
  TCustomRichEdit* RichEdit() const noexcept { return fRichEdit; }
  // The editor is watched, not owned. Passing nullptr ends the watch and returns the action to
  // accepting targets by kind.
  void SetRichEdit(TCustomRichEdit* Value);
  bool RequiresFocus() const noexcept { return fRequiresFocus; }
  // When set, a target must also have a window and hold the focus. This narrows the target rule
  // and never widens it.
  void SetRequiresFocus(bool Value) noexcept { fRequiresFocus = Value; }
  // There is no setter: the type is fixed at construction, where it also decides about auto-check.
  TVXActionType ActionType() const noexcept { return fActionType; }

  // Accepts by kind and focus alone, not by command. A TVXEdit therefore reaches the font and
  // paragraph actions too, and their UpdateTarget has to disable them.
  bool HandlesTarget(TObject* Target) override;
  // Changes nothing: an action without its own update keeps its state.
  void UpdateTarget(TObject* Target) override;
  // Pure again, so that each concrete action must supply its own caption and hint.
  void UpdateLanguage() override = 0;

protected:
  // Checkbox and radio actions check themselves when executed.
  TBaseVXRichEditAction(TComponent* AOwner, TVXActionType ActionType);
  // Clears fRichEdit when that editor is destroyed, which is what keeps the pointer from dangling.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The target as the pack's editor, as any rich edit, as an edit control
  // (a rich edit or a TVXEdit); nullptr for other kinds.
  static TVXRichEdit* PackEditor(TObject* Target);
  // Also matches the pack's editor, so code that treats the two differently must ask PackEditor
  // first.
  static TCustomRichEdit* AnyRichEdit(TObject* Target);
  static bool IsEditControl(TObject* Target);
  // Below the control that triggered the action (0, 0 without one).
  TPoint DialogPosition() const;

  // Not owned. While it is set, the action is registered with the editor for free notification;
  // SetRichEdit, Notification and the destructor keep the two in step.
  TCustomRichEdit* fRichEdit = nullptr;
  bool fRequiresFocus = false;
  TVXActionType fActionType = vxaButton;
};

// Clears the editor it is given and resets its modified flag. It has no UpdateTarget, so its
// enabled state is left to the application.
class VARNEXA_API TVXRichEditNewDocument : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditNewDocument(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// Works on the pack's editor alone, which supplies the dialog and the loading.
class VARNEXA_API TVXRichEditPromptToOpen : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPromptToOpen(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  const std::u16string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::u16string& Value) { fDialogTitle = Value; }
  bool AllowImport() const noexcept { return fAllowImport; }
  void SetAllowImport(bool Value) noexcept { fAllowImport = Value; }

private:
  std::u16string fDialogTitle;
  // Handed to the editor's PromptToOpen on each execution, so a change takes effect at the next
  // dialog.
  bool fAllowImport = true;
};

// Saves in place when the editor has a file name and asks for one otherwise. The dialog title and
// export setting matter just in the second case.
class VARNEXA_API TVXRichEditSave : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  bool EnableOnlyWhenChanged() const noexcept { return fEnableOnlyWhenChanged; }
  void SetEnableOnlyWhenChanged(bool Value) noexcept { fEnableOnlyWhenChanged = Value; }
  const std::u16string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::u16string& Value) { fDialogTitle = Value; }
  bool AllowExport() const noexcept { return fAllowExport; }
  void SetAllowExport(bool Value) noexcept { fAllowExport = Value; }

private:
  // On by default, so the action is disabled until the editor reports a modification.
  bool fEnableOnlyWhenChanged = true;
  std::u16string fDialogTitle;
  bool fAllowExport = true;
};

// Asks for a name each time, whether or not the document has one. Its title and export setting are
// separate from those of TVXRichEditSave.
class VARNEXA_API TVXRichEditPromptToSave : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPromptToSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
  const std::u16string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::u16string& Value) { fDialogTitle = Value; }
  bool AllowExport() const noexcept { return fAllowExport; }
  void SetAllowExport(bool Value) noexcept { fAllowExport = Value; }

private:
  std::u16string fDialogTitle;
  bool fAllowExport = true;
};

// Shows the platform's print dialog first and prints when it is accepted.
class VARNEXA_API TVXRichEditPromptToPrint : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPromptToPrint(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  const std::string& PrintTitle() const noexcept { return fPrintTitle; }
  void SetPrintTitle(const std::string& Value) { fPrintTitle = Value; }

private:
  // Passed to Print as it is, unlike the UTF-16 dialog titles, which are converted first.
  std::string fPrintTitle;
};

// The dialog is opened just below the control that triggered the action.
class VARNEXA_API TVXRichEditSelectFont : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditSelectFont(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditSelectFontColor : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditSelectFontColor(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Has two ways to work: a trigger that reports a step direction changes the size directly, any
// other one opens the font dialog of the pack's editor.
class VARNEXA_API TVXRichEditFontSize : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditFontSize(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Bold, italic and underline share one toggle and one update routine and differ in the style they
// pass.
class VARNEXA_API TVXRichEditBold : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditBold(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditItalic : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditItalic(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditUnderline : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditUnderline(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Toggles between bullets and no list on both kinds of rich edit.
class VARNEXA_API TVXRichEditBullets : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditBullets(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Toggles arabic numbers, restarting at 1 when switched on, in the pack's editor alone.
class VARNEXA_API TVXRichEditNumbering : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditNumbering(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// The alignment actions set a value instead of toggling it, so executing one twice leaves the
// paragraphs aligned.
class VARNEXA_API TVXRichEditAlignLeft : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditAlignLeft(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditAlignRight : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditAlignRight(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditAlignCenter : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditAlignCenter(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Limited to the pack's editor, while the other three alignments also serve the platform's
// control.
class VARNEXA_API TVXRichEditAlignJustify : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditAlignJustify(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditCut : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditCut(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditCopy : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditCopy(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditPaste : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPaste(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Inserts the clipboard as plain text into a rich edit; a TVXEdit is not served.
class VARNEXA_API TVXRichEditPasteSpecial : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPasteSpecial(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Removes the selection without touching the clipboard, which is the difference from cut.
class VARNEXA_API TVXRichEditDelete : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditDelete(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Serves all three kinds of control, each through its own undo.
class VARNEXA_API TVXRichEditUndo : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditUndo(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Follows CanRedo of the pack's editor and is disabled for other targets.
class VARNEXA_API TVXRichEditRedo : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditRedo(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditSelectAll : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditSelectAll(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

}  // namespace varnexa
