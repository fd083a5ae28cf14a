// Zigzag bands and circular sweeps, the word sweeps among them.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

using detail::copyBlock;
using detail::Mask;

// A fan from (CX, CY): the centre and Steps + 1 points of the arc of Radius
// from Start to End (radians, rising clockwise on screen); pointing the
// other way without Outward.
std::vector<TPoint> arcFan(int32_t CX, int32_t CY, int32_t Radius, double Start, double End, int32_t Steps,
                           bool Outward) {
  Steps = std::max(Steps, 1);
  std::vector<TPoint> points{{CX, CY}};
  const double d = (End - Start) / Steps, sign = Outward ? 1.0 : -1.0;
  for (int32_t i = 0; i <= Steps; ++i) {
    const double a = Start + i * d;
    points.push_back({CX + int32_t(sign * Round(Radius * std::cos(a))), CY + int32_t(sign * Round(Radius * std::sin(a)))});
  }
  return points;
}

// The word box of the sweeps: 15 % to 85 % of the frame.
TRect wordBox(int32_t W, int32_t H) {
  return TRect{MulDiv(W, 15, 100), MulDiv(H, 15, 100), MulDiv(W, 85, 100), MulDiv(H, 85, 100)};
}

struct Sweep {
  int32_t k;  // +1 clockwise, -1 counter-clockwise
  bool full, symmetric, twoPhase, word;
};

// The swept fans at sweep percent Q: one fan from twelve o'clock, or two,
// either point-symmetric or mirrored about the vertical; with the word
// (past half way) joined.
Mask sweepRegion(int32_t W, int32_t H, const Sweep& How, int32_t Q, bool Mirror, int32_t P) {
  Mask region(W, H);
  const int32_t CX = W / 2, CY = H / 2;
  const auto radius = int32_t(std::ceil(std::hypot(double(CX), double(CY))));
  const double pi = std::numbers::pi, start = -pi / 2;
  if (How.full) {
    region.polygon(arcFan(CX, CY, radius, start, How.k * pi * Q / 50 - pi / 2, Q, true));
  } else {
    region.polygon(arcFan(CX, CY, radius, start, How.k * pi * Q / 100 - pi / 2, Q / 2, !Mirror));
    if (How.symmetric)
      region.polygon(arcFan(CX, CY, radius, start, How.k * pi * Q / 100 - pi / 2, Q / 2, false));
    else
      region.polygon(arcFan(CX, CY, radius, start, -How.k * pi * Q / 100 - pi / 2, Q / 2, !Mirror));
  }
  if (How.word && P > 50) region.combine(detail::wordRegion(W, H, wordBox(W, H), P, 0, 100, true, true), Mask::add);
  return region;
}

// The zigzag band around the horizon (or the vertical centre) whose edges
// move apart with Q; it spans 1.1 times the frame across, and at least the
// frame where the tenth of a narrow frame rounds down.
std::vector<TPoint> zigzagBand(int32_t W, int32_t H, int32_t Q, bool Vertical, bool Alt) {
  const detail::Extents e = detail::transitionExtents(W, H, Q);
  const int32_t across = Vertical ? W : H, along = Vertical ? H : W;
  const int32_t amp = (across / 10) * (Alt ? 2 : 1), seg = (along / 10) * (Alt ? 2 : 1);
  const int32_t centre = across / 2;
  const int32_t off = MulDiv(amp, Q, 100) + (Vertical ? e.X : e.Y) / 2;
  const int32_t a = centre + amp - off, b = centre - amp - off, c = centre + amp + off, d = centre - amp + off;
  const auto at = [&](int32_t k) { return k == 11 ? std::max(11 * seg, along) : k * seg; };
  const auto point = [&](int32_t k, int32_t level) { return Vertical ? TPoint{level, at(k)} : TPoint{at(k), level}; };
  std::vector<TPoint> band;
  for (int32_t k = 0; k <= 11; ++k) band.push_back(point(k, k % 2 == 0 ? a : b));
  for (int32_t k = 11; k >= 0; --k) band.push_back(point(k, k % 2 == 0 ? c : d));
  return band;
}

}  // namespace

bool TVXTransitionEffects::Frame::drawSweepEffect(int32_t P) {
  const TVXTransitionType effect = engine.fTransition;
  switch (effect) {
    case vxttZigzagWipeFromHorizon:
    case vxttZigzagWipeFromVerticalCenter:
    case vxttZigzagWipeToHorizon:
    case vxttZigzagWipeToVerticalCenter: {
      // Growing, the target fills the band; shrinking, the source stays in it.
      const bool reverse = effect == vxttZigzagWipeToHorizon || effect == vxttZigzagWipeToVerticalCenter;
      const bool vertical = effect == vxttZigzagWipeFromVerticalCenter || effect == vxttZigzagWipeToVerticalCenter;
      Mask band(W, H);
      band.polygon(zigzagBand(W, H, reverse ? 100 - P : P, vertical, alternative));
      if (reverse) copyBlock(F, 0, 0, W, H, T, 0, 0);
      band.reveal(F, reverse ? S : T);
      return true;
    }
    default: break;
  }
  Sweep how{};
  switch (effect) {
    case vxttSweepClockwise: how = {1, true, false, alternative, false}; break;
    case vxttSweepCounterClockwise: how = {-1, true, false, alternative, false}; break;
    case vxttFullSweepClockwise: how = {1, false, true, alternative, false}; break;
    case vxttExpandingSweepClockwise: how = {1, false, false, alternative, false}; break;
    case vxttWordHalfSweep: how = {alternative ? -1 : 1, true, false, true, true}; break;
    case vxttWordFullSweep: how = {alternative ? -1 : 1, false, true, true, true}; break;
    case vxttWordFullExpandingSweep: how = {1, false, false, true, true}; break;
    default: return false;
  }
  if (!how.twoPhase) {
    sweepRegion(W, H, how, P, false, P).reveal(F, T);
    return true;
  }
  // Through black: the old picture is swept away into black in the first
  // half (the word showing the target), the target swept in from black in
  // the second.
  const TRGB black{0, 0, 0};
  if (P < 50) {
    TBitmap work;
    work.SetPixelFormat(pf24bit);
    work.SetSize(W, H);
    detail::fillBlock(work, 0, 0, W, H, black);
    if (how.word) detail::wordRegion(W, H, wordBox(W, H), P, 0, 100, true, true).reveal(work, T);
    sweepRegion(W, H, how, 2 * P, false, P).reveal(F, work);
  } else {
    detail::fillBlock(F, 0, 0, W, H, black);
    sweepRegion(W, H, how, 2 * P - 100, !how.full && !how.symmetric, P).reveal(F, T);
  }
  return true;
}

}  // namespace varnexa
