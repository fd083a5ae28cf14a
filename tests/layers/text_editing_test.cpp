// What the text-bearing kinds do for editing: asking the owner for its
// in-place editor, and the text formatting of SetTextProperties by kind,
// with the font-size prompt and the hand-over to an open editor.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_lookup.h"
#include "layers/layer_factory.h"
#include "layers/line_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"
#include "tests/support/fake_layer_viewer.h"

namespace varnexa {
namespace {

using testing::FakeLayerViewer;

template <class Kind>
std::unique_ptr<Kind> makeLayer(FakeLayerViewer* Viewer, TVXLayerKind LayerKind) {
  std::unique_ptr<TVXLayer> made = detail::createLayerOfKind(Viewer, LayerKind);
  auto* layer = dynamic_cast<Kind*>(made.get());
  if (!layer) return nullptr;
  made.release();
  if (Viewer) Viewer->layers.push_back(layer);
  return std::unique_ptr<Kind>(layer);
}

// A line with a label at its start, drawn once so that its label box is
// known.
void drawLabel(TVXLineLayer& Line, const std::string& Label) {
  Line.SetPoints(10, 40, 190, 40, vxpbBitmap, false, true);
  Line.SetLabelText(Label);
  Line.SetLabelPosition(vxlpAtStart);
  TVXBitmap out;
  TVXBitmap* dest = &out;
  Line.RenderToBitmap(dest, 200, 80, false, true, false, 0, false);
}

TEST(LayerTextEditing, ActivateEditorAsksTheOwnerForItsEditor) {
  FakeLayerViewer viewer;
  auto background = makeLayer<TVXShapeLayer>(&viewer, vxlkShape);
  auto text = makeLayer<TVXTextLayer>(&viewer, vxlkText);
  auto labelled = makeLayer<TVXLineLayer>(&viewer, vxlkLine);
  auto bare = makeLayer<TVXLineLayer>(&viewer, vxlkLine);
  drawLabel(*labelled, "Label");
  ASSERT_GT(labelled->LabelRect().Right - labelled->LabelRect().Left, 0);
  drawLabel(*bare, "");
  text->ActivateEditor();
  labelled->ActivateEditor();
  bare->ActivateEditor();
  EXPECT_EQ(viewer.editorRequests, (std::vector<int32_t>{1, 2})) << "a line without a drawn label has no editor";
  auto alone = makeLayer<TVXTextLayer>(nullptr, vxlkText);
  alone->ActivateEditor();  // no owner: nothing to ask
}

// Alignment, layout and formatting reach the kind that has them; values
// outside the enumerations and kinds without them change nothing.
TEST(LayerTextEditing, TextPropertiesByKind) {
  FakeLayerViewer viewer;
  auto text = makeLayer<TVXTextLayer>(&viewer, vxlkText);
  auto line = makeLayer<TVXLineLayer>(&viewer, vxlkLine);
  auto shape = makeLayer<TVXShapeLayer>(&viewer, vxlkShape);
  text->SetEnableFormatting(true);
  struct Case {
    TVXTextAdjustment adjust;
    int32_t value;
    TVXAlignment textAlignment, labelAlignment;
    TVXLayout layout;
    bool formatting;
  } cases[] = {
      {vxtaSetAlignment, vxjRight, vxjRight, vxjRight, vxlTop, true},
      {vxtaSetAlignment, 9, vxjRight, vxjRight, vxlTop, true},
      {vxtaSetAlignment, -1, vxjRight, vxjRight, vxlTop, true},
      {vxtaSetLayout, vxlBottom, vxjRight, vxjRight, vxlBottom, true},
      {vxtaSetLayout, 3, vxjRight, vxjRight, vxlBottom, true},
      {vxtaSetAlignment, vxjJustify, vxjJustify, vxjJustify, vxlBottom, true},
      {vxtaRemoveFormatting, 0, vxjJustify, vxjJustify, vxlBottom, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.adjust)) + " " + std::to_string(c.value));
    for (TVXLayer* l : {static_cast<TVXLayer*>(text.get()), static_cast<TVXLayer*>(line.get()),
                        static_cast<TVXLayer*>(shape.get())})
      l->SetTextProperties(c.adjust, c.value);
    EXPECT_EQ(text->Alignment(), c.textAlignment);
    EXPECT_EQ(line->LabelAlignment(), c.labelAlignment);
    EXPECT_EQ(text->Layout(), c.layout);
    EXPECT_EQ(text->EnableFormatting(), c.formatting);
  }
}

// The font-size prompt asks through the platform's input box, with the
// current size as the default; only a non-zero integer reply is stored.
TEST(LayerTextEditing, FontSizePrompt) {
  struct Asked {
    std::string caption, prompt, value;
    std::string reply;
    bool confirm = true;
  };
  static Asked asked;
  const WidgetHalfHooks saved = widgetHalfHooks();
  WidgetHalfHooks hooks = saved;
  hooks.InputQuery = [](const std::string& Caption, const std::string& Prompt, std::string& Value) {
    asked.caption = Caption;
    asked.prompt = Prompt;
    asked.value = Value;
    Value = asked.reply;
    return asked.confirm;
  };
  installWidgetHalfHooks(hooks);
  FakeLayerViewer viewer;
  auto text = makeLayer<TVXTextLayer>(&viewer, vxlkText);
  text->Font()->SetSize(14);
  struct Case {
    const char* reply;
    bool confirm;
    int32_t size;
  } cases[] = {{"18", true, 18}, {"0", true, 18}, {"big", true, 18}, {"", true, 18}, {"9", false, 18},
               {"-12", true, -12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const std::string before = std::to_string(text->Font()->Size());
    asked = Asked{};
    asked.reply = c.reply;
    asked.confirm = c.confirm;
    text->SetTextProperties(vxtaPromptForFontSize, 0);
    EXPECT_EQ(asked.caption, VXGetMsgWord(VXMsg_FontSize));
    EXPECT_EQ(asked.prompt, VXGetMsgWord(VXMsg_FontSize) + ":");
    EXPECT_EQ(asked.value, before);
    EXPECT_EQ(text->Font()->Size(), c.size);
  }
  installWidgetHalfHooks(saved);
}

// While the owner edits this very layer, every text formatting change hands
// the layer's font to the editor; another layer's changes do not.
TEST(LayerTextEditing, FontChangesReachTheOwnersEditor) {
  FakeLayerViewer viewer;
  auto text = makeLayer<TVXTextLayer>(&viewer, vxlkText);
  auto line = makeLayer<TVXLineLayer>(&viewer, vxlkLine);
  text->SetTextProperties(vxtaSetFontSize, 20);
  EXPECT_EQ(viewer.editorFontChanges, 0) << "nothing is being edited";
  viewer.editingLayer = 0;
  line->SetTextProperties(vxtaToggleStyle, fsBold);
  EXPECT_EQ(viewer.editorFontChanges, 0) << "another layer is being edited";
  text->SetTextProperties(vxtaAdjustFontSize, 2);
  text->SetTextProperties(vxtaSetAlignment, vxjCenter);
  EXPECT_EQ(viewer.editorFontChanges, 2);
}

}  // namespace
}  // namespace varnexa
