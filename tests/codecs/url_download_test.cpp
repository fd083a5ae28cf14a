// Loading from http, https and ftp addresses against local servers the
// tests start (tests/data/download_server.py, tests/data/ftp_server.py):
// images by content, error statuses, redirects, aborting a slow transfer, a
// hostile content type, server and proxy credentials kept apart, ftp
// logins and extensions.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "codec_fixture.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/url_download.h"
#include "io/url_download_p.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "platform/rtl/streams.h"

extern char** environ;

namespace varnexa::testing {
namespace {

class UrlDownloadTest : public AllFormatsTest {
protected:
  void SetUp() override {
    AllFormatsTest::SetUp();
    ASSERT_TRUE(runImageMagick({"-size", "16x8", "xc:#ff0000", path("image.png")}));
    ASSERT_TRUE(runImageMagick({"-size", "16x8", "xc:#0000ff", "-quality", "95", path("photo.jpg")}));
  }
  void TearDown() override {
    stopServer();
    VXGetGlobalSettings()->ProxyAddress.clear();
    VXGetGlobalSettings()->ProxyUser.clear();
    VXGetGlobalSettings()->ProxyPassword.clear();
    detail::setDownloadCertificateFile({});
    AllFormatsTest::TearDown();
  }

  // Starts the server (https with a fresh self-signed certificate) and
  // gives its address root, "http://127.0.0.1:port".
  std::string startServer(bool Secure) {
    std::vector<std::string> args = {"python3", std::string(VARNEXA_TEST_DATA) + "/download_server.py", fFolder};
    if (Secure) {
      std::string output;
      EXPECT_TRUE(runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                              "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", path("key.pem"),
                              "-out", path("cert.pem")},
                             &output))
          << output;
      args.push_back(path("cert.pem"));
      args.push_back(path("key.pem"));
      detail::setDownloadCertificateFile(path("cert.pem"));
    }
    return std::string(Secure ? "https" : "http") + "://127.0.0.1:" + spawnServer(args);
  }
  // Runs Args (a server that writes its port to the folder's "port") and
  // gives the port.
  std::string spawnServer(std::vector<std::string> Args) {
    std::vector<char*> argv;
    for (std::string& a : Args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(0, posix_spawnp(&fServer, argv[0], nullptr, nullptr, argv.data(), environ));
    for (int i = 0; i < 200 && !std::filesystem::exists(path("port")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readText(path("port"));
  }
  void stopServer() {
    if (fServer <= 0) return;
    kill(fServer, SIGTERM);
    waitpid(fServer, nullptr, 0);
    fServer = 0;
  }
  static bool isColor(TVXBitmap& B, int R, int G, int Bl) {
    if (B.Width() != 16 || B.Height() != 8) return false;
    const auto* p = static_cast<const uint8_t*>(B.ScanLine(4)) + 8 * 3;
    return std::abs(p[2] - R) < 8 && std::abs(p[1] - G) < 8 && std::abs(p[0] - Bl) < 8;
  }

  pid_t fServer = 0;
};

TEST_F(UrlDownloadTest, LoadsImagesByContentAndRefusesErrors) {
  const std::string root = startServer(false);
  struct Case {
    const char* path;
    bool loads;
    int32_t type;
    int r, g, b;
  } cases[] = {
      {"/image.png", true, ioPNG, 255, 0, 0},   {"/photo.jpg", true, ioJPEG, 0, 0, 255},
      {"/redirect", true, ioPNG, 255, 0, 0},    {"/missing.png", false, 0, 0, 0, 0},
      {"/private.png", false, 0, 0, 0, 0},  // 401 without credentials
      {"/hostile.jpg", true, ioPNG, 255, 0, 0},
  };
  for (const Case& c : cases) {
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    int finished = 0;
    io.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_EQ(c.loads, io.LoadFromURL(root + c.path)) << c.path;
    EXPECT_EQ(!c.loads, io.Aborting()) << c.path;
    EXPECT_GE(finished, 1) << c.path;
    if (c.loads) {
      EXPECT_EQ(c.type, io.Params()->FileType) << c.path;
      EXPECT_TRUE(isColor(bitmap, c.r, c.g, c.b)) << c.path;
    }
  }
  // Through LoadFromFile, with the server's credentials in the address.
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  const std::string withUser = "http://webuser:webpass@" + root.substr(7) + "/private.png";
  EXPECT_TRUE(io.LoadFromFile(withUser));
  EXPECT_TRUE(isColor(bitmap, 255, 0, 0));
}

TEST_F(UrlDownloadTest, ExtensionComesOnlyFromKnownFormats) {
  const std::string root = startServer(false);
  const auto pngSize = static_cast<int64_t>(std::filesystem::file_size(path("image.png")));
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {{"/image.png", ".png"}, {"/hostile.jpg", ""}};
  for (const Case& c : cases) {
    TMemoryStream stream;
    std::string ext = "x";
    ASSERT_TRUE(VXDownloadURL(root + c.path, &stream, "", "", "", nullptr, nullptr, nullptr, ext)) << c.path;
    EXPECT_EQ(c.extension, ext) << c.path;
    EXPECT_EQ(pngSize, stream.Size()) << c.path;
  }
}

TEST_F(UrlDownloadTest, MalformedAddressesFail) {
  const char* addresses[] = {"http://127.0.0.1", "http://user@127.0.0.1/x.png", "http://127.0.0.1:1/x.png"};
  for (const char* a : addresses) {
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    int finished = 0;
    io.OnFinishWork = [&](TObject*) { ++finished; };
    EXPECT_FALSE(io.LoadFromURL(a)) << a;
    EXPECT_TRUE(io.Aborting()) << a;
    EXPECT_EQ(1, finished) << a;
  }
}

TEST_F(UrlDownloadTest, HttpsWithTrustedCertificate) {
  const std::string root = startServer(true);
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  ASSERT_TRUE(io.LoadFromURL(root + "/image.png"));
  EXPECT_TRUE(isColor(bitmap, 255, 0, 0));
  // With the system's list only, the self-signed server is refused.
  detail::setDownloadCertificateFile({});
  EXPECT_FALSE(io.LoadFromURL(root + "/image.png"));
}

TEST_F(UrlDownloadTest, AbortStopsSlowTransfer) {
  const std::string root = startServer(false);
  TMemoryStream stream;
  bool aborting = false;
  std::atomic<bool> stop{false};
  std::vector<int32_t> progress;
  std::string ext;
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
  });
  const bool ok = VXDownloadURL(
      root + "/slow.png", &stream, "", "", "",
      [&](TObject*, int32_t p) {
        progress.push_back(p);
        if (stop) aborting = true;
      },
      nullptr, &aborting, ext);
  stopper.join();
  EXPECT_TRUE(ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_GE(stream.Size(), 64);
  EXPECT_LT(stream.Size(), 1000);
  ASSERT_FALSE(progress.empty());
  EXPECT_LT(progress.back(), 100);
}

TEST_F(UrlDownloadTest, ProxyGetsOnlyProxyCredentials) {
  const std::string root = startServer(false);
  VXGetGlobalSettings()->ProxyAddress = root.substr(7);
  VXGetGlobalSettings()->ProxyUser = "proxyuser";
  VXGetGlobalSettings()->ProxyPassword = "proxypass";
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  // The address names a host only the proxy reaches.
  ASSERT_TRUE(io.LoadFromURL("http://webuser:webpass@images.invalid/private.png"));
  EXPECT_TRUE(isColor(bitmap, 255, 0, 0));
  const std::string log = readText(path("requests"));
  const std::string proxyAuth = "Basic cHJveHl1c2VyOnByb3h5cGFzcw==";  // proxyuser:proxypass
  const std::string serverAuth = "Basic d2VidXNlcjp3ZWJwYXNz";         // webuser:webpass
  EXPECT_NE(std::string::npos, log.find("\nProxy-Authorization: " + proxyAuth));
  EXPECT_NE(std::string::npos, log.find("\nAuthorization: " + serverAuth));
  EXPECT_EQ(std::string::npos, log.find("\nAuthorization: " + proxyAuth));
  EXPECT_EQ(std::string::npos, log.find("\nProxy-Authorization: " + serverAuth));
  // Wrong proxy credentials: the proxy's 407 is a failure.
  VXGetGlobalSettings()->ProxyPassword = "wrong";
  EXPECT_FALSE(io.LoadFromURL("http://images.invalid/image.png"));
}

TEST_F(UrlDownloadTest, ContainerLoadsUrlNames) {
  const std::string root = startServer(false);
  TVXMultiBitmap list;
  list.AppendImage();
  ASSERT_TRUE(list.SetImage(0, root + "/image.png", 0, 0));
  EXPECT_EQ(16, list.GetImageWidth(0));
}

// A Python that has the FTP server library, or empty.
std::string ftpPython() {
  for (const char* python : {"python3", "/usr/bin/python3"})
    if (runProgram({python, "-c", "import pyftpdlib"})) return python;
  return {};
}

TEST_F(UrlDownloadTest, FtpFilesLoadWithLoginsAndExtensions) {
  const std::string python = ftpPython();
  if (python.empty()) GTEST_SKIP() << "python3 -m pyftpdlib is not available";
  std::filesystem::create_directories(path("public"));
  std::filesystem::copy_file(path("image.png"), path("public/open.png"));
  // A PNG image under a JPEG name, and one under a name of no format.
  std::filesystem::copy_file(path("image.png"), path("public/named.jpg"));
  std::filesystem::copy_file(path("image.png"), path("public/unknown.xyz"));
  const std::string port = spawnServer({python, std::string(VARNEXA_TEST_DATA) + "/ftp_server.py", fFolder});
  ASSERT_FALSE(port.empty());
  const std::string host = "127.0.0.1:" + port;
  const auto pngSize = static_cast<int64_t>(std::filesystem::file_size(path("image.png")));
  struct Case {
    std::string address;
    bool ok;
    const char* extension;
  } cases[] = {
      {"ftp://" + host + "/open.png", true, ".png"},
      {"ftp://" + host + "/named.jpg", true, ".jpg"},
      {"ftp://" + host + "/unknown.xyz", true, ""},
      {"ftp://ftpuser:ftppass@" + host + "/photo.jpg", true, ".jpg"},
      {"ftp://ftpuser:ftppass@" + host + "/public/open.png", true, ".png"},
      {"ftp://" + host + "/missing.png", false, ""},
      {"ftp://ftpuser:wrong@" + host + "/photo.jpg", false, ""},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    std::string ext = "x";
    EXPECT_EQ(c.ok, VXDownloadURL(c.address, &stream, "", "", "", nullptr, nullptr, nullptr, ext)) << c.address;
    if (!c.ok) continue;
    EXPECT_EQ(c.extension, ext) << c.address;
    const std::string file = c.address.substr(c.address.rfind('/') + 1);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(
                  path(file == "photo.jpg" ? "photo.jpg" : "public/" + file))),
              stream.Size())
        << c.address;
  }
  EXPECT_EQ(pngSize, static_cast<int64_t>(std::filesystem::file_size(path("public/open.png"))));

  // Through the component: the content decides, then the name.
  struct Load {
    std::string address;
    int32_t type;
    int r, g, b;
  } loads[] = {
      {"ftp://" + host + "/named.jpg", ioPNG, 255, 0, 0},
      {"ftp://ftpuser:ftppass@" + host + "/photo.jpg", ioJPEG, 0, 0, 255},
  };
  for (const Load& l : loads) {
    TVXBitmap bitmap;
    TVarnexaIO io(nullptr);
    io.SetAttachedVXBitmap(&bitmap);
    ASSERT_TRUE(io.LoadFromURL(l.address)) << l.address;
    EXPECT_EQ(l.type, io.Params()->FileType) << l.address;
    EXPECT_TRUE(isColor(bitmap, l.r, l.g, l.b)) << l.address;
  }
  TVXBitmap bitmap;
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&bitmap);
  EXPECT_FALSE(io.LoadFromFile("ftp://" + host + "/missing.png"));
  EXPECT_TRUE(io.Aborting());
}

}  // namespace
}  // namespace varnexa::testing
