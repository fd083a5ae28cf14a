// Drawing canvases over regions of interest: the canvas owns the region
// bitmap through its destroy notification, and the region writes itself back
// into this bitmap when it goes.

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"

namespace varnexa {

std::unique_ptr<TVXCanvas> TVXBitmap::CreateROICanvas(const TRect& Rect, bool AntiAlias, bool UseGDIPlus,
                                                      bool PerformAlphaCompositing) {
  std::unique_ptr<TVXBitmap> region = CreateROIBitmap(Rect, vx24RGB, PerformAlphaCompositing);
  auto canvas = std::make_unique<TVXCanvas>(region->VclBitmap()->Canvas(), AntiAlias, UseGDIPlus);
  const TRect r = region->fROIOriginalRect;
  canvas->Translate(-double(r.Left), -double(r.Top));
  // The drawn alpha goes into the cleared 32-bit region as it is, to be
  // blended into this bitmap by the write-back.
  if (PerformAlphaCompositing) canvas->SetCompositingMode(vxCompositingModeSourceCopy, vxCompositingQualityDefault);
  TVXBitmap* owned = region.release();
  owned->fROICanvas = canvas.get();
  canvas->SetROIBitmap(owned);
  canvas->OnDestroy = [owned](TObject* Sender) {
    auto* self = static_cast<TVXCanvas*>(Sender);
    self->ResetTransform();
    self->SetROIBitmap(nullptr);
    // The region must not free this canvas again from its destructor.
    owned->fROICanvas = nullptr;
    delete owned;
  };
  return canvas;
}

std::unique_ptr<TVXCanvas> TVXBitmap::CreateROICanvas(bool AntiAlias, bool UseGDIPlus, bool PerformAlphaCompositing) {
  return CreateROICanvas(TRect{0, 0, Width() - 1, Height() - 1}, AntiAlias, UseGDIPlus, PerformAlphaCompositing);
}

void TVXBitmap::releaseROICanvas() {
  TVXCanvas* canvas = fROICanvas;
  if (canvas == nullptr) return;
  fROICanvas = nullptr;
  // The region goes first: the canvas must no longer free it, but still
  // resets its transform and releases its drawing state.
  canvas->OnDestroy = nullptr;
  canvas->SetROIBitmap(nullptr);
  canvas->ResetTransform();
  delete canvas;
}

}  // namespace varnexa
