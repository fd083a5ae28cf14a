#pragma once
// Lengths in measurement units and pixels, and the packed screen positions
// that small dialogs are placed by.

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// One inch expressed in Units; pixels (and an ordinal past the table) give
// DPI.
VARNEXA_INTERNAL_API double unitsPerInch(TVXUnits Units, double DPI);

// Value converted from one unit to another; pixels count DPI units per inch.
// Equal units return Value whatever the DPI; a conversion to or from pixels
// with DPI 0 raises EVXException.
VARNEXA_API double VXConvertUnits(TVXUnits FromUnit, TVXUnits ToUnit, double Value, double DPI);

// The length of one pixel in Units, across and down; both 1 for pixels or
// when either DPI is 0.
VARNEXA_API void VXGetUnitsScale(TVXUnits Units, double& HorzScale, double& VertScale, double HorzDPI,
                     double VertDPI);

// A screen point with both coordinates in -16000..16000 packed into one
// integer as (Y + 16000) * 32767 + (X + 16000); 0 (no position) when either
// coordinate lies outside that range.
VARNEXA_API int32_t VXPosCodeFromPoint(int32_t X, int32_t Y);
// The point of a position code; 0 gives (0, 0).
VARNEXA_API void VXPosCodeToPoint(int32_t PosCode, TPoint& Pt);

// The rotation of the primary display in degrees: 0, 90, 180 or 270.
VARNEXA_API int32_t VXGetDisplayRotation();

}  // namespace varnexa
