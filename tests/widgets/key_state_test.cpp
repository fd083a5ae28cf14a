// Key states follow the presses and releases the window system delivers to
// the program's windows: any key, not only the modifiers, with the toggle
// bit of each press; a release ends the press of the same physical key;
// where a release may never come (the application left, the focus moved,
// the window blocked by a modal one) the keys are let go.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include "foundation/system_info.h"
#include "platform/gui/keyboard.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "tests/support/window_system_input.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::systemKeyState;
using testing::systemWindowOf;
using testing::widgetOf;

bool down(int32_t Key) { return (GetKeyState(Key) & 0x8000) != 0; }
bool toggled(int32_t Key) { return (GetKeyState(Key) & 1) != 0; }

// A key event as the window system delivers it to Window, with the
// physical key's scan code.
void keyWithScanCode(QWindow* Window, QEvent::Type Type, int Key, Qt::KeyboardModifiers Modifiers, quint32 ScanCode,
                     bool AutoRepeat = false) {
  QKeyEvent event(Type, Key, Modifiers, ScanCode, 0, 0, QString(), AutoRepeat);
  QCoreApplication::sendEvent(Window, &event);
}

// Sends Type to the application (Window null) or to Window.
void send(QEvent::Type Type, QObject* To) {
  QEvent event(Type);
  QCoreApplication::sendEvent(To, &event);
}

TEST(KeyState, FollowsTheKeysTheWindowsReceive) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(40, 40, 200, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  QWidget* widget = widgetOf(edit);
  QWindow* window = systemWindowOf(widget);
  processEventsUntil([&] { return widget->isVisible() && QGuiApplication::focusWindow() == window; });
  edit->SetFocus();

  struct Case {
    int qtKey;
    int32_t vk;
  };
  for (const Case& c : {Case{Qt::Key_I, 'I'}, Case{Qt::Key_Escape, VK_ESCAPE}, Case{Qt::Key_F1, VK_F1}}) {
    SCOPED_TRACE(c.vk);
    const bool wasToggled = toggled(c.vk);
    EXPECT_FALSE(down(c.vk));
    systemKeyState(widget, c.qtKey, true, Qt::NoModifier);
    EXPECT_TRUE(down(c.vk));
    EXPECT_TRUE(VXIsKeyDown(c.vk));
    EXPECT_NE(toggled(c.vk), wasToggled);
    systemKeyState(widget, c.qtKey, false, Qt::NoModifier);
    EXPECT_FALSE(down(c.vk));
    EXPECT_NE(toggled(c.vk), wasToggled) << "the toggle stays until the next press";
    systemKeyState(widget, c.qtKey, true, Qt::NoModifier);
    systemKeyState(widget, c.qtKey, false, Qt::NoModifier);
    EXPECT_EQ(toggled(c.vk), wasToggled);
  }
  // Only the key pressed is down; held, it repeats and stays down.
  systemKeyState(widget, Qt::Key_A, true, Qt::NoModifier);
  EXPECT_TRUE(down('A'));
  EXPECT_FALSE(down('B'));
  EXPECT_FALSE(down(VK_ESCAPE));
  const bool aToggled = toggled('A');
  keyWithScanCode(window, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0, true);
  keyWithScanCode(window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 0, true);
  EXPECT_TRUE(down('A'));
  EXPECT_EQ(toggled('A'), aToggled) << "a repeat is not a press";
  // Its release goes to another program: leaving the application lets go.
  send(QEvent::ApplicationDeactivate, QCoreApplication::instance());
  EXPECT_FALSE(down('A'));

  // "1" pressed, Shift pressed, the same key let go: the toolkit names the
  // release "!", yet the key that went up is "1".
  keyWithScanCode(window, QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, 10);
  EXPECT_TRUE(down('1'));
  keyWithScanCode(window, QEvent::KeyRelease, Qt::Key_Exclam, Qt::ShiftModifier, 10);
  EXPECT_FALSE(down('1'));

  // A window blocked by a modal one never gets the release.
  systemKeyState(widget, Qt::Key_F2, true, Qt::NoModifier);
  EXPECT_TRUE(down(VK_F1 + 1));
  send(QEvent::WindowBlocked, window);
  EXPECT_FALSE(down(VK_F1 + 1));
  // Nor does a window that loses the focus to another.
  systemKeyState(widget, Qt::Key_F3, true, Qt::NoModifier);
  EXPECT_TRUE(down(VK_F1 + 2));
  TForm other(nullptr);
  other.SetBounds(300, 40, 150, 100);
  other.Show();
  QWindow* otherWindow = systemWindowOf(widgetOf(&other));
  otherWindow->requestActivate();
  ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == otherWindow; }));
  EXPECT_FALSE(down(VK_F1 + 2));
  // Codes out of the table's range are up.
  EXPECT_EQ(GetKeyState(0), 0);
  EXPECT_EQ(GetKeyState(0x1FF), 0);
  EXPECT_EQ(GetKeyState(-5), 0);
}

}  // namespace
}  // namespace varnexa
