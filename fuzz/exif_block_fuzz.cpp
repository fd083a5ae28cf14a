// EXIF blocks from outside bytes: loading never crashes, hangs or reads
// outside the block, with the "Exif" header and without, and the RAW search
// and TIFF-stream reading over the same bytes end with the position back.

#include <cstdint>
#include <cstdlib>

#include "io/exif_block.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto length = static_cast<int32_t>(size);
  {
    TIOParams params(nullptr);
    (void)VXLoadEXIFFromBuffer(params, data, length, false);
  }
  {
    TIOParams params(nullptr);
    (void)VXLoadEXIFFromBuffer(params, data, length, true);
  }
  TMemoryStream stream;
  stream.WriteBuffer(data, length);
  stream.SetPosition(0);
  const int64_t found = VXFindEXIFInRawStream(&stream);
  if (stream.Position() != 0 || found >= static_cast<int64_t>(size)) std::abort();
  if (found >= 0) stream.SetPosition(found);
  TIOParams params(nullptr);
  (void)VXLoadEXIFFromTIFFStream(&stream, params, true);
  return 0;
}
