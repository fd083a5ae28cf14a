// The pan-zoom effect: each frame shows a rectangle of the full image scaled
// to the frame, the rectangle moving steadily from StartRect to EndRect.

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/vxsettings.h"
#include "procfront/transition_p.h"

namespace varnexa {

void TVXTransitionEffects::Frame::drawPanZoom() {
  TVXTransitionEffects& e = engine;
  TVXBitmap* image = e.fFullImage;
  if (image == nullptr || image->IsEmpty()) {
    detail::fillBlock(F, 0, 0, W, H, background);
    return;
  }
  TBitmap frame;
  frame.SetPixelFormat(pf24bit);
  frame.SetSize(W, H);
  TRect dest{0, 0, W, H};
  // Each edge moves by a constant amount per step.
  const auto edge = [&](int32_t from, int32_t to) {
    const float perStep = float(from - to) / 1024.0f;
    return static_cast<int32_t>(std::trunc(double(from) - double(s) * double(perStep)));
  };
  int32_t L = edge(e.fStartRect.Left, e.fEndRect.Left);
  int32_t Tp = edge(e.fStartRect.Top, e.fEndRect.Top);
  int32_t Wd = edge(e.fStartRect.Right, e.fEndRect.Right) - L;
  int32_t Hd = edge(e.fStartRect.Bottom, e.fEndRect.Bottom) - Tp;
  const int32_t iw = image->Width(), ih = image->Height();
  bool clamped = false;
  const auto rule = [&](bool fires, int32_t& value, int32_t replacement) {
    if (!fires) return;
    value = replacement;
    clamped = true;
  };
  rule(L < 0, L, 0);
  rule(Wd > iw, Wd, iw);
  rule(L + Wd > iw, L, iw - Wd);
  rule(Tp < 0, Tp, 0);
  rule(Hd > ih, Hd, ih);
  rule(Tp + Hd > ih, Tp, ih - Hd);
  if (clamped) {
    dest = VXFitRectInArea(Wd, Hd, W, H, 0, 0, true, true, true, true, 0, false);
    detail::fillBlock(frame, 0, 0, W, H, background);
  }
  if (s == 0 || first || e.fMinLeft == 0 || e.fMaxRight == 0 || clamped) {
    e.fMinLeft = e.fMaxLeft = L;
    e.fMinTop = e.fMaxTop = Tp;
    e.fMinRight = e.fMaxRight = L + Wd;
    e.fMinBottom = e.fMaxBottom = Tp + Hd;
  }
  // Every edge moves only in the direction of the whole move.
  const int32_t X1 = e.fStartRect.Left > e.fEndRect.Left ? std::min(L, e.fMinLeft) : std::max(L, e.fMaxLeft);
  const int32_t Y1 = e.fStartRect.Top > e.fEndRect.Top ? std::min(Tp, e.fMinTop) : std::max(Tp, e.fMaxTop);
  const int32_t X2 =
      e.fStartRect.Right > e.fEndRect.Right ? std::min(X1 + Wd, e.fMinRight) : std::max(X1 + Wd, e.fMaxRight);
  const int32_t Y2 =
      e.fStartRect.Bottom > e.fEndRect.Bottom ? std::min(Y1 + Hd, e.fMinBottom) : std::max(Y1 + Hd, e.fMaxBottom);
  if (X2 > X1 && Y2 > Y1 && dest.Right > dest.Left && dest.Bottom > dest.Top) {
    const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    image->RenderToTBitmapEx(&frame, dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top, X1, Y1,
                             X2 - X1, Y2 - Y1, 255, settings != nullptr ? settings->PanZoomQualityFilter : rfNone,
                             vxlNormal, 1.0);
  }
  if (!first && s != 0 && e.fSmoothing >= 1 && e.fSmoothing <= 254) {
    // The new frame weighs Smoothing / 255; the rest is the previous one.
    const auto weight = uint32_t(e.fSmoothing);
    for (int32_t y = 0; y < H; ++y) {
      uint8_t* out = detail::pixelRow(F, y);
      const uint8_t* in = detail::pixelRow(frame, y);
      for (int32_t i = 0; i < W * 3; ++i) out[i] = uint8_t((in[i] * weight + out[i] * (255 - weight) + 127) / 255);
    }
  } else {
    detail::copyBlock(F, 0, 0, W, H, frame, 0, 0);
  }
  e.fMinLeft = std::min(e.fMinLeft, X1);
  e.fMaxLeft = std::max(e.fMaxLeft, X1);
  e.fMinTop = std::min(e.fMinTop, Y1);
  e.fMaxTop = std::max(e.fMaxTop, Y1);
  e.fMinRight = std::min(e.fMinRight, X2);
  e.fMaxRight = std::max(e.fMaxRight, X2);
  e.fMinBottom = std::min(e.fMinBottom, Y2);
  e.fMaxBottom = std::max(e.fMaxBottom, Y2);
}

}  // namespace varnexa
