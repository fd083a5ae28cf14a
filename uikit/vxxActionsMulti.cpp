// The thumbnail-grid actions. Every ExecuteTarget is reached through the
// dispatch with a grid HandlesTarget accepted; called directly with no grid
// it does nothing.

#include "uikit/vxxActionsMulti.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_transform_files.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_folder_mview.h"
#include "multiview/varnexa_mview.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace {

// Caption words of the actions that open a dialog end in "...".
std::string vamDialogCaption(TMsgLanguageWords Word) { return VXGetMsgWord(Word) + "..."; }

// A word with one "%s" filled in. A custom word whose format does not take
// one text is shown with the text after it rather than failing.
std::string vamFormatWord(TMsgLanguageWords Word, const std::string& Argument) {
  // With the pattern "Sort by %s" and the argument "Size" the result is "Sort by Size". If Format
  // throws on the pattern, the text is joined behind it with a blank, so building a hint cannot
  // stop an action's constructor on a badly formed word.
  const std::string pattern = VXGetMsgWord(Word);
  try {
    return Format(pattern, {Argument});
  } catch (const std::exception&) {
    return pattern + " " + Argument;
  }
}

// Gives a lent grid bitmap back however the write-back ended.
struct VamReleaseBitmap {
  // Filled as an aggregate right after the grid lends the bitmap. The grid pointer is only
  // borrowed, so the guard must not outlive the grid.
  TVXCustomMView* grid;
  int32_t index;
  TVXBitmap* bitmap;
  ~VamReleaseBitmap() {
    // A null bitmap means that nothing was lent, so there is nothing to give back. The destructor
    // also runs while an exception unwinds, which covers the throws in DoAutoSave that follow the
    // loan.
    if (bitmap != nullptr) grid->ReleaseBitmap(index, true);
  }
};

// Ends an update lock however the changes inside it ended.
struct VamUpdateLock {
  explicit VamUpdateLock(TVXCustomMView* Grid) : grid(Grid) { grid->LockUpdate(); }
  ~VamUpdateLock() { (void)grid->UnlockUpdate(); }
  // A copy would unlock a second time for a single LockUpdate, so copying is ruled out.
  VamUpdateLock(const VamUpdateLock&) = delete;
  VamUpdateLock& operator=(const VamUpdateLock&) = delete;
  TVXCustomMView* grid;
};

// Whether Bitmap is smaller than the image of OriginalWidth x OriginalHeight
// it stands for, also after quarter turns.
bool vamIsReduced(TVXBitmap& Bitmap, int32_t OriginalWidth, int32_t OriginalHeight) {
  // Without a known original size there is nothing to compare with, and the bitmap counts as full
  // size.
  if (OriginalWidth <= 0 || OriginalHeight <= 0) return false;
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  // Comparing longer side with longer and shorter with shorter makes the test blind to quarter
  // turns. For an original of 4000 x 3000, a bitmap of 3000 x 4000 is not reduced, while one of
  // 400 x 300 is.
  return std::max(w, h) < std::max(OriginalWidth, OriginalHeight) ||
         std::min(w, h) < std::min(OriginalWidth, OriginalHeight);
}

// The transform codes of the lossless JPEG write-back.
constexpr uint8_t kVamFlipHorizontal = 2;
constexpr uint8_t kVamFlipVertical = 3;
constexpr uint8_t kVamTurnClockwise = 6;
constexpr uint8_t kVamTurnCounterClockwise = 8;
// The libjpeg marker-copy option that keeps comment and application markers.
constexpr uint8_t kVamCopyAllMarkers = 2;

// The processing component's own background colour.
constexpr TColor kVamProcBackground = static_cast<TColor>(-1);

}  // namespace

// ---- the base ----------------------------------------------------------------------------------

TBaseVarnexaMViewAction::TBaseVarnexaMViewAction(TComponent* AOwner) : TAction(AOwner) {
  // The strict defaults; derived constructors run later and relax them. An action that clears
  // fRequireTVarnexaMView is offered every TVXCustomMView, so its code may use only what that base
  // has and must not call GetTargetProc or GetTargetMIO, which raise for other grids.
  fRequireImages = true;
  fRequireSelection = true;
  fRequireTVarnexaMView = true;
  SetCaption("Varnexa Action");
  // The action does its work in ExecuteTarget, so the lack of an assigned handler must not disable
  // it.
  SetDisableIfNoHandler(false);
  fActionType = vxaButton;
}

TBaseVarnexaMViewAction::~TBaseVarnexaMViewAction() {
  // Takes back the request made in SetVarnexaMView. When the grid was destroyed first,
  // Notification has set the field to null and this is skipped.
  if (fVarnexaMView != nullptr) fVarnexaMView->RemoveFreeNotification(this);
}

void TBaseVarnexaMViewAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  // Compared, never called: the grid may be half destroyed by now.
  if (Operation == opRemove && fVarnexaMView != nullptr && AComponent == static_cast<TComponent*>(fVarnexaMView))
    fVarnexaMView = nullptr;
}

void TBaseVarnexaMViewAction::SetVarnexaMView(TVXCustomMView* Value) {
  // A grid of the wrong class is ignored without an error, and the previous binding stays. The
  // test uses fRequireTVarnexaMView as the constructor left it, so changing that flag later would
  // not check a grid already bound.
  if (Value != nullptr && fRequireTVarnexaMView && dynamic_cast<TVarnexaMView*>(Value) == nullptr) return;
  if (Value == fVarnexaMView) return;
  fVarnexaMView = Value;
  // The grid is not owned, so the action asks to be told of its end; without that the field would
  // dangle.
  if (Value != nullptr) Value->FreeNotification(this);
}

bool TBaseVarnexaMViewAction::HandlesTarget(TObject* Target) {
  // The cast itself applies the class rule: a target of the wrong class, or null, becomes null and
  // is refused below without raising.
  TVXCustomMView* grid = fRequireTVarnexaMView ? dynamic_cast<TVarnexaMView*>(Target)
                                               : dynamic_cast<TVXCustomMView*>(Target);
  bool accepted = false;
  if (fVarnexaMView != nullptr)
    accepted = Target != nullptr && dynamic_cast<TVXCustomMView*>(Target) == fVarnexaMView;
  else
    accepted = grid != nullptr;
  if (accepted && fRequiresFocus) {
    // Cast again from Target, because grid can belong to the narrower class test; an accepted
    // target is known to be a TVXCustomMView. The handle is tested before the focus, so a grid
    // without a window is simply not focused.
    TVXCustomMView* view = dynamic_cast<TVXCustomMView*>(Target);
    return view->HandleAllocated() && view->Focused();
  }
  return accepted;
}

void TBaseVarnexaMViewAction::UpdateTarget(TObject* Target) { SetEnabled(BaseEnabled(Target)); }

bool TBaseVarnexaMViewAction::BaseEnabled(TObject* Target) {
  bool result = TargetMViewUsable(Target);
  if (result && fRequireImages) {
    result = GetTargetMView(Target)->ImageCount() > 0;
    // Selection counts only where images are required as well. An action that clears
    // fRequireImages thus works on an empty grid, whatever fRequireSelection says.
    if (result && fRequireSelection) result = TargetHasSelectedImage(Target);
  }
  return result;
}

TVXCustomMView* TBaseVarnexaMViewAction::GetTargetMView(TObject* Target) {
  // Null is answered with null and left to the caller, while an object of another class raises.
  // The two have to be told apart before the cast, which yields null for both.
  if (Target == nullptr) return nullptr;
  auto* grid = dynamic_cast<TVXCustomMView*>(Target);
  if (grid == nullptr) throw EInvalidCast("Invalid class typecast");
  return grid;
}

bool TBaseVarnexaMViewAction::TargetMViewUsable(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  return grid != nullptr && grid->Enabled();
}

bool TBaseVarnexaMViewAction::TargetHasSelectedImage(TObject* Target) {
  // Indexes start at 0, so 0 is a valid selection and only a negative one means that nothing is
  // selected.
  return TargetMViewUsable(Target) && GetTargetMView(Target)->SelectedImage() > -1;
}

int32_t TBaseVarnexaMViewAction::TargetCurrentIndex(TObject* Target) {
  if (!TargetMViewUsable(Target)) return -1;
  TVXCustomMView* grid = GetTargetMView(Target);
  // In single display the user acts on the image being shown, which need not be the selected one:
  // with frame 4 shown and image 2 selected the answer is 4, and back in the grid display it is 2.
  // A negative result means that there is no current image, and callers must test for it.
  return grid->DisplayMode() == mdSingle ? grid->VisibleFrame() : grid->SelectedImage();
}

void TBaseVarnexaMViewAction::SyncSelectedImage(TObject* Target) {
  if (!TargetMViewUsable(Target)) return;
  TVXCustomMView* grid = GetTargetMView(Target);
  // Brings the selection in line with TargetCurrentIndex before a command runs on the processing
  // or input/output component. With frame 4 shown and image 2 selected, the selection moves to 4,
  // so the edit and the later file save refer to the same image. Outside single display nothing
  // changes.
  if (grid->DisplayMode() == mdSingle) grid->SetSelectedImage(grid->VisibleFrame());
}

TVarnexaProc* TBaseVarnexaMViewAction::GetTargetProc(TObject* Target) {
  if (Target == nullptr) return nullptr;
  // The processing component is reached through TVarnexaMView, so this cast is narrower than the
  // one in GetTargetMView and raises for other grids, even those that GetTargetMView accepts.
  auto* grid = dynamic_cast<TVarnexaMView*>(Target);
  if (grid == nullptr) throw EInvalidCast("Invalid class typecast");
  return grid->Proc();
}

TVarnexaMIO* TBaseVarnexaMViewAction::GetTargetMIO(TObject* Target) {
  if (Target == nullptr) return nullptr;
  auto* grid = dynamic_cast<TVarnexaMView*>(Target);
  if (grid == nullptr) throw EInvalidCast("Invalid class typecast");
  return grid->MIO();
}

void TBaseVarnexaMViewAction::DoActionExecute(TObject* Target) {
  // Runs after the action's work and tests the grid afresh, so a grid disabled in the meantime
  // gets no event.
  if (!TargetMViewUsable(Target)) return;
  TVXCustomMView* grid = GetTargetMView(Target);
  if (!grid->OnActionExecute) return;
  // A copy: the handler may replace itself.
  const TVXActionExecuteEvent handler = grid->OnActionExecute;
  handler(grid, this, ImageIndex());
}

// ---- direct members ----------------------------------------------------------------------------

TVarnexaMViewSelectAll::TVarnexaMViewSelectAll(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {
  // Selecting everything must be possible when nothing is selected yet; images are still required.
  fRequireSelection = false;
  fRequireTVarnexaMView = true;
  SetShortCut(static_cast<TShortCut>(scCtrl | 'A'));
  SetImageIndex(11);
  UpdateLanguage();
}

void TVarnexaMViewSelectAll::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_SelectAll));
  SetHint(VXGetMsgWord(VXMsg_SelectAllImagesInTheGrid));
}

void TVarnexaMViewSelectAll::ExecuteTarget(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  if (grid == nullptr) return;
  grid->SelectAll();
  DoActionExecute(Target);
}

void TVarnexaMViewSelectAll::UpdateTarget(TObject* Target) {
  // Hidden, not just disabled, where several images cannot be selected. For a target of another
  // class the visibility is left as it was.
  if (auto* grid = dynamic_cast<TVarnexaMView*>(Target))
    SetVisible(grid->EnableMultiSelect() && grid->DisplayMode() == mdGrid);
  SetEnabled(BaseEnabled(Target));
}

TVarnexaMViewShowText::TVarnexaMViewShowText(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {
  // The selection flag stays on but counts only with fRequireImages.
  fRequireImages = false;
  // ShowText is a property of the common grid base, so any grid will do as a target.
  fRequireTVarnexaMView = false;
  fActionType = vxaCheckbox;
  SetImageIndex(216);
  UpdateLanguage();
}

void TVarnexaMViewShowText::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_DisplayThumbnailText));
  SetHint(VXGetMsgWord(VXMsg_DisplayTextForThumbnails));
}

void TVarnexaMViewShowText::ExecuteTarget(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  if (grid == nullptr) return;
  // Toggles the grid's own value and not the action's check mark, so the result is right even if
  // the property was changed elsewhere since the last update.
  grid->SetShowText(!grid->ShowText());
  DoActionExecute(Target);
}

void TVarnexaMViewShowText::UpdateTarget(TObject* Target) {
  // The choice is offered in the flat style alone. In the other styles the action is disabled and
  // shown unchecked, even when the grid's ShowText is on.
  const bool enabled = BaseEnabled(Target) && GetTargetMView(Target)->Style() == vxmsFlat;
  SetEnabled(enabled);
  SetChecked(enabled && GetTargetMView(Target)->ShowText());
}

TVarnexaMViewDoPrintPreviewDialog::TVarnexaMViewDoPrintPreviewDialog(TComponent* AOwner)
    : TBaseVarnexaMViewAction(AOwner) {
  fRequireSelection = false;
  SetShortCut(static_cast<TShortCut>(scCtrl | 'P'));
  SetImageIndex(27);
  UpdateLanguage();
}

void TVarnexaMViewDoPrintPreviewDialog::UpdateLanguage() {
  SetCaption(vamDialogCaption(VXMsg_PrintPreview));
  SetHint(VXGetMsgWord(VXMsg_DisplayAPreviewOfYourPrinting));
}

void TVarnexaMViewDoPrintPreviewDialog::ExecuteTarget(TObject* Target) {
  // Must come before the dialog, so that in single display the shown image is also the selected
  // one when the preview opens.
  SyncSelectedImage(Target);
  TVarnexaMIO* mio = GetTargetMIO(Target);
  if (mio == nullptr) return;
  (void)mio->DoPrintPreviewDialog(fPrintTitle, false, std::string(), fPrintThumbnails);
  DoActionExecute(Target);
}

TVarnexaMViewShowColumn::TVarnexaMViewShowColumn(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {
  fColumn = vxdtFilename;
  fRequireTVarnexaMView = false;
  fActionType = vxaCheckbox;
  SetImageIndex(131);
  UpdateLanguage();
}

TVarnexaMViewShowColumn::TVarnexaMViewShowColumn(TComponent* AOwner, TVXVarnexaMViewDefaultText Column)
    : TVarnexaMViewShowColumn(AOwner) {
  // The delegated constructor built the texts for the file name column, so they are built again
  // for the column asked for.
  fColumn = Column;
  UpdateLanguage();
}

void TVarnexaMViewShowColumn::UpdateLanguage() {
  const std::string caption = TVXCustomMView::VXGetDefaultTextCaption(fColumn);
  SetCaption(caption);
  // The hint embeds the column's caption, which is why both texts are rebuilt together on a change
  // of column or language.
  SetHint(vamFormatWord(VXMsg_ShowColumnX, caption));
}

void TVarnexaMViewShowColumn::SetColumn(TVXVarnexaMViewDefaultText Value) {
  if (Value == fColumn) return;
  fColumn = Value;
  UpdateLanguage();
}

void TVarnexaMViewShowColumn::ExecuteTarget(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  // The three text slots serve as columns in this style only; in the others a direct call changes
  // nothing and sends no event.
  if (grid == nullptr || grid->Style() != vxmsColumns) return;
  {
    // Holds back updates while the three slots are rewritten one after another. The inner block
    // ends the lock before DoActionExecute, so the handler meets an unlocked grid.
    VamUpdateLock lock(grid);
    // Collects the shown columns without gaps. With A, B and C shown, toggling B gives A, C and an
    // empty slot. Slots of empty, A and B become A, B and C when C is toggled on. With A, B and C
    // shown, toggling D gives A, B and D.
    std::array<TVXVarnexaMViewDefaultText, 3> columns{vxdtNone, vxdtNone, vxdtNone};
    size_t count = 0;
    bool found = false;
    for (const TVXVarnexaMViewDefaultText shown :
         {grid->DefaultTopText(), grid->DefaultInfoText(), grid->DefaultBottomText()}) {
      if (shown == vxdtNone) continue;
      if (shown == fColumn) {
        found = true;
        continue;
      }
      // At most three slots are read, so count is at most 3 and the highest index written is 2.
      columns[count++] = shown;
    }
    // A hidden column comes after the shown ones; with three shown it takes
    // the third's place.
    if (!found) columns[std::min<size_t>(count, 2)] = fColumn;
    grid->SetDefaultTopText(columns[0]);
    grid->SetDefaultInfoText(columns[1]);
    grid->SetDefaultBottomText(columns[2]);
  }
  DoActionExecute(Target);
}

void TVarnexaMViewShowColumn::UpdateTarget(TObject* Target) {
  const bool usable = TargetMViewUsable(Target);
  SetEnabled(BaseEnabled(Target) && GetTargetMView(Target)->Style() == vxmsColumns);
  // For an unusable grid the action is disabled and its check mark stays as it was.
  if (!usable) return;
  TVXCustomMView* grid = GetTargetMView(Target);
  // vxdtNone is excluded because an empty slot holds that value; an action set to it would
  // otherwise look checked whenever a column is free.
  SetChecked(fColumn != vxdtNone && (grid->DefaultTopText() == fColumn || grid->DefaultInfoText() == fColumn ||
                                     grid->DefaultBottomText() == fColumn));
}

// ---- processing --------------------------------------------------------------------------------

std::string TVarnexaMViewProcAction::GetCurrentFilename(TObject* Target) {
  const int32_t index = TargetCurrentIndex(Target);
  // No current image gives an empty name, which CanAutoSaveChanges turns into "do not save" and
  // IsJpegFile into "no JPEG".
  if (index < 0) return std::string();
  return GetTargetMView(Target)->ImageFileName(index);
}

bool TVarnexaMViewProcAction::CanAutoSaveChanges(TObject* Target) {
  if (!TargetMViewUsable(Target)) return false;
  const std::string name = GetCurrentFilename(Target);
  // Only an image with a plain file name is written back. Names containing "::" are left out, and
  // both save methods then return without an error report.
  return !name.empty() && name.find("::") == std::string::npos;
}

bool TVarnexaMViewProcAction::IsJpegFile(TObject* Target) {
  std::string extension = std::filesystem::path(GetCurrentFilename(Target)).extension().string();
  // Makes the comparison independent of case, so "PHOTO.JPG" counts as JPEG. The parameter is
  // unsigned because tolower is undefined for negative values, which a plain char can hold for
  // non-ASCII letters.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Judged by the extension alone; the content of the file is not looked at.
  return extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".jif";
}

void TVarnexaMViewProcAction::reportAutoSaveError(TObject* Target, const std::string& Message) {
  // Without a handler a failed save passes unreported. With one, it receives a copy-safe call: the
  // event is copied first, as it may be reassigned by its own handler.
  if (!OnAutoSaveError) return;
  const TVXAutoSaveErrorEvent handler = OnAutoSaveError;
  handler(GetTargetMView(Target), GetCurrentFilename(Target), Message);
}

void TVarnexaMViewProcAction::DoAutoSave(TObject* Target, int32_t JpegQuality) {
  if (!CanAutoSaveChanges(Target)) return;
  // Everything that goes wrong from here on becomes an OnAutoSaveError event. The edit in the grid
  // is kept, and the calling action still finishes with its OnActionExecute.
  try {
    const int32_t index = TargetCurrentIndex(Target);
    const std::string name = GetCurrentFilename(Target);
    TVXCustomMView* grid = GetTargetMView(Target);
    TVXBitmap* bitmap = grid->GetTVXBitmap(index, false);
    // Set up before the first check that can throw, so the bitmap goes back to the grid on every
    // way out, after a successful write as well as after an error.
    VamReleaseBitmap release{grid, index, bitmap};
    if (bitmap == nullptr || bitmap->IsEmpty()) throw EVXException("The image could not be obtained");
    // A grid that keeps thumbnails may hold a reduced copy of the image;
    // writing that would replace the file's picture with a smaller one.
    if (grid->StoreType() != vxtNormal &&
        vamIsReduced(*bitmap, grid->ImageOriginalWidth(index), grid->ImageOriginalHeight(index)))
      throw EVXException("The grid holds only a reduced copy of this image; the file was not rewritten");
    // Stays null when the grid has no input/output component, and the image is then written
    // without parameters.
    TIOParams* params = nullptr;
    if (TVarnexaMIO* mio = GetTargetMIO(Target)) params = mio->GetParams(index);
    // Only a positive quality overrides the image's own: executeGeometry passes -1 and leaves it
    // alone. The value goes into the object that GetParams returned, so it must be set before
    // Write.
    if (JpegQuality > 0 && params != nullptr) params->JPEG_Quality = JpegQuality;
    if (!bitmap->Write(name, params)) throw EVXException("Unable to save " + name);
  } catch (const std::exception& e) {
    reportAutoSaveError(Target, e.what());
  }
}

void TVarnexaMViewProcAction::DoLosslessSave(TObject* Target, uint8_t Transform) {
  if (!CanAutoSaveChanges(Target)) return;
  // Works on the file on disk and not on the grid's bitmap. A turn or flip is therefore saved
  // without decoding and compressing the picture again, and a grid that holds only a reduced copy
  // does no harm here.
  try {
    const std::string name = GetCurrentFilename(Target);
    if (!VXJpegLosslessTransformFile(name, Transform, false, kVamCopyAllMarkers, TRect{0, 0, 0, 0}, true, false))
      throw EVXException("Unexpected error while performing lossless transformation");
  } catch (const std::exception& e) {
    reportAutoSaveError(Target, e.what());
  }
}

// Carries out one flip or turn twice: Edit changes the image in the grid, LosslessTransform names
// the same change for the JPEG file. The two arguments must agree, or the file and the grid would
// show different pictures.
void TVarnexaMViewProcAction::executeGeometry(TObject* Target, uint8_t LosslessTransform,
                                              const std::function<void(TVarnexaProc*)>& Edit) {
  SyncSelectedImage(Target);
  TVarnexaProc* proc = GetTargetProc(Target);
  if (proc == nullptr) return;
  // The image in the grid is changed first, and the file only if fAutoSaveChanges is on.
  Edit(proc);
  if (fAutoSaveChanges) {
    // JPEG files take the lossless route, which needs no bitmap; other formats are written anew
    // from the edited image with their own parameters.
    if (IsJpegFile(Target))
      DoLosslessSave(Target, LosslessTransform);
    else
      DoAutoSave(Target, -1);
  }
  DoActionExecute(Target);
}

void TVarnexaMViewProcAction::executePreviews(TObject* Target, TPreviewEffects Pages, int32_t JpegQuality) {
  SyncSelectedImage(Target);
  TVarnexaProc* proc = GetTargetProc(Target);
  if (proc == nullptr) return;
  const bool applied = proc->DoPreviews(Pages, true, -1, -1, -1, -1);
  // Saves only when DoPreviews reports true; the event below is sent in both cases. JPEG files go
  // through DoAutoSave here too, because free colour or effect changes have no lossless transform
  // code, and so JpegQuality matters on this path.
  if (applied && fAutoSaveChanges) DoAutoSave(Target, JpegQuality);
  DoActionExecute(Target);
}

// The preview members.

TVarnexaMViewDoAdjustPreviews::TVarnexaMViewDoAdjustPreviews(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(28);
  UpdateLanguage();
}

TVarnexaMViewDoAdjustPreviews::TVarnexaMViewDoAdjustPreviews(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewDoAdjustPreviews(AOwner) {
  // Only the flag is set after delegating. The texts do not depend on it, so UpdateLanguage need
  // not run again.
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewDoAdjustPreviews::UpdateLanguage() {
  SetCaption(vamDialogCaption(VXMsg_AdjustColors));
  SetHint(VXGetMsgWord(VXMsg_PerformColorEnhancementFunctionsOnTheImage));
}

void TVarnexaMViewDoAdjustPreviews::ExecuteTarget(TObject* Target) {
  // The three preview actions share executePreviews and differ in the pages they offer: colour
  // work here, effects and geometry in the next two.
  executePreviews(Target,
                  TPreviewEffects{peContrast, peHSV, peHSL, peRGB, peEqualize, peFFT, peGamma, peAutoEnhance,
                                  peColorCurve, peLevels},
                  fOverrideJpegQuality);
}

TVarnexaMViewDoEffectPreviews::TVarnexaMViewDoEffectPreviews(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(29);
  UpdateLanguage();
}

TVarnexaMViewDoEffectPreviews::TVarnexaMViewDoEffectPreviews(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewDoEffectPreviews(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewDoEffectPreviews::UpdateLanguage() {
  SetCaption(vamDialogCaption(VXMsg_ImageEffects));
  SetHint(VXGetMsgWord(VXMsg_PerformEffectsOnTheImage));
}

void TVarnexaMViewDoEffectPreviews::ExecuteTarget(TObject* Target) {
  executePreviews(Target,
                  TPreviewEffects{peUserFilt, peBumpMap, peLens, peWave, peMorph, peSharpen, peSoftShadow},
                  fOverrideJpegQuality);
}

TVarnexaMViewDoEditPreviews::TVarnexaMViewDoEditPreviews(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(111);
  UpdateLanguage();
}

TVarnexaMViewDoEditPreviews::TVarnexaMViewDoEditPreviews(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewDoEditPreviews(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewDoEditPreviews::UpdateLanguage() {
  SetCaption(vamDialogCaption(VXMsg_EditImage));
  SetHint(VXGetMsgWord(VXMsg_PerformEditingFunctionsOnTheImage));
}

void TVarnexaMViewDoEditPreviews::ExecuteTarget(TObject* Target) {
  // Rotation done in this dialog is saved like any other preview edit, by writing the bitmap
  // again, and not through the lossless path of the turn actions below.
  executePreviews(Target, TPreviewEffects{peRotate, peResize, peCrop}, fOverrideJpegQuality);
}

// The flips and turns. The processing component turns counter-clockwise,
// so 270 degrees is a quarter turn clockwise.

TVarnexaMViewFlipHorizontal::TVarnexaMViewFlipHorizontal(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(16);
  UpdateLanguage();
}

TVarnexaMViewFlipHorizontal::TVarnexaMViewFlipHorizontal(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewFlipHorizontal(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewFlipHorizontal::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipHorizontal));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromLeftToRight));
}

void TVarnexaMViewFlipHorizontal::ExecuteTarget(TObject* Target) {
  // The transform code and the lambda describe the same flip, one for the file and one for the
  // grid; a change to either needs the matching change to the other.
  executeGeometry(Target, kVamFlipHorizontal, [](TVarnexaProc* Proc) { Proc->Flip(fdHorizontal); });
}

TVarnexaMViewFlipVertical::TVarnexaMViewFlipVertical(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(17);
  UpdateLanguage();
}

TVarnexaMViewFlipVertical::TVarnexaMViewFlipVertical(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewFlipVertical(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewFlipVertical::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FlipVertical));
  SetHint(VXGetMsgWord(VXMsg_FlipTheImageFromTopToBottom));
}

void TVarnexaMViewFlipVertical::ExecuteTarget(TObject* Target) {
  executeGeometry(Target, kVamFlipVertical, [](TVarnexaProc* Proc) { Proc->Flip(fdVertical); });
}

TVarnexaMViewRotateRight::TVarnexaMViewRotateRight(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(15);
  UpdateLanguage();
}

TVarnexaMViewRotateRight::TVarnexaMViewRotateRight(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewRotateRight(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewRotateRight::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateRight));
  SetHint(VXGetMsgWord(VXMsg_RotateTheImage90Clockwise));
}

void TVarnexaMViewRotateRight::ExecuteTarget(TObject* Target) {
  // The file's code says clockwise while the component is given 270 degrees: three quarter turns
  // counter-clockwise end where one clockwise turn does.
  executeGeometry(Target, kVamTurnClockwise,
                  [](TVarnexaProc* Proc) { Proc->Rotate(270, vxrFast, kVamProcBackground); });
}

TVarnexaMViewRotateLeft::TVarnexaMViewRotateLeft(TComponent* AOwner) : TVarnexaMViewProcAction(AOwner) {
  SetImageIndex(13);
  UpdateLanguage();
}

TVarnexaMViewRotateLeft::TVarnexaMViewRotateLeft(TComponent* AOwner, bool AutoSaveChanges)
    : TVarnexaMViewRotateLeft(AOwner) {
  fAutoSaveChanges = AutoSaveChanges;
}

void TVarnexaMViewRotateLeft::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_RotateLeft));
  SetHint(VXGetMsgWord(VXMsg_RotateTheImage90CounterClockwise));
}

void TVarnexaMViewRotateLeft::ExecuteTarget(TObject* Target) {
  executeGeometry(Target, kVamTurnCounterClockwise,
                  [](TVarnexaProc* Proc) { Proc->Rotate(90, vxrFast, kVamProcBackground); });
}

// ---- display styles ----------------------------------------------------------------------------

TVarnexaMViewBaseStyleAction::TVarnexaMViewBaseStyleAction(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {
  // Switching the view depends on neither a selection nor TVarnexaMView, but the image rule of the
  // base still applies, so an empty grid leaves these actions disabled. Derived constructors add
  // fStyle and fThumbnailZoom, which drive both methods below.
  fRequireSelection = false;
  fRequireTVarnexaMView = false;
  fAutoAdjustStyle = true;
  fActionType = vxaRadioButton;
}

void TVarnexaMViewBaseStyleAction::ExecuteTarget(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  if (grid == nullptr) return;
  {
    // Groups the following changes into one update; the lock ends before the event is sent.
    VamUpdateLock lock(grid);
    // The grid's setting is only ever switched on here. With fAutoAdjustStyle cleared it is left
    // as it is, not switched off.
    if (fAutoAdjustStyle) grid->SetAutoAdjustStyle(true);
    // The other styles present their details as text, so it is turned on for them. In the flat
    // style the user's own choice, made with TVarnexaMViewShowText, is respected.
    if (fStyle != vxmsFlat) grid->SetShowText(true);
    // A grid in single display would not show the new style, so it returns to the thumbnails
    // first.
    grid->SetDisplayMode(mdGrid);
    // A zoom that is not positive means "keep the current one"; the column and file list actions
    // use -1 for this.
    if (fThumbnailZoom > 0) grid->SetZoom(fThumbnailZoom);
    grid->SetStyle(fStyle);
  }
  DoActionExecute(Target);
}

void TVarnexaMViewBaseStyleAction::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  if (!TargetMViewUsable(Target)) {
    SetChecked(false);
    return;
  }
  TVXCustomMView* grid = GetTargetMView(Target);
  if (fStyle != vxmsFlat) {
    // For these styles the zoom plays no part in the check mark, so the details action stays
    // checked after the user zooms away from its 50.
    SetChecked(grid->Style() == fStyle);
    return;
  }
  // The two flat actions split the zoom at the fixed 100 %, whatever their
  // own zoom: below it neither is checked.
  const bool flat = grid->Style() == vxmsFlat;
  // At zoom 100 the plain thumbnail action is checked, at 150 the large one, at 80 neither. The
  // large action thus stays checked at any zoom above 100, not just at its own 200.
  SetChecked(flat && (fThumbnailZoom == 100 ? grid->Zoom() == 100 : grid->Zoom() > 100));
}

TVarnexaMViewStyleShowThumbs::TVarnexaMViewStyleShowThumbs(TComponent* AOwner)
    : TVarnexaMViewBaseStyleAction(AOwner) {
  fStyle = vxmsFlat;
  fThumbnailZoom = 100;
  SetImageIndex(112);
  UpdateLanguage();
}

void TVarnexaMViewStyleShowThumbs::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ThumbnailView));
  SetHint(VXGetMsgWord(VXMsg_DisplayThumbnails));
}

TVarnexaMViewStyleShowLargeThumbs::TVarnexaMViewStyleShowLargeThumbs(TComponent* AOwner)
    : TVarnexaMViewBaseStyleAction(AOwner) {
  fStyle = vxmsFlat;
  fThumbnailZoom = 200;
  SetImageIndex(130);
  UpdateLanguage();
}

void TVarnexaMViewStyleShowLargeThumbs::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_LargeThumbnailView));
  SetHint(VXGetMsgWord(VXMsg_DisplayLargeThumbnails));
}

TVarnexaMViewStyleShowDetails::TVarnexaMViewStyleShowDetails(TComponent* AOwner)
    : TVarnexaMViewBaseStyleAction(AOwner) {
  fStyle = vxmsFlatAndWide;
  // Applied when the action runs, and not compared afterwards, since the style is not flat.
  fThumbnailZoom = 50;
  SetImageIndex(113);
  UpdateLanguage();
}

void TVarnexaMViewStyleShowDetails::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_DetailView));
  SetHint(VXGetMsgWord(VXMsg_DisplayFileDetails));
}

TVarnexaMViewStyleShowColumns::TVarnexaMViewStyleShowColumns(TComponent* AOwner)
    : TVarnexaMViewBaseStyleAction(AOwner) {
  fStyle = vxmsColumns;
  // Leaves the zoom alone, so going back from the columns by other means keeps the thumbnail size.
  fThumbnailZoom = -1;
  SetImageIndex(128);
  UpdateLanguage();
}

void TVarnexaMViewStyleShowColumns::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_ColumnView));
  SetHint(VXGetMsgWord(VXMsg_DisplayFileColumns));
}

TVarnexaMViewStyleShowFileList::TVarnexaMViewStyleShowFileList(TComponent* AOwner)
    : TVarnexaMViewBaseStyleAction(AOwner) {
  fStyle = vxmsFilenames;
  fThumbnailZoom = -1;
  SetImageIndex(129);
  UpdateLanguage();
}

void TVarnexaMViewStyleShowFileList::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMsg_FileListView));
  SetHint(VXGetMsgWord(VXMsg_DisplayFileList));
}

// ---- sorting -----------------------------------------------------------------------------------

TVarnexaMViewBaseSortAction::TVarnexaMViewBaseSortAction(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {
  fActionType = vxaRadioButton;
}

void TVarnexaMViewBaseSortAction::setSortTexts(TMsgLanguageWords Caption) {
  const std::string caption = VXGetMsgWord(Caption);
  SetCaption(caption);
  // The same word serves as caption and as the name inside the hint, so the two cannot drift apart
  // in a translation.
  SetHint(vamFormatWord(VXMsg_SortByX, caption));
}

void TVarnexaMViewBaseSortAction::ExecuteTarget(TObject* Target) {
  TVXCustomMView* grid = GetTargetMView(Target);
  if (grid == nullptr) return;
  // The folder grid is asked first because it keeps its sort order as a property, which
  // UpdateTarget reads back. The other branch has to run a sort explicitly.
  if (auto* folder = dynamic_cast<TVarnexaFolderMView*>(grid)) {
    folder->SetSortOrder(fSortBy);
  } else if (auto* view = dynamic_cast<TVarnexaMView*>(grid)) {
    // A new key; the direction and the case rule of the last sort stay, so
    // the same key again does not reverse the order.
    TVXVarnexaMViewSortBy orderBy = vxsbNone;
    bool ascending = true;
    bool caseSensitive = false;
    // Overwrites the three defaults with the last sort's settings. Only the direction and the case
    // rule are used again; the old key in orderBy is dropped in favour of fSortBy. After a
    // descending sort by name, sorting by size is descending too.
    view->ProbeLastSort(orderBy, ascending, caseSensitive);
    view->Sort(fSortBy, ascending, caseSensitive);
  } else {
    // Other grids cannot be sorted here, so the action ends without sending the event.
    return;
  }
  DoActionExecute(Target);
}

void TVarnexaMViewBaseSortAction::UpdateTarget(TObject* Target) {
  SetEnabled(BaseEnabled(Target));
  // An unusable grid leaves the check mark as it was, unlike the style actions, which clear it.
  if (!TargetMViewUsable(Target)) return;
  TVXCustomMView* grid = GetTargetMView(Target);
  if (auto* folder = dynamic_cast<TVarnexaFolderMView*>(grid)) {
    SetChecked(folder->SortOrder() == fSortBy);
    return;
  }
  TVXVarnexaMViewSortBy orderBy = vxsbNone;
  bool ascending = true;
  bool caseSensitive = false;
  grid->ProbeLastSort(orderBy, ascending, caseSensitive);
  // The mark comes from the grid's last sort and not from a click, so it moves to the right action
  // even when the application sorted the grid itself.
  SetChecked(orderBy == fSortBy);
}

TVarnexaMViewSortByFilename::TVarnexaMViewSortByFilename(TComponent* AOwner) : TVarnexaMViewBaseSortAction(AOwner) {
  // The name without its folder, not the full path.
  fSortBy = vxsbFilenameWithoutPath;
  SetImageIndex(114);
  UpdateLanguage();
}

void TVarnexaMViewSortByFilename::UpdateLanguage() { setSortTexts(VXMsg_Filename); }

TVarnexaMViewSortByFileType::TVarnexaMViewSortByFileType(TComponent* AOwner) : TVarnexaMViewBaseSortAction(AOwner) {
  // The key is all that sets the sort actions apart: the base uses it both to sort and to decide
  // the check mark, so each constructor must assign it.
  fSortBy = vxsbFileType;
  SetImageIndex(115);
  UpdateLanguage();
}

void TVarnexaMViewSortByFileType::UpdateLanguage() { setSortTexts(VXMSG_Type); }

TVarnexaMViewSortByFileSize::TVarnexaMViewSortByFileSize(TComponent* AOwner) : TVarnexaMViewBaseSortAction(AOwner) {
  fSortBy = vxsbFileSize;
  SetImageIndex(116);
  UpdateLanguage();
}

void TVarnexaMViewSortByFileSize::UpdateLanguage() { setSortTexts(VXMSG_SIZE); }

TVarnexaMViewSortByCreateDate::TVarnexaMViewSortByCreateDate(TComponent* AOwner)
    : TVarnexaMViewBaseSortAction(AOwner) {
  fSortBy = vxsbCreateDate;
  SetImageIndex(117);
  UpdateLanguage();
}

void TVarnexaMViewSortByCreateDate::UpdateLanguage() { setSortTexts(VXMSG_DateCreated); }

TVarnexaMViewSortByEditDate::TVarnexaMViewSortByEditDate(TComponent* AOwner) : TVarnexaMViewBaseSortAction(AOwner) {
  fSortBy = vxsbEditDate;
  SetImageIndex(118);
  UpdateLanguage();
}

void TVarnexaMViewSortByEditDate::UpdateLanguage() { setSortTexts(VXMSG_DateModified); }

TVarnexaMViewSortByImageSize::TVarnexaMViewSortByImageSize(TComponent* AOwner)
    : TVarnexaMViewBaseSortAction(AOwner) {
  // Captioned with the word for dimensions: this key concerns the image's size, while vxsbFileSize
  // above stands for that of the file.
  fSortBy = vxsbImageSize;
  SetImageIndex(119);
  UpdateLanguage();
}

void TVarnexaMViewSortByImageSize::UpdateLanguage() { setSortTexts(VXMSG_Dimensions); }

}  // namespace varnexa
