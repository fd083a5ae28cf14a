#pragma once
// What the parameter-set tests share: the input/output module's services
// installed in the bitmap model, and the settings a test changes put back.

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/settings_types.h"

namespace varnexa::testing {

class IOParamsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  TIOParamDefaults fSavedDefaults;
  int32_t fSavedDpiX = 300;
  int32_t fSavedDpiY = 300;
  int32_t fSavedThumbnailSize = 250;
  bool fSavedAutoAdjustDPI = false;
};

}  // namespace varnexa::testing
