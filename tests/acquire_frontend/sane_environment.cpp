#include "tests/acquire_frontend/sane_environment.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/devices/sane_device.h"
#include "tests/support/sane_test_devices.h"

namespace varnexa::testing {

namespace {

class SaneEnvironment : public ::testing::Environment {
public:
  void SetUp() override { useSaneTestScanners(); }
  void TearDown() override {
    session.reset();
    devices.reset();
  }
  std::unique_ptr<SaneTestDevices> devices;
  std::unique_ptr<SaneSession> session;
};

SaneEnvironment* environment() {
  static SaneEnvironment* const Registered =
      static_cast<SaneEnvironment*>(::testing::AddGlobalTestEnvironment(new SaneEnvironment));
  return Registered;
}

const bool registered = environment() != nullptr;

}  // namespace

void useSaneTestScanners() {
  SaneEnvironment* env = environment();
  if (env->session != nullptr) return;
  env->devices = std::make_unique<SaneTestDevices>(2, std::vector<std::string>{"test-picture \"Color pattern\"",
                                                                                "resolution 25"});
  env->session = std::make_unique<SaneSession>();
}

}  // namespace varnexa::testing
