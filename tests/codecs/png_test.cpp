// The PNG codec: files written by ImageMagick decoded to ImageMagick's
// pixels, files we write decoded by ImageMagick to ours, hand-made files for
// the native layouts, metadata and damaged input, the engines, the content
// test and the front end's PNG methods.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/png/png_codec.h"
#include "codecs/png/png_descriptor.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "png_crc.h"
#include "procfront/proc_unit.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// ---- hand-made files -----------------------------------------------------------------------------

std::vector<uint8_t> chunk(const char* Type, const std::vector<uint8_t>& Data) {
  // The length field counts Data alone, while the CRC covers the four type letters as well as
  // Data. That is why the sum starts at offset 4, just past the length, and runs over Data.size()
  // + 4 bytes. Type has to have at least four characters, because exactly four are copied. An
  // empty Data gives the 12-byte chunk that IEND uses.
  std::vector<uint8_t> b;
  appendBE32(b, static_cast<uint32_t>(Data.size()));
  b.insert(b.end(), Type, Type + 4);
  b.insert(b.end(), Data.begin(), Data.end());
  appendBE32(b, pngCrc32(b.data() + 4, Data.size() + 4));
  return b;
}

// A zlib stream of stored (uncompressed) blocks.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& Raw) {
  // The two header bytes read as a big-endian number must be a multiple of 31: 0x7801 is 30721, or
  // 31 * 991. Changing either byte alone makes the header invalid.
  std::vector<uint8_t> z{0x78, 0x01};
  size_t at = 0;
  // The loop tests its condition at the end so that empty input still produces one block. With Raw
  // empty, n is 0 and last is true, which gives a final block of length 0 and keeps the stream
  // well formed.
  do {
    // A stored block has a 16-bit length field, so 65535 bytes is the most one block can hold.
    // Input of 70000 bytes becomes a block of 65535 and a final one of 4465.
    const size_t n = std::min<size_t>(Raw.size() - at, 65535);
    const bool last = at + n == Raw.size();
    z.push_back(last ? 1 : 0);
    // The length goes low byte first, followed by its ones' complement in the same order, unlike
    // the big-endian fields elsewhere in a PNG. For n = 19 the four bytes are 13 00 EC FF in hex.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), Raw.begin() + static_cast<std::ptrdiff_t>(at), Raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < Raw.size());
  // This is the Adler-32 that ends a zlib stream. It is taken over the raw bytes, not the stored
  // blocks, with the sum a starting at 1, so empty input gives 1. It is written big-endian with b
  // in the upper half.
  uint32_t a = 1;
  uint32_t b = 0;
  for (uint8_t v : Raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  appendBE32(z, (b << 16) | a);
  return z;
}

// A PNG laid out by hand: header, chunks before the image data, the rows
// (each behind filter byte 0), chunks after it.
struct PngFile {
  // The defaults describe an RGB image of 4 x 2 pixels with 8 bits per sample, so a row is 12
  // bytes. Nothing checks Rows against these fields, which lets a test state a size or depth that
  // the data does not match.
  uint32_t Width = 4;
  uint32_t Height = 2;
  uint8_t Depth = 8;
  uint8_t Type = 2;
  // The entries of Before and After are complete chunks as chunk() returns them, with length and
  // CRC, and they are copied into the file in the order given. A palette therefore has to be added
  // before a tRNS or bKGD that refers to it.
  std::vector<std::vector<uint8_t>> Before;
  std::vector<std::vector<uint8_t>> Rows;
  std::vector<uint8_t> ExtraData;  // after the rows, inside the zlib stream
  size_t IdatSize = 0;             // the zlib stream in chunks of this size; 0: one chunk
  std::vector<std::vector<uint8_t>> After;

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b{137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> ihdr;
    appendBE32(ihdr, Width);
    appendBE32(ihdr, Height);
    // The three zeros are compression method, filter method and interlace method, so files built
    // here are not interlaced. Tests of interlaced input get their files from ImageMagick or from
    // our writer.
    ihdr.insert(ihdr.end(), {Depth, Type, 0, 0, 0});
    const auto add = [&b](const std::vector<uint8_t>& c) { b.insert(b.end(), c.begin(), c.end()); };
    add(chunk("IHDR", ihdr));
    for (const auto& c : Before) add(c);
    std::vector<uint8_t> raw;
    for (const auto& r : Rows) {
      // Filter type 0 means the row's bytes are stored as they are, so a test can write expected
      // sample values straight into Rows. A 4-pixel RGB row takes 13 bytes in the raw data.
      raw.push_back(0);
      raw.insert(raw.end(), r.begin(), r.end());
    }
    raw.insert(raw.end(), ExtraData.begin(), ExtraData.end());
    const std::vector<uint8_t> z = zlibStored(raw);
    // The step cannot become 0 and stall the loop below: z has at least its header, one block
    // header and the checksum even when there are no rows.
    const size_t step = IdatSize == 0 ? z.size() : IdatSize;
    // Chunk borders ignore row and block borders, and min() shortens the last chunk. A 106-byte
    // stream with IdatSize 19 gives five chunks of 19 bytes and one of 11.
    for (size_t at = 0; at < z.size(); at += step)
      add(chunk("IDAT", std::vector<uint8_t>(z.begin() + static_cast<std::ptrdiff_t>(at),
                                             z.begin() + static_cast<std::ptrdiff_t>(std::min(z.size(), at + step)))));
    for (const auto& c : After) add(c);
    add(chunk("IEND", {}));
    return b;
  }
};

// An 8-bit palette image of 4 x 2 indexes 0..7 with a palette of 8 entries.
PngFile paletteFile() {
  PngFile f;
  f.Type = 3;
  std::vector<uint8_t> plte;
  // The file stores red, green, blue, so entry 7 is red 210, green 100, blue 193. Tests compare
  // against TRGB, whose values are listed blue first, which makes the same entry TRGB{193, 100,
  // 210}.
  for (int i = 0; i < 8; ++i) plte.insert(plte.end(), {static_cast<uint8_t>(i * 30), 100, static_cast<uint8_t>(200 - i)});
  f.Before.push_back(chunk("PLTE", plte));
  f.Rows = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  return f;
}

// ---- reading --------------------------------------------------------------------------------------

Decoded decodePng(const std::vector<uint8_t>& Bytes, bool Native = false, bool ParamsOnly = false) {
  Decoded d;
  // Native has to be set before the read, because the reader picks the bitmap's pixel format from
  // it. The progress object is tied to d.Aborting, so the returned value also tells whether the
  // read failed.
  d.Params->NativePixelFormat = Native;
  TBytesStream stream(Bytes);
  NullProgress progress(d.Aborting);
  VXReadPNGStream(&stream, d.Bitmap.get(), *d.Params, ParamsOnly, progress);
  return d;
}

// An image without an alpha channel counts as opaque. That matches the 255 in the reference pixels
// of an opaque file, so callers need no separate case for it.
uint8_t alphaAt(TVXBitmap& Image, int32_t x, int32_t y) {
  if (!Image.HasAlphaChannel()) return 255;
  return static_cast<const uint8_t*>(Image.AlphaChannel()->ScanLine(y))[x];
}

::testing::AssertionResult sameAlphaChannel(TVXBitmap& Image, const ReferenceImage& Reference) {
  // The loops run over the reference's size, so Image must be at least that large. The first
  // differing pixel ends the comparison and is named in the message.
  for (int32_t y = 0; y < Reference.Height; ++y)
    for (int32_t x = 0; x < Reference.Width; ++x)
      if (alphaAt(Image, x, y) != Reference.at(x, y)[3])
        return ::testing::AssertionFailure() << "alpha at (" << x << "," << y << "): " << int(alphaAt(Image, x, y))
                                             << " vs " << int(Reference.at(x, y)[3]);
  return ::testing::AssertionSuccess();
}

// The three IHDR fields that decide how the samples are laid out, held as int so that -1 can stand
// for a file too short to have them.
struct FileHeader {
  int Depth;
  int Type;
  int Interlace;
};

// The signature takes 8 bytes, the chunk's length and type another 8, width and height 8 more.
// That puts depth at offset 24 and colour type at 25; compression and filter follow, and interlace
// is at 28, so 29 bytes are needed. Shorter input gives -1 values, which match no expected header.
FileHeader headerOf(const std::vector<uint8_t>& Bytes) {
  if (Bytes.size() < 29) return {-1, -1, -1};
  return {Bytes[24], Bytes[25], Bytes[28]};
}

// The PNG engine is a global setting, and one test switches it to the codec library. Resetting it
// here rather than at the end of that test keeps later tests on the automatic choice even when an
// ASSERT leaves the test early.
class PngCodec : public CodecTest {
protected:
  void TearDown() override {
    VXGetGlobalSettings()->SetPNGEngine(vxenAuto);
    CodecTest::TearDown();
  }
};

// One file for ImageMagick to write, with the header that file must have and the pixel format our
// reader must choose when NativePixelFormat is off.
struct ImageMagickCase {
  const char* Name;
  std::vector<std::string> Args;  // the output file follows
  const char* Prefix;             // of the output file name
  FileHeader Header;
  TVXPixelFormat Format;
};

// ImageMagick serves twice, as the writer of the file and as the source of the expected pixels.
// The width of 13 is not a multiple of 8, so 1-bit rows end in a partly used byte: 13 pixels take
// two bytes, with five bits used in the second.
TEST_F(PngCodec, FilesOfImageMagickDecodeToItsPixels) {
  const std::vector<std::string> alphaGradient{"-size", "13x7", "gradient:rgba(255,0,0,1)-rgba(0,0,255,0.2)", "-depth",
                                               "8"};
  // The list is taken by value, so adding a case's options leaves the shared base list unchanged
  // for the cases after it.
  const auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
  };
  const std::vector<std::string> grey{"-size", "13x7", "gradient:white-black"};
  const std::vector<std::string> colour{"-size", "13x7", "gradient:red-blue", "-depth", "8"};
  // A blue rectangle of 7 x 4 pixels on red gives exactly two colours, which fit a 1-bit palette.
  // The 2-bit case below draws a lime rectangle as well, because three colours need a second bit.
  const std::vector<std::string> twoColours{"-size", "13x7", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 6,3"};
  const std::vector<ImageMagickCase> cases{
      {"grey 1", with(grey, {"-threshold", "50%", "-define", "png:color-type=0", "-define", "png:bit-depth=1"}), "",
       {1, 0, 0}, vx1g},
      {"grey 2", with(grey, {"-depth", "2", "-define", "png:color-type=0", "-define", "png:bit-depth=2"}), "", {2, 0, 0},
       vx24RGB},
      {"grey 4", with(grey, {"-depth", "4", "-define", "png:color-type=0", "-define", "png:bit-depth=4"}), "", {4, 0, 0},
       vx24RGB},
      {"grey 8", with(grey, {"-define", "png:color-type=0", "-define", "png:bit-depth=8"}), "", {8, 0, 0}, vx24RGB},
      {"grey 8 interlaced",
       with(grey, {"-interlace", "PNG", "-define", "png:color-type=0", "-define", "png:bit-depth=8"}), "", {8, 0, 1},
       vx24RGB},
      {"grey 16", with(grey, {"-depth", "8", "-depth", "16", "-define", "png:color-type=0", "-define", "png:bit-depth=16"}),
       "", {16, 0, 0}, vx24RGB},
      {"grey alpha", with(alphaGradient, {"-colorspace", "Gray", "-define", "png:color-type=4", "-define", "png:bit-depth=8"}),
       "", {8, 4, 0}, vx24RGB},
      {"rgb 8", with(colour, {"-define", "png:color-type=2", "-define", "png:bit-depth=8"}), "", {8, 2, 0}, vx24RGB},
      {"rgb 16", with(colour, {"-depth", "16", "-define", "png:color-type=2"}), "PNG48:", {16, 2, 0}, vx24RGB},
      {"rgba 8", with(alphaGradient, {"-define", "png:color-type=6", "-define", "png:bit-depth=8"}), "", {8, 6, 0}, vx24RGB},
      {"rgba 16", with(alphaGradient, {"-depth", "16", "-define", "png:color-type=6"}), "PNG64:", {16, 6, 0}, vx24RGB},
      {"rgba interlaced",
       with(alphaGradient, {"-interlace", "PNG", "-define", "png:color-type=6", "-define", "png:bit-depth=8"}), "",
       {8, 6, 1}, vx24RGB},
      {"palette 1", with(twoColours, {"-define", "png:bit-depth=1"}), "PNG8:", {1, 3, 0}, vx24RGB},
      {"palette 1 interlaced", with(twoColours, {"-define", "png:bit-depth=1", "-interlace", "PNG"}), "PNG8:", {1, 3, 1},
       vx24RGB},
      {"palette 2", with(twoColours, {"-fill", "lime", "-draw", "rectangle 8,0 12,6", "-define", "png:color-type=3",
                                      "-define", "png:bit-depth=2"}),
       "", {2, 3, 0}, vx24RGB},
      {"palette 4", with(colour, {"-colors", "12", "-define", "png:color-type=3", "-define", "png:bit-depth=4"}), "",
       {4, 3, 0}, vx24RGB},
      {"palette with tRNS",
       with(colour, {"-alpha", "set", "-region", "5x3+6+2", "-alpha", "transparent", "+region"}), "PNG8:", {8, 3, 0},
       vx24RGB},
  };
  for (const ImageMagickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = path("im.png");
    std::vector<std::string> args = c.Args;
    // A prefix such as PNG8: or PNG48: must be joined to the path in a single argument, since
    // ImageMagick reads it as the output format.
    args.push_back(std::string(c.Prefix) + file);
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(file);
    const FileHeader h = headerOf(bytes);
    // The header is checked before decoding, because ImageMagick may store another layout than the
    // options ask for. Without these checks a case named after 2-bit grey could pass while testing
    // 8-bit grey.
    ASSERT_EQ(h.Depth, c.Header.Depth);
    ASSERT_EQ(h.Type, c.Header.Type);
    ASSERT_EQ(h.Interlace, c.Header.Interlace);
    Decoded d = decodePng(bytes);
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->PixelFormat(), c.Format);
    const ReferenceImage reference = decodeWithImageMagick(file);
    EXPECT_TRUE(samePixels(*d.Bitmap, reference));
    EXPECT_TRUE(sameAlphaChannel(*d.Bitmap, reference));
    EXPECT_EQ(d.Params->Width, 13);
    EXPECT_EQ(d.Params->Height, 7);
    EXPECT_EQ(d.Params->ImageCount(), 1);
    // For palette files the expected value is 8 whatever the width of the indexes, so a 1-bit
    // palette file also reports 8. The other types report the depth from the header.
    EXPECT_EQ(d.Params->BitsPerSample, c.Header.Type == 3 ? 8 : c.Header.Depth);
    EXPECT_EQ(d.Params->PNG_Interlaced, c.Header.Interlace != 0);
    EXPECT_EQ(d.Params->ColorMapCount() > 0, c.Header.Type == 3);
  }
}

TEST_F(PngCodec, NativeLayoutsKeepTheFileSamples) {
  // Palette with a tRNS of 3 entries: vx8p, alpha from them and 255 above.
  PngFile pal = paletteFile();
  pal.Before.push_back(chunk("tRNS", {0, 80, 160}));
  Decoded d = decodePng(pal.bytes(), true);
  ASSERT_FALSE(d.Aborting);
  ASSERT_EQ(d.Bitmap->PixelFormat(), vx8p);
  EXPECT_EQ(d.Params->ColorMapCount(), 8);
  const uint8_t expectedAlpha[8] = {0, 80, 160, 255, 255, 255, 255, 255};
  for (int32_t i = 0; i < 8; ++i) {
    // The indexes 0 to 7 fill the image row by row, so index i lies at column i % 4 of row i / 4.
    // Index 6 is at (2, 1).
    const int32_t x = i % 4;
    const int32_t y = i / 4;
    EXPECT_EQ(static_cast<const uint8_t*>(d.Bitmap->ScanLine(y))[x], i);
    EXPECT_EQ(d.Bitmap->GetPalette(i), (TRGB{static_cast<uint8_t>(200 - i), 100, static_cast<uint8_t>(i * 30)}));
    EXPECT_EQ(alphaAt(*d.Bitmap, x, y), expectedAlpha[i]) << i;
  }
  // The same file without NativePixelFormat: colour with the same alpha.
  Decoded rgb = decodePng(pal.bytes(), false);
  ASSERT_EQ(rgb.Bitmap->PixelFormat(), vx24RGB);
  // Pixel (3, 1) holds index 7, whose entry is blue 200 - 7 = 193, green 100 and red 7 * 30 = 210.
  // Pixel (1, 0) holds index 1, so its alpha is the second tRNS byte, 80.
  EXPECT_EQ(rgb.Bitmap->GetPixels(3, 1), (TRGB{193, 100, 210}));
  EXPECT_EQ(alphaAt(*rgb.Bitmap, 1, 0), 80);

  // 16-bit grey: vx16g with the samples in the machine's order; else the
  // high bytes as colour.
  PngFile g16;
  g16.Type = 0;
  g16.Depth = 16;
  g16.Width = 2;
  g16.Height = 1;
  // PNG stores 16-bit samples high byte first, so these four bytes are the two pixels 0x1234 and
  // 0xABCD. Both have differing bytes, which makes a missing or doubled swap visible in the
  // uint16_t values read below.
  g16.Rows = {{0x12, 0x34, 0xAB, 0xCD}};
  Decoded n16 = decodePng(g16.bytes(), true);
  ASSERT_FALSE(n16.Aborting);
  ASSERT_EQ(n16.Bitmap->PixelFormat(), vx16g);
  const auto* samples = static_cast<const uint16_t*>(n16.Bitmap->ScanLine(0));
  EXPECT_EQ(samples[0], 0x1234);
  EXPECT_EQ(samples[1], 0xABCD);
  Decoded c16 = decodePng(g16.bytes(), false);
  ASSERT_EQ(c16.Bitmap->PixelFormat(), vx24RGB);
  // The second sample, 0xABCD, is reduced to its high byte 0xAB, which then fills all three colour
  // components.
  EXPECT_EQ(c16.Bitmap->GetPixels(1, 0), (TRGB{0xAB, 0xAB, 0xAB}));

  PngFile g8;
  g8.Type = 0;
  // Depth, Width and Height keep their defaults, so each row is four one-byte samples. The byte at
  // column 2 of row 1 is 7.
  g8.Rows = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  Decoded n8 = decodePng(g8.bytes(), true);
  ASSERT_EQ(n8.Bitmap->PixelFormat(), vx8g);
  EXPECT_EQ(static_cast<const uint8_t*>(n8.Bitmap->ScanLine(1))[2], 7);
  EXPECT_FALSE(n8.Bitmap->HasAlphaChannel());
}

TEST_F(PngCodec, OneBitPalettesBecomeTheirTwoColours) {
  // Red and blue; then a palette of one entry, whose missing second entry
  // reads as black rather than past the palette.
  for (const bool shortPalette : {false, true}) {
    SCOPED_TRACE(shortPalette ? "one entry" : "two entries");
    PngFile f;
    f.Type = 3;
    f.Depth = 1;
    f.Width = 10;
    f.Before.push_back(chunk("PLTE", shortPalette ? std::vector<uint8_t>{255, 0, 0}
                                                  : std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
    // Pixels are packed from the highest bit down. The first row reads 1010 0000 01, so pixels 0,
    // 2 and 9 have index 1 and the others index 0; the last six bits are padding. The second row
    // has index 1 in all ten pixels.
    f.Rows = {{0b10100000, 0b01000000}, {0xFF, 0xC0}};
    Decoded d = decodePng(f.bytes());
    ASSERT_FALSE(d.Aborting);
    ASSERT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
    const TRGB red{0, 0, 255};
    // This is the expected colour of index 1. With the short palette it is the zero TRGB, since no
    // second entry exists in the file.
    const TRGB one = shortPalette ? TRGB{} : TRGB{255, 0, 0};
    EXPECT_EQ(d.Bitmap->GetPixels(0, 0), one);
    EXPECT_EQ(d.Bitmap->GetPixels(1, 0), red);
    EXPECT_EQ(d.Bitmap->GetPixels(9, 0), one);
    // Pixels 8 and 9 come from the second byte of the row, so they catch a reader that repeats or
    // skips bytes after the first eight pixels.
    EXPECT_EQ(d.Bitmap->GetPixels(8, 0), red);
    EXPECT_EQ(d.Bitmap->GetPixels(9, 1), one);
  }
}

TEST_F(PngCodec, ParametersResolutionAndBackground) {
  PngFile f;
  std::vector<uint8_t> phys;
  // The values are pixels per metre, as the unit byte 1 says. 2835 * 0.0254 is 72.01 and 5906 *
  // 0.0254 is 150.01, which give 72 and 150 dpi after rounding. Different values per axis show up
  // a swap of the two.
  appendBE32(phys, 2835);
  appendBE32(phys, 5906);
  phys.push_back(1);
  f.Rows = {std::vector<uint8_t>(12, 9), std::vector<uint8_t>(12, 9)};
  f.Before.push_back(chunk("pHYs", phys));
  Decoded d = decodePng(f.bytes(), false, true);
  EXPECT_FALSE(d.Aborting);
  EXPECT_EQ(d.Params->DpiX(), 72);
  EXPECT_EQ(d.Params->DpiY(), 150);
  EXPECT_EQ(d.Params->Width, 4);
  EXPECT_EQ(d.Params->SamplesPerPixel, 3);
  EXPECT_TRUE(d.Bitmap->IsEmpty()) << "parameters only";

  // Without a pHYs chunk the file states no resolution, and the reader is expected to fill in the
  // defaults of the global settings.
  f.Before.clear();
  Decoded none = decodePng(f.bytes());
  EXPECT_EQ(none.Params->DpiX(), VXGetGlobalSettings()->DefaultDPIX);
  EXPECT_EQ(none.Params->DpiY(), VXGetGlobalSettings()->DefaultDPIY);

  // Background chunks of every kind, reduced to 8 bits; none, or a palette
  // index beyond the palette, keeps the default.
  struct BackgroundCase {
    const char* Name;
    uint8_t Type;
    uint8_t Depth;
    // The chunk's samples take two bytes each for grey and RGB whatever the image depth, while a
    // palette image has a single index byte. Expected lists blue first, so the chunk's red 10,
    // green 20, blue 30 appears as TRGB{30, 20, 10}.
    std::vector<uint8_t> Chunk;
    TRGB Expected;
  };
  // No case with a usable chunk yields this colour, so finding it after the read shows that the
  // preset value was kept.
  const TRGB fallback{1, 2, 3};
  // Low depths are scaled to the full range: grey 5 of 15 becomes 5 * 17 = 85. For 16 bits, 0x8080
  // becomes 128 and 0x4040 becomes 64. Palette index 2 is red 60, green 100, blue 198, while index
  // 9 lies past the 8 entries.
  const std::vector<BackgroundCase> cases{
      {"rgb 8", 2, 8, {0, 10, 0, 20, 0, 30}, TRGB{30, 20, 10}},
      {"rgb 16", 2, 16, {0xFF, 0xFF, 0x80, 0x80, 0, 0}, TRGB{0, 128, 255}},
      {"grey 16", 0, 16, {0x40, 0x40}, TRGB{64, 64, 64}},
      {"grey 4", 0, 4, {0, 5}, TRGB{85, 85, 85}},
      {"palette", 3, 8, {2}, TRGB{198, 100, 60}},
      {"palette index beyond", 3, 8, {9}, fallback},
      {"none", 2, 8, {}, fallback},
  };
  for (const BackgroundCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // paletteFile() already holds the PLTE chunk, so the bKGD added further down comes after it.
    // The size and rows it set are replaced by a single pixel.
    PngFile b = c.Type == 3 ? paletteFile() : PngFile{};
    b.Type = c.Type;
    b.Depth = c.Depth;
    b.Width = 1;
    b.Height = 1;
    // The length is that of one pixel: 3 bytes for RGB 8, 6 for RGB 16, 2 for grey 16. For grey 4
    // the division 4 / 8 gives 0, so max() raises it to the one byte that holds the pixel.
    b.Rows = {std::vector<uint8_t>(c.Type == 2 ? c.Depth * 3 / 8 : std::max(1, c.Depth / 8), 0)};
    if (!c.Chunk.empty()) b.Before.push_back(chunk("bKGD", c.Chunk));
    Decoded bd;
    // The background must be set before reading for the fallback cases to mean anything.
    // decodePng() creates its own parameters, so this test makes the calls itself.
    bd.Params->PNG_Background = fallback;
    TBytesStream stream(b.bytes());
    NullProgress progress(bd.Aborting);
    VXReadPNGStream(&stream, bd.Bitmap.get(), *bd.Params, false, progress);
    EXPECT_FALSE(bd.Aborting);
    EXPECT_EQ(bd.Params->PNG_Background, c.Expected);
  }
}

TEST_F(PngCodec, TextChunksOfEveryKindInFileOrder) {
  PngFile f;
  f.Rows = {std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0)};
  std::vector<uint8_t> text = bytesOf("Title");
  // A zero byte ends the keyword, and the rest of the chunk is the text. The Latin-1 byte 0xE9 is
  // expected back as the two UTF-8 bytes C3 A9.
  text.push_back(0);
  text.insert(text.end(), {'C', 'a', 'f', 0xE9});  // Latin-1
  f.Before.push_back(chunk("tEXt", text));
  std::vector<uint8_t> ztxt = bytesOf("Comment");
  // The first zero ends the keyword, the second is the compression method, and the zlib stream
  // follows directly.
  ztxt.insert(ztxt.end(), {0, 0});
  const std::vector<uint8_t> packed = zlibStored(bytesOf("packed words"));
  ztxt.insert(ztxt.end(), packed.begin(), packed.end());
  f.Before.push_back(chunk("zTXt", ztxt));
  std::vector<uint8_t> itxt = bytesOf("Author");
  // The five zeros are the end of the keyword, the compression flag, the compression method, the
  // end of an empty language tag and the end of an empty translated keyword. The text after them
  // is UTF-8 and must come back unchanged.
  itxt.insert(itxt.end(), {0, 0, 0, 0, 0});  // no compression, no language
  const std::string greek = "\xCE\xB1\xCE\xB2";
  itxt.insert(itxt.end(), greek.begin(), greek.end());
  f.Before.push_back(chunk("iTXt", itxt));
  std::vector<uint8_t> late = bytesOf("Late");
  late.push_back(0);
  late.push_back('z');
  f.After.push_back(chunk("tEXt", late));

  Decoded d = decodePng(f.bytes());
  ASSERT_FALSE(d.Aborting);
  const TStringList& keys = *d.Params->PNG_TextKeys();
  const TStringList& values = *d.Params->PNG_TextValues();
  ASSERT_EQ(keys.Count(), 4);
  ASSERT_EQ(values.Count(), 4);
  EXPECT_EQ(keys[0], "Title");
  EXPECT_EQ(values[0], "Caf\xC3\xA9");
  EXPECT_EQ(keys[1], "Comment");
  EXPECT_EQ(values[1], "packed words");
  EXPECT_EQ(keys[2], "Author");
  EXPECT_EQ(values[2], greek);
  EXPECT_EQ(keys[3], "Late") << "texts after the image data are kept too";
  EXPECT_EQ(values[3], "z");

  // Parameters only: the texts before the image.
  Decoded p = decodePng(f.bytes(), false, true);
  // The text named Late sits behind the image data, where a read of the parameters alone does not
  // go, so three of the four are found.
  EXPECT_EQ(p.Params->PNG_TextKeys()->Count(), 3);
}

TEST_F(PngCodec, DamagedFilesFailCleanly) {
  PngFile good;
  good.Width = 6;
  good.Height = 5;
  // Row y is filled with 40 * y + 10, that is 10, 50, 90, 130 and 170. A pixel's value therefore
  // tells which row it came from.
  for (int y = 0; y < 5; ++y) good.Rows.push_back(std::vector<uint8_t>(18, static_cast<uint8_t>(40 * y + 10)));
  const std::vector<uint8_t> bytes = good.bytes();
  ASSERT_FALSE(decodePng(bytes).Aborting);
  // The first IDAT starts after the 8-byte signature and the 25-byte IHDR chunk: 4 for length, 4
  // for type, 13 of data and 4 of CRC. IEND takes the last 12 bytes. The cuts and flips below are
  // placed relative to these two offsets, so good must not gain extra chunks.
  const size_t idat = 8 + 25;
  const size_t iend = bytes.size() - 12;

  struct Damage {
    const char* Name;
    std::vector<uint8_t> Bytes;
  };
  // The count must not exceed the file's size, since the iterators are not checked.
  const auto cut = [&bytes](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); };
  // The change is made to a copy, so each case has just one damaged byte. Offset idat - 1 is the
  // last byte of the header's CRC, iend - 1 the last of the image data's CRC, and idat + 8 the
  // first byte of the zlib stream.
  const auto flip = [&bytes](size_t at) {
    std::vector<uint8_t> b = bytes;
    b[at] ^= 0x55;
    return b;
  };
  std::vector<Damage> cases{
      {"empty", {}},
      {"half a signature", cut(4)},
      {"signature only", cut(8)},
      {"inside the header", cut(20)},
      {"after the header", cut(idat)},
      {"inside the image data", cut(idat + 40)},
      {"without the end chunk", cut(iend)},
      {"wrong signature", flip(1)},
      {"header CRC", flip(idat - 1)},
      {"image data CRC", flip(iend - 1)},
      {"zlib header", flip(idat + 8)},
  };
  // The image would need 60000 * 60000 * 3 bytes, or 10.8 GB, while the file holds an empty zlib
  // stream. bytes() computes the CRCs over the changed header, so the size is what has to be
  // refused, not a checksum.
  PngFile huge = good;
  huge.Width = 60000;
  huge.Height = 60000;
  huge.Rows.clear();
  cases.push_back({"a huge image in a few bytes", huge.bytes()});
  PngFile zero = good;
  zero.Width = 0;
  cases.push_back({"width 0", zero.bytes()});
  // A text chunk after the image stating a length of a gigabyte: refused,
  // not allocated.
  std::vector<uint8_t> claim = cut(iend);
  // The end chunk was cut off, so this chunk takes its place. It states 0x40000000 bytes, which is
  // 2 to the power of 30, and only three bytes follow its type.
  appendBE32(claim, 0x40000000);
  claim.insert(claim.end(), {'t', 'E', 'X', 't', 'k', 0, 'v'});
  cases.push_back({"a chunk length beyond the stream", claim});
  PngFile badDepth = good;
  // PNG allows the depths 1, 2, 4, 8 and 16, and for RGB just 8 and 16. The header's CRC is valid
  // here too, so the depth itself must be the reason for the failure.
  badDepth.Depth = 3;
  cases.push_back({"bit depth 3", badDepth.bytes()});

  for (const Damage& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both settings of NativePixelFormat are tried, because they can lead to different bitmap
    // formats and each has to report the damage.
    for (const bool native : {false, true}) {
      Decoded d = decodePng(c.Bytes, native);
      EXPECT_TRUE(d.Aborting);
    }
  }

  // The rows before a cut stay: the image data in chunks of 19 bytes, rows 0
  // and 1 complete in the third, the cut inside the fourth.
  PngFile split = good;
  // Each IDAT chunk takes 19 + 12 = 31 bytes of the file. In the zlib stream 7 bytes of headers
  // come first and a row takes 19, so row 0 ends at 26 and row 1 at 45. Three chunks carry 57
  // bytes, enough for both, while row 2 ends at 64. The cut at 31 * 3 + 10 leaves two data bytes
  // of the fourth chunk.
  split.IdatSize = 19;
  const std::vector<uint8_t> splitBytes = split.bytes();
  Decoded partial = decodePng(
      std::vector<uint8_t>(splitBytes.begin(), splitBytes.begin() + static_cast<std::ptrdiff_t>(idat + 31 * 3 + 10)));
  EXPECT_TRUE(partial.Aborting);
  ASSERT_EQ(partial.Bitmap->Width(), 6);
  EXPECT_EQ(partial.Bitmap->GetPixels(5, 0), (TRGB{10, 10, 10}));
  EXPECT_EQ(partial.Bitmap->GetPixels(5, 1), (TRGB{50, 50, 50}));

  // More image data than the image needs still gives the image.
  PngFile extra = good;
  // The image needs 5 * 19 = 95 raw bytes; these 40 follow them inside the same zlib stream. The
  // check of row 4, with 40 * 4 + 10 = 170, shows that the last row is still read in full.
  extra.ExtraData = std::vector<uint8_t>(40, 7);
  Decoded e = decodePng(extra.bytes());
  EXPECT_FALSE(e.Aborting);
  EXPECT_EQ(e.Bitmap->GetPixels(0, 4), (TRGB{170, 170, 170}));

  // A failing stream and missing arguments.
  bool aborting = false;
  NullProgress progress(aborting);
  TIOParams params(nullptr);
  VXReadPNGStream(nullptr, nullptr, params, false, progress);
  EXPECT_TRUE(aborting);
  // The flag is cleared so that the next call has to set it by itself. This time the stream holds
  // a good file and the bitmap alone is missing.
  aborting = false;
  TBytesStream stream(bytes);
  VXReadPNGStream(&stream, nullptr, params, false, progress);
  EXPECT_TRUE(aborting);
}

TEST_F(PngCodec, ProgressCountsEveryPassOfEveryRow) {
  const std::string file = path("i.png");
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "-depth", "8", "-interlace", "PNG",
                              "-define", "png:color-type=2", file}));
  Decoded d;
  TBytesStream stream(readFile(file));
  NullProgress progress(d.Aborting);
  std::vector<int32_t> seen;
  // The callback only records the percentages; the order and the repeats are judged after the
  // read.
  progress.rec().fOnProgress = [&seen](TObject*, int32_t per) { seen.push_back(per); };
  VXReadPNGStream(&stream, d.Bitmap.get(), *d.Params, false, progress);
  ASSERT_FALSE(d.Aborting);
  // An interlaced file is read in seven passes, and each counts all 7 rows of the image, so the
  // counter ends at 49.
  EXPECT_EQ(progress.rec().val, 7 * 7);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  // Sorted values with no equal neighbours, which the next check looks for, are strictly rising,
  // so no percentage is reported twice or goes back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each value once";
}

// ---- writing --------------------------------------------------------------------------------------

// A 13 x 7 image of Format with a pattern, and an alpha mask of its own
// pattern when Alpha is 8 or 1 (bits).
std::unique_ptr<TVXBitmap> patterned(TVXPixelFormat Format, int32_t Width = 13, int32_t Height = 7) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  // Six entries are enough because the pattern for this format stores (x + y) % 6. A change to
  // that modulus has to be matched here and in SetPaletteUsed.
  if (Format == vx8p) {
    for (int32_t i = 0; i < 6; ++i)
      b->SetPalette(i, TRGB{static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 30), static_cast<uint8_t>(i * 7)});
    b->SetPaletteUsed(6);
  }
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      // The sum is cut to 8 bits: at (12, 6) it is 228 + 186 = 414, which becomes 158. The steps
      // 19 and 31 make neighbouring pixels differ in both directions, so shifted rows or columns
      // are noticed.
      const auto v = static_cast<uint8_t>((x * 19 + y * 31) & 0xFF);
      // 16-bit samples whose two bytes differ, still read as v in 8 bits.
      const auto wide = [](uint8_t k) { return static_cast<uint16_t>(k * 257 + (k < 255 ? 1 : 0)); };
      switch (Format) {
        case vx1g:
          // Both branches write the bit, so the pattern does not depend on what the new row
          // contained. Column 10 is bit 0x20 of byte 1, as 10 >> 3 is 1 and 0x80 >> 2 is 0x20.
          if (((x + y) % 3) == 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          else row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
          break;
        case vx8p: row[x] = static_cast<uint8_t>((x + y) % 6); break;
        case vx8g: row[x] = v; break;
        case vx16g: reinterpret_cast<uint16_t*>(row)[x] = wide(v); break;
        case vxCMYK:
          // The products are cut to 8 bits, so the four components differ for most values of v: v
          // = 100 gives 100, 200, 44 and 144.
          for (int32_t c = 0; c < 4; ++c) row[x * 4 + c] = static_cast<uint8_t>(v * (c + 1));
          break;
        case vx48RGB:
          reinterpret_cast<TRGB48*>(row)[x] =
              TRGB48{wide(v), wide(static_cast<uint8_t>(255 - v)), wide(static_cast<uint8_t>(y * 30))};
          break;
        default:
          reinterpret_cast<TRGB*>(row)[x] = TRGB{static_cast<uint8_t>(y * 30), static_cast<uint8_t>(255 - v), v};
          break;
      }
    }
  }
  return b;
}

std::unique_ptr<TVXMask> alphaMask(TVXBitmap& Image, int32_t Bits, bool PerPaletteIndex) {
  auto m = std::make_unique<TVXMask>();
  m->AllocateBits(Image.Width(), Image.Height(), Bits);
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      // The remainder keeps the value within a byte: 12 * 20 + 6 * 3 is 258 at the last pixel,
      // which becomes 2.
      int32_t a = (x * 20 + y * 3) % 256;
      // Alpha depends on the index alone here, so one value per palette entry can describe the
      // whole mask. The six indexes give 0 to 250. This reads one byte per pixel and therefore
      // needs a vx8p image.
      if (PerPaletteIndex) a = static_cast<const uint8_t*>(Image.ScanLine(y))[x] * 50;
      // A 1-bit mask replaces whatever was computed above with a checkerboard of set and clear
      // pixels.
      if (Bits == 1) a = (x + y) % 2 == 0 ? 255 : 0;
      m->SetPixel(x, y, a);
    }
  return m;
}

// Alpha may be null for an image written without a mask. The bytes written so far are returned
// even after a failure, so callers must look at Aborting before using them.
std::vector<uint8_t> encodePng(TVXBitmap& Image, TIOParams& Params, TVXMask* Alpha, bool& Aborting) {
  TMemoryStream stream;
  NullProgress progress(Aborting);
  VXWritePNGStream(&stream, &Image, Params, Alpha, progress);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(p, p + stream.Size());
}

// An image to write, the options to write it with, and the header the writer must choose for it.
struct WriteCase {
  const char* Name;
  TVXPixelFormat Format;
  int32_t AlphaBits;  // 0: no mask
  bool PerPaletteIndex;
  bool Interlaced;
  TIOPNGFilter Filter;
  int32_t Compression;
  FileHeader Header;
};

TEST_F(PngCodec, FilesWeWriteDecodeInImageMagickToOurPixels) {
  // The expected headers follow from what PNG can hold. Grey with alpha needs at least 8 bits, so
  // a bilevel image with a mask becomes 8-bit grey with alpha. A palette can carry one alpha per
  // entry, so per-index alpha stays type 3 while per-pixel alpha forces RGBA. PNG has no CMYK, so
  // that image is written as RGB.
  const std::vector<WriteCase> cases{
      {"bilevel", vx1g, 0, false, false, ioPNG_FILTER_NONE, 5, {1, 0, 0}},
      {"bilevel with alpha", vx1g, 8, false, false, ioPNG_FILTER_NONE, 5, {8, 4, 0}},
      {"bilevel interlaced", vx1g, 0, false, true, ioPNG_FILTER_NONE, 5, {1, 0, 1}},
      {"palette", vx8p, 0, false, false, ioPNG_FILTER_NONE, 5, {8, 3, 0}},
      {"palette, alpha per index", vx8p, 8, true, false, ioPNG_FILTER_NONE, 5, {8, 3, 0}},
      {"palette, alpha per pixel", vx8p, 8, false, false, ioPNG_FILTER_NONE, 5, {8, 6, 0}},
      {"palette interlaced", vx8p, 0, false, true, ioPNG_FILTER_ALL, 5, {8, 3, 1}},
      {"grey", vx8g, 0, false, false, ioPNG_FILTER_NONE, 5, {8, 0, 0}},
      {"grey with alpha", vx8g, 8, false, false, ioPNG_FILTER_UP, 5, {8, 4, 0}},
      {"grey 16", vx16g, 0, false, false, ioPNG_FILTER_NONE, 5, {16, 0, 0}},
      {"grey 16 with alpha", vx16g, 8, false, false, ioPNG_FILTER_NONE, 5, {16, 4, 0}},
      {"rgb", vx24RGB, 0, false, false, ioPNG_FILTER_NONE, 0, {8, 2, 0}},
      {"rgb sub", vx24RGB, 0, false, false, ioPNG_FILTER_SUB, 9, {8, 2, 0}},
      {"rgb paeth", vx24RGB, 0, false, false, ioPNG_FILTER_PAETH, 5, {8, 2, 0}},
      {"rgb up", vx24RGB, 0, false, false, ioPNG_FILTER_UP, 1, {8, 2, 0}},
      {"rgb average", vx24RGB, 0, false, false, ioPNG_FILTER_AVG, 5, {8, 2, 0}},
      {"rgb all filters", vx24RGB, 0, false, false, ioPNG_FILTER_ALL, 9, {8, 2, 0}},
      {"rgb with alpha", vx24RGB, 8, false, false, ioPNG_FILTER_NONE, 5, {8, 6, 0}},
      {"rgb with a 1-bit mask", vx24RGB, 1, false, false, ioPNG_FILTER_NONE, 5, {8, 6, 0}},
      {"rgb with alpha interlaced", vx24RGB, 8, false, true, ioPNG_FILTER_ALL, 5, {8, 6, 1}},
      {"rgb 48", vx48RGB, 0, false, false, ioPNG_FILTER_NONE, 5, {16, 2, 0}},
      {"rgb 48 with alpha", vx48RGB, 8, false, true, ioPNG_FILTER_PAETH, 5, {16, 6, 1}},
      {"cmyk as rgb", vxCMYK, 0, false, false, ioPNG_FILTER_NONE, 5, {8, 2, 0}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TVXBitmap> image = patterned(c.Format);
    std::unique_ptr<TVXMask> mask = c.AlphaBits != 0 ? alphaMask(*image, c.AlphaBits, c.PerPaletteIndex) : nullptr;
    TIOParams params(nullptr);
    params.PNG_Interlaced = c.Interlaced;
    params.PNG_Filter = c.Filter;
    params.PNG_Compression = c.Compression;
    bool aborting = false;
    const std::vector<uint8_t> bytes = encodePng(*image, params, mask.get(), aborting);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(image->PixelFormat(), c.Format) << "the caller's image stays";
    const FileHeader h = headerOf(bytes);
    EXPECT_EQ(h.Depth, c.Header.Depth);
    EXPECT_EQ(h.Type, c.Header.Type);
    EXPECT_EQ(h.Interlace, c.Header.Interlace);
    const std::string file = path("ours.png");
    writeFile(file, bytes);
    const ReferenceImage reference = decodeWithImageMagick(file);
    EXPECT_TRUE(samePixels(*image, reference));
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        // An image without a mask must come out opaque. In a 1-bit mask any non-zero pixel counts
        // as 255, while an 8-bit mask must arrive unchanged.
        const int32_t expected = mask == nullptr ? 255 : (c.AlphaBits == 1 ? (mask->GetPixel(x, y) != 0 ? 255 : 0)
                                                                           : mask->GetPixel(x, y));
        ASSERT_EQ(reference.at(x, y)[3], expected) << x << "," << y;
      }
    // And our reader gives the same back; 16-bit grey exactly.
    Decoded back = decodePng(bytes);
    ASSERT_FALSE(back.Aborting);
    EXPECT_TRUE(samePixels(*back.Bitmap, reference));
    EXPECT_TRUE(sameAlphaChannel(*back.Bitmap, reference));
    // The comparisons above work on 8-bit pixels and cannot see the low byte of a 16-bit sample.
    // This reads the file in its native format and compares both bytes. Just the 13 * 2 bytes in
    // use are compared, leaving out whatever pads the row.
    if (c.Format == vx16g && mask == nullptr) {
      Decoded native = decodePng(bytes, true);
      ASSERT_EQ(native.Bitmap->PixelFormat(), vx16g);
      for (int32_t y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(native.Bitmap->ScanLine(y), image->ScanLine(y), 13 * 2), 0) << y;
    }
  }
}

TEST_F(PngCodec, MetadataWeWriteReadsBackInOtherTools) {
  std::unique_ptr<TVXBitmap> image = patterned(vx24RGB);
  TIOParams params(nullptr);
  params.SetDpiX(72);
  params.SetDpiY(300);
  params.PNG_Background = TRGB{0, 128, 255};
  // Keys and values are two lists matched by position, so every key needs its value added in step,
  // including the one that is to be left out. The first value fits Latin-1; the Greek letters of
  // the second do not.
  params.PNG_TextKeys()->Add("Title");
  params.PNG_TextValues()->Add("Caf\xC3\xA9 au lait");
  params.PNG_TextKeys()->Add("Comment");
  params.PNG_TextValues()->Add("\xCE\xB1\xCE\xB2\xCE\xB3");
  params.PNG_TextKeys()->Add("");  // no keyword: left out
  params.PNG_TextValues()->Add("lost");
  bool aborting = false;
  const std::vector<uint8_t> bytes = encodePng(*image, params, nullptr, aborting);
  ASSERT_FALSE(aborting);
  const std::string file = path("meta.png");
  writeFile(file, bytes);

  std::string out;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-PNG:all", file}, &out));
  // The lambda refers to out, so it also sees the newline inserted after it is defined. That
  // newline lets the first line match the search as well. The space after Name stops a tag from
  // matching a longer one that begins the same way.
  const auto tag = [&out](const std::string& Name) {
    // Lines of "Name<spaces>: value".
    const size_t at = out.find("\n" + Name + " ");
    if (at == std::string::npos) return std::string("(missing)");
    const size_t colon = out.find(": ", at);
    const size_t end = out.find('\n', colon);
    return out.substr(colon + 2, end - colon - 2);
  };
  out.insert(0, "\n");
  // The resolution is written per metre: 72 / 0.0254 is 2834.6, rounded to 2835, and 300 / 0.0254
  // is 11811.02, giving 11811. The background appears as red, green, blue, the reverse of the
  // order in TRGB.
  EXPECT_EQ(tag("PixelsPerUnitX"), "2835") << out;
  EXPECT_EQ(tag("PixelsPerUnitY"), "11811");
  EXPECT_EQ(tag("PixelUnits"), "meters");
  EXPECT_EQ(tag("BackgroundColor"), "255 128 0");
  EXPECT_EQ(tag("Title"), "Caf\xC3\xA9 au lait");
  EXPECT_EQ(tag("Comment"), "\xCE\xB1\xCE\xB2\xCE\xB3");
  EXPECT_EQ(out.find("lost"), std::string::npos);

  Decoded back = decodePng(bytes);
  ASSERT_FALSE(back.Aborting);
  EXPECT_EQ(back.Params->DpiX(), 72);
  EXPECT_EQ(back.Params->DpiY(), 300);
  EXPECT_EQ(back.Params->PNG_Background, (TRGB{0, 128, 255}));
  // Two of the three texts are left, since the one with the empty keyword was not written.
  ASSERT_EQ(back.Params->PNG_TextKeys()->Count(), 2);
  EXPECT_EQ((*back.Params->PNG_TextValues())[0], "Caf\xC3\xA9 au lait");
  EXPECT_EQ((*back.Params->PNG_TextKeys())[1], "Comment");
  EXPECT_EQ((*back.Params->PNG_TextValues())[1], "\xCE\xB1\xCE\xB2\xCE\xB3");

  // ImageMagick's resolution, background and comment read in ours.
  const std::string im = path("im.png");
  // The density is given in pixels per inch but stored per metre, so reading back 150 covers the
  // conversion of a file from another writer.
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "-depth", "8", "-density", "150", "-units",
                              "PixelsPerInch", "-background", "lime", "-set", "comment", "from elsewhere",
                              "-define", "png:color-type=2", im}));
  Decoded fromIM = decodePng(readFile(im));
  ASSERT_FALSE(fromIM.Aborting);
  EXPECT_EQ(fromIM.Params->DpiX(), 150);
  EXPECT_EQ(fromIM.Params->PNG_Background, (TRGB{0, 255, 0}));
  const TStringList& keys = *fromIM.Params->PNG_TextKeys();
  // The comment is looked up by its key because ImageMagick adds text chunks of its own, so its
  // position in the list is not fixed.
  const int32_t at = keys.IndexOf("comment");
  ASSERT_GE(at, 0);
  EXPECT_EQ((*fromIM.Params->PNG_TextValues())[at], "from elsewhere");
}

TEST_F(PngCodec, WriterFailuresSetAborting) {
  std::unique_ptr<TVXBitmap> image = patterned(vx24RGB);
  TIOParams params(nullptr);
  bool aborting = false;
  NullProgress progress(aborting);
  // The stream takes 60 bytes. Signature and IHDR need 33 of them, so writing starts normally and
  // fails further on.
  ShortStream full(60);
  VXWritePNGStream(&full, image.get(), params, nullptr, progress);
  EXPECT_TRUE(aborting) << "a full disk";
  EXPECT_LE(full.Size(), 60);

  // The flag is cleared before each of the following calls, so a value left from the one before
  // cannot make a check pass.
  aborting = false;
  TMemoryStream stream;
  VXWritePNGStream(&stream, nullptr, params, nullptr, progress);
  EXPECT_TRUE(aborting);
  aborting = false;
  VXWritePNGStream(nullptr, image.get(), params, nullptr, progress);
  EXPECT_TRUE(aborting);
  aborting = false;
  TVXBitmap empty;
  VXWritePNGStream(&stream, &empty, params, nullptr, progress);
  EXPECT_TRUE(aborting);

  // A mask of another size is not the image's alpha.
  aborting = false;
  // The image is 13 x 7 and the mask 3 x 3. The writer is expected to ignore such a mask and
  // succeed, so the header shows type 2, RGB, and not type 6.
  TVXMask small;
  small.AllocateBits(3, 3, 8);
  const std::vector<uint8_t> bytes = encodePng(*image, params, &small, aborting);
  EXPECT_FALSE(aborting);
  EXPECT_EQ(headerOf(bytes).Type, 2);
}

// ---- engines and the content test -------------------------------------------------------------------

TEST_F(PngCodec, TheCodecLibraryEngineReportsTheMissingLibrary) {
  // The file is written while the engine is still the automatic choice, because no file can be
  // written once the codec library is selected.
  std::unique_ptr<TVXBitmap> image = patterned(vx24RGB);
  TIOParams params(nullptr);
  bool aborting = false;
  const std::vector<uint8_t> bytes = encodePng(*image, params, nullptr, aborting);
  ASSERT_FALSE(aborting);

  VXGetGlobalSettings()->SetPNGEngine(vxenDLL);
  // The setting keeps vxenDLL although the library cannot be loaded; it does not fall back to the
  // native engine. The failure comes when a file is read or written.
  ASSERT_EQ(VXGetGlobalSettings()->ActivePNGEngine(true), vxenDLL);
  ASSERT_TRUE(raisesContaining<EVXPNGException>([&] { (void)decodePng(bytes); },
                                                "was not found, or is outdated (Version expected: 5.4.2.0)"));
  // The writer must both throw and set the flag, so a caller that catches the exception can still
  // see from the flag that nothing useful was written.
  bool writeAborting = false;
  EXPECT_THROW((void)encodePng(*image, params, nullptr, writeAborting), EVXPNGException);
  EXPECT_TRUE(writeAborting);
  // The signature needs no library.
  TBytesStream stream(bytes);
  EXPECT_TRUE(VXIsPNGStream(&stream));

  VXGetGlobalSettings()->SetPNGEngine(vxenAuto);
  // The automatic choice resolves to the native engine, and the same file decodes again, so the
  // failed attempts left nothing behind that blocks it.
  EXPECT_EQ(VXGetGlobalSettings()->ActivePNGEngine(true), vxenNative);
  EXPECT_FALSE(decodePng(bytes).Aborting);
}

TEST_F(PngCodec, ContentTestComparesFourOfEightBytesAndRestoresThePosition) {
  struct SignatureCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Expected;
  };
  // Each list begins with a byte that is not part of the content, and the test starts at position
  // 1. Four matching bytes are enough, but eight must be available: the third case has all four
  // and fails because only seven bytes follow the start. The fifth differs in the fourth byte, 72
  // for 71.
  const std::vector<SignatureCase> cases{
      {"full signature", {0, 137, 80, 78, 71, 13, 10, 26, 10, 0}, true},
      {"first four bytes only", {0, 137, 80, 78, 71, 0, 0, 0, 0}, true},
      {"fewer than eight bytes", {0, 137, 80, 78, 71, 13, 10, 26}, false},
      {"three bytes", {0, 137, 80, 78}, false},
      {"other bytes", {0, 137, 80, 78, 72, 13, 10, 26, 10}, false},
      {"nothing", {0}, false},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytesStream stream(c.Bytes);
    stream.SetPosition(1);
    EXPECT_EQ(VXIsPNGStream(&stream), c.Expected);
    // The position has to be back at 1, not at 0, which shows that the caller's position is
    // restored rather than the stream rewound.
    EXPECT_EQ(stream.Position(), 1);
  }
  EXPECT_FALSE(VXIsPNGStream(nullptr));

  // Detection finds PNG by content.
  VXFillFormatRegistry();
  std::unique_ptr<TVXBitmap> image = patterned(vx8g);
  TIOParams params(nullptr);
  bool aborting = false;
  TBytesStream png(encodePng(*image, params, nullptr, aborting));
  EXPECT_EQ(VXDetectStreamFormat(&png), ioPNG);
  // Detection must leave the stream at its start too, so that a reader can take over from there.
  EXPECT_EQ(png.Position(), 0);
}

// ---- the front end ---------------------------------------------------------------------------------

class PngFrontEnd : public CodecTest {
protected:
  // The front end reaches the codec through the registry, so services, formats and codec are set
  // up before each test, after the base fixture. TearDown undoes the registration before the base
  // cleans up, which keeps the codec out of other tests. One test unregisters it itself, so there
  // the call in TearDown comes second.
  void SetUp() override {
    CodecTest::SetUp();
    installProcessingServices();
    VXFillFormatRegistry();
    varnexa::detail::registerCodec(varnexa::detail::pngCodec());
  }
  void TearDown() override {
    varnexa::detail::unregisterCodec(ioPNG);
    CodecTest::TearDown();
  }
};

TEST_F(PngFrontEnd, SavesAlphaAsAMaskAndLoadsItBack) {
  std::unique_ptr<TVXBitmap> source = patterned(vx24RGB);
  // The new image has no alpha yet, so this call is relied on to supply the channel. Its rows are
  // then written directly, one byte per pixel, with values up to 12 * 19 = 228, and the full flag
  // is set by hand afterwards.
  TVXBitmap* alpha = source->AlphaChannel();
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) static_cast<uint8_t*>(alpha->ScanLine(y))[x] = static_cast<uint8_t>(x * 19);
  alpha->SetFull(false);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  const std::string file = path("saved.png");
  io.SaveToFilePNG(file);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params()->FileType, ioPNG);
  EXPECT_TRUE(source->HasAlphaChannel()) << "the image keeps its alpha";
  const ReferenceImage reference = decodeWithImageMagick(file);
  EXPECT_TRUE(samePixels(*source, reference));
  EXPECT_TRUE(sameAlphaChannel(*source, reference));

  TVXBitmap loaded;
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&loaded);
  ASSERT_TRUE(reader.LoadFromFilePNG(file));
  EXPECT_EQ(reader.Params()->FileType, ioPNG);
  EXPECT_TRUE(samePixels(loaded, reference));
  EXPECT_TRUE(sameAlphaChannel(loaded, reference));

  // Through streams, without alpha.
  source->RemoveAlphaChannel(false, clWhite);
  TMemoryStream stream;
  io.SaveToStreamPNG(&stream);
  ASSERT_FALSE(io.Aborting());
  // Saving leaves the stream at its end, so it must be rewound before the reader can find the
  // signature.
  stream.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStreamPNG(&stream));
  EXPECT_FALSE(loaded.HasAlphaChannel());
  EXPECT_EQ(loaded.GetPixels(12, 6), source->GetPixels(12, 6));
}

TEST_F(PngFrontEnd, BackgroundTravelsBothWays) {
  std::unique_ptr<TVXBitmap> source = patterned(vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());

  // The file's background becomes the component's Background.
  io.Params()->PNG_Background = TRGB{255, 0, 0};  // blue
  TMemoryStream withBackground;
  io.SaveToStreamPNG(&withBackground);
  TVXBitmap loaded;
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&loaded);
  // The component's colour has red in its lowest byte, the opposite of the TRGB order. Blue is
  // therefore 0xFF0000, the value expected after loading. Starting from red makes sure the change
  // is seen.
  reader.SetBackground(0x0000FF);  // red
  withBackground.SetPosition(0);
  ASSERT_TRUE(reader.LoadFromStreamPNG(&withBackground));
  EXPECT_EQ(reader.Background(), 0xFF0000);

  // Without one it stays.
  PngFile plain;
  plain.Rows = {std::vector<uint8_t>(12, 1), std::vector<uint8_t>(12, 2)};
  TBytesStream noBackground(plain.bytes());
  // Green differs from both colours used before, so finding it unchanged rules out a background
  // left over from the previous file.
  reader.SetBackground(0x00FF00);
  ASSERT_TRUE(reader.LoadFromStreamPNG(&noBackground));
  EXPECT_EQ(reader.Background(), 0x00FF00);

  // A damaged file: false, Aborting set.
  TBytesStream damaged(std::vector<uint8_t>{137, 80, 78, 71, 13, 10, 26, 10, 0});
  EXPECT_FALSE(reader.LoadFromStreamPNG(&damaged));
  EXPECT_TRUE(reader.Aborting());
}

TEST_F(PngFrontEnd, WithoutTheCodecTheMethodsReportIt) {
  // The codec that SetUp registered is removed again, leaving the format known but without
  // anything to read or write it. Both methods must then throw instead of only setting Aborting.
  varnexa::detail::unregisterCodec(ioPNG);
  std::unique_ptr<TVXBitmap> source = patterned(vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  TMemoryStream stream;
  EXPECT_THROW(io.SaveToStreamPNG(&stream), EVXException);
  // The exception is the result here; there is no Boolean to look at.
  EXPECT_THROW((void)io.LoadFromStreamPNG(&stream), EVXException);
}

}  // namespace
}  // namespace varnexa::testing
