// The front end's JPEG loads and saves: metadata written as markers that an
// independent reader (exiftool) reads back, the caller's image left as it
// was, the Photoshop resolution resource, stream headers.

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/color_profile.h"
#include "codec_fixture.h"
#include "codecs/jpeg/jpeg_descriptor.h"
#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "io/marker_list.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {
namespace {

// Fills the bitmap with a horizontal ramp whose top value stays below 255: at width 24 the last
// column gets 23 * 255 / 24 = 244. The y * 9 term fits a byte for up to 29 rows (28 * 9 = 252).
// Formats other than vx8g go through the 24-bit setter, so a caller wanting vx1g converts
// afterwards.
std::unique_ptr<TVXBitmap> image(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      if (Format == vx8g)
        b->SetPixels_vx8(x, y, static_cast<uint8_t>(x * 255 / Width));
      else
        b->SetPixels_vx24RGB(x, y, TRGB{static_cast<uint8_t>(y * 9), 128, static_cast<uint8_t>(x * 255 / Width)});
    }
  return b;
}

class JpegFrontEnd : public CodecTest {
protected:
  void SetUp() override {
    CodecTest::SetUp();
    installProcessingServices();
    VXFillFormatRegistry();
    varnexa::detail::registerCodec(varnexa::detail::jpegCodec());
    // The engine lives in the global settings, so TearDown has to set it to vxenAuto again;
    // otherwise later tests in the same process would inherit vxenNative.
    VXGetGlobalSettings()->SetJPEGEngine(vxenNative);
  }
  void TearDown() override {
    VXGetGlobalSettings()->SetJPEGEngine(vxenAuto);
    varnexa::detail::restoreCodecs({});
    CodecTest::TearDown();
  }

  // With -s3 exiftool prints bare values without tag names, so once the line end is trimmed the
  // result compares directly with the stored text.
  std::string exiftool(const std::string& Tag, const std::string& File) {
    std::string out;
    EXPECT_TRUE(runProgram({"exiftool", "-s3", "-" + Tag, File}, &out));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
};

TEST_F(JpegFrontEnd, SavedMetadataReadsBackInExiftoolAndInOurLoader) {
  std::unique_ptr<TVXBitmap> source = image(24, 16, vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  TIOParams& params = *io.Params();
  params.WriteIPTCField(2, 5, "Harbour at dawn");
  params.WriteIPTCField(2, 80, "A. Painter");
  params.EXIF_Make = "Maker";
  params.EXIF_Model = "Model 7";
  params.EXIF_Software = "Varnexa test";
  params.EXIF_Artist = "Someone";
  params.EXIF_DateTime = "2026:12:16 10:00:00";
  params.EXIF_HasEXIFData = true;
  const std::string file = path("meta.jpg");
  io.SaveToFileJpeg(file);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(params.FileType, ioJPEG);

  EXPECT_EQ(exiftool("IPTC:ObjectName", file), "Harbour at dawn");
  EXPECT_EQ(exiftool("IPTC:By-line", file), "A. Painter");
  EXPECT_EQ(exiftool("EXIF:Make", file), "Maker");
  EXPECT_EQ(exiftool("EXIF:Model", file), "Model 7");

  // A second save replaces the blocks rather than adding more.
  io.SaveToFileJpeg(file);
  // This counts the list held by the parameters after two saves, not the segments of the file.
  // 0xE1 is APP1, which carries EXIF, and 0xED is APP13, which carries the Photoshop resources
  // with IPTC; each match adds 1.
  TVXMarkerList& markers = *params.JPEG_MarkerList();
  int32_t app1 = 0;
  int32_t app13 = 0;
  for (int32_t i = 0; i < markers.Count(); ++i) {
    app1 += markers.GetMarkerType(i) == 0xE1;
    app13 += markers.GetMarkerType(i) == 0xED;
  }
  EXPECT_EQ(app1, 1);
  EXPECT_EQ(app13, 1);

  TVXBitmap loaded;
  // A second TVarnexaIO with its own parameters does the reading, so the values below come from
  // the file and not from what was set on io.
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&loaded);
  reader.Params()->GetMetaData = true;
  ASSERT_TRUE(reader.LoadFromFileJpeg(file));
  EXPECT_EQ(reader.Params()->FileType, ioJPEG);
  EXPECT_EQ(loaded.Width(), 24);
  EXPECT_EQ(reader.Params()->ReadIPTCField(2, 5), "Harbour at dawn");
  EXPECT_EQ(reader.Params()->EXIF_Make, "Maker");
  EXPECT_TRUE(reader.Params()->EXIF_HasEXIFData);
}

TEST_F(JpegFrontEnd, SavedColourProfileReadsBackInExiftool) {
  std::unique_ptr<TVXBitmap> source = image(24, 16, vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  TVXICC& profile = *io.Params()->InputICCProfile();
  profile.Assign_AdobeRGB1998();
  const std::vector<uint8_t> expected = profile.Raw();
  // If the profile were empty, the last comparison could pass with two empty strings and prove
  // nothing.
  ASSERT_FALSE(expected.empty());
  const std::string file = path("profile.jpg");
  io.SaveToFileJpeg(file);
  ASSERT_FALSE(io.Aborting());

  std::string bytes;
  // Calls runProgram directly because the exiftool helper strips trailing CR and LF bytes, which
  // may be real content in a binary profile.
  ASSERT_TRUE(runProgram({"exiftool", "-b", "-ICC_Profile", file}, &bytes));
  EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));
}

TEST_F(JpegFrontEnd, SavingLeavesTheImageInItsPixelFormat) {
  for (const TVXPixelFormat format : {vx8g, vx1g, vx24RGB}) {
    std::unique_ptr<TVXBitmap> source = image(16, 8, format == vx1g ? vx24RGB : format);
    if (format == vx1g) {
      ASSERT_TRUE(source->SetPixelFormat(vx1g));
    }
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(source.get());
    TBytesStream stream;
    io.SaveToStreamJpeg(&stream);
    EXPECT_FALSE(io.Aborting());
    EXPECT_EQ(source->PixelFormat(), format);
    EXPECT_GT(stream.Size(), 100);
  }
}

TEST_F(JpegFrontEnd, ResolutionResourceShowsTheCurrentResolution) {
  // An APP13 block holding the 8BIM 0x03ED resource with an empty name.
  std::vector<uint8_t> app13{'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0,
                             '8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16};
  // The header above is 26 bytes (14 for the signature, 4 for 8BIM, 2 for the id, 2 for the empty
  // name, 4 for the size), and these 16 zeros are the data its size field announces. The stored
  // resolution therefore starts at zero, and the values read back must have been put there by the
  // save.
  app13.resize(app13.size() + 16, 0);
  std::unique_ptr<TVXBitmap> source = image(8, 8, vx24RGB);
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(source.get());
  io.Params()->JPEG_MarkerList()->AddMarker(0xED, app13.data(), static_cast<uint16_t>(app13.size()));
  io.Params()->SetDpiX(240);
  io.Params()->SetDpiY(120);
  // An IPTC list marked as changed would rebuild the block (empty: deleted).
  io.Params()->IPTC_Info()->SetUserChanged(false);
  const std::string file = path("res.jpg");
  io.SaveToFileJpeg(file);
  ASSERT_FALSE(io.Aborting());
  // The two axes have different values so that a swap of X and Y would show.
  EXPECT_EQ(exiftool("Photoshop:XResolution", file), "240");
  EXPECT_EQ(exiftool("Photoshop:YResolution", file), "120");
}

TEST_F(JpegFrontEnd, StreamHeadersFrameEachImage) {
  std::unique_ptr<TVXBitmap> first = image(10, 6, vx24RGB);
  std::unique_ptr<TVXBitmap> second = image(7, 5, vx24RGB);
  TBytesStream stream;
  for (TVXBitmap* b : {first.get(), second.get()}) {
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(b);
    io.SetStreamHeaders(true);
    io.SaveToStreamJpeg(&stream);
    ASSERT_FALSE(io.Aborting());
  }
  // With stream headers on, the stream opens with this text instead of the JPEG start bytes FF D8.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Bytes().data()), 4), "JFIF");
  stream.SetPosition(0);
  // The widths differ, so each load is tied to its own image. The reader is not told about the
  // headers; it has to recognise them itself.
  for (const int32_t width : {10, 7}) {
    TVXBitmap loaded;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&loaded);
    ASSERT_TRUE(io.LoadFromStreamJpeg(&stream));
    EXPECT_EQ(loaded.Width(), width);
  }
  // The last load must stop exactly at the end of its image, neither short of it nor relying on
  // bytes beyond.
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST_F(JpegFrontEnd, UnreadableDataFailsWithAborting) {
  TVXBitmap loaded;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&loaded);
  TBytesStream junk(std::vector<uint8_t>(400, 0x42));
  EXPECT_FALSE(io.LoadFromStreamJpeg(&junk));
  EXPECT_TRUE(io.Aborting());
}

}  // namespace
}  // namespace varnexa::testing
