// JPEG streams from outside bytes: the header probe, then the full decode,
// scaled and native, whatever size the header claims (the reader's size gate
// refuses what the bytes cannot code); the reader either fills the bitmap or
// sets Aborting. The segment walkers (ICC chunks, stream length) run over the
// same bytes.

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

void read(const uint8_t* data, size_t size, TIOParams& Params, bool ParamsOnly, bool Native) {
  TBytesStream stream(std::vector<uint8_t>(data, data + size));
  TVXBitmap bitmap;
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  (void)VXReadJPEGStream(&stream, nullptr, &bitmap, Params, progress, ParamsOnly, false, true, false, true, true, -1,
                         Native);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
  {
    TBytesStream stream(std::vector<uint8_t>(data, data + size));
    TIOParams params(nullptr);
    VXReadJPEGICC(&stream, params);
    (void)VXJPEGStreamLength(&stream);
  }
  TIOParams probe(nullptr);
  probe.GetMetaData = true;
  read(data, size, probe, true, false);
  TIOParams full(nullptr);
  full.GetMetaData = true;
  full.JPEG_Scale = ioJPEG_FULLSIZE;
  read(data, size, full, false, size % 2 == 1);
  TIOParams scaled(nullptr);
  scaled.JPEG_Scale = ioJPEG_QUARTER;
  read(data, size, scaled, false, false);
  return 0;
}
