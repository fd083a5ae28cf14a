#pragma once
// A progress record's abort flag for the life of a scope: a record that
// carries no flag of its own borrows one from the scope (and gives it back
// when the scope ends), so that a codec can always flag a failure. Failures
// go through abortWith (foundation/failure.h), which records their reason.

#include <string_view>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API AbortScope {
public:
  // The record holds the flag's address only while the scope lives (the
  // destructor takes it back), which the compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
  explicit AbortScope(TProgressRec& Progress) noexcept : fProgress(Progress), fBorrowed(!Progress.Aborting) {
    if (fBorrowed) fProgress.Aborting = &fOwn;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  ~AbortScope() {
    if (fBorrowed) fProgress.Aborting = nullptr;
  }
  AbortScope(const AbortScope&) = delete;
  AbortScope& operator=(const AbortScope&) = delete;

  bool isSet() const noexcept { return *fProgress.Aborting; }
  // Fails the operation with Reason ("PCX: ..."), recorded for the front
  // end's log.
  void set(std::string_view Reason) noexcept { abortWith(fProgress, Reason); }

private:
  TProgressRec& fProgress;
  bool fBorrowed;
  bool fOwn = false;
};

}  // namespace varnexa
