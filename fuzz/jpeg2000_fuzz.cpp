// JPEG 2000 files and code streams from outside bytes: the reader either
// fills the bitmap at the size its parameters announce or sets Aborting,
// with and without resolution levels dropped.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "foundation/definitions.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

void readOnce(const std::vector<uint8_t>& Bytes, int32_t Reduce) {
  TBytesStream stream(Bytes);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  TIOParams params(nullptr);
  params.J2000_Reduce = Reduce;
  TVXBitmap bitmap;
  VXReadJ2000Stream(&stream, &bitmap, params, progress, false);
  if (aborting) return;
  if (bitmap.Width() != params.Width || bitmap.Height() != params.Height) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  readOnce(bytes, 0);
  readOnce(bytes, 1);
  return 0;
}
