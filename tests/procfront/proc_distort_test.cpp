// The distortion and projection members of the processing component: each
// leaves what its core makes of the image under its undo code and caption,
// the protocol holds (undo, selection mask, progress, end of work), sources
// of other formats are drawn, and the returned quadrilateral is the core's.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "fake_viewer.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/distortions.h"
#include "processing/projection.h"
#include "procfront_fixture.h"
#include "tests/support/pattern_images.h"

namespace varnexa::testing {
namespace {

class ProcDistortTest : public ProcTest {};

std::unique_ptr<TVXBitmap> distortPicture(TVXPixelFormat Format = vx24RGB) {
  auto image = makeImage(24, 16, Format);
  std::mt19937 random(33);
  const int32_t used = 24 * image->BitCount() / 8;
  for (int32_t y = 0; y < 16; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    for (int32_t i = 0; i < used; ++i) p[i] = static_cast<uint8_t>(random());
  }
  return image;
}

// A 6 x 4 source whose pixels all differ.
std::unique_ptr<TVXBitmap> distortSource(TVXPixelFormat Format = vx24RGB) {
  auto source = makeImage(6, 4, Format);
  fillPattern(*source, 9);
  return source;
}

struct DistortMember {
  const char* name;
  std::function<void(TVarnexaProc&)> member;
  std::function<void(TVXBitmap&)> core;
  int32_t code;
  TMsgLanguageWords caption;
};

const std::vector<DistortMember>& distortMembers() {
  static const auto source = distortSource();
  static const std::vector<DistortMember> members = {
      {"bump mapping", [](TVarnexaProc& p) { p.BumpMapping(5, 4, 12, 9, 40, TRGB{200, 220, 255}); },
       [](TVXBitmap& b) {
         TProgressRec progress;
         VXBumpMapping(&b, 5, 4, 12, 9, 40, TRGB{200, 220, 255}, 0, 0, 24, 16, progress);
       },
       15, VXMSG_BUMPMAP},
      {"lens", [](TVarnexaProc& p) { p.Lens(12, 8, 16, 12, -1.8); },
       [](TVXBitmap& b) {
         TProgressRec progress;
         VXLens(&b, 12, 8, 16, 12, -1.8, progress);
       },
       58, VXMSG_LENS},
      {"wave", [](TVarnexaProc& p) { p.Wave(3, 4, 30, false); },
       [](TVXBitmap& b) {
         TProgressRec progress;
         VXWave(&b, 3, 4, 30, false, progress);
       },
       102, VXMSG_WAVE},
      {"radial stretch",
       [](TVarnexaProc& p) { p.RadialStretch(0, 0, 0.1, 0.9, 0, 0, 0, 1, 0.05, 0, 0, 0.8); },
       [](TVXBitmap& b) { VXRadialStretch(&b, nullptr, 0, 0, 0.1, 0.9, 0, 0, 0, 1, 0.05, 0, 0, 0.8, {}); }, 75,
       VXMsg_RADIALSTRETCH},
      {"perspective drawing",
       [](TVarnexaProc& p) { p.PerspectiveDraw(source.get(), 2, 1, 20, 3, 18, 14, 4, 12, -1, -1, true); },
       [](TVXBitmap& b) { VXDrawToQuadrilateral(source.get(), &b, 2, 1, 20, 3, 18, 14, 4, 12, -1, -1, true, 255); },
       72, VXMsg_PERSPECTIVEDRAW},
      {"3-D projection in a box",
       [](TVarnexaProc& p) { p.ProjectDraw(source.get(), 12, 7, 15, 15, 200, 2, -1, 20, -25, 20, 180, true); },
       [](TVXBitmap& b) {
         // 6 x 4 fitted into 15 x 15 is 15 x 10.
         TVXQuadCoords q;
         VXDrawRotated3D(source.get(), &b, 12, 7, 15, 10, 2, -1, 200, 20, -25, 20, 180, q, 2, true, 255);
       },
       74, VXMsg_PROJECTDRAW},
      {"3-D projection scaled",
       [](TVarnexaProc& p) { p.ProjectDraw(source.get(), 12, 7, 2.5, 150, 0, 0, -30, 10, -1, -1, true); },
       [](TVXBitmap& b) {
         TVXQuadCoords q;
         VXDrawRotated3D(source.get(), &b, 12, 7, 15, 10, 0, 0, 150, -30, 10, -1, -1, q, 2, true, 255);
       },
       74, VXMsg_PROJECTDRAW},
      {"reflection", [](TVarnexaProc& p) { p.Reflection(10, 240, 60); },
       [](TVXBitmap& b) { VXReflection(&b, 10, 240, 60, {}, nullptr); }, 77, VXMsg_REFLECTION},
  };
  return members;
}

TEST_F(ProcDistortTest, EachMemberLeavesWhatItsCoreMakes) {
  for (const DistortMember& m : distortMembers()) {
    SCOPED_TRACE(m.name);
    auto image = distortPicture();
    auto proc = undoingProc(*image);
    m.member(*proc);
    auto expected = distortPicture();
    m.core(*expected);
    EXPECT_TRUE(sameImage(*image, *expected));
    const UndoInfo undo = newestUndo(*proc);
    EXPECT_EQ(undo.op, m.code);
    EXPECT_EQ(undo.caption, VXGetMsgWord(m.caption));
  }
}

// A core of the whole processing bitmap and one of a rectangle, and the
// reflection that changes the size: the undo step brings the exact image
// back, progress ends at 100, the work is reported done once.
TEST_F(ProcDistortTest, UndoRestoresTheImageAndProgressEndsAt100) {
  for (size_t i : {size_t{0}, size_t{2}, size_t{7}}) {
    const DistortMember& m = distortMembers()[i];
    SCOPED_TRACE(m.name);
    auto image = distortPicture();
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
    EXPECT_FALSE(sameImage(*image, *distortPicture()));
    proc->Undo(false);
    EXPECT_TRUE(sameImage(*image, *distortPicture()));
  }
}

// Two boxes selected: the wave ripples the copy of the mask's bounding box
// and only the selected pixels take the result.
TEST_F(ProcDistortTest, SelectionMaskLimitsTheWave) {
  FakeViewer view(distortPicture());
  view.Mask->SetRectangle(2, 3, 7, 9, 255);
  view.Mask->SetRectangle(12, 5, 20, 12, 255);
  view.Mask->SyncRect();
  auto changed = distortPicture();
  TVXBitmap box(changed.get(), TRect{2, 3, 20, 12});
  TProgressRec progress;
  VXWave(&box, 2, 3, 45, true, progress);
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.Wave(2, 3, 45, true);
  auto original = distortPicture();
  int32_t inside = 0, moved = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x) {
      const bool selected = view.Mask->IsPointInside(x, y);
      inside += selected;
      const auto now = pixelAt(view.image(), x, y);
      if (!selected) {
        EXPECT_EQ(now, pixelAt(*original, x, y)) << x << "," << y;
        continue;
      }
      const auto want = pixelAt(box, x - 2, y - 3);
      moved += now != pixelAt(*original, x, y);
      // The mask's copy blends by the mask value in 1/256.
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(now[c], want[c], 1) << x << "," << y;
    }
  EXPECT_EQ(inside, 6 * 7 + 9 * 8);
  EXPECT_GT(moved, inside / 2);
}

// Sources of formats the drawing does not read are drawn from a 24-bit
// copy, the source itself untouched; no source or no size draws nothing,
// saves no undo step and returns an empty quadrilateral.
TEST_F(ProcDistortTest, ProjectionSourcesAndTheReturnedQuadrilateral) {
  for (TVXPixelFormat format : {vx8g, vx1g, vx48RGB, vx32RGB}) {
    SCOPED_TRACE(std::to_string(format));
    auto source = distortSource(format);
    auto sourceBefore = distortSource(format);
    auto expectedSource = distortSource(format);
    if (format != vx32RGB) {
      ASSERT_TRUE(expectedSource->CheckFormat({vx24RGB}, true));
    }
    auto image = distortPicture();
    auto proc = undoingProc(*image);
    const TVXQuadCoords quad = proc->ProjectDraw(source.get(), 12, 8, 12, 12, 300, 0, 0, 0, 0, -1, -1, false);
    // 6 x 4 fitted into 12 x 12 is 12 x 8, centred on (12, 8).
    EXPECT_EQ(quad, (TVXQuadCoords{6, 4, 18, 4, 18, 12, 6, 12}));
    auto expected = distortPicture();
    VXDrawToQuadrilateral(expectedSource.get(), expected.get(), 6, 4, 18, 4, 18, 12, 6, 12, -1, -1, false, 255);
    EXPECT_TRUE(sameImage(*image, *expected));
    EXPECT_TRUE(sameImage(*source, *sourceBefore));
    proc->PerspectiveDraw(source.get(), 0, 0, 24, 0, 24, 16, 0, 16, 0, 255, false);
    VXDrawToQuadrilateral(expectedSource.get(), expected.get(), 0, 0, 24, 0, 24, 16, 0, 16, 0, 255, false, 255);
    EXPECT_TRUE(sameImage(*image, *expected));
  }
  auto image = distortPicture();
  ProcEvents events;
  auto proc = undoingProc(*image, events);
  auto source = distortSource();
  TVXBitmap empty;
  EXPECT_EQ(proc->ProjectDraw(nullptr, 12, 8, 12, 12, 300, 0, 0, 0, 0, -1, -1, false), TVXQuadCoords{});
  EXPECT_EQ(proc->ProjectDraw(&empty, 12, 8, 12, 12, 300, 0, 0, 0, 0, -1, -1, false), TVXQuadCoords{});
  EXPECT_EQ(proc->ProjectDraw(source.get(), 12, 8, 0, 12, 300, 0, 0, 0, 0, -1, -1, false), TVXQuadCoords{});
  EXPECT_EQ(proc->ProjectDraw(source.get(), 12, 8, 12, -3, 300, 0, 0, 0, 0, -1, -1, false), TVXQuadCoords{});
  for (double scale : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(proc->ProjectDraw(source.get(), 12, 8, scale, 300, 0, 0, 0, 0, -1, -1, false), TVXQuadCoords{});
  proc->PerspectiveDraw(nullptr, 0, 0, 24, 0, 24, 16, 0, 16, -1, -1, false);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(events.finishes, 0);
  EXPECT_TRUE(sameImage(*image, *distortPicture()));
  // A huge scale only pushes the corners out; nothing hangs or overflows.
  const TVXQuadCoords far = proc->ProjectDraw(source.get(), 12, 8, 1e12, 300, 0, 0, 0, 0, -1, -1, false);
  EXPECT_LE(far.x1, 1 << 28);
  EXPECT_EQ(events.finishes, 1);
}

// On the whole image the image itself grows by its mirror.
TEST_F(ProcDistortTest, ReflectionDoublesTheImage) {
  auto image = distortPicture();
  auto proc = undoingProc(*image);
  proc->Reflection(0, 255, 100);
  EXPECT_EQ(image->Width(), 24);
  EXPECT_EQ(image->Height(), 32);
  EXPECT_EQ(pixelAt(*image, 5, 31), pixelAt(*image, 5, 0));
  proc->Undo(false);
  EXPECT_TRUE(sameImage(*image, *distortPicture()));
}

// A selection's copy could not hold the mirror: the whole image grows, and
// no pixel of the selection's box loses its opacity.
TEST_F(ProcDistortTest, ReflectionUnderASelectionMirrorsTheWholeImage) {
  FakeViewer view(distortPicture());
  view.Mask->SetRectangle(2, 3, 7, 9, 255);
  view.Mask->SetRectangle(12, 5, 20, 12, 255);
  view.Mask->SyncRect();
  TVarnexaProc proc(nullptr);
  proc.SetAutoUndo(false);
  proc.SetAttachedVarnexa(&view);
  proc.Reflection(0, 255, 100);
  auto expected = distortPicture();
  VXReflection(expected.get(), 0, 255, 100, {}, nullptr);
  EXPECT_TRUE(sameImage(view.image(), *expected));
}

}  // namespace
}  // namespace varnexa::testing
