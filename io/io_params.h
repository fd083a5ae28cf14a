#pragma once
// TIOParams: the parameter set of one image on its way into or out of a file.
// Loaders fill it (format, size, resolution, colour layout, place in a
// multi-image file, metadata), savers read it (the per-format options), and
// user code sets it between the two. A front end owns one, every image of a
// multi-image list has one, and a TVXBitmap can carry one.
//
// Plain options are public fields named as the options. Options whose writing
// moves other fields go through a setter:
//   - ImageIndex and the five per-format image indexes share one value, and
//     so do ImageCount and the four per-format counts;
//   - EnableAdjustOrientation also sets the TIFF and JPEG copies (these two
//     write only themselves);
//   - GetThumbnail also sets JPEG_GetExifThumbnail, RAW_GetExifThumbnail and
//     VXN_GetThumbnail; JPEG_GetExifThumbnail also sets GetThumbnail;
//   - TIFF_Orientation and EXIF_Orientation are kept equal;
//   - DpiX / DpiY set EXIF_XResolution / EXIF_YResolution, and writing an
//     EXIF resolution sets the Dpi to its value truncated toward zero.
// The set owns its metadata containers; Assign copies their contents, never
// the objects. Containers marked "created on first read" are made by their
// getter; the ...Opt() getters report them without creating them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/settings_types.h"
#include "io/exif_params.h"
#include "io/paper_sizes.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TStream;
class TStrings;
class TStringList;
class TVarnexaIO;
class TVXBitmap;
class TVXDictionary;
class TVXDicomTags;
class TVXICC;
class TVXImagingAnnot;
class TVXIPTCInfoList;
class TVXMarkerList;
class TVXVarnexaAnnot;
class TVXTagsHandler;

namespace detail {
struct IOParamsFieldTable;
}

// ---- option types ----------------------------------------------------------------------

enum TIOTIFFCompression : uint8_t {
  ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D, ioTIFF_G4FAX, ioTIFF_LZW, ioTIFF_OLDJPEG,
  ioTIFF_JPEG, ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE, ioTIFF_UNKNOWN
};

enum TIOTIFFPhotometInterpret : uint8_t {
  ioTIFF_WHITEISZERO, ioTIFF_BLACKISZERO, ioTIFF_RGB, ioTIFF_RGBPALETTE, ioTIFF_TRANSPMASK, ioTIFF_CMYK,
  ioTIFF_YCBCR, ioTIFF_CIELAB
};

enum TIOJPEGColorspace : uint8_t {
  ioJPEG_RGB, ioJPEG_GRAYLEV, ioJPEG_YCbCr, ioJPEG_CMYK, ioJPEG_YCbCrK
};

enum TIOByteOrder : uint8_t {
  ioBigEndian, ioLittleEndian
};

// Frame disposal: the values of the GIF graphic control extension.
enum TVXGIFAction : uint8_t {
  ioGIF_None, ioGIF_DontRemove, ioGIF_DrawBackground, ioGIF_RestorePrev
};

enum TIOJPEGCromaSubsampling : uint8_t {
  ioJPEG_MEDIUM, ioJPEG_HIGH, ioJPEG_NONE
};

enum TIOJ2000ColorSpace : uint8_t {
  ioJ2000_GRAYLEV, ioJ2000_RGB, ioJ2000_YCbCr
};

enum TIOJ2000ScalableBy : uint8_t {
  ioJ2000_Rate, ioJ2000_Resolution
};

enum TIOPCXCompression : uint8_t {
  ioPCX_UNCOMPRESSED, ioPCX_RLE
};

enum TIOBMPVersion : uint8_t {
  ioBMP_BM, ioBMP_BM3, ioBMP_BMOS2V1, ioBMP_BMOS2V2, ioBMP_V4, ioBMP_V5
};

enum TIOBMPCompression : uint8_t {
  ioBMP_UNCOMPRESSED, ioBMP_RLE
};

enum TIOICOFormat : uint8_t {
  vxifICO, vxifPNG
};

enum TIOPNGFilter : uint8_t {
  ioPNG_FILTER_NONE, ioPNG_FILTER_SUB, ioPNG_FILTER_PAETH, ioPNG_FILTER_UP, ioPNG_FILTER_AVG, ioPNG_FILTER_ALL
};

// DICOM transfer syntaxes; dicomCompressionUID gives each one's UID.
enum TVXDicomCompression : uint8_t {
  vxdcUncompressed_Implicit, vxdcUncompressed, vxdcUncompressed_BE, vxdcRLE, vxdcLSJPEG1, vxdcLSJPEG2, vxdcJPEG,
  vxdcJPEG12Bit, vxdcJPEG2000, vxdcLosslessJPEG2000, vxdcMPEG
};

enum TVXRAWHighlight : uint8_t {
  vxRAWHighlightClip, vxRAWHighlightUnclip, vxRAWHighlightBlend, vxRAWHighlightRebuild1, vxRAWHighlightRebuild2,
  vxRAWHighlightRebuild3, vxRAWHighlightRebuild4, vxRAWHighlightRebuild5, vxRAWHighlightRebuild6,
  vxRAWHighlightRebuild7
};

enum TVXRAWOutputColorSpace : uint8_t {
  vxrcsRAW, vxrcsSRGB, vxrcsADOBE, vxrcsWIDE, vxrcsPROPHOTO, vxrcsXYZ
};

enum TIOBMPRAWChannelOrder : uint8_t {
  coRGB, coBGR
};

enum TIOBMPRAWPlanes : uint8_t {
  plInterleaved, plPlanar
};

enum TIOBMPRAWDataFormat : uint8_t {
  dfBinary, dfTextDecimal, dfTextHex
};

// Kinds of metadata that ResetInfo removes and ContainsInfo reports.
enum TVXMetaInfoItem : uint8_t {
  vxrAnnotations, vxrDicomTags, vxrEXIF, vxrICC, vxrIPTC, vxrJPEGMarkers, vxrXMP, vxrOtherTextMeta
};
using TVXMetaInfoItems = TSet<TVXMetaInfoItem, 8>;

// The system codec that loaded an image.
struct VARNEXA_API TVXWicCodecInfo {
  std::string Name;
  std::string Author;
  std::string Version;
};

// The images an icon file is written with: 16 sizes and 16 bit counts.
struct VARNEXA_API ICOSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
using TIOICOSizes = std::array<ICOSize, 16>;
using TIOICOBitCount = std::array<int32_t, 16>;

// The transfer-syntax UID of a DICOM compression; empty for a value outside
// the enumeration.
std::string dicomCompressionUID(TVXDicomCompression Compression);

// ---- the parameter set --------------------------------------------------------------------

class VARNEXA_API TIOParams : public TPersistent, public EXIFGroup {
public:
  // AttachTo is kept when it is a TVarnexaIO or a TVXBitmap; anything else
  // (nullptr included) leaves the set unattached. The set then takes its
  // defaults (SetDefaultParams); every other field starts at zero.
  explicit TIOParams(TObject* AttachTo);
  ~TIOParams() override;
  TIOParams(const TIOParams&) = delete;
  TIOParams& operator=(const TIOParams&) = delete;

  // ---- construction and copying ----

  // Every parameter back to its default; the owned lists are emptied and the
  // lazily created objects freed. The size comes from the attached image
  // (0 x 0 when reading it fails); unattached sets keep theirs.
  void SetDefaultParams();

  // Every parameter under a text key (the property name in upper case, with
  // a few documented exceptions), its value as text: integers and
  // enumerations in decimal, booleans "1"/"0", colours "r, g, b", floats with
  // "." as separator. The key may be in any case and carry control
  // characters. Unknown keys read as an empty text; writing an unknown or
  // read-only key changes nothing; a value that does not parse writes the
  // key's default.
  std::string GetProperty(const std::string& Prop);
  void SetProperty(const std::string& Prop, const std::string& Value);
  // "<format name> (<EXT>[ <detail>])", empty for an unregistered FileType.
  std::string FileTypeStr() const;
  // "<w> x <h> pixels, <n> colors" in the current message language.
  std::string ImageInfoStr() const;
  // Deep copy of every parameter of a TIOParams Source (others: as
  // TPersistent). Not copied: the attachment, JPEG_WarningTot,
  // JPEG_WarningCode and MEDIAFILE_FrameDelayTime.
  void Assign(TPersistent* Source) override;
  void Assign(const TIOParams* Source);
  // Copies only the saving options (bits and samples, compressions and their
  // qualities); nullptr changes nothing.
  void AssignCompressionInfo(const TIOParams* Source);
  void FreeColorMap() noexcept;
  // BitsPerSample and SamplesPerPixel of PixelFormat; vx8g also selects a
  // grey JPEG colour space.
  void UpdateBPSAndSPP(TVXPixelFormat PixelFormat);
  // ---- parameter stream (io_params_stream.cpp) ----

  // Writes the set as its parameter stream at the stream's position: magic,
  // version 91, the dictionary as JSON, the metadata as a TIFF directory
  // (written by the TIFF codec, empty without one), then the fields. Creates
  // the lazily made objects it stores (DICOM tags, imaging annotations, the
  // three colour profiles).
  void SaveToStream(TStream* Stream);
  // Reads a parameter stream of any version from the stream's position.
  // Fields the stored version lacks keep their values; the stored values are
  // taken as they are (no coupled setter runs). Every count and length is
  // checked against the stream: a wrong magic (with CheckMagicString), a
  // truncated or malformed stream raises EVXException with the reason and
  // leaves the set unchanged.
  void LoadFromStream(TStream* Stream, bool CheckMagicString = true);
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName, bool CheckMagicString = true);

  // Tunes the loading options for showing the image at DisplayWidth x
  // DisplayHeight; a size below 1 puts them back to their defaults.
  void OptimizeLoadingParams(int32_t DisplayWidth, int32_t DisplayHeight, bool AllowThumbnails);

  // Probes a file, stream or buffer into this set through a temporary front
  // end (TVarnexaIO::ParamsFromFile, ParamsFromStream, ParamsFromBuffer),
  // starting from a copy of this set; the probe's result.
  [[nodiscard]] bool Read(const std::string& FileName, int32_t Format);
  [[nodiscard]] bool Read(const std::string& FileName, bool bUseExtension);
  [[nodiscard]] bool Read(TStream* Stream, int32_t Format);
  [[nodiscard]] bool Read(const void* Buffer, int32_t BufferSize, int32_t Format);

  // ---- attachment ----

  // The attached object (a TVarnexaIO or a TVXBitmap), or nullptr.
  TObject* AttachedTo() const noexcept { return fAttachedTo; }
  // The attached front end, or nullptr when the set is not attached to one.
  TVarnexaIO* VarnexaIO() const noexcept;

  // ---- metadata bookkeeping ----

  // Removes the named kinds of metadata; the empty set means all eight.
  void ResetInfo(TVXMetaInfoItems ResetItems = {});
  // The kinds of metadata present; creates nothing.
  TVXMetaInfoItems ContainsInfo() const;

  // ---- IPTC text ----

  // The cleaned text (trailing zeros dropped, carriage returns made blanks)
  // of the first record iRecNo:iFieldIndex; for 2:25 (keywords) every
  // matching record's, joined by ", ".
  std::string ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex) const;
  // Clears Dest, then adds the cleaned text of every matching record.
  void ReadIPTCField(int32_t iRecNo, int32_t iFieldIndex, TStrings* Dest) const;
  // 2:25: the value split at "," and trimmed, written as the list form.
  // Others: adds, replaces or (for an empty value) deletes the first match.
  void WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const std::string& Value);
  // Replaces every matching record by one per non-empty line.
  void WriteIPTCField(int32_t iRecNo, int32_t iFieldIndex, const TStrings* ssValues);
  void ClearIPTCField(int32_t iRecNo, int32_t iFieldIndex);
  std::string IPTC_Photoshop(int32_t FieldID) const { return ReadIPTCField(2, FieldID); }
  void SetIPTC_Photoshop(int32_t FieldID, const std::string& Value) { WriteIPTCField(2, FieldID, Value); }

  // ---- common fields ----

  TVXDictionary* Dict() const noexcept { return fDict.get(); }
  int32_t BitsPerSample = 0;
  std::string FileName;
  int32_t SamplesPerPixel = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t FileType = 0;
  int32_t ImageIndex() const noexcept { return fImageIndex; }
  void SetImageIndex(int32_t Value) noexcept;
  int32_t ImageCount() const noexcept { return fImageCount; }
  void SetImageCount(int32_t Value) noexcept;
  bool GetThumbnail() const noexcept { return fGetThumbnail; }
  void SetGetThumbnail(bool Value) noexcept;
  bool GetMetaData = false;
  bool IsResource = false;
  bool EnableAdjustOrientation() const noexcept { return fEnableAdjustOrientation; }
  void SetEnableAdjustOrientation(bool Value) noexcept;
  int32_t OriginalWidth = 0;
  int32_t OriginalHeight = 0;
  int32_t JPEG_OriginalWidth() const noexcept { return OriginalWidth; }
  void SetJPEG_OriginalWidth(int32_t Value) noexcept { OriginalWidth = Value; }
  int32_t JPEG_OriginalHeight() const noexcept { return OriginalHeight; }
  void SetJPEG_OriginalHeight(int32_t Value) noexcept { OriginalHeight = Value; }

  // Resolution in dots per inch; the setters also set the EXIF resolution
  // and tell a vector viewer of the attached front end.
  int32_t DpiX() const noexcept { return fDpiX; }
  void SetDpiX(int32_t Value);
  int32_t DpiY() const noexcept { return fDpiY; }
  void SetDpiY(int32_t Value);
  int32_t Dpi() const noexcept { return fDpiX; }
  void SetDpi(int32_t Value);
  bool NativePixelFormat = false;

  // The palette found in the file: ColorMapCount entries, or nullptr.
  TRGB* ColorMap() const noexcept { return fColorMap.empty() ? nullptr : const_cast<TRGB*>(fColorMap.data()); }
  int32_t ColorMapCount() const noexcept { return static_cast<int32_t>(fColorMap.size()); }
  // For loaders: replaces the palette by Count black entries (0 frees it)
  // and returns them. EVXException for a count outside 0..65536.
  TRGB* AllocColorMap(int32_t Count);

  // Milliseconds between frames, by FileType (GIF, AVI, media files, DICOM;
  // 0 and ignored for the others).
  int32_t ImageDelayTime();
  void SetImageDelayTime(int32_t Value);

  // ---- TIFF ----

  TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
  int32_t TIFF_ImageIndex() const noexcept { return fImageIndex; }
  void SetTIFF_ImageIndex(int32_t Value) noexcept { SetImageIndex(Value); }
  int32_t TIFF_SubIndex = 0;
  int32_t TIFF_NewSubfileType = 0;
  TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_WHITEISZERO;
  int32_t TIFF_PlanarConf = 0;
  int32_t TIFF_XPos = 0;
  int32_t TIFF_YPos = 0;
  int32_t TIFF_GetTile = 0;
  std::string TIFF_DocumentName;
  std::string TIFF_ImageDescription;
  std::string TIFF_PageName;
  int32_t TIFF_PageNumber = 0;
  int32_t TIFF_PageCount = 0;
  int32_t TIFF_Orientation() const noexcept { return fTIFF_Orientation; }
  void SetTIFF_Orientation(int32_t Value) noexcept;
  TTIFFLZWDecompFunc TIFF_LZWDecompFunc = nullptr;
  TTIFFLZWCompFunc TIFF_LZWCompFunc = nullptr;
  bool TIFF_EnableAdjustOrientation = false;
  int32_t TIFF_JPEGQuality = 0;
  TIOJPEGColorspace TIFF_JPEGColorSpace = ioJPEG_RGB;
  int32_t TIFF_ZIPCompression = 0;
  int32_t TIFF_StripCount = 0;
  int32_t TIFF_ImageCount() const noexcept { return fImageCount; }
  void SetTIFF_ImageCount(int32_t Value) noexcept { SetImageCount(Value); }
  int32_t TIFF_FillOrder = 0;
  TIOByteOrder TIFF_ByteOrder = ioBigEndian;
  TVXArrayOfByte TIFF_PhotoshopImageResources;
  TVXArrayOfByte TIFF_PhotoshopImageSourceData;
  bool TIFF_BigTIFF = false;
  bool TIFF_Normalize32fImages = false;

  // ---- DCX ----

  int32_t DCX_ImageIndex() const noexcept { return fImageIndex; }
  void SetDCX_ImageIndex(int32_t Value) noexcept { SetImageIndex(Value); }

  // ---- GIF ----

  std::string GIF_Version;
  int32_t GIF_ImageIndex() const noexcept { return fImageIndex; }
  void SetGIF_ImageIndex(int32_t Value) noexcept { SetImageIndex(Value); }
  int32_t GIF_XPos = 0;
  int32_t GIF_YPos = 0;
  // Hundredths of a second.
  int32_t GIF_DelayTime = 0;
  bool GIF_FlagTranspColor = false;
  TRGB GIF_TranspColor;
  bool GIF_Interlaced = false;
  int32_t GIF_WinWidth = 0;
  int32_t GIF_WinHeight = 0;
  TRGB GIF_Background;
  int32_t GIF_Ratio = 0;
  TStringList* GIF_Comments() const noexcept { return fGIF_Comments.get(); }
  TVXGIFAction GIF_Action = ioGIF_None;
  bool GIF_RAWLoad = false;
  TGIFLZWDecompFunc GIF_LZWDecompFunc = nullptr;
  TGIFLZWCompFunc GIF_LZWCompFunc = nullptr;
  int32_t GIF_ImageCount() const noexcept { return fImageCount; }
  void SetGIF_ImageCount(int32_t Value) noexcept { SetImageCount(Value); }

  // ---- JPEG ----

  TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_RGB;
  int32_t JPEG_Quality = 0;
  TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
  TIOJPEGCromaSubsampling JPEG_CromaSubsampling = ioJPEG_MEDIUM;
  bool JPEG_OptimalHuffman = false;
  int32_t JPEG_Smooth = 0;
  bool JPEG_Progressive = false;
  TIOJPEGScale JPEG_Scale = ioJPEG_AUTOCALC;
  TVXMarkerList* JPEG_MarkerList() const noexcept { return fJPEG_MarkerList.get(); }
  int32_t JPEG_Scale_Used = 0;
  // Decoder warnings of the last load: neither SetDefaultParams nor Assign
  // touches them.
  int32_t JPEG_WarningTot = 0;
  int32_t JPEG_WarningCode = 0;
  bool JPEG_EnableAdjustOrientation = false;
  bool JPEG_GetExifThumbnail() const noexcept { return fJPEG_GetExifThumbnail; }
  void SetJPEG_GetExifThumbnail(bool Value) noexcept;

  // ---- JPEG 2000 ----

  TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_GRAYLEV;
  double J2000_Rate = 0;
  TIOJ2000ScalableBy J2000_ScalableBy = ioJ2000_Rate;
  int32_t J2000_SubSamplingH = 0;
  int32_t J2000_SubSamplingV = 0;
  // -1 lets the loader choose.
  int32_t J2000_Reduce = 0;
  double J2000_Quality = 0;

  // ---- PCX, BMP ----

  int32_t PCX_Version = 0;
  TIOPCXCompression PCX_Compression = ioPCX_UNCOMPRESSED;
  TIOBMPVersion BMP_Version = ioBMP_BM;
  TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
  bool BMP_HandleTransparency = false;

  // ---- ICO, CUR ----

  int32_t ICO_ImageIndex() const noexcept { return fImageIndex; }
  void SetICO_ImageIndex(int32_t Value) noexcept { SetImageIndex(Value); }
  TRGB ICO_Background;
  TIOICOFormat ICO_Format = vxifICO;
  int32_t CUR_ImageIndex() const noexcept { return fImageIndex; }
  void SetCUR_ImageIndex(int32_t Value) noexcept { SetImageIndex(Value); }
  int32_t CUR_XHotSpot = 0;
  int32_t CUR_YHotSpot = 0;
  TRGB CUR_Background;

  // ---- PNG ----

  bool PNG_Interlaced = false;
  TRGB PNG_Background;
  TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
  int32_t PNG_Compression = 0;
  // Line i of PNG_TextKeys is the keyword of line i of PNG_TextValues.
  TStringList* PNG_TextKeys() const noexcept { return fPNG_TextKeys.get(); }
  TStringList* PNG_TextValues() const noexcept { return fPNG_TextValues.get(); }

  // ---- DICOM ----

  // Created on first read, with the stored compression written into it.
  TVXDicomTags* DICOM_Tags();
  TVXDicomTags* DICOM_TagsOpt() const noexcept { return fDICOM_Tags.get(); }
  double DICOM_WindowCenterOffset = 0;
  TVXDicomRange DICOM_Range = vxdrAdjust;
  int32_t DICOM_JPEGQuality = 0;
  double DICOM_J2000Rate = 0;
  double DICOM_RescaleIntercept = 0;
  double DICOM_RescaleSlope = 0;
  double DICOM_WindowCenter = 0;
  double DICOM_WindowWidth = 0;
  // The transfer syntax of tag (0002,0010) when the tag tree exists and
  // names one of the table, else the stored value. Writing also sets the tag
  // of an existing tree.
  TVXDicomCompression DICOM_Compression() const;
  void SetDICOM_Compression(TVXDicomCompression Value);
  bool DICOM_ContainsImage = false;
  // Milliseconds between frames, from the cine rate (0018,0040), the
  // recommended display frame rate (0008,2144) or the frame time
  // (0018,1063); reading creates the tag tree.
  double DICOM_FrameTime();
  void SetDICOM_FrameTime(double Value);

  // ---- TGA ----

  int32_t TGA_XPos = 0;
  int32_t TGA_YPos = 0;
  bool TGA_Compressed = false;
  std::string TGA_Descriptor;
  std::string TGA_Author;
  TDateTime TGA_Date = 0;
  std::string TGA_ImageName;
  TRGB TGA_Background;
  double TGA_AspectRatio = 0;
  double TGA_Gamma = 0;
  bool TGA_GrayLevel = false;

  // ---- IPTC and annotations ----

  TVXIPTCInfoList* IPTC_Info() const noexcept { return fIPTC_Info.get(); }
  // The camera's maker note of the EXIF group, created with the set.
  TVXTagsHandler* EXIF_MakerNote() const noexcept { return fEXIF_MakerNote.get(); }
  // Created on first read.
  TVXImagingAnnot* ImagingAnnot();
  TVXImagingAnnot* ImagingAnnotOpt() const noexcept { return fImagingAnnot.get(); }
  TVXVarnexaAnnot* VarnexaAnnot() const noexcept { return fVarnexaAnnot.get(); }

  // ---- PXM ----

  TStringList* PXM_Comments() const noexcept { return fPXM_Comments.get(); }

  // ---- AVI and media files ----

  int32_t AVI_FrameCount() const noexcept { return fImageCount; }
  void SetAVI_FrameCount(int32_t Value) noexcept { SetImageCount(Value); }
  double AVI_FrameDelayTime = 0;
  int32_t MEDIAFILE_FrameCount() const noexcept { return fImageCount; }
  void SetMEDIAFILE_FrameCount(int32_t Value) noexcept { SetImageCount(Value); }
  // Neither SetDefaultParams nor Assign touches it.
  double MEDIAFILE_FrameDelayTime = 0;

  // ---- PostScript and PDF ----

  int32_t PS_PaperWidth = 0;
  int32_t PS_PaperHeight = 0;
  TIOPSCompression PS_Compression = ioPS_RLE;
  std::string PS_Title;
  int32_t PDF_PaperWidth = 0;
  int32_t PDF_PaperHeight = 0;
  int32_t PDF_PageMargin = 0;
  TIOPDFCompression PDF_Compression = ioPDF_UNCOMPRESSED;
  std::string PDF_Title;
  std::string PDF_Author;
  std::string PDF_Subject;
  std::string PDF_Keywords;
  std::string PDF_Creator;
  std::string PDF_Producer;
  // The named size of the page; vxpUnknown for a size not in the table. The
  // PostScript page has no automatic size: it reads vxpUnknown for 0 x 0 and
  // ignores vxpAuto and vxpUnknown; PDF ignores vxpUnknown only.
  TIOPDFPaperSize PS_PaperSize() const noexcept;
  void SetPS_PaperSize(TIOPDFPaperSize Value) noexcept;
  TIOPDFPaperSize PDF_PaperSize() const noexcept;
  void SetPDF_PaperSize(TIOPDFPaperSize Value) noexcept;

  // ---- camera RAW ----

  bool RAW_HalfSize = false;
  double RAW_Gamma = 0;
  double RAW_GammaToeSlope = 0;
  double RAW_Bright = 0;
  double RAW_RedScale = 0;
  double RAW_BlueScale = 0;
  bool RAW_QuickInterpolate = false;
  TVXRAWInterpolation RAW_Interpolation = vxRAWInterpolationLinear;
  bool RAW_UseAutoWB = false;
  bool RAW_UseCameraWB = false;
  bool RAW_FourColorRGB = false;
  TVXRAWOutputColorSpace RAW_OutputColorSpace = vxrcsRAW;
  bool RAW_GetEmbeddedJpeg = false;
  TVXRAWEmbeddedJpegLoading RAW_EmbeddedJpegLoading = vxrlDefault;
  int32_t RAW_EmbeddedJpegMinWidth = 0;
  int32_t RAW_EmbeddedJpegMinHeight = 0;
  std::string RAW_Camera;
  bool RAW_GetExifThumbnail = false;
  bool RAW_AutoAdjustColors = false;
  std::string RAW_ExtraParams;
  bool RAW_AutoBright = false;
  TVXRAWHighlight RAW_Highlight = vxRAWHighlightClip;
  // Indexes 0 to 3; any other reads 0 and is ignored when written.
  double RAW_UserWhiteBalance(int32_t idx) const noexcept;
  void SetRAW_UserWhiteBalance(int32_t idx, double Value) noexcept;

  // ---- raw BMP (headerless pixel data) ----

  TIOBMPRAWChannelOrder BMPRAW_ChannelOrder = coRGB;
  TIOBMPRAWPlanes BMPRAW_Planes = plInterleaved;
  int32_t BMPRAW_RowAlign = 0;
  int32_t BMPRAW_HeaderSize = 0;
  TIOBMPRAWDataFormat BMPRAW_DataFormat = dfBinary;

  // ---- PSD, HD Photo ----

  bool PSD_LoadLayers = false;
  bool PSD_ReplaceLayers = true;
  bool PSD_HasPremultipliedAlpha = false;
  bool PSD_HasMergedImage = false;
  bool PSD_LargeDocumentFormat = false;
  std::string PSD_SelectLayer;
  double HDP_ImageQuality = 0;
  bool HDP_Lossless = false;

  // ---- XMP ----

  // The XMP packet as text. Writing a new text parses it into the "XMP"
  // entry of Dict (an empty text empties that entry); a packet that fails to
  // parse raises after the text is stored.
  const std::string& XMP_Info() const noexcept { return fXMP_Info; }
  void SetXMP_Info(const std::string& Value);

  // ---- layered format, SVG, system codecs ----

  int32_t VXN_Compression = 0;
  std::string VXN_Description;
  bool VXN_GetThumbnail = false;
  bool VXN_StoreBackground = false;
  int32_t VXN_LayerCount = 0;
  int32_t VXN_Version = 0;
  int32_t SVG_ImageCompression = 0;
  TVXWicCodecInfo WIC_CodecInfo;

  // ---- icon tables ----

  TIOICOSizes ICO_Sizes{};
  TIOICOBitCount ICO_BitCount{};

  // ---- colour profiles, each created on first read ----

  TVXICC* InputICCProfile();
  // Starts as the built-in sRGB profile.
  TVXICC* OutputICCProfile();
  TVXICC* DefaultICCProfile();
  TVXICC* InputICCProfileOpt() const noexcept { return fInputICCProfile.get(); }
  TVXICC* OutputICCProfileOpt() const noexcept { return fOutputICCProfile.get(); }
  TVXICC* DefaultICCProfileOpt() const noexcept { return fDefaultICCProfile.get(); }

private:
  // The field table (io_params_fields.cpp) names the private fields.
  friend struct detail::IOParamsFieldTable;

  void copyDicomTags(const TVXDicomTags& Source);
  int32_t dicomTagCount() const;
  void dpiChanged();

  // What the EXIF group reaches through.
  void exifSetDpiX(int32_t Value) override { SetDpiX(Value); }
  void exifSetDpiY(int32_t Value) override { SetDpiY(Value); }
  void exifSetTIFFOrientation(int32_t Value) override { fTIFF_Orientation = Value; }
  TVXMarkerList* exifMarkerList() override { return fJPEG_MarkerList.get(); }
  TVXBitmap* exifThumbnailSource() override;
  void exifClearMakerNote() override;
  void exifAssignMakerNote(const EXIFGroup& Source) override;

  TObject* fAttachedTo = nullptr;
  std::unique_ptr<TVXDictionary> fDict;
  int32_t fImageIndex = 0;
  int32_t fImageCount = 0;
  bool fGetThumbnail = false;
  bool fEnableAdjustOrientation = false;
  int32_t fDpiX = 0;
  int32_t fDpiY = 0;
  std::vector<TRGB> fColorMap;
  int32_t fTIFF_Orientation = 0;
  std::unique_ptr<TStringList> fGIF_Comments;
  std::unique_ptr<TVXMarkerList> fJPEG_MarkerList;
  bool fJPEG_GetExifThumbnail = false;
  std::unique_ptr<TStringList> fPNG_TextKeys;
  std::unique_ptr<TStringList> fPNG_TextValues;
  std::unique_ptr<TVXDicomTags> fDICOM_Tags;
  TVXDicomCompression fDICOM_Compression = vxdcUncompressed_Implicit;
  std::unique_ptr<TVXIPTCInfoList> fIPTC_Info;
  std::unique_ptr<TVXTagsHandler> fEXIF_MakerNote;
  std::unique_ptr<TVXImagingAnnot> fImagingAnnot;
  std::unique_ptr<TVXVarnexaAnnot> fVarnexaAnnot;
  std::unique_ptr<TStringList> fPXM_Comments;
  std::array<double, 4> fRAW_UserWhiteBalance{};
  std::string fXMP_Info;
  std::unique_ptr<TVXICC> fInputICCProfile;
  std::unique_ptr<TVXICC> fOutputICCProfile;
  std::unique_ptr<TVXICC> fDefaultICCProfile;
};

}  // namespace varnexa
