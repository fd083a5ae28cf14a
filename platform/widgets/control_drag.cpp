// The classic in-program drag of a control: started by BeginDrag, moved by
// the source's pointer messages (the source holds the pointer while its
// button is down), dropped on the control under the pointer.

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include "platform/widgets/control_window_p.h"
#include "platform/widgets/controls.h"

namespace varnexa {

namespace {

// The distance a pending drag waits for when none is given.
constexpr int32_t kDrgDefaultThreshold = 5;

struct DrgState {
  TControl* source = nullptr;
  bool started = false;
  int32_t threshold = kDrgDefaultThreshold;
  // Screen point where the pointer was when the drag was asked for.
  TPoint origin{0, 0};
  TControl* target = nullptr;
  bool accepted = false;
};

DrgState& drgState() {
  static DrgState state;
  return state;
}

// The control under a screen point: the windowed control of the toolkit
// widget there, or its graphic child at that point.
TControl* drgControlAt(const TPoint& Screen) {
  if (QApplication::instance() == nullptr) return nullptr;
  QWidget* w = QApplication::widgetAt(QPoint(Screen.X, Screen.Y));
  while (w != nullptr) {
    if (auto* window = dynamic_cast<detail::ControlWindow*>(w); window && window->control()) {
      TWinControl* control = window->control();
      if (TControl* child = control->ControlAtPos(control->ScreenToClient(Screen)))
        if (!dynamic_cast<TWinControl*>(child)) return child;
      return control;
    }
    w = w->parentWidget();
  }
  return nullptr;
}

// Asks Target whether it takes the source; Accept starts true when it has a
// drop handler.
bool drgAsk(TControl* Target, TControl* Source, const TPoint& Screen, TDragState State) {
  if (Target == nullptr) return false;
  bool accept = bool(Target->OnDragDrop);
  if (Target->OnDragOver) {
    const TPoint p = Target->ScreenToClient(Screen);
    const TDragOverEvent handler = Target->OnDragOver;
    handler(Target, Source, p.X, p.Y, State, accept);
  }
  return accept;
}

void drgStart(TControl* Source) {
  DrgState& s = drgState();
  s.started = true;
  if (Source->OnStartDrag) {
    const TNotifyEvent handler = Source->OnStartDrag;
    handler(Source);
  }
}

void drgMoveTo(TControl* Source, const TPoint& Screen) {
  DrgState& s = drgState();
  TControl* now = drgControlAt(Screen);
  if (now != s.target) {
    TControl* old = s.target;
    s.target = nullptr;
    s.accepted = false;
    if (old != nullptr) (void)drgAsk(old, Source, Screen, dsDragLeave);
    if (drgState().source != Source) return;
    s.target = now;
    s.accepted = drgAsk(now, Source, Screen, dsDragEnter);
  } else if (now != nullptr) {
    s.accepted = drgAsk(now, Source, Screen, dsDragMove);
  }
}

// Ends the running drag of Source, with a drop at Screen when Drop.
void drgFinish(TControl* Source, bool Drop, const TPoint& Screen) {
  DrgState& s = drgState();
  if (s.source != Source) return;
  const bool started = s.started;
  TControl* target = nullptr;
  bool accepted = false;
  if (started && Drop) {
    drgMoveTo(Source, Screen);
    if (drgState().source != Source) return;
    target = s.target;
    accepted = s.accepted;
  }
  s = DrgState{};
  if (!started) return;
  TPoint at{0, 0};
  if (target != nullptr && accepted) {
    at = target->ScreenToClient(Screen);
    if (target->OnDragDrop) {
      const TDragDropEvent handler = target->OnDragDrop;
      handler(target, Source, at.X, at.Y);
    }
  } else {
    target = nullptr;
  }
  if (Source->OnEndDrag) {
    const TEndDragEvent handler = Source->OnEndDrag;
    handler(Source, target, at.X, at.Y);
  }
}

TPoint drgCursor() {
  TPoint p{0, 0};
  (void)GetCursorPos(p);
  return p;
}

}  // namespace

void TControl::BeginDrag(bool Immediate, int32_t Threshold) {
  DrgState& s = drgState();
  if (s.source != nullptr) s.source->EndDrag(false);
  s = DrgState{};
  s.source = this;
  s.threshold = Threshold < 0 ? kDrgDefaultThreshold : Threshold;
  s.origin = drgCursor();
  if (Immediate) drgStart(this);
}

void TControl::EndDrag(bool Drop) { drgFinish(this, Drop, drgCursor()); }

bool TControl::Dragging() const {
  const DrgState& s = drgState();
  return s.source == this && s.started;
}

namespace detail {

void dragPointerMoved(TControl* Control, int32_t X, int32_t Y) {
  DrgState& s = drgState();
  if (s.source != Control) return;
  const TPoint screen = Control->ClientToScreen(TPoint{X, Y});
  if (!s.started) {
    if (std::abs(screen.X - s.origin.X) < s.threshold && std::abs(screen.Y - s.origin.Y) < s.threshold) return;
    drgStart(Control);
    if (drgState().source != Control) return;
  }
  drgMoveTo(Control, screen);
}

void dragButtonReleased(TControl* Control, int32_t X, int32_t Y) {
  const DrgState& s = drgState();
  if (s.source != Control) return;
  drgFinish(Control, true, Control->ClientToScreen(TPoint{X, Y}));
}

void dragControlGone(TControl* Control) noexcept {
  DrgState& s = drgState();
  if (s.source == Control) s = DrgState{};
  if (s.target == Control) {
    s.target = nullptr;
    s.accepted = false;
  }
}

}  // namespace detail

}  // namespace varnexa
