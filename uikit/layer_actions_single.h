#pragma once
// Ready-made actions on one layer of a single-image viewer (the first
// selected layer, or the current one when none is selected) or on the
// selected layers: loading an image into an image layer, editing layer text,
// turning, converting to an image layer, renaming, a line's label, border
// and fill, a line's curvature and the layer property dialog.
//
// Each records its undo step in one fixed way: inside the
// BeginAutoUndoByCode / EndAutoUndoByCode bracket around a viewer
// operation, through the viewer's LayersSetPropertiesEx with the user-undo
// option, or by SaveLayerUndo before it changes the layers itself.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "uikit/view_action_base.h"

namespace varnexa {

// Picks an image file and loads it into the image layer.
class VARNEXA_API TVXImageLayerExecuteOpenDialog : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXImageLayerExecuteOpenDialog(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// Edits the text of a text layer or the label of a line layer, in place or
// (as the two settings choose) in an input box.
class VARNEXA_API TVXLayerEditText : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerEditText(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

  bool UseDialogForLineLayers() const noexcept { return fUseDialogForLineLayers; }
  void SetUseDialogForLineLayers(bool Value) noexcept { fUseDialogForLineLayers = Value; }
  // Used only for text layers without formatting.
  bool UseDialogForTextLayers() const noexcept { return fUseDialogForTextLayers; }
  void SetUseDialogForTextLayers(bool Value) noexcept { fUseDialogForTextLayers = Value; }

private:
  bool fUseDialogForLineLayers = true;
  bool fUseDialogForTextLayers = false;
};

// Turns the selected layers by RotateDegrees counter-clockwise.
class VARNEXA_API TVXLayerRotateLeft : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerRotateLeft(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  int32_t RotateDegrees() const noexcept { return fRotateDegrees; }
  void SetRotateDegrees(int32_t Value) noexcept { fRotateDegrees = Value; }

private:
  int32_t fRotateDegrees = 45;
};

// Turns the selected layers by RotateDegrees clockwise.
class VARNEXA_API TVXLayerRotateRight : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerRotateRight(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  int32_t RotateDegrees() const noexcept { return fRotateDegrees; }
  void SetRotateDegrees(int32_t Value) noexcept { fRotateDegrees = Value; }

private:
  int32_t fRotateDegrees = 45;
};

// Converts the selected layers into image layers (image layers too while
// ConvertImages is on: their turn is baked into the pixels).
class VARNEXA_API TVXLayerConvertToImageLayer : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerConvertToImageLayer(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  double QualityFactor() const noexcept { return fQualityFactor; }
  void SetQualityFactor(double Value) noexcept { fQualityFactor = Value; }
  bool CropAlpha() const noexcept { return fCropAlpha; }
  void SetCropAlpha(bool Value) noexcept { fCropAlpha = Value; }
  bool ConvertImages() const noexcept { return fConvertImages; }
  void SetConvertImages(bool Value) noexcept { fConvertImages = Value; }

private:
  double fQualityFactor = 2.0;
  bool fCropAlpha = true;
  bool fConvertImages = true;
};

// Asks for a new name of the current layer.
class VARNEXA_API TVXLayerRename : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerRename(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

// A toggle: shows the labels of the selected line layers, or hides them.
class VARNEXA_API TVXLineLayerShowLabel : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLineLayerShowLabel(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// A toggle: takes the border of the selected layers away, or asks for a
// colour and gives them a border of BorderWidth pixels.
class VARNEXA_API TVXLayerBorder : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerBorder(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  int32_t BorderWidth() const noexcept { return fBorderWidth; }
  void SetBorderWidth(int32_t Value) noexcept { fBorderWidth = Value; }

private:
  int32_t fBorderWidth = 2;
};

// Steps the border width by one from a tool button (up in its upper half,
// down in its lower); from a menu or with Shift it asks for the width.
class VARNEXA_API TVXLayerBorderWidth : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerBorderWidth(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// A toggle: takes the fill of the selected layers away, or asks for a
// colour (starting from white) and fills them with it.
class VARNEXA_API TVXLayerFill : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayerFill(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

// Bends the selected lines more (the reciprocal of their Curve grows by
// AdjustAmount). Visible only while the first selected layer is a line.
class VARNEXA_API TVXLineLayerIncreaseCurve : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLineLayerIncreaseCurve(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  double AdjustAmount() const noexcept { return fAdjustAmount; }
  void SetAdjustAmount(double Value) noexcept { fAdjustAmount = Value; }

private:
  double fAdjustAmount = 0.2;
};

// Bends the selected lines the other way (the reciprocal of their Curve
// shrinks by AdjustAmount).
class VARNEXA_API TVXLineLayerDecreaseCurve : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLineLayerDecreaseCurve(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  double AdjustAmount() const noexcept { return fAdjustAmount; }
  void SetAdjustAmount(double Value) noexcept { fAdjustAmount = Value; }

private:
  double fAdjustAmount = 0.2;
};

// The layer property dialog for the selected layers.
class VARNEXA_API TVarnexaViewLayersShowPropertiesDialog : public TBaseVarnexaViewAction,
                                                           public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersShowPropertiesDialog(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
};

}  // namespace varnexa
