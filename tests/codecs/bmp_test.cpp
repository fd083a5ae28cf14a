// BMP reader and writer: files ImageMagick writes decode to the pixels it
// decodes, files we write decode in ImageMagick to ours, hand-made files
// cover what ImageMagick does not write, and damaged files fail cleanly.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/bmp/bmp_codec.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// ---- reading and writing through memory ---------------------------------------------

struct BmpReadOptions {
  // Asks for the file's own pixel layout. With it set, the tests expect 4- and 8-bit palette files
  // to arrive as vx8p with their indices intact; without it they arrive as vx24RGB.
  bool Native = false;
  bool IgnoreAlpha = false;
  // Set when the bytes start at the information header, with no 14-byte "BM" header before it.
  bool NoFileHeader = false;
};

// Decodes Bytes from memory and hands back the bitmap, the alpha mask, the parameters the reader
// filled in and the abort flag together. A failed decode is not reported here: the caller has to
// look at Aborting, and may still inspect whatever rows were loaded.
Decoded decodeBmp(const std::vector<uint8_t>& Bytes, BmpReadOptions Options = {}) {
  Decoded d;
  d.Params->NativePixelFormat = Options.Native;
  TBytesStream stream(Bytes);
  // The progress object gets the flag inside the result, so an abort raised while reading is what
  // the test later sees as d.Aborting.
  NullProgress progress(d.Aborting);
  VXReadBMPStream(&stream, d.Bitmap.get(), 0, d.Params.get(), progress, false, Options.NoFileHeader, d.Alpha,
                  Options.IgnoreAlpha);
  return d;
}

// The defaults describe a plain 24-bit file: 8 bits times 3 samples. One sample per pixel selects
// an indexed file instead, whose bit count is then BitsPerSample (1, 4 or 8).
struct WriteOptions {
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;
  TIOBMPVersion Version = ioBMP_BM3;
  bool Rle = false;
  bool SaveAlpha = false;
  int32_t Dpi = 72;
};

// Writes Bitmap to memory with the given options and returns the bytes with the abort flag. Bitmap
// is not const because the writer takes a mutable pointer, so tests that care compare the image
// again after the call.
Encoded encodeBmp(TVXBitmap& Bitmap, const WriteOptions& Options) {
  TIOParams params(nullptr);
  params.BitsPerSample = Options.BitsPerSample;
  params.SamplesPerPixel = Options.SamplesPerPixel;
  params.BMP_Version = Options.Version;
  // There is one RLE switch for both kinds. The bit depth decides which one ends up in the file:
  // compression 2 at 4 bits, 1 at 8 bits. At 24 bits, or with the 12-byte header, the request is
  // expected to have no effect.
  params.BMP_Compression = Options.Rle ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
  params.SetDpiX(Options.Dpi);
  params.SetDpiY(Options.Dpi);
  TBytesStream stream;
  Encoded e;
  NullProgress progress(e.Aborting);
  VXWriteBMPStream(&stream, &Bitmap, &params, progress, Options.SaveAlpha);
  e.Bytes = contentOf(stream);
  return e;
}

// A file with a 40-byte header; masks (compression 3) and palette as given,
// Pixels as they are stored.
struct HandMadeBmp {
  int32_t Width = 1;
  int32_t Height = 1;
  uint16_t BitCount = 24;
  uint32_t Compression = 0;
  std::vector<TRGB> Palette{};
  std::vector<uint32_t> Masks{};
  std::vector<uint8_t> Pixels{};
};

// Lays out file header, information header, masks, palette and pixels in that order. Nothing is
// checked or padded: the caller supplies rows already filled up to multiples of four bytes, bottom
// row first, which also lets tests build inconsistent files.
std::vector<uint8_t> makeBmp(const HandMadeBmp& F) {
  // Pixels start after the 14-byte file header, the 40-byte information header and four bytes for
  // each mask and palette entry. A two-colour palette gives 54 + 8 = 62, three masks give 54 + 12
  // = 66.
  const uint32_t offset = static_cast<uint32_t>(14 + 40 + 4 * F.Masks.size() + 4 * F.Palette.size());
  std::vector<uint8_t> b{'B', 'M'};
  appendLE32(b, static_cast<uint32_t>(offset + F.Pixels.size()));
  appendLE32(b, 0);
  appendLE32(b, offset);
  appendLE32(b, 40);
  // The cast keeps the two's complement bits, so a negative size would be stored as the format
  // stores it.
  appendLE32(b, static_cast<uint32_t>(F.Width));
  appendLE32(b, static_cast<uint32_t>(F.Height));
  appendLE16(b, 1);
  appendLE16(b, F.BitCount);
  appendLE32(b, F.Compression);
  appendLE32(b, static_cast<uint32_t>(F.Pixels.size()));
  // 2835 pixels per metre is 72 dpi: 2835 * 0.0254 = 72.009. The two fields sit at bytes 38 and
  // 42, where the resolution test overwrites them.
  appendLE32(b, 2835);
  appendLE32(b, 2835);
  // The count of colours used has to match the entries appended below, or a reader would take
  // palette bytes for pixels. It is 0 when there is no palette.
  appendLE32(b, static_cast<uint32_t>(F.Palette.size()));
  appendLE32(b, 0);
  for (uint32_t m : F.Masks) appendLE32(b, m);
  // A palette entry is stored as blue, green, red and a zero byte. TRGB itself is also initialised
  // in the order blue, green, red, so {0, 0, 248} in the tests below means red.
  for (const TRGB& c : F.Palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
  b.insert(b.end(), F.Pixels.begin(), F.Pixels.end());
  return b;
}

// The rows of a BMP file in reverse order with a negative height: the same
// image stored top-down.
std::vector<uint8_t> toTopDown(std::vector<uint8_t> Bytes) {
  // The fixed positions hold for headers of 40 bytes or more: pixel offset at 10, width at 18,
  // height at 22, bit count at 28. The rows must be uncompressed and the height positive on entry.
  const uint32_t offset = readLE32(Bytes, 10);
  const auto width = static_cast<int32_t>(readLE32(Bytes, 18));
  const auto height = static_cast<int32_t>(readLE32(Bytes, 22));
  // Rows are padded to whole 32-bit words. For 13 pixels at 24 bits this is (312 + 31) / 32 * 4 =
  // 40 bytes; the division has to come before the multiplication by 4.
  const size_t rowLen = (static_cast<size_t>(width) * readLE16(Bytes, 28) + 31) / 32 * 4;
  // The rows are copied out first because the loop writes over the originals. Swapping in place
  // from Bytes would read rows that had already been replaced.
  std::vector<uint8_t> rows(Bytes.begin() + offset, Bytes.begin() + offset + rowLen * height);
  for (int32_t r = 0; r < height; ++r)
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(rowLen * (height - 1 - r)), rowLen,
                Bytes.begin() + offset + static_cast<std::ptrdiff_t>(rowLen * r));
  // A negative height marks the first stored row as the top one. Without this the reordered rows
  // would show the image upside down.
  putLE32(Bytes, 22, static_cast<uint32_t>(-height));
  return Bytes;
}

// ---- test images -------------------------------------------------------------------

const std::array<TRGB, 16> kColours{{{0, 0, 0},       {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                                     {255, 0, 0},     {0, 255, 255},   {255, 0, 255}, {255, 255, 0},
                                     {128, 128, 128}, {10, 20, 30},    {200, 100, 50}, {50, 150, 250},
                                     {90, 0, 180},    {0, 90, 45},     {33, 66, 99},  {240, 230, 220}}};

// Runs of four on even rows, no two neighbours alike on odd rows.
int32_t patternIndex(int32_t x, int32_t y, int32_t Colours) {
  // With 16 colours, row 0 reads 0,0,0,0,1,1,1,1 and row 1 reads 1,8,15,6, so an RLE writer meets
  // both runs and literals. On odd rows neighbours differ by 7, so Colours must not be 1 or 7,
  // where the whole row would become one run.
  return y % 2 == 0 ? (x / 4 + y) % Colours : (x * 7 + y) % Colours;
}

// Colours may be at most 16, the size of kColours, since the pattern index is used to look up that
// table unchecked.
std::unique_ptr<TVXBitmap> fewColours(int32_t Width, int32_t Height, int32_t Colours) {
  auto b = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, kColours[patternIndex(x, y, Colours)]);
  return b;
}

// At 13 x 7 blue (x * 19, up to 228) and green (y * 37, up to 222) do not wrap, so all 91 pixels
// differ. That is too many colours for a 4-bit palette but few enough for an 8-bit one to hold
// exactly. Red does wrap at 256.
std::unique_ptr<TVXBitmap> manyColours(int32_t Width, int32_t Height) {
  auto b = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, TRGB{static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 37),
                                      static_cast<uint8_t>((x * 7 + y * 3) * 5)});
  return b;
}

// ---- fixture -------------------------------------------------------------------------

class BmpCodec : public CodecTest {
protected:
  // An override replaces the base version, so the base set-up has to be called explicitly.
  void SetUp() override {
    CodecTest::SetUp();
    installProcessingServices();
  }

  // A 13 x 7 colour pattern (every pixel different) as PNG, and with a
  // vertical alpha gradient from opaque to clear.
  std::string basePng() {
    // The divisors 12 and 6 are the last column and row, so red and green each run from 0 to full
    // scale. Together they tell all 91 pixels apart.
    const std::string file = path("base.png");
    // EXPECT is used rather than ASSERT because a fatal assertion can't appear in a function that
    // returns a value. The test goes on after a failure here and reports it.
    EXPECT_TRUE(runImageMagick({"-size", "13x7", "xc:black", "-channel", "R", "-fx", "i/12", "-channel", "G", "-fx",
                                "j/6", "-channel", "B", "-fx", "((i*3+j*5)%7)/6", "+channel", "-depth", "8", file}));
    return file;
  }
  std::string alphaPng() {
    // Writes base.png again on the way, through basePng(), so a test may call the two helpers in
    // either order. The gradient's brightness becomes the alpha: opaque in the top row, clear in
    // the bottom one.
    const std::string file = path("alpha.png");
    EXPECT_TRUE(runImageMagick({basePng(), "(", "-size", "13x7", "gradient:white-black", ")", "-alpha", "off",
                                "-compose", "copyopacity", "-composite", file}));
    return file;
  }
  // Converts Source to a BMP in the test's directory and returns its bytes. The file stays there
  // under the name without its format prefix, so that a test can have ImageMagick decode the same
  // file as the reference.
  std::vector<uint8_t> imageMagickBmp(const std::string& Source, const std::vector<std::string>& Options,
                                      const std::string& Name) {
    std::vector<std::string> args{Source};
    args.insert(args.end(), Options.begin(), Options.end());
    // Moves the format prefix in front of the full path: "BMP3:a.bmp" becomes "BMP3:" plus
    // path("a.bmp"). Without a colon, find returns npos and npos + 1 wraps to 0, which gives an
    // empty prefix and the whole name.
    args.push_back(Name.substr(0, Name.find(':') + 1) + path(Name.substr(Name.find(':') + 1)));
    EXPECT_TRUE(runImageMagick(args)) << Name;
    return readFile(path(Name.substr(Name.find(':') + 1)));
  }
};

// Every pixel's channels equal the reference's top Bits[c] bits (red, green,
// blue), the lower bits clear: how fields narrower than a byte land.
::testing::AssertionResult sameTopBits(TVXBitmap& Image, const ReferenceImage& Reference,
                                       const std::array<int32_t, 3>& Bits) {
  // The sizes are compared first because the loops below index the reference with the image's
  // coordinates.
  if (Image.Width() != Reference.Width || Image.Height() != Reference.Height)
    return ::testing::AssertionFailure() << "size differs";
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TRGB p = Image.GetPixels(x, y);
      // The channels are put in red, green, blue order to line up with the reference and with
      // Bits.
      const uint8_t got[3] = {p.r, p.g, p.b};
      for (int c = 0; c < 3; ++c) {
        // 5 bits give 0xF8, 6 give 0xFC and 4 give 0xF0; the cast drops what was shifted above the
        // byte. With 8 bits the mask is 0xFF and the comparison is exact. The image value is not
        // masked, so stray low bits count as a difference.
        const auto mask = static_cast<uint8_t>(0xFF << (8 - Bits[c]));
        if (got[c] != (Reference.at(x, y)[c] & mask))
          return ::testing::AssertionFailure() << "(" << x << "," << y << ") channel " << c << ": " << int(got[c])
                                               << " vs " << int(Reference.at(x, y)[c]);
      }
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameAlphaMask(TVXMask* Alpha, const ReferenceImage& Reference) {
  // The missing mask is reported as a failure here, before the loops would dereference it.
  if (Alpha == nullptr) return ::testing::AssertionFailure() << "no alpha mask";
  for (int32_t y = 0; y < Reference.Height; ++y)
    for (int32_t x = 0; x < Reference.Width; ++x)
      if (Alpha->GetPixel(x, y) != Reference.at(x, y)[3])
        return ::testing::AssertionFailure() << "alpha (" << x << "," << y << "): " << Alpha->GetPixel(x, y)
                                             << " vs " << int(Reference.at(x, y)[3]);
  return ::testing::AssertionSuccess();
}

// ---- ImageMagick's files in our reader ------------------------------------------------

TEST_F(BmpCodec, ReadsWhatImageMagickWrites) {
  struct Case {
    std::string Name;  // with ImageMagick's format prefix
    std::vector<std::string> Options;
    // Width of the red, green and blue fields in the file, as sameTopBits takes them.
    std::array<int32_t, 3> Bits{8, 8, 8};
    // Whether a mask is expected from the reader, not whether the file stores alpha: the ARGB4444
    // case comes from a source with alpha and still expects none.
    bool Alpha = false;
    // Bit count and compression the file must have. They check ImageMagick's choice before the
    // reader is judged, so a case can't quietly test another kind of file.
    int32_t BitCount = 0;
    uint32_t Compression = 0;
  };
  const std::vector<Case> cases = {
      {"v5-24.bmp", {"-type", "truecolor"}, {8, 8, 8}, false, 24, 0},
      {"BMP3:v3-24.bmp", {"-type", "truecolor"}, {8, 8, 8}, false, 24, 0},
      {"BMP2:core-24.bmp", {"-type", "truecolor"}, {8, 8, 8}, false, 24, 0},
      {"BMP2:core-4.bmp", {"-type", "palette", "-colors", "16"}, {8, 8, 8}, false, 4, 0},
      {"v5-4.bmp", {"-type", "palette", "-colors", "16"}, {8, 8, 8}, false, 4, 0},
      {"BMP3:v3-8.bmp", {"-type", "palette", "-colors", "200", "-compress", "none"}, {8, 8, 8}, false, 8, 0},
      {"v5-rle8.bmp", {"-type", "palette", "-colors", "200", "-compress", "RLE"}, {8, 8, 8}, false, 8, 1},
      {"BMP3:v3-rle8-few.bmp", {"-type", "palette", "-colors", "5", "-compress", "RLE"}, {8, 8, 8}, false, 8, 1},
      {"v4-1.bmp", {"-monochrome"}, {8, 8, 8}, false, 1, 0},
      {"v5-565.bmp", {"-type", "truecolor", "-define", "bmp:subtype=RGB565"}, {5, 6, 5}, false, 16, 3},
      {"v5-555.bmp", {"-type", "truecolor", "-define", "bmp:subtype=RGB555"}, {5, 5, 5}, false, 16, 3},
  };
  // These start from the picture with the alpha gradient, the cases above from the opaque one.
  const std::vector<Case> alphaCases = {
      {"v5-32.bmp", {}, {8, 8, 8}, true, 32, 3},
      {"BMP3:v3-32.bmp", {"-define", "bmp3:alpha=true"}, {8, 8, 8}, true, 32, 0},
      {"v5-4444.bmp", {"-define", "bmp:subtype=ARGB4444"}, {4, 4, 4}, false, 16, 3},
  };
  const std::string base = basePng();
  const std::string withAlpha = alphaPng();
  for (bool alphaSource : {false, true})
    for (const Case& c : alphaSource ? alphaCases : cases) {
      SCOPED_TRACE(c.Name);
      const std::vector<uint8_t> bytes = imageMagickBmp(alphaSource ? withAlpha : base, c.Options, c.Name);
      // 54 bytes cover both headers of an ordinary file, which keeps the field reads below inside
      // the vector.
      ASSERT_GT(bytes.size(), 54u);
      // The file is the kind the case is about.
      ASSERT_EQ(readLE16(bytes, 14 + (readLE32(bytes, 14) == 12 ? 10 : 14)), c.BitCount);
      // The 12-byte header has no compression field; byte 30 already belongs to the palette or the
      // pixels there.
      if (readLE32(bytes, 14) != 12) {
        ASSERT_EQ(readLE32(bytes, 30), c.Compression);
      }
      // The reference is decoded from the BMP itself, not from the PNG, so colours that
      // ImageMagick merged to fit a 16-colour palette don't count as errors of the reader.
      const ReferenceImage reference = decodeWithImageMagick(path(c.Name.substr(c.Name.find(':') + 1)));
      for (bool native : {false, true}) {
        Decoded d = decodeBmp(bytes, {.Native = native});
        ASSERT_FALSE(d.Aborting) << "native " << native;
        EXPECT_TRUE(sameTopBits(*d.Bitmap, reference, c.Bits)) << "native " << native;
        EXPECT_EQ(d.Params->ImageCount(), 1);
        // Bit fields, compression 3, are reported as uncompressed; the parameter tells RLE apart
        // from the rest.
        EXPECT_EQ(d.Params->BMP_Compression, c.Compression == 1 ? ioBMP_RLE : ioBMP_UNCOMPRESSED);
        const bool palette = c.BitCount == 4 || c.BitCount == 8;
        // One-bit files load as vx1g in both modes. Palette files keep their indices in native
        // mode only, and the deeper ones become vx24RGB either way.
        EXPECT_EQ(d.Bitmap->PixelFormat(), c.BitCount == 1 ? vx1g : palette && native ? vx8p : vx24RGB);
        if (c.Alpha) {
          EXPECT_TRUE(sameAlphaMask(d.Alpha.get(), reference));
        } else {
          EXPECT_EQ(d.Alpha, nullptr);
        }
      }
    }
}

// Reversing the rows and negating the height must leave the picture unchanged, so the references
// come from the bottom-up originals. The mask is checked as well because it has to follow the same
// row order as the colours; otherwise the gradient would come out flipped.
TEST_F(BmpCodec, ReadsTopDownRowsWithTheirAlpha) {
  const std::vector<uint8_t> rgb = imageMagickBmp(basePng(), {"-type", "truecolor"}, "BMP3:rgb.bmp");
  const std::vector<uint8_t> rgba = imageMagickBmp(alphaPng(), {}, "rgba.bmp");
  const ReferenceImage rgbReference = decodeWithImageMagick(path("rgb.bmp"));
  const ReferenceImage rgbaReference = decodeWithImageMagick(path("rgba.bmp"));

  Decoded d = decodeBmp(toTopDown(rgb));
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(samePixels(*d.Bitmap, rgbReference));

  d = decodeBmp(toTopDown(rgba));
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(samePixels(*d.Bitmap, rgbaReference));
  EXPECT_TRUE(sameAlphaMask(d.Alpha.get(), rgbaReference));

  // The alpha stays out of the way when asked.
  d = decodeBmp(toTopDown(rgba), {.IgnoreAlpha = true});
  // The colours must match the same reference as before: ignoring alpha drops the mask but neither
  // blends nor changes the pixels.
  EXPECT_TRUE(samePixels(*d.Bitmap, rgbaReference));
  EXPECT_EQ(d.Alpha, nullptr);
}

TEST_F(BmpCodec, ReadsADeviceIndependentBitmapWithoutFileHeader) {
  const std::vector<uint8_t> file =
      imageMagickBmp(basePng(), {"-type", "palette", "-colors", "200", "-compress", "none"}, "BMP3:p.bmp");
  const ReferenceImage reference = decodeWithImageMagick(path("p.bmp"));
  // Drops the 14-byte file header. The pixel offset goes with it, so the reader must work out
  // where the pixels start from the information header and the palette. An indexed file is used so
  // that a palette lies in between.
  const std::vector<uint8_t> dib(file.begin() + 14, file.end());
  Decoded d = decodeBmp(dib, {.NoFileHeader = true});
  ASSERT_FALSE(d.Aborting);
  EXPECT_TRUE(samePixels(*d.Bitmap, reference));

  // A resource holds the same bytes.
  Decoded r;
  // Here the parameter alone says that there is no file header; the matching argument in the call
  // below stays false.
  r.Params->IsResource = true;
  TBytesStream stream(dib);
  NullProgress progress(r.Aborting);
  VXReadBMPStream(&stream, r.Bitmap.get(), 0, r.Params.get(), progress, false, false, r.Alpha, true);
  ASSERT_FALSE(r.Aborting);
  EXPECT_TRUE(samePixels(*r.Bitmap, reference));
}

// ---- hand-made files ------------------------------------------------------------------

TEST_F(BmpCodec, ReadsBitFieldsIntoTheTopBitsOfEachByte) {
  struct Case {
    const char* Name;
    uint32_t Compression;
    std::vector<uint32_t> Masks;
    uint16_t Pixel;
    TRGB Expected;
  };
  // Each field is shifted to the top of its byte and the low bits stay clear: green 0x07E0 is 63,
  // and 63 << 2 = 252; a full 5-bit field gives 31 << 3 = 248, a full 4-bit one 15 << 4 = 240.
  // Sixteen bits without masks are read as 5-5-5. Expected values are in blue, green, red order.
  const Case cases[] = {
      {"565 green", 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 252, 0}},
      {"565 red", 3, {0xF800, 0x07E0, 0x001F}, 0xF800, {0, 0, 248}},
      {"565 white", 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {248, 252, 248}},
      {"555 default", 0, {}, 0x7FFF, {248, 248, 248}},
      {"555 blue", 0, {}, 0x001F, {248, 0, 0}},
      {"444", 3, {0x0F00, 0x00F0, 0x000F}, 0x0F0F, {240, 0, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The pixel is stored low byte first, and two zero bytes fill the one-pixel row up to four.
    Decoded d = decodeBmp(makeBmp({.Width = 1,
                                .Height = 1,
                                .BitCount = 16,
                                .Compression = c.Compression,
                                .Masks = c.Masks,
                                .Pixels = {static_cast<uint8_t>(c.Pixel), static_cast<uint8_t>(c.Pixel >> 8), 0, 0}}),
                       {.Native = true});
    ASSERT_FALSE(d.Aborting);
    // Bit fields load as RGB even in the native pixel format.
    EXPECT_EQ(d.Bitmap->PixelFormat(), vx24RGB);
    EXPECT_EQ(d.Bitmap->GetPixels_vx24RGB(0, 0), c.Expected);
    // The reported depth is 5 in all the cases, for the 565 and 444 masks too.
    EXPECT_EQ(d.Params->BitsPerSample, 5);
    EXPECT_EQ(d.Params->SamplesPerPixel, 3);
  }
}

TEST_F(BmpCodec, OneBitFilesShowTheSameWhicheverWayTheirPaletteRuns) {
  // Eight pixels, the left half set in the file.
  const std::vector<uint8_t> setLeft{0xF0, 0, 0, 0};
  // The highest bit of a byte is the leftmost pixel, so 0x0F sets pixels 4 to 7. The three zero
  // bytes pad the row.
  const std::vector<uint8_t> setRight{0x0F, 0, 0, 0};
  // A set bit selects the second palette entry, white here, so the left half is white.
  Decoded blackWhite = decodeBmp(makeBmp(
      {.Width = 8, .Height = 1, .BitCount = 1, .Palette = {{0, 0, 0}, {255, 255, 255}}, .Pixels = setLeft}));
  // Now both the palette and the bits are reversed. The clear bits on the left select the first
  // entry, white again, so the reader has to invert the bits when the palette runs from white to
  // black.
  Decoded whiteBlack = decodeBmp(makeBmp(
      {.Width = 8, .Height = 1, .BitCount = 1, .Palette = {{255, 255, 255}, {0, 0, 0}}, .Pixels = setRight}));
  ASSERT_FALSE(blackWhite.Aborting);
  ASSERT_FALSE(whiteBlack.Aborting);
  for (Decoded* d : {&blackWhite, &whiteBlack}) {
    ASSERT_EQ(d->Bitmap->PixelFormat(), vx1g);
    // A set vx1g pixel stands for white, whatever the bit in the file was.
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(d->Bitmap->GetPixels_vx1g(x, 0), x < 4) << x;
  }
}

TEST_F(BmpCodec, ThirtyTwoBitFilesWithClearOrOpaqueAlphaLoadOpaque) {
  // An alpha byte that is 0 throughout, as in files that leave it unused, or 255 throughout
  // carries no transparency, so no mask may come back.
  for (uint8_t a : {uint8_t{0}, uint8_t{255}}) {
    Decoded d = decodeBmp(makeBmp({.Width = 2, .Height = 1, .BitCount = 32, .Pixels = {1, 2, 3, a, 4, 5, 6, a}}));
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Alpha, nullptr) << int(a);
    EXPECT_EQ(d.Bitmap->GetPixels_vx24RGB(1, 0), (TRGB{4, 5, 6}));
  }
  // A mask the caller passed is dropped too.
  Decoded d;
  // IgnoreAlpha is false in this call, so the mask has to go because of what the file holds, not
  // because the caller asked for it.
  d.Alpha = std::make_unique<TVXMask>();
  TBytesStream stream(makeBmp({.Width = 1, .Height = 1, .BitCount = 32, .Pixels = {1, 2, 3, 0}}));
  NullProgress progress(d.Aborting);
  VXReadBMPStream(&stream, d.Bitmap.get(), 0, d.Params.get(), progress, false, false, d.Alpha, false);
  EXPECT_EQ(d.Alpha, nullptr);
}

TEST_F(BmpCodec, ReadsTheResolutionOrTakesTheDefault) {
  Decoded d = decodeBmp(makeBmp({.Width = 1, .Height = 1, .Pixels = {0, 0, 0, 0}}));
  EXPECT_EQ(d.Params->DpiX(), 72);  // 2835 pixels per metre
  std::vector<uint8_t> none = makeBmp({.Width = 1, .Height = 1, .Pixels = {0, 0, 0, 0}});
  // Zero in both resolution fields means that none was stored, and the global defaults must be
  // used instead of 0 dpi.
  putLE32(none, 38, 0);
  putLE32(none, 42, 0);
  d = decodeBmp(none);
  EXPECT_EQ(d.Params->DpiX(), VXGetGlobalSettings()->DefaultDPIX);
  EXPECT_EQ(d.Params->DpiY(), VXGetGlobalSettings()->DefaultDPIY);
}

// ---- the faults mended: indices past the palette, RLE codes past the rows ------------

TEST_F(BmpCodec, IndicesPastThePaletteGiveBlack) {
  // Each case stores the indices 0, 1 and one past the two entries: 200, 15, 255 and 14. The first
  // two show that the lookup works, the third that it stops at the end of the palette.
  const std::vector<TRGB> twoColours{{10, 20, 30}, {40, 50, 60}};
  struct Case {
    const char* Name;
    HandMadeBmp File;
  };
  // In the RLE8 data each pair is a run of one pixel, and 0, 1 ends the bitmap. In the RLE4 data,
  // 2, 0x01 is a run of two pixels alternating between the nibbles 0 and 1, then 1, 0xE0 gives one
  // pixel of index 14.
  const Case cases[] = {
      {"8 bits", {.Width = 3, .Height = 1, .BitCount = 8, .Palette = twoColours, .Pixels = {0, 1, 200, 0}}},
      {"4 bits", {.Width = 3, .Height = 1, .BitCount = 4, .Palette = twoColours, .Pixels = {0x01, 0xF0, 0, 0}}},
      {"RLE8", {.Width = 3, .Height = 1, .BitCount = 8, .Compression = 1, .Palette = twoColours,
                .Pixels = {1, 0, 1, 1, 1, 255, 0, 1}}},
      {"RLE4", {.Width = 3, .Height = 1, .BitCount = 4, .Compression = 2, .Palette = twoColours,
                .Pixels = {2, 0x01, 1, 0xE0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Native mode keeps the index in the bitmap and looks the colour up later, so it must give
    // black by another route than the conversion to RGB.
    for (bool native : {false, true}) {
      Decoded d = decodeBmp(makeBmp(c.File), {.Native = native});
      ASSERT_FALSE(d.Aborting);
      EXPECT_EQ(d.Bitmap->GetPixels(0, 0), twoColours[0]);
      EXPECT_EQ(d.Bitmap->GetPixels(1, 0), twoColours[1]);
      EXPECT_EQ(d.Bitmap->GetPixels(2, 0), (TRGB{0, 0, 0})) << "native " << native;
    }
  }
}

// Indices of a native RLE image, top row first.
std::vector<std::vector<uint8_t>> indexRows(Decoded& D) {
  // Reads one byte per pixel straight from the scan lines, so the bitmap must be vx8p. Callers
  // assert the format first.
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < D.Bitmap->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(D.Bitmap->ScanLine(y));
    rows.emplace_back(row, row + D.Bitmap->Width());
  }
  return rows;
}

TEST_F(BmpCodec, RleCodesStayInsideTheRows) {
  // The colours don't matter here, since indices are compared. Sixteen entries cover all the index
  // values in the cases.
  std::vector<TRGB> palette(16);
  using Rows = std::vector<std::vector<uint8_t>>;
  struct Case {
    const char* Name;
    int32_t Width;
    int32_t Height;
    uint32_t Compression;
    std::vector<uint8_t> Data;
    Rows Expected;  // top row first
    // Codes that leave the image are cut without an error; data that run out in the middle of a
    // code abort.
    bool Aborting;
  };
  // Codes fill the image from the bottom row up, so Expected reads in the reverse order of Data.
  // In the delta case one pixel of 5 leaves x at 1; the move by 2 right and 1 down leads to x = 3,
  // where only one of the two 6s still fits. In the RLE4 case 5 nibbles take 3 bytes, and a fourth
  // byte pads them to an even count.
  const Case cases[] = {
      // A literal and a run longer than the row are cut at its end; a delta
      // below the last row ends the image and the codes after it are not read.
      {"RLE8 past the end",
       4,
       3,
       1,
       {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 10, 7, 0, 2, 200, 200, 0, 200, 9},
       {{0, 0, 0, 0}, {7, 7, 7, 7}, {1, 2, 3, 4}},
       false},
      // A delta moves right and down; pixels it skips stay index 0.
      {"RLE8 delta", 4, 3, 1, {1, 5, 0, 2, 2, 1, 2, 6, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 6}, {5, 0, 0, 0}}, false},
      // An odd literal is padded; nibbles go high first.
      {"RLE4 literal",
       6,
       2,
       2,
       {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x60, 0, 0, 4, 0xAB, 0, 1},
       {{10, 11, 10, 11, 0, 0}, {1, 2, 3, 4, 5, 6}},
       false},
      // Data that stop inside a literal: what is there is kept.
      {"RLE8 cut literal", 4, 2, 1, {0, 4, 1, 2}, {{0, 0, 0, 0}, {1, 2, 0, 0}}, true},
      {"RLE8 cut delta", 4, 2, 1, {1, 3, 0, 2, 1}, {{0, 0, 0, 0}, {3, 0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Decoded d = decodeBmp(makeBmp({.Width = c.Width,
                                .Height = c.Height,
                                .BitCount = static_cast<uint16_t>(c.Compression == 2 ? 4 : 8),
                                .Compression = c.Compression,
                                .Palette = palette,
                                .Pixels = c.Data}),
                       {.Native = true});
    EXPECT_EQ(d.Aborting, c.Aborting);
    // Must hold before indexRows runs, which would read other formats wrongly.
    ASSERT_EQ(d.Bitmap->PixelFormat(), vx8p);
    EXPECT_EQ(indexRows(d), c.Expected);
  }
}

// ---- our files in ImageMagick ----------------------------------------------------------

TEST_F(BmpCodec, WritesWhatImageMagickReads) {
  struct Case {
    std::string Name;
    // A function rather than a bitmap, so each case gets a fresh image that no earlier write has
    // touched.
    std::function<std::unique_ptr<TVXBitmap>()> Make;
    WriteOptions Options;
    int32_t BitCount;
    // What the file must contain, which may differ from what Options asks for: the "4-core" and
    // "24-v5" cases request RLE and expect 0.
    uint32_t Compression;
    // ImageMagick 6 takes the OS/2 2.x header for a Windows one with masks
    // and misplaces the palette.
    bool ImageMagickReadsIt = true;
    // A 1-bit file loads as black and white whatever its two colours.
    bool ColoursComeBack = true;
  };
  const auto bilevel = [] {
    auto b = std::make_unique<TVXBitmap>(13, 7, vx1g);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) b->SetPixels_vx1g(x, y, (x * 3 + y) % 5 < 2);
    return b;
  };
  // Neither colour is black or white, so ImageMagick can match the image only if the file's
  // palette holds the real two colours.
  const auto twoColours = [] {
    auto b = fewColours(13, 7, 2);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x)
        b->SetPixels_vx24RGB(x, y, patternIndex(x, y, 2) ? TRGB{200, 0, 0} : TRGB{0, 0, 100});
    return b;
  };
  // The indices stay below 16 although the format allows 256, so the same image can be written at
  // 4 bits as well as at 8.
  const auto palette8p = [] {
    auto b = std::make_unique<TVXBitmap>(13, 7, vx8p);
    for (int32_t i = 0; i < 16; ++i) b->SetPalette(i, kColours[i]);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) b->SetPixels_vx8(x, y, static_cast<uint8_t>(patternIndex(x, y, 16)));
    return b;
  };
  // Values run up to 12 * 20 + 6 * 3 = 258, which wraps to 2 in the last pixel. That does no harm,
  // as the result is compared with the image and not with the formula.
  const auto grey = [] {
    auto b = std::make_unique<TVXBitmap>(13, 7, vx8g);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) b->SetPixels_vx8(x, y, static_cast<uint8_t>(x * 20 + y * 3));
    return b;
  };
  const auto few = [] { return fewColours(13, 7, 12); };
  // An RLE count is one byte, so a row of 300 pixels can't fit in a single code. The odd rows,
  // which have no runs, force the writer to split literals.
  const auto wide = [] { return fewColours(300, 4, 16); };
  const auto many = [] { return manyColours(13, 7); };
  // Alpha runs from 0 to 246, so the values differ from pixel to pixel and can't be taken for an
  // unused channel.
  const auto withAlpha = [] {
    auto b = manyColours(13, 7);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) b->SetAlpha(x, y, static_cast<uint8_t>(x * 20 + y));
    return b;
  };
  const std::vector<Case> cases = {
      {"1-bilevel", bilevel, {.BitsPerSample = 1, .SamplesPerPixel = 1}, 1, 0},
      {"1-two-colours", twoColours, {.BitsPerSample = 1, .SamplesPerPixel = 1}, 1, 0, true, false},
      {"1-core", bilevel, {.BitsPerSample = 1, .SamplesPerPixel = 1, .Version = ioBMP_BMOS2V1}, 1, 0},
      {"4", few, {.BitsPerSample = 4, .SamplesPerPixel = 1}, 4, 0},
      {"4-rle", few, {.BitsPerSample = 4, .SamplesPerPixel = 1, .Rle = true}, 4, 2},
      {"4-rle-wide", wide, {.BitsPerSample = 4, .SamplesPerPixel = 1, .Rle = true}, 4, 2},
      {"4-core", few, {.BitsPerSample = 4, .SamplesPerPixel = 1, .Version = ioBMP_BMOS2V1, .Rle = true}, 4, 0},
      {"4-from-8p", palette8p, {.BitsPerSample = 4, .SamplesPerPixel = 1}, 4, 0},
      {"8", many, {.SamplesPerPixel = 1}, 8, 0},
      {"8-rle", many, {.SamplesPerPixel = 1, .Rle = true}, 8, 1},
      {"8-rle-wide", wide, {.SamplesPerPixel = 1, .Rle = true}, 8, 1},
      {"8-from-8p-rle", palette8p, {.SamplesPerPixel = 1, .Rle = true}, 8, 1},
      {"8-os2v2-rle", few, {.SamplesPerPixel = 1, .Version = ioBMP_BMOS2V2, .Rle = true}, 8, 1, false},
      {"8-from-1g", bilevel, {.SamplesPerPixel = 1}, 8, 0},
      {"8-from-8g-rle", grey, {.SamplesPerPixel = 1, .Rle = true}, 8, 1},
      {"24", many, {}, 24, 0},
      {"24-core", many, {.Version = ioBMP_BMOS2V1}, 24, 0},
      {"24-v5", many, {.Version = ioBMP_V5, .Rle = true}, 24, 0},
      {"32-alpha", withAlpha, {.SaveAlpha = true}, 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TVXBitmap> image = c.Make();
    const Encoded e = encodeBmp(*image, c.Options);
    ASSERT_FALSE(e.Aborting);
    const bool core = c.Options.Version == ioBMP_BMOS2V1;
    // The header size identifies the version: 12 bytes for ioBMP_BMOS2V1, 64 for ioBMP_BMOS2V2 and
    // 40 otherwise. A request for ioBMP_V5 is also expected to give the 40-byte header.
    ASSERT_EQ(readLE32(e.Bytes, 14), core ? 12u : c.Options.Version == ioBMP_BMOS2V2 ? 64u : 40u);
    // The 12-byte header stores sizes in two bytes each, which puts its bit count at 14 + 10
    // instead of 14 + 14.
    EXPECT_EQ(readLE16(e.Bytes, core ? 24 : 28), c.BitCount);
    if (!core) {
      EXPECT_EQ(readLE32(e.Bytes, 30), c.Compression);
    }
    EXPECT_EQ(readLE32(e.Bytes, 2), e.Bytes.size());
    if (c.ImageMagickReadsIt) {
      const std::string file = path(c.Name + ".bmp");
      writeFile(file, e.Bytes);
      const ReferenceImage reference = decodeWithImageMagick(file);
      // Compares with the image as it is after writing, which is also what the reader's result is
      // held against below.
      EXPECT_TRUE(samePixels(*image, reference));
      if (c.BitCount == 32) {
        for (int32_t y = 0; y < 7; ++y)
          for (int32_t x = 0; x < 13; ++x) ASSERT_EQ(reference.at(x, y)[3], image->GetAlpha(x, y)) << x << "," << y;
      }
    }
    // And back through our own reader.
    Decoded d = decodeBmp(e.Bytes);
    ASSERT_FALSE(d.Aborting);
    if (c.ColoursComeBack) {
      EXPECT_TRUE(samePixels(*d.Bitmap, *image));
    }
  }
}

TEST_F(BmpCodec, RleRoundTripKeepsTheIndicesAndEndsTheBitmap) {
  for (bool rle4 : {false, true}) {
    SCOPED_TRACE(rle4 ? "RLE4" : "RLE8");
    // Starting from vx8p and reading back natively compares the indices themselves; a colour
    // comparison would miss a reordered palette.
    auto image = std::make_unique<TVXBitmap>(300, 5, vx8p);
    for (int32_t i = 0; i < 16; ++i) image->SetPalette(i, kColours[i]);
    // The last row is a single run of 300 equal pixels, longer than the 255 one code can hold, so
    // the writer has to split it. The other rows mix short runs and literals. Indices below 16
    // also fit RLE4.
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 300; ++x)
        image->SetPixels_vx8(x, y, static_cast<uint8_t>(y == 4 ? 3 : patternIndex(x, y, 16)));
    const Encoded e = encodeBmp(*image, {.BitsPerSample = rle4 ? 4 : 8, .SamplesPerPixel = 1, .Rle = true});
    ASSERT_FALSE(e.Aborting);
    ASSERT_GE(e.Bytes.size(), 4u);
    // The data must close with an end of line, 0 0, followed by the end of the bitmap, 0 1.
    EXPECT_EQ(std::vector<uint8_t>(e.Bytes.end() - 4, e.Bytes.end()), (std::vector<uint8_t>{0, 0, 0, 1}));
    Decoded d = decodeBmp(e.Bytes, {.Native = true});
    ASSERT_FALSE(d.Aborting);
    ASSERT_EQ(d.Bitmap->PixelFormat(), vx8p);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 300; ++x)
        ASSERT_EQ(d.Bitmap->GetPixels_vx8(x, y), image->GetPixels_vx8(x, y)) << x << "," << y;
  }
}

TEST_F(BmpCodec, WritesColoursUsedImportantAndResolution) {
  struct Case {
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
    bool Alpha;
    int32_t BitCount;
    // The full table size for the depth, although the image has just two colours: 2, 16 or 256,
    // and 0 where there is no palette.
    uint32_t Colours;
  };
  const Case cases[] = {{1, 1, false, 1, 2}, {4, 1, false, 4, 16}, {8, 1, false, 8, 256},
                        {8, 3, false, 24, 0}, {8, 3, true, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BitCount);
    auto image = fewColours(5, 3, 2);
    // One translucent pixel is enough for a 32-bit file. SaveAlpha is set in all the cases, so the
    // 24-bit case shows that it adds nothing when the image has no alpha.
    if (c.Alpha) image->SetAlpha(0, 0, 128);
    const Encoded e = encodeBmp(*image, {.BitsPerSample = c.BitsPerSample,
                                      .SamplesPerPixel = c.SamplesPerPixel,
                                      .SaveAlpha = true,
                                      .Dpi = 300});
    ASSERT_FALSE(e.Aborting);
    EXPECT_EQ(readLE16(e.Bytes, 28), c.BitCount);
    EXPECT_EQ(readLE32(e.Bytes, 46), c.Colours);  // colours used
    EXPECT_EQ(readLE32(e.Bytes, 50), c.Colours);  // colours important
    EXPECT_EQ(readLE32(e.Bytes, 38), 11811u);     // 300 dpi in pixels per metre
    // Three padded rows of five pixels: at 24 bits (120 + 31) / 32 * 4 = 16 bytes a row, 48 in
    // all; at 1 bit 4 bytes a row, 12 in all.
    const uint32_t pixelBytes = (5 * c.BitCount + 31) / 32 * 4 * 3;
    EXPECT_EQ(readLE32(e.Bytes, 34), pixelBytes);
    // The pixels are the last thing in the file, with nothing between or after.
    EXPECT_EQ(readLE32(e.Bytes, 10) + pixelBytes, e.Bytes.size());
    // 11811 * 0.0254 is 299.9994, so the reader has to round; cutting off the fraction would give
    // 299.
    EXPECT_EQ(decodeBmp(e.Bytes).Params->DpiX(), 300);
  }
}

TEST_F(BmpCodec, AlphaNotSavedIsMergedOntoWhiteAndTheImageKeepsIt) {
  auto image = std::make_unique<TVXBitmap>(2, 1, vx24RGB);
  image->SetPixels_vx24RGB(0, 0, TRGB{0, 0, 200});
  image->SetPixels_vx24RGB(1, 0, TRGB{0, 0, 200});
  // One pixel fully clear and one fully opaque: on white the first must become white and the
  // second keep its colour, so no rounding in the blend can blur the result.
  image->SetAlpha(0, 0, 0);
  image->SetAlpha(1, 0, 255);
  const Encoded e = encodeBmp(*image, {.SaveAlpha = false});
  ASSERT_FALSE(e.Aborting);
  EXPECT_EQ(readLE16(e.Bytes, 28), 24);
  Decoded d = decodeBmp(e.Bytes);
  EXPECT_EQ(d.Bitmap->GetPixels_vx24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(d.Bitmap->GetPixels_vx24RGB(1, 0), (TRGB{0, 0, 200}));
  // The merge must not touch the caller's bitmap: its alpha and the colour under the clear pixel
  // are still what was set above.
  ASSERT_TRUE(image->HasAlphaChannel());
  EXPECT_EQ(image->GetAlpha(0, 0), 0);
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 0), (TRGB{0, 0, 200}));
}

TEST_F(BmpCodec, WriteFailuresSetAbortingAndKeepTheImage) {
  // The whole file would take 54 + 7 * 40 = 334 bytes. The capacities stop the writer at once,
  // inside the headers, just after the pixels begin and in the middle of them.
  for (int64_t capacity : {0, 20, 60, 200}) {
    SCOPED_TRACE(capacity);
    auto image = manyColours(13, 7);
    // With alpha present and not saved, the writer has to merge it for the output, so a failure
    // part-way could leave the image changed. The checks after the call rule that out.
    image->SetAlpha(3, 3, 10);
    TIOParams params(nullptr);
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    ShortStream stream(capacity);
    bool aborting = false;
    NullProgress progress(aborting);
    VXWriteBMPStream(&stream, image.get(), &params, progress, false);
    EXPECT_TRUE(aborting);
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->GetAlpha(3, 3), 10);
  }
  bool aborting = false;
  NullProgress progress(aborting);
  TBytesStream stream;
  TVXBitmap empty;
  TIOParams params(nullptr);
  VXWriteBMPStream(&stream, &empty, &params, progress, false);
  EXPECT_TRUE(aborting);
  // The flag is still true from the empty bitmap, and without the reset the next check would pass
  // whatever the call did.
  aborting = false;
  VXWriteBMPStream(nullptr, nullptr, nullptr, progress, false);
  EXPECT_TRUE(aborting);
}

// ---- damaged and hostile files --------------------------------------------------------

TEST_F(BmpCodec, RejectsHostileHeadersWithoutAllocating) {
  // Two rows of 4 * 3 = 12 bytes, no padding needed, make a file of 54 + 24 = 78 bytes. Each case
  // below changes one field of it.
  const std::vector<uint8_t> valid =
      makeBmp({.Width = 4, .Height = 2, .BitCount = 24, .Pixels = std::vector<uint8_t>(24, 7)});
  // The unchanged file must load, or the failures below would prove nothing about the changed
  // field.
  ASSERT_FALSE(decodeBmp(valid).Aborting);
  struct Case {
    const char* Name;
    // Byte position of the field to overwrite; Bytes says whether it is two or four bytes wide.
    size_t At;
    uint32_t Value;
    int Bytes;
  };
  // Height 0x80000000 is the one negative value whose sign can't be turned around in 32 bits.
  // Pixel offset 78 lies exactly at the end of the file, so not a single pixel byte is left.
  const Case cases[] = {
      {"signature", 0, 'B' | ('X' << 8), 2},
      {"header size past the stream", 14, 0xFFFFFFF0, 4},
      {"header size too small", 14, 8, 4},
      {"bit count 2", 28, 2, 2},
      {"bit count 0", 28, 0, 2},
      {"bit count 64", 28, 64, 2},
      {"RLE8 at 24 bits", 30, 1, 4},
      {"JPEG compression", 30, 4, 4},
      {"negative width", 18, static_cast<uint32_t>(-4), 4},
      {"smallest height", 22, 0x80000000u, 4},
      {"absurd width", 18, 100000, 4},
      {"absurd height", 22, 0x7FFFFFFF, 4},
      {"huge pixel offset", 10, 0x7FFFFFFF, 4},
      {"pixel offset at the end", 10, 78, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> bytes = valid;
    if (c.Bytes == 2) {
      putLE16(bytes, c.At, c.Value);
    } else {
      putLE32(bytes, c.At, c.Value);
    }
    Decoded d = decodeBmp(bytes);
    EXPECT_TRUE(d.Aborting);
    // An empty bitmap shows that the header was refused before the image was given its size.
    EXPECT_TRUE(d.Bitmap->IsEmpty());
  }
  // An RLE image far larger than its codes could describe.
  Decoded d = decodeBmp(makeBmp({.Width = 60000,
                              .Height = 60000,
                              .BitCount = 8,
                              .Compression = 1,
                              .Palette = std::vector<TRGB>(2),
                              .Pixels = {0, 1}}));
  // 60000 x 60000 is 3.6 billion pixels, described by a lone end-of-bitmap code.
  EXPECT_TRUE(d.Aborting);
  EXPECT_TRUE(d.Bitmap->IsEmpty());
  // No stream, bitmap or parameters.
  bool aborting = false;
  NullProgress progress(aborting);
  std::unique_ptr<TVXMask> alpha;
  VXReadBMPStream(nullptr, nullptr, 0, nullptr, progress, false, false, alpha, false);
  EXPECT_TRUE(aborting);
}

TEST_F(BmpCodec, CutFilesFailAndKeepTheRowsTheyHold) {
  const std::vector<uint8_t> files[] = {
      imageMagickBmp(basePng(), {"-type", "truecolor"}, "BMP3:24.bmp"),
      imageMagickBmp(basePng(), {"-type", "palette", "-colors", "16"}, "4.bmp"),
      imageMagickBmp(basePng(), {"-type", "palette", "-colors", "200", "-compress", "none"}, "BMP2:8.bmp"),
      imageMagickBmp(alphaPng(), {}, "32.bmp"),
  };
  for (const std::vector<uint8_t>& file : files) {
    SCOPED_TRACE(readLE16(file, 28));
    // The callback returns true when a prefix decodes without aborting, which is the outcome that
    // must not occur.
    EXPECT_TRUE(everyTruncationFails(file, [](const Bytes& Prefix) { return !decodeBmp(Prefix).Aborting; }));
  }
  // RLE files cut anywhere never read past the data.
  const std::vector<uint8_t> rle =
      imageMagickBmp(basePng(), {"-type", "palette", "-colors", "20", "-compress", "RLE"}, "rle.bmp");
  // The result is dropped on purpose: what matters is that each call comes back, whether or not
  // the cut data count as an error.
  forEachPrefix(rle, [](const Bytes& Prefix) { (void)decodeBmp(Prefix); });

  // A file cut after its third row shows the three bottom rows.
  const ReferenceImage reference = decodeWithImageMagick(path("24.bmp"));
  const std::vector<uint8_t>& full = files[0];
  // 13 pixels take 39 bytes, padded to 40.
  const size_t rowLen = (13 * 3 + 3) / 4 * 4;
  // 54 + 120 + 5 = 179 bytes: both headers, three whole rows and five bytes of the fourth.
  const auto cut = static_cast<std::ptrdiff_t>(54 + 3 * rowLen + 5);
  Decoded d = decodeBmp(std::vector<uint8_t>(full.begin(), full.begin() + cut));
  EXPECT_TRUE(d.Aborting);
  // The bitmap keeps its full height after the abort, so the loaded rows stay at their final
  // places.
  ASSERT_EQ(d.Bitmap->Height(), 7);
  // Rows are stored from the bottom up, so the three complete ones are y = 6, 5 and 4. The partly
  // stored row 3 is not checked.
  for (int32_t y = 4; y < 7; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      const TRGB p = d.Bitmap->GetPixels(x, y);
      EXPECT_EQ((std::array<uint8_t, 3>{p.r, p.g, p.b}),
                (std::array<uint8_t, 3>{reference.at(x, y)[0], reference.at(x, y)[1], reference.at(x, y)[2]}));
    }
}

}  // namespace
}  // namespace varnexa::testing
