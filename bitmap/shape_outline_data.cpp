// The fixed geometry of the catalogue: point tables and drawn paths in unit
// coordinates (x to the right, y downward). Only proportions and order
// matter; the generator orients, maps and stretches them. Each path reserves
// exactly the points it adds, which the generator checks afterwards.

#include <algorithm>
#include <initializer_list>
#include <span>

#include "bitmap/shape_outlines_p.h"

namespace varnexa::detail {

namespace {

// Turns a base shape into an outline in unit coordinates, either from a literal point table or by
// tracing points, arcs and curves into the ShapeOutline the caller passes. buildDataOutline tries
// the tables first and then the drawn paths. Each case must call init before it adds anything,
// because later points land in the slots that init reserved. Arcs and curves continue from the
// last point added, so the order of calls is the drawing itself. xs and ys shorten lengths along
// the longer side, which keeps corners and rims equally thick both ways. isTableOutline repeats
// the list of tabulated shapes for the generator.
struct UnitPoint {
  double x, y;
};

// The size is taken from the table itself, so the reserved and the added points cannot differ.
// That is why the generator can leave table shapes out of its count check.
void addTable(ShapeOutline& b, std::initializer_list<UnitPoint> table) {
  b.init(int64_t(table.size()));
  for (const UnitPoint& p : table) b.point(p.x, p.y);
}

// The point tables; negative name-plate values are distances in units of the
// shorter side (resolved when the outline is mapped to pixels).
bool addTableOutline(TVXShape base, ShapeOutline& b) {
  switch (base) {
    case vxsRectangle: addTable(b, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}); return true;
    case vxsTriangle: addTable(b, {{0.5, 0}, {1, 1}, {0, 1}}); return true;
    case vxsCorner: addTable(b, {{0, 0}, {1, 0}, {0, 1}}); return true;
    case vxsDiamond: addTable(b, {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}); return true;
    case vxsStar5:
      addTable(b, {{0.5, 0}, {0.62, 0.38}, {1, 0.38}, {0.7, 0.62}, {0.81, 1}, {0.5, 0.77}, {0.19, 1}, {0.31, 0.62},
                   {0, 0.38}, {0.39, 0.38}});
      return true;
    case vxsStar6:
      addTable(b, {{0.5, 0}, {0.625, 0.25}, {0.9, 0.25}, {0.75, 0.5}, {0.9, 0.75}, {0.625, 0.75}, {0.5, 1},
                   {0.375, 0.75}, {0.1, 0.75}, {0.25, 0.5}, {0.1, 0.25}, {0.375, 0.25}});
      return true;
    case vxsArrowUp:
      addTable(b, {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}});
      return true;
    case vxsArrowUpDown:
      // Both heads are full width: the upper one closes at (1, 0.3).
      addTable(b, {{0.5, 0}, {0, 0.3}, {0.33, 0.3}, {0.33, 0.7}, {0, 0.7}, {0.5, 1}, {1, 0.7}, {0.67, 0.7},
                   {0.67, 0.3}, {1, 0.3}});
      return true;
    case vxsArrowNW:
      addTable(b, {{0, 0}, {0.4, 0}, {0.3, 0.1}, {1, 0.8}, {0.8, 1}, {0.1, 0.3}, {0, 0.4}});
      return true;
    case vxsFatArrowUp:
      addTable(b, {{0.16, 1}, {0.16, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.84, 0.4}, {0.84, 1}});
      return true;
    case vxsShootingArrowNW:
      addTable(b, {{0.85, 1},    {0.8, 0.95},   {0.8, 0.85},   {0.775, 0.825}, {0.775, 0.925}, {0.725, 0.875},
                   {0.725, 0.775}, {0.7, 0.75},  {0.7, 0.85},   {0.65, 0.8},    {0.65, 0.7},    {0.15, 0.2},
                   {0.15, 0.3},  {0, 0.15},     {0, 0},        {0.15, 0},      {0.3, 0.15},    {0.2, 0.15},
                   {0.7, 0.65},  {0.8, 0.65},   {0.85, 0.7},   {0.75, 0.7},    {0.775, 0.725}, {0.875, 0.725},
                   {0.925, 0.775}, {0.825, 0.775}, {0.85, 0.8}, {0.95, 0.8},    {1, 0.85},      {0.85, 0.85}});
      return true;
    case vxsLightningLeft:
      addTable(b, {{1, 0.19}, {0.61, 0.01}, {0.41, 0.29}, {0.49, 0.31}, {0.23, 0.55}, {0.33, 0.6}, {0, 1},
                   {0.51, 0.69}, {0.46, 0.65}, {0.78, 0.45}, {0.66, 0.39}});
      return true;
    case vxsExplosion:
      addTable(b, {{0.33, 0},    {0.5, 0.26},  {0.62, 0.11}, {0.67, 0.28}, {0.99, 0.1},  {0.78, 0.35},
                   {1, 0.39},    {0.84, 0.54}, {0.99, 0.66}, {0.75, 0.64}, {0.78, 0.81}, {0.65, 0.71},
                   {0.61, 1},    {0.51, 0.69}, {0.38, 0.89}, {0.35, 0.66}, {0.17, 0.83}, {0.22, 0.59},
                   {0, 0.61},    {0.19, 0.48}, {0.04, 0.37}, {0.22, 0.34}, {0.16, 0.2},  {0.35, 0.25}});
      return true;
    case vxsCross:
      addTable(b, {{0.33, 0}, {0.67, 0}, {0.67, 0.33}, {1, 0.33}, {1, 0.67}, {0.67, 0.67}, {0.67, 1}, {0.33, 1},
                   {0.33, 0.67}, {0, 0.67}, {0, 0.33}, {0.33, 0.33}});
      return true;
    case vxsShield:
      addTable(b, {{0, 0}, {0.25, 0.125}, {0.5, 0}, {0.75, 0.125}, {1, 0}, {0.875, 0.25}, {1, 0.5}, {0.875, 0.75},
                   {1, 1}, {0.75, 0.875}, {0.5, 1}, {0.25, 0.875}, {0, 1}, {0.125, 0.75}, {0, 0.5}});
      return true;
    case vxsBadge: addTable(b, {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}}); return true;
    case vxsNamePlate:
      // The sign and size of a negative value pick the edge: -0.24 is 0.24 short sides from the
      // near edge, and -0.76, being below -0.5, is 0.24 short sides from the far one. The notches
      // therefore keep their form when the box is stretched. Plain 0 and 1 stay on the edges.
      addTable(b, {{0, 0},         {-0.24, 0},     {-0.24, -0.12}, {-0.76, -0.12}, {-0.76, 0},
                   {1, 0},         {1, -0.24},     {-0.88, -0.24}, {-0.88, -0.76}, {1, -0.76},
                   {1, 1},         {-0.76, 1},     {-0.76, -0.88}, {-0.24, -0.88}, {-0.24, 1},
                   {0, 1},         {0, -0.76},     {-0.12, -0.76}, {-0.12, -0.24}, {0, -0.24}});
      return true;
    case vxsTagUp: addTable(b, {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}}); return true;
    case vxsEnvelope:
      // The first four points run round the rectangle, then the path returns to (0, 0) and draws
      // the flap as a sliver only 0.005 high. The sliver runs opposite to the rectangle, so it
      // cancels the fill and shows as a thin V under either the even-odd or the winding rule.
      addTable(b, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0.5, 0.6}, {1, 0}, {1, 0.005}, {0.5, 0.605}});
      return true;
    default: return false;
  }
}

// N for a path element of D degrees, limited for the outlines with many
// curves so that they stay within the catalogue's point limit.
int32_t limitedArcPoints(const ShapeOutline& b, int32_t degrees, int32_t curves) {
  int32_t n = b.arcPoints(degrees);
  // The product is formed in 64 bits, and the cut rounds down. With 8 curves the largest n is 999
  // / 8 = 124, so the cloud has at most 8 * 124 + 1 = 993 points.
  if (int64_t(n) * curves > 999) n = 999 / curves;
  return n;
}

// Adds 6 * n + 1 points: the start and the six bulges that the cloud and the thought bubble share.
// It does not call init, so the caller must reserve room first. It stops at (0.36, 0.72), and the
// caller has to lead the path back to (0.17, 0.4).
void cloudStart(ShapeOutline& b, int32_t n) {
  b.point(0.17, 0.4);
  b.curve(0.35, 0.16, -1, n);
  b.curve(0.63, 0.13, -1.6, n);
  b.curve(0.91, 0.25, -1.4, n);
  b.curve(0.94, 0.6, -1, n);
  b.curve(0.65, 0.74, -1.5, n);
  b.curve(0.36, 0.72, -1.5, n);
}

// The speech bubbles with the tail at the left.
void speechBubble(ShapeOutline& b, bool wide, bool tailIn, double xs, double ys) {
  const int32_t n = b.arcPoints(90);
  // Four corner arcs of n points, plus eight single points: the ends of the straight edges and the
  // three points of the tail.
  b.init(4 * int64_t(n) + 8);
  // The body ends at h and the tail uses the rest of the height down to 1. With ys = 1 the short
  // form has dy = h = 0.6, so its upper and lower corners meet and no straight side is left.
  const double h = wide ? 0.5 : 0.6;
  const double dx = wide ? 0.1 * xs : 0.6;
  const double dy = wide ? 0.1 * ys : 0.6 * ys;
  // The tail must start on the straight part of the lower edge, so its left root never lies inside
  // the corner arc. The short form has dx / 2 = 0.3 and gets roots at 0.3 and 0.42; the wide form
  // has dx / 2 of at most 0.05 and gets 0.18 and 0.3.
  const double t1 = std::max(0.18, dx / 2), t2 = t1 + 0.12;
  const double tip = tailIn ? 0.45 : 0.08;
  b.point(dx / 2, 0);
  b.point(1 - dx / 2, 0);
  b.arc(n, 90, -90, dx, dy);
  b.point(1, h - dy / 2);
  b.arc(n, 0, -90, dx, dy);
  b.point(t2, h);
  b.point(tip, 1);
  b.point(t1, h);
  b.point(dx / 2, h);
  b.arc(n, -90, -90, dx, dy);
  b.point(0, dy / 2);
  b.arc(n, -180, -90, dx, dy);
}

// Draws two closed loops in one path, both starting at (0, 0) but running in opposite directions.
// One covers the upper and lower bars with the middle, the other the side bars with the middle.
// The rim is thus covered once, while the middle is covered twice with opposite winding and stays
// empty under either fill rule. Reordering the points would fill the hole.
void frame(ShapeOutline& b, double t, double xs, double ys) {
  const double a = t * xs, c = t * ys;
  addTable(b, {{0, 0}, {1, 0}, {1 - a, c}, {1 - a, 1 - c}, {1, 1}, {0, 1}, {a, 1 - c}, {a, c}, {0, 0}, {0, 1},
               {a, 1 - c}, {1 - a, 1 - c}, {1, 1}, {1, 0}, {1 - a, c}, {a, c}});
}

bool addPathOutline(TVXShape base, double xs, double ys, ShapeOutline& b) {
  switch (base) {
    case vxsRoundRect: {
      const int32_t n = b.arcPoints(90);
      // Corner diameters, scaled so that they look round in the box. For a ratio of 2, xs is 0.5
      // and ys is 1, so d = 0.05 and e = 0.1, which is about 10 pixels each way in a box of 200 by
      // 100.
      const double d = xs / 10, e = ys / 10;
      b.init(4 * int64_t(n) + 5);
      b.point(d / 2, 0);
      b.point(1 - d / 2, 0);
      b.arc(n, 90, -90, d, e);
      b.point(1, 1 - e / 2);
      b.arc(n, 0, -90, d, e);
      b.point(d / 2, 1);
      b.arc(n, -90, -90, d, e);
      b.point(0, e / 2);
      b.arc(n, -180, -90, d, e);
      return true;
    }
    case vxsHeart: {
      const int32_t n = b.arcPoints(180);
      b.init(2 * int64_t(n) + 2);
      b.point(0.1, 0.5);
      b.curve(0.5, 0.2, -1, n);
      b.curve(0.9, 0.5, -1, n);
      b.point(0.5, 1);
      return true;
    }
    case vxsDoubleHeart: {
      const int32_t n = b.arcPoints(180);
      b.init(4 * int64_t(n) + 5);
      b.point(0.05, 0.25);
      b.curve(0.275, 0.125, -1, n);
      b.curve(0.5, 0.25, -1, n);
      b.point(0.495, 0.26);
      b.curve(0.625, 0.325, -2, n);
      b.curve(0.85, 0.45, -1, n);
      b.point(0.625, 0.825);
      // This is the notch between the two hearts, lying between the tip of the right one at
      // (0.625, 0.825) and that of the left one at (0.275, 0.625). Only the outer contour of the
      // pair is drawn.
      b.point(0.402, 0.434);
      b.point(0.275, 0.625);
      return true;
    }
    case vxsCloud: {
      const int32_t n = limitedArcPoints(b, 180, 8);
      b.init(8 * int64_t(n) + 1);
      cloudStart(b, n);
      b.curve(0.22, 0.62, -1, n);
      b.curve(0.17, 0.4, -1, n);
      return true;
    }
    case vxsThoughtBubbleLeft: {
      const int32_t n = limitedArcPoints(b, 180, 15);
      // The factor 15 is made of six curves from cloudStart, three down the tail, the small end
      // bubble counted twice because its arc takes 2 * n points, and four curves back up. Adding
      // or removing a curve means changing this factor and the one passed to limitedArcPoints.
      b.init(15 * int64_t(n) + 1);
      cloudStart(b, n);
      b.curve(0.3, 0.75, -3, n);
      b.curve(0.24, 0.82, -2, n);
      b.curve(0.19, 0.91, -1.7, n);
      b.arc(2 * n, 30, -300, 0.075, 0.075);
      b.curve(0.19, 0.8, -2, n);
      b.curve(0.23, 0.69, -2, n);
      b.curve(0.22, 0.62, -3, n);
      b.curve(0.17, 0.4, -1, n);
      return true;
    }
    case vxsMoon: {
      const int32_t n = b.arcPoints(180);
      b.init(2 * int64_t(n) + 1);
      b.point(0.5, 0);
      b.arc(n, 90, -180, 1, 1);
      // Returns from the bottom to the top along an ellipse of half the width, which bulges to x =
      // 0.75. The crescent therefore lies between 0.75 and 1 at half height, and wholly in the
      // right half of the unit square.
      b.arc(n, -90, 180, 0.5, 1);
      return true;
    }
    case vxsSpeechBubbleLeftInShort: speechBubble(b, false, true, xs, ys); return true;
    case vxsSpeechBubbleLeftOutShort: speechBubble(b, false, false, xs, ys); return true;
    case vxsSpeechBubbleLeftInLong: speechBubble(b, true, true, xs, ys); return true;
    case vxsSpeechBubbleLeftOutLong: speechBubble(b, true, false, xs, ys); return true;
    case vxsFrame: frame(b, 0.0625, xs, ys); return true;
    case vxsNarrowFrame: frame(b, 0.03125, xs, ys); return true;
    case vxsFatFrame: frame(b, 0.125, xs, ys); return true;
    case vxsCircularFrame: {
      const int32_t n = b.arcPoints(90);
      const double a = 0.125 * xs, c = 0.125 * ys;
      // Works like frame, but in quarter turns. The first four arcs go clockwise and alternate
      // between the outer and inner ellipse; the last four go the other way with the two ellipses
      // exchanged. The ring is covered once and the opening twice in opposite directions. Each of
      // the eight arcs needs its own start point on the right ellipse, hence the added 8.
      b.init(8 * int64_t(n) + 8);
      b.point(0.5, 0);
      b.arc(n, 90, -90, 1, 1);
      b.point(1 - a, 0.5);
      b.arc(n, 0, -90, 1 - 2 * a, 1 - 2 * c);
      b.point(0.5, 1);
      b.arc(n, 270, -90, 1, 1);
      b.point(a, 0.5);
      b.arc(n, 180, -90, 1 - 2 * a, 1 - 2 * c);
      b.point(0.5, 0);
      b.arc(n, 90, 90, 1, 1);
      b.point(a, 0.5);
      b.arc(n, 180, 90, 1 - 2 * a, 1 - 2 * c);
      b.point(0.5, 1);
      b.arc(n, 270, 90, 1, 1);
      b.point(1 - a, 0.5);
      b.arc(n, 0, 90, 1 - 2 * a, 1 - 2 * c);
      return true;
    }
    case vxsPinLeft: {
      const int32_t n = b.arcPoints(360);
      b.init(int64_t(n) + 2);
      b.point(0.4, 0.6);
      // The arc runs 355 degrees and leaves a gap of 5 at the lower left, from which the two long
      // edges of the needle run to (0, 1).
      b.arc(n, 222.5, 355, 0.6, 0.6);
      b.point(0, 1);
      return true;
    }
    case vxsRainDrop: {
      const int32_t n = b.arcPoints(180);
      b.init(int64_t(n) + 2);
      b.point(0.15, 0.4);
      // The arc goes from 140 through the bottom to 400, which is 40 degrees and so the mirror
      // image of 140. Both flanks then rise evenly to the tip at (0.5, 0).
      b.arc(n, 140, 260, 0.9, 0.6);
      b.point(0.5, 0);
      return true;
    }
    case vxsBanner: {
      const int32_t n = b.arcPoints(180);
      b.init(4 * int64_t(n) + 2);
      b.point(0, 0.15);
      b.curve(0.5, 0.15, 3, n);
      b.curve(1, 0.15, -3, n);
      b.point(1, 0.85);
      b.curve(0.5, 0.85, 3, n);
      b.curve(0, 0.85, -3, n);
      return true;
    }
    case vxsFemale: {
      const int32_t n = b.arcPoints(180);
      b.init(3 * int64_t(n) + 21);
      b.point(0, 0.55);
      b.point(0.14, 0.29);
      b.curve(0.27, 0.24, -4, n);
      b.point(0.45, 0.24);
      // The head starts just left of its lowest point and turns 350 degrees, leaving a gap of 10
      // for the neck. Its size is meant for the natural ratio of 0.45: 0.55 * 0.45 is about 0.25,
      // close to the height of 0.24, so it looks round there.
      b.arc(n, -99, -350, 0.55, 0.24);
      b.point(0.73, 0.24);
      b.curve(0.86, 0.29, -4, n);
      for (const UnitPoint& p : {UnitPoint{1, 0.55}, {0.88, 0.56}, {0.74, 0.33}, {0.71, 0.33}, {0.89, 0.68},
                                 {0.71, 0.68}, {0.71, 1}, {0.52, 1}, {0.52, 0.68}, {0.48, 0.68}, {0.48, 1},
                                 {0.29, 1}, {0.29, 0.68}, {0.11, 0.68}, {0.29, 0.33}, {0.26, 0.33}, {0.12, 0.56}})
        b.point(p.x, p.y);
      return true;
    }
    case vxsMale: {
      const int32_t n = b.arcPoints(180);
      b.init(3 * int64_t(n) + 17);
      b.point(0, 0.6);
      b.point(0, 0.33);
      b.curve(0.17, 0.24, -3, n);
      b.point(0.47, 0.24);
      b.arc(n, -95, -350, 0.66, 0.24);
      b.point(0.83, 0.24);
      b.curve(1, 0.33, -3, n);
      for (const UnitPoint& p : {UnitPoint{1, 0.6}, {0.83, 0.6}, {0.83, 0.33}, {0.77, 0.33}, {0.77, 1}, {0.53, 1},
                                 {0.53, 0.64}, {0.47, 0.64}, {0.47, 1}, {0.23, 1}, {0.23, 0.33}, {0.17, 0.33},
                                 {0.17, 0.6}})
        b.point(p.x, p.y);
      return true;
    }
    case vxsMusic: {
      const int32_t n = b.arcPoints(280);
      b.init(2 * int64_t(n) + 6);
      b.point(0.99, 0.01);
      b.point(0.99, 0.68);
      // The note head hangs to the left of the stem's outer edge. The 60 degrees missing from the
      // turn leave it open at the upper right, where the inner edge of the stem goes up.
      b.arc(n, 0, -300, 0.41, 0.28);
      b.point(0.88, 0.2);
      b.point(0.43, 0.3);
      b.point(0.43, 0.86);
      b.arc(n, 0, -300, 0.41, 0.28);
      b.point(0.32, 0.15);
      return true;
    }
    case vxsPower: {
      const int32_t n = limitedArcPoints(b, 60, 14);
      b.init(14 * int64_t(n) + 10);
      b.point(0, 0.92);
      b.curve(0.39, 0.38, 3, n);
      b.point(0.27, 0.4);
      b.curve(0.11, 0.31, -2, n);
      b.point(0.41, 0.28);
      b.curve(0.4, 0.02, 4, n);
      b.curve(0.66, 0.09, -3, n);
      b.point(0.63, 0.14);
      b.point(0.6, 0.25);
      b.point(0.75, 0.21);
      b.curve(0.8, 0.21, -4, n);
      b.point(0.98, 0.32);
      b.curve(0.98, 0.38, -3, n);
      b.curve(0.93, 0.49, 3, n);
      b.point(0.89, 0.72);
      b.curve(0.67, 1, -3, n);
      b.curve(0.64, 0.97, -2.5, n);
      b.curve(0.53, 0.77, 4, n);
      b.point(0.62, 0.81);
      b.curve(0.67, 0.79, 3, n);
      b.curve(0.75, 0.38, 4, n);
      b.curve(0.72, 0.34, 3, n);
      b.point(0.57, 0.35);
      b.curve(0, 0.92, -2.2, n);
      return true;
    }
    case vxsRainbow: {
      const int32_t n = b.arcPoints(180);
      b.init(2 * int64_t(n) + 2);
      b.point(0, 1);
      // The outer arch goes clockwise from the left foot to the right one, and the inner arch
      // comes back with half the diameter. Each foot is therefore 0.25 wide, and the closing edge
      // from (0.25, 1) to (0, 1) forms the left one.
      b.arc(n, 180, -180, 1, 1);
      b.point(0.75, 1);
      b.arc(n, 0, 180, 0.5, 0.5);
      return true;
    }
    case vxsCrown: {
      const int32_t n = b.arcPoints(180);
      b.init(11 * int64_t(n) + 1);
      b.point(0.16, 1);
      b.curve(0.06, 0.39, 4.5, n);
      // The balls on the points use xs and ys to stay round in a stretched box, while the curves
      // between them stretch with it. A turn of 350 degrees leaves a neck of 10 through which the
      // path goes on. The middle ball has twice the diameter of the others.
      b.arc(n, 295, -350, 0.1 * xs, 0.1 * ys);
      b.curve(0.28, 0.36, 1.25, n);
      b.arc(n, 285, -350, 0.1 * xs, 0.1 * ys);
      b.curve(0.48, 0.23, 1.5, n);
      b.arc(n, 265, -350, 0.2 * xs, 0.2 * ys);
      b.curve(0.72, 0.36, 1.5, n);
      b.arc(n, 255, -350, 0.1 * xs, 0.1 * ys);
      b.curve(0.94, 0.39, 1.25, n);
      b.arc(n, 245, -350, 0.1 * xs, 0.1 * ys);
      b.curve(0.84, 1, 4.5, n);
      return true;
    }
    case vxsHandPointRight: {
      const int32_t n = b.arcPoints(90);
      b.init(7 * int64_t(n) + 12);
      b.point(0, 0.26);
      b.point(0.24, 0.26);
      b.curve(0.4, 0.12, -3, n);
      b.point(0.45, 0.12);
      b.curve(0.6, 0.2, -2.5, n);
      // The fingertip reaches past the unit square, to 1.03 and more with its curve. The generator
      // passes the mapped points to VXFitPointsToRect, so a coordinate above 1 is allowed here.
      b.point(1.03, 0.2);
      b.curve(1.03, 0.4, -1, n);
      b.point(0.6, 0.4);
      b.point(0.72, 0.4);
      b.curve(0.72, 0.59, -1, n);
      b.point(0.6, 0.59);
      b.point(0.69, 0.59);
      b.curve(0.69, 0.78, -1, n);
      b.point(0.6, 0.78);
      b.point(0.67, 0.78);
      b.curve(0.67, 0.97, -1, n);
      b.point(0.36, 0.97);
      b.curve(0.23, 0.83, -5, n);
      b.point(0.04, 0.83);
      return true;
    }
    case vxsTag2Left: {
      const int32_t n = b.arcPoints(90);
      b.init(6 * int64_t(n) + 5);
      b.point(0, 0.5);
      b.curve(0.175, 0, -3.5, n);
      b.point(1, 0);
      b.point(1, 1);
      b.point(0.175, 1);
      b.curve(0, 0.5, -3.5, n);
      // From the tip the path goes straight inward to the hole, runs round it and closes along
      // nearly the same line, so tag and hole remain a single polygon. The turn stops half a
      // degree short of a full circle.
      b.point(0.175, 0.5);
      b.arc(4 * n, 180, -359.5, 0.1 * xs, 0.1 * ys);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// Must name the same shapes as the switch in addTableOutline. A tabulated shape left out here
// would keep its negative coordinates unresolved, and a drawn path listed here would escape the
// count check.
bool isTableOutline(TVXShape Base) {
  switch (Base) {
    case vxsRectangle: case vxsTriangle: case vxsCorner: case vxsDiamond: case vxsStar5: case vxsStar6:
    case vxsArrowUp: case vxsArrowUpDown: case vxsArrowNW: case vxsFatArrowUp: case vxsShootingArrowNW:
    case vxsLightningLeft: case vxsExplosion: case vxsCross: case vxsShield: case vxsBadge: case vxsNamePlate:
    case vxsTagUp: case vxsEnvelope:
      return true;
    default: return false;
  }
}

// The second builder runs only when the first returns false, which it does without touching Out.
// False from both means the shape has no fixed geometry, and the generator turns that into an
// exception.
bool buildDataOutline(TVXShape Base, double xs, double ys, ShapeOutline& Out) {
  return addTableOutline(Base, Out) || addPathOutline(Base, xs, ys, Out);
}

}  // namespace varnexa::detail
