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
#include <functional>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/handles.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TComponent;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT = uint32_t;

// A message as a window procedure receives it; Result is what the sender of
// SendMessage gets back.
struct VARNEXA_API TMessage {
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
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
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
inline constexpr uint32_t WM_MOUSEHWHEEL = 0x020E;
inline constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
// A request for the context menu; LParam holds the screen point (x in the
// low word, y in the high word, each signed 16 bits).
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
// Requests to an editing control to cut, copy or paste its selection, or
// to undo its last change.
inline constexpr uint32_t WM_CUT = 0x0300;
inline constexpr uint32_t WM_COPY = 0x0301;
inline constexpr uint32_t WM_PASTE = 0x0302;
inline constexpr uint32_t WM_UNDO = 0x0304;
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// The control notifications of the pointer entering and leaving a control;
// LParam 0.
inline constexpr uint32_t CM_MOUSEENTER = 0xB013;
inline constexpr uint32_t CM_MOUSELEAVE = 0xB014;
// Asked before a navigation key (arrows, Tab, Enter, Escape) goes to a
// control as WM_KEYDOWN: WParam the key code, LParam the key data; a
// result other than 0 says the control takes the key itself.
inline constexpr uint32_t CM_WANTSPECIALKEY = 0xB01E;
// Sent to each child of a windowed control whose font changed.
inline constexpr uint32_t CM_PARENTFONTCHANGED = 0xB02F;

// WM_SIZE's WParam.
inline constexpr WPARAM SIZE_RESTORED = 0;

// Two 16-bit halves packed into a message parameter, and taken apart.
constexpr WPARAM MAKEWPARAM(uint32_t Low, uint32_t High) {
  return WPARAM((uint32_t(uint16_t(High)) << 16) | uint16_t(Low));
}
constexpr LPARAM MAKELPARAM(uint32_t Low, uint32_t High) {
  return LPARAM((uint32_t(uint16_t(High)) << 16) | uint16_t(Low));
}
constexpr uint16_t LOWORD(uintptr_t Value) { return uint16_t(Value & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t Value) { return uint16_t((Value >> 16) & 0xFFFF); }

// ---- scroll bars -------------------------------------------------------------

// Which of a window's scroll bars.
inline constexpr int32_t SB_HORZ = 0;
inline constexpr int32_t SB_VERT = 1;
inline constexpr int32_t SB_BOTH = 3;

// What the user did on a scroll bar: the low word of WM_HSCROLL's and
// WM_VSCROLL's WParam (the high word holds the thumb position for
// SB_THUMBTRACK and SB_THUMBPOSITION).
inline constexpr uint32_t SB_LINEUP = 0;
inline constexpr uint32_t SB_LINELEFT = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_LINERIGHT = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGELEFT = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
inline constexpr uint32_t SB_PAGERIGHT = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_LEFT = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_RIGHT = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;

// EnableScrollBar's arrows: both enabled or both disabled (the toolkit's
// bars have no per-arrow state: disabling either arrow disables the bar).
inline constexpr uint32_t ESB_ENABLE_BOTH = 0;
inline constexpr uint32_t ESB_DISABLE_LTUP = 1;
inline constexpr uint32_t ESB_DISABLE_RTDN = 2;
inline constexpr uint32_t ESB_DISABLE_BOTH = 3;

// Which fields of TScrollInfo a call sets or reads.
inline constexpr uint32_t SIF_RANGE = 0x0001;
inline constexpr uint32_t SIF_PAGE = 0x0002;
inline constexpr uint32_t SIF_POS = 0x0004;
inline constexpr uint32_t SIF_TRACKPOS = 0x0010;
inline constexpr uint32_t SIF_ALL = 0x0017;

// A scroll bar's state: the range nMin..nMax, the page (the part of the
// range one view shows) and the position, which lies within nMin ..
// nMax - max(nPage - 1, 0). nTrackPos is the thumb's position while the user
// drags it (the position otherwise); it is read, never set.
struct VARNEXA_API TScrollInfo {
  uint32_t fMask = 0;
  int32_t nMin = 0;
  int32_t nMax = 0;
  uint32_t nPage = 0;
  int32_t nPos = 0;
  int32_t nTrackPos = 0;
};
using SCROLLINFO = TScrollInfo;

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
struct VARNEXA_API TPlatformWindow {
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

  // The window's own scroll bars (Bar is SB_HORZ or SB_VERT; SB_BOTH where
  // ShowScrollBar and EnableScrollBar take it). A window kind without scroll
  // bars keeps these defaults, which fail (false, 0).
  virtual bool WindowScrollInfo(int32_t Bar, TScrollInfo& Info);
  // Sets what Info's mask names and returns the position after clamping.
  virtual int32_t SetWindowScrollInfo(int32_t Bar, const TScrollInfo& Info, bool Redraw);
  virtual bool ShowWindowScrollBar(int32_t Bar, bool Show);
  // True when the bar's enabled state changed.
  virtual bool EnableWindowScrollBar(int32_t Bar, uint32_t Arrows);
};

// True when Wnd is a live window.
VARNEXA_API bool IsWindow(HWND Wnd);
VARNEXA_API bool IsWindowVisible(HWND Wnd);
[[nodiscard]] VARNEXA_API bool GetWindowRect(HWND Wnd, TRect& Rect);
[[nodiscard]] VARNEXA_API bool GetClientRect(HWND Wnd, TRect& Rect);
[[nodiscard]] VARNEXA_API bool ClientToScreen(HWND Wnd, TPoint& Point);
[[nodiscard]] VARNEXA_API bool ScreenToClient(HWND Wnd, TPoint& Point);
// Moves and sizes the window (SWP_ flags; InsertAfter is not used: windows
// are not re-ordered here).
VARNEXA_API bool SetWindowPos(HWND Wnd, HWND InsertAfter, int32_t X, int32_t Y, int32_t Cx, int32_t Cy,
                  uint32_t Flags);
VARNEXA_API bool MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Repaint);
VARNEXA_API bool ShowWindow(HWND Wnd, bool Show);
VARNEXA_API bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase);
VARNEXA_API bool UpdateWindow(HWND Wnd);
// False when the window is not alive or no GUI application runs.
VARNEXA_API bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
// Runs Call on the GUI thread from its event loop, after what is queued
// already; from any thread, returning at once. False (Call dropped) when no
// toolkit application runs. An exception leaving Call is caught and logged:
// the event loop cannot unwind.
VARNEXA_API bool postGuiCall(std::function<void()> Call);
// 0 for a window that is not alive.
VARNEXA_API LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
VARNEXA_API HWND GetParent(HWND Wnd);
// The component (a control) behind the window, nullptr for a stale handle.
VARNEXA_API TComponent* windowControlOf(HWND Wnd);
// Logical pixels per inch of the window's screen; 0 for a stale handle.
VARNEXA_API int32_t windowPixelsPerInch(HWND Wnd);

// The pointer's position in screen coordinates; false (and Point untouched)
// without a GUI application.
VARNEXA_API bool GetCursorPos(TPoint& Point);

// ---- window timers -----------------------------------------------------------
//
// A window timer delivers WM_TIMER (WParam the timer's id, LParam 0) to the
// window's procedure on the GUI thread every Elapse milliseconds (at least
// 10, as the classic minimum; larger than 0x7FFFFFFF counts as 0x7FFFFFFF)
// until KillTimer or the window's end. Setting a timer id the window already
// has restarts that timer with the new interval. Both calls belong to the GUI
// thread.

// IDEvent, or 0 when Wnd is not a live window, no GUI application runs or
// the call comes from another thread.
VARNEXA_API uintptr_t SetTimer(HWND Wnd, uintptr_t IDEvent, uint32_t Elapse);
// False when the window has no such timer.
VARNEXA_API bool KillTimer(HWND Wnd, uintptr_t IDEvent);

// ---- window scroll bars ------------------------------------------------------
//
// A shown bar sits inside the window along its right (vertical) or bottom
// (horizontal) edge and takes GetSystemMetrics(SM_CXVSCROLL) pixels off the
// client area (a WM_SIZE follows). Bars are shown and hidden only by
// ShowScrollBar, never by a range change. The user's actions on a bar reach
// the window procedure as WM_HSCROLL / WM_VSCROLL (WParam MAKEWPARAM(code,
// thumb position), LParam 0): arrows SB_LINEUP/SB_LINEDOWN, clicks beside the
// thumb SB_PAGEUP/SB_PAGEDOWN, each move of a dragged thumb SB_THUMBTRACK and
// its release SB_THUMBPOSITION, and SB_ENDSCROLL when the mouse button goes
// up. The bar itself does not move on arrows and page clicks: the window
// procedure sets the new position. Setting range, page or position from code
// sends no message.
//
// The calls fail (false, 0) for a stale handle or a window without bars.

// Sets what Info.fMask names (SIF_RANGE, SIF_PAGE, SIF_POS; a range with
// nMax below nMin becomes nMin..nMin, the page is held to the range's size)
// and clamps the position; returns the new position. Redraw is implied: the
// toolkit repaints the bar.
VARNEXA_API int32_t SetScrollInfo(HWND Wnd, int32_t Bar, const TScrollInfo& Info, bool Redraw);
// Fills what Info.fMask names.
[[nodiscard]] VARNEXA_API bool GetScrollInfo(HWND Wnd, int32_t Bar, TScrollInfo& Info);
// Returns the previous position.
VARNEXA_API int32_t SetScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw);
VARNEXA_API int32_t GetScrollPos(HWND Wnd, int32_t Bar);
// Bar SB_HORZ, SB_VERT or SB_BOTH.
VARNEXA_API bool ShowScrollBar(HWND Wnd, int32_t Bar, bool Show);
// Arrows ESB_ENABLE_BOTH or ESB_DISABLE_BOTH (either single arrow disables
// the bar); true when a bar's state changed.
VARNEXA_API bool EnableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows);

// ---- monitors --------------------------------------------------------------

struct TPlatformMonitor;
using HMONITOR = TPlatformMonitor*;

inline constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
inline constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
inline constexpr uint32_t MONITORINFOF_PRIMARY = 1;

struct VARNEXA_API TMonitorInfo {
  TRect rcMonitor;
  TRect rcWork;
  uint32_t dwFlags = 0;
};
using MONITORINFO = TMonitorInfo;

// Without a GUI application there are no monitors: these give nullptr and
// GetMonitorInfo false.
VARNEXA_API HMONITOR MonitorFromPoint(TPoint Point, uint32_t Flags);
// The monitor holding the centre of the window's outer rectangle (nearest
// when none does).
VARNEXA_API HMONITOR MonitorFromWindow(HWND Wnd, uint32_t Flags);
[[nodiscard]] VARNEXA_API bool GetMonitorInfo(HMONITOR Monitor, TMonitorInfo& Info);
// The connected monitors, the primary first; Index outside 0..count-1 gives
// nullptr.
VARNEXA_API int32_t monitorCount();
VARNEXA_API HMONITOR monitorAt(int32_t Index);
// Logical pixels per inch of the monitor, 0 for an unknown one.
VARNEXA_API int32_t monitorPixelsPerInch(HMONITOR Monitor);

}  // namespace varnexa
