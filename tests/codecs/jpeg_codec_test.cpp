// JPEG reader and writer: files the library's own tools write decode to the
// pixels those tools decode, files we write decode in them to ours, scaled
// reads, ICC chunks, markers, the engine's error paths, and damaged files.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "codec_fixture.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/marker_list.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// ---- helpers ------------------------------------------------------------------------------

std::vector<uint8_t> ppmBytes(int32_t Width, int32_t Height) {
  // A binary pixmap: a text header, then three bytes per pixel, row by row from the top. The 255
  // is the highest sample value and makes each sample one byte.
  std::string header = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // Dividing by Width rather than Width - 1 keeps the ramp below 255: at width 37 the last
      // column gets 36 * 255 / 37 = 248.
      bytes.push_back(static_cast<uint8_t>(x * 255 / Width));
      bytes.push_back(static_cast<uint8_t>(y * 255 / Height));
      // The third channel wraps, so it has hard jumps that the two ramps lack: x = 36 gives 252 in
      // row 0, and 265 % 256 = 9 in row 1.
      bytes.push_back(static_cast<uint8_t>((x * 7 + y * 13) % 256));
    }
  return bytes;
}

// Makes a 24-bit image of three plain ramps. None of them wraps, so neighbouring pixels stay close
// and survive lossy coding well enough for the tolerance checks. A failed allocation is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<TVXBitmap> gradient(int32_t Width, int32_t Height) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, TRGB{static_cast<uint8_t>((x + y) * 255 / (Width + Height)),
                                      static_cast<uint8_t>(y * 255 / Height), static_cast<uint8_t>(x * 255 / Width)});
  return b;
}

// The settings the tests vary when they call decodeJpeg. The defaults give a full-size, complete
// read into RGB, and designated initialisers let a test name just the field it changes.
struct JpegReadOptions {
  TIOJPEGScale Scale = ioJPEG_FULLSIZE;
  bool ParamsOnly = false;
  bool Native = false;
  // -1 sets no limit, so a 23-row file returns 23. With 5 the read stops after five rows.
  int32_t MaxRows = -1;
  bool ReadICC = true;
};

// Runs one read over bytes in memory and returns the bitmap, the parameters, the row count and the
// abort flag together. The progress object works on d.Aborting itself, so a failed read shows
// there; callers check it before they look at pixels.
Decoded decodeJpeg(const std::vector<uint8_t>& Bytes, JpegReadOptions Options = {}) {
  Decoded d;
  d.Params->JPEG_Scale = Options.Scale;
  // Matches the "-dct int" given to djpeg below. Another inverse DCT rounds differently, and the
  // pixel comparisons with djpeg would no longer hold.
  d.Params->JPEG_DCTMethod = ioJPEG_ISLOW;
  d.Params->GetMetaData = true;
  TBytesStream stream(Bytes);
  NullProgress progress(d.Aborting);
  d.Rows = VXReadJPEGStream(&stream, nullptr, d.Bitmap.get(), *d.Params, progress, Options.ParamsOnly, false, true,
                            false, true, Options.ReadICC, Options.MaxRows, Options.Native);
  return d;
}

// Writes into a memory stream. The bytes are collected even when the write was aborted, so a
// caller has to check Aborting before it relies on them.
Encoded encodeJpeg(TVXBitmap& Bitmap, TIOParams& Params) {
  TBytesStream stream;
  Encoded e;
  NullProgress progress(e.Aborting);
  VXWriteJPEGStream(&stream, &Bitmap, Params, progress);
  e.Bytes = contentOf(stream);
  return e;
}

Encoded encodeJpeg(TVXBitmap& Bitmap) {
  TIOParams params(nullptr);
  return encodeJpeg(Bitmap, params);
}

// The bytes of the first JPEG segment of that marker code, with its code and
// length; empty when there is none.
std::vector<size_t> segmentOffsets(const std::vector<uint8_t>& Bytes, uint8_t Code) {
  // Collects the position of the 0xFF byte of every segment with that code, in file order, up to
  // the first start of scan. Tables that a progressive file holds between later scans are not
  // found.
  std::vector<size_t> offsets;
  // Skips the two bytes of the start-of-image marker, which has no length field.
  size_t pos = 2;
  // Stops at 0xDA because entropy-coded data without a length follows that segment. The bound
  // keeps both length bytes inside the buffer.
  while (pos + 4 <= Bytes.size() && Bytes[pos] == 0xFF && Bytes[pos + 1] != 0xDA) {
    if (Bytes[pos + 1] == Code) offsets.push_back(pos);
    // The big-endian length counts its own two bytes but not the marker's two: a JFIF header with
    // length 16 moves the position on by 18.
    pos += 2 + (size_t{Bytes[pos + 2]} << 8 | Bytes[pos + 3]);
  }
  return offsets;
}

// A segment (code, payload) inserted after the start-of-image marker.
void insertSegment(std::vector<uint8_t>& Bytes, uint8_t Code, const std::vector<uint8_t>& Payload, size_t At = 2) {
  // The length field includes itself, so a six-byte payload is stored as 00 08. The payload can be
  // 65533 bytes at most, or the 16-bit field overflows.
  const size_t length = Payload.size() + 2;
  std::vector<uint8_t> segment{0xFF, Code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  segment.insert(segment.end(), Payload.begin(), Payload.end());
  // With the default position each new segment lands ahead of those inserted before, so repeated
  // calls leave them in reverse order.
  Bytes.insert(Bytes.begin() + static_cast<std::ptrdiff_t>(At), segment.begin(), segment.end());
}

// Gives the tests the pixmap source and the two command-line tools that serve as reference. The
// files have fixed names, so each call overwrites the one before; cjpeg and djpeg therefore hand
// back contents, while sourcePpm returns a path whose contents change with its next call.
class JpegCodec : public NativeJpegTest {
protected:
  std::string sourcePpm(int32_t Width, int32_t Height) {
    const std::string file = path("source.ppm");
    writeFile(file, ppmBytes(Width, Height));
    return file;
  }

  // cjpeg's file of the source pixmap with Options.
  std::vector<uint8_t> cjpeg(const std::string& Source, const std::vector<std::string>& Options) {
    const std::string out = path("cjpeg.jpg");
    std::vector<std::string> argv{"cjpeg", "-dct", "int"};
    // The test's options have to come before the output and source names, as the tool takes its
    // switches first and the input file last.
    argv.insert(argv.end(), Options.begin(), Options.end());
    argv.insert(argv.end(), {"-outfile", out, Source});
    EXPECT_TRUE(runProgram(argv));
    return readFile(out);
  }

  // djpeg's decoding of Bytes (accurate integer DCT).
  ReferenceImage djpeg(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options = {}) {
    const std::string in = path("djpeg-in.jpg");
    const std::string out = path("djpeg-out.pnm");
    writeFile(in, Bytes);
    // With -pnm a grey file comes out as a one-channel pixmap and a colour file as a three-channel
    // one, which is what the Channels checks look at.
    std::vector<std::string> argv{"djpeg", "-dct", "int", "-pnm"};
    argv.insert(argv.end(), Options.begin(), Options.end());
    argv.insert(argv.end(), {"-outfile", out, in});
    EXPECT_TRUE(runProgram(argv));
    return readPnm(readFile(out));
  }
};

// ---- reading what the library's tools write ---------------------------------------------------

TEST_F(JpegCodec, ReadsWhatCjpegWritesAsDjpegDecodesIt) {
  // Options go to cjpeg; Space and Progressive are what the reader must then report about the
  // file.
  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    TIOJPEGColorspace Space;
    bool Progressive;
  };
  const Case cases[] = {
      {"baseline", {}, ioJPEG_YCbCr, false},
      {"progressive", {"-progressive"}, ioJPEG_YCbCr, true},
      {"grey", {"-grayscale"}, ioJPEG_GRAYLEV, false},
      {"restart every row", {"-restart", "1"}, ioJPEG_YCbCr, false},
      {"no subsampling", {"-sample", "1x1"}, ioJPEG_YCbCr, false},
      {"RGB coded", {"-rgb"}, ioJPEG_RGB, false},
      {"optimised", {"-optimize", "-quality", "35"}, ioJPEG_YCbCr, false},
  };
  // Neither side is a multiple of 8 or 16 (37 = 2 * 16 + 5, 23 = 16 + 7), so the last blocks of
  // each row and column are only partly used and the cropping is tested too.
  const std::string source = sourcePpm(37, 23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> file = cjpeg(source, c.Options);
    Decoded d = decodeJpeg(file);
    // Ends the test here, as the bitmap of an aborted read is not worth comparing.
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Rows, 23);
    EXPECT_EQ(d.Params->JPEG_ColorSpace, c.Space);
    EXPECT_EQ(d.Params->JPEG_Progressive, c.Progressive);
    // Holds for the grey file as well: without Native the reader widens grey to RGB.
    EXPECT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
    EXPECT_TRUE(samePixels(*d.Bitmap, djpeg(file)));
  }
}

TEST_F(JpegCodec, ScaledReadsMatchDjpegScaling) {
  // 61 x 45 divides by none of the three scales, so the rounding of the size counts: the library
  // rounds up, and an eighth gives 8 x 6, not 7 x 5.
  const std::vector<uint8_t> file = cjpeg(sourcePpm(61, 45), {});
  const struct {
    TIOJPEGScale Scale;
    const char* Fraction;
    int32_t Denominator;
  } cases[] = {{ioJPEG_HALF, "1/2", 2}, {ioJPEG_QUARTER, "1/4", 4}, {ioJPEG_EIGHTH, "1/8", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fraction);
    Decoded d = decodeJpeg(file, {.Scale = c.Scale});
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Params->JPEG_Scale_Used, c.Denominator);
    // OriginalWidth keeps the size stored in the file, while Width follows the reduced bitmap.
    EXPECT_EQ(d.Params->OriginalWidth, 61);
    EXPECT_EQ(d.Params->Width, d.Bitmap->Width());
    EXPECT_TRUE(samePixels(*d.Bitmap, djpeg(file, {"-scale", c.Fraction})));
  }
}

TEST_F(JpegCodec, AutomaticScaleTakesTheLargestReductionThatStillCoversTheWantedSize) {
  const std::vector<uint8_t> file = cjpeg(sourcePpm(320, 240), {});
  // An eighth of 320 x 240 is exactly 40 x 30, so one more column needs a quarter. 100 x 100 is
  // covered by 160 x 120 but not by 80 x 60. 300 x 300 exceeds even the full height, and a width
  // of 0 leaves the size unset; both fall back to full size.
  const struct {
    int32_t Width, Height, Denominator;
  } cases[] = {{40, 30, 8}, {41, 30, 4}, {100, 100, 2}, {300, 300, 1}, {0, 30, 1}};
  for (const auto& c : cases) {
    Decoded d;
    d.Params->JPEG_Scale = ioJPEG_AUTOCALC;
    // For the automatic scale Width and Height are input, the wanted size. They must be set before
    // the read, which is why decodeJpeg is not used here.
    d.Params->Width = c.Width;
    d.Params->Height = c.Height;
    TBytesStream stream(file);
    NullProgress progress(d.Aborting);
    (void)VXReadJPEGStream(&stream, nullptr, d.Bitmap.get(), *d.Params, progress, false, false, false, false, false,
                           false, -1, false);
    EXPECT_EQ(d.Params->JPEG_Scale_Used, c.Denominator) << c.Width << "x" << c.Height;
    EXPECT_EQ(d.Bitmap->Width(), 320 / c.Denominator);
  }
}

TEST_F(JpegCodec, ReadsCmykFromImageMagickAsDjpegConvertsIt) {
  // The plain formula, as djpeg has it (it rounds where we truncate).
  VXGetGlobalSettings()->UseCMYKProfile = false;
  const std::string file = path("cmyk.jpg");
  ASSERT_TRUE(runImageMagick({sourcePpm(19, 11), "-colorspace", "CMYK", "-quality", "95", file}));
  const std::vector<uint8_t> bytes = readFile(file);
  Decoded d = decodeJpeg(bytes);
  ASSERT_FALSE(d.Aborting);
  // Describes the file, not the bitmap: four samples are stored, although the default read
  // delivers RGB.
  EXPECT_EQ(d.Params->SamplesPerPixel, 4);
  // Either coding is accepted, as the choice lies with ImageMagick and does not matter to the
  // pixels compared below.
  EXPECT_TRUE(d.Params->JPEG_ColorSpace == ioJPEG_CMYK || d.Params->JPEG_ColorSpace == ioJPEG_YCbCrK);
  const ReferenceImage reference = djpeg(bytes);
  EXPECT_EQ(reference.Channels, 3);
  EXPECT_TRUE(samePixels(*d.Bitmap, reference, 1));
  Decoded native = decodeJpeg(bytes, {.Native = true});
  EXPECT_EQ(native.Bitmap->PixelFormat(), vxCMYK);
  // The setting is global and outlives this test, so it is switched back on for those that follow.
  VXGetGlobalSettings()->UseCMYKProfile = true;
}

// ---- writing ----------------------------------------------------------------------------------------

TEST_F(JpegCodec, WritesWhatDjpegDecodesToTheReadersPixels) {
  struct Case {
    const char* Name;
    TIOJPEGColorspace Space;
    TIOJPEGCromaSubsampling Sampling;
    bool Progressive;
    bool Optimal;
  };
  const Case cases[] = {
      {"YCbCr 4:2:0", ioJPEG_YCbCr, ioJPEG_HIGH, false, false},
      {"YCbCr 4:2:2 progressive", ioJPEG_YCbCr, ioJPEG_MEDIUM, true, false},
      {"YCbCr 4:4:4 optimised", ioJPEG_YCbCr, ioJPEG_NONE, false, true},
      {"grey", ioJPEG_GRAYLEV, ioJPEG_HIGH, false, false},
      {"RGB", ioJPEG_RGB, ioJPEG_HIGH, false, false},
  };
  std::unique_ptr<TVXBitmap> image = gradient(29, 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh parameters for each case, so that no setting carries over from the one before.
    TIOParams params(nullptr);
    params.JPEG_ColorSpace = c.Space;
    params.JPEG_CromaSubsampling = c.Sampling;
    params.JPEG_Progressive = c.Progressive;
    params.JPEG_OptimalHuffman = c.Optimal;
    params.JPEG_Quality = 90;
    const Encoded e = encodeJpeg(*image, params);
    ASSERT_FALSE(e.Aborting);
    Decoded d = decodeJpeg(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Params->JPEG_ColorSpace, c.Space);
    EXPECT_EQ(d.Params->JPEG_Progressive, c.Progressive);
    // Agreement with djpeg shows that the file is decoded alike; the comparison with the source
    // below shows that the right picture was stored in it.
    EXPECT_TRUE(samePixels(*d.Bitmap, djpeg(e.Bytes)));
    // Close to what was written (a lossy round trip).
    if (c.Space != ioJPEG_GRAYLEV) {
      // Grey is left out because its colours are gone for good, and no tolerance for coding loss
      // would cover that.
      EXPECT_TRUE(samePixels(*d.Bitmap, *image, 40));
    }
  }
}

TEST_F(JpegCodec, WritesCmykThatDjpegReadsLikeUs) {
  VXGetGlobalSettings()->UseCMYKProfile = false;
  std::unique_ptr<TVXBitmap> image = gradient(21, 9);
  for (const TIOJPEGColorspace space : {ioJPEG_CMYK, ioJPEG_YCbCrK}) {
    SCOPED_TRACE(int(space));
    TIOParams params(nullptr);
    params.JPEG_ColorSpace = space;
    params.JPEG_Quality = 95;
    const Encoded e = encodeJpeg(*image, params);
    ASSERT_FALSE(e.Aborting);
    Decoded d = decodeJpeg(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Params->JPEG_ColorSpace, space);
    const ReferenceImage reference = djpeg(e.Bytes);
    EXPECT_EQ(reference.Channels, 3);
    EXPECT_TRUE(samePixels(*d.Bitmap, reference, 1));
    // And ImageMagick takes it for a CMYK image.
    const std::string file = path("ours-cmyk.jpg");
    writeFile(file, e.Bytes);
    std::string colorspace;
    // An outside program has to recognise the colour space from the file alone, which our own
    // reader agreeing with our writer would not prove.
    EXPECT_TRUE(runProgram({"identify", "-format", "%[colorspace]", file}, &colorspace));
    EXPECT_EQ(colorspace, "CMYK");
  }
  VXGetGlobalSettings()->UseCMYKProfile = true;
}

TEST_F(JpegCodec, WritingLeavesTheCallersImageAsItWas) {
  // Grey, bilevel and alpha images are written through a copy.
  auto grey = std::make_unique<TVXBitmap>();
  ASSERT_TRUE(grey->Allocate(10, 6, vx8g));
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) grey->SetPixels_vx8(x, y, static_cast<uint8_t>(x * 25));
  auto bilevel = std::make_unique<TVXBitmap>();
  // The pixels are left unset, since for this image only the format, the width and the reported
  // colour space are checked.
  ASSERT_TRUE(bilevel->Allocate(10, 6, vx1g));
  std::unique_ptr<TVXBitmap> alpha = gradient(10, 6);
  // Makes every pixel fully transparent but leaves the colours underneath, which is what lets the
  // test tell blending in a copy from changing the original.
  alpha->AlphaChannel()->Fill(0.0);
  const TRGB before = alpha->GetPixels(3, 3);

  for (TVXBitmap* image : {grey.get(), bilevel.get(), alpha.get()}) {
    const TVXPixelFormat format = image->PixelFormat();
    const Encoded e = encodeJpeg(*image);
    ASSERT_FALSE(e.Aborting);
    EXPECT_EQ(image->PixelFormat(), format);
    Decoded d = decodeJpeg(e.Bytes);
    // Grey and bilevel images are also stored as YCbCr: the coding follows the parameters, here
    // the defaults, and not the pixel format of the source.
    EXPECT_EQ(d.Params->JPEG_ColorSpace, ioJPEG_YCbCr);
    EXPECT_EQ(d.Bitmap->Width(), 10);
  }
  EXPECT_EQ(grey->GetPixels_vx8(9, 0), 225);
  EXPECT_TRUE(alpha->HasAlphaChannel());
  EXPECT_EQ(alpha->GetPixels(3, 3), before);
  // Fully transparent pixels were written over white.
  Decoded d = decodeJpeg(encodeJpeg(*alpha).Bytes);
  const TRGB white = d.Bitmap->GetPixels(3, 3);
  // The darkest channel decides, with a margin of 5 below 255 for the coding loss.
  EXPECT_GE(std::min({white.r, white.g, white.b}), 250);
}

TEST_F(JpegCodec, WriterDensityComesFromTheParametersOrTheGlobalDefault) {
  std::unique_ptr<TVXBitmap> image = gradient(8, 8);
  // 0 stands for a resolution that was not set and must be replaced by the global default; 150
  // must come back unchanged.
  for (const int32_t dpi : {0, 150}) {
    TIOParams params(nullptr);
    params.SetDpiX(dpi);
    params.SetDpiY(dpi);
    Decoded d = decodeJpeg(encodeJpeg(*image, params).Bytes);
    EXPECT_EQ(d.Params->DpiX(), dpi == 0 ? VXGetGlobalSettings()->DefaultDPIX : dpi);
  }
}

TEST_F(JpegCodec, EmptyImagesAndShortWritesAbort) {
  TVXBitmap empty;
  EXPECT_TRUE(encodeJpeg(empty).Aborting);
  std::unique_ptr<TVXBitmap> image = gradient(64, 64);
  // The tables of a JPEG file alone take more than 100 bytes, so the write cannot finish. The
  // failure has to arrive through the abort flag; an exception would fail the test.
  ShortStream shortStream(100);
  bool aborting = false;
  NullProgress progress(aborting);
  TIOParams params(nullptr);
  VXWriteJPEGStream(&shortStream, image.get(), params, progress);
  EXPECT_TRUE(aborting);
}

// ---- markers and profiles ----------------------------------------------------------------------

TEST_F(JpegCodec, MarkersSurviveAWriteAndARead) {
  std::unique_ptr<TVXBitmap> image = gradient(16, 16);
  TIOParams params(nullptr);
  const std::string comment = "a comment";
  // The length is passed without a terminating zero, so the text has to be rebuilt from data and
  // length when it is read back.
  params.JPEG_MarkerList()->AddMarker(0xFE, comment.data(), static_cast<uint16_t>(comment.size()));
  const uint8_t app5[] = {1, 2, 3};
  params.JPEG_MarkerList()->AddMarker(0xE5, app5, 3);
  // An Adobe marker in the list is not written twice.
  const uint8_t adobe[] = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
  params.JPEG_MarkerList()->AddMarker(0xEE, adobe, sizeof adobe);
  const Encoded e = encodeJpeg(*image, params);
  // Zero rather than one: the entry from the list is dropped, and a YCbCr file starts with a JFIF
  // header and gets no Adobe marker of its own.
  EXPECT_EQ(segmentOffsets(e.Bytes, 0xEE).size(), 0u);
  Decoded d = decodeJpeg(e.Bytes);
  TVXMarkerList& markers = *d.Params->JPEG_MarkerList();
  // The JFIF header is made anew on writing, so it is not kept.
  EXPECT_EQ(markers.IndexOf(0xE0), -1);
  ASSERT_GE(markers.IndexOf(0xFE), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(markers.GetMarkerData(markers.IndexOf(0xFE))),
                        markers.GetMarkerLength(markers.IndexOf(0xFE))),
            comment);
  ASSERT_GE(markers.IndexOf(0xE5), 0);
  EXPECT_EQ(markers.GetMarkerLength(markers.IndexOf(0xE5)), 3);

  // A second APP0 is kept.
  std::vector<uint8_t> twoApp0 = e.Bytes;
  // The first APP0 takes 18 bytes, two for the marker and 16 for the segment, so the new one goes
  // directly behind it and the JFIF header stays first in the file.
  insertSegment(twoApp0, 0xE0, {'J', 'F', 'X', 'X', 0, 0x13}, segmentOffsets(twoApp0, 0xE0)[0] + 18);
  Decoded again = decodeJpeg(twoApp0);
  ASSERT_FALSE(again.Aborting);
  // Index 0 because the JFIF header is left out of the list and the added segment stands before
  // the comment and the APP5 data.
  EXPECT_EQ(again.Params->JPEG_MarkerList()->IndexOf(0xE0), 0);
}

TEST_F(JpegCodec, IccProfileChunksJoinInNumberOrderAndBadChunksAreSkipped) {
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  const std::vector<uint8_t> profile = srgb.Raw();
  // Keeps each third at ten bytes or more, so the slices are never empty and the bad chunks below
  // can take ten bytes.
  ASSERT_GT(profile.size(), 30u);
  const size_t third = profile.size() / 3;
  // Builds one chunk payload: the 12-byte identifier with its closing zero, the chunk number
  // counted from 1, the number of chunks, then the profile bytes from From up to but not including
  // To.
  auto chunk = [&](uint8_t Number, uint8_t Count, size_t From, size_t To) {
    std::vector<uint8_t> p{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, Number, Count};
    p.insert(p.end(), profile.begin() + static_cast<std::ptrdiff_t>(From),
             profile.begin() + static_cast<std::ptrdiff_t>(To));
    return p;
  };
  std::vector<uint8_t> file = cjpeg(sourcePpm(8, 8), {});
  // Inserted in reverse, so the file holds: bad ones, 2, 1, 3.
  insertSegment(file, 0xE2, chunk(3, 3, 2 * third, profile.size()));
  insertSegment(file, 0xE2, chunk(1, 3, 0, third));
  insertSegment(file, 0xE2, chunk(2, 3, third, 2 * third));
  // Number 0, a number past the count, a header cut short.
  insertSegment(file, 0xE2, chunk(0, 3, 0, 10));
  insertSegment(file, 0xE2, chunk(4, 3, 0, 10));
  // 13 bytes: the identifier and a number, but no count.
  insertSegment(file, 0xE2, {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1});

  TBytesStream stream(file);
  TIOParams params(nullptr);
  VXReadJPEGICC(&stream, params);
  // Looking for the profile must not use up the stream, so that a full read can start from the
  // same place.
  EXPECT_EQ(stream.Position(), 0);
  // The pointer is null when no profile was found, so the test must stop before it is used.
  ASSERT_NE(params.InputICCProfileOpt(), nullptr);
  EXPECT_EQ(params.InputICCProfileOpt()->Raw(), profile);
  EXPECT_TRUE(params.InputICCProfileOpt()->IsValid());

  // The reader takes it into the image's own profile.
  Decoded d = decodeJpeg(file);
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Bitmap->ColorProfile()->Raw(), profile);
}

TEST_F(JpegCodec, ProfilesAreStoredInChunksOf32000Bytes) {
  TIOParams params(nullptr);
  // The bytes are no real profile, and they need not be: the function under test cuts the data up
  // as they are.
  std::vector<uint8_t> big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  params.InputICCProfile()->LoadFromBuffer(big.data(), big.size());
  const uint8_t other[] = {1, 2, 3};
  // Another APP2 marker that is already in the list. The count of exactly 3 below shows that
  // storing the profile removes it.
  params.JPEG_MarkerList()->AddMarker(0xE2, other, 3);
  VXStoreICCInJPEGMarkers(params);
  TVXMarkerList& markers = *params.JPEG_MarkerList();
  ASSERT_EQ(markers.Count(), 3);
  // 70000 bytes split into 32000 + 32000 + 6000, and each marker adds 14 bytes for the identifier,
  // the number and the count.
  const uint16_t sizes[] = {32014, 32014, 6014};
  std::vector<uint8_t> joined;
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(markers.GetMarkerType(i), 0xE2);
    EXPECT_EQ(markers.GetMarkerLength(i), sizes[i]);
    const uint8_t* data = markers.GetMarkerData(i);
    EXPECT_EQ(std::memcmp(data, "ICC_PROFILE", 12), 0);
    // The number has to be checked apart from the data: the pattern repeats every 256 bytes and
    // 32000 is 125 times that, so the first two chunks carry equal bytes.
    EXPECT_EQ(data[12], i + 1);
    EXPECT_EQ(data[13], 3);
    joined.insert(joined.end(), data + 14, data + markers.GetMarkerLength(i));
  }
  EXPECT_EQ(joined, big);
}

TEST_F(JpegCodec, AValidProfileIsWrittenAndReadBack) {
  std::unique_ptr<TVXBitmap> image = gradient(12, 12);
  TIOParams params(nullptr);
  params.InputICCProfile()->Assign_AdobeRGB1998();
  const std::vector<uint8_t> profile = params.InputICCProfile()->Raw();
  const Encoded e = encodeJpeg(*image, params);
  // A profile that fits within 32000 bytes needs a single chunk.
  EXPECT_EQ(segmentOffsets(e.Bytes, 0xE2).size(), 1u);
  TBytesStream stream(e.Bytes);
  TIOParams back(nullptr);
  VXReadJPEGICC(&stream, back);
  ASSERT_NE(back.InputICCProfileOpt(), nullptr);
  EXPECT_EQ(back.InputICCProfileOpt()->Raw(), profile);
}

// ---- header facts -------------------------------------------------------------------------------

TEST_F(JpegCodec, JfifDensityGivesTheResolution) {
  std::vector<uint8_t> file = encodeJpeg(*gradient(8, 8)).Bytes;
  const size_t app0 = segmentOffsets(file, 0xE0).at(0);
  // Units byte, then X and Y density, big-endian.
  const struct {
    uint8_t Unit;
    uint16_t Density;
    int32_t Dpi;
  } cases[] = {{2, 118, 299}, {1, 72, 72}, {0, 3, 3}};
  // Unit 2 is dots per centimetre: 118 * 2.54 = 299.72, cut to 299. Unit 1 is dots per inch and
  // passes through. Unit 0 gives only a ratio, yet its number is reported as it stands.
  for (const auto& c : cases) {
    // Offset 11 is two marker bytes, two length bytes, the five of "JFIF" with its zero, and two
    // for the version. Each case overwrites all five bytes, so nothing is left from the one
    // before.
    file[app0 + 11] = c.Unit;
    file[app0 + 12] = static_cast<uint8_t>(c.Density >> 8);
    file[app0 + 13] = static_cast<uint8_t>(c.Density);
    file[app0 + 14] = static_cast<uint8_t>(c.Density >> 8);
    file[app0 + 15] = static_cast<uint8_t>(c.Density);
    Decoded d = decodeJpeg(file, {.ParamsOnly = true});
    EXPECT_EQ(d.Params->DpiX(), c.Dpi);
    EXPECT_EQ(d.Params->DpiY(), c.Dpi);
  }
}

TEST_F(JpegCodec, StartIsFoundBehindUpTo149BytesOfJunk) {
  const std::vector<uint8_t> file = encodeJpeg(*gradient(8, 8)).Bytes;
  for (const size_t junk : {size_t{100}, size_t{149}, size_t{150}}) {
    // The filler contains no 0xFF, so the real start marker is the first one that can be found.
    std::vector<uint8_t> bytes(junk, 0x11);
    bytes.insert(bytes.end(), file.begin(), file.end());
    Decoded d = decodeJpeg(bytes);
    EXPECT_EQ(d.Aborting, junk >= 150) << junk;
  }
}

TEST_F(JpegCodec, ParamsOnlyLeavesTheBitmapAndGivesTheFullSize) {
  const std::vector<uint8_t> file = encodeJpeg(*gradient(33, 21)).Bytes;
  Decoded d;
  // A small grey bitmap that differs from the file in size and format, so any change made by the
  // read would show.
  ASSERT_TRUE(d.Bitmap->Allocate(3, 2, vx8g));
  // A reduction is asked for as well, yet the parameters must report 33 x 21 and not the halved
  // size.
  d.Params->JPEG_Scale = ioJPEG_HALF;
  TBytesStream stream(file);
  NullProgress progress(d.Aborting);
  EXPECT_EQ(VXReadJPEGStream(&stream, nullptr, d.Bitmap.get(), *d.Params, progress, true, false, true, false, true,
                             true, -1, false),
            0);
  EXPECT_FALSE(d.Aborting);
  EXPECT_EQ(d.Bitmap->Width(), 3);
  EXPECT_EQ(d.Bitmap->PixelFormat(), vx8g);
  EXPECT_EQ(d.Params->Width, 33);
  EXPECT_EQ(d.Params->Height, 21);
  EXPECT_EQ(d.Params->ImageCount(), 1);
  EXPECT_EQ(d.Params->BitsPerSample, 8);
}

TEST_F(JpegCodec, NativeGreyStaysEightBit) {
  const std::vector<uint8_t> file = cjpeg(sourcePpm(17, 9), {"-grayscale"});
  Decoded d = decodeJpeg(file, {.Native = true});
  ASSERT_FALSE(d.Aborting);
  EXPECT_EQ(d.Bitmap->PixelFormat(), vx8g);
  const ReferenceImage reference = djpeg(file);
  // The grey reference has one channel, so its first sample is compared with the pixel value
  // directly.
  EXPECT_EQ(d.Bitmap->GetPixels_vx8(5, 4), reference.at(5, 4)[0]);
}

// ---- stopping early, damage and engines ----------------------------------------------------------

TEST_F(JpegCodec, StoppingBeforeTheLastRowFinishesCleanly) {
  const std::vector<uint8_t> file = encodeJpeg(*gradient(20, 40)).Bytes;
  Decoded d = decodeJpeg(file, {.MaxRows = 5});
  EXPECT_FALSE(d.Aborting);
  // The row count tells how far the read got, while the bitmap already has the full height of 40.
  EXPECT_EQ(d.Rows, 5);
  EXPECT_EQ(d.Bitmap->Height(), 40);
}

TEST_F(JpegCodec, TruncatedAndCorruptFilesFailCleanly) {
  const std::vector<uint8_t> file = cjpeg(sourcePpm(48, 40), {"-progressive"});
  const std::vector<uint8_t> baseline = cjpeg(sourcePpm(48, 40), {});
  // The scan is searched for byte by byte because segmentOffsets stops at 0xDA and so cannot
  // return it.
  size_t scan = 0;
  for (size_t i = 0; i + 1 < baseline.size() && scan == 0; ++i)
    if (baseline[i] == 0xFF && baseline[i + 1] == 0xDA) scan = i;
  ASSERT_GT(scan, 0u);
  const size_t midScan = scan + (baseline.size() - scan) / 2;
  // Files that end early decode with the library's grey fill and a warning
  // where the frame and tables were read; before that they are unreadable.
  enum Expect { Aborts, Warns, NoCrash };
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    Expect Outcome;
  };
  auto cut = [](const std::vector<uint8_t>& Bytes, size_t Length) {
    return std::vector<uint8_t>(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Length));
  };
  std::vector<uint8_t> badLength = baseline;
  badLength[5] = 1;  // the APP0 length field counts less than itself
  std::vector<uint8_t> noisy = baseline;
  // Starts 40 bytes past the marker, beyond the scan header, and spares the end-of-image marker. A
  // changed byte may become 0xFF and form a marker by chance, so no particular outcome is
  // expected.
  for (size_t i = scan + 40; i < noisy.size() - 2; i += 7) noisy[i] = static_cast<uint8_t>(noisy[i] * 13 + 5);
  std::vector<uint8_t> hugeFrame = baseline;
  // The frame header holds the marker, the length and one byte of precision, so height starts at
  // offset 5 and width at 7. 0xFDE8 is 65000; as RGB that would be over 12 GB.
  const size_t sof = segmentOffsets(hugeFrame, 0xC0).at(0);
  // 65000 x 65000: refused before any pixel buffer is made.
  hugeFrame[sof + 5] = 0xFD;
  hugeFrame[sof + 6] = 0xE8;
  hugeFrame[sof + 7] = 0xFD;
  hugeFrame[sof + 8] = 0xE8;
  const Case cases[] = {
      {"empty", {}, Aborts},
      {"start only", cut(file, 3), Aborts},
      {"inside the header", cut(file, 60), Aborts},
      {"before the first scan", cut(file, segmentOffsets(file, 0xC4).back()), Aborts},
      {"progressive half", cut(file, file.size() / 2), NoCrash},
      {"baseline half", cut(baseline, midScan), Warns},
      {"bad segment length", badLength, Warns},
      {"huge frame", hugeFrame, Aborts},
      {"noise in the scan", noisy, NoCrash},
  };
  // For NoCrash the return from decodeJpeg is the whole check: a crash or an exception would fail
  // the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded d = decodeJpeg(c.Bytes);
    if (c.Outcome == Aborts) {
      EXPECT_TRUE(d.Aborting);
    }
    if (c.Outcome == Warns) {
      EXPECT_FALSE(d.Aborting);
      EXPECT_EQ(d.Bitmap->Width(), 48);
      EXPECT_GT(d.Params->JPEG_WarningTot, 0);
      EXPECT_NE(d.Params->JPEG_WarningCode, 0);
    }
  }
}

// The entropy-coded data of every scan: from the byte after the scan header
// to the marker that ends it.
struct ScanData {
  size_t Start;
  size_t End;
};
// Finds every scan, unlike segmentOffsets, by looking for 0xFF 0xDA and then for the marker that
// ends the data. Without such a marker End stays at the file size. End is exclusive: it is the
// position of the ending marker's 0xFF.
std::vector<ScanData> scansOf(const std::vector<uint8_t>& Bytes) {
  std::vector<ScanData> scans;
  for (size_t i = 2; i + 3 < Bytes.size();) {
    if (Bytes[i] != 0xFF || Bytes[i + 1] != 0xDA) {
      ++i;
      continue;
    }
    ScanData scan{i + 2 + (size_t{Bytes[i + 2]} << 8 | Bytes[i + 3]), Bytes.size()};
    // 0xFF 0x00 is a stuffed data byte and 0xD0 to 0xD7 are restart markers; both belong to the
    // scan, so neither ends it.
    for (size_t j = scan.Start; j + 1 < Bytes.size(); ++j)
      if (Bytes[j] == 0xFF && Bytes[j + 1] != 0 && (Bytes[j + 1] < 0xD0 || Bytes[j + 1] > 0xD7)) {
        scan.End = j;
        break;
      }
    scans.push_back(scan);
    // Goes on from the ending marker, so tables between two scans are passed over on the way to
    // the next one.
    i = scan.End;
  }
  return scans;
}

// A file that ends early still loads, as the library fills it in, and says
// so with a warning whatever its coding: the source counts one each time it
// has to make up the end of the data (the arithmetic decoder reports nothing
// of its own, nor does any decoder when the cut falls between two scans).
// The pixels are djpeg's for the same cut file.
TEST_F(JpegCodec, FilesThatEndEarlyLoadWithAWarningInEveryCoding) {
  struct Coding {
    const char* Name;
    std::vector<std::string> Options;
  };
  const Coding codings[] = {
      {"baseline", {}},
      {"progressive", {"-progressive"}},
      {"arithmetic", {"-arithmetic"}},
      {"arithmetic progressive", {"-arithmetic", "-progressive"}},
  };
  const std::string source = sourcePpm(48, 40);
  for (const Coding& coding : codings) {
    SCOPED_TRACE(coding.Name);
    const std::vector<uint8_t> file = cjpeg(source, coding.Options);
    const Decoded intact = decodeJpeg(file);
    ASSERT_FALSE(intact.Aborting);
    // The counterpart to the cuts below: the intact file gives no warning, so the warnings there
    // come from the missing data.
    EXPECT_EQ(intact.Params->JPEG_WarningTot, 0);

    // In the middle of every scan's data and where each one ends (for the
    // last scan: only the end-of-image marker missing).
    const std::vector<ScanData> scans = scansOf(file);
    ASSERT_FALSE(scans.empty());
    // The earliest cut leaves all headers of the first scan and one byte of its data.
    std::vector<size_t> cuts{scans.front().Start + 1};
    for (const ScanData& scan : scans) {
      ASSERT_LT(scan.Start, scan.End);
      cuts.push_back(scan.Start + (scan.End - scan.Start) / 2);
      cuts.push_back(scan.End);
    }
    // The last scan must end right before the two-byte end-of-image marker, which proves that
    // scansOf reached the end of the file.
    ASSERT_EQ(cuts.back(), file.size() - 2);
    for (const size_t length : cuts) {
      SCOPED_TRACE(length);
      const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
      const Decoded d = decodeJpeg(cut);
      EXPECT_FALSE(d.Aborting);
      EXPECT_GT(d.Params->JPEG_WarningTot, 0);
      // djpeg warns too, and so ends with its warning status.
      const std::string in = path("cut.jpg");
      const std::string out = path("cut.pnm");
      writeFile(in, cut);
      // Removes the result of the previous cut. The exit status is ignored below, so an old file
      // could otherwise pass for djpeg's answer.
      std::filesystem::remove(out);
      (void)runProgram({"djpeg", "-dct", "int", "-pnm", "-outfile", out, in});
      EXPECT_TRUE(samePixels(*d.Bitmap, readPnm(readFile(out))));
    }
  }
}

TEST_F(JpegCodec, TheCodecLibraryEngineReportsTheMissingLibrary) {
  // Written before the engine is switched, since writing fails with that engine too.
  const std::vector<uint8_t> file = encodeJpeg(*gradient(8, 8)).Bytes;
  VXGetGlobalSettings()->SetJPEGEngine(vxenDLL);
  // Auto may pick the library only where one is loaded; here it is not.
  ASSERT_TRUE(raisesContaining<EVXJpegException>([&] { (void)decodeJpeg(file); },
                                                 "was not found, or is outdated (Version expected: 5.4.2.0)"));
  std::unique_ptr<TVXBitmap> image = gradient(8, 8);
  // A missing engine is raised as an exception by reader and writer alike, whereas damaged data
  // only set the abort flag.
  EXPECT_THROW(encodeJpeg(*image), EVXJpegException);
  // The setting is global, so it goes back to automatic for the checks below and for later tests.
  VXGetGlobalSettings()->SetJPEGEngine(vxenAuto);
  EXPECT_NE(VXGetGlobalSettings()->ActiveJPEGEngine(true), vxenDLL);
  EXPECT_FALSE(decodeJpeg(file).Aborting);

  // The 12-bit reader has its own decoder whatever the setting: an 8-bit
  // frame is refused with a reason that names the bit depth, not the
  // library; data without a start are refused too.
  TBytesStream stream(file);
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  bool aborting = false;
  NullProgress progress(aborting);
  FailureScope failure;
  EXPECT_NO_THROW(VXReadJPEG12Stream(&stream, &bitmap, params, progress, false));
  EXPECT_TRUE(aborting);
  EXPECT_NE(failure.reason().find("8 bits per sample"), std::string::npos) << failure.reason();
  // The progress object still works on this flag, so it has to be cleared or the second read would
  // seem to fail because of the first.
  aborting = false;
  TBytesStream junk(std::vector<uint8_t>(10, 0));
  VXReadJPEG12Stream(&junk, &bitmap, params, progress, false);
  EXPECT_TRUE(aborting);
}

TEST_F(JpegCodec, StreamLengthEndsAtTheEndOfImage) {
  std::vector<uint8_t> file = encodeJpeg(*gradient(16, 16)).Bytes;
  const size_t length = file.size();
  // Bytes behind the end-of-image marker must not count, so the expected length is the one taken
  // before they were added.
  file.insert(file.end(), 50, 0xAB);
  TBytesStream stream(file);
  EXPECT_EQ(VXJPEGStreamLength(&stream), static_cast<int32_t>(length));
  EXPECT_EQ(stream.Position(), 0);
}

}  // namespace
}  // namespace varnexa::testing
