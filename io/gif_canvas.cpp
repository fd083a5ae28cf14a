#include "io/gif_canvas.h"

#include <algorithm>
#include <cstring>

#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

uint8_t* alphaRow(TVXBitmap& Bitmap, int32_t y) { return static_cast<uint8_t*>(Bitmap.AlphaChannel()->GetScanLine(y)); }

// A fresh alpha channel follows on first use, at the new size.
void allocateOrThrow(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  if (Bitmap.HasAlphaChannel()) Bitmap.RemoveAlphaChannel(false, 0);
  if (!Bitmap.Allocate(Width, Height, vx24RGB))
    throw EVXException("GIF: no storage for a " + std::to_string(Width) + " x " + std::to_string(Height) + " canvas");
}

}  // namespace

void copyCanvas(TVXBitmap& Source, TVXBitmap& Dest) {
  const int32_t w = Source.Width(), h = Source.Height();
  allocateOrThrow(Dest, w, h);
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(Dest.GetScanLine(y), Source.GetScanLine(y), static_cast<size_t>(w) * 3);
    std::memcpy(alphaRow(Dest, y), alphaRow(Source, y), static_cast<size_t>(w));
  }
}

void moveCanvas(TVXBitmap& Source, TVXBitmap& Dest) {
  if (&Source == &Dest) return;
  if (Dest.IsVirtual()) {
    Dest.AssignImage(&Source);
    return;
  }
  const TNotifyEvent onChanged = Dest.OnChanged;
  const TVXProgressEvent onProgress = Dest.OnProgress;
  const TVXDitherMethod dither = Dest.DefaultDitherMethod();
  Source.SwitchTo(&Dest);
  Dest.OnChanged = onChanged;
  Dest.OnProgress = onProgress;
  Dest.SetDefaultDitherMethod(dither);
  Dest.Changed();
}

void GifCanvas::fill(int32_t X, int32_t Y, int32_t W, int32_t H, uint8_t Alpha) {
  const int32_t x0 = std::max(0, X), y0 = std::max(0, Y);
  const int32_t x1 = std::min(fCanvas.Width(), X + W), y1 = std::min(fCanvas.Height(), Y + H);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = static_cast<TRGB*>(fCanvas.GetScanLine(y));
    uint8_t* alpha = alphaRow(fCanvas, y);
    for (int32_t x = x0; x < x1; ++x) {
      row[x] = fBackground;
      alpha[x] = Alpha;
    }
  }
}

// Content kept at the top-left corner.
void GifCanvas::grow(int32_t Width, int32_t Height, uint8_t NewAlpha) {
  TVXBitmap old;
  copyCanvas(fCanvas, old);
  allocateOrThrow(fCanvas, Width, Height);
  fill(0, 0, Width, Height, NewAlpha);
  for (int32_t y = 0; y < old.Height(); ++y) {
    std::memcpy(fCanvas.GetScanLine(y), old.GetScanLine(y), static_cast<size_t>(old.Width()) * 3);
    std::memcpy(alphaRow(fCanvas, y), alphaRow(old, y), static_cast<size_t>(old.Width()));
  }
}

bool GifCanvas::compose(TVXBitmap& Frame, TIOParams& Params, TProgressRec& Progress) {
  const int32_t winW = std::max(Params.GIF_WinWidth, Frame.Width());
  const int32_t winH = std::max(Params.GIF_WinHeight, Frame.Height());
  // The frames' own ratio (an LZW code of at least a byte and a half stands
  // for at most 4096 pixels, one index byte each) over every byte of the
  // file: generous to any real animation, whose frames together cover its
  // screen, and a bound on what a few bytes can make the canvas take.
  const ImageClaim screen{.codec = "GIF screen",
                          .width = std::max(winW, fCanvas.Width()),
                          .height = std::max(winH, fCanvas.Height()),
                          .bitsPerPixel = 8,
                          .available = fFileBytes,
                          .ratio = CodingRatio{4096, 1},
                          .slack = 16};
  if (!checkImageClaim(Progress, screen)) return false;
  fBackground = Params.GIF_Background;
  if (Frame.PixelFormat() != vx24RGB && !Frame.SetPixelFormat(vx24RGB))
    throw EVXException("GIF: the frame could not be made 24-bit");
  // The disposal of the frame before.
  if (fPrevAction == ioGIF_RestorePrev && fBackup) copyCanvas(*fBackup, fCanvas);
  if (fPrevAction == ioGIF_DrawBackground) fill(fPrevX, fPrevY, fPrevW, fPrevH, 0);
  if (fCanvas.Width() == 0) {
    allocateOrThrow(fCanvas, winW, winH);
    fill(0, 0, winW, winH, 0);
  }
  if (fCanvas.Width() < winW || fCanvas.Height() < winH)
    grow(std::max(fCanvas.Width(), winW), std::max(fCanvas.Height(), winH), 255);
  // What a later frame restores to is the screen as it is before this one
  // is drawn, the disposal of the frame before applied.
  if (Params.GIF_Action == ioGIF_RestorePrev) {
    if (!fBackup) fBackup = std::make_unique<TVXBitmap>();
    copyCanvas(fCanvas, *fBackup);
  }
  // The frame at its place, clipped to the canvas; its transparent pixels
  // leave the canvas as it is.
  TVXBitmap* frameAlpha = Frame.HasAlphaChannel() ? Frame.AlphaChannelOpt() : nullptr;
  const int32_t left = Params.GIF_XPos, top = Params.GIF_YPos;
  const int32_t x0 = std::max(0, -left), y0 = std::max(0, -top);
  const int32_t x1 = std::min(Frame.Width(), fCanvas.Width() - left);
  const int32_t y1 = std::min(Frame.Height(), fCanvas.Height() - top);
  for (int32_t y = y0; y < y1; ++y) {
    const auto* src = static_cast<const TRGB*>(Frame.GetScanLine(y));
    const uint8_t* srcAlpha = frameAlpha ? static_cast<const uint8_t*>(frameAlpha->GetScanLine(y)) : nullptr;
    auto* dest = static_cast<TRGB*>(fCanvas.GetScanLine(y + top));
    uint8_t* destAlpha = alphaRow(fCanvas, y + top);
    for (int32_t x = x0; x < x1; ++x) {
      if (srcAlpha && srcAlpha[x] == 0) continue;
      dest[x + left] = src[x];
      destAlpha[x + left] = std::max(destAlpha[x + left], srcAlpha ? srcAlpha[x] : uint8_t{255});
    }
  }
  fCanvas.Changed();
  fPrevX = left;
  fPrevY = top;
  fPrevW = Frame.Width();
  fPrevH = Frame.Height();
  fPrevAction = Params.GIF_Action;
  Params.GIF_Action = ioGIF_DrawBackground;
  Params.GIF_XPos = 0;
  Params.GIF_YPos = 0;
  return true;
}

}  // namespace varnexa::detail
