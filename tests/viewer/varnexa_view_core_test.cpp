// The view's components and messages, its first window, navigation over
// layers, the event rule, and layers drawn through a mask.

#include <gtest/gtest.h>

#include <vector>

#include "io/io_viewer.h"
#include "layers/image_layer.h"
#include "platform/gui/cursors.h"
#include "platform/widgets/timers.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/view_cursors.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

TEST(ViewCore, ComponentsComeOnFirstUseWithTheViewsHandlers) {
  ViewOnForm f(40, 40);
  EXPECT_FALSE(f.view->IOCreated());
  EXPECT_FALSE(f.view->ProcCreated());
  std::vector<int32_t> progress;
  int finished = 0;
  f.view->SetOnProgress([&](TObject*, int32_t per) { progress.push_back(per); });
  f.view->SetOnFinishWork([&](TObject*) { ++finished; });
  TVarnexaIO* io = f.view->IO();
  ASSERT_TRUE(f.view->IOCreated());
  EXPECT_EQ(io, f.view->IO());
  EXPECT_EQ(io->AttachedVarnexa(), static_cast<IVXIOViewer*>(f.view));
  EXPECT_EQ(io->Owner(), f.view);
  ASSERT_TRUE(io->OnProgress);
  io->OnProgress(io, 7);
  TVarnexaProc* proc = f.view->Proc();
  EXPECT_EQ(proc->AttachedVarnexa(), static_cast<IVXProcViewer*>(f.view));
  ASSERT_TRUE(proc->OnFinishWork);
  proc->OnFinishWork(proc);
  // A handler set later reaches the components at once.
  f.view->SetOnProgress([&](TObject*, int32_t per) { progress.push_back(per + 1000); });
  io->OnProgress(io, 1);
  EXPECT_EQ(progress, (std::vector<int32_t>{7, 1001}));
  EXPECT_EQ(finished, 1);

  // The front end's messages run the stored handlers on the window's thread.
  f.view->PostIOMessage(kIOMsgProgress, 42);
  f.view->PostIOMessage(kIOMsgFinishWork, 0);
  TObject* loadedBy = nullptr;
  f.view->OnImageLoaded = [&](TObject* Sender) { loadedBy = Sender; };
  f.view->PostIOMessage(kIOMsgImageLoaded, 0);
  testing::processEventsUntil([&] { return loadedBy != nullptr; });
  EXPECT_EQ(progress.back(), 1042);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(loadedBy, io);
}

class DesignProbeView : public TVarnexaView {
public:
  using TVarnexaView::TVarnexaView;
  void RefreshDesignTimeView() override { ++refreshes; }
  int refreshes = 0;
};

TEST(ViewCore, FirstWindowRefreshesTheDesignViewOnce) {
  Application()->Initialize();
  TForm form(nullptr);
  auto* view = new DesignProbeView(&form);
  view->SetParent(&form);
  view->HandleNeeded();
  EXPECT_EQ(view->refreshes, 1);
  view->DestroyHandle();
  view->HandleNeeded();
  EXPECT_EQ(view->refreshes, 1);
}

TEST(ViewCore, MouseEnterAndLeaveReachTheEvents) {
  ViewOnForm f(30, 30);
  int entered = 0, left = 0;
  f.view->OnMouseEnter = [&](TObject*) { ++entered; };
  f.view->OnMouseLeave = [&](TObject*) { ++left; };
  SendMessage(f.view->Handle(), CM_MOUSEENTER, 0, 0);
  SendMessage(f.view->Handle(), CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
}

TEST(ViewCore, ConstructionLoadsTheCursorsAndTakesTheCross) {
  ViewOnForm f(10, 10);
  for (TCursor id = kVXFirstViewerCursor; id <= kVXLastViewerCursor; ++id) EXPECT_TRUE(CursorRegistered(id)) << id;
  EXPECT_EQ(f.view->Cursor(), kVXViewerCrossCursor);
  EXPECT_TRUE(f.view->AutoCursors());
  TVarnexaView alone(nullptr);
  EXPECT_FALSE(alone.AutoCursors());
}

TEST(ViewCore, SeekAndCanSeekOverLayers) {
  ViewOnForm f(40, 40);
  f.setPattern(20, 20);
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 5, 5));
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 6, 6));
  ASSERT_EQ(f.view->LayersCurrent(), 0);
  EXPECT_FALSE(f.view->CanSeek(vxioSeekPrior, true));
  EXPECT_TRUE(f.view->CanSeek(vxioSeekNext, true));
  f.view->Seek(vxioSeekNext, true);
  f.view->Seek(vxioSeekLast, true);
  EXPECT_EQ(f.view->LayersCurrent(), 2);
  EXPECT_EQ(f.view->GetVXBitmap()->Width(), 6);
  EXPECT_FALSE(f.view->CanSeek(vxioSeekNext, true));
  f.view->Seek(vxioSeekFirst, true);
  EXPECT_EQ(f.view->LayersCurrent(), 1);
  // Without layers to walk, the front end's images decide.
  EXPECT_FALSE(f.view->CanSeek(vxioSeekNext, false));
}

// The working image follows the current layer through removals and moves.
TEST(ViewCore, WorkingImageFollowsTheCurrentLayer) {
  ViewOnForm f(40, 40);
  f.setPattern(20, 20);
  for (int32_t size : {3, 4, 5}) f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, size, size));
  f.view->SetLayersCurrent(3);
  EXPECT_EQ(f.view->GetVXBitmap()->Width(), 5);
  f.view->LayersRemove(1);  // below the current one
  EXPECT_EQ(f.view->LayersCurrent(), 2);
  EXPECT_EQ(f.view->GetVXBitmap(), f.view->Layer(2)->GetBitmap());
  f.view->LayersRemove(2);  // the current one itself
  EXPECT_EQ(f.view->LayersCurrent(), 1);
  EXPECT_EQ(f.view->GetVXBitmap()->Width(), 4);
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 7, 7));
  f.view->LayersArrange(1, 2);
  EXPECT_EQ(f.view->LayersCurrent(), 2);
  EXPECT_EQ(f.view->GetVXBitmap()->Width(), 4);
  f.view->LayersClear();
  EXPECT_EQ(f.view->LayersCount(), 1);
  EXPECT_EQ(f.view->GetVXBitmap()->Width(), 20);
}

// While the view moves the delayed zoom filter is off and layers draw fast;
// DelayZoomTime ticks of the outline timer later both come back.
TEST(ViewCore, DelayedFilterReturnsWhenTheViewStaysStill) {
  ViewOnForm f(60, 60);
  f.setPattern(30, 30);
  f.view->SetZoomFilter(rfFastLinear);
  f.view->SetDelayZoomFilter(true);
  ASSERT_NE(f.view->AnimPolyTimer(), nullptr);
  EXPECT_EQ(f.view->AnimPolyTimer()->Interval(), 210u);
  f.view->SetZoom(150);
  EXPECT_EQ(f.view->ActualZoomFilter(), rfNone);
  EXPECT_TRUE(f.view->LayersFastDrawingActive());
  for (int tick = 0; tick < f.view->DelayZoomTime() - 1; ++tick) f.view->AnimPolyTimer()->OnTimer(nullptr);
  EXPECT_EQ(f.view->ActualZoomFilter(), rfNone);
  f.view->AnimPolyTimer()->OnTimer(nullptr);
  EXPECT_EQ(f.view->ActualZoomFilter(), rfFastLinear);
  EXPECT_FALSE(f.view->LayersFastDrawingActive());
  // Without a positive delay the filter is never dropped (nothing would
  // bring it back).
  f.view->SetDelayZoomTime(0);
  f.view->SetZoom(120);
  EXPECT_EQ(f.view->ActualZoomFilter(), rfFastLinear);
  EXPECT_FALSE(f.view->LayersFastDrawingActive());
  // A measuring tool keeps layers in full quality whatever the mode.
  f.view->SetLayersFastDrawing(vxfFast);
  EXPECT_TRUE(f.view->LayersFastDrawingActive());
  f.view->SetMouseInteract(TVXMouseInteractGeneral{miMeasureLength});
  EXPECT_FALSE(f.view->LayersFastDrawingActive());
}

// Handlers see the application's SelectionBase, whatever the mouse handling
// works in meanwhile.
TEST(ViewCore, EventsSeeTheApplicationsSelectionBase) {
  ViewOnForm f(40, 40);
  f.view->SetSelectionBase(vxsbBitmap);
  std::vector<TVXSelectionBase> seen;
  f.view->OnZoomIn = [&](TObject*, double&) { seen.push_back(f.view->SelectionBase()); };
  f.view->OnMouseInSel = [&](TObject*) { seen.push_back(f.view->SelectionBase()); };
  f.view->OnMouseInResizingGrip = [&](TObject*, TVXGrip) { seen.push_back(f.view->SelectionBase()); };
  double z = 150;
  f.view->DoZoomIn(z);
  f.view->DoMouseInSel();
  f.view->DoMouseInResizingGrip(vxTopLeft);
  EXPECT_EQ(seen, (std::vector<TVXSelectionBase>{vxsbBitmap, vxsbBitmap, vxsbBitmap}));
  EXPECT_EQ(f.view->SelectionBase(), vxsbBitmap);
  // A handler that raises leaves the value in place.
  f.view->OnZoomOut = [](TObject*, double&) { throw EVXException("no"); };
  EXPECT_THROW(f.view->DoZoomOut(z), EVXException);
  EXPECT_EQ(f.view->SelectionBase(), vxsbBitmap);
}

// A layer with a mask layer right above shows only where the mask is set.
TEST(ViewCore, LayerDrawnThroughTheMaskAbove) {
  ViewOnForm f(60, 40);
  f.view->SetScrollBars(ssNone);
  f.view->SetImageHorizAlignment(vxhLeft);
  f.view->SetImageVertAlignment(vxvTop);
  f.show();
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(40, 20, vx24RGB));
  bmp->Fill(TRGBA{0, 0, 0, 255});
  f.view->Update();
  auto layer = std::make_unique<TVXImageLayer>(f.view, 20, 10);
  layer->GetBitmap()->Fill(TRGBA{255, 0, 0, 255});
  layer->SetPosX(10);
  layer->SetPosY(5);
  f.view->LayersAdd(std::move(layer));
  auto maskBitmap = std::make_unique<TVXBitmap>();
  ASSERT_TRUE(maskBitmap->Allocate(20, 10, vx8g));
  for (int32_t y = 0; y < 10; ++y) {
    auto* row = static_cast<uint8_t*>(maskBitmap->GetScanLine(y));
    for (int32_t x = 0; x < 20; ++x) row[x] = x < 10 ? 255 : 0;
  }
  auto mask = std::make_unique<TVXImageLayer>(f.view, maskBitmap.release(), true);
  mask->SetPosX(10);
  mask->SetPosY(5);
  mask->SetIsMask(true);
  mask->SetVisible(false);
  f.view->LayersAdd(std::move(mask));
  f.repaintNow();
  auto at = [&](int32_t x, int32_t y) { return f.view->BackBuffer()->GetPixels_vx24RGB(x, y); };
  EXPECT_GE(at(12, 7).b, 254);  // under the set half (the blend of alpha 255 may round down)
  EXPECT_EQ(at(12, 7).r, 0);
  EXPECT_EQ(at(25, 7), (TRGB{0, 0, 0}));    // under the clear half
  EXPECT_EQ(at(12, 3), (TRGB{0, 0, 0}));    // outside the layer
  // The layer's own alpha is back after the paint.
  TVXBitmap* own = f.view->Layer(1)->GetBitmap();
  ASSERT_TRUE(own->HasAlphaChannel());
  EXPECT_EQ(own->GetAlpha(15, 5), 255);
}

}  // namespace
}  // namespace varnexa
