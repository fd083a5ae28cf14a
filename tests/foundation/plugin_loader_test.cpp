#include "foundation/plugin_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/noctel.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder that the loader takes for the executable's
// folder, and starts and ends with no library loaded and an empty log.
class PluginsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    detail::setExecutableFolder(fFolder);
    reset();
  }
  void TearDown() override {
    reset();
    detail::setExecutableFolder("");
  }

  static void reset() {
    VXUnloadNoctel();
    VXUnloadVXLib();
    DestroySingletonInstance();
  }

  // Puts a stand-in library into the folder under one of the loaders' names.
  void place(const char* fixture, const std::string& name) const {
    fs::copy_file(fixture, fFolder + name, fs::copy_options::overwrite_existing);
  }

  static const std::string& log() { return VXGetGlobalSettings()->DLLLoadingLog; }

  testing::TempFolder fScratch{"vxplugins"};
  const std::string fFolder = fScratch.path() + "/";
};

// The log lines of one load that found nothing, or of one version mismatch.
std::string lines(std::initializer_list<const char*> texts) {
  std::string out;
  for (const char* text : texts) out += std::string(text) + "\r\n";
  return out;
}

TEST(PluginsCandidates, SearchOnlyTheExecutablesFolderOrTheSystemPath) {
  const std::vector<std::string> bare{"libnoctel-mp.so", "libnoctel.so", "libnoctel32.so", "libvxlib.so",
                                      "libvxlib32.so"};
  std::vector<std::string> inFolder;
  for (const std::string& name : bare) inFolder.push_back("/opt/app/" + name);

  const struct {
    const char* where;
    const char* exeFolder;
    std::vector<std::string> names;
  } cases[] = {
      {"exe", "/opt/app/", inFolder},
      {"EXE", "/opt/app/", inFolder},
      {"Exe", "/opt/app/", inFolder},
      {"", "/opt/app/", bare},
      {"exe", "", bare},  // no executable folder known: never the current folder
      {"/usr/lib/custom/libvxlib.so", "/opt/app/", {"/usr/lib/custom/libvxlib.so"}},
      {"exe2", "/opt/app/", {"exe2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::pluginCandidates(c.where, c.exeFolder), c.names) << c.where;
}

TEST(PluginsCandidates, TheExecutablesFolderIsThatOfTheRunningProgram) {
  detail::setExecutableFolder("");
  const std::string folder = detail::executableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::exists(fs::path(folder) / "test_foundation"));
}

using PluginsLoading = PluginsFixture;

TEST_F(PluginsLoading, LibrariesOfTheExpectedVersionAreAvailable) {
  place(FAKE_VXLIB_PLUGIN, "libvxlib.so");
  place(FAKE_NOCTEL_PLUGIN, "libnoctel.so");

  EXPECT_TRUE(VXIsVXLibAvailable(true));
  EXPECT_TRUE(VXIsNoctelAvailable(true));
  EXPECT_EQ(log(), lines({"VXLib Initialization...", "Noctel Initialization..."}));
  ASSERT_NE(VXGetVXLibInterface(), nullptr);
  EXPECT_EQ(VXGetVXLibInterface()->Version(), kPluginLibraryVersion);
  ASSERT_NE(VXGetNoctelLibrary(), nullptr);
  EXPECT_EQ(VXGetNoctelLibrary()->Version(), kPluginLibraryVersion);

  EXPECT_TRUE(VXIsVXLibAvailable(true));
  EXPECT_EQ(log(), lines({"VXLib Initialization...", "Noctel Initialization..."})) << "loaded once";
}

TEST_F(PluginsLoading, AnotherVersionStaysLoadedAndIsReportedAtEveryQuestion) {
  place(FAKE_VXLIB_OLD_PLUGIN, "libvxlib.so");
  const std::string mismatch =
      lines({"Version MISMATCH", "VXLib Expected Version: 5.4.2.0", "VXLib File Version: 5.3.0.0"});

  EXPECT_FALSE(VXIsVXLibAvailable(true));
  EXPECT_EQ(log(), lines({"VXLib Initialization..."}) + mismatch);
  ASSERT_NE(VXGetVXLibInterface(), nullptr);
  EXPECT_EQ(VXGetVXLibInterface()->Version(), "5.3.0.0");

  EXPECT_FALSE(VXIsVXLibAvailable(true));
  EXPECT_EQ(log(), lines({"VXLib Initialization..."}) + mismatch + mismatch);
}

TEST_F(PluginsLoading, MissingLibrariesAreNotAvailableAndEachAttemptIsLogged) {
  EXPECT_FALSE(VXIsVXLibAvailable(true));
  EXPECT_FALSE(VXIsVXLibAvailable(false));  // nothing of the kind on the system path either
  EXPECT_FALSE(VXIsNoctelAvailable(true));
  EXPECT_EQ(VXGetVXLibInterface(), nullptr);
  EXPECT_EQ(log(), lines({"VXLib Initialization...", "VXLib Initialization...", "Noctel Initialization...",
                          "VXLib Initialization..."}));
}

TEST_F(PluginsLoading, AFileWithoutTheLibrarysEntryPointIsNotThatLibrary) {
  // The vision library under the codec library's name: both loaders try it,
  // only the vision loader can use it.
  place(FAKE_NOCTEL_PLUGIN, "libvxlib.so");
  EXPECT_FALSE(VXIsVXLibAvailable(true));
  EXPECT_EQ(log(), lines({"VXLib Initialization..."}));
  EXPECT_TRUE(VXIsNoctelAvailable(true));

  // A file that is no shared object at all.
  std::ofstream(fFolder + "libvxlib32.so") << "not a library";
  VXLoadVXLib("exe", true);
  EXPECT_EQ(VXGetVXLibInterface(), nullptr);
}

TEST_F(PluginsLoading, AnExplicitFileIsLoadedItself) {
  VXLoadVXLib(FAKE_VXLIB_PLUGIN, false);
  ASSERT_NE(VXGetVXLibInterface(), nullptr);
  EXPECT_TRUE(VXIsVXLibAvailable(false));

  VXLoadVXLib(FAKE_VXLIB_OLD_PLUGIN, true);
  EXPECT_EQ(VXGetVXLibInterface()->Version(), "5.3.0.0") << "a reload takes the new file";

  // A file that fails keeps the library loaded before.
  VXLoadVXLib(fFolder + "missing.so", false);
  ASSERT_NE(VXGetVXLibInterface(), nullptr);
  EXPECT_EQ(VXGetVXLibInterface()->Version(), "5.3.0.0");
}

TEST_F(PluginsLoading, TheVisionLoaderSaysWhetherAnExplicitFileExists) {
  std::ofstream(fFolder + "text.so") << "not a library";
  const struct {
    std::string where;
    const char* extra;  // the line after "Noctel Initialization...", if any
  } cases[] = {
      {fFolder + "missing.so", "File exists? false"},
      {fFolder + "text.so", "File exists? true"},
      {FAKE_NOCTEL_PLUGIN, nullptr},
      {fFolder + "missing.so", nullptr},  // a library is loaded: nothing to explain
  };
  for (const auto& c : cases) {
    VXGetGlobalSettings()->DLLLoadingLog.clear();
    VXLoadNoctel(c.where, false);
    EXPECT_EQ(log(), c.extra ? lines({"Noctel Initialization...", c.extra}) : lines({"Noctel Initialization..."}))
        << c.where;
  }

  VXGetGlobalSettings()->DLLLoadingLog.clear();
  VXLoadVXLib(fFolder + "missing.so", false);
  EXPECT_EQ(log(), lines({"VXLib Initialization..."})) << "the codec loader does not say";
}

TEST_F(PluginsLoading, UnloadingLetsTheLibraryGoButNotFromItsHolders) {
  VXUnloadVXLib();  // nothing loaded: nothing to do
  place(FAKE_VXLIB_PLUGIN, "libvxlib.so");
  ASSERT_TRUE(VXIsVXLibAvailable(true));
  const std::shared_ptr<TVXLib> held = VXGetVXLibInterface();

  VXUnloadVXLib();
  VXUnloadVXLib();
  EXPECT_EQ(held->Version(), kPluginLibraryVersion) << "the file stays loaded while it is held";

  VXGetGlobalSettings()->DLLLoadingLog.clear();
  fs::remove(fFolder + "libvxlib.so");
  EXPECT_EQ(VXGetVXLibInterface(), nullptr) << "an unloaded library is looked for again";
  EXPECT_EQ(log(), lines({"VXLib Initialization..."}));
}

TEST_F(PluginsLoading, StartUpLetsTheEngineRuleAskForTheCodecLibrary) {
  place(FAKE_VXLIB_PLUGIN, "libvxlib.so");
  EXPECT_EQ(VXResolveImagingEngine(vxenAuto, true, true, true), vxenNative) << "no start-up, no library";
  EXPECT_EQ(log(), "");
  VXPackInitialize();
  // The rule asks, and the library answers with the expected version; but
  // its codec objects are not bound here, so the pack's own codecs stay.
  EXPECT_EQ(VXResolveImagingEngine(vxenAuto, true, true, true), vxenNative);
  EXPECT_EQ(log(), lines({"VXLib Initialization..."}));
  EXPECT_TRUE(VXIsVXLibAvailable(true));
  EXPECT_EQ(VXResolveImagingEngine(vxenAuto, false, true, true), vxenWIC);
  VXPackFinalize();
  EXPECT_EQ(VXGetVXLibInterface(), nullptr);  // looks again after the finalisation let it go
  VXUnloadVXLib();
  EXPECT_EQ(VXResolveImagingEngine(vxenAuto, true, true, true), vxenNative);
}

// Skipped files are written to the debug log; the trace file records which
// stand-ins were opened at all.
class PluginsProbe : public PluginsFixture {
protected:
  void SetUp() override {
    PluginsFixture::SetUp();
    SetDebugLogFile(fDebugLog);
    ::setenv("VARNEXA_TEST_PLUGIN_TRACE", fTrace.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VARNEXA_TEST_PLUGIN_TRACE");
    SetDebugLogFile("");
    PluginsFixture::TearDown();
  }

  // Puts a stand-in in place of one a load may have opened before: the
  // library is let go first and the file made anew, never rewritten while
  // it is mapped.
  void replace(const char* fixture, const std::string& name) const {
    VXUnloadVXLib();
    fs::remove(fFolder + name);
    if (fixture != nullptr) place(fixture, name);
    else std::ofstream(fFolder + name) << "not a library";
  }

  std::string debugLog() const { return testing::readText(fDebugLog); }
  std::string opened() const { return testing::readText(fTrace); }

  testing::TempFolder fLogs{"vxpluginlogs"};
  const std::string fDebugLog = fLogs.path("debug.log");
  const std::string fTrace = fLogs.path("trace.txt");
};

TEST_F(PluginsProbe, EveryRefusedFileIsLoggedWithItsReason) {
  const struct {
    const char* what;
    const char* fixture;  // nullptr: a text file
    std::vector<std::string> reasons;
  } cases[] = {
      {"no entry point", FAKE_VXLIB_NOENTRY_PLUGIN, {"skipped: missing symbol VXLibGetVersion"}},
      {"unresolved symbol", FAKE_VXLIB_UNRESOLVED_PLUGIN,
       {"skipped: dlopen failed: ", "undefined symbol: varnexa_fake_plugin_dependency_nowhere"}},
      {"not a shared object", nullptr, {"skipped: dlopen failed: "}},
      {"another version", FAKE_VXLIB_OLD_PLUGIN, {"skipped: version \"5.3.0.0\", expected \"5.4.2.0\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetDebugLogFile(fDebugLog);
    replace(c.fixture, "libvxlib.so");

    VXLoadVXLib("exe", true);
    EXPECT_FALSE(VXIsVXLibAvailable(true));
    const std::string text = debugLog();
    for (const std::string& reason : c.reasons) EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_NE(text.find("VXLib: " + fFolder + "libvxlib.so skipped: "), std::string::npos) << text;
    // Only the file that is there: the other candidates are not news.
    EXPECT_EQ(text.find("libnoctel.so"), std::string::npos) << text;
  }
}

TEST_F(PluginsProbe, TheFirstCandidateThatAnswersEndsTheSearch) {
  const struct {
    const char* what;
    const char* first;  // under libnoctel.so, tried before libvxlib32.so
    std::string opened;
    std::string version;
    bool available;
  } cases[] = {
      {"both answer", FAKE_VXLIB_PLUGIN, "fake_plugin_vxlib\n", "5.4.2.0", true},
      {"the first is of another version", FAKE_VXLIB_OLD_PLUGIN, "fake_plugin_vxlib_old\nfake_plugin_vxlib_twin\n",
       "5.4.2.0", true},
      {"the first cannot be loaded", FAKE_VXLIB_UNRESOLVED_PLUGIN, "fake_plugin_vxlib_twin\n", "5.4.2.0", true},
      {"the first lacks the entry point", FAKE_VXLIB_NOENTRY_PLUGIN,
       "fake_plugin_vxlib_noentry\nfake_plugin_vxlib_twin\n", "5.4.2.0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    replace(c.first, "libnoctel.so");
    replace(FAKE_VXLIB_TWIN_PLUGIN, "libvxlib32.so");
    std::ofstream(fTrace, std::ios::trunc).close();

    VXLoadVXLib("exe", true);
    EXPECT_EQ(opened(), c.opened);
    ASSERT_NE(VXGetVXLibInterface(), nullptr);
    EXPECT_EQ(VXGetVXLibInterface()->Version(), c.version);
    EXPECT_EQ(VXIsVXLibAvailable(true), c.available);
  }

  // Nothing answers: the first library of another version is kept, so the
  // question reports the mismatch, and the later one is opened and let go.
  VXUnloadVXLib();
  fs::remove(fFolder + "libvxlib32.so");
  replace(FAKE_VXLIB_OLD_PLUGIN, "libnoctel.so");
  replace(FAKE_VXLIB_NOENTRY_PLUGIN, "libvxlib.so");
  std::ofstream(fTrace, std::ios::trunc).close();
  VXLoadVXLib("exe", true);
  EXPECT_EQ(opened(), "fake_plugin_vxlib_old\nfake_plugin_vxlib_noentry\n");
  ASSERT_NE(VXGetVXLibInterface(), nullptr);
  EXPECT_EQ(VXGetVXLibInterface()->Version(), "5.3.0.0");
  EXPECT_FALSE(VXIsVXLibAvailable(true));
}

TEST_F(PluginsProbe, AnAvailableLibraryIsNotHandedTheCodecsAndTheLogSaysWhy) {
  place(FAKE_VXLIB_PLUGIN, "libvxlib.so");
  EXPECT_FALSE(detail::codecLibraryServesCodecs()) << "before start-up";
  EXPECT_EQ(debugLog(), "") << "nothing is loaded before start-up";
  VXPackInitialize();
  EXPECT_FALSE(detail::codecLibraryServesCodecs());
  EXPECT_TRUE(VXIsVXLibAvailable(true));
  const std::string text = debugLog();
  EXPECT_NE(text.find("VXLib: " + fFolder + "libvxlib.so skipped: its codec objects are not bound"),
            std::string::npos)
      << text;
  VXPackFinalize();
}

// Each time the settings' engine rule asks the library, the library's answer
// is logged: the log shows when a resolution is kept and when it is made
// again.
TEST_F(PluginsProbe, TheEngineRuleAsksTheLibraryOncePerResolution) {
  place(FAKE_VXLIB_PLUGIN, "libvxlib.so");
  VXPackInitialize();
  const std::string notBound = "skipped: its codec objects are not bound";
  auto asked = [&] {
    const std::string text = debugLog();
    int count = 0;
    for (std::size_t at = text.find(notBound); at != std::string::npos; at = text.find(notBound, at + 1)) ++count;
    return count;
  };
  TVXVarnexaGlobalSettings& s = *VXGetGlobalSettings();

  EXPECT_EQ(s.ActiveJPEGEngine(false), vxenNative);
  EXPECT_EQ(s.ActiveJPEGEngine(false), vxenNative);
  EXPECT_EQ(asked(), 1) << "a resolution is kept";
  EXPECT_EQ(s.ActiveJPEGEngine(true), vxenNative);
  EXPECT_EQ(asked(), 2) << "a recheck asks again";
  s.SetJPEGEngine(vxenAuto);
  EXPECT_EQ(s.ActiveJPEGEngine(false), vxenNative);
  EXPECT_EQ(asked(), 3) << "a setter forgets the resolution";

  EXPECT_EQ(s.ActivePNGEngine(false), vxenNative);
  EXPECT_EQ(asked(), 4);
  s.SetJPEGEngine(vxenAuto);
  EXPECT_EQ(s.ActivePNGEngine(false), vxenNative);
  EXPECT_EQ(asked(), 4) << "only the changed format is forgotten";
  s.SetImagingEngines(vxenAuto);
  EXPECT_EQ(s.ActivePNGEngine(false), vxenNative);
  EXPECT_EQ(s.ActiveJPEGEngine(false), vxenNative);
  EXPECT_EQ(asked(), 6);

  // An engine the format allows is taken without asking.
  s.SetImagingEngines(vxenWIC);
  EXPECT_EQ(s.JPEGEngine(), vxenWIC);
  EXPECT_EQ(s.ActiveJPEGEngine(true), vxenWIC);
  EXPECT_EQ(s.ActiveCameraRawEngine(true), vxenWIC);
  EXPECT_EQ(asked(), 6);
  EXPECT_EQ(s.ActiveJPEG2000Engine(), vxenNative) << "JPEG 2000 has no WIC engine";
  EXPECT_EQ(asked(), 7);

  // After the pack's end the library is not loaded again.
  VXPackFinalize();
  EXPECT_EQ(VXResolveImagingEngine(vxenAuto, true, true, true), vxenNative);
  EXPECT_EQ(asked(), 7);
}

using PluginsLog = PluginsFixture;

TEST_F(PluginsLog, StopsGrowingOnceItPassesTwoThousandBytes) {
  std::string& text = VXGetGlobalSettings()->DLLLoadingLog;
  text.assign(2000, 'x');
  VXAddToDLLLoadingLog("last");
  EXPECT_EQ(text, std::string(2000, 'x') + "last\r\n");
  VXAddToDLLLoadingLog("more");
  EXPECT_EQ(text.size(), 2006u);

  text.assign(2001, 'x');
  place(FAKE_VXLIB_OLD_PLUGIN, "libvxlib.so");
  EXPECT_FALSE(VXIsVXLibAvailable(true));
  EXPECT_EQ(text, std::string(2001, 'x'));
}

}  // namespace
}  // namespace varnexa
