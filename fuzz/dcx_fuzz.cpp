// DCX containers from outside bytes: the content test and page count keep
// the position, the first and last pages read or abort, and a page inserted
// into the container either leaves it as it was (abort) or adds one page.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  stream.SetPosition(0);
  const bool isDcx = VXIsDCXStream(&stream);
  const int32_t count = VXDCXPageCount(&stream);
  if (stream.Position() != 0 || (!isDcx && count != 0) || count < 0 || count > 1024) std::abort();

  for (const int32_t index : {0, count - 1}) {
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    params.SetDCX_ImageIndex(index);
    bool aborting = false;
    TProgressRec progress;
    VXInitNullProgress(aborting, true, progress);
    VXReadDCXStream(&stream, &bitmap, params, false, progress);
    if (!aborting && (!isDcx || params.ImageCount() != count)) std::abort();
  }

  TVXBitmap page;
  if (!page.Allocate(3, 2, vx24RGB)) return 0;
  page.Fill(0);
  TIOParams params(nullptr);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.SetDCX_ImageIndex(count / 2);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXWriteDCXStream(&stream, &page, params, progress);
  if (aborting) {
    if (stream.Size() != static_cast<int64_t>(size) ||
        (size > 0 && std::memcmp(stream.Memory(), data, size) != 0))
      std::abort();
  } else if (VXDCXPageCount(&stream) != count + 1) {
    std::abort();
  }
  return 0;
}
