// The strip and grid effects: shredded and speckled edges, strips in random
// order, grids of growing rectangles, triangles and diamonds, random big
// boxes, puzzle pieces and Pacman rows. Each builds the set of pixels that
// show the target from many small figures.

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

using detail::copyBlock;
using detail::gridCentres;
using detail::Mask;

// The draws of one frame; Random(0) is 0.
class Draws {
public:
  explicit Draws(uint32_t Seed) : fRandom(Seed == 0 ? 1 : Seed) {}
  int32_t operator()(int32_t Range) {
    if (Range <= 0) return 0;
    return std::uniform_int_distribution<int32_t>(0, Range - 1)(fRandom);
  }

private:
  std::minstd_rand fRandom;
};

// Shreds: strips of jittered length reaching in from a side (1 far, 2 near),
// meeting at the centre (3) or coming in from both sides (4). A drives rows
// against W, B columns against H.
void shreds(Mask& M, Draws& Random, int32_t A, int32_t B, int32_t W, int32_t H, int32_t HStyle, int32_t VStyle,
            bool Alt) {
  const int32_t s = Alt ? 2 * (std::min(W, H) / 200) + 1 : std::min(W, H) / 200 + 1;
  const int32_t mW = W % s, mH = H % s, CX = W / 2, CY = H / 2;
  if (HStyle != 0) {
    const int32_t j = W > A ? W / 10 : 0;
    for (int32_t y = 0; y < H; y += s) {
      const int32_t d = Random(2 * j) - j + A, b = y + s + mH;
      if (HStyle == 1) {
        M.rect(W - d, y, W, b);
      } else if (HStyle == 2) {
        M.rect(0, y, d, b);
      } else if (HStyle == 3) {
        M.rect(CX - d / 2, y, CX, b);
        M.rect(CX, y, CX + d / 2, b);
      } else {
        M.rect(W - d / 2, y, W, b);
        M.rect(0, y, d / 2, b);
      }
    }
  }
  if (VStyle != 0) {
    const int32_t j = H > B ? H / 10 : 0;
    for (int32_t x = 0; x < W; x += s) {
      const int32_t d = Random(2 * j) + B - j, r = x + s + mW;
      if (VStyle == 1) {
        M.rect(x, H - d, r, H);
      } else if (VStyle == 2) {
        M.rect(x, 0, r, d);
      } else if (VStyle == 3) {
        M.rect(x, CY - d / 2, r, CY);
        M.rect(x, CY, r, CY + d / 2);
      } else {
        M.rect(x, H - d / 2, r, H);
        M.rect(x, 0, r, d / 2);
      }
    }
  }
}

// Speckles: a solid part up to A (or B) and squares scattered ahead of it,
// likelier near the edge; style 1 comes from the far side.
void speckles(Mask& M, Draws& Random, int32_t A, int32_t B, int32_t W, int32_t H, int32_t HStyle, int32_t VStyle,
              bool Alt) {
  // Along is the side the edge travels, Across the other; Put adds the
  // square of side s between two positions along, at one across.
  const auto edge = [&](int32_t Drive, int32_t Along, int32_t Across, int32_t Style, auto Put) {
    const int32_t band = Drive < Along ? Along / 10 : 0;
    const int32_t s = std::max(band / (Alt ? 40 : 20), 2), step = s / 2;
    const int32_t n = band / s, k = (band * 3) / (4 * s);
    for (int32_t at = 0; at < Across; at += step) {
      if (Style == 1)
        Put(Along - Drive, Along, at, s);
      else
        Put(0, Drive, at, s);
      for (int32_t j = n; j >= 1; --j) {
        if (Random(j) > (j <= k ? 1 : 0)) continue;
        const int32_t from = Style == 1 ? Along - Drive - j * s : Drive + j * s - s;
        Put(from, from + s, at, s);
      }
    }
  };
  if (HStyle != 0)
    edge(A, W, H, HStyle, [&](int32_t l, int32_t r, int32_t y, int32_t s) { M.rect(l, y, r, y + s); });
  if (VStyle != 0)
    edge(B, H, W, VStyle, [&](int32_t t, int32_t b, int32_t x, int32_t s) { M.rect(x, t, x + s, b); });
}

// Puzzle pieces on a grid of pitch 2 half starting beyond the top-left
// corner: a square with a knob or a hole on every side, the knob of one
// piece filling the hole of its neighbour, so neighbours meet without
// overlapping. Pieces are joined by exclusive-or, in the fixed random
// order of the run.
void puzzlePieces(Mask& M, Draws& Layout, int32_t W, int32_t H, int32_t P, bool Alt) {
  const int32_t shortSide = std::min(W, H);
  const int32_t half = Alt ? (shortSide / 8) / 2 + 1 : shortSide / 8 + 1;
  const int32_t knob = half / 3, dent = knob / 5;
  int32_t c = 0;
  for (int32_t x = -2 * knob; x < W; ++c) {
    x += half;
    int32_t r = 0;
    for (int32_t y = -2 * knob; y < H; ++r) {
      y += half;
      if (Layout(100) < P) {
        struct Box {
          int32_t l, t, r, b;
        };
        Box knobs[2], holes[2];
        if ((c + r) % 2 != 0) {
          holes[0] = {x - knob, y - half - dent, x + knob, y - half - dent + 2 * knob};
          knobs[0] = {x - half - 2 * knob + dent, y - knob, x - half + dent, y + knob};
          holes[1] = {x - knob, y + half - 2 * knob + dent, x + knob, y + half + dent};
          knobs[1] = {x + half - dent, y - knob, x + half - dent + 2 * knob, y + knob};
        } else {
          knobs[0] = {x - knob, y - half - 2 * knob + dent, x + knob, y - half + dent};
          holes[0] = {x - half - dent, y - knob, x - half - dent + 2 * knob, y + knob};
          knobs[1] = {x - knob, y + half - dent, x + knob, y + half - dent + 2 * knob};
          holes[1] = {x + half - 2 * knob + dent, y - knob, x + half + dent, y + knob};
        }
        const int32_t reach = half + 2 * knob;
        M.area(x - reach, y - reach, x + reach, y + reach, Mask::flip, [&](int32_t px, int32_t py) {
          for (const Box& h : holes)
            if (detail::inEllipse(px, py, h.l, h.t, h.r, h.b)) return false;
          for (const Box& k : knobs)
            if (detail::inEllipse(px, py, k.l, k.t, k.r, k.b)) return true;
          return px >= x - half && px < x + half && py >= y - half && py < y + half;
        });
      }
      y += half;
    }
    x += half;
  }
}

// One Pacman row at position x of the row from Top, D high: the eaten trail,
// the body, the mouth by Phase and, without Alt, the dots still ahead.
Mask pacmanRow(int32_t W, int32_t H, int32_t x, int32_t Top, int32_t D, bool Leftwards, uint8_t Phase, bool Alt) {
  Mask M(W, H);
  const int32_t half = D / 2;
  int32_t m = 0;
  if (Leftwards) {
    x = W - x;
    M.rect(x, Top, W, Top + D);
    m = x - half;
  } else {
    M.rect(0, Top, x, Top + D);
    m = x + half;
  }
  M.ellipse(x - half, Top, x + half, Top + D + 1);
  int32_t y1 = Top - MulDiv(D, 1, 4), y2 = Top + D + MulDiv(D, 1, 4);
  if (Phase == 1 || Phase == 3) {
    y1 = Top + MulDiv(D, 1, 4);
    y2 = Top + MulDiv(D, 3, 4);
  } else if (Phase == 2) {
    y1 = Top + MulDiv(D, 15, 32);
    y2 = Top + MulDiv(D, 17, 32);
  }
  M.polygon({{x, Top + half}, {m, y1}, {m, y2}}, Mask::remove);
  if (!Alt) {
    const int32_t r = D / 12, spacing = std::max(W / 10, 3 * r), cy = Top + half;
    // No room for dots when the spacing is 0.
    for (int32_t cx = spacing / 2; spacing > 0 && cx < W; cx += spacing)
      if (Leftwards ? cx < m : cx > m) M.ellipse(cx - r, cy - r, cx + r, cy + r);
  }
  return M;
}

}  // namespace

bool TVXTransitionEffects::Frame::drawStripEffect(int32_t P, int32_t X, int32_t Y) {
  Mask M(W, H);
  const TVXTransitionType effect = engine.fTransition;
  const int32_t shortSide = std::min(W, H);
  // The draws that change at every frame, and the fixed per-run layout.
  Draws jitter(engine.fRandomSeed ^ (uint32_t(s) * 2246822519u) ^ uint32_t(effect));
  Draws layout(engine.fRandomSeed);
  if (effect >= vxttShreddedFromLeft && effect <= vxttShreddedOutFromVerticalCenter) {
    struct Shred {
      bool a, b;
      int32_t hStyle, vStyle;
    };
    static constexpr Shred table[] = {
        {true, false, 2, 0}, {true, false, 1, 0}, {false, true, 0, 2}, {false, true, 0, 1}, {true, true, 2, 2},
        {true, true, 1, 2},  {true, true, 2, 1},  {true, true, 1, 1},  {true, true, 2, 3},  {true, true, 1, 3},
        {true, true, 3, 2},  {true, true, 3, 1},  {true, true, 3, 3},  {true, true, 4, 4},  {false, true, 0, 4},
        {true, false, 4, 0}, {false, true, 0, 3}, {true, false, 3, 0}};
    const Shred& row = table[effect - vxttShreddedFromLeft];
    shreds(M, jitter, row.a ? X : 0, row.b ? Y : 0, W, H, row.hStyle, row.vStyle, alternative);
  } else if (effect >= vxttSpeckledWipeFromLeft && effect <= vxttSpeckledWipeFromBottom) {
    const int32_t k = effect - vxttSpeckledWipeFromLeft;
    const int32_t style = k % 2 == 0 ? 2 : 1;
    speckles(M, jitter, X, Y, W, H, k < 2 ? style : 0, k < 2 ? 0 : style, alternative);
  } else if (effect >= vxttRectanglesFromTheLeft && effect <= vxttRectanglesFromTheBottom) {
    const int32_t N = alternative ? 6 : 12, slice = 100 / N;
    const bool horizontal = effect <= vxttRectanglesFromTheRight;
    const int32_t t = (horizontal ? H : W) / N + 1, L = horizontal ? W : H;
    if (!engine.fRandomOrderReady) {
      // A permutation of 0..N - 1 for this run.
      int32_t* order = engine.fRandomOrder;
      for (int32_t i = 0; i < N; ++i) order[i] = i;
      std::shuffle(order, order + N, std::minstd_rand(engine.fRandomSeed == 0 ? 1 : engine.fRandomSeed));
      engine.fRandomOrderReady = true;
    }
    for (int32_t i = 0; i < N; ++i) {
      const int32_t j = engine.fRandomOrder[i];
      int32_t len = 0;
      if ((i + 1) * slice < P)
        len = L;
      else if (i * slice < P)
        len = MulDiv(L, P - i * slice, slice);
      if (len <= 0) continue;
      switch (effect) {
        case vxttRectanglesFromTheLeft: M.rect(0, j * t, len, (j + 1) * t); break;
        case vxttRectanglesFromTheRight: M.rect(W - len, j * t, W, (j + 1) * t); break;
        case vxttRectanglesFromTheTop: M.rect(j * t, 0, (j + 1) * t, len); break;
        default: M.rect(j * t, H - len, (j + 1) * t, H);
      }
    }
  } else if (effect == vxttExpandingRectangles || effect == vxttExpandingDiamonds) {
    const int32_t c = shortSide / 10 + 1;
    const int32_t r = MulDiv(c, P, effect == vxttExpandingRectangles ? 100 : 50);
    gridCentres(c, W, [&](int32_t x) {
      gridCentres(c, H, [&](int32_t y) {
        if (effect == vxttExpandingRectangles)
          M.rect(x - r, y - r, x + r, y + r);
        else
          M.polygon({{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}});
      });
    });
  } else if (effect == vxttExpandingTriangles) {
    const int32_t cw = W / 10 + 1, ch = H / 10 + 1;
    const int32_t rx = MulDiv(cw, P, 50), ry = MulDiv(ch, P, 50);
    // One row further down than the other grids.
    gridCentres(cw, W, [&](int32_t x) {
      gridCentres(ch, H + ch, [&](int32_t y) {
        if (alternative)
          M.polygon({{x - rx, y + ry}, {x, y - ry}, {x + rx, y + ry}});
        else
          M.polygon({{x - rx, y - ry}, {x, y + ry}, {x + rx, y - ry}});
      });
    });
  } else if (effect == vxttRandomBigBoxes) {
    const int32_t b = alternative ? (shortSide / 20) / 2 + 1 : shortSide / 20 + 1;
    gridCentres(b, W, [&](int32_t x) {
      gridCentres(b, H, [&](int32_t y) {
        if (P > layout(100)) M.rect(x - b, y - b, x + b, y + b);
      });
    });
  } else if (effect == vxttRandomBoxesWithWord) {
    // Up to 60 % small boxes fill the frame around the word, then the word.
    const int32_t b = alternative ? (shortSide / 400) / 2 + 1 : shortSide / 400 + 1;
    const int32_t threshold = P > 60 ? MulDiv(P - 60, 100, 40) : MulDiv(P, 100, 60);
    gridCentres(b, W, [&](int32_t x) {
      gridCentres(b, H, [&](int32_t y) {
        if (layout(100) < threshold) M.rect(x - b, y - b, x + b, y + b);
      });
    });
    const TRect box{MulDiv(W, 5, 100), MulDiv(H, 5, 100), MulDiv(W, 95, 100), MulDiv(H, 95, 100)};
    const Mask word = detail::wordRegion(W, H, box, P, 0, 100, true, true);
    if (P > 60) {
      // The boxes of the first phase stay: a frame that follows one short of
      // 60 % still completes what lies around the word.
      M.intersect(word);
      Mask around(W, H);
      around.rect(0, 0, W, H);
      around.combine(word, Mask::remove);
      M.combine(around, Mask::add);
    } else {
      M.combine(word, Mask::remove);
    }
  } else if (effect == vxttRandomPuzzlePieces) {
    puzzlePieces(M, layout, W, H, P, alternative);
  } else if (effect >= vxttPacmanFromLeft && effect <= vxttPacman6SimRow) {
    static constexpr struct {
      int32_t rows;
      bool simultaneous, fromRight;
    } table[] = {{1, false, false}, {1, false, true}, {3, false, false}, {4, false, false},
                 {2, true, false},  {4, true, false}, {6, true, false}};
    const auto& kind = table[effect - vxttPacmanFromLeft];
    // The mouth chews every 100 ms of real time from the run's first frame.
    const auto now = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
    if (!engine.fRandomOrderReady) {
      engine.fPacmanTick = now;
      engine.fPacmanPhase = 0;
      engine.fRandomOrderReady = true;
    } else if (now > engine.fPacmanTick + 100) {
      engine.fPacmanPhase = uint8_t((engine.fPacmanPhase + 1) % 4);
      engine.fPacmanTick = now;
    }
    const int32_t D = H / kind.rows + 1, slice = 100 / kind.rows;
    const auto row = [&](int32_t i, int32_t x) {
      return pacmanRow(W, H, x, i * D, D, (i % 2 != 0) != kind.fromRight, engine.fPacmanPhase, alternative);
    };
    if (kind.simultaneous) {
      for (int32_t i = 0; i < kind.rows; ++i) M.combine(row(i, MulDiv(W, P, 100)), Mask::add);
    } else {
      int32_t i = 0;
      while (i < kind.rows - 1 && P >= (i + 1) * slice) ++i;
      M = row(i, MulDiv(W, P - i * slice, slice));
      M.rect(0, 0, W, i * D);
    }
    if (M.empty()) return true;
    copyBlock(F, 0, 0, W, H, S, 0, 0);
  } else {
    return false;
  }
  M.reveal(F, T);
  return true;
}

}  // namespace varnexa
