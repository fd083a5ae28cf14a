#pragma once
// What the WIA layer tells its tests beyond its interface.

#include <cstdint>

namespace varnexa::detail {

// How many times the connections of this process have opened their SANE
// device. A test compares it before and after an operation to see how often
// the operation opened the device.
uint64_t wiaDeviceOpenings();

}  // namespace varnexa::detail
