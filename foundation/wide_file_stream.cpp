/*
 * Implements a file stream with one 64 KiB buffer that holds either read-ahead or pending writes,
 * never both. fPosition is the logical position; the handle's own offset is set from it, or from
 * fBufferStart, right before each transfer. Reading, moving and resizing first push pending bytes
 * out through writeOut. A Write that returned Count can therefore still fail later: Seek, SetSize
 * and Flush then throw EWriteError, while Read and Write return 0.
 */
#include "foundation/wide_file_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"

namespace varnexa {

namespace {

[[noreturn]] void raiseFailure(bool create, const std::string& name, const std::string& reason) {
  const std::string full = ExpandFileName(name);
  if (create) throw EFCreateError("Cannot create file \"" + full + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + full + "\". " + reason);
}

// The run-time layer names the file as given; only its reason is kept.
std::string reasonOf(const Exception& e, bool create, const std::string& name) {
  const std::string prefix = std::string(create ? "Cannot create file \"" : "Cannot open file \"") + name + "\". ";
  const std::string& text = e.Message();
  // A message that lacks this exact opening is kept whole, so no reason is lost.
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

TVXWideFileStream::TVXWideFileStream(const std::u16string& FileName, uint16_t Mode)
    : THandleStream(-1), FFileName(FileName) {
  open(Utf16ToUtf8(FileName), Mode);
}

TVXWideFileStream::TVXWideFileStream(const std::string& FileName, uint16_t Mode)
    : THandleStream(-1), FFileName(Utf8ToUtf16(FileName)) {
  open(FileName, Mode);
}

TVXWideFileStream::~TVXWideFileStream() {
  if (fHandle == -1) return;
  // Nothing is left to report a refusal to; Flush tells it to those who ask.
  (void)writeOut();
  closeFileByMode(fHandle);
}

namespace {

constexpr int64_t kBufferSize = 64 * 1024;

[[noreturn]] void raiseWriteFailure(const std::u16string& Name) {
  // writeOut clears errno first, so a short write that set no error is reported as a full disk.
  throw EWriteError("Cannot write file \"" + Utf16ToUtf8(Name) + "\". " + SysErrorMessage(errno != 0 ? errno : ENOSPC));
}

}  // namespace

bool TVXWideFileStream::writeOut() {
  if (fUse != BufferUse::Writing) return true;
  // The buffer is given up before the attempt, so a failure is not retried by the next call or the
  // destructor.
  fUse = BufferUse::None;
  if (fBufferLength == 0) return true;
  errno = 0;
  int64_t written = -1;
  if (THandleStream::Seek(fBufferStart, soBeginning) == fBufferStart)
    written = THandleStream::Write(fBuffer.data(), fBufferLength);
  if (written == fBufferLength) return true;
  // The position falls back to the end of what was stored: start 1000, length 500 and 200 written
  // give 1200.
  fPosition = fBufferStart + std::max<int64_t>(written, 0);
  return false;
}

int64_t TVXWideFileStream::Read(void* Buffer, int64_t Count) {
  if (Buffer == nullptr || Count <= 0 || fHandle < 0) return 0;
  if (!writeOut()) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    // A request may straddle the window. With bytes 0 to 65535 buffered, 100 bytes at 65500 take
    // 36 from here, then 64 after a refill.
    if (fUse == BufferUse::Reading && fPosition >= fBufferStart && fPosition < fBufferStart + fBufferLength) {
      const int64_t n = std::min(Count - done, fBufferStart + fBufferLength - fPosition);
      std::memcpy(out + done, fBuffer.data() + (fPosition - fBufferStart), static_cast<size_t>(n));
      fPosition += n;
      done += n;
      continue;
    }
    const int64_t left = Count - done;
    if (THandleStream::Seek(fPosition, soBeginning) != fPosition) break;
    // Large remainders skip the buffer and get a single attempt, so the result may be short.
    if (left >= kBufferSize) {
      fUse = BufferUse::None;
      const int64_t n = THandleStream::Read(out + done, left);
      if (n > 0) {
        fPosition += n;
        done += n;
      }
      break;
    }
    fBuffer.resize(static_cast<size_t>(kBufferSize));
    const int64_t n = THandleStream::Read(fBuffer.data(), kBufferSize);
    if (n <= 0) {
      // The failed read may have overwritten the buffer, so the old window can no longer be used.
      fUse = BufferUse::None;
      break;
    }
    fUse = BufferUse::Reading;
    fBufferStart = fPosition;
    fBufferLength = n;
  }
  return done;
}

int64_t TVXWideFileStream::Write(const void* Buffer, int64_t Count) {
  if (Buffer == nullptr || Count <= 0 || fHandle < 0 || !fWritable) return 0;
  // Read-ahead is dropped because this write may change the bytes it mirrors.
  if (fUse == BufferUse::Reading) fUse = BufferUse::None;
  // With 60000 bytes pending, 10000 more would exceed 65536, so the 60000 go out first. If that
  // fails, none of the new bytes are accepted.
  if (fUse == BufferUse::Writing && fBufferLength + Count > kBufferSize && !writeOut()) return 0;
  if (Count >= kBufferSize) {
    if (THandleStream::Seek(fPosition, soBeginning) != fPosition) return 0;
    const int64_t n = THandleStream::Write(Buffer, Count);
    if (n > 0) fPosition += n;
    return std::max<int64_t>(n, 0);
  }
  if (fUse != BufferUse::Writing) {
    fBuffer.resize(static_cast<size_t>(kBufferSize));
    fUse = BufferUse::Writing;
    fBufferStart = fPosition;
    fBufferLength = 0;
  }
  // While writing, fPosition equals fBufferStart + fBufferLength, since a real move empties the
  // buffer; appending thus keeps the bytes contiguous.
  std::memcpy(fBuffer.data() + fBufferLength, Buffer, static_cast<size_t>(Count));
  fBufferLength += Count;
  fPosition += Count;
  return Count;
}

int64_t TVXWideFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t target = 0;
  switch (Origin) {
    case soBeginning:
      target = Offset;
      break;
    case soCurrent:
      target = fPosition + Offset;
      break;
    case soEnd: {
      const int64_t size = Size();
      if (size < 0) return -1;
      target = size + Offset;
      break;
    }
    default:
      return -1;
  }
  // Asking for the current position returns here and leaves pending writes buffered.
  if (target == fPosition) return fPosition;
  if (target < 0) return -1;
  if (!writeOut()) raiseWriteFailure(FFileName);
  fPosition = target;
  return fPosition;
}

int64_t TVXWideFileStream::Size() {
  struct stat info {};
  if (fHandle < 0 || ::fstat(fHandle, &info) != 0) return -1;
  const int64_t onDisk = static_cast<int64_t>(info.st_size);
  // Pending bytes may reach past the stored end: 100 on disk with 50 buffered from 90 gives 140.
  return fUse == BufferUse::Writing ? std::max(onDisk, fBufferStart + fBufferLength) : onDisk;
}

void TVXWideFileStream::SetSize(int64_t NewSize) {
  if (!writeOut()) raiseWriteFailure(FFileName);
  // Read-ahead could show bytes that the new size cuts off.
  fUse = BufferUse::None;
  THandleStream::SetSize(NewSize);
}

void TVXWideFileStream::Flush() {
  if (!writeOut()) raiseWriteFailure(FFileName);
}

void TVXWideFileStream::open(const std::string& name, uint16_t Mode) {
  const bool create = Mode == fmCreate;
  uint16_t rtlMode = fmCreate;
  if (!create) {
    const uint16_t access = Mode & 3;
    const uint16_t share = (Mode & 0xF0) >> 4;
    // The low two bits give the access and bits 4 to 7 the sharing: 0x21 passes as access 1, share
    // 2, while 0x50 is refused for share 5. Other bits are dropped.
    if (access == 3 || share > 4) raiseFailure(false, name, SysErrorMessage(EINVAL));
    rtlMode = static_cast<uint16_t>(access | (share << 4));
  }
  fWritable = create || (Mode & 3) != fmOpenRead;
  try {
    fHandle = openFileByMode(name, rtlMode);
  } catch (const EFileStreamError& e) {
    raiseFailure(create, name, reasonOf(e, create, name));
  }
}

}  // namespace varnexa
