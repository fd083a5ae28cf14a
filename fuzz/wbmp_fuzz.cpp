// WBMP from outside bytes: the reader either fills a bilevel bitmap of the
// header's size or aborts, and what it read writes back byte for byte.

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
  for (const bool preview : {true, false}) {
    stream.SetPosition(0);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    VXReadWBMPStream(&stream, &bitmap, params, progress, preview);
    if (aborting || preview) continue;
    if (bitmap.PixelFormat() != vx1g || bitmap.Width() != params.Width || bitmap.Height() != params.Height)
      std::abort();
    const int64_t consumed = stream.Position();
    TMemoryStream written;
    VXWriteWBMPStream(&written, &bitmap, progress);
    if (aborting) std::abort();
    // Header and rows come back as they were, but for the padding bits of
    // each row's last byte and header integers written with extra leading
    // zero groups.
    const int64_t rowBytes = (static_cast<int64_t>(bitmap.Width()) + 7) / 8;
    const int64_t raster = rowBytes * bitmap.Height();
    if (written.Size() < raster || consumed < raster) std::abort();
    const auto* ours = static_cast<const uint8_t*>(written.Memory()) + (written.Size() - raster);
    const uint8_t* theirs = data + (consumed - raster);
    const int32_t pad = static_cast<int32_t>(rowBytes * 8 - bitmap.Width());
    const auto lastMask = static_cast<uint8_t>(0xFF << pad);
    for (int64_t y = 0; y < bitmap.Height(); ++y)
      for (int64_t i = 0; i < rowBytes; ++i) {
        const uint8_t mask = i == rowBytes - 1 ? lastMask : 0xFF;
        if ((ours[y * rowBytes + i] & mask) != (theirs[y * rowBytes + i] & mask)) std::abort();
      }
  }
  return 0;
}
