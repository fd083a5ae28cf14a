// Projective drawing into quadrilaterals, the 3-D turned rectangle built on
// it, and the fading mirror image.

#include "processing/projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "bitmap/bitmap.h"
#include "processing/readable_rows_p.h"

namespace varnexa {

namespace {

// Bytes per pixel of the formats the drawing handles; 0 for the others.
int32_t drawBytes(TVXPixelFormat Format) {
  switch (Format) {
    case vx8g: return 1;
    case vx24RGB: return 3;
    case vx32RGB: return 4;
    default: return 0;
  }
}

// The channels copied from a source of SrcBytes into a destination of
// DstBytes per pixel: grey into grey, colour into colour; 0 refuses.
int32_t drawChannels(int32_t SrcBytes, int32_t DstBytes) {
  // A grey bitmap paired with a colour one gives 0, which makes the caller return before it
  // touches a pixel.
  if (SrcBytes == 1 || DstBytes == 1) return SrcBytes == DstBytes ? 1 : 0;
  // Unless both sides have four bytes the count is 3, so the fourth byte of a vx32RGB destination
  // keeps its value when the source is vx24RGB.
  return SrcBytes == 4 && DstBytes == 4 ? 4 : 3;
}

// Needed for the mirrored corners: in mode 1 the quadrilateral comes from the caller, so a sum
// such as y3 + hl can pass the 32-bit range.
int32_t saturate32(int64_t Value) {
  return static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX));
}

// The inverse of the projective map of the unit square onto the normalised
// quadrilateral: (u, v) = ((A x + B y + C) / w, (D x + E y + F) / w) with
// w = G x + K y + L.
struct InverseMap {
  // The nine terms matter only up to a common factor, because u and v are quotients by w. That is
  // why they can be stored without dividing by the determinant.
  double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, K = 0, L = 0;
};

// False when the corners make no invertible map.
bool solveInverse(const double (&X)[4], const double (&Y)[4], InverseMap& Map) {
  // Both sums are 0 exactly when the corners form a parallelogram. The map is then affine, g and h
  // are 0, and no division is needed.
  const double sx = X[0] - X[1] + X[2] - X[3];
  const double sy = Y[0] - Y[1] + Y[2] - Y[3];
  double a, b, c, d, e, f, g, h;
  if (sx == 0 && sy == 0) {
    a = X[1] - X[0];
    b = X[2] - X[1];
    c = X[0];
    d = Y[1] - Y[0];
    e = Y[2] - Y[1];
    f = Y[0];
    g = 0;
    h = 0;
  } else {
    const double dx1 = X[1] - X[2], dy1 = Y[1] - Y[2];
    const double dx2 = X[3] - X[2], dy2 = Y[3] - Y[2];
    const double q = dx1 * dy2 - dy1 * dx2;
    // Sides 1-2 and 3-2 on one line: no projective map reaches the corners.
    if (q == 0) return false;
    // Cramer's rule for g * dx1 + h * dx2 = sx and g * dy1 + h * dy2 = sy, with q as the
    // determinant. The forward map is x = (a u + b v + c) / (g u + h v + 1), and y likewise with
    // d, e, f.
    g = (sx * dy2 - dx2 * sy) / q;
    h = (dx1 * sy - dy1 * sx) / q;
    // Follows from the corners: (1, 0) must land on X[1], so (a + c) / (g + 1) = X[1] with c =
    // X[0].
    a = X[1] - X[0] + g * X[1];
    b = X[3] - X[0] + h * X[3];
    c = X[0];
    d = Y[1] - Y[0] + g * Y[1];
    e = Y[3] - Y[0] + h * Y[3];
    f = Y[0];
  }
  // The adjugate of the forward matrix (a b c; d e f; g h 1), which equals its inverse times the
  // determinant.
  Map.A = e - f * h;
  Map.B = c * h - b;
  Map.C = b * f - c * e;
  Map.D = f * g - d;
  Map.E = a - c * g;
  Map.F = c * d - a * f;
  Map.G = d * h - e * g;
  Map.K = b * g - a * h;
  Map.L = a * e - b * d;
  // The forward matrix's determinant: 0 for corners on one line, whose map
  // sends the whole plane onto that line.
  const double det = a * Map.A + b * Map.D + c * Map.G;
  // The determinant is in this list because a NaN would pass the det != 0 test below.
  const double all[] = {Map.A, Map.B, Map.C, Map.D, Map.E, Map.F, Map.G, Map.K, Map.L, det};
  for (double v : all)
    if (!std::isfinite(v)) return false;
  return det != 0;
}

// The limits are tested one after the other, so a value raised to AlphaMin is not compared with
// AlphaMax again. The byte clamp comes last: an AlphaMin of 300 gives 255.
uint8_t limitAlpha(int64_t a, int32_t AlphaMin, int32_t AlphaMax) {
  if (a < AlphaMin)
    a = AlphaMin;
  else if (a > AlphaMax)
    a = AlphaMax;
  return static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 255));
}

}  // namespace

void VXDrawToQuadrilateral(TVXBitmap* Source, TVXBitmap* Dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t AlphaMin, int32_t AlphaMax,
                           bool MergeAlpha, int32_t Opacity) {
  if (Source == nullptr || Dest == nullptr || Source->IsEmpty() || Dest->IsEmpty()) return;
  // The quadrilateral that VXDrawRotated3D collapses to a single point ends here, since its x0
  // equals its x1.
  if (x0 == x1 || y0 == y2 || Opacity <= 0) return;
  const int32_t srcBytes = drawBytes(Source->PixelFormat());
  const int32_t dstBytes = drawBytes(Dest->PixelFormat());
  if (srcBytes == 0 || dstBytes == 0) return;
  const int32_t channels = drawChannels(srcBytes, dstBytes);
  if (channels == 0) return;
  // Held in 64 bits so that maxX + 1 cannot overflow for a corner at INT32_MAX.
  const int64_t xs[4] = {x0, x1, x2, x3};
  const int64_t ys[4] = {y0, y1, y2, y3};
  const int64_t minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
  const int64_t minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
  const int64_t scaleW = maxX + 1, scaleH = maxY + 1;
  if (scaleW <= 0 || scaleH <= 0) return;  // every corner left of or above the image
  double X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    // The pixel loop divides x and y by the same scaleW and scaleH; the solved map holds for these
    // units only, so both places must change together.
    X[i] = static_cast<double>(xs[i]) / static_cast<double>(scaleW);
    Y[i] = static_cast<double>(ys[i]) / static_cast<double>(scaleH);
  }
  InverseMap m;
  if (!solveInverse(X, Y, m)) return;

  // Both ends of the clipped box are inclusive: a maxX of 500 on a destination 200 wide becomes
  // 199. Clipping before the cast also keeps the values in 32 bits.
  const int32_t bx1 = static_cast<int32_t>(std::max<int64_t>(minX, 0));
  const int32_t by1 = static_cast<int32_t>(std::max<int64_t>(minY, 0));
  const int32_t bx2 = static_cast<int32_t>(std::min<int64_t>(maxX, Dest->Width() - 1));
  const int32_t by2 = static_cast<int32_t>(std::min<int64_t>(maxY, Dest->Height() - 1));
  if (bx1 > bx2 || by1 > by2) return;

  // Drawing a bitmap onto itself reads the pixels as they were.
  std::unique_ptr<TVXBitmap> selfCopy;
  // The copy is taken before Dest's alpha channel is requested or written, and it must outlive
  // srcRows, which may point straight into its rows.
  if (Source == Dest) {
    selfCopy = std::make_unique<TVXBitmap>(Source);
    Source = selfCopy.get();
  }
  detail::ReadableRows srcRows;
  if (!srcRows.read(*Source, false)) return;
  detail::ReadableRows srcAlphaRows;
  TVXBitmap* srcAlpha = Source->AlphaChannelOpt();
  // An alpha channel that differs in size from the source, or cannot be read, is ignored and the
  // source counts as opaque.
  const bool hasSrcAlpha = srcAlpha != nullptr && !srcAlpha->IsEmpty() && srcAlpha->Width() == Source->Width() &&
                           srcAlpha->Height() == Source->Height() && srcAlphaRows.read(*srcAlpha, false);
  TVXBitmap* dstAlpha = MergeAlpha ? nullptr : Dest->AlphaChannel();
  if (!MergeAlpha && (dstAlpha == nullptr || dstAlpha->Width() != Dest->Width() || dstAlpha->Height() != Dest->Height()))
    return;

  const int32_t sw = Source->Width(), sh = Source->Height();
  // Opacity is a ceiling, not a factor: at 128 a source alpha of 200 becomes 128, while 100 stays
  // 100.
  const int32_t opacity = std::min(Opacity, 255);
  const bool gradient = AlphaMin >= 0 && AlphaMax >= 0;
  const bool fadeDown = y0 < y3;
  for (int32_t y = by1; y <= by2; ++y) {
    auto* drow = static_cast<uint8_t*>(Dest->ScanLine(y));
    if (drow == nullptr) continue;
    uint8_t* arow = dstAlpha != nullptr ? static_cast<uint8_t*>(dstAlpha->ScanLine(y)) : nullptr;
    if (dstAlpha != nullptr && arow == nullptr) continue;
    const double yn = static_cast<double>(y) / static_cast<double>(scaleH);
    for (int32_t x = bx1; x <= bx2; ++x) {
      const double xn = static_cast<double>(x) / static_cast<double>(scaleW);
      double w = m.G * xn + m.K * yn + m.L;
      if (w == 0) w = 1;
      // Adding 0.5 makes the later truncation round to the nearest pixel. With sw = 100, position
      // -0.3 reads column 0, while 99.6 becomes 100.1 and is skipped by the range test, which must
      // come before the casts.
      const double u = (m.A * xn + m.B * yn + m.C) / w * sw + 0.5;
      const double v = (m.D * xn + m.E * yn + m.F) / w * sh + 0.5;
      // Written so that a position that is not a number is skipped too.
      if (!(u >= 0 && u < sw && v >= 0 && v < sh)) continue;
      const auto su = static_cast<int32_t>(u);
      const auto sv = static_cast<int32_t>(v);
      const uint8_t* s = srcRows.row(sv) + static_cast<int64_t>(su) * srcBytes;
      const int32_t sa = hasSrcAlpha ? srcAlphaRows.row(sv)[su] : 255;
      uint8_t* d = drow + static_cast<int64_t>(x) * dstBytes;
      if (MergeAlpha) {
        int32_t a = std::min(sa, opacity);
        if (gradient) {
          // For sh = 100 and sv = 50 the ramp is 127, so a downward fade caps the alpha at 128.
          const int32_t ramp = static_cast<int32_t>(static_cast<int64_t>(sv) * 255 / sh);
          a = std::min(std::min(fadeDown ? 255 - ramp : ramp, a), opacity);
          // The limits come after the caps, so AlphaMin can lift the alpha above both the source
          // alpha and Opacity.
          a = limitAlpha(a, AlphaMin, AlphaMax);
        }
        // Multiplying by 1024 and shifting by 18 divides by 256: s = 200, d = 100, a = 128 adds 50
        // and gives 150. The product stays within 255 * 255 * 1024, which fits 32 bits.
        for (int32_t c = 0; c < channels; ++c) d[c] = static_cast<uint8_t>(d[c] + (((s[c] - d[c]) * a * 1024) >> 18));
      } else {
        // The colour is replaced outright; Opacity and the fade reach only the alpha written to
        // arow.
        std::memcpy(d, s, static_cast<size_t>(channels));
        int64_t t = std::min(sa, opacity);
        if (gradient) {
          // Here the fade scales the source alpha instead of capping it: sa = 200 at a quarter of
          // the height gives 150, where the blending branch would give min(192, 200) = 192.
          t = fadeDown ? static_cast<int64_t>((1 - static_cast<double>(sv) / sh) * sa)
                       : static_cast<int64_t>(static_cast<double>(sa) * sv / sh);
          t = std::min<int64_t>(std::min<int64_t>(t, sa), opacity);
          t = limitAlpha(t, AlphaMin, AlphaMax);
        }
        arow[x] = static_cast<uint8_t>(t);
      }
    }
  }
  if (dstAlpha != nullptr) dstAlpha->SetFull(false);
  Dest->Changed();
}

void VXDrawRotated3D(TVXBitmap* Source, TVXBitmap* Dest, int32_t CenterDestX, int32_t CenterDestY, int32_t DestWidth,
                     int32_t DestHeight, int32_t TranslateX, int32_t TranslateY, double Depth, double RotateX,
                     double RotateY, int32_t SpecularAlphaMin, int32_t SpecularAlphaMax, TVXQuadCoords& Quad,
                     uint8_t Mode, bool MergeAlpha, int32_t Opacity) {
  if (Mode == 0 || Mode == 2) {
    constexpr double kDegToRad = 0.017453292519943295;
    constexpr double kCornerLimit = 268435456.0;  // 2^28
    const double ry = RotateY * kDegToRad, rx = RotateX * kDegToRad;
    const double cy = std::cos(ry), sy = std::sin(ry), cx = std::cos(rx), sx = std::sin(rx);
    // The pivot is in the rectangle's own coordinates, and the corners are taken relative to it
    // before turning.
    const double pivotX = DestWidth / 2.0 - TranslateX, pivotY = DestHeight / 2.0 - TranslateY;
    const double cornersX[4] = {0, static_cast<double>(DestWidth), static_cast<double>(DestWidth), 0};
    const double cornersY[4] = {0, 0, static_cast<double>(DestHeight), static_cast<double>(DestHeight)};
    int32_t qx[4], qy[4];
    bool visible = true;
    for (int i = 0; i < 4 && visible; ++i) {
      double px = cornersX[i] - pivotX, py = cornersY[i] - pivotY, pz = 0;
      // Kept in a temporary because the next line still needs the unturned px; turnedY does the
      // same for py.
      const double turnedX = cy * px + sy * pz;
      pz = cy * pz - sy * px;
      px = turnedX;
      const double turnedY = cx * py - sx * pz;
      pz = sx * py + cx * pz;
      py = turnedY;
      const double z = pz + Depth;
      // A corner at or behind the eye has no perspective image.
      if (!(z > 0)) {
        visible = false;
        break;
      }
      // Depth / z is 1 in the pivot's plane and shrinks farther points: Depth 1000 and pz 250 give
      // 0.8. Subtracting TranslateX undoes the pivot's shift, so an unturned rectangle of width 80
      // centred on 100 starts at 60 whatever TranslateX is.
      const double X = CenterDestX + px * Depth / z - TranslateX;
      const double Y = CenterDestY + py * Depth / z - TranslateY;
      if (!std::isfinite(X) || !std::isfinite(Y)) {
        visible = false;
        break;
      }
      // The clamp must precede the cast, as converting a double outside the int32_t range is
      // undefined. The cast truncates toward zero.
      qx[i] = static_cast<int32_t>(std::clamp(X, -kCornerLimit, kCornerLimit));
      qy[i] = static_cast<int32_t>(std::clamp(Y, -kCornerLimit, kCornerLimit));
    }
    // All four corners are overwritten, which also fills the entries the loop left unset when it
    // stopped early.
    if (!visible) {
      for (int i = 0; i < 4; ++i) {
        qx[i] = CenterDestX;
        qy[i] = CenterDestY;
      }
    }
    // Modes 0 and 2 write Quad and mode 1 only reads it, so a caller can compute the corners with
    // 0 and draw them later with 1.
    Quad = TVXQuadCoords{qx[0], qy[0], qx[1], qy[1], qx[2], qy[2], qx[3], qy[3]};
  }
  if (Mode != 1 && Mode != 2) return;
  if (Source == nullptr || Dest == nullptr) return;
  const TVXQuadCoords q = Quad;
  VXDrawToQuadrilateral(Source, Dest, q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, -1, -1, MergeAlpha, Opacity);
  if (SpecularAlphaMin < 0 || SpecularAlphaMax < 0) return;
  const int64_t hl = std::llabs(int64_t{q.y3} - q.y0);
  const int64_t hr = std::llabs(int64_t{q.y2} - q.y1);
  // Mirrors each side about its lower end: y0 = 10 and y3 = 110 give hl = 100, so the source's top
  // lands on 210 and its bottom on 110. As the new y0 exceeds the new y3, the fade is strongest at
  // the source's bottom, next to the picture.
  VXDrawToQuadrilateral(Source, Dest, q.x0, saturate32(q.y3 + hl), q.x1, saturate32(q.y2 + hr), q.x2,
                        saturate32(q.y1 + hr), q.x3, saturate32(q.y0 + hl), SpecularAlphaMin, SpecularAlphaMax,
                        MergeAlpha, Opacity);
}

void VXReflection(TVXBitmap* Bitmap, int32_t MinAlpha, int32_t MaxAlpha, int32_t Percentage,
                  const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->IsVirtual()) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (height > INT32_MAX / 2) return;
  // Beyond these the fade no longer changes: every alpha is kept, or every
  // one falls below 0.
  const double shift = (100 - std::clamp(Percentage, -100, 200)) / 100.0;
  TVXBitmap* alpha = Bitmap->AlphaChannel();
  if (alpha == nullptr) return;
  Bitmap->Resize(width, height * 2, 0.0, 255, vxhLeft, vxvTop);
  // Fetched again because the earlier pointer belongs to the bitmap before the resize; the sizes
  // are then checked before any mirrored row is written.
  alpha = Bitmap->AlphaChannel();
  if (Bitmap->Height() != height * 2 || alpha == nullptr || alpha->Height() != height * 2 || alpha->Width() != width)
    return;
  const auto rowLen = static_cast<size_t>(Bitmap->RowLen());
  int32_t lastPercent = -1;
  for (int32_t y = 0; y < height; ++y) {
    // With height 100, row 0 goes to 199 and row 99 to 100, so source and target rows never
    // coincide.
    const int32_t mirror = 2 * height - 1 - y;
    const void* src = Bitmap->GetRow(y);
    void* dst = Bitmap->GetRow(mirror);
    if (src != nullptr && dst != nullptr) std::memcpy(dst, src, rowLen);
    // Both rows are released only after the copy, since src and dst are in use together until
    // then.
    Bitmap->FreeRow(mirror);
    Bitmap->FreeRow(y);
    const auto* asrc = static_cast<const uint8_t*>(alpha->GetRow(y));
    auto* adst = static_cast<uint8_t*>(alpha->GetRow(mirror));
    if (asrc != nullptr && adst != nullptr) {
      // Grows toward the seam between image and mirror. With Percentage 50 and height 100, row 99
      // gives 0.49, row 50 gives 0 and the rows above it go negative, which MinAlpha and the byte
      // clamp catch.
      const double f = static_cast<double>(y) / height - shift;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t s = asrc[x];
        const double faded = s * f;
        // A factor of 1 or more, possible when Percentage exceeds 100, keeps the source alpha
        // instead of raising it.
        const int64_t t = faded >= s ? s : static_cast<int64_t>(faded);
        // MinAlpha is applied after MaxAlpha and wins if the two cross.
        adst[x] = static_cast<uint8_t>(std::clamp<int64_t>(std::max<int64_t>(MinAlpha, std::min<int64_t>(MaxAlpha, t)), 0, 255));
      }
    }
    alpha->FreeRow(mirror);
    alpha->FreeRow(y);
    if (OnProgress) {
      // Since y stays below height, the reported value starts at 0 and does not reach 100.
      const auto percent = static_cast<int32_t>(static_cast<double>(y) / height * 100);
      if (percent != lastPercent) {
        lastPercent = percent;
        OnProgress(Sender, percent);
      }
    }
  }
  alpha->SetFull(false);
  Bitmap->Changed();
}

}  // namespace varnexa
