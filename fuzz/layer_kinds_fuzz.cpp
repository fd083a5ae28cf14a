// Records of the line, polyline, angle and text layers from outside bytes:
// the first byte picks the kind, the rest is the record. Each either loads
// or raises; a loaded layer writes back, and one of a sane size draws.

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/layer_factory.h"
#include "layers/layer.h"
#include "platform/rtl/streams.h"
#include "tests/support/fake_layer_viewer.h"

using namespace varnexa;

// Drawing labels and text loads the system's font configuration, which keeps
// its caches for the life of the process; only that library's leaks are
// forgiven (as in the tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const TVXLayerKind kinds[] = {vxlkLine, vxlkPolyline, vxlkAngle, vxlkText};
  const TVXLayerKind kind = kinds[data[0] % 4];
  try {
    testing::FakeLayerViewer viewer;
    std::unique_ptr<TVXLayer> layer = detail::createLayerOfKind(&viewer, kind);
    if (!layer) return 0;
    TBytesStream s(std::vector<uint8_t>(data + 1, data + size));
    layer->LoadFromStream(&s);
    TBytesStream out;
    layer->SaveToStream(&out, false, 0);
    if (int64_t(layer->Width()) * layer->Height() <= 1 << 20) {
      // The copy belongs to the caller even when the drawing throws.
      TVXBitmap* bmp = nullptr;
      try {
        layer->CopyToBitmap(bmp, layer->Width(), layer->Height(), true, false);
      } catch (...) {
        delete bmp;
        throw;
      }
      delete bmp;
    }
  } catch (const std::exception&) {
  }
  return 0;
}
