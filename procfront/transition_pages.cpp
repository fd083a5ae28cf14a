// The effects the engine draws by step that imitate a turning page, a
// rotating cube or a feathered wipe. Shading and blends are fixed point in
// 1024ths.

#include <algorithm>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

using detail::pixelRow;
using detail::stretchBlock;

// Each channel of p moved towards b: (p k + b (1024 - k)) shr 10.
uint8_t towards(uint8_t p, uint8_t b, uint32_t k) { return uint8_t((p * k + b * (1024 - k)) >> 10); }

// Darkens towards the background every pixel for which Darker(x, y) gives a
// factor below 1024.
template <typename Factor>
void shade(TVXTransitionEffects::Frame& f, Factor Darker) {
  const uint8_t b[3] = {f.background.b, f.background.g, f.background.r};
  for (int32_t y = 0; y < f.H; ++y) {
    uint8_t* row = pixelRow(f.F, y);
    for (int32_t x = 0; x < f.W; ++x) {
      const uint32_t k = Darker(x, y);
      if (k >= 1024) continue;
      for (int32_t c = 0; c < 3; ++c) row[x * 3 + c] = towards(row[x * 3 + c], b[c], k);
    }
  }
}

// The shading of a turning page: the side of the fold column X that the
// flag and the half of the run select goes halfway to the background at the
// ends of the run and not at all in its middle; then the fold line in black.
void pageShading(TVXTransitionEffects::Frame& f, int32_t X, bool Side) {
  const uint32_t k = uint32_t(std::min(f.s < 512 ? f.s + 512 : 1536 - f.s, 1024));
  const bool firstHalf = f.s < 512;
  shade(f, [&](int32_t x, int32_t) {
    const bool beyond = firstHalf ? x > X : x < X;
    return beyond == Side ? k : 1024u;
  });
  detail::fillBlock(f.F, X, 0, 1, f.H, TRGB{0, 0, 0});
}

// The shading of the two cube faces split at Split: the face before the
// split by a, the other by b; the two swap without Flip.
void cubeShading(TVXTransitionEffects::Frame& f, bool Vertical, bool Flip, int32_t Split) {
  auto a = uint32_t(std::min<int64_t>(Round(f.s + 770.0 / 3.0), 1024));
  auto b = uint32_t(std::min<int64_t>(Round(1024 - f.s + 770.0 / 3.0), 1024));
  if (!Flip) std::swap(a, b);
  shade(f, [&](int32_t x, int32_t y) { return (Vertical ? y : x) < Split ? a : b; });
}

// The edge between two cube faces at step s: measured along the frame's
// longer side and scaled back, from the start or from the end of the side.
int32_t cubeSplit(int32_t W, int32_t H, int32_t s, bool Vertical, bool FromStart) {
  int32_t split = 0;
  if (Vertical)
    split = W >= H ? MulDiv(MulDiv(W, s, 1024), H, W) : MulDiv(H, s, 1024);
  else
    split = W >= H ? MulDiv(W, s, 1024) : MulDiv(MulDiv(H, s, 1024), W, H);
  return FromStart ? split : (Vertical ? H : W) - split;
}

// The column (X, 0, 1, H) blended towards Colour by Alpha / 255.
void blendColumn(TBitmap& F, int32_t X, TRGB Colour, int32_t Alpha) {
  if (X < 0 || X >= F.Width()) return;
  const uint8_t c[3] = {Colour.b, Colour.g, Colour.r};
  const auto a = uint32_t(std::clamp(Alpha, 0, 255));
  for (int32_t y = 0; y < F.Height(); ++y) {
    uint8_t* p = pixelRow(F, y) + int64_t(X) * 3;
    for (int32_t i = 0; i < 3; ++i) p[i] = uint8_t((c[i] * a + p[i] * (255 - a) + 127) / 255);
  }
}

}  // namespace

bool TVXTransitionEffects::Frame::drawPageCubeOrSoftEffect() {
  const TVXTransitionType effect = engine.fTransition;
  const int32_t hw = W / 2;
  switch (effect) {
    case vxttPageFlip:
    case vxttReversePageFlip: {
      if (s == 0 || first) stretchBlock(F, 0, 0, W, H, S, 0, 0, W, H);
      if (s == 0) return true;
      const int32_t rw = W - hw;
      if (effect == vxttPageFlip) {
        // The right page turns over to the left.
        stretchBlock(F, hw, 0, rw, H, T, hw, 0, rw, H);
        int32_t fold = 0;
        if (s <= 512) {
          const int32_t x = MulDiv(W, 512 - s, 1024);
          stretchBlock(F, hw, 0, x, H, S, hw, 0, rw, H);
          fold = hw + x;
        } else {
          const int32_t x = MulDiv(W, s - 512, 512) / 2;
          if (!alternative) stretchBlock(F, 0, 0, hw, H, S, 0, 0, hw, H);
          stretchBlock(F, hw - x, 0, x, H, T, 0, 0, hw, H);
          fold = hw - x;
        }
        if (!alternative) pageShading(*this, fold, true);
      } else {
        // The left page turns over to the right.
        stretchBlock(F, 0, 0, hw, H, T, 0, 0, hw, H);
        int32_t fold = 0;
        if (s <= 512) {
          const int32_t x = MulDiv(W, s, 1024);
          stretchBlock(F, x, 0, hw - x, H, S, 0, 0, hw, H);
          fold = x;
        } else {
          const int32_t x = MulDiv(W, s - 512, 512) / 2;
          stretchBlock(F, hw, 0, rw, H, S, hw, 0, rw, H);
          stretchBlock(F, hw, 0, x, H, T, hw, 0, rw, H);
          fold = hw + x;
        }
        if (!alternative) pageShading(*this, fold, false);
      }
      return true;
    }
    case vxttCubeRotateFromLeft:
    case vxttCubeRotateFromRight:
    case vxttCubeRotateFromTop:
    case vxttCubeRotateFromBottom: {
      const bool vertical = effect == vxttCubeRotateFromTop || effect == vxttCubeRotateFromBottom;
      const bool fromStart = effect == vxttCubeRotateFromLeft || effect == vxttCubeRotateFromTop;
      const int32_t split = cubeSplit(W, H, s, vertical, fromStart);
      TBitmap& before = fromStart ? T : S;
      TBitmap& after = fromStart ? S : T;
      if (vertical) {
        stretchBlock(F, 0, 0, W, split, before, 0, 0, W, H);
        stretchBlock(F, 0, split, W, H - split, after, 0, 0, W, H);
      } else {
        stretchBlock(F, 0, 0, split, H, before, 0, 0, W, H);
        stretchBlock(F, split, 0, W - split, H, after, 0, 0, W, H);
      }
      if (!alternative) cubeShading(*this, vertical, fromStart, split);
      return true;
    }
    case vxttCubeRotateFromLeft2:
    case vxttCubeRotateFromRight2:
    case vxttCubeRotateFromTop2:
    case vxttCubeRotateFromBottom2: {
      // The outer edge of each face recedes as that face turns away.
      const bool vertical = effect == vxttCubeRotateFromTop2 || effect == vxttCubeRotateFromBottom2;
      const bool fromStart = effect == vxttCubeRotateFromLeft2 || effect == vxttCubeRotateFromTop2;
      const int32_t p = cubeSplit(W, H, s, vertical, fromStart);
      const int32_t across = vertical ? W : H;
      TBitmap& firstFace = fromStart ? T : S;
      TBitmap& secondFace = fromStart ? S : T;
      const int32_t d1 = MulDiv(across, fromStart ? 1024 - s : s, 4096);
      const int32_t d2 = MulDiv(across, fromStart ? s : 1024 - s, 4096);
      detail::fillBlock(F, 0, 0, W, H, background);
      if (vertical) {
        const TPoint top[4] = {{d1, 0}, {W - d1, 0}, {W, p}, {0, p}};
        const TPoint bottom[4] = {{0, p}, {W, p}, {W - d2, H}, {d2, H}};
        detail::quadBlock(F, top, firstFace, 0, 0, W, H);
        detail::quadBlock(F, bottom, secondFace, 0, 0, W, H);
      } else {
        const TPoint left[4] = {{0, d1}, {p, 0}, {p, H}, {0, H - d1}};
        const TPoint right[4] = {{p, 0}, {W, d2}, {W, H - d2}, {p, H}};
        detail::quadBlock(F, left, firstFace, 0, 0, W, H);
        detail::quadBlock(F, right, secondFace, 0, 0, W, H);
      }
      if (!alternative) cubeShading(*this, vertical, fromStart, p);
      return true;
    }
    case vxttPageFlip2:
    case vxttReversePageFlip2: {
      if (s == 0 || first) stretchBlock(F, 0, 0, W, H, S, 0, 0, W, H);
      if (s == 0) return true;
      // The pages bend by a depth of up to a tenth of the height at the
      // middle of the run.
      const int32_t d = MulDiv(H, s <= 512 ? s : 1024 - s, 5120), e = d / 2, rw = W - hw;
      const auto quad = [&](TPoint a, TPoint b, TPoint c, TPoint dd, TBitmap& Picture, bool RightHalf) {
        const TPoint corners[4] = {a, b, c, dd};
        detail::quadBlock(F, corners, Picture, RightHalf ? hw : 0, 0, RightHalf ? rw : hw, H);
      };
      detail::fillBlock(F, 0, 0, W, H, background);
      int32_t fold = 0;
      if (effect == vxttPageFlip2) {
        quad({e, e}, {hw, d}, {hw, H - d}, {e, H - e}, S, false);
        quad({hw, d}, {W - e, e}, {W - e, H - e}, {hw, H - d}, T, true);
        if (s <= 512) {
          const int32_t x = MulDiv(W, 512 - s, 1024);
          quad({hw, d}, {hw + x, 0}, {hw + x, H}, {hw, H - d}, S, true);
          fold = hw + x;
        } else {
          const int32_t x = MulDiv(W, s - 512, 512) / 2;
          quad({hw - x, 0}, {hw, d}, {hw, H - d}, {hw - x, H}, T, false);
          fold = hw - x;
        }
      } else {
        quad({e, 0}, {hw, d}, {hw, H - d}, {e, H}, T, false);
        quad({hw, d}, {W - e, 0}, {W - e, H}, {hw, H - d}, S, true);
        if (s <= 512) {
          const int32_t x = MulDiv(W, s, 1024);
          quad({x, 0}, {hw, d}, {hw, H - d}, {x, H}, S, false);
          fold = x;
        } else {
          const int32_t x = MulDiv(W, s - 512, 512) / 2;
          quad({hw, d}, {hw + x, 0}, {hw + x, H}, {hw, H - d}, T, true);
          fold = hw + x;
        }
      }
      pageShading(*this, fold, effect == vxttPageFlip2);
      if (!alternative) blendColumn(F, hw, background, MulDiv(s <= 512 ? s : 1024 - s, 255, 1024));
      return true;
    }
    case vxttSoftWipeFromLeft:
    case vxttSoftWipeFromRight:
    case vxttSoftWipeFromTop:
    case vxttSoftWipeFromBottom: {
      const bool forward = effect == vxttSoftWipeFromLeft || effect == vxttSoftWipeFromTop;
      const bool vertical = effect == vxttSoftWipeFromTop || effect == vxttSoftWipeFromBottom;
      const int32_t step = forward ? s : 1024 - s;
      TBitmap& A = forward ? S : T;
      TBitmap& Z = forward ? T : S;
      const int32_t size = vertical ? H : W;
      const int32_t band = size / (alternative ? 4 : 8);
      const int32_t edge = MulDiv(size + band, step, 1024);
      for (int32_t y = 0; y < H; ++y) {
        uint8_t* out = pixelRow(F, y);
        const uint8_t* a = pixelRow(A, y);
        const uint8_t* z = pixelRow(Z, y);
        for (int32_t x = 0; x < W; ++x) {
          const int32_t c = vertical ? y : x;
          // A band too narrow to blend in gives a hard edge.
          uint32_t t = 0;
          if (c <= edge) t = band > 0 ? uint32_t(std::min(1024, MulDiv(1024, edge - c, band))) : 1024u;
          for (int32_t i = x * 3; i < x * 3 + 3; ++i) out[i] = uint8_t((a[i] * (1024 - t) + z[i] * t) >> 10);
        }
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace varnexa
