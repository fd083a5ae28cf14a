// The insert forms that make a line, a shape, a text or a mask layer with
// its settings, and converting vector layers to polylines.

#include <gtest/gtest.h>

#include <string>

#include "foundation/word_lookup.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/colors.h"
#include "viewer/user_interaction.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// Each form makes its kind current at the requested place with one undo
// step of its own caption; undoing it gives the stack back.
TEST_F(ViewLayers, KindFormsMakeTheirLayerWithOneUndoStep) {
  struct Form {
    const char* name;
    void (*run)(TVarnexaView*);
    TVXLayerKind kind;
    TMsgLanguageWords caption;
  };
  const Form forms[] = {
      {"line", [](TVarnexaView* v) { v->LayersInsert(2, TPoint{10, 20}, TPoint{50, 60}, TColor(0x0000FF), 3); },
       vxlkLine, VXMsg_NewLineLayer},
      {"shape", [](TVarnexaView* v) { v->LayersInsert(2, vxsStar5, 4, 6, 30, 20); }, vxlkShape,
       VXMsg_NewShapeLayer},
      {"shape in rect",
       [](TVarnexaView* v) {
         v->LayersInsert(2, vxsHexagon, TRect{4, 6, 34, 26}, TColor(0x00FF00), 2, TColor(0xFF0000));
       },
       vxlkShape, VXMsg_NewShapeLayer},
      {"text", [](TVarnexaView* v) { v->LayersInsert(2, "Label", 14, clNone, "", TFontStyles{}, 4, 6); },
       vxlkText, VXMsg_NewTextLayer},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    SetUp();
    enableUndo();
    threeLayers();
    const StackState before = stateOf(view);
    const int32_t steps = view->Proc()->UndoCount();
    form.run(view);
    ASSERT_EQ(view->LayersCount(), 5);
    EXPECT_EQ(view->GetLayer(2)->Kind(), form.kind);
    EXPECT_EQ(view->LayersCurrent(), 2);
    ASSERT_EQ(view->Proc()->UndoCount(), steps + 1);
    EXPECT_EQ(view->Proc()->GetUndoCaptions(0), VXGetMsgWord(form.caption));
    view->Proc()->Undo(true);
    EXPECT_EQ(stateOf(view), before);
  }
}

// A tool that counts its cancellations.
class CountingTool : public TVXUserInteraction {
public:
  CountingTool(TVarnexaView* Owner, bool CancelOnModeChange, bool Enabled) : TVXUserInteraction(Owner) {
    fCancelOnModeChange = CancelOnModeChange;
    SetEnabled(Enabled);
  }
  void Cancel() override { ++cancels; }
  int cancels = 0;
};

// Adding a layer first cancels the running tool: only enabled tools that a
// change of mode cancels; the Ex form cancels nothing.
TEST_F(ViewLayers, AddFormsCancelTheRunningTool) {
  threeLayers();
  auto& tools = view->UserInteractions();
  // After the view's own tools.
  const size_t firstAdded = tools.size();
  tools.push_back(std::make_unique<CountingTool>(view, true, true));
  tools.push_back(std::make_unique<CountingTool>(view, false, true));
  tools.push_back(std::make_unique<CountingTool>(view, true, false));
  const auto cancelsOf = [&](size_t i) {
    return static_cast<CountingTool*>(tools[firstAdded + i].get())->cancels;
  };
  const int32_t count = view->LayersCount();
  view->LayersAdd(vxsStar5, 4, 6, 30, 20);
  view->LayersAdd("Label", 14, clNone, "", TFontStyles{}, 4, 6);
  EXPECT_EQ(cancelsOf(0), 2);
  EXPECT_EQ(cancelsOf(1), 0);
  EXPECT_EQ(cancelsOf(2), 0);
  view->LayersAddEx(vxlkShape, 0, 0, 10, 10, nullptr, false, false, false, true);
  EXPECT_EQ(cancelsOf(0), 2);
  EXPECT_EQ(view->LayersCount(), count + 3);
  tools.resize(firstAdded);
}

TEST_F(ViewLayers, KindFormsApplyTheirSettings) {
  threeLayers();
  view->LayersAdd(TPoint{10, 20}, TPoint{50, 60}, TColor(0x0000FF), 3);
  auto* line = dynamic_cast<TVXLineLayer*>(view->CurrentLayer());
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->GetPointEx(0, vxpbBitmap).X, 10, 0.5);
  EXPECT_NEAR(line->GetPointEx(0, vxpbBitmap).Y, 20, 0.5);
  EXPECT_NEAR(line->GetPointEx(1, vxpbBitmap).X, 50, 0.5);
  EXPECT_NEAR(line->GetPointEx(1, vxpbBitmap).Y, 60, 0.5);
  EXPECT_EQ(line->LineColor(), TColor(0x0000FF));
  EXPECT_EQ(line->LineWidth(), 3);

  view->LayersAdd(vxsHexagon, TRect{4, 6, 34, 26}, TColor(0x00FF00), 2, TColor(0xFF0000));
  auto* shape = dynamic_cast<TVXShapeLayer*>(view->CurrentLayer());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->Shape(), vxsHexagon);
  EXPECT_EQ((TRect{shape->PosX(), shape->PosY(), shape->PosX() + shape->Width(), shape->PosY() + shape->Height()}),
            (TRect{4, 6, 34, 26}));
  EXPECT_EQ(shape->BorderColor(), TColor(0x00FF00));
  EXPECT_EQ(shape->BorderWidth(), 2);
  EXPECT_EQ(shape->FillColor(), TColor(0xFF0000));

  // The text layer is sized to its text: a longer text makes it wider; the
  // colour clNone keeps the layer's own, empty name and style keep theirs.
  const int32_t shortIdx = view->LayersAdd("Ab", 20, clNone, "", TFontStyles{}, 1, 1);
  auto* shortText = dynamic_cast<TVXTextLayer*>(view->GetLayer(shortIdx));
  ASSERT_NE(shortText, nullptr);
  TVXTextLayer plain(nullptr);
  EXPECT_EQ(shortText->Text(), "Ab");
  EXPECT_EQ(shortText->Font()->Size(), 20);
  EXPECT_EQ(shortText->Font()->Color(), plain.Font()->Color());
  EXPECT_EQ(shortText->Font()->Name(), plain.Font()->Name());
  const int32_t longIdx = view->LayersAdd("Ab Ab Ab Ab Ab", 20, TColor(0x123456), "", TFontStyles{fsBold}, 1, 1);
  auto* longText = dynamic_cast<TVXTextLayer*>(view->GetLayer(longIdx));
  ASSERT_NE(longText, nullptr);
  EXPECT_EQ(longText->Font()->Color(), TColor(0x123456));
  EXPECT_TRUE(longText->Font()->Style().Contains(fsBold));
  EXPECT_GT(shortText->Width(), 0);
  EXPECT_GT(longText->Width(), 2 * shortText->Width());
}

// The mask form: above the topmost image layer, sized and placed like the
// layer it masks unless told otherwise, hidden, its greys from the
// opacities (swapped when inverted).
TEST_F(ViewLayers, MaskFormMasksTheTopmostImage) {
  threeLayers();
  view->LayersInsert(4, vxsEllipse, 0, 0, 5, 5);  // a shape above the images
  struct Case {
    bool inverted;
    int32_t x, y, w, h;
    TRect box;
    TColor start, end;
  };
  const Case cases[] = {
      {false, -1, -1, 0, 0, TRect{20, 20, 26, 26}, TColor(0x404040), TColor(0xC0C0C0)},
      {true, 2, 3, 9, 7, TRect{2, 3, 11, 10}, TColor(0xC0C0C0), TColor(0x404040)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inverted);
    const int32_t at = view->LayersAdd(0x40, 0xC0, grdVertical, vxsStar6, c.x, c.y, c.w, c.h, c.inverted);
    EXPECT_EQ(at, 4);
    TVXLayer* mask = view->GetLayer(4);
    EXPECT_TRUE(mask->IsMask());
    EXPECT_FALSE(mask->Visible());
    ASSERT_NE(dynamic_cast<TVXShapeLayer*>(mask), nullptr);
    EXPECT_EQ(static_cast<TVXShapeLayer*>(mask)->Shape(), vxsStar6);
    EXPECT_EQ((TRect{mask->PosX(), mask->PosY(), mask->PosX() + mask->Width(), mask->PosY() + mask->Height()}), c.box);
    EXPECT_EQ(mask->FillColor(), c.start);
    EXPECT_EQ(mask->FillColor2(), c.end);
    EXPECT_EQ(mask->FillGradient(), grdVertical);
    EXPECT_EQ(mask->BorderWidth(), 0);
    EXPECT_EQ(view->GetLayer(5)->Kind(), vxlkShape);
    view->LayersRemove(4);
  }
}

// Shapes, lines and texts become polylines in place, following their
// outline; images and angles stay; one undo step brings them back.
TEST_F(ViewLayers, ConvertingToPolylinesKeepsPlaceAndOutline) {
  enableUndo();
  addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
  view->LayersAddEx(vxlkAngle, 1, 1, 20, 20, nullptr, false, false, false, false);
  view->LayersAdd(vxsRectangle, 10, 12, 40, 30);
  view->LayersAdd(TPoint{5, 5}, TPoint{45, 25}, TColor(0), 1);
  view->LayersAdd("Text", 12, clNone, "", TFontStyles{}, 8, 8);
  const StackState before = stateOf(view);
  view->LayersConvertLayersEx(-1, vxlkPolyline, 1.0, false, false, true);
  EXPECT_EQ(view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_ConvertToPolylineLayer));
  const TVXLayerKind kinds[] = {vxlkImage, vxlkImage, vxlkAngle, vxlkPolyline, vxlkPolyline, vxlkPolyline};
  ASSERT_EQ(view->LayersCount(), 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(view->GetLayer(i)->Kind(), kinds[i]) << i;
  auto* box = static_cast<TVXPolylineLayer*>(view->GetLayer(3));
  EXPECT_TRUE(box->PolylineClosed());
  EXPECT_GE(box->PointCount(), 4);
  EXPECT_NEAR(box->PosX(), 10, 2);
  EXPECT_NEAR(box->PosY(), 12, 2);
  EXPECT_NEAR(box->Width(), 40, 3);
  EXPECT_NEAR(box->Height(), 30, 3);
  auto* line = static_cast<TVXPolylineLayer*>(view->GetLayer(4));
  EXPECT_FALSE(line->PolylineClosed());
  ASSERT_EQ(line->PointCount(), 2);
  EXPECT_NEAR(line->GetPointEx(1, vxpbBitmap).X, 45, 1);
  EXPECT_NEAR(line->GetPointEx(1, vxpbBitmap).Y, 25, 1);
  view->Proc()->Undo(true);
  EXPECT_EQ(stateOf(view), before);
  EXPECT_EQ(view->GetLayer(3)->Kind(), vxlkShape);
}

}  // namespace
}  // namespace varnexa::testing
