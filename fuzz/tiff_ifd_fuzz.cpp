// TIFF directories from outside bytes, in both byte orders, classic and
// BigTIFF: every directory of the chain is kept in turn and every typed read
// of every entry stays inside the stream.

#include <cstdint>
#include <vector>

#include "io/tiff_ifd.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesStream stream(std::vector<uint8_t>(data, data + size));
  for (const bool big : {false, true}) {
    for (const bool little : {true, false}) {
      TVXTIFFIFDReader reader;
      reader.Stream = &stream;
      reader.BigTIFF = big;
      reader.InlineSize = big ? 8 : 4;
      reader.LittleEndian = little;
      int32_t count = 0;
      for (int32_t index = 0; index < 8; ++index) {
        if (!reader.ReadIFD(index, big ? 16 : 8, count)) break;
        for (int32_t t = 0; t < static_cast<int32_t>(reader.Count) && t < 64; ++t) {
          const uint16_t tag = reader.GetTagId(t);
          (void)reader.ReadInteger(tag, 0, 0);
          (void)reader.ReadRational(tag, 1, 0);
          (void)reader.ReadArrayIntegers(tag);
          (void)reader.ReadString(tag, true);
          (void)reader.ReadWideString(tag);
          (void)reader.GetItem(t, reader.GetDataNum(t) - 1);
        }
        if (index + 1 >= count) break;
      }
    }
  }
  return 0;
}
