// The blurs, sharpening and deinterlacing of the processing component: each
// leaves what its core makes under its undo code and caption; the protocol
// (undo, selection mask, progress) around the blur; the deinterlacing's
// fields by the height's parity and its test for a combed picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "processing/blur_sharpen.h"
#include "processing/gaussian_blur.h"
#include "procfront_fixture.h"
#include "tests/support/pattern_images.h"

namespace varnexa::testing {
namespace {

class ProcBlurTest : public ProcTest {};

std::unique_ptr<TVXBitmap> blurPicture(TVXPixelFormat Format = vx24RGB) {
  auto image = makeImage(24, 16, Format);
  std::mt19937 random(5);
  const int32_t bytes = 24 * (image->BitCount() / 8);
  for (int32_t y = 0; y < 16; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(((i / 6 + y / 4) % 2) * 140 + random() % 110);
  }
  return image;
}

struct BlurMember {
  const char* name;
  TVXPixelFormat format;
  std::function<void(TVarnexaProc&)> member;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  const char* caption;
};

const std::vector<BlurMember>& blurMembers() {
  static const std::vector<BlurMember> members = {
      {"blur", vx24RGB, [](TVarnexaProc& p) { p.Blur(2.5); },
       [](TVXBitmap& b) { VXGaussianBlur(&b, nullptr, 2.5, {}); }, 14, "Blur"},
      {"grey blur", vx8g, [](TVarnexaProc& p) { p.Blur(1.5); },
       [](TVXBitmap& b) { VXGaussianBlur(&b, nullptr, 1.5, {}); }, 14, "Blur"},
      {"unsharp mask", vx24RGB, [](TVarnexaProc& p) { p.UnsharpMask(2.0, 1.5, 0.02); },
       [](TVXBitmap& b) { VXUnsharpMask(&b, 0, 0, 24, 16, 2.0, 1.5, 0.02, {}, nullptr); }, 100, "Unsharpen"},
      {"sharpen", vx32RGB, [](TVarnexaProc& p) { p.Sharpen(12, 3); },
       [](TVXBitmap& b) { VXSharpen(&b, 0, 0, 24, 16, 12, 3, {}, nullptr); }, 91, "Sharpen"},
      {"motion blur", vx24RGB, [](TVarnexaProc& p) { p.MotionBlur(30.0, 3, 2); },
       [](TVXBitmap& b) { VXMotionBlur(&b, 3, 2, 30.0, {}, nullptr); }, 67, "Motion Blur"},
      {"nearest neighbour", vx24RGB, [](TVarnexaProc& p) { p.SymmetricNearestNeighbour(2); },
       [](TVXBitmap& b) { VXSymmetricNearestNeighbour(&b, 2, nullptr, {}); }, 108, "SNN Smoothing"},
  };
  return members;
}

TEST_F(ProcBlurTest, EachMemberLeavesWhatItsCoreMakes) {
  for (const BlurMember& m : blurMembers()) {
    SCOPED_TRACE(m.name);
    auto image = blurPicture(m.format);
    auto expected = blurPicture(m.format);
    m.core(*expected);
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    m.member(*proc);
    EXPECT_TRUE(sameImage(*image, *expected));
    EXPECT_FALSE(sameImage(*image, *blurPicture(m.format)));
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, m.caption);
    EXPECT_EQ(events.finishes, 1);
  }
}

// The blur's undo step brings the exact pixels back and its progress ends
// at 100; under a mask of two boxes only the selected pixels change, each
// to what the blur of the boxes' bounding rectangle alone makes.
TEST_F(ProcBlurTest, BlurKeepsToTheSelectionAndUndoes) {
  auto image = blurPicture();
  auto proc = undoingProc(*image);
  std::vector<int32_t> progress;
  proc->OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, proc.get());
    progress.push_back(per);
  };
  proc->Blur(3.0);
  ASSERT_EQ(progress.size(), 24u + 16u + 1u);
  EXPECT_EQ(progress.back(), 100);
  proc->Undo(false);
  EXPECT_TRUE(sameImage(*image, *blurPicture()));

  FakeViewer view(blurPicture());
  view.Mask->SetRectangle(2, 3, 7, 9, 255);
  view.Mask->SetRectangle(12, 5, 20, 12, 255);
  view.Mask->SyncRect();
  auto changed = blurPicture();
  TVXBitmap box(changed.get(), TRect{2, 3, 20, 12});
  VXGaussianBlur(&box, nullptr, 3.0, {});
  TVarnexaProc viewProc(nullptr);
  viewProc.SetAutoUndo(false);
  viewProc.SetAttachedVarnexa(&view);
  viewProc.Blur(3.0);
  auto original = blurPicture();
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const auto now = pixelAt(view.image(), x, y);
      if (!view.Mask->IsPointInside(x, y)) {
        EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
        continue;
      }
      // The mask's copy blends by the mask value in 1/256.
      const auto want = pixelAt(box, x - 2, y - 3);
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
    }
}

// ---- deinterlacing ------------------------------------------------------------------------

TEST_F(ProcBlurTest, DeinterlaceDiscardKeepsTheFieldTheHeightsParityGives) {
  struct Case {
    int32_t height;
    std::vector<int32_t> from;  // the source row of each row
  };
  // Even height: rows 2, 4 .. take the rows below them; odd: rows 1, 3 ..
  const Case cases[] = {{6, {0, 1, 3, 3, 5, 5}}, {7, {0, 2, 2, 4, 4, 6, 6}}, {2, {0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto image = makeImage(3, c.height, vx24RGB);
    fillPattern(*image, 7);
    TVXBitmap original(image.get());
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->Deinterlace(vxdDiscard);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(image->GetPixels_vx24RGB(x, y), original.GetPixels_vx24RGB(x, c.from[size_t(y)])) << x << "," << y;
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, 41);
    EXPECT_EQ(undo.caption, "Deinterlace");
    EXPECT_EQ(events.finishes, 1);
    proc->Undo(false);
    EXPECT_TRUE(sameImage(*image, original));
  }
}

TEST_F(ProcBlurTest, DeinterlaceIntelliMergeDiscardsOnlyACombedImage) {
  struct Case {
    const char* name;
    uint8_t even, odd;  // grey of the even and odd rows
    bool discarded;
  };
  const Case cases[] = {{"combed", 0, 200, true}, {"smooth", 100, 104, false}, {"identical pairs", 90, 90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = makeImage(4, 6, vx24RGB);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint8_t v = y % 2 == 0 ? c.even : c.odd;
        image->SetPixels_vx24RGB(x, y, rgb(v, v, v));
      }
    ProcEvents events;
    auto proc = undoingProc(*image, events);
    proc->SetUndoLimit(5);
    proc->Deinterlace(vxdIntelliMerge);
    const uint8_t row2 = c.discarded ? c.odd : c.even;
    EXPECT_EQ(image->GetPixels_vx24RGB(1, 2), rgb(row2, row2, row2));
    EXPECT_EQ(image->GetPixels_vx24RGB(1, 0), rgb(c.even, c.even, c.even));
    // The discard runs as an operation of its own.
    EXPECT_EQ(proc->UndoCount(), c.discarded ? 2 : 1);
    EXPECT_EQ(events.finishes, c.discarded ? 2 : 1);
  }
}

}  // namespace
}  // namespace varnexa::testing
