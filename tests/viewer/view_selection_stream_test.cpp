// The selection stream: round trips, older streams, fitting to another
// image size, merging, the saved-selection stack and damaged streams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/truncation.h"
#include "tests/viewer/int32_patches.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// A view with a patterned image and a bitmap-based selection, plus the helpers the tests combine:
// saved() turns the selection into bytes, load() feeds bytes back through a fresh stream, and
// maskValues() and box() give results that can be compared. The image size can be chosen, because
// loading depends on whether it matches the stored one.
struct StreamView : ViewOnForm {
  StreamView(int32_t W = 120, int32_t H = 80) : ViewOnForm(200, 150) {
    setPattern(W, H);
    view->SetSelectionBase(vxsbBitmap);
  }
  std::string saved() {
    TStringStream out;
    view->SaveSelectionToStream(&out);
    return out.DataString();
  }
  bool load(const std::string& Bytes, TVXRSOptions Options = vxrsNone) {
    TStringStream in(Bytes);
    return view->LoadSelectionFromStream(&in, Options);
  }
  // Copies the mask row by row through GetPixel, so masks are compared by value and neither bit
  // depth nor row padding matters.
  std::vector<uint8_t> maskValues() {
    TVXMask& m = *view->SelectionMask();
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < m.Height(); ++y)
      for (int32_t x = 0; x < m.Width(); ++x) v.push_back(uint8_t(m.GetPixel(x, y)));
    return v;
  }
  // The corners are inclusive: Select(10, 10, 30, 30) gives the box 10, 10, 29, 29.
  TVXRectangle box() { return TVXRectangle{view->SelX1(), view->SelY1(), view->SelX2(), view->SelY2()}; }
};

using testing::readInt32;

TEST(ViewSelectionStream, RoundTripRestoresMaskOutlineAndFlag) {
  StreamView f;
  f.view->SetSelectionMaskDepth(8);
  f.view->SelectEllipse(60, 40, 40, 30, vxspReplace);
  // A second area apart from the ellipse, so the stream has to carry an outline of more than one
  // piece.
  f.view->Select(0, 0, 10, 10, vxspAdd);
  const std::string bytes = f.saved();
  // The stream opens with three 32-bit integers: version, mask width and mask height. The offsets
  // used in the later tests build on this.
  EXPECT_EQ(readInt32(bytes, 0), 100001);
  EXPECT_EQ(readInt32(bytes, 4), 120);
  EXPECT_EQ(readInt32(bytes, 8), 80);
  const std::vector<uint8_t> mask = f.maskValues();
  const std::vector<TPoint> points(f.view->PolySelPoints(), f.view->PolySelPoints() + f.view->PolySelCount());

  StreamView g;
  EXPECT_TRUE(g.load(bytes));
  EXPECT_TRUE(g.view->Selected());
  EXPECT_EQ(g.view->SelectionMaskDepth(), 8);
  EXPECT_EQ(g.maskValues(), mask);
  ASSERT_EQ(g.view->PolySelCount(), int32_t(points.size()));
  for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(g.view->GetPolySel(int32_t(i)), points[i]);
  EXPECT_EQ(g.view->VectorizedSelection()->Intensities(), f.view->VectorizedSelection()->Intensities());
  // Saving the loaded selection again must give identical bytes, which also covers fields not
  // compared one by one above.
  EXPECT_EQ(g.saved(), bytes);
}

TEST(ViewSelectionStream, StreamWithoutVersionLoadsAsAnOldOne) {
  StreamView f;
  f.view->Select(10, 10, 30, 30, vxspReplace);
  const std::string v1 = f.saved();
  // The old layout: no version, no intensities, no outline kind.
  const int32_t count = readInt32(v1, 12);
  // The point count sits at offset 12, followed by 8 bytes for each point and 16 for the box. With
  // 4 points the intensities would begin at 12 + 4 + 32 + 16 = 64.
  const size_t intensities = 12 + 4 + size_t(count) * 8 + 16;
  const int32_t n = readInt32(v1, intensities);
  // Skips the intensity count and its 4-byte entries; with one entry after offset 64 this gives
  // 72.
  const size_t selected = intensities + 4 + size_t(n) * 4;
  // Starting at byte 4 leaves out the version, so the first integer is now the width, 120. The
  // loader has to tell that from a version number such as 100001.
  std::string old = v1.substr(4, intensities - 4);  // size, points and box
  old += v1.substr(selected, 9);                    // Selected and layer position
  old += v1.substr(selected + 9 + 4);               // after the outline kind
  StreamView g;
  EXPECT_TRUE(g.load(old));
  EXPECT_TRUE(g.view->Selected());
  EXPECT_EQ(g.box(), (TVXRectangle{10, 10, 29, 29}));
  // What the old layout lacks is filled in with defaults: a single intensity of 1 and outline kind
  // 0.
  EXPECT_EQ(g.view->VectorizedSelection()->Intensities(), std::vector<int32_t>{1});
  EXPECT_EQ(g.view->VectorizedSelection()->OutlineKind, 0);
}

TEST(ViewSelectionStream, FittingToASmallerImage) {
  StreamView big(640, 480);
  // The selection is 40 pixels wide and ends at the right edge of the big image, so it lies wholly
  // outside an image 320 wide.
  big.view->Select(600, 10, 640, 51, vxspReplace);
  ASSERT_EQ(big.box(), (TVXRectangle{600, 10, 639, 50}));
  const std::string bytes = big.saved();
  {
    StreamView small(320, 240);
    EXPECT_TRUE(small.load(bytes, vxrsMoveToAdapt));
    EXPECT_TRUE(small.view->Selected());
    // Moved left just far enough to fit: 320 - 40 = 280. The rows 10 to 50 already fit and stay.
    EXPECT_EQ(small.box(), (TVXRectangle{280, 10, 319, 50}));
    EXPECT_EQ(small.view->SelectionMask()->Width(), 320);
  }
  {
    StreamView small(320, 240);
    // Without an option that adapts it, a selection from another image size is dropped. The load
    // still returns true, so the result alone does not tell that something is selected.
    EXPECT_TRUE(small.load(bytes, vxrsNone));
    EXPECT_FALSE(small.view->Selected());
    EXPECT_TRUE(small.view->SelectionMask()->IsEmpty());
  }
  {
    // Layers in step: the mask moves from the saved layer position to the
    // current one (both 0 here), and what leaves the image is cut.
    StreamView small(620, 240);
    EXPECT_TRUE(small.load(bytes, vxrsSyncLayers));
    EXPECT_EQ(small.box(), (TVXRectangle{600, 10, 619, 50}));
    // The outline is not kept when the mask is moved and cut this way; only the mask describes the
    // selection.
    EXPECT_EQ(small.view->PolySelCount(), 0);
  }
}

TEST(ViewSelectionStream, MergeGivesTheUnion) {
  StreamView f;
  f.view->Select(0, 0, 20, 20, vxspReplace);
  const std::string rect = f.saved();
  StreamView g;
  g.view->SelectEllipse(60, 40, 40, 40, vxspReplace);
  TStringStream in(rect);
  EXPECT_TRUE(g.view->MergeSelectionFromStream(&in));
  TVXMask& m = *g.view->SelectionMask();
  EXPECT_NE(m.GetPixel(5, 5), 0);
  EXPECT_NE(m.GetPixel(60, 40), 0);
  // Lies between the two shapes: a union of their boxes would include it, a union of their masks
  // does not.
  EXPECT_EQ(m.GetPixel(30, 30), 0);
  EXPECT_EQ(g.view->PolySelCount(), 0);
  EXPECT_TRUE(g.view->Selected());
  // Into an empty view: the stored selection.
  StreamView h;
  TStringStream in2(rect);
  EXPECT_TRUE(h.view->MergeSelectionFromStream(&in2));
  EXPECT_EQ(h.box(), (TVXRectangle{0, 0, 19, 19}));
}

TEST(ViewSelectionStream, SavedSelectionStack) {
  StreamView f;
  // With nothing saved, both restoring and discarding report false and do not throw.
  EXPECT_FALSE(f.view->RestoreSelection(true, vxrsNone));
  EXPECT_FALSE(f.view->DiscardSavedSelection());
  f.view->Select(5, 5, 15, 15, vxspReplace);
  f.view->SaveSelection();
  EXPECT_EQ(f.view->SavedSelectionsCount(), 1);
  f.view->Deselect();
  // The first argument says whether the entry is removed: false leaves the count at 1, so the same
  // selection can be restored once more, and true then takes it off the stack.
  EXPECT_TRUE(f.view->RestoreSelection(false, vxrsNone));
  EXPECT_EQ(f.box(), (TVXRectangle{5, 5, 14, 14}));
  EXPECT_EQ(f.view->SavedSelectionsCount(), 1);
  f.view->Deselect();
  EXPECT_TRUE(f.view->RestoreSelection(true, vxrsNone));
  EXPECT_EQ(f.box(), (TVXRectangle{5, 5, 14, 14}));
  EXPECT_EQ(f.view->SavedSelectionsCount(), 0);
  f.view->SaveSelection();
  EXPECT_TRUE(f.view->DiscardSavedSelection());
  EXPECT_FALSE(f.view->DiscardSavedSelection());
}

TEST(ViewSelectionStream, FilesRoundTrip) {
  StreamView f;
  f.view->Select(5, 5, 15, 15, vxspReplace);
  testing::TempFolder tmp;
  const std::string file = tmp.path("sel.bin");
  f.view->SaveSelectionToFile(file);
  StreamView g;
  EXPECT_TRUE(g.view->LoadSelectionFromFile(file, vxrsNone));
  EXPECT_EQ(g.box(), (TVXRectangle{5, 5, 14, 14}));
  StreamView h;
  h.view->Select(50, 50, 60, 60, vxspReplace);
  EXPECT_TRUE(h.view->MergeSelectionFromFile(file));
  EXPECT_NE(h.view->SelectionMask()->GetPixel(7, 7), 0);
  EXPECT_NE(h.view->SelectionMask()->GetPixel(55, 55), 0);
}

TEST(ViewSelectionStream, DamagedStreamsFailAndLeaveTheSelectionAlone) {
  StreamView f;
  f.view->Select(10, 10, 30, 30, vxspReplace);
  const std::string good = f.saved();
  const size_t count = 12;
  // Finds the fields after the variable-length parts from the counts in the intact stream. The
  // last 9 + 4 bytes skipped are Selected, the layer position and the outline kind, which puts bpp
  // on the mask depth.
  const size_t intensities = count + 4 + size_t(readInt32(good, count)) * 8 + 16;
  const size_t bpp = intensities + 4 + size_t(readInt32(good, intensities)) * 4 + 9 + 4;
  // Each case overwrites one 32-bit integer and leaves the rest intact. The point count of 1 << 27
  // would need 1 GiB of points, and 5000 goes into the first point's x, far beyond the width of
  // 120.
  const testing::Int32Patch cases[] = {
      {"negative mask width", 4, -5},
      {"mask beyond the pixel limit", 4, 0x7FFFFFFF},
      {"mask rows beyond the stream", 8, 100000},
      {"point count beyond the stream", count, 1 << 27},
      {"outline point outside the mask", count + 4, 5000},
      {"mask depth 4", bpp, 4},
  };
  StreamView g;
  // Differs from the stored selection, so a load that changed the view before finding the damage
  // would show up in the box.
  g.view->Select(50, 50, 60, 60, vxspReplace);
  for (const testing::Int32Patch& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = testing::patched(good, c);
    EXPECT_TRUE(testing::raisesContaining<EVXException>([&] { (void)g.load(bad); }, "Invalid selection"));
    EXPECT_EQ(g.box(), (TVXRectangle{50, 50, 59, 59}));
    EXPECT_TRUE(g.view->Selected());
  }
  // Every cut of the stream fails with a read error, and the selection stays.
  testing::forEachPrefix(good, [&](const std::string& prefix) {
    // Only some exception is required here, not the message of the patched cases, because a cut
    // can end the data in the middle of any field.
    EXPECT_ANY_THROW((void)g.load(prefix));
    EXPECT_EQ(g.box(), (TVXRectangle{50, 50, 59, 59}));
  }, 7);
}

}  // namespace
}  // namespace varnexa
