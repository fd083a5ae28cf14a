// The layer tests draw through the bitmap model's services (flips, format
// conversions), which the processing front end installs at start-up.

#include <gtest/gtest.h>

#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

class ProcessingServices : public ::testing::Environment {
public:
  void SetUp() override { installProcessingServices(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ProcessingServices);

}  // namespace
}  // namespace varnexa::testing
