// Acting on several layers: select all / by rectangle / one by one, the
// selection count, groups, alignment, and the mouse and keys that reach
// them (Ctrl+A, Ctrl+Tab, the rubber band, Ctrl-drag copying a layer).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/window.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

class ViewLayerSelect : public ViewLayers {
protected:
  void multi(bool On) {
    TVXLayerOptions o = view->LayerOptions();
    if (On)
      o.Include(loAllowMultiSelect);
    else
      o.Exclude(loAllowMultiSelect);
    view->SetLayerOptions(o);
  }
  std::vector<bool> flags() {
    std::vector<bool> f;
    for (int32_t i = 0; i < view->LayersCount(); ++i) f.push_back(view->GetLayer(i)->Selected());
    return f;
  }
  std::vector<std::pair<int32_t, TVXLayerEvent>> events;
  void recordEvents() {
    view->OnLayerNotify = [this](TObject*, int32_t l, TVXLayerEvent e) { events.emplace_back(l, e); };
  }
};

TEST_F(ViewLayerSelect, SelectAllDeselectAllAndCount) {
  threeLayers();
  view->GetLayer(2)->SetLocked(true);
  // Without multi-selection nothing changes and nothing fires.
  multi(false);
  recordEvents();
  int fired = 0;
  view->OnLayerSelectionChange = [&](TObject*, TVXLayer*) { ++fired; };
  view->LayersSelectAll(true);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(fired, 0);
  view->SetLayersCurrent(0);
  EXPECT_EQ(view->LayersSelCount(false), 0);
  EXPECT_EQ(view->LayersSelCount(true), 1);
  view->SetLayersCurrent(2);
  EXPECT_EQ(view->LayersSelCount(false), 1);

  multi(true);
  view->SetLayersCurrentEx(0, false, true, true);
  events.clear();
  view->LayersSelectAll(false);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, TVXLayerEvent>>{{1, vxlSelected}, {3, vxlSelected}}));
  view->LayersSelectAll(true);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(view->LayersSelCount(false), 3);
  view->GetLayer(0)->SetSelected(true);
  EXPECT_EQ(view->LayersSelCount(true), 4);
  events.clear();
  view->LayersDeselectAll();
  EXPECT_EQ(flags(), (std::vector<bool>(4, false)));
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(view->LayersSelCount(true), 0);
}

TEST_F(ViewLayerSelect, SelectExStepsTogglesAndSkips) {
  threeLayers();
  multi(true);
  view->SetLayersCurrentEx(1, false, true, true);
  // Next / previous wrap round and skip hidden or unselectable layers.
  view->GetLayer(2)->SetVisible(false);
  int32_t idx = kVXLayerNext;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(idx, 3);
  EXPECT_EQ(view->LayersCurrent(), 3);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, true}));
  idx = kVXLayerNext;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(idx, 0);
  idx = kVXLayerPrevious;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(idx, 3);
  // With only the current layer eligible the search ends on it.
  view->GetLayer(0)->SetSelectable(false);
  view->GetLayer(1)->SetSelectable(false);
  idx = kVXLayerNext;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(idx, 3);
  // Adding to the selection, then toggling a selected layer off with its
  // group.
  view->GetLayer(2)->SetVisible(true);
  idx = 2;
  view->LayersSelectEx(idx, true);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, true}));
  view->GetLayer(1)->StoreGroupIndex(7);
  view->GetLayer(2)->StoreGroupIndex(7);
  view->GetLayer(1)->SetSelected(true);
  idx = 2;
  view->LayersSelectEx(idx, true);
  EXPECT_EQ(idx, -1);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, true}));
  // The shift lock adds to the selection as Shift does.
  view->SetShiftKeyLock(TVXShiftLock{vxssShift_AddLyrSel});
  idx = 2;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true}));
  idx = 99;
  view->LayersSelectEx(idx, false);
  EXPECT_EQ(idx, -1);
}

TEST_F(ViewLayerSelect, GroupsTakeTheNextFreeIndex) {
  threeLayers();
  multi(true);
  view->SetLayersCurrentEx(1, false, true, true);
  view->GetLayer(2)->SetSelected(true);
  view->LayersGroup(true);
  EXPECT_EQ(view->GetLayer(1)->GroupIndex(), 1000);
  EXPECT_EQ(view->GetLayer(2)->GroupIndex(), 1000);
  EXPECT_EQ(view->GetLayer(3)->GroupIndex(), 0);
  view->LayersGroup(false);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(view->GetLayer(i)->GroupIndex(), 1001);
  view->GetLayer(3)->StoreGroupIndex(5000);
  view->LayersGroup(true);
  EXPECT_EQ(view->GetLayer(1)->GroupIndex(), 5001);
  view->LayersUngroup(true);
  EXPECT_EQ(view->GetLayer(1)->GroupIndex(), 0);
  EXPECT_EQ(view->GetLayer(0)->GroupIndex(), 1001);
  // Undone as one step when code changes are recorded.
  enableUndo();
  const int32_t before = view->GetLayer(3)->GroupIndex();
  view->LayersUngroup(false);
  EXPECT_EQ(view->GetLayer(3)->GroupIndex(), 0);
  EXPECT_EQ(view->Proc()->UndoCount(), 1);
  view->Proc()->Undo(true);
  EXPECT_EQ(view->GetLayer(3)->GroupIndex(), before);
}

TEST_F(ViewLayerSelect, AlignAndMatchSizes) {
  // Layers: 1 at (5,5) 10x10, 2 at (15,2) 12x8, 3 at (20,20) 6x6; the
  // background is 40 x 30.
  struct Case {
    TVXAlignLayers how;
    bool selectTwoAndThree;  // else every layer (-1)
    std::vector<std::pair<int32_t, int32_t>> pos;
    std::vector<std::pair<int32_t, int32_t>> size;
  };
  const std::vector<Case> cases = {
      {ilaAlignToLeft, false, {{0, 5}, {0, 2}, {0, 20}}, {}},
      {ilaAlignToRight, false, {{30, 5}, {28, 2}, {34, 20}}, {}},
      {ilaAlignToBottom, true, {{5, 5}, {15, 22}, {20, 24}}, {}},
      {ilaAlignToHorizontalCenter, true, {{5, 5}, {15, 11}, {20, 12}}, {}},
      {ilaAlignLeftEdges, false, {{5, 5}, {5, 2}, {5, 20}}, {}},
      {ilaAlignBottomEdges, false, {{5, 16}, {15, 18}, {20, 20}}, {}},
      // The first target's centre, not the average.
      {ilaAlignHorizontalCenters, true, {{5, 5}, {15, 2}, {20, 3}}, {}},
      {ilaAlignVerticalCenters, false, {{5, 5}, {4, 2}, {7, 20}}, {}},
      {ilaMatchWidth, false, {{5, 5}, {15, 2}, {20, 20}}, {{12, 10}, {12, 8}, {12, 6}}},
      {ilaMatchHeight, true, {{5, 5}, {15, 2}, {20, 20}}, {{10, 10}, {12, 8}, {6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.how));
    SetUp();
    threeLayers();
    multi(true);
    int32_t index = -1;
    if (c.selectTwoAndThree) {
      view->SetLayersCurrentEx(2, false, true, true);
      view->GetLayer(3)->SetSelected(true);
      index = -2;
    }
    view->LayersAlign(c.how, index);
    EXPECT_EQ(view->GetLayer(0)->PosX(), 0);
    EXPECT_EQ(view->GetLayer(0)->PosY(), 0);
    for (int32_t i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(view->GetLayer(i)->PosX(), c.pos[size_t(i - 1)].first);
      EXPECT_EQ(view->GetLayer(i)->PosY(), c.pos[size_t(i - 1)].second);
      if (!c.size.empty()) {
        EXPECT_EQ(view->GetLayer(i)->Width(), c.size[size_t(i - 1)].first);
        EXPECT_EQ(view->GetLayer(i)->Height(), c.size[size_t(i - 1)].second);
      }
    }
  }
  // One selected layer: relative alignment does nothing, alignment to the
  // background moves it; one layer by index likewise.
  SetUp();
  threeLayers();
  multi(true);
  view->SetLayersCurrentEx(2, false, true, true);
  view->LayersAlign(ilaAlignLeftEdges, -2);
  EXPECT_EQ(view->GetLayer(2)->PosX(), 15);
  view->LayersAlign(ilaAlignToLeft, -2);
  EXPECT_EQ(view->GetLayer(2)->PosX(), 0);
  view->LayersAlign(ilaAlignToTop, 3);
  EXPECT_EQ(view->GetLayer(3)->PosY(), 0);
  EXPECT_EQ(view->GetLayer(1)->PosY(), 5);
  // Without a real background, "to the top" lines the layers up with one
  // another.
  view->GetLayer(0)->GetBitmap()->Allocate(1, 1, vx24RGB);
  view->LayersAlign(ilaAlignToTop, -1);
  EXPECT_EQ(view->GetLayer(1)->PosY(), 0);
  EXPECT_EQ(view->GetLayer(2)->PosY(), 0);
}

TEST_F(ViewLayerSelect, UndoEventsReachTheProcessingComponent) {
  int saves = 0;
  view->SetOnSaveUndo([&](TObject*, TVXUndoSource) { ++saves; });
  EXPECT_TRUE(bool(view->GetOnSaveUndo()));
  enableUndo();
  threeLayers();
  view->LayersGroup(false);
  EXPECT_EQ(saves, 1);
  int undos = 0;
  view->SetOnUndoRedo([&](TObject*, bool, TVXUndoSource, TObject*, int32_t, bool&) { ++undos; });
  EXPECT_TRUE(bool(view->Proc()->OnUndoRedo));
}

// A handler that frees the view ends each operation there: a layer
// notification, or the selection-change event that setting a layer's flag
// fires at once.
TEST_F(ViewLayerSelect, HandlersThatFreeTheViewEndTheOperation) {
  struct Operation {
    const char* name;
    std::function<void(TVarnexaView*)> run;
    bool firesSelectionChangeFirst;
  };
  const std::vector<Operation> operations = {
      {"select all", [](TVarnexaView* v) { v->LayersSelectAll(true); }, true},
      {"deselect all", [](TVarnexaView* v) { v->LayersDeselectAll(); }, true},
      {"select next",
       [](TVarnexaView* v) {
         int32_t idx = kVXLayerNext;
         v->LayersSelectEx(idx, false);
       },
       false},
      {"toggle off",
       [](TVarnexaView* v) {
         int32_t idx = 2;
         v->LayersSelectEx(idx, true);
       },
       true},
      {"range", [](TVarnexaView* v) { v->LayersSelectRange(TRect{0, 0, 1000, 1000}); }, true},
  };
  for (const bool bySelectionChange : {false, true}) {
    for (const Operation& op : operations) {
      if (bySelectionChange && !op.firesSelectionChangeFirst) continue;
      SCOPED_TRACE(std::string(op.name) + (bySelectionChange ? " (selection change)" : " (notification)"));
      SetUp();
      threeLayers();
      multi(true);
      view->SetLayersCurrentEx(2, false, true, true);
      if (std::string(op.name) == "deselect all") view->LayersSelectAll(true);
      f->show();
      view->PaintToEx(view->BackBuffer(), nullptr, true, false);
      bool fired = false;
      if (bySelectionChange)
        view->OnLayerSelectionChange = [&](TObject*, TVXLayer*) {
          fired = true;
          f.reset();
        };
      else
        view->OnLayerNotify = [&](TObject*, int32_t, TVXLayerEvent) {
          fired = true;
          f.reset();
        };
      op.run(view);
      EXPECT_TRUE(fired);
      EXPECT_EQ(f, nullptr);
    }
  }
}

// The undo step of grouping and aligning runs OnSaveUndo first: a handler
// there that frees the view ends the operation.
TEST_F(ViewLayerSelect, SaveUndoHandlerThatFreesTheViewEndsGroupingAndAligning) {
  const std::vector<std::pair<const char*, std::function<void(TVarnexaView*)>>> operations = {
      {"group", [](TVarnexaView* v) { v->LayersGroup(false); }},
      {"ungroup", [](TVarnexaView* v) { v->LayersUngroup(false); }},
      {"align", [](TVarnexaView* v) { v->LayersAlign(ilaAlignToLeft, -1); }},
      {"match", [](TVarnexaView* v) { v->LayersAlign(ilaMatchWidth, -1); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    SetUp();
    threeLayers();
    enableUndo();
    bool fired = false;
    view->SetOnSaveUndo([&](TObject*, TVXUndoSource) {
      fired = true;
      f.reset();
    });
    run(view);
    EXPECT_TRUE(fired);
    EXPECT_EQ(f, nullptr);
  }
}

// The mouse and keys: Ctrl+A, Ctrl+Tab, a rubber band over two layers, and
// a Ctrl-drag that moves a copy of the layer and leaves the original.
TEST_F(ViewLayerSelect, MouseAndKeysReachTheSelection) {
  threeLayers();
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowMultiSelect);
  o.Include(loDragSelection);
  o.Include(loKeyboardShortcuts);
  o.Include(loCtrlClickToCopy);
  o.Include(loAutoUndoChangesByUser);
  view->SetLayerOptions(o);
  view->Proc()->SetAutoUndo(true);
  view->Proc()->SetUndoLimit(8);
  view->SetZoom(200);
  view->SetMouseInteractLayers(TVXMouseInteractLayers{mlMoveLayers});
  f->show();
  view->PaintToEx(view->BackBuffer(), nullptr, true, false);
  TShiftState ctrl;
  ctrl.Include(ssCtrl);
  uint16_t key = 'A';
  view->LayersProcessKeyDown(key, ctrl, true, true, true);
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, true}));
  view->SetLayersCurrentEx(1, false, true, true);
  key = 9;
  view->LayersProcessKeyDown(key, ctrl, true, true, true);
  EXPECT_EQ(view->LayersCurrent(), 2);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, false}));
  TShiftState ctrlShift = ctrl;
  ctrlShift.Include(ssShift);
  key = 9;
  view->LayersProcessKeyDown(key, ctrlShift, true, true, true);
  EXPECT_EQ(view->LayersCurrent(), 1);

  // A band from an empty spot over layers 1 and 2 (bitmap (4,1) to (16,6)
  // at zoom 200 %), not reaching layer 3 at (20,20).
  auto scr = [&](int32_t bx, int32_t by) { return std::pair{view->XBmp2Scr(bx, false), view->YBmp2Scr(by, false)}; };
  view->GetLayer(0)->SetSelectable(false);
  const auto [x0, y0] = scr(2, 1);
  const auto [x1, y1] = scr(16, 6);
  view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, clientPointParam(x0, y0));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam((x0 + x1) / 2, (y0 + y1) / 2));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(x1, y1));
  view->Perform(WM_LBUTTONUP, 0, clientPointParam(x1, y1));
  EXPECT_EQ(flags(), (std::vector<bool>{false, true, true, false}));

  // Ctrl-drag layer 3 by 10 bitmap pixels: a copy moves, the original stays,
  // and one undo takes the copy away.
  const int32_t undoBefore = view->Proc()->UndoCount();
  const auto [cx, cy] = scr(23, 23);
  const auto [dx, dy] = scr(33, 23);
  view->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, clientPointParam(cx, cy));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, clientPointParam((cx + dx) / 2, cy));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, clientPointParam(dx, dy));
  view->Perform(WM_LBUTTONUP, MK_CONTROL, clientPointParam(dx, dy));
  ASSERT_EQ(view->LayersCount(), 5);
  EXPECT_EQ(view->GetLayer(3)->PosX(), 20);
  EXPECT_EQ(view->GetLayer(4)->PosX(), 30);
  EXPECT_EQ(view->GetLayer(4)->PosY(), 20);
  EXPECT_EQ(view->GetLayer(4)->GetBitmap()->GetPixels_vx24RGB(2, 2), view->GetLayer(3)->GetBitmap()->GetPixels_vx24RGB(2, 2));
  // The copy and its move are two steps.
  ASSERT_EQ(view->Proc()->UndoCount(), undoBefore + 2);
  view->Proc()->Undo(true);
  EXPECT_EQ(view->GetLayer(4)->PosX(), 20);
  view->Proc()->Undo(true);
  EXPECT_EQ(view->LayersCount(), 4);
  EXPECT_EQ(view->GetLayer(3)->PosX(), 20);
}

// A Ctrl-drag of the layer already selected (the usual way: click it, then
// drag a copy off it) moves the copy alone, at a zoom and scroll.
TEST_F(ViewLayerSelect, CtrlDragOfASelectedLayerLeavesTheOriginal) {
  threeLayers();
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowMultiSelect);
  o.Include(loCtrlClickToCopy);
  view->SetLayerOptions(o);
  view->SetMouseInteractLayers(TVXMouseInteractLayers{mlMoveLayers});
  view->SetZoom(250);
  view->SetViewXY(20, 10);
  f->show();
  view->PaintToEx(view->BackBuffer(), nullptr, true, false);
  auto scr = [&](int32_t bx, int32_t by) { return std::pair{view->XBmp2Scr(bx, false), view->YBmp2Scr(by, false)}; };
  const auto [cx, cy] = scr(23, 23);
  const auto [dx, dy] = scr(31, 27);
  view->Perform(WM_LBUTTONDOWN, MK_LBUTTON, clientPointParam(cx, cy));
  view->Perform(WM_LBUTTONUP, 0, clientPointParam(cx, cy));
  ASSERT_EQ(flags(), (std::vector<bool>{false, false, false, true}));
  view->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, clientPointParam(cx, cy));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, clientPointParam((cx + dx) / 2, (cy + dy) / 2));
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, clientPointParam(dx, dy));
  view->Perform(WM_LBUTTONUP, MK_CONTROL, clientPointParam(dx, dy));
  ASSERT_EQ(view->LayersCount(), 5);
  EXPECT_EQ(view->GetLayer(3)->PosX(), 20);
  EXPECT_EQ(view->GetLayer(3)->PosY(), 20);
  EXPECT_EQ(view->GetLayer(4)->PosX(), 28);
  EXPECT_EQ(view->GetLayer(4)->PosY(), 24);
  EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(view->LayersCurrent(), 4);
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

// Layers 1 at (10,10) 20x20 and 2 at (50,30) 10x10, both selected, on a
// 40 x 30 background.
class ViewLayerGroup : public ViewLayers {
protected:
  void twoSelected() {
    addImage(view, 20, 20, 10, 10, TRGB{0, 0, 255});
    addImage(view, 10, 10, 50, 30, TRGB{0, 255, 0});
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loAllowMultiSelect);
    view->SetLayerOptions(o);
    view->GetLayer(1)->SetSelected(true);
    view->GetLayer(2)->SetSelected(true);
  }
  TRect box(int32_t i) {
    TVXLayer* l = view->GetLayer(i);
    return Bounds(l->PosX(), l->PosY(), l->Width(), l->Height());
  }
};

TEST_F(ViewLayerGroup, RepositionMovesSizesAndAligns) {
  twoSelected();
  struct Case {
    int32_t dx, dy;
    bool sizing, relative;
    TRect first, second;
  };
  const Case cases[] = {
      {5, -3, false, false, Bounds(15, 7, 20, 20), Bounds(55, 27, 10, 10)},
      {5, -3, true, false, Bounds(10, 10, 25, 17), Bounds(50, 30, 15, 7)},
      // Reserved values count as 0 when sizing.
      {kVXLayerAlignCenter, 4, true, false, Bounds(10, 10, 20, 24), Bounds(50, 30, 10, 14)},
      // Each layer centred on the background on its own ...
      {kVXLayerAlignCenter, kVXLayerAlignLeft, false, false, Bounds(10, 0, 20, 20), Bounds(15, 0, 10, 10)},
      // ... or the two as one block: their box (10,10)-(60,40) centred on
      // the 40 x 30 background moves both by (-15, -10).
      {kVXLayerAlignCenter, kVXLayerAlignCenter, false, true, Bounds(-5, 0, 20, 20), Bounds(35, 20, 10, 10)},
      {kVXLayerAlignRight, 0, false, true, Bounds(-10, 10, 20, 20), Bounds(30, 30, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    view->GetLayer(1)->SetBounds(10, 10, 20, 20);
    view->GetLayer(2)->SetBounds(50, 30, 10, 10);
    view->LayersRepositionAll(c.dx, c.dy, true, c.sizing, c.relative);
    EXPECT_EQ(box(1), c.first);
    EXPECT_EQ(box(2), c.second);
  }
  // Locked and unselected layers stay.
  view->GetLayer(1)->SetBounds(10, 10, 20, 20);
  view->GetLayer(2)->SetLocked(true);
  view->GetLayer(2)->SetBounds(50, 30, 10, 10);
  view->GetLayer(0)->SetSelected(false);
  view->LayersRepositionAll(1, 1, true, false, false);
  EXPECT_EQ(box(1), Bounds(11, 11, 20, 20));
  EXPECT_EQ(box(2), Bounds(50, 30, 10, 10));
}

TEST_F(ViewLayerGroup, RotateTurnsTheLayersAsOneImageAndUndoes) {
  twoSelected();
  enableUndo();
  const StackState before = stateOf(view);
  // The group's centre is (35, 25); a quarter turn counter-clockwise takes
  // the centres (20, 20) and (55, 35) to (30, 40) and (45, 5).
  view->LayersRotateAll(90, true, false);
  EXPECT_EQ(box(1), Bounds(20, 30, 20, 20));
  EXPECT_EQ(box(2), Bounds(40, 0, 10, 10));
  EXPECT_DOUBLE_EQ(view->GetLayer(1)->Rotate(), 90);
  EXPECT_DOUBLE_EQ(view->GetLayer(2)->Rotate(), 90);
  EXPECT_EQ(view->Proc()->UndoCount(), 1);
  view->Proc()->Undo(true);
  EXPECT_EQ(stateOf(view), before);
  EXPECT_DOUBLE_EQ(view->GetLayer(1)->Rotate(), 0);
  // A turn back the other way and baked in: no rotation left on image layers.
  view->LayersRotateAll(-30, true, true);
  EXPECT_DOUBLE_EQ(view->GetLayer(1)->Rotate(), 0);
  EXPECT_GT(view->GetLayer(1)->Width(), 20);
}

TEST_F(ViewLayerGroup, SizeAllScalesSizesAndPositions) {
  twoSelected();
  view->LayersSizeAll(2.0, 0.5, true, false, false);
  EXPECT_EQ(box(1), Bounds(10, 10, 40, 10));
  EXPECT_EQ(box(2), Bounds(50, 30, 20, 5));
  view->LayersSizeAll(0.5, 2.0, true, false, true);
  EXPECT_EQ(box(1), Bounds(5, 20, 20, 20));
  EXPECT_EQ(box(2), Bounds(25, 60, 10, 10));
  // Factors that are no scale change nothing.
  view->LayersSizeAll(0, 1, true, false, false);
  EXPECT_EQ(box(1), Bounds(5, 20, 20, 20));
}

}  // namespace
}  // namespace varnexa::testing
