// Pictures mapped onto quadrilaterals, and the angled twists made of them.

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace detail {

// Maps a rectangular block of one picture onto four arbitrary corners, and builds the twist
// effects from such mappings. quadBlock walks the destination pixels and looks up the source for
// each, so a stretched picture has no holes. parallelogramBlock supplies the fourth corner for it,
// and drawTwistEffect moves only the top left corner while two others stay fixed, so that each
// picture or tile unfolds from its diagonal or folds onto it. Pixels outside the shape are left
// alone, so whatever should show there must be drawn first.
void quadBlock(TBitmap& Dst, const TPoint (&Corners)[4], TBitmap& Src, int32_t sx, int32_t sy, int32_t sw,
               int32_t sh) {
  // The source block, limited to the source picture.
  const int32_t x0 = std::clamp(sx, 0, Src.Width()), y0 = std::clamp(sy, 0, Src.Height());
  const int32_t x1 = std::clamp(sx + sw, 0, Src.Width()), y1 = std::clamp(sy + sh, 0, Src.Height());
  if (sw <= 0 || sh <= 0 || x1 <= x0 || y1 <= y0) return;
  // The projective map of the unit square onto the corners (top left, top
  // right, bottom right, bottom left), then its inverse by the adjugate.
  const double px[4] = {double(Corners[0].X), double(Corners[1].X), double(Corners[2].X), double(Corners[3].X)};
  const double py[4] = {double(Corners[0].Y), double(Corners[1].Y), double(Corners[2].Y), double(Corners[3].Y)};
  // dx3 and dy3 are both zero for a parallelogram; g and h then stay 0 and the map has no
  // perspective.
  const double dx1 = px[1] - px[2], dx2 = px[3] - px[2], dx3 = px[0] - px[1] + px[2] - px[3];
  const double dy1 = py[1] - py[2], dy2 = py[3] - py[2], dy3 = py[0] - py[1] + py[2] - py[3];
  double g = 0, h = 0;
  if (dx3 != 0 || dy3 != 0) {
    const double den = dx1 * dy2 - dx2 * dy1;
    if (std::abs(den) < 1e-9) return;
    g = (dx3 * dy2 - dx2 * dy3) / den;
    h = (dx1 * dy3 - dx3 * dy1) / den;
  }
  const double a = px[1] - px[0] + g * px[1], b = px[3] - px[0] + h * px[3], c = px[0];
  const double d = py[1] - py[0] + g * py[1], e = py[3] - py[0] + h * py[3], f = py[0];
  const double det = a * (e - f * h) - b * (d - f * g) + c * (d * h - e * g);
  // A quadrilateral collapsed onto a line or a point covers no pixel.
  if (std::abs(det) < 1e-6) return;
  // The adjugate is not divided by det, because that factor cancels when u and v are divided by
  // wt. For a 10 x 20 rectangle at the origin, A = 20 and I = 200, so fx = 5 gives u = 0.5.
  const double A = e - f * h, B = c * h - b, C = b * f - c * e;
  const double D = f * g - d, E = a - c * g, Fv = c * d - a * f;
  const double G = d * h - e * g, Hh = b * g - a * h, I = a * e - b * d;
  const auto [left, right] = std::minmax({px[0], px[1], px[2], px[3]});
  const auto [top, bottom] = std::minmax({py[0], py[1], py[2], py[3]});
  // Limiting the bounding box to Dst keeps every write inside its rows.
  const int32_t cx0 = std::max(int32_t(std::floor(left)), 0), cx1 = std::min(int32_t(std::ceil(right)), Dst.Width());
  const int32_t cy0 = std::max(int32_t(std::floor(top)), 0), cy1 = std::min(int32_t(std::ceil(bottom)), Dst.Height());
  const int32_t bw = x1 - x0, bh = y1 - y0;
  for (int32_t y = cy0; y < cy1; ++y) {
    uint8_t* out = pixelRow(Dst, y);
    const double fy = y + 0.5;
    for (int32_t x = cx0; x < cx1; ++x) {
      const double fx = x + 0.5;
      const double wt = G * fx + Hh * fy + I;
      if (wt == 0) continue;
      const double u = (A * fx + B * fy + C) / wt, v = (D * fx + E * fy + Fv) / wt;
      // Written as a negation so that a NaN is skipped as well.
      if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) continue;
      // The limit to the last column and row covers a product that rounds up to the full size.
      const int32_t su = x0 + std::min(int32_t(u * bw), bw - 1), sv = y0 + std::min(int32_t(v * bh), bh - 1);
      const uint8_t* in = pixelRow(Src, sv) + int64_t(su) * 3;
      uint8_t* o = out + int64_t(x) * 3;
      o[0] = in[0];
      o[1] = in[1];
      o[2] = in[2];
    }
  }
}

// Takes three corners and finds the fourth as top right plus bottom left minus top left: (10, 10),
// (50, 0) and (0, 40) give (40, 30).
void parallelogramBlock(TBitmap& Dst, TPoint TopLeft, TPoint TopRight, TPoint BottomLeft, TBitmap& Src, int32_t sx,
                        int32_t sy, int32_t sw, int32_t sh) {
  const TPoint bottomRight{TopRight.X + BottomLeft.X - TopLeft.X, TopRight.Y + BottomLeft.Y - TopLeft.Y};
  const TPoint corners[4] = {TopLeft, TopRight, bottomRight, BottomLeft};
  quadBlock(Dst, corners, Src, sx, sy, sw, sh);
}

}  // namespace detail

// Draws the four angled twists and returns true, or returns false with F untouched for other
// effects.
bool TVXTransitionEffects::Frame::drawTwistEffect(int32_t X, int32_t Y) {
  using detail::parallelogramBlock;
  const TVXTransitionType effect = engine.fTransition;
  switch (effect) {
    case vxttAngledTwistIn: {
      // At X = 0 and Y = 0 the moving corner is at the centre. For 400 x 300 both it and the
      // computed corner are (200, 150), on the line between the fixed corners, so quadBlock draws
      // nothing. At full progress the offsets are 0 and the target fills the frame.
      const int32_t a = (W - X) / 2, b = (H - Y) / 2;
      parallelogramBlock(F, {a, b}, {W, 0}, {0, H}, T, 0, 0, W, H);
      return true;
    }
    case vxttAngledTwistOut:
      // The target must go down first, since the source is folded up over it.
      detail::copyBlock(F, 0, 0, W, H, T, 0, 0);
      parallelogramBlock(F, {X / 2, Y / 2}, {W, 0}, {0, H}, S, 0, 0, W, H);
      return true;
    case vxttMultipleAngledTwistIn:
    case vxttMultipleAngledTwistOut: {
      // 6 x 4 tiles, turning by the raw step rather than whole percent.
      const auto tw = int32_t(Round(W / 6.0)), th = int32_t(Round(H / 4.0));
      const bool in = effect == vxttMultipleAngledTwistIn;
      if (!in) detail::copyBlock(F, 0, 0, W, H, T, 0, 0);
      // Twisting in, the offset runs from half a tile to 0; twisting out, from 0 to half a tile.
      const int32_t a = in ? (tw - MulDiv(tw, s, 1024)) / 2 : MulDiv(tw, s, 1024) / 2;
      const int32_t b = in ? (th - MulDiv(th, s, 1024)) / 2 : MulDiv(th, s, 1024) / 2;
      // The tiles of the twist in reach one pixel beyond their corners.
      const int32_t reach = in ? 1 : 0;
      for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 6; ++c) {
          const int32_t x0 = c * tw, y0 = r * th;
          parallelogramBlock(F, {x0 + a, y0 + b}, {x0 + tw, y0 - reach}, {x0 - reach, y0 + th}, in ? T : S, x0, y0,
                             tw, th);
        }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace varnexa
