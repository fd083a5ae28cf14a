#pragma once
// Helpers of the widget tests: running the event loop until something
// happened, and the toolkit widget behind a control.

#include <QtWidgets/QWidget>

#include "platform/widgets/control_window_p.h"
#include "platform/widgets/controls.h"
#include "tests/support/event_loop.h"

namespace varnexa::testing {

inline QWidget* widgetOf(TWinControl* Control) {
  auto* window = dynamic_cast<detail::ControlWindow*>(Control->Handle());
  return window ? window->widget() : nullptr;
}

}  // namespace varnexa::testing
