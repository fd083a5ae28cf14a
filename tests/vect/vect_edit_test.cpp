// Editing the vector viewer's objects: properties, selection and groups,
// the drawing order, lookup, copying, alignment, rotation and the measures
// of the polygon selection, each against values worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/definitions.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/stock_icons.h"
#include "tests/support/processing_services.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::plainPicture;
using testing::VectOnForm;

// Turns a raised EVXException into its message so that a test can compare it with EXPECT_EQ. A
// call that returns normally gives "no failure", so a missing exception shows up as a plain text
// mismatch. Exceptions of other types are not caught here and reach the test framework.
std::string editFailureText(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EVXException& e) {
    return e.what();
  }
  return "no failure";
}

// GetObjRect fills an output parameter; returning the rectangle by value lets one expectation
// compare all four edges. The corners come back as the object holds them, so a line may have its
// right below its left.
TRect editRectOf(TVarnexaVect* v, int32_t h) {
  TRect r;
  v->GetObjRect(h, r);
  return r;
}

// Lists the handles by drawing position, from index 0 at the back to the last index at the front.
// A handle stays with its object when the order changes; only its place in this list moves.
std::vector<int32_t> editDrawingOrder(TVarnexaVect* v) {
  std::vector<int32_t> order;
  for (int32_t i = 0; i < v->ObjectsCount(); ++i) order.push_back(v->GetObjFromIndex(i));
  return order;
}

// Lists the handles in the order in which they entered the selection, which may differ from the
// drawing order. Several tests depend on that difference, since copying and reordering work
// through the selection in this order.
std::vector<int32_t> editSelection(TVarnexaVect* v) {
  std::vector<int32_t> sel;
  for (int32_t i = 0; i < v->SelObjectsCount(); ++i) sel.push_back(v->GetSelObjects(i));
  return sel;
}

// ---------------------------------------------------------------------------
// properties

TEST(VectEditProperties, PlainPropertiesRoundTripOnObjectsAndTemplate) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 10, 10}, 0);
  const int32_t memo = v->AddNewObject(vxkMEMO, TRect{0, 0, 10, 10}, 0);
  // The handle -1 goes through the same setters and getters as the two real objects, as it
  // addresses the template record. The setters store their value whatever the kind: a box keeps
  // memo margins, arc angles and label settings too.
  for (int32_t h : {box, memo, -1}) {
    SCOPED_TRACE(h);
    v->SetObjPenStyle(h, psDash);
    v->SetObjPenWidth(h, 7);
    v->SetObjBrushColor(h, 0x0A0B0C);
    v->SetObjBrushStyle(h, bsCross);
    v->SetObjAspectRatio(h, true);
    v->SetObjRulerUnit(h, vxuInches);
    v->SetObjRulerType(h, vxrtQuoteEnd);
    v->SetObjPolylineClosed(h, true);
    v->SetObjLayer(h, 3);
    v->SetObjTransparency(h, 99);
    v->SetObjFontLocked(h, false);
    v->SetObjBitmapBorder(h, true);
    v->SetObjMemoBorderColor(h, 0x112233);
    v->SetObjMemoMarginLeft(h, 1.5);
    v->SetObjMemoMarginBottom(h, 2.25);
    v->SetObjMemoFixedHeight(h, 40);
    v->SetObjMemoLineSpace(h, 2);
    v->SetObjArcStartingAngle(h, 0.5);
    v->SetObjArcEndingAngle(h, 1.25);
    v->SetObjID(h, 42);
    v->SetObjBoxHighLight(h, true);
    v->SetObjLabelPos(h, vxlBegin);
    v->SetObjLabelBorder(h, vxlEllipse);
    v->SetObjBeginShape(h, vxsInArrow);
    v->SetObjEndShape(h, vxsOutArrow);
    v->SetObjShapeWidth(h, 12);
    v->SetObjShapeHeight(h, 24);
    v->SetObjTextAutoSize(h, true);
    v->SetObjTextCurveStretch(h, false);
    v->SetObjTextEditable(h, false);
    v->SetObjTextMaintainAlignmentOnRotate(h, true);
    // The value separates truncation from rounding: -2.57 degrees are -25.7 tenths, which truncate
    // to -25 but would round to -26. Reading it back therefore gives -2.5.
    v->SetObjTextCurveCharRot(h, -2.57);
    EXPECT_EQ(v->GetObjPenStyle(h), psDash);
    EXPECT_EQ(v->GetObjPenWidth(h), 7);
    EXPECT_EQ(v->GetObjBrushColor(h), 0x0A0B0C);
    EXPECT_EQ(v->GetObjBrushStyle(h), bsCross);
    EXPECT_TRUE(v->GetObjAspectRatio(h));
    EXPECT_EQ(v->GetObjRulerUnit(h), vxuInches);
    EXPECT_EQ(v->GetObjRulerType(h), vxrtQuoteEnd);
    EXPECT_TRUE(v->GetObjPolylineClosed(h));
    EXPECT_EQ(v->GetObjLayer(h), 3);
    EXPECT_EQ(v->GetObjTransparency(h), 99);
    EXPECT_FALSE(v->GetObjFontLocked(h));
    EXPECT_TRUE(v->GetObjBitmapBorder(h));
    EXPECT_EQ(v->GetObjMemoBorderColor(h), 0x112233);
    EXPECT_DOUBLE_EQ(v->GetObjMemoMarginLeft(h), 1.5);
    EXPECT_DOUBLE_EQ(v->GetObjMemoMarginBottom(h), 2.25);
    EXPECT_EQ(v->GetObjMemoFixedHeight(h), 40);
    EXPECT_EQ(v->GetObjMemoLineSpace(h), 2);
    EXPECT_DOUBLE_EQ(v->GetObjArcStartingAngle(h), 0.5);
    EXPECT_DOUBLE_EQ(v->GetObjArcEndingAngle(h), 1.25);
    EXPECT_EQ(v->GetObjID(h), 42);
    EXPECT_TRUE(v->GetObjBoxHighLight(h));
    EXPECT_EQ(v->GetObjLabelPos(h), vxlBegin);
    EXPECT_EQ(v->GetObjLabelBorder(h), vxlEllipse);
    EXPECT_EQ(v->GetObjBeginShape(h), vxsInArrow);
    EXPECT_EQ(v->GetObjEndShape(h), vxsOutArrow);
    EXPECT_EQ(v->GetObjShapeWidth(h), 12);
    EXPECT_EQ(v->GetObjShapeHeight(h), 24);
    EXPECT_TRUE(v->GetObjTextAutoSize(h));
    EXPECT_FALSE(v->GetObjTextCurveStretch(h));
    EXPECT_FALSE(v->GetObjTextEditable(h));
    EXPECT_TRUE(v->GetObjTextMaintainAlignmentOnRotate(h));
    // Tenths of a degree, truncated.
    EXPECT_EQ(v->GetObjRecord(h)->CurvedCharRot, -25);
    EXPECT_DOUBLE_EQ(v->GetObjTextCurveCharRot(h), -2.5);
  }
  // Each object kept its own values: the box was not touched by the memo.
  v->SetObjPenWidth(memo, 3);
  EXPECT_EQ(v->GetObjPenWidth(box), 7);
}

TEST(VectEditProperties, OwnedUserDataIsFreedWithTheObject) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkBOX, TRect{0, 0, 4, 4}, 0);
  // The block comes from malloc and the test never frees it: ownership passes to the object
  // together with the pointer. Freeing it here as well would release it twice.
  void* block = std::malloc(16);
  std::memset(block, 7, 16);
  v->SetObjUserData(h, block);
  // The length is set separately because a bare pointer does not tell how large its block is.
  v->SetObjUserDataLength(h, 16);
  EXPECT_EQ(v->GetObjUserData(h), block);
  EXPECT_EQ(v->GetObjUserDataLength(h), 16);
  // The sanitizer reports a leak if removal does not free it.
  v->RemoveObject(h);
}

TEST(VectEditProperties, CornersMoveAndSizesFollowTheRecord) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkBOX, TRect{30, 5, 50, 25}, 0);
  // Setting an edge position moves the whole object and keeps its size: left goes from 30 to 10,
  // so right follows from 50 to 30.
  v->SetObjLeft(h, 10);
  EXPECT_EQ(editRectOf(v, h), (TRect{10, 5, 30, 25}));
  // Setting a size keeps the left edge and moves the right one. Both edges belong to the object,
  // so right is 10 + 5 - 1 = 14.
  v->SetObjWidth(h, 5);
  EXPECT_EQ(v->GetObjRight(h), 14);
  EXPECT_EQ(v->GetObjWidth(h), 5);
  // Right moves by 6, from 14 to 20, and takes the left edge along from 10 to 16; the width of 5
  // stays.
  v->SetObjRight(h, 20);
  EXPECT_EQ(editRectOf(v, h), (TRect{16, 5, 20, 25}));
  v->SetObjTop(h, 0);
  EXPECT_EQ(editRectOf(v, h), (TRect{16, 0, 20, 20}));
  // Bottom moves from 20 to 30, so top moves from 0 to 10. The height set next counts from that
  // top: 10 + 3 - 1 = 12.
  v->SetObjBottom(h, 30);
  EXPECT_EQ(editRectOf(v, h), (TRect{16, 10, 20, 30}));
  v->SetObjHeight(h, 3);
  EXPECT_EQ(v->GetObjBottom(h), 12);
  EXPECT_EQ(v->GetObjHeight(h), 3);
  // A line drawn right to left: the size is still |x2 - x1| + 1.
  const int32_t line = v->AddNewObject(vxkLINE, TRect{40, 0, 10, 0}, 0);
  // |10 - 40| + 1 = 31. The height of a level line is 1, not 0, by the same inclusive count.
  EXPECT_EQ(v->GetObjWidth(line), 31);
  EXPECT_EQ(v->GetObjHeight(line), 1);
}

TEST(VectEditProperties, FontTextAndName) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t text = v->AddNewObject(vxkTEXT, TRect{0, 0, 40, 20}, 0);
  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 40, 20}, 0);

  // The angle is held in tenths of a degree in lfEscapement, so 45.5 is stored as 455 and one
  // decimal survives the round trip.
  v->SetObjFontAngle(text, 45.5);
  EXPECT_EQ(v->GetObjRecord(text)->LogFont->lfEscapement, 455);
  EXPECT_DOUBLE_EQ(v->GetObjFontAngle(text), 45.5);
  // The sign has to survive: in a LOGFONT a negative height means the character height, a positive
  // one the cell height.
  v->SetObjFontHeight(text, -17);
  EXPECT_EQ(v->GetObjFontHeight(text), -17);
  // Face names keep at most 31 characters and a terminator.
  v->SetObjFontName(text, std::string(40, 'q'));
  EXPECT_EQ(v->GetObjFontName(text), std::string(31, 'q'));
  v->SetObjFontName(text, "Serif");
  EXPECT_EQ(v->GetObjFontName(text), "Serif");
  // Bold has no flag of its own in the font record; it is expressed by the weight, 700 with it and
  // 400 without.
  v->SetObjFontStyles(text, TFontStyles{fsBold, fsUnderline});
  EXPECT_EQ(v->GetObjRecord(text)->LogFont->lfWeight, 700);
  EXPECT_EQ(v->GetObjFontStyles(text), (TFontStyles{fsBold, fsUnderline}));
  // The new set replaces the old one instead of adding to it: bold and underline are both gone
  // afterwards.
  v->SetObjFontStyles(text, TFontStyles{fsItalic});
  EXPECT_EQ(v->GetObjRecord(text)->LogFont->lfWeight, 400);
  EXPECT_EQ(v->GetObjFontStyles(text), (TFontStyles{fsItalic}));

  // Without a font nothing is read or written.
  ASSERT_FALSE(v->GetObjRecord(box)->LogFont.has_value());
  v->SetObjFontHeight(box, 30);
  v->SetObjFontName(box, "Serif");
  v->SetObjFontAngle(box, 10);
  EXPECT_FALSE(v->GetObjRecord(box)->LogFont.has_value());
  // The getters answer neutral values for an object without a font instead of raising, so callers
  // need not check the kind first.
  EXPECT_EQ(v->GetObjFontHeight(box), 0);
  EXPECT_EQ(v->GetObjFontName(box), "");
  EXPECT_DOUBLE_EQ(v->GetObjFontAngle(box), 0.0);
  EXPECT_TRUE(v->GetObjFontStyles(box).Empty());

  // SetObjFont gives the box a font and the font's colour as pen.
  TFont font;
  font.SetName("Mono");
  font.SetColor(0x00FF00);
  // A LOGFONT has no room for a colour, which is why the colour of the TFont ends up in the pen
  // colour of the object.
  v->SetObjFont(box, &font);
  EXPECT_EQ(v->GetObjFontName(box), "Mono");
  EXPECT_EQ(v->GetObjPenColor(box), 0x00FF00);

  // Line ends are reduced to a single line feed: the carriage return of the pair disappears, and
  // so does the lone one at the end.
  v->SetObjText(text, u"a\r\nb\r");
  EXPECT_EQ(v->GetObjText(text), u"a\nb");
  EXPECT_EQ(v->GetObjText(box), u"");
  v->SetObjName(box, "frame");
  EXPECT_EQ(v->GetObjName(box), "frame");
  EXPECT_EQ(v->GetObjName(text), "");
}

TEST(VectEditProperties, KindStyleAndGroupSetters) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkBOX, TRect{0, 0, 10, 10}, 0);
  ASSERT_FALSE(v->GetObjRecord(h)->LogFont.has_value());
  // Changing the kind also supplies the parts the new kind needs. A ruler needs a font but no
  // text; a line label needs a text as well, which appears with the next change.
  v->SetObjKind(h, vxkRULER);
  EXPECT_TRUE(v->GetObjRecord(h)->LogFont.has_value());
  EXPECT_FALSE(v->GetObjRecord(h)->Text.has_value());
  v->SetObjKind(h, vxkLINELABEL);
  EXPECT_TRUE(v->GetObjRecord(h)->Text.has_value());

  // The object has to be selected first, because the point is that taking away vxvsSelectable also
  // removes it from the current selection and does not merely block later ones.
  v->AddSelObject(h);
  ASSERT_TRUE(v->IsSelObject(h));
  TVXVStyle style = v->GetObjStyle(h);
  style.Exclude(vxvsSelectable);
  v->SetObjStyle(h, style);
  EXPECT_FALSE(v->IsSelObject(h));
  EXPECT_EQ(v->GetObjStyle(h), style);
  // Not selectable: AddSelObject leaves it out.
  v->AddSelObject(h);
  EXPECT_EQ(v->SelObjectsCount(), 0);
  // -2, the last record, is the same object.
  v->SetObjStyle(-2, TVXVStyle{vxvsSelectable, vxvsVisible});
  v->AddSelObject(h);
  ASSERT_TRUE(v->IsSelObject(h));
  // The change arrives through the alias -2 while the selection is asked for h, so the alias has
  // to lead to the same selection entry as the handle itself.
  v->SetObjStyle(-2, style);
  EXPECT_FALSE(v->IsSelObject(h));
}

TEST(VectEditProperties, PolylinePoints) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkPOLYLINE, TRect{0, 0, 0, 0}, 0);
  // The object starts with an empty rectangle at the origin; setting the points replaces it by
  // their bounds, x from 10 to 30 and y from 5 to 40.
  v->SetObjPolylinePoints(h, {TPoint{10, 20}, TPoint{30, 5}, TPoint{30, 5}, TPoint{15, 40}});
  // The repeated point is kept once; the rectangle and base box are the
  // bounds of the points.
  EXPECT_EQ(v->GetObjPolylinePointsCount(h), 3);
  EXPECT_EQ(editRectOf(v, h), (TRect{10, 5, 30, 40}));
  const TVXVObject* rec = v->GetObjRecord(h);
  EXPECT_EQ((TRect{rec->PolyBaseX1, rec->PolyBaseY1, rec->PolyBaseX2, rec->PolyBaseY2}), (TRect{10, 5, 30, 40}));
  EXPECT_EQ(v->GetObjPolylinePoints(h, 1), (TPoint{30, 5}));
  // An index outside the points answers (-1, -1) without raising. GetObjAnglePoints is stricter
  // and raises for a bad index.
  EXPECT_EQ(v->GetObjPolylinePoints(h, 3), (TPoint{-1, -1}));
  EXPECT_EQ(v->GetObjPolylinePoints(h, -1), (TPoint{-1, -1}));

  // The rectangle doubled in width: points map from the base box into it.
  v->SetObjRect(h, TRect{10, 5, 50, 40});
  // The base box is 20 wide and the rectangle now 40, so x becomes 10 + (x - 10) * 2: 10 stays, 30
  // gives 50 and 15 gives 20. The heights agree, so y does not change.
  EXPECT_EQ(v->GetObjPolylinePoints(h, 0), (TPoint{10, 20}));
  EXPECT_EQ(v->GetObjPolylinePoints(h, 1), (TPoint{50, 5}));
  EXPECT_EQ(v->GetObjPolylinePoints(h, 2), (TPoint{20, 40}));

  // The second call repeats the last point and is dropped, as in SetObjPolylinePoints, so the
  // count rises from 3 to 4 only.
  v->AddPolyLinePoint(h, 0, 0);
  v->AddPolyLinePoint(h, 0, 0);
  EXPECT_EQ(v->GetObjPolylinePointsCount(h), 4);
  v->RemovePolyLinePoint(h, 0);
  // An index behind the last point is ignored; only the removal of point 0 counts.
  v->RemovePolyLinePoint(h, 7);
  EXPECT_EQ(v->GetObjPolylinePointsCount(h), 3);
  // Editing the points takes the rectangle back to the bounds of the stored points, so the earlier
  // stretch is gone: this point reads (30, 5) again, not (50, 5). The remaining points (30, 5),
  // (15, 40) and (0, 0) give the rectangle checked next.
  EXPECT_EQ(v->GetObjPolylinePoints(h, 0), (TPoint{30, 5}));
  EXPECT_EQ(editRectOf(v, h), (TRect{0, 0, 30, 40}));
  // Only polylines lose points.
  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  // A box does accept a point, which is why its count is 1 at the end: the point was added, and
  // the removal had no effect.
  v->AddPolyLinePoint(box, 1, 1);
  v->RemovePolyLinePoint(box, 0);
  EXPECT_EQ(v->GetObjPolylinePointsCount(box), 1);
}

TEST(VectEditProperties, AnglePointsAndValue) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkANGLE, TRect{0, 0, 0, 0}, 0);
  // The second point is the vertex; the first and third are the ends of the two arms. The
  // rectangle is centred on the vertex and reaches as far as the arms do on each axis.
  v->SetObjAnglePoints(h, {TPoint{60, 20}, TPoint{20, 20}, TPoint{50, 50}});
  // Half-width |20 - 60| = 40, half-height |20 - 50| = 30 around the vertex.
  EXPECT_EQ(editRectOf(v, h), (TRect{-20, -10, 60, 50}));
  EXPECT_EQ(v->GetObjAnglePoints(h, 2), (TPoint{50, 50}));
  // From the vertex the arms run along (40, 0) and (30, 30), which enclose 45 degrees.
  EXPECT_NEAR(v->GetAngleValue(h), 45.0, 1e-9);
  // The arms point in opposite directions, (-10, 0) and (10, 0), the largest angle two arms can
  // enclose.
  v->SetObjAnglePoints(h, {TPoint{0, 0}, TPoint{10, 0}, TPoint{20, 0}});
  EXPECT_NEAR(v->GetAngleValue(h), 180.0, 1e-9);
  // An angle takes exactly three points; a shorter list is refused. The index of a point
  // accordingly runs from 0 to 2, and both neighbours of that range are tried below.
  EXPECT_EQ(editFailureText([&] { v->SetObjAnglePoints(h, {TPoint{0, 0}, TPoint{1, 1}}); }),
            "Invalid Points array size");
  EXPECT_EQ(editFailureText([&] { v->GetObjAnglePoints(h, 3); }), "Invalid object index");
  EXPECT_EQ(editFailureText([&] { v->GetObjAnglePoints(h, -1); }), "Invalid object index");
}

TEST(VectEditProperties, InvalidHandlesRaise) {
  VectOnForm f;
  auto* v = f.vect;
  // No heap yet.
  EXPECT_EQ(editFailureText([&] { v->GetObjPenWidth(0); }), "Invalid Object Heap");
  // With the first object the heap exists, so from here on a bad handle is reported as a wrong
  // index and no longer as a missing heap.
  const int32_t h = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  // The calls cover different ways in: setters and getters, the group index, rotation, drawing
  // order and copying. Each has to check the handle before it touches a record, and all report it
  // with the same message.
  const std::vector<std::function<void()>> calls = {
      [&] { v->SetObjPenWidth(h + 1, 2); },       [&] { v->GetObjText(-5); },
      [&] { v->SetObjLeft(7, 1); },               [&] { v->SetObjGroupIndex(9, 1); },
      [&] { v->RotateObject(4, 90, vxrObject); }, [&] { v->SetObjFrontOf(5, -1); },
      [&] { v->CopyObjectTo(3, v); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(editFailureText(calls[i]), "Invalid object index");
  }
  // -3 and -4 address no record: the getters answer their neutral values.
  EXPECT_EQ(v->GetObjPenWidth(-4), 0);
  v->SetObjPenWidth(-3, 9);
  // A new object has a pen width of 1, so the value shows that the write through -3 reached
  // neither this object nor raised an error.
  EXPECT_EQ(v->GetObjPenWidth(h), 1);
}

// ---------------------------------------------------------------------------
// selection and groups

TEST(VectEditSelection, GroupsAreSelectedAndDeselectedTogether) {
  VectOnForm f;
  auto* v = f.vect;
  std::vector<int32_t> h;
  for (int i = 0; i < 4; ++i) h.push_back(v->AddNewObject(vxkBOX, TRect{i * 10, 0, i * 10 + 5, 5}, 0));
  int events = 0;
  v->OnSelectObject = [&](TObject*) { ++events; };
  // The two members are not neighbours in the drawing order, so the group must be found by its
  // number and not by position.
  v->SetObjGroupIndex(h[1], 7);
  v->SetObjGroupIndex(h[3], 7);
  // The object asked for comes first and the rest of its group after it. The event is raised once
  // for the call, not once for each object added.
  v->AddSelObject(h[3]);
  EXPECT_EQ(editSelection(v), (std::vector<int32_t>{h[3], h[1]}));
  EXPECT_EQ(events, 1);
  v->AddSelObject(h[3]);  // already selected: nothing, no event
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(v->IsSelObject(h[1]));
  EXPECT_FALSE(v->IsSelObject(h[0]));
  // A member joining a selected group is selected; joining an unselected
  // one it stays as it was.
  v->SetObjGroupIndex(h[2], 7);
  EXPECT_TRUE(v->IsSelObject(h[2]));
  // Removing one member takes the whole group out, which by now has three members: h[1], h[2] and
  // h[3].
  v->UnSelObject(h[1]);
  EXPECT_EQ(v->SelObjectsCount(), 0);
  v->AddSelObject(h[0]);
  // h[0] is already selected when it enters the empty group 3, and it stays selected. The group
  // thus has a selected member when h[2] joins, which pulls h[2] into the selection.
  v->SetObjGroupIndex(h[0], 3);
  v->SetObjGroupIndex(h[2], 3);
  EXPECT_EQ(editSelection(v), (std::vector<int32_t>{h[0], h[2]}));
  // -2 is the last heap record.
  EXPECT_FALSE(v->IsSelObject(-2));
  v->AddSelObject(-2);
  EXPECT_TRUE(v->IsSelObject(-2));
  // Positions before the first and behind the last selected object answer -1, which lets callers
  // probe without checking the count.
  EXPECT_EQ(v->GetSelObjects(-1), -1);
  EXPECT_EQ(v->GetSelObjects(v->SelObjectsCount()), -1);
  v->UnSelAllObjects();
  EXPECT_EQ(v->SelObjectsCount(), 0);
}

TEST(VectEditSelection, SelectAllTakesTheObjectsInsideTheBounds) {
  VectOnForm f;
  auto* v = f.vect;
  // Of the five objects two qualify. The others each fail for one reason: a left edge below 0, a
  // style without vxvsSelectable, and a right edge too far out at 1000001.
  const int32_t inside = v->AddNewObject(vxkBOX, TRect{0, 0, 10, 10}, 0);
  const int32_t partlyNegative = v->AddNewObject(vxkBOX, TRect{-3, 0, 10, 10}, 0);
  // A line from right to left is judged with its corners in order.
  const int32_t reversedLine = v->AddNewObject(vxkLINE, TRect{50, 40, 5, 2}, 0);
  const int32_t locked = v->AddNewObject(vxkBOX, TRect{0, 0, 10, 10}, 0);
  v->SetObjStyle(locked, TVXVStyle{vxvsVisible});
  const int32_t far = v->AddNewObject(vxkBOX, TRect{0, 0, 1000001, 10}, 0);
  v->SelAllObjects();
  // The handles come in drawing order, as nothing was selected beforehand.
  EXPECT_EQ(editSelection(v), (std::vector<int32_t>{inside, reversedLine}));
  (void)partlyNegative;
  (void)far;
}

TEST(VectEditSelection, GroupNumbersStartAtOneThousand) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t a = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  const int32_t b = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  const int32_t c = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  v->GroupObjects(true);  // nothing selected: nothing happens
  EXPECT_EQ(v->GetObjGroupIndex(a), 0);
  v->AddSelObject(a);
  v->AddSelObject(b);
  // With true only the selected objects get the new number; c stays in group 0, which means no
  // group.
  v->GroupObjects(true);
  EXPECT_EQ(v->GetObjGroupIndex(a), 1000);
  EXPECT_EQ(v->GetObjGroupIndex(b), 1000);
  EXPECT_EQ(v->GetObjGroupIndex(c), 0);
  // A number above the starting value moves the next one: the new group gets the highest number in
  // use plus one, 1500 + 1 = 1501. With false it covers every object, selected or not.
  v->SetObjGroupIndex(c, 1500);
  v->GroupObjects(false);
  EXPECT_EQ(v->GetObjGroupIndex(a), 1501);
  EXPECT_EQ(v->GetObjGroupIndex(c), 1501);
  v->UnSelAllObjects();
  // b leaves the common group first; otherwise selecting it would bring a and c along and the
  // ungrouping of the selection would reach them too.
  v->SetObjGroupIndex(b, 20);
  v->AddSelObject(b);
  ASSERT_EQ(v->SelObjectsCount(), 1);
  v->UngroupObjects(true);
  EXPECT_EQ(v->GetObjGroupIndex(b), 0);
  EXPECT_EQ(v->GetObjGroupIndex(a), 1501);
  // With false the selection does not matter: a loses its group although only b is selected.
  v->UngroupObjects(false);
  EXPECT_EQ(v->GetObjGroupIndex(a), 0);
}

// ---------------------------------------------------------------------------
// lookup and order

TEST(VectEditOrder, LookupFindsTheLastMatchInDrawingOrder) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t a = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  const int32_t b = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  v->SetObjName(a, "twin");
  v->SetObjName(b, "twin");
  v->SetObjID(a, 5);
  v->SetObjID(b, 5);
  // Equal names and identifiers are allowed. The object drawn last, in front of the others, wins,
  // so the result depends on the drawing order and not on the handle.
  EXPECT_EQ(v->GetObjFromName("twin"), b);
  EXPECT_EQ(v->GetObjFromID(5), b);
  // The reference -1 means in front of everything. The order becomes b, a, and both lookups now
  // give a.
  v->SetObjFrontOf(a, -1);
  EXPECT_EQ(v->GetObjFromName("twin"), a);
  EXPECT_EQ(v->GetObjFromID(5), a);
  // Names are compared with regard to case, and a search without a match answers -1.
  EXPECT_EQ(v->GetObjFromName("Twin"), -1);
  EXPECT_EQ(v->GetObjFromID(6), -1);
}

TEST(VectEditOrder, FrontOfAndBackTo) {
  VectOnForm f;
  auto* v = f.vect;
  for (int i = 0; i < 4; ++i) v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  using Order = std::vector<int32_t>;
  // One move and the order expected after it: front chooses between SetObjFrontOf and
  // SetObjBackTo. The reference -1 goes all the way, -2 goes one place, and a handle puts the
  // object directly next to that one.
  struct OrderStep {
    bool front;
    int32_t h;
    int32_t ref;
    Order expected;
  };
  const OrderStep steps[] = {
      {true, 0, -1, {1, 2, 3, 0}},  {false, 0, -1, {0, 1, 2, 3}}, {true, 0, -2, {1, 0, 2, 3}},
      {true, 3, -2, {1, 0, 2, 3}},  {false, 2, -2, {1, 2, 0, 3}}, {false, 1, -2, {1, 2, 0, 3}},
      {true, 3, 1, {1, 3, 2, 0}},   {false, 0, 3, {1, 0, 3, 2}},
  };
  // The steps build on each other: every expected order is the starting point of the next, so a
  // step cannot be moved or removed alone. Moving 3 forward or 1 back by one place changes
  // nothing, as they are already at the ends.
  for (const OrderStep& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.front << " " << s.h << " " << s.ref);
    if (s.front)
      v->SetObjFrontOf(s.h, s.ref);
    else
      v->SetObjBackTo(s.h, s.ref);
    EXPECT_EQ(editDrawingOrder(v), s.expected);
  }
  // The selected objects, in selection order.
  v->AddSelObject(1);
  v->AddSelObject(0);
  // The handle -9 stands for the selection, here 1 and then 0. From 1, 0, 3, 2 the first move
  // gives 0, 3, 2, 1 and the second 3, 2, 1, 0, so the one selected last ends up in front.
  v->SetObjFrontOf(-9, -1);
  EXPECT_EQ(editDrawingOrder(v), (Order{3, 2, 1, 0}));
  // Each object in turn goes to the very back, so the selection arrives reversed: first 1, then 0
  // behind it.
  v->SetObjBackTo(-9, -1);
  EXPECT_EQ(editDrawingOrder(v), (Order{0, 1, 3, 2}));
}

// ---------------------------------------------------------------------------
// copying

TEST(VectEditCopy, CopiesCarryTheirOwnPicture) {
  VectOnForm f;
  VectOnForm g;
  auto* src = f.vect;
  auto* dst = g.vect;
  const int32_t pic = src->AddNewObject(vxkBITMAP, TRect{0, 0, 7, 5}, 0);
  // TRGB lists blue first, so {0, 0, 255} is red. The 8 x 6 picture matches the object's
  // rectangle, whose edges 7 and 5 are inclusive.
  auto red = plainPicture(8, 6, TRGB{0, 0, 255});
  src->SetObjBitmap(pic, red.get());
  const int32_t box = src->AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, 0x123456);
  src->SetObjName(box, "b");

  const int32_t copy = src->CopyObjectTo(pic, dst);
  EXPECT_EQ(copy, 0);
  ASSERT_NE(dst->GetObjBitmap(copy), nullptr);
  // The viewers must not share a bitmap: each has its own picture store with its own reference
  // count of 1, so removing an object from one cannot take the picture from the other.
  EXPECT_NE(dst->GetObjBitmap(copy), src->GetObjBitmap(pic));
  EXPECT_EQ(dst->GetObjBitmap(copy)->GetWidth(), 8);
  EXPECT_EQ(src->BitmapEntry(src->GetObjRecord(pic)->BitmapIdx).fRefCount, 1);
  EXPECT_EQ(dst->BitmapEntry(dst->GetObjRecord(copy)->BitmapIdx).fRefCount, 1);

  // The box is selected before the picture, against the drawing order. The copies follow the
  // selection, so the box becomes object 0 and the picture object 1 in the emptied target.
  src->AddSelObject(box);
  src->AddSelObject(pic);
  dst->RemoveAllObjects();
  src->CopySelectedObjectsTo(dst);
  ASSERT_EQ(dst->ObjectsCount(), 2);
  EXPECT_EQ(dst->GetObjName(0), "b");
  EXPECT_EQ(dst->GetObjPenColor(0), 0x123456);
  EXPECT_EQ(dst->GetObjKind(1), vxkBITMAP);

  // Into the same viewer: the copies are added behind the store.
  src->CopySelectedObjectsTo(src);
  // Exactly two objects are added although source and target are the same; the copies must not be
  // taken for further objects to copy.
  EXPECT_EQ(src->ObjectsCount(), 4);
  EXPECT_EQ(src->GetObjName(2), "b");
  EXPECT_EQ(src->GetObjKind(3), vxkBITMAP);
  EXPECT_EQ(src->GetObjBitmap(3)->GetWidth(), 8);
}

// ---------------------------------------------------------------------------
// alignment

struct VectEditAlignFixture : VectOnForm {
  // Two selected boxes of different size and one bystander on a 120 x 80 image, whose last column
  // is 119 and last row 79. a is selected first, which matters where the first object is the
  // reference. EXPECT is used because gtest's ASSERT macros cannot be used in a constructor.
  VectEditAlignFixture() {
    EXPECT_TRUE(vect->OwnBitmap()->Allocate(120, 80, vx24RGB));
    vect->Update();
    a = vect->AddNewObject(vxkBOX, TRect{30, 5, 50, 25}, 0);  // 21 x 21
    b = vect->AddNewObject(vxkBOX, TRect{10, 40, 20, 45}, 0);  // 11 x 6
    c = vect->AddNewObject(vxkBOX, TRect{100, 0, 104, 3}, 0);  // not selected
    vect->AddSelObject(a);
    vect->AddSelObject(b);
  }
  int32_t a = -1, b = -1, c = -1;
};

TEST(VectEditAlign, ValuesWorkedOutByHand) {
  // An alignment and the rectangles expected for a and b afterwards.
  struct AlignCase {
    TVXAlignLayers how;
    TRect a, b;
  };
  // The names starting with ilaAlignTo work against the image: centring a gives top 40 - 21 div 2
  // = 30, and b gets 40 - 6 div 2 = 37. The edge alignments use the outermost edge of the group,
  // so left is 10 from b and right is 50 from a. Matching gives b the 21 pixels of a, counted from
  // its own left or top.
  const AlignCase cases[] = {
      {ilaAlignToLeft, {0, 5, 20, 25}, {0, 40, 10, 45}},
      {ilaAlignToRight, {99, 5, 119, 25}, {109, 40, 119, 45}},
      {ilaAlignToTop, {30, 0, 50, 20}, {10, 0, 20, 5}},
      {ilaAlignToBottom, {30, 59, 50, 79}, {10, 74, 20, 79}},
      {ilaAlignToHorizontalCenter, {30, 30, 50, 50}, {10, 37, 20, 42}},
      {ilaAlignToVerticalCenter, {50, 5, 70, 25}, {55, 40, 65, 45}},
      {ilaAlignLeftEdges, {10, 5, 30, 25}, {10, 40, 20, 45}},
      {ilaAlignRightEdges, {30, 5, 50, 25}, {40, 40, 50, 45}},
      {ilaAlignTopEdges, {30, 5, 50, 25}, {10, 5, 20, 10}},
      {ilaAlignBottomEdges, {30, 25, 50, 45}, {10, 40, 20, 45}},
      {ilaMatchWidth, {30, 5, 50, 25}, {10, 40, 30, 45}},
      {ilaMatchHeight, {30, 5, 50, 25}, {10, 40, 20, 60}},
      // The first object's centre: 5 + 21 div 2 = 15, 30 + 21 div 2 = 40.
      {ilaAlignHorizontalCenters, {30, 5, 50, 25}, {10, 12, 20, 17}},
      {ilaAlignVerticalCenters, {30, 5, 50, 25}, {35, 40, 45, 45}},
  };
  for (const AlignCase& k : cases) {
    SCOPED_TRACE(int(k.how));
    // Each case gets a new fixture, so it starts from the original rectangles and not from the
    // result of the case before.
    VectEditAlignFixture f;
    f.vect->AlignObjects(k.how, true);
    EXPECT_EQ(editRectOf(f.vect, f.a), k.a);
    EXPECT_EQ(editRectOf(f.vect, f.b), k.b);
    EXPECT_EQ(editRectOf(f.vect, f.c), (TRect{100, 0, 104, 3}));
  }
}

TEST(VectEditAlign, NeedsASelectionAndTwoObjectsForRelativeAlignment) {
  VectEditAlignFixture f;
  auto* v = f.vect;
  // All objects, the selection only deciding whether anything happens.
  v->AlignObjects(ilaAlignTopEdges, false);
  EXPECT_EQ(v->GetObjTop(f.c), 0);
  EXPECT_EQ(v->GetObjTop(f.a), 0);
  // One selected object is too few for a relative alignment, even when the call covers all
  // objects, so a keeps its left edge. Aligning to the image has no such need and works next.
  v->UnSelObject(f.b);
  v->AlignObjects(ilaAlignLeftEdges, false);
  EXPECT_EQ(v->GetObjLeft(f.a), 30);
  v->AlignObjects(ilaAlignToLeft, true);
  EXPECT_EQ(v->GetObjLeft(f.a), 0);
  v->UnSelAllObjects();
  // Without any selection nothing moves, even though the call asks for all objects.
  v->AlignObjects(ilaAlignToRight, false);
  EXPECT_EQ(v->GetObjLeft(f.a), 0);
}

// ---------------------------------------------------------------------------
// rotation

TEST(VectEditRotate, BoxLineAndTextAboutTheirCentres) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 10, 20}, 0);
  // The centre is (5, 10) and the half sizes 5 and 10 change places: x runs from 5 - 10 to 5 + 10
  // and y from 10 - 5 to 10 + 5. The corners of a box are put back in order.
  v->RotateObject(box, 90, vxrObject);
  EXPECT_EQ(editRectOf(v, box), (TRect{-5, 5, 15, 15}));

  // 45 degrees about (5, 0): (-5, 0) turns to (-3.54, 3.54), rounded.
  const int32_t line = v->AddNewObject(vxkLINE, TRect{0, 0, 10, 0}, 0);
  v->RotateObject(line, 45, vxrObject);
  // A line keeps its start and end as they turned, so bottom is above top here; sorting the
  // corners would tip the line the other way.
  EXPECT_EQ(editRectOf(v, line), (TRect{1, 4, 9, -4}));
  // -315 is 45 as well.
  const int32_t line2 = v->AddNewObject(vxkLINE, TRect{0, 0, 10, 0}, 0);
  v->RotateObject(line2, -315, vxrObject);
  EXPECT_EQ(editRectOf(v, line2), (TRect{1, 4, 9, -4}));

  const int32_t text = v->AddNewObject(vxkTEXT, TRect{0, 0, 10, 20}, 0);
  v->SetObjFontAngle(text, 10);
  // 450 degrees turn the rectangle like 90. The font angle grows by the same turn and is brought
  // back into one circle: 10 + 450 = 460, which is 100.
  v->RotateObject(text, 450, vxrObject);
  EXPECT_EQ(editRectOf(v, text), (TRect{-5, 5, 15, 15}));
  EXPECT_DOUBLE_EQ(v->GetObjFontAngle(text), 100.0);
  EXPECT_TRUE(v->GetObjTextMaintainAlignmentOnRotate(text));
  // An angle that is not a number is refused before it can reach the coordinates.
  EXPECT_EQ(editFailureText([&] { v->RotateObject(text, std::nan(""), vxrObject); }), "Invalid angle");
}

TEST(VectEditRotate, PolylineAndAnglePointsTurnWithTheRectangle) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t poly = v->AddNewObject(vxkPOLYLINE, TRect{0, 0, 0, 0}, 0);
  v->SetObjPolylinePoints(poly, {TPoint{0, 0}, TPoint{10, 0}, TPoint{10, 4}});
  v->RotateObject(poly, 180, vxrObject);
  // About (5, 2): every point goes to (10 - x, 4 - y).
  EXPECT_EQ(v->GetObjPolylinePoints(poly, 0), (TPoint{10, 4}));
  EXPECT_EQ(v->GetObjPolylinePoints(poly, 1), (TPoint{0, 4}));
  EXPECT_EQ(v->GetObjPolylinePoints(poly, 2), (TPoint{0, 0}));

  const int32_t angle = v->AddNewObject(vxkANGLE, TRect{0, 0, 0, 0}, 0);
  // The vertex is (10, 10) with one arm to the right and one upwards, both 10 long, hence a square
  // rectangle around it.
  v->SetObjAnglePoints(angle, {TPoint{20, 10}, TPoint{10, 10}, TPoint{10, 0}});
  // Rectangle (0, 0)-(20, 20), centre (10, 10); a quarter turn
  // (x, y) -> (10 + dy, 10 - dx).
  v->RotateObject(angle, 90, vxrObject);
  EXPECT_EQ(v->GetObjAnglePoints(angle, 0), (TPoint{10, 0}));
  EXPECT_EQ(v->GetObjAnglePoints(angle, 1), (TPoint{10, 10}));
  EXPECT_EQ(v->GetObjAnglePoints(angle, 2), (TPoint{0, 10}));
  // Turning moves the points but must leave the enclosed angle at 90 degrees.
  EXPECT_NEAR(v->GetAngleValue(angle), 90.0, 1e-9);
}

// The rotation of the image processor, lent to the bitmaps for one test.
using EditProcessingServices = testing::ProcessingServicesScope;

TEST(VectEditRotate, APictureTurnsWithItsObjectAndItsSharers) {
  // Declared before the viewer, so the services are in place for the whole life of the form and
  // are withdrawn only after it is destroyed.
  EditProcessingServices services;
  VectOnForm f;
  auto* v = f.vect;
  const int32_t a = v->AddNewObject(vxkBITMAP, TRect{0, 0, 7, 5}, 0);
  const int32_t b = v->AddNewObject(vxkBITMAP, TRect{20, 0, 27, 5}, 0);
  auto picture = plainPicture(8, 6, TRGB{0, 0, 255});
  v->SetObjBitmap(a, picture.get());
  v->SetObjBitmap(b, picture.get());
  // Assigning the same picture twice stores it once, and both objects refer to that one entry. The
  // sharing is the precondition for the checks after the rotation.
  ASSERT_EQ(v->GetObjBitmap(a), v->GetObjBitmap(b));
  v->RotateObject(a, 90, vxrObject);
  // Centre (3, 2): (0, 0) -> (1, 5), (7, 5) -> (6, -2); a picture's
  // corners are left as they turned.
  EXPECT_EQ(editRectOf(v, a), (TRect{1, 5, 6, -2}));
  // A quarter turn exchanges the sides, 8 x 6 to 6 x 8.
  EXPECT_EQ(v->GetObjBitmap(a)->GetWidth(), 6);
  EXPECT_EQ(v->GetObjBitmap(a)->GetHeight(), 8);
  EXPECT_TRUE(v->GetObjBitmap(a)->HasAlphaChannel());
  // b shows the turned picture because it shares the entry, yet its own rectangle stays as it was:
  // only the object named in the call moves.
  EXPECT_EQ(v->GetObjBitmap(b)->GetWidth(), 6);
  EXPECT_EQ(editRectOf(v, b), (TRect{20, 0, 27, 5}));
}

TEST(VectEditRotate, AboutTheImageAndTheSelection) {
  VectOnForm f;
  auto* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(100, 60, vx24RGB));
  v->Update();
  const int32_t a = v->AddNewObject(vxkBOX, TRect{10, 20, 30, 25}, 0);
  const int32_t b = v->AddNewObject(vxkBOX, TRect{0, 0, 9, 9}, 0);
  // A quarter turn about (50, 50): (x, y) -> (y, 100 - x), which puts the
  // objects where they are on the image turned into 60 x 100.
  v->RotateAllObjects(90, vxrImage);
  EXPECT_EQ(editRectOf(v, a), (TRect{20, 70, 25, 90}));
  EXPECT_EQ(editRectOf(v, b), (TRect{0, 91, 9, 100}));
  // Half a turn about (50, 30) of the selected object only.
  v->AddSelObject(b);
  // Every point goes to (100 - x, 60 - y): (0, 91) to (100, -31) and (9, 100) to (91, -40).
  // Objects may end up outside the image and are not clipped. As in SetObjFrontOf, -9 stands for
  // the selection.
  v->RotateObject(-9, 180, vxrImage);
  EXPECT_EQ(editRectOf(v, b), (TRect{91, -40, 100, -31}));
  EXPECT_EQ(editRectOf(v, a), (TRect{20, 70, 25, 90}));
}

// ---------------------------------------------------------------------------
// measuring

struct VectEditMeasureFixture : VectOnForm {
  // The image of 120 x 80 is large enough for every point and pixel the measuring tests use, and
  // each test starts with no selection on it.
  VectEditMeasureFixture() {
    EXPECT_TRUE(vect->OwnBitmap()->Allocate(120, 80, vx24RGB));
    vect->Update();
    vect->SetSelectionBase(vxsbBitmap);
  }
};

TEST(VectEditMeasure, LengthAndAreaOfAPolygonSelection) {
  VectEditMeasureFixture f;
  auto* v = f.vect;
  // Without a selection both measures are 0 and nothing is raised.
  EXPECT_DOUBLE_EQ(v->GetSelectionLen(), 0.0);
  EXPECT_DOUBLE_EQ(v->GetSelectionArea(), 0.0);
  // A 30-40-50 triangle: perimeter 120, area 600.
  for (TPoint p : {TPoint{10, 10}, TPoint{40, 10}, TPoint{10, 50}}) v->AddSelPoint(p.X, p.Y);
  v->EndSelect();
  // Only three points were added; the side from the last back to the first is counted too: 30 + 50
  // + 40.
  EXPECT_NEAR(v->GetSelectionLen(), 120.0, 1e-9);
  EXPECT_NEAR(v->GetSelectionArea(), 600.0, 1e-9);

  // 100 pixels are 25 mm: the coefficients become 0.25.
  v->SetScaleFromPixels(100, 25.0);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 0.25);
  // A length takes the coefficient once, 120 * 0.25 = 30, while an area takes it on both axes,
  // hence 0.25 * 0.25 = 0.0625.
  EXPECT_NEAR(v->GetSelectionLen(), 30.0, 1e-9);
  EXPECT_NEAR(v->GetSelectionArea(), 600.0 * 0.0625, 1e-9);
  // The outline is 60 mm long: 0.5 per pixel, whatever the scale was.
  v->SetScaleFromSelectionLen(60.0);
  EXPECT_DOUBLE_EQ(v->MeasureCoefX(), 0.5);
  EXPECT_NEAR(v->GetSelectionLen(), 60.0, 1e-9);
  // The coefficient is the length divided by the number of pixels, so a count of 0 cannot give one
  // and is refused.
  EXPECT_EQ(editFailureText([&] { v->SetScaleFromPixels(0, 10.0); }), "Invalid scale");
}

TEST(VectEditMeasure, SubPolygonsAreClosedAndSummed) {
  VectEditMeasureFixture f;
  auto* v = f.vect;
  for (TPoint p : {TPoint{10, 10}, TPoint{40, 10}, TPoint{10, 50}}) v->AddSelPoint(p.X, p.Y);
  // The break ends the first outline. Without it the six points would form one polygon with a side
  // running from the first triangle to the second.
  v->AddSelBreak();
  for (TPoint p : {TPoint{60, 10}, TPoint{70, 10}, TPoint{60, 20}}) v->AddSelPoint(p.X, p.Y);
  v->EndSelect();
  // The second triangle has two sides of 10 and a long side of sqrt(100 + 100), and its area is 10
  // * 10 / 2 = 50, added to the 600 of the first. The line between the two outlines counts for
  // nothing.
  EXPECT_NEAR(v->GetSelectionLen(), 120.0 + 20.0 + std::sqrt(200.0), 1e-9);
  EXPECT_NEAR(v->GetSelectionArea(), 650.0, 1e-9);
}

TEST(VectEditMeasure, AreaOfAMaskWithoutPolygon) {
  VectEditMeasureFixture f;
  auto* v = f.vect;
  // Green with a red 10 x 10 square: selecting the red gives 100 pixels.
  TVXBitmap* bmp = v->OwnBitmap();
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x) {
      const bool square = x >= 20 && x < 30 && y >= 10 && y < 20;
      bmp->SetPixels_vx24RGB(x, y, square ? TRGB{0, 0, 255} : TRGB{0, 255, 0});
    }
  v->Update();
  v->SetSelectionMaskDepth(1);
  v->SelectColors(TRGB{0, 0, 255}, vxspReplace);
  // Fewer than three points are no polygon, so the area has to come from counting the selected
  // pixels of the mask. This check makes sure that this route is the one measured.
  ASSERT_LT(v->PolySelCount(), 3);
  EXPECT_NEAR(v->GetSelectionArea(), 100.0, 1e-9);
  // 2 pixels are 1 unit, so the coefficient is 0.5 and the 100 pixels count 100 * 0.5 * 0.5 = 25.
  v->SetScaleFromPixels(2, 1.0);
  EXPECT_NEAR(v->GetSelectionArea(), 25.0, 1e-9);
}

// ---------------------------------------------------------------------------
// pictures and visibility

TEST(VectEditPictures, FromAFileAStreamAndAnAlphaChannel) {
  // A 7 x 3 red picture written by ImageMagick.
  const std::string path = ::testing::TempDir() + "vect_edit_red.bmp";
  // The test needs the convert program on the search path; if it is missing or fails, the exit
  // status is not 0 and the test stops here.
  ASSERT_EQ(std::system(("convert -size 7x3 xc:red BMP3:" + path).c_str()), 0);
  // Loading from a file and from a stream goes through the format registry, so the services and
  // formats have to be registered before the first load.
  installIoServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkBITMAP, TRect{0, 0, 6, 2}, 0);
  EXPECT_TRUE(v->SetObjBitmapFromFile(h, path));
  TVXBitmap* pic = v->GetObjBitmap(h);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetWidth(), 7);
  EXPECT_EQ(pic->GetHeight(), 3);
  // The last column and row, so the check covers the whole extent of the picture and not just its
  // first pixel.
  EXPECT_EQ(pic->GetPixels_vx24RGB(6, 2), (TRGB{0, 0, 255}));

  // A file that is not there: false, the picture stays.
  EXPECT_FALSE(v->SetObjBitmapFromFile(h, path + ".missing"));
  EXPECT_EQ(v->GetObjBitmap(h)->GetWidth(), 7);

  TFileStream stream(path, fmOpenRead);
  const int32_t g = v->AddNewObject(vxkBITMAP, TRect{0, 0, 6, 2}, 0);
  EXPECT_TRUE(v->SetObjBitmapFromStream(g, &stream, 0));
  EXPECT_EQ(v->GetObjBitmap(g)->GetWidth(), 7);

  // No alpha channel was set on this object, yet asking for it gives one in the width of the
  // picture.
  TVXBitmap* alpha = v->GetObjBitmapAlpha(h);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetWidth(), 7);
  // Equal colour channels give 80 in a grey value of 8 bits, however the channels are weighted.
  auto grey = plainPicture(7, 3, TRGB{80, 80, 80});
  v->SetObjBitmapAlpha(h, grey.get());
  EXPECT_EQ(v->GetObjBitmapAlpha(h)->GetPixels_vx8(3, 1), 80);
  auto wrong = plainPicture(4, 4, TRGB{80, 80, 80});
  EXPECT_EQ(editFailureText([&] { v->SetObjBitmapAlpha(h, wrong.get()); }),
            "Alpha channel size differs from the picture");
  // The registry outlives this test, so the formats are taken out again to leave it as later tests
  // expect it.
  unregisterBuiltinFormats();
  std::remove(path.c_str());
}

TEST(VectEditPictures, StockIconsByIdentifier) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t h = v->AddNewObject(vxkBITMAP, TRect{0, 0, 31, 31}, 0);
  // Width and height differ so that exchanged arguments would show in the size check.
  v->SetObjBitmapICO(h, IDI_WARNING, 32, 24);
  TVXBitmap* pic = v->GetObjBitmap(h);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(std::make_pair(pic->GetWidth(), pic->GetHeight()), std::make_pair(32, 24));
  // The icon is drawn: not every pixel is the white it is drawn over.
  bool drawn = false;
  for (int32_t y = 0; y < 24 && !drawn; ++y)
    for (int32_t x = 0; x < 32 && !drawn; ++x) drawn = !(pic->GetPixels_vx24RGB(x, y) == TRGB{255, 255, 255});
  EXPECT_TRUE(drawn);
  // Identifiers that name no stock icon and absurd sizes leave the picture.
  for (const auto& [ico, w, hgt] : {std::tuple{1, 16, 16}, std::tuple{IDI_HAND, 0, 16}, std::tuple{IDI_HAND, 16, 5000}}) {
    // The object still has the 32 pixel wide icon from the first call; an accepted call would have
    // brought a width of 16 or 0.
    v->SetObjBitmapICO(h, ico, w, hgt);
    EXPECT_EQ(v->GetObjBitmap(h)->GetWidth(), 32);
  }
}

TEST(VectEditPictures, VisibilityFollowsStyleHidingAndTheView) {
  VectOnForm f;
  auto* v = f.vect;
  ASSERT_TRUE(v->OwnBitmap()->Allocate(120, 80, vx24RGB));
  v->Update();
  // One object lies inside the 120 x 80 image and one far beyond it; the second is not visible
  // although its style allows it.
  const int32_t near = v->AddNewObject(vxkBOX, TRect{10, 10, 20, 20}, 0);
  const int32_t far = v->AddNewObject(vxkBOX, TRect{900, 900, 910, 910}, 0);
  EXPECT_TRUE(v->ObjIsVisible(near));
  EXPECT_FALSE(v->ObjIsVisible(far));
  v->SetObjStyle(near, TVXVStyle{vxvsSelectable});
  EXPECT_FALSE(v->ObjIsVisible(near));
  // The style is made visible again first, so that the hiding set next is the only reason left for
  // the object not to show.
  v->SetObjStyle(near, TVXVStyle{vxvsVisible});
  v->SetAllObjectsHidden(true);
  EXPECT_FALSE(v->ObjIsVisible(near));
  // Hiding all objects does not change their styles, which is why this one shows again without its
  // style being set anew.
  v->SetAllObjectsHidden(false);
  EXPECT_TRUE(v->ObjIsVisible(near));
}

TEST(VectEditKeys, F2StartsAndEscapeEndsEditingOfTheFirstSelectedText) {
  VectOnForm f;
  auto* v = f.vect;
  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 5, 5}, 0);
  const int32_t text = v->AddNewObject(vxkTEXT, TRect{0, 0, 5, 5}, 0);
  // The function keys have consecutive codes, so this is F2.
  uint16_t key = VK_F1 + 1;
  v->AddSelObject(box);
  v->AddSelObject(text);
  v->KeyDown(key, TShiftState{});
  EXPECT_FALSE(v->IsEditMode());  // the first selected is a box
  v->UnSelObject(box);
  // The key is assigned again before each call, so no call depends on what the previous one left
  // in the variable.
  key = VK_F1 + 1;
  v->KeyDown(key, TShiftState{});
  EXPECT_TRUE(v->IsEditMode());
  // With the box gone the text is the first selected object, and it is the one being edited.
  EXPECT_EQ(v->ObjTextEditMode(), text);
  key = VK_ESCAPE;
  v->KeyDown(key, TShiftState{});
  EXPECT_FALSE(v->IsEditMode());
}

}  // namespace
}  // namespace varnexa
