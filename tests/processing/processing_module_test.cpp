// The processing module's start and end: the filter presets and the layers'
// shadow and glow renderers come and go with it.

#include <gtest/gtest.h>

#include "layers/layer_effects.h"
#include "processing/filter_3x3.h"
#include "processing/processing_module.h"

namespace varnexa::testing {
namespace {

TEST(ProcessingModule, StartUpCreatesThePresetsAndLendsTheLayerEffects) {
  const LayerEffects saved = layerEffects();
  VXProcUnitInit();
  EXPECT_EQ(VXGetFilterPresetCount(), 9);
  EXPECT_EQ(VXGetFilterPresetName(8), "Low Pass 2");
  EXPECT_NE(layerEffects().RenderSoftShadow, nullptr);
  EXPECT_NE(layerEffects().RenderInnerShadow, nullptr);
  // A second start-up after the end starts from the nine again.
  VXAddFilterPreset(TGraphFilter{}, "Extra");
  VXProcUnitFinal();
  EXPECT_EQ(VXGetFilterPresetCount(), 0);
  EXPECT_EQ(layerEffects().RenderSoftShadow, nullptr);
  VXProcUnitInit();
  EXPECT_EQ(VXGetFilterPresetCount(), 9);
  VXProcUnitFinal();
  installLayerEffects(saved);
}

}  // namespace
}  // namespace varnexa::testing
