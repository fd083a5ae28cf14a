// Layered containers from outside bytes: the header reader, then a whole
// load into an offscreen view; a loaded stack is merged and written back.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/streams.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_layer_stream.h"

using namespace varnexa;

// Drawing text loads the system's font configuration, which keeps its
// caches for the life of the process; only that library's leaks are
// forgiven (as in the tests).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool offscreen = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
  (void)offscreen;
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    TBytesStream s(bytes);
    TVXLayersHeader header;
    int32_t maxWidth = 0, maxHeight = 0;
    std::string description;
    bool storeBackground = true;
    TVXBitmap thumbnail;
    (void)VXReadLayersHeader(&s, header, maxWidth, maxHeight, description, storeBackground, &thumbnail, true);
  } catch (const std::exception&) {
  }
  try {
    TVarnexaView view(nullptr);
    TBytesStream s(bytes);
    if (view.LayersLoadFromStream(&s, false)) {
      TBytesStream out;
      view.LayersSaveToStream(&out, -1, false, false, false, false);
      // Merging makes a bitmap over all layers: only a modest extent is
      // merged, a huge one would only measure the allocator.
      int64_t left = 0, top = 0, right = 0, bottom = 0;
      for (int32_t i = 0; i < view.LayersCount(); ++i) {
        const TVXLayer* layer = view.GetLayer(i);
        left = std::min<int64_t>(left, layer->PosX());
        top = std::min<int64_t>(top, layer->PosY());
        right = std::max<int64_t>(right, int64_t(layer->PosX()) + layer->Width());
        bottom = std::max<int64_t>(bottom, int64_t(layer->PosY()) + layer->Height());
      }
      if ((right - left) * (bottom - top) <= int64_t{1} << 24) view.LayersMergeAll(true);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
