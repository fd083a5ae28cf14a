#pragma once
// libgphoto2 opens its port and camera drivers to learn what they support
// and closes them again; an allocation a driver leaves behind then has no
// module to name in a leak report. Keeping them mapped (opened once more,
// never to be unmapped) lets the reports name them, and so the suppressions
// in lsan.supp find them.

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace varnexa::testing {

inline void keepGphotoDriversLoaded() {
  static const bool done = [] {
    namespace fs = std::filesystem;
    for (const char* base : {"/usr/lib/x86_64-linux-gnu/libgphoto2_port", "/usr/lib/x86_64-linux-gnu/libgphoto2"}) {
      std::error_code error;
      for (fs::recursive_directory_iterator it(base, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".so") (void)dlopen(it->path().c_str(), RTLD_LAZY | RTLD_NODELETE);
    }
    return true;
  }();
  (void)done;
}

}  // namespace varnexa::testing
