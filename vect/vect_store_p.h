#pragma once
// Helpers of the vector viewer's object store, private to the library.

#include <cstdint>

#include "bitmap/bitmap.h"

namespace varnexa::vectdetail {

// Records of room the store adds at each growth, beyond the 512 that the
// growth rule counts in: a store of n records grows to n + 512 + 10.
inline constexpr int32_t kStoreGrowthStep = 512;
inline constexpr int32_t kStoreGrowthSlack = 10;

// Draws the stand-in for the system's error icon (a red disc with a white
// cross on white) into Dest, Size x Size, 24 bits per pixel.
void renderErrorIcon(TVXBitmap& Dest, int32_t Size);

}  // namespace varnexa::vectdetail
