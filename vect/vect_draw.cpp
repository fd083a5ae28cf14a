// Objects drawn onto bitmaps: the back-copy and the drawing into any bitmap.
//
// Incomplete: this is the least painter. Each object is drawn as the layer
// it converts to (the same kinds, colours, pens, fills, pictures, texts and
// transparency), through a hidden view over a copy of the target. The
// object painter proper (arrow shapes, memo formatting, blend operations,
// soft shadows, highlight boxes, supersampled antialiasing and user-defined
// objects' own Draw) replaces it with the object drawing of the viewer's
// painting.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_records.h"
#include "layers/layer.h"
#include "vect/varnexa_vect.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

constexpr int32_t kDrawAllObjects = -3;
constexpr int32_t kDrawSelectedObjects = -9;

}  // namespace

void TVarnexaVect::drawObjectsOnBitmap(TVXBitmap& Target, int32_t hobj, int32_t LayerIndex, bool Antialias,
                                       bool AdaptBitmapPixelFormat) {
  if (AdaptBitmapPixelFormat && Target.PixelFormat() != vx24RGB && Target.Width() > 0 && Target.Height() > 0)
    Target.SetPixelFormat(vx24RGB);
  if (Target.Width() < 1 || Target.Height() < 1) {
    const TRect extent = ObjectsExtents();
    const int64_t width = int64_t{extent.Right} + 1, height = int64_t{extent.Bottom} + 1;
    if (width < 1 || height < 1 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
      return;
    const TVXPixelFormat format = Target.PixelFormat() == vxnull ? vx24RGB : Target.PixelFormat();
    if (!Target.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), format)) return;
    Target.Fill(TRGBA{255, 255, 255, 255});
  }
  if (fAllObjectsHidden) return;

  std::vector<const TVXVObject*> objects;
  const auto wanted = [&](int32_t h) {
    if (h < 0 || static_cast<size_t>(h) >= fObjHeap.size()) return;
    const TVXVObject& obj = fObjHeap[static_cast<size_t>(h)];
    if (obj.Kind == vxkNONE) return;
    if (fObjAnchorToLayers && LayerIndex != -1 && obj.Layer != LayerIndex) return;
    objects.push_back(&obj);
  };
  if (hobj == kDrawAllObjects) {
    for (int32_t h : fObj) wanted(h);
  } else {
    wanted(hobj);
  }
  if (objects.empty()) return;

  // A hidden view over a copy of the target takes the objects as layers and
  // draws them back onto the target.
  TVarnexaView view(nullptr);
  TVXLayer* background = view.Layer(0);
  if (background == nullptr || background->GetBitmap() == nullptr) return;
  background->GetBitmap()->AssignEx(&Target, true);
  view.LockUpdate();
  for (const TVXVObject* obj : objects) {
    objectToLayer(*obj, &view);
    if (TVXLayer* layer = view.Layer(view.LayersCount() - 1); layer != nullptr && layer != background)
      layer->SetAntiAlias(Antialias || fObjGraphicRender);
  }
  view.UnlockUpdate();
  view.LayersDrawTo(&Target, false);
}

void TVarnexaVect::DrawObjectsToBitmap(TVXBitmap* target, bool Antialias, bool AdaptBitmapPixelFormat) {
  if (target != nullptr) drawObjectsOnBitmap(*target, kDrawAllObjects, -1, Antialias, AdaptBitmapPixelFormat);
}

void TVarnexaVect::DrawOneObjectToBitmap(int32_t hobj, TVXBitmap* target, bool Antialias,
                                         bool AdaptBitmapPixelFormat) {
  if (target != nullptr) drawObjectsOnBitmap(*target, hobj, -1, Antialias, AdaptBitmapPixelFormat);
}

void TVarnexaVect::CopyObjectToBack(int32_t hobj, bool Antialias, bool AdaptBitmapPixelFormat) {
  if (hobj == kDrawSelectedObjects) {
    const std::vector<int32_t> selected = fSelObj;
    for (int32_t h : selected) CopyObjectToBack(h, Antialias, AdaptBitmapPixelFormat);
    return;
  }
  if (fObjAnchorToLayers) {
    for (int32_t i = 0; i < LayersCount(); ++i) {
      TVXLayer* layer = Layer(i);
      TVXBitmap* bitmap = layer != nullptr && layer->Kind() == vxlkImage ? layer->GetBitmap() : nullptr;
      if (bitmap != nullptr && bitmap->Width() > 0 && bitmap->Height() > 0)
        drawObjectsOnBitmap(*bitmap, hobj, i, Antialias, AdaptBitmapPixelFormat);
    }
  } else if (TVXBitmap* image = GetVXBitmap(); image != nullptr) {
    drawObjectsOnBitmap(*image, hobj, -1, Antialias, AdaptBitmapPixelFormat);
  }
  Update();
  ImageChange(0);
}

}  // namespace varnexa
