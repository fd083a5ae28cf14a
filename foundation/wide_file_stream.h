#pragma once
// A file stream opened by a Unicode name and a file mode.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Mode is either exactly fmCreate (0xFF00), which creates the file or empties
// an existing one and opens it for reading and writing, unshared; or an open
// of an existing file whose low two bits give the access (fmOpenRead,
// fmOpenWrite, fmOpenReadWrite) and whose bits 4-7 give the share mode
// (fmShareCompat .. fmShareDenyNone). Other bits are ignored, so fmCreate
// combined with a share mode is an open, not a creation.
//
// Failures raise EFCreateError "Cannot create file "<full path>". <reason>" or
// EFOpenError "Cannot open file "<full path>". <reason>", where the reason is
// the system's text for the error. Access bits 3 or share bits above 4 are an
// open failure ("Invalid argument"). Share modes are enforced as the run-time
// layer emulates them.
//
// Reads and writes go through a 64 KB buffer, so a codec that moves a row or
// a field at a time costs one system call per buffer, not per call. Reads
// and writes larger than the buffer go straight to the file. Written bytes
// reach the file when the buffer fills, on a seek that moves the position,
// on Size, SetSize and Flush, and on destruction. A write the file refuses
// while the buffer is written out makes the next Write return 0, and Flush,
// SetSize or a moving Seek raise EWriteError; the destructor cannot report
// it, so a writer that must know calls Flush before it lets go.
class VARNEXA_API TVXWideFileStream : public THandleStream {
public:
  TVXWideFileStream(const std::u16string& FileName, uint16_t Mode);
  // The same for a UTF-8 name.
  TVXWideFileStream(const std::string& FileName, uint16_t Mode);
  ~TVXWideFileStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;
  // Writes the waiting bytes to the file; EWriteError when it refuses them.
  void Flush();

  const std::u16string& FileName() const noexcept { return FFileName; }

private:
  enum class BufferUse : uint8_t { None, Reading, Writing };

  void open(const std::string& name, uint16_t Mode);
  // Writes the waiting bytes out; false when the file took fewer.
  bool writeOut();

  std::u16string FFileName;
  std::vector<uint8_t> fBuffer;
  BufferUse fUse = BufferUse::None;
  // The file offset of fBuffer[0] and the bytes of the buffer in use (read
  // ahead, or waiting to be written).
  int64_t fBufferStart = 0;
  int64_t fBufferLength = 0;
  // The stream's position, which the file's own offset may lag behind.
  int64_t fPosition = 0;
  // Opened for writing: a stream opened for reading only takes no bytes.
  bool fWritable = false;
};

}  // namespace varnexa
