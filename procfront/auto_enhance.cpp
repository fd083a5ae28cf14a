// Automatic enhancement and white balance: corrections computed from the
// image itself. The working planes are single-precision floats of the
// image's (or the reduced copy's) size.

#include "procfront/auto_enhance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "platform/rtl/rtl_math.h"
#include "processing/colour_adjust.h"
#include "processing/edge_detection.h"
#include "processing/gaussian_blur.h"
#include "processing/levels.h"
#include "procfront/resample_front.h"

namespace varnexa {

namespace {

// Changes the tones and colours of a bitmap in place, with corrections worked out from pixel
// statistics, pixel contrasts or blurred float planes. The entry points first check that there are
// usable pixels, then gather sums, tables or planes, and write pixels once those are ready. The
// white balances reduce their statistics to three coefficients and share one table-mapping path.
// The retinex and the local adaptation share the separable plane blur, each choosing its own
// recursive Gaussian. Channel index 0 is blue, 1 green and 2 red throughout, so tables, sums and
// coefficients must keep that order.
constexpr double kPi = 3.14159265358979323846;

// The gate for code that reads rows as TRGB: the positive sizes also keep later divisions by
// width, height or pixel count defined.
bool holdsRgb(TVXBitmap* Bitmap) {
  return Bitmap != nullptr && Bitmap->Width() > 0 && Bitmap->Height() > 0 && Bitmap->PixelFormat() == vx24RGB;
}

TRGB* rgbRow(TVXBitmap* Bitmap, int32_t Y) { return static_cast<TRGB*>(Bitmap->ScanLine(Y)); }

// An index other than 0 or 1 selects red, so callers have to keep K within 0..2.
uint8_t channel(const TRGB& Pixel, int32_t K) { return K == 0 ? Pixel.b : K == 1 ? Pixel.g : Pixel.r; }
uint8_t& channel(TRGB& Pixel, int32_t K) { return K == 0 ? Pixel.b : K == 1 ? Pixel.g : Pixel.r; }

// The clamp comes before the narrowing to int32_t, so a huge value cannot wrap; -1 and 256 suffice
// to tell VXClampByte which end was passed.
uint8_t clampRound(double Value) {
  return VXClampByte(static_cast<int32_t>(std::clamp<double>(Round(Value), -1.0, 256.0)));
}
// Same path as clampRound but dropping the fraction: 178.9 gives 178 here.
uint8_t clampTrunc(double Value) {
  return VXClampByte(static_cast<int32_t>(std::clamp<double>(Trunc(Value), -1.0, 256.0)));
}

// Progress W: Trunc(r / H x 100) after row r.
void reportRow(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t Row, int32_t Height) {
  // Row is zero-based, so the last report stays below 100: row 199 of 200 gives 99.
  if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(Row) / Height * 100.0)));
}

// Maps every pixel's channels through three tables (blue, green, red);
// progress W'.
void mapChannels(TVXBitmap* Bitmap, const uint8_t (&Tables)[3][256], const TVXProgressEvent& OnProgress,
                 TObject* Sender) {
  // Each output byte depends on its own input byte alone, which is why the rows can be rewritten
  // in place.
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const double step = 100.0 / height;
  for (int32_t y = 0; y < height; ++y) {
    TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      row[x].b = Tables[0][row[x].b];
      row[x].g = Tables[1][row[x].g];
      row[x].r = Tables[2][row[x].r];
    }
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(y * step)));
  }
}

// ---- automatic colour equalisation -----------------------------------------------------

struct Plane {
  // Values lie row after row without padding, so the element below is exactly width further on;
  // the column blur uses that as its stride.
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> values;

  // An empty plane, for a variable that is assigned a full one later.
  Plane() = default;
  Plane(int32_t Width, int32_t Height, float Value = 0.0f)
      : width(Width), height(Height), values(static_cast<size_t>(Width) * static_cast<size_t>(Height), Value) {}
  float* row(int32_t Y) { return values.data() + static_cast<size_t>(Y) * static_cast<size_t>(width); }
  float& at(int32_t X, int32_t Y) { return row(Y)[X]; }
};

// The matches of a full-image level V among the reduced copy's levels in a
// window: the nearest level at or below and at or above, each with its
// equalised value.
struct LevelMatch {
  // The defaults apply when a side has no match. With neither side found they form the line from 0
  // to 255, which returns the level unchanged.
  int32_t lowBefore = 0, lowAfter = 0;
  int32_t highBefore = 255, highAfter = 255;
};

}  // namespace

// Works in two halves: a pairwise comparison on the reduced copy, then a lookup that carries its
// result to full size. The first half compares each copy pixel with the whole copy, so its cost
// grows with the square of the copy's pixel count; SubsampledSize is what holds it down.
void VXAutoEqualization(TVXBitmap* Bitmap, int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour,
                        const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!holdsRgb(Bitmap) || SubsampledSize <= 0) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const double tanS = std::tan(Slope * kPi / 180.0);
  // Largest contribution of one pair, in levels after the slope is applied: Slope 45 and Cut 50
  // give 0.5 x 1 x 255 = 127.5.
  const double limit = Cut / 100.0 * tanS * 255.0;
  // A negative limit (a negative Cut, or a slope past 90 degrees) bounds the
  // same interval from the other side.
  const double low = std::min(-limit, limit), high = std::max(-limit, limit);
  // One whole-number factor, taken from the width, serves both directions and so roughly keeps the
  // proportions: 1000 columns for a size of 250 give 4, and 600 rows become 150.
  const int32_t factor = std::max<int32_t>(1, static_cast<int32_t>(Trunc(static_cast<double>(width) / SubsampledSize)));
  // A strip thinner than the factor still keeps one row.
  const int32_t w = std::max(1, width / factor), h = std::max(1, height / factor);
  TVXBitmap reduced(w, h, vx24RGB);
  VXResampleInto(Bitmap, &reduced, rfNone, nullptr, nullptr);

  // 1 / d(dx, dy); the pixel itself weighs as if a million pixels away.
  std::vector<float> inverseDistance(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Indexed by absolute offsets, so one table of the copy's size covers any pair in it and spares
  // a square root per pair.
  for (int32_t dy = 0; dy < h; ++dy)
    for (int32_t dx = 0; dx < w; ++dx) {
      const float d = dx == 0 && dy == 0 ? 1000000.0f : std::sqrt(static_cast<float>(dx * dx + dy * dy));
      inverseDistance[static_cast<size_t>(dy) * w + dx] = 1.0f / d;
    }

  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // The copy's levels before equalisation. It shares its pixel index with response and equalised,
  // and the last stage needs both the old and the new level of a pixel.
  std::vector<TRGB> original(count);
  for (int32_t y = 0; y < h; ++y) std::memcpy(&original[static_cast<size_t>(y) * w], rgbRow(&reduced, y), w * sizeof(TRGB));
  std::vector<float> response(count * 3);
  // Start values far outside what a response can reach, since the normalisation below keeps
  // responses within about -1..1; the first pixel replaces both.
  float minimum[3] = {100000.0f, 100000.0f, 100000.0f}, maximum[3] = {-100000.0f, -100000.0f, -100000.0f};
  for (int32_t py = 0; py < h; ++py) {
    for (int32_t px = 0; px < w; ++px) {
      const TRGB& p = original[static_cast<size_t>(py) * w + px];
      double sum[3] = {0, 0, 0}, largest[3] = {0, 0, 0}, weights = 0;
      for (int32_t jy = 0; jy < h; ++jy) {
        const float* inverseRow = &inverseDistance[static_cast<size_t>(std::abs(py - jy)) * w];
        const TRGB* jRow = &original[static_cast<size_t>(jy) * w];
        for (int32_t jx = 0; jx < w; ++jx) {
          const double inverse = inverseRow[std::abs(px - jx)];
          weights += inverse;
          for (int32_t k = 0; k < 3; ++k) {
            // The difference is multiplied by the slope before it is limited, so a steep slope
            // drives small differences to the limit and makes the response closer to a count of
            // darker against brighter pixels.
            const double r =
                std::clamp((static_cast<double>(channel(p, k)) - channel(jRow[jx], k)) * tanS, low, high);
            sum[k] += r * inverse;
            largest[k] = std::max(largest[k], std::abs(r));
          }
        }
      }
      for (int32_t k = 0; k < 3; ++k) {
        // Dividing by the largest contribution times the total weight makes responses comparable
        // between pixels. The product is 0 only when no pair contributed, as in a flat channel or
        // with Cut 0; the sum is then 0 too, and 1 avoids 0 / 0.
        double norm = largest[k] * weights;
        if (norm == 0) norm = 1;
        const float value = static_cast<float>(sum[k] / norm);
        response[(static_cast<size_t>(py) * w + px) * 3 + k] = value;
        minimum[k] = std::min(minimum[k], value);
        maximum[k] = std::max(maximum[k], value);
      }
    }
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(py) / h * 50.0)));
  }

  std::vector<TRGB> equalised(count);
  for (int32_t k = 0; k < 3; ++k) {
    // Stretches the channel's responses over 0..255: with extremes -0.5 and 0.5, a response of 0.3
    // becomes 0.8 x 255 = 204. When all responses are equal the difference below is 0 whatever the
    // scale, so 255 merely avoids a division by zero.
    const double scale = maximum[k] == minimum[k] ? 255.0 : 255.0 / (static_cast<double>(maximum[k]) - minimum[k]);
    for (size_t i = 0; i < count; ++i)
      channel(equalised[i], k) = clampRound((static_cast<double>(response[i * 3 + k]) - minimum[k]) * scale);
  }

  // The full image takes, per channel, the equalised values of the reduced
  // copy's nearest levels around its own place, interpolated by its level.
  const double ratio = static_cast<double>(width) / w;
  // Percentages repeat over many rows of a tall image; only a change is reported, and -1 lets the
  // first one through.
  int32_t lastReport = -1;
  for (int32_t y = 0; y < height; ++y) {
    TRGB* row = rgbRow(Bitmap, y);
    const int32_t ys = static_cast<int32_t>(Trunc(y / ratio));
    // Rows left over from the integer reduction can give ys equal to h; the two limits then still
    // leave the copy's last row in the window.
    const int32_t top = std::max(0, ys - 1), bottom = std::min(h - 1, ys + 1);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t xs = static_cast<int32_t>(Trunc(x / ratio));
      // A larger Neighbour widens the search sideways only; vertically it stays at one row either
      // side.
      const int32_t left = std::max(0, xs - Neighbour), right = std::min(w - 1, xs + Neighbour);
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t v = channel(row[x], k);
        LevelMatch m;
        // Largest possible distances, so the first level found on a side is accepted. The strict
        // comparisons below keep the earliest of equally near pixels in row order, which matters
        // because equal levels may have different equalised values.
        int32_t below = std::numeric_limits<int32_t>::max(), above = std::numeric_limits<int32_t>::max();
        for (int32_t wy = top; wy <= bottom; ++wy)
          for (int32_t wx = left; wx <= right; ++wx) {
            const size_t i = static_cast<size_t>(wy) * w + wx;
            const int32_t o = channel(original[i], k);
            if (v - o >= 0 && v - o < below) {
              below = v - o;
              m.lowBefore = o;
              m.lowAfter = channel(equalised[i], k);
            }
            if (o - v >= 0 && o - v < above) {
              above = o - v;
              m.highBefore = o;
              m.highAfter = channel(equalised[i], k);
            }
          }
        // Linear interpolation between the two matches: level 100 between 90 -> 60 and 110 -> 120
        // gives 10 x 60 / 20 + 60 = 90. On an exact match both old levels coincide, the first term
        // is 0 and the divisor is held at 1, leaving lowAfter.
        channel(row[x], k) = clampRound(static_cast<double>(v - m.lowBefore) * (m.highAfter - m.lowAfter) /
                                            std::max(1, m.highBefore - m.lowBefore) +
                                        m.lowAfter);
      }
    }
    const int32_t percent = static_cast<int32_t>(Trunc(static_cast<double>(y) / height * 50.0 + 50.0));
    if (OnProgress && percent != lastReport) OnProgress(Sender, percent);
    lastReport = percent;
  }
}

// ---- recursive Gaussians --------------------------------------------------------------

namespace detail {

// Filters in double on a private buffer and writes back only the run itself. The cost per value
// does not depend on Sigma, which keeps the retinex's large scales affordable.
void recursiveGaussian1995(float* Values, int32_t Count, int32_t Stride, double Sigma) {
  if (Count <= 0) return;
  double q;
  // The constant is what the middle formula yields at 0.5, so any smaller Sigma, zero and
  // negatives included, blurs as 0.5 does.
  if (Sigma >= 2.5) q = 0.98711 * Sigma - 0.96330;
  else if (Sigma >= 0.5) q = 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * Sigma);
  else q = 0.1147705;
  const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
  const double b1 = (2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q) / b0;
  const double b2 = -(1.4281 * q * q + 1.26661 * q * q * q) / b0;
  const double b3 = 0.422205 * q * q * q / b0;
  // Makes the four weights sum to 1, so a constant run passes through at its own level.
  const double B = 1.0 - (b1 + b2 + b3);
  // The run mirrored: reversed, as is, reversed.
  const size_t n = static_cast<size_t>(Count);
  // For the run 1 2 3 the buffer holds 3 2 1 1 2 3 3 2 1; each end meets its own mirror image
  // instead of an abrupt stop.
  std::vector<double> w(3 * n);
  for (size_t i = 0; i < n; ++i) {
    const double v = Values[static_cast<ptrdiff_t>(i) * Stride];
    w[n - 1 - i] = v;
    w[n + i] = v;
    w[3 * n - 1 - i] = v;
  }
  // Forward, then backward, each starting from its first value as if the
  // run went on unchanged before it.
  double p1 = w[0], p2 = w[0], p3 = w[0];
  // Overwriting w is fine because the recursion needs past outputs, kept in p1 to p3, and not past
  // inputs.
  for (size_t i = 0; i < 3 * n; ++i) {
    const double v = B * w[i] + b1 * p1 + b2 * p2 + b3 * p3;
    p3 = p2;
    p2 = p1;
    p1 = v;
    w[i] = v;
  }
  p1 = p2 = p3 = w[3 * n - 1];
  // Filtering the forward result in the opposite direction cancels the shift of the first pass and
  // makes the blur symmetric.
  for (size_t i = 3 * n; i-- > 0;) {
    const double v = B * w[i] + b1 * p1 + b2 * p2 + b3 * p3;
    p3 = p2;
    p2 = p1;
    p1 = v;
    w[i] = v;
  }
  // Only the middle third is the real run; the mirrored thirds are dropped.
  for (size_t i = 0; i < n; ++i) Values[static_cast<ptrdiff_t>(i) * Stride] = static_cast<float>(w[n + i]);
}

void recursiveGaussian2002(float* Values, int32_t Count, int32_t Stride, double Sigma) {
  if (Count <= 0) return;
  const double m0 = 1.16680, m1 = 1.10783, m2 = 1.40586;
  // The two branches meet at 3.556, at about 2.509. The adaptation's sigmas use the quadratic one:
  // 3.0 gives q = 1.9833 and 1.5 gives about 0.737.
  const double q = Sigma >= 3.556 ? 0.9804 * (Sigma - 3.556) + 2.5091 : 0.0561 * Sigma * Sigma + 0.5784 * Sigma - 0.2568;
  const double scale = (m0 + q) * (m1 * m1 + m2 * m2 + 2 * m1 * q + q * q);
  const double b1 = -q * (2 * m0 * m1 + m1 * m1 + m2 * m2 + (2 * m0 + 4 * m1) * q + 3 * q * q) / scale;
  const double b2 = q * q * (m0 + 2 * m1 + 3 * q) / scale;
  const double b3 = -q * q * q / scale;
  const double B = m0 * (m1 * m1 + m2 * m2) / scale;
  // y[n] = B x[n] + a1 y[n - 1] + a2 y[n - 2] + a3 y[n - 3].
  const double a1 = -b1, a2 = -b2, a3 = -b3;
  const size_t n = static_cast<size_t>(Count);
  // Input and output are kept apart because the last input value is still needed once the forward
  // pass is done.
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) x[i] = Values[static_cast<ptrdiff_t>(i) * Stride];
  // Forward, the signal taken as constant before its start.
  double p1 = x[0], p2 = x[0], p3 = x[0];
  for (size_t i = 0; i < n; ++i) {
    const double v = B * x[i] + a1 * p1 + a2 * p2 + a3 * p3;
    p3 = p2;
    p2 = p1;
    p1 = v;
    y[i] = v;
  }
  // Backward, started from the state the forward pass would reach past the
  // end if the signal stayed at its last value (Triggs and Sdika).
  const double m[3][3] = {
      {-a3 * a1 + 1.0 - a3 * a3 - a2, (a3 + a1) * (a2 + a3 * a1), a3 * (a1 + a3 * a2)},
      {a1 + a3 * a2, -(a2 - 1.0) * (a2 + a3 * a1), -(a3 * a1 + a3 * a3 + a2 - 1.0) * a3},
      {a3 * a1 + a2 + a1 * a1 - a2 * a2, a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3,
       a3 * (a1 + a3 * a2)}};
  const double norm = 1.0 / ((1.0 + a1 - a2 + a3) * (1.0 - a1 - a2 - a3) * (1.0 + a2 + (a1 - a3) * a3));
  const double last = x[n - 1];
  // The forward pass's final state as deviations from the last input; runs shorter than three
  // values repeat y[0]. For a constant run the deviations vanish, so v equals that constant and
  // the backward pass keeps it.
  const double u[3] = {y[n - 1] - last, (n >= 2 ? y[n - 2] : y[0]) - last, (n >= 3 ? y[n - 3] : y[0]) - last};
  double v[3];
  for (int32_t r = 0; r < 3; ++r) v[r] = B * norm * (m[r][0] * u[0] + m[r][1] * u[1] + m[r][2] * u[2]) + last;
  // v[0] is the output at n - 1, v[1] and v[2] the two past it.
  y[n - 1] = v[0];
  p1 = v[0];
  p2 = v[1];
  p3 = v[2];
  // Starts at n - 2 since n - 1 was set from v[0]; a run of one value skips the loop.
  for (size_t i = n - 1; i-- > 0;) {
    const double value = B * y[i] + a1 * p1 + a2 * p2 + a3 * p3;
    p3 = p2;
    p2 = p1;
    p1 = value;
    y[i] = value;
  }
  for (size_t i = 0; i < n; ++i) Values[static_cast<ptrdiff_t>(i) * Stride] = static_cast<float>(y[i]);
}

}  // namespace detail

namespace {

using Blur1D = void (*)(float*, int32_t, int32_t, double);

// Rows, then columns; Report hears after each row of each pass.
template <class Report>
void blurPlane(Plane& P, double Sigma, Blur1D Blur, Report&& AfterRow) {
  // A two-dimensional Gaussian splits into two one-dimensional ones, so filtering columns over the
  // row result is enough. AfterRow receives pass 0 with a row index, then pass 1 with a column
  // index.
  for (int32_t y = 0; y < P.height; ++y) {
    Blur(P.row(y), P.width, 1, Sigma);
    AfterRow(0, y);
  }
  for (int32_t x = 0; x < P.width; ++x) {
    // Starting at element x and stepping by the width walks down one column in place.
    Blur(P.values.data() + x, P.height, P.width, Sigma);
    AfterRow(1, x);
  }
}

// Zero, negative and NaN input all take the logarithm of the smallest positive double, about
// -744.4, so the result stays finite.
double safeLn(double X) { return X > 0 ? std::log(X) : std::log(4.94e-324); }

}  // namespace

// ---- retinex ---------------------------------------------------------------------------

void VXAutoRetinex(TVXBitmap* Bitmap, int32_t ScaleCount, int32_t ScaleCurve, float Variance, int32_t ScaleHigh,
                   bool Luminance, const TVXProgressEvent& OnProgress, TObject* Sender) {
  // Adds up, over several blur scales, how far each value stands above its surroundings in
  // logarithms, weights that by the colour restoration, and stretches the result around its mean.
  // The bitmap is not written before the final loop.
  if (!holdsRgb(Bitmap)) return;
  const auto report = [&](int32_t Percent) {
    if (OnProgress) OnProgress(Sender, Percent);
  };
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  const int32_t planes = Luminance ? 1 : 3;
  report(0);
  std::vector<Plane> input(planes, Plane(width, height)), output(planes, Plane(width, height));
  // Chroma put aside per pixel, to be joined with the new luminance when the rows are written.
  std::vector<int32_t> cb, cr;
  if (Luminance) {
    cb.resize(static_cast<size_t>(width) * height);
    cr.resize(cb.size());
  }
  for (int32_t y = 0; y < height; ++y) {
    const TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      if (Luminance) {
        int32_t Y = 0, Cb = 0, Cr = 0;
        VXRGB2YCbCr(row[x], Y, Cb, Cr);
        input[0].at(x, y) = static_cast<float>(Y + 1);
        cb[static_cast<size_t>(y) * width + x] = Cb;
        cr[static_cast<size_t>(y) * width + x] = Cr;
      } else {
        // The added 1 moves levels to 1..256, so black has a logarithm.
        for (int32_t k = 0; k < 3; ++k) input[k].at(x, y) = static_cast<float>(channel(row[x], k) + 1);
      }
    }
  }
  report(10);

  const int32_t n = std::max(1, ScaleCount);
  // One scale uses half of ScaleHigh, two use the half and the whole: 240 gives 120, or 120 and
  // 240.
  std::vector<double> scales{ScaleHigh / 2.0, static_cast<double>(ScaleHigh)};
  scales.resize(static_cast<size_t>(std::min(n, 2)));
  if (n > 2) {
    scales.assign(static_cast<size_t>(n), 0.0);
    // Scales below 3 would take the logarithm of nothing.
    const double span = std::log(std::max(1, ScaleHigh - 2));
    for (int32_t i = 0; i < n; ++i) {
      // Equals (ScaleHigh - 2) to the power i / n. With ScaleHigh 102 and four scales it is 1,
      // 3.16, 10 and 31.6, so curve 0 gives 3, 5.16, 12 and 33.6, curve 1 gives 101, 98.84, 92 and
      // 70.4, and any other curve 2, 27.5, 53 and 78.5.
      const double power = std::pow(10.0, i * span / n / std::log(10.0));
      scales[static_cast<size_t>(i)] = ScaleCurve == 0   ? 2.0 + power
                                       : ScaleCurve == 1 ? ScaleHigh - power
                                                         : static_cast<double>(i) * ScaleHigh / n + 2.0;
    }
  }
  Plane blurred;
  for (size_t i = 0; i < scales.size(); ++i) {
    report(static_cast<int32_t>(Trunc(static_cast<double>(i) / scales.size() * 50.0 + 20.0)));
    for (int32_t k = 0; k < planes; ++k) {
      // Each scale starts again from the untouched input; blurring the previous result would
      // compound the sigmas.
      blurred = input[k];
      blurPlane(blurred, scales[i], detail::recursiveGaussian1995, [](int32_t, int32_t) {});
      for (size_t j = 0; j < blurred.values.size(); ++j)
        output[k].values[j] += static_cast<float>((safeLn(input[k].values[j]) - safeLn(blurred.values[j])) /
                                                  static_cast<double>(scales.size()));
    }
  }

  report(80);
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t j = 0; j < pixels; ++j) {
    if (Luminance) {
      const double in = input[0].values[j];
      // With a single plane the factor comes to ln 128, about 4.85, at every pixel, so it acts as
      // a plain gain that the stretch below evens out.
      output[0].values[j] = static_cast<float>((std::log(128.0 * in) - std::log(in)) * output[0].values[j]);
    } else {
      // Weights each channel by its share of the pixel's total: in a grey pixel all three get
      // ln(128 / 3), about 3.75, while a channel with a larger share gets more.
      const double total = std::log(static_cast<double>(input[0].values[j]) + input[1].values[j] + input[2].values[j]);
      for (int32_t k = 0; k < 3; ++k)
        output[k].values[j] =
            static_cast<float>((std::log(128.0 * input[k].values[j]) - total) * output[k].values[j]);
    }
  }
  // The statistics run over all planes together, so the three channels share one stretch and keep
  // their relation to each other.
  double sum = 0, squares = 0;
  for (const Plane& p : output)
    for (float v : p.values) {
      sum += v;
      squares += static_cast<double>(v) * v;
    }
  const double values = static_cast<double>(pixels) * planes;
  const float mean = static_cast<float>(sum / values);
  // Rounding can leave the variance of a nearly flat image slightly below 0, which the square root
  // would turn into NaN.
  const float deviation =
      static_cast<float>(std::sqrt(std::max(0.0, squares / values - static_cast<double>(mean) * mean)));
  const float low = mean - Variance * deviation, high = mean + Variance * deviation;
  // Zero when Variance or the deviation is 0; the replacement keeps the division below defined.
  // Otherwise low maps to 0, high to 255 and the mean to 127.
  float range = high - low;
  if (range == 0) range = 1;
  report(90);
  for (int32_t y = 0; y < height; ++y) {
    TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      const size_t j = static_cast<size_t>(y) * width + x;
      if (Luminance) {
        VXYCbCr2RGB(row[x], clampTrunc((output[0].values[j] - low) * 255.0 / range), cb[j], cr[j]);
      } else {
        for (int32_t k = 0; k < 3; ++k)
          channel(row[x], k) = clampTrunc((output[k].values[j] - low) * 255.0 / range);
      }
    }
  }
  report(100);
}

// ---- local adaptation ------------------------------------------------------------------

void VXAutoAdaptation(TVXBitmap* Bitmap, int32_t Saturation, TObject* Sender, double Gamma,
                      const TVXProgressEvent& OnProgress) {
  // Lifts the luminance in two rounds, then scales each pixel's channels by the gain its luminance
  // received. The work runs on an enlarged picture, so enlarging, filtering and cropping must stay
  // in this order.
  if (!holdsRgb(Bitmap)) return;
  const int32_t originalWidth = Bitmap->Width(), originalHeight = Bitmap->Height();
  // Taken off before the picture grows, so it keeps the original size until it is put back at the
  // end.
  std::unique_ptr<TVXBitmap> alpha = Bitmap->HasAlphaChannel() ? Bitmap->DetachAlphaChannel(false) : nullptr;
  // A border of 8 columns on the left and 8 rows below keeps the filters'
  // edges off the picture.
  Bitmap->Resize(originalWidth + 8, originalHeight + 8, 0.5, 255, vxhRight, vxvTop);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();

  // One record for every stage: each reports base + Trunc(r / H x 9) and
  // moves the base on by its last value.
  TProgressRec progress;
  progress.fOnProgress = OnProgress;
  progress.Sender = Sender;
  progress.per1 = 0.09;
  int32_t base = 0, last = 0;
  // The base stays put during a stage, so endStage must follow the stage's last row: with 100 rows
  // that row reports 8, and the next stage starts 8 higher.
  const auto stageRow = [&](int32_t Row, int32_t Rows) {
    last = static_cast<int32_t>(Trunc(static_cast<double>(Row) / Rows * 9.0));
    if (OnProgress) OnProgress(Sender, base + last);
  };
  const auto endStage = [&] {
    base += last;
    last = 0;
  };

  Plane l0(width, height);
  double sum = 0;
  for (int32_t y = 0; y < height; ++y) {
    const TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t Y = 0, Cb = 0, Cr = 0;
      VXRGB2YCbCr(row[x], Y, Cb, Cr);
      l0.at(x, y) = static_cast<float>(Y / 255.0);
      sum += l0.at(x, y);
    }
    stageRow(y, height);
  }
  endStage();
  // The added border makes both sides at least 9, so this is at least 64 and can divide.
  const double area = static_cast<double>(width - 1) * (height - 1);
  const double mean0 = 0.5 * sum / area;

  // One adaptation: the blurred level plus the image's half mean sets how
  // far each level is lifted.
  const auto adapt = [&](const Plane& Level, double Sigma, double Mean) {
    // The blur works in place, so it gets a copy; the unblurred level is needed again below.
    Plane b = Level;
    blurPlane(b, Sigma, detail::recursiveGaussian2002, [&](int32_t Pass, int32_t Index) {
      const int32_t rows = Pass == 0 ? b.height : b.width;
      stageRow(Index, rows);
      // Rows and columns count as separate stages, so the base must also move on between them,
      // inside the blur.
      if (Index == rows - 1) endStage();
    });
    Plane out(width, height);
    double total = 0;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const double blur = b.at(x, y) + Mean, level = Level.values[static_cast<size_t>(y) * width + x];
        // Level 1 stays 1 and 0 stays 0, while values between rise more in dark surroundings:
        // level 0.2 becomes 0.52 with blur 0.3, but about 0.73 with 0.1. The test avoids 0 / 0
        // where both are black.
        const double v = level + blur > 0 ? (blur + 1.0) * level / (level + blur) : 0.0;
        out.at(x, y) = static_cast<float>(v);
        total += v;
      }
      stageRow(y, height);
    }
    endStage();
    return std::make_pair(std::move(out), 0.5 * total / area);
  };
  // The second round starts from the lifted levels and their own half mean, with a narrower blur.
  // l0 is kept because the gain below is measured against the original luminance.
  auto [l1, mean1] = adapt(l0, 3.0, mean0);
  Plane l2 = adapt(l1, 1.5, mean1).first;

  uint8_t a[256], g[256];
  const double gamma = Gamma > 0 ? Gamma : 1.0;
  for (int32_t i = 0; i < 256; ++i) {
    a[i] = clampRound(std::pow(i / 255.0, 1.0 / 2.2) * 255.0);
    g[i] = clampRound(std::pow(i / 255.0, 1.0 / gamma) * 255.0);
  }
  // This table also serves as divisor below, and entry 0 is the only one that would be 0.
  a[0] = 1;
  TVXBitmap result(width, height, vx24RGB);
  for (int32_t y = 0; y < height; ++y) {
    const TRGB* row = rgbRow(Bitmap, y);
    TRGB* dest = rgbRow(&result, y);
    for (int32_t x = 0; x < width; ++x) {
      const int32_t index = std::clamp<int32_t>(static_cast<int32_t>(Trunc(l0.at(x, y) * 255.0)), 0, 255);
      // Gain from the encoded original luminance to the adapted one, applied alike to the three
      // encoded channels. For index 51, a gives 123; with l2 at 0.7 the ratio is 178.5 / 123, so a
      // channel of 51 becomes 178 before the g table.
      const double ratio = l2.at(x, y) * 255.0 / a[index];
      for (int32_t k = 0; k < 3; ++k) channel(dest[x], k) = g[clampTrunc(a[channel(row[x], k)] * ratio)];
    }
    stageRow(y, height);
  }
  endStage();

  // The saturation step continues from where the stages above stopped.
  progress.val = base;
  VXAdjustSaturation(&result, Saturation, progress);
  // The same anchors as in the enlargement, so the columns and rows added there are the ones cut
  // off.
  result.Resize(originalWidth, originalHeight, 0.5, 255, vxhRight, vxvTop);
  Bitmap->Assign(&result);
  if (alpha) Bitmap->ReplaceAlphaChannel(std::move(alpha));
}

// ---- sharpening ------------------------------------------------------------------------

void VXAutoSharp(TVXBitmap* Bitmap, int32_t Intensity, TObject* Sender, double Rate,
                 const TVXProgressEvent& OnProgress) {
  // Builds a blurred edge map first, then moves each pixel away from its neighbours' mean by an
  // amount the map sets.
  if (!holdsRgb(Bitmap)) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  TVXBitmap edges;
  TProgressRec quiet;
  bool aborting = false;
  // The edge detection gets a record of its own, so OnProgress hears only the row loop below.
  VXInitNullProgress(aborting, true, quiet);
  VXEdgeDetectShenCastan(Bitmap, &edges, 7, Rate, 0.9, 0, true, quiet);
  // An edge map of another size could not be indexed by this picture's coordinates; the bitmap is
  // then left as it was.
  if (edges.Width() != width || edges.Height() != height) return;
  // One byte per pixel, as the map pointer below reads it. The blur that follows makes the
  // strength change gradually around edges.
  edges.SetPixelFormat(vx8g);
  VXGaussianBlur(&edges, nullptr, 4.0, nullptr);

  // Neighbours must be read unsharpened, so results gather here and are copied back at the end.
  TVXBitmap result(width, height, vx24RGB);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* map = static_cast<const uint8_t*>(edges.ScanLine(y));
    TRGB* dest = rgbRow(&result, y);
    const int32_t top = std::max(0, y - 2), bottom = std::min(height - 1, y + 2);
    for (int32_t x = 0; x < width; ++x) {
      // Strength in steps of 0.1, from 0 on a full edge: map value 51 with Intensity 20 gives 0.8
      // x 20 = 16, so 1.6.
      const double k = static_cast<double>(Round((255 - map[x]) / 255.0 * Intensity)) / 10.0;
      const int32_t left = std::max(0, x - 2), right = std::min(width - 1, x + 2);
      // The loops skip the pixel's own row and column, so one is taken off each side of the
      // window: 4 x 4 = 16 neighbours inside the picture, 2 x 2 = 4 in a corner. It is 0 when the
      // picture is one pixel wide or high, hence the test before dividing.
      const int32_t count = (right - left) * (bottom - top);
      int64_t sums[3] = {0, 0, 0};
      for (int32_t wy = top; wy <= bottom; ++wy) {
        if (wy == y) continue;
        const TRGB* row = rgbRow(Bitmap, wy);
        for (int32_t wx = left; wx <= right; ++wx) {
          if (wx == x) continue;
          for (int32_t c = 0; c < 3; ++c) sums[c] += channel(row[wx], c);
        }
      }
      const TRGB& pixel = rgbRow(Bitmap, y)[x];
      for (int32_t c = 0; c < 3; ++c) {
        const int64_t mean = count > 0 ? sums[c] / count : 0;
        const int32_t v = channel(pixel, c);
        // A level of 120 over a mean of 110 with k = 1.6 becomes 120 + 16 = 136.
        channel(dest[x], c) = clampTrunc(v + (v - static_cast<double>(mean)) * k);
      }
    }
    reportRow(OnProgress, Sender, y, height);
  }
  for (int32_t y = 0; y < height; ++y) std::memcpy(rgbRow(Bitmap, y), rgbRow(&result, y), width * sizeof(TRGB));
}

// ---- white balance ---------------------------------------------------------------------

void VXWhiteBalanceCoef(TVXBitmap* Bitmap, const std::array<double, 3>& Coefficients,
                        const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!holdsRgb(Bitmap)) return;
  uint8_t tables[3][256];
  // The product is worked out once per level instead of per pixel: a coefficient of 1.5 turns 100
  // into 150, and 200 into 300, held at 255.
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t i = 0; i < 256; ++i) tables[k][i] = clampTrunc(i * Coefficients[static_cast<size_t>(k)]);
  mapChannels(Bitmap, tables, OnProgress, Sender);
}

void VXWhiteBalanceGrayWorld(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!holdsRgb(Bitmap)) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  uint64_t sums[3] = {0, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    const TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      sums[0] += row[x].b;
      sums[1] += row[x].g;
      sums[2] += row[x].r;
    }
  }
  const double pixels = static_cast<double>(width) * height;
  const double means[3] = {sums[0] / pixels, sums[1] / pixels, sums[2] / pixels};
  const double largest = std::max({means[0], means[1], means[2]});
  std::array<double, 3> coefficients{};
  // Coefficients are 1 or more, so channels are raised and never lowered: means of 100, 120 and
  // 150 give 1.5, 1.25 and 1. A channel with mean 0 is black throughout and keeps 1.
  for (int32_t k = 0; k < 3; ++k) coefficients[static_cast<size_t>(k)] = means[k] == 0 ? 1.0 : largest / means[k];
  VXWhiteBalanceCoef(Bitmap, coefficients, OnProgress, Sender);
}

void VXWhiteBalanceWhiteAt(TVXBitmap* Bitmap, int32_t WhiteX, int32_t WhiteY, const TVXProgressEvent& OnProgress,
                           TObject* Sender) {
  if (!holdsRgb(Bitmap) || WhiteX < 0 || WhiteY < 0 || WhiteX >= Bitmap->Width() || WhiteY >= Bitmap->Height())
    return;
  std::array<int32_t, 3> minima{}, maxima{};
  VXChannelMinMax(Bitmap, minima, maxima);
  // Copied out before the mapping rewrites the row it comes from.
  const TRGB white = rgbRow(Bitmap, WhiteY)[WhiteX];
  std::array<double, 3> coefficients{};
  // A maximum of 250 over a picked value of 200 gives 1.25. A picked channel of 0 counts as 1 to
  // keep the division defined.
  for (int32_t k = 0; k < 3; ++k)
    coefficients[static_cast<size_t>(k)] =
        static_cast<double>(maxima[static_cast<size_t>(k)]) / std::max<int32_t>(1, channel(white, k));
  VXWhiteBalanceCoef(Bitmap, coefficients, OnProgress, Sender);
}

void VXWhiteBalanceAutoWhite(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!holdsRgb(Bitmap)) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  uint64_t sums[3] = {0, 0, 0}, count = 0;
  const auto inBand = [](double H, double Low, double High) { return H >= Low && H <= High; };
  for (int32_t y = 0; y < height; ++y) {
    const TRGB* row = rgbRow(Bitmap, y);
    for (int32_t x = 0; x < width; ++x) {
      double h = 0, s = 0, l = 0;
      VXRGB2HSL(row[x], h, s, l);
      // A pixel counts as near white when it is bright and weakly saturated, unless its hue falls
      // in one of three bands, whose ends belong to them.
      if (s < 0.3 && l > 0.7 && !inBand(h, 0.01, 0.04) && !inBand(h, 0.35, 0.5) && !inBand(h, 0.57, 0.59)) {
        sums[0] += row[x].b;
        sums[1] += row[x].g;
        sums[2] += row[x].r;
        ++count;
      }
    }
  }
  std::array<double, 3> coefficients{};
  for (int32_t k = 0; k < 3; ++k) {
    // Without a near-white pixel the mean is taken as 255, so the coefficients are 1 and the
    // levels stay as they are. A mean of 204 gives 1.25.
    const float mean = count > 0 ? static_cast<float>(static_cast<double>(sums[k]) / count) : 255.0f;
    coefficients[static_cast<size_t>(k)] = mean > 0 ? 255.0f / mean : 1.0;
  }
  VXWhiteBalanceCoef(Bitmap, coefficients, OnProgress, Sender);
}

// ---- histogram matching ----------------------------------------------------------------

void VXMatchHistogramRGB(TVXBitmap* Source, TVXBitmap* Target) {
  // Matches each channel in two steps, from target level to equalised rank and from rank to the
  // source level of nearest rank.
  if (!holdsRgb(Source) || Target == nullptr || Target->Width() <= 0 || Target->Height() <= 0) return;
  const TVXPixelFormat format = Target->PixelFormat();
  if (format != vx24RGB && format != vx48RGB) return;
  // The source's cumulative counts of blue, green and red, scaled to 0..255.
  uint64_t source[3][256] = {};
  const int32_t sw = Source->Width(), sh = Source->Height();
  for (int32_t y = 0; y < sh; ++y) {
    const TRGB* row = rgbRow(Source, y);
    for (int32_t x = 0; x < sw; ++x) {
      ++source[0][row[x].b];
      ++source[1][row[x].g];
      ++source[2][row[x].r];
    }
  }
  const double n = static_cast<double>(sw) * sh;
  const int32_t tw = Target->Width(), th = Target->Height();
  const double tn = static_cast<double>(tw) * th;
  // Target channel k lies at byte offset (vx24RGB: b, g, r) or word
  // (vx48RGB: r, g, b, high byte used).
  const auto sample = [&](int32_t X, int32_t Y, int32_t K) -> uint8_t {
    if (format == vx24RGB) return channel(rgbRow(Target, Y)[X], K);
    const TRGB48& p = static_cast<const TRGB48*>(Target->ScanLine(Y))[X];
    return static_cast<uint8_t>((K == 0 ? p.b : K == 1 ? p.g : p.r) >> 8);
  };
  const auto store = [&](int32_t X, int32_t Y, int32_t K, uint8_t V) {
    if (format == vx24RGB) {
      channel(rgbRow(Target, Y)[X], K) = V;
      return;
    }
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and the high byte
    // read by sample is V itself.
    TRGB48& p = static_cast<TRGB48*>(Target->ScanLine(Y))[X];
    (K == 0 ? p.b : K == 1 ? p.g : p.r) = static_cast<uint16_t>(V * 257);
  };
  for (int32_t k = 0; k < 3; ++k) {
    // Counted completely before the channel is rewritten; storing channel k leaves the counts of
    // the other two untouched.
    uint64_t target[256] = {};
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) ++target[sample(x, y, k)];
    uint8_t equalise[256];
    uint64_t cumulative = 0;
    for (int32_t i = 0; i < 256; ++i) {
      cumulative += target[i];
      // The share of pixels at or below level i, as 0..255: a quarter of them gives 63.
      equalise[i] = static_cast<uint8_t>(std::min<int64_t>(255, Trunc(static_cast<double>(cumulative) * 255.0 / tn)));
    }
    double scaledSource[256];
    cumulative = 0;
    for (int32_t j = 0; j < 256; ++j) {
      cumulative += source[k][j];
      scaledSource[j] = static_cast<double>(cumulative) * 255.0 / n;
    }
    uint8_t match[256];
    for (int32_t i = 0; i < 256; ++i) {
      int32_t best = 0;
      // The strict comparison keeps the lowest level on a tie, which matters because levels absent
      // from the source repeat the previous cumulative value. With half the source at 50 and half
      // at 200, levels 50 to 199 share 127.5, and rank 100 goes to 50.
      for (int32_t j = 1; j < 256; ++j)
        if (std::abs(scaledSource[j] - i) < std::abs(scaledSource[best] - i)) best = j;
      match[i] = static_cast<uint8_t>(best);
    }
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) store(x, y, k, match[equalise[sample(x, y, k)]]);
  }
}

}  // namespace varnexa
