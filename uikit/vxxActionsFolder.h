#pragma once
// The ready-made actions of the folder grid (TVarnexaFolderMView): refresh,
// a shell verb on the folder or on the current item, the parent folder,
// moving, copying and deleting the selected files, the clipboard, renaming
// and a new sub-folder. The file operations are the grid's; each action adds
// its enabling rule, its texts and, for some, a prompt.
//
// They follow the member pattern of the viewer actions (view_action_base.h)
// over their own base, TBaseVXFolderMViewAction.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "foundation/shell_routines.h"
#include "platform/rtl/export.h"
#include "platform/widgets/actions.h"
#include "uikit/view_action_base.h"

namespace varnexa {

class TVarnexaFolderMView;

// The caption of a shell verb on a folder or on a file: built-in English
// texts in English, words of the word table in the other languages.
VARNEXA_API std::string VXShellVerbCaption(TShellExecuteVerb Verb, bool IsFolder);

class VARNEXA_API TBaseVXFolderMViewAction : public TAction {
public:
  // Caption "Varnexa Action", vxaButton, items and a selected file
  // required, a real folder not, DisableIfNoHandler off.
  explicit TBaseVXFolderMViewAction(TComponent* AOwner);
  ~TBaseVXFolderMViewAction() override;

  // nullptr: the action works on whichever folder grid the dispatch offers.
  TVarnexaFolderMView* VarnexaFolderMView() const noexcept { return fVXFolderMView; }
  void SetVarnexaFolderMView(TVarnexaFolderMView* Value);
  TVXActionType ActionType() const noexcept { return fActionType; }
  bool RequiresFocus() const noexcept { return fRequiresFocus; }
  void SetRequiresFocus(bool Value) noexcept { fRequiresFocus = Value; }

  bool HandlesTarget(TObject* Target) override;
  // Enabled := BaseEnabled(Target).
  void UpdateTarget(TObject* Target) override;
  // The grid usable and showing a folder; with fRequireFolder a real
  // file-system folder (not the drive or device list); with fRequireImages
  // at least one item and, with fRequireSelection as well, a selected file.
  bool BaseEnabled(TObject* Target);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Target as a folder grid: nil stays nil, any other class raises
  // EInvalidCast.
  TVarnexaFolderMView* GetTargetFolderMView(TObject* Target);
  bool TargetFolderMViewUsable(TObject* Target);
  bool TargetHasSelectedFile(TObject* Target);
  // The grid's OnActionExecute(grid, this action, ImageIndex) when usable.
  void DoActionExecute(TObject* Target);

  TVarnexaFolderMView* fVXFolderMView = nullptr;
  bool fRequireSelection = true;
  bool fRequireImages = true;
  TVXActionType fActionType = vxaButton;
  bool fRequiresFocus = false;
  bool fRequireFolder = false;
};

class VARNEXA_API TVXFolderMViewRefreshFileList : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewRefreshFileList(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// A shell verb on the grid's folder (by default its properties).
class VARNEXA_API TVXFolderMViewExecuteFolder : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewExecuteFolder(TComponent* AOwner);
  TVXFolderMViewExecuteFolder(TComponent* AOwner, TShellExecuteVerb Verb);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  TShellExecuteVerb Verb() const noexcept { return fVerb; }
  // The built-in caption follows the verb; one the application set stays.
  void SetVerb(TShellExecuteVerb Value);

private:
  TShellExecuteVerb fVerb = sevProperties;
};

// A shell verb on the current item (by default opening it).
class VARNEXA_API TVXFolderMViewExecuteSelectedFile : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewExecuteSelectedFile(TComponent* AOwner);
  TVXFolderMViewExecuteSelectedFile(TComponent* AOwner, TShellExecuteVerb Verb);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Editing and printing need a file, exploring a folder.
  void UpdateTarget(TObject* Target) override;

  TShellExecuteVerb Verb() const noexcept { return fVerb; }
  void SetVerb(TShellExecuteVerb Value);

private:
  TShellExecuteVerb fVerb = sevDefault;
};

class VARNEXA_API TVXFolderMViewOpenParentFolder : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewOpenParentFolder(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Asks for a destination folder (starting at the last one confirmed) and
// moves the selected files there.
class VARNEXA_API TVXFolderMViewMoveSelectedFilesToFolder : public TBaseVXFolderMViewAction,
                                                            public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewMoveSelectedFilesToFolder(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

private:
  std::string fLastMoveDirectory;
};

class VARNEXA_API TVXFolderMViewCopySelectedFilesToFolder : public TBaseVXFolderMViewAction,
                                                            public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewCopySelectedFilesToFolder(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

private:
  std::string fLastCopyDirectory;
};

// Confirmation, progress and the trash follow the grid's
// FileOperationOptions.
class VARNEXA_API TVXFolderMViewDeleteSelectedFilesFromFolder : public TBaseVXFolderMViewAction,
                                                                public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewDeleteSelectedFilesFromFolder(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// A failure shows an error box; nothing is raised.
class VARNEXA_API TVXFolderMViewCopySelectedFilesToClipboard : public TBaseVXFolderMViewAction,
                                                               public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewCopySelectedFilesToClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVXFolderMViewCutSelectedFilesToClipboard : public TBaseVXFolderMViewAction,
                                                              public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewCutSelectedFilesToClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVXFolderMViewPasteFilesFromClipboard : public TBaseVXFolderMViewAction,
                                                          public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewPasteFilesFromClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// In place (the grid's text editor) or through an input box; a new name
// without an extension keeps the file's.
class VARNEXA_API TVXFolderMViewRenameSelectedFile : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewRenameSelectedFile(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  bool InplaceEditing() const noexcept { return fInplaceEditing; }
  void SetInplaceEditing(bool Value) noexcept { fInplaceEditing = Value; }

private:
  bool fInplaceEditing = true;
};

// The grid asks for the new folder's name.
class VARNEXA_API TVXFolderMViewCreateNewFolder : public TBaseVXFolderMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXFolderMViewCreateNewFolder(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

}  // namespace varnexa
