// EXIF blocks to and from the EXIF group of a parameter set.
//
// The directories are written and read by the pack's TIFF directory writer
// and reader (io/tiff_ifd.h). A block is laid out as a metadata-only TIFF:
// the header, the main directory right behind it, then the data of its tags
// with the EXIF, GPS and interoperability directories and the maker note.
// Those are first gathered in a scratch stream and moved behind the main
// directory by the relocation step of metadata-only writes
// (VXTIFFRelocateIFD). The thumbnail follows as the second directory, an
// old-style JPEG.
//
// The camera's maker note (tag 37500) goes through the tag handler: it is
// parsed on reading and written back with its offsets pointing into the new
// block, or kept raw, as the maker-note settings say.
//
// Which tag carries which field, and when a field is written, follows the
// TIFF writer and reader: the tagged numbers are written when their tag is
// in EXIF_Tags, the others when they differ from their unset value.

#include "io/exif_block.h"
#include "io/exif_pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/mem_stream.h"
#include "foundation/number_texts.h"
#include "foundation/typed_lists.h"
#include "foundation/vxsettings.h"
#include "io/buffered_streams.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/tiff_ifd.h"
#include "io/io_params.h"
#include "io/tiff_tags_handler.h"
#include "io/xmp_orientation.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// TIFF field types.
constexpr uint16_t kTypeByte = 1, kTypeLong = 4, kTypeRational = 5;
constexpr uint16_t kTypeSLong = 9, kTypeSRational = 10, kTypeUndefined = 7, kTypeFloat = 11, kTypeDouble = 12;
constexpr uint16_t kTypeIfd = 13;
// Rationals are found within this distance of the value.
constexpr double kRationalTolerance = 5e-9;
// No single entry hands out more than this many bytes (a block in a JPEG
// marker holds at most 64 KB; RAW files keep their big data in strips).
constexpr int64_t kMaxEntryBytes = 64ll << 20;

[[noreturn]] void tooLarge() { throw EVXException("The EXIF block is too large"); }

// One directory being written: the entries collect in the directory writer,
// their out-of-line data go to Data at once.
class DirectoryBuilder {
public:
  DirectoryBuilder(TStream& Data, bool& Failed) : fData(Data), fFailed(Failed) {}

  void addShorts(uint16_t Tag, const std::vector<uint16_t>& Values) {
    fIfd.WriteMultiShort(&fData, Tag, Values, fFailed);
  }
  void addShort(uint16_t Tag, uint16_t Value) { fIfd.WriteSingleShort(Tag, Value, nullptr); }
  void addLong(uint16_t Tag, uint32_t Value) { fIfd.WriteSingleLong(Tag, Value); }
  // Unsigned rationals; a negative value keeps its two's-complement
  // numerator, so that the signed reading gives it back.
  void addRationals(uint16_t Tag, const std::vector<double>& Values, uint16_t Type = kTypeRational) {
    std::vector<uint8_t> bytes;
    for (double v : Values) {
      int32_t num = 0;
      int32_t den = 1;
      if (!fExactZeros || v != 0) VXFloatToRational(num, den, v, kRationalTolerance);
      if (den < 0) {
        num = -num;
        den = -den;
      }
      for (uint32_t part : {static_cast<uint32_t>(num), static_cast<uint32_t>(den)})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(part >> (8 * i)));
    }
    addBytes(Tag, Type, bytes, static_cast<uint32_t>(Values.size()));
  }
  void addRational(uint16_t Tag, double Value) { addRationals(Tag, {Value}); }
  // Zero written as 0/1 from now on, in place of the converter's stand-in
  // 1/999999999.
  void writeZerosExactly() noexcept { fExactZeros = true; }
  void addSRational(uint16_t Tag, double Value) { addRationals(Tag, {Value}, kTypeSRational); }
  // 8-bit text: up to 4 bytes inline with count = length, longer ones with
  // a terminating zero. Nothing for an empty text.
  void addText(uint16_t Tag, const std::string& Bytes) { fIfd.WriteString(&fData, Tag, Bytes, fFailed); }
  // The text inline even when empty (a zero count then).
  void addInlineText(uint16_t Tag, const std::string& Bytes) { fIfd.WriteMiniString(Tag, Bytes.substr(0, 4)); }
  // Elements of the given type whose little-endian bytes are Bytes; Count
  // elements (default: one per byte). Inline when 4 bytes or fewer.
  void addBytes(uint16_t Tag, uint16_t Type, const std::vector<uint8_t>& Bytes, uint32_t Count = UINT32_MAX) {
    if (Bytes.size() > UINT32_MAX) tooLarge();
    const uint32_t n = Count == UINT32_MAX ? static_cast<uint32_t>(Bytes.size()) : Count;
    if (Bytes.size() <= 4) {
      uint32_t field = 0;
      for (std::size_t i = 0; i < Bytes.size(); ++i) field |= static_cast<uint32_t>(Bytes[i]) << (8 * i);
      fIfd.AddTag(Tag, Type, static_cast<int32_t>(n), field);
      return;
    }
    fIfd.WriteArrayOfByte(&fData, Tag, Type, Bytes, fFailed);
    if (fIfd.Count() > 0 && fIfd.GetTag(fIfd.Count() - 1)->IdTag == Tag) fIfd.GetTag(fIfd.Count() - 1)->DataNum = n;
  }
  // Makes the entry of Tag a Count-element entry of Type, its value kept.
  void retype(uint16_t Tag, uint16_t Type, uint32_t Count) {
    for (int32_t i = 0; i < fIfd.Count(); ++i)
      if (fIfd.GetTag(i)->IdTag == Tag) {
        fIfd.GetTag(i)->DataType = Type;
        fIfd.GetTag(i)->DataNum = Count;
      }
  }
  // An entry whose data were written at Position already.
  void addAt(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Position) {
    fIfd.AddTag(Tag, Type, static_cast<int32_t>(Count), Position);
  }
  int32_t count() const noexcept { return fIfd.Count(); }
  // Writes the directory at the next even position of Stream; its position.
  uint32_t writeTo(TStream& Stream, uint32_t Next) {
    const int64_t at = fIfd.WriteDirectory(&Stream, Next, fFailed);
    if (fFailed || at < 0 || at > static_cast<int64_t>(UINT32_MAX)) tooLarge();
    return static_cast<uint32_t>(at);
  }
  TStream& data() noexcept { return fData; }
  bool& failed() noexcept { return fFailed; }

private:
  TStream& fData;
  bool& fFailed;
  bool fExactZeros = false;
  TVXTIFFIFDWriter fIfd;
};

// One directory as read through the directory reader. Value accessors take
// an element index; a missing tag, an index past the count or data outside
// the stream give the default.
class ExifDirectory {
public:
  // Reads directory Index of the chain from Offset (relative to Base);
  // false (and an empty directory) when there is none.
  bool read(TStream& Stream, int64_t Base, bool LittleEndian, int64_t Offset, int32_t Index = 0) {
    fR.Stream = &Stream;
    fR.BaseOffset = Base;
    fR.LittleEndian = LittleEndian;
    int32_t pages = 0;
    if (Offset <= 0 || !fR.ReadIFD(Index, Offset, pages)) {
      fR.Clear();
      return false;
    }
    return true;
  }
  bool empty() const noexcept { return fR.Count == 0; }
  bool has(uint16_t Tag) const { return fR.FindTAG(Tag) >= 0; }
  bool littleEndian() const noexcept { return fR.LittleEndian; }
  const TVXTIFFIFDReader& reader() const noexcept { return fR; }

  // Whole numbers: unsigned types as they are, signed ones sign-extended,
  // rationals and reals truncated toward zero.
  int64_t integer(uint16_t Tag, uint32_t Index, int64_t Default) const {
    const int32_t t = fR.FindTAG(Tag);
    if (t < 0 || Index >= fR.GetDataNum(t) || VXTIFFTypeSize(fR.GetDataType(t)) == 0) return Default;
    const uint16_t type = fR.GetDataType(t);
    if (type == kTypeFloat || type == kTypeDouble || type == kTypeRational || type == kTypeSRational) {
      const double v = rational(Tag, Index, 0);
      if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return Default;
      return static_cast<int64_t>(std::trunc(v));
    }
    return fR.ReadSignedInteger(Tag, Index, Default);
  }
  // Rationals with both parts signed (Unsigned: both unsigned); a zero
  // denominator counts as 1. Whole-number types give their value.
  double rational(uint16_t Tag, uint32_t Index, double Default, bool Unsigned = false) const {
    const int32_t t = fR.FindTAG(Tag);
    if (t < 0 || Index >= fR.GetDataNum(t) || VXTIFFTypeSize(fR.GetDataType(t)) == 0) return Default;
    switch (fR.GetDataType(t)) {
      case kTypeRational:
      case kTypeSRational:
        return Unsigned ? fR.ReadURational(Tag, static_cast<int32_t>(Index), Default)
                        : fR.ReadRational(Tag, static_cast<int32_t>(Index), Default);
      case kTypeFloat: {
        const auto raw = static_cast<uint32_t>(fR.GetItem(t, Index));
        float f = 0;
        std::memcpy(&f, &raw, 4);
        return f;
      }
      case kTypeDouble: {
        const auto raw = static_cast<uint64_t>(fR.GetItem(t, Index));
        double d = 0;
        std::memcpy(&d, &raw, 8);
        return d;
      }
      default:
        return static_cast<double>(integer(Tag, Index, 0));
    }
  }
  // All the entry's bytes in stored order; empty when they do not lie inside
  // the stream.
  std::vector<uint8_t> bytes(uint16_t Tag) const {
    const int32_t t = fR.FindTAG(Tag);
    if (t < 0 || fR.GetDataLengthInBytes(t) > kMaxEntryBytes) return {};
    return fR.ReadRawDataAsArrayOfByte(Tag);
  }
  // The bytes up to the first zero.
  std::string text(uint16_t Tag) const {
    const std::vector<uint8_t> b = bytes(Tag);
    const auto end = std::find(b.begin(), b.end(), uint8_t{0});
    return std::string(b.begin(), end);
  }
  // The position a LONG/IFD pointer entry holds, or 0.
  uint32_t pointer(uint16_t Tag) const {
    const int32_t t = fR.FindTAG(Tag);
    if (t < 0 || fR.GetDataNum(t) == 0) return 0;
    const uint16_t type = fR.GetDataType(t);
    if (type != kTypeLong && type != kTypeIfd && type != kTypeSLong && type != kTypeUndefined) return 0;
    if (type != kTypeUndefined) return static_cast<uint32_t>(fR.GetItem(t, 0));
    // An UNDEFINED pointer: its four entry bytes in the block's order.
    uint8_t field[4];
    const auto raw = static_cast<uint32_t>(fR.GetDataPos(t));
    for (int i = 0; i < 4; ++i) field[i] = static_cast<uint8_t>(raw >> (8 * i));
    return littleEndian() ? (uint32_t{field[0]} | (uint32_t{field[1]} << 8) | (uint32_t{field[2]} << 16) |
                             (uint32_t{field[3]} << 24))
                          : ((uint32_t{field[0]} << 24) | (uint32_t{field[1]} << 16) | (uint32_t{field[2]} << 8) |
                             uint32_t{field[3]});
  }

private:
  TVXTIFFIFDReader fR;
};

uint32_t value(const uint8_t* p, int32_t Size, bool LittleEndian) {
  uint32_t v = 0;
  for (int32_t i = 0; i < Size; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * (LittleEndian ? i : Size - 1 - i));
  return v;
}

// A TIFF header of 42 or of the two RAW variants; returns the byte order and
// the directory offset.
bool recognisedHeader(const uint8_t* h, bool& LittleEndian, uint32_t& Offset) {
  if (h[0] == 'I' && h[1] == 'I')
    LittleEndian = true;
  else if (h[0] == 'M' && h[1] == 'M')
    LittleEndian = false;
  else
    return false;
  const uint32_t magic = value(h + 2, 2, LittleEndian);
  if (magic != 42 && magic != 0x4F52 && magic != 0x5352) return false;
  Offset = value(h + 4, 4, LittleEndian);
  return true;
}

// The byte order and first-directory offset of a TIFF header (magic 42) at
// Base; false when there is none.
bool readExifHeader(TStream& Stream, int64_t Base, bool& LittleEndian, uint32_t& FirstIfd) {
  uint8_t h[8];
  const int64_t size = Stream.Size();
  if (Base < 0 || Base + 8 > size) return false;
  Stream.SetPosition(Base);
  if (Stream.Read(h, 8) != 8) return false;
  // A block has the standard magic, not one of the RAW variants.
  if (!recognisedHeader(h, LittleEndian, FirstIfd) || value(h + 2, 2, LittleEndian) != 42) return false;
  return FirstIfd != 0 && static_cast<int64_t>(FirstIfd) < size - Base;
}

// ---- tags -----------------------------------------------------------------------------------

// Main directory.
constexpr uint16_t kImageWidth = 256, kImageLength = 257, kCompression = 259, kPhotometric = 262;
constexpr uint16_t kImageDescription = 270, kMake = 271, kModel = 272, kOrientation = 274;
constexpr uint16_t kXResolution = 282, kYResolution = 283, kResolutionUnit = 296, kSoftware = 305;
constexpr uint16_t kDateTime = 306, kArtist = 315, kWhitePoint = 318, kPrimaryChromaticities = 319;
constexpr uint16_t kJPEGInterchangeFormat = 513, kJPEGInterchangeFormatLength = 514;
constexpr uint16_t kStripOffsets = 273, kTileOffsets = 324;
constexpr uint16_t kYCbCrCoefficients = 529, kYCbCrPositioning = 531, kReferenceBlackWhite = 532;
constexpr uint16_t kXMP = 700, kXPRating = 18246, kCopyright = 33432;
constexpr uint16_t kExifIFD = 34665, kGpsIFD = 34853, kInteropIFD = 40965;
constexpr std::array<uint16_t, 5> kXPTags{40091, 40092, 40093, 40094, 40095};

// EXIF directory.
constexpr uint16_t kExposureTime = 33434, kFNumber = 33437, kExposureProgram = 34850, kISOSpeed = 34855;
constexpr uint16_t kExifVersion = 36864, kDateTimeOriginal = 36867, kDateTimeDigitized = 36868;
constexpr uint16_t kCompressedBitsPerPixel = 37122, kShutterSpeedValue = 37377, kApertureValue = 37378;
constexpr uint16_t kBrightnessValue = 37379, kExposureBiasValue = 37380, kMaxApertureValue = 37381;
constexpr uint16_t kSubjectDistance = 37382, kMeteringMode = 37383, kLightSource = 37384, kFlash = 37385;
constexpr uint16_t kFocalLength = 37386, kSubjectArea = 37396, kMakerNote = 37500, kUserComment = 37510;
constexpr uint16_t kSubsecTime = 37520, kSubsecTimeOriginal = 37521, kSubsecTimeDigitized = 37522;
constexpr uint16_t kFlashPixVersion = 40960, kColorSpace = 40961, kExifImageWidth = 40962;
constexpr uint16_t kExifImageHeight = 40963, kRelatedSoundFile = 40964;
constexpr uint16_t kFocalPlaneXResolution = 41486, kFocalPlaneYResolution = 41487;
constexpr uint16_t kFocalPlaneResolutionUnit = 41488, kSubjectLocation = 41492, kExposureIndex = 41493;
constexpr uint16_t kSensingMethod = 41495, kFileSource = 41728, kSceneType = 41729;
constexpr uint16_t kExposureMode = 41986, kWhiteBalance = 41987, kDigitalZoomRatio = 41988;
constexpr uint16_t kFocalLengthIn35mmFilm = 41989, kSceneCaptureType = 41990, kGainControl = 41991;
constexpr uint16_t kContrast = 41992, kSaturation = 41993, kSharpness = 41994, kSubjectDistanceRange = 41996;
constexpr uint16_t kImageUniqueID = 42016, kCameraOwnerName = 42032, kBodySerialNumber = 42033;
constexpr uint16_t kLensMake = 42035, kLensModel = 42036, kLensSerialNumber = 42037, kGamma = 42240;

// The user comment's character codes (8 bytes each).
const std::string kCodeUnicode("UNICODE\0", 8);
const std::string kCodeAscii("ASCII\0\0\0", 8);
const std::string kCodeJis("JIS\0\0\0\0\0", 8);
const std::string kCodeUndefined(8, '\0');

// Old-style JPEG in TIFF.
constexpr uint16_t kOldJPEG = 6;
// Thumbnails larger than this in either direction are not read.
constexpr int32_t kMaxThumbnailSide = 1024;
// Images of RAW directories considered as thumbnails at most.
constexpr int32_t kMaxRawImageSide = 16384;
constexpr int64_t kMaxRawImagePixels = 64ll << 20;

// Texts are UTF-8 in memory and code page 1252 in the block.
std::string toAnsi(const std::string& Text) { return Utf8ToAnsi(Text, CP_ACP); }
std::string fromAnsi(const std::string& Bytes) { return AnsiToUtf8(Bytes, CP_ACP); }

// ---- writing ------------------------------------------------------------------------------

bool inTags(const TIOParams& P, int32_t Tag) { return P.EXIF_Tags()->IndexOf(Tag) >= 0; }

uint16_t toShort(int32_t v) { return static_cast<uint16_t>(v); }

// The XP texts: UTF-16 little-endian with a zero character, type BYTE.
void addWide(DirectoryBuilder& Ifd, uint16_t Tag, const std::string& Text) {
  if (Text.empty()) return;
  std::string bytes = Utf16ToLEBytes(Utf8ToUtf16(Text));
  bytes.append(2, '\0');
  Ifd.addBytes(Tag, kTypeByte, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void addArrayUnlessUnset(DirectoryBuilder& Ifd, uint16_t Tag, std::initializer_list<double> Values) {
  if (std::all_of(Values.begin(), Values.end(), [](double v) { return v == -1; })) return;
  Ifd.addRationals(Tag, std::vector<double>(Values));
}

void writeMainTags(TIOParams& P, DirectoryBuilder& Ifd) {
  Ifd.addText(kImageDescription, toAnsi(P.EXIF_ImageDescription));
  if (P.EXIF_XResolution() != 0) Ifd.addRational(kXResolution, P.EXIF_XResolution());
  if (P.EXIF_YResolution() != 0) Ifd.addRational(kYResolution, P.EXIF_YResolution());
  Ifd.addShort(kOrientation, toShort(P.TIFF_Orientation()));
  // The resolutions are kept in dots per inch.
  Ifd.addShort(kResolutionUnit, 2);
  Ifd.addText(kSoftware, toAnsi(P.EXIF_Software));
  if (P.EXIF_XPRating > -1) Ifd.addShort(kXPRating, toShort(P.EXIF_XPRating));
  const std::array<const std::string*, 5> xp{&P.EXIF_XPTitle, &P.EXIF_XPComment, &P.EXIF_XPAuthor,
                                             &P.EXIF_XPKeywords, &P.EXIF_XPSubject};
  for (std::size_t i = 0; i < xp.size(); ++i) addWide(Ifd, kXPTags[i], *xp[i]);
  Ifd.addText(kArtist, toAnsi(P.EXIF_Artist));
  Ifd.addText(kMake, toAnsi(P.EXIF_Make));
  Ifd.addText(kModel, toAnsi(P.EXIF_Model));
  Ifd.addText(kDateTime, P.EXIF_DateTime);
  addArrayUnlessUnset(Ifd, kWhitePoint, {P.EXIF_WhitePoint(0), P.EXIF_WhitePoint(1)});
  // Neither 0 nor the unset value -1 is a positioning: writing -1 would
  // store 65535 and read back as a value.
  if (P.EXIF_YCbCrPositioning > 0) Ifd.addShort(kYCbCrPositioning, toShort(P.EXIF_YCbCrPositioning));
  addArrayUnlessUnset(Ifd, kPrimaryChromaticities,
                      {P.EXIF_PrimaryChromaticities(0), P.EXIF_PrimaryChromaticities(1),
                       P.EXIF_PrimaryChromaticities(2), P.EXIF_PrimaryChromaticities(3),
                       P.EXIF_PrimaryChromaticities(4), P.EXIF_PrimaryChromaticities(5)});
  addArrayUnlessUnset(Ifd, kYCbCrCoefficients,
                      {P.EXIF_YCbCrCoefficients(0), P.EXIF_YCbCrCoefficients(1), P.EXIF_YCbCrCoefficients(2)});
  addArrayUnlessUnset(Ifd, kReferenceBlackWhite,
                      {P.EXIF_ReferenceBlackWhite(0), P.EXIF_ReferenceBlackWhite(1), P.EXIF_ReferenceBlackWhite(2),
                       P.EXIF_ReferenceBlackWhite(3), P.EXIF_ReferenceBlackWhite(4), P.EXIF_ReferenceBlackWhite(5)});
  Ifd.addText(kCopyright, toAnsi(P.EXIF_Copyright));
}

void writeUserComment(TIOParams& P, DirectoryBuilder& Ifd) {
  if (P.EXIF_UserComment.empty()) return;
  const std::string code = P.EXIF_UserCommentCode.empty() ? kCodeUnicode : P.EXIF_UserCommentCode;
  if (code.size() != 8) return;
  std::string bytes = code;
  if (code == kCodeUnicode) {
    bytes += Utf16ToLEBytes(Utf8ToUtf16(P.EXIF_UserComment));
    bytes.append(2, '\0');
  } else {
    bytes += toAnsi(P.EXIF_UserComment);
    bytes.push_back('\0');
  }
  Ifd.addBytes(kUserComment, kTypeUndefined, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void writeMakerNote(TIOParams& P, DirectoryBuilder& Ifd);

// The EXIF directory, written into the scratch stream with its data, its
// interoperability directory and the maker note; its position there.
uint32_t writeExifIfd(TIOParams& P, TStream& Scratch, bool& Failed) {
  DirectoryBuilder d(Scratch, Failed);
  // The tagged numbers, each when its tag is booked.
  if (inTags(P, kExposureTime)) d.addRational(kExposureTime, P.EXIF_ExposureTime());
  if (inTags(P, kFNumber)) d.addRational(kFNumber, P.EXIF_FNumber());
  if (inTags(P, kExposureProgram)) d.addShort(kExposureProgram, toShort(P.EXIF_ExposureProgram()));
  if (inTags(P, kCompressedBitsPerPixel)) d.addRational(kCompressedBitsPerPixel, P.EXIF_CompressedBitsPerPixel());
  // The three APEX values that go below zero are signed rationals, as the
  // EXIF standard types them; unsigned they would read as huge numbers.
  if (inTags(P, kShutterSpeedValue)) d.addSRational(kShutterSpeedValue, P.EXIF_ShutterSpeedValue());
  if (inTags(P, kApertureValue)) d.addRational(kApertureValue, P.EXIF_ApertureValue());
  if (inTags(P, kBrightnessValue)) d.addSRational(kBrightnessValue, P.EXIF_BrightnessValue());
  if (inTags(P, kExposureBiasValue)) d.addSRational(kExposureBiasValue, P.EXIF_ExposureBiasValue());
  if (inTags(P, kMaxApertureValue)) d.addRational(kMaxApertureValue, P.EXIF_MaxApertureValue());
  if (inTags(P, kSubjectDistance)) d.addRational(kSubjectDistance, P.EXIF_SubjectDistance());
  if (inTags(P, kMeteringMode)) d.addShort(kMeteringMode, toShort(P.EXIF_MeteringMode()));
  if (inTags(P, kLightSource)) d.addShort(kLightSource, toShort(P.EXIF_LightSource()));
  if (inTags(P, kFlash)) d.addShort(kFlash, toShort(P.EXIF_Flash()));
  if (inTags(P, kFocalLength)) d.addRational(kFocalLength, P.EXIF_FocalLength());
  if (inTags(P, kColorSpace)) d.addShort(kColorSpace, toShort(P.EXIF_ColorSpace()));
  if (inTags(P, kExifImageWidth)) d.addLong(kExifImageWidth, static_cast<uint32_t>(P.EXIF_ExifImageWidth()));
  if (inTags(P, kExifImageHeight)) d.addLong(kExifImageHeight, static_cast<uint32_t>(P.EXIF_ExifImageHeight()));
  if (inTags(P, kFocalPlaneXResolution)) d.addRational(kFocalPlaneXResolution, P.EXIF_FocalPlaneXResolution());
  if (inTags(P, kFocalPlaneYResolution)) d.addRational(kFocalPlaneYResolution, P.EXIF_FocalPlaneYResolution());
  if (inTags(P, kFocalPlaneResolutionUnit))
    d.addShort(kFocalPlaneResolutionUnit, toShort(P.EXIF_FocalPlaneResolutionUnit()));
  if (inTags(P, kExposureIndex)) d.addRational(kExposureIndex, P.EXIF_ExposureIndex());
  if (inTags(P, kSensingMethod)) d.addShort(kSensingMethod, toShort(P.EXIF_SensingMethod()));
  if (inTags(P, kFileSource))
    d.addBytes(kFileSource, kTypeUndefined, {static_cast<uint8_t>(P.EXIF_FileSource())});
  if (inTags(P, kSceneType))
    d.addBytes(kSceneType, kTypeUndefined, {static_cast<uint8_t>(P.EXIF_SceneType())});

  if (P.EXIF_ISOSpeedRatings(1) != 0)
    d.addShorts(kISOSpeed, {toShort(P.EXIF_ISOSpeedRatings(0)), toShort(P.EXIF_ISOSpeedRatings(1))});
  else if (P.EXIF_ISOSpeedRatings(0) != 0)
    d.addShort(kISOSpeed, toShort(P.EXIF_ISOSpeedRatings(0)));

  d.addInlineText(kExifVersion, P.EXIF_ExifVersion);
  d.addText(kDateTimeOriginal, P.EXIF_DateTimeOriginal);
  d.addText(kDateTimeDigitized, P.EXIF_DateTimeDigitized);
  d.addText(kSubsecTime, P.EXIF_SubsecTime);
  d.addText(kSubsecTimeOriginal, P.EXIF_SubsecTimeOriginal);
  d.addText(kSubsecTimeDigitized, P.EXIF_SubsecTimeDigitized);
  d.addText(kRelatedSoundFile, toAnsi(P.EXIF_RelatedSoundFile));
  d.addText(kImageUniqueID, toAnsi(P.EXIF_ImageUniqueID));
  d.addText(kCameraOwnerName, toAnsi(P.EXIF_CameraOwnerName));
  d.addText(kBodySerialNumber, toAnsi(P.EXIF_BodySerialNumber));
  d.addText(kLensMake, toAnsi(P.EXIF_LensMake));
  d.addText(kLensModel, toAnsi(P.EXIF_LensModel));
  d.addText(kLensSerialNumber, toAnsi(P.EXIF_LensSerialNumber));
  if (!P.EXIF_FlashPixVersion.empty()) d.addInlineText(kFlashPixVersion, P.EXIF_FlashPixVersion);

  const std::array<std::pair<uint16_t, int32_t>, 9> shorts{{{kExposureMode, P.EXIF_ExposureMode},
                                                             {kWhiteBalance, P.EXIF_WhiteBalance},
                                                             {kFocalLengthIn35mmFilm, P.EXIF_FocalLengthIn35mmFilm},
                                                             {kSceneCaptureType, P.EXIF_SceneCaptureType},
                                                             {kGainControl, P.EXIF_GainControl},
                                                             {kContrast, P.EXIF_Contrast},
                                                             {kSaturation, P.EXIF_Saturation},
                                                             {kSharpness, P.EXIF_Sharpness},
                                                             {kSubjectDistanceRange, P.EXIF_SubjectDistanceRange}}};
  for (const auto& [tag, value] : shorts)
    if (value != -1) d.addShort(tag, toShort(value));
  if (P.EXIF_DigitalZoomRatio != -1.0) d.addRational(kDigitalZoomRatio, P.EXIF_DigitalZoomRatio);
  if (P.EXIF_Gamma != -1.0) d.addRational(kGamma, P.EXIF_Gamma);

  int32_t areaCount = 0;
  if (P.EXIF_SubjectArea(3) != -1)
    areaCount = 4;
  else if (P.EXIF_SubjectArea(2) != -1)
    areaCount = 3;
  else if (P.EXIF_SubjectArea(1) != -1)
    areaCount = 2;
  if (areaCount > 0) {
    std::vector<uint16_t> area;
    for (int32_t i = 0; i < areaCount; ++i) area.push_back(toShort(P.EXIF_SubjectArea(i)));
    d.addShorts(kSubjectArea, area);
  }
  if (P.EXIF_SubjectLocationX != -1 && P.EXIF_SubjectLocationY != -1)
    d.addShorts(kSubjectLocation, {toShort(P.EXIF_SubjectLocationX), toShort(P.EXIF_SubjectLocationY)});

  writeUserComment(P, d);
  writeMakerNote(P, d);

  if (!P.EXIF_InteropIndex.empty()) {
    DirectoryBuilder interop(Scratch, Failed);
    interop.addText(1, P.EXIF_InteropIndex);
    interop.addInlineText(2, P.EXIF_InteropVersion);
    d.addLong(kInteropIFD, interop.writeTo(Scratch, 0));
  }
  return d.writeTo(Scratch, 0);
}

// ---- maker note ----------------------------------------------------------------------------

// The note goes into the scratch stream: its raw bytes, kept as read, or the
// parsed note written anew with offsets that count from the scratch stream's
// start, which the relocation step then moves with the note. Nothing when
// there is nothing to write.
void writeMakerNote(TIOParams& P, DirectoryBuilder& Ifd) {
  TVXTagsHandler* note = P.EXIF_MakerNote();
  if (note == nullptr) return;
  const TVXEXIFMakerNotesHandling handling = VXGetGlobalSettings()->EXIFMakerNotesHandling;
  const int64_t decoded = note->Data()->Size();
  const bool raw = handling == vxmhDecodeAndSaveRaw || (handling == vxmhDecodeOrMaintainRaw && decoded < 12);
  if (raw) {
    if (!note->UnparsedData().empty()) Ifd.addBytes(kMakerNote, kTypeUndefined, note->UnparsedData());
    return;
  }
  if (decoded <= 12) return;
  TStream& data = Ifd.data();
  const int64_t at = VXStreamAlignWord(&data, Ifd.failed());
  const int32_t length = note->WriteToStream(&data, 0);
  if (length <= 0) return;
  if (at > static_cast<int64_t>(UINT32_MAX)) tooLarge();
  Ifd.addAt(kMakerNote, kTypeUndefined, static_cast<uint32_t>(length), static_cast<uint32_t>(at));
}

// "2.2.0.0" to the bytes 2, 2, 0, 0.
std::vector<uint8_t> gpsVersionBytes(const std::string& Text) {
  std::vector<uint8_t> out;
  std::size_t start = 0;
  while (start <= Text.size()) {
    const std::size_t dot = std::min(Text.find('.', start), Text.size());
    int32_t v = 0;
    for (std::size_t i = start; i < dot; ++i) {
      if (Text[i] < '0' || Text[i] > '9') break;
      v = std::min(v * 10 + (Text[i] - '0'), 255);
    }
    out.push_back(static_cast<uint8_t>(v));
    start = dot + 1;
  }
  return out;
}

// The GPS directory, written into the scratch stream with its data; its
// position there.
uint32_t writeGpsIfd(TIOParams& P, TStream& Scratch, bool& Failed) {
  DirectoryBuilder d(Scratch, Failed);
  // Positions are degrees, minutes and seconds, whole for most places
  // (-33.5 is 33, 30, 0): with zero as 0/1 they read back exactly, where
  // the stand-in for zero would move them by about 3e-13 degrees.
  d.writeZerosExactly();
  d.addBytes(0, kTypeByte, gpsVersionBytes(P.EXIF_GPSVersionID));
  const auto position = [&d](uint16_t RefTag, const std::string& Ref, double Deg, double Min, double Sec) {
    if (Ref.empty()) return;
    d.addText(RefTag, Ref);
    d.addRationals(static_cast<uint16_t>(RefTag + 1), {Deg, Min, Sec});
  };
  const auto pair = [&d](uint16_t RefTag, const std::string& Ref, double Value) {
    if (Ref.empty()) return;
    d.addText(RefTag, Ref);
    d.addRational(static_cast<uint16_t>(RefTag + 1), Value);
  };
  position(1, P.EXIF_GPSLatitudeRef, P.EXIF_GPSLatitudeDegrees, P.EXIF_GPSLatitudeMinutes,
           P.EXIF_GPSLatitudeSeconds);
  position(3, P.EXIF_GPSLongitudeRef, P.EXIF_GPSLongitudeDegrees, P.EXIF_GPSLongitudeMinutes,
           P.EXIF_GPSLongitudeSeconds);
  if (!P.EXIF_GPSAltitudeRef.empty()) {
    d.addBytes(5, kTypeByte, {static_cast<uint8_t>(std::atoi(P.EXIF_GPSAltitudeRef.c_str()))});
    d.addRational(6, P.EXIF_GPSAltitude);
  }
  d.addRationals(7, {P.EXIF_GPSTimeStampHour, P.EXIF_GPSTimeStampMinute, P.EXIF_GPSTimeStampSecond});
  d.addText(8, P.EXIF_GPSSatellites);
  d.addText(9, P.EXIF_GPSStatus);
  d.addText(10, P.EXIF_GPSMeasureMode);
  d.addRational(11, P.EXIF_GPSDOP);
  pair(12, P.EXIF_GPSSpeedRef, P.EXIF_GPSSpeed);
  pair(14, P.EXIF_GPSTrackRef, P.EXIF_GPSTrack);
  pair(16, P.EXIF_GPSImgDirectionRef, P.EXIF_GPSImgDirection);
  d.addText(18, P.EXIF_GPSMapDatum);
  position(19, P.EXIF_GPSDestLatitudeRef, P.EXIF_GPSDestLatitudeDegrees, P.EXIF_GPSDestLatitudeMinutes,
           P.EXIF_GPSDestLatitudeSeconds);
  position(21, P.EXIF_GPSDestLongitudeRef, P.EXIF_GPSDestLongitudeDegrees, P.EXIF_GPSDestLongitudeMinutes,
           P.EXIF_GPSDestLongitudeSeconds);
  pair(23, P.EXIF_GPSDestBearingRef, P.EXIF_GPSDestBearing);
  pair(25, P.EXIF_GPSDestDistanceRef, P.EXIF_GPSDestDistance);
  d.addText(29, P.EXIF_GPSDateStamp);
  return d.writeTo(Scratch, 0);
}

uint16_t photometricOf(TIOJPEGColorspace Space) {
  switch (Space) {
    case ioJPEG_GRAYLEV:
      return 1;
    case ioJPEG_YCbCr:
      return 6;
    case ioJPEG_CMYK:
      return 5;
    default:
      return 2;
  }
}

// Appends the thumbnail to the block in Out as its second directory
// (old-style JPEG: the interchange data, then the directory) and returns
// the directory's position; 0 when there is no thumbnail or no JPEG writer.
uint32_t writeThumbnailIfd(TIOParams& P, TStream& Out, bool& Failed) {
  TVXBitmap* thumb = P.EXIF_Bitmap();
  const detail::CodecDescriptor* jpegCodec = detail::findCodec(ioJPEG);
  if (thumb == nullptr || thumb->IsEmpty() || jpegCodec == nullptr || jpegCodec->save == nullptr) return 0;
  TIOParams thumbParams(nullptr);
  thumbParams.SetImageIndex(1);
  thumbParams.TIFF_Compression = ioTIFF_OLDJPEG;
  thumbParams.JPEG_Quality = thumbParams.TIFF_JPEGQuality;
  if (thumbParams.TIFF_JPEGColorSpace == ioJPEG_YCbCrK) thumbParams.TIFF_JPEGColorSpace = ioJPEG_RGB;
  thumbParams.JPEG_ColorSpace = thumbParams.TIFF_JPEGColorSpace;
  TMemoryStream jpeg;
  bool aborting = false;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, TVXProgressEvent{});
  detail::CodecSave save{.stream = jpeg, .bitmap = *thumb, .params = thumbParams, .progress = progress};
  jpegCodec->save(save);
  if (aborting || jpeg.Size() <= 0) return 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(jpeg.Size()));
  jpeg.SetPosition(0);
  jpeg.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));

  DirectoryBuilder d(Out, Failed);
  d.addLong(kImageWidth, static_cast<uint32_t>(thumb->GetWidth()));
  d.addLong(kImageLength, static_cast<uint32_t>(thumb->GetHeight()));
  d.addShort(kCompression, kOldJPEG);
  d.addShort(kPhotometric, photometricOf(thumbParams.TIFF_JPEGColorSpace));
  d.addRational(kXResolution, thumbParams.DpiX());
  d.addRational(kYResolution, thumbParams.DpiY());
  d.addShort(kResolutionUnit, 2);
  d.addLong(kJPEGInterchangeFormatLength, static_cast<uint32_t>(bytes.size()));
  d.addBytes(kJPEGInterchangeFormat, kTypeUndefined, bytes);
  // The interchange format entry is a LONG holding the data's position.
  d.retype(kJPEGInterchangeFormat, kTypeLong, 1);
  return d.writeTo(Out, 0);
}

// ---- reading ------------------------------------------------------------------------------

int32_t toInt32(int64_t v) { return static_cast<int32_t>(v); }

std::string wideText(const ExifDirectory& Dir, uint16_t Tag) {
  const std::vector<uint8_t> bytes = Dir.bytes(Tag);
  std::u16string text = Utf16FromLEBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  text.resize(std::min(text.find(u'\0'), text.size()));
  return Utf16ToUtf8(text);
}

void readUserComment(const ExifDirectory& Dir, TIOParams& P) {
  if (!Dir.has(kUserComment)) return;
  const std::vector<uint8_t> bytes = Dir.bytes(kUserComment);
  if (bytes.size() <= 8) {
    P.EXIF_UserCommentCode = kCodeUnicode;
    P.EXIF_UserComment.clear();
    return;
  }
  const std::string code(bytes.begin(), bytes.begin() + 8);
  const std::string rest(bytes.begin() + 8, bytes.end());
  P.EXIF_UserCommentCode = code;
  if (code == kCodeUnicode) {
    std::u16string text;
    text.reserve(rest.size() / 2);
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
      const auto lo = static_cast<uint8_t>(rest[Dir.littleEndian() ? i : i + 1]);
      const auto hi = static_cast<uint8_t>(rest[Dir.littleEndian() ? i + 1 : i]);
      text.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    // The comment ends at its first zero character (writers add one).
    text.resize(std::min(text.find(u'\0'), text.size()));
    P.EXIF_UserComment = Utf16ToUtf8(text);
  } else if (code == kCodeAscii || code == kCodeJis || code == kCodeUndefined) {
    P.EXIF_UserComment = fromAnsi(rest.substr(0, std::min(rest.find('\0'), rest.size())));
  } else {
    P.EXIF_UserCommentCode = kCodeUndefined;
    const std::string all(bytes.begin(), bytes.end());
    P.EXIF_UserComment = fromAnsi(all.substr(0, std::min(all.find('\0'), all.size())));
  }
}

void readMainTags(const ExifDirectory& Dir, TIOParams& P) {
  P.TIFF_ImageDescription = fromAnsi(Dir.text(kImageDescription));
  P.EXIF_ImageDescription = P.TIFF_ImageDescription;
  P.EXIF_Make = fromAnsi(Dir.text(kMake));
  P.EXIF_Model = fromAnsi(Dir.text(kModel));
  P.EXIF_DateTime = fromAnsi(Dir.text(kDateTime));
  P.EXIF_Artist = fromAnsi(Dir.text(kArtist));
  P.EXIF_Copyright = fromAnsi(Dir.text(kCopyright));
  P.EXIF_Software = fromAnsi(Dir.text(kSoftware));
  P.SetEXIF_Orientation(toInt32(Dir.integer(kOrientation, 0, 1)));
  P.EXIF_ResolutionUnit = toInt32(Dir.integer(kResolutionUnit, 0, 2));
  P.EXIF_XPRating = toInt32(Dir.integer(kXPRating, 0, -1));
  P.EXIF_YCbCrPositioning = toInt32(Dir.integer(kYCbCrPositioning, 0, -1));
  std::array<std::string*, 5> xp{&P.EXIF_XPTitle, &P.EXIF_XPComment, &P.EXIF_XPAuthor, &P.EXIF_XPKeywords,
                                 &P.EXIF_XPSubject};
  for (std::size_t i = 0; i < xp.size(); ++i) *xp[i] = wideText(Dir, kXPTags[i]);

  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const double factor = P.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
  P.SetEXIF_XResolution(Dir.rational(kXResolution, 0, settings->DefaultDPIX) * factor);
  P.SetEXIF_YResolution(Dir.rational(kYResolution, 0, settings->DefaultDPIY) * factor);
  for (int32_t i = 0; i < 2; ++i) P.SetEXIF_WhitePoint(i, Dir.rational(kWhitePoint, static_cast<uint32_t>(i), -1));
  for (int32_t i = 0; i < 6; ++i) {
    P.SetEXIF_PrimaryChromaticities(i, Dir.rational(kPrimaryChromaticities, static_cast<uint32_t>(i), -1));
    P.SetEXIF_ReferenceBlackWhite(i, Dir.rational(kReferenceBlackWhite, static_cast<uint32_t>(i), -1));
  }
  for (int32_t i = 0; i < 3; ++i)
    P.SetEXIF_YCbCrCoefficients(i, Dir.rational(kYCbCrCoefficients, static_cast<uint32_t>(i), -1));
}

void readExifTags(const ExifDirectory& Dir, TIOParams& P) {
  const auto r = [&Dir](uint16_t Tag, double Default) { return Dir.rational(Tag, 0, Default); };
  const auto i = [&Dir](uint16_t Tag, int32_t Default) { return toInt32(Dir.integer(Tag, 0, Default)); };
  P.SetEXIF_ExposureTime(r(kExposureTime, -1));
  P.SetEXIF_FNumber(r(kFNumber, -1));
  P.SetEXIF_CompressedBitsPerPixel(r(kCompressedBitsPerPixel, 0));
  P.SetEXIF_ShutterSpeedValue(r(kShutterSpeedValue, -1));
  P.SetEXIF_ApertureValue(r(kApertureValue, -1));
  P.SetEXIF_BrightnessValue(r(kBrightnessValue, -1000));
  P.SetEXIF_ExposureBiasValue(r(kExposureBiasValue, -1000));
  P.SetEXIF_MaxApertureValue(r(kMaxApertureValue, -1000));
  P.SetEXIF_SubjectDistance(r(kSubjectDistance, -1));
  P.SetEXIF_FocalLength(r(kFocalLength, -1));
  P.SetEXIF_FocalPlaneXResolution(r(kFocalPlaneXResolution, -1));
  P.SetEXIF_FocalPlaneYResolution(r(kFocalPlaneYResolution, -1));
  P.SetEXIF_ExposureIndex(r(kExposureIndex, -1));
  P.EXIF_DigitalZoomRatio = r(kDigitalZoomRatio, -1);
  P.EXIF_Gamma = r(kGamma, -1);

  P.SetEXIF_ExposureProgram(i(kExposureProgram, -1));
  P.SetEXIF_ISOSpeedRatings(0, toInt32(Dir.integer(kISOSpeed, 0, 0)));
  P.SetEXIF_ISOSpeedRatings(1, toInt32(Dir.integer(kISOSpeed, 1, 0)));
  P.SetEXIF_MeteringMode(i(kMeteringMode, -1));
  P.SetEXIF_LightSource(i(kLightSource, -1));
  P.SetEXIF_Flash(i(kFlash, -1));
  P.SetEXIF_ColorSpace(i(kColorSpace, -1));
  P.SetEXIF_ExifImageWidth(i(kExifImageWidth, 0));
  P.SetEXIF_ExifImageHeight(i(kExifImageHeight, 0));
  P.SetEXIF_FocalPlaneResolutionUnit(i(kFocalPlaneResolutionUnit, -1));
  P.SetEXIF_SensingMethod(i(kSensingMethod, -1));
  P.SetEXIF_FileSource(i(kFileSource, -1));
  P.SetEXIF_SceneType(i(kSceneType, -1));
  P.EXIF_ExposureMode = i(kExposureMode, -1);
  P.EXIF_WhiteBalance = i(kWhiteBalance, -1);
  P.EXIF_FocalLengthIn35mmFilm = i(kFocalLengthIn35mmFilm, -1);
  P.EXIF_SceneCaptureType = i(kSceneCaptureType, -1);
  P.EXIF_GainControl = i(kGainControl, -1);
  P.EXIF_Contrast = i(kContrast, -1);
  P.EXIF_Saturation = i(kSaturation, -1);
  P.EXIF_Sharpness = i(kSharpness, -1);
  P.EXIF_SubjectDistanceRange = i(kSubjectDistanceRange, -1);
  P.EXIF_SubjectLocationX = toInt32(Dir.integer(kSubjectLocation, 0, -1));
  P.EXIF_SubjectLocationY = toInt32(Dir.integer(kSubjectLocation, 1, -1));
  for (uint32_t k = 0; k < 4; ++k)
    P.SetEXIF_SubjectArea(static_cast<int32_t>(k), toInt32(Dir.integer(kSubjectArea, k, -1)));

  P.EXIF_ExifVersion = fromAnsi(Dir.text(kExifVersion));
  P.EXIF_DateTimeOriginal = fromAnsi(Dir.text(kDateTimeOriginal));
  P.EXIF_DateTimeDigitized = fromAnsi(Dir.text(kDateTimeDigitized));
  P.EXIF_SubsecTime = fromAnsi(Dir.text(kSubsecTime));
  P.EXIF_SubsecTimeOriginal = fromAnsi(Dir.text(kSubsecTimeOriginal));
  P.EXIF_SubsecTimeDigitized = fromAnsi(Dir.text(kSubsecTimeDigitized));
  P.EXIF_FlashPixVersion = fromAnsi(Dir.text(kFlashPixVersion));
  P.EXIF_RelatedSoundFile = fromAnsi(Dir.text(kRelatedSoundFile));
  P.EXIF_ImageUniqueID = fromAnsi(Dir.text(kImageUniqueID));
  P.EXIF_CameraOwnerName = fromAnsi(Dir.text(kCameraOwnerName));
  P.EXIF_BodySerialNumber = fromAnsi(Dir.text(kBodySerialNumber));
  P.EXIF_LensMake = fromAnsi(Dir.text(kLensMake));
  P.EXIF_LensModel = fromAnsi(Dir.text(kLensModel));
  P.EXIF_LensSerialNumber = fromAnsi(Dir.text(kLensSerialNumber));
  readUserComment(Dir, P);
}

void readGpsTags(const ExifDirectory& Dir, TIOParams& P) {
  if (Dir.empty()) return;
  const std::vector<uint8_t> version = Dir.bytes(0);
  if (version.empty()) {
    P.EXIF_GPSVersionID = "2.2.0.0";
  } else {
    std::string text;
    for (std::size_t k = 0; k < version.size(); ++k) text += (k > 0 ? "." : "") + std::to_string(version[k]);
    P.EXIF_GPSVersionID = text;
  }
  const auto ref = [&Dir](uint16_t Tag) { return fromAnsi(Dir.text(Tag)); };
  const auto r = [&Dir](uint16_t Tag, uint32_t Index = 0) { return Dir.rational(Tag, Index, 0); };
  // Degrees are read signed, minutes and seconds unsigned.
  const auto position = [&Dir](uint16_t Tag, double& Deg, double& Min, double& Sec) {
    Deg = Dir.rational(Tag, 0, 0);
    Min = Dir.rational(Tag, 1, 0, true);
    Sec = Dir.rational(Tag, 2, 0, true);
  };
  P.EXIF_GPSLatitudeRef = ref(1);
  position(2, P.EXIF_GPSLatitudeDegrees, P.EXIF_GPSLatitudeMinutes, P.EXIF_GPSLatitudeSeconds);
  P.EXIF_GPSLongitudeRef = ref(3);
  position(4, P.EXIF_GPSLongitudeDegrees, P.EXIF_GPSLongitudeMinutes, P.EXIF_GPSLongitudeSeconds);
  P.EXIF_GPSAltitudeRef = std::to_string(Dir.integer(5, 0, 0));
  P.EXIF_GPSAltitude = r(6);
  P.EXIF_GPSTimeStampHour = r(7, 0);
  P.EXIF_GPSTimeStampMinute = r(7, 1);
  P.EXIF_GPSTimeStampSecond = r(7, 2);
  P.EXIF_GPSSatellites = ref(8);
  P.EXIF_GPSStatus = ref(9);
  P.EXIF_GPSMeasureMode = ref(10);
  P.EXIF_GPSDOP = r(11);
  P.EXIF_GPSSpeedRef = ref(12);
  P.EXIF_GPSSpeed = r(13);
  P.EXIF_GPSTrackRef = ref(14);
  P.EXIF_GPSTrack = r(15);
  P.EXIF_GPSImgDirectionRef = ref(16);
  P.EXIF_GPSImgDirection = r(17);
  P.EXIF_GPSMapDatum = ref(18);
  P.EXIF_GPSDestLatitudeRef = ref(19);
  position(20, P.EXIF_GPSDestLatitudeDegrees, P.EXIF_GPSDestLatitudeMinutes, P.EXIF_GPSDestLatitudeSeconds);
  P.EXIF_GPSDestLongitudeRef = ref(21);
  position(22, P.EXIF_GPSDestLongitudeDegrees, P.EXIF_GPSDestLongitudeMinutes, P.EXIF_GPSDestLongitudeSeconds);
  P.EXIF_GPSDestBearingRef = ref(23);
  P.EXIF_GPSDestBearing = r(24);
  P.EXIF_GPSDestDistanceRef = ref(25);
  P.EXIF_GPSDestDistance = r(26);
  P.EXIF_GPSDateStamp = ref(29);
}

// The directories of one TIFF structure (its header at Base of Stream), read
// once.
struct ExifDirectories {
  bool LittleEndian = true;
  uint32_t FirstIfd = 0;
  ExifDirectory Main;
  ExifDirectory Exif;
  ExifDirectory Gps;
  ExifDirectory Interop;
  bool HasExifIfd = false;
};

// False when no header or main directory can be read. The sub-directories
// are followed once each, so nothing can loop.
bool readDirectories(TStream& Stream, int64_t Base, ExifDirectories& Dirs, int32_t Page = 0) {
  if (!readExifHeader(Stream, Base, Dirs.LittleEndian, Dirs.FirstIfd)) return false;
  if (!Dirs.Main.read(Stream, Base, Dirs.LittleEndian, Dirs.FirstIfd, Page)) return false;
  const uint32_t exifPos = Dirs.Main.pointer(kExifIFD);
  Dirs.HasExifIfd = exifPos > 0 && Dirs.Exif.read(Stream, Base, Dirs.LittleEndian, exifPos);
  if (const uint32_t gpsPos = Dirs.Main.pointer(kGpsIFD); gpsPos > 0)
    (void)Dirs.Gps.read(Stream, Base, Dirs.LittleEndian, gpsPos);
  // Without an EXIF directory the block's main directory stands for it.
  const ExifDirectory& exif = Dirs.HasExifIfd ? Dirs.Exif : Dirs.Main;
  if (const uint32_t interopPos = exif.pointer(kInteropIFD); interopPos > 0)
    (void)Dirs.Interop.read(Stream, Base, Dirs.LittleEndian, interopPos);
  return true;
}

// Fills the EXIF group of Temp (a fresh set) from the directories.
void fillParams(const ExifDirectories& Dirs, TIOParams& Temp) {
  readMainTags(Dirs.Main, Temp);
  readExifTags(Dirs.HasExifIfd ? Dirs.Exif : Dirs.Main, Temp);
  if (Dirs.HasExifIfd) Temp.EXIF_HasEXIFData = true;
  readGpsTags(Dirs.Gps, Temp);
  Temp.EXIF_InteropIndex = fromAnsi(Dirs.Interop.text(1));
  Temp.EXIF_InteropVersion = fromAnsi(Dirs.Interop.text(2));
}

// The note of the EXIF directory (tag 37500) parsed into EXIF_MakerNote,
// unless the settings discard notes. Whole holds the block with its TIFF
// header at Base; the note's offsets count from there as they do in a TIFF.
void readMakerNote(const ExifDirectories& Dirs, TStream& Whole, int64_t Base, TIOParams& P) {
  P.EXIF_MakerNote()->Clear();
  const TVXEXIFMakerNotesHandling handling = VXGetGlobalSettings()->EXIFMakerNotesHandling;
  if (handling == vxmhDiscard || !Dirs.HasExifIfd) return;
  const TVXTIFFIFDReader& exif = Dirs.Exif.reader();
  const int32_t entry = exif.FindTAG(kMakerNote);
  if (entry < 0) return;
  const int64_t length = exif.GetDataLengthInBytes(entry);
  if (length <= 4 || length > INT32_MAX) return;
  const int64_t start = Base + exif.GetDataPos(entry);
  if (start + static_cast<int64_t>(length) > Whole.Size()) return;
  Whole.SetPosition(start);
  (void)P.EXIF_MakerNote()->ReadFromStream(&Whole, static_cast<int32_t>(length), Dirs.LittleEndian, Base,
                                           handling == vxmhDecodeOrDiscardRaw);
}

// Decodes the old-style JPEG image of Dir into Bitmap through the JPEG
// codec; Bitmap is left empty when there is none, it cannot be read
// or it is larger than MaxSide / MaxPixels.
void readJpegImage(TStream& Whole, int64_t Base, const ExifDirectory& Dir, TVXBitmap& Bitmap, int32_t MaxSide,
                   int64_t MaxPixels) {
  // A preview that does not decode leaves the image without one; the load
  // goes on.
  ToleratedFailures tolerated;
  Bitmap.FreeImage(true);
  const detail::CodecDescriptor* jpegCodec = detail::findCodec(ioJPEG);
  if (jpegCodec == nullptr || jpegCodec->load == nullptr || Dir.empty()) return;
  const int64_t offset = Dir.integer(kJPEGInterchangeFormat, 0, 0);
  const int64_t length = Dir.integer(kJPEGInterchangeFormatLength, 0, 0);
  const int64_t reach = Whole.Size() - Base;
  if (offset <= 0 || length <= 0 || offset >= reach || length > reach - offset) return;
  TMemoryStream jpeg;
  jpeg.SetSize(length);
  Whole.SetPosition(Base + offset);
  if (Whole.Read(jpeg.Memory(), length) != length) return;

  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, TVXProgressEvent{});
  // The size first, so that a huge image is never decoded.
  jpeg.SetPosition(0);
  detail::CodecLoad head{
      .stream = jpeg, .bitmap = Bitmap, .params = params, .progress = progress, .paramsOnly = true, .metadata = false};
  jpegCodec->load(head);
  if (aborting || params.Width <= 0 || params.Height <= 0 || params.Width > MaxSide || params.Height > MaxSide ||
      static_cast<int64_t>(params.Width) * params.Height > MaxPixels) {
    Bitmap.FreeImage(true);
    return;
  }
  jpeg.SetPosition(0);
  detail::CodecLoad pixels{.stream = jpeg, .bitmap = Bitmap, .params = params, .progress = progress, .metadata = false};
  jpegCodec->load(pixels);
  if (aborting || Bitmap.GetWidth() > MaxSide || Bitmap.GetHeight() > MaxSide) Bitmap.FreeImage(true);
}

// Decodes image Index of the TIFF structure that starts at Base in Whole (a
// directory whose image is not an interchange-format JPEG: strips or tiles)
// through the TIFF codec; Bitmap is left empty when there is none, it cannot
// be read or it is larger than MaxSide / MaxPixels.
void readTiffImage(TStream& Whole, int64_t Base, const ExifDirectory& Dir, int32_t Index, TVXBitmap& Bitmap,
                   int32_t MaxSide, int64_t MaxPixels) {
  ToleratedFailures tolerated;
  Bitmap.FreeImage(true);
  const detail::CodecDescriptor* tiffCodec = detail::findCodec(ioTIFF);
  if (tiffCodec == nullptr || tiffCodec->load == nullptr || Dir.empty()) return;
  if (!Dir.has(kStripOffsets) && !Dir.has(kTileOffsets)) return;
  Whole.Seek(Base, soBeginning);
  TVXBufferedReadStream tiff(&Whole, 65536, true);
  TIOParams params(nullptr);
  params.SetImageIndex(Index);
  bool aborting = false;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, TVXProgressEvent{});
  tiff.SetPosition(0);
  detail::CodecLoad head{
      .stream = tiff, .bitmap = Bitmap, .params = params, .progress = progress, .paramsOnly = true, .metadata = false};
  tiffCodec->load(head);
  if (aborting || params.Width <= 0 || params.Height <= 0 || params.Width > MaxSide || params.Height > MaxSide ||
      static_cast<int64_t>(params.Width) * params.Height > MaxPixels) {
    Bitmap.FreeImage(true);
    return;
  }
  tiff.SetPosition(0);
  detail::CodecLoad pixels{.stream = tiff, .bitmap = Bitmap, .params = params, .progress = progress, .metadata = false};
  tiffCodec->load(pixels);
  if (aborting || Bitmap.GetWidth() > MaxSide || Bitmap.GetHeight() > MaxSide) Bitmap.FreeImage(true);
}

// The image of directory Index: an interchange-format JPEG through the JPEG
// codec, strips or tiles through the TIFF codec.
void readDirectoryImage(TStream& Whole, int64_t Base, const ExifDirectory& Dir, int32_t Index, TVXBitmap& Bitmap,
                        int32_t MaxSide, int64_t MaxPixels) {
  if (Dir.has(kJPEGInterchangeFormat))
    readJpegImage(Whole, Base, Dir, Bitmap, MaxSide, MaxPixels);
  else
    readTiffImage(Whole, Base, Dir, Index, Bitmap, MaxSide, MaxPixels);
}

TVXBitmap& emptyThumbnail(TIOParams& Params) {
  if (Params.EXIF_Bitmap() == nullptr)
    Params.SetEXIF_Bitmap(std::make_unique<TVXBitmap>());
  else
    Params.EXIF_Bitmap()->FreeImage(true);
  return *Params.EXIF_Bitmap();
}

// The XMP packet is stored also when it does not parse: bad metadata is no
// reason to fail a load.
void storeXmp(TIOParams& Params, const std::string& Packet) {
  try {
    Params.SetXMP_Info(Packet);
  } catch (const std::exception&) {
  }
}

// ---- RAW search ---------------------------------------------------------------------------

constexpr int64_t kRawChunk = 0x20000;
// A plausible directory has fewer entries.
constexpr uint32_t kMaxDirectoryEntries = 0x2000;
constexpr int32_t kHeaderScanSpan = 128;

bool readAt(TStream& Stream, int64_t Pos, void* Dest, int64_t Count) {
  if (Pos < 0) return false;
  Stream.Seek(Pos, soBeginning);
  return Stream.Read(Dest, Count) == Count;
}

bool plausibleDirectory(TStream& Stream, int64_t Pos, bool LittleEndian, int64_t StreamSize) {
  uint8_t c[2];
  if (Pos < 0 || Pos + 2 > StreamSize || !readAt(Stream, Pos, c, 2)) return false;
  const uint32_t count = value(c, 2, LittleEndian);
  return count >= 1 && count < kMaxDirectoryEntries;
}

bool acceptHeaderAt(TStream& Stream, int64_t Pos, int64_t StreamSize) {
  uint8_t h[8];
  if (!readAt(Stream, Pos, h, 8)) return false;
  bool little = true;
  uint32_t offset = 0;
  if (!recognisedHeader(h, little, offset) || static_cast<int64_t>(offset) >= StreamSize) return false;
  return plausibleDirectory(Stream, offset, little, StreamSize) ||
         plausibleDirectory(Stream, Pos + offset, little, StreamSize);
}

// The first of the 128 positions from From that holds an accepted header,
// or -1.
int64_t headerScan(TStream& Stream, int64_t From, int64_t StreamSize) {
  for (int64_t pos = From; pos < From + kHeaderScanSpan && pos + 8 <= StreamSize; ++pos)
    if (acceptHeaderAt(Stream, pos, StreamSize)) return pos;
  return -1;
}

int64_t findExifInRaw(TStream& Stream, int64_t Start, int64_t StreamSize) {
  if (const int64_t found = headerScan(Stream, Start, StreamSize); found >= 0) return found;
  int64_t fallback = -1;
  std::vector<uint8_t> chunk(static_cast<std::size_t>(kRawChunk));
  int64_t chunkStart = Start;
  while (chunkStart < StreamSize) {
    // Neighbouring chunks overlap by 5 bytes, so a marker across the seam
    // is seen whole in the later one.
    if (chunkStart > 0) chunkStart -= 5;
    Stream.Seek(chunkStart, soBeginning);
    const int64_t n = Stream.Read(chunk.data(), kRawChunk);
    if (n <= 0) break;
    for (int64_t i = 0; i + 5 <= n && i <= kRawChunk - 6; ++i) {
      const uint8_t* p = chunk.data() + i;
      if (p[0] == 'E' && p[1] == 'x' && p[2] == 'i' && p[3] == 'f' && p[4] == 0) {
        if (const int64_t found = headerScan(Stream, chunkStart + i, StreamSize); found >= 0) return found;
      } else if ((p[0] == 'I' && p[1] == 'I') || (p[0] == 'M' && p[1] == 'M')) {
        uint8_t h[8];
        if (i + 8 <= n)
          std::memcpy(h, p, 8);
        else if (!readAt(Stream, chunkStart + i, h, 8))
          continue;
        bool little = true;
        uint32_t offset = 0;
        if (recognisedHeader(h, little, offset) && static_cast<int64_t>(offset) < StreamSize)
          if (const int64_t found = headerScan(Stream, chunkStart + i, StreamSize); found >= 0) fallback = found;
      }
    }
    if (n < kRawChunk) break;
    chunkStart += n;
  }
  return fallback;
}

}  // namespace

// ---- public routines ----------------------------------------------------------------------

void VXCopyEXIF(TIOParams& Source, TIOParams& Dest, bool CopyBitmap) { Dest.AssignEXIF(Source, CopyBitmap); }

void VXBuildEXIFBlock(TIOParams& Params, std::vector<uint8_t>& Buffer, bool AddHeader) {
  TMemoryStream tiff;
  TMemoryStream scratch;
  bool failed = false;
  const uint8_t header[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
  tiff.WriteBuffer(header, 8);
  DirectoryBuilder main(scratch, failed);
  if (Params.EXIF_HasEXIFData) {
    writeMainTags(Params, main);
    main.addLong(kExifIFD, writeExifIfd(Params, scratch, failed));
    if (!Params.EXIF_GPSVersionID.empty()) main.addLong(kGpsIFD, writeGpsIfd(Params, scratch, failed));
  }
  // The main directory right behind the header; the data gathered in the
  // scratch stream are moved behind it.
  const uint32_t mainPos = main.writeTo(tiff, 0);
  const int64_t dataStart = tiff.Position();
  if (dataStart + scratch.Size() > static_cast<int64_t>(UINT32_MAX)) tooLarge();
  VXTIFFRelocateIFD(&tiff, &scratch, false, dataStart, mainPos);
  tiff.SetPosition(dataStart);
  if (scratch.Size() > 0) tiff.WriteBuffer(scratch.Memory(), scratch.Size());
  if (const uint32_t thumbPos = writeThumbnailIfd(Params, tiff, failed); thumbPos > 0) {
    // The main directory's link names the thumbnail directory.
    uint8_t link[4];
    for (int i = 0; i < 4; ++i) link[i] = static_cast<uint8_t>(thumbPos >> (8 * i));
    tiff.SetPosition(mainPos + 2 + 12 * int64_t{main.count()});
    tiff.WriteBuffer(link, 4);
  }
  if (failed) tooLarge();
  const auto* bytes = static_cast<const uint8_t*>(tiff.Memory());
  Buffer.clear();
  if (AddHeader) Buffer.insert(Buffer.end(), {'E', 'x', 'i', 'f', 0, 0});
  Buffer.insert(Buffer.end(), bytes, bytes + tiff.Size());
}

bool VXIsEXIFMarker(const void* Data, int32_t Len) {
  // The terminator must lie inside the data: a 4-byte "Exif" is not a block.
  if (Data == nullptr || Len < 5) return false;
  return std::memcmp(Data, "Exif", 5) == 0;
}

// The EXIF group of the directories read into Params (EXIF_HasEXIFData set);
// returns Params' thumbnail, emptied for the caller to fill.
static TVXBitmap& takeDirectories(const ExifDirectories& Dirs, TIOParams& Params) {
  TIOParams temp(nullptr);
  fillParams(Dirs, temp);
  TVXBitmap& thumbnail = emptyThumbnail(Params);
  VXCopyEXIF(temp, Params, false);
  Params.EXIF_HasEXIFData = true;
  return thumbnail;
}

bool VXLoadEXIFFromBuffer(TIOParams& Params, const void* Buffer, int32_t Length, bool HasHeader) {
  if (Buffer == nullptr || Length <= 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  std::size_t length = static_cast<std::size_t>(Length);
  if (HasHeader) {
    if (!VXIsEXIFMarker(Buffer, Length) || Length < 6) return false;
    bytes += 6;
    length -= 6;
  }
  TVXMemStream tiff(bytes, static_cast<int64_t>(length));
  ExifDirectories dirs;
  if (!readDirectories(tiff, 0, dirs)) return false;

  TVXBitmap& thumbnail = takeDirectories(dirs, Params);
  readMakerNote(dirs, tiff, 0, Params);

  ExifDirectory second;
  if (second.read(tiff, 0, dirs.LittleEndian, dirs.FirstIfd, 1))
    readDirectoryImage(tiff, 0, second, 1, thumbnail, kMaxThumbnailSide,
                       static_cast<int64_t>(kMaxThumbnailSide) * kMaxThumbnailSide);
  VXApplyOrientation(thumbnail, Params.TIFF_Orientation());
  return true;
}

bool VXLoadEXIFFromTIFFStream(TStream* Stream, TIOParams& Params, bool ReadXMP) {
  if (Stream == nullptr) return false;
  const int64_t start = Stream->Position();
  struct Restore {
    TStream& s;
    int64_t pos;
    ~Restore() { s.Seek(pos, soBeginning); }
  } restore{*Stream, start};

  ExifDirectories dirs;
  if (!readDirectories(*Stream, start, dirs)) return false;

  TVXBitmap& thumbnail = takeDirectories(dirs, Params);
  readMakerNote(dirs, *Stream, start, Params);
  if (ReadXMP) {
    const TVXTIFFIFDReader& main = dirs.Main.reader();
    const int32_t xmp = main.FindTAG(kXMP);
    std::string packet;
    if (xmp >= 0 && (main.GetDataType(xmp) == kTypeByte || main.GetDataType(xmp) == kTypeUndefined)) {
      const std::vector<uint8_t> bytes = dirs.Main.bytes(kXMP);
      packet.assign(bytes.begin(), bytes.end());
    }
    storeXmp(Params, packet);
  }

  TVXBitmap a;
  TVXBitmap b;
  readDirectoryImage(*Stream, start, dirs.Main, 0, a, kMaxRawImageSide, kMaxRawImagePixels);
  ExifDirectory second;
  if (second.read(*Stream, start, dirs.LittleEndian, dirs.FirstIfd, 1))
    readDirectoryImage(*Stream, start, second, 1, b, kMaxRawImageSide, kMaxRawImagePixels);
  // The narrower image that is not all black; none when both are as wide.
  if (!a.IsEmpty() && (b.IsEmpty() || a.GetWidth() < b.GetWidth()) && !a.IsAllBlack())
    thumbnail.Assign(&a);
  else if (!b.IsEmpty() && (a.IsEmpty() || b.GetWidth() < a.GetWidth()) && !b.IsAllBlack())
    thumbnail.Assign(&b);
  return true;
}

bool loadEXIFOfTIFFPage(TStream& Stream, int64_t Base, int32_t Page, TIOParams& Params, bool& HasExifDirectory) {
  HasExifDirectory = false;
  if (Page < 0) return false;
  const int64_t start = Stream.Position();
  struct Restore {
    TStream& s;
    int64_t pos;
    ~Restore() { s.Seek(pos, soBeginning); }
  } restore{Stream, start};
  try {
    ExifDirectories dirs;
    if (!readDirectories(Stream, Base, dirs, Page)) return false;
    TIOParams temp(nullptr);
    fillParams(dirs, temp);
    VXCopyEXIF(temp, Params, false);
    // XP texts or a rating a page holds without an EXIF directory are EXIF
    // data too: a save of the page writes them again instead of dropping
    // them.
    const bool xpFields = !temp.EXIF_XPTitle.empty() || !temp.EXIF_XPComment.empty() ||
                          !temp.EXIF_XPAuthor.empty() || !temp.EXIF_XPKeywords.empty() ||
                          !temp.EXIF_XPSubject.empty() || temp.EXIF_XPRating != 0;
    Params.EXIF_HasEXIFData = dirs.HasExifIfd || xpFields;
    readMakerNote(dirs, Stream, Base, Params);
    HasExifDirectory = dirs.HasExifIfd;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int64_t VXFindEXIFInRawStream(TStream* Stream) {
  if (Stream == nullptr) return -1;
  const int64_t start = Stream->Position();
  const int64_t size = Stream->Size();
  int64_t result = -1;
  try {
    result = findExifInRaw(*Stream, start, size);
  } catch (const std::exception&) {
    result = -1;
  }
  Stream->Seek(start, soBeginning);
  return result;
}

}  // namespace varnexa
