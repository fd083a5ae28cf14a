#include "foundation/ui/shape_pickers.h"

#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/system_metrics.h"
#include "platform/widgets/choice_controls.h"

namespace varnexa {

void VXAdjustComboItemHeight(TComboBox* Combo) noexcept {
  if (Combo == nullptr || Combo->Style() != csOwnerDrawFixed) return;
  try {
    TCanvas* canvas = Combo->Canvas();
    // Measuring once puts the font into the canvas's context.
    (void)canvas->TextHeight("W");
    TEXTMETRIC metrics;
    if (!GetTextMetrics(canvas->Handle(), &metrics)) return;
    const int32_t height = metrics.tmHeight + 2 * GetSystemMetrics(SM_CYBORDER);
    if (Combo->ItemHeight() < height) Combo->SetItemHeight(height);
  } catch (...) {
    // A list that cannot be measured keeps its height.
  }
}

}  // namespace varnexa
