// AVI files: what we write is read by ffmpeg (frame count, size, rate,
// pixels), what ffmpeg writes (rawvideo, palette, MJPEG) is read by us with
// ffmpeg's own decode as the reference; damaged files fail cleanly.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codec_fixture.h"
#include "foundation/definitions.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/multi_frame_files.h"
#include "io/varnexa_io.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kW = 13;
constexpr int32_t kH = 7;

void paintFrame(TVXBitmap& B, int32_t Frame, bool Gray) {
  ASSERT_TRUE(B.Allocate(kW, kH, vx24RGB));
  for (int32_t y = 0; y < kH; ++y) {
    auto* row = static_cast<uint8_t*>(B.ScanLine(y));
    for (int32_t x = 0; x < kW; ++x) {
      // Smooth gradients: JPEG frames stay close to them.
      const auto v = static_cast<uint8_t>(x * 8 + y * 10 + Frame * 20);
      row[x * 3 + 0] = v;
      row[x * 3 + 1] = Gray ? v : static_cast<uint8_t>(220 - y * 10 - Frame);
      row[x * 3 + 2] = Gray ? v : static_cast<uint8_t>(x * 6 + Frame * 5);
    }
  }
}

std::string probe(const std::string& File) {
  std::string out;
  runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
              "stream=width,height,nb_read_frames,r_frame_rate", "-of", "default=nw=1", File},
             &out);
  return out;
}

// Frame Index of File decoded by ffmpeg into BGR bytes, rows top-down.
std::vector<uint8_t> ffmpegFrame(const std::string& File, int32_t Index, const std::string& Out) {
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
  if (Bgr.size() != static_cast<size_t>(w) * h * 3) return 1000;
  int worst = 0;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    for (int32_t i = 0; i < w * 3; ++i) worst = std::max(worst, std::abs(row[i] - Bgr[y * w * 3 + i]));
  }
  return worst;
}

class AviTest : public AllFormatsTest {};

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
    paintFrame(bitmap, 0, c.gray);
    io.Params()->Width = kW;
    io.Params()->Height = kH;
    io.Params()->BitsPerSample = 8;
    io.Params()->SamplesPerPixel = c.gray ? 1 : 3;
    ASSERT_EQ(vxaviOK, io.CreateAVIFile(file, 29.97, c.codec));
    for (int32_t f = 0; f < 3; ++f) {
      paintFrame(bitmap, f, c.gray);
      io.SaveToAVI();
    }
    io.CloseAVIFile();
    const std::string info = probe(file);
    EXPECT_NE(std::string::npos, info.find("width=13\n")) << info;
    EXPECT_NE(std::string::npos, info.find("height=7\n")) << info;
    EXPECT_NE(std::string::npos, info.find("r_frame_rate=2997/100\n")) << info;
    EXPECT_NE(std::string::npos, info.find("nb_read_frames=3")) << info;
    TVXBitmap expected;
    paintFrame(expected, 1, c.gray);
    EXPECT_LE(maxDifference(expected, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);

    TVXBitmap back;
    TVarnexaIO reader(nullptr);
    reader.SetAttachedVXBitmap(&back);
    ASSERT_EQ(3, reader.OpenAVIFile(file));
    EXPECT_NEAR(1000.0 / 29.97, reader.Params()->AVI_FrameDelayTime, 1e-9);
    ASSERT_TRUE(reader.LoadFromAVI(1));
    EXPECT_LE(maxDifference(back, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);
    EXPECT_LE(maxDifference(expected, ffmpegFrame(file, 1, path("frame.raw"))), c.tolerance);
    reader.CloseAVIFile();
    EXPECT_EQ(3, VXFileImageCount(file));
  }
}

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
    args.insert(args.end(), c.codec.begin(), c.codec.end());
    args.push_back(file);
    ASSERT_TRUE(runProgram(args));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    ASSERT_EQ(5, io.OpenAVIFile(file));
    EXPECT_NEAR(40.0, io.Params()->AVI_FrameDelayTime, 1e-9);
    for (int32_t f : {0, 4}) {
      ASSERT_TRUE(io.LoadFromAVI(f));
      EXPECT_EQ(kW, bitmap.Width());
      EXPECT_EQ(kH, bitmap.Height());
      EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, f, path("frame.raw"))), c.tolerance) << f;
    }
    // Past the end: False, and the image stays.
    EXPECT_FALSE(io.LoadFromAVI(5));
    EXPECT_FALSE(io.LoadFromAVI(-1));
    EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, 4, path("frame.raw"))), c.tolerance);
    io.CloseAVIFile();
    // The generic loader reads the frame of ImageIndex.
    io.Params()->SetImageIndex(2);
    ASSERT_TRUE(io.LoadFromFile(file));
    EXPECT_LE(maxDifference(bitmap, ffmpegFrame(file, 2, path("frame.raw"))), c.tolerance);
  }
}

TEST_F(AviTest, RefusedRequests) {
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  paintFrame(bitmap, 0, false);
  io.Params()->Width = kW;
  io.Params()->Height = kH;
  EXPECT_THROW((void)io.CreateAVIFile(path("a.avi"), 25, "", path("sound.mp3")), EVXException);
  EXPECT_FALSE(std::filesystem::exists(path("a.avi")));
  EXPECT_EQ(vxaviNOCOMPRESSOR, io.CreateAVIFile(path("a.avi"), 25, "XVID"));
  EXPECT_TRUE(io.Aborting());
  // An existing file of the name is replaced.
  { std::ofstream(path("b.avi")) << "old content"; }
  ASSERT_EQ(vxaviOK, io.CreateAVIFile(path("b.avi"), 25));
  io.SaveToAVI();
  io.CloseAVIFile();
  EXPECT_NE(std::string::npos, probe(path("b.avi")).find("nb_read_frames=1"));
  // Not an AVI file.
  EXPECT_EQ(0, io.OpenAVIFile(path("b.avi") + ".none"));
  EXPECT_TRUE(io.Aborting());
  EXPECT_FALSE(io.LoadFromAVI(0));
}

TEST_F(AviTest, DamagedFilesFailCleanly) {
  const std::string file = path("whole.avi");
  ASSERT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=13x7:rate=25",
                          "-frames:v", "3", "-c:v", "rawvideo", "-pix_fmt", "bgr24", file}));
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
  // Every prefix, and every size field set huge in turn.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    std::ofstream(path("cut.avi"), std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), cut);
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    const int32_t frames = io.OpenAVIFile(path("cut.avi"));
    EXPECT_LE(frames, 3) << cut;
    EXPECT_EQ(frames == 0, io.Aborting()) << cut;
    if (frames > 0) (void)io.LoadFromAVI(frames - 1);
  }
  // A file cut inside its closing index keeps its frames.
  {
    std::ofstream(path("cut.avi"), std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() - 8));
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    EXPECT_EQ(3, io.OpenAVIFile(path("cut.avi")));
    EXPECT_TRUE(io.LoadFromAVI(2));
  }
  for (size_t at = 4; at + 4 <= 2048 && at + 4 <= whole.size(); at += 4) {
    std::vector<uint8_t> bad = whole;
    bad[at] = bad[at + 1] = bad[at + 2] = 0xFF;
    bad[at + 3] = 0x7F;
    std::ofstream(path("bad.avi"), std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size());
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    if (io.OpenAVIFile(path("bad.avi")) > 0) (void)io.LoadFromAVI(0);
  }
}

}  // namespace
}  // namespace varnexa::testing
