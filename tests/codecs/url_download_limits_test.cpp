// The limits of downloads against servers of the test's own on 127.0.0.1
// (tests/support/local_server.h): a connection never accepted, a server that
// answers nothing, one that trickles, bodies without end or announced too
// large each end within their limit with a reason, the body never stored
// beyond the size limit; a small image still loads.

#include <algorithm>
#include <chrono>
#include <string>

#include "codec_fixture.h"
#include "foundation/failure.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/url_download.h"
#include "io/varnexa_io.h"
#include "platform/rtl/streams.h"
#include "tests/support/local_server.h"

namespace varnexa::testing {
namespace {

using namespace std::chrono_literals;
using DownloadLimitsClock = std::chrono::steady_clock;

constexpr int64_t kDownloadLimitsMaxSize = 64 * 1024;

class UrlDownloadLimitsTest : public AllFormatsTest {
protected:
  void SetUp() override {
    AllFormatsTest::SetUp();
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    s->DownloadConnectTimeout = 1;
    s->DownloadLowSpeedLimit = 16;
    s->DownloadLowSpeedTime = 1;
    s->DownloadMaxSize = kDownloadLimitsMaxSize;
  }
  void TearDown() override {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    s->DownloadConnectTimeout = 30;
    s->DownloadLowSpeedLimit = 1;
    s->DownloadLowSpeedTime = 60;
    s->DownloadMaxSize = kMaxImagePixels;
    AllFormatsTest::TearDown();
  }

  // One download of URL into a fresh stream: its result, the reason it
  // recorded, the bytes stored and the time it took.
  struct Outcome {
    bool ok = false;
    std::string reason;
    int64_t stored = 0;
    DownloadLimitsClock::duration took{};
  };
  static Outcome download(const std::string& URL) {
    Outcome o;
    TMemoryStream stream;
    std::string extension;
    FailureScope failure;
    const auto start = DownloadLimitsClock::now();
    o.ok = VXDownloadURL(URL, &stream, "", "", "", nullptr, nullptr, nullptr, extension);
    o.took = DownloadLimitsClock::now() - start;
    o.reason = failure.reason();
    o.stored = stream.Size();
    return o;
  }
};

// The servers give up in the end (after 16 MiB, after 5 s), so that a
// download without limits fails its test rather than hanging it.

// Answers every request with Head, then Block over and over until the
// client leaves.
LocalServer::Handler downloadLimitsEndless(std::string Head, std::string Block) {
  return [Head, Block](LocalServer::Connection& c) {
    if (c.readHead().empty() || !c.send(Head)) return;
    for (size_t sent = 0; sent < (size_t{16} << 20) && c.send(Block); sent += Block.size()) {
    }
  };
}

TEST_F(UrlDownloadLimitsTest, SlowServersTimeOut) {
  // Accepts, reads the request and never answers.
  LocalServer silent([](LocalServer::Connection& c) {
    if (!c.readHead().empty()) (void)c.wait(5s);
  });
  // Announces a body and sends one byte of it a second, below the 16 bytes
  // a second the test asks for.
  LocalServer trickling([](LocalServer::Connection& c) {
    if (c.readHead().empty() || !c.send(LocalServer::okHead("image/png", 1000))) return;
    for (int i = 0; i < 5 && c.send("x") && c.wait(1s); ++i) {
    }
  });
  UnansweredPort unanswered;
  struct Case {
    const char* name;
    std::string url;
    const char* reason;
  } cases[] = {
      {"connection never accepted", "http://127.0.0.1:" + std::to_string(unanswered.port()) + "/image.png",
       "download timed out: no connection within 1 s"},
      {"no answer", silent.httpRoot() + "/image.png",
       "download timed out: fewer than 16 bytes a second for 1 s"},
      {"a byte a second", trickling.httpRoot() + "/image.png",
       "download timed out: fewer than 16 bytes a second for 1 s"},
  };
  for (const Case& c : cases) {
    const Outcome o = download(c.url);
    EXPECT_FALSE(o.ok) << c.name;
    EXPECT_EQ(c.reason, o.reason) << c.name;
    // One second of limit, then at most the download library's next check.
    EXPECT_GE(o.took, 900ms) << c.name;
    EXPECT_LT(o.took, 3500ms) << c.name;
    EXPECT_LT(o.stored, 16) << c.name;
  }
}

TEST_F(UrlDownloadLimitsTest, BodiesBeyondTheSizeLimitAreRefused) {
  const std::string block(4096, 'x');
  const std::string limit = std::to_string(kDownloadLimitsMaxSize);
  LocalServer endless(downloadLimitsEndless(LocalServer::okHead("image/png", -1), block));
  LocalServer chunked(downloadLimitsEndless(
      "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n", "1000\r\n" + block + "\r\n"));
  // A length above the limit is refused before a byte of the body is kept.
  LocalServer announced(downloadLimitsEndless(LocalServer::okHead("image/png", int64_t{1} << 40), block));
  // Bodies of exactly the limit and of one byte more, without a length.
  const auto sized = [](int64_t Size) {
    return [Size](LocalServer::Connection& c) {
      if (!c.readHead().empty()) (void)c.send(LocalServer::okHead("image/png", -1) + std::string(Size, 'y'));
    };
  };
  LocalServer atLimit(sized(kDownloadLimitsMaxSize));
  LocalServer overLimit(sized(kDownloadLimitsMaxSize + 1));
  struct Case {
    const char* name;
    const LocalServer& server;
    bool ok;
    std::string reason;
    int64_t stored;  // -1: anything up to the limit
  } cases[] = {
      {"endless body", endless, false, "download too large: the body exceeds the limit of " + limit + " bytes", -1},
      {"endless chunked body", chunked, false, "download too large: the body exceeds the limit of " + limit + " bytes",
       -1},
      {"announced length", announced, false,
       "download too large: the server announces 1099511627776 bytes, more than the limit of " + limit + " bytes", 0},
      {"body of the limit", atLimit, true, "", kDownloadLimitsMaxSize},
      {"one byte beyond", overLimit, false, "download too large: the body exceeds the limit of " + limit + " bytes",
       -1},
  };
  for (const Case& c : cases) {
    const Outcome o = download(c.server.httpRoot() + "/image.png");
    EXPECT_EQ(c.ok, o.ok) << c.name;
    EXPECT_EQ(c.reason, o.reason) << c.name;
    EXPECT_LE(o.stored, kDownloadLimitsMaxSize) << c.name;
    if (c.stored >= 0) {
      EXPECT_EQ(c.stored, o.stored) << c.name;
    }
    // The download stopped at the limit instead of reading on until the
    // server gave up: the server never got its 16 MiB out. Counted in
    // bytes, not seconds, so a slow machine proves the same.
    EXPECT_LT(c.server.bytesSent(), int64_t{16} << 20) << c.name;
    EXPECT_LT(o.took, 20s) << c.name;
  }
}

TEST_F(UrlDownloadLimitsTest, SmallImagesLoadAndRefusalsReachTheLog) {
  TVXBitmap source(16, 8, vx24RGB);
  source.Fill(TRGBA{0, 0, 255, 255});
  TMemoryStream png;
  {
    TVarnexaIO writer(nullptr);
    writer.SetAttachedVXBitmap(&source);
    writer.SaveToStreamPNG(&png);
    ASSERT_FALSE(writer.Aborting());
  }
  const std::string image(static_cast<const char*>(png.Memory()), static_cast<size_t>(png.Size()));
  LocalServer small([&image](LocalServer::Connection& c) {
    if (!c.readHead().empty())
      (void)c.send(LocalServer::okHead("image/png", static_cast<int64_t>(image.size())) + image);
  });
  LocalServer endless(downloadLimitsEndless(LocalServer::okHead("image/png", -1), std::string(4096, 'x')));

  const std::string log = path("debug.log");
  SetDebugLogFile(log);
  TVXBitmap loaded;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&loaded);
  int finished = 0;
  io.OnFinishWork = [&](TObject*) { ++finished; };
  const bool smallLoaded = io.LoadFromURL(small.httpRoot() + "/image.png");
  finished = 0;
  const bool endlessLoaded = io.LoadFromURL("http://webuser:secret@" + endless.httpRoot().substr(7) + "/image.png");
  const bool endlessAborted = io.Aborting();
  SetDebugLogFile("");

  ASSERT_TRUE(smallLoaded);
  EXPECT_EQ(ioPNG, io.Params()->FileType);
  EXPECT_EQ(source.GetPixels(12, 6), loaded.GetPixels(12, 6));
  EXPECT_FALSE(endlessLoaded);
  EXPECT_TRUE(endlessAborted);
  EXPECT_EQ(1, finished);
  // The reason is logged under the address, whose credentials stay out.
  const std::string text = readText(log);
  EXPECT_NE(std::string::npos, text.find("Downloading " + endless.httpRoot() +
                                         "/image.png failed: download too large: the body exceeds the limit of " +
                                         std::to_string(kDownloadLimitsMaxSize) + " bytes"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("secret")) << text;
}

}  // namespace
}  // namespace varnexa::testing
