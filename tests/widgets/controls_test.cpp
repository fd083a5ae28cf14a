// Controls over the real toolkit widgets: bounds and parenting, painting
// through the back buffer, posted messages, stale window handles.

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::widgetOf;

TEST(Controls, BoundsParentingAndAlignment) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(100, 80, 400, 300);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 20, 150, 100);
  auto* label = new TLabel(&form);
  label->SetParent(panel);
  // An auto-sizing label would take its size from its caption, so this goes off before the bounds
  // are set; the width of 40 is checked below.
  label->SetAutoSize(false);
  label->SetBounds(5, 6, 40, 12);

  EXPECT_EQ(panel->Parent(), &form);
  ASSERT_EQ(form.ControlCount(), 1);
  EXPECT_EQ(form.Controls(0), panel);
  EXPECT_EQ(form.Controls(1), nullptr);
  // Rect takes edges and Bounds takes a size: left 10 plus width 150 gives right 160, top 20 plus
  // height 100 gives bottom 120.
  EXPECT_EQ(panel->BoundsRect(), Rect(10, 20, 160, 120));
  EXPECT_EQ(panel->ClientRect(), Rect(0, 0, 150, 100));
  EXPECT_EQ(label->ClientWidth(), 40);

  // A window call on the hidden form reaches its bounds at once.
  ASSERT_TRUE(SetWindowPos(form.Handle(), nullptr, 90, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  // SWP_NOSIZE makes the call ignore its zero width and height, so 400 by 300 stays while the
  // position moves.
  EXPECT_EQ(form.BoundsRect(), Bounds(90, 70, 400, 300));
  form.SetBounds(100, 80, 400, 300);

  form.Show();
  processEventsUntil([&] { return widgetOf(&form)->isVisible(); });
  // The chain of client origins: the panel's window and the label inside it.
  const TPoint formOrigin = form.ClientToScreen(TPoint{0, 0});
  EXPECT_EQ(panel->ClientToScreen(TPoint{5, 5}), (TPoint{formOrigin.X + 15, formOrigin.Y + 25}));
  // Each parent adds its offset: 1 + 5 + 10 = 16 across and 2 + 6 + 20 = 28 down from the form's
  // client origin.
  EXPECT_EQ(label->ClientToScreen(TPoint{1, 2}), (TPoint{formOrigin.X + 16, formOrigin.Y + 28}));
  EXPECT_EQ(label->ScreenToClient(label->ClientToScreen(TPoint{3, 4})), (TPoint{3, 4}));
  TPoint p{5, 5};
  ASSERT_TRUE(ClientToScreen(panel->Handle(), p));
  EXPECT_EQ(p, panel->ClientToScreen(TPoint{5, 5}));
  TRect r;
  ASSERT_TRUE(GetWindowRect(panel->Handle(), r));
  EXPECT_EQ(r, Bounds(formOrigin.X + 10, formOrigin.Y + 20, 150, 100));
  EXPECT_EQ(GetParent(panel->Handle()), form.Handle());
  EXPECT_EQ(windowControlOf(panel->Handle()), panel);

  // Window calls reach the control's bounds.
  ASSERT_TRUE(MoveWindow(panel->Handle(), 30, 40, 120, 90, true));
  EXPECT_EQ(panel->BoundsRect(), Bounds(30, 40, 120, 90));

  // Aligned children share the client area: top strip first, the rest to the
  // client-aligned one, following a resize of the form.
  auto* top = new TPanel(&form);
  top->SetParent(&form);
  // The strip keeps the height it was given; alignment replaces only its position and width.
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* rest = new TPanel(&form);
  rest->SetParent(&form);
  rest->SetAlign(alClient);
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, form.ClientWidth(), 30));
  EXPECT_EQ(rest->BoundsRect(), Bounds(0, 30, form.ClientWidth(), form.ClientHeight() - 30));
  form.SetClientSize(300, 200);
  processEventsUntil([&] { return form.ClientWidth() == 300; });
  // The strip still takes 30 of the new height of 200, leaving 170.
  EXPECT_EQ(rest->BoundsRect(), Bounds(0, 30, 300, 170));

  // A child moved to another parent; freeing a parent first leaves the
  // children of another owner without a parent, not dangling.
  label->SetParent(&form);
  EXPECT_EQ(panel->ControlCount(), 0);
  // The button is owned by holder and merely parented by the inner form, so the form's end must
  // detach it and not free it.
  auto holder = std::make_unique<TComponent>(nullptr);
  auto* orphan = new TButton(holder.get());
  {
    TForm other(nullptr);
    orphan->SetParent(&other);
    // Without a window made first, the check that the handle is gone would pass on a button that
    // had none to lose.
    orphan->HandleNeeded();
  }
  EXPECT_EQ(orphan->Parent(), nullptr);
  EXPECT_FALSE(orphan->HandleAllocated());
}

// Paints a red square and a text, and counts its paints.
class PaintProbe : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  int paints = 0;
  // Messages from WM_USER up, in order of arrival; lower window messages are left out so that
  // tests can compare exact lists.
  std::vector<uint32_t> messages;

protected:
  // Only the top left 10 by 10 pixels are filled, so the rest shows whether the background was
  // drawn.
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
  void WndProc(TMessage& Message) override {
    if (Message.Msg >= WM_USER) messages.push_back(Message.Msg);
    TCustomControl::WndProc(Message);
  }
};

TEST(Controls, PaintReachesCanvasBackBufferAndScreen) {
  Application()->Initialize();
  TForm form(nullptr);
  // Form, control and square get three different colours, so each pixel read later tells which of
  // them drew it.
  form.SetColor(clWhite);
  form.SetBounds(50, 50, 200, 150);
  auto* probe = new PaintProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(20, 30, 40, 30);
  probe->SetColor(clBlue);
  form.Show();
  // Showing may leave the paint to the event loop, so the test waits for the first one.
  processEventsUntil([&] { return probe->paints > 0; });
  ASSERT_GT(probe->paints, 0);
  const int before = probe->paints;
  probe->Repaint();
  // No events are processed in between: Repaint has to paint before it returns.
  EXPECT_GT(probe->paints, before);

  // The canvas drew on the back buffer a window context sees.
  HDC dc = GetDC(probe->Handle());
  ASSERT_NE(dc, nullptr);
  // COLORREF keeps red in the low byte, so red reads as 0x0000FF and blue as 0xFF0000.
  EXPECT_EQ(GetPixel(dc, 5, 5), COLORREF(0x0000FF));
  EXPECT_EQ(GetPixel(dc, 20, 20), COLORREF(0xFF0000)) << "the background in the control's colour";
  // Drawing through the context reaches the same pixels.
  HBRUSH green = CreateSolidBrush(0x00FF00);
  // Clear of the red square and of the points read for the background, so the earlier and later
  // checks keep their colours.
  const TRect square = Rect(30, 20, 35, 25);
  FillRect(dc, &square, green);
  DeleteObject(green);
  EXPECT_EQ(GetPixel(dc, 32, 22), COLORREF(0x00FF00));
  EXPECT_EQ(ReleaseDC(probe->Handle(), dc), 1);

  // What the toolkit shows is the back buffer.
  const QImage shown = widgetOf(&form)->grab().toImage();
  // The grab is of the whole form, so the control's offset of 20, 30 is added to its own pixel
  // coordinates.
  EXPECT_EQ(shown.pixelColor(20 + 5, 30 + 5), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(20 + 25, 30 + 25), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(5, 5), QColor(255, 255, 255));
}

TEST(Controls, PostedMessagesArriveInOrderFromAnyThread) {
  Application()->Initialize();
  TForm form(nullptr);
  auto* probe = new PaintProbe(&form);
  probe->SetParent(&form);
  // The form is never shown; asking for the handle is enough to have a window that takes messages.
  HWND wnd = probe->Handle();
  for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(PostMessage(wnd, WM_USER + i, i, 0));
  EXPECT_TRUE(probe->messages.empty()) << "posting does not deliver at once";
  std::thread worker([wnd] {
    for (uint32_t i = 0; i < 20; ++i) EXPECT_TRUE(PostMessage(wnd, WM_APP + i, 0, 0));
  });
  // Posting does not wait for the receiver, so the worker can finish before any event is
  // processed, and its twenty messages stand behind the first twenty.
  worker.join();
  processEventsUntil([&] { return probe->messages.size() >= 40; });
  ASSERT_EQ(probe->messages.size(), 40u);
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(probe->messages[i], WM_USER + i);
    EXPECT_EQ(probe->messages[20 + i], WM_APP + i);
  }
  // SendMessage delivers at once, also when asked from another thread.
  EXPECT_EQ(SendMessage(wnd, WM_USER + 100, 0, 0), 0);
  EXPECT_EQ(probe->messages.back(), WM_USER + 100);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    SendMessage(wnd, WM_USER + 101, 0, 0);
    sent = true;
  });
  // The sender waits for this thread to handle the message, so events are processed until the call
  // returns; joining first would leave the two threads waiting for each other.
  processEventsUntil([&] { return sent.load(); });
  sender.join();
  EXPECT_EQ(probe->messages.back(), WM_USER + 101);
}

TEST(Controls, StaleWindowHandlesAnswerFalse) {
  Application()->Initialize();
  HWND stale = nullptr;
  // On the heap so that the form, and with it the probe it owns, can be destroyed halfway through
  // the test.
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  auto* probe = new PaintProbe(form.get());
  probe->SetParent(form.get());
  probe->SetBounds(0, 0, 20, 20);
  stale = probe->Handle();
  ASSERT_TRUE(IsWindow(stale));
  // A message still queued when its window goes is dropped.
  ASSERT_TRUE(PostMessage(stale, WM_USER + 1, 0, 0));
  HDC dc = GetDC(stale);
  ASSERT_NE(dc, nullptr);
  form.reset();
  // Gives the queued message its chance to arrive; a delivery now would reach a destroyed probe.
  QCoreApplication::processEvents();

  EXPECT_FALSE(IsWindow(stale));
  EXPECT_FALSE(IsWindowVisible(stale));
  TRect r;
  TPoint p;
  EXPECT_FALSE(GetWindowRect(stale, r));
  EXPECT_FALSE(GetClientRect(stale, r));
  EXPECT_FALSE(ClientToScreen(stale, p));
  EXPECT_FALSE(ScreenToClient(stale, p));
  EXPECT_FALSE(SetWindowPos(stale, nullptr, 0, 0, 10, 10, 0));
  EXPECT_FALSE(MoveWindow(stale, 0, 0, 10, 10, true));
  EXPECT_FALSE(InvalidateRect(stale, nullptr, true));
  EXPECT_FALSE(UpdateWindow(stale));
  EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetParent(stale), nullptr);
  EXPECT_EQ(windowControlOf(stale), nullptr);
  EXPECT_EQ(windowPixelsPerInch(stale), 0);
  EXPECT_EQ(GetDC(stale), nullptr);
  EXPECT_EQ(MonitorFromWindow(stale, MONITOR_DEFAULTTONULL), nullptr);
  // A context taken before keeps its buffer: drawing on it is harmless.
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  const TRect square = Rect(0, 0, 4, 4);
  FillRect(dc, &square, brush);
  DeleteObject(brush);
  EXPECT_EQ(ReleaseDC(stale, dc), 1);
  // Something that never was a window.
  int notAWindow = 0;
  // The address is readable but belongs to a plain int, so the check must look the handle up and
  // not read the memory as a window.
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&notAWindow)));
  EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(&notAWindow), r));
}

TEST(Controls, MouseAndKeyEventsThroughTheWindowProcedure) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* probe = new PaintProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(10, 10, 100, 80);
  probe->SetTabStop(true);
  auto* label = new TLabel(&form);
  label->SetParent(probe);
  label->SetCaption("Label");
  // Moves the label away from the point 3, 4, where the press is meant for the probe itself.
  label->SetLeft(50);
  std::vector<std::string> seen;
  probe->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
    seen.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y) +
                   (s.Contains(ssShift) ? " shift" : ""));
  };
  probe->OnClick = [&](TObject*) { seen.push_back("click"); };
  label->OnClick = [&](TObject*) { seen.push_back("label click"); };
  probe->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
    seen.push_back("wheel " + std::to_string(delta));
    handled = true;
  };
  probe->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { seen.push_back("key " + std::to_string(key)); };
  probe->OnKeyPress = [&](TObject*, char16_t& ch) { seen.push_back(std::string("char ") + char(ch)); };
  form.Show();
  QWidget* w = widgetOf(probe);
  // Events go straight to the probe's widget, because the label has no widget of its own; the
  // probe has to find the label from the position.
  const auto send = [&](QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A release carries no held button, since the state describes what is down after the event.
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
    QApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, {3, 4}, Qt::ShiftModifier);
  send(QEvent::MouseButtonRelease, {3, 4});
  // On the label: its own coordinates and its own click.
  const QPoint onLabel(label->Left() + 2, label->Top() + 2);
  send(QEvent::MouseButtonPress, onLabel);
  send(QEvent::MouseButtonRelease, onLabel);
  // An angle step of 120 is one wheel notch; the pixel delta is left empty.
  QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  // One key event feeds two handlers: the key code 65 goes to OnKeyDown, then the text "a" to
  // OnKeyPress.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(w, &key);
  // The click follows the release, and the press on the label adds no second "down": the probe's
  // own handler is not called for it.
  const std::vector<std::string> expected{"down 0 3,4 shift", "click", "label click", "wheel 120", "key 65",
                                          "char a"};
  EXPECT_EQ(seen, expected);
}

// A handler of the button's release or of a double click's press may free
// the control: nothing of it runs afterwards (the sanitizer watches).
TEST(Controls, HandlerThatFreesTheControlEndsItsMessage) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  form.Show();
  std::vector<std::string> seen;
  const auto make = [&] {
    auto* probe = new PaintProbe(&form);
    probe->SetParent(&form);
    probe->SetBounds(10, 10, 100, 80);
    probe->OnClick = [&](TObject*) { seen.push_back("click"); };
    probe->OnDblClick = [&](TObject*) { seen.push_back("double click"); };
    return probe;
  };
  const auto send = [](QWidget* w, QEvent::Type type) {
    QMouseEvent e(type, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  PaintProbe* probe = make();
  // The pointer is captured by value, since the outer variable is given a new control later.
  probe->OnMouseUp = [&, probe](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    seen.push_back("up");
    // Deleting comes last: it destroys the handler being run together with its captures.
    delete probe;
  };
  QWidget* w = widgetOf(probe);
  send(w, QEvent::MouseButtonPress);
  send(w, QEvent::MouseButtonRelease);
  // A click would come after the release handler, so its absence shows that the message stopped
  // there.
  EXPECT_EQ(seen, (std::vector<std::string>{"up"}));

  seen.clear();
  probe = make();
  probe->OnMouseDown = [&, probe](TObject*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
    // An ordinary press is let through; only the second press of a double click frees the control.
    if (!Shift.Contains(ssDouble)) return;
    seen.push_back("second press");
    delete probe;
  };
  (void)probe->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  // Neither the double click event nor a click may follow on the freed control.
  EXPECT_EQ(seen, (std::vector<std::string>{"second press"}));

  // A graphic control freed by its own release handler, through its
  // parent's window.
  seen.clear();
  auto* label = new TLabel(&form);
  label->SetParent(&form);
  label->SetCaption("Label");
  label->SetBounds(150, 100, 40, 20);
  label->OnClick = [&](TObject*) { seen.push_back("label click"); };
  label->OnMouseUp = [&, label](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    seen.push_back("label up");
    delete label;
  };
  // The label is reached through the form's widget, at 2 pixels inside its corner: 150 + 2, 100 +
  // 2.
  QWidget* fw = widgetOf(&form);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(152, 102), fw->mapToGlobal(QPointF(152, 102)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fw, &e);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"label up"}));
  // The windows of freed controls go once their events are over.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A control holds the capture from a button's press to the release of the
// last button pressed on it, whether the messages come from the toolkit or
// are sent straight to the window procedure.
TEST(Controls, MouseCaptureLastsWhileAButtonPressedOnTheControlIsHeld) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 100, 80);
  std::vector<bool> duringEvents;
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    duringEvents.push_back(panel->MouseCapture());
  };
  panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    duringEvents.push_back(panel->MouseCapture());
  };
  form.Show();
  EXPECT_FALSE(panel->MouseCapture());
  QWidget* w = widgetOf(panel);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  EXPECT_TRUE(panel->MouseCapture());
  // At 150 the release lies outside the 100 pixel wide panel and must still end the capture.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 5), w->mapToGlobal(QPointF(150, 5)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  EXPECT_FALSE(panel->MouseCapture());
  EXPECT_EQ(duringEvents, (std::vector<bool>{true, false})) << "set before the press event, gone before the release";

  // A mouse message packs X in the low and Y in the high 16 bits: this is the point 5, 5.
  const LPARAM at = LPARAM(5 | (5 << 16));
  panel->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at);
  // The flags tell which buttons are down once the message has happened: both here, then only the
  // right one, then none.
  panel->Perform(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, at);
  panel->Perform(WM_LBUTTONUP, MK_RBUTTON, at);
  EXPECT_TRUE(panel->MouseCapture()) << "the right button is still held";
  panel->Perform(WM_RBUTTONUP, 0, at);
  EXPECT_FALSE(panel->MouseCapture());
  // The second press of a double click arrives as this message instead of a button down, so it has
  // to take the capture too.
  panel->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  EXPECT_TRUE(panel->MouseCapture());
  panel->Perform(WM_LBUTTONUP, 0, at);
  EXPECT_FALSE(panel->MouseCapture());
}

TEST(Controls, ExceptionsOfHandlersReachTheApplication) {
  Application()->Initialize();
  std::vector<std::string> reported;
  // The application outlives the test, so the handler, which captures a local list, is taken off
  // again below.
  Application()->OnException = [&](TObject* sender, const std::exception& e) {
    reported.push_back(std::string(e.what()) + (sender ? " from a control" : ""));
  };
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->OnClick = [](TObject*) { throw EInvalidOperation("click failed"); };
  auto* probe = new PaintProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(0, 40, 20, 20);
  probe->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    throw EInvalidOperation("press failed");
  };
  form.Show();
  // The click runs the handler inside toolkit code, where an exception must be caught before it
  // can unwind.
  static_cast<QPushButton*>(widgetOf(button))->click();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widgetOf(probe)->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widgetOf(probe), &press);
  // Posted messages too: the window procedure fails, the queue goes on.
  probe->OnClick = nullptr;
  struct Failing : PaintProbe {
    using PaintProbe::PaintProbe;
    void WndProc(TMessage& Message) override {
      // Thrown before the base class runs, so the failed message is not recorded.
      if (Message.Msg == WM_USER + 7) throw EInvalidOperation("message failed");
      PaintProbe::WndProc(Message);
    }
  };
  auto* failing = new Failing(&form);
  failing->SetParent(&form);
  ASSERT_TRUE(PostMessage(failing->Handle(), WM_USER + 7, 0, 0));
  ASSERT_TRUE(PostMessage(failing->Handle(), WM_USER + 8, 0, 0));
  // The second message is queued behind the failing one, so its arrival shows the first has been
  // dealt with.
  processEventsUntil([&] { return !failing->messages.empty(); });
  Application()->OnException = nullptr;
  const std::vector<std::string> expected{"click failed from a control", "press failed from a control",
                                          "message failed from a control"};
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(failing->messages, std::vector<uint32_t>{WM_USER + 8});
}

TEST(Controls, FineWheelStepsAddUpToWholeNotches) {
  Application()->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 150);
  auto* probe = new PaintProbe(&form);
  probe->SetParent(&form);
  probe->SetBounds(10, 10, 100, 80);
  std::vector<int32_t> deltas;
  probe->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
    deltas.push_back(delta);
    handled = true;
  };
  form.Show();
  QWidget* w = widgetOf(probe);
  struct Case {
    std::vector<int> steps;
    std::vector<int32_t> expected;
  };
  // Steps are saved until they reach 120: -20 and -100 make one notch, and -240 goes out as a
  // single delta. In the turning case, keeping the 90 would give 90 - 60 - 60 = -30 and no event
  // at all.
  const Case cases[] = {
      {{120}, {120}},
      {{40, 40, 40}, {120}},
      {{15, 15, 15, 15, 15, 15, 15, 15, 15}, {120}},  // the ninth 15 stays pending
      {{-20, -100, -240}, {-120, -240}},
      {{90, -60, -60}, {-120}},  // turning back drops the 90 not sent
      {{360}, {360}},
  };
  for (const Case& c : cases) {
    deltas.clear();
    for (int step : c.steps) {
      QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, step), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &wheel);
    }
    EXPECT_EQ(deltas, c.expected) << c.steps.size() << " steps from " << c.steps.front();
    // Leave nothing pending for the next case: a whole notch each way.
    for (int step : {120, -120}) {
      // After the nine steps 15 is pending: 120 makes 135, sends 120 and leaves 15, then -120
      // turns back, drops the 15 and goes out whole. The deltas this adds are cleared when the
      // next case begins.
      QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, step), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(w, &wheel);
    }
  }
}

}  // namespace
}  // namespace varnexa
