// The retouch tool: the cursor tool whose stroke carries the image's own
// pixels, filtered at the commit by the processing cores (or smudged dab by
// dab).

#include "viewer/retouch_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/plugin_loader.h"
#include "platform/rtl/rtl_math.h"
#include "processing/blur_sharpen.h"
#include "processing/colour_adjust.h"
#include "processing/distortions.h"
#include "processing/gaussian_blur.h"
#include "processing/noise_marks.h"
#include "processing/tone_mapping.h"
#include "procfront/auto_enhance.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The pencil sketch's parameters that the tool does not expose.
constexpr int32_t kRetouchSketchMaxTextures = 64;  // every cell two levels can use
constexpr int32_t kRetouchSketchEdgeBlur = 4;
constexpr double kRetouchSketchEdgeAmount = 4.0;
constexpr double kRetouchSketchDarkening = 0.1;
constexpr double kRetouchSketchLightness = 0.5;

TRGB retouchMix(const TRGB& A, const TRGB& B, double T) {
  auto mix = [T](uint8_t a, uint8_t b) {
    return uint8_t(std::clamp(Round(a + (b - a) * T), int64_t{0}, int64_t{255}));
  };
  return TRGB{mix(A.b, B.b), mix(A.g, B.g), mix(A.r, B.r)};
}

// Copies the pixels of Source under Target (whose pixel (0, 0) lies at Pos
// of Source) into Target's colours; pixels beyond Source keep theirs.
void retouchCopyFromImage(TVXBitmap& Target, TPoint Pos, TVXBitmap& Source) {
  const int64_t x0 = std::max<int64_t>(0, -int64_t{Pos.X});
  const int64_t x1 = std::min<int64_t>(Target.Width(), int64_t{Source.Width()} - Pos.X);
  if (x0 >= x1) return;
  const bool rgb = Source.PixelFormat() == vx24RGB;
  for (int32_t y = 0; y < Target.Height(); ++y) {
    const int64_t sy = int64_t{Pos.Y} + y;
    if (sy < 0 || sy >= Source.Height()) continue;
    auto* dst = static_cast<TRGB*>(Target.GetScanLine(y));
    if (dst == nullptr) continue;
    if (rgb) {
      const auto* src = static_cast<const TRGB*>(Source.GetScanLine(int32_t(sy)));
      if (src != nullptr) std::copy(src + (x0 + Pos.X), src + (x1 + Pos.X), dst + x0);
    } else {
      for (int64_t x = x0; x < x1; ++x) dst[x] = Source.GetPixels(int32_t(x + Pos.X), int32_t(sy));
    }
  }
}

}  // namespace

TVXRetouchToolInteraction::TVXRetouchToolInteraction(TVarnexaView* Owner) : TVXCursorToolInteraction(Owner) {
  fBrushShape = vxcsCircle;
  fBrushSize = TPoint{50, 50};
  fFeathering = 2;
}

void TVXRetouchToolInteraction::SetRetouchMode(TVXRetouchMode Value) {
  if (Value == fRetouchMode) return;
  fRetouchMode = Value;
  if (Value == vxrmNoctelInpaint || Value == vxrmNoctelSmooth) (void)VXGetNoctelLibrary();
  Cancel();
}

void TVXRetouchToolInteraction::Cancel() {
  CancelStroke();
  if (TVarnexaView* view = Owner()) {
    // The back buffer still shows the stroke.
    view->SetUpdateBackBuffer();
    Refresh();
  }
  DoInteractionNotify(vxiRetouchCanceled, 0);
}

void TVXRetouchToolInteraction::Reset() {
  if (StrokeOpen() || fCurrentOverlay) Cancel();
}

// The stroke carries the image under it, so that the effect works on the
// image's own pixels. The vision library's binding offers no inpainting
// (incomplete), so vxrmNoctelInpaint takes the image too, as it does
// without the plug-in. The smudge takes it as well: its dabs blend what the
// overlay holds, and the blur at the commit would otherwise pull the ground
// colour into the stroke's edge.
void TVXRetouchToolInteraction::FillOverlay(TVXBitmap& Overlay, TPoint Pos) {
  if (TVXBitmap* bitmap = StrokeBitmap()) retouchCopyFromImage(Overlay, Pos, *bitmap);
}

void TVXRetouchToolInteraction::DabPainted(int32_t BmpX, int32_t BmpY, const TRect& Dab) {
  if (fRetouchMode == vxrmSmudge) smudgeDab(BmpX, BmpY, Dab);
}

// Carries what the stroke shows around the previous point to the dab at
// (BmpX, BmpY), blended by the smudge's alpha and the dab's coverage.
void TVXRetouchToolInteraction::smudgeDab(int32_t BmpX, int32_t BmpY, const TRect& Dab) {
  const TPoint previous = fSmudgePreviousPt;
  fSmudgePreviousPt = TPoint{BmpX, BmpY};
  if (previous == TPoint{-999, -999}) return;
  TVXBitmap* bitmap = StrokeBitmap();
  TVXBitmap* overlay = fCurrentOverlay.get();
  if (bitmap == nullptr || overlay == nullptr) return;
  const int64_t dx = int64_t{previous.X} - BmpX, dy = int64_t{previous.Y} - BmpY;
  if (dx == 0 && dy == 0) return;
  const int64_t alpha = std::clamp<int64_t>(Round(CurrentOpacity() * fSmudgePressure), 1, 255);
  const TPoint pos = fCurrentOverlayPos;
  // What the stroke shows at a bitmap pixel: the overlay where it lies,
  // else the image (its nearest pixel beyond the edges).
  auto shownAt = [&](int64_t X, int64_t Y) {
    const int64_t ox = X - pos.X, oy = Y - pos.Y;
    if (ox >= 0 && oy >= 0 && ox < overlay->Width() && oy < overlay->Height())
      return overlay->GetPixels_vx24RGB(int32_t(ox), int32_t(oy));
    return bitmap->GetPixels(int32_t(std::clamp<int64_t>(X, 0, bitmap->Width() - 1)),
                             int32_t(std::clamp<int64_t>(Y, 0, bitmap->Height() - 1)));
  };
  const int32_t w = Dab.Right - Dab.Left, h = Dab.Bottom - Dab.Top;
  if (w <= 0 || h <= 0) return;
  // All carried pixels are read before any is written.
  std::vector<TRGB> carried(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      carried[size_t(y) * size_t(w) + size_t(x)] = shownAt(int64_t{Dab.Left} + x + dx, int64_t{Dab.Top} + y + dy);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t oy = Dab.Top + y - pos.Y;
    if (oy < 0 || oy >= overlay->Height()) continue;
    auto* row = static_cast<TRGB*>(overlay->GetScanLine(oy));
    if (row == nullptr) continue;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t ox = Dab.Left + x - pos.X;
      if (ox < 0 || ox >= overlay->Width()) continue;
      const double cover = DabCoverage(BmpX, BmpY, Dab.Left + x, Dab.Top + y);
      if (cover <= 0) continue;
      row[ox] = retouchMix(row[ox], carried[size_t(y) * size_t(w) + size_t(x)], alpha / 255.0 * cover);
    }
  }
}

void TVXRetouchToolInteraction::ApplyToolEffect(TVXBitmap* Bitmap) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  // The filters work on the colours only: some of them would treat an alpha
  // channel too, and the alpha is the brush's shape.
  std::unique_ptr<TVXBitmap> alpha = Bitmap->HasAlphaChannel() ? Bitmap->DetachAlphaChannel(false) : nullptr;
  const TVXProgressEvent noProgress;
  TProgressRec progress;
  switch (fRetouchMode) {
    case vxrmSmudge:
      if (w != CurrentBrushSizeX() || h != CurrentBrushSizeY())
        VXGaussianBlur(Bitmap, nullptr, fSmudgeBlur, noProgress);
      break;
    case vxrmBlur:
      VXGaussianBlur(Bitmap, nullptr, BlurRadius, noProgress);
      break;
    case vxrmMotionBlur: {
      double angle = MotionBlurAngle;
      if (!(angle >= 0)) {
        // The stroke's direction, 0 towards increasing columns, 90 towards
        // increasing rows.
        angle = std::atan2(double(fLastPaintPt.Y) - fStartPaintPt.Y, double(fLastPaintPt.X) - fStartPaintPt.X) * 180 /
                std::numbers::pi;
        if (angle < 0) angle += 360;
      }
      VXMotionBlur(Bitmap, fMotionBlurRadius, MotionBlurSigma, angle, noProgress, nullptr);
      break;
    }
    case vxrmAutoSharpen:
      VXAutoSharp(Bitmap, AutoSharpenIntensity, nullptr, AutoSharpenRate, noProgress);
      break;
    case vxrmSharpen:
      VXSharpen(Bitmap, 0, 0, w, h, SharpenIntensity, SharpenNeighbourhood, noProgress, nullptr);
      break;
    case vxrmUnsharpen:
      VXUnsharpMask(Bitmap, 0, 0, w, h, UnsharpenRadius, UnsharpenAmount, UnsharpenThreshold, noProgress, nullptr);
      break;
    case vxrmSmooth:
      VXSymmetricNearestNeighbour(Bitmap, SmoothRadius, nullptr, noProgress);
      break;
    case vxrmPixelize:
      VXPixelize(Bitmap, nullptr, fPixelizeBlockSize, 0, 0, w, h, noProgress, nullptr);
      break;
    case vxrmBrightness:
      VXIntensityRGBAll(Bitmap, BrightnessAdjustment, BrightnessAdjustment, BrightnessAdjustment, 0, 0, w, h,
                        noProgress, nullptr);
      break;
    case vxrmSaturation:
      VXAdjustSaturation(Bitmap, int32_t(std::clamp<int64_t>(int64_t{SaturationAmount} + 100, 0, INT32_MAX)),
                         progress);
      break;
    case vxrmWave:
      VXWave(Bitmap, WaveAmplitude, WaveLength, WavePhase, false, progress);
      break;
    case vxrmPencilSketch:
      VXPencilSketch(Bitmap, PencilSketchGray, PencilSketchLevels, kRetouchSketchMaxTextures, kRetouchSketchEdgeBlur,
                     kRetouchSketchEdgeAmount, PencilSketchThickness, kRetouchSketchDarkening, PencilSketchAlpha,
                     PencilSketchDensity, kRetouchSketchLightness, false, noProgress, nullptr);
      break;
    case vxrmNoctelInpaint:
      // Inpainting would happen dab by dab through the vision plug-in.
      break;
    case vxrmNoctelSmooth:
      // The vision library's binding offers no denoising (incomplete): the
      // smoothing that stands in for a missing plug-in runs instead.
      VXSymmetricNearestNeighbour(Bitmap, SmoothRadius, nullptr, noProgress);
      break;
    case vxrmCustom: {
      TVarnexaView* view = Owner();
      if (view == nullptr || !view->OnCustomRetouch) {
        VXConvertToGray(Bitmap, 0, 0, w, h, noProgress, nullptr);
        break;
      }
      const TVarnexaView::TVXCustomRetouchEvent handler = view->OnCustomRetouch;
      TVXBitmap before(Bitmap);
      handler(view, Bitmap);
      // The handler may have freed the view (and this tool): only the
      // patch, which belongs to the caller, is touched from here on. It
      // must come back as it went, 24-bit of the same size, or it keeps
      // the pixels it had.
      if (Bitmap->Width() != w || Bitmap->Height() != h ||
          (Bitmap->PixelFormat() != vx24RGB && (!Bitmap->SetPixelFormat(vx24RGB) || Bitmap->PixelFormat() != vx24RGB)))
        Bitmap->Assign(&before);
      break;
    }
  }
  Bitmap->ReplaceAlphaChannel(std::move(alpha));
}

}  // namespace varnexa
