// The catalogue shapes, circles, diamonds and words as figures: one growing
// from the centre or a hole shrinking into it, a grid of growing figures, a
// ring between a growing and a shrinking one, and figures scattered in the
// fixed random order of a run.

#include <algorithm>
#include <cmath>
#include <random>

#include "bitmap/shape_drawing.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

using detail::copyBlock;
using detail::Mask;
using detail::gridCentres;

// A figure: a catalogue shape, or one of the codes past them.
constexpr int32_t kShapeCodeWord = 100;
constexpr int32_t kShapeCodeCircle = 101;
constexpr int32_t kShapeCodeDiamond = 102;

// Which letter of the word a figure shows, and how its height is taken.
struct Letter {
  int32_t pos, lo, hi;
  bool cellHeight;
};

// The figure in Box joined into Into. A shape the shapes unit cannot make
// adds nothing.
void addFigure(Mask& Into, int32_t Code, const TRect& Box, int32_t Angle, const Letter& Part,
               Mask::Mode How = Mask::add) {
  if (Code == kShapeCodeWord) {
    Into.combine(detail::wordRegion(Into.width(), Into.height(), Box, Part.pos, Part.lo, Part.hi, false,
                                    Part.cellHeight),
                 How);
    return;
  }
  if (Box.Right <= Box.Left || Box.Bottom <= Box.Top) return;
  if (Code == kShapeCodeCircle) {
    Into.ellipse(Box.Left, Box.Top, Box.Right, Box.Bottom, How);
    return;
  }
  // The figure the shapes unit makes a region of, filled row by row.
  detail::ShapeFigure figure;
  try {
    figure = detail::shapeRegionFigure(static_cast<TVXShape>(Code), Box.Left, Box.Top, Box.Right - Box.Left,
                                       Box.Bottom - Box.Top, 2, Angle);
  } catch (const std::exception&) {
    return;
  }
  const TRect& b = figure.box;
  switch (figure.kind) {
    case detail::ShapeFigure::ellipse: Into.ellipse(b.Left, b.Top, b.Right, b.Bottom, How); break;
    case detail::ShapeFigure::rectangle: Into.rect(b.Left, b.Top, b.Right, b.Bottom, How); break;
    default: Into.polygon(figure.outline, How);
  }
}

// The same figure in the Size x Size box at each of the centres Each
// offers: made once and stamped, since all of them are alike.
template <typename Centres>
void stampFigures(Mask& Into, int32_t Code, int32_t Radius, int32_t Angle, const Letter& Part, Centres Each) {
  if (Radius <= 0) return;
  Mask one(2 * Radius, 2 * Radius);
  addFigure(one, Code, TRect{0, 0, 2 * Radius, 2 * Radius}, Angle, Part);
  Each([&](int32_t x, int32_t y) { Into.combine(one, Mask::add, x - Radius, y - Radius); });
}

}  // namespace

bool TVXTransitionEffects::Frame::drawFigureEffect(int32_t P, int32_t X, int32_t Y) {
  const TVXTransitionType effect = engine.fTransition;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  const int32_t heart = alternative ? vxsDoubleHeart : vxsHeart;
  const int32_t star6 = settings != nullptr ? settings->TransitionsDrawShape : vxsStar6;
  const int32_t turned90 = alternative ? 90 : 0, turned180 = alternative ? 180 : 0;
  const int32_t CX = W / 2, CY = H / 2;
  Mask M(W, H);
  int32_t code = 0;
  // Figures whose picture does not only grow start from the source.
  const auto startsAgain = [&](int32_t Code) { return Code == kShapeCodeWord || Code == vxsDoubleHeart; };
  bool fromSource = false;

  struct Wipe {
    TVXTransitionType effect;
    int32_t code;
    bool in;
    float scale;
    int32_t angle;
  };
  const Wipe wipes[] = {
      {vxttHeartWipeOut, heart, false, 1.3f, 0},       {vxttHeartWipeIn, heart, true, 1.3f, 0},
      {vxttStar5WipeOut, vxsStar5, false, 1.6f, 0},    {vxttStar5WipeIn, vxsStar5, true, 1.6f, 0},
      {vxttStar6WipeOut, star6, false, 1.3f, turned90}, {vxttStar6WipeIn, star6, true, 1.3f, turned90},
      {vxttExplosionWipeOut, vxsExplosion, false, 1.0f, turned180},
      {vxttExplosionWipeIn, vxsExplosion, true, 1.0f, turned180},
      {vxttCrossWipeOut, vxsCross, false, 3.6f, 0},    {vxttCrossWipeIn, vxsCross, true, 3.5f, 0},
      {vxttWordWipeOut, kShapeCodeWord, false, alternative ? 6.0f : 3.0f, 0},
      {vxttWordWipeIn, kShapeCodeWord, true, alternative ? 6.0f : 3.0f, 0}};
  struct Grown {
    TVXTransitionType effect;
    int32_t code;
    float scale;
    int32_t angle;
  };
  const Grown grids[] = {{vxttExpandingCircles, kShapeCodeCircle, 3.0f, 0},
                         {vxttExpandingHearts, heart, 3.0f, 0},
                         {vxttExpandingStar5, vxsStar5, 4.0f, 0},
                         {vxttExpandingStar6, star6, 4.0f, turned90},
                         {vxttExpandingExplosions, vxsExplosion, 4.0f, turned180},
                         {vxttExpandingLightningBolts, alternative ? vxsLightningRight : vxsLightningLeft, 6.0f, 0},
                         {vxttExpandingWord, kShapeCodeWord, alternative ? 12.0f : 6.0f, 0}};
  const Grown rings[] = {{vxttDiagonalBoxWipe, kShapeCodeDiamond, 1.0f, 0},
                         {vxttHeartWipeInAndOut, heart, 1.6f, 0},
                         {vxttStar5WipeInAndOut, vxsStar5, 2.4f, 0},
                         {vxttStar6WipeInAndOut, star6, 1.6f, turned90},
                         {vxttExplosionWipeInAndOut, vxsExplosion, 1.1f, turned180},
                         {vxttWordWipeInAndOut, kShapeCodeWord, alternative ? 8.0f : 4.0f, 0}};
  struct Scatter {
    TVXTransitionType effect;
    int32_t code, divisor;
    float spacing;
    int32_t angle;
  };
  const Scatter scatters[] = {{vxttRandomHearts, heart, 12, 0.2f, 0},
                              {vxttRandomStar5s, vxsStar5, 14, 0.4f, 0},
                              {vxttRandomStar6s, star6, 14, 0.4f, turned90},
                              {vxttRandomExplosions, vxsExplosion, 18, 0.5f, P % 2 == 0 ? 180 : 0},
                              {vxttRandomWord, kShapeCodeWord, 14, alternative ? 0.2f : 0.4f, 0}};

  if (const auto* w = std::find_if(std::begin(wipes), std::end(wipes), [&](const Wipe& c) { return c.effect == effect; });
      w != std::end(wipes)) {
    // One figure from the centre, or the frame outside one that starts at
    // about twice the frame and shrinks into the centre.
    code = w->code;
    const bool scaled = w->scale != 1.0f || code == kShapeCodeWord;
    if (!w->in) {
      const auto dx = scaled ? int32_t(Round(X * double(w->scale))) : X;
      const auto dy = scaled ? int32_t(Round(Y * double(w->scale))) : Y;
      addFigure(M, code, TRect{CX - dx, CY - dy, CX + dx, CY + dy}, w->angle, Letter{P, 0, 60, true});
    } else {
      M.rect(0, 0, W, H);
      const auto dx = scaled ? int32_t(Round((W - X) * double(w->scale))) / 2 : 0;
      const auto dy = scaled ? int32_t(Round((H - Y) * double(w->scale))) / 2 : 0;
      addFigure(M, code, TRect{X - CX - dx, Y - CY - dy, 3 * CX - X + dx, 3 * CY - Y + dy}, w->angle,
                Letter{P, 60, 100, true}, Mask::flip);
    }
    fromSource = startsAgain(code) || code == vxsCross;
  } else if (const auto* g =
                 std::find_if(std::begin(grids), std::end(grids), [&](const Grown& c) { return c.effect == effect; });
             g != std::end(grids)) {
    code = g->code;
    const int32_t c = std::min(W, H) / 10 + 1;
    const int32_t r = MulDiv(int32_t(Round(c * double(g->scale))), P, 200);
    stampFigures(M, code, r, g->angle, Letter{P, 0, 50, true},
                 [&](auto Put) { gridCentres(c, W, [&](int32_t x) { gridCentres(c, H, [&](int32_t y) { Put(x, y); }); }); });
    fromSource = startsAgain(code);
  } else if (const auto* ring = std::find_if(std::begin(rings), std::end(rings),
                                             [&](const Grown& c) { return c.effect == effect; });
             ring != std::end(rings)) {
    // Between a figure growing out of the frame and one shrinking into the
    // centre; both start as the frame's outline.
    code = ring->code;
    const int32_t hx = X / 2, hy = Y / 2;
    if (code == kShapeCodeDiamond) {
      M.polygon({{-hx, CY}, {CX, -hy}, {2 * CX + hx, CY}, {CX, 2 * CY + hy}});
      M.polygon({{hx, CY}, {CX, hy}, {2 * CX - hx, CY}, {CX, 2 * CY - hy}}, Mask::flip);
    } else {
      const auto ox = int32_t(Round(hx * double(ring->scale))), oy = int32_t(Round(hy * double(ring->scale)));
      addFigure(M, code, TRect{-ox, -oy, 2 * CX + ox, 2 * CY + oy}, ring->angle, Letter{P, 0, 50, true});
      addFigure(M, code, TRect{hx, hy, 2 * CX - hx, 2 * CY - hy}, ring->angle, Letter{P, 10, 80, true}, Mask::flip);
    }
    fromSource = startsAgain(code);
  } else if (const auto* scatter = std::find_if(std::begin(scatters), std::end(scatters),
                                                [&](const Scatter& c) { return c.effect == effect; });
             scatter != std::end(scatters)) {
    // The same layout at every frame of a run. Where the spacing rounds to
    // nothing on a small frame the grid steps by one pixel, so that the
    // figures still cover the frame by the end.
    code = scatter->code;
    const int32_t b = std::min(W, H) / scatter->divisor + 1;
    const int32_t step = std::max(int32_t(std::trunc(b * double(scatter->spacing))), 1);
    std::minstd_rand random(engine.fRandomSeed == 0 ? 1 : engine.fRandomSeed);
    std::uniform_int_distribution<int32_t> draw(0, 99);
    stampFigures(M, code, b, scatter->angle, Letter{P, 0, 50, false}, [&](auto Put) {
      gridCentres(step, W, [&](int32_t x) {
        gridCentres(step, H, [&](int32_t y) {
          if (P > draw(random)) Put(x, y);
        });
      });
    });
    fromSource = code == kShapeCodeWord && detail::wordHasManyLetters();
  } else {
    return false;
  }
  if (M.empty()) return true;
  if (fromSource) copyBlock(F, 0, 0, W, H, S, 0, 0);
  M.reveal(F, T);
  return true;
}

}  // namespace varnexa
