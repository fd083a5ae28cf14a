// The desktop's monitors, pointer and pixels from the toolkit's screens.

#include "platform/gui/screen_capture.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

#include "platform/gui/bitmap.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

// The table is a function-local static, built on first use, so hooks can be installed during
// another library's static initialisation whatever the order of loading.
WindowCaptureHooks& screenCaptureHookTable() {
  static WindowCaptureHooks hooks;
  return hooks;
}

// The screens live on the main thread; a call from another thread waits for
// the main thread to run it.
template <typename Fn>
void onMainThread(Fn&& Body) {
  if (TThread::CurrentThreadId() == MainThreadID()) {
    Body();
    return;
  }
  // Body is captured by reference, which holds because Synchronize returns only after the main
  // thread has run it. The callers' lambdas write to their own locals on the same ground.
  TThread::Synchronize(nullptr, [&Body] { Body(); });
}

// The GUI application, made when none runs yet; nullptr when none can be had.
QGuiApplication* guiApplication() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return app;
  try {
    detail::ensureGuiApplication();
  } catch (const std::exception&) {
    return nullptr;
  }
  // The instance is looked up and cast again, because an existing plain QCoreApplication is no
  // QGuiApplication and gives nullptr here.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

// Far beyond any desktop of today; keeps a bad rectangle from asking for
// gigabytes.
constexpr int64_t kMaxGrabPixels = int64_t(1) << 28;

// Origin and size are passed on instead of right() and bottom(), which in QRect name the last
// pixel inside: a rectangle 1920 wide at x 0 has right() 1919.
TRect toRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

// The classic arrow: 'B' black outline, 'W' white body, '.' see-through.
constexpr std::array<const char*, 19> kArrow{{
    "B...........", "BB..........", "BWB.........", "BWWB........", "BWWWB.......",
    "BWWWWB......", "BWWWWWB.....", "BWWWWWWB....", "BWWWWWWWB...", "BWWWWWWWWB..",
    "BWWWWWWWWWB.", "BWWWWWWBBBBB", "BWWWBWWB....", "BWWBBWWB....", "BWB..BWWB...",
    "BB...BWWB...", "B.....BWWB..", "......BWWB..", ".......BB...",
}};

}  // namespace

// The table is copied whole, so Hooks may be a temporary, and a member left null displaces a hook
// installed earlier.
void installWindowCaptureHooks(const WindowCaptureHooks& Hooks) noexcept { screenCaptureHookTable() = Hooks; }

const WindowCaptureHooks& windowCaptureHooks() noexcept { return screenCaptureHookTable(); }

// The primary screen's virtual geometry already spans its sibling screens, so no union is needed.
// Its origin can be negative when a monitor stands left of or above the primary. Without an
// application or screen the default TRect is returned.
TRect virtualScreenRect() {
  TRect rect;
  onMainThread([&] {
    if (guiApplication() == nullptr) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) rect = toRect(screen->virtualGeometry());
  });
  return rect;
}

TRect primaryMonitorRect() {
  TRect rect;
  onMainThread([&] {
    if (guiApplication() == nullptr) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) rect = toRect(screen->geometry());
  });
  return rect;
}

// Rect is written only on the way to a true result, so a failed call leaves the caller's rectangle
// alone.
bool monitorRect(int32_t Index, TRect& Rect) {
  bool found = false;
  onMainThread([&] {
    if (guiApplication() == nullptr) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (Index < 0 || Index >= screens.size()) return;
    Rect = toRect(screens[Index]->geometry());
    found = true;
  });
  return found;
}

TPoint cursorPos() {
  TPoint point;
  onMainThread([&] {
    if (guiApplication() == nullptr) return;
    const QPoint p = QCursor::pos();
    point = Point(p.x(), p.y());
  });
  return point;
}

// The size is read off the picture, 12 columns by 19 rows. Each row must be as long as the first,
// since drawArrowCursor indexes them all with this width.
TSize arrowCursorSize() noexcept {
  return TSize{static_cast<int32_t>(std::strlen(kArrow[0])), static_cast<int32_t>(kArrow.size())};
}

// The arrow's tip is the 'B' in row 0, column 0, so the hot spot is the picture's own corner.
TPoint arrowCursorHotSpot() noexcept { return Point(0, 0); }

void drawArrowCursor(TBitmap& Dest, int32_t X, int32_t Y) {
  if (Dest.PixelFormat() != pf24bit) return;
  const TSize size = arrowCursorSize();
  for (int32_t row = 0; row < size.cy; ++row) {
    // The sum is made in 64 bits so that a Y near the int32_t limit cannot overflow, and rows
    // outside Dest are skipped before ScanLine is asked for them.
    const int64_t y = int64_t(Y) + row;
    if (y < 0 || y >= Dest.Height()) continue;
    auto* line = static_cast<uint8_t*>(Dest.ScanLine(static_cast<int32_t>(y)));
    for (int32_t col = 0; col < size.cx; ++col) {
      const int64_t x = int64_t(X) + col;
      const char c = kArrow[static_cast<size_t>(row)][col];
      if (c == '.' || x < 0 || x >= Dest.Width()) continue;
      const uint8_t v = c == 'W' ? 255 : 0;
      // Black and white have three equal channels, so one fill does whatever the byte order; the
      // pixel at x 5 starts at byte 15.
      std::memset(line + x * 3, v, 3);
    }
  }
}

bool grabDesktop(const TRect& Area, TBitmap& Dest, std::string& Reason) {
  if (Area.IsEmpty()) {
    Reason = "the capture area is empty";
    return false;
  }
  bool ok = false;
  onMainThread([&] {
    if (guiApplication() == nullptr) {
      Reason = "there is no screen to capture";
      return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
      Reason = "there is no screen to capture";
      return;
    }
    const QRect area(Area.Left, Area.Top, Area.Width(), Area.Height());
    // The product is taken in 64 bits: 65536 x 65536 is 2^32, which does not fit an int and would
    // slip past the limit.
    if (int64_t(area.width()) * area.height() > kMaxGrabPixels) {
      Reason = "the capture area is too large";
      return;
    }
    QImage whole(area.size(), QImage::Format_RGB888);
    if (whole.isNull()) {
      Reason = "the capture area is too large";
      return;
    }
    // A new QImage has undefined contents, so the fill is what makes uncovered parts black.
    whole.fill(Qt::black);
    bool any = false;
    for (QScreen* screen : screens) {
      const QRect part = area.intersected(screen->geometry());
      if (part.isEmpty()) continue;
      // grabWindow counts from the screen's own corner: a part starting at x 2000 on a screen that
      // starts at 1920 is asked for at x 80.
      const QPoint inScreen = part.topLeft() - screen->geometry().topLeft();
      const QPixmap grabbed = screen->grabWindow(0, inScreen.x(), inScreen.y(), part.width(), part.height());
      // A screen that yields nothing leaves its part black; the grab still succeeds if another
      // screen delivers.
      if (grabbed.isNull()) continue;
      // A scaled screen hands out device pixels: bring them to the area's.
      QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB888);
      if (image.size() != part.size()) image = image.scaled(part.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
      // The target offset counts from the area's corner: in an area starting at x 1900, a part at
      // 1920 goes to column 20, byte 60 of the line.
      const QPoint at = part.topLeft() - area.topLeft();
      for (int y = 0; y < image.height(); ++y)
        std::memcpy(whole.scanLine(at.y() + y) + static_cast<ptrdiff_t>(at.x()) * 3, image.constScanLine(y),
                    static_cast<size_t>(image.width()) * 3);
      any = true;
    }
    if (!any) {
      Reason = QGuiApplication::platformName() == QLatin1String("wayland")
                   ? "the desktop does not allow screen capture (Wayland session)"
                   : "the desktop gave no pixels for the capture area";
      return;
    }
    // Dest is first touched here, after the last failure return, which is what leaves it unchanged
    // when the grab fails.
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSize(whole.width(), whole.height());
    // Lines are fetched one by one because QImage pads each to a multiple of four bytes: 10 pixels
    // take 30 bytes in a line of 32.
    for (int y = 0; y < whole.height(); ++y) {
      auto* row = static_cast<uint8_t*>(Dest.ScanLine(y));
      const uint8_t* from = whole.constScanLine(y);
      for (int x = 0; x < whole.width(); ++x) {  // R, G, B into B, G, R
        row[x * 3] = from[x * 3 + 2];
        row[x * 3 + 1] = from[x * 3 + 1];
        row[x * 3 + 2] = from[x * 3];
      }
    }
    ok = true;
  });
  return ok;
}

}  // namespace varnexa
