#pragma once
// The built-in button images as module resources: the PNG files rendered at
// build time from button_images/*.svg, registered by the generated source
// (vx_button_images_gen).

#include <cstdint>

namespace varnexa {

// The 24-pixel images are raw-data resources (the resource type of raw data,
// 10) numbered by their button image id.
inline constexpr int32_t buttonImageResourceType = 10;
// The same images drawn at 48 pixels, under the same numbers, for lists
// larger than 24 pixels: scaled down from there they stay sharp.
inline constexpr const char* buttonImageLargeResourceType = "VXBUTTONIMAGE48";
inline constexpr int32_t buttonImageSmallSide = 24;
inline constexpr int32_t buttonImageLargeSide = 48;

// Registers all of them; a second call changes nothing. Generated.
void registerButtonImageResources();

}  // namespace varnexa
