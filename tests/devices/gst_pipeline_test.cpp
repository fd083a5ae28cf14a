// The video layer's pipelines: settings that cannot be built are refused
// with a reason, before anything runs and without leaving a file behind;
// a capture to a file that fails keeps what the file received, unless the
// file itself failed.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/devices/gst_video.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

TEST(GstVideoPipeline, SettingsThatCannotBeBuiltAreRefusedWithAReason) {
  ASSERT_TRUE(gstVideoAvailable()) << gstVideoFailure();
  setenv("VARNEXA_TEST_VIDEO_SOURCE", "1", 1);
  const int32_t test = static_cast<int32_t>(gstVideoDevices().size()) - 1;
  testing::TempFolder folder("vxgst");
  struct Case {
    const char* name;
    std::function<void(GstVideoPipeline&)> set;
    const char* subType;
    bool writes;
    // The first reason found, whatever was made before it.
    const char* failure;
  };
  const Case cases[] = {
      {"negative crop", [](GstVideoPipeline& P) { P.Processing.CropLeft = -1; }, "RGB24", false,
       "The video processing settings are not valid"},
      {"turn by 45 degrees", [](GstVideoPipeline& P) { P.Processing.Rotation = 45; }, "RGB24", false,
       "The video processing settings are not valid"},
      {"width without height", [](GstVideoPipeline& P) { P.Processing.Width = 10; }, "RGB24", false,
       "The video processing settings are not valid"},
      {"compressed frames processed", [](GstVideoPipeline& P) { P.Processing.MirrorHorizontal = true; }, "MJPG", false,
       "Compressed frames cannot be processed"},
      {"device format unknown", [](GstVideoPipeline& P) { P.DeviceFormat.SubType = "H264"; }, "RGB24", false,
       "Unsupported video format \"H264\""},
      {"video encoder unknown", [](GstVideoPipeline& P) { P.VideoEncoder = "H264"; }, "RGB24", true,
       "Unknown video encoder \"H264\""},
      {"audio encoder unknown",
       [](GstVideoPipeline& P) {
         P.AudioDeviceIndex = 0;
         P.AudioEncoder = "Opus";
       },
       "RGB24", true, "Unknown audio encoder \"Opus\""},
      {"no such audio device", [](GstVideoPipeline& P) { P.AudioDeviceIndex = 99; }, "RGB24", true,
       "No audio device at index 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GstVideoPipeline pipeline;
    c.set(pipeline);
    GstVideoFormat format;
    format.SubType = c.subType;
    const std::string output = c.writes ? folder.path("out.avi") : std::string();
    EXPECT_FALSE(pipeline.openDevice(test, format, output));
    EXPECT_EQ(pipeline.Failure(), c.failure);
    EXPECT_FALSE(pipeline.isOpen());
  }
  EXPECT_TRUE(testing::folderEntries(folder.path()).empty());

  // A file's sound asked for in a sample type the layer does not deliver.
  GstVideoPipeline player;
  player.OnAudio = [](GstAudioFrame&&) {};
  player.AudioFormat = {"PCM", 12, 0, 0};
  EXPECT_FALSE(player.openUri(gstUriOf(folder.path("any.mkv")), {}));
  EXPECT_NE(player.Failure().find("PCM"), std::string::npos);
  unsetenv("VARNEXA_TEST_VIDEO_SOURCE");
}

TEST(GstVideoPipeline, AFailureWhileWritingKeepsTheFileUnlessTheFileFailed) {
  ASSERT_TRUE(gstVideoAvailable()) << gstVideoFailure();
  setenv("VARNEXA_TEST_VIDEO_SOURCE", "1", 1);
  const int32_t test = static_cast<int32_t>(gstVideoDevices().size()) - 1;
  testing::TempFolder folder("vxgstfail");
  struct Case {
    const char* file;
    bool sourceFails;
    std::string failure;
    bool kept;
  };
  const Case cases[] = {
      {"unplugged.avi", true, "The camera was unplugged", true},
      {"full.avi", false,
       "The disk is full; the video file \"" + folder.path("full.avi") + "\" could not be finished", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GstVideoPipeline pipeline;
    std::atomic<int> frames{0};
    std::atomic<int> errors{0};
    pipeline.OnFrame = [&](GstVideoFrame&&) { ++frames; };
    pipeline.OnError = [&](const std::string&) { ++errors; };
    GstVideoFormat format;
    format.SubType = "RGB24";
    format.Width = 64;
    format.Height = 48;
    ASSERT_TRUE(pipeline.openDevice(test, format, folder.path(c.file))) << pipeline.Failure();
    ASSERT_TRUE(pipeline.play()) << pipeline.Failure();
    for (int i = 0; i < 1000 && frames < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(frames, 10);
    if (c.sourceFails) pipeline.injectSourceError(c.failure);
    else pipeline.injectFileError("The disk is full");
    EXPECT_FALSE(pipeline.stop());
    EXPECT_EQ(pipeline.Failure(), c.failure);
    EXPECT_EQ(errors, 1);
    pipeline.close();
    if (c.kept) {
      EXPECT_GT(std::filesystem::file_size(folder.path(c.file)), 1000u);
    }
  }
  // The kept file and no temporary file of either.
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"unplugged.avi"});
  unsetenv("VARNEXA_TEST_VIDEO_SOURCE");
}

}  // namespace
}  // namespace varnexa
