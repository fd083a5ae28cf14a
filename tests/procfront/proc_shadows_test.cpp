// The processing component's shadows and rounded corners: each operation
// leaves exactly what its core routine makes of the image, records one undo
// step that brings the image back and ends its work.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "platform/gui/colors.h"
#include "processing/alpha_shadows.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "tests/procfront/fake_viewer.h"
#include "tests/support/pixels.h"

namespace varnexa::testing {
namespace {

// A picture of Format with a gradient, transparent but for an opaque band
// along the top (so corners have something to round) and an opaque
// rectangle with a soft left edge below it, so every shadow rule has pixels
// to act on.
std::unique_ptr<TVXBitmap> shapedPicture(TVXPixelFormat Format, int32_t Width = 24, int32_t Height = 18) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, vx24RGB));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      b->SetPixels_vx24RGB(x, y, TRGB{uint8_t(10 * x), uint8_t(12 * y), uint8_t(200 - 5 * x)});
  if (Format != vx24RGB) {
    EXPECT_TRUE(b->SetPixelFormat(Format));
  }
  b->AlphaChannel()->Fill(0.0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetAlpha(x, y, 255);
  for (int32_t y = 6; y < Height - 5; ++y) {
    b->SetAlpha(5, y, 90);
    for (int32_t x = 6; x < Width - 6; ++x) b->SetAlpha(x, y, 255);
  }
  b->AlphaChannel()->SetFull(false);
  return b;
}

::testing::AssertionResult sameImage(TVXBitmap& Actual, TVXBitmap& Expected) {
  ::testing::AssertionResult pixels = sameStoredPixels(Actual, Expected);
  if (!pixels) return pixels;
  if (Actual.HasAlphaChannel() != Expected.HasAlphaChannel())
    return ::testing::AssertionFailure() << "one image has an alpha channel, the other not";
  if (!Actual.HasAlphaChannel()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult alpha = sameStoredPixels(*Actual.AlphaChannel(), *Expected.AlphaChannel());
  if (!alpha) return alpha << " (alpha channel)";
  return ::testing::AssertionSuccess();
}

class ProcShadowsTest : public ::testing::Test {
protected:
  // The one-bit pictures are made by the bitmap model's conversions.
  void SetUp() override { installProcessingServices(); }
};

// A picture, its untouched twin, and a component over the picture that
// records undo steps, counting the end-of-work events it sends.
struct UndoableRun {
  UndoableRun() {
    proc->SetAutoUndo(true);
    proc->OnFinishWork = [this](TObject* Sender) {
      EXPECT_EQ(Sender, proc.get());
      ++finished;
    };
  }
  UndoableRun(const UndoableRun&) = delete;
  UndoableRun& operator=(const UndoableRun&) = delete;

  std::unique_ptr<TVXBitmap> image = shapedPicture(vx24RGB);
  std::unique_ptr<TVXBitmap> original = shapedPicture(vx24RGB);
  std::unique_ptr<TVarnexaProc> proc = TVarnexaProc::CreateFromBitmap(image.get());
  int32_t finished = 0;
};

struct Operation {
  const char* name;
  std::function<void(TVarnexaProc&)> viaComponent;
  std::function<void(TVXBitmap&)> routine;
  int32_t code;
  const char* caption;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"soft shadow, grown",
       [](TVarnexaProc& p) { p.AddSoftShadow(2.0, 4, 3, true, 0x302010, 70, 100); },
       [](TVXBitmap& b) { VXRenderSoftShadow(&b, 4, 3, 2.0, 70, true, TRGB{0x30, 0x20, 0x10}, 100, {}, nullptr); },
       2, "Add Soft Shadow"},
      // A system colour is resolved before the routine sees it.
      {"soft shadow, system colour, in place",
       [](TVarnexaProc& p) { p.AddSoftShadow(1.0, -2, 0, false, clBtnShadow, 100, 0); },
       [](TVXBitmap& b) {
         VXRenderSoftShadow(&b, -2, 0, 1.0, 100, false, VXColorToRGB(clBtnShadow), 0, {}, nullptr);
       },
       2, "Add Soft Shadow"},
      {"inner shadow",
       [](TVarnexaProc& p) { p.AddInnerShadow(1.5, 2, -1, 0x0000FF); },
       [](TVXBitmap& b) { VXRenderInnerShadow(&b, 2, -1, 1.5, TRGB{0, 0, 0xFF}, {}, nullptr); }, 1,
       "Add Inner Shadow"},
      {"round corners",
       [](TVarnexaProc& p) { p.RoundImage(5, 4); },
       [](TVXBitmap& b) { VXRoundCorners(&b, 5, 4, {}, nullptr); }, 86, "Round Image"},
  };
  return ops;
}

TEST_F(ProcShadowsTest, ComponentLeavesWhatTheRoutineMakes) {
  for (TVXPixelFormat format : {vx24RGB, vx1g, vx8g}) {
    for (const Operation& op : operations()) {
      SCOPED_TRACE(std::string(op.name) + ", format " + std::to_string(int(format)));
      auto image = shapedPicture(format);
      auto expected = shapedPicture(format);
      op.routine(*expected);
      auto proc = TVarnexaProc::CreateFromBitmap(image.get());
      op.viaComponent(*proc);
      EXPECT_TRUE(sameImage(*image, *expected));
    }
  }
}

TEST_F(ProcShadowsTest, OneUndoStepBringsTheImageBack) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    UndoableRun run;
    std::vector<int32_t> progress;
    run.proc->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
    op.viaComponent(*run.proc);
    EXPECT_EQ(run.finished, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    ASSERT_EQ(run.proc->UndoCount(), 1);
    TVXUndoSource source{};
    int32_t code = 0, index = 0;
    std::string caption;
    run.proc->GetUndoInfo(0, source, code, caption, index);
    EXPECT_EQ(source, vxuImage);
    EXPECT_EQ(code, op.code);
    EXPECT_EQ(caption, op.caption);
    EXPECT_FALSE(sameImage(*run.image, *run.original));
    run.proc->Undo(false);
    EXPECT_TRUE(sameImage(*run.image, *run.original));
  }
}

// The drop shadow and the inner shadow fall on the whole image; rounding
// rounds the corners of the selection's box only.
TEST_F(ProcShadowsTest, OnlyRoundingKeepsToTheSelection) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.name);
    FakeViewer view(shapedPicture(vx24RGB));
    view.Mask->SetRectangle(3, 2, 15, 12, 255);
    view.Mask->SyncRect();
    auto expected = shapedPicture(vx24RGB);
    if (op.code == 86) {
      TVXBitmap box(expected.get(), TRect{3, 2, 15, 12});
      op.routine(box);
      for (int32_t y = 0; y < box.Height(); ++y)
        for (int32_t x = 0; x < box.Width(); ++x) expected->SetAlpha(3 + x, 2 + y, box.GetAlpha(x, y));
    } else {
      op.routine(*expected);
    }
    TVarnexaProc proc(nullptr);
    proc.SetAutoUndo(false);
    proc.SetAttachedVarnexa(&view);
    op.viaComponent(proc);
    EXPECT_TRUE(sameImage(view.image(), *expected));
  }
}

}  // namespace
}  // namespace varnexa::testing
