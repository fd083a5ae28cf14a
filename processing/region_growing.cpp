// Region growing by colour likeness: the segment-stack scanline fill, the
// outline of the grown region walked on its magnified map, and the global
// selection of like colours.

#include "processing/region_growing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/pixel_records.h"
#include "foundation/text_conversions.h"
#include "processing/image_statistics.h"
#include "processing/pixel_area_p.h"
#include "processing/trace_map_p.h"

namespace varnexa {

namespace {

// Cells per pixel on each side of the outline map, and the empty cells
// around the magnified region.
constexpr int32_t kWandCellsPerPixel = 4;
constexpr int32_t kWandMapMargin = 2;

bool seedInsideBitmap(TVXBitmap* Bitmap, int32_t x, int32_t y) {
  return Bitmap != nullptr && !Bitmap->IsEmpty() && x >= 0 && y >= 0 && x < Bitmap->Width() &&
         y < Bitmap->Height();
}

// The colour the region is compared with: the seed's own, or the average of
// the circle of diameter 2h + 1 around it (h = WindowSize div 2), cut to the
// image.
TRGB regionReferenceColour(TVXBitmap& Bitmap, int32_t x, int32_t y, int32_t WindowSize) {
  if (WindowSize < 2) return Bitmap.GetPixels(x, y);
  // A window larger than any image keeps its corners within 32 bits.
  const int32_t h = std::min(WindowSize / 2, std::numeric_limits<int32_t>::max() - 1 - std::max(x, y));
  TRGB colour = Bitmap.GetPixels(x, y);
  int32_t hueRange = 0;
  VXCalcRectAverageColor(&Bitmap, nullptr, x - h, y - h, x + h + 1, y + h + 1, hueRange,
                         std::numeric_limits<int32_t>::max(), true, colour);
  return colour;
}

// The likeness test, one table per channel built from the one tolerance
// rule, and the pixels of one row at a time: the bytes of a stored
// vx24RGB, vx32RGB, vx8g or vx1g row directly, anything else through the
// RGB accessor.
class RegionColourTest {
public:
  RegionColourTest(TVXBitmap& Bitmap, const TRGB& Reference, int32_t Tolerance) : fBitmap(Bitmap) {
    // A virtual bitmap renders pixel by pixel: its rows are not read whole.
    const TVXPixelFormat format = Bitmap.IsVirtual() ? vxnull : Bitmap.PixelFormat();
    fStep = format == vx24RGB ? 3 : (format == vx32RGB ? 4 : 0);
    fGray = format == vx8g;
    fBits = format == vx1g;
    const uint32_t ref = packColour(Reference.r, Reference.g, Reference.b);
    for (int32_t v = 0; v < 256; ++v) {
      const auto b = static_cast<uint8_t>(v);
      fRed[v] = VXIsColorWithinTolerance(Tolerance, packColour(b, Reference.g, Reference.b), ref);
      fGreen[v] = VXIsColorWithinTolerance(Tolerance, packColour(Reference.r, b, Reference.b), ref);
      fBlue[v] = VXIsColorWithinTolerance(Tolerance, packColour(Reference.r, Reference.g, b), ref);
    }
  }

  void selectRow(int32_t y) {
    fY = y;
    fRow = direct() ? detail::rowAt(&fBitmap, y) : nullptr;
  }

  // Pixel x of the selected row; a row that cannot be read matches nothing.
  bool like(int32_t x) const {
    if (!direct()) {
      const TRGB c = fBitmap.GetPixels(x, fY);
      return fRed[c.r] && fGreen[c.g] && fBlue[c.b];
    }
    if (fRow == nullptr) return false;
    if (fStep != 0) {
      const uint8_t* p = fRow + int64_t{x} * fStep;
      return fBlue[p[0]] && fGreen[p[1]] && fRed[p[2]];
    }
    const uint8_t v = fGray ? fRow[x] : ((fRow[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0);
    return fRed[v] && fGreen[v] && fBlue[v];
  }

private:
  static uint32_t packColour(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
  }
  bool direct() const noexcept { return fStep != 0 || fGray || fBits; }

  TVXBitmap& fBitmap;
  int32_t fStep = 0;
  bool fGray = false;
  bool fBits = false;
  int32_t fY = 0;
  const uint8_t* fRow = nullptr;
  std::array<bool, 256> fRed{};
  std::array<bool, 256> fGreen{};
  std::array<bool, 256> fBlue{};
};

// One mark bit per pixel, rows of (width div 8) + 1 bytes, the most
// significant bit first.
class RegionMarks {
public:
  RegionMarks(int32_t Width, int32_t Height)
      : fRowBytes(int64_t{Width} / 8 + 1), fBits(static_cast<size_t>(fRowBytes * Height), 0) {}

  bool marked(int32_t x, int32_t y) const noexcept {
    return (fBits[static_cast<size_t>(fRowBytes * y + (x >> 3))] & (0x80 >> (x & 7))) != 0;
  }
  void mark(int32_t x, int32_t y) noexcept {
    fBits[static_cast<size_t>(fRowBytes * y + (x >> 3))] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  const uint8_t* row(int32_t y) const noexcept { return fBits.data() + fRowBytes * y; }

private:
  int64_t fRowBytes;
  std::vector<uint8_t> fBits;
};

// The grown region: its marks and its inclusive bounding box.
struct GrownRegion {
  std::unique_ptr<RegionMarks> marks;
  int32_t minX = std::numeric_limits<int32_t>::max();
  int32_t minY = std::numeric_limits<int32_t>::max();
  int32_t maxX = -1;
  int32_t maxY = -1;

  bool empty() const noexcept { return maxX < 0; }
};

// A row segment waiting on the stack: row y + dy is to be worked on, next to
// the run left..right of row y.
struct FillSegment {
  int32_t y;
  int32_t left;
  int32_t right;
  int32_t dy;
};

// The segment stack: room for 2 x width segments at first, and at least as
// much again whenever it is full, so a deep stack is not copied over and
// over.
class FillSegmentStack {
public:
  explicit FillSegmentStack(int32_t Width) : fChunk(std::max<size_t>(2 * static_cast<size_t>(Width), 16)) {
    fSegments.reserve(fChunk);
  }
  void push(int32_t y, int32_t left, int32_t right, int32_t dy) {
    if (fSegments.size() == fSegments.capacity())
      fSegments.reserve(fSegments.size() + std::max(fChunk, fSegments.size()));
    fSegments.push_back(FillSegment{y, left, right, dy});
  }
  bool pop(FillSegment& Segment) {
    if (fSegments.empty()) return false;
    Segment = fSegments.back();
    fSegments.pop_back();
    return true;
  }

private:
  size_t fChunk;
  std::vector<FillSegment> fSegments;
};

// The segment-stack seed fill from (x, y), which lies inside the bitmap.
GrownRegion growLikeRegion(TVXBitmap& Bitmap, int32_t x, int32_t y, int32_t Tolerance, int32_t WindowSize) {
  const int32_t width = Bitmap.Width(), height = Bitmap.Height();
  RegionColourTest test(Bitmap, regionReferenceColour(Bitmap, x, y, WindowSize), Tolerance);
  GrownRegion region;
  region.marks = std::make_unique<RegionMarks>(width, height);
  RegionMarks& marks = *region.marks;
  int32_t rowMin = 0, rowMax = -1;
  auto inside = [&](int32_t px, int32_t py) { return !marks.marked(px, py) && test.like(px); };
  auto markRun = [&](int32_t px, int32_t py) {
    marks.mark(px, py);
    rowMin = std::min(rowMin, px);
    rowMax = std::max(rowMax, px);
  };

  FillSegmentStack stack(width);
  stack.push(y, x, x, 1);
  stack.push(y + 1, x, x, -1);
  FillSegment s{};
  while (stack.pop(s)) {
    const int64_t row64 = int64_t{s.y} + s.dy;
    if (row64 < 0 || row64 >= height) continue;
    const auto row = static_cast<int32_t>(row64);
    test.selectRow(row);
    rowMin = std::numeric_limits<int32_t>::max();
    rowMax = -1;
    int32_t px = s.left;
    while (px >= 0 && inside(px, row)) {
      markRun(px, row);
      --px;
    }
    int32_t l = px + 1;
    bool skipping = px >= s.left;  // nothing marked at the segment's left end
    if (!skipping) {
      if (l < s.left) stack.push(row, l, s.left - 1, -s.dy);
      px = s.left + 1;
    }
    do {
      if (!skipping) {
        while (px < width && inside(px, row)) {
          markRun(px, row);
          ++px;
        }
        stack.push(row, l, px - 1, s.dy);
        if (px > s.right + 1) stack.push(row, s.right + 1, px - 1, -s.dy);
      }
      skipping = false;
      for (++px; px <= s.right && !inside(px, row); ++px) {
      }
      l = px;
    } while (px <= s.right);
    if (rowMax >= 0) {
      region.minX = std::min(region.minX, rowMin);
      region.maxX = std::max(region.maxX, rowMax);
      region.minY = std::min(region.minY, row);
      region.maxY = std::max(region.maxY, row);
    }
  }
  return region;
}

// Fills the magnified map: every pixel of the region's plane (the marks in
// the bounding box, with MaxFilter widened to each marked pixel's 3 x 3
// block within the box) becomes a block of 4 x 4 inside cells, two cells in
// from the map's edges.
void fillWandMap(const GrownRegion& Region, bool MaxFilter, detail::TraceMap& Map) {
  const int32_t bw = Region.maxX - Region.minX + 1;
  std::vector<uint8_t> plane(static_cast<size_t>(bw));
  std::vector<uint8_t> cellRow(static_cast<size_t>(Map.rowBytes()));
  for (int32_t ly = 0; ly < Region.maxY - Region.minY + 1; ++ly) {
    std::fill(plane.begin(), plane.end(), 0);
    const int32_t y = Region.minY + ly;
    const int32_t fromY = MaxFilter ? std::max(y - 1, Region.minY) : y;
    const int32_t toY = MaxFilter ? std::min(y + 1, Region.maxY) : y;
    bool any = false;
    for (int32_t sy = fromY; sy <= toY; ++sy)
      for (int32_t lx = 0; lx < bw; ++lx) {
        if (!Region.marks->marked(Region.minX + lx, sy)) continue;
        any = true;
        if (!MaxFilter) {
          plane[static_cast<size_t>(lx)] = 1;
          continue;
        }
        for (int32_t k = std::max(lx - 1, 0); k <= std::min(lx + 1, bw - 1); ++k) plane[static_cast<size_t>(k)] = 1;
      }
    if (!any) continue;
    std::fill(cellRow.begin(), cellRow.end(), 0);
    for (int32_t lx = 0; lx < bw; ++lx) {
      if (plane[static_cast<size_t>(lx)] == 0) continue;
      const int32_t cx = lx * kWandCellsPerPixel + kWandMapMargin;
      for (int32_t k = 0; k < kWandCellsPerPixel; ++k) {
        const int32_t c = cx + k;
        cellRow[static_cast<size_t>(c >> 2)] |= static_cast<uint8_t>(detail::cellInside << ((c & 3) * 2));
      }
    }
    const int32_t cy = ly * kWandCellsPerPixel + kWandMapMargin;
    for (int32_t k = 0; k < kWandCellsPerPixel; ++k)
      std::copy(cellRow.begin(), cellRow.end(), Map.row(cy + k));
  }
}

// The background cells next to the region on its left, right, top or
// bottom become outline cells, by four passes with one flag (the previous
// cell was inside). The map's empty margins clear the flag at every line
// end, so it need not be reset.
void markWandOutline(detail::TraceMap& Map) {
  const int32_t mw = Map.width(), mh = Map.height();
  bool previousInside = false;
  auto visit = [&](int32_t x, int32_t y, int32_t markX, int32_t markY) {
    const bool isInside = Map.get(x, y) == detail::cellInside;
    if (isInside && !previousInside) Map.set(markX, markY, detail::cellBoundary);
    previousInside = isInside;
  };
  for (int32_t y = 0; y < mh; ++y)
    for (int32_t x = 1; x < mw; ++x) visit(x, y, x - 1, y);
  for (int32_t y = 0; y < mh; ++y)
    for (int32_t x = mw - 2; x >= 0; --x) visit(x, y, x + 1, y);
  for (int32_t x = 0; x < mw; ++x)
    for (int32_t y = 1; y < mh; ++y) visit(x, y, x, y - 1);
  for (int32_t x = 0; x < mw; ++x)
    for (int32_t y = mh - 2; y >= 0; --y) visit(x, y, x, y + 1);
}

// The outline cell nearest to the smallest column and the smallest row that
// hold outline cells, the first in row-major order on ties; false when there
// is none.
bool findWandStart(const detail::TraceMap& Map, int32_t& sx, int32_t& sy) {
  int32_t mx = std::numeric_limits<int32_t>::max(), my = std::numeric_limits<int32_t>::max();
  for (int32_t y = 0; y < Map.height(); ++y)
    for (int32_t x = 1; x < Map.width(); ++x)
      if (Map.get(x, y) == detail::cellBoundary) {
        mx = std::min(mx, x);
        my = std::min(my, y);
      }
  if (mx == std::numeric_limits<int32_t>::max()) return false;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (int32_t y = 0; y < Map.height(); ++y)
    for (int32_t x = 1; x < Map.width(); ++x) {
      if (Map.get(x, y) != detail::cellBoundary) continue;
      const int64_t dx = x - mx, dy = y - my;
      const int64_t d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        sx = x;
        sy = y;
      }
    }
  return true;
}

int32_t floorQuarter(int64_t v) {
  return static_cast<int32_t>(v >= 0 ? v / kWandCellsPerPixel : -((-v + kWandCellsPerPixel - 1) / kWandCellsPerPixel));
}

// The polygon of the walked outline: the cell before the start (one cell up
// and left, which puts the vertex on the pixel edge), then the position
// before every step whose direction differs from the step before it, in
// quarter pixels of the bitmap brought back to pixels.
void wandVertices(const TVXChainCode& Chain, int32_t sx, int32_t sy, const GrownRegion& Region,
                  std::vector<TPoint>& Polygon) {
  const int64_t originX = int64_t{Region.minX} * kWandCellsPerPixel - 1;
  const int64_t originY = int64_t{Region.minY} * kWandCellsPerPixel - 1;
  int64_t px = originX + sx, py = originY + sy;
  Polygon.push_back(TPoint{floorQuarter(px), floorQuarter(py)});
  for (int32_t k = 0; k < Chain.alength; ++k) {
    if (k > 0 && Chain.code[k] != Chain.code[k - 1]) Polygon.push_back(TPoint{floorQuarter(px), floorQuarter(py)});
    int32_t dx = 0, dy = 0;
    detail::chainSymbolStep(Chain.code[k], dx, dy);
    px += dx;
    py += dy;
  }
}

}  // namespace

void VXMagicWandRegion(TVXBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance,
                       int32_t WindowSize, std::vector<TPoint>& Polygon) {
  Polygon.clear();
  if (!seedInsideBitmap(Bitmap, x, y)) return;
  GrownRegion region = growLikeRegion(*Bitmap, x, y, Tolerance, WindowSize);
  if (region.empty()) return;
  const int64_t mapWidth = (int64_t{region.maxX} - region.minX + 1) * kWandCellsPerPixel + 2 * kWandMapMargin;
  const int64_t mapHeight = (int64_t{region.maxY} - region.minY + 1) * kWandCellsPerPixel + 2 * kWandMapMargin;
  if (mapWidth * mapHeight > detail::kMaxTraceCells) return;

  detail::TraceMap map(static_cast<int32_t>(mapWidth), static_cast<int32_t>(mapHeight));
  fillWandMap(region, MaxFilter, map);
  region.marks.reset();
  markWandOutline(map);
  int32_t sx = 0, sy = 0;
  if (!findWandStart(map, sx, sy)) return;
  map.set(sx, sy, detail::cellTraced);
  TVXChainCode chain(1);
  detail::walkTraceBoundary(map, sx, sy, chain);
  wandVertices(chain, sx, sy, region, Polygon);
}

void VXFloodFillMask(TVXBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance, TVXMask* Mask,
                     int32_t Value, int32_t WindowSize) {
  if (Mask == nullptr || !seedInsideBitmap(Bitmap, x, y)) return;
  const GrownRegion region = growLikeRegion(*Bitmap, x, y, Tolerance, WindowSize);
  if (region.empty()) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  for (int32_t py = region.minY; py <= region.maxY; ++py) {
    const uint8_t* marks = region.marks->row(py);
    for (int32_t px = region.minX; px <= region.maxX; ++px) {
      if ((px & 7) == 0 && marks[px >> 3] == 0) {
        px += 7;  // a whole byte of unmarked pixels
        continue;
      }
      if ((marks[px >> 3] & (0x80 >> (px & 7))) == 0) continue;
      if (!MaxFilter) {
        Mask->SetPixel(px, py, Value);
        continue;
      }
      for (int32_t by = std::max(py - 1, 0); by <= std::min(py + 1, height - 1); ++by)
        for (int32_t bx = std::max(px - 1, 0); bx <= std::min(px + 1, width - 1); ++bx) Mask->SetPixel(bx, by, Value);
    }
  }
}

void VXSelectSimilarColors(TVXBitmap* Bitmap, int32_t x, int32_t y, int32_t Tolerance, TVXMask* Mask, int32_t Value,
                           int32_t WindowSize) {
  if (Mask == nullptr || !seedInsideBitmap(Bitmap, x, y)) return;
  RegionColourTest test(*Bitmap, regionReferenceColour(*Bitmap, x, y, WindowSize), Tolerance);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  for (int32_t py = 0; py < height; ++py) {
    test.selectRow(py);
    for (int32_t px = 0; px < width; ++px)
      if (test.like(px)) Mask->SetPixel(px, py, Value);
  }
}

}  // namespace varnexa
