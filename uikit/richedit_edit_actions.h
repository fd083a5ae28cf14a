#pragma once
// The ready-made editing actions of the rich-text family that work on any
// edit control of the pack: a platform rich-edit control or a TVXEdit. Cut,
// copy, paste, delete, undo and select all; they fill the automatic context
// menu of TVXEdit and of the rich-text editor.
//
// Incomplete: the other members of the family (new, open, save, print,
// fonts, styles, paragraphs, redo and paste as plain text) need the pack's
// rich-text editor control, which has not landed; they are not built.

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "platform/widgets/actions.h"
#include "uikit/view_action_base.h"

namespace varnexa {

class TCustomRichEdit;

// Target: RichEdit when set, else any platform rich-edit control or TVXEdit
// the platform's target search offers (with RequiresFocus only a focused
// one). The platform's rule that disables an action without any target
// stays on.
class VARNEXA_API TBaseVXRichEditAction : public TAction, public IVXLanguageUpdatable {
public:
  explicit TBaseVXRichEditAction(TComponent* AOwner);
  ~TBaseVXRichEditAction() override;

  TCustomRichEdit* RichEdit() const noexcept { return fRichEdit; }
  // Follows the editor's freeing: the property then becomes empty.
  void SetRichEdit(TCustomRichEdit* Value);
  bool RequiresFocus() const noexcept { return fRequiresFocus; }
  void SetRequiresFocus(bool Value) noexcept { fRequiresFocus = Value; }
  TVXActionType ActionType() const noexcept { return fActionType; }

  bool HandlesTarget(TObject* Target) override;
  // Changes nothing: each member updates its own state.
  void UpdateTarget(TObject* Target) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TCustomRichEdit* fRichEdit = nullptr;
  bool fRequiresFocus = false;
  TVXActionType fActionType = vxaButton;
};

class VARNEXA_API TVXRichEditCut : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditCut(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled: a selection and not ReadOnly.
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditCopy : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditCopy(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled: a selection and not ReadOnly.
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditPaste : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditPaste(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled: the clipboard holds text and the control is not ReadOnly.
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditDelete : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditDelete(TComponent* AOwner);
  void UpdateLanguage() override;
  // The selection replaced by empty text.
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditUndo : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditUndo(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled: the control can undo.
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVXRichEditSelectAll : public TBaseVXRichEditAction {
public:
  explicit TVXRichEditSelectAll(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled on any accepted control.
  void UpdateTarget(TObject* Target) override;
};

}  // namespace varnexa
