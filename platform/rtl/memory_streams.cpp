/*
 * Implements byte streams held in memory. Reading and seeking work on a block, a size and a
 * position shared by the whole hierarchy; writing adds a capacity that grows in rounded steps.
 * Capacity changes run through SetCapacity, which checks the memory limit and then calls the
 * virtual Realloc, so a descendant decides where the block lives: on the C heap for TMemoryStream,
 * in a vector for TBytesStream. Because Realloc is virtual, a class that overrides it must release
 * its block in its own destructor.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Growth is rounded to this block so that a series of small writes does not
// reallocate each time.
constexpr int64_t kMemoryDelta = 0x2000;

[[noreturn]] void streamOutOfMemory() { throw EOutOfMemory("Out of memory while expanding memory stream"); }

int64_t memoryLimit() {
  // Also below the largest block an instrumented allocator will hand out.
  constexpr int64_t kCeiling = int64_t{1} << 40;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return kCeiling;
  // Compared by division so that the product below can't overflow or exceed the ceiling; with
  // 4096-byte pages the bound is 268435456 pages.
  if (pages > kCeiling / pageSize) return kCeiling;
  return static_cast<int64_t>(pages) * pageSize;
}

int64_t roundToDelta(int64_t capacity) {
  if (capacity <= 0) return 0;
  // The mask works because the block size is a power of two: 1 and 8192 both give 8192, 8193 gives
  // 16384. Callers check the limit first, which keeps the addition from overflowing.
  return (capacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
}

unsigned char* bytesAt(void* memory, int64_t offset) {
  return static_cast<unsigned char*>(memory) + offset;
}

}  // namespace

void detail::checkMemoryRequest(int64_t bytes) {
  // Measured once, on the first request, and kept for the life of the process.
  static const int64_t limit = memoryLimit();
  if (bytes < 0 || bytes > limit) streamOutOfMemory();
}

// ---------------------------------------------------------------------------

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count) {
  // At or past the end, or at a negative position, the result is 0 and not an exception; near the
  // end the read is merely shorter than Count.
  if (Buffer == nullptr || Count <= 0 || fPosition < 0 || fPosition >= fSize) return 0;
  const int64_t n = std::min(Count, fSize - fPosition);
  // The buffer may be this stream's own memory (loading a stream from itself).
  std::memmove(Buffer, bytesAt(fMemory, fPosition), static_cast<std::size_t>(n));
  fPosition += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  switch (Origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = fPosition; break;
    case soEnd: base = fSize; break;
    default: throw EStreamError("Invalid seek origin");
  }
  int64_t target = 0;
  // Checked before fPosition is assigned, so a failed seek leaves the position alone. A target
  // beyond the end is accepted and does not change the size.
  if (__builtin_add_overflow(base, Offset, &target)) throw EStreamError("Seek position out of range");
  // A negative position is kept rather than refused (callers step back and
  // forth relative to it); reads and writes there move nothing.
  fPosition = target;
  return fPosition;
}

// Only records the block: the previous one is not freed and fPosition is not adjusted.
void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
  if (Size < 0 || (Ptr == nullptr && Size != 0)) throw EStreamError("Invalid memory block");
  fMemory = Ptr;
  fSize = Size;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (Stream == nullptr) throw EStreamError("Cannot save to a nil stream");
  // Writes the whole block from its start, wherever fPosition stands.
  if (fSize != 0) Stream->WriteBuffer(fMemory, fSize);
}

// The file that was there is replaced only by the whole content.
void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  file.Commit();
}

// ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Buffer == nullptr || Count <= 0 || fPosition < 0) return 0;
  // Tested by subtraction because fPosition + Count itself could overflow.
  if (Count > std::numeric_limits<int64_t>::max() - fPosition) streamOutOfMemory();
  const int64_t end = fPosition + Count;
  if (end > fSize) {
    if (end > fCapacity) {
      detail::checkMemoryRequest(end);
      // Grow by half again so that appending stays linear overall, but never
      // let the headroom alone push a possible request over the limit.
      int64_t wanted = std::max(end, fCapacity + fCapacity / 2);
      // The exception serves as a test here: end has already passed the check, so only the
      // headroom is given up. With a capacity of 8192 and an end of 8193, wanted is 12288, which
      // SetCapacity rounds to 16384.
      try {
        detail::checkMemoryRequest(wanted);
      } catch (const EOutOfMemory&) {
        wanted = end;
      }
      SetCapacity(wanted);
    }
    // After a seek past the end the gap becomes zeros; with size 10 and position 15, five bytes
    // are cleared. They would otherwise show whatever the block held.
    if (fPosition > fSize) std::memset(bytesAt(fMemory, fSize), 0, static_cast<std::size_t>(fPosition - fSize));
    fSize = end;
  }
  std::memmove(bytesAt(fMemory, fPosition), Buffer, static_cast<std::size_t>(Count));
  fPosition = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  detail::checkMemoryRequest(NewSize);
  const int64_t oldSize = fSize;
  SetCapacity(NewSize);
  // Realloc does not promise cleared memory, and a kept block may still hold bytes from earlier,
  // longer content.
  if (NewSize > oldSize) std::memset(bytesAt(fMemory, oldSize), 0, static_cast<std::size_t>(NewSize - oldSize));
  fSize = NewSize;
  if (fPosition > NewSize) fPosition = NewSize;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  fSize = 0;
  fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  if (Stream == nullptr) throw EStreamError("Cannot load from a nil stream");
  // The source is loaded whole, whatever its position was. This stream's own position is not
  // rewound, only pulled back by SetSize if it lies beyond the new end.
  Stream->SetPosition(0);
  const int64_t count = Stream->Size();
  SetSize(count);
  if (count != 0) Stream->ReadBuffer(fMemory, count);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity < 0) throw EStreamError("Invalid stream capacity (" + std::to_string(NewCapacity) + ")");
  detail::checkMemoryRequest(NewCapacity);
  // Realloc rounds NewCapacity through the reference, so fCapacity below records the real block
  // size. The fields change only after it returns; if it throws, the old block stays in use.
  void* block = Realloc(NewCapacity);
  fMemory = block;
  fCapacity = NewCapacity;
  if (fSize > NewCapacity) fSize = NewCapacity;
}

void* TMemoryStream::Realloc(int64_t& NewCapacity) {
  NewCapacity = roundToDelta(NewCapacity);
  // Small changes within the same 8192-byte step keep the block.
  if (NewCapacity == fCapacity) return fMemory;
  if (NewCapacity == 0) {
    std::free(fMemory);
    return nullptr;
  }
  void* block = std::realloc(fMemory, static_cast<std::size_t>(NewCapacity));
  // A failed realloc leaves the old block valid, and fMemory still points to it.
  if (block == nullptr) streamOutOfMemory();
  return block;
}

// ---------------------------------------------------------------------------

TBytesStream::TBytesStream(std::vector<uint8_t> ABytes) : fBytes(std::move(ABytes)) {
  SetPointer(fBytes.empty() ? nullptr : fBytes.data(), static_cast<int64_t>(fBytes.size()));
  // The capacity starts at the exact vector size, unrounded; the first growth brings it to a
  // multiple of 8192.
  fCapacity = fSize;
}

TBytesStream::~TBytesStream() {
  // TMemoryStream's destructor could only reach its own Realloc, which would
  // free the vector's block.
  Clear();
}

void* TBytesStream::Realloc(int64_t& NewCapacity) {
  NewCapacity = roundToDelta(NewCapacity);
  try {
    if (NewCapacity == 0) {
      std::vector<uint8_t>().swap(fBytes);
      return nullptr;
    }
    // The vector's size is the stream's capacity, not its content: bytes from fSize on are spare
    // room. Resizing may move the data, so SetCapacity must store the pointer returned here.
    fBytes.resize(static_cast<std::size_t>(NewCapacity));
  } catch (const std::bad_alloc&) {
    streamOutOfMemory();
  }
  return fBytes.data();
}

// ---------------------------------------------------------------------------

TStringStream::TStringStream(const std::string& AString) : TBytesStream(std::vector<uint8_t>(AString.begin(), AString.end())) {}

std::string TStringStream::DataString() const {
  return fSize == 0 ? std::string() : std::string(static_cast<const char*>(fMemory), static_cast<std::size_t>(fSize));
}

std::string TStringStream::ReadString(int64_t Count) {
  if (Count <= 0 || fPosition < 0 || fPosition >= fSize) return std::string();
  // Limited to what is left before allocating, so a huge Count costs nothing. Count is in bytes
  // and may split a multi-byte character.
  std::string text(static_cast<std::size_t>(std::min(Count, fSize - fPosition)), '\0');
  text.resize(static_cast<std::size_t>(Read(text.data(), static_cast<int64_t>(text.size()))));
  return text;
}

void TStringStream::WriteString(const std::string& AString) {
  WriteBuffer(AString.data(), static_cast<int64_t>(AString.size()));
}

}  // namespace varnexa
