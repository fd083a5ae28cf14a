#include "foundation/colour_spaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/enumerations.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/random.h"

namespace varnexa {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <typename T, size_t N>
void expectBytes(const T& value, const uint8_t (&bytes)[N]) {
  static_assert(sizeof(T) == N);
  uint8_t raw[N];
  std::memcpy(raw, &value, N);
  for (size_t i = 0; i < N; ++i) EXPECT_EQ(raw[i], bytes[i]) << "byte " << i;
}

// ---- Records and byte orders ------------------------------------------------------

TEST(ColourRecords, ByteOrders) {
  expectBytes(VXMakeRGB(0x11, 0x22, 0x33), {0x33, 0x22, 0x11});
  expectBytes(VXMakeRGBA(0x11, 0x22, 0x33, 0x44), {0x33, 0x22, 0x11, 0x44});
  uint32_t packed = 0;
  std::memcpy(&packed, &static_cast<const TRGBA&>(VXMakeRGBA(0x11, 0x22, 0x33, 0x44)), 4);
  EXPECT_EQ(packed, 0x44112233u);
  const TRGB48 w = VXMakeRGB48(0x0102, 0x0304, 0x0506);
  uint16_t words[3];
  std::memcpy(words, &w, sizeof words);
  EXPECT_EQ(words[0], 0x0102);
  EXPECT_EQ(words[2], 0x0506);

  EXPECT_EQ(VXMakeColor(0x11, 0x22, 0x33), 0x332211);
  EXPECT_EQ(VXMakeColor(256, 0, 0), 0x000100);  // not masked: carries into green
  EXPECT_EQ(VXSwapRedBlue(VXMakeRGB(0x11, 0x22, 0x33)), 0x332211);
  EXPECT_EQ(VXColorToRGB(0x332211), VXMakeRGB(0x11, 0x22, 0x33));
  EXPECT_EQ(VXColorToRGBValue(0x7F332211), 0x7F112233u);  // high byte kept in the top byte
  EXPECT_EQ(VXColorToRGBValue(clWindow), 0x00FFFFFFu);
}

TEST(ColourRecords, CompareAndAverage) {
  EXPECT_TRUE(VXSameRGB(VXMakeRGB(1, 2, 3), VXMakeRGB(1, 2, 3)));
  EXPECT_FALSE(VXSameRGB(VXMakeRGB(1, 2, 3), VXMakeRGB(1, 2, 4)));
  EXPECT_EQ(VXAverageRGB(VXMakeRGB(1, 2, 255), VXMakeRGB(2, 3, 254)), VXMakeRGB(1, 2, 254));
  EXPECT_EQ(VXAverageColor(clWhite, clBlack), 0x7F7F7F);
  EXPECT_EQ(VXAverageColor(clWindow, clRed), 0x7F7FFF);  // system colours resolved first
  EXPECT_EQ(VXAverageColor(0x7F0000FF, 0x7F0000FF), 0x0000FF);  // high byte dropped
}

TEST(ColourRecords, HtmlTextIsRedGreenBlueOfTheValueAsPassed) {
  EXPECT_EQ(VXColorToHTML(0x332211), "#112233");
  EXPECT_EQ(VXColorToHTML(clRed), "#FF0000");
  EXPECT_EQ(VXColorToHTML(0xABCDEF), "#EFCDAB");
  EXPECT_EQ(VXColorToHTML(clBtnFace), "#0F0000");  // not resolved
}

TEST(ColourRecords, OpacityToAlphaRoundsHalfToEvenWithoutClamping) {
  struct Case { double opacity; int32_t alpha; };
  for (const Case c : {Case{0, 0}, {1, 255}, {0.5, 128}, {1.5, 382}, {2, 510},
                       {-0.5, -128}, {1e300, std::numeric_limits<int32_t>::max()}}) {
    EXPECT_EQ(VXOpacityToAlpha(c.opacity), c.alpha) << c.opacity;
  }
}

TEST(ColourRecords, RandomColoursStayInTheirRanges) {
  for (int i = 0; i < 2000; ++i) {
    const TRGB light = VXColorToRGB(VXRandomColor(true));
    const TRGB any = VXColorToRGB(VXRandomColor(false));
    for (const uint8_t c : {light.r, light.g, light.b}) {
      ASSERT_GE(c, 105);
      ASSERT_LE(c, 254);
    }
    for (const uint8_t c : {any.r, any.g, any.b}) ASSERT_LE(c, 254);
  }
  // Draws are made red, green, blue, so a seed reproduces the colour.
  RandSeed = 4321;
  const TColor drawn = VXRandomColor(true);
  RandSeed = 4321;
  const int32_t r = 105 + Random(150);
  const int32_t g = 105 + Random(150);
  const int32_t b = 105 + Random(150);
  EXPECT_EQ(drawn, VXMakeColor(r, g, b));
}

// ---- Platform colours ---------------------------------------------------------------

TEST(PlatformColours, SystemColoursResolveThroughTheFixedPalette) {
  for (const TColor c : {clBlack, clWhite, clRed, clNone, clDefault, 0x7FFFFFFF}) EXPECT_EQ(ColorToRGB(c), c);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clBtnText), clBlack);
  EXPECT_EQ(ColorToRGB(clHighlightText), clWhite);
  const TColor systemColours[] = {
      clScrollBar, clBackground, clActiveCaption, clInactiveCaption, clMenu, clWindow, clWindowFrame, clMenuText,
      clWindowText, clCaptionText, clActiveBorder, clInactiveBorder, clAppWorkSpace, clHighlight, clHighlightText,
      clBtnFace, clBtnShadow, clGrayText, clBtnText, clInactiveCaptionText, clBtnHighlight, cl3DDkShadow, cl3DLight,
      clInfoText, clInfoBk, clHotLight, clGradientActiveCaption, clGradientInactiveCaption, clMenuHighlight,
      clMenuBar};
  for (const TColor c : systemColours) {
    EXPECT_LT(c, 0);
    EXPECT_EQ(static_cast<uint32_t>(c) & 0xFFFFFF00u, 0xFF000000u);
    const TColor rgb = ColorToRGB(c);
    EXPECT_GE(rgb, 0);
    EXPECT_LE(rgb, 0xFFFFFF);
  }
  // Text must stay readable on its background in the palette.
  EXPECT_NE(ColorToRGB(clHighlight), ColorToRGB(clHighlightText));
  EXPECT_NE(ColorToRGB(clInfoBk), ColorToRGB(clInfoText));
  EXPECT_NE(ColorToRGB(clBtnFace), ColorToRGB(clBtnText));
  // Only the low byte selects: unnamed indices give black.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000005u)), clWhite);
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF000019u)), clBlack);
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0xFF0000FFu)), clBlack);
  EXPECT_EQ(VXResolveColor(clWindow), clWhite);
}

TEST(PlatformColours, NamesAndNumbersBothWays) {
  struct Case { TColor color; const char* text; };
  for (const Case c : {Case{clRed, "clRed"}, {clBlack, "clBlack"}, {clGray, "clGray"}, {clSilver, "clSilver"},
                       {clMoneyGreen, "clMoneyGreen"}, {clBtnFace, "clBtnFace"}, {cl3DDkShadow, "cl3DDkShadow"},
                       {clMenuBar, "clMenuBar"}, {clNone, "clNone"}, {clDefault, "clDefault"},
                       {0x123456, "$00123456"}, {static_cast<TColor>(0xFF000019u), "$FF000019"},
                       {static_cast<TColor>(0x80000000u), "$80000000"}}) {
    EXPECT_EQ(ColorToString(c.color), c.text);
    EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
  }
  // Duplicated values read back under either name and are written under the first.
  EXPECT_EQ(StringToColor("clDkGray"), clGray);
  EXPECT_EQ(StringToColor("clLtGray"), clSilver);
  struct Read { const char* text; TColor color; };
  for (const Read r : {Read{"clred", clRed}, {"CLWINDOW", clWindow}, {"255", 255}, {"-1", -1}, {"  42", 42},
                       {"$ff", 255}, {"0x00FF00", clLime}, {"$FFFFFFFF", -1}, {"2147483647", 0x7FFFFFFF}}) {
    EXPECT_EQ(StringToColor(r.text), r.color) << r.text;
  }
  for (const char* bad : {"", "clPink", "cl", "12a", "$", "$123456789", "2147483648", "42 ", "red"}) {
    EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
  }
}

TEST(PlatformColours, IdentLookupsLeaveOutputsAloneOnFailure) {
  std::string ident = "unchanged";
  EXPECT_FALSE(ColorToIdent(0x123456, ident));
  EXPECT_EQ(ident, "unchanged");
  EXPECT_TRUE(ColorToIdent(clDkGray, ident));
  EXPECT_EQ(ident, "clGray");
  TColor color = 77;
  EXPECT_FALSE(IdentToColor("$00FF0000", color));
  EXPECT_EQ(color, 77);
  EXPECT_TRUE(IdentToColor("clInfoBk", color));
  EXPECT_EQ(color, clInfoBk);
}

// ---- Minimum, maximum, clamp, swap ---------------------------------------------------

TEST(MinMaxClamp, Integers) {
  EXPECT_EQ(VXMin(3, -4), -4);
  EXPECT_EQ(VXMax(3, -4), 3);
  EXPECT_EQ(VXMax(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int32_t>::max());
  EXPECT_EQ(VXUMax(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);
  EXPECT_EQ(VXMin64(int64_t{1} << 40, -(int64_t{1} << 40)), -(int64_t{1} << 40));
  EXPECT_EQ(VXMax64(int64_t{1} << 40, 5), int64_t{1} << 40);
  EXPECT_EQ(VXMinUInt64(~uint64_t{0}, uint64_t{1} << 63), uint64_t{1} << 63);

  struct ClampCase { int32_t value, lo, hi, out; };
  for (const ClampCase c : {ClampCase{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10},
                            {5, 10, 0, 10}, {-5, 10, 0, 10}, {50, 10, 0, 0}}) {
    EXPECT_EQ(VXClamp(c.value, c.lo, c.hi), c.out) << c.value << " in " << c.lo << ".." << c.hi;
  }
  struct ByteCase { int32_t value; int32_t b, w; };
  for (const ByteCase c : {ByteCase{-5, 0, 0}, {300, 255, 300}, {70000, 255, 65535}, {128, 128, 128},
                           {std::numeric_limits<int32_t>::min(), 0, 0}, {std::numeric_limits<int32_t>::max(), 255, 65535}}) {
    EXPECT_EQ(VXClampByte(c.value), c.b) << c.value;
    EXPECT_EQ(VXClampWord(c.value), c.w) << c.value;
  }
}

TEST(MinMaxClamp, DoublesAndNaN) {
  EXPECT_EQ(VXDMin(1, 2), 1);
  EXPECT_EQ(VXDMax(1, 2), 2);
  EXPECT_TRUE(std::isnan(VXDMin(nan, 1)));
  EXPECT_EQ(VXDMin(1, nan), 1);
  EXPECT_TRUE(std::isnan(VXDMax(nan, 1)));
  EXPECT_EQ(VXDMax(1, nan), 1);
  EXPECT_EQ(VXDClamp(-0.5, 0, 1), 0);
  EXPECT_EQ(VXDClamp(1.5, 0, 1), 1);
  EXPECT_EQ(VXDClamp(0.25, 0, 1), 0.25);
  EXPECT_EQ(VXDClamp(0.5, 1, 0), 1);  // lower bound tested first
}

TEST(MinMaxClamp, MinMax3AndCorners) {
  const int32_t perms[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
  for (const auto& p : perms) {
    int32_t lo = 0, hi = 0;
    VXMinMax3(p[0] - 2, p[1] - 2, p[2] - 2, lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 1);
    int32_t blo = 0;
    uint16_t bhi = 0;
    VXMinMax3Byte(uint8_t(p[0] * 80), uint8_t(p[1] * 80), uint8_t(p[2] * 80), blo, bhi);
    EXPECT_EQ(blo, 80);
    EXPECT_EQ(bhi, 240);
  }
  int32_t x1 = 10, y1 = 1, x2 = 2, y2 = 20;
  VXOrderCorners(x1, y1, x2, y2);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), (TRect{2, 1, 10, 20}));
  x1 = 1, y1 = 30, x2 = 5, y2 = -3;
  VXOrderCorners(x1, y1, x2, y2);
  EXPECT_EQ((TRect{x1, y1, x2, y2}), (TRect{1, -3, 5, 30}));
}

struct ThreeDoubles {
  double a, b, c;
  friend bool operator==(const ThreeDoubles&, const ThreeDoubles&) = default;
};
static_assert(sizeof(ThreeDoubles) == 24);

template <typename T>
void expectSwapped(T a, T b) {
  T x = a, y = b;
  VXSwap(x, y);
  EXPECT_TRUE(x == b && y == a);
}

TEST(Swap, PlainValuesAndRecords) {
  expectSwapped<uint8_t>(1, 2);
  expectSwapped(true, false);
  expectSwapped(vx8p, vx32RGB);
  expectSwapped<int32_t>(-7, 9);
  expectSwapped<float>(1.5f, -2.0f);
  expectSwapped<int64_t>(int64_t{1} << 50, -3);
  expectSwapped(TPoint{1, 2}, TPoint{3, 4});
  expectSwapped(TRect{1, 2, 3, 4}, TRect{5, 6, 7, 8});
  expectSwapped(TDPoint{1.5, 2.5}, TDPoint{-1, -2});
  expectSwapped(ThreeDoubles{1, 2, 3}, ThreeDoubles{4, 5, 6});
  expectSwapped(VXMakeRGB(1, 2, 3), VXMakeRGB(4, 5, 6));
}

TEST(Swap, StringsAndPixelArraysExchangeTheirBuffers) {
  std::string a(100, 'a'), b(200, 'b');
  const char* bufA = a.data();
  const char* bufB = b.data();
  VXSwap(a, b);
  EXPECT_EQ(a, std::string(200, 'b'));
  EXPECT_EQ(b, std::string(100, 'a'));
  EXPECT_EQ(a.data(), bufB);
  EXPECT_EQ(b.data(), bufA);

  TVXArrayOfTRGB p(3, VXMakeRGB(1, 1, 1)), q(5, VXMakeRGB(2, 2, 2));
  const TRGB* bufP = p.data();
  VXSwap(p, q);
  EXPECT_EQ(p.size(), 5u);
  EXPECT_EQ(q.size(), 3u);
  EXPECT_EQ(q.data(), bufP);
  EXPECT_EQ(q[0], VXMakeRGB(1, 1, 1));
}

TEST(Swap, FontsExchangeAttributesNotObjects) {
  TFont a, b;
  a.SetName("Serif");
  a.SetHeight(-12);
  a.SetColor(clRed);
  a.SetStyle(TFontStyles{fsBold});
  b.SetName("Mono");
  b.SetHeight(20);
  b.SetColor(clBlue);
  b.SetStyle(TFontStyles{fsItalic, fsUnderline});
  TFont* addressA = &a;
  VXSwap(a, b);
  EXPECT_EQ(addressA, &a);
  EXPECT_EQ(a.Name(), "Mono");
  EXPECT_EQ(a.Height(), 20);
  EXPECT_EQ(a.Color(), clBlue);
  EXPECT_EQ(a.Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(b.Name(), "Serif");
  EXPECT_EQ(b.Height(), -12);
  EXPECT_EQ(b.Color(), clRed);
  EXPECT_EQ(b.Style(), TFontStyles{fsBold});
}

// ---- HSL ------------------------------------------------------------------------------

TEST(HSL, FromRGB) {
  struct Case { TRGB rgb; double h, s, l; };
  for (const Case c : {
           Case{VXMakeRGB(255, 0, 0), 0, 1, 0.5},
           {VXMakeRGB(0, 255, 0), 1.0 / 3, 1, 0.5},
           {VXMakeRGB(0, 0, 255), 2.0 / 3, 1, 0.5},
           {VXMakeRGB(255, 255, 0), 1.0 / 6, 1, 0.5},    // red wins the tie with green
           {VXMakeRGB(255, 0, 255), 5.0 / 6, 1, 0.5},    // red wins the tie with blue
           {VXMakeRGB(0, 255, 255), 0.5, 1, 0.5},        // green wins the tie with blue
           {VXMakeRGB(128, 128, 128), 0, 0, 128.0 / 255},
           {VXMakeRGB(0, 0, 0), 0, 0, 0},
           {VXMakeRGB(255, 255, 255), 0, 0, 1},
           {VXMakeRGB(255, 128, 128), 0, 1, 383.0 / 510},  // L above 0.5 uses 2 - max - min
           {VXMakeRGB(64, 0, 0), 0, 1, 32.0 / 255},
       }) {
    double h = -1, s = -1, l = -1;
    VXRGB2HSL(c.rgb, h, s, l);
    EXPECT_NEAR(h, c.h, 1e-12) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_NEAR(s, c.s, 1e-12) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_NEAR(l, c.l, 1e-12) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
  // A hue just below red is wrapped up from a negative value.
  double h = 0, s = 0, l = 0;
  VXRGB2HSL(VXMakeRGB(255, 0, 1), h, s, l);
  EXPECT_LT(h, 1.0);
  EXPECT_GT(h, 0.999);
}

TEST(HSL, ToRGB) {
  struct Case { double h, s, l; TRGB rgb; };
  for (const Case c : {
           Case{0, 1, 0.5, VXMakeRGB(255, 0, 0)},
           {1.0 / 3, 1, 0.5, VXMakeRGB(0, 255, 0)},
           {2.0 / 3, 1, 0.5, VXMakeRGB(0, 0, 255)},
           {1, 1, 0.5, VXMakeRGB(255, 0, 0)},       // H = 1 is kept, and f(1) is m1
           {0.5, 0, 0.5, VXMakeRGB(128, 128, 128)},  // 127.5 rounds to even
           {0.5, 0, 0.2, VXMakeRGB(51, 51, 51)},
           {0, 2, 0.5, VXMakeRGB(255, 0, 0)},       // saturation clamped to 1
           {0.3, 1, -1, VXMakeRGB(0, 0, 0)},        // lightness clamped to 0
           {0.3, 1, 7, VXMakeRGB(255, 255, 255)},   // ... and to 1
           {1.0 / 12, 1, 0.5, VXMakeRGB(255, 127, 0)},  // 6h is just under 0.5 in doubles
       }) {
    EXPECT_EQ(VXHSL2RGB(c.h, c.s, c.l), c.rgb) << c.h << " " << c.s << " " << c.l;
  }
  // Hue wrapping, once.
  EXPECT_EQ(VXHSL2RGB(-0.25, 0.8, 0.4), VXHSL2RGB(0.75, 0.8, 0.4));
  EXPECT_EQ(VXHSL2RGB(1.5, 0.8, 0.4), VXHSL2RGB(0.5, 0.8, 0.4));
  EXPECT_NE(VXHSL2RGB(1.5, 0.8, 0.4), VXHSL2RGB(0.75, 0.8, 0.4));
  // Hues far outside 0..1 and NaN still give a colour, never a wrapped byte.
  for (const double h : {-40.0, 1e300, -1e300, nan}) {
    const TRGB c = VXHSL2RGB(h, 1, 0.5);
    EXPECT_TRUE(c.r == 0 || c.r == 255) << h;
  }
}

TEST(HSL, ComponentRamp) {
  struct Case { long double h, out; };
  for (const Case c : {Case{0, 0.2L}, {1.0L / 12, 0.5L}, {0.25L, 0.8L}, {0.5L, 0.2L + 0.6L * (2.0L / 3 - 0.5L) * 6},
                       {0.9L, 0.2L}, {1, 0.2L}, {-0.9L, 0.2L + 0.6L * 0.6L}, {1.25L, 0.8L}}) {
    EXPECT_NEAR(static_cast<double>(VXHueToRGBComponent(0.2L, 0.8L, c.h)), static_cast<double>(c.out), 1e-15)
        << static_cast<double>(c.h);
  }
}

TEST(HSL, RoundTripIsExact) {
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        const TRGB c = VXMakeRGB(uint8_t(r), uint8_t(g), uint8_t(b));
        double h = 0, s = 0, l = 0;
        VXRGB2HSL(c, h, s, l);
        ASSERT_GE(h, 0);
        ASSERT_LT(h, 1);
        ASSERT_EQ(VXHSL2RGB(h, s, l), c) << r << "," << g << "," << b;
      }
}

// ---- HSV, 0..99 scale --------------------------------------------------------------------

TEST(HSV99, FromRGB) {
  struct Case { TRGB rgb; int32_t h, s, v; };
  for (const Case c : {Case{VXMakeRGB(255, 255, 255), 0, 0, 99}, {VXMakeRGB(0, 0, 0), 0, 0, 0},
                       {VXMakeRGB(255, 0, 0), 0, 99, 99}, {VXMakeRGB(0, 255, 0), 120, 99, 99},
                       {VXMakeRGB(0, 0, 255), 240, 99, 99}, {VXMakeRGB(255, 255, 0), 60, 99, 99},
                       {VXMakeRGB(255, 0, 128), 330, 99, 99},   // (0 - 50) * 60 div 99 = -30, wrapped
                       {VXMakeRGB(128, 128, 128), 0, 0, 50},     // 49.69 rounds up
                       {VXMakeRGB(200, 100, 50), 20, 74, 78}}) {
    int32_t h = -1, s = -1, v = -1;
    VXRGB2HSV(c.rgb, h, s, v);
    EXPECT_EQ(h, c.h) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(s, c.s) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(v, c.v) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
}

TEST(HSV99, ToRGB) {
  struct Case { int32_t h, s, v; TRGB rgb; };
  for (const Case c : {Case{0, 99, 99, VXMakeRGB(255, 0, 0)}, {120, 99, 99, VXMakeRGB(0, 255, 0)},
                       {240, 99, 99, VXMakeRGB(0, 0, 255)}, {60, 99, 99, VXMakeRGB(255, 255, 0)},
                       {300, 99, 99, VXMakeRGB(255, 0, 255)}, {0, 0, 99, VXMakeRGB(255, 255, 255)},
                       {123, 0, 50, VXMakeRGB(129, 129, 129)}, {0, 150, 99, VXMakeRGB(255, 0, 0)},
                       {0, 99, 150, VXMakeRGB(255, 0, 0)}, {0, -5, 40, VXMakeRGB(103, 103, 103)},
                       {30, 99, 99, VXMakeRGB(255, 129, 0)}}) {
    TRGB rgb{1, 2, 3};
    VXHSV2RGB(rgb, c.h, c.s, c.v);
    EXPECT_EQ(rgb, c.rgb) << c.h << " " << c.s << " " << c.v;
  }
  // Hue wrapping, once.
  const auto hsv = [](int32_t h) {
    TRGB rgb;
    VXHSV2RGB(rgb, h, 80, 70);
    return rgb;
  };
  EXPECT_EQ(hsv(-1), hsv(359));
  EXPECT_EQ(hsv(360), hsv(0));
  EXPECT_EQ(hsv(720), hsv(0));
  EXPECT_EQ(hsv(-360), hsv(0));
  EXPECT_EQ(hsv(719), hsv(359));
  // A whole sector or more beyond one turn: the output is left as it was.
  for (const int32_t h : {-420, 720 + 60, 100000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    TRGB rgb{1, 2, 3};
    VXHSV2RGB(rgb, h, 80, 70);
    EXPECT_EQ(rgb, (TRGB{1, 2, 3})) << h;
  }
}

// ---- HSV, byte scale ----------------------------------------------------------------------

TEST(HSVByte, FromRGB) {
  struct Case { uint8_t r, g, b; uint16_t h, s, v; };
  for (const Case c : {Case{255, 0, 0, 0, 255, 255}, {0, 255, 0, 120, 255, 255}, {0, 0, 255, 240, 255, 255},
                       {255, 0, 1, 0, 255, 255},      // -60 div 255 truncates to 0
                       {255, 0, 128, 330, 255, 255},  // -7680 div 255 = -30, wrapped
                       {128, 128, 128, 0, 0, 128}, {0, 0, 0, 0, 0, 0}, {255, 255, 255, 0, 0, 255},
                       {200, 100, 50, 20, 191, 200}, {10, 20, 30, 210, 170, 30}}) {
    uint16_t h = 999, s = 999, v = 999;
    VXRGBToHSVWord(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(s, c.s) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(v, c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(HSVByte, ToRGB) {
  struct Case { uint16_t h, s, v; uint8_t r, g, b; };
  for (const Case c : {Case{0, 255, 255, 255, 0, 0}, {360, 255, 255, 255, 0, 0}, {120, 255, 255, 0, 255, 0},
                       {240, 255, 255, 0, 0, 255}, {30, 255, 255, 255, 128, 0}, {77, 0, 99, 99, 99, 99},
                       {20, 191, 200, 200, 101, 51}}) {
    uint8_t r = 0, g = 0, b = 0;
    VXHSVWordToRGB(c.h, c.s, c.v, r, g, b);
    EXPECT_EQ(r, c.r) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(g, c.g) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(b, c.b) << c.h << " " << c.s << " " << c.v;
  }
  // No wrapping on this scale: a sector beyond the sixth leaves the outputs alone.
  uint8_t r = 1, g = 2, b = 3;
  VXHSVWordToRGB(361, 200, 200, r, g, b);
  EXPECT_EQ((TRGB{b, g, r}), (TRGB{3, 2, 1}));
  VXHSVWordToRGB(65535, 65535, 65535, r, g, b);
  EXPECT_EQ((TRGB{b, g, r}), (TRGB{3, 2, 1}));
}

TEST(HSVByte, RoundTripWithinTruncation) {
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        uint16_t h = 0, s = 0, v = 0;
        VXRGBToHSVWord(uint8_t(r), uint8_t(g), uint8_t(b), h, s, v);
        ASSERT_LT(h, 360);
        ASSERT_LE(s, 255);
        uint8_t rr = 0, gg = 0, bb = 0;
        VXHSVWordToRGB(h, s, v, rr, gg, bb);
        const int err = std::max({std::abs(rr - r), std::abs(gg - g), std::abs(bb - b)});
        ASSERT_LE(err, 6) << r << "," << g << "," << b;
      }
}

// ---- YCbCr ------------------------------------------------------------------------------

TEST(YCbCr, FullRangeFromRGB) {
  struct Case { TRGB rgb; int32_t y, cb, cr; };
  for (const Case c : {Case{VXMakeRGB(0, 0, 0), 0, 128, 128}, {VXMakeRGB(255, 0, 0), 76, 84, 255},
                       {VXMakeRGB(0, 255, 0), 149, 43, 21}, {VXMakeRGB(0, 0, 255), 29, 255, 107},
                       {VXMakeRGB(100, 150, 200), 140, 161, 98}}) {
    int32_t y = -1, cb = -1, cr = -1;
    VXRGB2YCbCr(c.rgb, y, cb, cr);
    EXPECT_EQ(y, c.y) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(cb, c.cb) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(cr, c.cr) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
  // Greys may land one below their level where the sum falls just under it.
  for (int v = 0; v < 256; ++v) {
    int32_t y = 0, cb = 0, cr = 0;
    VXRGB2YCbCr(VXMakeRGB(uint8_t(v), uint8_t(v), uint8_t(v)), y, cb, cr);
    EXPECT_TRUE(y == v || y == v - 1) << v;
    EXPECT_TRUE(cb == 128 || cb == 127) << v;
    EXPECT_TRUE(cr == 128 || cr == 127) << v;
  }
}

TEST(YCbCr, FullRangeToRGB) {
  struct Case { int32_t y, cb, cr; TRGB rgb; };
  for (const Case c : {Case{255, 128, 128, VXMakeRGB(255, 255, 255)}, {0, 128, 128, VXMakeRGB(0, 0, 0)},
                       {0, 255, 255, VXMakeRGB(178, 0, 225)},  // 178.054 and 225.044 truncated
                       {76, 84, 255, VXMakeRGB(254, 0, 0)}, {100, 0, 0, VXMakeRGB(0, 235, 0)},
                       {1000, 128, 128, VXMakeRGB(255, 255, 255)}, {-1000, 128, 128, VXMakeRGB(0, 0, 0)}}) {
    TRGB rgb;
    VXYCbCr2RGB(rgb, c.y, c.cb, c.cr);
    EXPECT_EQ(rgb, c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(YCbCr, VideoRangeRounds) {
  struct Case { int32_t y, cb, cr; TRGB rgb; };
  for (const Case c : {Case{16, 128, 128, VXMakeRGB(0, 0, 0)},
                       {235, 128, 128, VXMakeRGB(255, 255, 255)},  // 254.916 rounds up
                       {0, 128, 128, VXMakeRGB(0, 0, 0)}, {126, 128, 128, VXMakeRGB(128, 128, 128)},
                       // red 254.412; green -0.538 rounds to -1 and clamps
                       {81, 90, 240, VXMakeRGB(254, 0, 0)}}) {
    EXPECT_EQ(VXYCbCrToRGBVideo(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
  }
}

TEST(YCbCr, FullRangeRoundTripWithinTruncation) {
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        const TRGB c = VXMakeRGB(uint8_t(r), uint8_t(g), uint8_t(b));
        int32_t y = 0, cb = 0, cr = 0;
        VXRGB2YCbCr(c, y, cb, cr);
        TRGB back;
        VXYCbCr2RGB(back, y, cb, cr);
        const int err = std::max({std::abs(back.r - r), std::abs(back.g - g), std::abs(back.b - b)});
        ASSERT_LE(err, 4) << r << "," << g << "," << b;
      }
}

}  // namespace
}  // namespace varnexa
