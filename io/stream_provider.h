#pragma once
// The stream provider of the optional plug-in libraries: the interface
// through which their codecs read and write a caller's stream, and its
// implementation over a TStream.
//
// Every operation returns a 32-bit status, 0 for success, and its value
// through an out parameter; no exception leaves one. Reads and writes report
// a failure of the stream as 0 bytes moved; size, seek, tell and eof report
// it as kProviderUnexpected.

#include <atomic>
#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// The platform's unexpected-failure status.
inline constexpr int32_t kProviderUnexpected = static_cast<int32_t>(0x8000FFFFu);
// The status of QueryInterface for an interface the object does not have.
inline constexpr int32_t kProviderNoInterface = static_cast<int32_t>(0x80004002u);

// Operations in slot order: the three reference-counting operations, then
// the stream operations.
class VARNEXA_API TNoctelCustomStreamProvider {
public:
  virtual int32_t QueryInterface(const void* IID, void** Obj) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  virtual int32_t size(int64_t& Size) = 0;
  // Whence 0 from the start, 1 from the position, 2 from the end; any other
  // does nothing.
  virtual int32_t seek(int64_t Offset, int32_t Whence) = 0;
  virtual int32_t tell(int64_t& Position) = 0;
  virtual int32_t silent_read(void* Buffer, int64_t Count, int64_t& Read) = 0;
  virtual int32_t silent_write(const void* Buffer, int64_t Count, int64_t& Written) = 0;
  // The next byte (0 to 255), or -1 at the end or on a failure.
  virtual int32_t silent_getc(int32_t& Value) = 0;
  // -1 when the position is at the end, else 0.
  virtual int32_t eof(int32_t& AtEnd) = 0;

protected:
  virtual ~TNoctelCustomStreamProvider() = default;
};

// The provider over a stream that is not owned and must outlive it. Created
// with a reference count of 0; the last Release frees it.
class VARNEXA_API TVXVCLStreamProvider : public TNoctelCustomStreamProvider {
public:
  explicit TVXVCLStreamProvider(TStream* Stream);

  int32_t QueryInterface(const void* IID, void** Obj) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  int32_t size(int64_t& Size) override;
  int32_t seek(int64_t Offset, int32_t Whence) override;
  int32_t tell(int64_t& Position) override;
  // Moves at most 2^31 - 1 bytes per call.
  int32_t silent_read(void* Buffer, int64_t Count, int64_t& Read) override;
  int32_t silent_write(const void* Buffer, int64_t Count, int64_t& Written) override;
  int32_t silent_getc(int32_t& Value) override;
  int32_t eof(int32_t& AtEnd) override;

private:
  TStream* m_stream;
  std::atomic<uint32_t> fRefCount{0};
};

}  // namespace varnexa
