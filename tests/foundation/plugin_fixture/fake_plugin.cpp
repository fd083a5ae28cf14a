// A stand-in for one of the optional plug-in libraries: it exports that
// library's version entry point and reports the version it was built with.

#if defined(FAKE_PLUGIN_NOCTEL)
extern "C" __attribute__((visibility("default"))) const char* NoctelGetVersion() { return FAKE_PLUGIN_VERSION; }
#else
extern "C" __attribute__((visibility("default"))) const char* VXLibGetVersion() { return FAKE_PLUGIN_VERSION; }
#endif
