// The per-format option groups of the parameter set: their defaults, the
// full copy and the copy of the saving options only.

#include "io/io_params.h"

#include "bitmap/color_profile.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/lists.h"

namespace varnexa {

namespace {

// Sets, copies and partly copies the options that belong to single file formats. The defaults mix
// fixed values with ones read from the global settings, so a reset follows what the application
// has configured. The full copy gives the destination its own lists, annotations and profiles,
// while the copy of the saving options takes plain values and leaves metadata alone. A few values
// go through setters or are stored a second time, which makes the order of the statements part of
// the result. An option added to the set needs a default and a line in the full copy, and one in
// the shorter copy if it steers how a file is written.
constexpr TRGB kWhite{255, 255, 255};

}  // namespace

// Brings the groups to their defaults by two routes: lists such as fGIF_Comments are emptied in
// place and so must exist before the call, while optional objects such as the tag list and the
// profiles are released and become null. A pointer taken earlier from an accessor of an optional
// object is invalid afterwards. Common fields such as the sample layout are not set here.
void TIOParams::setDefaultFormatGroups() {
  // Neither pointer is tested before use, so the global settings and their defaults object have to
  // exist before a parameter set is reset.
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const TIOParamDefaults* defaults = settings->IOParamDefaults();

  TIFF_Compression = ioTIFF_UNCOMPRESSED;
  TIFF_SubIndex = -1;
  TIFF_NewSubfileType = 0;
  TIFF_PhotometInterpret = ioTIFF_RGB;
  // In TIFF, 1 means that the samples of a pixel lie together, as in RGBRGB, and 2 means one plane
  // per sample.
  TIFF_PlanarConf = 1;
  TIFF_XPos = 0;
  TIFF_YPos = 0;
  TIFF_GetTile = -1;
  TIFF_DocumentName.clear();
  TIFF_ImageDescription.clear();
  TIFF_PageName.clear();
  TIFF_PageNumber = -1;
  TIFF_PageCount = -1;
  // Orientation 1 is TIFF's plain case: the first row is the top of the picture and the first
  // column its left side.
  SetTIFF_Orientation(1);
  // The codec hooks are read from the settings at the moment of the reset. Changing them in the
  // settings later does not alter a set that has already been filled.
  TIFF_LZWDecompFunc = settings->DefTIFF_LZWDECOMPFUNC;
  TIFF_LZWCompFunc = settings->DefTIFF_LZWCOMPFUNC;
  TIFF_EnableAdjustOrientation = defaults->EnableAdjustOrientation;
  // The single JPEG_Quality default feeds three fields, this one, JPEG_Quality and
  // DICOM_JPEGQuality. They are independent afterwards.
  TIFF_JPEGQuality = defaults->JPEG_Quality;
  TIFF_JPEGColorSpace = ioJPEG_YCbCr;
  TIFF_ZIPCompression = 1;
  TIFF_StripCount = 0;
  // Fill order 1 puts the leftmost pixel in the highest bit of a byte, the usual TIFF arrangement.
  TIFF_FillOrder = 1;
  TIFF_ByteOrder = ioLittleEndian;
  TIFF_PhotoshopImageResources.clear();
  TIFF_PhotoshopImageSourceData.clear();
  TIFF_BigTIFF = false;
  TIFF_Normalize32fImages = true;

  GIF_Version = "GIF89a";
  GIF_XPos = 0;
  GIF_YPos = 0;
  GIF_DelayTime = 0;
  GIF_FlagTranspColor = false;
  GIF_TranspColor = TRGB{};
  GIF_Interlaced = false;
  GIF_WinWidth = 0;
  GIF_WinHeight = 0;
  GIF_Background = TRGB{};
  GIF_Ratio = 0;
  // Emptied rather than recreated, so a pointer to the list stays valid over a reset.
  fGIF_Comments->Clear();
  GIF_Action = ioGIF_DrawBackground;
  GIF_RAWLoad = false;
  GIF_LZWDecompFunc = settings->DefGIF_LZWDECOMPFUNC;
  GIF_LZWCompFunc = settings->DefGIF_LZWCOMPFUNC;

  JPEG_ColorSpace = ioJPEG_YCbCr;
  JPEG_Quality = defaults->JPEG_Quality;
  JPEG_DCTMethod = defaults->JPEG_DCTMethod;
  JPEG_CromaSubsampling = ioJPEG_HIGH;
  JPEG_OptimalHuffman = false;
  JPEG_Smooth = 0;
  JPEG_Progressive = false;
  JPEG_Scale = defaults->JPEG_Scale;
  fJPEG_MarkerList->Clear();
  JPEG_Scale_Used = 1;
  JPEG_EnableAdjustOrientation = defaults->EnableAdjustOrientation;
  fJPEG_GetExifThumbnail = false;
  OriginalWidth = 0;
  OriginalHeight = 0;

  J2000_ColorSpace = ioJ2000_RGB;
  J2000_Rate = 0.95;
  J2000_ScalableBy = ioJ2000_Rate;
  J2000_SubSamplingH = 1;
  J2000_SubSamplingV = 1;
  J2000_Reduce = 0;
  J2000_Quality = 100.0;

  PCX_Version = 5;
  PCX_Compression = ioPCX_RLE;

  BMP_Version = ioBMP_BM3;
  BMP_Compression = ioBMP_UNCOMPRESSED;
  BMP_HandleTransparency = false;

  ICO_Background = kWhite;
  ICO_Format = vxifICO;
  CUR_XHotSpot = 0;
  CUR_YHotSpot = 0;
  CUR_Background = kWhite;

  PNG_Interlaced = false;
  PNG_Background = TRGB{};
  PNG_Filter = ioPNG_FILTER_NONE;
  PNG_Compression = 5;
  fPNG_TextKeys->Clear();
  fPNG_TextValues->Clear();

  // Null stands for a set without tags. copyFormatGroups carries that state over, and ResetInfo
  // returns to it.
  fDICOM_Tags.reset();
  DICOM_WindowCenterOffset = 0;
  DICOM_Range = defaults->DICOM_Range;
  DICOM_JPEGQuality = defaults->JPEG_Quality;
  DICOM_J2000Rate = 0.07;
  // Slope 1 and intercept 0 leave stored values as they are: 100 becomes 100 * 1 + 0 = 100.
  // ResetInfo restores the same pair when it drops the tags.
  DICOM_RescaleIntercept = 0;
  DICOM_RescaleSlope = 1;
  // A linear DICOM window is at least 1 wide, so a width of 0 cannot be confused with a window
  // given by a file.
  DICOM_WindowCenter = 0;
  DICOM_WindowWidth = 0;
  // Written straight to the field, whereas both copies call SetDICOM_Compression. The tag list has
  // already been released at this point.
  fDICOM_Compression = vxdcUncompressed;
  DICOM_ContainsImage = true;

  TGA_XPos = 0;
  TGA_YPos = 0;
  TGA_Compressed = true;
  TGA_Descriptor.clear();
  TGA_Author.clear();
  // The day of the reset, not a constant: sets reset on different days differ in this field, which
  // matters when two sets are compared.
  TGA_Date = Date();
  TGA_ImageName.clear();
  TGA_Background = TRGB{};
  TGA_AspectRatio = 1.0;
  TGA_Gamma = 2.2;
  TGA_GrayLevel = false;

  fIPTC_Info->Clear();
  fPXM_Comments->Clear();
  AVI_FrameDelayTime = 0;

  // ResetInfo calls the same routine for its EXIF item, so the cleared state of this group is
  // defined in one place.
  ResetEXIF();

  // An A4 page in points of 1/72 inch: 210 mm / 25.4 * 72 is about 595, and 297 mm gives about
  // 842. The PDF group starts from the same size.
  PS_PaperWidth = 595;
  PS_PaperHeight = 842;
  PS_Compression = ioPS_G4FAX;
  // The one document title that does not start empty. ResetInfo clears it to an empty text, so the
  // state after that call differs from this default.
  PS_Title = "No Title";
  PDF_PaperWidth = 595;
  PDF_PaperHeight = 842;
  PDF_PageMargin = 0;
  PDF_Compression = ioPDF_G4FAX;
  PDF_Title.clear();
  PDF_Author.clear();
  PDF_Subject.clear();
  PDF_Keywords.clear();
  PDF_Creator.clear();
  PDF_Producer.clear();

  // The optional objects go back to null and their accessors create them again on first use. For
  // the output profile that means a fresh sRGB profile, for the input and default ones an object
  // with nothing assigned.
  fImagingAnnot.reset();
  fVarnexaAnnot->Clear();
  fInputICCProfile.reset();
  fOutputICCProfile.reset();
  fDefaultICCProfile.reset();

  RAW_HalfSize = defaults->RAW_HalfSize;
  // Gamma and toe slope belong together as the two parameters of the BT.709 curve: a power of 1 /
  // 0.45 = 2.222 and a straight part of slope 4.5 near black. Changing one alone gives a different
  // curve.
  RAW_Gamma = 2.222;
  RAW_GammaToeSlope = 4.5;
  RAW_Bright = 1.0;
  RAW_RedScale = 1.0;
  RAW_BlueScale = 1.0;
  RAW_QuickInterpolate = defaults->RAW_QuickInterpolate;
  RAW_Interpolation = defaults->RAW_Interpolation;
  RAW_UseAutoWB = defaults->RAW_UseAutoWB;
  RAW_UseCameraWB = defaults->RAW_UseCameraWB;
  RAW_FourColorRGB = false;
  RAW_OutputColorSpace = vxrcsSRGB;
  RAW_GetEmbeddedJpeg = defaults->RAW_GetEmbeddedJpeg;
  RAW_EmbeddedJpegLoading = defaults->RAW_EmbeddedJpegLoading;
  RAW_EmbeddedJpegMinWidth = defaults->RAW_EmbeddedJpegMinWidth;
  RAW_EmbeddedJpegMinHeight = defaults->RAW_EmbeddedJpegMinHeight;
  RAW_Camera.clear();
  RAW_GetExifThumbnail = false;
  RAW_AutoAdjustColors = defaults->RAW_AutoAdjustColors;
  RAW_ExtraParams.clear();
  RAW_AutoBright = true;
  RAW_Highlight = vxRAWHighlightClip;
  fRAW_UserWhiteBalance.fill(0.0);

  BMPRAW_ChannelOrder = coRGB;
  BMPRAW_Planes = plInterleaved;
  BMPRAW_RowAlign = 8;
  BMPRAW_HeaderSize = 0;
  BMPRAW_DataFormat = dfBinary;

  PSD_LoadLayers = defaults->PSD_LoadLayers;
  PSD_ReplaceLayers = true;
  PSD_HasPremultipliedAlpha = false;
  PSD_HasMergedImage = true;
  PSD_LargeDocumentFormat = false;
  PSD_SelectLayer.clear();

  HDP_ImageQuality = 0.9;
  HDP_Lossless = false;

  // Dict was emptied with the common fields: the packet goes without it.
  fXMP_Info.clear();

  VXN_Compression = -1;
  VXN_Description.clear();
  VXN_GetThumbnail = false;
  VXN_StoreBackground = true;
  VXN_LayerCount = 0;
  VXN_Version = 0;

  SVG_ImageCompression = 8;

  WIC_CodecInfo = TVXWicCodecInfo{};

  ICO_Sizes.fill(TIOICOSize{});
  // The fill has to come before the single assignment, which it would otherwise wipe out. The
  // array ends as 8 followed by zeros.
  ICO_BitCount.fill(0);
  ICO_BitCount[0] = 8;
}

// Makes the groups equal to those of Source. Existing lists take over the contents through Assign,
// and optional objects are created or released to match, so each set keeps objects of its own. The
// dictionary must have been copied before the call, because only the text of the XMP packet is
// taken here and it is not parsed again.
void TIOParams::copyFormatGroups(const TIOParams& Source) {
  TIFF_Compression = Source.TIFF_Compression;
  TIFF_SubIndex = Source.TIFF_SubIndex;
  TIFF_NewSubfileType = Source.TIFF_NewSubfileType;
  TIFF_PhotometInterpret = Source.TIFF_PhotometInterpret;
  TIFF_PlanarConf = Source.TIFF_PlanarConf;
  TIFF_XPos = Source.TIFF_XPos;
  TIFF_YPos = Source.TIFF_YPos;
  TIFF_GetTile = Source.TIFF_GetTile;
  TIFF_DocumentName = Source.TIFF_DocumentName;
  TIFF_ImageDescription = Source.TIFF_ImageDescription;
  TIFF_PageName = Source.TIFF_PageName;
  TIFF_PageNumber = Source.TIFF_PageNumber;
  TIFF_PageCount = Source.TIFF_PageCount;
  // Not the final word on the orientation: the EXIF copy runs later, and the field is stored once
  // more after it.
  SetTIFF_Orientation(Source.fTIFF_Orientation);
  TIFF_LZWDecompFunc = Source.TIFF_LZWDecompFunc;
  TIFF_LZWCompFunc = Source.TIFF_LZWCompFunc;
  TIFF_EnableAdjustOrientation = Source.TIFF_EnableAdjustOrientation;
  TIFF_JPEGQuality = Source.TIFF_JPEGQuality;
  TIFF_JPEGColorSpace = Source.TIFF_JPEGColorSpace;
  TIFF_ZIPCompression = Source.TIFF_ZIPCompression;
  TIFF_StripCount = Source.TIFF_StripCount;
  TIFF_FillOrder = Source.TIFF_FillOrder;
  TIFF_ByteOrder = Source.TIFF_ByteOrder;
  TIFF_PhotoshopImageResources = Source.TIFF_PhotoshopImageResources;
  TIFF_PhotoshopImageSourceData = Source.TIFF_PhotoshopImageSourceData;
  TIFF_BigTIFF = Source.TIFF_BigTIFF;
  TIFF_Normalize32fImages = Source.TIFF_Normalize32fImages;

  GIF_Version = Source.GIF_Version;
  GIF_XPos = Source.GIF_XPos;
  GIF_YPos = Source.GIF_YPos;
  GIF_DelayTime = Source.GIF_DelayTime;
  GIF_FlagTranspColor = Source.GIF_FlagTranspColor;
  GIF_TranspColor = Source.GIF_TranspColor;
  GIF_Interlaced = Source.GIF_Interlaced;
  GIF_WinWidth = Source.GIF_WinWidth;
  GIF_WinHeight = Source.GIF_WinHeight;
  GIF_Background = Source.GIF_Background;
  GIF_Ratio = Source.GIF_Ratio;
  // Assign replaces the contents and keeps the list object, so callers holding the destination's
  // list see the new comments.
  fGIF_Comments->Assign(Source.fGIF_Comments.get());
  GIF_Action = Source.GIF_Action;
  GIF_RAWLoad = Source.GIF_RAWLoad;
  GIF_LZWDecompFunc = Source.GIF_LZWDecompFunc;
  GIF_LZWCompFunc = Source.GIF_LZWCompFunc;

  JPEG_ColorSpace = Source.JPEG_ColorSpace;
  JPEG_Quality = Source.JPEG_Quality;
  JPEG_DCTMethod = Source.JPEG_DCTMethod;
  JPEG_CromaSubsampling = Source.JPEG_CromaSubsampling;
  JPEG_OptimalHuffman = Source.JPEG_OptimalHuffman;
  JPEG_Smooth = Source.JPEG_Smooth;
  JPEG_Progressive = Source.JPEG_Progressive;
  JPEG_Scale = Source.JPEG_Scale;
  fJPEG_MarkerList->Assign(Source.fJPEG_MarkerList.get());
  JPEG_Scale_Used = Source.JPEG_Scale_Used;
  JPEG_EnableAdjustOrientation = Source.JPEG_EnableAdjustOrientation;
  fJPEG_GetExifThumbnail = Source.fJPEG_GetExifThumbnail;

  J2000_ColorSpace = Source.J2000_ColorSpace;
  J2000_Rate = Source.J2000_Rate;
  J2000_ScalableBy = Source.J2000_ScalableBy;
  J2000_SubSamplingH = Source.J2000_SubSamplingH;
  J2000_SubSamplingV = Source.J2000_SubSamplingV;
  J2000_Reduce = Source.J2000_Reduce;
  J2000_Quality = Source.J2000_Quality;

  PCX_Version = Source.PCX_Version;
  PCX_Compression = Source.PCX_Compression;
  BMP_Version = Source.BMP_Version;
  BMP_Compression = Source.BMP_Compression;
  BMP_HandleTransparency = Source.BMP_HandleTransparency;

  ICO_Background = Source.ICO_Background;
  ICO_Format = Source.ICO_Format;
  CUR_XHotSpot = Source.CUR_XHotSpot;
  CUR_YHotSpot = Source.CUR_YHotSpot;
  CUR_Background = Source.CUR_Background;
  // The six indexes are one value: the last of the per-format writes wins.
  SetImageIndex(Source.CUR_ImageIndex());

  PNG_Interlaced = Source.PNG_Interlaced;
  PNG_Background = Source.PNG_Background;
  PNG_Filter = Source.PNG_Filter;
  PNG_Compression = Source.PNG_Compression;
  fPNG_TextKeys->Assign(Source.fPNG_TextKeys.get());
  fPNG_TextValues->Assign(Source.fPNG_TextValues.get());

  // Both branches are needed. Without the reset, a source that has no tags would leave the
  // destination's old ones in place.
  if (Source.fDICOM_Tags)
    copyDicomTags(*Source.fDICOM_Tags);
  else
    fDICOM_Tags.reset();
  // Placed after the tag copy so that the setter works with the tags just taken over and not with
  // the previous ones.
  SetDICOM_Compression(Source.DICOM_Compression());
  DICOM_WindowCenterOffset = Source.DICOM_WindowCenterOffset;
  DICOM_Range = Source.DICOM_Range;
  DICOM_JPEGQuality = Source.DICOM_JPEGQuality;
  DICOM_J2000Rate = Source.DICOM_J2000Rate;
  DICOM_RescaleIntercept = Source.DICOM_RescaleIntercept;
  DICOM_RescaleSlope = Source.DICOM_RescaleSlope;
  DICOM_WindowCenter = Source.DICOM_WindowCenter;
  DICOM_WindowWidth = Source.DICOM_WindowWidth;
  DICOM_ContainsImage = Source.DICOM_ContainsImage;

  TGA_XPos = Source.TGA_XPos;
  TGA_YPos = Source.TGA_YPos;
  TGA_Compressed = Source.TGA_Compressed;
  TGA_Descriptor = Source.TGA_Descriptor;
  TGA_Author = Source.TGA_Author;
  TGA_Date = Source.TGA_Date;
  TGA_ImageName = Source.TGA_ImageName;
  TGA_Background = Source.TGA_Background;
  TGA_AspectRatio = Source.TGA_AspectRatio;
  TGA_Gamma = Source.TGA_Gamma;
  TGA_GrayLevel = Source.TGA_GrayLevel;

  // The count is read through the AVI getter but written through the general setter, as with the
  // image index above.
  SetImageCount(Source.AVI_FrameCount());
  AVI_FrameDelayTime = Source.AVI_FrameDelayTime;

  fIPTC_Info->Assign(Source.fIPTC_Info.get());
  // The field is tested, since Source is const and its accessor would create an object. On this
  // side the accessor is wanted: it creates the annotations with this set as their parent before
  // they are filled.
  if (Source.fImagingAnnot)
    ImagingAnnot()->Assign(Source.fImagingAnnot.get());
  else
    fImagingAnnot.reset();
  // A missing profile must stay missing. ContainsInfo reports ICC data as soon as the input
  // profile object exists, so creating an empty one here would change its answer.
  if (Source.fInputICCProfile)
    InputICCProfile()->Assign(Source.fInputICCProfile.get());
  else
    fInputICCProfile.reset();
  // A newly created output profile starts as sRGB and is then overwritten by the source's. If the
  // source has none, the field is null and sRGB appears on the next access.
  if (Source.fOutputICCProfile)
    OutputICCProfile()->Assign(Source.fOutputICCProfile.get());
  else
    fOutputICCProfile.reset();
  if (Source.fDefaultICCProfile)
    DefaultICCProfile()->Assign(Source.fDefaultICCProfile.get());
  else
    fDefaultICCProfile.reset();
  fVarnexaAnnot->Assign(Source.fVarnexaAnnot.get());
  fPXM_Comments->Assign(Source.fPXM_Comments.get());

  // The EXIF copy writes the resolutions through their setters; the
  // resolution and its EXIF twin end as the source has them.
  AssignEXIF(Source, true);
  // Stored directly to keep a pair that disagrees. With a resolution of 300 and an EXIF value of
  // 72 in the source, both numbers arrive unchanged, whatever the EXIF copy left behind.
  fDpiX = Source.fDpiX;
  fDpiY = Source.fDpiY;
  storeEXIF_XResolution(Source.EXIF_XResolution());
  storeEXIF_YResolution(Source.EXIF_YResolution());
  // Repeats the orientation after the EXIF copy, so the field ends equal to the source's whatever
  // the earlier setter calls made of it.
  fTIFF_Orientation = Source.fTIFF_Orientation;

  PS_PaperWidth = Source.PS_PaperWidth;
  PS_PaperHeight = Source.PS_PaperHeight;
  PS_Compression = Source.PS_Compression;
  PS_Title = Source.PS_Title;
  PDF_PaperWidth = Source.PDF_PaperWidth;
  PDF_PaperHeight = Source.PDF_PaperHeight;
  PDF_PageMargin = Source.PDF_PageMargin;
  PDF_Compression = Source.PDF_Compression;
  PDF_Title = Source.PDF_Title;
  PDF_Author = Source.PDF_Author;
  PDF_Subject = Source.PDF_Subject;
  PDF_Keywords = Source.PDF_Keywords;
  PDF_Creator = Source.PDF_Creator;
  PDF_Producer = Source.PDF_Producer;

  RAW_HalfSize = Source.RAW_HalfSize;
  RAW_Gamma = Source.RAW_Gamma;
  RAW_GammaToeSlope = Source.RAW_GammaToeSlope;
  RAW_Bright = Source.RAW_Bright;
  RAW_RedScale = Source.RAW_RedScale;
  RAW_BlueScale = Source.RAW_BlueScale;
  RAW_QuickInterpolate = Source.RAW_QuickInterpolate;
  RAW_Interpolation = Source.RAW_Interpolation;
  RAW_UseAutoWB = Source.RAW_UseAutoWB;
  RAW_UseCameraWB = Source.RAW_UseCameraWB;
  RAW_FourColorRGB = Source.RAW_FourColorRGB;
  RAW_OutputColorSpace = Source.RAW_OutputColorSpace;
  RAW_GetEmbeddedJpeg = Source.RAW_GetEmbeddedJpeg;
  RAW_EmbeddedJpegLoading = Source.RAW_EmbeddedJpegLoading;
  RAW_EmbeddedJpegMinWidth = Source.RAW_EmbeddedJpegMinWidth;
  RAW_EmbeddedJpegMinHeight = Source.RAW_EmbeddedJpegMinHeight;
  RAW_Camera = Source.RAW_Camera;
  RAW_GetExifThumbnail = Source.RAW_GetExifThumbnail;
  RAW_AutoAdjustColors = Source.RAW_AutoAdjustColors;
  RAW_ExtraParams = Source.RAW_ExtraParams;
  RAW_AutoBright = Source.RAW_AutoBright;
  RAW_Highlight = Source.RAW_Highlight;
  // The whole array is copied by value, so later changes in one set do not show in the other.
  fRAW_UserWhiteBalance = Source.fRAW_UserWhiteBalance;

  BMPRAW_ChannelOrder = Source.BMPRAW_ChannelOrder;
  BMPRAW_Planes = Source.BMPRAW_Planes;
  BMPRAW_RowAlign = Source.BMPRAW_RowAlign;
  BMPRAW_HeaderSize = Source.BMPRAW_HeaderSize;
  BMPRAW_DataFormat = Source.BMPRAW_DataFormat;

  PSD_LoadLayers = Source.PSD_LoadLayers;
  PSD_ReplaceLayers = Source.PSD_ReplaceLayers;
  PSD_HasPremultipliedAlpha = Source.PSD_HasPremultipliedAlpha;
  PSD_HasMergedImage = Source.PSD_HasMergedImage;
  PSD_LargeDocumentFormat = Source.PSD_LargeDocumentFormat;
  PSD_SelectLayer = Source.PSD_SelectLayer;
  HDP_ImageQuality = Source.HDP_ImageQuality;
  HDP_Lossless = Source.HDP_Lossless;

  // Dict already carries the parsed packet.
  fXMP_Info = Source.fXMP_Info;

  VXN_Compression = Source.VXN_Compression;
  VXN_Description = Source.VXN_Description;
  VXN_GetThumbnail = Source.VXN_GetThumbnail;
  VXN_StoreBackground = Source.VXN_StoreBackground;
  VXN_LayerCount = Source.VXN_LayerCount;
  VXN_Version = Source.VXN_Version;
  SVG_ImageCompression = Source.SVG_ImageCompression;
  WIC_CodecInfo = Source.WIC_CodecInfo;
  // Both arrays are taken whole. Zero entries of the source overwrite older entries here, so no
  // size or depth from an earlier use survives.
  ICO_Sizes = Source.ICO_Sizes;
  ICO_BitCount = Source.ICO_BitCount;
}

// Takes the saving options and leaves the rest, so a set that holds the metadata of a loaded file
// can adopt another set's compression choices without losing titles, comments, tags, profiles or
// EXIF data. A null source or the set itself changes nothing.
void TIOParams::AssignCompressionInfo(const TIOParams* Source) {
  if (!Source || Source == this) return;
  // These two are common fields outside the format groups. They are included because the sample
  // layout is part of how an image is written.
  BitsPerSample = Source->BitsPerSample;
  SamplesPerPixel = Source->SamplesPerPixel;
  TIFF_Compression = Source->TIFF_Compression;
  TIFF_PhotometInterpret = Source->TIFF_PhotometInterpret;
  TIFF_PlanarConf = Source->TIFF_PlanarConf;
  // No EXIF copy follows in this method, so what the setter stores is final and needs no second
  // write.
  SetTIFF_Orientation(Source->fTIFF_Orientation);
  // The decompression hook travels with the compression hook, which keeps the pair matched.
  TIFF_LZWDecompFunc = Source->TIFF_LZWDecompFunc;
  TIFF_LZWCompFunc = Source->TIFF_LZWCompFunc;
  TIFF_EnableAdjustOrientation = Source->TIFF_EnableAdjustOrientation;
  TIFF_JPEGQuality = Source->TIFF_JPEGQuality;
  TIFF_JPEGColorSpace = Source->TIFF_JPEGColorSpace;
  TIFF_FillOrder = Source->TIFF_FillOrder;
  TIFF_ZIPCompression = Source->TIFF_ZIPCompression;
  TIFF_StripCount = Source->TIFF_StripCount;
  TIFF_Normalize32fImages = Source->TIFF_Normalize32fImages;
  GIF_Interlaced = Source->GIF_Interlaced;
  GIF_LZWDecompFunc = Source->GIF_LZWDecompFunc;
  GIF_LZWCompFunc = Source->GIF_LZWCompFunc;
  JPEG_ColorSpace = Source->JPEG_ColorSpace;
  JPEG_Quality = Source->JPEG_Quality;
  JPEG_DCTMethod = Source->JPEG_DCTMethod;
  JPEG_CromaSubsampling = Source->JPEG_CromaSubsampling;
  JPEG_OptimalHuffman = Source->JPEG_OptimalHuffman;
  JPEG_Smooth = Source->JPEG_Smooth;
  // The JPEG group stops here: the scale, the markers and the thumbnail flag stay as they are in
  // this set.
  JPEG_Progressive = Source->JPEG_Progressive;
  J2000_ColorSpace = Source->J2000_ColorSpace;
  J2000_Rate = Source->J2000_Rate;
  J2000_ScalableBy = Source->J2000_ScalableBy;
  J2000_SubSamplingH = Source->J2000_SubSamplingH;
  J2000_SubSamplingV = Source->J2000_SubSamplingV;
  J2000_Reduce = Source->J2000_Reduce;
  J2000_Quality = Source->J2000_Quality;
  PCX_Version = Source->PCX_Version;
  PCX_Compression = Source->PCX_Compression;
  BMP_Version = Source->BMP_Version;
  BMP_Compression = Source->BMP_Compression;
  BMP_HandleTransparency = Source->BMP_HandleTransparency;
  // Only the format is taken. The icon sizes, bit depths and background of this set remain.
  ICO_Format = Source->ICO_Format;
  PNG_Interlaced = Source->PNG_Interlaced;
  PNG_Filter = Source->PNG_Filter;
  PNG_Compression = Source->PNG_Compression;
  TGA_Compressed = Source->TGA_Compressed;
  TGA_GrayLevel = Source->TGA_GrayLevel;
  // Paper sizes, margin and document texts are left out, here and for PDF.
  PS_Compression = Source->PS_Compression;
  PDF_Compression = Source->PDF_Compression;
  DICOM_Range = Source->DICOM_Range;
  // The tag list is not copied in this method, so the setter acts on a set that still has its own
  // tags.
  SetDICOM_Compression(Source->DICOM_Compression());
  DICOM_JPEGQuality = Source->DICOM_JPEGQuality;
  DICOM_J2000Rate = Source->DICOM_J2000Rate;
  VXN_Compression = Source->VXN_Compression;
  SVG_ImageCompression = Source->SVG_ImageCompression;
  // Of the PSD group only the document format is taken, and the layer options stay.
  PSD_LargeDocumentFormat = Source->PSD_LargeDocumentFormat;
  HDP_ImageQuality = Source->HDP_ImageQuality;
  HDP_Lossless = Source->HDP_Lossless;
}

}  // namespace varnexa
