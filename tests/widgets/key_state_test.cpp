// Key states follow the presses and releases the window system delivers to
// the program's windows: any key, not only the modifiers, with the toggle
// bit of each press; leaving the application lets the keys go.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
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
using testing::widgetOf;

bool down(int32_t Key) { return (GetKeyState(Key) & 0x8000) != 0; }
bool toggled(int32_t Key) { return (GetKeyState(Key) & 1) != 0; }

TEST(KeyState, FollowsTheKeysTheWindowsReceive) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(40, 40, 200, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  form.Show();
  QWidget* widget = widgetOf(edit);
  processEventsUntil([&] { return widget->isVisible(); });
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
  // Only the key pressed is down.
  systemKeyState(widget, Qt::Key_A, true, Qt::NoModifier);
  EXPECT_TRUE(down('A'));
  EXPECT_FALSE(down('B'));
  EXPECT_FALSE(down(VK_ESCAPE));
  // Its release goes to another program: leaving the application lets go.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
  EXPECT_FALSE(down('A'));
  // Codes out of the table's range are up.
  EXPECT_EQ(GetKeyState(0), 0);
  EXPECT_EQ(GetKeyState(0x1FF), 0);
  EXPECT_EQ(GetKeyState(-5), 0);
}

}  // namespace
}  // namespace varnexa
