// Screen capture, shell thumbnails and CRW previews through the front end.

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/screen.h"
#include "platform/gui/screen_capture.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::Bytes;

// A marker image the front end's capture must not touch when it fails.
void markImage(TVarnexaIO& IO) {
  // The assertion needs a void function, and on failure it leaves just this helper, not the
  // calling test.
  ASSERT_TRUE(IO.VXBitmap()->Allocate(7, 5, vx24RGB));
  IO.VXBitmap()->Fill(double(clRed));
}

// TRGB lists blue, green, red, so the clRed fill reads back as {0, 0, 255}. The odd 7 x 5 size
// makes a replaced image noticeable even if its pixels happened to be red.
bool stillMarked(TVarnexaIO& IO) {
  TVXBitmap* image = IO.VXBitmap();
  return image->Width() == 7 && image->Height() == 5 && image->GetPixels(3, 2) == (TRGB{0, 0, 255});
}

// ---- screen capture ---------------------------------------------------------------------------------

// Windows of the test: a rectangle on the desktop, a client area inside it,
// and a pattern each paints itself with.
struct FakeWindow {
  TRect outer;
  TRect client;
  // Drives the IsMaximized hook; the capture is then expected to cut the frame off.
  bool maximized = false;
  // When false, the PaintWindow hook reports failure without touching the destination.
  bool paints = true;
};

// A window handle in these tests is simply the address of a FakeWindow, so the object must outlive
// the capture that uses the handle. A zero handle must not reach the hooks that call this, since
// they dereference the result.
FakeWindow* asFake(HWND Window) { return reinterpret_cast<FakeWindow*>(Window); }

// Null stands for a desktop without a foreground window. It points at a local of the running test,
// which is why TearDown clears it.
FakeWindow* gForeground = nullptr;

// Pixel (x, y) of a painted window: blue x, green y, red 1 for the outer
// rectangle and 2 for the client area.
TRGB paintedPixel(int32_t x, int32_t y, bool Client) {
  // Coordinates are cut to a byte. The test windows are at most 50 pixels wide and 40 high, so
  // each of their pixels has its own colour and a shifted capture can be told from a correct one.
  return TRGB{uint8_t(x), uint8_t(y), uint8_t(Client ? 2 : 1)};
}

// The hooks read the FakeWindow at the moment they are called, so a test may change its fields
// between captures without installing them again.
WindowCaptureHooks fakeWindowHooks() {
  WindowCaptureHooks hooks;
  hooks.ForegroundWindow = [] { return reinterpret_cast<HWND>(gForeground); };
  hooks.WindowRect = [](HWND Window, TRect& Rect) {
    Rect = asFake(Window)->outer;
    return true;
  };
  hooks.ClientRect = [](HWND Window, TRect& Rect) {
    Rect = asFake(Window)->client;
    return true;
  };
  hooks.IsMaximized = [](HWND Window) { return asFake(Window)->maximized; };
  // Width and height of the frame differ on purpose: swapping them would give wrong sizes in the
  // maximised cases.
  hooks.FrameSize = [](HWND, int32_t& BorderWidth, int32_t& BorderHeight) {
    BorderWidth = 4;
    BorderHeight = 3;
    return true;
  };
  hooks.PaintWindow = [](HWND Window, bool ClientOnly, TBitmap& Dest) {
    if (!asFake(Window)->paints) return false;
    // Fills the destination in the size the caller gave it, with coordinates starting at its own
    // corner. Any cut made afterwards therefore appears as an offset in the pattern.
    for (int32_t y = 0; y < Dest.Height(); ++y) {
      auto* row = static_cast<TRGB*>(Dest.ScanLine(y));
      for (int32_t x = 0; x < Dest.Width(); ++x) row[x] = paintedPixel(x, y, ClientOnly);
    }
    return true;
  };
  return hooks;
}

class CaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    // Counts notifications, so that a test can demand exactly one per call, on failure as well as
    // on success.
    fIO.OnFinishWork = [this](TObject*) { ++fFinished; };
    // The old resolutions have to be kept before they are overwritten, as the settings are global.
    // 97 and 98 differ so that exchanged axes are noticed.
    fKept.keep(VXGetGlobalSettings()->SystemDPIX);
    fKept.keep(VXGetGlobalSettings()->SystemDPIY);
    VXGetGlobalSettings()->SystemDPIX = 97;
    VXGetGlobalSettings()->SystemDPIY = 98;
  }
  void TearDown() override {
    // The hooks are installed globally; an empty set takes the fakes away before the next test
    // runs.
    installWindowCaptureHooks(WindowCaptureHooks{});
    gForeground = nullptr;
  }

  testing::Restorer fKept;
  TVarnexaIO fIO{nullptr};
  // End-of-work notifications since the last reset.
  int fFinished = 0;
};

TEST_F(CaptureTest, DesktopSourcesGiveTheScreensSizeAtTheSystemResolution) {
  // The window field doubles as the monitor index when the source is vxcsSpecifiedMonitor, so 0
  // there names the first monitor.
  struct Case {
    TVXCSSource source;
    uintptr_t window;
  };
  for (const Case& c : {Case{vxcsScreen, 0}, Case{vxcsPrimary, 0}, Case{vxcsSpecifiedMonitor, 0}}) {
    SCOPED_TRACE(int(c.source));
    markImage(fIO);
    // Set before the capture so that a reset of the file type would be seen; the capture is to
    // change the resolution but not this field.
    fIO.Params()->FileType = ioPNG;
    ASSERT_TRUE(fIO.CaptureFromScreen(c.source, -1, c.window));
    // The offscreen platform has one screen, which Screen() reports once the
    // application runs.
    EXPECT_EQ(fIO.VXBitmap()->Width(), Screen()->Width());
    EXPECT_EQ(fIO.VXBitmap()->Height(), Screen()->Height());
    EXPECT_EQ(fIO.VXBitmap()->PixelFormat(), vx24RGB);
    EXPECT_EQ(fIO.Params()->DpiX(), 97);
    EXPECT_EQ(fIO.Params()->DpiY(), 98);
    EXPECT_EQ(fIO.Params()->FileType, ioPNG) << "the metadata is left as it was";
  }
}

TEST_F(CaptureTest, ArrowIsDrawnAtThePointerOnlyWhenAsked) {
  ASSERT_TRUE(fIO.CaptureFromScreen(vxcsPrimary, -1, 0));
  // The next capture replaces the front end's image, so the one without the pointer is copied
  // first for comparison.
  TVXBitmap plain(fIO.VXBitmap());
  // The second argument decides about the pointer: -1 leaves it out, 0 draws the arrow.
  ASSERT_TRUE(fIO.CaptureFromScreen(vxcsPrimary, 0, 0));
  const TPoint at = cursorPos();
  const TRect screen = primaryMonitorRect();
  // The pointer is given in desktop coordinates, while the image starts at the monitor's corner.
  // On a monitor whose left edge is at 100, a pointer at 130 is image column 30.
  const int32_t x = at.X - screen.Left, y = at.Y - screen.Top;
  // A pointer left of or above the primary monitor would give negative coordinates, so the test
  // stops before reading pixels there.
  ASSERT_GE(x, 0);
  ASSERT_GE(y, 0);
  // Row 2 of the arrow: outline, body, outline.
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(x, y + 2) == (TRGB{0, 0, 0}));
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(x + 1, y + 2) == (TRGB{255, 255, 255}));
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(x + 2, y + 2) == (TRGB{0, 0, 0}));
  // Beside the arrow nothing changed.
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(x + 3, y + 2) == plain.GetPixels(x + 3, y + 2));
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(x + 20, y + 30) == plain.GetPixels(x + 20, y + 30));
}

TEST_F(CaptureTest, MissingSourcesFailAndLeaveTheImage) {
  struct Case {
    const char* what;
    TVXCSSource source;
    uintptr_t window;
    bool hooks;
  };
  // The first window has an area but refuses to paint; the second would paint but is 0 x 0. They
  // fail at different stages of the capture.
  FakeWindow broken{Bounds(0, 0, 40, 30), Bounds(2, 2, 36, 26), false, false};
  FakeWindow empty{Bounds(10, 10, 0, 0), Bounds(10, 10, 0, 0)};
  const Case cases[] = {
      {"no such monitor", vxcsSpecifiedMonitor, 5, false},
      {"absurd monitor index", vxcsSpecifiedMonitor, uintptr_t(1) << 40, false},
      {"no foreground window without the widget half", vxcsForegroundWindow, 0, false},
      {"no foreground window", vxcsForegroundWindow, 0, true},
      {"no foreground window, client", vxcsForegroundWindowClient, 0, true},
      {"no foreground window, desktop area", vxcsForegroundWindow2, 0, true},
      {"zero handle", vxcsSpecifiedWindow, 0, true},
      {"zero handle, desktop area", vxcsSpecifiedWindow2, 0, true},
      {"window that cannot paint", vxcsSpecifiedWindow, reinterpret_cast<uintptr_t>(&broken), true},
      {"window without area", vxcsSpecifiedWindowClient, reinterpret_cast<uintptr_t>(&empty), true},
      {"window calls not served", vxcsSpecifiedWindow, reinterpret_cast<uintptr_t>(&broken), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases with and without window hooks alternate, so each one installs its own set instead of
    // inheriting the previous case's.
    installWindowCaptureHooks(c.hooks ? fakeWindowHooks() : WindowCaptureHooks{});
    markImage(fIO);
    fFinished = 0;
    // A failed capture returns false, keeps the old image and still announces the end of work
    // once.
    EXPECT_FALSE(fIO.CaptureFromScreen(c.source, -1, c.window));
    EXPECT_TRUE(stillMarked(fIO));
    EXPECT_EQ(fFinished, 1);
  }
}

TEST_F(CaptureTest, WindowsPaintThemselves) {
  installWindowCaptureHooks(fakeWindowHooks());
  // The outer rectangle ends at (80, 60) and the client area at (76, 57): 4 pixels of frame at
  // each side, 3 below, and 23 above for frame and caption.
  FakeWindow window{Bounds(30, 20, 50, 40), Bounds(34, 43, 42, 14)};
  struct Case {
    const char* what;
    TVXCSSource source;
    bool foreground;
    bool maximized;
    int32_t width, height;
    bool client;
    int32_t cut;  // pixels cut from the left and (cut - 1) from the top
  };
  const Case cases[] = {
      {"given window", vxcsSpecifiedWindow, false, false, 50, 40, false, 0},
      {"given client area", vxcsSpecifiedWindowClient, false, false, 42, 14, true, 0},
      {"foreground window", vxcsForegroundWindow, true, false, 50, 40, false, 0},
      {"foreground client area", vxcsForegroundWindowClient, true, false, 42, 14, true, 0},
      // The frame of a maximised window (4 wide, 3 high) is cut off each side.
      {"maximised window", vxcsSpecifiedWindow, false, true, 42, 34, false, 4},
      {"maximised client area", vxcsSpecifiedWindowClient, false, true, 42, 14, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window.maximized = c.maximized;
    // Foreground cases pass a zero handle, so the window can be found through the ForegroundWindow
    // hook alone; the other cases pass its address and leave no foreground window.
    gForeground = c.foreground ? &window : nullptr;
    markImage(fIO);
    ASSERT_TRUE(fIO.CaptureFromScreen(c.source, -1, c.foreground ? 0 : reinterpret_cast<uintptr_t>(&window)));
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_EQ(image->Width(), c.width);
    ASSERT_EQ(image->Height(), c.height);
    // A maximised window loses 4 columns and 3 rows on each side: 50 - 8 = 42 wide and 40 - 6 = 34
    // high. A client area has no frame, so nothing is cut from it even when the window is
    // maximised.
    const int32_t cutY = c.cut > 0 ? 3 : 0;
    // Opposite corners and a point between them fix the offset. In the maximised case image pixel
    // (0, 0) must be pattern pixel (4, 3), and (41, 33) must be (45, 36).
    for (const TPoint p : {Point(0, 0), Point(c.width - 1, c.height - 1), Point(c.width / 2, 1)})
      EXPECT_TRUE(image->GetPixels(p.X, p.Y) == paintedPixel(p.X + c.cut, p.Y + cutY, c.client))
          << p.X << "," << p.Y;
    EXPECT_EQ(fIO.Params()->DpiX(), 97);
  }
}

TEST_F(CaptureTest, WindowAreaWithoutSideFramesComesFromTheDesktop) {
  installWindowCaptureHooks(fakeWindowHooks());
  // The window would paint its pattern: a desktop capture must not ask it.
  FakeWindow window{Bounds(30, 20, 50, 40), Bounds(34, 43, 42, 14)};
  // Frame 4 wide and 3 high: (34, 20) 42 x 37, or 42 x 34 from (34, 23)
  // when maximised.
  for (const bool maximized : {false, true}) {
    SCOPED_TRACE(maximized);
    window.maximized = maximized;
    ASSERT_TRUE(fIO.CaptureFromScreen(vxcsSpecifiedWindow2, -1, reinterpret_cast<uintptr_t>(&window)));
    TVXBitmap* image = fIO.VXBitmap();
    EXPECT_EQ(image->Width(), 42);
    // In the normal state the bottom frame alone is removed, 40 - 3 = 37; when maximised the top
    // frame goes too, 40 - 6 = 34. The width is 50 - 8 = 42 in both states.
    EXPECT_EQ(image->Height(), maximized ? 34 : 37);
    // A desktop pixel might have a pattern colour by chance, so the check fails when both probes
    // match, not just one.
    EXPECT_FALSE(image->GetPixels(1, 1) == paintedPixel(1, 1, false) &&
                 image->GetPixels(9, 5) == paintedPixel(9, 5, false));
  }
}

TEST_F(CaptureTest, DesktopGrabRefusesEmptyAndAbsurdAreas) {
  TBitmap dest;
  std::string reason;
  EXPECT_FALSE(grabDesktop(Bounds(0, 0, 0, 10), dest, reason));
  EXPECT_FALSE(reason.empty());
  // Cleared so that the text of the first refusal cannot satisfy the check after the second one.
  reason.clear();
  // Each side fits an int32_t, but the product is 2^40 pixels, so the area has to be refused and
  // not allocated.
  EXPECT_FALSE(grabDesktop(Bounds(0, 0, 1 << 20, 1 << 20), dest, reason));
  EXPECT_FALSE(reason.empty());
  // Parts beyond every monitor are black.
  const TRect screen = primaryMonitorRect();
  // Starts two columns inside the right edge, so columns 2 to 5 of the six lie beyond the primary
  // monitor. Column 5 is probed below, which assumes that no other monitor continues there.
  ASSERT_TRUE(grabDesktop(Bounds(screen.Right - 2, screen.Top, 6, 3), dest, reason)) << reason;
  ASSERT_EQ(dest.Width(), 6);
  const auto* row = static_cast<const uint8_t*>(dest.ScanLine(1));
  // The three channel bytes joined by OR are zero exactly when each of them is zero, that is, when
  // the pixel is black.
  EXPECT_EQ(row[5 * 3] | row[5 * 3 + 1] | row[5 * 3 + 2], 0);
}

// On a real display (the X server of xvfb-run): a window of a known colour
// shows up in the desktop's pixels where it lies, in the right colour order.
class SolidWindow : public QRasterWindow {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Red 200, green 40, blue 10: three different values, so the grabbed TRGB must read {10, 40,
    // 200} and swapped channels would be noticed.
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(200, 40, 10));
    painted = true;
  }

public:
  // Tells the waiting loop that a paint event has been handled, which exposure alone does not
  // prove.
  bool painted = false;
};

TEST_F(CaptureTest, RealDisplayShowsAWindowWhereItIs) {
  (void)primaryMonitorRect();  // makes the application
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display (the xvfb-run test runs it)";
  SolidWindow window;
  // Without a frame and without the window manager's say, the window should lie exactly where
  // setGeometry puts it; the pixel checks below depend on that.
  window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  window.setGeometry(50, 40, 64, 32);
  window.show();
  // The wait is limited to five seconds, so a window that never appears fails the assertion on
  // painted and does not hang the run.
  QElapsedTimer timer;
  timer.start();
  while ((!window.isExposed() || !window.painted) && timer.elapsed() < 5000) QCoreApplication::processEvents();
  // Having painted does not mean the pixels are on the display yet; some further rounds of events
  // give them time to get there before the grab.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(window.painted);
  TBitmap grabbed;
  std::string reason;
  // The grabbed area begins 10 pixels left of and above the window and ends 10 beyond it: 84 = 10
  // + 64 + 10 and 52 = 10 + 32 + 10. The window thus covers columns 10 to 73 and rows 10 to 41,
  // and the probes sit just inside and just outside those limits.
  ASSERT_TRUE(grabDesktop(Bounds(40, 30, 84, 52), grabbed, reason)) << reason;
  const auto pixel = [&grabbed](int32_t x, int32_t y) { return static_cast<const TRGB*>(grabbed.ScanLine(y))[x]; };
  EXPECT_TRUE(pixel(10, 10) == (TRGB{10, 40, 200})) << "the window's corner";
  EXPECT_TRUE(pixel(73, 41) == (TRGB{10, 40, 200})) << "the window's far corner";
  EXPECT_FALSE(pixel(9, 9) == (TRGB{10, 40, 200})) << "beside the window";
  EXPECT_FALSE(pixel(74, 42) == (TRGB{10, 40, 200})) << "beside the window";
  // The front end's capture of the primary screen sees it too.
  ASSERT_TRUE(fIO.CaptureFromScreen(vxcsPrimary, -1, 0));
  EXPECT_TRUE(fIO.VXBitmap()->GetPixels(60, 50) == (TRGB{10, 40, 200}));
}

// ---- shell thumbnails ---------------------------------------------------------------------------------

class ThumbnailTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    fIO.OnFinishWork = [this](TObject*) { ++fFinished; };
    VXFillFormatRegistry();
    const char* old = std::getenv("XDG_CACHE_HOME");
    // The value is copied at once because setenv may invalidate the pointer from getenv. An empty
    // optional records that the variable was not set, so TearDown can remove it instead of setting
    // it to an empty string.
    if (old != nullptr) fSaved = old;
    ::setenv("XDG_CACHE_HOME", fScratch.path("cache").c_str(), 1);
  }
  void TearDown() override {
    if (fSaved)
      ::setenv("XDG_CACHE_HOME", fSaved->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }

  // A 32 x 16 thumbnail of File in the cache: left half opaque green, right
  // half transparent.
  void cacheThumbnail(const std::string& File) {
    // The file must already exist in its final state, since its modification time goes into the
    // thumbnail and is what ties the cached picture to this version of the file.
    struct stat info {};
    ASSERT_EQ(::stat(File.c_str(), &info), 0);
    std::string md5;
    // The cache names a thumbnail after the MD5 of the file's URI. printf adds no newline that
    // would change the sum, and passing the URI as $1 keeps the shell from interpreting characters
    // in the path.
    ASSERT_TRUE(testing::runProgram({"sh", "-c", "printf %s \"$1\" | md5sum", "md5", "file://" + File}, &md5));
    std::filesystem::create_directories(fScratch.path("cache/thumbnails/normal"));
    // Two 16 x 16 squares are joined side by side, and PNG32 keeps the alpha channel in the file.
    // md5sum prints the file name after its 32 hex digits, so just those digits are used.
    ASSERT_TRUE(testing::runImageMagick(
        {"-size", "16x16", "xc:lime", "xc:rgba(255,0,0,0)", "+append", "-set", "Thumb::URI", "file://" + File,
         "-set", "Thumb::MTime", std::to_string(info.st_mtime),
         "PNG32:" + fScratch.path("cache/thumbnails/normal/" + md5.substr(0, 32) + ".png")}));
  }

  testing::TempFolder fScratch{"vxiothumb"};
  std::optional<std::string> fSaved;
  TVarnexaIO fIO{nullptr};
  // End-of-work notifications since the last reset.
  int fFinished = 0;
};

TEST_F(ThumbnailTest, ThumbnailWithAlphaAndTheFilesType) {
  struct Case {
    const char* name;
    Bytes content;
    int32_t fileType;
  };
  const Case cases[] = {
      {"page.bmp", Bytes{'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                         1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0},
       ioBMP},
      // Content detection knows no video: the extension tells.
      {"clip.mpg", Bytes{0, 0, 1, 0xBA, 0x44}, ioMPEG},
      {"clip.MPEG", Bytes{0, 0, 1, 0xBA, 0x44}, ioMPEG},
      {"clip.wmv", Bytes{0x30, 0x26, 0xB2, 0x75}, ioWMV},
      {"notes.txt", Bytes{'h', 'i'}, ioNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = fScratch.write(c.name, c.content);
    // Made anew for each case, as both the thumbnail's name and its recorded time belong to the
    // file just written.
    cacheThumbnail(file);
    fIO.Params()->SetDpiX(55);
    fFinished = 0;
    ASSERT_TRUE(fIO.LoadThumbnailFromExplorer(file, 32, 16));
    EXPECT_FALSE(fIO.Aborting());
    EXPECT_EQ(fFinished, 1);
    TVXBitmap* image = fIO.VXBitmap();
    ASSERT_EQ(image->Width(), 32);
    ASSERT_EQ(image->Height(), 16);
    EXPECT_TRUE(image->GetPixels(3, 3) == (TRGB{0, 255, 0}));
    EXPECT_EQ(image->GetAlpha(3, 3), 255);
    // Column 28 lies in the transparent half, which starts at column 16; column 3 lies in the
    // opaque one.
    EXPECT_EQ(image->GetAlpha(28, 3), 0);
    EXPECT_EQ(fIO.Params()->FileName, file);
    // The type describes the original file, not the PNG in the cache. The text file has a
    // thumbnail but no known type, so it loads and reports ioNone.
    EXPECT_EQ(fIO.Params()->FileType, c.fileType);
    // Loading a thumbnail does not count as an edit of the image.
    EXPECT_FALSE(image->Modified());
  }
}

TEST_F(ThumbnailTest, NoThumbnailSetsAborting) {
  const std::string uncached = fScratch.write("uncached.png", "x");
  // Three ways to have no thumbnail: no name at all, a file that exists but was never cached, and
  // a file that does not exist. Each ends the work once and leaves the 7-pixel-wide image alone.
  for (const std::string& name : {std::string(), uncached, fScratch.path("missing.png")}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fIO.VXBitmap()->Allocate(7, 5, vx24RGB));
    fFinished = 0;
    EXPECT_FALSE(fIO.LoadThumbnailFromExplorer(name, 64, 64));
    EXPECT_TRUE(fIO.Aborting());
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(fIO.VXBitmap()->Width(), 7);
  }
}

// ---- CRW previews -------------------------------------------------------------------------------------

// A CIFF heap: records (tag, data) laid out one after the other, then the
// table and the pointer to it.
struct HeapRecord {
  uint16_t tag;
  Bytes data;
};

void put16(Bytes& Out, uint32_t Value, bool Big) {
  if (Big) {
    Out.push_back(uint8_t(Value >> 8));
    Out.push_back(uint8_t(Value));
  } else {
    Out.push_back(uint8_t(Value));
    Out.push_back(uint8_t(Value >> 8));
  }
}

// Built from two put16 calls whose order follows the byte order: 0x00010002 becomes 02 00 01 00 in
// little-endian and 00 01 00 02 in big-endian.
void put32(Bytes& Out, uint32_t Value, bool Big) {
  if (Big) {
    put16(Out, Value >> 16, true);
    put16(Out, Value & 0xFFFF, true);
  } else {
    put16(Out, Value & 0xFFFF, false);
    put16(Out, Value >> 16, false);
  }
}

// The table is a 16-bit count, then ten bytes per record (tag, length, offset), then the 32-bit
// offset of the table itself. Offsets count from the heap's start, so a heap can be placed inside
// another as a record without changes. A single 37-byte record gives a table at 37 and 37 + 2 + 10
// + 4 = 53 bytes in all.
Bytes heap(const std::vector<HeapRecord>& Records, bool Big) {
  Bytes out;
  std::vector<uint32_t> offsets;
  for (const HeapRecord& r : Records) {
    offsets.push_back(uint32_t(out.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  // Taken before the count is appended, because the closing pointer must name the place where the
  // table begins.
  const auto table = uint32_t(out.size());
  put16(out, uint32_t(Records.size()), Big);
  for (size_t i = 0; i < Records.size(); ++i) {
    put16(out, Records[i].tag, Big);
    put32(out, uint32_t(Records[i].data.size()), Big);
    put32(out, offsets[i], Big);
  }
  put32(out, table, Big);
  return out;
}

// The header is 26 bytes: two for the byte order, four for the header length, eight for the
// signature, four more for a number, then zeros as padding. The root heap follows directly, so
// heap offset 0 is file offset 26; the damage tests below count on this.
Bytes crwFile(const Bytes& Root, bool Big) {
  Bytes out{Big ? uint8_t('M') : uint8_t('I'), Big ? uint8_t('M') : uint8_t('I')};
  put32(out, 26, Big);
  for (const char c : std::string("HEAPCCDR")) out.push_back(uint8_t(c));
  put32(out, 0x00010002, Big);
  out.resize(26, 0);
  out.insert(out.end(), Root.begin(), Root.end());
  return out;
}

class CrwTest : public ::testing::Test {
protected:
  void SetUp() override {
    installIoServices();
    fIO.OnFinishWork = [this](TObject*) { ++fFinished; };
    VXFillFormatRegistry();
    registerBuiltinFormats();
    // A JPEG made by cjpeg from a pixmap ImageMagick drew, and the pixels
    // djpeg decodes it to.
    const std::string ppm = fScratch.path("source.ppm");
    ASSERT_TRUE(testing::runImageMagick({"-size", "40x24", "gradient:red-blue", ppm}));
    std::string jpeg;
    ASSERT_TRUE(testing::runProgram({"cjpeg", "-quality", "90", ppm}, &jpeg, testing::ErrorOutput::Shown));
    fJpeg.assign(jpeg.begin(), jpeg.end());
    std::string decoded;
    // The reference pixels come from djpeg, not from the library, so a decoding error cannot
    // appear on both sides of the comparison.
    ASSERT_TRUE(testing::runProgram({"djpeg", "-pnm", fScratch.write("preview.jpg", fJpeg)}, &decoded,
                                    testing::ErrorOutput::Shown));
    fReference = testing::readPnm(Bytes(decoded.begin(), decoded.end()));
    ASSERT_EQ(fReference.Width, 40);
  }
  // Undoes the registration made in SetUp, which would otherwise stay in force for later tests.
  void TearDown() override { unregisterBuiltinFormats(); }

  testing::TempFolder fScratch{"vxiocrw"};
  Bytes fJpeg;
  testing::ReferenceImage fReference;
  TVarnexaIO fIO{nullptr};
  // End-of-work notifications since the last reset.
  int fFinished = 0;
};

TEST_F(CrwTest, PreviewDecodesWhereverTheHeapKeepsIt) {
  // With an odd length of 37 the data after it starts at an odd offset, so the reader cannot rely
  // on alignment.
  const Bytes filler(37, 0x5A);
  struct Case {
    const char* what;
    bool big;
    std::vector<HeapRecord> root;
  };
  const std::vector<Case> cases = {
      {"root heap, little-endian", false, {{0x0805, filler}, {0x2007, fJpeg}}},
      {"root heap, big-endian", true, {{0x2008, filler}, {0x2007, fJpeg}}},
      // Values kept in the record itself are not data to follow.
      {"sub-heap, after an in-record value", false,
       {{0x5029, {}}, {0x300A, heap({{0x1031, filler}}, false)}, {0x300B, heap({{0x2007, fJpeg}}, false)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = fScratch.write("photo.crw", crwFile(heap(c.root, c.big), c.big));
    ASSERT_TRUE(fIO.VXBitmap()->Allocate(3, 3, vx24RGB));
    // The old image carries an alpha channel and another size, so a load that kept either of them
    // would be noticed.
    fIO.VXBitmap()->ReplaceAlphaChannel(std::make_unique<TVXBitmap>(3, 3, vx8g));
    fFinished = 0;
    ASSERT_TRUE(fIO.LoadJpegFromFileCRW(file));
    EXPECT_EQ(fFinished, 1);
    EXPECT_FALSE(fIO.VXBitmap()->HasAlphaChannel());
    EXPECT_TRUE(testing::samePixels(*fIO.VXBitmap(), fReference, 2));
    EXPECT_EQ(fIO.Params()->FileType, ioRAW);
    EXPECT_EQ(fIO.Params()->FileName, file);
    EXPECT_EQ(fIO.Params()->Width, 40);
  }
}

TEST_F(CrwTest, DamagedFilesFailCleanly) {
  const Bytes good = crwFile(heap({{0x2007, fJpeg}}, false), false);
  Bytes notCiff = good;
  // Byte 6 is the first letter of the signature, after two bytes of byte order and four of header
  // length.
  notCiff[6] = 'X';
  Bytes tableOutside = good;
  // The file's last four bytes are the little-endian table offset. Changing the third of them to
  // 0x7F makes the offset at least 0x7F0000, about 8.3 million.
  tableOutside[tableOutside.size() - 2] = 0x7F;  // table offset far past the heap
  Bytes recordOutside = crwFile(heap({{0x2007, fJpeg}}, false), false);
  // The record's offset (last field of the only entry) points past the table.
  recordOutside[recordOutside.size() - 8] = 0xF0;
  Bytes hugeCount = good;
  {
    // The single record's data comes first in the heap, so the table starts right after the header
    // and the JPEG. Both count bytes become 0xFF, announcing 65535 entries of ten bytes where
    // there is one.
    const size_t table = 26 + fJpeg.size();
    hugeCount[table] = 0xFF;
    hugeCount[table + 1] = 0xFF;
  }
  // Heaps nested nine deep, each naming the one inside it 200 times: a walk
  // without limits would visit 200^9 records.
  Bytes nested;
  // The innermost heap is empty: a count of 0 and a table pointer of 0, six bytes together.
  put16(nested, 0, false);
  put32(nested, 0, false);
  for (int level = 0; level < 9; ++level) {
    // The inner heap stays at the front, and a table of 200 entries is put behind it, each with
    // offset 0 and the inner heap's full length. A level adds 2 + 2000 + 4 = 2006 bytes, so the
    // nine levels take just 18060 bytes despite the number of paths through them.
    const auto inner = uint32_t(nested.size());
    Bytes outer = nested;
    put16(outer, 200, false);
    for (int i = 0; i < 200; ++i) {
      put16(outer, 0x300A, false);
      put32(outer, inner, false);
      put32(outer, 0, false);
    }
    put32(outer, inner, false);
    nested = outer;
  }
  const Bytes selfNesting = crwFile(nested, false);
  // A sound JPEG under a different tag: the tag must decide what is a preview, not the content.
  Bytes noPreview = crwFile(heap({{0x2008, fJpeg}}, false), false);
  Bytes brokenJpeg = crwFile(heap({{0x2007, Bytes(fJpeg.begin(), fJpeg.begin() + 20)}}, false), false);
  struct Case {
    const char* what;
    Bytes content;
  };
  const Case cases[] = {
      {"no HEAPCCDR", notCiff},
      {"empty file", Bytes{}},
      {"header only", Bytes(good.begin(), good.begin() + 26)},
      {"cut in half", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
      {"table outside the heap", tableOutside},
      {"record outside the heap", recordOutside},
      {"record count past the heap", hugeCount},
      {"heaps nested past any real file", selfNesting},
      {"no preview record", noPreview},
      {"preview that does not decode", brokenJpeg},
  };
  // Damage is reported by a false result and the Aborting flag, without an exception, and the end
  // of work is still announced once.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = fScratch.write("bad.crw", c.content);
    fFinished = 0;
    EXPECT_FALSE(fIO.LoadJpegFromFileCRW(file));
    EXPECT_TRUE(fIO.Aborting());
    EXPECT_EQ(fFinished, 1);
  }
}

TEST_F(CrwTest, NamesThatCannotBeOpened) {
  fFinished = 0;
  EXPECT_FALSE(fIO.LoadJpegFromFileCRW(""));
  EXPECT_EQ(fFinished, 0) << "an empty name returns at once";
  // A missing file does throw, unlike a damaged one, and the end of work is announced even though
  // the exception leaves the call.
  EXPECT_THROW((void)fIO.LoadJpegFromFileCRW(fScratch.path("missing.crw")), Exception);
  EXPECT_EQ(fFinished, 1);
}

}  // namespace
}  // namespace varnexa
