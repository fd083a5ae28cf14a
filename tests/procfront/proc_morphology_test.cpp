// The processing component's order-statistic and morphological filters:
// each leaves what its core makes of the image under its undo code and
// caption; the protocol (undo, selection mask, progress) holds for a
// rectangle member and a whole-bitmap member; the counts that mean "do
// nothing" leave no trace at all.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "processing/morphology.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Compares two routes to the same result: a filter called through the component and its core
// routine called directly, both starting from identical pseudo-random pictures. A table pairs the
// two calls with the undo code and caption, so the first test walks the table and the mask test
// looks up rows in it by name. Expected pixels are computed at run time, so a change inside a core
// shifts both sides together and goes unnoticed here; what is checked is the component's
// arguments, mask handling, undo and events. The last test bypasses the table, because its calls
// must have no effect.
class ProcMorphologyTest : public ProcTest {};

// The generator is local and has a fixed seed, so calls with the same format return identical
// pictures. The tests rely on this to obtain an untouched original or a second input without
// copying.
std::unique_ptr<TVXBitmap> morphologyPicture(TVXPixelFormat Format = vx24RGB) {
  auto image = makeImage(24, 16, Format);
  std::mt19937 random(5);
  for (int32_t y = 0; y < 16; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    // Bytes in a row of 24 pixels: 24 / 8 = 3 at one bit each, 24 x 3 = 72 at three bytes each.
    // Another format would need its own length here.
    const int32_t bytes = Format == vx1g ? 3 : 72;
    for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(random());
  }
  return image;
}

// The member and core of a row must carry matching arguments, and format names the picture both
// are run on.
struct MorphologyMember {
  const char* name;
  TVXPixelFormat format;
  std::function<void(TVarnexaProc&)> member;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  const char* caption;
};

// The cores spell out the full 24 x 16 area, so they must change with morphologyPicture's size.
// The third argument of VXMinMaxFilter selects the operation: 0 maximum, 1 minimum, 2 opening, 3
// closing. Minimum(2) therefore pairs with 2, 1.
const std::vector<MorphologyMember>& morphologyMembers() {
  static const std::vector<MorphologyMember> members = {
      {"maximum", vx24RGB, [](TVarnexaProc& p) { p.Maximum(1); },
       [](TVXBitmap& b) { VXMinMaxFilter(&b, 1, 0, 0, 0, 24, 16, {}, nullptr); }, 62, "Maximum"},
      {"minimum", vx1g, [](TVarnexaProc& p) { p.Minimum(2); },
       [](TVXBitmap& b) { VXMinMaxFilter(&b, 2, 1, 0, 0, 24, 16, {}, nullptr); }, 66, "Minimum"},
      {"opening", vx24RGB, [](TVarnexaProc& p) { p.Opening(1); },
       [](TVXBitmap& b) { VXMinMaxFilter(&b, 1, 2, 0, 0, 24, 16, {}, nullptr); }, 69, "Opening"},
      {"closing", vx1g, [](TVarnexaProc& p) { p.Closing(1); },
       [](TVXBitmap& b) { VXMinMaxFilter(&b, 1, 3, 0, 0, 24, 16, {}, nullptr); }, 21, "Closing"},
      {"median", vx24RGB, [](TVarnexaProc& p) { p.MedianFilter(3, 3, 50, 0, 0, 40, mfMedianFilter); },
       [](TVXBitmap& b) { VXMedianFilter(&b, 3, 3, 50, 0, 0, 40, mfMedianFilter, {}, nullptr); }, 63,
       "Median Filter"},
      {"wallis", vx24RGB, [](TVarnexaProc& p) { p.WallisFilter(20, 20, 50, 30, 2, 40, 100, false); },
       [](TVXBitmap& b) { VXWallisFilter(&b, 20, 20, 50, 30, 2, 40, 100, false, {}, nullptr); }, 101,
       "Wallis Filter"},
      {"isolated pixels", vx1g, [](TVarnexaProc& p) { p.RemoveIsolatedPixels(255, 2, true); },
       [](TVXBitmap& b) { VXRemoveIsolatedPixels(&b, 0, 0, 24, 16, true, 2, true, {}, nullptr); }, 79,
       "Remove Isolated Pixels"},
      {"noise", vx1g, [](TVarnexaProc& p) { p.RemoveNoise(5, true); },
       [](TVXBitmap& b) { VXRemoveNoise(&b, true, true, true, 3, 5); }, 80, "Remove Noise"},
  };
  return members;
}

TEST_F(ProcMorphologyTest, EachMemberLeavesWhatItsCoreMakesAndOneUndoStepRestoresIt) {
  for (const MorphologyMember& m : morphologyMembers()) {
    SCOPED_TRACE(m.name);
    auto image = morphologyPicture(m.format);
    auto expected = morphologyPicture(m.format);
    m.core(*expected);
    ProcEvents events;
    // The image and events are declared before the component and so outlive it.
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
    m.member(*proc);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*expected, x, y)) << x << "," << y;
    EXPECT_EQ(events.finishes, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
    proc->Undo(false);
    auto original = morphologyPicture(m.format);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) ASSERT_EQ(pixelAt(*image, x, y), pixelAt(*original, x, y)) << x << "," << y;
  }
}

// Two separate boxes selected: pixels outside the mask keep their values,
// those inside take what the core makes of the mask's bounding box.
TEST_F(ProcMorphologyTest, SelectionMaskLimitsTheChange) {
  for (const char* name : {"maximum", "median"}) {
    SCOPED_TRACE(name);
    // The iterator is dereferenced unchecked, so the names in the loop must exist in the table.
    // Their rows must also be vx24RGB, since the view's picture has that format and three channels
    // are compared below.
    const MorphologyMember& m =
        *std::find_if(morphologyMembers().begin(), morphologyMembers().end(),
                      [&](const MorphologyMember& c) { return std::string(c.name) == name; });
    FakeViewer view(morphologyPicture());
    view.Mask->SetRectangle(2, 3, 7, 9, 255);
    view.Mask->SetRectangle(12, 5, 20, 12, 255);
    view.Mask->SyncRect();
    auto changed = morphologyPicture();
    // The core runs on the box alone because neighbours beyond its edge must not influence the
    // result; filtering the full picture could give other values along the border.
    TVXBitmap box(changed.get(), TRect{2, 3, 20, 12});
    m.core(box);
    TVarnexaProc proc(nullptr);
    proc.SetAutoUndo(false);
    proc.SetAttachedVarnexa(&view);
    m.member(proc);
    auto original = morphologyPicture();
    int32_t inside = 0, moved = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const bool selected = view.Mask->IsPointInside(x, y);
        inside += selected;
        const auto now = pixelAt(view.image(), x, y);
        // This also covers the gap between the rectangles: (10, 6) lies in the bounding box but in
        // neither rectangle, so it must keep its value.
        if (!selected) {
          EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
          continue;
        }
        // Shifts image coordinates to the box's own: (2, 3) becomes (0, 0) and (20, 12) becomes
        // (18, 9).
        const auto want = pixelAt(box, x - 2, y - 3);
        moved += now != pixelAt(*original, x, y);
        // The mask's copy blends by the mask value in 1/256.
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
      }
    // Both corners of a rectangle are included: columns 2 to 7 by rows 3 to 9 give 42 pixels,
    // columns 12 to 20 by rows 5 to 12 give 72.
    EXPECT_EQ(inside, 6 * 7 + 9 * 8);
    // Guards against a filter that barely alters the picture, which would make the comparison
    // above prove little.
    EXPECT_GT(moved, 20);
  }
}

TEST_F(ProcMorphologyTest, CountsOfZeroLeaveNoStepAndNoEndOfWork) {
  auto image = morphologyPicture(vx1g);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  // The count is the second argument here but the first in RemoveNoise.
  proc->RemoveIsolatedPixels(1, 0, true);
  proc->RemoveNoise(0, false);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(events.finishes, 0);
  auto original = morphologyPicture(vx1g);
  EXPECT_EQ(bitRows(*image), bitRows(*original));
  // The layer check comes before the count: a layer without an image raises.
  FakeViewer view(morphologyPicture(vx1g));
  TVarnexaProc viewed(nullptr);
  viewed.SetAttachedVarnexa(&view);
  // Emptied only after attaching, so the call below is what meets the missing image.
  view.Layers[0].Bitmap->Allocate(0, 0, vx1g);
  EXPECT_THROW(viewed.RemoveNoise(0, false), EVXException);
}

}  // namespace
}  // namespace varnexa::testing
