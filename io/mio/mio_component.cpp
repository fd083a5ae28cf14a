// TVarnexaMIO: construction, the target and the operations every loader and
// saver share.

#include <cmath>

#include "io/mio/varnexa_mio.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "io/multi_params.h"
#include "multibitmap/multi_bitmap.h"

namespace varnexa {

bool VXIsMultiImageLoadFormat(int32_t FileType) {
  switch (FileType) {
    case 1: case 2: case 6: case 15: case 19: case 22: case 23: case 28: case 32: case 33: case 34: case 99:
    case 8196: case 8222:
      return true;
    default:
      return false;
  }
}

// Not a subset of the load formats: 17 and 18 appear only here, while 22, 23, 32, 33, 34, 99 and
// 8196 appear only in the load list.
bool VXIsMultiImageSaveFormat(int32_t FileType) {
  switch (FileType) {
    case 1: case 2: case 6: case 15: case 17: case 18: case 19: case 28: case 8222:
      return true;
    default:
      return false;
  }
}

// Starts on a container of its own, so the component is usable before a target is set.
TVarnexaMIO::TVarnexaMIO(TComponent* Owner)
    : TComponent(Owner), fVXMBitmap(nullptr), fOwnedVXMBitmap(std::make_unique<TVXMultiBitmap>()) {
  fVXMBitmap = fOwnedVXMBitmap.get();
}

TVarnexaMIO::~TVarnexaMIO() {
  // An open modeless acquisition would call back into a component that is gone.
  if (fgrec != nullptr && ioAcquisitionFactories().CloseModelessTwain != nullptr) TwainAcquireClose();
}

std::unique_ptr<TVarnexaMIO> TVarnexaMIO::CreateFromVXMBitmap(TVXCustomMultiBitmap* MBitmap) {
  auto mio = std::make_unique<TVarnexaMIO>(nullptr);
  mio->SetAttachedVXMBitmap(MBitmap);
  return mio;
}

void TVarnexaMIO::SetVXMBitmap(TVXCustomMultiBitmap* C) {
  // Without this return, setting the component's own container again would free it and leave
  // fVXMBitmap dangling. Any other container passed in is not owned; nullptr leaves no target, and
  // the parameter getters then give 0 or nullptr.
  if (C == fVXMBitmap) return;
  fOwnedVXMBitmap.reset();
  fVXMBitmap = C;
}

int32_t TVarnexaMIO::ParamsCount() const {
  return fVXMBitmap != nullptr && fVXMBitmap->ParamsList() != nullptr ? fVXMBitmap->ParamsList()->Count() : 0;
}

TIOParams* TVarnexaMIO::Params(int32_t idx) const {
  return fVXMBitmap != nullptr ? fVXMBitmap->GetParams(idx) : nullptr;
}

TIOMultiParams* TVarnexaMIO::ParamsList() const { return fVXMBitmap != nullptr ? fVXMBitmap->ParamsList() : nullptr; }

void TVarnexaMIO::DuplicateCompressionInfo() {
  if (TIOMultiParams* list = ParamsList()) list->DuplicateCompressionInfo();
}

// With a container alone there is no view to refresh.
void TVarnexaMIO::Update() {}

void TVarnexaMIO::DoFinishWork() {
  // The 100 percent report precedes the finish event, so a progress handler that raises keeps
  // OnFinishWork from being called.
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

void TVarnexaMIO::reportPage(int32_t i, int32_t n) {
  // With n = 3, page 1 reports 33 and page 2 reports 66. An n of 0 reports nothing, which also
  // avoids the division by zero.
  if (OnProgress && n > 0) OnProgress(this, static_cast<int32_t>(std::trunc(i * (100.0 / n))));
}

TProgressRec TVarnexaMIO::nullProgress() {
  TProgressRec rec;
  VXInitNullProgress(fAborting, false, rec);
  return rec;
}

}  // namespace varnexa
