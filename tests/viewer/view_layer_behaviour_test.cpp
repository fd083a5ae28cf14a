// Small behaviours of the layered view: the navigator across merges, the
// repaint a user's choice of layer waits for, and what Modified reads.

#include <gtest/gtest.h>

#include "tests/support/event_loop.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// A merge replaces the image the navigator shows: afterwards the navigator
// is linked again, shows the new background and keeps its options.
TEST_F(ViewLayers, NavigatorFollowsMerges) {
  struct Merge {
    const char* name;
    void (*run)(TVarnexaView*);
  };
  const Merge merges[] = {
      {"two", [](TVarnexaView* v) { v->LayersMerge(0, 1, true); }},
      {"all", [](TVarnexaView* v) { v->LayersMergeAll(true); }},
      {"list", [](TVarnexaView* v) { v->LayersMerge(TVXArrayOfInteger{0, 2}); }},
  };
  for (const Merge& m : merges) {
    SCOPED_TRACE(m.name);
    SetUp();
    threeLayers();
    ViewOnForm navigator(60, 45);
    view->SetNavigator(navigator.view, TVXNavigatorOptions{vxnoMouseWheelZoom});
    m.run(view);
    EXPECT_EQ(view->Navigator(), navigator.view);
    EXPECT_TRUE(navigator.view->IsNavigator());
    EXPECT_EQ(navigator.view->GetVXBitmap(), view->GetLayer(0)->GetBitmap());
    EXPECT_TRUE(navigator.view->OnMouseWheel);
    view->SetNavigator(nullptr, TVXNavigatorOptions());
  }
}

// With delayed fast drawing a layer the user picks is drawn fast until the
// view has stayed still for DelayZoomTime ticks, then repainted; a layer
// the program picks is repainted at once.
TEST_F(ViewLayers, UserPickedLayerRepaintsAfterTheDelay) {
  threeLayers();
  f->show();
  view->SetLayersFastDrawing(vxfDelayed);
  view->SetDelayZoomTime(1);
  view->SetLayersCurrentEx(2, false, false, true);
  EXPECT_FALSE(view->LayersFastDrawingActive());
  view->SetLayersCurrentEx(3, true, false, true);
  EXPECT_TRUE(view->LayersFastDrawingActive());
  processEventsUntil([&] { return !view->LayersFastDrawingActive(); });
  EXPECT_FALSE(view->LayersFastDrawingActive());
}

// Modified is the view's flag or the working image's; clearing it clears
// both.
TEST_F(ViewLayers, ModifiedReadsTheWorkingImage) {
  view->SetModified(false);
  EXPECT_FALSE(view->Modified());
  view->OwnBitmap()->SetModified(true);
  EXPECT_TRUE(view->Modified());
  view->SetModified(false);
  EXPECT_FALSE(view->Modified());
  EXPECT_FALSE(view->OwnBitmap()->Modified());
  view->SetModified(true);
  EXPECT_TRUE(view->Modified());
  EXPECT_FALSE(view->OwnBitmap()->Modified());
}

}  // namespace
}  // namespace varnexa::testing
