// The front end's acquisition entry points: they hand the work to the
// acquisition front end that the device layer installs (varnexa_io.h).

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/io_thread.h"
#include "io/varnexa_io.h"
#include "io/varnexa_io_hooks.h"
#include "io/varnexa_io_p.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

bool TVarnexaIO::SelectAcquireSource(TVXAcquireApis Apis) {
  if (fImpl->acquisition.params == nullptr) {
    // The source list of a machine without a device layer is empty, and an
    // empty list is what the user is told about.
    detail::showMessageBox("No acquisition devices could be located on your computer.", {}, true);
    return false;
  }
  // Reached only with a device layer present; its answer is passed on unchanged, so false can also
  // come from here without the message box above.
  return fImpl->acquisition.params->SelectSource(Apis);
}

bool TVarnexaIO::SetAcquireSource(TVXAcquireApi Api, const AcquireLocation& Location) {
  return fImpl->acquisition.params != nullptr && fImpl->acquisition.params->SetSource(Api, Location);
}

TVXAcquireSource TVarnexaIO::SelectedAcquireSource() {
  // With no device layer the caller gets a value-initialised source rather than an error.
  return fImpl->acquisition.params != nullptr ? fImpl->acquisition.params->GetSelectedSource() : TVXAcquireSource{};
}

IVXIOWia* TVarnexaIO::WIAParams() {
  Impl::Acquisition& acquisition = fImpl->acquisition;
  // Created on first use and kept in fImpl, which owns it; callers get a bare pointer. With no
  // factory installed the result is null, and a later call tries again.
  if (acquisition.wia == nullptr && ioAcquisitionFactories().CreateWIAParams != nullptr)
    acquisition.wia = ioAcquisitionFactories().CreateWIAParams(this);
  return acquisition.wia.get();
}

bool TVarnexaIO::WIAProgressCallback(int32_t percentage) {
  Impl::Work& work = fImpl->work;
  if (work.onIntProgress) work.onIntProgress(this, percentage);
  // False asks the acquisition to stop. The flag is read after the handler has run, so an abort
  // set inside the handler takes effect on this same call.
  return !work.aborting;
}

void TVarnexaIO::DoOnAcquireBitmap(TVXBitmap* ABitmap, int32_t DpiX, int32_t DpiY, bool& Handled) {
  if (OnAcquireBitmap) OnAcquireBitmap(this, ABitmap, DpiX, DpiY, Handled);
}

bool TVarnexaIO::TwainAcquireOpen() {
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  Impl::Acquisition& acquisition = fImpl->acquisition;
  // A second open is refused while a handle is held, so the first handle is never overwritten and
  // lost.
  if (acquisition.modelessTwain != nullptr || fImpl->image.view == nullptr || factories.OpenModelessTwain == nullptr ||
      !acquisition.twain)
    return false;
  // Clears an abort left over from earlier work.
  fImpl->work.aborting = false;
  // Both callbacks capture this, so the object must outlive the open session. Pages arrive through
  // DoAcquireBitmap, and the end of the session through DoAcquireClose.
  acquisition.modelessTwain = factories.OpenModelessTwain(
      acquisition.twain.get(), Params(), [this] { DoAcquireClose(); },
      [this](TVXBitmap* Bitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
        DoAcquireBitmap(Bitmap, IOParams, DpiX, DpiY);
      },
      Params()->NativePixelFormat);
  return fImpl->acquisition.modelessTwain != nullptr;
}

void TVarnexaIO::TwainAcquireClose() {
  Impl::Acquisition& acquisition = fImpl->acquisition;
  if (acquisition.modelessTwain == nullptr) return;
  void* handle = acquisition.modelessTwain;
  // The member is cleared before the close call, so a nested TwainAcquireClose returns at the null
  // check instead of closing the same handle twice.
  acquisition.modelessTwain = nullptr;
  ioAcquisitionFactories().CloseModelessTwain(handle);
}

void TVarnexaIO::DoAcquireBitmap(TVXBitmap* ABitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
  if (!MakeConsistentBitmap({})) return;
  bool handled = false;
  DoOnAcquireBitmap(ABitmap, DpiX, DpiY, handled);
  // A handler that sets handled keeps the page to itself: the current image stays as it was and
  // IOParams is not set.
  if (handled) return;
  IOParams = Params();
  fImpl->image.vxBitmap->AssignEx(ABitmap, true);
  if (fImpl->options.autoAdjustDPI) detail::adjustDPIAfterLoad(*this);
  Update();
}

void TVarnexaIO::DoAcquireClose() {
  // Only forgets the handle, without closing it. It is cleared before the event, so an
  // OnAcquireClose handler can already open a new session.
  fImpl->acquisition.modelessTwain = nullptr;
  if (OnAcquireClose) OnAcquireClose(this);
}

bool TVarnexaIO::Acquire(bool bResetParams) {
  // While a modeless TWAIN acquisition is open its pages are the images.
  if (fImpl->acquisition.modelessTwain != nullptr) return true;
  if (fImpl->wantsAsync()) {
    // The worker calls Acquire again with the same reset flag. True here means only that the work
    // was handed over, not that an image was acquired.
    TVXIOThread::CreateAcquire(this, [this](bool Reset) { return Acquire(Reset); }, bResetParams);
    return true;
  }
  bool result = false;
  try {
    fImpl->work.aborting = false;
    if (MakeConsistentBitmap({})) {
      if (bResetParams) Params()->SetDefaultParams();
      if (fImpl->acquisition.params != nullptr) {
        // The user's progress handler itself: an acquisition reports straight
        // to it, on the thread that acquires.
        result = fImpl->acquisition.params->Acquire(fImpl->image.vxBitmap, Params(), Params()->NativePixelFormat);
      }
      if (result) {
        bool handled = false;
        DoOnAcquireBitmap(fImpl->image.vxBitmap, Params()->DpiX(), Params()->DpiY(), handled);
        // params needs no null check here, since result can only become true through it.
        if (fImpl->acquisition.params->GetSelectedSourceApi() == vxaTwain && fImpl->options.autoAdjustDPI)
          detail::adjustDPIAfterLoad(*this);
      }
      // Also runs when nothing was acquired.
      Update();
    }
  } catch (...) {
    // Work is finished on the failure path too, before the exception travels on. The two early
    // returns above skip this, as they start no work in this call.
    DoFinishWork();
    throw;
  }
  DoFinishWork();
  return result;
}

}  // namespace varnexa
