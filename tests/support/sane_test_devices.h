#pragma once
// SANE's `test` backend as the tests' virtual scanner: a configuration
// folder that enables that backend alone, named by SANE_CONFIG_DIR while the
// object lives (the previous value comes back afterwards).
//
// libsane reads its configuration when it is initialised, so make the
// object before the first SANE session of a test and let every session end
// before it goes.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace varnexa::testing {

class SaneTestDevices {
public:
  // Devices: how many virtual scanners ("test:0", "test:1" ...); 0 leaves
  // the backend enabled with no device. Settings: more lines of test.conf
  // (the backend's start values, e.g. "mode Color").
  explicit SaneTestDevices(int Devices = 2, const std::vector<std::string>& Settings = {});
  ~SaneTestDevices();
  SaneTestDevices(const SaneTestDevices&) = delete;
  SaneTestDevices& operator=(const SaneTestDevices&) = delete;

  const std::string& folder() const { return fFolder.path(); }

private:
  TempFolder fFolder;
  std::optional<std::string> fPrevious;
};

}  // namespace varnexa::testing
