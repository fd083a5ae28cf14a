// The Shen-Castan and Sobel edge detectors.

#include "processing/edge_detection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/gray_level.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// ---- Shen-Castan --------------------------------------------------------------------

// The gray image is repeated this far beyond every side, so that the
// smoothing sees no border and every window of the gradient (at most 25
// pixels to a side) stays inside the padded image.
constexpr int32_t kPad = 27;
// Pixels closer than this to the padded image's border are never tested.
constexpr int32_t kMargin = 25;
constexpr int32_t kMaxWindow = 50;
constexpr int32_t kStages = 6;

// Edge marks.
constexpr uint8_t kEdge = 1;
constexpr uint8_t kWeak = 255;

template <typename T>
struct Plane {
  int32_t rows = 0;
  int32_t cols = 0;
  std::vector<T> cells;
  Plane(int32_t Rows, int32_t Cols) : rows(Rows), cols(Cols), cells(size_t(int64_t(Rows) * Cols)) {}
  T& at(int32_t r, int32_t c) noexcept { return cells[size_t(int64_t(r) * cols + c)]; }
  T at(int32_t r, int32_t c) const noexcept { return cells[size_t(int64_t(r) * cols + c)]; }
};

// The working images of one run.
struct ShenCastan {
  int32_t rows;
  int32_t cols;
  double b;
  int32_t window;
  int32_t thinFactor;
  Plane<float> value;     // the gray values, later the weighed zero crossings
  Plane<float> smoothed;
  Plane<uint8_t> laplacian;
  Plane<uint8_t> marks;

  ShenCastan(int32_t Rows, int32_t Cols, double Smooth, int32_t WindowSize, int32_t ThinFactor)
      : rows(Rows), cols(Cols), b(Smooth), window(std::min(WindowSize, kMaxWindow)), thinFactor(ThinFactor),
        value(Rows, Cols), smoothed(Rows, Cols), laplacian(Rows, Cols), marks(Rows, Cols) {}

  bool interior(int32_t r, int32_t c) const noexcept {
    return r >= kMargin && r < rows - kMargin && c >= kMargin && c < cols - kMargin;
  }
};

void reportStage(const TProgressRec& Progress, int32_t Stage) {
  if (Progress.fOnProgress) Progress.fOnProgress(Progress.Sender, Stage * 100 / kStages);
}

// One run of the infinite symmetric exponential filter over Count values
// Stride apart: a causal and an anti-causal recursion, summed with the
// anti-causal part one step ahead.
void exponentialRun(const float* In, float* Out, int32_t Count, int64_t Stride, double b, std::vector<double>& A,
                    std::vector<double>& B) {
  const double b1 = (1 - b) / (1 + b);
  const double b2 = b * b1;
  A.resize(size_t(Count));
  B.resize(size_t(Count));
  A[0] = b1 * In[0];
  for (int32_t i = 1; i < Count; ++i) A[size_t(i)] = b1 * In[i * Stride] + b * A[size_t(i - 1)];
  B[size_t(Count - 1)] = b2 * In[(Count - 1) * Stride];
  for (int32_t i = Count - 2; i >= 0; --i) B[size_t(i)] = b2 * In[i * Stride] + b * B[size_t(i + 1)];
  for (int32_t i = 0; i < Count - 1; ++i) Out[i * Stride] = float(A[size_t(i)] + B[size_t(i + 1)]);
  Out[(Count - 1) * Stride] = float(A[size_t(Count - 1)]);
}

// Down the columns, then along the rows.
void smooth(ShenCastan& W) {
  Plane<float> vertical(W.rows, W.cols);
  std::vector<double> A, B;
  for (int32_t c = 0; c < W.cols; ++c)
    exponentialRun(&W.value.at(0, c), &vertical.at(0, c), W.rows, W.cols, W.b, A, B);
  for (int32_t r = 0; r < W.rows; ++r)
    exponentialRun(&vertical.at(r, 0), &W.smoothed.at(r, 0), W.cols, 1, W.b, A, B);
}

void bandLimitedLaplacian(ShenCastan& W) {
  for (int32_t r = 0; r < W.rows; ++r)
    for (int32_t c = 0; c < W.cols; ++c)
      W.laplacian.at(r, c) = W.interior(r, c) && W.smoothed.at(r, c) - W.value.at(r, c) > 0 ? 1 : 0;
}

bool isCandidate(const ShenCastan& W, int32_t r, int32_t c) {
  const Plane<uint8_t>& L = W.laplacian;
  const Plane<float>& S = W.smoothed;
  if (L.at(r, c) != 1) return false;
  if (L.at(r + 1, c) == 0) return S.at(r + 1, c) - S.at(r - 1, c) > 0;
  if (L.at(r, c + 1) == 0) return S.at(r, c + 1) - S.at(r, c - 1) > 0;
  if (L.at(r - 1, c) == 0) return S.at(r + 1, c) - S.at(r - 1, c) < 0;
  if (L.at(r, c - 1) == 0) return S.at(r, c + 1) - S.at(r, c - 1) < 0;
  return false;
}

// Mean of the smoothed image over the window's pixels outside the Laplacian
// minus its mean over those inside.
double adaptiveGradient(const ShenCastan& W, int32_t r, int32_t c) {
  const int32_t half = W.window / 2;
  double sum0 = 0, sum1 = 0;
  int64_t n0 = 0, n1 = 0;
  for (int32_t i = -half; i <= half; ++i)
    for (int32_t j = -half; j <= half; ++j) {
      const double s = W.smoothed.at(r + i, c + j);
      if (W.laplacian.at(r + i, c + j) != 0) {
        sum1 += s;
        ++n1;
      } else {
        sum0 += s;
        ++n0;
      }
    }
  const double mean0 = sum0 == 0 ? 0.0 : sum0 / double(n0);
  const double mean1 = sum1 == 0 ? 0.0 : sum1 / double(n1);
  return mean0 - mean1;
}

void zeroCrossings(ShenCastan& W) {
  std::fill(W.value.cells.begin(), W.value.cells.end(), 0.0f);
  for (int32_t r = kMargin; r < W.rows - kMargin; ++r)
    for (int32_t c = kMargin; c < W.cols - kMargin; ++c)
      if (isCandidate(W, r, c)) W.value.at(r, c) = float(adaptiveGradient(W, r, c));
}

struct Thresholds {
  double high = 22.0;
  double low = 20.0;
};

// The high threshold is the level below which the histogram, counted down
// from its top bin, has gathered Ratio x rows x columns pixels.
Thresholds estimateThresholds(const ShenCastan& W, double Ratio, bool DoHysteresis) {
  double vmin = std::fabs(W.value.at(20, 20));
  double vmax = vmin;
  for (int32_t r = kMargin; r < W.rows - kMargin; ++r)
    for (int32_t c = kMargin; c < W.cols - kMargin; ++c) {
      const double v = W.value.at(r, c);
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
    }
  const double scale = 256.0 / (vmax - vmin + 1);
  std::array<int64_t, 256> histogram{};
  for (int32_t r = kMargin; r < W.rows - kMargin; ++r)
    for (int32_t c = kMargin; c < W.cols - kMargin; ++c) {
      const int64_t bin = Trunc((W.value.at(r, c) - vmin) * scale);
      ++histogram[size_t(std::clamp<int64_t>(bin, 0, 255))];
    }
  const auto wanted = Trunc(Ratio * W.rows * W.cols);
  int32_t bin = 255;
  int64_t count = histogram[255];
  while (count < wanted) {
    --bin;
    if (bin < 0) break;
    count += histogram[size_t(bin)];
  }
  Thresholds t;
  t.high = bin / scale + vmin;
  t.low = DoHysteresis ? t.high / 2 : t.high;
  return t;
}

struct WalkFrame {
  int32_t r;
  int32_t c;
  int32_t level;
  uint8_t next;  // the neighbour to try next
  bool wentOn;   // a neighbour walk marked something
};

// The depth-first contour walk from (r0, c0), kept on a stack of its own (a
// contour can be as long as the image has pixels) in the order and with the
// levels of the recursive walk: a pixel is entered unless it lies outside,
// is marked already or holds 0; it is marked an edge above the low
// threshold, weak otherwise; its eight neighbours follow in a fixed order;
// thinning re-marks as weak a pixel whose walk went on, at a level that is
// not a multiple of the thinning factor.
void edgeDetectionWalkContour(ShenCastan& W, int32_t r0, int32_t c0, double Low, std::vector<WalkFrame>& Stack) {
  static constexpr std::array<std::array<int32_t, 2>, 8> kNeighbours{
      {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};
  auto enter = [&](int32_t r, int32_t c, int32_t level) {
    if (r < 0 || r >= W.rows || c < 0 || c >= W.cols) return false;
    if (W.marks.at(r, c) != 0) return false;
    const float v = W.value.at(r, c);
    if (v == 0) return false;
    W.marks.at(r, c) = v > Low ? kEdge : kWeak;
    Stack.push_back({r, c, level, 0, false});
    return true;
  };
  Stack.clear();
  if (!enter(r0, c0, 0)) return;
  while (!Stack.empty()) {
    WalkFrame& top = Stack.back();
    if (top.next < kNeighbours.size()) {
      const std::array<int32_t, 2>& step = kNeighbours[top.next++];
      const int32_t r = top.r + step[0], c = top.c + step[1], level = top.level + 1;
      // Entering pushes a frame, after which the parent sits one below.
      if (enter(r, c, level)) Stack[Stack.size() - 2].wentOn = true;
      continue;
    }
    const WalkFrame done = top;
    Stack.pop_back();
    if (done.wentOn && done.level > 0 && W.thinFactor > 0 && done.level % W.thinFactor != 0)
      W.marks.at(done.r, done.c) = kWeak;
  }
}

void edgeDetectionTraceContours(ShenCastan& W, const Thresholds& T) {
  std::fill(W.marks.cells.begin(), W.marks.cells.end(), uint8_t(0));
  std::vector<WalkFrame> stack;
  for (int32_t r = kMargin; r < W.rows - kMargin; ++r)
    for (int32_t c = kMargin; c < W.cols - kMargin; ++c)
      if (W.value.at(r, c) > T.high) edgeDetectionWalkContour(W, r, c, T.low, stack);
  for (uint8_t& mark : W.marks.cells)
    if (mark == kWeak) mark = 0;
}

// ---- Sobel ----------------------------------------------------------------------------

uint8_t sobelAt(const uint8_t* Above, const uint8_t* Row, const uint8_t* Below, int32_t x) {
  const int32_t gx = (Above[x + 1] + 2 * Row[x + 1] + Below[x + 1]) - (Above[x - 1] + 2 * Row[x - 1] + Below[x - 1]);
  const int32_t gy = (Below[x - 1] + 2 * Below[x] + Below[x + 1]) - (Above[x - 1] + 2 * Above[x] + Above[x + 1]);
  const int64_t magnitude = Trunc(std::sqrt(double(gx * gx + gy * gy)) / 4.0);
  return uint8_t(std::min<int64_t>(magnitude, 255));
}

}  // namespace

void VXEdgeDetectShenCastan(TVXBitmap* Source, TVXBitmap* Target, int32_t WindowSize, double Ratio, double Smooth,
                            int32_t ThinFactor, bool DoHysteresis, TProgressRec& Progress) {
  if (Source == nullptr || Target == nullptr || Source->IsEmpty() || Source->PixelFormat() != vx24RGB) return;
  const TProgressRec progress = Progress;
  const int32_t width = Source->Width(), height = Source->Height();

  // The gray image, repeated periodically around itself.
  const GrayWeights weights = GrayWeights::Current();
  Plane<uint8_t> gray(height, width);
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = static_cast<const TRGB*>(Source->ScanLine(y));
    for (int32_t x = 0; x < width; ++x) gray.at(y, x) = weights.Byte(row[x]);
  }
  ShenCastan W(height + 2 * kPad, width + 2 * kPad, Smooth, WindowSize, ThinFactor);
  for (int32_t r = 0; r < W.rows; ++r) {
    const int32_t gy = int32_t(((int64_t(r) - kPad) % height + height) % height);
    for (int32_t c = 0; c < W.cols; ++c) {
      const int32_t gx = int32_t(((int64_t(c) - kPad) % width + width) % width);
      W.value.at(r, c) = gray.at(gy, gx);
    }
  }
  reportStage(progress, 1);
  smooth(W);
  reportStage(progress, 2);
  bandLimitedLaplacian(W);
  reportStage(progress, 3);
  zeroCrossings(W);
  reportStage(progress, 4);
  edgeDetectionTraceContours(W, estimateThresholds(W, Ratio, DoHysteresis));
  reportStage(progress, 5);

  // Edges set, and so are column 0 and the last row.
  if (!Target->Allocate(width, height, vx1g) || Target->IsEmpty()) return;
  // Rows start cleared: the bits past the width and the row's padding are
  // part of what the map stores.
  const size_t rowBytes = static_cast<size_t>(Target->GetRowLen());
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(Target->ScanLine(y));
    if (row == nullptr) continue;
    std::memset(row, 0, rowBytes);
    const bool lastRow = y == height - 1;
    for (int32_t x = 0; x < width; ++x) {
      const bool set = lastRow || x == 0 || W.marks.at(y + kPad, x + kPad) != 0;
      if (set) row[x / 8] = uint8_t(row[x / 8] | (0x80u >> (x % 8)));
    }
  }
  reportStage(progress, 6);
}

void VXEdgeDetectSobel(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  TVXBitmap gray;
  (void)gray.SetLocation(vxMemory);
  gray.AssignImage(Bitmap);
  if (!gray.SetPixelFormat(vx8g) || gray.PixelFormat() != vx8g) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const bool colour = Bitmap->Location() == vxTBitmap;
  if (!Bitmap->Allocate(width, height, colour ? vx24RGB : vx8g) || Bitmap->IsEmpty()) return;
  Bitmap->Fill(0.0);
  for (int32_t y = 1; y < height - 1; ++y) {
    const auto* above = static_cast<const uint8_t*>(gray.ScanLine(y - 1));
    const auto* row = static_cast<const uint8_t*>(gray.ScanLine(y));
    const auto* below = static_cast<const uint8_t*>(gray.ScanLine(y + 1));
    auto* out = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    for (int32_t x = 1; x < width - 1; ++x) {
      const uint8_t v = sobelAt(above, row, below, x);
      if (colour)
        out[3 * int64_t(x)] = out[3 * int64_t(x) + 1] = out[3 * int64_t(x) + 2] = v;
      else
        out[x] = v;
    }
    if (OnProgress) OnProgress(Sender, int32_t(Trunc(double(y) / height * 100)));
  }
}

}  // namespace varnexa
