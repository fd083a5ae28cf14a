// The level operations through the processing component: each leaves what
// its core makes of the image, records one undo step that brings the exact
// pixels back, honours a viewer's selection mask (also the cores that work
// on their whole bitmap) and reports its progress to 100.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/levels.h"
#include "procfront/proc_component.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/procfront/procfront_fixture.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

// Checks level operations on small generated bitmaps, using copies taken before the component runs
// as the reference. The first two tests follow one path: build the picture, attach an undoing
// component, run the operation, read the newest undo step, then undo and compare with the copy.
// The exact result is checked against a direct call of the core only for AdjustLevels; the table
// of other operations checks the undo code, caption, finish count and that something changed. The
// last two tests cover the limits, a partial selection and a refused pixel format.
class ProcLevelsTest : public ProcTest {};

// No channel wraps at this size: red runs from 5 to 225, green from 3 to 203 and blue from 200
// down to 45. A larger picture would need smaller factors to keep the ramps smooth.
std::unique_ptr<TVXBitmap> levelsPicture() {
  auto b = makeImage(12, 9, vx24RGB);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 12; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(static_cast<uint8_t>(20 * x + 5), static_cast<uint8_t>(25 * y + 3),
                                     static_cast<uint8_t>(200 - 9 * x - 7 * y)));
  return b;
}

TEST_F(ProcLevelsTest, AdjustLevelsRunsItsCoreAndUndoesExactly) {
  auto image = levelsPicture();
  TVXBitmap original(image.get());
  TVXBitmap expected(image.get());
  // The rectangle's right and bottom are exclusive, so 0, 0, 12, 9 covers the whole picture, as
  // the component does with nothing selected.
  VXAdjustLevels(&expected, 30, 90, 210, 10, 240, 0, 0, 12, 9, TVXProgressEvent{}, nullptr);
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  std::vector<int32_t> reports;
  proc->OnProgress = [&](TObject* Sender, int32_t p) {
    EXPECT_EQ(Sender, proc.get());
    reports.push_back(p);
  };
  proc->AdjustLevels(30, 90, 210, 10, 240);
  EXPECT_TRUE(sameStoredPixels(*image, expected));
  // One report per row, rising (the rectangle scheme passes 100 on the
  // last row: 9 rows give 105), then the end of work's 100.
  ASSERT_EQ(reports.size(), 10u);
  // The last report is left out because the drop from 105 to the closing 100 would break the
  // order.
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end() - 1));
  EXPECT_EQ(reports[8], 105);
  EXPECT_EQ(reports.back(), 100);
  EXPECT_EQ(events.finishes, 1);
  const UndoInfo undo = newestUndo(*proc);
  EXPECT_EQ(undo.op, 135);
  EXPECT_EQ(undo.caption, VXGetMsgWord(VXMSG_LEVELS));
  proc->Undo(false);
  EXPECT_TRUE(sameStoredPixels(*image, original));
}

TEST_F(ProcLevelsTest, UndoCodesOfEveryOperation) {
  // Threshold and Threshold2 share a caption, so only their codes, 94 and 95, tell the two steps
  // apart.
  struct Case {
    const char* name;
    void (*run)(TVarnexaProc&);
    int32_t op;
    TMsgLanguageWords caption;
  };
  const Case cases[] = {
      {"Threshold",
       [](TVarnexaProc& p) { p.Threshold(rgb(50, 50, 50), rgb(200, 200, 200), rgb(0, 0, 0), rgb(255, 255, 255)); },
       94, VXMSG_THRESHOLD},
      {"Threshold2", [](TVarnexaProc& p) { p.Threshold2(60, 200, true, true, false); }, 95, VXMSG_THRESHOLD},
      {"HistEqualize", [](TVarnexaProc& p) { p.HistEqualize(rgb(10, 10, 10), rgb(220, 220, 220)); }, 53,
       VXMSG_EQUALIZATION},
      {"HistAutoEqualize", [](TVarnexaProc& p) { p.HistAutoEqualize(); }, 52, VXMsg_HISTAUTOEQUALIZE},
      {"AdjustLumSatHistogram", [](TVarnexaProc& p) { p.AdjustLumSatHistogram(0.5, 1.0); }, 5,
       VXMsg_AdjustLuminanceSaturation},
      {"AdjustGainOffset", [](TVarnexaProc& p) { p.AdjustGainOffset(); }, 4, VXMsg_ADJUSTGAINOFFSET},
  };
  for (const Case& c : cases) {
    // A fresh image and component for each case keep the finish count at 1 and stop one
    // operation's result from feeding the next.
    auto image = levelsPicture();
    TVXBitmap original(image.get());
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    c.run(*proc);
    // Without this check an operation that did nothing would still pass the undo comparison below.
    EXPECT_FALSE(samePixels(*image, original)) << c.name << " changed nothing";
    EXPECT_EQ(newestUndo(*proc).op, c.op) << c.name;
    EXPECT_EQ(newestUndo(*proc).caption, VXGetMsgWord(c.caption)) << c.name;
    EXPECT_EQ(events.finishes, 1) << c.name;
    proc->Undo(false);
    EXPECT_TRUE(sameStoredPixels(*image, original)) << c.name;
  }
}

TEST_F(ProcLevelsTest, SelectionMaskLimitsTheChange) {
  // A plus-shaped mask; the gain/offset core stretches its whole (copied)
  // bitmap, and still only the plus changes.
  for (const bool wholeBitmapCore : {false, true}) {
    FakeViewer view(levelsPicture());
    TVXBitmap& image = *view.Layers[0].Bitmap;
    TVXBitmap original(&image);
    // The plus fills 5 of the 9 pixels in its bounding box, x 4 to 6 and y 3 to 5. The four
    // unselected corners show whether the mask itself is honoured or merely its box.
    for (const auto& [x, y] : {std::pair{5, 3}, std::pair{4, 4}, std::pair{5, 4}, std::pair{6, 4}, std::pair{5, 5}})
      view.Mask->SetPixel(x, y, 255);
    view.Mask->SyncRect();
    TVarnexaProc proc(nullptr);
    proc.SetAttachedVarnexa(&view);
    if (wholeBitmapCore)
      proc.AdjustGainOffset();
    else
      proc.AdjustLevels(0, 128, 255, 255, 0);
    int32_t changed = 0;
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool inside = view.Mask->IsPointInside(x, y);
        if (!inside) {
          EXPECT_EQ(image.GetPixels(x, y), original.GetPixels(x, y)) << x << "," << y;
        }
        // Unselected pixels are already required to be equal, so a count above zero means that a
        // selected one changed; not all five have to.
        if (image.GetPixels(x, y) != original.GetPixels(x, y)) ++changed;
      }
    EXPECT_GT(changed, 0) << wholeBitmapCore;
    proc.SetAttachedVarnexa(nullptr);
  }
}

TEST_F(ProcLevelsTest, RefusedFormatChangesAndRecordsNothing) {
  auto image = makeImage(4, 4, vx8g);
  fillPattern(*image, 3);
  TVXBitmap original(image.get());
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  // With conversion off the 8-bit image stays as it is, and both calls below must give up before
  // saving an undo step or reporting the work finished.
  proc->SetAutoConvertFormat(false);
  proc->Threshold2(60, 200, true, true, true);
  proc->AdjustLevels(10, 128, 100, 0, 255);
  EXPECT_TRUE(sameStoredPixels(*image, original));
  EXPECT_EQ(events.finishes, 0);
  EXPECT_EQ(proc->UndoCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
