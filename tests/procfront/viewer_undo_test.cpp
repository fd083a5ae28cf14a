// The processing component attached to a viewer: the protocol through the
// viewer's selection and refresh calls, and undo of selection, layer and
// vector-object steps through the viewer interface.

#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "procfront/proc_component.h"
#include "fake_viewer.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// The viewers are locals of the test bodies, so they are usually gone before TearDown runs, and
// proc then outlives the viewer it was attached to. The component must cope with that by itself;
// the last test checks it directly.
class ViewerUndoTest : public ProcTest {
protected:
  // Builds a new component each time, so no undo steps carry over from an earlier attach. Tests
  // that need a certain layer list or log set up the viewer first or change it directly
  // afterwards.
  void attach(FakeViewer& View) {
    proc = std::make_unique<TVarnexaProc>(nullptr);
    proc->SetAttachedVarnexa(&View);
    proc->SetUndoLimit(10);
    proc->SetUndoLocation(vxMemory);
  }
  void TearDown() override {
    proc.reset();
    ProcTest::TearDown();
  }
  std::unique_ptr<TVarnexaProc> proc;
};

// Flattens the size, the selection box and then the pixels row by row into one list. A single
// comparison thus catches a wrong box as well as a wrong alpha.
std::vector<int32_t> maskValues(TVXMask& M) {
  std::vector<int32_t> v{M.Width(), M.Height(), M.X1(), M.Y1(), M.X2(), M.Y2()};
  for (int32_t y = 0; y < M.Height(); ++y)
    for (int32_t x = 0; x < M.Width(); ++x) v.push_back(M.GetPixel(x, y));
  return v;
}

// Partial alphas, so a selection reduced to on/off would show.
void paintSelection(TVXMask& M, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Seed) {
  M.Fill(0);
  M.SyncRect();
  // Both corners are inclusive. The remainder lies in 0..254, so the alpha lies in 1..255 and a
  // painted pixel never drops out of the selection. With seed 5, pixel (1,1) gets 1 + (37 + 11 +
  // 5) % 255 = 54.
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) M.SetPixel(x, y, 1 + (x * 37 + y * 11 + Seed) % 255);
}

TEST_F(ViewerUndoTest, SelectionStepsRestoreTheSelectionExactly) {
  FakeViewer view(uniformRGB(7, 5, rgb(1, 2, 3)));
  attach(view);
  paintSelection(*view.Mask, 1, 1, 3, 2, 5);
  const auto first = maskValues(*view.Mask);
  // The step has to be saved before the mask is repainted, because it records the selection as it
  // stands at the call. The second selection shares no pixel with the first, so leftovers of
  // either would show in the comparison.
  proc->SaveUndo("select", vxuSelection, true, 0);
  paintSelection(*view.Mask, 4, 0, 6, 4, 90);
  const auto second = maskValues(*view.Mask);
  ASSERT_NE(first, second);

  // The mask as it is now must be put on the redo side before the old one is written back;
  // otherwise Redo below could not bring the second selection back.
  proc->Undo(true);
  EXPECT_EQ(maskValues(*view.Mask), first);
  EXPECT_EQ(proc->UndoCount(), 0);
  ASSERT_EQ(proc->RedoCount(), 1);
  EXPECT_EQ(proc->GetRedoCaptions(0), "select");
  proc->Redo(true);
  EXPECT_EQ(maskValues(*view.Mask), second);
  EXPECT_EQ(proc->UndoCount(), 1);
  EXPECT_EQ(proc->RedoCount(), 0);
  // Undo and redo each report one change to the viewer, both with source 2.
  EXPECT_EQ(view.ChangeSources, (std::vector<int32_t>{2, 2}));
  // The image itself was never touched.
  EXPECT_EQ(view.image().GetPixels_vx24RGB(4, 4), rgb(1, 2, 3));
}

TEST_F(ViewerUndoTest, RegionOperationThroughTheViewerChangesOnlyMaskedPixels) {
  FakeViewer view(uniformRGB(6, 6, rgb(10, 10, 10)));
  std::vector<std::string> events;
  view.Log = &events;
  attach(view);
  proc->SetAutoUndo(true);
  // The three callbacks and the viewer's own log write to one list, so the order between component
  // and viewer can be checked. Progress is recorded only at 100, which keeps the number of steps
  // in between out of the expectation.
  proc->OnSaveUndo = [&](TObject*, TVXUndoSource s) { events.push_back("undo" + std::to_string(s)); };
  proc->OnProgress = [&](TObject*, int32_t per) {
    if (per == 100) events.push_back("progress100");
  };
  proc->OnFinishWork = [&](TObject*) { events.push_back("finish"); };
  // An L of three pixels inside the box (2,1)-(3,2): (3,1) stays outside.
  view.Mask->SetPixel(2, 1, 255);
  view.Mask->SetPixel(2, 2, 255);
  view.Mask->SetPixel(3, 2, 255);
  EXPECT_TRUE(proc->Selected());
  // Right and bottom are one past the last selected pixel: columns 2..3 and rows 1..2 give right 4
  // and bottom 3.
  EXPECT_EQ(proc->SelectedRect(), (TRect{2, 1, 4, 3}));

  int32_t x1, y1, x2, y2;
  TVXBitmap* work = nullptr;
  TVXMask* mask = nullptr;
  // The caller gets a separate work bitmap holding just the selected box, and the returned range
  // counts from that bitmap's corner. The box is 2 by 2, hence 0,0 to 2,2 with the upper bounds
  // exclusive.
  ASSERT_TRUE(proc->BeginImageProcessing(TVXPixelFormatSet{vx24RGB}, x1, y1, x2, y2, "Fill", work, mask, 47, true));
  ASSERT_NE(work, &view.image());
  EXPECT_EQ(mask, view.Mask.get());
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{0, 0, 2, 2}));
  // All four pixels of the box are painted, including work pixel (1,0), which is image pixel (3,1)
  // outside the L. Keeping that one unchanged is left to EndImageProcessing, which applies the
  // mask.
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) work->SetPixels_vx24RGB(x, y, rgb(200, 0, 0));
  proc->EndImageProcessing(work, mask);
  proc->DoFinishWork();
  // The undo step has to come first: saved after the edit, it would hold the new pixels. Nothing
  // here calls SaveUndo, so the step comes from the automatic undo switched on above.
  EXPECT_EQ(events, (std::vector<std::string>{"undo1", "edited", "progress100", "finish"}));

  // An 8-bit mask blends in 1/256 steps, so a full selection may stop one
  // short of the result; outside the mask nothing may move at all.
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      // From 10 towards 200 at 255/256 gives 10 + 190 * 255 / 256 = 199.26, which is cut to 199.
      const int red = view.image().GetPixels_vx24RGB(x, y).r;
      if (view.Mask->GetPixel(x, y) != 0)
        EXPECT_GE(red, 199) << x << "," << y;
      else
        EXPECT_EQ(red, 10) << x << "," << y;
    }
  proc->Undo(false);
  EXPECT_EQ(view.image().GetPixels_vx24RGB(2, 2).r, 10);
  EXPECT_EQ(view.ChangeSources, (std::vector<int32_t>{2}));
}

TEST_F(ViewerUndoTest, ImageStepReturnsToTheLayerItWasTakenFrom) {
  FakeViewer view(uniformRGB(4, 4, rgb(1, 1, 1)));
  view.Layers.push_back(FakeLayer{200, 255, uniformRGB(4, 4, rgb(7, 7, 7))});
  view.Current = 1;
  attach(view);
  proc->SaveUndo(vxuImage, true);
  view.Layers[1].Bitmap->Fill(TRGBA{50, 50, 50, 255});
  // Another layer is made current between saving and undoing. A step that wrote to whichever layer
  // is current would turn layer 0 red value 7 and leave layer 1 at 50.
  view.Current = 0;
  proc->Undo(false);
  EXPECT_EQ(view.Layers[1].Bitmap->GetPixels_vx24RGB(0, 0).r, 7);
  EXPECT_EQ(view.Layers[0].Bitmap->GetPixels_vx24RGB(0, 0).r, 1);
}

// Two layers with opacities 10 and 20; the step is saved, the opacities and
// the current layer's pixels changed, the layer list edited, then undone.
struct LayerCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  TVXUndoSource source;
  bool addLayer;
  bool deleteFirst;
  int64_t damagedLength;  // written into the first record's header when >= 0
  // Expected after the undo, one entry for each layer still in the list, in list order.
  std::vector<int32_t> opacities;
  // Red of the current layer after the undo: 6 means its saved pixels came back, 99 means the
  // later fill was left alone.
  int redOfCurrent;
};

class LayerStepTest : public ViewerUndoTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerStepTest, LayerRecordsAreMatchedByIdentifier) {
  const LayerCase& c = GetParam();
  FakeViewer view(uniformRGB(3, 3, rgb(5, 5, 5)));
  view.Layers[0].Opacity = 10;
  view.Layers.push_back(FakeLayer{200, 20, uniformRGB(3, 3, rgb(6, 6, 6))});
  view.Current = 1;
  attach(view);
  // Has to be set before SaveUndo, since the damage is done while the record is being written.
  view.DamageNextLength = c.damagedLength;
  proc->SaveUndo(c.source, true);
  ASSERT_EQ(proc->UndoCount(), 1);
  view.Layers[0].Opacity = 11;
  view.Layers[1].Opacity = 21;
  view.Layers[1].Bitmap->Fill(TRGBA{99, 99, 99, 255});
  // Identifier 300 has no record in the step, so undo has nothing to apply to this layer and its
  // opacity stays 30.
  if (c.addLayer) view.Layers.push_back(FakeLayer{300, 30, uniformRGB(3, 3, rgb(0, 0, 0))});
  // Layer 200 moves from index 1 to index 0. Matching by position would give it the first record's
  // opacity 10; matching by identifier gives 20.
  if (c.deleteFirst) {
    view.Layers.erase(view.Layers.begin());
    view.Current = 0;
  }
  proc->Undo(true);
  std::vector<int32_t> opacities;
  for (auto& l : view.Layers) opacities.push_back(l.Opacity);
  EXPECT_EQ(opacities, c.opacities);
  EXPECT_EQ(view.image().GetPixels_vx24RGB(1, 1).r, c.redOfCurrent);
  EXPECT_EQ(proc->RedoCount(), 1);
}

// vxuLayer brings back properties only, so the fill value 99 stays; vxuFullLayer also restores the
// pixels of the layer that was current. In the damaged cases the first record already ends the
// walk, so neither opacity returns, yet the undo still counts as done and leaves a redo step.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerStepTest,
    ::testing::Values(
        LayerCase{"PropertiesOnly", vxuLayer, false, false, -1, {10, 20}, 99},
        LayerCase{"CurrentLayerPixels", vxuFullLayer, false, false, -1, {10, 20}, 6},
        LayerCase{"AddedLayerKeepsItsProperties", vxuLayer, true, false, -1, {10, 20, 30}, 99},
        LayerCase{"DeletedLayerIsSkipped", vxuFullLayer, false, true, -1, {20}, 6},
        // A record claiming more than the stream holds stops the walk there.
        LayerCase{"OverlongRecordStopsTheWalk", vxuLayer, false, false, 1 << 20, {11, 21}, 99},
        // A record of length 0 would never move forward.
        LayerCase{"EmptyRecordStopsTheWalk", vxuLayer, false, false, 0, {11, 21}, 99}),
    [](const ::testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

TEST_F(ViewerUndoTest, ObjectStepsNeedAVectorView) {
  FakeViewer view(uniformRGB(3, 3, rgb(5, 5, 5)));
  attach(view);
  int told = 0;
  proc->OnSaveUndo = [&](TObject*, TVXUndoSource) { ++told; };
  view.Objects = {1, 2, 3};
  // Without a vector view no step is stored, but OnSaveUndo still fires, so a handler cannot take
  // the event as proof that a step exists.
  proc->SaveUndo(vxuObject, true);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_EQ(told, 1);

  view.Vector = true;
  proc->SaveUndo(vxuObject, true);
  view.Objects = {4};
  proc->Undo(true);
  EXPECT_EQ(view.Objects, (std::vector<int32_t>{1, 2, 3}));
  proc->Redo(true);
  EXPECT_EQ(view.Objects, (std::vector<int32_t>{4}));
}

TEST_F(ViewerUndoTest, ObjectsAndLayersStepReplacesTheWholeSet) {
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector);
    FakeViewer view(uniformRGB(3, 3, rgb(5, 5, 5)));
    view.Vector = vector;
    view.Objects = {7};
    attach(view);
    proc->SaveUndo(vxuObjectsAndLayers, true);
    view.Objects = {8, 9};
    view.Layers.push_back(FakeLayer{300, 30, uniformRGB(3, 3, rgb(0, 0, 0))});
    view.Layers[0].Bitmap->Fill(TRGBA{1, 1, 1, 255});
    proc->Undo(false);
    ASSERT_EQ(view.Layers.size(), 1u);
    EXPECT_EQ(view.Layers[0].UniqueID, 100);
    EXPECT_EQ(view.image().GetPixels_vx24RGB(2, 2).r, 5);
    // The layers come back in both rounds, but the objects only when the view is a vector one;
    // otherwise the later list {8, 9} stays.
    const std::vector<int32_t> objects = vector ? std::vector<int32_t>{7} : std::vector<int32_t>{8, 9};
    EXPECT_EQ(view.Objects, objects);
    // Frees the component while its viewer is still alive, the reverse of the order in the other
    // tests.
    proc.reset();
  }
}

TEST_F(ViewerUndoTest, ViewerGoingAwayDetachesTheComponent) {
  auto view = std::make_unique<FakeViewer>(uniformRGB(3, 3, rgb(5, 5, 5)));
  attach(*view);
  EXPECT_EQ(view->Listeners.size(), 1u);
  // The viewer has to tell its listeners as it dies. Afterwards the component still offers a
  // bitmap, and Selected must answer without reaching for the mask that went with the viewer.
  view.reset();
  EXPECT_EQ(proc->AttachedVarnexa(), nullptr);
  EXPECT_NE(proc->AttachedVXBitmap(), nullptr);
  EXPECT_FALSE(proc->Selected());
}

}  // namespace
}  // namespace varnexa::testing
