// Gaussian noise, the block mosaic, the pencil drawing, grid dots and the
// highlighter pen.

#include "processing/noise_marks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rtl_math.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// Draws random noise, block averages, dots, pen circles and pencil strokes straight into a
// bitmap's own pixels, all of them in place. The rectangle functions first clip their area to the
// bitmap and return without a change when nothing can be drawn. The sketch works in stages
// instead: it copies the pixels, picks a coarse grid of colour cells, draws one stroke texture for
// each cell in use, measures local contrast, and then blends textures and contrast back into the
// bitmap. Those stages share the pixel copy, the texture tables and a level count that the first
// stage may lower, so their order is fixed.
constexpr double kNoiseMarksPi = std::numbers::pi;

// ClampByte(Round(Value)) that also takes infinities and NaN (as 0) without
// leaving the integer range.
uint8_t roundToByte(double Value) noexcept {
  // The negated test is also true for NaN, which a plain "at most 0" test would let through to
  // Round.
  if (!(Value > 0)) return 0;
  if (Value >= 255) return 255;
  return static_cast<uint8_t>(Round(Value));
}

// Value, or Fallback when it is not a finite number.
double finiteOr(double Value, double Fallback) noexcept { return std::isfinite(Value) ? Value : Fallback; }

}  // namespace

// ---- Gaussian noise ---------------------------------------------------------------

double VXGaussRandom(double Mean, double StdDev) {
  // Polar method: (u, v) is drawn from a square until it falls inside the unit circle, which
  // leaves s between 0 and 1. The logarithm is then negative and the square root real. The second
  // normal value that v could give is dropped, so a call shares no state with the next one beyond
  // the random generator.
  double u = 0, s = 0;
  // s = 0 (both at exactly 0) would divide by zero in the logarithm's term.
  do {
    u = 2 * Random() - 1;
    const double v = 2 * Random() - 1;
    s = v * v + u * u;
  } while (s >= 1 || s == 0);
  return std::sqrt(-2 * std::log(s) / s) * u * StdDev + Mean;
}

// Replaces the pixels with noise instead of adding noise to them. Mean and StdDev are on a scale
// where 1 is full brightness: a draw of 0.6 becomes 153 in an 8-bit sample. Formats other than the
// three tested are left as they are, and no progress is sent.
void VXGaussianNoise(TVXBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Mean, double StdDev,
                     const TVXProgressEvent& /*OnProgress*/, TObject* /*Sender*/) {
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, X1, Y1, X2, Y2, area)) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx1g && format != vx8g && format != vx24RGB) return;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      switch (format) {
        case vx1g: {
          // The leftmost pixel is the highest bit: x = 10 gives 0x80 >> 2 = 0x20 in byte 1.
          const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
          if (VXGaussRandom(Mean, StdDev) > 0.5)
            row[x >> 3] |= bit;
          else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
          break;
        }
        case vx8g:
          row[x] = roundToByte(VXGaussRandom(Mean, StdDev) * 255);
          break;
        default: {
          uint8_t* p = row + int64_t(x) * 3;
          // Each channel takes its own draw, so the noise is coloured. The order red, green, blue
          // fixes which random number goes where for a given generator state.
          p[2] = roundToByte(VXGaussRandom(Mean, StdDev) * 255);
          p[1] = roundToByte(VXGaussRandom(Mean, StdDev) * 255);
          p[0] = roundToByte(VXGaussRandom(Mean, StdDev) * 255);
          break;
        }
      }
    }
  }
}

// ---- pixelize -------------------------------------------------------------------------

void VXPixelize(TVXBitmap* Bitmap, TVXMask* Mask, int32_t BlockSize, int32_t X1, int32_t Y1, int32_t X2,
                int32_t Y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  if (BlockSize < 1 || !detail::clipArea(Bitmap, X1, Y1, X2, Y2, area)) return;
  if (Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // A block at least as large as the image is the one block it can be.
  const int64_t s = std::min<int64_t>(BlockSize, std::max(width, height));
  // Rounded up, so a partial last block counts: 10 columns with s = 4 give (10 + 3) / 4 = 3
  // blocks.
  const int64_t nx = (area.columns() + s - 1) / s;
  const int64_t ny = (area.rows() + s - 1) / s;
  // The last block is averaged over its full width even where it passes the rectangle, up to the
  // image edge. In the example of 10 columns, 12 are read and 10 written.
  const int32_t gatherX2 = static_cast<int32_t>(std::min<int64_t>(area.x1 + s * nx - 1, width - 1));
  const bool masked = Mask != nullptr && !Mask->IsEmpty();

  // One row of blocks at a time: its sums are gathered from all its rows
  // (also those below the rectangle), then its rows of the rectangle are
  // written, so the sums need no more than one row of blocks.
  std::vector<int64_t> sums(static_cast<size_t>(nx) * 4);
  std::vector<TRGB> averages(static_cast<size_t>(nx));
  int32_t lastSent = -1;
  for (int64_t by = 0; by < ny; ++by) {
    const int32_t top = static_cast<int32_t>(area.y1 + by * s);
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(top + s - 1, height - 1));
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t y = top; y <= bottom; ++y) {
      const uint8_t* row = detail::rowAt(Bitmap, y);
      if (row == nullptr) continue;
      for (int32_t x = area.x1; x <= gatherX2; ++x) {
        const uint8_t* p = row + int64_t(x) * 3;
        int64_t* sum = &sums[static_cast<size_t>((x - area.x1) / s) * 4];
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        ++sum[3];
      }
    }
    for (int64_t bx = 0; bx < nx; ++bx) {
      const int64_t* sum = &sums[static_cast<size_t>(bx) * 4];
      // A block whose rows all came back null has no pixels; 1 avoids the division by zero.
      const int64_t count = sum[3] > 0 ? sum[3] : 1;
      averages[static_cast<size_t>(bx)] = TRGB{static_cast<uint8_t>(sum[0] / count),
                                               static_cast<uint8_t>(sum[1] / count),
                                               static_cast<uint8_t>(sum[2] / count)};
    }
    // Rows below the rectangle took part in the averages but must not be written.
    const int32_t lastRow = std::min(bottom, area.y2);
    for (int32_t y = top; y <= lastRow; ++y) {
      uint8_t* row = detail::rowAt(Bitmap, y);
      if (row != nullptr) {
        for (int32_t x = area.x1; x <= area.x2; ++x) {
          // The mask limits only the writing. Pixels outside it still count in their block's
          // average.
          if (masked && !Mask->IsPointInside(x, y)) continue;
          const TRGB& a = averages[static_cast<size_t>((x - area.x1) / s)];
          uint8_t* p = row + int64_t(x) * 3;
          p[0] = a.b;
          p[1] = a.g;
          p[2] = a.r;
        }
      }
      if (OnProgress) {
        // The added 0.5 keeps the divisor above zero for a rectangle of one row. It also keeps the
        // last value under 100: with 10 rows it is 9 / 9.5, sent as 94.
        const auto per = static_cast<int32_t>(Trunc((y - area.y1) / ((area.y2 - area.y1) + 0.5) * 100));
        if (per != lastSent) {
          lastSent = per;
          OnProgress(Sender, per);
        }
      }
    }
  }
}

// ---- grid marks and the pen -------------------------------------------------------------

void VXPaintMark(TVXBitmap* Bitmap, int32_t Frequency, const TRGB& Color, int32_t X1, int32_t Y1, int32_t X2,
                 int32_t Y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, X1, Y1, X2, Y2, area) || Bitmap->PixelFormat() != vx24RGB) return;
  // Frequency is the gap between dots: 4 gives a period of 5, with dots at offsets 0, 5 and 10.
  // Zero or less fills the rectangle. The 64-bit type keeps the addition here and the column step
  // below from overflowing.
  const int64_t period = int64_t(std::max(Frequency, 0)) + 1;
  const detail::RowProgress progress(OnProgress, Sender);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row != nullptr && (y - area.y1) % period == 0) {
      for (int64_t x = area.x1; x <= area.x2; x += period) {
        uint8_t* p = row + x * 3;
        p[0] = Color.b;
        p[1] = Color.g;
        p[2] = Color.r;
      }
    }
    progress.rectangleRow(area, y);
  }
}

// Paints a disc as a centre pixel and rings of growing radius, recolouring only pixels close to
// Background, so darker text on a light page stays readable. A pixel may be visited several times;
// that is harmless, since a second visit can only write the same colour.
void VXPaintPenMarker(TVXBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width, const TRGB& Color,
                      const TRGB& Background, int32_t Tolerance) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (X < 0 || Y < 0 || X >= w || Y >= h) return;
  const bool hasAlpha = Bitmap->HasAlphaChannel();
  auto tryPixel = [&](int32_t px, int32_t py) {
    uint8_t* row = detail::rowAt(Bitmap, py);
    if (row == nullptr) return;
    uint8_t* p = row + int64_t(px) * 3;
    // The distance is the largest single channel difference, so every channel must lie within
    // Tolerance.
    const int32_t diff = std::max({std::abs(p[0] - Background.b), std::abs(p[1] - Background.g),
                                   std::abs(p[2] - Background.r)});
    if (diff > Tolerance) return;
    p[0] = Color.b;
    p[1] = Color.g;
    p[2] = Color.r;
    if (hasAlpha) Bitmap->SetAlpha(px, py, 255);
  };
  tryPixel(X, Y);
  // Width is a diameter: 9 gives rings of radius 1 to 4. The cap by the image's size bounds the
  // work for a huge Width.
  const int64_t rings = std::min<int64_t>(std::max(Width, 0) / 2, int64_t(w) + h);
  for (int64_t i = 1; i <= rings; ++i) {
    // Twice the rounded circumference, so neighbouring samples lie about half a pixel apart and
    // leave no gaps along the ring. Radius 1 gives 2 * 6 = 12 samples.
    const int64_t n = 2 * Round(2 * kNoiseMarksPi * double(i));
    for (int64_t k = 0; k < n; ++k) {
      const double a = double(k) * 2 * kNoiseMarksPi / double(n);
      // Points beyond the image are pulled onto its border instead of being skipped, so a pen near
      // an edge also marks border pixels.
      const int64_t px = std::clamp<int64_t>(Round(std::cos(a) * double(i) + X), 0, w - 1);
      const int64_t py = std::clamp<int64_t>(Round(std::sin(a) * double(i) + Y), 0, h - 1);
      tryPixel(static_cast<int32_t>(px), static_cast<int32_t>(py));
    }
  }
}

// ---- pencil sketch ----------------------------------------------------------------------

TVXPencilSketch::TVXPencilSketch(TVXBitmap* Bitmap, bool GrayScale, int32_t LevelSteps, int32_t MaxTextures,
                                 int32_t EdgeBlurAmount, double EdgeAmount, double LineThickness,
                                 double DarkeningFactor, double LineAlpha, double LineDensity, double Lightness,
                                 bool AntialiasedLines, TVXProgressEvent OnProgress, TObject* Sender)
    : Bitmap(Bitmap),
      LevelSteps(std::clamp(LevelSteps, 2, 64)),
      MaxTextures(std::max(MaxTextures, 1)),
      EdgeBlurAmount(std::clamp(EdgeBlurAmount, 2, 65536)),
      GrayScale(GrayScale),
      EdgeAmount(finiteOr(EdgeAmount, 0)),
      LineThickness(std::clamp(finiteOr(LineThickness, 1), 0.1, 1000.0)),
      DarkeningFactor(finiteOr(DarkeningFactor, 0)),
      LineAlpha(finiteOr(LineAlpha, 0)),
      LineDensity(std::clamp(finiteOr(LineDensity, 0), 0.0, 1000.0)),
      Lightness(std::max(finiteOr(Lightness, 1), 0.001)),
      AntialiasedLines(AntialiasedLines),
      OnProgress(std::move(OnProgress)),
      Sender(Sender),
      Cells(262144),
      StrokeLength(0) {
  // A fifth of the geometric mean of the sides, so strokes scale with the image: 400 x 100 gives
  // 0.2 * 200 = 40 pixels.
  if (Bitmap != nullptr) StrokeLength = 0.2 * std::sqrt(double(Bitmap->Width()) * Bitmap->Height());
}

TVXPencilSketch::~TVXPencilSketch() = default;

// Both accessors read through Bitmap without a null test; Run makes that test before it calls
// them.
int32_t TVXPencilSketch::width() const noexcept { return Bitmap->Width(); }
int32_t TVXPencilSketch::height() const noexcept { return Bitmap->Height(); }

// Flat index into the colour cube. Level k sits at index k + 1, so each axis runs from 0 to
// LevelSteps + 1 and has room for a neighbour on either side. With LevelSteps = 4 the side is 6
// and cell (1, 2, 3) is slot 51. Slots are only comparable while LevelSteps stays the same.
size_t TVXPencilSketch::cellSlot(int32_t r, int32_t g, int32_t b) const noexcept {
  const size_t side = static_cast<size_t>(LevelSteps) + 2;
  return (static_cast<size_t>(r) * side + static_cast<size_t>(g)) * side + static_cast<size_t>(b);
}

// Sides of one pixel are refused because edgeMap divides by the distance between two rows and two
// columns. If findCells refuses the memory, the bitmap stays untouched. compose comes last and may
// overwrite the bitmap, since the earlier stages left their input in Pixels.
void TVXPencilSketch::Run() {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB || width() <= 1 || height() <= 1) return;
  if (!findCells()) return;
  makeTextures();
  std::vector<float> edges;
  edgeMap(edges);
  compose(edges);
}

// Chooses the colour cells that need a texture and returns false when their textures would exceed
// the memory budget. It fills Pixels, Cells and the empty texture tables that the later stages
// use.
bool TVXPencilSketch::findCells() {
  const int32_t w = width(), h = height();
  Pixels.resize(static_cast<size_t>(w) * h);
  // One byte for each possible 24-bit colour, 16 MB in all. It reduces the image to its distinct
  // colours, so the marking loop below, which may run many times, does not go over every pixel
  // again.
  std::vector<uint8_t> present(size_t(1) << 24, 0);
  std::vector<TRGB> colours;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = detail::rowAt(Bitmap, y);
    TRGB* dst = &Pixels[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = row == nullptr ? TRGB{} : TRGB{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
      dst[x] = c;
      uint8_t& seen = present[(size_t(c.r) << 16) | (size_t(c.g) << 8) | c.b];
      if (seen == 0) {
        seen = 1;
        colours.push_back(c);
      }
    }
  }
  std::vector<uint8_t> marked;
  int64_t count = 0;
  for (;;) {
    const int32_t side = LevelSteps + 2;
    marked.assign(static_cast<size_t>(side) * side * side, 0);
    count = 0;
    // The same expression as the per-pixel blend's, so that both find the
    // same cell for a colour.
    const double levels = LevelSteps - 1;
    for (const TRGB& c : colours) {
      const auto qr = static_cast<int32_t>(Round(c.r / 255.0 * levels));
      const auto qg = static_cast<int32_t>(Round(c.g / 255.0 * levels));
      const auto qb = static_cast<int32_t>(Round(c.b / 255.0 * levels));
      // Marks the colour's nearest level and both neighbours on each axis, the 27 cells compose
      // will read. Even an image of one colour therefore needs 27 textures.
      for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
          for (int32_t k = 0; k < 3; ++k) {
            uint8_t& m = marked[cellSlot(qr + i, qg + j, qb + k)];
            count += m == 0;
            m = 1;
          }
    }
    // Fewer levels make more colours share cells. The search stops at 2 levels even if the count
    // is still above MaxTextures, so that limit is a goal and not a guarantee.
    if (count > MaxTextures && LevelSteps > 2) {
      --LevelSteps;
      continue;
    }
    break;
  }
  // A texture takes one byte per pixel, so this product is the memory needed in bytes. It starts
  // from the 64-bit count, which keeps it from overflowing 32 bits.
  if (count * w * h > kPencilTextureBudget) return false;
  const int32_t side = LevelSteps + 2;
  // The cell's indices travel as the bytes of a colour. They fit, because LevelSteps is at most 64
  // and an index at most 65.
  for (int32_t r = 0; r < side; ++r)
    for (int32_t g = 0; g < side; ++g)
      for (int32_t b = 0; b < side; ++b)
        if (marked[cellSlot(r, g, b)] != 0)
          Cells.Insert(TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
  // Sized only after LevelSteps is final, as cellSlot depends on it. Unmarked slots keep an empty
  // texture and must not be read.
  Textures.assign(marked.size(), {});
  CellColors.assign(marked.size(), TRGB{});
  return true;
}

// Gives each cell a pencil colour and a texture of strokes. The pencil is stronger than the cell's
// colour and the strokes leave paper free, so that both together come near that colour.
void TVXPencilSketch::makeTextures() {
  const int32_t total = Cells.KeysCount();
  const double levels = LevelSteps - 1;
  int32_t done = 0;
  for (bool more = Cells.IterateBegin(); more; more = Cells.IterateNext(), ++done) {
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(double(done) / total * 100)));
    const TRGB cell = Cells.IterateGetKey();
    // Turns an index back into a sample value: with LevelSteps = 3, index 2 is 1 * 255 / 2 =
    // 127.5. The outer indices stand for levels below black and above white and are clamped.
    const double r = std::clamp((cell.r - 1) * 255 / levels, 0.0, 255.0);
    const double g = std::clamp((cell.g - 1) * 255 / levels, 0.0, 255.0);
    const double b = std::clamp((cell.b - 1) * 255 / levels, 0.0, 255.0);
    // Share of paper to cover, taken from the darkest channel: 0 for white, 1 when a channel is 0.
    const double v = 1 - std::min({r, g, b}) / 255;
    TRGB pencil{};
    if (v > 0) {
      // At Lightness 1 this stretches the darkest channel to 0: mid grey 127.5 has v = 0.5 and p =
      // 2, which gives 255 - 127.5 * 2 = 0, a black pencil on half the paper. Lightness 2 gives p
      // = 1.41 and a paler 75. White has v = 0 and takes the other branch, away from the division.
      const double p = std::pow(1 / v, 1 / Lightness);
      auto shade = [&](double c) { return roundToByte((255 - (255 - c) * p) * (1 - DarkeningFactor)); };
      pencil = TRGB{shade(b), shade(g), shade(r)};
    } else {
      auto shade = [&](double c) { return roundToByte(c * (1 - DarkeningFactor)); };
      pencil = TRGB{shade(b), shade(g), shade(r)};
    }
    double hue = 0, sat = 0;
    // Greys have no hue, so they keep 0 for both values.
    if (std::abs(g - b) > 0.1 || std::abs(2 * r - g - b) > 0.1) {
      hue = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b);
      const double largest = std::max({255 - r, 255 - g, 255 - b});
      const double smallest = std::min({255 - r, 255 - g, 255 - b});
      sat = largest > 0 ? (largest - smallest) / largest : 0;
      if (sat == 0) hue = 2 * kNoiseMarksPi * Random();
    }
    // Saturated colours get nearly parallel strokes, a spread of 0.1 pi; greys get the full pi,
    // which crosses them.
    const double spread = kNoiseMarksPi * (0.1 + 0.9 * std::pow(1 - sat, 3));
    // Half the hue is enough, because a line looks the same after half a turn. Opposite hues come
    // out perpendicular.
    const double direction = 0.3 * kNoiseMarksPi + hue / 2;
    const size_t slot = cellSlot(cell.r, cell.g, cell.b);
    drawTexture(Textures[slot], v * 2 * LineDensity, spread, direction);
    CellColors[slot] = pencil;
  }
}

void TVXPencilSketch::drawTexture(std::vector<uint8_t>& Texture, double Density, double Spread, double Direction) {
  const int32_t w = width(), h = height();
  Texture.assign(static_cast<size_t>(w) * h, 255);
  if (LineAlpha <= 0) return;
  // Number of strokes whose area times opacity adds up to Density times the image area. For 1000 x
  // 1000 pixels, Density 0.5, strokes of 200, thickness 1 and alpha 0.5 it is 5000. The next line
  // turns a quotient that is not finite into 0 and caps the count at one stroke per pixel.
  const double strokes = double(w) * Density * h / StrokeLength / LineThickness / LineAlpha;
  const int64_t n = static_cast<int64_t>(std::clamp(finiteOr(strokes, 0), 0.0, double(w) * h));
  const double alpha = std::min(LineAlpha, 1.0);
  auto shade = [&](int32_t x, int32_t y, double coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t& t = Texture[static_cast<size_t>(y) * w + x];
    // Strokes multiply, so crossings darken without reaching below 0: at alpha 0.5 a pixel goes
    // from 255 to 127 and then to 63.
    t = static_cast<uint8_t>(Trunc(t * (1 - std::clamp(coverage, 0.0, 1.0) * alpha)));
  };
  // Any thickness other than 1 takes the anti-aliased path, even with AntialiasedLines off.
  const bool plain = LineThickness == 1.0 && !AntialiasedLines;
  const double halfWidth = (LineThickness + 1) / 2;
  for (int64_t i = 0; i < n; ++i) {
    // Rounding leaves only -1, 0 or 1, so a texture has three stroke directions: Direction itself
    // and half of Spread to either side.
    const double k = double(Round(2 * Random() - 1));
    const double angle = k / 2 * Spread + Direction;
    // The random point is the stroke's middle. Its ends may lie outside the image, where shade
    // drops the pixels.
    const double cx = Random() * w;
    const double cy = Random() * h;
    const double ex = std::cos(angle) * StrokeLength / 2, ey = std::sin(angle) * StrokeLength / 2;
    auto x0 = static_cast<int32_t>(Trunc(cx - ex)), y0 = static_cast<int32_t>(Trunc(cy - ey));
    const auto x1 = static_cast<int32_t>(Trunc(cx + ex)), y1 = static_cast<int32_t>(Trunc(cy + ey));
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    if (plain) {
      // Bresenham: every pixel of the line takes the full stroke.
      int32_t err = dx - dy;
      for (;;) {
        shade(x0, y0, 1);
        if (x0 == x1 && y0 == y1) break;
        const int32_t e2 = 2 * err;
        if (e2 >= -dy) {
          err -= dy;
          x0 += sx;
        }
        if (e2 <= dx) {
          err += dx;
          y0 += sy;
        }
      }
      continue;
    }
    // A. Zingl's anti-aliased thick line: the error term e of the stepping
    // gives each plotted pixel its distance from the line's axis.
    int32_t err = dx - dy;
    // Line length, used to turn the error term into a distance in pixels; 1 stands in for a stroke
    // that shrank to a point.
    const double ed = dx + dy == 0 ? 1 : std::sqrt(double(dx) * dx + double(dy) * dy);
    // Full coverage up to halfWidth - 1 from the axis, then a fall to 0 over one pixel. Thickness
    // 3 has halfWidth 2: distance 1 gives 1, distance 1.5 gives 0.5.
    auto cover = [&](double e) { return 1 - std::max(0.0, std::abs(e) / ed - halfWidth + 1); };
    for (;;) {
      shade(x0, y0, cover(err - dx + dy));
      // The y step below must see the error and column from before the x step changes them, hence
      // the copies.
      int32_t e2 = err;
      int32_t x2 = x0;
      if (2 * e2 >= -dx) {
        int32_t y2 = y0;
        // Widens the line sideways from the axis pixel until the distance reaches halfWidth; the
        // loop in the y step does the same along the row.
        for (e2 += dy; e2 < ed * halfWidth && (y1 != y2 || dx > dy); e2 += dx) {
          y2 += sy;
          shade(x0, y2, cover(e2));
        }
        if (x0 == x1) break;
        e2 = err;
        err -= dy;
        x0 += sx;
      }
      if (2 * e2 <= dy) {
        for (e2 = dx - e2; e2 < ed * halfWidth && (x1 != x2 || dx < dy); e2 += dy) {
          x2 += sx;
          shade(x2, y0, cover(e2));
        }
        if (y0 == y1) break;
        err += dx;
        y0 += sy;
      }
    }
  }
}

// Writes each pixel's local contrast: the standard deviation inside a box around it, with the
// variances of the three channels added. It comes from the mean of squares minus the square of the
// mean, both read from running sums so the cost does not grow with the box.
void TVXPencilSketch::edgeMap(std::vector<float>& Edges) {
  const int32_t w = width(), h = height();
  Edges.assign(static_cast<size_t>(w) * h, 0.f);
  const double half = EdgeBlurAmount / 2.0;
  // The column sums S1 and Q1 are only needed at the box's two rows, which
  // move down with y; each is kept as a running sum advanced row by row, in
  // the same order of additions as the whole table would be.
  struct ColumnSums {
    std::vector<float> s, q;  // 3 per column
    int32_t row = -1;
  };
  ColumnSums lo{std::vector<float>(size_t(w) * 3, 0.f), std::vector<float>(size_t(w) * 3, 0.f)};
  ColumnSums hi = lo;
  // Sums only move forward. This works because y1 and y2 never decrease as y grows.
  auto advance = [&](ColumnSums& sums, int32_t row) {
    while (sums.row < row) {
      ++sums.row;
      const TRGB* p = &Pixels[static_cast<size_t>(sums.row) * w];
      for (int32_t x = 0; x < w; ++x) {
        const float c[3] = {float(p[x].r), float(p[x].g), float(p[x].b)};
        for (int32_t ch = 0; ch < 3; ++ch) {
          sums.s[size_t(x) * 3 + ch] += c[ch];
          sums.q[size_t(x) * 3 + ch] += c[ch] * c[ch];
        }
      }
    }
  };
  std::vector<float> s2(size_t(w) * 3), q2(size_t(w) * 3);
  for (int32_t y = 0; y < h; ++y) {
    // The sums include their own row, so their difference covers rows y1 + 1 to y2. With
    // EdgeBlurAmount 4 and y = 10 that is rows 9 to 12, four rows, matching the divisor. Columns
    // follow the same rule. A half of at least 1 keeps the two apart at the borders.
    const auto y1 = static_cast<int32_t>(std::max<int64_t>(Round(y - half), 0));
    const auto y2 = static_cast<int32_t>(std::min<int64_t>(Round(y + half), h - 1));
    advance(lo, y1);
    advance(hi, y2);
    const float rows = float(y2 - y1);
    float runS[3] = {0, 0, 0}, runQ[3] = {0, 0, 0};
    for (int32_t x = 0; x < w; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) {
        const size_t i = size_t(x) * 3 + ch;
        runS[ch] += (hi.s[i] - lo.s[i]) / rows;
        runQ[ch] += (hi.q[i] - lo.q[i]) / rows;
        s2[i] = runS[ch];
        q2[i] = runQ[ch];
      }
    float* edgeRow = &Edges[static_cast<size_t>(y) * w];
    for (int32_t x = 0; x < w; ++x) {
      const auto x1 = static_cast<size_t>(std::max<int64_t>(Round(x - half), 0));
      const auto x2 = static_cast<size_t>(std::min<int64_t>(Round(x + half), w - 1));
      const float cols = float(x2 - x1);
      float meanSquares = 0, squaredMeans = 0;
      for (size_t ch = 0; ch < 3; ++ch) {
        const float m = (s2[x2 * 3 + ch] - s2[x1 * 3 + ch]) / cols;
        meanSquares += (q2[x2 * 3 + ch] - q2[x1 * 3 + ch]) / cols;
        squaredMeans += m * m;
      }
      const float variance = meanSquares - squaredMeans;
      // Float rounding can leave a flat area slightly below zero, where the square root would give
      // NaN.
      edgeRow[x] = variance < 0 ? 0.f : std::sqrt(variance);
    }
  }
}

// Mixes, for each pixel, the 27 textures around its colour at that same position, then darkens the
// result where Edges is high. Blending between cells avoids visible steps where the nearest level
// changes.
void TVXPencilSketch::compose(const std::vector<float>& Edges) {
  const int32_t w = width(), h = height();
  const double levels = LevelSteps - 1;
  // Per sample value: its nearest level k and the weights of levels k - 1,
  // k and k + 1.
  struct LevelWeights {
    int32_t k;
    double w[3];
  };
  LevelWeights table[256];
  for (int32_t c = 0; c < 256; ++c) {
    const double f = c / 255.0 * levels;
    const auto k = static_cast<int32_t>(Round(f));
    table[c].k = k;
    // On a level the weights are 0.25, 0.75, 0.25. Halfway to the next they are 0, 0.5, 0.5, so
    // the cell about to drop out has already faded. Their sum varies, from 1.25 to 1 here, which
    // is why the blend is divided by sum.
    for (int32_t d = -1; d <= 1; ++d) table[c].w[d + 1] = 0.75 - std::abs(k + d - f) / 2;
  }
  const double boost = 1 + 0.25 / LevelSteps;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      const TRGB c = Pixels[at];
      const LevelWeights& lr = table[c.r];
      const LevelWeights& lg = table[c.g];
      const LevelWeights& lb = table[c.b];
      double sum = 0, acc[3] = {0, 0, 0};
      for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
          for (int32_t k = 0; k < 3; ++k) {
            const double weight = lr.w[i] * lg.w[j] * lb.w[k];
            // Level k + d sits in cell index k + d + 1.
            const size_t slot = cellSlot(lr.k + i, lg.k + j, lb.k + k);
            // Ink amount: 0 on blank paper (255), 1 where strokes are fully dark. It mixes white
            // with the cell's pencil colour.
            const double a = 1 - Textures[slot][at] / 255.0;
            const TRGB& pencil = CellColors[slot];
            sum += weight;
            acc[0] += weight * ((1 - a) * 255 + a * pencil.r);
            acc[1] += weight * ((1 - a) * 255 + a * pencil.g);
            acc[2] += weight * ((1 - a) * 255 + a * pencil.b);
          }
      int32_t out[3];
      for (int32_t ch = 0; ch < 3; ++ch) out[ch] = roundToByte(acc[ch] / sum * boost);
      if (GrayScale) {
        const auto gray = static_cast<int32_t>(Round((out[0] + out[1] + out[2]) / 3.0));
        out[0] = out[1] = out[2] = gray;
      }
      // Edges darken by a squared factor held between 0.5 and 1: contrast 51 with EdgeAmount 1
      // gives e = 0.8 and f = 0.64. The strongest edge halves the colour at most.
      const double e = std::max((255 - Edges[at] * EdgeAmount) / 255, 0.0);
      const double f = std::min(std::max(e * e, 0.5), 1.0);
      uint8_t* p = row + int64_t(x) * 3;
      // out is in red, green, blue order, while the pixel's bytes run blue, green, red.
      p[2] = roundToByte(out[0] * f);
      p[1] = roundToByte(out[1] * f);
      p[0] = roundToByte(out[2] * f);
    }
  }
}

// Runs one sketch on the caller's thread and leaves the result in Bitmap. The size test comes
// first so that no tables are set up for an image Run would refuse; the pixel format is tested in
// Run.
void VXPencilSketch(TVXBitmap* Bitmap, bool GrayScale, int32_t LevelSteps, int32_t MaxTextures,
                    int32_t EdgeBlurAmount, double EdgeAmount, double LineThickness, double DarkeningFactor,
                    double LineAlpha, double LineDensity, double Lightness, bool AntialiasedLines,
                    const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->Width() <= 1 || Bitmap->Height() <= 1) return;
  TVXPencilSketch sketch(Bitmap, GrayScale, LevelSteps, MaxTextures, EdgeBlurAmount, EdgeAmount, LineThickness,
                         DarkeningFactor, LineAlpha, LineDensity, Lightness, AntialiasedLines, OnProgress, Sender);
  sketch.Run();
}

}  // namespace varnexa
