// The angle layer: the measured angle in each mode, turning the arms, the
// frame and padding, its record, its rendering and its PDF page.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/stream_records.h"
#include "layers/angle_layer.h"
#include "layers/layer_factory.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/layers/kind_pictures.h"
#include "tests/layers/old_layer_records.h"
#include "tests/support/exceptions.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Checks an angle layer made of three points, where index 1 is the vertex and indexes 0 and 2 end
// the arms. Most tests build it through angleOf, which sets the points in bitmap coordinates and
// calls Update before anything is measured, then change one property and read back angles, frame,
// record, pixels, SVG or PDF ink. Angles are in degrees and grow anticlockwise on screen, although
// y grows downwards. Each test declares its viewer before its layers, because the layers get its
// address and must be destroyed first.
std::unique_ptr<TVXAngleLayer> angleOf(FakeLayerViewer& Viewer, TPoint P0, TPoint Vertex, TPoint P2) {
  auto layer = std::make_unique<TVXAngleLayer>(&Viewer);
  const std::array<TPoint, 3> pts{P0, Vertex, P2};
  layer->SetPoints(pts, vxpbBitmap);
  layer->Update();
  return layer;
}

// Distance in bitmap pixels from the vertex to the end of an arm, so Index should be 0 or 2; 1
// gives 0.
double armLength(const TVXAngleLayer& Layer, int32_t Index) {
  const TDPoint v = Layer.GetPointEx(1, vxpbBitmap), p = Layer.GetPointEx(Index, vxpbBitmap);
  return std::hypot(p.X - v.X, p.Y - v.Y);
}

TEST(AngleLayer, ANewLayerMeasuresARightAngle) {
  FakeLayerViewer viewer;
  std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(&viewer, vxlkAngle);
  // The factory returns the base type, so the cast also proves that the kind maps to the right
  // class; made keeps the ownership.
  auto* layer = dynamic_cast<TVXAngleLayer*>(made.get());
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->PointCount(), 3);
  EXPECT_DOUBLE_EQ(layer->SweepAngle(), 90);
  EXPECT_DOUBLE_EQ(layer->StartAngle(), 90);
  EXPECT_DOUBLE_EQ(layer->EndAngle(), 0);
  EXPECT_EQ(layer->GetDescription(), "90\u00B0");
  // Inverting swaps the start and end angles, yet the sweep stays 90 and does not become 270.
  layer->InvertAngle();
  EXPECT_DOUBLE_EQ(layer->SweepAngle(), 90);
  EXPECT_DOUBLE_EQ(layer->StartAngle(), 0);
  EXPECT_DOUBLE_EQ(layer->EndAngle(), 90);
}

TEST(AngleLayer, ModesChooseTheSide) {
  const struct {
    TVXAngleMode Mode;
    double Right, Obtuse;  // 90 degrees and 135 degrees
  } cases[] = {{vxaNormal, 90, 135}, {vxaInverted, 270, 225}, {vxaSmallOnly, 90, 135}, {vxaLargeOnly, 270, 225}};
  FakeLayerViewer viewer;
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Mode));
    TVXAngleLayer layer(&viewer);
    layer.SetAngleMode(c.Mode);
    EXPECT_NEAR(layer.SweepAngle(), c.Right, 1e-9);
    // The first arm points left (180 degrees) and the second up and to the right (45), so the
    // sides measure 180 - 45 = 135 and 360 - 135 = 225.
    auto obtuse = angleOf(viewer, {0, 100}, {100, 100}, {200, 0});
    obtuse->SetAngleMode(c.Mode);
    EXPECT_NEAR(obtuse->SweepAngle(), c.Obtuse, 1e-9);
  }
  // Opposite arms must give exactly 180, without a rounding remainder, for unequal arms (51 and
  // 152 pixels) as well as for slanted ones.
  auto straight = angleOf(viewer, {0, 37}, {51, 37}, {203, 37});
  EXPECT_EQ(straight->SweepAngle(), 180);
  auto slanted = angleOf(viewer, {0, 0}, {30, 40}, {60, 80});
  EXPECT_EQ(slanted->SweepAngle(), 180);
}

TEST(AngleLayer, TurningArmsKeepsTheirLengths) {
  FakeLayerViewer viewer;
  auto layer = angleOf(viewer, {100, 0}, {100, 100}, {200, 100});
  // Each turn starts from the arm the previous one left, so a length error that builds up would
  // show. On an arm of 100 pixels, one pixel sideways is about 0.6 degrees, which the tolerance of
  // 1 degree allows.
  for (const double a : {80.0, 63.0, 45.0, 10.0, 120.0}) {
    layer->SetStartAngle(a);
    EXPECT_NEAR(layer->StartAngle(), a, 1.0);
    EXPECT_NEAR(armLength(*layer, 0), 100, 1.5) << a;
  }
  // The loop left the first arm near 120, so 300 puts the second arm opposite it before the sweep
  // is narrowed to 60.
  layer->SetEndAngle(300);
  EXPECT_NEAR(layer->EndAngle(), 300, 1.0);
  EXPECT_NEAR(armLength(*layer, 2), 100, 1.5);
  layer->SetSweepAngle(60);
  EXPECT_NEAR(layer->SweepAngle(), 60, 1.0);
  EXPECT_NEAR(armLength(*layer, 2), 100, 1.5);
}

TEST(AngleLayer, PointsAndTheirChecks) {
  FakeLayerViewer viewer;
  TVXAngleLayer layer(&viewer);
  const std::array<TPoint, 2> two{};
  // The whole set must hold three points; for single points the valid indexes are 0 to 2, so 3 is
  // refused for writing and for reading.
  EXPECT_THROW(layer.SetPoints(two, vxpbBitmap), EVXException);
  EXPECT_THROW(layer.SetPoints(3, 0, 0, vxpbBitmap, false), EVXException);
  EXPECT_THROW((void)layer.GetPointEx(3, vxpbBitmap), EVXException);
  layer.Clear();
  // Without points the queries answer with zero or an empty string and do not throw.
  EXPECT_EQ(layer.PointCount(), 0);
  EXPECT_EQ(layer.SweepAngle(), 0);
  EXPECT_EQ(layer.GetAsSVG(), "");
  // On an empty layer, setting index 0 adds the first point.
  layer.SetPoints(0, 10, 10, vxpbBitmap, false);
  EXPECT_EQ(layer.PointCount(), 1);
  // Rendering a partly placed angle works.
  TVXBitmap* bmp = nullptr;
  layer.RenderToBitmap(bmp, 20, 20, false, true, false, 0, false);
  delete bmp;
  // Setting the start angle of an angle without arms makes the default arm
  // (in the frame of the one point placed so far).
  layer.SetStartAngle(45);
  EXPECT_EQ(layer.PointCount(), 2);
}

TEST(AngleLayer, FrameFollowsThePointsAndTheLabelRoomStays) {
  FakeLayerViewer viewer;
  auto right = angleOf(viewer, {50, 20}, {50, 120}, {150, 120});
  EXPECT_DOUBLE_EQ(right->RealPosX(), 50);
  EXPECT_DOUBLE_EQ(right->RealPosY(), 20);
  EXPECT_DOUBLE_EQ(right->RealWidth(), 100);
  EXPECT_DOUBLE_EQ(right->RealHeight(), 100);
  // Points in the frame run from 0 to 1000 on each axis: the vertex (50, 120) lies at the left
  // edge and the bottom of the frame (50, 20)-(150, 120), hence (0, 1000).
  EXPECT_EQ(right->GetPointR(1), (TPoint{0, 1000}));
  // The box is the frame plus its padding, so it begins left of the arms.
  EXPECT_LT(right->PosX(), 50);
  EXPECT_GT(right->Padding().Right + right->Padding().Bottom, 10);  // the label beside the vertex
  // Another angle in the same frame, vertex and shorter arm: the same room.
  auto sharp = angleOf(viewer, {150, 20}, {50, 120}, {150, 120});
  EXPECT_EQ(sharp->Padding(), right->Padding());
  // Moving the box moves the frame.
  right->SetPosX(right->PosX() + 10);
  right->Update();
  // The padding is unchanged by the move, so the frame shifts by the same 10 pixels, from 50 to
  // 60.
  EXPECT_DOUBLE_EQ(right->RealPosX(), 60);
}

TEST(AngleLayer, RecordRoundTripAndOldVersions) {
  FakeLayerViewer viewer;
  auto layer = angleOf(viewer, {10, 10}, {60, 90}, {160, 40});
  layer->SetAngleMode(vxaInverted);
  layer->SetLabelDecimalPlaces(3);
  layer->SetLabelText("Winkel %s");
  layer->SetLineColor(clRed);
  TMemoryStream stream;
  layer->SaveToStream(&stream, false, 0);
  stream.SetPosition(0);
  TVXAngleLayer loaded(&viewer);
  loaded.LoadFromStream(&stream);
  // The reader has to consume exactly what was written; otherwise whatever follows in the stream
  // would be read from the wrong place.
  EXPECT_EQ(stream.Position(), stream.Size());
  // Loading sets many properties but must not count as a change by the user.
  EXPECT_FALSE(loaded.Modified());
  EXPECT_EQ(loaded.AngleMode(), vxaInverted);
  EXPECT_EQ(loaded.LabelDecimalPlaces(), 3);
  EXPECT_EQ(loaded.LabelText(), "Winkel %s");
  EXPECT_EQ(loaded.LineColor(), clRed);
  EXPECT_DOUBLE_EQ(loaded.SweepAngle(), layer->SweepAngle());
  EXPECT_DOUBLE_EQ(loaded.RealWidth(), layer->RealWidth());
  EXPECT_EQ(loaded.Padding(), layer->Padding());

  TMemoryStream old;
  testing::writeOldCommonPart(old, {8004, vxlkAngle, 0, 0, 100, 100, 0, clBlack, 1});
  old.WriteValue<int32_t>(0);
  testing::finishOldRecord(old);
  TVXAngleLayer fromOld(&viewer);
  // A record with the old common part is refused with an exception, not converted.
  EXPECT_TRUE(testing::raises<EVXException>([&] { fromOld.LoadFromStream(&old); }, "Unexpected version"));

  // Truncated records fail.
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  TMemoryStream cut;
  // Dropping the last 10 bytes leaves the start of the record intact, so the failure comes from
  // running out of data.
  cut.WriteBuffer(bytes, stream.Size() - 10);
  cut.SetPosition(0);
  TVXAngleLayer damaged(&viewer);
  EXPECT_ANY_THROW(damaged.LoadFromStream(&cut));
}

TEST(AngleLayer, DrawsArmsAndLabel) {
  FakeLayerViewer viewer;
  auto layer = angleOf(viewer, {20, 20}, {20, 120}, {140, 120});
  layer->SetLineWidth(3);
  layer->SetLineColor(clBlue);
  TVXBitmap* bmp = nullptr;
  // The pointer goes in null and comes back with a new bitmap that the caller must delete.
  // Rendering at the layer's own size keeps one picture pixel per bitmap pixel.
  layer->RenderToBitmap(bmp, layer->Width(), layer->Height(), false, true, false, 0, false);
  std::unique_ptr<TVXBitmap> owned(bmp);
  // Takes bitmap coordinates and subtracts the box position, since the picture starts at the
  // padded box and not at the frame.
  auto at = [&](int32_t x, int32_t y) { return owned->GetPixels(x - layer->PosX(), y - layer->PosY()); };
  EXPECT_EQ(at(20, 70).b, 255);  // first arm
  EXPECT_EQ(at(80, 120).b, 255);  // second arm
  EXPECT_EQ(owned->GetAlpha(80 - layer->PosX(), 60 - layer->PosY()), 0);  // between the arms
  // The label "90°" lies right of and below the vertex, in the font colour.
  int32_t ink = 0;
  // Starting at (24, 122) skips the strokes, which are 3 wide around x = 20 and y = 120, so only
  // label ink counts. The lower limit stops at the box's end to avoid reading outside the picture.
  for (int32_t y = 122; y < std::min(layer->PosY() + layer->Height(), 160); ++y)
    for (int32_t x = 24; x < 80; ++x)
      if (owned->GetAlpha(x - layer->PosX(), y - layer->PosY()) > 128) ++ink;
  EXPECT_GT(ink, 10);
}

TEST(AngleLayer, SvgHasBothArmsAndTheLabel) {
  FakeLayerViewer viewer;
  auto layer = angleOf(viewer, {20, 20}, {20, 120}, {140, 120});
  layer->SetLabelText("A=%s");
  const std::string svg = layer->GetAsSVG();
  size_t lines = 0;
  // Searching on from at + 1 keeps the same tag from being found again.
  for (size_t at = svg.find("<line"); at != std::string::npos; at = svg.find("<line", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << svg;
  // The placeholder receives the number alone: a custom text gets no degree sign unless it
  // contains one.
  EXPECT_NE(svg.find(">A=90<"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("<path"), std::string::npos) << svg;  // no arc
}

TEST(AngleLayer, PdfPageShowsTheArms) {
  FakeLayerViewer viewer;
  auto layer = angleOf(viewer, {40, 20}, {40, 120}, {170, 60});
  // The label is removed and smoothing switched off so that the comparison concerns the lines
  // alone.
  layer->SetLabelText("");
  layer->SetLineWidth(2);
  layer->SetAntiAlias(false);
  const testing::InkPicture drawn = testing::layerOnPaper(*layer, 200, 160);
  const testing::InkPicture page = testing::layerAsPdfPage(*layer, viewer, 200, 160);
  // The page has no arc at the vertex; everything else agrees.
  EXPECT_GE(testing::inkCovered(page, drawn, 2), 0.97);
  // The looser bound leaves room for the arc, which is drawn on paper but absent from the page.
  EXPECT_GE(testing::inkCovered(drawn, page, 2), 0.8);

  auto labelled = angleOf(viewer, {40, 20}, {40, 120}, {170, 120});
  const testing::InkPicture withLabel = testing::layerAsPdfPage(*labelled, viewer, 200, 160);
  int32_t ink = 0;
  // With the second arm horizontal at y = 120, the area below and right of the vertex holds only
  // the label.
  for (int32_t y = 122; y < 150; ++y)
    for (int32_t x = 42; x < 100; ++x) ink += withLabel.ink(x, y) ? 1 : 0;
  EXPECT_GT(ink, 10);

  TVXAngleLayer partial(&viewer);
  partial.Clear();
  TVXPaginor paginor;
  paginor.AddPage(100, 100);
  // The paginator has a page, so the refusal comes from the missing points.
  EXPECT_FALSE(partial.AddToPDF(&paginor));
}

}  // namespace
}  // namespace varnexa
