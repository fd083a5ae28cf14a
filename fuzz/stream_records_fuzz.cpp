// Records read from a stream of outside bytes: every reader either reads a
// record or raises a stream exception, without huge allocations.

#include <cstdint>
#include <string>

#include "foundation/stream_records.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the record kind, the rest is the stream.
  TStringStream stream(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    switch (data[0] % 4) {
      case 0: {
        std::string s;
        while (stream.Position() < stream.Size()) VXReadAnsiStringFromStream(&stream, s);
        break;
      }
      case 1: {
        std::string s;
        while (stream.Position() < stream.Size()) VXReadStringFromStream(&stream, s);
        break;
      }
      case 2: {
        TStringList list;
        VXReadStringsFromStream(&stream, &list);
        break;
      }
      default: {
        TFont font;
        VXLoadFontFromStream(&stream, &font);
        break;
      }
    }
  } catch (const EStreamError&) {
  }
  return 0;
}
