#pragma once
// The place where a PDF document keeps the data of its stream objects until
// it is written out: one scratch file per document, whatever its number of
// pages.
//
// The file has no name: it is created unlinked in the pack's temporary
// folder (the settings' DefTempPath, else $TMPDIR, else /tmp), so it takes
// one file descriptor for the whole document and disappears with the last
// descriptor however the process ends, a kill included. Each stream object
// keeps an offset and a length into it. The file is made at the first write,
// so a document without stream data opens no file at all.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"

namespace varnexa::detail {

class PdfSpillStore {
public:
  PdfSpillStore() = default;
  ~PdfSpillStore();
  PdfSpillStore(const PdfSpillStore&) = delete;
  PdfSpillStore& operator=(const PdfSpillStore&) = delete;

  // Appends Count bytes; returns their offset. Raises EInOutError "Unable to
  // create ..." when the file cannot be made and EWriteError when the bytes
  // cannot be stored in full (the store's end then stays where it was).
  int64_t Append(const void* Data, int64_t Count);
  // Writes Length bytes at Offset to Stream in blocks (WriteBuffer, so a
  // short write raises). Raises EReadError when the file holds fewer.
  void CopyTo(TStream* Stream, int64_t Offset, int64_t Length) const;
  // Gives back the bytes from Offset on (nothing when Offset is at or past
  // the end), so that data of an image that was not added takes no room.
  void Truncate(int64_t Offset) noexcept;
  // The bytes stored so far.
  int64_t Size() const noexcept { return fEnd; }
  // Whether the scratch file has been made.
  bool IsOpen() const noexcept { return fHandle >= 0; }

  // Low level, for Writer: pwrite/pread of whole blocks at absolute offsets.
  void writeAt(const void* Data, int64_t Count, int64_t Offset);
  int64_t readAt(void* Data, int64_t Count, int64_t Offset) const;

private:
  void open();

  int fHandle = -1;
  int64_t fEnd = 0;
};

// A stream over new data at the end of the store: what is written goes into
// the file through a buffer of its own, never into a second copy in memory.
// Reading and seeking work within the data written so far (coders may look
// back). Commit ends the writing and gives the offset and length; a writer
// destroyed without Commit gives its bytes back to the store.
//
// One writer at a time per store; nothing else may append while it lives.
class PdfSpillWriter : public TStream {
public:
  explicit PdfSpillWriter(std::shared_ptr<PdfSpillStore> Store);
  ~PdfSpillWriter() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  // Raises EWriteError when the file does not take the bytes, so a full disk
  // never passes as stored data.
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return fLength; }

  // Flushes the buffer; Offset and Length of the data in the store.
  void Commit(int64_t& Offset, int64_t& Length);
  const std::shared_ptr<PdfSpillStore>& Store() const noexcept { return fStore; }

private:
  void flush();

  std::shared_ptr<PdfSpillStore> fStore;
  int64_t fStart;
  // Bytes written so far (the buffered ones included) and the position.
  int64_t fLength = 0;
  int64_t fPosition = 0;
  // Bytes in fBuffer belong at fStart + fBufferAt.
  std::vector<uint8_t> fBuffer;
  int64_t fBufferAt = 0;
  bool fCommitted = false;
};

}  // namespace varnexa::detail
