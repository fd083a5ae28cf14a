// The vector viewer's shared picture list and its construction defaults,
// measure coefficients and assignment.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "tests/vect/vect_test_support.h"
#include "vect/text_control.h"

namespace varnexa {
namespace {

using testing::plainPicture;
using testing::ProbeVect;
using testing::VectOnForm;

// Exercises the vector viewer's reference-counted picture list and then its defaults, measure
// coefficients, assignment and events. Objects refer to a picture by its index in the list, -1
// meaning none. Handle -1 is the template that new objects can be copied from, and its icon takes
// entry 0, so the first picture a test adds lands in entry 1. SetObjBitmap and RemoveObject move
// the counts, and an entry's picture goes when its count reaches 0.
TEST(VectPictures, EqualPicturesShareOneEntryUntilTheLastUserGoes) {
  VectOnForm f;
  auto* v = f.vect;
  ASSERT_EQ(v->BitmapsCount(), 1);  // the template's icon
  auto red = plainPicture(8, 6, TRGB{0, 0, 255});
  // A second bitmap with the same pixels: entries are shared by content, not by the caller's
  // pointer.
  auto sameRed = plainPicture(8, 6, TRGB{0, 0, 255});
  const int32_t a = v->AddNewObject(vxkBITMAP, TRect{0, 0, 8, 6}, 0);
  const int32_t b = v->AddNewObject(vxkBITMAP, TRect{10, 0, 18, 6}, 0);
  v->SetObjBitmap(a, red.get());
  v->SetObjBitmap(b, sameRed.get());
  ASSERT_EQ(v->BitmapsCount(), 2);
  // Both objects point at entry 1, whose count of 2 stands for them.
  EXPECT_EQ(v->GetObjRecord(a)->BitmapIdx, 1);
  EXPECT_EQ(v->GetObjRecord(b)->BitmapIdx, 1);
  EXPECT_EQ(v->BitmapEntry(1).fRefCount, 2);
  // The entry holds a copy, not the caller's picture.
  EXPECT_NE(v->GetObjBitmap(a), red.get());
  EXPECT_EQ(v->GetObjBitmap(a)->GetWidth(), 8);

  v->RemoveObject(a);
  // One user is left, so the picture has to stay for object b.
  EXPECT_EQ(v->BitmapEntry(1).fRefCount, 1);
  EXPECT_NE(v->BitmapEntry(1).fBitmap, nullptr);
  v->RemoveObject(b);
  EXPECT_EQ(v->BitmapEntry(1).fRefCount, 0);
  EXPECT_EQ(v->BitmapEntry(1).fBitmap, nullptr);
  // Keeping the emptied entry leaves the indices held by other objects valid; shortening the list
  // would shift those behind it.
  ASSERT_EQ(v->BitmapsCount(), 2);  // the emptied entry stays

  // The next new picture takes the empty entry.
  auto blue = plainPicture(3, 3, TRGB{255, 0, 0});
  const int32_t c = v->AddNewObject(vxkBITMAP, TRect{}, 0);
  v->SetObjBitmap(c, blue.get());
  EXPECT_EQ(v->GetObjRecord(c)->BitmapIdx, 1);
  EXPECT_EQ(v->BitmapsCount(), 2);
  // A different picture takes an entry of its own; nil takes the picture away.
  const int32_t d = v->AddNewObject(vxkBITMAP, TRect{}, 0);
  // The red picture was dropped with its last user and entry 1 now holds the blue one, so red
  // counts as new and is appended as entry 2.
  v->SetObjBitmap(d, red.get());
  EXPECT_EQ(v->GetObjRecord(d)->BitmapIdx, 2);
  // Taking the picture away releases the entry just as removing the object does: the index goes to
  // -1 and entry 2 loses its bitmap.
  v->SetObjBitmap(d, nullptr);
  EXPECT_EQ(v->GetObjRecord(d)->BitmapIdx, -1);
  EXPECT_EQ(v->GetObjBitmap(d), nullptr);
  EXPECT_EQ(v->BitmapEntry(2).fBitmap, nullptr);
}

TEST(VectPictures, WithoutSharingEveryObjectHasItsOwnEntry) {
  VectOnForm f;
  auto* v = f.vect;
  // Set before any picture is assigned. Below, the very same bitmap is given to two objects and
  // still fills two entries with a count of 1 each.
  v->SetShareBitmaps(false);
  auto pic = plainPicture(4, 4, TRGB{10, 20, 30});
  const int32_t a = v->AddNewObject(vxkBITMAP, TRect{}, 0);
  const int32_t b = v->AddNewObject(vxkBITMAP, TRect{}, 0);
  v->SetObjBitmap(a, pic.get());
  v->SetObjBitmap(b, pic.get());
  EXPECT_EQ(v->GetObjRecord(a)->BitmapIdx, 1);
  EXPECT_EQ(v->GetObjRecord(b)->BitmapIdx, 2);
  EXPECT_EQ(v->BitmapEntry(1).fRefCount, 1);
  EXPECT_EQ(v->BitmapEntry(2).fRefCount, 1);
  // A copy of a bitmap template also gets its own copy of the picture.
  v->SetObjKind(-1, vxkBITMAP);
  const int32_t c = v->AddNewObject(false);
  EXPECT_EQ(v->GetObjRecord(c)->BitmapIdx, 3);
  // The copy did not add itself to the template's entry; its own icon, 64 pixels wide, is in entry
  // 3.
  EXPECT_EQ(v->BitmapEntry(0).fRefCount, 1);
  EXPECT_EQ(v->BitmapEntry(3).fBitmap->GetWidth(), 64);
}

TEST(VectPictures, CopiesOfABitmapTemplateShareItsPictureAndRemoveAllKeepsIt) {
  VectOnForm f;
  auto* v = f.vect;
  v->SetObjKind(-1, vxkBITMAP);
  const int32_t a = v->AddNewObject(false);
  const int32_t b = v->AddNewObject(false);
  EXPECT_EQ(v->GetObjRecord(a)->BitmapIdx, 0);
  EXPECT_EQ(v->GetObjRecord(b)->BitmapIdx, 0);
  // Three users: the template and its two copies.
  EXPECT_EQ(v->BitmapEntry(0).fRefCount, 3);
  auto other = plainPicture(2, 2, TRGB{1, 2, 3});
  const int32_t c = v->AddNewObject(vxkBITMAP, TRect{}, 0);
  v->SetObjBitmap(c, other.get());
  ASSERT_EQ(v->BitmapsCount(), 2);

  int changes = 0;
  v->OnVectorialChanged = [&](TObject*) { ++changes; };
  v->RemoveAllObjects();
  // Three objects go, but the change is reported once for the whole call.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(v->ObjectsCount(), 0);
  // Unlike RemoveObject, which leaves an emptied entry behind, removing all objects cuts the list
  // back to the template's entry.
  ASSERT_EQ(v->BitmapsCount(), 1);
  EXPECT_EQ(v->GetObjRecord(-1)->BitmapIdx, 0);
  EXPECT_EQ(v->BitmapEntry(0).fRefCount, 1);  // the objects let go; the template holds it
  EXPECT_EQ(v->GetObjBitmap(-1)->GetWidth(), 64);
}

TEST(VectViewer, ConstructionDefaults) {
  VectOnForm f;
  auto* v = f.vect;
  EXPECT_EQ(v->ObjectsCount(), 0);
  EXPECT_EQ(v->SelObjectsCount(), 0);
  ASSERT_EQ(v->BitmapsCount(), 1);
  EXPECT_EQ(v->BitmapEntry(0).fRefCount, 1);
  TVXBitmap* icon = v->GetObjBitmap(-1);
  // The pixel checks below read through this pointer, so a missing icon must stop the test here.
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 64);
  EXPECT_EQ(icon->GetHeight(), 64);
  // A red disc on white.
  EXPECT_EQ(static_cast<TRGB*>(icon->GetScanLine(0))[0], (TRGB{255, 255, 255}));
  // Row 32 is the middle of the 64-pixel icon and column 8 lies inside the disc near its left
  // edge, while the corner above lies outside it.
  EXPECT_EQ(static_cast<TRGB*>(icon->GetScanLine(32))[8], (TRGB{0, 0, 210}));

  const TVXVObject* t = v->GetObjRecord(-1);
  EXPECT_EQ(t->Kind, vxkNONE);
  // The edges are inclusive, so 0 to 63 spans the icon's 64 pixels.
  EXPECT_EQ((TRect{t->x1, t->y1, t->x2, t->y2}), (TRect{0, 0, 63, 63}));
  EXPECT_EQ(t->PenColor, 0xFFFFFF);
  EXPECT_EQ(t->BrushColor, 0xFFFFFF);
  EXPECT_EQ(t->BrushStyle, bsClear);
  EXPECT_EQ(t->PenWidth, 1);
  EXPECT_EQ(t->LabelBorder, vxlRectangle);
  EXPECT_EQ(t->LabelPosition, vxlEnd);
  EXPECT_EQ(t->MemoBorderColor, 0xFFFFFF);
  EXPECT_TRUE(t->FontLocked);
  EXPECT_TRUE(t->TextEditable);
  EXPECT_TRUE(t->CurvedStretch);
  EXPECT_EQ(t->RulerUnit, vxuPixels);
  EXPECT_EQ(t->Transparency, 255);
  // An optional has to hold a value before it is read through ->, so its presence is asserted and
  // not merely expected; softShadow below gets the same treatment.
  ASSERT_TRUE(t->LogFont.has_value());
  EXPECT_STREQ(t->LogFont->lfFaceName, "Arial");
  ASSERT_TRUE(t->softShadow.has_value());
  EXPECT_FALSE(t->softShadow->Enabled);
  EXPECT_DOUBLE_EQ(t->softShadow->Radius, 3.0);
  EXPECT_EQ(t->softShadow->OffsetX, 0);
  EXPECT_EQ(t->softShadow->OffsetY, 0);
  EXPECT_EQ(t->softShadow->Intensity, 100);
  EXPECT_FALSE(t->Text.has_value());
  EXPECT_FALSE(t->extendedObject);

  EXPECT_TRUE(v->MouseInteractVt().Empty());
  EXPECT_EQ(v->MUnit(), vxuPixels);
  EXPECT_EQ(v->FloatDigits(), 2);
  EXPECT_EQ(v->FloatPrecision(), 15);
  EXPECT_TRUE(v->ShareBitmaps());
  EXPECT_TRUE(v->ZoomObjectsWidth());
  EXPECT_EQ(v->BitmapResampleFilter(), rfNone);
  EXPECT_EQ(v->ObjUndoLimit(), 1);
  EXPECT_FALSE(v->ObjAutoUndo());
  EXPECT_EQ(v->ObjUndoMode(), vxumSeparated);
  EXPECT_TRUE(v->ObjAntialias());
  EXPECT_TRUE(v->SelectOnMouseDown());
  EXPECT_FALSE(v->ObjGraphicRender());
  EXPECT_EQ(v->ObjGripping(), vxgrNone);
  // The memo editor exists from construction on but stays hidden until a memo is edited.
  ASSERT_NE(v->MemoEdit(), nullptr);
  EXPECT_FALSE(v->MemoEdit()->Visible());
  EXPECT_EQ(v->InsertingPen()->Mode(), pmNot);
  EXPECT_EQ(v->InsertingPen()->Color(), clBlack);
  EXPECT_EQ(v->ObjGripSize(), 5);
  EXPECT_EQ(v->ObjGripShape(), vxgsCircle);
  EXPECT_EQ(v->ObjGripPen()->Mode(), pmCopy);
  EXPECT_EQ(v->ObjGripBrush()->Color(), 0xBAFFFF);
  EXPECT_FALSE(v->CenterNewObjects());
  EXPECT_TRUE(v->MeasureTrack());
  EXPECT_DOUBLE_EQ(v->ScaleFactor(), 1.0);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 1.0);
  EXPECT_DOUBLE_EQ(v->MeasureCoefY(), 1.0);
  // -1 means that no object is being edited.
  EXPECT_EQ(v->ObjTextEditMode(), -1);
  EXPECT_FALSE(v->AllObjectsHidden());
  EXPECT_TRUE(v->ObjEditOnNewText());
  EXPECT_EQ(v->MaxSelectionDistance(), -1);
  EXPECT_EQ(v->MaxMovingDistance(), 1);
  EXPECT_TRUE(v->EnableRangeObjectsSelection());
  EXPECT_FALSE(v->ObjBoxInnerSelectable());
  EXPECT_EQ(v->ObjDrawed(), 0);
  EXPECT_TRUE(v->ObjRulerQuoteHorizon());
  EXPECT_FALSE(v->ObjAngleShowSmall());
  EXPECT_TRUE(v->AllowOutOfBitmapMoving());
  EXPECT_FALSE(v->AllowOutOfBitmapPolylines());
  EXPECT_TRUE(v->MeasureHintFont()->Style().Contains(fsBold));
  EXPECT_EQ(v->MeasureHintBrush()->Color(), 0x60FFFF);
  EXPECT_EQ(v->MeasureHintBorder1(), 0xFFFFFF);
  EXPECT_EQ(v->MeasureHintBorder2(), 0x808080);
  EXPECT_FALSE(v->ObjCanUndo());
  EXPECT_EQ(v->PolylineClosingMode(), vxcmManual);
  EXPECT_EQ(v->PolylineEndingMode(), vxemDoubleClick);
  EXPECT_TRUE(v->ObjEnableFastDrawing());
  EXPECT_TRUE(v->ObjAnchorToLayers());
  EXPECT_TRUE(v->IsVectorView());
}

TEST(VectViewer, CreateSetsTheVectorFlagAndTheInternalConstructionKeepsIt) {
  // No VectOnForm is used in this test, so the application is initialized here before the viewers
  // are built.
  Application()->Initialize();
  // A reference into the process-wide settings, so viewers built below change it directly. The old
  // value is saved and put back at the end to keep other tests unaffected.
  bool& flag = VXGetGlobalSettings()->VXVectBeingUsed;
  const bool saved = flag;
  // Starting from false shows both halves: the two-argument construction leaves false alone, the
  // ordinary one sets true, and a further two-argument construction leaves true alone.
  flag = false;
  { ProbeVect internal(nullptr, 0); }
  EXPECT_FALSE(flag);
  { ProbeVect made(nullptr); }
  EXPECT_TRUE(flag);
  { ProbeVect internal(nullptr, 0); }
  EXPECT_TRUE(flag);
  flag = saved;
}

TEST(VectViewer, MeasureCoefficientsFollowUnitResolutionAndScale) {
  VectOnForm f;
  auto* v = f.vect;
  // Different resolutions for X and Y show that the coefficients are kept apart: one pixel is
  // 1/100 = 0.01 inch across and 1/50 = 0.02 inch down.
  v->SetDPI(100, 50);
  v->SetMUnit(vxuInches);
  EXPECT_EQ(v->GetObjRecord(-1)->RulerUnit, vxuInches);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 0.01);
  EXPECT_DOUBLE_EQ(v->MeasureCoefY(), 0.02);
  // The scale multiplies both coefficients, 0.01 * 2 = 0.02 and 0.02 * 2 = 0.04.
  v->SetScaleFactor(2.0);
  EXPECT_DOUBLE_EQ(v->ScaleX(), 2.0);
  EXPECT_DOUBLE_EQ(v->ScaleY(), 2.0);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 0.02);
  EXPECT_DOUBLE_EQ(v->MeasureCoefY(), 0.04);
  // A change of the image's resolution reaches the coefficients at once.
  v->SetDPI(200, 200);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 0.01);
  EXPECT_DOUBLE_EQ(v->MeasureCoefY(), 0.01);
  // In pixels the resolution drops out and the scale of 2 remains.
  v->SetMUnit(vxuPixels);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 2.0);
}

TEST(VectViewer, AssignCopiesTheObjectsOfAnotherVectorViewer) {
  VectOnForm from;
  VectOnForm to;
  auto pic = plainPicture(5, 5, TRGB{9, 9, 9});
  const int32_t a = from.vect->AddNewObject(vxkBOX, TRect{1, 1, 4, 4}, 0x11);
  const int32_t b = from.vect->AddNewObject(vxkBITMAP, TRect{2, 2, 7, 7}, 0x22);
  from.vect->SetObjBitmap(b, pic.get());
  // Removing the first object leaves the bitmap object as the source's sole one, though it was
  // created second.
  from.vect->RemoveObject(a);
  from.vect->SetScaleFactor(3.0);
  // An object already in the target has to disappear; the count of 1 after Assign shows that the
  // lists are replaced and not joined.
  to.vect->AddNewObject(vxkLINE, TRect{}, 0x33);

  int changes = 0;
  to.vect->OnVectorialChanged = [&](TObject*) { ++changes; };
  to.vect->Assign(from.vect);
  EXPECT_GT(changes, 0);
  ASSERT_EQ(to.vect->ObjectsCount(), 1);
  // Looked up by position, because the copy need not have the handle b that it had in the source.
  const int32_t copy = to.vect->GetObjFromIndex(0);
  EXPECT_EQ(to.vect->GetObjKind(copy), vxkBITMAP);
  EXPECT_EQ(to.vect->GetObjPenColor(copy), 0x22);
  ASSERT_NE(to.vect->GetObjBitmap(copy), nullptr);
  // The target has a bitmap of its own, so neither viewer depends on the other's picture.
  EXPECT_NE(to.vect->GetObjBitmap(copy), from.vect->GetObjBitmap(b));
  EXPECT_EQ(to.vect->GetObjBitmap(copy)->GetWidth(), 5);
  EXPECT_DOUBLE_EQ(to.vect->ScaleFactor(), 3.0);

  // A nil source takes every object away.
  to.vect->Assign(nullptr);
  EXPECT_EQ(to.vect->ObjectsCount(), 0);
  // What remains is the template's entry.
  EXPECT_EQ(to.vect->BitmapsCount(), 1);
}

TEST(VectViewer, ObjectEventsReachTheirHandlers) {
  VectOnForm f;
  auto* v = f.vect;
  int before = 0;
  v->OnBeforeVectorialChanged = [&](TObject*) { ++before; };
  ProbeVect* p = v;
  p->DoBeforeVectorialChanged();
  p->DoBeforeVectorialChanged();
  EXPECT_EQ(before, 1);  // one change announces itself once
  v->AddNewObject(false);
  // Once an object has been added, the next announcement gets through again, so three direct calls
  // give two events.
  p->DoBeforeVectorialChanged();
  EXPECT_EQ(before, 2);
  // Starts at a value that differs from the expected handle 0, so a handler that was not called
  // cannot pass for one that was.
  int32_t created = -7;
  v->OnNewObject = [&](TObject*, int32_t h) { created = h; };
  p->DoNewObject(0);
  EXPECT_EQ(created, 0);
  EXPECT_TRUE(v->ImageSet());
  EXPECT_TRUE(v->VectorialChanged());
  // The memo editor's caret reports reach the viewer's handler.
  TObject* caretFrom = nullptr;
  v->OnTextEditCursorMoved = [&](TObject* Sender) { caretFrom = Sender; };
  // The test has not set this handler, so finding it filled shows that the viewer hooked itself up
  // to its memo editor.
  ASSERT_TRUE(v->MemoEdit()->OnCursorMoved);
  v->MemoEdit()->OnCursorMoved(v->MemoEdit());
  // The sender passed on is the memo editor and not the viewer.
  EXPECT_EQ(caretFrom, v->MemoEdit());
}

}  // namespace
}  // namespace varnexa
