// Video capture and playback over GStreamer: the source reader's media types
// and sample decoders, capture from the test source (GStreamer's
// videotestsrc, reached through the device list with
// VARNEXA_TEST_VIDEO_SOURCE=1), playback of a short clip made with
// gst-launch-1.0, the capture graph's file writing, and the viewer's
// capture events on the GUI thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_module.h"
#include "acquisition/mf_media_types.h"
#include "acquisition/vxds.h"
#include "acquisition/vxmmf.h"
#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/dictionary.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/devices/gst_video.h"
#include "platform/widgets/application.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

struct Bgr {
  int b, g, r;
};

Bgr pixelAt(TVXBitmap& Image, int32_t X, int32_t Y) {
  const auto* row = static_cast<const uint8_t*>(Image.GetScanLine(Y));
  return {row[X * 3], row[X * 3 + 1], row[X * 3 + 2]};
}

// The upper two thirds of the test source's SMPTE picture: seven bars of
// white, yellow, cyan, green, magenta, red and blue. Their level depends on
// the frame type GStreamer converts through (75 % or full), so each channel
// is only told on (at least 160) or off (at most 40).
::testing::AssertionResult showsColourBars(TVXBitmap& Image) {
  // Red, green, blue on or off per bar.
  static const bool bars[7][3] = {{true, true, true},  {true, true, false}, {false, true, true}, {false, true, false},
                                  {true, false, true}, {true, false, false}, {false, false, true}};
  if (Image.Width() != 320 || Image.Height() != 240)
    return ::testing::AssertionFailure() << "size " << Image.Width() << " x " << Image.Height();
  for (int bar = 0; bar < 7; ++bar) {
    const int32_t x = (2 * bar + 1) * 320 / 14;
    for (int32_t y : {10, 120}) {
      const Bgr seen = pixelAt(Image, x, y);
      const int channels[3] = {seen.r, seen.g, seen.b};
      for (int c = 0; c < 3; ++c)
        if (bars[bar][c] ? channels[c] < 160 : channels[c] > 40)
          return ::testing::AssertionFailure() << "bar " << bar << " at (" << x << ", " << y << ") is " << seen.r
                                               << "," << seen.g << "," << seen.b;
    }
  }
  return ::testing::AssertionSuccess();
}

// A clip of Frames frames of 64 x 48 at 10 frames per second, MJPEG in
// Matroska (a container the pack's own reader does not read): frame i is
// grey 20 * i + 10 in its upper half and white below.
std::string makeClip(const testing::TempFolder& Folder, int Frames) {
  std::string raw;
  for (int i = 0; i < Frames; ++i)
    for (int y = 0; y < 48; ++y)
      raw += std::string(64 * 3, static_cast<char>(y < 24 ? 20 * i + 10 : 255));
  const std::string rawFile = Folder.write("frames.raw", raw);
  const std::string clip = Folder.path("clip.mkv");
  std::string output;
  const bool made = testing::runProgram(
      {"gst-launch-1.0", "-q", "filesrc", "location=" + rawFile, "!", "rawvideoparse", "width=64", "height=48",
       "format=bgr", "framerate=10/1", "!", "videoconvert", "!", "jpegenc", "quality=100", "!", "matroskamux", "!",
       "filesink", "location=" + clip},
      &output);
  EXPECT_TRUE(made) << output;
  return clip;
}

int greyOf(TVXBitmap& Image) { return pixelAt(Image, Image.Width() / 2, Image.Height() / 4).g; }

class VideoCapture : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Application()->Initialize();
    installAcquisitionFactories();
    // A finished capture file is read back through the front end's formats.
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    // The test source joins the device list.
    setenv("VARNEXA_TEST_VIDEO_SOURCE", "1", 1);
  }
  static void TearDownTestSuite() {
    unregisterBuiltinFormats();
    uninstallAcquisitionFactories();
  }
  void SetUp() override { ASSERT_TRUE(gstVideoAvailable()) << gstVideoFailure(); }

  static TVXMediaFoundationSourceReader* readerOf(TVarnexaView& View) {
    return dynamic_cast<TVXMediaFoundationSourceReader*>(View.IO()->MediaFoundationSourceReader());
  }
  const std::thread::id gui = std::this_thread::get_id();
};

// ---- media types and decoders ----------------------------------------------------------------

TEST_F(VideoCapture, MediaTypeNamesAndDictionaries) {
  EXPECT_EQ(SubTypeToStr(StrToSubType("YUY2")), "YUY2");
  EXPECT_EQ(StrToSubType("RGB24").D1, 20u);
  EXPECT_EQ(SubTypeToStr(StrToSubType("RGB24")), "RGB24");
  EXPECT_EQ(SubTypeToStr(MFMediaType_Default), "");
  EXPECT_EQ(StrToMajorType("video"), MFMediaType_Default);
  EXPECT_EQ(StrToMajorType("Video"), MFMediaType_Video);
  EXPECT_EQ(MajorTypeToStr(MFMediaType_Audio), "Audio");

  // Written and read back: the frame rate as the pair 30:1, the aspect
  // ratio only when both sides are numbers other than 0.
  struct Case {
    const char* json;
    bool frameSize;
    uint64_t aspect;
  };
  const Case cases[] = {
      {R"({"MajorType":"Video","SubType":"NV12","FrameRate":30,"FrameWidth":640,"FrameHeight":480,
          "PixelAspectRatio":"4:3"})", true, (uint64_t{4} << 32) | 3},
      {R"({"MajorType":"Video","FrameWidth":640,"PixelAspectRatio":"0:3"})", false, 0},
      {R"({"MajorType":"Video","PixelAspectRatio":"43"})", false, 0}};
  for (const Case& c : cases) {
    TVXDictionary in;
    ASSERT_TRUE(in.Parse(c.json));
    TVXMFMediaTypeRef type;
    DictionaryToMediaType(&in, type);
    uint64_t packed = 0;
    EXPECT_EQ(type->GetUINT64(MF_MT_FRAME_SIZE, packed), c.frameSize) << c.json;
    EXPECT_EQ(type->GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, packed) ? packed : 0, c.aspect) << c.json;
    if (c.frameSize) {
      ASSERT_TRUE(type->GetUINT64(MF_MT_FRAME_RATE, packed));
      EXPECT_EQ(packed, (uint64_t{30} << 32) | 1);
      std::unique_ptr<TVXDictionary> out(MediaTypeToDictionary(type.get()));
      EXPECT_EQ(out->GetString("subtype"), "NV12");
      EXPECT_DOUBLE_EQ(out->GetDouble("FrameRate"), 30.0);
      EXPECT_EQ(out->GetInteger("DefaultStride"), 640);
      EXPECT_EQ(out->GetString("PixelAspectRatio"), "4:3");
    }
  }
}

TEST_F(VideoCapture, SampleDecodingByLayout) {
  // A 2 x 2 RGB24 frame stored bottom-up (negative stride, rows padded to 8
  // bytes) comes out upright.
  std::vector<uint8_t> bottomUp = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  auto type = std::make_shared<VX_IMFMediaType>();
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, StrToSubType("RGB24"));
  type->SetUINT64(MF_MT_FRAME_SIZE, (uint64_t{2} << 32) | 2);
  type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(-8));
  TVXMFReceivedSample video(std::make_shared<VX_IMFSample>(bottomUp, 0, 0), 0, 0, 0, type);
  TVXBitmap image;
  ASSERT_TRUE(video.DecodeSample(&image));
  EXPECT_EQ(pixelAt(image, 0, 0).b, 7);
  EXPECT_EQ(pixelAt(image, 1, 1).r, 6);

  // A buffer one byte short, an audio sample and a subtype without a
  // decoder leave the bitmap as it was.
  auto shortType = std::make_shared<VX_IMFMediaType>(*type);
  shortType->SetUINT32(MF_MT_DEFAULT_STRIDE, 8);
  bottomUp.resize(13);
  auto mjpg = std::make_shared<VX_IMFMediaType>(*type);
  mjpg->SetGUID(MF_MT_SUBTYPE, StrToSubType("MJPG"));
  auto audio = std::make_shared<VX_IMFMediaType>(*type);
  audio->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  for (const TVXMFMediaTypeRef& refused : {shortType, mjpg, audio}) {
    TVXMFReceivedSample sample(std::make_shared<VX_IMFSample>(bottomUp, 0, 0), 0, 0, 0, refused);
    EXPECT_FALSE(sample.DecodeSample(&image));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(pixelAt(image, 0, 0).b, 7);
  }
}

// ---- capture through the viewer ----------------------------------------------------------------

TEST_F(VideoCapture, ThirtyFramesOfTheTestSourceDecodeToTheColourBarsInEachMediaType) {
  for (const char* subType : {"YUY2", "RGB24", "RGB32", "I420", "NV12"}) {
    SCOPED_TRACE(subType);
    TVarnexaView view(nullptr);
    TVXMediaFoundationSourceReader* reader = readerOf(view);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->IsAvailable());
    ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source"))) << reader->LastError();
    int32_t chosen = -1;
    for (int32_t i = 0; i < reader->GetMediaTypesCount("Video"); ++i) {
      std::unique_ptr<TVXDictionary> type(reader->GetMediaType("Video", i));
      if (type->GetString("SubType") == subType) chosen = i;
    }
    ASSERT_GE(chosen, 0);
    ASSERT_TRUE(reader->SelectMediaType("Video", chosen));

    std::vector<TVXMediaFountationNotifyType> notes;
    bool offThread = false;
    int decoded = 0;
    int barred = 0;
    view.OnMediaFoundationNotify = [&](TObject* Sender, TObject* Object, TVXMediaFountationNotifyType Type) {
      offThread = offThread || std::this_thread::get_id() != gui || Sender != &view || Object != reader;
      notes.push_back(Type);
      if (Type != vxmfnFRAME) return;
      std::unique_ptr<TVXMFReceivedSample> sample = reader->GetNextSample();
      TVXBitmap frame;
      if (sample == nullptr || !sample->DecodeSample(&frame)) return;
      ++decoded;
      const ::testing::AssertionResult bars = showsColourBars(frame);
      if (bars) ++barred;
      else if (decoded == 1) ADD_FAILURE() << bars.message();
    };
    ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
    EXPECT_TRUE(testing::processEventsUntil([&] { return decoded >= 30; }, 20000));
    reader->StopCapture();
    EXPECT_FALSE(offThread);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), vxmfnSTARTINGCAPTURE);
    EXPECT_EQ(barred, decoded);
  }
}

TEST_F(VideoCapture, ACustomMediaTypeSetsTheFrames) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  EXPECT_FALSE(reader->SetMediaTypeCustom("Video", R"({"MajorType":"Video","SubType":"H264"})"));
  ASSERT_TRUE(reader->SetMediaTypeCustom(
      "Video", R"({"MajorType":"Video","SubType":"NV12","FrameWidth":160,"FrameHeight":120,"FrameRate":15})"));
  std::unique_ptr<TVXDictionary> current(reader->GetCurrentMediaType("Video"));
  EXPECT_EQ(current->GetString("SubType"), "NV12");
  EXPECT_DOUBLE_EQ(current->GetDouble("FrameRate"), 15.0);
  TVXBitmap frame;
  view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
    if (Type != vxmfnFRAME) return;
    std::unique_ptr<TVXMFReceivedSample> sample = reader->GetNextSample();
    if (sample != nullptr && frame.IsEmpty()) (void)sample->DecodeSample(&frame);
  };
  ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
  EXPECT_TRUE(testing::processEventsUntil([&] { return !frame.IsEmpty(); }, 10000));
  reader->StopCapture();
  EXPECT_EQ(frame.Width(), 160);
  EXPECT_EQ(frame.Height(), 120);
}

TEST_F(VideoCapture, AnotherViewerTakesOverTheNotifications) {
  TVarnexaView first(nullptr);
  TVarnexaView second(nullptr);
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&first);
  auto* reader = dynamic_cast<TVXMediaFoundationSourceReader*>(io.MediaFoundationSourceReader());
  ASSERT_NE(reader, nullptr);
  io.SetAttachedVarnexa(&second);
  int toFirst = 0;
  int toSecond = 0;
  first.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType) { ++toFirst; };
  second.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType) {
    ++toSecond;
    (void)reader->GetNextSample();
  };
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
  EXPECT_TRUE(testing::processEventsUntil([&] { return toSecond >= 3; }, 10000));
  reader->StopCapture();
  testing::processPending();
  EXPECT_EQ(toFirst, 0);
}

TEST_F(VideoCapture, TheWindowReceiverDropsAudioFramesUnlessAskedNotTo) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  std::vector<TVXMediaFountationNotifyType> notes;
  view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) { notes.push_back(Type); };
  auto audio = std::make_shared<VX_IMFMediaType>();
  audio->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  TVXMediaFoundationReaderWindowNotifyReceiver receiver(view.Handle(), 8030);
  receiver.ReceiveNotify(reader, vxmfnFRAME, 0, 0, 0, nullptr, audio, nullptr);
  receiver.ReceiveNotify(reader, vxmfnENDOFSTREAM, 0, 0, 0, nullptr, audio, nullptr);
  reader->SetDiscardAudioSamples(false);
  receiver.ReceiveNotify(reader, vxmfnFRAME, 0, 0, 0, nullptr, audio, nullptr);
  testing::processPending();
  EXPECT_EQ(notes, (std::vector<TVXMediaFountationNotifyType>{vxmfnENDOFSTREAM, vxmfnFRAME}));

  // The device names are built once and kept until the next enumeration.
  TStringList* names = reader->VideoInputs();
  EXPECT_EQ(reader->VideoInputs(), names);
  EXPECT_EQ(names->Strings(names->Count() - 1), "Varnexa test source");
}

TEST_F(VideoCapture, AFailingDeviceEndsTheCaptureWithItsReason) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  int frames = 0;
  bool ended = false;
  view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
    frames += Type == vxmfnFRAME;
    ended = ended || Type == vxmfnENDOFSTREAM;
    (void)reader->GetNextSample();
  };
  ASSERT_TRUE(reader->StartCapture());
  ASSERT_TRUE(testing::processEventsUntil([&] { return frames >= 2; }, 10000));
  reader->InjectSourceError("The camera was unplugged");
  ASSERT_TRUE(testing::processEventsUntil([&] { return ended; }, 10000));
  EXPECT_FALSE(reader->Capturing());
  EXPECT_EQ(reader->LastError(), "The camera was unplugged");
  reader->StopCapture();
}

// ---- playback ----------------------------------------------------------------------------------

TEST_F(VideoCapture, PlaybackThroughTheSourceReaderDeliversEveryFrameInOrder) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClip(folder, 12);
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->SetFileInput(clip)) << reader->LastError();
  EXPECT_NEAR(static_cast<double>(reader->Duration()), 12000000.0, 1000000.0);
  std::vector<int> greys;
  std::vector<int64_t> stamps;
  bool ended = false;
  view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
    ended = ended || Type == vxmfnENDOFSTREAM;
    if (Type != vxmfnFRAME) return;
    std::unique_ptr<TVXMFReceivedSample> sample = reader->GetNextSample();
    TVXBitmap frame;
    if (sample != nullptr && sample->DecodeSample(&frame)) {
      greys.push_back(greyOf(frame));
      stamps.push_back(sample->TimeStamp);
    }
  };
  ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
  ASSERT_TRUE(testing::processEventsUntil([&] { return ended; }, 20000));
  reader->StopCapture();
  ASSERT_EQ(greys.size(), 12u);
  for (size_t i = 0; i < greys.size(); ++i) {
    EXPECT_NEAR(greys[i], 20 * static_cast<int>(i) + 10, 4) << i;
    EXPECT_NEAR(static_cast<double>(stamps[i]), 1000000.0 * static_cast<double>(i), 1000.0) << i;
  }
}

TEST_F(VideoCapture, PlaybackThroughTheGraphAnnouncesFramesInOrderAndItsEnd) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClip(folder, 12);
  TVarnexaView view(nullptr);
  auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->NotifyWindow(), view.Handle());
  graph->SetFileInput(clip);
  graph->SetEnableSampleGrabber(true);
  graph->Connect();
  ASSERT_TRUE(graph->Connected()) << graph->LastError();
  std::vector<int> greys;
  bool offThread = false;
  bool acceptedInHandler = false;
  view.OnDShowNewFrame = [&](TObject* Sender) {
    offThread = offThread || std::this_thread::get_id() != gui || Sender != &view;
    acceptedInHandler = acceptedInHandler || graph->AcceptNextFrame();
    TVXBitmap frame;
    graph->GetSample(&frame, true);
    if (!frame.IsEmpty()) greys.push_back(greyOf(frame));
  };
  graph->Run();
  // Without an OnDShowEvent handler the viewer sets EndOfStream itself.
  ASSERT_TRUE(testing::processEventsUntil([&] { return graph->EndOfStream(); }, 20000));
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(acceptedInHandler);
  EXPECT_TRUE(graph->AcceptNextFrame());
  // Two announcements handled in one go show the same (latest) frame; the
  // frames never go back.
  ASSERT_GE(std::set<int>(greys.begin(), greys.end()).size(), 6u);
  for (size_t i = 1; i < greys.size(); ++i) EXPECT_GE(greys[i], greys[i - 1]) << i;
  EXPECT_NEAR(greys.back(), 230, 4);
  graph->Disconnect();
}

TEST_F(VideoCapture, MediaFileFramesThroughTheFrontEnd) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClip(folder, 12);
  TVarnexaIO io(nullptr);
  ASSERT_EQ(io.OpenMediaFile(clip), 12);
  EXPECT_EQ(io.Params()->ImageCount(), 12);
  EXPECT_EQ(io.Params()->Width, 64);
  EXPECT_EQ(io.Params()->Height, 48);
  for (int32_t i : {0, 7, 3, 11}) {
    ASSERT_TRUE(io.LoadFromMediaFile(i)) << i;
    EXPECT_NEAR(greyOf(*io.VXBitmap()), 20 * i + 10, 4) << i;
    EXPECT_DOUBLE_EQ(io.Params()->MEDIAFILE_FrameDelayTime, 100.0);
  }
  EXPECT_FALSE(io.LoadFromMediaFile(12));
  io.CloseMediaFile();
  EXPECT_FALSE(io.IsOpenMediaFile());

  // A file nothing decodes has no duration: 0 frames, Aborting set, and the
  // file stays open until it is closed.
  const std::string bogus = folder.write("film.mpg", std::string("MPEG in name only"));
  EXPECT_EQ(io.OpenMediaFile(bogus), 0);
  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(io.IsOpenMediaFile());
  EXPECT_FALSE(io.LoadFromMediaFile(0));
}

// ---- writing a file ------------------------------------------------------------------------------

TEST_F(VideoCapture, CaptureToAFileAppearsOnlyWhenTheCaptureEndsWell) {
  testing::TempFolder folder("vxvideo");
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "normal");
    const std::string output = folder.path(fail ? "failed.avi" : "capture.avi");
    TVarnexaView view(nullptr);
    auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
    ASSERT_NE(graph, nullptr);
    TStringList* inputs = graph->VideoInputs();
    ASSERT_GT(inputs->Count(), 0);
    graph->SetVideoInput(inputs->Count() - 1, 0, 160, 120);
    graph->SetFileOutput(output);
    graph->SetEnableSampleGrabber(true);
    graph->Connect();
    ASSERT_TRUE(graph->Connected()) << graph->LastError();
    int frames = 0;
    std::vector<int32_t> events;
    view.OnDShowNewFrame = [&](TObject*) { ++frames; };
    view.OnDShowEvent = [&](TObject*) {
      int32_t code = 0;
      graph->GetEventCode(code);
      events.push_back(code);
    };
    graph->Run();
    ASSERT_TRUE(testing::processEventsUntil([&] { return frames >= 10; }, 10000));
    if (fail) {
      graph->InjectSourceError("The camera was unplugged");
      ASSERT_TRUE(testing::processEventsUntil([&] { return !events.empty(); }, 10000));
      EXPECT_EQ(events.front(), kVXDSEventErrorAbort);
      EXPECT_EQ(graph->LastError(), "The camera was unplugged");
    }
    graph->Stop();
    graph->Disconnect();
    if (fail) {
      EXPECT_EQ(testing::folderEntries(folder.path()).count("failed.avi"), 0u);
    } else {
      EXPECT_EQ(graph->LastError(), "");
      TVarnexaIO io(nullptr);
      EXPECT_GE(io.OpenMediaFile(output), 5);
      ASSERT_TRUE(io.LoadFromMediaFile(0));
      EXPECT_EQ(io.VXBitmap()->Width(), 160);
    }
  }
  // Nothing but the finished file: no temporary file of either capture.
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"capture.avi"});
}

TEST_F(VideoCapture, MessagesOfAGraphFreedMeanwhileAreIgnored) {
  TVarnexaView view(nullptr);
  int frames = 0;
  view.OnDShowNewFrame = [&](TObject*) { ++frames; };
  {
    TVXDirectShow graph;
    TStringList* inputs = graph.VideoInputs();
    ASSERT_GT(inputs->Count(), 0);
    graph.SetNotifyWindow(view.Handle(), 8026, 8027);
    graph.SetVideoInput(inputs->Count() - 1, 0, 64, 48);
    graph.SetEnableSampleGrabber(true);
    graph.Connect();
    ASSERT_TRUE(graph.Connected()) << graph.LastError();
    graph.Run();
    // Frames are posted while nothing takes them from the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    graph.Stop();
  }
  testing::processPending();
  EXPECT_EQ(frames, 0);
}

TEST_F(VideoCapture, WhatHasNoCounterpartAnswersAsADeviceWithoutIt) {
  TVXDirectShow graph;
  EXPECT_EQ(graph.DVDGetProperty("TITLE", ""), "");
  EXPECT_EQ(graph.DVDGetProperty("SPEED", ""), "Invalid Property");
  EXPECT_TRUE(graph.GetSupportedTVStandards().Empty());
  EXPECT_EQ(graph.VideoInputSources()->Count(), 0);
  EXPECT_FALSE(graph.ShowPropertyPage(vxppTuner, vxpptFilter, true));
  EXPECT_EQ(TVStandardName(vxvsPAL_N_COMBO), "PAL_N_COMBO");
  graph.SetDVDInputPath("/dev/dvd");
  graph.Connect();
  EXPECT_FALSE(graph.Connected());
  EXPECT_FALSE(graph.LastError().empty());
}

}  // namespace
}  // namespace varnexa
