#pragma once
// The effect routines a layer applies while it is drawn (soft drop shadow,
// inner glow). They belong to the processing effects, which lie beside this
// module; the processing module installs them at start-up. Without them a
// layer is drawn without shadow and glow.

#include <cstdint>

#include "foundation/pixel_records.h"

namespace varnexa {

class TVXBitmap;

struct LayerEffects {
  // Darkens the inside edges of Bitmap's opaque area.
  void (*RenderInnerShadow)(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TRGB Color, int32_t Radius) = nullptr;
  // Grows Bitmap by the shadow and draws it below the content.
  void (*RenderSoftShadow)(TVXBitmap* Bitmap, int32_t Radius, int32_t OffsetX, int32_t OffsetY,
                           int32_t AlphaThreshold, TRGB Color, int32_t Intensity) = nullptr;
};

const LayerEffects& layerEffects() noexcept;
// Done at start-up and finalisation, not while layers are drawn.
void installLayerEffects(const LayerEffects& Effects) noexcept;

}  // namespace varnexa
