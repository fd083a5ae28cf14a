/*
 * Adapts a TStream to the status-code interface of the plug-in codecs. The operations that touch
 * the stream do so inside a try block, so a stream exception becomes a status or a zero byte count
 * before it can reach the codec. The position lives in the stream alone, so reads, writes and
 * seeks here and direct use of the stream all move the same one. A codec takes its reference with
 * AddRef before use, and the last Release deletes the adapter but not the stream.
 */
#include "io/stream_provider.h"

#include <algorithm>
#include <exception>

#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr int64_t kMaxTransfer = 0x7FFFFFFF;

}  // namespace

TVXVCLStreamProvider::TVXVCLStreamProvider(TStream* Stream) : m_stream(Stream) {}

int32_t TVXVCLStreamProvider::QueryInterface(const void* IID, void** Obj) {
  (void)IID;
  // Cleared so that a caller that overlooks the status finds no stale pointer.
  if (Obj != nullptr) *Obj = nullptr;
  return kProviderNoInterface;
}

uint32_t TVXVCLStreamProvider::AddRef() { return ++fRefCount; }

uint32_t TVXVCLStreamProvider::Release() {
  // Kept in a local because fRefCount no longer exists after delete this.
  const uint32_t count = --fRefCount;
  if (count == 0) delete this;
  return count;
}

int32_t TVXVCLStreamProvider::size(int64_t& Size) {
  try {
    Size = m_stream->Size();
    return 0;
  } catch (const std::exception&) {
    return kProviderUnexpected;
  }
}

int32_t TVXVCLStreamProvider::seek(int64_t Offset, int32_t Whence) {
  if (Whence < 0 || Whence > 2) return 0;
  try {
    m_stream->Seek(Offset, Whence == 0 ? soBeginning : Whence == 1 ? soCurrent : soEnd);
    return 0;
  } catch (const std::exception&) {
    return kProviderUnexpected;
  }
}

int32_t TVXVCLStreamProvider::tell(int64_t& Position) {
  try {
    Position = m_stream->Position();
    return 0;
  } catch (const std::exception&) {
    return kProviderUnexpected;
  }
}

int32_t TVXVCLStreamProvider::silent_read(void* Buffer, int64_t Count, int64_t& Read) {
  Read = 0;
  if (Buffer == nullptr || Count <= 0) return 0;
  try {
    // A larger request is cut to kMaxTransfer, so the caller must continue from Read; a negative
    // result counts as nothing read.
    Read = std::max<int64_t>(0, m_stream->Read(Buffer, std::min(Count, kMaxTransfer)));
  } catch (const std::exception&) {
    Read = 0;
  }
  return 0;
}

int32_t TVXVCLStreamProvider::silent_write(const void* Buffer, int64_t Count, int64_t& Written) {
  Written = 0;
  if (Buffer == nullptr || Count <= 0) return 0;
  try {
    Written = std::max<int64_t>(0, m_stream->Write(Buffer, std::min(Count, kMaxTransfer)));
  } catch (const std::exception&) {
    Written = 0;
  }
  return 0;
}

int32_t TVXVCLStreamProvider::silent_getc(int32_t& Value) {
  uint8_t byte = 0;
  int64_t read = 0;
  silent_read(&byte, 1, read);
  Value = read == 1 ? byte : -1;
  return 0;
}

int32_t TVXVCLStreamProvider::eof(int32_t& AtEnd) {
  try {
    AtEnd = m_stream->Position() == m_stream->Size() ? -1 : 0;
    return 0;
  } catch (const std::exception&) {
    return kProviderUnexpected;
  }
}

}  // namespace varnexa
