#pragma once
// Tag blocks above the directory reader: a camera's EXIF maker note kept as
// a normalised little-endian copy that is queried and written back with its
// offsets rebased (TVXTagsHandler), the in-place rebasing of a maker note
// inside a file (TVXTagsHandlerRelocator), and read-only typed access to
// the tags of one page of a TIFF, or of a sub-directory of it
// (TVXTIFTagsReader).
//
// None raises on bad data: a note that cannot be parsed leaves the handler
// empty (or with its raw bytes only), a page that cannot be found leaves the
// reader without entries, and every query then answers as for an absent tag.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/tiff_ifd.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TMemoryStream;
class TStream;

enum EXIFMakerNoteBase : uint8_t { vxmnAbsolute, vxmnTIFFHeader, vxmnEXIFSegment };
enum EXIFMakerNoteHeader : uint8_t { vxmnNONE, vxmnTIFF, vxmnIFDOFFSET };
enum EXIFMakerNoteByteOrder : uint8_t { vxboFromEXIF, vxboFromTIFFHeader, vxboLittleEndian, vxboBigEndian };

// One maker-note dialect: how a camera lays its note out.
struct VARNEXA_API TVXEXIFMakerNoteDeviceInfo {
  std::string signature;
  int32_t sigbypass = 0;
  EXIFMakerNoteBase base = vxmnAbsolute;
  EXIFMakerNoteHeader headerType = vxmnNONE;
  TTIFFHeader TIFFHeader{};
  EXIFMakerNoteByteOrder byteOrder = vxboFromEXIF;
};

// Sees each entry of a note before conversion: its absolute stream
// position, the note's byte order and the entry as stored.
using TVXTagsHandlerAddTagFunc = std::function<void(int64_t tagPosition, bool littleEndian, PTIFFTAG tag)>;

class VARNEXA_API TVXTagsHandler {
public:
  TVXTagsHandler();
  ~TVXTagsHandler();
  TVXTagsHandler(const TVXTagsHandler&) = delete;
  TVXTagsHandler& operator=(const TVXTagsHandler&) = delete;

  void Clear();
  void Assign(const TVXTagsHandler& Source);
  // Keeps Size bytes of the stream as the raw note, unparsed.
  void ReadFromStreamUnparse(TStream* Stream, int32_t Size);
  // Parses the note of Size bytes at the stream's position. False when it
  // cannot; the raw bytes stay unless clearOnFail.
  bool ReadFromStream(TStream* Stream, int32_t Size, bool littleEndian, int64_t exifSegmentPos, bool clearOnFail,
                      const TVXTagsHandlerAddTagFunc& addTagFunc = nullptr);
  // Writes the note at the stream's position; its length, or 0 (and the
  // stream back where it was) when there is nothing to write or it would
  // pass 65,000 bytes.
  int32_t WriteToStream(TStream* Stream, int64_t exifSegmentPos);
  void Update();

  std::string GetMiniString(uint16_t Tag) const { return fReader.ReadString(Tag, false); }
  std::string GetString(uint16_t Tag) const { return fReader.ReadString(Tag, false); }
  TVXArrayOfByte GetRawData(uint16_t Tag) const { return fReader.ReadRawDataAsArrayOfByte(Tag); }
  std::vector<int64_t> GetIntegerArray(uint16_t Tag) const { return fReader.ReadArrayIntegers(Tag); }
  int32_t GetIntegerIndexed(uint16_t Tag, int32_t index) const {
    return static_cast<int32_t>(fReader.ReadInteger(Tag, index, 0));
  }
  double GetRationalIndexed(uint16_t Tag, int32_t index, double defVal) const {
    return fReader.ReadRational(Tag, index, defVal);
  }
  double GetRational(uint16_t Tag, double defaultValue) const { return fReader.ReadRational(Tag, 0, defaultValue); }
  int32_t GetInteger(uint16_t Tag) const { return static_cast<int32_t>(fReader.ReadInteger(Tag, 0, 0)); }
  uint16_t GetDataType(uint16_t Tag) const { return fReader.GetDataType(fReader.FindTAG(Tag)); }
  int32_t TagLength(uint16_t Tag) const;
  bool TagExists(uint16_t Tag) const { return fReader.FindTAG(Tag) >= 0; }

  TMemoryStream* Data() const noexcept { return fData.get(); }
  const std::vector<uint8_t>& UnparsedData() const noexcept { return fUnparsed; }
  void SetUnparsedData(std::vector<uint8_t> Bytes) { fUnparsed = std::move(Bytes); }
  int32_t UnparsedDataLength() const noexcept { return static_cast<int32_t>(fUnparsed.size()); }
  const TVXEXIFMakerNoteDeviceInfo& DeviceInfo() const noexcept { return fInfo; }
  const TVXTIFFIFDReader& Reader() const noexcept { return fReader; }

private:
  std::vector<uint8_t> fUnparsed;
  TVXEXIFMakerNoteDeviceInfo fInfo;
  std::unique_ptr<TMemoryStream> fData;
  TVXTIFFIFDReader fReader;
};

class VARNEXA_API TVXTagsHandlerRelocator {
public:
  TVXTagsHandlerRelocator(TStream* Stream_, int64_t Position_, int64_t Offset_, bool LittleEndian_);
  // Adds Offset_ to the data offset of every out-of-line entry of the note at
  // Position_, in place. A note with a TIFF header of its own keeps its
  // offsets: they count from that header and move with the note.
  void Relocate();

private:
  TStream* fStream;
  int64_t fPosition;
  int64_t fOffset;
  bool fLittleEndian;
  TVXTagsHandler fHandler;
};

// The relocation step of a metadata-only TIFF write. The little-endian
// directory at IFDStart (of Scratch when InScratch, else of Stream) was
// written with the positions its out-of-line data, sub-directories (EXIF
// 34665, GPS 34853, interoperability 40965) and maker note (37500) have in
// Scratch (0 being its first byte); Scratch is about to be placed at
// DataStart of Stream. Every such
// offset is moved by DataStart, the sub-directories (inside Scratch) and the
// maker note first, each directory once. Offsets that do not point into
// Scratch, directory tables that do not fit in their stream and sub-directory
// pointers outside Scratch are left as they are.
VARNEXA_API void VXTIFFRelocateIFD(TStream* Stream, TStream* Scratch, bool InScratch, int64_t DataStart, int64_t IFDStart);

class VARNEXA_API TVXTIFTagsReader {
public:
  static std::unique_ptr<TVXTIFTagsReader> CreateFromFile(const std::string& FileName, int32_t ImageIndex);
  static std::unique_ptr<TVXTIFTagsReader> CreateFromStream(TStream* Stream, int32_t ImageIndex);
  static std::unique_ptr<TVXTIFTagsReader> CreateFromIFD(const TVXTIFTagsReader& tagReader, uint16_t IFDTag);
  ~TVXTIFTagsReader();
  TVXTIFTagsReader(const TVXTIFTagsReader&) = delete;
  TVXTIFTagsReader& operator=(const TVXTIFTagsReader&) = delete;

  std::string GetMiniString(uint16_t Tag) const { return fReader.ReadString(Tag, false); }
  std::string GetString(uint16_t Tag) const { return fReader.ReadString(Tag, false); }
  TVXArrayOfByte GetRawData(uint16_t Tag) const { return fReader.ReadRawDataAsArrayOfByte(Tag); }
  std::vector<int64_t> GetIntegerArray(uint16_t Tag) const { return fReader.ReadArrayIntegers(Tag); }
  int32_t GetIntegerIndexed(uint16_t Tag, int32_t index) const {
    return static_cast<int32_t>(fReader.ReadInteger(Tag, index, 0));
  }
  double GetRationalIndexed(uint16_t Tag, int32_t index, double defVal) const {
    return fReader.ReadRational(Tag, index, defVal);
  }
  double GetRational(uint16_t Tag, double defaultValue) const { return fReader.ReadRational(Tag, 0, defaultValue); }
  int64_t GetInteger(uint16_t Tag) const { return fReader.ReadInteger(Tag, 0, 0); }
  int32_t TagLength(uint16_t Tag) const;
  bool TagExists(uint16_t Tag) const { return fReader.FindTAG(Tag) >= 0; }
  int32_t ImageCount() const noexcept { return fImageCount; }

private:
  TVXTIFTagsReader() = default;
  void readPage(int32_t ImageIndex);

  std::unique_ptr<TStream> fFile;
  TStream* fStream = nullptr;
  TVXTIFFIFDReader fReader;
  int32_t fImageCount = 0;
};

}  // namespace varnexa
