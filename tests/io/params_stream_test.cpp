// The parameter stream of a set: what it stores comes back, its header, the
// fields an older stream lacks, and damaged streams that must fail with the
// set left as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "foundation/dictionary.h"
#include "io/dicom_tags.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io_fixture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

class ParamsStream : public IOParamsTest {
protected:
  void SetUp() override {
    IOParamsTest::SetUp();
    registerBuiltinFormats();
  }
  void TearDown() override {
    unregisterBuiltinFormats();
    IOParamsTest::TearDown();
  }
};

std::vector<uint8_t> streamOf(TIOParams& P) {
  TMemoryStream s;
  P.SaveToStream(&s);
  const auto* b = static_cast<const uint8_t*>(s.Memory());
  return std::vector<uint8_t>(b, b + s.Size());
}

void loadBytes(TIOParams& P, const std::vector<uint8_t>& Bytes, bool CheckMagic = true) {
  TMemoryStream s;
  if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  s.SetPosition(0);
  P.LoadFromStream(&s, CheckMagic);
}

// A set with a value other than the default in every group.
void fill(TIOParams& P) {
  P.Dict()->Insert("note", std::string("kept"));
  P.FileName = "C:\\images\\caf\xC3\xA9.tif";
  P.FileType = ioTIFF;
  P.BitsPerSample = 8;
  P.SamplesPerPixel = 3;
  P.Width = 640;
  P.Height = 480;
  P.SetDpiX(300);
  P.SetDpiY(150);
  TRGB* map = P.AllocColorMap(3);
  map[1] = TRGB{1, 2, 3};
  map[2] = TRGB{250, 128, 7};
  P.SetImageIndex(2);
  P.SetImageCount(5);
  P.GetMetaData = true;
  P.TIFF_Compression = ioTIFF_LZW;
  P.TIFF_PhotometInterpret = ioTIFF_CMYK;
  P.TIFF_DocumentName = "document";
  P.TIFF_PageName = "page one";
  P.SetTIFF_Orientation(6);
  P.TIFF_PhotoshopImageResources = {'8', 'B', 'I', 'M', 0, 1};
  P.GIF_Version = "GIF89a";
  P.GIF_TranspColor = TRGB{10, 20, 30};
  P.GIF_Comments()->Add("first comment");
  P.GIF_Comments()->Add("second");
  P.GIF_Action = ioGIF_RestorePrev;
  P.JPEG_Quality = 42;
  P.JPEG_Scale = ioJPEG_QUARTER;
  P.JPEG_CromaSubsampling = ioJPEG_NONE;
  P.J2000_Rate = 0.25;
  P.J2000_Quality = 77.5;
  P.BMP_Version = ioBMP_V5;
  P.ICO_Sizes[3] = ICOSize{48, 48};
  P.ICO_BitCount[15] = 32;
  P.ICO_Format = vxifPNG;
  P.CUR_XHotSpot = 7;
  P.PNG_TextKeys()->Add("Title");
  P.PNG_TextValues()->Add("A title");
  P.PNG_Filter = ioPNG_FILTER_PAETH;
  P.SetDICOM_Compression(vxdcJPEG2000);
  P.DICOM_WindowWidth = 1234.5;
  P.PSD_SelectLayer = "layer 2";
  P.TGA_Author = "author";
  P.TGA_Date = 45000.5;
  P.WriteIPTCField(2, 5, "an IPTC title");
  P.PXM_Comments()->Add("pxm");
  P.AVI_FrameDelayTime = 41.5;
  P.PDF_Title = "pdf title";
  P.PDF_Compression = ioPDF_LZW;
  P.RAW_Gamma = 2.2;
  P.RAW_Highlight = vxRAWHighlightRebuild7;
  P.SetRAW_UserWhiteBalance(3, 1.5);
  P.RAW_ExtraParams = "-q 3";
  P.MEDIAFILE_FrameDelayTime = 33.25;
  P.BMPRAW_DataFormat = dfTextHex;
  P.VXN_Description = "layers \xE2\x9C\x93";
  P.WIC_CodecInfo.Name = "codec";
  P.WIC_CodecInfo.Version = "1.0";
  // Metadata that travels in the TIFF directory.
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = "Maker";
  P.EXIF_Model = "Model 7";
  P.EXIF_Artist = "someone";
}

// Where the file name record starts: after the magic, the version, the
// dictionary and the metadata directory.
std::size_t fileNameOffset(const std::vector<uint8_t>& Saved) {
  const auto at32 = [&Saved](std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, Saved.data() + at, 4);
    return v;
  };
  std::size_t pos = 4 + 15 + 4;
  pos += 4 + 2 * static_cast<std::size_t>(at32(pos));
  pos += 4 + static_cast<std::size_t>(at32(pos));
  return pos;
}

TEST_F(ParamsStream, EveryStoredFieldComesBack) {
  TIOParams source(nullptr);
  fill(source);
  const std::vector<uint8_t> saved = streamOf(source);
  TIOParams target(nullptr);
  loadBytes(target, saved);

  EXPECT_EQ(target.Dict()->GetString("note"), "kept");
  EXPECT_EQ(target.FileName, source.FileName);
  EXPECT_EQ(target.FileType, ioTIFF);
  EXPECT_EQ(target.Width, 640);
  EXPECT_EQ(target.ColorMapCount(), 3);
  EXPECT_EQ(target.ColorMap()[2], (TRGB{250, 128, 7}));
  EXPECT_EQ(target.ImageIndex(), 2);
  EXPECT_EQ(target.ImageCount(), 5);
  EXPECT_EQ(target.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(target.TIFF_PageName, "page one");
  EXPECT_EQ(target.TIFF_Orientation(), 6);
  EXPECT_EQ(target.TIFF_PhotoshopImageResources, source.TIFF_PhotoshopImageResources);
  EXPECT_EQ(target.GIF_TranspColor, (TRGB{10, 20, 30}));
  EXPECT_EQ(target.GIF_Comments()->CommaText(), source.GIF_Comments()->CommaText());
  EXPECT_EQ(target.GIF_Action, ioGIF_RestorePrev);
  EXPECT_EQ(target.JPEG_Scale, ioJPEG_QUARTER);
  EXPECT_EQ(target.J2000_Quality, 77.5);
  EXPECT_EQ(target.ICO_Sizes[3].Width, 48);
  EXPECT_EQ(target.ICO_BitCount[15], 32);
  EXPECT_EQ(target.PNG_TextValues()->Strings(0), "A title");
  EXPECT_EQ(target.DICOM_Compression(), vxdcJPEG2000);
  EXPECT_EQ(target.DICOM_WindowWidth, 1234.5);
  EXPECT_EQ(target.TGA_Date, 45000.5);
  EXPECT_EQ(target.ReadIPTCField(2, 5), "an IPTC title");
  EXPECT_EQ(target.AVI_FrameDelayTime, 41.5);
  EXPECT_EQ(target.RAW_UserWhiteBalance(3), 1.5);
  EXPECT_EQ(target.MEDIAFILE_FrameDelayTime, 33.25);
  EXPECT_EQ(target.VXN_Description, source.VXN_Description);
  EXPECT_EQ(target.WIC_CodecInfo.Version, "1.0");
  EXPECT_TRUE(target.EXIF_HasEXIFData);
  EXPECT_EQ(target.EXIF_Make, "Maker");
  EXPECT_EQ(target.EXIF_Artist, "someone");
  EXPECT_EQ(target.DpiX(), 300);
  EXPECT_EQ(target.DpiY(), 150);
  // Saved once more, the loaded set gives the same stream.
  EXPECT_EQ(streamOf(target), saved);
}

// The stored resolution is taken as it stands, apart from the one the
// metadata directory gives the EXIF group.
TEST_F(ParamsStream, StoredResolutionStaysApartFromTheExifOne) {
  TIOParams source(nullptr);
  source.EXIF_HasEXIFData = true;
  source.SetEXIF_XResolution(72);
  std::vector<uint8_t> saved = streamOf(source);
  const std::size_t fileName = fileNameOffset(saved);
  int32_t nameLength = 0;
  std::memcpy(&nameLength, saved.data() + fileName, 4);
  const std::size_t dpiX = fileName + 4 + static_cast<std::size_t>(nameLength) + 4 + 4 * 4;
  int32_t stored = 0;
  std::memcpy(&stored, saved.data() + dpiX, 4);
  ASSERT_EQ(stored, 72);
  const int32_t dpi = 300;
  std::memcpy(saved.data() + dpiX, &dpi, 4);
  TIOParams target(nullptr);
  loadBytes(target, saved);
  EXPECT_EQ(target.DpiX(), 300);
  EXPECT_EQ(target.EXIF_XResolution(), 72);
}

TEST_F(ParamsStream, BeginsWithTheMagicAndVersion) {
  TIOParams p(nullptr);
  const std::vector<uint8_t> s = streamOf(p);
  const std::string head = std::string("\x0F\0\0\0", 4) + "VXIOPARAMSMAGIC" + std::string("\x5B\0\0\0", 4);
  ASSERT_GE(s.size(), head.size());
  EXPECT_EQ(std::string(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
}

TEST_F(ParamsStream, UnstoredFieldsAreLeftAlone) {
  TIOParams source(nullptr);
  fill(source);
  const std::vector<uint8_t> saved = streamOf(source);
  TIOParams target(nullptr);
  target.NativePixelFormat = true;
  target.JPEG_Scale_Used = 4;
  loadBytes(target, saved);
  EXPECT_TRUE(target.NativePixelFormat);
  EXPECT_EQ(target.JPEG_Scale_Used, 4);
}

TEST_F(ParamsStream, WrongMagicIsRefused) {
  const std::string text =
      "Invalid TIOParams stream. You cannot use TIOParams.LoadFromStream or LoadFromFile to load parameters from "
      "image files.";
  TIOParams p(nullptr);
  std::vector<uint8_t> other = {5, 0, 0, 0, 'H', 'E', 'L', 'L', 'O', 91, 0, 0, 0};
  EXPECT_TRUE(raises<EVXException>([&] { loadBytes(p, other); }, text));
  // A file of another kind: its first four bytes make no sensible length.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_TRUE(raises<EVXException>([&] { loadBytes(p, png); }, text));
}

TEST_F(ParamsStream, WithoutMagicTheStreamStartsAtTheVersion) {
  TIOParams source(nullptr);
  fill(source);
  std::vector<uint8_t> saved = streamOf(source);
  saved.erase(saved.begin(), saved.begin() + 4 + 15);
  TIOParams target(nullptr);
  loadBytes(target, saved, false);
  EXPECT_EQ(target.TIFF_PageName, "page one");
}

// A version 0 stream, written field by field: only the oldest items, with
// the two numbers version 0 kept where the icon and cursor indexes are now.
TEST_F(ParamsStream, OldestVersionReadsOnlyItsItems) {
  TMemoryStream s;
  const auto i32 = [&s](int32_t v) { s.WriteValue<int32_t>(v); };
  const auto u8 = [&s](uint8_t v) { s.WriteValue<uint8_t>(v); };
  const auto astr = [&s, &i32](const std::string& t) {
    i32(static_cast<int32_t>(t.size()));
    s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
  };
  astr("VXIOPARAMSMAGIC");
  i32(0);
  astr("old.gif");
  u8(static_cast<uint8_t>(ioGIF));
  for (int32_t v : {8, 1, 32, 16, 96, 96}) i32(v);
  i32(0);                                  // colour map
  u8(ioTIFF_PACKBITS), i32(1), u8(ioTIFF_RGB), i32(1);
  i32(0), i32(0);                          // TIFF position
  astr(""), astr(""), astr("");            // TIFF texts
  i32(0), i32(0);                          // page number, count
  astr("GIF87a");
  for (int32_t v : {0, 3, 4, 10}) i32(v);  // GIF index, position, delay
  u8(1), u8(9), u8(8), u8(7), u8(0);       // transparency, colour, interlaced
  i32(32), i32(16);
  u8(0), u8(0), u8(0), i32(0);             // background, ratio
  u8(ioJPEG_GRAYLEV), i32(60), u8(ioJPEG_IFAST), u8(1), i32(0), u8(0);
  i32(5), u8(ioPCX_RLE), u8(ioBMP_BM), u8(ioBMP_RLE);
  i32(11), i32(12);                        // version 0's icon numbers
  i32(13), i32(14);                        // and cursor numbers
  u8(1), u8(1), u8(2), u8(3), u8(ioPNG_FILTER_UP), i32(6);

  TIOParams p(nullptr);
  p.AVI_FrameDelayTime = 99;
  p.CUR_XHotSpot = 5;
  p.PSD_SelectLayer = "kept";
  s.SetPosition(0);
  p.LoadFromStream(&s, true);
  EXPECT_EQ(p.FileName, "old.gif");
  EXPECT_EQ(p.FileType, ioGIF);
  EXPECT_EQ(p.TIFF_Compression, ioTIFF_PACKBITS);
  EXPECT_EQ(p.GIF_Version, "GIF87a");
  EXPECT_EQ(p.GIF_DelayTime, 10);
  EXPECT_EQ(p.GIF_TranspColor, (TRGB{9, 8, 7}));
  EXPECT_EQ(p.JPEG_Quality, 60);
  EXPECT_EQ(p.PCX_Version, 5);
  EXPECT_EQ(p.ICO_ImageIndex(), 0);
  EXPECT_EQ(p.CUR_XHotSpot, 0);
  EXPECT_EQ(p.PNG_Background, (TRGB{1, 2, 3}));
  EXPECT_EQ(p.PNG_Compression, 6);
  // Items of later versions keep their values.
  EXPECT_EQ(p.AVI_FrameDelayTime, 99);
  EXPECT_EQ(p.PSD_SelectLayer, "kept");
  EXPECT_EQ(s.Position(), s.Size());
}

// A version 44 stream, written item by item: the items of later versions
// are absent, and the two frame delays are whole milliseconds.
TEST_F(ParamsStream, Version44ReadsItsItemsAndMillisecondDelays) {
  TMemoryStream s;
  const auto i32 = [&s](int32_t v) { s.WriteValue<int32_t>(v); };
  const auto u8 = [&s](uint8_t v) { s.WriteValue<uint8_t>(v); };
  const auto f64 = [&s](double v) { s.WriteValue<double>(v); };
  const auto zeros = [&s](int n) {
    for (int k = 0; k < n; ++k) s.WriteValue<uint8_t>(0);
  };
  const auto astr = [&s, &i32](const std::string& t) {
    i32(static_cast<int32_t>(t.size()));
    s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
  };
  astr("VXIOPARAMSMAGIC");
  i32(44);
  i32(0);                                   // metadata directory (from 43)
  astr("v44.avi");
  i32(ioAVI);
  zeros(6 * 4 + 4);                         // sizes, resolutions, colour map
  i32(3), i32(9);                           // image index and count (25)
  u8(0), u8(1), u8(1);                      // thumbnail (25), orientation (38), resource (44)
  zeros(10 + 2 * 4);                        // TIFF compression .. planar, position
  astr(""), astr(""), astr("");             // TIFF texts
  zeros(4 * 4);                             // page number, count; image count (4); orientation (6)
  i32(0), u8(0), i32(0), i32(0), i32(0);    // JPEG quality (10), colour space (16), fill (26), zip (30), sub (31)
  u8(0), i32(0);                            // byte order (32), tile (40)
  astr("GIF89a");
  zeros(4 * 4 + 5 + 2 * 4 + 7 + 4);         // GIF fields to the image count (4)
  i32(0);                                   // comments (9)
  u8(0);                                    // action (12)
  zeros(12), u8(0);                         // JPEG; scale (1)
  TVXMarkerList().SaveToStream(&s);         // markers (4)
  zeros(2 * 4 + 2 + 1);                     // original size (7), (20), subsampling (39)
  zeros(10);                                // JPEG 2000 (8)
  zeros(7), u8(0);                          // PCX, BMP; transparency (28)
  i32(0), zeros(3), zeros(192);             // icon index, background (3), sizes (11)
  zeros(12), zeros(3);                      // cursor; background (3)
  zeros(9), i32(0), i32(0);                 // PNG; text keys and values (23)
  TVXDicomTags().SaveToStream(&s);          // DICOM tags (37)
  u8(1), u8(0), u8(0);                      // PSD (27, 34, 36)
  f64(0.5), u8(1);                          // HD Photo (41)
  zeros(2 * 4 + 1), astr(""), astr("a"), f64(0), astr(""), zeros(3), f64(1), f64(2.2), u8(0);  // TGA (3)
  TVXIPTCInfoList().SaveToStream(&s);       // IPTC (4)
  i32(0);                                   // PXM comments (5)
  i32(12), i32(40);                         // AVI frames and delay in milliseconds (6)
  zeros(2 * 4 + 1), astr("ps");             // PostScript (14)
  zeros(2 * 4 + 1);                         // PDF paper (14), compression (14)
  for (int k = 0; k < 6; ++k) astr("");     // PDF texts (15)
  i32(0);                                   // DCX index (18)
  i32(0), i32(0), i32(0);                   // colour profiles (17, 33)
  u8(0), f64(2.4), f64(1.0), f64(1), f64(1);  // RAW (18)
  zeros(4), astr("cam"), u8(0), u8(0), astr("-x");  // RAW (18, 22, 35)
  i32(12), i32(25);                         // media frames and delay in milliseconds (21)
  zeros(10), u8(dfTextDecimal);             // raw BMP (23, 42)

  TIOParams p(nullptr);
  p.TIFF_NewSubfileType = 7;
  p.GetMetaData = true;
  p.PSD_SelectLayer = "kept";
  p.RAW_GammaToeSlope = 4.5;
  p.VXN_Description = "kept";
  s.SetPosition(0);
  p.LoadFromStream(&s, true);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(p.FileName, "v44.avi");
  EXPECT_TRUE(p.IsResource);
  EXPECT_EQ(p.AVI_FrameDelayTime, 40.0);
  EXPECT_EQ(p.MEDIAFILE_FrameDelayTime, 25.0);
  EXPECT_EQ(p.ImageCount(), 12);
  EXPECT_EQ(p.HDP_ImageQuality, 0.5);
  EXPECT_EQ(p.TGA_Author, "a");
  EXPECT_EQ(p.PS_Title, "ps");
  EXPECT_EQ(p.RAW_Camera, "cam");
  EXPECT_EQ(p.RAW_ExtraParams, "-x");
  EXPECT_EQ(p.BMPRAW_DataFormat, dfTextDecimal);
  // Items of later versions keep their values.
  EXPECT_EQ(p.TIFF_NewSubfileType, 7);
  EXPECT_TRUE(p.GetMetaData);
  EXPECT_EQ(p.PSD_SelectLayer, "kept");
  EXPECT_EQ(p.RAW_GammaToeSlope, 4.5);
  EXPECT_EQ(p.VXN_Description, "kept");
}

// Cut anywhere, the stream fails and the set keeps every value.
TEST_F(ParamsStream, TruncatedStreamLeavesTheSetUnchanged) {
  TIOParams source(nullptr);
  fill(source);
  const std::vector<uint8_t> saved = streamOf(source);
  TIOParams target(nullptr);
  target.TIFF_PageName = "before";
  target.SetDpiX(33);
  const std::vector<uint8_t> before = streamOf(target);
  for (std::size_t cut = 0; cut < saved.size(); cut += 1 + cut / 64) {
    const std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_THROW(loadBytes(target, part), EVXException) << "cut at " << cut;
    ASSERT_EQ(streamOf(target), before) << "cut at " << cut;
  }
}

// Hostile values at known places of a valid stream.
TEST_F(ParamsStream, MalformedFieldsFailWithTheirReason) {
  TIOParams source(nullptr);
  const std::vector<uint8_t> saved = streamOf(source);
  const auto at32 = [&saved](std::size_t at) {
    int32_t v = 0;
    std::memcpy(&v, saved.data() + at, 4);
    return v;
  };
  const std::size_t fileName = fileNameOffset(saved);
  const std::size_t colourCount = fileName + 4 + static_cast<std::size_t>(at32(fileName)) + 4 + 6 * 4;
  const std::size_t tiffCompression = colourCount + 4 + 2 * 4 + 4;

  struct Case {
    const char* name;
    std::size_t at;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"negative file name length", fileName, {0xFF, 0xFF, 0xFF, 0xFF}, "negative length"},
      {"file name longer than the stream", fileName, {0xFF, 0xFF, 0xFF, 0x7F}, "bytes but"},
      {"huge colour map", colourCount, {0x00, 0x00, 0x00, 0x10}, "colour map count"},
      {"colour map past the end", colourCount, {0x00, 0x00, 0x01, 0x00}, "the colour map needs"},
      {"compression ordinal out of range", tiffCompression, {200}, "TIFF_Compression"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = saved;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    TIOParams target(nullptr);
    target.GIF_Version = "unchanged";
    EXPECT_TRUE(raisesContaining<EVXException>([&] { loadBytes(target, bad); }, c.reason)) << c.name;
    EXPECT_EQ(target.GIF_Version, "unchanged") << c.name;
  }
}

// Every enumeration a key sets: each value it names travels through the
// stream, and a number that names none is refused by the key, so that the
// set it belongs to stays readable.
TEST_F(ParamsStream, EnumerationKeysSetOnlyWhatTheStreamReads) {
  struct Key {
    const char* name;
    int last;
  };
  const Key keys[] = {
      {"TIFF_BYTEORDER", 1},       {"J2000_COLORSPACE", 2},      {"J2000_SCALABLEBY", 1},
      {"JPEG_DCTMETHOD", 2},       {"JPEG_CROMASUBSAMPLING", 2}, {"PCX_COMPRESSION", 1},
      {"BMP_COMPRESSION", 1},      {"BMPRAW_CHANNELORDER", 1},   {"BMPRAW_PLANES", 1},
      {"BMPRAW_DATAFORMAT", 2},    {"TIFF_COMPRESSION", 11},     {"TIFF_PHOTOMETINTEPRET", 7},
      {"TIFF_JPEGCOLORSPACE", 4},  {"JPEG_COLORSPACE", 4},       {"JPEG_SCALE", 4},
      {"BMP_VERSION", 5},          {"PNG_FILTER", 5},            {"PS_COMPRESSION", 3},
      {"PDF_COMPRESSION", 5},      {"RAW_OUTPUTCOLORSPACE", 5},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    for (int v = 0; v <= k.last; ++v) {
      TIOParams source(nullptr);
      source.SetProperty(k.name, std::to_string(v));
      ASSERT_EQ(source.GetProperty(k.name), std::to_string(v));
      TIOParams target(nullptr);
      ASSERT_NO_THROW(loadBytes(target, streamOf(source)));
      EXPECT_EQ(target.GetProperty(k.name), std::to_string(v));
    }
    for (const char* bad : {"-1", "256", "-256", "1000"}) {
      TIOParams source(nullptr);
      source.SetProperty(k.name, std::to_string(k.last));
      source.SetProperty(k.name, std::to_string(k.last + 1));
      source.SetProperty(k.name, bad);
      EXPECT_EQ(source.GetProperty(k.name), std::to_string(k.last)) << bad;
      TIOParams target(nullptr);
      EXPECT_NO_THROW(loadBytes(target, streamOf(source))) << bad;
      EXPECT_EQ(target.GetProperty(k.name), std::to_string(k.last)) << bad;
    }
  }
}

// Positions are stored as degrees, minutes and seconds: whole numbers and
// simple fractions of them come back exactly, other values to well below a
// millimetre on the ground.
TEST_F(ParamsStream, GpsPositionsComeBackExactly) {
  struct Position {
    double latitude, longitude;
    bool exact;
  };
  const Position positions[] = {
      {-33.5, 151.25, true},   {0.5, -0.75, true},           {-45, 10.125, true},
      {-12.0125, 179.99, false}, {48.858370, 2.294481, false}, {-0.000001, 0.000123, false},
  };
  for (const Position& p : positions) {
    SCOPED_TRACE(std::to_string(p.latitude) + ", " + std::to_string(p.longitude));
    TIOParams source(nullptr);
    source.EXIF_HasEXIFData = true;
    source.SetEXIF_GPSLatitude(p.latitude);
    source.SetEXIF_GPSLongitude(p.longitude);
    TIOParams target(nullptr);
    loadBytes(target, streamOf(source));
    if (p.exact) {
      EXPECT_EQ(target.EXIF_GPSLatitude(), p.latitude);
      EXPECT_EQ(target.EXIF_GPSLongitude(), p.longitude);
    } else {
      EXPECT_NEAR(target.EXIF_GPSLatitude(), p.latitude, 1e-9);
      EXPECT_NEAR(target.EXIF_GPSLongitude(), p.longitude, 1e-9);
    }
    EXPECT_EQ(target.EXIF_GPSLatitudeRef, source.EXIF_GPSLatitudeRef);
    if (source.EXIF_GPSLatitudeSeconds == 0) {
      EXPECT_EQ(target.EXIF_GPSLatitudeSeconds, 0.0);
    }
  }
}

TEST_F(ParamsStream, FileRoundTrip) {
  TempFolder dir;
  const std::string path = dir.path("params.bin");
  TIOParams source(nullptr);
  fill(source);
  source.SaveToFile(path);
  TIOParams target(nullptr);
  target.LoadFromFile(path);
  EXPECT_EQ(target.PDF_Title, "pdf title");
}

}  // namespace
}  // namespace varnexa::testing
