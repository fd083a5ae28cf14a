#pragma once
// Pen and touch input as window messages. The widget half turns the
// toolkit's tablet events into WM_POINTERUPDATE messages (one per event,
// the pen's state in the flags) and its touch events into gestures:
// WM_GESTURENOTIFY when fingers come down, then WM_GESTURE messages whose
// LParam is a gesture information handle read with GetGestureInfo. What a
// window wants of the gestures it sets with SetGestureConfig.
//
// The records are ours, shaped by what the pack reads of them.

#include <cstdint>

#include "platform/gui/gdi_types.h"
#include "platform/gui/window.h"
#include "platform/rtl/export.h"

namespace varnexa {

// ---- pointer (pen) messages --------------------------------------------------

// WParam: the pointer id in the low word, the POINTER_FLAG_ bits in the high
// word. LParam: the screen position (x low, y high, signed 16 bits each).
inline constexpr uint32_t WM_POINTERUPDATE = 0x0245;

inline constexpr uint32_t POINTER_FLAG_NEW = 0x0001;
inline constexpr uint32_t POINTER_FLAG_INRANGE = 0x0002;
inline constexpr uint32_t POINTER_FLAG_INCONTACT = 0x0004;
inline constexpr uint32_t POINTER_FLAG_FIRSTBUTTON = 0x0010;
inline constexpr uint32_t POINTER_FLAG_SECONDBUTTON = 0x0020;
inline constexpr uint32_t POINTER_FLAG_THIRDBUTTON = 0x0040;
inline constexpr uint32_t POINTER_FLAG_FOURTHBUTTON = 0x0080;
inline constexpr uint32_t POINTER_FLAG_FIFTHBUTTON = 0x0100;
inline constexpr uint32_t POINTER_FLAG_PRIMARY = 0x2000;
inline constexpr uint32_t POINTER_FLAG_CONFIDENCE = 0x4000;
inline constexpr uint32_t POINTER_FLAG_CANCELED = 0x8000;

enum POINTER_INPUT_TYPE : uint32_t { PT_POINTER = 1, PT_TOUCH = 2, PT_PEN = 3, PT_MOUSE = 4, PT_TOUCHPAD = 5 };

struct VARNEXA_API POINTER_INFO {
  POINTER_INPUT_TYPE pointerType = PT_POINTER;
  uint32_t pointerId = 0;
  // The POINTER_FLAG_ bits of the last message of this pointer.
  uint32_t pointerFlags = 0;
  HWND hwndTarget = nullptr;
  // Screen pixels.
  TPoint ptPixelLocation{};
  // Milliseconds (the toolkit's event time).
  uint32_t dwTime = 0;
};

struct VARNEXA_API POINTER_PEN_INFO {
  POINTER_INFO pointerInfo;
  // 0 .. 1024.
  uint32_t pressure = 0;
  // Degrees, 0 .. 359.
  uint32_t rotation = 0;
  // Degrees, -90 .. 90.
  int32_t tiltX = 0;
  int32_t tiltY = 0;
};

// The state of pointer PointerId at its last message; false when the
// pointer is unknown or is not a pen (touch and mouse pointers).
[[nodiscard]] VARNEXA_API bool GetPointerPenInfo(uint32_t PointerId, POINTER_PEN_INFO* PenInfo);

// ---- gestures ----------------------------------------------------------------

// WParam: the gesture id; LParam: the gesture information handle.
inline constexpr uint32_t WM_GESTURE = 0x0119;
// Sent when the first finger comes down, before any WM_GESTURE: the window
// sets its gesture configuration in reply. WParam and LParam 0.
inline constexpr uint32_t WM_GESTURENOTIFY = 0x011A;

inline constexpr uint32_t GID_BEGIN = 1;
inline constexpr uint32_t GID_END = 2;
inline constexpr uint32_t GID_ZOOM = 3;
inline constexpr uint32_t GID_PAN = 4;
inline constexpr uint32_t GID_ROTATE = 5;
inline constexpr uint32_t GID_TWOFINGERTAP = 6;
inline constexpr uint32_t GID_PRESSANDTAP = 7;

inline constexpr uint32_t GF_BEGIN = 0x1;
inline constexpr uint32_t GF_INERTIA = 0x2;
inline constexpr uint32_t GF_END = 0x4;

// GESTURECONFIG.dwWant / dwBlock bits.
inline constexpr uint32_t GC_ALLGESTURES = 0x01;
inline constexpr uint32_t GC_ZOOM = 0x01;
inline constexpr uint32_t GC_PAN = 0x01;
inline constexpr uint32_t GC_PAN_WITH_SINGLE_FINGER_VERTICALLY = 0x02;
inline constexpr uint32_t GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY = 0x04;
inline constexpr uint32_t GC_PAN_WITH_GUTTER = 0x08;
inline constexpr uint32_t GC_PAN_WITH_INERTIA = 0x10;
inline constexpr uint32_t GC_ROTATE = 0x01;

// A screen point in two signed 16-bit numbers.
struct VARNEXA_API POINTS {
  int16_t x = 0;
  int16_t y = 0;
};

struct GestureInfoRecord;
using HGESTUREINFO = GestureInfoRecord*;

struct VARNEXA_API GESTUREINFO {
  // sizeof(GESTUREINFO): GetGestureInfo fills only a record of this size.
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
  uint32_t dwID = 0;
  HWND hwndTarget = nullptr;
  // Screen coordinates: the centre between the fingers (zoom, rotate) or the
  // pan position.
  POINTS ptsLocation;
  uint32_t dwInstanceID = 0;
  uint32_t dwSequenceID = 0;
  // Zoom: the distance between the two fingers in pixels. Rotate: the turn
  // since the gesture began, GID_ROTATE_ANGLE_TO_ARGUMENT of its radians
  // (counter-clockwise on the screen positive). Others: 0.
  uint64_t ullArguments = 0;
  uint32_t cbExtraArgs = 0;
};

struct VARNEXA_API GESTURECONFIG {
  uint32_t dwID = 0;
  uint32_t dwWant = 0;
  uint32_t dwBlock = 0;
};

// The rotation argument of a gesture and back (radians in -2 pi .. 2 pi).
VARNEXA_API uint16_t GID_ROTATE_ANGLE_TO_ARGUMENT(double Radians);
VARNEXA_API double GID_ROTATE_ANGLE_FROM_ARGUMENT(uint64_t Argument);

// False for a handle that is not open or a record whose cbSize is not
// sizeof(GESTUREINFO).
[[nodiscard]] VARNEXA_API bool GetGestureInfo(HGESTUREINFO GestureInfo, GESTUREINFO* Info);
// Frees the handle; false when it was not open.
VARNEXA_API bool CloseGestureInfoHandle(HGESTUREINFO GestureInfo);
// Replaces what Wnd wants of the gestures (Size: sizeof(GESTURECONFIG)).
// Without a configuration a window gets zoom and two-finger pan.
VARNEXA_API bool SetGestureConfig(HWND Wnd, uint32_t Reserved, uint32_t Count, const GESTURECONFIG* Configs,
                                  uint32_t Size);
// Raw touch messages are not sent to windows here; the call only checks
// the window.
VARNEXA_API bool UnregisterTouchWindow(HWND Wnd);
// Whether a gesture source (the widget half) delivers gestures in this
// process: the gesture functions above are of use only then.
VARNEXA_API bool GestureFunctionsPresent();

namespace detail {

// What a window wants, from its configuration (or the default).
struct WantedGestures {
  bool zoom = true;
  bool pan = true;
  bool panSingleVertical = false;
  bool panSingleHorizontal = false;
  bool panInertia = false;
  bool rotate = false;
};
VARNEXA_INTERNAL_API WantedGestures wantedGestures(HWND Wnd);
// The gesture source opens a handle for one WM_GESTURE and closes it after
// delivery unless the window did.
VARNEXA_INTERNAL_API HGESTUREINFO openGestureInfo(const GESTUREINFO& Info);
// The window is going away: its configuration goes with it.
VARNEXA_INTERNAL_API void forgetGestureWindow(HWND Wnd) noexcept;
VARNEXA_INTERNAL_API void setGestureSourcePresent(bool Present) noexcept;
// The pen state that GetPointerPenInfo reports for Info.pointerInfo.pointerId
// (a pointerType other than PT_PEN records a pointer that is no pen).
VARNEXA_INTERNAL_API void recordPointerInfo(const POINTER_PEN_INFO& Info);

}  // namespace detail

}  // namespace varnexa
