// TVarnexaMIO: construction, the target and the operations every loader and
// saver share.

#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "io/varnexa_io_hooks.h"
#include "mio/multi_bitmap.h"
#include "mio/multi_image_view.h"
#include "mio/multi_params.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/graphics.h"

namespace varnexa {

// Tells which file types can hold several images and gives the component its target, which is an
// attached view, a caller's container or a container of its own. VXMBitmap looks the target up
// anew on each call and prefers the view's list. The image operations branch the same way, through
// the view if there is one and otherwise straight on fVXMBitmap, so loaders and savers need not
// know which they serve. They expect a target to exist, which callers check with hasTarget. Update
// locks, progress and the end-of-work events are shared here too.
bool VXIsMultiImageLoadFormat(int32_t FileType) {
  switch (FileType) {
    case 1: case 2: case 6: case 15: case 19: case 22: case 23: case 28: case 32: case 33: case 34: case 99:
    case 8196: case 8222:
      return true;
    default:
      return false;
  }
}

// Not the same set as for loading: 17 and 18 appear only here, while 22, 23, 32, 33, 34, 99 and
// 8196 can only be loaded.
bool VXIsMultiImageSaveFormat(int32_t FileType) {
  switch (FileType) {
    case 1: case 2: case 6: case 15: case 17: case 18: case 19: case 28: case 8222:
      return true;
    default:
      return false;
  }
}

TVarnexaMIO::TVarnexaMIO(TComponent* Owner)
    : TComponent(Owner),
      fVXMBitmap(nullptr),
      fOwnedVXMBitmap(std::make_unique<TVXMultiBitmap>()),
      fPreviewFont(std::make_unique<TFont>()) {
  // fVXMBitmap is the pointer the code works with; fOwnedVXMBitmap only decides lifetime and is
  // empty when the container belongs to a caller.
  fVXMBitmap = fOwnedVXMBitmap.get();
}

TVarnexaMIO::~TVarnexaMIO() {
  // An open modeless acquisition would call back into a component that is gone.
  if (fgrec != nullptr && ioAcquisitionFactories().CloseModelessTwain != nullptr) TwainAcquireClose();
  // The registered callback captures this component, so it must not remain in a view that lives
  // on.
  removeViewCallback();
}

// The container stays the caller's and has to outlive the result. Passing nullptr gives a front
// end with no target at all, as the container made by the constructor is dropped too.
std::unique_ptr<TVarnexaMIO> TVarnexaMIO::CreateFromVXMBitmap(TVXCustomMultiBitmap* MBitmap) {
  auto mio = std::make_unique<TVarnexaMIO>(nullptr);
  mio->SetAttachedVXMBitmap(MBitmap);
  return mio;
}

void TVarnexaMIO::SetPreviewFont(TFont* Value) {
  if (Value != nullptr) fPreviewFont->Assign(Value);
}

std::string TVarnexaMIO::VarnexaVersion() const { return VXGetGlobalSettings()->VarnexaVersion(); }

// The proxy values live in the global settings, so setting them on one component changes them for
// every other.
std::string TVarnexaMIO::ProxyAddress() const { return VXGetGlobalSettings()->ProxyAddress; }
void TVarnexaMIO::SetProxyAddress(const std::string& Value) { VXGetGlobalSettings()->ProxyAddress = Value; }
std::string TVarnexaMIO::ProxyUser() const { return VXGetGlobalSettings()->ProxyUser; }
void TVarnexaMIO::SetProxyUser(const std::string& Value) { VXGetGlobalSettings()->ProxyUser = Value; }
std::string TVarnexaMIO::ProxyPassword() const { return VXGetGlobalSettings()->ProxyPassword; }
void TVarnexaMIO::SetProxyPassword(const std::string& Value) { VXGetGlobalSettings()->ProxyPassword = Value; }

// ---- target ----------------------------------------------------------------------------------

TVXCustomMultiBitmap* TVarnexaMIO::VXMBitmap() const { return fMView != nullptr ? fMView->VXMBitmap() : fVXMBitmap; }

void TVarnexaMIO::SetVXMBitmap(TVXCustomMultiBitmap* C) {
  // More than a shortcut: handing the component its own container back would otherwise free it and
  // keep a dangling pointer.
  if (C == fVXMBitmap) return;
  fOwnedVXMBitmap.reset();
  fVXMBitmap = C;
}

void TVarnexaMIO::removeViewCallback() {
  // A handle of 0 means that no callback is registered.
  if (fMView == nullptr || fMViewBitmapChangeHandle == 0) return;
  fMView->RemoveBitmapChangeEvent(fMViewBitmapChangeHandle);
  fMViewBitmapChangeHandle = 0;
}

// The old view's callback and free notification are dropped while fMView and fMViewComponent still
// name it. Attaching a view frees an owned container, whereas a caller's container stays in
// fVXMBitmap, hidden behind the view. Detaching with nullptr always starts a new, empty container
// of the component's own.
void TVarnexaMIO::SetAttachedMView(IVXMultiImageView* V) {
  removeViewCallback();
  forgetViewComponent();
  fMView = V;
  if (V != nullptr) {
    if (fOwnedVXMBitmap) {
      fOwnedVXMBitmap.reset();
      fVXMBitmap = nullptr;
    }
    fMViewComponent = V->ViewComponent();
    // Asks to be told when the view's component is freed; Notification then clears the pointers.
    if (fMViewComponent != nullptr) fMViewComponent->FreeNotification(this);
    // A view being destroyed takes its callbacks with it: only the field is
    // cleared here.
    fMViewBitmapChangeHandle = V->RegisterBitmapChangeEvent([this](TObject*, TVXChangeType Change) {
      // The other kinds of change are of no interest here; only the view's end matters.
      if (Change != vxctDestroying) return;
      fMView = nullptr;
      fMViewComponent = nullptr;
      fMViewBitmapChangeHandle = 0;
    });
  } else {
    fOwnedVXMBitmap = std::make_unique<TVXMultiBitmap>();
    fVXMBitmap = fOwnedVXMBitmap.get();
  }
}

void TVarnexaMIO::SetAttachedVXMBitmap(TVXCustomMultiBitmap* C) {
  removeViewCallback();
  if (C != nullptr) {
    // From here VXMBitmap answers with C, once fMView is cleared below. C is not owned and must
    // outlive its use here.
    SetVXMBitmap(C);
    forgetViewComponent();
    fMView = nullptr;
  } else if (fMView == nullptr) {
    SetVXMBitmap(nullptr);
  }
}

// The view's component is told apart by the pointer kept at attaching: the
// notification comes from the component's own destructor, when the rest of
// the view is already gone and must not be called. A view going that way has
// dropped its callbacks itself.
void TVarnexaMIO::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent != nullptr && AComponent == fMViewComponent) {
    fMViewBitmapChangeHandle = 0;
    fMViewComponent = nullptr;
    fMView = nullptr;
  }
}

void TVarnexaMIO::forgetViewComponent() {
  // Without this the old component would go on notifying a front end that no longer refers to it.
  if (fMViewComponent != nullptr) RemoveFreeNotification(fMViewComponent);
  fMViewComponent = nullptr;
}

int32_t TVarnexaMIO::ParamsCount() const {
  TVXCustomMultiBitmap* target = VXMBitmap();
  return target != nullptr && target->ParamsList() != nullptr ? target->ParamsList()->Count() : 0;
}

TIOParams* TVarnexaMIO::Params(int32_t idx) const {
  TVXCustomMultiBitmap* target = VXMBitmap();
  return target != nullptr ? target->GetParams(idx) : nullptr;
}

TIOMultiParams* TVarnexaMIO::ParamsList() const {
  TVXCustomMultiBitmap* target = VXMBitmap();
  return target != nullptr ? target->ParamsList() : nullptr;
}

void TVarnexaMIO::DuplicateCompressionInfo() {
  if (TIOMultiParams* list = ParamsList()) list->DuplicateCompressionInfo();
}

// With a container alone there is no view to refresh.
void TVarnexaMIO::Update() {
  if (fMView != nullptr) fMView->UpdateFromIO();
}

// ---- the image list ----------------------------------------------------------------------------

bool TVarnexaMIO::hasTarget() const { return fMView != nullptr || fVXMBitmap != nullptr; }

// New images go where the selected one stands, otherwise to the end: in a list of 3 with image 1
// selected the answer is 1, without a selection 3. Without a target it is -1.
int32_t TVarnexaMIO::insertPosition() const {
  if (fMView != nullptr && fMView->SelectedImage() != -1) return fMView->SelectedImage();
  TVXCustomMultiBitmap* target = VXMBitmap();
  return target != nullptr ? target->Count() : -1;
}

void TVarnexaMIO::insertImageAt(int32_t idx) {
  if (fMView != nullptr)
    fMView->InsertImageEx(idx, 0);
  else
    fVXMBitmap->InsertImage(idx);
}

void TVarnexaMIO::deleteImageAt(int32_t idx) {
  if (fMView != nullptr)
    fMView->DeleteImage(idx);
  else
    fVXMBitmap->DeleteImage(idx);
}

void TVarnexaMIO::setImageAt(int32_t idx, TVXBitmap* Bitmap) {
  if (fMView != nullptr)
    fMView->SetVXBitmapEx(idx, Bitmap);
  else
    fVXMBitmap->SetImage(idx, static_cast<TVXBaseBitmap*>(Bitmap));
}

void TVarnexaMIO::copyImageTo(int32_t idx, TVXBitmap* Bitmap) {
  if (fMView != nullptr)
    fMView->CopyToVXBitmap(idx, Bitmap, false);
  else
    fVXMBitmap->CopyToVXBitmap(idx, Bitmap);
}

// A view is told through its own method; for a container alone its event is raised directly, if a
// handler is set.
void TVarnexaMIO::doImageLoaded(int32_t idx) {
  if (fMView != nullptr)
    fMView->ImageLoaded(idx);
  else if (fVXMBitmap->OnImageLoaded)
    fVXMBitmap->OnImageLoaded(fVXMBitmap, idx);
}

// The container's own lock holds its refreshes back as well.
void TVarnexaMIO::lockUpdate() {
  if (fMView != nullptr) fMView->LockPaint();
  if (TVXCustomMultiBitmap* target = VXMBitmap()) target->LockUpdate();
}

void TVarnexaMIO::unlockUpdate() {
  // The reverse of the locking order: the container is released while the view is still held, so
  // the view is the last to be let go.
  if (TVXCustomMultiBitmap* target = VXMBitmap()) target->UnlockUpdate();
  if (fMView != nullptr) fMView->UnlockPaint();
}

// A stream takes precedence and FileName is then unused by the view. The frame to read is j, and
// idx is the place in the list it goes to.
bool TVarnexaMIO::loadFrameAt(int32_t idx, TStream* Stream, const std::string& FileName, int32_t j,
                              int32_t FileFormat) {
  if (fMView != nullptr)
    return Stream != nullptr ? fMView->SetImageFromStream(idx, Stream, j, FileFormat)
                             : fMView->SetImageFromFile(idx, FileName, j, FileFormat);
  return fVXMBitmap->SetImageFromStreamOrFile(idx, Stream, FileName, j, FileFormat);
}

std::vector<int32_t> TVarnexaMIO::savedImages(bool SelectedOnly) {
  std::vector<int32_t> images;
  if (!hasTarget()) return images;
  // A container alone has no selection, so without a view SelectedOnly is ignored and all images
  // are listed. Selected images come in the order in which the view reports them.
  if (SelectedOnly && fMView != nullptr) {
    const int32_t n = fMView->MultiSelectedImagesCount();
    for (int32_t k = 0; k < n; ++k) images.push_back(fMView->MultiSelectedImages(k));
  } else if (TVXCustomMultiBitmap* target = VXMBitmap()) {
    for (int32_t k = 0; k < target->Count(); ++k) images.push_back(k);
  }
  return images;
}

// Loaders also call this after a failure, so a finished event says that work has ended, not that
// it succeeded.
void TVarnexaMIO::DoFinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

void TVarnexaMIO::reportPage(int32_t i, int32_t n) {
  // The second of three pages (i = 1) reports 33 and the third 66; the closing 100 comes from
  // DoFinishWork. An unknown or zero page count reports nothing and avoids the division.
  if (OnProgress && n > 0) OnProgress(this, static_cast<int32_t>(std::trunc(i * (100.0 / n))));
}

TProgressRec TVarnexaMIO::nullProgress() {
  TProgressRec rec;
  // The record is tied to fAborting, which is how a codec's abort shows up in the loader's own
  // checks. It must therefore not outlive the component.
  VXInitNullProgress(fAborting, false, rec);
  return rec;
}

}  // namespace varnexa
