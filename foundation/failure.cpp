#include "foundation/failure.h"

#include <utility>

namespace varnexa {

namespace {

// The innermost scope of each thread: a chain of objects on that thread's
// stack, never shared with another thread.
thread_local FailureScope* tInnermost = nullptr;

}  // namespace

FailureScope::FailureScope() noexcept : fOuter(tInnermost) { tInnermost = this; }

FailureScope::~FailureScope() {
  tInnermost = fOuter;
  if (fOuter != nullptr && fOuter->fReason.empty()) fOuter->fReason = std::move(fReason);
}

void noteFailure(std::string_view Reason) noexcept {
  FailureScope* scope = tInnermost;
  if (scope == nullptr || !scope->fReason.empty() || Reason.empty()) return;
  try {
    scope->fReason.assign(Reason);
  } catch (...) {
    // Without memory for the text the failure itself still stands.
  }
}

void abortWith(TProgressRec& Progress, std::string_view Reason) noexcept {
  if (Progress.Aborting != nullptr) *Progress.Aborting = true;
  noteFailure(Reason);
}

}  // namespace varnexa
