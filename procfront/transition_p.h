#pragma once
// What the transition effect routines share: the frame being drawn and the
// block operations on 24-bit pictures they are made of.

#include <cstdint>

#include "foundation/pixel_records.h"
#include "platform/gui/bitmap.h"
#include "procfront/transition_engine.h"

namespace varnexa {

// One frame of the engine: its three pictures, size and progress. The
// effect routines are its members (transition_rows.cpp, transition_blocks.cpp,
// transition_panzoom.cpp).
struct TVXTransitionEffects::Frame {
  TVXTransitionEffects& engine;
  TBitmap& S;
  TBitmap& T;
  TBitmap& F;
  int32_t W;
  int32_t H;
  int32_t s;  // progress in 1024ths
  bool first;
  TRGB background;
  bool alternative;  // TransitionsDrawAlternative

  // The effects 1 to 30; false for any other value.
  bool drawRowOrBlockEffect();
  // A shape effect at whole percent P; false for one not built here.
  bool drawShapeEffect(int32_t P);
  // The polygon and rounded-rectangle effects, at P with its extents X, Y.
  bool drawPolygonEffect(int32_t P, int32_t X, int32_t Y);
  void drawPanZoom();
  // The frame as a blend of S and T by s (the cross-dissolve).
  void crossDissolve(int32_t Step);
};

namespace detail {

inline uint8_t* pixelRow(TBitmap& Picture, int32_t Y) { return static_cast<uint8_t*>(Picture.ScanLine(Y)); }

// Block copy of the w x h block of Src at (sx, sy) to (x, y) on Dst, both
// clipped to their pictures.
void copyBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy);
// The block (sx, sy, sw, sh) of Src resampled (bilinear) into (x, y, w, h)
// of Dst, clipped to Dst; a negative w or h mirrors the result.
void stretchBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh);
// (x, y, w, h) of Dst blended towards Colour by Alpha / 100.
void shadeBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour, int32_t Alpha);
void fillBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour);

}  // namespace detail
}  // namespace varnexa
