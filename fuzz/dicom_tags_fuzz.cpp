// DICOM tag streams from outside bytes: the reader either reads a tree or
// raises EVXException, without huge allocations or unbounded nesting; every
// typed getter stays within the values it reads, and the tree writes and
// reads back unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/definitions.h"
#include "io/dicom_tags.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

std::string dump(const TVXDicomTags& tags, int32_t depth) {
  if (depth > kMaxDicomNesting) std::abort();
  std::string out = "[";
  for (int32_t i = 0; i < tags.Count(); ++i) {
    const TVXDicomTag* t = tags.GetTag(i);
    out += std::to_string(t->Group) + "," + std::to_string(t->Element) + "," + std::to_string(t->DataType) + ":";
    if (t->Data != nullptr) out.append(reinterpret_cast<const char*>(t->Data.get()), static_cast<size_t>(t->DataLen) + 1);
    out += tags.GetTagString(i);
    out += std::to_string(tags.GetTagNumeric(i, 0));
    if (t->Children) {
      out += "{";
      for (const auto& item : *t->Children) out += dump(*item, depth + 1);
      out += "}";
    }
  }
  return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TVXDicomTags tags;
  try {
    tags.LoadFromStream(&stream);
  } catch (const EVXException&) {
    // The records read completely stay; they are checked below as well.
  }
  const std::string tree = dump(tags, 0);
  if (tags.Count() > 0) {
    int32_t index = 0;
    const TVXDicomTag* first = tags.GetTag(tags.Count() - 1);
    if (tags.FindNestedTag(first->Group, first->Element, index) == nullptr || index < 0) std::abort();
  }

  TMemoryStream saved;
  tags.SaveToStream(&saved);
  saved.SetPosition(0);
  TVXDicomTags back;
  back.LoadFromStream(&saved);
  if (dump(back, 0) != tree) std::abort();
  TVXDicomTags copy;
  copy.Assign(&tags);
  if (dump(copy, 0) != tree) std::abort();
  return 0;
}
