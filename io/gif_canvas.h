#pragma once
// Composes the frames of an animated GIF onto its logical screen, as a
// viewer shows them: each frame drawn at its place over what the previous
// frame's disposal left.

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TIOParams;

namespace detail {

class GifCanvas {
public:
  // Draws Frame (vx24RGB, with its transparency as alpha channel) at the
  // place Params tells, after the disposal of the frame before. Params then
  // describes the whole screen: position 0, 0 and disposal
  // ioGIF_DrawBackground. The canvas holds the result.
  void compose(TVXBitmap& Frame, TIOParams& Params);
  TVXBitmap& canvas() noexcept { return fCanvas; }

private:
  void fill(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Alpha);
  void grow(int32_t Width, int32_t Height, uint8_t NewAlpha);

  TVXBitmap fCanvas;
  std::unique_ptr<TVXBitmap> fBackup;
  TRGB fBackground{};
  int32_t fPrevX = 0, fPrevY = 0, fPrevW = 0, fPrevH = 0;
  uint8_t fPrevAction = 0;  // ioGIF_None
};

// A copy of a vx24RGB bitmap with its alpha channel.
void copyCanvas(TVXBitmap& Source, TVXBitmap& Dest);

}  // namespace detail
}  // namespace varnexa
