#pragma once
// What the parameter-set tests share: the input/output module's services
// installed in the bitmap model, and the settings a test changes put back.

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/restorer.h"

namespace varnexa::testing {

class IOParamsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  Restorer fKept;
};

}  // namespace varnexa::testing
