// The platform window of a windowed control over a toolkit widget: geometry,
// the back buffer that painting goes through, and toolkit events turned into
// window messages for the control's window procedure.

#include "platform/widgets/control_window_p.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

#include "platform/gui/cursors_p.h"
#include "platform/gui/key_state_p.h"
#include "platform/gui/pointer_input.h"
#include "platform/widgets/application.h"
#include "platform/widgets/caret_p.h"
#include "platform/widgets/control_helpers_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"

namespace varnexa::detail {

namespace {

// One notch of a classic mouse wheel.
constexpr int32_t kWheelNotch = 120;

LPARAM pointParam(int32_t x, int32_t y) {
  return LPARAM((uint32_t(uint16_t(int16_t(y))) << 16) | uint16_t(int16_t(x)));
}

// The default button of the form for Enter, the cancel button for Escape.
TButton* dialogButton(TWinControl* container, bool wantDefault) {
  for (int32_t i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (b->Visible() && b->Enabled() && (wantDefault ? b->Default() : b->Cancel())) return b;
    } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (TButton* found = dialogButton(w, wantDefault)) return found;
    }
  }
  return nullptr;
}

}  // namespace

void applyCursor(QWidget* widget, TCursor cursor) {
  if (cursor == crDefault) widget->unsetCursor();
  else widget->setCursor(toolkitCursorOf(cursor));
}

ControlWindow::~ControlWindow() {
  forgetGestureWindow(this);
  releaseScrollBars();
  freeBackBuffer();
  if (fControl) fControl->windowDestroyed();
}

void ControlWindow::freeBackBuffer() noexcept {
  if (fBuffer) DeleteObject(fBuffer);
  fBuffer = nullptr;
  fBits = nullptr;
  fBufferWidth = fBufferHeight = 0;
}

TRect ControlWindow::WindowScreenBounds() const {
  const QWidget* w = widget();
  if (w->isWindow()) {
    const QRect f = w->frameGeometry();
    return Bounds(f.x(), f.y(), f.width(), f.height());
  }
  const QPoint origin = w->mapToGlobal(QPoint(0, 0));
  return Bounds(origin.x(), origin.y(), w->width(), w->height());
}

TPoint ControlWindow::WindowClientOrigin() const {
  const QPoint origin = widget()->mapToGlobal(QPoint(0, 0));
  return TPoint{origin.x(), origin.y()};
}

void ControlWindow::SetWindowBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  QWidget* w = widget();
  if (!w->isWindow()) {
    w->setGeometry(Left, Top, Width, Height);
  } else {
    // A window's position is its frame's; its size is the client area's.
    const QRect frame = w->frameGeometry();
    const int32_t extraWidth = frame.width() - w->width();
    const int32_t extraHeight = frame.height() - w->height();
    w->move(Left, Top);
    w->resize(std::max(0, Width - extraWidth), std::max(0, Height - extraHeight));
  }
  // A hidden widget hears of its new geometry only when it is shown: the
  // control learns it now.
  geometryChanged();
}

bool ControlWindow::WindowVisible() const { return widget()->isVisible(); }

void ControlWindow::SetWindowVisible(bool Value) {
  if (fControl) fControl->SetVisible(Value);
  else widget()->setVisible(Value);
}

HWND ControlWindow::ParentWindow() const {
  if (widget()->isWindow()) return nullptr;
  return dynamic_cast<ControlWindow*>(widget()->parentWidget());
}

HWND ControlWindow::OwnerWindow() const {
  if (!fControl || !widget()->isWindow()) return nullptr;
  auto* owner = dynamic_cast<TWinControl*>(fControl->Owner());
  return owner && owner->HandleAllocated() ? owner->Handle() : nullptr;
}

TComponent* ControlWindow::WindowControl() const { return fControl; }

int32_t ControlWindow::WindowPixelsPerInch() const {
  const QScreen* s = widget()->screen();
  if (!s) return USER_DEFAULT_SCREEN_DPI;
  const long dpi = std::lround(s->logicalDotsPerInch());
  return dpi > 0 && dpi < 10000 ? int32_t(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void ControlWindow::InvalidateWindow(const TRect* Rect) {
  const QRect r = Rect ? QRect(Rect->Left, Rect->Top, Rect->Width(), Rect->Height()) : widget()->rect();
  fPendingUpdate += r;
  widget()->update(r);
}

// Paints what is invalid now, as the platform's UpdateWindow does; with
// nothing invalid the whole window (callers that paint without invalidating
// rely on it).
void ControlWindow::UpdateWindowNow() {
  if (fPendingUpdate.isEmpty()) {
    widget()->repaint();
    return;
  }
  const QRegion pending = fPendingUpdate;
  fPendingUpdate = QRegion();
  widget()->repaint(pending);
}

void ControlWindow::DeliverMessage(TMessage& Message) {
  if (!fControl) return;
  try {
    fControl->WndProc(Message);
  } catch (...) {
    reportEventException(fControl);
  }
}

void reportEventException(TObject* Sender) noexcept {
  try {
    Application()->HandleException(Sender);
  } catch (...) {
    // The handler itself failed: nothing is left to tell.
  }
}

HBITMAP ControlWindow::WindowBackBuffer() {
  const TRect client = WindowClientRect();
  const int32_t w = client.Width(), h = client.Height();
  if (w <= 0 || h <= 0) {
    freeBackBuffer();
    return nullptr;
  }
  if (fBuffer && w == fBufferWidth && h == fBufferHeight) return fBuffer;
  freeBackBuffer();
  BITMAPINFO info;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biBitCount = 32;
  fBuffer = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &fBits, nullptr, 0);
  if (!fBuffer) {
    fBits = nullptr;
    return nullptr;
  }
  fBufferWidth = w;
  fBufferHeight = h;
  return fBuffer;
}

bool ControlWindow::paint(QPaintEvent* Event) {
  if (!ownsPainting) return false;
  if (!fControl) return true;
  if (HDC dc = GetDC(this)) {
    struct Release {
      HWND wnd;
      HDC dc;
      ~Release() { ReleaseDC(wnd, dc); }
    } release{this, dc};
    // The paint is clipped to what was invalidated (the clip box tells a
    // control which part to paint); the buffer keeps the rest.
    if (Event) {
      const QRect r = Event->rect();
      IntersectClipRect(dc, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
      fPendingUpdate -= Event->region();
    }
    // The background first: a control that paints every pixel itself takes
    // WM_ERASEBKGND and erases nothing, so the buffer keeps its last frame.
    fControl->Perform(WM_ERASEBKGND, WPARAM(dc), 0);
    fControl->Perform(WM_PAINT, WPARAM(dc), 0);
  }
  QPainter painter(widget());
  if (fScrollBars[SB_HORZ].shown && fScrollBars[SB_VERT].shown) {
    // The square between the two bars.
    const TRect client = WindowClientRect();
    painter.fillRect(QRect(client.Right, client.Bottom, widget()->width() - client.Right,
                           widget()->height() - client.Bottom),
                     widget()->palette().window());
  }
  if (!fBits) return true;
  // The buffer's pixels are 0x00RRGGBB words: opaque RGB32 for the toolkit.
  const QImage image(static_cast<const uchar*>(fBits), fBufferWidth, fBufferHeight, qsizetype(fBufferWidth) * 4,
                     QImage::Format_RGB32);
  painter.drawImage(0, 0, image);
  // The caret inverts what lies under it.
  if (TRect caret; detail::shownCaretRect(this, caret)) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(caret.Left, caret.Top, caret.Width(), caret.Height()), Qt::white);
  }
  return true;
}

bool ControlWindow::mouse(QMouseEvent* Event) {
  if (!fControl) return ownsPainting;
  const QPoint p = Event->position().toPoint();
  const WPARAM keys = mouseKeyFlags(Event->buttons(), Event->modifiers());
  uint32_t msg = 0;
  const Qt::MouseButton button = Event->button();
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      msg = button == Qt::RightButton ? WM_RBUTTONDOWN : button == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
      break;
    case QEvent::MouseButtonDblClick:
      msg = button == Qt::LeftButton ? WM_LBUTTONDBLCLK
            : button == Qt::RightButton ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      break;
    case QEvent::MouseButtonRelease:
      msg = button == Qt::RightButton ? WM_RBUTTONUP : button == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
      break;
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    default: return ownsPainting;
  }
  // A graphic child under the pointer takes the message in its own
  // coordinates, and keeps the pointer until the buttons are released.
  TControl* target = fCapture;
  if (!target) {
    TControl* hit = fControl->ControlAtPos(TPoint{p.x(), p.y()});
    if (hit && !dynamic_cast<TWinControl*>(hit)) target = hit;
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) fCapture = target;
  // A handler may free the graphic child or the control itself.
  const ControlDestroyWatch targetWatch(target);
  if (target) {
    target->Perform(msg, keys, pointParam(p.x() - target->Left(), p.y() - target->Top()));
  } else {
    fControl->Perform(msg, keys, pointParam(p.x(), p.y()));
  }
  if (!fControl || targetWatch.gone) {
    if (fControl) fCapture = nullptr;
    Event->accept();
    return true;
  }
  if (Event->buttons() == Qt::NoButton) fCapture = nullptr;
  // The right button's release asks for the context menu, at the screen
  // point, of the control under the pointer.
  if (msg == WM_RBUTTONUP && fControl) {
    const QPoint global = Event->globalPosition().toPoint();
    (target ? target : fControl)->Perform(WM_CONTEXTMENU, 0, pointParam(global.x(), global.y()));
  }
  if (ownsPainting) Event->accept();
  return ownsPainting;
}

bool ControlWindow::wheel(QWheelEvent* Event) {
  if (!fControl) return false;
  const QPoint global = Event->globalPosition().toPoint();
  const int32_t step = Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
  // A turn the other way starts counting afresh.
  if ((step > 0 && fWheelRemainder < 0) || (step < 0 && fWheelRemainder > 0)) fWheelRemainder = 0;
  const int64_t total = int64_t(fWheelRemainder) + step;
  // Whole notches only, and no more than the message's 16-bit delta holds.
  const int32_t delta = int32_t(std::clamp<int64_t>(total / kWheelNotch * kWheelNotch, -32640, 32640));
  fWheelRemainder = int32_t(std::clamp<int64_t>(total - delta, -kWheelNotch + 1, kWheelNotch - 1));
  if (delta == 0) {
    Event->accept();
    return true;
  }
  const WPARAM keys = mouseKeyFlags(Event->buttons(), Event->modifiers());
  const WPARAM wparam = (WPARAM(uint16_t(int16_t(delta))) << 16) | (keys & 0xFFFF);
  const LRESULT handled = fControl->Perform(WM_MOUSEWHEEL, wparam, pointParam(global.x(), global.y()));
  if (handled) Event->accept();
  return handled != 0;
}

bool ControlWindow::key(QKeyEvent* Event, bool Down) {
  if (!fControl) return ownsPainting;
  const uint16_t vk = virtualKeyOf(Event->key());
  TCustomForm* form = GetParentForm(fControl);
  LRESULT result = 1;
  bool wantedSpecial = false;
  if (vk && Down && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || (vk >= VK_LEFT && vk <= VK_DOWN)))
    wantedSpecial = fControl->Perform(CM_WANTSPECIALKEY, vk, 0) != 0;
  if (vk) {
    const uint32_t msg = Down ? WM_KEYDOWN : WM_KEYUP;
    // A form with KeyPreview sees the keys of its controls first; a key it
    // clears (sets to 0) goes no further.
    if (form && form != fControl && form->KeyPreview()) result = form->Perform(msg, vk, 0);
    if (result) result = fControl->Perform(msg, vk, 0);
    if (result && Down && !wantedSpecial && form && (vk == VK_RETURN || vk == VK_ESCAPE)) {
      if (TButton* b = dialogButton(form, vk == VK_RETURN)) {
        b->Click();
        result = 0;
      }
    }
  }
  if (Down && result && !Event->text().isEmpty()) {
    const QString text = Event->text();
    for (QChar c : text) {
      if (c.unicode() < 0x20 && c.unicode() != 0x0D && c.unicode() != 0x08 && c.unicode() != 0x1B) continue;
      fControl->Perform(WM_CHAR, c.unicode(), 0);
    }
  }
  if (ownsPainting) Event->accept();
  return ownsPainting || result == 0;
}

void ControlWindow::focus(bool In) {
  if (!fControl) return;
  if (In) {
    if (TCustomForm* form = GetParentForm(fControl); form && form != fControl) form->fActiveControl = fControl;
    fControl->Perform(WM_SETFOCUS, 0, 0);
    fControl->DoEnter();
  } else {
    fControl->Perform(WM_KILLFOCUS, 0, 0);
    fControl->DoExit();
  }
}

void ControlWindow::geometryChanged() {
  layoutScrollBars();
  if (!fControl) return;
  const QWidget* w = widget();
  const QRect r = w->isWindow() ? w->frameGeometry() : w->geometry();
  fControl->updateBoundsFromWindow(r.x(), r.y(), r.width(), r.height());
  reportClientSize();
}

bool ControlWindow::close(QCloseEvent* Event) {
  auto* form = dynamic_cast<TCustomForm*>(fControl);
  if (!form) return false;
  if (form->closeRequested()) Event->accept();
  else Event->ignore();
  return true;
}

void ControlWindow::activationChanged() {
  if (auto* form = dynamic_cast<TCustomForm*>(fControl)) form->activated(widget()->isActiveWindow());
}

void ControlWindow::hoverChanged(bool Entered) {
  // The leave goes as WM_MOUSELEAVE, whose default handling sends
  // CM_MOUSELEAVE; the enter has no window message of its own.
  if (fControl) fControl->Perform(Entered ? CM_MOUSEENTER : WM_MOUSELEAVE, 0, 0);
}

bool ControlWindow::hintRequest(QHelpEvent* Event) {
  if (!fControl || !fControl->ShowHint()) return false;
  THintInfo info;
  info.HintControl = fControl;
  info.CursorPos = TPoint{Event->pos().x(), Event->pos().y()};
  info.HintStr = fControl->Hint();
  const LRESULT refused = fControl->Perform(CM_HINTSHOW, 0, LPARAM(&info));
  if (refused != 0 || info.HintStr.empty()) {
    QToolTip::hideText();
    Event->ignore();
    return true;
  }
  const TRect& r = info.CursorRect;
  const QRect area = r.Right > r.Left && r.Bottom > r.Top ? QRect(r.Left, r.Top, r.Width(), r.Height()) : QRect();
  // Hints break their lines with CR LF; the toolkit wants LF alone.
  QString text = QString::fromStdString(info.HintStr);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QToolTip::showText(Event->globalPos(), text, widget(), area);
  return true;
}

ControlWindow* createGenericWindow(QWidget* Parent, TWinControl* Control) {
  auto* w = new ControlWidget<QWidget>(Parent, Control);
  w->setMouseTracking(true);
  w->setAttribute(Qt::WA_AcceptTouchEvents);
  w->setAttribute(Qt::WA_TabletTracking);
  w->setAttribute(Qt::WA_OpaquePaintEvent);
  return w;
}

}  // namespace varnexa::detail
