#pragma once
// Composes the frames of an animated GIF onto its logical screen, as a
// viewer shows them: each frame drawn at its place over what the previous
// frame's disposal left.

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TIOParams;

namespace detail {

class GifCanvas {
public:
  // FileBytes: the bytes of the GIF file (from its signature on) that the
  // frames are read from; below 0 when the stream cannot tell.
  explicit GifCanvas(int64_t FileBytes = -1) noexcept : fFileBytes(FileBytes) {}

  // Draws Frame (vx24RGB, with its transparency as alpha channel) at the
  // place Params tells, after the disposal of the frame before. Params then
  // describes the whole screen: position 0, 0 and disposal
  // ioGIF_DrawBackground. The canvas holds the result.
  // The canvas is the logical screen, so the screen (widened to the frame)
  // goes through the pack's size gate first, weighed against the file as a
  // frame is weighed against its raster: the screen shows what the frames
  // draw, and no frame covers more pixels than its coded bytes can stand
  // for, so a screen more than all of the file's bytes could fill is no
  // real animation's. A header can claim a screen of 65535 x 65535, or of
  // 16384 x 16384 around a few tiny frames in 50 bytes, and that is refused
  // (abortWith, false) before anything is allocated or walked.
  [[nodiscard]] bool compose(TVXBitmap& Frame, TIOParams& Params, TProgressRec& Progress);
  TVXBitmap& canvas() noexcept { return fCanvas; }

private:
  void fill(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Alpha);
  void grow(int32_t Width, int32_t Height, uint8_t NewAlpha);

  int64_t fFileBytes;
  TVXBitmap fCanvas;
  std::unique_ptr<TVXBitmap> fBackup;
  TRGB fBackground{};
  int32_t fPrevX = 0, fPrevY = 0, fPrevW = 0, fPrevH = 0;
  uint8_t fPrevAction = 0;  // ioGIF_None
};

// A copy of a vx24RGB bitmap with its alpha channel.
void copyCanvas(TVXBitmap& Source, TVXBitmap& Dest);

// Hands Source's pixels and alpha channel to Dest without copying them (an
// image at the pixel limit is a gigabyte); Source is left empty. Dest keeps
// its own event handlers and dither method: a view's bitmap stays wired to
// its view. A virtual Dest gets a copy instead.
void moveCanvas(TVXBitmap& Source, TVXBitmap& Dest);

}  // namespace detail
}  // namespace varnexa
