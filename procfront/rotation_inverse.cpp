// The inverse-mapping engines: every output pixel looks up its source point
// about the centres of both images, by bilinear or bicubic interpolation or
// by the nearest pixel. Source coordinates come from per-column tables, so
// a row adds one product per pixel.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/point_rotation.h"
#include "foundation/system_info.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/rotation.h"
#include "procfront/rotation_p.h"

namespace varnexa {

namespace {

// The per-column source coordinates of an inverse mapping: output column x
// of row y maps to (X[x] - dy sin r, Y[x] + dy cos r), dy = y - the output
// centre's row.
struct ColumnTables {
  double sinr = 0;
  double cosr = 0;
  double cyd = 0;
  std::vector<double> X;
  std::vector<double> Y;

  ColumnTables(int32_t Width, int32_t Height, int32_t NewWidth, int32_t NewHeight, double Angle) {
    // A positive angle turns counter-clockwise as shown. At 90 degrees an output row one above the
    // centre has dy = -1 and reads the source column one to the right of its centre, so the right
    // edge comes out on top.
    const double r = Angle * std::numbers::pi / 180;
    sinr = std::sin(r);
    cosr = std::cos(r);
    // Centres are measured between the outermost pixel centres: 5 columns have theirs at 2, 4
    // columns at 1.5.
    const double cxs = (Width - 1) / 2.0;
    const double cys = (Height - 1) / 2.0;
    const double cxd = (NewWidth - 1) / 2.0;
    // Kept as a member, unlike the column centre, because the row's share of the mapping is added
    // later, while the tables already hold the column's share and the source centre.
    cyd = (NewHeight - 1) / 2.0;
    X.resize(static_cast<size_t>(NewWidth));
    Y.resize(static_cast<size_t>(NewWidth));
    for (int32_t x = 0; x < NewWidth; ++x) {
      X[static_cast<size_t>(x)] = (x - cxd) * cosr + cxs;
      Y[static_cast<size_t>(x)] = (x - cxd) * sinr + cys;
    }
  }
};

// ---- bands of rows on the thread pool -----------------------------------------------


using BandWork = std::function<void(int32_t First, int32_t Count, bool Reports)>;

// Runs Work over rows 0 .. Rows - 1 cut into bands, one per worker thread.
// The first band runs in the calling thread, last, and alone reports
// progress, so handlers are never called from a worker. Every row is
// computed by itself, so the result does not depend on the bands.
void runInBands(int32_t Width, int32_t Rows, const BandWork& Work) {
  const std::vector<RowBand> bands = splitRowsIntoBands(Rows, VXGetThreadCount(Width, Rows));
  // A single band needs no pool and runs straight away in the calling thread.
  if (bands.size() <= 1) {
    Work(0, Rows, true);
    return;
  }
  TVXThreadPool pool;
  // Starts at 1, leaving band 0 for the calling thread. The band is captured by value because it
  // is local to the loop body, while Work is captured by reference and lasts until Join has
  // returned.
  for (size_t i = 1; i < bands.size(); ++i) {
    const RowBand band = bands[i];
    if (band.Count > 0)
      pool.Add(std::make_unique<FunctionExecutor>(true, [&Work, band] { Work(band.First, band.Count, false); }));
  }
  pool.Add(std::make_unique<FunctionExecutor>(false, [&Work, &bands] { Work(bands[0].First, bands[0].Count, true); }));
  pool.Join();
}

// ---- interpolation --------------------------------------------------------------------

// Floor of a source coordinate, which always lies well inside the range of
// a 64-bit integer (the library call is not inlined on the base x86-64).
inline double floorOf(double Value) {
  // The cast truncates toward zero, which is one too high for negative fractions: -0.25 becomes 0,
  // is found greater than the value and is corrected to -1. Whole values such as -3 stay as they
  // are.
  const auto whole = static_cast<double>(static_cast<int64_t>(Value));
  return whole > Value ? whole - 1 : whole;
}

// Cubic convolution weights (a = -1) of the taps at -1, 0, 1 and 2 for the
// fraction U.
inline void cubicWeights(double U, double* W) {
  // The four weights add up to 1, so an even area keeps its level. For U = 0.5 they are -0.125,
  // 0.625, 0.625 and -0.125; for U = 0 only the second is non-zero and the pixel is copied
  // unchanged.
  const double u2 = U * U;
  W[0] = -U * (1 - U) * (1 - U);
  W[1] = 1 - 2 * u2 + u2 * U;
  W[2] = U * (1 + U - u2);
  W[3] = -u2 * (1 - U);
}

// Samples one source point for pixels of Bytes bytes. It borrows the row table and the background
// pixel, which must outlive it, and its methods change nothing, so all bands can share one object.
template <int32_t Bytes>
class Interpolator {
public:
  Interpolator(const uint8_t* const* Src, int32_t Width, int32_t Height, const uint8_t* Background)
      : fSrc(Src), fWidth(Width), fHeight(Height), fBackground(Background) {}

  void bilinear(double sx, double sy, uint8_t* Out) const {
    const double fx0 = floorOf(sx);
    const double fy0 = floorOf(sy);
    const double fx = sx - fx0;
    const double fy = sy - fy0;
    const uint8_t *p00, *p10, *p01, *p11;
    // The usual case: all four neighbours lie in the image, so their addresses follow from the
    // first without further tests. The limit is fWidth - 1 because column x0 + 1 is read as well.
    if (fx0 >= 0 && fy0 >= 0 && fx0 < fWidth - 1 && fy0 < fHeight - 1) {
      const auto x0 = static_cast<ptrdiff_t>(fx0);
      const auto y0 = static_cast<int32_t>(fy0);
      p00 = fSrc[y0] + x0 * Bytes;
      p10 = p00 + Bytes;
      p01 = fSrc[y0 + 1] + x0 * Bytes;
      p11 = p01 + Bytes;
    } else if (fx0 < -1 || fy0 < -1 || fx0 >= fWidth || fy0 >= fHeight) {
      p00 = p10 = p01 = p11 = fBackground;
    } else {
      // On the rim some neighbours are outside, and tap gives the background for those. With fx0 =
      // -1 only the right-hand pair is in the image, so the edge fades into the background instead
      // of ending in a hard step.
      const auto x0 = static_cast<int64_t>(fx0);
      const auto y0 = static_cast<int64_t>(fy0);
      p00 = tap(x0, y0);
      p10 = tap(x0 + 1, y0);
      p01 = tap(x0, y0 + 1);
      p11 = tap(x0 + 1, y0 + 1);
    }
    for (int32_t c = 0; c < Bytes; ++c) {
      // Blends along the rows first, then between them. With 100 and 200 above, 0 and 100 below,
      // fx = 0.25 and fy = 0.5, top is 125, bottom 25 and the result 75.
      const double top = p00[c] + (p10[c] - p00[c]) * fx;
      const double bottom = p01[c] + (p11[c] - p01[c]) * fx;
      // Truncated, never rounded up; the value cannot leave 0..255.
      Out[c] = static_cast<uint8_t>(static_cast<int32_t>(top + (bottom - top) * fy));
    }
  }

  void bicubic(double sx, double sy, uint8_t* Out) const {
    const double fx0 = floorOf(sx);
    const double fy0 = floorOf(sy);
    double wx[4];
    double wy[4];
    cubicWeights(sx - fx0, wx);
    cubicWeights(sy - fy0, wy);
    const uint8_t* taps[4][4];
    // The taps run from x0 - 1 to x0 + 2, hence at least 1 and below fWidth - 2. An image less
    // than 4 pixels wide or high never passes this test and is handled tap by tap.
    if (fx0 >= 1 && fy0 >= 1 && fx0 < fWidth - 2 && fy0 < fHeight - 2) {
      const auto x0 = static_cast<ptrdiff_t>(fx0);
      const auto y0 = static_cast<int32_t>(fy0);
      for (int32_t j = 0; j < 4; ++j) {
        const uint8_t* row = fSrc[y0 - 1 + j] + (x0 - 1) * Bytes;
        for (int32_t i = 0; i < 4; ++i) taps[j][i] = row + i * Bytes;
      }
    } else if (fx0 < -2 || fy0 < -2 || fx0 >= fWidth + 1 || fy0 >= fHeight + 1) {
      // Here even the nearest tap misses the image: below -2 the last one, x0 + 2, is still
      // negative, and from fWidth + 1 on the first one, x0 - 1, is past the edge.
      for (auto& row : taps)
        for (auto& p : row) p = fBackground;
    } else {
      const auto x0 = static_cast<int64_t>(fx0);
      const auto y0 = static_cast<int64_t>(fy0);
      for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i) taps[j][i] = tap(x0 - 1 + i, y0 - 1 + j);
    }
    for (int32_t c = 0; c < Bytes; ++c) {
      double sum = 0;
      for (int32_t j = 0; j < 4; ++j) {
        double row = 0;
        // Each row of taps is reduced with the horizontal weights, and the four sums are then
        // combined with the vertical ones.
        for (int32_t i = 0; i < 4; ++i) row += wx[i] * taps[j][i][c];
        sum += wy[j] * row;
      }
      // The negative outer weights let the sum leave the byte range: taps 0, 255, 255, 0 in every
      // row at U = 0.5 give 318.75. Clamping to -1..256 lets the value fit 32 bits while staying
      // out of range, and VXClampByte then makes it 0 or 255.
      Out[c] = VXClampByte(static_cast<int32_t>(std::clamp<int64_t>(Round(sum), -1, 256)));
    }
  }

private:
  const uint8_t* tap(int64_t x, int64_t y) const {
    // Returns the address of the background pixel, so callers read Bytes bytes from it as from any
    // other pixel.
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return fBackground;
    return fSrc[y] + x * Bytes;
  }

  const uint8_t* const* fSrc;
  int32_t fWidth;
  int32_t fHeight;
  const uint8_t* fBackground;
};

// Fills Dst rows (NewWidth x NewHeight) from Src rows (Width x Height)
// turned by Angle. Modes other than bilinear and bicubic give the
// background everywhere.
template <int32_t Bytes>
void interpolateRows(const uint8_t* const* Src, int32_t Width, int32_t Height, uint8_t* const* Dst,
                     int32_t NewWidth, int32_t NewHeight, double Angle, TVXAntialiasMode Mode,
                     const uint8_t* Background, detail::ProgressSteps* Progress) {
  // The tables and the sampler are built once and only read by the bands. Each band writes its own
  // rows of Dst, so no locking is needed.
  const ColumnTables m(Width, Height, NewWidth, NewHeight, Angle);
  const Interpolator<Bytes> sample(Src, Width, Height, Background);
  runInBands(NewWidth, NewHeight, [&](int32_t First, int32_t Count, bool Reports) {
    for (int32_t j = 0; j < Count; ++j) {
      const int32_t y = First + j;
      const double dy = y - m.cyd;
      // The row's share of the mapping is worked out once per row, leaving one subtraction and one
      // addition for each pixel.
      const double ds = dy * m.sinr;
      const double dc = dy * m.cosr;
      uint8_t* out = Dst[y];
      // The mode is tested per row, outside the pixel loops, to keep the test out of the innermost
      // code.
      if (Mode == vxrBilinear) {
        for (int32_t x = 0; x < NewWidth; ++x)
          sample.bilinear(m.X[static_cast<size_t>(x)] - ds, m.Y[static_cast<size_t>(x)] + dc, out + x * Bytes);
      } else if (Mode == vxrBicubic) {
        for (int32_t x = 0; x < NewWidth; ++x)
          sample.bicubic(m.X[static_cast<size_t>(x)] - ds, m.Y[static_cast<size_t>(x)] + dc, out + x * Bytes);
      } else {
        for (int32_t x = 0; x < NewWidth; ++x) std::memcpy(out + x * Bytes, Background, Bytes);
      }
      // The percentage is that of the reporting band, not of the image, so it still runs from 0 to
      // just under 100 when other threads do most of the rows.
      if (Reports && Progress) Progress->report(j * 100.0 / Count);
    }
  });
}

// The canvas of the interpolating engine: the bounds of the source
// rectangle turned about its centre.
void interpolatedSize(int32_t Width, int32_t Height, double Angle, int32_t& NewWidth, int32_t& NewHeight) {
  VXRotatedBoundsSize(Width, Height, TDPoint{(Width - 1) / 2.0, (Height - 1) / 2.0}, -Angle, NewWidth, NewHeight);
}

bool isEightBit(TVXPixelFormat Format) { return Format == vx8g || Format == vx8p; }

}  // namespace

// ---- interpolating engine ----------------------------------------------------------------

void VXRotateInterpolated24To(TVXBitmap* Src, TVXBitmap* Dst, TColor BackgroundColor, double Angle,
                              TVXAntialiasMode Mode, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!Src || !Dst) return;
  detail::requireFiniteAngle(Angle);
  if (Src->GetPixelFormat() != vx24RGB) throw EVXException("The 24-bit interpolating rotation needs a vx24RGB image");
  if (Src->IsEmpty()) {
    Dst->Clear();
    return;
  }
  // The destination is reallocated before the source is read, so turning an image onto itself goes
  // through a temporary bitmap. The inner call then has two different bitmaps and does not come
  // back here.
  if (Src == Dst) {
    auto rotated = detail::newRotationBitmap(*Dst);
    VXRotateInterpolated24To(Src, rotated.get(), BackgroundColor, Angle, Mode, OnProgress, Sender);
    detail::takeRotated(*Dst, std::move(rotated));
    return;
  }
  const int32_t width = Src->GetWidth();
  const int32_t height = Src->GetHeight();
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  interpolatedSize(width, height, Angle, newWidth, newHeight);
  detail::allocateRotated(*Dst, newWidth, newHeight, vx24RGB);
  const TRGB colour = VXColorToRGB(BackgroundColor);
  const uint8_t background[3] = {colour.b, colour.g, colour.r};
  // With false, the handler is called for each row of the reporting band, even when the whole
  // percentage has not changed.
  detail::ProgressSteps progress(OnProgress, Sender, false);
  {
    detail::RowTable source(*Src);
    detail::RowTable dest(*Dst);
    interpolateRows<3>(source.rows(), width, height, dest.rows(), newWidth, newHeight, Angle, Mode, background,
                       &progress);
    // Explicit, so that a failure to return the rows is raised. The destructors that follow find
    // nothing left to do.
    dest.release();
    source.release();
  }
  Dst->Changed();
}

void VXRotateInterpolated8BitTo(TVXBitmap* Src, TVXBitmap* Dst, int32_t Background, double Angle,
                                TVXAntialiasMode Mode) {
  if (!Src || !Dst) return;
  detail::requireFiniteAngle(Angle);
  const TVXPixelFormat format = Src->GetPixelFormat();
  // A wrong format raises here, whereas VXRotateInterpolated8Bit returns and leaves the image as
  // it was.
  if (!isEightBit(format)) throw EVXException("The 8-bit interpolating rotation needs a vx8g or vx8p image");
  if (Src->IsEmpty()) {
    Dst->Clear();
    return;
  }
  if (Src == Dst) {
    auto rotated = detail::newRotationBitmap(*Dst);
    VXRotateInterpolated8BitTo(Src, rotated.get(), Background, Angle, Mode);
    detail::takeRotated(*Dst, std::move(rotated));
    return;
  }
  const int32_t width = Src->GetWidth();
  const int32_t height = Src->GetHeight();
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  interpolatedSize(width, height, Angle, newWidth, newHeight);
  detail::allocateRotated(*Dst, newWidth, newHeight, format);
  if (format == vx8p) Src->CopyPaletteTo(Dst);
  // Background is a full integer, so values outside a byte are brought to its ends: 300 becomes
  // 255 and -5 becomes 0.
  const uint8_t background = VXClampByte(Background);
  {
    detail::RowTable source(*Src);
    detail::RowTable dest(*Dst);
    interpolateRows<1>(source.rows(), width, height, dest.rows(), newWidth, newHeight, Angle, Mode, &background,
                       nullptr);
    dest.release();
    source.release();
  }
  Dst->Changed();
}

void VXRotateInterpolatedTo(TVXBitmap* Src, TVXBitmap* Dst, TColor BackgroundColor, double Angle,
                            TVXAntialiasMode Mode, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!Src || !Dst) return;
  detail::requireFiniteAngle(Angle);
  const TVXPixelFormat format = Src->GetPixelFormat();
  if (isEightBit(format)) {
    // An 8-bit image reads a colour as Fill does: its red component.
    VXRotateInterpolated8BitTo(Src, Dst, VXColorToRGB(BackgroundColor).r, Angle, Mode);
    return;
  }
  if (format == vx24RGB) {
    VXRotateInterpolated24To(Src, Dst, BackgroundColor, Angle, Mode, OnProgress, Sender);
    return;
  }
  // Empty 8-bit and 24-bit images have already gone to their own routines, which clear Dst as
  // well.
  if (format == vxnull || Src->IsEmpty()) {
    Dst->Clear();
    return;
  }
  // Other formats are converted to 24 bits first, which is why their result is vx24RGB. Src may be
  // Dst here, since its pixels are in rgb before Dst is reallocated.
  auto rgb = detail::newRotationBitmap();
  detail::allocateRotated(*rgb, Src->GetWidth(), Src->GetHeight(), vx24RGB);
  rgb->CopyAndConvertFormat(Src);
  VXRotateInterpolated24To(rgb.get(), Dst, BackgroundColor, Angle, Mode, OnProgress, Sender);
}

void VXRotateInterpolated(TVXBitmap* Bitmap, TColor BackgroundColor, TVXAntialiasMode Mode, double Angle,
                          const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap) return;
  detail::requireFiniteAngle(Angle);
  // An empty image is left alone here, while the To routine would clear its destination.
  if (Bitmap->IsEmpty() || Bitmap->GetPixelFormat() == vxnull) return;
  // The result is built beside the image and handed over at the end, so an exception while
  // rotating leaves Bitmap with its old picture.
  auto rotated = detail::newRotationBitmap(*Bitmap);
  VXRotateInterpolatedTo(Bitmap, rotated.get(), BackgroundColor, Angle, Mode, OnProgress, Sender);
  detail::takeRotated(*Bitmap, std::move(rotated));
}

void VXRotateInterpolated8Bit(TVXBitmap* Bitmap, int32_t Background, TVXAntialiasMode Mode, double Angle) {
  if (!Bitmap || !isEightBit(Bitmap->GetPixelFormat())) return;
  detail::requireFiniteAngle(Angle);
  if (Bitmap->IsEmpty()) return;
  auto rotated = detail::newRotationBitmap(*Bitmap);
  VXRotateInterpolated8BitTo(Bitmap, rotated.get(), Background, Angle, Mode);
  detail::takeRotated(*Bitmap, std::move(rotated));
}

// ---- nearest-pixel engine ------------------------------------------------------------------

namespace detail {

// Src and Dst must be two bitmaps, and Background must hold one pixel in Src's format, as
// filledPixel and convertedPixel return it. Exact turns return early and report no progress.
void nearestRotate(TVXBitmap& Src, TVXBitmap& Dst, const std::vector<uint8_t>& Background, double Angle,
                   ProgressSteps& Progress) {
  const TVXPixelFormat format = Src.GetPixelFormat();
  const int32_t bytes = pixelBytes(format);
  const int32_t width = Src.GetWidth();
  const int32_t height = Src.GetHeight();

  if (Angle == std::trunc(Angle) && std::fmod(Angle, 90) == 0) {
    // The remainder keeps the sign, so q is one of 0, 90, 180, 270 and their negatives. -450 gives
    // -90 and then -1 quarter, which turnRows takes as 3.
    const auto q = static_cast<int32_t>(std::fmod(Angle, 360));
    if (q == 0) {
      Dst.AssignEx(&Src, false);
      return;
    }
    turnBitmap(Src, Dst, q / 90);
    return;
  }

  const double r = Angle * std::numbers::pi / 180;
  // Rounded, not cut: 10 x 4 pixels at 30 degrees need 8.66 + 2 = 10.66 columns and 5 + 3.46 =
  // 8.46 rows, so 11 x 8.
  const int64_t newWidth = Round(std::fabs(width * std::cos(r)) + std::fabs(height * std::sin(r)));
  const int64_t newHeight = Round(std::fabs(width * std::sin(r)) + std::fabs(height * std::cos(r)));
  allocateRotated(Dst, newWidth, newHeight, format);
  if (format == vx8p) Src.CopyPaletteTo(&Dst);
  // The sizes can be narrowed here because allocateRotated has already refused anything beyond 32
  // bits.
  const ColumnTables m(width, height, static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight), Angle);
  RowTable source(Src);
  RowTable dest(Dst);
  const auto rowBytes = static_cast<size_t>(packedRowBytes(static_cast<int32_t>(newWidth), format));
  const bool whiteBits = bytes == 0 && !Background.empty() && Background[0] != 0;
  for (int32_t y = 0; y < newHeight; ++y) {
    uint8_t* out = dest[y];
    // The whole row takes the background first, and pixels whose source point lies outside keep
    // it. For bits, 0xFF sets eight white pixels at once.
    if (bytes == 0)
      std::memset(out, whiteBits ? 0xFF : 0, rowBytes);
    else
      for (int64_t x = 0; x < newWidth; ++x) std::memcpy(out + x * bytes, Background.data(), static_cast<size_t>(bytes));
    const double dy = y - m.cyd;
    const double ds = dy * m.sinr;
    const double dc = dy * m.cosr;
    for (int32_t x = 0; x < newWidth; ++x) {
      // Rounding picks the pixel whose centre is nearest: -0.4 still belongs to column 0, while
      // -0.6 becomes -1 and is skipped by the test below.
      const int64_t sx = Round(m.X[static_cast<size_t>(x)] - ds);
      const int64_t sy = Round(m.Y[static_cast<size_t>(x)] + dc);
      if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
      const uint8_t* row = source[static_cast<int32_t>(sy)];
      // One and three bytes have their own cases so that the copy has a constant size in this
      // inner loop. The default case gives the same result for any size.
      switch (bytes) {
        case 0: {
          // Both levels are copied: the uncovered pixels, not the black
          // ones, take the background.
          const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
          if (row[sx >> 3] & (0x80 >> (sx & 7)))
            out[x >> 3] |= mask;
          else
            out[x >> 3] &= static_cast<uint8_t>(~mask);
          break;
        }
        case 1:
          out[x] = row[sx];
          break;
        case 3:
          std::memcpy(out + static_cast<ptrdiff_t>(x) * 3, row + sx * 3, 3);
          break;
        default:
          std::memcpy(out + static_cast<ptrdiff_t>(x) * bytes, row + sx * bytes, static_cast<size_t>(bytes));
      }
    }
    Progress.report(y * 100.0 / static_cast<double>(newHeight));
  }
  dest.release();
  source.release();
  Dst.Changed();
}

}  // namespace detail

void VXRotateNearestTo(TVXBitmap* Src, TVXBitmap* Dst, TColor Background, TObject* Sender,
                       const TVXProgressEvent& OnProgress, double Angle) {
  if (!Src || !Dst) return;
  detail::requireFiniteAngle(Angle);
  if (Src->IsEmpty() || Src->GetPixelFormat() == vxnull) {
    Dst->Clear();
    return;
  }
  if (Src == Dst) {
    auto rotated = detail::newRotationBitmap(*Dst);
    VXRotateNearestTo(Src, rotated.get(), Background, Sender, OnProgress, Angle);
    detail::takeRotated(*Dst, std::move(rotated));
    return;
  }
  detail::ProgressSteps progress(OnProgress, Sender, true);
  // The colour is passed as a plain number through Fill, so its meaning depends on the pixel
  // format. VXRotateFast converts its colour to the format instead.
  detail::nearestRotate(*Src, *Dst, detail::filledPixel(Src->GetPixelFormat(), static_cast<double>(Background)),
                        Angle, progress);
}

void VXRotateNearest(TVXBitmap* Bitmap, TColor Background, TObject* Sender, double Angle,
                     const TVXProgressEvent& OnProgress) {
  if (!Bitmap) return;
  detail::requireFiniteAngle(Angle);
  // Returns without touching the image, where VXRotateNearestTo would clear its destination.
  if (Bitmap->IsEmpty() || Bitmap->GetPixelFormat() == vxnull) return;
  auto rotated = detail::newRotationBitmap(*Bitmap);
  VXRotateNearestTo(Bitmap, rotated.get(), Background, Sender, OnProgress, Angle);
  detail::takeRotated(*Bitmap, std::move(rotated));
}

}  // namespace varnexa
