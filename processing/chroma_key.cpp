// Chroma keying: the backdrop guess, the tolerance measure and the removal
// of the key, whole-image and within a rectangle.

#include "processing/chroma_key.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/plane_geometry.h"
#include "platform/rtl/rtl_math.h"
#include "processing/alpha_transparency.h"
#include "processing/image_statistics.h"
#include "processing/morphology.h"

namespace varnexa {

namespace {

// The samples of one guess region, on a 15 x 15 grid.
constexpr int32_t kChromaGuessSamples = 225;
// The tolerance the guess reports when it measures none.
constexpr double kChromaDefaultTolerance = 210.0;

double chromaDistance(double U1, double V1, double U2, double V2) {
  const double du = U1 - U2, dv = V1 - V2;
  return std::sqrt(du * du / 2 + dv * dv / 2);
}

// What a pixel is compared with: the key's chroma and hue, the distance
// limit and the saturation rule.
struct ChromaKeyMatcher {
  double u0 = 0, v0 = 0, limit = 0;
  int32_t hue0 = 0, saturation = 0;
  bool unsaturatedKey = false;

  ChromaKeyMatcher(const TRGB& Key, double Tolerance, int32_t Saturation) : saturation(Saturation) {
    limit = Tolerance / 3;
    VXColorToChroma(Key, u0, v0);
    int32_t s0 = 0, value0 = 0;
    VXRGB2HSV(Key, hue0, s0, value0);
    unsaturatedKey = s0 <= 20;
  }

  // Whether the pixel of chroma (U, V) and HSV saturation S matches.
  bool matches(const TRGB& Pixel, int32_t S) const {
    double u = 0, v = 0;
    VXColorToChroma(Pixel, u, v);
    if (chromaDistance(u, v, u0, v0) > limit) return false;
    return unsaturatedKey ? S <= saturation : S >= saturation;
  }
};

// The exponent and factor of the saturation reduction for HueReduction.
void chromaHueReductionCurve(int32_t HueReduction, int32_t& Exponent, int32_t& Factor) {
  switch (HueReduction) {
    case 1: Exponent = 8; Factor = 1; break;
    case 2: Exponent = 4; Factor = 1; break;
    case 3: Exponent = 2; Factor = 1; break;
    case 4: Exponent = 2; Factor = 2; break;
    default: Exponent = 2; Factor = 3; break;
  }
}

// The region offset inside cell Index (0, 1 or 2) of size Cell on one axis.
int32_t chromaGuessOffset(int32_t Index, int32_t Cell, int32_t Region) {
  const int32_t margin = MulDiv(Cell, 10, 100);
  if (Index == 0) return margin;
  if (Index == 2) return Cell - margin - Region;
  return (Cell - Region) / 2;
}

}  // namespace

void VXColorToChroma(const TRGB& Color, double& U, double& V) noexcept {
  const double r = Color.r, g = Color.g, b = Color.b;
  U = -0.000661725490196 * r - 0.00129905882353 * g + 0.00196078431373 * b + 0.5;
  V = 0.00196078431373 * r - 0.00164192156863 * g - 0.000318862745098 * b + 0.5;
}

double VXCalcChromaTolerance(TVXBitmap* Bitmap, TVXMask* Mask, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                             const TRGB& Key) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return 0;
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::min(X2, Bitmap->Width());
  Y2 = std::min(Y2, Bitmap->Height());
  const bool useMask = Mask != nullptr && !Mask->IsEmpty();
  const bool direct = Bitmap->PixelFormat() == vx24RGB;
  double u0 = 0, v0 = 0;
  VXColorToChroma(Key, u0, v0);
  double largest = 0;
  for (int32_t y = Y1; y < Y2; ++y) {
    const auto* row = direct ? static_cast<const TRGB*>(Bitmap->ScanLine(y)) : nullptr;
    if (direct && row == nullptr) continue;
    for (int32_t x = X1; x < X2; ++x) {
      if (useMask && !Mask->IsPointInside(Mask->X1() + x, Mask->Y1() + y)) continue;
      double u = 0, v = 0;
      VXColorToChroma(direct ? row[x] : Bitmap->GetPixels(x, y), u, v);
      largest = std::max(largest, chromaDistance(u, v, u0, v0));
    }
  }
  return 3 * largest;
}

void VXGuessChromaKeyColor(TVXBitmap* Bitmap, TRGB& Key, bool CalcTolerance, double& Tolerance) {
  Tolerance = kChromaDefaultTolerance;
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const int32_t cw = Bitmap->Width() / 3, ch = Bitmap->Height() / 3;
  const int32_t rw = MulDiv(cw, 66, 100), rh = MulDiv(ch, 66, 100);
  if (rw <= 0 || rh <= 0) return;
  int32_t best = std::numeric_limits<int32_t>::max();
  bool chosen = false;
  TRect region{};
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t x = i * cw + chromaGuessOffset(i, cw, rw), y = j * ch + chromaGuessOffset(j, ch, rh);
      // A region one sample wide gives the colour of its first pixel and
      // measures no spread: it counts as uniform.
      int32_t hueRange = 0;
      TRGB average = Key;
      VXCalcRectAverageColor(Bitmap, nullptr, x, y, x + rw, y + rh, hueRange, kChromaGuessSamples, false, average);
      if (hueRange < best) {
        best = hueRange;
        Key = average;
        region = TRect{x, y, x + rw, y + rh};
        chosen = true;
      }
    }
  if (CalcTolerance && chosen)
    Tolerance = VXCalcChromaTolerance(Bitmap, nullptr, region.Left, region.Top, region.Right, region.Bottom, Key);
}

void VXRemoveChromaKey(TVXBitmap* Bitmap, TVXMask* Mask, int32_t Saturation, const TRGB& Key, double Tolerance,
                       int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise, int32_t MaskValue,
                       bool InvertMask, const TVXProgressEvent& OnProgress, TObject* Sender) {
  // The rows are read in the three-byte layout; other formats are refused
  // before a pixel is touched.
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const ChromaKeyMatcher matcher(Key, Tolerance, Saturation);
  int32_t exponent = 2, factor = 3;
  chromaHueReductionCurve(HueReduction, exponent, factor);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // With a mask the image, alpha channel included, stays as it is.
  TVXBitmap* alpha = Mask == nullptr ? Bitmap->AlphaChannel() : nullptr;
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap->ScanLine(y));
    auto* a = alpha != nullptr ? static_cast<uint8_t*>(alpha->ScanLine(y)) : nullptr;
    if (row == nullptr || (alpha != nullptr && a == nullptr)) continue;
    for (int32_t x = 0; x < width; ++x) {
      TRGB& pixel = row[x];
      int32_t h = 0, s = 0, v = 0;
      VXRGB2HSV(pixel, h, s, v);
      const bool match = matcher.matches(pixel, s);
      if (Mask != nullptr) {
        if (match != InvertMask) Mask->SetPixel(x, y, MaskValue);
        continue;
      }
      if (match) {
        pixel = TRGB{255, 255, 255};
        a[x] = 0;
        continue;
      }
      const double k = std::min(1.0, 1.0 - std::abs(h - matcher.hue0) / 180.0);
      if (HueReduction > 0 && k > 0) {
        const int32_t reduced = s - static_cast<int32_t>(Trunc(std::pow(k, exponent) * s * factor));
        VXHSV2RGB(pixel, h, reduced, v);
        a[x] = 255;
      }
    }
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(static_cast<double>(y) / height * 100)));
  }
  if (alpha == nullptr) return;
  alpha->SetFull(false);
  if (RemoveNoise) VXRemoveNoise(alpha, false, false, false, 6, 6);
  if (FeatherEdges > 0) {
    VXFeatherAlphaEdges(Bitmap, TRect{0, 0, width - 1, height - 1}, FeatherEdges, true);
    Bitmap->Changed();
  }
}

void VXRemoveChromaKeyInRect(TVXBitmap* Bitmap, const TRect& Rect, bool Ellipse, const TRGB& Key, double Tolerance,
                             int32_t Saturation, int32_t FeatherEdges, uint8_t AlphaValue) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const ChromaKeyMatcher matcher(Key, Tolerance, Saturation);
  TVXBitmap& alpha = *Bitmap->AlphaChannel();
  const int32_t x1 = std::max(Rect.Left, 0), x2 = std::min(Rect.Right, Bitmap->Width() - 1);
  const int32_t y1 = std::max(Rect.Top, 0), y2 = std::min(Rect.Bottom, Bitmap->Height() - 1);
  for (int32_t y = y1; y <= y2; ++y) {
    const auto* row = static_cast<const TRGB*>(Bitmap->ScanLine(y));
    auto* a = static_cast<uint8_t*>(alpha.ScanLine(y));
    if (row == nullptr || a == nullptr) continue;
    for (int32_t x = x1; x <= x2; ++x) {
      if (Ellipse && !VXPointInEllipse(x, y, Rect)) continue;
      int32_t h = 0, s = 0, v = 0;
      VXRGB2HSV(row[x], h, s, v);
      if (matcher.matches(row[x], s)) a[x] = AlphaValue;
    }
  }
  if (FeatherEdges > 0) {
    // Grown in 64 bits and held to the integer range: the feathering holds
    // it inside the channel anyway.
    auto grow = [FeatherEdges](int32_t Edge, int32_t Sign) {
      const int64_t v = int64_t{Edge} + int64_t{Sign} * FeatherEdges;
      return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
    };
    const TRect grown{grow(Rect.Left, -1), grow(Rect.Top, -1), grow(Rect.Right, 1), grow(Rect.Bottom, 1)};
    VXFeatherAlphaEdges(Bitmap, grown, FeatherEdges, false);
  }
  alpha.SetFull(false);
}

}  // namespace varnexa
