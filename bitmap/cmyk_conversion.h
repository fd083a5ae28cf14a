#pragma once
// Conversions between the pack's CMYK pixels and RGB, one pixel or one row
// at a time, and the default row colour-space converter behind the global
// setting ConvertColorFunction.
//
// CMYK samples are stored inverted (255 = no ink), as the codecs read them;
// every routine here reads and writes that form. Two paths exist: the
// profile path converts through the built-in CMYK profile and the sRGB
// profile (TVXICC); the plain formula serves when the global setting
// UseCMYKProfile is off or the profiles cannot be prepared. Changing the
// setting takes effect on the next call. No routine raises.

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXICC;

// Prepares the two process-wide transforms on the first call (CMYK profile
// to sRGB, sRGB to CMYK profile); the answer, then and on every later call,
// is whether both exist. Safe to call from several threads at once.
VARNEXA_API bool VXPrepareCMYKTransforms();

// Formula: red = c x k div 255, green = m x k div 255, blue = y x k div 255.
VARNEXA_API TRGB VXCMYKToRGB(const TCMYK& c);
// Formula: K = max(r, g, b); black gives (255, 255, 255, 0); otherwise each
// ink is channel x 255 div K, with k = K. The exact inverse of the formula
// above up to integer rounding.
VARNEXA_API TCMYK VXRGBToCMYK(const TRGB& c);

// Count pixels. Weights, when given, holds one factor per pixel with 18
// fractional bits: each channel d of Dst becomes d + ((v - d) x w) shifted
// right by 18 (262144 writes the new value v, 0 keeps d). Nothing for
// nullptr rows or Count <= 0.
VARNEXA_API void VXCMYKRowToRGB(const TCMYK* Src, TRGB* Dst, int32_t Count, const int32_t* Weights = nullptr);
// The same through the CMYK-to-RGB transform that Profile holds now (a
// bitmap's own profile, or the process-wide CMYK side). When Profile holds
// none, the formula serves.
VARNEXA_API void VXCMYKRowToRGBByProfile(const TCMYK* Src, TRGB* Dst, int32_t Count, const int32_t* Weights,
                             const TVXICC* Profile);
VARNEXA_API void VXRGBRowToCMYK(const TRGB* Src, TCMYK* Dst, int32_t Count);

namespace detail {

// Pixel X of a row of Width CMYK pixels, converted as VXCMYKToRGB converts
// it: the single-pixel reader behind GetPixels. When the calls of a thread
// walk along a row (X one past the previous call's, on the same row), the
// profile path converts runs of the pixels ahead, growing with the walk, one
// transform call a run, and answers from the last run while each pixel still
// holds the value the run was converted from, so pixels or bitmaps changed
// between calls are converted afresh. Each thread keeps its own run. Black
// for nullptr or X outside 0..Width - 1.
TRGB cmykPixelToRGB(const TCMYK* Row, int32_t Width, int32_t X);

// The profiles of a parameter set that the default converter tries before
// its own table: the file's embedded input profile, the default one used when
// the file had none, and the output profile. Any may be nullptr.
struct ConvertColorProfiles {
  TVXICC* Input = nullptr;
  TVXICC* Default = nullptr;
  TVXICC* Output = nullptr;
};

// The default row converter (VXDefaultConvertColor without its parameter
// set). When the global setting EnableCMS is on and Profiles is given, the
// source profile (Input when valid, else Default) converts to Output if it is
// valid, not yet applied and accepts the input layout. Otherwise, or when
// that fails, the row is converted by the pair of layouts; a pair without a
// rule leaves the output untouched. vxcmsCMYK6 input holds ink amounts and is
// inverted in place in InputScanline.
void convertColorRow(void* InputScanline, TVXCMSColorSpace InputColorSpace, void* OutputScanline,
                     TVXCMSColorSpace OutputColorSpace, int32_t ImageWidth, const ConvertColorProfiles* Profiles);

}  // namespace detail

}  // namespace varnexa
