// The cursor tools' shared base: brush settings, dabs painted into the
// stroke overlay, the commit into the current image layer, pen pressure,
// snapping, the zone cursor and the drawing of the stroke in progress.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_blending.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/threads.h"
#include "procfront/proc_component.h"
#include "procfront/undo.h"
#include "viewer/brush_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// A pen event this recent (ms) keeps the tool in pen mode.
constexpr uint32_t kBrushPenModeSpan = 333;
// Smallest step of the snapping grid.
constexpr int32_t kBrushMinSnapStep = 10;
// Largest distance per channel from the key colour that the smart eraser
// still removes.
constexpr int32_t kBrushSmartEraserTolerance = 24;

// Everything a dab needs, independent of the tool (the settings dialog's
// preview paints with other values).
struct BrushDabSpec {
  // Both sizes are in pixels and must be at least 1: the gradient and image lookups divide by
  // them, and the circle divides by half of each.
  int32_t width = 1, height = 1;
  TVXBrushFill fill = vxbfSolid;
  TVXCursorShape shape = vxcsCircle;
  TRGB color1{}, color2{};
  TVXGDIPlusGradient gradient = gpgVertical;
  double rotate = 0;
  TVXBitmap* image = nullptr;
  // Spray density on a scale where 20 fills the shape: brushPaintDab turns 1.8 into a chance of
  // 1.8 / 20 = 0.09, so about nine pixels in a hundred are hit per dab.
  double density = 1.8;
  // The alpha range, out of 255, between which the textured fills vary. Other fills ignore it.
  int32_t alphaMin = 12, alphaMax = 84;
  bool antiAlias = true;
  double opacity = 1.0;
  // Only the alpha: the colours are the tool's own (retouch, clone).
  bool alphaOnly = false;
};

// The box a dab of Spec centred on (X, Y) covers, turned bounds included;
// right and bottom exclusive.
TRect brushDabBounds(int32_t X, int32_t Y, const BrushDabSpec& Spec) {
  // The integer half is subtracted and the exact half added back, so the box always starts on a
  // whole pixel. Width 5 at X = 10 gives centre 10.5 and box 8 to 13; width 4 gives centre 10 and
  // box 8 to 12. brushPaintDab and DabCoverage repeat this sum and must stay in step with it.
  const double cx = double(X) - Spec.width / 2 + Spec.width / 2.0;
  const double cy = double(Y) - Spec.height / 2 + Spec.height / 2.0;
  double hx = Spec.width / 2.0, hy = Spec.height / 2.0;
  if (Spec.rotate != 0) {
    // Half extents of the upright box around the turned one. A 10 x 10 dab at 45 degrees has 5 *
    // 0.707 + 5 * 0.707 = 7.07 each way, which floor and ceil then widen to whole pixels.
    const double a = Spec.rotate * std::numbers::pi / 180;
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    const double rx = hx * c + hy * s, ry = hx * s + hy * c;
    hx = rx;
    hy = ry;
  }
  // Converting a double outside the range of int32_t is undefined, so huge brushes or far
  // positions are limited before the cast.
  auto toInt = [](double V) { return int32_t(std::clamp(V, -2e9, 2e9)); };
  return TRect{toInt(std::floor(cx - hx)), toInt(std::floor(cy - hy)), toInt(std::ceil(cx + hx)),
               toInt(std::ceil(cy + hy))};
}

// How much of a pixel whose centre lies at (U, V) from the dab's centre (in
// the dab's own upright frame) the shape covers, 0..1.
double brushShapeCoverage(const BrushDabSpec& Spec, double U, double V) {
  const double hw = Spec.width / 2.0, hh = Spec.height / 2.0;
  switch (Spec.shape) {
    case vxcsRectangle:
    case vxcsDefault: {
      if (!Spec.antiAlias) return std::abs(U) <= hw && std::abs(V) <= hh ? 1.0 : 0.0;
      // Each axis ramps from 1 to 0 over the one pixel around its edge, and the product softens
      // the corners. With hw = 5 a pixel centre at 4.5 counts fully, at 5 half and at 5.5 not at
      // all.
      return std::clamp(hw - std::abs(U) + 0.5, 0.0, 1.0) * std::clamp(hh - std::abs(V) + 0.5, 0.0, 1.0);
    }
    case vxcsRoundRect: {
      // The corner radius is a quarter of the shorter side: a 20 x 40 dab has corners of radius 5.
      const double r = std::min(hw, hh) / 2;
      const double qx = std::abs(U) - (hw - r), qy = std::abs(V) - (hh - r);
      const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
      // Signed distance to the rounded outline, negative inside. For a 20 x 20 dab the point (10,
      // 0) gives qx = 5 and qy = -5, hence 5 + 0 - 5 = 0, which the line for soft edges turns into
      // a coverage of 0.5.
      const double dist = outside + std::min(std::max(qx, qy), 0.0) - r;
      if (!Spec.antiAlias) return dist <= 0 ? 1.0 : 0.0;
      return std::clamp(0.5 - dist, 0.0, 1.0);
    }
    case vxcsCircle: {
      // Distance scaled so that 1 is the outline of the ellipse, whatever its proportions.
      const double d = std::hypot(U / hw, V / hh);
      if (!Spec.antiAlias) return d <= 1 ? 1.0 : 0.0;
      // Multiplying by the shorter half axis turns the scaled distance back into pixels. That is
      // exact for a circle; on a long ellipse the soft edge is wider towards the ends of the long
      // axis.
      return std::clamp((1 - d) * std::min(hw, hh) + 0.5, 0.0, 1.0);
    }
  }
  // Reached only by a shape value that no case handles; such a dab covers nothing.
  return 0;
}

// A fixed grain for the textures: a hash of the pixel position, 0..255.
uint8_t brushTextureGrain(int32_t X, int32_t Y) {
  // Unsigned arithmetic wraps by definition, so negative positions hash as well as positive ones.
  // The result depends on the position alone, which keeps the grain still when later dabs cross
  // the same pixel.
  uint32_t h = uint32_t(X) * 0x9E3779B1u ^ (uint32_t(Y) * 0x85EBCA77u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return uint8_t(h & 0xFF);
}

// Position 0..1 along the gradient of a point (U, V) of the dab's upright
// frame.
double brushGradientPosition(const BrushDabSpec& Spec, double U, double V) {
  // Maps the dab's box to 0..1 on both axes: with width 100, U = -50 gives 0, U = 0 gives 0.5 and
  // U = 50 gives 1.
  const double x = U / Spec.width + 0.5, y = V / Spec.height + 0.5;
  double t = 0;
  switch (Spec.gradient) {
    case gpgNone:
      t = 0;
      break;
    case gpgHorizontal:
      t = x;
      break;
    case gpgVertical:
      t = y;
      break;
    case gpgHorzCenter:
      // The centred gradients fold the axis, so color1 lies on the middle line and color2 on both
      // outer edges: x = 0.5 gives 0, x = 0 and x = 1 give 1.
      t = std::abs(2 * x - 1);
      break;
    case gpgVertCenter:
      t = std::abs(2 * y - 1);
      break;
    case gpgDiagonal:
      t = (x + y) / 2;
      break;
    case gpgDiagonal2:
      // Runs from the top right corner (x = 1, y = 0 gives 0) to the bottom left one (x = 0, y = 1
      // gives 1).
      t = (1 - x + y) / 2;
      break;
    case gpgDiagCenter:
      // Zero along the line from top right to bottom left, rising to 1 in the other two corners.
      // The next case does the same about the other diagonal.
      t = std::abs(x + y - 1);
      break;
    case gpgDiagCenter2:
      t = std::abs(y - x);
      break;
  }
  // Soft edges also cover pixels whose centres lie slightly outside the box, where the position
  // would leave 0..1.
  return std::clamp(t, 0.0, 1.0);
}

// T = 0 gives A and T = 1 gives B, channel by channel: 200 and 100 mixed at 0.25 give 175. The
// difference is taken as int, so a falling channel does not wrap, and the clamp catches a T
// outside 0..1.
TRGB brushMix(const TRGB& A, const TRGB& B, double T) {
  auto mix = [T](uint8_t a, uint8_t b) {
    return uint8_t(std::clamp(Round(a + (b - a) * T), int64_t{0}, int64_t{255}));
  };
  return TRGB{mix(A.b, B.b), mix(A.g, B.g), mix(A.r, B.r)};
}

// Paints a dab centred on (X, Y) into Target (vx24RGB with its alpha
// channel), whose pixel (0, 0) is at Origin in the same coordinates as X
// and Y. The stroke keeps the larger alpha where dabs overlap; the eraser
// fills touch the alpha only. Only Target's own pixels are written.
void brushPaintDab(TVXBitmap& Target, TPoint Origin, int32_t X, int32_t Y, const BrushDabSpec& Spec,
                   std::minstd_rand& Random) {
  const TRect box = brushDabBounds(X, Y, Spec);
  // The box is moved into Target's own pixels and cut to them. The subtraction is done in 64 bits
  // because a box edge near the 2e9 limit minus a negative origin would overflow 32 bits.
  const int64_t x0 = std::max<int64_t>(int64_t{box.Left} - Origin.X, 0);
  const int64_t y0 = std::max<int64_t>(int64_t{box.Top} - Origin.Y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{box.Right} - Origin.X, Target.Width());
  const int64_t y1 = std::min<int64_t>(int64_t{box.Bottom} - Origin.Y, Target.Height());
  if (x0 >= x1 || y0 >= y1) return;
  TVXBitmap* alpha = Target.AlphaChannel();
  if (alpha == nullptr) return;
  // The same centre as in brushDabBounds. If the two differed, the box would cut off one side of
  // the dab.
  const double left = double(X) - Spec.width / 2, top = double(Y) - Spec.height / 2;
  const double cx = left + Spec.width / 2.0, cy = top + Spec.height / 2.0;
  const double a = Spec.rotate * std::numbers::pi / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  const bool eraser = Spec.fill == vxbfEraser || Spec.fill == vxbfSmartEraser;
  const bool spray = Spec.fill == vxbfSpray || Spec.fill == vxbfTexturedSpray;
  const bool textured = Spec.fill == vxbfTextured || Spec.fill == vxbfCenteredTexture || Spec.fill == vxbfTexturedSpray;
  const double sprayChance = std::clamp(Spec.density / 20.0, 0.0, 1.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  // Stays null unless the fill is an image with pixels in it; the loop tests only this pointer,
  // and without it the dab is painted in color1.
  TVXBitmap* image = Spec.fill == vxbfImage && Spec.image != nullptr && !Spec.image->IsEmpty() ? Spec.image : nullptr;
  TVXBitmap* imageAlpha = image != nullptr ? image->AlphaChannelOpt() : nullptr;
  for (int64_t y = y0; y < y1; ++y) {
    auto* row = static_cast<TRGB*>(Target.GetScanLine(int32_t(y)));
    auto* alphaRow = static_cast<uint8_t*>(alpha->GetScanLine(int32_t(y)));
    if (row == nullptr || alphaRow == nullptr) continue;
    for (int64_t x = x0; x < x1; ++x) {
      const double px = double(x + Origin.X) + 0.5 - cx, py = double(y + Origin.Y) + 0.5 - cy;
      // Turns the pixel centre back by the dab's angle, so that shape, gradient and image can all
      // be evaluated as if the dab stood upright.
      const double u = px * ca + py * sa, v = -px * sa + py * ca;
      double cover = brushShapeCoverage(Spec, u, v);
      if (cover <= 0) continue;
      // A random number is drawn only for covered pixels of a spray fill, so other fills do not
      // advance the caller's generator.
      if (spray && chance(Random) >= sprayChance) continue;
      TRGB colour = Spec.color1;
      if (textured) {
        // The centred texture is fixed to the dab, the others to the image.
        const bool centred = Spec.fill == vxbfCenteredTexture;
        // The centred texture takes its grain from the position inside the upright dab, so it
        // moves and turns with the brush. The others use bitmap coordinates, so neighbouring dabs
        // reveal one continuous texture.
        const int32_t gx = centred ? int32_t(std::floor(u + Spec.width / 2.0)) : int32_t(x + Origin.X);
        const int32_t gy = centred ? int32_t(std::floor(v + Spec.height / 2.0)) : int32_t(y + Origin.Y);
        const int32_t lo = std::clamp(Spec.alphaMin, 0, 255), hi = std::clamp(Spec.alphaMax, 0, 255);
        // Scales the coverage by an alpha between lo and hi. With the defaults 12 and 84, grain 0
        // leaves 12 / 255, grain 255 leaves 84 / 255 and grain 128 about 48 / 255.
        cover *= (lo + (hi - lo) * brushTextureGrain(gx, gy) / 255.0) / 255.0;
      } else if (Spec.fill == vxbfGradient) {
        colour = brushMix(Spec.color1, Spec.color2, brushGradientPosition(Spec, u, v));
      } else if (image != nullptr) {
        // Stretches the image over the dab and takes the nearest pixel: in a dab 10 wide with an
        // image 100 wide, u = -4.5 falls on column 5. The clamp keeps soft edge pixels, which can
        // lie just outside the box, inside the image.
        const int32_t ix =
            std::clamp(int32_t(std::floor((u / Spec.width + 0.5) * image->Width())), 0, image->Width() - 1);
        const int32_t iy =
            std::clamp(int32_t(std::floor((v / Spec.height + 0.5) * image->Height())), 0, image->Height() - 1);
        colour = image->GetPixels(ix, iy);
        if (imageAlpha != nullptr) {
          const auto* alphaLine = static_cast<const uint8_t*>(imageAlpha->GetScanLine(iy));
          if (alphaLine != nullptr) cover *= alphaLine[ix] / 255.0;
        }
      }
      const auto value = uint8_t(std::clamp(Round(cover * Spec.opacity * 255), int64_t{0}, int64_t{255}));
      // Only a larger alpha replaces what is there, so going over the same place at equal strength
      // neither darkens the stroke nor changes the colour already laid down. Rows are written only
      // where the alpha rises.
      if (value == 0 || value <= alphaRow[x]) continue;
      alphaRow[x] = value;
      // The erasing fills and the tools with colours of their own keep the overlay's pixels as
      // they are and record only where and how strongly the stroke acts.
      if (!eraser && !Spec.alphaOnly) row[x] = colour;
    }
  }
}

// Spreads the alpha of Bitmap's alpha channel by a box blur of Radius
// pixels across and down, within the bitmap.
void brushFeatherAlpha(TVXBitmap& Bitmap, int32_t Radius) {
  TVXBitmap* alpha = Bitmap.AlphaChannelOpt();
  if (alpha == nullptr || Radius <= 0) return;
  const int32_t w = alpha->Width(), h = alpha->Height();
  // A radius beyond the longer side would bring no new pixels into any window, only a larger
  // divisor, so it is limited to that side.
  const int32_t r = std::min(Radius, std::max(w, h));
  // The blur works on a copy of the alpha, written back once both passes are done. Rows that
  // cannot be read stay 0 in it.
  std::vector<uint8_t> plane(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(alpha->GetScanLine(y));
    if (row != nullptr) std::copy(row, row + w, plane.begin() + ptrdiff_t(size_t(y) * size_t(w)));
  }
  // One pass of a running box sum along a line; outside counts as 0.
  std::vector<int64_t> sums;
  auto blurLine = [&](auto At, int32_t N) {
    // The running sums are completed before the first result is written, which is what lets the
    // line be blurred in place. The vector is reused from line to line to save allocations.
    sums.assign(size_t(N) + 1, 0);
    for (int32_t i = 0; i < N; ++i) sums[size_t(i) + 1] = sums[size_t(i)] + At(i);
    // The divisor stays the full window even at the ends of the line, so missing neighbours count
    // as 0 and the alpha fades towards the border. With r = 1 a line of 255, 255, 255 becomes 170,
    // 255, 170.
    const int64_t span = 2 * int64_t{r} + 1;
    for (int32_t i = 0; i < N; ++i) {
      const int64_t lo = std::max<int64_t>(0, int64_t{i} - r), hi = std::min<int64_t>(N, int64_t{i} + r + 1);
      // Half the divisor is added to round to nearest. The sum holds at most span values of 255,
      // so the result fits a byte.
      At(i) = uint8_t((sums[size_t(hi)] - sums[size_t(lo)] + span / 2) / span);
    }
  };
  // Blurring the rows and then the columns of that result equals one square window, at a cost that
  // does not grow with the radius.
  for (int32_t y = 0; y < h; ++y)
    blurLine([&](int32_t i) -> uint8_t& { return plane[size_t(y) * size_t(w) + size_t(i)]; }, w);
  for (int32_t x = 0; x < w; ++x)
    blurLine([&](int32_t i) -> uint8_t& { return plane[size_t(i) * size_t(w) + size_t(x)]; }, h);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(alpha->GetScanLine(y));
    if (row != nullptr) std::copy_n(plane.begin() + ptrdiff_t(size_t(y) * size_t(w)), w, row);
  }
}

// A vx24RGB image of Width x Height in Colour with a transparent alpha
// channel; nullptr when it cannot be allocated.
std::unique_ptr<TVXBitmap> brushBlankOverlay(int32_t Width, int32_t Height, TRGB Colour) {
  auto overlay = std::make_unique<TVXBitmap>();
  if (!overlay->Allocate(Width, Height, vx24RGB)) return nullptr;
  TVXBitmap* alpha = overlay->AlphaChannel();
  // Callers rely on a returned overlay having an alpha channel: paintDab uses it without a test
  // when it copies the old overlay.
  if (alpha == nullptr) return nullptr;
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<TRGB*>(overlay->GetScanLine(y));
    auto* alphaRow = static_cast<uint8_t*>(alpha->GetScanLine(y));
    // The colour matters although the alpha is 0: feathering later gives alpha to pixels no dab
    // has touched, and this colour shows there.
    if (row != nullptr) std::fill_n(row, Width, Colour);
    if (alphaRow != nullptr) std::fill_n(alphaRow, Width, uint8_t{0});
  }
  return overlay;
}

// Neither rectangle may be empty. An empty {0, 0, 0, 0} would pull the union out to the origin,
// which is why StartStroke tests with brushRectEmpty first.
TRect brushUnion(const TRect& A, const TRect& B) {
  return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
               std::max(A.Bottom, B.Bottom)};
}

bool brushRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

}  // namespace

// ---- construction and settings ------------------------------------------------------------

TVXCursorToolInteraction::TVXCursorToolInteraction(TVarnexaView* Owner)
    : TVXUserInteraction(Owner), fPenEffects(std::make_unique<TVXPenOptions>()) {
  fCancelOnModeChange = true;
}

TVXCursorToolInteraction::~TVXCursorToolInteraction() = default;

// Sets both sides at once. The value is stored without a range check; CurrentBrushSizeX and
// CurrentBrushSizeY raise it to at least 1 when a dab is made.
void TVXCursorToolInteraction::SetBrushSize(int32_t Value) {
  if (Value == fBrushSize.X && Value == fBrushSize.Y) return;
  fBrushSize = TPoint{Value, Value};
  refreshZoneCursor();
}

void TVXCursorToolInteraction::SetBrushWidth(int32_t Value) {
  if (Value == fBrushSize.X) return;
  fBrushSize.X = Value;
  refreshZoneCursor();
}

void TVXCursorToolInteraction::SetBrushHeight(int32_t Value) {
  if (Value == fBrushSize.Y) return;
  fBrushSize.Y = Value;
  refreshZoneCursor();
}

void TVXCursorToolInteraction::SetBrushShape(TVXCursorShape Value) {
  if (Value == fBrushShape) return;
  fBrushShape = Value;
  refreshZoneCursor();
}

void TVXCursorToolInteraction::SetBrushRotate(double Value) {
  // NaN or infinity would spread through sine and cosine into the dab's bounds and coverage, so
  // such values are ignored and the old angle stays.
  if (!std::isfinite(Value) || Value == fBrushRotate) return;
  fBrushRotate = Value;
  refreshZoneCursor();
}

void TVXCursorToolInteraction::SetBrushFill(TVXBrushFill Value) {
  if (Value == fBrushFill) return;
  fBrushFill = Value;
  refreshZoneCursor();
}

TMsgLanguageWords TVXCursorToolInteraction::UndoCaption() const {
  // The effective fill is asked, so a painting brush that erases for the moment is captioned as an
  // eraser.
  const TVXBrushFill fill = EffectiveFill();
  return fill == vxbfEraser || fill == vxbfSmartEraser ? VXMsg_Eraser : VXMsg_PaintBrush;
}

// The fill that dabs really use; code that paints must ask this and not fBrushFill. Temporary
// erasing outranks everything, then tools without a paint colour count as solid, and last an image
// fill without an image falls back to solid. A result of vxbfImage therefore guarantees that
// fBrushImage exists and is not empty.
TVXBrushFill TVXCursorToolInteraction::EffectiveFill() const {
  if (fTemporaryEraseMode) return vxbfEraser;
  if (!DabsPaintColour()) return vxbfSolid;
  if (fBrushFill == vxbfImage && (!fBrushImage || fBrushImage->IsEmpty())) return vxbfSolid;
  return fBrushFill;
}

// Resolves the default shape by fill, a rectangle for images and a circle for the rest, and
// replaces the rounded box where the fill or the tool does not support it. vxcsDefault is never
// returned.
TVXCursorShape TVXCursorToolInteraction::EffectiveShape() const {
  const TVXBrushFill fill = EffectiveFill();
  if (fBrushShape == vxcsDefault) return fill == vxbfImage ? vxcsRectangle : vxcsCircle;
  // The rounded box is the painting brush's alone.
  if (fBrushShape == vxcsRoundRect && (!DabsPaintColour() || (fill != vxbfSolid && fill != vxbfGradient &&
                                                              fill != vxbfSpray && fill != vxbfTexturedSpray)))
    return vxcsRectangle;
  return fBrushShape;
}

// ---- sizes, opacity ---------------------------------------------------------------------

int32_t TVXCursorToolInteraction::CurrentBrushSizeX() {
  int32_t size = 0;
  // EffectiveFill answers vxbfImage only with a usable image, so fBrushImage can be used here
  // untested, and its width of at least 1 keeps the clamp's limits in order.
  if (EffectiveFill() == vxbfImage)
    size = fBrushImageSizeLocked ? fBrushImage->Width() : std::clamp(fBrushSize.X, 1, fBrushImage->Width());
  else
    size = std::max(1, fBrushSize.X);
  // Pressure takes away up to the given strength of the size. Size 40, strength 0.5 and pressure
  // 512 of 1024 give 40 - 40 * 0.5 * 0.5 = 30; full pressure leaves 40. The result never falls
  // below one pixel, and temporary erasing ignores pressure.
  if (fPenMode && !fTemporaryEraseMode && PressureSizesBrush())
    size = std::max<int32_t>(
        1, int32_t(Round(size - size * fPenEffects->BrushSizeStrength() * (1024 - fPenCurrentSizePressure) / 1024)));
  return size;
}

// Works as CurrentBrushSizeX does, for the height. Both read the same pressure and strength, so
// the brush keeps its proportions apart from rounding.
int32_t TVXCursorToolInteraction::CurrentBrushSizeY() {
  int32_t size = 0;
  if (EffectiveFill() == vxbfImage)
    size = fBrushImageSizeLocked ? fBrushImage->Height() : std::clamp(fBrushSize.Y, 1, fBrushImage->Height());
  else
    size = std::max(1, fBrushSize.Y);
  if (fPenMode && !fTemporaryEraseMode && PressureSizesBrush())
    size = std::max<int32_t>(
        1, int32_t(Round(size - size * fPenEffects->BrushSizeStrength() * (1024 - fPenCurrentSizePressure) / 1024)));
  return size;
}

double TVXCursorToolInteraction::CurrentOpacity() {
  if (!fPenMode) return 1.0;
  // The factor 1.33 lets the opacity reach 1 at a pressure of about 770 instead of 1024; the clamp
  // cuts off what lies above. At strength 1 a pressure of 512 gives about 0.67, at strength 0.5
  // about 0.83.
  const double v = 1 - ((1024 - 1.33 * fPenCurrentOpacPressure) / 1024) * fPenEffects->OpacityStrength();
  return std::clamp(v, 0.0, 1.0);
}

// ---- previews -------------------------------------------------------------------------------

std::unique_ptr<TVXBitmap> TVXCursorToolInteraction::GetBrushPreview() {
  // Uses the effective fill and shape and the pressed size, so the preview follows a temporary
  // erase mode and the pen. Opacity and the edge setting are not passed on: the preview is painted
  // at full opacity with soft edges.
  return GetBrushPreview(CurrentBrushSizeX(), CurrentBrushSizeY(), EffectiveFill(), EffectiveShape(), fBrushColor,
                         fBrushColor2, fBrushGradient, fBrushRotate, fBrushImage.get(), fFeathering, fBrushSprayDensity,
                         fBrushTextureAlphaMin, fBrushTextureAlphaMax);
}

// Works from its arguments alone, so a dialog can try out values without changing the tool. The
// result is never null; a failed allocation answers an empty bitmap, which callers can test with
// IsEmpty.
std::unique_ptr<TVXBitmap> TVXCursorToolInteraction::GetBrushPreview(
    int32_t Width, int32_t Height, TVXBrushFill BrushFill, TVXCursorShape BrushShape, TColor Color1, TColor Color2,
    TVXGDIPlusGradient BrushGradient, double BrushRotate, TVXBitmap* BrushImage, int32_t Feathering,
    double BrushSprayDensity, int32_t BrushTextureAlphaMin, int32_t BrushTextureAlphaMax) {
  BrushDabSpec spec;
  spec.width = std::max(1, Width);
  spec.height = std::max(1, Height);
  // The same fallbacks as in EffectiveFill and EffectiveShape, repeated because the arguments need
  // not match the tool's settings.
  spec.fill = BrushFill == vxbfImage && (BrushImage == nullptr || BrushImage->IsEmpty()) ? vxbfSolid : BrushFill;
  spec.shape = BrushShape == vxcsDefault ? (spec.fill == vxbfImage ? vxcsRectangle : vxcsCircle) : BrushShape;
  spec.color1 = VXColorToRGB(Color1);
  spec.color2 = VXColorToRGB(Color2);
  spec.gradient = BrushGradient;
  spec.rotate = std::isfinite(BrushRotate) ? BrushRotate : 0;
  spec.image = BrushImage;
  spec.density = BrushSprayDensity;
  spec.alphaMin = BrushTextureAlphaMin;
  spec.alphaMax = BrushTextureAlphaMax;
  // The preview is as large as the dab's turned bounds, which is what a
  // caller may ask a sane size of; anything beyond the pack's limit fails
  // in the allocation and answers an empty image.
  const TRect bounds = brushDabBounds(spec.width / 2, spec.height / 2, spec);
  const int32_t w = std::max(1, bounds.Right - bounds.Left), h = std::max(1, bounds.Bottom - bounds.Top);
  std::unique_ptr<TVXBitmap> preview = brushBlankOverlay(w, h, VXColorToRGB(clWhite));
  if (!preview) return std::make_unique<TVXBitmap>();
  // A fixed seed makes spray previews identical from call to call, so the picture does not flicker
  // when another setting changes.
  std::minstd_rand random(0x5eed);
  brushPaintDab(*preview, TPoint{bounds.Left, bounds.Top}, spec.width / 2, spec.height / 2, spec, random);
  // The preview gets no margin for the feathering, so the softness shows inwards from its edges.
  brushFeatherAlpha(*preview, Feathering);
  return preview;
}

// ---- enabling and the zone cursor ---------------------------------------------------------

void TVXCursorToolInteraction::refreshZoneCursor() {
  TVarnexaView* view = Owner();
  // A disabled tool must not touch the cursor, because the setters call this whether or not the
  // tool is in use.
  if (view == nullptr || !Enabled() || !view->AutoCursors()) return;
  if (!DabsPaintColour()) {
    // The retouch and clone tools show their shape at the brush size.
    view->SetCurrentZoneCursor(EffectiveShape(), fBrushSize.X, fBrushSize.Y);
    return;
  }
  int32_t w = CurrentBrushSizeX(), h = CurrentBrushSizeY();
  const TVXBrushFill fill = EffectiveFill();
  // Only these two fills get a zone grown to the turned bounds; for the others the zone keeps the
  // unturned size.
  if (fBrushRotate != 0 && (fill == vxbfSolid || fill == vxbfGradient)) {
    BrushDabSpec spec;
    spec.width = w;
    spec.height = h;
    spec.rotate = fBrushRotate;
    // Only the size of the bounds is used, so any centre will do.
    const TRect b = brushDabBounds(0, 0, spec);
    w = b.Right - b.Left;
    h = b.Bottom - b.Top;
  }
  view->SetCurrentZoneCursor(EffectiveShape(), w, h);
}

void TVXCursorToolInteraction::SetEnabled(bool Value) {
  const bool changed = Value != Enabled();
  if (changed) {
    // A stroke in progress is cancelled while the tool still counts as enabled, before the base
    // class switches over. DiscardStroke then clears the stroke's state even when there was
    // nothing to cancel.
    if (fStrokeOpen || fCurrentOverlay) Cancel();
    DiscardStroke();
    TVXUserInteraction::SetEnabled(Value);
  }
  TVarnexaView* view = Owner();
  if (view == nullptr || !view->AutoCursors()) return;
  // The view switches its zone cursor off whenever its modes change: a tool
  // that stays enabled sets it again.
  if (Value) {
    refreshZoneCursor();
    return;
  }
  // Switching off a tool that was off already must not take away the cursor that another tool has
  // set.
  if (!changed) return;
  // The zone cursor goes with the last cursor tool.
  for (const auto& ui : view->UserInteractions())
    if (ui && ui->Enabled() && dynamic_cast<TVXCursorToolInteraction*>(ui.get()) != nullptr) return;
  view->SetCurrentZoneCursor(vxcsDefault, 0, 0);
}

// ---- strokes ------------------------------------------------------------------------------

void TVXCursorToolInteraction::DiscardStroke() {
  // Drops the uncommitted overlay and the stroke's points without touching the image. The pressed
  // flag, the pen state and the temporary erase mode are left to the input handlers.
  fCurrentOverlay.reset();
  fStrokeOpen = false;
  fStartPaintPt = fLastPaintPt = fLastStepPt = TPoint{-1, -1};
}

// The bitmap strokes may paint on, or nullptr when there is no view, no image layer or no pixels.
// It is looked up anew on each call because handlers can change the layers in mid-stroke, so don't
// hold the result across a call that may run one.
TVXBitmap* TVXCursorToolInteraction::StrokeBitmap() {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view != nullptr ? view->CurrentLayer() : nullptr;
  if (layer == nullptr || layer->Kind() != vxlkImage) return nullptr;
  TVXBitmap* bitmap = layer->Bitmap();
  return bitmap != nullptr && !bitmap->IsEmpty() ? bitmap : nullptr;
}

double TVXCursorToolInteraction::DabCoverage(int32_t BmpX, int32_t BmpY, int32_t PixelX, int32_t PixelY) {
  // Fill, opacity and texture play no part here: only size, shape, angle and edge setting decide
  // the answer.
  BrushDabSpec spec;
  spec.width = CurrentBrushSizeX();
  spec.height = CurrentBrushSizeY();
  spec.shape = EffectiveShape();
  spec.rotate = fBrushRotate;
  spec.antiAlias = fBrushAntiAlias;
  // The same frame as brushPaintDab's.
  const double left = double(BmpX) - spec.width / 2, top = double(BmpY) - spec.height / 2;
  const double px = double(PixelX) + 0.5 - (left + spec.width / 2.0);
  const double py = double(PixelY) + 0.5 - (top + spec.height / 2.0);
  const double a = spec.rotate * std::numbers::pi / 180;
  const double ca = std::cos(a), sa = std::sin(a);
  return brushShapeCoverage(spec, px * ca + py * sa, -px * sa + py * ca);
}

// Begins a stroke and paints its first dab. Rect receives the changed area in bitmap coordinates
// and the result tells whether anything changed. A layer of the wrong kind raises an exception,
// while an empty bitmap or a missing brush image just answers false. In any mode but the
// continuous one the stroke is also committed before this returns.
bool TVXCursorToolInteraction::StartStroke(int32_t BmpX, int32_t BmpY, TRect& Rect) {
  Rect = TRect{};
  TVarnexaView* view = Owner();
  if (view == nullptr) return false;
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr || layer->Kind() != vxlkImage) throw EVXException("Brush only supported for image layers");
  TVXBitmap* bitmap = layer->Bitmap();
  if (bitmap == nullptr || bitmap->IsEmpty()) return false;
  // An overlay left from an earlier stroke is thrown away here, not committed.
  DiscardStroke();
  fSmudgePreviousPt = TPoint{-999, -999};
  fStartPaintPt = fLastPaintPt = TPoint{BmpX, BmpY};
  // An X of -1 marks that no dab has been placed yet, so the spacing test in paintDab lets the
  // first one through.
  fLastStepPt = TPoint{-1, -1};
  fBrushTextureAlphaMin = std::clamp(fBrushTextureAlphaMin, 0, 255);
  fBrushTextureAlphaMax = std::clamp(fBrushTextureAlphaMax, 0, 255);
  // The radius is fixed for the whole stroke, so EndStroke feathers with the value from its start
  // even if the setting changes meanwhile.
  fStrokeFeathering = fFeathering;
  const TVXBrushFill fill = EffectiveFill();
  if (fill == vxbfSmartEraser) {
    // The key colour is taken a tenth of the brush width right of and below the centre, 5 pixels
    // for a brush of 50, and the clamps keep that point inside the bitmap.
    const int32_t off = int32_t(Round(0.1 * std::max(1, fBrushSize.X)));
    const int32_t kx = std::clamp(BmpX + off, 0, bitmap->Width() - 1);
    const int32_t ky = std::clamp(BmpY + off, 0, bitmap->Height() - 1);
    fEraserKeyColor = bitmap->GetPixels(kx, ky);
  }
  // No brush image: nothing to paint.
  if (DabsPaintColour() && fBrushFill == vxbfImage && fill == vxbfSolid) return false;
  fStrokeOpen = true;
  TVarnexaProc* proc = view->Proc();
  // The undo step is saved before the first dab, while the layer still holds its old pixels.
  // moveStep switches AutoUndo off to keep this from running for each discrete dab.
  if (proc->AutoUndo() && view->LayerOptions().Contains(loAutoUndoChangesByUser))
    proc->SaveUndoCaptioned(VXGetMsgWord(UndoCaption()), vxuImage);
  bool changed = paintDab(BmpX, BmpY, Rect);
  if (fPaintMode != vxpmContinuous) {
    TRect committed;
    // EndStroke stands first so that it always runs; the other way round a successful dab would
    // skip the commit. It can also run handlers that free the view, so only local variables are
    // used after it.
    changed = EndStroke(committed) || changed;
    if (!brushRectEmpty(committed)) Rect = brushRectEmpty(Rect) ? committed : brushUnion(Rect, committed);
  }
  return changed;
}

// Continues the stroke StartStroke opened, and does nothing without one. Nothing reaches the image
// here; dabs gather in the overlay until EndStroke.
bool TVXCursorToolInteraction::AddToStroke(int32_t BmpX, int32_t BmpY, TRect& Rect) {
  Rect = TRect{};
  if (!fStrokeOpen) return false;
  const TVXBrushFill fill = EffectiveFill();
  const bool sprays = fill == vxbfSpray || fill == vxbfTexturedSpray;
  // A solid dab on the same point would change nothing, whereas a spray hits other pixels each
  // time and so builds up while the pointer rests.
  if (!sprays && TPoint{BmpX, BmpY} == fLastPaintPt) return false;
  fLastPaintPt = TPoint{BmpX, BmpY};
  return paintDab(BmpX, BmpY, Rect);
}

// Paints one dab into the overlay, creating or enlarging it as needed. Rect receives the dab's box
// cut to the bitmap, and false means that nothing was painted.
bool TVXCursorToolInteraction::paintDab(int32_t BmpX, int32_t BmpY, TRect& Rect) {
  Rect = TRect{};
  TVarnexaView* view = Owner();
  TVXBitmap* bitmap = StrokeBitmap();
  if (bitmap == nullptr) return false;
  // Values below -1 are a spacing in pixels: at -10 a point is skipped while it lies within 10
  // pixels of the last dab on both axes. Other values set no spacing here.
  if (fBrushStep < -1 && fLastStepPt.X != -1) {
    const int64_t step = -int64_t{fBrushStep};
    if (std::abs(int64_t{BmpX} - fLastStepPt.X) <= step && std::abs(int64_t{BmpY} - fLastStepPt.Y) <= step)
      return false;
  }
  // Moved only when a dab passes the spacing test, so many small moves add up until the distance
  // is reached.
  fLastStepPt = TPoint{BmpX, BmpY};
  const TVXBrushFill fill = EffectiveFill();
  BrushDabSpec spec;
  spec.width = CurrentBrushSizeX();
  spec.height = CurrentBrushSizeY();
  spec.fill = fill;
  spec.shape = EffectiveShape();
  spec.color1 = VXColorToRGB(fBrushColor);
  spec.color2 = VXColorToRGB(fBrushColor2);
  spec.gradient = fBrushGradient;
  spec.rotate = fBrushRotate;
  spec.image = fBrushImage.get();
  spec.density = fBrushSprayDensity;
  spec.alphaMin = fBrushTextureAlphaMin;
  spec.alphaMax = fBrushTextureAlphaMax;
  spec.antiAlias = fBrushAntiAlias;
  spec.opacity = CurrentOpacity();
  spec.alphaOnly = !DabsPaintColour();
  // The overlay keeps to the layer's bitmap: dabs beyond it (a stroke
  // dragged off the image, a brush far larger than the image) are cut
  // there, so no overlay grows past what the commit can use.
  TRect dab = brushDabBounds(BmpX, BmpY, spec);
  dab = TRect{std::max(dab.Left, 0), std::max(dab.Top, 0), std::min(dab.Right, bitmap->Width()),
              std::min(dab.Bottom, bitmap->Height())};
  // A dab wholly off the image paints nothing, but the stroke stays open and goes on when the
  // pointer returns.
  if (brushRectEmpty(dab)) return false;
  // A solid stroke is laid on its own colour, so the pixels that feathering adds around it do not
  // show the background as a fringe.
  const TRGB ground = fill == vxbfSolid ? spec.color1 : VXColorToRGB(view->Background());
  if (!fCurrentOverlay) {
    fCurrentOverlay = brushBlankOverlay(dab.Right - dab.Left, dab.Bottom - dab.Top, ground);
    if (!fCurrentOverlay) return false;
    fCurrentOverlayPos = TPoint{dab.Left, dab.Top};
    // Tools that bring their own colours supply them through this call, given the overlay and its
    // place in the bitmap. It comes before the dab, which for such tools writes only alpha.
    FillOverlay(*fCurrentOverlay, fCurrentOverlayPos);
  } else {
    const TRect old{fCurrentOverlayPos.X, fCurrentOverlayPos.Y, fCurrentOverlayPos.X + fCurrentOverlay->Width(),
                    fCurrentOverlayPos.Y + fCurrentOverlay->Height()};
    const TRect grown = brushUnion(old, dab);
    if (grown.Left != old.Left || grown.Top != old.Top || grown.Right != old.Right || grown.Bottom != old.Bottom) {
      // The larger overlay is made completely before the old one is replaced, so a failed
      // allocation loses this dab but keeps the stroke so far.
      std::unique_ptr<TVXBitmap> bigger = brushBlankOverlay(grown.Right - grown.Left, grown.Bottom - grown.Top, ground);
      if (!bigger) return false;
      FillOverlay(*bigger, TPoint{grown.Left, grown.Top});
      // Where the old overlay starts inside the new one. Neither value is negative, since the
      // union contains the old box: growing from Left 30 to Left 20 gives dx = 10.
      const int32_t dx = old.Left - grown.Left, dy = old.Top - grown.Top;
      TVXBitmap* oldAlpha = fCurrentOverlay->AlphaChannel();
      TVXBitmap* newAlpha = bigger->AlphaChannel();
      for (int32_t y = 0; y < fCurrentOverlay->Height(); ++y) {
        const auto* src = static_cast<const TRGB*>(fCurrentOverlay->GetScanLine(y));
        const auto* srcA = static_cast<const uint8_t*>(oldAlpha->GetScanLine(y));
        auto* dst = static_cast<TRGB*>(bigger->GetScanLine(y + dy));
        auto* dstA = static_cast<uint8_t*>(newAlpha->GetScanLine(y + dy));
        if (src == nullptr || srcA == nullptr || dst == nullptr || dstA == nullptr) continue;
        std::copy_n(src, fCurrentOverlay->Width(), dst + dx);
        std::copy_n(srcA, fCurrentOverlay->Width(), dstA + dx);
      }
      fCurrentOverlay = std::move(bigger);
      fCurrentOverlayPos = TPoint{grown.Left, grown.Top};
    }
  }
  // The tool's own generator runs on from dab to dab, so repeated sprays on one spot scatter
  // differently.
  brushPaintDab(*fCurrentOverlay, fCurrentOverlayPos, BmpX, BmpY, spec, fSprayRandom);
  DabPainted(BmpX, BmpY, dab);
  // Only this dab's box is reported, not the whole overlay, which keeps the repaint small on long
  // strokes.
  Rect = dab;
  return true;
}

// Commits the overlay to the layer: the tool's effect runs, the alpha is feathered, and the result
// is subtracted, copied or blended by fill and mode. True means the image changed, and Rect is
// then the overlay's whole area.
bool TVXCursorToolInteraction::EndStroke(TRect& Rect) {
  Rect = TRect{};
  fStrokeOpen = false;
  // The normal way out on a button release in the modes that commit each dab at once, where
  // nothing is left over.
  if (!fCurrentOverlay) return false;
  TVarnexaView* view = Owner();
  // A stroke whose image went is dropped.
  if (view == nullptr || StrokeBitmap() == nullptr) {
    DiscardStroke();
    return false;
  }
  // The overlay leaves the member first, so a repaint or a second EndStroke started by a handler
  // finds no stroke to draw or commit twice.
  std::unique_ptr<TVXBitmap> overlay = std::move(fCurrentOverlay);
  const TPoint pos = fCurrentOverlayPos;
  // Read before the effect runs, so a handler that changes the fill cannot turn this commit from
  // painting into erasing.
  const TVXBrushFill fill = EffectiveFill();
  // After every call that may run a handler this token is read. Once it is false the view is gone
  // and the function returns without touching another member.
  const std::shared_ptr<bool> alive = view->AliveToken();
  // Marks the image changes that follow as the tool's own. Each exit that leaves the view alive
  // has to clear the flag again.
  fOwnChanges = true;
  // The effect may run a handler of the view that frees the view or changes
  // its layers: the layer's bitmap is looked up again afterwards.
  ApplyToolEffect(overlay.get());
  if (!*alive) return false;
  TVXBitmap* bitmap = StrokeBitmap();
  TVXBitmap* overlayAlpha = overlay->AlphaChannelOpt();
  // The effect gets the overlay to alter, so its format and the size of its alpha are checked
  // before the loops index both by the overlay's width and height.
  if (bitmap == nullptr || overlay->PixelFormat() != vx24RGB || overlayAlpha == nullptr ||
      overlayAlpha->Width() != overlay->Width() || overlayAlpha->Height() != overlay->Height()) {
    fOwnChanges = false;
    DiscardStroke();
    return false;
  }
  // Remembered so that the layer can be set back to its own format after the merge.
  const TVXPixelFormat format = bitmap->PixelFormat();
  // The merge below writes 24-bit rows: a bitmap that cannot become 24-bit
  // keeps its pixels and the stroke is dropped.
  if (format != vx24RGB && (!bitmap->SetPixelFormat(vx24RGB) || bitmap->PixelFormat() != vx24RGB)) {
    fOwnChanges = false;
    DiscardStroke();
    return false;
  }
  brushFeatherAlpha(*overlay, fStrokeFeathering);
  const int32_t ow = overlay->Width(), oh = overlay->Height();
  if (fill == vxbfSmartEraser) {
    // Only the key colour goes.
    for (int32_t y = 0; y < oh; ++y) {
      const int32_t by = pos.Y + y;
      if (by < 0 || by >= bitmap->Height()) continue;
      auto* alphaRow = static_cast<uint8_t*>(overlayAlpha->GetScanLine(y));
      for (int32_t x = 0; x < ow; ++x) {
        const int32_t bx = pos.X + x;
        if (bx < 0 || bx >= bitmap->Width() || alphaRow[x] == 0) continue;
        const TRGB c = bitmap->GetPixels_vx24RGB(bx, by);
        // A pixel is spared as soon as one channel is too far off. With a key value of 200 a
        // channel at 180 still counts as the key colour, one at 170 does not.
        if (std::abs(c.r - fEraserKeyColor.r) > kBrushSmartEraserTolerance ||
            std::abs(c.g - fEraserKeyColor.g) > kBrushSmartEraserTolerance ||
            std::abs(c.b - fEraserKeyColor.b) > kBrushSmartEraserTolerance)
          alphaRow[x] = 0;
      }
    }
  }
  if (fill == vxbfEraser || fill == vxbfSmartEraser) {
    overlay->MergeAlphaRectTo(bitmap, 0, 0, pos.X, pos.Y, ow, oh, vxmmSubtract, fEraserOpacity);
    if (TVXBitmap* alpha = bitmap->AlphaChannelOpt()) alpha->SetFull(false);
  } else if (fTransparencyMode == vxtmReplace) {
    TVXBitmap* alpha = bitmap->AlphaChannel();
    const int32_t transparency = std::clamp(fTransparency, 0, 255);
    for (int32_t y = 0; y < oh; ++y) {
      const int32_t by = pos.Y + y;
      if (by < 0 || by >= bitmap->Height()) continue;
      const auto* row = static_cast<const TRGB*>(overlay->GetScanLine(y));
      const auto* srcA = static_cast<const uint8_t*>(overlayAlpha->GetScanLine(y));
      auto* dst = static_cast<TRGB*>(bitmap->GetScanLine(by));
      auto* dstA = alpha != nullptr ? static_cast<uint8_t*>(alpha->GetScanLine(by)) : nullptr;
      // Colour and alpha are replaced together, so a row whose alpha cannot be had is left
      // entirely as it was.
      if (row == nullptr || srcA == nullptr || dst == nullptr || dstA == nullptr) continue;
      for (int32_t x = 0; x < ow; ++x) {
        const int32_t bx = pos.X + x;
        if (bx < 0 || bx >= bitmap->Width() || srcA[x] == 0) continue;
        dst[bx] = row[x];
        // The stroke's alpha times the tool's, rounded: 200 * 128 / 255 gives 100. It replaces the
        // old alpha, so the soft edge of the stroke turns translucent instead of mixing with the
        // image.
        dstA[bx] = uint8_t((srcA[x] * transparency + 127) / 255);
      }
    }
    if (alpha != nullptr) alpha->SetFull(false);
    bitmap->Changed();
  } else {
    bitmap->MergeWithAlpha(overlay.get(), pos.X, pos.Y, -1, -1, std::clamp(fTransparency, 0, 255), rfNone, fOperation,
                           false, 0, 0, 1.0);
    if (TVXBitmap* alpha = bitmap->AlphaChannelOpt()) alpha->SyncFull();
  }
  if (format != vx24RGB) (void)bitmap->SetPixelFormat(format);
  Rect = TRect{pos.X, pos.Y, pos.X + ow, pos.Y + oh};
  invalidateBitmapRect(Rect);
  view->Update();
  // The pixels have been changed by now, so the answer is true even when a handler freed the view.
  if (!*alive) return true;
  view->ImageChange(0);
  if (!*alive) return true;
  // The state is cleared only after the view's notifications, and fOwnChanges last, so that
  // handlers run from ImageChange still see the change as the tool's own.
  DiscardStroke();
  fOwnChanges = false;
  return true;
}

// ---- view side ----------------------------------------------------------------------------

void TVXCursorToolInteraction::invalidateBitmapRect(const TRect& Rect) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view != nullptr ? view->CurrentLayer() : nullptr;
  if (layer == nullptr || brushRectEmpty(Rect)) return;
  // One extra pixel on each side covers the rounding from bitmap to screen coordinates. The area
  // is only queued; callers flush it with InvalidatePendingRect.
  const TRect client{layer->ConvXBmp2Scr(Rect.Left) - 1, layer->ConvYBmp2Scr(Rect.Top) - 1,
                     layer->ConvXBmp2Scr(Rect.Right) + 1, layer->ConvYBmp2Scr(Rect.Bottom) + 1};
  view->AddToPendingInvalidateRect(client, false);
}

TPoint TVXCursorToolInteraction::snapped(TPoint P) const {
  if (!fSnapping) return P;
  auto snap = [this](int32_t V, int32_t Origin) {
    // Rounds to the nearest grid line counted from the press point. With origin 100 and step 10,
    // 114 becomes 110 and 115 becomes 120. pressStep sets the step to at least 10 whenever it
    // turns snapping on, so the division is sound.
    const double steps = std::round((double(V) - Origin) / fSnapStep);
    return int32_t(std::clamp(Origin + steps * fSnapStep, -2e9, 2e9));
  };
  return TPoint{snap(P.X, fSnapOffset.X), snap(P.Y, fSnapOffset.Y)};
}

bool TVXCursorToolInteraction::penModeActive() {
  // Pen mode ends lazily, on the first question after the span. The unsigned subtraction stays
  // right when the tick count wraps round to 0.
  if (fPenMode && GetTickCount() - fPenModeLast > kBrushPenModeSpan) fPenMode = false;
  return fPenMode;
}

bool TVXCursorToolInteraction::pressStep(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view->CurrentLayer();
  // Raised before any state changes, so a press on the wrong kind of layer leaves the tool as it
  // was.
  if (layer == nullptr || layer->Kind() != vxlkImage) throw EVXException("Brush only supported for image layers");
  const TPoint p{layer->ConvXScr2Bmp(X), layer->ConvYScr2Bmp(Y)};
  fSnapping = Shift.Contains(ssShift) || view->ShiftKeyLock().Contains(vxssShift_MoveSnapping);
  if (fSnapping) {
    // The grid follows the smaller side of the brush, so that snapped dabs lie edge to edge: 30 x
    // 50 gives 30, while 6 x 40 is raised to 10.
    fSnapStep = std::max(std::min(CurrentBrushSizeX(), CurrentBrushSizeY()), kBrushMinSnapStep);
    // The grid starts at the press itself, so the first dab is never moved.
    fSnapOffset = p;
  }
  const std::shared_ptr<bool> alive = view->AliveToken();
  TRect rect;
  fPressed = true;
  const bool changed = PressStroke(p.X, p.Y, rect);
  // With the view gone the event counts as handled, and nothing of the tool may be read any more.
  if (!*alive) return true;
  if (changed) {
    invalidateBitmapRect(rect);
    view->InvalidatePendingRect();
    if (!*alive) return true;
    DoInteractionNotify(StartEvent(), 0);
  }
  return changed;
}

bool TVXCursorToolInteraction::moveStep(int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  TVXLayer* layer = view->CurrentLayer();
  // In stamp mode only the press paints; dragging does nothing.
  if (layer == nullptr || fPaintMode == vxpmStamp) return false;
  const TPoint p = snapped(TPoint{layer->ConvXScr2Bmp(X), layer->ConvYScr2Bmp(Y)});
  const std::shared_ptr<bool> alive = view->AliveToken();
  bool changed = false;
  TRect rect;
  if (fPaintMode == vxpmDiscrete) {
    if (!fPressed) return false;
    // Each move is a dab of its own, committed at once, without an undo
    // step of its own.
    TVarnexaProc* proc = view->Proc();
    const bool autoUndo = proc->AutoUndo();
    // StartStroke would otherwise save an undo step for each dab. The old setting is put back on
    // the normal and on the exception path, but only while the view is alive.
    proc->SetAutoUndo(false);
    try {
      changed = StartStroke(p.X, p.Y, rect);
    } catch (...) {
      if (*alive) proc->SetAutoUndo(autoUndo);
      throw;
    }
    if (!*alive) return true;
    proc->SetAutoUndo(autoUndo);
  } else {
    if (!fStrokeOpen) return false;
    changed = AddToStroke(p.X, p.Y, rect);
  }
  if (!changed) return false;
  invalidateBitmapRect(rect);
  view->InvalidatePendingRect();
  if (!*alive) return true;
  DoInteractionNotify(PaintingEvent(), 0);
  // A feathered stroke changes the selection's surroundings: its outline
  // waits until the painting has settled.
  if (*alive && fFeathering > 0 && view->DelayDisplaySelection()) view->SetSelStable(false);
  return true;
}

bool TVXCursorToolInteraction::releaseStep() {
  // Ends the stroke for mouse and pen alike. EndEvent is sent only when the commit changed the
  // image.
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  TRect rect;
  fPressed = false;
  const bool changed = EndStroke(rect);
  if (!*alive) return true;
  // Cleared only after EndStroke, which asks EffectiveFill: cleared sooner, a temporary erasing
  // stroke would be committed as paint.
  fTemporaryEraseMode = false;
  if (changed) DoInteractionNotify(EndEvent(), 0);
  return changed;
}

bool TVXCursorToolInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Owner() == nullptr) return false;
  // While the pen is in use, mouse messages are reported as handled without painting, so one pen
  // stroke is not painted a second time through the mouse.
  if (penModeActive()) return true;
  // Set before pressStep, because the undo caption, the fill and the brush size all depend on it.
  fTemporaryEraseMode = Button == mbRight && fRightButtonEraser == enTrue;
  if (Button != mbLeft && !fTemporaryEraseMode) return false;
  return pressStep(Shift, X, Y);
}

bool TVXCursorToolInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  (void)Shift;
  if (Owner() == nullptr) return false;
  if (penModeActive()) return true;
  if (!Captured && !fTemporaryEraseMode) return false;
  return moveStep(X, Y);
}

bool TVXCursorToolInteraction::MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift, (void)X, (void)Y;
  if (Owner() == nullptr) return false;
  if (penModeActive()) return true;
  return releaseStep();
}

void TVXCursorToolInteraction::PointerEvent(TVXPointerEventType Event, TMouseButton Button, TShiftState Shift, int32_t X,
                                            int32_t Y, int32_t Pressure) {
  TVarnexaView* view = Owner();
  if (view == nullptr) return;
  fPenMode = true;
  fPenModeLast = GetTickCount();
  // The size and opacity formulas take 1024 as full pressure, so other values are brought into
  // that range first.
  Pressure = std::clamp(Pressure, 0, 1024);
  const bool erase =
      Button == mbRight && (fPenEffects->BrushSizeEnabled() != enFalse || fPenEffects->OpacityEnabled() != enFalse);
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (Event == vxpeMove && erase != fTemporaryEraseMode && fStrokeOpen) {
    // A change of button in mid-stroke: the stroke so far is committed and
    // a new one starts in the other mode.
    TRect rect;
    (void)EndStroke(rect);
    if (!*alive) return;
    // Switched between the two strokes: the old one had to be committed in its own mode, and the
    // new one reads the new mode from its first dab.
    fTemporaryEraseMode = erase;
    (void)pressStep(Shift, X, Y);
    if (!*alive) return;
  }
  // A release keeps the mode of the stroke it ends, whatever button the event reports, so the
  // commit matches what was painted.
  if (Event != vxpeUp) fTemporaryEraseMode = erase;
  const TVXEnabled sizeEnabled = fPenEffects->BrushSizeEnabled();
  const TVXEnabled opacityEnabled = fPenEffects->OpacityEnabled();
  // Pressure acts always with enTrue and only while Alt is held with enAuto; Ctrl does the same
  // for opacity below. Otherwise 1024 stands for full pressure and leaves the size unchanged.
  const int32_t sizePressure =
      sizeEnabled == enTrue || (sizeEnabled == enAuto && Shift.Contains(ssAlt)) ? Pressure : 1024;
  const int32_t opacityPressure =
      opacityEnabled == enTrue || (opacityEnabled == enAuto && Shift.Contains(ssCtrl)) ? Pressure : 1024;
  if (sizePressure != fPenCurrentSizePressure || opacityPressure != fPenCurrentOpacPressure) {
    fPenCurrentSizePressure = sizePressure;
    fPenCurrentOpacPressure = opacityPressure;
    fBrushTempSrc.reset();
  }
  // The pressures are stored before this point because the dabs painted below read them through
  // CurrentBrushSizeY and CurrentOpacity.
  switch (Event) {
    case vxpeDown:
      (void)pressStep(Shift, X, Y);
      break;
    case vxpeMove:
      (void)moveStep(X, Y);
      break;
    case vxpeUp:
      (void)releaseStep();
      break;
    default:
      // Hover and out-of-range messages paint nothing.
      break;
  }
  if (!*alive) return;
  if (!DabsPaintColour()) {
    // The retouch and clone tools' outline follows the pen.
    const int64_t hw = int64_t(Round(double(fBrushSize.X) * view->ZoomX() / 200)) + 2;
    // Half the brush height on screen plus a margin of 2. The zoom is in percent, so a brush of 40
    // at zoom 200 gives 40 * 200 / 200 + 2 = 42.
    const int64_t hh = int64_t(Round(double(fBrushSize.Y) * view->ZoomY() / 200)) + 2;
    // Limits the 64-bit sums to half the 32-bit range before narrowing, so a huge brush at high
    // zoom cannot wrap.
    auto toCoord = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN / 2, INT32_MAX / 2)); };
    view->AddToPendingInvalidateRect(TRect{toCoord(X - hw), toCoord(Y - hh), toCoord(X + hw + 1), toCoord(Y + hh + 1)},
                                     false);
  }
  view->InvalidatePendingRect();
}

void TVXCursorToolInteraction::VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
  (void)KeyData;
  if (!KeyDown || Owner() == nullptr || !Owner()->KeyboardShortcuts()) return;
  if (VKey == uint32_t(VK_ESCAPE)) Cancel();
}

// ---- the stroke in progress -----------------------------------------------------------------

void TVXCursorToolInteraction::PaintBackBuffer(TVXBitmap* BackBuffer) {
  TVarnexaView* view = Owner();
  if (BackBuffer == nullptr || view == nullptr || !fCurrentOverlay || BackBuffer->PixelFormat() != vx24RGB) return;
  if (StrokeBitmap() == nullptr) return;
  // A copy shows the stroke as it will be committed. The effect may run a
  // handler of the view: the view and its layer are checked again after it.
  TVXBitmap shown(fCurrentOverlay.get());
  const std::shared_ptr<bool> alive = view->AliveToken();
  ApplyToolEffect(&shown);
  if (!*alive) return;
  // Both are fetched after the effect has run, as a handler may have switched to another layer.
  TVXLayer* layer = view->CurrentLayer();
  TVXBitmap* bitmap = StrokeBitmap();
  if (bitmap == nullptr || layer == nullptr || shown.PixelFormat() != vx24RGB) return;
  // Only the copy is feathered. Blurring the stored overlay would soften the stroke further at
  // each repaint.
  brushFeatherAlpha(shown, fFeathering);
  TVXBitmap* shownAlpha = shown.AlphaChannelOpt();
  if (shownAlpha == nullptr || shownAlpha->Width() != shown.Width() || shownAlpha->Height() != shown.Height()) return;
  const TVXBrushFill fill = EffectiveFill();
  const bool eraser = fill == vxbfEraser || fill == vxbfSmartEraser;
  const TRGB background = VXColorToRGB(view->Background());
  // The overlay's box on screen, cut to the back buffer, so the loops visit only pixels that can
  // change.
  const int64_t cl = std::max<int64_t>(layer->ConvXBmp2Scr(fCurrentOverlayPos.X), 0);
  const int64_t ct = std::max<int64_t>(layer->ConvYBmp2Scr(fCurrentOverlayPos.Y), 0);
  const int64_t cr = std::min<int64_t>(layer->ConvXBmp2Scr(fCurrentOverlayPos.X + shown.Width()), BackBuffer->Width());
  const int64_t cb =
      std::min<int64_t>(layer->ConvYBmp2Scr(fCurrentOverlayPos.Y + shown.Height()), BackBuffer->Height());
  const double opacity = std::clamp(fTransparency, 0, 255) / 255.0;
  for (int64_t y = ct; y < cb; ++y) {
    // Each screen pixel is traced back to its bitmap pixel, which works at any zoom: enlarged
    // pixels are repeated and reduced ones skipped.
    const int32_t by = layer->ConvYScr2Bmp(int32_t(y));
    const int64_t oy = int64_t{by} - fCurrentOverlayPos.Y;
    // Rounding between the two coordinate systems can land a border pixel just outside the overlay
    // or the bitmap, so both are tested before indexing.
    if (oy < 0 || oy >= shown.Height() || by < 0 || by >= bitmap->Height()) continue;
    auto* dst = static_cast<TRGB*>(BackBuffer->GetScanLine(int32_t(y)));
    const auto* src = static_cast<const TRGB*>(shown.GetScanLine(int32_t(oy)));
    const auto* srcA = static_cast<const uint8_t*>(shownAlpha->GetScanLine(int32_t(oy)));
    if (dst == nullptr || src == nullptr || srcA == nullptr) continue;
    for (int64_t x = cl; x < cr; ++x) {
      const int32_t bx = layer->ConvXScr2Bmp(int32_t(x));
      const int64_t ox = int64_t{bx} - fCurrentOverlayPos.X;
      if (ox < 0 || ox >= shown.Width() || bx < 0 || bx >= bitmap->Width() || srcA[ox] == 0) continue;
      if (eraser) {
        // The image as it will be: its alpha lowered, over the background.
        const double k = srcA[ox] / 255.0 * std::clamp(fEraserOpacity, 0.0, 1.0);
        // Erased parts fade to the view's background: full alpha with an eraser opacity of 0.5
        // shows half image and half background.
        dst[x] = brushMix(dst[x], background, k);
      } else if (fTransparencyMode == vxtmReplace) {
        dst[x] = brushMix(dst[x], src[ox], srcA[ox] / 255.0 * opacity);
      } else {
        TRGB blended = dst[x];
        VXBlendPixel(&src[ox], &blended, fOperation, int32_t(y));
        // The smaller of the two alphas counts, not their product. With fTransparency at 128, an
        // alpha of 200 is limited to 128 while a soft edge of 64 stays 64.
        dst[x] = brushMix(dst[x], blended, std::min<int32_t>(srcA[ox], std::clamp(fTransparency, 0, 255)) / 255.0);
      }
    }
  }
}

}  // namespace varnexa
