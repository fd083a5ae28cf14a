// The Targa codec: content test, reading files made by ImageMagick and by
// hand, hostile and truncated input, and writing checked byte by byte and
// through ImageMagick.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/targa/targa_codec.h"
#include "foundation/definitions.h"
#include "foundation/gray_level.h"
#include "io/io_params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// ---- helpers -------------------------------------------------------------------------

// A Targa file laid out by hand: header fields, then ID, map and pixel bytes.
struct TgaFile {
  // The defaults describe a valid header for one uncompressed 24-bit pixel without a map, so a
  // test sets just the fields it is about.
  uint8_t MapType = 0;
  uint8_t ImageType = 2;
  uint16_t MapFirst = 0;
  uint16_t MapLength = 0;
  uint8_t MapBits = 0;
  uint16_t Width = 1;
  uint16_t Height = 1;
  uint8_t Depth = 24;
  // Bit 5 (0x20) places the first row at the top and bit 4 (0x10) the first pixel at the right; 0
  // means bottom-up, left to right.
  uint8_t Descriptor = 0x20;
  std::string Id;
  std::vector<uint8_t> Map;
  std::vector<uint8_t> Pixels;

  // Writes the 18-byte header, then the variable parts. The header fields are not checked against
  // the sizes of Map and Pixels, which lets the hostile cases claim more than they store. Id must
  // stay within 255 bytes, since its length is kept in one byte.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b{static_cast<uint8_t>(Id.size()), MapType, ImageType};
    appendLE16(b, MapFirst);
    appendLE16(b, MapLength);
    b.push_back(MapBits);
    // These two words are the image's position on the screen; the hand-made files leave it at 0,
    // 0.
    appendLE16(b, 0);
    appendLE16(b, 0);
    appendLE16(b, Width);
    appendLE16(b, Height);
    b.push_back(Depth);
    b.push_back(Descriptor);
    b.insert(b.end(), Id.begin(), Id.end());
    b.insert(b.end(), Map.begin(), Map.end());
    b.insert(b.end(), Pixels.begin(), Pixels.end());
    return b;
  }
};

struct TgaReadResult {
  bool Aborting = false;
  std::unique_ptr<TVXMask> Alpha;
};

// Reads into the caller's bitmap and parameters, so one call can follow another on the same
// objects. The flag lives in the result, and the progress object is bound to it during the read.
TgaReadResult readTga(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview = false,
                   bool IgnoreAlpha = false) {
  TBytesStream stream(Bytes);
  TgaReadResult result;
  NullProgress progress(result.Aborting);
  TVXMask* alpha = nullptr;
  VXReadTGAStream(stream, Bitmap, Params, progress, Preview, alpha, IgnoreAlpha);
  // The reader hands over a mask that the caller owns; from here on the result frees it. Null
  // means that the file gave no alpha channel or that it was not wanted.
  result.Alpha.reset(alpha);
  return result;
}

TgaReadResult readTga(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap) {
  TIOParams params(nullptr);
  return readTga(Bytes, Bitmap, params);
}

// Alpha stays the caller's. The bytes are returned even when the writer aborted, so a caller has
// to look at the flag before relying on them.
Encoded writeTga(TVXBitmap& Bitmap, TIOParams& Params, TVXMask* Alpha = nullptr) {
  TMemoryStream stream;
  Encoded result;
  NullProgress progress(result.Aborting);
  VXWriteTGAStream(stream, Bitmap, Params, Alpha, progress);
  result.Bytes = contentOf(stream);
  return result;
}

// ImageMagick 6 reads the rows of a Targa file in stored order and keeps
// the file's origin as the image's orientation; applied, it gives the image
// as the origin places it.
ReferenceImage decodeOriented(const std::string& File) {
  // The [0] takes the first image of the file, and the PNG written in between has the orientation
  // already applied. If ImageMagick fails, the test is marked as failed and an empty image comes
  // back, so the caller's comparison still runs.
  const std::string oriented = File + ".oriented.png";
  if (!runImageMagick({File + "[0]", "-auto-orient", oriented})) {
    ADD_FAILURE() << "ImageMagick could not decode " << File;
    return ReferenceImage{};
  }
  return decodeWithImageMagick(oriented);
}

// Twelve colours; pixels come in pairs along a row and every third row is one
// colour, so encoded rows hold runs and literal packets.
const TRGB kColors[12] = {{0, 0, 255},     {0, 255, 0},   {255, 0, 0},   {0, 255, 255}, {255, 0, 255},
                          {255, 255, 0},   {32, 64, 128}, {128, 64, 32}, {10, 200, 90}, {250, 250, 250},
                          {5, 5, 5},       {90, 160, 210}};

// Rows 0, 3, 6 and so on have one colour; in the others the colour changes every two pixels. In
// row 1, pixels 0 and 1 take colour 1, pixels 2 and 3 colour 2, and pixel 12 colour 7. At 13 x 7
// all twelve colours occur, which still fits a 16-entry palette.
void makePattern(TVXBitmap& Bitmap, int32_t Width = 13, int32_t Height = 7) {
  ASSERT_TRUE(Bitmap.Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) Bitmap.SetPixels(x, y, kColors[y % 3 == 0 ? y % 12 : (x / 2 + y) % 12]);
}

// ---- content test --------------------------------------------------------------------

TEST(TargaContentTest, RecognisesTargaHeadersAndRestoresThePosition) {
  struct Case {
    const char* Name;
    uint8_t MapType, ImageType, Depth;
    uint16_t Width, Height;
    bool Expected;
  };
  const Case cases[] = {
      {"rle 32-bit", 0, 10, 32, 4, 4, true},     {"grey 8-bit", 0, 3, 8, 4, 4, true},
      {"mapped", 1, 1, 8, 4, 4, true},           {"1-bit rle grey", 0, 11, 1, 4, 4, true},
      {"depth 15", 0, 2, 15, 4, 4, false},       {"colour map type 2", 2, 2, 24, 4, 4, false},
      {"image type 4", 0, 4, 24, 4, 4, false},   {"image type 0", 0, 0, 24, 4, 4, false},
      {"zero width", 0, 2, 24, 0, 4, false},     {"zero height", 0, 2, 24, 4, 0, false},
  };
  // The mapped case leaves the map length at 0 and is still recognised: the content test does not
  // demand a usable map, whereas a full read of such a file fails, as the hostile cases show.
  for (const Case& c : cases) {
    TgaFile f;
    f.MapType = c.MapType;
    f.ImageType = c.ImageType;
    f.Depth = c.Depth;
    f.Width = c.Width;
    f.Height = c.Height;
    // Two foreign bytes come first, so the header starts at position 2. A test that read from the
    // beginning of the stream, or went back to 0 afterwards, would be caught.
    std::vector<uint8_t> bytes{0xAA, 0xBB};
    const std::vector<uint8_t> tga = f.bytes();
    bytes.insert(bytes.end(), tga.begin(), tga.end());
    TBytesStream stream(bytes);
    stream.SetPosition(2);
    EXPECT_EQ(VXIsTGAStream(stream), c.Expected) << c.Name;
    EXPECT_EQ(stream.Position(), 2) << c.Name;
  }
  // One byte short of the 18-byte header: the answer must be no, and the position must be restored
  // on this path too.
  TBytesStream shortStream(std::vector<uint8_t>(17, 2));
  EXPECT_FALSE(VXIsTGAStream(shortStream));
  EXPECT_EQ(shortStream.Position(), 0);
}

// ---- reading files ImageMagick wrote -----------------------------------------------

class TargaReadImageMagick : public CodecTest {};

TEST_F(TargaReadImageMagick, DecodesToImageMagicksPixels) {
  const std::string source = path("source.png");
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "xc:white", "-sparse-color", "Bilinear",
                              "0,0 red 12,0 lime 0,6 blue 12,6 white", "-fill", "yellow", "-draw",
                              "rectangle 2,1 9,3", source}));
  // Alpha rises from 0 at the top left to 18/20 at the bottom right, so a shifted or mirrored
  // channel would show up.
  const std::vector<std::string> alpha{"-alpha", "set", "-channel", "A", "-fx", "(i+j)/20", "+channel"};
  struct Case {
    const char* Name;
    std::vector<std::string> Options;
    int32_t BitsPerSample, SamplesPerPixel;
    bool Alpha;
  };
  const std::vector<Case> cases = {
      {"24-bit raw, bottom-up", {"-compress", "none"}, 8, 3, false},
      {"24-bit rle, bottom-up", {"-compress", "RLE"}, 8, 3, false},
      {"24-bit raw, top-down", {"-orient", "top-left", "-compress", "none"}, 8, 3, false},
      {"24-bit rle, top-down", {"-orient", "top-left", "-compress", "RLE"}, 8, 3, false},
      {"grey raw", {"-colorspace", "gray", "-compress", "none"}, 8, 1, false},
      {"grey rle", {"-colorspace", "gray", "-compress", "RLE"}, 8, 1, false},
      {"palette raw", {"-type", "palette", "-compress", "none"}, 8, 1, false},
      {"palette rle", {"-type", "palette", "-compress", "RLE"}, 8, 1, false},
      {"32-bit raw", {"-compress", "none"}, 8, 4, true},
      {"32-bit rle", {"-compress", "RLE"}, 8, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = path("im.tga");
    // ImageMagick applies its options in order: the source is loaded first, then given its alpha,
    // then the options of the case, and the output name comes last.
    std::vector<std::string> args{source};
    if (c.Alpha) args.insert(args.end(), alpha.begin(), alpha.end());
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    // The reference is ImageMagick's reading of the Targa file, not the source image, so colours
    // lost while writing a grey or palette file do not count against the reader.
    const ReferenceImage reference = decodeOriented(file);

    TVXBitmap bitmap;
    TIOParams params(nullptr);
    const TgaReadResult read = readTga(readFile(file), bitmap, params);
    ASSERT_FALSE(read.Aborting);
    // Grey and palette files are expanded to 24 bits as well; the parameters checked below keep
    // the layout found in the file.
    EXPECT_EQ(bitmap.PixelFormat(), vx24RGB);
    EXPECT_TRUE(samePixels(bitmap, reference));
    EXPECT_EQ(params.BitsPerSample, c.BitsPerSample);
    EXPECT_EQ(params.SamplesPerPixel, c.SamplesPerPixel);
    EXPECT_EQ(params.Width, 13);
    EXPECT_EQ(params.OriginalHeight, 7);
    EXPECT_EQ(params.ImageCount(), 1);
    // Asserted, because the loop below dereferences the mask whenever the case expects one.
    ASSERT_EQ(read.Alpha != nullptr, c.Alpha);
    if (c.Alpha) {
      // Mismatches are added up, so a wrong channel gives one failure with a count and not up to
      // 91 separate ones.
      int32_t differences = 0;
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x) differences += read.Alpha->GetPixel(x, y) != reference.at(x, y)[3];
      EXPECT_EQ(differences, 0);
    }
  }
}

// ---- reading hand-made files -------------------------------------------------------

class TargaReadFixtures : public CodecTest {};

// 16-bit pixels, 4-bit indices (a byte each) and packets that run across rows
// are checked against ImageMagick's reading of the same bytes.
TEST_F(TargaReadFixtures, DecodesWhatImageMagickReadsTheSameWay) {
  std::vector<uint8_t> words;
  for (uint32_t v : {0x7FFFu, 0x001Fu, 0x03E0u, 0x7C00u, 0x0421u, 0x4210u, 0x8000u, 0x5294u}) appendLE16(words, v);
  TgaFile sixteen;
  sixteen.Width = 4;
  sixteen.Height = 2;
  sixteen.Depth = 16;
  // Bottom-up, so the first four words form the lower row. Each word holds 5 bits per channel with
  // red on top: 7C00 is red, 03E0 green and 001F blue. The word 8000 sets just the bit above the
  // colours.
  sixteen.Descriptor = 0;
  sixteen.Pixels = words;

  TgaFile fourBit;
  fourBit.MapType = 1;
  fourBit.ImageType = 1;
  fourBit.MapLength = 16;
  fourBit.MapBits = 24;
  // Entries are stored blue, green, red; entry 1 is 16, 247, 3. The three values change at
  // different rates, so swapped channels or an index off by one give another colour.
  for (int i = 0; i < 16; ++i) fourBit.Map.insert(fourBit.Map.end(), {uint8_t(i * 16), uint8_t(255 - i * 8), uint8_t(i * 3)});
  fourBit.Width = 5;
  fourBit.Height = 2;
  fourBit.Depth = 4;
  fourBit.Pixels = {0, 1, 2, 3, 15, 14, 13, 4, 4, 9};

  // One run of 6 over rows of 4, then a literal of 2 that ends the image.
  TgaFile crossing;
  crossing.ImageType = 10;
  crossing.Width = 4;
  crossing.Height = 2;
  // The low 7 bits of a packet byte are the pixel count less one, and the top bit marks a run.
  // 0x85 repeats one pixel 6 times, filling the first row and half of the second; 0x01 brings the
  // 2 literal pixels that make up 8.
  crossing.Pixels = {0x85, 10, 20, 30, 0x01, 1, 2, 3, 4, 5, 6};

  struct Case {
    const char* Name;
    const TgaFile& File;
  };
  for (const Case& c : {Case{"16-bit", sixteen}, Case{"4-bit mapped", fourBit}, Case{"packets across rows", crossing}}) {
    SCOPED_TRACE(c.Name);
    const std::string file = path("fixture.tga");
    writeFile(file, c.File.bytes());
    TVXBitmap bitmap;
    // The same bytes go to our reader from memory and to ImageMagick from the file, so both judge
    // identical input.
    ASSERT_FALSE(readTga(c.File.bytes(), bitmap).Aborting);
    EXPECT_TRUE(samePixels(bitmap, decodeOriented(file)));
  }
}

TEST_F(TargaReadFixtures, MapIndicesStartAtTheFirstEntryAndOutsideReadsBlack) {
  TgaFile f;
  f.MapType = 1;
  f.ImageType = 1;
  // The stored map covers index values 2 and 3. Index 2 therefore reads the first stored entry,
  // while 1 lies below the map and 200 beyond it; both give black and the read still succeeds.
  f.MapFirst = 2;
  f.MapLength = 2;
  f.MapBits = 16;
  appendLE16(f.Map, 0x7C00);  // value 2: red
  appendLE16(f.Map, 0x001F);  // value 3: blue
  f.Width = 4;
  f.Depth = 8;
  f.Pixels = {2, 3, 1, 200};
  TVXBitmap bitmap;
  ASSERT_FALSE(readTga(f.bytes(), bitmap).Aborting);
  // TRGB lists blue first, so red is written 0, 0, 255.
  EXPECT_EQ(bitmap.GetPixels(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(bitmap.GetPixels(1, 0), (TRGB{255, 0, 0}));
  EXPECT_EQ(bitmap.GetPixels(2, 0), TRGB{});
  EXPECT_EQ(bitmap.GetPixels(3, 0), TRGB{});
}

TEST_F(TargaReadFixtures, OriginsGreyDepthsAndOneBitImages) {
  // Right-to-left, bottom-up 8-bit grey: the file's first pixel is the
  // bottom-right one.
  TgaFile grey;
  grey.ImageType = 3;
  grey.Width = 3;
  grey.Height = 2;
  grey.Depth = 8;
  grey.Descriptor = 0x10;
  grey.Pixels = {1, 2, 3, 4, 5, 6};
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  ASSERT_FALSE(readTga(grey.bytes(), bitmap, params).Aborting);
  EXPECT_EQ(bitmap.PixelFormat(), vx24RGB);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_TRUE(params.TGA_GrayLevel);
  // The first stored row, 1 2 3, is the bottom one and runs leftwards: 1 lands at (2, 1) and 3 at
  // (0, 1). The second row ends at the top left, so 6 lands at (0, 0).
  EXPECT_EQ(bitmap.GetPixels(2, 1), (TRGB{1, 1, 1}));
  EXPECT_EQ(bitmap.GetPixels(0, 1), (TRGB{3, 3, 3}));
  EXPECT_EQ(bitmap.GetPixels(0, 0), (TRGB{6, 6, 6}));

  // 16-bit grey: a grey byte and an attribute byte; a 4-bit grey byte is a
  // level like any other.
  TgaFile grey16 = grey;
  grey16.Depth = 16;
  grey16.Descriptor = 0x20;
  grey16.Width = 1;
  grey16.Height = 1;
  // 77 is the grey level. The 200 after it is the attribute byte and must not affect the colour.
  grey16.Pixels = {77, 200};
  ASSERT_FALSE(readTga(grey16.bytes(), bitmap).Aborting);
  EXPECT_EQ(bitmap.GetPixels(0, 0), (TRGB{77, 77, 77}));
  TgaFile grey4 = grey16;
  grey4.Depth = 4;
  grey4.Pixels = {170};
  ASSERT_FALSE(readTga(grey4.bytes(), bitmap).Aborting);
  EXPECT_EQ(bitmap.GetPixels(0, 0), (TRGB{170, 170, 170}));

  TgaFile bits;
  bits.ImageType = 11;
  bits.Width = 10;
  bits.Height = 1;
  bits.Depth = 1;
  // 0x84 with 1 is a run of five set pixels, 0x01 brings the two literals 0 and 1, and 0x82 with 0
  // is a run of three clear ones, ten in all. Even at one bit of depth a pixel takes a whole byte
  // in the file.
  bits.Pixels = {0x84, 1, 0x01, 0, 1, 0x82, 0};
  ASSERT_FALSE(readTga(bits.bytes(), bitmap, params).Aborting);
  // Asserted before the bit accessor is used, as that is meant for 1-bit bitmaps.
  ASSERT_EQ(bitmap.PixelFormat(), vx1g);
  EXPECT_EQ(params.BitsPerSample, 1);
  const bool expected[10] = {true, true, true, true, true, false, true, false, false, false};
  for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(bitmap.GetPixels_vx1g(x, 0), expected[x]) << x;
}

TEST_F(TargaReadFixtures, AlphaIsHandedBackOnlyWhenUsableAndWanted) {
  TgaFile f;
  f.Width = 2;
  f.Depth = 32;
  // Each pixel is blue, green, red, alpha, so the fourth and eighth bytes are the alpha values.
  f.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  TVXBitmap bitmap;
  EXPECT_EQ(readTga(f.bytes(), bitmap).Alpha, nullptr);  // every alpha 0: no channel
  EXPECT_EQ(bitmap.GetPixels(1, 0), (TRGB{4, 5, 6}));

  // One alpha other than 0 is enough to make the channel count; the first pixel then keeps its 0
  // in the mask.
  f.Pixels[7] = 128;
  const TgaReadResult read = readTga(f.bytes(), bitmap);
  ASSERT_NE(read.Alpha, nullptr);
  EXPECT_EQ(read.Alpha->GetPixel(0, 0), 0);
  EXPECT_EQ(read.Alpha->GetPixel(1, 0), 128);

  TIOParams params(nullptr);
  // The last argument asks the reader to ignore alpha, so the same file that gave a mask above
  // gives none here.
  EXPECT_EQ(readTga(f.bytes(), bitmap, params, false, true).Alpha, nullptr);
}

TEST_F(TargaReadFixtures, PreviewFillsTheParametersOnly) {
  TgaFile f;
  f.ImageType = 9;
  f.MapType = 1;
  f.MapLength = 2;
  f.MapBits = 24;
  f.Map.assign(6, 0);
  f.Width = 300;
  f.Height = 200;
  f.Depth = 8;
  // The zero is part of the stored ID and is counted in its length; the descriptor read back ends
  // before it.
  f.Id = std::string("scan 7") + '\0';
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // The file claims 300 x 200 pixels and stores none, so a preview that touched the pixel data
  // would fail here. It also has to leave the bitmap unallocated.
  EXPECT_FALSE(readTga(f.bytes(), bitmap, params, true).Aborting);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(params.Width, 300);
  EXPECT_EQ(params.Height, 200);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  EXPECT_TRUE(params.TGA_Compressed);
  EXPECT_EQ(params.TGA_Descriptor, "scan 7");
  EXPECT_EQ(params.DpiX(), 300);
  // The pixels themselves are missing, so the full read fails.
  EXPECT_TRUE(readTga(f.bytes(), bitmap, params).Aborting);
}

// ---- hostile and truncated input ----------------------------------------------------

TEST(TargaHostileInput, FailsCleanlyOnImpossibleHeaders) {
  // A valid two-pixel mapped image. Each case below copies it and changes the fields it is about,
  // so the refusal comes from that change.
  TgaFile mapped;
  mapped.MapType = 1;
  mapped.ImageType = 1;
  mapped.MapLength = 2;
  mapped.MapBits = 24;
  mapped.Map.assign(6, 9);
  mapped.Depth = 8;
  mapped.Width = 2;
  mapped.Pixels = {0, 1};

  struct Case {
    const char* Name;
    TgaFile File;
    size_t Cut = 0;  // bytes taken off the end
  };
  std::vector<Case> cases;
  auto add = [&](const char* Name, auto Change, size_t Cut = 0) {
    TgaFile f = mapped;
    Change(f);
    cases.push_back({Name, f, Cut});
  };
  add("mapped without a map", [](TgaFile& f) { f.MapType = 0; f.MapLength = 0; f.Map.clear(); });
  add("map of length 0", [](TgaFile& f) { f.MapLength = 0; f.Map.clear(); });
  add("map entry of 8 bits", [](TgaFile& f) { f.MapBits = 8; f.Map.resize(2); });
  // 60000 entries of 3 bytes would need 180000 bytes, and 6 are stored.
  add("map longer than the file", [](TgaFile& f) { f.MapLength = 60000; });
  add("24-bit indices", [](TgaFile& f) { f.Depth = 24; });
  add("true colour of 8 bits", [](TgaFile& f) { f.ImageType = 2; f.Depth = 8; });
  add("image type 7", [](TgaFile& f) { f.ImageType = 7; });
  // 65535 x 65535 one-byte indices come to about 4.3 billion bytes, while the file holds two. The
  // run-length case below claims the same size, and its two bytes are one packet at most.
  add("huge raw image", [](TgaFile& f) { f.Width = 65535; f.Height = 65535; });
  add("huge rle image", [](TgaFile& f) { f.ImageType = 9; f.Width = 65535; f.Height = 65535; });
  // The whole file is 18 + 200 + 6 + 2 = 226 bytes. Taking off 150 leaves 76, so the ID breaks off
  // after 58 of its 200 bytes.
  add("id longer than the file", [](TgaFile& f) { f.Id.assign(200, 'x'); }, 150);
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.File.bytes();
    bytes.resize(bytes.size() - c.Cut);
    TVXBitmap bitmap;
    const TgaReadResult read = readTga(bytes, bitmap);
    EXPECT_TRUE(read.Aborting) << c.Name;
    // A failed read must not hand back a mask, not even a partly filled one.
    EXPECT_EQ(read.Alpha, nullptr) << c.Name;
  }
}

// Every prefix of a valid run-length file: those that cut the pixels fail,
// those that cut only the extension area and footer read the whole image.
TEST(TargaHostileInput, EveryTruncationFailsCleanly) {
  TVXBitmap source;
  makePattern(source, 9, 5);
  TVXMask alpha;
  alpha.AllocateBits(9, 5, 8);
  alpha.Fill(200);
  TIOParams params(nullptr);
  const Encoded written = writeTga(source, params, &alpha);
  ASSERT_FALSE(written.Aborting);
  // The writer ends the file with a 495-byte extension area and a 26-byte footer, so the pixel
  // data stops this far from the end. A prefix of exactly pixelEnd bytes already holds the whole
  // image.
  const size_t pixelEnd = written.Bytes.size() - 495 - 26;
  forEachPrefix(written.Bytes, [&](const Bytes& Prefix) {
    TVXBitmap bitmap;
    const TgaReadResult read = readTga(Prefix, bitmap);
    // An assertion inside the callback ends the check of this prefix alone; it does not leave the
    // test itself.
    ASSERT_EQ(read.Aborting, Prefix.size() < pixelEnd);
    if (!read.Aborting) {
      EXPECT_TRUE(samePixels(bitmap, source));
    }
  });
}

// ---- writing ------------------------------------------------------------------------

class TargaWrite : public CodecTest {};

TEST_F(TargaWrite, NewParametersWriteRunLengthWithTheExtensionArea) {
  TVXBitmap bitmap;
  makePattern(bitmap);
  TIOParams params(nullptr);
  params.TGA_Descriptor = "pattern";
  params.TGA_Author = "A. Writer";
  params.TGA_ImageName = "job 12";
  params.TGA_Date = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0);
  params.TGA_Background = TRGB{30, 20, 10};
  params.TGA_XPos = 12;
  params.TGA_YPos = 34;
  const Encoded w = writeTga(bitmap, params);
  ASSERT_FALSE(w.Aborting);
  const std::vector<uint8_t>& b = w.Bytes;
  // The 18-byte header, 8 ID bytes, the extension area and the footer; strictly more, because the
  // pixels lie in between.
  ASSERT_GT(b.size(), 18u + 8 + 495 + 26);
  EXPECT_EQ(b[0], 8);   // "pattern" and its zero
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 10);  // run-length true colour
  EXPECT_EQ(readLE16(b, 8), 12);
  EXPECT_EQ(readLE16(b, 10), 34);
  EXPECT_EQ(readLE16(b, 12), 13);
  EXPECT_EQ(readLE16(b, 14), 7);
  EXPECT_EQ(b[16], 24);
  EXPECT_EQ(b[17], 0x20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[18]), 8), std::string("pattern") + '\0');

  // The footer is the offset of the extension area, the offset of the developer area and an
  // 18-byte signature with its final zero. The writer makes no developer area, so the second
  // offset is 0.
  const size_t footer = b.size() - 26;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[footer + 8]), 18), std::string("TRUEVISION-XFILE.") + '\0');
  EXPECT_EQ(readLE32(b, footer + 4), 0u);
  const size_t ext = readLE32(b, footer);
  // The extension area must end exactly where the footer begins, with nothing between them.
  ASSERT_EQ(ext, footer - 495);
  EXPECT_EQ(readLE16(b, ext), 495);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[ext + 2])), "A. Writer");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[ext + 379])), "job 12");
  // The stamp is stored as month, day, year, hour, minute, second, which turns 4 March 2021,
  // 05:06:07 into this list.
  const uint16_t stamp[6] = {3, 4, 2021, 5, 6, 7};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(readLE16(b, ext + 367 + 2 * i), stamp[i]) << i;
  // The key colour is stored as a zero byte, then red, green, blue, the reverse of the order in
  // TRGB: 30, 20, 10 comes out as 10, 20, 30.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + ext + 470, b.begin() + ext + 474), (std::vector<uint8_t>{0, 10, 20, 30}));
  // Aspect ratio and gamma are stored as two 16-bit words each, numerator then denominator: 10000
  // / 10000 is 1 and 22000 / 10000 is 2.2.
  EXPECT_EQ(readLE16(b, ext + 474), 10000);
  EXPECT_EQ(readLE16(b, ext + 476), 10000);
  EXPECT_EQ(readLE16(b, ext + 478), 22000);
  EXPECT_EQ(readLE16(b, ext + 480), 10000);

  // Read back: pixels and every parameter the file holds.
  TVXBitmap back;
  TIOParams readParams(nullptr);
  ASSERT_FALSE(readTga(b, back, readParams).Aborting);
  EXPECT_TRUE(samePixels(back, bitmap));
  EXPECT_EQ(readParams.TGA_Descriptor, "pattern");
  EXPECT_EQ(readParams.TGA_Author, "A. Writer");
  EXPECT_EQ(readParams.TGA_ImageName, "job 12");
  EXPECT_DOUBLE_EQ(readParams.TGA_Date, params.TGA_Date);
  EXPECT_EQ(readParams.TGA_Background, params.TGA_Background);
  EXPECT_DOUBLE_EQ(readParams.TGA_Gamma, 2.2);
  EXPECT_EQ(readParams.TGA_XPos, 12);
  EXPECT_TRUE(readParams.TGA_Compressed);

  // Ratios beyond 16 bits over 10000 keep fewer decimals instead of wrapping.
  params.TGA_Gamma = 10;
  // Over 10000, a gamma of 10 would need the numerator 100000 and this ratio 72500, both above
  // 65535. Over 1000 they are 10000 and 7250 and lose nothing, so the values can be compared
  // exactly.
  params.TGA_AspectRatio = 7.25;
  ASSERT_FALSE(readTga(writeTga(bitmap, params).Bytes, back, readParams).Aborting);
  EXPECT_DOUBLE_EQ(readParams.TGA_Gamma, 10);
  EXPECT_DOUBLE_EQ(readParams.TGA_AspectRatio, 7.25);
}

TEST_F(TargaWrite, RunLengthPacketsFollowTheRowRules) {
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(200, 1, vx24RGB));
  for (int32_t x = 0; x < 200; ++x) bitmap.SetPixels(x, 0, TRGB{1, 2, 3});
  TIOParams params(nullptr);
  const Encoded runs = writeTga(bitmap, params);
  ASSERT_FALSE(runs.Aborting);
  // Packets start at 19: the 18-byte header and one ID byte, the zero of an empty descriptor. A
  // packet holds at most 128 pixels, so 200 equal ones become runs of 128 and 72, with the packet
  // bytes 0x80 + 127 = 0xFF and 0x80 + 71 = 0xC7.
  EXPECT_EQ(std::vector<uint8_t>(runs.Bytes.begin() + 19, runs.Bytes.end() - 495 - 26),
            (std::vector<uint8_t>{0xFF, 1, 2, 3, 0xC7, 1, 2, 3}));

  // 128 different pixels: the literal of 127 takes the last one along; with
  // 129 two are left, and they form a packet of their own.
  for (const int32_t width : {128, 129}) {
    ASSERT_TRUE(bitmap.Allocate(width, 1, vx24RGB));
    // The values 0 to 128 all differ, so no two neighbours can form a run.
    for (int32_t x = 0; x < width; ++x) bitmap.SetPixels(x, 0, TRGB{uint8_t(x), 0, 0});
    const Encoded literal = writeTga(bitmap, params);
    // A literal's packet byte is its pixel count less one: 0x7F for 128 pixels in one packet, 0x7E
    // for 127 with 129 pixels. In the second case the next packet byte follows 127 x 3 colour
    // bytes and says 0x01 for the last two.
    EXPECT_EQ(literal.Bytes[19], width == 128 ? 0x7F : 0x7E);
    if (width == 129) {
      EXPECT_EQ(literal.Bytes[19 + 1 + 127 * 3], 0x01);
    }
    // Besides the pixels, the file length depends on the number of packet bytes: 19 + 1 + 384 +
    // 521 = 925 for 128 pixels and 19 + 2 + 387 + 521 = 929 for 129.
    EXPECT_EQ(literal.Bytes.size(), 19u + (width == 128 ? 1 : 2) + width * 3 + 495 + 26);
  }

  // Literals stop before a pair: a b c c d -> literal 2, run 2, literal 1.
  ASSERT_TRUE(bitmap.Allocate(5, 1, vx24RGB));
  const uint8_t values[5] = {1, 2, 3, 3, 4};
  for (int32_t x = 0; x < 5; ++x) bitmap.SetPixels(x, 0, TRGB{values[x], 0, 0});
  const Encoded mixed = writeTga(bitmap, params);
  EXPECT_EQ(std::vector<uint8_t>(mixed.Bytes.begin() + 19, mixed.Bytes.end() - 495 - 26),
            (std::vector<uint8_t>{0x01, 1, 0, 0, 2, 0, 0, 0x81, 3, 0, 0, 0x00, 4, 0, 0}));
}

// Grey images carry no colour-map fields, and a long descriptor is
// cut so that its length and zero still fit the one-byte ID length.
TEST_F(TargaWrite, HeadersStayValidForGreyImagesAndLongDescriptors) {
  TVXBitmap bitmap;
  makePattern(bitmap);
  TIOParams params(nullptr);
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 8;
  params.TGA_GrayLevel = true;
  params.TGA_Descriptor.assign(300, 'd');
  const Encoded w = writeTga(bitmap, params);
  ASSERT_FALSE(w.Aborting);
  // 255 is the largest ID length one byte can state: 254 characters and the final zero. That zero
  // is the last ID byte, at 18 + 254.
  EXPECT_EQ(w.Bytes[0], 255);
  EXPECT_EQ(w.Bytes[1], 0);
  EXPECT_EQ(w.Bytes[2], 11);
  for (size_t i = 3; i < 8; ++i) EXPECT_EQ(w.Bytes[i], 0) << "colour-map field byte " << i;
  EXPECT_EQ(w.Bytes[18 + 254], 0);

  const std::string file = path("grey.tga");
  writeFile(file, w.Bytes);
  TVXBitmap back;
  TIOParams readParams(nullptr);
  ASSERT_FALSE(readTga(w.Bytes, back, readParams).Aborting);
  EXPECT_EQ(readParams.TGA_Descriptor, std::string(254, 'd'));
  // The writer reduces colours with the grey weights in force, so the expected level is worked out
  // from the same weights and not from fixed numbers. Pixel (3, 4) has colour (3 / 2 + 4) % 12 =
  // 5, which is not grey, so the conversion really matters.
  const GrayWeights weights = GrayWeights::Current();
  const uint8_t level = weights.Byte(bitmap.GetPixels(3, 4));
  EXPECT_EQ(back.GetPixels(3, 4), (TRGB{level, level, level}));
  EXPECT_TRUE(samePixels(back, decodeOriented(file)));
}

TEST_F(TargaWrite, ImageMagickDecodesOurFilesToOurPixels) {
  struct Case {
    const char* Name;
    int32_t Samples, Bits;
    bool Compressed, Grey, Alpha;
    int32_t Depth, ImageType, MapLength;
  };
  const Case cases[] = {
      {"24-bit raw", 3, 8, false, false, false, 24, 2, 0},
      {"24-bit rle", 3, 8, true, false, false, 24, 10, 0},
      {"32-bit raw", 4, 8, false, false, true, 32, 2, 0},
      {"32-bit rle", 4, 8, true, false, true, 32, 10, 0},
      {"8-bit palette rle", 1, 8, true, false, false, 8, 9, 256},
      {"4-bit palette rle", 1, 4, true, false, false, 4, 9, 16},
      {"4-bit palette raw", 1, 4, false, false, false, 4, 1, 16},
      {"8-bit grey raw", 1, 8, false, true, false, 8, 3, 0},
      {"4-bit grey rle", 1, 4, true, true, false, 4, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXBitmap bitmap;
    makePattern(bitmap);
    TVXMask alpha;
    alpha.AllocateBits(13, 7, 8);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) alpha.SetPixel(x, y, (x * 19 + y * 7) % 256);
    // The values run from 0 up and wrap once near the lower right corner: at (12, 6) the sum is
    // 270, which gives 14. Neighbours differ, so a shifted mask is noticed.
    TIOParams params(nullptr);
    params.SamplesPerPixel = c.Samples;
    params.BitsPerSample = c.Bits;
    params.TGA_Compressed = c.Compressed;
    params.TGA_GrayLevel = c.Grey;
    const Encoded w = writeTga(bitmap, params, c.Alpha ? &alpha : nullptr);
    ASSERT_FALSE(w.Aborting);
    EXPECT_EQ(w.Bytes[16], c.Depth);
    EXPECT_EQ(w.Bytes[2], c.ImageType);
    // Bytes 5 and 6 hold the number of map entries. The writer also records the palette in the
    // parameters it was given, so the count there has to agree with the file.
    EXPECT_EQ(readLE16(w.Bytes, 5), c.MapLength);
    EXPECT_EQ(params.ColorMapCount(), c.MapLength);

    const std::string file = path("ours.tga");
    writeFile(file, w.Bytes);
    const ReferenceImage reference = decodeOriented(file);
    TVXBitmap back;
    const TgaReadResult read = readTga(w.Bytes, back);
    ASSERT_FALSE(read.Aborting);
    // Our reader and ImageMagick must agree on the file in every case; whether the file also
    // matches the original bitmap is a separate question, asked below for the colour cases.
    EXPECT_TRUE(samePixels(back, reference));
    // Twelve colours fit every palette exactly; grey keeps grey levels only.
    if (!c.Grey) {
      EXPECT_TRUE(samePixels(bitmap, reference));
    }
    if (c.Alpha) {
      ASSERT_NE(read.Alpha, nullptr);
      int32_t differences = 0;
      for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
          differences += (reference.at(x, y)[3] != alpha.GetPixel(x, y)) + (read.Alpha->GetPixel(x, y) != alpha.GetPixel(x, y));
      EXPECT_EQ(differences, 0);
    }
  }
}

// The usual parameters of a true-colour image (8 bits, 3 samples) keep it
// true colour: only one sample of 4 or 8 bits asks for a palette.
TEST_F(TargaWrite, TrueColourParametersAreNotReducedToAPalette) {
  TVXBitmap bitmap;
  makePattern(bitmap);
  TIOParams params(nullptr);
  params.UpdateBPSAndSPP(vx24RGB);
  const Encoded w = writeTga(bitmap, params);
  ASSERT_FALSE(w.Aborting);
  EXPECT_EQ(w.Bytes[16], 24);
  EXPECT_EQ(w.Bytes[1], 0);
}

TEST_F(TargaWrite, OneBitImagesRoundTrip) {
  TIOParams params(nullptr);
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 1;

  TVXBitmap bits;
  // Eleven pixels do not fill whole bytes, so handling of a partly used last byte in a bitmap row
  // is covered as well.
  ASSERT_TRUE(bits.Allocate(11, 3, vx1g));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 11; ++x) bits.SetPixels_vx1g(x, y, (x + y) % 3 == 0);
  const Encoded w = writeTga(bits, params);
  ASSERT_FALSE(w.Aborting);
  // A 1-bit image is written as run-length grey of depth 1 without a colour map, which is what the
  // reader turns back into a vx1g bitmap.
  EXPECT_EQ(w.Bytes[2], 11);
  EXPECT_EQ(w.Bytes[16], 1);
  EXPECT_EQ(readLE16(w.Bytes, 5), 0);
  TVXBitmap back;
  ASSERT_FALSE(readTga(w.Bytes, back).Aborting);
  ASSERT_EQ(back.PixelFormat(), vx1g);
  EXPECT_TRUE(samePixels(back, bits));

  // Two colours keep apart, the darker black, even where both are dark.
  TVXBitmap two;
  ASSERT_TRUE(two.Allocate(4, 2, vx24RGB));
  for (int32_t x = 0; x < 4; ++x) {
    // Row 0 is a dark red, row 1 a still darker blue. A fixed threshold at half brightness would
    // turn both black; the writer has to tell them apart, so the red row comes back set and the
    // blue one clear.
    two.SetPixels(x, 0, TRGB{.b = 0, .g = 0, .r = 90});
    two.SetPixels(x, 1, TRGB{.b = 40, .g = 0, .r = 0});
  }
  ASSERT_FALSE(readTga(writeTga(two, params).Bytes, back).Aborting);
  EXPECT_TRUE(back.GetPixels_vx1g(2, 0));
  EXPECT_FALSE(back.GetPixels_vx1g(2, 1));
}

TEST_F(TargaWrite, FailuresSetAborting) {
  TIOParams params(nullptr);
  TVXBitmap bitmap;
  makePattern(bitmap);
  const auto full = static_cast<int64_t>(writeTga(bitmap, params).Bytes.size());
  // The rooms cut the file at different stages: before the first byte, inside the header, inside
  // the pixel packets, which start at offset 19, and one byte before the end of the footer. The
  // last one shows that the final write is checked too.
  for (int64_t room : {int64_t{0}, int64_t{10}, int64_t{100}, full - 1}) {
    ShortStream stream(room);
    bool aborting = false;
    NullProgress progress(aborting);
    VXWriteTGAStream(stream, bitmap, params, nullptr, progress);
    EXPECT_TRUE(aborting) << room;
  }

  TVXBitmap grey;
  // An 8-bit grey bitmap is not a format this writer accepts, so it must abort and not write
  // something else.
  ASSERT_TRUE(grey.Allocate(4, 4, vx8g));
  EXPECT_TRUE(writeTga(grey, params).Aborting);
  TVXBitmap wide;
  // The header stores the width in 16 bits, so 65535 is the widest image it can describe and 65536
  // must be refused.
  ASSERT_TRUE(wide.Allocate(65536, 1, vx1g));
  EXPECT_TRUE(writeTga(wide, params).Aborting);
}

TEST_F(TargaWrite, ProgressReachesAHundredAndAbortingStopsReading) {
  TVXBitmap bitmap;
  // With 50 rows each one is worth 2 percent, so 50 percent falls exactly on a row boundary.
  makePattern(bitmap, 13, 50);
  TIOParams params(nullptr);
  const std::vector<uint8_t> bytes = writeTga(bitmap, params).Bytes;

  bool aborting = false;
  std::vector<int32_t> reported;
  TProgressRec progress;
  VXInitProgressRec(nullptr, &aborting, progress, [&](TObject*, int32_t per) {
    reported.push_back(per);
    // The callback sets the same flag the reader watches, as a user cancelling halfway would.
    if (per >= 50) aborting = true;
  });
  TBytesStream stream(bytes);
  TVXBitmap back;
  TVXMask* alpha = nullptr;
  VXReadTGAStream(stream, back, params, progress, false, alpha, false);
  EXPECT_TRUE(aborting);
  ASSERT_FALSE(reported.empty());
  // No report after 50 shows that the reader stopped at the row where the flag was set. The step
  // kept in the record is 100 / 50 = 2.
  EXPECT_EQ(reported.back(), 50);
  EXPECT_DOUBLE_EQ(progress.per1, 2.0);

  // The flag is still set from the cancelled read and is shared with the next record, so it has to
  // be cleared before writing.
  aborting = false;
  reported.clear();
  VXInitProgressRec(nullptr, &aborting, progress, [&](TObject*, int32_t per) { reported.push_back(per); });
  TMemoryStream out;
  VXWriteTGAStream(out, bitmap, params, nullptr, progress);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(reported.back(), 100);
  // Reports may repeat a value but must not go backwards.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

}  // namespace
}  // namespace varnexa::testing
