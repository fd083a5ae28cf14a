// Screen facts and system metrics from the running Qt application, with
// fixed answers when there is none.

#include <QtCore/QByteArray>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gui/gui_app_p.h"
#include "platform/gui/gdi_objects_p.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/gui/system_metrics.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

namespace {

using detail::guiApp;

// A missing application and a missing screen both come out as nullptr, so callers need a single
// check before they fall back.
QScreen* primaryScreen() {
  QGuiApplication* app = guiApp();
  return app ? QGuiApplication::primaryScreen() : nullptr;
}

// The widget style's width while the widget half runs the application,
// else the classic one.
int32_t scrollBarExtent() {
  if (const auto extent = widgetHalfHooks().ScrollBarExtent) {
    const int32_t value = extent();
    // A hook that answers 0 has no style width to give, so the fixed width serves then too, not
    // just when no hook is installed.
    if (value > 0) return value;
  }
  return 17;
}

// SSH_CLIENT is consulted only when SSH_CONNECTION is unset or empty. Just the first ten
// characters of DISPLAY are compared, so "localhost:10.0" counts, while ":0" does not even inside
// an SSH session.
bool forwardedOverSsh() {
  const char* ssh = std::getenv("SSH_CONNECTION");
  if (!ssh || !*ssh) ssh = std::getenv("SSH_CLIENT");
  const char* display = std::getenv("DISPLAY");
  return ssh && *ssh && display && std::strncmp(display, "localhost:", 10) == 0;
}

}  // namespace

namespace detail {

ScreenFacts currentScreenFacts() {
  ScreenFacts facts;
  QScreen* screen = primaryScreen();
  // Without a screen the facts keep what a new ScreenFacts starts with. Further down, an unusable
  // size, resolution or depth reading leaves its field at that value as well.
  if (!screen) return facts;
  const QRect g = screen->geometry();
  if (g.width() > 0 && g.height() > 0) {
    facts.width = g.width();
    facts.height = g.height();
  }
  const long dpi = std::lround(screen->logicalDotsPerInch());
  // A zero or absurd resolution is not stored, because the millimetre fallback below divides by
  // pixelsPerInch.
  if (dpi > 0 && dpi < 10000) facts.pixelsPerInch = int32_t(dpi);
  if (screen->depth() > 0) facts.bitsPerPixel = screen->depth();
  const QSizeF mm = screen->physicalSize();
  // A screen without a physical width gets one worked out from pixels and resolution, so both must
  // be settled before this step: 1920 pixels at 96 per inch give 1920 * 25.4 / 96 = 508 mm.
  facts.widthMillimetres = mm.width() > 0 ? int32_t(std::lround(mm.width()))
                                          : int32_t(std::lround(facts.width * 25.4 / facts.pixelsPerInch));
  // Height is decided apart from width, so one can be measured and the other computed. 1080 pixels
  // at 96 per inch give 285.75, rounded to 286.
  facts.heightMillimetres = mm.height() > 0 ? int32_t(std::lround(mm.height()))
                                            : int32_t(std::lround(facts.height * 25.4 / facts.pixelsPerInch));
  return facts;
}

}  // namespace detail

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

// The handle is looked up again on each call and nothing is cached in the object; a failed lookup
// gives a default TRect.
TRect TMonitor::BoundsRect() const {
  TMonitorInfo info;
  return GetMonitorInfo(fHandle, info) ? info.rcMonitor : TRect{};
}

TRect TMonitor::WorkareaRect() const {
  TMonitorInfo info;
  return GetMonitorInfo(fHandle, info) ? info.rcWork : TRect{};
}

bool TMonitor::Primary() const {
  TMonitorInfo info;
  return GetMonitorInfo(fHandle, info) && (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

int32_t TMonitor::PixelsPerInch() const { return monitorPixelsPerInch(fHandle); }

// Compares the listed handles, in order, with the current ones and rebuilds only on a difference,
// so TMonitor pointers handed out earlier survive a refresh that finds nothing changed. A mere
// change of order counts as a difference and destroys the old objects.
void TScreen::refreshMonitors() {
  const int32_t count = varnexa::monitorCount();
  bool same = int32_t(fMonitors.size()) == count;
  // Testing same first also guards the index: when the counts differ the body does not run, so
  // fMonitors is not read past its end.
  for (int32_t i = 0; same && i < count; ++i) same = fMonitors[size_t(i)]->Handle() == monitorAt(i);
  if (same) return;
  fMonitors.clear();
  for (int32_t i = 0; i < count; ++i) fMonitors.push_back(std::make_unique<TMonitor>(monitorAt(i), i));
}

TMonitor* TScreen::monitorOf(HMONITOR Handle) {
  refreshMonitors();
  for (const auto& m : fMonitors)
    if (m->Handle() == Handle) return m.get();
  return nullptr;
}

int32_t TScreen::MonitorCount() {
  refreshMonitors();
  return int32_t(fMonitors.size());
}

// The index is checked after the refresh, which may have shortened the list. The list keeps
// ownership of the object returned.
TMonitor* TScreen::Monitors(int32_t Index) {
  refreshMonitors();
  return Index >= 0 && Index < int32_t(fMonitors.size()) ? fMonitors[size_t(Index)].get() : nullptr;
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd) {
  return monitorOf(varnexa::MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromPoint(TPoint Point) {
  return monitorOf(varnexa::MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST));
}

TComponent* TScreen::ActiveForm() const {
  const auto hook = widgetHalfHooks().ActiveForm;
  return hook ? hook() : nullptr;
}

int32_t TScreen::FormCount() const {
  const auto hook = widgetHalfHooks().FormCount;
  return hook ? hook() : 0;
}

// The range check goes through FormCount, so with FormAt installed but no FormCount hook the count
// is 0 and each index gives nullptr.
TComponent* TScreen::Forms(int32_t Index) const {
  const auto hook = widgetHalfHooks().FormAt;
  return hook && Index >= 0 && Index < FormCount() ? hook(Index) : nullptr;
}

// The font object is made once and brought up to date on each call, so the pointer stays the same
// while its name and size follow the desktop's.
TFont* TScreen::IconFont() {
  if (!fIconFont) fIconFont = std::make_unique<TFont>();
  std::string name = "Sans";
  int32_t points = 9;
  if (guiApp()) {
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!general.family().isEmpty()) name = general.family().toStdString();
    // Qt reports a point size of -1 for a font whose size was set in pixels; the 9 points then
    // stand.
    if (general.pointSize() > 0) points = general.pointSize();
  }
  if (fIconFont->Name() != name) fIconFont->SetName(name);
  if (fIconFont->Size() != points) fIconFont->SetSize(points);
  return fIconFont.get();
}

// Each of these four gathers the facts afresh, so a change of the primary screen shows at the next
// call.
int32_t TScreen::Width() const { return detail::currentScreenFacts().width; }
int32_t TScreen::Height() const { return detail::currentScreenFacts().height; }
int32_t TScreen::PixelsPerInch() const { return detail::currentScreenFacts().pixelsPerInch; }
int32_t TScreen::ColorDepth() const { return detail::currentScreenFacts().bitsPerPixel; }

int32_t TScreen::Rotation() const {
  if (!GuiApplicationRunning()) return 0;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  const int angle = screen->angleBetween(screen->nativeOrientation(), screen->orientation());
  // The C++ remainder keeps the sign of its left operand, so -90 stays -90 and adding 360 makes it
  // 270. The second remainder brings 90 + 360 = 450 back to 90.
  return ((angle % 360) + 360) % 360;
}

TScreen* Screen() {
  // Lives as long as the process: code running at exit may still ask.
  static TScreen* screen = new TScreen(nullptr);
  return screen;
}

int32_t GetSystemMetrics(int32_t Index) {
  switch (Index) {
    case SM_CXSCREEN: return Screen()->Width();
    case SM_CYSCREEN: return Screen()->Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return scrollBarExtent();
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_SWAPBUTTON: return 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
      QScreen* s = primaryScreen();
      // Without a screen the virtual desktop is taken to be the single default screen, so the
      // answers agree with SM_CXSCREEN and SM_CYSCREEN.
      if (!s) return Index == SM_CXVIRTUALSCREEN ? Screen()->Width() : Screen()->Height();
      const QRect v = s->virtualGeometry();
      return Index == SM_CXVIRTUALSCREEN ? v.width() : v.height();
    }
    // Without an application one monitor is reported, in step with the single default screen that
    // the size metrics describe.
    case SM_CMONITORS: return guiApp() ? int32_t(QGuiApplication::screens().size()) : 1;
    case SM_REMOTESESSION: return forwardedOverSsh() ? 1 : 0;
    default: return 0;
  }
}

bool GuiApplicationRunning() { return guiApp() != nullptr; }

}  // namespace varnexa
