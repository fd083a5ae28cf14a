// The effects the engine draws itself, 1 to 30: blends and fades, straight
// wipes, corner slides, pushes, random points and boxes, centred growth.
// Blends are fixed point in 1024ths.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

using detail::copyBlock;
using detail::fillBlock;
using detail::pixelRow;

// round(a / 1024), halves to even.
int32_t roundDiv(int64_t a) { return static_cast<int32_t>(Round(double(a) / 1024.0)); }

// Each channel of every pixel of F from two rows and a weight in 1024ths.
template <typename Pixel>
void blendRows(TBitmap& F, int32_t W, int32_t H, Pixel Mix) {
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* out = pixelRow(F, y);
    for (int32_t i = 0; i < W * 3; ++i) out[i] = Mix(y, i);
  }
}

// With Towards set the picture emerges from the background colour as Step grows; otherwise it
// sinks into it. Each frame is built from Picture alone, so steps may be skipped.
void fade(TVXTransitionEffects::Frame& f, TBitmap& Picture, bool Towards, int32_t Step) {
  // The order follows the bytes of a pixel, so i % 3 picks the matching channel.
  const uint8_t b[3] = {f.background.b, f.background.g, f.background.r};
  const uint32_t keep = Towards ? uint32_t(Step) : uint32_t(1024 - Step);
  blendRows(f.F, f.W, f.H, [&](int32_t y, int32_t i) {
    const uint8_t* row = pixelRow(Picture, y);
    // The weights add up to 1024, so the result cannot exceed 255. A picture value of 200 over a
    // colour of 0 with keep = 512 gives 100.
    return uint8_t((row[i] * keep + b[i % 3] * (1024 - keep)) >> 10);
  });
}

// The edge line of the straight wipes, from one border to the other.
void edgeLine(TVXTransitionEffects::Frame& f, bool Vertical, int32_t At) {
  const TRGB colour = f.alternative ? TRGB{0x80, 0x80, 0x80} : TRGB{0, 0, 0xFF};
  const int32_t width = f.alternative ? 2 : 1;
  // The line ends on At: with width 2 and At = 100 it covers 99 and 100.
  const int32_t from = At - (width - 1);
  if (Vertical)
    fillBlock(f.F, from, 0, width, f.H, colour);
  else
    fillBlock(f.F, 0, from, f.W, width, colour);
}

// The pushes and slides 17 to 24: each row (or column) of F is put
// together from a part of one picture before the split and a part of the
// other after it. Per direction: 1 pushes, 2 slides; the first two
// directions grow the split with the step, the reversed ones shrink it.
void push(TVXTransitionEffects::Frame& f, TVXTransitionType Effect) {
  const bool vertical = Effect >= vxttMoveUpDown1;
  const int32_t size = vertical ? f.H : f.W;
  // This depends on the eight effects being numbered in a row, four per axis. Remainders 0 and 1
  // grow the split, 2 and 3 shrink it.
  const int32_t kind = (Effect - vxttMoveLeftRight1) % 4;
  const int64_t grown = kind < 2 ? f.s : 1024 - f.s;
  const auto split = int32_t((size * grown) >> 10);
  struct Part {
    TBitmap* picture;
    int32_t from;
  };
  // For a push the target enters with its trailing part. With size 400 and split 100, its columns
  // 300 to 399 land at 0 and the source follows from its column 0.
  Part before{&f.T, size - split}, after{&f.S, 0};
  // Here the target stands still and is uncovered as the source slides away.
  if (kind == 1) before.from = 0;
  if (kind >= 2) {
    // The second reversed kind differs by axis. Across, the source stands still and the target
    // slides over it; down the frame, the source moves off and the target stands still, which is
    // why it is read from the split.
    before = {&f.S, kind == 2 || vertical ? size - split : 0};
    after = {&f.T, kind == 3 && vertical ? split : 0};
  }
  const auto part = [&](const Part& p, int32_t at, int32_t length) {
    if (vertical)
      copyBlock(f.F, 0, at, f.W, length, *p.picture, 0, p.from);
    else
      copyBlock(f.F, at, 0, length, f.H, *p.picture, p.from, 0);
  };
  // The two lengths add up to the full size, so F is covered on each frame and needs no reset.
  part(before, 0, split);
  part(after, split, size - split);
}

}  // namespace

// Mixes S and T afresh, without reading F. Step 0 gives S and 1024 gives T exactly; at 256, values
// 200 and 100 give 175.
void TVXTransitionEffects::Frame::crossDissolve(int32_t Step) {
  const auto weight = uint32_t(Step);
  blendRows(F, W, H, [&](int32_t y, int32_t i) {
    return uint8_t((pixelRow(S, y)[i] * (1024 - weight) + pixelRow(T, y)[i] * weight) >> 10);
  });
}

// Draws the effects listed here and returns true; others go to drawPageCubeOrSoftEffect, whose
// answer is returned.
bool TVXTransitionEffects::Frame::drawRowOrBlockEffect() {
  const TVXTransitionType effect = engine.fTransition;
  // Many effects below add to what F already shows, so F must hold the source before the first
  // addition.
  const bool reset = s == 0 || first;
  const auto resetNow = [&] { copyBlock(F, 0, 0, W, H, S, 0, 0); };
  // The products are 64-bit so that a wide frame cannot overflow them before the division.
  const int64_t sw = int64_t(W) * s, sh = int64_t(H) * s;
  const int64_t rw = int64_t(W) * (1024 - s), rh = int64_t(H) * (1024 - s);
  switch (effect) {
    case vxttCrossDissolve: crossDissolve(s); return true;
    case vxttFadeOut: fade(*this, S, false, s); return true;
    case vxttFadeIn: fade(*this, T, true, s); return true;
    case vxttFadeOutIn:
      // The halves meet at the plain background: step 511 leaves 2 / 1024 of the source, and 512
      // starts the target at weight 0.
      if (s < 512)
        fade(*this, S, false, 2 * s);
      else
        fade(*this, T, true, 2 * (s - 512));
      return true;
    case vxttLeftRight1:
    case vxttLeftRight2: {
      if (reset) resetNow();
      const auto x = int32_t(sw >> 10);
      // Copying from the border again each time also wipes out the edge line of the previous frame
      // once x has moved on.
      copyBlock(F, 0, 0, x, H, T, 0, 0);
      if (effect == vxttLeftRight2) edgeLine(*this, true, x);
      return true;
    }
    case vxttRightLeft1:
    case vxttRightLeft2: {
      if (reset) resetNow();
      const int32_t x = roundDiv(rw);
      // Source and destination share the same x, so the target stays in place and is uncovered,
      // not moved.
      copyBlock(F, x, 0, roundDiv(sw), H, T, x, 0);
      if (effect == vxttRightLeft2) edgeLine(*this, true, x);
      return true;
    }
    case vxttUpDown1:
    case vxttUpDown2: {
      if (reset) resetNow();
      const int32_t y = roundDiv(sh);
      copyBlock(F, 0, 0, W, y, T, 0, 0);
      if (effect == vxttUpDown2) edgeLine(*this, false, y);
      return true;
    }
    case vxttDownUp1:
    case vxttDownUp2: {
      if (reset) resetNow();
      const int32_t y = roundDiv(rh);
      copyBlock(F, 0, y, W, roundDiv(sh), T, 0, y);
      if (effect == vxttDownUp2) edgeLine(*this, false, y);
      return true;
    }
    case vxttFromUpLeft:
    case vxttFromUpRight:
    case vxttFromBottomLeft:
    case vxttFromBottomRight: {
      if (s == 0 || (first && effect != vxttFromUpLeft)) resetNow();
      // The whole target travels in from a corner. With W = 400 and s = 256 the offset is 300, so
      // coming from the left it starts at -300 and shows its last 100 columns.
      const auto rx = int32_t(rw >> 10), ry = int32_t(rh >> 10);
      const int32_t x = effect == vxttFromUpLeft || effect == vxttFromBottomLeft ? -rx : rx;
      const int32_t y = effect == vxttFromUpLeft || effect == vxttFromUpRight ? -ry : ry;
      copyBlock(F, x, y, W, H, T, 0, 0);
      return true;
    }
    case vxttMoveLeftRight1:
    case vxttMoveLeftRight2:
    case vxttMoveRightLeft1:
    case vxttMoveRightLeft2:
    case vxttMoveUpDown1:
    case vxttMoveUpDown2:
    case vxttMoveDownUp1:
    case vxttMoveDownUp2: push(*this, effect); return true;
    case vxttRandomPoints: {
      if (reset) resetNow();
      if (s == 0) return true;
      // This is the number of points due in each row by step s, growing with its square. For W =
      // 400, step 256 gives 142 and step 512 gives 569, so going from one to the other adds 427.
      // fAccum1 keeps the total, and a step that is drawn again adds none.
      const auto n = int32_t(Round((double(s) / 180.0) * (double(W) * s) / 1024.0));
      const int32_t k = n - engine.fAccum1;
      engine.fAccum1 = n;
      // Mixing the step into the seed gives each step its own sequence, which is the same whenever
      // that step is drawn with the same seed.
      std::minstd_rand random(engine.fRandomSeed ^ uint32_t(s));
      std::uniform_int_distribution<int32_t> column(0, W - 1);
      const int32_t extra = alternative ? 5 : 0;
      for (int32_t y = 0; y < H; ++y) {
        uint8_t* out = pixelRow(F, y);
        const uint8_t* in = pixelRow(T, y);
        for (int32_t i = 0; i < k; ++i) {
          const int32_t x = column(random);
          // The alternative form copies a run of six pixels, cut off at the end of the row.
          const int32_t last = std::min(W - 1, x + extra);
          std::memcpy(out + int64_t(x) * 3, in + int64_t(x) * 3, size_t(last - x + 1) * 3);
        }
      }
      return true;
    }
    case vxttRandomBoxes: {
      if (s == 0) {
        resetNow();
        return true;
      }
      const int32_t side = alternative ? 16 : 8;
      // The same growth, counted in boxes for the whole frame: 400 x 300 with side 8 makes 1875
      // boxes, and step 512 asks for 2667.
      const auto n = int32_t(Round((double(s) / 180.0) * (double(int64_t(W) * H / (side * side)) * s) / 1024.0));
      const int32_t k = n - engine.fAccum1;
      engine.fAccum1 = n;
      std::minstd_rand random(engine.fRandomSeed ^ uint32_t(s));
      std::uniform_int_distribution<int32_t> column(0, W - 1), row(0, H - 1);
      for (int32_t i = 0; i < k; ++i) {
        // Corners snap to multiples of 8, so 13 becomes 8. That holds for boxes of 16 as well,
        // which can therefore overlap by half.
        const int32_t x = column(random) & ~7, y = row(random) & ~7;
        copyBlock(F, x, y, side, side, T, x, y);
      }
      return true;
    }
    case vxttCenter1:
    case vxttCenter2:
    case vxttCenterZoom1:
    case vxttCenterZoom2: {
      const bool growing = effect == vxttCenter1 || effect == vxttCenterZoom1;
      const int64_t g = growing ? s : 1024 - s;
      const int32_t hw = W >> 1, hh = H >> 1;
      // The full sizes c and d are computed from W and H, not as twice a and b, so odd frames fill
      // up: at g = 1024 a width of 401 gives a = 200 but c = 401.
      const auto a = int32_t((g * hw) >> 10), b = int32_t((g * hh) >> 10);
      const auto c = int32_t((W * g) >> 10), d = int32_t((H * g) >> 10);
      if (growing) {
        if (reset) resetNow();
      } else {
        // A shrinking picture leaves a border of its old self behind, so the target is repainted
        // every frame. A growing one covers its earlier frames.
        copyBlock(F, 0, 0, W, H, T, 0, 0);
      }
      // The plain forms cut a window out of the picture at its own place; the zoom forms squeeze
      // the whole picture into that window.
      TBitmap& inner = growing ? T : S;
      if (effect == vxttCenter1 || effect == vxttCenter2)
        copyBlock(F, hw - a, hh - b, c, d, inner, hw - a, hh - b);
      else
        detail::stretchBlock(F, hw - a, hh - b, c, d, inner, 0, 0, W, H);
      return true;
    }
    default:
      return drawPageCubeOrSoftEffect();
  }
}

}  // namespace varnexa
