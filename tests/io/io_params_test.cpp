// The parameter set: defaults, the setters that keep fields in step, deep
// copies, the metadata reset and presence queries, IPTC text, XMP and the
// DICOM options kept in the tag tree.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "foundation/dictionary.h"
#include "foundation/typed_lists.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/dicom_tags.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io/varnexa_io.h"
#include "io_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

using IOParams = IOParamsTest;

// JPEG application segment codes. By convention 0xE1 carries EXIF and 0xE2 carries ICC profiles,
// which is why the reset tests below expect different treatment for the two.
constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kAPP2 = 0xE2;

// One row of a comparison table. Integers, flags and enum values are widened to double so that
// they can share a table with fractional settings; 32-bit integers convert without loss.
struct NumberCheck {
  const char* name;
  double actual;
  double expected;
};

// Non-fatal checks, so one run reports each differing row by its name. The comparison tolerates a
// few units in the last place, enough for values such as 0.95 or 2.222.
void expectAll(const std::vector<NumberCheck>& Checks) {
  for (const NumberCheck& c : Checks) EXPECT_DOUBLE_EQ(c.actual, c.expected) << c.name;
}

// Copies the list so that its texts, their order and their number can be compared in a single
// expectation.
std::vector<std::string> linesOf(const TStrings& List) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < List.Count(); ++i) lines.push_back(List.Strings(i));
  return lines;
}

// ---- defaults ---------------------------------------------------------------------------

TEST_F(IOParams, NewUnattachedSetHasTheTabledDefaults) {
  // With nothing attached there is no image to take a size from, hence the zero Width and Height.
  // The quality of 80 and the 300 dpi come from the global settings, so this table holds only
  // while no earlier test has left those changed.
  TIOParams p(nullptr);
  // The EXIF twins start out of step with their partners: DpiX is 300 while EXIF_XResolution is 0,
  // and TIFF_Orientation is 1 while EXIF_Orientation is 0. They are brought together by the
  // setters, not by the defaults.
  expectAll({
      {"Width", double(p.Width), 0}, {"Height", double(p.Height), 0}, {"DpiX", double(p.DpiX()), 300},
      {"DpiY", double(p.DpiY()), 300}, {"EXIF_XResolution", p.EXIF_XResolution(), 0},
      {"BitsPerSample", double(p.BitsPerSample), 8}, {"SamplesPerPixel", double(p.SamplesPerPixel), 3},
      {"GetMetaData", double(p.GetMetaData), 1}, {"ImageIndex", double(p.ImageIndex()), 0},
      {"TIFF_SubIndex", double(p.TIFF_SubIndex), -1},
      {"TIFF_PhotometInterpret", double(p.TIFF_PhotometInterpret), ioTIFF_RGB},
      {"TIFF_PlanarConf", double(p.TIFF_PlanarConf), 1}, {"TIFF_GetTile", double(p.TIFF_GetTile), -1},
      {"TIFF_PageNumber", double(p.TIFF_PageNumber), -1}, {"TIFF_PageCount", double(p.TIFF_PageCount), -1},
      {"TIFF_Orientation", double(p.TIFF_Orientation()), 1}, {"EXIF_Orientation", double(p.EXIF_Orientation()), 0},
      {"TIFF_JPEGQuality", double(p.TIFF_JPEGQuality), 80},
      {"TIFF_JPEGColorSpace", double(p.TIFF_JPEGColorSpace), ioJPEG_YCbCr},
      {"TIFF_ZIPCompression", double(p.TIFF_ZIPCompression), 1}, {"TIFF_FillOrder", double(p.TIFF_FillOrder), 1},
      {"TIFF_ByteOrder", double(p.TIFF_ByteOrder), ioLittleEndian},
      {"TIFF_Normalize32fImages", double(p.TIFF_Normalize32fImages), 1},
      {"GIF_Action", double(p.GIF_Action), ioGIF_DrawBackground},
      {"JPEG_ColorSpace", double(p.JPEG_ColorSpace), ioJPEG_YCbCr},
      {"JPEG_Quality", double(p.JPEG_Quality), 80},
      {"JPEG_CromaSubsampling", double(p.JPEG_CromaSubsampling), ioJPEG_HIGH},
      {"JPEG_Scale", double(p.JPEG_Scale), ioJPEG_FULLSIZE}, {"JPEG_Scale_Used", double(p.JPEG_Scale_Used), 1},
      {"J2000_ColorSpace", double(p.J2000_ColorSpace), ioJ2000_RGB}, {"J2000_Rate", p.J2000_Rate, 0.95},
      {"J2000_SubSamplingV", double(p.J2000_SubSamplingV), 1}, {"J2000_Quality", p.J2000_Quality, 100},
      {"PCX_Version", double(p.PCX_Version), 5}, {"PCX_Compression", double(p.PCX_Compression), ioPCX_RLE},
      {"BMP_Version", double(p.BMP_Version), ioBMP_BM3}, {"ICO_Background.r", double(p.ICO_Background.r), 255},
      {"CUR_Background.b", double(p.CUR_Background.b), 255}, {"PNG_Compression", double(p.PNG_Compression), 5},
      {"DICOM_JPEGQuality", double(p.DICOM_JPEGQuality), 80}, {"DICOM_J2000Rate", p.DICOM_J2000Rate, 0.07},
      {"DICOM_RescaleSlope", p.DICOM_RescaleSlope, 1}, {"DICOM_ContainsImage", double(p.DICOM_ContainsImage), 1},
      {"DICOM_Compression", double(p.DICOM_Compression()), vxdcUncompressed},
      {"TGA_Compressed", double(p.TGA_Compressed), 1}, {"TGA_AspectRatio", p.TGA_AspectRatio, 1},
      {"TGA_Gamma", p.TGA_Gamma, 2.2}, {"PS_PaperHeight", double(p.PS_PaperHeight), 842},
      {"PS_Compression", double(p.PS_Compression), ioPS_G4FAX},
      {"PDF_Compression", double(p.PDF_Compression), ioPDF_G4FAX},
      {"RAW_Gamma", p.RAW_Gamma, 2.222}, {"RAW_GammaToeSlope", p.RAW_GammaToeSlope, 4.5},
      {"RAW_QuickInterpolate", double(p.RAW_QuickInterpolate), 1},
      {"RAW_OutputColorSpace", double(p.RAW_OutputColorSpace), vxrcsSRGB},
      {"RAW_EmbeddedJpegMinHeight", double(p.RAW_EmbeddedJpegMinHeight), 800},
      {"RAW_AutoBright", double(p.RAW_AutoBright), 1},
      {"BMPRAW_RowAlign", double(p.BMPRAW_RowAlign), 8}, {"PSD_ReplaceLayers", double(p.PSD_ReplaceLayers), 1},
      {"PSD_HasMergedImage", double(p.PSD_HasMergedImage), 1}, {"HDP_ImageQuality", p.HDP_ImageQuality, 0.9},
      {"VXN_Compression", double(p.VXN_Compression), -1}, {"VXN_StoreBackground", double(p.VXN_StoreBackground), 1},
      {"SVG_ImageCompression", double(p.SVG_ImageCompression), 8}, {"ICO_BitCount[0]", double(p.ICO_BitCount[0]), 8},
  });
  // Starts at 1 because slot 0, with its value of 8, is a row of the table above.
  for (size_t i = 1; i < p.ICO_BitCount.size(); ++i) EXPECT_EQ(p.ICO_BitCount[i], 0) << i;
  for (const ICOSize& size : p.ICO_Sizes) EXPECT_EQ(size.Width + size.Height, 0);
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.PS_Title, "No Title");
  EXPECT_EQ(p.TGA_Date, Date());
  // The accessors ending in Opt report what is there and return nullptr otherwise, whereas
  // DICOM_Tags() creates the tree on demand. Calling the plain accessor here would spoil the
  // check.
  EXPECT_EQ(p.DICOM_TagsOpt(), nullptr);
  EXPECT_TRUE(p.ContainsInfo().Empty());
  EXPECT_EQ(p.AttachedTo(), nullptr);
}

TEST_F(IOParams, DefaultsFollowTheGlobalSettings) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  TIOParamDefaults* defaults = settings->IOParamDefaults();
  // These are process-wide settings and outlive the test body. A further setting changed in a test
  // must also be kept in the fixture's SetUp, or it leaks into the tests that run later.
  defaults->JPEG_Quality = 55;
  defaults->EnableAdjustOrientation = true;
  defaults->JPEG_Scale = ioJPEG_HALF;
  defaults->RAW_EmbeddedJpegMinWidth = 640;
  settings->DefaultDPIX = 72;
  settings->DefaultDPIY = 96;
  TIOParams p(nullptr);
  // One default can feed several fields: the single JPEG_Quality of 55 arrives in the JPEG, TIFF
  // and DICOM qualities. The two resolutions differ on purpose, so that swapped axes would show.
  expectAll({
      {"JPEG_Quality", double(p.JPEG_Quality), 55}, {"TIFF_JPEGQuality", double(p.TIFF_JPEGQuality), 55},
      {"DICOM_JPEGQuality", double(p.DICOM_JPEGQuality), 55}, {"JPEG_Scale", double(p.JPEG_Scale), ioJPEG_HALF},
      {"RAW_EmbeddedJpegMinWidth", double(p.RAW_EmbeddedJpegMinWidth), 640}, {"DpiX", double(p.DpiX()), 72},
      {"DpiY", double(p.DpiY()), 96},
  });
  EXPECT_TRUE(p.EnableAdjustOrientation());
  // The default for the general flag has to reach both format flags, as SetEnableAdjustOrientation
  // would do it.
  EXPECT_TRUE(p.TIFF_EnableAdjustOrientation);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
}

TEST_F(IOParams, SizeComesFromTheAttachedImage) {
  TVXBitmap bitmap(64, 48, vx24RGB);
  TIOParams attached(&bitmap);
  EXPECT_EQ(attached.AttachedTo(), &bitmap);
  EXPECT_EQ(attached.Width, 64);
  EXPECT_EQ(attached.Height, 48);
  // A wrong width is planted so that the reset has something to correct: with an image attached,
  // SetDefaultParams reads the size again and 5 becomes 64.
  attached.Width = 5;
  attached.SetDefaultParams();
  EXPECT_EQ(attached.Width, 64);

  TIOParams loose(nullptr);
  loose.Width = 17;
  loose.Height = 9;
  loose.SetDefaultParams();
  // Without an image the reset has no source for the size and leaves the caller's 17 by 9,
  // although other fields return to their defaults.
  EXPECT_EQ(loose.Width, 17);
  EXPECT_EQ(loose.Height, 9);

  // A front end lends its current image.
  auto io = TVarnexaIO::CreateFromBitmap(&bitmap);
  // The set refers to the front end it was built from, so the front end has to outlive it. Here it
  // does, since locals are destroyed in reverse order of declaration.
  TIOParams ofFrontEnd(io.get());
  EXPECT_EQ(ofFrontEnd.VarnexaIO(), io.get());
  EXPECT_EQ(ofFrontEnd.Width, 64);
  // A set attached directly to a bitmap has no front end to report, even though the same bitmap is
  // also in use by one.
  EXPECT_EQ(attached.VarnexaIO(), nullptr);

  // Anything but a bitmap or a front end leaves the set unattached.
  TStringList other;
  TIOParams notAttached(&other);
  EXPECT_EQ(notAttached.AttachedTo(), nullptr);
}

TEST_F(IOParams, SetDefaultParamsEmptiesAndFreesTheContainers) {
  TIOParams p(nullptr);
  // Each container gets some content, or is at least created, so that the expectations after the
  // reset cannot be met by a set that was empty all along.
  p.Dict()->Insert("key", 1);
  p.GIF_Comments()->Add("c");
  p.PNG_TextKeys()->Add("k");
  p.PXM_Comments()->Add("x");
  (void)p.JPEG_MarkerList()->AddMarker(kAPP1, "ab", 2);
  (void)p.IPTC_Info()->AddStringItem(2, 5, "t");
  (void)p.AllocColorMap(4);
  (void)p.DICOM_Tags();
  (void)p.ImagingAnnot();
  (void)p.InputICCProfile();
  p.SetDpiX(10);
  p.SetImageCount(3);
  p.SetDefaultParams();
  // These containers survive the reset and are emptied; they are still reached through their plain
  // accessors.
  EXPECT_EQ(p.Dict()->Count(), 0);
  EXPECT_EQ(p.GIF_Comments()->Count() + p.PNG_TextKeys()->Count() + p.PXM_Comments()->Count(), 0);
  EXPECT_EQ(p.JPEG_MarkerList()->Count() + p.IPTC_Info()->Count(), 0);
  // The colour map, tag tree, annotations and profile are dropped altogether rather than emptied,
  // so their presence queries answer nullptr again.
  EXPECT_EQ(p.ColorMap(), nullptr);
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_EQ(p.DICOM_TagsOpt(), nullptr);
  EXPECT_EQ(p.ImagingAnnotOpt(), nullptr);
  EXPECT_EQ(p.InputICCProfileOpt(), nullptr);
  EXPECT_EQ(p.DpiX(), 300);
  // SetImageCount(3) had also set the AVI count, so the reset must clear the whole group of counts
  // and not just ImageCount.
  EXPECT_EQ(p.AVI_FrameCount(), 0);
}

// ---- coupled setters --------------------------------------------------------------------

TEST_F(IOParams, ImageIndexesAndCountsMoveTogether) {
  using Setter = std::function<void(TIOParams&, int32_t)>;
  // The six indexes act as one value. Each setter is listed with a name so that a failure tells
  // which one did not pass its value on.
  const std::pair<const char*, Setter> indexSetters[] = {
      {"ImageIndex", [](TIOParams& p, int32_t v) { p.SetImageIndex(v); }},
      {"TIFF", [](TIOParams& p, int32_t v) { p.SetTIFF_ImageIndex(v); }},
      {"GIF", [](TIOParams& p, int32_t v) { p.SetGIF_ImageIndex(v); }},
      {"DCX", [](TIOParams& p, int32_t v) { p.SetDCX_ImageIndex(v); }},
      {"ICO", [](TIOParams& p, int32_t v) { p.SetICO_ImageIndex(v); }},
      {"CUR", [](TIOParams& p, int32_t v) { p.SetCUR_ImageIndex(v); }},
  };
  for (const auto& [name, set] : indexSetters) {
    // A new set for each setter: with a shared one, the 3 written by an earlier setter would hide
    // a later setter that does nothing.
    TIOParams p(nullptr);
    set(p, 3);
    EXPECT_EQ((std::vector{p.ImageIndex(), p.TIFF_ImageIndex(), p.GIF_ImageIndex(), p.DCX_ImageIndex(),
                           p.ICO_ImageIndex(), p.CUR_ImageIndex()}),
              std::vector<int32_t>(6, 3))
        << name;
  }
  // The counts form a second group, in which the frames of AVI and media files are counted as
  // images. The ICO, CUR and DCX formats share the index but have no count here.
  const std::pair<const char*, Setter> countSetters[] = {
      {"ImageCount", [](TIOParams& p, int32_t v) { p.SetImageCount(v); }},
      {"TIFF", [](TIOParams& p, int32_t v) { p.SetTIFF_ImageCount(v); }},
      {"GIF", [](TIOParams& p, int32_t v) { p.SetGIF_ImageCount(v); }},
      {"AVI", [](TIOParams& p, int32_t v) { p.SetAVI_FrameCount(v); }},
      {"MEDIAFILE", [](TIOParams& p, int32_t v) { p.SetMEDIAFILE_FrameCount(v); }},
  };
  for (const auto& [name, set] : countSetters) {
    TIOParams p(nullptr);
    set(p, 12);
    EXPECT_EQ((std::vector{p.ImageCount(), p.TIFF_ImageCount(), p.GIF_ImageCount(), p.AVI_FrameCount(),
                           p.MEDIAFILE_FrameCount()}),
              std::vector<int32_t>(5, 12))
        << name;
  }
}

TEST_F(IOParams, FlagSettersMoveTheirPartnersOneWay) {
  TIOParams p(nullptr);
  // A plain field, so no setter runs and nothing is passed on. The general flag and the JPEG flag
  // must stay off until SetEnableAdjustOrientation pushes its value down to both formats.
  p.TIFF_EnableAdjustOrientation = true;
  EXPECT_FALSE(p.EnableAdjustOrientation());
  EXPECT_FALSE(p.JPEG_EnableAdjustOrientation);
  p.SetEnableAdjustOrientation(true);
  EXPECT_TRUE(p.TIFF_EnableAdjustOrientation && p.JPEG_EnableAdjustOrientation);

  p.SetGetThumbnail(true);
  EXPECT_TRUE(p.JPEG_GetExifThumbnail() && p.RAW_GetExifThumbnail && p.VXN_GetThumbnail);
  // Clears the group first, since the flags are still on from the step before and the two False
  // checks below would otherwise fail.
  p.SetGetThumbnail(false);
  p.SetJPEG_GetExifThumbnail(true);
  // The JPEG setter raises the general flag but leaves the RAW and VXN flags alone. Implementing
  // it by calling SetGetThumbnail would turn those on too and break this.
  EXPECT_TRUE(p.GetThumbnail());
  EXPECT_FALSE(p.RAW_GetExifThumbnail);
  EXPECT_FALSE(p.VXN_GetThumbnail);
}

TEST_F(IOParams, OrientationAndResolutionKeepTheirExifTwins) {
  TIOParams p(nullptr);
  // Orientation is coupled in both directions: whichever side is set last decides both values.
  p.SetTIFF_Orientation(6);
  EXPECT_EQ(p.EXIF_Orientation(), 6);
  p.SetEXIF_Orientation(3);
  EXPECT_EQ(p.TIFF_Orientation(), 3);

  // The whole-number resolution is cut, not rounded: 299.7 gives a DpiX of 299, while the EXIF
  // side keeps the fraction. Setting DpiX afterwards overwrites the fraction with 72.0.
  p.SetEXIF_XResolution(299.7);
  EXPECT_EQ(p.DpiX(), 299);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 299.7);
  p.SetDpiX(72);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 72.0);
  // One value for both axes, each of which also updates its EXIF twin.
  p.SetDpi(150);
  EXPECT_EQ(p.DpiY(), 150);
  EXPECT_DOUBLE_EQ(p.EXIF_YResolution(), 150.0);
  EXPECT_EQ(p.Dpi(), 150);
}

TEST_F(IOParams, IndexedWhiteBalanceChecksItsIndex) {
  TIOParams p(nullptr);
  // Writes from one below to one above the valid range 0 to 3. Index 3 receives 1.5 + 3 = 4.5; the
  // attempts at -1 and 4, with 0.5 and 5.5, must neither raise nor be readable afterwards, so
  // reading there gives 0.
  for (int32_t i = -1; i <= 4; ++i) p.SetRAW_UserWhiteBalance(i, 1.5 + i);
  EXPECT_EQ(p.RAW_UserWhiteBalance(-1), 0);
  EXPECT_EQ(p.RAW_UserWhiteBalance(4), 0);
  EXPECT_EQ(p.RAW_UserWhiteBalance(3), 4.5);
}

TEST_F(IOParams, ImageDelayTimeFollowsTheFileType) {
  TIOParams p(nullptr);
  // FileType selects the field behind the delay. For type 2 that is GIF_DelayTime, which counts
  // hundredths of a second, while ImageDelayTime is in milliseconds: 7 reads as 70.
  p.FileType = 2;
  p.GIF_DelayTime = 7;
  EXPECT_EQ(p.ImageDelayTime(), 70);
  p.SetImageDelayTime(75);
  // Going back divides by 10 and drops the rest: 75 becomes 7, where rounding halves to even would
  // give 8.
  EXPECT_EQ(p.GIF_DelayTime, 7);
  // Types 15 and 23 need no scaling, as their fields already hold the same unit as ImageDelayTime.
  p.FileType = 15;
  p.AVI_FrameDelayTime = 40.5;  // halves go to even
  EXPECT_EQ(p.ImageDelayTime(), 40);
  p.SetImageDelayTime(33);
  EXPECT_EQ(p.AVI_FrameDelayTime, 33);
  p.FileType = 23;
  p.SetImageDelayTime(20);
  EXPECT_EQ(p.MEDIAFILE_FrameDelayTime, 20);
  EXPECT_EQ(p.ImageDelayTime(), 20);
  // Type 1 has no delay field here: the setter is ignored without an error and the getter answers
  // 0.
  p.FileType = 1;
  p.SetImageDelayTime(99);
  EXPECT_EQ(p.ImageDelayTime(), 0);
  // An absurd delay does not overflow.
  p.FileType = 2;
  p.GIF_DelayTime = INT32_MAX;
  // Ten times INT32_MAX does not fit in 32 bits, so the result is held at the largest value
  // instead of wrapping to a negative delay.
  EXPECT_EQ(p.ImageDelayTime(), INT32_MAX);
}

TEST_F(IOParams, OptimizeLoadingParamsTunesAndRestores) {
  TIOParams p(nullptr);
  // A small target size with thumbnails allowed switches several decoders to their faster, coarser
  // ways at once, and the requested width is left in Width.
  p.OptimizeLoadingParams(100, 100, true);
  EXPECT_TRUE(p.JPEG_GetExifThumbnail());
  EXPECT_TRUE(p.GetThumbnail());
  EXPECT_EQ(p.JPEG_Scale, ioJPEG_AUTOCALC);
  EXPECT_EQ(p.JPEG_DCTMethod, ioJPEG_IFAST);
  EXPECT_TRUE(p.RAW_HalfSize);
  EXPECT_TRUE(p.RAW_GetEmbeddedJpeg);
  EXPECT_EQ(p.RAW_EmbeddedJpegLoading, vxrlScaled);
  EXPECT_TRUE(p.RAW_GetExifThumbnail);
  EXPECT_EQ(p.J2000_Reduce, -1);
  EXPECT_TRUE(p.VXN_GetThumbnail);
  EXPECT_EQ(p.Width, 100);

  // Zero sizes ask for the full image. The same set is used again on purpose: the call has to undo
  // each shortcut the previous one switched on, including the general thumbnail flag's partners,
  // and not merely refrain from setting them.
  p.OptimizeLoadingParams(0, 0, true);
  EXPECT_FALSE(p.JPEG_GetExifThumbnail());
  EXPECT_EQ(p.JPEG_Scale, ioJPEG_FULLSIZE);
  EXPECT_EQ(p.JPEG_DCTMethod, ioJPEG_ISLOW);
  EXPECT_FALSE(p.RAW_HalfSize);
  EXPECT_FALSE(p.RAW_GetEmbeddedJpeg);
  // The minimum width for an embedded JPEG must be back at 800 after the small-size call.
  EXPECT_EQ(p.RAW_EmbeddedJpegMinWidth, 800);
  EXPECT_EQ(p.RAW_EmbeddedJpegLoading, vxrlDefault);
  EXPECT_FALSE(p.RAW_GetExifThumbnail);
  EXPECT_EQ(p.J2000_Reduce, 0);
  EXPECT_FALSE(p.VXN_GetThumbnail);

  // Large sizes keep the full decoding; no thumbnails unless allowed.
  p.OptimizeLoadingParams(2000, 1500, false);
  EXPECT_EQ(p.JPEG_DCTMethod, ioJPEG_ISLOW);
  EXPECT_FALSE(p.RAW_HalfSize);
  EXPECT_FALSE(p.VXN_GetThumbnail);
  // A small size does not bring thumbnails back by itself: the last argument has to permit them as
  // well.
  p.OptimizeLoadingParams(100, 100, false);
  EXPECT_FALSE(p.JPEG_GetExifThumbnail());
}

TEST_F(IOParams, UpdateBPSAndSPPUsesThePixelFormat) {
  TIOParams p(nullptr);
  // The 16-bit format is tried first because it must leave JPEG_ColorSpace at YCbCr. After vx8g,
  // which switches it to gray levels, that could no longer be seen.
  p.UpdateBPSAndSPP(vx16g);
  EXPECT_EQ(p.BitsPerSample, 16);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_YCbCr);
  p.UpdateBPSAndSPP(vx8g);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_EQ(p.JPEG_ColorSpace, ioJPEG_GRAYLEV);
}

TEST_F(IOParams, ColorMapSizesAreChecked) {
  TIOParams p(nullptr);
  // Sizes below zero or above 65536, which is 2 to the 16th, are refused with the library's own
  // exception, before any map is handed out.
  EXPECT_THROW((void)p.AllocColorMap(-1), EVXException);
  EXPECT_THROW((void)p.AllocColorMap(65537), EVXException);
  EXPECT_NE(p.AllocColorMap(2), nullptr);
  EXPECT_EQ(p.ColorMapCount(), 2);
}

// ---- copying ----------------------------------------------------------------------------

// A set with a value other than the default in every kind of field and
// every container filled.
void fillSource(TIOParams& s) {
  s.FileName = "a.tif";
  s.FileType = 1;
  s.Width = 10;
  s.Height = 20;
  s.SetDpiX(150);
  s.SetDpiY(75);
  // Has to follow SetDpiX, which writes 150 to the EXIF value as well. In this order DpiX stays
  // 150, as 150.5 is cut, and the EXIF value keeps its half. The vertical EXIF resolution is
  // simply the 75 from SetDpiY.
  s.SetEXIF_XResolution(150.5);
  s.NativePixelFormat = true;
  TRGB* map = s.AllocColorMap(256);
  // Each entry is different and can be computed from its index, so a shifted or swapped copy
  // shows: entry 200 is {200, 55, 7}.
  for (int32_t i = 0; i < 256; ++i) map[i] = TRGB{uint8_t(i), uint8_t(255 - i), 7};
  // The index and count setters fill their whole groups, which lets the copy be checked through
  // other members such as CUR_ImageIndex and MEDIAFILE_FrameCount.
  s.SetImageIndex(4);
  s.SetImageCount(9);
  s.SetEnableAdjustOrientation(true);
  s.OriginalWidth = 100;
  s.TIFF_Compression = ioTIFF_LZW;
  s.TIFF_PageName = "page";
  // Sets EXIF_Orientation to 8 as well, so both must arrive in the copy.
  s.SetTIFF_Orientation(8);
  s.TIFF_PhotoshopImageResources = {1, 2, 3};
  s.GIF_Comments()->Add("comment");
  s.GIF_TranspColor = TRGB{1, 2, 3};
  s.JPEG_Quality = 33;
  (void)s.JPEG_MarkerList()->AddMarker(kAPP1, "exif", 4);
  // Given a value precisely because Assign does not copy it; left at 0, the check that the target
  // stays at 0 would prove nothing. The same goes for MEDIAFILE_FrameDelayTime below.
  s.JPEG_WarningTot = 5;
  s.J2000_Rate = 0.5;
  s.PNG_TextKeys()->Add("Title");
  s.PNG_TextValues()->Add("T");
  s.DICOM_Tags()->SetTagString(0x0010, 0x0010, "NAME", true);
  // The compression is a value of its own and, once a tag tree exists, also the transfer syntax
  // tag in it. Here the tree was created one line earlier.
  s.SetDICOM_Compression(vxdcRLE);
  s.DICOM_WindowWidth = 400;
  s.TGA_Author = "me";
  (void)s.IPTC_Info()->AddStringItem(2, 120, "caption");
  (void)s.ImagingAnnot();
  const uint8_t profile[] = {1, 2, 3, 4};
  // Arbitrary bytes are enough, as the tests compare the profile's raw content and do not convert
  // colours with it.
  s.InputICCProfile()->LoadFromBuffer(profile, sizeof profile);
  s.PXM_Comments()->Add("pxm");
  s.AVI_FrameDelayTime = 41;
  s.MEDIAFILE_FrameDelayTime = 12;
  s.PDF_PaperWidth = 600;
  s.PDF_Title = "doc";
  s.RAW_Camera = "cam";
  s.SetRAW_UserWhiteBalance(2, 1.25);
  s.BMPRAW_HeaderSize = 16;
  s.PSD_SelectLayer = "L";
  s.HDP_Lossless = true;
  // Stores the text and also parses it into the dictionary under "XMP", so two members depend on
  // this one call.
  s.SetXMP_Info("<x:xmpmeta><rdf:Description>v</rdf:Description></x:xmpmeta>");
  s.VXN_Description = "layers";
  s.VXN_LayerCount = 3;
  s.SVG_ImageCompression = 3;
  s.WIC_CodecInfo.Author = "codec maker";
  s.ICO_Sizes[1] = ICOSize{32, 32};
  s.EXIF_Make = "maker";
}

TEST_F(IOParams, AssignCopiesEveryFieldAndContainerDeeply) {
  TIOParams source(nullptr);
  fillSource(source);
  TIOParams p(nullptr);
  p.Assign(&source);

  EXPECT_EQ(p.FileName, "a.tif");
  EXPECT_EQ(p.DpiX(), 150);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 150.5);
  EXPECT_DOUBLE_EQ(p.EXIF_YResolution(), 75);
  EXPECT_TRUE(p.NativePixelFormat);
  ASSERT_EQ(p.ColorMapCount(), 256);
  // Equal content behind a different pointer: the copy needs a map of its own, or changing or
  // freeing one would affect the other set.
  EXPECT_NE(p.ColorMap(), source.ColorMap());
  EXPECT_EQ(p.ColorMap()[200], (TRGB{200, 55, 7}));
  EXPECT_EQ(p.CUR_ImageIndex(), 4);
  EXPECT_EQ(p.MEDIAFILE_FrameCount(), 9);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
  EXPECT_EQ(p.OriginalWidth, 100);
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(p.TIFF_PageName, "page");
  EXPECT_EQ(p.TIFF_Orientation(), 8);
  EXPECT_EQ(p.EXIF_Orientation(), 8);
  EXPECT_EQ(p.TIFF_PhotoshopImageResources, (TVXArrayOfByte{1, 2, 3}));
  EXPECT_EQ(linesOf(*p.GIF_Comments()), std::vector<std::string>{"comment"});
  EXPECT_EQ(p.GIF_TranspColor, (TRGB{1, 2, 3}));
  EXPECT_EQ(p.JPEG_Quality, 33);
  ASSERT_EQ(p.JPEG_MarkerList()->Count(), 1);
  EXPECT_EQ(p.JPEG_MarkerList()->GetMarkerType(0), kAPP1);
  EXPECT_DOUBLE_EQ(p.J2000_Rate, 0.5);
  EXPECT_EQ(linesOf(*p.PNG_TextValues()), std::vector<std::string>{"T"});
  ASSERT_NE(p.DICOM_TagsOpt(), nullptr);
  EXPECT_NE(p.DICOM_TagsOpt(), source.DICOM_TagsOpt());
  EXPECT_EQ(Trim(p.DICOM_TagsOpt()->GetTagString(0x0010, 0x0010)), "NAME");
  EXPECT_EQ(p.DICOM_Compression(), vxdcRLE);
  EXPECT_EQ(p.DICOM_WindowWidth, 400);
  EXPECT_EQ(p.TGA_Author, "me");
  EXPECT_EQ(p.ReadIPTCField(2, 120), "caption");
  ASSERT_NE(p.ImagingAnnotOpt(), nullptr);
  EXPECT_NE(p.ImagingAnnotOpt(), source.ImagingAnnotOpt());
  // The copied annotations must refer to the set that now holds them. Taking the parent over from
  // the source would leave a pointer to an object that may go away first.
  EXPECT_EQ(p.ImagingAnnotOpt()->Parent(), &p);
  ASSERT_NE(p.InputICCProfileOpt(), nullptr);
  EXPECT_EQ(p.InputICCProfileOpt()->Raw(), source.InputICCProfileOpt()->Raw());
  // The source has no output profile, and copying must not create one on either side by using the
  // creating accessor.
  EXPECT_EQ(p.OutputICCProfileOpt(), nullptr);
  EXPECT_EQ(linesOf(*p.PXM_Comments()), std::vector<std::string>{"pxm"});
  EXPECT_EQ(p.AVI_FrameDelayTime, 41);
  EXPECT_EQ(p.PDF_PaperWidth, 600);
  EXPECT_EQ(p.PDF_Title, "doc");
  EXPECT_EQ(p.RAW_Camera, "cam");
  EXPECT_EQ(p.RAW_UserWhiteBalance(2), 1.25);
  EXPECT_EQ(p.BMPRAW_HeaderSize, 16);
  EXPECT_EQ(p.PSD_SelectLayer, "L");
  EXPECT_TRUE(p.HDP_Lossless);
  EXPECT_EQ(p.XMP_Info(), source.XMP_Info());
  EXPECT_TRUE(p.Dict()->HasKey("XMP"));
  EXPECT_EQ(p.VXN_Description, "layers");
  EXPECT_EQ(p.VXN_LayerCount, 3);
  EXPECT_EQ(p.SVG_ImageCompression, 3);
  EXPECT_EQ(p.WIC_CodecInfo.Author, "codec maker");
  EXPECT_EQ(p.ICO_Sizes[1].Width, 32);
  EXPECT_EQ(p.EXIF_Make, "maker");
  // Left alone: the decoder warnings and the media-file delay.
  EXPECT_EQ(p.JPEG_WarningTot, 0);
  EXPECT_EQ(p.MEDIAFILE_FrameDelayTime, 0);

  // Nothing is shared: changing the source afterwards leaves the copy.
  source.ColorMap()[200] = TRGB{};
  source.GIF_Comments()->Clear();
  source.JPEG_MarkerList()->Clear();
  source.IPTC_Info()->Clear();
  source.DICOM_TagsOpt()->Clear();
  source.Dict()->Clear();
  EXPECT_EQ(p.ColorMap()[200], (TRGB{200, 55, 7}));
  EXPECT_EQ(p.GIF_Comments()->Count(), 1);
  EXPECT_EQ(p.JPEG_MarkerList()->Count(), 1);
  EXPECT_EQ(p.IPTC_Info()->Count(), 1);
  // More than one, because the tree holds the transfer syntax tag that DICOM_Tags() puts in
  // besides the name added by fillSource.
  EXPECT_GT(p.DICOM_TagsOpt()->Count(), 1);
  EXPECT_TRUE(p.Dict()->HasKey("XMP"));
}

TEST_F(IOParams, AssignFromAFreshSetClearsWhatTheSourceLacks) {
  TIOParams p(nullptr);
  fillSource(p);
  TIOParams fresh(nullptr);
  // The target is filled and the source is not, so what the source lacks has to be removed from
  // the target, not skipped.
  p.Assign(&fresh);
  EXPECT_EQ(p.DpiX(), 300);
  // Resolution 300 with an EXIF value of 0 is a pair the coupled setters cannot produce:
  // SetDpiX(300) would make both 300. Assign therefore has to end with the source's values as
  // stored.
  EXPECT_EQ(p.EXIF_XResolution(), 0);
  EXPECT_EQ(p.ColorMap(), nullptr);
  EXPECT_EQ(p.DICOM_TagsOpt(), nullptr);
  EXPECT_EQ(p.DICOM_Compression(), vxdcUncompressed);
  EXPECT_EQ(p.ImagingAnnotOpt(), nullptr);
  EXPECT_EQ(p.InputICCProfileOpt(), nullptr);
  EXPECT_TRUE(p.ContainsInfo().Empty());
  EXPECT_EQ(p.TIFF_Orientation(), 1);
  // Assigning a set to itself, or nullptr, changes nothing.
  fillSource(p);
  p.Assign(&p);
  p.Assign(static_cast<const TIOParams*>(nullptr));
  // An Assign that emptied the target before reading the source would lose the 256 map entries
  // when both are the same set.
  EXPECT_EQ(p.ColorMapCount(), 256);
  EXPECT_EQ(p.FileName, "a.tif");
}

TEST_F(IOParams, AssignCompressionInfoCopiesTheSavingOptionsOnly) {
  TIOParams source(nullptr);
  fillSource(source);
  // fillSource leaves these options alone. They are moved off their defaults, for instance from 8
  // bits to 1, so that copying them can be told from doing nothing.
  source.BitsPerSample = 1;
  source.PS_Compression = ioPS_JPEG;
  source.PNG_Filter = ioPNG_FILTER_PAETH;
  TIOParams p(nullptr);
  p.AssignCompressionInfo(&source);
  EXPECT_EQ(p.BitsPerSample, 1);
  EXPECT_EQ(p.JPEG_Quality, 33);
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(p.TIFF_Orientation(), 8);
  // Orientation counts as a saving option, and its EXIF twin has to come along.
  EXPECT_EQ(p.EXIF_Orientation(), 8);
  EXPECT_DOUBLE_EQ(p.J2000_Rate, 0.5);
  EXPECT_EQ(p.PS_Compression, ioPS_JPEG);
  EXPECT_EQ(p.PNG_Filter, ioPNG_FILTER_PAETH);
  EXPECT_EQ(p.DICOM_Compression(), vxdcRLE);
  // The compression travels as a plain value. The target had no tag tree and must not get one,
  // since the tags are metadata and not an option.
  EXPECT_EQ(p.DICOM_TagsOpt(), nullptr);
  // Not saving options.
  EXPECT_EQ(p.FileName, "");
  EXPECT_EQ(p.Width, 0);
  EXPECT_EQ(p.DpiX(), 300);
  EXPECT_EQ(p.EXIF_Make, "");
  EXPECT_EQ(p.TIFF_PageName, "");
  EXPECT_EQ(p.ColorMapCount(), 0);
  // The target keeps its own default of 595; the source holds 600.
  EXPECT_EQ(p.PDF_PaperWidth, 595);
}

// ---- metadata bookkeeping ---------------------------------------------------------------

TEST_F(IOParams, ResetInfoRemovesOnlyTheNamedKinds) {
  // ContainsInfo alone cannot judge the marker list, since a lone APP2 marker is not reported as
  // vxrJPEGMarkers. The number of markers left is therefore given separately.
  struct Case {
    const char* name;
    TVXMetaInfoItems items;
    TVXMetaInfoItems left;  // what ContainsInfo still reports
    int32_t markersLeft;
  };
  const TVXMetaInfoItems all{vxrAnnotations, vxrDicomTags, vxrEXIF, vxrICC,
                             vxrIPTC,        vxrJPEGMarkers, vxrXMP, vxrOtherTextMeta};
  // Each set starts with two markers, APP2 and APP1. Removing the markers alone takes APP1 and
  // keeps APP2, as that one belongs to the ICC kind; naming both kinds leaves none. Removing EXIF
  // by itself does not touch the list, so 2 remain. An empty set stands for all kinds.
  const Case cases[] = {
      {"all (empty set)", {}, {}, 0},
      {"markers keep APP2", {vxrJPEGMarkers}, all - TVXMetaInfoItems{vxrJPEGMarkers}, 1},
      {"markers with ICC", {vxrJPEGMarkers, vxrICC}, all - TVXMetaInfoItems{vxrJPEGMarkers, vxrICC}, 0},
      {"text", {vxrOtherTextMeta}, all - TVXMetaInfoItems{vxrOtherTextMeta}, 2},
      {"annotations, dicom, xmp", {vxrAnnotations, vxrDicomTags, vxrXMP},
       all - TVXMetaInfoItems{vxrAnnotations, vxrDicomTags, vxrXMP}, 2},
      {"iptc, exif", {vxrIPTC, vxrEXIF}, all - TVXMetaInfoItems{vxrIPTC, vxrEXIF}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParams p(nullptr);
    (void)p.JPEG_MarkerList()->AddMarker(kAPP2, "icc", 3);
    (void)p.JPEG_MarkerList()->AddMarker(kAPP1, "exif", 4);
    (void)p.IPTC_Info()->AddStringItem(2, 5, "title");
    (void)p.ImagingAnnot();
    // Merely creating an annotation object does not count as metadata, so content has to be
    // loaded. The 16 is the length of the text without its terminating zero.
    p.VarnexaAnnot()->LoadFromBuffer("VARNEXAANNOTbody", 16);
    p.DICOM_Tags()->SetTagString(0x0010, 0x0010, "NAME", true);
    // Differs from the default of 1, so that the reset of the DICOM fields can be seen next to the
    // removal of the tags.
    p.DICOM_RescaleSlope = 3;
    // This flag, and not the APP1 marker, is what has to keep EXIF reported: in the case that
    // removes just the markers, vxrEXIF is still expected.
    p.EXIF_HasEXIFData = true;
    (void)p.InputICCProfile();
    p.SetXMP_Info("<x:xmpmeta><a>b</a></x:xmpmeta>");
    p.TGA_Author = "me";
    p.PDF_Producer = "prod";
    // Fatal on purpose: if a kind were missing from the start, its absence after the reset would
    // pass without having been tested.
    ASSERT_EQ(p.ContainsInfo(), all);

    p.ResetInfo(c.items);
    EXPECT_EQ(p.ContainsInfo(), c.left);
    EXPECT_EQ(p.JPEG_MarkerList()->Count(), c.markersLeft);
    if (c.markersLeft == 1) {
      EXPECT_EQ(p.JPEG_MarkerList()->GetMarkerType(0), kAPP2);
    }
    // An empty set of items names no kind but clears each of them, so it has to be tested apart
    // from Contains here and in the two checks below.
    const bool text = c.items.Empty() || c.items.Contains(vxrOtherTextMeta);
    EXPECT_EQ(p.PDF_Producer.empty(), text);
    const bool dicom = c.items.Empty() || c.items.Contains(vxrDicomTags);
    EXPECT_EQ(p.DICOM_TagsOpt() == nullptr, dicom);
    EXPECT_EQ(p.DICOM_RescaleSlope, dicom ? 1 : 3);
    const bool xmp = c.items.Empty() || c.items.Contains(vxrXMP);
    // The dictionary is used even after XMP was removed, so GetDictionary must still return an
    // object then, just one without entries.
    EXPECT_EQ(p.Dict()->GetDictionary("XMP")->Count() == 0, xmp);
  }
}

TEST_F(IOParams, ContainsInfoLooksWithoutCreating) {
  TIOParams p(nullptr);
  (void)p.JPEG_MarkerList()->AddMarker(kAPP2, "icc", 3);
  // An APP2 marker counts neither as a JPEG marker nor as an ICC profile: the profile is reported
  // through its own object, which does not exist yet.
  EXPECT_TRUE(p.ContainsInfo().Empty());
  (void)p.ImagingAnnot();
  (void)p.DICOM_Tags();  // the transfer syntax alone is no metadata
  EXPECT_TRUE(p.ContainsInfo().Empty());
  // The queries so far must not have created the profile as a side effect; a later query would
  // then report an ICC profile nobody had set.
  EXPECT_EQ(p.InputICCProfileOpt(), nullptr);
  // RAW fields filled by a decoder are outside the text kind, unlike the PXM comments added next.
  p.RAW_Camera = "not looked at";
  EXPECT_TRUE(p.ContainsInfo().Empty());
  p.PXM_Comments()->Add("#");
  EXPECT_EQ(p.ContainsInfo(), TVXMetaInfoItems{vxrOtherTextMeta});
}

// ---- IPTC text --------------------------------------------------------------------------

TEST_F(IOParams, KeywordsAreSplitTrimmedAndJoined) {
  TIOParams p(nullptr);
  (void)p.IPTC_Info()->AddStringItem(2, 25, "old");
  // Field 25 holds a list. The text splits at its commas into four pieces; blanks around them are
  // trimmed and the empty last piece is dropped, leaving three items. The earlier "old" is
  // replaced, or there would be four.
  p.WriteIPTCField(2, 25, " sea ,sun,  sand ,");
  ASSERT_EQ(p.IPTC_Info()->Count(), 3);
  EXPECT_EQ(p.IPTC_Info()->GetStrings(0), "sea");
  EXPECT_EQ(p.IPTC_Info()->GetStrings(2), "sand");
  // Reading joins the items with a comma and one blank, so the original spacing is not restored.
  EXPECT_EQ(p.ReadIPTCField(2, 25), "sea, sun, sand");
  EXPECT_EQ(p.IPTC_Photoshop(25), "sea, sun, sand");
  TStringList lines;
  lines.Add("stale");
  // The list form gives one line per item and clears the list first, which is why "stale" is gone.
  p.ReadIPTCField(2, 25, &lines);
  EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"sea", "sun", "sand"}));
  p.ClearIPTCField(2, 25);
  EXPECT_EQ(p.IPTC_Info()->Count(), 0);
}

TEST_F(IOParams, SingleFieldsAreAddedReplacedAndDeleted) {
  TIOParams p(nullptr);
  (void)p.IPTC_Info()->AddStringItem(2, 80, "other");
  // The short form works on record 2, so it meets the same item as WriteIPTCField(2, 120). The
  // item at 80 is there to show that neighbours are left alone.
  p.SetIPTC_Photoshop(120, "first");
  EXPECT_EQ(p.IPTC_Info()->Count(), 2);
  p.WriteIPTCField(2, 120, "second");
  EXPECT_EQ(p.IPTC_Info()->Count(), 2);
  EXPECT_EQ(p.ReadIPTCField(2, 120), "second");
  // The writes above have marked the data as changed, so the flag is cleared first. Writing a text
  // that is already there must not set it again.
  p.IPTC_Info()->SetUserChanged(false);
  p.WriteIPTCField(2, 120, "second");
  EXPECT_FALSE(p.IPTC_Info()->UserChanged());
  // An empty text deletes the item instead of storing an empty one; repeating it below finds
  // nothing to delete and changes nothing.
  p.WriteIPTCField(2, 120, "");
  EXPECT_EQ(p.IPTC_Info()->Count(), 1);
  EXPECT_EQ(p.ReadIPTCField(2, 120), "");
  p.WriteIPTCField(2, 120, "");
  EXPECT_EQ(p.IPTC_Info()->Count(), 1);
  // Read texts are cleaned: trailing zeros go, carriage returns become blanks.
  const char raw[] = "a\rb\0\0";
  (void)p.IPTC_Info()->AddBufferItem(2, 105, raw, 5);
  // Five bytes went in: a, a carriage return, b and two zeros. The zeros are cut and the return
  // becomes a blank, leaving three characters.
  EXPECT_EQ(p.ReadIPTCField(2, 105), "a b");
}

// ---- XMP --------------------------------------------------------------------------------

TEST_F(IOParams, XmpPacketIsParsedIntoTheDictionary) {
  TIOParams p(nullptr);
  EXPECT_NO_THROW(p.SetXMP_Info(""));
  // The prefixes x and rdf are not declared in this text, so parsing must not insist on namespace
  // declarations.
  const std::string packet = "<x:xmpmeta><rdf:Description>v</rdf:Description></x:xmpmeta>";
  p.SetXMP_Info(packet);
  EXPECT_EQ(p.XMP_Info(), packet);
  ASSERT_TRUE(p.Dict()->HasKey("XMP"));
  EXPECT_GT(p.Dict()->GetDictionary("XMP")->Count(), 0);
  // The same text again is not parsed again.
  ASSERT_TRUE(p.Dict()->Erase("XMP", true));
  // The dictionary entry was erased beforehand so that a second parse would show up by bringing it
  // back. Code that edits the dictionary can thus set the same packet again without losing its
  // changes.
  p.SetXMP_Info(packet);
  EXPECT_FALSE(p.Dict()->HasKey("XMP"));
  // A new text replaces the entry; the empty text empties it.
  p.SetXMP_Info("<x:xmpmeta><a>b</a></x:xmpmeta>");
  ASSERT_TRUE(p.Dict()->HasKey("XMP"));
  p.SetXMP_Info("");
  EXPECT_EQ(p.Dict()->GetDictionary("XMP")->Count(), 0);
}

TEST_F(IOParams, BrokenXmpPacketIsStoredAndRaises) {
  TIOParams p(nullptr);
  EXPECT_ANY_THROW(p.SetXMP_Info("<x:xmpmeta><a>b</a"));
  // The text is stored before it is parsed, so the raw packet stays readable after the exception.
  // Parsing first and storing later would lose it.
  EXPECT_EQ(p.XMP_Info(), "<x:xmpmeta><a>b</a");
}

// ---- DICOM ------------------------------------------------------------------------------

TEST_F(IOParams, DicomCompressionLivesInTheTransferSyntaxTag) {
  TIOParams p(nullptr);
  EXPECT_EQ(p.DICOM_Compression(), vxdcUncompressed);
  // Asking for the compression must not create the tag tree.
  EXPECT_EQ(p.DICOM_TagsOpt(), nullptr);
  TVXDicomTags* tags = p.DICOM_Tags();
  // A tree created on demand already carries the UID of the current compression. It is trimmed
  // because DICOM values have an even length and this UID has 19 characters, so padding may
  // follow.
  EXPECT_EQ(Trim(tags->GetTagString(0x0002, 0x0010)), "1.2.840.10008.1.2.1");

  // The first row ends in a blank, as a padded value may, and must still be recognised.
  const std::pair<const char*, TVXDicomCompression> uids[] = {
      {"1.2.840.10008.1.2.4.50 ", vxdcJPEG},
      {"1.2.840.10008.1.2", vxdcUncompressed_Implicit},
      {"1.2.840.10008.1.2.4.100", vxdcMPEG},
      {"1.2.840.10008.1.2.4.101", vxdcUncompressed},  // outside the table: the stored value
  };
  for (const auto& [uid, expected] : uids) {
    tags->SetTagString(0x0002, 0x0010, uid, true);
    // While a tree exists its tag wins over the stored value, but reading does not overwrite that
    // value: the last row falls back to vxdcUncompressed and not to the vxdcMPEG of the row
    // before.
    EXPECT_EQ(p.DICOM_Compression(), expected) << uid;
  }
  p.SetDICOM_Compression(vxdcJPEG2000);
  // The setter updates the existing tree too. Otherwise the old UID in the tag would go on
  // deciding the answer.
  EXPECT_EQ(Trim(tags->GetTagString(0x0002, 0x0010)), "1.2.840.10008.1.2.4.91");
  EXPECT_EQ(dicomCompressionUID(vxdcLosslessJPEG2000), "1.2.840.10008.1.2.4.90");
}

TEST_F(IOParams, DicomFrameTimeComesFromTheRates) {
  TIOParams p(nullptr);
  TVXDicomTags* tags = p.DICOM_Tags();
  // The three tags are added from the weakest to the strongest, so each step shows one overriding
  // the one before: frame time in milliseconds, then the recommended display rate, then the cine
  // rate.
  tags->SetTagString(0x0018, 0x1063, "33.5", true);
  EXPECT_DOUBLE_EQ(p.DICOM_FrameTime(), 33.5);
  tags->SetTagString(0x0008, 0x2144, "10", true);
  // Rates are frames per second and are turned into milliseconds: 1000 / 10 = 100, and below 1000
  // / 25 = 40.
  EXPECT_DOUBLE_EQ(p.DICOM_FrameTime(), 100.0);
  tags->SetTagString(0x0018, 0x0040, "25", true);
  EXPECT_DOUBLE_EQ(p.DICOM_FrameTime(), 40.0);

  // Both rates have to be written along with the frame time, here 1000 / 50 = 20, because the
  // getter prefers them and would otherwise go on answering 40.
  p.SetDICOM_FrameTime(50);
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x0040)), "20");
  EXPECT_EQ(Trim(tags->GetTagString(0x0008, 0x2144)), "20");
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x1063)), "50");
  // For type 28 the general delay is taken from the DICOM frame time.
  p.FileType = 28;
  EXPECT_EQ(p.ImageDelayTime(), 50);

  // A frame time of 0 has no rate: the rates stay, the frame time is written.
  p.SetDICOM_FrameTime(0);
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x0040)), "20");
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x1063)), "0");
}

// ---- probing ----------------------------------------------------------------------------

// The probes themselves are tested with the front end; here: what cannot be
// probed answers False with no file type, and the set keeps its other
// settings.
TEST_F(IOParams, ReadAnswersFalseForWhatCannotBeProbed) {
  TIOParams p(nullptr);
  // A value other than the default of 80, so a probe that reset the whole set on failure would be
  // noticed.
  p.JPEG_Quality = 42;
  const uint8_t bytes[4] = {};
  // The ways a probe can fail early: a missing file, asked for with a number and with a flag, a
  // null stream, four bytes that match no format, and a buffer of size zero.
  const std::function<bool()> calls[] = {
      [&] { return p.Read("/nonexistent/a.png", 0); },
      [&] { return p.Read("/nonexistent/a.png", true); },
      [&] { return p.Read(static_cast<TStream*>(nullptr), 0); },
      [&] { return p.Read(bytes, 4, 0); },
      [&] { return p.Read(bytes, 0, 0); },
  };
  for (const auto& call : calls) {
    // Set again before each call, so that an earlier failure does not decide what the next one
    // starts from.
    p.FileType = ioPNG;
    EXPECT_FALSE(call());
    EXPECT_EQ(p.JPEG_Quality, 42);
  }
  // Looks at the last call of the table, so the zero-size buffer must stay the last entry. The
  // missing file below does get as far as clearing the type.
  EXPECT_EQ(p.FileType, ioPNG);  // a zero-size buffer is refused before probing
  EXPECT_FALSE(p.Read("/nonexistent/a.png", 0));
  EXPECT_EQ(p.FileType, ioNone);
}

}  // namespace
}  // namespace varnexa::testing
