// Raw pixel data: ImageMagick's raw dumps read and written, hand-made byte
// fixtures for the layout rules, round trips of every layout, and truncated
// or hostile input.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/rawpixels/raw_pixels_codec.h"
#include "foundation/pixel_formats.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// Each test pushes bytes through the raw pixel reader or writer under one RawOptions value, which
// applyOptions copies into a fresh TIOParams. Raw data names neither size nor format, so a bitmap
// must be allocated with both before it is read into. The readRaw and writeRaw helpers reduce a
// call to whether the progress object ended up aborting, and most tests compare the bytes or rows
// that result. Fixtures come from makeBitmap, filled by fillPattern or with known samples, and the
// ImageMagick tests translate one MagickCase into both command-line arguments and RawOptions so
// that the two sides describe the same layout. The last test calls the row-level sample functions
// directly.
struct RawOptions {
  TIOBMPRAWChannelOrder Order = coRGB;
  TIOBMPRAWPlanes Planes = plInterleaved;
  // Counted in bits: 8 leaves rows of whole bytes unpadded, while 64 pads a 9-byte row to 16
  // bytes.
  int32_t RowAlign = 8;
  // Bytes passed over before the first row on reading; the writer emits no header whatever this
  // says.
  int32_t HeaderSize = 0;
  TIOBMPRAWDataFormat Data = dfBinary;
};

void applyOptions(TIOParams& Params, const RawOptions& Options) {
  Params.BMPRAW_ChannelOrder = Options.Order;
  Params.BMPRAW_Planes = Options.Planes;
  Params.BMPRAW_RowAlign = Options.RowAlign;
  Params.BMPRAW_HeaderSize = Options.HeaderSize;
  Params.BMPRAW_DataFormat = Options.Data;
}

// Reads Bytes into Bitmap; true when the reader did not abort.
bool readRaw(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, const RawOptions& Options) {
  // A new parameter object for each call keeps options from one layout from leaking into the next.
  TIOParams params(nullptr);
  applyOptions(params, Options);
  TBytesStream stream(Bytes);
  NullProgress progress;
  // The reader returns nothing, so refusal shows only in the progress object. An exception, such
  // as the one for hexadecimal float text, passes through to the caller.
  VXReadBMPRAWStream(&stream, &Bitmap, params, progress);
  return !progress.aborting();
}

// Writes Bitmap into Stream; true when the writer did not abort.
bool writeRaw(TVXBitmap& Bitmap, const RawOptions& Options, TStream& Stream) {
  TIOParams params(nullptr);
  applyOptions(params, Options);
  NullProgress progress;
  VXWriteBMPRAWStream(&Stream, &Bitmap, params, progress);
  return !progress.aborting();
}

// For tests that need the bytes. A failed write is recorded as a non-fatal failure and whatever
// reached the stream is still returned, so the caller's comparison runs as well.
std::vector<uint8_t> writeRaw(TVXBitmap& Bitmap, const RawOptions& Options) {
  TMemoryStream stream;
  EXPECT_TRUE(writeRaw(Bitmap, Options, stream));
  return contentOf(stream);
}

// Bytes of a row that hold pixels.
size_t pixelBytes(TVXBitmap& Bitmap) {
  // Alignment 8 rounds up to whole bytes only: 13 pixels take 2 bytes as vx1g and 39 as vx24RGB.
  return static_cast<size_t>(VXCalcRowLen(Bitmap.Width(), VXBitsPerPixelOf(Bitmap.PixelFormat()), 8));
}

// Fills every pixel with a pattern that differs in every sample; floats
// have signs and fractions. Words are multiples of 257 with
// WithImageMagick, so that their high bytes are what ImageMagick decodes to
// 8 bits; otherwise every bit pattern of a word occurs.
void fillPattern(TVXBitmap& Bitmap, bool WithImageMagick) {
  const TVXPixelFormat format = Bitmap.PixelFormat();
  // The fixed seed makes the pattern repeatable: two bitmaps of the same size and format get the
  // same pixels, which WritingLeavesTheBitmapAsItWas relies on.
  uint32_t state = 12345;
  auto next = [&state] {
    // Unsigned arithmetic wraps by definition. The result is taken from bit 16 upwards because the
    // low bits of such a generator repeat after short periods.
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  };
  const size_t bytes = pixelBytes(Bitmap);
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    // The row pointer is fetched anew for each row, since a bitmap need not keep all its rows
    // mapped at once.
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    ASSERT_NE(row, nullptr);
    if (format == vx16g || format == vx48RGB) {
      for (size_t i = 0; i < bytes / 2; ++i) {
        const uint16_t word =
            WithImageMagick ? static_cast<uint16_t>(next() * 257) : static_cast<uint16_t>(next() << 8 | next());
        std::memcpy(row + 2 * i, &word, 2);
      }
    } else if (format == vx32f) {
      for (size_t i = 0; i < bytes / 4; ++i) {
        // Values run from -40 to just under 40, and the small second term adds digits that decimal
        // text has to preserve.
        const float value = (static_cast<float>(next()) - 128.0f) * 0.3125f + 1e-3f * next();
        // Copied bytewise, which avoids writing floats through a byte pointer of another type.
        std::memcpy(row + 4 * i, &value, 4);
      }
    } else {
      for (size_t i = 0; i < bytes; ++i) row[i] = next();
      // Clears the unused low bits of the last byte. At width 13 five pixels remain, so the mask
      // is 0xFF << 3, cut to 0xF8.
      if (format == vx1g && Bitmap.Width() % 8 != 0)
        row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - Bitmap.Width() % 8));
    }
  }
}

// The pixel bytes of every row agree (the bits after the last pixel of a
// vx1g row excluded).
::testing::AssertionResult sameRows(TVXBitmap& A, TVXBitmap& B) { return sameStoredPixels(A, B, PaddingBits::Ignored); }

// The allocation check is non-fatal because a function that returns a value cannot use ASSERT
// macros.
std::unique_ptr<TVXBitmap> makeBitmap(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto bitmap = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(bitmap->Allocate(Width, Height, Format));
  return bitmap;
}

// ---- ImageMagick cross-checks ----

struct MagickCase {
  const char* Name;
  const char* Coder;  // ImageMagick's raw coder
  int32_t Depth;
  bool Planar;
  TVXPixelFormat Format;
  TIOBMPRAWChannelOrder Order;
};

// No case sets an alignment, so rows are packed to whole bytes: gray1 has 2 bytes per row and 14
// in all. The single-channel cases carry coRGB just to fill the field.
const MagickCase kMagickCases[] = {
    {"rgb8", "rgb", 8, false, vx24RGB, coRGB},    {"bgr8", "bgr", 8, false, vx24RGB, coBGR},
    {"rgb8-planes", "rgb", 8, true, vx24RGB, coRGB},
    {"gray8", "gray", 8, false, vx8g, coRGB},     {"gray1", "gray", 1, false, vx1g, coRGB},
    {"rgb16", "rgb", 16, false, vx48RGB, coRGB},  {"bgr16", "bgr", 16, false, vx48RGB, coBGR},
    {"rgb16-planes", "rgb", 16, true, vx48RGB, coRGB}, {"gray16", "gray", 16, false, vx16g, coRGB},
};

// Thirteen is not a multiple of 8, so bilevel rows end inside a byte. Both constants must agree
// with the literal 13x7 used to create the source image.
constexpr int32_t kMagickWidth = 13;
constexpr int32_t kMagickHeight = 7;

// ImageMagick's options for a raw file of Case: size, depth, interlace and
// little-endian words.
std::vector<std::string> rawOptions(const MagickCase& Case) {
  // The size has to stay the first option and its value the second, because the dump test drops
  // exactly these two elements.
  std::vector<std::string> args{"-size", std::to_string(kMagickWidth) + "x" + std::to_string(kMagickHeight), "-depth",
                                std::to_string(Case.Depth), "-endian", "LSB"};
  if (Case.Planar) args.insert(args.end(), {"-interlace", "plane"});
  return args;
}

// Alignment, header size and data format keep their defaults: packed rows, no header, binary.
RawOptions optionsOf(const MagickCase& Case) {
  RawOptions options;
  options.Order = Case.Order;
  options.Planes = Case.Planar ? plPlanar : plInterleaved;
  return options;
}

// ImageMagick serves as the independent judge of the layout here, so an error made alike by our
// reader and writer, which a round trip would hide, still shows.
class RawPixelsImageMagick : public CodecTest {
protected:
  // ImageMagick's decoding of the raw file File laid out as Case.
  ReferenceImage decodeRaw(const MagickCase& Case, const std::string& File) {
    const std::string png = File + ".png";
    // The options go before the input name because a raw file says nothing about its own size or
    // depth, and ImageMagick must know them when it opens it.
    std::vector<std::string> args = rawOptions(Case);
    args.insert(args.end(), {std::string(Case.Coder) + ":" + File, png});
    if (!runImageMagick(args)) {
      ADD_FAILURE() << "ImageMagick could not read " << File;
      // The failure is already recorded; the empty image lets the caller carry on to its own
      // comparison.
      return ReferenceImage{};
    }
    return decodeWithImageMagick(png);
  }
};

TEST_F(RawPixelsImageMagick, ReadsImageMagickDumpsAndWritesThemBackByteForByte) {
  const std::string source = path("source.png");
  // Red and blue vary from top to bottom and green from left to right, so exchanged channels, rows
  // or columns change the picture. The 7x13 gradient becomes 13x7 once rotated.
  ASSERT_TRUE(runImageMagick({"-size", "13x7", "gradient:red-blue", "(", "-size", "7x13", "gradient:lime-black",
                              "-rotate", "90", ")", "-compose", "plus", "-composite", "-depth", "8", source}));
  // Grey at 8 bits first, so that 16-bit samples are multiples of 257 and
  // their high bytes what ImageMagick decodes to 8 bits.
  const std::string grey = path("grey.png");
  ASSERT_TRUE(runImageMagick({source, "-colorspace", "gray", "-depth", "8", grey}));
  for (const MagickCase& c : kMagickCases) {
    SCOPED_TRACE(c.Name);
    const std::string dump = path(std::string(c.Name) + ".raw");
    std::vector<std::string> args{std::string(c.Coder) == "gray" ? grey : source};
    const std::vector<std::string> options = rawOptions(c);
    // Skips "-size" and its value, since the PNG input brings its own dimensions; depth, byte
    // order and interlace still apply to the output.
    args.insert(args.end(), options.begin() + 2, options.end());
    // The coder prefix selects the raw format, so the .raw extension plays no part in it.
    args.push_back(std::string(c.Coder) + ":" + dump);
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(dump);
    ASSERT_FALSE(bytes.empty());

    auto bitmap = makeBitmap(kMagickWidth, kMagickHeight, c.Format);
    ASSERT_TRUE(readRaw(bytes, *bitmap, optionsOf(c)));
    EXPECT_TRUE(samePixels(*bitmap, decodeRaw(c, dump)));
    // Equality with the dump also rules out stray padding, headers or trailing bytes from the
    // writer, which a comparison of pixels would miss.
    EXPECT_EQ(writeRaw(*bitmap, optionsOf(c)), bytes);
  }
}

TEST_F(RawPixelsImageMagick, ImageMagickReadsWhatWeWrite) {
  for (const MagickCase& c : kMagickCases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = makeBitmap(kMagickWidth, kMagickHeight, c.Format);
    // The word pattern must be the ImageMagick one here, because the reference decoding is
    // compared at 8 bits.
    fillPattern(*bitmap, true);
    const std::string file = path(std::string(c.Name) + ".raw");
    writeFile(file, writeRaw(*bitmap, optionsOf(c)));
    EXPECT_TRUE(samePixels(*bitmap, decodeRaw(c, file)));
  }
}

// ---- the stored layout, byte for byte ----

// A 3 x 2 vx24RGB image whose pixel (x, y) is red 10 * (x + 1) + y, green
// red + 1, blue red + 2.
std::unique_ptr<TVXBitmap> smallRGB() {
  auto bitmap = makeBitmap(3, 2, vx24RGB);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      // Gives 10, 20, 30 in the upper row and 11, 21, 31 in the lower one, so each expected byte
      // list can be traced to its pixel.
      const auto r = static_cast<uint8_t>(10 * (x + 1) + y);
      // TRGB is initialised blue, green, red, the reverse of TRGB48; the default RGB order
      // therefore makes the writer rearrange these pixels.
      bitmap->SetPixels_vx24RGB(x, y, TRGB{static_cast<uint8_t>(r + 2), static_cast<uint8_t>(r + 1), r});
    }
  return bitmap;
}

TEST(RawPixelsLayout, InterleavedRowsArePaddedToTheAlignment) {
  auto bitmap = smallRGB();
  RawOptions options;
  EXPECT_EQ(writeRaw(*bitmap, options),
            (std::vector<uint8_t>{10, 11, 12, 20, 21, 22, 30, 31, 32, 11, 12, 13, 21, 22, 23, 31, 32, 33}));
  // A row has 3 x 3 = 9 bytes; 64 bits round that up to 16, leaving seven zero bytes after each
  // row, the last one included.
  options.RowAlign = 64;
  EXPECT_EQ(writeRaw(*bitmap, options),
            (std::vector<uint8_t>{10, 11, 12, 20, 21, 22, 30, 31, 32, 0, 0, 0, 0, 0, 0, 0,  //
                                  11, 12, 13, 21, 22, 23, 31, 32, 33, 0, 0, 0, 0, 0, 0, 0}));
  options.Order = coBGR;
  // Now 9 bytes round up to 12, so three zeros follow each row.
  options.RowAlign = 32;
  EXPECT_EQ(writeRaw(*bitmap, options),
            (std::vector<uint8_t>{12, 11, 10, 22, 21, 20, 32, 31, 30, 0, 0, 0, 13, 12, 11, 23, 22, 21, 33, 32, 31, 0,
                                  0, 0}));
  // The padding is passed over on reading, whatever it holds.
  std::vector<uint8_t> padded = writeRaw(*bitmap, options);
  // Bytes 9 to 11 are the padding of the first row; a reader that took them for pixels would
  // misplace the second row.
  std::fill(padded.begin() + 9, padded.begin() + 12, 0xEE);
  auto back = makeBitmap(3, 2, vx24RGB);
  ASSERT_TRUE(readRaw(padded, *back, options));
  EXPECT_TRUE(sameRows(*bitmap, *back));
}

TEST(RawPixelsLayout, PlanesComeRedFirstForRGBOrderAndBlueFirstForBGR) {
  auto bitmap = smallRGB();
  RawOptions options;
  options.Planes = plPlanar;
  // Alignment applies to each plane row by itself: 3 samples grow to 4 bytes, and 3 planes of 2
  // rows give 24 bytes.
  options.RowAlign = 32;
  EXPECT_EQ(writeRaw(*bitmap, options), (std::vector<uint8_t>{10, 20, 30, 0, 11, 21, 31, 0,    // red
                                                              11, 21, 31, 0, 12, 22, 32, 0,    // green
                                                              12, 22, 32, 0, 13, 23, 33, 0}));  // blue
  options.Order = coBGR;
  options.RowAlign = 8;
  EXPECT_EQ(writeRaw(*bitmap, options),
            (std::vector<uint8_t>{12, 22, 32, 13, 23, 33, 11, 21, 31, 12, 22, 32, 10, 20, 30, 11, 21, 31}));
}

TEST(RawPixelsLayout, WordsAreLittleEndianAndFollowTheChannelOrder) {
  // vx48RGB keeps red first: with the RGB order its words are stored as
  // they are, with BGR blue comes first.
  auto bitmap = makeBitmap(1, 1, vx48RGB);
  // The two bytes of each word differ, so a byte swap and a channel swap give different output.
  bitmap->SetPixels_vx48RGB(0, 0, TRGB48{0x1122, 0x3344, 0x5566});
  RawOptions options;
  EXPECT_EQ(writeRaw(*bitmap, options), (std::vector<uint8_t>{0x22, 0x11, 0x44, 0x33, 0x66, 0x55}));
  options.Order = coBGR;
  EXPECT_EQ(writeRaw(*bitmap, options), (std::vector<uint8_t>{0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  // With a single pixel and no padding, planar and interleaved data are the same bytes.
  options.Planes = plPlanar;
  EXPECT_EQ(writeRaw(*bitmap, options), (std::vector<uint8_t>{0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));

  auto back = makeBitmap(1, 1, vx48RGB);
  ASSERT_TRUE(readRaw({0x22, 0x11, 0x44, 0x33, 0x66, 0x55}, *back, RawOptions{}));
  EXPECT_EQ(back->GetPixels_vx48RGB(0, 0), (TRGB48{0x1122, 0x3344, 0x5566}));

  auto grey = makeBitmap(2, 1, vx16g);
  ASSERT_TRUE(readRaw({0x01, 0x02, 0xFF, 0x80}, *grey, RawOptions{}));
  EXPECT_EQ(grey->GetPixels_vx16g(0, 0), 0x0201);
  EXPECT_EQ(grey->GetPixels_vx16g(1, 0), 0x80FF);
}

TEST(RawPixelsLayout, HeaderBytesAreSkippedOnReading) {
  auto bitmap = smallRGB();
  // Written without a header; the test puts 54 filler bytes in front itself.
  const std::vector<uint8_t> data = writeRaw(*bitmap, RawOptions{});
  std::vector<uint8_t> withHeader(54, 0x5A);
  withHeader.insert(withHeader.end(), data.begin(), data.end());
  RawOptions options;
  options.HeaderSize = 54;
  auto back = makeBitmap(3, 2, vx24RGB);
  ASSERT_TRUE(readRaw(withHeader, *back, options));
  EXPECT_TRUE(sameRows(*bitmap, *back));
  // One header byte less shifts every sample.
  options.HeaderSize = 53;
  // The read still succeeds, because there is one byte more than needed, but the first sample is
  // now the filler 0x5A instead of 10. Raw data gives the reader no means of noticing a wrong
  // offset.
  ASSERT_TRUE(readRaw(withHeader, *back, options));
  EXPECT_FALSE(sameRows(*bitmap, *back));
}

TEST(RawPixelsLayout, TextHoldsOneLinePerSample) {
  auto grey = makeBitmap(3, 1, vx8g);
  const uint8_t values[] = {0, 7, 255};
  std::memcpy(grey->ScanLine(0), values, 3);
  RawOptions options;
  // Hexadecimal values are padded to four upper-case digits even for 8-bit samples, so 7 becomes
  // 0007; decimal values get no padding.
  options.Data = dfTextHex;
  EXPECT_EQ(writeRaw(*grey, options), bytesOf("0000\n0007\n00FF\n"));
  options.Data = dfTextDecimal;
  EXPECT_EQ(writeRaw(*grey, options), bytesOf("0\n7\n255\n"));

  auto words = makeBitmap(1, 1, vx16g);
  words->SetPixels_vx16g(0, 0, 0xBEEF);
  options.Data = dfTextHex;
  EXPECT_EQ(writeRaw(*words, options), bytesOf("BEEF\n"));

  // Bilevel text carries one value per pixel, 1 for white.
  auto bits = makeBitmap(3, 1, vx1g);
  for (int32_t x = 0; x < 3; ++x) bits->SetPixels_vx1g(x, 0, x == 1);
  options.Data = dfTextDecimal;
  EXPECT_EQ(writeRaw(*bits, options), bytesOf("0\n1\n0\n"));
}

TEST(RawPixelsLayout, TextValuesAreFoundAmongOtherBytes) {
  struct Case {
    const char* Text;
    TIOBMPRAWDataFormat Data;
    std::vector<uint8_t> Expected;
  };
  // Worked through: 300 is cut to 300 - 256 = 44. The 37-digit number splits after 34 digits,
  // whose value exceeds 32 bits and gives 0; the 35th digit, 5, is dropped and 67 remains.
  // Hexadecimal text keeps the low digits instead of giving 0: the first 34 end in AB, C is
  // dropped, and DEF is cut to EF.
  const Case cases[] = {
      {"12, 34;56", dfTextDecimal, {12, 34, 56}},
      {"value=300 x1 -2", dfTextDecimal, {44, 1, 2}},  // cut to a byte; signs are not part of integers
      {"99999999999 1 2", dfTextDecimal, {0, 1, 2}},   // beyond 32 bits: 0
      // More than 34 digits make two values; the byte after the 34th is
      // consumed.
      {"1234567890123456789012345678901234567 8", dfTextDecimal, {0, 67, 8}},
      {"00ff 0A,x1F", dfTextHex, {0, 0x0A, 0x1F}},  // lower-case letters are not hexadecimal digits
      {"ABCDEF0123456789ABCDEF0123456789ABCDEF 1 2", dfTextHex, {0xAB, 0xEF, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    auto bitmap = makeBitmap(3, 1, vx8g);
    RawOptions options;
    options.Data = c.Data;
    ASSERT_TRUE(readRaw(bytesOf(c.Text), *bitmap, options));
    const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(0));
    EXPECT_EQ(std::vector<uint8_t>(row, row + 3), c.Expected);
  }
}

TEST(RawPixelsLayout, FloatTextKeepsSignsFractionsAndExponents) {
  auto bitmap = makeBitmap(5, 1, vx32f);
  RawOptions options;
  options.Data = dfTextDecimal;
  // Covers a missing leading zero, an exponent in either letter case and a plain integer.
  ASSERT_TRUE(readRaw(bytesOf("-0.5\n.25\n1E3\n2.5e-2\n7\n"), *bitmap, options));
  const float expected[] = {-0.5f, 0.25f, 1000.0f, 0.025f, 7.0f};
  for (int32_t x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(bitmap->GetPixels_vx32f(x, 0), expected[x]) << x;

  // Non-finite values go out as finite numbers so that the values after
  // them keep their places.
  const float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1.5f, 2.0f};
  std::memcpy(bitmap->ScanLine(0), special, sizeof(special));
  auto back = makeBitmap(5, 1, vx32f);
  // Five values must come back for five pixels; one written as a word such as "nan" would not
  // parse and would shift those after it.
  ASSERT_TRUE(readRaw(writeRaw(*bitmap, options), *back, options));
  EXPECT_EQ(back->GetPixels_vx32f(0, 0), 0.0f);
  // Exact equality is intended: the text needs enough digits for the largest float to survive the
  // trip unchanged.
  EXPECT_EQ(back->GetPixels_vx32f(1, 0), std::numeric_limits<float>::max());
  EXPECT_EQ(back->GetPixels_vx32f(2, 0), -std::numeric_limits<float>::max());
  EXPECT_EQ(back->GetPixels_vx32f(3, 0), 1.5f);
  EXPECT_EQ(back->GetPixels_vx32f(4, 0), 2.0f);

  // Floats are decimal text in the hexadecimal form too, which cannot be
  // read back.
  options.Data = dfTextHex;
  auto pair = makeBitmap(2, 1, vx32f);
  const float values[] = {1.5f, -2.0f};
  std::memcpy(pair->ScanLine(0), values, sizeof(values));
  EXPECT_EQ(writeRaw(*pair, options), bytesOf("1.5\n-2\n"));
  // Five values are supplied for five pixels, so a shortage cannot be the cause. This case raises
  // an exception, whereas the refusals tested further down only set the abort flag.
  EXPECT_TRUE(raises<EVXException>([&] { readRaw(bytesOf("0\n0\n0\n0\n0\n"), *back, options); }, "Format unsupported"));
}

// ---- round trips ----

TEST(RawPixelsRoundTrip, EveryLayoutReadsBackWhatWasWritten) {
  const TVXPixelFormat formats[] = {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB};
  const TIOBMPRAWDataFormat dataFormats[] = {dfBinary, dfTextDecimal, dfTextHex};
  const int32_t aligns[] = {8, 32, 64};
  for (const TVXPixelFormat format : formats) {
    auto bitmap = makeBitmap(13, 7, format);
    fillPattern(*bitmap, false);
    for (const TIOBMPRAWDataFormat data : dataFormats) {
      // Reading this pair raises an exception, so it cannot make a round trip. The other 23 pairs
      // of format and data form run through 12 layouts each, 276 in all.
      if (format == vx32f && data == dfTextHex) continue;
      for (const TIOBMPRAWPlanes planes : {plInterleaved, plPlanar})
        for (const TIOBMPRAWChannelOrder order : {coRGB, coBGR})
          for (const int32_t align : aligns) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format) << " data " << int(data) << " planes "
                                              << int(planes) << " order " << int(order) << " align " << align);
            // Positional initialisation: the values must follow the order of the fields in
            // RawOptions.
            const RawOptions options{order, planes, align, 0, data};
            // A fresh bitmap for each layout, so pixels left by an earlier success cannot hide a
            // failed read.
            auto back = makeBitmap(13, 7, format);
            ASSERT_TRUE(readRaw(writeRaw(*bitmap, options), *back, options));
            EXPECT_TRUE(sameRows(*bitmap, *back));
          }
    }
  }
}

TEST(RawPixelsRoundTrip, WritingLeavesTheBitmapAsItWas) {
  auto bitmap = makeBitmap(13, 7, vx24RGB);
  fillPattern(*bitmap, false);
  // The second bitmap gets the same pattern instead of being copied. RGB order on blue-first
  // pixels forces a rearrangement, so a swap made in place and not undone would show up.
  auto copy = makeBitmap(13, 7, vx24RGB);
  fillPattern(*copy, false);
  (void)writeRaw(*bitmap, RawOptions{coRGB, plInterleaved, 8, 0, dfBinary});
  EXPECT_TRUE(sameRows(*bitmap, *copy));
}

TEST(RawPixelsRoundTrip, FileBackedBitmapsAreReadAndWrittenOneRowAtATime) {
  // Rows of a file-backed bitmap are mapped one at a time; planes visit
  // every row once per channel.
  auto source = makeBitmap(13, 7, vx48RGB);
  fillPattern(*source, false);
  for (const TIOBMPRAWPlanes planes : {plInterleaved, plPlanar}) {
    const RawOptions options{coBGR, planes, 32, 0, dfBinary};
    const std::vector<uint8_t> data = writeRaw(*source, options);
    TVXBitmap onDisk;
    // Location and minimum file size have to be set before Allocate, which acts on them. The
    // minimum of 0 lets even this small image go to a file, and the check after it confirms that
    // it did.
    onDisk.SetLocation(vxFile);
    onDisk.SetMinFileSize(0);
    ASSERT_TRUE(onDisk.Allocate(13, 7, vx48RGB));
    ASSERT_EQ(onDisk.Location(), vxFile);
    ASSERT_TRUE(readRaw(data, onDisk, options));
    EXPECT_TRUE(sameRows(*source, onDisk));
    // The bytes from the in-memory bitmap are the reference, so both storage kinds must yield
    // identical files.
    EXPECT_EQ(writeRaw(onDisk, options), data);
  }
}

TEST(RawPixelsRoundTrip, ProgressRunsByRowsOrByPlanes) {
  // Four rows give 0, 25, 50 and 75 with no closing 100, while three planes give 0, 33 and 66
  // followed by 100.
  auto bitmap = makeBitmap(3, 4, vx24RGB);
  for (const TIOBMPRAWPlanes planes : {plInterleaved, plPlanar}) {
    const RawOptions options{coRGB, planes, 8, 0, dfBinary};
    std::vector<int32_t> written, read;
    TIOParams params(nullptr);
    applyOptions(params, options);
    bool aborting = false;
    NullProgress progress(aborting);
    progress.rec().fOnProgress = [&written](TObject*, int32_t per) { written.push_back(per); };
    TMemoryStream stream;
    VXWriteBMPRAWStream(&stream, bitmap.get(), params, progress);
    // Replacing the callback between the two calls keeps the percentages of writing and reading
    // apart.
    progress.rec().fOnProgress = [&read](TObject*, int32_t per) { read.push_back(per); };
    // The read takes its input from the bytes just written, so the stream has to be rewound first.
    stream.SetPosition(0);
    VXReadBMPRAWStream(&stream, bitmap.get(), params, progress);
    EXPECT_FALSE(aborting);
    const std::vector<int32_t> expected =
        planes == plPlanar ? std::vector<int32_t>{0, 33, 66, 100} : std::vector<int32_t>{0, 25, 50, 75};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(read, expected);
  }
}

// ---- failures ----

TEST(RawPixelsFailures, ParametersThatDescribeNoLayoutAbort) {
  struct Case {
    const char* Name;
    TVXPixelFormat Format;
    RawOptions Options;
  };
  // The alignment must be a positive multiple of 8, which rules out 0, 4, 12 and -8. The last two
  // entries use default options, so the pixel format alone causes the refusal.
  const Case cases[] = {
      {"alignment 0", vx8g, {coRGB, plInterleaved, 0, 0, dfBinary}},
      {"alignment 4", vx8g, {coRGB, plInterleaved, 4, 0, dfBinary}},
      {"alignment 12", vx8g, {coRGB, plInterleaved, 12, 0, dfBinary}},
      {"negative alignment", vx8g, {coRGB, plInterleaved, -8, 0, dfBinary}},
      {"negative header", vx8g, {coRGB, plInterleaved, 8, -1, dfBinary}},
      {"unknown data format", vx8g, {coRGB, plInterleaved, 8, 0, static_cast<TIOBMPRAWDataFormat>(7)}},
      {"vx32RGB", vx32RGB, {}},
      {"vxCIELab", vxCIELab, {}},
  };
  // Far more than 4 x 2 pixels need, so a lack of data cannot explain an abort. The value 1
  // differs from the 9 put into the bitmap, which exposes a read that went ahead.
  const std::vector<uint8_t> plenty(4096, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = makeBitmap(4, 2, c.Format);
    std::memset(bitmap->ScanLine(0), 9, 4);
    EXPECT_FALSE(readRaw(plenty, *bitmap, c.Options));
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap->ScanLine(0))[0], 9);
    // The header size does not matter to writing.
    if (c.Options.HeaderSize >= 0) {
      TMemoryStream stream;
      EXPECT_FALSE(writeRaw(*bitmap, c.Options, stream));
      // Parameters must be checked before output starts, so a refused write leaves the stream
      // empty.
      EXPECT_EQ(stream.Size(), 0);
    }
  }

  // Never allocated, so it has no rows to fill or write.
  TVXBitmap empty;
  EXPECT_FALSE(readRaw(plenty, empty, RawOptions{}));
  TMemoryStream stream;
  EXPECT_FALSE(writeRaw(empty, RawOptions{}, stream));

  bool aborting = false;
  NullProgress progress(aborting);
  TIOParams params(nullptr);
  TBytesStream input(plenty);
  VXReadBMPRAWStream(&input, nullptr, params, progress);
  EXPECT_TRUE(aborting);
  // The progress object reports through this variable, so it is reset before each call; otherwise
  // the earlier abort would make the next check pass.
  aborting = false;
  auto bitmap = makeBitmap(2, 2, vx8g);
  VXReadBMPRAWStream(nullptr, bitmap.get(), params, progress);
  EXPECT_TRUE(aborting);
  aborting = false;
  VXWriteBMPRAWStream(nullptr, bitmap.get(), params, progress);
  EXPECT_TRUE(aborting);
}

TEST(RawPixelsFailures, BinaryDataShorterThanTheLayoutAbortsBeforeReading) {
  auto source = makeBitmap(13, 7, vx24RGB);
  fillPattern(*source, false);
  struct Case {
    const char* Name;
    RawOptions Options;
    size_t LastPadding;  // the padding after the last (plane) row
  };
  const Case cases[] = {
      {"rows", {coRGB, plInterleaved, 128, 0, dfBinary}, 48 - 39},
      {"planes", {coRGB, plPlanar, 64, 0, dfBinary}, 16 - 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> full = writeRaw(*source, c.Options);
    // The padding after the last row is not needed; a byte less of pixels
    // and the read aborts without touching a row.
    const size_t needed = full.size() - c.LastPadding;
    for (const size_t cut : {needed - 1, needed / 2, size_t{1}, size_t{0}}) {
      auto bitmap = makeBitmap(13, 7, vx24RGB);
      // Marks the 39 pixel bytes of the first row, so a read that began before checking the length
      // would be noticed.
      std::memset(bitmap->ScanLine(0), 0xAB, 39);
      EXPECT_FALSE(readRaw(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)),
                           *bitmap, c.Options))
          << cut;
      EXPECT_EQ(static_cast<const uint8_t*>(bitmap->ScanLine(0))[0], 0xAB) << cut;
    }
    auto bitmap = makeBitmap(13, 7, vx24RGB);
    EXPECT_TRUE(readRaw(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(needed)),
                        *bitmap, c.Options));
    EXPECT_TRUE(sameRows(*source, *bitmap));
  }
}

TEST(RawPixelsFailures, TextThatEndsEarlyAborts) {
  auto bitmap = makeBitmap(3, 2, vx8g);
  std::memset(bitmap->ScanLine(0), 0xAB, 3);
  RawOptions options;
  options.Data = dfTextDecimal;
  // Six values need at least eleven bytes: refused before reading.
  EXPECT_FALSE(readRaw(bytesOf("1 2 3 4 56"), *bitmap, options));
  EXPECT_EQ(bitmap->GetPixels_vx8(0, 0), 0xAB);
  // Long enough to pass that, but one value where six are needed.
  EXPECT_FALSE(readRaw(bytesOf("123456789012 "), *bitmap, options));
  options.Data = dfTextHex;
  // Fifteen bytes pass the length check, but the dots hold no digits and only one value is found.
  EXPECT_FALSE(readRaw(bytesOf("...........00FF"), *bitmap, options));
  // Values may end with the data.
  options.Data = dfTextDecimal;
  // Exactly eleven bytes, the shortest text that can hold six values, with no separator after the
  // last.
  EXPECT_TRUE(readRaw(bytesOf("1 2 3 4 5 6"), *bitmap, options));
  EXPECT_EQ(bitmap->GetPixels_vx8(2, 1), 6);
}

TEST(RawPixelsFailures, HugeAlignmentsAndHeadersAreRefusedByTheStreamSize) {
  auto bitmap = makeBitmap(5, 3, vx8g);
  const std::vector<uint8_t> data(64, 1);
  RawOptions options;
  // The largest multiple of 8 that fits, so the alignment rule accepts it and the size check has
  // to refuse it. One row would span 268435455 bytes.
  options.RowAlign = std::numeric_limits<int32_t>::max() / 8 * 8;
  EXPECT_FALSE(readRaw(data, *bitmap, options));
  options.RowAlign = 8;
  // Adding the 15 pixel bytes exceeds the 32-bit range, so the required size has to be computed in
  // a wider type to be refused.
  options.HeaderSize = std::numeric_limits<int32_t>::max();
  EXPECT_FALSE(readRaw(data, *bitmap, options));
  // Only 4 bytes remain after this header where 5 x 3 = 15 are needed.
  options.HeaderSize = 60;
  EXPECT_FALSE(readRaw(data, *bitmap, options));
  // The exact fit: 49 + 15 = 64.
  options.HeaderSize = 49;
  EXPECT_TRUE(readRaw(data, *bitmap, options));
}

TEST(RawPixelsFailures, AStreamThatTakesFewerBytesAbortsTheWrite) {
  auto bitmap = makeBitmap(13, 7, vx24RGB);
  fillPattern(*bitmap, false);
  for (const TIOBMPRAWDataFormat data : {dfBinary, dfTextDecimal}) {
    // The image takes 39 x 7 = 273 bytes in binary and at least 546 as text, a digit and a line
    // end per sample, so 100 falls short in both forms.
    ShortStream small(100);
    EXPECT_FALSE(writeRaw(*bitmap, RawOptions{coRGB, plInterleaved, 8, 0, data}, small));
    ShortStream large(1 << 20);
    EXPECT_TRUE(writeRaw(*bitmap, RawOptions{coRGB, plInterleaved, 8, 0, data}, large));
  }
}

TEST(RawPixelsSamples, MoveOneRowInEachForm) {
  const uint16_t words[] = {0, 1, 0xFFFF};
  TMemoryStream out;
  // The arguments 1, 6, 3 here and 3, 6, 1 below move the same three words, six bytes in total.
  ASSERT_TRUE(VXBMPRAWWriteSamples(&out, dfTextDecimal, words, 1, 6, 3, RawSampleKind::Word));
  ASSERT_TRUE(VXBMPRAWWriteSamples(&out, dfTextHex, words, 3, 6, 1, RawSampleKind::Word));
  ASSERT_TRUE(VXBMPRAWWriteSamples(&out, dfBinary, words, 3, 6, 1, RawSampleKind::Word));
  const std::vector<uint8_t> expected = [] {
    std::vector<uint8_t> bytes = bytesOf("0\n1\n65535\n0000\n0001\nFFFF\n");
    bytes.insert(bytes.end(), {0, 0, 1, 0, 0xFF, 0xFF});
    return bytes;
  }();
  EXPECT_EQ(contentOf(out), expected);

  // The three forms lie end to end in one stream, so each read must stop exactly after its own
  // row. If the hexadecimal read left its last line end behind, the binary words would start one
  // byte early.
  out.SetPosition(0);
  uint16_t back[3] = {};
  for (const TIOBMPRAWDataFormat data : {dfTextDecimal, dfTextHex, dfBinary}) {
    // Overwrites the previous result, so a read that stores nothing cannot pass on old values.
    std::fill(std::begin(back), std::end(back), 7);
    ASSERT_TRUE(VXBMPRAWReadSamples(&out, data, back, 3, 6, 1, RawSampleKind::Word));
    EXPECT_EQ(std::vector<uint16_t>(back, back + 3), std::vector<uint16_t>(words, words + 3));
  }
  // The stream is used up at this point, so both the binary and the text form must report failure
  // instead of returning partial rows.
  EXPECT_FALSE(VXBMPRAWReadSamples(&out, dfBinary, back, 3, 6, 1, RawSampleKind::Word));
  EXPECT_FALSE(VXBMPRAWReadSamples(&out, dfTextDecimal, back, 3, 6, 1, RawSampleKind::Word));
  EXPECT_FALSE(VXBMPRAWReadSamples(nullptr, dfBinary, back, 3, 6, 1, RawSampleKind::Word));
}

}  // namespace
}  // namespace varnexa::testing
