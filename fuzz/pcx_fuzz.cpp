// PCX images from outside bytes: the reader, as a preview and in full, over
// the whole input and over a block cut shorter, either fills the bitmap or
// aborts; a decoded image writes back and reads again at its size.

#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "codecs/pcx/pcx_codec.h"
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
  const auto whole = static_cast<int64_t>(size);
  for (const int64_t block : {whole, whole - 40}) {
    for (const bool preview : {true, false}) {
      stream.SetPosition(0);
      TVXBitmap bitmap;
      TIOParams params(nullptr);
      bool aborting = false;
      TProgressRec progress;
      VXInitNullProgress(aborting, true, progress);
      VXReadPCXStream(&stream, &bitmap, params, block, progress, preview);
      if (aborting || preview) continue;
      if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();
      TMemoryStream written;
      params.BitsPerSample = bitmap.PixelFormat() == vx1g ? 1 : 8;
      params.SamplesPerPixel = bitmap.PixelFormat() == vx1g ? 1 : 3;
      VXWritePCXStream(&written, &bitmap, params, progress);
      // Widths the header's even line length cannot hold are refused.
      if (aborting) continue;
      written.SetPosition(0);
      TVXBitmap again;
      TIOParams againParams(nullptr);
      VXReadPCXStream(&written, &again, againParams, written.Size(), progress, false);
      if (aborting || again.Width() != bitmap.Width() || again.Height() != bitmap.Height()) std::abort();
    }
  }
  return 0;
}
