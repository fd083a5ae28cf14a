#pragma once
// Mouse cursors: the stock shapes (negative ids), the program's own cursors
// registered under positive ids, and the screen-wide cursor that overrides
// every window's while it is set.
//
// Registered cursors are images with a hot spot, kept for the process's
// life; a control whose cursor id is positive shows the registered image,
// or the arrow while the id is unknown. Everything here belongs to the GUI
// thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// Registers (or replaces) the cursor Id (> 0) as the image Image32: a
// pf32bit bitmap whose pixels are 0xAARRGGBB words, straight (not
// premultiplied) alpha, transparent where alpha is 0. The hot spot (HotX,
// HotY) is held inside the image. Image32 nullptr removes the registration.
// Throws EInvalidOperation for an id <= 0, an empty image or one that is not
// 32 bits per pixel. The image is copied.
VARNEXA_API void RegisterCursor(TCursor Id, const TBitmap* Image32, int32_t HotX, int32_t HotY);
// Registers the cursor Id as a drawing: DrawImage32 makes its image (as
// above) the first time the cursor is shown, so a program registers many
// cursors at the cost of the few it shows. A drawing that fails or gives
// an unfit image shows the arrow. An empty DrawImage32 removes the
// registration.
VARNEXA_API void RegisterCursor(TCursor Id, std::function<std::unique_ptr<TBitmap>()> DrawImage32, int32_t HotX, int32_t HotY);
VARNEXA_API bool CursorRegistered(TCursor Id);

// The screen-wide cursor, crDefault when none is set. Any other value shows
// that cursor over every window of the application (one toolkit override
// cursor, replaced on each change) until crDefault removes it. Without a GUI
// application the value is only kept.
VARNEXA_API TCursor ScreenCursor();
VARNEXA_API void SetScreenCursor(TCursor Value);

}  // namespace varnexa
