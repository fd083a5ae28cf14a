// The crops that reshape the picture (selection, turned rectangle,
// perspective quadrilateral) and straightening with crop.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "procfront/flip_crop.h"
#include "procfront/proc_component.h"
#include "fake_viewer.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Checks the crops that reshape a picture by running them on small images whose pixels encode
// their own position, so a result pixel can be compared with the source pixel it should come from.
// The selection tests drive a component attached to a viewer, which supplies the mask and the
// background colour; the others work on a bitmap directly. Crops change the image in place, so a
// copy or a second identical pattern is kept wherever pixels are compared afterwards. Undo steps
// and finish notifications are counted along the way.
class CropTransformTest : public ProcTest {};

// Every pixel different, so a pixel taken from the wrong place shows.
std::unique_ptr<TVXBitmap> patternRGB(int32_t Width, int32_t Height) {
  auto image = makeImage(Width, Height, vx24RGB);
  // Red gives the column and green the row: pixel (3, 2) is (61, 62, 9). The largest pattern used
  // here, 12 x 6, reaches 221 and 152, so the casts to uint8_t do not wrap.
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) image->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 20 + 1), uint8_t(y * 30 + 2), 9));
  return image;
}

using Counts = ProcEvents;

// A component that keeps up to five undo steps.
std::unique_ptr<TVarnexaProc> fiveStepProc(TVXBitmap& Image, Counts& C) {
  auto proc = undoingProc(Image, C);
  // Room for several steps matters to the straightening test, which expects three from a single
  // call.
  proc->SetUndoLimit(5);
  return proc;
}

// ---- CropSel -----------------------------------------------------------------------------

struct SelectionSetup {
  FakeViewer view;
  std::unique_ptr<TVarnexaProc> proc;
  Counts counts;

  // A 6 x 5 image; the selection, when asked for, is the 1-bit mask of
  // (1, 1)-(2, 2) and (4, 3), whose box is (1, 1)-(4, 3).
  SelectionSetup(bool Select, bool WithAlpha) : view(patternRGB(6, 5)) {
    // 200 rather than 255, so that alpha carried over from the source can be told from a freshly
    // made opaque channel.
    if (WithAlpha) view.image().AlphaChannel()->Fill(200.0);
    // Red is in the low byte. Blue is 9 in every pattern pixel, so this background cannot be
    // mistaken for picture content.
    view.Back = 0x0000FF;  // red
    view.Mask->AllocateBits(6, 5, 1);
    view.Mask->Fill(0);
    if (Select) {
      // Both corners count as inside: this call marks four pixels and the next one marks a single
      // pixel.
      view.Mask->SetRectangle(1, 1, 2, 2, 1);
      view.Mask->SetRectangle(4, 3, 4, 3, 1);
    }
    // Comes after the last write to the mask, because the crop is expected to cut to the box of
    // these bits: 4 - 1 + 1 = 4 wide and 3 - 1 + 1 = 3 high.
    view.Mask->SyncRect();
    proc = std::make_unique<TVarnexaProc>(nullptr);
    proc->SetAttachedVarnexa(&view);
    proc->SetAutoUndo(true);
    proc->SetUndoLocation(vxMemory);
    // The handler holds a pointer to this object, so the setup has to stay where it was built for
    // as long as the component lives.
    proc->OnFinishWork = [this](TObject*) { ++counts.finishes; };
  }
  // The component goes first, while the viewer it is attached to and the counters its handler uses
  // still exist.
  ~SelectionSetup() { proc.reset(); }
};

// The constructor's mask in image coordinates; the two must be changed together.
bool selected(int32_t x, int32_t y) { return (x >= 1 && x <= 2 && y >= 1 && y <= 2) || (x == 4 && y == 3); }

TEST_F(CropTransformTest, CropSelKeepsTheSelectedPixelsOnBackground) {
  for (bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha ? "with alpha" : "without alpha");
    SelectionSetup s(true, withAlpha);
    auto original = patternRGB(6, 5);
    s.proc->CropSel(false);
    TVXBitmap& image = s.view.image();
    ASSERT_EQ(image.GetWidth(), 4);
    ASSERT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.HasAlphaChannel(), withAlpha);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        // The box starts at (1, 1), hence the shift. Result pixel (3, 2) is image pixel (4, 3) and
        // is kept; (2, 0) is (3, 1), inside the box but not selected, so it turns red and, with
        // alpha, fully transparent.
        const bool in = selected(x + 1, y + 1);
        EXPECT_EQ(image.GetPixels_vx24RGB(x, y), in ? original->GetPixels_vx24RGB(x + 1, y + 1) : rgb(255, 0, 0))
            << x << "," << y;
        if (withAlpha) {
          EXPECT_EQ(image.GetAlpha(x, y), in ? 200 : 0) << x << "," << y;
        }
      }
    EXPECT_EQ(s.proc->UndoCount(), 1);
    EXPECT_EQ(s.counts.finishes, 1);
    s.proc->Undo(false);
    EXPECT_EQ(s.view.image().GetWidth(), 6);
  }
}

// Here the size stays 6 x 5 and the colours survive even where alpha becomes 0; only the channel
// is new, as the image starts without one.
TEST_F(CropTransformTest, CropSelTransparencyOnlyMakesTheMaskTheAlphaChannel) {
  SelectionSetup s(true, false);
  auto original = patternRGB(6, 5);
  s.proc->CropSel(true);
  TVXBitmap& image = s.view.image();
  ASSERT_EQ(image.GetWidth(), 6);
  ASSERT_EQ(image.GetHeight(), 5);
  ASSERT_TRUE(image.HasAlphaChannel());
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(image.GetAlpha(x, y), selected(x, y) ? 255 : 0) << x << "," << y;
      EXPECT_EQ(image.GetPixels_vx24RGB(x, y), original->GetPixels_vx24RGB(x, y));
    }
  EXPECT_EQ(s.counts.finishes, 1);
}

// With nothing to cut, the call still records one undo step and reports its end once, in both
// modes.
TEST_F(CropTransformTest, CropSelWithoutSelectionKeepsTheImageButNotifies) {
  for (bool transparencyOnly : {false, true}) {
    SelectionSetup s(false, false);
    s.proc->CropSel(transparencyOnly);
    EXPECT_EQ(s.view.image().GetWidth(), 6);
    EXPECT_FALSE(s.view.image().HasAlphaChannel());
    EXPECT_EQ(s.proc->UndoCount(), 1);
    EXPECT_EQ(s.counts.finishes, 1);
  }
  // The component's own rectangle names no pixels (it has no mask).
  auto image = patternRGB(6, 5);
  Counts counts;
  auto proc = fiveStepProc(*image, counts);
  proc->SetSelected(true);
  proc->SetSelectedRect(TRect{1, 1, 3, 3});
  proc->CropSel(false);
  EXPECT_EQ(image->GetWidth(), 6);
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(counts.finishes, 1);
}

// ---- turned rectangle (waits on the bitmap's rotation) -------------------------------

TEST_F(CropTransformTest, RotatedRectAtZeroIsThePlainCrop) {
  for (bool withAlpha : {false, true}) {
    SCOPED_TRACE(withAlpha ? "with alpha" : "without alpha");
    auto image = patternRGB(7, 6);
    // Alpha is distinct at each position, as x stays below 10: (4, 2) holds 124. The maximum is
    // 156.
    if (withAlpha)
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 7; ++x) image->SetAlpha(x, y, uint8_t(100 + x + 10 * y));
    TVXBitmap original(image.get());
    Counts counts;
    auto proc = fiveStepProc(*image, counts);
    // A TRect includes its right and bottom edges, so 1..4 by 2..4 gives 4 x 3. At angle 0 the
    // bilinear filter must not blend neighbours, which is why the pixels are compared exactly.
    proc->Crop(TRect{1, 2, 4, 4}, 0.0, vxrBilinear);
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(image->HasAlphaChannel(), withAlpha);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(image->GetPixels_vx24RGB(x, y), original.GetPixels_vx24RGB(x + 1, y + 2)) << x << "," << y;
        EXPECT_EQ(image->GetAlpha(x, y), original.GetAlpha(x + 1, y + 2)) << x << "," << y;
      }
    EXPECT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(counts.finishes, 1);
  }
  // Parts outside the image come out transparent, the rest opaque.
  auto image = patternRGB(4, 3);
  // Column 0 of the result lies at x = -1, outside the image. The source has no alpha channel, so
  // the crop has to add one to mark that column.
  TVarnexaProc::CreateFromBitmap(image.get())->Crop(TRect{-1, 0, 1, 1}, 0.0, vxrBilinear);
  ASSERT_EQ(image->GetWidth(), 3);
  ASSERT_TRUE(image->HasAlphaChannel());
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(image->GetAlpha(0, y), 0);
    EXPECT_EQ(image->GetAlpha(1, y), 255);
    EXPECT_EQ(image->GetAlpha(2, y), 255);
  }
}

TEST_F(CropTransformTest, RotatedRectQuarterTurnsAreExact) {
  struct Case {
    double rotation;
    // At 90 degrees result pixel (0, 0) comes from (2, 4) and (3, 1) from (3, 1); at -90 the same
    // two sources are swapped.
    std::function<TPoint(int32_t, int32_t)> source;  // result pixel -> image pixel
  };
  // The rectangle (1, 2)-(4, 3) turned about (2.5, 2.5) covers (2, 1)-(3, 4).
  const Case cases[] = {
      {90, [](int32_t x, int32_t y) { return TPoint{2 + y, 4 - x}; }},
      {-90, [](int32_t x, int32_t y) { return TPoint{3 - y, 1 + x}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    auto image = patternRGB(6, 6);
    TVXBitmap original(image.get());
    TVarnexaProc::CreateFromBitmap(image.get())->Crop(TRect{1, 2, 4, 3}, c.rotation, vxrFast);
    ASSERT_EQ(image->GetWidth(), 4);
    ASSERT_EQ(image->GetHeight(), 2);
    // The turned rectangle lies wholly inside the 6 x 6 image, so no transparent parts arise and
    // no channel is added.
    EXPECT_FALSE(image->HasAlphaChannel());
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const TPoint p = c.source(x, y);
        EXPECT_EQ(image->GetPixels_vx24RGB(x, y), original.GetPixels_vx24RGB(p.X, p.Y)) << x << "," << y;
      }
  }
}

// ---- quadrilateral (waits on VXPerspectiveCoefficients and VXBilinearInterpolate) ------

TEST_F(CropTransformTest, AxisAlignedQuadrilateralIsThePlainCrop) {
  auto image = patternRGB(12, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 12; ++x) image->SetAlpha(x, y, uint8_t(50 + x * 3 + y));
  TVXBitmap original(image.get());
  Counts counts;
  auto proc = fiveStepProc(*image, counts);
  // Corners run top left, top right, bottom right, bottom left. They are points rather than
  // pixels, so the width is 10 - 2 = 8, without the extra 1 that a TRect gives.
  const TDPoint quad[] = {{2, 1}, {10, 1}, {10, 5}, {2, 5}};
  proc->Crop(quad);
  ASSERT_EQ(image->GetWidth(), 8);
  ASSERT_EQ(image->GetHeight(), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(image->GetPixels_vx24RGB(x, y), original.GetPixels_vx24RGB(x + 2, y + 1)) << x << "," << y;
      EXPECT_EQ(image->GetAlpha(x, y), original.GetAlpha(x + 2, y + 1)) << x << "," << y;
    }
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(counts.finishes, 1);

  // Left of the image: black and transparent.
  TVXBitmap shifted(&original);
  // The left half of this quadrilateral covers x = -4 to 0, so result columns 0 to 3 have no
  // source and column 4 shows image column 0.
  const TDPoint outside[] = {{-4, 0}, {4, 0}, {4, 4}, {-4, 4}};
  TVarnexaProc::CreateFromBitmap(&shifted)->Crop(outside);
  ASSERT_EQ(shifted.GetWidth(), 8);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool in = x >= 4;
      EXPECT_EQ(shifted.GetPixels_vx24RGB(x, y), in ? original.GetPixels_vx24RGB(x - 4, y) : rgb(0, 0, 0));
      EXPECT_EQ(shifted.GetAlpha(x, y), in ? original.GetAlpha(x - 4, y) : 0) << x << "," << y;
    }
}

TEST_F(CropTransformTest, ParallelogramUsesTheAffineMapping) {
  // Red grows linearly, so the bilinear sample is the value at the mapped
  // point, cut to an integer.
  auto image = makeImage(16, 7, vx24RGB);
  // The largest red is 8 * 15 + 16 * 6 = 216, so the ramp stays linear without wrapping.
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 16; ++x) image->SetPixels_vx24RGB(x, y, rgb(uint8_t(8 * x + 16 * y), 0, 0));
  // Sides of 10 and 5, so the ratio is 2 and the result 10 x 5.
  const TDPoint quad[] = {{1, 1}, {11, 1}, {14, 5}, {4, 5}};
  TVarnexaProc::CreateFromBitmap(image.get())->Crop(quad);
  ASSERT_EQ(image->GetWidth(), 10);
  ASSERT_EQ(image->GetHeight(), 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Each result row moves 3/5 right and 4/5 down along the slanted side. Pixel (2, 1) maps to
      // (3.6, 1.8), where red is 57.6 and is cut to 57; the tolerance of 1.0 covers that cut.
      const double sx = x + 3.0 * y / 5 + 1;
      const double sy = 4.0 * y / 5 + 1;
      EXPECT_NEAR(image->GetPixels_vx24RGB(x, y).r, 8 * sx + 16 * sy, 1.0) << x << "," << y;
    }
}

TEST_F(CropTransformTest, QuadrilateralSamplesCIELabChromaAsSignedValues) {
  auto image = makeImage(2, 2, vxCIELab);
  for (int32_t y = 0; y < 2; ++y) {
    // The two columns have opposite chroma, so their mean is 0. Read as unsigned bytes, -2 would
    // be 254 and the mean with 2 would be 128.
    image->SetPixels_vxCIELab(0, y, TCIELab{100, -2, -4});
    image->SetPixels_vxCIELab(1, y, TCIELab{50, 2, 4});
  }
  // One output pixel halfway between the two columns.
  const TDPoint quad[] = {{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}};
  TVarnexaProc::CreateFromBitmap(image.get())->Crop(quad);
  ASSERT_EQ(image->GetWidth(), 1);
  ASSERT_EQ(image->GetHeight(), 1);
  EXPECT_EQ(image->GetPixels_vxCIELab(0, 0), (TCIELab{75, 0, 0}));
}

TEST_F(CropTransformTest, QuadrilateralNeedsFourCorners) {
  auto image = patternRGB(5, 5);
  Counts counts;
  auto proc = fiveStepProc(*image, counts);
  const TDPoint three[] = {{0, 0}, {4, 0}, {4, 4}};
  // The corner count has to be checked before an undo step is recorded or the image touched, as
  // the next two checks require.
  EXPECT_THROW(proc->Crop(std::span<const TDPoint>(three)), EVXException);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(image->GetWidth(), 5);
}

// ---- straightening with crop (waits on Rotate and ImageResize) -----------------------

TEST_F(CropTransformTest, RotateAndCropCutsToTheComputedSize) {
  struct Case {
    double angle;
    TVXCropAlgorithm algorithm;
    int32_t width, height;
  };
  // The 10 degree size solves w cos + h sin = 100 and w sin + h cos = 50, giving 95.6 x 33.9, cut
  // to 95 x 33. At 30 degrees the same equations give a negative height, hence the bounding box:
  // 86.6 + 25 = 111.6 by 50 + 43.3 = 93.3. The photo case keeps the 2:1 shape: w (sin + cos / 2) =
  // 50 gives 53.6 x 26.8.
  const Case cases[] = {
      {0, vxcaSkewedDocument, 100, 50},
      {10, vxcaSkewedDocument, 95, 33},
      {30, vxcaAngledPhoto, 53, 26},
      // No upright rectangle fills the turned image: the turned image's
      // bounding box is kept whole.
      {30, vxcaSkewedDocument, 111, 93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " algorithm " << int(c.algorithm));
    auto image = uniformRGB(100, 50, rgb(90, 90, 90));
    Counts counts;
    auto proc = fiveStepProc(*image, counts);
    proc->RotateAndCrop(c.angle, vxrFast, 1.0, c.algorithm);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
  }
}

TEST_F(CropTransformTest, RotateAndCropRecordsItsOwnStepAndThoseItRuns) {
  auto image = uniformRGB(100, 50, rgb(90, 90, 90));
  Counts counts;
  auto proc = fiveStepProc(*image, counts);
  proc->RotateAndCrop(10, true, vxrBilinear, 1.0);
  ASSERT_EQ(proc->UndoCount(), 3);
  // The caption shows the angle with its sign turned, followed by a degree sign in UTF-8.
  const std::string own = VXGetMsgWord(VXMsg_ROTATEANDCROP) + " -10\xC2\xB0";
  bool found = false;
  // Looks through all three captions, so the test does not depend on where the call's own step
  // lands among those it runs.
  for (int32_t i = 0; i < 3; ++i) found = found || proc->GetUndoCaptions(i) == own;
  EXPECT_TRUE(found) << own;
}

}  // namespace
}  // namespace varnexa::testing
