// AVI files from outside bytes: the reader either refuses them with
// EVXException or lists frames that lie inside the data, each readable.

#include <cstdint>
#include <cstdlib>

#include "foundation/definitions.h"
#include "io/avi_riff.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  try {
    detail::AviReader reader(stream);
    if (reader.frameCount() <= 0) std::abort();
    for (int32_t i = 0; i < reader.frameCount() && i < 64; ++i)
      if (reader.frameData(i).size() > size) std::abort();
  } catch (const EVXException&) {
  }
  return 0;
}
