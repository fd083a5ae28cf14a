#pragma once
// Progress of a reader's or writer's run of steps (rows, planes, passes x
// rows), told through its TProgressRec, and the abort test every step loop
// makes. Failures go through abortWith (foundation/failure.h).

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

// True when the record carries an abort flag and the flag is up. A record
// without a flag is never aborted.
[[nodiscard]] inline bool isAborting(const TProgressRec& Progress) noexcept {
  return Progress.Aborting != nullptr && *Progress.Aborting;
}

// Tells the record's handler the whole percentage of a run of Steps steps,
// each value once and in order. The percentage is Done * 100 / Steps in
// integers, so the last step always tells 100 (a floating step of 100 /
// Steps can fall just short of it). The record's per1 holds 100 / Steps and
// its val the steps done, as the handlers of the pack expect. A run of no
// steps tells nothing.
class VARNEXA_API ProgressSteps {
public:
  ProgressSteps(TProgressRec& Progress, int64_t Steps) noexcept;
  ProgressSteps(const ProgressSteps&) = delete;
  ProgressSteps& operator=(const ProgressSteps&) = delete;

  // Done of the Steps are finished (a loop that reports before its step
  // passes the step's index).
  void reached(int64_t Done);
  // Count more steps are finished.
  void advance(int64_t Count = 1) { reached(fDone + Count); }
  [[nodiscard]] bool aborting() const noexcept { return isAborting(fProgress); }

private:
  TProgressRec& fProgress;
  int64_t fSteps;
  int64_t fDone = 0;
  int32_t fLast = -1;
};

}  // namespace varnexa
