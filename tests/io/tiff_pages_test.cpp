// TIFF pages through the front end with the pack's codecs registered: pages
// replaced, deleted and inserted from images of other formats, and EXIF
// thumbnails stored as TIFF strips. Results are checked with tiffinfo and
// ImageMagick.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/exif_block.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/multi_frame_files.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/tools.h"
#include "tests/io/io_fixture.h"

namespace varnexa::testing {
namespace {

// Pages are told apart by their pixel width, so a list of widths read back from a file shows which
// pages it holds and in what order. ImageMagick makes the inputs, and tiffinfo and ImageMagick
// read the results, so the code under test does not judge its own output.
class TiffPages : public BuiltinFormatsTest {
protected:
  // One flat page per width, 8 bits RGB.
  std::string pages(const std::string& Name, const std::vector<int>& Widths, const std::vector<std::string>& Extra = {}) {
    // ImageMagick applies -size to the images named after it, so each width comes just before its
    // own colour: {30, 31} gives "-size 30x6 xc:gold -size 31x6 xc:navy". The options for the
    // whole output follow, with the file name last.
    std::vector<std::string> args;
    for (size_t i = 0; i < Widths.size(); ++i) {
      args.insert(args.end(), {"-size", std::to_string(Widths[i]) + "x6", i % 2 ? "xc:navy" : "xc:gold"});
    }
    // Without TrueColor a flat page could be stored with a palette or fewer channels.
    args.insert(args.end(), {"-depth", "8", "-type", "TrueColor"});
    args.insert(args.end(), Extra.begin(), Extra.end());
    args.push_back(fFolder.path(Name));
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
    EXPECT_TRUE(runImageMagick(args));
    return fFolder.path(Name);
  }

  // Widths in directory order. A failed run or the word "Error" in the output gives an empty list,
  // which matches no expected list, and leaves Info untouched.
  static std::vector<int> widths(const std::string& File, std::string* Info = nullptr) {
    std::string out;
    if (!runProgram({"tiffinfo", File}, &out) || out.find("Error") != std::string::npos) return {};
    std::vector<int> found;
    const std::regex width("Image Width: ([0-9]+)");
    for (std::sregex_iterator it(out.begin(), out.end(), width), end; it != end; ++it)
      found.push_back(std::stoi((*it)[1]));
    if (Info != nullptr) *Info = out;
    return found;
  }

  // The RGB bytes ImageMagick decodes from page Page of File.
  static Bytes pixels(const std::string& File, int Page) {
    // Raw RGB has no header, so the size is width * height * 3 bytes. The scratch file lies beside
    // File and is overwritten by the next call for the same File.
    const std::string raw = File + ".page.rgb";
    if (!runImageMagick({File + "[" + std::to_string(Page) + "]", "-depth", "8", "rgb:" + raw})) return {};
    return readFile(raw);
  }

  TempFolder fFolder{"tiffpages"};
};

TEST_F(TiffPages, ReplacePutsTheImageInThePagesPlace) {
  const std::string file = pages("ten.tif", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {"-compress", "lzw"});
  const std::string red = fFolder.path("red.png");
  ASSERT_TRUE(runImageMagick({"-size", "50x5", "xc:red", red}));
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.LoadFromFile(red));
  // The index counts from 0, so 3 selects the page 13 wide, and the 50 takes its place.
  io.Params()->SetTIFF_ImageIndex(3);
  io.Params()->TIFF_Compression = ioTIFF_LZW;
  EXPECT_EQ(io.ReplaceFileTIFF(file), 10);
  EXPECT_EQ(widths(file), (std::vector<int>{10, 11, 12, 50, 14, 15, 16, 17, 18, 19}));
  // LZW and PNG are both lossless, so the pixels can be compared exactly.
  EXPECT_EQ(pixels(file, 3), pixels(red, 0));
  EXPECT_EQ(pixels(file, 4).size(), 14u * 6 * 3);

  // The stream form rewrites the TIFF from the stream's position.
  const Bytes tiff = readFile(pages("three.tif", {20, 21, 22}));
  TMemoryStream stream;
  const Bytes prefix(6, 0x5A);
  stream.WriteBuffer(prefix.data(), 6);
  stream.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
  // Writing left the position at the end; it has to be back at 6, where the TIFF header starts.
  stream.SetPosition(6);
  // Index 3 is still set from the file above and would lie outside these three pages.
  io.Params()->SetTIFF_ImageIndex(0);
  EXPECT_EQ(io.ReplaceStreamTIFF(&stream), 3);
  const Bytes all = contentOf(stream);
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 6), prefix);
  // Cut loose from the prefix, the TIFF must still parse, which holds only if its offsets count
  // from its own header and not from the stream's start.
  const std::string out = fFolder.write("out.tif", Bytes(all.begin() + 6, all.end()));
  EXPECT_EQ(widths(out), (std::vector<int>{50, 21, 22}));
}

TEST_F(TiffPages, DeleteThroughTheFrontEndsRoutines) {
  const std::string file = pages("pages.tif", {30, 31, 32, 33}, {"-compress", "zip"});
  EXPECT_EQ(VXFileImageCount(file), 4);
  EXPECT_EQ(VXDeleteTIFFPage(file, 0), 1);
  EXPECT_EQ(widths(file), (std::vector<int>{31, 32, 33}));
  EXPECT_EQ(VXFileImageCount(file), 3);
  // What stays decodes as before.
  EXPECT_EQ(pixels(file, 1).size(), 32u * 6 * 3);
}

TEST_F(TiffPages, PagesFromImagesOfOtherFormats) {
  const std::string png = fFolder.path("p.png");
  const std::string jpeg = fFolder.path("j.jpg");
  ASSERT_TRUE(runImageMagick({"-size", "40x8", "gradient:red-blue", "-depth", "8", png}));
  ASSERT_TRUE(runImageMagick({"-size", "48x16", "gradient:green-white", jpeg}));
  TVXTIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(pages("two.tif", {10, 11})));
  // The list grows from {10, 11} to {10, 40, 11}, then -1 appends to give {10, 40, 11, 48}.
  ASSERT_TRUE(handler.InsertPageAsFile(png, 1));
  ASSERT_TRUE(handler.InsertPageAsFile(jpeg, -1));
  // A refused file must leave the pages as they were; the widths below would show an extra one.
  EXPECT_FALSE(handler.InsertPageAsFile(fFolder.write("junk.bin", std::string(64, 'j')), 0));

  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.LoadFromFile(png));
  ASSERT_TRUE(handler.InsertPageAsImage(&io, 0));

  const std::string out = fFolder.path("mixed.tif");
  handler.WriteFile(out);
  std::string info;
  EXPECT_EQ(widths(out, &info), (std::vector<int>{40, 10, 40, 11, 48}));
  // The JPEG keeps its compression as a JPEG page.
  EXPECT_NE(info.find("Compression Scheme: JPEG"), std::string::npos) << info;
  // Page 2 is the PNG inserted as a file; the insertion at 0 moved it up from 1.
  EXPECT_EQ(pixels(out, 1 + 1), pixels(png, 0));
}

TEST_F(TiffPages, ExifThumbnailsStoredAsStrips) {
  // Two directories, the second an uncompressed 8 x 6 image: the block's
  // thumbnail, and for a camera file the narrower of the two images.
  const Bytes tiff = readFile(pages("thumb.tif", {40, 8}));
  TIOParams params(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromBuffer(params, tiff.data(), static_cast<int32_t>(tiff.size()), false));
  ASSERT_NE(params.EXIF_Bitmap(), nullptr);
  // 8 is the second page's width; 40 would mean the main image was taken.
  EXPECT_EQ(params.EXIF_Bitmap()->GetWidth(), 8);
  EXPECT_EQ(params.EXIF_Bitmap()->GetHeight(), 6);

  auto stream = memoryStreamOf(tiff);
  TIOParams raw(nullptr);
  ASSERT_TRUE(VXLoadEXIFFromTIFFStream(stream.get(), raw, false));
  ASSERT_NE(raw.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(raw.EXIF_Bitmap()->GetWidth(), 8);
  // The stream must end at the TIFF's start, so a caller can go on to read the image from it.
  EXPECT_EQ(stream->Position(), 0);
}

}  // namespace
}  // namespace varnexa::testing
