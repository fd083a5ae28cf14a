/*
 * Gives tests a TIOParams with known contents that owe nothing to the clock or the machine.
 * makeBase pins only the values that could differ from run to run, while fillEveryField writes
 * constants through the whole set, over those same values too, so it does not need makeBase first.
 * Both change the caller's set in place and return nothing. The comment and text lists are
 * appended to, so fillEveryField expects a set whose lists are still empty. The two load helpers
 * turn plain strings into the byte buffers that the profile and annotation loaders take.
 */
#pragma once
// A parameter set with a value other than its default in every field, each
// field's value distinct from its neighbours', so a field written to the
// wrong place, skipped or swapped shows. The golden parameter streams under
// tests/data/io_params were written from this set; changing a value here
// means writing them again.

#include <cstdint>
#include <string>

#include "bitmap/color_profile.h"
#include "foundation/dictionary.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/io_params.h"
#include "io/marker_list.h"
#include "platform/rtl/lists.h"

namespace varnexa::testing::params_pattern {

// The date the defaults would take from the clock, fixed.
constexpr TDateTime kBaseDate = 45123.0;

// Any bytes serve as a profile here: the strings passed in are plain text, not ICC data, and the
// length excludes the terminating zero.
inline void loadProfile(TVXICC& Profile, const std::string& Bytes) {
  Profile.LoadFromBuffer(Bytes.data(), Bytes.size());
}

inline void loadVarnexaAnnot(TIOParams& P, const std::string& Body) {
  // The body goes in behind a 12-byte tag, so "annotation body" becomes a block of 27 bytes.
  const std::string block = "VARNEXAANNOT" + Body;
  P.VarnexaAnnot()->LoadFromBuffer(block.data(), static_cast<int32_t>(block.size()));
}

// A set at its defaults apart from what the clock or the colour engine would
// give: the TGA date and the three colour profiles.
inline void makeBase(TIOParams& P) {
  P.TGA_Date = kBaseDate;
  loadProfile(*P.InputICCProfile(), "base input profile");
  loadProfile(*P.OutputICCProfile(), "base output profile");
  loadProfile(*P.DefaultICCProfile(), "base default profile");
}

// Every stored field of the set, and the copied ones that are not stored.
inline void fillEveryField(TIOParams& P) {
  P.Dict()->Insert("pattern", std::string("dictionary value"));
  // The file name holds a two-byte UTF-8 character and a space. The space also ends the hex
  // escape; a digit directly after \xA9 would be read as part of it.
  P.FileName = "/images/caf\xC3\xA9 1.tif";
  P.FileType = 31;
  P.BitsPerSample = 16;
  P.SamplesPerPixel = 4;
  // Whole numbers run in blocks by group: 12xx here, 13xx for TIFF, 14xx for GIF and so on. A 1405
  // that turns up in another field therefore points straight to GIF_WinHeight. A new field should
  // take an unused number from its group's block.
  P.Width = 1201;
  P.Height = 1202;
  P.SetDpiX(1203);
  P.SetDpiY(1204);
  // All three entries are written, so none depends on what a fresh colour map contains.
  TRGB* map = P.AllocColorMap(3);
  map[0] = TRGB{1, 2, 3};
  map[1] = TRGB{4, 5, 6};
  map[2] = TRGB{250, 251, 252};
  P.SetImageIndex(1205);
  P.SetImageCount(1206);
  P.SetGetThumbnail(true);
  P.GetMetaData = false;
  P.SetEnableAdjustOrientation(true);
  P.IsResource = true;
  // The parameter stream does not carry this flag or JPEG_Scale_Used; a load leaves the target's
  // own values in both.
  P.NativePixelFormat = true;
  P.OriginalWidth = 1207;
  P.OriginalHeight = 1208;

  P.TIFF_Compression = ioTIFF_DEFLATE;
  P.TIFF_SubIndex = 1301;
  P.TIFF_NewSubfileType = 1302;
  P.TIFF_PhotometInterpret = ioTIFF_CIELAB;
  P.TIFF_PlanarConf = 1303;
  P.TIFF_XPos = 1304;
  P.TIFF_YPos = 1305;
  P.TIFF_GetTile = 1306;
  P.TIFF_DocumentName = "tiff document";
  P.TIFF_ImageDescription = "tiff description";
  P.TIFF_PageName = "tiff page";
  P.TIFF_PageNumber = 1307;
  P.TIFF_PageCount = 1308;
  // TIFF defines orientations 1 to 8 only, so this field takes a legal value instead of one from
  // the 13xx block.
  P.SetTIFF_Orientation(7);
  P.TIFF_EnableAdjustOrientation = false;
  // Far outside the usual JPEG quality scale: the filled set is meant for storing and comparing,
  // not for encoding an image.
  P.TIFF_JPEGQuality = 1309;
  P.TIFF_JPEGColorSpace = ioJPEG_YCbCrK;
  P.TIFF_ZIPCompression = 1310;
  P.TIFF_StripCount = 1311;
  P.TIFF_FillOrder = 1312;
  P.TIFF_ByteOrder = ioBigEndian;
  // The zero byte in the middle shows up code that treats the block as a zero-terminated string
  // and cuts it after four bytes.
  P.TIFF_PhotoshopImageResources = {'8', 'B', 'I', 'M', 0, 1, 2};
  P.TIFF_PhotoshopImageSourceData = {9, 8, 7, 6};
  P.TIFF_BigTIFF = true;
  P.TIFF_Normalize32fImages = false;

  P.GIF_Version = "GIF87a";
  P.GIF_XPos = 1401;
  P.GIF_YPos = 1402;
  P.GIF_DelayTime = 1403;
  P.GIF_FlagTranspColor = true;
  P.GIF_TranspColor = TRGB{11, 12, 13};
  P.GIF_Interlaced = true;
  P.GIF_WinWidth = 1404;
  P.GIF_WinHeight = 1405;
  P.GIF_Background = TRGB{14, 15, 16};
  P.GIF_Ratio = 1406;
  // Two entries, so that a lost entry or a changed order can be seen.
  P.GIF_Comments()->Add("gif comment one");
  P.GIF_Comments()->Add("gif comment two");
  P.GIF_Action = ioGIF_RestorePrev;
  P.GIF_RAWLoad = true;

  P.JPEG_ColorSpace = ioJPEG_CMYK;
  P.JPEG_Quality = 1501;
  P.JPEG_DCTMethod = ioJPEG_FLOAT;
  P.JPEG_CromaSubsampling = ioJPEG_NONE;
  P.JPEG_OptimalHuffman = true;
  P.JPEG_Smooth = 1502;
  P.JPEG_Progressive = true;
  P.JPEG_Scale = ioJPEG_EIGHTH;
  const char marker[] = "app5 marker";
  // JPEG numbers its APPn markers from 0xE0, so 0xE5 is APP5. The array has 12 bytes with its
  // terminating zero; subtracting one passes the 11 characters alone.
  P.JPEG_MarkerList()->AddMarker(0xE5, marker, static_cast<uint16_t>(sizeof(marker) - 1));
  P.JPEG_Scale_Used = 1503;
  P.JPEG_EnableAdjustOrientation = false;
  P.SetJPEG_GetExifThumbnail(true);

  P.J2000_ColorSpace = ioJ2000_YCbCr;
  // Fractions in this set are quarters and halves, which a double holds exactly, so they can be
  // compared for equality. None is a whole number, so a cut to an integer shows as well.
  P.J2000_Rate = 16.25;
  P.J2000_ScalableBy = ioJ2000_Resolution;
  P.J2000_SubSamplingH = 1601;
  P.J2000_SubSamplingV = 1602;
  P.J2000_Reduce = 1603;
  P.J2000_Quality = 16.5;

  P.PCX_Version = 1701;
  P.PCX_Compression = ioPCX_UNCOMPRESSED;
  P.BMP_Version = ioBMP_V5;
  P.BMP_Compression = ioBMP_RLE;
  P.BMP_HandleTransparency = true;

  P.ICO_Background = TRGB{21, 22, 23};
  P.ICO_Format = vxifPNG;
  // Slot 3 gets 1803 by 1903 with bit count 2003, and slot 15 gets 1815 by 1915 with 2015. The
  // three ranges do not overlap, so a shifted slot or a swapped width and height is visible.
  for (int32_t i = 0; i < 16; ++i) {
    P.ICO_Sizes[static_cast<size_t>(i)] = ICOSize{1800 + i, 1900 + i};
    P.ICO_BitCount[static_cast<size_t>(i)] = 2000 + i;
  }
  P.CUR_XHotSpot = 2101;
  P.CUR_YHotSpot = 2102;
  P.CUR_Background = TRGB{24, 25, 26};

  P.PNG_Interlaced = true;
  P.PNG_Background = TRGB{27, 28, 29};
  P.PNG_Filter = ioPNG_FILTER_AVG;
  P.PNG_Compression = 2201;
  // Keys and values are parallel lists matched by index; add to both or neither.
  P.PNG_TextKeys()->Add("png key");
  P.PNG_TextValues()->Add("png value");

  P.DICOM_Tags()->SetTagString(0x0010, 0x0010, "patient^pattern", true);
  P.SetDICOM_Compression(vxdcLSJPEG2);
  P.DICOM_WindowCenterOffset = 23.25;
  P.DICOM_Range = vxdrSetBlackWhite;
  P.DICOM_JPEGQuality = 2301;
  P.DICOM_J2000Rate = 23.5;
  P.DICOM_RescaleIntercept = 23.75;
  P.DICOM_RescaleSlope = 24.25;
  P.DICOM_WindowCenter = 24.5;
  P.DICOM_WindowWidth = 24.75;
  P.DICOM_ContainsImage = false;

  P.TGA_XPos = 2501;
  P.TGA_YPos = 2502;
  P.TGA_Compressed = false;
  P.TGA_Descriptor = "tga descriptor";
  P.TGA_Author = "tga author";
  // Differs from kBaseDate and has a half-day part, so a lost time of day shows.
  P.TGA_Date = 40123.5;
  P.TGA_ImageName = "tga name";
  P.TGA_Background = TRGB{31, 32, 33};
  P.TGA_AspectRatio = 25.25;
  P.TGA_Gamma = 25.5;
  P.TGA_GrayLevel = true;

  // In IPTC record 2, dataset 5 is the title and dataset 25 holds keywords.
  P.WriteIPTCField(2, 5, "iptc title");
  P.WriteIPTCField(2, 25, "one, two");
  P.PXM_Comments()->Add("pxm comment");
  P.AVI_FrameDelayTime = 26.25;
  P.MEDIAFILE_FrameDelayTime = 26.5;
  P.JPEG_WarningTot = 2601;
  P.JPEG_WarningCode = 2602;

  P.PS_PaperWidth = 2701;
  P.PS_PaperHeight = 2702;
  P.PS_Compression = ioPS_JPEG;
  P.PS_Title = "ps title";
  P.PDF_PaperWidth = 2703;
  P.PDF_PaperHeight = 2704;
  P.PDF_PageMargin = 2705;
  P.PDF_Compression = ioPDF_LZW;
  P.PDF_Title = "pdf title";
  P.PDF_Author = "pdf author";
  P.PDF_Subject = "pdf subject";
  P.PDF_Keywords = "pdf keywords";
  P.PDF_Creator = "pdf creator";
  P.PDF_Producer = "pdf producer";

  loadVarnexaAnnot(P, "annotation body");
  // Each profile gets its own text and its own length, 19, 20 and 21 bytes, so one loaded into
  // another's slot is noticed.
  loadProfile(*P.InputICCProfile(), "input profile bytes");
  loadProfile(*P.OutputICCProfile(), "output profile bytes");
  loadProfile(*P.DefaultICCProfile(), "default profile bytes");

  P.RAW_HalfSize = true;
  P.RAW_Gamma = 28.25;
  P.RAW_GammaToeSlope = 28.5;
  P.RAW_Bright = 28.75;
  P.RAW_RedScale = 29.25;
  P.RAW_BlueScale = 29.5;
  P.RAW_QuickInterpolate = false;
  P.RAW_Interpolation = vxRAWInterpolationDCB;
  P.RAW_UseAutoWB = true;
  P.RAW_UseCameraWB = true;
  P.RAW_FourColorRGB = true;
  P.RAW_OutputColorSpace = vxrcsXYZ;
  P.RAW_GetEmbeddedJpeg = true;
  P.RAW_EmbeddedJpegLoading = vxrlWIC;
  P.RAW_EmbeddedJpegMinWidth = 2901;
  P.RAW_EmbeddedJpegMinHeight = 2902;
  P.RAW_Camera = "raw camera";
  P.RAW_GetExifThumbnail = false;
  P.RAW_AutoAdjustColors = true;
  P.RAW_ExtraParams = "raw extra";
  P.RAW_AutoBright = false;
  P.RAW_Highlight = vxRAWHighlightRebuild7;
  // The four channels get 30.25, 31.25, 32.25 and 33.25.
  for (int32_t i = 0; i < 4; ++i) P.SetRAW_UserWhiteBalance(i, 30.25 + i);

  P.BMPRAW_ChannelOrder = coBGR;
  P.BMPRAW_Planes = plPlanar;
  P.BMPRAW_RowAlign = 3101;
  P.BMPRAW_HeaderSize = 3102;
  P.BMPRAW_DataFormat = dfTextHex;

  P.PSD_LoadLayers = true;
  P.PSD_ReplaceLayers = false;
  P.PSD_HasPremultipliedAlpha = true;
  P.PSD_HasMergedImage = false;
  P.PSD_LargeDocumentFormat = true;
  P.PSD_SelectLayer = "psd layer";
  P.HDP_ImageQuality = 32.25;
  P.HDP_Lossless = true;

  P.VXN_Compression = 3301;
  // Ends in a three-byte UTF-8 character, so a conversion to a single-byte character set would
  // lose it.
  P.VXN_Description = "vxn description \xE2\x9C\x93";
  P.VXN_GetThumbnail = false;
  P.VXN_StoreBackground = false;
  P.VXN_LayerCount = 3302;
  P.VXN_Version = 3303;
  P.SVG_ImageCompression = 3304;
  P.WIC_CodecInfo.Name = "wic name";
  P.WIC_CodecInfo.Author = "wic author";
  P.WIC_CodecInfo.Version = "wic version";

  // Metadata that travels in the metadata directory.
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = "exif make";
  P.EXIF_Model = "exif model";
}

}  // namespace varnexa::testing::params_pattern
