// Probing files for their parameters, and metadata written into existing
// JPEG and TIFF files. Files come from ImageMagick; what the injection
// writes is read back with exiftool, and the TIFF's pages with tiffinfo.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/iptc_info.h"
#include "io/tiff_handler.h"
#include "io/varnexa_io.h"
#include "foundation/definitions.h"
#include "platform/rtl/streams.h"
#include "tests/support/files.h"
#include "tests/support/streams.h"
#include "tests/support/tools.h"
#include "tests/io/io_fixture.h"

namespace varnexa::testing {
namespace {

// Fixture for tests that need real image files. image() makes them with ImageMagick and exiftool()
// reads tags back, so written metadata is judged by a program other than the library. GoogleTest
// builds a new fixture object for each test, and with it a new fFolder.
class ParamsProbe : public BuiltinFormatsTest {
protected:
  // The "Format:" prefix makes ImageMagick choose the encoder by Format, whatever extension Name
  // has; that is how a PNG gets the name picture.jpg. A failed run is recorded with EXPECT, as
  // ASSERT cannot be used in a function that returns a value, so the path comes back even then.
  std::string image(const std::string& Name, const std::string& Format, const std::string& Size = "7x5") {
    const std::string file = fFolder.path(Name);
    EXPECT_TRUE(runImageMagick({"-size", Size, "gradient:red-blue", "-depth", "8", Format + ":" + file}));
    return file;
  }

  std::string exiftool(const std::vector<std::string>& Tags, const std::string& File) {
    // Three -s options make exiftool print bare values without tag names, so a search of the
    // output can match only values.
    std::vector<std::string> args{"exiftool", "-s", "-s", "-s"};
    args.insert(args.end(), Tags.begin(), Tags.end());
    args.push_back(File);
    std::string out;
    EXPECT_TRUE(runProgram(args, &out));
    return out;
  }

  TempFolder fFolder{"probe"};
};

// Runs one table of files through ParamsFromFile, with the reader chosen by content or by
// extension. Failure, a missing file included, is expected as a false result with FileType at
// ioNone, not as an exception.
TEST_F(ParamsProbe, FilesAreProbedByContentOrByExtension) {
  const std::string pngAsJpg = image("picture.jpg", "png");
  const std::string jpeg = image("photo.jpeg", "jpg", "9x4");
  const std::string junk = fFolder.write("junk.png", std::string(100, 'x'));
  struct Case {
    const char* name;
    std::string file;
    bool useExtension;
    bool result;
    int32_t fileType, width, height;
  };
  // The first two rows probe the same file, PNG data named .jpg. By content it is a 7 by 5 PNG; by
  // extension it goes to the JPEG reader and fails. The zero sizes in failing rows are not
  // compared.
  const Case cases[] = {
      {"content wins over the extension", pngAsJpg, false, true, ioPNG, 7, 5},
      {"the extension's reader fails", pngAsJpg, true, false, ioNone, 0, 0},
      {"a JPEG", jpeg, false, true, ioJPEG, 9, 4},
      {"unknown content", junk, false, false, ioNone, 0, 0},
      {"a missing file", fFolder.path("missing.png"), true, false, ioNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so no file type is left over from the row before.
    TVarnexaIO io(nullptr);
    int finished = 0;
    // The event must fire exactly once per probe, on failure as well as on success.
    io.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_EQ(io.ParamsFromFile(c.file, c.useExtension), c.result);
    EXPECT_EQ(io.Params()->FileType, c.fileType);
    EXPECT_EQ(finished, 1);
    if (c.result) {
      EXPECT_EQ(io.Params()->Width, c.width);
      EXPECT_EQ(io.Params()->Height, c.height);
      EXPECT_EQ(io.Params()->FileName, c.file);
    }
  }
}

TEST_F(ParamsProbe, StreamsAndBuffersLeaveTheImageAlone) {
  const Bytes png = readFile(image("p.png", "png"));
  TVXBitmap bitmap(3, 2, vx24RGB);
  // Marks the last pixel of the 3 by 2 bitmap. The red component is the third in TRGB, so {1, 2,
  // 3} reads back below with r equal to 3.
  bitmap.SetPixels_vx24RGB(2, 1, TRGB{1, 2, 3});
  auto io = TVarnexaIO::CreateFromBitmap(&bitmap);
  auto stream = memoryStreamOf(png);
  ASSERT_TRUE(io->ParamsFromStream(stream.get()));
  EXPECT_EQ(io->Params()->Width, 7);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.GetPixels_vx24RGB(2, 1).r, 3);

  // An empty buffer fails and sets Aborting, yet the next probe on the same object must succeed:
  // the abort state must not outlast the call that caused it.
  EXPECT_FALSE(io->ParamsFromBuffer(png.data(), 0));
  EXPECT_TRUE(io->Aborting());
  ASSERT_TRUE(io->ParamsFromBuffer(png.data(), static_cast<int32_t>(png.size())));
  EXPECT_EQ(io->Params()->FileType, ioPNG);

  // The parameter set probes through a front end of its own.
  TIOParams params(nullptr);
  ASSERT_TRUE(params.Read(png.data(), static_cast<int32_t>(png.size()), 0));
  EXPECT_EQ(params.Width, 7);
  EXPECT_EQ(params.FileType, ioPNG);
}

TEST_F(ParamsProbe, JpegMetadataIsInjectedWithoutDecoding) {
  const std::string jpeg = image("photo.jpg", "jpg", "16x16");
  TVarnexaIO io(nullptr);
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Artist = "Injected Artist";
  io.Params()->EXIF_Make = "Maker";
  ASSERT_TRUE(io.InjectJpegEXIF(jpeg));
  // The caption is added only after the EXIF injection, and all tags are read after the second
  // one. This also proves that injecting IPTC keeps the EXIF data already in the file. Dataset
  // 2:120 is what exiftool calls Caption-Abstract.
  io.Params()->IPTC_Info()->AddStringItem(2, 120, "injected caption");
  ASSERT_TRUE(io.InjectJpegIPTC(jpeg));
  const std::string tags = exiftool({"-Artist", "-Make", "-Caption-Abstract"}, jpeg);
  EXPECT_NE(tags.find("Injected Artist"), std::string::npos) << tags;
  EXPECT_NE(tags.find("Maker"), std::string::npos) << tags;
  EXPECT_NE(tags.find("injected caption"), std::string::npos) << tags;

  // A copy that fails leaves the file as it was.
  const std::string notJpeg = fFolder.write("not.jpg", std::string("plain text, no markers"));
  EXPECT_FALSE(io.InjectJpegEXIF(notJpeg));
  EXPECT_EQ(readText(notJpeg), "plain text, no markers");
}

// The injection is the JPEG codec's: without it registered every form
// raises, and the file is not touched.
TEST_F(ParamsProbe, JpegInjectionNeedsTheJpegCodec) {
  const std::string jpeg = image("kept.jpg", "jpg", "8x8");
  const std::string before = readText(jpeg);
  // Acts on the shared codec registry, not on one TVarnexaIO, so it affects every object that
  // looks up the JPEG codec afterwards.
  varnexa::detail::unregisterCodec(ioJPEG);
  TVarnexaIO io(nullptr);
  // Both kinds of metadata are present, so a refusal cannot come from having nothing to inject.
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Artist = "Nobody";
  io.Params()->IPTC_Info()->AddStringItem(2, 120, "no caption");
  TMemoryStream in;
  in.LoadFromFile(jpeg);
  TMemoryStream out;
  const std::function<void()> calls[] = {
      [&] { (void)io.InjectJpegEXIF(jpeg); },
      [&] { (void)io.InjectJpegIPTC(jpeg); },
      [&] { (void)io.InjectJpegEXIFStream(&in, &out); },
      [&] { (void)io.InjectJpegIPTCStream(&in, &out); },
  };
  for (const auto& call : calls) {
    // Caught by hand to compare the exact message. Each of the four forms must raise; one that
    // returns normally is reported and the loop goes on.
    try {
      call();
      ADD_FAILURE() << "no raise";
    } catch (const EVXException& Error) {
      EXPECT_STREQ(Error.what(), "JPEG codec is not available yet");
    }
  }
  EXPECT_EQ(readText(jpeg), before);
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(ParamsProbe, TiffExifGoesIntoTheChosenPage) {
  const std::string tiff = fFolder.path("pages.tif");
  // Both byte orders are written to the same path; each round creates the file anew, so nothing
  // injected in the first remains in the second.
  for (const char* endian : {"lsb", "msb"}) {
    SCOPED_TRACE(endian);
    // Three pages of widths 10, 11 and 12. Page indexes start at 0, so the injection into page 1
    // below targets the middle one.
    ASSERT_TRUE(runImageMagick({"-size", "10x6", "xc:red", "-size", "11x6", "xc:green", "-size", "12x6", "xc:blue",
                                "-depth", "8", "-define", std::string("tiff:endian=") + endian, tiff}));
    TVarnexaIO io(nullptr);
    io.Params()->EXIF_HasEXIFData = true;
    io.Params()->EXIF_Artist = "Page Artist";
    // 0.004 seconds is 1/250, the form in which exiftool prints it.
    io.Params()->SetEXIF_ExposureTime(0.004);
    io.Params()->EXIF_UserComment = "in page one";
    ASSERT_TRUE(io.InjectTIFFEXIF(tiff, 1));

    std::string info;
    ASSERT_TRUE(runProgram({"tiffinfo", tiff}, &info));
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    TVXTIFFHandler pages;
    ASSERT_TRUE(pages.ReadFile(tiff));
    ASSERT_EQ(pages.GetPagesCount(), 3);
    // The injection must keep the file's byte order.
    EXPECT_EQ(pages.LittleEndian(), std::string(endian) == "lsb");
    // Tag 34665 points to the EXIF directory. FindTag gives -1 when a page lacks the tag and its
    // index otherwise, so index 0 counts as found.
    EXPECT_EQ(pages.FindTag(0, 34665), -1);
    EXPECT_GE(pages.FindTag(1, 34665), 0);
    // The page is written to a file of its own, so the tags read there can only come from page 1.
    pages.WriteFile(fFolder.path("page1.tif"), 1);
    const std::string tags = exiftool({"-Artist", "-ExposureTime", "-UserComment"}, fFolder.path("page1.tif"));
    EXPECT_NE(tags.find("Page Artist"), std::string::npos) << tags;
    EXPECT_NE(tags.find("1/250"), std::string::npos) << tags;
    EXPECT_NE(tags.find("in page one"), std::string::npos) << tags;
  }
}

TEST_F(ParamsProbe, TiffExifInjectedIntoItsOwnStreamRewritesItFromItsStart) {
  const Bytes tiff = readFile(image("one.tif", "tiff"));
  TMemoryStream stream;
  const Bytes prefix(10, 0xAB);
  stream.WriteBuffer(prefix.data(), 10);
  stream.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
  // Writing left the position at the end; it must go back to 10, where the TIFF begins, because
  // the injection takes the current position as the start of its input.
  stream.SetPosition(10);
  TVarnexaIO io(nullptr);
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Artist = "Stream Artist";
  ASSERT_TRUE(io.InjectTIFFEXIF(&stream, &stream, 0));
  const Bytes all = contentOf(stream);
  // Stops the test before begin() + 10 could run past the end of a short result.
  ASSERT_GT(all.size(), 10u);
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 10), prefix);
  // TIFF offsets count from the file's own start, so the part behind the prefix must be readable
  // as a separate file.
  const std::string out = fFolder.write("out.tif", Bytes(all.begin() + 10, all.end()));
  EXPECT_NE(exiftool({"-Artist"}, out).find("Stream Artist"), std::string::npos);

  // Not TIFF, or no such page: raised, nothing written.
  auto junk = memoryStreamOf(Bytes(40, 1));
  // One sink serves both failing calls, so the single size check at the end covers the two of
  // them.
  TMemoryStream sink;
  EXPECT_THROW((void)io.InjectTIFFEXIF(junk.get(), &sink, 0), EVXException);
  auto again = memoryStreamOf(tiff);
  // The file has one page, so index 3 does not exist.
  EXPECT_THROW((void)io.InjectTIFFEXIF(again.get(), &sink, 3), EVXException);
  EXPECT_EQ(sink.Size(), 0);
}

}  // namespace
}  // namespace varnexa::testing
