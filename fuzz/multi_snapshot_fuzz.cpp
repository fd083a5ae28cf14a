// Multi-image snapshots from outside bytes: the reader either takes the
// whole snapshot or refuses it and keeps the container as it was; a taken
// snapshot must work as a container (every image read, a snapshot written
// and read again). The virtual image list's own stream reader gets the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "mio/multi_bitmap.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "multi_snapshot: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    TVXMultiBitmap container(false);
    container.AppendImage(2, 2, vx8g);
    TStringStream in(bytes);
    if (container.LoadSnapshot(&in)) {
      for (int32_t i = 0; i < container.Count(); ++i) {
        if (!container.GetImageInfo(i)->Image) continue;
        TVXBitmap copy;
        container.CopyToVXBitmap(i, &copy);
        if (copy.Width() != container.GetImageWidth(i)) fail("an image changed its width");
      }
      TStringStream out;
      container.SaveSnapshot(&out, {vxssoCompressed, vxssoSaveIOParams});
      TVXMultiBitmap again(false);
      out.SetPosition(0);
      if (!again.LoadSnapshot(&out) || again.Count() != container.Count()) fail("a taken snapshot does not reload");
    } else if (container.Count() != 1 || container.GetImageWidth(0) != 2) {
      fail("a refused snapshot changed the container");
    }
  }
  {
    TVXVirtualImageList list("FUZZ", false);
    TStringStream in(bytes);
    if (list.LoadFromStream(&in)) {
      for (int32_t i = 0; i < list.ImageCount(); ++i) {
        TVXBitmap copy;
        list.CopyToVXBitmap(list.GetImageFromIndex(i), &copy);
      }
    }
  }
  return 0;
}
