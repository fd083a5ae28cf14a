#pragma once
// What the input/output tests share: the parameter-set tests' fixture (the
// input/output module's services installed in the bitmap model, and the
// settings a test changes put back), and the fixture of the tests that read
// and write files through the built-in formats.

#include <gtest/gtest.h>

#include <cstdint>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "tests/support/restorer.h"

namespace varnexa::testing {

class IOParamsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

private:
  Restorer fKept;
};

// The module's services and every built-in format registered for each test,
// the formats taken out again afterwards.
class BuiltinFormatsTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
  }
  void TearDown() override { unregisterBuiltinFormats(); }
};

}  // namespace varnexa::testing
