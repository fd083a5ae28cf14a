// Drop shadows, inner shadows and rounded corners from the alpha channel.

#include "processing/alpha_shadows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/small_conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "processing/filter_3x3.h"
#include "processing/filter_presets_p.h"
#include "processing/gaussian_blur.h"

namespace varnexa {

namespace {

// The alpha channel with its Full flag cleared (created when missing).
TVXBitmap* openAlpha(TVXBitmap& Bitmap) {
  TVXBitmap* alpha = Bitmap.AlphaChannel();
  if (alpha == nullptr || alpha->IsEmpty()) throw EVXException("Cannot allocate the alpha channel");
  // Callers rewrite the alpha bytes after this, so the flag is lowered first; VXRoundCorners does
  // without this helper and has SyncFull recompute the flag instead.
  alpha->SetFull(false);
  return alpha;
}

// A copy of an 8-bit plane in memory, whatever the source's storage.
std::unique_ptr<TVXBitmap> copyPlane(TVXBitmap& Plane) {
  auto copy = std::make_unique<TVXBitmap>();
  (void)copy->SetLocation(vxMemory);
  const int32_t width = Plane.Width(), height = Plane.Height();
  if (!copy->Allocate(width, height, vx8g)) throw EVXException("Cannot allocate the shadow work bitmap");
  // Both sides go through ScanLine for every row, so the two bitmaps may lay out their rows
  // differently; an 8-bit plane needs exactly width bytes a row.
  for (int32_t y = 0; y < height; ++y) {
    const auto* source = static_cast<const uint8_t*>(Plane.ScanLine(y));
    std::copy_n(source, width, static_cast<uint8_t*>(copy->ScanLine(y)));
  }
  return copy;
}

// Saturates instead of wrapping: callers add 32-bit offsets and margins in 64 bits, and a sum past
// either end of the range stays at that end.
int32_t clampToInt32(int64_t Value) { return int32_t(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

// How the shadow alpha of a pure-shadow pixel is weakened: divided by k,
// from 3 at intensity 0 to 1 (no change) at 100.
struct ShadowStrength {
  // Must stay declared before scaling: members are initialised in declaration order, and scaling
  // is worked out from k.
  double k = 1;
  bool scaling = false;
  explicit ShadowStrength(int32_t Intensity) : k(3.0 - 2.0 * std::clamp(Intensity, 0, 100) / 100.0), scaling(k != 1.0) {}
  // k lies in 1..3, so the quotient fits a byte. At Intensity 50 k is 2 and an alpha of 201
  // becomes 100; at Intensity 0 an alpha of 255 becomes 85.
  uint8_t apply(uint8_t a) const { return scaling ? uint8_t(Trunc(a / k)) : a; }
};

// Mixes the shadow colour C over P by the shadow's share fa, then lays the picture's own P back on
// top by its share fo. With P = 200, C = 0 and both shares 0.5, t is 100 and the result 150. Both
// steps truncate.
uint8_t tint(uint8_t P, uint8_t C, double fa, double fo) {
  const double t = double(Trunc((1 - fa) * P + fa * C));
  return uint8_t(Trunc((1 - fo) * t + fo * P));
}

// Puts the shadow below the picture within the inclusive rectangle: Own holds
// the picture's unblurred alpha, Alpha the shadow alpha (replaced by the
// result).
void compositeShadow(TVXBitmap& Bitmap, TVXBitmap& Own, TVXBitmap& Alpha, TRGB Color,
                     const ShadowStrength& Strength, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TVXPixelFormat format = Bitmap.PixelFormat();
  // For any other format Alpha keeps the blurred and moved values the caller left in it; Own is
  // not put back.
  if (format != vx24RGB && format != vx1g) return;
  for (int32_t y = y1; y <= y2; ++y) {
    auto* pixels = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    const auto* own = static_cast<const uint8_t*>(Own.ScanLine(y));
    auto* alpha = static_cast<uint8_t*>(Alpha.ScanLine(y));
    for (int32_t x = x1; x <= x2; ++x) {
      const uint8_t o = own[x];
      const uint8_t a = alpha[x];
      if (format == vx1g) {
        if (o == 0 && a != 0) {
          // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the mask 0x20.
          pixels[x / 8] &= uint8_t(~(0x80u >> (x % 8)));
          alpha[x] = Strength.apply(a);
        } else {
          // Takes in every picture pixel, soft ones too, since a single bit cannot be tinted; the
          // picture's alpha from before the blur comes back.
          alpha[x] = o;
        }
        continue;
      }
      uint8_t* p = pixels + 3 * int64_t{x};
      if (o == 0) {
        // With both alphas 0 neither shadow nor picture is here, and colour and alpha stay as they
        // are.
        if (a != 0) {
          p[0] = Color.b, p[1] = Color.g, p[2] = Color.r;
          alpha[x] = Strength.apply(a);
        }
      } else if (o == 255) {
        // The blur may have lowered the alpha inside the picture, so full opacity is written back;
        // the colour needs no change.
        alpha[x] = 255;
      } else {
        const double fo = o / 255.0, fa = a / 255.0;
        p[0] = tint(p[0], Color.b, fa, fo);
        p[1] = tint(p[1], Color.g, fa, fo);
        p[2] = tint(p[2], Color.r, fa, fo);
        // The picture covers fo and the shadow shows through the rest: o = 51 and a = 102 give 0.2
        // + 0.8 x 0.4 = 0.52, stored as 132.
        alpha[x] = uint8_t(Trunc((fo + (1 - fo) * fa) * 255));
      }
    }
  }
}

// p + floor((c - p) x (255 - w) / 256), always between p and c.
uint8_t innerTint(uint8_t p, uint8_t c, uint8_t w) {
  // A w of 255 leaves p alone. At w = 0, p = 100 goes all the way down to c = 0, but p = 0 only
  // rises to 99 for c = 100, because the negative branch rounds away from zero to get the floor.
  const int32_t delta = (int32_t(c) - int32_t(p)) * (255 - int32_t(w));
  return uint8_t(int32_t(p) + (delta >= 0 ? delta / 256 : -((-delta + 255) / 256)));
}

}  // namespace

int32_t VXCalcShadowMargin(int32_t OffsetX, int32_t OffsetY, double Radius) {
  // Widened before taking the absolute value, since the lowest 32-bit integer has no positive
  // counterpart in 32 bits.
  const int64_t offset = std::max(std::llabs(int64_t{OffsetX}), std::llabs(int64_t{OffsetY}));
  // A huge or NaN radius is held in range before the sum.
  const double spread = std::isnan(Radius) ? 0.0 : std::clamp(Radius * 5.0, double(INT32_MIN), double(INT32_MAX));
  const int64_t blur = Trunc(spread);
  // Offsets 5 and -3 with Radius 2 give 2 x 5 + 10 = 20. The floor of 1 also covers a negative
  // Radius that outweighs the offsets.
  return clampToInt32(std::max<int64_t>(2 * offset + blur, 1));
}

void VXRenderSoftShadow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, int32_t Intensity,
                        bool AdaptSize, TRGB Color, int32_t BGAlphaThreshold, const TVXProgressEvent& OnProgress,
                        TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  // Called for its effect only: the channel has to exist, with its flag cleared, before Resize
  // adds the transparent border.
  openAlpha(*Bitmap);
  if (AdaptSize) {
    const int64_t m = VXCalcShadowMargin(OffsetX, OffsetY, Radius);
    // m is 64-bit, so these sums cannot wrap before the range check below. A 100 x 50 picture with
    // a margin of 20 becomes 120 x 70, about 10 pixels on each side.
    const int64_t width = Bitmap->Width() + m, height = Bitmap->Height() + m;
    if (width > INT32_MAX || height > INT32_MAX) throw EVXException("The shadow makes the image too large");
    Bitmap->Resize(int32_t(width), int32_t(height), 0.0, 0, vxhCenter, vxvCenter);
  }
  // Fetched again rather than kept from before the Resize.
  TVXBitmap* alpha = openAlpha(*Bitmap);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // Taken before the blur, which works in place on alpha; compositeShadow needs the sharp values
  // to tell picture from background.
  std::unique_ptr<TVXBitmap> own = copyPlane(*alpha);
  // Only the copy is thresholded. Faint pixels therefore still feed the blur, yet are composited
  // as background and can take the shadow colour.
  if (BGAlphaThreshold > 0) {
    for (int32_t y = 0; y < height; ++y) {
      auto* row = static_cast<uint8_t*>(own->ScanLine(y));
      for (int32_t x = 0; x < width; ++x)
        if (row[x] < BGAlphaThreshold) row[x] = 0;
    }
  }
  VXGaussianBlur(alpha, Sender, Radius, OnProgress);
  // MoveRegion takes the target corner, which equals the offset here because the region starts at
  // (0, 0).
  if (OffsetX != 0 || OffsetY != 0) alpha->MoveRegion(0, 0, width - 1, height - 1, OffsetX, OffsetY, 0.0, true);
  compositeShadow(*Bitmap, *own, *alpha, Color, ShadowStrength(Intensity), 0, 0, width - 1, height - 1);
}

int32_t VXRenderSoftShadowInRect(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius,
                                 int32_t Intensity, TRGB Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  const bool average = Radius == 0.0;
  // A Radius of 0 counts as 2 and so adds 10 to the margin. The margin is worked out first because
  // it is returned even when there is no bitmap to draw on.
  const int32_t m = VXCalcShadowMargin(OffsetX, OffsetY, average ? 2.0 : Radius);
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return m;
  const int32_t h = m / 2;
  TVXBitmap* alpha = openAlpha(*Bitmap);
  std::unique_ptr<TVXBitmap> own = copyPlane(*alpha);
  const int64_t maxX = Bitmap->Width() - 1, maxY = Bitmap->Height() - 1;
  // The sums arrive in 64 bits, so a rectangle near the integer limits is pulled back to the image
  // edge instead of wrapping.
  auto clampX = [maxX](int64_t x) { return int32_t(std::clamp<int64_t>(x, 0, maxX)); };
  auto clampY = [maxY](int64_t y) { return int32_t(std::clamp<int64_t>(y, 0, maxY)); };

  // With a margin of 20, a shape in columns 50..99 is blurred over 40..109 and composited over
  // 30..119, image edges permitting.
  const int32_t bx1 = clampX(int64_t{X1} - h), by1 = clampY(int64_t{Y1} - h);
  const int32_t bx2 = clampX(int64_t{X2} + h), by2 = clampY(int64_t{Y2} + h);
  // bx2 and by2 are inclusive. The 3 x 3 filter gets them plus one as exclusive bounds, the
  // Gaussian blur gets them unchanged.
  if (average)
    VXApplyFilter3x3Gray(alpha, detail::kAverage3x3, bx1, by1, bx2 + 1, by2 + 1);
  else
    VXGaussianBlurGrayRect(alpha, bx1, by1, bx2, by2, Radius);
  if (OffsetX != 0 || OffsetY != 0)
    alpha->MoveRegion(bx1, by1, bx2, by2, clampToInt32(int64_t{bx1} + OffsetX), clampToInt32(int64_t{by1} + OffsetY),
                      0.0, true);

  // The wider rectangle is needed because the blurred region has been moved: with offset 5 and
  // Radius 2 it reaches 10 pixels past the shape, 15 after the move, within the margin of 20.
  compositeShadow(*Bitmap, *own, *alpha, Color, ShadowStrength(Intensity), clampX(int64_t{X1} - m),
                  clampY(int64_t{Y1} - m), clampX(int64_t{X2} + m), clampY(int64_t{Y2} + m));
  return m;
}

void VXRenderInnerShadow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, TRGB Color,
                         const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  TVXBitmap* alpha = openAlpha(*Bitmap);
  // Blur and move run on this copy, which is how the bitmap's own alpha keeps its values.
  std::unique_ptr<TVXBitmap> work = copyPlane(*alpha);
  const int32_t m = VXCalcShadowMargin(OffsetX, OffsetY, Radius);
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (int64_t{width} + m > INT32_MAX || int64_t{height} + m > INT32_MAX)
    throw EVXException("The shadow makes the image too large");
  // The transparent border gives the blur something to fade into, even where the opaque area
  // touches the image edge.
  work->Resize(width + m, height + m, 0.0, 0, vxhCenter, vxvCenter);
  VXGaussianBlur(work.get(), Sender, Radius, OnProgress);
  if (OffsetX != 0 || OffsetY != 0)
    work->MoveRegion(0, 0, work->Width() - 1, work->Height() - 1, OffsetX, OffsetY, 0.0, true);
  if (Bitmap->PixelFormat() != vx24RGB) return;
  // The picture sits centred in the enlarged copy, so image pixel (x, y) reads its shade at (x +
  // c, y + c). As m is at least 1 and c is half of it, that stays inside the copy.
  const int32_t c = m / 2;
  for (int32_t y = 0; y < height; ++y) {
    auto* pixels = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    const auto* shade = static_cast<const uint8_t*>(work->ScanLine(y + c)) + c;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels + 3 * int64_t{x};
      p[0] = innerTint(p[0], Color.b, shade[x]);
      p[1] = innerTint(p[1], Color.g, shade[x]);
      p[2] = innerTint(p[2], Color.r, shade[x]);
    }
  }
}

void VXRoundCorners(TVXBitmap* Bitmap, int32_t RoundWidth, int32_t RoundHeight, const TVXProgressEvent& OnProgress,
                    TObject* Sender) {
  (void)OnProgress;
  (void)Sender;
  if (Bitmap == nullptr || Bitmap->IsEmpty() || RoundWidth == 0 || RoundHeight == 0) return;
  // One curve point per unit of width plus height: a 20 x 10 corner is traced with 30 points.
  const int64_t n = int64_t{RoundWidth} + RoundHeight;
  if (n <= 0) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (n > INT32_MAX) throw EVXException("Round size too large");

  std::vector<TPoint> points(static_cast<size_t>(n));
  // For each row, the span of columns cleared from the left edge (top
  // corners: columns 0 .. last[row]) and from the right edge (bottom
  // corners: columns first[row] .. width - 1); mirrored at the end.
  std::vector<int32_t> last(size_t(height), -1);
  // The starting values, -1 in last and width here, mean that nothing is cleared in the row.
  std::vector<int32_t> first(size_t(height), width);

  // Runs from the left edge at RoundHeight to the top edge at RoundWidth, pulled towards the
  // corner by the control point (0, 0).
  VXBezierPoints(TPoint{0, RoundHeight}, TPoint{0, 0}, TPoint{RoundWidth, 0}, TPoint{RoundWidth, 0}, points.data(),
                 int32_t(n));
  for (const TPoint& p : points) {
    const int32_t xLimit = std::min(p.X, width - 1), yLimit = std::min(p.Y, height - 1);
    // A point clears the whole block between itself and the corner, so (3, 4) raises last in rows
    // 0..4 to at least 3. The union of the blocks leaves no gaps between neighbouring points.
    for (int32_t row = 0; row <= yLimit; ++row) last[size_t(row)] = std::max(last[size_t(row)], xLimit);
  }
  VXBezierPoints(TPoint{width, height - RoundHeight}, TPoint{width, height}, TPoint{width - RoundWidth, height},
                 TPoint{width - RoundWidth, height}, points.data(), int32_t(n));
  for (const TPoint& p : points) {
    // This curve is measured from width and height, one past the last pixel, hence the step back:
    // X = 100 in an image 100 wide means column 99. Corners larger than the image are held at 0.
    const int32_t xFrom = std::max(std::max(p.X, 1) - 1, 0), yFrom = std::max(std::max(p.Y, 1) - 1, 0);
    for (int32_t row = yFrom; row < height; ++row) first[size_t(row)] = std::min(first[size_t(row)], xFrom);
  }

  TVXBitmap* alpha = Bitmap->AlphaChannel();
  if (alpha == nullptr || alpha->IsEmpty()) throw EVXException("Cannot allocate the alpha channel");
  for (int32_t row = 0; row < height; ++row) {
    auto* a = static_cast<uint8_t*>(alpha->ScanLine(row));
    // The cleared columns from each edge and their mirrors.
    const int32_t leftEnd = std::max(last[size_t(row)], width - 1 - first[size_t(row)]);
    // In an image 100 wide, last = 3 and first = 97 give leftEnd 3, clearing columns 0..3 and
    // 96..99. An untouched row has leftEnd -1 and skips the loop.
    for (int32_t col = 0; col <= leftEnd; ++col) a[col] = 0, a[width - 1 - col] = 0;
  }
  alpha->SyncFull();
}

}  // namespace varnexa
