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

bool TVarnexaIO::TwainAcquireOpen() {
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  if (fgrec != nullptr || fVarnexaView == nullptr || factories.OpenModelessTwain == nullptr || !fTwainParams)
    return false;
  fAborting = false;
  fgrec = factories.OpenModelessTwain(
      fTwainParams.get(), Params(), [this] { DoAcquireClose(); },
      [this](TVXBitmap* Bitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
        DoAcquireBitmap(Bitmap, IOParams, DpiX, DpiY);
      },
      Params()->NativePixelFormat);
  return fgrec != nullptr;
}

void TVarnexaIO::TwainAcquireClose() {
  if (fgrec == nullptr) return;
  void* handle = fgrec;
  fgrec = nullptr;
  ioAcquisitionFactories().CloseModelessTwain(handle);
}

void TVarnexaIO::DoAcquireBitmap(TVXBitmap* ABitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
  if (!MakeConsistentBitmap({})) return;
  bool handled = false;
  DoOnAcquireBitmap(ABitmap, DpiX, DpiY, handled);
  if (handled) return;
  IOParams = Params();
  fVXBitmap->AssignEx(ABitmap, true);
  if (fAutoAdjustDPI) adjustDPIAfterLoad();
  Update();
}

void TVarnexaIO::DoAcquireClose() {
  fgrec = nullptr;
  if (OnAcquireClose) OnAcquireClose(this);
}

bool TVarnexaIO::Acquire(bool bResetParams) {
  // While a modeless TWAIN acquisition is open its pages are the images.
  if (fgrec != nullptr) return true;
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
