#pragma once
// A fixture for the tests that go through the acquisition front end: the
// application and the acquisition factories set up for the suite, and the
// virtual scanners as these tests want them at the start of each test.

#include <gtest/gtest.h>

#include "acquisition/acquisition_module.h"
#include "platform/widgets/application.h"
#include "tests/acquire_frontend/sane_environment.h"

namespace varnexa::testing {

template <class Base = ::testing::Test>
class FrontEndTest : public Base {
protected:
  static void SetUpTestSuite() {
    Application()->Initialize();
    installAcquisitionFactories();
  }
  static void TearDownTestSuite() { uninstallAcquisitionFactories(); }
  // The scanners first, before any device is opened.
  void SetUp() override {
    useSaneTestScanners();
    Base::SetUp();
  }
};

}  // namespace varnexa::testing
