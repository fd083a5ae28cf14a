#pragma once
// The layer actions that change properties of the selected layers of a
// single-image viewer. The property family writes one layer property key
// to every selected layer through the viewer's LayersSetPropertiesEx (one
// undo step under the automatic undo of user changes); its value is
// computed from the first selected layer alone. The text family changes
// the font, colour, size, style and alignment of the selected text and
// line layers, after an undo step saved through SaveLayerUndo.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "layers/layer_types.h"
#include "platform/rtl/export.h"
#include "uikit/view_action_base.h"

namespace varnexa {

// ---- the property family -----------------------------------------------------------------------

// Requires a selected layer. Toggles show whether the first selected layer
// has the property; a disabled action keeps its last Checked.
class VARNEXA_API TVXLayersSetPropertiesAction : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayersSetPropertiesAction(TComponent* AOwner);
  void UpdateLanguage() override {}
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

protected:
  // The layer property key the action writes, and the caption of its undo
  // step (the caption word, set by each member's UpdateLanguage).
  std::string fLayerProp;
  std::string fUndoMessage;

private:
  bool LayerPropChecked(TObject* Target);
  // The next line-end shape as decimal text: Wanted toggled against none
  // (none against the arrow), or with Wanted below 0 the shape after
  // Current, none after the last.
  static std::string NextLineEndShapeText(int32_t Current, int32_t Wanted);
};

class VARNEXA_API TVXLayerFlipHorz : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLayerFlipHorz(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerFlipVert : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLayerFlipVert(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerSizeToFit : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLayerSizeToFit(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXImageLayerRestoreSize : public TVXLayersSetPropertiesAction {
public:
  explicit TVXImageLayerRestoreSize(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerRestoreAspectRatio : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLayerRestoreAspectRatio(TComponent* AOwner);
  void UpdateLanguage() override;
  // True: the layer kind's preferred aspect ratio; false: the original one.
  bool PreferredOnly() const;
  void SetPreferredOnly(bool Value);
};

class VARNEXA_API TVXPolylineLayerPolylineClosed : public TVXLayersSetPropertiesAction {
public:
  explicit TVXPolylineLayerPolylineClosed(TComponent* AOwner);
  void UpdateLanguage() override;
};

// Shape -1 (the default) steps through the eight line-end shapes; a shape
// of its own toggles between that shape and none.
class VARNEXA_API TVXLineLayerStartShape : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLineLayerStartShape(TComponent* AOwner);
  void UpdateLanguage() override;
  int32_t Shape() const noexcept { return fShape; }
  void SetShape(int32_t Value) noexcept { fShape = Value; }

private:
  friend class TVXLayersSetPropertiesAction;
  int32_t fShape = -1;
};

class VARNEXA_API TVXLineLayerEndShape : public TVXLayersSetPropertiesAction {
public:
  explicit TVXLineLayerEndShape(TComponent* AOwner);
  void UpdateLanguage() override;
  int32_t Shape() const noexcept { return fShape; }
  void SetShape(int32_t Value) noexcept { fShape = Value; }

private:
  friend class TVXLayersSetPropertiesAction;
  int32_t fShape = -1;
};

class VARNEXA_API TVXAngleLayerInvertAngle : public TVXLayersSetPropertiesAction {
public:
  explicit TVXAngleLayerInvertAngle(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXAngleLayerIncreaseAngle : public TVXLayersSetPropertiesAction {
public:
  explicit TVXAngleLayerIncreaseAngle(TComponent* AOwner);
  void UpdateLanguage() override;
  // Degrees added per execution.
  int32_t Step() const noexcept { return fStep; }
  void SetStep(int32_t Value) noexcept { fStep = Value; }

private:
  friend class TVXLayersSetPropertiesAction;
  int32_t fStep = 5;
};

class VARNEXA_API TVXAngleLayerDecreaseAngle : public TVXLayersSetPropertiesAction {
public:
  explicit TVXAngleLayerDecreaseAngle(TComponent* AOwner);
  void UpdateLanguage() override;
  int32_t Step() const noexcept { return fStep; }
  void SetStep(int32_t Value) noexcept { fStep = Value; }

private:
  friend class TVXLayersSetPropertiesAction;
  int32_t fStep = 5;
};

// ---- the text family ---------------------------------------------------------------------------

// Enabled while the current layer supports text editing. Style and
// alignment toggles show the current layer's font style or alignment.
class VARNEXA_API TVXLayersSetTextPropertiesAction : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVXLayersSetTextPropertiesAction(TComponent* AOwner);
  void UpdateLanguage() override {}
  void ExecuteTarget(TObject* Target) override;
  void UpdateTarget(TObject* Target) override;

protected:
  TVXTextAdjustment fAdjustment = vxtaSetFontSize;
  // The font-size step, the alignment or the font style, as fAdjustment
  // needs.
  int32_t fValue = 0;
};

class VARNEXA_API TVXLayerFontSelect : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontSelect(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerFontColorSelect : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontColorSelect(TComponent* AOwner);
  void UpdateLanguage() override;
};

// From the upper half of a toolbar button one point larger, from the lower
// half one smaller; from a menu item or with Shift held it asks.
class VARNEXA_API TVXLayerFontSize : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontSize(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerFontBold : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontBold(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerFontItalic : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontItalic(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerFontUnderline : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerFontUnderline(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerTextAlignLeft : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerTextAlignLeft(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerTextAlignRight : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerTextAlignRight(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVXLayerTextAlignCenter : public TVXLayersSetTextPropertiesAction {
public:
  explicit TVXLayerTextAlignCenter(TComponent* AOwner);
  void UpdateLanguage() override;
};

}  // namespace varnexa
