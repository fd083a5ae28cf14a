// Key states. The modifier keys and mouse buttons come from the toolkit; the
// other keys from the presses and releases delivered to the application's
// windows, as a thread's key state follows the messages it receives. Where a
// release may never be delivered every key is let go: when the application
// is left (the release goes to another program), when the focus moves to
// another window, or a window is blocked by a modal one (the toolkit drops
// key events for it). A key wrongly up is the safe mistake. The toggle bit
// counts the presses seen since the watch began.

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>

#include <array>
#include <atomic>
#include <unordered_map>

#include "platform/gui/gui_app_p.h"
#include "platform/gui/key_state_p.h"
#include "platform/gui/keyboard.h"

namespace varnexa {

namespace {

constexpr uint8_t kKeyDown = 0x80;
constexpr uint8_t kKeyToggled = 0x01;

// Read from any thread (GetAsyncKeyState), written by the main thread.
std::array<std::atomic<uint8_t>, 256>& keyStates() {
  static std::array<std::atomic<uint8_t>, 256> states{};
  return states;
}

class KeyStateWatch : public QObject {
public:
  explicit KeyStateWatch(QGuiApplication* App) : QObject(App) {
    QObject::connect(App, &QGuiApplication::focusWindowChanged, this, [this] { letAllGo(); });
  }
  ~KeyStateWatch() override { letAllGo(); }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // The window gets the event first, then its focused widget: the
        // window's delivery alone counts, so a press toggles once.
        if (Watched->isWindowType()) note(static_cast<QKeyEvent*>(Event));
        break;
      case QEvent::WindowBlocked:
        if (Watched->isWindowType()) letAllGo();
        break;
      case QEvent::ApplicationDeactivate: letAllGo(); break;
      default: break;
    }
    return false;
  }

private:
  void letAllGo() {
    for (std::atomic<uint8_t>& state : keyStates()) state.fetch_and(uint8_t(~kKeyDown));
    fPressedKeys.clear();
  }

  void note(const QKeyEvent* Event) {
    // The toolkit's key follows the modifiers held at the moment: "1"
    // pressed is "!" released once Shift came in between. The physical key
    // (its scan code, where the window system gives one) tells which press
    // a release ends.
    const quint32 scanCode = Event->nativeScanCode();
    uint16_t vk = detail::virtualKeyOf(Event->key());
    if (Event->type() == QEvent::KeyRelease && scanCode != 0 && !Event->isAutoRepeat()) {
      const auto pressed = fPressedKeys.find(scanCode);
      if (pressed != fPressedKeys.end()) {
        vk = pressed->second;
        fPressedKeys.erase(pressed);
      }
    }
    if (vk == 0 || vk > 0xFF) return;
    std::atomic<uint8_t>& state = keyStates()[vk];
    if (Event->type() == QEvent::KeyRelease) {
      if (!Event->isAutoRepeat()) state.fetch_and(uint8_t(~kKeyDown));
      return;
    }
    if (scanCode != 0) fPressedKeys[scanCode] = vk;
    if (Event->isAutoRepeat()) {
      state.fetch_or(kKeyDown);
      return;
    }
    uint8_t old = state.load();
    while (!state.compare_exchange_weak(old, uint8_t((old ^ kKeyToggled) | kKeyDown))) {
    }
  }

  // The code each physical key still held was pressed as (main thread).
  std::unordered_map<quint32, uint16_t> fPressedKeys;
};

std::atomic<bool>& watching() {
  static std::atomic<bool> on{false};
  return on;
}

}  // namespace

namespace detail {

uint16_t virtualKeyOf(int Key) noexcept {
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return uint16_t('A' + (Key - Qt::Key_A));
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t('0' + (Key - Qt::Key_0));
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return uint16_t(VK_F1 + (Key - Qt::Key_F1));
  switch (Key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Period: return 0xBE;
    default: return 0;
  }
}

void watchKeyStates() {
  QGuiApplication* app = guiApp();
  if (app == nullptr || QThread::currentThread() != app->thread() || watching().exchange(true)) return;
  // A child of the application: it goes with it (letting the keys go), and
  // a later application gets a watch of its own.
  auto* watch = new KeyStateWatch(app);
  app->installEventFilter(watch);
  QObject::connect(watch, &QObject::destroyed, [] { watching() = false; });
}

}  // namespace detail

int16_t GetKeyState(int32_t VirtKey) {
  if (!detail::guiApp()) return 0;
  detail::watchKeyStates();
  constexpr int16_t kDown = int16_t(0x8000);
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  switch (VirtKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: return mods.testFlag(Qt::ShiftModifier) ? kDown : 0;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return mods.testFlag(Qt::ControlModifier) ? kDown : 0;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return mods.testFlag(Qt::AltModifier) ? kDown : 0;
    case VK_LBUTTON: return buttons.testFlag(Qt::LeftButton) ? kDown : 0;
    case VK_RBUTTON: return buttons.testFlag(Qt::RightButton) ? kDown : 0;
    case VK_MBUTTON: return buttons.testFlag(Qt::MiddleButton) ? kDown : 0;
    default: break;
  }
  if (VirtKey <= 0 || VirtKey > 0xFF) return 0;
  const uint8_t state = keyStates()[size_t(VirtKey)].load();
  return int16_t(((state & kKeyDown) != 0 ? kDown : 0) | (state & kKeyToggled));
}

int16_t GetAsyncKeyState(int32_t VirtKey) { return GetKeyState(VirtKey); }

}  // namespace varnexa
