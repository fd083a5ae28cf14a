// TIFF directories: walking the chain, typed tag reads, and collecting the
// entries of a directory being written.

#include "io/tiff_ifd.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "foundation/number_texts.h"
#include "foundation/typed_lists.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// Walks the directory chain of a classic TIFF or BigTIFF stream, decodes tag values on demand, and
// builds little-endian classic directories. On the reading side ReadIFD loads one directory's
// entries into memory; the typed reads then find a tag by number and fetch its value from the
// entry itself or by moving the shared stream. On the writing side the Write methods put long
// values into the stream at once and collect entries in memory, so WriteDirectory must come after
// them. Write failures gather in the caller's Aborting flag, while failed reads yield zeros,
// defaults or empty results.
constexpr double kTiffIfdRationalTolerance = 5e-9;

// Swap set means the stream holds the high byte first: bytes 01 02 give 0x0102 with Swap and
// 0x0201 without. The value is built by shifts, so the host's byte order plays no part. Bytes that
// a null stream or a short read leaves unfilled stay zero, and no error is reported.
uint64_t readSwapped(TStream* Stream, int Bytes, bool Swap) {
  uint8_t b[8] = {};
  if (Stream != nullptr) Stream->Read(b, Bytes);
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) {
    const int shift = Swap ? 8 * (Bytes - 1 - i) : 8 * i;
    v |= static_cast<uint64_t>(b[i]) << shift;
  }
  return v;
}

uint64_t fromBytes(const uint8_t* p, int Bytes, bool LittleEndian) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (LittleEndian ? 8 * i : 8 * (Bytes - 1 - i));
  return v;
}

// One element's bytes (in file order) as an unsigned number; rationals keep
// the numerator in the low half.
uint64_t decodeElement(const uint8_t* p, uint16_t Type, bool LittleEndian) {
  // Floating-point types (11 and 12) come back as their raw bit pattern, not as a converted
  // number. A rational 300/1 gives 300 in the low 32 bits and 1 in the high 32, which ReadRational
  // and ReadURational split again. A type of unknown size gives 0.
  switch (Type) {
    case 3:
    case 8:
      return fromBytes(p, 2, LittleEndian);
    case 4:
    case 9:
    case 11:
    case 13:
      return fromBytes(p, 4, LittleEndian);
    case 5:
    case 10:
      return fromBytes(p, 4, LittleEndian) | (fromBytes(p + 4, 4, LittleEndian) << 32);
    case 12:
    case 16:
    case 17:
    case 18:
      return fromBytes(p, 8, LittleEndian);
    default:
      return VXTIFFTypeSize(Type) == 1 ? p[0] : 0;
  }
}

// decodeElement zero-extends, so negative values of the narrow signed types must be widened here:
// an SSHORT of 0xFFFF arrives as 65535 and leaves as -1. Unsigned types pass through the default
// case unchanged.
int64_t signExtend(uint64_t v, uint16_t Type) {
  switch (Type) {
    case 6:
      return static_cast<int8_t>(v);
    case 8:
      return static_cast<int16_t>(v);
    case 9:
      return static_cast<int32_t>(v);
    default:
      return static_cast<int64_t>(v);
  }
}

// A null list means no restriction; an empty list lets nothing through.
bool listAllows(const TVXIntegerList* List, uint16_t Tag) { return List == nullptr || List->IndexOf(Tag) >= 0; }

void putLE(uint8_t* p, uint64_t v, int Bytes) {
  for (int i = 0; i < Bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Unknown types have size 0, and callers rely on that: the length of such an entry becomes 0, so
// its field is never followed as an offset, and the reads return zero or nothing.
uint32_t VXTIFFTypeSize(uint16_t Type) noexcept {
  static constexpr uint8_t kSizes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8};
  return Type < 19 ? kSizes[Type] : 0;
}

uint16_t VXReadWordSwap(TStream* Stream, bool Swap) { return static_cast<uint16_t>(readSwapped(Stream, 2, Swap)); }
uint32_t VXReadDWordSwap(TStream* Stream, bool Swap) { return static_cast<uint32_t>(readSwapped(Stream, 4, Swap)); }
uint64_t VXReadQWordSwap(TStream* Stream, bool Swap) { return readSwapped(Stream, 8, Swap); }

// Pads an odd position with one zero byte, since TIFF wants values and directories on word
// boundaries. Failure is only ever set, never cleared, so one flag can be carried through a series
// of writes and tested at the end.
int64_t VXStreamAlignWord(TStream* Stream, bool& Failure) {
  int64_t pos = Stream->Position();
  if (pos % 2 != 0) {
    const uint8_t zero = 0;
    if (Stream->Write(&zero, 1) != 1) Failure = true;
    pos = Stream->Position();
  }
  return pos;
}

// ---- reading ----------------------------------------------------------------------------

void TVXTIFFIFDReader::Clear() {
  Entries.clear();
  Entries.shrink_to_fit();
  BigEntries.clear();
  BigEntries.shrink_to_fit();
  Count = 0;
}

// The stream itself is not duplicated: both readers then move the same stream position. That works
// because each read here sets the position before it starts.
void TVXTIFFIFDReader::Assign(const TVXTIFFIFDReader& Source) {
  Clear();
  LittleEndian = Source.LittleEndian;
  Stream = Source.Stream;
  Count = Source.Count;
  BaseOffset = Source.BaseOffset;
  BigTIFF = Source.BigTIFF;
  InlineSize = Source.InlineSize;
  Entries = Source.Entries;
  BigEntries = Source.BigEntries;
}

// Size 0 for a missing stream makes the bounds checks reject out-of-line data, so the callers need
// no null test of their own before comparing offsets.
int64_t TVXTIFFIFDReader::streamSize() const { return Stream == nullptr ? 0 : Stream->Size(); }

// Follows the whole chain even after the wanted directory is found, because ImageCount has to
// cover every page. The result tells whether directory ImageIndex was loaded; an index past the
// end gives false with the count still filled in. Byte order, BaseOffset, BigTIFF and InlineSize
// are not worked out here and must already suit the stream.
bool TVXTIFFIFDReader::ReadIFD(int32_t ImageIndex, int64_t Offset, int32_t& ImageCount) {
  Clear();
  ImageCount = 0;
  if (Stream == nullptr) return false;
  const bool swap = !LittleEndian;
  const int64_t size = streamSize();
  // Offsets are relative to BaseOffset; the part of the stream they reach.
  const int64_t reach = size - BaseOffset;
  const int64_t countBytes = BigTIFF ? 8 : 2;
  const int64_t entryBytes = BigTIFF ? 20 : 12;
  const int64_t linkBytes = BigTIFF ? 8 : 4;
  // Each directory position is recorded so that a link back to an earlier directory ends the walk
  // instead of looping forever.
  std::unordered_set<int64_t> visited;
  visited.insert(Offset);
  int64_t pos = Offset;
  bool kept = false;
  while (pos >= 0 && pos <= reach - countBytes) {
    Stream->SetPosition(BaseOffset + pos);
    // Keeping 32 bits of the BigTIFF count bounds the table size below: at most about 4.3 billion
    // entries of 20 bytes, which cannot overflow a signed 64-bit product.
    const uint64_t n = BigTIFF ? (VXReadQWordSwap(Stream, swap) & 0xFFFFFFFFu) : VXReadWordSwap(Stream, swap);
    // An empty directory describes no image: it is passed over without raising ImageCount, and its
    // link, which lies directly after the count, is still followed.
    if (n == 0) {
      const int64_t next = static_cast<int64_t>(BigTIFF ? VXReadQWordSwap(Stream, swap) : VXReadDWordSwap(Stream, swap));
      if (next == pos || next < 8 || next >= reach || !visited.insert(next).second) break;
      pos = next;
      continue;
    }
    // A table that does not fit in the stream is no directory.
    const int64_t tableBytes = static_cast<int64_t>(n) * entryBytes;
    // Checked before the buffer is allocated, so a false count cannot request more memory than the
    // stream has bytes. The loop condition keeps the right side from going negative.
    if (tableBytes > reach - pos - countBytes) break;
    if (ImageCount == ImageIndex) {
      std::vector<uint8_t> raw(static_cast<std::size_t>(tableBytes));
      if (Stream->Read(raw.data(), tableBytes) != tableBytes) break;
      Count = static_cast<uint32_t>(n);
      const uint8_t* p = raw.data();
      if (BigTIFF) {
        BigEntries.resize(static_cast<std::size_t>(n));
        for (auto& e : BigEntries) {
          e.IdTag = static_cast<uint16_t>(fromBytes(p, 2, LittleEndian));
          e.DataType = static_cast<uint16_t>(fromBytes(p + 2, 2, LittleEndian));
          e.DataNum = fromBytes(p + 4, 8, LittleEndian);
          // The test for more than 8 elements comes first so that a huge count is settled before
          // the multiplication, which could wrap to a small number and make the entry look inline.
          // Eight BYTEs or two LONGs still fit the 8-byte field; three LONGs do not.
          const bool outOfLine = e.DataNum > 0 && VXTIFFTypeSize(e.DataType) > 0 &&
                                 (e.DataNum > 8 || e.DataNum * VXTIFFTypeSize(e.DataType) > 8);
          // Inline values keep their file order (GetItem converts them).
          e.DataPos = outOfLine ? fromBytes(p + 12, 8, LittleEndian) : fromBytes(p + 12, 8, true);
          p += 20;
        }
      } else {
        Entries.resize(static_cast<std::size_t>(n));
        for (auto& e : Entries) {
          e.IdTag = static_cast<uint16_t>(fromBytes(p, 2, LittleEndian));
          e.DataType = static_cast<uint16_t>(fromBytes(p + 2, 2, LittleEndian));
          e.DataNum = static_cast<uint32_t>(fromBytes(p + 4, 4, LittleEndian));
          // Widening to 64 bits matters: 0x40000000 LONGs take 2^32 bytes, which would wrap to 0
          // in 32 bits and pass for an inline value.
          const bool outOfLine = static_cast<uint64_t>(e.DataNum) * VXTIFFTypeSize(e.DataType) > 4;
          e.DataPos = static_cast<uint32_t>(outOfLine ? fromBytes(p + 8, 4, LittleEndian) : fromBytes(p + 8, 4, true));
          p += 12;
        }
      }
      kept = true;
    } else {
      // Skipping the table leaves the stream just behind it, the same place the read above leaves
      // it, so the link is read alike in both cases.
      Stream->Seek(tableBytes, soCurrent);
    }
    if (Stream->Position() + linkBytes > size) break;
    int64_t next = static_cast<int64_t>(BigTIFF ? VXReadQWordSwap(Stream, swap) : VXReadDWordSwap(Stream, swap));
    // A link that is too small, out of reach or already visited counts as the end of the chain,
    // yet the current directory is still counted.
    if (next < 8 || next >= reach || !visited.insert(next).second) next = 0;
    ++ImageCount;
    if (next == 0) break;
    pos = next;
  }
  return kept;
}

// Any index outside the loaded directory gives 0, as in the other getters. ReadIFD fills just one
// of the two entry lists, so whichever is not empty holds the directory.
uint16_t TVXTIFFIFDReader::GetTagId(int32_t tagIndex) const {
  if (tagIndex < 0 || static_cast<uint32_t>(tagIndex) >= Count) return 0;
  if (!BigEntries.empty()) return BigEntries[tagIndex].IdTag;
  if (!Entries.empty()) return Entries[tagIndex].IdTag;
  return 0;
}

int64_t TVXTIFFIFDReader::GetDataNum(int32_t tagIndex) const {
  if (tagIndex < 0 || static_cast<uint32_t>(tagIndex) >= Count) return 0;
  // A BigTIFF count past the signed range is no real count: it saturates.
  if (!BigEntries.empty())
    return static_cast<int64_t>(
        std::min<uint64_t>(BigEntries[tagIndex].DataNum, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
  if (!Entries.empty()) return Entries[tagIndex].DataNum;
  return 0;
}

uint16_t TVXTIFFIFDReader::GetDataType(int32_t tagIndex) const {
  if (tagIndex < 0 || static_cast<uint32_t>(tagIndex) >= Count) return 0;
  if (!BigEntries.empty()) return BigEntries[tagIndex].DataType;
  if (!Entries.empty()) return Entries[tagIndex].DataType;
  return 0;
}

// The result has two meanings. For long values it is an offset relative to BaseOffset; for inline
// values it is the field's bytes packed with the first file byte lowest. A BigTIFF offset beyond
// the signed range turns negative, which dataInside and GetItem refuse.
int64_t TVXTIFFIFDReader::GetDataPos(int32_t tagIndex) const {
  if (tagIndex < 0 || static_cast<uint32_t>(tagIndex) >= Count) return 0;
  if (!BigEntries.empty()) return static_cast<int64_t>(BigEntries[tagIndex].DataPos);
  if (!Entries.empty()) return Entries[tagIndex].DataPos;
  return 0;
}

int64_t TVXTIFFIFDReader::GetDataLengthInBytes(int32_t tagIndex) const {
  const uint64_t n = static_cast<uint64_t>(GetDataNum(tagIndex));
  const uint32_t size = VXTIFFTypeSize(GetDataType(tagIndex));
  // Counts past what any stream holds saturate rather than wrap.
  if (size != 0 && n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / size)
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(n * size);
}

// Tests every entry in turn rather than searching by halves, so a directory with unsorted tags
// still works. When a tag occurs twice, the first entry wins.
int32_t TVXTIFFIFDReader::FindTAG(uint16_t tagID) const {
  for (uint32_t i = 0; i < Count; ++i)
    if (GetTagId(static_cast<int32_t>(i)) == tagID) return static_cast<int32_t>(i);
  return -1;
}

// Also returns true for inline values, with Position 0, so a caller must compare Length with
// InlineSize before it seeks. For out-of-line data, true means that the whole array lies in the
// stream.
bool TVXTIFFIFDReader::dataInside(int32_t tagIndex, int64_t& Position, int64_t& Length) const {
  Length = GetDataLengthInBytes(tagIndex);
  Position = 0;
  if (Length <= static_cast<int64_t>(InlineSize)) return true;
  // Offsets come from the file: compare before adding so that none can wrap.
  const int64_t offset = GetDataPos(tagIndex);
  const int64_t reach = streamSize() - BaseOffset;
  if (BaseOffset < 0 || offset < 0 || offset > reach || Length > reach - offset) return false;
  Position = BaseOffset + offset;
  return true;
}

// Every failure gives 0, which a caller cannot tell from a stored 0. Although const, the call
// moves the stream position when the value lies out of line.
int64_t TVXTIFFIFDReader::GetItem(int32_t tagIndex, int64_t dataIndex) const {
  if (dataIndex < 0 || dataIndex >= GetDataNum(tagIndex)) return 0;
  const uint16_t type = GetDataType(tagIndex);
  const uint32_t size = VXTIFFTypeSize(type);
  if (size == 0) return 0;
  uint8_t bytes[8] = {};
  const int64_t length = GetDataLengthInBytes(tagIndex);
  if (length > static_cast<int64_t>(InlineSize)) {
    if (Stream == nullptr) return 0;
    // Only the items that lie in the stream are read, even when the whole array does not fit.
    const int64_t offset = GetDataPos(tagIndex);
    const int64_t reach = streamSize() - BaseOffset;
    // The last comparison finds the highest index that fits whole: with 10 bytes left and 4-byte
    // items, 10 / 4 - 1 = 1, so items 0 and 1 can be read. Dividing avoids a product of dataIndex
    // and size that might overflow.
    if (BaseOffset < 0 || offset < 0 || offset > reach || dataIndex > (reach - offset) / size - 1) return 0;
    const int64_t at = BaseOffset + offset + dataIndex * size;
    Stream->SetPosition(at);
    if (Stream->Read(bytes, size) != size) return 0;
  } else {
    uint8_t field[8];
    // Rebuilds the field's original file bytes, because ReadIFD packed them lowest byte first
    // whatever the file's order. A big-endian SHORT 1 is stored as 00 01 00 00, held as 0x100,
    // unpacked here to 00 01 00 00 and then decoded as 1.
    putLE(field, static_cast<uint64_t>(GetDataPos(tagIndex)), 8);
    std::memcpy(bytes, field + dataIndex * size, size);
  }
  return static_cast<int64_t>(decodeElement(bytes, type, LittleEndian));
}

// The default applies only when the tag is absent; an unreadable item gives 0.0. The type is not
// checked, so a SHORT of 300 has a zero upper half, takes the denominator 1 and reads as 300.0.
double TVXTIFFIFDReader::ReadRational(uint16_t tagID, int32_t idx, double defaultValue) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return defaultValue;
  const uint64_t v = static_cast<uint64_t>(GetItem(t, idx));
  const int32_t num = static_cast<int32_t>(static_cast<uint32_t>(v));
  int32_t den = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
  // A zero denominator is replaced by 1, so the result is the numerator instead of infinity or
  // NaN.
  if (den == 0) den = 1;
  return static_cast<double>(num) / den;
}

// Same steps as ReadRational with both halves unsigned: a numerator of 0x80000000 reads as
// 2147483648 rather than as a negative number.
double TVXTIFFIFDReader::ReadURational(uint16_t tagID, int32_t idx, double defaultValue) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return defaultValue;
  const uint64_t v = static_cast<uint64_t>(GetItem(t, idx));
  const uint32_t num = static_cast<uint32_t>(v);
  uint32_t den = static_cast<uint32_t>(v >> 32);
  if (den == 0) den = 1;
  return static_cast<double>(num) / den;
}

// Rationals are cut toward zero, so 72.9 gives 72. Other values are not sign-extended: an SSHORT
// of -1 reads as 65535 here and as -1 through ReadSignedInteger.
int64_t TVXTIFFIFDReader::ReadInteger(uint16_t tagID, int64_t idx, int64_t def) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return def;
  const uint16_t type = GetDataType(t);
  if (type == 5 || type == 10) return static_cast<int64_t>(ReadRational(tagID, static_cast<int32_t>(idx), 0.0));
  return GetItem(t, idx);
}

int64_t TVXTIFFIFDReader::ReadSignedInteger(uint16_t tagID, int64_t idx, int64_t def) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return def;
  const uint16_t type = GetDataType(t);
  if (type == 5 || type == 10) return static_cast<int64_t>(ReadRational(tagID, static_cast<int32_t>(idx), 0.0));
  return signExtend(static_cast<uint64_t>(GetItem(t, idx)), type);
}

// Returns the bytes in file order, with no swapping of wider elements. It is all or nothing: where
// GetItem still reads the items that fit, an array that runs past the stream or a short read gives
// an empty result.
TVXArrayOfByte TVXTIFFIFDReader::ReadRawDataAsArrayOfByte(uint16_t tagID) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return {};
  int64_t pos = 0, length = 0;
  if (!dataInside(t, pos, length) || length <= 0) return {};
  TVXArrayOfByte out(static_cast<std::size_t>(length));
  if (length <= static_cast<int64_t>(InlineSize)) {
    uint8_t field[8];
    putLE(field, static_cast<uint64_t>(GetDataPos(t)), 8);
    std::memcpy(out.data(), field, static_cast<std::size_t>(length));
    return out;
  }
  // Reached only for out-of-line data that dataInside accepted, which cannot happen without a
  // stream; hence no null test.
  Stream->SetPosition(pos);
  if (Stream->Read(out.data(), length) != length) return {};
  return out;
}

// The caller owns the returned array. Size is written only on success, so it must not be read
// after a null result.
std::unique_ptr<uint8_t[]> TVXTIFFIFDReader::ReadRawData(uint16_t tagID, int32_t& Size) const {
  const TVXArrayOfByte bytes = ReadRawDataAsArrayOfByte(tagID);
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
  auto out = std::make_unique<uint8_t[]>(bytes.size());
  std::memcpy(out.get(), bytes.data(), bytes.size());
  Size = static_cast<int32_t>(bytes.size());
  return out;
}

// Elements go through decodeElement alone: signed types stay zero-extended, and each rational is
// one number with its denominator in the high half.
std::vector<int64_t> TVXTIFFIFDReader::ReadArrayIntegers(uint16_t tagID) const {
  const int32_t t = FindTAG(tagID);
  if (t < 0) return {};
  const uint16_t type = GetDataType(t);
  const uint32_t size = VXTIFFTypeSize(type);
  if (size == 0) return {};
  const TVXArrayOfByte bytes = ReadRawDataAsArrayOfByte(tagID);
  std::vector<int64_t> out(bytes.size() / size);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int64_t>(decodeElement(bytes.data() + i * size, type, LittleEndian));
  return out;
}

// Each element gives one character, its low byte, so text stored as SHORTs also reads: 0x0041
// becomes 'A'. Without truncToEZ the zero bytes stay in the result, which ReadWideString needs
// because half the bytes of Latin text in UTF-16 are zero.
std::string TVXTIFFIFDReader::ReadString(uint16_t tagID, bool truncToEZ) const {
  const int32_t t = FindTAG(tagID);
  // A count as large as the stream is refused before any buffer is sized from it.
  if (t < 0 || GetDataNum(t) >= streamSize()) return {};
  const uint16_t type = GetDataType(t);
  const uint32_t size = VXTIFFTypeSize(type);
  if (size == 0) return {};
  const TVXArrayOfByte bytes = ReadRawDataAsArrayOfByte(tagID);
  std::string text(bytes.size() / size, '\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(decodeElement(bytes.data() + i * size, type, LittleEndian) & 0xFF);
  if (truncToEZ) {
    const auto zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
  }
  return text;
}

std::string TVXTIFFIFDReader::ReadWideString(uint16_t tagID) const {
  const std::string bytes = ReadString(tagID, false);
  if (bytes.size() < 2) return {};
  // The last two bytes are taken as the terminator without being looked at. The six bytes 48 00 69
  // 00 00 00 give (6 - 2) / 2 = 2 units, "Hi". Pairs are read low byte first whatever the file's
  // byte order.
  std::u16string text((bytes.size() - 2) / 2, u'\0');
  for (std::size_t j = 0; j < text.size(); ++j)
    text[j] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * j]) | (static_cast<uint8_t>(bytes[2 * j + 1]) << 8));
  return Utf16ToUtf8(text);
}

// ---- writing ----------------------------------------------------------------------------

void TVXTIFFIFDWriter::AddTag(uint16_t IdTag, uint16_t DataType, int32_t DataNum, uint32_t DataPos) {
  auto tag = std::make_unique<TTIFFTAG>();
  tag->IdTag = IdTag;
  tag->DataType = DataType;
  tag->DataNum = static_cast<uint32_t>(DataNum);
  tag->DataPos = DataPos;
  fTags.push_back(std::move(tag));
}

// TIFF requires ascending tag numbers. The stable sort keeps entries with the same number in the
// order they were added.
void TVXTIFFIFDWriter::ReorderTags() {
  std::stable_sort(fTags.begin(), fTags.end(), [](const auto& a, const auto& b) { return a->IdTag < b->IdTag; });
}

// Returns false only when the position does not fit an offset. A short write sets Aborting but
// still returns true, so the tag is added all the same and the caller must test Aborting before
// using the output. Position is the stream's own position, so offsets count from the start of the
// stream.
bool TVXTIFFIFDWriter::writeBlock(TStream* Stream, const void* Bytes, std::size_t Length, bool& Aborting,
                                  uint32_t& Position) {
  const int64_t pos = VXStreamAlignWord(Stream, Aborting);
  // Classic TIFF offsets are 32 bits: data past 4 GiB cannot be referred to.
  if (pos < 0 || pos > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
    Aborting = true;
    return false;
  }
  Position = static_cast<uint32_t>(pos);
  if (Stream->Write(Bytes, static_cast<int64_t>(Length)) != static_cast<int64_t>(Length)) Aborting = true;
  return true;
}

void TVXTIFFIFDWriter::WriteSingleLong(uint16_t tag, uint32_t val) { AddTag(tag, 4, 1, val); }

void TVXTIFFIFDWriter::WriteSingleUndefined(uint16_t tag, uint32_t val, const TVXIntegerList* writeIfInList) {
  if (listAllows(writeIfInList, tag)) AddTag(tag, 7, 1, val);
}

// The value sits in the low half of the field, which little-endian output places in the first two
// bytes, where TIFF expects a short inline value.
void TVXTIFFIFDWriter::WriteSingleShort(uint16_t tag, uint16_t val, const TVXIntegerList* writeIfInList) {
  if (listAllows(writeIfInList, tag)) AddTag(tag, 3, 1, val);
}

void TVXTIFFIFDWriter::WriteSingleByte(uint16_t tag, uint8_t val) { AddTag(tag, 1, 1, val); }

// Packs the first character into the lowest byte, so "AB" becomes 0x4241 and is written as 41 42
// 00 00. The count is the text's length without a terminator. Only four characters fit the field,
// so longer text belongs in WriteString.
void TVXTIFFIFDWriter::WriteMiniString(uint16_t tag, const std::string& ss) {
  uint32_t field = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(4, ss.size()); ++i)
    field |= static_cast<uint32_t>(static_cast<uint8_t>(ss[i])) << (8 * i);
  AddTag(tag, 2, static_cast<int32_t>(ss.size()), field);
}

void TVXTIFFIFDWriter::WriteMiniByteString(uint16_t tag, const std::string& ss) {
  WriteMiniString(tag, ss);
  // Relies on AddTag having just appended the entry at the back; only the type changes, from ASCII
  // to BYTE.
  fTags.back()->DataType = 1;
}

void TVXTIFFIFDWriter::WriteSingleRational(TStream* Stream, uint16_t tag, double value, bool& Aborting,
                                           const TVXIntegerList* writeIfInList) {
  if (listAllows(writeIfInList, tag)) WriteMultiRational(Stream, tag, {value}, Aborting);
}

// A rational takes 8 bytes and never fits the 4-byte field, so even a single value goes to the
// stream, numerator first. The tag is added only if the block got a valid offset.
void TVXTIFFIFDWriter::WriteMultiRational(TStream* Stream, uint16_t tag, const std::vector<double>& values,
                                          bool& Aborting) {
  std::vector<uint8_t> bytes(values.size() * 8);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int32_t num = 0, den = 1;
    VXFloatToRational(num, den, values[i], kTiffIfdRationalTolerance);
    putLE(bytes.data() + 8 * i, static_cast<uint32_t>(num), 4);
    putLE(bytes.data() + 8 * i + 4, static_cast<uint32_t>(den), 4);
  }
  uint32_t pos = 0;
  if (writeBlock(Stream, bytes.data(), bytes.size(), Aborting, pos))
    AddTag(tag, 5, static_cast<int32_t>(values.size()), pos);
}

// Empty text adds no tag. Up to four characters go inline; longer text is written with its
// terminating zero, which the count includes, so "12345" takes 6 bytes with count 6.
void TVXTIFFIFDWriter::WriteString(TStream* Stream, uint16_t tag, const std::string& ss, bool& Aborting) {
  if (ss.empty()) return;
  if (ss.size() <= 4) {
    WriteMiniString(tag, ss);
    return;
  }
  uint32_t pos = 0;
  if (writeBlock(Stream, ss.c_str(), ss.size() + 1, Aborting, pos))
    AddTag(tag, 2, static_cast<int32_t>(ss.size() + 1), pos);
}

void TVXTIFFIFDWriter::WriteWideString(TStream* Stream, uint16_t tag, const std::string& ss, bool& Aborting) {
  const std::u16string text = Utf8ToUtf16(ss);
  if (text.empty()) return;
  if (text.size() == 1) {
    // One UTF-16 unit and its two-byte terminator fill the field exactly: "A" becomes 0x00000041,
    // written as 41 00 00 00 with count 4.
    AddTag(tag, 1, 4, static_cast<uint32_t>(text[0]));
    return;
  }
  std::string bytes = Utf16ToLEBytes(text);
  // ReadWideString drops the last two bytes, so this terminator has to be there or the final
  // character would be lost on reading.
  bytes.append(2, '\0');
  uint32_t pos = 0;
  if (writeBlock(Stream, bytes.data(), bytes.size(), Aborting, pos))
    AddTag(tag, 1, static_cast<int32_t>(bytes.size()), pos);
}

void TVXTIFFIFDWriter::WriteArrayOfByte(TStream* Stream, uint16_t Tag, uint16_t DataType,
                                        const TVXArrayOfByte& Buffer, bool& Aborting) {
  if (Buffer.empty()) return;
  uint32_t pos = 0;
  if (writeBlock(Stream, Buffer.data(), Buffer.size(), Aborting, pos))
    AddTag(Tag, DataType, static_cast<int32_t>(Buffer.size()), pos);
}

void TVXTIFFIFDWriter::WriteMultiLongEx(TStream* Stream, uint16_t tag, const uint32_t* arr, int32_t arraylen,
                                        bool& Aborting) {
  // A negative length counts as zero; cast directly, it would become a huge buffer size.
  const std::size_t n = arraylen > 0 ? static_cast<std::size_t>(arraylen) : 0;
  std::vector<uint8_t> bytes(n * 4);
  for (std::size_t i = 0; i < n; ++i) putLE(bytes.data() + 4 * i, arr[i], 4);
  uint32_t pos = 0;
  if (writeBlock(Stream, bytes.data(), bytes.size(), Aborting, pos)) AddTag(tag, 4, static_cast<int32_t>(n), pos);
}

void TVXTIFFIFDWriter::WriteMultiShort(TStream* Stream, uint16_t tag, const std::vector<uint16_t>& vals,
                                       bool& Aborting) {
  if (vals.size() == 1) {
    AddTag(tag, 3, 1, vals[0]);
  } else if (vals.size() == 2) {
    // Two SHORTs fill the field, the first in the low half so that it comes first in the file: 8
    // and 8 give 0x00080008. Three need 6 bytes and go to the stream below.
    AddTag(tag, 3, 2, static_cast<uint32_t>(vals[0]) | (static_cast<uint32_t>(vals[1]) << 16));
  } else if (!vals.empty()) {
    std::vector<uint8_t> bytes(vals.size() * 2);
    for (std::size_t i = 0; i < vals.size(); ++i) putLE(bytes.data() + 2 * i, vals[i], 2);
    uint32_t pos = 0;
    if (writeBlock(Stream, bytes.data(), bytes.size(), Aborting, pos))
      AddTag(tag, 3, static_cast<int32_t>(vals.size()), pos);
  }
}

// Returns the directory's position, which the header or the previous directory's link must hold.
// NextIFD is written as given, 0 ending the chain. If the position or the number of tags exceeds
// its field, Aborting is set and no table is written. The collected tags stay in place afterwards.
int64_t TVXTIFFIFDWriter::WriteDirectory(TStream* Stream, uint32_t NextIFD, bool& Aborting) {
  const int64_t pos = VXStreamAlignWord(Stream, Aborting);
  if (pos > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()) || fTags.size() > 0xFFFF) {
    Aborting = true;
    return pos;
  }
  ReorderTags();
  // The table is a 2-byte count, 12 bytes per tag and a 4-byte link, so 10 tags take 126 bytes.
  std::vector<uint8_t> bytes(2 + 12 * fTags.size() + 4);
  putLE(bytes.data(), fTags.size(), 2);
  uint8_t* p = bytes.data() + 2;
  for (const auto& t : fTags) {
    putLE(p, t->IdTag, 2);
    putLE(p + 2, t->DataType, 2);
    putLE(p + 4, t->DataNum, 4);
    putLE(p + 8, t->DataPos, 4);
    p += 12;
  }
  putLE(p, NextIFD, 4);
  if (Stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
    Aborting = true;
  return pos;
}

// ---- tag names --------------------------------------------------------------------------

namespace detail {

// Never returns null, and the text is a literal, so callers need not free or copy it.
const char* tiffTagName(uint16_t Tag) noexcept {
  struct Name {
    uint16_t tag;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {254, "NewSubfileType"}, {255, "SubfileType"}, {256, "ImageWidth"}, {257, "ImageLength"},
      {258, "BitsPerSample"}, {259, "Compression"}, {262, "PhotometricInterpretation"}, {263, "Thresholding"},
      {264, "CellWidth"}, {265, "CellHeight"}, {266, "FillOrder"}, {269, "DocumentName"},
      {270, "ImageDescription"}, {271, "Manufacturer"}, {272, "Model"}, {273, "StripOffsets"},
      {274, "Orientation"}, {277, "SamplesPerPixel"}, {278, "RowsPerStrip"}, {279, "StripByteCounts"},
      {280, "MinSampleValue"}, {281, "MaxSampleValue"}, {282, "XResolution"}, {283, "YResolution"},
      {284, "PlanarConfiguration"}, {285, "PageName"}, {286, "XPosition"}, {287, "YPosition"},
      {288, "FreeOffsets"}, {289, "FreeByteCounts"}, {290, "GratResponseUnit"}, {291, "GrayResponseCurve"},
      {292, "T4Options"}, {293, "T6Options"}, {296, "ResolutionUnit"}, {297, "PageNumber"},
      {301, "TransferFunction"}, {305, "Software"}, {306, "DateTime"}, {315, "Artist"},
      {316, "HostComputer"}, {317, "Predictor"}, {318, "WhitePoint"}, {319, "PrimaryChromaticities"},
      {320, "ColorMap"}, {321, "HalftoneHints"}, {322, "TileWidth"}, {323, "TileLength"},
      {324, "TileOffsets"}, {325, "TileByteCounts"}, {326, "BadFaxLines"}, {327, "CleanFaxData"},
      {328, "ConsecutiveBadFaxLines"}, {330, "SubIFDs"}, {332, "InkSet"}, {333, "InkNames"},
      {334, "NumberOfInks"}, {336, "DotRange"}, {337, "TargetPrinter"}, {338, "ExtraSamples"},
      {339, "SampleFormat"}, {340, "SMinSampleValue"}, {341, "SMaxSampleValue"}, {342, "TransferRange"},
      {347, "JPEGTables"}, {512, "JPEGProc"}, {513, "JPEGInterchangeFormat"},
      {514, "JPEGInterchangeFormatLength"}, {515, "JPEGRestartInterval"}, {517, "JPEGLosslessPredictors"},
      {518, "JPEGPointTransforms"}, {519, "JPEGQTables"}, {520, "JPEGDCTables"}, {521, "JPEGACTables"},
      {529, "YCbCrCoefficients"}, {530, "YCbCrSubSampling"}, {531, "YCbCrPositioning"},
      {532, "ReferenceBlackWhite"}, {700, "XMP"}, {32932, "Imaging Wang annot."}, {33432, "Copyright"},
      {33723, "IPTC info"}, {34377, "PhotoshopTags"}, {34665, "Sub EXIF"}, {34675, "ICC Color Profile"},
      {34853, "GPS IFD"}, {37398, "EP Standard"}, {40965, "Interoperability IFD"}, {50706, "DNGVersion"},
  };
  // Catches an entry lost or added by accident; whoever changes the table on purpose must change
  // this number too.
  static_assert(std::size(kNames) == 89);
  for (const auto& n : kNames)
    if (n.tag == Tag) return n.text;
  return "Unknown";
}

}  // namespace detail

}  // namespace varnexa
