#pragma once
// The in-memory pages of TVXTIFFHandler, shared by its reading, writing and
// editing sources.
//
// An entry keeps its tag, type and count in host order and its values as the
// file holds them (the handler's byte order): up to 4 bytes in the value
// field, longer values in a block of their own. Strip, tile and JPEG
// interchange entries hold their data blocks instead of file offsets, and a
// sub-directory entry (EXIF, GPS, interoperability) holds the nested page.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/tiff_ifd.h"

namespace varnexa {
class TStream;
}

namespace varnexa::detail {

// Tags the reader and the writer both handle by number.
inline constexpr uint16_t kStripOffsets = 273;
inline constexpr uint16_t kJpegInterchange = 513;

struct TiffPage;

struct TiffEntry {
  enum Kind : uint8_t {
    plain,    // values in field or data
    offsets,  // blocks: one per strip, tile or JPEG stream
    subdir,   // sub: the nested directory
  };

  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Kind kind = plain;
  std::array<uint8_t, 4> field{};
  std::vector<uint8_t> data;
  std::vector<std::vector<uint8_t>> blocks;
  std::unique_ptr<TiffPage> sub;

  TiffEntry() = default;
  TiffEntry(TiffEntry&&) noexcept = default;
  TiffEntry& operator=(TiffEntry&&) noexcept = default;
  // A deep copy: blocks and nested pages are copied too.
  TiffEntry clone() const;

  // The bytes of the values as the file holds them (field or data); empty
  // for strip and sub-directory entries.
  const uint8_t* values() const noexcept;
  uint64_t byteLength() const noexcept;
};

struct TiffPage {
  std::vector<TiffEntry> entries;

  TiffPage clone() const;
  // Index of the first entry of tag, -1 when absent.
  int32_t find(uint32_t tag) const noexcept;
  void sortByTag();
};

// Sub-directory tags: EXIF, GPS, interoperability.
bool isSubdirTag(uint16_t Tag) noexcept;
// The byte counts tag of an offsets tag, 0 when Tag is none (HD Photo image
// and alpha data count only in a version 444 container).
uint16_t countsTagOf(uint16_t Tag, uint16_t Version) noexcept;

// Element Index of the entry read as an unsigned number in the given byte
// order (SHORT, LONG and the byte types; 0 otherwise or past the end).
uint32_t unsignedElement(const TiffEntry& Entry, uint32_t Index, bool BigEndian) noexcept;

// Byte-order helpers over raw bytes.
uint16_t loadU16(const uint8_t* Bytes, bool BigEndian) noexcept;
uint32_t loadU32(const uint8_t* Bytes, bool BigEndian) noexcept;
void storeU16(uint8_t* Bytes, uint16_t Value, bool BigEndian) noexcept;
void storeU32(uint8_t* Bytes, uint32_t Value, bool BigEndian) noexcept;

// Writes Page as a directory at the stream's next even position, its values
// after it and a zero link, offsets counted from the stream's start; returns
// where its data ends.
int64_t writeTiffDirectory(TStream& Stream, const TiffPage& Page, bool BigEndian);

// Reads the header and every page of the TIFF at the stream's position into
// Pages (appended); offsets count from that position. False, with nothing
// appended, when the data is not TIFF or is hostile beyond reading.
bool readTiffPages(TStream& Stream, bool& BigEndian, uint16_t& Version, std::vector<std::unique_ptr<TiffPage>>& Pages);
// Whether a page holds samples wider than a byte (their strips depend on the
// byte order).
bool pagesHoldWideSamples(const std::vector<std::unique_ptr<TiffPage>>& Pages, bool BigEndian);

// Reverses every element of the entry's values (and of its nested page) so
// that values written in one byte order read right in the other.
void swapEntryValues(TiffEntry& Entry);

}  // namespace varnexa::detail
