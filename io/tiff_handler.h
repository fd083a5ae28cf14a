#pragma once
// TVXTIFFHandler: edits TIFF files without decoding their pixels. Every page
// (directory) of a file or stream is read into memory with all its tag data;
// pages can be inserted, deleted, moved and exchanged, tags read, changed,
// added, renamed and copied, and the result written as a new TIFF with every
// offset recomputed. Strip, tile and JPEG interchange data travel with their
// pages as opaque blocks.
//
// Values are kept as the file holds them, in the byte order of the pages
// (LittleEndian). Reading never trusts the file: a directory chain that loops
// ends where it comes back, nested directories are followed to a bounded
// depth, and no entry or strip can claim more memory than the stream holds.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TStream;

// Tag types of the editing interface: the TIFF field types 1..12, and
// ttLongOffset, a LONG that already holds a file position (written with
// field type 13).
enum TVXTagType : uint8_t {
  ttUnknown,
  ttByte,
  ttAscii,
  ttShort,
  ttLong,
  ttRational,
  ttSByte,
  ttUndefined,
  ttSShort,
  ttSLong,
  ttSRational,
  ttFloat,
  ttDouble,
  ttLongOffset,
};

// A tag value as GetValue answers and SetValue takes it: nothing, an integer,
// a floating-point number or a text.
using TagVariant = std::variant<std::monostate, int64_t, double, std::string>;

namespace detail {
struct TiffPage;
}

class VARNEXA_API TVXTIFFHandler {
public:
  TVXTIFFHandler();
  explicit TVXTIFFHandler(const std::string& FileName);
  explicit TVXTIFFHandler(TStream* Stream);
  ~TVXTIFFHandler();
  TVXTIFFHandler(const TVXTIFFHandler&) = delete;
  TVXTIFFHandler& operator=(const TVXTIFFHandler&) = delete;

  bool LittleEndian() const noexcept { return !fBigEndian; }
  uint16_t Version() const noexcept { return fVersion; }
  void SetVersion(uint16_t Value) noexcept { fVersion = Value; }

  // Replace the pages by those of the file or stream. False when the file is
  // missing or the data is not TIFF (the handler is then empty).
  [[nodiscard]] bool ReadFile(const std::string& FileName);
  [[nodiscard]] bool ReadStream(TStream* Stream);

  // The pages of another TIFF inserted from pageIndex on, in their order
  // (appended when pageIndex is negative or past the end). False when the
  // data is not TIFF, or when its byte order differs from the pages held and
  // a page holds samples wider than a byte (their strip data could not be
  // carried into the other order); nothing is inserted then.
  [[nodiscard]] bool InsertTIFFStream(TStream* Stream, int32_t pageIndex);
  [[nodiscard]] bool InsertTIFFFile(const std::string& FileName, int32_t pageIndex);
  // An image file of any format the pack reads, encoded as TIFF and inserted
  // at pageIndex.
  [[nodiscard]] bool InsertPageAsStream(TStream* Stream, int32_t pageIndex);
  [[nodiscard]] bool InsertPageAsFile(const std::string& FileName, int32_t pageIndex);
  // The current image of a TVarnexaIO, or of a single-image view through its
  // input/output component, encoded as TIFF and inserted; false for any
  // other object.
  [[nodiscard]] bool InsertPageAsImage(TObject* viewer, int32_t pageIndex);

  // Every page (page -1 or out of range) or only page number page. Raises
  // EVXException when the result would not fit classic TIFF's 32-bit offsets.
  void WriteFile(const std::string& FileName, int32_t page = -1);
  void WriteStream(TStream* Stream, int32_t page = -1);

  void FreeData();

  // ---- pages ----
  int32_t GetPagesCount() const noexcept;
  void DeletePage(int32_t pageIndex);
  void ExchangePage(int32_t Index1, int32_t Index2);
  void MovePage(int32_t CurIndex, int32_t NewIndex);
  // An empty page at pageIndex (appended when negative or past the end);
  // the new page's index.
  int32_t InsertPage(int32_t pageIndex);
  // The same, with every tag of sourcePage of sourceHandler copied into it.
  int32_t InsertPage(int32_t pageIndex, TVXTIFFHandler& sourceHandler, int32_t sourcePage);

  // ---- tags by page and index ----
  int32_t GetTagsCount(int32_t pageIndex) const;
  int32_t GetTagCode(int32_t pageIndex, int32_t tagIndex) const;
  TVXTagType GetTagType(int32_t pageIndex, int32_t tagIndex) const;
  int32_t GetTagLength(int32_t pageIndex, int32_t tagIndex) const;
  int32_t GetTagLengthInBytes(int32_t pageIndex, int32_t tagIndex) const;
  int32_t FindTag(int32_t pageIndex, int32_t tagCode) const;
  std::string GetTagDescription(int32_t pageIndex, int32_t tagIndex) const;

  // ---- values (elements in the pages' byte order) ----
  int32_t GetInteger(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  double GetFloat(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  std::string GetString(int32_t pageIndex, int32_t tagIndex) const;
  TagVariant GetValue(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  // The element's bytes in memory (the pages' byte order); nullptr for an
  // element past the end and for the strip, tile and sub-directory entries,
  // whose elements are not stored values.
  const uint8_t* GetValueRAW(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;

  // ---- changes ----
  void DeleteTag(int32_t pageIndex, int32_t tagIndex);
  // Renames the entry, except sub-directory and strip/tile entries.
  void ChangeTagCode(int32_t pageIndex, int32_t tagIndex, int32_t newCode);
  // Replaces the tag by one element of tagType holding value (a text: the
  // text and its terminator). A rational stores value x 10000 over 10000.
  void SetValue(int32_t pageIndex, int32_t tagCode, TVXTagType tagType, const TagVariant& value);
  // Replaces the tag by dataNum elements copied from buffer (already in the
  // pages' byte order); zeros when buffer is nullptr.
  void SetValueRAW(int32_t pageIndex, int32_t tagCode, TVXTagType tagType, int32_t dataNum, const void* buffer);
  // Copies the entry into page dstPageIndex of this handler, replacing its
  // entry of the same tag; nothing when the byte orders differ or either
  // page is missing.
  void CopyTag(int32_t srcPageIndex, int32_t srcTagIndex, TVXTIFFHandler& source, int32_t dstPageIndex);
  // The tag's raw content written to a new file.
  void SaveTagToFile(int32_t pageIndex, int32_t tagIndex, const std::string& fileName);

private:
  detail::TiffPage& page(int32_t pageIndex);
  const detail::TiffPage& page(int32_t pageIndex) const;
  const detail::TiffPage* findPage(int32_t pageIndex) const noexcept;
  bool insertFrom(TStream* Stream, int32_t pageIndex, bool replace);

  bool fBigEndian = false;
  uint16_t fVersion = 42;
  std::vector<std::unique_ptr<detail::TiffPage>> fPages;
};

}  // namespace varnexa
