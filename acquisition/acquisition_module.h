#pragma once
// Acquisition's place in the pack's start-up: the input/output front ends
// make their acquisition front end and WIA object through the factories
// installed here.

namespace varnexa {

// Installs the acquisition front end's and the WIA object's factories,
// keeping the other factories as they are, and has the notifications of
// TWAIN sources delivered from the application's event loop (what a
// modeless acquisition needs).
void installAcquisitionFactories() noexcept;
// Removes them again.
void uninstallAcquisitionFactories() noexcept;

}  // namespace varnexa
