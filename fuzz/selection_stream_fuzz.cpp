// Selection streams from outside bytes: loaded into an offscreen view with
// each way of fitting them, merged into a selection, and written back.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"

using namespace varnexa;

// LeakSanitizer looks this hook up by name and leaves leaks with libfontconfig.so in their stack
// out of its report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, before the first view exists; the final 0 keeps a platform already set
  // in the environment.
  static const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
  (void)offscreen;
  const std::vector<uint8_t> bytes(data, data + size);
  TVarnexaView view(nullptr);
  if (!view.OwnBitmap()->Allocate(24, 16, vx24RGB)) return 0;
  view.Update();
  view.SetSelectionBase(vxsbBitmap);
  for (TVXRSOptions options : {vxrsNone, vxrsMoveToAdapt, vxrsSyncLayers}) {
    // Caught inside the loop, so input that throws under one option still reaches the next, on the
    // same view.
    try {
      TBytesStream s(bytes);
      if (view.LoadSelectionFromStream(&s, options)) {
        TBytesStream out;
        view.SaveSelectionToStream(&out);
        view.MoveSelection(3, -2);
        view.InvertSelection();
      }
    } catch (const std::exception&) {
    }
  }
  try {
    // Gives the merge a selection to work on, whatever the loop left behind.
    view.Select(2, 2, 10, 10, vxspReplace);
    TBytesStream s(bytes);
    (void)view.MergeSelectionFromStream(&s);
  } catch (const std::exception&) {
  }
  return 0;
}
