#pragma once
// The conversions this module installs in the bitmap model, in the form the
// bitmap calls them. Private to the processing module.

#include <cstdint>

namespace varnexa {

class TVXBitmap;
struct TProgressRec;

namespace detail {

// Floyd-Steinberg of any readable Source into the allocated vx1g Dest of its
// size; every pixel is written.
void diffuseTo1Bit(TVXBitmap& Source, TVXBitmap& Dest, TProgressRec& Progress);
void thresholdTo1Bit(TVXBitmap& Source, TVXBitmap& Dest, int32_t Threshold, TProgressRec& Progress);
void quantizeTo8p(TVXBitmap& Source, TVXBitmap& Dest);

}  // namespace detail
}  // namespace varnexa
