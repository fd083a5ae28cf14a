/*
 * Keeps PDF stream data in one scratch file and hands it back by offset and length. The store does
 * the positioned file calls and tracks the logical end in fEnd; the writer layers a relative
 * position and an append buffer over it, starting at the end it finds on construction. Small
 * appends collect in the buffer until it would overflow, or until a read, a non-appending or large
 * write, or Commit flushes it. Commit must come before the writer dies, or its range is cut off
 * the store.
 */
#include "docwriters/pdf_spill_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "foundation/system_info.h"
#include "platform/rtl/exceptions.h"

namespace varnexa::detail {

namespace {

// Large enough that the coders' small writes reach the file in few calls,
// small enough to stay out of the way of the page being coded.
constexpr size_t kWriteBlock = 256 * 1024;
constexpr size_t kCopyBlock = 256 * 1024;

}  // namespace

// ---- the store --------------------------------------------------------------------

PdfSpillStore::~PdfSpillStore() {
  if (fHandle >= 0) ::close(fHandle);
}

void PdfSpillStore::open() {
  std::string name;
  if (fHandle < 0) fHandle = createNamelessTempFile("", name);
}

void PdfSpillStore::writeAt(const void* Data, int64_t Count, int64_t Offset) {
  if (Count <= 0) return;
  // Comparing against the maximum minus Offset keeps the check itself from overflowing, which
  // Offset + Count could do.
  if (Offset < 0 || Count > std::numeric_limits<int64_t>::max() - Offset)
    throw EWriteError("The PDF document's temporary data is too large");
  open();
  const auto* bytes = static_cast<const uint8_t*>(Data);
  int64_t done = 0;
  while (done < Count) {
    // One call moves at most 1 GiB: 2.5 GiB goes out as 1, 1 and 0.5 GiB when each call is taken
    // whole.
    const auto chunk = static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30));
    const ssize_t n = ::pwrite(fHandle, bytes + done, chunk, static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno and would loop forever, so it is reported as a full disk.
    if (n <= 0)
      throw EWriteError(std::string("The PDF document's temporary data cannot be written: ") +
                        std::strerror(n < 0 ? errno : ENOSPC));
    done += n;
  }
  // Only a complete write moves the end, and rewriting earlier bytes must not pull it back.
  fEnd = std::max(fEnd, Offset + Count);
}

int64_t PdfSpillStore::readAt(void* Data, int64_t Count, int64_t Offset) const {
  if (fHandle < 0 || Count <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(Data);
  int64_t done = 0;
  while (done < Count) {
    const auto chunk = static_cast<size_t>(std::min<int64_t>(Count - done, 1 << 30));
    const ssize_t n = ::pread(fHandle, bytes + done, chunk, static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end in a short count, which callers must compare with what
    // they asked for.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t PdfSpillStore::Append(const void* Data, int64_t Count) {
  const int64_t offset = fEnd;
  try {
    writeAt(Data, Count, offset);
  } catch (...) {
    Truncate(offset);
    throw;
  }
  return offset;
}

void PdfSpillStore::CopyTo(TStream* Stream, int64_t Offset, int64_t Length) const {
  if (Length <= 0) return;
  std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(Length, kCopyBlock)));
  int64_t done = 0;
  while (done < Length) {
    const int64_t want = std::min<int64_t>(Length - done, static_cast<int64_t>(block.size()));
    if (readAt(block.data(), want, Offset + done) != want)
      throw EReadError("The PDF stream's cached data is incomplete");
    Stream->WriteBuffer(block.data(), want);
    done += want;
  }
}

void PdfSpillStore::Truncate(int64_t Offset) noexcept {
  if (Offset < 0 || Offset >= fEnd) return;
  // A file that cannot shrink only keeps some unused bytes.
  if (fHandle >= 0) (void)::ftruncate(fHandle, static_cast<off_t>(Offset));
  fEnd = Offset;
}

// ---- the writer -------------------------------------------------------------------

PdfSpillWriter::PdfSpillWriter(std::shared_ptr<PdfSpillStore> Store)
    : fStore(std::move(Store)), fStart(fStore->Size()) {
  fBuffer.reserve(kWriteBlock);
}

PdfSpillWriter::~PdfSpillWriter() {
  if (!fCommitted) fStore->Truncate(fStart);
}

void PdfSpillWriter::flush() {
  if (fBuffer.empty()) return;
  // The buffer is cleared only after the write succeeds, so a raise leaves the bytes in place.
  fStore->writeAt(fBuffer.data(), static_cast<int64_t>(fBuffer.size()), fStart + fBufferAt);
  fBuffer.clear();
}

int64_t PdfSpillWriter::Write(const void* Buffer, int64_t Count) {
  if (fCommitted) throw EWriteError("The PDF stream's data is complete already");
  if (Count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  // Appends gather in the buffer; anything else goes to the file directly.
  const bool appending = fBuffer.empty() ? fPosition == fLength
                                         : fPosition == fBufferAt + static_cast<int64_t>(fBuffer.size());
  if (!appending || Count >= static_cast<int64_t>(kWriteBlock)) {
    // Older buffered bytes must land first; flushed later, they could overwrite this newer data.
    flush();
    fStore->writeAt(bytes, Count, fStart + fPosition);
  } else {
    // With 200 KiB buffered, a 100 KiB write would make 300, over the 256 KiB block: the 200 are
    // flushed and the new bytes start a buffer at their own position.
    if (fBuffer.size() + static_cast<size_t>(Count) > kWriteBlock) flush();
    if (fBuffer.empty()) fBufferAt = fPosition;
    fBuffer.insert(fBuffer.end(), bytes, bytes + Count);
  }
  fPosition += Count;
  fLength = std::max(fLength, fPosition);
  return Count;
}

int64_t PdfSpillWriter::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || fPosition >= fLength) return 0;
  // readAt sees only the file, so buffered bytes have to be there first.
  flush();
  const int64_t n = fStore->readAt(Buffer, std::min(Count, fLength - fPosition), fStart + fPosition);
  fPosition += n;
  return n;
}

int64_t PdfSpillWriter::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t target = Offset;
  if (Origin == soCurrent) target = fPosition + Offset;
  if (Origin == soEnd) target = fLength + Offset;
  if (target < 0) throw EStreamError("Invalid seek on a PDF stream's data");
  // A target past fLength is accepted: Read returns 0 there, and a Write extends fLength over the
  // gap.
  fPosition = target;
  return fPosition;
}

void PdfSpillWriter::Commit(int64_t& Offset, int64_t& Length) {
  flush();
  // Set after the flush, so that if it raises the destructor still gives the range back.
  fCommitted = true;
  Offset = fStart;
  Length = fLength;
}

}  // namespace varnexa::detail
