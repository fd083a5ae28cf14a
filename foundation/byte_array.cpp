#include "foundation/byte_array.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/definitions.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/streams.h"

namespace varnexa {

TVXByteArray::TVXByteArray(int32_t InitBlockSize) {
  SetBlockSize(InitBlockSize);
  reserve(fBlockSize, 0);
}

TVXByteArray::~TVXByteArray() = default;

void TVXByteArray::reserve(int64_t bytes, int32_t keep) {
  if (bytes > INT32_MAX) throw EOutOfMemory("Out of memory");
  detail::checkMemoryRequest(bytes);
  std::unique_ptr<uint8_t[]> block;
  try {
    // Value-initialised: bytes past the kept ones read as zero.
    block = std::make_unique<uint8_t[]>(static_cast<std::size_t>(std::max<int64_t>(bytes, 1)));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
  if (keep > 0) std::memcpy(block.get(), fBuffer.get(), static_cast<std::size_t>(keep));
  fBuffer = std::move(block);
  Data = fBuffer.get();
  fRSize = static_cast<int32_t>(bytes);
}

void TVXByteArray::SetSize(int32_t Value) {
  if (Value < 0) throw EVXException("Invalid byte array size (" + IntToStr(Value) + ")");
  if (Value > fRSize) {
    reserve(int64_t{Value} + fBlockSize, fSize);
  } else if (Value <= fSize && int64_t{Value} < int64_t{fRSize} - fBlockSize) {
    reserve(int64_t{Value} + fBlockSize, Value);
  } else if (Value > fSize) {
    // Growing inside the reserve: bytes left from a larger size come back
    // into use and are cleared like fresh ones.
    std::memset(Data + fSize, 0, static_cast<std::size_t>(Value - fSize));
  }
  fSize = Value;
}

void TVXByteArray::AddByte(uint8_t v) {
  if (fSize == INT32_MAX) throw EOutOfMemory("Out of memory");
  SetSize(fSize + 1);
  Data[fSize - 1] = v;
}

int32_t TVXByteArray::AppendFromStream(TStream* Stream, int32_t Count) {
  if (Stream == nullptr || Count <= 0) return 0;
  // A count taken from a damaged file must not size the buffer beyond what
  // the stream can still deliver.
  const int64_t remaining = Stream->Size() - Stream->Position();
  int64_t wanted = Count;
  if (remaining >= 0) wanted = std::min(wanted, remaining);
  if (wanted <= 0) return 0;
  if (fSize + wanted > INT32_MAX) throw EOutOfMemory("Out of memory");
  const int32_t oldSize = fSize;
  SetSize(static_cast<int32_t>(fSize + wanted));
  const int64_t got = std::max<int64_t>(Stream->Read(Data + oldSize, wanted), 0);
  SetSize(static_cast<int32_t>(oldSize + got));
  return static_cast<int32_t>(got);
}

void TVXByteArray::Clear() {
  fBuffer.reset();
  Data = nullptr;
  fSize = 0;
  fRSize = 0;
  reserve(fBlockSize, 0);
}

}  // namespace varnexa
