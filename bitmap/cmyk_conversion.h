#pragma once
// The CMYK pixel conversions the bitmap model uses. CMYK samples are stored
// inverted (255 = no ink), as the codecs read them.
//
// The input/output front end sits above this module and owns the pack's CMYK
// colour profile; when it starts it installs its profile conversion, which
// then serves VXCMYKToRGB (it decides itself whether the profile is in use).
// Until then, and after it removes it, the plain formula applies.

#include "foundation/pixel_records.h"

namespace varnexa {

// red = c x k div 255, green = m x k div 255, blue = y x k div 255.
TRGB VXCMYKToRGB(const TCMYK& c);
// k = max(r, g, b); black gives (255, 255, 255, 0); otherwise each ink is
// channel x 255 div k, with k kept.
TCMYK VXRGBToCMYK(const TRGB& c) noexcept;

namespace detail {
using CMYKToRGBConversion = TRGB (*)(const TCMYK& c);
// nullptr restores the plain formula.
void installCMYKToRGBConversion(CMYKToRGBConversion Conversion) noexcept;
}  // namespace detail

}  // namespace varnexa
