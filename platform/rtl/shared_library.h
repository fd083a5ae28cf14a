#pragma once
// Libraries opened when first needed rather than when the pack is loaded.
// The optional services (downloads, scanners, camera raw, 12-bit JPEG) pull
// in dozens of libraries of their own; a program that never uses them maps
// none of them, and one that does finds them opened at the first call.
//
// A library opened here stays mapped for the rest of the process: the
// entry points taken from it are kept in tables that outlive every caller,
// and a library that registered handlers of its own (as libcurl's TLS
// layers do) is never unmapped under them.

#include <initializer_list>
#include <string>

namespace varnexa {

class SharedLibrary {
public:
  // Opens the first of FileNames the dynamic linker finds (the names it
  // knows the library by, "libcurl.so.4" say). False, with failure() saying
  // why, when none opens.
  bool openSystem(std::initializer_list<const char*> FileNames);

  // Opens one of the pack's own modules: the file FileName next to the
  // shared library that holds the pack's code. A program linked with the
  // pack's objects directly (the build's own test programs) finds it in the
  // build's library folder instead. No search path takes part, so no other
  // file of that name stands in for it.
  bool openModule(const char* FileName);

  // Looks up the entry point Name into Entry. False, with failure() naming
  // the entry point, when the library has none of that name.
  template <class F>
  bool bind(F*& Entry, const char* Name) {
    Entry = reinterpret_cast<F*>(find(Name));
    return Entry != nullptr;
  }

  bool isOpen() const { return fHandle != nullptr; }
  // Why the last open or bind failed, for a user's error message.
  const std::string& failure() const { return fFailure; }

private:
  bool openFile(const std::string& Name);
  void* find(const char* Name);

  void* fHandle = nullptr;
  std::string fName;
  std::string fFailure;
};

}  // namespace varnexa
