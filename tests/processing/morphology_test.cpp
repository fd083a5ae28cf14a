// The order-statistic and morphological filters: every core held to a
// direct, pixel-by-pixel computation of its rule on small pictures (ties,
// borders, rectangles), maximum and minimum to ImageMagick's dilation and
// erosion and the median to its median statistic where the rules agree, and
// the clean-ups of black-and-white images on the cases they exist for.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "processing/morphology.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// ---- pictures ---------------------------------------------------------------------------------

std::unique_ptr<TVXBitmap> morphImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  // The picture lives in memory and starts with every byte zero. morphBits depends on that,
  // because it only sets bits and never clears any. A failed allocation is recorded with
  // EXPECT_TRUE, as ASSERT macros cannot be used in a function that returns a value.
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  b->Fill(0);
  return b;
}

// Colours drawn from a palette in which three colours share a grey level
// (100 with the default weights) and one dark red has grey level 0, so ties
// decide which pixel wins.
std::unique_ptr<TVXBitmap> morphTiedColours(int32_t Width, int32_t Height, uint32_t Seed) {
  // TRGB lists blue, green, red, so {0, 0, 1} is the dark red of level 0 and {79, 100, 108} has
  // red 108. The draw below takes rng() % 8, so the divisor has to follow the number of entries if
  // the palette changes.
  static const TRGB palette[] = {{100, 100, 100}, {79, 100, 108}, {121, 100, 92}, {0, 0, 0},
                                 {0, 0, 1},       {255, 255, 255}, {70, 60, 50},  {10, 200, 30}};
  auto b = morphImage(Width, Height, vx24RGB);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, palette[rng() % 8]);
  return b;
}

// Random channel bytes taken from Levels evenly spaced values. The step is the whole-number
// quotient 255 / (Levels - 1): 4 levels give 0, 85, 170 and 255, and 256 levels give every byte.
// Levels must be at least 2, as 1 would divide by zero. Few levels produce many equal pixels,
// which is how the median test gets its ties.
std::unique_ptr<TVXBitmap> morphRandomRGB(int32_t Width, int32_t Height, uint32_t Seed, int32_t Levels = 256) {
  auto b = morphImage(Width, Height, vx24RGB);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    // Fills the 3 x Width channel bytes directly. The channel order does not matter here, because
    // each byte is drawn independently, and any padding at the row's end stays zero.
    for (int32_t i = 0; i < Width * 3; ++i) row[i] = uint8_t(rng() % Levels * (255 / (Levels - 1)));
  }
  return b;
}

std::unique_ptr<TVXBitmap> morphRandomGrey(int32_t Width, int32_t Height, uint32_t Seed) {
  auto b = morphImage(Width, Height, vx24RGB);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // One draw per pixel, cut to its low byte and used for all three channels, so any single
      // channel stands for the pixel when it is written to a PGM file.
      const auto v = uint8_t(rng());
      b->SetPixels_vx24RGB(x, y, TRGB{v, v, v});
    }
  return b;
}

// A one-bit picture from rows of '#' (set) and '.' (clear).
std::unique_ptr<TVXBitmap> morphBits(const std::vector<std::string>& Rows) {
  // The first string sets the width, so Rows must not be empty and no later string may be longer
  // than the first. Shorter ones leave their remaining pixels clear.
  auto b = morphImage(int32_t(Rows[0].size()), int32_t(Rows.size()), vx1g);
  for (size_t y = 0; y < Rows.size(); ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(int32_t(y)));
    // The leftmost pixel is the highest bit of its byte: x = 10 falls in byte 1 under the mask
    // 0x80 >> 2 = 0x20. morphBit reads with the same rule, so the two must change together.
    for (size_t x = 0; x < Rows[y].size(); ++x)
      if (Rows[y][x] == '#') row[x / 8] = uint8_t(row[x / 8] | (0x80u >> (x % 8)));
  }
  return b;
}

bool morphBit(TVXBitmap& B, int32_t x, int32_t y) {
  return (static_cast<const uint8_t*>(B.ScanLine(y))[x / 8] & (0x80u >> (x % 8))) != 0;
}

// Turns a one-bit picture back into the strings morphBits takes, so expectations can be drawn as
// pictures and a failure prints as one. Only real pixels are read; unused bits in the last byte of
// a row do not take part in a comparison.
std::vector<std::string> morphRows(TVXBitmap& B) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < B.Height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < B.Width(); ++x) r += morphBit(B, x, y) ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

std::vector<uint8_t> morphBytes(TVXBitmap& B) {
  std::vector<uint8_t> v;
  // Only the bytes that hold pixels are gathered, so padding at the end of a scan line cannot make
  // two equal pictures differ. A one-bit row is rounded up to whole bytes, 10 pixels taking 2,
  // which means its spare bits are included; random one-bit pictures are therefore compared
  // through morphRows instead.
  const int32_t bytes = B.PixelFormat() == vx1g ? (B.Width() + 7) / 8 : B.Width() * B.GetBitCount() / 8;
  for (int32_t y = 0; y < B.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
    v.insert(v.end(), row, row + bytes);
  }
  return v;
}

TRGB px(TVXBitmap& B, int32_t x, int32_t y) { return B.GetPixels(x, y); }
bool sameColour(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// ---- maximum and minimum by the rule ----------------------------------------------------------

// One pass as the rule reads: scan the window row by row with clamped
// coordinates, keep the first strictly better grey level, starting from
// black (white) at the centre.
void minMaxByRule(TVXBitmap& B, int32_t N, bool IsMax, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const GrayWeights weights = GrayWeights::Current();
  // The rectangle is copied before anything is written. Results go straight back into B, so
  // reading B during the scan would let pixels already replaced feed the windows of their
  // neighbours.
  std::vector<TRGB> src;
  std::vector<bool> bits;
  const bool oneBit = B.PixelFormat() == vx1g;
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) {
      if (oneBit)
        bits.push_back(morphBit(B, x, y));
      else
        src.push_back(px(B, x, y));
    }
  const int32_t w = x2 - x1;
  auto level = [&](int32_t x, int32_t y) {
    // Indices count from the rectangle's corner, not the picture's: with x1 = 3, y1 = 2 and w =
    // 11, pixel (4, 3) is entry 1 * 11 + 1 = 12.
    const size_t i = size_t((y - y1) * w + (x - x1));
    return oneBit ? (bits[i] ? 255 : 0) : weights.Byte(src[i]);
  };
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) {
      // The start is the extreme that nothing can be strictly worse than, tied to the centre's
      // position. A maximum over a window holding only level 0 thus finds no better pixel and
      // keeps the centre's own colour, not the first colour in the window.
      int32_t best = IsMax ? 0 : 255, bx = x, by = y;
      for (int32_t wy = y - N; wy <= y + N; ++wy)
        for (int32_t wx = x - N; wx <= x + N; ++wx) {
          // Coordinates are held inside the rectangle, not the picture, so pixels outside it have
          // no influence. Repeating an edge pixel changes nothing, as an equal level is never
          // strictly better; the effect is a window cut at the rectangle's edge, even for N = 40
          // on a picture 17 wide.
          const int32_t cx = std::clamp(wx, x1, x2 - 1), cy = std::clamp(wy, y1, y2 - 1);
          const int32_t l = level(cx, cy);
          if (IsMax ? l > best : l < best) {
            best = l;
            bx = cx;
            by = cy;
          }
        }
      const size_t i = size_t((by - y1) * w + (bx - x1));
      if (oneBit) {
        auto* row = static_cast<uint8_t*>(B.ScanLine(y));
        const auto mask = uint8_t(0x80u >> (x % 8));
        row[x / 8] = bits[i] ? uint8_t(row[x / 8] | mask) : uint8_t(row[x / 8] & ~mask);
      } else {
        B.SetPixels_vx24RGB(x, y, src[i]);
      }
    }
}

// Operation 0 is a maximum, 1 a minimum, 2 a minimum followed by a maximum (opening) and 3 a
// maximum followed by a minimum (closing). The order of the three tests matters: each pass takes a
// fresh copy of B, so the second works on the result of the first.
void minMaxOperationByRule(TVXBitmap& B, int32_t N, int32_t Op, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The far corner is cut to the picture, so 99, 99 in the cases means "to the end". The near
  // corner is taken as given and must not be negative.
  x2 = std::min(x2, B.Width());
  y2 = std::min(y2, B.Height());
  if (Op == 0 || Op == 3) minMaxByRule(B, N, true, x1, y1, x2, y2);
  if (Op == 1 || Op == 2 || Op == 3) minMaxByRule(B, N, false, x1, y1, x2, y2);
  if (Op == 2) minMaxByRule(B, N, true, x1, y1, x2, y2);
}

TEST(MinMaxFilter, EveryOperationFollowsTheRuleWithTiesAndRectangles) {
  struct Case {
    int32_t n, op, x1, y1, x2, y2;
  };
  const Case cases[] = {{1, 0, 0, 0, 99, 99}, {1, 1, 0, 0, 99, 99}, {2, 2, 0, 0, 99, 99}, {2, 3, 0, 0, 99, 99},
                        {3, 0, 3, 2, 14, 9},  {1, 1, 5, 4, 6, 5},   {4, 3, 2, 1, 13, 11}, {40, 0, 1, 1, 9, 8},
                        {2, 1, 0, 3, 17, 4}};
  for (TVXPixelFormat format : {vx24RGB, vx1g}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "format " << int(format) << " N " << c.n << " op " << c.op << " rect "
                                        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
      // The seed depends on the window and the operation, so cases see different pictures while
      // each run of the test repeats the same ones.
      auto image = morphTiedColours(17, 12, uint32_t(c.n * 7 + c.op));
      if (format == vx1g) {
        // A row of 17 one-bit pixels takes 3 bytes, all of them filled at random, including the 7
        // bits past the last pixel. That is why the results below are compared with morphRows and
        // not byte by byte.
        auto bits = morphImage(17, 12, vx1g);
        std::mt19937 rng(uint32_t(c.op + 3 * c.n));
        for (int32_t y = 0; y < 12; ++y)
          for (int32_t i = 0; i < 3; ++i) static_cast<uint8_t*>(bits->ScanLine(y))[i] = uint8_t(rng());
        image = std::move(bits);
      }
      // The reference works on its own bitmap, built before the filter runs, so both start from
      // the same pixels.
      TVXBitmap expected(image.get());
      minMaxOperationByRule(expected, c.n, c.op, c.x1, c.y1, c.x2, c.y2);
      std::vector<int32_t> progress;
      VXMinMaxFilter(image.get(), c.n, c.op, c.x1, c.y1, c.x2, c.y2,
                     [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
      if (format == vx1g)
        EXPECT_EQ(morphRows(*image), morphRows(expected));
      else
        EXPECT_EQ(morphBytes(*image), morphBytes(expected));
      // A row after every row of every pass; the last at Trunc(rows x 100 / (rows - 0.5)).
      const int32_t rows = std::min(c.y2, 12) - c.y1;
      // Opening and closing run two passes and report across both with the step halved. Twelve
      // rows end at Trunc(12 x 100 / 11.5) = 104 in one pass, and at the same 104 after 24 reports
      // in two. A single row ends at 200, so a receiver must accept values above 100.
      const int32_t passes = c.op >= 2 ? 2 : 1;
      ASSERT_EQ(int32_t(progress.size()), rows * passes);
      EXPECT_EQ(progress.back(), int32_t(rows * passes * (100.0 / (rows - 0.5) / passes)));
    }
  }
}

TEST(MinMaxFilter, TiesKeepTheFirstPixelAndBlackKeepsTheCentre) {
  // Three colours of grey level 100 in one row: the maximum takes the first
  // in row order for every pixel that sees it.
  auto b = morphImage(3, 2, vx24RGB);
  b->SetPixels_vx24RGB(0, 0, TRGB{0, 0, 1});  // grey level 0, not black
  b->SetPixels_vx24RGB(1, 0, TRGB{0, 0, 0});
  b->SetPixels_vx24RGB(2, 0, TRGB{121, 100, 92});
  b->SetPixels_vx24RGB(0, 1, TRGB{79, 100, 108});
  b->SetPixels_vx24RGB(1, 1, TRGB{100, 100, 100});
  b->SetPixels_vx24RGB(2, 1, TRGB{0, 0, 0});
  VXMinMaxFilter(b.get(), 1, 0, 0, 0, 3, 2, {}, nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      // With N = 1 every window here spans both rows. At x = 0 it sees columns 0 and 1: the top
      // row holds only level 0, so the first 100 is {79, 100, 108} below. From x = 1 on the window
      // includes (2, 0), which comes earlier in row order than anything in the second row, so
      // {121, 100, 92} wins.
      const TRGB want = x == 0 ? TRGB{79, 100, 108} : TRGB{121, 100, 92};
      EXPECT_TRUE(sameColour(px(*b, x, y), want)) << x << "," << y;
    }
  // Nothing lighter than grey level 0 anywhere: each pixel keeps itself,
  // the dark red included.
  auto dark = morphImage(2, 1, vx24RGB);
  dark->SetPixels_vx24RGB(0, 0, TRGB{0, 0, 0});
  dark->SetPixels_vx24RGB(1, 0, TRGB{0, 0, 1});
  VXMinMaxFilter(dark.get(), 1, 0, 0, 0, 2, 1, {}, nullptr);
  EXPECT_TRUE(sameColour(px(*dark, 0, 0), TRGB{0, 0, 0}));
  EXPECT_TRUE(sameColour(px(*dark, 1, 0), TRGB{0, 0, 1}));
}

TEST(MinMaxFilter, OpeningRemovesSmallSpotsAndClosingFillsSmallHoles) {
  const std::vector<std::string> spots = {"..........", ".#........", "......###.", "......###.",
                                          "......###.", "..##......", "..##......", ".........."};
  auto opened = morphBits(spots);
  // N is a radius, so 1 means a 3 x 3 window. The minimum shrinks the 3 x 3 block to its centre at
  // (7, 3) and the maximum grows it back whole. The single pixel and the 2 x 2 square vanish in
  // the first pass, which leaves nothing to grow back.
  VXMinMaxFilter(opened.get(), 1, 2, 0, 0, 10, 8, {}, nullptr);
  EXPECT_EQ(morphRows(*opened),
            (std::vector<std::string>{"..........", "..........", "......###.", "......###.", "......###.",
                                      "..........", "..........", ".........."}));
  std::vector<std::string> holes;
  // The same picture with its colours swapped. Closing must treat holes just as opening treats
  // spots: the 3 x 3 hole survives and the smaller ones fill.
  for (const std::string& r : spots) {
    std::string inverted = r;
    for (char& ch : inverted) ch = ch == '#' ? '.' : '#';
    holes.push_back(inverted);
  }
  auto closed = morphBits(holes);
  VXMinMaxFilter(closed.get(), 1, 3, 0, 0, 10, 8, {}, nullptr);
  std::vector<std::string> filled(8, std::string(10, '#'));
  for (int32_t y = 2; y <= 4; ++y) filled[size_t(y)].replace(6, 3, "...");
  EXPECT_EQ(morphRows(*closed), filled);
}

TEST(MinMaxFilter, WindowsFormatsAndRectanglesThatChangeNothing) {
  auto uniform = morphImage(9, 7, vx24RGB);
  // 27 bytes are the 9 pixels of a row at 3 bytes each.
  for (int32_t y = 0; y < 7; ++y) std::memset(uniform->ScanLine(y), 77, 27);
  auto image = morphTiedColours(9, 7, 5);
  const auto before = morphBytes(*image);
  // A radius of 0 or less leaves the picture alone. The last value is the smallest int32, written
  // as a difference because 2147483648 by itself does not fit an int.
  for (int32_t window : {0, -1, -2147483647 - 1}) {
    VXMinMaxFilter(image.get(), window, 0, 0, 0, 9, 7, {}, nullptr);
    EXPECT_EQ(morphBytes(*image), before) << window;
  }
  for (int32_t op : {-1, 4, 99}) {
    VXMinMaxFilter(image.get(), 1, op, 0, 0, 9, 7, {}, nullptr);
    EXPECT_EQ(morphBytes(*image), before) << op;
  }
  // In turn: a rectangle starting at the right edge (x1 equals the width 9), one ending before the
  // first pixel, and one with its corners reversed. None holds a pixel.
  for (auto r : {std::array<int32_t, 4>{9, 0, 20, 7}, std::array<int32_t, 4>{-5, -5, 0, 0},
                 std::array<int32_t, 4>{5, 5, 2, 2}}) {
    VXMinMaxFilter(image.get(), 2, 0, r[0], r[1], r[2], r[3], {}, nullptr);
    EXPECT_EQ(morphBytes(*image), before);
  }
  // A huge window is the whole rectangle; a uniform image stays uniform.
  VXMinMaxFilter(uniform.get(), 2147483647, 3, -100, -100, 2147483647, 2147483647, {}, nullptr);
  for (uint8_t v : morphBytes(*uniform)) EXPECT_EQ(v, 77);
  for (TVXPixelFormat format : {vx8g, vx32RGB, vx48RGB}) {
    auto other = morphImage(6, 4, format);
    auto* row = static_cast<uint8_t*>(other->ScanLine(1));
    // One bright byte on a zero picture. If the maximum ran on these formats it would spread to
    // the neighbours, so an unchanged buffer shows that the format was turned away.
    row[2] = 200;
    const auto was = morphBytes(*other);
    VXMinMaxFilter(other.get(), 1, 0, 0, 0, 6, 4, {}, nullptr);
    EXPECT_EQ(morphBytes(*other), was) << int(format);
  }
  // There is no expectation to check here: an empty bitmap and a null pointer pass if the calls
  // simply return.
  TVXBitmap empty;
  VXMinMaxFilter(&empty, 1, 0, 0, 0, 10, 10, {}, nullptr);
  VXMinMaxFilter(nullptr, 1, 0, 0, 0, 10, 10, {}, nullptr);
}

// On grey pictures the grey level orders pixels as their single channel
// does, so the maximum and minimum are ImageMagick's flat dilation and
// erosion (edge pixels repeated outward, as our window is cut).
TEST(MinMaxFilter, GreyPicturesMatchImageMagickDilateAndErode) {
  TempFolder folder("vxmorph");
  auto grey = morphRandomGrey(23, 17, 11);
  // A binary PGM: a text header with the size and the largest value, then one byte per pixel in
  // row order without padding.
  std::string pgm = "P5\n23 17\n255\n";
  for (int32_t y = 0; y < 17; ++y)
    for (int32_t x = 0; x < 23; ++x) pgm += char(px(*grey, x, y).r);
  const std::string in = folder.write("in.pgm", pgm);
  for (int32_t n : {1, 2}) {
    for (const char* op : {"Dilate", "Erode"}) {
      SCOPED_TRACE(std::string(op) + " " + std::to_string(n));
      const std::string out = folder.path("out.pgm");
      // ImageMagick's Square:n kernel also takes a radius, giving a side of 2n + 1, so n is passed
      // unchanged to both sides. Operation 0 is held to Dilate and 1 to Erode.
      ASSERT_TRUE(runImageMagick({in, "-morphology", op, "Square:" + std::to_string(n), "-depth", "8", out}));
      const ReferenceImage ref = decodeWithImageMagick(out);
      ASSERT_EQ(ref.Width, 23);
      TVXBitmap ours(grey.get());
      VXMinMaxFilter(&ours, n, std::string(op) == "Dilate" ? 0 : 1, 0, 0, 23, 17, {}, nullptr);
      for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 23; ++x) ASSERT_EQ(px(ours, x, y).g, ref.at(x, y)[1]) << x << "," << y;
    }
  }
}

// ---- median family by the rule ----------------------------------------------------------------

struct MedianParams {
  // wx and wy are full window sizes in pixels, unlike the radius of VXMinMaxFilter. A brightness
  // of 50 is neutral. Contrast matters only to the edge map, multiplier only to sharpening, and
  // threshold to the median and the edge map.
  int32_t wx, wy, brightness, contrast, multiplier, threshold;
  TVXMedFilType op;
};

// The weights add up to 256, so the shift by 8 returns a grey pixel's own value: 255 x 256 >> 8 =
// 255. These are fixed weights, separate from the GrayWeights used by the maximum and minimum.
uint8_t medianLum(const TRGB& c) { return uint8_t((54 * c.r + 182 * c.g + 20 * c.b) >> 8); }

uint8_t medianClamp(double v) {
  // Written as a negated test so that a NaN also ends at 0; converting a NaN to an integer is
  // undefined. Sharpening can produce one when its gain becomes infinite.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : uint8_t(std::trunc(v));
}

// Every pixel as the rule says, from a sorted window and a plain scan.
void medianByRule(TVXBitmap& B, const MedianParams& P) {
  const int32_t w = B.Width(), h = B.Height();
  // Sizes are capped at 255 and halved, so the window always has a centre: 4 and 5 both give a
  // half of 2 and a width of 5. The count n is therefore odd. It must also exceed 1, because n - 1
  // is a divisor further down.
  const int32_t hx = std::min(P.wx, 255) / 2, hy = std::min(P.wy, 255) / 2;
  const int32_t n = (2 * hx + 1) * (2 * hy + 1);
  std::vector<TRGB> src;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) src.push_back(px(B, x, y));
  auto at = [&](int32_t x, int32_t y) { return src[size_t(y * w + x)]; };
  // Brightness becomes an offset: 50 adds nothing, 60 adds 51 and 40 takes 51 away. Threshold is
  // scaled by 2.56 and truncated, so 30 gives 76 and 50 gives 128.
  const double b0 = (P.brightness - 50) * 5.1;
  const int32_t t = int32_t(P.threshold * 2.56);
  int32_t q1 = n / 4, q3 = 3 * (n / 4);
  double a = 0, g = 0;
  if (P.op == mfMedianFilter) {
    // The threshold moves the two ranks whose difference is the spread. For 5 x 3 and threshold
    // 20, n / 4 = 3: q1 = 3 - Trunc(-1.8) = 4 and q3 = 9 + Trunc(-0.6 x 4) = 7. Note that q3 uses
    // the q1 already moved, before either is clamped; clamping first would give other ranks for
    // large thresholds.
    q1 = n / 4 - int32_t((P.threshold - 50) * 0.02 * (n / 4));
    q3 = 3 * (n / 4) + int32_t((P.threshold - 50) * 0.02 * q1);
  } else if (P.op == mfSharpen) {
    // The weights of centre and nearest neighbour, a and -n, are divided by a - n and so add up to
    // 1: where both colours are equal, only the brightness shifts the result. For n = 25 and
    // multiplier 20, a = 24 x 4.56 + 1 = 110.44. Multiplier 109 brings a to n, give or take
    // rounding, so g becomes huge or infinite and medianClamp has to absorb the outcome.
    a = (n - 1) * (6.36 - (1 + 0.04 * P.multiplier)) + 1;
    g = 1 / (a - n);
  } else {
    a = n;
    g = P.contrast * 0.5 / (n - 1);
  }
  // A threshold of 150 with a 9 x 5 window gives q1 = 11 - 22 = -11, which would index before the
  // sorted levels. The clamp makes it 0.
  q1 = std::clamp(q1, 0, n - 1);
  q3 = std::clamp(q3, 0, n - 1);
  const TRGB white{255, 255, 255};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Border pixels are those whose window would leave the picture; nothing is repeated outward
      // here, unlike in the maximum and minimum. If the half width reaches half the picture's
      // width, all pixels are border.
      const bool border = y < hy || y >= h - hy || x < hx || x >= w - hx;
      if (border) {
        if (P.op == mfEdgeExtract) B.SetPixels_vx24RGB(x, y, white);
        continue;
      }
      // The sorted levels include the centre, while the channel sums leave it out. The median is
      // thus taken over n pixels and the mean over n - 1 neighbours.
      std::vector<int32_t> lums;
      int64_t sum[3] = {0, 0, 0};
      for (int32_t wy = y - hy; wy <= y + hy; ++wy)
        for (int32_t wx = x - hx; wx <= x + hx; ++wx) {
          const TRGB c = at(wx, wy);
          lums.push_back(medianLum(c));
          if (wx == x && wy == y) continue;
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      std::sort(lums.begin(), lums.end());
      const int32_t mr = int32_t(sum[0] / (n - 1)), mg = int32_t(sum[1] / (n - 1)), mb = int32_t(sum[2] / (n - 1));
      // Finds the neighbour closest to the mean colour by the sum of channel differences. That sum
      // is at most 765, so the first neighbour always replaces the starting values. The strict
      // comparison keeps the first of equally close pixels in row order, and a distance of 0 ends
      // both loops, since nothing can beat it.
      TRGB nearest = white;
      int32_t bestD = 1 << 30;
      for (int32_t wy = y - hy; wy <= y + hy && bestD > 0; ++wy)
        for (int32_t wx = x - hx; wx <= x + hx; ++wx) {
          if (wx == x && wy == y) continue;
          const TRGB c = at(wx, wy);
          const int32_t d = std::abs(c.r - mr) + std::abs(c.g - mg) + std::abs(c.b - mb);
          if (d < bestD) {
            bestD = d;
            nearest = c;
            if (d == 0) break;
          }
        }
      const TRGB c = at(x, y);
      const int32_t med = lums[size_t(n / 2)];
      TRGB out = c;
      if (P.op == mfMedianFilter) {
        const int32_t iqr = lums[size_t(q3)] - lums[size_t(q1)];
        // A threshold below 1 after scaling replaces every interior pixel. Otherwise a pixel is
        // replaced only if at least one channel lies as far from the median level as the spread
        // between the two ranks, so a flat window with spread 0 always passes this test.
        if (t == 0 || std::abs(c.r - med) >= iqr || std::abs(c.g - med) >= iqr || std::abs(c.b - med) >= iqr)
          out = nearest;
      } else if (P.op == mfSharpen) {
        out.r = medianClamp((c.r * a - nearest.r * double(n)) * g + b0);
        out.g = medianClamp((c.g * a - nearest.g * double(n)) * g + b0);
        out.b = medianClamp((c.b * a - nearest.b * double(n)) * g + b0);
      } else {
        // The centre's green channel is compared with the median level, and clamping turns every
        // negative difference into 0. Only a centre brighter than its surroundings can therefore
        // become black through the difference itself.
        const int32_t v = medianClamp((double(c.g) * n - double(med) * n) * g + b0);
        const uint8_t e = 255 - v < t ? 0 : 255;
        out = TRGB{e, e, e};
      }
      B.SetPixels_vx24RGB(x, y, out);
    }
}

TEST(MedianFilter, EveryModeFollowsTheRule) {
  const MedianParams cases[] = {
      {3, 3, 50, 0, 0, 0, mfMedianFilter},    {5, 5, 50, 0, 0, 50, mfMedianFilter},
      {5, 3, 50, 0, 0, 20, mfMedianFilter},   {3, 7, 50, 0, 0, 90, mfMedianFilter},
      {7, 7, 50, 0, 0, 0, mfMedianFilter},    {9, 5, 50, 0, 0, 150, mfMedianFilter},
      {5, 5, 60, 0, 20, 0, mfSharpen},        {3, 3, 40, 0, 100, 0, mfSharpen},
      {3, 5, 50, 0, 109, 0, mfSharpen},       {5, 5, 50, 40, 0, 30, mfEdgeExtract},
      {3, 3, 70, 10, 0, 60, mfEdgeExtract},   {1, 3, 50, 20, 0, 50, mfEdgeExtract},
      // A window wider than the image: every row is border.
      {41, 3, 50, 20, 0, 50, mfEdgeExtract},  {41, 3, 50, 0, 0, 50, mfMedianFilter}};
  for (const MedianParams& p : cases) {
    SCOPED_TRACE(::testing::Message() << p.wx << "x" << p.wy << " op " << int(p.op) << " threshold "
                                      << p.threshold);
    // Few levels, so windows hold equal pixels and equal distances.
    auto image = morphRandomRGB(29, 19, uint32_t(p.wx * 31 + p.wy + p.threshold), p.threshold == 0 ? 4 : 256);
    TVXBitmap expected(image.get());
    medianByRule(expected, p);
    std::vector<int32_t> progress;
    VXMedianFilter(image.get(), p.wx, p.wy, p.brightness, p.contrast, p.multiplier, p.threshold, p.op,
                   [&](TObject*, int32_t v) { progress.push_back(v); }, nullptr);
    EXPECT_EQ(morphBytes(*image), morphBytes(expected));
    // After each border row and every tenth interior row.
    const int32_t hy = p.wy / 2;
    std::vector<int32_t> want;
    for (int32_t y = 0; y < 19; ++y)
      if (y < hy || y >= 19 - hy || y % 10 == 0) want.push_back(int32_t(y / 19.0 * 100) + 1);
    EXPECT_EQ(progress, want);
  }
}

TEST(MedianFilter, WindowsThatChangeNothingAndEvenSizes) {
  auto image = morphRandomRGB(12, 9, 3);
  const auto before = morphBytes(*image);
  // Sizes of 0 or less, and 1 x 1, which has no neighbours to take a mean from.
  for (auto [wx, wy] : {std::pair{0, 3}, std::pair{3, -1}, std::pair{1, 1}, std::pair{-2147483647 - 1, 5}}) {
    VXMedianFilter(image.get(), wx, wy, 50, 0, 0, 0, mfMedianFilter, {}, nullptr);
    EXPECT_EQ(morphBytes(*image), before) << wx << "x" << wy;
  }
  // Windows larger than the image leave only border, kept as it is (or
  // white for the edge map), and take no memory by their size.
  VXMedianFilter(image.get(), 2147483647, 2147483647, 50, 0, 0, 0, mfMedianFilter, {}, nullptr);
  EXPECT_EQ(morphBytes(*image), before);
  VXMedianFilter(image.get(), 40, 3, 50, 0, 0, 0, mfSharpen, {}, nullptr);
  EXPECT_EQ(morphBytes(*image), before);
  // An even size is the next odd one: the window stays centred.
  TVXBitmap odd(image.get());
  VXMedianFilter(image.get(), 4, 2, 50, 0, 0, 0, mfMedianFilter, {}, nullptr);
  VXMedianFilter(&odd, 5, 3, 50, 0, 0, 0, mfMedianFilter, {}, nullptr);
  EXPECT_EQ(morphBytes(*image), morphBytes(odd));
  auto grey = morphImage(5, 4, vx8g);
  static_cast<uint8_t*>(grey->ScanLine(2))[2] = 9;
  const auto greyBefore = morphBytes(*grey);
  // The edge map is the telling mode for an unsupported format, because it would paint the border
  // white even where nothing else changed.
  VXMedianFilter(grey.get(), 3, 3, 50, 0, 0, 0, mfEdgeExtract, {}, nullptr);
  EXPECT_EQ(morphBytes(*grey), greyBefore);
}

// The edge map with Contrast 48 over a 5 x 5 window (G x n = 25) and
// Threshold 91 is black exactly where the centre's level exceeds the
// window's median: on a grey picture, ImageMagick's 5 x 5 median statistic.
TEST(MedianFilter, MedianOfGreyPicturesMatchesImageMagick) {
  TempFolder folder("vxmedian");
  auto grey = morphRandomGrey(31, 21, 4);
  std::string pgm = "P5\n31 21\n255\n";
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 31; ++x) pgm += char(px(*grey, x, y).r);
  const std::string in = folder.write("in.pgm", pgm);
  const std::string out = folder.path("median.pgm");
  ASSERT_TRUE(runImageMagick({in, "-statistic", "Median", "5x5", "-depth", "8", out}));
  const ReferenceImage median = decodeWithImageMagick(out);
  ASSERT_EQ(median.Width, 31);
  TVXBitmap edges(grey.get());
  // The gain is 48 x 0.5 / 24 = 1 and t = Trunc(91 x 2.56) = 232. One level above the median gives
  // v = 25, and 255 - 25 = 230 lies below 232: black. At or below the median v is 0, and 255 stays
  // white.
  VXMedianFilter(&edges, 5, 5, 50, 48, 0, 91, mfEdgeExtract, {}, nullptr);
  int32_t black = 0;
  // Only the interior is compared, since the outer two rows and columns are white in our map
  // whatever the median is.
  for (int32_t y = 2; y < 19; ++y)
    for (int32_t x = 2; x < 29; ++x) {
      const bool above = px(*grey, x, y).g > median.at(x, y)[1];
      black += above;
      EXPECT_EQ(px(edges, x, y).g == 0, above) << x << "," << y;
    }
  // Guards against an empty success: a map without black pixels would mean the comparison had
  // hardly tested the first outcome.
  EXPECT_GT(black, 50);
}

// ---- Wallis by the rule -----------------------------------------------------------------------

void wallisByRule(TVXBitmap& B, int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev, int32_t InGain,
                  int32_t Edge, int32_t Limit, bool Thresholding) {
  const int32_t w = B.Width(), h = B.Height();
  std::vector<double> L(size_t(w * h));
  std::vector<TRGB> src;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double H, S;
      src.push_back(px(B, x, y));
      VXRGB2HSL(src.back(), H, S, L[size_t(y * w + x)]);
    }
  // Window sizes are percentages of the shorter side plus 29, with a floor of 21. For 33 x 27 the
  // base is 56: 60 gives Trunc(33.6) = 33, while 10 gives 5 and is raised to 21.
  const double side = std::min(w, h) + 29;
  const int32_t bw = std::max(21, int32_t(WinWidth / 100.0 * side));
  const int32_t bh = std::max(21, int32_t(WinHeight / 100.0 * side));
  // The half size is rounded up and applied on both sides of the centre, so a size of 21 reads 11
  // + 1 + 11 = 23 pixels.
  const int32_t hw = (bw + 1) / 2, hh = (bh + 1) / 2;
  const int32_t pw = w + 30, ph = h + 30;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t px0 = x + 15, py0 = y + 15;
      // The picture is treated as if it had 15 extra pixels on each side, and the window must fit
      // in that. With a height of 90 percent, hh is 25 and the padded height 57, so only rows 10
      // to 16 are computed; the rest stay as they are, or turn white when thresholding.
      const bool fits = px0 >= hw && px0 + hw <= pw - 1 && py0 >= hh && py0 + hh <= ph - 1;
      if (!fits) {
        if (Thresholding) B.SetPixels_vx24RGB(x, y, TRGB{255, 255, 255});
        continue;
      }
      double s1 = 0, s2 = 0, cnt = 0;
      for (int32_t wy = py0 - hh; wy <= py0 + hh; ++wy)
        for (int32_t wx = px0 - hw; wx <= px0 + hw; ++wx) {
          // The padding repeats the nearest edge pixel, done here by clamping coordinates instead
          // of building a larger picture.
          const double l = L[size_t(std::clamp(wy - 15, 0, h - 1) * w + std::clamp(wx - 15, 0, w - 1))];
          s1 += l;
          s2 += l * l;
          ++cnt;
        }
      const double m = s1 / cnt, var = s2 / cnt - m * m;
      // The added 1 keeps the root real when rounding leaves the variance of a flat window
      // slightly below 0. Limit caps the deviation, 30 at 1.8 for example.
      const double s = std::min(std::sqrt(1 + var), Limit * 6 / 100.0);
      const double sd = StDev * 3 / 100.0, a = Edge / 100.0;
      double H, S, l;
      VXRGB2HSL(src[size_t(y * w + x)], H, S, l);
      // The distance from the local mean is scaled, then a blend of local and wanted mean is
      // added; Edge 0 keeps the local mean, 100 replaces it. With deviation 20, gain 3, edge 30,
      // mean 50 and s = 1, the factor is 1.8 / 3.6 = 0.5, so l = 0.6 around m = 0.5 becomes 0.05 +
      // 0.35 + 0.15 = 0.55. The small constant keeps the divisor above 0.
      l = std::clamp((l - m) * (InGain * sd) / (InGain * s + sd + 0.00001) + (1 - a) * m + a * Mean / 100.0, 0.0,
                     1.0);
      if (Thresholding) {
        const uint8_t v = l > 0.5 ? 255 : 0;
        B.SetPixels_vx24RGB(x, y, TRGB{v, v, v});
      } else {
        // Hue and saturation come from the untouched copy and go back unchanged; only the
        // lightness is new.
        B.SetPixels_vx24RGB(x, y, VXHSL2RGB(H, S, l));
      }
    }
}

TEST(WallisFilter, FollowsTheRuleAndThresholdsToBlackAndWhite) {
  struct Case {
    int32_t winW, winH, mean, stdev, gain, edge, limit;
    bool thresholding;
  };
  const Case cases[] = {{10, 10, 50, 20, 3, 30, 100, false},
                        {60, 30, 40, 40, 2, 80, 30, false},
                        {10, 90, 50, 20, 3, 30, 100, true},
                        {80, 80, 70, 10, 1, 0, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.winW << "x" << c.winH << " thresholding " << c.thresholding);
    auto image = morphRandomRGB(33, 27, uint32_t(c.winW + c.winH));
    // Smooth areas beside the noise, so means and deviations vary.
    for (int32_t y = 0; y < 27; ++y)
      for (int32_t x = 0; x < 14; ++x) image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(8 * x), uint8_t(9 * y), 90});
    TVXBitmap expected(image.get());
    wallisByRule(expected, c.winW, c.winH, c.mean, c.stdev, c.gain, c.edge, c.limit, c.thresholding);
    std::vector<int32_t> progress;
    VXWallisFilter(image.get(), c.winW, c.winH, c.mean, c.stdev, c.gain, c.edge, c.limit, c.thresholding,
                   [&](TObject*, int32_t v) { progress.push_back(v); }, nullptr);
    int32_t worst = 0;
    for (int32_t y = 0; y < 27; ++y)
      for (int32_t x = 0; x < 33; ++x) {
        const TRGB a = px(*image, x, y), e = px(expected, x, y);
        worst = std::max({worst, std::abs(a.r - e.r), std::abs(a.g - e.g), std::abs(a.b - e.b)});
        if (c.thresholding) {
          EXPECT_TRUE(a.g == 0 || a.g == 255) << x << "," << y;
        }
      }
    // Our sums are exact integers; the rule's doubles may land one level off.
    EXPECT_LE(worst, c.thresholding ? 0 : 1);
    // Progress counts the rows of the padded picture, 27 + 30 = 57, and the value is taken before
    // the row is added, so the last report is Trunc(98.2) = 98 and not 100.
    ASSERT_EQ(progress.size(), size_t(27 + 30));
    EXPECT_EQ(progress.back(), int32_t(56.0 / 57 * 100));
  }
  // A window wider than the padded image computes nothing.
  auto image = morphRandomRGB(20, 15, 8);
  const auto before = morphBytes(*image);
  VXWallisFilter(image.get(), 2147483647, 50, 50, 20, 3, 30, 100, false, {}, nullptr);
  EXPECT_EQ(morphBytes(*image), before);
}

// ---- isolated pixels --------------------------------------------------------------------------

TEST(RemoveIsolatedPixels, SpotsUpToTheCountFlipWithTheirConnectivity) {
  const std::vector<std::string> picture = {"#.........", "....#.....", ".....#....", "..........",
                                            "..##....##", "..........", "#.........", "##........"};
  struct Case {
    int32_t count;
    bool diagonals;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Single pixels go; the diagonal pair counts as two singles.
      {1, false, {"..........", "..........", "..........", "..........", "..##....##", "..........",
                  "#.........", "##........"}},
      // Through corners the pair is one spot of two and stays.
      {1, true, {"..........", "....#.....", ".....#....", "..........", "..##....##", "..........",
                 "#.........", "##........"}},
      {2, true, {"..........", "..........", "..........", "..........", "..........", "..........",
                 "#.........", "##........"}},
      {3, false, {"..........", "..........", "..........", "..........", "..........", "..........",
                  "..........", ".........."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " diagonals " << c.diagonals);
    auto b = morphBits(picture);
    std::vector<int32_t> progress;
    // The flag after the rectangle chooses which colour counts as a spot: true removes set pixels,
    // false clear ones. A spot goes if it has at most count pixels, the limit itself included.
    VXRemoveIsolatedPixels(b.get(), 0, 0, 10, 8, true, c.count, c.diagonals,
                           [&](TObject*, int32_t v) { progress.push_back(v); }, nullptr);
    EXPECT_EQ(morphRows(*b), c.expected);
    ASSERT_EQ(progress.size(), 8u);
    // Eight rows end at Trunc(800 / 7.5) = 106, the same overshoot as in the maximum and minimum.
    EXPECT_EQ(progress.back(), int32_t(8 * 100 / 7.5));
  }
  // Black spots in white: the same with the colours swapped.
  auto holes = morphBits({"######", "#.####", "######", "###..#"});
  // The lone clear pixel is filled, while the pair on the bottom row exceeds the count of 1 and
  // stays, although it touches the edge.
  VXRemoveIsolatedPixels(holes.get(), 0, 0, 6, 4, false, 1, false, {}, nullptr);
  EXPECT_EQ(morphRows(*holes), (std::vector<std::string>{"######", "######", "######", "###..#"}));
}

TEST(RemoveIsolatedPixels, TheRectangleChoosesStartsNotTheSpotsReach) {
  const std::vector<std::string> picture = {"........", ".###....", ".......#", "....##..", "........"};
  // The spot of three reaches out of the rectangle and still goes whole;
  // the pixel at the right edge starts outside and stays.
  auto b = morphBits(picture);
  // Columns 0 and 1 are searched. The spot is met at (1, 1), and its pixels at x = 2 and 3 are
  // both counted and cleared.
  VXRemoveIsolatedPixels(b.get(), 0, 0, 2, 5, true, 3, false, {}, nullptr);
  EXPECT_EQ(morphRows(*b), (std::vector<std::string>{"........", "........", ".......#", "....##..", "........"}));
  // Counts of 0 or less and rectangles without pixels change nothing.
  for (auto [count, x1, x2] : {std::tuple{0, 0, 8}, std::tuple{-5, 0, 8}, std::tuple{4, 8, 20}, std::tuple{4, 5, 2}}) {
    auto same = morphBits(picture);
    VXRemoveIsolatedPixels(same.get(), x1, 0, x2, 5, true, count, true, {}, nullptr);
    EXPECT_EQ(morphRows(*same), picture);
  }
  // A format other than one bit is left alone even with the largest count, which would otherwise
  // remove any spot.
  auto rgb = morphImage(4, 4, vx24RGB);
  rgb->SetPixels_vx24RGB(1, 1, TRGB{255, 255, 255});
  VXRemoveIsolatedPixels(rgb.get(), 0, 0, 4, 4, true, 2147483647, true, {}, nullptr);
  EXPECT_EQ(px(*rgb, 1, 1).g, 255);
}

// A winding one-pixel path of over a million pixels is one spot: a fill
// that recursed per pixel would run out of stack long before its end.
TEST(RemoveIsolatedPixels, AWindingSpotOfMillionsOfStepsNeedsNoStack) {
  constexpr int32_t kSide = 1600;
  auto b = morphImage(kSide, kSide, vx1g);
  int64_t pathPixels = 0;
  // Full columns at every even x, with clear columns between them, so the path touches itself
  // nowhere else. That is 800 columns of 1600 pixels plus 799 joints, 1280799 in all.
  for (int32_t x = 0; x < kSide; x += 2) {
    auto set = [&](int32_t cx, int32_t cy) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(cy));
      row[cx / 8] = uint8_t(row[cx / 8] | (0x80u >> (cx % 8)));
      ++pathPixels;
    };
    for (int32_t y = 0; y < kSide; ++y) set(x, y);
    // Joined to the next column alternately at the bottom and the top.
    if (x + 2 < kSide) set(x + 1, (x / 2) % 2 == 0 ? kSide - 1 : 0);
  }
  // The search covers the single pixel at (0, 0), so everything else must be reached by following
  // the path. The count equals the path's length exactly; a fill that lost or counted twice even
  // one pixel would risk failing.
  VXRemoveIsolatedPixels(b.get(), 0, 0, 1, 1, true, int32_t(pathPixels), false, {}, nullptr);
  for (int32_t y = 0; y < kSide; y += 97) EXPECT_FALSE(morphBit(*b, 0, y));
  // The last column lies at the far end of the path, so a clear pixel here shows that the fill
  // went all the way.
  EXPECT_FALSE(morphBit(*b, kSide - 2, kSide / 2));
  // One pixel fewer allowed: the spot stays.
  auto c = morphImage(3, 1, vx1g);
  // 0xE0 sets the three leftmost bits, a spot of three against a limit of two.
  static_cast<uint8_t*>(c->ScanLine(0))[0] = 0xE0;
  VXRemoveIsolatedPixels(c.get(), 0, 0, 3, 1, true, 2, false, {}, nullptr);
  EXPECT_TRUE(morphBit(*c, 2, 0));
}

// ---- k-fill -----------------------------------------------------------------------------------

TEST(RemoveNoise, RemovesIsolatedNoiseAndKeepsShapes) {
  struct Case {
    const char* name;
    int32_t maxWindow;
    bool invert;
    std::vector<std::string> in, out;
  };
  const std::vector<std::string> black(7, std::string(9, '.'));
  const std::vector<std::string> white(7, std::string(9, '#'));
  std::vector<std::string> dot = black;
  dot[3][4] = '#';
  std::vector<std::string> hole = white;
  hole[3][4] = '.';
  std::vector<std::string> square = black;
  square[3].replace(4, 2, "##");
  square[4].replace(4, 2, "##");
  const std::vector<std::string> bar = {".........", ".........", ".#######.", ".#######.",
                                        ".#######.", ".........", "........."};
  // Set pixels in two opposite corners. They look like isolated noise, yet they belong to the
  // outermost frame, which is read but not written.
  std::vector<std::string> framed = black;
  framed[0][0] = '#';
  framed[6][8] = '#';
  const Case cases[] = {
      {"all black", 3, false, black, black},
      {"all white", 3, false, white, white},
      {"white dot", 3, false, dot, black},
      {"black hole", 3, false, hole, white},
      {"black hole, inverted", 3, true, hole, white},
      {"white dot, inverted", 3, true, dot, black},
      {"2 x 2 square, windows of 3", 3, false, square, square},
      {"2 x 2 square, windows up to 4", 4, false, square, black},
      {"3-pixel bar", 3, false, bar, bar},
      {"frame untouched", 3, false, framed, framed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = morphBits(c.in);
    VXRemoveNoise(b.get(), true, true, c.invert, c.maxWindow, 10);
    EXPECT_EQ(morphRows(*b), c.out);
  }
}

TEST(RemoveNoise, PassesTurnOffFirstThenOnAndStopAtTheIterationCount) {
  // One pass only turns pixels OFF: the dot goes, the hole stays.
  std::vector<std::string> both(7, std::string(16, '.'));
  // The left half is black with a white dot at (3, 3), the right half white with a black hole at
  // (12, 3), so one picture shows which kind of pass has run.
  for (int32_t y = 0; y < 7; ++y) both[size_t(y)].replace(8, 8, "########");
  both[3][3] = '#';
  both[3][12] = '.';
  auto one = morphBits(both);
  VXRemoveNoise(one.get(), true, true, false, 3, 1);
  EXPECT_FALSE(morphBit(*one, 3, 3));
  EXPECT_FALSE(morphBit(*one, 12, 3));
  auto two = morphBits(both);
  VXRemoveNoise(two.get(), true, true, false, 3, 2);
  EXPECT_FALSE(morphBit(*two, 3, 3));
  EXPECT_TRUE(morphBit(*two, 12, 3));
  // Iterations of 0 or less, other formats and images without interior.
  for (int32_t iterations : {0, -3}) {
    auto same = morphBits(both);
    VXRemoveNoise(same.get(), true, true, false, 3, iterations);
    EXPECT_EQ(morphRows(*same), both);
  }
  // A 2 x 2 picture is all frame, so there is no pixel a window of 3 could be centred on.
  auto thin = morphBits({"#.", ".#"});
  VXRemoveNoise(thin.get(), true, true, false, 3, 5);
  EXPECT_EQ(morphRows(*thin), (std::vector<std::string>{"#.", ".#"}));
  auto rgb = morphImage(5, 5, vx24RGB);
  rgb->SetPixels_vx24RGB(2, 2, TRGB{255, 255, 255});
  VXRemoveNoise(rgb.get(), true, true, false, 3, 5);
  EXPECT_EQ(px(*rgb, 2, 2).g, 255);
  // Absurd windows are held to the largest table.
  auto big = morphBits(both);
  // The iteration count is at its limit too. Carried out in full, two billion passes would make
  // this test extremely slow even on so small a picture.
  VXRemoveNoise(big.get(), true, true, false, 2147483647, 2147483647);
  EXPECT_FALSE(morphBit(*big, 3, 3));
}

TEST(RemoveNoise, GreyImagesReadAbove128AsOnAndComeBackBlackAndWhite) {
  auto g = morphImage(7, 6, vx8g);
  for (int32_t y = 0; y < 6; ++y) {
    auto* row = static_cast<uint8_t*>(g->ScanLine(y));
    // Levels 40 and 200 lie clearly on either side of the limit, so the interior has to come back
    // as 0 and 255 even where no noise was removed.
    for (int32_t x = 0; x < 7; ++x) row[x] = x < 4 ? 40 : 200;
  }
  static_cast<uint8_t*>(g->ScanLine(2))[1] = 129;  // a lone ON pixel
  static_cast<uint8_t*>(g->ScanLine(3))[2] = 128;  // OFF, like its neighbours
  static_cast<uint8_t*>(g->ScanLine(0))[0] = 77;   // the frame is never written
  VXRemoveNoise(g.get(), true, true, false, 3, 10);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      const uint8_t v = static_cast<const uint8_t*>(g->ScanLine(y))[x];
      const bool frame = x == 0 || y == 0 || x == 6 || y == 5;
      // Frame pixels keep their original grey levels and would fail the black-and-white check; the
      // corner set to 77 is tested for that after the loop.
      if (frame) continue;
      EXPECT_EQ(v, x < 4 ? 0 : 255) << x << "," << y;
    }
  EXPECT_EQ(static_cast<const uint8_t*>(g->ScanLine(0))[0], 77);
}

}  // namespace
}  // namespace varnexa::testing
