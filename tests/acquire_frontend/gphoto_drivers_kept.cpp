// Any test here may list the portable devices (the source list of the
// acquisition front end does), so the camera library's drivers are kept
// mapped from the start and leak reports can name what they leave behind.

#include "tests/support/gphoto_drivers.h"

namespace {

const bool afgKeptDrivers = (varnexa::testing::keepGphotoDriversLoaded(), true);

}  // namespace
