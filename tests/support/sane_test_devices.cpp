#include "tests/support/sane_test_devices.h"

#include <dlfcn.h>
#include <glob.h>

#include <cstdlib>

namespace varnexa::testing {

namespace {

// The test backend loses a buffer when a scan is cancelled while its reader
// is running. Keeping the backend loaded for the whole program (libsane
// unloads it at each exit) lets the leak report name it, so that the
// suppression in lsan.supp can match it.
void pinTestBackend()
{
  static const bool Pinned = [] {
    glob_t Found{};
    if (::glob("/usr/lib/*/sane/libsane-test.so.1", 0, nullptr, &Found) == 0 && Found.gl_pathc > 0)
      ::dlopen(Found.gl_pathv[0], RTLD_LAZY | RTLD_NODELETE);
    ::globfree(&Found);
    return true;
  }();
  (void)Pinned;
}

}  // namespace

SaneTestDevices::SaneTestDevices(int Devices, const std::vector<std::string>& Settings) : fFolder("vxsane")
{
  pinTestBackend();
  fFolder.write("dll.conf", std::string("test\n"));
  std::string Conf = "number_of_devices " + std::to_string(Devices) + "\n";
  for (const std::string& Line : Settings)
    Conf += Line + "\n";
  fFolder.write("test.conf", Conf);
  if (const char* Old = std::getenv("SANE_CONFIG_DIR"))
    fPrevious = Old;
  // No trailing colon: SANE's default folders (and the machine's real
  // scanners) stay out.
  ::setenv("SANE_CONFIG_DIR", fFolder.path().c_str(), 1);
}

SaneTestDevices::~SaneTestDevices()
{
  if (fPrevious)
    ::setenv("SANE_CONFIG_DIR", fPrevious->c_str(), 1);
  else
    ::unsetenv("SANE_CONFIG_DIR");
}

}  // namespace varnexa::testing
