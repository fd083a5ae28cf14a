#pragma once
// The ready-made tool actions of the single-image viewer: the mouse modes
// (selection, zoom and scroll, fill, colour picker, measuring) as radio
// choices, the painting and retouch brushes, the clone brush and free
// rotation as toggles that put the viewer back into its former modes when
// switched off, the colour prompt that feeds the tools and layers, and the
// brush-size stepper. Each follows the member pattern of view_action_base.h.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "uikit/view_action_base.h"
#include "viewer/brush_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/varnexa_view_types.h"
#include "viewer/view_types.h"

namespace varnexa {

// ---- mouse modes -------------------------------------------------------------------------------

// Switches one mouse mode of the viewer on or off; checked while the viewer
// has the mode, also while the viewer is disabled. Switching a mode on
// keeps the modes that combine with any tool (zoom, moving scroll, smooth
// zoom) unless Exclusive; switching the last mode off leaves zoom and
// scroll on rather than no mode at all. A member whose mode is miZoom
// stands for the pair zoom and scroll.
class VARNEXA_API TVarnexaViewMouseInteract : public TBaseVarnexaViewAction {
public:
  explicit TVarnexaViewMouseInteract(TComponent* AOwner);

  // Switching the mode on clears every other mouse mode, the layer modes
  // included.
  bool Exclusive() const noexcept { return fExclusive; }
  void SetExclusive(bool Value) noexcept { fExclusive = Value; }

  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

protected:
  TVXMouseInteractItems fMouseInteract = miZoom;

private:
  bool isOn(TVarnexaView* View) const;

  bool fExclusive = false;
};

class VARNEXA_API TVarnexaViewMouseSelect : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseSelect(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseSelectCircle : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseSelectCircle(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseSelectLasso : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseSelectLasso(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseSelectMagicWand : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseSelectMagicWand(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseSelectPolygon : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseSelectPolygon(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseZoomAndScroll : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseZoomAndScroll(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewColorFillTool : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewColorFillTool(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseColorPicker : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseColorPicker(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseMeasureLength : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseMeasureLength(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseMeasureRect : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseMeasureRect(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseMeasureEllipse : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseMeasureEllipse(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewMouseMeasureAngle : public TVarnexaViewMouseInteract, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseMeasureAngle(TComponent* AOwner);
  void UpdateLanguage() override;
};

// ---- painting brushes --------------------------------------------------------------------------

// A toggle that gives the viewer's brush tool its fill, shape and (for the
// erasers) opacity and puts the viewer into the brush mode alone; executed
// while checked it restores the modes saved when it was switched on.
// Checked while the viewer is in the brush mode alone with this fill and
// shape, so of the brushes on one viewer at most one is checked.
class VARNEXA_API TVarnexaViewBaseBrushTool : public TBaseVarnexaViewAction {
public:
  explicit TVarnexaViewBaseBrushTool(TComponent* AOwner);

  // Caption and hint by the fill kind; other fills keep the words they have.
  void UpdateLanguage();
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

protected:
  TVXMouseInteractGeneral fWasMouseInteract{miZoom};
  TVXMouseInteractLayers fWasMouseInteractLayers;
  TVXCursorShape fBrushShape = vxcsCircle;
  TVXBrushFill fBrushFill = vxbfSolid;
  // Percent.
  int32_t fEraserOpacity = 0;
};

class VARNEXA_API TVarnexaViewBrushTool : public TVarnexaViewBaseBrushTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewBrushTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseBrushTool::UpdateLanguage(); }

  TVXCursorShape BrushShape() const noexcept { return fBrushShape; }
  void SetBrushShape(TVXCursorShape Value) noexcept { fBrushShape = Value; }
  // A different fill re-captions the action.
  TVXBrushFill BrushFill() const noexcept { return fBrushFill; }
  void SetBrushFill(TVXBrushFill Value);
};

class VARNEXA_API TVarnexaViewSprayTool : public TVarnexaViewBaseBrushTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSprayTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseBrushTool::UpdateLanguage(); }

  TVXBrushFill BrushFill() const noexcept { return fBrushFill; }
  void SetBrushFill(TVXBrushFill Value) noexcept { fBrushFill = Value; }
};

class VARNEXA_API TVarnexaViewEraserTool : public TVarnexaViewBaseBrushTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewEraserTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseBrushTool::UpdateLanguage(); }

  TVXCursorShape BrushShape() const noexcept { return fBrushShape; }
  void SetBrushShape(TVXCursorShape Value) noexcept { fBrushShape = Value; }
  // Percent, 0 to 100.
  int32_t EraserOpacity() const noexcept { return fEraserOpacity; }
  void SetEraserOpacity(int32_t Value) noexcept { fEraserOpacity = Value; }
};

class VARNEXA_API TVarnexaViewBackgroundEraserTool : public TVarnexaViewBaseBrushTool,
                                                     public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewBackgroundEraserTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseBrushTool::UpdateLanguage(); }

  TVXCursorShape BrushShape() const noexcept { return fBrushShape; }
  void SetBrushShape(TVXCursorShape Value) noexcept { fBrushShape = Value; }
  // Percent, 0 to 100.
  int32_t EraserOpacity() const noexcept { return fEraserOpacity; }
  void SetEraserOpacity(int32_t Value) noexcept { fEraserOpacity = Value; }
};

// ---- retouch brushes ---------------------------------------------------------------------------

// As the painting brushes, with the retouch tool's mode in place of the
// brush settings and the retouch mode in place of the brush mode.
class VARNEXA_API TVarnexaViewBaseRetouchTool : public TBaseVarnexaViewAction {
public:
  explicit TVarnexaViewBaseRetouchTool(TComponent* AOwner);

  // Caption and hint by the retouch mode.
  void UpdateLanguage();
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

protected:
  TVXMouseInteractGeneral fWasMouseInteract{miZoom};
  TVXMouseInteractLayers fWasMouseInteractLayers;
  TVXRetouchMode fRetouchMode = vxrmSmudge;
};

class VARNEXA_API TVarnexaViewSmudgeTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSmudgeTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewBlurTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewBlurTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewMotionBlurTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMotionBlurTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewPixelizeTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewPixelizeTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewBrightnessTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewBrightnessTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewInpaintTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewInpaintTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }
};

class VARNEXA_API TVarnexaViewSmoothTool : public TVarnexaViewBaseRetouchTool, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewSmoothTool(TComponent* AOwner);
  void UpdateLanguage() override { TVarnexaViewBaseRetouchTool::UpdateLanguage(); }

  // Smooths through the computer-vision plug-in (vxrmNoctelSmooth) instead
  // of the pack's own smoothing; both share their words.
  bool UseNoctel() const noexcept { return fRetouchMode == vxrmNoctelSmooth; }
  void SetUseNoctel(bool Value) noexcept { fRetouchMode = Value ? vxrmNoctelSmooth : vxrmSmooth; }
};

// ---- clone brush, free rotation ----------------------------------------------------------------

// A toggle decided by the viewer: out of the clone mode it saves the modes
// and switches the clone mode on alone; in it, it restores them.
class VARNEXA_API TVarnexaViewCloneTool : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewCloneTool(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

private:
  TVXMouseInteractGeneral fWasMouseInteract{miZoom};
  TVXMouseInteractLayers fWasMouseInteractLayers;
};

// A toggle that puts the viewer into free rotation (without the tool's
// automatic cropping, which leaves the action unchecked), optionally with
// guide lines shown while it is on.
class VARNEXA_API TVarnexaViewRotateTool : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewRotateTool(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

  // The colour of the corners the rotation uncovers; -1 the tool's default.
  TColor BackgroundColor() const noexcept { return fBackgroundColor; }
  void SetBackgroundColor(TColor Value) noexcept { fBackgroundColor = Value; }
  // Guide lines (ruler guides while rulers show) while rotating; the grid
  // kind the viewer had comes back afterwards.
  bool ShowGuidelines() const noexcept { return fShowGuidelines; }
  void SetShowGuidelines(bool Value) noexcept { fShowGuidelines = Value; }

private:
  TVXMouseInteractGeneral fWasMouseInteract{miZoom};
  TVXMouseInteractLayers fWasMouseInteractLayers;
  TColor fBackgroundColor = -1;
  TVXDisplayGridKind fWasDisplayGridKind = vxdgNone;
  bool fShowGuidelines = false;
};

// ---- colour prompt, brush size -----------------------------------------------------------------

// Asks for a colour (below the invoking control) and gives it to each of
// ColorSelectActions; layer colours go to the current layer, never to the
// background layer. A cancelled prompt applies nothing but still notifies.
class VARNEXA_API TVarnexaViewPromptForColor : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewPromptForColor(TComponent* AOwner);
  void UpdateLanguage() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;

  TVXColorSelectActions ColorSelectActions() const noexcept { return fColorSelectActions; }
  void SetColorSelectActions(TVXColorSelectActions Value) noexcept { fColorSelectActions = Value; }
  // The prompt starts from it and the chosen colour is kept in it.
  TColor SelectedColor() const noexcept { return fSelectedColor; }
  void SetSelectedColor(TColor Value) noexcept { fSelectedColor = Value; }

private:
  TVXColorSelectActions fColorSelectActions{vxccBrushColor, vxccFillColor, vxccLayerFill};
  TColor fSelectedColor = 0xFFFFFF;
};

// Steps the size of the brush, clone and retouch tools by one (the upper
// half of the invoking button up, the lower half down, never below 1), or
// asks for it when invoked from a menu or with Shift held.
class VARNEXA_API TVarnexaViewBrushSize : public TBaseVarnexaViewAction, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewBrushSize(TComponent* AOwner);
  void UpdateLanguage() override;
  void ExecuteTarget(TObject* Target) override;
};

}  // namespace varnexa
