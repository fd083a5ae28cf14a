#pragma once
// The floating toolbar of the single-image view and the context menu of its
// right mouse button. Both are ready-made pieces of the UI kit, which lies
// above the viewer: the view decides when they appear and in which mode,
// and reaches them through the hooks of varnexa_view_hooks.h.

#include <cstdint>

#include "foundation/settings_types.h"
#include "platform/rtl/export.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TVarnexaViewHoverToolbar;

// What the view needs of its floating toolbar; the UI kit's
// TVarnexaViewHoverToolbar implements it.
class VARNEXA_API IVXViewHoverToolbar {
public:
  virtual ~IVXViewHoverToolbar() = default;
  // The toolbar itself, as the view's Toolbar() hands it out.
  virtual TVarnexaViewHoverToolbar* HoverToolbar() noexcept = 0;
  virtual TVXViewMode ButtonMode() const = 0;
  virtual void SetButtonMode(TVXViewMode Value) = 0;
  // While true the buttons are not built; releasing it builds them.
  virtual void SetLockUpdate(bool Value) = 0;
  // The kind of the selected layer at the last build (-1: none), and the
  // button groups shown.
  virtual int32_t CurrentLayerKind() const = 0;
  virtual TVarnexaViewButtons CurrentVarnexaViewButtons() const = 0;
  virtual bool ToolbarVisible() const = 0;
  virtual void SetToolbarVisible(bool Value) = 0;
  // The toolbar has the focus, or its active control is a combo box with
  // its list dropped down.
  virtual bool ToolbarHasFocus() const = 0;
};

}  // namespace varnexa
