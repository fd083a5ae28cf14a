// User-defined vector objects: a class registered by name, put through
// ExtendedObjectToPut, carried by the objects made from the template,
// cloned with its class and released with its object and its viewer.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::VectOnForm;

// Counts the instances alive and the Initialize calls.
class CountedExtendedShape : public TVXExtendedObject {
public:
  CountedExtendedShape() { ++alive; }
  ~CountedExtendedShape() override { --alive; }
  void Initialize() override { ++initialized; }

  static inline int alive = 0;
  static inline int initialized = 0;
};

class NeverRegisteredExtendedShape : public TVXExtendedObject {};

class OtherExtendedShape : public TVXExtendedObject {};

class ShadowedExtendedShape : public TVXExtendedObject {};

void registerExtendedTestClasses() {
  static const bool once = [] {
    VXRegisterExtendedObjectClass<CountedExtendedShape>("counted shape");
    VXRegisterExtendedObjectClass<OtherExtendedShape>("other shape");
    // A later entry of a taken name answers no lookup by that name.
    VXRegisterExtendedObjectClass<ShadowedExtendedShape>("counted shape");
    return true;
  }();
  (void)once;
}

TEST(VectExtended, RegistryLooksClassesUpByNameAndNamesByClass) {
  registerExtendedTestClasses();
  auto made = VXCreateExtendedObject("counted shape");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<CountedExtendedShape*>(made.get()), nullptr);
  EXPECT_EQ(VXCreateExtendedObject("Counted shape"), nullptr);  // names match exactly
  EXPECT_EQ(VXCreateExtendedObject(""), nullptr);
  EXPECT_EQ(VXExtendedObjectClassName(typeid(OtherExtendedShape)), "other shape");
  EXPECT_EQ(VXExtendedObjectClassName(typeid(ShadowedExtendedShape)), "counted shape");
  EXPECT_EQ(VXExtendedObjectClassName(typeid(NeverRegisteredExtendedShape)), "");
  EXPECT_THROW(VXRegisterExtendedObjectClass("", VXExtendedObjectClassOf<OtherExtendedShape>()), EVXException);
  EXPECT_THROW(VXRegisterExtendedObjectClass("no constructor", TVXExtendedObjectClass{}), EVXException);

  // A fresh instance: no parent, no record, HOBJ -1, mouse not over it.
  EXPECT_EQ(made->Parent(), nullptr);
  EXPECT_EQ(made->Obj(), nullptr);
  EXPECT_EQ(made->HOBJ(), -1);
  EXPECT_FALSE(made->MouseOver());
  made->MouseEnter();
  EXPECT_TRUE(made->MouseOver());
  made->MouseLeave();
  EXPECT_FALSE(made->MouseOver());
  made->Instance(12);
  EXPECT_EQ(made->HOBJ(), 12);
}

TEST(VectExtended, CloneIsANewInstanceOfTheSameClassWithTheSameParent) {
  registerExtendedTestClasses();
  VectOnForm f;
  auto original = VXCreateExtendedObject("counted shape");
  original->SetParent(f.vect);
  original->Instance(3);
  const int initializedBefore = CountedExtendedShape::initialized;
  auto copy = original->Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<CountedExtendedShape*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Parent(), f.vect);
  EXPECT_EQ(copy->HOBJ(), -1);
  EXPECT_EQ(CountedExtendedShape::initialized, initializedBefore + 1);

  TVXExtendedObject base;
  auto baseCopy = base.Clone();
  ASSERT_NE(baseCopy, nullptr);
  EXPECT_EQ(std::type_index(typeid(*baseCopy)), std::type_index(typeid(TVXExtendedObject)));
  // A class the registry does not know cannot be made again.
  NeverRegisteredExtendedShape stray;
  EXPECT_EQ(stray.Clone(), nullptr);
  // A class whose only name was taken before is still made as itself.
  ShadowedExtendedShape shadowed;
  auto shadowedCopy = shadowed.Clone();
  EXPECT_NE(dynamic_cast<ShadowedExtendedShape*>(shadowedCopy.get()), nullptr);
}

TEST(VectExtended, ObjectsPutFromTheTemplateCarryTheirOwnInstance) {
  registerExtendedTestClasses();
  const int aliveBefore = CountedExtendedShape::alive;
  {
    VectOnForm f;
    auto* v = f.vect;
    v->SetExtendedObjectToPut("counted shape");
    EXPECT_EQ(v->ExtendedObjectToPut(), "counted shape");
    TVXVObject* tpl = v->GetObjRecord(-1);
    ASSERT_TRUE(tpl->extendedObject);
    TVXExtendedObject* tplObject = tpl->extendedObject.get();
    EXPECT_EQ(tplObject->Parent(), v);
    EXPECT_EQ(CountedExtendedShape::alive, aliveBefore + 1);

    v->SetObjKind(-1, vxkEXTENDED);
    const int32_t a = v->AddNewObject();
    const int32_t b = v->AddNewObject();
    EXPECT_EQ(CountedExtendedShape::alive, aliveBefore + 3);
    for (int32_t h : {a, b}) {
      SCOPED_TRACE(h);
      TVXVObject* rec = v->GetObjRecord(h);
      ASSERT_TRUE(rec->extendedObject);
      TVXExtendedObject* x = rec->extendedObject.get();
      EXPECT_NE(x, tplObject);
      EXPECT_NE(dynamic_cast<CountedExtendedShape*>(x), nullptr);
      EXPECT_EQ(x->Parent(), v);
      EXPECT_EQ(x->HOBJ(), h);
      EXPECT_EQ(x->Obj(), rec);
    }
    EXPECT_NE(v->GetObjRecord(a)->extendedObject.get(), v->GetObjRecord(b)->extendedObject.get());
    // Records that move as the heap grows take their instances along.
    v->SetObjKind(-1, vxkLINE);
    for (int i = 0; i < 40; ++i) (void)v->AddNewObject();
    EXPECT_EQ(v->GetObjRecord(b)->extendedObject->Obj(), v->GetObjRecord(b));

    v->RemoveObject(a);
    EXPECT_EQ(CountedExtendedShape::alive, aliveBefore + 2);
    // An unknown name releases the template's instance and puts none.
    v->SetExtendedObjectToPut("no such shape");
    EXPECT_FALSE(v->GetObjRecord(-1)->extendedObject);
    EXPECT_EQ(CountedExtendedShape::alive, aliveBefore + 1);
    v->SetExtendedObjectToPut("other shape");
    EXPECT_NE(dynamic_cast<OtherExtendedShape*>(v->GetObjRecord(-1)->extendedObject.get()), nullptr);
  }
  // The viewer released the rest.
  EXPECT_EQ(CountedExtendedShape::alive, aliveBefore);
}

// Remembers the keys it was handed.
class KeyRecordingExtendedShape : public TVXExtendedObject {
public:
  void KeyDown(uint16_t CharCode, TShiftState Shift) override {
    ++keys;
    lastKey = CharCode;
    lastShift = Shift;
  }
  int keys = 0;
  uint16_t lastKey = 0;
  TShiftState lastShift;
};

TEST(VectExtended, KeysReachTheUserObjectOnlyWhileItIsTheOnlySelection) {
  static const bool registered = [] {
    VXRegisterExtendedObjectClass<KeyRecordingExtendedShape>("key recording shape");
    return true;
  }();
  (void)registered;
  VectOnForm f;
  auto* v = f.vect;
  v->SetExtendedObjectToPut("key recording shape");
  v->SetObjKind(-1, vxkEXTENDED);
  const int32_t a = v->AddNewObject();
  const int32_t b = v->AddNewObject();
  auto* shapeA = dynamic_cast<KeyRecordingExtendedShape*>(v->GetObjRecord(a)->extendedObject.get());
  auto* shapeB = dynamic_cast<KeyRecordingExtendedShape*>(v->GetObjRecord(b)->extendedObject.get());
  ASSERT_NE(shapeA, nullptr);
  ASSERT_NE(shapeB, nullptr);

  v->UnSelAllObjects();
  v->AddSelObject(a);
  uint16_t key = 'Q';
  v->KeyDown(key, TShiftState{ssShift});
  EXPECT_EQ(shapeA->keys, 1);
  EXPECT_EQ(shapeA->lastKey, 'Q');
  EXPECT_TRUE(shapeA->lastShift.Contains(ssShift));
  EXPECT_EQ(shapeB->keys, 0);

  // Two selected objects, or none, keep the keys to the viewer.
  v->AddSelObject(b);
  key = 'R';
  v->KeyDown(key, TShiftState{});
  v->UnSelAllObjects();
  key = 'S';
  v->KeyDown(key, TShiftState{});
  EXPECT_EQ(shapeA->keys, 1);
  EXPECT_EQ(shapeB->keys, 0);

  // An application key handler that frees the viewer ends the key there:
  // nothing of the viewer (its selection, the object) is touched after it.
  v->AddSelObject(a);
  bool freed = false;
  v->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) {
    freed = true;
    delete v;
  };
  key = 'T';
  v->KeyDown(key, TShiftState{});
  EXPECT_TRUE(freed);
}

// Opens up the font handles of the base.
class FontProbeExtendedShape : public TVXExtendedObject {
public:
  HFONT made() const { return hfont; }
  HFONT previous() const { return hpred; }
};

TEST(VectExtended, CreateFontSelectsTheObjectsFontAtTheGivenHeightAndDestroyFontUndoesIt) {
  VectOnForm f;
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(40, 30);
  TCanvas* canvas = target.Canvas();
  canvas->Font()->SetColor(0x0000FF);
  TVXVObject rec;
  rec.LogFont.emplace();
  rec.LogFont->lfHeight = -12;
  std::snprintf(rec.LogFont->lfFaceName, sizeof(rec.LogFont->lfFaceName), "%s", "Sans");
  rec.FontQuality = vxfqProof;
  FontProbeExtendedShape shape;
  shape.SetObj(&rec);

  shape.CreateFont(canvas, -30);
  ASSERT_NE(shape.made(), nullptr);
  EXPECT_NE(shape.previous(), nullptr);
  LOGFONT made;
  ASSERT_GT(GetObject(static_cast<HGDIOBJ>(shape.made()), sizeof(made), &made), 0);
  EXPECT_EQ(made.lfHeight, -30);
  EXPECT_EQ(made.lfQuality, 2);  // proof quality
  EXPECT_EQ(rec.LogFont->lfHeight, -12);  // the stored height stays
  EXPECT_EQ(GetTextColor(canvas->Handle()), 0x0000FFu);
  shape.DestroyFont(canvas);
  EXPECT_EQ(shape.made(), nullptr);
  EXPECT_EQ(shape.previous(), nullptr);
}

}  // namespace
}  // namespace varnexa
