#pragma once
// What the two layer tools (creation and points) share: the scope that marks
// their own edits, and the bounds layer 0 sets when the view keeps layers
// on the image.

#include <cstdint>
#include <memory>
#include <utility>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "viewer/varnexa_view.h"

namespace varnexa::detail {

// Marks a tool's own edits for the length of a scope, so that the image
// changes they cause do not reset it; nothing is touched once the view (and
// the tool with it) went in a handler.
class LayerToolOwnChangesScope {
public:
  LayerToolOwnChangesScope(bool& Flag, std::shared_ptr<bool> Alive)
      : fFlag(Flag), fAlive(std::move(Alive)), fWas(Flag) {
    fFlag = true;
  }
  ~LayerToolOwnChangesScope() {
    if (*fAlive) fFlag = fWas;
  }
  LayerToolOwnChangesScope(const LayerToolOwnChangesScope&) = delete;
  LayerToolOwnChangesScope& operator=(const LayerToolOwnChangesScope&) = delete;

private:
  bool& fFlag;
  std::shared_ptr<bool> fAlive;
  bool fWas;
};

// With loPreventOutOfBounds, layer 0 bounds the layer tools when it holds
// more than one pixel; Layer0 is then set.
inline bool layerToolBoundedByLayer0(TVarnexaView& View, TVXLayer*& Layer0) {
  if (!View.LayerOptions().Contains(loPreventOutOfBounds)) return false;
  Layer0 = View.Layer(0);
  if (Layer0 == nullptr) return false;
  TVXBitmap* bmp = Layer0->Bitmap();
  return bmp != nullptr && int64_t(bmp->Width()) * bmp->Height() > 1;
}

}  // namespace varnexa::detail
