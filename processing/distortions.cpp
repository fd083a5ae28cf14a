// Bump mapping, the elliptic lens, concentric waves and the radial stretch.

#include "processing/distortions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/gray_level.h"
#include "platform/rtl/rtl_math.h"
#include "processing/pixel_area_p.h"
#include "processing/readable_rows_p.h"

namespace varnexa {

namespace {

// Each effect reads from rows or grey levels gathered before it writes, because an output pixel
// depends on neighbours or moved positions. The lens, wave and stretch work backwards: for each
// target pixel they compute the source position it comes from. The lens and stretch fill a
// separate buffer and copy it back at the end, while bump mapping and the wave write straight into
// the bitmap's rows. These three geometric effects carry along an alpha channel of the same size.
// Progress.per1 has to be set before the first reportStep of a run, and Changed is called last.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;

// The lamp's light by the slope of the relief: 1 - the distance from the
// table's centre, in 1/256, kept in a byte (so the full 256 at the very
// centre would wrap to 0; the centre takes its diagonal neighbours' mean).
const std::array<uint8_t, 256 * 256>& lampTable() {
  // A function-local static is built on the first call and shared by later ones. The first index
  // is the horizontal slope and the second the vertical one, with 128 meaning no tilt from the
  // lamp.
  static const std::array<uint8_t, 256 * 256> table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (int32_t i = 0; i < 256; ++i) {
      for (int32_t j = 0; j < 256; ++j) {
        const double di = (i - 128) / 128.0, dj = (j - 128) / 128.0;
        const double v = std::max(0.0, 1 - std::sqrt(di * di + dj * dj));
        t[static_cast<size_t>(i * 256 + j)] = static_cast<uint8_t>(static_cast<int32_t>(v * 256) & 0xFF);
      }
    }
    // Has to follow the loop, as it reads finished cells. Both diagonals hold 253 (1 - 0.01105 =
    // 0.98895, x 256 = 253.2), so the centre becomes 253 instead of 0.
    t[128 * 256 + 128] = static_cast<uint8_t>((t[129 * 256 + 129] + t[127 * 256 + 127]) / 2);
    return t;
  }();
  return table;
}

// Trunc((Position - Light) / Lamp x 128), held where it can no longer
// change a clamped byte.
int32_t lampOffset(int32_t Position, int32_t Light, int32_t Lamp) {
  // Lamp must not be 0, which VXBumpMapping checks beforehand. Subtracting as double avoids int32
  // overflow for far-off lamps. Position 150, Light 100 and Lamp 200 give 50 / 200 x 128 = 32; a
  // pixel a full Lamp away gets 128, the table's dark edge.
  const double v = (static_cast<double>(Position) - Light) / Lamp * 128;
  // A slope plus 128 lies in -127..383, so an offset of 1024 either way already forces the clamped
  // index to 0 or 255.
  return static_cast<int32_t>(std::clamp(v, -1024.0, 1024.0));
}

// Trunc of a value into 0..Max; a value that is not a number gives Fallback.
int32_t truncInto(double Value, int32_t Max, int32_t Fallback) {
  // Infinities take Fallback too, not the nearer limit.
  if (!std::isfinite(Value)) return Fallback;
  if (Value <= 0) return 0;
  // Comparing before the cast keeps the conversion within int32. A negative Max is returned as it
  // is for a positive Value, so a caller with such a Max must clamp again.
  if (Value >= Max) return Max;
  return static_cast<int32_t>(Value);
}

void reportStep(TProgressRec& Progress, double Steps) {
  if (Progress.fOnProgress) Progress.fOnProgress(Progress.Sender, static_cast<int32_t>(Steps * Progress.per1));
}

}  // namespace

// Works in two passes: the first turns the area into grey levels, the second lights each pixel by
// the slope between its neighbours' levels. One pass would not do, since the row above would
// already be lit when its level is needed.
void VXBumpMapping(TVXBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf,
                   TRGB Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB || LampX == 0 || LampY == 0) return;
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, X1, Y1, X2, Y2, area)) return;
  // y2 is inclusive here, so the divisor is rows - 0.5. With 10 rows per1 is 10.53, and the
  // reports run from 10 to 105.
  Progress.per1 = 100 / ((area.y2 - area.y1) + 0.5);
  const auto& lamp = lampTable();

  // The relief: the grey levels of the area.
  const int32_t cols = area.columns(), rows = area.rows();
  std::vector<uint8_t> relief(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  const GrayWeights weights = GrayWeights::Current();
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    // A row that can't be reached keeps the zeros the vector was created with, so its neighbours
    // see it as black.
    if (row == nullptr) continue;
    uint8_t* g = relief.data() + static_cast<size_t>(y - area.y1) * static_cast<size_t>(cols);
    for (int32_t i = 0; i < cols; ++i, row += 3) g[i] = weights.Byte(TRGB{row[0], row[1], row[2]});
  }
  const int32_t share = std::clamp(pcf, 0, 100);
  // The two shares add up to 1: a pcf of 75 keeps 0.75 of the image and adds 0.25 of the light.
  const double a = share / 100.0, k = (100 - share) / 100.0;
  const double cr = Color.r / 255.0, cg = Color.g / 255.0, cb = Color.b / 255.0;
  std::vector<int32_t> columnOffset(static_cast<size_t>(cols));
  // The horizontal offset is the same for every row, so it is worked out once per column.
  for (int32_t i = 0; i < cols; ++i) columnOffset[static_cast<size_t>(i)] = lampOffset(area.x1 + i, LightX, LampX);

  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const int32_t r = y - area.y1;
    const uint8_t* g = relief.data() + static_cast<size_t>(r) * static_cast<size_t>(cols);
    // The first and last rows stand in for the missing neighbour, as the end columns do below, so
    // a slope at the border spans one pixel instead of two.
    const uint8_t* above = relief.data() + static_cast<size_t>(std::max(r - 1, 0)) * static_cast<size_t>(cols);
    const uint8_t* below = relief.data() + static_cast<size_t>(std::min(r + 1, rows - 1)) * static_cast<size_t>(cols);
    const int32_t rowOffset = lampOffset(y, LightY, LampY);
    uint8_t* p = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (p != nullptr) {
      for (int32_t i = 0; i < cols; ++i, p += 3) {
        const int32_t nx = g[std::min(i + 1, cols - 1)] - g[std::max(i - 1, 0)];
        const int32_t ny = below[i] - above[i];
        // On flat ground directly under the lamp both indices are 128, the brightest spot. A slope
        // of 40 at an offset of 32 gives 40 + 128 - 32 = 136.
        const uint8_t lx = detail::clampByte64(nx + 128 - columnOffset[static_cast<size_t>(i)]);
        const uint8_t ly = detail::clampByte64(ny + 128 - rowOffset);
        // With k = 0.25 a lamp value of 253 gives 63.25. A sample of 100 at a = 0.75 under a full
        // colour channel then becomes Round(75 + 63.25) = 138.
        const double l = lamp[static_cast<size_t>(lx * 256 + ly)] * k;
        // TRGB order in storage: blue, green, red.
        p[0] = detail::clampByte64(Round(p[0] * a + l * cb));
        p[1] = detail::clampByte64(Round(p[1] * a + l * cg));
        p[2] = detail::clampByte64(Round(p[2] * a + l * cr));
      }
    }
    reportStep(Progress, y - area.y1 + 1);
  }
  Bitmap->Changed();
}

// Treats the lens as half an ellipsoid whose height is the smaller half axis, and refracts X and Y
// separately at the surface height above the point. The results start as the point itself, so
// every early return leaves it unmoved.
void VXLensProject(double X, double Y, double A, double B, double Refraction, double& PX, double& PY) {
  PX = X;
  PY = Y;
  const double g = std::fabs(Refraction);
  // The comparisons are negated so that a NaN, for which every comparison is false, also returns
  // here.
  if (!(A > 0) || !(B > 0) || !(g >= 1) || !std::isfinite(X) || !std::isfinite(Y)) return;
  const double c = std::min(A, B);
  const double inside = 1 - X * X / (A * A) - Y * Y / (B * B);
  if (!(inside > 0)) return;
  double nz = std::sqrt(inside * c * c);
  // A negative height reverses the sign of the shift in bend but not its size.
  if (Refraction <= 0) nz = -nz;
  // V = 3, nz = 4 and g = 1.5 give t1 = 36.87 degrees, t2 = asin(0.6 / 1.5) = 23.58 and t = 13.29,
  // so the result is 3 - 0.236 x 4 = 2.06. With g = 1 the angles cancel and V stays.
  const auto bend = [&](double V) {
    const double av = std::acos(V / std::sqrt(V * V + nz * nz));
    const double t1 = kHalfPi - av;
    const double t2 = std::asin(std::sin(t1) * 1.0 / g);
    const double t = kHalfPi - av - t2;
    return V - std::tan(t) * nz;
  };
  const double px = bend(X), py = bend(Y);
  // Both coordinates are taken or neither, so a point is never half projected.
  if (std::isfinite(px) && std::isfinite(py)) {
    PX = px;
    PY = py;
  }
}

void VXLens(TVXBitmap* Bitmap, int32_t CX, int32_t CY, int32_t Width, int32_t Height, double Refraction,
            TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  if (!(Refraction >= 1.0 || Refraction <= -1.0)) return;
  const int32_t bw = Bitmap->Width(), bh = Bitmap->Height();
  // Working in 64 bits keeps centre plus or minus half size from overflowing before the clamp.
  const auto limit = [](int64_t v, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size - 1)); };
  const int32_t x1 = limit(int64_t{CX} - Width / 2, bw), x2 = limit(int64_t{CX} + Width / 2, bw);
  const int32_t y1 = limit(int64_t{CY} - Height / 2, bh), y2 = limit(int64_t{CY} + Height / 2, bh);
  const int32_t cols = x2 - x1, rows = y2 - y1;
  if (cols <= 0 || rows <= 0) return;
  // The half axes come from the cut area, so a lens over the border is squeezed to fit, not
  // cropped. CX = 10 and Width = 40 give columns 0 to 29 and a = 15.
  const double a = cols / 2.0, b = rows / 2.0;

  detail::ReadableRows source;
  if (!source.read(*Bitmap, false)) return;
  TVXBitmap* alpha = Bitmap->AlphaChannelOpt();
  detail::ReadableRows sourceAlpha;
  const bool withAlpha = alpha != nullptr && alpha->Width() == bw && alpha->Height() == bh &&
                         sourceAlpha.read(*alpha, false);
  std::vector<uint8_t> lens(static_cast<size_t>(cols) * static_cast<size_t>(rows) * 3);
  std::vector<uint8_t> lensAlpha(withAlpha ? static_cast<size_t>(cols) * static_cast<size_t>(rows) : 0);
  const size_t lensRowLen = static_cast<size_t>(cols) * 3;

  Progress.per1 = 100 / (cols - 0.5);
  // Source offsets count from x1 and y1 but may run to the image's last column and row, so the
  // lens can read past its own right and bottom sides.
  const int32_t maxSx = bw - 1 - x1, maxSy = bh - 1 - y1;
  for (int32_t i = 0; i < cols; ++i) {
    // Measured at pixel centres: 40 columns give -19.5 to 19.5. y below points upwards, hence the
    // -py when converting back.
    const double x = i - a + 0.5;
    for (int32_t j = 0; j < rows; ++j) {
      const double y = b - j - 0.5;
      int32_t sx = i, sy = j;
      if (y * y < b * b - b * b * x * x / (a * a)) {
        double px = 0, py = 0;
        VXLensProject(x, y, a, b, Refraction, px, py);
        sx = truncInto(px + a, maxSx, i);
        sy = truncInto(-py + b, maxSy, j);
      }
      const uint8_t* s = source.row(y1 + sy) + static_cast<int64_t>(x1 + sx) * 3;
      uint8_t* d = lens.data() + static_cast<size_t>(j) * lensRowLen + static_cast<size_t>(i) * 3;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      // Uses the same source position as the colours, so the two stay aligned.
      if (withAlpha) lensAlpha[static_cast<size_t>(j) * cols + i] = sourceAlpha.row(y1 + sy)[x1 + sx];
    }
    reportStep(Progress, i + 1);
  }

  for (int32_t j = 0; j < rows; ++j) {
    uint8_t* row = detail::rowAt(Bitmap, y1 + j, int64_t{x1} * 3);
    if (row != nullptr) std::memcpy(row, lens.data() + static_cast<size_t>(j) * lensRowLen, lensRowLen);
    if (withAlpha) {
      uint8_t* arow = detail::rowAt(alpha, y1 + j, x1);
      if (arow != nullptr) std::memcpy(arow, lensAlpha.data() + static_cast<size_t>(j) * cols, static_cast<size_t>(cols));
    }
  }
  if (withAlpha) alpha->SyncFull();
  Bitmap->Changed();
}

void VXWave(TVXBitmap* Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective,
            TProgressRec& Progress) {
  // WaveLength is a divisor below, so 0 has to be turned away here.
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Amplitude == 0 || WaveLength == 0) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx8g && format != vx24RGB && format != vxCMYK && format != vx32RGB) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (TVXBitmap* alpha = Bitmap->AlphaChannelOpt();
      alpha != nullptr && alpha->Width() == width && alpha->Height() == height) {
    VXWave(alpha, Amplitude, WaveLength, Phase, Reflective, Progress);
    alpha->SyncFull();
  }
  const int32_t p = Bitmap->BitCount() / 8;
  detail::ReadableRows copy;
  if (!copy.read(*Bitmap, true)) return;
  Progress.per1 = 100.0 / height;

  const double phase = Phase * kPi / 180;
  const double xc = (width - 1) / 2.0, yc = (height - 1) / 2.0;
  const double hw = width / 2.0, hh = height / 2.0;
  // The shorter side is stretched to match the longer one, making the waves ellipses in the
  // image's proportions. At 200 x 100, sy is 2, so 50 rows from the centre count as much as 100
  // columns.
  double sx = 1, sy = 1;
  if (hw < hh)
    sx = hh / hw;
  else if (hw > hh)
    sy = hw / hh;
  const double length = 2.0 * WaveLength;
  const auto neighbour = [&](int32_t x, int32_t y, int32_t byte) -> int32_t {
    // ix and iy stop at size - 2, so this case arises only when a side is one pixel long.
    if (x >= width || y >= height) return 0;
    return copy.row(y)[static_cast<int64_t>(x) * p + byte];
  };
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (row != nullptr) {
      const double dy = (y - yc) * sy;
      for (int32_t x = 0; x < width; ++x) {
        const double dx = (x - xc) * sx;
        // A WaveLength of 10 gives a length of 20, so a distance of 20 adds one full turn to the
        // phase.
        const double u = std::sqrt(dx * dx + dy * dy) / length * kTwoPi + phase;
        double nx, ny;
        if (Reflective) {
          // Here m scales the distance from the centre: 0 reads the centre and 1 the pixel's own
          // place. The other branch adds m to both axes, a diagonal shift.
          const double m = Amplitude * std::fabs(std::sin(u));
          nx = m * dx / sx + xc;
          ny = m * dy / sy + yc;
        } else {
          const double m = Amplitude * std::sin(u);
          nx = (m + dx) / sx + xc;
          ny = (m + dy) / sy + yc;
        }
        // The upper limit first, so a one-pixel side ends at 0.
        const int32_t ix = std::max(truncInto(nx, width - 2, 0), 0);
        const int32_t iy = std::max(truncInto(ny, height - 2, 0), 0);
        uint8_t* d = row + static_cast<int64_t>(x) * p;
        for (int32_t c = 0; c < p; ++c) {
          d[c] = static_cast<uint8_t>(VXBilinearInterpolate(nx, ny, neighbour(ix, iy, c), neighbour(ix + 1, iy, c),
                                                            neighbour(ix, iy + 1, c), neighbour(ix + 1, iy + 1, c)));
        }
      }
    }
    // Counts from 0, so the last report stays below 100: 98 for 50 rows.
    reportStep(Progress, y);
  }
  Bitmap->Changed();
}

// Runs one full pass per colour channel, each with its own cubic and writing only its own byte of
// every pixel, and copies the result back after the third.
void VXRadialStretch(TVXBitmap* Bitmap, TObject* Sender, double ARed, double BRed, double CRed, double DRed,
                     double AGreen, double BGreen, double CGreen, double DGreen, double ABlue, double BBlue,
                     double CBlue, double DBlue, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  detail::ReadableRows source;
  if (!source.read(*Bitmap, false)) return;
  TVXBitmap* alpha = Bitmap->AlphaChannelOpt();
  detail::ReadableRows sourceAlpha;
  const bool withAlpha = alpha != nullptr && alpha->Width() == width && alpha->Height() == height &&
                         sourceAlpha.read(*alpha, false);
  const size_t rowLen = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> result(rowLen * static_cast<size_t>(height));
  std::vector<uint8_t> resultAlpha(withAlpha ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0);

  const int32_t cx = width / 2, cy = height / 2;
  const double unit = width < height ? width / 2.0 : height / 2.0;
  struct Cubic {
    double a, b, c, d;
  };
  // Storage order: blue, green, red.
  const Cubic cubics[3] = {{ABlue, BBlue, CBlue, DBlue}, {AGreen, BGreen, CGreen, DGreen}, {ARed, BRed, CRed, DRed}};
  // A source position as an image coordinate, or -1 beyond the image.
  const auto sourceAt = [](double Offset, int32_t Centre, int32_t Size) -> int32_t {
    // Rejects NaN and huge offsets before rounding, so the sum with the centre fits easily in 64
    // bits.
    if (!(std::fabs(Offset) < 1e9)) return -1;
    const int64_t v = Round(Offset) + Centre;
    return v >= 0 && v < Size ? static_cast<int32_t>(v) : -1;
  };
  // Starts at -1 so that the first 0 is reported, and carries over between passes so that no
  // percentage is repeated.
  int32_t lastPercent = -1;
  for (int32_t channel = 0; channel < 3; ++channel) {
    const Cubic& k = cubics[channel];
    const bool alphaPass = withAlpha && channel == 0;
    for (int32_t y = 0; y < height; ++y) {
      const int32_t dy = y - cy;
      uint8_t* out = result.data() + static_cast<size_t>(y) * rowLen + channel;
      uint8_t* outAlpha = alphaPass ? resultAlpha.data() + static_cast<size_t>(y) * width : nullptr;
      for (int32_t x = 0; x < width; ++x, out += 3) {
        const int32_t dx = x - cx;
        const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / unit;
        // At r = 0.5 with C = D = 0.5 and A = B = 0, f is 0.75: a pixel 40 from the centre reads
        // the one at 30, which enlarges the image there.
        const double f = ((k.a * r + k.b) * r + k.c) * r + k.d;
        const int32_t sx = sourceAt(dx * f, cx, width);
        const int32_t sy = sourceAt(dy * f, cy, height);
        const bool inside = sx >= 0 && sy >= 0;
        *out = inside ? source.row(sy)[static_cast<int64_t>(sx) * 3 + channel] : 0;
        if (alphaPass) outAlpha[x] = inside ? sourceAlpha.row(sy)[sx] : 0;
      }
      if (OnProgress) {
        // Each pass covers a third: row 60 of 100 in the second pass gives (0.2 + 0.333) x 100,
        // cut to 53.
        const auto percent =
            static_cast<int32_t>((static_cast<double>(y) / height / 3 + channel / 3.0) * 100);
        if (percent != lastPercent) {
          lastPercent = percent;
          OnProgress(Sender, percent);
        }
      }
    }
  }

  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row != nullptr) std::memcpy(row, result.data() + static_cast<size_t>(y) * rowLen, rowLen);
    if (withAlpha) {
      uint8_t* arow = detail::rowAt(alpha, y);
      if (arow != nullptr) std::memcpy(arow, resultAlpha.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width));
    }
  }
  if (withAlpha) alpha->SyncFull();
  Bitmap->Changed();
}

}  // namespace varnexa
