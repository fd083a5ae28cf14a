// The median family (noise cleaning, sharpening, edge maps) and the Wallis
// local-contrast filter.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "processing/morphology.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// ---- median family ----------------------------------------------------------------------------

constexpr int32_t kMaxMedianWindow = 255;
// Row buffers reach this far past the last pixel, so the vector loops may
// run whole vectors over the row's end.
constexpr int32_t kRowSlack = 48;
// Window offsets whose distance keys share one 16-bit lane: the distance
// (at most 765, ten bits) above a five-bit offset number.
constexpr int32_t kOffsetsPerChunk = 32;

uint8_t medianLuminance(const uint8_t* p) { return uint8_t((54 * p[2] + 182 * p[1] + 20 * p[0]) >> 8); }

// Trunc(Sum / Divisor) by a multiplication: exact for Sum up to 255 x
// Divisor while Divisor stays below 65660.
struct Divider {
  uint64_t magic = 0;
  explicit Divider(uint32_t Divisor) : magic(((uint64_t{1} << 40) + Divisor - 1) / Divisor) {}
  uint32_t operator()(uint32_t Sum) const noexcept { return uint32_t((Sum * magic) >> 40); }
};

// One window order statistic, moved as the histogram changes instead of
// recounted: v is the smallest level whose count of values at or below it
// exceeds position q, below the count of values under v.
struct OrderStat {
  int32_t q = 0;
  int32_t v = 0;
  int32_t below = 0;

  void reset(const int32_t* Hist) {
    v = 0;
    below = 0;
    while (below + Hist[v] <= q) below += Hist[v++];
  }
  void added(int32_t Level) noexcept { below += Level < v ? 1 : 0; }
  void removed(int32_t Level) noexcept { below -= Level < v ? 1 : 0; }
  void settle(const int32_t* Hist) noexcept {
    while (below > q) below -= Hist[--v];
    while (below + Hist[v] <= q) below += Hist[v++];
  }
};

using Lane16 = int16_t __attribute__((vector_size(32)));
constexpr int32_t kLanes = 16;

// For every x of [0, Count) (in whole vectors), the smallest key
// (distance << 5 | offset number) over the chunk's offsets, where the
// distance is the sum of the channel distances between the window pixel
// at the offset and the mean colour. The smaller offset number wins a tie,
// which is the scan's first pixel.
__attribute__((target_clones("avx2", "default"))) void nearestChunk(
    const int16_t* const* R, const int16_t* const* G, const int16_t* const* B, int32_t Offsets,
    const int16_t* MeanR, const int16_t* MeanG, const int16_t* MeanB, int16_t* Best, int32_t Count) {
  // Whole vectors through memcpy: the rows hold no alignment promise.
  for (int32_t x = 0; x < Count; x += kLanes) {
    Lane16 mr, mg, mb, best;
    std::memcpy(&mr, MeanR + x, sizeof mr);
    std::memcpy(&mg, MeanG + x, sizeof mg);
    std::memcpy(&mb, MeanB + x, sizeof mb);
    std::memcpy(&best, Best + x, sizeof best);
    for (int32_t k = 0; k < Offsets; ++k) {
      Lane16 r, g, b;
      std::memcpy(&r, R[k] + x, sizeof r);
      std::memcpy(&g, G[k] + x, sizeof g);
      std::memcpy(&b, B[k] + x, sizeof b);
      r -= mr;
      g -= mg;
      b -= mb;
      // |v| as (v ^ sign) - sign, lane by lane.
      const Lane16 d = ((r ^ (r >> 15)) - (r >> 15)) + ((g ^ (g >> 15)) - (g >> 15)) + ((b ^ (b >> 15)) - (b >> 15));
      const Lane16 key = (d << 5) | int16_t(k);
      best = key < best ? key : best;
    }
    std::memcpy(Best + x, &best, sizeof best);
  }
}

struct MedianSettings {
  TVXMedFilType op;
  int32_t hx, hy, n;
  int32_t t;
  double b0, a, g;
  std::array<int32_t, 3> positions;  // lower, median, upper
};

// The source rows a window needs, in planes: the channels widened for the
// vector loops, and the luminance.
class MedianRows {
public:
  MedianRows(int32_t Width, int32_t Count) : fWidth(Width), fCount(Count) {
    const size_t len = size_t(Width) + kRowSlack;
    fPlanes.assign(size_t(Count) * 3, std::vector<int16_t>(len, 0));
    fLum.assign(size_t(Count), std::vector<uint8_t>(len, 0));
    fPix.assign(size_t(Count), std::vector<uint8_t>(size_t(Width) * 3, 0));
  }
  void load(int32_t Row, const uint8_t* Pixels) {
    const size_t s = slot(Row);
    int16_t* r = fPlanes[s * 3].data();
    int16_t* g = fPlanes[s * 3 + 1].data();
    int16_t* b = fPlanes[s * 3 + 2].data();
    uint8_t* lum = fLum[s].data();
    std::memcpy(fPix[s].data(), Pixels, size_t(fWidth) * 3);
    for (int32_t x = 0; x < fWidth; ++x) {
      const uint8_t* p = Pixels + int64_t(x) * 3;
      b[x] = p[0];
      g[x] = p[1];
      r[x] = p[2];
      lum[x] = medianLuminance(p);
    }
  }
  const int16_t* channel(int32_t Row, int32_t c) const { return fPlanes[slot(Row) * 3 + size_t(c)].data(); }
  const uint8_t* lum(int32_t Row) const { return fLum[slot(Row)].data(); }
  const uint8_t* pixels(int32_t Row) const { return fPix[slot(Row)].data(); }

private:
  size_t slot(int32_t Row) const { return size_t(Row % fCount); }
  int32_t fWidth, fCount;
  std::vector<std::vector<int16_t>> fPlanes;
  std::vector<std::vector<uint8_t>> fLum;
  std::vector<std::vector<uint8_t>> fPix;
};

class MedianRun {
public:
  MedianRun(const MedianSettings& S, int32_t Width, int32_t Height)
      : s(S), w(Width), h(Height), rows(Width, 2 * S.hy + 2), divider(uint32_t(S.n - 1)) {
    const size_t len = size_t(Width) + kRowSlack;
    for (auto& c : colSum) c.assign(size_t(Width), 0);
    for (auto& m : mean) m.assign(len, 0);
    best.assign(len, 0);
    bestDist.assign(len, 0);
    bestIndex.assign(len, 0);
    for (int32_t dy = -S.hy; dy <= S.hy; ++dy)
      for (int32_t dx = -S.hx; dx <= S.hx; ++dx)
        if (dy != 0 || dx != 0) offsets.push_back({dx, dy});
    needNearest = S.op == mfSharpen || S.op == mfMedianFilter;
    needStats = S.op == mfEdgeExtract || (S.op == mfMedianFilter && S.t != 0);
  }

  void run(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender) {
    int32_t loaded = 0;
    bool sumsReady = false;
    for (int32_t y = 0; y < h; ++y) {
      const bool border = y < s.hy || y >= h - s.hy;
      // The row leaving the window leaves the column sums before the ring
      // slot it sits in takes a new row.
      if (!border && sumsReady && needNearest) addRow(y - s.hy - 1, -1);
      while (loaded <= std::min(y + s.hy, h - 1)) {
        const uint8_t* src = detail::rowAt(Bitmap, loaded);
        if (src != nullptr) rows.load(loaded, src);
        if (!border && sumsReady && needNearest && loaded == y + s.hy) addRow(loaded, 1);
        ++loaded;
      }
      if (border) {
        if (s.op == mfEdgeExtract) whiteRow(Bitmap, y);
        report(OnProgress, Sender, y);
        continue;
      }
      if (!sumsReady && needNearest) {
        for (int32_t r = y - s.hy; r <= y + s.hy; ++r) addRow(r, 1);
      }
      sumsReady = true;
      interiorRow(Bitmap, y);
      if (y % 10 == 0) report(OnProgress, Sender, y);
    }
  }

private:
  void report(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t y) const {
    if (OnProgress) OnProgress(Sender, int32_t(double(y) / h * 100) + 1);
  }

  void whiteRow(TVXBitmap* Bitmap, int32_t y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row != nullptr) std::memset(row, 255, size_t(w) * 3);
  }

  void addRow(int32_t Row, int32_t Sign) {
    const uint8_t* p = rows.pixels(Row);
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) colSum[size_t(c)][size_t(x)] += uint32_t(Sign * int32_t(p[x * 3 + c]));
  }

  // The mean colour of every interior window without its centre, in the
  // planes' channel order (red, green, blue), at index x - hx.
  void means(int32_t y) {
    const int32_t count = w - 2 * s.hx;
    const uint8_t* centre = rows.pixels(y);
    for (int32_t c = 0; c < 3; ++c) {
      const std::vector<uint32_t>& cs = colSum[size_t(c)];
      uint32_t sum = 0;
      for (int32_t x = 0; x <= 2 * s.hx; ++x) sum += cs[size_t(x)];
      int16_t* m = mean[size_t(2 - c)].data();
      for (int32_t i = 0; i < count; ++i) {
        const int32_t x = i + s.hx;
        m[i] = int16_t(divider(sum - centre[x * 3 + c]));
        if (i + 1 < count) sum += cs[size_t(x + s.hx + 1)] - cs[size_t(x - s.hx)];
      }
    }
  }

  // For every interior x the window pixel nearest to the mean, as an
  // offset index.
  void nearest(int32_t y) {
    const int32_t count = w - 2 * s.hx;
    const int32_t vectors = (count + kLanes - 1) / kLanes * kLanes;
    std::fill(bestDist.begin(), bestDist.end(), int16_t(0x7FFF));
    std::array<const int16_t*, kOffsetsPerChunk> r{}, g{}, b{};
    const int32_t total = int32_t(offsets.size());
    for (int32_t start = 0; start < total; start += kOffsetsPerChunk) {
      const int32_t k = std::min(kOffsetsPerChunk, total - start);
      for (int32_t i = 0; i < k; ++i) {
        const auto [dx, dy] = offsets[size_t(start + i)];
        // Index x - hx of the result reads column x + dx.
        const int32_t shift = s.hx + dx;
        r[size_t(i)] = rows.channel(y + dy, 0) + shift;
        g[size_t(i)] = rows.channel(y + dy, 1) + shift;
        b[size_t(i)] = rows.channel(y + dy, 2) + shift;
      }
      std::fill(best.begin(), best.end(), int16_t(0x7FFF));
      nearestChunk(r.data(), g.data(), b.data(), k, mean[0].data(), mean[1].data(), mean[2].data(), best.data(),
                   vectors);
      for (int32_t i = 0; i < count; ++i) {
        const int16_t d = int16_t(best[size_t(i)] >> 5);
        if (d < bestDist[size_t(i)]) {
          bestDist[size_t(i)] = d;
          bestIndex[size_t(i)] = start + (best[size_t(i)] & 31);
        }
      }
    }
  }

  const uint8_t* nearestPixel(int32_t y, int32_t i) const {
    const auto [dx, dy] = offsets[size_t(bestIndex[size_t(i)])];
    return rows.pixels(y + dy) + int64_t(i + s.hx + dx) * 3;
  }

  void interiorRow(TVXBitmap* Bitmap, int32_t y) {
    const int32_t count = w - 2 * s.hx;
    if (needNearest && count > 0) {
      means(y);
      nearest(y);
    }
    uint8_t* out = detail::rowAt(Bitmap, y);
    if (out == nullptr) return;
    if (s.op == mfEdgeExtract) {
      if (count <= 0) {
        // A window wider than the image leaves no computed column.
        std::memset(out, 255, size_t(w) * 3);
      } else {
        std::memset(out, 255, size_t(s.hx) * 3);
        std::memset(out + int64_t(w - s.hx) * 3, 255, size_t(s.hx) * 3);
      }
    }
    if (count <= 0) return;
    std::array<OrderStat, 3> stats;
    std::array<int32_t, 256> hist{};
    if (needStats) {
      for (int32_t r = y - s.hy; r <= y + s.hy; ++r) {
        const uint8_t* lum = rows.lum(r);
        for (int32_t x = 0; x <= 2 * s.hx; ++x) ++hist[lum[x]];
      }
      for (size_t i = 0; i < 3; ++i) {
        stats[i].q = s.positions[i];
        stats[i].reset(hist.data());
      }
    }
    const uint8_t* source = rows.pixels(y);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t x = i + s.hx;
      if (needStats && i > 0) {
        for (int32_t r = y - s.hy; r <= y + s.hy; ++r) {
          const uint8_t* lum = rows.lum(r);
          const int32_t gone = lum[x - s.hx - 1], come = lum[x + s.hx];
          --hist[size_t(gone)];
          ++hist[size_t(come)];
          for (OrderStat& st : stats) {
            st.removed(gone);
            st.added(come);
          }
        }
        for (OrderStat& st : stats) st.settle(hist.data());
      }
      const uint8_t* c = source + int64_t(x) * 3;
      uint8_t* o = out + int64_t(x) * 3;
      switch (s.op) {
        case mfMedianFilter: {
          bool replace = s.t == 0;
          if (!replace) {
            const int32_t width = stats[2].v - stats[0].v;
            const int32_t med = stats[1].v;
            replace = std::abs(c[0] - med) >= width || std::abs(c[1] - med) >= width || std::abs(c[2] - med) >= width;
          }
          if (replace) std::memcpy(o, nearestPixel(y, i), 3);
          break;
        }
        case mfSharpen: {
          const uint8_t* p = nearestPixel(y, i);
          for (int32_t ch = 0; ch < 3; ++ch) o[ch] = clampTrunc((c[ch] * s.a - p[ch] * double(s.n)) * s.g + s.b0);
          break;
        }
        case mfEdgeExtract: {
          const int32_t v = clampTrunc((double(c[1]) * s.n - double(stats[1].v) * s.n) * s.g + s.b0);
          std::memset(o, 255 - v < s.t ? 0 : 255, 3);
          break;
        }
      }
    }
  }

  // Trunc, then ClampByte; a result that is not a number (a factor that
  // divided by zero) is 0.
  static uint8_t clampTrunc(double v) noexcept {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : uint8_t(v);
  }

  const MedianSettings& s;
  int32_t w, h;
  MedianRows rows;
  Divider divider;
  std::array<std::vector<uint32_t>, 3> colSum;  // per column over the window's rows, in pixel byte order
  std::array<std::vector<int16_t>, 3> mean;     // red, green, blue
  std::vector<int16_t> best, bestDist;
  std::vector<int32_t> bestIndex;
  std::vector<std::pair<int32_t, int32_t>> offsets;
  bool needNearest = false;
  bool needStats = false;
};

// ---- Wallis ----------------------------------------------------------------------------------

constexpr int32_t kWallisPad = 15;
constexpr int32_t kWallisMinWindow = 21;

}  // namespace

void VXMedianFilter(TVXBitmap* Bitmap, int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                    int32_t Multiplier, int32_t Threshold, TVXMedFilType MedianOp, const TVXProgressEvent& OnProgress,
                    TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  if (WindowX < 1 || WindowY < 1 || MedianOp > mfEdgeExtract) return;
  MedianSettings s{};
  s.op = MedianOp;
  s.hx = std::min(WindowX, kMaxMedianWindow) / 2;
  s.hy = std::min(WindowY, kMaxMedianWindow) / 2;
  s.n = (2 * s.hx + 1) * (2 * s.hy + 1);
  if (s.n == 1) return;
  const int32_t quarter = s.n / 4;
  s.b0 = (Brightness - 50) * 5.1;
  s.t = int32_t(Threshold * 2.56);
  int32_t q1 = quarter, q3 = 3 * quarter;
  switch (MedianOp) {
    case mfMedianFilter: {
      const int32_t d = int32_t((Threshold - 50) * 0.02 * quarter);
      q1 = quarter - d;
      q3 = 3 * quarter + int32_t((Threshold - 50) * 0.02 * q1);
      break;
    }
    case mfSharpen:
      s.a = (s.n - 1) * (6.36 - (1 + 0.04 * Multiplier)) + 1;
      s.g = 1 / (s.a - s.n);
      break;
    case mfEdgeExtract:
      s.a = s.n;
      s.g = Contrast * 0.5 / (s.n - 1);
      break;
  }
  // Positions a far Threshold pushes out of the window are held to its ends.
  s.positions = {std::clamp(q1, 0, s.n - 1), s.n / 2, std::clamp(q3, 0, s.n - 1)};
  MedianRun run(s, Bitmap->Width(), Bitmap->Height());
  run.run(Bitmap, OnProgress, Sender);
}

void VXWallisFilter(TVXBitmap* Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev,
                    int32_t InGain, int32_t Edge, int32_t Limit, bool Thresholding, const TVXProgressEvent& OnProgress,
                    TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t w = Bitmap->Width();
  const int32_t h = Bitmap->Height();
  const int64_t padW = int64_t(w) + 2 * kWallisPad;
  const int64_t padH = int64_t(h) + 2 * kWallisPad;
  const double side = double(std::min(w, h)) + 2 * kWallisPad - 1;
  // A window wider than the padded image fits nowhere; held there before
  // it becomes an integer.
  auto windowOf = [&](int32_t Percent, int64_t PaddedSide) {
    const double size = std::trunc(Percent / 100.0 * side);
    return int64_t(std::clamp(size, double(kWallisMinWindow), double(PaddedSide + 2)));
  };
  const int64_t hw = (windowOf(WinWidth, padW) + 1) / 2;
  const int64_t hh = (windowOf(WinHeight, padH) + 1) / 2;
  const double md = Mean / 100.0;
  const double sd = StDev * 3 / 100.0;
  const double gain = InGain;
  const double edge = Edge / 100.0;
  const double smax = Limit * 6 / 100.0;

  // max + min of the channels: the HSL lightness times 510, so the window
  // sums are exact integers.
  std::vector<uint16_t> lightness(static_cast<size_t>(int64_t(w) * h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    uint16_t* l = lightness.data() + int64_t(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + int64_t(x) * 3;
      l[x] = uint16_t(std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]}));
    }
  }
  auto padded = [&](int64_t px, int64_t py) {
    const int64_t x = std::clamp<int64_t>(px - kWallisPad, 0, w - 1);
    const int64_t y = std::clamp<int64_t>(py - kWallisPad, 0, h - 1);
    return int64_t(lightness[size_t(y * w + x)]);
  };
  std::vector<int64_t> colSum(size_t(padW), 0), colSq(size_t(padW), 0);
  auto addRow = [&](int64_t py, int64_t Sign) {
    for (int64_t px = 0; px < padW; ++px) {
      const int64_t v = padded(px, py);
      colSum[size_t(px)] += Sign * v;
      colSq[size_t(px)] += Sign * v * v;
    }
  };
  const double count = double(2 * hw + 1) * double(2 * hh + 1);
  const double scale = 510.0;
  bool sumsReady = false;
  for (int64_t py = 0; py < padH; ++py) {
    if (OnProgress) OnProgress(Sender, int32_t(double(py) / double(padH) * 100));
    if (py < kWallisPad || py >= kWallisPad + h) continue;
    const int32_t y = int32_t(py - kWallisPad);
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    const bool rowFits = py >= hh && py + hh <= padH - 1;
    if (rowFits) {
      // The window slides down a row: one row in, one row out.
      if (!sumsReady) {
        for (int64_t r = py - hh; r <= py + hh; ++r) addRow(r, 1);
        sumsReady = true;
      } else {
        addRow(py - hh - 1, -1);
        addRow(py + hh, 1);
      }
    }
    int64_t sum = 0, sq = 0;
    bool started = false;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = row + int64_t(x) * 3;
      const int64_t px = int64_t(x) + kWallisPad;
      const bool fits = rowFits && px >= hw && px + hw <= padW - 1;
      if (!fits) {
        if (Thresholding) std::memset(p, 255, 3);
        continue;
      }
      if (!started) {
        for (int64_t c = px - hw; c <= px + hw; ++c) {
          sum += colSum[size_t(c)];
          sq += colSq[size_t(c)];
        }
        started = true;
      } else {
        sum += colSum[size_t(px + hw)] - colSum[size_t(px - hw - 1)];
        sq += colSq[size_t(px + hw)] - colSq[size_t(px - hw - 1)];
      }
      const double m = double(sum) / (count * scale);
      const double var = double(sq) / (count * scale * scale) - m * m;
      const double s = std::min(std::sqrt(1 + var), smax);
      const TRGB colour{p[0], p[1], p[2]};
      double H = 0, S = 0, L = 0;
      VXRGB2HSL(colour, H, S, L);
      const double l = std::clamp((L - m) * (gain * sd) / (gain * s + sd + 0.00001) + (1 - edge) * m + edge * md, 0.0,
                                  1.0);
      if (Thresholding) {
        std::memset(p, l > 0.5 ? 255 : 0, 3);
        continue;
      }
      const TRGB result = VXHSL2RGB(H, S, l);
      p[0] = result.b;
      p[1] = result.g;
      p[2] = result.r;
    }
  }
}

}  // namespace varnexa
