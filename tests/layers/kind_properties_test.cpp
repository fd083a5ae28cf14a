// The properties by key of the line, polyline, angle and text layers: what
// one layer writes, another of its kind reads back to the same layer, and
// point lists that do not convert leave the layer as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layers/angle_layer.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/lists.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

// Each case runs Change on a source layer, writes its properties to a list, feeds that list to a
// new layer of the same kind and writes that one out again. Keys names the values that must agree
// in both lists.
TEST(KindProperties, WrittenKeysReadBackToTheSameLayer) {
  struct Case {
    const char* Name;
    TVXLayerKind Kind;
    std::function<void(TVXLayer&)> Change;
    std::vector<const char*> Keys;
  };
  const std::vector<Case> cases = {
      {"line", vxlkLine,
       [](TVXLayer& l) {
         // The cast is to a reference, so a factory that returned another kind would throw here
         // instead of handing on a null pointer.
         auto& line = dynamic_cast<TVXLineLayer&>(l);
         line.SetPoints(5.0, 6.0, 70.0, 80.0, vxpbBitmap, false, true);
         line.SetLineColor(clRed);
         line.SetLineWidth(3);
         line.SetEndShape(vxesDiamond);
         line.SetCurve(1.5);
         // The line break matters: the text travels as one value of a name=value list, and the
         // break must not split it into two entries.
         line.SetLabelText("two\nlines");
         line.SetIsRuler(true);
         line.LabelFont()->SetSize(20);
       },
       {"VXLP_LineColor", "VXLP_LineWidth", "VXLP_LineEndShape", "VXLP_LineCurve", "VXLP_LabelText",
        "VXLP_LinePoints", "VXLP_IsRuler", "VXLP_FontSize"}},
      {"polyline", vxlkPolyline,
       [](TVXLayer& l) {
         auto& poly = dynamic_cast<TVXPolylineLayer&>(l);
         poly.SetPoints(std::vector<TPoint>{{0, 0}, {100, 0}, {50, 80}}, true, vxpbBitmap);
         poly.Update();
       },
       {"VXLP_PolylinePoints", "VXLP_PolylineClosed"}},
      {"angle", vxlkAngle,
       [](TVXLayer& l) {
         auto& angle = dynamic_cast<TVXAngleLayer&>(l);
         angle.SetAngleMode(vxaLargeOnly);
         angle.SetPoints(0, 500, 0, vxpbRange, false);
         angle.SetLabelText("%s deg");
       },
       {"VXLP_AnglePoints", "VXLP_AngleMode", "VXLP_LabelText"}},
      {"text", vxlkText,
       [](TVXLayer& l) {
         auto& text = dynamic_cast<TVXTextLayer&>(l);
         text.SetText("A\nB");
         text.SetAlignment(vxjRight);
         text.SetLayout(vxlCenter);
         text.SetWordWrap(false);
         text.SetHorzMargin(0.25);
         text.SetBorderShape(vxsEllipse);
         text.Font()->SetName("Courier New");
       },
       {"VXLP_Text", "VXLP_TextAlignment", "VXLP_TextLayout", "VXLP_WordWrap", "VXLP_HorzMargin",
        "VXLP_BorderShape", "VXLP_FontName"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The viewer is declared before the layers that hold its address, so it is destroyed after
    // them.
    FakeLayerViewer viewer;
    std::unique_ptr<TVXLayer> source = detail::createLayerOfKind(&viewer, c.Kind);
    c.Change(*source);
    TStringList written;
    source->GetProperties(&written);
    // Without this check a key missing from both lists would pass the comparison below, as Values
    // gives an empty string for an unknown name.
    for (const char* key : c.Keys) EXPECT_GE(written.IndexOfName(key), 0) << key;
    std::unique_ptr<TVXLayer> target = detail::createLayerOfKind(&viewer, c.Kind);
    target->SetProperties(&written);
    TStringList reread;
    target->GetProperties(&reread);
    for (const char* key : c.Keys) {
      // Range points follow the box, which holds half the line width round
      // them: compared in bitmap pixels below.
      if (std::string(key) == "VXLP_PolylinePoints") continue;
      EXPECT_EQ(reread.Values(key), written.Values(key)) << key;
    }
    if (c.Kind == vxlkPolyline) {
      auto& from = dynamic_cast<TVXPolylineLayer&>(*source);
      auto& to = dynamic_cast<TVXPolylineLayer&>(*target);
      // The source was updated in its Change function; the target needs the same before its points
      // are compared with the source's.
      to.Update();
      // An assertion rather than an expectation, since the loop uses the source's count to index
      // the target's points.
      ASSERT_EQ(to.PointCount(), from.PointCount());
      for (int32_t i = 0; i < from.PointCount(); ++i) {
        // The points pass through range units and a box that differs between the two layers, so
        // they may land up to 1.5 pixels apart.
        EXPECT_NEAR(to.GetPointEx(i, vxpbBitmap).X, from.GetPointEx(i, vxpbBitmap).X, 1.5) << i;
        EXPECT_NEAR(to.GetPointEx(i, vxpbBitmap).Y, from.GetPointEx(i, vxpbBitmap).Y, 1.5) << i;
      }
    }
  }
}

TEST(KindProperties, ShortPointListsChangeNothing) {
  FakeLayerViewer viewer;
  TVXLineLayer line(&viewer);
  // Two points need four numbers. With three, nothing is taken over, not even the complete first
  // pair, and the line keeps its initial (0, 0) to (100, 0).
  line.SetProperties("VXLP_LinePoints", "1,2,3");
  EXPECT_EQ(line.LinePoint1(), (TPoint{0, 0}));
  EXPECT_EQ(line.LinePoint2(), (TPoint{100, 0}));
  // The same key with four numbers does take effect, which shows that the call above was refused
  // for its length and not for its name.
  line.SetProperties("VXLP_LinePoints", "1,2,3,4");
  EXPECT_EQ(line.LinePoint2(), (TPoint{3, 4}));

  TVXAngleLayer angle(&viewer);
  // Three points need six numbers and here are five, so the angle keeps its initial three points
  // and 90 degrees.
  angle.SetProperties("VXLP_AnglePoints", "0,0,0,1000,1000");
  EXPECT_EQ(angle.PointCount(), 3);
  EXPECT_DOUBLE_EQ(angle.SweepAngle(), 90);
  // The value is added to the present sweep, 90 + 30 = 120, so this result also relies on the
  // refused list having changed nothing.
  angle.SetProperties("VXLP_IncreaseAngle", "30");
  EXPECT_NEAR(angle.SweepAngle(), 120, 1);
}

}  // namespace
}  // namespace varnexa
