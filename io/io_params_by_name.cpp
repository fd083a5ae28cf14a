// Parameters by text key: the key table (one row per key, in the order the
// keys are documented), the value conversions, and the two descriptions of
// the loaded image.

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "foundation/number_texts.h"
#include "foundation/string_routines.h"
#include "foundation/text_conversions.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/exif_params.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

using P = TIOParams;
using Getter = std::string (*)(P& p);
using Setter = void (*)(P& p, const std::string& v);

struct KeyRow {
  const char* key;
  Getter get;
  Setter set;  // nullptr: read-only
};

std::string intText(int64_t Value) { return std::to_string(Value); }
std::string floatText(double Value) { return VXFloatToWideStrInvariant(Value); }

// A whole decimal number, else Default.
int32_t toInt(const std::string& Text, int32_t Default) {
  const std::string t = Trim(Text);
  if (t.empty()) return Default;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return Default;
  return static_cast<int32_t>(v);
}

double toFloat(const std::string& Text, double Default) {
  return static_cast<double>(VXAnsiStrToFloatDef(Text, Default));
}

// Dates as "yyyy:mm:dd hh:nn:ss"; a text that does not parse keeps Current.
std::string dateText(TDateTime Value) { return VXDateTimeToEXIFText(Value); }
TDateTime toDate(const std::string& Text, TDateTime Current) {
  const TDateTime d = VXEXIFTextToDateTime(Trim(Text));
  return d == 0 ? Current : d;
}

const char* const kTIFFCompressionNames[] = {"UNCOMPRESSED", "CCITT1D", "G3FAX1D",  "G3FAX2D", "G4FAX", "LZW",
                                             "OLDJPEG",      "JPEG",    "PACKBITS", "ZIP",     "DEFLATE"};
const char* const kPhotometricNames[] = {"WB", "BW", "RGB", "RGBPAL", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"};

const KeyRow kRows[] = {
    {"FILETYPESTR", [](P& p) { return p.FileTypeStr(); }, nullptr},
    {"IMAGEINFOSTR", [](P& p) { return p.ImageInfoStr(); }, nullptr},
    {"COLORMAPCOUNT", [](P& p) { return intText(p.ColorMapCount()); }, nullptr},
    {"ABORTING",
     [](P& p) { return p.VarnexaIO() != nullptr ? VXBoolToWideStr(p.VarnexaIO()->Aborting()) : std::string(); },
     [](P& p, const std::string& v) {
       if (p.VarnexaIO() != nullptr) p.VarnexaIO()->SetAborting(VXWideStrToBool(v));
     }},
    {"TIFF_COMPRESSIONSTR",
     [](P& p) {
       const unsigned c = p.TIFF_Compression;
       return std::string(c < std::size(kTIFFCompressionNames) ? kTIFFCompressionNames[c] : "UNKNOWN");
     },
     nullptr},
    {"TIFF_PHOTOMETINTEPRETSTR",
     [](P& p) {
       const unsigned c = p.TIFF_PhotometInterpret;
       return std::string(c < std::size(kPhotometricNames) ? kPhotometricNames[c] : "");
     },
     nullptr},
    {"FILENAME", [](P& p) { return p.FileName; },
     nullptr},
    // FILETYPESTR: below
    // IMAGEINFOSTR: below
    {"FILETYPE", [](P& p) { return intText(p.FileType); },
     nullptr},
    {"BITSPERSAMPLE", [](P& p) { return intText(p.BitsPerSample); },
     [](P& p, const std::string& v) { p.BitsPerSample = toInt(v, 8); }},
    {"SAMPLESPERPIXEL", [](P& p) { return intText(p.SamplesPerPixel); },
     [](P& p, const std::string& v) { p.SamplesPerPixel = toInt(v, 8); }},
    {"WIDTH", [](P& p) { return intText(p.Width); },
     [](P& p, const std::string& v) { p.Width = toInt(v, 1); }},
    {"HEIGHT", [](P& p) { return intText(p.Height); },
     [](P& p, const std::string& v) { p.Height = toInt(v, 1); }},
    {"DPIX", [](P& p) { return intText(p.DpiX()); },
     [](P& p, const std::string& v) { p.SetDpiX(toInt(v, 1)); }},
    {"DPIY", [](P& p) { return intText(p.DpiY()); },
     [](P& p, const std::string& v) { p.SetDpiY(toInt(v, 1)); }},
    // COLORMAPITEM: below
    // COLORMAPCOUNT: below
    {"ISNATIVEPIXELFORMAT", [](P& p) { return VXBoolToWideStr(p.NativePixelFormat); },
     [](P& p, const std::string& v) { p.NativePixelFormat = VXWideStrToBool(v); }},
    {"ENABLEADJUSTORIENTATION", [](P& p) { return VXBoolToWideStr(p.EnableAdjustOrientation()); },
     [](P& p, const std::string& v) { p.SetEnableAdjustOrientation(VXWideStrToBool(v)); }},
    // ABORTING: below
    // TIFF_COMPRESSIONSTR: below
    {"TIFF_COMPRESSION", [](P& p) { return intText(static_cast<int32_t>(p.TIFF_Compression)); },
     [](P& p, const std::string& v) { p.TIFF_Compression = static_cast<TIOTIFFCompression>(toInt(v, 0)); }},
    {"TIFF_IMAGEINDEX", [](P& p) { return intText(p.TIFF_ImageIndex()); },
     [](P& p, const std::string& v) { p.SetTIFF_ImageIndex(toInt(v, 0)); }},
    {"TIFF_SUBINDEX", [](P& p) { return intText(p.TIFF_SubIndex); },
     [](P& p, const std::string& v) { p.TIFF_SubIndex = toInt(v, 0); }},
    {"TIFF_IMAGECOUNT", [](P& p) { return intText(p.TIFF_ImageCount()); },
     nullptr},
    {"TIFF_JPEGQUALITY", [](P& p) { return intText(p.TIFF_JPEGQuality); },
     [](P& p, const std::string& v) { p.TIFF_JPEGQuality = toInt(v, 0); }},
    {"TIFF_ZIPCOMPRESSION", [](P& p) { return intText(p.TIFF_ZIPCompression); },
     [](P& p, const std::string& v) { p.TIFF_ZIPCompression = toInt(v, 0); }},
    {"TIFF_STRIPCOUNT", [](P& p) { return intText(p.TIFF_StripCount); },
     [](P& p, const std::string& v) { p.TIFF_StripCount = toInt(v, 0); }},
    // TIFF_PHOTOMETINTEPRETSTR: below
    {"TIFF_PHOTOMETINTEPRET", [](P& p) { return intText(static_cast<int32_t>(p.TIFF_PhotometInterpret)); },
     [](P& p, const std::string& v) { p.TIFF_PhotometInterpret = static_cast<TIOTIFFPhotometInterpret>(toInt(v, 0)); }},
    {"TIFF_PLANARCONF", [](P& p) { return intText(p.TIFF_PlanarConf); },
     [](P& p, const std::string& v) { p.TIFF_PlanarConf = toInt(v, 0); }},
    {"TIFF_NEWSUBFILETYPE", [](P& p) { return intText(p.TIFF_NewSubfileType); },
     [](P& p, const std::string& v) { p.TIFF_NewSubfileType = toInt(v, 0); }},
    {"TIFF_XPOS", [](P& p) { return intText(p.TIFF_XPos); },
     [](P& p, const std::string& v) { p.TIFF_XPos = toInt(v, 0); }},
    {"TIFF_YPOS", [](P& p) { return intText(p.TIFF_YPos); },
     [](P& p, const std::string& v) { p.TIFF_YPos = toInt(v, 0); }},
    {"TIFF_GETTILE", [](P& p) { return intText(p.TIFF_GetTile); },
     [](P& p, const std::string& v) { p.TIFF_GetTile = toInt(v, -1); }},
    {"TIFF_DOCUMENTNAME", [](P& p) { return p.TIFF_DocumentName; },
     [](P& p, const std::string& v) { p.TIFF_DocumentName = v; }},
    {"TIFF_IMAGEDESCRIPTION", [](P& p) { return p.TIFF_ImageDescription; },
     [](P& p, const std::string& v) { p.TIFF_ImageDescription = v; }},
    {"TIFF_PAGENAME", [](P& p) { return p.TIFF_PageName; },
     [](P& p, const std::string& v) { p.TIFF_PageName = v; }},
    {"TIFF_PAGENUMBER", [](P& p) { return intText(p.TIFF_PageNumber); },
     [](P& p, const std::string& v) { p.TIFF_PageNumber = toInt(v, 0); }},
    {"TIFF_PAGECOUNT", [](P& p) { return intText(p.TIFF_PageCount); },
     [](P& p, const std::string& v) { p.TIFF_PageCount = toInt(v, 0); }},
    {"TIFF_JPEGCOLORSPACE", [](P& p) { return intText(static_cast<int32_t>(p.TIFF_JPEGColorSpace)); },
     [](P& p, const std::string& v) { p.TIFF_JPEGColorSpace = static_cast<TIOJPEGColorspace>(toInt(v, 0)); }},
    {"TIFF_FILLORDER", [](P& p) { return intText(p.TIFF_FillOrder); },
     [](P& p, const std::string& v) { p.TIFF_FillOrder = toInt(v, 1); }},
    {"TIFF_ORIENTATION", [](P& p) { return intText(p.TIFF_Orientation()); },
     [](P& p, const std::string& v) { p.SetTIFF_Orientation(toInt(v, 1)); }},
    {"TIFF_ENABLEADJUSTORIENTATION", [](P& p) { return VXBoolToWideStr(p.TIFF_EnableAdjustOrientation); },
     [](P& p, const std::string& v) { p.TIFF_EnableAdjustOrientation = VXWideStrToBool(v); }},
    {"TIFF_BYTEORDER", [](P& p) { return intText(static_cast<int32_t>(p.TIFF_ByteOrder)); },
     [](P& p, const std::string& v) { p.TIFF_ByteOrder = static_cast<TIOByteOrder>(toInt(v, 1)); }},
    {"DCX_IMAGEINDEX", [](P& p) { return intText(p.DCX_ImageIndex()); },
     [](P& p, const std::string& v) { p.SetDCX_ImageIndex(toInt(v, 0)); }},
    {"AVI_FRAMECOUNT", [](P& p) { return intText(p.AVI_FrameCount()); },
     [](P& p, const std::string& v) { p.SetAVI_FrameCount(toInt(v, 0)); }},
    {"AVI_FRAMEDELAYTIME", [](P& p) { return floatText(p.AVI_FrameDelayTime); },
     [](P& p, const std::string& v) { p.AVI_FrameDelayTime = toFloat(v, 0); }},
    {"GIF_VERSION", [](P& p) { return p.GIF_Version; },
     [](P& p, const std::string& v) { p.GIF_Version = v; }},
    {"GIF_IMAGEINDEX", [](P& p) { return intText(p.GIF_ImageIndex()); },
     [](P& p, const std::string& v) { p.SetGIF_ImageIndex(toInt(v, 0)); }},
    {"GIF_IMAGECOUNT", [](P& p) { return intText(p.GIF_ImageCount()); },
     nullptr},
    {"GIF_XPOS", [](P& p) { return intText(p.GIF_XPos); },
     [](P& p, const std::string& v) { p.GIF_XPos = toInt(v, 0); }},
    {"GIF_YPOS", [](P& p) { return intText(p.GIF_YPos); },
     [](P& p, const std::string& v) { p.GIF_YPos = toInt(v, 0); }},
    {"GIF_DELAYTIME", [](P& p) { return intText(p.GIF_DelayTime); },
     [](P& p, const std::string& v) { p.GIF_DelayTime = toInt(v, 0); }},
    {"GIF_TRANSPARENT", [](P& p) { return VXBoolToWideStr(p.GIF_FlagTranspColor); },
     [](P& p, const std::string& v) { p.GIF_FlagTranspColor = VXWideStrToBool(v); }},
    {"GIF_TRANSPCOLOR", [](P& p) { return VXRGBToWideStr(p.GIF_TranspColor); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.GIF_TranspColor); }},
    {"GIF_INTERLACED", [](P& p) { return VXBoolToWideStr(p.GIF_Interlaced); },
     [](P& p, const std::string& v) { p.GIF_Interlaced = VXWideStrToBool(v); }},
    {"GIF_WINWIDTH", [](P& p) { return intText(p.GIF_WinWidth); },
     [](P& p, const std::string& v) { p.GIF_WinWidth = toInt(v, 0); }},
    {"GIF_WINHEIGHT", [](P& p) { return intText(p.GIF_WinHeight); },
     [](P& p, const std::string& v) { p.GIF_WinHeight = toInt(v, 0); }},
    {"GIF_BACKGROUND", [](P& p) { return VXRGBToWideStr(p.GIF_Background); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.GIF_Background); }},
    {"GIF_RATIO", [](P& p) { return intText(p.GIF_Ratio); },
     [](P& p, const std::string& v) { p.GIF_Ratio = toInt(v, 0); }},
    {"JPEG_COLORSPACE", [](P& p) { return intText(static_cast<int32_t>(p.JPEG_ColorSpace)); },
     [](P& p, const std::string& v) { p.JPEG_ColorSpace = static_cast<TIOJPEGColorspace>(toInt(v, 0)); }},
    {"JPEG_QUALITY", [](P& p) { return intText(p.JPEG_Quality); },
     [](P& p, const std::string& v) { p.JPEG_Quality = toInt(v, 0); }},
    {"JPEG_DCTMETHOD", [](P& p) { return intText(static_cast<int32_t>(p.JPEG_DCTMethod)); },
     [](P& p, const std::string& v) { p.JPEG_DCTMethod = static_cast<TIOJPEGDctMethod>(toInt(v, 0)); }},
    {"JPEG_OPTIMALHUFFMAN", [](P& p) { return VXBoolToWideStr(p.JPEG_OptimalHuffman); },
     [](P& p, const std::string& v) { p.JPEG_OptimalHuffman = VXWideStrToBool(v); }},
    {"JPEG_SMOOTH", [](P& p) { return intText(p.JPEG_Smooth); },
     [](P& p, const std::string& v) { p.JPEG_Smooth = toInt(v, 0); }},
    {"JPEG_PROGRESSIVE", [](P& p) { return VXBoolToWideStr(p.JPEG_Progressive); },
     [](P& p, const std::string& v) { p.JPEG_Progressive = VXWideStrToBool(v); }},
    {"JPEG_SCALE_USED", [](P& p) { return intText(p.JPEG_Scale_Used); },
     [](P& p, const std::string& v) { p.JPEG_Scale_Used = toInt(v, 0); }},
    {"JPEG_SCALE", [](P& p) { return intText(static_cast<int32_t>(p.JPEG_Scale)); },
     [](P& p, const std::string& v) { p.JPEG_Scale = static_cast<TIOJPEGScale>(toInt(v, 0)); }},
    {"JPEG_ENABLEADJUSTORIENTATION", [](P& p) { return VXBoolToWideStr(p.JPEG_EnableAdjustOrientation); },
     [](P& p, const std::string& v) { p.JPEG_EnableAdjustOrientation = VXWideStrToBool(v); }},
    {"JPEG_GETEXIFTHUMBNAIL", [](P& p) { return VXBoolToWideStr(p.JPEG_GetExifThumbnail()); },
     [](P& p, const std::string& v) { p.SetJPEG_GetExifThumbnail(VXWideStrToBool(v)); }},
    {"JPEG_WARNINGTOT", [](P& p) { return intText(p.JPEG_WarningTot); },
     [](P& p, const std::string& v) { p.JPEG_WarningTot = toInt(v, 0); }},
    {"JPEG_WARNINGCODE", [](P& p) { return intText(p.JPEG_WarningCode); },
     [](P& p, const std::string& v) { p.JPEG_WarningCode = toInt(v, 0); }},
    {"JPEG_ORIGINALWIDTH", [](P& p) { return intText(p.JPEG_OriginalWidth()); },
     [](P& p, const std::string& v) { p.SetJPEG_OriginalWidth(toInt(v, 0)); }},
    {"JPEG_ORIGINALHEIGHT", [](P& p) { return intText(p.JPEG_OriginalHeight()); },
     [](P& p, const std::string& v) { p.SetJPEG_OriginalHeight(toInt(v, 0)); }},
    {"ORIGINALWIDTH", [](P& p) { return intText(p.OriginalWidth); },
     [](P& p, const std::string& v) { p.OriginalWidth = toInt(v, 0); }},
    {"ORIGINALHEIGHT", [](P& p) { return intText(p.OriginalHeight); },
     [](P& p, const std::string& v) { p.OriginalHeight = toInt(v, 0); }},
    {"JPEG_CROMASUBSAMPLING", [](P& p) { return intText(static_cast<int32_t>(p.JPEG_CromaSubsampling)); },
     [](P& p, const std::string& v) { p.JPEG_CromaSubsampling = static_cast<TIOJPEGCromaSubsampling>(toInt(v, 1)); }},
    {"PCX_VERSION", [](P& p) { return intText(p.PCX_Version); },
     [](P& p, const std::string& v) { p.PCX_Version = toInt(v, 0); }},
    {"PCX_COMPRESSION", [](P& p) { return intText(static_cast<int32_t>(p.PCX_Compression)); },
     [](P& p, const std::string& v) { p.PCX_Compression = static_cast<TIOPCXCompression>(toInt(v, 0)); }},
    {"BMP_VERSION", [](P& p) { return intText(static_cast<int32_t>(p.BMP_Version)); },
     [](P& p, const std::string& v) { p.BMP_Version = static_cast<TIOBMPVersion>(toInt(v, 0)); }},
    {"BMP_COMPRESSION", [](P& p) { return intText(static_cast<int32_t>(p.BMP_Compression)); },
     [](P& p, const std::string& v) { p.BMP_Compression = static_cast<TIOBMPCompression>(toInt(v, 0)); }},
    {"BMP_HANDLETRANSPARENCY", [](P& p) { return VXBoolToWideStr(p.BMP_HandleTransparency); },
     [](P& p, const std::string& v) { p.BMP_HandleTransparency = VXWideStrToBool(v); }},
    {"BMPRAW_CHANNELORDER", [](P& p) { return intText(static_cast<int32_t>(p.BMPRAW_ChannelOrder)); },
     [](P& p, const std::string& v) { p.BMPRAW_ChannelOrder = static_cast<TIOBMPRAWChannelOrder>(toInt(v, 0)); }},
    {"BMPRAW_PLANES", [](P& p) { return intText(static_cast<int32_t>(p.BMPRAW_Planes)); },
     [](P& p, const std::string& v) { p.BMPRAW_Planes = static_cast<TIOBMPRAWPlanes>(toInt(v, 0)); }},
    {"BMPRAW_ROWALIGN", [](P& p) { return intText(p.BMPRAW_RowAlign); },
     [](P& p, const std::string& v) { p.BMPRAW_RowAlign = toInt(v, 8); }},
    {"BMPRAW_HEADERSIZE", [](P& p) { return intText(p.BMPRAW_HeaderSize); },
     [](P& p, const std::string& v) { p.BMPRAW_HeaderSize = toInt(v, 0); }},
    {"BMPRAW_DATAFORMAT", [](P& p) { return intText(static_cast<int32_t>(p.BMPRAW_DataFormat)); },
     [](P& p, const std::string& v) { p.BMPRAW_DataFormat = static_cast<TIOBMPRAWDataFormat>(toInt(v, 0)); }},
    {"ICO_IMAGEINDEX", [](P& p) { return intText(p.ICO_ImageIndex()); },
     [](P& p, const std::string& v) { p.SetICO_ImageIndex(toInt(v, 0)); }},
    {"ICO_BACKGROUND", [](P& p) { return VXRGBToWideStr(p.ICO_Background); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.ICO_Background); }},
    {"CUR_IMAGEINDEX", [](P& p) { return intText(p.CUR_ImageIndex()); },
     [](P& p, const std::string& v) { p.SetCUR_ImageIndex(toInt(v, 0)); }},
    {"CUR_XHOTSPOT", [](P& p) { return intText(p.CUR_XHotSpot); },
     [](P& p, const std::string& v) { p.CUR_XHotSpot = toInt(v, 0); }},
    {"CUR_YHOTSPOT", [](P& p) { return intText(p.CUR_YHotSpot); },
     [](P& p, const std::string& v) { p.CUR_YHotSpot = toInt(v, 0); }},
    {"CUR_BACKGROUND", [](P& p) { return VXRGBToWideStr(p.CUR_Background); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.CUR_Background); }},
    {"PNG_INTERLACED", [](P& p) { return VXBoolToWideStr(p.PNG_Interlaced); },
     [](P& p, const std::string& v) { p.PNG_Interlaced = VXWideStrToBool(v); }},
    {"PNG_BACKGROUND", [](P& p) { return VXRGBToWideStr(p.PNG_Background); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.PNG_Background); }},
    {"PNG_FILTER", [](P& p) { return intText(static_cast<int32_t>(p.PNG_Filter)); },
     [](P& p, const std::string& v) { p.PNG_Filter = static_cast<TIOPNGFilter>(toInt(v, 0)); }},
    {"PNG_COMPRESSION", [](P& p) { return intText(p.PNG_Compression); },
     [](P& p, const std::string& v) { p.PNG_Compression = toInt(v, 1); }},
    {"PSD_LOADLAYERS", [](P& p) { return VXBoolToWideStr(p.PSD_LoadLayers); },
     [](P& p, const std::string& v) { p.PSD_LoadLayers = VXWideStrToBool(v); }},
    {"PSD_REPLACELAYERS", [](P& p) { return VXBoolToWideStr(p.PSD_ReplaceLayers); },
     [](P& p, const std::string& v) { p.PSD_ReplaceLayers = VXWideStrToBool(v); }},
    {"PSD_HASPREMULTIPLIEDALPHA", [](P& p) { return VXBoolToWideStr(p.PSD_HasPremultipliedAlpha); },
     [](P& p, const std::string& v) { p.PSD_HasPremultipliedAlpha = VXWideStrToBool(v); }},
    {"PSD_HASMERGEDIMAGE", [](P& p) { return VXBoolToWideStr(p.PSD_HasMergedImage); },
     [](P& p, const std::string& v) { p.PSD_HasMergedImage = VXWideStrToBool(v); }},
    {"HDP_IMAGEQUALITY", [](P& p) { return floatText(p.HDP_ImageQuality); },
     [](P& p, const std::string& v) { p.HDP_ImageQuality = toFloat(v, 0.9); }},
    {"HDP_LOSSLESS", [](P& p) { return VXBoolToWideStr(p.HDP_Lossless); },
     [](P& p, const std::string& v) { p.HDP_Lossless = VXWideStrToBool(v); }},
    {"TGA_XPOS", [](P& p) { return intText(p.TGA_XPos); },
     [](P& p, const std::string& v) { p.TGA_XPos = toInt(v, 0); }},
    {"TGA_YPOS", [](P& p) { return intText(p.TGA_YPos); },
     [](P& p, const std::string& v) { p.TGA_YPos = toInt(v, 0); }},
    {"TGA_COMPRESSED", [](P& p) { return VXBoolToWideStr(p.TGA_Compressed); },
     [](P& p, const std::string& v) { p.TGA_Compressed = VXWideStrToBool(v); }},
    {"TGA_DESCRIPTOR", [](P& p) { return p.TGA_Descriptor; },
     [](P& p, const std::string& v) { p.TGA_Descriptor = v; }},
    {"TGA_AUTHOR", [](P& p) { return p.TGA_Author; },
     [](P& p, const std::string& v) { p.TGA_Author = v; }},
    {"TGA_DATE", [](P& p) { return dateText(p.TGA_Date); },
     [](P& p, const std::string& v) { p.TGA_Date = toDate(v, p.TGA_Date); }},
    {"TGA_IMAGENAME", [](P& p) { return p.TGA_ImageName; },
     [](P& p, const std::string& v) { p.TGA_ImageName = v; }},
    {"TGA_BACKGROUND", [](P& p) { return VXRGBToWideStr(p.TGA_Background); },
     [](P& p, const std::string& v) { VXWideStrToRGB(v, p.TGA_Background); }},
    {"TGA_ASPECTRATIO", [](P& p) { return floatText(p.TGA_AspectRatio); },
     [](P& p, const std::string& v) { p.TGA_AspectRatio = toFloat(v, 0); }},
    {"TGA_GAMMA", [](P& p) { return floatText(p.TGA_Gamma); },
     [](P& p, const std::string& v) { p.TGA_Gamma = toFloat(v, 0); }},
    {"TGA_GRAYLEVEL", [](P& p) { return VXBoolToWideStr(p.TGA_GrayLevel); },
     [](P& p, const std::string& v) { p.TGA_GrayLevel = VXWideStrToBool(v); }},
    {"J2000_COLORSPACE", [](P& p) { return intText(static_cast<int32_t>(p.J2000_ColorSpace)); },
     [](P& p, const std::string& v) { p.J2000_ColorSpace = static_cast<TIOJ2000ColorSpace>(toInt(v, 0)); }},
    {"J2000_RATE", [](P& p) { return floatText(p.J2000_Rate); },
     [](P& p, const std::string& v) { p.J2000_Rate = toFloat(v, 0); }},
    {"J2000_SCALABLEBY", [](P& p) { return intText(static_cast<int32_t>(p.J2000_ScalableBy)); },
     [](P& p, const std::string& v) { p.J2000_ScalableBy = static_cast<TIOJ2000ScalableBy>(toInt(v, 0)); }},
    {"PS_PAPERWIDTH", [](P& p) { return intText(p.PS_PaperWidth); },
     [](P& p, const std::string& v) { p.PS_PaperWidth = toInt(v, 595); }},
    {"PS_PAPERHEIGHT", [](P& p) { return intText(p.PS_PaperHeight); },
     [](P& p, const std::string& v) { p.PS_PaperHeight = toInt(v, 842); }},
    {"PS_COMPRESSION", [](P& p) { return intText(static_cast<int32_t>(p.PS_Compression)); },
     [](P& p, const std::string& v) { p.PS_Compression = static_cast<TIOPSCompression>(toInt(v, 0)); }},
    {"PS_TITLE", [](P& p) { return p.PS_Title; },
     [](P& p, const std::string& v) { p.PS_Title = v; }},
    {"PDF_PAPERWIDTH", [](P& p) { return intText(p.PDF_PaperWidth); },
     [](P& p, const std::string& v) { p.PDF_PaperWidth = toInt(v, 595); }},
    {"PDF_PAPERHEIGHT", [](P& p) { return intText(p.PDF_PaperHeight); },
     [](P& p, const std::string& v) { p.PDF_PaperHeight = toInt(v, 842); }},
    {"PDF_PAGEMARGIN", [](P& p) { return intText(p.PDF_PageMargin); },
     [](P& p, const std::string& v) { p.PDF_PageMargin = toInt(v, 0); }},
    {"PDF_COMPRESSION", [](P& p) { return intText(static_cast<int32_t>(p.PDF_Compression)); },
     [](P& p, const std::string& v) { p.PDF_Compression = static_cast<TIOPDFCompression>(toInt(v, 0)); }},
    {"PDF_TITLE", [](P& p) { return p.PDF_Title; },
     [](P& p, const std::string& v) { p.PDF_Title = v; }},
    {"PDF_AUTHOR", [](P& p) { return p.PDF_Author; },
     [](P& p, const std::string& v) { p.PDF_Author = v; }},
    {"PDF_SUBJECT", [](P& p) { return p.PDF_Subject; },
     [](P& p, const std::string& v) { p.PDF_Subject = v; }},
    {"PDF_KEYWORDS", [](P& p) { return p.PDF_Keywords; },
     [](P& p, const std::string& v) { p.PDF_Keywords = v; }},
    {"PDF_CREATOR", [](P& p) { return p.PDF_Creator; },
     [](P& p, const std::string& v) { p.PDF_Creator = v; }},
    {"PDF_PRODUCER", [](P& p) { return p.PDF_Producer; },
     [](P& p, const std::string& v) { p.PDF_Producer = v; }},
    {"EXIF_HASEXIF", [](P& p) { return VXBoolToWideStr(p.EXIF_HasEXIFData); },
     [](P& p, const std::string& v) { p.EXIF_HasEXIFData = VXWideStrToBool(v); }},
    {"EXIF_IMAGEDESCRIPTION", [](P& p) { return p.EXIF_ImageDescription; },
     [](P& p, const std::string& v) { p.EXIF_ImageDescription = v; }},
    {"EXIF_MAKE", [](P& p) { return p.EXIF_Make; },
     [](P& p, const std::string& v) { p.EXIF_Make = v; }},
    {"EXIF_MODEL", [](P& p) { return p.EXIF_Model; },
     [](P& p, const std::string& v) { p.EXIF_Model = v; }},
    {"EXIF_ORIENTATION", [](P& p) { return intText(p.EXIF_Orientation()); },
     [](P& p, const std::string& v) { p.SetEXIF_Orientation(toInt(v, 0)); }},
    {"EXIF_XRESOLUTION", [](P& p) { return floatText(p.EXIF_XResolution()); },
     [](P& p, const std::string& v) { p.SetEXIF_XResolution(toFloat(v, 0)); }},
    {"EXIF_YRESOLUTION", [](P& p) { return floatText(p.EXIF_YResolution()); },
     [](P& p, const std::string& v) { p.SetEXIF_YResolution(toFloat(v, 0)); }},
    {"EXIF_RESOLUTIONUNIT", [](P& p) { return intText(p.EXIF_ResolutionUnit); },
     [](P& p, const std::string& v) { p.EXIF_ResolutionUnit = toInt(v, 0); }},
    {"EXIF_SOFTWARE", [](P& p) { return p.EXIF_Software; },
     [](P& p, const std::string& v) { p.EXIF_Software = v; }},
    {"EXIF_DATETIME", [](P& p) { return p.EXIF_DateTime; },
     [](P& p, const std::string& v) { p.EXIF_DateTime = v; }},
    {"EXIF_COPYRIGHT", [](P& p) { return p.EXIF_Copyright; },
     [](P& p, const std::string& v) { p.EXIF_Copyright = v; }},
    {"EXIF_EXPOSURETIME", [](P& p) { return floatText(p.EXIF_ExposureTime()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExposureTime(toFloat(v, 0)); }},
    {"EXIF_FNUMBER", [](P& p) { return floatText(p.EXIF_FNumber()); },
     [](P& p, const std::string& v) { p.SetEXIF_FNumber(toFloat(v, -1)); }},
    {"EXIF_EXPOSUREPROGRAM", [](P& p) { return intText(p.EXIF_ExposureProgram()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExposureProgram(toInt(v, -1)); }},
    {"EXIF_EXIFVERSION", [](P& p) { return p.EXIF_ExifVersion; },
     [](P& p, const std::string& v) { p.EXIF_ExifVersion = v; }},
    {"EXIF_DATETIMEORIGINAL", [](P& p) { return p.EXIF_DateTimeOriginal; },
     [](P& p, const std::string& v) { p.EXIF_DateTimeOriginal = v; }},
    {"EXIF_DATETIMEDIGITIZED", [](P& p) { return p.EXIF_DateTimeDigitized; },
     [](P& p, const std::string& v) { p.EXIF_DateTimeDigitized = v; }},
    {"EXIF_COMPRESSEDBITSPERPIXEL", [](P& p) { return floatText(p.EXIF_CompressedBitsPerPixel()); },
     [](P& p, const std::string& v) { p.SetEXIF_CompressedBitsPerPixel(toFloat(v, 0)); }},
    {"EXIF_SHUTTERSPEEDVALUE", [](P& p) { return floatText(p.EXIF_ShutterSpeedValue()); },
     [](P& p, const std::string& v) { p.SetEXIF_ShutterSpeedValue(toFloat(v, -1)); }},
    {"EXIF_APERTUREVALUE", [](P& p) { return floatText(p.EXIF_ApertureValue()); },
     [](P& p, const std::string& v) { p.SetEXIF_ApertureValue(toFloat(v, -1)); }},
    {"EXIF_BRIGHTNESSVALUE", [](P& p) { return floatText(p.EXIF_BrightnessValue()); },
     [](P& p, const std::string& v) { p.SetEXIF_BrightnessValue(toFloat(v, -1000)); }},
    {"EXIF_EXPOSUREBIASVALUE", [](P& p) { return floatText(p.EXIF_ExposureBiasValue()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExposureBiasValue(toFloat(v, -1000)); }},
    {"EXIF_MAXAPERTUREVALUE", [](P& p) { return floatText(p.EXIF_MaxApertureValue()); },
     [](P& p, const std::string& v) { p.SetEXIF_MaxApertureValue(toFloat(v, -1000)); }},
    {"EXIF_SUBJECTDISTANCE", [](P& p) { return floatText(p.EXIF_SubjectDistance()); },
     [](P& p, const std::string& v) { p.SetEXIF_SubjectDistance(toFloat(v, -1)); }},
    {"EXIF_METERINGMODE", [](P& p) { return intText(p.EXIF_MeteringMode()); },
     [](P& p, const std::string& v) { p.SetEXIF_MeteringMode(toInt(v, -1)); }},
    {"EXIF_LIGHTSOURCE", [](P& p) { return intText(p.EXIF_LightSource()); },
     [](P& p, const std::string& v) { p.SetEXIF_LightSource(toInt(v, -1)); }},
    {"EXIF_FLASH", [](P& p) { return intText(p.EXIF_Flash()); },
     [](P& p, const std::string& v) { p.SetEXIF_Flash(toInt(v, -1)); }},
    {"EXIF_FOCALLENGTH", [](P& p) { return floatText(p.EXIF_FocalLength()); },
     [](P& p, const std::string& v) { p.SetEXIF_FocalLength(toFloat(v, -1)); }},
    {"EXIF_SUBSECTIME", [](P& p) { return p.EXIF_SubsecTime; },
     [](P& p, const std::string& v) { p.EXIF_SubsecTime = v; }},
    {"EXIF_SUBSECTIMEORIGINAL", [](P& p) { return p.EXIF_SubsecTimeOriginal; },
     [](P& p, const std::string& v) { p.EXIF_SubsecTimeOriginal = v; }},
    {"EXIF_SUBSECTIMEDIGITIZED", [](P& p) { return p.EXIF_SubsecTimeDigitized; },
     [](P& p, const std::string& v) { p.EXIF_SubsecTimeDigitized = v; }},
    {"EXIF_FLASHPIXVERSION", [](P& p) { return p.EXIF_FlashPixVersion; },
     [](P& p, const std::string& v) { p.EXIF_FlashPixVersion = v; }},
    {"EXIF_COLORSPACE", [](P& p) { return intText(p.EXIF_ColorSpace()); },
     [](P& p, const std::string& v) { p.SetEXIF_ColorSpace(toInt(v, -1)); }},
    {"EXIF_EXIFIMAGEWIDTH", [](P& p) { return intText(p.EXIF_ExifImageWidth()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExifImageWidth(toInt(v, 0)); }},
    {"EXIF_EXIFIMAGEHEIGHT", [](P& p) { return intText(p.EXIF_ExifImageHeight()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExifImageHeight(toInt(v, 0)); }},
    {"EXIF_RELATEDSOUNDFILE", [](P& p) { return p.EXIF_RelatedSoundFile; },
     [](P& p, const std::string& v) { p.EXIF_RelatedSoundFile = v; }},
    {"EXIF_FOCALPLANEXRESOLUTION", [](P& p) { return floatText(p.EXIF_FocalPlaneXResolution()); },
     [](P& p, const std::string& v) { p.SetEXIF_FocalPlaneXResolution(toFloat(v, -1)); }},
    {"EXIF_FOCALPLANEYRESOLUTION", [](P& p) { return floatText(p.EXIF_FocalPlaneYResolution()); },
     [](P& p, const std::string& v) { p.SetEXIF_FocalPlaneYResolution(toFloat(v, -1)); }},
    {"EXIF_FOCALPLANERESOLUTIONUNIT", [](P& p) { return intText(p.EXIF_FocalPlaneResolutionUnit()); },
     [](P& p, const std::string& v) { p.SetEXIF_FocalPlaneResolutionUnit(toInt(v, -1)); }},
    {"EXIF_EXPOSUREINDEX", [](P& p) { return floatText(p.EXIF_ExposureIndex()); },
     [](P& p, const std::string& v) { p.SetEXIF_ExposureIndex(toFloat(v, -1)); }},
    {"EXIF_SENSINGMETHOD", [](P& p) { return intText(p.EXIF_SensingMethod()); },
     [](P& p, const std::string& v) { p.SetEXIF_SensingMethod(toInt(v, -1)); }},
    {"EXIF_FILESOURCE", [](P& p) { return intText(p.EXIF_FileSource()); },
     [](P& p, const std::string& v) { p.SetEXIF_FileSource(toInt(v, -1)); }},
    {"EXIF_SCENETYPE", [](P& p) { return intText(p.EXIF_SceneType()); },
     [](P& p, const std::string& v) { p.SetEXIF_SceneType(toInt(v, -1)); }},
    {"EXIF_USERCOMMENT", [](P& p) { return p.EXIF_UserComment; },
     [](P& p, const std::string& v) { p.EXIF_UserComment = v; }},
    {"EXIF_USERCOMMENTCODE", [](P& p) { return p.EXIF_UserCommentCode; },
     [](P& p, const std::string& v) { p.EXIF_UserCommentCode = v; }},
    {"EXIF_EXPOSUREMODE", [](P& p) { return intText(p.EXIF_ExposureMode); },
     [](P& p, const std::string& v) { p.EXIF_ExposureMode = toInt(v, -1); }},
    {"EXIF_WHITEBALANCE", [](P& p) { return intText(p.EXIF_WhiteBalance); },
     [](P& p, const std::string& v) { p.EXIF_WhiteBalance = toInt(v, -1); }},
    {"EXIF_DIGITALZOOMRATIO", [](P& p) { return floatText(p.EXIF_DigitalZoomRatio); },
     [](P& p, const std::string& v) { p.EXIF_DigitalZoomRatio = toFloat(v, -1); }},
    {"EXIF_FOCALLENGTHIN35MMFILM", [](P& p) { return intText(p.EXIF_FocalLengthIn35mmFilm); },
     [](P& p, const std::string& v) { p.EXIF_FocalLengthIn35mmFilm = toInt(v, -1); }},
    {"EXIF_SCENECAPTURETYPE", [](P& p) { return intText(p.EXIF_SceneCaptureType); },
     [](P& p, const std::string& v) { p.EXIF_SceneCaptureType = toInt(v, -1); }},
    {"EXIF_GAINCONTROL", [](P& p) { return intText(p.EXIF_GainControl); },
     [](P& p, const std::string& v) { p.EXIF_GainControl = toInt(v, -1); }},
    {"EXIF_CONTRAST", [](P& p) { return intText(p.EXIF_Contrast); },
     [](P& p, const std::string& v) { p.EXIF_Contrast = toInt(v, -1); }},
    {"EXIF_SATURATION", [](P& p) { return intText(p.EXIF_Saturation); },
     [](P& p, const std::string& v) { p.EXIF_Saturation = toInt(v, -1); }},
    {"EXIF_SHARPNESS", [](P& p) { return intText(p.EXIF_Sharpness); },
     [](P& p, const std::string& v) { p.EXIF_Sharpness = toInt(v, -1); }},
    {"EXIF_SUBJECTDISTANCERANGE", [](P& p) { return intText(p.EXIF_SubjectDistanceRange); },
     [](P& p, const std::string& v) { p.EXIF_SubjectDistanceRange = toInt(v, -1); }},
    {"EXIF_IMAGEUNIQUEID", [](P& p) { return p.EXIF_ImageUniqueID; },
     [](P& p, const std::string& v) { p.EXIF_ImageUniqueID = v; }},
    {"EXIF_ARTIST", [](P& p) { return p.EXIF_Artist; },
     [](P& p, const std::string& v) { p.EXIF_Artist = v; }},
    {"EXIF_ISOSPEEDRATINGS0", [](P& p) { return intText(p.EXIF_ISOSpeedRatings(0)); },
     [](P& p, const std::string& v) { p.SetEXIF_ISOSpeedRatings(0, toInt(v, 0)); }},
    {"EXIF_ISOSPEEDRATINGS1", [](P& p) { return intText(p.EXIF_ISOSpeedRatings(1)); },
     [](P& p, const std::string& v) { p.SetEXIF_ISOSpeedRatings(1, toInt(v, 0)); }},
    {"EXIF_XPRATING", [](P& p) { return intText(p.EXIF_XPRating); },
     [](P& p, const std::string& v) { p.EXIF_XPRating = toInt(v, -1); }},
    {"EXIF_XPTITLE", [](P& p) { return p.EXIF_XPTitle; },
     [](P& p, const std::string& v) { p.EXIF_XPTitle = v; }},
    {"EXIF_XPCOMMENT", [](P& p) { return p.EXIF_XPComment; },
     [](P& p, const std::string& v) { p.EXIF_XPComment = v; }},
    {"EXIF_XPAUTHOR", [](P& p) { return p.EXIF_XPAuthor; },
     [](P& p, const std::string& v) { p.EXIF_XPAuthor = v; }},
    {"EXIF_XPKEYWORDS", [](P& p) { return p.EXIF_XPKeywords; },
     [](P& p, const std::string& v) { p.EXIF_XPKeywords = v; }},
    {"EXIF_XPSUBJECT", [](P& p) { return p.EXIF_XPSubject; },
     [](P& p, const std::string& v) { p.EXIF_XPSubject = v; }},
    {"EXIF_WHITEPOINT0", [](P& p) { return floatText(p.EXIF_WhitePoint(0)); },
     [](P& p, const std::string& v) { p.SetEXIF_WhitePoint(0, toFloat(v, 0)); }},
    {"EXIF_WHITEPOINT1", [](P& p) { return floatText(p.EXIF_WhitePoint(1)); },
     [](P& p, const std::string& v) { p.SetEXIF_WhitePoint(1, toFloat(v, 0)); }},
    {"EXIF_YCBCRCOEFFICIENTS0", [](P& p) { return floatText(p.EXIF_YCbCrCoefficients(0)); },
     [](P& p, const std::string& v) { p.SetEXIF_YCbCrCoefficients(0, toFloat(v, 0)); }},
    {"EXIF_YCBCRCOEFFICIENTS1", [](P& p) { return floatText(p.EXIF_YCbCrCoefficients(1)); },
     [](P& p, const std::string& v) { p.SetEXIF_YCbCrCoefficients(1, toFloat(v, 0)); }},
    {"EXIF_YCBCRCOEFFICIENTS2", [](P& p) { return floatText(p.EXIF_YCbCrCoefficients(2)); },
     [](P& p, const std::string& v) { p.SetEXIF_YCbCrCoefficients(2, toFloat(v, 0)); }},
    {"EXIF_YCBCRPOSITIONING", [](P& p) { return intText(p.EXIF_YCbCrPositioning); },
     [](P& p, const std::string& v) { p.EXIF_YCbCrPositioning = toInt(v, 0); }},
    {"EXIF_GPSVERSIONID", [](P& p) { return p.EXIF_GPSVersionID; },
     [](P& p, const std::string& v) { p.EXIF_GPSVersionID = v; }},
    {"EXIF_GPSLATITUDE", [](P& p) { return floatText(p.EXIF_GPSLatitude()); },
     [](P& p, const std::string& v) { p.SetEXIF_GPSLatitude(toFloat(v, 0)); }},
    {"EXIF_GPSLATITUDEREF", [](P& p) { return p.EXIF_GPSLatitudeRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSLatitudeRef = v; }},
    {"EXIF_GPSLATITUDEDEGREES", [](P& p) { return floatText(p.EXIF_GPSLatitudeDegrees); },
     [](P& p, const std::string& v) { p.EXIF_GPSLatitudeDegrees = toFloat(v, 0); }},
    {"EXIF_GPSLATITUDEMINUTES", [](P& p) { return floatText(p.EXIF_GPSLatitudeMinutes); },
     [](P& p, const std::string& v) { p.EXIF_GPSLatitudeMinutes = toFloat(v, 0); }},
    {"EXIF_GPSLATITUDESECONDS", [](P& p) { return floatText(p.EXIF_GPSLatitudeSeconds); },
     [](P& p, const std::string& v) { p.EXIF_GPSLatitudeSeconds = toFloat(v, 0); }},
    {"EXIF_GPSLONGITUDE", [](P& p) { return floatText(p.EXIF_GPSLongitude()); },
     [](P& p, const std::string& v) { p.SetEXIF_GPSLongitude(toFloat(v, 0)); }},
    {"EXIF_GPSLONGITUDEREF", [](P& p) { return p.EXIF_GPSLongitudeRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSLongitudeRef = v; }},
    {"EXIF_GPSLONGITUDEDEGREES", [](P& p) { return floatText(p.EXIF_GPSLongitudeDegrees); },
     [](P& p, const std::string& v) { p.EXIF_GPSLongitudeDegrees = toFloat(v, 0); }},
    {"EXIF_GPSLONGITUDEMINUTES", [](P& p) { return floatText(p.EXIF_GPSLongitudeMinutes); },
     [](P& p, const std::string& v) { p.EXIF_GPSLongitudeMinutes = toFloat(v, 0); }},
    {"EXIF_GPSLONGITUDESECONDS", [](P& p) { return floatText(p.EXIF_GPSLongitudeSeconds); },
     [](P& p, const std::string& v) { p.EXIF_GPSLongitudeSeconds = toFloat(v, 0); }},
    {"EXIF_GPSALTITUDEREF", [](P& p) { return p.EXIF_GPSAltitudeRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSAltitudeRef = v; }},
    {"EXIF_GPSALTITUDE", [](P& p) { return floatText(p.EXIF_GPSAltitude); },
     [](P& p, const std::string& v) { p.EXIF_GPSAltitude = toFloat(v, 0); }},
    {"EXIF_GPSTIMESTAMPHOUR", [](P& p) { return floatText(p.EXIF_GPSTimeStampHour); },
     [](P& p, const std::string& v) { p.EXIF_GPSTimeStampHour = toFloat(v, 0); }},
    {"EXIF_GPSTIMESTAMPMINUTE", [](P& p) { return floatText(p.EXIF_GPSTimeStampMinute); },
     [](P& p, const std::string& v) { p.EXIF_GPSTimeStampMinute = toFloat(v, 0); }},
    {"EXIF_GPSTIMESTAMPSECOND", [](P& p) { return floatText(p.EXIF_GPSTimeStampSecond); },
     [](P& p, const std::string& v) { p.EXIF_GPSTimeStampSecond = toFloat(v, 0); }},
    {"EXIF_GPSSATELLITES", [](P& p) { return p.EXIF_GPSSatellites; },
     [](P& p, const std::string& v) { p.EXIF_GPSSatellites = v; }},
    {"EXIF_GPSSTATUS", [](P& p) { return p.EXIF_GPSStatus; },
     [](P& p, const std::string& v) { p.EXIF_GPSStatus = v; }},
    {"EXIF_GPSMEASUREMODE", [](P& p) { return p.EXIF_GPSMeasureMode; },
     [](P& p, const std::string& v) { p.EXIF_GPSMeasureMode = v; }},
    {"EXIF_GPSDOP", [](P& p) { return floatText(p.EXIF_GPSDOP); },
     [](P& p, const std::string& v) { p.EXIF_GPSDOP = toFloat(v, 0); }},
    {"EXIF_GPSSPEEDREF", [](P& p) { return p.EXIF_GPSSpeedRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSSpeedRef = v; }},
    {"EXIF_GPSSPEED", [](P& p) { return floatText(p.EXIF_GPSSpeed); },
     [](P& p, const std::string& v) { p.EXIF_GPSSpeed = toFloat(v, 0); }},
    {"EXIF_GPSTRACKREF", [](P& p) { return p.EXIF_GPSTrackRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSTrackRef = v; }},
    {"EXIF_GPSTRACK", [](P& p) { return floatText(p.EXIF_GPSTrack); },
     [](P& p, const std::string& v) { p.EXIF_GPSTrack = toFloat(v, 0); }},
    {"EXIF_GPSIMGDIRECTIONREF", [](P& p) { return p.EXIF_GPSImgDirectionRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSImgDirectionRef = v; }},
    {"EXIF_GPSIMGDIRECTION", [](P& p) { return floatText(p.EXIF_GPSImgDirection); },
     [](P& p, const std::string& v) { p.EXIF_GPSImgDirection = toFloat(v, 0); }},
    {"EXIF_GPSMAPDATUM", [](P& p) { return p.EXIF_GPSMapDatum; },
     [](P& p, const std::string& v) { p.EXIF_GPSMapDatum = v; }},
    {"EXIF_GPSDESTLATITUDEREF", [](P& p) { return p.EXIF_GPSDestLatitudeRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLatitudeRef = v; }},
    {"EXIF_GPSDESTLATITUDEDEGREES", [](P& p) { return floatText(p.EXIF_GPSDestLatitudeDegrees); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLatitudeDegrees = toFloat(v, 0); }},
    {"EXIF_GPSDESTLATITUDEMINUTES", [](P& p) { return floatText(p.EXIF_GPSDestLatitudeMinutes); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLatitudeMinutes = toFloat(v, 0); }},
    {"EXIF_GPSDESTLATITUDESECONDS", [](P& p) { return floatText(p.EXIF_GPSDestLatitudeSeconds); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLatitudeSeconds = toFloat(v, 0); }},
    {"EXIF_GPSDESTLONGITUDEREF", [](P& p) { return p.EXIF_GPSDestLongitudeRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLongitudeRef = v; }},
    {"EXIF_GPSDESTLONGITUDEDEGREES", [](P& p) { return floatText(p.EXIF_GPSDestLongitudeDegrees); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLongitudeDegrees = toFloat(v, 0); }},
    {"EXIF_GPSDESTLONGITUDEMINUTES", [](P& p) { return floatText(p.EXIF_GPSDestLongitudeMinutes); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLongitudeMinutes = toFloat(v, 0); }},
    {"EXIF_GPSDESTLONGITUDESECONDS", [](P& p) { return floatText(p.EXIF_GPSDestLongitudeSeconds); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestLongitudeSeconds = toFloat(v, 0); }},
    {"EXIF_GPSDESTBEARINGREF", [](P& p) { return p.EXIF_GPSDestBearingRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSDestBearingRef = v; }},
    {"EXIF_GPSDESTBEARING", [](P& p) { return floatText(p.EXIF_GPSDestBearing); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestBearing = toFloat(v, 0); }},
    {"EXIF_GPSDESTDISTANCEREF", [](P& p) { return p.EXIF_GPSDestDistanceRef; },
     [](P& p, const std::string& v) { p.EXIF_GPSDestDistanceRef = v; }},
    {"EXIF_GPSDESTDISTANCE", [](P& p) { return floatText(p.EXIF_GPSDestDistance); },
     [](P& p, const std::string& v) { p.EXIF_GPSDestDistance = toFloat(v, 0); }},
    {"EXIF_GPSDATESTAMP", [](P& p) { return p.EXIF_GPSDateStamp; },
     [](P& p, const std::string& v) { p.EXIF_GPSDateStamp = v; }},
    {"EXIF_CAMERAOWNERNAME", [](P& p) { return p.EXIF_CameraOwnerName; },
     [](P& p, const std::string& v) { p.EXIF_CameraOwnerName = v; }},
    {"EXIF_BODYSERIALNUMBER", [](P& p) { return p.EXIF_BodySerialNumber; },
     [](P& p, const std::string& v) { p.EXIF_BodySerialNumber = v; }},
    {"EXIF_LENSMAKE", [](P& p) { return p.EXIF_LensMake; },
     [](P& p, const std::string& v) { p.EXIF_LensMake = v; }},
    {"EXIF_LENSMODEL", [](P& p) { return p.EXIF_LensModel; },
     [](P& p, const std::string& v) { p.EXIF_LensModel = v; }},
    {"EXIF_LENSSERIALNUMBER", [](P& p) { return p.EXIF_LensSerialNumber; },
     [](P& p, const std::string& v) { p.EXIF_LensSerialNumber = v; }},
    {"EXIF_GAMMA", [](P& p) { return floatText(p.EXIF_Gamma); },
     [](P& p, const std::string& v) { p.EXIF_Gamma = toFloat(v, 0); }},
    {"EXIF_SUBJECTLOCATIONX", [](P& p) { return intText(p.EXIF_SubjectLocationX); },
     [](P& p, const std::string& v) { p.EXIF_SubjectLocationX = toInt(v, 0); }},
    {"EXIF_SUBJECTLOCATIONY", [](P& p) { return intText(p.EXIF_SubjectLocationY); },
     [](P& p, const std::string& v) { p.EXIF_SubjectLocationY = toInt(v, 0); }},
    {"RAW_HALFSIZE", [](P& p) { return VXBoolToWideStr(p.RAW_HalfSize); },
     [](P& p, const std::string& v) { p.RAW_HalfSize = VXWideStrToBool(v); }},
    {"RAW_GAMMA", [](P& p) { return floatText(p.RAW_Gamma); },
     [](P& p, const std::string& v) { p.RAW_Gamma = toFloat(v, 0); }},
    {"RAW_BRIGHT", [](P& p) { return floatText(p.RAW_Bright); },
     [](P& p, const std::string& v) { p.RAW_Bright = toFloat(v, 0); }},
    {"RAW_AUTOBRIGHT", [](P& p) { return VXBoolToWideStr(p.RAW_AutoBright); },
     [](P& p, const std::string& v) { p.RAW_AutoBright = VXWideStrToBool(v); }},
    {"RAW_REDSCALE", [](P& p) { return floatText(p.RAW_RedScale); },
     [](P& p, const std::string& v) { p.RAW_RedScale = toFloat(v, 0); }},
    {"RAW_BLUESCALE", [](P& p) { return floatText(p.RAW_BlueScale); },
     [](P& p, const std::string& v) { p.RAW_BlueScale = toFloat(v, 0); }},
    {"RAW_QUICKINTERPOLATE", [](P& p) { return VXBoolToWideStr(p.RAW_QuickInterpolate); },
     [](P& p, const std::string& v) { p.RAW_QuickInterpolate = VXWideStrToBool(v); }},
    {"RAW_USEAUTOWB", [](P& p) { return VXBoolToWideStr(p.RAW_UseAutoWB); },
     [](P& p, const std::string& v) { p.RAW_UseAutoWB = VXWideStrToBool(v); }},
    {"RAW_USECAMERAWB", [](P& p) { return VXBoolToWideStr(p.RAW_UseCameraWB); },
     [](P& p, const std::string& v) { p.RAW_UseCameraWB = VXWideStrToBool(v); }},
    {"RAW_FOURCOLORRGB", [](P& p) { return VXBoolToWideStr(p.RAW_FourColorRGB); },
     [](P& p, const std::string& v) { p.RAW_FourColorRGB = VXWideStrToBool(v); }},
    {"RAW_OUTPUTCOLORSPACE", [](P& p) { return intText(static_cast<int32_t>(p.RAW_OutputColorSpace)); },
     [](P& p, const std::string& v) { p.RAW_OutputColorSpace = static_cast<TVXRAWOutputColorSpace>(toInt(v, 0)); }},
    {"RAW_CAMERA", [](P& p) { return p.RAW_Camera; },
     [](P& p, const std::string& v) { p.RAW_Camera = v; }},
    {"RAW_GETEXIFTHUMBNAIL", [](P& p) { return VXBoolToWideStr(p.RAW_GetExifThumbnail); },
     [](P& p, const std::string& v) { p.RAW_GetExifThumbnail = VXWideStrToBool(v); }},
    {"RAW_AUTOADJUSTCOLORS", [](P& p) { return VXBoolToWideStr(p.RAW_AutoAdjustColors); },
     [](P& p, const std::string& v) { p.RAW_AutoAdjustColors = VXWideStrToBool(v); }},
    {"RAW_EXTRAPARAMS", [](P& p) { return p.RAW_ExtraParams; },
     [](P& p, const std::string& v) { p.RAW_ExtraParams = v; }},
    {"MEDIAFILE_FRAMECOUNT", [](P& p) { return intText(p.MEDIAFILE_FrameCount()); },
     [](P& p, const std::string& v) { p.SetMEDIAFILE_FrameCount(toInt(v, 0)); }},
    {"MEDIAFILE_FRAMEDELAYTIME", [](P& p) { return floatText(p.MEDIAFILE_FrameDelayTime); },
     [](P& p, const std::string& v) { p.MEDIAFILE_FrameDelayTime = toFloat(v, 0); }},
    {"IMAGEINDEX", [](P& p) { return intText(p.ImageIndex()); },
     [](P& p, const std::string& v) { p.SetImageIndex(toInt(v, 0)); }},
    {"IMAGECOUNT", [](P& p) { return intText(p.ImageCount()); },
     [](P& p, const std::string& v) { p.SetImageCount(toInt(v, 0)); }},
    {"GETTHUMBNAIL", [](P& p) { return VXBoolToWideStr(p.GetThumbnail()); },
     [](P& p, const std::string& v) { p.SetGetThumbnail(VXWideStrToBool(v)); }},
    {"GETMETADATA", [](P& p) { return VXBoolToWideStr(p.GetMetaData); },
     [](P& p, const std::string& v) { p.GetMetaData = VXWideStrToBool(v); }},
    {"ISRESOURCE", [](P& p) { return VXBoolToWideStr(p.IsResource); },
     [](P& p, const std::string& v) { p.IsResource = VXWideStrToBool(v); }},
    {"XMP_INFO", [](P& p) { return p.XMP_Info(); },
     [](P& p, const std::string& v) { p.SetXMP_Info(v); }},
    {"VXN_COMPRESSION", [](P& p) { return intText(p.VXN_Compression); },
     [](P& p, const std::string& v) { p.VXN_Compression = toInt(v, -1); }},
    {"VXN_DESCRIPTION", [](P& p) { return p.VXN_Description; },
     [](P& p, const std::string& v) { p.VXN_Description = v; }},
    {"VXN_LAYERCOUNT", [](P& p) { return intText(p.VXN_LayerCount); },
     [](P& p, const std::string& v) { p.VXN_LayerCount = toInt(v, 0); }},
    {"VXN_VERSION", [](P& p) { return intText(p.VXN_Version); },
     [](P& p, const std::string& v) { p.VXN_Version = toInt(v, 0); }},
    {"VXN_GETTHUMBNAIL", [](P& p) { return VXBoolToWideStr(p.VXN_GetThumbnail); },
     [](P& p, const std::string& v) { p.VXN_GetThumbnail = VXWideStrToBool(v); }},
    {"VXN_STOREBACKGROUND", [](P& p) { return VXBoolToWideStr(p.VXN_StoreBackground); },
     [](P& p, const std::string& v) { p.VXN_StoreBackground = VXWideStrToBool(v); }},
    {"SVG_IMAGECOMPRESSION", [](P& p) { return intText(p.SVG_ImageCompression); },
     [](P& p, const std::string& v) { p.SVG_ImageCompression = toInt(v, 8); }},
    {"WIC_CODECINFONAME", [](P& p) { return p.WIC_CodecInfo.Name; },
     [](P& p, const std::string& v) { p.WIC_CodecInfo.Name = v; }},
    {"WIC_CODECINFOAUTHOR", [](P& p) { return p.WIC_CodecInfo.Author; },
     [](P& p, const std::string& v) { p.WIC_CodecInfo.Author = v; }},
    {"WIC_CODECINFOVERSION", [](P& p) { return p.WIC_CodecInfo.Version; },
     [](P& p, const std::string& v) { p.WIC_CodecInfo.Version = v; }},

};

const std::unordered_map<std::string, const KeyRow*>& keyTable() {
  static const std::unordered_map<std::string, const KeyRow*> table = [] {
    std::unordered_map<std::string, const KeyRow*> t;
    for (const KeyRow& r : kRows) t.emplace(r.key, &r);
    return t;
  }();
  return table;
}

std::string keyOf(const std::string& Prop) { return UpperCase(VXRemoveControlCharsW(Prop)); }

constexpr size_t kColorMapItemLength = 12;

// The palette index of a "COLORMAPITEM<n>" key, -1 when it is not one.
int32_t colorMapIndex(const std::string& Key) {
  if (Key.compare(0, kColorMapItemLength, "COLORMAPITEM") != 0) return -1;
  return std::max(0, toInt(Key.substr(kColorMapItemLength), 0));
}

}  // namespace

std::string TIOParams::GetProperty(const std::string& Prop) {
  const std::string key = keyOf(Prop);
  if (const int32_t i = colorMapIndex(key); i >= 0) {
    // Outside the palette: an empty text.
    if (i >= ColorMapCount()) return {};
    return VXRGBToWideStr(ColorMap()[i]);
  }
  const auto& table = keyTable();
  const auto it = table.find(key);
  return it == table.end() ? std::string() : it->second->get(*this);
}

void TIOParams::SetProperty(const std::string& Prop, const std::string& Value) {
  const std::string key = keyOf(Prop);
  const std::string value = VXRemoveControlCharsW(Value);
  if (const int32_t i = colorMapIndex(key); i >= 0) {
    // Outside the palette nothing changes.
    if (i < ColorMapCount()) VXWideStrToRGB(value, ColorMap()[i]);
    return;
  }
  const auto& table = keyTable();
  const auto it = table.find(key);
  if (it != table.end() && it->second->set != nullptr) it->second->set(*this, value);
}

std::string TIOParams::FileTypeStr() const {
  const TVXFileFormatInfo* info = VXFormatInfoOfType(FileType);
  if (info == nullptr) return {};
  std::string detail;
  switch (FileType) {
    case ioTIFF: {
      static const char* const names[] = {"Uncompressed", "Huffman", "Group 3 Fax", "Group 3 Fax 2D",
                                          "Group 4 Fax",  "LZW",     "Jpeg v5",     "Jpeg",
                                          "PackBits RLE", "ZIP",     "Deflate"};
      if (TIFF_Compression < std::size(names)) detail = names[TIFF_Compression];
      break;
    }
    case ioJPEG: {
      static const char* const names[] = {"", "Gray Scale", "YCbCr", "CMYK", "YCbCrK"};
      if (JPEG_ColorSpace < std::size(names)) detail = names[JPEG_ColorSpace];
      break;
    }
    case ioJP2:
    case ioJ2K: {
      static const char* const names[] = {"Gray Scale", "RGB", "YCbCr"};
      if (J2000_ColorSpace < std::size(names)) detail = names[J2000_ColorSpace];
      break;
    }
    case ioPCX:
      if (PCX_Compression == ioPCX_UNCOMPRESSED) detail = "Uncompressed";
      break;
    case ioBMP: {
      static const char* const names[] = {"v1", "v3", "OS/2 v1", "OS/2 v2", "v4", "v5"};
      if (BMP_Version < std::size(names)) detail = names[BMP_Version];
      break;
    }
    case ioGIF:
      if (GIF_Interlaced) detail = "Interlaced";
      break;
    case ioPNG:
      if (PNG_Interlaced) detail = "Interlaced";
      break;
    case ioTGA:
      detail = TGA_Compressed ? "Compressed" : "Uncompressed";
      break;
    case ioRAW:
      if (const std::string camera = Trim(RAW_Camera); camera.size() <= 15) detail = camera;
      break;
    default:
      break;
  }
  const std::string ext = UpperCase(info->SuitableExtension());
  if (detail.empty()) return info->FullName + " (" + ext + ")";
  return info->FullName + " (" + ext + " " + detail + ")";
}

std::string TIOParams::ImageInfoStr() const {
  std::string size;
  if (OriginalWidth > 0 && OriginalHeight > 0)
    size = std::to_string(OriginalWidth) + " x " + std::to_string(OriginalHeight) + " " + VXGetMsgWord(VXMSG_PIXELS);
  const std::string colorsWord = VXGetMsgWord(VXMSG_COLORS);
  const auto colorCount = [&](uint64_t Count) {
    if (Count == 16777216 && VXGetGlobalSettings()->CurrentMsgLanguage() == msEnglish)
      return "16M " + colorsWord;
    return VXIntToStrGrouped(static_cast<int64_t>(Count), 0) + " " + colorsWord;
  };
  std::string colors;
  const int64_t bits = static_cast<int64_t>(SamplesPerPixel) * BitsPerSample;
  if (SamplesPerPixel == 4 && BitsPerSample == 8)
    colors = colorCount(16777216);
  else if (SamplesPerPixel == 3 && BitsPerSample == 16)
    colors = "48 bit " + colorsWord;
  else if (SamplesPerPixel == 3 && BitsPerSample == 32)
    colors = "RGB HDR";
  else if (bits >= 0 && bits < 32)
    colors = colorCount(uint64_t{1} << bits);
  else
    // Too many colours to count: the bits per pixel instead.
    colors = std::to_string(bits) + " bit " + colorsWord;
  return VXJoinWithSeparator(size, colors, ", ");
}

}  // namespace varnexa
