#pragma once
// A small TIFF directory writer and reader for EXIF blocks: enough to write
// the main, EXIF, GPS and interoperability directories and a thumbnail
// directory of a little-endian block, and to read those of a block in either
// byte order. Private to the EXIF block routines (exif_block.cpp).
//
// Offsets are relative to the TIFF header (the first byte of the byte-order
// mark). The reader never trusts a count or an offset: every element it
// hands out lies inside the source, directories with an absurd entry count
// are refused, and no read allocates more than the source holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnexa {

class TStream;

namespace detail {

// TIFF field types.
enum ExifFieldType : uint16_t {
  kExifByte = 1,
  kExifAscii = 2,
  kExifShort = 3,
  kExifLong = 4,
  kExifRational = 5,
  kExifSByte = 6,
  kExifUndefined = 7,
  kExifSShort = 8,
  kExifSLong = 9,
  kExifSRational = 10,
  kExifFloat = 11,
  kExifDouble = 12,
  kExifIfd = 13,
};

// Bytes of one element of a field type; 0 for a type this reader does not
// know (such entries hold nothing readable).
uint32_t exifTypeSize(uint16_t Type) noexcept;

// Directories hold at most this many entries (a plausible directory has
// fewer, see the RAW header scan).
inline constexpr uint32_t kExifMaxEntries = 0x2000;

// ---- writing ----------------------------------------------------------------------------

// One directory being assembled. Entries may be added in any order; they
// are written sorted by tag. A tag added twice keeps the last value.
class ExifIfdWriter {
public:
  ExifIfdWriter();
  ~ExifIfdWriter();
  ExifIfdWriter(const ExifIfdWriter&) = delete;
  ExifIfdWriter& operator=(const ExifIfdWriter&) = delete;

  bool empty() const noexcept { return fEntries.empty(); }
  bool has(uint16_t Tag) const noexcept;

  void addShorts(uint16_t Tag, const std::vector<uint16_t>& Values);
  void addShort(uint16_t Tag, uint16_t Value) { addShorts(Tag, {Value}); }
  void addLong(uint16_t Tag, uint32_t Value);
  // Unsigned rationals; a negative value keeps its two's-complement
  // numerator, so that the signed reading gives it back.
  void addRationals(uint16_t Tag, const std::vector<double>& Values);
  void addRational(uint16_t Tag, double Value) { addRationals(Tag, {Value}); }
  void addSRational(uint16_t Tag, double Value);
  // 8-bit text: up to 4 bytes inline with count = length, longer ones with
  // a terminating zero. Nothing for an empty text.
  void addText(uint16_t Tag, const std::string& Bytes);
  // The text inline even when empty (a zero count then).
  void addInlineText(uint16_t Tag, const std::string& Bytes);
  // Raw bytes of the given type (BYTE or UNDEFINED), count = their length.
  void addBytes(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Bytes);
  // A LONG entry that receives the position of Sub once laid out.
  void addSubIfd(uint16_t Tag, std::unique_ptr<ExifIfdWriter> Sub);
  // A LONG entry that receives the position of Blob, which is stored with
  // this directory's data.
  void addOffsetTo(uint16_t Tag, std::vector<uint8_t> Blob);

  // Appends the directory at the next even position of Out, then its
  // out-of-line data, then its sub-directories; returns the directory's
  // position. NextIfd is the directory's link. EVXException when the block
  // would pass the 32-bit offsets of TIFF.
  uint32_t layOut(std::vector<uint8_t>& Out, uint32_t NextIfd) const;
  // Position of the next-directory link of the directory laid out at Pos.
  static std::size_t linkPosition(const std::vector<uint8_t>& Out, uint32_t Pos);

private:
  struct Entry;
  Entry& entry(uint16_t Tag);
  std::vector<std::unique_ptr<Entry>> fEntries;
};

// "II", 42, offset 8: the header of a little-endian block whose first
// directory follows it.
void exifWriteHeader(std::vector<uint8_t>& Out);
void exifPutU32(std::vector<uint8_t>& Out, std::size_t Pos, uint32_t Value);

// ---- reading ----------------------------------------------------------------------------

// Where a block's bytes come from.
class ExifByteSource {
public:
  virtual ~ExifByteSource() = default;
  virtual uint64_t size() const noexcept = 0;
  // Copies Count bytes at Offset; false (and nothing copied) when they do
  // not all lie inside.
  virtual bool read(uint64_t Offset, void* Dest, std::size_t Count) = 0;
};

class ExifMemorySource final : public ExifByteSource {
public:
  ExifMemorySource(const uint8_t* Data, std::size_t Length) noexcept : fData(Data), fLength(Length) {}
  uint64_t size() const noexcept override { return fLength; }
  bool read(uint64_t Offset, void* Dest, std::size_t Count) override;

private:
  const uint8_t* fData;
  std::size_t fLength;
};

// The bytes of Stream from Base to its end; the stream's position moves.
class ExifStreamSource final : public ExifByteSource {
public:
  ExifStreamSource(TStream& Stream, int64_t Base);
  uint64_t size() const noexcept override { return fSize; }
  bool read(uint64_t Offset, void* Dest, std::size_t Count) override;

private:
  TStream& fStream;
  int64_t fBase;
  uint64_t fSize;
};

struct ExifEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  uint8_t Value[4] = {0, 0, 0, 0};
};

// One directory as read. Value accessors take an element index; a missing
// tag, an index past the count or data outside the source gives the
// default.
class ExifDirectory {
public:
  ExifDirectory() = default;
  // Reads the directory at Offset; false (and an empty directory) when no
  // plausible directory stands there.
  bool read(ExifByteSource& Source, bool LittleEndian, uint64_t Offset);

  bool empty() const noexcept { return fEntries.empty(); }
  const std::vector<ExifEntry>& entries() const noexcept { return fEntries; }
  const ExifEntry* find(uint16_t Tag) const noexcept;
  bool has(uint16_t Tag) const noexcept { return find(Tag) != nullptr; }
  uint32_t nextOffset() const noexcept { return fNext; }

  // Whole numbers: unsigned types as they are, signed ones sign-extended,
  // rationals and reals truncated toward zero.
  int64_t integer(uint16_t Tag, uint32_t Index, int64_t Default) const;
  // Rationals with both parts signed (Unsigned: both unsigned); a zero
  // denominator counts as 1. Whole-number types give their value.
  double rational(uint16_t Tag, uint32_t Index, double Default, bool Unsigned = false) const;
  // All the entry's bytes in stored order; empty when they do not lie inside
  // the source.
  std::vector<uint8_t> bytes(uint16_t Tag) const;
  // The bytes up to the first zero.
  std::string text(uint16_t Tag) const;
  // The position a LONG/IFD pointer entry holds, or 0.
  uint32_t pointer(uint16_t Tag) const;
  bool littleEndian() const noexcept { return fLittleEndian; }

private:
  std::optional<uint64_t> element(const ExifEntry& Entry, uint32_t Index, uint32_t Size) const;
  std::optional<uint64_t> elementBits(uint16_t Tag, uint32_t Index, uint16_t& Type) const;

  ExifByteSource* fSource = nullptr;
  bool fLittleEndian = true;
  std::vector<ExifEntry> fEntries;
  uint32_t fNext = 0;
};

// The byte order and first-directory offset of a TIFF header at the start of
// Source (magic 42 only); nullopt when there is none.
struct ExifHeader {
  bool LittleEndian = true;
  uint32_t FirstIfd = 0;
};
std::optional<ExifHeader> exifReadHeader(ExifByteSource& Source);

}  // namespace detail
}  // namespace varnexa
