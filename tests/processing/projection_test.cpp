// Drawing into quadrilaterals, the 3-D turned rectangle and the reflection.
// The sources are coordinate-coded (blue = 8 x column, green = 8 x row), so
// every drawn destination pixel tells which source pixel it took; that is
// held to a projective map solved here independently (an 8 x 8 linear
// system through the four corners) and to ImageMagick's perspective
// distortion. The blending, fading and 3-D corners are the formulas of the
// routines worked out here per pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/projection.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

constexpr uint8_t kProjectionBackground = 0x11;

std::unique_ptr<TVXBitmap> projectionImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

uint8_t* projectionPixel(TVXBitmap& b, int32_t x, int32_t y) {
  return static_cast<uint8_t*>(b.ScanLine(y)) + static_cast<int64_t>(x) * (b.BitCount() / 8);
}

// Blue 8 x column, green 8 x row, red 77, a fourth byte 200; grey 16 x row
// + column. The alpha channel is 3 x column + 5 x row + 100.
std::unique_ptr<TVXBitmap> projectionCoded(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB,
                                           bool Alpha = true) {
  auto b = projectionImage(Width, Height, Format);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      uint8_t* p = projectionPixel(*b, x, y);
      if (Alpha) b->SetAlpha(x, y, static_cast<uint8_t>(3 * x + 5 * y + 100));
      if (Format == vx8g) {
        p[0] = static_cast<uint8_t>(16 * y + x);
        continue;
      }
      p[0] = static_cast<uint8_t>(8 * x);
      p[1] = static_cast<uint8_t>(8 * y);
      p[2] = 77;
      if (Format == vx32RGB) p[3] = 200;
    }
  return b;
}

std::unique_ptr<TVXBitmap> projectionCanvas(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = projectionImage(Width, Height, Format);
  for (int32_t y = 0; y < Height; ++y)
    std::fill_n(static_cast<uint8_t*>(b->ScanLine(y)), b->RowLen(), kProjectionBackground);
  return b;
}

bool projectionUntouched(TVXBitmap& b, int32_t x, int32_t y) {
  const uint8_t* p = projectionPixel(b, x, y);
  return p[0] == kProjectionBackground && p[1] == kProjectionBackground && p[2] == kProjectionBackground;
}

// The map of the destination plane onto the source plane that sends the
// corners to the source's corners (0, 0), (W, 0), (W, H), (0, H), solved
// as u = (p0 x + p1 y + p2) / (p6 x + p7 y + 1), v = (p3 x + p4 y + p5) / (...).
struct ProjectionHomography {
  std::array<double, 8> p{};
  bool solve(const std::array<double, 8>& Corners, double W, double H) {
    const double su[4] = {0, W, W, 0}, sv[4] = {0, 0, H, H};
    double m[8][9] = {};
    for (int i = 0; i < 4; ++i) {
      const double x = Corners[2 * i], y = Corners[2 * i + 1];
      double* r1 = m[2 * i];
      double* r2 = m[2 * i + 1];
      r1[0] = x, r1[1] = y, r1[2] = 1, r1[6] = -x * su[i], r1[7] = -y * su[i], r1[8] = su[i];
      r2[3] = x, r2[4] = y, r2[5] = 1, r2[6] = -x * sv[i], r2[7] = -y * sv[i], r2[8] = sv[i];
    }
    for (int c = 0; c < 8; ++c) {
      int best = c;
      for (int r = c + 1; r < 8; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[best][c])) best = r;
      if (std::fabs(m[best][c]) < 1e-12) return false;
      std::swap(m[c], m[best]);
      for (int r = 0; r < 8; ++r) {
        if (r == c) continue;
        const double f = m[r][c] / m[c][c];
        for (int k = c; k < 9; ++k) m[r][k] -= f * m[c][k];
      }
    }
    for (int c = 0; c < 8; ++c) p[static_cast<size_t>(c)] = m[c][8] / m[c][c];
    return true;
  }
  void map(double x, double y, double& u, double& v) const {
    const double w = p[6] * x + p[7] * y + 1;
    u = (p[0] * x + p[1] * y + p[2]) / w;
    v = (p[3] * x + p[4] * y + p[5]) / w;
  }
};

struct ProjectionQuad {
  int32_t c[8];
  const char* name;
};

void projectionDraw(TVXBitmap* Source, TVXBitmap* Dest, const int32_t (&c)[8], int32_t AlphaMin = -1,
              int32_t AlphaMax = -1, bool Merge = false, int32_t Opacity = 255) {
  VXDrawToQuadrilateral(Source, Dest, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], AlphaMin, AlphaMax, Merge,
                        Opacity);
}

// A quadrilateral equal to the source's rectangle reproduces it, for every
// pairing of formats the drawing takes; the others leave the destination
// as it was. The alpha goes along unless merging.
TEST(DrawToQuadrilateral, SourceRectangleReproducesTheSourceInEveryFormat) {
  struct Case {
    TVXPixelFormat src, dst;
    int32_t bytes;  // bytes copied per pixel, 0: refused
  };
  const Case cases[] = {{vx24RGB, vx24RGB, 3}, {vx32RGB, vx32RGB, 4}, {vx24RGB, vx32RGB, 3}, {vx32RGB, vx24RGB, 3},
                        {vx8g, vx8g, 1},       {vx8g, vx24RGB, 0},    {vx24RGB, vx8g, 0},    {vx1g, vx24RGB, 0},
                        {vx24RGB, vx1g, 0},    {vxCMYK, vxCMYK, 0},   {vx48RGB, vx24RGB, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + " into " + std::to_string(c.dst));
    auto source = c.src == vx24RGB || c.src == vx32RGB || c.src == vx8g ? projectionCoded(12, 6, c.src)
                                                                          : patternImage(12, 6, c.src, true, 3);
    auto dest = patternImage(16, 9, c.dst, false, 7);
    auto before = patternImage(16, 9, c.dst, false, 7);
    VXDrawToQuadrilateral(source.get(), dest.get(), 0, 0, 12, 0, 12, 6, 0, 6, -1, -1, false, 255);
    if (c.bytes == 0) {
      dest->RemoveAlphaChannel(false, clWhite);
      EXPECT_TRUE(sameImage(*dest, *before));
      continue;
    }
    const int32_t dstBytes = dest->BitCount() / 8;
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const uint8_t* d = projectionPixel(*dest, x, y);
        const uint8_t* was = projectionPixel(*before, x, y);
        const bool inside = x < 12 && y < 6;
        const uint8_t* s = inside ? projectionPixel(*source, x, y) : nullptr;
        for (int32_t k = 0; k < dstBytes; ++k)
          ASSERT_EQ(d[k], k < c.bytes && inside ? s[k] : was[k]) << x << "," << y << " byte " << k;
        ASSERT_EQ(dest->GetAlpha(x, y), inside ? source->GetAlpha(x, y) : 255) << x << "," << y;
      }
    EXPECT_FALSE(dest->AlphaChannel()->Full());
  }
}

// Every destination pixel takes the source pixel nearest to where the
// independently solved map sends it; pixels whose position is within a
// hair of a pixel border may go either way.
TEST(DrawToQuadrilateral, PixelsComeFromTheProjectiveMap) {
  const ProjectionQuad quads[] = {{{3, 2, 27, 5, 22, 20, 1, 17}, "trapezoid"},
                                  {{4, 1, 20, 3, 24, 15, 8, 13}, "parallelogram"},
                                  {{20, 2, 2, 2, 2, 14, 20, 14}, "mirrored"},
                                  {{-10, -6, 40, 0, 30, 30, -4, 20}, "beyond the edges"}};
  constexpr int32_t kSW = 16, kSH = 12;
  auto source = projectionCoded(kSW, kSH);
  for (const ProjectionQuad& q : quads) {
    SCOPED_TRACE(q.name);
    auto dest = projectionCanvas(32, 24);
    projectionDraw(source.get(), dest.get(), q.c);
    ProjectionHomography h;
    ASSERT_TRUE(h.solve({double(q.c[0]), double(q.c[1]), double(q.c[2]), double(q.c[3]), double(q.c[4]),
                         double(q.c[5]), double(q.c[6]), double(q.c[7])},
                        kSW, kSH));
    int32_t drawn = 0;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        double u = 0, v = 0;
        h.map(x, y, u, v);
        u += 0.5;
        v += 0.5;
        const auto nearBorder = [](double t, int32_t size) {
          return std::fabs(t - std::round(t)) < 1e-6 || std::fabs(t) < 1e-6 || std::fabs(t - size) < 1e-6;
        };
        if (nearBorder(u, kSW) || nearBorder(v, kSH)) continue;
        const bool inside = u >= 0 && u < kSW && v >= 0 && v < kSH;
        ASSERT_EQ(!projectionUntouched(*dest, x, y), inside) << x << "," << y;
        if (!inside) continue;
        ++drawn;
        const uint8_t* p = projectionPixel(*dest, x, y);
        EXPECT_EQ(p[0], 8 * static_cast<int32_t>(u)) << x << "," << y;
        EXPECT_EQ(p[1], 8 * static_cast<int32_t>(v)) << x << "," << y;
      }
    EXPECT_GT(drawn, 100);
  }
}

// ImageMagick's perspective distortion with point sampling gives the same
// picture up to the half-pixel conventions: it samples the centres of the
// destination pixels and takes the source pixel the point falls in, the
// routine samples the pixel corners and takes the nearest source pixel
// centre. Where both drew, the source pixels differ by at most one.
TEST(DrawToQuadrilateral, AgreesWithImageMagicksPerspectiveDistortion) {
  constexpr int32_t kSW = 16, kSH = 12;
  const int32_t c[8] = {3, 2, 27, 5, 22, 20, 1, 17};
  auto source = projectionCoded(kSW, kSH, vx24RGB, false);
  TempFolder folder;
  std::string ppm = "P6\n16 12\n255\n";
  for (int32_t y = 0; y < kSH; ++y)
    for (int32_t x = 0; x < kSW; ++x) {
      const uint8_t* p = projectionPixel(*source, x, y);
      ppm += static_cast<char>(p[2]);
      ppm += static_cast<char>(p[1]);
      ppm += static_cast<char>(p[0]);
    }
  const std::string in = folder.write("coded.ppm", ppm);
  const std::string out = folder.path("distorted.png");
  std::string points;
  const int32_t corners[8] = {0, 0, kSW, 0, kSW, kSH, 0, kSH};
  for (int i = 0; i < 4; ++i)
    points += std::to_string(corners[2 * i]) + "," + std::to_string(corners[2 * i + 1]) + " " +
              std::to_string(c[2 * i]) + "," + std::to_string(c[2 * i + 1]) + " ";
  ASSERT_TRUE(runImageMagick({in, "-alpha", "set", "-virtual-pixel", "transparent", "-filter", "point",
                              "-interpolate", "nearest", "-define", "distort:viewport=32x24+0+0", "-distort",
                              "Perspective", points, out}));
  const ReferenceImage reference = decodeWithImageMagick(out);
  ASSERT_EQ(reference.Width, 32);
  ASSERT_EQ(reference.Height, 24);
  auto dest = projectionCanvas(32, 24);
  projectionDraw(source.get(), dest.get(), c);
  int32_t both = 0, onlyOne = 0;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      const bool ours = !projectionUntouched(*dest, x, y);
      const uint8_t* theirs = reference.at(x, y);
      const bool magick = theirs[3] == 255;
      if (ours != magick) {
        ++onlyOne;
        continue;
      }
      if (!ours) continue;
      ++both;
      const uint8_t* p = projectionPixel(*dest, x, y);
      EXPECT_LE(std::abs(p[0] / 8 - theirs[2] / 8), 1) << x << "," << y;
      EXPECT_LE(std::abs(p[1] / 8 - theirs[1] / 8), 1) << x << "," << y;
    }
  EXPECT_GT(both, 200);
  // Only pixels along the outline may be drawn by one and not the other.
  EXPECT_LT(onlyOne, both / 5);
}

// With the mapping known from a coded drawing, the blends and fades of a
// second drawing are the routine's integer formulas.
TEST(DrawToQuadrilateral, BlendAndFadeFollowTheFormulas) {
  constexpr int32_t kSW = 10, kSH = 12;
  const int32_t downward[8] = {0, 0, 10, 0, 10, 12, 0, 12};
  const int32_t upward[8] = {0, 12, 10, 12, 10, 0, 0, 0};  // source upside down, y0 > y3
  struct Case {
    const int32_t* corners;
    int32_t alphaMin, alphaMax, opacity;
    bool merge;
  };
  const Case cases[] = {{downward, -1, -1, 255, true},  {downward, -1, -1, 90, true},   {downward, -1, 200, 255, true},
                        {downward, 40, 180, 255, true}, {upward, 0, 255, 255, true},    {upward, 60, 60, 255, true},
                        {downward, -1, -1, 120, false}, {downward, 30, 220, 255, false}, {upward, 0, 255, 200, false},
                        {upward, -5, 300, 255, false},  {downward, 20, 400, 255, true}};
  std::mt19937 random(5);
  auto source = projectionImage(kSW, kSH, vx24RGB);
  for (int32_t y = 0; y < kSH; ++y)
    for (int32_t x = 0; x < kSW; ++x) {
      uint8_t* p = projectionPixel(*source, x, y);
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(random());
      source->SetAlpha(x, y, static_cast<uint8_t>(random()));
    }
  auto coded = projectionCoded(kSW, kSH);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alphaMin) + ".." + std::to_string(c.alphaMax) + " opacity " +
                 std::to_string(c.opacity) + (c.merge ? " merged" : "") + (c.corners == upward ? " upward" : ""));
    const int32_t(&q)[8] = *reinterpret_cast<const int32_t(*)[8]>(c.corners);
    auto map = projectionCanvas(11, 13);
    projectionDraw(coded.get(), map.get(), q);
    auto dest = projectionImage(11, 13, vx24RGB);
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        uint8_t* p = projectionPixel(*dest, x, y);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(37 * x + 11 * y + 70 * k);
        dest->SetAlpha(x, y, 77);
      }
    auto before = projectionImage(11, 13, vx24RGB);
    before->AssignEx(dest.get(), false);
    projectionDraw(source.get(), dest.get(), q, c.alphaMin, c.alphaMax, c.merge, c.opacity);
    const bool gradient = c.alphaMin >= 0 && c.alphaMax >= 0;
    const bool fadeDown = q[1] < q[7];
    const auto limit = [&](int32_t a) {
      a = a < c.alphaMin ? c.alphaMin : (a > c.alphaMax ? c.alphaMax : a);
      return std::clamp(a, 0, 255);
    };
    int32_t drawn = 0;
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const uint8_t* d = projectionPixel(*dest, x, y);
        const uint8_t* was = projectionPixel(*before, x, y);
        if (projectionUntouched(*map, x, y)) {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(d[k], was[k]) << x << "," << y;
          ASSERT_EQ(dest->GetAlpha(x, y), 77);
          continue;
        }
        ++drawn;
        const uint8_t* m = projectionPixel(*map, x, y);
        const int32_t su = m[0] / 8, sv = m[1] / 8;
        const uint8_t* s = projectionPixel(*source, su, sv);
        const int32_t sa = source->GetAlpha(su, sv);
        if (c.merge) {
          int32_t a = std::min(sa, c.opacity);
          if (gradient) {
            const int32_t ramp = sv * 255 / kSH;
            a = limit(std::min({fadeDown ? 255 - ramp : ramp, a, c.opacity}));
          }
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(d[k], was[k] + static_cast<int32_t>(std::floor((s[k] - was[k]) * a / 256.0)))
                << x << "," << y << " channel " << k;
          ASSERT_EQ(dest->GetAlpha(x, y), 77);
        } else {
          for (int k = 0; k < 3; ++k) ASSERT_EQ(d[k], s[k]) << x << "," << y;
          int32_t t = std::min(sa, c.opacity);
          if (gradient) {
            t = fadeDown ? static_cast<int32_t>((1 - static_cast<double>(sv) / kSH) * sa)
                         : static_cast<int32_t>(static_cast<double>(sa) * sv / kSH);
            t = limit(std::min({t, sa, c.opacity}));
          }
          ASSERT_EQ(dest->GetAlpha(x, y), t) << x << "," << y;
        }
      }
    EXPECT_EQ(drawn, kSW * kSH);
  }
}

// Degenerate, crossing, collinear and far-away corners: nothing drawn where
// the map is undefined, and whatever is drawn is a source pixel inside the
// destination (the sanitizers watch the writes), quickly.
TEST(DrawToQuadrilateral, DegenerateAndFarCornersAreSafe) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    ProjectionQuad quad;
    bool drawsNothing;
    int32_t opacity = 255;
  };
  const Case cases[] = {
      {{{5, 0, 5, 3, 20, 10, 0, 10}, "x0 = x1"}, true},
      {{{0, 4, 20, 0, 20, 4, 0, 10}, "y0 = y2"}, true},
      {{{0, 0, 10, 5, 20, 10, 30, 15}, "all on one line"}, true},
      {{{0, 0, 10, 0, 10, 0, 0, 0}, "flat"}, true},
      {{{-30, -30, -5, -30, -5, -5, -30, -5}, "above and left of the image"}, true},
      {{{40, 30, 60, 30, 60, 50, 40, 50}, "below and right of the image"}, true},
      {{{0, 0, 20, 0, 20, 12, 0, 12}, "opacity 0"}, true, 0},
      {{{0, 0, 20, 0, 20, 12, 0, 12}, "negative opacity"}, true, -4},
      {{{0, 0, 20, 20, 20, 0, 0, 20}, "crossing"}, false},
      {{{0, 0, 20, 12, 0, 12, 20, 0}, "crossing diagonals"}, false},
      {{{-2000000000, -2000000000, 2000000000, -2000000000, 2000000000, 2000000000, -2000000000, 2000000000},
        "far around the image"},
       false},
      {{{kMin, kMin, kMax, kMin, kMax, kMax, kMin, kMax}, "the integer limits"}, false},
      {{{kMax, kMax, kMax - 1, kMax, kMin, kMin, 3, kMin}, "wild"}, false},
      {{{0, 0, 1, 0, 1, 1, 0, 1}, "one pixel"}, false},
  };
  constexpr int32_t kSW = 8, kSH = 6;
  auto source = projectionCoded(kSW, kSH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quad.name);
    auto dest = projectionCanvas(32, 24);
    const auto start = std::chrono::steady_clock::now();
    projectionDraw(source.get(), dest.get(), c.quad.c, -1, -1, false, c.opacity);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) {
        if (projectionUntouched(*dest, x, y)) continue;
        ASSERT_FALSE(c.drawsNothing) << x << "," << y;
        const uint8_t* p = projectionPixel(*dest, x, y);
        ASSERT_TRUE(p[0] % 8 == 0 && p[0] / 8 < kSW && p[1] % 8 == 0 && p[1] / 8 < kSH && p[2] == 77)
            << x << "," << y;
      }
  }
  // Missing and empty bitmaps.
  auto dest = projectionCanvas(4, 4);
  TVXBitmap empty;
  const int32_t whole[8] = {0, 0, 4, 0, 4, 4, 0, 4};
  projectionDraw(nullptr, dest.get(), whole);
  projectionDraw(source.get(), nullptr, whole);
  projectionDraw(&empty, dest.get(), whole);
  projectionDraw(source.get(), &empty, whole);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(projectionUntouched(*dest, x, y));
}

// A bitmap drawn into itself reads its pixels as they were before.
TEST(DrawToQuadrilateral, IntoItselfReadsTheOriginal) {
  auto image = projectionCoded(8, 8);
  const int32_t flipped[8] = {8, 0, 0, 0, 0, 8, 8, 8};
  projectionDraw(image.get(), image.get(), flipped);
  auto original = projectionCoded(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 1; x < 8; ++x) {
      // Column x shows the source column the mirror sends there.
      const uint8_t* p = projectionPixel(*image, x, y);
      const uint8_t* s = projectionPixel(*original, 8 - x, y);
      EXPECT_EQ(p[0], s[0]) << x << "," << y;
    }
}

// The corners of the turned rectangle, worked out here step by step.
void projectionCorners(int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t tx, int32_t ty, double depth, double rx,
                       double ry, int32_t (&out)[8]) {
  const double px0 = w / 2.0 - tx, py0 = h / 2.0 - ty;
  const double xs[4] = {0, double(w), double(w), 0}, ys[4] = {0, 0, double(h), double(h)};
  const double ay = ry * 0.017453292519943295, ax = rx * 0.017453292519943295;
  for (int i = 0; i < 4; ++i) {
    const double x = xs[i] - px0, y = ys[i] - py0;
    const double x1 = std::cos(ay) * x, z1 = -std::sin(ay) * x;
    const double y2 = std::cos(ax) * y - std::sin(ax) * z1, z2 = std::sin(ax) * y + std::cos(ax) * z1;
    out[2 * i] = static_cast<int32_t>(cx + x1 * depth / (z2 + depth) - tx);
    out[2 * i + 1] = static_cast<int32_t>(cy + y2 * depth / (z2 + depth) - ty);
  }
}

TEST(DrawRotated3D, CornersOfTheTurnedRectangle) {
  struct Case {
    int32_t tx, ty;
    double depth, rx, ry;
  };
  // Unturned, the rectangle sits centred on the centre whatever the
  // translation.
  for (const Case& c : {Case{0, 0, 500, 0, 0}, Case{13, -7, 500, 0, 0}, Case{-40, 25, 80, 0, 0}}) {
    TVXQuadCoords q;
    VXDrawRotated3D(nullptr, nullptr, 50, 30, 40, 20, c.tx, c.ty, c.depth, 0, 0, -1, -1, q, 0, false, 255);
    EXPECT_EQ(q, (TVXQuadCoords{30, 20, 70, 20, 70, 40, 30, 40})) << c.tx << "," << c.ty;
  }
  for (const Case& c : {Case{0, 0, 300, -20, 30}, Case{5, 9, 150, 45, 0}, Case{-12, 3, 400, 10, -60},
                        Case{0, 0, 1000, 180, 0}}) {
    TVXQuadCoords q;
    VXDrawRotated3D(nullptr, nullptr, 64, 48, 60, 40, c.tx, c.ty, c.depth, c.rx, c.ry, -1, -1, q, 0, false, 255);
    int32_t want[8];
    projectionCorners(64, 48, 60, 40, c.tx, c.ty, c.depth, c.rx, c.ry, want);
    EXPECT_EQ(q, (TVXQuadCoords{want[0], want[1], want[2], want[3], want[4], want[5], want[6], want[7]}))
        << c.rx << "," << c.ry;
  }
}

// A plane turned to or behind the eye, a depth of 0 or not a number: the
// corners collapse onto the centre and nothing is drawn. Huge sizes stay
// within the corner limit.
TEST(DrawRotated3D, PlaneBehindTheViewerDrawsNothing) {
  struct Case {
    double depth, rx, ry;
    int32_t w, h;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{10, 90, 0, 40, 100}, Case{10, 0, 80, 100, 40}, Case{0, 0, 0, 40, 20},
                        Case{-50, 0, 0, 40, 20}, Case{nan, 0, 0, 40, 20}, Case{inf, 0, 0, 40, 20},
                        Case{300, nan, 0, 40, 20}}) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(c.rx) + " " + std::to_string(c.ry));
    auto source = projectionCoded(8, 6);
    auto dest = projectionCanvas(32, 24);
    TVXQuadCoords q{1, 2, 3, 4, 5, 6, 7, 8};
    VXDrawRotated3D(source.get(), dest.get(), 16, 12, c.w, c.h, 0, 0, c.depth, c.rx, c.ry, 0, 255, q, 2, false, 255);
    EXPECT_EQ(q, (TVXQuadCoords{16, 12, 16, 12, 16, 12, 16, 12}));
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 32; ++x) ASSERT_TRUE(projectionUntouched(*dest, x, y)) << x << "," << y;
  }
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  auto source = projectionCoded(8, 6);
  auto dest = projectionCanvas(32, 24);
  TVXQuadCoords q;
  VXDrawRotated3D(source.get(), dest.get(), 16, 12, kMax, kMax, kMax, -kMax, 1, 89.99, 0.01, 0, 255, q, 2, true, 255);
  for (int32_t v : {q.x0, q.y0, q.x1, q.y1, q.x2, q.y2, q.x3, q.y3}) EXPECT_LE(std::abs(v), 1 << 28);
}

// Mode 1 draws into the quadrilateral given and, below it, the source
// upside down, its alpha fading in towards the image.
TEST(DrawRotated3D, DrawsTheGivenQuadrilateralAndItsReflection) {
  constexpr int32_t kSW = 8, kSH = 6;
  auto source = projectionCoded(kSW, kSH, vx24RGB, false);
  auto dest = projectionCanvas(20, 20);
  TVXQuadCoords q{2, 1, 10, 1, 10, 7, 2, 7};
  VXDrawRotated3D(source.get(), dest.get(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 200, q, 1, false, 255);
  EXPECT_EQ(q, (TVXQuadCoords{2, 1, 10, 1, 10, 7, 2, 7}));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const uint8_t* p = projectionPixel(*dest, x, y);
      if (x >= 2 && x < 10 && y >= 1 && y < 7) {
        EXPECT_EQ(p[0], 8 * (x - 2)) << x << "," << y;
        EXPECT_EQ(p[1], 8 * (y - 1)) << x << "," << y;
        EXPECT_EQ(dest->GetAlpha(x, y), 255);
      } else if (x >= 2 && x < 10 && y >= 8 && y < 14) {
        // Row 8 + k shows source row 5 - k, more opaque next to the image
        // (row 7 of the second quadrilateral maps just past the source).
        const int32_t sv = 13 - y;
        EXPECT_EQ(p[1], 8 * sv) << x << "," << y;
        EXPECT_EQ(dest->GetAlpha(x, y), std::clamp(255 * sv / kSH, 10, 200)) << x << "," << y;
      } else {
        EXPECT_TRUE(projectionUntouched(*dest, x, y)) << x << "," << y;
      }
    }
}

// The lower half mirrors the upper one in every pixel format, its alpha
// the fade worked out here; wild percentages and limits stay bytes.
TEST(Reflection, MirrorsAndFadesEveryFormat) {
  struct Case {
    int32_t minAlpha, maxAlpha, percentage;
  };
  const Case cases[] = {{0, 255, 50},  {0, 255, 0},   {0, 255, 100},  {20, 200, 70},  {0, 255, 150},
                        {-9, 300, -50}, {0, 255, std::numeric_limits<int32_t>::min()},
                        {0, 255, std::numeric_limits<int32_t>::max()}, {300, 400, 50}};
  for (TVXPixelFormat format : {vx24RGB, vx32RGB, vx8g, vx1g, vx48RGB, vxCMYK}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(c.minAlpha) + ".." + std::to_string(c.maxAlpha) +
                   " " + std::to_string(c.percentage));
      constexpr int32_t kW = 7, kH = 5;
      auto image = patternImage(kW, kH, format, true, 11);
      auto original = patternImage(kW, kH, format, true, 11);
      std::vector<int32_t> progress;
      VXReflection(image.get(), c.minAlpha, c.maxAlpha, c.percentage,
                   [&](TObject*, int32_t per) { progress.push_back(per); }, nullptr);
      ASSERT_EQ(image->Width(), kW);
      ASSERT_EQ(image->Height(), 2 * kH);
      const auto used = static_cast<size_t>((int64_t{kW} * image->BitCount() + 7) / 8);
      for (int32_t y = 0; y < kH; ++y) {
        const auto* top = static_cast<const uint8_t*>(image->ScanLine(y));
        ASSERT_EQ(0, std::memcmp(top, original->ScanLine(y), used)) << y;
        const auto* mirror = static_cast<const uint8_t*>(image->ScanLine(2 * kH - 1 - y));
        ASSERT_EQ(0, std::memcmp(mirror, original->ScanLine(y), used)) << y;
        const double f = static_cast<double>(y) / kH - (100 - static_cast<double>(c.percentage)) / 100;
        for (int32_t x = 0; x < kW; ++x) {
          const int32_t s = original->GetAlpha(x, y);
          ASSERT_EQ(image->GetAlpha(x, y), s);
          const double faded = s * f;
          const double t = std::min<double>(s, std::trunc(faded));
          const double want = std::clamp(std::max<double>(c.minAlpha, std::min<double>(c.maxAlpha, t)), 0.0, 255.0);
          ASSERT_EQ(image->GetAlpha(x, 2 * kH - 1 - y), static_cast<int32_t>(want)) << x << "," << y;
        }
      }
      EXPECT_EQ(progress, (std::vector<int32_t>{0, 20, 40, 60, 80}));
      EXPECT_FALSE(image->AlphaChannel()->Full());
    }
  }
  // Percentage 0 with minAlpha 0: a transparent mirror; no bitmap, no work.
  auto image = projectionCoded(4, 3, vx24RGB, false);
  VXReflection(image.get(), 0, 255, 0, {}, nullptr);
  for (int32_t y = 3; y < 6; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image->GetAlpha(x, y), 0);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image->GetAlpha(x, 0), 255);
  VXReflection(nullptr, 0, 255, 50, {}, nullptr);
  TVXBitmap empty;
  VXReflection(&empty, 0, 255, 50, {}, nullptr);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace varnexa::testing
