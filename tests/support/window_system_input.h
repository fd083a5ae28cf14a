#pragma once
// Keys and mouse buttons as the window system delivers them: through the
// toolkit's own input queue, so that the keyboard modifiers and buttons the
// toolkit reports while the event is handled (GetKeyState, the shift state
// of key and mouse messages) are the event's. For the widget tests only.

#include <QtCore/QString>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

// The toolkit's entry points for synthetic window-system input (its test
// library's).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace varnexa::testing {

// The top-level window of Widget (made when it has none yet).
inline QWindow* systemWindowOf(QWidget* Widget) {
  QWidget* top = Widget->window();
  if (!top->windowHandle()) top->winId();
  return top->windowHandle();
}

// A key pressed and released on the focused widget of Widget's window.
inline void systemKey(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
                      const QString& Text = QString()) {
  QWindow* window = systemWindowOf(Widget);
  qt_handleKeyEvent(window, QEvent::KeyPress, Key, Modifiers, Text);
  qt_handleKeyEvent(window, QEvent::KeyRelease, Key, Modifiers, Text);
}

// A key held (Down) or let go, such as Shift for what follows.
inline void systemKeyState(QWidget* Widget, int Key, bool Down, Qt::KeyboardModifiers Modifiers) {
  qt_handleKeyEvent(systemWindowOf(Widget), Down ? QEvent::KeyPress : QEvent::KeyRelease, Key, Modifiers);
}

// A mouse event at a point of Widget; the time stamps step so that no two
// presses make a double click.
inline void systemMouse(QWidget* Widget, QPoint At, QEvent::Type Type, Qt::MouseButton Button,
                        Qt::MouseButtons Held, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  static int stamp = 100000;
  stamp += 1000;
  QWindow* window = systemWindowOf(Widget);
  const QPoint global = Widget->mapToGlobal(At);
  const QPointF local = window->mapFromGlobal(QPointF(global));
  qt_handleMouseEvent(window, local, QPointF(global), Held, Button, Type, Modifiers, stamp);
}

}  // namespace varnexa::testing
