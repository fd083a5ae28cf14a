#pragma once
// Decorations the viewers and thumbnail views draw: the shadow around a crop
// rectangle, two-colour bevels, a label box that keeps what it covered, and
// soft shadows along the sides of an image.

#include <cstdint>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Darkens the box (X, Y, Width, Height) outside the rectangle (Left, Top,
// Right, Bottom) with black at transparency 150, drawn through a TVXCanvas
// over Canvas. Nothing is drawn for an empty rectangle or a null canvas.
VARNEXA_API void VXDrawRectShadow(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Left,
                      int32_t Top, int32_t Right, int32_t Bottom);

// A one-pixel frame: TopLeftColor along the left and top sides,
// BottomRightColor along the bottom and right sides.
VARNEXA_API void VXDrawBevel(TCanvas* Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor TopLeftColor,
                 TColor BottomRightColor);

// Writes Text in a bevelled box at (X, Y), first moved into 0..WidthLimit x
// 0..HeightLimit (X and Y receive the place used). Background receives, as a
// 24-bit bitmap of the box's size, what the box covered on Canvas, so the
// caller can restore it.
VARNEXA_API void VXDrawSavedLabel(TCanvas* Canvas, int32_t& X, int32_t& Y, const std::string& Text, TFont* Font, TBrush* Brush,
                      TBitmap& Background, int32_t WidthLimit, int32_t HeightLimit, TColor TopLeftColor,
                      TColor BottomRightColor);

// The shadow along the right side of an image, in the band (Left, Top,
// Right, Bottom): Mode 1 fills it below its first Width rows with Canvas's
// brush; Mode 2 darkens it with a fall-off from the image's edge; Mode 3
// paints a gray gradient; other modes draw nothing. Mode 2 and 3 change the
// pixels of Bitmap (24 bits) where it is given and holds them, else through
// Canvas.
VARNEXA_API void VXDrawSoftShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      int32_t Mode);
// The same along the bottom side, rows and columns exchanged.
VARNEXA_API void VXDrawSoftShadowEx(TCanvas* Canvas, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                        int32_t Mode);

}  // namespace varnexa
