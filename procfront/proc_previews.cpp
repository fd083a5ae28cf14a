// DoPreviews: the processing previews dialog around the component's image.
// The dialog works on a copy; only an accepted dialog writes back.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/rtl/exceptions.h"
#include "procfront/proc_component.h"
#include "procfront/proc_dialog_hooks.h"

namespace varnexa {

namespace {

ProcDialogHooks& installedProcDialogHooks() noexcept {
  static ProcDialogHooks hooks;
  return hooks;
}

}  // namespace

void installProcDialogHooks(const ProcDialogHooks& Hooks) noexcept { installedProcDialogHooks() = Hooks; }
const ProcDialogHooks& procDialogHooks() noexcept { return installedProcDialogHooks(); }

bool TVarnexaProc::DoPreviews(TPreviewEffects pe, bool IsResizeable, int32_t FormWidth, int32_t FormHeight,
                              int32_t FormLeft, int32_t FormTop) {
  CheckLayerBitmap();
  IVXProcViewer* viewer = fAttachedVarnexa;
  if (viewer != nullptr) viewer->LockUpdate();
  // The viewer is unlocked and the end of the work told on every way out.
  struct Finish {
    TVarnexaProc* proc;
    IVXProcViewer* viewer;
    ~Finish() {
      if (viewer != nullptr) viewer->UnlockUpdate();
      proc->DoFinishWork();
    }
  } finish{this, viewer};

  if (!PrepareBitmap(TVXPixelFormatSet{}, true) || (fWorkingBitmap->Width() < 2 && fWorkingBitmap->Height() < 2))
    throw EAbort("Operation aborted");
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const TPoint* poly = nullptr;
  int32_t polyCount = 0;
  TVXMask* mask = nullptr;
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, mask);

  // The source the dialog works on: the selection's box (the copy takes it
  // inclusive) with its alpha, as 24-bit colour.
  auto source = std::make_unique<TVXBitmap>(fWorkingBitmap, TRect{x1, y1, x2 - 1, y2 - 1});
  if (source->PixelFormat() != vx24RGB && !source->SetPixelFormat(vx24RGB)) throw EAbort("Operation aborted");

  ProcPreviewsRequest request;
  request.Effects = pe;
  request.IsResizeable = IsResizeable;
  request.FormWidth = FormWidth;
  request.FormHeight = FormHeight;
  request.FormLeft = FormLeft;
  request.FormTop = FormTop;
  request.Source = source.get();
  request.LockPreview = fPreviewsParams.Contains(prppDefaultLockPreview);

  const ProcDialogHooks& hooks = procDialogHooks();
  if (hooks.RunPreviewsForm == nullptr || !hooks.RunPreviewsForm(this, request)) return false;

  if (request.LockPreview)
    fPreviewsParams.Include(prppDefaultLockPreview);
  else
    fPreviewsParams.Exclude(prppDefaultLockPreview);
  if (fAutoUndo) SaveUndo(request.UndoCaption, vxuImage, true, 0);
  if (!PrepareBitmap(TVXPixelFormatSet{vx24RGB}, true)) return false;
  const bool wholeImage =
      x1 == 0 && y1 == 0 && x2 == fWorkingBitmap->Width() && y2 == fWorkingBitmap->Height();
  if (mask != nullptr && !mask->IsEmpty() && !wholeImage) {
    // Only the selected pixels take the result.
    mask->CopyVXBitmap(fWorkingBitmap, source.get(), false, true, false);
    if (source->HasAlphaChannel() || fWorkingBitmap->HasAlphaChannel())
      mask->CopyVXBitmapAlpha(fWorkingBitmap, source.get(), false, true);
  } else if (wholeImage) {
    fWorkingBitmap->Assign(source.get());
  } else {
    source->CopyRectTo(fWorkingBitmap, 0, 0, x1, y1, source->Width(), source->Height(), true);
  }
  if (TVXBitmap* alpha = fWorkingBitmap->HasAlphaChannel() ? fWorkingBitmap->AlphaChannel() : nullptr)
    alpha->SyncFull();
  Update();
  return true;
}

}  // namespace varnexa
