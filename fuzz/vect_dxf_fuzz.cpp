// DXF drawings from outside bytes: imported into an offscreen vector viewer
// with one object already there; a drawing that fails must leave that
// object alone.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "vect/varnexa_vect.h"

using namespace varnexa;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The reader takes a file name: the bytes go to one temporary file of this
// process, removed at exit.
const std::string& dxfFuzzFile() {
  static const std::string path = [] {
    std::string name = "/tmp/vx_dxf_fuzz_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    static const std::string removeAtExit = name;
    std::atexit([] { std::remove(removeAtExit.c_str()); });
    return name;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
  (void)offscreen;
  const std::string& file = dxfFuzzFile();
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) return 0;

  TVarnexaVect view(nullptr);
  if (!view.OwnBitmap()->Allocate(64, 48, vx24RGB)) return 0;
  view.Update();
  const int32_t kept = view.AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, 0);
  bool imported = false;
  try {
    imported = view.ImportDXF(file);
  } catch (const std::exception&) {
  }
  if (!imported) {
    TRect r{0, 0, 0, 0};
    view.GetObjRect(kept, r);
    if (view.ObjectsCount() != 1 || r.Left != 1 || r.Top != 2 || r.Right != 3 || r.Bottom != 4) std::abort();
  }
  return 0;
}
