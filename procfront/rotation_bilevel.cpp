// The bilevel engines: inverse mapping without smoothing, with the
// trigonometry truncated to four decimals, on bits (VXRotate1Bit) or bytes
// (VXRotate8BitNoAntialias). Turns of exactly 90, -90, 270, 180 and -180
// degrees move the pixels whole.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/rotation.h"
#include "procfront/rotation_p.h"

namespace varnexa {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Whole turns leave the image as it is: sampling them would shift the
// picture by a pixel where a centre falls between pixels.
bool wholeTurns(double Angle) { return std::fmod(Angle, 360) == 0; }

// Quarters counter-clockwise of an exact turn; 0 when the angle asks for
// sampling.
int32_t exactQuarters(double Angle) {
  // The comparisons are exact and take the angle unreduced. -270 and 450 are not listed, so they
  // return 0 and are sampled, although they amount to a quarter turn.
  if (Angle == 90) return 1;
  if (Angle == 180 || Angle == -180) return 2;
  if (Angle == -90 || Angle == 270) return 3;
  return 0;
}

// The sampling geometry: output size and, per output column, the source
// offsets before the row's base is added.
struct Sampling {
  double c = 0;
  double s = 0;
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  // Centres of the output (cxd, cyd) and of the source (cxs, cys) in pixel coordinates: a side of
  // 4 has its centre at 1.5, between pixels 1 and 2.
  double cxd = 0;
  double cyd = 0;
  double cxs = 0;
  double cys = 0;
  std::vector<int32_t> xs;
  std::vector<int32_t> ys;

  Sampling(int32_t Width, int32_t Height, double Angle) {
    const double a = -Angle / kDegreesPerRadian;
    // At 45 degrees the cosine 0.70710... becomes 0.7071 and the sine, taken of the negated angle,
    // -0.7071. Both the canvas size and the sampling use these shortened values, so changing the
    // precision changes the output.
    c = static_cast<double>(Trunc(std::cos(a) * 10000)) / 10000;
    s = static_cast<double>(Trunc(std::sin(a) * 10000)) / 10000;
    // At least one pixel: four truncated decimals can take a one-pixel side
    // below 1.
    const int64_t w = std::max<int64_t>(1, Trunc(std::fabs(Width * c) + std::fabs(Height * s)));
    // With the shortened values an image of 100 x 50 at 45 degrees gives 70.71 + 35.355 = 106.065
    // for either side, cut to 106. The sum stays 64 bits wide until the range check below has
    // passed.
    const int64_t h = std::max<int64_t>(1, Trunc(std::fabs(-Width * s) + std::fabs(Height * c)));
    if (w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max())
      throw EVXException(Format("A rotated image cannot be %d x %d pixels", {w, h}));
    newWidth = static_cast<int32_t>(w);
    newHeight = static_cast<int32_t>(h);
    cxd = newWidth / 2.0 - 0.5;
    cyd = newHeight / 2.0 - 0.5;
    cxs = Width / 2.0 - 0.5;
    cys = Height / 2.0 - 0.5;
    xs.resize(static_cast<size_t>(newWidth));
    ys.resize(static_cast<size_t>(newWidth));
    for (int32_t x = 0; x < newWidth; ++x) {
      // Column offset and row base are truncated toward zero separately and then added as
      // integers. Truncating their sum instead would pick other source pixels. With 106 columns at
      // 45 degrees, column 0 gives -52.5 * 0.7071 = -37.12, so -37.
      xs[static_cast<size_t>(x)] = static_cast<int32_t>(Trunc((x - cxd) * c));
      ys[static_cast<size_t>(x)] = static_cast<int32_t>(Trunc(-(x - cxd) * s));
    }
  }

  int64_t baseX(int32_t y) const { return Trunc((y - cyd) * s + cxs); }
  int64_t baseY(int32_t y) const { return Trunc((y - cyd) * c + cys); }
};

// Bitmap takes its image turned whole by Quarters.
void turnInPlace(TVXBitmap& Bitmap, int32_t Quarters) {
  // The turn needs a second bitmap because turnBitmap reallocates its destination before it reads
  // the source.
  auto turned = detail::newRotationBitmap(Bitmap);
  detail::turnBitmap(Bitmap, *turned, Quarters);
  detail::takeRotated(Bitmap, std::move(turned));
}

}  // namespace

void VXRotate1Bit(TVXBitmap* Bitmap, bool WhiteBackground, TProgressRec* Progress, double Angle) {
  if (!Bitmap || Bitmap->GetPixelFormat() != vx1g) return;
  detail::requireFiniteAngle(Angle);
  if (Bitmap->IsEmpty() || wholeTurns(Angle)) return;
  // 0 means no exact turn and falls through to sampling.
  if (const int32_t quarters = exactQuarters(Angle)) {
    turnInPlace(*Bitmap, quarters);
    return;
  }
  const int32_t width = Bitmap->GetWidth();
  const int32_t height = Bitmap->GetHeight();
  const Sampling m(width, height, Angle);
  auto rotated = detail::newRotationBitmap(*Bitmap);
  detail::allocateRotated(*rotated, m.newWidth, m.newHeight, vx1g);
  {
    // The block ends both row tables before takeRotated replaces the image they refer to.
    detail::RowTable source(*Bitmap);
    detail::RowTable dest(*rotated);
    const auto rowBytes = static_cast<size_t>(detail::packedRowBytes(m.newWidth, vx1g));
    const double per1 = 100.0 / m.newHeight;
    // Stands in when no progress record is given, and report returns at once for an empty handler.
    static const TVXProgressEvent noHandler;
    detail::ProgressSteps progress(Progress ? Progress->fOnProgress : noHandler, Progress ? Progress->Sender : nullptr,
                                   true);
    for (int32_t y = 0; y < m.newHeight; ++y) {
      uint8_t* out = dest[y];
      // Cleared first because the loop only sets bits, so black pixels rely on the zeros already
      // being there.
      std::memset(out, 0, rowBytes);
      const int64_t bx = m.baseX(y);
      const int64_t by = m.baseY(y);
      for (int32_t x = 0; x < m.newWidth; ++x) {
        const int64_t sx = m.xs[static_cast<size_t>(x)] + bx;
        const int64_t sy = m.ys[static_cast<size_t>(x)] + by;
        bool set;
        // Points outside the source are expected at the corners, so this test must come before the
        // row is indexed. Inside, sx >> 3 picks the byte and sx & 7 the bit, counted from the top:
        // column 10 is byte 1, mask 0x20.
        if (sx >= 0 && sy >= 0 && sx < width && sy < height)
          set = (source[static_cast<int32_t>(sy)][sx >> 3] & (0x80 >> (sx & 7))) != 0;
        else
          set = WhiteBackground;
        if (set) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
      progress.report(y * per1);
    }
    dest.release();
    source.release();
  }
  detail::takeRotated(*Bitmap, std::move(rotated));
}

void VXRotate8BitNoAntialias(TVXBitmap* Bitmap, uint8_t Background, double Angle) {
  if (!Bitmap) return;
  const TVXPixelFormat format = Bitmap->GetPixelFormat();
  if (format != vx8g && format != vx8p) return;
  detail::requireFiniteAngle(Angle);
  if (Bitmap->IsEmpty() || wholeTurns(Angle)) return;
  if (const int32_t quarters = exactQuarters(Angle)) {
    turnInPlace(*Bitmap, quarters);
    return;
  }
  const int32_t width = Bitmap->GetWidth();
  const int32_t height = Bitmap->GetHeight();
  const Sampling m(width, height, Angle);
  auto rotated = detail::newRotationBitmap(*Bitmap);
  detail::allocateRotated(*rotated, m.newWidth, m.newHeight, format);
  // For vx8p the samples are index bytes and Background is an index too, so the output needs the
  // source's palette.
  if (format == vx8p) Bitmap->CopyPaletteTo(rotated.get());
  {
    detail::RowTable source(*Bitmap);
    detail::RowTable dest(*rotated);
    for (int32_t y = 0; y < m.newHeight; ++y) {
      uint8_t* out = dest[y];
      const int64_t bx = m.baseX(y);
      const int64_t by = m.baseY(y);
      for (int32_t x = 0; x < m.newWidth; ++x) {
        const int64_t sx = m.xs[static_cast<size_t>(x)] + bx;
        const int64_t sy = m.ys[static_cast<size_t>(x)] + by;
        // No clearing is needed here, unlike the bit version, since every output byte is assigned.
        out[x] = sx >= 0 && sy >= 0 && sx < width && sy < height ? source[static_cast<int32_t>(sy)][sx] : Background;
      }
    }
    dest.release();
    source.release();
  }
  detail::takeRotated(*Bitmap, std::move(rotated));
}

}  // namespace varnexa
