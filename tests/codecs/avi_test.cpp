// AVI files: what we write is read by ffmpeg (frame count, size, rate,
// pixels, and the sound of a WAV file), what ffmpeg writes (rawvideo,
// palette, MJPEG, with sound streams besides) is read by us with ffmpeg's
// own decode as the reference; damaged files fail cleanly.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codec_fixture.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "io/varnexa_io.h"

namespace varnexa::testing {
namespace {

// Odd on purpose of the format: 13 pixels of 3 bytes make 39, and rows in an AVI bitmap are padded
// to a multiple of four, here 40. A reader or writer that forgot the padding would skew the
// picture. Neither side is a multiple of the 8-pixel JPEG block either.
constexpr int32_t kW = 13;
constexpr int32_t kH = 7;

// The tests repaint a frame from its number alone and compare it with what was read. The bitmap is
// vx24RGB even when Gray is set; then the three channels are merely equal.
void paintFrame(TVXBitmap& B, int32_t Frame, bool Gray) {
  ASSERT_TRUE(B.Allocate(kW, kH, vx24RGB));
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(B.ScanLine(y));
    for (int32_t x = 0; x < kW; ++x) {
      // Smooth gradients: JPEG frames stay close to them.
      const auto v = static_cast<uint8_t>(x * 8 + y * 10 + Frame * 20);
      // The first channel peaks at 12 * 8 + 6 * 10 + 4 * 20 = 236 for frame 4, the highest number
      // used. Frame 5 would reach 256 and wrap to 0, breaking the smooth gradient.
      row[x * 3 + 0] = v;
      row[x * 3 + 1] = Gray ? v : static_cast<uint8_t>(220 - y * 10 - Frame);
      row[x * 3 + 2] = Gray ? v : static_cast<uint8_t>(x * 6 + Frame * 5);
    }
  }
}

// Frames are counted by decoding them, not taken from the file's header. The answer comes as
// key=value lines about the first video stream. A failed run is not reported here; it shows up
// when the callers do not find the values they look for.
std::string probe(const std::string& File) {
  std::string out;
  runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
              "stream=width,height,nb_read_frames,r_frame_rate", "-of", "default=nw=1", File},
             &out);
  return out;
}

// Frame Index of File decoded by ffmpeg into BGR bytes, rows top-down.
std::vector<uint8_t> ffmpegFrame(const std::string& File, int32_t Index, const std::string& Out) {
  // The frame is picked by its number in the select filter, where the comma needs a backslash
  // because a bare one would separate two filters. Out is overwritten on every call, so the tests
  // can use one name throughout.
  EXPECT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-i", File, "-vf",
                          "select=eq(n\\," + std::to_string(Index) + ")", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "bgr24", Out}));
  std::ifstream in(Out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The largest channel difference between B and Bgr (top-down rows).
int maxDifference(TVXBitmap& B, const std::vector<uint8_t>& Bgr) {
  const int32_t w = B.Width();
  const int32_t h = B.Height();
  // 1000 is more than two bytes can ever differ, so a wrong size or a missing frame fails under
  // every tolerance used here.
  if (Bgr.size() != static_cast<size_t>(w) * h * 3) return 1000;
  int worst = 0;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    // Bgr has no padding between rows, so its offset is y * w * 3 + i, while the bitmap is
    // addressed through ScanLine row by row.
    for (int32_t i = 0; i < w * 3; ++i) worst = std::max(worst, std::abs(row[i] - Bgr[y * w * 3 + i]));
  }
  return worst;
}

// Opens File, which holds 5 frames at 25 per second, into Io.
void openFiveFrames(TVarnexaIO& Io, TVXBitmap& Bitmap, const std::string& File) {
  // The bitmap has to be attached before frames are loaded, because that is where they arrive. At
  // 25 frames per second the delay is 1000 / 25 = 40 ms. A fatal failure leaves only this helper,
  // so callers test HasFatalFailure afterwards.
  Io.SetAttachedVXBitmap(&Bitmap);
  ASSERT_EQ(5, Io.OpenAVIFile(File));
  EXPECT_NEAR(40.0, Io.Params()->AVI_FrameDelayTime, 1e-9);
}

class AviTest : public AllFormatsTest {};

// Goes round in a triangle: the painted frame, ffmpeg's decode of the written file and our own
// reading of it are compared in pairs. Uncompressed cases must agree exactly; MJPG may differ by
// 24 in a channel.
TEST_F(AviTest, WrittenFilesReadInFfmpegAndBack) {
  struct Case {
    const char* codec;
    bool gray;
    int tolerance;
  } cases[] = {{"", false, 0}, {"", true, 0}, {"DIB ", false, 0}, {"MJPG", false, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + (c.gray ? " gray" : ""));
    const std::string file = path("out.avi");
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    // The bitmap is painted and the size and sample layout are set before CreateAVIFile, which
    // opens the video; only the pixels change from then on.
    paintFrame(bitmap, 0, c.gray);
    io.Params()->Width = kW;
    io.Params()->Height = kH;
    io.Params()->BitsPerSample = 8;
    // Asks for a gray video from a bitmap that still has three channels.
    io.Params()->SamplesPerPixel = c.gray ? 1 : 3;
    ASSERT_EQ(vxaviOK, io.CreateAVIFile(file, 29.97, c.codec));
    for (int32_t f = 0; f < 3; ++f) {
      paintFrame(bitmap, f, c.gray);
      io.SaveToAVI();
    }
    // The file is complete only after closing, so ffprobe must not look at it earlier.
    io.CloseAVIFile();
    const std::string info = probe(file);
    EXPECT_NE(std::string::npos, info.find("width=13\n")) << info;
    EXPECT_NE(std::string::npos, info.find("height=7\n")) << info;
    // 29.97 has to be stored as the exact fraction 2997/100 and not rounded to 30.
    EXPECT_NE(std::string::npos, info.find("r_frame_rate=2997/100\n")) << info;
    EXPECT_NE(std::string::npos, info.find("nb_read_frames=3")) << info;
    TVXBitmap expected;
    // Frame 1 is neither the first nor the last, so its position in the file counts as well.
    paintFrame(expected, 1, c.gray);
    EXPECT_LE(maxDifference(expected, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);

    TVXBitmap back;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&back);
    ASSERT_EQ(3, reader.OpenAVIFile(file));
    // 1000 / 29.97 is about 33.37 ms.
    EXPECT_NEAR(1000.0 / 29.97, reader.Params()->AVI_FrameDelayTime, 1e-9);
    ASSERT_TRUE(reader.LoadFromAVI(1));
    EXPECT_LE(maxDifference(back, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);
    EXPECT_LE(maxDifference(expected, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);
    reader.CloseAVIFile();
    // Counts the frames through the general file function too, with the reader already closed.
    EXPECT_EQ(3, VXFileImageCount(file));
  }
}

// ffmpeg writes the files and also decodes them for reference, so our reader is measured without
// our writer taking part. The two raw forms allow no difference; MJPEG allows 12, for decoders may
// round differently.
TEST_F(AviTest, FfmpegFilesReadAsFfmpegDecodesThem) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
    int tolerance;
  } cases[] = {
      {"bgr24.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 0},
      {"pal8.avi", {"-c:v", "rawvideo", "-pix_fmt", "pal8"}, 0},
      {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2"}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) + ":rate=25",
                                     "-frames:v", "5"};
    // ffmpeg applies options to the file named after them, so the codec settings go behind the
    // input and directly before the output.
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(file);
    ASSERT_TRUE(runProgram(args));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    openFiveFrames(io, bitmap, file);
    // The helper's fatal checks do not end this test, and loading from a file that was not opened
    // would only add misleading failures.
    if (::testing::Test::HasFatalFailure()) return;
    // The two ends of the valid range; 5 and -1 just outside it are tried below.
    for (int32_t f : {0, 4}) {
      ASSERT_TRUE(io.LoadFromAVI(f));
      EXPECT_EQ(kW, bitmap.Width());
      EXPECT_EQ(kH, bitmap.Height());
      EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, f, path("frame.raw"))), c.tolerance) << f;
    }
    // Past the end: False, and the image stays.
    EXPECT_FALSE(io.LoadFromAVI(5));
    EXPECT_FALSE(io.LoadFromAVI(-1));
    // Frame 4 was loaded last, so it must still be in the bitmap after both refusals.
    EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, 4, path("frame.raw"))), c.tolerance);
    io.CloseAVIFile();
    // The generic loader reads the frame of ImageIndex.
    io.Params()->SetImageIndex(2);
    ASSERT_TRUE(io.LoadFromFile(file));
    EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, 2, path("frame.raw"))), c.tolerance);
  }
}

// A media file is read one frame at a time, beside any AVI file open for
// reading, with no end of work told; the capture objects are not there.
TEST_F(AviTest, MediaFileFramesOneAtATime) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
    int tolerance;
  } cases[] = {
      {"media_raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 0},
      {"media_mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2"}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) + ":rate=25",
                                     "-frames:v", "12"};
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(file);
    ASSERT_TRUE(runProgram(args));
    // Makes sure that ffmpeg really wrote 12 frames before our own count is judged by that number.
    ASSERT_NE(std::string::npos, probe(file).find("nb_read_frames=12"));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    int finished = 0;
    // Counts the finish events. Opening, loading and the AVI reading in between must not raise
    // one, and the count is checked before the media file is closed.
    io.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_FALSE(io.IsOpenMediaFile());
    // Without an open media file a load answers False and does not raise.
    EXPECT_FALSE(io.LoadFromMediaFile(0));
    ASSERT_EQ(io.OpenMediaFile(file), 12);
    EXPECT_FALSE(io.Aborting());
    EXPECT_TRUE(io.IsOpenMediaFile());
    EXPECT_EQ(io.Params()->MEDIAFILE_FrameCount(), 12);
    EXPECT_EQ(io.Params()->Width, kW);
    EXPECT_EQ(io.Params()->Height, kH);
    EXPECT_EQ(io.Params()->FileType, ioNone);
    EXPECT_EQ(io.Params()->FileName, file);
    // The same file is opened a second time through the AVI functions, so both readers hold it at
    // once.
    ASSERT_EQ(12, io.OpenAVIFile(file));
    // A late frame first and then an earlier one, so a reader that could only move forward would
    // fail.
    for (int32_t f : {9, 2}) {
      ASSERT_TRUE(io.LoadFromMediaFile(f));
      EXPECT_EQ(io.Params()->ImageIndex(), f);
      EXPECT_NEAR(io.Params()->MEDIAFILE_FrameDelayTime, 40.0, 1e-9);
      EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, f, path("frame.raw"))), c.tolerance) << f;
    }
    // Loading media frames must not have closed the AVI reader, nor does closing that one end the
    // media file, as the next call still relies on.
    EXPECT_TRUE(io.IsOpenAVI());
    io.CloseAVIFile();
    // Valid numbers run from 0 to 11, so 12 is the first one past the end.
    EXPECT_FALSE(io.LoadFromMediaFile(12));
    EXPECT_EQ(finished, 0);
    io.CloseMediaFile();
    // A second close has nothing left to do and must pass without harm.
    io.CloseMediaFile();
    EXPECT_FALSE(io.IsOpenMediaFile());
    EXPECT_FALSE(io.LoadFromMediaFile(0));
  }
  TVarnexaIO io(nullptr);
  // The extension promises a film, but the content is plain text, so opening has to give 0 frames
  // and set Aborting.
  ASSERT_TRUE(writeFile(path("film.mpg"), std::string("MPEG in name only")));
  EXPECT_EQ(io.OpenMediaFile(path("film.mpg")), 0);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.OpenMediaFile(path("missing.avi")), 0);
  // Without the devices' factories there are no capture objects.
  EXPECT_EQ(io.DShowParams(), nullptr);
  EXPECT_EQ(io.MediaFoundationSourceReader(), nullptr);
  // Nothing to check afterwards: with no capture objects, the call merely has to return.
  io.RecreatedTVarnexaViewHandle();
}

TEST_F(AviTest, RefusedRequests) {
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  paintFrame(bitmap, 0, false);
  io.Params()->Width = kW;
  io.Params()->Height = kH;
  // A sound file that is not a WAV is refused by an exception, and early enough that no output
  // file appears.
  EXPECT_THROW((void)io.CreateAVIFile(path("a.avi"), 25, "", path("sound.mp3")), EVXException);
  EXPECT_FALSE(std::filesystem::exists(path("a.avi")));
  // An unknown codec is reported through the return value and Aborting, not through an exception.
  EXPECT_EQ(vxaviNOCOMPRESSOR, io.CreateAVIFile(path("a.avi"), 25, "XVID"));
  EXPECT_TRUE(io.Aborting());
  // An existing file of the name is replaced.
  { std::ofstream(path("b.avi")) << "old content"; }
  ASSERT_EQ(vxaviOK, io.CreateAVIFile(path("b.avi"), 25));
  io.SaveToAVI();
  io.CloseAVIFile();
  // One readable frame shows that the new video took the place of the old text.
  EXPECT_NE(std::string::npos, probe(path("b.avi")).find("nb_read_frames=1"));
  // Not an AVI file.
  EXPECT_EQ(0, io.OpenAVIFile(path("b.avi") + ".none"));
  EXPECT_TRUE(io.Aborting());
  // After the failed open there is no file to read from.
  EXPECT_FALSE(io.LoadFromAVI(0));
}

// Three kinds of damage: files cut short at many points, one cut just before its end, and files
// with four bytes overwritten. Most cases fix no frame count; what matters is that the calls
// return and that their answers agree with each other.
TEST_F(AviTest, DamagedFilesFailCleanly) {
  const std::string file = path("whole.avi");
  ASSERT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=13x7:rate=25",
                          "-frames:v", "3", "-c:v", "rawvideo", "-pix_fmt", "bgr24", file}));
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
  // Every prefix, and every size field set huge in turn.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the file is opened. Cuts lie 7 bytes apart, and since 7 and 4 share no factor they
    // fall at each of the four places within a 4-byte field.
    std::ofstream(path("cut.avi"), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), cut);
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    const int32_t frames = io.OpenAVIFile(path("cut.avi"));
    EXPECT_LE(frames, 3) << cut;
    // Zero frames and Aborting go together: a cut file either opens with some frames or reports
    // failure, never both or neither.
    EXPECT_EQ(frames == 0, io.Aborting()) << cut;
    // The last frame counted is the likeliest to be incomplete. Whether it loads is left open.
    if (frames > 0) (void)io.LoadFromAVI(frames - 1);
  }
  // A file cut inside its closing index keeps its frames.
  {
    // Only the last 8 bytes are missing, so all frame data is there although the index is not
    // whole.
    std::ofstream(path("cut.avi"), std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() - 8));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    EXPECT_EQ(3, io.OpenAVIFile(path("cut.avi")));
    EXPECT_TRUE(io.LoadFromAVI(2));
  }
  for (size_t at = 4; at + 4 <= 2048 && at + 4 <= whole.size(); at += 4) {
    // A fresh copy each time, so only one field is wrong at once.
    std::vector<uint8_t> bad = whole;
    // Together with the next line this writes FF FF FF 7F, which is 2,147,483,647 in little-endian
    // order, the largest signed 32-bit number. Chunk names and other values in the first 2048
    // bytes are hit in turn along with the sizes.
    bad[at] = bad[at + 1] = bad[at + 2] = 0xFF;
    bad[at + 3] = 0x7F;
    std::ofstream(path("bad.avi"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size());
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    if (io.OpenAVIFile(path("bad.avi")) > 0) (void)io.LoadFromAVI(0);
  }
}

// The streams ffprobe sees in File, one "codec,type,rate,channels,length"
// line each (the length of a sound stream in samples).
std::vector<std::string> probeStreams(const std::string& File) {
  // The lines keep the order of the streams in the file, which the sound tests rely on to find
  // video first and audio second.
  std::string out;
  EXPECT_TRUE(runProgram({"ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_type,codec_name,sample_rate,channels,nb_frames", "-of", "csv=p=0", File},
                         &out));
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The sound of File decoded by ffmpeg to 16-bit samples.
std::vector<uint8_t> ffmpegSound(const std::string& File, const std::string& Out) {
  // Both the WAV file and the AVI file are brought to 16 bits by the same decoder, so 8-bit
  // sources can be compared byte for byte too.
  EXPECT_TRUE(
      runProgram({"ffmpeg", "-v", "error", "-y", "-i", File, "-map", "0:a", "-f", "s16le", "-c:a", "pcm_s16le", Out}));
  std::ifstream in(Out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> tempFilesIn(const std::string& Folder) {
  std::vector<std::string> names;
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    if (entry.path().filename().string().rfind("~avitemp", 0) == 0) names.push_back(entry.path().string());
  return names;
}

// Gives each test a temporary folder of its own, so the tests can count exactly which temporary
// files a close removed or kept.
class AviSoundTest : public AviTest {
protected:
  void SetUp() override {
    AviTest::SetUp();
    // The settings are global to the process, so the old path is remembered before it is replaced
    // and put back in TearDown. Otherwise later tests would write to this folder.
    fTempPath = VXGetGlobalSettings()->DefTempPath;
    std::filesystem::create_directories(path("temp"));
    VXGetGlobalSettings()->DefTempPath = path("temp");
  }
  void TearDown() override {
    VXGetGlobalSettings()->DefTempPath = fTempPath;
    AviTest::TearDown();
  }
  // Starts writing File at 25 frames per second with the sound of Wav.
  void create(TVarnexaIO& Io, TVXBitmap& Bitmap, const std::string& File, const std::string& Codec,
              const std::string& Wav) {
    // Succeeds even if Wav does not exist, since the sound is needed only on closing;
    // SoundFailuresRaiseOnClose builds on this. Bitmap stays attached, so it has to outlive Io.
    Io.SetAttachedVXBitmap(&Bitmap);
    paintFrame(Bitmap, 0, false);
    Io.Params()->Width = kW;
    Io.Params()->Height = kH;
    ASSERT_EQ(vxaviOK, Io.CreateAVIFile(File, 25, Codec, Wav));
  }
  std::string fTempPath;
};

// Sound longer and shorter than the video, mono and stereo, 8 and 16 bits. In the last case 8000 *
// 0.0125 gives 100 samples of one byte each.
TEST_F(AviSoundTest, WavSoundIsWrittenBesideTheFrames) {
  struct Case {
    const char* codec;
    const char* sampleFormat;  // ffmpeg's codec of the WAV file
    int rate;
    int channels;
    double seconds;  // the video lasts 0.2 s
    bool closedByDestructor;
  } cases[] = {
      {"", "pcm_s16le", 8000, 1, 0.5, false},
      {"MJPG", "pcm_u8", 11025, 2, 0.3, false},
      {"", "pcm_s16le", 44100, 2, 0.1, true},  // shorter than the video
      {"", "pcm_u8", 8000, 1, 0.0125, false},  // 100 one-byte blocks: odd chunks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sampleFormat) + " " + std::to_string(c.rate));
    const std::string wav = path("sound.wav");
    ASSERT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=" + std::to_string(c.rate) +
                                ":duration=" + std::to_string(c.seconds),
                            "-ac", std::to_string(c.channels), "-c:a", c.sampleFormat, wav}));
    const std::string file = path("sound.avi");
    {
      // Declared before io and so destroyed after it. In the case without CloseAVIFile, io's
      // destructor finishes the file, with the attached bitmap still alive.
      TVXBitmap bitmap;
      TVarnexaIO io(nullptr);
      create(io, bitmap, file, c.codec, wav);
      for (int32_t f = 0; f < 5; ++f) {
        paintFrame(bitmap, f, false);
        io.SaveToAVI();
      }
      if (!c.closedByDestructor) io.CloseAVIFile();
    }
    // The frames waited in a temporary file, which must be gone once the video is complete.
    EXPECT_TRUE(tempFilesIn(path("temp")).empty());

    const std::vector<std::string> streams = probeStreams(file);
    ASSERT_EQ(2u, streams.size()) << ::testing::PrintToString(streams);
    // A match at position 0 means that the video is the first stream and has the expected codec.
    EXPECT_EQ(0u, streams[0].find(std::string(c.codec).empty() ? "rawvideo,video," : "mjpeg,video,")) << streams[0];
    // Splits a line such as "pcm_s16le,audio,8000,1,4000" at its commas, in the order ffprobe
    // prints the fields.
    std::istringstream audio(streams[1]);
    std::string name, type, rate, channels, samples;
    std::getline(audio, name, ',');
    std::getline(audio, type, ',');
    std::getline(audio, rate, ',');
    std::getline(audio, channels, ',');
    std::getline(audio, samples, ',');
    EXPECT_EQ(c.sampleFormat, name);
    EXPECT_EQ("audio", type);
    EXPECT_EQ(std::to_string(c.rate), rate);
    EXPECT_EQ(std::to_string(c.channels), channels);
    // The stream lasts as long as the WAV file.
    EXPECT_NEAR(c.seconds, std::strtod(samples.c_str(), nullptr) / c.rate, 1.5 / c.rate) << streams[1];
    EXPECT_NE(std::string::npos, probe(file).find("nb_read_frames=5")) << probe(file);
    // Every sample arrives, in order.
    const std::vector<uint8_t> expected = ffmpegSound(wav, path("wav.raw"));
    // Two failed decodes would both be empty and so equal; this rules that out.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(expected == ffmpegSound(file, path("avi.raw")));

    // Our reader passes the sound over.
    TVXBitmap back;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&back);
    // Five is the number of video frames only; sound chunks between them must not be counted.
    ASSERT_EQ(5, reader.OpenAVIFile(file));
    ASSERT_TRUE(reader.LoadFromAVI(4));
    TVXBitmap frame;
    paintFrame(frame, 4, false);
    EXPECT_LE(maxDifference(back, ffmpegFrame(file, 4, path("frame.raw"))), std::string(c.codec).empty() ? 0 : 24);
    EXPECT_LE(maxDifference(frame, ffmpegFrame(file, 4, path("frame.raw"))), std::string(c.codec).empty() ? 0 : 24);
  }
}

// The reader has to find the video by its type, because in the first round stream 0 is sound.
TEST_F(AviSoundTest, FfmpegFilesWithSoundStreamsReadTheirVideo) {
  // Sound as the first stream and as the second.
  for (const bool soundFirst : {true, false}) {
    SCOPED_TRACE(soundFirst);
    const std::string file = path("av.avi");
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=300:sample_rate=8000:duration=0.2", "-f", "lavfi", "-i",
                                     "testsrc=size=13x7:rate=25:duration=0.2"};
    // ffmpeg numbers the output streams in the order of the -map options, so this order decides
    // which one comes first.
    for (const char* map : soundFirst ? std::vector<const char*>{"0:a", "1:v"} : std::vector<const char*>{"1:v", "0:a"})
      args.insert(args.end(), {"-map", map});
    args.insert(args.end(), {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", file});
    ASSERT_TRUE(runProgram(args));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    openFiveFrames(io, bitmap, file);
    if (::testing::Test::HasFatalFailure()) return;
    // Frame 3 is loaded besides both ends, so that sound chunks lying between the frames are
    // passed over in the middle of the file too.
    for (int32_t f : {0, 3, 4}) {
      ASSERT_TRUE(io.LoadFromAVI(f));
      EXPECT_EQ(0, maxDifference(bitmap, ffmpegFrame(file, f, path("frame.raw")))) << f;
    }
  }
}

// Creating the video succeeds in each case, and the trouble with sound or output appears in
// CloseAVIFile as an exception. The frames must survive it, so that closing can be tried again
// once the cause is gone.
TEST_F(AviSoundTest, SoundFailuresRaiseOnClose) {
  ASSERT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=8000:duration=0.1", path("good.wav")}));
  { std::ofstream(path("text.wav")) << "not a sound file at all"; }
  {
    // A RIFF WAVE file with a format chunk but no data chunk.
    std::ofstream out(path("nodata.wav"), std::ios::binary);
    // The RIFF size 28 counts everything after itself: 4 bytes of "WAVE", 8 of chunk header and 16
    // of format. The format is sound in itself: PCM, one channel, 0x1F40 = 8000 samples and 0x3E80
    // = 16000 bytes per second, blocks of 2 bytes, 16 bits.
    const uint8_t bytes[] = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                             1,   0,   1,   0,   0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  struct Case {
    std::string output;
    std::string wav;
    std::string message;
  } cases[] = {
      {path("a.avi"), path("missing.wav"), "Unable to open WAV file"},
      {path("a.avi"), path("text.wav"), "Unable to open WAV file"},
      {path("a.avi"), path("nodata.wav"), "Unable to get audio stream"},
      {path("no/such/folder/a.avi"), path("good.wav"), "Unable to write output file: " + std::to_string(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " " + c.wav);
    // A failed close keeps its temporary file, so the one from the case before is removed first;
    // the count of exactly one below depends on it.
    for (const std::string& name : tempFilesIn(path("temp"))) std::filesystem::remove(name);
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    create(io, bitmap, c.output, "", c.wav);
    io.SaveToAVI();
    try {
      io.CloseAVIFile();
      ADD_FAILURE() << "no exception";
    } catch (const EVXException& e) {
      // The whole message is compared, including the system's error number in the case of the
      // missing folder.
      EXPECT_EQ(c.message, e.what());
    }
    EXPECT_FALSE(std::filesystem::exists(c.output));
    // The frames stay in the temporary file, which is still a whole AVI file.
    const std::vector<std::string> kept = tempFilesIn(path("temp"));
    // Fatal, since the next line reads the first name.
    ASSERT_EQ(1u, kept.size());
    EXPECT_NE(std::string::npos, probe(kept[0]).find("nb_read_frames=1")) << probe(kept[0]);
    // The video stays open with its frames: a second close fails the same
    // way while the cause is there.
    try {
      // The same object is closed again with nothing changed, so it must neither lose its frames
      // nor claim success.
      io.CloseAVIFile();
      ADD_FAILURE() << "the second close succeeded";
    } catch (const EVXException& e) {
      EXPECT_EQ(c.message, e.what());
    }
    EXPECT_FALSE(std::filesystem::exists(c.output));
  }
  // Once the sound is there, closing again writes the video with it.
  for (const std::string& name : tempFilesIn(path("temp"))) std::filesystem::remove(name);
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  // late.wav does not exist yet, so the first close fails after two frames have been saved.
  create(io, bitmap, path("late.avi"), "", path("late.wav"));
  io.SaveToAVI();
  io.SaveToAVI();
  EXPECT_THROW(io.CloseAVIFile(), EVXException);
  std::filesystem::copy_file(path("good.wav"), path("late.wav"));
  // The same object and the same frames: only the sound file has appeared since the failed
  // attempt. Now both streams and both frames must be in the output, and the temporary file is
  // used up.
  io.CloseAVIFile();
  EXPECT_EQ(2u, probeStreams(path("late.avi")).size());
  EXPECT_NE(std::string::npos, probe(path("late.avi")).find("nb_read_frames=2"));
  EXPECT_TRUE(tempFilesIn(path("temp")).empty());
}

}  // namespace
}  // namespace varnexa::testing
