#pragma once
// The virtual scanners as these tests want them: "test:0" and "test:1"
// (tests/support/sane_test_devices.h), reset, with the colour test pattern
// at 25 dpi. Called at the start of a test, before any device is opened.

namespace varnexa::testing {

void useSaneTestScanners();

}  // namespace varnexa::testing
