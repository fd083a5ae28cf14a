/*
 * Passes option pairs to a SaneTestDevices local that lives only for the call.
 */
#include "tests/acquire_frontend/sane_environment.h"

#include "tests/support/sane_test_devices.h"

namespace varnexa::testing {

void useSaneTestScanners() {
  const SaneTestDevices devices({{"test-picture", "Color pattern"}, {"resolution", "25"}});
}

}  // namespace varnexa::testing
