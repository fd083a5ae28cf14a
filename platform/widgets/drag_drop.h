#pragma once
// Dragging and dropping file lists between windows and with other programs,
// over the toolkit's drag and drop with the desktop's file-list format
// (text/uri-list of file: URLs).
//
// A window registered with RegisterDragDrop hands every drag that carries
// files to its drop target; the target answers with the effect it would have.
// DoDragDrop starts a drag of files from the program and returns when it
// ended.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/window.h"
#include "platform/rtl/export.h"

namespace varnexa {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = int32_t(0x80040100);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = int32_t(0x80040101);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = int32_t(0x80040102);
inline constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
inline constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;

// What a window that accepts drops answers. KeyState holds MK_ flags (the
// buttons and Shift and Control); Point is in screen coordinates; Effect
// comes in as the effects the source allows and goes out as the one the
// drop would have. A drag of files is dropped on the target whatever the
// effect; with DROPEFFECT_NONE the source learns that nothing was taken.
class VARNEXA_API IDropTarget {
public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(const std::vector<std::string>& Files, uint32_t KeyState, TPoint Point,
                            uint32_t& Effect) = 0;
  virtual HRESULT DragOver(uint32_t KeyState, TPoint Point, uint32_t& Effect) = 0;
  virtual HRESULT DragLeave() = 0;
  // Files are the dropped files as full local paths.
  virtual HRESULT Drop(const std::vector<std::string>& Files, uint32_t KeyState, TPoint Point,
                       uint32_t& Effect) = 0;
};

// The window accepts drops through Target (not owned) until RevokeDragDrop
// or until it is destroyed.
VARNEXA_API HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target);
VARNEXA_API HRESULT RevokeDragDrop(HWND Wnd);
// Drags Files (full local paths) with the effects allowed, until the left
// button is released (a drop) or Escape is pressed or the right button comes
// down too (a cancel): the toolkit's drag loop decides that. Effect receives
// the effect the drop had (DROPEFFECT_NONE when cancelled). Returns
// DRAGDROP_S_DROP or DRAGDROP_S_CANCEL; E_INVALIDARG without files or
// without a GUI application.
VARNEXA_API HRESULT DoDragDrop(const std::vector<std::string>& Files, uint32_t OkEffects, uint32_t& Effect);

}  // namespace varnexa
