// Baking a layer's display geometry into its pixels (size, transparent
// border, frame and rotation), and fitting the background layer to the area
// the other layers cover.

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/point_rotation.h"
#include "foundation/word_lookup.h"
#include "layers/image_layer.h"
#include "layers/layer_merge.h"
#include "layers/polyline_layer.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/flip_crop.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

constexpr int32_t kOpCropBackground = 38;

// The layers a fix method works on: -2 the selected ones, -1 all, else one.
bool isTarget(int32_t Selector, int32_t Index, const TVXLayer* Layer) {
  return Selector == -1 || (Selector == -2 && Layer->Selected()) || Selector == Index;
}

}  // namespace

void TVarnexaView::LayersFixSizes(int32_t layer) {
  const int32_t oldCurrent = fImpl->layers.current;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    // Only image layers shown at a size other than their bitmap's need resampling.
    if (!isTarget(layer, i, l) || l->Kind() != vxlkImage || l->IsOriginalSize()) continue;
    SetLayersCurrent(i);
    const TResampleFilter filter = l->UseResampleFilter() ? l->ResampleFilter() : fImpl->layers.mergeFilter;
    // The displayed size is read before the stored one is cleared below, and is at least one pixel
    // each way.
    const int32_t w = std::max(l->Width(), 1), h = std::max(l->Height(), 1);
    l->GetBitmap()->Resample(w, h, filter, false, false);
    l->SetWidthD(0);
    l->SetHeightD(0);
  }
  SetLayersCurrent(oldCurrent);
}

void TVarnexaView::LayersFixBorders(int32_t layer) {
  WaitForImageReady();
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    if (!isTarget(layer, i, l) || l->Kind() != vxlkImage) continue;
    TVXBitmap* b = l->GetBitmap();
    const TRect r = VXCalcNonTransparentRect(b);
    // A negative right or bottom edge means there is no area to keep, so the bitmap stays whole.
    if (r.Right < 0 || r.Bottom < 0) continue;
    // Right and bottom are inclusive, hence the comparison with the size less one. A rectangle
    // covering the whole bitmap needs no crop.
    if (r.Left == 0 && r.Top == 0 && r.Right == b->Width() - 1 && r.Bottom == b->Height() - 1) continue;
    b->Crop(r.Left, r.Top, r.Right, r.Bottom, fBackground);
  }
}

void TVarnexaView::LayersFixRotations(int32_t layer) {
  WaitForImageReady();
  const int32_t oldCurrent = fImpl->layers.current;
  for (int32_t i = 0; i < LayersCount(); ++i) {
    TVXLayer* l = fImpl->layers.list[size_t(i)].get();
    if (!isTarget(layer, i, l) || l->Rotate() == 0) continue;
    // A polyline turns its points; the other vector kinds keep their
    // rotation; image layers turn their pixels.
    if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(l)) {
      polyline->FixRotation();
      continue;
    }
    if (l->Kind() != vxlkImage) continue;
    // Scaling comes first, so that the rotation works on pixels at display size. The call puts the
    // former current layer back, which is why layer i is made current again after it.
    LayersFixSizes(i);
    SetLayersCurrent(i);
    const int32_t w = l->Width(), h = l->Height(), px = l->PosX(), py = l->PosY();
    TVXBitmap* b = l->GetBitmap();
    // The trim further down goes by transparency, so the bitmap gets its alpha channel before it
    // is turned.
    if (!b->HasAlphaChannel()) (void)b->AlphaChannel();
    const int32_t bw = l->BorderWidth();
    if (bw > 0 && l->BorderColor() != clNone && b->Width() >= 1 && b->Height() >= 1)
      detail::drawFrameRect(*b, bw / 2, bw / 2, b->Width() + 1 - bw / 2, b->Height() + 1 - bw / 2, l->BorderColor(),
                            bw);
    // The frame is now part of the pixels; a width left in place would draw it a second time.
    l->SetBorderWidth(0);
    const double angle = l->Rotate();
    b->Rotate(angle, fImpl->layers.rotationFilter, fBackground);
    std::array<TPoint, 4> corners{TPoint{0, 0}, TPoint{w, 0}, TPoint{w, h}, TPoint{0, h}};
    // The turned corners show how far the top left moves. A 100 by 40 layer turned by 90 degrees
    // about its centre (50, 20) spans 30 to 70 across and -30 to 70 down, so its position changes
    // by +30 and -30.
    VXRotatePoints(corners, 4, angle, int32_t(Trunc(w * l->RotateCenterX())), int32_t(Trunc(h * l->RotateCenterY())));
    int32_t minX = corners[0].X, minY = corners[0].Y;
    for (const TPoint& p : corners) {
      minX = std::min(minX, p.X);
      minY = std::min(minY, p.Y);
    }
    l->SetWidthD(0);
    l->SetHeightD(0);
    l->SetRotate(0);
    l->SetPosX(px + minX);
    l->SetPosY(py + minY);
    // The background keeps its full turned bitmap. Other layers lose their transparent margin, and
    // their position moves by the part cut off at the left and top, so the picture stays where it
    // was.
    if (i > 0) {
      const TRect r = VXCalcNonTransparentRect(b);
      if (r.Right >= 0 && r.Bottom >= 0) {
        b->Crop(r.Left, r.Top, r.Right, r.Bottom, fBackground);
        l->SetPosX(l->PosX() + r.Left);
        l->SetPosY(l->PosY() + r.Top);
      }
    }
    l->SetWidthD(0);
    l->SetHeightD(0);
    l->InvalidateCache();
  }
  SetLayersCurrent(oldCurrent);
}

void TVarnexaView::LayersCropBackground(bool SelectedOnly, int32_t FillAlpha, bool AllowReduce, bool AllowEnlarge) {
  // With both directions forbidden, every edge would be clamped to no change, so nothing is saved
  // for undo either.
  if (!AllowReduce && !AllowEnlarge) return;
  if (fImpl->layersAutoUndo())
    fImpl->saveLayersUndo(VXMsg_CropBackgroundToSelection, vxuObjectsAndLayers, kOpCropBackground);
  WaitForImageReady();
  TVXLayer* l0 = fImpl->layers.list.front().get();
  TVXBitmap* b = l0->GetBitmap();
  double sx = 1, sy = 1;
  // These are display units per bitmap pixel. A bitmap 800 wide shown at 400 gives 0.5.
  if (b->Width() > 1) sx = double(l0->Width()) / b->Width();
  if (b->Height() > 1) sy = double(l0->Height()) / b->Height();
  const int32_t W = l0->Width(), H = l0->Height();
  TVXRectangle L = LayersRect(SelectedOnly, true);
  if (L.width <= 0 || L.height <= 0) return;
  LockUpdate();
  try {
    // The amounts are bitmap pixels to add at each edge, negative ones to cut. With the background
    // shown at 400, sx 0.5 and layers from -50 to 450, left and right are both 100; the bitmap
    // grows from 800 to 1000 and shows at 500.
    int32_t left = int32_t(Round(-double(L.x) / sx));
    int32_t top = int32_t(Round(-double(L.y) / sy));
    int32_t right = int32_t(Round((double(L.x) + L.width - W) / sx));
    int32_t bottom = int32_t(Round((double(L.y) + L.height - H) / sy));
    int32_t* amounts[4] = {&left, &top, &right, &bottom};
    if (!AllowReduce) {
      // The origin is clamped along with the edge amounts, so that the layers shift by just as
      // much as the left and top edges really move.
      L.x = std::min(L.x, 0);
      L.y = std::min(L.y, 0);
      for (int32_t* a : amounts) *a = std::max(*a, 0);
    }
    if (!AllowEnlarge) {
      L.x = std::max(L.x, 0);
      L.y = std::max(L.y, 0);
      for (int32_t* a : amounts) *a = std::min(*a, 0);
    }
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* l = fImpl->layers.list[size_t(i)].get();
      if (SelectedOnly && !l->Selected()) continue;
      l->SetPosX(l->PosX() - L.x);
      l->SetPosY(l->PosY() - L.y);
    }
    // The loop may have shifted the background too; it belongs at the origin.
    l0->SetPosX(0);
    l0->SetPosY(0);
    // Clamping can leave nothing of the old bitmap. With the same sizes and layers starting at
    // 450, left is -900 while right is held at 0, so the width would be -100. A new bitmap in the
    // size of the layers' area then replaces it, at scale 1. The sums are 64-bit so they cannot
    // overflow.
    if (int64_t{b->Width()} + left + right <= 0 || int64_t{b->Height()} + top + bottom <= 0) {
      sx = sy = 1;
      if (!b->Allocate(std::max(L.width, 1), std::max(L.height, 1), fBackground, FillAlpha))
        throw EVXException("Not enough memory to crop the background");
    } else {
      b->Resize(left, top, right, bottom, double(fBackground), FillAlpha);
    }
    l0->SetWidth(int32_t(Round(b->Width() * sx)));
    l0->SetHeight(int32_t(Round(b->Height() * sy)));
    if (sx == 1 && sy == 1) {
      l0->SetWidthD(0);
      l0->SetHeightD(0);
    }
  } catch (...) {
    // The update lock must be released on failure too, or the view would stay locked.
    UnlockUpdate();
    throw;
  }
  fImpl->layers.pendingChange = true;
  UnlockUpdate();
}

}  // namespace varnexa
