// Merging image layers: positions, transparency and opacity, the render
// operations, masks and cropping, against pixels computed here from the
// compositing rule (upper over lower: a = a2 + (1 - a2) a1).

#include "layers/layer_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "test_layers.h"

namespace varnexa {
namespace {

using testing::TestViewer;

// Channels are int, not bytes, so the blending rules below can add and subtract them without
// wrapping. The defaulted equality is what the EXPECT_EQ checks on colours use.
struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Red goes in the low byte: {220, 20, 10} becomes 0x0A14DC.
TColor colorOf(Rgb c) { return TColor(c.r | (c.g << 8) | (c.b << 16)); }

// The size belongs to the bitmap and the place to the layer, so x and y may be negative.
std::unique_ptr<TVXImageLayer> solidLayer(TestViewer& viewer, int32_t x, int32_t y, int32_t w, int32_t h, Rgb c) {
  auto layer = std::make_unique<TVXImageLayer>(&viewer, w, h);
  layer->Bitmap()->Fill(double(colorOf(c)));
  layer->SetPosX(x);
  layer->SetPosY(y);
  return layer;
}

Rgb pixel(TVXBitmap& bmp, int32_t x, int32_t y) {
  const TRGB p = bmp.GetPixels(x, y);
  return {p.r, p.g, p.b};
}

// Reads one component of the alpha bitmap. That is enough because alpha is grey: the tests that
// write it set all three components alike.
int alphaAt(TVXBitmap& bmp, int32_t x, int32_t y) { return bmp.AlphaChannel()->GetPixels(x, y).r; }

// The colour and alpha of upper over lower, computed from the rule.
struct Expected {
  Rgb colour;
  int alpha;
};
// k is the part of the lower layer that still shows through the upper one. Blue at alpha 1 under
// red at 128/255 gives k = 0.498 and a = 1, so red is 220 x 0.502 + 5 x 0.498 = 112.9, and the
// whole colour is {113, 30, 120}.
Expected over(Rgb c1, double a1, Rgb c2, double a2) {
  const double k = (1 - a2) * a1;
  const double a = a2 + k;
  // Halves round to even, as the pack rounds.
  auto ch = [&](int v2, int v1) { return a != 0 ? int(std::nearbyint((v2 * a2 + v1 * k) / a)) : v2; };
  // With no coverage at all there is nothing to divide by, so the upper colour is kept with alpha
  // 0.
  return {a != 0 ? Rgb{ch(c2.r, c1.r), ch(c2.g, c1.g), ch(c2.b, c1.b)} : c2, int(std::nearbyint(a * 255))};
}

// The three channels differ within each colour, so a mix-up of channel order shows up as a wrong
// pixel.
const Rgb kRedRgb{220, 20, 10};
const Rgb kBlueRgb{5, 40, 230};
const Rgb kBackground{1, 2, 3};

// The layers cover 0..9 and 5..14 on both axes, so their union is 15 x 15, with two corners that
// neither layer reaches.
TEST(MergeLayers, OffsetOpaqueLayersLeaveBackgroundCorners) {
  TestViewer viewer;
  auto lower = solidLayer(viewer, 0, 0, 10, 10, kBlueRgb);
  auto upper = solidLayer(viewer, 5, 5, 10, 10, kRedRgb);
  TVXBitmap dest;
  VXMergeLayers(lower.get(), upper.get(), nullptr, &dest, rfNone, colorOf(kBackground), false, false);
  ASSERT_EQ(dest.Width(), 15);
  ASSERT_EQ(dest.Height(), 15);
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 15; ++x) {
      // The upper layer is asked first because it is opaque and hides the lower one in the shared
      // 5 x 5 area.
      const bool in1 = x < 10 && y < 10, in2 = x >= 5 && y >= 5;
      const Rgb want = in2 ? kRedRgb : in1 ? kBlueRgb : kBackground;
      ASSERT_EQ(pixel(dest, x, y), want) << x << "," << y;
      // The corners carry the background colour but alpha 0, so they still count as empty.
      ASSERT_EQ(alphaAt(dest, x, y), in1 || in2 ? 255 : 0) << x << "," << y;
    }
  // The layers keep their own pictures and places.
  EXPECT_EQ(pixel(*upper->Bitmap(), 0, 0), kRedRgb);
  EXPECT_EQ(upper->PosX(), 5);
}

// The lower layer covers columns 0..5 and the upper 3..8. Columns 1, 4 and 7 therefore sample the
// lower layer alone, both layers, and the upper layer alone.
TEST(MergeLayers, TransparencyOpacityAndVisibility) {
  struct Case {
    const char* name;
    int32_t t1;
    double o1;
    int32_t t2;
    double o2;
    bool upperVisible;
  };
  const std::vector<Case> cases = {
      {"upper transparency 128", 255, 1, 128, 1, true},
      {"upper opacity 0.3", 255, 1, 255, 0.3, true},
      {"both half", 128, 0.5, 200, 0.5, true},
      {"lower transparent", 0, 1, 100, 1, true},
      {"invisible upper", 255, 1, 255, 1, false},
  };
  for (const Case& c : cases) {
    TestViewer viewer;
    auto lower = solidLayer(viewer, 0, 0, 6, 4, kBlueRgb);
    auto upper = solidLayer(viewer, 3, 0, 6, 4, kRedRgb);
    lower->SetTransparency(c.t1);
    lower->SetOpacity(c.o1);
    upper->SetTransparency(c.t2);
    upper->SetOpacity(c.o2);
    upper->SetVisible(c.upperVisible);
    TVXBitmap dest;
    VXMergeLayers(lower.get(), upper.get(), nullptr, &dest, rfNone, colorOf(kBackground), false, false);
    // The width stays 9 for the invisible upper layer too: it adds no alpha but still takes part
    // in the size of the result.
    ASSERT_EQ(dest.Width(), 9) << c.name;
    // Transparency counts as coverage here, 255 being opaque, and is multiplied by the opacity.
    // For "both half", a1 = 64/255 and a2 = 100/255, which combine to 0.5447, stored as 139.
    const double a1 = std::min(255, c.t1) / 255.0 * c.o1;
    const double a2 = c.upperVisible ? std::min(255, c.t2) / 255.0 * c.o2 : 0;
    const Expected both = over(kBlueRgb, a1, kRedRgb, a2);
    EXPECT_EQ(pixel(dest, 4, 1), both.colour) << c.name;
    EXPECT_EQ(alphaAt(dest, 4, 1), both.alpha) << c.name;
    EXPECT_EQ(pixel(dest, 1, 1), kBlueRgb) << c.name;
    // Where a layer stands alone its alpha is cut off, not rounded as in the blend: 128 x 0.5
    // gives 64, and 255 x 0.3 = 76.5 gives 76.
    EXPECT_EQ(alphaAt(dest, 1, 1), int(std::trunc(std::min(255, c.t1) * c.o1))) << c.name;
    // The upper colour is expected even when the layer is invisible; only the alpha tells that
    // nothing is there.
    EXPECT_EQ(pixel(dest, 7, 1), kRedRgb) << c.name;
    EXPECT_EQ(alphaAt(dest, 7, 1), c.upperVisible ? int(std::trunc(c.t2 * c.o2)) : 0) << c.name;
  }
}

TEST(MergeLayers, StackOfLayersWithOpacityAndAlpha) {
  TestViewer viewer;
  // Three layers on one 4 x 4 area; the middle one carries a per-pixel alpha.
  std::vector<std::unique_ptr<TVXImageLayer>> stack;
  const std::vector<Rgb> colours = {{10, 200, 30}, {250, 0, 100}, {0, 0, 255}};
  const std::vector<double> opacity = {1.0, 0.6, 0.25};
  for (size_t i = 0; i < colours.size(); ++i) {
    stack.push_back(solidLayer(viewer, 0, 0, 4, 4, colours[i]));
    stack.back()->SetOpacity(opacity[i]);
  }
  // The alpha rises by column through 0, 80, 160 and 240, so each column tests another coverage of
  // the middle layer while the rows stay equal.
  TVXBitmap* alpha = stack[1]->Bitmap()->AlphaChannel();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) alpha->SetPixels(x, y, TRGB{uint8_t(x * 80), uint8_t(x * 80), uint8_t(x * 80)});
  alpha->SyncFull();

  // Flatten bottom up, as the viewer does: each result becomes the lower layer.
  auto merged = std::make_unique<TVXImageLayer>(&viewer, 1, 1);
  // The target is the bitmap of a 1 x 1 layer, which has to take the size of the merged area. The
  // next merge reads this layer as its lower one, so the two calls cannot change places.
  VXMergeLayers(stack[0].get(), stack[1].get(), nullptr, merged->Bitmap(), rfNone, clWhite, false, false);
  TVXBitmap dest;
  VXMergeLayers(merged.get(), stack[2].get(), nullptr, &dest, rfNone, clWhite, true, false);

  for (int32_t x = 0; x < 4; ++x) {
    // Independent composition; the intermediate result is stored as bytes.
    const Expected first = over(colours[0], 1.0, colours[1], std::min(x * 80, 255) / 255.0 * opacity[1]);
    // For x = 2 the first step gives {100, 125, 56} at alpha 255, and blue at 0.25 over it gives
    // {75, 94, 106}.
    const Expected second = over(first.colour, first.alpha / 255.0, colours[2], opacity[2]);
    for (int32_t y = 0; y < 4; ++y) {
      const Rgb got = pixel(dest, x, y);
      // Colours may be off by one because the intermediate picture is rounded to bytes. Alpha must
      // match exactly: the bottom layer is opaque, so it stays 255 through both steps.
      EXPECT_LE(std::abs(got.r - second.colour.r), 1) << x;
      EXPECT_LE(std::abs(got.g - second.colour.g), 1) << x;
      EXPECT_LE(std::abs(got.b - second.colour.b), 1) << x;
      EXPECT_EQ(alphaAt(dest, x, y), second.alpha) << x;
    }
  }
}

TEST(MergeLayers, RenderOperationsBlendTheUpperColour) {
  struct Case {
    TVXRenderOperation op;
    // A plain function pointer, so the rules in the table must be lambdas without captures.
    Rgb (*rule)(Rgb upper, Rgb lower, int row);
  };
  auto perChannel = [](Rgb s, Rgb d, int (*f)(int, int)) { return Rgb{f(s.r, d.r), f(s.g, d.g), f(s.b, d.b)}; };
  // Static storage lets the lambdas in the table use the helper without capturing it; a captured
  // copy would stop them from converting to function pointers.
  static auto pc = perChannel;
  const std::vector<Case> cases = {
      {vxlNormal, [](Rgb s, Rgb, int) { return s; }},
      {vxlAdd, [](Rgb s, Rgb d, int) { return pc(s, d, [](int a, int b) { return std::min(255, a + b); }); }},
      {vxlSub, [](Rgb s, Rgb d, int) { return pc(s, d, [](int a, int b) { return std::abs(b - a); }); }},
      {vxlXOR, [](Rgb s, Rgb d, int) { return pc(s, d, [](int a, int b) { return a ^ b; }); }},
      {vxlMAX, [](Rgb s, Rgb d, int) { return pc(s, d, [](int a, int b) { return std::max(a, b); }); }},
      {vxlMIN, [](Rgb s, Rgb d, int) { return pc(s, d, [](int a, int b) { return std::min(a, b); }); }},
      {vxlStereoEven, [](Rgb s, Rgb d, int row) { return row % 2 == 0 ? s : d; }},
  };
  for (const Case& c : cases) {
    TestViewer viewer;
    auto lower = solidLayer(viewer, 0, 0, 4, 4, kBlueRgb);
    auto upper = solidLayer(viewer, 0, 0, 4, 4, kRedRgb);
    upper->SetOperation(c.op);
    upper->SetOpacity(0.5);
    TVXBitmap dest;
    VXMergeLayers(lower.get(), upper.get(), nullptr, &dest, rfNone, clWhite, false, false);
    // Two rows are enough to see both sides of vxlStereoEven: row 0 takes the upper colour, row 1
    // the lower.
    for (int32_t row = 0; row < 2; ++row) {
      // The operation first makes a new upper colour from both layers, and that colour is then
      // laid over the lower one at half opacity. For vxlAdd the sum is {225, 60, 240} and the
      // result {115, 50, 235}.
      const Expected want = over(kBlueRgb, 1.0, c.rule(kRedRgb, kBlueRgb, row), 0.5);
      EXPECT_EQ(pixel(dest, 1, row), want.colour) << int(c.op) << " row " << row;
      EXPECT_EQ(alphaAt(dest, 1, row), 255) << int(c.op);
    }
  }
}

TEST(MergeLayers, MaskLimitsTheUpperLayer) {
  TestViewer viewer;
  auto lower = solidLayer(viewer, 0, 0, 8, 8, kBlueRgb);
  // Two columns wider than the lower layer, so column 9 lies outside both the lower layer and the
  // mask.
  auto upper = solidLayer(viewer, 0, 0, 10, 8, kRedRgb);
  // A mask over columns 2..5: left half 255, right half 100.
  auto mask = std::make_unique<TVXImageLayer>(&viewer, 4, 8);
  (void)mask->Bitmap()->SetPixelFormat(vx8g);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint8_t v = x < 2 ? 255 : 100;
      mask->Bitmap()->SetPixels(x, y, TRGB{v, v, v});
    }
  mask->SetPosX(2);
  mask->SetIsMask(true);
  TVXBitmap dest;
  VXMergeLayers(lower.get(), upper.get(), mask.get(), &dest, rfNone, colorOf(kBackground), false, false);
  ASSERT_EQ(dest.Width(), 10);
  // Outside the mask the upper layer gives nothing: lower colour, or alpha 0.
  EXPECT_EQ(pixel(dest, 0, 3), kBlueRgb);
  EXPECT_EQ(alphaAt(dest, 0, 3), 255);
  // The mask takes away the alpha but not the colour, so red is expected here and not the
  // background.
  EXPECT_EQ(pixel(dest, 9, 3), kRedRgb);
  EXPECT_EQ(alphaAt(dest, 9, 3), 0);
  // Inside, the mask value limits the upper alpha.
  EXPECT_EQ(pixel(dest, 2, 3), kRedRgb);
  // Column 4 is the mask's own column 2, where its value is 100. Red at 100/255 over opaque blue
  // gives {89, 32, 144} with alpha 255.
  const Expected partial = over(kBlueRgb, 1, kRedRgb, 100 / 255.0);
  EXPECT_EQ(pixel(dest, 4, 3), partial.colour);
  EXPECT_EQ(alphaAt(dest, 4, 3), partial.alpha);
}

TEST(MergeLayers, NegativePositionsAndCropping) {
  TestViewer viewer;
  auto lower = solidLayer(viewer, -3, -2, 10, 10, kBlueRgb);
  auto upper = solidLayer(viewer, 0, 0, 10, 10, kRedRgb);
  TVXBitmap dest;
  VXMergeLayers(lower.get(), upper.get(), nullptr, &dest, rfNone, colorOf(kBackground), false, false);
  // The result starts at the lower layer's corner: 13 x 12.
  ASSERT_EQ(dest.Width(), 13);
  ASSERT_EQ(dest.Height(), 12);
  EXPECT_EQ(pixel(dest, 0, 0), kBlueRgb);
  // The result's origin is (-3, -2), so (3, 2) is the upper layer's first pixel.
  EXPECT_EQ(pixel(dest, 3, 2), kRedRgb);
  // This is (9, -2) in layer coordinates: right of the lower layer, which ends at column 6, and
  // above the upper one.
  EXPECT_EQ(pixel(dest, 12, 0), kBackground);
  EXPECT_EQ(alphaAt(dest, 12, 0), 0);

  // Cropping keeps the lower layer's rectangle.
  TVXBitmap cropped;
  // The last argument asks for cropping. Pixel (9, 9) of the result is then (6, 7) in layer
  // coordinates, which both layers cover, so the upper colour is expected.
  VXMergeLayers(lower.get(), upper.get(), nullptr, &cropped, rfNone, colorOf(kBackground), false, true);
  EXPECT_EQ(cropped.Width(), 10);
  EXPECT_EQ(cropped.Height(), 10);
  EXPECT_EQ(pixel(cropped, 0, 0), kBlueRgb);
  EXPECT_EQ(pixel(cropped, 9, 9), kRedRgb);
  // An upper layer marked cropped over the background crops as well.
  upper->SetCropped(true);
  TVXBitmap byLayer;
  VXMergeLayers(lower.get(), upper.get(), nullptr, &byLayer, rfNone, colorOf(kBackground), false, false);
  EXPECT_EQ(byLayer.Width(), 10);
}

TEST(MergeLayers, ResizedAndFlippedLayersMergeAtTheirShownSize) {
  TestViewer viewer;
  auto lower = solidLayer(viewer, 0, 0, 4, 4, kBlueRgb);
  auto upper = std::make_unique<TVXImageLayer>(&viewer, 2, 1);
  // TRGB lists blue first, so this pixel is red and the next one green.
  upper->Bitmap()->SetPixels(0, 0, TRGB{0, 0, 255});
  upper->Bitmap()->SetPixels(1, 0, TRGB{0, 255, 0});
  // Width and height set the shown size only. The 2 x 1 bitmap is stretched to 4 x 2, each pixel
  // covering a 2 x 2 block, and the flip then puts the first pixel's block on the right.
  upper->SetWidth(4);
  upper->SetHeight(2);
  upper->SetFlip(fdHorizontal);
  TVXBitmap dest;
  VXMergeLayers(lower.get(), upper.get(), nullptr, &dest, rfNone, clWhite, false, false);
  ASSERT_EQ(dest.Width(), 4);
  EXPECT_EQ(pixel(dest, 0, 0), (Rgb{0, 255, 0}));  // flipped: green on the left
  EXPECT_EQ(pixel(dest, 3, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(dest, 0, 3), kBlueRgb);
  EXPECT_EQ(upper->Bitmap()->Width(), 2) << "the layer's own bitmap is untouched";
}

// Bands of rows on the pool give the very pixels of one pass: patterned
// layers with alpha, offsets, a mask and row-dependent operations, merged
// once below the threading threshold and once split into bands (63 rows:
// bands start on odd rows, so the row-dependent operation sees image rows).
TEST(MergeLayers, RowBandsGiveTheResultOfOnePass) {
  TestViewer viewer;
  // Sums above 255 wrap to a byte, which only makes the pattern less regular. The seed keeps the
  // two layers from having the same pixels.
  auto patterned = [&](int32_t x, int32_t y, int32_t w, int32_t h, int seed) {
    auto layer = std::make_unique<TVXImageLayer>(&viewer, w, h);
    TVXBitmap* alpha = layer->Bitmap()->AlphaChannel();
    for (int32_t row = 0; row < h; ++row)
      for (int32_t col = 0; col < w; ++col) {
        layer->Bitmap()->SetPixels(col, row, TRGB{uint8_t(col * 11 + seed), uint8_t(row * 7 + seed), uint8_t(col ^ row)});
        const uint8_t a = uint8_t((col * 29 + row * 13 + seed) & 255);
        alpha->SetPixels(col, row, TRGB{a, a, a});
      }
    layer->SetPosX(x);
    layer->SetPosY(y);
    return layer;
  };
  auto mask = std::make_unique<TVXImageLayer>(&viewer, 10, 40);
  (void)mask->Bitmap()->SetPixelFormat(vx8g);
  for (int32_t row = 0; row < 40; ++row)
    for (int32_t col = 0; col < 10; ++col) {
      const uint8_t v = uint8_t(col * 25 + row);
      mask->Bitmap()->SetPixels(col, row, TRGB{v, v, v});
    }
  // The mask covers columns 3..12 and rows 4..43, so all of its edges fall inside the merged
  // picture.
  mask->SetPosX(3);
  mask->SetPosY(4);
  mask->SetIsMask(true);

  auto* settings = VXGetGlobalSettings();
  // The settings are global, so both values are kept and put back for whatever runs later.
  const int64_t minSize = settings->ImageProcThreadsMinSize;
  const int32_t maxThreads = settings->ImageProcMaxThreads();
  for (const TVXRenderOperation op : {vxlNormal, vxlStereoEven, vxlAdd}) {
    auto lower = patterned(0, 0, 23, 63, 3);
    auto upper = patterned(5, 7, 19, 56, 90);
    upper->SetOperation(op);
    upper->SetOpacity(0.7);
    lower->SetOpacity(0.8);
    TVXBitmap single, banded;
    // A threshold of 2^40 is far above the 24 x 63 picture and keeps the merge in one pass; the
    // threshold of 1 below lets it split.
    settings->ImageProcThreadsMinSize = int64_t{1} << 40;
    VXMergeLayers(lower.get(), upper.get(), mask.get(), &single, rfNone, colorOf(kBackground), false, false);
    settings->ImageProcThreadsMinSize = 1;
    settings->SetImageProcMaxThreads(4);
    VXMergeLayers(lower.get(), upper.get(), mask.get(), &banded, rfNone, colorOf(kBackground), false, false);
    // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // skip the restore.
    settings->ImageProcThreadsMinSize = minSize;
    settings->SetImageProcMaxThreads(maxThreads);
    ASSERT_EQ(banded.Width(), single.Width());
    ASSERT_EQ(banded.Height(), single.Height());
    ASSERT_EQ(single.Height(), 63);
    for (int32_t y = 0; y < single.Height(); ++y)
      for (int32_t x = 0; x < single.Width(); ++x) {
        ASSERT_EQ(pixel(banded, x, y), pixel(single, x, y)) << int(op) << " at " << x << "," << y;
        ASSERT_EQ(alphaAt(banded, x, y), alphaAt(single, x, y)) << int(op) << " at " << x << "," << y;
      }
  }
}

// The first layer is both input and target. It covers columns 2..5 and rows 0..3, the second
// columns 0..3 and rows 3..6, so it grows to 6 x 7 and moves to (0, 0). They share only columns 2
// and 3 of row 3.
TEST(MergeLayerInto, UnitesTwoMasksWithTheMaximum) {
  TestViewer viewer;
  auto a = std::make_unique<TVXImageLayer>(&viewer, 4, 4);
  auto b = std::make_unique<TVXImageLayer>(&viewer, 4, 4);
  ASSERT_TRUE(a->Bitmap()->Allocate(4, 4, vx8g));
  ASSERT_TRUE(b->Bitmap()->Allocate(4, 4, vx8g));
  a->Bitmap()->Fill(16.0);
  b->Bitmap()->Fill(128.0);
  a->SetPosX(2);
  b->SetPosY(3);
  VXMergeLayerInto(a.get(), b.get());
  EXPECT_EQ(a->PosX(), 0);
  EXPECT_EQ(a->PosY(), 0);
  ASSERT_EQ(a->Bitmap()->Width(), 6);
  ASSERT_EQ(a->Bitmap()->Height(), 7);
  EXPECT_EQ(pixel(*a->Bitmap(), 4, 1), (Rgb{16, 16, 16}));     // only a
  EXPECT_EQ(pixel(*a->Bitmap(), 1, 5), (Rgb{128, 128, 128}));  // only b
  EXPECT_EQ(pixel(*a->Bitmap(), 3, 3), (Rgb{128, 128, 128}));  // both: the maximum
  EXPECT_EQ(pixel(*a->Bitmap(), 5, 6), (Rgb{0, 0, 0}));        // neither
}

TEST(PrepareLayerBitmap, ReplacesOnlyWhenTheGeometryDiffers) {
  // The pointer is passed by reference: from null the call creates a bitmap, which the test then
  // owns.
  TVXBitmap* dest = nullptr;
  VXPrepareLayerBitmap(dest, 5, 4, 0x00FF00);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->PixelFormat(), vx24RGB);
  EXPECT_EQ(pixel(*dest, 4, 3), (Rgb{0, 255, 0}));
  TVXBitmap* same = dest;
  // Same size and format, so the object must stay the same and only be refilled, now with red, as
  // the low byte is red.
  VXPrepareLayerBitmap(dest, 5, 4, 0x0000FF);
  EXPECT_EQ(dest, same);
  EXPECT_EQ(pixel(*dest, 0, 0), (Rgb{255, 0, 0}));
  // Size and format both change here, so only dest is used from now on, not the pointer kept in
  // same. The new bitmap starts white and fully transparent.
  VXPrepareLayerBitmapAlpha(dest, 3, 2);
  EXPECT_EQ(dest->PixelFormat(), vx32RGB);
  EXPECT_EQ(dest->Width(), 3);
  EXPECT_EQ(alphaAt(*dest, 2, 1), 0);
  EXPECT_EQ(pixel(*dest, 2, 1), (Rgb{255, 255, 255}));
  delete dest;
}

}  // namespace
}  // namespace varnexa
