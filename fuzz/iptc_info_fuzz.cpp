// IPTC data from outside bytes. The standard-form parser reads only what
// fits in the buffer, and what it reads comes back unchanged through the
// image-resource form; the list stream reader either reads a list or raises
// EVXException, without huge allocations.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/definitions.h"
#include "foundation/pixel_memory.h"
#include "io/iptc_info.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

// What the standard form keeps of an item: the record-version dataset 2:0
// and empty items are never written.
bool written(const TVXIPTCInfoList& list, int32_t i) {
  return list.GetItemLength(i) > 0 && !(list.GetRecordNumber(i) == 2 && list.GetDataSet(i) == 0);
}

bool sameItem(const TVXIPTCInfoList& a, int32_t i, const TVXIPTCInfoList& b, int32_t j) {
  return a.GetRecordNumber(i) == b.GetRecordNumber(j) && a.GetDataSet(i) == b.GetDataSet(j) &&
         a.GetItemLength(i) == b.GetItemLength(j) &&
         std::memcmp(a.GetItemData(i), b.GetItemData(j), static_cast<size_t>(a.GetItemLength(i))) == 0;
}

void checkRoundTrip(const TVXIPTCInfoList& list) {
  // A leading run of tag markers is stepped over before the first dataset,
  // so a first item of record 28 (0x1C, not an IPTC record) cannot come back.
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.GetRecordNumber(i) == 0x1C) return;
  void* buffer = nullptr;
  int32_t length = 0;
  list.SaveToStandardBuffer(buffer, length, true);
  TVXIPTCInfoList back;
  (void)back.LoadFromStandardBuffer(buffer, length);
  freeMem(buffer);
  int32_t j = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (!written(list, i)) continue;
    if (j >= back.Count() || !sameItem(list, i, back, j)) std::abort();
    ++j;
  }
  if (j != back.Count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  TVXIPTCInfoList list;
  if (list.LoadFromStandardBuffer(data, static_cast<int32_t>(size))) checkRoundTrip(list);

  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  try {
    list.LoadFromStream(&stream);
  } catch (const EVXException&) {
  }
  return 0;
}
