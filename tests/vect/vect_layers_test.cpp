// The vector viewer's objects turned into layers of a plain viewer and the
// layers of a viewer turned back into objects: the layer kind of every object
// kind and back, the properties carried over one by one, what is left out,
// and round trips.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "tests/vect/vect_test_support.h"

namespace varnexa {
namespace {

using testing::plainPicture;
using testing::ProbeVect;
using testing::VectOnForm;

// A vector viewer and a plain viewer side by side on one form.
struct VectLayersPair {
  VectLayersPair() {
    // f is a member and so is built before this body runs, which means its form already exists to
    // own the second viewer.
    plain = new TVarnexaView(f.form.get());
    plain->SetParent(f.form.get());
    plain->SetBounds(0, 0, 160, 160);
  }
  VectOnForm f;
  TVarnexaView* plain = nullptr;  // owned by the form
};

// An object of Kind from (x1, y1) to (x2, y2) with a few common properties
// set apart from the template's.
TVXVObject* addLayersObject(ProbeVect* V, TVXVObjectKind Kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The returned pointer leads into the viewer's record heap, whose records can move as it grows.
  // Set the fields of one object before adding the next, or fetch the record again by its handle.
  const int32_t h = V->AddNewObject(Kind, TRect{x1, y1, x2, y2}, 0x0000FF);
  return V->GetObjRecord(h);
}

// Fills the font fields by hand to give known values to look for in the layer's font. The object
// must already have a LogFont; if not, the ASSERT ends this helper only and the test runs on.
void layersTestSetLogFont(TVXVObject& O, const char* Face, int32_t Height, bool Bold, bool Italic) {
  ASSERT_TRUE(O.LogFont.has_value());
  // Clearing the whole field and copying at most LF_FACESIZE - 1 characters keeps the name
  // terminated, however long Face is.
  std::memset(O.LogFont->lfFaceName, 0, sizeof O.LogFont->lfFaceName);
  std::strncpy(O.LogFont->lfFaceName, Face, LF_FACESIZE - 1);
  O.LogFont->lfHeight = Height;
  O.LogFont->lfWeight = Bold ? 700 : 400;
  O.LogFont->lfItalic = Italic ? 1 : 0;
  O.LogFont->lfUnderline = 0;
  // Strike-out is always set, so fsStrikeOut belongs in every style set expected of a font made
  // here.
  O.LogFont->lfStrikeOut = 1;
}

TEST(VectLayers, EveryObjectKindBecomesItsLayerKindAndKindsWithoutOneAreSkipped) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  // For a kind with hasLayer false the layer field is only a filler and is not compared.
  struct KindCase {
    TVXVObjectKind object;
    bool hasLayer;
    TVXLayerKind layer;
  };
  const KindCase cases[] = {
      {vxkNONE, false, vxlkImage},     {vxkLINE, true, vxlkLine},       {vxkBOX, true, vxlkShape},
      {vxkELLIPSE, true, vxlkShape},   {vxkARC, true, vxlkPolyline},    {vxkBITMAP, true, vxlkImage},
      {vxkTEXT, true, vxlkText},       {vxkRULER, true, vxlkLine},      {vxkPOLYLINE, true, vxlkPolyline},
      {vxkANGLE, true, vxlkAngle},     {vxkMEMO, true, vxlkText},       {vxkLINELABEL, true, vxlkLine},
      {vxkEXTENDED, false, vxlkImage},
  };
  for (const KindCase& c : cases) addLayersObject(v, c.object, 10, 10, 40, 30);
  const int32_t before = p.plain->LayersCount();
  v->CopyAllObjectsTo(p.plain);
  // next moves on only for kinds that have a layer. A skipped kind must therefore leave no gap,
  // and the layers must come in the order of the objects.
  int32_t next = before;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(int(c.object));
    if (!c.hasLayer) continue;
    ASSERT_LT(next, p.plain->LayersCount());
    EXPECT_EQ(p.plain->GetLayer(next)->Kind(), c.layer);
    ++next;
  }
  // Thirteen kinds are in the table, and all but vxkNONE and vxkEXTENDED give a layer: 13 - 2 =
  // 11.
  EXPECT_EQ(p.plain->LayersCount(), before + 11);
  // The last new layer is the current one.
  EXPECT_EQ(p.plain->LayersCurrent(), p.plain->LayersCount() - 1);
  // The copy must release every update lock it takes, or the plain viewer would stay frozen
  // afterwards.
  EXPECT_EQ(p.plain->LockUpdateCount(), 0);
}

TEST(VectLayers, CommonPropertiesOfABoxReachItsShapeLayer) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVXVObject* o = addLayersObject(v, vxkBOX, 50, 40, 20, 10);  // corners put in order by the store
  // Selectable and sizeable are left out, so the layer must come out not selectable and, for want
  // of sizeable, locked.
  o->Style = TVXVStyle{vxvsVisible, vxvsMoveable};
  o->Transparency = 120;
  o->BlendOperation = vxlMul;
  o->Name = "frame";
  o->GroupIndex = 4;
  o->AspectRatio = true;
  o->ID = 991;
  o->PenColor = 0x112233;
  o->PenWidth = 3;
  o->BrushStyle = bsSolid;
  o->BrushColor = 0x445566;
  o->softShadow->Enabled = true;
  o->softShadow->Radius = 6.5;
  o->softShadow->OffsetX = 2;
  o->softShadow->Intensity = 70;
  v->CopyAllObjectsTo(p.plain);

  // New layers are put at the end, so the copied one is the last. The cast gives null if the layer
  // has another class, which the ASSERT catches.
  auto* l = dynamic_cast<TVXShapeLayer*>(p.plain->GetLayer(p.plain->LayersCount() - 1));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Shape(), vxsRectangle);
  EXPECT_EQ(l->PosX(), 20);
  EXPECT_EQ(l->PosY(), 10);
  // An object's right and bottom edges belong to it while a layer stores a size, so 20..50 gives
  // 50 - 20 + 1 = 31 pixels. The height from 10..40 is 31 in the same way.
  EXPECT_EQ(l->Width(), 31);
  EXPECT_EQ(l->Height(), 31);
  EXPECT_TRUE(l->Visible());
  EXPECT_FALSE(l->Selectable());
  // Moveable but not sizeable: locked.
  EXPECT_TRUE(l->Locked());
  EXPECT_EQ(l->Transparency(), 120);
  EXPECT_EQ(l->Operation(), vxlMul);
  EXPECT_EQ(l->UserDataLen(), 0);
  EXPECT_EQ(l->Name(), "frame");
  EXPECT_EQ(l->GroupIndex(), 4);
  EXPECT_TRUE(l->AspectRatioLocked());
  EXPECT_EQ(l->Tag(), 991);
  EXPECT_EQ(l->BorderColor(), 0x112233);
  EXPECT_EQ(l->BorderWidth(), 3);
  EXPECT_EQ(l->FillColor(), 0x445566);
  EXPECT_TRUE(l->SoftShadow->Enabled);
  EXPECT_DOUBLE_EQ(l->SoftShadow->Radius, 6.5);
  EXPECT_EQ(l->SoftShadow->OffsetX, 2);
  EXPECT_EQ(l->SoftShadow->Intensity, 70);
}

TEST(VectLayers, ClearPenAndBrushGiveNoBorderAndNoFillAndEllipsesStayEllipses) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVXVObject* o = addLayersObject(v, vxkELLIPSE, 0, 0, 9, 4);
  // An object says "no outline" and "no fill" by a style, a shape layer by the colour clNone, so
  // both clear styles have to turn into that colour.
  o->PenStyle = psClear;
  o->BrushStyle = bsClear;
  v->CopyAllObjectsTo(p.plain);
  auto* l = dynamic_cast<TVXShapeLayer*>(p.plain->GetLayer(p.plain->LayersCount() - 1));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Shape(), vxsEllipse);
  EXPECT_EQ(l->BorderColor(), clNone);
  EXPECT_EQ(l->FillColor(), clNone);
  // The style was left as the template gives it. It includes moveable and sizeable, so the layer
  // is not locked.
  EXPECT_FALSE(l->Locked());
  EXPECT_TRUE(l->Selectable());
}

TEST(VectLayers, LineRulerAndLineLabelBecomeLineLayersWithTheirLabels) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  // The line runs from right to left on purpose. Unlike a box, a line must keep the order of its
  // ends, or its arrow would change sides.
  TVXVObject* line = addLayersObject(v, vxkLINE, 80, 10, 20, 50);
  line->BeginShape = vxsInArrow;
  line->EndShape = vxsNone;
  line->ShapeHeight = 14;
  line->PenWidth = 2;
  line->PenColor = 0x00AA00;
  line->Text = u"ignored";

  TVXVObject* ruler = addLayersObject(v, vxkRULER, 10, 100, 90, 100);
  ruler->RulerUnit = vxuCentimeters;
  ruler->TextEditable = false;
  ruler->PenColor = 0x0000CC;
  layersTestSetLogFont(*ruler, "DejaVu Sans", -15, true, false);

  TVXVObject* label = addLayersObject(v, vxkLINELABEL, 5, 5, 60, 5);
  label->Text = u"caf\u00e9";
  label->LabelPosition = vxlBegin;
  label->LabelBrushStyle = bsSolid;
  label->LabelBrushColor = 0x00FFFF;
  label->LabelBorder = vxlRoundRect;
  label->TextAlign = vxjRight;
  label->EndShape = vxsOutArrow;

  // The opposite of the label before it: no border, no fill and the position at the other end.
  TVXVObject* bare = addLayersObject(v, vxkLINELABEL, 0, 0, 10, 10);
  bare->LabelBorder = vxlNone;
  bare->LabelBrushStyle = bsClear;
  bare->LabelPosition = vxlEnd;

  const int32_t first = p.plain->LayersCount();
  v->CopyAllObjectsTo(p.plain);
  // Gives null when the layer at that place is not a line layer, so each result is checked before
  // it is used.
  auto lineAt = [&](int32_t i) { return dynamic_cast<TVXLineLayer*>(p.plain->GetLayer(first + i)); };

  TVXLineLayer* l = lineAt(0);
  ASSERT_NE(l, nullptr);
  // The line runs from (x1, y1) to (x2, y2), where the begin arrow sits.
  EXPECT_EQ(l->LinePoint1(), (TPoint{80, 10}));
  EXPECT_EQ(l->LinePoint2(), (TPoint{20, 50}));
  EXPECT_FALSE(l->IsRuler());
  // The text of a plain line still travels to the layer, but the label is hidden so that it does
  // not show.
  EXPECT_EQ(l->LabelPosition(), vxlpHide);
  EXPECT_EQ(l->LabelText(), "ignored");
  // A line layer has one arrow shape for both arrows of the objects: vxsInArrow here and
  // vxsOutArrow on the label below both become vxesArrow. The direction of the arrow is lost on
  // the way.
  EXPECT_EQ(l->StartShape(), vxesArrow);
  EXPECT_EQ(l->EndShape(), vxesNone);
  EXPECT_EQ(l->ShapeSize(), 14);
  EXPECT_EQ(l->LineWidth(), 2);
  EXPECT_EQ(l->LineColor(), 0x00AA00);

  TVXLineLayer* r = lineAt(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->LinePoint1(), (TPoint{10, 100}));
  EXPECT_EQ(r->LinePoint2(), (TPoint{90, 100}));
  EXPECT_TRUE(r->IsRuler());
  // RulerType was not set here, so this is the label position that goes with the template's ruler
  // type.
  EXPECT_EQ(r->LabelPosition(), vxlpBelow);
  EXPECT_EQ(r->RulerUnits(), vxuCentimeters);
  EXPECT_TRUE(r->ReadOnly());
  // The ruler gets bars at both ends although the test set no end shapes on it.
  EXPECT_EQ(r->StartShape(), vxesBar);
  EXPECT_EQ(r->EndShape(), vxesBar);
  EXPECT_EQ(r->LabelFont()->Name(), "DejaVu Sans");
  EXPECT_EQ(r->LabelFont()->Height(), -15);
  EXPECT_EQ(r->LabelFont()->Style(), (TFontStyles{fsBold, fsStrikeOut}));
  // A LOGFONT holds no colour, so the label's font takes that of the object's pen.
  EXPECT_EQ(r->LabelFont()->Color(), 0x0000CC);

  TVXLineLayer* t = lineAt(2);
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->IsRuler());
  // Objects keep their text as UTF-16 and layers as UTF-8, so the single unit U+00E9 becomes the
  // two bytes C3 A9.
  EXPECT_EQ(t->LabelText(), "caf\xC3\xA9");
  EXPECT_EQ(t->LabelPosition(), vxlpAtStart);
  EXPECT_EQ(t->LabelFillColor(), 0x00FFFF);
  EXPECT_EQ(t->LabelShape(), vxsRoundRect);
  EXPECT_EQ(t->LabelAlignment(), vxjRight);
  EXPECT_EQ(t->StartShape(), vxesNone);
  EXPECT_EQ(t->EndShape(), vxesArrow);
  EXPECT_FALSE(t->ReadOnly());

  TVXLineLayer* b = lineAt(3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->LabelPosition(), vxlpAtEnd);
  // A line layer has no shape value for "no border" in this mapping, so vxlNone arrives as a
  // border width of 0.
  EXPECT_EQ(b->LabelBorderWidth(), 0);
  EXPECT_EQ(b->LabelFillColor(), clNone);
}

TEST(VectLayers, PolylinePointsAreExpressedInTheLayersRange) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  // The rectangle is half as wide and half as high as the base box given below. Points copied
  // without scaling would land far outside the layer.
  TVXVObject* o = addLayersObject(v, vxkPOLYLINE, 10, 20, 110, 70);
  // Points in a base box of 0..200 x 0..100, drawn scaled into 10..110 x 20..70.
  o->PolyPoints = {TPoint{0, 0}, TPoint{100, 50}, TPoint{200, 100}, TPoint{0, 100}};
  o->PolyPointsCount = 4;
  o->PolyPointsAllocated = 4;
  o->PolyBaseX1 = 0;
  o->PolyBaseY1 = 0;
  o->PolyBaseX2 = 200;
  o->PolyBaseY2 = 100;
  o->PolyClosed = true;
  // A straight horizontal polyline: its base has no height.
  TVXVObject* flat = addLayersObject(v, vxkPOLYLINE, 0, 5, 50, 5);
  flat->PolyPoints = {TPoint{0, 5}, TPoint{50, 5}};
  flat->PolyPointsCount = 2;
  flat->PolyBaseX1 = 0;
  flat->PolyBaseY1 = 5;
  flat->PolyBaseX2 = 50;
  flat->PolyBaseY2 = 5;
  const int32_t first = p.plain->LayersCount();
  v->CopyAllObjectsTo(p.plain);

  auto* l = dynamic_cast<TVXPolylineLayer*>(p.plain->GetLayer(first));
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->PointCount(), 4);
  EXPECT_TRUE(l->PolylineClosed());
  // Range 0..1000 over the layer box 10..111 x 20..71 (101 x 51 pixels).
  const TDPoint expected[] = {{10, 20}, {10 + 50.5, 20 + 25.5}, {111, 71}, {10, 71}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TDPoint q = l->GetPointEx(i, vxpbBitmap);
    EXPECT_NEAR(q.X, expected[i].X, 1.0);
    EXPECT_NEAR(q.Y, expected[i].Y, 1.0);
  }
  auto* f = dynamic_cast<TVXPolylineLayer*>(p.plain->GetLayer(first + 1));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->PointCount(), 2);
  EXPECT_FALSE(f->PolylineClosed());
  // The base height is 5 - 5 = 0, and scaling by it would divide by zero. An infinity or NaN in y
  // fails this comparison, and the next check does the same for x.
  EXPECT_NEAR(f->GetPointEx(0, vxpbBitmap).Y, f->GetPointEx(1, vxpbBitmap).Y, 1e-9);
  EXPECT_TRUE(std::isfinite(f->GetPointEx(1, vxpbBitmap).X));
}

TEST(VectLayers, ArcBecomesAPolylineFromItsStartToItsEndAngle) {
  struct ArcCase {
    double a1, a2;
    // The sweep is a1 + 360 - a2 in degrees, less 360 when it goes beyond a full turn. The first
    // case gives 0 + 360 - 90 = 270. The last gives 0 + 360 - 360 = 0, which has to be taken as
    // the whole ellipse and not as an empty arc.
    double sweep;  // degrees, anticlockwise on screen
  };
  // Object angles in radians, y growing downwards; the arc runs
  // anticlockwise on screen from the start to the end point.
  const ArcCase cases[] = {
      {0.0, M_PI / 2, 270.0},
      {M_PI / 2, 0.0, 90.0},  // end below start: 90 + 360 - 0 = 450, less 360
      {0.0, 2 * M_PI, 360.0},  // the template's arc: the whole ellipse
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.a2);
    // Each case gets its own viewers, so the arc is the only object copied.
    VectLayersPair p;
    ProbeVect* v = p.f.vect;
    TVXVObject* o = addLayersObject(v, vxkARC, 0, 0, 100, 100);
    o->a1 = c.a1;
    o->a2 = c.a2;
    const int32_t first = p.plain->LayersCount();
    v->CopyAllObjectsTo(p.plain);
    auto* l = dynamic_cast<TVXPolylineLayer*>(p.plain->GetLayer(first));
    ASSERT_NE(l, nullptr);
    // With at least three points, the index PointCount() / 2 used below is neither the first point
    // nor the last.
    ASSERT_GE(l->PointCount(), 3);
    // Points on the ellipse inscribed in the layer box the object gave
    // (0..101 both ways), from the start point (angle -a1) anticlockwise by
    // the sweep. In bitmap pixels: the layer's box then shrinks to its points.
    const TDPoint s = l->GetPointEx(0, vxpbBitmap);
    const TDPoint e = l->GetPointEx(l->PointCount() - 1, vxpbBitmap);
    // The object measures angles with y growing downwards and onEllipse with y growing upwards, so
    // the sign changes. For a1 = M_PI / 2 the start is -90 degrees, which onEllipse puts at the
    // bottom, (50.5, 101).
    const double start = -c.a1 * 180 / M_PI;
    const double end = start + c.sweep;
    auto onEllipse = [](double deg) {
      const double r = deg * M_PI / 180;
      // The object covers 0..100 with both edges, which makes a box of 101 pixels with its centre
      // at 50.5. The sine is subtracted because y grows downwards in the bitmap.
      return TDPoint{50.5 + 50.5 * std::cos(r), 50.5 - 50.5 * std::sin(r)};
    };
    EXPECT_NEAR(s.X, onEllipse(start).X, 1.5);
    EXPECT_NEAR(s.Y, onEllipse(start).Y, 1.5);
    EXPECT_NEAR(e.X, onEllipse(end).X, 1.5);
    EXPECT_NEAR(e.Y, onEllipse(end).Y, 1.5);
    // Half-way along, the arc passes the point at the middle angle.
    const TDPoint m = l->GetPointEx(l->PointCount() / 2, vxpbBitmap);
    // The ends alone do not show which way round the arc went, and for the full ellipse they are
    // the same point. The middle does: in the second case it lies at -45 degrees, while the wrong
    // way round would pass 135. The wider tolerance allows for a middle point that falls beside
    // the exact angle.
    const TDPoint mid = onEllipse(start + c.sweep / 2);
    EXPECT_NEAR(m.X, mid.X, 6);
    EXPECT_NEAR(m.Y, mid.Y, 6);
  }
}

TEST(VectLayers, PictureAngleTextAndMemoBecomeTheirLayers) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  // The number of digits belongs to the viewer, not to the object. It has to reach the angle
  // layer's label as its decimal places.
  v->SetFloatDigits(3);
  TVXVObject* pic = addLayersObject(v, vxkBITMAP, 5, 6, 24, 15);
  auto picture = plainPicture(7, 3, TRGB{10, 20, 30});
  v->SetObjBitmap(v->GetObjFromIndex(0), picture.get());
  // The record is fetched again after the picture is set, so the changes below go to the one the
  // viewer now holds.
  pic = v->GetObjRecord(v->GetObjFromIndex(0));
  pic->BitmapBorder = true;
  pic->PenWidth = 5;

  TVXVObject* angle = addLayersObject(v, vxkANGLE, 0, 0, 10, 10);
  // The three points lie well outside the object's 0..10 rectangle. The layer has to be built from
  // the points, not from the rectangle.
  angle->AnglePoints[0] = TPoint{100, 20};
  angle->AnglePoints[1] = TPoint{40, 80};
  angle->AnglePoints[2] = TPoint{120, 90};
  angle->PenColor = 0x123456;
  layersTestSetLogFont(*angle, "DejaVu Serif", -2, false, true);

  TVXVObject* text = addLayersObject(v, vxkTEXT, 30, 40, 130, 80);
  text->Text = u"two\nlines";
  text->TextEditable = false;
  text->TextAlign = vxjCenter;
  text->PenColor = 0x00FF00;
  layersTestSetLogFont(*text, "DejaVu Sans", -12, false, false);

  TVXVObject* memo = addLayersObject(v, vxkMEMO, 0, 0, 50, 50);
  memo->Text = u"memo";
  memo->PenColor = 0x0000FF;
  memo->MemoBorderColor = 0xABCDEF;
  memo->MemoBorderStyle = psSolid;
  TVXVObject* clearMemo = addLayersObject(v, vxkMEMO, 0, 0, 50, 50);
  clearMemo->MemoBorderStyle = psClear;

  const int32_t first = p.plain->LayersCount();
  v->CopyAllObjectsTo(p.plain);

  auto* img = dynamic_cast<TVXImageLayer*>(p.plain->GetLayer(first));
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->GetBitmap()->Width(), 7);
  ASSERT_EQ(img->GetBitmap()->Height(), 3);
  // The last pixel of the last row shows that the picture came over whole and in its own size of 7
  // x 3, although the layer shows it at 20 x 10.
  EXPECT_EQ(static_cast<TRGB*>(img->GetBitmap()->GetScanLine(2))[6], (TRGB{10, 20, 30}));
  // From the object's rectangle with both edges counted: 24 - 5 + 1 = 20 wide and 15 - 6 + 1 = 10
  // high.
  EXPECT_EQ(img->Width(), 20);
  EXPECT_EQ(img->Height(), 10);
  EXPECT_EQ(img->PosX(), 5);
  // A framed picture gives a frame of width 1 at most.
  EXPECT_EQ(img->BorderWidth(), 1);

  auto* a = dynamic_cast<TVXAngleLayer*>(p.plain->GetLayer(first + 1));
  ASSERT_NE(a, nullptr);
  std::array<TPoint, 3> pts{};
  a->GetPointEx(pts, vxpbBitmap);
  EXPECT_EQ(pts[0], (TPoint{100, 20}));
  EXPECT_EQ(pts[1], (TPoint{40, 80}));
  EXPECT_EQ(pts[2], (TPoint{120, 90}));
  EXPECT_EQ(a->LabelDecimalPlaces(), 3);
  EXPECT_EQ(a->LabelFont()->Name(), "DejaVu Serif");
  // The height becomes a size of at least 3.
  EXPECT_EQ(a->LabelFont()->Size(), 3);
  EXPECT_EQ(a->LabelFont()->Style(), (TFontStyles{fsItalic, fsStrikeOut}));
  EXPECT_EQ(a->LabelFont()->Color(), 0x123456);

  auto* t = dynamic_cast<TVXTextLayer*>(p.plain->GetLayer(first + 2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text(), "two\nlines");
  EXPECT_TRUE(t->ReadOnly());
  EXPECT_EQ(t->Alignment(), vxjCenter);
  EXPECT_EQ(t->Font()->Name(), "DejaVu Sans");
  EXPECT_EQ(t->Font()->Height(), -12);
  EXPECT_EQ(t->Font()->Color(), 0x00FF00);
  // A text object uses its pen colour for the letters and the frame alike. A memo has a frame
  // colour of its own, as the checks on m show.
  EXPECT_EQ(t->BorderColor(), 0x00FF00);
  EXPECT_EQ(t->PosX(), 30);
  EXPECT_EQ(t->PosY(), 40);
  // Sized to the text, never below the object's box.
  EXPECT_GE(t->Width(), 101);
  // The least height is that of the object's box, 80 - 40 + 1 = 41, and the least width is 130 -
  // 30 + 1 = 101. The exact size depends on the font in use, so only the lower bounds are checked.
  EXPECT_GE(t->Height(), 41);

  auto* m = dynamic_cast<TVXTextLayer*>(p.plain->GetLayer(first + 3));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Text(), "memo");
  EXPECT_EQ(m->BorderColor(), 0xABCDEF);
  EXPECT_EQ(m->Font()->Color(), 0x0000FF);
  auto* cm = dynamic_cast<TVXTextLayer*>(p.plain->GetLayer(first + 4));
  ASSERT_NE(cm, nullptr);
  // As with a box, the clear border style turns into the colour clNone.
  EXPECT_EQ(cm->BorderColor(), clNone);
}

// ---- layers to objects ---------------------------------------------------------

TEST(VectLayers, LayersBecomeObjectsAndLayersWithoutCounterpartAreLeftOut) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVarnexaView* src = p.plain;
  struct ShapeCase {
    TVXShape shape;
    bool kept;
    TVXVObjectKind kind;
  };
  // Objects have no kind for stars or triangles, so those layers are dropped. A rounded rectangle
  // is kept as a plain box, at the cost of its corners.
  const ShapeCase shapes[] = {{vxsEllipse, true, vxkELLIPSE},
                              {vxsRectangle, true, vxkBOX},
                              {vxsRoundRect, true, vxkBOX},
                              {vxsStar5, false, vxkNONE},
                              {vxsTriangle, false, vxkNONE}};
  for (const ShapeCase& c : shapes) {
    const int32_t i = src->LayersAddEx(vxlkShape, 10, 10, 20, 20, nullptr, false, false, false, false);
    static_cast<TVXShapeLayer*>(src->GetLayer(i))->SetShape(c.shape);
  }
  src->LayersAddEx(vxlkImage, 0, 0, 5, 5, nullptr, false, false, false, false);
  src->LayersAddEx(vxlkPolyline, 0, 0, 5, 5, nullptr, false, false, false, false);
  src->LayersAddEx(vxlkText, 0, 0, 5, 5, nullptr, false, false, false, false);
  src->LayersAddEx(vxlkAngle, 0, 0, 5, 5, nullptr, false, false, false, false);
  // Layer 0, which the viewer already has, five shapes and the four layers added after them: 1 + 5
  // + 4 = 10.
  ASSERT_EQ(src->LayersCount(), 10);

  // The second argument lets layer 0 in and the third lets image layers in. With both false the
  // background, the image layer, the star and the triangle fall away, and 10 - 4 = 6 objects
  // remain.
  v->CopyAllLayersFrom(src, false, false);
  const TVXVObjectKind expected[] = {vxkELLIPSE, vxkBOX, vxkBOX, vxkPOLYLINE, vxkTEXT, vxkANGLE};
  ASSERT_EQ(v->ObjectsCount(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(v->GetObjKind(v->GetObjFromIndex(i)), expected[i]) << i;
  EXPECT_EQ(v->LockUpdateCount(), 0);

  // With image layers and layer 0: two bitmap objects more, layer 0 first.
  v->RemoveAllObjects();
  v->CopyAllLayersFrom(src, true, true);
  ASSERT_EQ(v->ObjectsCount(), 8);
  EXPECT_EQ(v->GetObjKind(v->GetObjFromIndex(0)), vxkBITMAP);
  // Layer 0, the ellipse and the two boxes take the places 0 to 3, so the image layer comes at 4,
  // in the order of the layers.
  EXPECT_EQ(v->GetObjKind(v->GetObjFromIndex(4)), vxkBITMAP);
  // Layer 0 alone, image layers still left out.
  v->RemoveAllObjects();
  v->CopyAllLayersFrom(src, true, false);
  // Layer 0 is an image layer itself. Letting it in by the second argument has no effect while the
  // third still keeps images out.
  EXPECT_EQ(v->ObjectsCount(), 6);
  // A null source adds nothing and takes nothing away: the six objects are still there.
  v->CopyAllLayersFrom(nullptr, true, true);
  EXPECT_EQ(v->ObjectsCount(), 6);
}

TEST(VectLayers, CommonLayerPropertiesReachTheObject) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVarnexaView* src = p.plain;
  const int32_t i = src->LayersAddEx(vxlkShape, 15, 25, 40, 30, nullptr, false, false, false, false);
  auto* s = static_cast<TVXShapeLayer*>(src->GetLayer(i));
  s->SetShape(vxsRectangle);
  s->SetVisible(true);
  s->SetSelectable(false);
  s->SetLocked(true);
  s->SetTransparency(77);
  s->SetOperation(vxlScreen);
  s->SetName("card");
  s->StoreGroupIndex(9);
  s->SetAspectRatioLocked(true);
  s->SetTag(1234);
  s->SetBorderColor(0x010203);
  s->SetBorderWidth(4);
  // A fill of clNone has to come back as a clear brush style. The second shape tests the reverse,
  // no border but a fill.
  s->SetFillColor(clNone);
  s->SoftShadow->Enabled = true;
  s->SoftShadow->OffsetY = 7;
  s->SoftShadow->ShadowColor = TRGB{1, 2, 3};
  const int32_t j = src->LayersAddEx(vxlkShape, 0, 0, 10, 10, nullptr, false, false, false, false);
  auto* s2 = static_cast<TVXShapeLayer*>(src->GetLayer(j));
  s2->SetShape(vxsEllipse);
  s2->SetBorderColor(clNone);
  s2->SetFillColor(0x00FF00);

  v->CopyAllLayersFrom(src, false, false);
  ASSERT_EQ(v->ObjectsCount(), 2);
  const TVXVObject* o = v->GetObjRecord(v->GetObjFromIndex(0));
  EXPECT_EQ(o->Kind, vxkBOX);
  EXPECT_EQ(o->x1, 15);
  EXPECT_EQ(o->y1, 25);
  // The object covers the layer's 40 x 30 pixels: x2 and y2 are its last ones.
  EXPECT_EQ(o->x2, 54);
  // The layer's size becomes a last pixel: 25 + 30 - 1 = 54 down and, by chance the same number,
  // 15 + 40 - 1 = 54 across.
  EXPECT_EQ(o->y2, 54);
  // Locked: neither moveable nor sizeable.
  EXPECT_EQ(o->Style, (TVXVStyle{vxvsVisible}));
  EXPECT_EQ(o->Transparency, 77);
  EXPECT_EQ(o->BlendOperation, vxlScreen);
  EXPECT_EQ(o->Name.value_or(""), "card");
  EXPECT_EQ(o->GroupIndex, 9);
  EXPECT_TRUE(o->AspectRatio);
  EXPECT_EQ(o->ID, 1234);
  EXPECT_EQ(o->PenStyle, psSolid);
  EXPECT_EQ(o->PenColor, 0x010203);
  EXPECT_EQ(o->PenWidth, 4);
  EXPECT_EQ(o->BrushStyle, bsClear);
  ASSERT_TRUE(o->softShadow.has_value());
  EXPECT_TRUE(o->softShadow->Enabled);
  EXPECT_EQ(o->softShadow->OffsetY, 7);
  EXPECT_EQ(o->softShadow->ShadowColor.g, 2);

  const TVXVObject* e = v->GetObjRecord(v->GetObjFromIndex(1));
  EXPECT_EQ(e->Kind, vxkELLIPSE);
  EXPECT_EQ(e->PenStyle, psClear);
  EXPECT_EQ(e->BrushStyle, bsSolid);
  EXPECT_EQ(e->BrushColor, 0x00FF00);
  // A layer that is not locked gives both moveable and sizeable, since a layer has one lock for
  // the two.
  EXPECT_EQ(e->Style, (TVXVStyle{vxvsVisible, vxvsSelectable, vxvsMoveable, vxvsSizeable}));
}

TEST(VectLayers, LineLayersBecomeRulersLabelledOrPlainLines) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVarnexaView* src = p.plain;
  // The pack-wide setting goes back as it was, whatever the test does.
  struct DecimalPlacesGuard {
    // The value is read when guard is made and written back by its destructor, which also runs
    // when a failed ASSERT returns from the test early.
    int32_t saved = VXGetGlobalSettings()->MeasureDecimalPlaces;
    ~DecimalPlacesGuard() { VXGetGlobalSettings()->MeasureDecimalPlaces = saved; }
  } guard;
  VXGetGlobalSettings()->MeasureDecimalPlaces = 4;
  // The layer is added without a size and gets its place from the two end points, given in bitmap
  // pixels. a becomes the start of the line and b its end, in whatever direction they lie.
  auto addLine = [&](TPoint a, TPoint b) {
    const int32_t i = src->LayersAddEx(vxlkLine, 0, 0, 0, 0, nullptr, false, false, false, false);
    auto* l = static_cast<TVXLineLayer*>(src->GetLayer(i));
    l->SetPoints(double(a.X), double(a.Y), double(b.X), double(b.Y), vxpbBitmap, false, true);
    return l;
  };
  TVXLineLayer* ruler = addLine({10, 10}, {90, 30});
  ruler->SetIsRuler(true);
  ruler->SetLabelPosition(vxlpAbove);
  ruler->SetRulerUnits(vxuInches);
  TVXLineLayer* labelled = addLine({5, 60}, {70, 20});
  labelled->SetLabelText("note");
  labelled->SetLabelPosition(vxlpAtStart);
  labelled->SetLabelFillColor(clNone);
  labelled->SetLabelShape(vxsEllipse);
  labelled->SetLabelBorderWidth(2);
  labelled->SetLabelBorderColor(0x202020);
  // The objects have no circle among the end shapes used here, so this one tests what becomes of a
  // shape without a direct match.
  labelled->SetStartShape(vxesCircle);
  labelled->SetEndShape(vxesNone);
  labelled->SetShapeSize(33);
  labelled->SetReadOnly(true);
  labelled->SetLabelAlignment(vxjRight);
  TFont font;
  font.SetName("DejaVu Sans Mono");
  font.SetHeight(-17);
  font.SetStyle(TFontStyles{fsBold, fsUnderline});
  labelled->SetLabelFont(&font);
  // A hidden label: a plain line, whatever its text.
  TVXLineLayer* hidden = addLine({1, 2}, {3, 40});
  hidden->SetLabelText("unseen");
  hidden->SetLabelPosition(vxlpHide);
  // A ruler whose label is at the end is a line label.
  TVXLineLayer* rulerAtEnd = addLine({0, 0}, {20, 0});
  rulerAtEnd->SetIsRuler(true);
  rulerAtEnd->SetLabelText("end");
  rulerAtEnd->SetLabelPosition(vxlpAtEnd);
  rulerAtEnd->SetLabelBorderColor(clNone);

  v->CopyAllLayersFrom(src, false, false);
  ASSERT_EQ(v->ObjectsCount(), 4);
  const TVXVObject* r = v->GetObjRecord(v->GetObjFromIndex(0));
  EXPECT_EQ(r->Kind, vxkRULER);
  EXPECT_EQ((TRect{r->x1, r->y1, r->x2, r->y2}), (TRect{10, 10, 90, 30}));
  // The label above the line becomes this ruler type. The position is carried by the type and not
  // by LabelPosition, as it is for a line label.
  EXPECT_EQ(r->RulerType, vxrtQuoteCenter);
  EXPECT_EQ(r->RulerUnit, vxuInches);
  // The pack-wide number of decimal places, set to 4 above, is taken over as the viewer's own and
  // so applies to all its objects.
  EXPECT_EQ(v->FloatDigits(), 4);

  const TVXVObject* t = v->GetObjRecord(v->GetObjFromIndex(1));
  EXPECT_EQ(t->Kind, vxkLINELABEL);
  // TRect serves here as four numbers to compare at once. Top is greater than bottom because the
  // line runs upwards, and the order of its ends must be kept.
  EXPECT_EQ((TRect{t->x1, t->y1, t->x2, t->y2}), (TRect{5, 60, 70, 20}));
  EXPECT_EQ(t->Text.value_or(u""), u"note");
  EXPECT_EQ(t->LabelPosition, vxlBegin);
  EXPECT_EQ(t->LabelBrushStyle, bsClear);
  EXPECT_EQ(t->LabelBorder, vxlEllipse);
  // The circle has become an arrow, the same shape that an arrow of a line layer comes back as.
  EXPECT_EQ(t->BeginShape, vxsOutArrow);
  EXPECT_EQ(t->EndShape, vxsNone);
  EXPECT_EQ(t->ShapeHeight, 33);
  EXPECT_FALSE(t->TextEditable);
  EXPECT_EQ(t->TextAlign, vxjRight);
  ASSERT_TRUE(t->LogFont.has_value());
  EXPECT_STREQ(t->LogFont->lfFaceName, "DejaVu Sans Mono");
  EXPECT_EQ(t->LogFont->lfHeight, -17);
  // Bold becomes the weight 700; the text font further down, which is not bold, gets 400.
  EXPECT_EQ(t->LogFont->lfWeight, 700);
  EXPECT_EQ(t->LogFont->lfUnderline, 1);
  EXPECT_EQ(t->LogFont->lfItalic, 0);

  const TVXVObject* h = v->GetObjRecord(v->GetObjFromIndex(2));
  EXPECT_EQ(h->Kind, vxkLINE);
  EXPECT_EQ((TRect{h->x1, h->y1, h->x2, h->y2}), (TRect{1, 2, 3, 40}));

  const TVXVObject* e = v->GetObjRecord(v->GetObjFromIndex(3));
  // The label's position decides before the ruler flag does. At an end of the line the object
  // becomes a line label although the layer is a ruler.
  EXPECT_EQ(e->Kind, vxkLINELABEL);
  EXPECT_EQ(e->LabelPosition, vxlEnd);
  // A border colour of clNone means no border, whatever shape the label has.
  EXPECT_EQ(e->LabelBorder, vxlNone);
}

TEST(VectLayers, PolylineAngleTextAndImageLayersBecomeTheirObjects) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVarnexaView* src = p.plain;
  const int32_t pi = src->LayersAddEx(vxlkPolyline, 0, 0, 0, 0, nullptr, false, false, false, false);
  auto* poly = static_cast<TVXPolylineLayer*>(src->GetLayer(pi));
  const std::vector<TPoint> pts{{20, 30}, {60, 30}, {60, 90}};
  poly->SetPoints(pts, true, vxpbBitmap);
  const int32_t ai = src->LayersAddEx(vxlkAngle, 0, 0, 0, 0, nullptr, false, false, false, false);
  auto* angle = static_cast<TVXAngleLayer*>(src->GetLayer(ai));
  const std::array<TPoint, 3> apts{TPoint{70, 10}, TPoint{20, 40}, TPoint{90, 60}};
  angle->SetPoints(apts, vxpbBitmap);
  const int32_t ti = src->LayersAddEx(vxlkText, 5, 5, 12, 12, nullptr, false, false, false, false);
  auto* text = static_cast<TVXTextLayer*>(src->GetLayer(ti));
  // The line break is CR LF here, while objects keep a single LF, so the text read back has one
  // character less.
  text->SetText("a rather long line\r\nand another");
  text->SetReadOnly(true);
  text->SetAlignment(vxjRight);
  TFont font;
  font.SetName("DejaVu Serif");
  font.SetHeight(-20);
  font.SetColor(0x0A0B0C);
  font.SetStyle(TFontStyles{fsItalic});
  text->SetFont(&font);
  auto picture = plainPicture(9, 4, TRGB{200, 100, 50});
  // The picture of 9 x 4 is shown at 18 x 8, so the checks can tell the size of the picture from
  // the size of the object.
  const int32_t ii = src->LayersAddEx(vxlkImage, 3, 4, 18, 8, picture.get(), true, false, false, false);
  TVXLayer* image = src->GetLayer(ii);
  image->SetBorderColor(0x00FF00);
  image->SetBorderWidth(3);
  // The same picture a second time, to see whether it is stored twice. This layer has a border
  // width but no border colour, and so no visible frame.
  const int32_t ii2 = src->LayersAddEx(vxlkImage, 0, 0, 0, 0, picture.get(), true, false, false, false);
  src->GetLayer(ii2)->SetBorderWidth(2);
  src->GetLayer(ii2)->SetBorderColor(clNone);

  v->CopyAllLayersFrom(src, false, true);
  ASSERT_EQ(v->ObjectsCount(), 5);

  const TVXVObject* o = v->GetObjRecord(v->GetObjFromIndex(0));
  EXPECT_EQ(o->Kind, vxkPOLYLINE);
  EXPECT_TRUE(o->PolyClosed);
  ASSERT_EQ(o->PolyPointsCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The layer keeps its points relative to its own box, so the way there and back may round each
    // one by up to a pixel.
    EXPECT_NEAR(o->PolyPoints[size_t(i)].X, pts[size_t(i)].X, 1);
    EXPECT_NEAR(o->PolyPoints[size_t(i)].Y, pts[size_t(i)].Y, 1);
  }
  // Points are kept in bitmap pixels: the base box is the rectangle.
  EXPECT_EQ((TRect{o->PolyBaseX1, o->PolyBaseY1, o->PolyBaseX2, o->PolyBaseY2}), (TRect{o->x1, o->y1, o->x2, o->y2}));

  const TVXVObject* a = v->GetObjRecord(v->GetObjFromIndex(1));
  EXPECT_EQ(a->Kind, vxkANGLE);
  // The object's rectangle is worked out from the vertex, point 1, and point 2 alone: 20 - 70 =
  // -50 to 20 + 70 = 90 across and 40 - 20 = 20 to 40 + 20 = 60 down. Point 0 has no part in it;
  // its y of 10 lies outside.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(a->AnglePoints[i], apts[size_t(i)]) << i;
  // Round the vertex: half-width |20 - 90|, half-height |40 - 60|.
  EXPECT_EQ((TRect{a->x1, a->y1, a->x2, a->y2}), (TRect{-50, 20, 90, 60}));

  const TVXVObject* t = v->GetObjRecord(v->GetObjFromIndex(2));
  EXPECT_EQ(t->Kind, vxkTEXT);
  EXPECT_EQ(t->Text.value_or(u""), u"a rather long line\nand another");
  EXPECT_FALSE(t->TextEditable);
  EXPECT_EQ(t->TextAlign, vxjRight);
  EXPECT_EQ(t->PenColor, 0x0A0B0C);
  ASSERT_TRUE(t->LogFont.has_value());
  EXPECT_STREQ(t->LogFont->lfFaceName, "DejaVu Serif");
  EXPECT_EQ(t->LogFont->lfHeight, -20);
  EXPECT_EQ(t->LogFont->lfItalic, 1);
  EXPECT_EQ(t->LogFont->lfWeight, 400);
  // The source text layer was sized to its text.
  EXPECT_GT(text->Width(), 12);

  const TVXVObject* b = v->GetObjRecord(v->GetObjFromIndex(3));
  EXPECT_EQ(b->Kind, vxkBITMAP);
  // The layer's size turned into last pixels: 3 + 18 - 1 = 20 and 4 + 8 - 1 = 11.
  EXPECT_EQ((TRect{b->x1, b->y1, b->x2, b->y2}), (TRect{3, 4, 20, 11}));
  EXPECT_TRUE(b->BitmapBorder);
  EXPECT_EQ(b->PenWidth, 3);
  TVXBitmap* got = v->GetObjBitmap(v->GetObjFromIndex(3));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Width(), 9);
  // The last pixel of the unscaled 9 x 4 picture; the object's rectangle does the enlarging.
  EXPECT_EQ(static_cast<TRGB*>(got->GetScanLine(3))[8], (TRGB{200, 100, 50}));
  const TVXVObject* b2 = v->GetObjRecord(v->GetObjFromIndex(4));
  // The layer's border width is 2, but with the colour clNone nothing of it would show, so the
  // object gets no frame.
  EXPECT_FALSE(b2->BitmapBorder);
  // Equal pictures share one entry.
  EXPECT_EQ(b2->BitmapIdx, b->BitmapIdx);
}

// ---- round trips -----------------------------------------------------------------

TEST(VectLayers, ObjectsSurviveARoundTripThroughLayers) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  TVXVObject* box = addLayersObject(v, vxkBOX, 12, 14, 52, 44);
  box->Style = TVXVStyle{vxvsVisible, vxvsSelectable, vxvsMoveable};
  box->PenColor = 0x102030;
  box->PenWidth = 2;
  box->BrushStyle = bsSolid;
  box->BrushColor = 0x405060;
  box->Transparency = 200;
  box->Name = "b";
  box->ID = 5;
  box->GroupIndex = 0;
  TVXVObject* line = addLayersObject(v, vxkLINE, 90, 80, 30, 20);
  // Every arrow comes back from a layer as vxsOutArrow, so this is the arrow that can survive the
  // trip. vxsInArrow would return changed.
  line->BeginShape = vxsOutArrow;
  line->ShapeHeight = 25;
  TVXVObject* ruler = addLayersObject(v, vxkRULER, 10, 120, 110, 150);
  ruler->RulerUnit = vxuMillimeters;
  TVXVObject* label = addLayersObject(v, vxkLINELABEL, 0, 0, 40, 40);
  label->Text = u"lbl";
  label->LabelPosition = vxlBegin;
  TVXVObject* angle = addLayersObject(v, vxkANGLE, 0, 0, 0, 0);
  angle->AnglePoints[0] = TPoint{30, 5};
  angle->AnglePoints[1] = TPoint{10, 50};
  angle->AnglePoints[2] = TPoint{60, 45};
  TVXVObject* text = addLayersObject(v, vxkTEXT, 20, 20, 200, 90);
  text->Text = u"hello";
  text->TextAlign = vxjCenter;
  // Has no layer kind, so it drops out on the way: seven objects go in and six come back.
  TVXVObject* ext = addLayersObject(v, vxkEXTENDED, 0, 0, 5, 5);
  (void)ext;

  v->CopyAllObjectsTo(p.plain);
  // The layers are read into a fresh viewer, so that nothing found there can be left over from the
  // objects that were sent.
  VectLayersPair back;
  ProbeVect* w = back.f.vect;
  // Layer 0 of the plain viewer did not come from an object, so it stays out.
  w->CopyAllLayersFrom(p.plain, false, false);
  // The user-defined object had no layer.
  ASSERT_EQ(w->ObjectsCount(), 6);
  // Goes from the place in the drawing order to the handle and from there to the record. All
  // objects have been added by now, so the pointers it gives stay good for the checks.
  auto rec = [&](int32_t i) { return w->GetObjRecord(w->GetObjFromIndex(i)); };

  const TVXVObject* b = rec(0);
  EXPECT_EQ(b->Kind, vxkBOX);
  EXPECT_EQ((TRect{b->x1, b->y1, b->x2, b->y2}), (TRect{12, 14, 52, 44}));
  // Moveable without sizeable was locked: neither comes back.
  EXPECT_EQ(b->Style, (TVXVStyle{vxvsVisible, vxvsSelectable}));
  EXPECT_EQ(b->PenColor, 0x102030);
  EXPECT_EQ(b->PenWidth, 2);
  EXPECT_EQ(b->BrushStyle, bsSolid);
  EXPECT_EQ(b->BrushColor, 0x405060);
  EXPECT_EQ(b->Transparency, 200);
  EXPECT_EQ(b->Name.value_or(""), "b");
  EXPECT_EQ(b->ID, 5);

  const TVXVObject* l = rec(1);
  EXPECT_EQ(l->Kind, vxkLINE);
  // The reversed ends come back in the same order, which keeps the arrow at the start of the line.
  EXPECT_EQ((TRect{l->x1, l->y1, l->x2, l->y2}), (TRect{90, 80, 30, 20}));
  EXPECT_EQ(l->BeginShape, vxsOutArrow);
  EXPECT_EQ(l->EndShape, vxsNone);
  EXPECT_EQ(l->ShapeHeight, 25);

  const TVXVObject* r = rec(2);
  EXPECT_EQ(r->Kind, vxkRULER);
  EXPECT_EQ((TRect{r->x1, r->y1, r->x2, r->y2}), (TRect{10, 120, 110, 150}));
  EXPECT_EQ(r->RulerUnit, vxuMillimeters);

  const TVXVObject* lb = rec(3);
  EXPECT_EQ(lb->Kind, vxkLINELABEL);
  EXPECT_EQ(lb->Text.value_or(u""), u"lbl");
  EXPECT_EQ(lb->LabelPosition, vxlBegin);

  const TVXVObject* a = rec(4);
  EXPECT_EQ(a->Kind, vxkANGLE);
  // Unlike polyline points, the three angle points are expected back exactly, without a tolerance.
  EXPECT_EQ(a->AnglePoints[0], (TPoint{30, 5}));
  EXPECT_EQ(a->AnglePoints[1], (TPoint{10, 50}));
  EXPECT_EQ(a->AnglePoints[2], (TPoint{60, 45}));

  const TVXVObject* t = rec(5);
  EXPECT_EQ(t->Kind, vxkTEXT);
  EXPECT_EQ(t->Text.value_or(u""), u"hello");
  EXPECT_EQ(t->TextAlign, vxjCenter);
  EXPECT_EQ(t->x1, 20);
  EXPECT_EQ(t->y1, 20);
  // The text layer may have grown to fit its text but not shrunk below the object's box, so the
  // corner can only stay or move outwards.
  EXPECT_GE(t->x2, 200);
  EXPECT_GE(t->y2, 90);
}

TEST(VectLayers, ARoundedRectangleLayerComesBackAsARectangleShape) {
  VectLayersPair p;
  ProbeVect* v = p.f.vect;
  const int32_t i = p.plain->LayersAddEx(vxlkShape, 4, 6, 30, 20, nullptr, false, false, false, false);
  // The rounding has no field in the object. It is lost on the first step, and the second can only
  // make a plain rectangle.
  static_cast<TVXShapeLayer*>(p.plain->GetLayer(i))->SetShape(vxsRoundRect);
  v->CopyAllLayersFrom(p.plain, false, false);
  ASSERT_EQ(v->ObjectsCount(), 1);
  EXPECT_EQ(v->GetObjKind(v->GetObjFromIndex(0)), vxkBOX);
  VectLayersPair q;
  v->CopyAllObjectsTo(q.plain);
  auto* s = dynamic_cast<TVXShapeLayer*>(q.plain->GetLayer(q.plain->LayersCount() - 1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Shape(), vxsRectangle);
  // TRect holds position and size here, not corners. The object covers 4..33 x 6..25, and 33 - 4 +
  // 1 = 30 and 25 - 6 + 1 = 20 give the first size back, so no pixel is gained or lost on the way.
  EXPECT_EQ((TRect{s->PosX(), s->PosY(), s->Width(), s->Height()}), (TRect{4, 6, 30, 20}));
}

}  // namespace
}  // namespace varnexa
