#pragma once
// The unit outline a catalogue shape is built into, with the four path
// primitives the builders append with, and the entry into the fixed tables
// and drawn paths (shape_outline_data.cpp).

#include <cstdint>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"

namespace varnexa::detail {

// A working outline: a reserved length and a running counter. Points past
// the reserved length are counted but not stored, so a builder that adds too
// many fails the count check instead of writing past the array.
class ShapeOutline {
public:
  explicit ShapeOutline(int32_t CurveQuality) : quality(CurveQuality < 1 ? 1 : CurveQuality) {}

  // Reserves N points; more than the catalogue's limit raises.
  void init(int64_t n);
  void point(double x, double y);
  // N points along the ellipse of diameters dx x dy on which the last point
  // lies at angle start (degrees, anticlockwise, y downward), at start + i *
  // sweep / n for i = 1 .. n. A sweep of 0 or above 360 raises.
  void arc(int32_t n, double start, double sweep, double dx, double dy);
  // The circular arc from the last point to (x2, y2) with the given bulge,
  // as n points; nothing when the two points coincide.
  void curve(double x2, double y2, double bulge, int32_t n);
  // Raises unless exactly the reserved points were added. The radial
  // figures report with their own text.
  void checkCount(bool Radial) const;

  // Points per arc of a D-degree path element: max(1, D div quality).
  int32_t arcPoints(int32_t degrees) const { return degrees / quality < 1 ? 1 : degrees / quality; }

  const int32_t quality;
  std::vector<TDPoint> pts;
  int64_t counter = 0;

private:
  TDPoint last() const;
};

// Builds the table or path outline of a base shape (the outline a family's
// variants orient). xs and ys are the scales that keep round details round.
// Returns false for a shape that is neither a table nor a path.
bool buildDataOutline(TVXShape Base, double xs, double ys, ShapeOutline& Out);
// The base shapes whose outline comes from a point table.
bool isTableOutline(TVXShape Base);

}  // namespace varnexa::detail
