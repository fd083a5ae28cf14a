#include "platform/rtl/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>

namespace varnexa {

namespace {

// Where this code lies: the folder of the shared library that holds it
// (with its delimiter), or, in the program itself, nothing.
struct CodePlace {
  bool inProgram = false;
  std::string folder;
};

CodePlace placeOfThisCode() {
  struct Search {
    uintptr_t address;
    std::string file;
    bool found = false;
  } search{reinterpret_cast<uintptr_t>(&placeOfThisCode), {}, false};
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void* Data) {
        auto* s = static_cast<Search*>(Data);
        for (int i = 0; i < Info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = Info->dlpi_phdr[i];
          const uintptr_t start = Info->dlpi_addr + segment.p_vaddr;
          if (segment.p_type == PT_LOAD && s->address >= start && s->address - start < segment.p_memsz) {
            s->found = true;
            // The program itself comes with an empty name.
            s->file = Info->dlpi_name != nullptr ? Info->dlpi_name : "";
            return 1;
          }
        }
        return 0;
      },
      &search);
  CodePlace place;
  if (!search.found) return place;
  if (search.file.empty()) {
    place.inProgram = true;
    return place;
  }
  // A library opened under a relative name was found from a working folder
  // that may have changed since: only an absolute path names its folder.
  const size_t slash = search.file.rfind('/');
  if (search.file.front() == '/' && slash != std::string::npos) place.folder = search.file.substr(0, slash + 1);
  return place;
}

}  // namespace

bool SharedLibrary::openFile(const std::string& Name) {
  dlerror();
  // In the global scope, as if the program had been linked with it: the
  // plug-ins such a library loads in turn (SANE's backends) find it there,
  // and its state outlives them as it does for a linked library.
  fHandle = dlopen(Name.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (fHandle != nullptr) {
    fName = Name;
    fFailure.clear();
    return true;
  }
  const char* why = dlerror();
  if (!fFailure.empty()) fFailure += "; ";
  fFailure += why != nullptr ? std::string(why) : Name + ": the library cannot be loaded";
  return false;
}

bool SharedLibrary::openSystem(std::initializer_list<const char*> FileNames) {
  if (isOpen()) return true;
  fFailure.clear();
  for (const char* name : FileNames)
    if (openFile(name)) return true;
  return false;
}

bool SharedLibrary::openModule(const char* FileName) {
  if (isOpen()) return true;
  fFailure.clear();
  const CodePlace place = placeOfThisCode();
  std::string folder = place.folder;
#ifdef VARNEXA_BUILD_MODULE_DIR
  // Only a program linked with the pack's objects (the build's own tests)
  // looks in the build's library folder; the shared library never does.
  if (place.inProgram) folder = VARNEXA_BUILD_MODULE_DIR "/";
#endif
  if (folder.empty()) {
    fFailure = std::string(FileName) + ": the folder of the pack's library is not known";
    return false;
  }
  return openFile(folder + FileName);
}

void* SharedLibrary::find(const char* Name) {
  if (fHandle == nullptr) return nullptr;
  dlerror();
  void* entry = dlsym(fHandle, Name);
  if (entry == nullptr) fFailure = fName + " has no entry point " + Name;
  return entry;
}

}  // namespace varnexa
