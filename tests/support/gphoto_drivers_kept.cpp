// Compiled into the test programs whose tests may list the portable devices
// or the WIA devices (the source list of the acquisition front end and the
// WIA device list both search for cameras), so that the camera library's
// drivers are kept mapped from the start and leak reports can name what
// they leave behind.

#include "tests/support/gphoto_drivers.h"

namespace {

const bool afgKeptDrivers = (varnexa::testing::keepGphotoDriversLoaded(), true);

}  // namespace
