// EXIF blocks, XMP markers, orientation and the colour-table routines.
//
// Blocks are cross-checked with exiftool in both directions. The thumbnail
// travels through the registered JPEG codec; here a stand-in codec (raw pixels between JPEG start and end
// markers) takes its place, and stand-in geometry engines take the
// processing module's, so that this program needs neither.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "foundation/vxsettings.h"
#include "foundation/typed_lists.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/exif_block.h"
#include "io/io_params.h"
#include "io/tiff_tags_handler.h"
#include "io/xmp_orientation.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// ---- helpers ------------------------------------------------------------------------------

using testing::ErrorOutput;
using testing::readFile;
using testing::runProgram;
using testing::writeFile;

// The raw text of "Key": value in exiftool's JSON (strings without quotes);
// empty when absent.
std::string jsonValue(const std::string& Json, const std::string& Key) {
  // The needle includes both quotes, the colon and the space, so asking for Make cannot stop at
  // LensMake. The first match in the text wins, and nothing is unescaped, so expected texts must
  // hold no quotes or backslashes.
  const std::string needle = "\"" + Key + "\": ";
  const size_t at = Json.find(needle);
  if (at == std::string::npos) return "";
  size_t start = at + needle.size();
  if (Json[start] == '"') {
    const size_t end = Json.find('"', start + 1);
    return Json.substr(start + 1, end - start - 1);
  }
  // Numbers and other bare values end at the comma or line break behind them. From "ISO": 400,
  // this gives 400. If neither follows, find_first_of returns npos and substr runs to the end of
  // the text.
  const size_t end = Json.find_first_of(",\n", start);
  return Json.substr(start, end - start);
}

// A vx24RGB image whose pixel (x, y) is (x, y, 7) in red, green, blue.
std::unique_ptr<TVXBitmap> coordinateImage(int32_t Width, int32_t Height) {
  // Each pixel records where it started, so a test can tell after a flip or turn which source
  // pixel arrived at a position. Coordinates are cut to eight bits, so they are unique only up to
  // 256 in either direction. The check is EXPECT_TRUE because the ASSERT macros return void and
  // cannot be used in a function with a result.
  auto bmp = std::make_unique<TVXBitmap>();
  bmp->SetLocation(vxMemory);
  EXPECT_TRUE(bmp->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      // Bytes within a pixel run blue, green, red. The constant 7 goes in the blue byte, which
      // pixelAt leaves out.
      row[3 * x] = 7;
      row[3 * x + 1] = static_cast<uint8_t>(y);
      row[3 * x + 2] = static_cast<uint8_t>(x);
    }
  }
  return bmp;
}

// Source coordinates of the pixel shown at (x, y): packed as x * 256 + y.
int32_t pixelAt(TVXBitmap& Bmp, int32_t x, int32_t y) {
  // Red holds x and green holds y, so an untouched image gives 5 * 256 + 3 = 1283 at (5, 3). Works
  // for vx24RGB images only, since it steps three bytes a pixel.
  const auto* row = static_cast<const uint8_t*>(Bmp.ScanLine(y));
  return row[3 * x + 2] * 256 + row[3 * x + 1];
}

// ---- stand-in JPEG codec: FF D8, width and height (16-bit), BGR rows, FF D9 ----

void fakeWriteJPEG(TStream* Stream, TVXBitmap* Bitmap, TIOParams&, TProgressRec& Progress) {
  // Refusal is reported through the abort flag alone and leaves the stream unwritten. Bitmap may
  // be null here, so that test has to come first.
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->GetPixelFormat() != vx24RGB) {
    *Progress.Aborting = true;
    return;
  }
  std::vector<uint8_t> out{0xFF, 0xD8};
  const int32_t w = Bitmap->GetWidth();
  const int32_t h = Bitmap->GetHeight();
  // Both sizes go out low byte first, matching how fakeReadJPEG puts them together. A width of 16
  // becomes 10 00 in hex. Sizes above 65535 would lose their upper bits.
  for (int32_t v : {w, h}) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
    // Copies just the 3 * w pixel bytes, leaving out whatever padding the scan line has. The
    // result is therefore 8 + 3 * w * h bytes long, 584 for a 16 x 12 image, and the same image
    // gives the same bytes each time, which the thumbnail test relies on.
    out.insert(out.end(), row, row + 3 * w);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  Stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// The unnamed parameters keep the shape of the reader's full argument list and are ignored. The
// result is the number of complete rows read; failure is told by the abort flag, since 0 is also
// what a parameters-only call returns.
int32_t fakeReadJPEG(TStream* Stream, TStream*, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                     bool ParamsOnly, bool, bool, bool, bool, bool, int32_t, bool) {
  uint8_t head[6];
  if (Stream->Read(head, 6) != 6 || head[0] != 0xFF || head[1] != 0xD8) {
    *Progress.Aborting = true;
    return 0;
  }
  const int32_t w = head[2] | (head[3] << 8);
  const int32_t h = head[4] | (head[5] << 8);
  // The sizes are stored before the ParamsOnly exit so that a caller asking just for parameters
  // still gets them without a bitmap being allocated.
  IOParams.Width = w;
  IOParams.Height = h;
  if (ParamsOnly) return 0;
  if (!Bitmap->Allocate(w, h, vx24RGB)) {
    *Progress.Aborting = true;
    return 0;
  }
  // Rows are read straight into the scan lines. A short read stops at the first incomplete row and
  // returns its index, which equals the number of whole rows before it. The closing marker is left
  // unread in the stream.
  for (int32_t y = 0; y < h; ++y)
    if (Stream->Read(Bitmap->ScanLine(y), 3 * w) != 3 * w) {
      *Progress.Aborting = true;
      return y;
    }
  return h;
}

// ---- stand-in geometry engines for vx24RGB: exact flips and quarter turns ----

void fakeFlip(TVXBitmap* Bmp, TFlipDir Dir) {
  const int32_t w = Bmp->GetWidth();
  const int32_t h = Bmp->GetHeight();
  // The flip needs an untouched source, because rows and pixels are written in place and would
  // otherwise be read after being replaced. The coordinate pattern is merely a way to get a
  // bitmap; AssignImage replaces it at once.
  auto copy = coordinateImage(w, h);
  copy->AssignImage(Bmp);
  for (int32_t y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(copy->ScanLine(Dir == fdVertical ? h - 1 - y : y));
    auto* dst = static_cast<uint8_t*>(Bmp->ScanLine(y));
    // One direction reverses rows, the other reverses columns within a row. In a row three pixels
    // wide, fdHorizontal fills x = 0 from x = 2, while x = 1 stays where it is.
    for (int32_t x = 0; x < w; ++x) std::memcpy(dst + 3 * x, src + 3 * (Dir == fdHorizontal ? w - 1 - x : x), 3);
  }
}

// Positive angles turn counter-clockwise.
void fakeQuarterTurn(TVXBitmap* Bmp, double Angle) {
  // The old sizes and pixels must be taken before Allocate, which gives the bitmap its new h x w
  // shape. From there on w and h still mean the size before the turn, so the loops run over w rows
  // of h pixels.
  const int32_t w = Bmp->GetWidth();
  const int32_t h = Bmp->GetHeight();
  auto src = coordinateImage(w, h);
  src->AssignImage(Bmp);
  ASSERT_TRUE(Bmp->Allocate(h, w, vx24RGB));
  for (int32_t y = 0; y < w; ++y) {
    auto* dst = static_cast<uint8_t*>(Bmp->ScanLine(y));
    for (int32_t x = 0; x < h; ++x) {
      // Only the sign of the angle counts, so this stands for turns of 90 degrees and no others.
      // For a 3 x 2 image a positive angle fills (0, 0) from (2, 0), the top right corner, and a
      // negative one fills it from (0, 1), the bottom left corner.
      const int32_t sx = Angle > 0 ? w - 1 - y : y;
      const int32_t sy = Angle > 0 ? x : h - 1 - x;
      std::memcpy(dst + 3 * x, static_cast<const uint8_t*>(src->ScanLine(sy)) + 3 * sx, 3);
    }
  }
}

class ExifBlockTest : public ::testing::Test {
protected:
  void SetUp() override {
    fSavedCodecs = varnexa::detail::registeredCodecs();
    fSavedGeometry = geometryServices();
    varnexa::detail::registerCodec({.fileType = ioJPEG,
                           .name = "JPEG",
                           .load =
                               [](varnexa::detail::CodecLoad& L) {
                                 (void)fakeReadJPEG(&L.stream, nullptr, &L.bitmap, L.params, L.progress, L.paramsOnly,
                                                    false, L.metadata, false, true, L.metadata, -1, false);
                               },
                           .save = [](varnexa::detail::CodecSave& S) {
                             fakeWriteJPEG(&S.stream, &S.bitmap, S.params, S.progress);
                           }});
    GeometryServices geometry;
    geometry.FlipBitmap = fakeFlip;
    // Background colour, quality switch and callbacks are ignored, since an exact quarter turn
    // exposes no new corners to fill. RotateNearest gets the same function, so it makes no
    // difference which of the two engines the orientation code picks.
    geometry.RotateFast = [](TVXBitmap* Bmp, bool, TObject*, double Angle, TRGB, const TVXProgressEvent&) {
      fakeQuarterTurn(Bmp, Angle);
    };
    geometry.RotateNearest = [](TVXBitmap* Bmp, TColor, TObject*, double Angle, const TVXProgressEvent&) {
      fakeQuarterTurn(Bmp, Angle);
    };
    // The images here have no alpha channel to turn.
    geometry.RotateFast8Bit = [](TVXBitmap*, bool, uint8_t, double, const TVXProgressEvent&, TObject*) {};
    installGeometryServices(geometry);
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/exif_block_test_XXXXXX";
    fDir = ::mkdtemp(pattern);
  }
  void TearDown() override {
    varnexa::detail::restoreCodecs(fSavedCodecs);
    installGeometryServices(fSavedGeometry);
    // With an error code, remove_all reports trouble without throwing, so a leftover file cannot
    // turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }
  fs::path path(const std::string& Name) const { return fs::path(fDir) / Name; }

  // exiftool -j -n of Bytes written as a file of the given extension.
  std::string exiftoolJson(const std::vector<uint8_t>& Bytes, const std::string& Name) {
    // The -n switch turns off exiftool's conversion to words, so Orientation comes back as 6 and
    // not as a description of the turn. Bytes must start with the TIFF header, so blocks built
    // with the Exif prefix need their first six bytes dropped.
    writeFile(path(Name), Bytes);
    std::string out;
    // Only the JSON: exiftool's warnings go to the test's own error output.
    EXPECT_TRUE(runProgram({"exiftool", "-j", "-n", path(Name).string()}, &out, ErrorOutput::Shown)) << out;
    return out;
  }

  std::string fDir;

private:
  std::vector<varnexa::detail::CodecDescriptor> fSavedCodecs;
  GeometryServices fSavedGeometry;
};

// A set with every field of the group away from its unset value.
void fillEveryField(TIOParams& P) {
  // The values are chosen to stress the encoding: negative and fractional reals, texts outside
  // ASCII, lists filled in part. A field added to the group needs a line here and one in
  // expectSameEXIF, or the round trip tests will not notice when it gets lost.
  P.EXIF_HasEXIFData = true;
  P.EXIF_ImageDescription = "A long description";
  P.EXIF_Make = "Makerco";
  P.EXIF_Model = "Model 5000 é";
  // Orientation 1 means upright, so a set filled here asks for no turn. Tests that want one
  // override it afterwards.
  P.SetEXIF_Orientation(1);
  P.SetEXIF_XResolution(300);
  P.SetEXIF_YResolution(150.5);
  P.EXIF_ResolutionUnit = 2;
  P.EXIF_Software = "Shop 1.0";
  P.EXIF_Artist = "Ann Artist";
  P.EXIF_DateTime = "2021:03:04 05:06:07";
  P.SetEXIF_WhitePoint(0, 0.3127);
  P.SetEXIF_WhitePoint(1, 0.329);
  // Gives 0.1 to 0.6. Values like 0.3 have no exact binary form and pass through a fraction on the
  // way, which is why the comparison allows a small difference.
  for (int32_t i = 0; i < 6; ++i) P.SetEXIF_PrimaryChromaticities(i, 0.1 * (i + 1));
  for (int32_t i = 0; i < 3; ++i) P.SetEXIF_YCbCrCoefficients(i, 0.25 * (i + 1));
  P.EXIF_YCbCrPositioning = 2;
  for (int32_t i = 0; i < 6; ++i) P.SetEXIF_ReferenceBlackWhite(i, 16.0 * i);
  P.EXIF_Copyright = "(c) Nobody";
  P.SetEXIF_ExposureTime(0.004);
  P.SetEXIF_FNumber(2.8);
  P.SetEXIF_ExposureProgram(2);
  // Fills two of the six entries that expectSameEXIF compares, so the round trip also shows that a
  // list filled in part gains no extra values.
  P.SetEXIF_ISOSpeedRatings(0, 400);
  P.SetEXIF_ISOSpeedRatings(1, 800);
  P.EXIF_ExifVersion = "0230";
  P.EXIF_DateTimeOriginal = "2020:01:02 03:04:05";
  P.EXIF_DateTimeDigitized = "2020:01:02 03:04:06";
  P.SetEXIF_CompressedBitsPerPixel(4);
  P.SetEXIF_ShutterSpeedValue(-1.5);
  P.SetEXIF_ApertureValue(4);
  // Negative brightness is a valid reading, so this field cannot use -1 for unset as EXIF_FNumber
  // does; its unset value is -1000, as the test of unset fields checks.
  P.SetEXIF_BrightnessValue(-2.25);
  P.SetEXIF_ExposureBiasValue(-0.5);
  P.SetEXIF_MaxApertureValue(2.5);
  P.SetEXIF_SubjectDistance(12.5);
  P.SetEXIF_MeteringMode(5);
  P.SetEXIF_LightSource(4);
  P.SetEXIF_Flash(16);
  P.SetEXIF_FocalLength(35);
  P.EXIF_SubsecTime = "12";
  P.EXIF_SubsecTimeOriginal = "34";
  P.EXIF_SubsecTimeDigitized = "56";
  P.EXIF_FlashPixVersion = "0100";
  P.SetEXIF_ColorSpace(1);
  P.SetEXIF_ExifImageWidth(4000);
  P.SetEXIF_ExifImageHeight(3000);
  P.EXIF_RelatedSoundFile = "SND00001.WAV";
  P.SetEXIF_FocalPlaneXResolution(5000.5);
  P.SetEXIF_FocalPlaneYResolution(5001.5);
  P.SetEXIF_FocalPlaneResolutionUnit(3);
  P.SetEXIF_ExposureIndex(100);
  P.SetEXIF_SensingMethod(2);
  P.SetEXIF_FileSource(3);
  P.SetEXIF_SceneType(1);
  // Holds characters outside Latin-1 as well as inside it, so the comment survives only if it is
  // stored as Unicode text. A one-byte encoding would lose the last two characters.
  P.EXIF_UserComment = "Grüße – 日本";
  // The character code is a fixed field of eight bytes. The explicit length keeps the closing
  // zero, which would be cut off if the string were built from the literal alone.
  P.EXIF_UserCommentCode = std::string("UNICODE\0", 8);
  P.EXIF_XPRating = 4;
  P.EXIF_XPTitle = "Title ü";
  P.EXIF_XPComment = "C";
  P.EXIF_XPAuthor = "Author";
  P.EXIF_XPKeywords = "a;b";
  P.EXIF_XPSubject = "Subject";
  P.EXIF_ExposureMode = 1;
  P.EXIF_WhiteBalance = 1;
  P.EXIF_DigitalZoomRatio = 1.5;
  P.EXIF_FocalLengthIn35mmFilm = 50;
  P.EXIF_SceneCaptureType = 2;
  P.EXIF_GainControl = 1;
  P.EXIF_Contrast = 2;
  P.EXIF_Saturation = 1;
  P.EXIF_Sharpness = 2;
  P.EXIF_SubjectDistanceRange = 3;
  P.EXIF_ImageUniqueID = "0123456789abcdef";
  // The setter takes signed decimal degrees, while the block stores degrees, minutes, seconds and
  // a hemisphere letter. -33.5125 is 33 degrees, 30 minutes and 45 seconds south, and 151.25 is
  // 151 degrees and 15 minutes east.
  P.SetEXIF_GPSLatitude(-33.5125);
  P.SetEXIF_GPSLongitude(151.25);
  // Reference 1 means below sea level. The altitude itself stays positive here, and exiftool joins
  // the two into -12.5.
  P.EXIF_GPSAltitudeRef = "1";
  P.EXIF_GPSAltitude = 12.5;
  P.EXIF_GPSTimeStampHour = 13;
  P.EXIF_GPSTimeStampMinute = 14;
  P.EXIF_GPSTimeStampSecond = 15.5;
  P.EXIF_GPSSatellites = "5";
  P.EXIF_GPSStatus = "A";
  P.EXIF_GPSMeasureMode = "3";
  P.EXIF_GPSDOP = 1.25;
  P.EXIF_GPSSpeedRef = "K";
  P.EXIF_GPSSpeed = 88;
  P.EXIF_GPSTrackRef = "T";
  P.EXIF_GPSTrack = 45.5;
  P.EXIF_GPSImgDirectionRef = "M";
  P.EXIF_GPSImgDirection = 270.25;
  P.EXIF_GPSMapDatum = "WGS-84";
  P.EXIF_GPSDestLatitudeRef = "N";
  P.EXIF_GPSDestLatitudeDegrees = 10;
  P.EXIF_GPSDestLatitudeMinutes = 20;
  P.EXIF_GPSDestLatitudeSeconds = 30.5;
  P.EXIF_GPSDestLongitudeRef = "W";
  P.EXIF_GPSDestLongitudeDegrees = 40;
  P.EXIF_GPSDestLongitudeMinutes = 50;
  P.EXIF_GPSDestLongitudeSeconds = 0.25;
  P.EXIF_GPSDestBearingRef = "T";
  P.EXIF_GPSDestBearing = 90.5;
  P.EXIF_GPSDestDistanceRef = "K";
  P.EXIF_GPSDestDistance = 3.75;
  P.EXIF_GPSDateStamp = "2020:01:02";
  P.EXIF_InteropIndex = "R98";
  P.EXIF_InteropVersion = "0100";
  P.EXIF_CameraOwnerName = "Owner";
  P.EXIF_BodySerialNumber = "SN123";
  P.EXIF_LensMake = "Lensco";
  P.EXIF_LensModel = "Zoom 24-70";
  P.EXIF_LensSerialNumber = "LSN9";
  P.EXIF_Gamma = 2.2;
  for (int32_t i = 0; i < 4; ++i) P.SetEXIF_SubjectArea(i, 100 + i);
  P.EXIF_SubjectLocationX = 640;
  P.EXIF_SubjectLocationY = 480;
}

// Every field of the group of A equals B's (reals to the rationals' precision).
void expectSameEXIF(TIOParams& A, TIOParams& B) {
// The three macros cover exact comparison, numeric fields and numeric getters. Each prints the
// field's name on failure, since a plain line number would say little in a list this long. They
// are undefined at the end of the function so that the short names do not spread.
#define SAME_TEXT(f) EXPECT_EQ(A.f, B.f) << #f
#define SAME_NUM(f) EXPECT_NEAR(A.f, B.f, 1e-6) << #f
#define SAME_GET(f) EXPECT_NEAR(A.f(), B.f(), 1e-6) << #f
  SAME_TEXT(EXIF_HasEXIFData);
  SAME_TEXT(EXIF_ImageDescription);
  SAME_TEXT(EXIF_Make);
  SAME_TEXT(EXIF_Model);
  SAME_GET(EXIF_Orientation);
  SAME_GET(EXIF_XResolution);
  SAME_GET(EXIF_YResolution);
  SAME_NUM(EXIF_ResolutionUnit);
  SAME_TEXT(EXIF_Software);
  SAME_TEXT(EXIF_Artist);
  SAME_TEXT(EXIF_DateTime);
  // One loop serves lists of different lengths, so it also asks for indices beyond the entries
  // that were filled, such as white point 2 to 5. Both sets must give the same answer there too.
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(A.EXIF_WhitePoint(i), B.EXIF_WhitePoint(i), 1e-6) << i;
    EXPECT_NEAR(A.EXIF_PrimaryChromaticities(i), B.EXIF_PrimaryChromaticities(i), 1e-6) << i;
    EXPECT_NEAR(A.EXIF_YCbCrCoefficients(i), B.EXIF_YCbCrCoefficients(i), 1e-6) << i;
    EXPECT_NEAR(A.EXIF_ReferenceBlackWhite(i), B.EXIF_ReferenceBlackWhite(i), 1e-6) << i;
    EXPECT_EQ(A.EXIF_ISOSpeedRatings(i), B.EXIF_ISOSpeedRatings(i)) << i;
    EXPECT_EQ(A.EXIF_SubjectArea(i), B.EXIF_SubjectArea(i)) << i;
  }
  SAME_NUM(EXIF_YCbCrPositioning);
  SAME_TEXT(EXIF_Copyright);
  SAME_GET(EXIF_ExposureTime);
  SAME_GET(EXIF_FNumber);
  SAME_GET(EXIF_ExposureProgram);
  SAME_TEXT(EXIF_ExifVersion);
  SAME_TEXT(EXIF_DateTimeOriginal);
  SAME_TEXT(EXIF_DateTimeDigitized);
  SAME_GET(EXIF_CompressedBitsPerPixel);
  SAME_GET(EXIF_ShutterSpeedValue);
  SAME_GET(EXIF_ApertureValue);
  SAME_GET(EXIF_BrightnessValue);
  SAME_GET(EXIF_ExposureBiasValue);
  SAME_GET(EXIF_MaxApertureValue);
  SAME_GET(EXIF_SubjectDistance);
  SAME_GET(EXIF_MeteringMode);
  SAME_GET(EXIF_LightSource);
  SAME_GET(EXIF_Flash);
  SAME_GET(EXIF_FocalLength);
  SAME_TEXT(EXIF_SubsecTime);
  SAME_TEXT(EXIF_SubsecTimeOriginal);
  SAME_TEXT(EXIF_SubsecTimeDigitized);
  SAME_TEXT(EXIF_FlashPixVersion);
  SAME_GET(EXIF_ColorSpace);
  SAME_GET(EXIF_ExifImageWidth);
  SAME_GET(EXIF_ExifImageHeight);
  SAME_TEXT(EXIF_RelatedSoundFile);
  SAME_GET(EXIF_FocalPlaneXResolution);
  SAME_GET(EXIF_FocalPlaneYResolution);
  SAME_GET(EXIF_FocalPlaneResolutionUnit);
  SAME_GET(EXIF_ExposureIndex);
  SAME_GET(EXIF_SensingMethod);
  SAME_GET(EXIF_FileSource);
  SAME_GET(EXIF_SceneType);
  SAME_TEXT(EXIF_UserComment);
  SAME_TEXT(EXIF_UserCommentCode);
  SAME_NUM(EXIF_XPRating);
  SAME_TEXT(EXIF_XPTitle);
  SAME_TEXT(EXIF_XPComment);
  SAME_TEXT(EXIF_XPAuthor);
  SAME_TEXT(EXIF_XPKeywords);
  SAME_TEXT(EXIF_XPSubject);
  SAME_NUM(EXIF_ExposureMode);
  SAME_NUM(EXIF_WhiteBalance);
  SAME_NUM(EXIF_DigitalZoomRatio);
  SAME_NUM(EXIF_FocalLengthIn35mmFilm);
  SAME_NUM(EXIF_SceneCaptureType);
  SAME_NUM(EXIF_GainControl);
  SAME_NUM(EXIF_Contrast);
  SAME_NUM(EXIF_Saturation);
  SAME_NUM(EXIF_Sharpness);
  SAME_NUM(EXIF_SubjectDistanceRange);
  SAME_TEXT(EXIF_ImageUniqueID);
  SAME_TEXT(EXIF_GPSVersionID);
  SAME_TEXT(EXIF_GPSLatitudeRef);
  SAME_NUM(EXIF_GPSLatitudeDegrees);
  SAME_NUM(EXIF_GPSLatitudeMinutes);
  SAME_NUM(EXIF_GPSLatitudeSeconds);
  SAME_TEXT(EXIF_GPSLongitudeRef);
  SAME_NUM(EXIF_GPSLongitudeDegrees);
  SAME_NUM(EXIF_GPSLongitudeMinutes);
  SAME_NUM(EXIF_GPSLongitudeSeconds);
  SAME_TEXT(EXIF_GPSAltitudeRef);
  SAME_NUM(EXIF_GPSAltitude);
  SAME_NUM(EXIF_GPSTimeStampHour);
  SAME_NUM(EXIF_GPSTimeStampMinute);
  SAME_NUM(EXIF_GPSTimeStampSecond);
  SAME_TEXT(EXIF_GPSSatellites);
  SAME_TEXT(EXIF_GPSStatus);
  SAME_TEXT(EXIF_GPSMeasureMode);
  SAME_NUM(EXIF_GPSDOP);
  SAME_TEXT(EXIF_GPSSpeedRef);
  SAME_NUM(EXIF_GPSSpeed);
  SAME_TEXT(EXIF_GPSTrackRef);
  SAME_NUM(EXIF_GPSTrack);
  SAME_TEXT(EXIF_GPSImgDirectionRef);
  SAME_NUM(EXIF_GPSImgDirection);
  SAME_TEXT(EXIF_GPSMapDatum);
  SAME_TEXT(EXIF_GPSDestLatitudeRef);
  SAME_NUM(EXIF_GPSDestLatitudeDegrees);
  SAME_NUM(EXIF_GPSDestLatitudeMinutes);
  SAME_NUM(EXIF_GPSDestLatitudeSeconds);
  SAME_TEXT(EXIF_GPSDestLongitudeRef);
  SAME_NUM(EXIF_GPSDestLongitudeDegrees);
  SAME_NUM(EXIF_GPSDestLongitudeMinutes);
  SAME_NUM(EXIF_GPSDestLongitudeSeconds);
  SAME_TEXT(EXIF_GPSDestBearingRef);
  SAME_NUM(EXIF_GPSDestBearing);
  SAME_TEXT(EXIF_GPSDestDistanceRef);
  SAME_NUM(EXIF_GPSDestDistance);
  SAME_TEXT(EXIF_GPSDateStamp);
  SAME_TEXT(EXIF_InteropIndex);
  SAME_TEXT(EXIF_InteropVersion);
  SAME_TEXT(EXIF_CameraOwnerName);
  SAME_TEXT(EXIF_BodySerialNumber);
  SAME_TEXT(EXIF_LensMake);
  SAME_TEXT(EXIF_LensModel);
  SAME_TEXT(EXIF_LensSerialNumber);
  SAME_NUM(EXIF_Gamma);
  SAME_NUM(EXIF_SubjectLocationX);
  SAME_NUM(EXIF_SubjectLocationY);
  // Compares just the number of recorded tags. Two lists with different tags but equal length
  // would pass this line and have to be caught by the field checks above.
  EXPECT_EQ(A.EXIF_Tags()->Count(), B.EXIF_Tags()->Count());
#undef SAME_TEXT
#undef SAME_NUM
#undef SAME_GET
}

// ---- building and loading -----------------------------------------------------------------

TEST_F(ExifBlockTest, RoundTripKeepsEveryField) {
  TIOParams source(nullptr);
  fillEveryField(source);
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(source, block, true);
  // Six bytes of Exif prefix and eight of TIFF header are the least a block can start with. The
  // check is an ASSERT because the memcmp below reads ten bytes.
  ASSERT_GE(block.size(), 14u);
  EXPECT_EQ(0, std::memcmp(block.data(), "Exif\0\0II\x2A\0", 10));

  TIOParams loaded(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(loaded, block.data(), static_cast<int32_t>(block.size()), true));
  expectSameEXIF(source, loaded);
  // Loading also sets the image's general resolution from the EXIF one, as whole numbers: 150.5
  // dpi arrives as 150.
  EXPECT_EQ(300, loaded.DpiX());
  EXPECT_EQ(150, loaded.DpiY());
  // After a load without a thumbnail the bitmap object exists but is empty. Code that uses it has
  // to test IsEmpty and not just the pointer.
  ASSERT_NE(nullptr, loaded.EXIF_Bitmap());
  EXPECT_TRUE(loaded.EXIF_Bitmap()->IsEmpty());

  // Without the header the same block loads the same way.
  TIOParams bare(nullptr);
  std::vector<uint8_t> noHeader;
  VXBuildEXIFBlock(source, noHeader, false);
  // Offsets inside the block count from the TIFF header and not from the Exif prefix. That is why
  // the two forms are byte for byte the same once the six prefix bytes are skipped.
  EXPECT_TRUE(std::equal(noHeader.begin(), noHeader.end(), block.begin() + 6));
  ASSERT_TRUE(VXLoadEXIFFromBuffer(bare, noHeader.data(), static_cast<int32_t>(noHeader.size()), false));
  expectSameEXIF(source, bare);
}

TEST_F(ExifBlockTest, UnsetFieldsAreNotWrittenAndStayUnset) {
  TIOParams source(nullptr);
  source.EXIF_HasEXIFData = true;
  source.EXIF_Make = "OnlyMake";
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(source, block, false);
  // The check goes through exiftool and not through our own loader, because a loader that treats
  // written -1 values as unset would hide them.
  const std::string json = exiftoolJson(block, "sparse.exif");
  EXPECT_EQ("OnlyMake", jsonValue(json, "Make"));
  // Neither -1 nor any other unset value reaches the file.
  for (const char* absent : {"YCbCrPositioning", "ExposureTime", "FNumber", "WhitePoint", "GPSVersionID",
                             "InteropIndex", "XPTitle", "UserComment", "Rating", "SubjectArea"})
    EXPECT_EQ("", jsonValue(json, absent)) << absent;

  TIOParams loaded(nullptr);
  // A value left over from an earlier image. Loading has to clear the whole group first, or the
  // model of one picture would appear beside the make of another.
  loaded.EXIF_Model = "stale";
  ASSERT_TRUE(VXLoadEXIFFromBuffer(loaded, block.data(), static_cast<int32_t>(block.size()), false));
  EXPECT_EQ("OnlyMake", loaded.EXIF_Make);
  EXPECT_EQ("", loaded.EXIF_Model);
  EXPECT_EQ(-1, loaded.EXIF_YCbCrPositioning);
  EXPECT_EQ(-1, loaded.EXIF_FNumber());
  // Unset values differ by field: -1 for most numbers checked here, -1000 where small negative
  // values are meaningful, and an empty string for texts.
  EXPECT_EQ(-1000, loaded.EXIF_BrightnessValue());
  EXPECT_EQ(0, loaded.EXIF_Tags()->Count());
  EXPECT_EQ("", loaded.EXIF_GPSVersionID);
}

TEST_F(ExifBlockTest, ExiftoolReadsWhatWeWrite) {
  TIOParams source(nullptr);
  fillEveryField(source);
  // Replaces the upright orientation from fillEveryField with one that exiftool reports as a
  // distinct number. The comment is made plain ASCII, while its character code stays the Unicode
  // one set before.
  source.SetEXIF_Orientation(6);
  source.EXIF_UserComment = "plain words";
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(source, block, false);
  const std::string json = exiftoolJson(block, "ours.exif");

  // The keys are exiftool's names and not the field names: EXIF_DateTime, for example, is reported
  // as ModifyDate. The latitude letter S was derived from the sign of -33.5125.
  const std::vector<std::pair<std::string, std::string>> texts{
      {"Make", "Makerco"},           {"Artist", "Ann Artist"},       {"Copyright", "(c) Nobody"},
      {"ModifyDate", "2021:03:04 05:06:07"}, {"DateTimeOriginal", "2020:01:02 03:04:05"},
      {"UserComment", "plain words"}, {"LensModel", "Zoom 24-70"},   {"GPSLatitudeRef", "S"},
      {"GPSMapDatum", "WGS-84"},      {"InteropIndex", "R98"},        {"XPAuthor", "Author"},
      {"ImageDescription", "A long description"}, {"Software", "Shop 1.0"}};
  for (const auto& [key, expected] : texts) EXPECT_EQ(expected, jsonValue(json, key)) << key;

  // Here too exiftool has its own names, such as ExposureCompensation for the exposure bias. It
  // folds the reference letters into the sign, hence the negative latitude and altitude.
  const std::vector<std::pair<std::string, double>> numbers{
      {"Orientation", 6},     {"XResolution", 300},        {"YResolution", 150.5},     {"ExposureTime", 0.004},
      {"FNumber", 2.8},       {"ExposureCompensation", -0.5}, {"BrightnessValue", -2.25}, {"FocalLength", 35},
      {"Flash", 16},          {"ISO", 400},                {"MeteringMode", 5},        {"ExifImageWidth", 4000},
      {"GPSLatitude", -33.5125}, {"GPSLongitude", 151.25}, {"GPSAltitude", -12.5},     {"Gamma", 2.2},
      {"YCbCrPositioning", 2}, {"FocalLengthIn35mmFormat", 50}, {"Rating", 4}};
  for (const auto& [key, expected] : numbers) {
    const std::string text = jsonValue(json, key);
    // atof turns an empty text into 0, so a missing key is stopped here and reported by name. atof
    // also ends at the first character that is no number, so a value listing several numbers is
    // compared by its first one.
    ASSERT_FALSE(text.empty()) << key;
    EXPECT_NEAR(expected, std::atof(text.c_str()), 1e-6) << key;
  }
}

TEST_F(ExifBlockTest, LoadsBlocksExiftoolWroteInBothByteOrders) {
  for (const char* order : {"MM", "II"}) {
    SCOPED_TRACE(order);
    // The name carries the byte order because exiftool's -o does not overwrite an existing file,
    // and both rounds share the test's directory.
    const fs::path file = path(std::string("tool_") + order + ".exif");
    std::string out;
    ASSERT_TRUE(runProgram({"exiftool", "-o", file.string(), std::string("-ExifByteOrder=") + order, "-Make=Cam",
                            "-Model=M1", "-Orientation#=8", "-ExposureTime=0.004", "-FNumber=5.6",
                            "-ExposureCompensation=-0.7", "-UserComment=hi there", "-GPSLatitude=33.5",
                            "-GPSLatitudeRef=S", "-GPSLongitude=12.25", "-GPSLongitudeRef=E",
                            "-DateTimeOriginal=2020:01:02 03:04:05", "-XPTitle=Wide title", "-XResolution=240",
                            "-ResolutionUnit=inches"},
                           &out, ErrorOutput::Shown))
        << out;
    const std::vector<uint8_t> bytes = readFile(file);
    // Makes sure the tool really used the requested order; otherwise both rounds could test the
    // same one. A file with this extension starts directly with the TIFF header, so the load below
    // is told to expect no Exif prefix.
    ASSERT_EQ(order[0], bytes.at(0));

    TIOParams p(nullptr);
    ASSERT_TRUE(VXLoadEXIFFromBuffer(p, bytes.data(), static_cast<int32_t>(bytes.size()), false));
    EXPECT_TRUE(p.EXIF_HasEXIFData);
    EXPECT_EQ("Cam", p.EXIF_Make);
    EXPECT_EQ("M1", p.EXIF_Model);
    EXPECT_EQ(8, p.EXIF_Orientation());
    // Loading copies the orientation into the TIFF field too, so code that turns the image by that
    // field sees the same value.
    EXPECT_EQ(8, p.TIFF_Orientation());
    EXPECT_NEAR(0.004, p.EXIF_ExposureTime(), 1e-9);
    EXPECT_NEAR(5.6, p.EXIF_FNumber(), 1e-9);
    EXPECT_NEAR(-0.7, p.EXIF_ExposureBiasValue(), 1e-9);
    // 0x829A is the ExposureTime tag. Besides filling the typed fields, loading records the tags
    // it met in this list.
    EXPECT_GE(p.EXIF_Tags()->IndexOf(0x829A), 0);
    EXPECT_EQ("hi there", p.EXIF_UserComment);
    // The file holds 33.5 with the letter S; the getter joins them into a signed number.
    EXPECT_NEAR(-33.5, p.EXIF_GPSLatitude(), 1e-9);
    EXPECT_NEAR(12.25, p.EXIF_GPSLongitude(), 1e-9);
    EXPECT_EQ("2020:01:02 03:04:05", p.EXIF_DateTimeOriginal);
    EXPECT_EQ("Wide title", p.EXIF_XPTitle);
    EXPECT_NEAR(240, p.EXIF_XResolution(), 1e-9);
    EXPECT_EQ(240, p.DpiX());
    // The command line gives no GPS version. exiftool adds this required tag by itself when it
    // creates a GPS directory, and the loader has to pick it up.
    EXPECT_FALSE(p.EXIF_GPSVersionID.empty());
  }
}

TEST_F(ExifBlockTest, ThumbnailTravelsAsOldStyleJPEGAndIsTurnedOnLoad) {
  TIOParams source(nullptr);
  source.EXIF_HasEXIFData = true;
  source.EXIF_Make = "Thumbs";
  // The set takes ownership of the bitmap. Width and height differ so that a quarter turn shows up
  // in the size.
  source.SetEXIF_Bitmap(coordinateImage(16, 12));
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(source, block, false);

  // exiftool finds the very bytes the JPEG writer made where the thumbnail
  // directory points.
  const std::string json = exiftoolJson(block, "thumb.exif");
  EXPECT_EQ("6", jsonValue(json, "Compression"));
  // The block was built without the prefix, so exiftool's offsets, which count from the start of
  // the file, can be used directly as indices into it.
  const size_t offset = static_cast<size_t>(std::atol(jsonValue(json, "ThumbnailOffset").c_str()));
  const size_t length = static_cast<size_t>(std::atol(jsonValue(json, "ThumbnailLength").c_str()));
  TMemoryStream expected;
  TIOParams scratch(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, TVXProgressEvent{});
  fakeWriteJPEG(&expected, source.EXIF_Bitmap(), scratch, progress);
  // Encoding the same bitmap again gives the expected bytes. Size and range are asserted first,
  // because the memcmp after them would otherwise read past one of the buffers.
  ASSERT_EQ(static_cast<size_t>(expected.Size()), length);
  ASSERT_LE(offset + length, block.size());
  EXPECT_EQ(0, std::memcmp(expected.Memory(), block.data() + offset, length));

  const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> cases{{1, {16, 12}}, {6, {12, 16}}};
  for (const auto& [orientation, size] : cases) {
    TIOParams loaded(nullptr);
    loaded.SetTIFF_Orientation(orientation);
    // The block's own orientation (1) is what the thumbnail is turned by.
    ASSERT_TRUE(VXLoadEXIFFromBuffer(loaded, block.data(), static_cast<int32_t>(block.size()), false));
    ASSERT_NE(nullptr, loaded.EXIF_Bitmap());
    EXPECT_EQ(16, loaded.EXIF_Bitmap()->GetWidth());
    EXPECT_EQ(12, loaded.EXIF_Bitmap()->GetHeight());
    EXPECT_EQ(pixelAt(*source.EXIF_Bitmap(), 5, 3), pixelAt(*loaded.EXIF_Bitmap(), 5, 3));
    (void)size;
  }

  // Now the block itself says 6. The stored thumbnail is still 16 x 12, and the loader turns it by
  // a quarter, which leaves it 12 wide and 16 high.
  source.SetEXIF_Orientation(6);
  VXBuildEXIFBlock(source, block, true);
  TIOParams turned(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(turned, block.data(), static_cast<int32_t>(block.size()), true));
  EXPECT_EQ(12, turned.EXIF_Bitmap()->GetWidth());
  EXPECT_EQ(16, turned.EXIF_Bitmap()->GetHeight());
}

TEST_F(ExifBlockTest, WithoutJPEGCodecNoThumbnailIsWrittenOrRead) {
  TIOParams source(nullptr);
  source.EXIF_HasEXIFData = true;
  source.SetEXIF_Bitmap(coordinateImage(8, 8));
  std::vector<uint8_t> withThumb;
  // Built while the codec is still registered, so this block really contains a thumbnail for the
  // second half of the test, where the codec needed to decode it is gone.
  VXBuildEXIFBlock(source, withThumb, false);

  // TearDown restores the registry, so later tests have a JPEG codec again. A missing codec costs
  // just the thumbnail: building and loading the rest must still succeed.
  varnexa::detail::unregisterCodec(ioJPEG);
  std::vector<uint8_t> without;
  VXBuildEXIFBlock(source, without, false);
  EXPECT_LT(without.size(), withThumb.size());
  TIOParams loaded(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(loaded, withThumb.data(), static_cast<int32_t>(withThumb.size()), false));
  ASSERT_NE(nullptr, loaded.EXIF_Bitmap());
  EXPECT_TRUE(loaded.EXIF_Bitmap()->IsEmpty());
}

// A little-endian block whose EXIF directory holds a maker note of the
// dialect whose offsets count from the block's TIFF header: an inline
// quality (tag 1, SHORT 2) and a lens name stored outside the note's table
// (tag 0x51, "LUMIX G").
std::vector<uint8_t> blockWithMakerNote() {
  // Offsets are worked out by hand. The main directory is at 8, the make text at 38, the EXIF
  // directory at 48, the note at 66 and the lens name at 108. The note takes 12 + 2 + 24 + 4 + 8 =
  // 50 bytes and ends the block at 116. Changing a text or adding an entry shifts everything
  // behind it, so the numbers below must be worked out again.
  std::vector<uint8_t> b;
  const auto u16 = [&](uint32_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
  const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // Writes one directory entry of 12 bytes. Value is either the data itself, if it fits in four
  // bytes, or an offset from the TIFF header. A SHORT given here lands in the first two value
  // bytes, as little-endian order requires.
  const auto entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
    u16(Tag);
    u16(Type);
    u32(Count);
    u32(Value);
  };
  const auto text = [&](const char* Bytes, size_t N) { b.insert(b.end(), Bytes, Bytes + N); };
  text("II*\0", 4);
  u32(8);
  u16(2);
  entry(271, 2, 10, 38);
  entry(34665, 4, 1, 48);
  u32(0);
  text("Panasonic", 10);
  u16(1);
  entry(37500, 7, 50, 66);
  u32(0);
  text("Panasonic\0\0", 12);
  // The note has a directory of its own behind its 12-byte signature. The lens name's offset, 108,
  // counts from the block's TIFF header and not from the note, so moving the note without
  // adjusting it would leave it pointing at other data.
  u16(2);
  entry(1, 3, 1, 2);
  entry(0x51, 2, 8, 108);
  u32(0);
  text("LUMIX G", 8);
  return b;
}

// The note is parsed on loading and written into a new block with its
// offsets pointing into that block, wherever the note lands there; exiftool
// decodes it. With notes discarded, loading keeps none.
TEST_F(ExifBlockTest, MakerNoteIsReadAndWrittenThroughTheTagHandler) {
  const std::vector<uint8_t> source = blockWithMakerNote();
  // The handler gives the text with its stored terminator.
  const std::string kLens("LUMIX G", 8);
  // This is a reference into the global settings, so assigning to it changes how notes are handled
  // in the whole program.
  TVXEXIFMakerNotesHandling& handling = VXGetGlobalSettings()->EXIFMakerNotesHandling;
  const TVXEXIFMakerNotesHandling saved = handling;
  struct Restore {
    TVXEXIFMakerNotesHandling& h;
    TVXEXIFMakerNotesHandling v;
    // Runs when the test body is left, including the early return of a failed ASSERT, so the
    // changed setting cannot affect later tests.
    ~Restore() { h = v; }
  } restore{handling, saved};

  handling = vxmhDecodeOrDiscardRaw;
  TIOParams p(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(p, source.data(), static_cast<int32_t>(source.size()), false));
  ASSERT_TRUE(p.EXIF_MakerNote()->TagExists(0x51));
  EXPECT_EQ(kLens, p.EXIF_MakerNote()->GetString(0x51));
  EXPECT_EQ(2, p.EXIF_MakerNote()->GetInteger(1));

  // Longer texts ahead of the EXIF directory move the note.
  p.EXIF_Artist = "An artist whose name is long enough to move every directory";
  p.EXIF_ImageDescription = "Another long text that pushes the note further along";
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(p, block, true);
  // Drops the six-byte prefix so that the file starts with the TIFF header, as exiftool expects.
  const std::string json = exiftoolJson(std::vector<uint8_t>(block.begin() + 6, block.end()), "note.exif");
  // The name is stored outside the note's table, so exiftool finds it only if its offset was
  // adjusted to the note's new place. The quality sits inside its entry and would survive even
  // with wrong offsets.
  EXPECT_EQ("LUMIX G", jsonValue(json, "LensType"));
  EXPECT_EQ("2", jsonValue(json, "ImageQuality"));

  TIOParams back(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(back, block.data(), static_cast<int32_t>(block.size()), true));
  EXPECT_EQ(kLens, back.EXIF_MakerNote()->GetString(0x51));
  // Through a TIFF-structured stream as well.
  TMemoryStream stream;
  stream.WriteBuffer(block.data() + 6, static_cast<int64_t>(block.size() - 6));
  stream.SetPosition(0);
  TIOParams fromStream(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromTIFFStream(&stream, fromStream, false));
  EXPECT_EQ(kLens, fromStream.EXIF_MakerNote()->GetString(0x51));

  // Discarding is no failure: the load still succeeds, and the note object exists with neither
  // parsed tags nor raw bytes.
  handling = vxmhDiscard;
  TIOParams discarded(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(discarded, source.data(), static_cast<int32_t>(source.size()), false));
  EXPECT_FALSE(discarded.EXIF_MakerNote()->TagExists(0x51));
  EXPECT_EQ(0, discarded.EXIF_MakerNote()->UnparsedDataLength());
}

TEST_F(ExifBlockTest, CopyEXIFHandlesTheThumbnailAsAsked) {
  TIOParams source(nullptr);
  fillEveryField(source);
  TIOParams dest(nullptr);
  // The destination has a thumbnail and the source has none, which makes the two modes
  // distinguishable: false keeps the 4 x 4 bitmap, true carries over the source's lack of one and
  // leaves a null pointer.
  dest.SetEXIF_Bitmap(coordinateImage(4, 4));
  VXCopyEXIF(source, dest, false);
  expectSameEXIF(source, dest);
  ASSERT_NE(nullptr, dest.EXIF_Bitmap());
  EXPECT_EQ(4, dest.EXIF_Bitmap()->GetWidth());
  VXCopyEXIF(source, dest, true);
  EXPECT_EQ(nullptr, dest.EXIF_Bitmap());
}

// The main directory right behind the header and the other directories
// moved behind it, also when nothing of the main directory lies out of line
// (the EXIF directory is then the first thing gathered for the block).
TEST_F(ExifBlockTest, DirectoriesFollowTheMainDirectoryWhereverTheyWereGathered) {
  TIOParams p(nullptr);
  p.EXIF_HasEXIFData = true;
  // A resolution is a fraction of eight bytes and cannot sit inside a directory entry, so a
  // written one would be data lying out of line. The four characters of the version do fit inside
  // theirs.
  p.SetEXIF_XResolution(0);
  p.SetEXIF_YResolution(0);
  p.EXIF_ExifVersion = "0230";
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(p, block, false);
  ASSERT_GE(block.size(), 10u);
  // Byte 4 is the low byte of the first directory's offset. 8 means the directory starts right
  // behind the TIFF header.
  EXPECT_EQ(block[4], 8);
  const std::string json = exiftoolJson(block, "first.exif");
  EXPECT_EQ("0230", jsonValue(json, "ExifVersion"));
  TIOParams back(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(back, block.data(), static_cast<int32_t>(block.size()), false));
  EXPECT_EQ("0230", back.EXIF_ExifVersion);
}

TEST_F(ExifBlockTest, IsEXIFMarker) {
  // Payloads with inner zeros are built with an explicit length, since a plain literal would end
  // at the first zero. Five bytes are enough for a match if the fifth is zero; a shorter text,
  // another fifth byte or lower case is refused.
  const struct {
    std::string payload;
    bool expected;
  } cases[] = {{std::string("Exif\0\0II", 8), true},
               {std::string("Exif\0", 5), true},
               {"Exifx\0", false},
               {"Exif", false},
               {"Exi", false},
               {std::string("exif\0\0", 6), false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, VXIsEXIFMarker(c.payload.data(), static_cast<int32_t>(c.payload.size()))) << c.payload;
  EXPECT_FALSE(VXIsEXIFMarker(nullptr, 10));
}

TEST_F(ExifBlockTest, BadBlocksAreRefusedAndLeaveTheSetAlone) {
  TIOParams p(nullptr);
  p.EXIF_Make = "Kept";
  // In order: a prefix with nothing behind it, an unknown byte order mark, a first directory at
  // 0xFFFF in a block of 14 bytes, and a wrong prefix.
  const std::vector<std::string> bad{std::string("Exif\0\0", 6), std::string("Exif\0\0XX*\0\x08\0\0\0", 14),
                                     std::string("Exif\0\0II*\0\xFF\xFF\0\0", 14), std::string("JFIF\0\0II*\0", 10)};
  for (const std::string& b : bad) {
    EXPECT_FALSE(VXLoadEXIFFromBuffer(p, b.data(), static_cast<int32_t>(b.size()), true));
    // A refused block must be recognised before the set is cleared, unlike an accepted one, which
    // replaces the old values.
    EXPECT_EQ("Kept", p.EXIF_Make);
  }
  EXPECT_FALSE(VXLoadEXIFFromBuffer(p, nullptr, 100, false));
}

// Hostile structures: cycles, pointers and counts far outside the block,
// every truncation of a full block. Nothing may crash, hang or read outside.
TEST_F(ExifBlockTest, HostileBlocksNeverReadOutside) {
  TIOParams source(nullptr);
  fillEveryField(source);
  // The thumbnail adds a second directory and image data, so that the truncations also cut through
  // these.
  source.SetEXIF_Bitmap(coordinateImage(6, 5));
  std::vector<uint8_t> block;
  VXBuildEXIFBlock(source, block, false);
  testing::forEachPrefix(
      block,
      [](const std::vector<uint8_t>& Cut) {
        // The result is ignored because a shortened block may be refused or load in part. What
        // counts is that the call returns without touching memory beyond the cut.
        TIOParams p(nullptr);
        (void)VXLoadEXIFFromBuffer(p, Cut.data(), static_cast<int32_t>(Cut.size()), false);
      },
      7);

  // IFD0 at 8 whose EXIF pointer and next link point back at itself, one
  // entry claiming 0xFFFFFFFF rationals and a huge string offset.
  std::vector<uint8_t> cyclic{'I', 'I', 42, 0, 8, 0, 0, 0, 4, 0};
  const auto entry = [&cyclic](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    for (uint32_t v : {uint32_t{tag}, uint32_t{type}}) {
      cyclic.push_back(static_cast<uint8_t>(v));
      cyclic.push_back(static_cast<uint8_t>(v >> 8));
    }
    for (uint32_t v : {count, value})
      for (int i = 0; i < 4; ++i) cyclic.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // The claimed range runs far beyond the block, and offset plus count wraps around in 32 bits. In
  // the next entry the count times eight overflows 32 bits as well, so a range check done in that
  // width could be fooled.
  entry(271, 2, 0x7FFFFFFF, 0xFFFFFF00);
  entry(282, 5, 0xFFFFFFFF, 20);
  // 34665 and 34853 are the pointers to the EXIF and GPS directories. Both lead back to the
  // directory at 8 that holds them, so a reader that follows them without a limit would recurse
  // forever.
  entry(34665, 4, 1, 8);
  entry(34853, 4, 1, 8);
  for (int i = 0; i < 4; ++i) cyclic.push_back(i == 0 ? 8 : 0);
  TIOParams p(nullptr);
  // The damaged entries are skipped while the block as a whole still loads, since its header and
  // main directory are well formed.
  ASSERT_TRUE(VXLoadEXIFFromBuffer(p, cyclic.data(), static_cast<int32_t>(cyclic.size()), false));
  EXPECT_EQ("", p.EXIF_Make);
  EXPECT_TRUE(p.EXIF_Bitmap()->IsEmpty());
}

// ---- camera RAW streams -------------------------------------------------------------------

// A little TIFF structure whose directory 0 holds a JPEG image Width0 wide
// and whose directory 1 one Width1 wide (0: no image), with a Make tag.
std::vector<uint8_t> rawTiff(int32_t Width0, int32_t Width1) {
  TIOParams scratch(nullptr);
  std::vector<uint8_t> jpeg[2];
  const int32_t widths[2] = {Width0, Width1};
  for (int k = 0; k < 2; ++k) {
    // A width of 0 leaves the buffer empty, and the directory then gets offset 0 and length 0 for
    // its image.
    if (widths[k] == 0) continue;
    auto bmp = coordinateImage(widths[k], 2);
    TMemoryStream s;
    bool aborting = false;
    TProgressRec progress;
    VXInitProgressRec(nullptr, &aborting, progress, TVXProgressEvent{});
    fakeWriteJPEG(&s, bmp.get(), scratch, progress);
    jpeg[k].assign(static_cast<uint8_t*>(s.Memory()), static_cast<uint8_t*>(s.Memory()) + s.Size());
  }
  // Header, IFD0 (3 entries) at 8, IFD1 (2 entries) after it, then data.
  std::vector<uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto u16 = [&out](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto u32 = [&out, &u16](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // The second directory starts at 8 + 2 + 36 + 4 = 50 and the image data at 50 + 2 + 24 + 4 = 80.
  // For widths 160 and 400 the first image takes 8 + 3 * 160 * 2 = 968 bytes, so the second one
  // starts at 1048. Both sums depend on the number of entries written below.
  const uint32_t ifd1 = 8 + 2 + 3 * 12 + 4;
  const uint32_t data0 = ifd1 + 2 + 2 * 12 + 4;
  const auto size0 = static_cast<uint32_t>(jpeg[0].size());
  u16(3);
  // The text with its zero is exactly four bytes, so it stands in the entry itself where an offset
  // would otherwise be. Entries must stay in ascending tag order, as TIFF requires.
  u16(271), u16(2), u32(4), out.insert(out.end(), {'R', 'a', 'w', 0});
  u16(513), u16(4), u32(1), u32(size0 > 0 ? data0 : 0);
  u16(514), u16(4), u32(1), u32(size0);
  u32(ifd1);
  u16(2);
  u16(513), u16(4), u32(1), u32(jpeg[1].empty() ? 0 : data0 + size0);
  u16(514), u16(4), u32(1), u32(static_cast<uint32_t>(jpeg[1].size()));
  u32(0);
  out.insert(out.end(), jpeg[0].begin(), jpeg[0].end());
  out.insert(out.end(), jpeg[1].begin(), jpeg[1].end());
  return out;
}

TEST_F(ExifBlockTest, TIFFStreamThumbnailIsTheNarrowerImage) {
  // The narrower image wins whichever directory holds it, and a missing one does not count as
  // narrower. Two images of equal width give no thumbnail.
  const struct {
    int32_t w0, w1, expected;
  } cases[] = {{160, 400, 160}, {400, 160, 160}, {160, 160, 0}, {0, 160, 160}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w0) + " " + std::to_string(c.w1));
    const std::vector<uint8_t> tiff = rawTiff(c.w0, c.w1);
    TMemoryStream stream;
    // The structure does not start at the beginning of the stream, so offsets must be taken from
    // the position at the call. A loader counting from 0 would read these filler bytes.
    const std::vector<uint8_t> lead(100, 0xAB);
    stream.WriteBuffer(lead.data(), static_cast<int64_t>(lead.size()));
    stream.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
    stream.SetPosition(100);
    TIOParams p(nullptr);
    ASSERT_TRUE(VXLoadEXIFFromTIFFStream(&stream, p, true));
    EXPECT_EQ(100, stream.Position());
    EXPECT_EQ("Raw", p.EXIF_Make);
    EXPECT_TRUE(p.EXIF_HasEXIFData);
    ASSERT_NE(nullptr, p.EXIF_Bitmap());
    EXPECT_EQ(c.expected, p.EXIF_Bitmap()->IsEmpty() ? 0 : p.EXIF_Bitmap()->GetWidth());
  }
  TMemoryStream notTiff;
  notTiff.WriteBuffer("not a tiff at all", 17);
  // Starting at a position other than 0 shows that a refused stream is also put back where it was.
  notTiff.SetPosition(3);
  TIOParams p(nullptr);
  EXPECT_FALSE(VXLoadEXIFFromTIFFStream(&notTiff, p, false));
  EXPECT_EQ(3, notTiff.Position());
  EXPECT_FALSE(p.EXIF_HasEXIFData);
}

// Bytes with a TIFF header (plausible first directory) at each position.
TMemoryStream* rawStream(TMemoryStream& Stream, int64_t Size, const std::vector<int64_t>& Headers,
                         int64_t ExifMarkerAt) {
  // The filler cannot be mistaken for a byte order mark or a marker. Positions are not checked, so
  // a header or marker must fit inside Size as a whole.
  std::vector<uint8_t> bytes(static_cast<size_t>(Size), 0x11);
  const uint8_t header[10] = {'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0};
  for (int64_t at : Headers) std::memcpy(bytes.data() + at, header, sizeof header);
  // A negative position means no marker. Otherwise the TIFF header follows the six marker bytes,
  // which is why the expected results lie 6 behind the marker: 200000 gives 200006.
  if (ExifMarkerAt >= 0) {
    std::memcpy(bytes.data() + ExifMarkerAt, "Exif\0\0", 6);
    std::memcpy(bytes.data() + ExifMarkerAt + 6, header, sizeof header);
  }
  Stream.WriteBuffer(bytes.data(), Size);
  return &Stream;
}

TEST_F(ExifBlockTest, FindsEXIFInRawStreams) {
  // The cases fix an order of preference: an Exif marker beats bare headers even if one of them
  // comes later, a bare header close to the start position is taken, and among those further on
  // the last wins. -1 stands for nothing found.
  const struct {
    const char* name;
    int64_t size;
    std::vector<int64_t> headers;
    int64_t marker;
    int64_t start;
    int64_t expected;
  } cases[] = {
      {"marker far in", 300000, {}, 200000, 0, 200006},
      {"marker across a chunk seam", 300000, {}, 0x20000 - 3, 0, 0x20000 + 3},
      {"header at the start", 5000, {0}, -1, 0, 0},
      {"header near the position", 5000, {1050}, -1, 1000, 1050},
      {"last bare header wins", 400000, {150000, 350000}, -1, 0, 350000},
      {"marker beats bare headers", 400000, {150000, 350000}, 250000, 0, 250006},
      {"nothing", 200000, {}, -1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream;
    rawStream(stream, c.size, c.headers, c.marker);
    stream.SetPosition(c.start);
    // The result is a position in the whole stream and not a distance from the start position:
    // starting at 1000, the header at 1050 is reported as 1050.
    EXPECT_EQ(c.expected, VXFindEXIFInRawStream(&stream));
    EXPECT_EQ(c.start, stream.Position());
  }
  EXPECT_EQ(-1, VXFindEXIFInRawStream(nullptr));
}

// ---- XMP ----------------------------------------------------------------------------------

TEST(XmpMarker, BuildFindAndReadRoundTrip) {
  TIOParams p(nullptr);
  const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                             "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>";
  p.SetXMP_Info(packet);
  std::vector<uint8_t> marker;
  VXBuildXMPMarker(p, marker);
  // The packet follows an identifier of 28 characters and a zero byte, 29 bytes in all.
  ASSERT_EQ(packet.size() + 29, marker.size());
  EXPECT_EQ(0, std::memcmp(marker.data(), "http://ns.adobe.com/xap/1.0/\0", 29));
  // The finder returns a pointer into the caller's buffer, so it is valid only as long as that
  // buffer is.
  EXPECT_EQ(marker.data() + 29, VXFindXMPPacket(marker.data(), static_cast<int32_t>(marker.size())));

  TIOParams q(nullptr);
  ASSERT_TRUE(VXReadXMPFromMarker(marker.data(), static_cast<int32_t>(marker.size()), q));
  EXPECT_EQ(packet, q.XMP_Info());
}

TEST(XmpMarker, FindRefusesWhatIsNoPacket) {
  const std::string id("http://ns.adobe.com/xap/1.0/\0", 29);
  // The identifier alone is refused because no packet follows it. The cases after it cover a null
  // buffer, another identifier and one that lacks the zero byte behind it.
  EXPECT_EQ(nullptr, VXFindXMPPacket(id.data(), 29));
  EXPECT_EQ(nullptr, VXFindXMPPacket(nullptr, 100));
  const std::string other = std::string("http://ns.example.org/xap/1.0/\0", 31) + "<x/>";
  EXPECT_EQ(nullptr, VXFindXMPPacket(other.data(), static_cast<int32_t>(other.size())));
  const std::string noZero = "http://ns.adobe.com/xap/1.0/ and never a zero byte";
  EXPECT_EQ(nullptr, VXFindXMPPacket(noZero.data(), static_cast<int32_t>(noZero.size())));

  // Trailing zeros are part of the packet; a packet that does not parse is
  // still stored.
  const std::string zeros = id + std::string("junk <<<\0\0", 10);
  TIOParams p(nullptr);
  EXPECT_TRUE(VXReadXMPFromMarker(zeros.data(), static_cast<int32_t>(zeros.size()), p));
  EXPECT_EQ(std::string("junk <<<\0\0", 10), p.XMP_Info());
  // A fresh set shows that a refused marker stores nothing.
  TIOParams untouched(nullptr);
  EXPECT_FALSE(VXReadXMPFromMarker(id.data(), 29, untouched));
  EXPECT_EQ("", untouched.XMP_Info());
}

// ---- orientation --------------------------------------------------------------------------

class ApplyOrientationTest : public ExifBlockTest {};

TEST_F(ApplyOrientationTest, TurnsEachOrientationUpright) {
  constexpr int32_t W = 3;
  constexpr int32_t H = 2;
  // Where the displayed pixel (x, y) of a W x H stored image comes from,
  // as the EXIF standard defines the eight orientations.
  const struct {
    // Both functions go from a displayed position back to the stored one. For orientation 6 the
    // displayed (0, 0) comes from the stored (0, 1), so pixelAt must give 1; for orientation 8 it
    // comes from (2, 0), which gives 512. Values outside 1 to 8 leave the image as it is.
    int32_t orientation;
    bool swaps;
    int32_t (*sx)(int32_t x, int32_t y);
    int32_t (*sy)(int32_t x, int32_t y);
  } cases[] = {
      {0, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return y; }},
      {1, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return y; }},
      {2, false, [](int32_t x, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y) { return y; }},
      {3, false, [](int32_t x, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y) { return H - 1 - y; }},
      {4, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return H - 1 - y; }},
      {5, true, [](int32_t, int32_t y) { return y; }, [](int32_t x, int32_t) { return x; }},
      {6, true, [](int32_t, int32_t y) { return y; }, [](int32_t x, int32_t) { return H - 1 - x; }},
      {7, true, [](int32_t, int32_t y) { return W - 1 - y; }, [](int32_t x, int32_t) { return H - 1 - x; }},
      {8, true, [](int32_t, int32_t y) { return W - 1 - y; }, [](int32_t x, int32_t) { return x; }},
      {9, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return y; }},
      {-3, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return y; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    auto bmp = coordinateImage(W, H);
    VXApplyOrientation(*bmp, c.orientation);
    // Sizes are asserted first, since the pixel loop takes its limits from the bitmap and the
    // source functions assume the right shape.
    ASSERT_EQ(c.swaps ? H : W, bmp->GetWidth());
    ASSERT_EQ(c.swaps ? W : H, bmp->GetHeight());
    for (int32_t y = 0; y < bmp->GetHeight(); ++y)
      for (int32_t x = 0; x < bmp->GetWidth(); ++x)
        EXPECT_EQ(c.sx(x, y) * 256 + c.sy(x, y), pixelAt(*bmp, x, y)) << x << "," << y;
  }
  // An empty bitmap has nothing to turn, and the call must leave it empty without reaching for
  // pixels.
  TVXBitmap empty;
  VXApplyOrientation(empty, 6);
  EXPECT_TRUE(empty.IsEmpty());
}

// ---- colour tables and small routines -----------------------------------------------------

TEST(XmpOrientationUtilities, GrayColorTableAndPaletteCopy) {
  TBitmap platform;
  platform.SetPixelFormat(pf8bit);
  platform.SetSize(4, 4);
  VXSetGrayColorTable(platform);
  EXPECT_TRUE(VXHasGrayColorTable(platform));
  // GetPalette's result is held in a vector of its own, so the change below takes effect only
  // through SetPalette.
  std::vector<TRGBQuad> table = platform.GetPalette();
  ASSERT_EQ(256u, table.size());
  // One component that differs by one from the other two is enough for the table to no longer
  // count as gray.
  table[7] = TRGBQuad{8, 7, 7, 0};
  platform.SetPalette(table);
  EXPECT_FALSE(VXHasGrayColorTable(platform));

  TVXBitmap rgb;
  ASSERT_TRUE(rgb.Allocate(2, 2, vx24RGB));
  // A 24-bit image has no indexed colours to fill. Nothing is checked afterwards; the call just
  // has to come back.
  VXCopyColorTableToPalette(platform, rgb);
  TVXBitmap indexed;
  ASSERT_TRUE(indexed.Allocate(2, 2, vx8p));
  VXCopyColorTableToPalette(platform, indexed);
  // The changed entry proves that the table was copied and not replaced by a default gray ramp;
  // entry 200 shows that the gray rest came along.
  EXPECT_EQ((TRGB{8, 7, 7}), indexed.GetPalette(7));
  EXPECT_EQ((TRGB{200, 200, 200}), indexed.GetPalette(200));
}

TEST(XmpOrientationUtilities, PartialAlphaAndChoices) {
  TVXBitmap bmp;
  ASSERT_TRUE(bmp.Allocate(5, 3, vx24RGB));
  // This has to come before the alpha channel is asked for below, so that the image is tested
  // without one.
  EXPECT_FALSE(VXHasPartialAlpha(bmp));
  TVXBitmap* alpha = bmp.AlphaChannel();
  alpha->Fill(255.0);
  // Fully transparent is not partial: an alpha channel made of 0 and 255 alone is still a plain
  // mask.
  static_cast<uint8_t*>(alpha->ScanLine(1))[2] = 0;
  EXPECT_FALSE(VXHasPartialAlpha(bmp));
  // The value between the extremes sits in the last pixel of the last row, so a scan that stops
  // early would miss it.
  static_cast<uint8_t*>(alpha->ScanLine(2))[4] = 128;
  EXPECT_TRUE(VXHasPartialAlpha(bmp));
  EXPECT_EQ(3, VXIfThenInt(true, 3, 4));
  EXPECT_EQ(4.5, VXIfThenDouble(false, 3.5, 4.5));
}

}  // namespace
}  // namespace varnexa
