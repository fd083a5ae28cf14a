// The convolution and the 3 x 3 filter members of the processing component:
// each leaves what its core makes under its undo code and caption, and the
// protocol around them (undo, selection mask, progress, a refused preset)
// holds.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "platform/rtl/exceptions.h"
#include "processing/convolution.h"
#include "processing/filter_3x3.h"
#include "procfront_fixture.h"
#include "tests/support/pattern_images.h"

namespace varnexa::testing {
namespace {

class ProcFiltersTest : public ProcTest {
protected:
  void SetUp() override {
    ProcTest::SetUp();
    VXCreateFilterPresets();
  }
};

std::unique_ptr<TVXBitmap> filtersPicture() {
  auto image = makeImage(24, 16, vx24RGB);
  std::mt19937 random(5);
  for (int32_t y = 0; y < 16; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    for (int32_t i = 0; i < 24 * 3; ++i) p[i] = static_cast<uint8_t>(random());
  }
  return image;
}

const std::vector<double>& filtersKernel() {
  static const std::vector<double> kernel{0.05, 0.1, 0.05, 0.1, 0.4, 0.1, 0.05, 0.1, 0.05, -0.2, 0.3, 0.1};
  return kernel;
}

struct FiltersMember {
  const char* name;
  std::function<void(TVarnexaProc&)> member;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  const char* caption;
};

const std::vector<FiltersMember>& filtersMembers() {
  static const std::vector<FiltersMember> members = {
      {"convolve 3x4", [](TVarnexaProc& p) { p.Convolve(filtersKernel(), 3, 4, 1.1); },
       [](TVXBitmap& b) { VXConvolve(&b, filtersKernel(), 3, 4, 1.1, 0, 0, b.Width(), b.Height(), {}, nullptr); },
       37, "Convolve"},
      {"filter", [](TVarnexaProc& p) { p.ApplyFilter(TGraphFilter{{{{0, -1, 0}, {-2, 6, -1}, {0, -1, 0}}}, 1}); },
       [](TVXBitmap& b) {
         TProgressRec progress;
         VXApplyFilter3x3(&b, TGraphFilter{{{{0, -1, 0}, {-2, 6, -1}, {0, -1, 0}}}, 1}, 0, 0, b.Width(), b.Height(),
                          progress);
       },
       9, "Filter"},
      {"preset Low Pass 2", [](TVarnexaProc& p) { p.ApplyFilterPreset(8); },
       [](TVXBitmap& b) {
         TProgressRec progress;
         VXApplyFilter3x3(&b, *VXGetFilterPreset(8), 0, 0, b.Width(), b.Height(), progress);
       },
       9, "Filter"},
  };
  return members;
}

TEST_F(ProcFiltersTest, EachMemberLeavesWhatItsCoreMakes) {
  for (const FiltersMember& m : filtersMembers()) {
    SCOPED_TRACE(m.name);
    auto image = filtersPicture();
    auto expected = filtersPicture();
    m.core(*expected);
    auto proc = undoingProc(*image);
    m.member(*proc);
    EXPECT_TRUE(sameImage(*image, *expected));
    EXPECT_FALSE(sameImage(*image, *filtersPicture()));
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
  }
}

TEST_F(ProcFiltersTest, UndoRestoresTheImageAndProgressEndsAt100) {
  for (const FiltersMember& m : filtersMembers()) {
    SCOPED_TRACE(m.name);
    auto image = filtersPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    std::vector<int32_t> progress;
    proc->OnProgress = [&](TObject* Sender, int32_t per) {
      EXPECT_EQ(Sender, proc.get());
      progress.push_back(per);
    };
    m.member(*proc);
    EXPECT_EQ(events.finishes, 1);
    ASSERT_GT(progress.size(), 2u);
    EXPECT_EQ(progress.back(), 100);
    proc->Undo(false);
    EXPECT_TRUE(sameImage(*image, *filtersPicture()));
  }
}

// Two separate boxes selected: the core runs on a copy of their bounding
// box (whose edges repeat outward, not the image's pixels beyond it), and
// only the selected pixels take the result.
TEST_F(ProcFiltersTest, SelectionMaskLimitsTheChange) {
  for (const FiltersMember& m : filtersMembers()) {
    SCOPED_TRACE(m.name);
    FakeViewer view(filtersPicture());
    view.Mask->SetRectangle(2, 3, 7, 9, 255);
    view.Mask->SetRectangle(12, 5, 20, 12, 255);
    view.Mask->SyncRect();
    auto changed = filtersPicture();
    TVXBitmap box(changed.get(), TRect{2, 3, 20, 12});
    m.core(box);
    TVarnexaProc proc(nullptr);
    proc.SetAutoUndo(false);
    proc.SetAttachedVarnexa(&view);
    m.member(proc);
    auto original = filtersPicture();
    int32_t inside = 0;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 24; ++x) {
        const bool selected = view.Mask->IsPointInside(x, y);
        inside += selected;
        const auto now = pixelAt(view.image(), x, y);
        if (!selected) {
          EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
          continue;
        }
        // The mask's copy blends by the mask value in 1/256.
        const auto want = pixelAt(box, x - 2, y - 3);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
      }
    EXPECT_EQ(inside, 6 * 7 + 9 * 8);
  }
}

// An index outside the preset list raises before the protocol: no undo
// step, no end of the work, the image as it was.
TEST_F(ProcFiltersTest, PresetOutsideTheListIsRefusedFirst) {
  for (int32_t index : {-1, 9, 1000}) {
    SCOPED_TRACE(index);
    auto image = filtersPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    EXPECT_THROW(proc->ApplyFilterPreset(index), EListError);
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(events.finishes, 0);
    EXPECT_TRUE(sameImage(*image, *filtersPicture()));
  }
}

// A convolution the core refuses still leaves the step and ends the work.
TEST_F(ProcFiltersTest, RefusedConvolutionStillEndsTheWork) {
  const std::vector<std::function<void(TVarnexaProc&)>> refused{
      [](TVarnexaProc& p) { p.Convolve(filtersKernel(), 5, 5, 1.0); },  // 25 taps, 12 weights
      [](TVarnexaProc& p) { p.Convolve(filtersKernel(), 3, 3, 0.0); },
      [](TVarnexaProc& p) { p.Convolve(filtersKernel(), 0, 3, 1.0); },
  };
  for (const auto& call : refused) {
    auto image = filtersPicture();
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    call(*proc);
    EXPECT_TRUE(sameImage(*image, *filtersPicture()));
    EXPECT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(events.finishes, 1);
  }
}

}  // namespace
}  // namespace varnexa::testing
