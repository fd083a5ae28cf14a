// Rotation: the engines, the bitmap's rotation with its alpha channel, and
// the component method.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_services.h"
#include "foundation/hash_stream.h"
#include "foundation/pixel_formats.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "procfront/rotation.h"
#include "procfront_fixture.h"
#include "tests/support/exceptions.h"

namespace varnexa::testing {
namespace {

// Adds nothing to ProcTest, so it only groups the rotation tests under that setup. Exact turns are
// checked pixel by pixel through expectTurned; other angles through canvas sizes, corner and
// middle pixels, centroids or hashes. Where a call rotates in place and the picture from before is
// still needed, the test keeps the source and rotates a copy.
class RotationTest : public ProcTest {};

constexpr TColor kWhite = 0xFFFFFF;
// A TColor keeps red in its low byte, while 24-bit rows store blue first. That is why the corner
// tests below expect the bytes 0, 0, 255 for this colour.
constexpr TColor kRed = 0x0000FF;



// Source (W x H) turned by Quarters counter-clockwise, compared pixel by
// pixel with Turned.
void expectTurned(TVXBitmap& Source, TVXBitmap& Turned, int32_t Quarters) {
  const int32_t w = Source.GetWidth();
  const int32_t h = Source.GetHeight();
  // An odd number of quarters swaps the sides: a 5 x 3 source must come back as 3 x 5 for 1 or 3
  // quarters and as 5 x 3 for 0 or 2.
  const bool odd = Quarters % 2 != 0;
  // Format and size are asserted before the loop because it derives source positions from Turned's
  // size; with a wrong size they could fall outside the source. A failed ASSERT leaves this helper
  // only, and the calling test goes on.
  ASSERT_EQ(Turned.GetPixelFormat(), Source.GetPixelFormat());
  ASSERT_EQ(Turned.GetWidth(), odd ? h : w);
  ASSERT_EQ(Turned.GetHeight(), odd ? w : h);
  for (int32_t y = 0; y < Turned.GetHeight(); ++y)
    for (int32_t x = 0; x < Turned.GetWidth(); ++x) {
      // Zero quarters match none of the cases below, so the coordinates stay as they are and the
      // image must equal its source.
      int32_t sx = x, sy = y;
      // The mapping runs backwards, from output to source. With w = 5, output (0, 0) reads source
      // (4, 0): a counter-clockwise quarter brings the top right corner to the top left.
      if (Quarters == 1) sx = w - 1 - y, sy = x;
      if (Quarters == 2) sx = w - 1 - x, sy = h - 1 - y;
      // Three quarters counter-clockwise are one clockwise. With h = 3, output (0, 0) reads source
      // (0, 2), the bottom left corner.
      if (Quarters == 3) sx = y, sy = h - 1 - x;
      ASSERT_EQ(pixelAt(Turned, x, y), pixelAt(Source, sx, sy)) << "at " << x << "," << y;
    }
}

const TVXPixelFormat kAllFormats[] = {vx1g,  vx8p,    vx8g,    vx16g,    vx24RGB,
                                      vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};

// Multiples of 90 degrees must move pixels without resampling whatever mode is asked for, so the
// bytes are compared exactly. Ten formats, six angles and four paths make 240 rotations.
TEST_F(RotationTest, QuarterAndHalfTurnsMoveEveryFormatWhole) {
  struct Turn {
    double angle;
    int32_t quarters;
  };
  // Quarters are counted counter-clockwise after folding the angle into one turn: -90 is the same
  // as 270 and gives 3, while 360 gives 0 and must leave the image as it was.
  const Turn turns[] = {{90, 1}, {180, 2}, {270, 3}, {360, 0}, {-90, 3}, {-180, 2}};
  struct Path {
    const char* name;
    std::function<void(TVXBitmap&, double)> rotate;
    // True where the call also has to turn the alpha channel. VXRotateFast leaves that channel to
    // its caller, so its entry has false and no channel is made.
    bool alpha;
  };
  const Path paths[] = {
      {"RotateEx none", [](TVXBitmap& b, double a) { b.RotateEx(a, vxrNone, kRed, {}, nullptr); }, true},
      {"RotateEx fast", [](TVXBitmap& b, double a) { b.RotateEx(a, vxrFast, kRed, {}, nullptr); }, true},
      {"RotateEx bicubic", [](TVXBitmap& b, double a) { b.RotateEx(a, vxrBicubic, kRed, {}, nullptr); }, true},
      {"VXRotateFast", [](TVXBitmap& b, double a) { VXRotateFast(&b, true, nullptr, a, rgb(255, 0, 0), {}); }, false},
  };
  for (TVXPixelFormat format : kAllFormats)
    for (const Turn& turn : turns)
      for (const Path& path : paths) {
        SCOPED_TRACE(::testing::Message() << path.name << " format " << int(format) << " angle " << turn.angle);
        // Eleven columns: a bit row that ends inside a byte.
        const int32_t width = format == vx1g ? 11 : 5;
        auto source = makeImage(width, 3, format);
        fillPattern(*source, 3);
        // The first call to AlphaChannel() gives the source its channel. The pattern argument
        // differs from the image's, so a channel filled from the wrong bitmap would show.
        if (path.alpha) fillPattern(*source->AlphaChannel(), 101);
        TVXBitmap image(source.get());
        path.rotate(image, turn.angle);
        expectTurned(*source, image, turn.quarters);
        if (path.alpha) expectTurned(*source->AlphaChannel(), *image.AlphaChannel(), turn.quarters);
      }
}

TEST_F(RotationTest, QuarterTurnRoutinesTurnThreeAndOneBytePixels) {
  struct Case {
    TVXPixelFormat format;
    void (*turn)(TVXBitmap*, TVXBitmap*);
    int32_t quarters;
  };
  // The clockwise routines are entered as 3 quarters because expectTurned counts
  // counter-clockwise.
  const Case cases[] = {{vx24RGB, VXQuarterTurn24CW, 3},
                        {vx24RGB, VXQuarterTurn24CCW, 1},
                        {vx8g, VXQuarterTurn8CW, 3},
                        {vx8p, VXQuarterTurn8CCW, 1}};
  for (const Case& c : cases) {
    auto source = makeImage(4, 3, c.format);
    fillPattern(*source, 9);
    // The target starts empty: the routine has to give it the format and the swapped size, 3 x 4
    // here, which expectTurned checks first.
    TVXBitmap turned;
    c.turn(source.get(), &turned);
    expectTurned(*source, turned, c.quarters);
  }
  // A one-bit source packs several pixels into a byte, which a routine moving three bytes per
  // pixel cannot handle, so the call must raise.
  auto bits = makeImage(4, 3, vx1g);
  TVXBitmap turned;
  EXPECT_THROW(VXQuarterTurn24CW(bits.get(), &turned), EVXException);
}

TEST_F(RotationTest, CanvasSizesAt30DegreesPerEngine) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> rotate;
    int32_t width, height;
  };
  // The exact extent of 100 x 50 at 30 degrees is 86.60 + 25 = 111.60 by 50 + 43.30 = 93.30. The
  // expected sizes therefore tell the engines apart: 112 x 94 is rounded up, 112 x 93 rounded to
  // nearest and 111 x 93 truncated. For the RotateEx and Rotate entries the size shows which
  // engine was chosen, so 8-bit bicubic turns out to use the nearest-pixel canvas. The
  // interpolating and bilevel engines share a size and are not separated by it.
  const Case cases[] = {
      {"shear", vx24RGB, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(0, 0, 0), {}); }, 112, 94},
      {"shear 8-bit", vx8g, [](TVXBitmap& b) { VXRotateFast8Bit(&b, true, 0, 30, {}, nullptr); }, 112, 94},
      {"interpolating", vx24RGB,
       [](TVXBitmap& b) { VXRotateInterpolated(&b, 0, vxrBilinear, 30, {}, nullptr); }, 111, 93},
      {"interpolating 8-bit", vx8g, [](TVXBitmap& b) { VXRotateInterpolated8Bit(&b, 0, vxrBicubic, 30); }, 111, 93},
      {"nearest", vx24RGB, [](TVXBitmap& b) { VXRotateNearest(&b, 0, nullptr, 30, {}); }, 112, 93},
      {"bilevel", vx1g, [](TVXBitmap& b) { VXRotate1Bit(&b, false, nullptr, 30); }, 111, 93},
      {"bilevel 8-bit", vx8g, [](TVXBitmap& b) { VXRotate8BitNoAntialias(&b, 0, 30); }, 111, 93},
      // The bitmap's choice of engine.
      {"RotateEx fast", vx24RGB, [](TVXBitmap& b) { b.RotateEx(30, vxrFast, 0, {}, nullptr); }, 112, 94},
      {"RotateEx bilinear", vx24RGB, [](TVXBitmap& b) { b.RotateEx(30, vxrBilinear, 0, {}, nullptr); }, 111, 93},
      {"RotateEx none", vx24RGB, [](TVXBitmap& b) { b.RotateEx(30, vxrNone, 0, {}, nullptr); }, 112, 93},
      {"RotateEx 8-bit bicubic", vx8g, [](TVXBitmap& b) { b.RotateEx(30, vxrBicubic, 0, {}, nullptr); }, 112, 93},
      {"RotateEx 1-bit bicubic", vx1g, [](TVXBitmap& b) { b.RotateEx(30, vxrBicubic, 0, {}, nullptr); }, 111, 93},
      {"Rotate without antialias", vx24RGB, [](TVXBitmap& b) { b.Rotate(30, false, vxrBicubic, 0); }, 112, 93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = makeImage(100, 50, c.format);
    image->Fill(0.0);
    c.rotate(*image);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(image->GetPixelFormat(), c.format);
  }
}

TEST_F(RotationTest, ShearEngineReducesTheAngleToThousandths) {
  struct Case {
    double angle, same;
  };
  // 370.0004 loses the digit beyond the thousandths and then a whole turn, which leaves 10. The
  // sign survives the reduction, so -370 becomes -10.
  const Case cases[] = {{370.0004, 10}, {-370, -10}, {720, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    auto source = makeImage(9, 6, vx24RGB);
    fillPattern(*source, 5);
    TVXBitmap image(source.get());
    TVXBitmap expected(source.get());
    VXRotateFast(&image, true, nullptr, c.angle, rgb(1, 2, 3), {});
    // For 720 the expected bitmap stays an unrotated copy, as two whole turns must change nothing.
    if (c.same != 0) VXRotateFast(&expected, true, nullptr, c.same, rgb(1, 2, 3), {});
    // Sizes are asserted first so that a wrong canvas is told apart from wrong pixels, which a
    // differing hash alone would not do.
    ASSERT_EQ(image.GetWidth(), expected.GetWidth());
    ASSERT_EQ(image.GetHeight(), expected.GetHeight());
    EXPECT_EQ(image.GetHash(CALG_MD5), expected.GetHash(CALG_MD5));
  }
}

// The centroid of the pixels whose green lies in Low .. High.
TDPoint centroid(TVXBitmap& Bitmap, int32_t Low, int32_t High) {
  double sx = 0, sy = 0, n = 0;
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < Bitmap.GetWidth(); ++x) {
      const int32_t g = Bitmap.GetPixels(x, y).g;
      if (g >= Low && g <= High) sx += x, sy += y, n += 1;
    }
  // With no matching pixel the result is a point far outside the images used here. The distance
  // checks then fail, where a division by zero would have given NaN.
  return n > 0 ? TDPoint{sx / n, sy / n} : TDPoint{-1000, -1000};
}

TEST_F(RotationTest, EveryEngineTurnsCounterClockwise) {
  using Rotate = std::function<void(TVXBitmap&, double)>;
  struct Case {
    const char* name;
    TVXPixelFormat format;
    double angle;
    Rotate rotate;
  };
  // Angles of both signs appear, so an engine that ignored the sign or turned the wrong way would
  // put the marker on the wrong side of the horizontal.
  const Case cases[] = {
      {"shear", vx24RGB, 30, [](TVXBitmap& b, double a) { VXRotateFast(&b, true, nullptr, a, rgb(0, 0, 0), {}); }},
      {"shear 8-bit", vx8g, -30, [](TVXBitmap& b, double a) { VXRotateFast8Bit(&b, false, 0, a, {}, nullptr); }},
      {"bilinear", vx24RGB, 30,
       [](TVXBitmap& b, double a) { VXRotateInterpolated(&b, 0, vxrBilinear, a, {}, nullptr); }},
      {"bicubic 8-bit", vx8g, -30, [](TVXBitmap& b, double a) { VXRotateInterpolated8Bit(&b, 0, vxrBicubic, a); }},
      {"nearest", vx48RGB, 30, [](TVXBitmap& b, double a) { VXRotateNearest(&b, 0, nullptr, a, {}); }},
      {"bilevel", vx1g, 30, [](TVXBitmap& b, double a) { VXRotate1Bit(&b, false, nullptr, a); }},
      {"bilevel 8-bit", vx8g, -30, [](TVXBitmap& b, double a) { VXRotate8BitNoAntialias(&b, 0, a); }},
      {"fast, other format", vxCMYK, 30,
       [](TVXBitmap& b, double a) { VXRotateFast(&b, true, nullptr, a, rgb(0, 0, 0), {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A grey square on black with a white 3 x 3 block 10 pixels right of its
    // centre; a one-bit image has no grey: the canvas centre stands for it.
    auto image = makeImage(41, 41, c.format);
    for (int32_t y = 0; y < 41; ++y)
      for (int32_t x = 0; x < 41; ++x) {
        // The block covers columns 29 .. 31 and rows 19 .. 21. Its centre (30, 20) lies exactly 10
        // pixels right of the image centre (20, 20).
        const bool white = x >= 29 && x <= 31 && y >= 19 && y <= 21;
        image->SetPixels(x, y, white ? rgb(255, 255, 255) : rgb(100, 100, 100));
        // Overwrites what SetPixels made of the grey in a one-bit image, so that the block alone
        // is white and the rest is black like the uncovered corners.
        if (c.format == vx1g) image->SetPixels_vx1g(x, y, white);
      }
    c.rotate(*image, c.angle);
    const double r = c.angle * std::numbers::pi / 180;
    // The range 50 .. 255 takes in the grey square and the block but not the black corners. Each
    // pixel counts once whatever its level, so the white block does not pull the centroid towards
    // itself.
    const TDPoint picture = c.format == vx1g
                                ? TDPoint{(image->GetWidth() - 1) / 2.0, (image->GetHeight() - 1) / 2.0}
                                : centroid(*image, 50, 255);
    // From 200 up only the block and the brighter part of its blended rim count; the grey of 100
    // stays out.
    const TDPoint marker = centroid(*image, 200, 255);
    // The bilevel engine's truncation toward zero widens the middle.
    const double tolerance = c.format == vx1g ? 1.5 : 1.0;
    EXPECT_NEAR(marker.X - picture.X, 10 * std::cos(r), tolerance);
    // Rows grow downwards, hence the minus sign. At 30 degrees the marker must move from (10, 0)
    // to about (8.66, -5), which is up and therefore counter-clockwise; at -30 degrees to (8.66,
    // 5).
    EXPECT_NEAR(marker.Y - picture.Y, -10 * std::sin(r), tolerance);
  }
}

// A 20 x 20 grey image of vertical stripes, Columns[x mod 4] in column x.
std::unique_ptr<TVXBitmap> stripes(const std::array<uint8_t, 4>& Columns) {
  auto image = makeImage(20, 20, vx24RGB);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const uint8_t v = Columns[static_cast<size_t>(x % 4)];
      image->SetPixels_vx24RGB(x, y, rgb(v, v, v));
    }
  return image;
}

// The stripes are vertical, so the rows are all equal and blending between them changes nothing:
// the sampled value depends on the horizontal weights alone.
TEST_F(RotationTest, InterpolationTruncatesBilinearAndClampsBicubic) {
  // At 30 degrees the 27 x 27 canvas's pixel (13, 13) samples the source at
  // (9.5, 9.5): halfway between columns 9 and 10, weights -1/8, 5/8, 5/8,
  // -1/8 for the bicubic taps at columns 8 .. 11.
  struct Case {
    const char* name;
    std::array<uint8_t, 4> columns;
    TVXAntialiasMode mode;
    uint8_t centre;
  };
  // Columns 8 .. 11 hold the four stripe values in order. Bilinear takes the middle two: 11 and 12
  // give 11.5, where 11 proves truncation, since rounding would give 12. Bicubic gives -1/8 * (255
  // + 255) = -63.75 for the undershoot, held to 0, and 5/8 * (255 + 255) = 318.75 for the
  // overshoot, held to 255. Without the clamp a byte would wrap round.
  const Case cases[] = {
      {"bilinear 11.5", {12, 11, 12, 11}, vxrBilinear, 11},
      {"bilinear 10.5", {11, 10, 11, 10}, vxrBilinear, 10},
      {"bicubic undershoot", {255, 0, 0, 255}, vxrBicubic, 0},
      {"bicubic overshoot", {0, 255, 255, 0}, vxrBicubic, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = stripes(c.columns);
    VXRotateInterpolated(image.get(), 0, c.mode, 30, {}, nullptr);
    ASSERT_EQ(image->GetWidth(), 27);
    ASSERT_EQ(image->GetHeight(), 27);
    EXPECT_EQ(image->GetPixels_vx24RGB(13, 13), rgb(c.centre, c.centre, c.centre));
  }
  // The 8-bit core samples alike.
  auto grey = makeImage(20, 20, vx8g);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) grey->SetPixels_vx8(x, y, x % 2 == 0 ? 12 : 11);
  VXRotateInterpolated8Bit(grey.get(), 0, vxrBilinear, 30);
  EXPECT_EQ(grey->GetPixels_vx8(13, 13), 11);
}

TEST_F(RotationTest, RowBandsGiveTheResultOfOneThread) {
  auto source = makeImage(60, 40, vx24RGB);
  fillPattern(*source, 17);
  auto* settings = VXGetGlobalSettings();
  // These settings are global. They are saved here and put back before the first check, because a
  // failed ASSERT leaves the test at once and would otherwise carry the values into later tests.
  const int64_t minSize = settings->ImageProcThreadsMinSize;
  const int32_t maxThreads = settings->ImageProcMaxThreads();
  TVXBitmap single(source.get());
  // A threshold of 2^40 is far beyond a 60 x 40 image and keeps the work on one thread; the
  // threshold of 1 further down lets even this small image be split.
  settings->ImageProcThreadsMinSize = int64_t{1} << 40;
  VXRotateInterpolated(&single, kRed, vxrBicubic, 33, {}, nullptr);
  TVXBitmap banded(source.get());
  settings->ImageProcThreadsMinSize = 1;
  settings->SetImageProcMaxThreads(4);
  std::vector<int32_t> reported;
  VXRotateInterpolated(&banded, kRed, vxrBicubic, 33, [&](TObject*, int32_t p) { reported.push_back(p); }, nullptr);
  settings->ImageProcThreadsMinSize = minSize;
  settings->SetImageProcMaxThreads(maxThreads);
  EXPECT_EQ(banded.GetHash(CALG_MD5), single.GetHash(CALG_MD5));
  ASSERT_FALSE(reported.empty());
  // Equal neighbours pass here, as is_sorted asks only that progress never falls. The shear test
  // below is stricter and allows no repeats.
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_LT(reported.back(), 100);
}

TEST_F(RotationTest, UncoveredCornersTakeTheBackground) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> rotate;
    // The bytes pixelAt must return for a corner, in storage order; for a one-bit image a single
    // element, 0 or 1.
    std::vector<uint8_t> corner;
  };
  // The background is given as each engine takes it: a TColor, a TRGB or, for the 8-bit ones, a
  // plain level such as 77. VXRotateFast on an 8-bit image has to turn its colour into a level,
  // white becoming 255.
  const Case cases[] = {
      {"shear", vx24RGB, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(255, 0, 0), {}); }, {0, 0, 255}},
      {"shear 8-bit", vx8g, [](TVXBitmap& b) { VXRotateFast8Bit(&b, true, 77, 30, {}, nullptr); }, {77}},
      {"shear 8-bit from a colour", vx8g,
       [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(255, 255, 255), {}); }, {255}},
      {"bilinear", vx24RGB, [](TVXBitmap& b) { VXRotateInterpolated(&b, kRed, vxrBilinear, 30, {}, nullptr); },
       {0, 0, 255}},
      {"bicubic 8-bit", vx8g, [](TVXBitmap& b) { VXRotateInterpolated8Bit(&b, 77, vxrBicubic, 30); }, {77}},
      {"nearest", vx24RGB, [](TVXBitmap& b) { VXRotateNearest(&b, kRed, nullptr, 30, {}); }, {0, 0, 255}},
      {"nearest 8-bit", vx8g, [](TVXBitmap& b) { VXRotateNearest(&b, 77, nullptr, 30, {}); }, {77}},
      {"bilevel 8-bit", vx8g, [](TVXBitmap& b) { VXRotate8BitNoAntialias(&b, 77, 30); }, {77}},
      // One-bit images: white corners wherever white is asked for.
      {"1-bit nearest white", vx1g, [](TVXBitmap& b) { VXRotateNearest(&b, kWhite, nullptr, 30, {}); }, {1}},
      {"1-bit nearest black", vx1g, [](TVXBitmap& b) { VXRotateNearest(&b, 0, nullptr, 30, {}); }, {0}},
      {"1-bit RotateEx none white", vx1g, [](TVXBitmap& b) { b.RotateEx(30, vxrNone, kWhite, {}, nullptr); }, {1}},
      {"1-bit fast white", vx1g, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(255, 255, 255), {}); },
       {1}},
      {"1-bit fast red", vx1g, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(255, 0, 0), {}); }, {0}},
      {"1-bit bilevel black", vx1g, [](TVXBitmap& b) { VXRotate1Bit(&b, false, nullptr, 30); }, {0}},
      // Formats without a shear engine keep their own format and values.
      {"fast on 48-bit", vx48RGB,
       [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 30, rgb(255, 255, 255), {}); },
       {255, 255, 255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = makeImage(10, 6, c.format);
    // The inside is the opposite of the background in every case: a bit
    // level of the other value, a mid grey otherwise.
    for (int32_t y = 0; y < 6; ++y) {
      auto* row = static_cast<uint8_t*>(image->ScanLine(y));
      // Rounded up to whole bytes: ten one-bit pixels need (10 + 7) / 8 = 2 bytes, ten 48-bit
      // pixels 60.
      const int64_t bytes = (int64_t{10} * VXBitsPerPixelOf(c.format) + 7) / 8;
      for (int64_t i = 0; i < bytes; ++i) row[i] = c.format == vx1g ? (c.corner[0] ? 0x00 : 0xFF) : 0x40;
    }
    c.rotate(*image);
    ASSERT_EQ(image->GetPixelFormat(), c.format);
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
      EXPECT_EQ(pixelAt(*image, x, y), c.corner) << x << "," << y;
    // The middle keeps the picture.
    const std::vector<uint8_t> inside =
        c.format == vx1g ? std::vector<uint8_t>{uint8_t(c.corner[0] ? 0 : 1)}
                         : std::vector<uint8_t>(static_cast<size_t>(VXBitsPerPixelOf(c.format) / 8), 0x40);
    // The source is one flat value, so any blend of neighbours gives that value again. This allows
    // an exact comparison even for the interpolating and shear engines.
    EXPECT_EQ(pixelAt(*image, w / 2, h / 2), inside);
  }
}

TEST_F(RotationTest, AlphaChannelTurnsAlongWithTransparentCorners) {
  struct Case {
    TVXPixelFormat format;
    TVXAntialiasMode mode;
  };
  const Case cases[] = {{vx24RGB, vxrFast},  {vx24RGB, vxrBilinear}, {vx24RGB, vxrBicubic}, {vx24RGB, vxrNone},
                        {vx1g, vxrFast},     {vx1g, vxrNone},        {vx8g, vxrBilinear},   {vx48RGB, vxrFast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " mode " << int(c.mode));
    auto image = makeImage(16, 10, c.format);
    image->Fill(0.0);
    // The channel starts at 255 throughout, so any 0 found afterwards was put there by the
    // rotation.
    image->AlphaChannel()->Fill(255.0);
    int32_t changes = 0;
    image->OnChanged = [&](TObject*) { ++changes; };
    image->RotateEx(25, c.mode, kWhite, {}, nullptr);
    TVXBitmap* alpha = image->AlphaChannel();
    // Canvas sizes differ between engines, so the channel must follow the size the image really
    // got and not one worked out by a rule of its own.
    ASSERT_EQ(alpha->GetWidth(), image->GetWidth());
    ASSERT_EQ(alpha->GetHeight(), image->GetHeight());
    EXPECT_EQ(alpha->GetPixelFormat(), vx8g);
    EXPECT_EQ(alpha->GetPixels_vx8(0, 0), 0);
    EXPECT_EQ(alpha->GetPixels_vx8(alpha->GetWidth() - 1, alpha->GetHeight() - 1), 0);
    EXPECT_EQ(alpha->GetPixels_vx8(alpha->GetWidth() / 2, alpha->GetHeight() / 2), 255);
    EXPECT_GT(changes, 0);
  }
}

// The engines rotate in place and replace the pixels, but palette, origin, colour profile and
// change handler belong to the bitmap and have to outlive that, with and without an alpha channel.
TEST_F(RotationTest, InPlaceEnginesKeepTheBitmapsOwnSettings) {
  using Rotate = std::function<void(TVXBitmap&)>;
  struct Case {
    const char* name;
    TVXPixelFormat format;
    Rotate rotate;
  };
  const Case cases[] = {
      {"shear 8-bit", vx8p, [](TVXBitmap& b) { VXRotateFast8Bit(&b, true, 3, 20, {}, nullptr); }},
      {"bilevel 8-bit", vx8p, [](TVXBitmap& b) { VXRotate8BitNoAntialias(&b, 3, 20); }},
      {"nearest", vx8p, [](TVXBitmap& b) { VXRotateNearest(&b, 3, nullptr, 20, {}); }},
      {"quarter", vx8p, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 90, rgb(0, 0, 0), {}); }},
      {"shear", vx24RGB, [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 20, rgb(0, 0, 0), {}); }},
      {"bilinear", vx24RGB, [](TVXBitmap& b) { VXRotateInterpolated(&b, 0, vxrBilinear, 20, {}, nullptr); }},
  };
  for (const Case& c : cases)
    for (bool withAlpha : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (withAlpha ? " with alpha" : ""));
      auto image = makeImage(12, 7, c.format);
      fillPattern(*image, 1);
      if (c.format == vx8p)
        for (int32_t i = 0; i < 256; ++i) image->SetPalette(i, rgb(uint8_t(i), uint8_t(255 - i), 9));
      if (withAlpha) image->AlphaChannel()->Fill(200.0);
      image->SetOrigin(vxboTOPLEFT);
      image->ColorProfile()->Assign_sRGBProfile();
      int32_t changes = 0;
      image->OnChanged = [&](TObject*) { ++changes; };
      c.rotate(*image);
      EXPECT_GT(changes, 0);
      EXPECT_EQ(image->Origin(), vxboTOPLEFT);
      EXPECT_TRUE(image->ColorProfile()->IsValid());
      EXPECT_EQ(image->GetPixelFormat(), c.format);
      if (c.format == vx8p) {
        // Entry 200 was set to (200, 255 - 200, 9), a colour that no plain grey palette holds.
        EXPECT_EQ(image->GetPalette(200), rgb(200, 55, 9));
      }
      // The engines leave the alpha channel to their caller.
      EXPECT_EQ(image->HasAlphaChannel(), withAlpha);
      // The handler must still be attached after the rotation: the Fill that follows has to raise
      // the count once more.
      const int32_t before = changes;
      image->Fill(0.0);
      EXPECT_GT(changes, before);
    }
}

TEST_F(RotationTest, FileBackedImagesRotateAsMemoryImages) {
  using Rotate = std::function<void(TVXBitmap&)>;
  const Rotate engines[] = {
      [](TVXBitmap& b) { VXRotateFast(&b, true, nullptr, 25, rgb(9, 8, 7), {}); },
      [](TVXBitmap& b) { VXRotateInterpolated(&b, kRed, vxrBicubic, 25, {}, nullptr); },
      [](TVXBitmap& b) { VXRotateNearest(&b, kRed, nullptr, 25, {}); },
      [](TVXBitmap& b) { b.RotateEx(-90, vxrFast, kRed, {}, nullptr); },
  };
  for (const Rotate& rotate : engines) {
    auto memory = makeImage(13, 9, vx24RGB);
    fillPattern(*memory, 21);
    TVXBitmap file;
    // Memory is asked for, but with a minimum file size of 1 the assigned 13 x 9 image goes to a
    // file. The assertion on Location() makes sure of it; otherwise two memory images would be
    // compared.
    file.SetMinFileSize(1);
    file.SetLocation(vxMemory);
    file.Assign(memory.get());
    ASSERT_EQ(file.Location(), vxFile);
    rotate(*memory);
    rotate(file);
    ASSERT_EQ(file.GetWidth(), memory->GetWidth());
    EXPECT_EQ(file.GetHash(CALG_MD5), memory->GetHash(CALG_MD5));
  }
}

TEST_F(RotationTest, BilevelEngineSamplesMinus270AndTurnsExactAngles) {
  // -270 is not an exact turn: c = 0, s = -1 and an H x W canvas, whose
  // centres fall between pixels for even sizes.
  auto source = makeImage(4, 2, vx1g);
  // Row 0 becomes 1001 and row 1 becomes 0100. The rows differ in three columns, so reading row 1
  // for the second output column would be noticed.
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) source->SetPixels_vx1g(x, y, (x + 2 * y) % 3 == 0);
  TVXBitmap sampled(source.get());
  VXRotate1Bit(&sampled, false, nullptr, -270);
  ASSERT_EQ(sampled.GetWidth(), 2);
  ASSERT_EQ(sampled.GetHeight(), 4);
  // Output (x, y) reads source column Trunc(-(y - 1.5) + 1.5) = 3 - y of
  // row Trunc(x - 0.5) + Trunc(0.5) = 0: both output columns come from
  // source row 0, where the exact turn would read rows 0 and 1.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 2; ++x)
      EXPECT_EQ(sampled.GetPixels_vx1g(x, y), source->GetPixels_vx1g(3 - y, 0)) << x << "," << y;
  // Odd sizes have whole centres: sampling then gives the exact turn.
  auto odd = makeImage(5, 3, vx1g);
  fillPattern(*odd, 7);
  TVXBitmap turned(odd.get());
  VXRotate1Bit(&turned, false, nullptr, -270);
  expectTurned(*odd, turned, 1);
}

TEST_F(RotationTest, ShearProgressRisesAndReportsChangesOnly) {
  auto image = makeImage(30, 20, vx24RGB);
  image->Fill(0.0);
  std::vector<int32_t> reported;
  VXRotateFast(image.get(), true, nullptr, 20, rgb(0, 0, 0), [&](TObject*, int32_t p) { reported.push_back(p); });
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.front(), 0);
  // adjacent_find with greater_equal looks for a report that is not larger than the one before;
  // reaching the end means a strict rise.
  EXPECT_TRUE(std::adjacent_find(reported.begin(), reported.end(), std::greater_equal<int32_t>()) == reported.end());
  EXPECT_LT(reported.back(), 100);
}

TEST_F(RotationTest, EmptyNullAndBadAngles) {
  TVXBitmap empty;
  EXPECT_NO_THROW(empty.RotateEx(30, vxrBilinear, 0, {}, nullptr));
  EXPECT_TRUE(empty.IsEmpty());
  VXRotateFast(&empty, true, nullptr, 30, rgb(0, 0, 0), {});
  VXRotateNearest(&empty, 0, nullptr, 30, {});
  VXRotateInterpolated(&empty, 0, vxrBilinear, 30, {}, nullptr);
  VXRotate1Bit(&empty, true, nullptr, 30);
  EXPECT_TRUE(empty.IsEmpty());
  TVXBitmap target;
  // With an empty source the separate target is not given a canvas either.
  VXRotateNearestTo(&empty, &target, 0, nullptr, {}, 30);
  EXPECT_TRUE(target.IsEmpty());
  VXRotateFast(nullptr, true, nullptr, 30, rgb(0, 0, 0), {});
  VXRotateNearest(nullptr, 0, nullptr, 30, {});

  auto image = uniformRGB(4, 3, rgb(5, 6, 7));
  // NaN and infinity must raise before the bitmap is touched, which the unchanged width confirms.
  EXPECT_THROW(image->RotateEx(std::nan(""), vxrFast, 0, {}, nullptr), EVXException);
  EXPECT_THROW(VXRotateNearest(image.get(), 0, nullptr, INFINITY, {}), EVXException);
  EXPECT_EQ(image->GetWidth(), 4);
  // Formats an engine does not serve are left alone.
  VXRotateFast8Bit(image.get(), true, 0, 30, {}, nullptr);
  VXRotate8BitNoAntialias(image.get(), 0, 30);
  VXRotateInterpolated8Bit(image.get(), 0, vxrBilinear, 30);
  EXPECT_EQ(image->GetWidth(), 4);
}

TEST_F(RotationTest, BitmapRotationNamesAMissingService) {
  auto image = uniformRGB(4, 3, rgb(5, 6, 7));
  // An empty table takes the geometry services away, so RotateEx has no engine to call and must
  // raise an error that contains the name of the one it needed.
  installGeometryServices(GeometryServices{});
  EXPECT_TRUE(raisesContaining<EVXException>([&] { image->RotateEx(30, vxrFast, 0, {}, nullptr); }, "RotateFast"));
  // The services are shared by the whole process. They go back before the next check, as later
  // tests rotate through them too.
  installProcessingServices();
  EXPECT_EQ(image->GetWidth(), 4);
}

using Events = ProcEvents;

TEST_F(RotationTest, ComponentRotateRecordsACaptionedUndoStep) {
  struct Case {
    double angle;
    const char* caption;
  };
  // The caption shows the opposite sign and drops the fraction: -30.7 gives 30, where rounding
  // would give 31. 270 is first folded to -90 and so reads 90.
  const Case cases[] = {{90, "Rotate -90\u00B0"}, {-30.7, "Rotate 30\u00B0"}, {270, "Rotate 90\u00B0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto image = uniformRGB(6, 4, rgb(1, 2, 3));
    Events events;
    auto proc = undoingProc(*image, events);
    proc->Rotate(c.angle, vxrFast, -1);
    EXPECT_EQ(events.finishes, 1);
    ASSERT_EQ(proc->UndoCount(), 1);
    TVXUndoSource source;
    int32_t operation = 0;
    std::string caption;
    int32_t undoIndex = 0;
    proc->GetUndoInfo(0, source, operation, caption, undoIndex);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(operation, 84);
    // A quarter turn had made the image 4 x 6; the undo step must bring back 6 x 4.
    proc->Undo(false);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 4);
  }
}

TEST_F(RotationTest, ComponentRotateByZeroDoesNothingAndMinusOneMeansBackground) {
  auto image = uniformRGB(6, 4, rgb(1, 2, 3));
  Events events;
  auto proc = undoingProc(*image, events);
  // A zero angle is no operation at all: no finish event and no undo step, so the undo list does
  // not fill with empty entries.
  proc->Rotate(0, vxrBilinear, -1);
  EXPECT_EQ(events.finishes, 0);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(image->GetWidth(), 6);

  proc->SetBackground(kRed);
  // With antialiasing off the bicubic mode has no effect, and -1 stands for the background set
  // just above, which must show in the corner.
  proc->Rotate(30, false, vxrBicubic, -1);
  EXPECT_EQ(events.finishes, 1);
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 0), rgb(255, 0, 0));
  // Without antialiasing the nearest engine's canvas: Round(6 cos 30 + 4 sin 30)
  // by Round(6 sin 30 + 4 cos 30).
  EXPECT_EQ(image->GetWidth(), 7);
  // 5.196 + 2 = 7.196 gives 7 and 3 + 3.464 = 6.464 gives 6; rounding up would give 8 x 7.
  EXPECT_EQ(image->GetHeight(), 6);
}

}  // namespace
}  // namespace varnexa::testing
