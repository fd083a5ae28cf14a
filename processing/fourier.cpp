// The Fourier spectrum of an image: the planes, the transform that fills
// them and turns them back, the two pictures made of them and the edits of
// frequencies.

#include "processing/fourier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/gray_level.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// Columns gathered and transformed together, so that each plane row is read
// for several columns at once instead of one float per row.
constexpr int32_t kColumnBlock = 16;

// Bytes of a vx24RGB / vx32RGB pixel whose channels the planes hold; 0 for
// formats the transform does not read.
int32_t sourceStep(TVXBitmap& Bitmap) {
  // Both formats keep blue, green and red in their first three bytes, so BuildFT reads either
  // through the same byte numbers and uses this value only as the distance between pixels.
  switch (Bitmap.PixelFormat()) {
    case vx24RGB: return 3;
    case vx32RGB: return 4;
    default: return 0;
  }
}

// ClampByte(Trunc(Value)); NaN, which only a hand-edited spectrum can bring
// about, gives 0.
uint8_t truncByte(double Value) noexcept {
  // Written as a negated comparison because every comparison with NaN is false, so NaN leaves here
  // too and never reaches the cast.
  if (!(Value > 0)) return 0;
  if (Value >= 255) return 255;
  return static_cast<uint8_t>(Value);
}

// Trunc of a zone edge scaled into the spectrum; far edges are held just
// outside the largest square, where the zone is cut anyway.
int32_t truncEdge(double Value) noexcept {
  // The bounds are tested before the cast, since converting a double outside the range of int32_t
  // is undefined.
  if (Value < -1.0) return -1;
  if (Value > kMaxFourierSide) return kMaxFourierSide;
  return static_cast<int32_t>(Value);
}

// One plane of 2 x N x N floats, or nullptr when the memory is not there.
std::unique_ptr<float[]> newPlane(int32_t N) {
  // The size_t factor comes first, so the whole product is worked out in size_t. The floats are
  // uninitialised, and the caller must fill the plane before reading it.
  return std::unique_ptr<float[]>(new (std::nothrow) float[static_cast<size_t>(2) * N * N]);
}

[[noreturn]] void noPlaneMemory() { throw EVXException("Cannot allocate the Fourier transform planes"); }

// Byte of a vx24RGB pixel (blue, green, red) that a colour plane maps to.
constexpr int32_t kChannelByte[3] = {2, 1, 0};  // red, green, blue planes

}  // namespace

TVXFtImage::TVXFtImage() = default;

TVXFtImage::~TVXFtImage() = default;

void TVXFtImage::freePlanes() noexcept {
  for (auto& plane : fPlanes) plane.reset();
}

// The copies are built in local pointers and moved in last. If a plane cannot be allocated, this
// object is left empty, with fN 0 and no planes, instead of holding some of Source's planes.
void TVXFtImage::Assign(TVXFtImage* Source) {
  if (Source == nullptr || Source == this) return;
  freePlanes();
  fN = 0;
  fImageType = vxitUnknown;
  std::unique_ptr<float[]> copies[kPlaneCount];
  for (int32_t p = 0; p < kPlaneCount; ++p) {
    if (!Source->fPlanes[p]) continue;
    copies[p] = newPlane(Source->fN);
    if (!copies[p]) noPlaneMemory();
    std::memcpy(copies[p].get(), Source->fPlanes[p].get(), sizeof(float) * 2 * static_cast<size_t>(Source->fN) * Source->fN);
  }
  // The tables depend on N alone, so they are rebuilt here instead of copied. transformRun takes
  // its length from them, so they have to match fN before the next transform.
  buildTables(Source->fN);
  fN = Source->fN;
  fOffsetX = Source->fOffsetX;
  fOffsetY = Source->fOffsetY;
  fSourceWidth = Source->fSourceWidth;
  fSourceHeight = Source->fSourceHeight;
  OnProgress = Source->OnProgress;
  fImageType = Source->fImageType;
  for (int32_t p = 0; p < kPlaneCount; ++p) fPlanes[p] = std::move(copies[p]);
}

void TVXFtImage::CalcFFTImageSize(int32_t ImageWidth, int32_t ImageHeight, int32_t& FFTImageWidthHeight) {
  const int32_t side = std::max(ImageWidth, ImageHeight);
  // Finds the smallest power of two that holds the longer side: 640 x 480 gives 1024. Sides of 0
  // or 1 give 1, and the loop stops at 2^30 because one more shift would overflow int32_t.
  int32_t n = 1;
  while (n < side && n < (int32_t{1} << 30)) n <<= 1;
  FFTImageWidthHeight = n;
}

void TVXFtImage::CalcSuitableSourceSize(int32_t OrigWidth, int32_t OrigHeight, int32_t& NewWidth,
                                        int32_t& NewHeight) {
  // In 64 bits: the products of two sides overflow 32.
  if (OrigHeight < OrigWidth) {
    // The longer side becomes a third of itself but at least 128, and the other follows in
    // proportion, truncated: 1200 x 900 gives 400 x 300, while 90 x 60 grows to 128 x 85. A very
    // thin image can get a short side of 0.
    NewWidth = std::max(OrigWidth / 3, 128);
    NewHeight = OrigWidth == 0 ? 0 : static_cast<int32_t>(int64_t{NewWidth} * OrigHeight / OrigWidth);
  } else {
    NewHeight = std::max(OrigHeight / 3, 128);
    NewWidth = OrigHeight == 0 ? 0 : static_cast<int32_t>(int64_t{NewHeight} * OrigWidth / OrigHeight);
  }
}

// ---- transform ----------------------------------------------------------------------

void TVXFtImage::buildTables(int32_t N) {
  if (N == fTableSize) return;
  int32_t m = 0;
  while ((int32_t{1} << m) < N) ++m;
  // Half a turn is enough: transformRun indexes with j * stride, where j < h and stride = N /
  // (2h), which stays below N / 2.
  const int32_t half = N / 2;
  fSines.resize(half);
  fCosines.resize(half);
  // Both from the angle, not the sine at a quarter turn further on, which
  // for N = 2 would be the sine of 0 where the cosine of 0 is meant.
  for (int32_t i = 0; i < half; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / N;
    fSines[i] = std::sin(angle);
    fCosines[i] = std::cos(angle);
  }
  fBitReversed.resize(N);
  // Reverses the lowest m bits of each index. For N = 8, m is 3, so 3 (binary 011) maps to 6 (110)
  // and 1 maps to 4.
  for (int32_t i = 0; i < N; ++i) {
    int32_t r = 0;
    for (int32_t b = 0; b < m; ++b)
      if (i & (int32_t{1} << b)) r |= int32_t{1} << (m - 1 - b);
    fBitReversed[i] = r;
  }
  // Both directions scale each run by 1 / sqrt(N). A forward and an inverse transform of a plane
  // put every value through four runs, 1 / N^2 in all, which cancels the growth of the unscaled
  // sums, so an unedited plane comes back at its original size.
  fScale = N > 0 ? 1.0 / std::sqrt(static_cast<double>(N)) : 1.0;
  fTableSize = N;
}

// Iterative radix 2, decimation in time: the input in bit-reversed order,
// then butterflies of spans 2, 4, ... N whose twiddles step through the
// table at N / span.
void TVXFtImage::transformRun(double* Re, double* Im, double Sign) const noexcept {
  const int32_t n = fTableSize;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = fBitReversed[i];
    // Each pair is swapped only from its lower index; swapping again from the higher one would
    // undo it.
    if (j > i) {
      std::swap(Re[i], Re[j]);
      std::swap(Im[i], Im[j]);
    }
  }
  for (int32_t h = 1; h < n; h <<= 1) {
    // h is half the span of a butterfly. For N = 8, h runs through 1, 2, 4 and the stride through
    // 4, 2, 1, so each stage spreads its h twiddles over the same half turn.
    const int32_t stride = n / (2 * h);
    for (int32_t start = 0; start < n; start += 2 * h) {
      for (int32_t j = 0; j < h; ++j) {
        const double wr = fCosines[j * stride];
        const double wi = Sign * fSines[j * stride];
        const int32_t a = start + j;
        const int32_t b = a + h;
        // The rotated value is held in ur and ui because both parts of element b are needed for
        // each. Element b is then written before element a, as it needs the old value of a.
        const double ur = Re[b] * wr - Im[b] * wi;
        const double ui = Re[b] * wi + Im[b] * wr;
        Re[b] = Re[a] - ur;
        Im[b] = Im[a] - ui;
        Re[a] += ur;
        Im[a] += ui;
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    Re[i] *= fScale;
    Im[i] *= fScale;
  }
}

void TVXFtImage::transformPlane(float* Plane, int32_t Direction, int32_t PlaneNo, int32_t PlaneTotal) {
  // Direction 1 is the inverse that BuildBitmap asks for; BuildFT passes -1 for the forward
  // transform. Both run in place, over all rows and then all columns, in double precision between
  // float planes.
  const double sign = Direction == 1 ? 1.0 : -1.0;
  const int32_t n = fN;
  std::vector<double> re(static_cast<size_t>(kColumnBlock) * n);
  std::vector<double> im(static_cast<size_t>(kColumnBlock) * n);
  for (int32_t y = 0; y < n; ++y) {
    // A plane row holds the n real parts followed by the n imaginary parts, hence row[n + x].
    float* row = planeRow(Plane, y);
    for (int32_t x = 0; x < n; ++x) {
      re[x] = row[x];
      im[x] = row[n + x];
    }
    transformRun(re.data(), im.data(), sign);
    for (int32_t x = 0; x < n; ++x) {
      row[x] = static_cast<float>(re[x]);
      row[n + x] = static_cast<float>(im[x]);
    }
  }
  const int64_t total = int64_t{n} * PlaneTotal;
  for (int32_t c0 = 0; c0 < n; c0 += kColumnBlock) {
    // n is a power of two, so the blocks come out even from n = 16 up; only a smaller square gives
    // a short block.
    const int32_t count = std::min(kColumnBlock, n - c0);
    for (int32_t y = 0; y < n; ++y) {
      const float* row = planeRow(Plane, y);
      for (int32_t b = 0; b < count; ++b) {
        // Turns each column of the block into a contiguous run of n values at b * n, the layout
        // transformRun works on. The loop after the transforms puts them back the same way.
        re[static_cast<size_t>(b) * n + y] = row[c0 + b];
        im[static_cast<size_t>(b) * n + y] = row[n + c0 + b];
      }
    }
    for (int32_t b = 0; b < count; ++b)
      transformRun(re.data() + static_cast<size_t>(b) * n, im.data() + static_cast<size_t>(b) * n, sign);
    for (int32_t y = 0; y < n; ++y) {
      float* row = planeRow(Plane, y);
      for (int32_t b = 0; b < count; ++b) {
        row[c0 + b] = static_cast<float>(re[static_cast<size_t>(b) * n + y]);
        row[n + c0 + b] = static_cast<float>(im[static_cast<size_t>(b) * n + y]);
      }
    }
    // Only the column pass reports, one call per column. With three planes of side 256, column 128
    // of the second gives (256 + 128) * 100 / 768 = 50. The last column gives 99, so 100 is never
    // sent.
    if (OnProgress)
      for (int32_t c = c0; c < c0 + count; ++c)
        OnProgress(this, static_cast<int32_t>((int64_t{PlaneNo} * n + c) * 100 / total));
  }
}

std::vector<float*> TVXFtImage::presentPlanes() const {
  // The pointers are borrowed from fPlanes, in plane order, and hold only until the planes are
  // freed or replaced.
  std::vector<float*> planes;
  for (const auto& plane : fPlanes)
    if (plane) planes.push_back(plane.get());
  return planes;
}

// ---- spectrum -----------------------------------------------------------------------

void TVXFtImage::BuildFT(TVXBitmap* fOrigBitmap, TVXFtImageType ImageType) {
  if (fOrigBitmap == nullptr || fOrigBitmap->IsEmpty()) return;
  const int32_t step = sourceStep(*fOrigBitmap);
  if (step == 0) return;
  const int32_t width = fOrigBitmap->Width();
  const int32_t height = fOrigBitmap->Height();
  int32_t n = 0;
  CalcFFTImageSize(width, height, n);
  // This check, like the returns above, comes before any member changes, so a refused image leaves
  // the earlier spectrum in place.
  if (n > kMaxFourierSide) throw EVXException("The image is too large for the Fourier transform");

  fImageType = ImageType;
  freePlanes();
  // fN stays 0 until all planes and tables exist. The other methods take 0 as "no spectrum", so a
  // failed allocation below leaves an object they can still be called on.
  fN = 0;
  fSourceWidth = width;
  fSourceHeight = height;
  // Centres the image in the square: a width of 100 in 128 starts at column 14. BuildBitmap uses
  // the same offsets to cut the image out again.
  fOffsetX = (n - width) / 2;
  fOffsetY = (n - height) / 2;

  // Which planes, and from which byte of a pixel (-1: the grey level).
  std::vector<std::pair<int32_t, int32_t>> work;
  // Any other image type leaves the list empty: fN is still set, but there are no planes, so both
  // pictures come out black.
  if (ImageType == vxitRGB)
    work = {{kRed, 2}, {kGreen, 1}, {kBlue, 0}};
  else if (ImageType == vxitGrayscale)
    work = {{kGray, -1}};
  for (const auto& [index, channel] : work) {
    fPlanes[index] = newPlane(n);
    if (!fPlanes[index]) {
      freePlanes();
      fImageType = vxitUnknown;
      noPlaneMemory();
    }
  }
  buildTables(n);
  fN = n;

  const GrayWeights weights = GrayWeights::Current();
  const auto valueAt = [&](const uint8_t* pixel, int32_t channel) -> int32_t {
    return channel < 0 ? weights.Level(pixel[2], pixel[1], pixel[0]) : pixel[channel];
  };
  const int32_t planeCount = static_cast<int32_t>(work.size());
  for (int32_t p = 0; p < planeCount; ++p) {
    const auto [index, channel] = work[p];
    float* plane = fPlanes[index].get();
    // The zeros serve as the padding around the image and stand in for any source row that cannot
    // be read.
    std::memset(plane, 0, sizeof(float) * 2 * static_cast<size_t>(n) * n);
    // The padding is 0, so the largest value of the plane is the source's.
    int32_t largest = 0;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* src = detail::rowAt(fOrigBitmap, y);
      if (src == nullptr) continue;
      for (int32_t x = 0; x < width; ++x) largest = std::max(largest, valueAt(src + int64_t{x} * step, channel));
    }
    // Scales the brightest value of the plane to 1; the floor of 1 avoids 0 / 0 on an all-black
    // plane. The divisor is not kept, so BuildBitmap has to find a brightness range of its own.
    const double divisor = std::max(static_cast<double>(largest), 1.0);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* src = detail::rowAt(fOrigBitmap, y);
      if (src == nullptr) continue;
      float* dst = planeRow(plane, y + fOffsetY) + fOffsetX;
      // (-1)^(x + y) in square coordinates moves the zero frequency to
      // (N div 2, N div 2).
      const bool oddStart = ((y + fOffsetY + fOffsetX) & 1) != 0;
      for (int32_t x = 0; x < width; ++x) {
        const float v = static_cast<float>(valueAt(src + int64_t{x} * step, channel) / divisor);
        // Negates when x and the row's starting parity differ, which is when the square
        // coordinates add up to an odd number. With offsets 14 and 14, row 0 starts even: x = 0
        // keeps its sign and x = 1 is negated.
        dst[x] = ((x & 1) != 0) != oddStart ? -v : v;
      }
    }
    transformPlane(plane, -1, p, planeCount);
  }
}

void TVXFtImage::GetFTImage(TVXBitmap* Bitmap) {
  if (Bitmap == nullptr || fN == 0) return;
  const int32_t n = fN;
  if (!Bitmap->Allocate(n, n, vx24RGB)) throw EVXException("Cannot allocate the spectrum picture");
  for (int32_t y = 0; y < n; ++y)
    if (uint8_t* row = detail::rowAt(Bitmap, y)) std::memset(row, 0, static_cast<size_t>(n) * 3);

  // ln(sqrt(|z|)) = ln(re^2 + im^2) / 4, kept as the single-precision
  // value a copy of the plane would hold.
  const auto logMagnitude = [](float Re, float Im) -> float {
    const double square = double{Re} * Re + double{Im} * Im;
    // A frequency of exactly 0, such as one cleared by an edit, would give minus infinity and
    // spoil the range, so it counts as 0. Magnitudes below 1 give negative values, so 0 need not
    // be the least.
    return square > 0 ? static_cast<float>(0.25 * std::log(square)) : 0.0f;
  };
  for (int32_t index = 0; index < kPlaneCount; ++index) {
    const float* plane = fPlanes[index].get();
    if (plane == nullptr) continue;
    float least = 0, most = 0;
    bool first = true;
    for (int32_t y = 0; y < n; ++y) {
      const float* row = planeRow(plane, y);
      for (int32_t x = 0; x < n; ++x) {
        const float v = logMagnitude(row[x], row[n + x]);
        if (first || v < least) least = v;
        if (first || v > most) most = v;
        first = false;
      }
    }
    if (std::fabs(least) < 0.00001f) least = 0;
    // A flat plane gets scale 0 and comes out black instead of dividing by zero. Otherwise least
    // maps to 0 and most to 255: from -3 to 2 the scale is 51, and a value of 0 becomes 153.
    const double scale = most == least ? 0.0 : 255.0 / (double{most} - least);
    for (int32_t y = 0; y < n; ++y) {
      const float* row = planeRow(plane, y);
      uint8_t* dst = detail::rowAt(Bitmap, y);
      if (dst == nullptr) continue;
      for (int32_t x = 0; x < n; ++x) {
        const uint8_t level = truncByte((double{logMagnitude(row[x], row[n + x])} - least) * scale);
        uint8_t* pixel = dst + int64_t{x} * 3;
        if (index == kGray)
          pixel[0] = pixel[1] = pixel[2] = level;
        else
          pixel[kChannelByte[index]] = level;
      }
    }
  }
}

void TVXFtImage::BuildBitmap(TVXBitmap* Bitmap) {
  if (Bitmap == nullptr || fN == 0) return;
  const int32_t n = fN;
  const int32_t width = fSourceWidth;
  const int32_t height = fSourceHeight;
  // The alpha channel is taken off before the bitmap is allocated anew, then put back below,
  // resampled if the size has changed.
  std::unique_ptr<TVXBitmap> alpha = Bitmap->HasAlphaChannel() ? Bitmap->DetachAlphaChannel(false) : nullptr;
  if (!Bitmap->Allocate(width, height, vx24RGB)) throw EVXException("Cannot allocate the inverse transform's image");
  if (alpha) {
    if (alpha->Width() != width || alpha->Height() != height) {
      try {
        alpha->Resample(width, height, rfNone, false, false);
      } catch (...) {
        // The alpha channel is optional here: if resampling fails it is dropped and the image is
        // still built without it.
        alpha.reset();
      }
    }
    if (alpha && (alpha->IsEmpty() || alpha->Width() != width || alpha->Height() != height)) alpha.reset();
    if (alpha) Bitmap->ReplaceAlphaChannel(std::move(alpha));
  }
  for (int32_t y = 0; y < height; ++y)
    if (uint8_t* row = detail::rowAt(Bitmap, y)) std::memset(row, 0, static_cast<size_t>(width) * 3);

  const std::vector<float*> planes = presentPlanes();
  if (planes.empty()) return;
  // The inverse is worked out on a copy, so the spectrum stays editable.
  std::unique_ptr<float[]> copy = newPlane(n);
  if (!copy) noPlaneMemory();
  const int32_t planeCount = static_cast<int32_t>(planes.size());
  // Counts only the planes present, as the progress formula expects, while index also steps over
  // the missing ones.
  int32_t p = 0;
  for (int32_t index = 0; index < kPlaneCount; ++index) {
    if (!fPlanes[index]) continue;
    std::memcpy(copy.get(), fPlanes[index].get(), sizeof(float) * 2 * static_cast<size_t>(n) * n);
    // No second (-1)^(x + y): the absolute value taken next removes it.
    transformPlane(copy.get(), 1, p++, planeCount);
    float least = 0, most = 0;
    for (int32_t y = 0; y < n; ++y) {
      float* row = planeRow(copy.get(), y);
      for (int32_t x = 0; x < n; ++x) {
        // Only the real part is used. The range is taken over the whole square, padding included:
        // grey levels 50 to 200 come back as 0.25 to 1, and with padding near 0 the 50 ends up
        // near 63. Without padding, 0.25 is the least and the 50 becomes 0.
        const float v = std::fabs(row[x]);
        row[x] = v;
        if ((x == 0 && y == 0) || v < least) least = v;
        if ((x == 0 && y == 0) || v > most) most = v;
      }
    }
    const double span = double{most} - least;
    for (int32_t y = 0; y < height; ++y) {
      const float* src = planeRow(copy.get(), y + fOffsetY) + fOffsetX;
      uint8_t* dst = detail::rowAt(Bitmap, y);
      if (dst == nullptr) continue;
      for (int32_t x = 0; x < width; ++x) {
        const float value = span == 0 ? 0.0f : static_cast<float>((double{src[x]} - least) * 255 / span);
        const uint8_t level = truncByte(value);
        uint8_t* pixel = dst + int64_t{x} * 3;
        if (index == kGray)
          pixel[0] = pixel[1] = pixel[2] = level;
        else
          pixel[kChannelByte[index]] = level;
      }
    }
  }
}

TVXComplexColor TVXFtImage::GetComplexImage(int32_t x, int32_t y) {
  TVXComplexColor result;
  // With no spectrum fN is 0, so every position is refused here.
  if (x < 0 || y < 0 || x >= fN || y >= fN) return result;
  const auto at = [&](int32_t index, float*& Real, float*& Imag) {
    if (!fPlanes[index]) return;
    float* row = planeRow(fPlanes[index].get(), y);
    // These point into the plane itself, so writing through them edits the spectrum. They stop
    // being valid once BuildFT or Assign replaces the planes.
    Real = row + x;
    Imag = row + fN + x;
  };
  at(kRed, result.real_Red, result.imag_Red);
  at(kGreen, result.real_Green, result.imag_Green);
  at(kBlue, result.real_Blue, result.imag_Blue);
  at(kGray, result.real_gray, result.imag_gray);
  return result;
}

// ---- edits --------------------------------------------------------------------------

template <typename Predicate>
void TVXFtImage::setWhere(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag,
                          Predicate&& Inside) {
  // Both corners are inclusive. With no spectrum fN - 1 is -1, so the range is empty and nothing
  // is touched.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, fN - 1);
  y2 = std::min(y2, fN - 1);
  if (x1 > x2 || y1 > y2) return;
  const std::vector<float*> planes = presentPlanes();
  for (float* plane : planes)
    for (int32_t y = y1; y <= y2; ++y) {
      float* row = planeRow(plane, y);
      for (int32_t x = x1; x <= x2; ++x)
        if (Inside(x, y)) {
          row[x] = vreal;
          row[fN + x] = vimag;
        }
    }
}

void TVXFtImage::HiPass(int32_t radius) {
  // Trunc(sqrt(d2)) <= radius exactly when d2 < (radius + 1)^2.
  if (radius < 0) return;
  // For radius 2 the limit is 9: offset (2, 2), at 8, is cleared and (3, 0), at 9, is kept. Radius
  // 0 clears the centre alone. In 64 bits even the largest radius fits.
  const int64_t limit = (int64_t{radius} + 1) * (int64_t{radius} + 1);
  const int32_t centre = fN / 2;
  setWhere(0, 0, fN - 1, fN - 1, 0.0f, 0.0f, [&](int32_t x, int32_t y) {
    const int64_t dx = x - centre, dy = y - centre;
    return dx * dx + dy * dy < limit;
  });
}

void TVXFtImage::LoPass(int32_t radius) {
  // The complement of HiPass: the same limit, with everything at or beyond it cleared. A negative
  // radius gives limit 0, which clears the whole spectrum, centre included.
  const int64_t limit = radius < 0 ? 0 : (int64_t{radius} + 1) * (int64_t{radius} + 1);
  const int32_t centre = fN / 2;
  setWhere(0, 0, fN - 1, fN - 1, 0.0f, 0.0f, [&](int32_t x, int32_t y) {
    const int64_t dx = x - centre, dy = y - centre;
    return dx * dx + dy * dy >= limit;
  });
}

void TVXFtImage::ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag) {
  setWhere(x1, y1, x2, y2, vreal, vimag, [](int32_t, int32_t) { return true; });
}

void TVXFtImage::ClearZone(TVXMask* mask, float vreal, float vimag) {
  if (mask == nullptr || mask->IsEmpty()) return;
  const int32_t depth = mask->BitsPerPixel();
  if (depth != 1 && depth != 8) return;
  // Cut to the mask's own size, because the predicate reads mask rows without a range check and
  // setWhere only cuts to the spectrum.
  const int32_t x2 = std::min(mask->X2(), mask->Width() - 1);
  const int32_t y2 = std::min(mask->Y2(), mask->Height() - 1);
  // Rows of the mask are read once per spectrum row, not per value.
  int32_t rowIndex = -1;
  const uint8_t* bits = nullptr;
  setWhere(mask->X1(), mask->Y1(), x2, y2, vreal, vimag, [&](int32_t x, int32_t y) {
    if (y != rowIndex) {
      // setWhere goes through the rows once per plane, so the row is looked up again when the next
      // plane starts over at the top.
      bits = mask->GetScanLine(y);
      rowIndex = y;
    }
    // In a 1-bit mask the leftmost pixel is the highest bit: x = 10 is byte 1, bit 0x20.
    return depth == 8 ? bits[x] != 0 : (bits[x >> 3] & (0x80 >> (x & 7))) != 0;
  });
}

// ---- core ---------------------------------------------------------------------------

void VXFTClearZone(TVXBitmap* Bitmap, int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale,
                   const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  TVXFtImage ft;
  // Passes the caller's Sender on in place of the local ft. The values run up twice, once for
  // BuildFT and once for BuildBitmap.
  if (OnProgress) ft.OnProgress = [&OnProgress, Sender](TObject*, int32_t per) { OnProgress(Sender, per); };
  ft.BuildFT(Bitmap, GrayScale ? vxitGrayscale : vxitRGB);
  int32_t previewWidth = 0, previewHeight = 0, previewSide = 0;
  TVXFtImage::CalcSuitableSourceSize(Bitmap->Width(), Bitmap->Height(), previewWidth, previewHeight);
  TVXFtImage::CalcFFTImageSize(previewWidth, previewHeight, previewSide);
  // The zone is given in the spectrum of the reduced preview, so it is scaled to the full one. A
  // 1200 x 900 image has a 400 x 300 preview with side 512 and a full side of 2048, so k is 4 and
  // an edge at 100 moves to 400.
  const double k = static_cast<double>(ft.ComplexWidth()) / previewSide;
  ft.ClearZone(truncEdge(tx1 * k), truncEdge(ty1 * k), truncEdge(tx2 * k), truncEdge(ty2 * k), 0.0f, 0.0f);
  ft.BuildBitmap(Bitmap);
}

}  // namespace varnexa
