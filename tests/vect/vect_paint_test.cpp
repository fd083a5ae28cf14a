// The painting of the vector viewer over its image (read back from the
// painted window), the grips of the selected objects, the hit tests of each
// kind of object, the measurement hint, and the repaint and visibility of a
// user-defined object on its layer.

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/widgets/widget_test_support.h"
#include "vect/extended_object.h"
#include "vect/varnexa_vect.h"

namespace varnexa {
namespace {

// A vector viewer with its hit tests opened up and its repaint requests
// recorded.
class VptVect : public TVarnexaVect {
public:
  using TVarnexaVect::TVarnexaVect;
  using TVarnexaVect::findGripAt;
  using TVarnexaVect::findObjectAt;
  using TVarnexaVect::gripHit;
  using TVarnexaVect::updateObjectRect;
  void UpdateRect(const TRect& rclip, bool UpdateNow) override {
    updated.push_back(rclip);
    TVarnexaVect::UpdateRect(rclip, UpdateNow);
  }
  std::vector<TRect> updated;
};

class VptShape : public TVXExtendedObject {};

struct VptForm {
  explicit VptForm(int32_t ImageSide = 80) : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 200, 200);
    v = new VptVect(form.get());
    v->SetParent(form.get());
    v->SetBounds(0, 0, 160, 160);
    v->SetObjAntialias(false);
    EXPECT_TRUE(v->OwnBitmap()->Allocate(ImageSide, ImageSide, vx24RGB));
    v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
    v->Update();
    form->Show();
    testing::processEventsUntil([&] { return widget()->isVisible(); });
  }
  QWidget* widget() const { return testing::widgetOf(v); }
  // The window as it paints itself.
  QImage shot() const { return widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // A red object of Kind in Rect (bitmap pixels) with a clear brush.
  int32_t add(TVXVObjectKind Kind, const TRect& Rect, TBrushStyle Brush = bsClear, int32_t Pen = 1) {
    const int32_t h = v->AddNewObject(Kind, Rect, clRed);
    v->SetObjPenColor(h, clRed);
    v->SetObjBrushColor(h, clRed);
    v->SetObjBrushStyle(h, Brush);
    v->SetObjPenWidth(h, Pen);
    return h;
  }
  // The hit test at the screen place of the bitmap point (X, Y).
  int32_t hit(int32_t X, int32_t Y, double& Distance) const {
    return v->FindObjectAt(v->XBmp2Scr(X), v->YBmp2Scr(Y), Distance);
  }

  std::unique_ptr<TForm> form;
  VptVect* v = nullptr;  // owned by the form
};

bool vptRed(const QImage& Shot, int32_t X, int32_t Y) {
  const QColor c = Shot.pixelColor(X, Y);
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool vptWhite(const QImage& Shot, int32_t X, int32_t Y) { return Shot.pixelColor(X, Y) == QColor(255, 255, 255); }

// The grip fill ($BAFFFF, pale yellow) over white.
bool vptGripFill(const QImage& Shot, int32_t X, int32_t Y) {
  const QColor c = Shot.pixelColor(X, Y);
  return c.red() > 235 && c.green() > 235 && c.blue() < 235 && c.blue() > 150;
}

TEST(VectPaint, TheWindowShowsObjectsWhereTheZoomAndScrollPutThem) {
  // Anchored to layers the objects are drawn over their layer, otherwise
  // over the whole painting.
  for (const bool anchored : {true, false}) {
    SCOPED_TRACE(anchored);
    VptForm f(200);
    f.v->SetObjAnchorToLayers(anchored);
    f.add(vxkBOX, TRect{30, 20, 39, 29}, bsSolid);
    struct Case {
      double zoom;
      int32_t viewX, viewY;
    };
    for (const Case& c : {Case{100, 0, 0}, Case{200, 0, 0}, Case{200, 30, 20}}) {
      SCOPED_TRACE(c.zoom);
      SCOPED_TRACE(c.viewX);
      f.v->SetZoom(c.zoom);
      f.v->SetViewXY(c.viewX, c.viewY);
      ASSERT_EQ(f.v->ViewX(), c.viewX);
      const QImage shot = f.shot();
      const int32_t k = static_cast<int32_t>(c.zoom / 100);
      // The box's screen place follows from the zoom and the scroll alone.
      const int32_t left = f.v->OffsetX() + 30 * k - c.viewX, top = f.v->OffsetY() + 20 * k - c.viewY;
      EXPECT_EQ(f.v->XBmp2Scr(30), left);
      EXPECT_TRUE(vptRed(shot, left + 1, top + 1));
      EXPECT_TRUE(vptRed(shot, left + 10 * k - 2, top + 10 * k - 2));
      EXPECT_TRUE(vptWhite(shot, left - 3, top + 5));
      EXPECT_TRUE(vptWhite(shot, left + 10 * k + 2, top + 5));
      EXPECT_EQ(f.v->ObjDrawed(), 1);
    }
    // Held twice and let go once, the objects stay off the window.
    f.v->SetZoom(100);
    f.v->SetViewXY(0, 0);
    f.v->ObjLockPaint();
    f.v->ObjLockPaint();
    f.v->ObjUnLockPaint();
    f.v->Update();
    const int32_t x = f.v->XBmp2Scr(34), y = f.v->YBmp2Scr(24);
    EXPECT_TRUE(vptWhite(f.shot(), x, y));
    f.v->ObjUnLockPaint();
    f.v->Update();
    EXPECT_TRUE(vptRed(f.shot(), x, y));
  }
}

TEST(VectPaint, TheEditedPolylineShowsItsPoints) {
  VptForm f;
  const int32_t poly = f.add(vxkPOLYLINE, TRect{10, 10, 40, 40});
  f.v->SetObjPolylinePoints(poly, {TPoint{10, 10}, TPoint{40, 10}, TPoint{40, 40}});
  TVXVStyle style = f.v->GetObjStyle(poly);
  style.Include(vxvsHideGrips);  // the grips would cover the points
  f.v->SetObjStyle(poly, style);
  f.v->AddSelObject(poly);
  // Beside the first point, off the polyline: inside the point's red
  // circle only while the polyline is edited.
  const int32_t x = f.v->XBmp2Scr(10) - 1, y = f.v->YBmp2Scr(10) + 1;
  EXPECT_TRUE(vptWhite(f.shot(), x, y));
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miEditPolyline});
  EXPECT_TRUE(vptRed(f.shot(), x, y));
  // Only for a single selected polyline.
  const int32_t other = f.add(vxkBOX, TRect{60, 60, 70, 70});
  f.v->AddSelObject(other);
  f.v->Update();
  EXPECT_TRUE(vptWhite(f.shot(), x, y));
}

TEST(VectPaint, GripsAreDrawnAtTheCornersOfSelectedObjectsOnly) {
  struct Case {
    const char* name;
    bool select;
    bool hideGrips;
    bool hidden;
    bool expectGrips;
  };
  for (const Case& c : {Case{"selected", true, false, false, true}, Case{"not selected", false, false, false, false},
                        Case{"hide grips", true, true, false, false}, Case{"hidden", true, false, true, false}}) {
    SCOPED_TRACE(c.name);
    VptForm f;
    const int32_t h = f.add(vxkBOX, TRect{20, 20, 50, 40});
    if (c.select) f.v->AddSelObject(h);
    TVXVStyle style = f.v->GetObjStyle(h);
    if (c.hideGrips) style.Include(vxvsHideGrips);
    if (c.hidden) style.Exclude(vxvsVisible);
    f.v->SetObjStyle(h, style);
    if (c.select && !f.v->IsSelObject(h)) f.v->AddSelObject(h);
    f.v->Update();
    const QImage shot = f.shot();
    const int32_t X1 = f.v->XBmp2Scr(20), Y1 = f.v->YBmp2Scr(20), X2 = f.v->XBmp2Scr(50), Y2 = f.v->YBmp2Scr(40);
    // Outside the box, within the grip's circle: the four corners and the
    // middle of the top side.
    for (const TPoint p : {TPoint{X1 - 2, Y1 - 1}, TPoint{X2 + 2, Y2 + 1}, TPoint{X2 + 2, Y1 - 1},
                           TPoint{X1 - 2, Y2 + 1}, TPoint{(X1 + X2) / 2, Y1 - 2}})
      EXPECT_EQ(vptGripFill(shot, p.X, p.Y), c.expectGrips) << p.X << "," << p.Y;
    // Between the grips the background stays.
    EXPECT_TRUE(vptWhite(shot, X1 + 8, Y1 - 3));
  }
}

TEST(VectPaint, AGripPictureReplacesTheDrawnGripsAndSetsTheirSize) {
  VptForm f;
  const int32_t h = f.add(vxkBOX, TRect{20, 20, 50, 40});
  f.v->AddSelObject(h);
  TPicture picture;
  picture.Bitmap()->SetSize(8, 6);
  picture.Bitmap()->Canvas()->Brush()->SetColor(clBlue);
  picture.Bitmap()->Canvas()->FillRect(TRect{0, 0, 8, 6});
  f.v->SetObjGripImage(&picture);
  EXPECT_EQ(f.v->ObjGripSize(), 4);
  f.v->Update();
  const QImage shot = f.shot();
  // The picture's top-left corner at (x - 4, y - 3) of each grip.
  const int32_t X2 = f.v->XBmp2Scr(50), Y2 = f.v->YBmp2Scr(40);
  EXPECT_EQ(shot.pixelColor(X2 - 4, Y2 - 3), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(X2 + 3, Y2 + 2), QColor(0, 0, 255));
  EXPECT_TRUE(vptWhite(shot, X2 + 4, Y2 + 3));
}

TEST(VectPaint, TheGripHitTestLeavesTheRightAndBottomEdgesOut) {
  VptForm f;
  f.v->SetObjGripSize(5);
  struct Case {
    int32_t x, y;
    bool hit;
  };
  for (const Case& c : {Case{100, 100, true}, Case{95, 95, true}, Case{104, 104, true}, Case{105, 100, false},
                        Case{100, 105, false}, Case{94, 100, false}, Case{100, 94, false}})
    EXPECT_EQ(f.v->gripHit(100, 100, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(VectPaint, TheGripUnderThePointOfASelectedObject) {
  VptForm f;
  const int32_t box = f.add(vxkBOX, TRect{20, 20, 50, 40});
  const int32_t line = f.add(vxkLINE, TRect{20, 60, 60, 60});
  const int32_t angle = f.add(vxkANGLE, TRect{60, 10, 75, 30});
  f.v->SetObjAnglePoints(angle, {TPoint{60, 10}, TPoint{75, 10}, TPoint{75, 30}});
  for (const int32_t h : {box, line, angle}) f.v->AddSelObject(h);
  const auto at = [&](int32_t X, int32_t Y) { return TPoint{f.v->XBmp2Scr(X), f.v->YBmp2Scr(Y)}; };
  const int32_t X1 = f.v->XBmp2Scr(20), Y1 = f.v->YBmp2Scr(20), X2 = f.v->XBmp2Scr(50), Y2 = f.v->YBmp2Scr(40);
  const int32_t mx = (X1 + X2) / 2, my = (Y1 + Y2) / 2, LY = f.v->YBmp2Scr(60), LX2 = f.v->XBmp2Scr(60);
  struct Case {
    TPoint at;
    TVXVGripping grip;
    int32_t hobj;
  };
  const Case cases[] = {
      {{X1, Y1}, vxgrTopLeft, box},          {{X1 + 4, Y1 + 4}, vxgrTopLeft, box},
      {{X2, Y2}, vxgrBottomRight, box},      {{X2, Y1}, vxgrTopRight, box},
      {{X1, Y2}, vxgrBottomLeft, box},       {{X1, my}, vxgrLeft, box},
      {{X2, my}, vxgrRight, box},            {{mx, Y1}, vxgrUpper, box},
      {{mx, Y2}, vxgrBottom, box},           {{X1 + 8, Y1}, vxgrTranslation, box},
      {{mx, my}, vxgrNone, -1},              {{LX2, LY}, vxgrBottomRight, line},
      {{(X1 + LX2) / 2, LY}, vxgrTranslation, line},
      // An angle's grips are its points; its box corners are none.
      {at(60, 10), vxgrAngle0, angle},       {at(75, 10), vxgrAngle1, angle},
      {at(75, 30), vxgrAngle2, angle},       {at(68, 10), vxgrTranslation, angle},
      {at(60, 30), vxgrNone, -1},
  };
  for (const Case& c : cases) {
    int32_t h = -5;
    EXPECT_EQ(f.v->findGripAt(c.at.X, c.at.Y, h), c.grip) << c.at.X << "," << c.at.Y;
    EXPECT_EQ(h, c.hobj) << c.at.X << "," << c.at.Y;
  }
  // Not sizeable: every grip moves; not moveable: moving is refused.
  int32_t h = -5;
  f.v->SetObjStyle(box, TVXVStyle{vxvsSelectable, vxvsVisible, vxvsMoveable});
  EXPECT_EQ(f.v->findGripAt(X1, Y1, h), vxgrTranslation);
  f.v->SetObjStyle(box, TVXVStyle{vxvsSelectable, vxvsVisible, vxvsSizeable});
  EXPECT_EQ(f.v->findGripAt(X1, Y1, h), vxgrTopLeft);
  EXPECT_EQ(f.v->findGripAt(X1 + 8, Y1, h), vxgrNone);
}

TEST(VectPaint, AnObjectsRepaintCoversItsPenAndGripsAtTheZoom) {
  VptForm f;
  const int32_t box = f.add(vxkBOX, TRect{10, 10, 30, 20}, bsClear, 3);
  f.v->SetObjGripSize(5);
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    f.v->SetZoom(zoom);
    f.v->updated.clear();
    f.v->updateObjectRect(box);
    ASSERT_EQ(f.v->updated.size(), 1u);
    // Half the zoomed pen (rounded up) and the grip beyond the corners.
    const int32_t reach = static_cast<int32_t>(std::ceil(3 * zoom / 100 / 2)) + 5 + 1;
    EXPECT_EQ(f.v->updated[0], (TRect{f.v->XBmp2Scr(10) - reach, f.v->YBmp2Scr(10) - reach,
                                      f.v->XBmp2Scr(30) + reach + 1, f.v->YBmp2Scr(20) + reach + 1}));
  }
}

TEST(VectPaint, HitTestDistancesByKind) {
  struct Case {
    const char* name;
    TVXVObjectKind kind;
    TRect rect;
    TBrushStyle brush;
    int32_t pen;
    TPoint at;
    double distance;
    double tolerance = 0.01;  // the ellipse outline is sampled into chords
  };
  const Case cases[] = {
      {"line beside", vxkLINE, {10, 10, 50, 10}, bsClear, 1, {30, 13}, 3},
      {"line past its end", vxkLINE, {10, 10, 50, 10}, bsClear, 1, {54, 13}, 5},
      {"wide line", vxkLINE, {10, 10, 50, 10}, bsClear, 5, {30, 13}, 0.5},
      {"wide line on it", vxkLINE, {10, 10, 50, 10}, bsClear, 5, {30, 11}, 0},
      {"empty box inside", vxkBOX, {10, 10, 50, 30}, bsClear, 1, {30, 18}, 8},
      {"empty box outside", vxkBOX, {10, 10, 50, 30}, bsClear, 1, {30, 36}, 6},
      {"filled box inside", vxkBOX, {10, 10, 50, 30}, bsSolid, 1, {30, 18}, 0},
      {"text inside", vxkTEXT, {10, 10, 50, 30}, bsClear, 1, {30, 18}, 0},
      {"empty ellipse centre", vxkELLIPSE, {10, 10, 50, 50}, bsClear, 1, {30, 30}, 20, 1.5},
      {"filled ellipse centre", vxkELLIPSE, {10, 10, 50, 50}, bsSolid, 1, {30, 30}, 0},
      {"filled arc centre", vxkARC, {10, 10, 50, 50}, bsSolid, 1, {30, 30}, 20, 1.5},
      {"ruler beside", vxkRULER, {10, 10, 50, 10}, bsClear, 1, {30, 14}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VptForm f;
    const int32_t h = f.add(c.kind, c.rect, c.brush, c.pen);
    double d = -5;
    EXPECT_EQ(f.hit(c.at.X, c.at.Y, d), h);
    EXPECT_NEAR(d, c.distance, c.tolerance);
  }
  // The empty box counts as filled with ObjBoxInnerSelectable.
  VptForm f;
  const int32_t box = f.add(vxkBOX, TRect{10, 10, 50, 30});
  f.v->SetObjBoxInnerSelectable(true);
  double d = -5;
  EXPECT_EQ(f.hit(30, 18, d), box);
  EXPECT_EQ(d, 0);
}

TEST(VectPaint, HitTestOfAnglesPolylinesAndPictures) {
  VptForm f;
  // An angle: its two legs, not the segment closing them.
  const int32_t angle = f.add(vxkANGLE, TRect{10, 10, 50, 50});
  f.v->SetObjAnglePoints(angle, {TPoint{10, 50}, TPoint{10, 10}, TPoint{50, 10}});
  double d = -5;
  EXPECT_EQ(f.hit(30, 12, d), angle);
  EXPECT_DOUBLE_EQ(d, 2);
  EXPECT_EQ(f.hit(13, 30, d), angle);
  EXPECT_DOUBLE_EQ(d, 3);
  EXPECT_EQ(f.hit(30, 30, d), angle);
  EXPECT_NEAR(d, 20, 0.01);
  f.v->RemoveAllObjects();

  // A closed filled triangle contains the point; open, the point is away
  // from its segments.
  const int32_t poly = f.add(vxkPOLYLINE, TRect{10, 10, 50, 50}, bsSolid);
  f.v->SetObjPolylinePoints(poly, {TPoint{10, 10}, TPoint{50, 10}, TPoint{10, 50}});
  f.v->SetObjPolylineClosed(poly, true);
  EXPECT_EQ(f.hit(20, 20, d), poly);
  EXPECT_EQ(d, 0);
  f.v->SetObjPolylineClosed(poly, false);
  EXPECT_EQ(f.hit(20, 20, d), poly);
  EXPECT_NEAR(d, 10, 0.01);
  f.v->RemoveAllObjects();

  // A picture whose left half is transparent.
  const int32_t pic = f.add(vxkBITMAP, TRect{10, 10, 29, 29});
  TVXBitmap picture(20, 20, vx24RGB);
  picture.Fill(TRGBA{0, 0, 255, 255});
  f.v->SetObjBitmap(pic, &picture);
  TVXBitmap alpha(20, 20, vx8g);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) static_cast<uint8_t*>(alpha.GetScanLine(y))[x] = x < 10 ? 0 : 255;
  f.v->SetObjBitmapAlpha(pic, &alpha);
  EXPECT_EQ(f.hit(25, 20, d), pic);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(f.hit(13, 20, d), pic);
  EXPECT_EQ(d, 1000);
  f.v->SetObjBitmapHandleTransparencyOnSel(false);
  EXPECT_EQ(f.hit(13, 20, d), pic);
  EXPECT_EQ(d, 0);
}

TEST(VectPaint, HitTestFollowsRotationZoomAndScroll) {
  VptForm f(200);
  const int32_t line = f.add(vxkLINE, TRect{10, 30, 50, 30});
  f.v->RotateObject(line, 90, vxrObject);
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    f.v->SetZoom(zoom);
    f.v->SetViewXY(zoom > 100 ? 8 : 0, zoom > 100 ? 6 : 0);
    double d = -5;
    // Now upright through (30, 30).
    EXPECT_EQ(f.hit(33, 20, d), line);
    EXPECT_NEAR(d, 3, 0.01);
    EXPECT_EQ(f.hit(45, 30, d), line);
    EXPECT_NEAR(d, 15, 0.01);
  }
}

TEST(VectPaint, FrontObjectsWinAndHiddenOrFarOnesAreNotFound) {
  VptForm f;
  const int32_t back = f.add(vxkBOX, TRect{10, 10, 40, 40}, bsSolid);
  const int32_t front = f.add(vxkBOX, TRect{20, 20, 50, 50}, bsSolid);
  double d = -5;
  EXPECT_EQ(f.hit(30, 30, d), front);
  EXPECT_EQ(d, 0);
  f.v->SetObjFrontOf(back, -1);
  EXPECT_EQ(f.hit(30, 30, d), back);

  TVXVStyle style = f.v->GetObjStyle(back);
  style.Exclude(vxvsVisible);
  f.v->SetObjStyle(back, style);
  EXPECT_EQ(f.hit(30, 30, d), front);
  style.Exclude(vxvsSelectable);
  style.Include(vxvsVisible);
  f.v->SetObjStyle(back, style);
  EXPECT_EQ(f.v->findObjectAt(f.v->XBmp2Scr(30), f.v->YBmp2Scr(30), d, true), front);
  EXPECT_EQ(f.v->findObjectAt(f.v->XBmp2Scr(30), f.v->YBmp2Scr(30), d, false), back);

  // An object of no kind, drawn as nothing, is not found either.
  (void)f.v->AddNewObject(vxkNONE, TRect{0, 0, 79, 79}, clRed);
  EXPECT_EQ(f.hit(30, 30, d), back);

  f.v->SetAllObjectsHidden(true);
  EXPECT_EQ(f.hit(30, 30, d), -3);
  f.v->SetAllObjectsHidden(false);

  // MaxSelectionDistance counts screen pixels: 5 of them are 2.5 bitmap
  // pixels at 200 %.
  f.v->RemoveAllObjects();
  const int32_t line = f.add(vxkLINE, TRect{10, 10, 50, 10});
  f.v->SetMaxSelectionDistance(5);
  EXPECT_EQ(f.hit(30, 13, d), line);
  EXPECT_DOUBLE_EQ(d, 3);
  f.v->SetZoom(200);
  EXPECT_EQ(f.hit(30, 13, d), -3);
  EXPECT_DOUBLE_EQ(d, 3);
}

TEST(VectPaint, TheMeasureHintShowsTheSelectionsAreaOrLengthWhileMeasuring) {
  struct Seen {
    std::string text;
    double value = -1;
    TVXVValType type = vxvtLength;
  };
  struct Case {
    TVXMouseInteractVtItem tool;
    TVXVValType type;
    double value;
    const char* suffix;
  };
  for (const Case& c :
       {Case{miArea, vxvtArea, 600, " pixels\u00B2"}, Case{miLineLen, vxvtLength, 120, " pixels"}}) {
    SCOPED_TRACE(c.suffix);
    VptForm f;
    Seen seen;
    f.v->OnPresentMeasure = [&](TObject*, std::string& Text, double Value, TVXVValType Type) {
      seen = Seen{Text, Value, Type};
    };
    // A 30-40-50 triangle: perimeter 120, area 600.
    f.v->SetSelectionBase(vxsbBitmap);
    for (const TPoint p : {TPoint{10, 10}, TPoint{40, 10}, TPoint{10, 50}}) f.v->AddSelPoint(p.X, p.Y);
    f.v->EndSelect();
    f.v->SetMouseInteractVt(TVXMouseInteractVt{c.tool});
    // The hint waits until the selection is shown stable.
    f.v->SetSelStable(true);
    const QImage shot = f.shot();
    EXPECT_EQ(seen.type, c.type);
    EXPECT_NEAR(seen.value, c.value, 1e-9);
    EXPECT_EQ(seen.text, FloatToStrF(c.value, ffFixed, 15, 2) + c.suffix);
    // The hint's brush ($60FFFF) at the top-left corner of the window.
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(255, 255, 0x60));

    // Without a measuring tool there is no hint.
    f.v->SetMouseInteractVt(TVXMouseInteractVt{});
    seen = Seen{};
    EXPECT_NE(f.shot().pixelColor(3, 3), QColor(255, 255, 0x60));
    EXPECT_EQ(seen.value, -1);
  }
}

TEST(VectPaint, AUserDefinedObjectOnALayerRepaintsAndShowsWhereTheLayerIs) {
  static const bool registered = [] {
    VXRegisterExtendedObjectClass<VptShape>("vect paint test shape");
    return true;
  }();
  (void)registered;
  VptForm f;
  f.v->SetObjAnchorToLayers(true);
  const int32_t layer = f.v->LayersAddEx(vxlkImage, 30, 20, 20, 20, nullptr, false, false, true, false);
  ASSERT_EQ(layer, 1);
  f.v->SetExtendedObjectToPut("vect paint test shape");
  f.v->SetObjKind(-1, vxkEXTENDED);
  const int32_t h = f.add(vxkEXTENDED, TRect{0, 0, 9, 9});
  f.v->SetObjLayer(h, layer);
  TVXExtendedObject* shape = f.v->GetObjExtendedObject(h);
  ASSERT_NE(shape, nullptr);
  for (const int32_t posX : {30, 45}) {
    SCOPED_TRACE(posX);
    f.v->Layer(layer)->SetPosX(posX);
    f.v->updated.clear();
    shape->Repaint();
    ASSERT_EQ(f.v->updated.size(), 1u);
    EXPECT_EQ(f.v->updated[0],
              (TRect{f.v->XBmp2Scr(posX), f.v->YBmp2Scr(20), f.v->XBmp2Scr(posX + 10), f.v->YBmp2Scr(30)}));
  }
  // Visible as long as its layer shows it.
  EXPECT_TRUE(f.v->ObjIsVisible(h));
  f.v->Layer(layer)->SetPosX(2000);
  EXPECT_FALSE(f.v->ObjIsVisible(h));
}

}  // namespace
}  // namespace varnexa
