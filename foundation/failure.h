#pragma once
// The one failure path of the pack's readers and writers.
//
// A reader that meets data it cannot use, or a writer whose stream refuses
// bytes, calls abortWith: the progress record's Aborting flag goes up and the
// reason is kept by the innermost FailureScope open on the thread. The
// input/output front end opens a scope around every load and save and writes
// the reason of a failed one to the pack's debug log, so a user can learn why
// a file did not load.
//
// Exceptions inside codecs follow one rule:
// - Bad data never raises. Content that is truncated, inconsistent, hostile
//   or too large (see image_limits.h) ends the read with abortWith and
//   whatever was decoded so far; a writer's short write ends the same way.
//   An error a C library reports through its own mechanism (libjpeg's and
//   libpng's error exits) is caught at the codec's boundary and becomes an
//   abortWith with the library's message.
// - Exceptions propagate for what is not the data's fault: the caller's
//   errors (no image to work on, an option the format refuses where the
//   format says it raises), a codec or service this build does not have,
//   files that cannot be opened or created, and running out of memory. The
//   front end still ends the operation (DoImageLoaded, DoFinishWork) before
//   passing them on.

#include <string>
#include <string_view>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Sets Progress's Aborting flag (when the record has one) and records Reason
// with the innermost FailureScope of the calling thread. The first reason a
// scope receives stands: later failures that follow from it do not hide it.
VARNEXA_API void abortWith(TProgressRec& Progress, std::string_view Reason) noexcept;
// Records Reason only, for a failure that is reported through a Boolean
// result rather than a progress record.
VARNEXA_API void noteFailure(std::string_view Reason) noexcept;

// Collects the reason of a failure within its lifetime on one thread. Scopes
// nest: a reason goes to the innermost one and, when that scope ends, on to
// the scope around it (whose own first reason stands). An inner step whose
// failure is tolerated (a thumbnail that does not decode) opens a
// ToleratedFailures scope, keeping its reason away from the outer operation.
class VARNEXA_API FailureScope {
public:
  FailureScope() noexcept;
  ~FailureScope();
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;

  // Empty while nothing failed.
  const std::string& reason() const noexcept { return fReason; }
  bool failed() const noexcept { return !fReason.empty(); }
  void clear() noexcept { fReason.clear(); }

private:
  friend void noteFailure(std::string_view) noexcept;
  std::string fReason;
  FailureScope* fOuter;
};

// A scope for a step whose failure the operation around it tolerates: the
// reasons recorded within it stay there.
class VARNEXA_API ToleratedFailures : public FailureScope {
public:
  ToleratedFailures() noexcept = default;
  ~ToleratedFailures() { clear(); }
};

}  // namespace varnexa
