/*
 * Tests how the pack starts and ends its modules, and the helpers that come with it: the cosine
 * table, the gradient fill and the debug log. The start-up tests put recording routines into the
 * module places, call VXPackInitialize and VXPackFinalize, and compare the recorded calls with the
 * two expected lists. The log tests run inside a scratch folder and read the written file back.
 * Module registrations, the settings object and the log name are process-wide, so the fixtures
 * reset them after each test.
 */
#include "foundation/pack_startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/pointer_input.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// The places other modules fill, with the names the records use.
const struct {
  PackModule slot;
  const char* name;
} kForeignModules[] = {
    {PackModule::GdiPlus, "GdiPlus"},     {PackModule::VectorObjects, "Vector"},
    {PackModule::TextMemo, "TextMemo"},   {PackModule::InputOutput, "IO"},
    {PackModule::Formats, "Formats"},     {PackModule::Processing, "Processing"},
    {PackModule::Viewer, "Viewer"},       {PackModule::FaxCodec, "Fax"},
    {PackModule::Jpeg2000, "Jpeg2000"},   {PackModule::ImageMagick, "ImageMagick"},
};

// Registers a recorder in every place other modules fill and takes them out
// again afterwards, leaving the pack finalised.
class PackStartupFixture : public ::testing::Test {
protected:
  void SetUp() override {
    for (const auto& module : kForeignModules) {
      const std::string name = module.name;
      std::function<void()> start;
      // These two places accept only an end routine; a start routine would make registerModule
      // throw. Their start stays an empty function.
      if (module.slot != PackModule::Jpeg2000 && module.slot != PackModule::ImageMagick)
        start = [this, name] { calls.push_back("start " + name); };
      // Both routines capture this, so they must be out of the registry before the fixture object
      // goes away; TearDown sees to that.
      registerModule(module.slot, start, [this, name] { calls.push_back("end " + name); });
    }
  }
  void TearDown() override {
    // Registering two null routines empties a place. It also drops routines a test put in itself,
    // which may refer to that test's local variables.
    for (const auto& module : kForeignModules) registerModule(module.slot, nullptr, nullptr);
    DestroySingletonInstance();
  }

  // Hands over the recorded calls and empties the record, so each check sees only what happened
  // since the previous one.
  std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
};

// The end-only places, Jpeg2000 and ImageMagick, have no entry here.
const std::vector<std::string> kStarts{"start GdiPlus", "start Vector",     "start TextMemo", "start IO",
                                       "start Formats", "start Processing", "start Viewer",   "start Fax"};
// Not simply kStarts backwards: IO starts before Formats and also ends before it. The end-only
// modules have fixed places too, Jpeg2000 between Vector and GdiPlus, and ImageMagick last.
const std::vector<std::string> kEnds{"end Fax",    "end Viewer",  "end Processing", "end IO",
                                     "end Formats", "end TextMemo", "end Vector",   "end Jpeg2000",
                                     "end GdiPlus", "end ImageMagick"};

using PackStartupOrder = PackStartupFixture;

TEST_F(PackStartupOrder, StartsEachModuleOnceInItsPlaceAndEndsThemInReverse) {
  VXPackInitialize();
  EXPECT_EQ(takeCalls(), kStarts);
  VXPackFinalize();
  EXPECT_EQ(takeCalls(), kEnds);
}

TEST_F(PackStartupOrder, NestedCallsAreCounted) {
  VXPackInitialize();
  VXPackInitialize();
  EXPECT_EQ(takeCalls(), kStarts) << "the second call only counts";
  VXPackFinalize();
  EXPECT_TRUE(takeCalls().empty()) << "one start-up is still in effect";
  VXPackFinalize();
  EXPECT_EQ(takeCalls(), kEnds);
  VXPackFinalize();
  EXPECT_TRUE(takeCalls().empty()) << "an unmatched call does nothing";

  VXPackInitialize();
  EXPECT_EQ(takeCalls(), kStarts) << "the pack starts again after it ended";
  VXPackFinalize();
  EXPECT_EQ(takeCalls(), kEnds);
}

TEST_F(PackStartupOrder, FinalizeWithoutStartDoesNothing) {
  // A mark on the settings object: had the finalisation freed it, the next VXGetGlobalSettings
  // would give a fresh one with an empty log.
  VXGetGlobalSettings()->DLLLoadingLog = "kept";
  VXPackFinalize();
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(VXGetGlobalSettings()->DLLLoadingLog, "kept") << "the settings object was not freed";
}

TEST_F(PackStartupOrder, AFailedStartIsResumedByTheNextCall) {
  bool fail = true;
  // Replaces the fixture's recorder for this place. The routine records itself before it throws,
  // so the failed attempt shows in the list.
  registerModule(
      PackModule::Processing,
      [&] {
        calls.push_back("start Processing");
        if (fail) throw std::runtime_error("no tables");
      },
      [&] { calls.push_back("end Processing"); });

  EXPECT_THROW(VXPackInitialize(), std::runtime_error);
  // The first six starts, GdiPlus to Processing; Viewer and Fax come after the failure and are not
  // reached.
  EXPECT_EQ(takeCalls(), std::vector<std::string>(kStarts.begin(), kStarts.begin() + 6));
  VXPackFinalize();
  EXPECT_TRUE(takeCalls().empty()) << "the failed call was not counted";

  fail = false;
  VXPackInitialize();
  // The five modules started before the failure are not started again; work resumes at the one
  // that threw.
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"start Processing", "start Viewer", "start Fax"}));
  VXPackFinalize();
  // Each module ends once, although the start-up took two calls.
  EXPECT_EQ(takeCalls(), kEnds);
}

TEST_F(PackStartupOrder, ModulesRegisteredLateEndOnlyWhenStarted) {
  // The place is empty while the pack starts, so Viewer does not count as started.
  registerModule(PackModule::Viewer, nullptr, nullptr);
  VXPackInitialize();
  // Drops the recorded starts, which are not the point here.
  takeCalls();
  registerModule(PackModule::Viewer, [&] { calls.push_back("start Viewer"); },
                   [&] { calls.push_back("end Viewer"); });
  VXPackFinalize();
  std::vector<std::string> ends = kEnds;
  // Viewer has an end routine by now but never started, so its end is left out while the others
  // keep their order.
  std::erase(ends, "end Viewer");
  EXPECT_EQ(takeCalls(), ends);
}

TEST_F(PackStartupOrder, EndOnlyPlacesTakeNoStartRoutine) {
  for (PackModule slot : {PackModule::Jpeg2000, PackModule::PluginLibraries, PackModule::ImageMagick})
    EXPECT_THROW(registerModule(slot, [] {}, nullptr), EArgumentException);
  // The count is one past the last valid place, and it is refused even with nothing to register.
  EXPECT_THROW(registerModule(static_cast<PackModule>(kPackModuleCount), nullptr, nullptr), EArgumentException);
}

TEST_F(PackStartupOrder, TheFoundationsOwnModulesRunInTheirPlaces) {
  bool settingsBeforeFormats = false;
  registerModule(
      PackModule::Formats,
      [&] {
        // The utilities module has made the settings object and the table.
        settingsBeforeFormats = RaisedCosineTable()[255] == 128;
        VXGetGlobalSettings()->DLLLoadingLog = "formats";
      },
      nullptr);
  VXPackInitialize();
  EXPECT_TRUE(settingsBeforeFormats);
  // Bound when the platform's gesture source is in the process.
  EXPECT_EQ(VXGesturesAvailable(), GestureFunctionsPresent());
  VXPackFinalize();
  // Asking again after the end makes a new settings object, which no longer holds the text set
  // during start-up. TearDown frees that one.
  EXPECT_EQ(VXGetGlobalSettings()->DLLLoadingLog, "") << "finalisation freed the settings object";
}

TEST(PackStartupCosineTable, RisesFromZeroToOneHundredTwentyEight) {
  VXInitCosineTable();
  const std::array<int32_t, 256>& table = RaisedCosineTable();
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0);
  // 64 * (1 - cos(pi * 127 / 255)) is 63.61; the same formula at 128 gives 64.39, so both middle
  // entries round to 64.
  EXPECT_EQ(table[127], 64);  // Round(63.61)
  EXPECT_EQ(table[128], 64);
  EXPECT_EQ(table[255], 128);
  for (int i = 1; i < 256; ++i) EXPECT_LE(table[i - 1], table[i]) << i;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i] + table[255 - i], 128) << "symmetric about the middle, " << i;
}

TEST(PackStartupGradient, FillsALinearRampAcrossTheRectangle) {
  for (bool vertical : {false, true}) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    // The long side is 258 so that a 256-pixel ramp leaves one untouched pixel at each end; the
    // short side has one spare pixel.
    bitmap.SetSize(vertical ? 3 : 258, vertical ? 258 : 3);
    // Red is no shade of grey, so a pixel the gradient missed or wrongly touched stands out.
    bitmap.Canvas()->Brush()->SetColor(clRed);
    bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    // Right and bottom edges are exclusive: 1 to 257 covers 256 pixels, one for each grey level
    // from black to white.
    const TRect rect = vertical ? TRect{0, 1, 2, 257} : TRect{1, 0, 257, 2};
    ASSERT_TRUE(VXGradientFillRect(rect, bitmap.Canvas(), clBlack, clWhite, vertical));

    for (int32_t i = 0; i < 256; ++i) {
      const TColor colour = vertical ? bitmap.Canvas()->Pixels(0, i + 1) : bitmap.Canvas()->Pixels(i + 1, 0);
      const TColor across = vertical ? bitmap.Canvas()->Pixels(1, i + 1) : bitmap.Canvas()->Pixels(i + 1, 1);
      // Pixel i has all three channels equal to i, for example 0x808080 at 128, so the order of
      // the channels does not matter.
      EXPECT_EQ(colour, TColor(i * 0x010101)) << (vertical ? "row " : "column ") << i;
      EXPECT_EQ(across, colour);
    }
    // Nothing outside the rectangle changes.
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(vertical ? bitmap.Canvas()->Pixels(0, 257) : bitmap.Canvas()->Pixels(257, 0), clRed);
    EXPECT_EQ(vertical ? bitmap.Canvas()->Pixels(2, 5) : bitmap.Canvas()->Pixels(5, 2), clRed);
  }
}

TEST(PackStartupGradient, ResolvesSystemColoursAndNeedsACanvasThatDraws) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(4, 1);
  // With the same system colour at both ends the ramp is flat, and any pixel must show the
  // resolved RGB value.
  ASSERT_TRUE(VXGradientFillRect(TRect{0, 0, 4, 1}, bitmap.Canvas(), clBtnFace, clBtnFace, false));
  EXPECT_EQ(bitmap.Canvas()->Pixels(2, 0), ColorToRGB(clBtnFace));
  EXPECT_TRUE(VXLoadMsImg32());
  // No canvas at all gives false, whereas a canvas that is not attached to anything raises.
  EXPECT_FALSE(VXGradientFillRect(TRect{0, 0, 4, 1}, nullptr, clBlack, clWhite, false));
  TCanvas detached;
  EXPECT_THROW((void)VXGradientFillRect(TRect{0, 0, 4, 1}, &detached, clBlack, clWhite, false), EInvalidOperation);
}

// A scratch folder that is also the current folder while a test runs, so a
// relative log name lands in it.
class PackStartupLog : public ::testing::Test {
protected:
  void SetUp() override {
    fPrevious = fs::current_path();
    fs::current_path(fFolder);
  }
  void TearDown() override {
    // Turns the log off, then leaves the scratch folder before the fixture's members, fScratch
    // among them, are destroyed.
    SetDebugLogFile("");
    fs::current_path(fPrevious);
    DestroySingletonInstance();
  }

  // A missing file gives no lines, and a last line without a line break still counts.
  static std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Must be declared before fFolder, whose initialiser reads its path.
  testing::TempFolder fScratch{"vxlog"};
  const std::string fFolder = fScratch.path() + "/";
  fs::path fPrevious;
};

TEST_F(PackStartupLog, WritesDatedLinesAtTheChosenPath) {
  VXLogWrite("before any log file");  // nothing to write to, nothing raised
  EXPECT_EQ(DebugLogFile(), "");

  SetDebugLogFile("trace.log");
  const std::string path = fFolder + "trace.log";
  EXPECT_EQ(DebugLogFile(), path) << "a relative name is kept as its full path";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  // Exactly read and write for the owner: one bit for group or others, or a special bit, fails the
  // comparison.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  VXLogWrite("TVarnexaIO.PrintImage: begin");
  VXLogWrite("TVarnexaIO.PrintImage: end");
  const std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(lines.size(), 2u);
  // The whole line must match: date, time, separator and the text as passed.
  const std::regex dated(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d : TVarnexaIO\.PrintImage: (begin|end))");
  EXPECT_TRUE(std::regex_match(lines[0], dated)) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" : TVarnexaIO.PrintImage: end")) << lines[1];

  SetDebugLogFile("trace.log");
  EXPECT_EQ(fs::file_size(path), 0u) << "naming the file again starts it afresh";

  SetDebugLogFile("");
  VXLogWrite("after the log was turned off");
  // The file was emptied by the second naming above, so a size of 0 shows that the last write did
  // not reach it.
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(PackStartupLog, TakesFoldersTheApplicationChooses) {
  fs::create_directory(fFolder + "sub");
  const std::string nested = fFolder + "sub/trace.log";
  // An absolute name, a relative one and one with a detour through the parent folder, all for the
  // same file.
  for (const std::string& name : {nested, std::string("sub/trace.log"), std::string("sub/../sub/trace.log")}) {
    SetDebugLogFile(name);
    // Compares the files and not the spelling, since the stored name may still contain the detour.
    EXPECT_TRUE(fs::equivalent(DebugLogFile(), nested)) << name;
    VXLogWrite("line");
    // Choosing the log empties it, so one line is left however many rounds came before.
    EXPECT_EQ(linesOf(nested).size(), 1u) << name;
  }
  EXPECT_THROW(SetDebugLogFile(fFolder + "missing/trace.log"), EInOutError);
  // The log chosen in the loop is gone too: a failed choice leaves no log set, not the previous
  // one.
  EXPECT_EQ(DebugLogFile(), "");
  EXPECT_THROW(SetDebugLogFile(fFolder), EInOutError) << "a folder is no log file";
  EXPECT_EQ(DebugLogFile(), "");
}

TEST_F(PackStartupLog, RefusesPlantedLinks) {
  const std::string target = fFolder + "target.txt";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the link is made.
  std::ofstream(target) << "keep";
  fs::create_symlink(target, fFolder + "linked.log");
  EXPECT_THROW(SetDebugLogFile("linked.log"), EInOutError);
  EXPECT_EQ(DebugLogFile(), "");
  // The target keeps its text, so the refusal comes before anything is emptied through the link.
  EXPECT_EQ(linesOf(target), std::vector<std::string>{"keep"});
}

TEST_F(PackStartupLog, AnUnwritableLogRaises) {
  SetDebugLogFile("trace.log");
  fs::remove(fFolder + "trace.log");
  // On POSIX systems a descriptor kept open would still take writes after the removal, so this
  // passes only if the write goes back to the path.
  EXPECT_THROW(VXLogWrite("lost"), EInOutError);
  EXPECT_FALSE(fs::exists(fFolder + "trace.log")) << "a removed log is not made anew";
}

}  // namespace
}  // namespace varnexa
