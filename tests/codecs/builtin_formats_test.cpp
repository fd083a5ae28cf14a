// The format list: what the formats module's start registers, and that every
// registered codec is reachable through the front end's generic calls.

#include <gtest/gtest.h>

#include <memory>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "procfront/proc_unit.h"
#include "foundation/pack_startup.h"
#include "tests/codecs/codec_fixture.h"

namespace varnexa::testing {
namespace {

TEST(BuiltinFormats, StartRegistersEveryCodecAndEndTakesThemOut) {
  const std::vector<varnexa::detail::CodecDescriptor> saved = varnexa::detail::registeredCodecs();
  varnexa::detail::restoreCodecs({});
  registerBuiltinFormats();
  for (const int32_t type : {ioBMP, ioPXM, ioWBMP, ioTGA, ioPCX, ioDCX, ioBMPRAW, ioJPEG, ioPNG, ioICO, ioCUR})
    EXPECT_NE(varnexa::detail::findCodec(type), nullptr) << "file type " << type;
  const auto* settings = VXGetGlobalSettings();
  EXPECT_TRUE(settings->DefGIF_LZWDECOMPFUNC && settings->DefGIF_LZWCOMPFUNC && settings->DefTIFF_LZWDECOMPFUNC &&
              settings->DefTIFF_LZWCOMPFUNC);
  unregisterBuiltinFormats();
  EXPECT_TRUE(varnexa::detail::registeredCodecs().empty());
  varnexa::detail::restoreCodecs(saved);
}

// Every registered descriptor answers the generic calls: an image saved with
// SaveToFile / SaveToStream of its type (where the codec writes) loads again
// with LoadFromFile / LoadFromStream, by type and by content.
using GenericCalls = AllFormatsTest;

TEST_F(GenericCalls, EveryRegisteredFormatIsReachable) {
  for (const varnexa::detail::CodecDescriptor& codec : varnexa::detail::registeredCodecs()) {
    SCOPED_TRACE(codec.name);
    TVXBitmap image;
    ASSERT_TRUE(image.Allocate(32, 20, vx24RGB));
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        auto* p = static_cast<uint8_t*>(image.ScanLine(y)) + 3 * x;
        p[0] = static_cast<uint8_t>(8 * x);
        p[1] = static_cast<uint8_t>(12 * y);
        p[2] = static_cast<uint8_t>(x ^ y);
      }
    // Raw pixel data tells no size: the reader takes the current image's.
    const bool sized = codec.fileType != ioBMPRAW;
    // The cursor is read only: an icon file stands for its content.
    const int32_t writeType = codec.save != nullptr ? codec.fileType : ioICO;
    const std::string file = path(std::string("generic.") + std::to_string(codec.fileType));
    TVarnexaIO writer(nullptr);
    writer.SetAttachedVXBitmap(&image);
    writer.SaveToFile(file, writeType);
    ASSERT_FALSE(writer.Aborting());
    TMemoryStream stream;
    writer.SaveToStream(&stream, writeType);
    ASSERT_FALSE(writer.Aborting());
    ASSERT_GT(stream.Size(), 0);
    if (codec.fileType == ioCUR) {
      // An icon directory of resource type 2 is a cursor (the hot spot
      // fields stand where the icon's planes and bit count are).
      uint8_t two = 2;
      stream.SetPosition(2);
      stream.WriteBuffer(&two, 1);
      stream.SaveToFile(file);
    }

    for (const bool fromFile : {true, false}) {
      TVXBitmap loaded;
      if (!sized) {
        ASSERT_TRUE(loaded.Allocate(32, 20, vx24RGB));
      }
      TVarnexaIO reader(nullptr);
      reader.SetAttachedVXBitmap(&loaded);
      stream.SetPosition(0);
      const bool ok = fromFile ? reader.LoadFromFile(file, codec.fileType) : reader.LoadFromStream(&stream, codec.fileType);
      EXPECT_TRUE(ok) << (fromFile ? "file" : "stream");
      EXPECT_EQ(loaded.Width(), 32);
      EXPECT_EQ(loaded.Height(), 20);
      EXPECT_EQ(reader.Params()->FileType, codec.fileType);
    }
    // A codec that writes nothing was given another format's file, which
    // detection rightly takes for that format.
    if (writeType == codec.fileType &&
        (codec.test != nullptr || codec.fileType == ioBMP || codec.fileType == ioJPEG || codec.fileType == ioICO)) {
      // Known by content: the generic call finds the format itself.
      TVXBitmap detected;
      TVarnexaIO reader(nullptr);
      reader.SetAttachedVXBitmap(&detected);
      EXPECT_TRUE(reader.LoadFromFile(file)) << "detected from content";
      EXPECT_EQ(reader.Params()->FileType, codec.fileType);
    }
  }
}

// With WicFastLoading set, PNG and JPEG go to the system imaging component
// where the build has one; this one has none, so the pack's codecs read them.
TEST_F(GenericCalls, FastLoadingFallsBackToThePacksCodecs) {
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(16, 8, vx24RGB));
  image.Fill(clRed);
  for (const int32_t type : {ioPNG, ioJPEG}) {
    SCOPED_TRACE(type);
    const std::string file = path("fast." + std::to_string(type));
    TVarnexaIO writer(nullptr);
    writer.SetAttachedVXBitmap(&image);
    writer.SaveToFile(file, type);
    TVXBitmap loaded;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&loaded);
    reader.SetWicFastLoading(true);
    EXPECT_TRUE(reader.LoadFromFile(file, type));
    EXPECT_EQ(loaded.Width(), 16);
    TMemoryStream stream;
    writer.SaveToStream(&stream, type);
    stream.SetPosition(0);
    EXPECT_TRUE(reader.LoadFromStream(&stream, type));
    EXPECT_EQ(loaded.Height(), 8);
  }
}

// A load that fails tells why in the pack's debug log.
TEST_F(GenericCalls, AFailedLoadWritesItsReasonToTheDebugLog) {
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(16, 8, vx24RGB));
  TVarnexaIO writer(nullptr);
  writer.SetAttachedVXBitmap(&image);
  TMemoryStream whole;
  writer.SaveToStream(&whole, ioBMP);
  TMemoryStream cut;
  whole.SetPosition(0);
  cut.CopyFrom(&whole, 40);
  cut.SaveToFile(path("cut.bmp"));

  TVarnexaIO::SetPrintLogFile(path("varnexa_codec_test.log"));
  TVXBitmap loaded;
  TVarnexaIO reader(nullptr);
  reader.SetAttachedVXBitmap(&loaded);
  EXPECT_FALSE(reader.LoadFromFile(path("cut.bmp"), ioBMP));
  const std::string log = readText(DebugLogFile());
  TVarnexaIO::SetPrintLogFile("");
  EXPECT_NE(log.find("Loading " + path("cut.bmp") + " (BMP) failed: BMP: "), std::string::npos) << log;
}

}  // namespace
}  // namespace varnexa::testing
