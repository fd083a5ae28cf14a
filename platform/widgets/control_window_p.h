#pragma once
// Private to platform/widgets: the platform window of a windowed control over
// a toolkit widget. ControlWindow holds what every kind shares (the link to
// the control, the back buffer, the translation of toolkit events into window
// messages); ControlWidget<Base> makes it a widget of the toolkit class Base.

#include <QtCore/QEvent>
#include <QtGui/QCloseEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>
#include <QtGui/QTabletEvent>
#include <QtGui/QTouchEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include "platform/gui/gdi.h"
#include "platform/gui/window.h"
#include "platform/widgets/controls.h"

namespace varnexa::detail {

class WindowScrollBar;

// Exported beside the interface: the wizard's tests, built on the shared
// libraries as the program is, walk a form's windows to its controls.
class VARNEXA_INTERNAL_API ControlWindow : public TPlatformWindow {
public:
  explicit ControlWindow(TWinControl* Control) : fControl(Control) {}
  ~ControlWindow() override;

  virtual QWidget* widget() = 0;
  const QWidget* widget() const { return const_cast<ControlWindow*>(this)->widget(); }
  TWinControl* control() const noexcept { return fControl; }
  // Cuts the link to the control (the control is going away first).
  void detach() noexcept { fControl = nullptr; }
  // Whether the control paints through the back buffer (not a toolkit widget
  // that paints itself).
  bool ownsPainting = true;
  // Whether one of the window's own events is being handled now (the window
  // must then outlive its control until the event is over).
  bool dispatching() const noexcept { return fDispatching > 0; }

  TRect WindowScreenBounds() const override;
  TRect WindowClientRect() const override;
  TPoint WindowClientOrigin() const override;
  void SetWindowBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  bool WindowVisible() const override;
  void SetWindowVisible(bool Value) override;
  HWND ParentWindow() const override;
  HWND OwnerWindow() const override;
  TComponent* WindowControl() const override;
  int32_t WindowPixelsPerInch() const override;
  void InvalidateWindow(const TRect* Rect) override;
  void UpdateWindowNow() override;
  void DeliverMessage(TMessage& Message) override;
  HBITMAP WindowBackBuffer() override;
  bool WindowScrollInfo(int32_t Bar, TScrollInfo& Info) override;
  int32_t SetWindowScrollInfo(int32_t Bar, const TScrollInfo& Info, bool Redraw) override;
  bool ShowWindowScrollBar(int32_t Bar, bool Show) override;
  bool EnableWindowScrollBar(int32_t Bar, uint32_t Arrows) override;

  // The toolkit bar of SB_HORZ or SB_VERT, nullptr until a scroll-bar call
  // made it.
  QScrollBar* scrollBar(int32_t Bar) const noexcept;
  // A user action on a bar, delivered as WM_HSCROLL / WM_VSCROLL.
  void scrollBarAction(int32_t Bar, uint32_t Code, int32_t ThumbPos);

  // Event translation; true when the event was taken.
  bool paint(QPaintEvent* Event);
  bool mouse(QMouseEvent* Event);
  bool wheel(QWheelEvent* Event);
  bool key(QKeyEvent* Event, bool Down);
  void focus(bool In);
  void geometryChanged();
  bool close(QCloseEvent* Event);
  void activationChanged();
  void hoverChanged(bool Entered);
  // The toolkit's hint request, asked of the control as CM_HINTSHOW; true
  // when the control's ShowHint took it.
  bool hintRequest(QHelpEvent* Event);
  // Pen and touch (pointer_window.cpp): a tablet event goes out as
  // WM_POINTERUPDATE and is left for the toolkit's mouse emulation; touch
  // points go out as WM_POINTERUPDATE of touch pointers and are turned into
  // WM_GESTURENOTIFY / WM_GESTURE. True when the event was taken.
  bool tablet(QTabletEvent* Event);
  bool touch(QTouchEvent* Event);

private:
  // The gesture the fingers on the window make now.
  struct TouchGestureState {
    // Fingers on the window at the last event; 0 between gestures.
    int32_t fingers = 0;
    bool begun = false;
    bool zoom = false;
    bool pan = false;
    bool rotate = false;
    double startAngle = 0;
    double lastDistance = 0;
    double lastTurn = 0;
    QPoint lastCentre;
    uint32_t sequence = 0;
  };
  void sendGesture(uint32_t Id, uint32_t Flags, const QPoint& Location, uint64_t Arguments);
  // Ends the gestures under way (GF_END messages, then GID_END).
  void endGestures(const QPoint& Location);

  struct ScrollBarState {
    TScrollInfo info;
    bool shown = false;
    bool enabled = true;
    WindowScrollBar* bar = nullptr;
  };

  void freeBackBuffer() noexcept;
  // The bar of SB_HORZ or SB_VERT, made (hidden) on first use.
  WindowScrollBar* ensureScrollBar(int32_t Bar);
  // The toolkit bar takes the range, page and position of the state.
  void syncScrollBar(int32_t Bar);
  // Places the shown bars along the right and bottom edges.
  void layoutScrollBars();
  // The bars no longer reach back into this window (it is going away).
  void releaseScrollBars() noexcept;
  // After the client area changed without the window's bounds changing.
  void clientAreaChanged();
  // WM_SIZE, when the client size differs from the one last reported.
  void reportClientSize();

  TWinControl* fControl;
  HBITMAP fBuffer = nullptr;
  void* fBits = nullptr;
  int32_t fBufferWidth = 0;
  int32_t fBufferHeight = 0;
  // What was invalidated and not painted yet: UpdateWindowNow paints it.
  QRegion fPendingUpdate;
  // The graphic child that got the button press gets the moves and the release.
  TControl* fCapture = nullptr;
  ScrollBarState fScrollBars[2];
  // The client size WM_SIZE last reported (-1 before the first).
  int32_t fReportedWidth = -1;
  int32_t fReportedHeight = -1;
  // Wheel movement not yet sent: WM_MOUSEWHEEL goes out per full notch of
  // 120, and fine-grained wheels and touch pads add up to one.
  int32_t fWheelRemainder = 0;
  TouchGestureState fTouch;
  // The pen was in contact at the last tablet event.
  bool fPenContact = false;

protected:
  int32_t fDispatching = 0;
};

// Hands the exception being handled to the application (TApplication::
// HandleException) with Sender as its source. Call it from a catch block.
void reportEventException(TObject* Sender) noexcept;

// Serves the screen capture's window calls (platform/gui/screen_capture.h)
// from the controls' widgets; installed with the widget half's hooks.
void installWindowCapture();

template <class Base>
class ControlWidget : public Base, public ControlWindow {
public:
  ControlWidget(QWidget* Parent, TWinControl* Control) : Base(Parent), ControlWindow(Control) {}

  QWidget* widget() override { return this; }

protected:
  void paintEvent(QPaintEvent* e) override {
    guarded([&] {
      if (!paint(e)) Base::paintEvent(e);
    });
  }
  void mousePressEvent(QMouseEvent* e) override {
    guarded([&] {
      if (!mouse(e)) Base::mousePressEvent(e);
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    guarded([&] {
      if (!mouse(e)) Base::mouseReleaseEvent(e);
    });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    guarded([&] {
      if (!mouse(e)) Base::mouseDoubleClickEvent(e);
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    guarded([&] {
      if (!mouse(e)) Base::mouseMoveEvent(e);
    });
  }
  void wheelEvent(QWheelEvent* e) override {
    guarded([&] {
      if (!wheel(e)) Base::wheelEvent(e);
    });
  }
  void keyPressEvent(QKeyEvent* e) override {
    guarded([&] {
      if (!key(e, true)) Base::keyPressEvent(e);
    });
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    guarded([&] {
      if (!key(e, false)) Base::keyReleaseEvent(e);
    });
  }
  void focusInEvent(QFocusEvent* e) override {
    guarded([&] {
      Base::focusInEvent(e);
      focus(true);
    });
  }
  void focusOutEvent(QFocusEvent* e) override {
    guarded([&] {
      Base::focusOutEvent(e);
      focus(false);
    });
  }
  void resizeEvent(QResizeEvent* e) override {
    guarded([&] {
      Base::resizeEvent(e);
      geometryChanged();
    });
  }
  void moveEvent(QMoveEvent* e) override {
    guarded([&] {
      Base::moveEvent(e);
      geometryChanged();
    });
  }
  void closeEvent(QCloseEvent* e) override {
    guarded([&] {
      if (!close(e)) Base::closeEvent(e);
    });
  }
  void changeEvent(QEvent* e) override {
    guarded([&] {
      Base::changeEvent(e);
      if (e->type() == QEvent::ActivationChange) activationChanged();
    });
  }
  void enterEvent(QEnterEvent* e) override {
    guarded([&] {
      Base::enterEvent(e);
      hoverChanged(true);
    });
  }
  void leaveEvent(QEvent* e) override {
    guarded([&] {
      Base::leaveEvent(e);
      hoverChanged(false);
    });
  }
  void tabletEvent(QTabletEvent* e) override {
    guarded([&] {
      if (!tablet(e)) Base::tabletEvent(e);
    });
  }
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel: {
        bool taken = false;
        guarded([&] { taken = touch(static_cast<QTouchEvent*>(e)); });
        if (taken) return true;
        break;
      }
      case QEvent::ToolTip: {
        bool taken = false;
        guarded([&] { taken = hintRequest(static_cast<QHelpEvent*>(e)); });
        if (taken) return true;
        break;
      }
      default: break;
    }
    return Base::event(e);
  }

private:
  // Nothing may unwind into the toolkit's event loop: a failure in the
  // control's handling goes to the application's exception handling.
  template <class F>
  void guarded(F&& Handle) {
    struct Depth {
      int32_t& n;
      explicit Depth(int32_t& N) : n(N) { ++n; }
      ~Depth() { --n; }
    } depth(fDispatching);
    try {
      Handle();
    } catch (...) {
      reportEventException(control());
    }
  }
};

// Shows the cursor over the widget (crDefault: the parent's).
void applyCursor(QWidget* Widget, TCursor Cursor);

// The screen's view of the forms (installed as widget-half hooks).
TComponent* activeFormHook();
int32_t formCountHook();
TComponent* formAtHook(int32_t Index);

// The window of a control that does not make its own.
ControlWindow* createGenericWindow(QWidget* Parent, TWinControl* Control);

}  // namespace varnexa::detail
