// The pixel set the region effects draw the target through.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "procfront/transition_p.h"

namespace varnexa::detail {

// Keeps a set of frame pixels as one byte each, 0 or 1, row after row, and copies a picture
// through it. Rectangles, ellipses, polygon spans and other masks all pass through apply, which
// clips to the frame before it adds, flips or removes, so figures may reach beyond the frame.
// intersect, empty and reveal work on the bytes directly. A negative size counts as 0 and gives a
// mask without pixels.
Mask::Mask(int32_t Width, int32_t Height)
    : fWidth(std::max(Width, 0)), fHeight(std::max(Height, 0)), fBits(size_t(fWidth) * size_t(fHeight), 0) {}

// Every pixel of (L, T, R, B), limited to the frame, for which In(x, y)
// holds is added, flipped or removed.
template <typename Inside>
void Mask::apply(int32_t L, int32_t T, int32_t R, int32_t B, Mode How, Inside In) {
  const int32_t x0 = std::max(L, 0), x1 = std::min(R, fWidth);
  const int32_t y0 = std::max(T, 0), y1 = std::min(B, fHeight);
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* row = fBits.data() + size_t(y) * size_t(fWidth);
    for (int32_t x = x0; x < x1; ++x) {
      if (!In(x, y)) continue;
      // The bytes must stay exactly 0 or 1: the flip toggles only the lowest bit, and intersect
      // joins two masks with a bitwise and.
      if (How == add)
        row[x] = 1;
      else if (How == flip)
        row[x] ^= 1;
      else
        row[x] = 0;
    }
  }
}

void Mask::area(int32_t L, int32_t T, int32_t R, int32_t B, Mode How,
                const std::function<bool(int32_t, int32_t)>& In) {
  apply(L, T, R, B, How, In);
}

void Mask::rect(int32_t L, int32_t T, int32_t R, int32_t B, Mode How) {
  apply(L, T, R, B, How, [](int32_t, int32_t) { return true; });
}

void Mask::polygon(const std::vector<TPoint>& Points, Mode How) {
  if (Points.size() < 3) return;
  // Row by row: the edges crossing the row's centre line, sorted, give the
  // spans of non-zero winding; a pixel is in when its centre is.
  struct Crossing {
    double x;
    int32_t direction;
  };
  std::vector<Crossing> crossings;
  int32_t top = Points[0].Y, bottom = top;
  for (const TPoint& p : Points) {
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  for (int32_t y = std::max(top, 0); y < int32_t(std::min<int64_t>(int64_t(bottom) + 1, fHeight)); ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i < Points.size(); ++i) {
      const TPoint& a = Points[i];
      const TPoint& c = Points[(i + 1) % Points.size()];
      // A horizontal edge passes neither test, so the division below never has a zero divisor.
      const bool up = a.Y <= cy && c.Y > cy, down = c.Y <= cy && a.Y > cy;
      if (!up && !down) continue;
      // On row 1 (cy = 1.5) the edge from (0, 0) to (10, 4) crosses at x = 3.75.
      const double x = a.X + (cy - a.Y) * (double(c.X) - a.X) / (double(c.Y) - a.Y);
      crossings.push_back({x, up ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int32_t winding = 0;
    // The directions around a closed outline sum to zero, so no span follows the last crossing.
    // Neighbouring spans share a rounded end, so a flip toggles no pixel twice.
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].direction;
      if (winding == 0) continue;
      // Pixels whose centre lies in [from, to).
      const double from = std::clamp(std::ceil(crossings[k].x - 0.5), -1.0, double(fWidth));
      // Crossings at 3.75 and 7.5 give 4 and 7, hence pixels 4 to 6. Clamping comes before the
      // conversion to int32_t, which a far-off crossing could overflow.
      const double to = std::clamp(std::ceil(crossings[k + 1].x - 0.5), -1.0, double(fWidth));
      if (to > from) rect(int32_t(from), y, int32_t(to), y + 1, How);
    }
  }
}

bool inEllipse(int32_t x, int32_t y, int32_t L, int32_t T, int32_t R, int32_t B) {
  if (R <= L || B <= T) return false;
  const double rx = (double(R) - L) / 2, ry = (double(B) - T) / 2;
  // In a 4 x 4 box pixel (0, 0) gives 0.5625 + 0.5625 = 1.125 and stays out; (1, 0) gives 0.625
  // and is in.
  const double dx = (x + 0.5 - L - rx) / rx, dy = (y + 0.5 - T - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

void Mask::ellipse(int32_t L, int32_t T, int32_t R, int32_t B, Mode How) {
  apply(L, T, R, B, How, [&](int32_t x, int32_t y) { return inEllipse(x, y, L, T, R, B); });
}

void Mask::combine(const Mask& Other, Mode How, int32_t DX, int32_t DY) {
  const int64_t right = int64_t(DX) + Other.fWidth, bottom = int64_t(DY) + Other.fHeight;
  if (right <= 0 || bottom <= 0 || DX >= fWidth || DY >= fHeight) return;
  // The box passed on never exceeds Other's own, which matters because at() checks no bounds.
  apply(DX, DY, int32_t(std::min<int64_t>(right, fWidth)), int32_t(std::min<int64_t>(bottom, fHeight)), How,
        [&](int32_t x, int32_t y) { return Other.at(x - DX, y - DY); });
}

void Mask::intersect(const Mask& Other) {
  // Masks of different size leave this one unchanged.
  if (Other.fWidth != fWidth || Other.fHeight != fHeight) return;
  for (size_t i = 0; i < fBits.size(); ++i) fBits[i] &= Other.fBits[i];
}

bool Mask::empty() const { return std::none_of(fBits.begin(), fBits.end(), [](uint8_t b) { return b != 0; }); }

void Mask::reveal(TBitmap& Frame, TBitmap& Picture) const {
  const int32_t w = std::min({fWidth, Frame.Width(), Picture.Width()});
  const int32_t h = std::min({fHeight, Frame.Height(), Picture.Height()});
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = pixelRow(Frame, y);
    const uint8_t* in = pixelRow(Picture, y);
    // Rows are fWidth apart even where a smaller picture narrows w.
    const uint8_t* bits = fBits.data() + size_t(y) * size_t(fWidth);
    for (int32_t x = 0; x < w; ++x)
      if (bits[x] != 0) std::memcpy(out + size_t(x) * 3, in + size_t(x) * 3, 3);
  }
}

}  // namespace varnexa::detail
