// The scroll bars of a control's window: two toolkit bars inside the window
// along its right and bottom edges, holding the classic range, page and
// position, and turning the user's actions into WM_HSCROLL / WM_VSCROLL.

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/gui/system_metrics.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa::detail {

// A toolkit bar whose actions go to its window. It never moves itself on
// arrow and page clicks (the window procedure sets the new position); while
// the thumb is dragged it follows the mouse, and on release it returns to
// the position the window procedure left.
class WindowScrollBar : public QScrollBar {
public:
  WindowScrollBar(ControlWindow* Owner, int32_t Bar, QWidget* Parent)
      : QScrollBar(Bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, Parent), owner(Owner), bar(Bar) {
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCursor(Qt::ArrowCursor);
    setSingleStep(1);
    // Qt emits this signal after it has moved the slider position but before the value follows, so
    // the handler can still take the step back.
    QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { actionTriggered(action); });
    QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] { thumbReleased(); });
  }

  // Set to null by releaseScrollBars when the window goes; from then on send drops every action.
  ControlWindow* owner;
  const int32_t bar;
  // The position the window holds (the classic nPos).
  int32_t position = 0;

protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The base press can trigger an action at once, so the flag is cleared before it, not after.
    fActed = false;
    QScrollBar::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QScrollBar::mouseReleaseEvent(e);
    if (fActed) {
      fActed = false;
      send(SB_ENDSCROLL, 0);
    }
  }
  // The wheel over a bar is the window's (WM_MOUSEWHEEL), as elsewhere on it.
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }

private:
  void send(uint32_t Code, int32_t ThumbPos) {
    if (owner) owner->scrollBarAction(bar, Code, ThumbPos);
  }

  void actionTriggered(int Action) {
    uint32_t code = 0;
    switch (Action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    fActed = true;
    if (code == SB_THUMBTRACK) {
      // The thumb is left where the mouse put it: only its place is reported, and syncScrollBar
      // does not move it while the slider is down.
      send(code, sliderPosition());
      return;
    }
    // Undo the toolkit's own step: the window procedure decides the move.
    setSliderPosition(position);
    send(code, 0);
  }

  void thumbReleased() {
    // Read before anything is sent: the slider no longer counts as down here, so a handler that
    // sets a position moves the bar through syncScrollBar.
    const int32_t thumb = sliderPosition();
    // Keeps mouseReleaseEvent, which is still running around this call, from sending a second
    // SB_ENDSCROLL.
    fActed = false;
    // The window's handlers may destroy the window and this bar with it.
    const QPointer<WindowScrollBar> self(this);
    send(SB_THUMBPOSITION, thumb);
    if (!self) return;
    send(SB_ENDSCROLL, 0);
    if (!self) return;
    setValue(position);
  }

  bool fActed = false;
};

namespace {

// The accepted values also index fScrollBars, so SB_BOTH is refused here; the functions that take
// it loop over the two bars instead.
bool validBar(int32_t Bar) { return Bar == SB_HORZ || Bar == SB_VERT; }

// The highest position of a bar: the position keeps the page inside the
// range.
int32_t highestPosition(const TScrollInfo& Info) {
  // For a range of 0 to 99 and a page of 10 the highest position is 99 - 9 = 90. Pages of 0 and 1
  // both allow 99, and a page larger than the range leaves only nMin. The sum is done in 64 bits
  // because nPage may exceed an int32_t.
  const int64_t page = Info.nPage > 0 ? int64_t(Info.nPage) - 1 : 0;
  return int32_t(std::max<int64_t>(Info.nMin, int64_t(Info.nMax) - page));
}

}  // namespace

QScrollBar* ControlWindow::scrollBar(int32_t Bar) const noexcept {
  return validBar(Bar) ? fScrollBars[Bar].bar : nullptr;
}

// Makes the bar on first use, hidden, with the enabled state and scroll values already held for
// it. Bar must be SB_HORZ or SB_VERT, as it is not checked here.
WindowScrollBar* ControlWindow::ensureScrollBar(int32_t Bar) {
  ScrollBarState& state = fScrollBars[Bar];
  if (!state.bar) {
    state.bar = new WindowScrollBar(this, Bar, widget());
    state.bar->setVisible(false);
    state.bar->setEnabled(state.enabled);
    syncScrollBar(Bar);
  }
  return state.bar;
}

void ControlWindow::syncScrollBar(int32_t Bar) {
  ScrollBarState& state = fScrollBars[Bar];
  WindowScrollBar* bar = state.bar;
  if (!bar) return;
  bar->position = state.info.nPos;
  // The range goes in before the value, because the toolkit clamps a value to the range it has at
  // that moment.
  bar->setRange(state.info.nMin, highestPosition(state.info));
  bar->setPageStep(int(std::min<uint32_t>(state.info.nPage, uint32_t(std::numeric_limits<int>::max()))));
  // A dragged thumb stays under the mouse until it is released.
  if (!bar->isSliderDown()) bar->setValue(state.info.nPos);
}

// Only cuts the link. The bars are children of the widget, which deletes them.
void ControlWindow::releaseScrollBars() noexcept {
  for (ScrollBarState& state : fScrollBars)
    if (state.bar) state.bar->owner = nullptr;
}

// Writes only the fields that fMask selects and leaves the others as the caller set them. It works
// before a bar exists; the track position is then nPos.
bool ControlWindow::WindowScrollInfo(int32_t Bar, TScrollInfo& Info) {
  if (!validBar(Bar)) return false;
  const ScrollBarState& state = fScrollBars[Bar];
  if (Info.fMask & SIF_RANGE) {
    Info.nMin = state.info.nMin;
    Info.nMax = state.info.nMax;
  }
  if (Info.fMask & SIF_PAGE) Info.nPage = state.info.nPage;
  if (Info.fMask & SIF_POS) Info.nPos = state.info.nPos;
  if (Info.fMask & SIF_TRACKPOS)
    Info.nTrackPos = state.bar && state.bar->isSliderDown() ? state.bar->sliderPosition() : state.info.nPos;
  return true;
}

// Returns the position actually held after clamping. Fields not selected are kept but fitted
// again: with a page of 10 at position 90, cutting the range from 0..99 to 0..49 moves the
// position to 40.
int32_t ControlWindow::SetWindowScrollInfo(int32_t Bar, const TScrollInfo& Info, bool) {
  if (!validBar(Bar)) return 0;
  TScrollInfo& info = fScrollBars[Bar].info;
  if (Info.fMask & SIF_RANGE) {
    info.nMin = Info.nMin;
    // A maximum below the minimum collapses the range to the single position nMin.
    info.nMax = std::max(Info.nMax, Info.nMin);
  }
  if (Info.fMask & SIF_PAGE) info.nPage = Info.nPage;
  // The full int32_t range has 2^32 positions, hence 64 bits. The cast below loses nothing, as it
  // runs only when the size is smaller than a uint32_t page.
  const int64_t rangeSize = int64_t(info.nMax) - info.nMin + 1;
  if (int64_t(info.nPage) > rangeSize) info.nPage = uint32_t(rangeSize);
  if (Info.fMask & SIF_POS) info.nPos = Info.nPos;
  // Must follow the range and page updates, since both decide the upper limit.
  info.nPos = std::clamp(info.nPos, info.nMin, highestPosition(info));
  ensureScrollBar(Bar);
  syncScrollBar(Bar);
  return info.nPos;
}

bool ControlWindow::ShowWindowScrollBar(int32_t Bar, bool Show) {
  bool changed = false;
  for (int32_t b : {SB_HORZ, SB_VERT}) {
    if (Bar != b && Bar != SB_BOTH) continue;
    ScrollBarState& state = fScrollBars[b];
    WindowScrollBar* bar = ensureScrollBar(b);
    if (state.shown == Show) continue;
    state.shown = Show;
    bar->setVisible(Show);
    changed = true;
  }
  // Done once after the loop, so showing both bars causes one layout and not a report of an
  // intermediate size.
  if (changed) clientAreaChanged();
  return true;
}

bool ControlWindow::EnableWindowScrollBar(int32_t Bar, uint32_t Arrows) {
  // The state is kept per bar, not per arrow: any other value, even one that disables a single
  // arrow, disables the whole bar.
  const bool enable = Arrows == ESB_ENABLE_BOTH;
  bool changed = false;
  for (int32_t b : {SB_HORZ, SB_VERT}) {
    if (Bar != b && Bar != SB_BOTH) continue;
    ScrollBarState& state = fScrollBars[b];
    WindowScrollBar* bar = ensureScrollBar(b);
    if (state.enabled == enable) continue;
    state.enabled = enable;
    bar->setEnabled(enable);
    changed = true;
  }
  return changed;
}

void ControlWindow::scrollBarAction(int32_t Bar, uint32_t Code, int32_t ThumbPos) {
  TMessage message;
  message.Msg = Bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // The position gets only the upper 16 bits, so 70000 arrives as 4464. During a drag,
  // WindowScrollInfo with SIF_TRACKPOS gives the full value.
  message.WParam = MAKEWPARAM(Code, uint32_t(ThumbPos));
  DeliverMessage(message);
}

// With both bars shown, an extent of 17 and a 200 by 100 widget, the vertical bar gets 17 by 83 at
// x 183 and the horizontal one 183 by 17 at y 83. The corner left over is filled by paint.
void ControlWindow::layoutScrollBars() {
  const QWidget* w = widget();
  const int32_t extent = GetSystemMetrics(SM_CXVSCROLL);
  const bool vertical = fScrollBars[SB_VERT].shown, horizontal = fScrollBars[SB_HORZ].shown;
  const int32_t width = w->width(), height = w->height();
  if (WindowScrollBar* bar = fScrollBars[SB_VERT].bar)
    bar->setGeometry(width - extent, 0, extent, std::max(0, height - (horizontal ? extent : 0)));
  if (WindowScrollBar* bar = fScrollBars[SB_HORZ].bar)
    bar->setGeometry(0, height - extent, std::max(0, width - (vertical ? extent : 0)), extent);
}

// Goes by the shown flags, not toolkit visibility, so the result also holds while the widget is
// hidden. It must subtract the same extent that layoutScrollBars uses.
TRect ControlWindow::WindowClientRect() const {
  const QWidget* w = widget();
  int32_t width = w->width(), height = w->height();
  if (fScrollBars[SB_VERT].shown || fScrollBars[SB_HORZ].shown) {
    const int32_t extent = GetSystemMetrics(SM_CXVSCROLL);
    if (fScrollBars[SB_VERT].shown) width = std::max(0, width - extent);
    if (fScrollBars[SB_HORZ].shown) height = std::max(0, height - extent);
  }
  return Bounds(0, 0, width, height);
}

void ControlWindow::clientAreaChanged() {
  layoutScrollBars();
  // Children are realigned before WM_SIZE goes out, so its handler runs after their new layout.
  if (fControl) fControl->Realign();
  reportClientSize();
  InvalidateWindow(nullptr);
}

void ControlWindow::reportClientSize() {
  if (!fControl) return;
  const TRect client = WindowClientRect();
  if (client.Width() == fReportedWidth && client.Height() == fReportedHeight) return;
  // Stored before delivery: a WM_SIZE handler that leads back here with the same size then stops
  // at the comparison above instead of recursing.
  fReportedWidth = client.Width();
  fReportedHeight = client.Height();
  TMessage message;
  message.Msg = WM_SIZE;
  message.WParam = SIZE_RESTORED;
  message.LParam = MAKELPARAM(uint32_t(fReportedWidth), uint32_t(fReportedHeight));
  DeliverMessage(message);
}

}  // namespace varnexa::detail
