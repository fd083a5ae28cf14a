// The multi-image front end's video and address loaders: AVI files that
// ffmpeg writes load frame by frame as ffmpeg decodes them (ffprobe counts
// the frames), DICOM frames take the file's frame time as dcmdump reads it,
// and addresses load from a local server (directly, or through a proxy that
// is told the proxy credentials).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "platform/gui/graphics.h"
#include "tests/support/files.h"
#include "tests/support/local_server.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

using MIOMediaTest = MultiBitmapTest;

constexpr int32_t kVideoW = 24;
constexpr int32_t kVideoH = 18;

// Twelve frames of ffmpeg's moving test pattern at 25 per second.
void makeVideo(const std::string& File, const std::vector<std::string>& Codec) {
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "testsrc=size=" + std::to_string(kVideoW) + "x" + std::to_string(kVideoH) +
                                       ":rate=25",
                                   "-frames:v", "12"};
  args.insert(args.end(), Codec.begin(), Codec.end());
  args.push_back(File);
  ASSERT_TRUE(runProgram(args));
}

int32_t ffprobeFrames(const std::string& File) {
  std::string out;
  EXPECT_TRUE(runProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                          "stream=nb_read_frames", "-of", "default=nw=1:nk=1", File},
                         &out));
  return std::atoi(out.c_str());
}

// Frame Index of File as ffmpeg decodes it: BGR bytes, rows top-down.
std::vector<uint8_t> ffmpegBgr(const std::string& File, int32_t Index, const std::string& Out) {
  EXPECT_TRUE(runProgram({"ffmpeg", "-v", "error", "-y", "-i", File, "-vf",
                          "select=eq(n\\," + std::to_string(Index) + ")", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "bgr24", Out}));
  std::ifstream in(Out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The largest channel difference between image idx of List and Bgr.
int frameDifference(TVXCustomMultiBitmap& List, int32_t idx, const std::vector<uint8_t>& Bgr) {
  TVXBitmap image;
  List.CopyToVXBitmap(idx, &image);
  const int32_t w = image.Width();
  const int32_t h = image.Height();
  if (image.GetPixelFormat() != vx24RGB || Bgr.size() != static_cast<size_t>(w) * h * 3) return 1000;
  int worst = 0;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(image.GetScanLine(y));
    for (int32_t i = 0; i < w * 3; ++i) worst = std::max(worst, std::abs(row[i] - Bgr[y * w * 3 + i]));
  }
  return worst;
}

TEST_F(MIOMediaTest, AviFilesLoadEveryFrameAsFfmpegDecodesIt) {
  struct Case {
    const char* name;
    std::vector<std::string> codec;
    int tolerance;
  } cases[] = {
      {"raw.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, 0},
      {"mjpeg.avi", {"-c:v", "mjpeg", "-q:v", "2"}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(c.name);
    makeVideo(file, c.codec);
    ASSERT_EQ(ffprobeFrames(file), 12);
    // By extension, by content and through the AVI loader itself.
    for (int route = 0; route < 3; ++route) {
      SCOPED_TRACE(route);
      TVarnexaMIO mio(nullptr);
      int finished = 0;
      mio.OnFinishWork = [&](TObject*) { ++finished; };
      const bool loaded = route == 0   ? mio.LoadFromFile(file, false)
                          : route == 1 ? mio.LoadFromFile(file, 0)
                                       : mio.LoadFromFileAVI(file);
      ASSERT_TRUE(loaded);
      EXPECT_FALSE(mio.Aborting());
      EXPECT_EQ(finished, 1);
      TVXCustomMultiBitmap& list = *mio.VXMBitmap();
      ASSERT_EQ(list.Count(), 12);
      for (int32_t i : {0, 7, 11}) {
        EXPECT_LE(frameDifference(list, i, ffmpegBgr(file, i, path("frame.raw"))), c.tolerance) << i;
        EXPECT_EQ(list.GetImageDelayTime(i), 40);
        EXPECT_EQ(mio.Params(i)->GIF_DelayTime, 40);
        EXPECT_EQ(mio.Params(i)->FileType, ioAVI);
        EXPECT_EQ(mio.Params(i)->Width, kVideoW);
        EXPECT_EQ(mio.Params(i)->Height, kVideoH);
      }
    }
  }
}

TEST_F(MIOMediaTest, MediaFilesLoadThroughTheSingleImageReader) {
  const std::string file = path("clip.avi");
  makeVideo(file, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  TVarnexaMIO mio(nullptr);
  // Loaded after an image already in the list: the frames follow it.
  mio.VXMBitmap()->InsertImage(0);
  ASSERT_TRUE(mio.LoadFromMediaFile(file));
  TVXCustomMultiBitmap& list = *mio.VXMBitmap();
  ASSERT_EQ(list.Count(), 13);
  EXPECT_EQ(frameDifference(list, 6, ffmpegBgr(file, 5, path("frame.raw"))), 0);
  EXPECT_EQ(list.GetImageDelayTime(6), 40);
  EXPECT_EQ(mio.Params(6)->FileName, file);
  EXPECT_EQ(mio.LastFilename(), file);

  // What no reader takes adds nothing.
  const std::string text = path("notes.avi");
  ASSERT_TRUE(writeFile(text, std::string("RIFF, but not really a video at all")));
  EXPECT_FALSE(mio.LoadFromMediaFile(text));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_FALSE(mio.LoadFromFileAVI(text));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_FALSE(mio.LoadFromFileAVI(path("missing.avi")));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(list.Count(), 13);
}

// A frame cut short ends the load after the frames before it.
TEST_F(MIOMediaTest, TruncatedAviKeepsTheFramesBeforeTheDamage) {
  const std::string file = path("cut.avi");
  makeVideo(file, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  Bytes data = readFile(file);
  // The index at the end goes with the tail; the frames are found by the
  // movi list, whose last frames are now missing.
  data.resize(data.size() * 2 / 3);
  ASSERT_TRUE(writeFile(file, data));
  TVarnexaMIO mio(nullptr);
  EXPECT_FALSE(mio.LoadFromFile(file, false));
  EXPECT_TRUE(mio.Aborting());
  const int32_t kept = mio.VXMBitmap()->Count();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 12);
}

TEST_F(MIOMediaTest, DicomFramesPlayAtTheFileFrameTime) {
  TVarnexaMIO writer(nullptr);
  for (int32_t i = 0; i < 3; ++i) {
    writer.VXMBitmap()->InsertImage(i);
    auto page = colourPage(16, 8, i);
    writer.VXMBitmap()->SetImage(i, static_cast<TVXBaseBitmap*>(page.get()));
  }
  writer.Params(0)->SetDICOM_FrameTime(40);
  const std::string file = path("cine.dcm");
  writer.SaveToFileDICOM(file, false);
  ASSERT_FALSE(writer.Aborting());
  std::string dump;
  ASSERT_TRUE(runProgram({"dcmdump", "+P", "0018,1063", "+P", "0028,0008", file}, &dump)) << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0018,1063\) DS \[40\])"))) << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(\(0028,0008\) IS \[3\])"))) << dump;

  TVarnexaMIO mio(nullptr);
  ASSERT_TRUE(mio.LoadFromFile(file, false));
  ASSERT_EQ(mio.VXMBitmap()->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(mio.VXMBitmap()->GetImageDelayTime(i), 40) << i;
}

// ---- addresses ------------------------------------------------------------------------------

// Serves every request with Body as ContentType (404 for a path with
// "missing"), keeping the last request head.
class FileServer {
public:
  FileServer(std::string Body, std::string ContentType)
      : fBody(std::move(Body)), fType(std::move(ContentType)), fServer([this](LocalServer::Connection& c) {
          const std::string head = c.readHead();
          {
            std::lock_guard lock(fMutex);
            fHead = head;
          }
          if (head.find("missing") != std::string::npos) {
            (void)c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
          }
          (void)c.send(LocalServer::okHead(fType, static_cast<int64_t>(fBody.size())) + fBody);
        }) {}
  std::string root() const { return fServer.httpRoot(); }
  uint16_t port() const { return fServer.port(); }
  std::string lastHead() {
    std::lock_guard lock(fMutex);
    return fHead;
  }

private:
  std::string fBody;
  std::string fType;
  std::mutex fMutex;
  std::string fHead;
  LocalServer fServer;
};

std::string fileText(const std::string& File) {
  const Bytes bytes = readFile(File);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(MIOMediaTest, AddressesLoadFromMemoryOrThroughATemporaryFile) {
  const std::string gif = path("three.gif");
  ASSERT_TRUE(runImageMagick({"-size", "10x6", "xc:red", "xc:lime", "xc:blue", "-loop", "0", gif}));
  const std::string avi = path("clip.avi");
  makeVideo(avi, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
  struct Case {
    std::string file;
    std::string type;
    int32_t images;
    int32_t fileType;
  } cases[] = {
      {gif, "image/gif", 3, ioGIF},
      {imageMagickPng("one.png", 9, 5), "image/png", 1, ioPNG},
      {avi, "video/x-msvideo", 12, ioAVI},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FileServer server(fileText(c.file), c.type);
    TVarnexaMIO mio(nullptr);
    int finished = 0;
    mio.OnFinishWork = [&](TObject*) { ++finished; };
    const std::string address = server.root() + "/media/item";
    // Through LoadFromFile as through LoadFromURL.
    ASSERT_TRUE(mio.LoadFromFile(address, false));
    ASSERT_TRUE(mio.LoadFromURL(address));
    EXPECT_GE(finished, 2);
    ASSERT_EQ(mio.VXMBitmap()->Count(), 2 * c.images);
    EXPECT_EQ(mio.Params(c.images)->FileType, c.fileType);
    // Pages are named by the address, also those read from a temporary copy.
    for (int32_t i = 0; i < 2 * c.images; ++i) EXPECT_EQ(mio.Params(i)->FileName, address) << i;
    EXPECT_EQ(mio.LastFilename(), "");
  }
  // No temporary copy stays behind.
  for (const std::string& entry : folderEntries(path("")))
    EXPECT_EQ(entry.find("~vxurl"), std::string::npos) << entry;

  FileServer server("", "image/png");
  TVarnexaMIO mio(nullptr);
  int finished = 0;
  mio.OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_FALSE(mio.LoadFromURL(server.root() + "/missing.png"));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(mio.VXMBitmap()->Count(), 0);
}

TEST_F(MIOMediaTest, AddressesGoThroughTheProxyOfTheSettings) {
  const std::string gif = path("proxied.gif");
  ASSERT_TRUE(runImageMagick({"-size", "4x4", "xc:red", "xc:blue", gif}));
  FileServer proxy(fileText(gif), "image/gif");
  TVarnexaMIO mio(nullptr);
  mio.SetProxyAddress("127.0.0.1:" + std::to_string(proxy.port()));
  mio.SetProxyUser("scanner");
  mio.SetProxyPassword("s3cret");
  // The component keeps no copy: the settings are the global ones.
  EXPECT_EQ(VXGetGlobalSettings()->ProxyAddress, mio.ProxyAddress());
  EXPECT_EQ(VXGetGlobalSettings()->ProxyUser, "scanner");
  EXPECT_EQ(VXGetGlobalSettings()->ProxyPassword, "s3cret");
  // The host does not exist: only the proxy can answer.
  const bool loaded = mio.LoadFromURL("http://images.invalid/pages/proxied.gif");
  VXGetGlobalSettings()->ProxyAddress.clear();
  VXGetGlobalSettings()->ProxyUser.clear();
  VXGetGlobalSettings()->ProxyPassword.clear();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(mio.VXMBitmap()->Count(), 2);
  const std::string head = proxy.lastHead();
  EXPECT_NE(head.find("GET http://images.invalid/pages/proxied.gif"), std::string::npos) << head;
  // "scanner:s3cret" in Base64.
  EXPECT_NE(head.find("Proxy-Authorization: Basic c2Nhbm5lcjpzM2NyZXQ="), std::string::npos) << head;
}

TEST_F(MIOMediaTest, SettingsOfTheComponent) {
  TVarnexaMIO mio(nullptr);
  EXPECT_EQ(mio.VarnexaVersion(), VXGetGlobalSettings()->VarnexaVersion());
  mio.SetVarnexaVersion("1.0");
  EXPECT_EQ(mio.VarnexaVersion(), VXGetGlobalSettings()->VarnexaVersion());
  ASSERT_NE(mio.PreviewFont(), nullptr);
  EXPECT_FALSE(mio.PreviewFontEnabled());
  TFont font;
  font.SetName("Serif");
  font.SetSize(17);
  mio.SetPreviewFont(&font);
  EXPECT_NE(mio.PreviewFont(), &font);
  EXPECT_EQ(mio.PreviewFont()->Name(), "Serif");
  EXPECT_EQ(mio.PreviewFont()->Size(), 17);
}

}  // namespace
}  // namespace varnexa::testing
