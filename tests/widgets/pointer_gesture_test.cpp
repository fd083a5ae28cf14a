// Pen and touch on a control's window: tablet events as pointer messages
// with the pen's record, touch as gestures shaped by the window's gesture
// configuration, and the popup menu of the right mouse button.

#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
#include <QtGui/QTouchEvent>
#include <QtWidgets/QApplication>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/gui/pointer_input.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/menus.h"
#include "tests/support/qt_input_devices.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::sendTestTouch;
using testing::TestInputDevices;
using testing::widgetOf;

// One gesture message as the window read it.
struct GestureSeen {
  uint32_t id = 0;
  uint32_t flags = 0;
  POINTS location;
  uint64_t arguments = 0;
};

// Records the gesture and pointer messages that reach its window procedure, so a test can send Qt
// events to the widget and then compare the lists. Messages other than WM_GESTURE still go on to
// the base class, which keeps the control's normal behaviour, such as the popup menu, working.
class PointerProbe : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  std::vector<GestureSeen> gestures;
  std::vector<POINTER_PEN_INFO> pens;
  std::vector<uint32_t> pointerFlags;
  int32_t notifies = 0;
  int32_t contextMenus = 0;
  // Runs inside WM_GESTURENOTIFY, before the base class sees the message; may stay empty.
  std::function<void()> onNotify;

protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_GESTURENOTIFY) {
      ++notifies;
      if (onNotify) onNotify();
    } else if (Message.Msg == WM_GESTURE) {
      GESTUREINFO info;
      // The size must be filled in before the call: GetGestureInfo refuses a record of another
      // size.
      info.cbSize = sizeof(GESTUREINFO);
      auto handle = reinterpret_cast<HGESTUREINFO>(Message.LParam);
      EXPECT_TRUE(GetGestureInfo(handle, &info));
      EXPECT_EQ(info.dwID, uint32_t(Message.WParam));
      // The values are copied out because the handle is closed next and can't be read after that.
      gestures.push_back(GestureSeen{info.dwID, info.dwFlags, info.ptsLocation, info.ullArguments});
      // Closed here; the source's own close afterwards finds it gone.
      EXPECT_TRUE(CloseGestureInfoHandle(handle));
      // The base class is skipped, since the message's handle is already closed.
      return;
    } else if (Message.Msg == WM_POINTERUPDATE) {
      POINTER_PEN_INFO pen;
      // The low word of WParam is the pointer's id, the high word its flags. The call fails for a
      // finger, so touch adds to pointerFlags but not to pens; the two lists share indexes as long
      // as a test sends pen input alone.
      if (GetPointerPenInfo(LOWORD(uintptr_t(Message.WParam)), &pen)) pens.push_back(pen);
      pointerFlags.push_back(HIWORD(uintptr_t(Message.WParam)));
    } else if (Message.Msg == WM_CONTEXTMENU) {
      ++contextMenus;
    }
    TCustomControl::WndProc(Message);
  }
};

// Puts a probe on a shown form and sends touch and pen events straight to its widget. sendEvent
// delivers at once, so the probe's lists are filled when a call returns. The form owns the probe,
// which is why probe is a plain pointer.
struct PointerProbeOnForm {
  PointerProbeOnForm() {
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 320, 240);
    probe = new PointerProbe(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 10, 240, 180);
    form->Show();
    testing::processPending();
    widget = widgetOf(probe);
  }

  // Points are in the widget's own coordinates, and State applies to all of them.
  void touch(QEvent::Type Type, const std::vector<QPointF>& Points, QEventPoint::State State) {
    sendTestTouch(widget, devices.touch, Type, Points, State);
  }

  void tablet(QEvent::Type Type, QPointF At, double Pressure, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    // After the pressure come tilt x 20, tilt y -10, tangential pressure 0, rotation 30 and z 0;
    // the pen test expects these tilts and this rotation back.
    QTabletEvent e(Type, &penDevice, At, widget->mapToGlobal(At), Pressure, 20, -10, 0, 30, 0, Qt::NoModifier, Button,
                   Buttons);
    QApplication::sendEvent(widget, &e);
  }

  std::unique_ptr<TForm> form;
  PointerProbe* probe = nullptr;
  QWidget* widget = nullptr;
  TestInputDevices devices{7101};
  // Bound to a member of devices, so it has to stay declared after it.
  const QPointingDevice& penDevice = devices.pen;
};

// Covers the calls without any input: which handles, sizes and arguments are refused, and that a
// handle lives from openGestureInfo to its first close.
TEST(PlatformGestureRecords, HandlesAndConfigurationsAreChecked) {
  GESTUREINFO info;
  info.cbSize = sizeof(GESTUREINFO);
  EXPECT_FALSE(GetGestureInfo(nullptr, &info));
  GESTUREINFO source;
  source.dwID = GID_ZOOM;
  source.ullArguments = 77;
  const HGESTUREINFO h = detail::openGestureInfo(source);
  GESTUREINFO wrongSize;
  // Any size other than sizeof(GESTUREINFO) will do; the handle stays valid after the refusal and
  // is read below.
  wrongSize.cbSize = 12;
  EXPECT_FALSE(GetGestureInfo(h, &wrongSize));
  EXPECT_FALSE(GetGestureInfo(h, nullptr));
  ASSERT_TRUE(GetGestureInfo(h, &info));
  EXPECT_EQ(info.dwID, GID_ZOOM);
  EXPECT_EQ(info.ullArguments, 77u);
  EXPECT_TRUE(CloseGestureInfoHandle(h));
  // A second close reports failure instead of doing harm, which lets both the probe and the source
  // close the same handle.
  EXPECT_FALSE(CloseGestureInfoHandle(h));
  EXPECT_FALSE(GetGestureInfo(h, &info));

  PointerProbeOnForm f;
  // A valid configuration, so each refusal below comes from the one argument that is wrong.
  const GESTURECONFIG zoomOnly{GID_ZOOM, GC_ZOOM, 0};
  EXPECT_FALSE(SetGestureConfig(f.probe->Handle(), 0, 1, &zoomOnly, 4)) << "record size";
  EXPECT_FALSE(SetGestureConfig(f.probe->Handle(), 1, 1, &zoomOnly, sizeof(GESTURECONFIG))) << "reserved";
  EXPECT_FALSE(SetGestureConfig(f.probe->Handle(), 0, 1, nullptr, sizeof(GESTURECONFIG)));
  EXPECT_FALSE(SetGestureConfig(nullptr, 0, 1, &zoomOnly, sizeof(GESTURECONFIG)));
  EXPECT_TRUE(UnregisterTouchWindow(f.probe->Handle()));
  EXPECT_TRUE(GestureFunctionsPresent()) << "the widget half is the gesture source";
  // The rotation argument turns back into the angle it was made of.
  for (double a : {0.0, 1.0, -2.5, 6.0}) EXPECT_NEAR(GID_ROTATE_ANGLE_FROM_ARGUMENT(GID_ROTATE_ANGLE_TO_ARGUMENT(a)), a, 2e-4);
}

TEST(PlatformGestures, TwoFingersMakeTheConfiguredGestures) {
  PointerProbeOnForm f;
  // Configured in reply to the notification, as a window does.
  f.probe->onNotify = [&] {
    const GESTURECONFIG configs[] = {{GID_ZOOM, GC_ZOOM, 0}, {GID_ROTATE, GC_ROTATE, 0}};
    EXPECT_TRUE(SetGestureConfig(f.probe->Handle(), 0, 2, configs, sizeof(GESTURECONFIG)));
  };
  const QPointF c(120, 90);
  const double turn = 30 * std::numbers::pi / 180;
  // Half the distance between the fingers after the move: length 60, turned by 30 degrees. y grows
  // downwards on the screen, so the minus sign makes the turn counter-clockwise.
  const QPointF d(60 * std::cos(turn), -60 * std::sin(turn));
  // The fingers start 100 apart around c and end 120 apart around the same c, so the zoom and the
  // turn change while the centre stays.
  f.touch(QEvent::TouchBegin, {c - QPointF(50, 0), c + QPointF(50, 0)}, QEventPoint::Pressed);
  f.touch(QEvent::TouchUpdate, {c - d, c + d}, QEventPoint::Updated);
  f.touch(QEvent::TouchEnd, {c - d, c + d}, QEventPoint::Released);
  EXPECT_EQ(f.probe->notifies, 1);
  std::vector<uint32_t> ids;
  for (const GestureSeen& g : f.probe->gestures) ids.push_back(g.id);
  // No pan: it was not configured.
  const std::vector<uint32_t> expected{GID_BEGIN, GID_ZOOM, GID_ROTATE, GID_ZOOM, GID_ROTATE,
                                       GID_ZOOM,  GID_ROTATE, GID_END};
  // Zoom and rotate come as a pair for the touch's begin, its move and its end, framed by
  // GID_BEGIN and GID_END. The indexes below rely on this order, hence the ASSERT.
  ASSERT_EQ(ids, expected);
  const auto& g = f.probe->gestures;
  EXPECT_EQ(g[1].flags, GF_BEGIN);
  // The zoom argument is the distance between the fingers in pixels: 100 at the start, 120 after
  // the move.
  EXPECT_EQ(g[1].arguments, 100u);
  EXPECT_EQ(g[3].flags, 0u);
  EXPECT_EQ(g[3].arguments, 120u);
  EXPECT_NEAR(GID_ROTATE_ANGLE_FROM_ARGUMENT(g[4].arguments), turn, 1e-3) << "counter-clockwise is positive";
  EXPECT_EQ(g[5].flags, GF_END);
  const QPoint centre = f.widget->mapToGlobal(c.toPoint());
  // The location is the midpoint of the two fingers in screen coordinates.
  EXPECT_EQ(g[3].location.x, centre.x());
  EXPECT_EQ(g[3].location.y, centre.y());
}

TEST(PlatformGestures, OneFingerPansOnlyAlongTheWantedDirection) {
  PointerProbeOnForm f;
  // Vertical panning with one finger is asked for and horizontal is not.
  const GESTURECONFIG pan{GID_PAN, GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY, 0};
  ASSERT_TRUE(SetGestureConfig(f.probe->Handle(), 0, 1, &pan, sizeof(GESTURECONFIG)));
  f.touch(QEvent::TouchBegin, {QPointF(50, 50)}, QEventPoint::Pressed);
  f.touch(QEvent::TouchUpdate, {QPointF(80, 70)}, QEventPoint::Updated);
  f.touch(QEvent::TouchUpdate, {QPointF(110, 70)}, QEventPoint::Updated);
  f.touch(QEvent::TouchEnd, {QPointF(110, 70)}, QEventPoint::Released);
  const auto& g = f.probe->gestures;
  ASSERT_EQ(g.size(), 5u);  // begin, pan begin, one move (the second is sideways only), pan end, end
  const QPoint start = f.widget->mapToGlobal(QPoint(50, 50));
  EXPECT_EQ(g[1].id, GID_PAN);
  // The finger went from (50, 50) to (80, 70): the 20 down are reported, the 30 sideways are
  // dropped, so x is still the starting one.
  EXPECT_EQ(g[2].location.x, start.x());
  EXPECT_EQ(g[2].location.y, start.y() + 20);
  EXPECT_EQ(g[4].id, GID_END);
  // Touch points are pointers, but no pen.
  EXPECT_TRUE(f.probe->pens.empty());
  EXPECT_FALSE(f.probe->pointerFlags.empty());
}

// Press, move and release each arrive as a WM_POINTERUPDATE with a pen record, so index 0 is the
// press, 1 the move and 2 the release in both lists.
TEST(PlatformPen, TabletEventsArePointerMessagesWithThePensRecord) {
  PointerProbeOnForm f;
  f.tablet(QEvent::TabletPress, QPointF(30, 40), 0.5, Qt::LeftButton, Qt::LeftButton);
  f.tablet(QEvent::TabletMove, QPointF(35, 40), 0.75, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
  f.tablet(QEvent::TabletRelease, QPointF(35, 40), 0, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(f.probe->pens.size(), 3u);
  const auto& p = f.probe->pens;
  // Qt's pressure of 0 to 1 is scaled by 1024: 0.5 gives 512 and 0.75 gives 768.
  EXPECT_EQ(p[0].pressure, 512u);
  EXPECT_EQ(p[1].pressure, 768u);
  EXPECT_EQ(p[0].tiltX, 20);
  EXPECT_EQ(p[0].tiltY, -10);
  EXPECT_EQ(p[0].rotation, 30u);
  const QPoint at = f.widget->mapToGlobal(QPoint(30, 40));
  EXPECT_EQ(p[0].pointerInfo.ptPixelLocation.X, at.x());
  EXPECT_EQ(p[0].pointerInfo.ptPixelLocation.Y, at.y());
  const auto& flags = f.probe->pointerFlags;
  // Masked and compared with the whole set, so all three flags must be there, not just one of
  // them.
  EXPECT_EQ(flags[0] & (POINTER_FLAG_INCONTACT | POINTER_FLAG_INRANGE | POINTER_FLAG_FIRSTBUTTON),
            POINTER_FLAG_INCONTACT | POINTER_FLAG_INRANGE | POINTER_FLAG_FIRSTBUTTON);
  EXPECT_NE(flags[1] & POINTER_FLAG_SECONDBUTTON, 0u);
  EXPECT_EQ(flags[2] & POINTER_FLAG_INCONTACT, 0u);
  // A lifted pen has left the surface but is still in range.
  EXPECT_NE(flags[2] & POINTER_FLAG_INRANGE, 0u);
}

TEST(PlatformPopupMenu, RightClickAsksForTheMenuAndShowsTheControlsOwn) {
  PointerProbeOnForm f;
  std::vector<TPopupMenu*> shown;
  // The hook notes which menu was asked for. It is static, so it is shared by all popup menus.
  TPopupMenu::SetPopupHook([&](TPopupMenu* Menu, int32_t, int32_t) { shown.push_back(Menu); });
  struct ResetPopupHook {
    // Runs on every way out, a failed ASSERT included; otherwise the hook would keep a reference
    // to the dead local list.
    ~ResetPopupHook() { TPopupMenu::SetPopupHook(nullptr); }
  } reset;
  auto rightClick = [&] {
    const QPointF local(20, 20);
    QMouseEvent down(QEvent::MouseButtonPress, local, f.widget->mapToGlobal(local), Qt::RightButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(f.widget, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, f.widget->mapToGlobal(local), Qt::RightButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(f.widget, &up);
  };
  rightClick();
  EXPECT_EQ(f.probe->contextMenus, 1);
  // The message came, but the control has no menu yet.
  EXPECT_TRUE(shown.empty());
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  f.probe->SetPopupMenu(menu.get());
  TPoint seenAt{-1, -1};
  f.probe->OnContextPopup = [&](TObject*, TPoint MousePos, bool&) { seenAt = MousePos; };
  rightClick();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], menu.get());
  EXPECT_EQ(menu->PopupComponent(), f.probe);
  // The handler gets the position in the control's client coordinates, the same (20, 20) that was
  // clicked.
  EXPECT_EQ(seenAt.X, 20);
  EXPECT_EQ(seenAt.Y, 20);
  // A handler that sets Handled keeps the menu away.
  f.probe->OnContextPopup = [](TObject*, TPoint, bool& Handled) { Handled = true; };
  rightClick();
  EXPECT_EQ(shown.size(), 1u);
  // A freed menu is no longer the control's.
  menu.reset();
  EXPECT_EQ(f.probe->PopupMenu(), nullptr);
}

TEST(PlatformPopupMenu, ShowsWithoutBlockingAndRunsTheChosenItem) {
  Application()->Initialize();
  TPopupMenu menu(nullptr);
  int clicks = 0;
  auto item = std::make_unique<TMenuItem>(nullptr);
  item->SetCaption("First");
  item->OnClick = [&](TObject*) { ++clicks; };
  // Kept because the unique_ptr is empty once the item has moved into the menu.
  TMenuItem* first = item.get();
  menu.Items()->Add(std::move(item));
  auto line = std::make_unique<TMenuItem>(nullptr);
  line->SetCaption("-");
  menu.Items()->Add(std::move(line));
  // The caption "-" makes an item a separator line.
  EXPECT_TRUE(menu.Items()->Items(1)->IsLine());
  // An index past the last item gives null.
  EXPECT_EQ(menu.Items()->Items(2), nullptr);
  EXPECT_EQ(first->Parent(), menu.Items());
  menu.Popup(100, 100);
  EXPECT_TRUE(menu.Showing());
  // Called directly, without a mouse event, while the menu is still open; reaching this line at
  // all shows that Popup returned.
  first->Click();
  EXPECT_EQ(clicks, 1);
  menu.CloseMenu();
  // Pending events are handled before Showing is read again.
  testing::processPending();
  EXPECT_FALSE(menu.Showing());
}

}  // namespace
}  // namespace varnexa
