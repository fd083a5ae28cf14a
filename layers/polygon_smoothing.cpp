/*
 * Reduces outlines in two independent ways: thinning a polygon by a distance tolerance, and
 * replacing a chain of pixel-edge steps with longer straight segments. Smoothing validates the
 * chain, maps its steps to fixed-point edges and covers them segment by segment, the next one
 * starting at the step where the last one ended. A segment run keeps a wedge of directions from
 * its start point, narrows it edge by edge until the next edge no longer fits, then looks for an
 * end point inside it. With start searching a run hands back several ends, and the following
 * segment decides which of them becomes the vertex. Smoothed points come out in the fixed-point
 * units, not in pixels.
 */
#include "layers/polygon_smoothing.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace varnexa {

namespace {

// ---- polygon simplification -------------------------------------------------

double squaredDistance(double ax, double ay, double bx, double by) noexcept {
  const double dx = ax - bx;
  const double dy = ay - by;
  return dx * dx + dy * dy;
}

// Squared distance of point m to the segment i-j.
double segmentDistance2(const TPoint& m, const TPoint& i, const TPoint& j) noexcept {
  const double ux = double(j.X) - i.X;
  const double uy = double(j.Y) - i.Y;
  const double cu = ux * ux + uy * uy;
  const double b = (double(m.X) - i.X) * ux + (double(m.Y) - i.Y) * uy;
  // The projection falls at or before i. This also catches i and j coinciding, where b is 0, so
  // the division by cu below cannot meet a zero.
  if (b <= 0) return squaredDistance(m.X, m.Y, i.X, i.Y);
  if (cu <= b) return squaredDistance(m.X, m.Y, j.X, j.Y);
  return squaredDistance(m.X, m.Y, i.X + ux * b / cu, i.Y + uy * b / cu);
}

// ---- jagged-edge smoothing --------------------------------------------------

// Fixed point: 32 units per pixel, pixel boundaries at odd multiples of 16.
// Coordinates are limited so that every cross product fits in 64 bits.
constexpr int64_t kMaxCoordinate = int64_t(1) << 24;
// Working storage of one segment, in steps.
constexpr int64_t kMaxSegmentSteps = 2000;
constexpr int kStartCandidates = 15;
constexpr int kEndShifts = 15;

struct Vec {
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const Vec&, const Vec&) = default;
};

Vec operator+(Vec a, Vec b) noexcept { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) noexcept { return {a.x - b.x, a.y - b.y}; }
int64_t cross(Vec u, Vec v) noexcept { return u.x * v.y - u.y * v.x; }

bool horizontalClass(int64_t code) noexcept { return code == 1 || code == -1; }

struct Edge {
  Vec p1;
  Vec p2;
  Vec mid;
  int64_t code = 0;
};

// Turns a step into the pixel side it runs along, with its direction. Step (3, 5) with code 2 has
// its centre at (96, 160), so the edge goes from (112, 144) to (112, 176) with midpoint (112,
// 160), and the code comes back as 32 / 16 = 2. The default branch stands for -2 and relies on
// validChain having refused other codes.
Edge edgeOf(const JaggedStep& s) noexcept {
  Edge e;
  const int64_t x = int64_t(s.x) * 32;
  const int64_t y = int64_t(s.y) * 32;
  switch (s.code) {
    case 1: e.p1 = {x - 16, y + 16}; e.p2 = {e.p1.x + 32, e.p1.y}; break;
    case -1: e.p1 = {x + 16, y + 16}; e.p2 = {e.p1.x - 32, e.p1.y}; break;
    case 2: e.p1 = {x + 16, y - 16}; e.p2 = {e.p1.x, e.p1.y + 32}; break;
    default: e.p1 = {x + 16, y + 16}; e.p2 = {e.p1.x, e.p1.y - 32}; break;
  }
  e.mid = {(e.p1.x + e.p2.x) / 2, (e.p1.y + e.p2.y) / 2};
  e.code = e.p2.x != e.p1.x ? (e.p2.x - e.p1.x) / 32 : (e.p2.y - e.p1.y) / 16;
  return e;
}

// Directions from the start point, lying between two rays. Both tests are strict: a point on a ray
// is outside, and a wedge whose rays coincide is closed.
struct Wedge {
  Vec first;
  Vec second;
  bool contains(Vec p) const noexcept { return cross(first, p) > 0 && cross(p, second) > 0; }
  bool open() const noexcept { return cross(first, second) > 0; }
};

// The window an edge leaves for a segment from o with dominant code d, and its
// strict points (the ends moved one unit toward each other).
struct Window {
  Vec first;
  Vec second;
  Vec a;
  Vec b;
};

int64_t signOf(int64_t v) noexcept { return (v > 0) - (v < 0); }

// The window is one pixel wide, centred on the edge's midpoint and laid across the dominant
// direction. For m = (64, 32) and a horizontal d it spans (64, 16) to (64, 48), with strict points
// (64, 17) and (64, 47). With m = (-64, 32) the cross product is negative, so the ends are swapped
// to keep the orientation Wedge expects.
Window windowOf(const Edge& e, Vec o, int64_t d) noexcept {
  const Vec m = e.mid - o;
  Window w;
  if (horizontalClass(d)) {
    w.first = {m.x, m.y - 16};
    w.second = {m.x, m.y + 16};
  } else {
    w.first = {m.x - 16, m.y};
    w.second = {m.x + 16, m.y};
  }
  if (!(cross(w.first, w.second) > 0)) std::swap(w.first, w.second);
  const Vec step{signOf(w.second.x - w.first.x), signOf(w.second.y - w.first.y)};
  w.a = w.first + step;
  w.b = w.second - step;
  return w;
}

// What one segment run found.
struct SegmentResult {
  int64_t lastStep = 0;
  // The accepted end point first; with start searching every end candidate.
  std::vector<Vec> ends;
};

// Holds a view of the steps, not a copy, so they must outlive it. Runs leave the object unchanged,
// which lets the caller try many start points on the same segment and drop the losers.
class Smoother {
 public:
  Smoother(std::span<const JaggedStep> steps, bool strict) : steps_(steps), strict_(strict) {}

  int64_t count() const noexcept { return int64_t(steps_.size()); }
  Vec mid(int64_t i) const noexcept { return edgeOf(steps_[size_t(i)]).mid; }

  // Runs one segment from start point o and first step s. With searchStarts,
  // best is the longest run found so far for this segment (last minus first
  // step index), or -1.
  SegmentResult run(Vec o, int64_t s, bool searchStarts, int64_t best) const {
    SegmentResult r;
    std::array<int64_t, 3> codes{edgeOf(steps_[size_t(s)]).code, 0, 0};
    int known = 1;
    int64_t i = s + 1;
    int64_t dominant = 0;
    int64_t secondary = 0;
    Wedge w1;
    for (;;) {
      // A straight chain ends here too, because without a second direction the wedge phase is not
      // reached.
      if (i >= count() || i - s >= kMaxSegmentSteps) {
        r.lastStep = i - 1;
        r.ends.push_back(mid(i - 1));
        return r;
      }
      const Edge e = edgeOf(steps_[size_t(i)]);
      const int64_t c = e.code;
      bool opposite = false;
      // A segment cannot turn back on itself, so a code opposite to one already seen ends it at
      // the step before.
      for (int k = 0; k < known; ++k) opposite = opposite || codes[size_t(k)] + c == 0;
      if (opposite) {
        r.lastStep = i - 1;
        r.ends.push_back(mid(i - 1));
        return r;
      }
      // Repeats of the first code are stored twice at most: 1, 1, 1, 2 becomes 1, 1, 2. As
      // opposites are already excluded, three stored codes hold exactly two directions.
      if (!(known == 2 && codes[0] == codes[1] && c == codes[0])) codes[size_t(known++)] = c;
      if (known == 3) {
        Vec p;
        Vec q;
        // The first two codes differ, so the third repeats one of them and that one is dominant:
        // 1, 2, 2 gives dominant 2 and secondary 1.
        if (codes[1] != codes[0]) {
          dominant = codes[2];
          secondary = codes[2] == codes[1] ? codes[0] : codes[1];
          const Window win = windowOf(e, o, dominant);
          p = win.first;
          q = win.second;
        } else {
          // After a straight lead-in the current edge is the perpendicular one, so the first
          // window lies along the dominant direction, half a pixel to either side of that edge.
          // With dominant 1, an edge at x = 80 and m.y = 16, p is (64, 16) and q is (96, 16);
          // their cross product is negative, so the wedge takes q first.
          dominant = codes[0];
          secondary = codes[2];
          const Vec m = e.mid - o;
          const Vec e1 = e.p1 - o;
          if (horizontalClass(dominant)) {
            p = dominant > 0 ? Vec{e1.x - 16, m.y} : Vec{e1.x + 16, m.y};
            q = {p.x + (dominant > 0 ? 32 : -32), m.y};
          } else {
            p = dominant > 0 ? Vec{m.x, e1.y - 16} : Vec{m.x, e1.y + 16};
            q = {m.x, p.y + (dominant > 0 ? 32 : -32)};
          }
        }
        w1 = cross(p, q) < 0 ? Wedge{q, p} : Wedge{p, q};
        break;
      }
      ++i;
    }

    // Wedge phase: wedges[d - 1] is the wedge at depth d, left by step i0 + d - 1.
    const int64_t i0 = i;
    std::vector<Wedge> wedges{w1};
    bool s2 = false;
    for (i = i0 + 1; i < count() && i - s < kMaxSegmentSteps; ++i) {
      const Edge e = edgeOf(steps_[size_t(i)]);
      const Wedge& wd = wedges.back();
      const Window win = windowOf(e, o, dominant);
      Wedge next = wd;
      // s2 stays set once a step has narrowed the second ray. s1 is set until then, and afterwards
      // on steps that narrow the first ray.
      bool s1 = !s2;
      if (cross(win.second, wd.second) > 0) {
        next.second = win.second;
        s2 = true;
      }
      if (cross(wd.first, win.first) > 0) {
        next.first = win.first;
        s1 = true;
      }
      const int64_t previous = edgeOf(steps_[size_t(i - 1)]).code;
      // A digital straight line has isolated secondary steps, so two in a row end the segment, as
      // does a third direction or a wedge with no room left.
      if ((e.code != dominant && e.code != secondary) || (e.code == secondary && previous == secondary) ||
          !next.open())
        break;
      if (strict_ && ((s1 && !next.contains(win.b)) || (s2 && !next.contains(win.a)))) break;
      wedges.push_back(next);
    }

    // End point: the midpoint of the last step that joined, given back step by
    // step until the wedge of its depth takes it.
    int64_t depth = int64_t(wedges.size());
    int64_t j = i - 1;
    for (;;) {
      const Vec d = mid(j) - o;
      if (depth == 0) {
        r.lastStep = j;
        r.ends.push_back(d + o);
        return r;
      }
      const Wedge& w = wedges[size_t(depth - 1)];
      // Collecting candidates is worth it while this run can still match or beat best. Otherwise
      // one plain end point is enough, since the caller discards a run that is not longer.
      if (searchStarts && (j + 1) - s > best) {
        const Vec u = horizontalClass(dominant) ? Vec{0, 1} : Vec{1, 0};
        if (w.contains(d)) r.ends.push_back(d + o);
        // Candidates are ordered by distance from the midpoint, and the caller uses the front one
        // for the last vertex. For a given shift the downward point is tried when the upward one
        // is outside.
        for (int k = 1; k <= kEndShifts; ++k) {
          const Vec up{d.x + k * u.x, d.y + k * u.y};
          const Vec down{d.x - k * u.x, d.y - k * u.y};
          if (w.contains(up))
            r.ends.push_back(up + o);
          else if (w.contains(down))
            r.ends.push_back(down + o);
        }
        if (!r.ends.empty()) {
          r.lastStep = j;
          return r;
        }
      } else {
        Vec moved = d;
        bool accepted = true;
        if (cross(w.first, d) <= 0)
          accepted = ontoRay(moved, w.first, true, dominant, w);
        else if (cross(d, w.second) <= 0)
          accepted = ontoRay(moved, w.second, false, dominant, w);
        if (accepted) {
          r.lastStep = j;
          r.ends.push_back(moved + o);
          return r;
        }
      }
      // Giving back a step also restores the wider wedge from before that step, so j and depth
      // must move together.
      --j;
      --depth;
    }
  }

 private:
  // Moves d onto the ray r along the axis across the dominant direction;
  // true when the moved point is accepted. A ray without a divisor component
  // leaves the point as it is.
  bool ontoRay(Vec& d, Vec r, bool firstRay, int64_t dominant, const Wedge& w) const noexcept {
    const bool horizontal = horizontalClass(dominant);
    const int64_t divisor = horizontal ? r.x : r.y;
    if (divisor == 0) return true;
    const int64_t kept = horizontal ? d.x : d.y;
    const int64_t other = horizontal ? r.y : r.x;
    const int64_t product = kept * other;
    const bool exactDivision = product % divisor == 0 || (firstRay && kept == 0);
    const int64_t exact = exactDivision ? 1 : 0;
    const bool divisorPositive = divisor > 0;
    const bool otherPositive = other > 0;
    int64_t adj = 0;
    // Integer division truncates toward zero, so the quotient may need a unit's correction. For a
    // horizontal first ray (64, 48) and d.x = 50, 2400 / 64 gives 37 while the ray is at 37.5;
    // adding 1 puts the point at 38, inside that ray.
    if (firstRay && horizontal)
      adj = divisorPositive ? (otherPositive ? 1 : exact) : (otherPositive ? -exact : -1);
    else if (firstRay)
      adj = divisorPositive ? (otherPositive ? -exact : -1) : (otherPositive ? 1 : exact);
    else if (horizontal)
      adj = divisorPositive ? (otherPositive ? -exact : 1) : (otherPositive ? 1 : exact);
    else
      adj = divisorPositive ? (otherPositive ? 1 : exact) : (otherPositive ? -exact : -1);
    if (horizontal)
      d.y = product / divisor + adj;
    else
      d.x = product / divisor + adj;
    // Rounding in a narrow wedge can carry the point past the other ray, so without strict it is
    // tested again, and a refusal makes the caller give back a step.
    return strict_ || w.contains(d);
  }

  std::span<const JaggedStep> steps_;
  bool strict_;
};

// The limit keeps scaled coordinates near 2^29, which also fits the 32-bit output points.
bool validChain(std::span<const JaggedStep> steps) noexcept {
  for (const JaggedStep& s : steps) {
    if (s.code != 1 && s.code != -1 && s.code != 2 && s.code != -2) return false;
    if (std::llabs(s.x) > kMaxCoordinate || std::llabs(s.y) > kMaxCoordinate) return false;
  }
  return true;
}

// Appends v; false when the output is full after it.
class OutputWriter {
 public:
  explicit OutputWriter(std::span<TPoint> out) : out_(out) {}
  [[nodiscard]] bool append(Vec v) noexcept {
    if (count_ >= out_.size()) return false;
    out_[count_++] = TPoint{int32_t(v.x), int32_t(v.y)};
    return count_ < out_.size();
  }
  int32_t count() const noexcept { return int32_t(count_); }

 private:
  std::span<TPoint> out_;
  size_t count_ = 0;
};

}  // namespace

// Works in two passes, a cheap distance filter and then Douglas-Peucker on what remains. Result is
// cleared before Points is read, so Points must not view Result's storage. The sign of Tolerance
// has no effect, because it is squared.
void VXSimplifyPolygon(std::span<const TPoint> Points, std::vector<TPoint>& Result, double Tolerance) {
  Result.clear();
  const size_t n = Points.size();
  if (n == 0) return;
  const double t2 = Tolerance * Tolerance;

  std::vector<TPoint> kept{Points[0]};
  size_t lastKept = 0;
  for (size_t i = 1; i < n; ++i) {
    // Distance is measured from the last kept point, not the previous one, so small steps add up:
    // with tolerance 5, (3, 0) after (0, 0) is dropped and (6, 0) is kept.
    if (squaredDistance(Points[i].X, Points[i].Y, Points[lastKept].X, Points[lastKept].Y) >= t2) {
      kept.push_back(Points[i]);
      lastKept = i;
    }
  }
  if (lastKept != n - 1) kept.push_back(Points[n - 1]);

  const size_t k = kept.size();
  std::vector<bool> marks(k, false);
  marks[0] = true;
  marks[k - 1] = true;
  // An explicit stack instead of recursion: a long, finely curved outline
  // would otherwise recurse once per point.
  std::vector<std::pair<size_t, size_t>> pending{{0, k - 1}};
  while (!pending.empty()) {
    const auto [i, j] = pending.back();
    pending.pop_back();
    if (i + 1 >= j) continue;
    double worst = -1;
    size_t at = i;
    for (size_t m = i + 1; m < j; ++m) {
      const double d2 = segmentDistance2(kept[m], kept[i], kept[j]);
      if (d2 > worst) {
        worst = d2;
        at = m;
      }
    }
    // Splits at the farthest point while it lies beyond the tolerance. The order of the stack does
    // not matter, as the marks are read out by index afterwards.
    if (worst > t2) {
      marks[at] = true;
      pending.emplace_back(at, j);
      pending.emplace_back(i, at);
    }
  }
  for (size_t m = 0; m < k; ++m)
    if (marks[m]) Result.push_back(kept[m]);
}

// Returns the number of points written, 0 for an invalid or empty chain, or -1 when Output is too
// small. Filling the last slot already counts as too small, so Output needs one slot more than the
// result.
int32_t VXSmoothJaggedEdges(const JaggedStepChain& Chain, bool Strict, bool SearchStarts, std::span<TPoint> Output) {
  const std::span<const JaggedStep> steps = Chain.Steps;
  if (!validChain(steps)) return 0;
  if (Output.empty()) return -1;
  if (steps.empty()) return 0;

  const Smoother smoother(steps, Strict);
  OutputWriter out(Output);
  const int64_t last = smoother.count() - 1;

  if (!SearchStarts) {
    Vec o = smoother.mid(0);
    if (!out.append(o)) return -1;
    int64_t s = 0;
    for (;;) {
      const SegmentResult r = smoother.run(o, s, false, -1);
      if (!out.append(r.ends.front())) return -1;
      if (r.lastStep >= last) return out.count();
      s = r.lastStep;
      o = r.ends.front();
    }
  }

  // The first segment has no predecessor to offer ends, so its start candidates are shifted 1 to
  // 15 units along the first edge, which stays within its half length of 16.
  std::vector<Vec> starts;
  const Vec o0 = smoother.mid(0);
  const bool horizontalStart = horizontalClass(steps[0].code);
  for (int k = 1; k <= kStartCandidates; ++k)
    starts.push_back(horizontalStart ? Vec{o0.x - k, o0.y} : Vec{o0.x, o0.y + k});
  int64_t s = 0;
  for (;;) {
    int64_t best = -1;
    SegmentResult bestRun;
    size_t bestStart = 0;
    for (size_t c = 0; c < starts.size(); ++c) {
      SegmentResult r = smoother.run(starts[c], s, true, best);
      // The strict comparison lets the earliest candidate win a tie.
      if (r.lastStep - s > best) {
        best = r.lastStep - s;
        bestRun = std::move(r);
        bestStart = c;
      }
    }
    // A vertex is written once the segment leaving it has chosen its start, so the final end point
    // has to be added separately.
    if (!out.append(starts[bestStart])) return -1;
    if (bestRun.lastStep >= last) {
      if (!out.append(bestRun.ends.front())) return -1;
      return out.count();
    }
    s = bestRun.lastStep;
    starts = std::move(bestRun.ends);
  }
}

}  // namespace varnexa
