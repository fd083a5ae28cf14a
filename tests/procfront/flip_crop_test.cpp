// Mirroring, cropping and tiling: the bitmap routines and the component
// methods that run them through the whole-image protocol.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "procfront/flip_crop.h"
#include "procfront/proc_component.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class FlipCropTest : public ProcTest {};

// The bytes of pixel (x, y); for vx1g its bit as 0 or 1.
std::vector<uint8_t> pixelAt(TVXBitmap& Bitmap, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
  if (Bitmap.GetPixelFormat() == vx1g) return {static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1)};
  const int32_t bytes = VXBitsPerPixelOf(Bitmap.GetPixelFormat()) / 8;
  return std::vector<uint8_t>(row + static_cast<ptrdiff_t>(x) * bytes, row + static_cast<ptrdiff_t>(x + 1) * bytes);
}

// Every byte distinct in position, so a pixel moved in parts shows.
void fillPattern(TVXBitmap& Bitmap, uint8_t Seed) {
  const int64_t bits = int64_t{Bitmap.GetWidth()} * VXBitsPerPixelOf(Bitmap.GetPixelFormat());
  const size_t used = static_cast<size_t>((bits + 7) / 8);
  for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (size_t i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(Seed + 37 * y + 11 * i + (i * i) % 7);
  }
}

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
          const int32_t sx = dir == fdHorizontal ? c.width - 1 - x : x;
          const int32_t sy = dir == fdVertical ? 2 - y : y;
          ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*original, sx, sy)) << x << "," << y;
          ASSERT_EQ(pixelAt(*image->AlphaChannel(), x, y), pixelAt(*original->AlphaChannel(), sx, sy));
        }
      VXFlipBitmap(image.get(), dir);
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*original, x, y));
    }
}

TEST_F(FlipCropTest, OneBitRowsReverseTheirBits) {
  struct Case {
    std::string row, mirrored;
  };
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
  TVXBitmap empty;
  VXFlipBitmap(&empty, fdVertical);
  EXPECT_TRUE(empty.IsEmpty());
}

struct CropCase {
  const char* name;
  int32_t x1, y1, x2, y2;
};

TEST_F(FlipCropTest, CropKeepsTheRectangleAndFillsOutsideWhite) {
  const CropCase cases[] = {
      {"inside", 1, 1, 2, 2},      {"top left edge", 0, 0, 0, 0},  {"bottom right edge", 3, 2, 3, 2},
      {"over the edges", -1, -2, 5, 4}, {"wholly outside", 10, 10, 11, 12}, {"single column", 2, 0, 2, 2},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto original = makeImage(4, 3, vx24RGB);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) original->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 10), uint8_t(y * 10), 7));
    original->AlphaChannel()->Fill(40.0);
    TVXBitmap image(original.get());
    detail::cropBitmap(image, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    ASSERT_EQ(image.GetWidth(), c.x2 - c.x1 + 1);
    ASSERT_EQ(image.GetHeight(), c.y2 - c.y1 + 1);
    ASSERT_TRUE(image.HasAlphaChannel());
    for (int32_t y = c.y1; y <= c.y2; ++y)
      for (int32_t x = c.x1; x <= c.x2; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < 4 && y < 3;
        const TRGB expected = inside ? original->GetPixels_vx24RGB(x, y) : rgb(255, 255, 255);
        ASSERT_EQ(image.GetPixels_vx24RGB(x - c.x1, y - c.y1), expected) << x << "," << y;
        ASSERT_EQ(image.GetAlpha(x - c.x1, y - c.y1), inside ? 40 : 255) << x << "," << y;
      }
  }
}

TEST_F(FlipCropTest, CropRefusesInvertedRectangles) {
  auto image = makeImage(4, 3, vx8g);
  EXPECT_THROW(detail::cropBitmap(*image, 2, 0, 1, 2, 0xFFFFFF), EVXException);
  EXPECT_THROW(detail::cropBitmap(*image, 0, 2, 1, 1, 0xFFFFFF), EVXException);
  EXPECT_EQ(image->GetWidth(), 4);
}

TEST_F(FlipCropTest, TilingRepeatsTheImage) {
  struct Case {
    int32_t columns, rows;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 1}, Case{1, 4}, Case{2, 3}})
    for (TVXPixelFormat format : {vx1g, vx8g, vx24RGB, vx48RGB}) {
      SCOPED_TRACE(::testing::Message() << c.columns << "x" << c.rows << " format " << int(format));
      auto original = patterned(3, 2, format);
      TVXBitmap image(original.get());
      detail::tileBitmap(image, c.columns, c.rows);
      ASSERT_EQ(image.GetWidth(), 3 * c.columns);
      ASSERT_EQ(image.GetHeight(), 2 * c.rows);
      for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
          ASSERT_EQ(pixelAt(image, x, y), pixelAt(*original, x % 3, y % 2)) << x << "," << y;
          ASSERT_EQ(image.GetAlpha(x, y), original->GetAlpha(x % 3, y % 2));
        }
    }
  auto image = makeImage(3, 2, vx8g);
  EXPECT_THROW(detail::tileBitmap(*image, 0, 1), EVXException);
  EXPECT_THROW(detail::tileBitmap(*image, 1, -1), EVXException);
  EXPECT_THROW(detail::tileBitmap(*image, 0x40000000, 1), EVXException);
}

TEST_F(FlipCropTest, NonTransparentRectShrinksToOpaquePixels) {
  auto image = makeImage(5, 4, vx8g);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()), (TRect{0, 0, 4, 3}));
  image->AlphaChannel()->Fill(0.0);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()).Right, -1);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()).Bottom, -1);
  image->SetAlpha(1, 2, 9);
  image->SetAlpha(3, 1, 9);
  EXPECT_EQ(VXCalcNonTransparentRect(image.get()), (TRect{1, 1, 3, 2}));
}

TEST_F(FlipCropTest, AutoCropFindsTheForeground) {
  auto image = uniformRGB(6, 5, rgb(200, 200, 200));
  EXPECT_EQ(detail::autoCropRect(*image, 0, rgb(200, 200, 200)), (TRect{0, 0, 0, 4}));
  image->SetPixels_vx24RGB(2, 1, rgb(201, 200, 200));
  image->SetPixels_vx24RGB(4, 3, rgb(0, 0, 0));
  EXPECT_EQ(detail::autoCropRect(*image, 0, rgb(200, 200, 200)), (TRect{2, 1, 4, 3}));
  EXPECT_EQ(detail::autoCropRect(*image, 1, rgb(200, 200, 200)), (TRect{4, 3, 4, 3}));
}

TEST_F(FlipCropTest, GeometrySizes) {
  int32_t w = 0, h = 0;
  VXSkewedDocumentSize(100, 80, 1.0, 0, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  VXSkewedDocumentSize(100, 80, 1.0, 10, w, h);
  const double a = 10 * 3.14159265358979323846 / 180;
  EXPECT_EQ(w, static_cast<int32_t>((100 * std::cos(a) - 80 * std::sin(a)) / std::cos(2 * a)));
  EXPECT_EQ(h, static_cast<int32_t>((80 * std::cos(a) - 100 * std::sin(a)) / std::cos(2 * a)));
  VXAngledPhotoSize(100, 80, 0, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
  VXAngledPhotoSize(100, 80, 15, w, h);
  EXPECT_LT(w, 100);
  EXPECT_LT(h, 80);
}

struct Events {
  int32_t finishes = 0;
  int32_t undoSaves = 0;
  void attach(TVarnexaProc& Proc) {
    Proc.OnFinishWork = [this](TObject*) { ++finishes; };
    Proc.OnSaveUndo = [this](TObject*, TVXUndoSource) { ++undoSaves; };
  }
};

std::unique_ptr<TVarnexaProc> undoingProc(TVXBitmap& Image, Events& E) {
  auto proc = TVarnexaProc::CreateFromBitmap(&Image);
  proc->SetAutoUndo(true);
  proc->SetUndoLocation(vxMemory);
  E.attach(*proc);
  return proc;
}

TEST_F(FlipCropTest, ComponentMethodsFollowTheProtocol) {
  struct Case {
    const char* name;
    std::function<void(TVarnexaProc&)> run;
    int32_t width, height, undoSteps, finishes;
  };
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
    image->SetPixels_vx24RGB(2, 1, rgb(1, 2, 3));
    image->AlphaChannel()->Fill(0.0);
    image->SetAlpha(1, 1, 200);
    image->SetAlpha(2, 1, 200);
    Events events;
    auto proc = undoingProc(*image, events);
    c.run(*proc);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(proc->UndoCount(), c.undoSteps);
    EXPECT_EQ(events.finishes, c.finishes);
    if (c.undoSteps > 0) {
      proc->Undo(false);
      EXPECT_EQ(image->GetWidth(), 4);
      EXPECT_EQ(image->GetPixels_vx24RGB(2, 1), rgb(1, 2, 3));
    }
  }
}

TEST_F(FlipCropTest, MakeTileRefusesBadCountsBeforeTheUndoStep) {
  auto image = uniformRGB(4, 3, rgb(9, 9, 9));
  Events events;
  auto proc = undoingProc(*image, events);
  EXPECT_THROW(proc->MakeTile(0, 2), EVXException);
  EXPECT_EQ(proc->UndoCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
