// The processing component's colour and alpha casting: exactly the
// 4-connected area of like colour around the seed is painted, a vx32RGB
// pixel gets 255 in its fourth byte, a seed outside changes nothing, the
// progress follows the area's rows and one undo step brings the image back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

class ProcRegionsTest : public ProcTest {};

// Rows of characters: 'a' the area's colour, 'n' a colour near it (5
// levels off in red), '.' something else.
const std::vector<std::string>& regionsLayout() {
  static const std::vector<std::string> rows = {
      "..........",
      "..........",
      "..........",
      "..aaa.....",
      "..a.aa....",
      "..aaan....",
      ".....a....",  // touches the 'a' area only at a corner
      "..........",
  };
  return rows;
}

TRGB regionsColour(char c) {
  if (c == 'a') return rgb(100, 150, 200);
  if (c == 'n') return rgb(105, 150, 200);
  return rgb(20, 40, 60);
}

std::unique_ptr<TVXBitmap> regionsPicture(TVXPixelFormat Format) {
  const auto& rows = regionsLayout();
  auto b = makeImage(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), Format);
  for (int32_t y = 0; y < b->Height(); ++y)
    for (int32_t x = 0; x < b->Width(); ++x) {
      const TRGB c = regionsColour(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
      if (Format == vx32RGB)
        b->SetPixels_vx32RGB(x, y, TRGBA{c.b, c.g, c.r, 7});
      else
        b->SetPixels_vx24RGB(x, y, c);
    }
  return b;
}

// Whether (x, y) belongs to the area grown from (3, 3) with the tolerance:
// the pixel at (5, 6) joins through the near colour above it.
bool regionsInArea(int32_t x, int32_t y, int32_t Tolerance) {
  const char c = regionsLayout()[static_cast<size_t>(y)][static_cast<size_t>(x)];
  if (x == 5 && y == 6) return Tolerance >= 5;
  return c == 'a' || (c == 'n' && Tolerance >= 5);
}

TEST_F(ProcRegionsTest, CastColorPaintsTheConnectedAreaOfLikeColourAndUndoes) {
  struct Case {
    TVXPixelFormat format;
    int32_t tolerance;
  };
  for (const Case c : {Case{vx24RGB, 0}, Case{vx24RGB, 5}, Case{vx32RGB, 0}, Case{vx32RGB, 4}}) {
    SCOPED_TRACE(::testing::Message() << "format " << int{c.format} << " tolerance " << c.tolerance);
    auto image = regionsPicture(c.format);
    const auto original = regionsPicture(c.format);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->CastColor(3, 3, rgb(1, 2, 3), c.tolerance);
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x) {
        const bool painted = regionsInArea(x, y, c.tolerance);
        if (c.format == vx32RGB) {
          const TRGBA was = original->GetPixels_vx32RGB(x, y);
          const TRGBA want = painted ? TRGBA{3, 2, 1, 255} : was;
          const TRGBA got = image->GetPixels_vx32RGB(x, y);
          EXPECT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r && got.a == want.a) << x << "," << y;
        } else {
          const TRGB want = painted ? rgb(1, 2, 3) : original->GetPixels_vx24RGB(x, y);
          EXPECT_EQ(colourKey(image->GetPixels_vx24RGB(x, y)), colourKey(want)) << x << "," << y;
        }
      }
    EXPECT_EQ(events.finishes, 1);
    ASSERT_EQ(proc->UndoCount(), 1);
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, 17);
    EXPECT_EQ(info.caption, VXGetMsgWord(VXMsg_FloodFill));
    proc->Undo(false);
    EXPECT_TRUE(sameStoredPixels(*image, *original));
  }
}

TEST_F(ProcRegionsTest, CastColorWithAPlatformColourMatchesTheRgbForm) {
  auto viaRgb = regionsPicture(vx24RGB);
  auto viaColour = regionsPicture(vx24RGB);
  undoingProc(*viaRgb)->CastColor(2, 4, rgb(0x11, 0x22, 0x33), 0);
  undoingProc(*viaColour)->CastColor(2, 4, TColor(0x332211), 0);  // 0x00BBGGRR
  EXPECT_TRUE(sameStoredPixels(*viaRgb, *viaColour));
  EXPECT_EQ(colourKey(viaRgb->GetPixels_vx24RGB(4, 4)), colourKey(rgb(0x11, 0x22, 0x33)));
}

// Progress after each row of the area's box (rows 3..5 at tolerance 0):
// Trunc(y x (100 / rows)) of the absolute row, then the end of the work.
TEST_F(ProcRegionsTest, ProgressCountsTheAbsoluteRowsOfTheArea) {
  auto image = regionsPicture(vx24RGB);
  auto proc = undoingProc(*image);
  std::vector<int32_t> progress;
  proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  proc->CastColor(3, 3, rgb(1, 2, 3), 0);
  EXPECT_EQ(progress, (std::vector<int32_t>{100, 133, 166, 100}));
}

TEST_F(ProcRegionsTest, CastAlphaSetsTheAreasAlpha) {
  struct Case {
    int32_t newAlpha;
    uint8_t stored;
  };
  for (const Case c : {Case{40, 40}, Case{300, 255}, Case{-5, 0}}) {
    SCOPED_TRACE(c.newAlpha);
    auto image = regionsPicture(vx24RGB);
    const auto original = regionsPicture(vx24RGB);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->CastAlpha(3, 3, c.newAlpha, 5);
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_TRUE(sameStoredPixels(*image, *original));  // the colours stay
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x)
        EXPECT_EQ(image->GetAlpha(x, y), regionsInArea(x, y, 5) ? c.stored : 255) << x << "," << y;
    EXPECT_EQ(image->AlphaChannel()->Full(), c.stored == 255);
    EXPECT_EQ(events.finishes, 1);
    const UndoInfo info = newestUndo(*proc);
    EXPECT_EQ(info.op, 16);
    EXPECT_EQ(info.caption, VXGetMsgWord(VXMsg_AlphaFill));
    proc->Undo(false);
    for (int32_t y = 0; y < image->Height(); ++y)
      for (int32_t x = 0; x < image->Width(); ++x) EXPECT_EQ(image->GetAlpha(x, y), 255) << x << "," << y;
  }
}

// Under a selection mask the fill works on the copy of the mask's box: the
// seed is given in its coordinates, and the area ends at the box.
TEST_F(ProcRegionsTest, UnderASelectionTheSeedAndTheAreaBelongToTheSelectionsBox) {
  FakeViewer view(regionsPicture(vx24RGB));
  view.Mask->AllocateBits(10, 8, 8);
  view.Mask->SetRectangle(2, 2, 4, 6, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.CastColor(1, 1, rgb(1, 2, 3), 0);  // image pixel (3, 3)
  const auto original = regionsPicture(vx24RGB);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool painted = regionsInArea(x, y, 0) && x >= 2 && x <= 4 && y >= 2 && y <= 6;
      const TRGB want = painted ? rgb(1, 2, 3) : original->GetPixels_vx24RGB(x, y);
      EXPECT_EQ(colourKey(view.image().GetPixels_vx24RGB(x, y)), colourKey(want)) << x << "," << y;
    }
}

TEST_F(ProcRegionsTest, SeedOutsideTheImageChangesNothing) {
  for (const auto& seed : {std::pair{-1, 3}, std::pair{3, -1}, std::pair{10, 3}, std::pair{3, 8}}) {
    SCOPED_TRACE(::testing::Message() << seed.first << "," << seed.second);
    auto image = regionsPicture(vx24RGB);
    const auto original = regionsPicture(vx24RGB);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->CastColor(seed.first, seed.second, rgb(1, 2, 3), 255);
    proc->CastAlpha(seed.first, seed.second, 0, 255);
    EXPECT_TRUE(sameStoredPixels(*image, *original));
    EXPECT_FALSE(image->HasAlphaChannel());
    EXPECT_EQ(events.finishes, 2);
  }
}

}  // namespace
}  // namespace varnexa::testing
