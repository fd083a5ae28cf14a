// The pack's own annotation block with layer data: a view's layers (image
// layers left out) into the block and back into another view, the block's
// size limit, the attached view as the default target, wrong targets, and
// the layers drawn onto a bitmap. Then the imaging marks of a TIFF page as
// layers and back, and drawn onto a bitmap through a hidden view.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "io/annotations.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/restorer.h"
#include "tests/viewer/view_layers_support.h"
#include "viewer/viewer_module.h"

namespace varnexa::testing {
namespace {

class ViewAnnotationLayers : public ViewLayers {
protected:
  void SetUp() override {
    viewerStartup();
    ViewLayers::SetUp();
  }
  void TearDown() override {
    f.reset();
    viewerShutdown();
  }
  // An image layer and two shapes: a red filled rectangle and a blue one.
  void annotate() {
    addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
    view->LayersAdd(vxsRectangle, TRect(10, 12, 30, 32), clRed, 0, clRed);
    view->LayersAdd(vxsRectangle, TRect(40, 5, 50, 15), clBlue, 0, clBlue);
  }
  static void expectThrows(const std::function<void()>& Call, const std::string& Message) {
    try {
      Call();
      ADD_FAILURE() << "no exception, expected " << Message;
    } catch (const EVXException& e) {
      EXPECT_EQ(Message, e.what());
    }
  }
};

TEST_F(ViewAnnotationLayers, LayersTravelThroughTheBlockIntoAnotherView) {
  annotate();
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaView(view);
  EXPECT_FALSE(annot.HasVectorialObjects());
  EXPECT_EQ(2, annot.ObjectsCount());

  // Through the buffer form a file stores, then into a view that has an
  // image of its own: the shapes are appended above it.
  void* buffer = nullptr;
  int32_t length = 0;
  annot.SaveToBuffer(buffer, length);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer), 12), "VXNVIEWANNOT");
  TVXVarnexaAnnot loaded(nullptr);
  loaded.LoadFromBuffer(buffer, length);
  freeMem(buffer);
  ViewOnForm other(120, 90);
  other.setPattern(40, 30);
  loaded.CopyToTVarnexaView(other.view);
  ASSERT_EQ(3, other.view->LayersCount());
  for (int32_t i = 1; i <= 2; ++i) {
    TVXLayer* copy = other.view->GetLayer(i);
    TVXLayer* source = view->GetLayer(i + 1);
    EXPECT_EQ(source->Kind(), copy->Kind()) << i;
    EXPECT_EQ(source->PosX(), copy->PosX()) << i;
    EXPECT_EQ(source->PosY(), copy->PosY()) << i;
    EXPECT_EQ(source->Width(), copy->Width()) << i;
    EXPECT_EQ(source->Height(), copy->Height()) << i;
  }
  // A second copy appends again.
  loaded.CopyToTVarnexaView(other.view);
  EXPECT_EQ(5, other.view->LayersCount());

  // The parameter stream keeps the kind.
  TMemoryStream params;
  annot.SaveToStream(&params);
  params.SetPosition(0);
  TVXVarnexaAnnot back(nullptr);
  back.LoadFromStream(&params);
  EXPECT_FALSE(back.HasVectorialObjects());
  EXPECT_EQ(2, back.ObjectsCount());
}

TEST_F(ViewAnnotationLayers, TargetsAndFailures) {
  annotate();
  // No target: the view attached to the front end that owns the parameters.
  TVXVarnexaAnnot* own = view->IO()->Params()->VarnexaAnnot();
  ASSERT_NE(nullptr, own);
  own->CopyFromTVarnexaView(nullptr);
  EXPECT_EQ(2, own->ObjectsCount());
  const int32_t layers = view->LayersCount();
  own->CopyToTVarnexaView(nullptr);
  EXPECT_EQ(layers + 2, view->LayersCount());

  TVXVarnexaAnnot loose(nullptr);
  TObject notAView;
  TIOParams withoutFrontEnd(nullptr);
  for (TVXVarnexaAnnot* annot : {&loose, withoutFrontEnd.VarnexaAnnot()}) {
    expectThrows([&] { annot->CopyFromTVarnexaView(nullptr); }, "Target not a TVarnexaView");
    expectThrows([&] { annot->CopyToTVarnexaView(&notAView); }, "Target not a TVarnexaView");
  }

  // Vector-object data has no vector viewer to go through.
  const std::string vector = std::string("VARNEXAANNOT") + "VXV objects";
  loose.LoadFromBuffer(vector.data(), static_cast<int32_t>(vector.size()));
  expectThrows([&] { loose.CopyToTVarnexaView(view); }, "Vector-object annotations need a TVarnexaVect");

  // Damaged layer records raise the view's own error and leave its layers as
  // they were.
  TVXVarnexaAnnot whole(nullptr);
  whole.CopyFromTVarnexaView(view);
  void* buffer = nullptr;
  int32_t length = 0;
  whole.SaveToBuffer(buffer, length);
  TVXVarnexaAnnot damaged(nullptr);
  damaged.LoadFromBuffer(buffer, length - 40);
  freeMem(buffer);
  const int32_t before = view->LayersCount();
  expectThrows([&] { damaged.CopyToTVarnexaView(view); }, "VXN File has been corrupted");
  EXPECT_EQ(before, view->LayersCount());
}

TEST_F(ViewAnnotationLayers, BodiesOverTheLimitAreRefused) {
  // One text layer of a long text makes a body of more than 65535 bytes.
  view->LayersAdd(std::string(70000, 'x'), 10, clBlack, "Arial", {}, 0, 0);
  TVXVarnexaAnnot annot(nullptr);
  const std::string old = std::string("VXNVIEWANNOT") + "old";
  annot.LoadFromBuffer(old.data(), static_cast<int32_t>(old.size()));
  expectThrows([&] { annot.CopyFromTVarnexaView(view); }, "Annotation block too large");
  EXPECT_TRUE(annot.IsEmpty());
  // A short text fits.
  view->LayersRemove(view->LayersCount() - 1);
  view->LayersAdd(std::string(100, 'x'), 10, clBlack, "Arial", {}, 0, 0);
  annot.CopyFromTVarnexaView(view);
  EXPECT_EQ(1, annot.ObjectsCount());
}

TEST_F(ViewAnnotationLayers, LayersDrawOntoABitmap) {
  annotate();
  TVXVarnexaAnnot annot(nullptr);
  annot.CopyFromTVarnexaView(view);
  TVXBitmap target;
  ASSERT_TRUE(target.Allocate(60, 50, vx24RGB));
  target.Fill(TRGBA{255, 255, 255, 255});
  annot.DrawToBitmap(&target, true);
  EXPECT_EQ(60, target.Width());
  EXPECT_EQ(50, target.Height());
  struct Probe {
    int32_t x, y;
    TRGB colour;
  } probes[] = {
      {20, 20, TRGB{0, 0, 255}},     // red (b, g, r)
      {45, 10, TRGB{255, 0, 0}},     // blue
      {2, 2, TRGB{255, 255, 255}},   // outside every shape
      {55, 45, TRGB{255, 255, 255}},
  };
  for (const Probe& p : probes) {
    const TRGB got = target.GetPixels_vx24RGB(p.x, p.y);
    EXPECT_EQ(p.colour.r, got.r) << p.x << "," << p.y;
    EXPECT_EQ(p.colour.g, got.g) << p.x << "," << p.y;
    EXPECT_EQ(p.colour.b, got.b) << p.x << "," << p.y;
  }
  // A layer reaching past the image's top-left corner does not move the
  // others.
  view->LayersAdd(vxsRectangle, TRect(-30, -30, 3, 3), clLime, 0, clLime);
  annot.CopyFromTVarnexaView(view);
  target.Fill(TRGBA{255, 255, 255, 255});
  annot.DrawToBitmap(&target, true);
  const Probe shifted[] = {
      {1, 1, TRGB{0, 255, 0}},
      {5, 5, TRGB{255, 255, 255}},
      {20, 20, TRGB{0, 0, 255}},
      {45, 10, TRGB{255, 0, 0}},
  };
  for (const Probe& p : shifted) {
    const TRGB got = target.GetPixels_vx24RGB(p.x, p.y);
    EXPECT_EQ(p.colour, got) << p.x << "," << p.y << " is " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }
  // An empty block draws nothing; vector-object data raises.
  TVXVarnexaAnnot empty(nullptr);
  empty.DrawToBitmap(&target, true);
  const std::string vector = std::string("VARNEXAANNOT") + "VXV objects";
  empty.LoadFromBuffer(vector.data(), static_cast<int32_t>(vector.size()));
  expectThrows([&] { empty.DrawToBitmap(&target, false); }, "Vector-object annotations need a TVarnexaVect");
}

// ---- imaging marks ------------------------------------------------------------------

// What a test gives a mark; every other attribute stays 0.
struct ImagingMarkLook {
  int32_t kind;
  TRect bounds;
  TRGB colour1{};
  TRGB colour2{};
  uint32_t lineSize = 1;
  bool highlighted = false;
  std::vector<TPoint> points{};
  const char* text = nullptr;
  // An embedded image of colour2.
  int32_t imageWidth = 0, imageHeight = 0;
  int32_t fontHeight = -150;
};

TColor imagingColour(TRGB c) { return TColor(c.r | c.g << 8 | c.b << 16); }

TRGBQuad imagingQuad(TRGB c) { return TRGBQuad{c.b, c.g, c.r, 0}; }

// Appends marks as a loaded annotation block gives them, dressed as Looks
// say.
void addImagingMarks(TVXImagingAnnot& Annot, const std::vector<ImagingMarkLook>& Looks) {
  std::vector<uint8_t> block;
  const auto le32 = [&block](uint32_t v) {
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(v >> (8 * i)));
  };
  le32(0);
  le32(1);
  for (std::size_t i = 0; i < Looks.size(); ++i) {
    le32(5);
    le32(164);
    const std::size_t at = block.size();
    block.resize(at + 164, 0);
    block[at] = 1;
  }
  const int32_t first = Annot.ObjectsCount();
  Annot.LoadFromStandardBuffer(block.data(), int32_t(block.size()));
  ASSERT_EQ(Annot.ObjectsCount(), first + int32_t(Looks.size()));
  for (std::size_t i = 0; i < Looks.size(); ++i) {
    const ImagingMarkLook& look = Looks[i];
    TVXImagingObject& mark = *Annot.GetObject(first + int32_t(i));
    OIAN_MARK_ATTRIBUTES& a = mark.attrib;
    a.uType = look.kind;
    a.lrBounds = look.bounds;
    a.rgbColor1 = imagingQuad(look.colour1);
    a.rgbColor2 = imagingQuad(look.colour2);
    a.uLineSize = look.lineSize;
    a.bHighlighting = look.highlighted ? 1 : 0;
    a.lfFont.lfHeight = look.fontHeight;
    if (!look.points.empty()) {
      mark.points = std::make_unique<TPoint[]>(look.points.size());
      std::copy(look.points.begin(), look.points.end(), mark.points.get());
      mark.pointsLen = int32_t(look.points.size());
    }
    if (look.text != nullptr) {
      mark.text = std::make_unique<char[]>(std::strlen(look.text) + 1);
      std::strcpy(mark.text.get(), look.text);
    }
    if (look.imageWidth > 0) {
      mark.image = std::make_unique<TVXBitmap>(look.imageWidth, look.imageHeight, vx24RGB);
      mark.image->Fill(TRGBA{look.colour2.b, look.colour2.g, look.colour2.r, 255});
    }
  }
}

std::vector<TPoint> imagingPointsOf(const TVXImagingObject& Mark) {
  return Mark.points ? std::vector<TPoint>(Mark.points.get(), Mark.points.get() + Mark.pointsLen)
                     : std::vector<TPoint>();
}

// The mark's points in bitmap pixels.
std::vector<TPoint> imagingBitmapPointsOf(const TVXImagingObject& Mark) {
  std::vector<TPoint> points = imagingPointsOf(Mark);
  for (TPoint& p : points) p = TPoint{p.X + Mark.attrib.lrBounds.Left, p.Y + Mark.attrib.lrBounds.Top};
  return points;
}

std::string imagingTextOf(const TVXImagingObject& Mark) { return Mark.text ? Mark.text.get() : "(none)"; }

const TRGB kImagingRed{0, 0, 255}, kImagingGreen{0, 160, 0}, kImagingBlue{255, 0, 0}, kImagingYellow{0, 255, 255},
    kImagingBlack{0, 0, 0}, kImagingInk{3, 2, 1}, kImagingWhite{255, 255, 255}, kImagingMagenta{255, 0, 255};

// Every kind that has a layer goes into the view with its geometry, colours,
// widths, highlighting, font and text, and comes back as the same mark; an
// image reference and an unknown kind have no layer.
TEST_F(ViewAnnotationLayers, ImagingMarksBecomeLayersAndComeBack) {
  TVXImagingAnnot marks;
  addImagingMarks(marks, {
                             {3, {0, 0, 10, 10}, kImagingRed, {}, 3, true, {{10, 10}, {0, 0}}},
                             {4, {20, 30, 60, 70}, kImagingBlue, {}, 2, false, {{0, 0}, {10, 5}, {40, 40}}},
                             {5, {5, 6, 45, 36}, kImagingGreen, {}, 4, true},
                             {6, {50, 10, 70, 30}, kImagingBlue},
                             {7, {10, 40, 90, 70}, kImagingInk},
                             {10, {0, 0, 50, 20}, kImagingYellow, kImagingBlack, 1, false, {}, "note"},
                             {1, {60, 60, 70, 66}, {}, kImagingGreen, 1, false, {}, nullptr, 3, 2},
                             {2, {0, 0, 5, 5}, kImagingRed},
                             {99, {0, 0, 5, 5}, kImagingRed},
                         });
  TLogFontA& font = marks.GetObject(4)->attrib.lfFont;
  std::strcpy(font.lfFaceName, "Serif");
  font.lfWeight = 700;
  font.lfItalic = 1;

  marks.CopyToTVarnexaView(view);
  ASSERT_EQ(view->LayersCount(), 8);

  auto& line = dynamic_cast<TVXLineLayer&>(*view->GetLayer(1));
  EXPECT_EQ(line.GetPointEx(0, vxpbBitmap), (TDPoint{10, 10}));
  EXPECT_EQ(line.GetPointEx(1, vxpbBitmap), (TDPoint{0, 0}));
  EXPECT_EQ(line.LineColor(), clRed);
  EXPECT_EQ(line.LineWidth(), 3);
  EXPECT_EQ(line.Transparency(), 127);

  auto& polyline = dynamic_cast<TVXPolylineLayer&>(*view->GetLayer(2));
  std::vector<TDPoint> points;
  polyline.GetPointEx(points, vxpbBitmap);
  EXPECT_EQ(points, (std::vector<TDPoint>{{20, 30}, {30, 35}, {60, 70}}));
  EXPECT_EQ(polyline.BorderColor(), clBlue);
  EXPECT_EQ(polyline.BorderWidth(), 2);
  EXPECT_EQ(polyline.Transparency(), 255);

  struct ShapeCase {
    int32_t layer;
    TRect box;
    TColor border, fill;
    int32_t borderWidth;
    double opacity;
  } shapes[] = {
      {3, {5, 6, 45, 36}, imagingColour(kImagingGreen), clNone, 4, 0.5},
      {4, {50, 10, 70, 30}, clNone, clBlue, -1, 1.0},
  };
  for (const ShapeCase& c : shapes) {
    auto& shape = dynamic_cast<TVXShapeLayer&>(*view->GetLayer(c.layer));
    EXPECT_EQ(shape.Shape(), vxsRectangle) << c.layer;
    EXPECT_EQ(shape.LayerRect(), c.box) << c.layer;
    EXPECT_EQ(shape.BorderColor(), c.border) << c.layer;
    if (c.borderWidth >= 0) {
      EXPECT_EQ(shape.BorderWidth(), c.borderWidth) << c.layer;
    }
    EXPECT_EQ(shape.FillColor(), c.fill) << c.layer;
    EXPECT_EQ(shape.Opacity(), c.opacity) << c.layer;
  }

  struct TextCase {
    int32_t layer;
    TRect box;
    std::string text;
    TColor fontColour, fill;
  } texts[] = {
      {5, {10, 40, 90, 70}, " ", imagingColour(kImagingInk), clNone},  // a text mark without text
      {6, {0, 0, 50, 20}, "note", clBlack, imagingColour(kImagingYellow)},
  };
  for (const TextCase& c : texts) {
    auto& text = dynamic_cast<TVXTextLayer&>(*view->GetLayer(c.layer));
    EXPECT_EQ(text.LayerRect(), c.box) << c.layer;
    EXPECT_EQ(text.Text(), c.text) << c.layer;
    EXPECT_EQ(text.Font()->Color(), c.fontColour) << c.layer;
    EXPECT_EQ(text.FillColor(), c.fill) << c.layer;
    EXPECT_EQ(text.BorderColor(), clNone) << c.layer;
    EXPECT_EQ(text.Alignment(), vxjLeft) << c.layer;
    // -150 in mark units is 20 in the layer's.
    EXPECT_EQ(text.Font()->Height(), 20) << c.layer;
  }
  TFont* layerFont = dynamic_cast<TVXTextLayer&>(*view->GetLayer(5)).Font();
  EXPECT_EQ(layerFont->Name(), "Serif");
  EXPECT_TRUE(layerFont->Style().Contains(fsBold));
  EXPECT_TRUE(layerFont->Style().Contains(fsItalic));
  EXPECT_FALSE(layerFont->Style().Contains(fsUnderline));

  TVXLayer& image = *view->GetLayer(7);
  EXPECT_EQ(image.Kind(), vxlkImage);
  EXPECT_EQ(image.LayerRect(), (TRect{60, 60, 70, 66}));
  ASSERT_EQ(image.GetBitmap()->Width(), 3);
  EXPECT_EQ(image.GetBitmap()->GetPixels_vx24RGB(1, 1), kImagingGreen);
  // The layer has a copy: the mark's image is its own.
  EXPECT_NE(image.GetBitmap(), marks.GetObject(6)->image.get());

  // Back: the marks held before are replaced.
  TVXImagingAnnot back;
  addImagingMarks(back, {{6, {0, 0, 1, 1}, kImagingRed}});
  back.CopyFromTVarnexaView(view);
  ASSERT_EQ(back.ObjectsCount(), 7);
  for (int32_t i = 0; i < 7; ++i) {
    const TVXImagingObject& was = *marks.GetObject(i);
    const TVXImagingObject& got = *back.GetObject(i);
    const OIAN_MARK_ATTRIBUTES& w = was.attrib;
    const OIAN_MARK_ATTRIBUTES& g = got.attrib;
    EXPECT_EQ(g.uType, w.uType) << i;
    EXPECT_EQ(g.dwReserved4, 0xFF83Fu) << i;
    EXPECT_EQ(g.bVisible, -1) << i;
    EXPECT_EQ(g.bHighlighting, w.bHighlighting) << i;
    EXPECT_EQ(g.rgbColor1, w.rgbColor1) << i;
    if (w.uType == 10) {
      EXPECT_EQ(g.rgbColor2, w.rgbColor2) << i;
    }
    if (w.uType == 3 || w.uType == 4 || w.uType == 5) {
      EXPECT_EQ(g.uLineSize, w.uLineSize) << i;
    }
    // A freehand line's box is the layer's, which holds its points and
    // their line's width.
    if (w.uType != 4) {
      EXPECT_EQ(g.lrBounds, w.lrBounds) << i;
    } else {
      EXPECT_EQ(g.lrBounds, (TRect{19, 29, 61, 71})) << i;
    }
    EXPECT_EQ(imagingBitmapPointsOf(got), imagingBitmapPointsOf(was)) << i;
    if (w.uType >= 7) {
      EXPECT_EQ(imagingTextOf(got), was.text ? imagingTextOf(was) : " ") << i;
      EXPECT_EQ(g.lfFont.lfHeight, -150) << i;
    }
  }
  // The straight line keeps its direction, from (10, 10) to (0, 0).
  EXPECT_EQ(imagingPointsOf(*back.GetObject(0)), (std::vector<TPoint>{{10, 10}, {0, 0}}));
  const TLogFontA& backFont = back.GetObject(4)->attrib.lfFont;
  EXPECT_STREQ(backFont.lfFaceName, "Serif");
  EXPECT_EQ(backFont.lfWeight, 700);
  EXPECT_EQ(backFont.lfItalic, 1);
  EXPECT_EQ(backFont.lfUnderline, 0);
  EXPECT_EQ(back.GetObject(5)->attrib.lfFont.lfWeight, 400);
  ASSERT_NE(back.GetObject(6)->image, nullptr);
  EXPECT_EQ(back.GetObject(6)->image->Width(), 3);
  EXPECT_EQ(back.GetObject(6)->image->Height(), 2);
}

// Layers the user drew: the background and angle layers give no mark; a
// line keeps the direction it was drawn in; polyline points are rounded to
// whole pixels, halves to even; highlighting follows transparency and
// opacity.
TEST_F(ViewAnnotationLayers, LayersBecomeImagingMarks) {
  // Background, a shape and a text: two marks.
  view->LayersAdd(vxsRectangle, TRect(10, 12, 30, 32), clRed, 0, clRed);
  view->LayersAdd("label", 10, clBlue, "", {}, 40, 5);
  view->GetLayer(2)->SetFillColor(clNone);
  TVXImagingAnnot marks;
  marks.CopyFromTVarnexaView(view);
  ASSERT_EQ(marks.ObjectsCount(), 2);
  EXPECT_EQ(marks.GetObject(0)->attrib.uType, 6);
  EXPECT_EQ(marks.GetObject(0)->attrib.lrBounds, (TRect{10, 12, 30, 32}));
  EXPECT_EQ(marks.GetObject(0)->attrib.rgbColor1, imagingQuad(kImagingRed));
  EXPECT_EQ(marks.GetObject(1)->attrib.uType, 7);
  EXPECT_EQ(marks.GetObject(1)->attrib.rgbColor1, imagingQuad(kImagingBlue));
  EXPECT_EQ(imagingTextOf(*marks.GetObject(1)), "label");

  // A line from the lower left to the upper right, half transparent.
  view->LayersClear();
  view->LayersAdd(TPoint{10, 50}, TPoint{60, 20}, clBlue, 3);
  view->GetLayer(1)->SetTransparency(150);
  const int32_t poly = view->LayersAddEx(vxlkPolyline, 0, 0, 10, 10, nullptr, false, false, false, false);
  const std::vector<TDPoint> exact{{2.5, 3.5}, {10.5, 20.0}, {31.5, 7.25}};
  dynamic_cast<TVXPolylineLayer&>(*view->GetLayer(poly)).SetPointsD(exact, vxpbBitmap);
  view->LayersAddEx(vxlkAngle, 5, 5, 20, 20, nullptr, false, false, false, false);
  marks.CopyFromTVarnexaView(view);
  ASSERT_EQ(marks.ObjectsCount(), 2);
  const TVXImagingObject& line = *marks.GetObject(0);
  EXPECT_EQ(line.attrib.uType, 3);
  EXPECT_EQ(line.attrib.lrBounds, (TRect{10, 20, 60, 50}));
  EXPECT_EQ(imagingPointsOf(line), (std::vector<TPoint>{{0, 30}, {50, 0}}));
  EXPECT_EQ(line.attrib.uLineSize, 3u);
  EXPECT_EQ(line.attrib.bHighlighting, 1);
  const TVXImagingObject& freehand = *marks.GetObject(1);
  EXPECT_EQ(freehand.attrib.uType, 4);
  EXPECT_EQ(freehand.attrib.bHighlighting, 0);
  EXPECT_EQ(imagingBitmapPointsOf(freehand), (std::vector<TPoint>{{2, 4}, {10, 20}, {32, 7}}));

  // Highlighting at the edges.
  struct Case {
    int32_t transparency;
    double opacity;
    int32_t lineHighlighted, shapeHighlighted;
  } cases[] = {{199, 0.5, 1, 1}, {200, 0.51, 0, 0}, {0, 0.0, 1, 1}};
  for (const Case& c : cases) {
    view->LayersClear();
    view->LayersAdd(TPoint{0, 0}, TPoint{5, 5}, clBlue, 1);
    view->GetLayer(1)->SetTransparency(c.transparency);
    view->LayersAdd(vxsRectangle, TRect(0, 0, 5, 5), clRed, 1, clNone);
    view->GetLayer(2)->SetOpacity(c.opacity);
    marks.CopyFromTVarnexaView(view);
    ASSERT_EQ(marks.ObjectsCount(), 2);
    EXPECT_EQ(marks.GetObject(0)->attrib.bHighlighting, c.lineHighlighted) << c.transparency;
    EXPECT_EQ(marks.GetObject(1)->attrib.uType, 5);
    EXPECT_EQ(marks.GetObject(1)->attrib.bHighlighting, c.shapeHighlighted) << c.opacity;
  }
}

// Texts go between the marks' bytes (UTF-8, or the ANSI code page when the
// settings say so) and the layers' UTF-8 text; a mark's lines end in CR LF.
TEST_F(ViewAnnotationLayers, ImagingTextsBetweenMarksAndLayers) {
  Restorer restore;
  restore.keep(VXGetGlobalSettings()->UTF8EncodeImagingAnnot);
  struct Case {
    bool utf8;
    std::string layer, mark;
  } toMarks[] = {
      {true, "one\ntwo", "one\r\ntwo"},
      {true, "one\r\ntwo\n", "one\r\ntwo\r\n"},
      {true, "caf\xC3\xA9", "caf\xC3\xA9"},
      {false, "caf\xC3\xA9\n", "caf\xE9\r\n"},
  };
  for (const Case& c : toMarks) {
    VXGetGlobalSettings()->UTF8EncodeImagingAnnot = c.utf8;
    view->LayersClear();
    view->LayersAdd(c.layer, 10, clBlack, "", {}, 0, 0);
    TVXImagingAnnot marks;
    marks.CopyFromTVarnexaView(view);
    ASSERT_EQ(marks.ObjectsCount(), 1);
    EXPECT_EQ(imagingTextOf(*marks.GetObject(0)), c.mark) << c.layer;
    // And into a view again: the same text.
    view->LayersClear();
    marks.CopyToTVarnexaView(view);
    ASSERT_EQ(view->LayersCount(), 2);
    marks.CopyFromTVarnexaView(view);
    EXPECT_EQ(imagingTextOf(*marks.GetObject(0)), c.mark) << c.layer;
  }
  const Case toLayers[] = {
      {true, "caf\xC3\xA9", "caf\xC3\xA9"},
      {false, "caf\xC3\xA9", "caf\xE9"},
      {true, "caf\xEF\xBF\xBD", "caf\xE9"},  // not UTF-8
      {true, " ", ""},
  };
  for (const Case& c : toLayers) {
    VXGetGlobalSettings()->UTF8EncodeImagingAnnot = c.utf8;
    TVXImagingAnnot marks;
    addImagingMarks(marks, {{7, {0, 0, 40, 20}, kImagingBlack, {}, 1, false, {}, c.mark.c_str()}});
    view->LayersClear();
    marks.CopyToTVarnexaView(view);
    ASSERT_EQ(view->LayersCount(), 2);
    EXPECT_EQ(dynamic_cast<TVXTextLayer&>(*view->GetLayer(1)).Text(), c.layer) << c.mark;
  }
}

TEST_F(ViewAnnotationLayers, ImagingTargetsAndFailures) {
  // No target: the view attached to the front end that owns the marks.
  TVXImagingAnnot* own = view->IO()->Params()->ImagingAnnot();
  addImagingMarks(*own, {{6, {10, 10, 20, 20}, kImagingBlue}});
  own->CopyToTVarnexaView(nullptr);
  ASSERT_EQ(view->LayersCount(), 2);
  EXPECT_EQ(view->GetLayer(1)->Kind(), vxlkShape);
  view->LayersAdd(vxsRectangle, TRect(0, 0, 5, 5), clRed, 1, clNone);
  own->CopyFromTVarnexaView(nullptr);
  ASSERT_EQ(own->ObjectsCount(), 2);
  EXPECT_EQ(own->GetObject(1)->attrib.uType, 5);

  // Wrong targets change nothing.
  TVXImagingAnnot loose;
  TObject notAView;
  TIOParams withoutFrontEnd(nullptr);
  for (TVXImagingAnnot* annot : {&loose, withoutFrontEnd.ImagingAnnot()}) {
    addImagingMarks(*annot, {{6, {0, 0, 5, 5}, kImagingRed}});
    expectThrows([&] { annot->CopyFromTVarnexaView(nullptr); }, "Target not a TVarnexaView");
    expectThrows([&] { annot->CopyFromTVarnexaView(&notAView); }, "Target not a TVarnexaView");
    expectThrows([&] { annot->CopyToTVarnexaView(nullptr); }, "Target not a TVarnexaView");
    expectThrows([&] { annot->CopyToTVarnexaView(&notAView); }, "Target not a TVarnexaView");
    EXPECT_EQ(annot->ObjectsCount(), 1);
  }

  // A view operation that raises ends the copy there (a handler fails once
  // the second layer is in); what was added stays.
  view->LayersClear();
  bool failed = false;
  const intptr_t handle = view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType) {
    if (failed || view->LayersCount() < 3) return;
    failed = true;
    throw EVXException("handler failed");
  });
  addImagingMarks(loose, {{6, {5, 5, 8, 8}, kImagingRed}, {6, {9, 9, 12, 12}, kImagingRed}});
  ASSERT_EQ(loose.ObjectsCount(), 3);
  expectThrows([&] { loose.CopyToTVarnexaView(view); }, "handler failed");
  view->RemoveBitmapChangeEvent(handle);
  EXPECT_EQ(view->LayersCount(), 3);
}

// Marks that ask for more than any image has give no layer (and so draw
// nothing); widths beyond any page are held at 1000. Sane marks far from the
// image keep their place.
TEST_F(ViewAnnotationLayers, DamagedImagingMarksStayCheap) {
  std::vector<TPoint> tooMany(size_t(1 << 20) + 1, TPoint{1, 1});
  struct Case {
    const char* what;
    ImagingMarkLook look;
    bool layer;
  } cases[] = {
      {"bounds of the whole number range", {6, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, kImagingRed}, false},
      {"bounds beyond the largest image", {6, {0, 0, 20000, 20000}, kImagingRed}, false},
      {"bounds at the reserved positions", {6, {2147483636, 0, 2147483640, 5}, kImagingRed}, false},
      {"line beyond the number range",
       {3, {INT32_MAX, 0, INT32_MAX, 0}, kImagingRed, {}, 1, false, {{0, 0}, {10, 0}}},
       false},
      {"line of one point", {3, {0, 0, 5, 5}, kImagingRed, {}, 1, false, {{0, 0}}}, false},
      {"freehand line without points", {4, {0, 0, 5, 5}, kImagingRed}, false},
      {"freehand line of too many points", {4, {0, 0, 5, 5}, kImagingRed, {}, 1, false, tooMany}, false},
      {"embedded image without image", {1, {0, 0, 5, 5}, kImagingRed}, false},
      {"absurd line width", {5, {0, 0, 10, 10}, kImagingRed, {}, 0xFFFFFFFF}, true},
      {"small text far away", {7, {5000000, 5000000, 5000100, 5000030}, kImagingRed, {}, 1, false, {}, "far"}, true},
      {"absurd font height", {7, {0, 0, 50, 30}, kImagingRed, {}, 1, false, {}, "big", 0, 0, INT32_MIN}, true},
  };
  for (const Case& c : cases) {
    view->LayersClear();
    TVXImagingAnnot marks;
    addImagingMarks(marks, {c.look});
    marks.CopyToTVarnexaView(view);
    EXPECT_EQ(view->LayersCount(), c.layer ? 2 : 1) << c.what;
    TVXBitmap target(16, 16, vx24RGB);
    target.Fill(TRGBA{255, 255, 255, 255});
    marks.DrawToBitmap(&target, true);
    EXPECT_EQ(target.Width(), 16) << c.what;
  }
  view->LayersClear();
  TVXImagingAnnot marks;
  addImagingMarks(marks, {cases[8].look, cases[9].look, cases[10].look});
  marks.CopyToTVarnexaView(view);
  ASSERT_EQ(view->LayersCount(), 4);
  EXPECT_EQ(view->GetLayer(1)->BorderWidth(), 1000);
  EXPECT_EQ(view->GetLayer(2)->LayerRect(), (TRect{5000000, 5000000, 5000100, 5000030}));
  EXPECT_EQ(dynamic_cast<TVXTextLayer&>(*view->GetLayer(3)).Font()->Height(), 4096);
}

bool imagingNear(const TRGB& Got, const TRGB& Want, int Tolerance = 24) {
  return std::abs(Got.r - Want.r) <= Tolerance && std::abs(Got.g - Want.g) <= Tolerance &&
         std::abs(Got.b - Want.b) <= Tolerance;
}

std::string imagingDescribe(const TRGB& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Every kind that carries a picture draws in its colours where its layer
// lies: a filled rectangle, a highlighted one at half strength, a hollow
// one's border only, a line, a freehand line, a note's paper, a text, an
// embedded image stretched to its bounds; an image reference and an unknown
// kind draw nothing. Marks reaching past the image do not move the others.
TEST_F(ViewAnnotationLayers, ImagingMarksDrawThroughAHiddenView) {
  TVXImagingAnnot marks;
  addImagingMarks(marks, {
                             {6, {10, 10, 30, 30}, kImagingBlue},
                             {6, {40, 10, 60, 30}, kImagingRed, {}, 1, true},
                             {5, {70, 10, 110, 50}, kImagingGreen, {}, 4},
                             {3, {10, 60, 70, 61}, kImagingBlack, {}, 3, false, {{0, 0}, {60, 0}}},
                             {4, {130, 10, 150, 30}, kImagingBlue, {}, 3, false, {{0, 0}, {0, 20}, {20, 20}}},
                             {10, {80, 60, 120, 90}, kImagingYellow, kImagingBlack, 1, false, {}, ""},
                             {7, {10, 70, 70, 98}, kImagingBlack, {}, 1, false, {}, "WWW"},
                             {1, {130, 60, 150, 80}, kImagingBlack, kImagingMagenta, 1, false, {}, nullptr, 2, 2},
                             {2, {0, 0, 160, 100}, kImagingRed},
                             {99, {0, 0, 160, 100}, kImagingRed},
                             {6, {-30, -30, 3, 3}, kImagingRed},
                             {6, {157, 97, 400, 400}, kImagingBlue},
                         });
  TVXBitmap target(160, 100, vx24RGB);
  target.Fill(TRGBA{255, 255, 255, 255});
  marks.DrawToBitmap(&target, false);
  ASSERT_EQ(target.Width(), 160);
  ASSERT_EQ(target.Height(), 100);
  ASSERT_EQ(target.PixelFormat(), vx24RGB);
  const struct {
    int32_t x, y;
    TRGB want;
  } probes[] = {
      {20, 20, kImagingBlue},   {50, 20, TRGB{128, 128, 255}},  // red at half strength on white
      {71, 30, kImagingGreen},  {90, 30, kImagingWhite},        // a border, and the open inside
      {35, 60, kImagingBlack},  {35, 66, kImagingWhite},        // the line runs from its bounds' corner
      // (a polyline layer of an odd width draws up to a pixel inside its box)
      {130, 20, kImagingBlue},  {140, 29, kImagingBlue},   {140, 20, kImagingWhite},
      {82, 62, kImagingYellow}, {118, 88, kImagingYellow},
      {140, 70, kImagingMagenta}, {128, 70, kImagingWhite},
      {1, 1, kImagingRed},      {5, 5, kImagingWhite},          // reaching past the top-left corner
      {158, 98, kImagingBlue},  {155, 95, kImagingWhite},       // and past the bottom-right one
  };
  for (const auto& p : probes) {
    const TRGB got = target.GetPixels_vx24RGB(p.x, p.y);
    EXPECT_TRUE(imagingNear(got, p.want)) << p.x << "," << p.y << " is " << imagingDescribe(got) << ", not "
                                          << imagingDescribe(p.want);
  }
  int inked = 0;
  for (int32_t y = 70; y < 98; ++y)
    for (int32_t x = 10; x < 70; ++x) inked += target.GetPixels_vx24RGB(x, y).g < 100;
  EXPECT_GT(inked, 20) << "the text mark left no ink";

  // Nothing to draw on, or nothing to draw.
  marks.DrawToBitmap(nullptr, true);
  TVXBitmap empty;
  marks.DrawToBitmap(&empty, true);
  EXPECT_EQ(empty.Width(), 0);
  TVXImagingAnnot none;
  TVXBitmap untouched(4, 4, vx24RGB);
  untouched.Fill(TRGBA{1, 2, 3, 255});
  none.DrawToBitmap(&untouched, true);
  EXPECT_EQ(untouched.GetPixels_vx24RGB(2, 2), (TRGB{1, 2, 3}));
}

}  // namespace
}  // namespace varnexa::testing
