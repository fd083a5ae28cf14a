// The folder-grid actions. Every ExecuteTarget is reached through the
// dispatch with a grid HandlesTarget accepted; called directly with no grid
// it does nothing.

#include "uikit/vxxActionsFolder.h"

#include <exception>
#include <filesystem>
#include <string>

#include "foundation/prompts.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "multiview/mview_types.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// Appends the dots to whatever the word table answers at this moment. The result is a plain copy,
// so captions built with it follow a language change only when UpdateLanguage runs again.
std::string vafDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

bool vafEnglish() { return VXGetGlobalSettings()->MsgLanguage_IsEnglish(); }

// The folder chooser's options: the new-folder button, network shares,
// validation of a typed name and an edit box.
constexpr int32_t kVafBrowseOptions = 1 | 2 | 8 | 32;

// The grid's marker of its current item (the shown image in single
// display, else the selected one).
constexpr int32_t kVafCurrentItem = -999;

// Cuts blanks, tabs and line ends from both ends and keeps those inside: for "  a b " first is 2
// and last is 4, so three characters, "a b", are taken. Text of blanks only has to leave early,
// because substr with npos as its start would throw.
std::string vafTrimmed(const std::string& Text) {
  const auto first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const auto last = Text.find_last_not_of(" \t\r\n");
  return Text.substr(first, last - first + 1);
}

// Asks for a destination folder starting at Remembered (the grid's folder
// when empty); on confirmation Remembered holds the choice.
bool vafBrowseDestination(TVarnexaFolderMView* Grid, TMsgLanguageWords Title, std::string& Remembered) {
  // An empty Remembered means that this action has not asked before, so the chooser is given the
  // grid's folder as its start. Once it holds a folder, the grid's current folder no longer
  // matters here.
  if (Remembered.empty()) Remembered = Grid->Folder();
  return VXBrowseForFolder(VXGetMsgWord(Title), Remembered, Grid->Handle(), kVafBrowseOptions, std::string());
}

}  // namespace

// Picks the text in three stages: English folder captions, English file captions, then the word
// table, where IsFolder plays no part. Both SetVerb methods compare a caption with this result to
// recognise a built-in one, so the same verb must give the same text while the language stays the
// same.
std::string VXShellVerbCaption(TShellExecuteVerb Verb, bool IsFolder) {
  const bool english = vafEnglish();
  if (IsFolder && english) {
    if (Verb == sevExplore) return "Open in new window...";
    if (Verb == sevProperties) return "Folder Properties...";
    // Every verb other than exploring and properties ends here for a folder, including editing and
    // printing, which have no folder caption of their own.
    return "Open Folder...";
  }
  if (english) {
    switch (Verb) {
      case sevEdit: return "Open in Editor...";
      case sevExplore: return "Open Folder...";
      case sevPrint: return "Print File";
      case sevProperties: return "File Properties...";
      // These verbs leave the switch and share the return below it. With all verbs listed and no
      // default label, a compiler that checks enum switches can point out a verb added later.
      case sevDefault:
      case sevOpen: break;
    }
    return vafDialogCaption(VXMsg_OpenFile);
  }
  switch (Verb) {
    case sevEdit: return vafDialogCaption(VXMsg_Edit);
    case sevPrint: return VXGetMsgWord(VXMSG_PRINT);
    case sevProperties: return vafDialogCaption(VXMsg_Properties);
    case sevDefault:
    case sevExplore:
    case sevOpen: break;
  }
  return vafDialogCaption(VXMsg_OpenFile);
}

// ---- the base ----------------------------------------------------------------------------------

TBaseVXFolderMViewAction::TBaseVXFolderMViewAction(TComponent* AOwner) : TAction(AOwner) {
  // Starts with the strictest image rules; derived constructors run afterwards and loosen or
  // tighten them by assigning the flags again.
  fRequireImages = true;
  fRequireSelection = true;
  fRequireFolder = false;
  // A placeholder: the concrete actions replace it when their constructors call UpdateLanguage.
  SetCaption("Varnexa Action");
  // The work is done in ExecuteTarget and not in an assigned handler, so a missing handler must
  // not grey the action out.
  SetDisableIfNoHandler(false);
  fActionType = vxaButton;
}

TBaseVXFolderMViewAction::~TBaseVXFolderMViewAction() {
  // Withdraws the request made in SetVarnexaFolderMView, so the grid does not later notify a
  // destroyed action. If the grid went first, Notification has already cleared the field and there
  // is nothing to withdraw.
  if (fVXFolderMView != nullptr) fVXFolderMView->RemoveFreeNotification(this);
}

void TBaseVXFolderMViewAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Compared, never called: the grid may be half destroyed by now.
  if (Operation == opRemove && fVXFolderMView != nullptr && AComponent == static_cast<TComponent*>(fVXFolderMView))
    fVXFolderMView = nullptr;
}

void TBaseVXFolderMViewAction::SetVarnexaFolderMView(TVarnexaFolderMView* Value) {
  // Setting the same grid again stops here, so the notification is not requested a second time.
  if (Value == fVXFolderMView) return;
  fVXFolderMView = Value;
  // Needed because the action does not own the grid: the notification is what lets the field be
  // cleared before it can dangle.
  if (Value != nullptr) Value->FreeNotification(this);
}

bool TBaseVXFolderMViewAction::HandlesTarget(TObject* Target) {
  auto* grid = dynamic_cast<TVarnexaFolderMView*>(Target);
  // A bound action accepts its own grid alone, an unbound one any folder grid. Null and foreign
  // objects come out of the cast as null and are refused quietly, so the dispatch can offer
  // anything here, whereas GetTargetFolderMView raises for a foreign class.
  const bool accepted = fVXFolderMView != nullptr ? grid != nullptr && grid == fVXFolderMView : grid != nullptr;
  // The handle is tested first, so focus is asked only of a grid that already has a window.
  if (accepted && fRequiresFocus) return grid->HandleAllocated() && grid->Focused();
  return accepted;
}

void TBaseVXFolderMViewAction::UpdateTarget(TObject* Target) { SetEnabled(BaseEnabled(Target)); }

bool TBaseVXFolderMViewAction::BaseEnabled(TObject* Target) {
  // The usable test comes first because it also covers a null target; the steps after it
  // dereference the grid without testing again. Overrides of UpdateTarget rely on the same order
  // when they write BaseEnabled(Target) && ... before touching the grid.
  bool result = TargetFolderMViewUsable(Target) && !GetTargetFolderMView(Target)->Folder().empty();
  if (result && fRequireFolder) {
    TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
    // A non-empty Folder() is not enough here, since a listing that is no real directory can have
    // one too. NormalizeFolder answers an empty text for those, which disables the action.
    result = !TVarnexaFolderMView::NormalizeFolder(grid->Folder()).empty();
  }
  if (result && fRequireImages) {
    result = GetTargetFolderMView(Target)->ImageCount() > 0;
    // The selection rule is nested in the image rule. An action that clears fRequireImages
    // therefore drops both, although fRequireSelection still reads true: refresh stays enabled in
    // an empty folder.
    if (result && fRequireSelection) result = TargetHasSelectedFile(Target);
  }
  return result;
}

TVarnexaFolderMView* TBaseVXFolderMViewAction::GetTargetFolderMView(TObject* Target) {
  // Null has to be sorted out before the cast, because afterwards it could not be told from an
  // object of the wrong class, which must raise.
  if (Target == nullptr) return nullptr;
  auto* grid = dynamic_cast<TVarnexaFolderMView*>(Target);
  if (grid == nullptr) throw EInvalidCast("Invalid class typecast");
  return grid;
}

bool TBaseVXFolderMViewAction::TargetFolderMViewUsable(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  return grid != nullptr && grid->Enabled();
}

bool TBaseVXFolderMViewAction::TargetHasSelectedFile(TObject* Target) {
  return TargetFolderMViewUsable(Target) && !GetTargetFolderMView(Target)->SelectedFilename().empty();
}

void TBaseVXFolderMViewAction::DoActionExecute(TObject* Target) {
  // Tested again although the action has just run: if its work left the grid disabled, no event is
  // sent.
  if (!TargetFolderMViewUsable(Target)) return;
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (!grid->OnActionExecute) return;
  // A copy: the handler may replace itself.
  const TVXActionExecuteEvent handler = grid->OnActionExecute;
  handler(grid, this, ImageIndex());
}

// ---- members -----------------------------------------------------------------------------------

TVXFolderMViewRefreshFileList::TVXFolderMViewRefreshFileList(TComponent* AOwner) : TBaseVXFolderMViewAction(AOwner) {
  // A refresh must be possible in an empty folder, where new files may have appeared since the
  // last listing.
  fRequireImages = false;
  SetShortCut(static_cast<TShortCut>(VK_F1 + 4));  // F5
  SetImageIndex(99);
  UpdateLanguage();
}

void TVXFolderMViewRefreshFileList::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_Refresh));
  SetHint(VXGetMsgWord(VXMsg_RefreshTheFileListing));
}

void TVXFolderMViewRefreshFileList::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  grid->RefreshFileList();
  DoActionExecute(Target);
}

TVXFolderMViewExecuteFolder::TVXFolderMViewExecuteFolder(TComponent* AOwner) : TBaseVXFolderMViewAction(AOwner) {
  fRequireFolder = true;
  fVerb = sevProperties;
  SetImageIndex(211);
  UpdateLanguage();
}

TVXFolderMViewExecuteFolder::TVXFolderMViewExecuteFolder(TComponent* AOwner, TShellExecuteVerb Verb)
    : TVXFolderMViewExecuteFolder(AOwner) {
  // The delegated constructor has already built the texts for sevProperties, so they have to be
  // built again once the verb is replaced.
  fVerb = Verb;
  UpdateLanguage();
}

void TVXFolderMViewExecuteFolder::UpdateLanguage() {
  SetCaption(VXShellVerbCaption(fVerb, true));
  // The hints exist in English only. Other languages get an empty hint, which also removes an
  // English one left from before a language change.
  if (!vafEnglish())
    SetHint(std::string());
  else
    SetHint(fVerb == sevProperties ? "Display properties for the folder" : "Open the folder in a new window");
}

void TVXFolderMViewExecuteFolder::SetVerb(TShellExecuteVerb Value) {
  // Has to be compared before fVerb changes, since a built-in caption is that of the old verb. In
  // English, "Folder Properties..." becomes "Open in new window..." on a change to sevExplore,
  // while a caption such as "Details" stays, and the hint with it. A caption built in another
  // language does not match, so UpdateLanguage must follow a language change before the verb is
  // set.
  const bool automatic = Caption() == VXShellVerbCaption(fVerb, true);
  fVerb = Value;
  if (automatic) UpdateLanguage();
}

void TVXFolderMViewExecuteFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  (void)grid->ExecuteFolder(fVerb);
  // Sent whatever the grid answered: the event tells that the action ran, not that it succeeded.
  DoActionExecute(Target);
}

TVXFolderMViewExecuteSelectedFile::TVXFolderMViewExecuteSelectedFile(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  fVerb = sevDefault;
  SetImageIndex(100);
  UpdateLanguage();
}

TVXFolderMViewExecuteSelectedFile::TVXFolderMViewExecuteSelectedFile(TComponent* AOwner, TShellExecuteVerb Verb)
    : TVXFolderMViewExecuteSelectedFile(AOwner) {
  fVerb = Verb;
  UpdateLanguage();
}

void TVXFolderMViewExecuteSelectedFile::UpdateLanguage() {
  SetCaption(VXShellVerbCaption(fVerb, false));
  // Opening has its hint in the word table and gets it in every language. It returns here because
  // the hints of the other verbs below are English only.
  if (fVerb == sevDefault || fVerb == sevOpen) {
    SetHint(VXGetMsgWord(VXMsg_OpenTheSelectedFileInTheDefaultViewer));
    return;
  }
  if (!vafEnglish()) {
    SetHint(std::string());
    return;
  }
  switch (fVerb) {
    case sevEdit: SetHint("Open the selected file in the default editor"); break;
    case sevExplore: SetHint("Open the selected folder in a new window"); break;
    case sevPrint: SetHint("Print the selected file"); break;
    case sevProperties: SetHint("Display properties for the selected file"); break;
    case sevDefault:
    case sevOpen: break;
  }
}

void TVXFolderMViewExecuteSelectedFile::SetVerb(TShellExecuteVerb Value) {
  // The old verb's file caption decides, as in the folder action: a caption that differs from it
  // is taken as the application's own and kept together with its hint.
  const bool automatic = Caption() == VXShellVerbCaption(fVerb, false);
  fVerb = Value;
  if (automatic) UpdateLanguage();
}

void TVXFolderMViewExecuteSelectedFile::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  (void)grid->ExecuteFile(kVafCurrentItem, fVerb);
  DoActionExecute(Target);
}

void TVXFolderMViewExecuteSelectedFile::UpdateTarget(TObject* Target) {
  bool enabled = BaseEnabled(Target);
  // Opening and properties suit files and folders alike and keep the base answer. With a
  // sub-folder selected, sevExplore is enabled while sevEdit and sevPrint are not; with a file
  // selected it is the reverse. BaseEnabled has to be true first, as it guarantees a grid with a
  // selected item for the ImageType call.
  if (enabled && (fVerb == sevEdit || fVerb == sevPrint || fVerb == sevExplore)) {
    TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
    const bool isFolder = grid->ImageType(grid->SelectedImage()) == vxftFolder;
    enabled = fVerb == sevExplore ? isFolder : !isFolder;
  }
  SetEnabled(enabled);
}

TVXFolderMViewOpenParentFolder::TVXFolderMViewOpenParentFolder(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  // Going up must also work from an empty folder, so no items and no selection are asked for.
  fRequireImages = false;
  SetImageIndex(101);
  UpdateLanguage();
}

void TVXFolderMViewOpenParentFolder::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_GoUp));
  SetHint(VXGetMsgWord(VXMsg_OpenTheParentOfTheCurrentFolder));
}

void TVXFolderMViewOpenParentFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  (void)grid->OpenParentFolder();
  DoActionExecute(Target);
}

void TVXFolderMViewOpenParentFolder::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target) && GetTargetFolderMView(Target)->CanOpenParentFolder());
}

TVXFolderMViewMoveSelectedFilesToFolder::TVXFolderMViewMoveSelectedFilesToFolder(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  SetImageIndex(102);
  UpdateLanguage();
}

void TVXFolderMViewMoveSelectedFilesToFolder::UpdateLanguage() {
  SetCaption(vafDialogCaption(VXMsg_MoveFiles));
  SetHint(VXGetMsgWord(VXMsg_MoveTheSelectedFilesToANewFolder));
}

void TVXFolderMViewMoveSelectedFilesToFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  // The chosen folder stays in this action object and is separate from the one of the copy action.
  // When the chooser is not confirmed no file is moved, but OnActionExecute is still called below.
  if (vafBrowseDestination(grid, VXMsg_WhereDoYouWantToMoveTheseFiles, fLastMoveDirectory))
    (void)grid->MoveSelectedFilesToFolder(fLastMoveDirectory);
  DoActionExecute(Target);
}

TVXFolderMViewCopySelectedFilesToFolder::TVXFolderMViewCopySelectedFilesToFolder(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  SetImageIndex(103);
  UpdateLanguage();
}

void TVXFolderMViewCopySelectedFilesToFolder::UpdateLanguage() {
  SetCaption(vafDialogCaption(VXMsg_CopyFiles));
  SetHint(VXGetMsgWord(VXMsg_CopyTheSelectedFilesToANewFolder));
}

void TVXFolderMViewCopySelectedFilesToFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  if (vafBrowseDestination(grid, VXMsg_WhereDoYouWantToCopyTheseFiles, fLastCopyDirectory))
    (void)grid->CopySelectedFilesToFolder(fLastCopyDirectory);
  DoActionExecute(Target);
}

TVXFolderMViewDeleteSelectedFilesFromFolder::TVXFolderMViewDeleteSelectedFilesFromFolder(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  // The shortcut needs Ctrl; this action does not claim the plain Delete key.
  SetShortCut(static_cast<TShortCut>(scCtrl | VK_DELETE));
  SetImageIndex(104);
  UpdateLanguage();
}

void TVXFolderMViewDeleteSelectedFilesFromFolder::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_DeleteFiles));
  SetHint(VXGetMsgWord(VXMsg_DeleteTheSelectedFilesFromTheFolder));
}

void TVXFolderMViewDeleteSelectedFilesFromFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  (void)grid->DeleteSelectedFilesFromFolder();
  DoActionExecute(Target);
}

TVXFolderMViewCopySelectedFilesToClipboard::TVXFolderMViewCopySelectedFilesToClipboard(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  // The virtual key code of a letter equals its upper-case ASCII code, so the character can be
  // combined with the Ctrl flag; a lower-case 'c' would name another key.
  SetShortCut(static_cast<TShortCut>(scCtrl | 'C'));
  SetImageIndex(105);
  UpdateLanguage();
}

void TVXFolderMViewCopySelectedFilesToClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CopyFilesToClipboard));
  SetHint(VXGetMsgWord(VXMsg_CopyTheSelectedFilesToTheClipboard));
}

void TVXFolderMViewCopySelectedFilesToClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  // Failures from the grid end in a message box instead of leaving the dispatch, and the event
  // below is sent in that case too.
  try {
    (void)grid->CopySelectedFilesToClipboard();
  } catch (const std::exception&) {
    detail::showMessageBox("Unable to copy your selection to the clipboard.", std::string(), true);
  }
  DoActionExecute(Target);
}

TVXFolderMViewCutSelectedFilesToClipboard::TVXFolderMViewCutSelectedFilesToClipboard(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  SetShortCut(static_cast<TShortCut>(scCtrl | 'X'));
  SetImageIndex(105);
  UpdateLanguage();
}

void TVXFolderMViewCutSelectedFilesToClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_CutFilesToClipboard));
  SetHint(VXGetMsgWord(VXMsg_CutTheSelectedFilesToTheClipboard));
}

void TVXFolderMViewCutSelectedFilesToClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  try {
    (void)grid->CutSelectedFilesToClipboard();
  } catch (const std::exception&) {
    detail::showMessageBox("Unable to cut your selection to the clipboard.", std::string(), true);
  }
  DoActionExecute(Target);
}

TVXFolderMViewPasteFilesFromClipboard::TVXFolderMViewPasteFilesFromClipboard(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  // Pasting into an empty folder is allowed, but the files need a real directory to land in, so
  // fRequireFolder is set.
  fRequireImages = false;
  fRequireFolder = true;
  SetShortCut(static_cast<TShortCut>(scCtrl | 'V'));
  SetImageIndex(106);
  UpdateLanguage();
}

void TVXFolderMViewPasteFilesFromClipboard::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_PasteFilesFromClipboard));
  SetHint(VXGetMsgWord(VXMsg_PasteFilesFromTheClipboardToThisFolder));
}

void TVXFolderMViewPasteFilesFromClipboard::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  (void)grid->PasteFilesFromClipboard();
  DoActionExecute(Target);
}

void TVXFolderMViewPasteFilesFromClipboard::UpdateTarget(TObject* Target) {
  // The clipboard is asked only after the cheaper base rules hold, which also ensures that there
  // is a grid to ask.
  SetEnabled(BaseEnabled(Target) && GetTargetFolderMView(Target)->CanPasteFilesFromClipboard());
}

TVXFolderMViewRenameSelectedFile::TVXFolderMViewRenameSelectedFile(TComponent* AOwner)
    : TBaseVXFolderMViewAction(AOwner) {
  fInplaceEditing = true;
  SetImageIndex(107);
  UpdateLanguage();
}

void TVXFolderMViewRenameSelectedFile::UpdateLanguage() {
  SetCaption(vafDialogCaption(VXMsg_RenameFile));
  SetHint(VXGetMsgWord(VXMsg_SpecifyANewNameForTheSelectedFile));
}

void TVXFolderMViewRenameSelectedFile::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  // In place, the action only opens the grid's editor and reports right away; the name checks
  // below belong to the input box alone.
  if (fInplaceEditing) {
    (void)grid->ShowTextEditor(false);
    DoActionExecute(Target);
    return;
  }
  const std::filesystem::path selected(grid->SelectedFilename());
  // The old name is in the caption; the field starts empty, and a cancelled
  // box answers that empty default.
  std::string answer;
  if (!VXInputQuery(VXGetMsgWord(VXMsg_RenameFile) + ": " + selected.filename().string(),
                    VXGetMsgWord(VXMsg_SpecifyNewName), answer))
    answer.clear();
  answer = vafTrimmed(answer);
  // A cancelled box and a blank name end alike, with no rename and no event. The move and copy
  // actions differ: they send the event after a cancelled chooser as well.
  if (answer.empty()) return;
  // For a selected "beach.jpg", the answer "holiday" becomes "holiday.jpg" and "holiday.png" is
  // taken as typed. Anything after the last dot counts as an extension, so "v1.2" stays "v1.2",
  // while a name with only a leading dot, such as ".notes", has none and becomes ".notes.jpg".
  if (std::filesystem::path(answer).extension().empty()) answer += selected.extension().string();
  // The current item, which the grid's marker -999 stands for: the shown
  // image in single display, else the selected one. The grid's RenameFile
  // takes only a real index.
  const int32_t current = grid->DisplayMode() == mdSingle ? grid->VisibleFrame() : grid->SelectedImage();
  (void)grid->RenameFile(current, answer);
  DoActionExecute(Target);
}

TVXFolderMViewCreateNewFolder::TVXFolderMViewCreateNewFolder(TComponent* AOwner) : TBaseVXFolderMViewAction(AOwner) {
  fRequireImages = false;
  fRequireFolder = true;
  SetImageIndex(109);
  UpdateLanguage();
}

void TVXFolderMViewCreateNewFolder::UpdateLanguage() {
  SetCaption(vafDialogCaption(VXMsg_CreateFolder));
  SetHint(VXGetMsgWord(VXMsg_CreateANewFolderAtTheCurrentLocation));
}

void TVXFolderMViewCreateNewFolder::ExecuteTarget(TObject* Target) {
  TVarnexaFolderMView* grid = GetTargetFolderMView(Target);
  if (grid == nullptr) return;
  // UpdateTarget already disables the action without a folder, but ExecuteTarget can be called
  // directly, so the test is repeated. The event is sent either way.
  if (!grid->Folder().empty()) (void)grid->CreateNewFolder(std::string(), true);
  DoActionExecute(Target);
}

}  // namespace varnexa
