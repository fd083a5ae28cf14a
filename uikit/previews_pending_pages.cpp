// The pages of the previews dialog whose controls are not built yet: they
// keep their place in the page table (their tabs show when asked for) and
// apply nothing.

#include "platform/widgets/page_controls.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "uikit/previews.h"

namespace varnexa {

void TfPreviews::buildPendingPages() {
  // Incomplete: the effect pages bump map, lens and FFT have no controls,
  // no loading, application or storing steps yet.
  for (const TPreviewsPage page : {ppgBumpMap, ppgLens, ppgFFT})
    (void)Pages[page];
}

}  // namespace varnexa
