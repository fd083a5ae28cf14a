// The deferred free of release_later.h: an agent object of the toolkit
// waits for a posted event, and while the component is still busy tries
// again every few milliseconds.

#include "platform/widgets/release_later.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimerEvent>

#include "platform/rtl/classes.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/controls.h"

namespace varnexa {

namespace {

const QEvent::Type kReleaseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// How often a component still busy is looked at again (a dialog one of its
// buttons opened may stay for a long time).
constexpr int kRetryMs = 50;

// One of the component's windows is handling an event now.
bool handlingEvent(TControl* Control) {
  auto* control = dynamic_cast<TWinControl*>(Control);
  if (control == nullptr) return false;
  if (control->HandleAllocated()) {
    auto* window = dynamic_cast<detail::ControlWindow*>(control->Handle());
    if (window != nullptr && window->dispatching()) return true;
  }
  for (int32_t i = 0; i < control->ControlCount(); ++i)
    if (handlingEvent(control->Controls(i))) return true;
  return false;
}

class ReleaseAgent;

// Hears of the component's end when other hands free it first.
class ReleaseWatch final : public TComponent {
public:
  ReleaseWatch(ReleaseAgent* Agent, TComponent* Target) : TComponent(nullptr), fAgent(Agent), fTarget(Target) {
    Target->FreeNotification(this);
  }
  ~ReleaseWatch() override { take(); }

  TComponent* target() const noexcept { return fTarget; }
  // The component, no longer watched.
  TComponent* take() {
    TComponent* target = fTarget;
    fTarget = nullptr;
    if (target != nullptr) target->RemoveFreeNotification(this);
    return target;
  }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  ReleaseAgent* fAgent;
  TComponent* fTarget;
};

class ReleaseAgent final : public QObject {
public:
  explicit ReleaseAgent(TComponent* Target)
      : fWatch(this, Target), fLoopLevel(QThread::currentThread()->loopLevel()) {
    QCoreApplication::postEvent(this, new QEvent(kReleaseEvent));
  }

protected:
  bool event(QEvent* Event) override {
    if (Event->type() != kReleaseEvent) return QObject::event(Event);
    attempt();
    return true;
  }
  void timerEvent(QTimerEvent* Event) override {
    killTimer(Event->timerId());
    attempt();
  }

private:
  // Frees the component and the agent, or waits a little longer. The agent
  // goes here, within its own event: nothing of it is touched afterwards.
  void attempt() {
    TComponent* target = fWatch.target();
    auto* control = dynamic_cast<TControl*>(target);
    if (target != nullptr &&
        (QThread::currentThread()->loopLevel() > fLoopLevel || (control != nullptr && handlingEvent(control)))) {
      startTimer(kRetryMs);
      return;
    }
    fWatch.take();
    delete this;
    delete target;
  }

  ReleaseWatch fWatch;
  int fLoopLevel;
};

void ReleaseWatch::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != fTarget) return;
  fTarget = nullptr;
  // Freed by other hands: the agent has nothing left to do.
  delete fAgent;
}

}  // namespace

void ReleaseLater(TComponent* Component) {
  if (Component == nullptr || Component->ComponentState().Contains(csDestroying)) return;
  if (QCoreApplication::instance() == nullptr) {
    delete Component;
    return;
  }
  new ReleaseAgent(Component);
}

}  // namespace varnexa
