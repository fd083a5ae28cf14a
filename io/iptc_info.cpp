// IPTC datasets: the item list, its stream records and the standard byte
// form.

#include "io/iptc_info.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_memory.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

// Keeps IPTC items in memory and converts them to and from two byte forms. Each item is a heap
// data block in fBuffer and an ItemInfo at the same index in fInfo, so both lists must grow,
// shrink and clear together. The adding and inserting methods, and both loaders, end in
// insertItem, which copies the bytes and sets fUserChanged. LoadFromStream reads back what
// SaveToStream writes, while the standard-buffer pair handles the tagged form kept in image files.
// The loaders clear the list before they parse.
struct TVXIPTCInfoList::ItemInfo {
  int32_t RecordNumber = 0;
  int32_t DataSet = 0;
  // The only record of the data block's size, so it must change together with the block.
  int32_t Length = 0;
};

namespace {

constexpr uint8_t kTagMarker = 0x1C;
// Longest data a standard dataset's 16-bit length field holds; longer data
// takes the extended form.
constexpr int64_t kMaxStandardLength = 0x7FFF;

// "Photoshop 3.0", a zero byte, then one image resource: "8BIM", id 0x0404,
// the empty name padded to even length, and the 32-bit resource data size.
constexpr std::string_view kPhotoshopSignature("Photoshop 3.0\0", 14);
constexpr std::string_view kIPTCResource("8BIM\x04\x04", 6);
// 14 signature bytes, 6 for the resource type and id, 2 for the empty name and 4 for the size make
// 26; the size field therefore starts at 14 + 6 + 2 = 22.
constexpr int64_t kHeaderSize = 26;
constexpr int64_t kResourceSizeOffset = 22;
// The record-version dataset 2:0 with the value 2 that opens the bare form.
constexpr uint8_t kRecordVersion[7] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};

// A stored item: record number, dataset number and length before the data.
constexpr int64_t kItemHeader = 12;
// Data from a stream whose size is unknown grows by at most this much before
// the stream has shown it holds the bytes.
constexpr int64_t kIptcInfoReadPiece = int64_t{1} << 20;

// LoadFromStream calls this before Clear, so a null stream raises without costing the list its
// items.
TStream& iptcStreamOf(TStream* stream) {
  if (stream == nullptr) throw EVXException("IPTC list: stream expected, nil given");
  return *stream;
}

// Turns the stream's own read error into EVXException, with what naming the missing field, so
// callers see one exception type for a short stream.
int32_t readInt32(TStream& stream, const char* what) {
  try {
    return stream.ReadValue<int32_t>();
  } catch (const EReadError&) {
    throw EVXException(std::string("IPTC list stream is truncated: it ends before ") + what);
  }
}

// Each byte is widened to unsigned before the shift; a first byte of 0x80 or more would otherwise
// be shifted into the sign bit of an int.
uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Moves the caller's pointer past the bytes written. 300 in two bytes gives 01 2C.
void putBigEndian(uint8_t*& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) *out++ = static_cast<uint8_t>(value >> (8 * i));
}

// SaveToStandardBuffer asks this in its sizing pass and again in its writing pass; the block size
// is right only while both use the same test. Dataset 2:0 is left out because the bare form writes
// its own.
bool writtenAsDataset(int32_t recordNumber, int32_t dataSet, int32_t length) {
  return length > 0 && !(recordNumber == 2 && dataSet == 0);
}

// Five bytes are marker, record, dataset and a 16-bit length; the extended form adds a 32-bit
// length after the two-byte prefix, making nine. Data of 32767 bytes takes 32772, and 32768 bytes
// take 32777.
int64_t datasetSize(int64_t length) { return length + (length > kMaxStandardLength ? 9 : 5); }

}  // namespace

TVXIPTCInfoList::TVXIPTCInfoList() = default;

TVXIPTCInfoList::~TVXIPTCInfoList() { Clear(); }

void TVXIPTCInfoList::checkIndex(int32_t idx) const {
  if (idx < 0 || idx >= Count()) throw EVXException(Format("List index out of bounds (%d)", {idx}));
}

// Everything is checked and copied before either list changes. An idx equal to Count is allowed
// and appends.
void TVXIPTCInfoList::insertItem(int32_t idx, int32_t ARecordNumber, int32_t ADataSet, const void* Buffer,
                                 int32_t BufferLength) {
  if (idx < 0 || idx > Count()) throw EVXException(Format("List index out of bounds (%d)", {idx}));
  if (BufferLength < 0) throw EVXException(Format("IPTC item length %d is negative", {BufferLength}));
  if (Buffer == nullptr && BufferLength > 0) throw EVXException("IPTC item data expected, nil given");
  auto info = std::make_unique<ItemInfo>(ItemInfo{ARecordNumber, ADataSet, BufferLength});
  std::unique_ptr<uint8_t[]> data;
  if (BufferLength > 0) {
    data.reset(new uint8_t[static_cast<std::size_t>(BufferLength)]);
    std::memcpy(data.get(), Buffer, static_cast<std::size_t>(BufferLength));
  }
  fBuffer.Insert(idx, data.get());
  // If the second insertion throws, the first is taken back so the indexes still match. The
  // unique_ptrs own both blocks until release, so they are freed on that path.
  try {
    fInfo.Insert(idx, info.get());
  } catch (...) {
    fBuffer.Delete(idx);
    throw;
  }
  data.release();
  info.release();
  fUserChanged = true;
}

// Frees the memory but leaves both slots holding dead pointers; the caller must delete or clear
// the slots straight afterwards.
void TVXIPTCInfoList::freeItem(int32_t idx) {
  delete[] static_cast<uint8_t*>(fBuffer.Items(idx));
  delete infoAt(idx);
}

int32_t TVXIPTCInfoList::AddStringItem(int32_t ARecordNumber, int32_t ADataSet, const std::string& Value) {
  InsertStringItem(Count(), ARecordNumber, ADataSet, Value);
  return Count() - 1;
}

int32_t TVXIPTCInfoList::AddBufferItem(int32_t ARecordNumber, int32_t ADataSet, const void* Buffer,
                                       int32_t BufferLength) {
  insertItem(Count(), ARecordNumber, ADataSet, Buffer, BufferLength);
  return Count() - 1;
}

void TVXIPTCInfoList::InsertStringItem(int32_t idx, int32_t ARecordNumber, int32_t ADataSet,
                                       const std::string& Value) {
  // The int32_t limit applies to the converted bytes, not to the UTF-8 text: "é" is two bytes in
  // Value but one in code page 1252.
  const std::string bytes = Utf8ToAnsi(Value, CP_ACP);
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException("IPTC text is too long for one item");
  insertItem(idx, ARecordNumber, ADataSet, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The stored bytes have no terminating zero, so the length comes from the item record; an empty
// item has a null block and becomes an empty view.
std::string TVXIPTCInfoList::GetStrings(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return {};
  const auto* data = reinterpret_cast<const char*>(GetItemData(idx));
  return AnsiToUtf8(std::string_view(data, data == nullptr ? 0 : static_cast<std::size_t>(GetItemLength(idx))),
                    CP_ACP);
}

void TVXIPTCInfoList::SetStrings(int32_t idx, const std::string& Value) {
  checkIndex(idx);
  const std::string bytes = Utf8ToAnsi(Value, CP_ACP);
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw EVXException("IPTC text is too long for one item");
  // The new block is complete before the old one is deleted, so a failed allocation leaves the
  // item as it was.
  std::unique_ptr<uint8_t[]> data;
  if (!bytes.empty()) {
    data.reset(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
  }
  delete[] static_cast<uint8_t*>(fBuffer.Items(idx));
  fBuffer.SetItems(idx, data.release());
  infoAt(idx)->Length = static_cast<int32_t>(bytes.size());
  fUserChanged = true;
}

uint8_t* TVXIPTCInfoList::GetItemData(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return nullptr;
  return static_cast<uint8_t*>(fBuffer.Items(idx));
}

int32_t TVXIPTCInfoList::GetItemLength(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  return infoAt(idx)->Length;
}

int32_t TVXIPTCInfoList::GetRecordNumber(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  return infoAt(idx)->RecordNumber;
}

void TVXIPTCInfoList::SetRecordNumber(int32_t idx, int32_t Value) {
  checkIndex(idx);
  infoAt(idx)->RecordNumber = Value;
  fUserChanged = true;
}

int32_t TVXIPTCInfoList::GetDataSet(int32_t idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  return infoAt(idx)->DataSet;
}

void TVXIPTCInfoList::SetDataSet(int32_t idx, int32_t Value) {
  checkIndex(idx);
  infoAt(idx)->DataSet = Value;
  fUserChanged = true;
}

// Searches from the front, so when several items share both numbers only the first is found.
int32_t TVXIPTCInfoList::IndexOf(int32_t ARecordNumber, int32_t ADataSet) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const ItemInfo* info = infoAt(i);
    if (info->RecordNumber == ARecordNumber && info->DataSet == ADataSet) return i;
  }
  return -1;
}

// The blocks are freed while their slots still hold the pointers. Later items then move down by
// one, which matters to a caller deleting inside a loop.
void TVXIPTCInfoList::DeleteItem(int32_t idx) {
  checkIndex(idx);
  freeItem(idx);
  fBuffer.Delete(idx);
  fInfo.Delete(idx);
  fUserChanged = true;
}

// Count comes from fInfo, so the items must be freed before the lists are emptied. The changed
// flag is set even if the list was already empty.
void TVXIPTCInfoList::Clear() {
  for (int32_t i = 0; i < Count(); ++i) freeItem(i);
  fBuffer.Clear();
  fInfo.Clear();
  fUserChanged = true;
}

void TVXIPTCInfoList::Assign(const TVXIPTCInfoList* Source) {
  // Clearing first would destroy the source if it were this same list, hence the early return.
  if (Source == nullptr || Source == this) return;
  Clear();
  for (int32_t i = 0; i < Source->Count(); ++i)
    AddBufferItem(Source->GetRecordNumber(i), Source->GetDataSet(i), Source->GetItemData(i),
                  Source->GetItemLength(i));
  fUserChanged = true;
}

// Writes every item, including empty ones and 2:0, unlike the standard form. One item with 5 data
// bytes takes 8 + 12 + 5 = 25 bytes.
void TVXIPTCInfoList::SaveToStream(TStream* Stream) const {
  TStream& stream = iptcStreamOf(Stream);
  stream.WriteValue<int32_t>(0);
  stream.WriteValue<int32_t>(Count());
  for (int32_t i = 0; i < Count(); ++i) {
    const ItemInfo* info = infoAt(i);
    stream.WriteValue<int32_t>(info->RecordNumber);
    stream.WriteValue<int32_t>(info->DataSet);
    stream.WriteValue<int32_t>(info->Length);
    stream.WriteBuffer(GetItemData(i), info->Length);
  }
}

void TVXIPTCInfoList::LoadFromStream(TStream* Stream) {
  TStream& stream = iptcStreamOf(Stream);
  Clear();
  // Any failure, a failed allocation included, drops the items read so far, so a caller gets the
  // full list or an empty one.
  try {
    // The value is dropped, but the read is needed to move on to the count.
    readInt32(stream, "its leading zero");
    const int32_t count = readInt32(stream, "its item count");
    if (count > 0) {
      // Every item takes at least its three numbers.
      const int64_t left = streamBytesLeft(stream);
      // The product is computed in 64 bits, so a huge count cannot wrap past the check: 3 items
      // need at least 36 bytes. A negative left means the size is unknown, and the check is
      // skipped.
      if (left >= 0 && count * kItemHeader > left)
        throw EVXException(Format("IPTC list stream counts %d items but only %d bytes follow", {count, left}));
    }
    std::vector<uint8_t> data;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t recordNumber = readInt32(stream, "an item's record number");
      const int32_t dataSet = readInt32(stream, "an item's dataset number");
      const int32_t length = readInt32(stream, "an item's length");
      if (length < 0) throw EVXException(Format("IPTC item %d has the negative length %d", {i, length}));
      // Asked again for each item, because the reads before it have moved the position.
      const int64_t available = streamBytesLeft(stream);
      if (available >= 0 && length > available)
        throw EVXException(
            Format("IPTC item %d needs %d bytes but only %d are left in the stream", {i, length, available}));
      // With the stream's size unknown, the data grows piece by piece as the
      // stream delivers it, so a damaged length sizes no allocation by itself.
      data.clear();
      // With a known size, one read takes the whole item. Otherwise an item of 2500000 bytes
      // arrives as 1048576, 1048576 and 402848.
      const int64_t piece = available >= 0 ? std::max<int64_t>(length, 1) : kIptcInfoReadPiece;
      while (static_cast<int64_t>(data.size()) < length) {
        const auto have = static_cast<int64_t>(data.size());
        const int64_t n = std::min(piece, length - have);
        data.resize(static_cast<std::size_t>(have + n));
        // A short read counts as the end of the stream and is not retried.
        if (stream.Read(data.data() + have, n) != n)
          throw EVXException(Format("IPTC list stream is truncated inside item %d", {i}));
      }
      AddBufferItem(recordNumber, dataSet, data.data(), length);
    }
  } catch (...) {
    Clear();
    throw;
  }
  fUserChanged = true;
}

// Works in two passes, first adding up the size and then writing into one block of that size. The
// outputs are reset first, so an exception leaves nullptr and 0.
void TVXIPTCInfoList::SaveToStandardBuffer(void*& Buffer, int32_t& BufferLength, bool WriteHeader) const {
  Buffer = nullptr;
  BufferLength = 0;
  if (Count() == 0) return;

  int64_t resourceSize = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const ItemInfo* info = infoAt(i);
    if (writtenAsDataset(info->RecordNumber, info->DataSet, info->Length)) resourceSize += datasetSize(info->Length);
  }
  const int64_t start = WriteHeader ? kHeaderSize : static_cast<int64_t>(sizeof kRecordVersion);
  int64_t total = start + resourceSize;
  // The pad byte is added to the block but not to resourceSize, so the size field gives the
  // datasets alone. A bare form with one 3-byte item is 7 + 8 = 15, padded to 16.
  if (total % 2 != 0) ++total;
  // The resource data size is a 32-bit field too, and it is never larger.
  if (total > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("IPTC data of %d bytes does not fit in one block", {total}));

  void* block = nullptr;
  VXTryGetMem(block, static_cast<int32_t>(total));
  if (block == nullptr) throw EOutOfMemory(Format("Out of memory for %d bytes of IPTC data", {total}));
  auto* out = static_cast<uint8_t*>(block);
  // Zeroing the block also supplies the empty resource name and the pad byte, which are not
  // written later.
  std::memset(out, 0, static_cast<std::size_t>(total));

  if (WriteHeader) {
    std::memcpy(out, kPhotoshopSignature.data(), kPhotoshopSignature.size());
    std::memcpy(out + kPhotoshopSignature.size(), kIPTCResource.data(), kIPTCResource.size());
    // Bytes 20-21 (the empty, even-padded name) stay zero.
    uint8_t* size = out + kResourceSizeOffset;
    // Advances the local pointer size only; out still marks the start of the block.
    putBigEndian(size, static_cast<uint64_t>(resourceSize), 4);
  } else {
    std::memcpy(out, kRecordVersion, sizeof kRecordVersion);
  }
  out += start;
  for (int32_t i = 0; i < Count(); ++i) {
    const ItemInfo* info = infoAt(i);
    if (!writtenAsDataset(info->RecordNumber, info->DataSet, info->Length)) continue;
    *out++ = kTagMarker;
    *out++ = static_cast<uint8_t>(info->RecordNumber);
    *out++ = static_cast<uint8_t>(info->DataSet);
    // The set high bit of 0x80 marks the extended form, and 4 is the number of length bytes that
    // follow. A length of 40000 is written as 80 04 00 00 9C 40.
    if (info->Length > kMaxStandardLength) {
      *out++ = 0x80;
      *out++ = 0x04;
      putBigEndian(out, static_cast<uint64_t>(info->Length), 4);
    } else {
      putBigEndian(out, static_cast<uint64_t>(info->Length), 2);
    }
    std::memcpy(out, GetItemData(i), static_cast<std::size_t>(info->Length));
    out += info->Length;
  }
  Buffer = block;
  BufferLength = static_cast<int32_t>(total);
}

bool TVXIPTCInfoList::LoadFromStandardBuffer(const void* Buffer, int32_t BufferLength) {
  Clear();
  if (Buffer == nullptr || BufferLength <= 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  const int64_t length = BufferLength;
  int64_t pos = 0;

  // Compares the 13 visible characters without the zero after them. Data that doesn't start this
  // way is parsed as the bare form.
  if (length >= 13 && std::memcmp(bytes, kPhotoshopSignature.data(), 13) == 0) {
    int64_t found = -1;
    // Searching byte by byte passes over other image resources that stand before the IPTC one.
    for (int64_t p = 0; p + static_cast<int64_t>(kIPTCResource.size()) <= length; ++p) {
      if (std::memcmp(bytes + p, kIPTCResource.data(), kIPTCResource.size()) == 0) {
        found = p;
        break;
      }
    }
    if (found < 0) {
      fUserChanged = false;
      return false;
    }
    pos = found + static_cast<int64_t>(kIPTCResource.size());
    // The resource name (a length byte and its characters, padded to even
    // length) and the 32-bit data size come before the datasets. Any of their
    // bytes may be 0x1C (a size of 7168 to 7423 bytes has one in its third
    // byte), so they are stepped over by their layout, not by looking for
    // the first tag marker.
    if (pos < length) {
      // An empty name gives 1, padded to 2; a three-letter name gives 4 and needs no pad.
      int64_t nameField = 1 + int64_t{bytes[pos]};
      if (nameField % 2 != 0) ++nameField;
      // The size is stepped over, not used: the datasets are bounded by BufferLength. If these
      // fields don't fit, pos stays and the marker scan below goes on from here.
      if (pos + nameField + 4 <= length) pos += nameField + 4;
    }
  }

  // The first tag marker; of a run of them the last, which passes over a
  // stray one before the datasets.
  while (pos < length && bytes[pos] != kTagMarker) ++pos;
  while (pos + 1 < length && bytes[pos + 1] == kTagMarker) ++pos;

  bool result = false;
  // Each pass starts on a marker, so a zero pad byte or any other byte after a dataset ends the
  // loop. A leading 2:0 dataset is added as an ordinary item and left out again on saving.
  while (pos < length && bytes[pos] == kTagMarker) {
    ++pos;
    // Guards the four bytes read next: record, dataset and the first two length bytes.
    if (pos + 4 >= length) break;
    const int32_t recordNumber = bytes[pos];
    const int32_t dataSet = bytes[pos + 1];
    pos += 2;
    int64_t dataLength = 0;
    // The high bit can't belong to a plain length, which ends at 0x7FFF.
    if ((bytes[pos] & 0x80) != 0) {
      // Extended length: two bytes of length-of-length, then 4 bytes.
      if (pos + 6 > length) break;
      dataLength = bigEndian32(bytes + pos + 2);
      pos += 6;
    } else {
      dataLength = (int64_t{bytes[pos]} << 8) | bytes[pos + 1];
      pos += 2;
    }
    // dataLength is 64-bit and compared with what is left, so even 0xFFFFFFFF is refused without
    // overflow. Passing this test also makes the cast to int32_t below exact.
    if (dataLength > length - pos) break;
    AddBufferItem(recordNumber, dataSet, bytes + pos, static_cast<int32_t>(dataLength));
    pos += dataLength;
    result = true;
    if (pos >= length) break;
  }
  // Clear and AddBufferItem have set the flag; it is reset last because filling from a file is not
  // a change by the application.
  fUserChanged = false;
  return result;
}

}  // namespace varnexa
