/*
 * Declares a family of command objects that share one shape: a constructor taking the owner
 * component, UpdateLanguage for the texts, and ExecuteTarget for the work on the target passed in.
 * Classes whose state depends on the viewer also override UpdateTarget; the others add nothing to
 * what the base does there. Settings are plain private fields with in-class defaults, changed
 * through inline setters that only store the value, so a new setting shows its effect at a later
 * execute or update. The file actions also keep the name of the last file they handled, readable
 * from outside but with no public setter.
 */
#pragma once
// The ready-made commands of the single-image viewer: selection and zoom,
// one-click processing and the processing-preview dialogs, clipboard, undo
// and redo, opening, saving and printing a file, and moving through the
// frames of a multi-frame file. Each follows the member pattern of
// view_action_base.h; the processing and clipboard actions work through the
// viewer's Proc, the file actions through its IO.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "io/print_preview_params.h"
#include "platform/rtl/export.h"
#include "procfront/proc_component.h"
#include "uikit/view_action_base.h"

namespace varnexa {

// ---- selection and zoom ------------------------------------------------------------------------

class VARNEXA_API TVarnexaViewDeselect : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // Marked explicit, as in the classes below, so that a bare TComponent pointer never turns
  // silently into a new action.
  explicit TVarnexaViewDeselect(TComponent* AOwner);
  // Takes no argument, so the implementation has to find the language in force by itself.
  void UpdateLanguage() override;
  // The target arrives as a plain TObject, so the implementation must get from it to the viewer
  // before it can act; the signature does not promise a viewer.
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewInvertSelection : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewInvertSelection(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// A toggle: checked while the viewer shows the image at 100 %; executed
// there it fits the image into the window (small images not stretched).
class VARNEXA_API TVarnexaViewZoomFullSize : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // The action stores no toggle flag. Its checked state stands for the zoom the viewer has now, so
  // a zoom made by other means is also reflected once the action is updated.
  explicit TVarnexaViewZoomFullSize(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Keeps the check mark in step with the viewer: at 100 % it is checked, at 50 %, for example, it
  // is not.
  void UpdateTarget(TObject* Target) override;
};

// Has no step or limit setting, so the amount of zoom cannot be tuned per action. The same holds
// for TVarnexaViewZoomOut.
class VARNEXA_API TVarnexaViewZoomIn : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewZoomIn(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewZoomOut : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewZoomOut(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// ---- image processing --------------------------------------------------------------------------

class VARNEXA_API TVarnexaViewDoAdjustPreviews : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // This class and the two preview actions after it have no settings. Which preview dialog appears
  // is decided by the choice of class, so a form that offers all three needs three actions.
  explicit TVarnexaViewDoAdjustPreviews(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewDoEffectPreviews : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewDoEffectPreviews(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewDoEditPreviews : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewDoEditPreviews(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// A one-click command: there is no field to set before ExecuteTarget, and two instances differ
// only in what the base class holds.
class VARNEXA_API TVarnexaViewConvertToGray : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewConvertToGray(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewHistAutoEqualize : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewHistAutoEqualize(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewNegative : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewNegative(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewAutoSharp : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewAutoSharp(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // The accessors neither clamp nor convert: SetIntensity(200) makes Intensity() return 200.
  // Callers should pass values that the processing accepts.
  int32_t Intensity() const noexcept { return fIntensity; }
  void SetIntensity(int32_t Value) noexcept { fIntensity = Value; }
  double Rate() const noexcept { return fRate; }
  void SetRate(double Value) noexcept { fRate = Value; }

private:
  // Intensity is a whole number while the rate is fractional. An action that is never configured
  // runs with this pair, 68 and 0.035, so changing a default changes every such action.
  int32_t fIntensity = 68;
  double fRate = 0.035;
};

class VARNEXA_API TVarnexaViewAutoImageEnhance : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewAutoImageEnhance(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // The four parameters are independent here: setting one never adjusts another, and each is
  // stored exactly as given. Set them before the action is executed.
  int32_t SubsampledSize() const noexcept { return fSubsampledSize; }
  void SetSubsampledSize(int32_t Value) noexcept { fSubsampledSize = Value; }
  int32_t Slope() const noexcept { return fSlope; }
  void SetSlope(int32_t Value) noexcept { fSlope = Value; }
  int32_t Cut() const noexcept { return fCut; }
  void SetCut(int32_t Value) noexcept { fCut = Value; }
  int32_t Neighbour() const noexcept { return fNeighbour; }
  void SetNeighbour(int32_t Value) noexcept { fNeighbour = Value; }

private:
  // Defaults of a fresh action. As they are in-class initialisers, a constructor that does not
  // mention them keeps these values.
  int32_t fSubsampledSize = 60;
  int32_t fSlope = 20;
  int32_t fCut = 25;
  int32_t fNeighbour = 2;
};

// The direction is part of the class rather than a setting, which is why flipping and rotating
// take four classes and not two with a parameter.
class VARNEXA_API TVarnexaViewFlipHorizontal : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewFlipHorizontal(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewFlipVertical : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewFlipVertical(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewRotateRight : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewRotateRight(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewRotateLeft : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewRotateLeft(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// Crops to the selection and removes it; without a selection it does
// nothing.
class VARNEXA_API TVarnexaViewCrop : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // UpdateTarget is not overridden here, so the check for a selection belongs to ExecuteTarget;
  // this class adds no disabling of its own when nothing is selected.
  explicit TVarnexaViewCrop(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// ---- clipboard and undo ------------------------------------------------------------------------

class VARNEXA_API TVarnexaViewCutToClipboard : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewCutToClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Cut, copy and paste each override this, since whether they can run may change between two
  // updates without the action being touched.
  void UpdateTarget(TObject* Target) override;

  // The source is chosen per action, so one form can hold several cut actions with different
  // sources. The setter does not refresh the action.
  TVXCopyPasteType CutSource() const noexcept { return fCutSource; }
  void SetCutSource(TVXCopyPasteType Value) noexcept { fCutSource = Value; }

private:
  // Cut, copy and paste all start at vxcpAuto, and each keeps its own value: changing the cut
  // source leaves the copy source and the paste destination alone.
  TVXCopyPasteType fCutSource = vxcpAuto;
};

class VARNEXA_API TVarnexaViewCopyToClipboard : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewCopyToClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  TVXCopyPasteType CopySource() const noexcept { return fCopySource; }
  void SetCopySource(TVXCopyPasteType Value) noexcept { fCopySource = Value; }

private:
  TVXCopyPasteType fCopySource = vxcpAuto;
};

class VARNEXA_API TVarnexaViewPasteFromClipboard : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewPasteFromClipboard(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  // Here the same enumeration names where the pasted image goes, while in the cut and copy actions
  // it names where the image is taken from.
  TVXCopyPasteType PasteDest() const noexcept { return fPasteDest; }
  void SetPasteDest(TVXCopyPasteType Value) noexcept { fPasteDest = Value; }

private:
  TVXCopyPasteType fPasteDest = vxcpAuto;
};

// With ShowUndoAction the caption names the step Undo would take back, at
// every update.
class VARNEXA_API TVarnexaViewUndo : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewUndo(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // The caption is renewed here because the step to be undone changes with each edit. Whatever is
  // set as caption by hand can therefore be replaced while ShowUndoAction is on.
  void UpdateTarget(TObject* Target) override;

  bool ShowUndoAction() const noexcept { return fShowUndoAction; }
  // Only stores the flag; the caption follows at the next UpdateTarget, not at this call.
  void SetShowUndoAction(bool Value) noexcept { fShowUndoAction = Value; }

private:
  bool fShowUndoAction = false;
};

class VARNEXA_API TVarnexaViewRedo : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewRedo(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  bool ShowRedoAction() const noexcept { return fShowRedoAction; }
  void SetShowRedoAction(bool Value) noexcept { fShowRedoAction = Value; }

private:
  // Off by default like fShowUndoAction, but a separate flag: switching one on does not affect the
  // other.
  bool fShowRedoAction = false;
};

// ---- file and frames ---------------------------------------------------------------------------

// Asks for an image file and loads it. A load that fails keeps the undo
// and redo lists and Filename.
class VARNEXA_API TVarnexaViewPromptToOpen : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewPromptToOpen(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // Returns a reference to the member, so a caller that needs the old title after SetDialogTitle
  // must copy it first.
  const std::string& DialogTitle() const noexcept { return fDialogTitle; }
  // Not noexcept, unlike the integer setters, because copying a string may allocate and so may
  // throw.
  void SetDialogTitle(const std::string& Value) { fDialogTitle = Value; }
  int32_t DefaultFilter() const noexcept { return fDefaultFilter; }
  void SetDefaultFilter(int32_t Value) noexcept { fDefaultFilter = Value; }
  int32_t LimitToFileType() const noexcept { return fLimitToFileType; }
  void SetLimitToFileType(int32_t Value) noexcept { fLimitToFileType = Value; }
  // The file last opened through the action.
  const std::string& Filename() const noexcept { return fFilename; }

private:
  std::string fDialogTitle;
  // Both filter fields start at -1, so ExecuteTarget has to cope with that value as well as with
  // any number an owner sets.
  int32_t fDefaultFilter = -1;
  int32_t fLimitToFileType = -1;
  // Empty until a load succeeds. After opening A and then failing on B it still names A, so it is
  // no sign that the latest attempt worked.
  std::string fFilename;
};

// Saves under the image's file name, asking for one when it has none. A
// save that fails (raises or leaves the IO aborting) keeps the image
// modified and Filename as it was.
class VARNEXA_API TVarnexaViewSave : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  // On by default. As a failed save leaves the image modified, this setting does not stand in the
  // way of a second try.
  bool EnableOnlyWhenChanged() const noexcept { return fEnableOnlyWhenChanged; }
  void SetEnableOnlyWhenChanged(bool Value) noexcept { fEnableOnlyWhenChanged = Value; }
  // Refers to the live member: a reference kept across another successful save reads the new name,
  // not the old one.
  const std::string& Filename() const noexcept { return fFilename; }

private:
  bool fEnableOnlyWhenChanged = true;
  std::string fFilename;
};

// Asks for a file name and saves there; failures as for TVarnexaViewSave.
class VARNEXA_API TVarnexaViewPromptToSave : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  // Carries the dialog settings that TVarnexaViewSave lacks, though that action may also ask for a
  // name. Settings made here do not reach the other action.
  explicit TVarnexaViewPromptToSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  const std::string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::string& Value) { fDialogTitle = Value; }
  int32_t DefaultFilter() const noexcept { return fDefaultFilter; }
  void SetDefaultFilter(int32_t Value) noexcept { fDefaultFilter = Value; }
  int32_t LimitToFileType() const noexcept { return fLimitToFileType; }
  void SetLimitToFileType(int32_t Value) noexcept { fLimitToFileType = Value; }
  const std::string& Filename() const noexcept { return fFilename; }

private:
  std::string fDialogTitle;
  int32_t fDefaultFilter = -1;
  int32_t fLimitToFileType = -1;
  // Separate from the Filename of the open and save actions; a file saved through this action does
  // not change theirs.
  std::string fFilename;
};

class VARNEXA_API TVarnexaViewDoPrintPreviewDialog : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewDoPrintPreviewDialog(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  // Selects the kind of dialog for the next execution; a dialog already on screen is not touched
  // by the setter.
  TVXDialogType DialogType() const noexcept { return fDialogType; }
  void SetDialogType(TVXDialogType Value) noexcept { fDialogType = Value; }
  const std::string& PrintTitle() const noexcept { return fPrintTitle; }
  void SetPrintTitle(const std::string& Value) { fPrintTitle = Value; }

private:
  TVXDialogType fDialogType = vxdtDialog;
  // Empty unless the owner sets it, so ExecuteTarget must handle an empty title.
  std::string fPrintTitle;
};

// The four seek actions keep no frame index of their own. The position has to be read from outside
// the action at each call, so moves made by other means cannot leave a stale copy here.
class VARNEXA_API TVarnexaViewSeekFirst : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSeekFirst(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Overridden in all four seek actions because whether a move makes sense depends on the current
  // frame and the frame count, which change as files are opened and frames are passed.
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewSeekPrior : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSeekPrior(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewSeekNext : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSeekNext(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewSeekLast : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSeekLast(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

}  // namespace varnexa
