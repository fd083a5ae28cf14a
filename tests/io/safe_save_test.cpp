// Saves to a named file replace the file only when they succeed: a save the
// codec refuses, one the user stops, one the disk refuses and one whose
// writer raises leave the file that was there byte for byte, and no
// temporary file behind.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/io_viewer.h"
#include "io/layers_file_hooks.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/kill_point.h"
#include "tests/support/still_viewer.h"
#include "tests/io/io_fixture.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::TempFolder;

// Drives saves through TVarnexaIO over an existing file and compares the folder before and after.
// The table of built-in formats feeds the tests that put down a good file, provoke a refusal, a
// size limit, a kill or a success, and then check bytes and folder entries. Plug-in writers, text
// saves and layers files follow the same pattern with short fixed contents. Those last tests
// change the registered formats or hooks for the time of a save and undo the change before
// checking the results.
struct SafeSaveFormat {
  const char* Name;
  int32_t FileType;
  const char* FileName;
};

constexpr SafeSaveFormat kSafeSaveFormats[] = {
    {"TIFF", ioTIFF, "image.tif"},
    {"PNG", ioPNG, "image.png"},
    {"BMP", ioBMP, "image.bmp"},
    {"JPEG", ioJPEG, "image.jpg"},
};

class SafeSaveTest : public testing::BuiltinFormatsTest {
protected:
  // A good file of the format, alone in fFolder; its bytes.
  Bytes putOriginal(const SafeSaveFormat& Format) {
    // Emptying the folder first lets the later check demand exactly one entry, whatever the
    // previous format left there.
    for (const auto& entry : std::filesystem::directory_iterator(fFolder.path())) std::filesystem::remove_all(entry);
    TVXBitmap image;
    // The original is 16 x 12, while the successful save uses 120 x 90, so old and new files
    // cannot be mistaken for each other.
    testing::fillNoise(image, 16, 12, 7);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&image);
    io.SaveToFile(fFolder.path(Format.FileName), Format.FileType);
    EXPECT_FALSE(io.Aborting());
    Bytes original = testing::readFile(fFolder.path(Format.FileName));
    EXPECT_FALSE(original.empty());
    return original;
  }

  // The exact set of names matters as much as the bytes: a temporary file left beside the original
  // would be a second entry and fail the comparison.
  void expectOriginalKept(const SafeSaveFormat& Format, const Bytes& Original) {
    EXPECT_EQ(testing::readFile(fFolder.path(Format.FileName)), Original);
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{Format.FileName});
  }

  TempFolder fFolder{"vx_safesave"};
};

TEST_F(SafeSaveTest, ASaveThatFailsKeepsTheFileThatWasThere) {
  struct Refusal {
    const char* Name;
    // The formats it applies to; empty for all.
    std::vector<int32_t> Only;
    // Runs after the bitmap is attached and just before the save, so it can change the pixels or
    // hook events on the same objects the save will use. Doing nothing leaves the bitmap
    // unallocated, which is the empty image case.
    std::function<void(TVXBitmap&, TVarnexaIO&)> Prepare;
  };
  const Refusal refusals[] = {
      {"empty image", {}, [](TVXBitmap&, TVarnexaIO&) {}},
      {"stopped from the progress event",
       {},
       [](TVXBitmap& Image, TVarnexaIO& IO) {
         testing::fillNoise(Image, 120, 90, 3);
         // The handler only sets the flag; the save has to notice it and give up by itself.
         IO.OnProgress = [&IO](TObject*, int32_t) { IO.SetAborting(true); };
       }},
      // libjpeg raises past 65500 pixels, libpng past a million.
      {"too wide for JPEG",
       {ioJPEG},
       [](TVXBitmap& Image, TVarnexaIO&) { ASSERT_TRUE(Image.Allocate(65536, 1, vx24RGB)); }},
      {"too wide for PNG",
       {ioPNG},
       [](TVXBitmap& Image, TVarnexaIO&) { ASSERT_TRUE(Image.Allocate(1000001, 1, vx24RGB)); }},
  };
  for (const SafeSaveFormat& format : kSafeSaveFormats) {
    for (const Refusal& refusal : refusals) {
      // Two refusals apply to all four formats and two to a single one, which makes 4 x 2 + 2 = 10
      // combinations.
      if (!refusal.Only.empty() && std::find(refusal.Only.begin(), refusal.Only.end(), format.FileType) ==
                                       refusal.Only.end())
        continue;
      SCOPED_TRACE(std::string(format.Name) + ", " + refusal.Name);
      const Bytes original = putOriginal(format);
      TVXBitmap image;
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(&image);
      refusal.Prepare(image, io);
      bool raised = false;
      try {
        io.SaveToFile(fFolder.path(format.FileName), format.FileType);
      } catch (const std::exception&) {
        raised = true;
      }
      // A failed save may report itself either way: by an exception or by returning with Aborting
      // set. Only a quiet success is wrong here.
      EXPECT_TRUE(raised || io.Aborting());
      expectOriginalKept(format, original);
    }
  }
}

TEST_F(SafeSaveTest, ASaveTheFileSizeLimitStopsKeepsTheFileThatWasThere) {
  for (const SafeSaveFormat& format : kSafeSaveFormats) {
    SCOPED_TRACE(format.Name);
    const Bytes original = putOriginal(format);
    TVXBitmap image;
    // Noise compresses badly, so the output outgrows the 2000-byte limit even in the compressed
    // formats.
    testing::fillNoise(image, 120, 90, 5);
    const int status = testing::runWithFileSizeLimit(2000, [&] {
      try {
        TVarnexaIO io(nullptr);
        io.SetAttachedVXBitmap(&image);
        io.SaveToFile(fFolder.path(format.FileName), format.FileType);
        return io.Aborting() ? 0 : 1;
      } catch (...) {
        // An exception counts as a reported failure, just as Aborting does, so both give 0.
        return 0;
      }
    });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    expectOriginalKept(format, original);
  }
}

// Unlike the failures above, a kill gives the save no chance to clean up. The folder check
// therefore also demands that half-written output has no name of its own in the folder at that
// moment.
TEST_F(SafeSaveTest, AProcessKilledMidSaveLeavesTheFileThatWasThere) {
  for (const SafeSaveFormat& format : kSafeSaveFormats) {
    SCOPED_TRACE(format.Name);
    const Bytes original = putOriginal(format);
    TVXBitmap image;
    testing::fillNoise(image, 120, 90, 19);
    EXPECT_TRUE(testing::killAtPoint([&](const std::function<void()>& Kill) {
      TVarnexaIO io(nullptr);
      io.SetAttachedVXBitmap(&image);
      // Killed once the codec has written part of the image.
      io.OnProgress = [&Kill](TObject*, int32_t Percent) {
        // Progress may jump over an exact value, so the test is for 50 or more.
        if (Percent >= 50) Kill();
      };
      io.SaveToFile(fFolder.path(format.FileName), format.FileType);
    }));
    expectOriginalKept(format, original);
  }
}

TEST_F(SafeSaveTest, ASuccessfulSaveReplacesTheFileAndKeepsItsMode) {
  for (const SafeSaveFormat& format : kSafeSaveFormats) {
    SCOPED_TRACE(format.Name);
    const std::string file = fFolder.path(format.FileName);
    const Bytes original = putOriginal(format);
    // 0640 differs from the 0644 a new file gets under the common umask 022 and from the 0600 of
    // mkstemp, so a replacement that does not copy the old mode shows up.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    TVXBitmap image;
    testing::fillNoise(image, 120, 90, 11);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&image);
    io.SaveToFile(file, format.FileType);
    ASSERT_FALSE(io.Aborting());
    // A successful save also records the name and type it used in the parameters.
    EXPECT_EQ(io.Params()->FileName, file);
    EXPECT_EQ(io.Params()->FileType, format.FileType);

    EXPECT_NE(testing::readFile(file), original);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode: 0100640 becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{format.FileName});
    TVXBitmap loaded;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&loaded);
    // Different bytes alone could be a damaged file; decoding it and finding 120 x 90 shows that
    // the new image arrived.
    ASSERT_TRUE(reader.LoadFromFile(file, format.FileType));
    EXPECT_EQ(loaded.Width(), 120);
    EXPECT_EQ(loaded.Height(), 90);
  }
}

// The registry's write routines of plug-in formats, and the text forms of an
// image, go through the same safe save.
constexpr int32_t kSafeSavePlugin = 9101;

void writeSafeSavePlugin(TStream& Stream, TVXBitmap&, TIOParams&, TProgressRec&) {
  Stream.WriteBuffer("PLUGIN", 6);
}
// Writes part of its output before raising, so a save straight into the target would already have
// spoilt it.
void writeSafeSavePluginThenRaise(TStream& Stream, TVXBitmap&, TIOParams&, TProgressRec&) {
  Stream.WriteBuffer("PLUG", 4);
  throw std::runtime_error("the plug-in failed");
}
// Returns normally after a partial write. The flag reached through Progress is the only sign of
// failure, so the save must look at it before replacing the file.
void writeSafeSavePluginThenGiveUp(TStream& Stream, TVXBitmap&, TIOParams&, TProgressRec& Progress) {
  Stream.WriteBuffer("PLUG", 4);
  *Progress.Aborting = true;
}

TEST_F(SafeSaveTest, PluginAndTextSavesReplaceTheFileOnlyWhenTheySucceed) {
  struct Case {
    const char* Name;
    TVXWriteImageStream Writer;  // nullptr: a text save of the image
    bool EmptyImage;
    bool Replaces;
  };
  const Case cases[] = {
      {"plug-in writes", writeSafeSavePlugin, false, true},
      {"plug-in raises", writeSafeSavePluginThenRaise, false, false},
      {"plug-in gives up", writeSafeSavePluginThenGiveUp, false, false},
      {"text of an image", nullptr, false, true},
      {"text of a save that fails", nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Writer != nullptr ? "image.safeplug" : "image.txt";
    const std::string file = fFolder.path(name);
    ASSERT_TRUE(testing::writeFile(file, "the original bytes"));
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    // The writer is part of the format's registration, so each case registers the format anew.
    // SaveToFile gets no type below and must find the format by the file's extension.
    VXRegisterFormatInfo(new TVXFileFormatInfo(kSafeSavePlugin, "Safe", "SAFEPLUG", false, TPreviewParams{}, nullptr,
                                               c.Writer, nullptr));
    TVXBitmap image;
    if (!c.EmptyImage) testing::fillNoise(image, 8, 6, 13);
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&image);
    bool raised = false;
    try {
      if (c.Writer != nullptr)
        io.SaveToFile(file);
      else
        io.SaveToText(file, ioBMP, vxtfBase64);
    } catch (const std::runtime_error&) {
      // Only runtime_error is expected, as the plug-in raises it; another kind of exception
      // escapes and fails the test.
      raised = true;
    }
    // Taken out again after both outcomes, so the next case can register the same type with its
    // own writer.
    VXUnregisterFormatType(kSafeSavePlugin);
    // For the replacing cases this requires that neither sign of failure appears, for the others
    // at least one.
    EXPECT_EQ(raised || io.Aborting(), !c.Replaces);
    const std::string text = testing::readText(file);
    if (c.Replaces) {
      EXPECT_NE(text, "the original bytes");
      if (c.Writer != nullptr) {
        EXPECT_EQ(text, "PLUGIN");
      }
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0604u);
    } else {
      EXPECT_EQ(text, "the original bytes");
    }
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{name});
    // The cases use two file names in one folder, so a file left here would break the single-entry
    // check of a later case.
    std::filesystem::remove(file);
  }
}


void saveSafeSaveLayers(IVXIOViewer*, TStream& Stream, int32_t, bool) { Stream.WriteBuffer("LAYERS", 6); }
void saveSafeSaveLayersThenRaise(IVXIOViewer*, TStream& Stream, int32_t, bool) {
  Stream.WriteBuffer("LAY", 3);
  throw std::runtime_error("no layers to write");
}

// No try block surrounds the save: an exception from the layers writer must be turned into
// Aborting by SaveToFile, whereas the plug-in test accepts either.
TEST_F(SafeSaveTest, ALayersFileReplacesTheFileOnlyWhenItIsWritten) {
  struct Case {
    const char* Name;
    void (*Save)(IVXIOViewer*, TStream&, int32_t, bool);
    bool Replaces;
  };
  // The hooks are shared by the whole program, so the installed set is copied here and put back
  // after each save.
  const LayersFileHooks kept = layersFileHooks();
  for (const Case& c :
       {Case{"written", saveSafeSaveLayers, true}, Case{"raises", saveSafeSaveLayersThenRaise, false}}) {
    SCOPED_TRACE(c.Name);
    // Starting from the installed set changes Save alone and leaves the other hooks working.
    LayersFileHooks hooks = kept;
    hooks.Save = c.Save;
    installLayersFileHooks(hooks);
    const std::string file = fFolder.write("layers.vxn", std::string("the original bytes"));
    TVXBitmap image;
    testing::fillNoise(image, 8, 6, 17);
    testing::StillViewer viewer(&image);
    TVarnexaIO io(nullptr);
    io.SetAttachedVarnexa(&viewer);
    // With no type given, the .vxn extension leads the save to the layers hook.
    io.SaveToFile(file);
    io.SetAttachedVarnexa(nullptr);
    installLayersFileHooks(kept);
    EXPECT_EQ(io.Aborting(), !c.Replaces);
    EXPECT_EQ(testing::readText(file), c.Replaces ? "LAYERS" : "the original bytes");
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{"layers.vxn"});
  }
}

}  // namespace
}  // namespace varnexa
