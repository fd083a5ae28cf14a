// The front end's acquisition entry points: they hand the work to the
// acquisition front end that the device layer installs (varnexa_io.h).

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

bool TVarnexaIO::SelectAcquireSource(TVXAcquireApis Apis) {
  if (fAcquireParams == nullptr) {
    // The source list of a machine without a device layer is empty, and an
    // empty list is what the user is told about.
    detail::showMessageBox("No acquisition devices could be located on your computer.", {}, true);
    return false;
  }
  return fAcquireParams->SelectSource(Apis);
}

bool TVarnexaIO::Acquire(bool bResetParams) {
  if (fAcquireParams == nullptr) return false;
  CheckHasBitmap();
  if (bResetParams) Params()->SetDefaultParams();
  if (!fAcquireParams->Acquire(fVXBitmap, Params(), Params()->NativePixelFormat)) return false;
  Update();
  return true;
}

}  // namespace varnexa
