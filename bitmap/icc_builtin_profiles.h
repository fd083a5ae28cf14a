#pragma once
// The pack's built-in colour profiles, made by the colour-management engine
// the first time each is asked for and kept as ICC bytes for the rest of the
// process. An empty vector means the engine could not make the profile.

#include <cstdint>
#include <vector>

namespace varnexa::detail {

// sRGB display profile, version 2.1.
const std::vector<uint8_t>& builtinSRGBProfile();

// The wide-gamut RGB working space with the 1998 primaries (red 0.64, 0.33;
// green 0.21, 0.71; blue 0.15, 0.06), D65 white and gamma 563/256; version
// 2.1.
const std::vector<uint8_t>& builtinWorkingRGBProfile();

// A CMYK output profile, version 2.2, Lab connection space, tables in both
// directions for all three intents and a gamut tag. Its ink model:
//  - ideal inks on white paper: cyan takes away red light only, magenta
//    green, yellow blue and black all three;
//  - halftone dots of an ink cover the fraction a = x + 4 * 0.15 * x * (1 - x)
//    of the paper for a nominal amount x (15 % dot gain at 50 %), and the dots
//    of different inks fall on each other at random, so the light left in each
//    band is the product of (1 - a) over the inks that absorb it:
//      red = (1 - a_cyan) * (1 - a_black), and so on;
//  - that light is linear sRGB, the paper white being the sRGB white.
// The way back uses full black replacement: black takes the share common to
// the three bands, the coloured inks the rest. Every sRGB colour can be
// printed, so sRGB to CMYK and back returns the colour up to table precision.
const std::vector<uint8_t>& builtinCMYKProfile();

}  // namespace varnexa::detail
