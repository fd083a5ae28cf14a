// The pan-zoom effect: each frame shows a rectangle of the full image scaled
// to the frame, the rectangle moving steadily from StartRect to EndRect; and
// the preset moves that give the two rectangles.

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/transition_owner.h"
#include "procfront/transition_p.h"

namespace varnexa {

// Turns a pair of rectangles and a step into one finished pan-zoom frame, and computes such pairs
// for the preset moves. GetPanZoomRects is a pure calculation; drawPanZoom interpolates between
// the engine's fStartRect and fEndRect, clamps the result to the image, renders it into a scratch
// bitmap and then copies or blends that into F. The engine's fMin and fMax fields carry the edges
// already drawn from frame to frame, so the steps of a move must be drawn in order, with step 0 or
// a first frame starting them afresh.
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
    // The position is worked out from the start edge each time, not added up, so rounding does not
    // build up over the frames. From 100 to 40 the rate is 60 / 1024, and step 512 gives 100 - 30
    // = 70.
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
  // The order matters: the width is cut to the image before the left edge is pulled back, so iw -
  // Wd cannot be negative. With iw = 800, L = 300 and Wd = 600, L becomes 200 and the width is
  // kept. The vertical rules work the same way.
  rule(L < 0, L, 0);
  rule(Wd > iw, Wd, iw);
  rule(L + Wd > iw, L, iw - Wd);
  rule(Tp < 0, Tp, 0);
  rule(Hd > ih, Hd, ih);
  rule(Tp + Hd > ih, Tp, ih - Hd);
  // A clamped rectangle no longer has the intended proportions, so it gets its own destination
  // inside the frame. The background must be painted first, because the picture may then leave
  // part of the frame uncovered.
  if (clamped) {
    dest = VXFitRectInArea(Wd, Hd, W, H, 0, 0, true, true, true, true, 0, false);
    // A view letterboxes on its own background; otherwise the colour.
    if (e.fOwnerServices == nullptr || !e.fOwnerServices->transitionBackground(frame))
      detail::fillBlock(frame, 0, 0, W, H, background);
  }
  // Setting both extremes to the current edges makes the comparisons below return the edges
  // unchanged. A clamped frame needs this because its edges may jump against the direction of the
  // move.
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
  // Blending needs the previous frame of this move in F, which a first frame or step 0 does not
  // have. A smoothing value outside 1 to 254 also means a plain copy.
  if (!first && s != 0 && e.fSmoothing >= 1 && e.fSmoothing <= 254) {
    // The new frame weighs Smoothing / 255; the rest is the previous one.
    const auto weight = uint32_t(e.fSmoothing);
    for (int32_t y = 0; y < H; ++y) {
      uint8_t* out = detail::pixelRow(F, y);
      const uint8_t* in = detail::pixelRow(frame, y);
      // Adding 127 rounds to the nearest value. With weight 64, a new 200 over an old 100 gives
      // (12800 + 19100 + 127) / 255 = 125.
      for (int32_t i = 0; i < W * 3; ++i) out[i] = uint8_t((in[i] * weight + out[i] * (255 - weight) + 127) / 255);
    }
  } else {
    detail::copyBlock(F, 0, 0, W, H, frame, 0, 0);
  }
  // The edges recorded are those drawn, after the hold above, not the raw interpolated ones.
  e.fMinLeft = std::min(e.fMinLeft, X1);
  e.fMaxLeft = std::max(e.fMaxLeft, X1);
  e.fMinTop = std::min(e.fMinTop, Y1);
  e.fMaxTop = std::max(e.fMaxTop, Y1);
  e.fMinRight = std::min(e.fMinRight, X2);
  e.fMaxRight = std::max(e.fMaxRight, X2);
  e.fMinBottom = std::min(e.fMinBottom, Y2);
  e.fMaxBottom = std::max(e.fMaxBottom, Y2);
}

namespace {

// A w x h rectangle at position Pos (0 top left .. 8 bottom right, row by
// row) inside Area.
TRect panZoomPlace(const TRect& Area, int32_t Pos, int32_t w, int32_t h) {
  const int32_t aw = Area.Width(), ah = Area.Height();
  // Position 5 gives column 2 and row 1: against the right side, halfway down.
  const int32_t column = Pos % 3, row = Pos / 3;
  const int32_t x = column == 0 ? Area.Left : column == 1 ? Area.Left + (aw - w) / 2 : Area.Left + aw - w;
  const int32_t y = row == 0 ? Area.Top : row == 1 ? Area.Top + (ah - h) / 2 : Area.Top + ah - h;
  return TRect{x, y, x + w, y + h};
}

}  // namespace

// Fills StartRect and EndRect, in image pixels, for one preset. It throws on a client side below
// 1, an image side below 7 or a preset past the last one, and leaves both rectangles untouched
// then. Seven is the least that leaves one pixel once the six of the margins are taken off.
void GetPanZoomRects(int32_t ClientWidth, int32_t ClientHeight, int32_t ImageWidth, int32_t ImageHeight,
                     TVXPanZoomType PanZoom, int32_t ZoomLevel, TRect& StartRect, TRect& EndRect) {
  if (ClientWidth < 1 || ClientHeight < 1 || ImageWidth < 7 || ImageHeight < 7 ||
      PanZoom > vxpzFullZoomOutFromBottomRight)
    throw EVXException("Invalid pan-zoom size");
  // Two pixels kept clear along every side.
  const TRect area{2, 2, ImageWidth - 4, ImageHeight - 4};
  const int32_t aw = ImageWidth - 6, ah = ImageHeight - 6;
  const double areaRatio = double(aw) / double(ah), clientRatio = double(ClientWidth) / double(ClientHeight);
  // When the proportions agree, the fitted rectangle nearly fills the area and has no room to
  // travel, so the straight pans below use the zoomed one instead.
  const bool sameAspect = std::abs(areaRatio - clientRatio) <= 0.01;
  const bool portrait = ImageWidth < ImageHeight;
  // 100 % or more would leave nothing (or less) of the zoomed rectangles.
  const int32_t zoom = ZoomLevel < 2 ? 20 : std::min(ZoomLevel, 99);
  // The largest rectangle of the client's proportions inside the area.
  const bool narrower = double(aw) / ClientWidth < double(ah) / ClientHeight;
  // The tighter side is taken whole and the other follows from the client's proportions. An 800 x
  // 600 area and a 400 x 400 client give 600 x 600.
  int32_t fw = 0, fh = 0;
  if (narrower) {
    fw = aw;
    fh = int32_t(Round(double(aw) * ClientHeight / ClientWidth));
  } else {
    fh = ah;
    fw = int32_t(Round(double(ah) * ClientWidth / ClientHeight));
  }
  // A zoom of 20 keeps 80 percent of each side, so 600 becomes 480.
  const int32_t keep = 100 - zoom;
  const auto zoomed = [&](int32_t Pos) {
    return panZoomPlace(area, Pos, MulDiv(fw, keep, 100), MulDiv(fh, keep, 100));
  };
  const auto fit = [&](int32_t Pos) { return panZoomPlace(area, Pos, fw, fh); };
  // Unlike zoomed, this keeps the proportions of the area, not those of the client.
  const auto wholeZoomed = [&](int32_t Pos) {
    return panZoomPlace(area, Pos, MulDiv(aw, keep, 100), MulDiv(ah, keep, 100));
  };
  const TRect whole = panZoomPlace(area, 4, aw, ah);
  const auto set = [&](const TRect& From, const TRect& To) {
    StartRect = From;
    EndRect = To;
  };
  // The diagonal pans and the zooms, by their corner (or centre) position.
  static constexpr int32_t kCornerOf[] = {0, 2, 6, 8};
  static constexpr int32_t kZoomAt[] = {0, 2, 4, 6, 8};
  // The ranges below depend on the numeric order of the presets. The first four run from a corner
  // to the opposite one, found as 8 minus the position: 2, top right, goes to 6, bottom left. The
  // next four go from a corner to the centre, and four more from the centre to a corner.
  const int32_t p = PanZoom;
  if (p <= 3) {
    set(zoomed(kCornerOf[p]), zoomed(8 - kCornerOf[p]));
  } else if (p <= 7) {
    set(zoomed(kCornerOf[p - 4]), zoomed(4));
  } else if (p <= 11) {
    set(zoomed(4), zoomed(kCornerOf[p - 8]));
  } else if (p <= 17) {
    // A fitted rectangle limited by width already spans the area from side to side, so its only
    // free travel is up and down. With equal proportions the image's own orientation decides.
    const bool vertical = sameAspect ? portrait : narrower;
    const int32_t nearPos = vertical ? 1 : 3, farPos = vertical ? 7 : 5;
    const auto kind = [&](int32_t Pos) { return sameAspect ? zoomed(Pos) : fit(Pos); };
    switch (p) {
      case vxpzPanLeftToRightOrTopToBottom: set(kind(nearPos), kind(farPos)); break;
      case vxpzPanLeftToCenterOrTopToCenter: set(kind(nearPos), kind(4)); break;
      case vxpzPanRightToCenterOrBottomToCenter: set(kind(farPos), kind(4)); break;
      case vxpzPanRightToLeftOrBottomToTop: set(kind(farPos), kind(nearPos)); break;
      case vxpzPanCenterToLeftToOrCenterToTop: set(kind(4), kind(nearPos)); break;
      default: set(kind(4), kind(farPos)); break;
    }
  } else if (p <= 22) {
    set(fit(kZoomAt[p - 18]), zoomed(kZoomAt[p - 18]));
  } else if (p <= 27) {
    set(zoomed(kZoomAt[p - 23]), fit(kZoomAt[p - 23]));
  } else if (p <= 36) {
    set(whole, wholeZoomed(p - 28));
  } else {
    set(wholeZoomed(p - 37), whole);
  }
}

}  // namespace varnexa
