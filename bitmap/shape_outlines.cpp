// The outline generator of the shape catalogue: the path primitives, the
// parametric families (ellipse arcs, regular polygons and stars, radial
// figures), the variant rules that orient a family's base outline, and the
// mapping of a unit outline into the caller's box.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "bitmap/shape_catalogue.h"
#include "bitmap/shape_outlines_p.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/fitting.h"
#include "foundation/plane_geometry.h"
#include "foundation/point_rotation.h"
#include "foundation/polygon_geometry.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

namespace detail {

// ---- the working outline -------------------------------------------------------------

void ShapeOutline::init(int64_t n) {
  // Callers compute n in 64 bits, so a huge product is caught here before any memory is reserved.
  // The message cuts the number to the 32-bit range.
  if (n > kVXMaxShapePoints)
    throw EVXException(Format("Too many points to generate shape array (%d)", {int32_t(std::min<int64_t>(n, INT32_MAX))}));
  // Discards any earlier outline and fills the slots with zero points; a negative n gives an empty
  // outline.
  pts.assign(size_t(std::max<int64_t>(n, 0)), TDPoint{});
  counter = 0;
}

// A point past the reserved length is dropped but still counted, so checkCount can report the
// excess instead of the outline being silently cut.
void ShapeOutline::point(double x, double y) {
  if (counter >= 0 && counter < int64_t(pts.size())) pts[size_t(counter)] = TDPoint{x, y};
  ++counter;
}

// Start point for the next arc or curve: (0, 0) while nothing has been added, and the last stored
// slot once the outline has overrun.
TDPoint ShapeOutline::last() const {
  if (counter <= 0) return TDPoint{};
  const int64_t i = std::min<int64_t>(counter, int64_t(pts.size())) - 1;
  return i >= 0 ? pts[size_t(i)] : TDPoint{};
}

void ShapeOutline::arc(int32_t n, double start, double sweep, double dx, double dy) {
  if (sweep == 0 || sweep > 360) throw EVXException("Unexpected SweepAngle");
  const double rx = dx / 2, ry = dy / 2;
  // The last point is taken to lie at angle start, so the centre is found by going from it in the
  // opposite direction. An ellipse of height 0.1 begun at its top, (0.95, 0) with start 90, has
  // its centre at (0.95, 0.05). A wrong start angle shifts the whole arc. Angles grow
  // counterclockwise on screen, so a negative sweep runs clockwise.
  const TDPoint centre = VXDPointOnEllipseAtAngle(last(), rx, ry, start - 180);
  // Begins at 1 because the start point is already stored, so exactly n points are added. For n =
  // 3, start 90 and sweep -90 they lie at 60, 30 and 0 degrees.
  for (int32_t i = 1; i <= n; ++i) {
    const TDPoint p = VXDPointOnEllipseAtAngle(centre, rx, ry, start + i * sweep / n);
    point(p.X, p.Y);
  }
}

void ShapeOutline::curve(double x2, double y2, double bulge, int32_t n) {
  double start = 0, sweep = 0, radius = 0;
  VXCurvedLineArc(last(), TDPoint{x2, y2}, start, bulge, sweep, radius);
  // The arc is a circle in unit coordinates and becomes an ellipse in a box that is not square.
  // Without a positive radius no points are added, and the count check of the finished outline
  // then throws.
  if (radius > 0) arc(n, start, sweep, 2 * radius, 2 * radius);
}

void ShapeOutline::checkCount(bool Radial) const {
  if (counter == int64_t(pts.size())) return;
  const int32_t c = int32_t(std::min<int64_t>(counter, INT32_MAX));
  const int32_t len = int32_t(pts.size());
  throw EVXException(Format(Radial ? "Unexpected point count (%d<>%d))" : "Unexpected point count (%d<>%d)",
                            {c, len}));
}

}  // namespace detail

namespace {

using detail::ShapeOutline;

// Shape ordinals run from 0 to 99. The name table is indexed by ordinal, so its order has to
// follow the enumeration, and a new shape needs a new name at the matching place.
constexpr int32_t kShapeCount = 100;

const std::array<const char*, kShapeCount>& shapeNames() {
  static const std::array<const char*, kShapeCount> names{
      "Ellipse", "Half Ellipse", "Quarter Ellipse", "Ellipse Segment", "Rectangle", "Round Rectangle", "Triangle",
      "Corner", "Diamond", "Pentagon", "Hexagon", "Heptagon", "Octagon", "Custom Shape", "5-Point Star",
      "6-Point Star", "Custom Star", "Arrow Left", "Arrow Right", "Arrow Up", "Arrow Down", "Arrow Left and Right",
      "Arrow Up and Down", "Arrow NW", "Arrow NE", "Arrow SW", "Arrow SE", "Fat Arrow Left", "Fat Arrow Right",
      "Fat Arrow Up", "Fat Arrow Down", "Shooting Arrow NW", "Shooting Arrow NE", "Shooting Arrow SW",
      "Shooting Arrow SE", "Lightning Left", "Lightning Right", "Explosion", "Custom Explosion", "Cross", "Heart",
      "Double Heart", "Cloud", "Moon", "Small Left Speech Bubble In", "Small Left Speech Bubble Out",
      "Small Right Speech Bubble In", "Small Right Speech Bubble Out", "Wide Left Speech Bubble In",
      "Wide Left Speech Bubble Out", "Wide Right Speech Bubble In", "Wide Right Speech Bubble Out",
      "Left Thought Bubble", "Right Thought Bubble", "Shield", "Badge", "Name Plate", "Frame", "Narrow Frame",
      "Fat Frame", "Circular Frame", "Pin Left", "Pin Right", "Marker", "Rain Drop", "Banner", "Female", "Male",
      "Music", "Power", "Smile", "Rainbow", "Candy", "Sun", "Brooch", "Cog", "Cog 2", "Custom Cog", "Asterisk",
      "Custom Asterisk", "Clover", "Flower", "Flower 2", "Custom Flower", "Radiance", "Custom Radiance",
      "Custom Radiance 2", "Splat", "Crown", "Envelope", "Hand Pointing Left", "Hand Pointing Right", "Tag Left",
      "Tag Right", "Tag Up", "Tag Down", "Shopping Tag Left", "Shopping Tag Right", "Shopping Tag Up",
      "Shopping Tag Down"};
  return names;
}

// ---- orientation ----------------------------------------------------------------------

struct Orientation {
  // The mirrors act on the unit outline first and the exchange of x and y comes last. The flags in
  // variantOf are chosen for that order.
  bool mirrorX = false;
  bool mirrorY = false;
  bool swap = false;
};

// The outline a shape is built from and how its variant turns it.
struct Variant {
  // The base goes straight to a builder and is not looked up again, so it must be a shape that has
  // an outline of its own.
  TVXShape base;
  bool mirrorX, mirrorY, swap;
};

Variant variantOf(TVXShape s) {
  switch (s) {
    // The tip of the upward arrow at (0.5, 0) goes to (0, 0.5) by the exchange alone and so points
    // left. The right arrow first mirrors y, giving (0.5, 1), and then exchanges to (1, 0.5).
    case vxsArrowLeft: return {vxsArrowUp, false, false, true};
    case vxsArrowRight: return {vxsArrowUp, false, true, true};
    case vxsArrowDown: return {vxsArrowUp, false, true, false};
    case vxsFatArrowLeft: return {vxsFatArrowUp, false, false, true};
    case vxsFatArrowRight: return {vxsFatArrowUp, false, true, true};
    case vxsFatArrowDown: return {vxsFatArrowUp, false, true, false};
    case vxsTagLeft: return {vxsTagUp, false, false, true};
    case vxsTagRight: return {vxsTagUp, false, true, true};
    case vxsTagDown: return {vxsTagUp, false, true, false};
    case vxsArrowLeftRight: return {vxsArrowUpDown, false, false, true};
    case vxsArrowNE: return {vxsArrowNW, true, false, false};
    case vxsArrowSW: return {vxsArrowNW, false, true, false};
    case vxsArrowSE: return {vxsArrowNW, true, true, false};
    case vxsShootingArrowNE: return {vxsShootingArrowNW, true, false, false};
    case vxsShootingArrowSW: return {vxsShootingArrowNW, false, true, false};
    case vxsShootingArrowSE: return {vxsShootingArrowNW, true, true, false};
    case vxsLightningRight: return {vxsLightningLeft, true, false, false};
    case vxsSmile: return {vxsMoon, false, false, true};
    case vxsSpeechBubbleRightInShort: return {vxsSpeechBubbleLeftInShort, true, false, false};
    case vxsSpeechBubbleRightOutShort: return {vxsSpeechBubbleLeftOutShort, true, false, false};
    case vxsSpeechBubbleRightInLong: return {vxsSpeechBubbleLeftInLong, true, false, false};
    case vxsSpeechBubbleRightOutLong: return {vxsSpeechBubbleLeftOutLong, true, false, false};
    case vxsThoughtBubbleRight: return {vxsThoughtBubbleLeft, true, false, false};
    case vxsPinRight: return {vxsPinLeft, true, false, false};
    case vxsMarker: return {vxsRainDrop, false, true, false};
    case vxsHandPointLeft: return {vxsHandPointRight, true, false, false};
    case vxsTag2Right: return {vxsTag2Left, true, false, false};
    case vxsTag2Up: return {vxsTag2Left, false, false, true};
    // The pointed end at (0, 0.5) is mirrored to (1, 0.5) and then exchanged to (0.5, 1), so the
    // tag points down.
    case vxsTag2Down: return {vxsTag2Left, true, false, true};
    default: return {s, false, false, false};
  }
}

// ---- parametric families ------------------------------------------------------------

// Pie slices from the top, clockwise; the full ellipse has no centre point.
void buildEllipse(ShapeOutline& b, int32_t sweep) {
  // A modifier of 0 asks for the default slice of 45 degrees, and more than a full turn is cut to
  // 360, the most that arc accepts.
  if (sweep == 0) sweep = 45;
  if (sweep > 360) sweep = 360;
  // The quality is the angle in degrees between neighbouring points, so smaller values give finer
  // curves. With 4, a quarter ellipse gets 90 / 4 = 22 arc points, or 24 with its start and the
  // centre.
  const int32_t n = VXMax(1, sweep / b.quality);
  b.init(sweep < 360 ? int64_t(n) + 2 : int64_t(n) + 1);
  b.point(0.5, 0);
  b.arc(n, 90, -double(sweep), 1, 1);
  if (sweep < 360) b.point(0.5, 0.5);
}

enum class RegularKind { Polygon, Star, Explosion };

// Irregular but fixed radii of the explosion's spikes.
constexpr std::array<double, 30> kExplosionJitter{0.82, 0.74, 0.62, 0.99, 0.52, 0.43, 0.99, 0.46, 0.98, 0.7,
                                                  0.56, 0.76, 0.95, 0.59, 0.35, 0.98, 0.84, 0.44, 0.72, 0.79,
                                                  0.17, 0.96, 0.07, 0.84, 0.35, 0.58, 0.39, 0.55, 0.27, 0.62};

void buildRegular(ShapeOutline& b, RegularKind kind, int32_t count) {
  // Counts up to 3 select the default, 12 for explosions and 10 otherwise, so a custom triangle
  // cannot be asked for. Larger counts stop at 50.
  if (count <= 3) count = kind == RegularKind::Explosion ? 12 : 10;
  if (count > 50) count = 50;
  const double rx = 0.5, ry = 0.5;
  const double step = 360.0 / count;
  // Stars and explosions need two points per spike, one inner and one outer. The explosion gets
  // one more, which at i = 2 * count has turned a full 360 degrees and repeats the first point.
  const int32_t total = kind == RegularKind::Polygon ? count : kind == RegularKind::Star ? 2 * count : 2 * count + 1;
  b.init(total);
  for (int32_t i = 0; i < total; ++i) {
    double a = 0, fx = 1;
    if (kind == RegularKind::Polygon) {
      a = 90 + i * step;
    } else {
      // Stars start at the bottom with an inner point and move by half a step. Ten spikes give a
      // step of 36 degrees, so inner and outer points alternate every 18.
      a = 270 + i * step / 2;
      // Even points lie at half the radius. Explosion spikes alternate between short and long
      // ones: for i = 1 the factor is 0.85 - 0.74 / 10 = 0.776, for i = 3 it is 1 - 0.99 / 20 =
      // 0.9505. No factor exceeds 1, so the figure stays inside the unit square.
      if (i % 2 == 0)
        fx = 0.5;
      else if (kind == RegularKind::Explosion)
        fx = i % 4 == 3 ? 1 - kExplosionJitter[size_t(i % 30)] / 20 : 0.85 - kExplosionJitter[size_t(i % 30)] / 10;
    }
    const double r = VXDegToRad(a);
    b.point(rx + rx * fx * std::cos(r), ry - ry * fx * std::sin(r));
  }
}

struct RadialParams {
  // The angles g and t are degrees of gap and tooth; the radii are fractions of the box. An rf of
  // 0 means that all teeth reach ro.
  double g, ri, t, ro, rf;
  // With radial set, tooth sides follow rays from the centre; otherwise the two sides of a tooth
  // are parallel. With curved set, the tooth ends are arcs instead of straight lines.
  bool radial, curved;
};

RadialParams radialParams(TVXShape s, int32_t modifier) {
  // Each normalised count divides 360, so the integer divisions 360 / n below lose nothing and the
  // teeth close evenly. A count of 7 becomes 8, which gives steps of 45 degrees.
  const int32_t n = VXNormaliseRadialCount(modifier);
  switch (s) {
    case vxsCandy: return {140, 0.25, 40, 0.5, 0, true, false};
    case vxsSun: return {11, 0.3, 4, 0.5, 0.425, false, false};
    case vxsBrooch: return {140, 0.4, 40, 0.5, 0, false, false};
    case vxsCog: return {20, 0.375, 25, 0.5, 0, false, false};
    case vxsCog2: return {9, 0.4, 15, 0.5, 0, false, true};
    case vxsCustomCog: return {180.0 / n, 0.375, 180.0 / n, 0.5, 0, false, false};
    case vxsAsterisk: return {5, 0.05, 40, 0.5, 0.45, false, false};
    case vxsCustomAsterisk: return {5, 0.05, 360.0 / n - 5, 0.5, 0, false, false};
    case vxsClover: return {5, 0.05, 85, 0.5, 0, true, true};
    case vxsFlower: return {5, 0.05, 67, 0.5, 0, true, true};
    case vxsFlower2: return {1, 0.5, 59, 0.5, 0.5, true, true};
    case vxsCustomFlower: return {1, 0.5, double(360 / n - 1), 0.5, 0.5, true, true};
    case vxsRadiance: return {5, 0.05, 19, 0.5, 0, true, true};
    case vxsCustomRadiance: return {5, 0.05, double(360 / n - 5), 0.5, 0, true, true};
    case vxsCustomRadiance2: return {5, 0.05, double(360 / n - 5), 0.5, 0.45, true, true};
    default: return {1, 0.42, 29, 0.5, 0.42, true, true};  // vxsSplat
  }
}

// Teeth of T degrees and gaps of G degrees round the centre, alternating
// between the outer radii Ro and Rf.
void buildRadial(ShapeOutline& b, const RadialParams& prm, double xs, double ys) {
  const double g = prm.g, ri = prm.ri, t = prm.t, ro = prm.ro;
  const double rf = prm.rf == 0 ? ro : prm.rf;
  const TDPoint c{0.5, 0.5};
  // Number of teeth in a full turn. The sun has 4 + 11 = 15 degrees per tooth and gap, so k = 24.
  // The lower limit of 1 prevents a division by zero.
  const int64_t k = 360 / std::max<int64_t>(1, Trunc(t + g));
  const int32_t na = prm.curved ? VXMax(1, 180 / b.quality) : 1;
  const int32_t ng = VXMax(1, int32_t(Round(g)) / b.quality);
  // Per tooth there are two single points, ng points along the gap and na across the tooth end. A
  // straight end counts as one point. Curved outlines add one because their first point is stored
  // without a curve leading to it. The loop below must match this sum exactly.
  b.init(2 * k + k * ng + k * na + (prm.curved ? 1 : 0));
  // The walk begins at the trailing edge of a tooth. For straight ends that tooth is centred on 0
  // degrees; for curved ones the following gap is.
  double a = prm.curved ? -g / 2 : t / 2;
  const double a0 = a;
  int32_t phase = 1;
  TDPoint first{};
  // The loop adds two points per step at the least; past the reserved length
  // the count check fails, so a stray step cannot run on.
  for (int64_t steps = 0; a < 360 + a0 && steps <= 2 * k + 2; ++steps) {
    const TDPoint pin = VXDPointOnEllipseAtAngle(c, ri * xs, ri * ys, a);
    // Phases 2 and 3 are the two edges of one tooth, 0 and 1 those of the next, so every second
    // tooth uses rf. The last edge of a straight outline lies at 360 - t / 2, fails the test and
    // gets ro, like the first point, which belongs to the same tooth. For the sun that is 358
    // degrees.
    const double r = (phase == 2 || phase == 3) && a < 360 - t / 2 ? rf : ro;
    TDPoint pout;
    if (prm.radial) {
      pout = VXDPointOnEllipseAtAngle(c, r * xs, r * ys, a);
    } else {
      // Both sides point along the middle of the tooth, which lies t / 2 after its leading edge
      // and t / 2 before its trailing edge. This makes them parallel.
      const double dir = phase == 0 || phase == 2 ? a + t / 2 : a - t / 2;
      pout = VXDPointOnEllipseAtAngle(pin, (r - ri) * xs, (r - ri) * ys, dir);
    }
    if (phase == 1 || phase == 3) {
      // The arc across a tooth starts at the outer point of its leading edge, which the previous
      // step stored last. The first step has no such point, so it keeps its own in first for the
      // closing curve after the loop.
      if (prm.curved && b.counter > 0) {
        b.curve(pout.X, pout.Y, 1.0, na);
      } else {
        if (b.counter == 0) first = pout;
        b.point(pout.X, pout.Y);
      }
      // The inner point has to be the last one added here, because the gap arc of the next step
      // starts from it.
      b.point(pin.X, pin.Y);
      a += g;
    } else {
      b.arc(ng, a - g, g, 2 * ri * xs, 2 * ri * ys);
      b.point(pout.X, pout.Y);
      a += t;
    }
    phase = (phase + 1) % 4;
  }
  if (prm.curved) b.curve(first.X, first.Y, 1.0, na);
}

// Relies on the radial shapes standing together in the enumeration. A shape inserted between these
// two without a case in radialParams would be drawn with the splat's numbers.
bool isRadial(TVXShape s) { return s >= vxsCandy && s <= vxsSplat; }

// ---- mapping to pixels ----------------------------------------------------------------

int32_t shapeOutlinesClampToInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t roundToInt(double v) {
  // Infinite values and NaN become 0. The clamp keeps the rest inside the 64-bit range before
  // rounding, and the result is then cut to 32 bits.
  if (!std::isfinite(v)) return 0;
  return shapeOutlinesClampToInt(Round(std::clamp(v, -4e18, 4e18)));
}

// A negative table coordinate measured along the longer side in units of the
// shorter one: beyond -0.5 from the far edge, otherwise from the near edge.
double resolveSideUnits(double v, double along, double across) {
  // For a side of 200 across one of 100, f is 0.5: -0.24 becomes 0.12 and -0.88 becomes 1 - 0.12 *
  // 0.5 = 0.94. Along the shorter side the absolute value is already the right fraction.
  if (v >= 0) return v;
  if (along > across) {
    const double f = across / along;
    return v < -0.5 ? 1 - (1 - std::fabs(v)) * f : std::fabs(v) * f;
  }
  return std::fabs(v);
}

}  // namespace

// ---- public routines --------------------------------------------------------------------

std::string VXShapeName(TVXShape Shape) {
  // The unsigned cast turns a negative ordinal into a large one, so a single comparison rejects
  // both ends. Unknown shapes get an empty name.
  const auto i = static_cast<uint32_t>(Shape);
  return i < kShapeCount ? shapeNames()[i] : std::string();
}

int32_t VXNormaliseRadialCount(int32_t N) {
  // Counts outside 2 to 30 become 12; the others rise to the next value in the list, so 2 gives 3
  // and 13 gives 15. The list must stay in ascending order.
  if (N < 2 || N > 30) N = 12;
  for (const int32_t d : {3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30})
    if (N <= d) return d;
  return 30;
}

// Builds the unit outline, orients and maps it into a local vector, and copies it to Points only
// at the end. If anything throws before that, Points and Count keep their old contents. Points
// must be large enough beforehand, since a span cannot grow.
void VXGetShapePoints(std::span<TPoint> Points, int32_t& Count, TVXShape Shape, int32_t Left, int32_t Top,
                      int32_t Width, int32_t Height, int32_t Angle, bool KeepAspectRatio, int32_t ShapeModifier,
                      double AspectRatio) {
  if (static_cast<uint32_t>(Shape) >= kShapeCount) throw EVXException("Unexpected Shape");
  Orientation o;
  // Quarter turns are done by mirroring and exchanging the axes, which avoids the rounding of a
  // real rotation. At 90 degrees the top point (0.5, 0) becomes (0.5, 1) and then (1, 0.5), a
  // clockwise turn.
  o.mirrorX = Angle == 180 || Angle == 270;
  o.mirrorY = Angle == 90 || Angle == 180;
  o.swap = Angle == 90 || Angle == 270;

  // A box without height has no ratio: take it as square rather than let an
  // infinite scale reach the outline.
  if (AspectRatio == 1.0) AspectRatio = Height != 0 ? double(Width) / double(Height) : 1.0;
  if (!std::isfinite(AspectRatio) || AspectRatio <= 0) AspectRatio = 1.0;
  double xs = 1, ys = 1;
  if (AspectRatio > 1)
    xs = 1 / AspectRatio;
  else
    ys = AspectRatio;

  const Variant v = variantOf(Shape);
  // Flags set by both the angle and the variant cancel out. The right arrow at 180 degrees keeps
  // only mirrorX and swap, which takes the tip (0.5, 0) to (0, 0.5), so it points left.
  o.mirrorX ^= v.mirrorX;
  o.mirrorY ^= v.mirrorY;
  o.swap ^= v.swap;
  if (v.base == vxsLightningLeft && Width > Height) {
    // In a wide box the lightning is drawn in a centred square: a box of 200 by 100 at 0 becomes
    // one of 100 by 100 at 50. Left must be moved before Width is overwritten.
    Left = shapeOutlinesClampToInt(int64_t(Left) + (int64_t(Width) - Height) / 2);
    Width = Height;
  }

  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  ShapeOutline b(settings ? settings->LayerCurveQuality : 4);
  bool table = false;
  switch (v.base) {
    case vxsEllipse: buildEllipse(b, 360); break;
    case vxsHalfEllipse: buildEllipse(b, 180); break;
    case vxsQuarterEllipse: buildEllipse(b, 90); break;
    case vxsEllipseSegment: buildEllipse(b, ShapeModifier); break;
    case vxsPentagon: buildRegular(b, RegularKind::Polygon, 5); break;
    case vxsHexagon: buildRegular(b, RegularKind::Polygon, 6); break;
    case vxsHeptagon: buildRegular(b, RegularKind::Polygon, 7); break;
    case vxsOctagon: buildRegular(b, RegularKind::Polygon, 8); break;
    case vxsCustomShape: buildRegular(b, RegularKind::Polygon, ShapeModifier); break;
    case vxsCustomStar: buildRegular(b, RegularKind::Star, ShapeModifier); break;
    case vxsCustomExplosion: buildRegular(b, RegularKind::Explosion, ShapeModifier); break;
    default:
      if (isRadial(v.base)) {
        buildRadial(b, radialParams(v.base, ShapeModifier), xs, ys);
        b.checkCount(true);
      } else {
        // The flag is needed twice later: only table coordinates may be negative side units, and
        // only tables go without the count check.
        table = detail::isTableOutline(v.base);
        if (!detail::buildDataOutline(v.base, xs, ys, b)) throw EVXException("Unexpected Shape");
      }
      break;
  }
  if (!table && !isRadial(v.base)) b.checkCount(false);
  const int32_t n = int32_t(b.pts.size());
  // Tested before anything is written, so a short buffer leads to an exception and not to a
  // partial outline.
  if (int64_t(Points.size()) < n)
    throw EVXException(Format("Too many points to generate shape array (%d)", {n}));

  // Into pixels of the box (Left, Top) - (Left + W', Top + H').
  const int64_t w1 = int64_t(Width) - 1, h1 = int64_t(Height) - 1;
  std::vector<TPoint> out(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    double x = b.pts[size_t(i)].X, y = b.pts[size_t(i)].Y;
    if (table) {
      // Must come before the mirroring, which would turn -0.24 into 1.24 and lose the sign that
      // marks a side unit.
      x = resolveSideUnits(x, double(w1), double(h1));
      y = resolveSideUnits(y, double(h1), double(w1));
    }
    if (o.mirrorX) x = 1 - x;
    if (o.mirrorY) y = 1 - y;
    const double px = o.swap ? y : x, py = o.swap ? x : y;
    out[size_t(i)] = TPoint{shapeOutlinesClampToInt(int64_t(roundToInt(double(w1 - 1) * px)) + Left),
                            shapeOutlinesClampToInt(int64_t(roundToInt(double(h1 - 1) * py)) + Top)};
  }
  const int32_t right = shapeOutlinesClampToInt(Left + w1), bottom = shapeOutlinesClampToInt(Top + h1);
  // Fits the upright outline first, because some outlines fill only part of the unit square.
  // KeepAspectRatio has no effect on this step.
  VXFitPointsToRect(out, n, Left, Top, right, bottom, false);
  if (Angle % 90 != 0) {
    // Only angles that are no multiple of 90 need a real rotation, made about the middle of the
    // box. The corners may then leave the box, so the points are fitted a second time.
    VXRotatePoints(out, n, -double(Angle), shapeOutlinesClampToInt(Left + w1 / 2), shapeOutlinesClampToInt(Top + h1 / 2));
    VXFitPointsToRect(out, n, Left, Top, right, bottom, KeepAspectRatio);
  }
  std::copy(out.begin(), out.end(), Points.begin());
  Count = n;
}

int32_t detail::catalogueShapeOutline(std::vector<TPoint>& Points, TVXShape Shape, int32_t X, int32_t Y,
                                      int32_t Width, int32_t Height, int32_t Angle, double AspectFactor) {
  int32_t count = 0;
  // Points must already have its full size; it is passed as a span and is not shortened to the
  // returned count. The modifier 0 selects the defaults of the custom shapes, for example 10
  // corners.
  VXGetShapePoints(Points, count, Shape, X, Y, Width, Height, Angle, false, 0, AspectFactor);
  return count;
}

// ---- natural ratios and fitting -------------------------------------------------------

double VXShapeAspectRatio(TVXShape Shape) {
  // Width divided by height; 0 means that the shape has no ratio of its own and takes that of the
  // box. Variants that exchange the axes need the reciprocal of their base, as the moon with 0.5
  // and the smile with 2.
  switch (Shape) {
    case vxsHalfEllipse: case vxsMoon: case vxsTag2Up: case vxsTag2Down: return 0.5;
    case vxsSmile: case vxsRainbow: case vxsCandy: case vxsHandPointLeft: case vxsHandPointRight:
    case vxsTag2Left: case vxsTag2Right:
      return 2;
    case vxsDoubleHeart: case vxsBrooch: return 1.25;
    case vxsEnvelope: case vxsCrown: return 5.0 / 3.0;
    case vxsMarker: case vxsRainDrop: return 2.0 / 3.0;
    case vxsFemale: return 0.45;
    case vxsMale: return 0.375;
    case vxsQuarterEllipse: case vxsTriangle: case vxsCorner: case vxsDiamond: case vxsPentagon: case vxsHexagon:
    case vxsHeptagon: case vxsOctagon: case vxsCustomShape: case vxsStar5: case vxsStar6: case vxsCustomStar:
    case vxsArrowNW: case vxsArrowNE: case vxsArrowSW: case vxsArrowSE: case vxsShootingArrowNW:
    case vxsShootingArrowNE: case vxsShootingArrowSW: case vxsShootingArrowSE: case vxsLightningLeft:
    case vxsLightningRight: case vxsCross: case vxsHeart: case vxsPinLeft: case vxsPinRight: case vxsMusic:
    case vxsPower: case vxsSun: case vxsCog: case vxsCog2: case vxsCustomCog: case vxsAsterisk:
    case vxsCustomAsterisk: case vxsClover: case vxsFlower: case vxsFlower2: case vxsCustomFlower:
    case vxsRadiance: case vxsCustomRadiance: case vxsCustomRadiance2:
      return 1;
    default: return 0;
  }
}

void VXAdjustShapeRect(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, int32_t Angle, int32_t RatioMode,
                       TVXShape Shape) {
  const double own = VXShapeAspectRatio(Shape);
  // Mode 1 forces a ratio on all shapes, mode 2 only on those that have their own. In the other
  // cases the rectangle stays as it was.
  if (!(RatioMode == 1 || (RatioMode == 2 && own != 0))) return;
  double r = VXRotatedAspectRatio(own, Angle);
  // A ratio of 0 is replaced by 1, so the shape gets a square.
  if (r == 0) r = 1;
  // The ratio is passed as two whole numbers with three decimals kept: 0.375 becomes 375 to 1000,
  // and 5 / 3 becomes 1667 to 1000.
  VXFitRectInAreaXYWH(roundToInt(r * 1000), 1000, X, Y, W, H, true, true, true, true, 0, false);
}

}  // namespace varnexa
