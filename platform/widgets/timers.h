#pragma once
// The timer component: OnTimer runs on the GUI thread every Interval
// milliseconds while the timer is Enabled, Interval is above 0 and OnTimer
// is set. Changing Interval or re-enabling restarts the count. An exception
// raised by OnTimer goes to the application's exception handling
// (TApplication::HandleException) and the timer keeps running; OnTimer may
// free the timer itself.

#include <cstdint>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  uint32_t Interval() const noexcept { return fInterval; }
  void SetInterval(uint32_t Value);
  bool Enabled() const noexcept { return fEnabled; }
  void SetEnabled(bool Value);

  TNotifyEvent OnTimer;

protected:
  // Calls OnTimer.
  virtual void Timer();

private:
  void updateTimer();
  void tick();

  uint32_t fInterval = 1000;
  bool fEnabled = true;
  // The running toolkit timer, 0 when stopped.
  uintptr_t fTimer = 0;
  // Expires with the object: a tick whose handler freed the timer touches
  // nothing afterwards.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};

}  // namespace varnexa
