// Portable pixmaps (P1 to P6) and WBMP: hand-made byte fixtures for the
// format rules, files ImageMagick writes and reads for the cross-checks, and
// truncated or hostile input.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/pnm/pnm_codec.h"
#include "io/io_params.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// One read through a reader entry; true when it did not abort.
using ReadEntry = void (*)(TStream*, TVXBitmap*, TIOParams&, TProgressRec&, bool);

// The entries return nothing, so failure is known only from the progress record. Each call builds
// a fresh stream at position 0 and a fresh progress record, so an abort in one read can't leak
// into the next; bitmap and parameters belong to the caller and may carry state from an earlier
// read.
bool readWith(ReadEntry Read, const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params,
              bool Preview = false) {
  TBytesStream stream(Bytes);
  NullProgress progress;
  Read(&stream, &Bitmap, Params, progress, Preview);
  return !progress.aborting();
}

bool readPXM(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview = false) {
  return readWith(VXReadPXMStream, Bytes, Bitmap, Params, Preview);
}

bool readWBMP(const std::vector<uint8_t>& Bytes, TVXBitmap& Bitmap, TIOParams& Params, bool Preview = false) {
  return readWith(VXReadWBMPStream, Bytes, Bitmap, Params, Preview);
}

// Writes through the portable pixmap writer; true when it did not abort.
bool writePXM(TVXBitmap& Bitmap, TIOParams& Params, TStream& Stream) {
  NullProgress progress;
  VXWritePXMStream(&Stream, &Bitmap, Params, progress);
  return !progress.aborting();
}

// Takes no TIOParams, unlike the pixmap writer: no depth, sample count or comments can be asked
// for here.
bool writeWBMP(TVXBitmap& Bitmap, TStream& Stream) {
  NullProgress progress;
  VXWriteWBMPStream(&Stream, &Bitmap, progress);
  return !progress.aborting();
}

// A small vx1g image with a diagonal and a frame, odd width.
void drawFramedBilevel(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  // ASSERT_TRUE returns from the enclosing function, which is why this helper is void. It leaves
  // only the helper: a caller would go on with the bitmap as it is, with the failure already
  // recorded.
  ASSERT_TRUE(Bitmap.Allocate(Width, Height, vx1g));
  // True is white. The top row, the left column and the diagonal are black, and so is every pixel
  // where (7x + 3y) % 5 is 0, such as (1, 6): 7 + 18 = 25. The pattern is not symmetric, so
  // swapped axes or reversed bits would show.
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      Bitmap.SetPixels_vx1g(x, y, !(x == 0 || y == 0 || x == y || (x * 7 + y * 3) % 5 == 0));
}

// ---- header tokens and the content test ----

TEST(PnmTokens, ReadsRunsCommentsAndSkipsTheRest) {
  struct Case {
    const char* Input;
    std::vector<std::string> Tokens;
  };
  // The closing "" in each list is what a read at the end of the data gives. A comment comes back
  // as one token that keeps its "#" but loses the blanks at both ends, the \r included, and an
  // empty comment is still a token. In "12#not a comment" the "#" ends the run and is consumed
  // with it, so the words after it come back as ordinary tokens.
  const Case cases[] = {
      {"P5\n13 7\n255\n", {"P5", "13", "7", "255", ""}},
      {"  #  a comment  \r\nP2", {"#a comment", "P2", ""}},
      {"#\n#x", {"#", "#x", ""}},
      {"ab,cd;;ef", {"ab", "cd", "ef", ""}},
      {"12#not a comment\n", {"12", "not", "a", "comment", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    TStringStream stream(c.Input);
    // The calls share one stream, so each expected token also checks that the call before it
    // stopped at the right byte.
    for (const std::string& expected : c.Tokens) EXPECT_EQ(VXPXMReadToken(&stream), expected) << c.Input;
  }
  // The byte that ends a run is consumed, the next one is not.
  TStringStream stream("P6 \x01");
  EXPECT_EQ(VXPXMReadToken(&stream), "P6");
  // Two letters and one blank are taken, leaving \x01 unread. In a binary form that byte may be
  // the first sample, so skipping further white space here would shift the whole raster.
  EXPECT_EQ(stream.Position(), 3);
}

TEST(PnmTokens, ContentTestAcceptsTheSixFormsAndRestoresThePosition) {
  struct Case {
    const char* Input;
    bool Expected;
  };
  const Case cases[] = {
      {"P1\n2 2\n0 1 1 0\n", true},
      {"P2 2 2 9 0 1 2 3", true},
      {"P3\n# made by hand\n1 1\n255\n1 2 3\n", true},
      {"P4 8 1\n\x0f", true},
      {"P5 1 1 255\n\x7f", true},
      {"P6 1 1\n", true},  // the maximum is not needed to tell the format
      {"P7\nWIDTH 1\n", false},
      {"P5 0 4 255\n", false},
      {"P5 4 x 255\n", false},
      {"BM\x36\0\0\0", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The two leading bytes put the image at offset 2, so a test that rewinds to 0 instead of to
    // its starting point fails below. Input is a C string and ends at its first zero byte; a case
    // that needs data after a zero must carry an explicit length.
    TStringStream stream(std::string("..") + c.Input);
    stream.SetPosition(2);
    EXPECT_EQ(VXIsPXMStream(&stream), c.Expected) << c.Input;
    EXPECT_EQ(stream.Position(), 2) << c.Input;
  }
}

// ---- reading hand-made files ----

class PnmReader : public CodecTest {};

TEST_F(PnmReader, PlainBitmapGivesACheckerboardWithWhiteTopLeft) {
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // In the file 1 is black, while in vx1g true is white, so the samples 0 1 / 1 0 become true
  // false / false true. The last sample has no separator after it: the end of the data must also
  // end a token.
  ASSERT_TRUE(readPXM(bytesOf("P1\n2 2\n0 1\n1 0"), bitmap, params));
  ASSERT_EQ(bitmap.PixelFormat(), vx1g);
  EXPECT_TRUE(bitmap.GetPixels_vx1g(0, 0));
  EXPECT_FALSE(bitmap.GetPixels_vx1g(1, 0));
  EXPECT_FALSE(bitmap.GetPixels_vx1g(0, 1));
  EXPECT_TRUE(bitmap.GetPixels_vx1g(1, 1));
  EXPECT_EQ(params.BitsPerSample, 1);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  EXPECT_EQ(params.ImageCount(), 1);
}

TEST_F(PnmReader, CommentsAreCollectedAndLeaveTheHeaderIntact) {
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // The reader has to empty the list before collecting. If it only appended, the count below would
  // be 3 and comments would pile up when parameters are reused.
  params.PXM_Comments()->Add("left from an earlier file");
  // The raster begins with a zero byte, so it needs the explicit length 6; built from a plain
  // literal it would be empty and the read would abort for lack of data.
  const std::string file = std::string("P5\n# first\n3 2\n#  between height and maximum \n255\n") +
                           std::string("\x00\x80\xff\x10\x20\x30", 6);
  ASSERT_TRUE(readPXM(bytesOf(file), bitmap, params));
  ASSERT_EQ(params.PXM_Comments()->Count(), 2);
  EXPECT_EQ(params.PXM_Comments()->Strings(0), "first");
  EXPECT_EQ(params.PXM_Comments()->Strings(1), "between height and maximum");
  EXPECT_EQ(params.Width, 3);
  EXPECT_EQ(params.Height, 2);
  EXPECT_EQ(params.OriginalWidth, 3);
  EXPECT_EQ(params.BitsPerSample, 8);
  EXPECT_EQ(params.SamplesPerPixel, 1);
  ASSERT_EQ(bitmap.PixelFormat(), vx24RGB);
  // The samples run row by row from the top: (1, 0) is the second byte, 0x80, and (2, 1) is the
  // sixth and last, 0x30. Gray is spread over three equal channels.
  EXPECT_EQ(bitmap.GetPixels(1, 0), (TRGB{0x80, 0x80, 0x80}));
  EXPECT_EQ(bitmap.GetPixels(2, 1), (TRGB{0x30, 0x30, 0x30}));
}

// Every form stretches its samples from the file's maximum to the full
// range (P6 below 255 and 16-bit P6 below 65535 included); samples above
// the maximum give the top value.
TEST_F(PnmReader, SamplesAreStretchedFromTheMaximum) {
  // TRGB lists blue first: the file's bytes 1, 2, 3 for red, green and blue are expected as {3, 2,
  // 1}.
  struct Case {
    const char* Name;
    std::string File;
    TRGB Pixel0;
    TRGB Pixel1;
  };
  // Scaling is v * 255 / max, rounded down: 500 of 1000 is 127.5 and gives 127, and 7 of 15 gives
  // 119. At 65535 the high byte is taken instead: 0x8000 must give 0x80, where the division would
  // give 127. The explicit lengths count header plus raster, as in 10 + 2 = 12 for the P5 case
  // with maximum 15; they must be changed along with the literal.
  const Case cases[] = {
      {"P2 max 15", "P2 2 1 15 5 99", {85, 85, 85}, {255, 255, 255}},
      {"P3 max 1000", "P3 2 1 1000 1000 500 0 1 2 3", {0, 127, 255}, {0, 0, 0}},
      {"P5 max 15", std::string("P5 2 1 15\n\x0f\x07", 12), {255, 255, 255}, {119, 119, 119}},
      {"P6 max 15", std::string("P6 2 1 15\n\x0f\x00\x05\x01\x02\xff", 16), {85, 0, 255}, {255, 34, 17}},
      {"P6 max 255", std::string("P6 2 1 255\n\x01\x02\x03\x04\x05\x06", 17), {3, 2, 1}, {6, 5, 4}},
      {"P5 16-bit max 1000", std::string("P5 2 1 1000\n\x03\xe8\x01\xf4", 16), {255, 255, 255}, {127, 127, 127}},
      {"P6 16-bit max 65535 keeps high bytes",
       std::string("P6 2 1 65535\n\x12\xff\x34\x80\x56\x01\x00\x00\xff\xff\x80\x00", 25), {0x56, 0x34, 0x12},
       {0x80, 0xff, 0x00}},
      {"P6 16-bit max 1023", std::string("P6 2 1 1023\n\x03\xff\x02\x00\x00\x00\x00\x01\x01\x00\x00\x00", 24),
       {0, 127, 255}, {0, 63, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    ASSERT_TRUE(readPXM(bytesOf(c.File), bitmap, params));
    ASSERT_EQ(bitmap.PixelFormat(), vx24RGB);
    EXPECT_EQ(bitmap.GetPixels(0, 0), c.Pixel0);
    EXPECT_EQ(bitmap.GetPixels(1, 0), c.Pixel1);
  }
}

TEST_F(PnmReader, NativeSixteenBitFormsKeepTheirPrecision) {
  TVXBitmap gray;
  TIOParams params(nullptr);
  // Without this flag the same file is reduced to vx24RGB, as the table above expects. It stays
  // set for the two RGB reads below, which reuse these parameters.
  params.NativePixelFormat = true;
  ASSERT_TRUE(readPXM(bytesOf(std::string("P5 3 1 1000\n\x03\xe8\x01\xf4\x00\x01", 18)), gray, params));
  ASSERT_EQ(gray.PixelFormat(), vx16g);
  EXPECT_EQ(params.BitsPerSample, 16);
  // The stretch to 16 bits also rounds down: 1000 of 1000 gives 65535, 500 gives 32767 (from
  // 32767.5) and 1 gives 65 (from 65.535). Samples are stored high byte first, so \x03\xe8 is
  // 1000.
  EXPECT_EQ(gray.GetPixels_vx16g(0, 0), 65535);
  EXPECT_EQ(gray.GetPixels_vx16g(1, 0), 32767);
  EXPECT_EQ(gray.GetPixels_vx16g(2, 0), 65);

  TVXBitmap rgb;
  ASSERT_TRUE(readPXM(bytesOf(std::string("P6 1 1 65535\n\x12\x34\x56\x78\x9a\xbc", 19)), rgb, params));
  ASSERT_EQ(rgb.PixelFormat(), vx48RGB);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  // TRGB48 lists red first, the reverse of TRGB, so the values stand in file order.
  EXPECT_EQ(rgb.GetPixels_vx48RGB(0, 0), (TRGB48{0x1234, 0x5678, 0x9abc}));
  ASSERT_TRUE(readPXM(bytesOf(std::string("P6 1 1 4095\n\x0f\xff\x08\x00\x00\x00", 18)), rgb, params));
  // 0x0800 is 2048, and 2048 * 65535 / 4095 is 32775.5, rounded down to 32775. A plain shift by
  // four bits would give 32768 and would miss 65535 for the top sample.
  EXPECT_EQ(rgb.GetPixels_vx48RGB(0, 0), (TRGB48{65535, 32775, 0}));
}

TEST_F(PnmReader, PreviewFillsTheParametersOnly) {
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // The 12 bytes are a complete raster: 2 pixels of 3 samples of 2 bytes. They are needed even for
  // a preview, because the size check against the stream runs there too.
  ASSERT_TRUE(readPXM(bytesOf(std::string("P6\n2 1\n65535\n") + std::string(12, '\x7f')), bitmap, params, true));
  EXPECT_EQ(params.Width, 2);
  EXPECT_EQ(params.Height, 1);
  EXPECT_EQ(params.BitsPerSample, 16);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  EXPECT_TRUE(bitmap.IsEmpty());
}

// Two images lie back to back in one stream, so the first read must consume exactly its own header
// and raster for the second to find its magic.
TEST_F(PnmReader, LeavesTheStreamAfterItsImageAndReportsEveryRow) {
  const std::string first = std::string("P5 2 3 255\n") + "abcdef";
  const std::string second = std::string("P4 9 1\n") + "\xff\x7f";
  TStringStream stream(first + second);
  std::vector<int32_t> percents;
  bool aborting = false;
  TProgressRec progress;
  // The record reports an abort through the local flag, which therefore has to outlive both reads.
  // The callback keeps every percentage it is given.
  VXInitProgressRec(nullptr, &aborting, progress, [&](TObject*, int32_t per) { percents.push_back(per); });
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  VXReadPXMStream(&stream, &bitmap, params, progress, false);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(first.size()));
  // One report per row, rounded down: 1 of 3 is 33, 2 of 3 is 66. This must be checked before the
  // second read, which uses the same callback and may add to the list.
  EXPECT_EQ(percents, (std::vector<int32_t>{33, 66, 100}));
  VXReadPXMStream(&stream, &bitmap, params, progress, false);
  ASSERT_FALSE(aborting);
  ASSERT_EQ(bitmap.PixelFormat(), vx1g);
  EXPECT_FALSE(bitmap.GetPixels_vx1g(0, 0));
  // Nine pixels take two bytes. Pixel 8 is the top bit of 0x7f, a 0 and so white; the seven set
  // bits after it are padding and must not matter.
  EXPECT_TRUE(bitmap.GetPixels_vx1g(8, 0));
}

// Broken headers, absurd sizes and truncated rasters all abort; where the
// stream cannot hold the pixels nothing is allocated, not even for a
// preview. Plain rasters can be cut where the byte count still looks enough:
// those end when the data does.
TEST_F(PnmReader, HostileAndTruncatedInputAborts) {
  // EndsInRaster marks files whose header and byte count pass the checks, so that the abort comes
  // only after the bitmap has been allocated.
  struct Case {
    const char* Name;
    std::string File;
    bool EndsInRaster;
  };
  // The huge sizes probe the arithmetic: for the 2^28 square a row is 2^25 bytes and the raster
  // 2^53, which wraps to 0 in 32 bits and would seem to fit; the largest integers need about 2.8 *
  // 10^19 bytes, more than 64 bits can hold. Plain forms need a digit per sample at least. The cut
  // P3 has five of its six samples, but its trailing blanks make the byte count look sufficient.
  const Case cases[] = {
      {"empty", "", false},
      {"magic only", "P5", false},
      {"unknown magic", "P7 2 2 255\nabcd", false},
      {"zero width", "P5 0 2 255\nab", false},
      {"width not a number", "P5 w 2 255\nab", false},
      {"maximum 0 (P2)", "P2 1 1 0 0", false},
      {"maximum 0 (P5)", std::string("P5 1 1 0\n\x00", 10), false},
      {"maximum 0 (P6)", std::string("P6 1 1 0\n\x00\x00\x00", 12), false},
      {"maximum not a number", "P3 1 1 max 1 2 3", false},
      {"maximum past 16 bits", "P5 1 1 65536\nab", false},
      {"size far beyond the data", "P5 4000 4000 255\nabcdefgh", false},
      {"2^28 square", "P4 268435456 268435456\nab", false},
      {"largest integers", "P6 2147483647 2147483647 65535\nabcdef", false},
      {"truncated P4", "P4 16 2\nabc", false},
      {"truncated P6", "P6 2 2 255\nabcdefghijk", false},
      {"truncated P5 16-bit", "P5 2 1 65535\nabc", false},
      {"truncated P2", "P2 2 2 255 1 2 3", false},
      {"truncated P1", "P1 3 3 0 1 0 1 0 1 0 1", true},
      {"truncated P3", "P3 1 2 255 1 2 3 4 5       ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool preview : {false, true}) {
      // A preview stops before the raster, so it can't notice that these files run out of samples.
      if (preview && c.EndsInRaster) continue;
      TVXBitmap bitmap;
      TIOParams params(nullptr);
      EXPECT_FALSE(readPXM(bytesOf(c.File), bitmap, params, preview));
      EXPECT_EQ(bitmap.IsEmpty(), !c.EndsInRaster || preview);
    }
  }
  // A null stream or bitmap.
  bool aborting = false;
  // This record is tied to the local flag, so the flag can be both read and reset between the two
  // calls.
  NullProgress progress(aborting);
  TIOParams params(nullptr);
  VXReadPXMStream(nullptr, nullptr, params, progress, false);
  EXPECT_TRUE(aborting);
  // The flag stays set after the first abort. Without this reset the second expectation would hold
  // even if the null bitmap went unnoticed.
  aborting = false;
  TStringStream stream("P5 1 1 255\nx");
  VXReadPXMStream(&stream, nullptr, params, progress, false);
  EXPECT_TRUE(aborting);
}

// ---- writing ----

class PnmWriter : public CodecTest {};

TEST_F(PnmWriter, BilevelImageIsWrittenAsP4WithInvertedRowsAndComments) {
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(16, 2, vx1g));
  // Row 0 is white at even x. P4 stores white as 0, so its bits run 0 1 0 1 and each byte is 0x55;
  // the all black row 1 becomes 0xff.
  for (int32_t x = 0; x < 16; ++x) {
    bitmap.SetPixels_vx1g(x, 0, x % 2 == 0);
    bitmap.SetPixels_vx1g(x, 1, false);
  }
  TIOParams params(nullptr);
  TMemoryStream plain;
  ASSERT_TRUE(writePXM(bitmap, params, plain));
  EXPECT_EQ(textOf(plain), std::string("P4 16 2\n\x55\x55\xff\xff"));

  params.PXM_Comments()->Add("a");
  params.PXM_Comments()->Add("b");
  TMemoryStream commented;
  ASSERT_TRUE(writePXM(bitmap, params, commented));
  // Each comment is written with a line break before and after it, between the magic and the size;
  // that is where the empty line between the two comes from.
  EXPECT_EQ(textOf(commented), std::string("P4 \n# a\n\n# b\n16 2\n\x55\x55\xff\xff"));

  // A line break inside a comment line would end the comment early.
  params.PXM_Comments()->Clear();
  // Written as it is, "two" would stand on a line of its own and be read as the width. The writer
  // has to turn the break into a blank, which the read back below confirms.
  params.PXM_Comments()->Add("one\ntwo");
  TMemoryStream broken;
  ASSERT_TRUE(writePXM(bitmap, params, broken));
  TVXBitmap back;
  TIOParams backParams(nullptr);
  ASSERT_TRUE(readPXM(bytesOf(textOf(broken)), back, backParams));
  ASSERT_EQ(backParams.PXM_Comments()->Count(), 1);
  EXPECT_EQ(backParams.PXM_Comments()->Strings(0), "one two");
}

TEST_F(PnmWriter, WritesTheFormTheParametersAndPixelFormatAsk) {
  TVXBitmap rgb;
  ASSERT_TRUE(rgb.Allocate(2, 1, vx24RGB));
  rgb.SetPixels_vx24RGB(0, 0, TRGB{3, 2, 1});
  rgb.SetPixels_vx24RGB(1, 0, TRGB{0, 128, 250});
  TVXBitmap gray;
  ASSERT_TRUE(gray.Allocate(2, 1, vx24RGB));
  // Equal channels keep the expected gray bytes, 7 and 200, independent of how the three channels
  // are weighted.
  gray.SetPixels_vx24RGB(0, 0, TRGB{7, 7, 7});
  gray.SetPixels_vx24RGB(1, 0, TRGB{200, 200, 200});
  TVXBitmap deep;
  ASSERT_TRUE(deep.Allocate(1, 1, vx48RGB));
  deep.SetPixels_vx48RGB(0, 0, TRGB48{0x1234, 0x5678, 0x9abc});

  struct Case {
    const char* Name;
    TVXBitmap* Bitmap;
    int32_t Bits;
    int32_t Samples;
    std::string Expected;
  };
  // Going from 8 to 16 bits repeats the byte, which is v * 257: 0xfa becomes 0xfafa, so full range
  // maps to full range. The last case asks for 8 bits yet expects 65535: for a vx48RGB source the
  // pixel format decides, not the parameter.
  const Case cases[] = {
      {"8 bits, 3 samples", &rgb, 8, 3, std::string("P6 2 1 255\n\x01\x02\x03\xfa\x80\x00", 17)},
      {"16 bits, 3 samples", &rgb, 16, 3,
       std::string("P6 2 1 65535\n\x01\x01\x02\x02\x03\x03\xfa\xfa\x80\x80\x00\x00", 25)},
      {"8 bits, 1 sample", &gray, 8, 1, std::string("P5 2 1 255\n\x07\xc8", 13)},
      {"vx48RGB", &deep, 8, 3, std::string("P6 1 1 65535\n\x12\x34\x56\x78\x9a\xbc", 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOParams params(nullptr);
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    TMemoryStream stream;
    ASSERT_TRUE(writePXM(*c.Bitmap, params, stream));
    EXPECT_EQ(textOf(stream), c.Expected);
  }
}

TEST_F(PnmWriter, FailuresAreReported) {
  TVXBitmap rgb;
  ASSERT_TRUE(rgb.Allocate(4, 3, vx24RGB));
  rgb.Fill(TRGBA{10, 20, 30, 255});
  TIOParams params(nullptr);
  // 16 bits and one sample: no form of the writer; nothing is written.
  params.BitsPerSample = 16;
  params.SamplesPerPixel = 1;
  TMemoryStream none;
  EXPECT_FALSE(writePXM(rgb, params, none));
  // The unsupported combination has to be refused before the header goes out, or the caller would
  // be left with a partial file.
  EXPECT_EQ(none.Size(), 0);
  // A stream that takes fewer bytes, in the header or in the rows.
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  // The header "P6 4 3 255\n" is 11 bytes and a row is 12. A limit of 4 cuts the header; 20 leaves
  // room for 9 bytes of the first row.
  for (const int64_t limit : {int64_t{4}, int64_t{20}}) {
    ShortStream stream(limit);
    EXPECT_FALSE(writePXM(rgb, params, stream)) << limit;
  }
  TVXBitmap empty;
  TMemoryStream stream;
  EXPECT_FALSE(writePXM(empty, params, stream));
  EXPECT_EQ(stream.Size(), 0);
}

TEST_F(PnmWriter, OtherPixelFormatsAreConvertedInACopy) {
  // One bit asked of a colour image: the copy is made bilevel, the caller's
  // image stays as it is.
  TVXBitmap bilevel;
  drawFramedBilevel(bilevel, 16, 3);
  TVXBitmap rgb;
  ASSERT_TRUE(rgb.Allocate(16, 3, vx24RGB));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 16; ++x)
      rgb.SetPixels_vx24RGB(x, y, bilevel.GetPixels_vx1g(x, y) ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  // The image holds only pure black and pure white, so the two files can be compared byte for
  // byte. With tones in between, the result would depend on the dither pattern.
  rgb.SetDefaultDitherMethod(vxOrdered);
  TIOParams params(nullptr);
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  TMemoryStream fromRGB;
  TMemoryStream fromBilevel;
  ASSERT_TRUE(writePXM(rgb, params, fromRGB));
  ASSERT_TRUE(writePXM(bilevel, params, fromBilevel));
  EXPECT_EQ(textOf(fromRGB), textOf(fromBilevel));
  EXPECT_EQ(rgb.PixelFormat(), vx24RGB);
}

// ---- cross-checks with ImageMagick ----

class PnmImageMagick : public CodecTest {
protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on src.ppm
  // and gray.pgm being there.
  void SetUp() override {
    CodecTest::SetUp();
    // 13 x 7: red across, green down, a blue pattern; the gray and bilevel
    // versions are made from it at 8 bits, so 16-bit files hold v x 257.
    ASSERT_TRUE(runImageMagick({"-size", "13x7", "xc:black", "-channel", "R", "-fx", "i/(w-1)", "-channel", "G",
                                "-fx", "j/(h-1)", "-channel", "B", "-fx", "((i*7+j*3)%11)/10", "+channel", "-depth",
                                "8", path("src.ppm")}));
    ASSERT_TRUE(runImageMagick({path("src.ppm"), "-colorspace", "gray", "-depth", "8", path("gray.pgm")}));
  }
};

TEST_F(PnmImageMagick, OurReaderDecodesEveryFormItWrites) {
  struct Case {
    const char* File;
    const char* Source;
    std::vector<std::string> Options;
    const char* Magic;
  };
  // The option "-compress none" selects the plain text forms, and the threshold leaves only black
  // and white for the bilevel ones.
  const Case cases[] = {
      {"p1.pbm", "gray.pgm", {"-threshold", "50%", "-compress", "none"}, "P1"},
      {"p2.pgm", "gray.pgm", {"-compress", "none"}, "P2"},
      {"p3.ppm", "src.ppm", {"-compress", "none"}, "P3"},
      {"p4.pbm", "gray.pgm", {"-threshold", "50%"}, "P4"},
      {"p5.pgm", "gray.pgm", {}, "P5"},
      {"p6.ppm", "src.ppm", {}, "P6"},
      {"p2-16.pgm", "gray.pgm", {"-depth", "16", "-compress", "none"}, "P2"},
      {"p3-16.ppm", "src.ppm", {"-depth", "16", "-compress", "none"}, "P3"},
      {"p5-16.pgm", "gray.pgm", {"-depth", "16"}, "P5"},
      {"p6-16.ppm", "src.ppm", {"-depth", "16"}, "P6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    std::vector<std::string> args{path(c.Source)};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(path(c.File));
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(path(c.File));
    // Makes sure ImageMagick really chose the intended form; otherwise a case could pass while
    // exercising a different branch of the reader.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.Magic);
    const ReferenceImage reference = decodeWithImageMagick(path(c.File));
    // One reference serves both modes. The 16-bit files hold doubled bytes such as 0x5555, so the
    // default reduction to the high byte, 0x55, loses nothing.
    for (const bool native : {false, true}) {
      TVXBitmap bitmap;
      TIOParams params(nullptr);
      params.NativePixelFormat = native;
      ASSERT_TRUE(readPXM(bytes, bitmap, params));
      EXPECT_TRUE(samePixels(bitmap, reference)) << "native " << native;
    }
  }
}

TEST_F(PnmImageMagick, ImageMagickDecodesWhatWeWrite) {
  TVXBitmap rgb;
  TIOParams readParams(nullptr);
  ASSERT_TRUE(readPXM(readFile(path("src.ppm")), rgb, readParams));
  ASSERT_TRUE(runImageMagick({path("src.ppm"), "-depth", "16", path("deep.ppm")}));
  TVXBitmap deep;
  // Set only after src.ppm has been read. From here on 16-bit files stay at vx48RGB, which the
  // last case below needs as its source.
  readParams.NativePixelFormat = true;
  ASSERT_TRUE(readPXM(readFile(path("deep.ppm")), deep, readParams));
  ASSERT_EQ(deep.PixelFormat(), vx48RGB);
  ASSERT_TRUE(runImageMagick({path("gray.pgm"), "-threshold", "50%", path("bilevel.pbm")}));
  TVXBitmap bilevel;
  ASSERT_TRUE(readPXM(readFile(path("bilevel.pbm")), bilevel, readParams));
  ASSERT_EQ(bilevel.PixelFormat(), vx1g);

  struct Case {
    const char* File;
    TVXBitmap* Bitmap;
    int32_t Bits;
    int32_t Samples;
  };
  const Case cases[] = {
      {"ours-p4.pbm", &bilevel, 1, 1},
      {"ours-p5.pgm", &rgb, 8, 1},
      {"ours-p6.ppm", &rgb, 8, 3},
      {"ours-p6-16.ppm", &rgb, 16, 3},
      {"ours-p6-48.ppm", &deep, 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    TIOParams params(nullptr);
    params.BitsPerSample = c.Bits;
    params.SamplesPerPixel = c.Samples;
    // With comments in every header, the decode below also proves that another program accepts the
    // way they are laid out.
    params.PXM_Comments()->Add("written by the codec test");
    params.PXM_Comments()->Add("second line");
    TMemoryStream stream;
    ASSERT_TRUE(writePXM(*c.Bitmap, params, stream));
    stream.SaveToFile(path(c.File));
    const ReferenceImage reference = decodeWithImageMagick(path(c.File));
    // The written file is gray while the source bitmap is in colour, so the two can't be compared
    // directly; the file is read back instead.
    if (c.Bits == 8 && c.Samples == 1) {
      // Gray from colour: what we wrote is what our reader gives back.
      TVXBitmap back;
      TIOParams backParams(nullptr);
      ASSERT_TRUE(readPXM(readFile(path(c.File)), back, backParams));
      EXPECT_TRUE(samePixels(back, reference));
      // Guards against a flat result that would match its own reference: the source is black at
      // (0, 0), while red and green are both full at (12, 6).
      EXPECT_NE(back.GetPixels(0, 0), back.GetPixels(12, 6));
    } else {
      EXPECT_TRUE(samePixels(*c.Bitmap, reference));
    }
  }
}

// ---- WBMP ----

class Wbmp : public CodecTest {};

TEST_F(Wbmp, MultiByteIntegers) {
  struct Case {
    std::vector<uint8_t> Bytes;
    int32_t Expected;
  };
  // Each byte carries seven bits, high group first, and a set top bit means another byte follows:
  // 0x82 0x2c is 2 * 128 + 44 = 300. At most four bytes are accepted, so the largest value is 2^28
  // - 1; the five-byte case would be 2^28, one more. Input that ends before the closing byte gives
  // -1, which can't be mistaken for a size.
  const Case cases[] = {
      {{0x81, 0x00}, 128},
      {{0x00}, 0},
      {{0x7f, 0x05}, 127},
      {{0x82, 0x2c}, 300},
      {{0xff, 0xff, 0xff, 0x7f}, (1 << 28) - 1},
      {{}, -1},
      {{0x81}, -1},
      {{0x81, 0x80, 0x80, 0x80, 0x00}, -1},
  };
  for (const Case& c : cases) {
    TBytesStream stream(c.Bytes);
    EXPECT_EQ(VXWBMPReadMultiByteInt(&stream), c.Expected) << c.Bytes.size();
  }
}

TEST_F(Wbmp, ReadsRowsStraightIntoABilevelImage) {
  // The header is type 0, fixed header 0, width 10 and height 2. Each row takes two bytes with six
  // bits of padding: 0xc0 0x40 is 11000000 01. A set bit is white, as in vx1g, so unlike P4
  // nothing is inverted.
  const std::string file = std::string("\x00\x00\x0a\x02", 4) + "\xc0\x40\x01\x80";
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  // The preview runs first on the same bitmap, so the emptiness check below shows that only the
  // parameters were filled.
  ASSERT_TRUE(readWBMP(bytesOf(file), bitmap, params, true));
  EXPECT_EQ(params.Width, 10);
  EXPECT_EQ(params.OriginalHeight, 2);
  EXPECT_EQ(params.BitsPerSample, 1);
  EXPECT_EQ(params.ImageCount(), 1);
  EXPECT_TRUE(bitmap.IsEmpty());
  ASSERT_TRUE(readWBMP(bytesOf(file), bitmap, params));
  ASSERT_EQ(bitmap.PixelFormat(), vx1g);
  const char* rows[] = {"1100000001", "0000000110"};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(bitmap.GetPixels_vx1g(x, y), rows[y][x] == '1') << x << "," << y;
}

TEST_F(Wbmp, HostileAndTruncatedInputAborts) {
  // The type and fixed header cases carry a complete 8 x 1 raster, so only the wrong byte can
  // cause the abort. "Last row missing" has two of the four bytes that 10 x 2 needs, and the
  // overlong width uses five bytes.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"type 1", std::string("\x01\x00\x08\x01\xff", 5)},
      {"fixed header 1", std::string("\x00\x01\x08\x01\xff", 5)},
      {"zero width", std::string("\x00\x00\x00\x01\xff", 5)},
      {"header cut short", std::string("\x00\x00\x88", 3)},
      {"overlong size", std::string("\x00\x00\x81\x80\x80\x80\x00\x01", 8)},
      {"size beyond the data", std::string("\x00\x00\xff\xff\xff\x7f\xff\xff\xff\x7f\x00\x00", 12)},
      {"last row missing", std::string("\x00\x00\x0a\x02\xff\xff", 6)},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    TVXBitmap bitmap;
    TIOParams params(nullptr);
    EXPECT_FALSE(readWBMP(bytesOf(file), bitmap, params));
    EXPECT_TRUE(bitmap.IsEmpty());
  }
}

TEST_F(Wbmp, WritesTheTrueSizeOfWideImages) {
  TVXBitmap bitmap;
  drawFramedBilevel(bitmap, 300, 20);
  TMemoryStream stream;
  ASSERT_TRUE(writeWBMP(bitmap, stream));
  const std::string bytes = textOf(stream);
  // 300 pixels round up to 38 bytes a row. The header is 5 bytes: two zeros, two for the width
  // (0x82 0x2c) and one for the height, 20. A width squeezed into one byte would come out as 44.
  ASSERT_EQ(bytes.size(), 5u + 38u * 20u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x00\x00\x82\x2c\x14", 5));
  stream.SaveToFile(path("wide.wbmp"));
  EXPECT_TRUE(samePixels(bitmap, decodeWithImageMagick(path("wide.wbmp"))));

  TVXBitmap back;
  TIOParams params(nullptr);
  ASSERT_TRUE(readWBMP(bytesOf(bytes), back, params));
  EXPECT_TRUE(samePixels(back, decodeWithImageMagick(path("wide.wbmp"))));
}

TEST_F(Wbmp, ConvertsOtherFormatsInACopyAndReportsShortWrites) {
  TVXBitmap bilevel;
  // At 13 pixels each row has two bytes with three bits of padding, so row alignment is tested
  // along with the conversion.
  drawFramedBilevel(bilevel, 13, 5);
  TVXBitmap rgb;
  ASSERT_TRUE(rgb.Allocate(13, 5, vx24RGB));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x)
      rgb.SetPixels_vx24RGB(x, y, bilevel.GetPixels_vx1g(x, y) ? TRGB{255, 255, 255} : TRGB{0, 0, 0});
  rgb.SetDefaultDitherMethod(vxOrdered);
  TMemoryStream stream;
  ASSERT_TRUE(writeWBMP(rgb, stream));
  EXPECT_EQ(rgb.PixelFormat(), vx24RGB);
  TVXBitmap back;
  TIOParams params(nullptr);
  ASSERT_TRUE(readWBMP(bytesOf(textOf(stream)), back, params));
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(back.GetPixels_vx1g(x, y), bilevel.GetPixels_vx1g(x, y));

  // The file would be 14 bytes, 4 of header and 2 for each of 5 rows. A limit of 3 cuts the
  // header; 8 leaves room for two rows.
  for (const int64_t limit : {int64_t{3}, int64_t{8}}) {
    ShortStream shortStream(limit);
    EXPECT_FALSE(writeWBMP(bilevel, shortStream)) << limit;
  }
  TVXBitmap empty;
  EXPECT_FALSE(writeWBMP(empty, stream));
}

TEST_F(Wbmp, ReadsWhatImageMagickWrites) {
  const std::string file = path("im.wbmp");
  // The width of 300 needs a two-byte size, and the "wbmp:" prefix fixes the output format. The
  // slanted line gives rows that differ, so a row offset error would show.
  ASSERT_TRUE(runImageMagick({"-size", "300x9", "xc:white", "+antialias", "-fill", "black", "-draw",
                              "rectangle 10,2 280,5", "-draw", "line 0,0 299,8", "-threshold", "50%", "wbmp:" + file}));
  TVXBitmap bitmap;
  TIOParams params(nullptr);
  ASSERT_TRUE(readWBMP(readFile(file), bitmap, params));
  EXPECT_EQ(bitmap.Width(), 300);
  EXPECT_TRUE(samePixels(bitmap, decodeWithImageMagick(file)));
}

// Every prefix of a valid file of each form is read without a fault; a
// file cut short fails (binary forms at any cut, plain forms at least when
// half of it is gone).
TEST_F(PnmImageMagick, EveryTruncationFailsCleanly) {
  const std::pair<const char*, std::vector<std::string>> forms[] = {
      {"t1.pbm", {path("gray.pgm"), "-threshold", "50%", "-compress", "none"}},
      {"t2.pgm", {path("gray.pgm"), "-compress", "none"}},
      {"t3.ppm", {path("src.ppm"), "-depth", "16", "-compress", "none"}},
      {"t4.pbm", {path("gray.pgm"), "-threshold", "50%"}},
      {"t5.pgm", {path("gray.pgm"), "-depth", "16"}},
      {"t6.ppm", {path("src.ppm")}},
      {"t.wbmp", {path("gray.pgm"), "-threshold", "50%"}},
  };
  for (const auto& [name, options] : forms) {
    SCOPED_TRACE(name);
    std::vector<std::string> args = options;
    args.push_back(path(name));
    ASSERT_TRUE(runImageMagick(args));
    const std::vector<uint8_t> bytes = readFile(path(name));
    const bool wbmp = std::string(name).find("wbmp") != std::string::npos;
    // In the names t1 to t6 the second character is the digit of the form, and P4 to P6 are the
    // binary ones. "t.wbmp" has a dot there, so the wbmp test has to decide for it.
    const bool binary = wbmp || name[1] >= '4';
    // In a plain form a late cut can leave a valid file: a last sample 12 cut to 1 is still a
    // sample, and losing only the final line break changes nothing. That is why failure is
    // demanded only up to half the length there, while binary forms must fail at any cut. Each
    // prefix gets its own bitmap and parameters.
    EXPECT_TRUE(everyTruncationFails(
        bytes,
        [wbmp](const Bytes& Prefix) {
          TVXBitmap bitmap;
          TIOParams params(nullptr);
          return wbmp ? readWBMP(Prefix, bitmap, params) : readPXM(Prefix, bitmap, params);
        },
        binary ? bytes.size() : bytes.size() / 2));
  }
}

}  // namespace
}  // namespace varnexa::testing
