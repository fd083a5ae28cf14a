#pragma once
// Point-list routines of the polyline layer and the vector objects: reducing a
// polyline to the points that carry its shape, and straightening the
// stair-steps of an outline traced along pixel boundaries.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Reduces Points to fewer points that keep the polyline within Tolerance
// pixels (radial-distance reduction, then Douglas-Peucker). Result receives
// the kept points in their original order; the first and last point always
// survive.
VARNEXA_API void VXSimplifyPolygon(std::span<const TPoint> Points, std::vector<TPoint>& Result, double Tolerance);

// One step of an outline traced along pixel boundaries: the point (x, y) and
// the direction to the next point (the last step closes back to the first):
// +2 straight below, -2 straight above, +1 sideways and lower, -1 sideways and
// not lower.
struct VARNEXA_API JaggedStep {
  int32_t x = 0;
  int32_t y = 0;
  int32_t code = 0;
};

// The steps of one traced outline. Index is kept for callers that track a
// position; the smoothing always starts at step 0.
struct VARNEXA_API JaggedStepChain {
  int32_t Index = 0;
  std::span<const JaggedStep> Steps;
};

// Replaces the stair-steps of Chain by straight edges that pass within half a
// pixel of the boundaries they replace. The vertices are written to Output in
// fixed point (32 units per pixel) and their number is returned; -1 as soon as
// the number written reaches Output's size. A chain with a step code other
// than +-1 or +-2, or with coordinates beyond +-2^24 pixels, is refused: 0 and
// nothing written.
VARNEXA_API int32_t VXSmoothJaggedEdges(const JaggedStepChain& Chain, bool Strict, bool SearchStarts, std::span<TPoint> Output);

}  // namespace varnexa
