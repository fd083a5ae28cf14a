// The operation protocol of the processing component: order of events,
// refusal by the format check, selection rectangles, attachment.

#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/image_control.h"
#include "procfront/bilevel.h"
#include "procfront/proc_component.h"
#include "fake_viewer.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

class ProcComponentTest : public ProcTest {};

// Runs the ordered dither to one bit through the short protocol, as the
// component's whole-image conversions do.
void runOrdered(TVarnexaProc& Proc, TVXBitmap& Image) {
  // The format check has to come first: a refusal returns here, before an undo step is stored or
  // the end of work is reported.
  if (!Proc.PrepareBitmap(TVXPixelFormatSet{vx24RGB}, true)) return;
  if (Proc.AutoUndo()) Proc.SaveUndo("Ordered", vxuImage, true, 32);
  TProgressRec progress = Proc.MakeProgress();
  // The conversion works on Image directly, so callers must pass the bitmap that Proc is attached
  // to; otherwise the undo step and the update would concern another image.
  VXConvertToBWOrdered(&Image, progress);
  Proc.Update();
  Proc.DoFinishWork();
}

// Keeps the component's events as strings in order of arrival, so that one vector comparison
// checks both which events came and their sequence.
struct EventLog {
  std::vector<std::string> events;
  // The handlers capture this log by pointer, so it must stay in place for as long as the
  // component can raise events.
  void attach(TVarnexaProc& Proc) {
    // The source is written as its number: vxuImage appears as "undo1".
    Proc.OnSaveUndo = [this](TObject*, TVXUndoSource s) { events.push_back("undo" + std::to_string(s)); };
    Proc.OnProgress = [this](TObject*, int32_t per) {
      // Intermediate percentages are dropped, so the expected lists don't depend on how finely an
      // operation reports its progress.
      if (per == 100) events.push_back("progress100");
    };
    Proc.OnFinishWork = [this](TObject*) { events.push_back("finish"); };
  }
};

TEST_F(ProcComponentTest, ProtocolOrderOnWholeImageOperation) {
  auto image = uniformRGB(8, 4, rgb(200, 10, 10));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  // CreateFromBitmap leaves AutoUndo off, while the plain constructor turns it on (see
  // DefaultsAndOwnership). Without switching it on here, runOrdered would skip SaveUndo and
  // "undo1" would be absent.
  EXPECT_FALSE(proc->AutoUndo());
  proc->SetAutoUndo(true);
  proc->SetUndoLocation(vxMemory);
  EventLog log;
  log.attach(*proc);
  runOrdered(*proc, *image);
  EXPECT_EQ(image->PixelFormat(), vx1g);
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo1", "progress100", "finish"}));
  TVXUndoSource source;
  int32_t op = 0;
  std::string caption;
  int32_t index = 0;
  // Index 0 is the only step stored; its caption and operation number are the ones runOrdered
  // handed to SaveUndo.
  proc->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(source, vxuImage);
  EXPECT_EQ(op, 32);
  EXPECT_EQ(caption, "Ordered");
}

TEST_F(ProcComponentTest, RegionOperationRunsThroughTheProtocol) {
  auto image = uniformRGB(6, 5, rgb(1, 2, 3));
  auto proc = undoingProc(*image);
  EventLog log;
  log.attach(*proc);
  proc->SetSelected(true);
  // Reaches past the 6 by 5 image on two sides: left -3 becomes 0 and bottom 100 becomes 5, while
  // top 1 and right 4 stay. That leaves columns 0 to 3 and rows 1 to 4 to paint.
  proc->SetSelectedRect(TRect{-3, 1, 4, 100});
  int32_t x1, y1, x2, y2;
  TVXBitmap* work = nullptr;
  TVXMask* mask = nullptr;
  ASSERT_TRUE(proc->BeginImageProcessing(TVXPixelFormatSet{vx24RGB}, x1, y1, x2, y2, "Paint", work, mask, 47, true));
  // Clipped to the image, exclusive corners.
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{0, 1, 4, 5}));
  // The image already has an accepted format, so the work bitmap is the image itself and the loop
  // below paints straight into it.
  EXPECT_EQ(work, image.get());
  EXPECT_EQ(mask, nullptr);
  for (int32_t y = y1; y < y2; ++y)
    for (int32_t x = x1; x < x2; ++x) work->SetPixels_vx24RGB(x, y, rgb(9, 9, 9));
  proc->EndImageProcessing(work, mask);
  // Ending the processing doesn't replace this call, which the protocol makes last; the log must
  // show "finish" after "progress100".
  proc->DoFinishWork();
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo1", "progress100", "finish"}));
  // Three probes around the clipped rectangle: (0, 0) lies above its first row, (3, 4) is its last
  // painted pixel, and (4, 4) is the first column beyond the exclusive right edge.
  EXPECT_EQ(image->GetPixels_vx24RGB(0, 0), rgb(1, 2, 3));
  EXPECT_EQ(image->GetPixels_vx24RGB(3, 4), rgb(9, 9, 9));
  EXPECT_EQ(image->GetPixels_vx24RGB(4, 4), rgb(1, 2, 3));
  proc->Undo(false);
  EXPECT_EQ(image->GetPixels_vx24RGB(3, 4), rgb(1, 2, 3));
}

// A refused format changes nothing, so it must leave no step, no progress
// and no end of work.
TEST_F(ProcComponentTest, RefusedFormatLeavesNoUndoStep) {
  auto image = makeImage(4, 4, vx8g);
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetAutoUndo(true);
  // With conversion off, a vx8g image can't meet a set that holds only vx24RGB, so the call below
  // has to return false.
  proc->SetAutoConvertFormat(false);
  proc->SetUndoLocation(vxMemory);
  EventLog log;
  log.attach(*proc);
  int32_t x1, y1, x2, y2;
  TVXBitmap* work = nullptr;
  TVXMask* mask = nullptr;
  EXPECT_FALSE(proc->BeginImageProcessing(TVXPixelFormatSet{vx24RGB}, x1, y1, x2, y2, "Op", work, mask, 1, false));
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(image->PixelFormat(), vx8g);

  // Allowed with conversion: the step holds the image before conversion.
  proc->SetAutoConvertFormat(true);
  ASSERT_TRUE(proc->BeginImageProcessing(TVXPixelFormatSet{vx24RGB}, x1, y1, x2, y2, "Op", work, mask, 1, false));
  proc->EndImageProcessing(work, mask);
  EXPECT_EQ(image->PixelFormat(), vx24RGB);
  ASSERT_EQ(proc->UndoCount(), 1);
  // Undo must bring back the pixel format as well as the pixels, since the operation left the
  // image as vx24RGB.
  proc->Undo(false);
  EXPECT_EQ(image->PixelFormat(), vx8g);
}

TEST_F(ProcComponentTest, ImageControlIsEditedInPlaceAndLetGoWhenFreed) {
  TVarnexaProc proc(nullptr);
  auto image = std::make_unique<TImage>();
  // Borrowed from the control, so this pointer is dead once image is reset; the checks after that
  // ask only the component.
  TBitmap* picture = image->Picture()->Bitmap();
  // runOrdered accepts only vx24RGB, so the picture starts with 24 bits.
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(8, 8);
  proc.SetAttachedTImage(image.get());
  EXPECT_EQ(proc.AttachedTImage(), image.get());
  EXPECT_EQ(proc.AttachedBitmap(), picture);
  ASSERT_EQ(proc.AttachedVXBitmap()->Width(), 8);

  runOrdered(proc, *proc.AttachedVXBitmap());
  EXPECT_EQ(picture->PixelFormat(), pf1bit) << "the control's own bitmap was converted";

  proc.SetAttachedBitmap(nullptr);
  EXPECT_EQ(proc.AttachedTImage(), image.get()) << "nil is ignored while a control is attached";

  image.reset();
  EXPECT_EQ(proc.AttachedTImage(), nullptr);
  EXPECT_EQ(proc.AttachedBitmap(), nullptr);
  ASSERT_NE(proc.AttachedVXBitmap(), nullptr);
  EXPECT_EQ(proc.AttachedVXBitmap()->Width(), 0) << "a fresh empty working bitmap, not the freed pixels";
}

TEST_F(ProcComponentTest, MissingBitmapRaises) {
  auto proc = std::make_unique<TVarnexaProc>(nullptr);
  // A new component must lose its working bitmap explicitly before the bitmap counts as missing.
  proc->SetAttachedVXBitmap(nullptr);
  int32_t x1, y1, x2, y2;
  TVXBitmap* work = nullptr;
  TVXMask* mask = nullptr;
  // A missing bitmap throws, unlike a refused format, which returns false.
  EXPECT_THROW((void)proc->BeginImageProcessing(TVXPixelFormatSet{}, x1, y1, x2, y2, "", work, mask, 0, false),
               EVXException);
}

TEST_F(ProcComponentTest, DefaultsAndOwnership) {
  TComponent owner(nullptr);
  // The owner frees this component at the end of the test, so it must not be deleted here.
  auto* owned = new TVarnexaProc(&owner);
  EXPECT_TRUE(owned->AutoUndo());
  EXPECT_EQ(owned->UndoLimit(), 1);
  EXPECT_EQ(owned->UndoLocation(), vxFile);
  EXPECT_EQ(owned->MViewIndex(), -1);
  EXPECT_TRUE(owned->AutoConvertFormat());
  EXPECT_TRUE(owned->PreviewsParams().Contains(prppShowResetButton));
  EXPECT_TRUE(owned->PreviewsParams().Contains(prppHardReset));
  EXPECT_FALSE(owned->PreviewsParams().Contains(prppDefaultLockPreview));
  // The version can be set without an error, but the value is ignored and the built-in one is
  // still read back.
  owned->SetVarnexaVersion("1.0");
  EXPECT_EQ(owned->VarnexaVersion(), "9.3.1");
  EXPECT_NE(owned->IPDialogParams(), nullptr);
  owned->SetBackground(0x123456);
  EXPECT_EQ(owned->Background(), 0x123456);
  EXPECT_FALSE(owned->floodFillFlag());
  EXPECT_EQ(owned->floodFillValue(), 1);
  EXPECT_EQ(owned->transitionObject(), nullptr);
  // Freed with the component (the sanitizer reports a leak otherwise).
  owned->setTransitionObject(std::make_unique<TObject>());
}

TEST_F(ProcComponentTest, UndoLimitZeroStoresNothingAndTellsNothing) {
  auto image = uniformRGB(4, 4, rgb(5, 5, 5));
  auto proc = TVarnexaProc::CreateFromBitmap(image.get());
  proc->SetUndoLimit(0);
  EventLog log;
  log.attach(*proc);
  // Calls SaveUndo directly, without the AutoUndo test that runOrdered makes first. With a limit
  // of 0, no step is kept and OnSaveUndo stays silent too.
  proc->SaveUndo(vxuImage, true);
  EXPECT_EQ(proc->UndoCount(), 0);
  EXPECT_TRUE(log.events.empty());
}

// A viewer and the component share an owner, which frees the viewer first:
// the component learns of it and no longer calls the viewer afterwards.
TEST_F(ProcComponentTest, ViewerOfTheSameOwnerIsLetGo) {
  // Declared outside the block so that it outlives the owner and its counters can still be read
  // afterwards.
  FakeViewer viewer(uniformRGB(4, 4, rgb(1, 2, 3)));
  {
    TComponent owner(nullptr);
    auto* proc = new TVarnexaProc(&owner);
    // Stands for the viewer in the owner's list. It must be created after proc, because the order
    // of destruction under test depends on it.
    viewer.OwnedComponent = new TComponent(&owner);
    proc->SetAttachedVarnexa(&viewer);
    // The viewer, created last, goes first.
    owner.DestroyComponents();
  }
  // Zero shows that the component, freed second, did not try to unregister from a viewer it had
  // already let go.
  EXPECT_EQ(viewer.Unregistered, 0);
  // A real viewer took its callbacks with it.
  viewer.Listeners.clear();
}

}  // namespace
}  // namespace varnexa::testing
