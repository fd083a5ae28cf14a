// The TIFF directory writer and reader behind the EXIF block routines.

#include "io/exif_ifd_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/definitions.h"
#include "foundation/number_texts.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {

// Rationals are found within this distance of the value.
constexpr double kRationalTolerance = 5e-9;
// No single entry hands out more than this many bytes (a block in a JPEG
// marker holds at most 64 KB; RAW files keep their big data in strips).
constexpr uint64_t kMaxEntryBytes = 64ull << 20;

// The low byte goes first whatever the host's byte order, since the blocks are written as "II".
void putU16(std::vector<uint8_t>& Out, uint16_t v) {
  Out.push_back(static_cast<uint8_t>(v));
  Out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(std::vector<uint8_t>& Out, uint32_t v) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A zero pad byte brings the next item to an even position, as TIFF asks of offsets. Evenness is
// judged from the start of Out, so Out has to begin with the TIFF header.
void alignEven(std::vector<uint8_t>& Out) {
  if (Out.size() % 2 != 0) Out.push_back(0);
}

// Turns a position or byte count into the 32-bit form TIFF stores, raising instead of cutting off
// the upper bits.
uint32_t checkedOffset(std::size_t Pos) {
  if (Pos > std::numeric_limits<uint32_t>::max()) throw EVXException("The EXIF block is too large");
  return static_cast<uint32_t>(Pos);
}

// Size is at most 8. The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in big-endian
// order, where the first byte gets the largest shift.
uint64_t readUnsigned(const uint8_t* p, uint32_t Size, bool LittleEndian) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < Size; ++i) {
    const uint32_t shift = LittleEndian ? 8 * i : 8 * (Size - 1 - i);
    v |= static_cast<uint64_t>(p[i]) << shift;
  }
  return v;
}

}  // namespace

// The 0 for unknown types is relied on: element() and bytes() take it as "nothing to read".
uint32_t exifTypeSize(uint16_t Type) noexcept {
  switch (Type) {
    case kExifByte:
    case kExifAscii:
    case kExifSByte:
    case kExifUndefined:
      return 1;
    case kExifShort:
    case kExifSShort:
      return 2;
    case kExifLong:
    case kExifSLong:
    case kExifFloat:
    case kExifIfd:
      return 4;
    case kExifRational:
    case kExifSRational:
    case kExifDouble:
      return 8;
    default:
      return 0;
  }
}

// ---- writing ----------------------------------------------------------------------------

struct ExifIfdWriter::Entry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  // Counts elements, not bytes: two rationals have a Count of 2 and 16 bytes of Data.
  uint32_t Count = 0;
  // Little-endian element bytes; inline when 4 bytes or fewer.
  std::vector<uint8_t> Data;
  // When set, Data is not written; layOut puts the sub-directory's position into the value field.
  std::unique_ptr<ExifIfdWriter> Sub;
  // Forces Data out of line even when it would fit inline, so the value field holds its position:
  // a 3-byte blob is still stored apart.
  bool PointsToData = false;
};

ExifIfdWriter::ExifIfdWriter() = default;
ExifIfdWriter::~ExifIfdWriter() = default;

bool ExifIfdWriter::has(uint16_t Tag) const noexcept {
  return std::any_of(fEntries.begin(), fEntries.end(), [Tag](const auto& e) { return e->Tag == Tag; });
}

// Hands out a blank entry for Tag, which the add methods then fill. An existing one is reset in
// place, so no old data, Sub or PointsToData survives a second add.
ExifIfdWriter::Entry& ExifIfdWriter::entry(uint16_t Tag) {
  for (auto& e : fEntries)
    if (e->Tag == Tag) {
      *e = Entry{};
      e->Tag = Tag;
      return *e;
    }
  // Each entry is allocated separately, so a reference to it stays valid when fEntries grows.
  fEntries.push_back(std::make_unique<Entry>());
  fEntries.back()->Tag = Tag;
  return *fEntries.back();
}

void ExifIfdWriter::addShorts(uint16_t Tag, const std::vector<uint16_t>& Values) {
  Entry& e = entry(Tag);
  e.Type = kExifShort;
  e.Count = static_cast<uint32_t>(Values.size());
  for (uint16_t v : Values) putU16(e.Data, v);
}

void ExifIfdWriter::addLong(uint16_t Tag, uint32_t Value) {
  Entry& e = entry(Tag);
  e.Type = kExifLong;
  e.Count = 1;
  putU32(e.Data, Value);
}

void ExifIfdWriter::addRationals(uint16_t Tag, const std::vector<double>& Values) {
  Entry& e = entry(Tag);
  e.Type = kExifRational;
  e.Count = static_cast<uint32_t>(Values.size());
  for (double v : Values) {
    int32_t num = 0;
    int32_t den = 1;
    VXFloatToRational(num, den, v, kRationalTolerance);
    // The sign is moved to the numerator, so the denominator is positive however it is read: 1/-2
    // becomes -1/2, stored as 0xFFFFFFFF and 2.
    if (den < 0) {
      num = -num;
      den = -den;
    }
    putU32(e.Data, static_cast<uint32_t>(num));
    putU32(e.Data, static_cast<uint32_t>(den));
  }
}

// Signed and unsigned rationals have the same bytes here, so only the type is changed afterwards.
void ExifIfdWriter::addSRational(uint16_t Tag, double Value) {
  addRationals(Tag, {Value});
  for (auto& e : fEntries)
    if (e->Tag == Tag) e->Type = kExifSRational;
}

void ExifIfdWriter::addText(uint16_t Tag, const std::string& Bytes) {
  // Returns before entry() is called, so an empty text also leaves an earlier value of this tag in
  // place.
  if (Bytes.empty()) return;
  if (Bytes.size() <= 4) {
    addInlineText(Tag, Bytes);
    return;
  }
  Entry& e = entry(Tag);
  e.Type = kExifAscii;
  e.Data.assign(Bytes.begin(), Bytes.end());
  e.Data.push_back(0);
  e.Count = checkedOffset(e.Data.size());
}

void ExifIfdWriter::addInlineText(uint16_t Tag, const std::string& Bytes) {
  Entry& e = entry(Tag);
  e.Type = kExifAscii;
  // Cut at 4 bytes, because layOut moves anything longer out of line.
  e.Data.assign(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(Bytes.size(), 4)));
  e.Count = static_cast<uint32_t>(e.Data.size());
}

void ExifIfdWriter::addBytes(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Bytes) {
  Entry& e = entry(Tag);
  e.Type = Type;
  e.Data = Bytes;
  e.Count = checkedOffset(Bytes.size());
}

void ExifIfdWriter::addSubIfd(uint16_t Tag, std::unique_ptr<ExifIfdWriter> Sub) {
  Entry& e = entry(Tag);
  e.Type = kExifLong;
  e.Count = 1;
  e.Sub = std::move(Sub);
}

// Count describes the single offset, not the blob, so the blob's length is not recorded in this
// entry.
void ExifIfdWriter::addOffsetTo(uint16_t Tag, std::vector<uint8_t> Blob) {
  Entry& e = entry(Tag);
  e.Type = kExifLong;
  e.Count = 1;
  e.Data = std::move(Blob);
  e.PointsToData = true;
}

// Works in two passes, because positions are known only once the bytes before them are placed.
// With two entries at position 8, the count is at 8, the entries at 10 and 22, the link at 34, and
// out-of-line data starts at 38.
uint32_t ExifIfdWriter::layOut(std::vector<uint8_t>& Out, uint32_t NextIfd) const {
  std::vector<const Entry*> sorted;
  sorted.reserve(fEntries.size());
  for (const auto& e : fEntries) sorted.push_back(e.get());
  // TIFF requires ascending tags. Only the pointers are sorted, so the writer itself stays
  // unchanged; entry() keeps tags unique, so there are no ties.
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->Tag < b->Tag; });

  alignEven(Out);
  const uint32_t dirPos = checkedOffset(Out.size());
  putU16(Out, static_cast<uint16_t>(sorted.size()));
  const std::size_t firstEntry = Out.size();
  // Reserves the whole entry table before any data is appended. The new bytes are zero, which pads
  // values shorter than 4 bytes.
  Out.resize(Out.size() + 12 * sorted.size());
  putU32(Out, NextIfd);

  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const Entry& e = *sorted[i];
    const std::size_t at = firstEntry + 12 * i;
    Out[at] = static_cast<uint8_t>(e.Tag);
    Out[at + 1] = static_cast<uint8_t>(e.Tag >> 8);
    Out[at + 2] = static_cast<uint8_t>(e.Type);
    Out[at + 3] = static_cast<uint8_t>(e.Type >> 8);
    exifPutU32(Out, at + 4, e.Count);
    if (e.Sub) continue;  // filled below, once the sub-directory has a place
    if (e.PointsToData || e.Data.size() > 4) {
      alignEven(Out);
      const uint32_t dataPos = checkedOffset(Out.size());
      Out.insert(Out.end(), e.Data.begin(), e.Data.end());
      // Checks the end as well, so that a large value cannot run past the 32-bit range unnoticed.
      checkedOffset(Out.size());
      exifPutU32(Out, at + 8, dataPos);
    } else {
      // Short values are left-justified in the value field: a single SHORT fills its first two
      // bytes and the other two stay zero.
      std::copy(e.Data.begin(), e.Data.end(), Out.begin() + static_cast<std::ptrdiff_t>(at + 8));
    }
  }
  // Sub-directories follow all of this directory's own data. Each call may reallocate Out, so the
  // entry is patched by index and not through a kept pointer.
  for (std::size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i]->Sub) {
      const uint32_t subPos = sorted[i]->Sub->layOut(Out, 0);
      exifPutU32(Out, firstEntry + 12 * i + 8, subPos);
    }
  return dirPos;
}

// Pos must be a value returned by layOut, as the count is read back from there in little-endian
// order. For 3 entries at 8 the link is at 8 + 2 + 36 = 46, where exifPutU32 can set it later.
std::size_t ExifIfdWriter::linkPosition(const std::vector<uint8_t>& Out, uint32_t Pos) {
  const std::size_t count = static_cast<std::size_t>(Out[Pos]) | (static_cast<std::size_t>(Out[Pos + 1]) << 8);
  return Pos + 2 + 12 * count;
}

// The fixed offset 8 holds only when Out is empty on entry and the first directory is laid out
// directly afterwards.
void exifWriteHeader(std::vector<uint8_t>& Out) {
  Out.push_back('I');
  Out.push_back('I');
  putU16(Out, 42);
  putU32(Out, 8);
}

// Overwrites in place; the four bytes at Pos must already exist in Out.
void exifPutU32(std::vector<uint8_t>& Out, std::size_t Pos, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out[Pos + static_cast<std::size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

// ---- sources ----------------------------------------------------------------------------

bool ExifMemorySource::read(uint64_t Offset, void* Dest, std::size_t Count) {
  // Comparing with the remaining length avoids the overflow that Offset + Count could have. With
  // 100 bytes, 4 bytes at 98 are refused, as only 2 remain.
  if (Offset > fLength || Count > fLength - Offset) return false;
  if (Count > 0) std::memcpy(Dest, fData + Offset, Count);
  return true;
}

ExifStreamSource::ExifStreamSource(TStream& Stream, int64_t Base) : fStream(Stream), fBase(Base) {
  const int64_t total = Stream.Size();
  // A negative Base, or one at or past the end, gives size 0, so every read of at least one byte
  // fails.
  fSize = Base >= 0 && total > Base ? static_cast<uint64_t>(total - Base) : 0;
}

bool ExifStreamSource::read(uint64_t Offset, void* Dest, std::size_t Count) {
  if (Offset > fSize || Count > fSize - Offset) return false;
  if (Count == 0) return true;
  // Seeks on each read, so other use of the stream between reads does not matter.
  fStream.Seek(fBase + static_cast<int64_t>(Offset), soBeginning);
  return fStream.Read(Dest, static_cast<int64_t>(Count)) == static_cast<int64_t>(Count);
}

// ---- reading ----------------------------------------------------------------------------

bool ExifDirectory::read(ExifByteSource& Source, bool LittleEndian, uint64_t Offset) {
  // Source is kept, not copied: values over 4 bytes are fetched from it on demand, so it must
  // outlive the use of this directory. The old entries are cleared first, so a failed read leaves
  // none behind.
  fSource = &Source;
  fLittleEndian = LittleEndian;
  fEntries.clear();
  fNext = 0;
  uint8_t countBytes[2];
  if (Offset == 0 || !Source.read(Offset, countBytes, 2)) return false;
  const auto count = static_cast<uint32_t>(readUnsigned(countBytes, 2, LittleEndian));
  if (count == 0 || count >= kExifMaxEntries) return false;
  // A directory cut by the end of the data keeps the entries it holds.
  const uint64_t available = (Source.size() - Offset - 2) / 12;
  // If 10 entries are announced but 50 bytes follow the count, 4 are kept. The subtraction above
  // cannot wrap, because the two count bytes were just read.
  const uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(count, available));
  if (kept == 0) return false;
  std::vector<uint8_t> raw(static_cast<std::size_t>(kept) * 12);
  if (!Source.read(Offset + 2, raw.data(), raw.size())) return false;
  fEntries.reserve(kept);
  for (uint32_t i = 0; i < kept; ++i) {
    const uint8_t* p = raw.data() + 12 * i;
    ExifEntry e;
    e.Tag = static_cast<uint16_t>(readUnsigned(p, 2, LittleEndian));
    e.Type = static_cast<uint16_t>(readUnsigned(p + 2, 2, LittleEndian));
    e.Count = static_cast<uint32_t>(readUnsigned(p + 4, 4, LittleEndian));
    // Kept undecoded, since the byte order can be applied only once the type tells the element
    // size.
    std::memcpy(e.Value, p + 8, 4);
    // The first of repeated tags counts.
    if (find(e.Tag) == nullptr) fEntries.push_back(e);
  }
  // In a cut directory the link lies beyond the data, so fNext stays 0, meaning no further
  // directory.
  if (kept == count) {
    uint8_t link[4];
    if (Source.read(Offset + 2 + 12ull * count, link, 4))
      fNext = static_cast<uint32_t>(readUnsigned(link, 4, LittleEndian));
  }
  return true;
}

// The pointer is valid only until the next read() on this directory.
const ExifEntry* ExifDirectory::find(uint16_t Tag) const noexcept {
  for (const ExifEntry& e : fEntries)
    if (e.Tag == Tag) return &e;
  return nullptr;
}

std::optional<uint64_t> ExifDirectory::element(const ExifEntry& Entry, uint32_t Index, uint32_t Size) const {
  if (Size == 0 || Index >= Entry.Count) return std::nullopt;
  // Computed in 64 bits: 0x80000000 elements of 8 bytes would wrap to 0 in 32 bits and pass for an
  // inline value.
  const uint64_t total = static_cast<uint64_t>(Entry.Count) * Size;
  uint8_t bytes[8];
  if (total <= 4) {
    std::memcpy(bytes, Entry.Value + static_cast<std::size_t>(Index) * Size, Size);
  } else {
    // Over 4 bytes in total, the value field holds an offset instead. Of three SHORTs (6 bytes),
    // element 2 is read at base + 4.
    const uint64_t base = readUnsigned(Entry.Value, 4, fLittleEndian);
    if (fSource == nullptr || !fSource->read(base + static_cast<uint64_t>(Index) * Size, bytes, Size))
      return std::nullopt;
  }
  return readUnsigned(bytes, Size, fLittleEndian);
}

std::optional<uint64_t> ExifDirectory::elementBits(uint16_t Tag, uint32_t Index, uint16_t& Type) const {
  const ExifEntry* e = find(Tag);
  if (e == nullptr) return std::nullopt;
  // Set even if the element then cannot be read, so callers test the result before using Type.
  Type = e->Type;
  return element(*e, Index, exifTypeSize(e->Type));
}

int64_t ExifDirectory::integer(uint16_t Tag, uint32_t Index, int64_t Default) const {
  uint16_t type = 0;
  const auto bits = elementBits(Tag, Index, type);
  if (!bits) return Default;
  switch (type) {
    case kExifSByte:
      // Narrowing to the stored width and widening again extends the sign; likewise a 16-bit
      // 0xFFFE below becomes -2.
      return static_cast<int8_t>(*bits);
    case kExifSShort:
      return static_cast<int16_t>(*bits);
    case kExifSLong:
      return static_cast<int32_t>(*bits);
    case kExifRational:
    case kExifSRational:
    case kExifFloat:
    case kExifDouble: {
      // rational() decodes these four types itself and calls back here only for the others, so the
      // two methods cannot recurse endlessly.
      const double v = rational(Tag, Index, 0);
      // Converting a double outside the int64_t range is undefined, so such values, infinities and
      // NaN give Default.
      if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return Default;
      return static_cast<int64_t>(std::trunc(v));
    }
    default:
      return static_cast<int64_t>(*bits);
  }
}

double ExifDirectory::rational(uint16_t Tag, uint32_t Index, double Default, bool Unsigned) const {
  uint16_t type = 0;
  const auto bits = elementBits(Tag, Index, type);
  if (!bits) return Default;
  switch (type) {
    case kExifRational:
    case kExifSRational: {
      // The numerator is the first 32-bit half in either byte order.
      const uint64_t v = *bits;
      // Little-endian bytes 01 00 00 00 02 00 00 00 arrive as 0x0000000200000001: the low half is
      // the numerator 1, the high half the denominator 2, giving 0.5. In big-endian order the
      // numerator is in the high half.
      const auto hi = static_cast<uint32_t>(v >> 32);
      const auto lo = static_cast<uint32_t>(v);
      const uint32_t numBits = fLittleEndian ? lo : hi;
      const uint32_t denBits = fLittleEndian ? hi : lo;
      if (Unsigned) return static_cast<double>(numBits) / (denBits == 0 ? 1.0 : static_cast<double>(denBits));
      const auto num = static_cast<int32_t>(numBits);
      const auto den = static_cast<int32_t>(denBits);
      return static_cast<double>(num) / (den == 0 ? 1.0 : static_cast<double>(den));
    }
    case kExifFloat: {
      const auto raw = static_cast<uint32_t>(*bits);
      float f = 0;
      // Copies the bit pattern; a cast would convert the number instead.
      std::memcpy(&f, &raw, 4);
      return f;
    }
    case kExifDouble: {
      const uint64_t raw = *bits;
      double d = 0;
      std::memcpy(&d, &raw, 8);
      return d;
    }
    default:
      return static_cast<double>(integer(Tag, Index, 0));
  }
}

std::vector<uint8_t> ExifDirectory::bytes(uint16_t Tag) const {
  const ExifEntry* e = find(Tag);
  if (e == nullptr) return {};
  const uint32_t size = exifTypeSize(e->Type);
  const uint64_t total = static_cast<uint64_t>(e->Count) * size;
  // Covers a zero count as well as a type of unknown size.
  if (total == 0) return {};
  if (total <= 4) return std::vector<uint8_t>(e->Value, e->Value + total);
  // Tested before the allocation, so a damaged count cannot demand a huge buffer.
  if (fSource == nullptr || total > kMaxEntryBytes || total > fSource->size()) return {};
  std::vector<uint8_t> out(static_cast<std::size_t>(total));
  if (!fSource->read(readUnsigned(e->Value, 4, fLittleEndian), out.data(), out.size())) return {};
  return out;
}

std::string ExifDirectory::text(uint16_t Tag) const {
  const std::vector<uint8_t> b = bytes(Tag);
  // Without a zero the whole value is taken, which inline texts of 4 characters need.
  const auto end = std::find(b.begin(), b.end(), uint8_t{0});
  return std::string(b.begin(), end);
}

uint32_t ExifDirectory::pointer(uint16_t Tag) const {
  const ExifEntry* e = find(Tag);
  if (e == nullptr || e->Count == 0) return 0;
  if (e->Type != kExifLong && e->Type != kExifIfd && e->Type != kExifSLong && e->Type != kExifUndefined) return 0;
  // The offset is not checked here; ExifDirectory::read refuses 0 and positions outside the
  // source.
  return static_cast<uint32_t>(readUnsigned(e->Value, 4, fLittleEndian));
}

std::optional<ExifHeader> exifReadHeader(ExifByteSource& Source) {
  uint8_t h[8];
  if (!Source.read(0, h, 8)) return std::nullopt;
  ExifHeader header;
  if (h[0] == 'I' && h[1] == 'I')
    header.LittleEndian = true;
  else if (h[0] == 'M' && h[1] == 'M')
    header.LittleEndian = false;
  else
    return std::nullopt;
  // Read in the order just found, so the bytes must be 2A 00 after "II" and 00 2A after "MM".
  if (readUnsigned(h + 2, 2, header.LittleEndian) != 42) return std::nullopt;
  header.FirstIfd = static_cast<uint32_t>(readUnsigned(h + 4, 4, header.LittleEndian));
  if (header.FirstIfd == 0 || header.FirstIfd >= Source.size()) return std::nullopt;
  return header;
}

}  // namespace varnexa::detail
