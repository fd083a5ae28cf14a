// Contour tracing on a map of 2-bit cells, chain-code simplification and
// the object rectangles of a page.

#include "processing/contours.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/definitions.h"
#include "foundation/gray_level.h"
#include "processing/image_average.h"
#include "processing/pixel_area_p.h"
#include "processing/trace_map_p.h"

namespace varnexa {

namespace {

constexpr int32_t kInitialChainLength = 512;
// Far beyond any use; keeps the first size estimate in range.
constexpr int32_t kMaxScale = 64;

using detail::cellBackground;
using detail::cellBoundary;
using detail::cellInside;
using detail::cellTraced;
using detail::kMaxTraceCells;
using detail::TraceMap;

constexpr TPoint separator() { return TPoint{kContourSeparator, kContourSeparator}; }

// The largest SCALE up to Requested whose map stays within the cell limit;
// 0 when even SCALE 1 does not.
int32_t fittingScale(int64_t Columns, int64_t Rows, int32_t Requested) {
  for (int32_t s = std::clamp(Requested, 1, kMaxScale); s >= 1; --s)
    if ((Columns * s + 4) * (Rows * s + 4) <= kMaxTraceCells) return s;
  return 0;
}

// Every set mask pixel of the area becomes a Scale x Scale block of inside
// cells, two cells in from the map's edges.
void fillMap(TVXMask& Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Scale, TraceMap& Map) {
  const bool oneBit = Mask.BitsPerPixel() == 1;
  std::vector<uint8_t> cellRow(static_cast<size_t>(Map.rowBytes()));
  for (int32_t y = y1; y <= y2; ++y) {
    const uint8_t* maskRow = Mask.GetScanLine(y);
    std::fill(cellRow.begin(), cellRow.end(), 0);
    bool any = false;
    for (int32_t x = x1; x <= x2; ++x) {
      const bool set = oneBit ? (maskRow[x >> 3] & (0x80 >> (x & 7))) != 0 : maskRow[x] != 0;
      if (!set) continue;
      any = true;
      const int32_t cx = (x - x1) * Scale + 2;
      for (int32_t k = 0; k < Scale; ++k) {
        const int32_t c = cx + k;
        cellRow[static_cast<size_t>(c >> 2)] |= static_cast<uint8_t>(cellInside << ((c & 3) * 2));
      }
    }
    if (!any) continue;
    const int32_t cy = (y - y1) * Scale + 2;
    for (int32_t k = 0; k < Scale; ++k) std::memcpy(Map.row(cy + k), cellRow.data(), cellRow.size());
  }
}

// Every set cell with a background cell above, below, left or right becomes
// a boundary cell, by four linear passes. The flag runs on across lines and
// from the first pass into the second.
void markBoundaries(TraceMap& Map) {
  const int32_t mw = Map.width(), mh = Map.height();
  bool flag = true;
  auto visit = [&](int32_t x, int32_t y, int32_t markX, int32_t markY) {
    if (Map.get(x, y) == cellBackground) {
      if (flag) {
        Map.set(markX, markY, cellBoundary);
        flag = false;
      }
    } else {
      flag = true;
    }
  };
  for (int32_t y = 0; y < mh; ++y)
    for (int32_t x = 1; x < mw; ++x) visit(x, y, x - 1, y);
  for (int32_t y = 0; y < mh; ++y)
    for (int32_t x = mw - 3; x >= 1; --x) visit(x, y, x + 1, y);
  flag = true;
  for (int32_t x = 0; x < mw; ++x)
    for (int32_t y = 1; y < mh; ++y) visit(x, y, x, y - 1);
  flag = true;
  for (int32_t x = 0; x < mw; ++x)
    for (int32_t y = mh - 3; y >= 1; --y) visit(x, y, x, y + 1);
}

// The first boundary cell in row-major order from row FromRow on, columns
// 1 and up; false when none is left.
bool findStart(TraceMap& Map, int32_t FromRow, int32_t& sx, int32_t& sy) {
  const int64_t bytes = Map.rowBytes();
  for (int32_t y = FromRow; y < Map.height(); ++y) {
    const uint8_t* row = Map.row(y);
    for (int64_t b = 0; b < bytes; ++b) {
      uint8_t v = row[b];
      if (b == 0) v &= 0xFC;  // column 0 is never a start
      // A cell of value 2: its high bit set, its low bit clear.
      const uint8_t twos = static_cast<uint8_t>(v & 0xAA & ~((v & 0x55) << 1));
      if (twos == 0) continue;
      for (int32_t k = 0; k < 4; ++k)
        if ((twos >> (k * 2 + 1)) & 1) {
          sx = static_cast<int32_t>(b * 4 + k);
          sy = y;
          return true;
        }
    }
  }
  return false;
}

// The vertices of a simplified chain walked from Start: at its first and
// last symbol and wherever the direction changes, each the position before
// that symbol's step.
void appendVertices(const TVXChainCode& Chain, TPoint Start, std::vector<TPoint>& Out) {
  TPoint pos = Start;
  for (int32_t k = 0; k < Chain.alength; ++k) {
    const char c = Chain.code[k];
    if (k == 0 || k == Chain.alength - 1 || c != Chain.code[k - 1]) Out.push_back(pos);
    int32_t dx = 0, dy = 0;
    detail::chainSymbolStep(c, dx, dy);
    pos.X += dx;
    pos.Y += dy;
  }
}

bool rectsMatch(const TRect& Existing, const TRect& New, bool MergeCommonAreas) {
  if (MergeCommonAreas)
    return Existing.Left <= New.Right && New.Left <= Existing.Right && Existing.Top <= New.Bottom &&
           New.Top <= Existing.Bottom;
  return Existing.Left >= New.Left && Existing.Right <= New.Right && Existing.Top >= New.Top &&
         Existing.Bottom <= New.Bottom;
}

void growTo(TRect& Into, const TRect& Other) {
  Into.Left = std::min(Into.Left, Other.Left);
  Into.Top = std::min(Into.Top, Other.Top);
  Into.Right = std::max(Into.Right, Other.Right);
  Into.Bottom = std::max(Into.Bottom, Other.Bottom);
}

bool inRange(uint8_t v, uint8_t a, uint8_t b) { return v >= a && v <= b; }

// The light pixels of the page as 255, dark ones as 0, one pixel in from
// the edges of a mask filled with 255. With a background range the
// background is what is light: marked the other way round, the objects'
// own pixels would carry the outlines, and the bounds, which are taken
// from outlines running around an object, would come out a pixel inside
// it on every side.
void lightMask(TVXBitmap& Bitmap, bool UseBackground, const TRGB& Begin, const TRGB& End, TVXMask& Mask) {
  const int32_t width = Bitmap.Width(), height = Bitmap.Height();
  const TVXPixelFormat format = Bitmap.PixelFormat();
  const GrayWeights weights = GrayWeights::Current();
  int32_t averageLevel = 0;
  if (format == vx24RGB && !UseBackground) {
    int32_t r = 0, g = 0, b = 0;
    VXCalcImageAverageRGB(&Bitmap, r, g, b);
    averageLevel = weights.Level(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = Mask.GetScanLine(y + 1) + 1;
    if (format == vx1g || format == vx24RGB) {
      const uint8_t* row = detail::rowAt(&Bitmap, y);
      if (row == nullptr) continue;
      if (format == vx1g) {
        for (int32_t x = 0; x < width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
      } else if (UseBackground) {
        for (int32_t x = 0; x < width; ++x, row += 3) {
          const bool background =
              inRange(row[2], Begin.r, End.r) && inRange(row[1], Begin.g, End.g) && inRange(row[0], Begin.b, End.b);
          out[x] = background ? 255 : 0;
        }
      } else {
        for (int32_t x = 0; x < width; ++x, row += 3)
          out[x] = weights.Level(row[2], row[1], row[0]) >= averageLevel ? 255 : 0;
      }
    } else {
      for (int32_t x = 0; x < width; ++x) out[x] = weights.Level(Bitmap.GetPixels(x, y)) >= 200 ? 255 : 0;
    }
  }
}

}  // namespace

// ---- TVXChainCode ------------------------------------------------------------------

TVXChainCode::TVXChainCode(int32_t aSCALE)
    : SCALE(aSCALE), code(new char[kInitialChainLength]), alength(0), length(kInitialChainLength) {
  code[0] = '\0';
}

TVXChainCode::~TVXChainCode() { delete[] code; }

void TVXChainCode::add(char c) {
  if (alength >= length - 1) {
    if (length == std::numeric_limits<int32_t>::max()) throw EVXException("Chain code too long");
    const int32_t grown =
        length > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max() : length * 2;
    char* bigger = new char[static_cast<size_t>(grown)];
    std::memcpy(bigger, code, static_cast<size_t>(alength) + 1);
    delete[] code;
    code = bigger;
    length = grown;
  }
  code[alength++] = c;
  code[alength] = '\0';
}

std::unique_ptr<TVXChainCode> TVXChainCode::postProcess() const {
  auto result = std::make_unique<TVXChainCode>(SCALE);
  auto allEqual = [this](int32_t From, int32_t Count) {
    for (int32_t k = 1; k < Count; ++k)
      if (code[From + k] != code[From]) return false;
    return true;
  };
  int32_t i = 0;
  while (i < alength) {
    const int32_t left = alength - i;
    if (SCALE >= 1 && left >= SCALE && allEqual(i, SCALE)) {
      result->add(code[i]);
      i += SCALE;
    } else if (SCALE >= 2 && left >= SCALE - 1 && allEqual(i, SCALE - 1)) {
      i += SCALE - 1;
    } else {
      result->add(code[i]);
      ++i;
    }
  }
  return result;
}

// ---- tracing -----------------------------------------------------------------------

namespace {

std::vector<TPoint> traceContours(TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t SCALE,
                                  std::vector<std::string>* Codes) {
  std::vector<TPoint> contours;
  contours.push_back(separator());
  if (Mask == nullptr || !Mask->HasBits() || (Mask->BitsPerPixel() != 1 && Mask->BitsPerPixel() != 8))
    return contours;
  // Pixels outside the mask are never set, so cutting the area to it
  // changes no contour.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Mask->Width() - 1);
  y2 = std::min(y2, Mask->Height() - 1);
  if (x1 > x2 || y1 > y2) return contours;
  const int32_t scale = fittingScale(int64_t{x2} - x1 + 1, int64_t{y2} - y1 + 1, SCALE);
  if (scale == 0) return contours;

  TraceMap map((x2 - x1 + 1) * scale + 4, (y2 - y1 + 1) * scale + 4);
  fillMap(*Mask, x1, y1, x2, y2, scale, map);
  markBoundaries(map);

  contours.clear();
  int32_t sx = 0, sy = 0;
  while (findStart(map, sy, sx, sy)) {
    map.set(sx, sy, cellTraced);
    TVXChainCode chain(scale);
    detail::walkTraceBoundary(map, sx, sy, chain);
    const std::unique_ptr<TVXChainCode> simple = chain.postProcess();
    if (Codes != nullptr) Codes->emplace_back(simple->code, static_cast<size_t>(simple->alength));
    contours.push_back(separator());
    appendVertices(*simple, TPoint{(sx - 2) / scale + x1, (sy - 2) / scale + y1}, contours);
  }
  contours.push_back(separator());
  return contours;
}

}  // namespace

std::vector<TPoint> VXTraceContour(TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t SCALE) {
  return traceContours(Mask, x1, y1, x2, y2, SCALE, nullptr);
}

std::vector<TPoint> detail::traceContourCodes(TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                              int32_t SCALE, std::vector<std::string>& Codes) {
  Codes.clear();
  return traceContours(Mask, x1, y1, x2, y2, SCALE, &Codes);
}

// ---- object separation -------------------------------------------------------------

std::vector<TRect> VXSeparateObjects(TVXBitmap* Bitmap, int32_t Quality, bool MergeCommonAreas, bool UseBackground,
                                     const TRGB& BackgroundBegin, const TRGB& BackgroundEnd) {
  std::vector<TRect> rects;
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return rects;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (width > std::numeric_limits<int32_t>::max() - 2 || height > std::numeric_limits<int32_t>::max() - 2)
    return rects;
  if (fittingScale(int64_t{width} + 2, int64_t{height} + 2, Quality) == 0) return rects;

  std::vector<TPoint> contours;
  {
    TVXMask mask;
    mask.AllocateBits(width + 2, height + 2, 8);
    mask.Fill(255);
    lightMask(*Bitmap, UseBackground, BackgroundBegin, BackgroundEnd, mask);
    contours = VXTraceContour(&mask, 0, 0, width + 1, height + 1, Quality);
  }

  const TRect whole{0, 0, width + 1, height + 1};
  size_t i = 0;
  while (i < contours.size()) {
    // contours[i] is a separator; the contour runs to the next one.
    size_t end = i + 1;
    while (end < contours.size() && contours[end].X != kContourSeparator) ++end;
    const size_t count = end - i - 1;
    if (count > 3) {
      TRect box{contours[i + 1].X, contours[i + 1].Y, contours[i + 1].X, contours[i + 1].Y};
      for (size_t k = i + 2; k < end; ++k) growTo(box, TRect{contours[k].X, contours[k].Y, contours[k].X, contours[k].Y});
      if (!(box == whole)) {
        auto match = std::find_if(rects.begin(), rects.end(),
                                  [&](const TRect& r) { return rectsMatch(r, box, MergeCommonAreas); });
        if (match != rects.end())
          growTo(*match, box);
        else
          rects.push_back(box);
      }
    }
    i = end;
  }
  contours.clear();
  contours.shrink_to_fit();

  for (size_t a = 0; a < rects.size(); ++a) {
    bool merged = true;
    while (merged) {
      merged = false;
      for (size_t b = a + 1; b < rects.size(); ++b)
        if (rectsMatch(rects[b], rects[a], MergeCommonAreas)) {
          growTo(rects[a], rects[b]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
          merged = true;
          break;
        }
    }
  }

  std::vector<TRect> result;
  result.reserve(rects.size());
  for (TRect r : rects) {
    if (r.Left >= r.Right - 1 || r.Top >= r.Bottom - 1) continue;
    r.Right -= 2;
    r.Bottom -= 2;
    result.push_back(r);
  }
  return result;
}

}  // namespace varnexa
