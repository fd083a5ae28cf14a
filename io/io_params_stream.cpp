// The parameter stream of a TIOParams: a flat little-endian sequence opened
// by the magic "VXIOPARAMSMAGIC" and a version number. Each field is read
// only when the stored version is high enough for it; this system writes
// version 91 with every field.
//
// Encodings: i32, f64, u8 (Booleans and enumeration ordinals), rgb (blue,
// green, red), astr (i32 byte count and the bytes in code page 1252), wstr
// (i32 count of UTF-16 units and the units), list (i32 line count and each
// line as astr), bytes (i32 length and the bytes).
//
// A load reads into a copy of the set and the set takes the result only
// when the whole stream has been read: a truncated or malformed stream
// leaves it as it was. Every length and count is checked against the bytes
// the stream holds before it sizes anything, and every enumeration ordinal
// against its type.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "foundation/definitions.h"
#include "foundation/dictionary.h"
#include "foundation/failure.h"
#include "foundation/stream_records.h"
#include "foundation/stream_routines.h"
#include "foundation/wide_file_stream.h"
#include "io/annotations.h"
#include "io/codec_registry.h"
#include "io/dicom_tags.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

const std::string kParamsMagic = "VXIOPARAMSMAGIC";
constexpr int32_t kParamsVersion = 91;

const char* const kWrongMagic =
    "Invalid TIOParams stream. You cannot use TIOParams.LoadFromStream or LoadFromFile to load parameters from "
    "image files.";

[[noreturn]] void malformed(const std::string& Reason) {
  throw EVXException("Parameter stream: " + Reason);
}

// ---- writing -------------------------------------------------------------------------------

class ParamsWriter {
public:
  explicit ParamsWriter(TStream& Stream) : fS(Stream) {}

  void i32(int32_t v) { fS.WriteValue<int32_t>(v); }
  void f64(double v) { fS.WriteValue<double>(v); }
  void u8(uint8_t v) { fS.WriteValue<uint8_t>(v); }
  void flag(bool v) { u8(v ? 1 : 0); }
  void rgb(const TRGB& c) {
    const uint8_t bytes[3] = {c.b, c.g, c.r};
    fS.WriteBuffer(bytes, 3);
  }
  void astr(const std::string& Text) { VXWriteAnsiStringToStream(&fS, Utf8ToAnsi(Text, CP_ACP)); }
  void wstr(const std::string& Text) { VXWriteWideStringToStream(&fS, Text); }
  void list(TStrings* Lines) { VXWriteStringsToStream(&fS, Lines); }
  void bytes(const TVXArrayOfByte& Bytes) {
    VXWriteAnsiStringToStream(&fS, std::string(Bytes.begin(), Bytes.end()));
  }
  TStream& stream() noexcept { return fS; }

private:
  TStream& fS;
};

// ---- reading -------------------------------------------------------------------------------

class ParamsReader {
public:
  ParamsReader(TStream& Stream, int32_t Version) : fS(Stream), fVersion(Version) {}

  int32_t version() const noexcept { return fVersion; }
  bool has(int32_t MinVersion) const noexcept { return fVersion >= MinVersion; }

  int32_t i32() { return value<int32_t>(); }
  double f64() { return value<double>(); }
  uint8_t u8() { return value<uint8_t>(); }
  bool flag() { return u8() != 0; }
  // An enumeration ordinal; one past the last value is malformed.
  template <typename E>
  E enumeration(E Last, const char* What) {
    const uint8_t v = u8();
    if (v > static_cast<uint8_t>(Last))
      malformed(std::string(What) + " has the ordinal " + std::to_string(v) + ", which names no value");
    return static_cast<E>(v);
  }
  TRGB rgb() {
    uint8_t bytes[3];
    readExactly(bytes, 3, "a colour");
    return TRGB{bytes[0], bytes[1], bytes[2]};
  }
  std::string astr() {
    std::string bytes;
    VXReadAnsiStringFromStream(&fS, bytes);
    return AnsiToUtf8(bytes, CP_ACP);
  }
  std::string wstr() {
    std::string text;
    VXReadWideStringFromStream(&fS, text);
    return text;
  }
  void list(TStrings* Lines) { VXReadStringsFromStream(&fS, Lines); }
  TVXArrayOfByte bytes() {
    std::string raw;
    VXReadAnsiStringFromStream(&fS, raw);
    return TVXArrayOfByte(raw.begin(), raw.end());
  }
  // Count raw bytes, checked against the stream before they are allocated.
  TVXArrayOfByte block(int32_t Count, const char* What) {
    if (Count < 0) malformed(std::string(What) + " has the negative size " + std::to_string(Count));
    const int64_t left = VXStreamBytesLeft(fS);
    if (left >= 0 && Count > left)
      malformed(std::string(What) + " needs " + std::to_string(Count) + " bytes but " + std::to_string(left) +
                " are left");
    TVXArrayOfByte out;
    // A stream of unknown size proves it holds the bytes piece by piece.
    constexpr int64_t kPiece = int64_t{1} << 20;
    while (static_cast<int64_t>(out.size()) < Count) {
      const int64_t have = static_cast<int64_t>(out.size());
      const int64_t n = std::min<int64_t>(left >= 0 ? Count : kPiece, Count - have);
      out.resize(static_cast<std::size_t>(have + n));
      readExactly(out.data() + have, n, What);
    }
    return out;
  }
  // A colour profile as TVXICC::SaveToStream stores it (i32 length, the
  // bytes), read here so that a stream of unknown size (a decompressing
  // one) serves as well.
  void profile(TVXICC& Profile) {
    const TVXArrayOfByte bytes = block(i32(), "a colour profile");
    Profile.LoadFromBuffer(bytes.data(), bytes.size());
  }
  TStream& stream() noexcept { return fS; }

private:
  template <typename T>
  T value() {
    T v{};
    readExactly(&v, sizeof(T), "a number");
    return v;
  }
  void readExactly(void* Dest, int64_t Count, const char* What) {
    if (fS.Read(Dest, Count) != Count) malformed(std::string("the stream ends inside ") + What);
  }

  TStream& fS;
  int32_t fVersion;
};

// A progress record without events, with its own failure flag; neither may
// move while the record points at the flag.
struct QuietProgress {
  QuietProgress() { VXInitProgressRec(nullptr, &aborting, rec, TVXProgressEvent{}); }
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;
  bool aborting = false;
  TProgressRec rec;
};

// The metadata directory of the stream: the TIFF codec writes the set's metadata
// tags (EXIF and GPS directories, XMP, IPTC, texts) with no image. Empty
// when no TIFF codec is registered or it cannot write them.
std::string metadataDirectory(TIOParams& Params) {
  const detail::CodecDescriptor* tiff = detail::findCodec(ioTIFF);
  if (tiff == nullptr || tiff->save == nullptr) return {};
  TMemoryStream block;
  TVXBitmap none;
  QuietProgress progress;
  detail::CodecSave save{.stream = block, .bitmap = none, .params = Params, .progress = progress.rec,
                         .metadataOnly = true};
  {
    // A failure here leaves the metadata out; it does not end the save.
    ToleratedFailures tolerated;
    tiff->save(save);
  }
  if (progress.aborting || block.Size() <= 0) return {};
  return std::string(static_cast<const char*>(block.Memory()), static_cast<std::size_t>(block.Size()));
}

// Reads the metadata directory into Params through the TIFF codec
// (parameters only). The directory has no image, so the reader ends its
// page with a failure after it has read the metadata: that failure is
// expected and passed over. The reader checks everything against the
// block, which holds exactly the bytes the stream gave for it. Without a
// TIFF codec the bytes are passed over.
void readMetadataDirectory(const TVXArrayOfByte& Bytes, TIOParams& Params) {
  const detail::CodecDescriptor* tiff = detail::findCodec(ioTIFF);
  if (Bytes.empty() || tiff == nullptr || tiff->load == nullptr) return;
  TMemoryStream block;
  block.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  block.SetPosition(0);
  TVXBitmap none;
  QuietProgress progress;
  detail::CodecLoad load{.stream = block, .bitmap = none, .params = Params, .progress = progress.rec,
                         .paramsOnly = true};
  ToleratedFailures tolerated;
  tiff->load(load);
}

}  // namespace

// ---- TIOParams -------------------------------------------------------------------------------

void TIOParams::SaveToStream(TStream* Stream) {
  if (Stream == nullptr) throw EVXException("Parameter stream: stream expected, nil given");
  ParamsWriter w(*Stream);
  w.astr(kParamsMagic);
  w.i32(kParamsVersion);
  w.wstr(fDict->Dump(vxplJSON));
  const std::string metadata = metadataDirectory(*this);
  w.i32(static_cast<int32_t>(metadata.size()));
  if (!metadata.empty()) Stream->WriteBuffer(metadata.data(), static_cast<int64_t>(metadata.size()));

  w.astr(FileName);
  w.i32(FileType);
  for (int32_t v : {BitsPerSample, SamplesPerPixel, Width, Height, fDpiX, fDpiY}) w.i32(v);
  w.i32(ColorMapCount());
  for (const TRGB& c : fColorMap) w.rgb(c);
  w.i32(fImageIndex);
  w.i32(fImageCount);
  w.flag(fGetThumbnail);
  w.flag(GetMetaData);
  w.flag(fEnableAdjustOrientation);
  w.flag(IsResource);
  // TIFF
  w.u8(TIFF_Compression);
  w.i32(fImageIndex);
  w.u8(TIFF_PhotometInterpret);
  w.i32(TIFF_PlanarConf);
  w.i32(TIFF_NewSubfileType);
  w.i32(TIFF_XPos);
  w.i32(TIFF_YPos);
  w.astr(TIFF_DocumentName);
  w.astr(TIFF_ImageDescription);
  w.astr(TIFF_PageName);
  w.i32(TIFF_PageNumber);
  w.i32(TIFF_PageCount);
  w.i32(fImageCount);
  w.i32(fTIFF_Orientation);
  w.i32(TIFF_JPEGQuality);
  w.u8(TIFF_JPEGColorSpace);
  w.i32(TIFF_FillOrder);
  w.i32(TIFF_ZIPCompression);
  w.i32(TIFF_SubIndex);
  w.u8(TIFF_ByteOrder);
  w.i32(TIFF_GetTile);
  w.i32(TIFF_StripCount);
  w.flag(TIFF_BigTIFF);
  w.flag(TIFF_Normalize32fImages);
  w.bytes(TIFF_PhotoshopImageResources);
  w.bytes(TIFF_PhotoshopImageSourceData);
  // GIF
  w.astr(GIF_Version);
  for (int32_t v : {fImageIndex, GIF_XPos, GIF_YPos, GIF_DelayTime}) w.i32(v);
  w.flag(GIF_FlagTranspColor);
  w.rgb(GIF_TranspColor);
  w.flag(GIF_Interlaced);
  w.i32(GIF_WinWidth);
  w.i32(GIF_WinHeight);
  w.rgb(GIF_Background);
  w.i32(GIF_Ratio);
  w.i32(fImageCount);
  w.list(fGIF_Comments.get());
  w.u8(GIF_Action);
  w.flag(GIF_RAWLoad);
  // JPEG
  w.u8(JPEG_ColorSpace);
  w.i32(JPEG_Quality);
  w.u8(JPEG_DCTMethod);
  w.flag(JPEG_OptimalHuffman);
  w.i32(JPEG_Smooth);
  w.flag(JPEG_Progressive);
  w.u8(JPEG_Scale);
  fJPEG_MarkerList->SaveToStream(Stream);
  w.i32(OriginalWidth);
  w.i32(OriginalHeight);
  w.flag(JPEG_EnableAdjustOrientation);
  w.flag(fJPEG_GetExifThumbnail);
  w.u8(JPEG_CromaSubsampling);
  // JPEG 2000
  w.u8(J2000_ColorSpace);
  w.f64(J2000_Rate);
  w.u8(J2000_ScalableBy);
  w.i32(J2000_SubSamplingH);
  w.i32(J2000_SubSamplingV);
  w.i32(J2000_Reduce);
  w.f64(J2000_Quality);
  // PCX, BMP, ICO, CUR
  w.i32(PCX_Version);
  w.u8(PCX_Compression);
  w.u8(BMP_Version);
  w.u8(BMP_Compression);
  w.flag(BMP_HandleTransparency);
  w.i32(fImageIndex);
  w.rgb(ICO_Background);
  for (const TIOICOSize& s : ICO_Sizes) {
    w.i32(s.Width);
    w.i32(s.Height);
  }
  for (int32_t bits : ICO_BitCount) w.i32(bits);
  w.u8(ICO_Format);
  for (int32_t v : {fImageIndex, CUR_XHotSpot, CUR_YHotSpot}) w.i32(v);
  w.rgb(CUR_Background);
  // PNG
  w.flag(PNG_Interlaced);
  w.rgb(PNG_Background);
  w.u8(PNG_Filter);
  w.i32(PNG_Compression);
  w.list(fPNG_TextKeys.get());
  w.list(fPNG_TextValues.get());
  // DICOM
  DICOM_Tags()->SaveToStream(Stream);
  w.f64(DICOM_WindowCenterOffset);
  w.u8(DICOM_Range);
  w.u8(DICOM_Compression());
  w.i32(DICOM_JPEGQuality);
  w.f64(DICOM_J2000Rate);
  w.f64(DICOM_RescaleIntercept);
  w.f64(DICOM_RescaleSlope);
  w.f64(DICOM_WindowCenter);
  w.f64(DICOM_WindowWidth);
  w.flag(DICOM_ContainsImage);
  // PSD, HD Photo
  w.flag(PSD_LoadLayers);
  w.flag(PSD_ReplaceLayers);
  w.flag(PSD_HasPremultipliedAlpha);
  w.flag(PSD_LargeDocumentFormat);
  w.astr(PSD_SelectLayer);
  w.flag(PSD_HasMergedImage);
  w.f64(HDP_ImageQuality);
  w.flag(HDP_Lossless);
  // TGA
  w.i32(TGA_XPos);
  w.i32(TGA_YPos);
  w.flag(TGA_Compressed);
  w.astr(TGA_Descriptor);
  w.astr(TGA_Author);
  w.f64(TGA_Date);
  w.astr(TGA_ImageName);
  w.rgb(TGA_Background);
  w.f64(TGA_AspectRatio);
  w.f64(TGA_Gamma);
  w.flag(TGA_GrayLevel);
  // IPTC, PXM, AVI
  fIPTC_Info->SaveToStream(Stream);
  w.list(fPXM_Comments.get());
  w.i32(fImageCount);
  w.f64(AVI_FrameDelayTime);
  // PostScript, PDF
  w.i32(PS_PaperWidth);
  w.i32(PS_PaperHeight);
  w.u8(PS_Compression);
  w.astr(PS_Title);
  w.i32(PDF_PaperWidth);
  w.i32(PDF_PaperHeight);
  w.i32(PDF_PageMargin);
  w.u8(PDF_Compression);
  for (const std::string* s : {&PDF_Title, &PDF_Author, &PDF_Subject, &PDF_Keywords, &PDF_Creator, &PDF_Producer})
    w.astr(*s);
  w.i32(fImageIndex);
  // Annotations and colour profiles
  ImagingAnnot()->SaveToStream(Stream);
  fVarnexaAnnot->SaveToStream(Stream);
  InputICCProfile()->SaveToStream(Stream, false);
  OutputICCProfile()->SaveToStream(Stream, false);
  DefaultICCProfile()->SaveToStream(Stream, false);
  // Camera RAW
  w.flag(RAW_HalfSize);
  w.f64(RAW_Gamma);
  w.f64(RAW_GammaToeSlope);
  w.f64(RAW_Bright);
  w.flag(RAW_AutoBright);
  w.u8(RAW_Highlight);
  w.f64(RAW_RedScale);
  w.f64(RAW_BlueScale);
  w.u8(RAW_Interpolation);
  w.flag(RAW_QuickInterpolate);
  w.flag(RAW_UseAutoWB);
  w.flag(RAW_UseCameraWB);
  w.flag(RAW_FourColorRGB);
  w.u8(RAW_OutputColorSpace);
  w.flag(RAW_GetEmbeddedJpeg);
  for (double v : fRAW_UserWhiteBalance) w.f64(v);
  w.i32(RAW_EmbeddedJpegMinWidth);
  w.i32(RAW_EmbeddedJpegMinHeight);
  w.u8(RAW_EmbeddedJpegLoading);
  w.astr(RAW_Camera);
  w.flag(RAW_GetExifThumbnail);
  w.flag(RAW_AutoAdjustColors);
  w.astr(RAW_ExtraParams);
  // Media files, raw BMP
  w.i32(fImageCount);
  w.f64(MEDIAFILE_FrameDelayTime);
  w.u8(BMPRAW_ChannelOrder);
  w.u8(BMPRAW_Planes);
  w.i32(BMPRAW_RowAlign);
  w.i32(BMPRAW_HeaderSize);
  w.u8(BMPRAW_DataFormat);
  // Layered format, SVG, system codecs
  w.i32(VXN_Compression);
  w.wstr(VXN_Description);
  w.i32(VXN_LayerCount);
  w.i32(VXN_Version);
  w.flag(VXN_GetThumbnail);
  w.flag(VXN_StoreBackground);
  w.i32(SVG_ImageCompression);
  w.wstr(WIC_CodecInfo.Name);
  w.wstr(WIC_CodecInfo.Author);
  w.wstr(WIC_CodecInfo.Version);
}

void TIOParams::LoadFromStream(TStream* Stream, bool CheckMagicString) {
  if (Stream == nullptr) throw EVXException("Parameter stream: stream expected, nil given");
  // The stream is read into a copy; the set takes it only at the end.
  const struct {
    bool NativePixelFormat;
    int32_t JPEG_Scale_Used;
    bool TIFF_EnableAdjustOrientation;
    TTIFFLZWDecompFunc TIFF_LZWDecompFunc;
    TTIFFLZWCompFunc TIFF_LZWCompFunc;
    TGIFLZWDecompFunc GIF_LZWDecompFunc;
    TGIFLZWCompFunc GIF_LZWCompFunc;
  } keep{NativePixelFormat, JPEG_Scale_Used, TIFF_EnableAdjustOrientation, TIFF_LZWDecompFunc,
         TIFF_LZWCompFunc, GIF_LZWDecompFunc, GIF_LZWCompFunc};
  TIOParams t(nullptr);
  t.Assign(this);
  t.MEDIAFILE_FrameDelayTime = MEDIAFILE_FrameDelayTime;
  try {
    if (CheckMagicString) {
      std::string magic;
      try {
        magic = ParamsReader(*Stream, 0).astr();
      } catch (const Exception&) {
        throw EVXException(kWrongMagic);
      }
      if (magic != kParamsMagic) throw EVXException(kWrongMagic);
    }
    const int32_t version = ParamsReader(*Stream, 0).i32();
    if (version < 0) malformed("the version " + std::to_string(version) + " is negative");
    ParamsReader r(*Stream, version);

    t.fDict->Clear();
    if (r.has(51)) {
      const std::string json = r.wstr();
      if (!json.empty() && !t.fDict->Parse(json)) malformed("the dictionary does not parse");
    }
    if (r.has(43)) readMetadataDirectory(r.block(r.i32(), "the metadata directory"), t);

    t.FileName = r.astr();
    t.FileType = r.has(2) ? r.i32() : r.u8();
    t.BitsPerSample = r.i32();
    t.SamplesPerPixel = r.i32();
    t.Width = r.i32();
    t.Height = r.i32();
    t.fDpiX = r.i32();
    t.fDpiY = r.i32();
    const int32_t colours = r.i32();
    if (colours < 0 || colours > 65536)
      malformed("the colour map count " + std::to_string(colours) + " is outside 0 to 65536");
    const TVXArrayOfByte map = r.block(colours * 3, "the colour map");
    t.fColorMap.clear();
    for (int32_t i = 0; i < colours; ++i)
      t.fColorMap.push_back(TRGB{map[3 * static_cast<std::size_t>(i)], map[3 * static_cast<std::size_t>(i) + 1],
                                 map[3 * static_cast<std::size_t>(i) + 2]});
    if (r.has(25)) {
      t.fImageIndex = r.i32();
      t.fImageCount = r.i32();
      t.fGetThumbnail = r.flag();
    }
    if (r.has(80)) t.GetMetaData = r.flag();
    if (r.has(38)) t.fEnableAdjustOrientation = r.flag();
    if (r.has(44)) t.IsResource = r.flag();
    // TIFF
    t.TIFF_Compression = r.enumeration(ioTIFF_UNKNOWN, "TIFF_Compression");
    t.fImageIndex = r.i32();
    t.TIFF_PhotometInterpret = r.enumeration(ioTIFF_CIELAB, "TIFF_PhotometInterpret");
    t.TIFF_PlanarConf = r.i32();
    if (r.has(47)) t.TIFF_NewSubfileType = r.i32();
    t.TIFF_XPos = r.i32();
    t.TIFF_YPos = r.i32();
    t.TIFF_DocumentName = r.astr();
    t.TIFF_ImageDescription = r.astr();
    t.TIFF_PageName = r.astr();
    t.TIFF_PageNumber = r.i32();
    t.TIFF_PageCount = r.i32();
    if (r.has(4)) t.fImageCount = r.i32();
    if (r.has(6)) t.fTIFF_Orientation = r.i32();
    if (r.has(10)) t.TIFF_JPEGQuality = r.i32();
    if (r.has(16)) t.TIFF_JPEGColorSpace = r.enumeration(ioJPEG_YCbCrK, "TIFF_JPEGColorSpace");
    if (r.has(26)) t.TIFF_FillOrder = r.i32();
    if (r.has(30)) t.TIFF_ZIPCompression = r.i32();
    if (r.has(31)) t.TIFF_SubIndex = r.i32();
    if (r.has(32)) t.TIFF_ByteOrder = r.enumeration(ioLittleEndian, "TIFF_ByteOrder");
    if (r.has(40)) t.TIFF_GetTile = r.i32();
    if (r.has(46)) t.TIFF_StripCount = r.i32();
    if (r.has(51)) t.TIFF_BigTIFF = r.flag();
    if (r.has(90)) t.TIFF_Normalize32fImages = r.flag();
    if (r.has(50)) {
      t.TIFF_PhotoshopImageResources = r.bytes();
      t.TIFF_PhotoshopImageSourceData = r.bytes();
    }
    // GIF
    t.GIF_Version = r.astr();
    t.fImageIndex = r.i32();
    t.GIF_XPos = r.i32();
    t.GIF_YPos = r.i32();
    t.GIF_DelayTime = r.i32();
    t.GIF_FlagTranspColor = r.flag();
    t.GIF_TranspColor = r.rgb();
    t.GIF_Interlaced = r.flag();
    t.GIF_WinWidth = r.i32();
    t.GIF_WinHeight = r.i32();
    t.GIF_Background = r.rgb();
    t.GIF_Ratio = r.i32();
    if (r.has(4)) t.fImageCount = r.i32();
    if (r.has(9)) r.list(t.fGIF_Comments.get());
    if (r.has(12)) t.GIF_Action = r.enumeration(ioGIF_RestorePrev, "GIF_Action");
    if (r.has(49)) t.GIF_RAWLoad = r.flag();
    // JPEG
    t.JPEG_ColorSpace = r.enumeration(ioJPEG_YCbCrK, "JPEG_ColorSpace");
    t.JPEG_Quality = r.i32();
    t.JPEG_DCTMethod = r.enumeration(ioJPEG_FLOAT, "JPEG_DCTMethod");
    t.JPEG_OptimalHuffman = r.flag();
    t.JPEG_Smooth = r.i32();
    t.JPEG_Progressive = r.flag();
    if (r.has(1)) t.JPEG_Scale = r.enumeration(ioJPEG_EIGHTH, "JPEG_Scale");
    if (r.has(4)) t.fJPEG_MarkerList->LoadFromStream(Stream);
    if (r.has(7)) {
      t.OriginalWidth = r.i32();
      t.OriginalHeight = r.i32();
    }
    if (r.has(20)) {
      t.JPEG_EnableAdjustOrientation = r.flag();
      t.fJPEG_GetExifThumbnail = r.flag();
    }
    if (r.has(39)) t.JPEG_CromaSubsampling = r.enumeration(ioJPEG_NONE, "JPEG_CromaSubsampling");
    // JPEG 2000
    if (r.has(8)) {
      t.J2000_ColorSpace = r.enumeration(ioJ2000_YCbCr, "J2000_ColorSpace");
      t.J2000_Rate = r.f64();
      t.J2000_ScalableBy = r.enumeration(ioJ2000_Resolution, "J2000_ScalableBy");
    }
    if (r.has(83)) {
      t.J2000_SubSamplingH = r.i32();
      t.J2000_SubSamplingV = r.i32();
      t.J2000_Reduce = r.i32();
      t.J2000_Quality = r.f64();
    }
    // PCX, BMP
    t.PCX_Version = r.i32();
    t.PCX_Compression = r.enumeration(ioPCX_RLE, "PCX_Compression");
    t.BMP_Version = r.enumeration(ioBMP_V5, "BMP_Version");
    t.BMP_Compression = r.enumeration(ioBMP_RLE, "BMP_Compression");
    if (r.has(28)) t.BMP_HandleTransparency = r.flag();
    // ICO: version 0 stored two numbers of its own here.
    if (r.has(1)) {
      t.fImageIndex = r.i32();
    } else {
      (void)r.i32();
      (void)r.i32();
      t.fImageIndex = 0;
    }
    if (r.has(3)) t.ICO_Background = r.rgb();
    if (r.has(11)) {
      for (TIOICOSize& s : t.ICO_Sizes) {
        s.Width = r.i32();
        s.Height = r.i32();
      }
      for (int32_t& bits : t.ICO_BitCount) bits = r.i32();
    }
    if (r.has(87)) t.ICO_Format = r.enumeration(vxifPNG, "ICO_Format");
    // CUR
    if (r.has(1)) {
      t.fImageIndex = r.i32();
      t.CUR_XHotSpot = r.i32();
      t.CUR_YHotSpot = r.i32();
    } else {
      (void)r.i32();
      (void)r.i32();
      t.fImageIndex = 0;
      t.CUR_XHotSpot = 0;
      t.CUR_YHotSpot = 0;
    }
    if (r.has(3)) t.CUR_Background = r.rgb();
    // PNG
    t.PNG_Interlaced = r.flag();
    t.PNG_Background = r.rgb();
    t.PNG_Filter = r.enumeration(ioPNG_FILTER_ALL, "PNG_Filter");
    t.PNG_Compression = r.i32();
    if (r.has(23)) {
      r.list(t.fPNG_TextKeys.get());
      r.list(t.fPNG_TextValues.get());
    }
    // DICOM
    if (r.has(37)) {
      t.DICOM_Tags()->Clear();
      t.DICOM_Tags()->LoadFromStream(Stream);
    }
    if (r.has(48)) {
      t.DICOM_WindowCenterOffset = r.f64();
      t.DICOM_Range = r.enumeration(vxdrSetBlackWhite, "DICOM_Range");
    }
    if (r.has(50)) {
      t.SetDICOM_Compression(r.enumeration(vxdcMPEG, "DICOM_Compression"));
      t.DICOM_JPEGQuality = r.i32();
      t.DICOM_J2000Rate = r.f64();
    }
    if (r.has(52)) {
      t.DICOM_RescaleIntercept = r.f64();
      t.DICOM_RescaleSlope = r.f64();
    }
    if (r.has(62)) {
      t.DICOM_WindowCenter = r.f64();
      t.DICOM_WindowWidth = r.f64();
    }
    if (r.has(91)) t.DICOM_ContainsImage = r.flag();
    // PSD, HD Photo
    if (r.has(27)) t.PSD_LoadLayers = r.flag();
    if (r.has(34)) t.PSD_ReplaceLayers = r.flag();
    if (r.has(36)) t.PSD_HasPremultipliedAlpha = r.flag();
    if (r.has(51)) {
      t.PSD_LargeDocumentFormat = r.flag();
      t.PSD_SelectLayer = r.astr();
    }
    if (r.has(76)) t.PSD_HasMergedImage = r.flag();
    if (r.has(41)) {
      t.HDP_ImageQuality = r.f64();
      t.HDP_Lossless = r.flag();
    }
    // TGA
    if (r.has(3)) {
      t.TGA_XPos = r.i32();
      t.TGA_YPos = r.i32();
      t.TGA_Compressed = r.flag();
      t.TGA_Descriptor = r.astr();
      t.TGA_Author = r.astr();
      t.TGA_Date = r.f64();
      t.TGA_ImageName = r.astr();
      t.TGA_Background = r.rgb();
      t.TGA_AspectRatio = r.f64();
      t.TGA_Gamma = r.f64();
      t.TGA_GrayLevel = r.flag();
    }
    // IPTC, PXM, AVI
    if (r.has(4)) t.fIPTC_Info->LoadFromStream(Stream);
    if (r.has(5)) r.list(t.fPXM_Comments.get());
    if (r.has(6)) {
      t.fImageCount = r.i32();
      // Before version 45 the delay was whole milliseconds.
      t.AVI_FrameDelayTime = r.has(45) ? r.f64() : static_cast<double>(r.i32());
    }
    // PostScript, PDF
    if (r.has(14)) {
      t.PS_PaperWidth = r.i32();
      t.PS_PaperHeight = r.i32();
      t.PS_Compression = r.enumeration(ioPS_JPEG, "PS_Compression");
      t.PS_Title = r.astr();
      t.PDF_PaperWidth = r.i32();
      t.PDF_PaperHeight = r.i32();
    }
    if (r.has(76)) t.PDF_PageMargin = r.i32();
    if (r.has(14)) t.PDF_Compression = r.enumeration(ioPDF_LZW, "PDF_Compression");
    if (r.has(15))
      for (std::string* s : {&t.PDF_Title, &t.PDF_Author, &t.PDF_Subject, &t.PDF_Keywords, &t.PDF_Creator,
                             &t.PDF_Producer})
        *s = r.astr();
    if (r.has(18)) t.fImageIndex = r.i32();
    // Annotations and colour profiles
    if (r.has(13)) t.ImagingAnnot()->LoadFromStream(Stream);
    if (r.has(51)) t.fVarnexaAnnot->LoadFromStream(Stream);
    if (r.has(17)) {
      r.profile(*t.InputICCProfile());
      r.profile(*t.OutputICCProfile());
    }
    if (r.has(33)) r.profile(*t.DefaultICCProfile());
    // Camera RAW
    if (r.has(18)) {
      t.RAW_HalfSize = r.flag();
      t.RAW_Gamma = r.f64();
    }
    if (r.has(76)) t.RAW_GammaToeSlope = r.f64();
    if (r.has(18)) t.RAW_Bright = r.f64();
    if (r.has(76)) {
      t.RAW_AutoBright = r.flag();
      t.RAW_Highlight = r.enumeration(vxRAWHighlightRebuild7, "RAW_Highlight");
    }
    if (r.has(18)) {
      t.RAW_RedScale = r.f64();
      t.RAW_BlueScale = r.f64();
    }
    if (r.has(76)) t.RAW_Interpolation = r.enumeration(vxRAWInterpolationDCB, "RAW_Interpolation");
    if (r.has(18)) {
      t.RAW_QuickInterpolate = r.flag();
      t.RAW_UseAutoWB = r.flag();
      t.RAW_UseCameraWB = r.flag();
      t.RAW_FourColorRGB = r.flag();
    }
    if (r.has(80)) {
      t.RAW_OutputColorSpace = r.enumeration(vxrcsXYZ, "RAW_OutputColorSpace");
      t.RAW_GetEmbeddedJpeg = r.flag();
      for (double& v : t.fRAW_UserWhiteBalance) v = r.f64();
    }
    if (r.has(91)) {
      t.RAW_EmbeddedJpegMinWidth = r.i32();
      t.RAW_EmbeddedJpegMinHeight = r.i32();
      t.RAW_EmbeddedJpegLoading = r.enumeration(vxrlWIC, "RAW_EmbeddedJpegLoading");
    }
    if (r.has(18)) {
      t.RAW_Camera = r.astr();
      t.RAW_GetExifThumbnail = r.flag();
    }
    if (r.has(22)) t.RAW_AutoAdjustColors = r.flag();
    if (r.has(35)) t.RAW_ExtraParams = r.astr();
    // Media files
    if (r.has(21)) {
      t.fImageCount = r.i32();
      t.MEDIAFILE_FrameDelayTime = r.has(45) ? r.f64() : static_cast<double>(r.i32());
    }
    // Raw BMP
    if (r.has(23)) {
      t.BMPRAW_ChannelOrder = r.enumeration(coBGR, "BMPRAW_ChannelOrder");
      t.BMPRAW_Planes = r.enumeration(plPlanar, "BMPRAW_Planes");
      t.BMPRAW_RowAlign = r.i32();
      t.BMPRAW_HeaderSize = r.i32();
    }
    if (r.has(42)) t.BMPRAW_DataFormat = r.enumeration(dfTextHex, "BMPRAW_DataFormat");
    // Layered format, SVG, system codecs
    if (r.has(70)) {
      t.VXN_Compression = r.i32();
      t.VXN_Description = r.wstr();
      t.VXN_LayerCount = r.i32();
      t.VXN_Version = r.i32();
      t.VXN_GetThumbnail = r.flag();
    }
    if (r.has(81)) t.VXN_StoreBackground = r.flag();
    if (r.has(70)) t.SVG_ImageCompression = r.i32();
    if (r.has(82)) {
      t.WIC_CodecInfo.Name = r.wstr();
      t.WIC_CodecInfo.Author = r.wstr();
      t.WIC_CodecInfo.Version = r.wstr();
    }
  } catch (const EVXException&) {
    throw;
  } catch (const Exception& e) {
    // The readers of the records and objects raise stream errors of their
    // own: one failure kind for the caller.
    malformed(e.Message());
  }

  // The stored values are taken as they are: Assign runs the coupled
  // setters, so the fields they touch are put back afterwards.
  const double exifX = t.EXIF_XResolution();
  const double exifY = t.EXIF_YResolution();
  const int32_t dpiX = t.fDpiX;
  const int32_t dpiY = t.fDpiY;
  const int32_t orientation = t.fTIFF_Orientation;
  const int32_t exifOrientation = t.EXIF_Orientation();
  Assign(&t);
  fDpiX = dpiX;
  fDpiY = dpiY;
  storeEXIF_XResolution(exifX);
  storeEXIF_YResolution(exifY);
  fTIFF_Orientation = orientation;
  storeEXIF_Orientation(exifOrientation);
  MEDIAFILE_FrameDelayTime = t.MEDIAFILE_FrameDelayTime;
  // What the stream does not hold stays as it was, whatever the metadata
  // reader set in the copy.
  NativePixelFormat = keep.NativePixelFormat;
  JPEG_Scale_Used = keep.JPEG_Scale_Used;
  TIFF_EnableAdjustOrientation = keep.TIFF_EnableAdjustOrientation;
  TIFF_LZWDecompFunc = keep.TIFF_LZWDecompFunc;
  TIFF_LZWCompFunc = keep.TIFF_LZWCompFunc;
  GIF_LZWDecompFunc = keep.GIF_LZWDecompFunc;
  GIF_LZWCompFunc = keep.GIF_LZWCompFunc;
}

// The parameters go to a new file that replaces FileName once they are all
// written; a save that raises keeps the file that was there.
void TIOParams::SaveToFile(const std::string& FileName) {
  TSaveFileStream file(FileName);
  SaveToStream(&file);
  file.Commit();
}

void TIOParams::LoadFromFile(const std::string& FileName, bool CheckMagicString) {
  TVXWideFileStream file(FileName, static_cast<uint16_t>(fmOpenRead | fmShareDenyWrite));
  LoadFromStream(&file, CheckMagicString);
}

}  // namespace varnexa
