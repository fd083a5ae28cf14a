// The polygon effects: the target drawn through a region made of a few
// triangles, diamonds, rounded rectangles, an ellipse or a rotating polygon. A pixel
// belongs to a region when its centre does.

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "platform/rtl/rtl_math.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

// Reduces each effect to a test that says whether a point is inside a shape, then runs that test
// over the whole frame. Shapes are either polygons, checked by winding number and combined as a
// union or its complement, or rounded rectangles, which with large corners also serve as curves
// and near ellipses. drawPolygonEffect builds the test from the progress values and copies target
// pixels where it holds. The other pixels keep what F already held, so F's earlier content is part
// of the picture. Effects without a shape here are passed on to the other drawers.
struct Point {
  double x;
  double y;
};
using Polygon = std::vector<Point>;
using Region = std::function<bool(double x, double y)>;

// Non-zero winding of the polygon around (x, y).
bool inside(const Polygon& Shape, double x, double y) {
  // Counts the edges crossed by a ray going right from the point, plus one for edges running down
  // and minus one for those running up. Each edge includes its upper end but not its lower one, so
  // a vertex on the ray is not counted twice and level edges do not count. For the square 0 to 10
  // and the point (5, 5), only the right side counts, giving 1. Either vertex order works, and an
  // empty shape contains nothing.
  int32_t winding = 0;
  for (size_t i = 0; i < Shape.size(); ++i) {
    const Point& a = Shape[i];
    const Point& b = Shape[(i + 1) % Shape.size()];
    const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y) {
      if (b.y > y && side > 0) ++winding;
    } else if (b.y <= y && side < 0) {
      --winding;
    }
  }
  return winding != 0;
}

// The returned test owns the shapes, so it stays valid after the caller's lists are gone. Shapes
// may overlap.
Region anyOf(std::vector<Polygon> Shapes) {
  return [Shapes = std::move(Shapes)](double x, double y) {
    for (const Polygon& shape : Shapes)
      if (inside(shape, x, y)) return true;
    return false;
  };
}

// The frame outside the shapes (the frame rectangle exclusive-or shapes
// that do not overlap).
Region noneOf(std::vector<Polygon> Shapes) {
  Region any = anyOf(std::move(Shapes));
  return [any](double x, double y) { return !any(x, y); };
}

// A rounded rectangle (right and bottom exclusive) with corner ellipses of
// Cw x Ch.
Region roundedRectangle(double L, double T, double R, double B, double Cw, double Ch) {
  return [=](double x, double y) {
    if (x < L || x >= R || y < T || y >= B) return false;
    // Radii are half the corner sizes and are limited to half the rectangle, so oversized corners
    // turn it into an ellipse.
    const double rx = std::min(Cw, R - L) / 2, ry = std::min(Ch, B - T) / 2;
    // (cx, cy) is the point moved to the nearest corner centre. If either coordinate did not move,
    // the point lies beside no corner and is inside. The radius checks also keep the divisions
    // below from dividing by zero.
    const double cx = x < L + rx ? L + rx : (x > R - rx ? R - rx : x);
    const double cy = y < T + ry ? T + ry : (y > B - ry ? B - ry : y);
    if (cx == x || cy == y || rx <= 0 || ry <= 0) return true;
    // In a 100 x 100 square with 40 x 40 corners the radius is 20. Point (5, 5) gives 0.5625
    // twice, a sum of 1.125, and is outside; (10, 10) gives 0.5 and is inside.
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

// Works on its own copy of the shape. As y grows downwards, a positive angle turns clockwise on
// the screen.
Polygon rotated(Polygon Shape, double PivotX, double PivotY, double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle);
  for (Point& p : Shape) {
    const double dx = p.x - PivotX, dy = p.y - PivotY;
    p = Point{PivotX + dx * c - dy * s, PivotY + dx * s + dy * c};
  }
  return Shape;
}

}  // namespace

// P is the progress as a percentage, while X and Y are the same progress measured against W and H.
// Returns false only when none of the drawers tried in the default branch takes the effect.
bool TVXTransitionEffects::Frame::drawPolygonEffect(int32_t P, int32_t X, int32_t Y) {
  const double w = W, h = H, x = X, y = Y;
  // These are integer halves: a width of 101 gives 50.
  const double cx = W / 2, cy = H / 2;
  const double u = X / 2, v = Y / 2;
  // One triangle stands on each border, its tip reaching a or b inwards. When a and b equal half
  // of an even-sized frame, the tips meet in the centre and the four fill it.
  const auto edgeTriangles = [&](double a, double b) {
    return std::vector<Polygon>{{{0, cy - b}, {a, cy}, {0, cy + b}},
                                {{w, cy - b}, {w - a, cy}, {w, cy + b}},
                                {{cx - a, 0}, {cx, b}, {cx + a, 0}},
                                {{cx - a, h}, {cx, h - b}, {cx + a, h}}};
  };
  const auto turning = [&](const Polygon& Shape, double PivotX, double PivotY, bool Clockwise) {
    // A full run makes one whole turn, so the shape ends upright: P = 25 gives a quarter turn, pi
    // / 2.
    const double angle = P * std::numbers::pi / 50.0 * (Clockwise ? 1 : -1);
    return anyOf({rotated(Shape, PivotX, PivotY, angle)});
  };
  const double hx = X / 2, hy = Y / 2;
  const Polygon rectangle{{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
  Region region;
  switch (engine.fTransition) {
    // The body lies off screen on the left and only its curved right end shows. At x = w that end
    // is at 2w and its curve starts at w, so the frame is fully covered.
    case vxttCurvedWipeFromLeft: region = roundedRectangle(-2 * w, 0, 2 * x, h + 1, 2 * w, 2 * w); break;
    case vxttCurvedWipeFromRight: region = roundedRectangle(w - 2 * x, 0, 3 * w, h + 1, 2 * w, 2 * w); break;
    case vxttCurvedWipeFromTop: region = roundedRectangle(0, -2 * h, w + 1, 2 * y, 2 * h, 2 * h); break;
    case vxttCurvedWipeFromBottom: region = roundedRectangle(0, h - 2 * y, w + 1, 3 * h, 2 * h, 2 * h); break;
    // At the end the corner's centre is at half the frame. The frame's far corner then measures
    // 0.25 + 0.25, inside the curve.
    case vxttCurvedWipeFromTopLeft:
      region = roundedRectangle(-w, -h, (3 * X) / 2, (3 * Y) / 2, 2 * w, 2 * h);
      break;
    case vxttCurvedWipeFromTopRight:
      region = roundedRectangle(w - (3 * X) / 2, -h, 2 * w, (3 * Y) / 2, 2 * w, 2 * h);
      break;
    case vxttCurvedWipeFromBottomLeft:
      region = roundedRectangle(-w, h - (3 * Y) / 2, (3 * X) / 2, 2 * h, 2 * w, 2 * h);
      break;
    case vxttCurvedWipeFromBottomRight:
      region = roundedRectangle(w - (3 * X) / 2, h - (3 * Y) / 2, 2 * w, 2 * h, 2 * w, 2 * h);
      break;
    case vxttCircularWipeFromCenter:
      // Corners nine tenths of the box leave a short flat on each side: X = 100 makes a box 200
      // wide with a radius of 90. The box grows to twice the frame, so the frame's corners are
      // covered too.
      region = roundedRectangle(cx - x, cy - y, cx + x, cy + y, (X * 9) / 5, (Y * 9) / 5);
      break;
    case vxttCircularWipeToCenter: {
      // The hole starts at twice the frame's size and shrinks to the centre.
      const Region hole =
          roundedRectangle(x - cx, y - cy, 3 * cx - x, 3 * cy - y, ((W - X) * 9) / 5, ((H - Y) * 9) / 5);
      region = [hole](double px, double py) { return !hole(px, py); };
      break;
    }
    // The legs run to twice the frame because only then does the slanted side reach the opposite
    // corner.
    case vxttWipeDiagonalFromTopLeft: region = anyOf({{{0, 0}, {2 * x, 0}, {0, 2 * y}}}); break;
    case vxttWipeDiagonalFromTopRight: region = anyOf({{{w, 0}, {w - 2 * x, 0}, {w, 2 * y}}}); break;
    case vxttWipeDiagonalFromBottomLeft: region = anyOf({{{0, h}, {2 * x, h}, {0, h - 2 * y}}}); break;
    case vxttWipeDiagonalFromBottomRight: region = anyOf({{{w, h}, {w - 2 * x, h}, {w, h - 2 * y}}}); break;
    // Each triangle pivots on a corner, the top left or the bottom right, and its free end moves
    // along the far side. At y = h the two meet on the diagonal.
    case vxttDiagonalSweepClockwise: region = anyOf({{{w, 0}, {0, 0}, {w, y}}, {{w, h}, {0, h}, {0, h - y}}}); break;
    case vxttDiagonalSweepCounterClockwise:
      region = anyOf({{{0, h}, {0, 0}, {x, h}}, {{w, h}, {w, 0}, {w - x, 0}}});
      break;
    case vxttStarburstClockwiseFromCenter:
      // Every triangle has its tip at the centre and grows along one border, so together they
      // close the frame at full progress.
      region = anyOf({{{cx, cy}, {0, 0}, {x, 0}},
                      {{cx, cy}, {0, h}, {0, h - y}},
                      {{cx, cy}, {w, h}, {w - x, h}},
                      {{cx, cy}, {w, 0}, {w, y}}});
      break;
    case vxttStarburstCounterClockwiseFromCenter:
      region = anyOf({{{cx, cy}, {0, 0}, {0, y}},
                      {{cx, cy}, {0, h}, {x, h}},
                      {{cx, cy}, {w, h}, {w, h - y}},
                      {{cx, cy}, {w, 0}, {w - x, 0}}});
      break;
    case vxttRotationalRectangle:
    case vxttRotationalRectangleCounterClockwise:
      region = turning(rectangle, cx, cy, engine.fTransition == vxttRotationalRectangle);
      break;
    case vxttRotationalStar:
    case vxttRotationalStarCounterClockwise:
      // Tips and notches alternate. At full size the notches stand on the frame's corners, so the
      // whole frame lies within the star.
      region = turning({{cx - 2 * x, cy},
                        {cx - hx, cy - hy},
                        {cx, cy - 2 * y},
                        {cx + hx, cy - hy},
                        {cx + 2 * x, cy},
                        {cx + hx, cy + hy},
                        {cx, cy + 2 * y},
                        {cx - hx, cy + hy}},
                       cx, cy, engine.fTransition == vxttRotationalStar);
      break;
    case vxttSpirallingRectangleClockwise:
    case vxttSpirallingRectangleCounterClockwise:
      // The pivot is the moving point (x, y), not the centre, which makes the growing rectangle
      // swing round before it settles.
      region = turning(rectangle, x, y, engine.fTransition == vxttSpirallingRectangleClockwise);
      break;
    case vxttTriangularWipe: {
      const double r = std::max(X, Y) / 2;
      region = turning({{cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}}, cx, cy, !alternative);
      break;
    }
    case vxttArrowWipeFromLeft: region = anyOf({{{0, cy - y}, {2 * x, cy}, {0, cy + y}}}); break;
    case vxttArrowWipeFromRight: region = anyOf({{{w, cy - y}, {w - 2 * x, cy}, {w, cy + y}}}); break;
    case vxttArrowWipeFromTop: region = anyOf({{{cx - x, 0}, {cx, 2 * y}, {cx + x, 0}}}); break;
    case vxttArrowWipeFromBottom: region = anyOf({{{cx - x, h}, {cx, h - 2 * y}, {cx + x, h}}}); break;
    case vxttHorizontalBowTieWipe:
      region = anyOf({{{0, cy - y}, {x, cy}, {0, cy + y}}, {{w, cy - y}, {w - x, cy}, {w, cy + y}}});
      break;
    case vxttVerticalBowTieWipe:
      region = anyOf({{{cx - x, 0}, {cx, 2 * y}, {cx + x, 0}}, {{cx - x, h}, {cx, h - 2 * y}, {cx + x, h}}});
      break;
    case vxttDiagonalCrossToCenter: region = anyOf(edgeTriangles(u, v)); break;
    // The triangles shrink from full size and the target shows outside them, opening from the
    // centre.
    case vxttDiagonalCrossFromCenter: region = noneOf(edgeTriangles((W - X) / 2, (H - Y) / 2)); break;
    case vxttDiamondWipeFromCenter:
      region = anyOf({{{cx - x, cy}, {cx, cy - y}, {cx + x, cy}, {cx, cy + y}}});
      break;
    case vxttDiamondWipeToCenter:
      // At the start the diamond's sides pass through the frame's corners, so no target shows; it
      // then shrinks to the centre.
      region = noneOf({{{x - cx, cy}, {cx, y - cy}, {3 * cx - x, cy}, {cx, 3 * cy - y}}});
      break;
    default:
      // The drawers are tried in this order, and the first to return true ends the search.
      return drawStripEffect(P, X, Y) || drawSweepEffect(P) || drawFigureEffect(P, X, Y) || drawTwistEffect(X, Y);
  }
  for (int32_t row = 0; row < H; ++row) {
    uint8_t* out = detail::pixelRow(F, row);
    const uint8_t* in = detail::pixelRow(T, row);
    for (int32_t column = 0; column < W; ++column)
      if (region(column + 0.5, row + 0.5))
        for (int32_t c = 0; c < 3; ++c) out[column * 3 + c] = in[column * 3 + c];
  }
  return true;
}

}  // namespace varnexa
