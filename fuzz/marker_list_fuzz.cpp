// JPEG marker lists from outside bytes: the stream reader either reads a list
// of payloads that each fit in one JPEG segment or raises EVXException,
// without huge allocations; what it reads sorts and stores back unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/definitions.h"
#include "io/marker_list.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TVXMarkerList list;
  try {
    list.LoadFromStream(&stream);
  } catch (const EVXException&) {
    if (list.Count() != 0) std::abort();
    return 0;
  }
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.GetMarkerLength(i) > kMaxMarkerPayload) std::abort();

  list.Sort();
  TMemoryStream saved;
  list.SaveToStream(&saved);
  saved.SetPosition(0);
  TVXMarkerList back;
  back.LoadFromStream(&saved);
  if (back.Count() != list.Count()) std::abort();
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (back.GetMarkerType(i) != list.GetMarkerType(i) || back.GetMarkerLength(i) != list.GetMarkerLength(i))
      std::abort();
    if (list.GetMarkerLength(i) > 0 &&
        std::memcmp(back.GetMarkerData(i), list.GetMarkerData(i), list.GetMarkerLength(i)) != 0)
      std::abort();
  }
  return 0;
}
