// The DCX container: content test, page count, reading a page and inserting
// one.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "codecs/pcx/pcx_codec.h"
#include "codecs/pcx/pcx_format_p.h"
#include "foundation/stream_records.h"
#include "foundation/stream_routines.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using pcx::AbortScope;

// The page offsets of a DCX stream, in table order, with the stream's size.
struct PageTable {
  std::vector<uint32_t> Offsets;
  int64_t StreamSize = 0;

  int32_t count() const noexcept { return static_cast<int32_t>(Offsets.size()); }
  // From the page's offset to the next larger offset of the table, or to
  // the end of the stream.
  int64_t pageLength(int32_t Index) const {
    const uint32_t offset = Offsets[static_cast<size_t>(Index)];
    int64_t end = StreamSize;
    for (const uint32_t other : Offsets)
      if (other > offset) end = std::min<int64_t>(end, other);
    return end - offset;
  }
};


uint32_t getLong(const uint8_t* Bytes) noexcept {
  return static_cast<uint32_t>(Bytes[0]) | (static_cast<uint32_t>(Bytes[1]) << 8) |
         (static_cast<uint32_t>(Bytes[2]) << 16) | (static_cast<uint32_t>(Bytes[3]) << 24);
}

void putLong(uint8_t* Bytes, uint32_t Value) noexcept {
  for (int i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
}

// The table of a DCX stream: the magic, then offsets up to a 0 entry or the
// 1024th offset, every one inside the stream. Nothing for anything else,
// a table cut short by the stream's end included. The position is kept.
std::optional<PageTable> readPageTable(TStream& Stream) {
  detail::StreamPositionKeeper keep(Stream);
  PageTable table;
  table.StreamSize = Stream.Size();
  std::vector<uint8_t> bytes(4 * (1 + static_cast<size_t>(pcx::kDcxMaxPages)));
  Stream.Seek(0, soBeginning);
  const int64_t got = std::max<int64_t>(Stream.Read(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
  if (got < 4 || getLong(bytes.data()) != pcx::kDcxMagic) return std::nullopt;
  for (size_t entry = 1; table.count() < pcx::kDcxMaxPages; ++entry) {
    if (static_cast<int64_t>(entry * 4 + 4) > got) return std::nullopt;
    const uint32_t offset = getLong(bytes.data() + entry * 4);
    if (offset == 0) break;
    if (offset >= table.StreamSize) return std::nullopt;
    table.Offsets.push_back(offset);
  }
  return table;
}

std::optional<PageTable> tryPageTable(TStream* Stream) {
  if (Stream == nullptr) return std::nullopt;
  try {
    return readPageTable(*Stream);
  } catch (...) {
    return std::nullopt;
  }
}

void writeDcxBytes(TStream* Stream, TProgressRec& Progress, const void* Buffer, int64_t Count) {
  (void)detail::writeOrAbort(Stream, Progress, Buffer, Count, "DCX: the stream took fewer bytes than written");
}

void readDcx(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress,
             AbortScope& Abort) {
  const std::optional<PageTable> table = tryPageTable(Stream);
  if (!table || table->count() == 0) return Abort.set("DCX: there is no page table of any page");
  const int32_t index = std::clamp(IOParams.DCX_ImageIndex(), 0, table->count() - 1);
  IOParams.SetImageIndex(index);
  Stream->Seek(table->Offsets[static_cast<size_t>(index)], soBeginning);
  VXReadPCXStream(Stream, Bitmap, IOParams, table->pageLength(index), Progress, Preview);
  IOParams.SetImageCount(table->count());
}

void insertDcxPage(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                   AbortScope& Abort) {
  if (Stream == nullptr) return Abort.set("DCX: there is no stream to write");
  PageTable old;
  if (Stream->Size() > 0) {
    std::optional<PageTable> table = tryPageTable(Stream);
    if (!table) return Abort.set("DCX: the stream holds no page table");
    old = std::move(*table);
  }
  const int32_t count = old.count();
  const int32_t index = IOParams.DCX_ImageIndex();
  // An index past the end would add nothing; a 1025th page could not be
  // found again by a reader.
  if (index < 0 || index > count)
    return Abort.set("DCX: page " + std::to_string(index) + " cannot go among " + std::to_string(count));
  if (count >= pcx::kDcxMaxPages)
    return Abort.set("DCX: the container holds " + std::to_string(count) + " pages already");
  // Pages that share bytes would be copied once per offset: refuse them
  // rather than multiply the stream.
  int64_t oldBytes = 0;
  for (int32_t i = 0; i < count; ++i) oldBytes += old.pageLength(i);
  if (oldBytes > old.StreamSize)
    return Abort.set("DCX: pages of " + std::to_string(oldBytes) + " bytes overlap in a stream of " +
                     std::to_string(old.StreamSize));

  // The new container: magic, room for the offsets of count + 1 pages and
  // the closing 0, then the pages.
  TMemoryStream out;
  std::vector<uint8_t> head(4 + 4 * (static_cast<size_t>(count) + 2));
  writeDcxBytes(&out, Progress, head.data(), static_cast<int64_t>(head.size()));
  std::vector<int64_t> offsets;
  std::vector<uint8_t> page;
  for (int32_t i = 0; i <= count && !Abort.isSet(); ++i) {
    if (i == index) {
      offsets.push_back(out.Position());
      VXWritePCXStream(&out, Bitmap, IOParams, Progress);
      if (Abort.isSet()) return;
    }
    if (i == count) break;
    offsets.push_back(out.Position());
    page.resize(static_cast<size_t>(old.pageLength(i)));
    Stream->Seek(old.Offsets[static_cast<size_t>(i)], soBeginning);
    if (Stream->Read(page.data(), static_cast<int64_t>(page.size())) != static_cast<int64_t>(page.size()))
      return Abort.set("DCX: page " + std::to_string(i) + " is cut short");
    writeDcxBytes(&out, Progress, page.data(), static_cast<int64_t>(page.size()));
  }
  if (Abort.isSet()) return;
  putLong(head.data(), pcx::kDcxMagic);
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] > UINT32_MAX)
      return Abort.set("DCX: the offset " + std::to_string(offsets[i]) + " exceeds 32 bits");
    putLong(head.data() + 4 + 4 * i, static_cast<uint32_t>(offsets[i]));
  }
  out.Seek(0, soBeginning);
  writeDcxBytes(&out, Progress, head.data(), static_cast<int64_t>(head.size()));
  if (Abort.isSet()) return;

  Stream->SetSize(0);
  Stream->Seek(0, soBeginning);
  writeDcxBytes(Stream, Progress, out.Memory(), out.Size());
}

}  // namespace

bool VXIsDCXStream(TStream* Stream) { return tryPageTable(Stream).has_value(); }

int32_t VXDCXPageCount(TStream* Stream) {
  const std::optional<PageTable> table = tryPageTable(Stream);
  return table ? table->count() : 0;
}

void VXReadDCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress) {
  AbortScope abort(Progress);
  try {
    readDcx(Stream, Bitmap, IOParams, Preview, Progress, abort);
  } catch (const std::exception& e) {
    abort.set(std::string("DCX: ") + e.what());
  } catch (...) {
    abort.set("DCX: the page could not be read");
  }
}

void VXWriteDCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress) {
  AbortScope abort(Progress);
  try {
    insertDcxPage(Stream, Bitmap, IOParams, Progress, abort);
  } catch (const std::exception& e) {
    abort.set(std::string("DCX: ") + e.what());
  } catch (...) {
    abort.set("DCX: the page could not be written");
  }
}

}  // namespace varnexa
