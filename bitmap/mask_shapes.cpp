// TVXMask shapes: spans, rectangles, ellipses and polygons.

#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmap/mask.h"
#include "bitmap/mask_p.h"

namespace varnexa {

// A 1-bit span sets for any non-zero Alpha, as SetPixel does; a rule of
// "only Alpha 1 sets" would make the same selection value clear a span but
// set a pixel.
int32_t TVXMask::FillSpan(int32_t Alpha, int32_t x1, int32_t x2, int32_t y) {
  // Both ends of the span are inclusive and are clipped here, so callers may pass columns outside
  // the mask. The result counts the pixels written, changed or not, and is 0 for a span that
  // misses the mask.
  if (y < 0 || y >= fHeight) return 0;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, fWidth - 1);
  if (x1 > x2) return 0;
  if (fBitsPerPixel == 1) {
    // A span that writes less than the full value ends the full state. The opposite is not
    // detected here: painting the last gap does not set fFull.
    if (fFull && Alpha == 0) fFull = false;
    uint8_t* row = GetScanLine(y);
    for (int32_t x = x1; x <= x2; ++x) detail::putBit(row, x, Alpha != 0);
  } else if (fBitsPerPixel == 8) {
    if (fFull && Alpha != 255) fFull = false;
    std::memset(GetScanLine(y) + x1, static_cast<uint8_t>(Alpha), static_cast<size_t>(x2 - x1 + 1));
  } else {
    return 0;
  }
  return x2 - x1 + 1;
}

// Right and Bottom belong to the rectangle. The rows are clipped here and the columns in FillSpan;
// the box then grows whatever Alpha is, so after clearing it can be larger than the selection.
void TVXMask::SetRectangle(const TRect& Rect, int32_t Alpha) {
  const int32_t top = std::max(Rect.Top, 0);
  const int32_t bottom = std::min(Rect.Bottom, fHeight - 1);
  for (int32_t y = top; y <= bottom; ++y) FillSpan(Alpha, Rect.Left, Rect.Right, y);
  if (fX1 > Rect.Left) fX1 = std::max(0, Rect.Left);
  if (fX2 < Rect.Right) fX2 = std::min(fWidth - 1, Rect.Right);
  if (fY1 > Rect.Top) fY1 = std::max(0, Rect.Top);
  if (fY2 < Rect.Bottom) fY2 = std::min(fHeight - 1, Rect.Bottom);
}

void TVXMask::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Alpha) {
  SetRectangle(TRect{x1, y1, x2, y2}, Alpha);
}

// Midpoint ellipse in integers, filled by horizontal spans mirrored above and below the centre.
// The half axes are truncated, so widths 10 and 11 both give a = 5 and a middle row of 11 pixels.
// The box grows to the clamped extent and does not shrink.
void TVXMask::SetEllipse(int32_t CenterX, int32_t CenterY, int32_t Width, int32_t Height, int32_t Alpha) {
  const int64_t a = Width / 2;
  const int64_t b = Height / 2;
  const auto paint = [&](int64_t x, int64_t y) {
    const auto clampInt = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int32_t left = clampInt(CenterX - x);
    const int32_t right = clampInt(CenterX + x);
    FillSpan(Alpha, left, right, clampInt(CenterY + y));
    // Row 0 is its own mirror image and is painted once.
    if (y != 0) FillSpan(Alpha, left, right, clampInt(CenterY - y));
  };
  const int64_t twoASq = 2 * a * a;
  const int64_t twoBSq = 2 * b * b;
  {
    int64_t x = a;
    int64_t y = 0;
    int64_t xChange = b * b * (1 - 2 * a);
    int64_t yChange = a * a;
    int64_t err = 0;
    int64_t stopX = twoBSq * a;
    int64_t stopY = 0;
    // This arc starts at the side and steps y, dropping x when the error asks for it, until the
    // slope reaches 45 degrees. With a = 4 and b = 2 it paints just row 0, with half width 4.
    while (stopX >= stopY) {
      paint(x, y);
      ++y;
      stopY += twoASq;
      err += yChange;
      yChange += twoASq;
      if (2 * err + xChange > 0) {
        --x;
        stopX -= twoBSq;
        err += xChange;
        xChange += twoBSq;
      }
    }
  }
  {
    int64_t x = 0;
    int64_t y = b;
    int64_t xChange = b * b;
    int64_t yChange = a * a * (1 - 2 * b);
    int64_t err = 0;
    int64_t stopX = 0;
    int64_t stopY = twoASq * b;
    // The second arc starts at the top and steps x for the flat part. In the same example it
    // paints rows 2 and -2 up to half width 2, then rows 1 and -1 with 3. A row is painted again
    // as x grows, which is harmless because the spans nest.
    while (stopX <= stopY) {
      paint(x, y);
      ++x;
      stopX += twoBSq;
      err += xChange;
      xChange += twoBSq;
      if (2 * err + yChange > 0) {
        --y;
        stopY -= twoASq;
        err += yChange;
        yChange += twoASq;
      }
    }
  }
  const auto limit = [](int64_t v, int32_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::max(size - 1, 0)));
  };
  fX1 = std::min(fX1, limit(CenterX - a, fWidth));
  fY1 = std::min(fY1, limit(CenterY - b, fHeight));
  fX2 = std::max(fX2, limit(CenterX + a, fWidth));
  fY2 = std::max(fY2, limit(CenterY + b, fHeight));
}

// Splits the points at entries whose X is kPolygonBreak and fills the parts one by one, so a later
// part overwrites an overlapping earlier one and cuts no hole. The end of the list counts as a
// break. Alphas needs an entry for each part, and an empty part between two breaks still uses up
// an index.
void TVXMask::DrawPolygon(int32_t Alpha, const int32_t* Alphas, const TPoint* SelPoly, int32_t SelPolyCount) {
  if (SelPoly != nullptr && SelPolyCount > 0) {
    int32_t start = 0;
    int32_t part = 0;
    for (int32_t i = 0; i <= SelPolyCount; ++i) {
      if (i < SelPolyCount && SelPoly[i].X != kPolygonBreak) continue;
      if (i > start) FillPolygonPart(Alphas != nullptr ? Alphas[part] : Alpha, SelPoly + start, i - start);
      ++part;
      start = i + 1;
    }
  }
  SyncFull();
}

void TVXMask::DrawPolygon(int32_t Alpha, const TPoint* SelPoly, int32_t SelPolyCount) {
  DrawPolygon(Alpha, nullptr, SelPoly, SelPolyCount);
}

namespace {

// An edge walked downwards from its upper end: x is its column in the current row, ymax the row
// where it is dropped unpainted, and err twice the rounding remainder in units of 1/dy. Horizontal
// edges are left out, so dy is positive.
struct Edge {
  int64_t x;
  int64_t ymax;
  int64_t dx;
  int64_t dy;
  int64_t err;
  int64_t ymin;
};

}  // namespace

void TVXMask::FillPolygonPart(int32_t Alpha, const TPoint* Points, int32_t Count) {
  if (Count <= 0) return;
  // The box grows by the points before anything is painted; a polygon that
  // paints nothing gives the earlier box back, so box and pixels agree.
  const int32_t savedBox[4] = {fX1, fY1, fX2, fY2};
  if (Alpha != 0) {
    for (int32_t i = 0; i < Count; ++i) {
      const TPoint& p = Points[i];
      if (p.X < fX1) fX1 = p.X;
      // Right and bottom ends are exclusive in the fill, hence the - 1: corners at 10 and 20 paint
      // columns 10 to 19.
      if (p.X > fX2) fX2 = p.X - 1;
      if (p.Y < fY1) fY1 = p.Y;
      if (p.Y > fY2) fY2 = p.Y - 1;
    }
    fX1 = std::max(fX1, 0);
    fY1 = std::max(fY1, 0);
    fX2 = std::min(fX2, fWidth - 1);
    fY2 = std::min(fY2, fHeight - 1);
  }

  std::vector<Edge> edges;
  edges.reserve(static_cast<size_t>(Count));
  int64_t ymin = INT64_MAX;
  int64_t ymax = INT64_MIN;
  for (int32_t i = 0; i < Count; ++i) {
    const TPoint& p = Points[i];
    const TPoint& q = Points[(i + 1) % Count];
    ymin = std::min<int64_t>(ymin, p.Y);
    ymax = std::max<int64_t>(ymax, p.Y);
    if (p.Y == q.Y) continue;
    const TPoint& upper = p.Y < q.Y ? p : q;
    const TPoint& lower = p.Y < q.Y ? q : p;
    edges.push_back(Edge{upper.X, lower.Y, int64_t{lower.X} - upper.X, int64_t{lower.Y} - upper.Y, 0, upper.Y});
  }
  // The edges by their upper row, in point order within a row, stand for the
  // per-row edge table.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ymin < r.ymin; });

  int64_t painted = 0;
  std::vector<Edge> active;
  size_t next = 0;
  // Rows below the mask paint nothing, so the scan stops at its bottom.
  const int64_t lastRow = std::min<int64_t>(ymax, int64_t{fHeight} - 1);
  for (int64_t y = ymin; y <= lastRow; ++y) {
    if (active.empty() && next < edges.size() && edges[next].ymin > y) {
      y = edges[next].ymin;
      if (y > lastRow) break;
    }
    // The order matters: finished edges leave, the remaining ones step to this row, new ones join
    // at their exact start, then the row is painted. Dropping at ymax keeps the bottom row free,
    // so Y from 2 to 5 paints rows 2, 3 and 4.
    std::erase_if(active, [y](const Edge& e) { return e.ymax == y; });
    for (Edge& e : active) {
      if (e.dx == 0) continue;
      // Whole columns per row first, then one more once the remainder passes half a column. For dx
      // = 7 and dy = 3 from column 0, the rows lie at 0, 2 and 5, the rounded values of 0, 2.33
      // and 4.67.
      const int64_t q = e.dx / e.dy;
      e.x += q;
      e.err += 2 * e.dx - q * 2 * e.dy;
      if (e.err > e.dy || e.err < -e.dy) {
        if (e.dx > 0) {
          e.x += 1;
          e.err -= 2 * e.dy;
        } else {
          e.x -= 1;
          e.err += 2 * e.dy;
        }
      }
    }
    for (; next < edges.size() && edges[next].ymin == y; ++next) {
      Edge n = edges[next];
      n.err = 0;
      auto pos = active.begin();
      while (pos != active.end() && (pos->x < n.x || (pos->x == n.x && pos->dx * n.dy < pos->dy * n.dx))) ++pos;
      active.insert(pos, n);
    }
    // Rows above the mask still step the edges, so their columns are right when row 0 is reached.
    if (y < 0) continue;
    // Even-odd rule: the inside lies between the first and second edge, the third and fourth, and
    // so on. Two edges at one column give from > to and paint nothing.
    for (size_t i = 0; i + 1 < active.size(); i += 2) {
      const int64_t from = active[i].x;
      const int64_t to = active[i + 1].x - 1;
      if (from > to || to < 0 || from >= fWidth) continue;
      painted += FillSpan(Alpha, static_cast<int32_t>(std::max<int64_t>(from, 0)),
                          static_cast<int32_t>(std::min<int64_t>(to, fWidth - 1)), static_cast<int32_t>(y));
    }
  }
  if (painted == 0) {
    fX1 = savedBox[0];
    fY1 = savedBox[1];
    fX2 = savedBox[2];
    fY2 = savedBox[3];
  }
}

}  // namespace varnexa
