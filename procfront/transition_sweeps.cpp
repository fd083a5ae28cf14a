// Zigzag bands and circular sweeps.

#include "procfront/transition_p.h"

namespace varnexa {

bool TVXTransitionEffects::Frame::drawSweepEffect(int32_t) { return false; }

bool TVXTransitionEffects::Frame::drawFigureEffect(int32_t, int32_t, int32_t) { return false; }

bool TVXTransitionEffects::Frame::drawTwistEffect(int32_t, int32_t) { return false; }

}  // namespace varnexa
