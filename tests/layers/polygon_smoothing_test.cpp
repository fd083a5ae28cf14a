#include "layers/polygon_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace varnexa {
namespace {

// ---- VXSimplifyPolygon -----------------------------------------------------

struct SimplifyCase {
  const char* name;
  std::vector<TPoint> points;
  double tolerance;
  std::vector<TPoint> expected;
};

TEST(SimplifyPolygon, KeepsThePointsThatCarryTheShape) {
  const std::vector<SimplifyCase> cases = {
      {"empty", {}, 1.0, {}},
      {"single point", {{7, 3}}, 1.0, {{7, 3}}},
      // Tolerance 0: repeated points survive the reduction; only points lying
      // exactly on the chord between their kept neighbours go.
      {"tolerance zero", {{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 5}}, 0.0, {{0, 0}, {10, 0}, {10, 5}}},
      // The middle point is 3 from the chord.
      {"apex beyond tolerance", {{0, 0}, {5, 3}, {10, 0}}, 2.0, {{0, 0}, {5, 3}, {10, 0}}},
      {"apex within tolerance", {{0, 0}, {5, 3}, {10, 0}}, 4.0, {{0, 0}, {10, 0}}},
      // (11,0) lies 1 from (10,0) but is the last point.
      {"last point survives", {{0, 0}, {10, 0}, {11, 0}}, 5.0, {{0, 0}, {11, 0}}},
      // Radial reduction drops (1,0) and (2,1) (within 2.5 of the origin).
      {"radial reduction", {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {10, 0}}, 2.5, {{0, 0}, {10, 0}}},
      // The farther apex wins and the nearer one is then within tolerance of
      // its own chord: (0,0)-(4,8) against (2,3) is about 0.89.
      {"nested", {{0, 0}, {2, 3}, {4, 8}, {8, 0}}, 1.0, {{0, 0}, {4, 8}, {8, 0}}},
      // A point beyond the end of the chord is measured to the chord's end.
      {"beyond the chord's end", {{0, 0}, {14, 1}, {10, 0}}, 3.0, {{0, 0}, {14, 1}, {10, 0}}},
  };
  for (const SimplifyCase& c : cases) {
    std::vector<TPoint> result{{99, 99}};
    VXSimplifyPolygon(c.points, result, c.tolerance);
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

double distanceToSegment(double px, double py, const TPoint& a, const TPoint& b) {
  const double ux = b.X - a.X, uy = b.Y - a.Y;
  const double len2 = ux * ux + uy * uy;
  double t = len2 > 0 ? ((px - a.X) * ux + (py - a.Y) * uy) / len2 : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(px - (a.X + t * ux), py - (a.Y + t * uy));
}

// Every input point stays near the simplified polyline: within the tolerance
// of its chord, or within it of a point that itself lies within it.
TEST(SimplifyPolygon, LongRandomWalkStaysNearTheResult) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> dx(1, 4);
  std::uniform_int_distribution<int> dy(-3, 3);
  std::vector<TPoint> walk{{0, 0}};
  for (int i = 0; i < 200000; ++i) walk.push_back({walk.back().X + dx(rng), walk.back().Y + dy(rng)});
  std::vector<TPoint> result;
  const double tolerance = 6.0;
  VXSimplifyPolygon(walk, result, tolerance);
  ASSERT_GE(result.size(), 2u);
  EXPECT_LT(result.size(), walk.size() / 4);
  EXPECT_EQ(result.front(), walk.front());
  EXPECT_EQ(result.back(), walk.back());
  // X grows strictly, so the result is a subsequence found by X alone, and
  // each input point lies between two consecutive result points.
  size_t seg = 0;
  for (const TPoint& p : walk) {
    while (seg + 1 < result.size() && result[seg + 1].X < p.X) ++seg;
    ASSERT_LT(seg + 1, result.size());
    ASSERT_LE(distanceToSegment(p.X, p.Y, result[seg], result[seg + 1]), 2 * tolerance) << p.X;
  }
}

// ---- VXSmoothJaggedEdges ---------------------------------------------------

std::vector<JaggedStep> horizontalRun(int n) {
  std::vector<JaggedStep> steps;
  for (int x = 0; x < n; ++x) steps.push_back({x, 0, 1});
  return steps;
}

// A staircase down and to the right, one pixel across and one down: the
// midpoints of its boundary edges all lie on y = x + 16 (in 1/32 pixel).
std::vector<JaggedStep> diagonalStairs(int n) {
  std::vector<JaggedStep> steps;
  for (int k = 0; k < n; ++k) {
    steps.push_back({k, k, 1});
    steps.push_back({k, k + 1, 2});
  }
  return steps;
}

TEST(SmoothJaggedEdges, OneCodeRunIsOneSegment) {
  const std::vector<JaggedStep> steps = horizontalRun(10);
  std::vector<TPoint> out(16);
  ASSERT_EQ(VXSmoothJaggedEdges({0, steps}, true, false, out), 2);
  EXPECT_EQ(out[0], (TPoint{0, 16}));    // midpoint of step 0
  EXPECT_EQ(out[1], (TPoint{288, 16}));  // midpoint of step 9
}

TEST(SmoothJaggedEdges, LongRunEndsAtTheWorkingStorage) {
  const std::vector<JaggedStep> steps = horizontalRun(5000);
  std::vector<TPoint> out(16);
  ASSERT_EQ(VXSmoothJaggedEdges({0, steps}, true, false, out), 4);
  const std::vector<TPoint> expected = {{0, 16}, {1999 * 32, 16}, {3998 * 32, 16}, {4999 * 32, 16}};
  EXPECT_EQ(std::vector<TPoint>(out.begin(), out.begin() + 4), expected);
}

TEST(SmoothJaggedEdges, ImmediateReversalFillsTheOutput) {
  const std::vector<JaggedStep> steps = {{0, 0, 1}, {1, 0, -1}, {0, 0, 1}};
  std::vector<TPoint> out(8, TPoint{-5, -5});
  EXPECT_EQ(VXSmoothJaggedEdges({0, steps}, true, false, out), -1);
  for (const TPoint& p : out) EXPECT_EQ(p, (TPoint{0, 16}));
}

TEST(SmoothJaggedEdges, SearchingStartsShiftsTheFirstVertex) {
  const std::vector<JaggedStep> horizontal = horizontalRun(10);
  std::vector<TPoint> out(16);
  ASSERT_EQ(VXSmoothJaggedEdges({0, horizontal}, true, true, out), 2);
  EXPECT_EQ(out[0], (TPoint{-1, 16}));  // first of the 15 candidates left of (0, 16)
  EXPECT_EQ(out[1], (TPoint{288, 16}));

  std::vector<JaggedStep> vertical;
  for (int y = 0; y < 6; ++y) vertical.push_back({3, y, 2});
  ASSERT_EQ(VXSmoothJaggedEdges({0, vertical}, true, true, out), 2);
  EXPECT_EQ(out[0], (TPoint{112, 1}));  // (112, 0) moved down by one unit
  EXPECT_EQ(out[1], (TPoint{112, 160}));
}

// A perfect staircase becomes straight: few vertices, each within half a
// pixel (16 units) of the line through the edge midpoints.
TEST(SmoothJaggedEdges, StaircaseBecomesAStraightEdge) {
  for (const bool strict : {false, true}) {
    for (const bool search : {false, true}) {
      const std::vector<JaggedStep> steps = diagonalStairs(40);
      std::vector<TPoint> out(steps.size());
      const int32_t n = VXSmoothJaggedEdges({0, steps}, strict, search, out);
      ASSERT_GE(n, 2) << strict << search;
      EXPECT_LE(n, 4) << strict << search;
      for (int32_t i = 0; i < n; ++i) {
        const double off = std::fabs(double(out[size_t(i)].Y) - out[size_t(i)].X - 16) / std::sqrt(2.0);
        EXPECT_LE(off, 16.0) << "vertex " << i << " strict " << strict << " search " << search;
      }
      EXPECT_GE(out[size_t(n - 1)].X, 32 * 39) << "the outline reaches the last step";
    }
  }
}

TEST(SmoothJaggedEdges, RefusesBrokenChains) {
  struct Case {
    const char* name;
    std::vector<JaggedStep> steps;
    size_t capacity;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"empty chain", {}, 4, 0},
      {"step code 0", {{0, 0, 1}, {1, 0, 0}}, 4, 0},
      {"step code 3", {{0, 0, 3}}, 4, 0},
      {"coordinate beyond the fixed-point range", {{1 << 25, 0, 1}}, 4, 0},
      {"no room for output", {{0, 0, 1}}, 0, -1},
  };
  for (const Case& c : cases) {
    std::vector<TPoint> out(c.capacity, TPoint{-5, -5});
    EXPECT_EQ(VXSmoothJaggedEdges({0, c.steps}, true, false, out), c.expected) << c.name;
    for (const TPoint& p : out) EXPECT_EQ(p, (TPoint{-5, -5})) << c.name;
  }
}

}  // namespace
}  // namespace varnexa
