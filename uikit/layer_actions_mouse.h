#pragma once
// The layer mouse modes and the alignment of layers as ready-made actions.
//
// The mode actions are radio-style: each switches one layer mouse mode of
// the viewer (moving, resizing and rotating layers, or creating layers of a
// kind) on, and off again when executed while it is on. Their checked state
// is read from the viewer's MouseInteractLayers at every update, so several
// of them on one viewer behave as a radio group without a GroupIndex.
//
// The alignment actions line the selected layers up with one another or give
// them a common width or height; they need two selected layers.

#include "foundation/definitions.h"
#include "platform/rtl/export.h"
#include "uikit/view_action_base.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

// ---- layer mouse modes --------------------------------------------------------------------------

class VARNEXA_API TVarnexaViewMouseInteractLayers : public TBaseVarnexaViewAction {
public:
  // A radio-style action; not exclusive, no extra modes.
  explicit TVarnexaViewMouseInteractLayers(TComponent* AOwner);

  // Makes an action of class T with AOwner and sets whether its extra modes
  // (point editing, or moving, resizing and rotating) come on with it.
  template <class T>
  static T* CreateEx(TComponent* AOwner, bool AllowEditing) {
    T* action = new T(AOwner);
    static_cast<TVarnexaViewMouseInteractLayers*>(action)->fInclExtraInteracts = AllowEditing;
    return action;
  }

  // Switching the mode on clears every other mouse mode of the viewer.
  bool Exclusive() const noexcept { return fExclusive; }
  void SetExclusive(bool Value) noexcept { fExclusive = Value; }

  // Enabled as the framework says; Checked while the mode is on (also on a
  // disabled viewer, off without one).
  void UpdateTarget(TObject* Target) override;
  // Switches the action's modes off when they are on, on otherwise.
  void ExecuteTarget(TObject* Target) override;

protected:
  bool fExclusive = false;
  bool fInclExtraInteracts = false;
  TVXMouseInteractLayerItems fMouseInteract = mlMoveLayers;
  TVXMouseInteractLayers fExtraInteracts;

private:
  bool LayerModeActive(TObject* Target);
};

// Moving, resizing and rotating layers (with AllowPointEditing also editing
// their points).
class VARNEXA_API TVarnexaViewMouseEditLayers : public TVarnexaViewMouseInteractLayers, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseEditLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowPointEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowPointEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

// Creating image layers by dragging. PromptForImage switches the viewer's
// loAutoPromptForImage and loAutoTextEditing on (or off) at every execution.
class VARNEXA_API TVarnexaViewMouseCreateImageLayers : public TVarnexaViewMouseInteractLayers,
                                                       public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseCreateImageLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
  bool PromptForImage() const noexcept { return fPromptForImage; }
  void SetPromptForImage(bool Value) noexcept { fPromptForImage = Value; }

private:
  bool fPromptForImage = true;
};

class VARNEXA_API TVarnexaViewMouseCreateShapeLayers : public TVarnexaViewMouseInteractLayers,
                                                       public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseCreateShapeLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

class VARNEXA_API TVarnexaViewMouseCreateTextLayers : public TVarnexaViewMouseInteractLayers,
                                                      public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseCreateTextLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

class VARNEXA_API TVarnexaViewMouseClickCreateLineLayers : public TVarnexaViewMouseInteractLayers,
                                                           public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseClickCreateLineLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

class VARNEXA_API TVarnexaViewMouseClickCreatePolylineLayers : public TVarnexaViewMouseInteractLayers,
                                                               public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseClickCreatePolylineLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

class VARNEXA_API TVarnexaViewMouseClickCreateAngleLayers : public TVarnexaViewMouseInteractLayers,
                                                            public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewMouseClickCreateAngleLayers(TComponent* AOwner);
  void UpdateLanguage() override;
  bool AllowEditing() const noexcept { return fInclExtraInteracts; }
  void SetAllowEditing(bool Value) noexcept { fInclExtraInteracts = Value; }
};

// ---- alignment ----------------------------------------------------------------------------------

class VARNEXA_API TVarnexaViewLayersAlign : public TBaseVarnexaViewAction {
public:
  explicit TVarnexaViewLayersAlign(TComponent* AOwner) : TBaseVarnexaViewAction(AOwner) {}
  // Enabled with at least two selected layers.
  void UpdateTarget(TObject* Target) override;
  // The viewer's LayersAlign on the selected layers inside the undo bracket;
  // then vxlResized (matching sizes) or vxlMoved for the current layer.
  void ExecuteTarget(TObject* Target) override;

protected:
  TVXAlignLayers fAlignment = ilaAlignToLeft;
};

class VARNEXA_API TVarnexaViewLayersAlignLeftEdges : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignLeftEdges(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersAlignRightEdges : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignRightEdges(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersAlignTopEdges : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignTopEdges(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersAlignBottomEdges : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignBottomEdges(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersAlignHorizontalCenters : public TVarnexaViewLayersAlign,
                                                             public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignHorizontalCenters(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersAlignVerticalCenters : public TVarnexaViewLayersAlign,
                                                           public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersAlignVerticalCenters(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersMatchWidth : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMatchWidth(TComponent* AOwner);
  void UpdateLanguage() override;
};

class VARNEXA_API TVarnexaViewLayersMatchHeight : public TVarnexaViewLayersAlign, public IVXLanguageUpdatable {
public:
  explicit TVarnexaViewLayersMatchHeight(TComponent* AOwner);
  void UpdateLanguage() override;
};

}  // namespace varnexa
