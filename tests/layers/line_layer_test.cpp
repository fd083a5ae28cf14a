// The line layer: its points and the box they derive, the padding its label
// and end shapes need, its record (now and in older versions), its
// rendering, and its PDF page.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/stream_records.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/layers/kind_pictures.h"
#include "tests/layers/old_layer_records.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Drives the line layer through a fake viewer that supplies zoom, rotation step and resolution and
// counts pending changes. The two end points are the source from which length, rotation, box and
// padding follow, so tests set points or properties first and call Update before they read the
// box, the padding or the label's rectangle. Records are saved to a memory stream and loaded into
// a fresh layer, next to hand-written older records and damaged ones. Rendering hands back bitmaps
// that the tests must free. The PDF and SVG output is compared with the drawing or searched for
// the expected elements.
std::unique_ptr<TVXLineLayer> lineFrom(FakeLayerViewer& Viewer, double x0, double y0, double x1, double y1) {
  auto line = std::make_unique<TVXLineLayer>(&Viewer);
  line->SetPoints(x0, y0, x1, y1, vxpbBitmap, false, true);
  return line;
}

TEST(LineLayer, DefaultsAndTheFactory) {
  FakeLayerViewer viewer;
  std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(&viewer, vxlkLine);
  auto* line = dynamic_cast<TVXLineLayer*>(made.get());
  // Stops the test before the pointer is used, in case the factory returned a layer of another
  // class. The unique_ptr above stays the owner.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Kind(), vxlkLine);
  EXPECT_EQ(line->LinePoint1(), (TPoint{0, 0}));
  // A new line is horizontal and 100 pixels long. Later tests rely on this end point to see that a
  // rejected call or a failed load changed nothing.
  EXPECT_EQ(line->LinePoint2(), (TPoint{100, 0}));
  EXPECT_EQ(line->LineColor(), clBlack);
  EXPECT_EQ(line->ShapeFillColor(), TColor(0xFFFFFF));
  EXPECT_EQ(line->LabelPosition(), vxlpAtEnd);
  EXPECT_EQ(line->ShapeSize(), 20);
  EXPECT_EQ(line->RulerUnits(), vxuPixels);
  EXPECT_EQ(line->LabelFont()->Name(), "Arial");
  EXPECT_EQ(line->LabelFont()->Size(), 12);
  EXPECT_DOUBLE_EQ(line->Rotate(), 0);
  EXPECT_EQ(line->LineLength(), 100);
}

TEST(LineLayer, PointAccessRejectsBadIndexesAndArrays) {
  FakeLayerViewer viewer;
  TVXLineLayer line(&viewer);
  // A line has only the points 0 and 1, so 2 is the first index out of range.
  EXPECT_THROW(line.SetPoints(2, 0, 0, vxpbBitmap, false), EVXException);
  EXPECT_THROW((void)line.GetPointEx(-1, vxpbBitmap), EVXException);
  EXPECT_THROW((void)line.GetPointEx(2, vxpbBitmap), EVXException);
  // Arrays must hold exactly two points; one is too few and the three below are too many.
  const std::array<TDPoint, 1> one{TDPoint{1, 1}};
  EXPECT_THROW(line.SetPointsD(one, vxpbBitmap, false, true), EVXException);
  std::array<TPoint, 3> three{};
  EXPECT_THROW(line.GetPointEx(std::span<TPoint>(three), vxpbBitmap), EVXException);
  EXPECT_EQ(line.LinePoint2(), (TPoint{100, 0}));
}

TEST(LineLayer, PointsInEachBase) {
  FakeLayerViewer viewer;
  // Zoom is in percent, so client coordinates are twice the bitmap coordinates: (10, 20) becomes
  // (20, 40).
  viewer.zoom = 200;
  auto line = lineFrom(viewer, 10, 20, 110, 70);
  EXPECT_EQ(line->LinePoints(), (TRect{10, 20, 110, 70}));
  // The range base spans the points' box.
  EXPECT_EQ(line->GetPointR(0), (TPoint{0, 0}));
  EXPECT_EQ(line->GetPointR(1), (TPoint{1000, 1000}));
  // Halfway across the box from 10 to 110 is 60, and 1000 down is the bottom, 70.
  line->SetPointR(1, TPoint{500, 1000});
  EXPECT_EQ(line->LinePoint2(), (TPoint{60, 70}));
  // The box has shrunk to the new point, which is therefore its far corner again and reads 1000
  // instead of the 500 just set.
  EXPECT_EQ(line->GetPointR(1), (TPoint{1000, 1000}));
  // Client pixels at zoom 200.
  const TDPoint client = line->GetPointEx(0, vxpbClientArea);
  EXPECT_DOUBLE_EQ(client.X, 20);
  EXPECT_DOUBLE_EQ(client.Y, 40);
  // The conversion also runs backwards: client (40, 60) is bitmap (20, 30).
  line->SetPoints(0, 40, 60, vxpbClientArea, false);
  EXPECT_EQ(line->LinePoint1(), (TPoint{20, 30}));
}

TEST(LineLayer, SnappingLengthAndRotation) {
  FakeLayerViewer viewer;
  // With snapping on, angles go to the nearest multiple of this step.
  viewer.rotateStep = 45;
  auto line = lineFrom(viewer, 0, 0, 100, 0);
  line->SetPoints(1, 100, -90, vxpbBitmap, true);  // about 42 degrees: snaps to 45
  EXPECT_NEAR(line->Rotate(), 45, 1e-9);
  // A 3-4-5 triangle gives a whole length of 50. Setting the length to 100 keeps the start and the
  // direction, so the end moves to (60, 80).
  line->SetLinePoints(TRect{0, 0, 30, 40});
  EXPECT_EQ(line->LineLength(), 50);
  line->SetLineLength(100);
  EXPECT_EQ(line->LinePoint2(), (TPoint{60, 80}));

  line->RotateLine(0, 1);  // about the start
  EXPECT_EQ(line->LinePoint1(), (TPoint{0, 0}));
  EXPECT_EQ(line->LinePoint2(), (TPoint{100, 0}));
  // Angles turn counterclockwise while y grows downward, so at 90 degrees the end lies above the
  // start. Half the length of 100 goes to either side of the midpoint.
  line->RotateLine(90, 0);  // about the midpoint (50, 0)
  EXPECT_EQ(line->LinePoint1(), (TPoint{50, 50}));
  EXPECT_EQ(line->LinePoint2(), (TPoint{50, -50}));
  // At 180 degrees the line runs to the left, so with the end fixed at x = 50 the start moves to
  // 150.
  line->RotateLine(180, 2);  // about the end
  EXPECT_EQ(line->LinePoint2(), (TPoint{50, -50}));
  EXPECT_EQ(line->LinePoint1(), (TPoint{150, -50}));

  // A rotation set through the base waits for the next update.
  line->SetRotate(270);
  EXPECT_DOUBLE_EQ(line->Rotate(), 270);
  line->Update();
  EXPECT_NEAR(line->Rotate(), 270, 1e-9);
  // The turn is about the midpoint (100, -50). At 270 degrees the line points down, from y = -100
  // to y = 0.
  EXPECT_EQ(line->LinePoint1(), (TPoint{100, -100}));
  EXPECT_EQ(line->LinePoint2(), (TPoint{100, 0}));
}

TEST(LineLayer, SettersThatCompareAndClamp) {
  FakeLayerViewer viewer;
  TVXLineLayer line(&viewer);
  // A value out of range is not pulled to the nearest limit; the curve stays at 0. The -8 below is
  // accepted.
  line.SetCurve(9);
  EXPECT_EQ(line.Curve(), 0);
  line.SetCurve(-8);
  EXPECT_EQ(line.Curve(), -8);
  // The base border and fill are the line's colours; the label keeps its own.
  line.SetBorderColor(clRed);
  EXPECT_EQ(line.LineColor(), clRed);
  EXPECT_EQ(line.LabelBorderColor(), clRed);
  // The label's border colour is stored apart from the line's colour, so changing it must leave
  // the line red.
  line.SetLabelBorderColor(clBlue);
  EXPECT_EQ(line.BorderColor(), clRed);
  line.SetFillColor(clLime);
  EXPECT_EQ(line.ShapeFillColor(), clLime);
  // Setting a property to the value it already has must not count as a change, or the viewer would
  // record edits that did nothing.
  const int before = viewer.pendingChanges;
  line.SetLabelText("");
  line.SetStartShape(vxesNone);
  EXPECT_EQ(viewer.pendingChanges, before);
  // The font object is changed directly, not through a setter of the layer, and the change must
  // still reach the viewer.
  line.LabelFont()->SetSize(20);
  EXPECT_GT(viewer.pendingChanges, before);
}

TEST(LineLayer, PaddingHoldsTheLabelAndTheEndShapes) {
  FakeLayerViewer viewer;
  auto line = lineFrom(viewer, 100, 100, 300, 100);
  line->Update();
  EXPECT_LE(line->PosX(), 100);
  // A bare line needs only a few pixels of padding, here at most 5.
  EXPECT_GE(line->PosX(), 95);
  const int32_t bare = line->Width();

  line->SetLabelText("Label");
  line->Update();
  // The label sits at the end point (point 0 for a line drawn left to right
  // is the start; the end label goes beyond the first point's side).
  const TRect pad = line->Padding();
  // The sum is tested because the check shouldn't depend on which side the label takes.
  EXPECT_GT(pad.Left + pad.Right, 20);
  EXPECT_GT(line->Width(), bare + 20);
  const TRect label = line->LabelRect();
  EXPECT_GT(label.Right - label.Left, 20);
  // The label's rectangle is relative to the layer's box, not to the bitmap, so it has to lie
  // between 0 and the layer's width.
  EXPECT_GE(label.Left, 0);
  EXPECT_LE(label.Right, line->Width() + 1);

  auto arrow = lineFrom(viewer, 100, 100, 300, 100);
  arrow->Update();
  const int32_t plainX = arrow->PosX();
  arrow->SetStartShape(vxesArrow);
  arrow->Update();
  EXPECT_LT(arrow->PosX() + arrow->Width(), 400);
  EXPECT_GT(arrow->Height(), 10);  // the arrow's head widens the box
  // The head may extend the box to the left or to the right, and either is accepted.
  EXPECT_TRUE(arrow->PosX() < plainX || arrow->PosX() + arrow->Width() > plainX + 200);
}

TEST(LineLayer, RulerMeasuresInItsUnits) {
  FakeLayerViewer viewer;
  // At 100 dots per inch the line spans 3 by 4 inches, so the ruler reads 5.
  viewer.params.SetDpiX(100);
  viewer.params.SetDpiY(100);
  auto line = lineFrom(viewer, 0, 0, 300, 400);
  line->SetIsRuler(true);
  line->SetRulerUnits(vxuInches);
  line->Update();
  EXPECT_DOUBLE_EQ(line->RulerValue(), 5);
  // The label shows the length, so the ruler's SVG names it.
  const std::string svg = line->GetAsSVG();
  EXPECT_NE(svg.find(">5 inches<"), std::string::npos) << svg;
  // Another unit is measured by the next drawing.
  line->SetRulerUnits(vxuPixels);
  // A null pointer makes the call create the bitmap, which the test then has to delete. The size
  // doesn't matter here; the call is made because drawing measures the ruler again, 500 pixels for
  // 300 by 400.
  TVXBitmap* bmp = nullptr;
  line->CopyToBitmap(bmp, 50, 50, false, false);
  delete bmp;
  EXPECT_DOUBLE_EQ(line->RulerValue(), 500);
}

TEST(LineLayer, CopyAtAnotherSizeKeepsTheLabelRect) {
  FakeLayerViewer viewer;
  auto line = lineFrom(viewer, 50, 50, 250, 50);
  line->SetLabelText("Label");
  line->Update();
  TVXBitmap* view = nullptr;
  // Drawing at the layer's own size sets the label's rectangle that the copy below must not
  // disturb.
  line->RenderToBitmap(view, line->Width(), line->Height(), false, true, false, 0, false);
  std::unique_ptr<TVXBitmap> owned(view);
  const TRect label = line->LabelRect();
  TVXBitmap* copy = nullptr;
  // At three times the size the label is laid out in larger coordinates. These must not stay in
  // the layer, whose LabelRect describes the view at normal size.
  line->CopyToBitmap(copy, line->Width() * 3, line->Height() * 3, true, false);
  std::unique_ptr<TVXBitmap> ownedCopy(copy);
  EXPECT_EQ(ownedCopy->Width(), line->Width() * 3);
  EXPECT_EQ(line->LabelRect(), label);
}

TEST(LineLayer, DrawsItsLineOnTransparentOrWhite) {
  FakeLayerViewer viewer;
  auto line = lineFrom(viewer, 10, 10, 110, 10);
  // Without the label the line is the only ink, so the pixel checks below are unambiguous.
  line->SetLabelPosition(vxlpHide);
  line->SetLineWidth(3);
  line->SetLineColor(clBlue);
  line->Update();
  // The layer's box starts above the line by the top padding. The pixel positions below depend on
  // this, so the test stops if it doesn't hold.
  ASSERT_EQ(line->PosY(), 10 - line->Padding().Top);
  TVXBitmap* bmp = nullptr;
  line->RenderToBitmap(bmp, line->Width(), line->Height(), false, true, false, 0, false);
  std::unique_ptr<TVXBitmap> owned(bmp);
  ASSERT_TRUE(owned->HasAlphaChannel());
  // Turns bitmap coordinates into positions inside the layer's own picture; (60, 10) is the middle
  // of the line.
  const int32_t cy = 10 - line->PosY();
  const int32_t cx = 60 - line->PosX();
  EXPECT_EQ(owned->GetAlpha(cx, cy), 255);
  const TRGB c = owned->GetPixels(cx, cy);
  EXPECT_EQ(c.b, 255);
  EXPECT_LT(c.r, 40);
  EXPECT_EQ(owned->GetAlpha(0, 0), 0);

  TVXBitmap* white = nullptr;
  // Here the flag for a transparent background is false, so the result has no alpha channel and
  // its corner is white.
  line->RenderToBitmap(white, line->Width(), line->Height(), false, false, false, 0, false);
  std::unique_ptr<TVXBitmap> ownedWhite(white);
  EXPECT_FALSE(ownedWhite->HasAlphaChannel());
  EXPECT_EQ(ownedWhite->GetPixels(0, 0).r, 255);
  EXPECT_EQ(ownedWhite->GetPixels(cx, cy).b, 255);
}

TEST(LineLayer, RecordRoundTrip) {
  FakeLayerViewer viewer;
  // The fractions show that points are stored as floating-point numbers. Both have exact binary
  // forms, so they must come back unchanged.
  auto line = lineFrom(viewer, 12.5, 30.25, 140, 90);
  line->SetLineColor(clRed);
  line->SetLineWidth(4);
  line->SetShapeFillColor(clYellow);
  // A letter outside ASCII shows that the text's encoding survives the round trip.
  line->SetLabelText("Höhe");
  line->SetLabelPosition(vxlpAbove);
  line->SetStartShape(vxesDiamond);
  line->SetEndShape(vxesBar);
  line->SetShapeSize(15);
  line->SetCurve(2.5);
  line->SetIsRuler(true);
  line->SetRulerUnits(vxuInches);
  line->SetLabelHorzMargin(0.25);
  line->SetTextOverflow(vxoShrink);
  line->LabelFont()->SetName("Courier New");
  TMemoryStream stream;
  line->SaveToStream(&stream, false, 0);
  stream.SetPosition(0);
  TVXLineLayer loaded(&viewer);
  loaded.LoadFromStream(&stream);
  // The loader must consume the record to its last byte, or whatever follows in a longer stream
  // would be read from the wrong place.
  EXPECT_EQ(stream.Position(), stream.Size());
  // Loading sets many properties but must not leave the layer marked as changed.
  EXPECT_FALSE(loaded.Modified());
  EXPECT_DOUBLE_EQ(loaded.GetPointEx(0, vxpbBitmap).X, 12.5);
  EXPECT_DOUBLE_EQ(loaded.GetPointEx(0, vxpbBitmap).Y, 30.25);
  EXPECT_EQ(loaded.LinePoint2(), (TPoint{140, 90}));
  EXPECT_EQ(loaded.LineColor(), clRed);
  EXPECT_EQ(loaded.LineWidth(), 4);
  EXPECT_EQ(loaded.ShapeFillColor(), clYellow);
  EXPECT_EQ(loaded.LabelText(), "Höhe");
  EXPECT_EQ(loaded.LabelPosition(), vxlpAbove);
  EXPECT_EQ(loaded.StartShape(), vxesDiamond);
  EXPECT_EQ(loaded.EndShape(), vxesBar);
  EXPECT_EQ(loaded.ShapeSize(), 15);
  EXPECT_DOUBLE_EQ(loaded.Curve(), 2.5);
  EXPECT_TRUE(loaded.IsRuler());
  EXPECT_EQ(loaded.RulerUnits(), vxuInches);
  EXPECT_DOUBLE_EQ(loaded.LabelHorzMargin(), 0.25);
  EXPECT_EQ(loaded.TextOverflow(), vxoShrink);
  EXPECT_EQ(loaded.LabelFont()->Name(), "Courier New");
  // Padding follows from label, font and end shapes, so equal values show that the loaded layer
  // lays itself out like the saved one.
  EXPECT_EQ(loaded.Padding(), line->Padding());
  EXPECT_EQ(loaded.PosX(), line->PosX());
  EXPECT_EQ(loaded.Width(), line->Width());
}

// A record as an older version wrote it: the common part of that version
// with the box 10, 20, 100 x 0 at angle 0, then the kind part with the
// fields that version had.
void writeOldLineRecord(TMemoryStream& Stream, int32_t Version) {
  // The width of each value is part of the record format, so these helpers name the type instead
  // of leaving it to the argument.
  auto u8 = [&](uint8_t v) { Stream.WriteValue<uint8_t>(v); };
  auto i32 = [&](int32_t v) { Stream.WriteValue<int32_t>(v); };
  auto f64 = [&](double v) { Stream.WriteValue<double>(v); };
  testing::writeOldCommonPart(Stream, {Version, vxlkLine, 10, 20, 100, 0, 0, clBlack, 1});
  // The kind part.
  i32(clGreen);
  i32(2);
  i32(clWhite);
  TFont font;
  font.SetName("Arial");
  VXSaveFontToStream(&Stream, &font);
  VXWriteWideStringToStream(&Stream, "old");
  for (uint8_t b : {uint8_t(vxjCenter), uint8_t(vxlpHide), uint8_t(vxsRectangle), uint8_t(0)}) u8(b);
  i32(20);
  u8(vxesArrow);
  u8(vxesNone);
  // Version 7001 falls under both this condition and the later one, so it has the extra number and
  // the extra byte. Version 7000 writes two numbers and no byte; 7004 writes one number, the byte
  // and the ruler fields.
  if (Version <= 7001) f64(0);
  f64(0);
  if (Version >= 7001) u8(0);
  // The ruler flag and its units exist from 7004 on; an older record loads as an ordinary line.
  if (Version >= 7004) {
    u8(1);
    u8(vxuCentimeters);
  }
  // The two label margins and the overflow rule come last and exist from 8000 on.
  if (Version >= 8000) {
    f64(0.5);
    f64(0.5);
    u8(vxoHide);
  }
  testing::finishOldRecord(Stream);
}

TEST(LineLayer, OlderRecordsRebuildTheirPoints) {
  struct Case {
    int32_t Version;
    bool Ruler;
    double Margin;
  };
  // The three versions carry fewer and fewer fields: 7004 lacks the margins, which load as 0, and
  // 7000 lacks the ruler too.
  for (const Case c : {Case{8000, true, 0.5}, Case{7004, true, 0}, Case{7000, false, 0}}) {
    SCOPED_TRACE(c.Version);
    TMemoryStream stream;
    writeOldLineRecord(stream, c.Version);
    FakeLayerViewer viewer;
    TVXLineLayer loaded(&viewer);
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(loaded.LineColor(), clGreen);
    EXPECT_EQ(loaded.LabelText(), "old");
    EXPECT_EQ(loaded.StartShape(), vxesArrow);
    EXPECT_EQ(loaded.IsRuler(), c.Ruler);
    EXPECT_DOUBLE_EQ(loaded.LabelHorzMargin(), c.Margin);
    // The old record holds no end points. They are derived from the box at 10, 20 with width 100,
    // height 0 and angle 0, which gives (10, 20) and (110, 20).
    EXPECT_EQ(loaded.LinePoint1(), (TPoint{10, 20}));
    EXPECT_EQ(loaded.LinePoint2(), (TPoint{110, 20}));
  }
}

TEST(LineLayer, DamagedRecordsFailAndLeaveTheLayer) {
  FakeLayerViewer viewer;
  auto line = lineFrom(viewer, 0, 0, 50, 50);
  TMemoryStream stream;
  line->SaveToStream(&stream, false, 0);
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  // The cuts lie at different distances from the end, so reading fails in different places of the
  // record.
  for (const int64_t cut : {stream.Size() - 1, stream.Size() - 20, stream.Size() - 60}) {
    TMemoryStream shortened;
    shortened.WriteBuffer(bytes, cut);
    shortened.SetPosition(0);
    TVXLineLayer loaded(&viewer);
    EXPECT_ANY_THROW(loaded.LoadFromStream(&shortened)) << cut;
    // Still the default end point, not the saved (50, 50): a load that fails must not leave part
    // of the record in the layer.
    EXPECT_EQ(loaded.LinePoint2(), (TPoint{100, 0}));
  }
  // An ordinal beyond its enumeration.
  TMemoryStream bad;
  bad.WriteBuffer(bytes, stream.Size());
  // The position counts back from the end of the record. If SaveToStream writes more or less after
  // the end shape, this number has to change with it.
  bad.SetPosition(stream.Size() - 76);  // the end shape
  bad.WriteValue<uint8_t>(200);
  bad.SetPosition(0);
  TVXLineLayer loaded(&viewer);
  EXPECT_THROW(loaded.LoadFromStream(&bad), EVXException);
}

TEST(LineLayer, PdfPageShowsTheSamePicture) {
  struct Case {
    const char* Name;
    TVXLineEndShape Start, End;
    int32_t Width;
  };
  for (const Case c : {Case{"plain", vxesNone, vxesNone, 3}, Case{"arrows", vxesArrow, vxesReverseArrow, 2},
                       Case{"circle and bar", vxesCircle, vxesBar, 2}}) {
    SCOPED_TRACE(c.Name);
    FakeLayerViewer viewer;
    // The line keeps at least 40 pixels from each edge of the 200 x 160 page, so the end shapes
    // are not cut off.
    auto line = lineFrom(viewer, 40, 60, 160, 100);
    line->SetLabelPosition(vxlpHide);
    line->SetStartShape(c.Start);
    line->SetEndShape(c.End);
    line->SetLineWidth(c.Width);
    line->SetShapeFillColor(clYellow);
    // Smoothed edges have blended pixels that two renderers may shade differently, so smoothing is
    // turned off for the comparison.
    line->SetAntiAlias(false);
    line->Update();
    const testing::InkPicture drawn = testing::layerOnPaper(*line, 200, 160);
    const testing::InkPicture page = testing::layerAsPdfPage(*line, viewer, 200, 160);
    EXPECT_TRUE(testing::sameInk(drawn, page));
  }
}

TEST(LineLayer, SvgHasTheLineShapesAndLabel) {
  FakeLayerViewer viewer;
  auto line = lineFrom(viewer, 10, 10, 90, 10);
  line->SetEndShape(vxesCircle);
  line->SetLabelText("A&B");
  line->SetLabelPosition(vxlpAtStart);
  const std::string svg = line->GetAsSVG();
  EXPECT_NE(svg.find("<line"), std::string::npos) << svg;
  // The circle at the end is written as an ellipse element.
  EXPECT_NE(svg.find("<ellipse"), std::string::npos) << svg;
  // A bare ampersand is not valid in XML, so the label's text has to be escaped.
  EXPECT_NE(svg.find("A&amp;B"), std::string::npos) << svg;
}

}  // namespace
}  // namespace varnexa
