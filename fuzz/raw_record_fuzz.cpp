// Raw bitmap records from outside bytes: the reader either reads a record or
// returns false, through both its buffer and its stream form, without huge
// allocations.

#include <cstdint>
#include <string>

#include "bitmap/bitmap.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TVXBitmap bitmap;
    bitmap.SetLocation(vxMemory);
    (void)bitmap.LoadRAWFromBufferOrStream(data, static_cast<int64_t>(size), nullptr);
  }
  {
    TVXBitmap bitmap;
    TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    (void)bitmap.LoadRAWFromBufferOrStream(nullptr, 0, &stream);
    if (!bitmap.IsEmpty()) (void)bitmap.GetHash(0x8003);
  }
  return 0;
}
