// The ImageMagick binding, loaded (the distribution's libraries) and not
// loaded (pointed at library names that do not exist): registration,
// content test, reading and writing through the wand library.

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "codecs/magick/vxmiscplugins.h"
#include "foundation/failure.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "platform/rtl/streams.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kMIFF = 8206, kFITS = 8193;

class MagickBindingTest : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    VXFillFormatRegistry();
    VXGetGlobalSettings()->DLLLoadingLog.clear();
  }
  void TearDown() override {
    detail::setImageMagickLibraryNames("", "", "", "");
    VXFillFormatRegistry();
  }
};

std::unique_ptr<TVXBitmap> magickPattern(TVXPixelFormat Format, int32_t Width = 21, int32_t Height = 9) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(y));
      if (Format == vx8g) row[x] = static_cast<uint8_t>(x * 12 + y);
      if (Format == vx16g) reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(x * 3001 + y * 5);
      if (Format == vx24RGB) {
        row[3 * x] = static_cast<uint8_t>(x * 12);
        row[3 * x + 1] = static_cast<uint8_t>(y * 28);
        row[3 * x + 2] = static_cast<uint8_t>(200 - x);
      }
    }
  return b;
}

Bytes writeMagick(TVXBitmap& Bitmap, int32_t FileType, bool& Aborting) {
  TIOParams params(nullptr);
  params.FileType = FileType;
  TMemoryStream stream;
  NullProgress progress(Aborting);
  VXImageMagickWriteStream(stream, Bitmap, params, progress);
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return Bytes(p, p + stream.Size());
}

Decoded readMagick(const Bytes& File, bool Native = false) {
  Decoded d;
  TBytesStream stream(File);
  NullProgress progress(d.Aborting);
  d.Params->NativePixelFormat = Native;
  VXImageMagickReadStream(stream, *d.Bitmap, *d.Params, progress, false);
  return d;
}

TEST_F(MagickBindingTest, LoadedLibrariesReadAndWrite) {
  ASSERT_TRUE(TVXMiscPluginsImageMagick::IsAvailable());
  EXPECT_NE(VXGetGlobalSettings()->DLLLoadingLog.find("libMagickWand-6.Q16.so.6: Loaded\r\n"), std::string::npos);
  TVXMiscPluginsImageMagick::RegisterPlugin();

  // Writing reads each format's own rows (the sanitizer sees any read past
  // a grey row); the file holds the pixels, in sRGB.
  for (const TVXPixelFormat written : {vx24RGB, vx8g, vx16g}) {
    SCOPED_TRACE(std::to_string(written));
    const auto image = magickPattern(written);
    bool aborting = false;
    const Bytes miff = writeMagick(*image, kMIFF, aborting);
    ASSERT_FALSE(aborting);
    const std::string file = path("ours.miff");
    ASSERT_TRUE(writeFile(file, miff));
    EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(file)));
    const Decoded d = readMagick(miff);
    ASSERT_FALSE(d.Aborting);
    EXPECT_TRUE(samePixels(*d.Bitmap, *image));

    TBytesStream stream(miff);
    EXPECT_TRUE(VXImageMagickTryStream(stream, kMIFF));
    EXPECT_FALSE(VXImageMagickTryStream(stream, kFITS));
    EXPECT_EQ(stream.Position(), 0);
  }

  // Grey files stay grey: 16 bits with NativePixelFormat, else 8.
  const std::string grey16 = path("grey16.miff");
  ASSERT_TRUE(runImageMagick({"-size", "17x5", "gradient:black-white", "-type", "grayscale", "-depth", "16", grey16}));
  EXPECT_EQ(readMagick(readFile(grey16), true).Bitmap->GetPixelFormat(), vx16g);
  EXPECT_EQ(readMagick(readFile(grey16), false).Bitmap->GetPixelFormat(), vx8g);
  // A bilevel one stays bilevel.
  const std::string mono = path("mono.pbm");
  ASSERT_TRUE(runImageMagick({"-size", "17x5", "pattern:checkerboard", "-monochrome", mono}));
  const Decoded bilevel = readMagick(readFile(mono));
  EXPECT_EQ(bilevel.Bitmap->GetPixelFormat(), vx1g);
  EXPECT_TRUE(samePixels(*bilevel.Bitmap, decodeWithImageMagick(mono)));

  // Something ImageMagick cannot read.
  EXPECT_TRUE(readMagick(Bytes(40, 0x11)).Aborting);
}

// Files ImageMagick labels linear RGB (DPX) read with their stored
// samples, as ImageMagick decodes them, not converted to sRGB; bilevel
// files stored at 16 bits (a MIFF) stay bilevel.
TEST_F(MagickBindingTest, LinearAndBilevelFilesReadAsImageMagickShowsThem) {
  ASSERT_TRUE(TVXMiscPluginsImageMagick::IsAvailable());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    TVXPixelFormat format;
    bool linear;
  };
  const std::vector<Case> cases{
      {"colour.dpx", {"-seed", "3", "-size", "23x11", "plasma:fractal", "-depth", "10"}, vx24RGB, true},
      {"colour8.dpx", {"-size", "23x11", "gradient:navy-orange", "-depth", "8"}, vx24RGB, true},
      {"mono.miff", {"-size", "17x5", "pattern:checkerboard", "-monochrome"}, vx1g, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    std::vector<std::string> args = c.args;
    args.push_back(file);
    ASSERT_TRUE(runImageMagick(args));
    const Decoded d = readMagick(readFile(file));
    ASSERT_FALSE(d.Aborting);
    EXPECT_EQ(d.Bitmap->GetPixelFormat(), c.format);
    EXPECT_EQ(d.Params->BitsPerSample, c.format == vx1g ? 1 : 8);
    EXPECT_TRUE(samePixels(*d.Bitmap, decodeWithImageMagick(file), 1));
    if (!c.linear) continue;
    // Converted from linear to sRGB the samples would be far off.
    const std::string converted = file + ".ppm";
    ASSERT_TRUE(runImageMagick({file, "-colorspace", "sRGB", "-depth", "8", "ppm:" + converted}));
    EXPECT_GT(pixelDifference(*d.Bitmap, readPnm(readFile(converted))).Worst, 30);
  }
}

TEST_F(MagickBindingTest, RegistrationReplacesPdfAndPostScript) {
  ASSERT_NE(VXFormatInfoOfType(18), nullptr);
  TVXMiscPluginsImageMagick::RegisterPlugin();
  EXPECT_EQ(VXFormatInfoOfType(18), nullptr);
  EXPECT_EQ(VXFormatInfoOfType(17), nullptr);
  const TVXFileFormatInfo* pdf = VXFormatInfoOfExtension("PDF");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->FileType, 8196);
  ASSERT_NE(VXFormatInfoOfType(kMIFF), nullptr);
  EXPECT_NE(VXFormatInfoOfType(kMIFF)->WriteFunction, nullptr);
  // ImageMagick cannot write a font package: the registry says so.
  ASSERT_NE(VXFormatInfoOfType(8200), nullptr);
  EXPECT_EQ(VXFormatInfoOfType(8200)->WriteFunction, nullptr);

  // With the pack's other PDF reader there, no PDF row is added.
  VXFillFormatRegistry();
  VXRegisterFormatInfo(new TVXFileFormatInfo(8222, "Other PDF", "PDF", false, {}, nullptr, nullptr, nullptr));
  TVXMiscPluginsImageMagick::RegisterPlugin();
  EXPECT_EQ(VXFormatInfoOfType(8196), nullptr);
  EXPECT_EQ(VXFormatInfoOfType(18), nullptr);
}

TEST_F(MagickBindingTest, MissingLibrariesGiveTheNotAvailablePath) {
  detail::setImageMagickLibraryNames("libvx-missing-wand-a.so", "libvx-missing-wand-b.so", "libvx-missing-core-a.so",
                                     "libvx-missing-core-b.so");
  TVXMiscPluginsImageMagick::Initialize(true);
  EXPECT_FALSE(TVXMiscPluginsImageMagick::IsAvailable());
  const std::string& log = VXGetGlobalSettings()->DLLLoadingLog;
  EXPECT_NE(log.find("libvx-missing-wand-a.so: FAILED\r\nlibvx-missing-wand-b.so: FAILED\r\n"), std::string::npos);
  // Both wand names failed: no core name is tried.
  EXPECT_EQ(log.find("core"), std::string::npos);

  const auto image = magickPattern(vx24RGB);
  bool aborting = false;
  EXPECT_TRUE(writeMagick(*image, kMIFF, aborting).empty());
  EXPECT_TRUE(aborting);
  EXPECT_TRUE(readMagick(Bytes(100, 1)).Aborting);
  TBytesStream stream(Bytes(100, 1));
  EXPECT_FALSE(VXImageMagickTryStream(stream, kMIFF));
  EXPECT_EQ(VXImageMagickPageCount(stream), 0);

  // Only the wand library there: never available, the core names tried on
  // every call.
  detail::setImageMagickLibraryNames("libMagickWand-6.Q16.so.6", "", "libvx-missing-core-a.so", "");
  TVXMiscPluginsImageMagick::Initialize(true);
  VXGetGlobalSettings()->DLLLoadingLog.clear();
  EXPECT_FALSE(TVXMiscPluginsImageMagick::IsAvailable());
  EXPECT_FALSE(TVXMiscPluginsImageMagick::IsAvailable());
  EXPECT_EQ(log, "libvx-missing-core-a.so: FAILED\r\nlibMagickCore-6.Q16HDRI.so.6: FAILED\r\n"
                 "libvx-missing-core-a.so: FAILED\r\nlibMagickCore-6.Q16HDRI.so.6: FAILED\r\n");

  detail::setImageMagickLibraryNames("", "", "", "");
  TVXMiscPluginsImageMagick::Initialize(true);
  EXPECT_TRUE(TVXMiscPluginsImageMagick::IsAvailable());
}

}  // namespace
}  // namespace varnexa::testing
