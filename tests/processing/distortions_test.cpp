// Bump mapping, the lens, the wave and the radial stretch, each held to its
// formulas worked out here pixel by pixel on small images, with the
// identities (no light, a lens that does not bend, no wave, the identity
// cubic) and wild arguments. ImageMagick has no counterpart to check
// against: its -wave shifts columns by a sine of x, and -implode and -swirl
// bend by other laws than this lens and stretch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/gray_level.h"
#include "processing/distortions.h"
#include "tests/support/pattern_images.h"
#include "tests/support/progress.h"

namespace varnexa::testing {
namespace {

// Runs in-place image effects on small noise images and compares the results with reference
// versions computed here. A typical test makes a seeded noise image, copies it, lets a reference
// function rewrite the copy, runs the effect on the original and compares the two. The reference
// must be finished before the effect runs, because the lens and stretch references read their
// source from the image that the effect then overwrites. Fixed seeds make each run repeat the same
// pixels. Other tests expect the image to stay as it was, or record the progress values sent to a
// callback.
constexpr int32_t kDistortMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kDistortMin = std::numeric_limits<int32_t>::min();

// Random bytes in every pixel and, with Alpha, in the alpha channel.
std::unique_ptr<TVXBitmap> distortNoise(int32_t Width, int32_t Height, TVXPixelFormat Format, bool Alpha,
                                        uint32_t Seed) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  std::mt19937 random(Seed);
  // Bytes of a row that hold pixels, worked out in 64 bits; anything in the row beyond them is not
  // written here. A 9 pixel row of a 24-bit format has 27.
  const int64_t used = int64_t{Width} * b->BitCount() / 8;
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int64_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(random());
  }
  // Alpha values are drawn after all pixel bytes, so the same seed gives the same pixels with and
  // without alpha.
  if (Alpha)
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) b->SetAlpha(x, y, static_cast<uint8_t>(random()));
  return b;
}

std::unique_ptr<TVXBitmap> distortCopy(TVXBitmap& Image) {
  auto b = std::make_unique<TVXBitmap>();
  b->AssignEx(&Image, false);
  return b;
}

// Needs a format of whole bytes per pixel: the step is BitCount / 8, so with fewer than 8 bits
// each x would land on the first byte of the row.
uint8_t* distortPixel(TVXBitmap& b, int32_t x, int32_t y) {
  return static_cast<uint8_t*>(b.ScanLine(y)) + static_cast<int64_t>(x) * (b.BitCount() / 8);
}

// Cuts the fraction instead of rounding, so callers that need rounding apply nearbyint first.
uint8_t distortClamp(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// ---- bump mapping -------------------------------------------------------------

struct BumpCase {
  // The lamp sizes are divisors and may be negative. The image's share pcf is a percentage,
  // limited to 0..100 when used. In the rectangle, x2 and y2 lie one past the last lit column and
  // row.
  int32_t lightX, lightY, lampX, lampY, pcf;
  TRGB colour;
  int32_t x1, y1, x2, y2;
};

// The lamp table, the relief and the lighting, step by step.
void bumpExpected(TVXBitmap& Image, const BumpCase& c) {
  int lamp[256][256];
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      // Brightness falls linearly from 1 at entry (128, 128) to 0 at a distance of 128 entries;
      // the corners lie farther out and would go negative, hence the cut at 0.
      double v = 1 - std::hypot((i - 128) / 128.0, (j - 128) / 128.0);
      if (v < 0) v = 0;
      lamp[i][j] = static_cast<int>(v * 256) % 256;
    }
  // At the centre v is 1, and 256 % 256 has just stored 0, a black spot in the brightest place.
  // The mean of two diagonal neighbours replaces it: each is (1 - 1.4142 / 128) x 256 = 253.17,
  // cut to 253.
  lamp[128][128] = (lamp[129][129] + lamp[127][127]) / 2;
  // Clips the rectangle to the image and turns its far edges into inclusive ones. On the 9 x 7
  // image, -3, -2, 50, 4 becomes columns 0..8 and rows 0..3. An empty rectangle ends with x2 < x1
  // or y2 < y1, and the loops do nothing.
  const int32_t x1 = std::max(c.x1, 0), y1 = std::max(c.y1, 0);
  const int32_t x2 = std::min(c.x2, Image.Width()) - 1, y2 = std::min(c.y2, Image.Height()) - 1;
  const GrayWeights w = GrayWeights::Current();
  // All grey levels are taken before the first pixel is lit. The lighting writes in place, so
  // slopes read straight from the image would mix lit pixels above and to the left with unlit
  // ones.
  std::vector<std::vector<int>> g(static_cast<size_t>(Image.Height()), std::vector<int>(static_cast<size_t>(Image.Width())));
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      const uint8_t* p = distortPixel(Image, x, y);
      g[y][x] = std::clamp((p[2] * w.red + p[1] * w.green + p[0] * w.blue) / 100, 0, 255);
    }
  const int32_t pcf = std::clamp(c.pcf, 0, 100);
  const double a = pcf / 100.0, k = (100 - pcf) / 100.0;
  const auto clampByte = [](double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); };
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      // Neighbours stop at the edge of the rectangle, not of the image: g is filled only inside it
      // and holds 0 elsewhere. On an edge the slope is therefore the difference between the pixel
      // itself and its one neighbour.
      const int nx = g[y][std::min(x + 1, x2)] - g[y][std::max(x - 1, x1)];
      const int ny = g[std::min(y + 1, y2)][x] - g[std::max(y - 1, y1)][x];
      // The light position becomes a double before the subtraction, since x - kDistortMin would
      // overflow in 32 bits. With the light at 4, lamp size 10, x = 8 and no slope, 4 / 10 x 128 =
      // 51.2 is cut to 51 and the table index is 128 - 51 = 77.
      const int lx = clampByte(nx + 128 - std::trunc((x - double(c.lightX)) / c.lampX * 128));
      const int ly = clampByte(ny + 128 - std::trunc((y - double(c.lightY)) / c.lampY * 128));
      const double l = lamp[lx][ly] * k;
      uint8_t* p = distortPixel(Image, x, y);
      // The image keeps its share a and the lamp adds the rest, tinted by the colour; the bytes
      // lie in the order blue, green, red. The sum is rounded before the clamp cuts it to a byte.
      p[0] = distortClamp(std::nearbyint(p[0] * a + l * c.colour.b / 255.0));
      p[1] = distortClamp(std::nearbyint(p[1] * a + l * c.colour.g / 255.0));
      p[2] = distortClamp(std::nearbyint(p[2] * a + l * c.colour.r / 255.0));
    }
}

TEST(BumpMapping, LightsTheReliefByTheFormulas) {
  // Besides ordinary lights, these cover a rectangle reaching past the image on several sides, one
  // of a single pixel, a negative share that counts as 0, and lights and lamp sizes at the limits
  // of int32_t.
  const BumpCase cases[] = {
      {4, 3, 10, 8, 30, {255, 255, 255}, 0, 0, 9, 7},  {-5, 20, -7, 3, 0, {50, 100, 200}, 2, 1, 7, 6},
      {0, 0, 1, 1, 60, {0, 0, 255}, -3, -2, 50, 4},    {8, 6, 2, 40, 45, {10, 200, 30}, 3, 3, 4, 4},
      {3, 3, 5, 5, -20, {255, 255, 255}, 0, 0, 9, 7},  {kDistortMin, kDistortMax, 1, -1, 50, {90, 90, 90}, 0, 0, 9, 7},
      {3, 3, kDistortMax, kDistortMin, 10, {255, 0, 0}, 0, 0, 9, 7}};
  for (const BumpCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lightX) + "," + std::to_string(c.lightY) + " lamp " + std::to_string(c.lampX) +
                 "," + std::to_string(c.lampY) + " pcf " + std::to_string(c.pcf));
    auto image = distortNoise(9, 7, vx24RGB, false, 1);
    auto expected = distortCopy(*image);
    bumpExpected(*expected, c);
    NullProgress progress;
    VXBumpMapping(image.get(), c.lightX, c.lightY, c.lampX, c.lampY, c.pcf, c.colour, c.x1, c.y1, c.x2, c.y2,
                  progress);
    EXPECT_TRUE(sameImage(*image, *expected));
  }
}

// No lamp size, the image's full share, another format, nothing to light:
// the image stays. A flat image lit at the lamp's centre takes the table's
// centre, 253 (not the 0 the wrapped 256 would give).
TEST(BumpMapping, IdentitiesAndTheLampCentre) {
  // The last two rectangles hold no column: one starts at 20 on an image 9 wide, the other runs
  // from 5 to 5 with its end excluded.
  const BumpCase unchanged[] = {{4, 3, 0, 8, 0, {255, 255, 255}, 0, 0, 9, 7},
                                {4, 3, 8, 0, 0, {255, 255, 255}, 0, 0, 9, 7},
                                {4, 3, 8, 8, 100, {255, 255, 255}, 0, 0, 9, 7},
                                {4, 3, 8, 8, 400, {255, 255, 255}, 0, 0, 9, 7},
                                {4, 3, 8, 8, 0, {255, 255, 255}, 20, 0, 30, 7},
                                {4, 3, 8, 8, 0, {255, 255, 255}, 5, 5, 5, 9}};
  for (const BumpCase& c : unchanged) {
    auto image = distortNoise(9, 7, vx24RGB, false, 2);
    auto before = distortCopy(*image);
    NullProgress progress;
    VXBumpMapping(image.get(), c.lightX, c.lightY, c.lampX, c.lampY, c.pcf, c.colour, c.x1, c.y1, c.x2, c.y2,
                  progress);
    EXPECT_TRUE(sameImage(*image, *before)) << c.lampX << "," << c.lampY << " pcf " << c.pcf << " x1 " << c.x1;
  }
  auto grey = distortNoise(9, 7, vx32RGB, false, 3);
  auto greyBefore = distortCopy(*grey);
  NullProgress progress;
  VXBumpMapping(grey.get(), 4, 3, 8, 8, 0, TRGB{255, 255, 255}, 0, 0, 9, 7, progress);
  EXPECT_TRUE(sameImage(*grey, *greyBefore));

  auto flat = distortNoise(5, 5, vx24RGB, false, 4);
  // A uniform grey has no slope anywhere, and pixel (2, 2) sits exactly under the light, so both
  // table indices are 128. With pcf 0 and a white colour the byte is the table entry itself, 253 x
  // 255 / 255.
  flat->Fill(static_cast<double>(0x808080));
  VXBumpMapping(flat.get(), 2, 2, 10, 10, 0, TRGB{255, 255, 255}, 0, 0, 5, 5, progress);
  const uint8_t* centre = distortPixel(*flat, 2, 2);
  EXPECT_EQ(centre[0], 253);
  EXPECT_EQ(centre[1], 253);
  EXPECT_EQ(centre[2], 253);
}

// Ten rows report Trunc(r x 100 / 9.5): the last one 105.
TEST(BumpMapping, ProgressPassesHundredOnTheLastRow) {
  auto image = distortNoise(4, 10, vx24RGB, false, 5);
  std::vector<int32_t> seen;
  TProgressRec progress;
  progress.fOnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
  VXBumpMapping(image.get(), 1, 1, 4, 4, 50, TRGB{255, 255, 255}, 0, 0, 4, 10, progress);
  std::vector<int32_t> want;
  // The step is 100 / 9.5 = 10.526 per row, giving 10, 21 and so on up to 94 for the ninth row and
  // 105 for the tenth.
  for (int r = 1; r <= 10; ++r) want.push_back(static_cast<int32_t>(r * (100 / 9.5)));
  EXPECT_EQ(seen, want);
  EXPECT_EQ(seen.back(), 105);
}

// ---- lens -----------------------------------------------------------------------

void lensProjectExpected(double x, double y, double a, double b, double refraction, double& px, double& py) {
  const double c = std::min(a, b);
  // Height of the lens surface over (x, y): the ellipsoid with half axes a, b and c, solved for z.
  // The point must lie inside the ellipse, otherwise the root is of a negative number.
  double nz = std::sqrt((1 - x * x / (a * a) - y * y / (b * b)) * c * c);
  // A negative index turns only the sign of the height. The angles below use its square, so the
  // point moves by the same distance in the opposite direction.
  if (refraction <= 0) nz = -nz;
  const double g = std::fabs(refraction);
  const auto one = [&](double v) {
    const double av = std::acos(v / std::sqrt(v * v + nz * nz));
    // M_PI / 2 - av is the angle of incidence, and the arcsine is the refracted angle by Snell's
    // law. Their difference t is the bend; with g = 1 it vanishes and the point stays. Each axis
    // is bent on its own.
    const double t = M_PI / 2 - av - std::asin(std::sin(M_PI / 2 - av) / g);
    return v - std::tan(t) * nz;
  };
  px = one(x);
  py = one(y);
}

TEST(Lens, ProjectionOfOnePoint) {
  struct Case {
    double x, y, a, b, refraction;
  };
  for (const Case& c : {Case{3, 2, 10, 8, 2.0}, Case{-5, 1, 12, 6, 1.5}, Case{0.5, -4, 7, 9, 3.0},
                        Case{3, 2, 10, 8, -2.0}, Case{-6, -3, 10, 8, -1.2}}) {
    double px = 0, py = 0, wantX = 0, wantY = 0;
    VXLensProject(c.x, c.y, c.a, c.b, c.refraction, px, py);
    lensProjectExpected(c.x, c.y, c.a, c.b, c.refraction, wantX, wantY);
    EXPECT_NEAR(px, wantX, 1e-9) << c.x << "," << c.y << " " << c.refraction;
    EXPECT_NEAR(py, wantY, 1e-9) << c.x << "," << c.y << " " << c.refraction;
  }
  // The opposite index bends the other way; index 1 does not bend.
  double px = 0, py = 0, nx = 0, ny = 0;
  VXLensProject(3, 2, 10, 8, 2.0, px, py);
  VXLensProject(3, 2, 10, 8, -2.0, nx, ny);
  EXPECT_LT(px, 3);
  EXPECT_GT(nx, 3);
  // Both indices move the point equally far, one towards the centre and one away from it.
  EXPECT_NEAR(px - 3, 3 - nx, 1e-9);
  VXLensProject(3, 2, 10, 8, 1.0, px, py);
  EXPECT_NEAR(px, 3, 1e-12);
  EXPECT_NEAR(py, 2, 1e-12);
  // Undefined refractions give the point back.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Undefined {
    double x, y, a, b, refraction;
  };
  // In order: an index between -1 and 1, twice; a point beyond the ellipse and one on its rim; a
  // zero and a negative half axis; NaN as index and as coordinate.
  for (const Undefined& u : {Undefined{3, 2, 10, 8, 0.5}, Undefined{3, 2, 10, 8, 0}, Undefined{11, 0, 10, 8, 2},
                             Undefined{10, 0, 10, 8, 2}, Undefined{1, 1, 0, 8, 2}, Undefined{1, 1, -3, 8, 2},
                             Undefined{1, 1, 10, 8, nan}, Undefined{nan, 1, 10, 8, 2}}) {
    VXLensProject(u.x, u.y, u.a, u.b, u.refraction, px, py);
    // px and py still hold the previous result, so the function has to write them even when it
    // refuses. NaN is not equal to itself and needs its own check.
    EXPECT_TRUE(px == u.x || (std::isnan(px) && std::isnan(u.x))) << u.x << " " << u.a << " " << u.refraction;
    EXPECT_EQ(py, u.y);
  }
}

struct LensCase {
  int32_t cx, cy, w, h;
  double refraction;
  const char* name;
};

void lensExpected(TVXBitmap& Image, TVXBitmap& Source, const LensCase& c) {
  const int32_t bw = Image.Width(), bh = Image.Height();
  // Written as a negated condition so that NaN, which fails both comparisons, also returns here.
  if (!(c.refraction >= 1 || c.refraction <= -1)) return;
  // Adds in 64 bits, as a centre at kDistortMax plus half a width would overflow, then limits to
  // the pixels of the image. The far edge is used as exclusive, so a lens larger than the 20 pixel
  // width covers columns 0..18 and leaves column 19 alone.
  const auto cut = [](int64_t v, int32_t size) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, size - 1)); };
  const int32_t x1 = cut(int64_t{c.cx} - c.w / 2, bw), x2 = cut(int64_t{c.cx} + c.w / 2, bw);
  const int32_t y1 = cut(int64_t{c.cy} - c.h / 2, bh), y2 = cut(int64_t{c.cy} + c.h / 2, bh);
  if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
  // The half axes come from the clipped rectangle, so a lens partly outside is squeezed into what
  // remains instead of being cut off. Centre -2 and width 10 leave columns 0..2 and a = 1.5.
  const double a = (x2 - x1) / 2.0, b = (y2 - y1) / 2.0;
  for (int32_t i = 0; i < x2 - x1; ++i)
    for (int32_t j = 0; j < y2 - y1; ++j) {
      // Measured from the lens centre to the middle of the pixel, with y pointing up. For a = 7,
      // columns 0 and 13 give -6.5 and 6.5. The half pixel also makes index 1 an identity: px + a
      // is about i + 0.5, which is cut to i despite small rounding errors.
      const double x = i - a + 0.5, y = b - j - 0.5;
      int32_t sx = i, sy = j;
      if (y * y < b * b - b * b * x * x / (a * a)) {
        double px = 0, py = 0;
        lensProjectExpected(x, y, a, b, c.refraction, px, py);
        // The source may not lie left of or above the rectangle, but to the right and below it may
        // go as far as the image's last pixel. An outward lens can therefore fetch pixels from
        // beyond its own far edges.
        sx = static_cast<int32_t>(std::clamp<double>(std::trunc(px + a), 0, bw - 1 - x1));
        sy = static_cast<int32_t>(std::clamp<double>(std::trunc(-py + b), 0, bh - 1 - y1));
      }
      std::memcpy(distortPixel(Image, x1 + i, y1 + j), distortPixel(Source, x1 + sx, y1 + sy), 3);
      Image.SetAlpha(x1 + i, y1 + j, Source.GetAlpha(x1 + sx, y1 + sy));
    }
}

TEST(Lens, BendsByTheFormulasWithinTheImage) {
  const LensCase cases[] = {{10, 8, 14, 10, 2.0, "inside"},
                            {10, 8, 14, 10, -2.0, "outward"},
                            {18, 14, 12, 12, -3.0, "outward against the right and bottom edges"},
                            {-2, 3, 10, 9, 1.5, "partly outside"},
                            {10, 8, kDistortMax, kDistortMax, 2.5, "larger than the image"},
                            {kDistortMax, kDistortMin, 10, 10, 2.0, "far away"},
                            {10, 8, 14, 10, 1e300, "huge index"},
                            {10, 8, 14, 10, 1.0, "index 1"}};
  for (const LensCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = distortNoise(20, 16, vx24RGB, true, 6);
    auto expected = distortCopy(*image);
    lensExpected(*expected, *image, c);
    NullProgress progress;
    VXLens(image.get(), c.cx, c.cy, c.w, c.h, c.refraction, progress);
    EXPECT_TRUE(sameImage(*image, *expected));
  }
}

TEST(Lens, IndicesThatDoNotBendLeaveTheImage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The half sizes come from integer division: width 1 gives 0, so both edges meet at column 10,
  // and width -6 puts the left edge at 13 and the right one at 7. For the centre at 30 both edges
  // are limited to column 19.
  const LensCase cases[] = {{10, 8, 14, 10, 1.0, "index 1"},     {10, 8, 14, 10, 0.5, "index 0.5"},
                            {10, 8, 14, 10, -0.99, "index -0.99"}, {10, 8, 14, 10, nan, "not a number"},
                            {10, 8, -6, 10, 2.0, "negative width"}, {10, 8, 1, 10, 2.0, "no column"},
                            {30, 8, 14, 10, 2.0, "right of the image"}};
  for (const LensCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = distortNoise(20, 16, vx24RGB, true, 7);
    auto before = distortCopy(*image);
    NullProgress progress;
    VXLens(image.get(), c.cx, c.cy, c.w, c.h, c.refraction, progress);
    EXPECT_TRUE(sameImage(*image, *before));
  }
  auto other = distortNoise(20, 16, vx32RGB, false, 7);
  auto otherBefore = distortCopy(*other);
  NullProgress progress;
  VXLens(other.get(), 10, 8, 14, 10, 2.0, progress);
  EXPECT_TRUE(sameImage(*other, *otherBefore));
}

// ---- wave ------------------------------------------------------------------------

struct WaveCase {
  // The phase is in degrees. The amplitude and wave length may be negative.
  int32_t amplitude, waveLength, phase;
  bool reflective;
};

void waveExpected(TVXBitmap& Image, const WaveCase& c) {
  const int32_t w = Image.Width(), h = Image.Height(), p = Image.BitCount() / 8;
  const auto copy = distortCopy(Image);
  const double phase = c.phase * M_PI / 180, xc = (w - 1) / 2.0, yc = (h - 1) / 2.0, hw = w / 2.0, hh = h / 2.0;
  // Stretches distances along the shorter side so that the rings become ellipses with the
  // proportions of the image. For 11 x 8, sy = 5.5 / 4 = 1.375 and sx = 1.
  const double sx = hw < hh ? hh / hw : 1, sy = hw > hh ? hw / hh : 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double dx = (x - xc) * sx, dy = (y - yc) * sy;
      // One full period spans twice the wave length: with 4 the sine repeats every 8 units of
      // scaled distance.
      const double u = std::sqrt(dx * dx + dy * dy) / (2.0 * c.waveLength) * 2 * M_PI + phase;
      double nx, ny;
      if (c.reflective) {
        // Here the wave multiplies the distance from the centre, so where the sine is 0 the source
        // is the centre itself. In the other branch it is added to dx and dy alike, which shifts
        // the source along a diagonal.
        const double m = c.amplitude * std::fabs(std::sin(u));
        nx = m * dx / sx + xc;
        ny = m * dy / sy + yc;
      } else {
        const double m = c.amplitude * std::sin(u);
        nx = (m + dx) / sx + xc;
        ny = (m + dy) / sy + yc;
      }
      // Trunc, then the upper limit, then the lower one.
      const auto limited = [](double v, int32_t max) {
        // The order matters for an image one pixel wide: max is then -1, and only a lower limit
        // applied last brings the index back to 0. The comparison is made in double, before the
        // cast, because wild amplitudes give values beyond int32_t.
        const double t = std::min(std::trunc(v), static_cast<double>(max));
        return t < 0 ? 0 : static_cast<int32_t>(t);
      };
      const int32_t ix = limited(nx, w - 2), iy = limited(ny, h - 2);
      // The fractions come from the unlimited position, so a point outside the image still blends
      // the edge pixels by its own fraction. For -2.25 the fraction -0.25 becomes 0.75.
      double fx = nx - std::trunc(nx), fy = ny - std::trunc(ny);
      if (fx < 0) fx += 1;
      if (fy < 0) fy += 1;
      for (int32_t k = 0; k < p; ++k) {
        const auto at = [&](int32_t X, int32_t Y) -> double {
          // The index stops at w - 2 or h - 2, so a neighbour is missing only when the image is
          // one pixel wide or high. It then counts as 0 and darkens the result.
          return X < w && Y < h ? distortPixel(*copy, X, Y)[k] : 0;
        };
        const double v = (1 - fy) * ((1 - fx) * at(ix, iy) + fx * at(ix + 1, iy)) +
                         fy * ((1 - fx) * at(ix, iy + 1) + fx * at(ix + 1, iy + 1));
        // The four weights are not negative and add up to 1, so the value stays within a byte's
        // range; its fraction is cut, not rounded.
        distortPixel(Image, x, y)[k] = static_cast<uint8_t>(v);
      }
    }
}

// Every accepted format, all bytes of a pixel, and the alpha channel waved
// alike; images a pixel wide or high reach no neighbour beyond them.
TEST(Wave, RipplesEveryAcceptedFormatByTheFormulas) {
  const WaveCase cases[] = {{3, 4, 0, false}, {5, 3, 90, true}, {-4, 7, 45, false}, {2, -5, 30, true}};
  struct Size {
    int32_t w, h;
  };
  for (TVXPixelFormat format : {vx8g, vx24RGB, vxCMYK, vx32RGB}) {
    for (const Size size : {Size{11, 8}, Size{6, 13}, Size{1, 7}, Size{9, 1}}) {
      for (const WaveCase& c : cases) {
        SCOPED_TRACE(std::to_string(format) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + " " +
                     std::to_string(c.amplitude) + "/" + std::to_string(c.waveLength) + "/" +
                     std::to_string(c.phase));
        auto image = distortNoise(size.w, size.h, format, true, 8);
        auto expected = distortCopy(*image);
        waveExpected(*expected, c);
        waveExpected(*expected->AlphaChannel(), c);
        NullProgress progress;
        VXWave(image.get(), c.amplitude, c.waveLength, c.phase, c.reflective, progress);
        EXPECT_TRUE(sameImage(*image, *expected));
      }
    }
  }
}

TEST(Wave, NoWaveAndWildWavesAreSafe) {
  for (const WaveCase& c : {WaveCase{0, 5, 0, false}, WaveCase{5, 0, 0, true}}) {
    auto image = distortNoise(9, 6, vx24RGB, true, 9);
    auto before = distortCopy(*image);
    NullProgress progress;
    VXWave(image.get(), c.amplitude, c.waveLength, c.phase, c.reflective, progress);
    // Compared with the untouched copy, not with waveExpected. For amplitude 0 the formulas would
    // fill the last column from the one before it, as the index stops at w - 2 with a fraction of
    // 0, and for wave length 0 they would divide by zero.
    EXPECT_TRUE(sameImage(*image, *before));
  }
  for (TVXPixelFormat format : {vx1g, vx48RGB, vx16g, vx8p}) {
    auto image = patternImage(9, 6, format, false, 3);
    auto before = patternImage(9, 6, format, false, 3);
    NullProgress progress;
    VXWave(image.get(), 3, 4, 0, false, progress);
    EXPECT_TRUE(sameImage(*image, *before)) << format;
  }
  for (const WaveCase& c : {WaveCase{kDistortMax, kDistortMin, kDistortMax, false},
                            WaveCase{kDistortMin, 1, kDistortMin, true}, WaveCase{kDistortMax, kDistortMax, 0, false}}) {
    auto image = distortNoise(9, 6, vx32RGB, true, 9);
    auto expected = distortCopy(*image);
    waveExpected(*expected, c);
    waveExpected(*expected->AlphaChannel(), c);
    NullProgress progress;
    VXWave(image.get(), c.amplitude, c.waveLength, c.phase, c.reflective, progress);
    EXPECT_TRUE(sameImage(*image, *expected));
  }
}

// Progress after each row from 0, first for the alpha channel, then for
// the image.
TEST(Wave, ProgressRunsOncePerPlane) {
  auto image = distortNoise(5, 4, vx24RGB, true, 10);
  std::vector<int32_t> seen;
  TProgressRec progress;
  progress.fOnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
  VXWave(image.get(), 2, 3, 0, false, progress);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75, 0, 25, 50, 75}));
}

// ---- radial stretch ---------------------------------------------------------------

struct StretchCase {
  // Highest power first: the factors of r cubed, r squared and r, then the constant.
  double red[4], green[4], blue[4];
  const char* name;
};

void stretchExpected(TVXBitmap& Image, TVXBitmap& Source, const StretchCase& c) {
  const int32_t w = Image.Width(), h = Image.Height(), cx = w / 2, cy = h / 2;
  // Makes r = 1 at half the shorter side; on 13 x 10 that is 5 pixels from the centre (6, 5).
  const double unit = w < h ? w / 2.0 : h / 2.0;
  // Ordered like the bytes of a pixel, so that channel 0 is blue.
  const double* coefficients[3] = {c.blue, c.green, c.red};
  for (int ch = 0; ch < 3; ++ch) {
    const double* k = coefficients[ch];
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t dx = x - cx, dy = y - cy;
        const double r = std::sqrt(double(dx) * dx + double(dy) * dy) / unit;
        const double f = ((k[0] * r + k[1]) * r + k[2]) * r + k[3];
        const double ox = std::nearbyint(dx * f) + cx, oy = std::nearbyint(dy * f) + cy;
        // Decided in double before any cast: 1e300 does not fit an int32_t, and NaN fails each
        // comparison and so counts as outside. Pixels whose source lies outside become 0.
        const bool inside = ox >= 0 && ox < w && oy >= 0 && oy < h;
        const auto sx = inside ? static_cast<int32_t>(ox) : 0, sy = inside ? static_cast<int32_t>(oy) : 0;
        distortPixel(Image, x, y)[ch] = inside ? distortPixel(Source, sx, sy)[ch] : 0;
        // There is one alpha value but three mappings; alpha follows the blue one.
        if (ch == 0) Image.SetAlpha(x, y, inside ? Source.GetAlpha(sx, sy) : 0);
      }
  }
}

TEST(RadialStretch, RemapsEachChannelByItsCubic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const StretchCase cases[] = {
      {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, "identity"},
      {{0, 0, 0, 0.5}, {0, 0, 0, 0.5}, {0, 0, 0, 0.5}, "twice as large"},
      {{0.1, -0.2, 0.05, 1}, {0, 0.3, 0, 0.9}, {-0.05, 0, 0.1, 1.1}, "three cubics"},
      {{0, 0, 0, 2.5}, {0, 0, 0, -1}, {0, 0, 0, 0}, "shrunk, turned, collapsed"},
      {{1e300, 0, 0, 1}, {0, 0, 0, nan}, {0, 0, 0, -1e308}, "wild"}};
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = distortNoise(13, 10, vx24RGB, true, 11);
    auto expected = distortCopy(*image);
    stretchExpected(*expected, *image, c);
    std::vector<int32_t> seen;
    VXRadialStretch(image.get(), nullptr, c.red[0], c.red[1], c.red[2], c.red[3], c.green[0], c.green[1], c.green[2],
                    c.green[3], c.blue[0], c.blue[1], c.blue[2], c.blue[3],
                    [&](TObject*, int32_t per) { seen.push_back(per); });
    EXPECT_TRUE(sameImage(*image, *expected));
    // Sent only when it changes: (y / 10 / 3 + pass / 3) x 100, cut.
    std::vector<int32_t> want;
    for (int pass = 0; pass < 3; ++pass)
      for (int y = 0; y < 10; ++y) {
        const auto per = static_cast<int32_t>((y / 10.0 / 3 + pass / 3.0) * 100);
        // The first value, 0, is sent too, hence the check for an empty list. Each row adds about
        // 3.33, and the last one gives 96, so 100 is not reached.
        if (want.empty() || want.back() != per) want.push_back(per);
      }
    EXPECT_EQ(seen, want);
  }
  auto other = distortNoise(6, 6, vx32RGB, false, 12);
  auto before = distortCopy(*other);
  VXRadialStretch(other.get(), nullptr, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, {});
  EXPECT_TRUE(sameImage(*other, *before));
}

// Halving the distance enlarges twice about the centre: the centre pixel's
// neighbours repeat it.
TEST(RadialStretch, HalfDistanceEnlargesAboutTheCentre) {
  auto image = distortNoise(8, 8, vx24RGB, false, 13);
  auto source = distortCopy(*image);
  VXRadialStretch(image.get(), nullptr, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, {});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      // Halves round to the even number, so the source columns for x = 0..7 are 2, 2, 3, 4, 4, 4,
      // 5, 6. Rounding halves away from zero would give other columns.
      const int32_t sx = static_cast<int32_t>(std::nearbyint((x - 4) * 0.5)) + 4;
      const int32_t sy = static_cast<int32_t>(std::nearbyint((y - 4) * 0.5)) + 4;
      EXPECT_EQ(0, std::memcmp(distortPixel(*image, x, y), distortPixel(*source, sx, sy), 3)) << x << "," << y;
    }
}

}  // namespace
}  // namespace varnexa::testing
