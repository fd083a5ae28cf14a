// Regions of interest: a bitmap that stands for a rectangle of another one
// and writes itself back into it when it is freed.

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"

namespace varnexa {

// The returned region keeps a raw pointer to this bitmap, which must outlive it because the
// region's destructor writes through that pointer.
std::unique_ptr<TVXBitmap> TVXBitmap::CreateROIBitmap(const TRect& Rect, TVXPixelFormat ROIPixelFormat,
                                                      bool PerformAlphaCompositing) {
  TRect r = Rect;
  VXOrderCorners(r.Left, r.Top, r.Right, r.Bottom);
  std::unique_ptr<TVXBitmap> region;
  if (PerformAlphaCompositing) {
    region = std::make_unique<TVXBitmap>();
    // Corners are inclusive, so Left 10 and Right 19 give 10 columns; 64-bit arithmetic keeps
    // extreme corners from overflowing before the range check.
    const int64_t width = int64_t{r.Right} - r.Left + 1;
    const int64_t height = int64_t{r.Bottom} - r.Top + 1;
    if (width > INT32_MAX || height > INT32_MAX ||
        !region->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), vx32RGB))
      throw EVXException("Cannot allocate the region of interest");
    region->Fill(0.0);
  } else {
    region = std::make_unique<TVXBitmap>(this, r);
    if (ROIPixelFormat != vxnull && region->PixelFormat() != ROIPixelFormat) (void)region->SetPixelFormat(ROIPixelFormat);
  }
  // Linked only once the region is complete: if an earlier step throws, its destructor finds no
  // parent and writes nothing back.
  region->fROIOriginalBitmap = this;
  region->fROIOriginalRect = r;
  return region;
}

void TVXBitmap::writeBackROI() {
  TVXBitmap* parent = fROIOriginalBitmap;
  // Cleared up front so the write-back happens at most once, even if a later step throws.
  fROIOriginalBitmap = nullptr;
  releaseROICanvas();
  if (parent == nullptr || IsEmpty()) return;
  const TRect& r = fROIOriginalRect;
  if (PixelFormat() == vx32RGB) {
    parent->MergeWithAlpha(this, r.Left, r.Top, -1, -1, 255, rfNone, vxlNormal, false, 0, 0, 1.0);
    return;
  }
  // A region that cannot take the parent's format is dropped, leaving the parent's pixels as they
  // were.
  if (PixelFormat() != parent->PixelFormat() && !SetPixelFormat(parent->PixelFormat())) return;
  CopyRectTo(parent, 0, 0, r.Left, r.Top, Width(), Height(), true);
}

}  // namespace varnexa
