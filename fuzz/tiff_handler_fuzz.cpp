// The TIFF page editor from outside bytes: reading either fails or gives
// pages whose every tag can be queried, which write out as a TIFF that reads
// back with as many pages; the directory reader walks the same bytes.

#include <cstdint>
#include <cstdlib>

#include "io/tiff_handler.h"
#include "io/tiff_ifd.h"
#include "io/tiff_stream_routines.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);

  TVXTIFFIFDReader reader;
  int32_t images = 0;
  (void)VXReadTIFFHeaderAndIFD(reader, &stream, images);

  stream.SetPosition(0);
  TVXTIFFHandler handler;
  if (!handler.ReadStream(&stream)) return 0;
  for (int32_t page = 0; page < handler.GetPagesCount(); ++page) {
    for (int32_t tag = 0; tag < handler.GetTagsCount(page); ++tag) {
      (void)handler.GetValue(page, tag, 0);
      (void)handler.GetValue(page, tag, handler.GetTagLength(page, tag) - 1);
      (void)handler.GetString(page, tag);
      (void)handler.GetTagDescription(page, tag);
    }
  }
  TMemoryStream written;
  handler.WriteStream(&written);
  written.SetPosition(0);
  TVXTIFFHandler again;
  if (!again.ReadStream(&written) || again.GetPagesCount() != handler.GetPagesCount()) std::abort();
  if (handler.GetPagesCount() > 1) {
    handler.ExchangePage(0, handler.GetPagesCount() - 1);
    handler.DeletePage(0);
    TMemoryStream edited;
    handler.WriteStream(&edited);
  }
  return 0;
}
