#pragma once
// The layer actions that add layers and work on the layer list of a
// single-image viewer: the adding family (a new layer of a fixed kind
// directly above the current one), merging, removing, reordering,
// selecting and grouping layers, opening and saving the layered image, and
// cropping the background to the selected layers. Each follows the member
// pattern of view_action_base.h; the list changes are recorded for undo
// either inside the BeginAutoUndoByCode / EndAutoUndoByCode bracket or by
// the viewer call itself, as each action states.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "layers/layer_types.h"
#include "platform/rtl/export.h"
#include "uikit/view_action_base.h"

namespace varnexa {

// ---- adding layers -----------------------------------------------------------------------------

// Inserts a new layer of LayerKind directly above the current layer (or,
// with UseNewLayerDialog, through the viewer's new-layer dialog). An image
// layer asks for its file first when the viewer's layer options hold
// loAutoPromptForImage; cancelling that prompt adds nothing.
class VARNEXA_API TVarnexaViewLayersAdd : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAdd(TComponent* AOwner);
  // One for the whole family: the hint is shared, the caption names the
  // kind (a plain TVarnexaViewLayersAdd says "New Layer").
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  TVXLayerKind LayerKind() const noexcept { return fLayerKind; }
  // Taken only by a plain TVarnexaViewLayersAdd: each descendant keeps the
  // kind of its constructor. The caption follows at the next
  // UpdateLanguage.
  void SetLayerKind(TVXLayerKind Value);
  bool UseNewLayerDialog() const noexcept { return fShowDialog; }
  void SetUseNewLayerDialog(bool Value) noexcept { fShowDialog = Value; }

protected:
  TVXLayerKind fLayerKind = vxlkImage;
  bool fShowDialog = false;
  TVXShape fShape = vxsEllipse;
  std::string fDefaultText;
};

class VARNEXA_API TVarnexaViewImageLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewImageLayersAdd(TComponent* AOwner);
};

class VARNEXA_API TVarnexaViewShapeLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewShapeLayersAdd(TComponent* AOwner);
  TVXShape Shape() const noexcept { return fShape; }
  void SetShape(TVXShape Value) noexcept { fShape = Value; }
};

class VARNEXA_API TVarnexaViewLineLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewLineLayersAdd(TComponent* AOwner);
};

class VARNEXA_API TVarnexaViewPolylineLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewPolylineLayersAdd(TComponent* AOwner);
};

class VARNEXA_API TVarnexaViewAngleLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewAngleLayersAdd(TComponent* AOwner);
};

class VARNEXA_API TVarnexaViewTextLayersAdd : public TVarnexaViewLayersAdd {
public:
  explicit TVarnexaViewTextLayersAdd(TComponent* AOwner);
  const std::string& DefaultText() const noexcept { return fDefaultText; }
  void SetDefaultText(const std::string& Value) { fDefaultText = Value; }
};

// ---- merging and removing ----------------------------------------------------------------------

class VARNEXA_API TVarnexaViewLayersMerge : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMerge(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersMergeToBackground : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMergeToBackground(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersMergeAll : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMergeAll(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// Removes the selected layers; the background stays.
class VARNEXA_API TVarnexaViewLayersRemoveCurrent : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersRemoveCurrent(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// ---- order -------------------------------------------------------------------------------------

// The four reorder actions move the selected layers through the viewer's
// LayersArrangeEx; a layer that is not an image layer, or any layer under
// loProtectBackground, never goes below index 1.
class VARNEXA_API TVarnexaViewLayersMoveSendToBack : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMoveSendToBack(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersMoveSendBackward : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMoveSendBackward(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersMoveBringForward : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMoveBringForward(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersMoveBringToFront : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMoveBringToFront(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// ---- selection and groups ----------------------------------------------------------------------

class VARNEXA_API TVarnexaViewLayersSelectAll : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersSelectAll(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersGroup : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersGroup(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

class VARNEXA_API TVarnexaViewLayersUngroup : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersUngroup(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;
};

// ---- the layered image's file ------------------------------------------------------------------

// Asks for an image (layered formats first) and loads it. A load that fails
// keeps the undo and redo lists and Filename.
class VARNEXA_API TVarnexaViewLayersPromptToOpen : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersPromptToOpen(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  const std::string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::string& Value) { fDialogTitle = Value; }
  // Offer the layered format alone.
  bool LockToVXN() const noexcept { return fLockToVXN; }
  void SetLockToVXN(bool Value) noexcept { fLockToVXN = Value; }
  // The file last opened through the action.
  const std::string& Filename() const noexcept { return fFilename; }

private:
  std::string fDialogTitle;
  bool fLockToVXN = false;
  std::string fFilename;
};

// Saves under the image's file name (asking for one when it has none). With
// AutoSaveMerged a stack of several layers going to a format that keeps no
// layers is saved merged. A save that fails keeps the image modified and
// Filename as it was.
class VARNEXA_API TVarnexaViewLayersSave : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  // Enabled only for an image with a file name (and, with
  // EnableOnlyWhenChanged, only while it is modified).
  void UpdateTarget(TObject* Target) override;

  bool EnableOnlyWhenChanged() const noexcept { return fEnableOnlyWhenChanged; }
  void SetEnableOnlyWhenChanged(bool Value) noexcept { fEnableOnlyWhenChanged = Value; }
  bool AutoSaveMerged() const noexcept { return fAutoSaveMerged; }
  void SetAutoSaveMerged(bool Value) noexcept { fAutoSaveMerged = Value; }
  const std::string& Filename() const noexcept { return fFilename; }

private:
  bool fEnableOnlyWhenChanged = true;
  bool fAutoSaveMerged = true;
  std::string fFilename;
};

// Asks for a file name every time, then saves as TVarnexaViewLayersSave.
class VARNEXA_API TVarnexaViewLayersPromptToSave : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersPromptToSave(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;

  const std::string& DialogTitle() const noexcept { return fDialogTitle; }
  void SetDialogTitle(const std::string& Value) { fDialogTitle = Value; }
  bool LockToVXN() const noexcept { return fLockToVXN; }
  void SetLockToVXN(bool Value) noexcept { fLockToVXN = Value; }
  bool AutoSaveMerged() const noexcept { return fAutoSaveMerged; }
  void SetAutoSaveMerged(bool Value) noexcept { fAutoSaveMerged = Value; }
  const std::string& Filename() const noexcept { return fFilename; }

private:
  std::string fDialogTitle;
  bool fLockToVXN = false;
  bool fAutoSaveMerged = true;
  std::string fFilename;
};

// ---- the background ----------------------------------------------------------------------------

// Crops (or enlarges) the background to the box of the selected layers.
class VARNEXA_API TVarnexaViewLayersCropBackground : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersCropBackground(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

  // The alpha of the background that an enlargement adds.
  int32_t FillAlpha() const noexcept { return fFillAlpha; }
  void SetFillAlpha(int32_t Value) noexcept { fFillAlpha = Value; }
  bool AllowReduce() const noexcept { return fAllowReduce; }
  void SetAllowReduce(bool Value) noexcept { fAllowReduce = Value; }
  bool AllowEnlarge() const noexcept { return fAllowEnlarge; }
  void SetAllowEnlarge(bool Value) noexcept { fAllowEnlarge = Value; }

private:
  int32_t fFillAlpha = 255;
  bool fAllowReduce = true;
  bool fAllowEnlarge = true;
};

}  // namespace varnexa
