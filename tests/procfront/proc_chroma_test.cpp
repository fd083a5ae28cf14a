// The processing component's chroma-key and transparent-colour members:
// what they leave in the image, the key they take, their refusals, the
// selection they honour, and their undo steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "platform/gui/colors.h"
#include "processing/chroma_key.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

class ProcChromaTest : public ProcTest {};

const TRGB kChromaScreen{60, 190, 30};  // r 30, g 190, b 60

// 30 x 24: a green screen with a red disc and a small blue square in the
// middle.
std::unique_ptr<TVXBitmap> chromaPicture() {
  auto b = uniformRGB(30, 24, kChromaScreen);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      if ((x - 15) * (x - 15) + (y - 12) * (y - 12) < 25) b->SetPixels_vx24RGB(x, y, rgb(200, 30, 40));
      if (x >= 13 && x < 16 && y >= 11 && y < 13) b->SetPixels_vx24RGB(x, y, rgb(20, 40, 220));
    }
  return b;
}

uint8_t chromaAlpha(TVXBitmap& b, int32_t x, int32_t y) {
  return b.HasAlphaChannel() ? static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(y))[x] : 255;
}

// Screen pixels became white and transparent, every other pixel is exactly
// as in Original and opaque.
void expectScreenRemoved(TVXBitmap& Image, TVXBitmap& Original) {
  for (int32_t y = 0; y < Image.Height(); ++y)
    for (int32_t x = 0; x < Image.Width(); ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      const TRGB was = Original.GetPixels_vx24RGB(x, y);
      if (was == kChromaScreen) {
        EXPECT_EQ(Image.GetPixels_vx24RGB(x, y), rgb(255, 255, 255));
        EXPECT_EQ(chromaAlpha(Image, x, y), 0);
      } else {
        EXPECT_EQ(Image.GetPixels_vx24RGB(x, y), was);
        EXPECT_EQ(chromaAlpha(Image, x, y), 255);
      }
    }
}

TEST_F(ProcChromaTest, RemoveChromaKeyByColourGuessAndPixel) {
  // Tolerance 0 removes exactly the key colour; HueReduction 0 leaves the
  // subject bit-exact. The three ways to name the key agree.
  struct Case {
    const char* name;
    void (*call)(TVarnexaProc&);
  } cases[] = {
      {"colour", [](TVarnexaProc& p) { p.RemoveChromaKey(kChromaScreen, 0, 30, 0, 0, false); }},
      {"guessed", [](TVarnexaProc& p) { p.RemoveChromaKey(-1, -1, 0, 30, 0, 0, false); }},
      {"pixel", [](TVarnexaProc& p) { p.RemoveChromaKey(29, 23, 0, 30, 0, 0, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = chromaPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
    c.call(*proc);
    auto original = chromaPicture();
    expectScreenRemoved(*image, *original);
    EXPECT_EQ(events.finishes, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, 78);
    EXPECT_EQ(undo.caption, "Remove Chroma-Key");
    proc->Undo(false);
    EXPECT_TRUE(sameStoredPixels(*image, *original));
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(chromaAlpha(*image, x, y), 255) << x << "," << y;
  }
}

TEST_F(ProcChromaTest, KeyPixelOutsideIsRefusedBeforeTheUndoStep) {
  for (const TPoint p : {TPoint{30, 0}, TPoint{0, 24}, TPoint{-1, 5}, TPoint{5, -1}, TPoint{-2, -2},
                         TPoint{INT_MIN, INT_MAX}}) {
    SCOPED_TRACE(::testing::Message() << p.X << "," << p.Y);
    auto image = chromaPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->RemoveChromaKey(p.X, p.Y, 0.5, 30, 2, 3, true);
    EXPECT_TRUE(sameStoredPixels(*image, *chromaPicture()));
    EXPECT_FALSE(image->HasAlphaChannel());
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(events.finishes, 0);
  }
}

TEST_F(ProcChromaTest, SelectionBoxIsTheProcessedAreaAndKeyPixelsCountInIt) {
  // The selection covers columns 20..27 of rows 2..5, all screen but for a
  // red pixel at (21, 3), which is (1, 1) of the processed box.
  auto picture = chromaPicture();
  picture->SetPixels_vx24RGB(21, 3, rgb(200, 30, 40));
  FakeViewer view(std::move(picture));
  view.Mask->SetRectangle(20, 2, 27, 5, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  // (28, 2) lies in the image but not in the 8 x 4 box: refused.
  proc.RemoveChromaKey(28, 2, 0, 30, 0, 0, false);
  EXPECT_FALSE(view.image().HasAlphaChannel());
  // The key read at (1, 1) of the box is the red pixel: only it goes.
  proc.RemoveChromaKey(1, 1, 0, 30, 0, 0, false);
  TVXBitmap& image = view.image();
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const bool removed = x == 21 && y == 3;
      EXPECT_EQ(chromaAlpha(image, x, y), removed ? 0 : 255) << x << "," << y;
    }
  // The masked copy back stops one level short of white.
  const TRGB white = image.GetPixels_vx24RGB(21, 3);
  EXPECT_GE(std::min({white.r, white.g, white.b}), 254);
  proc.SetAttachedVarnexa(nullptr);
}

TEST_F(ProcChromaTest, OneBitImageIsConvertedOrRefused) {
  // Rows of a 1-bit image hold a few bytes: the removal works on the image
  // converted to 24 bits (undoably), or, without conversion, not at all.
  auto original = makeImage(21, 9, vx1g);
  fillPattern(*original, 7);
  {
    auto image = makeImage(21, 9, vx1g);
    fillPattern(*image, 7);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->RemoveChromaKey(-1, -1, 0.3, 30, 2, 2, true);
    EXPECT_EQ(image->PixelFormat(), vx24RGB);
    EXPECT_EQ(events.finishes, 1);
    proc->Undo(false);
    EXPECT_EQ(image->PixelFormat(), vx1g);
    EXPECT_TRUE(sameStoredPixels(*image, *original, PaddingBits::Ignored));
  }
  {
    auto image = makeImage(21, 9, vx1g);
    fillPattern(*image, 7);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->SetAutoConvertFormat(false);
    proc->RemoveChromaKey(rgb(0, 0, 0), 0.3, 30, 2, 2, true);
    EXPECT_EQ(image->PixelFormat(), vx1g);
    EXPECT_TRUE(sameStoredPixels(*image, *original, PaddingBits::Ignored));
    EXPECT_FALSE(image->HasAlphaChannel());
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(events.finishes, 0);
  }
}

TEST_F(ProcChromaTest, SetTransparentColorsBoxes) {
  // Colour (10, 20, 30) with tolerance 15 is the box 0..25, 5..35, 15..45.
  const std::vector<std::pair<TRGB, bool>> pixels{
      {rgb(0, 5, 15), true},    {rgb(25, 35, 45), true},  {rgb(10, 20, 30), true},  {rgb(26, 35, 45), false},
      {rgb(0, 4, 15), false},   {rgb(10, 20, 46), false}, {rgb(25, 36, 30), false}, {rgb(10, 20, 14), false},
  };
  // Two equal rows: an image one pixel high gets no undo step.
  auto picture = [&] {
    auto b = makeImage(int32_t(pixels.size()), 2, vx24RGB);
    for (int32_t y = 0; y < 2; ++y)
      for (size_t i = 0; i < pixels.size(); ++i) b->SetPixels_vx24RGB(int32_t(i), y, pixels[i].first);
    return b;
  };
  auto image = picture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  proc->SetTransparentColors(rgb(10, 20, 30), 15, 40);
  for (int32_t y = 0; y < 2; ++y)
    for (size_t i = 0; i < pixels.size(); ++i) {
      EXPECT_EQ(chromaAlpha(*image, int32_t(i), y), pixels[i].second ? 40 : 255) << i;
      EXPECT_EQ(image->GetPixels_vx24RGB(int32_t(i), y), pixels[i].first) << i;
    }
  EXPECT_EQ(events.finishes, 1);
  const UndoInfo undo = newestUndo(*proc);
  EXPECT_EQ(undo.op, 90);
  EXPECT_EQ(undo.caption, "Transparent color");
  proc->Undo(false);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(chromaAlpha(*image, int32_t(i), 0), 255) << i;

  // The platform-colour form gives the same box; a tolerance past every
  // bound takes every pixel without overflowing.
  auto byColour = picture();
  auto colourProc = undoingProc(*byColour);
  colourProc->SetTransparentColors(VXSwapRedBlue(rgb(0, 5, 15)), VXSwapRedBlue(rgb(25, 35, 45)), 40);
  for (size_t i = 0; i < pixels.size(); ++i)
    EXPECT_EQ(chromaAlpha(*byColour, int32_t(i), 0), pixels[i].second ? 40 : 255) << i;
  colourProc->SetTransparentColors(rgb(10, 20, 30), INT_MAX, 3);
  colourProc->SetTransparentColors(rgb(10, 20, 30), INT_MIN, 200);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(chromaAlpha(*byColour, int32_t(i), 0), 3) << i;
}

TEST_F(ProcChromaTest, SetTransparentColorsResolvesSystemColours) {
  const TRGB face = VXColorToRGB(clBtnFace);
  auto image = uniformRGB(4, 2, rgb(1, 2, 3));
  image->SetPixels_vx24RGB(2, 1, face);
  auto proc = undoingProc(*image);
  proc->SetTransparentColors(clBtnFace, clBtnFace, 0);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(chromaAlpha(*image, x, y), x == 2 && y == 1 ? 0 : 255) << x << "," << y;
}

TEST_F(ProcChromaTest, GuessChromaKeyColorOfTheImage) {
  auto image = chromaPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  EXPECT_EQ(proc->GuessChromaKeyColor(), kChromaScreen);
  double tolerance = -1;
  EXPECT_EQ(proc->GuessChromaKeyColor(tolerance), kChromaScreen);
  EXPECT_NEAR(tolerance, 0, 1e-12);
  EXPECT_TRUE(sameStoredPixels(*image, *chromaPicture()));
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(events.finishes, 0);
  // Too small for the grid: black and 210.
  auto tiny = uniformRGB(2, 2, kChromaScreen);
  auto tinyProc = undoingProc(*tiny);
  EXPECT_EQ(tinyProc->GuessChromaKeyColor(tolerance), rgb(0, 0, 0));
  EXPECT_EQ(tolerance, 210.0);
  // A component without an image: the same.
  TVarnexaProc none(nullptr);
  tolerance = 0;
  EXPECT_EQ(none.GuessChromaKeyColor(tolerance), rgb(0, 0, 0));
  EXPECT_EQ(tolerance, 210.0);
}

TEST_F(ProcChromaTest, GuessChromaKeyColorOfTheViewersSelection) {
  // The selection: a 4 x 4 blue block and one screen pixel right of it. All
  // 17 are sampled: the key is their average (0, 15, 240), the tolerance
  // three times the distance to the farther of the two colours.
  auto picture = uniformRGB(30, 24, rgb(0, 255, 0));
  for (int32_t y = 10; y < 14; ++y)
    for (int32_t x = 10; x < 14; ++x) picture->SetPixels_vx24RGB(x, y, rgb(0, 0, 255));
  FakeViewer view(std::move(picture));
  view.Mask->SetRectangle(10, 10, 13, 13, 255);
  view.Mask->SetPixel(14, 10, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  ProcEvents events;
  events.attach(proc);
  proc.SetAttachedVarnexa(&view);
  double tolerance = -1;
  const TRGB key = proc.GuessChromaKeyColor(tolerance);
  EXPECT_EQ(key, rgb(0, 15, 240));
  auto distance = [](const TRGB& a, const TRGB& b) {
    double ua = 0, va = 0, ub = 0, vb = 0;
    VXColorToChroma(a, ua, va);
    VXColorToChroma(b, ub, vb);
    return std::sqrt(((ua - ub) * (ua - ub) + (va - vb) * (va - vb)) / 2);
  };
  EXPECT_NEAR(tolerance, 3 * std::max(distance(key, rgb(0, 0, 255)), distance(key, rgb(0, 255, 0))), 1e-9);
  EXPECT_GT(tolerance, 1.5);
  EXPECT_EQ(events.finishes, 1);
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.SetAttachedVarnexa(nullptr);
}

}  // namespace
}  // namespace varnexa::testing
