#pragma once
// The shared libraries mapped into this process, by file name, as the
// kernel lists them in /proc/self/maps: what the program really loaded, not
// what a linker was told.

#include <fstream>
#include <set>
#include <string>

namespace varnexa::testing {

inline std::set<std::string> loadedLibraries() {
  std::set<std::string> names;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t path = line.find('/');
    if (path == std::string::npos) continue;
    const std::string file = line.substr(line.find_last_of('/') + 1);
    if (file.find(".so") != std::string::npos) names.insert(file);
  }
  return names;
}

// The first loaded library whose file name starts with Prefix; empty when
// none is loaded.
inline std::string loadedLibrary(const std::set<std::string>& Loaded, const std::string& Prefix) {
  for (const std::string& name : Loaded)
    if (name.compare(0, Prefix.size(), Prefix) == 0) return name;
  return {};
}

}  // namespace varnexa::testing
