/*
 * Turns a count of finished steps into whole percentages for the record's handler.
 */
#include "foundation/progress_steps.h"

#include <algorithm>
#include <limits>

namespace varnexa {

ProgressSteps::ProgressSteps(TProgressRec& Progress, int64_t Steps) noexcept
    : fProgress(Progress), fSteps(std::max<int64_t>(Steps, 0)) {
  fProgress.per1 = fSteps > 0 ? 100.0 / static_cast<double>(fSteps) : 0.0;
  fProgress.val = 0;
}

void ProgressSteps::reached(int64_t Done) {
  fDone = std::clamp<int64_t>(Done, 0, fSteps);
  fProgress.val = static_cast<int32_t>(std::min<int64_t>(fDone, std::numeric_limits<int32_t>::max()));
  if (fSteps == 0 || !fProgress.fOnProgress) return;
  // fDone * 100 stays far inside 64 bits: fSteps counts rows or bytes of
  // one image.
  const auto percent = static_cast<int32_t>(fDone * 100 / fSteps);
  // fLast starts at -1, so 0 is told too; with 1000 steps, the counts 0 to 9 all give 0 and call
  // the handler once.
  if (percent == fLast) return;
  fLast = percent;
  fProgress.fOnProgress(fProgress.Sender, percent);
}

}  // namespace varnexa
