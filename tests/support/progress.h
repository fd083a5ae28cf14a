#pragma once
// The progress record the readers and writers take, as a test passes it:
// no handler, and an abort flag to look at afterwards.

#include "foundation/definitions.h"

namespace varnexa::testing {

// A progress record with no handler whose abort flag starts cleared: the
// object's own flag, or the caller's Aborting. Converts to the record, so
// it is passed where a TProgressRec& is taken.
class NullProgress {
public:
  NullProgress() { VXInitNullProgress(fAborting, true, fRec); }
  explicit NullProgress(bool& Aborting) { VXInitNullProgress(Aborting, true, fRec); }
  NullProgress(const NullProgress&) = delete;
  NullProgress& operator=(const NullProgress&) = delete;

  operator TProgressRec&() { return fRec; }
  TProgressRec& rec() { return fRec; }
  // Whether the operation asked to stop (the flag the record points to).
  bool aborting() const { return *fRec.Aborting; }

private:
  bool fAborting = false;
  TProgressRec fRec;
};

}  // namespace varnexa::testing
