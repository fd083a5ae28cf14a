// PCX and DCX: files ImageMagick writes and reads for the cross-checks,
// hand-made byte fixtures for the format rules ImageMagick cannot produce,
// and truncated or hostile input.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/pcx/pcx_codec.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// ---- helpers ----

bool readPCX(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview = false,
             int64_t Size = -1) {
  TBytesStream stream(Bytes);
  NullProgress progress;
  // A negative Size stands for the length of the buffer. Passing another value tells the reader of
  // a block shorter or longer than the stream, as the tests of broken input do.
  VXReadPCXStream(&stream, &Bitmap, Params, Size < 0 ? static_cast<int64_t>(Bytes.size()) : Size, progress, Preview);
  // The abort flag is how the reader tells of a failure here, so a fresh progress object is made
  // for the call and its flag is turned into the result.
  return !progress.aborting();
}

// Writes through the PCX writer; true when it did not abort.
bool writePCX(TVXBitmap& Bitmap, TIOParams& Params, TStream& Stream) {
  NullProgress progress;
  VXWritePCXStream(&Stream, &Bitmap, Params, progress);
  return !progress.aborting();
}

// The page to read comes from DCX_ImageIndex in Params. The helper does not rewind Stream, so
// callers can check reads that start from other positions.
bool readDCX(TStream& Stream, TVXBitmap& Bitmap, TIOParams& Params) {
  NullProgress progress;
  VXReadDCXStream(&Stream, &Bitmap, Params, false, progress);
  return !progress.aborting();
}

// Stream is changed in place. Params carries both the place of the new page (DCX_ImageIndex) and
// its depth (BitsPerSample, SamplesPerPixel), so a caller that reuses Params must set what differs
// between pages.
bool insertDCX(TStream& Stream, TVXBitmap& Bitmap, TIOParams& Params) {
  NullProgress progress;
  VXWriteDCXStream(&Stream, &Bitmap, Params, progress);
  return !progress.aborting();
}

// A colourful vx24RGB image with values at and above 0xC0, odd width.
void drawGradient(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  // A failed ASSERT returns from this helper alone, which is why the drawing helpers are void; the
  // calling test then goes on with whatever the bitmap holds.
  ASSERT_TRUE(Bitmap.Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      // At 13 by 7 no value wraps: the first byte falls from 255 to 99, the second climbs to 240,
      // and the third is 0xC8 for four pixels, then 76 to 228. The 91 pixels cannot have more than
      // 256 colours, so the 8-bit cases stay lossless.
      row[x * 3] = static_cast<uint8_t>(255 - x * 13);
      row[x * 3 + 1] = static_cast<uint8_t>(y * 40);
      row[x * 3 + 2] = static_cast<uint8_t>(x < 4 ? 0xC8 : x * 19);
    }
  }
}

// Sixteen colours in diagonal stripes.
void drawSixteenColours(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  ASSERT_TRUE(Bitmap.Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      // At 13 by 7 the sum x + 3 * y runs from 0 to 30, so each of the sixteen indices occurs. The
      // first byte, i * 17, differs for each index, which keeps the colours distinct. Using more
      // than sixteen would make the 4-bit round trip lossy.
      const int32_t i = (x + 3 * y) % 16;
      row[x * 3] = static_cast<uint8_t>(i * 17);
      row[x * 3 + 1] = static_cast<uint8_t>((i % 4) * 80);
      row[x * 3 + 2] = static_cast<uint8_t>(255 - (i / 4) * 60);
    }
  }
}

// Pixels are clear on the diagonal and where (x * 7 + y * 3) % 5 is 0, and set elsewhere. Row 0 of
// a 13-pixel image is clear at 0, 5 and 10, which is not its own mirror image, so a reversed bit
// order is noticed.
void drawBilevel(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  ASSERT_TRUE(Bitmap.Allocate(Width, Height, vx1g));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) Bitmap.SetPixels_vx1g(x, y, !(x == y || (x * 7 + y * 3) % 5 == 0));
}

// A hand-made PCX: header fields, coded data, then Tail (the palette block).
struct PcxSpec {
  // The specs below use designated initializers, which must follow the order of declaration, so
  // moving a field here can stop them compiling. The defaults describe a run-coded 4 by 2 image
  // with one byte per pixel.
  uint8_t Bits = 8;
  uint8_t Planes = 1;
  uint8_t Encoding = 1;
  uint16_t Width = 4;
  uint16_t Height = 2;
  uint16_t BytesPerLine = 4;
  uint16_t HRes = 0;
  uint16_t VRes = 0;
  std::array<uint8_t, 48> Palette16{};
  uint8_t Manufacturer = 0x0A;
};

// Nothing is coded or checked here: Data goes in as given, so with Encoding 1 the caller must
// write the run pairs. Header bytes not set below stay zero, among them xmin and ymin.
std::vector<uint8_t> pcxFile(const PcxSpec& S, const std::vector<uint8_t>& Data, const std::vector<uint8_t>& Tail = {}) {
  std::vector<uint8_t> bytes(128, 0);
  // Header words are stored low byte first.
  auto word = [&bytes](size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  bytes[0] = S.Manufacturer;
  bytes[1] = 5;
  bytes[2] = S.Encoding;
  bytes[3] = S.Bits;
  // The header holds the last column and row, not the size. With xmin and ymin at 0, a width of 4
  // is stored as 3.
  word(8, static_cast<uint16_t>(S.Width - 1));
  word(10, static_cast<uint16_t>(S.Height - 1));
  word(12, S.HRes);
  word(14, S.VRes);
  std::copy(S.Palette16.begin(), S.Palette16.end(), bytes.begin() + 16);
  bytes[65] = S.Planes;
  word(66, S.BytesPerLine);
  word(68, 1);
  bytes.insert(bytes.end(), Data.begin(), Data.end());
  bytes.insert(bytes.end(), Tail.begin(), Tail.end());
  return bytes;
}

// A 256-colour palette block: entry i is (i, 255 - i, i / 2).
std::vector<uint8_t> palette256(bool Marker) {
  // The block is 768 bytes, or 769 with the marker. The first component of an entry equals its
  // index, so a wrong pixel shows at once which index was looked up.
  std::vector<uint8_t> tail;
  if (Marker) tail.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    tail.push_back(static_cast<uint8_t>(i));
    tail.push_back(static_cast<uint8_t>(255 - i));
    tail.push_back(static_cast<uint8_t>(i / 2));
  }
  return tail;
}

// Sixteen header colours: entry i is (i * 16, 255 - i * 16, i * 8).
std::array<uint8_t, 48> palette16() {
  // The last entry is (240, 15, 120), so no component overflows its byte, and the first component
  // divided by 16 gives the index back.
  std::array<uint8_t, 48> p{};
  for (int i = 0; i < 16; ++i) {
    p[i * 3] = static_cast<uint8_t>(i * 16);
    p[i * 3 + 1] = static_cast<uint8_t>(255 - i * 16);
    p[i * 3 + 2] = static_cast<uint8_t>(i * 8);
  }
  return p;
}

// Expected colours are written in red, green, blue order, while TRGB is filled with blue first;
// building one directly from R, G, B would swap two channels.
TRGB rgb(uint8_t R, uint8_t G, uint8_t B) { return TRGB{B, G, R}; }

// ImageMagick reads and writes one-bit PCX with a set bit as black, whatever
// the palette says; the format, and this codec, take a set bit as palette
// entry 1, white in a vx1g image. Its one-bit pixels are compared inverted.
ReferenceImage asOneBitPcx(ReferenceImage Image) {
  // Steps of four bytes with three inverted leave the alpha byte as it is; inverting that too
  // would make the comparison fail on opacity rather than colour.
  for (size_t i = 0; i < Image.Rgba.size(); i += 4)
    for (size_t c = 0; c < 3; ++c) Image.Rgba[i + c] = static_cast<uint8_t>(255 - Image.Rgba[i + c]);
  return Image;
}

// OneBit must be true just for files with one bit and one plane. Planar files with one bit per
// plane but four planes go through the palette and need no inversion.
ReferenceImage reference(const std::string& File, bool OneBit) {
  ReferenceImage image = decodeWithImageMagick(File);
  return OneBit ? asOneBitPcx(std::move(image)) : image;
}

// GoogleTest does not let one suite mix TEST and TEST_F, so tests without this fixture use the
// suite names PcxReader, PcxWriter and PcxDcxContainer.
class PcxCodec : public CodecTest {};
class PcxDcxFiles : public CodecTest {};

// ---- reading what ImageMagick writes ----

TEST_F(PcxCodec, ReadsImageMagickFilesToItsPixels) {
  // 1 bit goes through a two-colour GIF: ImageMagick writes 1-bit PCX only
  // for an image that is a palette of black and white.
  const std::string gif = path("bilevel.gif");
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "-monochrome", "-colorspace", "sRGB", "-type",
                              "palette", gif}));
  struct Case {
    const char* Name;
    std::vector<std::string> Source;
    TVXPixelFormat Format;
    int32_t Bits;
    int32_t Samples;
  };
  const Case cases[] = {
      {"truecolour", {"-size", "13x7", "gradient:red-blue", "-fill", "#C8F0C0", "-draw", "point 3,3", "-alpha", "off"}, vx24RGB, 8, 3},
      {"palette", {"-size", "13x7", "gradient:red-blue", "-type", "palette"}, vx24RGB, 8, 1},
      {"bilevel", {gif}, vx1g, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = path(std::string(c.Name) + ".pcx");
    std::vector<std::string> args = c.Source;
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(file);
    // Bytes 3 and 65 hold bits per plane and planes. Checking their product first, 24 for the
    // truecolour file, shows that ImageMagick wrote the depth this case is meant to cover;
    // otherwise the test would pass on another layout.
    ASSERT_EQ(bytes[3] * bytes[65], c.Bits * c.Samples);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    ASSERT_TRUE(readPCX(bytes, bitmap, params));
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    EXPECT_EQ(params.BitsPerSample, c.Bits);
    EXPECT_EQ(params.SamplesPerPixel, c.Samples);
    EXPECT_EQ(params.ImageCount(), 1);
    EXPECT_TRUE(samePixels(bitmap, reference(file, c.Bits == 1)));
  }
}

TEST_F(PcxCodec, ReadsHandMadeLayoutsAsImageMagickDoes) {
  struct Case {
    const char* Name;
    PcxSpec Spec;
    std::vector<uint8_t> Data;
    int32_t Bits;
    int32_t ColorMapCount;
  };
  // Each row is four planes of two bytes. The first row has 0xB0, 0x60, 0xF8 and 0x08, so pixel 0
  // takes bits 1, 0, 1, 0 from planes 0 to 3 and has index 5, while pixel 4 has index 12. The
  // reader reports the planes as one sample of four bits.
  PcxSpec planar{
      .Bits = 1, .Planes = 4, .Encoding = 0, .Width = 5, .Height = 2, .BytesPerLine = 2, .Palette16 = palette16()};
  // Run coding is on by default. Row 0 is four literal bytes giving indices 0 to 4; row 1 is the
  // pair 0xC4 0xFE, four bytes of 0xFE, giving 15, 14, 15, 14, 15. That completes the eight bytes
  // needed, and the final pair lies past the image.
  PcxSpec nibbles{.Bits = 4, .Planes = 1, .Width = 5, .Height = 2, .BytesPerLine = 4, .Palette16 = palette16()};
  // With Encoding 0 the 0xC0 in the data is plain index 192; under run coding it would be taken as
  // a run count. The fourth byte of each line is padding.
  PcxSpec raw8{.Bits = 8, .Planes = 1, .Encoding = 0, .Width = 3, .Height = 2, .BytesPerLine = 4};
  const Case cases[] = {
      // Row by row, plane 0 (bit 0 of the index) first.
      {"planar",
       planar,
       {0xB0, 0x00, 0x60, 0x00, 0xF8, 0x00, 0x08, 0x00, 0xC4, 0x00, 0x28, 0x00, 0x50, 0x00, 0xA8, 0x00},
       4,
       16},
      // High nibble first; the pad nibble and bytes are ignored.
      {"nibbles", nibbles, {0x01, 0x23, 0x40, 0x00, 0xC4, 0xFE, 0xC2, 0x00}, 4, 16},
      {"raw8", raw8, {0, 7, 0xC0, 0, 255, 9, 1, 0}, 8, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The 8-bit case takes its 256 colours from the block at the end of the file; the 4-bit cases
    // take theirs from the header.
    const bool hasTail = c.Spec.Bits == 8;
    const std::vector<uint8_t> bytes = pcxFile(c.Spec, c.Data, hasTail ? palette256(true) : std::vector<uint8_t>{});
    const std::string file = path(std::string(c.Name) + ".pcx");
    writeFile(file, bytes);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    ASSERT_TRUE(readPCX(bytes, bitmap, params));
    EXPECT_EQ(bitmap.PixelFormat(), vx24RGB);
    EXPECT_EQ(params.BitsPerSample, c.Bits);
    EXPECT_EQ(params.SamplesPerPixel, 1);
    EXPECT_EQ(params.ColorMapCount(), c.ColorMapCount);
    EXPECT_TRUE(samePixels(bitmap, decodeWithImageMagick(file)));
  }
}

// ---- format rules ImageMagick has no say in ----

TEST(PcxReader, TakesTheLastBytesAsPaletteWithOrWithoutMarker) {
  for (const bool marker : {true, false}) {
    SCOPED_TRACE(marker);
    // Index 0xC8 has its top two bits set, so it needs the pair 0xC1 0xC8, a run of one. Index 3
    // stands as a single byte. Finding the palette by looking for 0x0C would fail when the marker
    // is absent.
    const std::vector<uint8_t> bytes =
        pcxFile(PcxSpec{.Width = 2, .Height = 1, .BytesPerLine = 2}, {0xC1, 0xC8, 3}, palette256(marker));
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    ASSERT_TRUE(readPCX(bytes, bitmap, params));
    EXPECT_EQ(bitmap.GetPixels(0, 0), rgb(0xC8, 255 - 0xC8, 0xC8 / 2));
    EXPECT_EQ(bitmap.GetPixels(1, 0), rgb(3, 252, 1));
    ASSERT_EQ(params.ColorMapCount(), 256);
    EXPECT_EQ(params.ColorMap()[3], rgb(3, 252, 1));
  }
}

TEST(PcxReader, RunCrossingALineEndContinuesOnTheNextLine) {
  // Lines of 3 bytes: a run of 5 fills line 0 and the first two of line 1;
  // in the second image a run of 63 spans many short lines.
  const std::vector<uint8_t> bytes = pcxFile(PcxSpec{.Width = 3, .Height = 2, .BytesPerLine = 3}, {0xC5, 9, 4},
                                             palette256(true));
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  ASSERT_TRUE(readPCX(bytes, bitmap, params));
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(bitmap.GetPixels(i % 3, i / 3), rgb(9, 246, 4));
  EXPECT_EQ(bitmap.GetPixels(2, 1), rgb(4, 251, 2));

  // The image takes 2 * 32 = 64 bytes: 0xFF is a run of 63, the longest one count byte can hold,
  // and the literal 1 fills the last pixel. The read reuses the bitmap and parameters of the first
  // image, so their old contents must be replaced.
  const std::vector<uint8_t> tall = pcxFile(PcxSpec{.Width = 2, .Height = 32, .BytesPerLine = 2}, {0xFF, 7, 1},
                                            palette256(true));
  ASSERT_TRUE(readPCX(tall, bitmap, params));
  EXPECT_EQ(bitmap.GetPixels(0, 31), rgb(7, 248, 3));
  EXPECT_EQ(bitmap.GetPixels(1, 31), rgb(1, 254, 0));
}

TEST(PcxReader, ResolutionFromHeaderUnlessItIsTheScreenSize) {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  struct Case {
    uint16_t HRes;
    uint16_t VRes;
    int32_t DpiX;
    int32_t DpiY;
  };
  // When the horizontal value is 0 or equals the width or height, both axes fall back to the
  // defaults, even though 75 would be usable vertically. The defaults are read from the settings,
  // so the test follows whatever is configured there.
  const Case cases[] = {
      {150, 75, 150, 75},
      {0, 75, settings->DefaultDPIX, settings->DefaultDPIY},
      {20, 75, settings->DefaultDPIX, settings->DefaultDPIY},  // the width
      {9, 75, settings->DefaultDPIX, settings->DefaultDPIY},   // the height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.HRes);
    // Twenty one-bit pixels need three bytes, rounded up to an even four. Nine such lines take 36
    // bytes, which is the run 0xE4 in the data below.
    PcxSpec spec{.Bits = 1, .Width = 20, .Height = 9, .BytesPerLine = 4, .HRes = c.HRes, .VRes = c.VRes};
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    ASSERT_TRUE(readPCX(pcxFile(spec, {0xE4, 0xFF}), bitmap, params, true));
    EXPECT_EQ(params.DpiX(), c.DpiX);
    EXPECT_EQ(params.DpiY(), c.DpiY);
  }
}

TEST(PcxReader, PreviewFillsTheParametersOnly) {
  PcxSpec spec{.Bits = 1, .Width = 20, .Height = 9, .BytesPerLine = 4, .Palette16 = palette16()};
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // Cleared beforehand so that the 5 checked below can have come just from the file's header.
  params.PCX_Version = 0;
  // The file ends after its header, so success shows that a preview does not need the coded
  // pixels. A full read of data that ends early is refused.
  ASSERT_TRUE(readPCX(pcxFile(spec, {}), bitmap, params, true));
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width, 20);
  EXPECT_EQ(params.Height, 9);
  EXPECT_EQ(params.OriginalWidth, 20);
  EXPECT_EQ(params.PCX_Version, 5);
  // One bit per pixel uses two of the sixteen header colours, and entry 1 of palette16 is (16,
  // 239, 8).
  ASSERT_EQ(params.ColorMapCount(), 2);
  EXPECT_EQ(params.ColorMap()[1], rgb(16, 239, 8));
}

TEST(PcxReader, ProgressIsReportedAndAbortingStopsTheRows) {
  PcxSpec spec{.Bits = 1, .Width = 8, .Height = 10, .BytesPerLine = 2};
  // Bytes of 0x55 are below 0xC0, so each is a literal, and twenty of them fill ten lines of two
  // bytes.
  const std::vector<uint8_t> bytes = pcxFile(spec, std::vector<uint8_t>(20, 0x55));
  TBytesStream stream(bytes);
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  bool aborting = false;
  std::vector<int32_t> seen;
  TProgressRec progress;
  // The callback sets the same flag the progress record points to, so the flag must outlive the
  // read. Ten rows give steps of 10 percent; setting it at 50 means the report for row six must
  // not arrive.
  VXInitProgressRec(nullptr, &aborting, progress, [&](TObject*, int32_t per) {
    seen.push_back(per);
    if (per >= 50) aborting = true;
  });
  VXReadPCXStream(&stream, &bitmap, params, static_cast<int64_t>(bytes.size()), progress, false);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 20, 30, 40, 50}));
}

// ---- truncated and hostile input ----

TEST(PcxReader, RefusesBrokenInputWithoutAllocatingForIt) {
  // This file is valid: 0xC4 1 fills the four pixels with index 1. The patched cases below change
  // a single header byte, so a refusal can be put down to that byte.
  const std::vector<uint8_t> good = pcxFile(PcxSpec{.Width = 2, .Height = 2, .BytesPerLine = 2}, {0xC4, 1},
                                            palette256(true));
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int64_t Size;
  };
  // Works on a copy, so the cases do not add up and good can still be read successfully at the
  // end.
  auto patched = [&good](size_t At, uint8_t Value) {
    std::vector<uint8_t> b = good;
    b[At] = Value;
    return b;
  };
  // Claims 65535 x 65535 at 24 bits from a few coded bytes.
  const std::vector<uint8_t> huge =
      pcxFile(PcxSpec{.Planes = 3, .Width = 65535, .Height = 65535, .BytesPerLine = 65535}, {0xFF, 0, 0xFF, 0});
  // A Size of -1 means the real length. The cases of data ending early use one bit per pixel,
  // which has no palette block behind the data to be mistaken for more of it. For instance, 0xC6 1
  // 1 yields seven bytes where four lines of two need eight.
  const Case cases[] = {
      {"size below the header", good, 127},
      {"size below header and palette", good, 128 + 767},
      {"stream below the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), 128},
      {"manufacturer", patched(0, 0x0B), -1},
      {"encoding", patched(2, 2), -1},
      {"bits per plane", patched(3, 9), -1},
      {"no bits", patched(3, 0), -1},
      {"no planes", patched(65, 0), -1},
      {"xmin above xmax", patched(4, 9), -1},
      {"line shorter than the row", patched(66, 1), -1},
      {"coded data ends early", pcxFile(PcxSpec{.Bits = 1, .Width = 8, .Height = 4, .BytesPerLine = 2}, {0xC6, 1, 1}),
       -1},
      {"run pair cut after its count", pcxFile(PcxSpec{.Bits = 1, .Width = 8, .Height = 1, .BytesPerLine = 2}, {3, 0xC1}),
       -1},
      {"raw data ends early",
       pcxFile(PcxSpec{.Bits = 1, .Encoding = 0, .Width = 8, .Height = 4, .BytesPerLine = 2}, {1, 2, 3}), -1},
      {"image larger than its data could fill", huge, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    EXPECT_FALSE(readPCX(c.Bytes, bitmap, params, false, c.Size));
    // Some cases may fail after a small bitmap has been allocated, so its size is bounded rather
    // than required to be zero; 8 by 4 is 32 pixels. The product is taken in 64 bits because 65535
    // * 65535 does not fit in 32.
    EXPECT_LE(static_cast<int64_t>(bitmap.Width()) * bitmap.Height(), 64);
  }
  // A block said to be longer than the stream ends with the stream.
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  EXPECT_TRUE(readPCX(good, bitmap, params, false, 1 << 20));
  // A null stream or bitmap aborts too.
  bool aborting = false;
  NullProgress progress(aborting);
  VXReadPCXStream(nullptr, &bitmap, params, 1000, progress, false);
  EXPECT_TRUE(aborting);
}

// ---- writing ----

TEST_F(PcxCodec, ImageMagickReadsWhatWeWrite) {
  struct Case {
    const char* Name;
    int32_t Bits;
    int32_t Samples;
    TIOPCXCompression Compression;
    // The pattern is chosen to fit the depth: sixteen colours at 4 bits, and a vx1g bitmap at 1
    // bit.
    void (*Draw)(TVXBitmap&, int32_t, int32_t);
    int32_t HeaderBits;
    int32_t HeaderPlanes;
  };
  // Images of no more colours than the palette holds, so the quantizer's
  // palette is exact and every depth is lossless.
  const Case cases[] = {
      {"24 rle", 8, 3, ioPCX_RLE, drawGradient, 8, 3},
      {"24 raw", 8, 3, ioPCX_UNCOMPRESSED, drawGradient, 8, 3},
      {"8 rle", 8, 1, ioPCX_RLE, drawGradient, 8, 1},
      {"8 raw", 8, 1, ioPCX_UNCOMPRESSED, drawGradient, 8, 1},
      {"4 rle", 4, 1, ioPCX_RLE, drawSixteenColours, 4, 1},
      {"1 rle", 1, 1, ioPCX_RLE, drawBilevel, 1, 1},
      {"1 raw", 1, 1, ioPCX_UNCOMPRESSED, drawBilevel, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXBitmap bitmap;
    c.Draw(bitmap, 13, 7);
    TIOParams params(nullptr);
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    params.PCX_Compression = c.Compression;
    // The values must differ from the width 13 and the height 7, since the reader takes a
    // horizontal resolution equal to either as a screen size and would return the defaults
    // instead.
    params.SetDpiX(150);
    params.SetDpiY(72);
    TMemoryStream stream;
    ASSERT_TRUE(writePCX(bitmap, params, stream));
    const std::vector<uint8_t> bytes = contentOf(stream);
    EXPECT_EQ(bytes[2], c.Compression == ioPCX_RLE ? 1 : 0);
    EXPECT_EQ(bytes[3], c.HeaderBits);
    EXPECT_EQ(bytes[65], c.HeaderPlanes);
    EXPECT_EQ(bytes[66] % 2, 0) << "bytes per line are even";
    const std::string file = path("ours.pcx");
    writeFile(file, bytes);
    EXPECT_TRUE(samePixels(bitmap, reference(file, c.Bits == 1)));

    TVXBitmap back;
    TIOParams backParams(nullptr);
    // Our own reader comes second: a mistake shared by reader and writer would cancel out here,
    // but not in the comparison with ImageMagick above.
    ASSERT_TRUE(readPCX(bytes, back, backParams));
    EXPECT_TRUE(samePixels(back, bitmap));
    EXPECT_EQ(backParams.DpiX(), 150);
    EXPECT_EQ(backParams.DpiY(), 72);
  }
}

TEST(PcxWriter, TwoColoursKeepTheirValuesAtOneBit) {
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(11, 3, vx24RGB));
  const TRGB red = rgb(255, 0, 0);
  const TRGB navy = rgb(0, 0, 128);
  // Pixel (0, 0) is red, as 0 % 3 is 0, so a palette built in order of appearance would put red in
  // entry 0 and fail the check on the header below.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 11; ++x) bitmap.SetPixels(x, y, (x + y) % 3 == 0 ? red : navy);
  TIOParams params(nullptr);
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 3;
  TMemoryStream stream;
  ASSERT_TRUE(writePCX(bitmap, params, stream));
  const std::vector<uint8_t> bytes = contentOf(stream);
  // The darker colour is entry 0, for clear bits.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 22), (std::vector<uint8_t>{0, 0, 128, 255, 0, 0}));
  TVXBitmap back;
  TIOParams backParams(nullptr);
  ASSERT_TRUE(readPCX(bytes, back, backParams));
  ASSERT_EQ(back.PixelFormat(), vx1g);
  ASSERT_EQ(backParams.ColorMapCount(), 2);
  EXPECT_EQ(backParams.ColorMap()[0], navy);
  EXPECT_EQ(backParams.ColorMap()[1], red);
  // Red is palette entry 1, so a set bit must be found exactly where red was drawn.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 11; ++x) EXPECT_EQ(back.GetPixels_vx1g(x, y), (x + y) % 3 == 0) << x << "," << y;
}

TEST(PcxWriter, CodesRunsLoneHighValuesAndThePad) {
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(3, 1, vx24RGB));
  // 0xC8 and 0xFF have both top bits set, the mark of a run count, so alone they need a count of
  // one in front; 0x10 and 0x3F do not. Three pixels make a line of four bytes per plane, so a pad
  // byte ends each plane.
  bitmap.SetPixels(0, 0, rgb(0xC8, 0x10, 0xFF));
  bitmap.SetPixels(1, 0, rgb(0x10, 0x10, 0x3F));
  bitmap.SetPixels(2, 0, rgb(0x10, 0x10, 0x3F));
  // PCX_Compression is left as the constructor sets it, so the coded bytes expected below also
  // depend on run coding being the default.
  TIOParams params(nullptr);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  TMemoryStream stream;
  ASSERT_TRUE(writePCX(bitmap, params, stream));
  const std::vector<uint8_t> bytes = contentOf(stream);
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(bytes[66] | (bytes[67] << 8), 4);
  EXPECT_EQ(bytes[68], 0) << "no palette at 24 bits";
  // Red: lone 0xC8 as a pair, a run of two, pad 0; green: one run of three;
  // blue: lone 0xFF as a pair, lone 0x3F twice as a run.
  const std::vector<uint8_t> expected{0xC1, 0xC8, 0xC2, 0x10, 0x00, 0xC3, 0x10, 0x00,
                                      0xC1, 0xFF, 0xC2, 0x3F, 0x00};
  // Comparing up to the end of the file also shows that no palette block follows a 24-bit image.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.end()), expected);
}

TEST(PcxWriter, LongRunsSplitAtSixtyThree) {
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(130, 1, vx24RGB));
  bitmap.Fill(0);
  TIOParams params(nullptr);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  TMemoryStream stream;
  ASSERT_TRUE(writePCX(bitmap, params, stream));
  const std::vector<uint8_t> bytes = contentOf(stream);
  // A count byte is 0xC0 plus a length of at most 63, so 130 zeros become 63 + 63 + 4, or 0xFF,
  // 0xFF and 0xC4. The width is even, so no pad byte is added.
  const std::vector<uint8_t> plane{0xFF, 0, 0xFF, 0, 0xC4, 0};
  std::vector<uint8_t> expected;
  // The planes are coded apart, although the whole line is 390 equal bytes; a run carried from one
  // plane into the next would give fewer pairs than expected here.
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), plane.begin(), plane.end());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 128, bytes.end()), expected);
}

TEST(PcxWriter, FailuresAreReported) {
  TVXBitmap bitmap;
  drawGradient(bitmap, 13, 7);
  {
    // A depth without a layout: the header alone, bits and planes 0.
    TIOParams params(nullptr);
    params.BitsPerSample = 16;
    params.SamplesPerPixel = 3;
    TMemoryStream stream;
    EXPECT_FALSE(writePCX(bitmap, params, stream));
    // The header has already gone to the stream when the depth is refused, so after a failed write
    // a caller must not assume the stream is unchanged.
    const std::vector<uint8_t> bytes = contentOf(stream);
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[65], 0);
  }
  {
    // A stream that takes fewer bytes than given.
    TIOParams params(nullptr);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 1;
    // An 8-bit file needs at least 128 header bytes and 768 palette bytes, well above 300, so it
    // cannot fit however small the coded rows are.
    ShortStream stream(300);
    EXPECT_FALSE(writePCX(bitmap, params, stream));
  }
  {
    TIOParams params(nullptr);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    TVXBitmap empty;
    TMemoryStream stream;
    EXPECT_FALSE(writePCX(empty, params, stream));
    // An empty bitmap is refused before the header is written, unlike the unsupported depth above.
    EXPECT_EQ(stream.Size(), 0);
  }
}

// ---- DCX ----

// The pixels of frame Index of File as ImageMagick decodes them.
ReferenceImage referenceFrame(const std::string& File, int32_t Index, const std::string& Scratch) {
  // The index in brackets after the file name is how ImageMagick selects one frame. EXPECT is used
  // because an ASSERT cannot return from a function with a result. Scratch is overwritten by the
  // next call.
  EXPECT_TRUE(runImageMagick({File + "[" + std::to_string(Index) + "]", Scratch}));
  return decodeWithImageMagick(Scratch);
}

TEST_F(PcxDcxFiles, ReadsImageMagickPages) {
  const std::string file = path("pages.dcx");
  // The three pages differ in size, so reading the wrong one cannot pass the pixel comparison.
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "-size", "9x5", "gradient:green-yellow", "-size",
                              "6x3", "pattern:checkerboard", file}));
  TMemoryStream stream;
  stream.LoadFromFile(file);
  // Starting in the middle of the magic number shows that the two queries look at the container
  // from its start, and the check of the position afterwards shows that they put the stream back.
  stream.Seek(5, soBeginning);
  EXPECT_TRUE(VXIsDCXStream(&stream));
  EXPECT_EQ(VXDCXPageCount(&stream), 3);
  EXPECT_EQ(stream.Position(), 5);
  // Indices outside the container are clamped when reading: 7 gives page 2 and -3 gives page 0,
  // and ImageIndex reports the page really read. Inserting is stricter and refuses such indices.
  for (const int32_t index : {0, 1, 2, 7, -3}) {
    SCOPED_TRACE(index);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    params.SetDCX_ImageIndex(index);
    ASSERT_TRUE(readDCX(stream, bitmap, params));
    const int32_t expected = std::clamp(index, 0, 2);
    EXPECT_EQ(params.ImageIndex(), expected);
    EXPECT_EQ(params.ImageCount(), 3);
    EXPECT_TRUE(samePixels(bitmap, referenceFrame(file, expected, path("frame.png"))));
  }
}

TEST_F(PcxDcxFiles, InsertsPagesThatImageMagickReads) {
  TVXBitmap first;
  drawGradient(first, 13, 7);
  TVXBitmap second;
  drawSixteenColours(second, 7, 5);
  TVXBitmap third;
  drawBilevel(third, 9, 4);
  TIOParams params(nullptr);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  TMemoryStream stream;
  // An empty stream starts a container of one page.
  ASSERT_TRUE(insertDCX(stream, first, params));
  EXPECT_EQ(VXDCXPageCount(&stream), 1);
  // Appending at the count, then inserting at 0 puts the new page first.
  params.SetDCX_ImageIndex(1);
  ASSERT_TRUE(insertDCX(stream, second, params));
  params.SetDCX_ImageIndex(0);
  params.BitsPerSample = 1;
  ASSERT_TRUE(insertDCX(stream, third, params));
  ASSERT_EQ(VXDCXPageCount(&stream), 3);

  const std::string file = path("ours.dcx");
  writeFile(file, contentOf(stream));
  // The container goes from first, to first and second, to third, first and second, because the
  // last insert is at index 0 and moves the others up.
  TVXBitmap* expected[] = {&third, &first, &second};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ReferenceImage frame = referenceFrame(file, i, path("frame.png"));
    // Just page 0 was written at one bit, so it alone needs ImageMagick's pixels inverted before
    // comparing.
    EXPECT_TRUE(samePixels(*expected[i], i == 0 ? asOneBitPcx(frame) : frame));
    TVXBitmap page;
    TIOParams pageParams(nullptr);
    pageParams.SetDCX_ImageIndex(i);
    ASSERT_TRUE(readDCX(stream, page, pageParams));
    EXPECT_TRUE(samePixels(page, *expected[i]));
  }
}

TEST(PcxDcxContainer, RefusedInsertsLeaveTheStreamAsItWas) {
  TVXBitmap bitmap;
  drawGradient(bitmap, 5, 3);
  TIOParams params(nullptr);
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  TMemoryStream dcx;
  ASSERT_TRUE(insertDCX(dcx, bitmap, params));
  ASSERT_TRUE(insertDCX(dcx, bitmap, params));
  // Kept as the starting bytes of several cases, and as what the stream must still hold after a
  // refused insert.
  const std::vector<uint8_t> twoPages = contentOf(dcx);

  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    int32_t Index;
    int32_t Bits;
  };
  std::vector<uint8_t> duplicated = twoPages;
  // The offset table follows the four magic bytes, so entry 0 is at byte 4 and entry 1 at byte 8.
  std::copy_n(duplicated.begin() + 4, 4, duplicated.begin() + 8);  // both offsets name page 0
  // With two pages, index 2 would append, so 3 is the first index past what is allowed. In the
  // last case the index is valid and the depth of 16 is what gets refused.
  const Case cases[] = {
      {"index past the count", twoPages, 3, 8},
      {"negative index", twoPages, -1, 8},
      {"index past an empty stream", {}, 1, 8},
      {"not a DCX", std::vector<uint8_t>(200, 0x0A), 0, 8},
      {"pages sharing bytes", duplicated, 0, 8},
      {"page the writer refuses", twoPages, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytesStream stream(c.Bytes);
    // Params is shared by the cases, so both fields are set anew each time; otherwise one case's
    // index or depth would carry over into the next.
    params.SetDCX_ImageIndex(c.Index);
    params.BitsPerSample = c.Bits;
    EXPECT_FALSE(insertDCX(stream, bitmap, params));
    // The comparison covers the whole stream. It matters most for the refused depth, where the PCX
    // writer has already put out a header: that partial page must not reach the container.
    EXPECT_EQ(contentOf(stream), c.Bytes);
  }
}

TEST(PcxDcxContainer, RefusesBrokenTables) {
  // Appends a 32-bit value low byte first, so the magic number begins with 0xB1, 0x68, 0xDE, as in
  // the partial case below.
  auto le = [](std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  std::vector<uint8_t> outside;
  le(outside, 0x3ADE68B1);
  le(outside, 12);
  // The table itself is 16 bytes long, which is the whole stream, so an offset of 5000 points far
  // past its end.
  le(outside, 5000);
  le(outside, 0);
  std::vector<uint8_t> unended;
  le(unended, 0x3ADE68B1);
  // The three offsets lie inside the 16-byte stream, but no zero entry follows to close the table.
  for (int i = 0; i < 3; ++i) le(unended, 4);
  std::vector<uint8_t> shortPage;
  le(shortPage, 0x3ADE68B1);
  le(shortPage, 12);
  le(shortPage, 0);
  // The page starts at byte 12, right after the magic number, one offset and the closing zero.
  // That leaves 88 bytes, fewer than the 128 of a PCX header, so the table is accepted and the
  // page is not.
  shortPage.resize(100, 0x0A);
  std::vector<uint8_t> noPages;
  le(noPages, 0x3ADE68B1);
  le(noPages, 0);
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool IsDcx;
    int32_t Count;
  };
  const Case cases[] = {
      {"offset outside the stream", outside, false, 0},
      {"table without its end", unended, false, 0},
      {"page shorter than a header", shortPage, true, 1},
      {"no pages", noPages, true, 0},
      {"magic only in part", {0xB1, 0x68, 0xDE}, false, 0},
      {"empty", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBytesStream stream(c.Bytes);
    EXPECT_EQ(VXIsDCXStream(&stream), c.IsDcx);
    EXPECT_EQ(VXDCXPageCount(&stream), c.Count);
    EXPECT_EQ(stream.Position(), 0);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    // Reading must fail even where the table counts as a DCX: one such case has no page to read,
    // and the other has a page too short for its header.
    EXPECT_FALSE(readDCX(stream, bitmap, params));
  }
}

}  // namespace
}  // namespace varnexa::testing
