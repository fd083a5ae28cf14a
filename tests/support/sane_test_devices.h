#pragma once
// SANE's `test` backend as the tests' virtual scanner: two devices, "test:0"
// and "test:1", in a configuration folder that enables that backend alone.
//
// libsane looks its configuration folder up once per process, and the test
// backend cannot be initialised a second time in one process when it stays
// loaded (it must stay loaded so that the leak reports can name it: its
// reader thread loses buffers when a scan is cancelled). So the first object
// initialises SANE for the rest of the program, and each object then puts
// both devices back to the backend's start values and applies its own
// option values. Make the object before the code under test opens a device.

#include <string>
#include <utility>
#include <vector>

namespace varnexa::testing {

class SaneTestDevices {
public:
  // Options: SANE option names and values set on both devices after the
  // reset ("mode", "Color"; "resolution", "75"; "test-picture", "Grid" ...).
  explicit SaneTestDevices(const std::vector<std::pair<std::string, std::string>>& Options = {});
  // For a program that sets its devices up once: Devices virtual scanners
  // and more lines of test.conf (the backend's start values, e.g.
  // "test-picture \"Grid\""). The first object of the program decides the
  // configuration; a later one that asks for another raises
  // std::runtime_error. Nothing is reset.
  SaneTestDevices(int Devices, const std::vector<std::string>& Settings);
  SaneTestDevices(const SaneTestDevices&) = delete;
  SaneTestDevices& operator=(const SaneTestDevices&) = delete;

  // The configuration folder (SANE_CONFIG_DIR).
  static const std::string& folder();
};

// Runs scanimage with Args (after the program's name) on the test backend;
// true when it exited 0, its output and messages appended to Log. The
// backend now and then freezes as it stops its reader thread at the end of
// a frame, in scanimage as anywhere: a run that hangs is killed and tried
// again, a few times.
bool runScanimage(const std::vector<std::string>& Args, std::string* Log = nullptr);

}  // namespace varnexa::testing
