#pragma once
// Holds the CMYK conversions to the plain formula while alive: the pixel
// rules some tests check are stated with it. The colour-managed path has
// tests of its own.

#include "foundation/vxsettings.h"

namespace varnexa::testing {

class CMYKFormulaScope {
public:
  CMYKFormulaScope() : fSaved(VXGetGlobalSettings()->UseCMYKProfile) { VXGetGlobalSettings()->UseCMYKProfile = false; }
  ~CMYKFormulaScope() { VXGetGlobalSettings()->UseCMYKProfile = fSaved; }
  CMYKFormulaScope(const CMYKFormulaScope&) = delete;
  CMYKFormulaScope& operator=(const CMYKFormulaScope&) = delete;

private:
  bool fSaved;
};

}  // namespace varnexa::testing
