#pragma once
// One configuration of SANE's virtual scanner for the whole test program,
// and a session held from the start to the end: with the test backend kept
// loaded (see SaneTestDevices), a second start of libsane in the same
// process lists no device, so the program starts it once.
//
// The devices: "test:0" and "test:1", colour test pattern, 25 dpi.

namespace varnexa::testing {

// Makes sure the configuration and the session are in place.
void useSaneTestScanners();

}  // namespace varnexa::testing
