// RenderToTVXBitmap: zoom filters against the processing module's
// resamplers, render operations, alpha and transparency, clipping, the
// display adjustments and the coordinate tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "bitmap/render_services.h"
#include "bitmap/virtual_bitmaps.h"
#include "foundation/pixel_blending.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/proc_unit.h"
#include "procfront/resample_filter.h"
#include "procfront/stretch.h"
#include "tests/bitmap/bitmap_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

using testing::samePixels;

// The bytes are in the order blue, green, red, and each product wraps at 256. Colours vary with
// both coordinates, so a pixel drawn one column or row off shows a different value: (0, 0) gives
// 0, 0, 0 and (1, 0) gives 37, 5, 3. Tests call this directly to work out the expected colour of a
// source pixel.
TRGB patternColour(int32_t x, int32_t y) {
  return TRGB{uint8_t((x * 37 + y * 11) & 255), uint8_t((x * 5 + y * 53) & 255), uint8_t((x * y + 3 * x) & 255)};
}

// Builds a memory image in any tested format, deriving its samples from patternColour. Formats
// without a case of their own fall to the default branch, which stores 24 bit colours, so a new
// format needs a case here first.
std::unique_ptr<TVXBitmap> pattern(int32_t w, int32_t h, TVXPixelFormat format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(w, h, format));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = patternColour(x, y);
      switch (format) {
        case vx1g:
          // Bilevel columns go in pairs and each row moves the pattern on by one: row 0 starts 0,
          // 0, 1, 1 and row 1 starts 1, 1, 0, 0.
          b->SetPixels_vx1g(x, y, ((x / 2 + y) & 1) != 0);
          break;
        case vx8g:
        case vx8p:
          b->SetPixels_vx8(x, y, c.g);
          break;
        case vx16g:
          // Multiplying by 257 spreads a byte over 16 bits, 255 becoming 65535. Adding x makes the
          // low byte differ from the high one, and the cast wraps where the sum passes 65535.
          b->SetPixels_vx16g(x, y, uint16_t(c.g * 257 + x));
          break;
        case vx32f:
          b->SetPixels_vx32f(x, y, float(c.g) / 255.0f);
          break;
        case vx48RGB:
          // The three channels get different low bytes, so a conversion that mixes up bytes or
          // channels shows. A green of 255 gives 65538, which wraps to 2.
          b->SetPixels_vx48RGB(x, y, TRGB48{uint16_t(c.r * 257), uint16_t(c.g * 257 + 3), uint16_t(c.b * 256)});
          break;
        case vx32RGB:
          // The fourth byte is a constant that is not part of the colour; it must not turn up in
          // the drawn pixel.
          b->SetPixels_vx32RGB(x, y, TRGBA{c.b, c.g, c.r, 9});
          break;
        case vxCMYK:
          b->SetPixels_vxCMYK(x, y, TCMYK{c.r, c.g, c.b, uint8_t(x * 3)});
          break;
        case vxCIELab:
          // The divisions keep the samples in a middle range: the first runs from 10 to 95, the
          // other two from -32 to 31, which fits their signed bytes.
          b->SetPixels_vxCIELab(x, y, TCIELab{uint8_t(c.g / 3 + 10), int8_t(c.r / 4 - 32), int8_t(c.b / 4 - 32)});
          break;
        default:
          b->SetPixels_vx24RGB(x, y, c);
          break;
      }
    }
  // Blue falls while green rises, so no entry is a grey and none equals its own index in all
  // channels. Drawing the raw index instead of looking it up would therefore be noticed.
  if (format == vx8p)
    for (int32_t i = 0; i < 256; ++i) b->SetPalette(i, TRGB{uint8_t(255 - i), uint8_t(i), uint8_t(i / 2)});
  return b;
}

// Gives the destination one known colour, so a test can tell pixels that were drawn from pixels
// that were left alone.
std::unique_ptr<TVXBitmap> canvasOf(int32_t w, int32_t h, TRGB fill) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(w, h, vx24RGB));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixels_vx24RGB(x, y, fill);
  return b;
}

std::string describe(const TRGB& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class Render : public testing::BitmapTest {
protected:
  void SetUp() override {
    BitmapTest::SetUp();
    // Comes after the base set-up and before each test body, since the tests below reach the
    // processing module through renderServices() and compare zoomed drawing with its resamplers.
    installProcessingServices();
  }
};

// ---- zoom filters ------------------------------------------------------------------------

struct ZoomCase {
  // A factor, not a percentage: 0.25 reduces to a quarter.
  double zoom;
  TResampleFilter filter;
};

class RenderZoom : public Render, public ::testing::WithParamInterface<ZoomCase> {};

// The rendered zoom equals the resampler's result for the source rectangle
// the renderer takes: the columns and rows that the first and last
// destination pixels map to.
TEST_P(RenderZoom, DrawsThePixelsOfTheResampler) {
  const ZoomCase c = GetParam();
  constexpr int32_t sw = 60, sh = 45;
  auto src = pattern(sw, sh);
  // The sizes are rounded separately, so the two directions may scale a little differently. At
  // 0.25 the 60 x 45 image becomes 15 x 11, which is 4 columns to one but about 4.09 rows to one.
  const auto dw = static_cast<int32_t>(Round(sw * c.zoom));
  const auto dh = static_cast<int32_t>(Round(sh * c.zoom));
  // Four more pixels each way, with drawing at (2, 2), leave a border two pixels wide around the
  // drawn rectangle.
  auto dst = canvasOf(dw + 4, dh + 4, TRGB{1, 2, 3});
  src->RenderToTVXBitmapEx(dst.get(), 2, 2, dw, dh, 0, 0, sw, sh, false, 255, c.filter, vxlNormal, 1.0);

  TVXBitmap expected;
  expected.SetLocation(vxMemory);
  ASSERT_TRUE(expected.Allocate(dw, dh, vx24RGB));
  // At equal size the filter has no effect: whatever c.filter is, the expected image is a plain
  // copy.
  if (dw == sw && dh == sh) {
    expected.Assign(src.get());
  } else if (c.filter == rfNone) {
    // Without a filter each destination pixel takes the source pixel its own position truncates
    // to. With 11 rows from 45, row 10 gives 40.9 and so reads row 40.
    for (int32_t y = 0; y < dh; ++y)
      for (int32_t x = 0; x < dw; ++x)
        expected.SetPixels_vx24RGB(x, y, src->GetPixels_vx24RGB(int32_t(Trunc(x * double(sw) / dw)),
                                                                 int32_t(Trunc(y * double(sh) / dh))));
  } else {
    // Finds the source column or row that the last destination pixel maps to, capped at n.
    // Enlarging 60 to 200 gives 199 x 0.3 = 59.7, so 59 and the whole width. Reducing 60 to 15
    // gives 14 x 4 = 56, so columns 57 to 59 do not reach the resampler.
    const auto last = [](int32_t d, int32_t s, int32_t n) {
      return int32_t(std::min<int64_t>(Trunc((d - 1) * (double(s) / d)), n));
    };
    // The rectangle's right and bottom are inclusive. The expected image has to be made from this
    // part and not from the whole source, or reductions would differ from what the renderer draws.
    TVXBitmap part(src.get(), TRect{0, 0, last(dw, sw, sw), last(dh, sh, sh)});
    _ResampleEx(&part, &expected, nullptr, c.filter, {}, nullptr, nullptr);
  }
  // Cuts the drawn rectangle out of the canvas; from 2 to dw + 1 inclusive is dw columns.
  TVXBitmap drawn(dst.get(), TRect{2, 2, dw + 1, dh + 1});
  EXPECT_TRUE(samePixels(drawn, expected));
  // Nothing around the rectangle is touched.
  for (int32_t x = 0; x < dw + 4; ++x) {
    // Checks the outermost row above and the outermost row below the rectangle over the full
    // canvas width.
    EXPECT_EQ(dst->GetPixels_vx24RGB(x, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(dst->GetPixels_vx24RGB(x, dh + 3), (TRGB{1, 2, 3}));
  }
}

// Three zooms with 18 filters make 54 cases. The zoom of 1.0 exercises the plain copy, the other
// two the reducing and the enlarging paths of each filter.
std::vector<ZoomCase> zoomCases() {
  std::vector<ZoomCase> cases;
  for (const double zoom : {0.25, 1.0, 10.0 / 3.0})
    for (const TResampleFilter f :
         {rfNone, rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear, rfFastLinear,
          rfBilinear, rfBicubic, rfProjectBW, rfProjectWB, rfWICNearestNeighbor, rfWICLinear, rfWICCubic, rfWICFant})
      cases.push_back({zoom, f});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Filters, RenderZoom, ::testing::ValuesIn(zoomCases()),
                         [](const ::testing::TestParamInfo<ZoomCase>& param) {
                           // Test names must be unique and may hold no decimal point, so the zoom
                           // is written as a whole percentage: 10 / 3 becomes z333. The filter's
                           // number tells apart cases of the same zoom.
                           return "z" + std::to_string(int(Round(param.param.zoom * 100))) + "_f" +
                                  std::to_string(int(param.param.filter));
                         });

TEST_F(Render, AZoomFilterOnABilevelImageReducesByAreaAndEnlargesThroughTheBilevelResampler) {
  auto src = pattern(40, 30, vx1g);
  // Reduced: the area average of VXStretchRect, as grey.
  auto small = canvasOf(10, 8, TRGB{});
  // The same filter is passed here and in the enlargement below; the direction of the scaling
  // alone decides which routine the result must equal.
  src->RenderToTVXBitmapEx(small.get(), 0, 0, 10, 8, 0, 0, 40, 30, false, 255, rfFastLinear, vxlNormal, 1.0);
  TVXBitmap reduced;
  reduced.SetLocation(vxMemory);
  ASSERT_TRUE(reduced.Allocate(10, 8, vx24RGB));
  // The source corners are inclusive, so 0, 0, 39, 29 is the whole 40 x 30 image.
  renderServices().StretchRect(src.get(), 0, 0, 39, 29, &reduced);
  EXPECT_TRUE(samePixels(*small, reduced));

  // Enlarged: the bilevel resampler's grey.
  auto large = canvasOf(100, 75, TRGB{});
  src->RenderToTVXBitmapEx(large.get(), 0, 0, 100, 75, 0, 0, 40, 30, false, 255, rfFastLinear, vxlNormal, 1.0);
  TVXBitmap enlarged;
  enlarged.SetLocation(vxMemory);
  ASSERT_TRUE(enlarged.Allocate(100, 75, vx24RGB));
  // Called directly on the whole bilevel source, enlarging it 2.5 times each way.
  _Resample1BitEx(src.get(), &enlarged, rfFastLinear);
  EXPECT_TRUE(samePixels(*large, enlarged));
}

// Draws the same enlargement twice, once whole and once with an update rectangle. Inside the
// rectangle the pixels must equal the whole drawing, which fails if the limited resampling starts
// at a slightly different source position.
TEST_F(Render, AZoomFilterLimitedToTheUpdateRectangleDrawsOnlyThere) {
  auto src = pattern(60, 45);
  auto full = canvasOf(200, 150, TRGB{9, 9, 9});
  auto part = canvasOf(200, 150, TRGB{9, 9, 9});
  std::vector<int32_t> x, y;
  src->RenderToTVXBitmap(full.get(), x, y, nullptr, 0, 0, 200, 150, 0, 0, 60, 45, false, false, 255, rfFastLinear,
                         true, vxlNormal, 1.0);
  // In destination coordinates with inclusive edges, so 71 x 51 pixels are to be drawn. It lies
  // off the origin on purpose of the comparison: a part drawn at the wrong offset would not match.
  const TRect upd{50, 40, 120, 90};
  src->RenderToTVXBitmap(part.get(), x, y, &upd, 0, 0, 200, 150, 0, 0, 60, 45, false, false, 255, rfFastLinear, true,
                         vxlNormal, 1.0);
  for (int32_t yy = 0; yy < 150; ++yy)
    for (int32_t xx = 0; xx < 200; ++xx) {
      const bool inside = xx >= upd.Left && xx <= upd.Right && yy >= upd.Top && yy <= upd.Bottom;
      const TRGB want = inside ? full->GetPixels_vx24RGB(xx, yy) : TRGB{9, 9, 9};
      ASSERT_EQ(part->GetPixels_vx24RGB(xx, yy), want) << xx << "," << yy;
    }
}

// ---- pixel formats ----------------------------------------------------------------------------

class RenderFormat : public Render, public ::testing::WithParamInterface<TVXPixelFormat> {};

// At 1:1 and at 2:1 every format draws its pixels as GetPixels reads them.
TEST_P(RenderFormat, DrawsEachPixelAsGetPixelsReadsIt) {
  const TVXPixelFormat format = GetParam();
  auto src = pattern(17, 9, format);
  auto dst = canvasOf(40, 20, TRGB{});
  // Fills rows 1 to 9. The second drawing fills rows 11 to 19 and is doubled in width only, so the
  // two do not overlap on the one canvas.
  src->RenderToTVXBitmapEx(dst.get(), 1, 1, 17, 9, 0, 0, 17, 9, false, 255, rfNone, vxlNormal, 1.0);
  src->RenderToTVXBitmapEx(dst.get(), 0, 11, 34, 9, 0, 0, 17, 9, false, 255, rfNone, vxlNormal, 1.0);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 17; ++x) {
      // GetPixels is the reference for every format, so the test states that drawing and reading
      // agree, not what a given sample should look like.
      const TRGB want = src->GetPixels(x, y);
      ASSERT_EQ(dst->GetPixels_vx24RGB(x + 1, y + 1), want) << x << "," << y;
      ASSERT_EQ(dst->GetPixels_vx24RGB(2 * x, y + 11), want) << x << "," << y;
      ASSERT_EQ(dst->GetPixels_vx24RGB(2 * x + 1, y + 11), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(All, RenderFormat,
                         ::testing::Values(vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab,
                                           vx32RGB));

// Four samples cover below the range, above it, inside it and not a number. The last is drawn
// black like a negative one; 0.5 x 255 = 127.5 is cut to 127, not rounded up.
TEST_F(Render, AFloatImageHoldsSamplesOutsideZeroToOneAtBlackAndWhite) {
  TVXBitmap f;
  f.SetLocation(vxMemory);
  ASSERT_TRUE(f.Allocate(4, 1, vx32f));
  f.SetPixels_vx32f(0, 0, -0.5f);
  f.SetPixels_vx32f(1, 0, 2.0f);
  f.SetPixels_vx32f(2, 0, 0.5f);
  f.SetPixels_vx32f(3, 0, std::nanf(""));
  auto dst = canvasOf(4, 1, TRGB{7, 7, 7});
  f.RenderToTVXBitmapEx(dst.get(), 0, 0, 4, 1, 0, 0, 4, 1, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 0), (TRGB{127, 127, 127}));
  EXPECT_EQ(dst->GetPixels_vx24RGB(3, 0), (TRGB{0, 0, 0}));
}

// ---- render operations --------------------------------------------------------------------------

class RenderOperation : public Render, public ::testing::WithParamInterface<int> {};

// Recomputes each pixel with VXBlendPixel and, for partial opacity, mixes that result back into
// the background. The background uses other pattern coordinates than the source, so that the two
// operands differ.
TEST_P(RenderOperation, CombinesEachPixelWithTheDestinationOpaqueAndBlended) {
  const auto op = static_cast<TVXRenderOperation>(GetParam());
  auto src = pattern(6, 5);
  auto bg = canvasOf(6, 5, TRGB{});
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) bg->SetPixels_vx24RGB(x, y, patternColour(5 - x + 20, y * 7 + 1));
  for (const double opacity : {1.0, 0.5}) {
    SCOPED_TRACE(opacity);
    // A fresh copy for each opacity; drawing on the result of the first pass would give the second
    // one a different background.
    TVXBitmap dst(bg.get());
    dst.SetLocation(vxMemory);
    src->RenderToTVXBitmapEx(&dst, 0, 0, 6, 5, 0, 0, 6, 5, false, 255, rfNone, op, opacity);
    // The opacity becomes a whole weight: 1.0 gives 255 and 0.5 gives 127.
    const int32_t w = int32_t(Trunc(255 * opacity));
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const TRGB s = src->GetPixels_vx24RGB(x, y);
        const TRGB d = bg->GetPixels_vx24RGB(x, y);
        // VXBlendPixel works in place: its second argument goes in as the destination pixel and
        // comes out as the combined one. Starting from a copy keeps d for the mixing below.
        TRGB combined = d;
        VXBlendPixel(&s, &combined, op, y);
        TRGB want = combined;
        // Full opacity takes the combined pixel as it is. Mixing with weight 255 over 256 would
        // leave it slightly short of the operation's result.
        if (opacity < 1.0) {
          const auto mix = [w](uint8_t sv, uint8_t dv) {
            // The quotient is rounded down, also for negative differences. From 255 towards 0 with
            // weight 127 it is -126.5, which becomes -127 and gives 128; cutting towards zero
            // would give 129.
            return uint8_t(dv + int32_t(std::floor((int32_t(sv) - dv) * w / 256.0)));
          };
          want = TRGB{mix(combined.b, d.b), mix(combined.g, d.g), mix(combined.r, d.r)};
        }
        ASSERT_EQ(dst.GetPixels_vx24RGB(x, y), want) << x << "," << y << " " << describe(dst.GetPixels_vx24RGB(x, y));
      }
  }
}

// The parameter is the operation's number, and Range leaves out its end, hence the + 1 to include
// vxlLuminosity2.
INSTANTIATE_TEST_SUITE_P(All, RenderOperation, ::testing::Range(0, int(vxlLuminosity2) + 1));

// ---- alpha and transparency ---------------------------------------------------------------------------

TEST_F(Render, BlendsByAlphaTransparencyAndOpacity) {
  auto white = canvasOf(4, 1, TRGB{255, 255, 255});
  TVXBitmap* alpha = white->AlphaChannel();
  const uint8_t values[4] = {255, 128, 0, 200};
  for (int32_t x = 0; x < 4; ++x) alpha->SetPixels_vx8(x, 0, values[x]);
  // Marks the channel as not fully opaque. While the full mark is set the image is drawn opaque,
  // as the next test shows.
  alpha->SetFull(false);

  struct Case {
    bool enableAlpha;
    int32_t transparency;
    double opacity;
    uint8_t want[4];
  };
  // Transparency caps the alpha and does not multiply it: with 100, the alphas 255, 128 and 200
  // all become 100 and give 99. Opacity does multiply: 0.5 turns 255, 128 and 200 into 127, 64 and
  // 100, giving 126, 63 and 99. With alpha disabled the channel's values play no part.
  const Case cases[] = {
      // A fully weighted white over black stops at 254.
      {true, 255, 1.0, {254, 127, 0, 199}},
      {false, 255, 0.5, {126, 126, 126, 126}},
      {true, 100, 1.0, {99, 99, 0, 99}},
      {true, 255, 0.5, {126, 63, 0, 99}},
      {false, 0, 1.0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto black = canvasOf(4, 1, TRGB{});
    white->RenderToTVXBitmapEx(black.get(), 0, 0, 4, 1, 0, 0, 4, 1, c.enableAlpha, c.transparency, rfNone,
                               vxlNormal, c.opacity);
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(black->GetPixels_vx24RGB(x, 0).g, c.want[x])
          << "alpha " << c.enableAlpha << " transparency " << c.transparency << " opacity " << c.opacity << " x " << x;
  }
}

// The two drawings differ by one level even where alpha is 255. A full channel takes the opaque
// path and gives 255, while the blending path gives 255 x 255 / 256, cut to 254.
TEST_F(Render, AFullAlphaChannelDrawsOpaqueAndOneClearedByteBlends) {
  auto white = canvasOf(3, 1, TRGB{255, 255, 255});
  white->AlphaChannel()->SetFull(true);
  auto black = canvasOf(3, 1, TRGB{});
  white->RenderToTVXBitmapEx(black.get(), 0, 0, 3, 1, 0, 0, 3, 1, true, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(black->GetPixels_vx24RGB(1, 0), (TRGB{255, 255, 255}));

  white->AlphaChannel()->SetPixels_vx8(1, 0, 0);
  // The mark covers the whole channel, so clearing it sends the pixels with alpha 255 through
  // blending as well.
  white->AlphaChannel()->SetFull(false);
  auto again = canvasOf(3, 1, TRGB{});
  white->RenderToTVXBitmapEx(again.get(), 0, 0, 3, 1, 0, 0, 3, 1, true, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(again->GetPixels_vx24RGB(0, 0), (TRGB{254, 254, 254}));
  EXPECT_EQ(again->GetPixels_vx24RGB(1, 0), (TRGB{0, 0, 0}));
}

TEST_F(Render, TheAlphaChannelIsResampledWithTheImageUnderAZoomFilter) {
  auto src = canvasOf(20, 20, TRGB{255, 255, 255});
  TVXBitmap* alpha = src->AlphaChannel();
  // The left half is transparent and the right half opaque, which puts the edge at column 20 of
  // the doubled drawing.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) alpha->SetPixels_vx8(x, y, x < 10 ? 0 : 255);
  alpha->SetFull(false);
  auto dst = canvasOf(40, 40, TRGB{});
  src->RenderToTVXBitmapEx(dst.get(), 0, 0, 40, 40, 0, 0, 20, 20, true, 255, rfBicubic, vxlNormal, 1.0);
  // Both checked columns lie far from the edge at 20, out of reach of the filter's smoothing. The
  // lower bound of 250 allows for blending, which does not reach 255.
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 20), (TRGB{0, 0, 0}));
  EXPECT_GE(dst->GetPixels_vx24RGB(37, 20).g, 250);
}

// ---- clipping ----------------------------------------------------------------------------------

struct ClipCase {
  // Also serves as the test's name, so it must be unique and made of letters and digits.
  const char* name;
  int32_t xDst, yDst, xSrc, ySrc;
};

class RenderClip : public Render, public ::testing::WithParamInterface<ClipCase> {};

// A 100 x 100 image drawn 1:1 into a 50 x 50 destination: each destination
// pixel inside the image's placement shows the image pixel under it, every
// other one stays.
TEST_P(RenderClip, DrawsOnlyThePartThatLiesInBothImages) {
  const ClipCase c = GetParam();
  auto src = pattern(100, 100);
  auto dst = canvasOf(50, 50, TRGB{1, 1, 1});
  src->RenderToTVXBitmapEx(dst.get(), c.xDst, c.yDst, 100, 100, c.xSrc, c.ySrc, 100, 100, false, 255, rfNone,
                           vxlNormal, 1.0);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      // At 1:1 the source position follows by shifting. For a placement at -10, destination column
      // 0 shows source column 10; for a source start of -12, the image begins at destination
      // column 12.
      const int32_t sx = x - c.xDst + c.xSrc, sy = y - c.yDst + c.ySrc;
      // The placement's right and bottom edges need no check: it is 100 pixels wide and high and
      // starts no further out than -10, so it ends beyond the 50 x 50 canvas.
      const bool inside = x >= c.xDst && y >= c.yDst && sx >= 0 && sy >= 0 && sx < 100 && sy < 100;
      const TRGB want = inside ? patternColour(sx, sy) : TRGB{1, 1, 1};
      ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), want) << x << "," << y;
    }
}

// The first cases clip on one or two sides, through either the destination or the source position.
// The last three leave nothing to draw, so the whole canvas must keep its colour.
INSTANTIATE_TEST_SUITE_P(Edges, RenderClip,
                         ::testing::Values(ClipCase{"TopLeftOutside", -10, -10, 0, 0},
                                           ClipCase{"RightAndBottom", 20, 30, 0, 0},
                                           ClipCase{"LeftOnly", -7, 3, 0, 0}, ClipCase{"TopOnly", 4, -9, 0, 0},
                                           ClipCase{"SourceLeftOfImage", 0, 0, -12, 0},
                                           ClipCase{"SourceAboveImage", 5, 0, 0, -20},
                                           ClipCase{"SourceNearItsEnd", 0, 0, 80, 90},
                                           ClipCase{"WhollyRightOfDestination", 50, 0, 0, 0},
                                           ClipCase{"WhollyBelowDestination", 0, 50, 0, 0},
                                           ClipCase{"SourceWhollyOutside", 0, 0, 100, 0}),
                         [](const ::testing::TestParamInfo<ClipCase>& param) { return std::string(param.param.name); });

TEST_F(Render, ClippedScaledDrawingKeepsTheSourceAlignment) {
  // At 2:1 half of what lies left of and above the destination is skipped
  // in the source.
  auto src = pattern(30, 30);
  auto dst = canvasOf(40, 40, TRGB{});
  src->RenderToTVXBitmapEx(dst.get(), -10, -6, 60, 60, 0, 0, 30, 30, false, 255, rfNone, vxlNormal, 1.0);
  // Destination pixel (0, 0) is the tenth column and sixth row of the enlargement, so it shows
  // source pixel (5, 3).
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), patternColour((x + 10) / 2, (y + 6) / 2));
}

TEST_F(Render, EmptyAndWhollyClippedRectanglesDoNotSignal) {
  auto src = pattern(10, 10);
  auto dst = canvasOf(10, 10, TRGB{});
  int changes = 0;
  // Attached after the canvas has been filled, so the count covers rendering only.
  dst->OnChanged = [&changes](TObject*) { ++changes; };
  // An empty width, then a placement starting just past the right edge, then a negative source
  // width: each returns without an exception and without reporting a change.
  src->RenderToTVXBitmapEx(dst.get(), 0, 0, 0, 10, 0, 0, 10, 10, false, 255, rfNone, vxlNormal, 1.0);
  src->RenderToTVXBitmapEx(dst.get(), 10, 0, 10, 10, 0, 0, 10, 10, false, 255, rfNone, vxlNormal, 1.0);
  src->RenderToTVXBitmapEx(dst.get(), 0, 0, 10, 10, 0, 0, -5, 10, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(changes, 0);
  // A drawing that does reach pixels reports one change for the whole call, not one for each row.
  src->RenderToTVXBitmapEx(dst.get(), 0, 0, 10, 10, 0, 0, 10, 10, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(changes, 1);
}

TEST_F(Render, ADestinationOfAnotherFormatIsRefused) {
  auto src = pattern(4, 4);
  TVXBitmap grey(4, 4, vx8g);
  // This check catches the case of no exception at all; the try block below would pass silently
  // then, as it looks only at the message.
  EXPECT_THROW(src->RenderToTVXBitmapEx(&grey, 0, 0, 4, 4, 0, 0, 4, 4, false, 255, rfNone, vxlNormal, 1.0),
               EVXException);
  try {
    src->RenderToTVXBitmapEx(&grey, 0, 0, 4, 4, 0, 0, 4, 4, false, 255, rfNone, vxlNormal, 1.0);
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Dest bitmap must be vx24RGB");
  }
}

// ---- adjustments ----------------------------------------------------------------------------------

TEST_F(Render, ContrastScalesTheDistanceFrom128) {
  auto src = canvasOf(2, 1, TRGB{100, 150, 140});
  for (const auto& [contrast, want] : std::vector<std::pair<int32_t, TRGB>>{
           {10, TRGB{72, 172, 152}}, {-100, TRGB{128, 128, 128}}, {0, TRGB{100, 150, 140}}}) {
    src->SetContrast(contrast);
    auto dst = canvasOf(2, 1, TRGB{});
    src->RenderToTVXBitmapEx(dst.get(), 0, 0, 2, 1, 0, 0, 2, 1, false, 255, rfNone, vxlNormal, 1.0);
    EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0), want) << contrast << " " << describe(dst->GetPixels_vx24RGB(1, 0));
  }
}

TEST_F(Render, ChannelOffsetsAreAddedAndHeldToTheByteRange) {
  auto src = canvasOf(1, 1, TRGB{10, 200, 250});  // b, g, r
  // The offsets are numbered red, green, blue, the reverse of the byte order in TRGB. Red 250 + 20
  // is held at 255, green 200 - 50 gives 150, and blue 10 - 30 is held at 0.
  src->SetChannelOffset(0, 20);    // red
  src->SetChannelOffset(1, -50);   // green
  src->SetChannelOffset(2, -30);   // blue
  auto dst = canvasOf(1, 1, TRGB{});
  src->RenderToTVXBitmapEx(dst.get(), 0, 0, 1, 1, 0, 0, 1, 1, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0), (TRGB{0, 150, 255}));
}

TEST_F(Render, TheDisplayRangeMapsGreyValuesAndTheMaskLimitsIt) {
  TVXBitmap g;
  g.SetLocation(vxMemory);
  ASSERT_TRUE(g.Allocate(3, 1, vx8g));
  g.SetPixels_vx8(0, 0, 150);
  g.SetPixels_vx8(1, 0, 50);
  g.SetPixels_vx8(2, 0, 250);
  // Values from 100 to 200 are stretched over 0 to 255: 150 gives 127.5, cut to 127, while 50 and
  // 250 lie outside and end at the limits.
  g.SetBlackValue(100);
  g.SetWhiteValue(200);
  auto dst = canvasOf(3, 1, TRGB{});
  g.RenderToTVXBitmapEx(dst.get(), 0, 0, 3, 1, 0, 0, 3, 1, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0).g, 127);
  EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0).g, 0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 0).g, 255);

  TVXMask* mask = g.AdjustmentsMask();
  mask->AllocateBits(3, 1, 8);
  // Selects the middle pixel alone. It is still mapped from 50 to 0, while its neighbours now show
  // their stored 150 and 250.
  mask->SetPixel(1, 0, 255);
  g.RenderToTVXBitmapEx(dst.get(), 0, 0, 3, 1, 0, 0, 3, 1, false, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0).g, 150);
  EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0).g, 0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(2, 0).g, 250);
}

// ---- coordinate tables and update rectangles --------------------------------------------------------------

TEST_F(Render, TablesHandedBackDrawTheSamePixelsAgain) {
  auto src = pattern(37, 23);
  auto first = canvasOf(100, 70, TRGB{});
  auto second = canvasOf(100, 70, TRGB{});
  std::vector<int32_t> x, y;
  // Placement, scale and source offset are all uneven, so wrong table entries would show.
  // Transparency 200 blends with the canvas, which is why the second drawing needs a black canvas
  // of its own.
  src->RenderToTVXBitmap(first.get(), x, y, nullptr, 3, 2, 90, 61, 1, 1, 35, 21, false, false, 200, rfNone, false,
                         vxlNormal, 1.0);
  ASSERT_FALSE(x.empty());
  ASSERT_FALSE(y.empty());
  // Copies taken before the second call, to show that it uses the tables without changing them.
  const std::vector<int32_t> keptX = x, keptY = y;
  src->RenderToTVXBitmap(second.get(), x, y, nullptr, 3, 2, 90, 61, 1, 1, 35, 21, false, false, 200, rfNone, false,
                         vxlNormal, 1.0);
  EXPECT_EQ(x, keptX);
  EXPECT_EQ(y, keptY);
  EXPECT_TRUE(samePixels(*first, *second));
}

TEST_F(Render, TablesNamingPixelsOutsideTheSourceAreRefused) {
  auto src = pattern(10, 10);
  auto dst = canvasOf(20, 20, TRGB{});
  // One entry for each destination column and row, all naming source pixel 3, so the whole canvas
  // would be drawn in a single colour.
  std::vector<int32_t> x(20, 3), y(20, 3);
  x[4] = -1;
  EXPECT_THROW(src->RenderToTVXBitmap(dst.get(), x, y, nullptr, 0, 0, 20, 20, 0, 0, 10, 10, false, false, 255,
                                      rfNone, true, vxlNormal, 1.0),
               EVXException);
  // Entries past the source at the end only shorten the span.
  std::vector<int32_t> x2(20, 3), y2(20, 3);
  // Valid entries for a 10 x 10 source run from 0 to 9, so 10 and 12 lie past its end. Standing
  // last, they drop column 19 and row 19 from the drawing: (19, 5) stays black and (18, 5) is
  // drawn.
  x2[19] = 10;
  y2[19] = 12;
  src->RenderToTVXBitmap(dst.get(), x2, y2, nullptr, 0, 0, 20, 20, 0, 0, 10, 10, false, false, 128, rfNone, true,
                         vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(19, 5), (TRGB{}));
  EXPECT_NE(dst->GetPixels_vx24RGB(18, 5), (TRGB{}));
}

TEST_F(Render, SolidBackgroundCopiesRepeatedRowsWhole) {
  // The rows repeated by a 3x enlargement are copied from the row above,
  // columns outside the drawn span included.
  auto src = pattern(5, 5);
  auto dst = canvasOf(30, 30, TRGB{4, 4, 4});
  std::vector<int32_t> x, y;
  // The drawing covers columns 5 to 19. Copying whole rows also carries columns 0 to 4 and 20 to
  // 29 along, which leaves them unchanged only because the canvas has one colour throughout.
  src->RenderToTVXBitmap(dst.get(), x, y, nullptr, 5, 0, 15, 15, 0, 0, 5, 5, false, true, 255, rfNone, true,
                         vxlNormal, 1.0);
  for (int32_t yy = 0; yy < 15; ++yy)
    for (int32_t xx = 0; xx < 30; ++xx) {
      const bool inside = xx >= 5 && xx < 20;
      const TRGB want = inside ? patternColour((xx - 5) / 3, yy / 3) : TRGB{4, 4, 4};
      ASSERT_EQ(dst->GetPixels_vx24RGB(xx, yy), want) << xx << "," << yy;
    }
}

TEST_F(Render, FileBackedImagesDrawLikeMemoryImages) {
  auto src = pattern(64, 40);
  TVXBitmap onDisk(src.get());
  // The minimum size goes to 0 before the image is moved, so that an image this small qualifies
  // for a file. The check of Location() guards the test's point: with the image still in memory,
  // the comparison would prove nothing.
  onDisk.SetMinFileSize(0);
  ASSERT_TRUE(onDisk.SetLocation(vxFile));
  ASSERT_EQ(onDisk.Location(), vxFile);
  auto a = canvasOf(90, 70, TRGB{3, 3, 3});
  TVXBitmap b;
  b.SetMinFileSize(0);
  b.SetLocation(vxFile);
  ASSERT_TRUE(b.Allocate(90, 70, vx24RGB));
  // All three bytes are 3, so the value matches the other canvases whatever the channel order.
  b.Fill(double(0x030303));
  ASSERT_EQ(b.Location(), vxFile);
  for (TVXBitmap* target : {a.get(), &b}) {
    std::vector<int32_t> x, y;
    onDisk.RenderToTVXBitmap(target, x, y, nullptr, 2, 3, 80, 60, 0, 0, 64, 40, false, true, 255, rfNone, true,
                             vxlNormal, 1.0);
    // Overlaps the scaled drawing and runs past the right edge, 40 + 64 being more than 90, so
    // file rows are also read back, partly overwritten and clipped.
    onDisk.RenderToTVXBitmapEx(target, 40, 0, 64, 40, 0, 0, 64, 40, false, 255, rfNone, vxlNormal, 1.0);
  }
  EXPECT_TRUE(samePixels(*a, b));
  auto memory = canvasOf(90, 70, TRGB{3, 3, 3});
  std::vector<int32_t> x, y;
  src->RenderToTVXBitmap(memory.get(), x, y, nullptr, 2, 3, 80, 60, 0, 0, 64, 40, false, true, 255, rfNone, true,
                         vxlNormal, 1.0);
  src->RenderToTVXBitmapEx(memory.get(), 40, 0, 64, 40, 0, 0, 64, 40, false, 255, rfNone, vxlNormal, 1.0);
  // Together with the comparison above this links all three: file to memory, file to file and
  // memory to memory give one result.
  EXPECT_TRUE(samePixels(*a, *memory));
}

TEST_F(Render, AVirtualBitmapDrawsThePixelsItsEventGives) {
  TVXBitmap v;
  // The event is asked with source coordinates and writes a TRGB through the pointer it is given.
  // At 2:1 destination pixel (5, 3) must therefore show the colour of (2, 1).
  v.OnRenderVirtualPixel = [](TObject*, int32_t x, int32_t y, void* out) {
    *static_cast<TRGB*>(out) = patternColour(x, y);
  };
  ASSERT_TRUE(v.Allocate(8, 6, vx24RGB));
  auto dst = canvasOf(16, 12, TRGB{});
  v.RenderToTVXBitmapEx(dst.get(), 0, 0, 16, 12, 0, 0, 8, 6, false, 255, rfNone, vxlNormal, 1.0);
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(dst->GetPixels_vx24RGB(x, y), patternColour(x / 2, y / 2));
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

// The fast linear engine behind the viewer's fitted zoom runs in bands of
// rows when it reports no progress; with a progress handler it goes row by
// row. Both give the same pixels, also through a clipped view of the image.
TEST_F(Render, TheFastLinearEngineGivesTheSamePixelsInBandsAsRowByRow) {
  auto src = pattern(700, 410);
  // The sizes reduce both directions, enlarge both, and reduce the width while enlarging the
  // height.
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{97, 61}, {1500, 900}, {350, 1000}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    TVXBitmap bands(w, h, vx24RGB), rows(w, h, vx24RGB), viewed(w, h, vx24RGB);
    VXResampleFastLinear(src.get(), &bands, nullptr, {}, nullptr);
    int reports = 0;
    VXResampleFastLinear(src.get(), &rows, nullptr, [&reports](TObject*, int32_t) { ++reports; }, nullptr);
    // Makes sure the handler was really called, so that the second image did come from the run
    // that reports progress.
    EXPECT_GT(reports, 0);
    EXPECT_TRUE(testing::sameStoredPixels(bands, rows));
    // The rectangle has inclusive edges and covers the whole 700 x 410 image, so the view must
    // give exactly the pixels of the image itself.
    TVXVirtualClippedBitmap view(src.get(), TRect{0, 0, 699, 409}, false);
    VXResampleFastLinear(&view, &viewed, nullptr, {}, nullptr);
    EXPECT_TRUE(testing::sameStoredPixels(viewed, rows));
  }
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

// Whole-number enlargements without a filter repeat each pixel, as
// ImageMagick's -sample does; a clipped part of the enlargement that starts
// on a whole source pixel shows the same part of ImageMagick's image.
TEST_F(Render, NearestEnlargementsMatchImageMagicksSample) {
  constexpr int32_t w = 23, h = 17;
  auto src = pattern(w, h);
  // A binary PPM: a text header with the size and the maximum 255, then three bytes a pixel. The
  // file wants red first, so the channels are written in the reverse of their order in TRGB.
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const TRGB c = src->GetPixels_vx24RGB(x, y);
      ppm += static_cast<char>(c.r);
      ppm += static_cast<char>(c.g);
      ppm += static_cast<char>(c.b);
    }
  const std::string in = fFolder + "/source.ppm";
  ASSERT_TRUE(testing::writeFile(in, ppm));
  for (const int32_t factor : {2, 3, 5}) {
    SCOPED_TRACE(factor);
    const std::string out = fFolder + "/sampled" + std::to_string(factor) + ".ppm";
    ASSERT_TRUE(testing::runImageMagick({in, "-sample", std::to_string(factor * 100) + "%", out}));
    const testing::ReferenceImage sampled = testing::readPnm(testing::readFile(out));
    // Stops here if the output was not read or has another size, before the pixel comparisons rely
    // on it.
    ASSERT_EQ(sampled.Width, w * factor);
    auto whole = canvasOf(w * factor, h * factor, TRGB{});
    src->RenderToTVXBitmapEx(whole.get(), 0, 0, w * factor, h * factor, 0, 0, w, h, false, 255, rfNone, vxlNormal,
                             1.0);
    EXPECT_TRUE(samePixels(*whole, sampled));
    // The view of the enlargement from source pixel (3, 2) on.
    const int32_t ox = 3 * factor, oy = 2 * factor;
    auto view = canvasOf(30, 20, TRGB{});
    src->RenderToTVXBitmapEx(view.get(), -ox, -oy, w * factor, h * factor, 0, 0, w, h, false, 255, rfNone, vxlNormal,
                             1.0);
    for (int32_t y = 0; y < 20; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        const uint8_t* p = sampled.at(x + ox, y + oy);
        // The reference holds red first, so its bytes are turned round to build a TRGB.
        ASSERT_EQ(view->GetPixels_vx24RGB(x, y), (TRGB{p[2], p[1], p[0]})) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

// The display range and contrast of the deeper formats, one sample each.
TEST_F(Render, DeeperFormatsMapTheirSamplesThroughTheDisplayRangeAndContrast) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    // Black and white are in the format's own units, such as 0.25 for floats and 30000 for 16 bit
    // samples. Both at 0 means that no range applies.
    double black, white;
    int32_t contrast;
    uint8_t want;  // green of the drawn pixel
  };
  // Results are cut, not rounded: the middle of a range gives 127, and 47232 / 256 = 184.5 gives
  // 184. In the last case the range would turn 150 into 127; the expected 172 is (150 - 128) x 2 +
  // 128, so contrast alone has acted.
  const Case cases[] = {
      {"16g range", vx16g, 1000, 2000, 0, 127},       // 1500 of 1000..2000
      {"16g no range", vx16g, 0, 0, 0, 5},            // high byte of 1500
      {"32f range", vx32f, 0.25, 0.75, 0, 127},       // 0.5 of 0.25..0.75
      {"32f no range", vx32f, 0, 0, 0, 127},          // 0.5 x 255
      {"48 contrast", vx48RGB, 0, 0, 10, 184},        // (40000 - 32768) x 2 + 32768 = 47232
      {"48 range", vx48RGB, 30000, 50000, 0, 127},    // 40000 of 30000..50000, high byte
      {"32RGB contrast", vx32RGB, 100, 200, 10, 172}  // 150: offsets and contrast only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXBitmap b;
    b.SetLocation(vxMemory);
    ASSERT_TRUE(b.Allocate(1, 1, c.format));
    switch (c.format) {
      case vx16g:
        b.SetPixels_vx16g(0, 0, 1500);
        break;
      case vx32f:
        b.SetPixels_vx32f(0, 0, 0.5f);
        break;
      case vx48RGB:
        b.SetPixels_vx48RGB(0, 0, TRGB48{40000, 40000, 40000});
        break;
      // Stands for vx32RGB, the one remaining format in the table; a case with another format
      // needs its own branch here.
      default:
        b.SetPixels_vx32RGB(0, 0, TRGBA{150, 150, 150, 0});
        break;
    }
    b.SetBlackValue(c.black);
    b.SetWhiteValue(c.white);
    b.SetContrast(c.contrast);
    auto dst = canvasOf(1, 1, TRGB{});
    b.RenderToTVXBitmapEx(dst.get(), 0, 0, 1, 1, 0, 0, 1, 1, false, 255, rfNone, vxlNormal, 1.0);
    EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0).g, c.want);
  }
}

// The colours come from the event while the alpha is stored as usual, and both meet in the blend:
// alpha 0 leaves the black canvas, and 128 gives 255 x 128 / 256, cut to 127.
TEST_F(Render, AVirtualBitmapBlendsByItsAlphaChannel) {
  TVXBitmap v;
  v.OnRenderVirtualPixel = [](TObject*, int32_t, int32_t, void* out) { *static_cast<TRGB*>(out) = TRGB{255, 255, 255}; };
  ASSERT_TRUE(v.Allocate(2, 1, vx24RGB));
  TVXBitmap* alpha = v.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  alpha->SetPixels_vx8(0, 0, 0);
  alpha->SetPixels_vx8(1, 0, 128);
  alpha->SetFull(false);
  auto dst = canvasOf(2, 1, TRGB{});
  v.RenderToTVXBitmapEx(dst.get(), 0, 0, 2, 1, 0, 0, 2, 1, true, 255, rfNone, vxlNormal, 1.0);
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(dst->GetPixels_vx24RGB(1, 0), (TRGB{127, 127, 127}));
}

}  // namespace
}  // namespace varnexa
