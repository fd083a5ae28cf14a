// A stand-in for one of the optional plug-in libraries: it exports that
// library's version entry point and reports the version it was built with.
// The broken kinds are files a loader must refuse: one without the entry
// point, one that needs a symbol nothing provides (so it cannot be loaded).
// When VARNEXA_TEST_PLUGIN_TRACE names a file, loading any of them appends
// the stand-in's name to it, so a test sees which files a loader opened.

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void traceLoad() {
  const char* trace = std::getenv("VARNEXA_TEST_PLUGIN_TRACE");
  if (trace == nullptr || *trace == '\0') return;
  if (std::FILE* file = std::fopen(trace, "a")) {
    std::fputs(FAKE_PLUGIN_TAG "\n", file);
    std::fclose(file);
  }
}

}  // namespace

#if defined(FAKE_PLUGIN_NOCTEL)
extern "C" __attribute__((visibility("default"))) const char* NoctelGetVersion() { return FAKE_PLUGIN_VERSION; }
#elif defined(FAKE_PLUGIN_NOENTRY)
extern "C" __attribute__((visibility("default"))) const char* VXLibVersionText() { return FAKE_PLUGIN_VERSION; }
#elif defined(FAKE_PLUGIN_UNRESOLVED)
extern "C" const char* varnexa_fake_plugin_dependency_nowhere();
extern "C" __attribute__((visibility("default"))) const char* VXLibGetVersion() {
  return varnexa_fake_plugin_dependency_nowhere();
}
#else
extern "C" __attribute__((visibility("default"))) const char* VXLibGetVersion() { return FAKE_PLUGIN_VERSION; }
#endif
