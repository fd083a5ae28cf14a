#pragma once
// What RenderToTVXBitmap hands its row renderers: the clipped span, the
// coordinate tables for it and the blending state.

#include <cstdint>

#include "foundation/enumerations.h"

namespace varnexa {

class TVXBitmap;

namespace detail {

struct RenderRowsArgs {
  // vx24RGB, at least (ux2 + 1) x (uy2 + 1).
  TVXBitmap* Dest = nullptr;
  // Source column of destination column ux1 + j at XLUT[j], source row of
  // destination row uy1 + i at YLUT[i]; every entry lies inside the source.
  // Both nullptr only for a 1:1 opaque copy of a plain vx24RGB source.
  const int32_t* XLUT = nullptr;
  const int32_t* YLUT = nullptr;
  // Origins of the clipped source and destination rectangles.
  int32_t xSrc = 0;
  int32_t ySrc = 0;
  int32_t xDst = 0;
  int32_t yDst = 0;
  // The span to draw, inclusive, inside Dest.
  int32_t ux1 = 0;
  int32_t uy1 = 0;
  int32_t ux2 = -1;
  int32_t uy2 = -1;
  // Source pixels per destination pixel, 14 fractional bits.
  int32_t xStep = 16384;
  int32_t yStep = 16384;
  bool SolidBackground = false;
  int32_t Transparency = 255;
  // The source's alpha channel is read; otherwise every pixel is opaque.
  bool UseAlpha = false;
  double Opacity = 1.0;
  TVXRenderOperation RenderOperation = vxlNormal;
};

}  // namespace detail
}  // namespace varnexa
