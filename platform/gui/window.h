#pragma once
// Windows as the drawing half sees them: an HWND is a TPlatformWindow, which
// the widget half (platform/widgets) implements over a toolkit widget. The
// window calls below work on any live window; a handle whose window is gone
// (or that never was one) gives false or 0, never a crash: every window
// registers itself while it lives.
//
// Messages: PostMessage queues a message for the window's thread (the GUI
// thread) and returns at once, from any thread; the queued messages of one
// window arrive in the order they were posted, each through the window's
// message delivery, and those of a window destroyed meanwhile are dropped.
// SendMessage delivers at once on the GUI thread and waits for the answer
// from any other thread.
//
// Threads: IsWindow, PostMessage and SendMessage may be called from any
// thread; every other window call (GetDC on a window included) belongs to the
// GUI thread, as the windows do.
//
// Monitors: an HMONITOR names one of the desktop's screens while it is
// connected.

#include <cstdint>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/handles.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TComponent;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT = uint32_t;

// A message as a window procedure receives it; Result is what the sender of
// SendMessage gets back.
struct TMessage {
  uint32_t Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// The message numbers the pack uses.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// Key and button flags of the mouse messages' WParam.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// SetWindowPos flags.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// The window every platform window derives from. Coordinates: the screen
// bounds are the outer rectangle in screen pixels; the client rectangle
// starts at (0, 0); SetWindowBounds takes the outer rectangle in the parent
// window's client coordinates (the screen's for a top-level window).
struct TPlatformWindow {
public:
  TPlatformWindow();
  virtual ~TPlatformWindow();
  TPlatformWindow(const TPlatformWindow&) = delete;
  TPlatformWindow& operator=(const TPlatformWindow&) = delete;

  virtual TRect WindowScreenBounds() const = 0;
  virtual TRect WindowClientRect() const = 0;
  // Screen position of the client area's (0, 0).
  virtual TPoint WindowClientOrigin() const = 0;
  virtual void SetWindowBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
  virtual bool WindowVisible() const = 0;
  virtual void SetWindowVisible(bool Value) = 0;
  // The parent window of a child window, nullptr for a top-level one.
  virtual HWND ParentWindow() const = 0;
  // The window a top-level window belongs to (a dialog's owner), or nullptr.
  virtual HWND OwnerWindow() const = 0;
  // The control behind the window, or nullptr.
  virtual TComponent* WindowControl() const = 0;
  // Logical pixels per inch of the screen the window is on.
  virtual int32_t WindowPixelsPerInch() const = 0;
  // Schedules a repaint of Rect (client coordinates), of everything for
  // nullptr.
  virtual void InvalidateWindow(const TRect* Rect) = 0;
  // Repaints what is invalid now.
  virtual void UpdateWindowNow() = 0;
  // The window procedure; called on the GUI thread.
  virtual void DeliverMessage(TMessage& Message) = 0;
  // The bitmap that holds the client area's pixels (a 32-bit top-down DIB
  // section of the client size, owned by the window), or nullptr while the
  // client area is empty. What a window context draws on.
  virtual HBITMAP WindowBackBuffer() = 0;
};

// True when Wnd is a live window.
bool IsWindow(HWND Wnd);
bool IsWindowVisible(HWND Wnd);
[[nodiscard]] bool GetWindowRect(HWND Wnd, TRect& Rect);
[[nodiscard]] bool GetClientRect(HWND Wnd, TRect& Rect);
[[nodiscard]] bool ClientToScreen(HWND Wnd, TPoint& Point);
[[nodiscard]] bool ScreenToClient(HWND Wnd, TPoint& Point);
// Moves and sizes the window (SWP_ flags; InsertAfter is not used: windows
// are not re-ordered here).
bool SetWindowPos(HWND Wnd, HWND InsertAfter, int32_t X, int32_t Y, int32_t Cx, int32_t Cy,
                  uint32_t Flags);
bool MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Repaint);
bool ShowWindow(HWND Wnd, bool Show);
bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase);
bool UpdateWindow(HWND Wnd);
// False when the window is not alive or no GUI application runs.
bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// 0 for a window that is not alive.
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
HWND GetParent(HWND Wnd);
// The component (a control) behind the window, nullptr for a stale handle.
TComponent* windowControlOf(HWND Wnd);
// Logical pixels per inch of the window's screen; 0 for a stale handle.
int32_t windowPixelsPerInch(HWND Wnd);

// ---- monitors --------------------------------------------------------------

struct TPlatformMonitor;
using HMONITOR = TPlatformMonitor*;

inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;

struct TMonitorInfo {
  TRect rcMonitor;
  TRect rcWork;
  uint32_t dwFlags = 0;
};
using MONITORINFO = TMonitorInfo;

// Without a GUI application there are no monitors: these give nullptr and
// GetMonitorInfo false.
HMONITOR MonitorFromPoint(TPoint Point, uint32_t Flags);
// The monitor holding the centre of the window's outer rectangle (nearest
// when none does).
HMONITOR MonitorFromWindow(HWND Wnd, uint32_t Flags);
[[nodiscard]] bool GetMonitorInfo(HMONITOR Monitor, TMonitorInfo& Info);
// The connected monitors, the primary first; Index outside 0..count-1 gives
// nullptr.
int32_t monitorCount();
HMONITOR monitorAt(int32_t Index);
// Logical pixels per inch of the monitor, 0 for an unknown one.
int32_t monitorPixelsPerInch(HMONITOR Monitor);

}  // namespace varnexa
