// The front end's acquisition entry points: they hand the work to the
// acquisition front end that the device layer installs (varnexa_io.h).

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/io_thread.h"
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

bool TVarnexaIO::SetAcquireSource(TVXAcquireApi Api, const TVXAcquireLocation& Location) {
  return fAcquireParams != nullptr && fAcquireParams->SetSource(Api, Location);
}

TVXAcquireSource TVarnexaIO::SelectedAcquireSource() {
  return fAcquireParams != nullptr ? fAcquireParams->GetSelectedSource() : TVXAcquireSource{};
}

IVXIOWia* TVarnexaIO::WIAParams() {
  if (fWIA == nullptr && ioAcquisitionFactories().CreateWIAParams != nullptr)
    fWIA = ioAcquisitionFactories().CreateWIAParams(this);
  return fWIA.get();
}

bool TVarnexaIO::WIAProgressCallback(int32_t percentage) {
  if (fOnIntProgress) fOnIntProgress(this, percentage);
  return !fAborting;
}

void TVarnexaIO::DoOnAcquireBitmap(TVXBitmap* ABitmap, int32_t DpiX, int32_t DpiY, bool& Handled) {
  if (OnAcquireBitmap) OnAcquireBitmap(this, ABitmap, DpiX, DpiY, Handled);
}

bool TVarnexaIO::Acquire(bool bResetParams) {
  if (wantsAsync()) {
    TVXIOThread::CreateAcquire(this, [this](bool Reset) { return Acquire(Reset); }, bResetParams);
    return true;
  }
  bool result = false;
  try {
    fAborting = false;
    if (MakeConsistentBitmap({})) {
      if (bResetParams) Params()->SetDefaultParams();
      if (fAcquireParams != nullptr) {
        // The user's progress handler itself: an acquisition reports straight
        // to it, on the thread that acquires.
        result = fAcquireParams->Acquire(fVXBitmap, Params(), Params()->NativePixelFormat);
      }
      if (result) {
        bool handled = false;
        DoOnAcquireBitmap(fVXBitmap, Params()->DpiX(), Params()->DpiY(), handled);
        if (fAcquireParams->GetSelectedSourceApi() == vxaTwain && fAutoAdjustDPI) adjustDPIAfterLoad();
      }
      Update();
    }
  } catch (...) {
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return result;
}

}  // namespace varnexa
