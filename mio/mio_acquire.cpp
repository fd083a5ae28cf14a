// Acquiring pages from scanners straight into the list, one image a page.

#include <algorithm>

#include "bitmap/bitmap.h"
#include "io/aspect_from_dpi.h"
#include "io/io_params.h"
#include "io/varnexa_io_hooks.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "mio/varnexa_mio.h"

namespace varnexa {

// Brings scanned and camera pages into the image list through factories that other modules
// install. The settings objects are created on first request and kept, and the getters and source
// calls go through AcquireParams, answering null, false or an empty source when it yields nothing.
// Acquire runs a whole acquisition before it returns, while TwainAcquireOpen leaves one running
// with its handle in fgrec until it is closed. Both fix a starting index in fTwainNextToInsert and
// hand their pages to DoAcquireBitmap, which stores a page and moves that index on.
IVXIOAcquireParams* TVarnexaMIO::AcquireParams() {
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  if (fAcquireParams == nullptr && factories.CreateAcquireParamsFor != nullptr) {
    fAcquireParams = factories.CreateAcquireParamsFor(this);
    // The camera-folder importer comes with the settings, attached to them,
    // so that their source list holds the camera folders from the start.
    if (fAcquireParams != nullptr && fDCIMParams == nullptr && factories.CreateDCIMParamsFor != nullptr) {
      fDCIMParams = factories.CreateDCIMParamsFor(this, fAcquireParams.get());
      if (fDCIMParams != nullptr) fDCIMParams->SetAborting(fAborting);
    }
  }
  return fAcquireParams.get();
}

IVXIOTwainParams* TVarnexaMIO::TwainParams() {
  IVXIOAcquireParams* params = AcquireParams();
  return params != nullptr ? params->AttachedTwainParams() : nullptr;
}

// AcquireParams runs first because it may create the importer itself, attached to the settings.
// Only when that left fDCIMParams null is one made here.
IVXIODcimAcquire* TVarnexaMIO::DCIMParams() {
  IVXIOAcquireParams* params = AcquireParams();
  // Without acquisition settings the importer still serves on its own.
  if (fDCIMParams == nullptr && ioAcquisitionFactories().CreateDCIMParamsFor != nullptr) {
    fDCIMParams = ioAcquisitionFactories().CreateDCIMParamsFor(this, params);
    if (fDCIMParams != nullptr) fDCIMParams->SetAborting(fAborting);
  }
  return fDCIMParams.get();
}

IVXIOWia* TVarnexaMIO::GetWIAParams() {
  if (fWIA == nullptr && ioAcquisitionFactories().WIAParamsOf != nullptr) {
    if (IVXIOAcquireParams* params = AcquireParams())
      fWIA = ioAcquisitionFactories().WIAParamsOf(params, [this](int32_t percentage) {
        // WIA progress is passed on under this component as the sender. The answer turns false
        // once fAborting is set, which is how an abort reaches the WIA side.
        if (OnProgress) OnProgress(this, percentage);
        return !fAborting;
      });
  }
  return fWIA;
}

// With image 2 of 5 selected the pages start at index 2; with AppendAtEnd, no view or no selection
// they start at 5. Without a list the answer is 0.
int32_t TVarnexaMIO::acquireInsertIndex(bool AppendAtEnd) const {
  if (fMView != nullptr && !AppendAtEnd && fMView->SelectedImage() >= 0) return fMView->SelectedImage();
  const TVXCustomMultiBitmap* target = VXMBitmap();
  return target != nullptr ? target->Count() : 0;
}

bool TVarnexaMIO::SelectAcquireSource(TVXAcquireApis Apis) {
  IVXIOAcquireParams* params = AcquireParams();
  return params != nullptr && params->SelectSource(Apis);
}

bool TVarnexaMIO::SetAcquireSource(TVXAcquireApi Api, const AcquireLocation& Location) {
  IVXIOAcquireParams* params = AcquireParams();
  return params != nullptr && params->SetSource(Api, Location);
}

TVXAcquireSource TVarnexaMIO::SelectedAcquireSource() {
  IVXIOAcquireParams* params = AcquireParams();
  return params != nullptr ? params->GetSelectedSource() : TVXAcquireSource{};
}

bool TVarnexaMIO::Acquire(bool AppendAtEnd) {
  // While a modeless acquisition is open, this returns true at once and acquires nothing, since
  // both would share fTwainNextToInsert.
  if (fgrec != nullptr) return true;
  bool result = false;
  try {
    fAborting = false;
    if (VXMBitmap() == nullptr) throw EVXException("No image list to acquire into");
    // Taken once, before the first page: DoAcquireBitmap counts on from here, so the pages keep
    // the order they were scanned in.
    fTwainNextToInsert = acquireInsertIndex(AppendAtEnd);
    if (IVXIOAcquireParams* params = AcquireParams()) {
      result = params->AcquirePages(
          [this](TVXBitmap* Bitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
            DoAcquireBitmap(Bitmap, IOParams, DpiX, DpiY);
          },
          OnProgress ? TVXProgressEvent([this](TObject*, int32_t per) { OnProgress(this, per); }) : TVXProgressEvent{},
          fNativePixelFormat);
    }
    Update();
  } catch (...) {
    // Exceptions end here, the missing list above included, and the caller sees only false. Pages
    // stored before the failure stay in the list, and the end of work is still told.
    result = false;
  }
  DoFinishWork();
  return result;
}

void TVarnexaMIO::DoAcquireBitmap(TVXBitmap* ABitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
  bool handled = false;
  if (OnAcquireBitmap) OnAcquireBitmap(this, ABitmap, DpiX, DpiY, handled);
  // A handler that sets handled has taken the page over: nothing is inserted and the index does
  // not advance.
  if (handled || VXMBitmap() == nullptr) return;
  // The list may have shrunk since the last page, for example through an event handler. A next
  // index of 7 in a list of 4 becomes 4, the end.
  const int32_t idx = std::clamp(fTwainNextToInsert, 0, VXMBitmap()->Count());
  fTwainNextToInsert = idx;
  insertImageAt(idx);
  TIOParams* params = VXMBitmap()->GetParams(idx);
  // Hands the new image's own parameters back to the caller through the reference, in place of
  // those it passed in.
  IOParams = params;
  // The resolution counts only when both axes are known; a zero in either leaves both parameters
  // as they are.
  if (params != nullptr && DpiX != 0 && DpiY != 0) {
    params->SetDpiX(DpiX);
    params->SetDpiY(DpiY);
  }
  // Has to follow the DPI assignment, which it reads, and precede setImageAt, so that the adjusted
  // bitmap is the one stored.
  if (fAutoAdjustDPI && params != nullptr) VXAdjustAspectToDPI(ABitmap, params, fFilteredAdjustDPI);
  setImageAt(idx, ABitmap);
  VXMBitmap()->SetImageDelayTime(idx, 100);
  if (OnAfterAcquireBitmap) OnAfterAcquireBitmap(this, idx);
  ++fTwainNextToInsert;
}

bool TVarnexaMIO::TwainAcquireOpen() {
  if (fgrec != nullptr || VXMBitmap() == nullptr) return false;
  const IoAcquisitionFactories& factories = ioAcquisitionFactories();
  IVXIOAcquireParams* acquire = AcquireParams();
  IVXIOTwainParams* twain = acquire != nullptr ? acquire->AttachedTwainParams() : nullptr;
  if (factories.OpenModelessTwain == nullptr || twain == nullptr) return false;
  fTwainNextToInsert = acquireInsertIndex(false);
  SetAborting(false);
  // The engine writes into these parameters for every page until the
  // acquisition closes, so they live as long as it.
  auto params = std::make_unique<TIOParams>(nullptr);
  fgrec = factories.OpenModelessTwain(
      twain, params.get(), [this] { DoAcquireClose(); },
      [this](TVXBitmap* Bitmap, TObject*& IOParams, int32_t DpiX, int32_t DpiY) {
        DoAcquireBitmap(Bitmap, IOParams, DpiX, DpiY);
      },
      fNativePixelFormat);
  // Kept only when the engine opened; after a refusal the local pointer frees them on return.
  if (fgrec != nullptr) fgrecParams = std::move(params);
  return fgrec != nullptr;
}

void TVarnexaMIO::TwainAcquireClose() {
  if (fgrec == nullptr) return;
  void* handle = fgrec;
  // Cleared before the engine is called, so a close arriving from inside that call finds nothing
  // left to do. The parameters go last, because the engine may write to them until it has closed.
  fgrec = nullptr;
  ioAcquisitionFactories().CloseModelessTwain(handle);
  fgrecParams.reset();
}

void TVarnexaMIO::DoAcquireClose() {
  // Cleared before the event, so that a handler can already open the next acquisition. The
  // parameters stay until a later open replaces them or the component goes.
  fgrec = nullptr;
  if (OnAcquireClose) OnAcquireClose(this);
}

}  // namespace varnexa
