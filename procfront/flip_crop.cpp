// Mirroring, cropping and tiling of whole bitmaps.

#include "procfront/flip_crop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/pixel_formats.h"
#include "foundation/text_conversions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/pixel_rows_p.h"

namespace varnexa {

namespace {

// Bytes of a row that hold pixels (the row padding excluded).
size_t usedRowBytes(TVXBitmap& Bitmap) {
  const int64_t bits = static_cast<int64_t>(Bitmap.GetWidth()) * VXBitsPerPixelOf(Bitmap.GetPixelFormat());
  return static_cast<size_t>((bits + 7) / 8);
}

// Rows are read and written one at a time through ScanLine, so a storage
// that maps a single row at once is served correctly.
void readRow(TVXBitmap& Bitmap, int32_t y, std::vector<uint8_t>& Out) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  if (!row) throw EVXException(Format("Row %d of the image cannot be read", {y}));
  std::memcpy(Out.data(), row, Out.size());
}

void writeRow(TVXBitmap& Bitmap, int32_t y, const std::vector<uint8_t>& In) {
  auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
  if (!row) throw EVXException(Format("Row %d of the image cannot be written", {y}));
  std::memcpy(row, In.data(), In.size());
}

// Reverses the W bits of a vx1g row: the bytes in reverse order with their
// bits reversed put the padding bits first, so the pixels are then moved
// back to bit 0.
void mirrorBitRow(std::vector<uint8_t>& Row, int32_t Width, std::vector<uint8_t>& Scratch) {
  const size_t rowBytes = (static_cast<size_t>(Width) + 7) / 8;
  const int32_t pad = (Width % 8 != 0) ? 8 - Width % 8 : 0;
  for (size_t i = 0; i < rowBytes; ++i) {
    uint8_t b = Row[rowBytes - 1 - i];
    VXReverseBitsInByte(b);
    Scratch[i] = b;
  }
  if (pad == 0) {
    std::copy_n(Scratch.begin(), rowBytes, Row.begin());
    return;
  }
  VXCopyBitRun(Row.data(), Scratch.data(), 0, pad, Width, static_cast<int32_t>(rowBytes));
}

// Reverses the order of pixels of PixelBytes bytes each; the bytes of one
// pixel keep their order.
void mirrorPixelRow(std::vector<uint8_t>& Row, int32_t Width, size_t PixelBytes) {
  for (size_t left = 0, right = static_cast<size_t>(Width) - 1; left < right; ++left, --right)
    std::swap_ranges(Row.begin() + static_cast<std::ptrdiff_t>(left * PixelBytes),
                     Row.begin() + static_cast<std::ptrdiff_t>((left + 1) * PixelBytes),
                     Row.begin() + static_cast<std::ptrdiff_t>(right * PixelBytes));
}

void flipHorizontal(TVXBitmap& Bitmap) {
  const int32_t width = Bitmap.GetWidth();
  const TVXPixelFormat format = Bitmap.GetPixelFormat();
  std::vector<uint8_t> row(usedRowBytes(Bitmap));
  std::vector<uint8_t> scratch(row.size());
  const size_t pixelBytes = static_cast<size_t>(VXBitsPerPixelOf(format) / 8);
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    readRow(Bitmap, y, row);
    if (format == vx1g)
      mirrorBitRow(row, width, scratch);
    else
      mirrorPixelRow(row, width, pixelBytes);
    writeRow(Bitmap, y, row);
  }
}

void flipVertical(TVXBitmap& Bitmap) {
  std::vector<uint8_t> upper(usedRowBytes(Bitmap));
  std::vector<uint8_t> lower(upper.size());
  for (int32_t top = 0, bottom = Bitmap.GetHeight() - 1; top < bottom; ++top, --bottom) {
    readRow(Bitmap, top, upper);
    readRow(Bitmap, bottom, lower);
    writeRow(Bitmap, top, lower);
    writeRow(Bitmap, bottom, upper);
  }
}

void flipImage(TVXBitmap& Bitmap, TFlipDir Dir) {
  if (Bitmap.IsEmpty() || Bitmap.GetPixelFormat() == vxnull) return;
  if (Dir == fdHorizontal)
    flipHorizontal(Bitmap);
  else
    flipVertical(Bitmap);
  Bitmap.Changed();
}

bool columnTransparent(TVXBitmap& Alpha, int32_t x) {
  for (int32_t y = 0; y < Alpha.GetHeight(); ++y)
    if (static_cast<const uint8_t*>(Alpha.ScanLine(y))[x] != 0) return false;
  return true;
}

bool rowTransparent(TVXBitmap& Alpha, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Alpha.ScanLine(y));
  return std::all_of(row, row + Alpha.GetWidth(), [](uint8_t a) { return a == 0; });
}

}  // namespace

void VXFlipBitmap(TVXBitmap* Bitmap, TFlipDir Dir) {
  if (!Bitmap || Dir == fdNone) return;
  if (Dir != fdHorizontal && Dir != fdVertical)
    throw EVXException(Format("Unknown flip direction %d", {static_cast<int32_t>(Dir)}));
  flipImage(*Bitmap, Dir);
  if (TVXBitmap* alpha = Bitmap->AlphaChannelOpt()) flipImage(*alpha, Dir);
}

TRect VXCalcNonTransparentRect(TVXBitmap* Bitmap) {
  if (!Bitmap) return TRect{0, 0, -1, -1};
  TRect r{0, 0, Bitmap->GetWidth() - 1, Bitmap->GetHeight() - 1};
  TVXBitmap* alpha = Bitmap->AlphaChannelOpt();
  if (!alpha || alpha->IsEmpty()) return r;
  while (r.Left < alpha->GetWidth() && columnTransparent(*alpha, r.Left)) ++r.Left;
  while (r.Right >= 0 && columnTransparent(*alpha, r.Right)) --r.Right;
  while (r.Top < alpha->GetHeight() && rowTransparent(*alpha, r.Top)) ++r.Top;
  while (r.Bottom >= 0 && rowTransparent(*alpha, r.Bottom)) --r.Bottom;
  return r;
}

TRect VXAutoCrop2Rect(TVXBitmap* Bitmap, double BorderRate) {
  if (!Bitmap || Bitmap->IsEmpty() || BorderRate <= 0) return TRect{};
  const int32_t width = Bitmap->GetWidth();
  const int32_t height = Bitmap->GetHeight();
  std::vector<int64_t> rowSum(static_cast<size_t>(height), 0);
  std::vector<int64_t> colSum(static_cast<size_t>(width), 0);
  std::vector<TRGB> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    if (!detail::readRowRGB(*Bitmap, y, row)) continue;
    for (int32_t x = 0; x < width; ++x) {
      const TRGB& p = row[static_cast<size_t>(x)];
      const int64_t level = (p.r + p.g + p.b) / 3;
      rowSum[static_cast<size_t>(y)] += level;
      colSum[static_cast<size_t>(x)] += level;
    }
  }
  auto mean = [](const std::vector<int64_t>& v) {
    double s = 0;
    for (int64_t e : v) s += static_cast<double>(e);
    return s / static_cast<double>(v.size());
  };
  const double rowMean = mean(rowSum);
  const double colMean = mean(colSum);
  auto normal = [BorderRate](int64_t Sum, double Mean) {
    return std::fabs(static_cast<double>(Sum) - Mean) < Mean / BorderRate;
  };
  auto firstFromStart = [&](const std::vector<int64_t>& v, double m, int32_t none) {
    for (size_t i = 0; i + 1 < v.size(); ++i)
      if (normal(v[i], m) && normal(v[i + 1], m)) return static_cast<int32_t>(i);
    return none;
  };
  auto firstFromEnd = [&](const std::vector<int64_t>& v, double m) {
    for (size_t i = v.size() - 1; i >= 1; --i)
      if (normal(v[i], m) && normal(v[i - 1], m)) return static_cast<int32_t>(i);
    return 0;
  };
  return TRect{firstFromStart(colSum, colMean, width - 1), firstFromStart(rowSum, rowMean, height - 1),
               firstFromEnd(colSum, colMean), firstFromEnd(rowSum, rowMean)};
}

void VXSkewedDocumentSize(int32_t W, int32_t H, double Rate, double Angle, int32_t& NewW, int32_t& NewH) {
  // The exact solution has no upright rectangle to offer once the turn is
  // steep for the image's proportions (a side comes out below one pixel),
  // and its denominator vanishes towards +-45 and +-135 degrees. Without a
  // rectangle the result is the whole turned image (nothing is cut away);
  // otherwise each side is held to the turned image's bounding box, which
  // every rotation engine's canvas covers.
  const double a = Angle * std::numbers::pi / 180.0;
  // Allowance as in VXAngledPhotoSize: an unturned side must not lose a pixel
  // to rounding in cos and sin.
  constexpr double allowance = 1e-9;
  const double turnedW = std::fabs(W * std::cos(a)) + std::fabs(H * std::sin(a)) + allowance;
  const double turnedH = std::fabs(W * std::sin(a)) + std::fabs(H * std::cos(a)) + allowance;
  const auto most = [](double Turned) {
    return static_cast<int32_t>(std::clamp<int64_t>(Trunc(Turned), 1, INT32_MAX));
  };
  double w = 0, h = 0;
  const double absAngle = std::fabs(Angle);
  if (Angle == 0 || absAngle == 180) {
    w = W;
    h = H;
  } else if (absAngle == 45 || absAngle == 135) {
    w = std::numbers::sqrt2 * Rate * W / (1 + Rate);
    h = std::numbers::sqrt2 * W / (1 + Rate);
  } else {
    const double t = std::tan(a / 2);
    const double t2 = t * t, t3 = t2 * t, t4 = t2 * t2;
    const double d = t4 - 6 * t2 + 1;
    const double sigma = Angle > 0 ? 1.0 : (Angle < 0 ? -1.0 : 0.0);
    const double s = ((Angle > 0 && Angle <= 90) || (Angle > -180 && Angle < -90)) ? -sigma : sigma;
    w = (s * W * t4 - 2 * sigma * H * t3 - 2 * sigma * H * t - s * W) / d;
    h = (s * H * t4 - 2 * sigma * W * t3 - 2 * sigma * W * t - s * H) / d;
  }
  NewW = most(turnedW);
  NewH = most(turnedH);
  if (!(w >= 1 && h >= 1)) return;  // also NaN
  NewW = static_cast<int32_t>(std::min<int64_t>(NewW, Trunc(std::min(w, turnedW))));
  NewH = static_cast<int32_t>(std::min<int64_t>(NewH, Trunc(std::min(h, turnedH))));
}

void VXAngledPhotoSize(int32_t W, int32_t H, double Angle, int32_t& NewW, int32_t& NewH) {
  constexpr double pi = std::numbers::pi;
  double best = 1;
  double a = Angle * pi / 180.0;
  if (a > pi / 2)
    a -= pi;
  else if (a < -pi / 2)
    a += pi;
  for (int k : {1, -1}) {
    const double d = std::atan2(k * static_cast<double>(H), W);
    const double b = d + a;
    const double diagonal = k * H / std::cos(pi / 2 - d);
    const double p = diagonal / (k * H / std::cos(pi / 2 - b));
    const double q = diagonal / (W / std::cos(b));
    best = std::max(best, std::max(p, q));
  }
  // best is 1 in exact arithmetic for an unturned image but comes out a hair
  // above it in floating point; without the allowance Angle 0 would lose a
  // pixel in each direction.
  constexpr double allowance = 1e-9;
  NewW = static_cast<int32_t>(std::trunc(W / best + allowance));
  NewH = static_cast<int32_t>(std::trunc(H / best + allowance));
}

namespace detail {

const TVXPixelFormatSet& geometryFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};
  return formats;
}

double fillLevel(TVXBitmap& Bitmap, TColor Colour) {
  const TRGB rgb = VXColorToRGB(Colour);
  switch (Bitmap.GetPixelFormat()) {
    case vx1g: return (Colour & 0xFFFFFF) != 0 ? 1 : 0;
    case vx8g: return rgb.r;
    case vx16g: return rgb.r * 257.0;
    case vx32f: return rgb.r / 255.0;
    case vx8p: {
      // Fill stores a palette index, so the colour must be looked up: a
      // palette need not hold white (or any colour) at the index its value
      // happens to have.
      const int32_t used = Bitmap.GetPaletteUsed();
      const int32_t count = used > 0 && used <= Bitmap.GetPaletteLen() ? used : Bitmap.GetPaletteLen();
      std::vector<TRGB> palette(static_cast<size_t>(std::max(count, 0)));
      for (int32_t i = 0; i < count; ++i) palette[static_cast<size_t>(i)] = Bitmap.GetPalette(i);
      return VXNearestPaletteColor(palette, count, rgb);
    }
    default: return static_cast<double>(Colour);
  }
}

std::unique_ptr<TVXBitmap> newLike(TVXBitmap& Bitmap, int32_t Width, int32_t Height) {
  auto result = std::make_unique<TVXBitmap>();
  result->SetLocation(vxMemory);
  allocateOrThrow(*result, Width, Height, Bitmap.GetPixelFormat());
  if (Bitmap.GetPixelFormat() == vx8p) Bitmap.CopyPaletteTo(result.get());
  if (Bitmap.HasAlphaChannel()) result->AlphaChannel()->Fill(255.0);
  return result;
}

void takeImage(TVXBitmap& Bitmap, TVXBitmap& Source) {
  // AssignImage copies the colour profile too; the pixels did not change
  // their colour space.
  Source.ColorProfile()->Assign(Bitmap.ColorProfile());
  Bitmap.AssignImage(&Source);
  if (Source.HasAlphaChannel())
    Bitmap.ReplaceAlphaChannel(Source.DetachAlphaChannel(false));
  else if (Bitmap.HasAlphaChannel())
    Bitmap.RemoveAlphaChannel(false, 0);
}

void tileBitmap(TVXBitmap& Bitmap, int32_t Columns, int32_t Rows) {
  if (Columns < 1 || Rows < 1) throw EVXException(Format("Invalid tile count %d x %d", {Columns, Rows}));
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  const int64_t newWidth = int64_t{Columns} * width;
  const int64_t newHeight = int64_t{Rows} * height;
  if (newWidth > std::numeric_limits<int32_t>::max() || newHeight > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("Tiled image of %d x %d tiles is too large", {Columns, Rows}));
  if (Bitmap.IsEmpty()) return;
  auto result = newLike(Bitmap, static_cast<int32_t>(newWidth), static_cast<int32_t>(newHeight));
  for (int32_t j = 0; j < Rows; ++j)
    for (int32_t i = 0; i < Columns; ++i)
      Bitmap.CopyRectTo(result.get(), 0, 0, i * width, j * height, width, height, true);
  takeImage(Bitmap, *result);
}

TRect autoCropRect(TVXBitmap& Bitmap, int32_t Tolerance, const TRGB& Background) {
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  if (Bitmap.IsEmpty()) return TRect{};
  std::vector<TRGB> row(static_cast<size_t>(width));
  auto isBackground = [&](const TRGB& p) {
    return std::abs(p.r - Background.r) <= Tolerance && std::abs(p.g - Background.g) <= Tolerance &&
           std::abs(p.b - Background.b) <= Tolerance;
  };
  auto load = [&](int32_t y) {
    if (!readRowRGB(Bitmap, y, row)) throw EVXException(Format("Row %d of the image cannot be read", {y}));
  };
  TRect r{0, 0, 0, height - 1};
  bool found = false;
  for (int32_t y = 0; y < height && !found; ++y) {
    load(y);
    for (int32_t x = 0; x < width; ++x)
      if (!isBackground(row[static_cast<size_t>(x)])) {
        r.Top = y;
        r.Left = x;
        found = true;
        break;
      }
  }
  // Nothing but background: there is no border to remove, and the one
  // column the scan would otherwise leave is not the picture.
  if (!found) return TRect{0, 0, width - 1, height - 1};
  for (int32_t y = r.Top; y < height; ++y) {
    load(y);
    for (int32_t x = 0; x < r.Left; ++x)
      if (!isBackground(row[static_cast<size_t>(x)])) {
        r.Left = x;
        break;
      }
  }
  r.Right = r.Left;
  for (int32_t y = r.Top; y < height; ++y) {
    load(y);
    for (int32_t x = width - 1; x > r.Right; --x)
      if (!isBackground(row[static_cast<size_t>(x)])) {
        r.Right = x;
        break;
      }
  }
  for (int32_t y = height - 1; y >= 0; --y) {
    load(y);
    if (!std::all_of(row.begin(), row.end(), isBackground)) {
      r.Bottom = y;
      break;
    }
  }
  return r;
}

}  // namespace detail
}  // namespace varnexa
