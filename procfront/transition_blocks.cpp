// The block operations of the effects, and the shape effects drawn with a
// few block copies and stretches: expands, wipes, build-ups, unrolls,
// slide-ins, shrinks, quarters and pushes.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace detail {

// Copies a w by h block of 3-byte pixels at a scale of 1:1. Both origins and the size may lie
// partly or wholly outside the bitmaps: the effects below pass negative positions and oversized
// blocks on purpose and rely on the clipping here. A block with nothing left after clipping copies
// nothing.
void copyBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy) {
  // Clipped to the destination, then to the source, moving both origins.
  const auto clip = [](int32_t& pos, int32_t& spos, int32_t& len, int32_t limit) {
    // Cutting off the part before 0 has to move the other origin by the same amount, or the
    // picture would shift. With x = -10, w = 30 and sx = 0 the block becomes x = 0, w = 20, sx =
    // 10.
    if (pos < 0) {
      len += pos;
      spos -= pos;
      pos = 0;
    }
    // May go negative when the block starts beyond the limit; the test after the four calls
    // catches that.
    len = std::min(len, limit - pos);
  };
  clip(x, sx, w, Dst.Width());
  clip(y, sy, h, Dst.Height());
  // The roles are swapped now: a negative source origin pushes the destination origin forward. The
  // length shrinks by the same amount, so the end of the block stays where the destination clip
  // put it and that clip still holds.
  clip(sx, x, w, Src.Width());
  clip(sy, y, h, Src.Height());
  if (w <= 0 || h <= 0) return;
  const bool same = &Dst == &Src;
  for (int32_t r = 0; r < h; ++r) {
    // When a bitmap is copied onto itself further down, rows go from the last to the first, so
    // that no source row is overwritten before it is read. An overlap within a row is left to
    // memmove.
    const int32_t row = same && sy < y ? h - 1 - r : r;
    std::memmove(pixelRow(Dst, y + row) + int64_t(x) * 3, pixelRow(Src, sy + row) + int64_t(sx) * 3, size_t(w) * 3);
  }
}

// Bilinear stretch of the source block (sx, sy, sw, sh) into the destination block. A negative w
// or h mirrors that axis and makes the block end at x or y instead of starting there: x = 120, w =
// -20 fills columns 100 to 119. Parts outside either bitmap are allowed. An empty block on either
// side draws nothing, which the effects rely on at 0 and 100 percent.
void stretchBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& Src, int32_t sx, int32_t sy,
                  int32_t sw, int32_t sh) {
  const bool mirrorX = w < 0, mirrorY = h < 0;
  if (mirrorX) {
    x += w;
    w = -w;
  }
  if (mirrorY) {
    y += h;
    h = -h;
  }
  // The source block, limited to the source picture.
  const int32_t sx0 = std::clamp(sx, 0, Src.Width()), sy0 = std::clamp(sy, 0, Src.Height());
  const int32_t sx1 = std::clamp(sx + sw, 0, Src.Width()), sy1 = std::clamp(sy + sh, 0, Src.Height());
  // Past this test the divisions by w and h are defined, and the clamp in position has a lower
  // bound that is not above its upper one.
  if (w == 0 || h == 0 || sw <= 0 || sh <= 0 || sx1 <= sx0 || sy1 <= sy0) return;
  // Only the visible part is computed, while the scale below still comes from the unclipped sizes.
  // A block reaching far outside the frame therefore shows the right section at the right
  // magnification.
  const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, Dst.Width());
  const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, Dst.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const double scaleX = double(sw) / w, scaleY = double(sh) / h;
  // Source position of a destination pixel's centre, bilinear between the
  // four nearest source pixels of the block.
  const auto position = [](int32_t d, int32_t origin, int32_t len, bool mirror, double scale, int32_t src, int32_t lo,
                           int32_t hi, int32_t& a, int32_t& b, uint32_t& t) {
    // k counts from the start of the unclipped block, or from its end when mirrored.
    const int32_t k = mirror ? len - 1 - (d - origin) : d - origin;
    // Pixel centres are mapped onto pixel centres. Stretching 100 columns to 50 gives a scale of
    // 2, so k = 0 lands at 0.5, halfway between source columns 0 and 1 (a = 0, b = 1, t = 128).
    // Clamping to the block keeps pixels beside it from bleeding in at the edges.
    const double p = std::clamp(src + (k + 0.5) * scale - 0.5, double(lo), double(hi - 1));
    a = int32_t(p);
    b = std::min(a + 1, hi - 1);
    // The weight of b in 256ths, 0 to 255; p is never negative here, so the cast to a rounds down.
    t = uint32_t((p - a) * 256.0);
  };
  std::vector<int32_t> colA(size_t(x1 - x0)), colB(size_t(x1 - x0));
  std::vector<uint32_t> colT(size_t(x1 - x0));
  // The column positions are the same for each row, so they are worked out once.
  for (int32_t dx = x0; dx < x1; ++dx)
    position(dx, x, w, mirrorX, scaleX, sx, sx0, sx1, colA[size_t(dx - x0)], colB[size_t(dx - x0)],
             colT[size_t(dx - x0)]);
  const bool same = &Dst == &Src;
  std::vector<uint8_t> scratch;
  for (int32_t dy = y0; dy < y1; ++dy) {
    int32_t ra = 0, rb = 0;
    uint32_t ty = 0;
    position(dy, y, h, mirrorY, scaleY, sy, sy0, sy1, ra, rb, ty);
    const uint8_t* top = pixelRow(Src, ra);
    const uint8_t* bottom = pixelRow(Src, rb);
    uint8_t* out = pixelRow(Dst, dy);
    if (same) {
      scratch.assign(size_t(x1 - x0) * 3, 0);
    }
    // With one bitmap as both source and destination the row is built aside and copied at the end,
    // since writing it directly could change pixels that the same row still has to read.
    uint8_t* target = same ? scratch.data() : out + int64_t(x0) * 3;
    for (int32_t i = 0; i < x1 - x0; ++i) {
      const uint8_t* p00 = top + int64_t(colA[size_t(i)]) * 3;
      const uint8_t* p01 = top + int64_t(colB[size_t(i)]) * 3;
      const uint8_t* p10 = bottom + int64_t(colA[size_t(i)]) * 3;
      const uint8_t* p11 = bottom + int64_t(colB[size_t(i)]) * 3;
      const uint32_t tx = colT[size_t(i)];
      for (int32_t c = 0; c < 3; ++c) {
        const uint32_t upper = p00[c] * (256 - tx) + p01[c] * tx;
        const uint32_t lower = p10[c] * (256 - tx) + p11[c] * tx;
        // The two pairs of weights multiply to a total of 65536, so the shift by 16 normalises and
        // 32768 rounds. The largest sum, 255 * 65536 + 32768, fits in 32 bits, and four pixels of
        // 255 give 255 again.
        target[i * 3 + c] = uint8_t((upper * (256 - ty) + lower * ty + 32768) >> 16);
      }
    }
    if (same) std::memcpy(out + int64_t(x0) * 3, scratch.data(), scratch.size());
  }
}

// Blends Colour over the block with Alpha in percent, held to 0 to 100. The blend works on what
// the destination already holds, so repeated calls add up. A block entirely outside the bitmap
// leaves the loops empty.
void shadeBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour, int32_t Alpha) {
  const int32_t x0 = std::max(x, 0), x1 = std::min(x + w, Dst.Width());
  const int32_t y0 = std::max(y, 0), y1 = std::min(y + h, Dst.Height());
  const uint32_t a = uint32_t(std::clamp(Alpha, 0, 100));
  // In the byte order of a pixel in the row. The byte index i starts at a multiple of 3, so i % 3
  // picks the matching channel.
  const uint8_t c[3] = {Colour.b, Colour.g, Colour.r};
  for (int32_t r = y0; r < y1; ++r) {
    uint8_t* out = pixelRow(Dst, r);
    for (int32_t i = x0 * 3; i < x1 * 3; ++i) out[i] = uint8_t((out[i] * (100 - a) + c[i % 3] * a + 50) / 100);
  }
}

void fillBlock(TBitmap& Dst, int32_t x, int32_t y, int32_t w, int32_t h, TRGB Colour) {
  // At 100 percent the old value has weight 0 and (c * 100 + 50) / 100 is exactly c, so this is a
  // plain fill.
  shadeBlock(Dst, x, y, w, h, Colour, 100);
}

// Turns the progress P in percent into the extents X and Y. The longer side follows P and the
// shorter one is derived from it, which keeps the frame's proportions: 200 by 100 at 50 percent
// gives X = 100, Y = 50. At 100 percent they equal W and H. On a very long, thin frame the short
// extent can still be 0 when the long one is not.
Extents transitionExtents(int32_t W, int32_t H, int32_t P) {
  Extents e{W, H, 0, 0};
  if (W >= H) {
    e.X = MulDiv(W, P, 100);
    e.Y = W == 0 ? 0 : MulDiv(e.X, H, W);
  } else {
    e.Y = MulDiv(H, P, 100);
    e.X = H == 0 ? 0 : MulDiv(e.Y, W, H);
  }
  return e;
}

}  // namespace detail

namespace {

using detail::copyBlock;
using detail::stretchBlock;

// The roll width of the unrolls at edge position X of a side of Size.
int32_t rollWidth(int32_t X, int32_t Size) {
  // The roll grows over the first fifth, stays at a tenth of the side and shrinks over the last
  // fifth. For Size = 200 it is 10 at X = 20, 20 at X = 100 and 10 at X = 180. X plus twice the
  // result never exceeds Size, so the strip that the unrolls mirror stays inside the picture.
  const int32_t e = Size / 5;
  if (X < e) return X / 2;
  if (X + e > Size) return (Size - X) / 2;
  return Size / 10;
}

// The bars of 85 to 94: bands of thickness h that grow across the frame,
// in phase 1 every other band (by style: from the far side, the near side,
// or alternately both), in phase 2 the bands between. Rows are driven by A
// against W, columns by B against H; style 0 adds nothing. Each rectangle
// (l, t, r, b) reveals the target in place.
void revealBars(TBitmap& F, TBitmap& T, int32_t A, int32_t B, int32_t W, int32_t H, int32_t HStyle, int32_t VStyle,
                bool Alt) {
  // Never 0, as the loops below step by 2 * h. A shorter side of 200 gives bands of 5 pixels, or
  // 17 with Alt.
  const int32_t h = Alt ? 4 * (std::min(W, H) / 50) + 1 : std::min(W, H) / 50 + 1;
  // Along is the side the bars grow on (W for rows), Across the other.
  const auto bands = [&](int32_t Drive, int32_t Along, int32_t Across, int32_t Style, auto Reveal) {
    // Phase 1 lasts while Drive is at most Along, phase 2 up to twice that. Style 3 opens both
    // sets of bands at once, so it is complete at Drive = Along and its callers pass the extent
    // undoubled.
    if (Drive <= Along) {
      for (int32_t at = 0; at < Across + h; at += 2 * h) {
        if (Style == 1 || Style == 5) Reveal(Along - Drive, at, Along, at + h);
        if (Style == 2 || Style == 4) Reveal(0, at, Drive, at + h);
        if (Style == 3) {
          Reveal(0, at + h, Drive, at + 2 * h);
          Reveal(Along - Drive, at, Along, at + h);
        }
      }
      return;
    }
    // The bound runs one band past the edge because the last call in the loop reveals the band
    // before at; copyBlock cuts off the excess. With Along = 100 and Drive = 160, style 2 opens
    // the bands between up to 60 and style 1 opens them from 40 to 100.
    for (int32_t at = h; at < Across + h; at += 2 * h) {
      if (Style == 1 || Style == 4) Reveal(2 * Along - Drive, at, Along, at + h);
      if (Style == 2 || Style == 5) Reveal(0, at, Drive - Along, at + h);
      // The bands of phase 1 are revealed whole again, so the result does not depend on an earlier
      // call having finished them.
      Reveal(0, at - h, Along, at);
    }
  };
  bands(A, W, H, HStyle, [&](int32_t l, int32_t t, int32_t r, int32_t b) { copyBlock(F, l, t, r - l, b - t, T, l, t); });
  // Columns: the same with the axes swapped; phase 1 grows from the bottom
  // for styles 1 and 5 (the far side) and from the top for 2 and 4.
  bands(B, H, W, VStyle, [&](int32_t t, int32_t l, int32_t b, int32_t r) { copyBlock(F, l, t, r - l, b - t, T, l, t); });
}

}  // namespace

// Draws the effect at P percent into F. The cases rest on two patterns: a copy with equal offsets
// on both sides uncovers T in place, while differing offsets move it. Blocks may overhang the
// frame, as copyBlock and stretchBlock clip them. Returns true for effects handled here; the
// others get the result of drawPolygonEffect.
bool TVXTransitionEffects::Frame::drawShapeEffect(int32_t P) {
  const detail::Extents e = detail::transitionExtents(W, H, P);
  const int32_t X = e.X, Y = e.Y;
  const TVXTransitionType effect = engine.fTransition;
  switch (effect) {
    case vxttExpandFromLeft:
    case vxttExpandFromRight:
    case vxttExpandFromTop:
    case vxttExpandFromBottom: {
      // The shading below blends into the existing pixels, so F is first refilled from S;
      // otherwise the darkening would build up from one call to the next.
      if (alternative) copyBlock(F, 0, 0, W, H, S, 0, 0);
      // Rises quickly and then levels off: 0 at P = 0, 75 at 50 and 100 at 100. P / 10 is an
      // integer division, so it changes in steps of ten percent.
      const int32_t alpha = 100 - (10 - P / 10) * (10 - P / 10);
      const TRGB black{0, 0, 0};
      switch (effect) {
        case vxttExpandFromLeft:
          stretchBlock(F, 0, 0, X, H, T, 0, 0, W, H);
          if (alternative) detail::shadeBlock(F, X, 0, W - X, H, black, alpha);
          break;
        case vxttExpandFromRight:
          stretchBlock(F, W - X, 0, X, H, T, 0, 0, W, H);
          if (alternative) detail::shadeBlock(F, 0, 0, W - X, H, black, alpha);
          break;
        case vxttExpandFromTop:
          stretchBlock(F, 0, 0, W, Y, T, 0, 0, W, H);
          if (alternative) detail::shadeBlock(F, 0, Y, W, H - Y, black, alpha);
          break;
        default:
          stretchBlock(F, 0, H - Y, W, Y, T, 0, 0, W, H);
          if (alternative) detail::shadeBlock(F, 0, 0, W, H - Y, black, alpha);
      }
      return true;
    }
    case vxttExpandFromTopLeft: stretchBlock(F, 0, 0, X, Y, T, 0, 0, W, H); return true;
    case vxttExpandFromTopRight: stretchBlock(F, W - X, 0, X, Y, T, 0, 0, W, H); return true;
    case vxttExpandFromBottomLeft: stretchBlock(F, 0, H - Y, X, Y, T, 0, 0, W, H); return true;
    case vxttExpandFromBottomRight: stretchBlock(F, W - X, H - Y, X, Y, T, 0, 0, W, H); return true;
    // A strip of T that is X wide is enlarged to 2 * W - X columns, ending at the frame's right
    // edge. With W = 200 and X = 50, columns 150 to 199 are spread over 350 starting at -150, and
    // the frame shows the last 200 of them. At X = W this is a 1:1 copy.
    case vxttExpandInFromLeft: stretchBlock(F, X - W, 0, 2 * W - X, H, T, W - X, 0, X, H); return true;
    case vxttExpandInFromRight: stretchBlock(F, 0, 0, 2 * W - X, H, T, 0, 0, X, H); return true;
    case vxttExpandInFromTop: stretchBlock(F, 0, Y - H, W, 2 * H - Y, T, 0, H - Y, W, Y); return true;
    case vxttExpandInFromBottom: stretchBlock(F, 0, 0, W, 2 * H - Y, T, 0, 0, W, Y); return true;
    case vxttExpandInToVerticalCenter:
      // Overhangs by W - X on both sides, so the middle of the strip stays at the middle of the
      // frame.
      stretchBlock(F, X - W, 0, 3 * W - 2 * X, H, T, (W - X) / 2, 0, X, H);
      return true;
    case vxttExpandInToHorizon: stretchBlock(F, 0, Y - H, W, 3 * H - 2 * Y, T, 0, (H - Y) / 2, W, Y); return true;
    case vxttExpandInFromSides:
      stretchBlock(F, 0, 0, X / 2, H, T, 0, 0, W / 2, H);
      stretchBlock(F, W - X / 2, 0, X / 2, H, T, W / 2, 0, W / 2, H);
      return true;
    case vxttExpandInFromTopAndBottom:
      stretchBlock(F, 0, 0, W, Y / 2, T, 0, 0, W, H / 2);
      stretchBlock(F, 0, H - Y / 2, W, Y / 2, T, 0, H / 2, W, H / 2);
      return true;
    case vxttExpandOutFromHorizon: stretchBlock(F, 0, (H - Y) / 2, W, Y, T, 0, 0, W, H); return true;
    case vxttExpandOutFromVerticalCenter: stretchBlock(F, (W - X) / 2, 0, X, H, T, 0, 0, W, H); return true;
    // The wipes use the same offsets in F and T, so the picture stands still while more of it is
    // uncovered.
    case vxttWipeFromTopLeft: copyBlock(F, 0, 0, X, Y, T, 0, 0); return true;
    case vxttWipeFromTopRight: copyBlock(F, W - X, 0, X, Y, T, W - X, 0); return true;
    case vxttWipeFromBottomLeft: copyBlock(F, 0, H - Y, X, Y, T, 0, H - Y); return true;
    case vxttWipeFromBottomRight: copyBlock(F, W - X, H - Y, X, Y, T, W - X, H - Y); return true;
    case vxttWipeInFromTopAndBottom:
      copyBlock(F, 0, 0, W, Y / 2, T, 0, 0);
      copyBlock(F, 0, H - Y / 2, W, Y / 2, T, 0, H - Y / 2);
      return true;
    case vxttWipeFromHorizon: copyBlock(F, 0, (H - Y) / 2, W, Y, T, 0, (H - Y) / 2); return true;
    case vxttWipeInFromSides:
      copyBlock(F, 0, 0, X / 2, H, T, 0, 0);
      copyBlock(F, W - X / 2, 0, X / 2, H, T, W - X / 2, 0);
      return true;
    case vxttWipeOutFromVerticalCenter: copyBlock(F, (W - X) / 2, 0, X, H, T, (W - X) / 2, 0); return true;
    case vxttBuildUpFromLeft: {
      copyBlock(F, W - X, 0, X, H, T, W - X, 0);
      // The part not yet built up is filled by stretching the strip of T next to the edge, at most
      // a tenth of the width. With W = 200 and X = 50, columns 130 to 149 cover 0 to 149. Near the
      // end less than a tenth remains, s0 becomes 0 and the strip is drawn unscaled.
      const int32_t s0 = std::max(W - X - W / 10, 0);
      stretchBlock(F, 0, 0, W - X, H, T, s0, 0, W - X - s0, H);
      return true;
    }
    case vxttBuildUpFromRight: {
      copyBlock(F, 0, 0, X, H, T, 0, 0);
      stretchBlock(F, X, 0, W - X, H, T, X, 0, std::min(W / 10, W - X), H);
      return true;
    }
    case vxttBuildUpFromTop: {
      copyBlock(F, 0, H - Y, W, Y, T, 0, H - Y);
      const int32_t s0 = std::max(H - Y - H / 10, 0);
      stretchBlock(F, 0, 0, W, H - Y, T, 0, s0, W, H - Y - s0);
      return true;
    }
    case vxttBuildUpFromBottom: {
      copyBlock(F, 0, 0, W, Y, T, 0, 0);
      stretchBlock(F, 0, Y, W, H - Y, T, 0, Y, W, std::min(H / 10, H - Y));
      return true;
    }
    case vxttUnrollFromLeft: {
      const int32_t r = rollWidth(X, W);
      // The negative width mirrors the strip beyond the edge, like the back of a roll. With W =
      // 200 and X = 100, r is 20 and columns 100 to 119 show columns 139 down to 120.
      stretchBlock(F, X + r, 0, -r, H, T, X + r, 0, r, H);
      copyBlock(F, 0, 0, X, H, T, 0, 0);
      return true;
    }
    case vxttUnrollFromRight: {
      const int32_t r = rollWidth(X, W), edge = W - X;
      // Here the roll lies before the edge: it fills edge - r to edge and mirrors the r columns in
      // front of that.
      stretchBlock(F, edge, 0, -r, H, T, edge - 2 * r, 0, r, H);
      copyBlock(F, edge, 0, W - edge, H, T, edge, 0);
      return true;
    }
    case vxttUnrollFromTop: {
      const int32_t r = rollWidth(Y, H);
      stretchBlock(F, 0, Y + r, W, -r, T, 0, Y + r, W, r);
      copyBlock(F, 0, 0, W, Y, T, 0, 0);
      return true;
    }
    case vxttUnrollFromBottom: {
      const int32_t r = rollWidth(Y, H), edge = H - Y;
      stretchBlock(F, 0, edge, W, -r, T, 0, edge - 2 * r, W, r);
      copyBlock(F, 0, edge, W, H - edge, T, 0, edge);
      return true;
    }
    case vxttSlideInFromLeft: copyBlock(F, X - W, 0, W, H, T, 0, 0); return true;
    case vxttSlideInFromRight: copyBlock(F, W - X, 0, W, H, T, 0, 0); return true;
    case vxttSlideInFromTop: copyBlock(F, 0, Y - H, W, H, T, 0, 0); return true;
    case vxttSlideInFromBottom: copyBlock(F, 0, H - Y, W, H, T, 0, 0); return true;
    // The shrinks start from a small part of T, greatly enlarged, and zoom out. With W = 200 and X
    // = 50, 50 columns are spread over 350, a factor of 7; at X = W the factor is 1.
    case vxttShrinkToTopLeft: stretchBlock(F, 0, 0, 2 * W - X, 2 * H - Y, T, 0, 0, X, Y); return true;
    case vxttShrinkToTopRight: stretchBlock(F, X - W, 0, 2 * W - X, 2 * H - Y, T, W - X, 0, X, Y); return true;
    case vxttShrinkToBottomLeft: stretchBlock(F, 0, Y - H, 2 * W - X, 2 * H - Y, T, 0, H - Y, X, Y); return true;
    case vxttShrinkToBottomRight:
      stretchBlock(F, X - W, Y - H, 2 * W - X, 2 * H - Y, T, W - X, H - Y, X, Y);
      return true;
    case vxttShrinkToCenter:
      stretchBlock(F, X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y, T, (W - X) / 2, (H - Y) / 2, X, Y);
      return true;
    case vxttQuartersWipeInToCenter:
    case vxttQuartersExpandToCenter: {
      const int32_t qx = X / 2, qy = Y / 2, hw = W / 2, hh = H / 2;
      // Both tables go top left, bottom left, bottom right, top right and must keep the same
      // order: blocks holds positions in the frame, quarters the parts of T that are squeezed into
      // them.
      const int32_t blocks[4][2] = {{0, 0}, {0, H - qy}, {W - qx, H - qy}, {W - qx, 0}};
      const int32_t quarters[4][2] = {{0, 0}, {0, hh}, {hw, hh}, {hw, 0}};
      for (int32_t i = 0; i < 4; ++i) {
        if (effect == vxttQuartersWipeInToCenter)
          copyBlock(F, blocks[i][0], blocks[i][1], qx, qy, T, blocks[i][0], blocks[i][1]);
        else
          stretchBlock(F, blocks[i][0], blocks[i][1], qx, qy, T, quarters[i][0], quarters[i][1], hw, hh);
      }
      return true;
    }
    case vxttQuartersSlideInToCenter: {
      const int32_t qx = X / 2, qy = Y / 2, hw = W / 2, hh = H / 2;
      // Each quarter moves along one axis only, in from the left, top, right and bottom in turn.
      // With W = 200 and X = 50 the first stands at -75 and reaches 0 at the end.
      copyBlock(F, qx - hw, 0, hw, hh, T, 0, 0);
      copyBlock(F, hw, qy - hh, hw, hh, T, hw, 0);
      copyBlock(F, W - qx, hh, hw, hh, T, hw, hh);
      copyBlock(F, 0, H - qy, hw, hh, T, 0, hh);
      return true;
    }
    // S and T move together and meet at W - X, so the two copies cover the whole width without a
    // gap.
    case vxttPushLeftAndSlideOut:
      copyBlock(F, 0, 0, W - X, H, S, X, 0);
      copyBlock(F, W - X, 0, X, H, T, 0, 0);
      return true;
    case vxttPushRightAndSlideOut:
      copyBlock(F, X, 0, W - X, H, S, 0, 0);
      copyBlock(F, 0, 0, X, H, T, W - X, 0);
      return true;
    case vxttPushUpAndSlideOut:
      copyBlock(F, 0, 0, W, H - Y, S, 0, Y);
      copyBlock(F, 0, H - Y, W, Y, T, 0, 0);
      return true;
    case vxttPushDownAndSlideOut:
      copyBlock(F, 0, Y, W, H - Y, S, 0, 0);
      copyBlock(F, 0, 0, W, Y, T, 0, H - Y);
      return true;
    // Here S is squeezed into the space that remains, while T slides in unscaled. At 100 percent
    // that space is empty and stretchBlock draws nothing.
    case vxttPushAndSqueezeLeft:
      stretchBlock(F, 0, 0, W - X, H, S, 0, 0, W, H);
      copyBlock(F, W - X, 0, X, H, T, 0, 0);
      return true;
    case vxttPushAndSqueezeRight:
      stretchBlock(F, X, 0, W - X, H, S, 0, 0, W, H);
      copyBlock(F, 0, 0, X, H, T, W - X, 0);
      return true;
    case vxttPushAndSqueezeUp:
      stretchBlock(F, 0, 0, W, H - Y, S, 0, 0, W, H);
      copyBlock(F, 0, H - Y, W, Y, T, 0, 0);
      return true;
    case vxttPushAndSqueezeDown:
      stretchBlock(F, 0, Y, W, H - Y, S, 0, 0, W, H);
      copyBlock(F, 0, 0, W, Y, T, 0, H - Y);
      return true;
    // The doubled extent takes the bars through both phases of revealBars.
    case vxttBarsInFromLeft: revealBars(F, T, 2 * X, 0, W, H, 2, 0, alternative); return true;
    case vxttBarsInFromRight: revealBars(F, T, 2 * X, 0, W, H, 1, 0, alternative); return true;
    case vxttBarsFromTop: revealBars(F, T, 0, 2 * Y, W, H, 0, 2, alternative); return true;
    case vxttBarsFromBottom: revealBars(F, T, 0, 2 * Y, W, H, 0, 1, alternative); return true;
    case vxttBarsLeftThenRight: revealBars(F, T, 2 * X, 0, W, H, 4, 0, alternative); return true;
    case vxttBarsRightThenLeft: revealBars(F, T, 2 * X, 0, W, H, 5, 0, alternative); return true;
    case vxttBarsTopThenBottom: revealBars(F, T, 0, 2 * Y, W, H, 0, 4, alternative); return true;
    case vxttBarsBottomThenTop: revealBars(F, T, 0, 2 * Y, W, H, 0, 5, alternative); return true;
    case vxttBarsFromBothSides: revealBars(F, T, X, 0, W, H, 3, 0, alternative); return true;
    case vxttBarsFromTopAndBottom: revealBars(F, T, 0, Y, W, H, 0, 3, alternative); return true;
    case vxttCrisscrossWipeFromTopLeft:
    case vxttCrisscrossWipeFromTopRight:
    case vxttCrisscrossWipeFromBottomLeft:
    case vxttCrisscrossWipeFromBottomRight:
    case vxttCrisscrossWipeBounceFromTopLeft:
    case vxttCrisscrossWipeBounceFromTopRight:
    case vxttCrisscrossWipeBounceFromBottomLeft:
    case vxttCrisscrossWipeBounceFromBottomRight:
    case vxttCrisscrossWipeFromLeftRightAndTop:
    case vxttCrisscrossWipeFromLeftRightAndBottom:
    case vxttCrisscrossWipeFromLeftTopAndBottom:
    case vxttCrisscrossWipeFromTopLeftRightAndBottom:
    case vxttCrisscrossWipeFromRightTopAndBottom: {
      // Bars in both directions: the first eight twice as fast as the rest.
      static constexpr int32_t styles[][2] = {{2, 2}, {1, 2}, {2, 1}, {1, 1}, {4, 4}, {5, 4}, {4, 5},
                                              {5, 5}, {3, 2}, {3, 1}, {2, 3}, {3, 3}, {1, 3}};
      // Indexes styles by distance from the first effect, so the thirteen effects must stay
      // consecutive and in the order of the table. The entries at pace 1 stop at the end of phase
      // 1; each has style 3 in one direction, which alone completes the picture.
      const int32_t k = effect - vxttCrisscrossWipeFromTopLeft, pace = k < 8 ? 2 : 1;
      revealBars(F, T, pace * X, pace * Y, W, H, styles[k][0], styles[k][1], alternative);
      return true;
    }
    case vxttCrisscrossWipeFromBottomLeftTopRight:
      // The two calls grow the same bands from opposite sides, so they meet in the middle.
      revealBars(F, T, 2 * X, 2 * Y, W, H, 1, 1, alternative);
      revealBars(F, T, 2 * X, 2 * Y, W, H, 2, 2, alternative);
      return true;
    case vxttHorizontalBlinds:
    case vxttVerticalBlinds: {
      // Slats of a fixed pitch, each opening around its line.
      const bool rows = effect == vxttHorizontalBlinds;
      const int32_t size = rows ? H : W;
      const int32_t slat = size / 40 + 1;
      // A slat opens by this much to both sides of its line, so neighbours already meet at about P
      // = 50. With a size of 400 the pitch is 11, and at 20 percent half is 2, a gap of 4.
      const int32_t half = MulDiv(slat, P, 100);
      // A line just past the far edge still opens back into the frame, hence the test on at -
      // half.
      for (int32_t at = 0; at - half < size; at += slat) {
        if (rows)
          copyBlock(F, 0, at - half, W, 2 * half, T, 0, at - half);
        else
          copyBlock(F, at - half, 0, 2 * half, H, T, at - half, 0);
      }
      return true;
    }
    case vxttUnevenBlindsFromLeft:
    case vxttUnevenBlindsFromRight:
    case vxttUnevenBlindsFromTop:
    case vxttUnevenBlindsFromBottom: {
      // The period is the progress extent; each blind opens to P % of it.
      const bool rows = effect == vxttUnevenBlindsFromTop || effect == vxttUnevenBlindsFromBottom;
      const bool fromFar = effect == vxttUnevenBlindsFromRight || effect == vxttUnevenBlindsFromBottom;
      const int32_t period = rows ? Y : X, size = rows ? H : W;
      // Without this the loop below would not end, as k * 0 stays below size.
      if (period <= 0) return true;
      const int32_t length = MulDiv(period, P, 100);
      // Blinds become fewer and wider as the period grows. With W = 200, 10 percent gives ten
      // blinds of 2 pixels, 50 percent two of 50 and 100 percent a single one over the whole
      // width. The comparison is done in 64 bits so that the product cannot overflow.
      for (int32_t k = 0; k * int64_t(period) < size; ++k) {
        // From the far side the blinds are measured back from the edge: with W = 200 at 50 percent
        // they start at 150 and 50 instead of 0 and 100.
        const int32_t start = fromFar ? size - k * period - length : k * period;
        if (rows)
          copyBlock(F, 0, start, W, length, T, 0, start);
        else
          copyBlock(F, start, 0, length, H, T, start, 0);
      }
      return true;
    }
    default:
      return drawPolygonEffect(P, X, Y);
  }
}

}  // namespace varnexa
