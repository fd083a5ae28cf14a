// Convolution with a kernel of floating-point weights over worker threads.
//
// A row is computed as a run of bytes: in the columns where no tap reaches
// past the left or right edge, output byte b of the run is the sum over the
// taps of weight x byte b of the tap's source run, the three channels side
// by side. That loop runs over many bytes at once, each lane adding its taps
// in tap order, so it gives the very sums of the pixel-by-pixel rule; only
// the few columns near the edges clamp their taps one by one.

#include "processing/convolution.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "processing/convolution_p.h"
#include "processing/pixel_area_p.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define VARNEXA_CONVOLVE_AVX2 1
#include <immintrin.h>
#endif

namespace varnexa {

namespace detail {

// The workers meet here once their stripes are computed: no stripe is
// copied back while another worker may still read the rows it covers. A
// failed start releases the ones already waiting.
class ConvolveMeeting {
public:
  explicit ConvolveMeeting(int32_t Workers) : fWaiting(Workers) {}

  void arriveAndWait() {
    std::unique_lock lock(fMutex);
    if (--fWaiting <= 0) {
      fAllHere.notify_all();
      return;
    }
    fAllHere.wait(lock, [this] { return fWaiting <= 0 || fAbandoned; });
  }
  void abandon() {
    std::lock_guard lock(fMutex);
    fAbandoned = true;
    fAllHere.notify_all();
  }

private:
  std::mutex fMutex;
  std::condition_variable fAllHere;
  int32_t fWaiting;
  bool fAbandoned = false;
};

struct ConvolveRun {
  explicit ConvolveRun(int32_t Workers) : meeting(Workers) {}

  int32_t areaX1 = 0;
  int32_t areaY1 = 0;
  // Columns whose taps all lie within the image; empty when first > last.
  int32_t interiorFirst = 0;
  int32_t interiorLast = -1;
  // Every row of the bitmap and of newbmp when their rows stay where they
  // are (memory); empty otherwise, and then there is one worker, which goes
  // through ScanLine and keeps copies of the source rows it needs in ring.
  std::vector<uint8_t*> sourceRows;
  std::vector<uint8_t*> resultRows;
  std::vector<std::vector<uint8_t>> ring;
  std::vector<int32_t> ringRow;
  bool vectorRows = false;
  ConvolveMeeting meeting;
  std::atomic<bool> failed{false};
};

namespace {

std::atomic<ConvolveEngine> engineChoice{ConvolveEngine::Best};

}  // namespace

ConvolveEngine setConvolveEngine(ConvolveEngine Engine) noexcept { return engineChoice.exchange(Engine); }

}  // namespace detail

namespace {

// Round to nearest, halves to even, within 0..255; not a number gives 0.
inline uint8_t toByte(double Value) noexcept {
  if (!(Value > 0.0)) return 0;
  if (Value >= 255.0) return 255;
  return static_cast<uint8_t>(std::nearbyint(Value));
}

// What one row needs: the source row of each tap (already clamped to the
// image vertically) and the weights.
struct RowJob {
  const uint8_t* const* tapRows;
  const int32_t* coXMap;
  const double* weights;
  int32_t taps;
  int32_t maxX;
  double factor;
};

void edgePixel(const RowJob& Job, int32_t x, uint8_t* Out) noexcept {
  double blue = 0.0, green = 0.0, red = 0.0;
  for (int32_t i = 0; i < Job.taps; ++i) {
    const int32_t column = std::clamp(x + Job.coXMap[i], 0, Job.maxX);
    const uint8_t* p = Job.tapRows[i] + static_cast<int64_t>(column) * 3;
    const double w = Job.weights[i];
    blue += p[0] * w;
    green += p[1] * w;
    red += p[2] * w;
  }
  Out[0] = toByte(Job.factor * blue);
  Out[1] = toByte(Job.factor * green);
  Out[2] = toByte(Job.factor * red);
}

// Bytes First..First + Count - 1 of the interior run: Starts[i] is the byte
// of tap i that lines up with byte 0 of the run.
void interiorBytesPlain(const uint8_t* const* Starts, const double* Weights, int32_t Taps, double Factor,
                        uint8_t* Out, int64_t First, int64_t Count) noexcept {
  constexpr int64_t kBlock = 16;
  int64_t b = First;
  const int64_t end = First + Count;
  for (; b + kBlock <= end; b += kBlock) {
    double sums[kBlock] = {};
    for (int32_t i = 0; i < Taps; ++i) {
      const uint8_t* p = Starts[i] + b;
      const double w = Weights[i];
      for (int64_t j = 0; j < kBlock; ++j) sums[j] += p[j] * w;
    }
    for (int64_t j = 0; j < kBlock; ++j) Out[b + j] = toByte(Factor * sums[j]);
  }
  for (; b < end; ++b) {
    double sum = 0.0;
    for (int32_t i = 0; i < Taps; ++i) sum += Starts[i][b] * Weights[i];
    Out[b] = toByte(Factor * sum);
  }
}

#if defined(VARNEXA_CONVOLVE_AVX2)

// Four bytes as four doubles.
__attribute__((target("avx2"), always_inline)) inline __m256d fourAsDoubles(const uint8_t* p) noexcept {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// Factor x Sum held to 0..255 (max first: a lane that is not a number takes
// the 0), rounded halves to even, as four integers.
__attribute__((target("avx2"), always_inline)) inline __m128i finishFour(__m256d Sum, __m256d Factor) noexcept {
  const __m256d held =
      _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(Sum, Factor), _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  return _mm256_cvttpd_epi32(_mm256_round_pd(held, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

// The interior 32 bytes at a time, four doubles to a register.
// Multiplications and additions stay separate (no fused multiply-add), so
// every lane rounds as the plain code does.
__attribute__((target("avx2"))) void interiorBytesAvx2(const uint8_t* const* Starts, const double* Weights,
                                                        int32_t Taps, double Factor, uint8_t* Out,
                                                        int64_t Count) noexcept {
  const __m256d factor = _mm256_set1_pd(Factor);
  int64_t b = 0;
  for (; b + 32 <= Count; b += 32) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (int32_t i = 0; i < Taps; ++i) {
      const uint8_t* p = Starts[i] + b;
      const __m256d w = _mm256_set1_pd(Weights[i]);
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(fourAsDoubles(p), w));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(fourAsDoubles(p + 4), w));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(fourAsDoubles(p + 8), w));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(fourAsDoubles(p + 12), w));
      s4 = _mm256_add_pd(s4, _mm256_mul_pd(fourAsDoubles(p + 16), w));
      s5 = _mm256_add_pd(s5, _mm256_mul_pd(fourAsDoubles(p + 20), w));
      s6 = _mm256_add_pd(s6, _mm256_mul_pd(fourAsDoubles(p + 24), w));
      s7 = _mm256_add_pd(s7, _mm256_mul_pd(fourAsDoubles(p + 28), w));
    }
    const __m128i low = _mm_packus_epi16(_mm_packs_epi32(finishFour(s0, factor), finishFour(s1, factor)),
                                         _mm_packs_epi32(finishFour(s2, factor), finishFour(s3, factor)));
    const __m128i high = _mm_packus_epi16(_mm_packs_epi32(finishFour(s4, factor), finishFour(s5, factor)),
                                          _mm_packs_epi32(finishFour(s6, factor), finishFour(s7, factor)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + b), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + b + 16), high);
  }
  if (b < Count) interiorBytesPlain(Starts, Weights, Taps, Factor, Out, b, Count - b);
}

bool processorHasAvx2() noexcept {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

#endif

bool vectorRowsAvailable() noexcept {
#if defined(VARNEXA_CONVOLVE_AVX2)
  return detail::engineChoice.load() == detail::ConvolveEngine::Best && processorHasAvx2();
#else
  return false;
#endif
}

// Columns x1..x2 of one row into Out (pixel x at Out + 3 x (x - x1)).
void convolveRow(const RowJob& Job, const detail::ConvolveRun& Run, int32_t x1, int32_t x2, uint8_t* Out,
                 std::vector<const uint8_t*>& Starts) {
  const int32_t first = std::max(x1, Run.interiorFirst);
  const int32_t last = std::min(x2, Run.interiorLast);
  if (first > last) {
    for (int32_t x = x1; x <= x2; ++x) edgePixel(Job, x, Out + static_cast<int64_t>(x - x1) * 3);
    return;
  }
  for (int32_t x = x1; x < first; ++x) edgePixel(Job, x, Out + static_cast<int64_t>(x - x1) * 3);
  for (int32_t i = 0; i < Job.taps; ++i)
    Starts[static_cast<size_t>(i)] = Job.tapRows[i] + static_cast<int64_t>(first + Job.coXMap[i]) * 3;
  uint8_t* run = Out + static_cast<int64_t>(first - x1) * 3;
  const int64_t bytes = static_cast<int64_t>(last - first + 1) * 3;
#if defined(VARNEXA_CONVOLVE_AVX2)
  if (Run.vectorRows)
    interiorBytesAvx2(Starts.data(), Job.weights, Job.taps, Job.factor, run, bytes);
  else
#endif
    interiorBytesPlain(Starts.data(), Job.weights, Job.taps, Job.factor, run, 0, bytes);
  for (int32_t x = last + 1; x <= x2; ++x) edgePixel(Job, x, Out + static_cast<int64_t>(x - x1) * 3);
}

}  // namespace

// ---- TConvolveThread ------------------------------------------------------------

TConvolveThread::TConvolveThread(bool useThread, int32_t x1_, int32_t y1_, int32_t x2_, int32_t y2_,
                                 const TConvolveSharedFields& sharedFields_, int32_t threadIndex_)
    : TVXExecutor(useThread),
      x1(x1_),
      y1(y1_),
      x2(x2_),
      y2(y2_),
      sharedFields(sharedFields_),
      threadIndex(threadIndex_) {}

void TConvolveThread::DoProgress() {
  if (sharedFields.OnProgress) sharedFields.OnProgress(sharedFields.Sender, percentage);
}

void TConvolveThread::Execute() {
  detail::ConvolveRun& run = *sharedFields.run;
  try {
    // A row of a file-backed image that cannot be mapped fails the call:
    // the image is left as it was.
    if (!computeStripe()) run.failed = true;
  } catch (...) {
    run.failed = true;
    run.meeting.arriveAndWait();
    throw;
  }
  run.meeting.arriveAndWait();
  if (!run.failed) copyStripe();
}

bool TConvolveThread::computeStripe() {
  detail::ConvolveRun& run = *sharedFields.run;
  const TConvolveSharedFields& f = sharedFields;
  std::vector<const uint8_t*> tapRows(static_cast<size_t>(f.ksize));
  std::vector<const uint8_t*> starts(static_cast<size_t>(f.ksize));
  const RowJob job{tapRows.data(), f.coXMap, f.kernel, f.ksize, f.bitmapMaxX, f.factor};
  const int64_t rowBytes = static_cast<int64_t>(f.bitmapMaxX + 1) * 3;
  const bool reports = threadIndex == 0 && f.OnProgress && GetThread() == nullptr;

  // A source row: from the table, or a copy kept in the ring (one worker).
  const auto sourceRow = [&](int32_t y) -> const uint8_t* {
    if (!run.sourceRows.empty()) return run.sourceRows[static_cast<size_t>(y)];
    const size_t slot = static_cast<size_t>(y) % run.ring.size();
    if (run.ringRow[slot] != y) {
      const auto* line = static_cast<const uint8_t*>(f.bitmap->ScanLine(y));
      if (line == nullptr) return nullptr;
      std::memcpy(run.ring[slot].data(), line, static_cast<size_t>(rowBytes));
      run.ringRow[slot] = y;
    }
    return run.ring[slot].data();
  };

  for (int32_t y = y1; y <= y2; ++y) {
    bool complete = true;
    for (int32_t i = 0; i < f.ksize; ++i) {
      const uint8_t* row = sourceRow(std::clamp(y + f.coYMap[i], 0, f.bitmapMaxY));
      complete = complete && row != nullptr;
      tapRows[static_cast<size_t>(i)] = row;
    }
    const int32_t resultRow = y - run.areaY1;
    auto* out = run.resultRows.empty() ? static_cast<uint8_t*>(f.newbmp->ScanLine(resultRow))
                                       : run.resultRows[static_cast<size_t>(resultRow)];
    if (!complete || out == nullptr) return false;
    convolveRow(job, run, x1, x2, out + static_cast<int64_t>(x1 - run.areaX1) * 3, starts);
    if (reports) {
      // An area one row high is done after its row.
      const int32_t now =
          y2 == y1 ? 100 : static_cast<int32_t>(static_cast<double>(y - y1) / static_cast<double>(y2 - y1) * 100.0);
      if (now != percentage) {
        percentage = now;
        DoProgress();
      }
    }
  }
  return true;
}

void TConvolveThread::copyStripe() {
  detail::ConvolveRun& run = *sharedFields.run;
  const auto bytes = static_cast<size_t>(x2 - x1 + 1) * 3;
  const int64_t sourceOffset = static_cast<int64_t>(x1 - run.areaX1) * 3;
  for (int32_t y = y1; y <= y2; ++y) {
    const int32_t resultRow = y - run.areaY1;
    if (!run.sourceRows.empty()) {
      std::memcpy(run.sourceRows[static_cast<size_t>(y)] + static_cast<int64_t>(x1) * 3,
                  run.resultRows[static_cast<size_t>(resultRow)] + sourceOffset, bytes);
      continue;
    }
    // One worker: a row copied out of newbmp before the image's row is
    // mapped, since either may be file-backed.
    const auto* result = static_cast<const uint8_t*>(sharedFields.newbmp->ScanLine(resultRow));
    if (result == nullptr) continue;
    std::vector<uint8_t>& buffer = run.ring.front();
    std::memcpy(buffer.data(), result + sourceOffset, bytes);
    if (auto* line = detail::rowAt(sharedFields.bitmap, y, static_cast<int64_t>(x1) * 3))
      std::memcpy(line, buffer.data(), bytes);
  }
}

// ---- VXConvolve --------------------------------------------------------------------

void VXConvolve(TVXBitmap* Bitmap, std::span<const double> Kernel, int32_t KernelWidth, int32_t KernelHeight,
                double Factor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress,
                TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB || Factor == 0.0) return;
  if (KernelWidth < 1 || KernelHeight < 1 || KernelWidth > kMaxConvolveKernelSide ||
      KernelHeight > kMaxConvolveKernelSide)
    return;
  const int64_t taps = static_cast<int64_t>(KernelWidth) * KernelHeight;
  if (static_cast<uint64_t>(taps) > Kernel.size() || taps > INT32_MAX) return;
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();

  std::vector<int32_t> coXMap(static_cast<size_t>(taps));
  std::vector<int32_t> coYMap(static_cast<size_t>(taps));
  for (int64_t i = 0; i < taps; ++i) {
    coXMap[static_cast<size_t>(i)] = -(KernelWidth / 2) + static_cast<int32_t>(i % KernelWidth);
    coYMap[static_cast<size_t>(i)] = -(KernelHeight / 2) + static_cast<int32_t>(i / KernelWidth);
  }

  TVXBitmap newbmp;
  if (!newbmp.Allocate(area.columns(), area.rows(), vx24RGB)) return;

  const bool rowsStay = Bitmap->Location() != vxFile && !Bitmap->IsVirtual() && newbmp.Location() != vxFile;
  int32_t workers = rowsStay ? std::max(1, VXGetThreadCount(width, height)) : 1;
  workers = std::min(workers, area.rows());
  // Stripes of q + 1 rows, the last one ending at the area's last row.
  const int32_t q = (area.rows() - 1) / workers;
  struct Stripe {
    int32_t first, last;
  };
  std::vector<Stripe> stripes;
  for (int32_t k = 0; k < workers; ++k) {
    const int32_t first = area.y1 + k * (q + 1);
    if (first > area.y2) break;
    stripes.push_back({first, k == workers - 1 ? area.y2 : std::min(first + q, area.y2)});
  }
  const auto count = static_cast<int32_t>(stripes.size());

  detail::ConvolveRun run(count);
  run.areaX1 = area.x1;
  run.areaY1 = area.y1;
  run.interiorFirst = KernelWidth / 2;
  run.interiorLast = (width - 1) - (KernelWidth - 1 - KernelWidth / 2);
  run.vectorRows = vectorRowsAvailable();
  if (rowsStay) {
    run.sourceRows.resize(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
      run.sourceRows[static_cast<size_t>(y)] = static_cast<uint8_t*>(Bitmap->ScanLine(y));
      if (run.sourceRows[static_cast<size_t>(y)] == nullptr) return;
    }
    run.resultRows.resize(static_cast<size_t>(area.rows()));
    for (int32_t y = 0; y < area.rows(); ++y) {
      run.resultRows[static_cast<size_t>(y)] = static_cast<uint8_t*>(newbmp.ScanLine(y));
      if (run.resultRows[static_cast<size_t>(y)] == nullptr) return;
    }
  } else {
    // Distinct source rows one output row needs: at most the kernel's
    // height, and never more than the image has.
    const auto slots = static_cast<size_t>(std::min(KernelHeight, height));
    run.ring.assign(slots, std::vector<uint8_t>(static_cast<size_t>(width) * 3));
    run.ringRow.assign(slots, -1);
  }

  TConvolveSharedFields shared;
  shared.kernel = Kernel.data();
  shared.factor = Factor;
  shared.bitmap = Bitmap;
  shared.ksize = static_cast<int32_t>(taps);
  shared.newbmp = &newbmp;
  shared.coXMap = coXMap.data();
  shared.coYMap = coYMap.data();
  shared.bitmapMaxX = width - 1;
  shared.bitmapMaxY = height - 1;
  shared.OnProgress = OnProgress;
  shared.Sender = Sender;
  shared.run = &run;

  TVXThreadPool pool;
  try {
    for (int32_t k = 0; k < count; ++k) {
      const Stripe& s = stripes[static_cast<size_t>(k)];
      pool.Add(std::make_unique<TConvolveThread>(count > 1, area.x1, s.first, area.x2, s.last, shared, k));
    }
  } catch (...) {
    // A worker that could not start never arrives; those waiting go home
    // without copying.
    run.failed = true;
    run.meeting.abandon();
    try {
      pool.Join();
    } catch (...) {
    }
    throw;
  }
  pool.Join();
  if (!run.failed) Bitmap->Changed();
}

}  // namespace varnexa
