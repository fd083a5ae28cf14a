// The view's layer list: the current layer and selection rules, inserting,
// removing and arranging, property sets, and the undo of each edit
// restoring exactly the layers, order, selection and current layer.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "layers/image_layer.h"
#include "layers/layer_factory.h"
#include "layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// Assigning a view copies its layers: each one a layer of its own kind
// with the source's settings, the image, and nothing shared.
TEST_F(ViewLayers, AssigningAViewCopiesItsLayers) {
  threeLayers();
  view->LayersAdd("Hello", 14, clNone, "", TFontStyles{}, 4, 6);
  view->LayersAdd(vxsStar5, 4, 6, 30, 20);
  ViewOnForm other(60, 40);
  other.setPattern(8, 8);
  addImage(other.view, 3, 3, 0, 0, TRGB{9, 9, 9});
  other.view->Assign(view);
  ASSERT_EQ(other.view->LayersCount(), view->LayersCount());
  for (int32_t i = 0; i < view->LayersCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(other.view->GetLayer(i)->Kind(), view->GetLayer(i)->Kind());
    EXPECT_NE(other.view->GetLayer(i), view->GetLayer(i));
  }
  StackState copied = stateOf(other.view), source = stateOf(view);
  // The current layer is not part of what an assignment copies.
  copied.current = source.current = 0;
  EXPECT_EQ(copied, source);
  EXPECT_EQ(static_cast<TVXTextLayer*>(other.view->GetLayer(4))->Text(), "Hello");
  TVXBitmap* image = other.view->GetLayer(0)->GetBitmap();
  EXPECT_EQ(image, other.view->VXBitmap());
  EXPECT_EQ(image->Width(), 40);
  EXPECT_EQ(image->GetPixels_vx24RGB(7, 3), view->GetLayer(0)->GetBitmap()->GetPixels_vx24RGB(7, 3));
}

// Each edit saves one step; undo gives back exactly the stack before it
// and redo exactly the stack after it.
TEST_F(ViewLayers, EveryEditUndoesAndRedoesTheWholeStack) {
  struct Edit {
    const char* name;
    std::function<void(TVarnexaView*)> run;
    // What the stack gets before the state the undo must bring back.
    std::function<void(TVarnexaView*)> prepare = nullptr;
  };
  std::vector<Edit> edits = {
      {"insert", [](TVarnexaView* v) { v->LayersInsert(2, vxlkImage, 3, 4, 7, 9); }},
      {"add bitmap",
       [](TVarnexaView* v) {
         TVXBitmap b(4, 4, TColor(0x00FF00), 255);
         v->LayersAdd(&b, 1, 1, true);
       }},
      {"remove one", [](TVarnexaView* v) { v->LayersRemove(2); }},
      {"remove selected", [](TVarnexaView* v) { v->LayersRemove(-2); }},
      {"arrange to bottom", [](TVarnexaView* v) { v->LayersArrange(3, -9, false); }},
      {"arrange up", [](TVarnexaView* v) { v->LayersMove(1, -7); }},
      {"properties", [](TVarnexaView* v) { v->LayersSetProperties(-1, "VXLP_PosX", "33"); }},
      {"merge two", [](TVarnexaView* v) { v->LayersMerge(1, 2, true); }},
      {"merge selected", [](TVarnexaView* v) { v->LayersMerge(); }},
      {"merge all", [](TVarnexaView* v) { v->LayersMergeAll(true); }},
      {"flatten", [](TVarnexaView* v) { v->LayersMergeAll(false); }},
      {"crop background", [](TVarnexaView* v) { v->LayersCropBackground(false, 255, true, true); }},
  };
  // Each other kind the pack builds, inserted and converted back to pixels.
  static const char* const kindNames[] = {"image", "shape", "line", "polyline", "text", "angle"};
  for (TVXLayerKind kind : {vxlkShape, vxlkLine, vxlkPolyline, vxlkText, vxlkAngle}) {
    if (!detail::createLayerOfKind(nullptr, kind)) continue;
    edits.push_back({kindNames[kind], [kind](TVarnexaView* v) { v->LayersInsert(2, kind, 3, 4, 17, 9); }});
    edits.push_back({kindNames[kind], [](TVarnexaView* v) { v->LayersConvertToImageLayers(2, 1.0, false, false); },
                     [kind](TVarnexaView* v) {
                       v->LayersInsertEx(2, kind, 3, 4, 17, 9, nullptr, false, false, false, true);
                     }});
  }
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    SetUp();
    enableUndo();
    threeLayers();
    view->GetLayer(1)->SetSelected(true);
    view->GetLayer(3)->SetSelected(true);
    view->SetLayersCurrentEx(2, false, false, true);
    if (e.prepare) e.prepare(view);
    const StackState before = stateOf(view);
    const int32_t steps = view->Proc()->UndoCount();
    e.run(view);
    const StackState after = stateOf(view);
    ASSERT_NE(after, before);
    ASSERT_EQ(view->Proc()->UndoCount(), steps + 1);
    view->Proc()->Undo(true);
    EXPECT_EQ(stateOf(view), before);
    expectWorkingBitmapFollows(view);
    view->Proc()->Redo(true);
    EXPECT_EQ(stateOf(view), after);
    expectWorkingBitmapFollows(view);
  }
}

TEST_F(ViewLayers, CurrentLayerRules) {
  threeLayers();
  // A layer that cannot be selected hands the current role to the nearest
  // selectable one below it.
  view->GetLayer(3)->SetSelectable(false);
  view->GetLayer(2)->SetSelectable(false);
  view->SetLayersCurrent(3);
  EXPECT_EQ(view->LayersCurrent(), 1);
  view->GetLayer(1)->SetSelectable(false);
  view->SetLayersCurrent(3);
  EXPECT_EQ(view->LayersCurrent(), 0);
  expectWorkingBitmapFollows(view);
  // An index outside the list changes nothing.
  const int32_t current = view->LayersCurrent();
  EXPECT_FALSE(view->SetLayersCurrentEx(99, false, false, true));
  EXPECT_EQ(view->LayersCurrent(), current);
  EXPECT_THROW(view->GetLayer(4), EVXException);
  try {
    view->GetLayer(-3);
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Invalid layer index: -3");
  }
}

TEST_F(ViewLayers, MultiSelectionFollowsGroupsAndMasks) {
  threeLayers();
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowMultiSelect);
  o.Include(loAutoSelectMask);
  view->SetLayerOptions(o);
  view->GetLayer(1)->SetGroupIndex(7);
  view->GetLayer(3)->SetGroupIndex(7);
  view->GetLayer(2)->SetIsMask(true);
  for (int32_t i = 0; i < view->LayersCount(); ++i) view->GetLayer(i)->SetSelected(false);
  int selectionEvents = 0;
  view->OnLayerSelectionChange = [&](TObject*, TVXLayer*) { ++selectionEvents; };
  view->LayersSelectByGroupIndex(0, true, true);
  EXPECT_EQ(selectionEvents, 0);
  view->SetLayersCurrentEx(1, true, true, true);
  // Layer 1, its group partner 3 and its mask 2 are selected.
  EXPECT_TRUE(view->GetLayer(1)->Selected());
  EXPECT_TRUE(view->GetLayer(2)->Selected());
  EXPECT_TRUE(view->GetLayer(3)->Selected());
  EXPECT_FALSE(view->GetLayer(0)->Selected());
  EXPECT_GT(selectionEvents, 0);
  EXPECT_EQ(view->FirstSelectedLayer(), view->GetLayer(1));
  view->SetLayersCurrentEx(0, true, true, true);
  EXPECT_FALSE(view->GetLayer(1)->Selected());
  EXPECT_FALSE(view->GetLayer(3)->Selected());
}

TEST_F(ViewLayers, NotificationsAndNames) {
  std::vector<std::pair<int32_t, int>> plain, ex;
  view->OnLayerNotify = [&](TObject*, int32_t l, TVXLayerEvent e) { plain.emplace_back(l, int(e)); };
  view->OnLayerNotifyEx = [&](TObject*, int32_t l, TVXLayerEvent e) { ex.emplace_back(l, int(e)); };
  view->DoLayerNotify(-1, vxlMouseOver);
  EXPECT_TRUE(plain.empty() && ex.empty());
  view->DoLayerNotify(-1, vxlSelected);
  EXPECT_EQ(plain, (std::vector<std::pair<int32_t, int>>{{-1, int(vxlSelected)}}));
  EXPECT_EQ(ex, plain);
  view->DoLayerNotify(0, vxlBeforeRemove);
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_EQ(ex.size(), 2u);

  addImage(view, 3, 3, 0, 0, TRGB{}, "Layer");
  addImage(view, 3, 3, 0, 0, TRGB{}, "\xC3\xA9");  // é
  addImage(view, 3, 3, 0, 0, TRGB{});
  view->GetLayer(3)->SetName("");
  struct Case {
    const char* name;
    bool matchCase;
    int32_t index;
  } cases[] = {{"LAYER", false, 1}, {"LAYER", true, -1}, {"Layer", true, 1}, {"\xC3\x89", false, -1},
               {"\xC3\xA9", false, 2}, {"", false, 3}, {"", true, 3}, {"x", false, -1}};
  for (const Case& c : cases) EXPECT_EQ(view->LayersNameToIndex(c.name, c.matchCase), c.index) << c.name;
}

TEST_F(ViewLayers, LayersRectOfLayersLeftOfTheOrigin) {
  view->GetLayer(0)->SetPosX(-100);
  addImage(view, 10, 10, -50, 0, TRGB{});
  const TVXRectangle r = view->LayersRect(false, false);
  EXPECT_EQ(r.x, -100);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 30);
  const TVXRectangle only = view->LayersRect(false, true);
  EXPECT_EQ(only.x, -50);
}

TEST_F(ViewLayers, InsertPlacesLayersByTheListRules) {
  threeLayers();
  // A layer inserted at the index of a mask goes below the mask's owner.
  view->GetLayer(2)->SetIsMask(true);
  const int32_t idx = view->LayersInsertEx(2, vxlkImage, 0, 0, 4, 4, nullptr, false, false, false, true);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(view->LayersCurrent(), 1);
  expectWorkingBitmapFollows(view);
  EXPECT_THROW(view->LayersInsertEx(1, TVXLayerKind(17), 0, 0, 4, 4, nullptr, false, false, false, true),
               EVXException);
  // Another kind never goes below the background (where the kind is built).
  if (detail::createLayerOfKind(nullptr, vxlkShape)) {
    EXPECT_EQ(view->LayersInsertEx(0, vxlkShape, 0, 0, 9, 9, nullptr, false, false, false, true), 1);
    EXPECT_EQ(view->GetLayer(0)->Kind(), vxlkImage);
  }
}

TEST_F(ViewLayers, LayersWithoutPositionCascade) {
  view->SetZoom(100);
  auto addUnplaced = [this](int32_t Count) {
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int i = 0; i < Count; ++i) {
      const int32_t idx = view->LayersAddEx(vxlkImage, -1, -1, 10, 10, nullptr, false, false, false, true);
      places.emplace_back(view->GetLayer(idx)->PosX(), view->GetLayer(idx)->PosY());
    }
    return places;
  };
  // 90 pixels high: a 10-pixel layer plus the 90-pixel margin does not fit,
  // so it stays where it was made.
  EXPECT_EQ(addUnplaced(1), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  // 300 x 200 at 100 %: 40, 80, 120, then 160 + 10 + 50 > 200 starts over.
  view->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(addUnplaced(4), (std::vector<std::pair<int32_t, int32_t>>{{40, 40}, {80, 80}, {120, 120}, {40, 40}}));
  // At 200 % the visible area holds half as many bitmap pixels.
  view->SetZoom(200);
  EXPECT_EQ(addUnplaced(2), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}}));
}

TEST_F(ViewLayers, RemovingKeepsTheBackgroundAnImage) {
  threeLayers();
  // The mask above a removed layer goes with it.
  view->GetLayer(2)->SetIsMask(true);
  view->SetLayersCurrent(3);
  view->LayersRemove(1);
  EXPECT_EQ(namesOf(view), (std::vector<std::string>{"L0", "L3"}));
  EXPECT_EQ(view->LayersCurrent(), 1);
  expectWorkingBitmapFollows(view);
  // Removing layer 0 under an image layer makes that one the background,
  // and with SwapBackgroundProps it takes the background's lock.
  view->GetLayer(0)->SetLocked(true);
  view->GetLayer(1)->SetLocked(false);
  view->LayersRemove(0, true);
  EXPECT_EQ(namesOf(view), (std::vector<std::string>{"L3"}));
  EXPECT_TRUE(view->GetLayer(0)->Locked());
  expectWorkingBitmapFollows(view);
  // The last layer stays, cleared to one white pixel.
  view->LayersRemove(0);
  ASSERT_EQ(view->LayersCount(), 1);
  TVXBitmap* b = view->GetLayer(0)->GetBitmap();
  EXPECT_EQ(b->Width(), 1);
  EXPECT_EQ(b->Height(), 1);
  EXPECT_EQ(b->GetPixels_vx24RGB(0, 0).r, 255);
  expectWorkingBitmapFollows(view);
  // -1 clears the list down to a reset background.
  threeLayers();
  view->LayersRemove(-1);
  EXPECT_EQ(view->LayersCount(), 1);
  EXPECT_TRUE(view->GetLayer(0)->Locked());
  EXPECT_EQ(view->LayersCurrent(), 0);
}

TEST_F(ViewLayers, ArrangingMovesLayersAndTheirMasks) {
  threeLayers();
  struct Case {
    int32_t from, to;
    std::vector<std::string> order;
  } cases[] = {
      {3, -9, {"L3", "L0", "L1", "L2"}},  // image layers may become the background
      {1, -6, {"L0", "L2", "L3", "L1"}},
      {3, -8, {"L0", "L1", "L3", "L2"}},
      {1, -7, {"L0", "L2", "L1", "L3"}},
      {2, 1, {"L0", "L2", "L1", "L3"}},
  };
  for (const Case& c : cases) {
    SetUp();
    threeLayers();
    view->SetLayersCurrent(2);
    TVXLayer* current = view->CurrentLayer();
    view->LayersArrange(c.from, c.to, false);
    EXPECT_EQ(namesOf(view), c.order) << c.from << " -> " << c.to;
    EXPECT_EQ(view->CurrentLayer(), current);
    expectWorkingBitmapFollows(view);
  }
  // The same place is a silent abort that changes nothing.
  SetUp();
  threeLayers();
  EXPECT_THROW(view->LayersArrange(2, 2, false), EAbort);
  EXPECT_EQ(namesOf(view), (std::vector<std::string>{"L0", "L1", "L2", "L3"}));
  // A mask travels with its owner.
  view->GetLayer(2)->SetIsMask(true);
  view->LayersArrange(1, -6, false);
  EXPECT_EQ(namesOf(view), (std::vector<std::string>{"L0", "L3", "L1", "L2"}));
  // The selected layers move as a group and keep their order.
  SetUp();
  threeLayers();
  addImage(view, 2, 2, 0, 0, TRGB{});
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowMultiSelect);
  view->SetLayerOptions(o);
  for (int32_t i = 0; i < view->LayersCount(); ++i) view->GetLayer(i)->SetSelected(i == 1 || i == 2);
  view->LayersArrangeEx(-2, -6, false, false, false);
  EXPECT_EQ(namesOf(view), (std::vector<std::string>{"L0", "L3", "L4", "L1", "L2"}));
}

TEST_F(ViewLayers, PropertySetsReachTheTargetedLayers) {
  threeLayers();
  view->LayersSetProperties(2, "VXLP_PosX", "17");
  EXPECT_EQ(view->GetLayer(2)->PosX(), 17);
  EXPECT_EQ(view->GetLayer(1)->PosX(), 5);
  TStringList props;
  props.Add("VXLP_PosY=9");
  view->LayersSetProperties(-1, &props);
  for (int32_t i = 0; i < view->LayersCount(); ++i) EXPECT_EQ(view->GetLayer(i)->PosY(), 9);
  // An index outside the list does nothing.
  view->LayersSetProperties(9, "VXLP_PosX", "1");
  EXPECT_EQ(view->GetLayer(3)->PosX(), 20);
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

// Every kind the pack builds can be added, becomes current without taking
// the working bitmap from the background, survives the removal of the
// background below it, and flattens onto the background.
TEST_F(ViewLayers, EveryKindJoinsAndLeavesTheStack) {
  for (TVXLayerKind kind : {vxlkImage, vxlkShape, vxlkLine, vxlkPolyline, vxlkText, vxlkAngle}) {
    if (!detail::createLayerOfKind(nullptr, kind)) continue;
    SCOPED_TRACE(int(kind));
    SetUp();
    const int32_t idx = view->LayersAddEx(kind, 10, 8, 12, 9, nullptr, false, false, false, true);
    ASSERT_EQ(view->GetLayer(idx)->Kind(), kind);
    expectWorkingBitmapFollows(view);
    TVXBitmap flat;
    ASSERT_TRUE(view->LayersSaveMergedTo(&flat, false));
    ASSERT_EQ(flat.Width(), 40);
    // Far corners of the background stay as they were (some kinds draw
    // labels or ends a little beyond their box).
    for (TPoint p : {TPoint{0, 0}, TPoint{39, 0}, TPoint{0, 29}, TPoint{39, 29}})
      EXPECT_EQ(flat.GetPixels_vx24RGB(p.X, p.Y), patternPixel(p.X, p.Y)) << p.X << "," << p.Y;
    view->LayersRemove(0);
    ASSERT_GE(view->LayersCount(), 1);
    EXPECT_EQ(view->GetLayer(0)->Kind(), vxlkImage);
    expectWorkingBitmapFollows(view);
  }
}

}  // namespace
}  // namespace varnexa::testing
