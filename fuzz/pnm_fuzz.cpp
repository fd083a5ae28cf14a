// Portable pixmaps from outside bytes: the content test and the reader (with
// and without the file's own 16-bit formats, and as a preview) either fill
// the bitmap or abort, and a decoded image writes back and reads again.

#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "codecs/pnm/pnm_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    installIoServices();
    return true;
  }();
  (void)installed;

  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  (void)VXIsPXMStream(&stream);
  if (stream.Position() != 0) std::abort();

  for (const bool native : {false, true}) {
    for (const bool preview : {true, false}) {
      stream.SetPosition(0);
      TVXBitmap bitmap;
      TIOParams params(nullptr);
      params.NativePixelFormat = native;
      bool aborting = false;
      TProgressRec progress;
      VXInitNullProgress(aborting, true, progress);
      VXReadPXMStream(&stream, &bitmap, params, progress, preview);
      if (aborting || preview) continue;
      if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();
      // What was read writes back in a form the reader takes again.
      TMemoryStream written;
      VXWritePXMStream(&written, &bitmap, params, progress);
      if (aborting) continue;
      written.SetPosition(0);
      TVXBitmap again;
      TIOParams againParams(nullptr);
      VXReadPXMStream(&written, &again, againParams, progress, false);
      if (aborting || again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) std::abort();
    }
  }
  return 0;
}
