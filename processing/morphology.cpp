// Square-window maximum and minimum with opening and closing, and the two
// clean-ups of black-and-white images. The median family and the Wallis
// filter are in morphology_median.cpp.

#include "processing/morphology.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/gray_level.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// ---- maximum and minimum ----------------------------------------------------------------

// A rectangle's pixels as planes of its own: the grey level that chooses,
// and the pixel (three bytes, or one byte 0/255 for a one-bit image) that
// is written.
struct MinMaxPlanes {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes = 0;  // per pixel of pix
  std::vector<uint8_t> lum;
  std::vector<uint8_t> pix;

  void allocate(int32_t Width, int32_t Height, int32_t Bytes) {
    width = Width;
    height = Height;
    bytes = Bytes;
    lum.resize(size_t(int64_t(Width) * Height));
    pix.resize(size_t(int64_t(Width) * Height * Bytes));
  }
  const uint8_t* lumRow(int32_t y) const { return lum.data() + int64_t(y) * width; }
  const uint8_t* pixRow(int32_t y) const { return pix.data() + int64_t(y) * width * bytes; }
};

bool bitAt(const uint8_t* Row, int32_t x) { return (Row[x >> 3] & (0x80u >> (x & 7))) != 0; }
void setBit(uint8_t* Row, int32_t x, bool Value) {
  const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
  Row[x >> 3] = Value ? static_cast<uint8_t>(Row[x >> 3] | mask) : static_cast<uint8_t>(Row[x >> 3] & ~mask);
}

void readPlanes(TVXBitmap* Bitmap, const detail::PixelArea& Area, bool OneBit, MinMaxPlanes& P) {
  const GrayWeights weights = GrayWeights::Current();
  P.allocate(Area.columns(), Area.rows(), OneBit ? 1 : 3);
  for (int32_t y = 0; y < P.height; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, Area.y1 + y);
    uint8_t* lum = P.lum.data() + int64_t(y) * P.width;
    uint8_t* pix = P.pix.data() + int64_t(y) * P.width * P.bytes;
    if (row == nullptr) continue;
    if (OneBit) {
      for (int32_t x = 0; x < P.width; ++x) lum[x] = pix[x] = bitAt(row, Area.x1 + x) ? 255 : 0;
      continue;
    }
    std::memcpy(pix, row + int64_t(Area.x1) * 3, size_t(P.width) * 3);
    for (int32_t x = 0; x < P.width; ++x) {
      const uint8_t* p = pix + int64_t(x) * 3;
      lum[x] = weights.Byte(TRGB{p[0], p[1], p[2]});
    }
  }
}

// The extreme of In over [x - N, x + N] cut to the row, for every x, by the
// van Herk / Gil-Werman scheme: three comparisons per value whatever N.
// Keys that tie on the grey level are told apart by their low bits, which
// the caller sets so that the earlier pixel wins.
template <bool IsMax>
class SlidingExtreme {
public:
  void run(const uint32_t* In, uint32_t* Out, int32_t Count, int32_t N) {
    const uint32_t identity = IsMax ? 0u : 0xFFFFFFFFu;
    const int64_t k = 2 * int64_t(N) + 1;
    const int64_t padded = Count + 2 * int64_t(N);
    const int64_t total = (padded + k - 1) / k * k;
    fPrefix.assign(size_t(total), identity);
    fSuffix.assign(size_t(total), identity);
    std::copy(In, In + Count, fPrefix.begin() + N);
    std::copy(In, In + Count, fSuffix.begin() + N);
    for (int64_t start = 0; start < total; start += k) {
      for (int64_t i = start + 1; i < start + k; ++i) fPrefix[size_t(i)] = pick(fPrefix[size_t(i - 1)], fPrefix[size_t(i)]);
      for (int64_t i = start + k - 2; i >= start; --i) fSuffix[size_t(i)] = pick(fSuffix[size_t(i + 1)], fSuffix[size_t(i)]);
    }
    for (int64_t x = 0; x < Count; ++x) Out[x] = pick(fSuffix[size_t(x)], fPrefix[size_t(x + k - 1)]);
  }

  static uint32_t pick(uint32_t a, uint32_t b) noexcept {
    if constexpr (IsMax)
      return a > b ? a : b;
    else
      return a < b ? a : b;
  }

private:
  std::vector<uint32_t> fPrefix;
  std::vector<uint32_t> fSuffix;
};

// One maximum or minimum pass from Src; every output row goes to Emit(y,
// winner columns, winner rows) with -1 for "the centre stays".
//
// The window's winner is the first pixel in row order holding the extreme
// grey level, so it lies in the topmost row that holds it, at that row's
// leftmost such column: the rows' leftmost extremes come from a sliding
// pass along each row (the column in the key's low bits, inverted for the
// maximum so that the smaller column wins), the topmost row from a pass
// down the window's rows.
// Progress of the passes: Trunc((row + pass x rows) x PerRow) after every row.
struct PassProgress {
  const TVXProgressEvent& onProgress;
  TObject* sender;
  double perRow;
  void row(int32_t Done, int32_t Pass, int32_t Rows) const {
    if (onProgress) onProgress(sender, int32_t((double(Done) + double(Pass) * Rows) * perRow));
  }
};

template <bool IsMax, typename EmitFn>
void minMaxPass(const MinMaxPlanes& Src, int32_t N, EmitFn&& Emit, const PassProgress& Progress, int32_t Pass) {
  const int32_t w = Src.width;
  const int32_t h = Src.height;
  constexpr uint32_t kLow = 0xFFFFFF;
  const int32_t ringRows = int32_t(std::min<int64_t>(2 * int64_t(N) + 1, h));
  std::vector<uint32_t> ring(static_cast<size_t>(int64_t(ringRows) * w));
  std::vector<uint32_t> keys(static_cast<size_t>(w));
  std::vector<uint32_t> best(static_cast<size_t>(w));
  std::vector<int32_t> winCol(static_cast<size_t>(w));
  std::vector<int32_t> winRow(static_cast<size_t>(w));
  SlidingExtreme<IsMax> slider;
  auto slot = [&](int32_t r) { return ring.data() + int64_t(r % ringRows) * w; };
  auto rowKeys = [&](int32_t r) {
    const uint8_t* lum = Src.lumRow(r);
    for (int32_t x = 0; x < w; ++x)
      keys[size_t(x)] = (uint32_t(lum[x]) << 24) | (IsMax ? kLow - uint32_t(x) : uint32_t(x));
    slider.run(keys.data(), slot(r), w, N);
  };
  int32_t loaded = 0;  // rows whose row extremes are in the ring
  for (int32_t y = 0; y < h; ++y) {
    const int32_t top = std::max(0, y - N);
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + N, h - 1));
    while (loaded <= bottom) rowKeys(loaded++);
    // Down the rows: the grey level, then the smaller row, decides.
    std::fill(best.begin(), best.end(), IsMax ? 0u : 0xFFFFFFFFu);
    for (int32_t r = top; r <= bottom; ++r) {
      const uint32_t* k = slot(r);
      const uint32_t rowBits = IsMax ? kLow - uint32_t(r) : uint32_t(r);
      for (int32_t x = 0; x < w; ++x)
        best[size_t(x)] = SlidingExtreme<IsMax>::pick(best[size_t(x)], (k[x] & 0xFF000000u) | rowBits);
    }
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t b = best[size_t(x)];
      const uint32_t level = b >> 24;
      if (level == (IsMax ? 0u : 255u)) {
        winCol[size_t(x)] = -1;
        continue;
      }
      const int32_t r = int32_t(IsMax ? kLow - (b & kLow) : (b & kLow));
      const uint32_t colBits = slot(r)[x] & kLow;
      winRow[size_t(x)] = r;
      winCol[size_t(x)] = int32_t(IsMax ? kLow - colBits : colBits);
    }
    Emit(y, winCol.data(), winRow.data());
    Progress.row(y + 1, Pass, h);
  }
}

template <bool IsMax>
void minMaxToPlanes(const MinMaxPlanes& Src, MinMaxPlanes& Dst, int32_t N, const PassProgress& Progress) {
  Dst.allocate(Src.width, Src.height, Src.bytes);
  const int32_t bytes = Src.bytes;
  minMaxPass<IsMax>(
      Src, N,
      [&](int32_t y, const int32_t* cols, const int32_t* rows) {
        uint8_t* lum = Dst.lum.data() + int64_t(y) * Dst.width;
        uint8_t* pix = Dst.pix.data() + int64_t(y) * Dst.width * bytes;
        for (int32_t x = 0; x < Src.width; ++x) {
          const int32_t c = cols[x] < 0 ? x : cols[x];
          const int32_t r = cols[x] < 0 ? y : rows[x];
          lum[x] = Src.lumRow(r)[c];
          std::memcpy(pix + int64_t(x) * bytes, Src.pixRow(r) + int64_t(c) * bytes, size_t(bytes));
        }
      },
      Progress, 0);
}

// The pass's result straight into the rectangle of Bitmap, which Src
// (a copy) no longer needs.
template <bool IsMax>
void minMaxToBitmap(const MinMaxPlanes& Src, TVXBitmap* Bitmap, int32_t N, bool OneBit, const PassProgress& Progress,
                    const detail::PixelArea& Area, int32_t Pass) {
  minMaxPass<IsMax>(
      Src, N,
      [&](int32_t y, const int32_t* cols, const int32_t* rows) {
        uint8_t* row = detail::rowAt(Bitmap, Area.y1 + y);
        if (row == nullptr) return;
        for (int32_t x = 0; x < Src.width; ++x) {
          const uint8_t* from = cols[x] < 0 ? Src.pixRow(y) + int64_t(x) * Src.bytes
                                            : Src.pixRow(rows[x]) + int64_t(cols[x]) * Src.bytes;
          if (OneBit)
            setBit(row, Area.x1 + x, *from != 0);
          else
            std::memcpy(row + int64_t(Area.x1 + x) * 3, from, 3);
        }
      },
      Progress, Pass);
}

// ---- isolated pixels ------------------------------------------------------------------------

// A one-bit image held as packed rows, with a second bit plane of the
// pixels already given to a spot.
struct BitImage {
  int32_t width = 0;
  int32_t height = 0;
  int64_t stride = 0;
  std::vector<uint8_t> bits;
  std::vector<uint8_t> seen;
  std::vector<uint8_t> dirty;  // rows a flip changed

  bool value(int32_t x, int32_t y) const { return bitAt(bits.data() + y * stride, x); }
  bool visited(int32_t x, int32_t y) const { return bitAt(seen.data() + y * stride, x); }
  void visit(int32_t x, int32_t y) { setBit(seen.data() + y * stride, x, true); }
  void flip(int32_t x, int32_t y) {
    bits[size_t(y * stride + (x >> 3))] ^= static_cast<uint8_t>(0x80u >> (x & 7));
    dirty[size_t(y)] = 1;
  }
};

struct Span {
  int32_t y, left, right;
};

// Takes the whole spot of value Noise that holds (x, y) and flips it when it
// has at most Limit pixels. Runs of the spot are found row by row from a
// list of pending row ranges, so the work stays linear and needs no
// recursion; only the first Limit + 1 pixels' runs are kept for the flip.
void takeSpot(BitImage& Img, int32_t x, int32_t y, bool Noise, int64_t Limit, bool Diagonals,
              std::vector<Span>& Pending, std::vector<Span>& Kept) {
  Pending.clear();
  Kept.clear();
  int64_t count = 0;
  const int32_t reach = Diagonals ? 1 : 0;
  Pending.push_back({y, x, x});
  auto open = [&](int32_t cx, int32_t cy) { return Img.value(cx, cy) == Noise && !Img.visited(cx, cy); };
  while (!Pending.empty()) {
    const Span s = Pending.back();
    Pending.pop_back();
    int32_t cx = s.left;
    while (cx <= s.right) {
      if (!open(cx, s.y)) {
        ++cx;
        continue;
      }
      int32_t l = cx;
      while (l > 0 && open(l - 1, s.y)) --l;
      int32_t r = cx;
      while (r + 1 < Img.width && open(r + 1, s.y)) ++r;
      for (int32_t i = l; i <= r; ++i) Img.visit(i, s.y);
      if (count <= Limit) Kept.push_back({s.y, l, r});
      count += r - l + 1;
      const int32_t from = std::max(0, l - reach);
      const int32_t to = std::min(Img.width - 1, r + reach);
      if (s.y > 0) Pending.push_back({s.y - 1, from, to});
      if (s.y + 1 < Img.height) Pending.push_back({s.y + 1, from, to});
      cx = r + 1;
    }
  }
  if (count > Limit) return;
  for (const Span& k : Kept)
    for (int32_t i = k.left; i <= k.right; ++i) Img.flip(i, k.y);
}

// ---- k-fill ----------------------------------------------------------------------------------

constexpr int32_t kMaxKFillWindow = 6;
constexpr int32_t kMaxKFillIterations = 250;

// Decision tables of one window size: indexed by the ring pattern (bit i
// for ring pixel i, clockwise from the top-left corner), whether the core
// turns ON (toOn) or OFF (toOff).
struct KFillTables {
  std::vector<uint8_t> toOn;
  std::vector<uint8_t> toOff;
};

KFillTables buildTables(int32_t s, bool Connectivity, bool AllNeighbours) {
  const int32_t ringLen = 4 * (s - 1);
  const int32_t m = 3 * s - 4;
  const uint32_t entries = 1u << ringLen;
  KFillTables t;
  t.toOn.resize(entries);
  t.toOff.resize(entries);
  std::array<bool, 4 * (kMaxKFillWindow - 1)> isCorner{};
  for (int32_t i = 0; i < 4; ++i) isCorner[size_t(i * (s - 1))] = true;
  for (uint32_t p = 0; p < entries; ++p) {
    auto on = [&](int32_t i) { return ((p >> ((i + ringLen) % ringLen)) & 1u) != 0; };
    int32_t nOn = 0, corners = 0, groups = 0, sideOn = 0, sideCount = 0, isolatedCorners = 0;
    for (int32_t i = 0; i < ringLen; ++i) {
      if (on(i)) ++nOn;
      if (isCorner[size_t(i)]) {
        if (on(i)) {
          ++corners;
          if (!on(i - 1) && !on(i + 1)) ++isolatedCorners;
        }
        continue;
      }
      ++sideCount;
      if (on(i)) ++sideOn;
    }
    // Groups among the side pixels: two side pixels on either side of a
    // corner touch diagonally, so corners only part groups when alone.
    if (sideOn == sideCount) {
      groups = 1;
    } else {
      int32_t previous = ringLen - 1;
      while (isCorner[size_t(previous)]) --previous;
      for (int32_t i = 0; i < ringLen; ++i) {
        if (isCorner[size_t(i)]) continue;
        if (on(i) && !on(previous)) ++groups;
        previous = i;
      }
    }
    const int32_t c = groups + isolatedCorners;
    const int32_t nOff = ringLen - nOn;
    const bool blocked = Connectivity && c > 1;
    auto ruleOn = [&](int32_t n) { return n > m || (n == m && corners == 2); };
    t.toOn[p] = !blocked && ruleOn(nOn);
    t.toOff[p] = !blocked && (AllNeighbours ? (nOff == ringLen || (nOff == m && corners == 2)) : ruleOn(nOff));
  }
  return t;
}

// The work raster of the k-fill: one byte per pixel, 0 OFF, 255 ON, the
// markers in between for pixels the passes changed.
class KFill {
public:
  KFill(int32_t Width, int32_t Height, int32_t MaxWindow, bool Connectivity, bool AllNeighbours)
      : fW(Width), fH(Height), fMaxWindow(MaxWindow), fWork(size_t(int64_t(Width) * Height)),
        fRuns(size_t(Height)) {
    for (int32_t s = 3; s <= MaxWindow; ++s) fTables[size_t(s)] = buildTables(s, Connectivity, AllNeighbours);
  }

  uint8_t& at(int32_t x, int32_t y) { return fWork[size_t(int64_t(y) * fW + x)]; }

  // The first pass turns ON noise OFF over the whole interior; then the
  // direction turns after a pass whose predecessor changed something, and
  // the markers move so that earlier changes count as settled. A pass with
  // no predecessor counts as following a change, so at least two run.
  void run(int32_t Iterations) {
    bool changedLast = pass(true, true);
    bool changedBefore = true;
    --fHigh;
    bool offWard = false;
    int32_t passes = 1;
    while (passes < Iterations && (changedLast || changedBefore)) {
      const bool changed = pass(offWard, false);
      ++passes;
      if (offWard)
        --fHigh;
      else
        ++fLow;
      if (changedLast) offWard = !offWard;
      changedBefore = changedLast;
      changedLast = changed;
    }
    for (int32_t y = 1; y < fH - 1; ++y)
      for (int32_t x = 1; x < fW - 1; ++x) {
        uint8_t& v = at(x, y);
        if (v <= fLow)
          v = 0;
        else if (v >= fHigh)
          v = 255;
      }
  }

private:
  static void windowSpan(int32_t s, int32_t& a, int32_t& b) {
    a = (s % 2 != 0) ? (s - 1) / 2 : (s - 2) / 2;
    b = (s % 2 != 0) ? (s - 1) / 2 : s / 2;
  }

  bool ringOn(uint8_t v, bool OffWard) const { return OffWard ? v >= fLow : v > fHigh; }

  uint32_t ringPattern(int32_t x, int32_t y, int32_t s, bool OffWard) {
    int32_t a, b;
    windowSpan(s, a, b);
    uint32_t p = 0;
    int32_t i = 0;
    auto add = [&](int32_t cx, int32_t cy) {
      if (ringOn(at(cx, cy), OffWard)) p |= 1u << i;
      ++i;
    };
    for (int32_t cx = x - a; cx < x + b; ++cx) add(cx, y - a);
    for (int32_t cy = y - a; cy < y + b; ++cy) add(x + b, cy);
    for (int32_t cx = x + b; cx > x - a; --cx) add(cx, y + b);
    for (int32_t cy = y + b; cy > y - a; --cy) add(x - a, cy);
    return p;
  }

  // Whether the core of size s at (x, y) lies in the interior and holds no
  // pixel of the state the pass does not change.
  bool coreFits(int32_t x, int32_t y, int32_t s, bool OffWard) {
    int32_t a, b;
    windowSpan(s, a, b);
    if (x - a + 1 < 1 || y - a + 1 < 1 || x + b - 1 > fW - 2 || y + b - 1 > fH - 2) return false;
    for (int32_t cy = y - a + 1; cy <= y + b - 1; ++cy)
      for (int32_t cx = x - a + 1; cx <= x + b - 1; ++cx) {
        const uint8_t v = at(cx, cy);
        if (OffWard ? v < fLow : v > fHigh) return false;
      }
    return true;
  }

  void writeCore(int32_t x, int32_t y, int32_t s, bool OffWard) {
    int32_t a, b;
    windowSpan(s, a, b);
    for (int32_t cy = y - a + 1; cy <= y + b - 1; ++cy)
      for (int32_t cx = x - a + 1; cx <= x + b - 1; ++cx) {
        uint8_t& v = at(cx, cy);
        if (OffWard && v > fLow) v = uint8_t(fLow);
        if (!OffWard && v < fHigh) v = uint8_t(fHigh);
      }
  }

  bool decide(int32_t s, uint32_t Pattern, bool OffWard) const {
    const KFillTables& t = fTables[size_t(s)];
    return OffWard ? t.toOff[Pattern] != 0 : t.toOn[Pattern] != 0;
  }

  // One pixel of a pass; true when its window changed.
  bool visit(int32_t x, int32_t y, bool OffWard) {
    const uint8_t v = at(x, y);
    if (OffWard ? v <= fLow : v >= fHigh) return false;
    int32_t k = 3;
    if (fMaxWindow > 3)
      for (int32_t s = 4; s <= fMaxWindow && coreFits(x, y, s, OffWard); ++s) k = s;
    for (int32_t s = k; s >= std::max(3, k - 1); --s)
      if (decide(s, ringPattern(x, y, s, OffWard), OffWard)) {
        writeCore(x, y, s, OffWard);
        return true;
      }
    return false;
  }

  bool pass(bool OffWard, bool First) {
    bool changed = false;
    const int32_t margin = fMaxWindow - 2;
    for (int32_t y = 1; y < fH - 1; ++y) {
      if (First) {
        std::vector<Span>& runs = fRuns[size_t(y)];
        for (int32_t x = 1; x < fW - 1; ++x) {
          if (at(x, y) > fLow) {
            if (!runs.empty() && x - runs.back().right < 5)
              runs.back().right = x;
            else
              runs.push_back({y, x, x});
          }
          if (visit(x, y, OffWard)) changed = true;
        }
        continue;
      }
      int32_t next = 1;  // columns before it were visited in this row
      for (const Span& r : fRuns[size_t(y)]) {
        const int32_t from = std::max(next, r.left - margin);
        const int32_t to = std::min(fW - 2, r.right + margin);
        for (int32_t x = from; x <= to; ++x)
          if (visit(x, y, OffWard)) changed = true;
        next = std::max(next, to + 1);
      }
    }
    return changed;
  }

  int32_t fW, fH, fMaxWindow;
  std::vector<uint8_t> fWork;
  std::array<KFillTables, kMaxKFillWindow + 1> fTables;
  std::vector<std::vector<Span>> fRuns;
  int32_t fLow = 1;
  int32_t fHigh = 254;
};

}  // namespace

void VXMinMaxFilter(TVXBitmap* Bitmap, int32_t WindowSize, int32_t Operation, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Operation < 0 || Operation > 3 || WindowSize <= 0) return;
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  // Columns and rows travel in the low 24 bits of the comparison keys.
  if (area.columns() >= 0xFFFFFF || area.rows() >= 0xFFFFFF) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx1g && format != vx24RGB) return;
  const bool oneBit = format == vx1g;
  // Beyond the rectangle's longer side a window covers it all anyway.
  const int32_t n = std::min(WindowSize, std::max(area.columns(), area.rows()));
  const int32_t passes = Operation >= 2 ? 2 : 1;
  const PassProgress progress{OnProgress, Sender, 100.0 / (area.rows() - 0.5) / passes};
  MinMaxPlanes src;
  readPlanes(Bitmap, area, oneBit, src);
  if (passes == 1) {
    if (Operation == 0)
      minMaxToBitmap<true>(src, Bitmap, n, oneBit, progress, area, 0);
    else
      minMaxToBitmap<false>(src, Bitmap, n, oneBit, progress, area, 0);
    return;
  }
  MinMaxPlanes mid;
  if (Operation == 2) {
    minMaxToPlanes<false>(src, mid, n, progress);
    src = MinMaxPlanes{};
    minMaxToBitmap<true>(mid, Bitmap, n, oneBit, progress, area, 1);
  } else {
    minMaxToPlanes<true>(src, mid, n, progress);
    src = MinMaxPlanes{};
    minMaxToBitmap<false>(mid, Bitmap, n, oneBit, progress, area, 1);
  }
}

void VXRemoveIsolatedPixels(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool NoiseColor,
                            int32_t PixelsCount, bool CheckDiagonals, const TVXProgressEvent& OnProgress,
                            TObject* Sender) {
  if (PixelsCount <= 0) return;
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area) || Bitmap->PixelFormat() != vx1g) return;
  BitImage img;
  img.width = Bitmap->Width();
  img.height = Bitmap->Height();
  img.stride = (int64_t(img.width) + 7) / 8;
  img.bits.resize(size_t(img.stride * img.height));
  img.seen.assign(img.bits.size(), 0);
  img.dirty.assign(size_t(img.height), 0);
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, y);
    if (row != nullptr) std::memcpy(img.bits.data() + y * img.stride, row, size_t(img.stride));
  }
  const detail::RowProgress progress(OnProgress, Sender);
  std::vector<Span> pending, kept;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    for (int32_t x = area.x1; x <= area.x2; ++x)
      if (img.value(x, y) == NoiseColor && !img.visited(x, y))
        takeSpot(img, x, y, NoiseColor, PixelsCount, CheckDiagonals, pending, kept);
    progress.rectangleRow(area, y);
  }
  for (int32_t y = 0; y < img.height; ++y) {
    if (img.dirty[size_t(y)] == 0) continue;
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row != nullptr) std::memcpy(row, img.bits.data() + y * img.stride, size_t(img.stride));
  }
}

void VXRemoveNoise(TVXBitmap* Bitmap, bool ConnectivityCheck, bool AllNeighboursRule, bool InvertImage,
                   int32_t MaxWindow, int32_t Iterations) {
  if (Iterations <= 0 || Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx1g && format != vx8g) return;
  const int32_t w = Bitmap->Width();
  const int32_t h = Bitmap->Height();
  if (w < 3 || h < 3) return;  // no interior
  MaxWindow = std::clamp(MaxWindow, 3, kMaxKFillWindow);
  Iterations = std::min(Iterations, kMaxKFillIterations);
  KFill fill(w, h, MaxWindow, ConnectivityCheck, AllNeighboursRule);
  // Inverting the image before and after is the same as reading and writing
  // it inverted; the outer frame, never written, stays as it was.
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    for (int32_t x = 1; x < w - 1; ++x) {
      const bool on = format == vx1g ? bitAt(row, x) != InvertImage : (InvertImage ? 255 - row[x] : row[x]) > 128;
      fill.at(x, y) = on ? 255 : 0;
    }
  }
  fill.run(Iterations);
  for (int32_t y = 1; y < h - 1; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    for (int32_t x = 1; x < w - 1; ++x) {
      const uint8_t v = fill.at(x, y);
      if (format == vx1g)
        setBit(row, x, (v != 0) != InvertImage);
      else
        row[x] = InvertImage ? uint8_t(255 - v) : v;
    }
  }
}

}  // namespace varnexa
