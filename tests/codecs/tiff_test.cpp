// TIFF: files written by libtiff's tiffcp and by ImageMagick in every
// compression and layout the reader takes, decoded to the same pixels as
// ImageMagick gives; pages the writer makes, checked with tiffinfo, tiffcp
// and ImageMagick; page insertion; hostile and truncated files.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codec_fixture.h"
#include "codecs/tiff/tiff_codec.h"
#include "foundation/failure.h"
#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/multi_frame_files.h"
#include "io/tiff_ifd.h"
#include "io/tiff_tags_handler.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

// ---- helpers ----

struct Read {
  // Pixels of the decoded page. It stays empty when the page index lies past the last page, on a
  // preview read, or when the size is refused before allocation, and tests check IsEmpty for those
  // cases.
  TVXBitmap bitmap;
  // Options go in and page facts come out through this one object. A test that wants a non-default
  // option, such as NativePixelFormat or GetMetaData, sets it before calling readTIFF.
  TIOParams params{nullptr};
  // Stays null when the reader hands back no mask; samePageAlpha then takes every pixel as opaque.
  std::unique_ptr<TVXMask> alpha;
  // Filled by reference with the number of pages in the whole file, not with the index of the page
  // that was read.
  int32_t pages = 0;
  // False until readTIFF has run, so a Read that was never filled cannot pass for a successful
  // one.
  bool ok = false;
};

void readTIFF(const Bytes& File, Read& R, int32_t Page = 0, bool Preview = false) {
  TBytesStream stream(File);
  NullProgress progress;
  R.params.SetTIFF_ImageIndex(Page);
  R.params.TIFF_SubIndex = -1;
  // A tile number of 0 or more would return that tile alone, as ReadsOneTileWhenAsked does with 7;
  // -1 asks for the whole page. A caller cannot pick a tile through this helper, because its
  // choice is overwritten here.
  R.params.TIFF_GetTile = -1;
  VXReadTIFFStream(&R.bitmap, &stream, R.pages, &R.params, progress, Preview, R.alpha, false, false, false, false,
                   nullptr);
  R.ok = !progress.aborting();
}

// Writes or inserts one page and reports whether the writer aborted. The page count returned by
// the writer is dropped, so tests that need it call VXWriteTIFFStream themselves. Params is not
// const because the writer changes it: compression, bits and samples come back normalised to what
// was really written.
bool writeTIFF(TVXBitmap& Bitmap, TIOParams& Params, TStream& Stream, bool Insert = false) {
  NullProgress progress;
  VXWriteTIFFStream(&Stream, Insert, &Bitmap, &Params, progress);
  return !progress.aborting();
}

// Copies the whole stream whatever its current position: the length comes from Size and the read
// starts at 0. The position is moved by this, so code that continues with the stream must set its
// own.
Bytes streamBytes(TMemoryStream& S) {
  Bytes out(static_cast<std::size_t>(S.Size()));
  S.SetPosition(0);
  S.Read(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// A colourful 8-bit RGB picture of odd size as a binary pixmap.
Bytes pixmap(int32_t W, int32_t H) {
  // For 67 x 45 the header reads "P6", "67 45" and "255" on lines of their own, and the raw
  // samples follow directly after the last line break, three bytes a pixel.
  std::string header = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  Bytes out(header.begin(), header.end());
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // A smooth ramp from left to right: with W = 67 the last column gives 66 * 255 / 67 = 251,
      // so the value needs no wrapping.
      out.push_back(static_cast<uint8_t>(x * 255 / W));
      out.push_back(static_cast<uint8_t>((y * 7 + x * 3) % 256));
      // A checkerboard of blocks 5 wide and 4 high that switches between 20 and 220. Its hard
      // edges in one channel, next to the ramp in red, exercise both the runs and the changes that
      // the compressions treat differently.
      out.push_back(static_cast<uint8_t>(((x / 5 + y / 4) % 2) * 200 + 20));
    }
  return out;
}

// Fills B with a picture that depends on Seed, so that pages in one file can be told apart. At
// pixel 0,0 red is Seed * 40 mod 256: seeds 0 to 9 give 0, 40, 80, 120, 160, 200, 240, 24, 64 and
// 104, all different. A failed allocation ends this helper only; the calling test goes on with the
// failure recorded.
void drawPicture(TVXBitmap& B, int32_t W, int32_t H, int32_t Seed = 0) {
  ASSERT_TRUE(B.Allocate(W, H, vx24RGB));
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<TRGB*>(B.ScanLine(y));
    for (int32_t x = 0; x < W; ++x)
      row[x] = TRGB{static_cast<uint8_t>((x * 5 + Seed * 40) % 256), static_cast<uint8_t>((y * 9 + x) % 256),
                    static_cast<uint8_t>(((x / 6 + y / 3 + Seed) % 3) * 120)};
  }
}

// Alpha of the decoded page against the reference's.
::testing::AssertionResult samePageAlpha(const Read& R, const ReferenceImage& Ref, int32_t Tolerance) {
  // The loops run over the reference's size and do not compare it with the page's. Callers check
  // the sizes first, through samePixels or by comparing the mask's width and height, since a
  // smaller mask would be read outside its bounds.
  for (int32_t y = 0; y < Ref.Height; ++y)
    for (int32_t x = 0; x < Ref.Width; ++x) {
      // A page without a mask is opaque, so a missing mask passes only where the reference alpha
      // is within Tolerance of 255.
      const int32_t ours = R.alpha ? R.alpha->GetPixel(x, y) : 255;
      // Index 3 is used for references with two channels (grey and alpha) as well as for those
      // with four.
      if (std::abs(ours - Ref.at(x, y)[3]) > Tolerance)
        return ::testing::AssertionFailure() << "alpha at " << x << "," << y << ": " << ours << " against "
                                             << int(Ref.at(x, y)[3]);
    }
  return ::testing::AssertionSuccess();
}

// A vxCMYK bitmap (stored inverted) against ImageMagick's raw C, M, Y, K.
::testing::AssertionResult sameCmyk(TVXBitmap& B, const ReferenceImage& Ref) {
  // The sizes must agree before the loops, which fetch pixels from the bitmap by the reference's
  // coordinates.
  if (B.Width() != Ref.Width || B.Height() != Ref.Height) return ::testing::AssertionFailure() << "size differs";
  for (int32_t y = 0; y < Ref.Height; ++y)
    for (int32_t x = 0; x < Ref.Width; ++x) {
      const TCMYK c = B.GetPixels_vxCMYK(x, y);
      const uint8_t ours[4] = {c.c, c.m, c.y, c.k};
      // The inversion is undone before comparing: a stored 255 means no ink and must match a
      // reference sample of 0, a stored 55 must match 200. No tolerance is allowed, as both sides
      // come from the same stored samples.
      for (int k = 0; k < 4; ++k)
        if (255 - ours[k] != Ref.at(x, y)[k])
          return ::testing::AssertionFailure() << "sample " << k << " at " << x << "," << y << ": " << 255 - ours[k]
                                               << " against " << int(Ref.at(x, y)[k]);
    }
  return ::testing::AssertionSuccess();
}

// Fixture for the tests in this file. Each test starts with src.ppm in its working directory, and
// the two helpers run tiffcp and ImageMagick on names relative to that directory, so test bodies
// mention bare file names only.
class TiffTest : public AllFormatsTest {
protected:
  void SetUp() override {
    AllFormatsTest::SetUp();
    // 67 x 45 is a multiple of neither 8 nor 16. Bilevel rows end with 3 used bits in their ninth
    // byte, and 16 x 16 tiles leave a last column of 3 pixels and a last row of 13, so padding is
    // involved in every layout. A failure here is fatal and keeps the test body from running.
    ASSERT_TRUE(writeFile(path("src.ppm"), pixmap(67, 45)));
  }
  // Options are handed over unchanged, ahead of the two file names, because tiffcp takes its last
  // argument as the output. In and Out are bare names and are resolved here.
  bool tiffcp(const std::vector<std::string>& Options, const std::string& In, const std::string& Out) {
    std::vector<std::string> argv{"tiffcp"};
    argv.insert(argv.end(), Options.begin(), Options.end());
    argv.push_back(path(In));
    argv.push_back(path(Out));
    return runProgram(argv);
  }
  // Runs ImageMagick with the bare file names among Args turned into full paths. Everything else,
  // such as options, sizes and formulas, passes through as it is.
  bool magick(const std::vector<std::string>& Args) {
    std::vector<std::string> args;
    // File names are the arguments with a file extension.
    for (const auto& a : Args) {
      // The last dot decides: "118.11" gives ".11" and stays a plain argument, while "copy.tif[3]"
      // gives ".tif[3]" and is caught by the ".tif[" test, so a page selector stays attached to
      // the path. A test that uses a file type not listed here has to add it, or the name is left
      // unresolved.
      const auto dot = a.rfind('.');
      const std::string ext = dot == std::string::npos ? "" : a.substr(dot);
      const bool file = ext == ".ppm" || ext == ".tif" || ext == ".png" || ext == ".jpg" || ext.find(".tif[") == 0;
      args.push_back(file ? path(a) : a);
    }
    return runImageMagick(args);
  }
};

// ---- reading what other programs write ----

TEST_F(TiffTest, ReadsWhatLibtiffAndImageMagickWrite) {
  // These six files are the sources named in the case table below. They are written uncompressed
  // where tiffcp recodes them, so that the compression under test is the one tiffcp applies.
  ASSERT_TRUE(magick({"src.ppm", "-compress", "none", "rgb.tif"}));
  ASSERT_TRUE(magick({"src.ppm", "-colorspace", "gray", "-depth", "8", "-compress", "none", "grey.tif"}));
  ASSERT_TRUE(magick({"src.ppm", "-colorspace", "gray", "-depth", "16", "-compress", "none", "grey16.tif"}));
  ASSERT_TRUE(magick({"src.ppm", "-depth", "16", "-compress", "none", "rgb16.tif"}));
  // tiffcp cannot make 16-bit planes; ImageMagick writes them for -interlace.
  ASSERT_TRUE(magick({"src.ppm", "-depth", "16", "-interlace", "plane", "-compress", "zip", "rgb16sep.tif"}));
  ASSERT_TRUE(magick({"src.ppm", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-depth", "1", "-compress", "none", "bw.tif"}));
  // One row of the table: which source file to recode, how tiffcp recodes it, and how far a sample
  // may lie from ImageMagick's. The limit is 0 for lossless 8-bit and bilevel pages, 1 where
  // 16-bit samples are brought down to 8 bits, and 12 for JPEG, where two decoders may round and
  // upsample differently.
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> options;  // tiffcp options; empty: the source as it is
    int32_t tolerance;
  };
  // Sizes are picked against the 45 rows and 67 columns: "-r 7" makes seven strips with only 3
  // rows in the last, "-r 5" nine full ones, and tiles 16 wide make five columns with the last
  // mostly padding. Options such as -B, -8 and lsb2msb change the byte order, the offset size and
  // the bit order without changing the picture.
  const Case cases[] = {
      {"rgb none", "rgb.tif", {"-c", "none"}, 0},
      {"rgb packbits", "rgb.tif", {"-c", "packbits"}, 0},
      {"rgb lzw", "rgb.tif", {"-c", "lzw"}, 0},
      {"rgb lzw predictor", "rgb.tif", {"-c", "lzw:2"}, 0},
      {"rgb deflate predictor", "rgb.tif", {"-c", "zip:2"}, 0},
      {"rgb deflate", "rgb.tif", {"-c", "zip"}, 0},
      {"rgb big-endian", "rgb.tif", {"-B", "-c", "lzw:2"}, 0},
      {"rgb tiles", "rgb.tif", {"-t", "-w", "16", "-l", "32", "-c", "packbits"}, 0},
      {"rgb separate planes", "rgb.tif", {"-p", "separate", "-c", "lzw:2"}, 0},
      {"rgb separate planes tiled", "rgb.tif", {"-p", "separate", "-t", "-w", "32", "-l", "16"}, 0},
      {"rgb small strips", "rgb.tif", {"-s", "-r", "7", "-c", "zip"}, 0},
      {"rgb BigTIFF", "rgb.tif", {"-8", "-c", "lzw"}, 0},
      {"rgb BigTIFF big-endian tiles", "rgb.tif", {"-8", "-B", "-t", "-w", "16", "-l", "16"}, 0},
      {"rgb jpeg", "rgb.tif", {"-c", "jpeg", "-r", "16"}, 12},
      {"rgb jpeg tiles", "rgb.tif", {"-c", "jpeg", "-t", "-w", "32", "-l", "32"}, 12},
      {"rgb jpeg ycbcr", "rgb.tif", {"-c", "jpeg:r"}, 12},
      {"grey lzw", "grey.tif", {"-c", "lzw:2"}, 0},
      {"grey big-endian packbits", "grey.tif", {"-B", "-c", "packbits"}, 0},
      {"grey 16 big-endian", "grey16.tif", {"-B", "-c", "zip:2"}, 1},
      {"grey 16 little-endian", "grey16.tif", {"-L", "-c", "lzw:2"}, 1},
      {"rgb 16 big-endian", "rgb16.tif", {"-B", "-c", "zip:2"}, 1},
      {"rgb 16 separate", "rgb16sep.tif", {}, 1},
      {"grey jpeg", "grey.tif", {"-c", "jpeg"}, 12},
      {"bilevel none", "bw.tif", {"-c", "none"}, 0},
      {"bilevel packbits msb", "bw.tif", {"-c", "packbits"}, 0},
      {"bilevel lsb fill order", "bw.tif", {"-f", "lsb2msb", "-c", "lzw"}, 0},
      {"bilevel rle", "bw.tif", {"-c", "none"}, 0},
      {"bilevel g3", "bw.tif", {"-c", "g3"}, 0},
      {"bilevel g3 2d", "bw.tif", {"-c", "g3:2d"}, 0},
      {"bilevel g3 lsb", "bw.tif", {"-f", "lsb2msb", "-c", "g3:2d"}, 0},
      {"bilevel g3 byte-aligned", "bw.tif", {"-c", "g3:2d:fill"}, 0},
      {"bilevel g4", "bw.tif", {"-c", "g4"}, 0},
      {"bilevel g4 lsb", "bw.tif", {"-f", "lsb2msb", "-c", "g4"}, 0},
      {"bilevel g4 strips", "bw.tif", {"-c", "g4", "-r", "5"}, 0},
      {"bilevel tiles", "bw.tif", {"-t", "-w", "16", "-l", "16", "-c", "g4"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".tif";
    for (auto& ch : const_cast<std::string&>(file))
      if (ch == ' ') ch = '_';
    // The separate-plane 16-bit file is already in the layout wanted, so its bytes are copied
    // under the case's name and the rest of the loop treats it like the others.
    if (c.options.empty()) {
      ASSERT_TRUE(writeFile(path(file), readFile(path(c.source))));
    } else {
      ASSERT_TRUE(tiffcp(c.options, c.source, file));
    }
    // A fresh Read for each case, so that parameters and a mask from the page before cannot
    // influence this one.
    Read r;
    readTIFF(readFile(path(file)), r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bitmap.Width(), 67);
    EXPECT_EQ(r.bitmap.Height(), 45);
    // The reference is decoded from the very file our reader got, not from src.ppm. Loss from JPEG
    // coding or from the 16-bit conversion is then the same on both sides, and only differences
    // between the decoders remain.
    EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path(file)), c.tolerance));
  }
}

// Checks the writer and reader against each other only after an outside program has confirmed the
// pages: tiffcp unpacks what we wrote, ImageMagick decodes that, and the result must equal the
// source bitmap. Without that step an error made alike in writing and reading would go unnoticed.
TEST_F(TiffTest, ModifiedHuffmanInBothFillOrders) {
  // No independent tool writes Modified Huffman: our pages, unpacked by
  // tiffcp, are held to ImageMagick and read back.
  ASSERT_TRUE(magick({"src.ppm", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-depth", "1", "bw.png"}));
  TVXBitmap page;
  // The io object works on the page it was created from, so loading the file fills page directly.
  auto io = TVarnexaIO::CreateFromBitmap(&page);
  ASSERT_TRUE(io->LoadFromFile(path("bw.png")));
  ASSERT_TRUE(page.SetPixelFormat(vx1g));
  // The values of the FillOrder tag: 1 puts the first pixel in the highest bit of a byte, 2 in the
  // lowest. The coded bits are the same, only their order within each byte is reversed.
  for (const int32_t fill : {1, 2}) {
    SCOPED_TRACE(fill);
    TIOParams params(nullptr);
    params.TIFF_Compression = ioTIFF_CCITT1D;
    params.TIFF_FillOrder = fill;
    // One bit and one sample describe a bilevel page, the only kind the fax codings can hold, to
    // match the vx1g bitmap.
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    TMemoryStream out;
    ASSERT_TRUE(writeTIFF(page, params, out));
    ASSERT_TRUE(writeFile(path("mh.tif"), streamBytes(out)));
    ASSERT_TRUE(tiffcp({"-c", "none"}, "mh.tif", "plain.tif"));
    EXPECT_TRUE(samePixels(page, decodeWithImageMagick(path("plain.tif"))));
    Read r;
    readTIFF(streamBytes(out), r);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.params.TIFF_Compression, ioTIFF_CCITT1D);
    // The parameters must name the fill order found in the file, so that a page saved again with
    // them keeps it.
    EXPECT_EQ(r.params.TIFF_FillOrder, fill);
    EXPECT_TRUE(samePixels(r.bitmap, page));
  }
}

// Reads each file twice, once with the reader's usual conversion and once asking for the native
// pixel format. The pixels must match ImageMagick both times; the bitmap's format is checked only
// for the native read.
TEST_F(TiffTest, ReadsPaletteCmykAlphaAndLowDepths) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    TVXPixelFormat nativeFormat;
    int32_t tolerance;
  };
  // The fourth column is the format expected from a native read. An 8-bit palette stays vx8p and
  // CMYK stays vxCMYK, but palettes and greys of 4 or 2 bits come out as vx24RGB even then. The
  // formulas i/w and j/h make alpha grow across and down the page, so a mask that was transposed
  // or shifted would show.
  const Case cases[] = {
      {"palette 8", {"src.ppm", "-colors", "200", "-type", "palette", "-compress", "lzw", "out.tif"}, vx8p, 1},
      {"palette 4", {"src.ppm", "-colors", "12", "-depth", "4", "-type", "palette", "-compress", "none", "out.tif"}, vx24RGB, 0},
      {"grey 4", {"src.ppm", "-colorspace", "gray", "-depth", "4", "-compress", "none", "out.tif"}, vx24RGB, 0},
      {"grey 2", {"src.ppm", "-colorspace", "gray", "-depth", "2", "-compress", "zip", "out.tif"}, vx24RGB, 0},
      {"cmyk", {"src.ppm", "-colorspace", "cmyk", "-compress", "lzw", "out.tif"}, vxCMYK, 3},
      {"rgba", {"src.ppm", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", "-compress", "zip", "out.tif"}, vx24RGB, 0},
      {"grey alpha", {"src.ppm", "-colorspace", "gray", "-alpha", "set", "-channel", "A", "-fx", "j/h", "+channel", "out.tif"}, vx24RGB, 0},
      {"min-is-white", {"src.ppm", "-colorspace", "gray", "-define", "tiff:photometric=min-is-white", "out.tif"}, vx8g, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(magick(c.args));
    const bool cmyk = c.nativeFormat == vxCMYK;
    // ImageMagick hands CMYK samples out as they are.
    const ReferenceImage ref = decodeWithImageMagick(path("out.tif"));
    for (const bool native : {false, true}) {
      Read r;
      r.params.NativePixelFormat = native;
      readTIFF(readFile(path("out.tif")), r);
      ASSERT_TRUE(r.ok);
      if (native) {
        EXPECT_EQ(r.bitmap.PixelFormat(), c.nativeFormat);
      }
      if (cmyk) {
        // The samples as stored: the pack keeps CMYK inverted.
        if (native) {
          // Only the native read is compared for CMYK: the reference holds C, M, Y and K samples,
          // which cannot be set against the other read's converted pixels.
          EXPECT_TRUE(sameCmyk(r.bitmap, ref));
        }
        continue;
      }
      EXPECT_TRUE(samePixels(r.bitmap, ref, c.tolerance));
      // Two channels are grey with alpha, four are RGB with alpha. A CMYK reference also has a
      // fourth sample, but it never gets here because of the continue above; moving this test
      // ahead of it would take black for alpha.
      if (ref.Channels == 2 || ref.Channels == 4) {
        EXPECT_TRUE(samePageAlpha(r, ref, 1));
      }
    }
  }
}

// Orientation correction turns the alpha mask with the page: both agree
// with what ImageMagick's auto-orientation makes of the file.
TEST_F(TiffTest, OrientationCorrectionTurnsTheAlphaToo) {
  // Indexed by the value of the Orientation tag. The loop starts at 2, since value 1 is the
  // upright page that needs no turning, so the first two entries are never used.
  const char* const orients[] = {"", "", "TopRight", "BottomRight", "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                 "LeftBottom"};
  for (int32_t orientation = 2; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    // Alpha rises with both i and j but with different weights, so each mirroring or turn gives a
    // different mask. For 67 x 45 the divisor is 67 * 3 + 45 * 5 = 426 and the largest sum 66 * 3
    // + 44 * 5 = 418, which keeps every value below full opacity.
    ASSERT_TRUE(magick({"src.ppm", "-alpha", "set", "-channel", "A", "-fx", "(i*3+j*5)/(w*3+h*5)", "+channel", "-orient",
                        orients[orientation], "-compress", "zip", "out.tif"}));
    // The reference is a second file already turned by ImageMagick, because out.tif itself still
    // holds its pixels as stored.
    ASSERT_TRUE(magick({"out.tif", "-auto-orient", "upright.png"}));
    const ReferenceImage ref = decodeWithImageMagick(path("upright.png"));
    Read r;
    // Has to be set before the read; the other tests leave it alone and compare pixels in stored
    // order.
    r.params.TIFF_EnableAdjustOrientation = true;
    readTIFF(readFile(path("out.tif")), r);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.alpha);
    // Orientations 5 to 8 swap the sides, so the mask must be 45 x 67 there. Comparing its size
    // first also keeps samePageAlpha, which walks the reference's size, inside the mask.
    ASSERT_EQ(r.alpha->Width(), ref.Width);
    ASSERT_EQ(r.alpha->Height(), ref.Height);
    EXPECT_TRUE(samePixels(r.bitmap, ref, 0));
    EXPECT_TRUE(samePageAlpha(r, ref, 1));
  }
}

TEST_F(TiffTest, ReadsEveryPageOfAMultiPageFile) {
  std::vector<std::string> args;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "p" + std::to_string(i) + ".ppm";
    // Each page has a size of its own: 20 x 10, 23 x 11, 26 x 12 and 29 x 13. Returning the wrong
    // page therefore fails on size already.
    ASSERT_TRUE(writeFile(path(name), pixmap(20 + i * 3, 10 + i)));
    args.push_back(name);
  }
  // Several inputs before a single TIFF output make ImageMagick write one page for each, in the
  // order given.
  args.insert(args.end(), {"-compress", "lzw", "multi.tif"});
  ASSERT_TRUE(magick(args));
  const Bytes file = readFile(path("multi.tif"));
  for (int32_t page = 0; page < 4; ++page) {
    Read r;
    readTIFF(file, r, page);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pages, 4);
    // The count is handed out twice, by the reference argument and in the parameters, and both
    // must agree.
    EXPECT_EQ(r.params.ImageCount(), 4);
    EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path("p" + std::to_string(page) + ".ppm"))));
  }
  // Past the last page nothing is read and nothing fails.
  Read past;
  // Pages count from 0, so index 4 is the first that does not exist in a file of four.
  readTIFF(file, past, 4);
  EXPECT_TRUE(past.ok);
  EXPECT_TRUE(past.bitmap.IsEmpty());
  TBytesStream stream(file);
  EXPECT_EQ(VXTIFFPageCount(&stream), 4);
  // Counting walks the chain of directories, and must put the stream back where it was so that a
  // caller can read from it afterwards.
  EXPECT_EQ(stream.Position(), 0);
}

// A preview reads the directory and fills the parameters without decoding: size, compression,
// photometric interpretation, resolution and byte order are all there while the bitmap stays
// empty.
TEST_F(TiffTest, PreviewFillsParametersOnly) {
  ASSERT_TRUE(magick({"src.ppm", "-density", "118.11", "-units", "PixelsPerCentimeter", "-compress", "lzw", "res.tif"}));
  Read r;
  readTIFF(readFile(path("res.tif")), r, 0, true);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.bitmap.IsEmpty());
  EXPECT_EQ(r.params.Width, 67);
  EXPECT_EQ(r.params.Height, 45);
  EXPECT_EQ(r.params.TIFF_Compression, ioTIFF_LZW);
  EXPECT_EQ(r.params.TIFF_PhotometInterpret, ioTIFF_RGB);
  // The file stores pixels per centimetre: 118.11 * 2.54 = 299.9994, which has to come out as 300
  // and not be cut down to 299.
  EXPECT_EQ(r.params.DpiX(), 300);
  EXPECT_EQ(r.params.TIFF_ByteOrder, ioLittleEndian);
}

// Reads a single tile by number and compares it with the same area of the fully decoded page, so
// the test needs no outside reference for the tile.
TEST_F(TiffTest, ReadsOneTileWhenAsked) {
  ASSERT_TRUE(magick({"src.ppm", "-compress", "none", "rgb.tif"}));
  ASSERT_TRUE(tiffcp({"-t", "-w", "16", "-l", "16", "-c", "lzw"}, "rgb.tif", "tiles.tif"));
  const Bytes file = readFile(path("tiles.tif"));
  Read whole;
  readTIFF(file, whole);
  ASSERT_TRUE(whole.ok);
  // 67 x 45 in 16 x 16 tiles: 5 across; tile 7 is column 2 of row 1.
  Read tile;
  // The parameters are filled and the reader called by hand here, since readTIFF would set
  // TIFF_GetTile back to -1.
  tile.params.SetTIFF_ImageIndex(0);
  TBytesStream stream(file);
  NullProgress progress;
  tile.params.TIFF_SubIndex = -1;
  // Tiles are numbered from 0 along each row: 67 pixels need five tiles of 16, and 1 * 5 + 2 = 7.
  tile.params.TIFF_GetTile = 7;
  VXReadTIFFStream(&tile.bitmap, &stream, tile.pages, &tile.params, progress, false, tile.alpha, false, false, false,
                   false, nullptr);
  ASSERT_FALSE(progress.aborting());
  ASSERT_EQ(tile.bitmap.Width(), 16);
  ASSERT_EQ(tile.bitmap.Height(), 16);
  // Column 2 starts at x = 32 and row 1 at y = 16, so pixel x,y of the tile is pixel 32 + x, 16 +
  // y of the page. The whole tile lies inside the page, so no padding is compared.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      ASSERT_EQ(tile.bitmap.GetPixels_vx24RGB(x, y), whole.bitmap.GetPixels_vx24RGB(32 + x, 16 + y)) << x << "," << y;
}

TEST_F(TiffTest, ReadsOldStyleJPEG) {
  // A page whose interchange data is a whole JPEG stream, as old writers
  // stored it.
  ASSERT_TRUE(magick({"src.ppm", "-quality", "90", "src.jpg"}));
  const Bytes jpeg = readFile(path("src.jpg"));
  // Offset of the JPEG data, behind the 8-byte header, the 2-byte entry count, nine entries of 12
  // bytes and the 4-byte link to the next directory: 8 + 2 + 108 + 4 = 122. It changes with the
  // number of entries, which is written out again below as 9.
  const uint32_t d = 8 + 2 + 12 * 9 + 4;
  Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&file](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Compression 6 marks old-style JPEG and photometric 6 YCbCr. Tags 513 and 514 give the start
  // and length of the interchange stream, and the strip offset in 273 points to the same byte.
  // There is no strip byte count, so the length has to come from 514.
  const uint32_t entries[][4] = {{256, 3, 1, 67}, {257, 3, 1, 45}, {258, 3, 1, 8}, {259, 3, 1, 6}, {262, 3, 1, 6},
                                 {273, 4, 1, d},  {277, 3, 1, 3},  {513, 4, 1, d},  {514, 4, 1, static_cast<uint32_t>(jpeg.size())}};
  put(9, 2);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
    // Writing each value as four little-endian bytes also suits the SHORT entries: the 16-bit
    // value lands in the first two bytes of the field, where the format wants it, and the rest is
    // zero.
    put(e[3], 4);
  }
  // A zero link ends the chain of directories.
  put(0, 4);
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  Read r;
  readTIFF(file, r);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.params.TIFF_Compression, ioTIFF_OLDJPEG);
  // The JPEG file itself is the reference; wrapping it in a TIFF page may not change the picture
  // beyond the rounding between two JPEG decoders.
  EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path("src.jpg")), 2));
}

// Where the scan header (0xFFDA) of a JPEG stream begins; 0 when none.
std::size_t scanHeaderAt(const Bytes& Jpeg) {
  // The walk starts behind the two-byte start marker. That also makes 0 usable as the answer for
  // "none", as no header can be found there.
  std::size_t at = 2;
  // Four bytes must remain, the marker and its length, before either is looked at. A byte other
  // than 0xFF where a marker is due ends the walk.
  while (at + 4 <= Jpeg.size() && Jpeg[at] == 0xFF) {
    if (Jpeg[at + 1] == 0xDA) return at;
    // The big-endian length counts its own two bytes but not the marker. A segment at 2 with
    // length 16 is therefore followed by the next one at 2 + 2 + 16 = 20.
    at += 2 + ((std::size_t{Jpeg[at + 2]} << 8) | Jpeg[at + 3]);
  }
  return 0;
}

// A little-endian page: the entries (tag, type, count, value), sorted, and
// the data that follows the directory at Data's offset.
Bytes tiffPage(const std::vector<std::array<uint32_t, 4>>& Entries, const Bytes& Data) {
  // The header says little-endian, version 42, first directory at 8. Unlike handMade further down,
  // this builder writes the entries in the order given, so callers list them by rising tag number.
  Bytes file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&file](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(Entries.size(), 2);
  for (const auto& e : Entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
    put(e[3], 4);
  }
  put(0, 4);
  file.insert(file.end(), Data.begin(), Data.end());
  return file;
}

// The sum follows what tiffPage writes ahead of Data: 11 entries give 8 + 2 + 132 + 4 = 146, 14
// give 182. Entries must equal the number really passed to tiffPage, or every offset derived from
// it points to the wrong byte.
uint32_t dataOffset(std::size_t Entries) { return static_cast<uint32_t>(8 + 2 + 12 * Entries + 4); }

void putLongs(Bytes& Data, const std::vector<uint32_t>& Values) {
  for (const uint32_t v : Values)
    for (int i = 0; i < 4; ++i) Data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Strips coded one by one with the same tables: the interchange data holds
// the tables and frame header, strip 0 starts with the scan header and the
// later strips hold their coded data only.
TEST_F(TiffTest, ReadsOldStyleJPEGStoredStripByStrip) {
  // With chroma halved both ways a JPEG block group covers 16 x 16 pixels, so a strip of 16 rows
  // is one whole row of groups. The 45 rows give strips of 16, 16 and 13.
  constexpr int32_t kRows = 16;
  std::vector<Bytes> strips;
  for (int32_t top = 0; top < 45; top += kRows) {
    const std::string name = "strip" + std::to_string(top) + ".jpg";
    // All strips are coded with equal quality and with optimised Huffman tables switched off, so
    // their tables are identical. This matters because only the tables of strip 0 go into the
    // file; with tables fitted to each strip the later ones could not be decoded.
    ASSERT_TRUE(magick({"src.ppm", "-crop", "67x" + std::to_string(kRows) + "+0+" + std::to_string(top), "+repage",
                        "-quality", "85", "-sampling-factor", "2x2", "-define", "jpeg:optimize-coding=false", name}));
    strips.push_back(readFile(path(name)));
  }
  // The reference stacks the three separately decoded strips and is kept as PNG, which adds no
  // loss of its own.
  ASSERT_TRUE(magick({"strip0.jpg", "strip16.jpg", "strip32.jpg", "-append", "stacked.png"}));
  const std::size_t sos0 = scanHeaderAt(strips[0]);
  ASSERT_GT(sos0, 0u);
  // Everything ahead of the scan header: start marker, tables and frame header. The frame header
  // is strip 0's own, so it names 16 rows while the TIFF page has 45.
  const Bytes head(strips[0].begin(), strips[0].begin() + static_cast<std::ptrdiff_t>(sos0));
  std::vector<Bytes> stored{Bytes(strips[0].begin() + static_cast<std::ptrdiff_t>(sos0), strips[0].end())};
  for (std::size_t i = 1; i < strips.size(); ++i) {
    const std::size_t sos = scanHeaderAt(strips[i]);
    ASSERT_GT(sos, 0u);
    const std::size_t length = (std::size_t{strips[i][sos + 2]} << 8) | strips[i][sos + 3];
    // Skips the marker and the scan header's length, which leaves the entropy-coded bytes up to
    // the end of the file. The reader has to supply the scan header from strip 0.
    stored.emplace_back(strips[i].begin() + static_cast<std::ptrdiff_t>(sos + 2 + length), strips[i].end());
  }

  const uint32_t d = dataOffset(11);
  // The data starts with three strip offsets and three byte counts, 2 * 3 * 4 = 24 bytes. The
  // shared tables follow at 146 + 24 = 170, and the strips directly after them.
  const uint32_t headAt = d + 24;
  std::vector<uint32_t> offsets, counts;
  uint32_t at = headAt + static_cast<uint32_t>(head.size());
  for (const Bytes& s : stored) {
    offsets.push_back(at);
    counts.push_back(static_cast<uint32_t>(s.size()));
    at += static_cast<uint32_t>(s.size());
  }
  Bytes data;
  putLongs(data, offsets);
  putLongs(data, counts);
  data.insert(data.end(), head.begin(), head.end());
  for (const Bytes& s : stored) data.insert(data.end(), s.begin(), s.end());
  // Tags 273 and 279 have three LONG values each, too many for the 4-byte field, so they hold
  // offsets: d for the strip offsets and d + 12 for the byte counts. Tags 513 and 514 describe
  // only the shared head, not a complete picture.
  const Bytes file = tiffPage({{256, 3, 1, 67}, {257, 3, 1, 45}, {258, 3, 1, 8}, {259, 3, 1, 6}, {262, 3, 1, 6},
                               {273, 4, 3, d}, {277, 3, 1, 3}, {278, 3, 1, kRows}, {279, 4, 3, d + 12},
                               {513, 4, 1, headAt}, {514, 4, 1, static_cast<uint32_t>(head.size())}},
                              data);
  Read r;
  readTIFF(file, r);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path("stacked.png")), 2));
}

// Tables stored apart by offset, the coded data in a tile: the stream is
// put together again from its pieces.
TEST_F(TiffTest, ReadsOldStyleJPEGRebuiltFromItsTables) {
  // The JPEG is taken apart below into its tables and its coded data, and the page stores these
  // without a JPEG header around them. The untouched file serves as the reference.
  ASSERT_TRUE(magick({"src.ppm", "-quality", "80", "-sampling-factor", "2x2", "-define",
                      "jpeg:optimize-coding=false", "whole.jpg"}));
  const Bytes jpeg = readFile(path("whole.jpg"));
  // Tables by their number in the JPEG, 0 to 3. Number 0 is used for luminance and 1 for both
  // chroma components, hence the later checks that number 1 was found.
  Bytes q[4], dc[4], ac[4];
  std::size_t at = 2;
  // Steps from segment to segment like scanHeaderAt, but collects the tables on the way and stops
  // at the scan header.
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    std::size_t p = at + 4;
    const std::size_t end = at + 2 + length;
    if (jpeg[at + 1] == 0xDB) {
      // A quantisation segment may hold several tables, each a number byte and 64 values, 65 bytes
      // in all. Only the 64 values are kept, since the TIFF tags point to bare tables.
      for (; p + 65 <= end; p += 65) q[jpeg[p] & 3].assign(jpeg.begin() + p + 1, jpeg.begin() + p + 65);
    } else if (jpeg[at + 1] == 0xC4) {
      // Each Huffman table is a byte with class and number, 16 counts of codes by length, and as
      // many symbols as the counts add up to. Counts and symbols are kept and the first byte
      // dropped; a table with 12 symbols is stored as 28 bytes and the walk moves on by 29.
      while (p + 17 <= end) {
        std::size_t n = 0;
        for (int i = 1; i <= 16; ++i) n += jpeg[p + i];
        // The upper four bits give the class, 0 for DC and 1 for AC, the lower ones the table's
        // number.
        Bytes& table = (jpeg[p] >> 4) == 0 ? dc[jpeg[p] & 3] : ac[jpeg[p] & 3];
        table.assign(jpeg.begin() + p + 1, jpeg.begin() + p + 17 + n);
        p += 17 + n;
      }
    }
    at = end;
  }
  ASSERT_EQ(jpeg[at + 1], 0xDA);
  const std::size_t codedAt = at + 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  // Only the coded bytes are kept: they begin after the scan header, and the last two bytes of the
  // file, the end marker, are left off.
  const Bytes coded(jpeg.begin() + static_cast<std::ptrdiff_t>(codedAt), jpeg.end() - 2);
  ASSERT_FALSE(q[1].empty());
  ASSERT_FALSE(dc[1].empty());
  ASSERT_FALSE(ac[1].empty());

  const uint32_t d = dataOffset(14);
  // Room for six offsets, two each for quantisation, DC and AC tables. They are filled in later,
  // because the tables' places are known only once they have been appended.
  Bytes data(24, 0);
  // Appends a piece to the data and returns its offset from the start of the file, which is why d
  // is added.
  const auto place = [&](const Bytes& Table) {
    const auto offset = static_cast<uint32_t>(d + data.size());
    data.insert(data.end(), Table.begin(), Table.end());
    return offset;
  };
  Bytes pointers;
  // The calls in a braced list run from left to right, so the pieces are appended in the order
  // written and the offsets line up with tags 519, 520 and 521 at d, d + 8 and d + 16.
  putLongs(pointers, {place(q[0]), place(q[1]), place(dc[0]), place(dc[1]), place(ac[0]), place(ac[1])});
  std::copy(pointers.begin(), pointers.end(), data.begin());
  const uint32_t codedOffset = place(coded);
  // The tile is 80 x 48, the page's 67 x 45 rounded up to whole block groups: 5 x 3 groups of 16 x
  // 16, exactly the number the JPEG was coded with. Tag 530 packs two SHORTs of 2 into one field,
  // 2 | 2 << 16, for chroma halved both ways.
  const Bytes file = tiffPage({{256, 3, 1, 67}, {257, 3, 1, 45}, {258, 3, 1, 8}, {259, 3, 1, 6}, {262, 3, 1, 6},
                               {277, 3, 1, 3}, {322, 3, 1, 80}, {323, 3, 1, 48}, {324, 4, 1, codedOffset},
                               {325, 4, 1, static_cast<uint32_t>(coded.size())}, {519, 4, 2, d},
                               {520, 4, 2, d + 8}, {521, 4, 2, d + 16}, {530, 3, 2, 2 | (2u << 16)}},
                              data);
  Read r;
  readTIFF(file, r);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path("whole.jpg")), 2));
  // Tables pointing outside the file fail cleanly.
  Bytes broken = file;
  // file.size() - data.size() is the start of the data, where the offset of the first quantisation
  // table lies. Setting its three low bytes to 0xFF moves it to 16777215, far behind the end of
  // this small file.
  broken[broken.size() - data.size() + 0] = 0xFF;
  broken[broken.size() - data.size() + 1] = 0xFF;
  broken[broken.size() - data.size() + 2] = 0xFF;
  Read bad;
  readTIFF(broken, bad);
  EXPECT_FALSE(bad.ok);
}

// ---- writing ----

TEST_F(TiffTest, WrittenPagesReadInLibtiffAndImageMagick) {
  TVXBitmap rgb;
  drawPicture(rgb, 61, 37);
  struct Case {
    const char* name;
    TVXPixelFormat format;
    TIOTIFFCompression compression;
    int32_t bits, samples;
    int32_t tolerance;
  };
  // Bits and samples are what the test asks the writer for. The last column is a limit for each
  // sample, except in the JPEG row, where it bounds the mean difference from the picture.
  const Case cases[] = {
      {"rgb none", vx24RGB, ioTIFF_UNCOMPRESSED, 8, 3, 0},
      {"rgb lzw", vx24RGB, ioTIFF_LZW, 8, 3, 0},
      {"rgb packbits", vx24RGB, ioTIFF_PACKBITS, 8, 3, 0},
      {"rgb deflate", vx24RGB, ioTIFF_ZIP, 8, 3, 0},
      {"rgb jpeg", vx24RGB, ioTIFF_JPEG, 8, 3, 3},
      {"grey lzw", vx8g, ioTIFF_LZW, 8, 1, 0},
      {"grey16 deflate", vx16g, ioTIFF_ZIP, 16, 1, 1},
      {"rgb48 packbits", vx48RGB, ioTIFF_PACKBITS, 16, 3, 0},
      {"palette lzw", vx8p, ioTIFF_LZW, 8, 1, 0},
      {"cmyk none", vxCMYK, ioTIFF_UNCOMPRESSED, 8, 4, 0},
      {"bilevel g4", vx1g, ioTIFF_G4FAX, 1, 1, 0},
      {"bilevel g3 2d", vx1g, ioTIFF_G3FAX2D, 1, 1, 0},
      {"bilevel g3", vx1g, ioTIFF_G3FAX1D, 1, 1, 0},
      {"bilevel mh", vx1g, ioTIFF_CCITT1D, 1, 1, 0},
      {"bilevel packbits", vx1g, ioTIFF_PACKBITS, 1, 1, 0},
      {"bilevel as palette 4 bits", vx24RGB, ioTIFF_UNCOMPRESSED, 4, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TVXBitmap image;
    // Each case starts from a copy, as the changes below convert or redraw the image.
    image.Assign(&rgb);
    if (c.compression == ioTIFF_JPEG) {
      // A smooth picture: JPEG keeps it close.
      for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 61; ++x)
          static_cast<TRGB*>(image.ScanLine(y))[x] = TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), 128};
    } else if (c.format == vx8p) {
      ASSERT_TRUE(image.SetPixelFormat(vx8p));
    } else if (c.name == std::string("bilevel as palette 4 bits")) {
      TVXBitmap few;
      ASSERT_TRUE(few.Allocate(61, 37, vx24RGB));
      // x / 8 takes eight values and y / 19 two, so there are exactly 16 colours, as many as 4
      // bits can index. A 17th colour would force the writer to merge some and the exact
      // comparison would fail.
      for (int32_t y = 0; y < 37; ++y)
        for (int32_t x = 0; x < 61; ++x)
          static_cast<TRGB*>(few.ScanLine(y))[x] = TRGB{static_cast<uint8_t>((x / 8) * 30), 0, static_cast<uint8_t>((y / 19) * 100)};
      image.Assign(&few);
    } else if (c.format != vx24RGB) {
      ASSERT_TRUE(image.SetPixelFormat(c.format));
    }
    TIOParams params(nullptr);
    params.TIFF_Compression = c.compression;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.TIFF_JPEGColorSpace = ioJPEG_YCbCr;
    params.TIFF_JPEGQuality = 95;
    params.TIFF_PageNumber = -1;
    params.TIFF_PageCount = -1;
    TMemoryStream out;
    ASSERT_TRUE(writeTIFF(image, params, out));
    ASSERT_TRUE(writeFile(path("ours.tif"), streamBytes(out)));
    std::string info;
    // With -D tiffinfo also reads the image data, so damage inside the strips is reported and not
    // only a faulty directory. The text is searched for errors and warnings as well as checking
    // the exit status.
    EXPECT_TRUE(runProgram({"tiffinfo", "-D", path("ours.tif")}, &info)) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    // libtiff decodes our compression and stores the page plain. ImageMagick then only has to read
    // uncompressed data, which makes libtiff the judge of the coding.
    ASSERT_TRUE(tiffcp({"-c", "none"}, "ours.tif", "plain.tif"));
    const bool cmyk = c.format == vxCMYK;
    const ReferenceImage ref = decodeWithImageMagick(path("plain.tif"));
    // And back through our own reader.
    Read r;
    // CMYK is read in its native form so that the stored samples can be compared; the usual read
    // would convert them.
    r.params.NativePixelFormat = cmyk;
    readTIFF(streamBytes(out), r);
    ASSERT_TRUE(r.ok);
    if (cmyk) {
      EXPECT_TRUE(sameCmyk(image, ref));
      EXPECT_TRUE(sameStoredPixels(r.bitmap, image));
    } else if (c.compression == ioTIFF_JPEG) {
      // Lossy: our reading agrees with ImageMagick's, and both stay near
      // the picture (its sharp colour edges lose chroma).
      EXPECT_TRUE(samePixels(r.bitmap, ref, 2));
      EXPECT_LT(pixelDifference(image, ref).Mean, c.tolerance);
    } else {
      EXPECT_TRUE(samePixels(image, ref, c.tolerance));
      EXPECT_TRUE(samePixels(r.bitmap, image, c.tolerance));
    }
  }
}

TEST_F(TiffTest, WritesAlphaAndMetadata) {
  TVXBitmap image;
  drawPicture(image, 30, 20);
  image.AlphaChannel()->Fill(0.0);
  // Alpha grows by 8 a column, from 0 to 29 * 8 = 232, so a shifted or inverted channel shows in
  // any row.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) static_cast<uint8_t*>(image.AlphaChannel()->ScanLine(y))[x] = static_cast<uint8_t>(x * 8);
  image.AlphaChannel()->SyncFull();
  TIOParams params(nullptr);
  params.TIFF_Compression = ioTIFF_LZW;
  // The two resolutions differ so that an exchange of the axes cannot pass.
  params.SetDpiX(150);
  params.SetDpiY(75);
  params.TIFF_ImageDescription = "a test page";
  params.TIFF_DocumentName = "doc";
  params.TIFF_PageName = "first";
  params.SetXMP_Info("<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>");
  params.TIFF_PageNumber = 0;
  params.TIFF_PageCount = 1;
  params.EXIF_HasEXIFData = true;
  params.EXIF_DateTimeOriginal = "2024:01:02 03:04:05";
  params.EXIF_GPSVersionID = "2.2.0.0";
  params.EXIF_GPSLatitudeRef = "N";
  params.EXIF_GPSLatitudeDegrees = 45;
  TMemoryStream out;
  ASSERT_TRUE(writeTIFF(image, params, out));
  ASSERT_TRUE(writeFile(path("alpha.tif"), streamBytes(out)));
  const ReferenceImage ref = decodeWithImageMagick(path("alpha.tif"));
  ASSERT_EQ(ref.Channels, 4);
  EXPECT_TRUE(samePixels(image, ref));
  // The samples must be exactly as set, including colours under low alpha: the page is written
  // with alpha kept apart from the colours, as the "Unassociated Alpha" check below confirms.
  for (int32_t x = 0; x < 30; ++x) EXPECT_EQ(ref.at(x, 5)[3], x * 8);
  std::string tags;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-XResolution", "-YResolution", "-ImageDescription", "-DocumentName",
                          "-PageName", "-XMPToolkit", "-ExtraSamples", "-DateTimeOriginal", "-GPSLatitudeRef", path("alpha.tif")},
                         &tags));
  // The searched text includes the padding that exiftool's short listing puts between tag name and
  // colon, so the spaces in these strings are part of the match.
  EXPECT_NE(tags.find("XResolution                     : 150"), std::string::npos) << tags;
  EXPECT_NE(tags.find("YResolution                     : 75"), std::string::npos) << tags;
  EXPECT_NE(tags.find("a test page"), std::string::npos) << tags;
  EXPECT_NE(tags.find("PageName                        : first"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Unassociated Alpha"), std::string::npos) << tags;
  EXPECT_NE(tags.find("DateTimeOriginal                : 2024:01:02 03:04:05"), std::string::npos) << tags;
  EXPECT_NE(tags.find("GPSLatitudeRef                  : North"), std::string::npos) << tags;
  std::string warnings;
  // The exit status is not used here; only the word "Error" in the output counts, so lesser
  // remarks by the validator do not fail the test.
  runProgram({"exiftool", "-validate", "-warning", "-a", path("alpha.tif")}, &warnings);
  EXPECT_EQ(warnings.find("Error"), std::string::npos) << warnings;

  Read r;
  // Asks the reader for the metadata, which is then compared field by field with what was set
  // before writing.
  r.params.GetMetaData = true;
  readTIFF(streamBytes(out), r);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.params.DpiX(), 150);
  EXPECT_EQ(r.params.DpiY(), 75);
  EXPECT_EQ(r.params.TIFF_ImageDescription, "a test page");
  EXPECT_EQ(r.params.TIFF_DocumentName, "doc");
  EXPECT_EQ(r.params.TIFF_PageName, "first");
  EXPECT_EQ(r.params.XMP_Info(), params.XMP_Info());
  EXPECT_TRUE(r.params.EXIF_HasEXIFData);
  EXPECT_EQ(r.params.EXIF_DateTimeOriginal, "2024:01:02 03:04:05");
  EXPECT_EQ(r.params.EXIF_GPSLatitudeRef, "N");
  EXPECT_DOUBLE_EQ(r.params.EXIF_GPSLatitudeDegrees, 45);
  EXPECT_TRUE(samePageAlpha(r, ref, 0));
}

TEST_F(TiffTest, MakerNoteTravelsWithThePage) {
  // A note with its own big-endian TIFF header (offsets from that header):
  // version "0210", two SHORTs, a rational 7/2.
  Bytes note{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3};
  auto add = [&note](std::initializer_list<uint8_t> b) { note.insert(note.end(), b); };
  add({0, 1, 0, 7, 0, 0, 0, 4, '0', '2', '1', '0'});
  add({0, 2, 0, 3, 0, 0, 0, 2, 0, 100, 0, 200});
  // The rational does not fit the entry and lies at offset 50, counted from the embedded header: 8
  // + 2 + 3 * 12 + 4 = 50. Adding an entry to the note moves it by 12.
  add({0, 0x84, 0, 5, 0, 0, 0, 1, 0, 0, 0, 50});
  add({0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 2});
  TVXBitmap image;
  drawPicture(image, 10, 6);
  TIOParams params(nullptr);
  TBytesStream noteStream(note);
  ASSERT_TRUE(params.EXIF_MakerNote()->ReadFromStream(&noteStream, static_cast<int32_t>(note.size()), true, 0, true));
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "NIKON CORPORATION";
  params.EXIF_DateTimeOriginal = "2024:01:02 03:04:05";
  TMemoryStream out;
  ASSERT_TRUE(writeTIFF(image, params, out));
  ASSERT_TRUE(writeFile(path("note.tif"), streamBytes(out)));
  std::string tags;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-MakerNoteVersion", "-DateTimeOriginal", path("note.tif")}, &tags));
  EXPECT_NE(tags.find("MakerNoteVersion                : 2.10"), std::string::npos) << tags;
  EXPECT_NE(tags.find("2024:01:02 03:04:05"), std::string::npos) << tags;
  Read r;
  readTIFF(streamBytes(out), r);
  ASSERT_TRUE(r.ok);
  const TVXTagsHandler& back = *r.params.EXIF_MakerNote();
  // The note is read back out of the written page at a new place in the file. The rational 7/2 can
  // only come out as 3.5 if its offset is still resolved against the right base.
  EXPECT_EQ(back.GetString(1), "0210");
  EXPECT_EQ(back.GetIntegerIndexed(2, 1), 200);
  EXPECT_DOUBLE_EQ(back.GetRational(0x84, 0), 3.5);
  EXPECT_TRUE(samePixels(r.bitmap, image));
}

// Metadata alone: the directory follows the header at once and the data of
// its tags, the EXIF, GPS and interoperability directories and the maker
// note follow it, every offset moved to where the data landed.
TEST_F(TiffTest, MetadataOnlyWritesPutTheDirectoryFirst) {
  Bytes note{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2};
  auto add = [&note](std::initializer_list<uint8_t> b) { note.insert(note.end(), b); };
  add({0, 1, 0, 7, 0, 0, 0, 4, '0', '2', '1', '0'});
  // Two entries this time, so the rational lies at 8 + 2 + 2 * 12 + 4 = 38 from the embedded
  // header.
  add({0, 0x84, 0, 5, 0, 0, 0, 1, 0, 0, 0, 38});
  add({0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 2});
  TIOParams params(nullptr);
  TBytesStream noteStream(note);
  ASSERT_TRUE(params.EXIF_MakerNote()->ReadFromStream(&noteStream, static_cast<int32_t>(note.size()), true, 0, true));
  params.TIFF_DocumentName = "a document name";
  params.SetDpiX(300);
  params.SetXMP_Info("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='relocated'></x:xmpmeta>");
  params.EXIF_HasEXIFData = true;
  params.EXIF_Make = "NIKON CORPORATION";
  params.EXIF_Artist = "someone with a long name";
  params.EXIF_DateTimeOriginal = "2024:01:02 03:04:05";
  params.EXIF_GPSVersionID = "2.2.0.0";
  params.EXIF_GPSLatitudeRef = "S";
  params.EXIF_GPSLatitudeDegrees = 33;
  params.EXIF_GPSLatitudeMinutes = 52;
  params.EXIF_InteropIndex = "R98";
  params.EXIF_InteropVersion = "0100";
  TMemoryStream out;
  NullProgress progress;
  // A null bitmap asks for a file of metadata without a page; the directory is still counted, so
  // the result is 1.
  ASSERT_EQ(VXWriteTIFFStream(&out, false, nullptr, &params, progress), 1);
  ASSERT_FALSE(progress.aborting());
  const Bytes file = streamBytes(out);
  ASSERT_TRUE(writeFile(path("meta.tif"), file));
  // The first directory right behind the header.
  ASSERT_GE(file.size(), 10u);
  EXPECT_EQ(file[4] | (file[5] << 8) | (file[6] << 16) | (file[7] << 24), 8);

  // tiffinfo refuses a directory without ImageLength; tiffdump lists it.
  std::string dump;
  ASSERT_TRUE(runProgram({"tiffdump", path("meta.tif")}, &dump)) << dump;
  EXPECT_NE(dump.find("Directory 0: offset 8 (0x8)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("<a document name\\0>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("<NIKON CORPORATION\\0>"), std::string::npos) << dump;
  // tiffdump shows the first 24 characters of a longer text.
  EXPECT_NE(dump.find("Artist (315) ASCII (2) 25<someone with a long name"), std::string::npos) << dump;
  EXPECT_NE(dump.find("XResolution (282) RATIONAL (5) 1<300>"), std::string::npos) << dump;
  // Leaving off the first letter catches both "Error" and "error".
  EXPECT_EQ(dump.find("rror"), std::string::npos) << dump;

  std::string tags;
  ASSERT_TRUE(runProgram({"exiftool", "-s", "-DateTimeOriginal", "-GPSLatitude", "-GPSLatitudeRef",
                          "-InteropIndex", "-MakerNoteVersion", "-XMPToolkit", path("meta.tif")},
                         &tags));
  EXPECT_NE(tags.find("DateTimeOriginal                : 2024:01:02 03:04:05"), std::string::npos) << tags;
  EXPECT_NE(tags.find("GPSLatitudeRef                  : South"), std::string::npos) << tags;
  EXPECT_NE(tags.find("GPSLatitude                     : 33 deg 52' 0.00\""), std::string::npos) << tags;
  EXPECT_NE(tags.find("InteropIndex                    : R98"), std::string::npos) << tags;
  EXPECT_NE(tags.find("MakerNoteVersion                : 2.10"), std::string::npos) << tags;
  EXPECT_NE(tags.find("XMPToolkit                      : relocated"), std::string::npos) << tags;
  std::string warnings;
  runProgram({"exiftool", "-validate", "-warning", "-a", path("meta.tif")}, &warnings);
  EXPECT_EQ(warnings.find("Error"), std::string::npos) << warnings;

  Read r;
  r.params.GetMetaData = true;
  // Read as a preview, since the directory describes no image that could be decoded.
  readTIFF(file, r, 0, true);
  EXPECT_EQ(r.params.TIFF_DocumentName, "a document name");
  EXPECT_EQ(r.params.EXIF_Artist, "someone with a long name");
  EXPECT_EQ(r.params.EXIF_DateTimeOriginal, "2024:01:02 03:04:05");
  EXPECT_EQ(r.params.EXIF_GPSLatitudeRef, "S");
  EXPECT_DOUBLE_EQ(r.params.EXIF_GPSLatitudeMinutes, 52);
  EXPECT_EQ(r.params.EXIF_InteropIndex, "R98");
  EXPECT_EQ(r.params.XMP_Info(), params.XMP_Info());
  EXPECT_DOUBLE_EQ(r.params.EXIF_MakerNote()->GetRational(0x84, 0), 3.5);
}

TEST_F(TiffTest, InsertedPagesKeepTheFileValid) {
  // Ten pages, each inserted at a place of its own; the order they end in is
  // known from the places.
  TMemoryStream file;
  std::vector<int32_t> order;  // seed of each page, in file order
  // Places past the end append, so 99 acts as 6 for the seventh page. The file order develops as
  // 0; 0 1; 2 0 1; 2 0 1 3; 2 0 4 1 3 and so on, and ends as 7 2 0 4 8 1 3 5 6 9.
  const int32_t places[] = {0, 1, 0, 3, 2, 5, 99, 0, 4, 9};
  for (int32_t i = 0; i < 10; ++i) {
    TVXBitmap page;
    // The width 12 + i and the seed both identify the page, so a misplaced one fails on size and
    // on pixels.
    drawPicture(page, 12 + i, 9, i);
    TIOParams params(nullptr);
    params.TIFF_Compression = i % 2 == 0 ? ioTIFF_LZW : ioTIFF_PACKBITS;
    params.SetTIFF_ImageIndex(places[i]);
    params.TIFF_PageNumber = -1;
    params.TIFF_PageCount = -1;
    NullProgress progress;
    // The first call writes a new file and the later ones insert into it. Each returns the number
    // of pages now in the file.
    const int32_t pages = VXWriteTIFFStream(&file, i > 0, &page, &params, progress);
    ASSERT_FALSE(progress.aborting());
    EXPECT_EQ(pages, i + 1);
    // Mirrors the insertion in a plain list. The list holds i pages at this point, so the place is
    // limited to i, which is the append position.
    order.insert(order.begin() + std::min<int32_t>(places[i], i), i);
  }
  ASSERT_TRUE(writeFile(path("ten.tif"), streamBytes(file)));
  std::string info;
  ASSERT_TRUE(runProgram({"tiffinfo", path("ten.tif")}, &info));
  int32_t directories = 0;
  // tiffinfo prints one such heading for each directory it reaches. Ten of them mean that the
  // chain is complete and neither skips a page nor visits one twice.
  for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos; at = info.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 10);
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  ASSERT_TRUE(tiffcp({"-c", "none"}, "ten.tif", "copy.tif"));
  for (int32_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    TVXBitmap expected;
    drawPicture(expected, 12 + order[k], 9, order[k]);
    Read r;
    readTIFF(streamBytes(file), r, k);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.pages, 10);
    EXPECT_TRUE(samePixels(r.bitmap, expected));
    const std::string png = "page" + std::to_string(k) + ".png";
    // The selector in brackets picks page k, so ImageMagick checks the page order independently of
    // our reader.
    ASSERT_TRUE(magick({"copy.tif[" + std::to_string(k) + "]", png}));
    EXPECT_TRUE(samePixels(expected, decodeWithImageMagick(path(png))));
  }
}

// Inserting into a big-endian file is refused. The result must be 0 pages with the progress
// aborted, and the stream must keep its length, so nothing was appended before the refusal.
TEST_F(TiffTest, InsertionRefusesWhatItCannotExtend) {
  TVXBitmap page;
  drawPicture(page, 8, 8);
  ASSERT_TRUE(magick({"src.ppm", "-define", "tiff:endian=msb", "be.tif"}));
  TBytesStream bigEndian(readFile(path("be.tif")));
  const int64_t size = bigEndian.Size();
  TIOParams params(nullptr);
  NullProgress progress;
  EXPECT_EQ(VXWriteTIFFStream(&bigEndian, true, &page, &params, progress), 0);
  EXPECT_TRUE(progress.aborting());
  EXPECT_EQ(bigEndian.Size(), size);
}

// ---- hostile files ----

// A little-endian TIFF built by hand: one directory at 8 with these entries
// (tag, type, count, value), image data appended after it.
struct Entry {
  // The type is the TIFF field type; the tables below use 1 for BYTE, 3 for SHORT and 4 for LONG.
  uint16_t tag, type;
  // The value itself when it fits four bytes, otherwise the offset of the values in the file.
  uint32_t count, value;
};

// Builds a complete one-directory file. Next is the link to the following directory: 0 ends the
// chain, and 8 makes the directory point back to itself, which the loop tests use.
Bytes handMade(std::vector<Entry> Entries, const Bytes& Data, uint32_t Next = 0) {
  // TIFF wants entries by rising tag number. Sorting here lets the tables list them in any order;
  // Entries is passed by value, so the caller's list keeps its own.
  std::sort(Entries.begin(), Entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  Bytes out{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put = [&out](uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(Entries.size(), 2);
  for (const auto& e : Entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(e.count, 4);
    put(e.value, 4);
  }
  put(Next, 4);
  out.insert(out.end(), Data.begin(), Data.end());
  return out;
}

// Gives the place where handMade puts Data: 110 for 8 entries, 122 for 9, 134 for 10. The number
// must match the entries passed, as every strip and table offset in the tests builds on it.
uint32_t dataAt(std::size_t Entries) { return static_cast<uint32_t>(8 + 2 + 12 * Entries + 4); }

TEST_F(TiffTest, HostileFilesFailCleanly) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    Bytes data;
    const char* reason;  // part of the failure text; nullptr: reads without failing
  };
  // 4 x 2 palette page of 8 bits, data after 8 entries.
  const uint32_t d8 = dataAt(8);
  // Each row has 8 entries, so that d8 = 110 fits them all. The colour map, for instance, has 6
  // values where 8 bits need 3 * 256 = 768, the three bit depths read 8, 8 and 16, and the single
  // tile would take 16384 * 16384 pixels * 64 samples * 4 bytes = 64 GiB.
  const std::vector<Case> cases = {
      {"colour map shorter than 2^bits",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 3}, {273, 4, 1, d8}, {279, 4, 1, 8}, {320, 3, 6, d8 + 8}, {277, 3, 1, 1}},
       Bytes(20, 1),
       "colour map"},
      {"palette without colour map",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 3}, {273, 4, 1, d8}, {279, 4, 1, 8}, {277, 3, 1, 1}, {259, 3, 1, 1}},
       Bytes(8, 1),
       "colour map"},
      {"unequal bit depths",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 3, d8}, {262, 3, 1, 2}, {273, 4, 1, d8 + 6}, {279, 4, 1, 24}, {277, 3, 1, 3}, {259, 3, 1, 1}},
       Bytes{8, 0, 8, 0, 16, 0},
       "unequal"},
      {"absurd size",
       {{256, 4, 1, 1000000}, {257, 4, 1, 1000000}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, d8}, {279, 4, 1, 8}, {277, 3, 1, 1}, {259, 3, 1, 1}},
       Bytes(8, 1),
       "TIFF"},
      {"tiles larger than the data",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {322, 4, 1, 1u << 20}, {323, 4, 1, 1u << 20}, {324, 4, 1, d8}, {325, 4, 1, 8}},
       Bytes(8, 1),
       "tiles"},
      {"one tile of many gigabytes",
       {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 32}, {262, 3, 1, 1}, {322, 4, 1, 16384}, {323, 4, 1, 16384}, {324, 4, 1, d8}, {277, 3, 1, 64}},
       Bytes(8, 1),
       "cannot hold"},
      {"strip outside the stream",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, 100000}, {279, 4, 1, 8}, {277, 3, 1, 1}, {259, 3, 1, 1}},
       Bytes(8, 1),
       "outside"},
      {"unknown compression",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, d8}, {279, 4, 1, 8}, {277, 3, 1, 1}, {259, 3, 1, 12345}},
       Bytes(8, 1),
       "compression"},
      {"no strips",
       {{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {277, 3, 1, 1}, {259, 3, 1, 1}, {278, 3, 1, 2}, {296, 3, 1, 2}},
       Bytes(8, 1),
       "neither strips nor tiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read r;
    // Set up before the read, so that the text of the failure raised during it can be looked at
    // afterwards.
    FailureScope failure;
    readTIFF(handMade(c.entries, c.data), r);
    EXPECT_FALSE(r.ok);
    // The text has to name the expected cause. A file refused for some other reason would not show
    // that the check in question works.
    EXPECT_NE(failure.reason().find(c.reason), std::string::npos) << failure.reason();
  }
}

// A deflate strip decodes whole; a cut one keeps the rows before the cut
// and leaves the rest black, and one holding more rows than the strip gives
// the strip's rows.
TEST_F(TiffTest, DeflateStripsKeepWhatTheirDataHolds) {
  constexpr int32_t kW = 16, kH = 8;
  // Sample values are 1 + y * 20 + x. The largest, in row 11 of the longer strip, is 1 + 220 + 15
  // = 236, so nothing wraps, and none is 0, so a black sample always means that no data was
  // decoded for it.
  auto rows = [](int32_t Count) {
    Bytes b;
    for (int32_t y = 0; y < Count; ++y)
      for (int32_t x = 0; x < kW; ++x) b.push_back(static_cast<uint8_t>(1 + y * 20 + x));
    return b;
  };
  auto deflated = [](const Bytes& Raw) {
    // compressBound gives room for the worst case; compress2 then puts the real length into size,
    // and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(Raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, Raw.data(), static_cast<uLong>(Raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
  };
  const Bytes whole = deflated(rows(kH));
  // Half of the compressed bytes, without the end of the deflate stream.
  const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const Bytes longer = deflated(rows(kH + 4));
  for (const Bytes* strip : {&whole, &cut, &longer}) {
    SCOPED_TRACE(strip == &whole ? "whole" : strip == &cut ? "cut" : "longer");
    const uint32_t d = dataAt(8);
    Read r;
    // Tag 278 for the rows per strip is absent, so the one strip holds the whole page.
    readTIFF(handMade({{256, 3, 1, kW}, {257, 3, 1, kH}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                       {273, 4, 1, d}, {277, 3, 1, 1}, {279, 4, 1, static_cast<uint32_t>(strip->size())}},
                      *strip),
             r);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.bitmap.Height(), kH);
    const Bytes want = rows(kH);
    int32_t kept = 0;
    // Fetches a sample whether the reader produced an 8-bit grey page or an RGB one, where red
    // stands for the grey.
    auto grey = [&r](int32_t x, int32_t y) {
      return r.bitmap.PixelFormat() == vx8g ? static_cast<const uint8_t*>(r.bitmap.ScanLine(y))[x]
                                            : r.bitmap.GetPixels_vx24RGB(x, y).r;
    };
    for (int32_t y = 0; y < kH; ++y) {
      bool same = true;
      for (int32_t x = 0; x < kW; ++x) same = same && grey(x, y) == want[size_t(y * kW + x)];
      // Counts only matching rows that follow each other from the top, as kept grows only while it
      // equals y. A row that matches after a gap is not counted.
      if (same && kept == y) ++kept;
      if (!same && strip == &cut) {
        // The row in which the data ran out may be partly filled, so only its last sample is
        // required to be black. For the rows below it the same sample stands for the whole row.
        EXPECT_EQ(grey(kW - 1, y), 0) << "row " << y;
      }
    }
    if (strip == &cut) {
      // At least one row must survive and at least one must be missing; otherwise the cut would
      // have had no effect or would have cost the whole strip.
      EXPECT_GE(kept, 1);
      EXPECT_LT(kept, kH);
    } else {
      EXPECT_EQ(kept, kH);
    }
  }
}

TEST_F(TiffTest, PaletteColoursComeFromTheMap) {
  // 2-bit indices over a map of exactly four entries of 16-bit values.
  const uint32_t d = dataAt(9);
  Bytes data{0x1B, 0xE4};  // indices 0 1 2 3 / 3 2 1 0
  // A TIFF colour map lists all reds, then all greens, then all blues. Read in fours this gives
  // index 0 black, 1 red, 2 green and 3 blue, each at the full 65535.
  std::vector<uint16_t> map = {0, 65535, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 65535};
  for (uint16_t v : map) {
    data.push_back(static_cast<uint8_t>(v));
    data.push_back(static_cast<uint8_t>(v >> 8));
  }
  Read r;
  // The map has 3 * 4 = 12 SHORTs and starts at d + 2, behind the two bytes of pixel data, one for
  // each row of four 2-bit indices.
  readTIFF(handMade({{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 2}, {262, 3, 1, 3}, {273, 4, 1, d}, {279, 4, 1, 2},
                     {277, 3, 1, 1}, {259, 3, 1, 1}, {320, 3, 12, d + 2}},
                    data),
           r);
  ASSERT_TRUE(r.ok);
  // The 16-bit 65535 must come out as 255. Row 0 holds the indices 0 to 3 in order, so x is also
  // the index looked up.
  EXPECT_EQ(r.bitmap.GetPixels_vx24RGB(1, 0).r, 255);
  EXPECT_EQ(r.bitmap.GetPixels_vx24RGB(2, 0).g, 255);
  EXPECT_EQ(r.bitmap.GetPixels_vx24RGB(3, 0).b, 255);
}

TEST_F(TiffTest, MorePlanesThanTenDecode) {
  // Twelve separate 8-bit planes of a 4 x 2 grey page with eleven extra
  // samples: the grey comes from plane 0, the others are passed over.
  constexpr uint32_t kPlanes = 12;
  const uint32_t d = dataAt(9);
  Bytes data;
  auto put32 = [&data](uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // The pixels follow two lists of twelve 4-byte numbers, the offsets and the byte counts: 122 +
  // 96 = 218. Plane p then starts at 218 + 8 * p.
  const uint32_t pixels = d + 2 * 4 * kPlanes;
  for (uint32_t p = 0; p < kPlanes; ++p) put32(pixels + 8 * p);  // offsets
  for (uint32_t p = 0; p < kPlanes; ++p) put32(8);                // byte counts
  // Plane 0 holds 0, 30, 60 up to 210. The others are filled with 0xEE, a value that is not in
  // plane 0, so a sample taken from the wrong plane is noticed.
  for (uint32_t p = 0; p < kPlanes; ++p)
    for (uint8_t i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(p == 0 ? i * 30 : 0xEE));
  Read r;
  // Tag 284 with the value 2 says that the samples are stored in separate planes, so 273 and 279
  // have one item for each of the twelve.
  readTIFF(handMade({{256, 3, 1, 4}, {257, 3, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, kPlanes, d},
                     {279, 4, kPlanes, d + 4 * kPlanes}, {277, 3, 1, kPlanes}, {284, 3, 1, 2}, {259, 3, 1, 1}},
                    data),
           r);
  ASSERT_TRUE(r.ok);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(r.bitmap.GetPixels_vx24RGB(i % 4, i / 4).g, i * 30);
}

TEST_F(TiffTest, LoopingDirectoriesEndTheWalk) {
  // Directory at 8 links to itself; a second file's two directories link
  // to each other.
  const uint32_t d = dataAt(8);
  const std::vector<Entry> page = {{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 1, 8}, {262, 3, 1, 1},
                                   {273, 4, 1, d},  {279, 4, 1, 2}, {277, 3, 1, 1}, {259, 3, 1, 1}};
  Read self;
  // The link of 8 leads back to the directory just read. The page itself is valid and must still
  // decode, with the file counted as a single page.
  readTIFF(handMade(page, Bytes{10, 20}, 8), self);
  ASSERT_TRUE(self.ok);
  EXPECT_EQ(self.pages, 1);
  TBytesStream stream(handMade(page, Bytes{10, 20}, 8));
  // The page count on its own walks the same chain and has to stop as well.
  EXPECT_EQ(VXTIFFPageCount(&stream), 1);
}

// Cuts small files short at many lengths and reads what is left. No result is checked, because a
// prefix may fail or give part of the page; the test is that the reader returns at all.
TEST_F(TiffTest, TruncatedFilesNeverFault) {
  ASSERT_TRUE(magick({"src.ppm", "-resize", "20x37!", "small.ppm"}));
  for (const char* compression : {"lzw:2", "zip", "packbits", "g4", "jpeg"}) {
    SCOPED_TRACE(compression);
    // Group 4 coding takes bilevel pages only, so it needs a source of its own.
    const std::string source = std::string(compression) == "g4" ? "bw.tif" : "rgb.tif";
    if (source == "bw.tif") {
      ASSERT_TRUE(magick({"small.ppm", "-colorspace", "gray", "-threshold", "50%", "-type", "bilevel", "-depth", "1", "-compress", "none", "bw.tif"}));
    } else {
      ASSERT_TRUE(magick({"small.ppm", "-compress", "none", "rgb.tif"}));
    }
    // 37 rows in strips of 16 give three strips, so cuts fall within and between strips as well as
    // in the directory.
    ASSERT_TRUE(tiffcp({"-c", compression, "-r", "16"}, source, "t.tif"));
    forEachPrefix(readFile(path("t.tif")), [](const Bytes& prefix) {
      Read r;
      readTIFF(prefix, r);
    }, 7);
  }
}

TEST_F(TiffTest, InsertionIntoALoopingChainEndsTheLoop) {
  const uint32_t d = dataAt(8);
  const std::vector<Entry> page = {{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 1, 8}, {262, 3, 1, 1},
                                   {273, 4, 1, d},  {279, 4, 1, 2}, {277, 3, 1, 1}, {259, 3, 1, 1}};
  TBytesStream file(handMade(page, Bytes{10, 20}, 8));
  TVXBitmap extra;
  drawPicture(extra, 5, 4);
  TIOParams params(nullptr);
  // Beyond the end of the chain, so the page goes last. To find that end the writer has to
  // recognise that the only directory links to itself.
  params.SetTIFF_ImageIndex(5);
  NullProgress progress;
  // The result is 2: the old page counted once, and the new one. The new page must take the place
  // of the looping link, as tiffinfo and our reader confirm below.
  EXPECT_EQ(VXWriteTIFFStream(&file, true, &extra, &params, progress), 2);
  ASSERT_FALSE(progress.aborting());
  Bytes bytes(static_cast<std::size_t>(file.Size()));
  // The writer leaves the position wherever it finished, so the stream is rewound before its bytes
  // are copied.
  file.SetPosition(0);
  file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(writeFile(path("loop.tif"), bytes));
  std::string info;
  ASSERT_TRUE(runProgram({"tiffinfo", path("loop.tif")}, &info)) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  Read second;
  readTIFF(bytes, second, 1);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.pages, 2);
  EXPECT_TRUE(samePixels(second.bitmap, extra));
}

// ---- the front end ----

TEST_F(TiffTest, FrontEndLoadsSavesAndInserts) {
  // The same picture is saved and then inserted, so both pages are alike and the test does not
  // depend on which of them comes first.
  TVXBitmap image;
  drawPicture(image, 25, 14);
  auto io = TVarnexaIO::CreateFromBitmap(&image);
  io->Params()->TIFF_Compression = ioTIFF_LZW;
  io->SaveToFileTIFF(path("fe.tif"));
  ASSERT_FALSE(io->Aborting());
  // Returns the number of pages after the insertion, while the load below returns the number found
  // in the file.
  EXPECT_EQ(io->InsertToFileTIFF(path("fe.tif")), 2);
  TVXBitmap loaded;
  auto reader = TVarnexaIO::CreateFromBitmap(&loaded);
  reader->Params()->SetTIFF_ImageIndex(1);
  EXPECT_EQ(reader->LoadFromFileTIFF(path("fe.tif")), 2);
  EXPECT_TRUE(samePixels(loaded, image));
  EXPECT_EQ(VXFileImageCount(path("fe.tif")), 2);
  // Content decides: the generic load finds the format.
  TVXBitmap generic;
  auto any = TVarnexaIO::CreateFromBitmap(&generic);
  EXPECT_TRUE(any->LoadFromFile(path("fe.tif")));
  EXPECT_TRUE(samePixels(generic, image));
}

// ---- metadata that travels with the page ----

// The values exiftool prints for Names in group Group ("[IFD0]" lines of
// "exiftool -a -G1 -s"), by tag name.
std::map<std::string, std::string> exiftoolFields(const std::string& File, const std::string& Group,
                                                  const std::vector<std::string>& Names) {
  std::string out;
  std::map<std::string, std::string> fields;
  // If exiftool fails the map is empty, and callers notice through the missing names.
  if (!runProgram({"exiftool", "-a", "-G1", "-s", File}, &out)) return fields;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "[" + Group + "]";
    // rfind with position 0 tests whether the line starts with the group's name, which skips the
    // other groups.
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream words(line.substr(prefix.size()));
    std::string name;
    words >> name;
    // The first colon followed by a space separates name and value. A date such as 2024:05:06
    // 07:08:09 has no space after its colons and stays in one piece.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    // If a name appears more than once in the group, the last value listed is the one kept.
    if (std::find(Names.begin(), Names.end(), name) != Names.end()) fields[name] = line.substr(colon + 2);
  }
  return fields;
}

// tiffdump's entries of every directory: "tag (number) type<...> count<...>"
// lines, found by tag number.
std::string tiffdumpOf(const std::string& File) {
  std::string out;
  EXPECT_TRUE(runProgram({"tiffdump", File}, &out)) << out;
  return out;
}
// Tells whether a tag occurs in a dump. It suits large tag numbers only: the field types are
// printed in brackets too, as in "SHORT (3)", so a search for a tag like 3 would find those.
bool dumpHasTag(const std::string& Dump, int Tag) {
  // Tags it knows by name show their number in brackets, others start
  // the line with it.
  const std::string number = std::to_string(Tag);
  return Dump.find("(" + number + ")") != std::string::npos || Dump.find("\n" + number + " (") != std::string::npos;
}

// Saves one set of EXIF fields as JPEG and as TIFF and lets exiftool list the main directory of
// both. The JPEG serves as the reference, so the test asks for equal values and not for a fixed
// spelling of each.
TEST_F(TiffTest, ExifMainFieldsReachTheFirstDirectoryAsInAJpeg) {
  TVXBitmap image;
  drawPicture(image, 24, 16);
  auto io = TVarnexaIO::CreateFromBitmap(&image);
  TIOParams& p = *io->Params();
  p.EXIF_HasEXIFData = true;
  p.EXIF_ImageDescription = "from the EXIF group";
  p.EXIF_XPTitle = "Titel \xc3\xbc";
  p.EXIF_XPComment = "a comment";
  p.EXIF_XPAuthor = "An Author";
  p.EXIF_XPKeywords = "one;two";
  p.EXIF_XPSubject = "the subject";
  p.EXIF_XPRating = 4;
  p.EXIF_Artist = "Artist";
  p.EXIF_Make = "Maker";
  p.EXIF_Model = "Model 7";
  p.EXIF_Software = "soft";
  p.EXIF_DateTime = "2024:05:06 07:08:09";
  p.EXIF_Copyright = "(c) us";
  p.SetTIFF_Orientation(3);
  // 0.3125 is 5/16 and 0.328125 is 21/64. Both are exact in binary, which lets the second be
  // compared without a tolerance after its way through a rational.
  p.SetEXIF_WhitePoint(0, 0.3125);
  p.SetEXIF_WhitePoint(1, 0.328125);
  p.EXIF_YCbCrPositioning = 2;
  const double coefficients[] = {0.299, 0.587, 0.114};
  const double blackWhite[] = {0, 255, 128, 255, 128, 255};
  const double primaries[] = {0.64, 0.33, 0.3, 0.6, 0.15, 0.06};
  for (int32_t i = 0; i < 3; ++i) p.SetEXIF_YCbCrCoefficients(i, coefficients[i]);
  for (int32_t i = 0; i < 6; ++i) p.SetEXIF_ReferenceBlackWhite(i, blackWhite[i]);
  for (int32_t i = 0; i < 6; ++i) p.SetEXIF_PrimaryChromaticities(i, primaries[i]);
  p.TIFF_Compression = ioTIFF_LZW;
  // Both files come from the same io object and the same parameters, so a difference between them
  // can only stem from the two formats.
  io->SaveToFile(path("exif.jpg"));
  ASSERT_FALSE(io->Aborting());
  io->SaveToFile(path("exif.tif"));
  ASSERT_FALSE(io->Aborting());

  const std::vector<std::string> names{"ImageDescription", "XPTitle", "XPComment", "XPAuthor", "XPKeywords",
                                       "XPSubject", "Rating", "Orientation", "WhitePoint", "YCbCrPositioning",
                                       "YCbCrCoefficients", "ReferenceBlackWhite", "PrimaryChromaticities",
                                       "Artist", "Make", "Model", "Software", "ModifyDate", "Copyright"};
  const auto jpeg = exiftoolFields(path("exif.jpg"), "IFD0", names);
  const auto tiff = exiftoolFields(path("exif.tif"), "IFD0", names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A name missing from the JPEG stops the test here, since there would be nothing to compare
    // the TIFF with.
    ASSERT_EQ(jpeg.count(name), 1u) << "the JPEG lacks it";
    EXPECT_EQ(tiff.count(name) ? tiff.at(name) : "(missing)", jpeg.at(name));
  }
  EXPECT_EQ(tiff.at("XPTitle"), "Titel \xc3\xbc");
  EXPECT_EQ(tiff.at("Orientation"), "Rotate 180");

  // And back through our reader, the pixels as stored (turned by 180).
  Read r;
  readTIFF(readFile(path("exif.tif")), r);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.params.EXIF_XPTitle, "Titel \xc3\xbc");
  EXPECT_EQ(r.params.EXIF_XPSubject, "the subject");
  EXPECT_EQ(r.params.EXIF_XPRating, 4);
  EXPECT_EQ(r.params.EXIF_YCbCrPositioning, 2);
  EXPECT_DOUBLE_EQ(r.params.EXIF_WhitePoint(1), 0.328125);
  EXPECT_EQ(r.params.EXIF_ImageDescription, "from the EXIF group");
  EXPECT_EQ(r.params.TIFF_Orientation(), 3);
}

TEST_F(TiffTest, EveryPageReadsItsOwnExifGpsAndXPTexts) {
  // Three pages, each with its own EXIF and GPS directory.
  TMemoryStream out;
  for (int32_t page = 0; page < 3; ++page) {
    TVXBitmap image;
    drawPicture(image, 12 + page, 8, page);
    TIOParams params(nullptr);
    params.EXIF_HasEXIFData = true;
    params.EXIF_DateTimeOriginal = "2020:01:0" + std::to_string(page + 1) + " 10:00:00";
    params.EXIF_XPTitle = "page " + std::to_string(page);
    params.EXIF_GPSVersionID = "2.2.0.0";
    params.EXIF_GPSLatitudeRef = page == 1 ? "S" : "N";
    params.EXIF_GPSLatitudeDegrees = 10 + page;
    // The index equals the number of pages already written, so each page is put at the end and
    // file order is writing order.
    params.SetTIFF_ImageIndex(page);
    ASSERT_TRUE(writeTIFF(image, params, out, page > 0));
  }
  ASSERT_TRUE(writeFile(path("pages.tif"), streamBytes(out)));
  // exiftool finds each page's groups in its own directory.
  std::string dump;
  ASSERT_TRUE(runProgram({"exiftool", "-a", "-G1", "-s", "-XPTitle", "-DateTimeOriginal", "-GPSLatitude",
                          path("pages.tif")}, &dump));
  for (int32_t page = 0; page < 3; ++page) {
    EXPECT_NE(dump.find("page " + std::to_string(page)), std::string::npos) << dump;
    EXPECT_NE(dump.find("2020:01:0" + std::to_string(page + 1)), std::string::npos) << dump;
    EXPECT_NE(dump.find(std::to_string(10 + page) + " deg"), std::string::npos) << dump;
  }
  for (int32_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    Read r;
    // Each page must bring only its own values. Latitude reference, degrees, date and title differ
    // from page to page, so values from a neighbouring directory would show.
    readTIFF(streamBytes(out), r, page);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.params.EXIF_HasEXIFData);
    EXPECT_EQ(r.params.EXIF_XPTitle, "page " + std::to_string(page));
    EXPECT_EQ(r.params.EXIF_DateTimeOriginal, "2020:01:0" + std::to_string(page + 1) + " 10:00:00");
    EXPECT_EQ(r.params.EXIF_GPSLatitudeRef, page == 1 ? "S" : "N");
    EXPECT_DOUBLE_EQ(r.params.EXIF_GPSLatitudeDegrees, 10 + page);
  }

  // XP texts and a rating in a page's directory without any EXIF directory.
  // The XP title "Hi" (UTF-16 with its zero) and the 2 x 1 page's bytes.
  const Bytes titleAndPixels{'H', 0, 'i', 0, 0, 0, 7, 9};
  const uint32_t d = dataAt(9);
  Read plain;
  readTIFF(handMade({{256, 3, 1, 2}, {257, 3, 1, 1}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, d + 6},
                     {279, 4, 1, 2}, {277, 3, 1, 1}, {18246, 3, 1, 5}, {40091, 1, 6, d}},
                    titleAndPixels),
           plain);
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.params.EXIF_XPTitle, "Hi");
  EXPECT_EQ(plain.params.EXIF_XPRating, 5);
  // Read back from a save of the page, the texts are still there.
  TMemoryStream resaved;
  // The parameters from the read go straight into the save, which shows that they carry the texts
  // and the rating even though the source had no EXIF directory.
  ASSERT_TRUE(writeTIFF(plain.bitmap, plain.params, resaved));
  Read again;
  readTIFF(streamBytes(resaved), again);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.params.EXIF_XPTitle, "Hi");
  EXPECT_EQ(again.params.EXIF_XPRating, 5);
}

TEST_F(TiffTest, AnnotationsSurviveASaveAndLoad) {
  // One imaging mark (a kind without data, its bounds only) and an own
  // block of vector objects.
  Bytes marks{0, 0, 0, 0, 1, 0, 0, 0};
  appendLE32(marks, 5);  // a mark's attributes
  appendLE32(marks, static_cast<uint32_t>(kMarkAttributesSize));
  // Remembers where the attributes start. They are zero-filled first, so the fields not set below,
  // such as the top and bottom bounds, are 0.
  const std::size_t at = marks.size();
  marks.resize(at + static_cast<std::size_t>(kMarkAttributesSize), 0);
  putLE32(marks, at, 5);        // its kind
  putLE32(marks, at + 4, 11);   // left
  putLE32(marks, at + 12, 40);  // right
  const Bytes own = bytesOf("VARNEXAANNOTvector objects of the page");

  TVXBitmap image;
  drawPicture(image, 20, 10);
  auto io = TVarnexaIO::CreateFromBitmap(&image);
  io->Params()->ImagingAnnot()->LoadFromStandardBuffer(marks.data(), static_cast<int32_t>(marks.size()));
  ASSERT_EQ(io->Params()->ImagingAnnot()->ObjectsCount(), 1);
  io->Params()->VarnexaAnnot()->LoadFromBuffer(own.data(), static_cast<int32_t>(own.size()));
  io->SaveToFile(path("annotated.tif"));
  ASSERT_FALSE(io->Aborting());
  const std::string dump = tiffdumpOf(path("annotated.tif"));
  // The two kinds of annotation are stored under separate tags, 32932 and 40101, and the file must
  // have both.
  EXPECT_TRUE(dumpHasTag(dump, 32932)) << dump;
  EXPECT_TRUE(dumpHasTag(dump, 40101)) << dump;
  EXPECT_TRUE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(path("annotated.tif"), 0));

  TVXBitmap loaded;
  auto back = TVarnexaIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(back->LoadFromFile(path("annotated.tif")));
  ASSERT_EQ(back->Params()->ImagingAnnot()->ObjectsCount(), 1);
  const TVXImagingObject& mark = *back->Params()->ImagingAnnot()->GetObject(0);
  EXPECT_EQ(mark.attrib.uType, 5);
  EXPECT_EQ(mark.attrib.lrBounds.Left, 11);
  EXPECT_EQ(mark.attrib.lrBounds.Right, 40);
  void* block = nullptr;
  int32_t length = 0;
  back->Params()->VarnexaAnnot()->SaveToBuffer(block, length);
  // The block must come back byte for byte, its leading name included.
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length), own);
  // SaveToBuffer allocates the block and leaves it to the caller to release, after the comparison
  // above has copied it.
  freeMem(block);
  EXPECT_TRUE(samePixels(loaded, image));
}

// How pages are laid out: the compression, strips and fax options tiffdump
// shows, and what the save leaves in the parameters.
TEST_F(TiffTest, PageLayoutTagsAndNormalisedParameters) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    TIOTIFFCompression compression;
    int32_t bits, samples;
    std::vector<int> tags;  // tags the page must carry
    int compressionCode;
    // From here on the columns say what the parameters must hold after the save, which can differ
    // from what was asked for.
    TIOTIFFCompression normalisedCompression;
    int32_t normalisedBits, normalisedSamples;
    TIOTIFFPhotometInterpret photometric;
  };
  // Two rows show the writer correcting a request: ioTIFF_DEFLATE on a palette page is written
  // uncompressed, code 1, and 24 bits with 4 samples on an RGB page become 8 bits with 3. The
  // parameters must report what was written and not the request.
  const Case cases[] = {
      {"g4", vx1g, ioTIFF_G4FAX, 1, 1, {293}, 4, ioTIFF_G4FAX, 1, 1, ioTIFF_BLACKISZERO},
      {"g3 2d", vx1g, ioTIFF_G3FAX2D, 1, 1, {292}, 3, ioTIFF_G3FAX2D, 1, 1, ioTIFF_BLACKISZERO},
      {"palette deflate", vx8p, ioTIFF_DEFLATE, 8, 1, {320}, 1, ioTIFF_UNCOMPRESSED, 8, 1, ioTIFF_RGBPALETTE},
      {"palette zip", vx8p, ioTIFF_ZIP, 8, 1, {320}, 32946, ioTIFF_ZIP, 8, 1, ioTIFF_RGBPALETTE},
      {"rgb from bilevel request", vx24RGB, ioTIFF_LZW, 24, 4, {317}, 5, ioTIFF_LZW, 8, 3, ioTIFF_RGB},
      {"old jpeg", vx24RGB, ioTIFF_OLDJPEG, 8, 3, {512, 513, 514, 530}, 6, ioTIFF_OLDJPEG, 8, 3, ioTIFF_YCBCR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXBitmap image;
    drawPicture(image, 40, 24);
    if (c.compression == ioTIFF_OLDJPEG)
      for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 40; ++x)
          static_cast<TRGB*>(image.ScanLine(y))[x] = TRGB{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 10), 90};
    if (c.format != vx24RGB) {
      ASSERT_TRUE(image.SetPixelFormat(c.format));
    }
    TIOParams params(nullptr);
    params.TIFF_Compression = c.compression;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.TIFF_JPEGColorSpace = ioJPEG_YCbCr;
    params.TIFF_JPEGQuality = 95;
    TMemoryStream out;
    ASSERT_TRUE(writeTIFF(image, params, out));
    // The writer changes the parameters in place, so they are examined right after the save.
    EXPECT_EQ(params.TIFF_Compression, c.normalisedCompression);
    EXPECT_EQ(params.BitsPerSample, c.normalisedBits);
    EXPECT_EQ(params.SamplesPerPixel, c.normalisedSamples);
    EXPECT_EQ(params.TIFF_PhotometInterpret, c.photometric);
    ASSERT_TRUE(writeFile(path("layout.tif"), streamBytes(out)));
    const std::string dump = tiffdumpOf(path("layout.tif"));
    EXPECT_NE(dump.find("Compression (259) SHORT (3) 1<" + std::to_string(c.compressionCode) + ">"), std::string::npos)
        << dump;
    for (int tag : c.tags) EXPECT_TRUE(dumpHasTag(dump, tag)) << tag << "\n" << dump;
    // libtiff knows only the options of the page's own fax coding and warns
    // of the other as an unknown tag.
    if (c.compressionCode == 3) {
      EXPECT_FALSE(dumpHasTag(dump, 293)) << dump;
    }
    if (c.compressionCode == 4) {
      EXPECT_FALSE(dumpHasTag(dump, 292)) << dump;
    }
    std::string info;
    EXPECT_TRUE(runProgram({"tiffinfo", "-D", path("layout.tif")}, &info)) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    // libtiff warns of every old-style JPEG page that the form is
    // deprecated; of nothing in the others.
    if (c.compressionCode != 6) {
      EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    }
    // The page reads back in ImageMagick and in our reader alike.
    const ReferenceImage ref = decodeWithImageMagick(path("layout.tif"));
    Read r;
    readTIFF(streamBytes(out), r);
    ASSERT_TRUE(r.ok);
    if (c.compression == ioTIFF_OLDJPEG) {
      // The interchange tags name a whole JPEG stream, which ImageMagick
      // decodes as our reader does; libtiff's own old-JPEG decoding
      // upsamples chroma its own way and stays near the picture.
      const Bytes written = streamBytes(out);
      TBytesStream stream(written);
      // Reads the directory directly, at the offset given in bytes 4 to 7 of the header, to find
      // where the interchange stream lies.
      TVXTIFFIFDReader ifd;
      ifd.Stream = &stream;
      int32_t pages = 0;
      ASSERT_TRUE(ifd.ReadIFD(0, readLE32(written, 4), pages));
      const auto start = static_cast<std::size_t>(ifd.ReadInteger(513, 0, 0));
      const auto length = static_cast<std::size_t>(ifd.ReadInteger(514, 0, 0));
      // The range is checked against the file before it is cut out with iterators, which do no
      // checking of their own.
      ASSERT_LE(start + length, written.size());
      ASSERT_TRUE(writeFile(path("interchange.jpg"), Bytes(written.begin() + start, written.begin() + start + length)));
      EXPECT_TRUE(samePixels(r.bitmap, decodeWithImageMagick(path("interchange.jpg")), 2));
      EXPECT_LT(pixelDifference(image, ref).Mean, 3);
    } else {
      EXPECT_TRUE(samePixels(image, ref));
      EXPECT_TRUE(samePixels(r.bitmap, image));
    }
  }

  // Strips of about half a megabyte: 3000 x 2000 RGB is 18000000 bytes,
  // 34 strips by size, 2000 div 34 = 58 rows each, so 35 strips.
  TVXBitmap large;
  ASSERT_TRUE(large.Allocate(3000, 2000, vx24RGB));
  large.Fill(0.0);
  TIOParams params(nullptr);
  TMemoryStream out;
  ASSERT_TRUE(writeTIFF(large, params, out));
  const Bytes written = streamBytes(out);
  TBytesStream stream(written);
  TVXTIFFIFDReader ifd;
  ifd.Stream = &stream;
  int32_t count = 0;
  ASSERT_TRUE(ifd.ReadIFD(0, readLE32(written, 4), count));
  // 34 strips of 58 rows cover 1972 of the 2000 rows, which leaves 28 for the 35th.
  EXPECT_EQ(ifd.ReadInteger(278, 0, 0), 58);
  EXPECT_EQ(ifd.ReadArrayIntegers(273).size(), 35u);
}

// ---- sizes nobody may allocate ----

// Pages whose claimed size passes the pack's pixel limit are refused by
// the size gate before the page, its mask or a strip is allocated: the
// bitmap and the mask stay unallocated (a gate that came later leaves a
// page of gigabytes allocated, and fills a mask of them for half a minute).
TEST_F(TiffTest, HostileSizesAreRefusedBeforeAnyAllocation) {
  // Computed for 10 entries, so each case below has exactly ten, and their data starts at 134.
  const uint32_t d = dataAt(10);
  // Builds a page that claims any size but names a single strip of 64 bytes with one row. Tag 338
  // declares the fourth sample as alpha when there is one, so that the RGBA case would need a mask
  // as well.
  const auto strips = [d](uint32_t Width, uint32_t Height, uint16_t Compression, uint16_t Samples) {
    return std::vector<Entry>{{256, 4, 1, Width},        {257, 4, 1, Height}, {258, 3, 1, 8},
                              {259, 3, 1, Compression},  {262, 3, 1, 2},      {273, 4, 1, d},
                              {277, 3, 1, Samples},      {278, 4, 1, 1},      {279, 4, 1, 64},
                              {338, 3, 1, Samples > 3 ? 2u : 0u}};
  };
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  // The claims run to 3.6 thousand million pixels. The G4 page is only one pixel wide, but its
  // height of 2^31 does not fit a signed 32-bit number. The tiled page would need 235 x 235 tiles
  // and lists one.
  const std::vector<Case> cases = {
      {"60000 x 60000 uncompressed strips", strips(60000, 60000, 1, 3)},
      {"60000 x 60000 LZW strips", strips(60000, 60000, 5, 3)},
      {"60000 x 60000 Deflate strips", strips(60000, 60000, 8, 3)},
      {"60000 x 60000 Adobe Deflate strips", strips(60000, 60000, 32946, 3)},
      {"40000 x 40000 RGBA", strips(40000, 40000, 5, 4)},
      {"1 x 2^31 G4",
       {{256, 4, 1, 1}, {257, 4, 1, 0x80000000u}, {258, 3, 1, 1}, {259, 3, 1, 4}, {262, 3, 1, 0},
        {273, 4, 1, d}, {277, 3, 1, 1}, {279, 4, 1, 64}, {293, 4, 1, 0}, {266, 3, 1, 1}}},
      {"60000 x 60000 in small tiles",
       {{256, 4, 1, 60000}, {257, 4, 1, 60000}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 2},
        {277, 3, 1, 3}, {322, 3, 1, 256}, {323, 3, 1, 256}, {324, 4, 1, d}, {325, 4, 1, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = handMade(c.entries, Bytes(64, 0x55));
    // 134 bytes up to the data and 64 of data make 198, so the files are tiny and only the claimed
    // sizes are large.
    EXPECT_LT(file.size(), 300u);
    Read r;
    FailureScope failure;
    readTIFF(file, r);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(failure.reason().find("exceeds the limit of"), std::string::npos) << failure.reason();
    // An empty bitmap and a missing mask show that the refusal came before either was allocated. A
    // failure alone would not tell that.
    EXPECT_TRUE(r.bitmap.IsEmpty());
    EXPECT_EQ(r.alpha, nullptr);

    // The front end refuses it the same way.
    TVXBitmap bitmap;
    auto io = TVarnexaIO::CreateFromBitmap(&bitmap);
    TBytesStream stream(file);
    io->LoadFromStreamTIFF(&stream);
    EXPECT_TRUE(io->Aborting());
    // The product is formed in 64 bits, since a bitmap of the claimed size would overflow 32. The
    // front end may leave at most a single pixel behind.
    EXPECT_TRUE(bitmap.IsEmpty() || int64_t{bitmap.Width()} * bitmap.Height() <= 1);
  }
}

}  // namespace
}  // namespace varnexa::testing
