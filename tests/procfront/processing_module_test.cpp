// The processing module's start and end: the filter presets come and go
// with it.

#include <gtest/gtest.h>

#include "processing/filter_3x3.h"
#include "procfront/processing_module.h"

namespace varnexa::testing {
namespace {

TEST(ProcessingModule, StartUpCreatesThePresetsAndTheEndFreesThem) {
  VXProcUnitInit();
  EXPECT_EQ(VXGetFilterPresetCount(), 9);
  EXPECT_EQ(VXGetFilterPresetName(8), "Low Pass 2");
  // A second start-up after the end starts from the nine again.
  VXAddFilterPreset(TGraphFilter{}, "Extra");
  VXProcUnitFinal();
  EXPECT_EQ(VXGetFilterPresetCount(), 0);
  VXProcUnitInit();
  EXPECT_EQ(VXGetFilterPresetCount(), 9);
  VXProcUnitFinal();
}

}  // namespace
}  // namespace varnexa::testing
