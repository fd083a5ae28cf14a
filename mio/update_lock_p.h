#pragma once
// Holding back a container's view refreshes across a run of edits. Private
// to the module.

#include "mio/multi_bitmap.h"

namespace varnexa::detail {

// LockUpdate for the life of the scope; UnlockUpdate also when a step
// raises.
class UpdateLock {
public:
  explicit UpdateLock(TVXCustomMultiBitmap& Owner) : fOwner(Owner) { fOwner.LockUpdate(); }
  ~UpdateLock() { fOwner.UnlockUpdate(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

private:
  TVXCustomMultiBitmap& fOwner;
};

}  // namespace varnexa::detail
