// The polyline layer: points and the box that follows them or holds them,
// arcs, editing, measures, simplification, its record (now and before
// double points), its rendering, SVG and PDF page.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/layers/kind_pictures.h"
#include "tests/layers/old_layer_records.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Builds a polyline from bitmap coordinates and calls Update before handing it over, so that a
// test can read the box straight away. Callers declare the viewer before the layer, so the layer
// is destroyed first.
std::unique_ptr<TVXPolylineLayer> polyline(FakeLayerViewer& Viewer, std::vector<TPoint> Points, bool Closed) {
  auto layer = std::make_unique<TVXPolylineLayer>(&Viewer);
  layer->SetPoints(Points, Closed, vxpbBitmap);
  layer->Update();
  return layer;
}

TEST(PolylineLayer, DefaultsAndTheFactory) {
  FakeLayerViewer viewer;
  std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(&viewer, vxlkPolyline);
  auto* layer = dynamic_cast<TVXPolylineLayer*>(made.get());
  // ASSERT rather than EXPECT, because the lines below dereference the result of the cast.
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->PointCount(), 0);
  EXPECT_TRUE(layer->AutoSize());
  EXPECT_FALSE(layer->PolylineClosed());
  EXPECT_EQ(layer->Width(), 100);
  EXPECT_EQ(layer->LineColor(), clBlack);
  EXPECT_EQ(layer->FillColor(), TColor(0xFFFFFF));
}

TEST(PolylineLayer, ReadingAndAddingPoints) {
  FakeLayerViewer viewer;
  TVXPolylineLayer layer(&viewer);
  // An index outside the list gives (-1, -1) instead of an exception. Here the list is still
  // empty, so even index 0 is outside.
  const TDPoint none = layer.GetPointEx(0, vxpbBitmap);
  EXPECT_EQ(none.X, -1);
  EXPECT_EQ(none.Y, -1);
  layer.AddPoint(20, 30, vxpbBitmap, false);
  EXPECT_EQ(layer.PosX(), 20);  // the first point places the layer
  layer.AddPoint(60, 30, vxpbBitmap, false);
  // Equal to the last point, so it is dropped and the count stays at 2. Index 2 below is therefore
  // just past the end.
  layer.AddPoint(60, 30, vxpbBitmap, false);
  EXPECT_EQ(layer.PointCount(), 2);
  EXPECT_EQ(layer.GetPoint(1, vxpbBitmap), (TPoint{60, 30}));
  EXPECT_EQ(layer.GetPointEx(2, vxpbBitmap).X, -1);
  // Duplicates in a list given at once are skipped too.
  const std::vector<TPoint> pts{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}};
  layer.SetPoints(pts, vxpbBitmap);
  EXPECT_EQ(layer.PointCount(), 3);
}

TEST(PolylineLayer, BoxFollowsThePointsOrHoldsThem) {
  FakeLayerViewer viewer;
  auto layer = polyline(viewer, {{10, 10}, {110, 10}}, false);
  layer->SetLineWidth(5);
  layer->SetPoints(std::vector<TPoint>{{10, 10}, {110, 10}}, vxpbBitmap);
  layer->Update();
  // The points span 100 by 0 and the 5 pixel pen adds 2.5 on each side: the left edge is 10 - 2.5
  // = 7.5, the width 100 + 5 = 105 and the height 0 + 5 = 5.
  EXPECT_DOUBLE_EQ(layer->PosXD(), 7.5);
  EXPECT_DOUBLE_EQ(layer->PosYD(), 7.5);
  EXPECT_DOUBLE_EQ(layer->WidthD(), 105);
  EXPECT_DOUBLE_EQ(layer->HeightD(), 5);

  auto fixed = polyline(viewer, {{0, 0}, {100, 100}}, false);
  fixed->SetAutoSize(false);
  fixed->SetBounds(200, 200, 51, 41);
  fixed->Update();
  // Resizing fitted the points into the box, less half the pen.
  EXPECT_EQ(fixed->GetPoint(0, vxpbBitmap), (TPoint{201, 201}));
  // The box runs from 200 to 251 across and from 200 to 241 down, so both ends read back one pixel
  // inside it.
  EXPECT_EQ(fixed->GetPoint(1, vxpbBitmap), (TPoint{250, 240}));
  // With auto size off, new points are scaled into the box, separately across and down. The third
  // point is the largest in both directions, so 10 by 30 is stretched until it lands in the far
  // corner.
  fixed->SetPoints(std::vector<TPoint>{{0, 0}, {10, 0}, {10, 30}}, vxpbBitmap);
  fixed->Update();
  EXPECT_DOUBLE_EQ(fixed->PosXD(), 200);
  EXPECT_EQ(fixed->GetPoint(2, vxpbBitmap), (TPoint{250, 240}));

  // Moving moves the points.
  layer->SetPosX(layer->PosX() + 10);
  EXPECT_EQ(layer->GetPoint(0, vxpbBitmap), (TPoint{20, 10}));
}

TEST(PolylineLayer, EditingTheList) {
  FakeLayerViewer viewer;
  auto layer = polyline(viewer, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  // The index names the point after which the new one goes, so inserting at 0 puts it at index 1.
  layer->InsertPoint(0, 5, 5, vxpbBitmap);
  EXPECT_EQ(layer->PointCount(), 6);
  EXPECT_EQ(layer->GetPoint(1, vxpbBitmap), (TPoint{5, 5}));
  layer->InsertPoint(10, 50, 0, vxpbBitmap);  // past the end: appended
  EXPECT_EQ(layer->GetPoint(6, vxpbBitmap), (TPoint{50, 0}));
  layer->RemovePoint(1);
  EXPECT_EQ(layer->GetPoint(1, vxpbBitmap), (TPoint{10, 0}));
  // The upper end is cut to the last point: of the six points, 4 and 5 go and four remain.
  layer->RemovePoint(4, 100);
  EXPECT_EQ(layer->PointCount(), 4);
  layer->RemovePoint(2, 1);  // From > To: nothing
  // A negative start is not cut to 0 in the same way; the whole call does nothing.
  layer->RemovePoint(-1, 2);
  EXPECT_EQ(layer->PointCount(), 4);
  // Both ends of the range are included, so of four points the first and the last stay.
  layer->RemovePoint(1, 2);
  EXPECT_EQ(layer->PointCount(), 2);
  layer->SetPoint(5, 1, 1, vxpbBitmap, false);  // ignored
  layer->SetPoint(1, 40, 40, vxpbBitmap, false);
  EXPECT_EQ(layer->GetPoint(1, vxpbBitmap), (TPoint{40, 40}));
  layer->ClearAllPoints();
  EXPECT_EQ(layer->PointCount(), 0);
}

TEST(PolylineLayer, ArcsStayOnTheirCircle) {
  FakeLayerViewer viewer;
  TVXPolylineLayer layer(&viewer);
  layer.SetAutoSize(false);
  layer.SetBounds(0, 0, 1000, 1000);
  // This form takes angles and a count but no circle. The circle comes from the box, here with
  // centre (500, 500) and radius 500, which is why fixed bounds are set first.
  layer.SetPoints(0, 180, 18);
  EXPECT_EQ(layer.PointCount(), 18);
  for (int32_t i = 0; i < layer.PointCount(); ++i) {
    const TDPoint p = layer.GetPointEx(i, vxpbBitmap);
    // This also shows that the arc is not stretched to fill the fixed box: a half circle is 1000
    // by 500, and pulled out to 1000 by 1000 it would leave the radius.
    EXPECT_NEAR(std::hypot(p.X - 500, p.Y - 500), 500, 2) << i;
    EXPECT_LE(p.Y, 501) << i;  // the upper half, angles anticlockwise on screen
  }

  auto square = polyline(viewer, {{0, 0}, {100, 0}, {100, 100}}, false);
  square->InsertCurvePoints(0, 1, 10);
  EXPECT_EQ(square->PointCount(), 3 + 9);
  // Index 5 lies beyond the three original points, but the list has grown to 12 by now, so it is
  // valid and more points are added.
  square->InsertCurvePoints(5, 1, 10);  // beyond is ignored... unless within the list
  EXPECT_GT(square->PointCount(), 12);
  const size_t before = size_t(square->PointCount());
  square->InsertCurvePoints(-1, 1, 10);
  EXPECT_EQ(size_t(square->PointCount()), before);
}

TEST(PolylineLayer, Measures) {
  FakeLayerViewer viewer;
  auto open = polyline(viewer, {{0, 0}, {30, 0}, {30, 40}}, false);
  EXPECT_DOUBLE_EQ(open->CalculateLength(vxuPixels), 70);
  // Half of 30 * 40. An open line is measured as if its ends were joined.
  EXPECT_DOUBLE_EQ(open->CalculateArea(vxuPixels), 600);  // as closed
  open->SetPolylineClosed(true);
  // Closing adds the side back to the start, the hypotenuse of 30 and 40: 70 + 50 = 120.
  EXPECT_DOUBLE_EQ(open->CalculateLength(vxuPixels), 120);
  viewer.params.SetDpiX(100);
  viewer.params.SetDpiY(100);
  // At 100 pixels to the inch, lengths divide by 100 and areas by 100 * 100: 120 gives 1.2 and 600
  // gives 0.06.
  EXPECT_NEAR(open->CalculateLength(vxuInches), 1.2, 1e-9);
  EXPECT_NEAR(open->CalculateArea(vxuInches), 0.06, 1e-9);
  auto square = polyline(viewer, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true);
  EXPECT_EQ(square->CalculateCentroid(vxpbBitmap), (TPoint{20, 10}));
  TVXPolylineLayer empty(&viewer);
  EXPECT_EQ(empty.CalculateLength(vxuPixels), 0);
  EXPECT_EQ(empty.CalculateArea(vxuPixels), 0);
}

TEST(PolylineLayer, SimplifyRoundsAndRunsAtLeastOnce) {
  FakeLayerViewer viewer;
  TVXPolylineLayer layer(&viewer);
  std::vector<TDPoint> pts;
  for (int i = 0; i < 10; ++i) pts.push_back(TDPoint{i * 10.4, (i % 2) * 20.3});
  layer.SetPointsD(pts, vxpbBitmap);
  // The argument is a limit on the number of points. Ten are already below 1000, yet one pass
  // still runs and leaves whole coordinates, such as 10 for 10.4.
  layer.SimplifyPolygon(1000);
  ASSERT_EQ(layer.PointCount(), 10);  // a zigzag keeps every point
  for (int32_t i = 0; i < 10; ++i) {
    const TDPoint p = layer.GetPointEx(i, vxpbBitmap);
    EXPECT_EQ(p.X, std::round(p.X));
    EXPECT_EQ(p.Y, std::round(p.Y));
  }
  std::vector<TPoint> line;
  for (int i = 0; i <= 50; ++i) line.push_back(TPoint{i * 2, (i % 2)});
  layer.SetPoints(line, vxpbBitmap);
  layer.SimplifyPolygon(5);
  EXPECT_LE(layer.PointCount(), 5);
  EXPECT_EQ(layer.GetPoint(0, vxpbBitmap), (TPoint{0, 0}));
}

TEST(PolylineLayer, SmoothingStraightensStairs) {
  FakeLayerViewer viewer;
  TVXPolylineLayer layer(&viewer);
  // A staircase outline of pixel steps round a diagonal block.
  std::vector<TPoint> pts;
  for (int i = 0; i < 20; ++i) {
    pts.push_back(TPoint{i, i});
    pts.push_back(TPoint{i + 1, i});
  }
  // These two points close the block along its right, bottom and left sides, so the outline has
  // straight sides 20 pixels long as well as single pixel steps.
  pts.push_back(TPoint{20, 20});
  pts.push_back(TPoint{0, 20});
  layer.SetPoints(pts, true, vxpbBitmap);
  const int32_t before = layer.PointCount();
  ASSERT_TRUE(layer.SmoothJaggedEdges());
  EXPECT_LT(layer.PointCount(), before);
  EXPECT_GT(layer.PointCount(), 2);

  TVXPolylineLayer two(&viewer);
  two.SetPoints(std::vector<TPoint>{{0, 0}, {5, 0}}, vxpbBitmap);
  // Two points enclose nothing to smooth: the call reports false and must leave the list as it
  // was.
  EXPECT_FALSE(two.SmoothJaggedEdges());
  EXPECT_EQ(two.PointCount(), 2);
}

TEST(PolylineLayer, RecordRoundTripAndOlderIntegerPoints) {
  FakeLayerViewer viewer;
  auto layer = polyline(viewer, {{10, 20}, {110, 20}, {60, 90}}, true);
  // The helper takes integer points, so fractional ones are set here to show that the record keeps
  // doubles.
  layer->SetPointsD(std::vector<TDPoint>{{10.25, 20.5}, {110, 20}, {60, 90}}, vxpbBitmap);
  layer->SetLineColor(clBlue);
  TMemoryStream stream;
  layer->SaveToStream(&stream, false, 0);
  stream.SetPosition(0);
  TVXPolylineLayer loaded(&viewer);
  loaded.LoadFromStream(&stream);
  // The reader must stop exactly at the end of the record, neither short of it nor beyond.
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(loaded.PointCount(), 3);
  EXPECT_DOUBLE_EQ(loaded.GetPointEx(0, vxpbBitmap).X, 10.25);
  EXPECT_DOUBLE_EQ(loaded.GetPointEx(0, vxpbBitmap).Y, 20.5);
  EXPECT_TRUE(loaded.PolylineClosed());
  EXPECT_EQ(loaded.LineColor(), clBlue);
  EXPECT_DOUBLE_EQ(loaded.PosXD(), layer->PosXD());

  // Version 8005: integer points in the range base of the stored box.
  for (const int32_t version : {8005, 7004}) {
    SCOPED_TRACE(version);
    TMemoryStream old;
    testing::writeOldCommonPart(old, {version, vxlkPolyline, 100, 200, 50, 20, 0, clRed, 2});
    old.WriteValue<int32_t>(2);
    old.WriteValue<int32_t>(0), old.WriteValue<int32_t>(0);
    // Old coordinates are thousandths of the stored box: x = 100 + 50 * 1000 / 1000 = 150 and y =
    // 200 + 20 * 500 / 1000 = 210.
    old.WriteValue<int32_t>(1000), old.WriteValue<int32_t>(500);
    old.WriteValue<uint8_t>(0);
    // Records from 8000 on have one more byte, and the 0 here leaves auto size off. Version 7004
    // lacks it, and the layer then comes out with auto size on.
    if (version >= 8000) old.WriteValue<uint8_t>(0);
    // Must come after the last field, since it takes the whole stream length as the record's size
    // and then rewinds for loading.
    testing::finishOldRecord(old);
    TVXPolylineLayer fromOld(&viewer);
    fromOld.LoadFromStream(&old);
    EXPECT_EQ(old.Position(), old.Size());
    ASSERT_EQ(fromOld.PointCount(), 2);
    EXPECT_EQ(fromOld.GetPoint(0, vxpbBitmap), (TPoint{100, 200}));
    EXPECT_EQ(fromOld.GetPoint(1, vxpbBitmap), (TPoint{150, 210}));
    EXPECT_EQ(fromOld.AutoSize(), version < 8000);
  }
}

TEST(PolylineLayer, DamagedRecordsFail) {
  FakeLayerViewer viewer;
  auto layer = polyline(viewer, {{0, 0}, {10, 10}, {20, 0}}, false);
  TMemoryStream stream;
  layer->SaveToStream(&stream, false, 0);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  // Counted back from the end: two single bytes, three points of two doubles (3 * 16 = 48), then
  // the four byte count itself. A field added to the end of the record would shift this position.
  const int64_t countAt = stream.Size() - 2 - 48 - 4;
  // A negative count, one point more than the record holds, and a count whose size in bytes does
  // not fit 32 bits.
  for (const int32_t count : {-1, 4, 0x7FFFFFFF}) {
    TMemoryStream bad;
    bad.WriteBuffer(bytes, stream.Size());
    bad.SetPosition(countAt);
    bad.WriteValue<int32_t>(count);
    bad.SetPosition(0);
    TVXPolylineLayer loaded(&viewer);
    EXPECT_THROW(loaded.LoadFromStream(&bad), EVXException) << count;
    // A failed load must not leave points behind in the layer.
    EXPECT_EQ(loaded.PointCount(), 0);
  }
}

TEST(PolylineLayer, DrawsFilledAndOpen) {
  FakeLayerViewer viewer;
  auto tri = polyline(viewer, {{0, 0}, {100, 0}, {50, 80}}, true);
  tri->SetFillColor(clRed);
  tri->SetLineColor(clBlack);
  TVXBitmap* bmp = nullptr;
  tri->RenderToBitmap(bmp, tri->Width(), tri->Height(), false, true, false, 0, false);
  std::unique_ptr<TVXBitmap> owned(bmp);
  // The bitmap starts at the corner of the layer's box, so the position is subtracted. At y = 30
  // the triangle spans about 19 to 81, which puts x = 50 well inside.
  const int32_t cx = 50 - tri->PosX(), cy = 30 - tri->PosY();
  EXPECT_EQ(owned->GetPixels(cx, cy).r, 255);
  EXPECT_EQ(owned->GetPixels(cx, cy).g, 0);
  EXPECT_EQ(owned->GetAlpha(cx, cy), 255);
  EXPECT_EQ(owned->GetAlpha(5, tri->Height() - 3), 0);  // outside the triangle
  tri->SetPolylineClosed(false);
  tri->RenderToBitmap(bmp, tri->Width(), tri->Height(), false, true, false, 0, false);
  // The bitmap is let go before bmp is adopted, because bmp may still be the one owned holds, and
  // reset with that same pointer would delete it.
  owned.release();
  owned.reset(bmp);
  EXPECT_EQ(owned->GetAlpha(cx, cy), 0);  // open: no fill
}

TEST(PolylineLayer, RotatedSvgBakesTheRotation) {
  FakeLayerViewer viewer;
  auto layer = polyline(viewer, {{0, 0}, {100, 0}, {100, 50}}, true);
  layer->SetRotate(90);
  const std::string svg = layer->GetAsSVG();
  EXPECT_NE(svg.find("<polygon"), std::string::npos) << svg;
  // Asking for the SVG changes the layer itself: the turn is worked into the points and the angle
  // goes back to 0.
  EXPECT_EQ(layer->Rotate(), 0);
  // The right angle at the third point turned a quarter anticlockwise
  // within the same box: it now lies at the second, top-left point.
  EXPECT_EQ(layer->GetPoint(0, vxpbBitmap), (TPoint{0, 50}));
  // A quarter turn of a 100 by 50 shape would be 50 by 100, so the points are also stretched back
  // into the old box. The top right corner (100, 0) becomes the top left one.
  EXPECT_EQ(layer->GetPoint(1, vxpbBitmap), (TPoint{0, 0}));
  EXPECT_EQ(layer->GetPoint(2, vxpbBitmap), (TPoint{100, 0}));
}

TEST(PolylineLayer, ConvertedFromALine) {
  FakeLayerViewer viewer;
  TVXLineLayer line(&viewer);
  line.SetPoints(10.0, 20.0, 90.0, 60.0, vxpbBitmap, false, true);
  line.SetLabelPosition(vxlpHide);
  line.Update();
  TVXPolylineLayer layer(&viewer, &line);
  ASSERT_EQ(layer.PointCount(), 2);
  EXPECT_EQ(layer.GetPoint(0, vxpbBitmap), (TPoint{10, 20}));
  EXPECT_EQ(layer.GetPoint(1, vxpbBitmap), (TPoint{90, 60}));
  EXPECT_FALSE(layer.PolylineClosed());
  // The slope is carried by the two points, so no angle is left over.
  EXPECT_EQ(layer.Rotate(), 0);
}

TEST(PolylineLayer, PdfPageShowsTheSamePicture) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    FakeLayerViewer viewer;
    auto layer = polyline(viewer, {{30, 20}, {170, 40}, {120, 140}, {40, 110}}, closed);
    layer->SetLineWidth(3);
    layer->SetFillColor(clYellow);
    // Without smoothing, the edges bring no blended pixels into the comparison.
    layer->SetAntiAlias(false);
    // Both pictures use the same 200 by 160 area, which holds the points, up to 170 across and 140
    // down, together with the 3 pixel pen.
    const testing::InkPicture drawn = testing::layerOnPaper(*layer, 200, 160);
    const testing::InkPicture page = testing::layerAsPdfPage(*layer, viewer, 200, 160);
    EXPECT_TRUE(testing::sameInk(drawn, page));
  }
}

}  // namespace
}  // namespace varnexa
