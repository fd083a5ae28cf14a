#pragma once
// The capture reader's media types and samples, and their two translations:
// a media type to and from a key/value dictionary (also JSON text), and a
// received video sample to a bitmap through one decoder per pixel layout.
//
// The media objects are our own small classes in the shape the reader's
// callers know: a media type is an attribute store (attribute key -> 32-bit,
// 64-bit, real, identity or text value), a sample carries one contiguous
// buffer that is locked to be read. They are shared (reference counted)
// between the reader, its notifications and the application.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXDictionary;

// ---- identities ------------------------------------------------------------------------------

// Major types.
inline constexpr TGUID MFMediaType_Default{0x81A412E6, 0x8103, 0x4B06, {0x85, 0x7F, 0x18, 0x62, 0x78, 0x10, 0x24, 0xAC}};
inline constexpr TGUID MFMediaType_Audio{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr TGUID MFMediaType_Video{0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr TGUID MFMediaType_Protected{0x7B4B6FE6, 0x9D04, 0x4494, {0xBE, 0x14, 0x7E, 0x0B, 0xD0, 0x76, 0xC8, 0xE4}};
inline constexpr TGUID MFMediaType_SAMI{0xE69669A0, 0x3DCD, 0x40CB, {0x9E, 0x2E, 0x37, 0x08, 0x38, 0x7C, 0x06, 0x16}};
inline constexpr TGUID MFMediaType_Script{0x72178C22, 0xE45B, 0x11D5, {0xBC, 0x2A, 0x00, 0xB0, 0xD0, 0xF3, 0xF4, 0xAB}};
inline constexpr TGUID MFMediaType_Image{0x72178C23, 0xE45B, 0x11D5, {0xBC, 0x2A, 0x00, 0xB0, 0xD0, 0xF3, 0xF4, 0xAB}};
inline constexpr TGUID MFMediaType_HTML{0x72178C24, 0xE45B, 0x11D5, {0xBC, 0x2A, 0x00, 0xB0, 0xD0, 0xF3, 0xF4, 0xAB}};
inline constexpr TGUID MFMediaType_Binary{0x72178C25, 0xE45B, 0x11D5, {0xBC, 0x2A, 0x00, 0xB0, 0xD0, 0xF3, 0xF4, 0xAB}};
inline constexpr TGUID MFMediaType_FileTransfer{0x72178C26, 0xE45B, 0x11D5, {0xBC, 0x2A, 0x00, 0xB0, 0xD0, 0xF3, 0xF4, 0xAB}};
// The subtypes of the FOURCC family: this base with the format code in D1.
inline constexpr TGUID MFVideoFormat_Base{0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The attributes a media type carries.
enum TVXMFAttributeKey : uint8_t {
  MF_MT_MAJOR_TYPE,
  MF_MT_SUBTYPE,
  MF_MT_COMPRESSED,
  MF_MT_AVG_BITRATE,
  MF_MT_DEFAULT_STRIDE,
  MF_MT_FRAME_RATE,
  MF_MT_FRAME_RATE_RANGE_MAX,
  MF_MT_FRAME_RATE_RANGE_MIN,
  MF_MT_FRAME_SIZE,
  MF_MT_INTERLACE_MODE,
  MF_MT_VIDEO_LIGHTING,
  MF_MT_AUDIO_BITS_PER_SAMPLE,
  MF_MT_AUDIO_FLOAT_SAMPLES_PER_SECOND,
  MF_MT_AUDIO_NUM_CHANNELS,
  MF_MT_AUDIO_SAMPLES_PER_SECOND,
  MF_MT_AUDIO_BLOCK_ALIGNMENT,
  MF_MT_ALL_SAMPLES_INDEPENDENT,
  MF_MT_AUDIO_PREFER_WAVEFORMATEX,
  MF_MT_AUDIO_AVG_BYTES_PER_SECOND,
  MF_MT_VIDEO_ROTATION,
  MF_MT_PIXEL_ASPECT_RATIO,
  MF_MT_SOURCE_CONTENT_HINT
};

// ---- media objects ---------------------------------------------------------------------------

// An attribute store. A Get of a missing attribute, or of one stored with
// another kind, is false and leaves the out value alone.
class VARNEXA_API VX_IMFAttributes {
public:
  virtual ~VX_IMFAttributes() = default;
  [[nodiscard]] bool GetUINT32(TVXMFAttributeKey Key, uint32_t& Value) const;
  [[nodiscard]] bool GetUINT64(TVXMFAttributeKey Key, uint64_t& Value) const;
  [[nodiscard]] bool GetDouble(TVXMFAttributeKey Key, double& Value) const;
  [[nodiscard]] bool GetGUID(TVXMFAttributeKey Key, TGUID& Value) const;
  void SetUINT32(TVXMFAttributeKey Key, uint32_t Value) { fItems[Key] = Value; }
  void SetUINT64(TVXMFAttributeKey Key, uint64_t Value) { fItems[Key] = Value; }
  void SetDouble(TVXMFAttributeKey Key, double Value) { fItems[Key] = Value; }
  void SetGUID(TVXMFAttributeKey Key, const TGUID& Value) { fItems[Key] = Value; }
  void DeleteItem(TVXMFAttributeKey Key) { fItems.erase(Key); }
  bool HasItem(TVXMFAttributeKey Key) const { return fItems.count(Key) != 0; }
  int32_t GetCount() const noexcept { return static_cast<int32_t>(fItems.size()); }
  bool operator==(const VX_IMFAttributes& Other) const { return fItems == Other.fItems; }

private:
  std::map<TVXMFAttributeKey, std::variant<uint32_t, uint64_t, double, TGUID>> fItems;
};

class VARNEXA_API VX_IMFMediaType : public VX_IMFAttributes {};
using TVXMFMediaTypeRef = std::shared_ptr<VX_IMFMediaType>;

// One block of sample data.
class VARNEXA_API VX_IMFMediaBuffer {
public:
  explicit VX_IMFMediaBuffer(std::vector<uint8_t> Data = {}) : fData(std::move(Data)) {}
  // The data, its capacity and its length in use; false while locked.
  [[nodiscard]] bool Lock(uint8_t*& Data, uint32_t& MaxLength, uint32_t& CurrentLength);
  void Unlock() noexcept { fLocked = false; }
  uint32_t GetCurrentLength() const noexcept { return static_cast<uint32_t>(fData.size()); }

private:
  std::vector<uint8_t> fData;
  bool fLocked = false;
};

class VARNEXA_API VX_IMFSample {
public:
  VX_IMFSample(std::vector<uint8_t> Data, int64_t SampleTime, int64_t SampleDuration)
      : fBuffer(std::make_shared<VX_IMFMediaBuffer>(std::move(Data))), fTime(SampleTime), fDuration(SampleDuration) {}
  // The sample's data as one buffer (nullptr when it has none).
  std::shared_ptr<VX_IMFMediaBuffer> ConvertToContiguousBuffer() const { return fBuffer; }
  int64_t GetSampleTime() const noexcept { return fTime; }
  int64_t GetSampleDuration() const noexcept { return fDuration; }

private:
  std::shared_ptr<VX_IMFMediaBuffer> fBuffer;
  int64_t fTime;
  int64_t fDuration;
};
using TVXMFSampleRef = std::shared_ptr<VX_IMFSample>;

// An event of the reader's stream; Type is its kind (the notify type of the
// reader, as a number) and Status its result (0 success).
class VARNEXA_API VX_IMFMediaEvent {
public:
  VX_IMFMediaEvent(uint32_t Type, int32_t Status) : fType(Type), fStatus(Status) {}
  uint32_t GetType() const noexcept { return fType; }
  int32_t GetStatus() const noexcept { return fStatus; }

private:
  uint32_t fType;
  int32_t fStatus;
};
using TVXMFMediaEventRef = std::shared_ptr<VX_IMFMediaEvent>;

// ---- name tables -------------------------------------------------------------------------------

VARNEXA_API std::string MajorTypeToStr(const TGUID& MajorType);
VARNEXA_API TGUID StrToMajorType(const std::string& Name);
VARNEXA_API std::string SubTypeToStr(const TGUID& SubType);
VARNEXA_API TGUID StrToSubType(const std::string& Name);
VARNEXA_API std::string InterlaceModeToStr(uint32_t Mode);
VARNEXA_API uint32_t StrToInterlaceMode(const std::string& Name);
VARNEXA_API std::string VideoLightingToStr(uint32_t Lighting);
VARNEXA_API uint32_t StrToVideoLighting(const std::string& Name);
VARNEXA_API std::string SourceContentHintToStr(uint32_t Hint);

// MajorTypeToStr of the media type's major type; "" for none.
VARNEXA_API std::string GetMajorTypeName(const VX_IMFMediaType* MediaType);
// Width from the upper, height from the lower 32 bits of MF_MT_FRAME_SIZE;
// false with both 0 without it.
[[nodiscard]] VARNEXA_API bool GetFrameSize(const VX_IMFMediaType* MediaType, uint32_t& Width, uint32_t& Height);
// MF_MT_DEFAULT_STRIDE (signed) when set, else the bitmap stride of the
// subtype's format at Width, else 0.
VARNEXA_API int32_t GetDefaultStride(const VX_IMFMediaType* MediaType, const TGUID& SubType, uint32_t Width);
// The bytes from one row to the next of a bitmap of the format code
// (an RGB code of the table or a FOURCC) and Width; 0 for an unknown code.
VARNEXA_API int32_t MFGetStrideForBitmapInfoHeader(uint32_t Format, uint32_t Width);

// A new dictionary (103 buckets, keys without case) of the media type,
// owned by the caller. Empty when the major type cannot be read.
VARNEXA_API TVXDictionary* MediaTypeToDictionary(const VX_IMFMediaType* MediaType);
// A new media type from the dictionary's applied keys (nested dictionaries
// searched too).
VARNEXA_API void DictionaryToMediaType(TVXDictionary* Dictionary, TVXMFMediaTypeRef& MediaType);

// ---- decoders --------------------------------------------------------------------------------

class VARNEXA_API TVXMediaFoundationVideoSampleDecoder : public TObject {
public:
  virtual std::string GetSubType() = 0;
  // Decodes Buffer (BufferLen bytes, rows Stride bytes apart, a negative
  // Stride for a bottom-up frame) into DestBitmap as Width x Height vx24RGB.
  // False, the bitmap untouched, when the buffer is shorter than the frame.
  [[nodiscard]] virtual bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer,
                                    uint32_t BufferLen, TVXBitmap* DestBitmap) = 0;
};

class VARNEXA_API TVXMediaFoundationVideoSampleDecoder_YUY2 : public TVXMediaFoundationVideoSampleDecoder {
public:
  std::string GetSubType() override { return "YUY2"; }
  [[nodiscard]] bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                            TVXBitmap* DestBitmap) override;
};
class VARNEXA_API TVXMediaFoundationVideoSampleDecoder_RGB24 : public TVXMediaFoundationVideoSampleDecoder {
public:
  std::string GetSubType() override { return "RGB24"; }
  [[nodiscard]] bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                            TVXBitmap* DestBitmap) override;
};
class VARNEXA_API TVXMediaFoundationVideoSampleDecoder_RGB32 : public TVXMediaFoundationVideoSampleDecoder {
public:
  std::string GetSubType() override { return "RGB32"; }
  [[nodiscard]] bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                            TVXBitmap* DestBitmap) override;
};
class VARNEXA_API TVXMediaFoundationVideoSampleDecoder_I420 : public TVXMediaFoundationVideoSampleDecoder {
public:
  std::string GetSubType() override { return "I420"; }
  [[nodiscard]] bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                            TVXBitmap* DestBitmap) override;
};
class VARNEXA_API TVXMediaFoundationVideoSampleDecoder_NV12 : public TVXMediaFoundationVideoSampleDecoder {
public:
  std::string GetSubType() override { return "NV12"; }
  [[nodiscard]] bool Decode(uint32_t Width, uint32_t Height, int32_t Stride, const uint8_t* Buffer, uint32_t BufferLen,
                            TVXBitmap* DestBitmap) override;
};

// The process-wide decoders, one of each class, made on first use.
VARNEXA_API TObjectList* VXMFDecoders();

// ---- a received sample -----------------------------------------------------------------------

class VARNEXA_API TVXMFReceivedSample : public TObject {
public:
  TVXMFReceivedSample(TVXMFSampleRef sample, uint32_t streamIndex, uint32_t streamFlags, int64_t timeStamp,
                      TVXMFMediaTypeRef mediaType);

  // A video sample of a subtype with a decoder into DestBitmap; false, the
  // bitmap untouched, for anything else.
  [[nodiscard]] bool DecodeSample(TVXBitmap* destBitmap);

  TVXMFSampleRef Sample;
  uint32_t StreamIndex;
  uint32_t StreamFlags;
  // 100-nanosecond units.
  int64_t TimeStamp;
  TVXMFMediaTypeRef MediaType;
  // The major type name of MediaType.
  std::string StreamType;
};

}  // namespace varnexa
