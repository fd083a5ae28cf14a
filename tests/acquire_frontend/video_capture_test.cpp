// Video capture and playback over GStreamer: the source reader's media types
// and sample decoders, capture from the test source (GStreamer's
// videotestsrc, reached through the device list with
// VARNEXA_TEST_VIDEO_SOURCE=1), playback of a short clip made with
// gst-launch-1.0, the capture graph's file writing, and the viewer's
// capture events on the GUI thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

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
#include "io/varnexa_io_hooks.h"
#include "platform/devices/gst_video.h"
#include "platform/widgets/application.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

// The channels are int and not uint8_t, so they go into failure messages as numbers and not as
// characters, and comparisons with a tolerance are done in signed arithmetic.
struct Bgr {
  int b, g, r;
};

// Reads three bytes per pixel, blue first, so X = 2 takes bytes 6, 7 and 8 of the row. Neither the
// bitmap's format nor the coordinates are checked here: callers must pass a 24-bit image and a
// point inside it.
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
  // The size is settled before any pixel is read, because the probes below use fixed positions up
  // to x = 297 and y = 120, which a smaller image would not have.
  if (Image.Width() != 320 || Image.Height() != 240)
    return ::testing::AssertionFailure() << "size " << Image.Width() << " x " << Image.Height();
  for (int bar = 0; bar < 7; ++bar) {
    // The middle of the bar, in whole pixels: a bar is 320 / 7, about 46 pixels wide, so bar 0 is
    // probed at 320 / 14 = 22, bar 1 at 960 / 14 = 68 and bar 6 at 4160 / 14 = 297. The centre
    // keeps clear of the colour smearing that subsampled formats such as NV12 show at the edges.
    const int32_t x = (2 * bar + 1) * 320 / 14;
    // Both rows lie above row 160, where the bars end.
    for (int32_t y : {10, 120}) {
      const Bgr seen = pixelAt(Image, x, y);
      // Reordered to red, green, blue so that index c means the same channel here as in the table
      // of bars.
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
  // The frames are laid end to end without any header, 64 * 48 * 3 = 9216 bytes each, so the
  // width, height and format given to rawvideoparse must match what is written here. A row of 192
  // bytes is a multiple of 4 and therefore needs no padding.
  std::string raw;
  // The grey identifies the frame: frame 0 is 10, frame 7 is 150, frame 11 is 230. Frame 12 would
  // still fit a byte with 250, but frame 13 would wrap from 270 to 14, so a clip can have at most
  // 13 distinguishable frames.
  for (int i = 0; i < Frames; ++i)
    for (int y = 0; y < 48; ++y)
      raw += std::string(64 * 3, static_cast<char>(y < 24 ? 20 * i + 10 : 255));
  const std::string rawFile = Folder.write("frames.raw", raw);
  const std::string clip = Folder.path("clip.mkv");
  std::string output;
  // JPEG quality 100 keeps the decoded greys close to the written ones; the tests allow a
  // difference of 4 where neighbouring frames are 20 apart.
  const bool made = testing::runProgram(
      {"gst-launch-1.0", "-q", "filesrc", "location=" + rawFile, "!", "rawvideoparse", "width=64", "height=48",
       "format=bgr", "framerate=10/1", "!", "videoconvert", "!", "jpegenc", "quality=100", "!", "matroskamux", "!",
       "filesink", "location=" + clip},
      &output);
  // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns void. On
  // failure the path is still returned and the caller's own checks fail after this one.
  EXPECT_TRUE(made) << output;
  return clip;
}

// Samples the centre of the upper half, (32, 12) in a 64 x 48 clip, well away from the border at
// row 24 where JPEG blocks mix grey and white. One channel is enough because grey has three equal
// ones.
int greyOf(TVXBitmap& Image) { return pixelAt(Image, Image.Width() / 2, Image.Height() / 4).g; }

// A clip of Frames frames of 64 x 48 at Rate frames per second, MJPEG in
// Matroska: red in its upper half, green below.
std::string makeTwoColourClip(const testing::TempFolder& Folder, int Frames, int Rate) {
  // The pixels are blue, green, red, so 00 00 ff is red. The length 3 is passed explicitly because
  // the literals contain zero bytes, at which a string built from the bare literal would end.
  std::string frame;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) frame += y < 24 ? std::string("\x00\x00\xff", 3) : std::string("\x00\xff\x00", 3);
  std::string raw;
  for (int i = 0; i < Frames; ++i) raw += frame;
  const std::string rawFile = Folder.write("two.raw", raw);
  // The rate is part of the name, so clips of different rates can stand side by side in one
  // folder; the raw frames file is simply overwritten.
  const std::string clip = Folder.path("two-" + std::to_string(Rate) + ".mkv");
  std::string output;
  const bool made = testing::runProgram(
      {"gst-launch-1.0", "-q", "filesrc", "location=" + rawFile, "!", "rawvideoparse", "width=64", "height=48",
       "format=bgr", "framerate=" + std::to_string(Rate) + "/1", "!", "videoconvert", "!", "jpegenc", "quality=100",
       "!", "matroskamux", "!", "filesink", "location=" + clip},
      &output);
  EXPECT_TRUE(made) << output;
  return clip;
}

// These limits expect full colours, as the two-colour clip and the filled bitmaps have them. A bar
// at 75 % level, about 191, would not pass, which is why the colour bars are judged by the wider
// limits of showsColourBars.
bool isRed(const TRGB& C) { return C.r > 200 && C.g < 60 && C.b < 60; }
bool isGreen(const TRGB& C) { return C.g > 200 && C.r < 60 && C.b < 60; }
bool isBlue(const TRGB& C) { return C.b > 200 && C.r < 60 && C.g < 60; }

// Shared ground for the tests: the factories, formats and test device are set up once per suite,
// while viewers, readers and graphs are made anew inside the tests. Tests that talk to a viewer
// receive its events only while they run processEventsUntil or processPending, so handlers must be
// set before those calls.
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
  // Takes back the formats and the factories in the reverse order of their installation. The
  // environment variable set above stays set for the rest of the process.
  static void TearDownTestSuite() {
    unregisterBuiltinFormats();
    uninstallAcquisitionFactories();
  }
  // A fatal failure in SetUp keeps the test body from running, so without a usable GStreamer each
  // test fails here with the reason and not later on a null pointer or a timeout.
  void SetUp() override { ASSERT_TRUE(gstVideoAvailable()) << gstVideoFailure(); }

  // Gives null when the viewer's reader is of another class. The pointer is borrowed through the
  // viewer's IO object: callers do not delete it and use it only while the viewer lives.
  static TVXMediaFoundationSourceReader* readerOf(TVarnexaView& View) {
    return dynamic_cast<TVXMediaFoundationSourceReader*>(View.IO()->MediaFoundationSourceReader());
  }
  // Captures through Reader until View was told of the first frame, decoded
  // into Frame, and stops. View's notification handler stays set.
  static ::testing::AssertionResult captureFirstFrame(TVarnexaView& View, TVXMediaFoundationSourceReader* Reader,
                                                      TVXBitmap& Frame) {
    // The handler keeps a reference to Frame after this function has returned. A caller that goes
    // on processing events once its bitmap is gone has to clear the handler first, as the video
    // processor test does.
    View.OnMediaFoundationNotify = [Reader, &Frame](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
      if (Type != vxmfnFRAME) return;
      // The sample is taken for each announced frame, even once Frame is filled. A sample that
      // fails to decode leaves Frame empty, so the next one gets its chance, and after the first
      // success the image no longer changes.
      std::unique_ptr<TVXMFReceivedSample> sample = Reader->GetNextSample();
      if (sample != nullptr && Frame.IsEmpty()) (void)sample->DecodeSample(&Frame);
    };
    if (!Reader->StartCapture()) return ::testing::AssertionFailure() << Reader->LastError();
    const bool framed = testing::processEventsUntil([&] { return !Frame.IsEmpty(); }, 10000);
    // Stopped before the outcome is looked at, so that the capture does not go on running after a
    // timeout either.
    Reader->StopCapture();
    if (!framed) return ::testing::AssertionFailure() << "no frame within 10 s";
    return ::testing::AssertionSuccess();
  }
  // Taken when the fixture is constructed, on the thread that runs the test and its event loop;
  // handlers compare their own thread with it.
  const std::thread::id gui = std::this_thread::get_id();
};

// ---- media types and decoders ----------------------------------------------------------------

TEST_F(VideoCapture, MediaTypeNamesAndDictionaries) {
  EXPECT_EQ(SubTypeToStr(StrToSubType("YUY2")), "YUY2");
  // RGB24 is identified by a plain number in the first field, where YUY2 is built from its four
  // characters, so both kinds of identifier have to find their way back to a name.
  EXPECT_EQ(StrToSubType("RGB24").D1, 20u);
  EXPECT_EQ(SubTypeToStr(StrToSubType("RGB24")), "RGB24");
  // The default type has no name and gives an empty string. It is also the answer for an unknown
  // name, and the names are case sensitive: "video" is unknown, "Video" is found.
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
  // A pair of numbers is packed into 64 bits with the first in the upper half, so 4:3 is (4 << 32)
  // | 3. The second case has a width but no height and therefore gets no frame size, and its ratio
  // has a 0; the ratio "43" of the third has no colon. An expected aspect of 0 stands for an
  // attribute that was not set.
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
    // When the attribute is absent the comparison uses 0 and not the content of packed, which may
    // still hold the value of the call before.
    EXPECT_EQ(type->GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, packed) ? packed : 0, c.aspect) << c.json;
    if (c.frameSize) {
      ASSERT_TRUE(type->GetUINT64(MF_MT_FRAME_RATE, packed));
      EXPECT_EQ(packed, (uint64_t{30} << 32) | 1);
      // The dictionary comes back as a raw pointer that the caller owns, hence the unique_ptr.
      std::unique_ptr<TVXDictionary> out(MediaTypeToDictionary(type.get()));
      // Looked up in lower case although it was written as "SubType": the keys of the dictionary
      // are not case sensitive.
      EXPECT_EQ(out->GetString("subtype"), "NV12");
      EXPECT_DOUBLE_EQ(out->GetDouble("FrameRate"), 30.0);
      // The stride was not in the JSON but is derived from subtype and width: the luma plane of
      // NV12 has one byte per pixel, so 640 pixels make 640 bytes.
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
  // The attribute is unsigned, so -8 is stored as its 32-bit two's complement and the decoder has
  // to read it back as signed to see that the rows run bottom-up.
  type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<uint32_t>(-8));
  TVXMFReceivedSample video(std::make_shared<VX_IMFSample>(bottomUp, 0, 0), 0, 0, 0, type);
  TVXBitmap image;
  ASSERT_TRUE(video.DecodeSample(&image));
  // The second stored row, 7 to 12, is the top of the picture, so the first pixel's blue is 7. The
  // bottom row is the first stored one, 1 to 6, and its second pixel is 4, 5, 6 with red last.
  EXPECT_EQ(pixelAt(image, 0, 0).b, 7);
  EXPECT_EQ(pixelAt(image, 1, 1).r, 6);

  // A buffer one byte short, an audio sample and a subtype without a
  // decoder leave the bitmap as it was.
  auto shortType = std::make_shared<VX_IMFMediaType>(*type);
  shortType->SetUINT32(MF_MT_DEFAULT_STRIDE, 8);
  // Two rows at a stride of 8 need 8 + 6 = 14 bytes, since the padding after the last row does not
  // have to be there; 13 is the largest size that must be refused.
  bottomUp.resize(13);
  auto mjpg = std::make_shared<VX_IMFMediaType>(*type);
  mjpg->SetGUID(MF_MT_SUBTYPE, StrToSubType("MJPG"));
  auto audio = std::make_shared<VX_IMFMediaType>(*type);
  audio->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  // The bitmap still holds the upright frame decoded above, so its width and first pixel show
  // whether a refused sample touched it.
  for (const TVXMFMediaTypeRef& refused : {shortType, mjpg, audio}) {
    TVXMFReceivedSample sample(std::make_shared<VX_IMFSample>(bottomUp, 0, 0), 0, 0, 0, refused);
    EXPECT_FALSE(sample.DecodeSample(&image));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(pixelAt(image, 0, 0).b, 7);
  }
}

// ---- capture through the viewer ----------------------------------------------------------------

TEST_F(VideoCapture, ThirtyFramesOfTheTestSourceDecodeToTheColourBarsInEachMediaType) {
  // Each subtype gets its own viewer and thereby its own reader, so no selection or queued
  // notification carries over from the round before.
  for (const char* subType : {"YUY2", "RGB24", "RGB32", "I420", "NV12"}) {
    SCOPED_TRACE(subType);
    TVarnexaView view(nullptr);
    TVXMediaFoundationSourceReader* reader = readerOf(view);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->IsAvailable());
    ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source"))) << reader->LastError();
    int32_t chosen = -1;
    // The loop does not stop at a match, so among several entries with the same subtype the last
    // one is selected. An index of -1 after the loop means that the device does not offer the
    // subtype.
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
      // Once set, the flag stays set: a single notification on another thread, or with another
      // sender or object, fails the test at the end. Nothing is asserted here, which keeps a wrong
      // thread from reporting once per frame.
      offThread = offThread || std::this_thread::get_id() != gui || Sender != &view || Object != reader;
      notes.push_back(Type);
      if (Type != vxmfnFRAME) return;
      std::unique_ptr<TVXMFReceivedSample> sample = reader->GetNextSample();
      TVXBitmap frame;
      // A notification without a sample, or with one that does not decode, is passed over and not
      // counted, so the wait below needs thirty frames that really decoded.
      if (sample == nullptr || !sample->DecodeSample(&frame)) return;
      ++decoded;
      const ::testing::AssertionResult bars = showsColourBars(frame);
      // Only the first decoded frame explains what is wrong with it. Later mismatches show up as a
      // difference between barred and decoded, which avoids thirty copies of the same message.
      if (bars) ++barred;
      else if (decoded == 1) ADD_FAILURE() << bars.message();
    };
    ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
    EXPECT_TRUE(testing::processEventsUntil([&] { return decoded >= 30; }, 20000));
    reader->StopCapture();
    EXPECT_FALSE(offThread);
    ASSERT_FALSE(notes.empty());
    // The start of the capture has to be announced before any frame, because a viewer may prepare
    // itself on that notification.
    EXPECT_EQ(notes.front(), vxmfnSTARTINGCAPTURE);
    EXPECT_EQ(barred, decoded);
  }
}

TEST_F(VideoCapture, ACustomMediaTypeSetsTheFrames) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  // A compressed subtype that the source cannot deliver is refused at once, and the refusal must
  // not spoil the valid choice that follows.
  EXPECT_FALSE(reader->SetMediaTypeCustom("Video", R"({"MajorType":"Video","SubType":"H264"})"));
  ASSERT_TRUE(reader->SetMediaTypeCustom(
      "Video", R"({"MajorType":"Video","SubType":"NV12","FrameWidth":160,"FrameHeight":120,"FrameRate":15})"));
  // The type is read back before the capture starts, so it is the accepted request that is checked
  // here and the frames themselves are checked below.
  std::unique_ptr<TVXDictionary> current(reader->GetCurrentMediaType("Video"));
  EXPECT_EQ(current->GetString("SubType"), "NV12");
  EXPECT_DOUBLE_EQ(current->GetDouble("FrameRate"), 15.0);
  TVXBitmap frame;
  ASSERT_TRUE(captureFirstFrame(view, reader, frame));
  EXPECT_EQ(frame.Width(), 160);
  EXPECT_EQ(frame.Height(), 120);
}

TEST_F(VideoCapture, AnotherViewerTakesOverTheNotifications) {
  TVarnexaView first(nullptr);
  TVarnexaView second(nullptr);
  TVarnexaIO io(nullptr);
  io.SetAttachedVarnexa(&first);
  // The reader is fetched while the first viewer is attached and used after the second has taken
  // its place, so this same object has to be redirected to the new window.
  auto* reader = dynamic_cast<TVXMediaFoundationSourceReader*>(io.MediaFoundationSourceReader());
  ASSERT_NE(reader, nullptr);
  io.SetAttachedVarnexa(&second);
  int toFirst = 0;
  int toSecond = 0;
  first.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType) { ++toFirst; };
  // Taking the sample transfers its ownership, and since the result is dropped the sample is freed
  // at once.
  second.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType) {
    ++toSecond;
    (void)reader->GetNextSample();
  };
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
  EXPECT_TRUE(testing::processEventsUntil([&] { return toSecond >= 3; }, 10000));
  reader->StopCapture();
  // Delivers what is still queued after the stop, so that a late notification to the first viewer
  // would be counted before the check.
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
  // The receiver is driven by hand here, without any capture running, so the exact sequence of
  // notifications is known.
  TVXMediaFoundationReaderWindowNotifyReceiver receiver(view.Handle(), 8030);
  // Discarding audio is the default, so this frame must vanish. The end of the stream passes
  // although its type is audio too, since the filter concerns frames alone; the last frame passes
  // because discarding has been turned off.
  receiver.ReceiveNotify(reader, vxmfnFRAME, 0, 0, 0, nullptr, audio, nullptr);
  receiver.ReceiveNotify(reader, vxmfnENDOFSTREAM, 0, 0, 0, nullptr, audio, nullptr);
  reader->SetDiscardAudioSamples(false);
  receiver.ReceiveNotify(reader, vxmfnFRAME, 0, 0, 0, nullptr, audio, nullptr);
  testing::processPending();
  EXPECT_EQ(notes, (std::vector<TVXMediaFountationNotifyType>{vxmfnENDOFSTREAM, vxmfnFRAME}));

  // The device names are built once and kept until the next enumeration.
  TStringList* names = reader->VideoInputs();
  // The same pointer is expected, not merely an equal list: callers may hold on to the list
  // between calls.
  EXPECT_EQ(reader->VideoInputs(), names);
  // The test source is the last entry of the list. The graph's tests rely on the same position
  // when they choose it by Count() - 1, whatever real cameras the machine has.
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
  // Two frames are awaited first, so the error strikes a capture that is under way and not one
  // that is still starting.
  ASSERT_TRUE(testing::processEventsUntil([&] { return frames >= 2; }, 10000));
  reader->InjectSourceError("The camera was unplugged");
  ASSERT_TRUE(testing::processEventsUntil([&] { return ended; }, 10000));
  // Checked before StopCapture is called, which shows that the failure ended the capture by
  // itself. The stop afterwards must accept a capture that has already ended.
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
  // Times are counted in units of 100 ns: twelve frames at ten per second are 1.2 s, or 12000000
  // units. The tolerance is the length of one frame, because containers differ on whether the last
  // frame's own duration counts.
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
  // Here the count is exact: the reader queues the samples, so a busy event loop delays frames but
  // loses none. The graph in the next test gives its latest frame instead and may skip some.
  ASSERT_EQ(greys.size(), 12u);
  for (size_t i = 0; i < greys.size(); ++i) {
    EXPECT_NEAR(greys[i], 20 * static_cast<int>(i) + 10, 4) << i;
    // Frame i starts at i tenths of a second, which is 1000000 * i units; the allowance of 1000
    // units is a tenth of a millisecond.
    EXPECT_NEAR(static_cast<double>(stamps[i]), 1000000.0 * static_cast<double>(i), 1000.0) << i;
  }
}

TEST_F(VideoCapture, PlaybackThroughTheGraphAnnouncesFramesInOrderAndItsEnd) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClip(folder, 12);
  TVarnexaView view(nullptr);
  auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
  ASSERT_NE(graph, nullptr);
  // The viewer's IO object has already directed the graph at the viewer's window, so no
  // SetNotifyWindow call is needed here.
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
    // The viewer holds AcceptNextFrame at false while the handler runs and sets it again
    // afterwards, so a slow handler is not overrun by new announcements. The flag here would catch
    // a true value inside the handler, and the check after playback sees it restored.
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
  // Equal neighbours are allowed because two announcements may read the same latest frame; a
  // smaller grey would mean an older frame came after a newer one.
  for (size_t i = 1; i < greys.size(); ++i) EXPECT_GE(greys[i], greys[i - 1]) << i;
  // The last of twelve frames has grey 20 * 11 + 10 = 230, so the final frame must not be lost
  // even when earlier ones are skipped.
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
  // The order jumps forwards, back and forwards again, so frames must be reached by seeking and
  // not by reading on from the last one.
  for (int32_t i : {0, 7, 3, 11}) {
    ASSERT_TRUE(io.LoadFromMediaFile(i)) << i;
    EXPECT_NEAR(greyOf(*io.VXBitmap()), 20 * i + 10, 4) << i;
    // The delay is in milliseconds: 1.2 s shared by 12 frames gives 100.
    EXPECT_DOUBLE_EQ(io.Params()->MEDIAFILE_FrameDelayTime, 100.0);
  }
  // Indices start at 0, so 12 is the first one past the end.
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

bool probeVideo(const std::string& File, std::string& Codec, int& Packets);

// A device that fails mid-capture (a camera unplugged) ends the capture with
// its reason and keeps the frames the file already received.
TEST_F(VideoCapture, CaptureToAFileKeepsWhatArrivedWhenTheDeviceFails) {
  testing::TempFolder folder("vxvideo");
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "normal");
    // The names differ so that both files remain for the folder listing at the end.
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
    // The code starts at 0 for each call, so an event without a code would be recorded as 0 and
    // fail the comparison with the abort code below.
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
      // The abort has to be the first event: an end of stream reported before it would make the
      // failure look like a normal finish.
      EXPECT_EQ(events.front(), kVXDSEventErrorAbort);
      EXPECT_EQ(graph->LastError(), "The camera was unplugged");
    }
    graph->Stop();
    graph->Disconnect();
    // The reason must survive both Stop and Disconnect, since an application often asks for it
    // only after cleaning up. The undisturbed run must leave no error behind.
    EXPECT_EQ(graph->LastError(), fail ? "The camera was unplugged" : "");
    TVarnexaIO io(nullptr);
    // Ten frames were announced, but five in the file are enough: what was still on its way to the
    // file when the device failed may be lost. The file must open with our own reader and, below,
    // with ffprobe as an independent one.
    EXPECT_GE(io.OpenMediaFile(output), 5);
    ASSERT_TRUE(io.LoadFromMediaFile(0));
    EXPECT_EQ(io.VXBitmap()->Width(), 160);
    std::string codec;
    int packets = 0;
    EXPECT_TRUE(probeVideo(output, codec, packets)) << output;
  }
  // The two finished files and no temporary file of either capture.
  EXPECT_EQ(testing::folderEntries(folder.path()), (std::set<std::string>{"capture.avi", "failed.avi"}));
}

// A paused capture still ends its file: by Stop or by Disconnect, the file
// is finished and readable and nothing is reported.
TEST_F(VideoCapture, APausedCaptureFinishesItsFileOnStopOrDisconnect) {
  ASSERT_TRUE(testing::programAvailable("ffprobe"));
  testing::TempFolder folder("vxvideo");
  for (bool disconnect : {false, true}) {
    SCOPED_TRACE(disconnect ? "disconnect" : "stop");
    const std::string output = folder.path(disconnect ? "disconnected.avi" : "stopped.avi");
    // This graph has no viewer and no notification window, so finishing the file must not depend
    // on messages being processed.
    TVXDirectShow graph;
    TStringList* inputs = graph.VideoInputs();
    ASSERT_GT(inputs->Count(), 0);
    graph.SetVideoInput(inputs->Count() - 1, 0, 64, 48);
    graph.SetFileOutput(output);
    graph.Connect();
    ASSERT_TRUE(graph.Connected()) << graph.LastError();
    graph.Run();
    // With no frame announcements to count, a fixed wait lets some frames reach the file before
    // the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    graph.Pause();
    // A paused GStreamer pipeline does not carry data through to its sinks, so ending the file
    // from this state takes more than sending the end of the stream: it has to flow again for the
    // file to be completed.
    EXPECT_EQ(graph.State(), gsPaused);
    if (disconnect) graph.Disconnect();
    else graph.Stop();
    // Asked directly after the call under test, before the next Disconnect could change it. In the
    // disconnect round that next call is the second one and has to be harmless.
    EXPECT_EQ(graph.LastError(), "");
    graph.Disconnect();
    std::string codec;
    int packets = 0;
    EXPECT_TRUE(probeVideo(output, codec, packets)) << output;
  }
  // Comparing the whole set also rules out any leftover temporary file.
  EXPECT_EQ(testing::folderEntries(folder.path()), (std::set<std::string>{"disconnected.avi", "stopped.avi"}));
}

// A capture that cannot be set up says its own first reason, and leaves no
// file behind.
TEST_F(VideoCapture, ACaptureThatCannotBeSetUpSaysWhy) {
  testing::TempFolder folder("vxvideo");
  TVXDirectShow graph;
  TStringList* inputs = graph.VideoInputs();
  ASSERT_GT(inputs->Count(), 0);
  // Valid indices run from 0 to the count less one, so the counts themselves serve as the first
  // invalid ones.
  const int32_t codecs = graph.VideoCodecs()->Count();
  const int32_t audioCodecs = graph.AudioCodecs()->Count();
  struct Case {
    int32_t audioInput, videoCodec, audioCodec;
    std::string error;
  };
  // One setting is wrong per case. An audio input of -1 stands for no sound, which lets the second
  // case get as far as the video codec, while the third needs a real audio input because the audio
  // codec matters only with sound.
  const Case cases[] = {
      {57, 0, 0, "No audio device at index 57"},
      {-1, codecs, 0, "No video codec at index " + std::to_string(codecs)},
      {graph.AudioInputs()->Count() - 1, 0, audioCodecs, "No audio codec at index " + std::to_string(audioCodecs)},
  };
  // All cases share one graph, so each sets every choice anew, and the exact comparison of the
  // error shows that no earlier reason is left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    graph.SetVideoInput(inputs->Count() - 1, 0, 64, 48);
    graph.SetAudioInput(c.audioInput);
    graph.SetVideoCodec(c.videoCodec);
    graph.SetAudioCodec(c.audioCodec);
    graph.SetFileOutput(folder.path("never.avi"));
    graph.Connect();
    EXPECT_FALSE(graph.Connected());
    EXPECT_EQ(graph.LastError(), c.error);
    EXPECT_TRUE(testing::folderEntries(folder.path()).empty());
  }
}

// A media file that is missing, or no file at all, is refused when it is
// chosen, naming it, and never waited on.
TEST_F(VideoCapture, AMediaFileThatCannotBeReadIsNamedInTheError) {
  testing::TempFolder folder("vxvideo");
  // Opening a named pipe for reading blocks until somebody writes to it. As nobody does, an
  // implementation that opened the file before checking its kind would hang here.
  const std::string fifo = folder.path("pipe.mkv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {folder.path("missing.mkv"), fifo}) {
    SCOPED_TRACE(file);
    const std::string named = "Cannot read \"" + file + "\": ";
    TVXDirectShow graph;
    graph.SetFileInput(file);
    graph.Connect();
    EXPECT_FALSE(graph.Connected());
    // rfind with position 0 only matches at the start, so this tests for a prefix. The system's
    // reason that follows it is left open.
    EXPECT_EQ(graph.LastError().rfind(named, 0), 0u) << graph.LastError();
    TVXMediaFoundationSourceReader reader;
    EXPECT_FALSE(reader.SetFileInput(file));
    EXPECT_EQ(reader.LastError().rfind(named, 0), 0u) << reader.LastError();
  }
}

TEST_F(VideoCapture, MessagesOfAGraphFreedMeanwhileAreIgnored) {
  TVarnexaView view(nullptr);
  int frames = 0;
  view.OnDShowNewFrame = [&](TObject*) { ++frames; };
  {
    TVXDirectShow graph;
    TStringList* inputs = graph.VideoInputs();
    ASSERT_GT(inputs->Count(), 0);
    // A graph created outside the viewer has to be given the window and its two message numbers;
    // the viewer then handles its messages like those of its own graph.
    graph.SetNotifyWindow(view.Handle(), 8026, 8027);
    graph.SetVideoInput(inputs->Count() - 1, 0, 64, 48);
    graph.SetEnableSampleGrabber(true);
    graph.Connect();
    ASSERT_TRUE(graph.Connected()) << graph.LastError();
    graph.Run();
    // Frames are posted while nothing takes them from the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The graph is destroyed at the end of this block while its messages are still in the window's
    // queue.
    graph.Stop();
  }
  // The queued messages are dispatched only now. The viewer has to notice that the graph they
  // speak of no longer exists, without touching it, and must not call the handler.
  testing::processPending();
  EXPECT_EQ(frames, 0);
}

TEST_F(VideoCapture, WhatHasNoCounterpartAnswersAsADeviceWithoutIt) {
  TVXDirectShow graph;
  EXPECT_EQ(graph.DVDGetProperty("TITLE", ""), "");
  // An unknown property is answered with this text, while a known one that has no value, such as
  // TITLE above, gives an empty string.
  EXPECT_EQ(graph.DVDGetProperty("SPEED", ""), "Invalid Property");
  EXPECT_TRUE(graph.GetSupportedTVStandards().Empty());
  EXPECT_EQ(graph.VideoInputSources()->Count(), 0);
  EXPECT_FALSE(graph.ShowPropertyPage(vxppTuner, vxpptFilter, true));
  EXPECT_EQ(TVStandardName(vxvsPAL_N_COMBO), "PAL_N_COMBO");
  graph.SetDVDInputPath("/dev/dvd");
  // Setting the path reports nothing; it is Connect that fails and gives the reason.
  graph.Connect();
  EXPECT_FALSE(graph.Connected());
  EXPECT_FALSE(graph.LastError().empty());
}

// ---- the video window --------------------------------------------------------------------------

TEST_F(VideoCapture, TheViewerShowsTheRenderedVideoWhereTheImageIs) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeTwoColourClip(folder, 40, 10);
  struct Case {
    const char* name;
    bool render;
    bool stop;
  };
  // Only the first case may show the clip. In the other two the viewer's own blue image has to
  // stay or come back, which is why the image uses a colour that the clip does not contain.
  const Case cases[] = {{"rendered", true, false}, {"not rendered", false, false}, {"stopped", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ViewOnForm f(240, 180);
    // A blue image of the video's size, magnified twice.
    TVXBitmap* image = f.view->OwnBitmap();
    ASSERT_TRUE(image->Allocate(64, 48, vx24RGB));
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x) image->SetPixels_vx24RGB(x, y, TRGB{255, 0, 0});
    // At 200 % the 64 x 48 image covers 128 x 96 pixels, which fits the 240 x 180 form with room
    // around it for the background probe.
    f.view->SetZoom(200);
    f.view->Update();
    f.show();
    auto* graph = dynamic_cast<TVXDirectShow*>(f.view->IO()->DShowParams());
    ASSERT_NE(graph, nullptr);
    graph->SetFileInput(clip);
    graph->SetRenderVideo(c.render);
    graph->Connect();
    ASSERT_TRUE(graph->Connected()) << graph->LastError();
    graph->Run();
    // Positions 64 and 48 are one past the last pixel, so right and bottom are exclusive, as in
    // the rectangle compared below.
    const int32_t left = f.view->XBmp2Scr(0), top = f.view->YBmp2Scr(0);
    const int32_t right = f.view->XBmp2Scr(64), bottom = f.view->YBmp2Scr(48);
    ASSERT_EQ(right - left, 128);
    const int32_t cx = (left + right) / 2;
    // A quarter and three quarters of the way down are the middles of the red and the green half.
    const int32_t upper = top + (bottom - top) / 4, lower = top + 3 * (bottom - top) / 4;
    if (c.render && !c.stop) {
      // The frames repaint the window by themselves.
      EXPECT_TRUE(testing::processEventsUntil([&] { return isRed(f.windowPixel(cx, upper)); }, 10000));
      // A full repaint draws the viewer's image again, and the video must still end up on top of
      // it.
      f.repaintNow();
      EXPECT_TRUE(isRed(f.windowPixel(cx, upper)));
      EXPECT_TRUE(isGreen(f.windowPixel(cx, lower)));
      EXPECT_TRUE(isRed(f.windowPixel(left + 1, top + 1)));
      EXPECT_TRUE(isGreen(f.windowPixel(right - 2, bottom - 2)));
      // Beside the image the viewer's background stays.
      const TRGB beside = f.windowPixel(left > 2 ? left - 2 : right + 2, upper);
      EXPECT_FALSE(isRed(beside) || isGreen(beside));
      TRect src{}, dst{};
      graph->GetVideoRenderRect(src, dst);
      // The destination follows the place of the image in the window, zoom included, while the
      // source is the whole frame in video pixels.
      EXPECT_EQ(dst, (TRect{left, top, right, bottom}));
      EXPECT_EQ(src, (TRect{0, 0, 64, 48}));
    } else {
      // A known native size means that video has reached the graph. Without this wait the blue
      // image would prove nothing, as the first frame might simply not have arrived yet.
      ASSERT_TRUE(testing::processEventsUntil(
          [&] {
            int32_t w = 0, h = 0;
            graph->GetVideoRenderNativeSize(w, h);
            return w == 64;
          },
          10000));
      if (c.stop) graph->Stop();
      f.repaintNow();
      EXPECT_TRUE(isBlue(f.windowPixel(cx, upper)));
      EXPECT_TRUE(isBlue(f.windowPixel(cx, lower)));
    }
    graph->Disconnect();
  }
}

TEST_F(VideoCapture, RepaintVideoDrawsTheSourceRectangleIntoTheDestination) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeTwoColourClip(folder, 5, 10);
  TVXDirectShow graph;
  graph.SetFileInput(clip);
  graph.SetRenderVideo(true);
  graph.Connect();
  ASSERT_TRUE(graph.Connected()) << graph.LastError();
  // Paused and not running, so the picture stands still during all the comparisons. The size is
  // asked for straight afterwards without processing events, so a frame must be ready when Pause
  // returns.
  graph.Pause();
  int32_t width = 0, height = 0;
  graph.GetVideoRenderNativeSize(width, height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  // The colour test holds for the whole destination; null marks the case in which both halves are
  // visible.
  struct Case {
    TRect source;
    bool (*colour)(const TRGB&);
  };
  // The upper half is red, the lower green; an empty source is the whole
  // frame, whose middle row lies at the border.
  const Case cases[] = {{{0, 0, 64, 24}, isRed}, {{10, 30, 50, 48}, isGreen}, {{0, 0, 0, 0}, nullptr}};
  for (const Case& c : cases) {
    TVXBitmap target;
    ASSERT_TRUE(target.Allocate(40, 30, vx24RGB));
    // The colour structures list blue first, so this fills the target with opaque blue.
    target.Fill(TRGBA{255, 0, 0, 255});
    // Right and bottom are exclusive: the rectangle covers 5 to 24 in both directions, so (6, 6)
    // and (24, 24) lie inside, while (2, 2) and (30, 27) lie outside.
    graph.SetVideoRenderRect(c.source, TRect{5, 5, 25, 25});
    graph.RepaintVideo(nullptr, target.Canvas()->Handle());
    auto at = [&](int32_t x, int32_t y) {
      const Bgr p = pixelAt(target, x, y);
      return TRGB{uint8_t(p.b), uint8_t(p.g), uint8_t(p.r)};
    };
    if (c.colour != nullptr) {
      EXPECT_TRUE(c.colour(at(6, 6)));
      EXPECT_TRUE(c.colour(at(24, 24)));
    } else {
      // The 48 rows are squeezed into 20, which puts the border between red and green at 5 + 10 =
      // 15. Rows 8 and 22 keep away from it, where scaling may blend the colours.
      EXPECT_TRUE(isRed(at(15, 8)));
      EXPECT_TRUE(isGreen(at(15, 22)));
    }
    // Outside the destination nothing is drawn.
    EXPECT_TRUE(isBlue(at(2, 2)));
    EXPECT_TRUE(isBlue(at(30, 27)));
  }
  // Without RenderVideo nothing is drawn.
  graph.SetRenderVideo(false);
  TVXBitmap untouched;
  ASSERT_TRUE(untouched.Allocate(40, 30, vx24RGB));
  untouched.Fill(TRGBA{255, 0, 0, 255});
  graph.RepaintVideo(nullptr, untouched.Canvas()->Handle());
  EXPECT_EQ(pixelAt(untouched, 15, 15).b, 255);
  graph.Disconnect();
}

// ---- the video processor -------------------------------------------------------------------------

TEST_F(VideoCapture, TheVideoProcessorCropsScalesMirrorsAndTurnsTheFrames) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->VideoProcessor()->IsAvailable());
  // The colour bars of the test source (320 x 240): bar k of seven covers
  // x from 320 k / 7; white first, blue last; they fill the upper two
  // thirds.
  enum Colour { White, Yellow, Cyan, Green, Red, Blue };
  struct Probe {
    int32_t x, y;
    Colour colour;
  };
  struct Case {
    const char* name;
    TRect source, destination;
    TVXMediaFoundationVideoProcessorMirror mirror;
    TVXMediaFoundationVideoProcessorRotation rotation;
    int32_t videoRotation;
    int32_t width, height;
    std::vector<Probe> probes;
  };
  // An empty rectangle means the whole frame as a source, and the natural size of the result as a
  // destination.
  const TRect none{0, 0, 0, 0};
  // The last case runs through all the steps: the 160 x 120 crop turned by 270 degrees is 120 x
  // 160 and is halved to 60 x 80. Point (5, 75) comes from about (10, 150) before scaling, which
  // is x = 9, y = 10 of the crop and so lies in the white bar. In "scaled" the factor is 5, so x =
  // 59 shows column 295, in the blue bar.
  const Case cases[] = {
      {"left quarter", {0, 0, 160, 120}, none, mfpmNone, mfprNone, 0, 160, 120, {{22, 10, White}, {68, 10, Yellow}, {114, 100, Cyan}}},
      {"right of the middle", {160, 0, 320, 120}, none, mfpmNone, mfprNone, 0, 160, 120, {{2, 10, Green}, {90, 10, Red}, {150, 60, Blue}}},
      {"scaled", none, {0, 0, 64, 48}, mfpmNone, mfprNone, 0, 64, 48, {{4, 2, White}, {59, 2, Blue}}},
      {"mirrored", none, none, mfpmHorizontal, mfprNone, 0, 320, 240, {{22, 10, Blue}, {297, 10, White}}},
      {"upside down", none, none, mfpmVertical, mfprNone, 0, 320, 240, {{22, 230, White}, {297, 230, Blue}}},
      {"turned", none, none, mfpmNone, mfprNormal, 90, 240, 320, {{229, 22, White}, {229, 297, Blue}}},
      {"turning off", none, none, mfpmNone, mfprNone, 90, 320, 240, {{22, 10, White}}},
      {"cropped and turned", {0, 0, 160, 120}, {0, 0, 60, 80}, mfpmNone, mfprNormal, 270, 60, 80, {{5, 75, White}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop reuses one reader, so the input and its media type are chosen again before the
    // processor's four settings are replaced.
    ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source"))) << reader->LastError();
    ASSERT_TRUE(reader->SetMediaTypeCustom(
        "Video", R"({"MajorType":"Video","SubType":"RGB24","FrameWidth":320,"FrameHeight":240,"VideoRotation":)" +
                     std::to_string(c.videoRotation) + "}"));
    TVXMediaFoundationVideoProcessor* processor = reader->VideoProcessor();
    processor->SetSourceRectangle(c.source);
    processor->SetDestinationRectangle(c.destination);
    processor->SetMirror(c.mirror);
    processor->SetRotation(c.rotation);
    TVXBitmap frame;
    ASSERT_TRUE(captureFirstFrame(view, reader, frame));
    // The handler refers to this round's bitmap. It is cleared and the queue is emptied before the
    // bitmap goes out of scope.
    view.OnMediaFoundationNotify = nullptr;
    testing::processPending();
    ASSERT_EQ(frame.Width(), c.width);
    ASSERT_EQ(frame.Height(), c.height);
    // The rows follow the order of the Colour values. Magenta is left out because no probe uses
    // it.
    static const int expected[6][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (const Probe& p : c.probes) {
      const Bgr seen = pixelAt(frame, p.x, p.y);
      const int rgb[3] = {seen.r, seen.g, seen.b};
      for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(expected[p.colour][k] ? rgb[k] >= 160 : rgb[k] <= 40)
            << "(" << p.x << ", " << p.y << ") is " << seen.r << "," << seen.g << "," << seen.b;
    }
  }
  // Settings that do not fit the frame stop the capture from starting.
  TVXMediaFoundationVideoProcessor* processor = reader->VideoProcessor();
  // Rotation and destination are reset so that the source rectangle alone can be the reason for
  // the refusals below.
  processor->SetRotation(mfprNone);
  processor->SetDestinationRectangle(none);
  // One rectangle is wider than the 320 pixels of the frame, one starts at -1 and one has its left
  // side beyond its right.
  for (const TRect& outside : {TRect{0, 0, 400, 100}, TRect{-1, 0, 10, 10}, TRect{50, 50, 40, 60}}) {
    processor->SetSourceRectangle(outside);
    EXPECT_FALSE(reader->StartCapture());
    EXPECT_FALSE(reader->LastError().empty());
    EXPECT_FALSE(reader->Capturing());
  }
}

// ---- what the graph writes and reads -------------------------------------------------------------

// The stream's codec name and its packet count, as ffprobe reads them.
bool probeVideo(const std::string& File, std::string& Codec, int& Packets) {
  std::string output;
  // Counting packets makes ffprobe read the file through, so the number does not rest on what the
  // header claims. Its answer is a single line such as "mjpeg,12".
  if (!testing::runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                            "stream=codec_name,nb_read_packets", "-of", "csv=p=0", File},
                           &output))
    return false;
  const size_t comma = output.find(',');
  if (comma == std::string::npos) return false;
  Codec = output.substr(0, comma);
  // atoi stops at the line end that follows the number. A result of 0 counts as a failure in the
  // next line, so an empty stream does not pass.
  Packets = std::atoi(output.c_str() + comma + 1);
  return Packets > 0;
}

// Captures the test source at 160 x 120 into File for at least Frames frames.
void captureFile(TVXDirectShow& Graph, TVarnexaView& View, const std::string& File, int Frames) {
  // Returns nothing so that ASSERT can be used; a failed one leaves just this function, and the
  // caller notices through its own checks on the file.
  TStringList* inputs = Graph.VideoInputs();
  ASSERT_GT(inputs->Count(), 0);
  Graph.SetVideoInput(inputs->Count() - 1, 0, 160, 120);
  Graph.SetFileOutput(File);
  Graph.SetEnableSampleGrabber(true);
  Graph.Connect();
  ASSERT_TRUE(Graph.Connected()) << Graph.LastError();
  int frames = 0;
  View.OnDShowNewFrame = [&](TObject*) { ++frames; };
  Graph.Run();
  ASSERT_TRUE(testing::processEventsUntil([&] { return frames >= Frames; }, 10000));
  // Stop finishes the file, so callers may read it as soon as this function returns.
  Graph.Stop();
  Graph.Disconnect();
  // The handler refers to the local counter and must not outlive it.
  View.OnDShowNewFrame = nullptr;
  EXPECT_EQ(Graph.LastError(), "");
}

TEST_F(VideoCapture, TheChosenCodecAndQualityWriteTheFile) {
  ASSERT_TRUE(testing::programAvailable("ffprobe"));
  testing::TempFolder folder("vxvideo");
  TVarnexaView view(nullptr);
  auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
  TStringList* codecs = graph->VideoCodecs();
  struct Case {
    const char* codec;
    const char* probed;
    bool qualityCounts;
  };
  // PNG is lossless, so the quality may leave its size unchanged and is not compared.
  const Case cases[] = {{"MJPEG", "mjpeg", true}, {"VP8", "vp8", true}, {"PNG", "png", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    const int32_t index = codecs->IndexOf(c.codec);
    ASSERT_GE(index, 0);
    graph->SetVideoCodec(index);
    double bytesPerFrame[2] = {0, 0};
    const double qualities[2] = {0.05, 0.95};
    for (int q = 0; q < 2; ++q) {
      const std::string file = folder.path(std::string(c.codec) + std::to_string(q) + ".avi");
      graph->SetVideoCodecQuality(qualities[q]);
      captureFile(*graph, view, file, 8);
      std::string codec;
      int packets = 0;
      ASSERT_TRUE(probeVideo(file, codec, packets)) << file;
      EXPECT_EQ(codec, c.probed);
      // The two captures can differ in length, so the size is divided by the number of packets
      // before the qualities are compared.
      bytesPerFrame[q] = double(std::filesystem::file_size(file)) / packets;
    }
    if (c.qualityCounts) {
      // The factor of 1.5 leaves room for container overhead and still tells 0.95 clearly from
      // 0.05.
      EXPECT_GT(bytesPerFrame[1], bytesPerFrame[0] * 1.5);
    }
  }
  // A codec index outside the list makes writing a file fail.
  graph->SetVideoCodec(codecs->Count());
  graph->SetFileOutput(folder.path("none.avi"));
  graph->Connect();
  EXPECT_FALSE(graph->Connected());
  EXPECT_FALSE(graph->LastError().empty());
}

TEST_F(VideoCapture, TheDeviceDeliversTheChosenFormat) {
  TVXDirectShow graph;
  TVarnexaView view(nullptr);
  graph.SetNotifyWindow(view.Handle(), 8026, 8027);
  TStringList* inputs = graph.VideoInputs();
  const int32_t test = inputs->Count() - 1;
  // The device has to be chosen before its formats can be listed; without a size or subtype its
  // default applies.
  graph.SetVideoInput(test);
  std::set<std::string> offered;
  for (const TVXVideoFormat& format : graph.VideoFormats()) offered.insert(format.Format);
  for (const char* subType : {"YUY2", "RGB24", "RGB32", "I420", "NV12"}) {
    SCOPED_TRACE(subType);
    EXPECT_EQ(offered.count(subType), 1u);
    graph.SetVideoInput(test, 0, 160, 120, subType);
    graph.SetEnableSampleGrabber(true);
    graph.Connect();
    ASSERT_TRUE(graph.Connected()) << graph.LastError();
    int frames = 0;
    view.OnDShowNewFrame = [&](TObject*) { ++frames; };
    graph.Run();
    // The format in use is asked for after frames have arrived, when it has been settled between
    // the device and the graph.
    ASSERT_TRUE(testing::processEventsUntil([&] { return frames >= 2; }, 10000));
    int32_t width = 0, height = 0;
    std::string format;
    graph.GetCurrentVideoFormat(width, height, format);
    EXPECT_EQ(format, subType);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    // The grabber converts from there.
    TVXBitmap frame;
    graph.GetSample(&frame, true);
    ASSERT_EQ(frame.Width(), 160);
    // At 160 pixels a bar is about 23 wide: x = 11 is the middle of the first, white, and x = 148
    // the middle of the last, blue.
    EXPECT_GE(pixelAt(frame, 11, 10).g, 160);
    EXPECT_GE(pixelAt(frame, 148, 10).b, 160);
    EXPECT_LE(pixelAt(frame, 148, 10).g, 40);
    graph.Stop();
    graph.Disconnect();
  }
  view.OnDShowNewFrame = nullptr;
  // The choice itself reports nothing; Connect refuses it and has to name the format.
  graph.SetCurrentVideoFormat(160, 120, "H264");
  graph.Connect();
  EXPECT_FALSE(graph.Connected());
  EXPECT_NE(graph.LastError().find("H264"), std::string::npos);
}

TEST_F(VideoCapture, WithoutAReferenceClockPlaybackDoesNotWaitForTheFramesTimes) {
  testing::TempFolder folder("vxvideo");
  // Twenty seconds of video at one frame a second.
  const std::string clip = makeTwoColourClip(folder, 20, 1);
  struct Case {
    TVXReferenceClock clock;
    bool hasClock;
  };
  for (const Case& c : {Case{rcDefault, true}, Case{rcSystemClock, true}, Case{rcNone, false}}) {
    SCOPED_TRACE(int(c.clock));
    TVarnexaView view(nullptr);
    auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
    graph->SetFileInput(clip);
    graph->SetReferenceClock(c.clock);
    graph->SetEnableSampleGrabber(true);
    graph->Connect();
    ASSERT_TRUE(graph->Connected()) << graph->LastError();
    graph->Run();
    EXPECT_EQ(graph->GraphBuilder()->hasClock(), c.hasClock);
    // The clip lasts 20 s. With a clock it cannot end within 1.5 s, and without one it must be
    // through in 15 s, less than its own length, so neither limit can be met by chance.
    const bool ended = testing::processEventsUntil([&] { return graph->EndOfStream(); }, c.hasClock ? 1500 : 15000);
    EXPECT_EQ(ended, !c.hasClock);
    graph->Disconnect();
  }
}

// ---- positions and time formats -----------------------------------------------------------------

TEST_F(VideoCapture, TimeFormatsStepsAndTheGraphsDescription) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClip(folder, 12);
  TVXDirectShow graph;
  // No graph: nothing to describe.
  graph.SaveGraph(folder.path("none.dot"));
  EXPECT_FALSE(std::filesystem::exists(folder.path("none.dot")));
  graph.SetFileInput(clip);
  graph.SetEnableSampleGrabber(true);
  graph.Connect();
  ASSERT_TRUE(graph.Connected()) << graph.LastError();
  graph.Pause();
  // Ten frames a second make 0.1 s per frame, 1000000 units of 100 ns; the conversions below rest
  // on this value.
  ASSERT_EQ(graph.GetAverageTimePerFrame(), 1000000);
  struct Conversion {
    int64_t source;
    TVXTimeFormat from, to;
    int64_t expected;
  };
  // Time to frames rounds to the nearest, halves upwards: 1499999 / 1000000 gives 1 and 1500000
  // gives 2. Equal formats return the value as it is, and conversions involving bytes or samples
  // give 0.
  const Conversion conversions[] = {{3, tfFrame, tfTime, 3000000},  {3000000, tfTime, tfFrame, 3},
                                    {1499999, tfTime, tfFrame, 1},  {1500000, tfTime, tfFrame, 2},
                                    {7, tfTime, tfTime, 7},         {7, tfByte, tfTime, 0},
                                    {7, tfFrame, tfSample, 0}};
  for (const Conversion& c : conversions)
    EXPECT_EQ(graph.ConvertTimeFormat(c.source, c.from, c.to), c.expected) << c.source << " " << int(c.from);
  graph.SetTimeFormat(tfFrame);
  EXPECT_EQ(graph.TimeFormat(), tfFrame);
  EXPECT_EQ(graph.Duration(), 12);
  graph.SetTimeFormat(tfByte);
  // A format the graph cannot count in is ignored and the previous one stays.
  EXPECT_EQ(graph.TimeFormat(), tfFrame);

  // Stepping a paused graph moves it on by frames.
  graph.SetPosition(2);
  TVXBitmap frame;
  graph.GetSample(&frame, true);
  // Position 2 is counted in frames, as set above, and frame 2 has grey 20 * 2 + 10 = 50.
  EXPECT_NEAR(greyOf(frame), 50, 4);
  graph.Step(3);
  // The step finishes some time after the call returns, so the sample is read again until it shows
  // frame 2 + 3 = 5 with grey 110.
  ASSERT_TRUE(testing::processEventsUntil(
      [&] {
        graph.GetSample(&frame, true);
        return std::abs(greyOf(frame) - 110) <= 4;
      },
      5000))
      << greyOf(frame);
  EXPECT_EQ(graph.Position(), 5);

  graph.SaveGraph(folder.path("graph.dot"));
  const testing::Bytes text = testing::readFile(folder.path("graph.dot"));
  // Position 0 and not merely found: the file has to begin as a Graphviz description.
  EXPECT_EQ(std::string(text.begin(), text.end()).find("digraph"), 0u);
  graph.Disconnect();
}

TEST_F(VideoCapture, AClipWithoutAFrameRateCountsInTime) {
  testing::TempFolder folder("vxvideo");
  // One second of ten frames whose stream names no frame rate.
  const std::string clip = folder.path("norate.mkv");
  std::string output;
  ASSERT_TRUE(testing::runProgram({"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=10", "!",
                                   "video/x-raw,width=64,height=48,framerate=10/1", "!", "jpegenc", "!", "capssetter",
                                   "caps=image/jpeg,framerate=0/1", "!", "matroskamux", "!", "filesink",
                                   "location=" + clip},
                                  &output))
      << output;
  TVXDirectShow graph;
  graph.SetFileInput(clip);
  graph.SetEnableSampleGrabber(true);
  graph.Connect();
  ASSERT_TRUE(graph.Connected()) << graph.LastError();
  graph.Pause();
  graph.SetTimeFormat(tfTime);
  const int64_t time = graph.Duration();
  // The time stamps of the frames are still there, so the duration of one second, 10000000 units,
  // is known even without a rate.
  EXPECT_NEAR(double(time), 10000000.0, 1000000.0);
  graph.SetTimeFormat(tfFrame);
  // Without a rate there is nothing to convert by, so the request for frames is ignored and the
  // duration is still the same time.
  EXPECT_EQ(graph.Duration(), time);
  graph.Disconnect();
}

// A graph over a two-second file that can count its frames or not, and
// records where it is positioned.
class TwoSecondGraph : public TObject, public IVXIODirectShow {
public:
  // Static because the front end creates and owns the graph through the factory, out of the test's
  // reach. The values are shared by all instances and must be set before each file is opened.
  static inline bool counts = true;
  static inline int64_t perFrame = 0;
  static inline std::vector<int64_t> positions;

  void SetNotifyWindow(HWND, uint32_t, uint32_t) override {}
  HWND NotifyWindow() const override { return nullptr; }
  bool Connected() const override { return true; }
  bool AcceptNextFrame() const override { return true; }
  void SetAcceptNextFrame(bool) override {}
  bool EndOfStream() const override { return false; }
  void SetEndOfStream(bool) override {}
  void GetEventCode(int32_t&) override {}
  void SetFileInput(const std::string&) override {}
  void SetEnableSampleGrabber(bool) override {}
  void Connect() override {}
  void Disconnect() override {}
  void Pause() override {}
  // A graph that cannot count frames ignores the request and stays in time, so the caller must
  // read the effect from the duration or the format.
  void SetTimeFormat(TVXTimeFormat Value) override {
    if (Value == tfTime || counts) fFormat = Value;
  }
  // In frames the answer is fixed at 20, for a tenth of a second each; otherwise it is two seconds
  // in units of 100 ns.
  int64_t Duration() override { return fFormat == tfFrame ? 2 * 10000000 / 1000000 : 2 * 10000000; }
  void SetPosition(int64_t Value) override { positions.push_back(Value); }
  int64_t GetAverageTimePerFrame() override { return perFrame; }
  void GetCurrentVideoFormat(int32_t& width, int32_t& height, std::string& format) override {
    width = 8;
    height = 6;
    format = "RGB24";
  }
  void GetSample(TVXBitmap* DestBitmap, bool) override { (void)DestBitmap->Allocate(8, 6, vx24RGB); }

private:
  TVXTimeFormat fFormat = tfTime;
};

TEST_F(VideoCapture, AFileIsPositionedByFramesOrByTheTimeOfAFrame) {
  testing::TempFolder folder("vxvideo");
  const std::string file = folder.write("film.mkv", std::string("not an AVI file"));
  // The installed factories are kept and put back at the end, since they are shared by the whole
  // process and later tests need the real graph. The copy replaces only the creation of the graph.
  const IoAcquisitionFactories installed = ioAcquisitionFactories();
  IoAcquisitionFactories fake = installed;
  fake.CreateDirectShow = []() -> std::unique_ptr<IVXIODirectShow> { return std::make_unique<TwoSecondGraph>(); };
  installIoAcquisitionFactories(fake);
  struct Case {
    bool counts;
    int64_t perFrame;
    int32_t frames;
    int64_t positionOfFrame3;
  };
  // Counting graphs are positioned in frames (20 of them, a tenth of a
  // second each), the others by the average time per frame; without one
  // the frames cannot be told.
  const Case cases[] = {{true, 1000000, 20, 3}, {false, 1000000, 20, 3000000}, {false, 400000, 50, 1200000},
                        {false, 0, 0, 0}};
  // For a graph that does not count, the frames are duration by time per frame: 20000000 / 400000
  // = 50, and frame 3 starts at 3 * 400000 = 1200000. With a time per frame of 0 the result is 0
  // frames, and no division may take place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perFrame);
    TwoSecondGraph::counts = c.counts;
    TwoSecondGraph::perFrame = c.perFrame;
    TwoSecondGraph::positions.clear();
    TVarnexaIO io(nullptr);
    EXPECT_EQ(io.OpenMediaFile(file), c.frames);
    EXPECT_EQ(io.Aborting(), c.frames == 0);
    if (c.frames == 0) continue;
    EXPECT_EQ(io.Params()->Width, 8);
    ASSERT_TRUE(io.LoadFromMediaFile(3));
    // The two seconds in milliseconds, shared by the frames: 100 for 20 of them, 40 for 50.
    EXPECT_DOUBLE_EQ(io.Params()->MEDIAFILE_FrameDelayTime, 2000.0 / c.frames);
    // Exactly one position is expected: opening the file does not move the graph, and loading a
    // frame moves it once.
    EXPECT_EQ(TwoSecondGraph::positions, std::vector<int64_t>{c.positionOfFrame3});
    EXPECT_FALSE(io.LoadFromMediaFile(c.frames));
    io.CloseMediaFile();
  }
  installIoAcquisitionFactories(installed);
}

TEST_F(VideoCapture, ReattachingToAnUnchangedWindowKeepsOneReceiver) {
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
  ASSERT_NE(graph, nullptr);
  const HWND window = graph->NotifyWindow();
  EXPECT_EQ(window, view.Handle());
  // Called twice with the window unchanged, as if its handle had been created anew, so that a
  // receiver added per call would be noticed.
  view.IO()->RecreatedTVarnexaViewHandle();
  view.IO()->RecreatedTVarnexaViewHandle();
  EXPECT_EQ(graph->NotifyWindow(), window);
  int starts = 0;
  int frames = 0;
  view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
    starts += Type == vxmfnSTARTINGCAPTURE;
    frames += Type == vxmfnFRAME;
    (void)reader->GetNextSample();
  };
  ASSERT_TRUE(reader->SetVideoInput(std::string("Varnexa test source")));
  ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
  EXPECT_TRUE(testing::processEventsUntil([&] { return frames >= 3; }, 10000));
  reader->StopCapture();
  testing::processPending();
  // The start is announced once per receiver, so a second receiver would make this 2.
  EXPECT_EQ(starts, 1);
}

// ---- sound -----------------------------------------------------------------------------------------

// Two seconds of video (20 frames of 64 x 48) with a stereo sine at 22050
// samples per second, in Matroska.
std::string makeClipWithSound(const testing::TempFolder& Folder) {
  const std::string clip = Folder.path("sound.mkv");
  std::string output;
  // Both branches end in the muxer by its name. The sound is 20 buffers of 2205 samples, 44100 in
  // all, which at 22050 a second lasts the same two seconds as the 20 frames.
  const bool made = testing::runProgram(
      {"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=20", "!", "video/x-raw,width=64,height=48,framerate=10/1",
       "!", "jpegenc", "!", "matroskamux", "name=mux", "!", "filesink", "location=" + clip, "audiotestsrc",
       "num-buffers=20", "samplesperbuffer=2205", "!", "audio/x-raw,format=S16LE,rate=22050,channels=2", "!", "mux."},
      &output);
  EXPECT_TRUE(made) << output;
  return clip;
}

TEST_F(VideoCapture, AFilesSoundArrivesAsSamplesOfTheChosenAudioType) {
  testing::TempFolder folder("vxvideo");
  const std::string clip = makeClipWithSound(folder);
  TVarnexaView view(nullptr);
  TVXMediaFoundationSourceReader* reader = readerOf(view);
  ASSERT_TRUE(reader->SetFileInput(clip)) << reader->LastError();
  ASSERT_EQ(reader->StreamCount(), 2);
  EXPECT_EQ(reader->GetStreamType(1), "Audio");
  ASSERT_EQ(reader->GetMediaTypesCount("Audio"), 2);
  EXPECT_FALSE(reader->SetMediaTypeAudio("MP3"));
  EXPECT_FALSE(reader->SetMediaTypeAudio(0, "PCM"));
  struct Case {
    const char* subType;
    int bits;
    bool discard;
  };
  for (const Case& c : {Case{"PCM", 16, false}, Case{"Float", 32, false}, Case{"PCM", 16, true}}) {
    SCOPED_TRACE(std::string(c.subType) + (c.discard ? " discarded" : ""));
    ASSERT_TRUE(reader->SetMediaTypeAudio(c.subType));
    std::unique_ptr<TVXDictionary> type(reader->GetCurrentMediaType("Audio"));
    EXPECT_EQ(type->GetString("SubType"), c.subType);
    EXPECT_EQ(type->GetDouble("AudioBitsPerSample"), c.bits);
    EXPECT_EQ(type->GetDouble("AudioNumChannels"), 2.0);
    EXPECT_EQ(type->GetDouble("AudioSamplesPerSecond"), 22050.0);
    // One block holds a sample of both channels: 4 bytes at 16 bits and 8 bytes at 32 bits.
    EXPECT_EQ(type->GetDouble("AudioBlockAlignment"), 2.0 * c.bits / 8);
    reader->SetDiscardAudioSamples(c.discard);
    int videoFrames = 0;
    int64_t audioBytes = 0;
    bool wrongType = false;
    bool outOfRange = false;
    bool ended = false;
    view.OnMediaFoundationNotify = [&](TObject*, TObject*, TVXMediaFountationNotifyType Type) {
      ended = ended || Type == vxmfnENDOFSTREAM;
      if (Type != vxmfnFRAME) return;
      std::unique_ptr<TVXMFReceivedSample> sample = reader->GetNextSample();
      if (sample == nullptr) return;
      if (sample->StreamType != "Audio") {
        ++videoFrames;
        return;
      }
      std::unique_ptr<TVXDictionary> got(MediaTypeToDictionary(sample->MediaType.get()));
      wrongType = wrongType || got->GetString("SubType") != c.subType || got->GetDouble("AudioBitsPerSample") != c.bits;
      std::shared_ptr<VX_IMFMediaBuffer> buffer = sample->Sample->ConvertToContiguousBuffer();
      uint8_t* data = nullptr;
      uint32_t length = 0;
      uint32_t maximum = 0;
      ASSERT_TRUE(buffer->Lock(data, maximum, length));
      audioBytes += length;
      // A buffer has to end on a block boundary, or the channels of the next one would be swapped
      // or cut.
      wrongType = wrongType || length % (2 * c.bits / 8) != 0;
      if (c.bits == 32)
        for (uint32_t i = 0; i + 4 <= length; i += 4) {
          // Copied and not read through a cast pointer, because the bytes need not be aligned for
          // a float.
          float value = 0;
          std::memcpy(&value, data + i, 4);
          // Written as a negated range check so that a NaN, which fails both comparisons, counts
          // as out of range.
          outOfRange = outOfRange || !(value >= -1.0f && value <= 1.0f);
        }
      buffer->Unlock();
    };
    ASSERT_TRUE(reader->StartCapture()) << reader->LastError();
    ASSERT_TRUE(testing::processEventsUntil([&] { return ended; }, 20000));
    reader->StopCapture();
    view.OnMediaFoundationNotify = nullptr;
    // The number of frames must be 20 in every case, whether the sound is delivered or discarded.
    EXPECT_EQ(videoFrames, 20);
    EXPECT_FALSE(wrongType);
    EXPECT_FALSE(outOfRange);
    // Seconds by rate by channels by bytes: 176400 for PCM and 352800 for Float. When the sound is
    // discarded the expected value is 0 and so is the tolerance, so a single audio byte would
    // fail.
    const double expected = c.discard ? 0.0 : 2.0 * 22050 * 2 * c.bits / 8;
    EXPECT_NEAR(double(audioBytes), expected, expected * 0.05);
  }
}

TEST_F(VideoCapture, SoundIsWrittenWithTheVideoAndPlayedWhenAsked) {
  ASSERT_TRUE(testing::programAvailable("ffprobe"));
  testing::TempFolder folder("vxvideo");
  TVarnexaView view(nullptr);
  auto* graph = dynamic_cast<TVXDirectShow*>(view.IO()->DShowParams());
  TStringList* audioInputs = graph->AudioInputs();
  ASSERT_GT(audioInputs->Count(), 0);
  EXPECT_EQ(audioInputs->Strings(audioInputs->Count() - 1), "Varnexa test audio source");
  graph->SetAudioInput(audioInputs->Count() - 1);
  TStringList* codecs = graph->AudioCodecs();
  struct Case {
    const char* codec;
    const char* probed;
  };
  for (const Case& c : {Case{"PCM", "pcm_s16le"}, Case{"MP3", "mp3"}, Case{"A-law", "pcm_alaw"}}) {
    SCOPED_TRACE(c.codec);
    const int32_t index = codecs->IndexOf(c.codec);
    ASSERT_GE(index, 0);
    graph->SetAudioCodec(index);
    const std::string file = folder.path(std::string(c.codec) + ".avi");
    // Fifteen frames give the sound branch time to bring data into the file before the stop.
    captureFile(*graph, view, file, 15);
    std::string output;
    ASSERT_TRUE(testing::runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "stream=codec_name", "-of", "csv=p=0", file},
                                    &output));
    // Cut at the first line end, because ffprobe finishes its answer with one.
    EXPECT_EQ(output.substr(0, output.find_first_of("\r\n")), c.probed);
  }

  // A played file's sound goes to the audio output, or is dropped where
  // there is none: the playback runs to its end either way.
  const std::string clip = makeClipWithSound(folder);
  for (bool render : {true, false}) {
    graph->SetFileInput(clip);
    graph->SetRenderAudio(render);
    graph->Connect();
    ASSERT_TRUE(graph->Connected()) << graph->LastError();
    graph->Run();
    // Waiting for the end shows that an audio branch without a working output does not hold up the
    // video.
    EXPECT_TRUE(testing::processEventsUntil([&] { return graph->EndOfStream(); }, 20000));
    EXPECT_EQ(graph->LastError(), "");
    graph->Disconnect();
  }
}

}  // namespace
}  // namespace varnexa
