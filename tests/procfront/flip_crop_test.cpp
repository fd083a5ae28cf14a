// Mirroring, cropping and tiling: the bitmap routines and the component
// methods that run them through the whole-image protocol.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "procfront/flip_crop.h"
#include "procfront/proc_component.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Gives these tests their own suite name on top of the shared ProcTest fixture.
class FlipCropTest : public ProcTest {};



// Image and alpha get different seeds, so an alpha row taken from the wrong plane would not go
// unnoticed. Tests call this twice with the same arguments and rely on getting equal images, one
// to change and one to compare with.
std::unique_ptr<TVXBitmap> patterned(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto image = makeImage(Width, Height, Format);
  fillPattern(*image, 3);
  fillPattern(*image->AlphaChannel(), 101);
  return image;
}

struct FlipCase {
  TVXPixelFormat format;
  int32_t width;
};

// The one-bit widths cover a part of one byte (3), a byte and a part (10), whole bytes only (16)
// and a single bit in a third byte (17). Those are the cases where reversing bytes alone is not
// enough, or where padding bits could slip into the image.
const FlipCase kFlipCases[] = {
    {vx1g, 3},    {vx1g, 10},   {vx1g, 16},     {vx1g, 17},     {vx8p, 5},    {vx8g, 5},   {vx16g, 5},
    {vx24RGB, 5}, {vx32f, 4},   {vxCMYK, 5},    {vx48RGB, 5},   {vxCIELab, 4}, {vx32RGB, 6},
};

TEST_F(FlipCropTest, FlipMirrorsEveryFormatAndItsAlphaAndTwiceRestores) {
  for (const FlipCase& c : kFlipCases)
    for (TFlipDir dir : {fdHorizontal, fdVertical, fdNone}) {
      SCOPED_TRACE(::testing::Message() << "format " << int(c.format) << " width " << c.width << " dir " << int(dir));
      auto original = patterned(c.width, 3, c.format);
      auto image = patterned(c.width, 3, c.format);
      VXFlipBitmap(image.get(), dir);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          // Finds the source pixel for each result pixel. At width 5, x = 0 must come from 4 while
          // the middle column 2 stays put; fdNone falls through both conditions and expects an
          // unchanged image.
          const int32_t sx = dir == fdHorizontal ? c.width - 1 - x : x;
          const int32_t sy = dir == fdVertical ? 2 - y : y;
          ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*original, sx, sy)) << x << "," << y;
          ASSERT_EQ(pixelAt(*image->AlphaChannel(), x, y), pixelAt(*original->AlphaChannel(), sx, sy));
        }
      // A mirror is its own inverse, so the same call again must bring back the original pixels.
      VXFlipBitmap(image.get(), dir);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*original, x, y));
    }
}

TEST_F(FlipCropTest, OneBitRowsReverseTheirBits) {
  struct Case {
    std::string row, mirrored;
  };
  // Spelled out by hand, independent of the index arithmetic used above. The rows are asymmetric,
  // so an unflipped row cannot pass, and their lengths 3, 10 and 16 cover partial and full bytes.
  const Case cases[] = {{"110", "011"}, {"1000000011", "1100000001"}, {"1110000000000010", "0100000000000111"}};
  for (const Case& c : cases) {
    const auto width = static_cast<int32_t>(c.row.size());
    auto image = makeImage(width, 1, vx1g);
    for (int32_t x = 0; x < width; ++x) image->SetPixels_vx1g(x, 0, c.row[static_cast<size_t>(x)] == '1');
    VXFlipBitmap(image.get(), fdHorizontal);
    EXPECT_EQ(bitRows(*image), std::vector<std::string>{c.mirrored}) << c.row;
  }
}

TEST_F(FlipCropTest, NullAndEmptyBitmapsAreLeftAlone) {
  VXFlipBitmap(nullptr, fdHorizontal);
  // A default-constructed bitmap has no pixels; the flip must return without giving it any.
  TVXBitmap empty;
  VXFlipBitmap(&empty, fdVertical);
  EXPECT_TRUE(empty.IsEmpty());
}

// Both corners belong to the rectangle, so the width is x2 - x1 + 1 and equal corners mean one
// pixel.
struct CropCase {
  const char* name;
  int32_t x1, y1, x2, y2;
};

// Through the bitmap model's crop.
TEST_F(FlipCropTest, CropKeepsTheRectangleAndFillsOutsideWhite) {
  // "over the edges" runs from -1 to 5 and from -2 to 4, giving a 7 x 7 result around the 4 x 3
  // image. "wholly outside" gives 2 x 3 pixels, all of them fill.
  const CropCase cases[] = {
      {"inside", 1, 1, 2, 2},      {"top left edge", 0, 0, 0, 0},  {"bottom right edge", 3, 2, 3, 2},
      {"over the edges", -1, -2, 5, 4}, {"wholly outside", 10, 10, 11, 12}, {"single column", 2, 0, 2, 2},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto original = makeImage(4, 3, vx24RGB);
    // Red encodes the column and green the row, so a crop that is off by one pixel shows up as a
    // wrong colour.
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) original->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 10), uint8_t(y * 10), 7));
    // 40 differs from the 255 expected outside the image, so the alpha check can tell copied
    // pixels from filled ones.
    original->AlphaChannel()->Fill(40.0);
    TVXBitmap image(original.get());
    TVarnexaProc::CreateFromBitmap(&image)->Crop(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(image.GetWidth(), c.x2 - c.x1 + 1);
    ASSERT_EQ(image.GetHeight(), c.y2 - c.y1 + 1);
    ASSERT_TRUE(image.HasAlphaChannel());
    for (int32_t y = c.y1; y <= c.y2; ++y)
      for (int32_t x = c.x1; x <= c.x2; ++x) {
        // Loop coordinates are those of the original image; subtracting the rectangle's corner
        // gives the place in the result.
        const bool inside = x >= 0 && y >= 0 && x < 4 && y < 3;
        const TRGB expected = inside ? original->GetPixels_vx24RGB(x, y) : rgb(255, 255, 255);
        ASSERT_EQ(image.GetPixels_vx24RGB(x - c.x1, y - c.y1), expected) << x << "," << y;
        ASSERT_EQ(image.GetAlpha(x - c.x1, y - c.y1), inside ? 40 : 255) << x << "," << y;
      }
  }
}

// A palette need not hold white at index 255: the crop looks white up.
TEST_F(FlipCropTest, PaletteCropFillsWithThePalettesWhite) {
  // Columns -1 to 2 make a width of 4: result column 0 lies outside the source, and column 1 is
  // source column 0. Each entry except 7 and 8 is black, so a fill with index 255 would come out
  // black.
  auto image = makeImage(3, 2, vx8p);
  for (int32_t i = 0; i < 256; ++i) image->SetPalette(i, rgb(0, 0, 0));
  image->SetPalette(7, rgb(255, 255, 255));
  image->SetPalette(8, rgb(200, 10, 10));
  image->Fill(8.0);
  TVarnexaProc::CreateFromBitmap(image.get())->Crop(-1, 0, 2, 1);
  ASSERT_EQ(image->GetWidth(), 4);
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(image->GetPixels_vx8(0, y), 7);
    EXPECT_EQ(image->GetPixels_vx8(1, y), 8);
  }
  EXPECT_EQ(image->GetPixels(0, 0), rgb(255, 255, 255));
}

TEST_F(FlipCropTest, FillLevelPaintsTheColourInEachFormat) {
  struct Case {
    TVXPixelFormat format;
    TColor colour;
    double level;
  };
  // For vx8g, 0x0000C8 must give 200, the value of its low byte. The 24-bit and CMYK cases expect
  // the colour itself as the level.
  const Case cases[] = {{vx1g, 0xFFFFFF, 1},   {vx1g, 0, 0},         {vx8g, 0xFFFFFF, 255},
                        {vx8g, 0x0000C8, 200}, {vx16g, 0xFFFFFF, 65535}, {vx32f, 0xFFFFFF, 1.0},
                        {vx24RGB, 0x123456, 0x123456}, {vxCMYK, 0xFFFFFF, 0xFFFFFF}};
  for (const Case& c : cases) {
    auto image = makeImage(2, 2, c.format);
    EXPECT_EQ(detail::fillLevel(*image, c.colour), c.level) << int(c.format) << " " << c.colour;
  }
  auto indexed = makeImage(2, 2, vx8p);
  for (int32_t i = 0; i < 256; ++i) indexed->SetPalette(i, rgb(uint8_t(i), 0, 0));
  // No entry is exactly white, so the closest one has to win, and that is 42. Pure blue is
  // 0xFF0000 because a TColor keeps blue in its high byte; it must find entry 43.
  indexed->SetPalette(42, rgb(250, 250, 250));
  indexed->SetPalette(43, rgb(0, 0, 250));
  EXPECT_EQ(detail::fillLevel(*indexed, 0xFFFFFF), 42);
  EXPECT_EQ(detail::fillLevel(*indexed, 0xFF0000), 43);
}

TEST_F(FlipCropTest, TilingRepeatsTheImage) {
  struct Case {
    int32_t columns, rows;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{1, 4}, Case{2, 3}})
    for (TVXPixelFormat format : {vx1g, vx8g, vx24RGB, vx48RGB}) {
      SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << " format " << int(format));
      // At width 3 the seams between tiles fall inside a byte for vx1g, so copying whole bytes
      // cannot pass.
      auto original = patterned(3, 2, format);
      TVXBitmap image(original.get());
      detail::tileBitmap(image, c.columns, c.rows);
      ASSERT_EQ(image.GetWidth(), 3 * c.columns);
      ASSERT_EQ(image.GetHeight(), 2 * c.rows);
      for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
          // The remainder leads back into the source: column 4 of the result must equal column 1.
          ASSERT_EQ(pixelAt(image, x, y), pixelAt(*original, x % 3, y % 2)) << x << "," << y;
          ASSERT_EQ(image.GetAlpha(x, y), original->GetAlpha(x % 3, y % 2));
        }
    }
  auto image = makeImage(3, 2, vx8g);
  // Zero and negative counts must throw. So must 0x40000000 columns, because three times that is
  // 3221225472, beyond a 32-bit signed width.
  EXPECT_THROW(detail::tileBitmap(*image, 0, 1), EVXException);
  EXPECT_THROW(detail::tileBitmap(*image, 1, -1), EVXException);
  EXPECT_THROW(detail::tileBitmap(*image, 0x40000000, 1), EVXException);
}

TEST_F(FlipCropTest, NonTransparentRectShrinksToOpaquePixels) {
  auto image = makeImage(5, 4, vx8g);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()), (TRect{0, 0, 4, 3}));
  image->AlphaChannel()->Fill(0.0);
  // A fully transparent image has no rectangle. As the corners are inclusive, -1 for Right and
  // Bottom stands for empty.
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()).Right, -1);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()).Bottom, -1);
  // The two pixels lie on opposite corners, so left and bottom come from one, and top and right
  // from the other.
  image->SetAlpha(1, 2, 9);
  image->SetAlpha(3, 1, 9);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()), (TRect{1, 1, 3, 2}));
}

TEST_F(FlipCropTest, AutoCropFindsTheForeground) {
  auto image = uniformRGB(6, 5, rgb(200, 200, 200));
  // Nothing but background: the whole image, not a column of it.
  EXPECT_EQ(detail::autoCropRect(*image, 0, rgb(200, 200, 200)), (TRect{0, 0, 5, 4}));
  // Off the background by 1 in red only. Tolerance 0 counts it as foreground, giving 2,1 to 4,3;
  // tolerance 1 takes it as background and leaves the black pixel alone.
  image->SetPixels_vx24RGB(2, 1, rgb(201, 200, 200));
  image->SetPixels_vx24RGB(4, 3, rgb(0, 0, 0));
  EXPECT_EQ(detail::autoCropRect(*image, 0, rgb(200, 200, 200)), (TRect{2, 1, 4, 3}));
  EXPECT_EQ(detail::autoCropRect(*image, 1, rgb(200, 200, 200)), (TRect{4, 3, 4, 3}));
}

TEST_F(FlipCropTest, GeometrySizes) {
  struct Case {
    int32_t w, h;
    double rate, angle;
    int32_t newW, newH;
  };
  // At 10 degrees the expected size agrees with (100 cos 10 - 50 sin 10) / cos 20 = 95.56 and (50
  // cos 10 - 100 sin 10) / cos 20 = 33.92, cut to 95 x 33. At 30 degrees the second value turns
  // negative, hence the bounding box: 100 cos 30 + 50 sin 30 = 111.6 by 93.3.
  const Case skewed[] = {
      {100, 80, 1.0, 0, 100, 80},   {100, 80, 1.0, 180, 100, 80}, {100, 50, 1.0, 10, 95, 33},
      {100, 50, 1.0, -10, 95, 33},  {100, 50, 1.0, 45, 70, 70},   {100, 50, 2.0, 45, 94, 47},
      // No upright rectangle fills the turned image: the whole turned image's
      // bounding box, so nothing is cut away.
      {100, 50, 1.0, 30, 111, 93},
  };
  for (const Case& c : skewed) {
    int32_t w = 0, h = 0;
    VXSkewedDocumentSize(c.w, c.h, c.rate, c.angle, w, h);
    EXPECT_EQ(w, c.newW) << c.angle;
    EXPECT_EQ(h, c.newH) << c.angle;
  }
  int32_t w = 0, h = 0;
  VXAngledPhotoSize(100, 80, 0, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  // The result keeps the 2:1 shape: a height h with h (2 sin 30 + cos 30) = 50 is 26.79 and the
  // width 53.59, both cut to whole pixels.
  VXAngledPhotoSize(100, 50, 30, w, h);
  EXPECT_EQ(w, 53);
  EXPECT_EQ(h, 26);
}

// Near +-45 and +-135 degrees the exact formula divides by almost 0.
TEST_F(FlipCropTest, SkewedDocumentSizesStayWithinTheTurnedImage) {
  std::vector<double> angles{44.9999999, 45.0000001, -44.9999999, 134.9999999, -135.0000001, 22.5, 89.99, 90};
  // Steps of 0.5 are exact in binary, so the sweep hits 45 and 135 of either sign precisely, while
  // the list above adds values just beside them.
  for (double a = -179.5; a < 180; a += 0.5) angles.push_back(a);
  for (const auto& [W, H] : {std::pair{100, 100}, std::pair{100, 50}, std::pair{7, 300}})
    for (double angle : angles) {
      int32_t w = 0, h = 0;
      VXSkewedDocumentSize(W, H, 1.0, angle, w, h);
      const double r = angle * 3.14159265358979323846 / 180;
      const double turnedW = std::fabs(W * std::cos(r)) + std::fabs(H * std::sin(r));
      const double turnedH = std::fabs(W * std::sin(r)) + std::fabs(H * std::cos(r));
      ASSERT_GE(w, 1) << W << "x" << H << " at " << angle;
      ASSERT_GE(h, 1) << W << "x" << H << " at " << angle;
      // The small slack absorbs rounding in the sine and cosine: at 90 degrees the computed bound
      // may fall a hair below the whole number.
      ASSERT_LE(w, turnedW + 1e-6) << W << "x" << H << " at " << angle;
      ASSERT_LE(h, turnedH + 1e-6) << W << "x" << H << " at " << angle;
    }
}

using Events = ProcEvents;

TEST_F(FlipCropTest, ComponentMethodsFollowTheProtocol) {
  struct Case {
    const char* name;
    std::function<void(TVarnexaProc&)> run;
    int32_t width, height, undoSteps, finishes;
  };
  // Each row gives the expected size, undo steps and finish events. Flipping with fdNone finishes
  // without an undo step, whereas cropping to the whole image or to an inverted rectangle does
  // neither.
  const Case cases[] = {
      {"flip horizontal", [](TVarnexaProc& p) { p.Flip(fdHorizontal); }, 4, 3, 1, 1},
      {"flip vertical", [](TVarnexaProc& p) { p.Flip(fdVertical); }, 4, 3, 1, 1},
      {"flip none", [](TVarnexaProc& p) { p.Flip(fdNone); }, 4, 3, 0, 1},
      {"crop", [](TVarnexaProc& p) { p.Crop(1, 0, 2, 1); }, 2, 2, 1, 1},
      {"crop whole", [](TVarnexaProc& p) { p.Crop(TRect{0, 0, 3, 2}); }, 4, 3, 0, 0},
      {"crop inverted", [](TVarnexaProc& p) { p.Crop(2, 0, 1, 2); }, 4, 3, 0, 0},
      {"tile", [](TVarnexaProc& p) { p.MakeTile(2, 3); }, 8, 9, 1, 1},
      {"auto crop", [](TVarnexaProc& p) { (void)p.AutoCrop(0, TColor(0xFFFFFF), true); }, 1, 1, 1, 1},
      {"transparent border", [](TVarnexaProc& p) { p.CropTransparentBorder(); }, 2, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = uniformRGB(4, 3, rgb(255, 255, 255));
    // One dark pixel at 2,1 makes auto crop yield 1 x 1. The two visible alpha pixels at 1,1 and
    // 2,1 make the transparent border crop yield 2 x 1.
    image->SetPixels_vx24RGB(2, 1, rgb(1, 2, 3));
    image->AlphaChannel()->Fill(0.0);
    image->SetAlpha(1, 1, 200);
    image->SetAlpha(2, 1, 200);
    // Declared before proc, so it is destroyed after it and outlives a component that reports to
    // it.
    Events events;
    auto proc = undoingProc(*image, events);
    c.run(*proc);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(proc->UndoCount(), c.undoSteps);
    EXPECT_EQ(events.finishes, c.finishes);
    if (c.undoSteps > 0) {
      // Checks size and content together: the dark pixel must be back at its old place, not merely
      // the old width.
      proc->Undo(false);
      EXPECT_EQ(image->GetWidth(), 4);
      EXPECT_EQ(image->GetPixels_vx24RGB(2, 1), rgb(1, 2, 3));
    }
  }
}

TEST_F(FlipCropTest, AutoCropOfNothingButBackgroundLeavesTheImageWhole) {
  auto image = uniformRGB(5, 4, rgb(255, 255, 255));
  Events events;
  auto proc = undoingProc(*image, events);
  // With no foreground the result is the full rectangle, and cropping to that is no change, so
  // neither an undo step nor a finish event may follow.
  EXPECT_EQ(proc->AutoCrop(0, TColor(0xFFFFFF), true), (TRect{0, 0, 4, 3}));
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 4);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(events.finishes, 0);
}

TEST_F(FlipCropTest, MakeTileRefusesBadCountsBeforeTheUndoStep) {
  auto image = uniformRGB(4, 3, rgb(9, 9, 9));
  Events events;
  auto proc = undoingProc(*image, events);
  EXPECT_THROW(proc->MakeTile(0, 2), EVXException);
  // The count is refused before the image is saved, so a failed call leaves no undo step that
  // would restore nothing.
  EXPECT_EQ(proc->UndoCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
