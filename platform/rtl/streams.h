#pragma once
// Byte streams: the abstract TStream, streams over file descriptors and
// files, and streams over memory. Positions and sizes are 64-bit throughout.

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// File modes: an access value, or fmCreate, combined with one share mode.
inline constexpr uint16_t fmCreate = 0xFF00;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class VARNEXA_API TStream : public TObject {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Move up to Count bytes; the count moved (0 at the end, on error or for a
  // negative Count).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // The new position; seeking past the end is allowed.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t Size();
  // Streams that cannot change size ignore it.
  virtual void SetSize(int64_t NewSize) {}

  // All Count bytes or EReadError "Stream read error" / EWriteError
  // "Stream write error".
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position; Count <= 0 copies all of
  // Source from its start. The count copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);

  // Fixed-width little-endian numbers, one field at a time.
  template <typename T>
  T ReadValue();
  template <typename T>
  void WriteValue(T Value);
};

namespace detail {

template <typename T>
inline constexpr bool kStreamValue =
    (std::is_integral_v<T> && !std::is_same_v<T, bool>) ||
    (std::is_floating_point_v<T> && !std::is_same_v<T, long double>);

template <typename T>
using StreamBits = std::conditional_t<sizeof(T) == 1, uint8_t,
                   std::conditional_t<sizeof(T) == 2, uint16_t,
                   std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

}  // namespace detail

template <typename T>
T TStream::ReadValue() {
  static_assert(detail::kStreamValue<T>, "ReadValue reads fixed-width integers and floats");
  unsigned char bytes[sizeof(T)];
  ReadBuffer(bytes, sizeof(T));
  detail::StreamBits<T> bits = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) bits = static_cast<detail::StreamBits<T>>((bits << 8) | bytes[i]);
  return std::bit_cast<T>(bits);
}

template <typename T>
void TStream::WriteValue(T Value) {
  static_assert(detail::kStreamValue<T>, "WriteValue writes fixed-width integers and floats");
  auto bits = std::bit_cast<detail::StreamBits<T>>(Value);
  unsigned char bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[i] = static_cast<unsigned char>(bits & 0xFF);
    bits = static_cast<detail::StreamBits<T>>(bits >> 8);
  }
  WriteBuffer(bytes, sizeof(T));
}

// ---------------------------------------------------------------------------

// A stream over a file descriptor it does not own: the descriptor stays open
// when the stream goes. Errors of the system calls show as short counts, a
// failed Seek returns -1.
class VARNEXA_API THandleStream : public TStream {
public:
  explicit THandleStream(int AHandle) : fHandle(AHandle) {}

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Truncates or extends the file and leaves the position at NewSize, which
  // callers that rewrite a file in place rely on. EStreamError when the file
  // refuses.
  void SetSize(int64_t NewSize) override;
  int Handle() const noexcept { return fHandle; }

protected:
  int fHandle;
};

// Opens or creates FileName by a file mode (fmCreate or an fmOpen value,
// combined with an fmShare value) and returns the descriptor. Raises
// EFCreateError "Cannot create file "%s". <reason>" or EFOpenError
// "Cannot open file "%s". <reason>". Descriptors from here must be closed with
// closeFileByMode, which ends their share-mode claims.
//
// Share modes are emulated. Within this process every open file is known by
// device and inode together with its access and share mode, and an open that
// conflicts with the others fails with EFOpenError (EFCreateError for
// fmCreate, which then leaves the file untouched): the new access must be
// allowed by every earlier share mode, and the new share mode must allow
// every earlier access. fmShareCompat counts as exclusive, so fmOpenRead and
// fmCreate alone lock others out. Between processes, advisory flock locks
// make the main cases hold among programs of this pack: an exclusive writer
// takes LOCK_EX, a reader that denies writing takes LOCK_SH; the other
// combinations have no flock counterpart and claim nothing there. Programs
// that do not use flock are not held back.
VARNEXA_API int openFileByMode(const std::string& FileName, uint16_t Mode, uint32_t Rights = 0666);
VARNEXA_API void closeFileByMode(int Handle) noexcept;

class VARNEXA_API TFileStream : public THandleStream {
public:
  // Rights are the permission bits of a created file (before the umask).
  TFileStream(const std::string& AFileName, uint16_t Mode, uint32_t Rights = 0666);
  ~TFileStream() override;

  const std::string& FileName() const noexcept { return fFileName; }

private:
  std::string fFileName;
};

// ---------------------------------------------------------------------------

// Reading and seeking over a block of memory that a descendant provides.
class VARNEXA_API TCustomMemoryStream : public TStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return fSize; }
  void* Memory() const noexcept { return fMemory; }

  void SaveToStream(TStream* Stream);
  // Replaces the file that was there only once the whole content is written.
  void SaveToFile(const std::string& FileName);

protected:
  void SetPointer(void* Ptr, int64_t Size);

  void* fMemory = nullptr;
  int64_t fSize = 0;
  int64_t fPosition = 0;
};

// A growable stream in memory. Bytes between the old end and a position
// written or sized past it read as zero.
class VARNEXA_API TMemoryStream : public TCustomMemoryStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Write(const void* Buffer, int64_t Count) override;
  // EStreamError for a negative size, EOutOfMemory when it cannot grow. The
  // position stays unless it lay past the new end.
  void SetSize(int64_t NewSize) override;
  void Clear();
  // Replaces the content by all of Stream (read from its start).
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  int64_t Capacity() const noexcept { return fCapacity; }
  void SetCapacity(int64_t NewCapacity);

protected:
  // Gives a block of at least NewCapacity bytes holding the first Size()
  // bytes of the current one (and may round NewCapacity up); NewCapacity 0
  // releases the block. Raises EOutOfMemory when it cannot.
  virtual void* Realloc(int64_t& NewCapacity);

  int64_t fCapacity = 0;
};

// A memory stream whose block is a byte vector.
class VARNEXA_API TBytesStream : public TMemoryStream {
public:
  TBytesStream() = default;
  explicit TBytesStream(std::vector<uint8_t> ABytes);
  ~TBytesStream() override;

  // The whole block, which may be longer than Size() (rounded-up capacity).
  const std::vector<uint8_t>& Bytes() const noexcept { return fBytes; }

protected:
  void* Realloc(int64_t& NewCapacity) override;

private:
  std::vector<uint8_t> fBytes;
};

// A memory stream over the bytes of a string.
class VARNEXA_API TStringStream : public TBytesStream {
public:
  TStringStream() = default;
  explicit TStringStream(const std::string& AString);

  // The first Size() bytes.
  std::string DataString() const;
  // Up to Count bytes from the position on.
  std::string ReadString(int64_t Count);
  void WriteString(const std::string& AString);
};

}  // namespace varnexa
