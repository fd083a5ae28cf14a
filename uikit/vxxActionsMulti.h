#pragma once
// The ready-made actions of the thumbnail grid (TVXCustomMView,
// TVarnexaMView and the folder grid): select all, the thumbnail texts, the
// processing previews and the flips and turns of the current image with an
// optional write-back to its file, the multi-image print preview, the five
// display styles, the six sort keys and the text-column switch.
//
// They follow the member pattern of the viewer actions (view_action_base.h)
// over their own base, TBaseVarnexaMViewAction: another target class,
// other Require flags and another enabling rule.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/definitions.h"
#include "foundation/word_ids.h"
#include "multiview/mview_sort_types.h"
#include "multiview/mview_types.h"
#include "platform/rtl/export.h"
#include "platform/widgets/actions.h"
#include "procfront/proc_component.h"
#include "uikit/view_action_base.h"

namespace varnexa {

class TVXCustomMView;
class TVarnexaMIO;
class TVarnexaProc;

// Told when writing an edited image back to its file failed: the grid, the
// image's file name and the failure's message.
using TVXAutoSaveErrorEvent =
    std::function<void(TObject* Sender, const std::string& Filename, const std::string& ErrorMsg)>;

class VARNEXA_API TBaseVarnexaMViewAction : public TAction {
public:
  // Caption "Varnexa Action", vxaButton, every Require flag on (images, a
  // selected image, a TVarnexaMView target) and DisableIfNoHandler off.
  explicit TBaseVarnexaMViewAction(TComponent* AOwner);
  ~TBaseVarnexaMViewAction() override;

  // nullptr: the action works on whichever grid the dispatch offers. nil
  // always clears the binding; a grid that is only a TVXCustomMView is
  // ignored while the action requires a TVarnexaMView.
  TVXCustomMView* VarnexaMView() const noexcept { return fVarnexaMView; }
  void SetVarnexaMView(TVXCustomMView* Value);
  TVXActionType ActionType() const noexcept { return fActionType; }
  bool RequiresFocus() const noexcept { return fRequiresFocus; }
  void SetRequiresFocus(bool Value) noexcept { fRequiresFocus = Value; }

  // Bound: only that grid; unbound: any TVarnexaMView (or, when the action
  // does not require one, any TVXCustomMView) but nil. With RequiresFocus,
  // only while the accepted grid has the focus.
  bool HandlesTarget(TObject* Target) override;
  // Enabled := BaseEnabled(Target).
  void UpdateTarget(TObject* Target) override;
  // The grid usable; then, with fRequireImages, at least one image and,
  // with fRequireSelection as well, a selected one.
  bool BaseEnabled(TObject* Target);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Target as a grid: nil stays nil, any other class raises EInvalidCast.
  TVXCustomMView* GetTargetMView(TObject* Target);
  bool TargetMViewUsable(TObject* Target);
  bool TargetHasSelectedImage(TObject* Target);
  // -1 when not usable; the shown frame in single display, else the
  // selected image.
  int32_t TargetCurrentIndex(TObject* Target);
  // In single display, selects the shown frame, so that the companions work
  // on the image the user sees.
  void SyncSelectedImage(TObject* Target);
  // The companions of a TVarnexaMView target (EInvalidCast for another
  // grid, nullptr for nil).
  TVarnexaProc* GetTargetProc(TObject* Target);
  TVarnexaMIO* GetTargetMIO(TObject* Target);
  // The grid's OnActionExecute(grid, this action, ImageIndex) when usable.
  void DoActionExecute(TObject* Target);

  TVXCustomMView* fVarnexaMView = nullptr;
  bool fRequireSelection = true;
  bool fRequireImages = true;
  TVXActionType fActionType = vxaButton;
  bool fRequiresFocus = false;
  bool fRequireTVarnexaMView = true;
};

// ---- direct members ----------------------------------------------------------------------------

// Hidden unless the grid allows multiple selection and shows its grid.
class VARNEXA_API TVarnexaMViewSelectAll : public TBaseVarnexaMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSelectAll(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Switches the thumbnail texts of a flat grid; enabled on an empty grid too.
class VARNEXA_API TVarnexaMViewShowText : public TBaseVarnexaMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewShowText(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaMViewDoPrintPreviewDialog : public TBaseVarnexaMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewDoPrintPreviewDialog(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // The print job's name (empty: the program's title).
  const std::string& PrintTitle() const noexcept { return fPrintTitle; }
  void SetPrintTitle(const std::string& Value) { fPrintTitle = Value; }
  // Open the preview on thumbnail sheets.
  bool PrintThumbnails() const noexcept { return fPrintThumbnails; }
  void SetPrintThumbnails(bool Value) noexcept { fPrintThumbnails = Value; }

private:
  std::string fPrintTitle;
  bool fPrintThumbnails = false;
};

// Shows or hides one text column of a grid in column style: a shown column
// goes and the later ones move up; a hidden one is added after the others
// (replacing the third when three are shown).
class VARNEXA_API TVarnexaMViewShowColumn : public TBaseVarnexaMViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewShowColumn(TComponent* AOwner);
  TVarnexaMViewShowColumn(TComponent* AOwner, TVXVarnexaMViewDefaultText Column);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  TVXVarnexaMViewDefaultText Column() const noexcept { return fColumn; }
  // A new column re-captions the action.
  void SetColumn(TVXVarnexaMViewDefaultText Value);

private:
  TVXVarnexaMViewDefaultText fColumn = vxdtFilename;
};

// ---- processing --------------------------------------------------------------------------------

// The family base of the processing actions: they edit the current image
// through the grid's Proc and may write it back to its file.
class VARNEXA_API TVarnexaMViewProcAction : public TBaseVarnexaMViewAction {
public:
  explicit TVarnexaMViewProcAction(TComponent* AOwner) : TBaseVarnexaMViewAction(AOwner) {}

  // After the edit, write the changed image back to its file.
  bool AutoSaveChanges() const noexcept { return fAutoSaveChanges; }
  void SetAutoSaveChanges(bool Value) noexcept { fAutoSaveChanges = Value; }
  // Told when writing back fails; without it the failure is dropped. A
  // write-back never raises.
  TVXAutoSaveErrorEvent OnAutoSaveError;

  // Usable, the current image has a file name, and the name is not one
  // frame of a multi-frame file ("::").
  bool CanAutoSaveChanges(TObject* Target);

protected:
  // The current image's file name, or empty.
  std::string GetCurrentFilename(TObject* Target);
  // The current file's extension is one of JPEG's.
  bool IsJpegFile(TObject* Target);
  // Writes the image as the grid holds it to its file with the image's I/O
  // parameters (JpegQuality above 0 replaces their JPEG quality first). A
  // grid that keeps reduced thumbnails is not written from a reduced copy:
  // that is reported as a failure and the file stays as it was.
  void DoAutoSave(TObject* Target, int32_t JpegQuality);
  // Turns or flips the JPEG file itself, without recompressing it.
  void DoLosslessSave(TObject* Target, uint8_t Transform);
  // A flip or turn: the Proc call, then the write-back (lossless for a
  // JPEG file), then the report.
  void executeGeometry(TObject* Target, uint8_t LosslessTransform, const std::function<void(TVarnexaProc*)>& Edit);
  // The processing previews dialog on Pages; after an applied dialog the
  // write-back with JpegQuality; then the report.
  void executePreviews(TObject* Target, TPreviewEffects Pages, int32_t JpegQuality);

  bool fAutoSaveChanges = false;

private:
  void reportAutoSaveError(TObject* Target, const std::string& Message);
};

class VARNEXA_API TVarnexaMViewDoAdjustPreviews : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewDoAdjustPreviews(TComponent* AOwner);
  TVarnexaMViewDoAdjustPreviews(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // Above 0: the JPEG quality of the write-back, left in the image's I/O
  // parameters; 0 keeps the image's own.
  int32_t OverrideJpegQuality() const noexcept { return fOverrideJpegQuality; }
  void SetOverrideJpegQuality(int32_t Value) noexcept { fOverrideJpegQuality = Value; }

protected:
  int32_t fOverrideJpegQuality = 0;
};

class VARNEXA_API TVarnexaMViewDoEffectPreviews : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewDoEffectPreviews(TComponent* AOwner);
  TVarnexaMViewDoEffectPreviews(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // Above 0: the JPEG quality of the write-back, left in the image's I/O
  // parameters; 0 keeps the image's own.
  int32_t OverrideJpegQuality() const noexcept { return fOverrideJpegQuality; }
  void SetOverrideJpegQuality(int32_t Value) noexcept { fOverrideJpegQuality = Value; }

protected:
  int32_t fOverrideJpegQuality = 0;
};

class VARNEXA_API TVarnexaMViewDoEditPreviews : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewDoEditPreviews(TComponent* AOwner);
  TVarnexaMViewDoEditPreviews(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // Above 0: the JPEG quality of the write-back, left in the image's I/O
  // parameters; 0 keeps the image's own.
  int32_t OverrideJpegQuality() const noexcept { return fOverrideJpegQuality; }
  void SetOverrideJpegQuality(int32_t Value) noexcept { fOverrideJpegQuality = Value; }

protected:
  int32_t fOverrideJpegQuality = 0;
};

// The flips and quarter turns; a JPEG file is written back losslessly.
class VARNEXA_API TVarnexaMViewFlipHorizontal : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewFlipHorizontal(TComponent* AOwner);
  TVarnexaMViewFlipHorizontal(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaMViewFlipVertical : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewFlipVertical(TComponent* AOwner);
  TVarnexaMViewFlipVertical(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaMViewRotateRight : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewRotateRight(TComponent* AOwner);
  TVarnexaMViewRotateRight(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaMViewRotateLeft : public TVarnexaMViewProcAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewRotateLeft(TComponent* AOwner);
  TVarnexaMViewRotateLeft(TComponent* AOwner, bool AutoSaveChanges);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// ---- display styles ----------------------------------------------------------------------------

// The family base of the style actions: radio items that put the grid into
// one style (and zoom). The legacy texts, gaps, bold-name, icon and size
// settings are stored for the application only; the members publish the
// ones that apply to them.
class VARNEXA_API TVarnexaMViewBaseStyleAction : public TBaseVarnexaMViewAction {
public:
  explicit TVarnexaMViewBaseStyleAction(TComponent* AOwner);
  void ExecuteTarget(TObject* Target) override;
  // Checked: the grid's style is this action's; for the two flat styles,
  // zoom 100 exactly for the one whose zoom is 100, above 100 for the other.
  void UpdateTarget(TObject* Target) override;

  // Switch the grid's own AutoAdjustStyle on when executing.
  bool AutoAdjustStyle() const noexcept { return fAutoAdjustStyle; }
  void SetAutoAdjustStyle(bool Value) noexcept { fAutoAdjustStyle = Value; }

protected:
  TVXVarnexaMViewDefaultText TopText() const noexcept { return fLegacyTopText; }
  void SetTopText(TVXVarnexaMViewDefaultText Value) noexcept { fLegacyTopText = Value; }
  TVXVarnexaMViewDefaultText InfoText() const noexcept { return fLegacyInfoText; }
  void SetInfoText(TVXVarnexaMViewDefaultText Value) noexcept { fLegacyInfoText = Value; }
  TVXVarnexaMViewDefaultText BottomText() const noexcept { return fLegacyBottomText; }
  void SetBottomText(TVXVarnexaMViewDefaultText Value) noexcept { fLegacyBottomText = Value; }
  bool FixGaps() const noexcept { return fLegacyFixGaps; }
  void SetFixGaps(bool Value) noexcept { fLegacyFixGaps = Value; }
  bool BoldFilename() const noexcept { return fLegacyBoldFilename; }
  void SetBoldFilename(bool Value) noexcept { fLegacyBoldFilename = Value; }
  bool ShowIconsOnly() const noexcept { return fLegacyShowIconsOnly; }
  void SetShowIconsOnly(bool Value) noexcept { fLegacyShowIconsOnly = Value; }
  int32_t ThumbnailSize() const noexcept { return fLegacyThumbnailSize; }
  void SetThumbnailSize(int32_t Value) noexcept { fLegacyThumbnailSize = Value; }
  // The grid zoom in percent applied on executing; 0 or less keeps it.
  double ThumbnailZoom() const noexcept { return fThumbnailZoom; }
  void SetThumbnailZoom(double Value) noexcept { fThumbnailZoom = Value; }

  TVXVarnexaMViewDefaultText fLegacyTopText = vxdtNone;
  TVXVarnexaMViewDefaultText fLegacyInfoText = vxdtNone;
  TVXVarnexaMViewDefaultText fLegacyBottomText = vxdtFilename;
  bool fLegacyFixGaps = false;
  bool fLegacyBoldFilename = true;
  bool fLegacyShowIconsOnly = true;
  int32_t fLegacyThumbnailSize = 24;
  TVXMStyle fStyle = vxmsFlat;
  double fThumbnailZoom = 0;
  bool fAutoAdjustStyle = true;
};

class VARNEXA_API TVarnexaMViewStyleShowThumbs : public TVarnexaMViewBaseStyleAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewStyleShowThumbs(TComponent* AOwner);
  void UpdateLanguage() override;
  using TVarnexaMViewBaseStyleAction::BottomText;
  using TVarnexaMViewBaseStyleAction::FixGaps;
  using TVarnexaMViewBaseStyleAction::InfoText;
  using TVarnexaMViewBaseStyleAction::SetBottomText;
  using TVarnexaMViewBaseStyleAction::SetFixGaps;
  using TVarnexaMViewBaseStyleAction::SetInfoText;
  using TVarnexaMViewBaseStyleAction::SetTopText;
  using TVarnexaMViewBaseStyleAction::TopText;
};

class VARNEXA_API TVarnexaMViewStyleShowLargeThumbs : public TVarnexaMViewBaseStyleAction,
                                                      public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewStyleShowLargeThumbs(TComponent* AOwner);
  void UpdateLanguage() override;
  using TVarnexaMViewBaseStyleAction::BottomText;
  using TVarnexaMViewBaseStyleAction::FixGaps;
  using TVarnexaMViewBaseStyleAction::InfoText;
  using TVarnexaMViewBaseStyleAction::SetBottomText;
  using TVarnexaMViewBaseStyleAction::SetFixGaps;
  using TVarnexaMViewBaseStyleAction::SetInfoText;
  using TVarnexaMViewBaseStyleAction::SetThumbnailZoom;
  using TVarnexaMViewBaseStyleAction::SetTopText;
  using TVarnexaMViewBaseStyleAction::ThumbnailZoom;
  using TVarnexaMViewBaseStyleAction::TopText;
};

class VARNEXA_API TVarnexaMViewStyleShowDetails : public TVarnexaMViewBaseStyleAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewStyleShowDetails(TComponent* AOwner);
  void UpdateLanguage() override;
  using TVarnexaMViewBaseStyleAction::BoldFilename;
  using TVarnexaMViewBaseStyleAction::BottomText;
  using TVarnexaMViewBaseStyleAction::FixGaps;
  using TVarnexaMViewBaseStyleAction::InfoText;
  using TVarnexaMViewBaseStyleAction::SetBoldFilename;
  using TVarnexaMViewBaseStyleAction::SetBottomText;
  using TVarnexaMViewBaseStyleAction::SetFixGaps;
  using TVarnexaMViewBaseStyleAction::SetInfoText;
  using TVarnexaMViewBaseStyleAction::SetThumbnailZoom;
  using TVarnexaMViewBaseStyleAction::SetTopText;
  using TVarnexaMViewBaseStyleAction::ThumbnailZoom;
  using TVarnexaMViewBaseStyleAction::TopText;
};

class VARNEXA_API TVarnexaMViewStyleShowColumns : public TVarnexaMViewBaseStyleAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewStyleShowColumns(TComponent* AOwner);
  void UpdateLanguage() override;
  using TVarnexaMViewBaseStyleAction::BottomText;
  using TVarnexaMViewBaseStyleAction::FixGaps;
  using TVarnexaMViewBaseStyleAction::InfoText;
  using TVarnexaMViewBaseStyleAction::SetBottomText;
  using TVarnexaMViewBaseStyleAction::SetFixGaps;
  using TVarnexaMViewBaseStyleAction::SetInfoText;
  using TVarnexaMViewBaseStyleAction::SetShowIconsOnly;
  using TVarnexaMViewBaseStyleAction::SetThumbnailSize;
  using TVarnexaMViewBaseStyleAction::SetTopText;
  using TVarnexaMViewBaseStyleAction::ShowIconsOnly;
  using TVarnexaMViewBaseStyleAction::ThumbnailSize;
  using TVarnexaMViewBaseStyleAction::TopText;
};

class VARNEXA_API TVarnexaMViewStyleShowFileList : public TVarnexaMViewBaseStyleAction,
                                                   public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewStyleShowFileList(TComponent* AOwner);
  void UpdateLanguage() override;
  // The one text of the list, kept in the bottom-text setting.
  TVXVarnexaMViewDefaultText Text() const noexcept { return fLegacyBottomText; }
  void SetText(TVXVarnexaMViewDefaultText Value) noexcept { fLegacyBottomText = Value; }
  using TVarnexaMViewBaseStyleAction::FixGaps;
  using TVarnexaMViewBaseStyleAction::SetFixGaps;
  using TVarnexaMViewBaseStyleAction::SetShowIconsOnly;
  using TVarnexaMViewBaseStyleAction::SetThumbnailSize;
  using TVarnexaMViewBaseStyleAction::ShowIconsOnly;
  using TVarnexaMViewBaseStyleAction::ThumbnailSize;
};

// ---- sorting -----------------------------------------------------------------------------------

// The family base of the sort actions: radio items choosing the sort key;
// the direction and the case rule of the last sort stay.
class VARNEXA_API TVarnexaMViewBaseSortAction : public TBaseVarnexaMViewAction {
public:
  explicit TVarnexaMViewBaseSortAction(TComponent* AOwner);
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

protected:
  // Caption := the key's word, Hint := "Sort by" that word.
  void setSortTexts(TMsgLanguageWords Caption);

  TVXVarnexaMViewSortBy fSortBy = vxsbNone;
};

class VARNEXA_API TVarnexaMViewSortByFilename : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByFilename(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaMViewSortByFileType : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByFileType(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaMViewSortByFileSize : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByFileSize(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaMViewSortByCreateDate : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByCreateDate(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaMViewSortByEditDate : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByEditDate(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaMViewSortByImageSize : public TVarnexaMViewBaseSortAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaMViewSortByImageSize(TComponent* AOwner);
  void UpdateLanguage() override;
};

}  // namespace varnexa
