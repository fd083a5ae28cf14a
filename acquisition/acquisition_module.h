#pragma once
// Acquisition's place in the pack's start-up: the input/output front ends
// make their acquisition front end and WIA object through the factories
// installed here.

namespace varnexa {

// Installs the acquisition front end's and the WIA object's factories,
// keeping the other factories as they are.
void installAcquisitionFactories() noexcept;
// Removes these two again.
void uninstallAcquisitionFactories() noexcept;

}  // namespace varnexa
