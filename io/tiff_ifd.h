#pragma once
// TIFF image file directories: the chain walker and typed tag reader every
// TIFF-structured reader of the pack uses (TIFF pages, EXIF, GPS and
// maker-note directories), the collector of one directory being written, and
// the byte-order helpers they share.
//
// Reading. The owner reads the TIFF header itself (byte order, classic or
// BigTIFF, first offset), sets LittleEndian, Stream, BigTIFF, InlineSize and
// BaseOffset, then calls ReadIFD. Only the chosen directory's entries are
// kept. Every offset read from the stream is relative to BaseOffset. The
// reader never trusts a stored count: directory tables that do not fit in
// the stream end the walk, and data blocks that do not lie inside the stream
// read as empty.
//
// Writing. A TVXTIFFIFDWriter collects the entries of one little-endian
// directory while the values that do not fit in an entry go to the output
// stream at once (at even positions). The owner then notes the directory's
// position, writes Count as a 16-bit number, calls ReorderTags, writes each
// GetTag(i) as its 12 raw bytes and finally the 4-byte next-directory link.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXIntegerList;
class TStream;

// The first 8 bytes of a classic TIFF: byte-order mark, version, first
// directory offset.
struct VARNEXA_API TTIFFHeader {
  uint16_t Id = 0;
  uint16_t Ver = 0;
  uint32_t PosIFD = 0;
};

// Classic TIFF entry, 12 bytes on disk.
struct VARNEXA_API TTIFFTAG {
  uint16_t IdTag = 0;
  uint16_t DataType = 0;
  uint32_t DataNum = 0;
  uint32_t DataPos = 0;
};
using PTIFFTAG = TTIFFTAG*;

// BigTIFF entry, 20 bytes on disk.
struct VARNEXA_API TBigTIFFTAG {
  uint16_t IdTag = 0;
  uint16_t DataType = 0;
  uint64_t DataNum = 0;
  uint64_t DataPos = 0;
};

using pint64array = int64_t*;

// Bytes of one element of TIFF field type Type (1..18); 0 for other codes.
VARNEXA_API uint32_t VXTIFFTypeSize(uint16_t Type) noexcept;

// Byte order: the value reversed when Swap is true.
inline uint16_t VXSwapWord(uint16_t Value, bool Swap) noexcept {
  return Swap ? static_cast<uint16_t>((Value >> 8) | (Value << 8)) : Value;
}
inline uint32_t VXSwapDWord(uint32_t Value, bool Swap) noexcept {
  return Swap ? (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24) : Value;
}
inline uint64_t VXSwapQWord(bool Swap, uint64_t Value) noexcept {
  return Swap ? (static_cast<uint64_t>(VXSwapDWord(static_cast<uint32_t>(Value), true)) << 32) |
                    VXSwapDWord(static_cast<uint32_t>(Value >> 32), true)
              : Value;
}
// 2, 4 or 8 bytes read at the stream's position (missing bytes read as 0),
// reversed when Swap is true. Callers pass !LittleEndian.
VARNEXA_API uint16_t VXReadWordSwap(TStream* Stream, bool Swap);
VARNEXA_API uint32_t VXReadDWordSwap(TStream* Stream, bool Swap);
VARNEXA_API uint64_t VXReadQWordSwap(TStream* Stream, bool Swap);
// Writes one zero byte when the position is odd (a short write sets
// Failure); returns the even position.
VARNEXA_API int64_t VXStreamAlignWord(TStream* Stream, bool& Failure);

class VARNEXA_API TVXTIFFIFDReader {
public:
  bool LittleEndian = true;
  TStream* Stream = nullptr;
  std::vector<TTIFFTAG> Entries;
  std::vector<TBigTIFFTAG> BigEntries;
  uint32_t Count = 0;
  int64_t BaseOffset = 0;
  bool BigTIFF = false;
  uint32_t InlineSize = 4;

  // Frees the entry tables; the settings stay.
  void Clear();
  void Assign(const TVXTIFFIFDReader& Source);

  // Walks the chain from Offset, keeps directory ImageIndex (0-based) and
  // counts the directories in ImageCount. Empty directories are passed over
  // without counting; a link back to a visited directory, into the header or
  // past the stream ends the walk. False when directory ImageIndex does not
  // exist or has no entries.
  [[nodiscard]] bool ReadIFD(int32_t ImageIndex, int64_t Offset, int32_t& ImageCount);

  // Entry accessors; 0 without an entry table or for an index outside it.
  int64_t GetDataNum(int32_t tagIndex) const;
  uint16_t GetDataType(int32_t tagIndex) const;
  int64_t GetDataPos(int32_t tagIndex) const;
  int64_t GetDataLengthInBytes(int32_t tagIndex) const;
  // Element dataIndex of the entry as an unsigned number (rationals: the
  // numerator in the low half); 0 past the count or outside the stream.
  int64_t GetItem(int32_t tagIndex, int64_t dataIndex) const;
  uint16_t GetTagId(int32_t tagIndex) const;

  // Index of the first entry with that tag, -1 when absent.
  int32_t FindTAG(uint16_t tagID) const;

  int64_t ReadInteger(uint16_t tagID, int64_t idx, int64_t def) const;
  double ReadRational(uint16_t tagID, int32_t idx, double defaultValue) const;
  double ReadURational(uint16_t tagID, int32_t idx, double defaultValue) const;
  // Every element of the tag; an empty vector when absent or when the data
  // do not lie inside the stream.
  std::vector<int64_t> ReadArrayIntegers(uint16_t tagID) const;
  // The tag's data bytes (count x element size), from the entry itself when
  // they fit in it; empty when absent or outside the stream.
  TVXArrayOfByte ReadRawDataAsArrayOfByte(uint16_t tagID) const;
  // The same as a buffer the caller owns; nullptr (Size untouched) when
  // absent or outside the stream.
  std::unique_ptr<uint8_t[]> ReadRawData(uint16_t tagID, int32_t& Size) const;
  // One character per element (its low 8 bits); with truncToEZ cut at the
  // first zero.
  std::string ReadString(uint16_t tagID, bool truncToEZ) const;
  // UTF-16 little-endian bytes without their two-byte terminator, as UTF-8.
  std::string ReadWideString(uint16_t tagID) const;

  // Elements of signed types, sign-extended by their size.
  int64_t ReadSignedInteger(uint16_t tagID, int64_t idx, int64_t def) const;

private:
  bool dataInside(int32_t tagIndex, int64_t& Position, int64_t& Length) const;
  int64_t streamSize() const;
};

class VARNEXA_API TVXTIFFIFDWriter {
public:
  TVXTIFFIFDWriter() = default;
  ~TVXTIFFIFDWriter() = default;
  TVXTIFFIFDWriter(const TVXTIFFIFDWriter&) = delete;
  TVXTIFFIFDWriter& operator=(const TVXTIFFIFDWriter&) = delete;

  int32_t Count() const noexcept { return static_cast<int32_t>(fTags.size()); }
  PTIFFTAG GetTag(int32_t Index) const { return fTags.at(static_cast<std::size_t>(Index)).get(); }

  void AddTag(uint16_t IdTag, uint16_t DataType, int32_t DataNum, uint32_t DataPos);
  void ReorderTags();

  void WriteSingleLong(uint16_t tag, uint32_t val);
  void WriteSingleUndefined(uint16_t tag, uint32_t val, const TVXIntegerList* writeIfInList);
  void WriteSingleShort(uint16_t tag, uint16_t val, const TVXIntegerList* writeIfInList);
  void WriteSingleByte(uint16_t tag, uint8_t val);
  void WriteMiniString(uint16_t tag, const std::string& ss);
  void WriteMiniByteString(uint16_t tag, const std::string& ss);
  void WriteSingleRational(TStream* Stream, uint16_t tag, double value, bool& Aborting, const TVXIntegerList* writeIfInList);
  void WriteMultiRational(TStream* Stream, uint16_t tag, const std::vector<double>& values, bool& Aborting);
  void WriteString(TStream* Stream, uint16_t tag, const std::string& ss, bool& Aborting);
  // ss is UTF-8; it is stored as UTF-16 little-endian.
  void WriteWideString(TStream* Stream, uint16_t tag, const std::string& ss, bool& Aborting);
  void WriteArrayOfByte(TStream* Stream, uint16_t Tag, uint16_t DataType, const TVXArrayOfByte& Buffer,
                        bool& Aborting);
  void WriteMultiLongEx(TStream* Stream, uint16_t tag, const uint32_t* arr, int32_t arraylen, bool& Aborting);
  void WriteMultiShort(TStream* Stream, uint16_t tag, const std::vector<uint16_t>& vals, bool& Aborting);

  // Writes the directory as its owner does: at the next even position the
  // count, the sorted entries and NextIFD. Returns the directory's position;
  // sets Aborting on a short write or a position past 32 bits.
  int64_t WriteDirectory(TStream* Stream, uint32_t NextIFD, bool& Aborting);

private:
  // Aligns, records the data position and writes Bytes there; false (and
  // Aborting) when the position does not fit 32 bits or the write is short.
  bool writeBlock(TStream* Stream, const void* Bytes, std::size_t Length, bool& Aborting, uint32_t& Position);
  std::vector<std::unique_ptr<TTIFFTAG>> fTags;
};

namespace detail {

// The display name of a TIFF tag number ("Unknown" for numbers without one).
const char* tiffTagName(uint16_t Tag) noexcept;

}  // namespace detail

}  // namespace varnexa
