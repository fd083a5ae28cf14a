#pragma once
// The desktop as a source of pixels: the virtual desktop and its monitors,
// the pointer and its arrow, the desktop's pixels, and the windows a capture
// can name.
//
// Desktop pixels come from the toolkit's screen grab. Where the desktop does
// not hand them out (a Wayland session without a capture portal, no screen
// at all) the grab fails with a reason; it never returns made-up pixels.
// Every call made without a GUI application creates one first (offscreen when
// no display is configured). The screens belong to the main thread: a call
// from another thread is run there through TThread::Synchronize and waits
// until the main thread's loop takes it.
//
// Windows are the platform layer's windows (HWND), which belong to the
// widget half. The widget half serves the window calls by installing
// WindowCaptureHooks; without them there is no foreground window and every
// window call fails.

#include <cstdint>
#include <string>

#include "platform/gui/handles.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBitmap;

struct VARNEXA_API WindowCaptureHooks {
  // The active top-level window; nullptr when there is none.
  HWND (*ForegroundWindow)() = nullptr;
  // The window's outer rectangle (frame included) on the virtual desktop.
  bool (*WindowRect)(HWND Window, TRect& Rect) = nullptr;
  // The window's client area on the virtual desktop.
  bool (*ClientRect)(HWND Window, TRect& Rect) = nullptr;
  // Whether the window is maximised.
  bool (*IsMaximized)(HWND Window) = nullptr;
  // The width of the window's side frame and the height of its bottom frame.
  bool (*FrameSize)(HWND Window, int32_t& BorderWidth, int32_t& BorderHeight) = nullptr;
  // The window paints itself (with ClientOnly its client area only) into
  // Dest, a 24-bit bitmap of that rectangle's size; false when it cannot.
  bool (*PaintWindow)(HWND Window, bool ClientOnly, TBitmap& Dest) = nullptr;
};

// Replaces the installed hooks; a default-constructed table removes them.
VARNEXA_INTERNAL_API void installWindowCaptureHooks(const WindowCaptureHooks& Hooks) noexcept;
VARNEXA_API const WindowCaptureHooks& windowCaptureHooks() noexcept;

// The rectangle spanning every monitor, on the virtual desktop.
TRect virtualScreenRect();
// The primary monitor's rectangle.
TRect primaryMonitorRect();
// Monitor Index (0 = the first the desktop lists); false outside the list.
bool monitorRect(int32_t Index, TRect& Rect);
// The pointer on the virtual desktop.
TPoint cursorPos();

// The arrow pointer the captures draw: its size and the hot spot within it.
TSize arrowCursorSize() noexcept;
TPoint arrowCursorHotSpot() noexcept;
// Draws the arrow with its top-left corner at (X, Y) of a 24-bit Dest,
// clipped to it; other pixel formats are left alone.
void drawArrowCursor(TBitmap& Dest, int32_t X, int32_t Y);

// Copies Area of the virtual desktop into Dest, made 24-bit of Area's size;
// parts outside every monitor are black. False, with Reason set and Dest as
// it was, when the area is empty or the desktop gives no pixels.
[[nodiscard]] VARNEXA_API bool grabDesktop(const TRect& Area, TBitmap& Dest, std::string& Reason);

}  // namespace varnexa
