// The widget half serves the screen capture's window calls: the windows a
// capture can name are the controls' toolkit widgets.

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/screen_capture.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

namespace {

QWidget* windowCaptureWidgetOf(HWND Window) {
  if (!IsWindow(Window)) return nullptr;
  auto* window = dynamic_cast<detail::ControlWindow*>(Window);
  return window != nullptr ? window->widget() : nullptr;
}

TRect toRect(const QRect& R) { return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()}; }

// The client area leaves out the window's shown scroll bars.
QRect clientOnDesktop(const QWidget* W) {
  QSize size = W->size();
  if (const auto* window = dynamic_cast<const detail::ControlWindow*>(W)) {
    const TRect client = window->WindowClientRect();
    size = QSize(client.Width(), client.Height());
  }
  return QRect(W->mapToGlobal(QPoint(0, 0)), size);
}

QRect outerOnDesktop(const QWidget* W) { return W->isWindow() ? W->frameGeometry() : clientOnDesktop(W); }

HWND foregroundWindow() {
  auto* active = QApplication::activeWindow();
  auto* window = dynamic_cast<detail::ControlWindow*>(active);
  return window != nullptr ? static_cast<HWND>(window) : nullptr;
}

bool windowRect(HWND Window, TRect& Rect) {
  const QWidget* w = windowCaptureWidgetOf(Window);
  if (w == nullptr) return false;
  Rect = toRect(outerOnDesktop(w));
  return true;
}

bool clientRect(HWND Window, TRect& Rect) {
  const QWidget* w = windowCaptureWidgetOf(Window);
  if (w == nullptr) return false;
  Rect = toRect(clientOnDesktop(w));
  return true;
}

bool isMaximized(HWND Window) {
  const QWidget* w = windowCaptureWidgetOf(Window);
  return w != nullptr && w->isWindow() && w->isMaximized();
}

bool frameSize(HWND Window, int32_t& BorderWidth, int32_t& BorderHeight) {
  const QWidget* w = windowCaptureWidgetOf(Window);
  if (w == nullptr) return false;
  const QRect outer = outerOnDesktop(w);
  const QRect client = clientOnDesktop(w);
  BorderWidth = std::max(0, client.left() - outer.left());
  BorderHeight = std::max(0, outer.bottom() - client.bottom());
  return true;
}

// The widget renders itself; the window manager's frame is not ours to
// paint, so an outer capture of a framed window keeps it black around the
// client area.
bool paintWindow(HWND Window, bool ClientOnly, TBitmap& Dest) {
  QWidget* w = windowCaptureWidgetOf(Window);
  if (w == nullptr || Dest.PixelFormat() != pf24bit) return false;
  const QRect outer = outerOnDesktop(w);
  const QRect client = clientOnDesktop(w);
  const QRect area = ClientOnly ? client : outer;
  if (Dest.Width() != area.width() || Dest.Height() != area.height()) return false;
  QImage image(area.size(), QImage::Format_RGB888);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    painter.drawPixmap(client.topLeft() - area.topLeft(), w->grab());
  }
  for (int32_t y = 0; y < area.height(); ++y) {
    const uchar* from = image.constScanLine(y);
    auto* to = static_cast<uint8_t*>(Dest.ScanLine(y));
    for (int32_t x = 0; x < area.width(); ++x) {
      // The bitmap's 24-bit rows are blue, green, red.
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return true;
}

}  // namespace

namespace detail {

void installWindowCapture() {
  WindowCaptureHooks hooks;
  hooks.ForegroundWindow = foregroundWindow;
  hooks.WindowRect = windowRect;
  hooks.ClientRect = clientRect;
  hooks.IsMaximized = isMaximized;
  hooks.FrameSize = frameSize;
  hooks.PaintWindow = paintWindow;
  installWindowCaptureHooks(hooks);
}

}  // namespace detail

}  // namespace varnexa
