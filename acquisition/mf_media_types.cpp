/*
 * Stores typed media attributes, translates Media Foundation media types to and from dictionaries,
 * and turns locked sample buffers into 24-bit bitmaps. The name tables and packed 64-bit helpers
 * at the top serve both translation directions, and the size and stride functions are shared by
 * the dictionary code and the decoding code. A received sample takes its stream type from the
 * media type at construction; decoding then resolves subtype name, frame size and stride, locks
 * the buffer and hands it to the first decoder in a shared list whose subtype name matches. The
 * decoders check the buffer length against the frame geometry before converting.
 */
#include "acquisition/mf_media_types.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "bitmap/bitmap.h"
#include "bitmap/video_frames.h"
#include "foundation/dictionary.h"
#include "foundation/number_texts.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace {

// Pairs a major type's text with its GUID; one table of these is searched by id in MajorTypeToStr
// and by name in StrToMajorType.
struct MfmtMajorName {
  const char* name;
  TGUID id;
};

// In the order they are tested.
const MfmtMajorName kMfmtMajorNames[] = {
    {"Audio", MFMediaType_Audio},     {"Video", MFMediaType_Video},   {"Protected", MFMediaType_Protected},
    {"SAMI", MFMediaType_SAMI},       {"Script", MFMediaType_Script}, {"Image", MFMediaType_Image},
    {"HTML", MFMediaType_HTML},       {"Binary", MFMediaType_Binary}, {"FileTransfer", MFMediaType_FileTransfer}};

// Pairs a name with a 32-bit code. For subtypes the code is the D1 field of the GUID; for
// interlacing and lighting it is the attribute value itself.
struct MfmtCodeName {
  const char* name;
  uint32_t code;
};

// Video format codes and audio format tags share this one table because the lookup compares D1
// alone. The first match wins, so a new entry needs a code and a name that are not yet listed.
const MfmtCodeName kMfmtSubTypeNames[] = {
    {"RGB8", 41},       {"RGB555", 24},   {"RGB565", 23},    {"RGB24", 20},     {"RGB32", 22},
    {"ARGB32", 21},     {"PCM", 1},       {"Float", 3},      {"DTS", 8},        {"Dolby_AC3_SPDIF", 146},
    {"DRM", 9},         {"WMAudioV8", 353}, {"WMAudioV9", 354}, {"WMAudio_Lossless", 355}, {"WMASPDIF", 356},
    {"MSP1", 10},       {"MP3", 85},      {"MPEG", 80},      {"AAC", 5648},     {"ADTS", 5632}};

const MfmtCodeName kMfmtInterlaceNames[] = {{"Progressive", 2},
                                            {"FieldInterleavedUpperFirst", 3},
                                            {"FieldInterleavedLowerFirst", 4},
                                            {"FieldSingleUpper", 5},
                                            {"FieldSingleLower", 6},
                                            {"MixedInterlaceOrProgressive", 7}};

const MfmtCodeName kMfmtLightingNames[] = {{"Bright", 1}, {"Office", 2}, {"Dim", 3}, {"Dark", 4}};

// Linear search from code to name; the array reference lets N be deduced, so tables can grow
// without a separate length. Unlisted codes give Other, which must not be null because it is
// converted to std::string.
template <size_t N>
std::string mfmtNameOf(const MfmtCodeName (&Table)[N], uint32_t Code, const char* Other) {
  for (const MfmtCodeName& entry : Table)
    if (entry.code == Code) return entry.name;
  return Other;
}

// The reverse search compares whole names and is case-sensitive. An unlisted name gives 0, a code
// no table passed here contains, so "Unknown" read back from a dictionary becomes 0.
template <size_t N>
uint32_t mfmtCodeOf(const MfmtCodeName (&Table)[N], const std::string& Name) {
  for (const MfmtCodeName& entry : Table)
    if (Name == entry.name) return entry.code;
  return 0;
}

// Compares everything except D1, which carries the format code. A GUID that fails this test has no
// meaningful code in D1, so callers must check before using it.
bool mfmtHasBase(const TGUID& Id) {
  return Id.D2 == MFVideoFormat_Base.D2 && Id.D3 == MFVideoFormat_Base.D3 &&
         std::memcmp(Id.D4, MFVideoFormat_Base.D4, sizeof(Id.D4)) == 0;
}

// The numerator sits in the high half and the denominator in the low half: 30000 and 1001 give
// about 29.97. A zero denominator yields 0.0 instead of infinity or NaN.
double mfmtRatio(uint64_t Packed) {
  const auto numerator = static_cast<uint32_t>(Packed >> 32);
  const auto denominator = static_cast<uint32_t>(Packed & 0xFFFFFFFFu);
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
}

// High is widened before the shift, since shifting a 32-bit value by 32 is undefined. Frame size,
// frame rate and pixel aspect ratio are all built with this layout.
uint64_t mfmtPack(uint32_t High, uint32_t Low) { return (static_cast<uint64_t>(High) << 32) | Low; }

// A dictionary number as the unsigned 32-bit attribute it stands for.
uint32_t mfmtUnsigned(double Value) {
  // Written as a negated comparison so that NaN also lands here, together with zero and negative
  // numbers.
  if (!(Value > 0)) return 0;
  // Saturating first keeps the rounded result within 32 bits. Below the limit, halves round away
  // from zero, so 2.5 becomes 3.
  if (Value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::llround(Value));
}

}  // namespace

// ---- attribute store -------------------------------------------------------------------------

bool VX_IMFAttributes::GetUINT32(TVXMFAttributeKey Key, uint32_t& Value) const {
  // The stored type must match exactly: a key held as a 64-bit number or a double is reported as
  // absent, not converted. On failure Value keeps what the caller had in it; the other getters
  // follow the same rule.
  auto it = fItems.find(Key);
  if (it == fItems.end() || !std::holds_alternative<uint32_t>(it->second)) return false;
  Value = std::get<uint32_t>(it->second);
  return true;
}

bool VX_IMFAttributes::GetUINT64(TVXMFAttributeKey Key, uint64_t& Value) const {
  auto it = fItems.find(Key);
  if (it == fItems.end() || !std::holds_alternative<uint64_t>(it->second)) return false;
  Value = std::get<uint64_t>(it->second);
  return true;
}

bool VX_IMFAttributes::GetDouble(TVXMFAttributeKey Key, double& Value) const {
  auto it = fItems.find(Key);
  if (it == fItems.end() || !std::holds_alternative<double>(it->second)) return false;
  Value = std::get<double>(it->second);
  return true;
}

bool VX_IMFAttributes::GetGUID(TVXMFAttributeKey Key, TGUID& Value) const {
  auto it = fItems.find(Key);
  if (it == fItems.end() || !std::holds_alternative<TGUID>(it->second)) return false;
  Value = std::get<TGUID>(it->second);
  return true;
}

bool VX_IMFMediaBuffer::Lock(uint8_t*& Data, uint32_t& MaxLength, uint32_t& CurrentLength) {
  // The lock does not nest: while the flag is set, a further call fails and leaves the output
  // arguments untouched.
  if (fLocked) return false;
  fLocked = true;
  Data = fData.data();
  // Both lengths report the full size of the stored bytes. Data points into the buffer's own
  // storage, so it is borrowed and must not be freed by the caller.
  MaxLength = CurrentLength = static_cast<uint32_t>(fData.size());
  return true;
}

// ---- names -----------------------------------------------------------------------------------

std::string MajorTypeToStr(const TGUID& MajorType) {
  for (const MfmtMajorName& entry : kMfmtMajorNames)
    if (entry.id == MajorType) return entry.name;
  return "Unknown";
}

// Names must match the table exactly, including case. Anything else, including the "Unknown" that
// MajorTypeToStr produces, gives MFMediaType_Default.
TGUID StrToMajorType(const std::string& Name) {
  for (const MfmtMajorName& entry : kMfmtMajorNames)
    if (Name == entry.name) return entry.id;
  return MFMediaType_Default;
}

std::string SubTypeToStr(const TGUID& SubType) {
  // Without the common base the subtype has no name here and the result is empty, which differs
  // from the "Unknown" used for major types.
  if (!mfmtHasBase(SubType)) return {};
  for (const MfmtCodeName& entry : kMfmtSubTypeNames)
    if (entry.code == SubType.D1) return entry.name;
  // Codes outside the table are read as four characters, lowest byte first: 0x32595559 becomes
  // "YUY2". The text is always four characters long, so zero bytes in the code stay in it as NUL
  // characters.
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>((SubType.D1 >> (8 * i)) & 0xFF);
  return text;
}

TGUID StrToSubType(const std::string& Name) {
  TGUID id = MFVideoFormat_Base;
  // Table names are tried before the character packing; otherwise "RGB24" would be packed from its
  // first four letters instead of giving code 20.
  for (const MfmtCodeName& entry : kMfmtSubTypeNames)
    if (Name == entry.name) {
      id.D1 = entry.code;
      return id;
    }
  uint32_t code = 0;
  // Packs at most four characters, the first into the lowest byte, mirroring SubTypeToStr. A
  // shorter name leaves the upper bytes zero: "L8" gives 0x0000384C. The uint8_t cast stops
  // characters above 127 from sign-extending over the other bytes.
  for (size_t i = 0; i < 4 && i < Name.size(); ++i) code |= static_cast<uint32_t>(static_cast<uint8_t>(Name[i])) << (8 * i);
  id.D1 = code;
  return id;
}

std::string InterlaceModeToStr(uint32_t Mode) { return mfmtNameOf(kMfmtInterlaceNames, Mode, "Unknown"); }
uint32_t StrToInterlaceMode(const std::string& Name) { return mfmtCodeOf(kMfmtInterlaceNames, Name); }
std::string VideoLightingToStr(uint32_t Lighting) { return mfmtNameOf(kMfmtLightingNames, Lighting, "Unknown"); }
uint32_t StrToVideoLighting(const std::string& Name) { return mfmtCodeOf(kMfmtLightingNames, Name); }

std::string SourceContentHintToStr(uint32_t Hint) {
  switch (Hint) {
    case 0: return "None";
    case 1: return "16:9";
    case 2: return "2.35:1";
    default: return {};
  }
}

std::string GetMajorTypeName(const VX_IMFMediaType* MediaType) {
  TGUID major;
  // A missing media type or major type gives an empty string, while a major type that is present
  // but unlisted gives "Unknown".
  if (MediaType == nullptr || !MediaType->GetGUID(MF_MT_MAJOR_TYPE, major)) return {};
  return MajorTypeToStr(major);
}

bool GetFrameSize(const VX_IMFMediaType* MediaType, uint32_t& Width, uint32_t& Height) {
  uint64_t packed = 0;
  if (MediaType == nullptr || !MediaType->GetUINT64(MF_MT_FRAME_SIZE, packed)) {
    // The outputs are cleared on failure, so callers that ignore the result still work with a
    // defined 0 x 0 size.
    Width = Height = 0;
    return false;
  }
  Width = static_cast<uint32_t>(packed >> 32);
  Height = static_cast<uint32_t>(packed & 0xFFFFFFFFu);
  return true;
}

int32_t MFGetStrideForBitmapInfoHeader(uint32_t Format, uint32_t Width) {
  // The arithmetic runs in 64 bits because a large width times four would overflow 32 bits before
  // the range check at the end.
  const int64_t w = Width;
  int64_t stride = 0;
  switch (Format) {
    // RGB rows are rounded up to a multiple of four bytes. An RGB24 row of 5 pixels holds 15
    // bytes, and (15 + 3) / 4 * 4 gives 16. Four-byte pixels are aligned already.
    case 41: stride = (w + 3) / 4 * 4; break;                      // RGB8
    case 23: case 24: stride = (w * 2 + 3) / 4 * 4; break;         // RGB565, RGB555
    case 20: stride = (w * 3 + 3) / 4 * 4; break;                  // RGB24
    case 21: case 22: stride = w * 4; break;                       // ARGB32, RGB32
    default:
      // YUY2 and UYVY average two bytes per pixel. For the planar formats the stride is that of
      // the luma plane, one byte per pixel.
      if (Format == detail::fourCC('Y', 'U', 'Y', '2') || Format == detail::fourCC('U', 'Y', 'V', 'Y'))
        stride = w * 2;
      else if (Format == detail::fourCC('N', 'V', '1', '2') || Format == detail::fourCC('I', '4', '2', '0') ||
               Format == detail::fourCC('Y', 'V', '1', '2'))
        stride = w;
      break;
  }
  // Zero covers both an unknown format and a stride too large for int32_t; DecodeSample treats it
  // as a reason to stop.
  return stride > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(stride);
}

int32_t GetDefaultStride(const VX_IMFMediaType* MediaType, const TGUID& SubType, uint32_t Width) {
  uint32_t stride = 0;
  // A stored stride wins over the computed one. The attribute is unsigned but carries a signed
  // number: 4294965376 is read as -1920, meaning the rows run bottom-up. The computed fallback is
  // never negative.
  if (MediaType != nullptr && MediaType->GetUINT32(MF_MT_DEFAULT_STRIDE, stride)) return static_cast<int32_t>(stride);
  if (!mfmtHasBase(SubType)) return 0;
  return MFGetStrideForBitmapInfoHeader(SubType.D1, Width);
}

// ---- dictionaries ----------------------------------------------------------------------------

TVXDictionary* MediaTypeToDictionary(const VX_IMFMediaType* MediaType) {
  // The unique_ptr frees the dictionary if an insert throws; release() then passes ownership to
  // the caller. A media type that is null or lacks a major type gives an empty dictionary, not a
  // null pointer.
  auto dictionary = std::make_unique<TVXDictionary>(103, false);
  TGUID major;
  if (MediaType == nullptr || !MediaType->GetGUID(MF_MT_MAJOR_TYPE, major)) return dictionary.release();
  dictionary->Insert("MajorType", MajorTypeToStr(major));
  TGUID sub = MFMediaType_Default;
  uint32_t u = 0;
  uint64_t packed = 0;
  double real = 0;
  const bool hasSub = MediaType->GetGUID(MF_MT_SUBTYPE, sub);
  if (hasSub) dictionary->Insert("SubType", SubTypeToStr(sub));
  // An attribute that is absent or of another type adds no key, so a reader can tell "not stated"
  // from zero. Reusing u, packed and real is fine because each is read only after its getter
  // succeeded.
  if (MediaType->GetUINT32(MF_MT_COMPRESSED, u)) dictionary->Insert("Compressed", u != 0);
  if (MediaType->GetUINT32(MF_MT_AVG_BITRATE, u)) dictionary->Insert("AvgBitrate", static_cast<double>(u));
  uint32_t width = 0;
  uint32_t height = 0;
  if (GetFrameSize(MediaType, width, height)) {
    dictionary->Insert("FrameWidth", static_cast<double>(width));
    dictionary->Insert("FrameHeight", static_cast<double>(height));
  }
  // Without a subtype the stride has no format to come from: 0 unless the
  // media type states it.
  dictionary->Insert("DefaultStride", GetDefaultStride(MediaType, hasSub ? sub : TGUID{}, width));
  if (MediaType->GetUINT64(MF_MT_FRAME_RATE, packed)) dictionary->Insert("FrameRate", mfmtRatio(packed));
  if (MediaType->GetUINT64(MF_MT_FRAME_RATE_RANGE_MAX, packed)) dictionary->Insert("FrameRateMax", mfmtRatio(packed));
  if (MediaType->GetUINT64(MF_MT_FRAME_RATE_RANGE_MIN, packed)) dictionary->Insert("FrameRateMin", mfmtRatio(packed));
  if (MediaType->GetUINT32(MF_MT_INTERLACE_MODE, u)) dictionary->Insert("InterlaceMode", InterlaceModeToStr(u));
  if (MediaType->GetUINT32(MF_MT_VIDEO_LIGHTING, u)) dictionary->Insert("VideoLighting", VideoLightingToStr(u));
  if (MediaType->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, u))
    dictionary->Insert("AudioBitsPerSample", static_cast<double>(u));
  if (MediaType->GetDouble(MF_MT_AUDIO_FLOAT_SAMPLES_PER_SECOND, real))
    dictionary->Insert("AudioFloatSamplesPerSecond", real);
  if (MediaType->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, u)) dictionary->Insert("AudioNumChannels", static_cast<double>(u));
  if (MediaType->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, u))
    dictionary->Insert("AudioSamplesPerSecond", static_cast<double>(u));
  if (MediaType->GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, u))
    dictionary->Insert("AudioBlockAlignment", static_cast<double>(u));
  if (MediaType->GetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, u)) dictionary->Insert("AllSamplesIndependent", u != 0);
  if (MediaType->GetUINT32(MF_MT_AUDIO_PREFER_WAVEFORMATEX, u)) dictionary->Insert("AudioPreferWaveFormatEx", u != 0);
  if (MediaType->GetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, u))
    dictionary->Insert("AudioAvgBytesPerSecond", static_cast<double>(u));
  if (MediaType->GetUINT32(MF_MT_VIDEO_ROTATION, u)) dictionary->Insert("VideoRotation", static_cast<double>(u));
  // Kept as text such as "4:3" rather than as a quotient, so both integers survive exactly and can
  // be parsed back.
  if (MediaType->GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, packed))
    dictionary->Insert("PixelAspectRatio", std::to_string(packed >> 32) + ":" + std::to_string(packed & 0xFFFFFFFFu));
  if (MediaType->GetUINT32(MF_MT_SOURCE_CONTENT_HINT, u))
    dictionary->Insert("SourceContentHint", SourceContentHintToStr(u));
  return dictionary.release();
}

void DictionaryToMediaType(TVXDictionary* Dictionary, TVXMFMediaTypeRef& MediaType) {
  // The caller's reference is replaced before anything is read, so a null dictionary yields a new,
  // empty media type and never the previous one.
  MediaType = std::make_shared<VX_IMFMediaType>();
  if (Dictionary == nullptr) return;
  TVXDictionary& d = *Dictionary;
  auto has = [&](const char* Key) { return d.HasKey(Key, true); };
  if (has("MajorType")) MediaType->SetGUID(MF_MT_MAJOR_TYPE, StrToMajorType(d.GetString("MajorType", true)));
  if (has("SubType")) MediaType->SetGUID(MF_MT_SUBTYPE, StrToSubType(d.GetString("SubType", true)));
  if (has("Compressed")) MediaType->SetUINT32(MF_MT_COMPRESSED, d.GetBoolean("Compressed", true) ? 1 : 0);
  if (has("FrameRate")) {
    int32_t numerator = 0;
    int32_t denominator = 1;
    // The dictionary holds the rate as one double, while the attribute needs two integers, so a
    // fraction is sought within the given tolerance.
    VXFloatToRational(numerator, denominator, d.GetDouble("FrameRate", true), 5E-9);
    MediaType->SetUINT64(MF_MT_FRAME_RATE,
                         mfmtPack(static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)));
  }
  // Both sizes must be present because they share one 64-bit attribute; with just one of them no
  // frame size is set.
  if (has("FrameWidth") && has("FrameHeight"))
    MediaType->SetUINT64(MF_MT_FRAME_SIZE, mfmtPack(mfmtUnsigned(d.GetDouble("FrameWidth", true)),
                                                    mfmtUnsigned(d.GetDouble("FrameHeight", true))));
  if (has("InterlaceMode"))
    MediaType->SetUINT32(MF_MT_INTERLACE_MODE, StrToInterlaceMode(d.GetString("InterlaceMode", true)));
  if (has("VideoLighting"))
    MediaType->SetUINT32(MF_MT_VIDEO_LIGHTING, StrToVideoLighting(d.GetString("VideoLighting", true)));
  // Plain unsigned attributes share one loop and the clamping in mfmtUnsigned. Another attribute
  // of that kind needs just a new pair here.
  const std::pair<const char*, TVXMFAttributeKey> numbers[] = {
      {"AudioBitsPerSample", MF_MT_AUDIO_BITS_PER_SAMPLE},
      {"AudioNumChannels", MF_MT_AUDIO_NUM_CHANNELS},
      {"AudioSamplesPerSecond", MF_MT_AUDIO_SAMPLES_PER_SECOND},
      {"AudioBlockAlignment", MF_MT_AUDIO_BLOCK_ALIGNMENT},
      {"AudioAvgBytesPerSecond", MF_MT_AUDIO_AVG_BYTES_PER_SECOND},
      {"VideoRotation", MF_MT_VIDEO_ROTATION}};
  for (const auto& [key, attribute] : numbers)
    if (has(key)) MediaType->SetUINT32(attribute, mfmtUnsigned(d.GetDouble(key, true)));
  if (has("AllSamplesIndependent"))
    MediaType->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, d.GetBoolean("AllSamplesIndependent", true) ? 1 : 0);
  if (has("AudioPreferWaveFormatEx"))
    MediaType->SetUINT32(MF_MT_AUDIO_PREFER_WAVEFORMATEX, d.GetBoolean("AudioPreferWaveFormatEx", true) ? 1 : 0);
  if (has("PixelAspectRatio")) {
    const std::string text = d.GetString("PixelAspectRatio", true);
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
      // Text that is not a number falls back to 0, and a zero on either side leaves the attribute
      // unset. "4:3" is stored as 4 in the high half and 3 in the low half.
      const int32_t numerator = StrToIntDef(std::string_view(text).substr(0, colon), 0);
      const int32_t denominator = StrToIntDef(std::string_view(text).substr(colon + 1), 0);
      if (numerator != 0 && denominator != 0)
        MediaType->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO,
                             mfmtPack(static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)));
    }
  }
}

// ---- decoders --------------------------------------------------------------------------------

namespace {

// The frame needs |Stride| x Height bytes (the last row only its pixels);
// checked before the bitmap is touched.
bool mfmtFits(uint32_t Height, int32_t Stride, int64_t RowBytes, uint32_t BufferLen) {
  // Widened before abs because the magnitude of the smallest int32_t does not fit in 32 bits.
  const int64_t step = std::abs(static_cast<int64_t>(Stride));
  if (Height == 0 || step < RowBytes) return false;
  // Two RGB24 rows of 5 pixels at stride 16 need 16 * 1 + 15 = 31 bytes, so missing padding after
  // the last row is accepted. Height 0 was refused above, which keeps Height - 1 from going
  // negative.
  return step * (static_cast<int64_t>(Height) - 1) + RowBytes <= static_cast<int64_t>(BufferLen);
}

bool mfmtAllocate(TVXBitmap* Bitmap, uint32_t Width, uint32_t Height) {
  // The bitmap takes signed sizes, so anything above 0x7FFFFFFF is refused before the casts could
  // turn it negative.
  if (Bitmap == nullptr || Width == 0 || Height == 0 || Width > 0x7FFFFFFF || Height > 0x7FFFFFFF) return false;
  return Bitmap->Allocate(static_cast<int32_t>(Width), static_cast<int32_t>(Height), vx24RGB);
}

bool mfmtRowCopy(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                 TVXBitmap* DestBitmap, int32_t BytesPerPixel) {
  const int64_t rowBytes = static_cast<int64_t>(Width) * BytesPerPixel;
  // All checks on the source come before the allocation, so a short buffer leaves the destination
  // bitmap as it was.
  if (Buffer == nullptr || !mfmtFits(Height, Stride, rowBytes, BufferLen)) return false;
  if (!mfmtAllocate(DestBitmap, Width, Height)) return false;
  const int64_t step = std::abs(static_cast<int64_t>(Stride));
  for (uint32_t r = 0; r < Height; ++r) {
    const uint8_t* in = Buffer + step * r;
    const int32_t row = Stride >= 0 ? static_cast<int32_t>(r) : static_cast<int32_t>(Height - 1 - r);
    auto* out = static_cast<uint8_t*>(DestBitmap->GetScanLine(row));
    if (BytesPerPixel == 3) {
      std::memcpy(out, in, static_cast<size_t>(Width) * 3);
    } else {
      // Four-byte pixels keep their first three bytes and drop the fourth. Since in and out are
      // advanced here, both are recomputed for each row.
      for (uint32_t x = 0; x < Width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
    }
  }
  DestBitmap->Changed();
  return true;
}

// The YUV decoders read tight rows; a frame whose stride is wider is packed
// tight first.
template <class Convert>
bool mfmtYuv(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
             TVXBitmap* DestBitmap, int64_t Needed, Convert&& Run) {
  // Run receives the bitmap to fill and whether the rows are top-down, which is the sign of
  // Stride; zero has no direction and is refused. DestBitmap is not tested here, so callers must
  // rule out null first.
  if (Buffer == nullptr || Stride == 0 || static_cast<int64_t>(BufferLen) < Needed) return false;
  // Conversion goes into a local bitmap, and the destination is assigned after success, so a
  // failed conversion does not leave a half-written picture behind.
  TVXBitmap frame;
  if (!mfmtAllocate(&frame, Width, Height)) return false;
  if (!Run(frame, Stride > 0)) return false;
  DestBitmap->Assign(&frame);
  return true;
}

}  // namespace

bool TVXMediaFoundationVideoSampleDecoder_YUY2::Decode(uint32_t Width, uint32_t Height, int32_t Stride,
                                                        const uint8_t* Buffer, uint32_t BufferLen,
                                                        TVXBitmap* DestBitmap) {
  // Two neighbouring pixels share four bytes, so a row of 640 pixels takes 1280 bytes.
  const int64_t rowBytes = static_cast<int64_t>(Width) / 2 * 4;
  if (DestBitmap == nullptr || !mfmtFits(Height, Stride, rowBytes, BufferLen)) return false;
  std::vector<uint8_t> tight;
  const uint8_t* data = Buffer;
  const int64_t step = std::abs(static_cast<int64_t>(Stride));
  // Padded rows are copied together without their padding: at stride 1536 and width 640, 1280
  // bytes are kept from each row. The vector lives until the end of the method because data points
  // into it during conversion.
  if (step != rowBytes) {
    tight.resize(static_cast<size_t>(rowBytes * Height));
    for (uint32_t r = 0; r < Height; ++r) std::memcpy(&tight[rowBytes * r], Buffer + step * r, rowBytes);
    data = tight.data();
  }
  // BufferLen still describes the original buffer, but the length test stays valid: mfmtFits has
  // shown that it covers at least rowBytes * Height bytes.
  return mfmtYuv(Width, Height, Stride, data, BufferLen, DestBitmap, rowBytes * Height,
                 [&](TVXBitmap& Frame, bool TopDown) { return VXYUY2ToRGB(data, rowBytes * Height, Frame, TopDown); });
}

bool TVXMediaFoundationVideoSampleDecoder_RGB24::Decode(uint32_t Width, uint32_t Height, int32_t Stride,
                                                         const uint8_t* Buffer, uint32_t BufferLen,
                                                         TVXBitmap* DestBitmap) {
  return mfmtRowCopy(Width, Height, Stride, Buffer, BufferLen, DestBitmap, 3);
}

bool TVXMediaFoundationVideoSampleDecoder_RGB32::Decode(uint32_t Width, uint32_t Height, int32_t Stride,
                                                         const uint8_t* Buffer, uint32_t BufferLen,
                                                         TVXBitmap* DestBitmap) {
  return mfmtRowCopy(Width, Height, Stride, Buffer, BufferLen, DestBitmap, 4);
}

bool TVXMediaFoundationVideoSampleDecoder_I420::Decode(uint32_t Width, uint32_t Height, int32_t Stride,
                                                        const uint8_t* Buffer, uint32_t BufferLen,
                                                        TVXBitmap* DestBitmap) {
  // Tight planes: Y of width x height, then U and V of a quarter each.
  const int64_t w = Width;
  const int64_t h = Height;
  // A 640 x 480 frame needs 307200 bytes of Y and twice 320 * 240 for U and V, 460800 in all.
  const int64_t needed = w * h + 2 * (w / 2) * (h / 2);
  if (DestBitmap == nullptr) return false;
  return mfmtYuv(Width, Height, Stride, Buffer, BufferLen, DestBitmap, needed,
                 [&](TVXBitmap& Frame, bool TopDown) { return VXI420ToRGB(Buffer, BufferLen, Frame, TopDown); });
}

bool TVXMediaFoundationVideoSampleDecoder_NV12::Decode(uint32_t Width, uint32_t Height, int32_t Stride,
                                                        const uint8_t* Buffer, uint32_t BufferLen,
                                                        TVXBitmap* DestBitmap) {
  const int64_t step = std::abs(static_cast<int64_t>(Stride));
  // The interleaved chroma plane has half as many rows but the same row step as the Y plane. With
  // step 704 and height 480 that is 337920 + 168960 = 506880 bytes. Padding is not removed; the
  // step is passed to the converter instead.
  const int64_t needed = step * Height + step * (Height / 2);
  if (DestBitmap == nullptr || step < Width) return false;
  return mfmtYuv(Width, Height, Stride, Buffer, BufferLen, DestBitmap, needed, [&](TVXBitmap& Frame, bool TopDown) {
    return VXNV12ToRGB(Buffer, BufferLen, Frame, TopDown, static_cast<int32_t>(step));
  });
}

TObjectList* VXMFDecoders() {
  static std::once_flag made;
  static TObjectList decoders(true);
  // call_once makes sure that threads decoding at the same time fill the list a single time. The
  // list is static, so callers borrow the pointer and must not delete it.
  std::call_once(made, [] {
    decoders.Add(new TVXMediaFoundationVideoSampleDecoder_YUY2);
    decoders.Add(new TVXMediaFoundationVideoSampleDecoder_RGB24);
    decoders.Add(new TVXMediaFoundationVideoSampleDecoder_RGB32);
    decoders.Add(new TVXMediaFoundationVideoSampleDecoder_I420);
    decoders.Add(new TVXMediaFoundationVideoSampleDecoder_NV12);
  });
  return &decoders;
}

// ---- received samples ------------------------------------------------------------------------

TVXMFReceivedSample::TVXMFReceivedSample(TVXMFSampleRef sample, uint32_t streamIndex, uint32_t streamFlags,
                                         int64_t timeStamp, TVXMFMediaTypeRef mediaType)
    : Sample(std::move(sample)),
      StreamIndex(streamIndex),
      StreamFlags(streamFlags),
      TimeStamp(timeStamp),
      MediaType(std::move(mediaType)),
      StreamType(GetMajorTypeName(MediaType.get())) {}

bool TVXMFReceivedSample::DecodeSample(TVXBitmap* destBitmap) {
  // StreamType was derived from the media type in the constructor, so audio samples and samples
  // without a media type stop here.
  if (StreamType != "Video" || Sample == nullptr || MediaType == nullptr) return false;
  std::shared_ptr<VX_IMFMediaBuffer> buffer = Sample->ConvertToContiguousBuffer();
  if (buffer == nullptr) return false;
  TGUID sub;
  if (!MediaType->GetGUID(MF_MT_SUBTYPE, sub)) return false;
  const std::string subName = SubTypeToStr(sub);
  uint32_t width = 0;
  uint32_t height = 0;
  (void)GetFrameSize(MediaType.get(), width, height);
  // A missing frame size has left width and height at 0. The computed stride is then 0 and
  // decoding ends; if a stride is stored, the decoders themselves refuse the empty size.
  const int32_t stride = GetDefaultStride(MediaType.get(), sub, width);
  if (stride == 0) return false;
  uint8_t* data = nullptr;
  uint32_t maxLength = 0;
  uint32_t currentLength = 0;
  // The checks that can return early come before the lock. From here on the code leaves the loop
  // with break instead of return, so that Unlock is reached and the buffer can be locked again.
  if (!buffer->Lock(data, maxLength, currentLength)) return false;
  bool result = false;
  TObjectList* decoders = VXMFDecoders();
  for (int32_t i = 0; i < decoders->Count(); ++i) {
    auto* decoder = static_cast<TVXMediaFoundationVideoSampleDecoder*>(decoders->Items(i));
    // Matching is by the text from SubTypeToStr, so a decoder's subtype name must be spelled as
    // that function spells it. If none matches, result stays false.
    if (decoder->GetSubType() == subName) {
      result = decoder->Decode(width, height, stride, data, currentLength, destBitmap);
      break;
    }
  }
  // The decoders read straight from the locked memory, so the buffer is released after the
  // conversion has finished.
  buffer->Unlock();
  return result;
}

}  // namespace varnexa
