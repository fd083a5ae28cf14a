// The platform codecs' conversion and resampling services and the bitmap
// wrapper that presents a bitmap in the framework's layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/wic/wic_bridge.h"
#include "foundation/pixel_records.h"
#include "foundation/vxsettings.h"
#include "tests/codecs/codec_fixture.h"

namespace varnexa::testing {
namespace {

using WICBridge = AllFormatsTest;

void fillGradient(TVXBitmap& B) {
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x)
      static_cast<TRGB*>(B.ScanLine(y))[x] =
          TRGB{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x + y)};
}

TEST_F(WICBridge, WrapperPresentsEachFormatInTheFrameworksLayout) {
  TVXBitmap colour;
  ASSERT_TRUE(colour.Allocate(4, 3, vx24RGB));
  fillGradient(colour);
  TVXBitmap alpha;
  ASSERT_TRUE(alpha.Allocate(4, 3, vx8g));
  alpha.Fill(0x40);

  WICPixelFormat pf = vxwpfNone;
  EXPECT_EQ(TVXWICBitmapWrapper(&colour, nullptr).GetPixelFormat(pf), kWICSuccess);
  EXPECT_EQ(pf, vxwpf24bppBGR);
  TVXWICBitmapWrapper withAlpha(&colour, &alpha);
  EXPECT_EQ(withAlpha.GetPixelFormat(pf), kWICSuccess);
  EXPECT_EQ(pf, vxwpf32bppBGRA);
  // Row 1 from x 1, two pixels: blue, green, red, alpha.
  std::vector<uint8_t> buffer(16, 0xEE);
  const TRect r{1, 1, 3, 2};
  ASSERT_EQ(withAlpha.CopyPixels(&r, 8, 8, buffer.data()), kWICSuccess);
  EXPECT_EQ((std::vector<uint8_t>(buffer.begin(), buffer.begin() + 8)),
            (std::vector<uint8_t>{20, 30, 2, 0x40, 40, 30, 3, 0x40}));
  // Outside the bitmap, or a buffer too small: nothing copied.
  const TRect outside{2, 0, 5, 1};
  EXPECT_EQ(withAlpha.CopyPixels(&outside, 16, 16, buffer.data()), kWICNotImplemented);
  EXPECT_EQ(withAlpha.CopyPixels(nullptr, 16, 40, buffer.data()), kWICNotImplemented);

  // CMYK bytes are complemented; the bitmap is not.
  TVXBitmap cmyk;
  ASSERT_TRUE(cmyk.Allocate(2, 1, vxCMYK));
  auto* c = static_cast<uint8_t*>(cmyk.ScanLine(0));
  for (int i = 0; i < 8; ++i) c[i] = static_cast<uint8_t>(i * 10);
  std::vector<uint8_t> out(8);
  ASSERT_EQ(TVXWICBitmapWrapper(&cmyk, nullptr).CopyPixels(nullptr, 8, 8, out.data()), kWICSuccess);
  EXPECT_EQ(out, (std::vector<uint8_t>{255, 245, 235, 225, 215, 205, 195, 185}));
  EXPECT_EQ(c[1], 10);

  // Bilevel rows start at the rectangle's first bit.
  TVXBitmap bits;
  ASSERT_TRUE(bits.Allocate(12, 1, vx1g));
  auto* b = static_cast<uint8_t*>(bits.ScanLine(0));
  b[0] = 0b00101100;
  b[1] = 0b10110000;
  uint8_t one[2] = {0xFF, 0xFF};
  const TRect run{2, 0, 11, 1};
  ASSERT_EQ(TVXWICBitmapWrapper(&bits, nullptr).CopyPixels(&run, 2, 2, one), kWICSuccess);
  EXPECT_EQ(one[0], 0b10110010);
  EXPECT_EQ(one[1] & 0x80, 0x80);

  // The palette only for vx8p; the default resolution whatever the bitmap.
  std::vector<uint32_t> palette;
  EXPECT_EQ(TVXWICBitmapWrapper(&colour, nullptr).CopyPalette(palette), kWICPaletteUnavailable);
  TVXBitmap indexed;
  ASSERT_TRUE(indexed.Allocate(1, 1, vx8p));
  indexed.SetPalette(1, TRGB{1, 2, 3});
  ASSERT_EQ(TVXWICBitmapWrapper(&indexed, nullptr).CopyPalette(palette), kWICSuccess);
  ASSERT_GT(palette.size(), 1u);
  EXPECT_EQ(palette[1], 0x030201u);
  double dx = 0, dy = 0;
  EXPECT_EQ(TVXWICBitmapWrapper(&colour, nullptr).GetResolution(dx, dy), kWICSuccess);
  EXPECT_EQ(dx, VXGetGlobalSettings()->DefaultDPIX);
  EXPECT_EQ(dy, VXGetGlobalSettings()->DefaultDPIY);
  TVXBitmap lab;
  ASSERT_TRUE(lab.Allocate(1, 1, vxCIELab));
  EXPECT_EQ(TVXWICBitmapWrapper(&lab, nullptr).GetPixelFormat(pf), kWICNotImplemented);
}

TEST_F(WICBridge, ConverterRules) {
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(5, 4, vx24RGB));
  fillGradient(source);
  ASSERT_NE(source.AlphaChannel(), nullptr);
  TVXWICFormatConverter converter;
  EXPECT_EQ(converter.PaletteType, 1u);
  EXPECT_EQ(converter.DitherType, 0u);

  // Colour with alpha to colour: the pixels, no alpha.
  TVXBitmap dest;
  ASSERT_TRUE(converter.Convert(&source, &dest, vx24RGB, false, nullptr, nullptr));
  EXPECT_EQ(dest.PixelFormat(), vx24RGB);
  EXPECT_FALSE(dest.HasAlphaChannel());
  EXPECT_EQ(pixelDifference(dest, source).Worst, 0);

  // Asking only leaves the destination as it was.
  TVXBitmap untouched;
  ASSERT_TRUE(untouched.Allocate(2, 2, vx8g));
  EXPECT_TRUE(converter.Convert(&source, &untouched, vx8g, true, nullptr, nullptr));
  EXPECT_EQ(untouched.Width(), 2);
  EXPECT_EQ(untouched.PixelFormat(), vx8g);

  for (const TVXPixelFormat refused : {vx32RGB, vxCIELab})
    EXPECT_THROW(converter.Convert(&source, &dest, refused, false, nullptr, nullptr), EVXException);

  // A custom palette: every pixel to its nearest colour.
  converter.SetPalette({TRGB{0, 0, 0}, TRGB{255, 255, 255}});
  ASSERT_TRUE(converter.Convert(&source, &dest, vx8p, false, nullptr, nullptr));
  EXPECT_EQ(dest.PixelFormat(), vx8p);
  EXPECT_EQ(static_cast<const uint8_t*>(dest.ScanLine(0))[0], 0);
  EXPECT_EQ(dest.GetPalette(1), (TRGB{255, 255, 255}));
}

TEST_F(WICBridge, ResamplingModesProgressAndCMYK) {
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(3, 2, vx24RGB));
  fillGradient(source);
  // Any other filter is nearest neighbour: doubling repeats each pixel.
  for (const TResampleFilter filter : {rfWICNearestNeighbor, rfLanczos3}) {
    SCOPED_TRACE(static_cast<int>(filter));
    TVXBitmap dest;
    ASSERT_TRUE(dest.Allocate(6, 4, vx24RGB));
    VXWICResample(&source, &dest, nullptr, filter, nullptr, nullptr);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(static_cast<const TRGB*>(dest.ScanLine(y))[x], static_cast<const TRGB*>(source.ScanLine(y / 2))[x / 2]);
  }

  // 200 rows: 0 to 99, once each.
  TVXBitmap tall;
  ASSERT_TRUE(tall.Allocate(2, 100, vx24RGB));
  tall.Fill(0x336699);
  TVXBitmap dest;
  ASSERT_TRUE(dest.Allocate(2, 200, vx24RGB));
  std::vector<int32_t> reported;
  VXWICResample(&tall, &dest, nullptr, rfWICLinear, [&](TObject*, int32_t per) { reported.push_back(per); }, nullptr);
  ASSERT_EQ(reported.size(), 100u);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(reported[static_cast<size_t>(i)], i);

  // A flat CMYK image keeps its colour.
  TVXBitmap cmyk;
  ASSERT_TRUE(cmyk.Allocate(4, 4, vxCMYK));
  for (int32_t y = 0; y < 4; ++y) {
    auto* p = static_cast<uint8_t*>(cmyk.ScanLine(y));
    for (int32_t x = 0; x < 4; ++x) {
      p[4 * x] = 200;
      p[4 * x + 1] = 100;
      p[4 * x + 2] = 50;
      p[4 * x + 3] = 255;
    }
  }
  TVXBitmap scaled;
  ASSERT_TRUE(scaled.Allocate(8, 8, vx24RGB));
  VXWICResample(&cmyk, &scaled, nullptr, rfWICFant, nullptr, nullptr);
  ASSERT_EQ(scaled.PixelFormat(), vxCMYK);
  const auto* q = static_cast<const uint8_t*>(scaled.ScanLine(5));
  TVXBitmap back;
  ASSERT_TRUE(back.Allocate(1, 1, vx24RGB));
  TVXBitmap one;
  ASSERT_TRUE(one.Allocate(1, 1, vxCMYK));
  std::memcpy(one.ScanLine(0), q + 12, 4);
  back.CopyAndConvertFormat(&one);
  TVXBitmap expected;
  ASSERT_TRUE(expected.Allocate(4, 4, vx24RGB));
  expected.CopyAndConvertFormat(&cmyk);
  const TRGB& got = *static_cast<const TRGB*>(back.ScanLine(0));
  const TRGB& want = *static_cast<const TRGB*>(expected.ScanLine(0));
  EXPECT_NEAR(got.r, want.r, 3);
  EXPECT_NEAR(got.g, want.g, 3);
  EXPECT_NEAR(got.b, want.b, 3);
}

}  // namespace
}  // namespace varnexa::testing
