// The polygon tools of the vector viewer (polylines from the image and the
// selection, a picture cut out of the selection, reducing and smoothing
// points) and the polyline measures.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "io/io_params.h"
#include "layers/polygon_smoothing.h"
#include "tests/support/processing_services.h"
#include "vect_test_support.h"

namespace varnexa {
namespace {

class PolyToolsProbe : public testing::ProbeVect {
public:
  using testing::ProbeVect::ProbeVect;
  using TVarnexaVect::RecomputePolylineBounds;
};

const TRGB kPolyToolsBlue{255, 0, 0};
const TRGB kPolyToolsGreen{0, 255, 0};

// A vector viewer on a form over a 60 x 40 white image; selections are
// given in bitmap pixels.
struct PolyToolsForm {
  PolyToolsForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 200, 200);
    probe = new PolyToolsProbe(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(0, 0, 160, 160);
    EXPECT_TRUE(probe->OwnBitmap()->Allocate(60, 40, vx24RGB));
    probe->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
    probe->Update();
    probe->SetSelectionBase(vxsbBitmap);
  }
  void paint(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TRGB c) {
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x) probe->OwnBitmap()->SetPixels_vx24RGB(x, y, c);
    probe->Update();
  }
  std::vector<TPoint> points(int32_t h) {
    std::vector<TPoint> out;
    for (int32_t i = 0; i < probe->GetObjPolylinePointsCount(h); ++i) out.push_back(probe->GetObjPolylinePoints(h, i));
    return out;
  }
  TRect rect(int32_t h) {
    TRect r{};
    probe->GetObjRect(h, r);
    return r;
  }
  // A polyline whose stored points, base box and rectangle are set as given.
  int32_t polyline(const std::vector<TPoint>& Stored, const TRect& Base, const TRect& Rect) {
    const int32_t h = probe->AddNewObject(vxkPOLYLINE, TRect{0, 0, 1, 1}, 0);
    TVXVObject* rec = probe->GetObjRecord(h);
    rec->PolyPoints = Stored;
    rec->PolyPointsCount = static_cast<int32_t>(Stored.size());
    rec->PolyPointsAllocated = rec->PolyPointsCount;
    rec->PolyBaseX1 = Base.Left;
    rec->PolyBaseY1 = Base.Top;
    rec->PolyBaseX2 = Base.Right;
    rec->PolyBaseY2 = Base.Bottom;
    rec->x1 = Rect.Left;
    rec->y1 = Rect.Top;
    rec->x2 = Rect.Right;
    rec->y2 = Rect.Bottom;
    return h;
  }
  // Inches at 100 dpi across and 50 dpi down: 0.01 and 0.02 per pixel.
  void unevenUnits() {
    probe->IO()->Params()->SetDpiX(100);
    probe->IO()->Params()->SetDpiY(50);
    probe->SetMUnit(vxuInches);
    ASSERT_DOUBLE_EQ(probe->MeasureCoefX(), 0.01);
    ASSERT_DOUBLE_EQ(probe->MeasureCoefY(), 0.02);
  }

  std::unique_ptr<TForm> form;
  PolyToolsProbe* probe = nullptr;  // owned by the form
};

// ---------------------------------------------------------------------------
// measures

struct PolyToolsMeasureCase {
  std::string name;
  std::vector<TPoint> stored;
  TRect base;
  TRect rect;
  double len, area;
  TPoint centroid;
};

TEST(VectPolygonTools, MeasuresUseTheUnroundedBitmapPoints) {
  const std::vector<PolyToolsMeasureCase> cases = {
      // An open 30-40-50 triangle: two segments long, the closed area.
      {"identity", {{0, 0}, {30, 0}, {0, 40}}, {0, 0, 30, 40}, {0, 0, 30, 40}, 80.0, 600.0, {10, 13}},
      // The same triangle stored ten times smaller and moved.
      {"scaled by 10", {{0, 0}, {3, 0}, {0, 4}}, {0, 0, 3, 4}, {10, 20, 40, 60}, 80.0, 600.0, {20, 33}},
      // Scale 1.5: rounding the corners to (2, 2) would give length 6, area 4.
      {"scaled by 1.5", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 1, 1}, {0, 0, 1, 1}, 3.0, 1.0, {0, 0}},
      {"scaled by 1.5 off base", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 0, 2, 2}, {0, 0, 3, 3}, 4.5, 2.25, {0, 0}},
      // A base span of 0 keeps scale 1 on that axis; the other is doubled.
      {"flat base", {{5, 5}, {5, 9}}, {5, 5, 5, 9}, {100, 0, 200, 8}, 8.0, 0.0, {0, 0}},
      {"collinear", {{0, 0}, {10, 10}, {20, 20}}, {0, 0, 20, 20}, {0, 0, 20, 20}, std::sqrt(800.0), 0.0, {0, 0}},
      {"one point", {{7, 7}}, {7, 7, 7, 7}, {7, 7, 7, 7}, 0.0, 0.0, {0, 0}},
      {"no points", {}, {0, 0, 0, 0}, {1000000, 1000000, -1000000, -1000000}, 0.0, 0.0, {0, 0}},
  };
  PolyToolsForm f;
  for (const PolyToolsMeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t h = f.polyline(c.stored, c.base, c.rect);
    EXPECT_NEAR(f.probe->GetPolylineLen(h), c.len, 1e-9);
    EXPECT_NEAR(f.probe->GetPolylineArea(h), c.area, 1e-9);
    EXPECT_EQ(f.probe->GetPolylineCentroid(h), c.centroid);
  }
  // The centroid of a square away from the origin, either way round.
  const int32_t square = f.polyline({{10, 10}, {20, 10}, {20, 30}, {10, 30}}, {10, 10, 20, 30}, {10, 10, 20, 30});
  EXPECT_EQ(f.probe->GetPolylineCentroid(square), (TPoint{15, 20}));
  const int32_t back = f.polyline({{10, 30}, {20, 30}, {20, 10}, {10, 10}}, {10, 10, 20, 30}, {10, 10, 20, 30});
  EXPECT_EQ(f.probe->GetPolylineCentroid(back), (TPoint{15, 20}));
  EXPECT_NEAR(f.probe->GetPolylineArea(back), 200.0, 1e-9);
}

TEST(VectPolygonTools, MeasuresInUnevenUnitsAndOfOtherKinds) {
  PolyToolsForm f;
  f.unevenUnits();
  auto* v = f.probe;
  const int32_t tri = f.polyline({{0, 0}, {3, 0}, {0, 4}}, {0, 0, 3, 4}, {10, 20, 40, 60});
  EXPECT_NEAR(v->GetPolylineLen(tri), 30 * 0.01 + std::sqrt(0.3 * 0.3 + 0.8 * 0.8), 1e-12);
  EXPECT_NEAR(v->GetPolylineArea(tri), 600 * 0.01 * 0.02, 1e-12);
  EXPECT_EQ(v->GetPolylineCentroid(tri), (TPoint{20, 33}));  // bitmap pixels, whatever the units
  EXPECT_NEAR(v->GetObjDiagLen(tri), std::sqrt(0.31 * 0.31 + 0.82 * 0.82), 1e-12);

  const int32_t box = v->AddNewObject(vxkBOX, TRect{0, 0, 9, 19}, 0);
  EXPECT_EQ(v->GetPolylineLen(box), 0.0);
  EXPECT_EQ(v->GetPolylineArea(box), 0.0);
  EXPECT_EQ(v->GetPolylineCentroid(box), (TPoint{0, 0}));
  EXPECT_NEAR(v->GetObjDiagLen(box), std::sqrt(0.1 * 0.1 + 0.4 * 0.4), 1e-12);
  // A line drawn right to left and upwards spans the same pixels.
  const int32_t line = v->AddNewObject(vxkLINE, TRect{9, 19, 0, 0}, 0);
  EXPECT_NEAR(v->GetObjDiagLen(line), std::sqrt(0.1 * 0.1 + 0.4 * 0.4), 1e-12);
  EXPECT_EQ(v->GetObjDiagLen(-4), 0.0);
  EXPECT_EQ(v->GetPolylineLen(-4), 0.0);

  v->SetMUnit(vxuPixels);
  const int32_t pixel = v->AddNewObject(vxkBOX, TRect{5, 5, 5, 5}, 0);
  EXPECT_DOUBLE_EQ(v->GetObjDiagLen(pixel), std::sqrt(2.0));
}

TEST(VectPolygonTools, RecomputedBoundsKeepTheEditedPointsInPlace) {
  PolyToolsForm f;
  auto* v = f.probe;
  const int32_t h = f.polyline({{0, 0}, {3, 0}, {0, 4}}, {0, 0, 3, 4}, {10, 20, 40, 60});
  // The last point removed in place: the rest stays where it was drawn.
  v->GetObjRecord(h)->PolyPointsCount = 2;
  v->RecomputePolylineBounds(h);
  EXPECT_EQ(f.rect(h), (TRect{10, 20, 40, 20}));
  const TVXVObject* rec = v->GetObjRecord(h);
  EXPECT_EQ((TRect{rec->PolyBaseX1, rec->PolyBaseY1, rec->PolyBaseX2, rec->PolyBaseY2}), (TRect{0, 0, 3, 0}));
  EXPECT_EQ(f.points(h), (std::vector<TPoint>{{10, 20}, {40, 20}}));
  v->GetObjRecord(h)->PolyPointsCount = 0;
  v->RecomputePolylineBounds(h);
  EXPECT_EQ(f.rect(h), (TRect{1000000, 1000000, -1000000, -1000000}));
}

// ---------------------------------------------------------------------------
// reducing and smoothing

TEST(VectPolygonTools, SimplifyRunsPassesUntilFewEnoughPointsAreLeft) {
  PolyToolsForm f;
  auto* v = f.probe;
  // Enough room still runs one pass: the points on the straight run go.
  const int32_t run = f.polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}}, {0, 0, 30, 10}, {0, 0, 30, 10});
  v->SimplifyPolygon(run, 100);
  EXPECT_EQ(f.points(run), (std::vector<TPoint>{{0, 0}, {30, 0}, {30, 10}}));
  EXPECT_EQ(f.rect(run), (TRect{0, 0, 30, 10}));

  // A scaled polyline is reduced in bitmap coordinates and stored as such.
  const int32_t scaled = f.polyline({{0, 0}, {1, 0}, {2, 0}, {2, 1}}, {0, 0, 2, 1}, {10, 10, 30, 20});
  v->SimplifyPolygon(scaled, 3);
  EXPECT_EQ(f.points(scaled), (std::vector<TPoint>{{10, 10}, {30, 10}, {30, 20}}));

  // A bump of 1 pixel goes once the tolerance passes it.
  const int32_t bump = f.polyline({{0, 0}, {10, 1}, {20, 0}, {20, 20}}, {0, 0, 20, 20}, {0, 0, 20, 20});
  v->SimplifyPolygon(bump, 3);
  EXPECT_EQ(f.points(bump), (std::vector<TPoint>{{0, 0}, {20, 0}, {20, 20}}));

  // Fewer points than the ends asked for: the passes stop at what is left,
  // also over a huge range and for a closed ring.
  const int32_t huge = f.polyline({{0, 0}, {100000000, 50000000}, {200000000, 0}}, {0, 0, 200000000, 50000000},
                                  {0, 0, 200000000, 50000000});
  v->SimplifyPolygon(huge, 0);
  EXPECT_EQ(f.points(huge), (std::vector<TPoint>{{0, 0}, {200000000, 0}}));
  const int32_t ring =
      f.polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {0, 0, 10, 10}, {0, 0, 10, 10});
  v->SimplifyPolygon(ring, -5);
  EXPECT_EQ(f.points(ring), (std::vector<TPoint>{{0, 0}}));

  // Other kinds are left alone.
  const int32_t box = v->AddNewObject(vxkBOX, TRect{1, 2, 3, 4}, 0);
  v->SimplifyPolygon(box, 1);
  EXPECT_EQ(f.rect(box), (TRect{1, 2, 3, 4}));
}

TEST(VectPolygonTools, JaggedEdgesAreSmoothedFromTheRoundedPointsAndTheirSteps) {
  PolyToolsForm f;
  auto* v = f.probe;
  // A staircase outline, stored at half size: its rounded bitmap points are
  // the staircase at full size (10 + 2 x stored).
  const std::vector<TPoint> stairs = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3},
                                      {4, 3}, {4, 4}, {0, 4}};
  const int32_t h = f.polyline(stairs, {0, 0, 4, 4}, {10, 10, 18, 18});
  // What the smoothing is to be fed: the points and the step to each next
  // one (the last back to the first).
  std::vector<JaggedStep> steps;
  for (const TPoint& p : stairs) steps.push_back(JaggedStep{10 + 2 * p.X, 10 + 2 * p.Y, 0});
  const std::vector<int32_t> codes = {-1, 2, -1, 2, -1, 2, -1, 2, -1, -2};
  for (size_t i = 0; i < steps.size(); ++i) steps[i].code = codes[i];
  std::vector<TPoint> out(steps.size());
  JaggedStepChain chain;
  chain.Steps = steps;
  const int32_t m = VXSmoothJaggedEdges(chain, true, true, out);
  ASSERT_GT(m, 2);
  std::vector<TPoint> expected;
  for (int32_t i = 0; i < m; ++i) {
    const TPoint p{out[size_t(i)].X / 32, out[size_t(i)].Y / 32};
    if (expected.empty() || !(expected.back() == p)) expected.push_back(p);
  }
  EXPECT_TRUE(v->RemovePolygonJaggedEdges(h));
  EXPECT_EQ(f.points(h), expected);
  EXPECT_LT(f.points(h).size(), stairs.size());

  // Too little to smooth, or not a polyline: false, nothing changed.
  const int32_t two = f.polyline({{0, 0}, {5, 5}}, {0, 0, 5, 5}, {0, 0, 5, 5});
  EXPECT_FALSE(v->RemovePolygonJaggedEdges(two));
  EXPECT_EQ(f.points(two), (std::vector<TPoint>{{0, 0}, {5, 5}}));
  const int32_t none = f.polyline({}, {0, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_FALSE(v->RemovePolygonJaggedEdges(none));
  EXPECT_FALSE(v->RemovePolygonJaggedEdges(v->AddNewObject(vxkBOX, TRect{0, 0, 4, 4}, 0)));
}

// ---------------------------------------------------------------------------
// polylines and pictures from the image and the selection

TEST(VectPolygonTools, PolygonFromEdgeOutlinesTheAreaUnderTheViewPoint) {
  PolyToolsForm f;
  auto* v = f.probe;
  f.paint(10, 10, 19, 19, kPolyToolsBlue);
  // A point outside the image finds nothing and adds nothing.
  EXPECT_EQ(v->CreatePolygonFromEdge(v->XBmp2Scr(-5, true), v->YBmp2Scr(-5, true), false, 0), -1);
  EXPECT_EQ(v->ObjectsCount(), 0);

  v->SetObjPenColor(-1, 0x123456);  // the template's properties are taken
  const int32_t h = v->CreatePolygonFromEdge(v->XBmp2Scr(12, true), v->YBmp2Scr(15, true), false, 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(v->GetObjKind(h), vxkPOLYLINE);
  EXPECT_EQ(v->GetObjPenColor(h), TColor(0x123456));
  const std::vector<TPoint> pts = f.points(h);
  ASSERT_GE(pts.size(), 5u);
  EXPECT_EQ(pts.front(), pts.back());  // the ring is closed explicitly
  EXPECT_EQ(f.rect(h), (TRect{10, 10, 20, 20}));  // along the outer pixel edges
  EXPECT_NEAR(v->GetPolylineArea(h), 100.0, 1e-9);
  EXPECT_NEAR(v->GetPolylineLen(h), 40.0, 1e-9);
  EXPECT_EQ(v->GetPolylineCentroid(h), (TPoint{15, 15}));

  // The white around it, at a tolerance that keeps the blue out.
  const int32_t outer = v->CreatePolygonFromEdge(v->XBmp2Scr(40, true), v->YBmp2Scr(30, true), false, 10);
  ASSERT_GE(outer, 0);
  EXPECT_EQ(f.rect(outer), (TRect{0, 0, 60, 40}));
  EXPECT_EQ(v->ObjectsCount(), 2);

  // On a layer placed at (20, 5) the point is taken in the layer's pixels.
  auto layerImage = testing::plainPicture(20, 20, TRGB{255, 255, 255});
  for (int32_t y = 5; y <= 9; ++y)
    for (int32_t x = 5; x <= 9; ++x) layerImage->SetPixels_vx24RGB(x, y, kPolyToolsGreen);
  const int32_t layer = v->LayersAdd(layerImage.get(), 20, 5, true);
  v->SetLayersCurrent(layer);
  const int32_t onLayer = v->CreatePolygonFromEdge(v->XBmp2Scr(27, false), v->YBmp2Scr(12, false), false, 0);
  ASSERT_GE(onLayer, 0);
  EXPECT_EQ(f.rect(onLayer), (TRect{5, 5, 10, 10}));
}

TEST(VectPolygonTools, PolygonsFromSelectionOnePerContour) {
  PolyToolsForm f;
  auto* v = f.probe;
  EXPECT_EQ(v->CreatePolygonsFromSelection(), 0);  // no selection
  v->Select(5, 5, 6, 6);  // one pixel
  ASSERT_TRUE(v->Selected());
  EXPECT_EQ(v->CreatePolygonsFromSelection(), 0);
  EXPECT_EQ(v->ObjectsCount(), 0);

  // A rectangle and an ellipse apart from it.
  v->Select(10, 10, 19, 19);
  v->SelectEllipse(40, 20, 11, 9, vxspAdd);
  ASSERT_EQ(v->CreatePolygonsFromSelection(), 2);
  ASSERT_EQ(v->ObjectsCount(), 2);
  const int32_t rect = v->GetObjFromIndex(0), ellipse = v->GetObjFromIndex(1);
  EXPECT_EQ(v->GetObjKind(rect), vxkPOLYLINE);
  // The selected pixels 10..18 traced through their corners.
  EXPECT_EQ(f.points(rect), (std::vector<TPoint>{{10, 10}, {18, 10}, {18, 18}, {10, 18}, {10, 11}}));
  EXPECT_EQ(f.rect(rect), (TRect{10, 10, 18, 18}));
  // The ellipse's outline lies on its selected pixels.
  TVXMask* mask = v->SelectionMask();
  const std::vector<TPoint> round = f.points(ellipse);
  EXPECT_GE(round.size(), 6u);
  for (const TPoint& p : round) EXPECT_TRUE(mask->IsPointInside(p.X, p.Y)) << p.X << "," << p.Y;
  const TRect er = f.rect(ellipse);
  EXPECT_GT(er.Left, 30);
  EXPECT_LE(er.Right, v->SelX2());
}

// The feathering is lent to the bitmaps by the processing module.
using PolyToolsProcessingServices = testing::ProcessingServicesScope;

TEST(VectPolygonTools, ImageFromSelectedAreaIsTransparentOutsideTheMask) {
  PolyToolsProcessingServices services;
  PolyToolsForm f;
  auto* v = f.probe;
  EXPECT_EQ(v->CreateImageFromSelectedArea(0, false), -1);  // nothing selected
  EXPECT_EQ(v->ObjectsCount(), 0);
  f.paint(10, 10, 19, 19, kPolyToolsBlue);
  f.paint(30, 12, 30, 12, kPolyToolsGreen);  // in the selection's box, not selected
  v->SetBackground(0);
  v->Select(10, 10, 19, 19);
  v->SelectEllipse(40, 20, 11, 9, vxspAdd);
  TVXMask* mask = v->SelectionMask();
  const TRect box{v->SelX1(), v->SelY1(), v->SelX2(), v->SelY2()};

  struct Variant {
    int32_t feather;
    bool smooth;
  };
  for (const Variant& var : {Variant{0, false}, Variant{0, true}, Variant{3, false}}) {
    SCOPED_TRACE(std::to_string(var.feather) + (var.smooth ? " smooth" : ""));
    const int32_t h = v->CreateImageFromSelectedArea(var.feather, var.smooth);
    ASSERT_GE(h, 0);
    EXPECT_EQ(v->GetObjKind(h), vxkBITMAP);
    EXPECT_EQ(f.rect(h), box);
    TVXBitmap* pic = v->GetObjBitmap(h);
    ASSERT_NE(pic, nullptr);
    ASSERT_EQ(pic->Width(), box.Right - box.Left + 1);
    ASSERT_EQ(pic->Height(), box.Bottom - box.Top + 1);
    int32_t partial = 0;
    for (int32_t y = 0; y < pic->Height(); ++y)
      for (int32_t x = 0; x < pic->Width(); ++x) {
        const uint8_t a = pic->GetAlpha(x, y);
        if (!mask->IsPointInside(box.Left + x, box.Top + y)) {
          ASSERT_EQ(a, 0) << x << "," << y;
        } else if (a != 255) {
          ++partial;
        }
      }
    // Hard edges only without feathering and smoothing; the background is
    // filled only then.
    const bool hard = var.feather == 0 && !var.smooth;
    EXPECT_EQ(partial == 0, hard);
    EXPECT_EQ(pic->GetPixels_vx24RGB(30 - box.Left, 12 - box.Top), hard ? (TRGB{0, 0, 0}) : kPolyToolsGreen);
    EXPECT_EQ(pic->GetPixels_vx24RGB(5, 5), kPolyToolsBlue);
  }
  // A selection filling its box still has its edges smoothed.
  v->Select(10, 10, 19, 19);
  const int32_t square = v->CreateImageFromSelectedArea(0, true);
  TVXBitmap* pic = v->GetObjBitmap(square);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetAlpha(4, 4), 255);
  EXPECT_LT(pic->GetAlpha(0, 4), 255);
}

}  // namespace
}  // namespace varnexa
