// The pack's own annotation block from outside bytes, as a buffer, as its
// parameter-stream form and inside a TIFF file: an accepted buffer writes
// back unchanged and counts no fewer than 0 objects, the stream reader either
// reads a body (never more than the stream holds) that writes and reads back
// unchanged, or raises EVXException, and the TIFF test keeps the stream's
// position.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/definitions.h"
#include "foundation/pixel_memory.h"
#include "io/annotations.h"
#include "platform/rtl/streams.h"

using namespace varnexa;

namespace {

void checkBuffer(const TVXVarnexaAnnot& annot, const uint8_t* data, int32_t size) {
  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToBuffer(buffer, length);
  const bool same = annot.IsEmpty() ? buffer == nullptr
                                    : length == size && std::memcmp(buffer, data, static_cast<size_t>(size)) == 0;
  freeMem(buffer);
  if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  const auto length = static_cast<int32_t>(size);
  TVXVarnexaAnnot annot(nullptr);
  annot.LoadFromBuffer(data, length);
  bool vector = false;
  if (TVXVarnexaAnnot::BufferContainsVarnexaAnnot(data, length, vector)) {
    if (vector != annot.HasVectorialObjects()) std::abort();
    checkBuffer(annot, data, length);
  } else if (!annot.IsEmpty()) {
    std::abort();
  }
  try {
    if (annot.ObjectsCount() < 0) std::abort();
  } catch (const EVXException&) {
    // Vector objects are counted by the vector viewer, which this program
    // does not start.
    if (!annot.HasVectorialObjects() || annot.IsEmpty()) std::abort();
  }

  TMemoryStream stream;
  if (size > 0) stream.WriteBuffer(data, length);
  for (int32_t page : {0, 1}) {
    stream.SetPosition(3);
    (void)TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(&stream, page);
    if (stream.Position() != 3) std::abort();
  }
  stream.SetPosition(0);
  try {
    annot.LoadFromStream(&stream);
  } catch (const EVXException&) {
    if (!annot.IsEmpty()) std::abort();
    return 0;
  }
  TMemoryStream saved;
  annot.SaveToStream(&saved);
  if (saved.Size() > static_cast<int64_t>(size) + 4) std::abort();
  saved.SetPosition(0);
  TVXVarnexaAnnot back(nullptr);
  back.LoadFromStream(&saved);
  if (back.HasVectorialObjects() != annot.HasVectorialObjects()) std::abort();
  TMemoryStream again;
  back.SaveToStream(&again);
  if (again.Size() != saved.Size() || std::memcmp(again.Memory(), saved.Memory(), static_cast<size_t>(saved.Size())) != 0)
    std::abort();
  return 0;
}
