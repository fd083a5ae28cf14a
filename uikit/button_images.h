#pragma once
// The built-in button images of the ready-made toolbars and popup menus:
// 105 images numbered 2000 to 2104 (the button image ids), loaded into an
// image list at the size a toolbar or menu needs and tinted by a hue code.
// The image of id N always sits at index N - 2000.

#include <cstdint>

#include "foundation/settings_types.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TCustomImageList;

inline constexpr int32_t firstButtonImageID = 2000;
inline constexpr int32_t lastButtonImageID = 2104;
inline constexpr int32_t buttonImageCount = lastButtonImageID - firstButtonImageID + 1;

// TVXAddButtonImageEvent (foundation/settings_types.h): called for every
// image before it is added; the handler may change the bitmap or replace it
// with another, and then owns the one it replaced.

// Empties ImageList, sets its size to Size x Size and its depth to 32 bits,
// and adds the 105 images in order with their alpha channels.
//
// Size 24 adds the images as drawn. Other sizes are resampled (fast linear
// filter) with Resample, starting from the 48-pixel drawing above 24 pixels;
// without Resample the canvas changes around the centred image (a smaller
// size cuts as much from each side, a larger one adds transparent margins).
//
// Hue codes: 0 leaves the colours; -990, -998 and -999 make the images grey,
// with luminance +10, -20 and -5; -997 rotates the hue of the first image by
// -160 degrees and of each next one by 27 more (wrapping to -180..180); any
// other value rotates every hue by that many degrees.
//
// OnAddButtonImage (Sender: the list's owner) and then the global settings'
// OnAddToolbarButtonImage see every image before it is added. An image they
// leave missing or empty is added as a transparent one, so the later
// indexes stay in place.
//
// EVXException for a Size below 1 or above 1024, and when an image cannot be
// read (the PNG format must be registered).
VARNEXA_API void VXFillButtonImageList(TCustomImageList* ImageList, int32_t Size, int32_t Hue,
                                       const TVXAddButtonImageEvent& OnAddButtonImage, bool Resample);

}  // namespace varnexa
