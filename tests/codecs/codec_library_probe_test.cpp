// Ordinary JPEG loads with an optional codec library in the program's
// folder that the pack cannot use: a file the dynamic linker refuses, one
// without the library's entry point, one of another version, and one of the
// right version whose codec objects this build does not bind. The engine
// rule is asked as start-up has it ask; the pack's own codec decodes the
// file as djpeg does, and the debug log names the file and the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec_fixture.h"
#include "codecs/magick/vxmiscplugins.h"
#include "foundation/pack_startup.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa::testing {
namespace {

namespace fs = std::filesystem;

class CodecLibraryProbe : public AllFormatsTest {
protected:
  void SetUp() override {
    AllFormatsTest::SetUp();
    varnexa::detail::setExecutableFolder(fProgram.path());
    VXUnloadVXLib();
    // The unit start-up that lets the engine rule ask the library.
    VXUtilsInitUnit();
  }
  void TearDown() override {
    SetDebugLogFile("");
    // Closed again, as the pack's end leaves it.
    varnexa::detail::openCodecLibraryQuestions(false);
    VXUnloadVXLib();
    varnexa::detail::setExecutableFolder("");
    VXGetGlobalSettings()->SetImagingEngines(vxenAuto);
    AllFormatsTest::TearDown();
  }

  TempFolder fProgram{"vxprobeprogram"};
};

// djpeg's pixels of File with the DCT method a load chose.
ReferenceImage probeDjpeg(const std::string& File, TIOJPEGDctMethod Method, const std::string& Out) {
  const char* dct = Method == ioJPEG_IFAST ? "fast" : Method == ioJPEG_FLOAT ? "float" : "int";
  EXPECT_TRUE(runProgram({"djpeg", "-dct", dct, "-pnm", "-outfile", Out, File}));
  return readPnm(readFile(Out));
}

TEST_F(CodecLibraryProbe, JpegLoadsWithTheOwnCodecWhateverLibraryLiesBesideTheProgram) {
  const std::string source = path("source.ppm");
  ASSERT_TRUE(runImageMagick({"-size", "45x31", "gradient:orange-navy", "-rotate", "30", "-resize", "45x31!",
                              "PPM:" + source}));
  const std::string jpeg = path("photo.jpg");
  ASSERT_TRUE(runProgram({"cjpeg", "-quality", "85", "-outfile", jpeg, source}));
  // The same file under a name that says nothing: found by its content.
  const std::string unnamed = path("photo.img");
  fs::copy_file(jpeg, unnamed);

  const struct {
    const char* what;
    const char* fixture;  // nullptr: no file; "" a text file
    const char* name;
    std::vector<std::string> reasons;  // in the debug log, after "<file> skipped: "
  } cases[] = {
      {"no library", nullptr, "libvxlib.so", {}},
      {"not a shared object", "", "libvxlib.so", {"dlopen failed: "}},
      {"a dependency nowhere", FAKE_VXLIB_UNRESOLVED_PLUGIN, "libvxlib32.so",
       {"dlopen failed: ", "undefined symbol: varnexa_fake_plugin_dependency_nowhere"}},
      {"no entry point", FAKE_VXLIB_NOENTRY_PLUGIN, "libnoctel.so", {"missing symbol VXLibGetVersion"}},
      {"another version", FAKE_VXLIB_OLD_PLUGIN, "libvxlib.so", {"version \"5.3.0.0\", expected \"5.4.2.0\""}},
      {"the right version", FAKE_VXLIB_PLUGIN, "libvxlib.so", {"its codec objects are not bound"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VXUnloadVXLib();
    for (const auto& entry : fs::directory_iterator(fProgram.path())) fs::remove(entry.path());
    const std::string library = fProgram.path(c.name);
    if (c.fixture != nullptr && *c.fixture != '\0') fs::copy_file(c.fixture, library);
    else if (c.fixture != nullptr) std::ofstream(library) << "not a library";
    const std::string debugLog = path("debug.log");
    SetDebugLogFile(debugLog);
    // A new resolution, as after a change of the engine settings.
    VXGetGlobalSettings()->SetImagingEngines(vxenAuto);

    for (const std::string& file : {jpeg, unnamed}) {
      TVXBitmap loaded;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(&loaded);
      ASSERT_TRUE(io.LoadFromFile(file, true)) << file;
      EXPECT_FALSE(io.Aborting());
      EXPECT_EQ(io.Params()->FileType, ioJPEG);
      EXPECT_TRUE(samePixels(loaded, probeDjpeg(file, io.Params()->JPEG_DCTMethod, path("djpeg.pnm")))) << file;
    }
    EXPECT_EQ(VXGetGlobalSettings()->ActiveJPEGEngine(), vxenNative);

    const std::string text = readText(debugLog);
    if (c.reasons.empty()) {
      EXPECT_EQ(text.find("skipped"), std::string::npos) << text;
      continue;
    }
    const std::string head = "VXLib: " + library + " skipped: ";
    EXPECT_NE(text.find(head + c.reasons.front()), std::string::npos) << text;
    for (const std::string& reason : c.reasons) EXPECT_NE(text.find(reason), std::string::npos) << text;
  }
}

// The ImageMagick binding's probe: a wand file the dynamic linker refuses is
// passed over with the reason in the debug log, and the next name serves.
TEST_F(CodecLibraryProbe, ImageMagickLogsTheWandFileItCouldNotLoad) {
  const std::string broken = fProgram.path("libMagickWand-broken.so");
  fs::copy_file(FAKE_VXLIB_UNRESOLVED_PLUGIN, broken);
  const std::string debugLog = path("debug.log");
  SetDebugLogFile(debugLog);
  varnexa::detail::setImageMagickLibraryNames(broken, "libMagickWand-6.Q16.so.6", "libvx-missing-core.so",
                                              "libMagickCore-6.Q16.so.6");
  TVXMiscPluginsImageMagick::Initialize(true);
  EXPECT_TRUE(TVXMiscPluginsImageMagick::IsAvailable());
  const std::string text = readText(debugLog);
  EXPECT_NE(text.find("ImageMagick: " + broken + " skipped: dlopen failed: "), std::string::npos) << text;
  EXPECT_NE(text.find("undefined symbol: varnexa_fake_plugin_dependency_nowhere"), std::string::npos) << text;

  varnexa::detail::setImageMagickLibraryNames("", "", "", "");
  TVXMiscPluginsImageMagick::Initialize(true);
  EXPECT_TRUE(TVXMiscPluginsImageMagick::IsAvailable());
}

}  // namespace
}  // namespace varnexa::testing
