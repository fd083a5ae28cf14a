/*
 * Converts lengths by way of inches, using one table of units per inch in which pixels take their
 * factor from the DPI. The position codes are separate arithmetic: a point is shifted to
 * non-negative coordinates and stored as a row and column in one integer.
 */
#include "foundation/measure_units.h"

#include "foundation/definitions.h"
#include "platform/gui/screen.h"

namespace varnexa {

namespace {

constexpr int32_t posCodeLimit = 16000;
// Must exceed the largest shifted X, 32000, so that the remainder gives X back unmixed with Y.
constexpr int32_t posCodeRowLength = 32767;

bool countsAsPixels(TVXUnits Units) { return Units == vxuPixels || Units > vxuMiles; }

}  // namespace

// One inch expressed in the unit; an ordinal past the table counts as pixels.
double unitsPerInch(TVXUnits Units, double DPI) {
  switch (Units) {
    case vxuInches: return 1.0;
    case vxuKM: return 0.0000254;
    case vxuMeters: return 0.0254;
    case vxuCentimeters: return 2.54;
    case vxuMillimeters: return 25.4;
    case vxuMicrons: return 25400.0;
    case vxuNanometers: return 25400000.0;
    case vxuFeet: return 1.0 / 12.0;
    case vxuYards: return 1.0 / 36.0;
    case vxuMiles: return 1.0 / 63360.0;
    default: return DPI;
  }
}

double VXConvertUnits(TVXUnits FromUnit, TVXUnits ToUnit, double Value, double DPI) {
  if (FromUnit == ToUnit) return Value;
  if ((countsAsPixels(FromUnit) || countsAsPixels(ToUnit)) && DPI == 0)
    throw EVXException("Cannot convert pixels. DPI not set");
  // 50.8 mm / 25.4 is 2 inches, which at 96 DPI gives 192 pixels.
  return Value / unitsPerInch(FromUnit, DPI) * unitsPerInch(ToUnit, DPI);
}

void VXGetUnitsScale(TVXUnits Units, double& HorzScale, double& VertScale, double HorzDPI,
                     double VertDPI) {
  // Testing the DPI here keeps VXConvertUnits from raising for pixels.
  if (countsAsPixels(Units) || HorzDPI == 0 || VertDPI == 0) {
    HorzScale = 1.0;
    VertScale = 1.0;
    return;
  }
  HorzScale = VXConvertUnits(vxuPixels, Units, 1.0, HorzDPI);
  VertScale = VXConvertUnits(vxuPixels, Units, 1.0, VertDPI);
}

int32_t VXPosCodeFromPoint(int32_t X, int32_t Y) {
  if (X < -posCodeLimit || X > posCodeLimit || Y < -posCodeLimit || Y > posCodeLimit) return 0;
  // (0, 0) gives 16000 x 32767 + 16000 = 524288000; the largest code, 1048576000, still fits 32
  // bits.
  return (Y + posCodeLimit) * posCodeRowLength + (X + posCodeLimit);
}

void VXPosCodeToPoint(int32_t PosCode, TPoint& Pt) {
  if (PosCode == 0) {
    Pt = TPoint{};
    return;
  }
  Pt.X = PosCode % posCodeRowLength - posCodeLimit;
  Pt.Y = PosCode / posCodeRowLength - posCodeLimit;
}

int32_t VXGetDisplayRotation() { return Screen()->Rotation(); }

}  // namespace varnexa
