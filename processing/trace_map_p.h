#pragma once
// What the outline walkers share: the map of 2-bit cells an area is
// upscaled into, the eight-direction steps in the walk's neighbour order,
// and the walk itself. The contour tracer and the magic wand's outline both
// walk their boundary cells this way. Private to the processing library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/contours.h"

namespace varnexa::detail {

// Cells of a trace map at most: a quarter byte each, so 256 MiB.
inline constexpr int64_t kMaxTraceCells = int64_t{1} << 30;

enum TraceCell : uint8_t { cellBackground = 0, cellInside = 1, cellBoundary = 2, cellTraced = 3 };

// The walk's neighbour order: straight steps first, then the diagonals.
inline constexpr int32_t kTraceStepX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
inline constexpr int32_t kTraceStepY[8] = {0, -1, 0, 1, -1, -1, 1, 1};
inline constexpr char kTraceStepSymbol[8] = {'0', '2', '4', '6', '1', '3', '5', '7'};
inline constexpr int32_t kTraceFirstPreferred = 4;

// The step of a chain symbol ("0" east, "1" north-east, ... "7"
// south-east, y growing downwards); (0, 0) for anything else.
inline void chainSymbolStep(char c, int32_t& dx, int32_t& dy) {
  static constexpr int32_t sx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr int32_t sy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  const int32_t k = c - '0';
  dx = (k >= 0 && k < 8) ? sx[k] : 0;
  dy = (k >= 0 && k < 8) ? sy[k] : 0;
}

// Four 2-bit cells per byte, the cell at column x in byte x div 4 at bit
// (x mod 4) x 2. The caller keeps Width x Height within kMaxTraceCells.
class TraceMap {
public:
  TraceMap(int32_t Width, int32_t Height)
      : fWidth(Width), fHeight(Height), fRowBytes((int64_t{Width} + 3) / 4),
        fCells(static_cast<size_t>(fRowBytes * Height), 0) {}

  int32_t width() const noexcept { return fWidth; }
  int32_t height() const noexcept { return fHeight; }
  int64_t rowBytes() const noexcept { return fRowBytes; }
  uint8_t* row(int32_t y) noexcept { return fCells.data() + fRowBytes * y; }

  uint8_t get(int32_t x, int32_t y) const noexcept {
    return (fCells[static_cast<size_t>(fRowBytes * y + (x >> 2))] >> ((x & 3) * 2)) & 3;
  }
  void set(int32_t x, int32_t y, uint8_t v) noexcept {
    uint8_t& b = fCells[static_cast<size_t>(fRowBytes * y + (x >> 2))];
    const int shift = (x & 3) * 2;
    b = static_cast<uint8_t>((b & ~(3 << shift)) | (v << shift));
  }

private:
  int32_t fWidth;
  int32_t fHeight;
  int64_t fRowBytes;
  std::vector<uint8_t> fCells;
};

// Walks the boundary cells from (sx, sy), which the caller has marked
// traced: a step in the preferred direction when that cell is a boundary
// cell, then a step to the first boundary neighbour in the neighbour order,
// which becomes the preferred direction; each cell stepped on is marked
// traced and its symbol recorded. The walk ends when no neighbour is a
// boundary cell; a last step back to the start is recorded when the start
// is a neighbour. Boundary cells never lie on the map's outermost cells, so
// no step leaves the map.
inline void walkTraceBoundary(TraceMap& Map, int32_t sx, int32_t sy, TVXChainCode& Chain) {
  int32_t x = sx, y = sy;
  int32_t preferred = kTraceFirstPreferred;
  for (;;) {
    if (Map.get(x + kTraceStepX[preferred], y + kTraceStepY[preferred]) == cellBoundary) {
      x += kTraceStepX[preferred];
      y += kTraceStepY[preferred];
      Map.set(x, y, cellTraced);
      Chain.add(kTraceStepSymbol[preferred]);
    }
    int32_t next = -1;
    for (int32_t k = 0; k < 8; ++k)
      if (Map.get(x + kTraceStepX[k], y + kTraceStepY[k]) == cellBoundary) {
        next = k;
        break;
      }
    if (next < 0) break;
    x += kTraceStepX[next];
    y += kTraceStepY[next];
    Map.set(x, y, cellTraced);
    Chain.add(kTraceStepSymbol[next]);
    preferred = next;
  }
  const int32_t dx = sx - x, dy = sy - y;
  if ((dx != 0 || dy != 0) && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1)
    for (int32_t k = 0; k < 8; ++k)
      if (kTraceStepX[k] == dx && kTraceStepY[k] == dy) Chain.add(kTraceStepSymbol[k]);
}

}  // namespace varnexa::detail
