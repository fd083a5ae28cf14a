// View state streams from outside bytes: loaded into an offscreen view with
// a few layers and a selection; a loaded state is written back and the
// view reset.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"

using namespace varnexa;

// Drawing text loads the system's font configuration, which keeps its
// caches for the life of the process; only that library's leaks are
// forgiven (as in the tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
  (void)offscreen;
  const std::vector<uint8_t> bytes(data, data + size);
  TVarnexaView view(nullptr);
  if (!view.OwnBitmap()->Allocate(24, 16, vx24RGB)) return 0;
  view.Update();
  view.SetSelectionBase(vxsbBitmap);
  try {
    (void)view.LayersAddEx(vxlkImage, 3, 2, 6, 5, nullptr, false, false, false, false);
    (void)view.LayersAddEx(vxlkShape, 1, 1, 8, 4, nullptr, false, false, false, false);
    view.Select(2, 2, 10, 9);
    TBytesStream s(bytes);
    if (view.LoadState(&s)) {
      TBytesStream out;
      view.SaveState(&out);
      view.ResetState();
    }
  } catch (const std::exception&) {
  }
  return 0;
}
