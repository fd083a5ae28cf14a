/*
 * Finds the toolkit widget behind a windowed control, going through Handle() so that a missing
 * window is made first.
 */
#include "platform/widgets/dialog_controls.h"

#include "platform/widgets/control_window_p.h"

namespace varnexa::detail {

void* controlWidget(TWinControl* Control) {
  if (Control == nullptr) return nullptr;
  auto* window = dynamic_cast<ControlWindow*>(Control->Handle());
  return window != nullptr ? static_cast<void*>(window->widget()) : nullptr;
}

}  // namespace varnexa::detail
