// The in-place editor of text layers and line labels, driven through the
// real edit widget, and the layer property dialogs the view opens.

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "layers/line_layer.h"
#include "viewer/varnexa_view_hooks.h"
#include "layers/text_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/rich_edit.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

QLineEdit* lineEditOf(TWinControl* Editor) {
  return static_cast<QLineEdit*>(static_cast<QWidget*>(detail::controlWidget(Editor)));
}

// A key pressed in the editor's widget, as the keyboard sends it.
void press(TWinControl* Editor, Qt::Key Key, const QString& Text = QString(),
           Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, Key, Modifiers, Text);
  QApplication::sendEvent(lineEditOf(Editor), &down);
  QKeyEvent up(QEvent::KeyRelease, Key, Modifiers, Text);
  QApplication::sendEvent(lineEditOf(Editor), &up);
}

void type(TWinControl* Editor, const std::string& Text) {
  for (char c : Text) press(Editor, Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)));
}

class TextEditor : public ViewLayers {
protected:
  void SetUp() override {
    ViewLayers::SetUp();
    f->show();
  }
  // A text layer at (4, 6) of 60 x 20 holding Text; it becomes current.
  TVXTextLayer* addText(const std::string& Text) {
    const int32_t idx = view->LayersAddEx(vxlkText, 4, 6, 60, 20, nullptr, false, false, true, true);
    auto* layer = dynamic_cast<TVXTextLayer*>(view->GetLayer(idx));
    layer->SetText(Text);
    return layer;
  }
  // A line layer with a label, drawn once so that its label box is known.
  TVXLineLayer* addLine(const std::string& Label) {
    view->LayersInsert(view->LayersCount(), TPoint{5, 40}, TPoint{100, 40}, TColor(0x0000FF), 2);
    auto* layer = dynamic_cast<TVXLineLayer*>(view->GetLayer(view->LayersCount() - 1));
    layer->SetLabelText(Label);
    layer->SetLabelPosition(vxlpAtStart);
    repaint();
    return layer;
  }
  void repaint() {
    view->Update();
    view->Repaint();
    processPending();
  }
  void undoByUser() {
    view->Proc()->SetAutoUndo(true);
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loAutoUndoChangesByUser);
    view->SetLayerOptions(o);
  }
};

// A text layer and a line label both open the one-line editor over what
// they show, holding their text, and both report it opened.
TEST_F(TextEditor, OpensOverTheTextLayerAndOverTheLineLabel) {
  TVXTextLayer* text = addText("Hello");
  TVXLineLayer* line = addLine("Label");
  ASSERT_GT(line->LabelRect().Right - line->LabelRect().Left, 0) << "the label was not drawn";
  view->SetZoom(200);
  std::vector<int32_t> opened;
  view->OnActivateTextEditor = [&](TObject*, int32_t Index, TWinControl* Editor) {
    opened.push_back(Index);
    EXPECT_EQ(Editor, view->LayersTextEditor());
  };
  struct Case {
    const char* name;
    TVXLayer* layer;
    std::string text;
    std::function<void()> activate;
  } cases[] = {
      {"text", text, "Hello", [&] { text->ActivateEditor(); }},
      {"line", line, "Label", [&] { line->ActivateEditor(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.activate();
    const int32_t index = view->IndexOfLayer(c.layer);
    ASSERT_EQ(view->LayersEditingLayer(), index);
    TWinControl* editor = view->LayersTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Visible());
    EXPECT_FALSE(lineEditOf(editor)->hasFrame());
    EXPECT_EQ(editor->Text(), c.text);
    const TRect box = c.layer->ClientAreaBox();
    if (c.layer == line) {
      const TRect label = line->LabelRect();
      EXPECT_EQ(editor->Left(), box.Left + std::lround(label.Left * 2.0));
      EXPECT_EQ(editor->Top(), box.Top + std::lround(label.Top * 2.0));
      EXPECT_EQ(editor->Height(), std::lround((label.Bottom - label.Top) * 2.0));
      EXPECT_EQ(editor->Font()->Height(), std::lround(line->LabelFont()->Height() * 2.0));
      // The grips go round the editor, not round the whole line.
      std::array<TRect, 10> grips;
      view->CalcLayerGripCoords(index, grips);
      const int32_t s = view->LayersGripStyle().Size;
      EXPECT_EQ(grips[0], (TRect{editor->Left() - s, editor->Top() - s, editor->Left() + s, editor->Top() + s}));
      const int32_t right = editor->Left() + editor->Width(), bottom = editor->Top() + editor->Height();
      EXPECT_EQ(grips[2], (TRect{right - s, bottom - s, right + s, bottom + s}));
    } else {
      EXPECT_EQ(editor->Left(), box.Left);
      EXPECT_EQ(editor->Top(), box.Top);
      EXPECT_EQ(editor->Width(), box.Right - box.Left);
      EXPECT_EQ(editor->Height(), box.Bottom - box.Top);
      EXPECT_EQ(editor->Font()->Height(), std::lround(text->Font()->Height() * 2.0));
    }
    EXPECT_EQ(opened.back(), index);
    view->LayersCancelEditor(false);
    EXPECT_EQ(view->LayersEditingLayer(), -1);
    EXPECT_FALSE(editor->Visible());
  }
}

// Layers without text, a formatted text layer and indexes outside the list
// open nothing and leave the editing index alone.
TEST_F(TextEditor, OtherLayersOpenNothing) {
  const int32_t image = addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
  view->LayersInsert(view->LayersCount(), vxsStar5, 4, 6, 30, 20);
  const int32_t shape = view->LayersCount() - 1;
  for (int32_t index : {image, shape, -1, view->LayersCount(), 0}) {
    view->LayersActivateTextEditor(index);
    EXPECT_EQ(view->LayersEditingLayer(), -1) << index;
    EXPECT_EQ(view->LayersTextEditor(), nullptr) << index;
  }
}

// A formatted text layer opens in a rich editor holding its rich text, in
// the layer's fill colour; Return (with returns allowed) stays in the
// editor, and what is stored is the edited rich text and its plain text.
TEST_F(TextEditor, FormattedTextOpensInTheRichEditor) {
  TVXTextLayer* text = addText("");
  text->SetRichText("{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 Plain {\\b Bold}\\par}");
  text->SetEnableFormatting(true);
  text->SetFillColor(clYellow);
  const int32_t index = view->IndexOfLayer(text);
  TWinControl* shown = nullptr;
  view->OnActivateTextEditor = [&](TObject*, int32_t, TWinControl* Editor) { shown = Editor; };
  view->LayersActivateTextEditor(index);
  auto* rich = dynamic_cast<TCustomRichEdit*>(view->LayersTextEditor());
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(shown, rich);
  EXPECT_EQ(view->LayersEditingLayer(), index);
  EXPECT_TRUE(rich->Visible());
  EXPECT_EQ(rich->Color(), clYellow);
  EXPECT_EQ(rich->Text(), "Plain Bold");
  rich->SetSelection(6, 10, false);
  EXPECT_TRUE(rich->SelAttributes()->Style().Contains(fsBold));
  // Laid over the layer.
  const TRect box = text->ClientAreaBox();
  EXPECT_EQ(rich->Left(), box.Left);
  EXPECT_EQ(rich->Width(), box.Right - box.Left);

  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowReturnsInRichText);
  view->SetLayerOptions(o);
  uint16_t key = VK_RETURN;
  rich->OnKeyDown(rich, key, TShiftState{});
  EXPECT_EQ(view->LayersEditingLayer(), index) << "Return is the rich editor's own";
  rich->SetSelection(0, 5, false);
  rich->SetSelText("Changed");
  rich->SetSelection(0, 7, false);
  rich->SelAttributes()->SetColor(clRed);
  view->LayersCancelEditor(true);
  EXPECT_EQ(view->LayersEditingLayer(), -1);
  EXPECT_EQ(text->Text(), "Changed Bold");
  EXPECT_NE(text->RichText().find("Changed"), std::string::npos);
  EXPECT_NE(text->RichText().find("\\b"), std::string::npos);
  EXPECT_NE(text->RichText().find("\\red255\\green0\\blue0"), std::string::npos);
  EXPECT_FALSE(rich->Visible());
  // A plain layer then gets the one-line editor, and the rich one goes.
  TVXTextLayer* plain = addText("plain");
  view->LayersActivateTextEditor(view->IndexOfLayer(plain));
  EXPECT_EQ(dynamic_cast<TCustomRichEdit*>(view->LayersTextEditor()), nullptr);
  EXPECT_NE(dynamic_cast<TEdit*>(view->LayersTextEditor()), nullptr);
  view->LayersCancelEditor(false);
  view->OnActivateTextEditor = nullptr;
}

// Typed text and Return store the text (with one undo step under the
// automatic undo of user changes, and an edited notification); Escape
// leaves the layer as it was and saves no step. The label of a line layer
// goes the same way.
TEST_F(TextEditor, ReturnStoresTheTextAndEscapeDiscardsIt) {
  undoByUser();
  struct Case {
    const char* name;
    bool line;
    Qt::Key key;
    std::string expected;
    int32_t undoSteps;
  } cases[] = {
      {"text, Return", false, Qt::Key_Return, "AbcXY", 1},
      {"text, Escape", false, Qt::Key_Escape, "Abc", 0},
      {"line, Return", true, Qt::Key_Return, "AbcXY", 1},
      {"line, Escape", true, Qt::Key_Escape, "Abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVXLayer* layer = c.line ? static_cast<TVXLayer*>(addLine("Abc")) : addText("Abc");
    auto textOf = [&] {
      return c.line ? static_cast<TVXLineLayer*>(layer)->LabelText() : static_cast<TVXTextLayer*>(layer)->Text();
    };
    const int32_t index = view->IndexOfLayer(layer);
    view->SetLayersCurrent(index);
    std::vector<TVXLayerEvent> events;
    view->OnLayerNotify = [&](TObject*, int32_t Layer, TVXLayerEvent Event) {
      if (Layer == index) events.push_back(Event);
    };
    const int32_t steps = view->Proc()->UndoCount();
    view->LayersActivateTextEditor(index);
    TWinControl* editor = view->LayersTextEditor();
    ASSERT_NE(editor, nullptr);
    lineEditOf(editor)->end(false);
    type(editor, "XY");
    EXPECT_EQ(editor->Text(), "AbcXY");
    EXPECT_EQ(textOf(), "Abc") << "the layer changes only when editing ends";
    press(editor, c.key);
    EXPECT_EQ(view->LayersEditingLayer(), -1);
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(textOf(), c.expected);
    ASSERT_EQ(view->Proc()->UndoCount(), steps + c.undoSteps);
    const bool edited = std::find(events.begin(), events.end(), vxlEdited) != events.end();
    EXPECT_EQ(edited, c.undoSteps == 1);
    EXPECT_NE(std::find(events.begin(), events.end(), vxlTextEditorChange), events.end());
    if (c.undoSteps == 1) {
      EXPECT_EQ(view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_EditLayerText));
      view->Proc()->Undo(true);
      layer = view->GetLayer(index);
      EXPECT_EQ(textOf(), "Abc") << "undo gives the text back";
    }
    view->OnLayerNotify = nullptr;
  }
}

// Without keyboard shortcuts Return and Escape are the control's; with
// returns allowed in text, Shift+Return is the control's too while a plain
// Return still ends editing.
TEST_F(TextEditor, KeyboardShortcutsDecideWhatReturnDoes) {
  TVXTextLayer* text = addText("Abc");
  const int32_t index = view->IndexOfLayer(text);
  std::vector<uint16_t> seen;
  view->OnTextEditorKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { seen.push_back(Key); };
  view->SetKeyboardShortcuts(false);
  view->LayersActivateTextEditor(index);
  press(view->LayersTextEditor(), Qt::Key_Return);
  press(view->LayersTextEditor(), Qt::Key_Escape);
  EXPECT_EQ(view->LayersEditingLayer(), index);
  EXPECT_EQ(seen, (std::vector<uint16_t>{VK_RETURN, VK_ESCAPE})) << "the application's handler sees every key first";

  view->SetKeyboardShortcuts(true);
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAllowReturnsInRichText);
  view->SetLayerOptions(o);
  lineEditOf(view->LayersTextEditor())->end(false);
  type(view->LayersTextEditor(), "D");
  press(view->LayersTextEditor(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  EXPECT_EQ(view->LayersEditingLayer(), index);
  press(view->LayersTextEditor(), Qt::Key_Return, "\r");
  EXPECT_EQ(view->LayersEditingLayer(), -1);
  EXPECT_EQ(text->Text(), "AbcD");
}

// The default text opens selected, so that typing replaces it.
TEST_F(TextEditor, DefaultTextOpensSelected) {
  const std::string saved = VXGetGlobalSettings()->DefaultLayerText;
  const std::string defaultText = "Text here";
  VXGetGlobalSettings()->DefaultLayerText = defaultText;
  TVXTextLayer* text = addText(defaultText);
  view->LayersActivateTextEditor(view->IndexOfLayer(text));
  auto* editor = static_cast<TEdit*>(view->LayersTextEditor());
  EXPECT_EQ(editor->SelLength(), int32_t(QString::fromStdString(defaultText).size()));
  type(editor, "Z");
  press(editor, Qt::Key_Return);
  EXPECT_EQ(text->Text(), "Z");

  TVXTextLayer* other = addText("Other");
  view->LayersActivateTextEditor(view->IndexOfLayer(other));
  EXPECT_EQ(static_cast<TEdit*>(view->LayersTextEditor())->SelLength(), 0);
  view->LayersCancelEditor(false);
  VXGetGlobalSettings()->DefaultLayerText = saved;
}

// An auto-sized text layer follows the typed text: the editor takes the
// text's width and the layer that plus one "M", in bitmap pixels.
TEST_F(TextEditor, AutoSizedTextGrowsWithTheTypedText) {
  TVXTextLayer* text = addText("ab");
  text->SetAutoSize(true);
  view->SetZoom(200);
  view->LayersActivateTextEditor(view->IndexOfLayer(text));
  TWinControl* editor = view->LayersTextEditor();
  lineEditOf(editor)->end(false);
  type(editor, "cdefgh");
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  canvas->Font()->Assign(editor->Font());
  const int32_t textWidth = canvas->TextWidth("abcdefgh");
  const int32_t mWidth = canvas->TextWidth("M");
  EXPECT_EQ(editor->Width(), textWidth);
  EXPECT_EQ(text->Width(), int32_t(std::trunc((textWidth + mWidth) / 2.0)));
  view->LayersCancelEditor(false);
}

// A font change of the edited layer reaches the open editor, scaled by the
// zoom.
TEST_F(TextEditor, FontChangesReachTheOpenEditor) {
  TVXTextLayer* text = addText("Abc");
  view->SetZoom(150);
  view->LayersActivateTextEditor(view->IndexOfLayer(text));
  text->SetTextProperties(vxtaSetFontSize, 30);
  text->SetTextProperties(vxtaToggleStyle, fsItalic);
  TWinControl* editor = view->LayersTextEditor();
  EXPECT_EQ(editor->Font()->Height(), std::lround(text->Font()->Height() * 1.5));
  EXPECT_TRUE(editor->Font()->Style().Contains(fsItalic));
  view->LayersCancelEditor(false);
}

// An edited layer that is gone closes the editor at the next zoom change.
TEST_F(TextEditor, ALayerThatIsGoneClosesTheEditorOnTheNextViewChange) {
  addImage(view, 10, 10, 5, 5, TRGB{0, 0, 255});
  TVXTextLayer* text = addText("Abc");
  const int32_t index = view->IndexOfLayer(text);
  view->LayersActivateTextEditor(index);
  TWinControl* editor = view->LayersTextEditor();
  view->LayersRemove(1);
  ASSERT_EQ(view->LayersEditingLayer(), index) << "a layer below was removed";
  view->SetZoom(200);
  EXPECT_EQ(view->LayersEditingLayer(), -1);
  EXPECT_FALSE(editor->Visible());
  view->LayersCancelEditor(true);  // nothing left to apply to
}

// The property dialogs through the hooks the ready-made dialogs install.
class LayerDialogs : public TextEditor {
protected:
  struct Seen {
    int32_t shownFor = -2;
    int32_t createdFor = -2;
    std::string caption;
    TModalResult answer = mrOk;
  };
  static Seen& seen() {
    static Seen s;
    return s;
  }
  void SetUp() override {
    TextEditor::SetUp();
    seen() = Seen();
    LayerDialogHooks hooks;
    hooks.ShowProperties = [](TVarnexaView*, int32_t LayerIdx) {
      seen().shownFor = LayerIdx;
      return seen().answer == mrOk;
    };
    hooks.CreateDialog = [](TComponent* Owner, TVarnexaView*, int32_t LayerIdx, const std::string& Caption) {
      seen().createdFor = LayerIdx;
      seen().caption = Caption;
      auto* form = new TForm(Owner);
      form->OnShow = [form](TObject*) { form->SetModalResult(seen().answer); };
      return static_cast<TForm*>(form);
    };
    installLayerDialogHooks(hooks);
  }
  void TearDown() override { installLayerDialogHooks(LayerDialogHooks()); }
};

TEST_F(LayerDialogs, PropertiesDialogOpensForTheCurrentLayerOutsideTheList) {
  threeLayers();
  undoByUser();
  view->Proc()->SetUndoLimit(10);
  view->SetLayersCurrent(2);
  const int32_t steps = view->Proc()->UndoCount();
  EXPECT_TRUE(view->LayersShowPropertiesDialog(-5));
  EXPECT_EQ(seen().shownFor, 2);
  ASSERT_EQ(view->Proc()->UndoCount(), steps + 1);
  EXPECT_EQ(view->Proc()->GetUndoCaptions(0), VXGetMsgWord(VXMsg_SetLayerProperties));
  EXPECT_TRUE(view->LayersShowPropertiesDialog(1));
  EXPECT_EQ(seen().shownFor, 1);
  seen().answer = mrCancel;
  EXPECT_FALSE(view->LayersShowPropertiesDialog(3));
  installLayerDialogHooks(LayerDialogHooks());
  EXPECT_FALSE(view->LayersShowPropertiesDialog(1)) << "no dialog: nothing applied";
}

// A confirmed dialog keeps the new layer above the current one; a
// cancelled one leaves the stack and the undo list as they were.
TEST_F(LayerDialogs, NewLayerDialogKeepsTheLayerOnlyWhenConfirmed) {
  threeLayers();
  view->Proc()->SetAutoUndo(true);
  view->Proc()->SetUndoLimit(10);
  TVXLayerOptions o = view->LayerOptions();
  o.Include(loAutoUndoChangesByUser);
  view->SetLayerOptions(o);
  struct Case {
    TVXLayerKind kind;
    TModalResult answer;
    TMsgLanguageWords caption;
  } cases[] = {
      {vxlkShape, mrOk, VXMsg_NewShapeLayer},
      {vxlkText, mrCancel, VXMsg_NewTextLayer},
      {vxlkLine, mrCancel, VXMsg_NewLineLayer},
      {vxlkAngle, mrOk, VXMsg_NewAngleLayer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    seen().answer = c.answer;
    view->SetLayersCurrent(1);
    const std::vector<std::string> before = namesOf(view);
    const int32_t count = view->LayersCount();
    const int32_t steps = view->Proc()->UndoCount();
    std::vector<TVXDlgType> announced;
    view->OnShowDialog = [&](TObject*, TVXDlgType Type, TForm* Form) {
      announced.push_back(Type);
      EXPECT_NE(Form, nullptr);
    };
    const bool confirmed = view->LayersNewLayerDialog(c.kind, false, -1);
    EXPECT_EQ(confirmed, c.answer == mrOk);
    EXPECT_EQ(seen().createdFor, 2);
    EXPECT_EQ(seen().caption, VXGetMsgWord(c.caption));
    EXPECT_EQ(announced, std::vector<TVXDlgType>{vxfLayerProperties});
    if (confirmed) {
      ASSERT_EQ(view->LayersCount(), count + 1);
      EXPECT_EQ(view->GetLayer(2)->Kind(), c.kind);
      EXPECT_EQ(view->Proc()->UndoCount(), steps + 1);
    } else {
      EXPECT_EQ(view->LayersCount(), count);
      EXPECT_EQ(namesOf(view), before);
      EXPECT_EQ(view->Proc()->UndoCount(), steps);
    }
    view->OnShowDialog = nullptr;
  }
}

}  // namespace
}  // namespace varnexa::testing
