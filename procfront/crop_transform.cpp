// The crops that reshape the picture (to the selection, to a turned
// rectangle, to a perspective quadrilateral) and straightening with crop:
// the routines and the TVarnexaProc methods that run them through the
// whole-image protocol.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/fitting.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/flip_crop.h"
#include "procfront/pixel_rows_p.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpCropImage = 38;
constexpr int32_t kOpCropSel = 39;
constexpr int32_t kOpRotateAndCrop = 85;

constexpr TColor kWhite = 0xFFFFFF;
constexpr const char* kDegreeSign = "\xC2\xB0";

constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

const TVXPixelFormatSet& quadrilateralFormats() {
  static const TVXPixelFormatSet formats{vx8g, vx24RGB, vxCMYK, vxCIELab, vx32RGB};
  return formats;
}

// Turns the points by Angle degrees counter-clockwise as displayed (y axis
// down) about (CenterX, CenterY). Quarter turns use exact sines, so corners
// that land on whole pixels are not cut a pixel short when truncated.
void turnPoints(std::span<TDPoint> Points, double Angle, double CenterX, double CenterY) {
  double c = 0, s = 0;
  const double turns = std::fmod(Angle, 360.0);
  if (std::fmod(turns, 90.0) == 0) {
    // cos and sin of -q * 90 degrees.
    static constexpr double kCos[4] = {1, 0, -1, 0};
    static constexpr double kSin[4] = {0, -1, 0, 1};
    const auto q = static_cast<size_t>((static_cast<int32_t>(turns / 90) % 4 + 4) % 4);
    c = kCos[q];
    s = kSin[q];
  } else {
    const double a = -Angle * std::numbers::pi / 180.0;
    c = std::cos(a);
    s = std::sin(a);
  }
  for (TDPoint& p : Points) {
    const double dx = p.X - CenterX;
    const double dy = p.Y - CenterY;
    p = TDPoint{CenterX + c * dx - s * dy, CenterY + s * dx + c * dy};
  }
}

// Drops an alpha channel that holds nothing but 255.
void dropOpaqueAlpha(TVXBitmap& Bitmap) {
  TVXBitmap* alpha = Bitmap.AlphaChannelOpt();
  if (!alpha) return;
  alpha->SyncFull();
  if (alpha->Full()) Bitmap.RemoveAlphaChannel(false, 0);
}

// A memory bitmap of Width x Height in Format (with Source's palette for
// vx8p), painted white, with an alpha channel of Alpha everywhere.
std::unique_ptr<TVXBitmap> newCanvas(TVXBitmap& Source, int64_t Width, int64_t Height, uint8_t Alpha) {
  if (Width > kMaxSide || Height > kMaxSide)
    throw EVXException(Format("A crop of %d x %d pixels is too large", {Width, Height}));
  auto canvas = std::make_unique<TVXBitmap>();
  canvas->SetLocation(vxMemory);
  detail::allocateOrThrow(*canvas, static_cast<int32_t>(Width), static_cast<int32_t>(Height), Source.GetPixelFormat());
  if (Source.GetPixelFormat() == vx8p) Source.CopyPaletteTo(canvas.get());
  canvas->Fill(detail::fillLevel(*canvas, kWhite));
  canvas->AlphaChannel()->Fill(static_cast<double>(Alpha));
  return canvas;
}

// Rows of a bitmap read in any order: each row is taken once through GetRow
// (which stays valid where ScanLine would not, in a file-backed image) and
// released when the cache goes.
class RowCache {
public:
  explicit RowCache(TVXBitmap* Bitmap)
      : fBitmap(Bitmap), fRows(Bitmap ? static_cast<size_t>(Bitmap->GetHeight()) : 0, nullptr) {}
  ~RowCache() {
    for (size_t y = 0; y < fRows.size(); ++y)
      if (fRows[y]) fBitmap->FreeRow(static_cast<int32_t>(y));
  }
  RowCache(const RowCache&) = delete;
  RowCache& operator=(const RowCache&) = delete;

  const uint8_t* row(int32_t y) {
    const uint8_t*& r = fRows[static_cast<size_t>(y)];
    if (!r) {
      r = static_cast<const uint8_t*>(fBitmap->GetRow(y));
      if (!r) throw EVXException(Format("Row %d of the image cannot be read", {y}));
    }
    return r;
  }

private:
  TVXBitmap* fBitmap;
  std::vector<const uint8_t*> fRows;
};

// The projective map of the unit square onto a quadrilateral: (u, v) goes
// to ((a u + b v + c) / w, (d u + e v + f) / w) with w = g u + h v + 1.
struct SquareMapping {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;

  void map(double u, double v, double& x, double& y) const noexcept {
    const double w = g * u + h * v + 1;
    x = (a * u + b * v + c) / w;
    y = (d * u + e * v + f) / w;
  }
};

// False for a quadrilateral that has no such map (its corners 1, 2 and 3
// on one line).
bool squareMapping(std::span<const TDPoint> P, SquareMapping& M) {
  const double x0 = P[0].X, y0 = P[0].Y, x1 = P[1].X, y1 = P[1].Y;
  const double x2 = P[2].X, y2 = P[2].Y, x3 = P[3].X, y3 = P[3].Y;
  const double sx = x0 - x1 + x2 - x3;
  const double sy = y0 - y1 + y2 - y3;
  if (sx == 0 && sy == 0) {
    // A parallelogram: the affine map.
    M = SquareMapping{x1 - x0, x2 - x1, x0, y1 - y0, y2 - y1, y0, 0, 0};
    return true;
  }
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  const double den = dx1 * dy2 - dy1 * dx2;
  if (den == 0) return false;
  M.g = (sx * dy2 - dx2 * sy) / den;
  M.h = (dx1 * sy - dy1 * sx) / den;
  M.a = x1 - x0 + M.g * x1;
  M.b = x3 - x0 + M.h * x3;
  M.c = x0;
  M.d = y1 - y0 + M.g * y1;
  M.e = y3 - y0 + M.h * y3;
  M.f = y0;
  return std::isfinite(M.g) && std::isfinite(M.h);
}

double distance(const TDPoint& A, const TDPoint& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

int32_t bytesPerSample(TVXPixelFormat Format) {
  switch (Format) {
    case vx8g: return 1;
    case vx24RGB: case vxCIELab: return 3;
    default: return 4;  // vxCMYK, vx32RGB
  }
}

// Bilinear sample of byte Channel at (sx, sy) of rows r0 (row iy) and r1
// (row iy + 1, nullptr beyond the image); a neighbour beyond the right or
// bottom edge counts as 0. Signed samples (the a and b of CIELab) are
// interpolated as the numbers they are, not as their bit patterns.
uint8_t sampleByte(const uint8_t* r0, const uint8_t* r1, int32_t ix, bool HasRight, int32_t Bytes, int32_t Channel,
                   bool Signed, double sx, double sy) {
  auto at = [&](const uint8_t* Row, int32_t Column) -> int32_t {
    const uint8_t v = Row[static_cast<size_t>(Column) * static_cast<size_t>(Bytes) + static_cast<size_t>(Channel)];
    return Signed ? static_cast<int32_t>(static_cast<int8_t>(v)) : static_cast<int32_t>(v);
  };
  const int32_t p00 = at(r0, ix);
  const int32_t p10 = HasRight ? at(r0, ix + 1) : 0;
  const int32_t p01 = r1 ? at(r1, ix) : 0;
  const int32_t p11 = r1 && HasRight ? at(r1, ix + 1) : 0;
  const int32_t value = VXBilinearInterpolate(sx, sy, p00, p10, p01, p11);
  return Signed ? static_cast<uint8_t>(static_cast<int8_t>(value)) : static_cast<uint8_t>(value);
}

}  // namespace

// ---- routines -------------------------------------------------------------------------

void VXCropRotatedRect(TVXBitmap* Bitmap, const TRect& Rectangle, TVXAntialiasMode AntialiasMode, double Rotation) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  const int64_t width = int64_t{Rectangle.Right} - Rectangle.Left + 1;
  const int64_t height = int64_t{Rectangle.Bottom} - Rectangle.Top + 1;
  if (width < 1 || height < 1)
    throw EVXException(Format("Invalid crop rectangle %d,%d,%d,%d",
                              {Rectangle.Left, Rectangle.Top, Rectangle.Right, Rectangle.Bottom}));
  if (!std::isfinite(Rotation)) throw EVXException("Invalid crop rotation angle");

  std::array<TDPoint, 4> corners{{{double(Rectangle.Left), double(Rectangle.Top)},
                                  {double(Rectangle.Right), double(Rectangle.Top)},
                                  {double(Rectangle.Right), double(Rectangle.Bottom)},
                                  {double(Rectangle.Left), double(Rectangle.Bottom)}}};
  turnPoints(corners, Rotation, (double(Rectangle.Left) + Rectangle.Right) / 2,
             (double(Rectangle.Top) + Rectangle.Bottom) / 2);
  int64_t minX = Trunc(corners[0].X), maxX = minX, minY = Trunc(corners[0].Y), maxY = minY;
  for (const TDPoint& p : corners) {
    minX = std::min(minX, Trunc(p.X));
    maxX = std::max(maxX, Trunc(p.X));
    minY = std::min(minY, Trunc(p.Y));
    maxY = std::max(maxY, Trunc(p.Y));
  }

  // The turned rectangle's box, parts outside the image transparent.
  auto turned = newCanvas(*Bitmap, maxX - minX + 1, maxY - minY + 1, 0);
  const int64_t srcX = std::max<int64_t>(0, minX), srcY = std::max<int64_t>(0, minY);
  const int64_t dstX = -std::min<int64_t>(0, minX), dstY = -std::min<int64_t>(0, minY);
  const int64_t copyW = std::min<int64_t>(turned->GetWidth() - dstX, Bitmap->GetWidth() - srcX);
  const int64_t copyH = std::min<int64_t>(turned->GetHeight() - dstY, Bitmap->GetHeight() - srcY);
  if (copyW > 0 && copyH > 0) {
    const auto x = static_cast<int32_t>(srcX), y = static_cast<int32_t>(srcY);
    const auto dx = static_cast<int32_t>(dstX), dy = static_cast<int32_t>(dstY);
    const auto w = static_cast<int32_t>(copyW), h = static_cast<int32_t>(copyH);
    Bitmap->CopyRectTo(turned.get(), x, y, dx, dy, w, h, true);
    // An image without alpha channel is opaque: the copy must say so, or
    // the picture itself would come out transparent.
    if (!Bitmap->HasAlphaChannel()) turned->AlphaFillRect(dx, dy, dx + w - 1, dy + h - 1, 255, false);
  }

  turned->Rotate(-Rotation, AntialiasMode, kWhite);

  // The upright rectangle in the middle of the straightened box.
  auto result = newCanvas(*turned, width, height, 0);
  const int64_t left = (turned->GetWidth() - width) / 2;
  const int64_t top = (turned->GetHeight() - height) / 2;
  turned->CopyRectTo(result.get(), static_cast<int32_t>(left), static_cast<int32_t>(top), 0, 0,
                     static_cast<int32_t>(width), static_cast<int32_t>(height), true);
  detail::takeImage(*Bitmap, *result);
  dropOpaqueAlpha(*Bitmap);
}

void VXCropQuadrilateral(TVXBitmap* Bitmap, std::span<const TDPoint> Points) {
  if (Points.size() != 4)
    throw EVXException(Format("A quadrilateral has 4 corners, not %d", {static_cast<int64_t>(Points.size())}));
  for (const TDPoint& p : Points)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) throw EVXException("Invalid quadrilateral corner");
  if (!Bitmap || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->GetPixelFormat();
  if (!quadrilateralFormats().Contains(format))
    throw EVXException(Format("Perspective crop does not support pixel format %d", {static_cast<int32_t>(format)}));

  SquareMapping mapping;
  if (!squareMapping(Points, mapping)) return;
  const double w0 = std::max(distance(Points[1], Points[0]), distance(Points[2], Points[3]));
  const double h0 = std::max(distance(Points[1], Points[2]), distance(Points[0], Points[3]));
  if (h0 == 0) return;
  const int32_t width = Bitmap->GetWidth();
  const int32_t height = Bitmap->GetHeight();
  const double r = VXPerspectiveCoefficients(Points[0].X, Points[0].Y, Points[1].X, Points[1].Y, Points[2].X,
                                             Points[2].Y, Points[3].X, Points[3].Y, width / 2.0, height / 2.0);
  // No ratio, no shape to straighten to.
  if (!(r > 0) || !std::isfinite(r)) return;
  int64_t outW = 0, outH = 0;
  if (r > w0 / h0) {
    outW = Trunc(r * h0);
    outH = Trunc(h0);
  } else {
    outW = Trunc(w0);
    outH = Trunc(w0 / r);
  }
  if (outW < 1 || outH < 1) return;
  if (outW > kMaxSide || outH > kMaxSide)
    throw EVXException(Format("A crop of %d x %d pixels is too large", {outW, outH}));

  auto result = std::make_unique<TVXBitmap>();
  result->SetLocation(vxMemory);
  detail::allocateOrThrow(*result, static_cast<int32_t>(outW), static_cast<int32_t>(outH), format);
  TVXBitmap* sourceAlpha = Bitmap->AlphaChannelOpt();
  TVXBitmap* resultAlpha = sourceAlpha ? result->AlphaChannel() : nullptr;
  const int32_t bytes = bytesPerSample(format);
  {
    // The source rows are released before the image is replaced.
    RowCache rows(Bitmap);
    RowCache alphaRows(sourceAlpha);
    std::vector<uint8_t> pixels(static_cast<size_t>(outW) * static_cast<size_t>(bytes));
    std::vector<uint8_t> alphas(static_cast<size_t>(outW));

    for (int32_t y = 0; y < outH; ++y) {
      const double v = static_cast<double>(y) / static_cast<double>(outH);
      for (int32_t x = 0; x < outW; ++x) {
        uint8_t* pixel = pixels.data() + static_cast<size_t>(x) * static_cast<size_t>(bytes);
        double sx = 0, sy = 0;
        mapping.map(static_cast<double>(x) / static_cast<double>(outW), v, sx, sy);
        // Truncation toward zero puts (-1, 0) on column 0; NaN fails too.
        if (!(sx > -1 && sx < width && sy > -1 && sy < height)) {
          std::fill_n(pixel, bytes, uint8_t{0});
          alphas[static_cast<size_t>(x)] = 0;
          continue;
        }
        const auto ix = static_cast<int32_t>(Trunc(sx));
        const auto iy = static_cast<int32_t>(Trunc(sy));
        const bool hasRight = ix + 1 < width;
        const bool hasBelow = iy + 1 < height;
        const uint8_t* r0 = rows.row(iy);
        const uint8_t* r1 = hasBelow ? rows.row(iy + 1) : nullptr;
        for (int32_t c = 0; c < bytes; ++c)
          pixel[c] = sampleByte(r0, r1, ix, hasRight, bytes, c, format == vxCIELab && c > 0, sx, sy);
        if (sourceAlpha) {
          const uint8_t* a0 = alphaRows.row(iy);
          const uint8_t* a1 = hasBelow ? alphaRows.row(iy + 1) : nullptr;
          alphas[static_cast<size_t>(x)] = sampleByte(a0, a1, ix, hasRight, 1, 0, false, sx, sy);
        }
      }
      auto* out = static_cast<uint8_t*>(result->ScanLine(y));
      if (!out) throw EVXException(Format("Row %d of the image cannot be written", {y}));
      std::memcpy(out, pixels.data(), pixels.size());
      if (resultAlpha) {
        auto* outAlpha = static_cast<uint8_t*>(resultAlpha->ScanLine(y));
        if (!outAlpha) throw EVXException(Format("Row %d of the image cannot be written", {y}));
        std::memcpy(outAlpha, alphas.data(), alphas.size());
      }
    }
  }
  result->Changed();
  detail::takeImage(*Bitmap, *result);
  if (TVXBitmap* alpha = Bitmap->AlphaChannelOpt()) alpha->SyncFull();
}

// ---- methods ----------------------------------------------------------------------------

void TVarnexaProc::CropSel(bool TransparencyOnly) {
  if (!beginWholeImage(detail::geometryFormats(), VXGetMsgWord(VXMsg_CropToSelection), kOpCropSel)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, polyCount = 0;
  const TPoint* poly = nullptr;
  TVXMask* mask = nullptr;
  // A selection without a mask (the component's own rectangle) selects no
  // pixels to keep, so it is treated as none.
  if (GetReSel(x1, y1, x2, y2, poly, polyCount, mask) && mask && !mask->IsEmpty()) {
    TVXBitmap& image = *fWorkingBitmap;
    if (TransparencyOnly) {
      TVXBitmap* alpha = image.AlphaChannel();
      if (mask->Width() == image.GetWidth() && mask->Height() == image.GetHeight()) {
        alpha->CopyFromTVXMask(mask);
      } else {
        // A mask of another size must not resize the alpha channel: the
        // image's part of it is taken, the rest of the image unselected.
        TVXBitmap plane;
        plane.SetLocation(vxMemory);
        plane.CopyFromTVXMask(mask);
        if (plane.GetPixelFormat() != vx8g) plane.SetPixelFormat(vx8g);
        alpha->Fill(0.0);
        plane.CopyRectTo(alpha, 0, 0, 0, 0, image.GetWidth(), image.GetHeight(), false);
        alpha->SyncFull();
      }
      image.Changed();
    } else {
      const int64_t boxW = int64_t{mask->X2()} - mask->X1() + 1;
      const int64_t boxH = int64_t{mask->Y2()} - mask->Y1() + 1;
      auto kept = std::make_unique<TVXBitmap>();
      kept->SetLocation(vxMemory);
      detail::allocateOrThrow(*kept, static_cast<int32_t>(boxW), static_cast<int32_t>(boxH), image.GetPixelFormat());
      if (image.GetPixelFormat() == vx8p) image.CopyPaletteTo(kept.get());
      kept->Fill(detail::fillLevel(*kept, Background()));
      mask->CopyVXBitmap(kept.get(), &image, true, false, true);
      detail::takeImage(image, *kept);
      dropOpaqueAlpha(image);
    }
  }
  endWholeImage();
}

void TVarnexaProc::Crop(const TRect& Rectangle, double Rotation, TVXAntialiasMode AntialiasMode) {
  if (!PrepareBitmap(detail::geometryFormats(), true)) return;
  // As the plain crop: an inverted rectangle does nothing at all.
  if (Rectangle.Left > Rectangle.Right || Rectangle.Top > Rectangle.Bottom) return;
  // Refused before the undo step.
  if (!std::isfinite(Rotation)) throw EVXException("Invalid crop rotation angle");
  if (fAutoUndo) SaveUndo(VXGetMsgWord(VXMSG_CropImage), vxuImage, true, kOpCropImage);
  VXCropRotatedRect(fWorkingBitmap, Rectangle, AntialiasMode, Rotation);
  endWholeImage();
}

void TVarnexaProc::Crop(std::span<const TDPoint> Quadrilater) {
  // Refused before the protocol starts, so no undo step is left behind.
  if (Quadrilater.size() != 4)
    throw EVXException(Format("A quadrilateral has 4 corners, not %d", {static_cast<int64_t>(Quadrilater.size())}));
  if (!beginWholeImage(quadrilateralFormats(), VXGetMsgWord(VXMSG_CropImage), kOpCropImage)) return;
  VXCropQuadrilateral(fWorkingBitmap, Quadrilater);
  endWholeImage();
}

void TVarnexaProc::RotateAndCrop(double Angle, TVXAntialiasMode AntiAliasMode, double Rate,
                                 TVXCropAlgorithm CropAlgorithm) {
  if (!PrepareBitmap(detail::geometryFormats(), true)) return;
  if (fAutoUndo) {
    const auto shown = static_cast<int32_t>(Trunc(VXNegateAngle(Angle)));
    SaveUndo(VXGetMsgWord(VXMsg_ROTATEANDCROP) + Format(" %d%s", {shown, kDegreeSign}), vxuImage, true,
             kOpRotateAndCrop);
  }
  const int32_t width = fWorkingBitmap->GetWidth();
  const int32_t height = fWorkingBitmap->GetHeight();
  double angle = Angle;
  VXNormalizeAngle180(angle);

  Rotate(angle, AntiAliasMode, Background());

  int32_t newWidth = 0, newHeight = 0;
  if (CropAlgorithm == vxcaAngledPhoto)
    VXAngledPhotoSize(width, height, angle, newWidth, newHeight);
  else
    VXSkewedDocumentSize(width, height, Rate, angle, newWidth, newHeight);
  // The cut stays within the turned image, whatever canvas the rotation
  // engine made, and keeps at least one pixel each way.
  newWidth = std::clamp(newWidth, 1, std::max(1, fWorkingBitmap->GetWidth()));
  newHeight = std::clamp(newHeight, 1, std::max(1, fWorkingBitmap->GetHeight()));
  ImageResize(newWidth, newHeight, vxhCenter, vxvCenter, 255);
}

void TVarnexaProc::RotateAndCrop(double Angle, bool AntiAlias, TVXAntialiasMode AntiAliasMode, double Rate) {
  RotateAndCrop(Angle, AntiAlias ? AntiAliasMode : vxrNone, Rate, vxcaSkewedDocument);
}

}  // namespace varnexa
