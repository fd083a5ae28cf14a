#pragma once
// DPI scaling of the pack's forms and controls, the shared dialog font, and
// placing windows on a monitor. The pack's forms are laid out for 96 pixels
// per inch and scaled by the resolution of the control they belong to.

#include <cstdint>

#include "platform/gui/window.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TComponent;
class TControl;
class TFont;
class TObject;

// The control's current pixels per inch divided by 96; 1.0 without a control
// or when the settings' AutoScale is vxdsDisabledInternalEx.
VARNEXA_API double VXGetDPIScale(TControl* Control);
// True when there is an active form and its pixels per inch differ from 96.
VARNEXA_API bool VXIsActiveFormScaled();
// Sets the control's bounds to each value times the control's DPI scale,
// truncated.
VARNEXA_API void VXSetBoundsScaled(TControl* Control, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
// The shared dialog font of the settings (a copy of the screen's icon font
// made on first use), its height scaled for Control unless AutoScale is one
// of the "internal" modes. Owned by the settings: callers assign it, never
// free it.
VARNEXA_API TFont* VXGetDialogFont(TControl* Control);

// Centres the window's outer rectangle on the monitor of the active form (or
// the main form, or the first monitor) without resizing it; the settings'
// DefDialogCenter, when assigned, does it instead.
VARNEXA_API void VXCenterWindowOnMonitor(HWND Wnd);
// Moves the window's top-left corner to (X, Y), pulled back left and up so
// that it does not pass that monitor's right and bottom edges; the left and
// top edges are not checked.
VARNEXA_API void VXPlaceWindowWithinMonitor(HWND Wnd, int32_t X, int32_t Y);
// The position code of the screen point one control height below the
// control's client origin; 0 for anything that is not a control.
VARNEXA_API int32_t VXPosCodeBelowControl(TObject* Obj);

// The window handle of the first windowed control among Component and its
// owners, when that control has its window already; else nullptr.
VARNEXA_API HWND VXGetOwnerWindowHandle(TComponent* Component);

}  // namespace varnexa
