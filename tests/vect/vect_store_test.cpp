// The vector viewer's object store: creation of every kind from the
// template, handles and the drawing order across removals, the shared
// picture list, invalid handles, and a store that shrinks and grows again.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::plainPicture;
using testing::VectOnForm;

std::string storeFailureText(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EVXException& e) {
    return e.what();
  }
  return "no failure";
}

TEST(VectStore, EveryKindIsACopyOfTheTemplateWithItsOwnParts) {
  VectOnForm f;
  auto* v = f.vect;
  TVXVObject* tpl = v->GetObjRecord(-1);
  tpl->Name = "shape";
  tpl->ID = 77;
  tpl->softShadow->Radius = 9.5;
  int changes = 0;
  v->OnVectorialChanged = [&](TObject*) { ++changes; };

  struct KindCase {
    TVXVObjectKind kind;
    bool endPointsKept;
    bool hasText;
    bool hasFont;
  };
  const KindCase cases[] = {
      {vxkNONE, false, false, false},   {vxkLINE, true, false, false},   {vxkBOX, false, false, false},
      {vxkELLIPSE, false, false, false}, {vxkARC, false, false, false},   {vxkBITMAP, false, false, false},
      {vxkTEXT, false, true, true},     {vxkRULER, true, false, true},   {vxkPOLYLINE, true, false, false},
      {vxkANGLE, false, false, true},   {vxkMEMO, false, false, true},   {vxkLINELABEL, true, true, true},
      {vxkEXTENDED, false, true, true},
  };
  const TRect reversed{40, 30, 10, 5};
  int32_t expectedHandle = 0;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const int32_t h = v->AddNewObject(c.kind, reversed, 0x123456);
    EXPECT_EQ(h, expectedHandle++);
    EXPECT_EQ(v->GetObjKind(h), c.kind);
    EXPECT_EQ(v->GetObjPenColor(h), 0x123456);
    TRect r;
    v->GetObjRect(h, r);
    // The given rectangle is stored as it is, after the template's corners
    // were put in order on creation.
    EXPECT_EQ(r.Left, 40);
    EXPECT_EQ(r.Bottom, 5);
    TVXVObject* o = v->GetObjRecord(h);
    EXPECT_EQ(o->Text.has_value(), c.hasText);
    EXPECT_EQ(o->LogFont.has_value(), c.hasFont);
    if (c.hasFont) {
      EXPECT_STREQ(o->LogFont->lfFaceName, "Arial");
    }
    // The template's defaults.
    EXPECT_EQ(o->Transparency, 255);
    EXPECT_EQ(o->ShapeWidth, 10);
    EXPECT_EQ(o->ShapeHeight, 20);
    EXPECT_EQ(o->BrushStyle, bsClear);
    EXPECT_DOUBLE_EQ(o->a2, 6.283185307179586);
    EXPECT_EQ(o->CurvedCharRot, -10);
    EXPECT_EQ(o->RulerType, vxrtQuoteCenter);
    EXPECT_EQ(o->AnglePoints[2], (TPoint{50, 50}));
    EXPECT_EQ(o->Style, (TVXVStyle{vxvsSelectable, vxvsMoveable, vxvsSizeable, vxvsVisible}));
    EXPECT_EQ(o->ID, 77);
    ASSERT_TRUE(o->Name.has_value());
    EXPECT_EQ(*o->Name, "shape");
    // A copy of the template's shadow, not the template's own.
    ASSERT_TRUE(o->softShadow.has_value());
    EXPECT_DOUBLE_EQ(o->softShadow->Radius, 9.5);
    EXPECT_EQ(o->softShadow->OffsetX, 0);
    // Made from a template of no kind, no object takes the template's picture.
    EXPECT_EQ(o->BitmapIdx, -1);
    EXPECT_EQ(v->GetIndexFromObj(h), h);
  }
  EXPECT_EQ(v->ObjectsCount(), 13);
  EXPECT_EQ(changes, 13);
  // A change of the template afterwards reaches no object.
  tpl = v->GetObjRecord(-1);
  tpl->softShadow->Radius = 1.0;
  *tpl->Name = "other";
  EXPECT_DOUBLE_EQ(v->GetObjRecord(0)->softShadow->Radius, 9.5);
  EXPECT_EQ(*v->GetObjRecord(0)->Name, "shape");
}

TEST(VectStore, CornersArePutInOrderExceptForEndPointKinds) {
  VectOnForm f;
  auto* v = f.vect;
  TVXVObject* tpl = v->GetObjRecord(-1);
  const TVXVObjectKind kinds[] = {vxkLINE, vxkBOX, vxkRULER, vxkTEXT, vxkPOLYLINE, vxkLINELABEL, vxkMEMO};
  for (TVXVObjectKind kind : kinds) {
    SCOPED_TRACE(int(kind));
    tpl->Kind = kind;
    tpl->x1 = 30;
    tpl->y1 = 40;
    tpl->x2 = 5;
    tpl->y2 = 8;
    const int32_t h = v->AddNewObject(false);
    TRect r;
    v->GetObjRect(h, r);
    const bool kept = kind == vxkLINE || kind == vxkRULER || kind == vxkPOLYLINE || kind == vxkLINELABEL;
    EXPECT_EQ(r.Left, kept ? 30 : 5);
    EXPECT_EQ(r.Top, kept ? 40 : 8);
    EXPECT_EQ(r.Right, kept ? 5 : 30);
    EXPECT_EQ(r.Bottom, kept ? 8 : 40);
  }
}

TEST(VectStore, KindSpecificPartsAreCopiedAndDefaultPropsResetTheTemplate) {
  VectOnForm f;
  auto* v = f.vect;
  TVXVObject* tpl = v->GetObjRecord(-1);
  tpl->Kind = vxkTEXT;
  tpl->Text = u"h\u00e9llo";
  tpl->CurvedPos = {TDPoint{1, 2}, TDPoint{3, 4}, TDPoint{5, 6}};
  tpl->CurvedLen = 2;
  tpl->PenWidth = 7;
  tpl->UserData = tpl;  // the caller's block: never copied, never freed
  tpl->UserDataLength = 0;
  const int32_t text = v->AddNewObject(true);
  const TVXVObject* t = v->GetObjRecord(text);
  EXPECT_EQ(*t->Text, u"h\u00e9llo");
  EXPECT_EQ(t->CurvedLen, 2);
  ASSERT_EQ(t->CurvedPos.size(), 2u);
  EXPECT_EQ(t->CurvedPos[1], (TDPoint{3, 4}));
  EXPECT_EQ(t->PenWidth, 7);
  EXPECT_EQ(t->UserData, nullptr);
  // bDefaultProps gave the template the object defaults again, but kept its
  // kind and text.
  tpl = v->GetObjRecord(-1);
  EXPECT_EQ(tpl->PenWidth, 1);
  EXPECT_EQ(tpl->Kind, vxkTEXT);
  EXPECT_EQ(*tpl->Text, u"h\u00e9llo");
  tpl->UserData = nullptr;

  tpl->Kind = vxkMEMO;
  tpl->TextFormatRef = std::vector<int32_t>{0, 0, 1};
  TVXCharInfo bold;
  bold.name = "Serif";
  bold.style = TFontStyles{fsBold};
  bold.refcount = 1;
  tpl->TextFormat = std::vector<TVXCharInfo>{TVXCharInfo{}, bold};
  const int32_t memo = v->AddNewObject(false);
  const TVXVObject* m = v->GetObjRecord(memo);
  ASSERT_TRUE(m->TextFormatRef.has_value());
  EXPECT_EQ(*m->TextFormatRef, (std::vector<int32_t>{0, 0, 1}));
  ASSERT_TRUE(m->TextFormat.has_value());
  ASSERT_EQ(m->TextFormat->size(), 2u);
  EXPECT_EQ((*m->TextFormat)[1].name, "Serif");
  EXPECT_TRUE((*m->TextFormat)[1].style.Contains(fsBold));
  EXPECT_TRUE(m->CurvedPos.empty());  // a memo takes no curve

  tpl->Kind = vxkPOLYLINE;
  tpl->PolyPoints = {TPoint{1, 1}, TPoint{9, 4}, TPoint{3, 8}, TPoint{0, 0}};
  tpl->PolyPointsCount = 3;
  tpl->PolyPointsAllocated = 4;
  tpl->PolyBaseX2 = 9;
  tpl->PolyBaseY2 = 8;
  const int32_t poly = v->AddNewObject(false);
  const TVXVObject* p = v->GetObjRecord(poly);
  EXPECT_EQ(p->PolyPointsCount, 3);
  EXPECT_EQ(p->PolyPointsAllocated, 3);
  EXPECT_EQ(p->PolyPoints, (std::vector<TPoint>{TPoint{1, 1}, TPoint{9, 4}, TPoint{3, 8}}));
  EXPECT_EQ(p->PolyBaseX2, 9);
  EXPECT_EQ(p->Text, std::nullopt);  // no text for a polyline
  // Other kinds take no polyline.
  tpl->Kind = vxkBOX;
  const TVXVObject* box = v->GetObjRecord(v->AddNewObject(false));
  EXPECT_EQ(box->PolyPointsCount, 0);
  EXPECT_TRUE(box->PolyPoints.empty());
  EXPECT_EQ(box->PolyBaseX2, 0);
}

TEST(VectStore, HandlesSurviveRemovalsAndOnlyTheLastIsReused) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t a = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 1);
  const int32_t b = v->AddNewObject(vxkLINE, TRect{0, 0, 6, 6}, 2);
  const int32_t c = v->AddNewObject(vxkELLIPSE, TRect{0, 0, 7, 7}, 3);
  v->RemoveObject(a);
  EXPECT_EQ(v->ObjectsCount(), 2);
  EXPECT_EQ(v->GetObjFromIndex(0), b);
  EXPECT_EQ(v->GetObjFromIndex(1), c);
  EXPECT_EQ(v->GetObjFromIndex(2), -1);
  EXPECT_EQ(v->GetIndexFromObj(a), -1);
  EXPECT_EQ(v->GetObjPenColor(b), 2);
  EXPECT_EQ(v->GetObjPenColor(c), 3);
  // Removing an earlier one frees no handle.
  const int32_t d = v->AddNewObject(vxkBOX, TRect{}, 4);
  EXPECT_EQ(d, 3);
  // Removing the last one does, and -2 follows the heap's end.
  v->RemoveObject(d);
  EXPECT_EQ(v->GetObjPenColor(-2), 3);
  const int32_t e = v->AddNewObject(vxkBOX, TRect{}, 5);
  EXPECT_EQ(e, d);
  EXPECT_EQ(v->GetObjPenColor(-2), 5);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < v->ObjectsCount(); ++i) order.push_back(v->GetObjFromIndex(i));
  EXPECT_EQ(order, (std::vector<int32_t>{b, c, e}));
}

TEST(VectStore, InvalidHandlesAreAnsweredWithoutChange) {
  VectOnForm f;
  auto* v = f.vect;
  // No object ever added: no heap.
  EXPECT_EQ(storeFailureText([&] { v->GetObjRecord(-2); }), "Invalid Object Heap");
  EXPECT_EQ(storeFailureText([&] { v->GetObjPenColor(0); }), "Invalid Object Heap");
  EXPECT_EQ(storeFailureText([&] { v->RemoveObject(0); }), "Invalid Object Heap");
  EXPECT_EQ(v->GetObjRecord(-3), nullptr);
  EXPECT_EQ(v->GetObjRecord(-4), nullptr);
  EXPECT_EQ(v->GetObjRecord(-1), v->GetObjRecord(-1));

  const int32_t h = v->AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, 9);
  for (int32_t bad : {1, 99, -5, -9, -100}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(storeFailureText([&] { v->GetObjRecord(bad); }), "Invalid object index");
    EXPECT_EQ(storeFailureText([&] { v->SetObjPenColor(bad, 5); }), "Invalid object index");
  }
  EXPECT_EQ(storeFailureText([&] { v->RemoveObject(7); }), "Invalid object index");
  EXPECT_EQ(v->ObjectsCount(), 1);
  EXPECT_EQ(v->GetObjPenColor(h), 9);
  // -3 and -4 address nothing, and the setters leave everything alone.
  v->SetObjPenColor(-3, 1);
  v->SetObjPenColor(-4, 1);
  v->RemoveObject(-4);
  EXPECT_EQ(v->GetObjPenColor(h), 9);
  EXPECT_EQ(v->ObjectsCount(), 1);

  // The heap exists but is empty after the only object went.
  v->RemoveObject(h);
  EXPECT_EQ(storeFailureText([&] { v->GetObjRecord(-2); }), "Invalid object index");
  // After removing all, there is no heap again.
  v->AddNewObject(false);
  v->RemoveAllObjects();
  EXPECT_EQ(storeFailureText([&] { v->GetObjRecord(0); }), "Invalid Object Heap");
  EXPECT_EQ(v->ObjectsCount(), 0);
}

TEST(VectStore, SelectedObjectsAreRemovedTogether) {
  VectOnForm f;
  auto* v = f.vect;
  for (int i = 0; i < 5; ++i) v->AddNewObject(vxkBOX, TRect{i, i, i + 5, i + 5}, i);
  v->AddSelObject(3);
  v->AddSelObject(1);
  EXPECT_EQ(v->SelObjectsCount(), 2);
  v->RemoveObject(-9);
  EXPECT_EQ(v->SelObjectsCount(), 0);
  EXPECT_EQ(v->ObjectsCount(), 3);
  EXPECT_EQ(v->GetIndexFromObj(1), -1);
  EXPECT_EQ(v->GetIndexFromObj(3), -1);
  EXPECT_EQ(v->GetObjFromIndex(2), 4);
  // A removed object leaves the selection too.
  v->AddSelObject(4);
  v->RemoveObject(4);
  EXPECT_EQ(v->SelObjectsCount(), 0);
}

// The store shrinks and grows again across the growth step many times; with
// the address sanitizer every slot written is checked to be in range.
TEST(VectStore, AStoreThatShrinksAndGrowsAgainStaysConsistent) {
  VectOnForm f;
  auto* v = f.vect;
  v->LockUpdate();
  std::vector<int32_t> expected;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 1100; ++i) {
      const int32_t h = v->AddNewObject(vxkBOX, TRect{0, 0, i, round}, i);
      expected.push_back(h);
    }
    // Release most, keeping every 97th, from the front and the back in turn.
    std::vector<int32_t> keep;
    for (size_t i = 0; i < expected.size(); ++i) {
      const size_t at = round % 2 == 0 ? i : expected.size() - 1 - i;
      if (at % 97 == 0)
        keep.push_back(expected[at]);
      else
        v->RemoveObject(expected[at]);
    }
    std::sort(keep.begin(), keep.end(), [&](int32_t x, int32_t y) {
      return std::find(expected.begin(), expected.end(), x) < std::find(expected.begin(), expected.end(), y);
    });
    expected = keep;
    ASSERT_EQ(v->ObjectsCount(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(v->GetObjFromIndex(static_cast<int32_t>(i)), expected[i]);
  }
  // Grows one at a time from a count that is no multiple of the step.
  for (int i = 0; i < 600; ++i) expected.push_back(v->AddNewObject(vxkLINE, TRect{}, 1));
  ASSERT_EQ(v->ObjectsCount(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(v->GetObjFromIndex(static_cast<int32_t>(i)), expected[i]);
  v->UnlockUpdate();
}

TEST(VectStore, ObjectsExtentsCoverEveryObject) {
  VectOnForm f;
  auto* v = f.vect;
  EXPECT_EQ(v->ObjectsExtents(), (TRect{0, 0, 0, 0}));
  v->AddNewObject(vxkLINE, TRect{10, 20, 5, 8}, 0);
  EXPECT_EQ(v->ObjectsExtents(), (TRect{0, 0, 11, 21}));
  v->AddNewObject(vxkBOX, TRect{3, 30, 4, 31}, 0);
  EXPECT_EQ(v->ObjectsExtents(), (TRect{0, 0, 11, 32}));
}


// A user-defined object that records what the store did with it.
class StoreProbeObject : public TVXExtendedObject {
public:
  explicit StoreProbeObject(int32_t* Clones) : fClones(Clones) {}
  std::unique_ptr<TVXExtendedObject> Clone() const override {
    ++*fClones;
    return std::make_unique<StoreProbeObject>(fClones);
  }
  void Instance(int32_t hobj) override { instanceHandle = hobj; }
  int32_t instanceHandle = -100;

private:
  int32_t* fClones;
};

TEST(VectStore, OnlyUserDefinedObjectsGetACloneThatFollowsItsRecord) {
  VectOnForm f;
  auto* v = f.vect;
  v->LockUpdate();
  int32_t clones = 0;
  TVXVObject* tpl = v->GetObjRecord(-1);
  tpl->extendedObject.reset(new StoreProbeObject(&clones));
  tpl->Kind = vxkBOX;
  const int32_t box = v->AddNewObject(false);
  EXPECT_FALSE(v->GetObjRecord(box)->extendedObject);
  EXPECT_EQ(clones, 0);
  v->GetObjRecord(-1)->Kind = vxkEXTENDED;
  const int32_t ext = v->AddNewObject(false);
  EXPECT_EQ(clones, 1);
  auto* probe = dynamic_cast<StoreProbeObject*>(v->GetObjRecord(ext)->extendedObject.get());
  ASSERT_NE(probe, nullptr);
  EXPECT_NE(probe, v->GetObjRecord(-1)->extendedObject.get());
  EXPECT_EQ(probe->instanceHandle, ext);
  EXPECT_EQ(probe->Parent(), v);
  EXPECT_EQ(probe->Obj(), v->GetObjRecord(ext));
  // The heap grows past its first room and moves its records: the object
  // still knows its record.
  v->GetObjRecord(-1)->Kind = vxkLINE;
  for (int i = 0; i < 600; ++i) v->AddNewObject(false);
  EXPECT_EQ(probe->Obj(), v->GetObjRecord(ext));
  EXPECT_EQ(v->GetObjRecord(ext)->extendedObject.get(), probe);
  v->UnlockUpdate();
}

TEST(VectStore, RemovingALayerRemovesItsObjects) {
  VectOnForm f;
  auto* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(40, 40, vx24RGB));
  const int32_t layer = v->LayersAdd(vxlkImage, 0, 0, 10, 10);
  ASSERT_GT(layer, 0);
  std::vector<int32_t> onLayer;
  std::vector<int32_t> onBackground;
  for (int i = 0; i < 6; ++i) {
    v->GetObjRecord(-1)->Layer = i % 2 == 0 ? layer : 0;
    (i % 2 == 0 ? onLayer : onBackground).push_back(v->AddNewObject(false));
  }
  v->LayersRemove(layer);
  EXPECT_EQ(v->ObjectsCount(), 3);
  for (int32_t h : onLayer) EXPECT_EQ(v->GetIndexFromObj(h), -1);
  for (size_t i = 0; i < onBackground.size(); ++i)
    EXPECT_EQ(v->GetObjFromIndex(static_cast<int32_t>(i)), onBackground[i]);
}

}  // namespace
}  // namespace varnexa
