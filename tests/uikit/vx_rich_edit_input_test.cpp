// The pack's rich-text editor driven as a user drives it, through the
// window system's key and mouse input on a shown form: the control-key
// shortcuts and the swallowed Enter, link hover and click events, the kind
// of each undo step (typing, deleting, cutting, pasting, dropping), the
// window's options (scroll bars, dropping, whole-word selection, language
// options), the clear through the platform's class and the alignment after
// a bidirectional-mode change.

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/clipboard.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "tests/support/window_system_input.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/vxxRichEdit.h"

namespace varnexa {
namespace {

using testing::processPending;
using testing::systemKey;
using testing::systemMouse;
using testing::widgetOf;

// An editor on a shown form, focused, holding two paragraphs.
struct VriForm {
  explicit VriForm(const std::string& Text = "Hello world\r\nSecond line") {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 460, 280);
    edit = new TVXRichEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 420, 220);
    form->Show();
    edit->SetText(Text);
    edit->ClearUndo();
    edit->SetFocus();
    processPending();
  }
  QTextEdit* editor() const { return static_cast<QTextEdit*>(widgetOf(edit)); }
  QWidget* viewport() const { return editor()->viewport(); }
  void key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = QString()) const {
    systemKey(editor(), Key, Modifiers, Text);
    processPending();
  }
  void type(const std::string& Text) const {
    for (char c : Text) key(Qt::Key_A + (std::toupper(c) - 'A'), Qt::NoModifier, QString(QChar(c)));
  }
  // A point inside the character at Index, in the viewport.
  QPoint inside(int32_t Index) const {
    const TPoint at = edit->GetCharPos(Index);
    return QPoint(at.X + 2, at.Y + 4);
  }
  // The point between the characters Index - 1 and Index.
  QPoint before(int32_t Index) const {
    const TPoint at = edit->GetCharPos(Index);
    return QPoint(at.X, at.Y + 4);
  }
  std::unique_ptr<TForm> form;
  TVXRichEdit* edit = nullptr;
};

struct VriShortcut {
  const char* name;
  int key;
  std::function<void(TVXRichEdit&)> prepare;
  std::function<void(TVXRichEdit&)> check;
};

TEST(VXRichEditInput, ControlKeysActOnTheSelectionAndAreSwallowed) {
  const std::vector<VriShortcut> cases = {
      {"Ctrl+B", Qt::Key_B, nullptr, [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Bold()); }},
      {"Ctrl+I", Qt::Key_I, nullptr, [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Italic()); }},
      {"Ctrl+U", Qt::Key_U, nullptr, [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Underline()); }},
      {"Ctrl+E", Qt::Key_E, nullptr, [](auto& e) { EXPECT_EQ(e.Paragraph()->Alignment(), paCenter); }},
      {"Ctrl+J", Qt::Key_J, nullptr, [](auto& e) { EXPECT_EQ(e.Paragraph()->Alignment(), paJustify); }},
      {"Ctrl+R", Qt::Key_R, nullptr, [](auto& e) { EXPECT_EQ(e.Paragraph()->Alignment(), paRightJustify); }},
      {"Ctrl+L", Qt::Key_L, [](auto& e) { e.Paragraph()->SetAlignment(paCenter); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->Alignment(), paLeftJustify); }},
      {"Ctrl+full stop", Qt::Key_Period, [](auto& e) { e.SelAttributes()->SetSize(12); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Size(), 13); }},
      {"Ctrl+comma", Qt::Key_Comma, [](auto& e) { e.SelAttributes()->SetSize(12); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Size(), 11); }},
      {"Ctrl+Space", Qt::Key_Space,
       [](auto& e) {
         e.SelAttributes()->SetBold(true);
         e.SelAttributes()->SetColor(clRed);
       },
       [](auto& e) {
         EXPECT_FALSE(e.SelAttributes()->Bold());
         EXPECT_EQ(e.SelAttributes()->Color(), clWindowText);
       }},
  };
  for (const VriShortcut& c : cases) {
    SCOPED_TRACE(c.name);
    VriForm f;
    f.edit->SetSelection(0, 5, false);
    if (c.prepare) c.prepare(*f.edit);
    f.key(c.key, Qt::ControlModifier);
    c.check(*f.edit);
    // The key went no further: no character and no editing of the window.
    EXPECT_EQ(f.edit->Text(), "Hello world\r\nSecond line");
    EXPECT_EQ(f.edit->SelText(), "Hello");
  }
  {
    // With the shortcuts off the key does nothing of the kind.
    VriForm f;
    f.edit->SetKeyboardShortcuts(false);
    f.edit->SetSelection(0, 5, false);
    f.key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(f.edit->SelAttributes()->Bold());
  }
}

TEST(VXRichEditInput, EnterIsSwallowedWithoutWantReturns) {
  VriForm f("ab");
  f.edit->SetSelection(1, 1, false);
  f.edit->SetWantReturns(false);
  f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_EQ(f.edit->Text(), "ab");
  f.edit->SetWantReturns(true);
  f.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_EQ(f.edit->Text(), "a\r\nb");
}

TEST(VXRichEditInput, LinkHoverAndClickReachTheEvents) {
  VriForm f("see https://example.com/x now");
  std::vector<std::string> hovered, clicked;
  std::vector<TMouseButton> buttons;
  f.edit->OnURLHover = [&](TObject* Sender, const std::string& Url) {
    EXPECT_EQ(Sender, f.edit);
    hovered.push_back(Url);
  };
  f.edit->OnURLClick = [&](TObject*, const std::string& Url, TMouseButton Button) {
    clicked.push_back(Url);
    buttons.push_back(Button);
  };
  const QPoint link = f.inside(8), plain = f.inside(1);
  systemMouse(f.viewport(), plain, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(hovered.empty());
  systemMouse(f.viewport(), link, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  ASSERT_FALSE(hovered.empty());
  EXPECT_EQ(hovered.back(), "https://example.com/x");
  // Pressed and released on the link: one click.
  systemMouse(f.viewport(), link, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  systemMouse(f.viewport(), link, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], "https://example.com/x");
  EXPECT_EQ(buttons[0], mbLeft);
  // Pressed on plain text and released on the link: no click.
  systemMouse(f.viewport(), plain, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  systemMouse(f.viewport(), link, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(clicked.size(), 1u);
  // Without link detection nothing is reported.
  f.edit->SetAutoURLDetect(false);
  hovered.clear();
  systemMouse(f.viewport(), link, QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
  systemMouse(f.viewport(), link, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  systemMouse(f.viewport(), link, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(hovered.empty());
  EXPECT_EQ(clicked.size(), 1u);
}

// Text dropped onto the viewport at the character Index.
void vriDrop(VriForm& f, int32_t Index, const QString& Text) {
  QMimeData data;
  data.setText(Text);
  const QPointF at = f.inside(Index);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.viewport(), &enter);
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.viewport(), &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.viewport(), &drop);
  processPending();
}

TEST(VXRichEditInput, EachUndoStepKnowsItsKind) {
  VriForm f("");
  EXPECT_EQ(f.edit->UndoName(), unUnknown);
  f.type("abc");
  EXPECT_EQ(f.edit->Text(), "abc");
  EXPECT_EQ(f.edit->UndoName(), unTyping);
  f.key(Qt::Key_Backspace);
  EXPECT_EQ(f.edit->Text(), "ab");
  EXPECT_EQ(f.edit->UndoName(), unDelete);
  Clipboard()->SetAsText("XY");
  f.key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f.edit->Text(), "abXY");
  EXPECT_EQ(f.edit->UndoName(), unPaste);
  // Typing after the paste is a step of its own.
  f.type("d");
  EXPECT_EQ(f.edit->UndoName(), unTyping);
  f.edit->SetSelection(0, 1, false);
  f.key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(f.edit->Text(), "bXYd");
  EXPECT_EQ(f.edit->UndoName(), unCut);
  vriDrop(f, 1, QStringLiteral("Q"));
  EXPECT_EQ(f.edit->Text(), "bQXYd");
  EXPECT_EQ(f.edit->UndoName(), unDragDrop);
  // A format change is no kind of its own.
  f.edit->SetSelection(0, 2, false);
  f.edit->SelAttributes()->SetBold(true);
  EXPECT_EQ(f.edit->UndoName(), unUnknown);

  // Undoing walks back through the kinds; Redo names and takes them again.
  const std::vector<std::pair<TVXUndoName, std::string>> back = {
      {unUnknown, "bQXYd"}, {unDragDrop, "bXYd"}, {unCut, "abXYd"}, {unTyping, "abXY"},
      {unPaste, "ab"},      {unDelete, "abc"},    {unTyping, ""}};
  for (const auto& [kind, text] : back) {
    SCOPED_TRACE(text);
    EXPECT_EQ(f.edit->UndoName(), kind);
    f.edit->Undo();
    EXPECT_EQ(f.edit->Text(), text);
    EXPECT_EQ(f.edit->RedoName(), kind);
  }
  EXPECT_FALSE(f.edit->CanUndo());
  EXPECT_EQ(f.edit->UndoName(), unUnknown);
  f.edit->Redo();
  f.edit->Redo();
  EXPECT_EQ(f.edit->Text(), "ab");
  EXPECT_EQ(f.edit->UndoName(), unDelete);
  EXPECT_EQ(f.edit->RedoName(), unPaste);
  // A new step drops what could be redone.
  f.type("z");
  EXPECT_FALSE(f.edit->CanRedo());
  EXPECT_EQ(f.edit->RedoName(), unUnknown);
  // Without a window there is no kind.
  TVXRichEdit windowless(nullptr);
  windowless.SetText("x");
  windowless.SetSelection(1, 1, false);
  windowless.SetSelText("y");
  EXPECT_EQ(windowless.UndoName(), unUnknown);
}

// The editing calls name their steps as the keys do.
TEST(VXRichEditInput, EditingCallsNameTheirUndoSteps) {
  struct Call {
    const char* name;
    std::function<void(TVXRichEdit&)> run;
    TVXUndoName kind;
    const char* text;
  };
  const std::vector<Call> calls = {
      {"CutToClipboard", [](auto& e) { e.CutToClipboard(); }, unCut, " world"},
      {"PasteFromClipboard", [](auto& e) { e.PasteFromClipboard(); }, unPaste, "clip world"},
      {"the platform's PasteAsPlainText", [](auto& e) { e.TCustomRichEdit::PasteAsPlainText(); }, unPaste,
       "clip world"},
      // The editor's own pastes as plain text through SelText.
      {"PasteAsPlainText", [](auto& e) { e.PasteAsPlainText(); }, unTyping, "clip world"},
      {"ClearSelection", [](auto& e) { e.ClearSelection(); }, unDelete, " world"},
      {"SelText", [](auto& e) { e.SetSelText("Hi"); }, unTyping, "Hi world"},
      {"a format", [](auto& e) { e.SelAttributes()->SetItalic(true); }, unUnknown, "Hello world"},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    VriForm f("Hello world");
    Clipboard()->SetAsText("clip");
    // After typing, so that a step that joined the typing would show.
    f.edit->SetSelection(11, 11, false);
    f.type("x");
    f.key(Qt::Key_Backspace);
    f.edit->SetSelection(0, 5, false);
    c.run(*f.edit);
    EXPECT_EQ(f.edit->Text(), c.text);
    EXPECT_EQ(f.edit->UndoName(), c.kind);
    f.edit->Undo();
    EXPECT_EQ(f.edit->Text(), "Hello world");
    EXPECT_EQ(f.edit->RedoName(), c.kind);
    EXPECT_EQ(f.edit->UndoName(), unDelete);
  }
}

TEST(VXRichEditInput, WindowOptionsTakeEffect) {
  VriForm f;
  // Scroll bars that are not needed stay visible without HideScrollBars.
  EXPECT_EQ(f.editor()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  f.edit->SetHideScrollBars(false);
  EXPECT_EQ(f.editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  processPending();
  EXPECT_TRUE(f.editor()->verticalScrollBar()->isVisible());
  f.edit->SetHideScrollBars(true);
  EXPECT_EQ(f.editor()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

  // No dropping without OLEDragDrop.
  f.edit->SetOLEDragDrop(false);
  EXPECT_FALSE(f.viewport()->acceptDrops());
  vriDrop(f, 0, QStringLiteral("dropped "));
  EXPECT_EQ(f.edit->Text(), "Hello world\r\nSecond line");
  // Nor is the selection picked up to be dragged: pressing on it starts a
  // new selection.
  f.edit->SetWordSelection(false);
  f.edit->SetSelection(0, 5, false);
  systemMouse(f.viewport(), f.before(2), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  systemMouse(f.viewport(), f.before(4), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  systemMouse(f.viewport(), f.before(9), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  systemMouse(f.viewport(), f.before(9), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.edit->SelText(), "llo wor");
  EXPECT_EQ(f.edit->Text(), "Hello world\r\nSecond line");
  f.edit->SetOLEDragDrop(true);
  vriDrop(f, 0, QStringLiteral("dropped "));
  EXPECT_EQ(f.edit->Text(), "dropped Hello world\r\nSecond line");

  // The language options and the word selection live in the window: stored
  // before it exists, given to every new window, read back from it.
  TVXRichEdit windowless(nullptr);
  EXPECT_EQ(windowless.LanguageOptions(), TVXLanguageOptions{rlAutoFont});
  windowless.SetLanguageOptions(TVXLanguageOptions{rlAutoKeyboard, rlImeAlwaysSendNotify});
  windowless.SetWordSelection(false);
  EXPECT_FALSE(windowless.WordSelection());
  windowless.HandleNeeded();
  EXPECT_EQ(windowless.LanguageOptions(), (TVXLanguageOptions{rlAutoKeyboard, rlImeAlwaysSendNotify}));
  EXPECT_EQ(windowless.TCustomRichEdit::LanguageOptions(), 1u | 8u);
  EXPECT_FALSE(windowless.WordSelection());
  windowless.SetWordSelection(true);
  EXPECT_TRUE(windowless.AutoWordSelection());
  windowless.DestroyHandle();
  windowless.HandleNeeded();
  EXPECT_TRUE(windowless.WordSelection());
  EXPECT_EQ(windowless.TCustomRichEdit::LanguageOptions(), 1u | 8u);
}

TEST(VXRichEditInput, WordSelectionGrowsAMouseSelectionByWords) {
  const auto drag = [](bool Words) {
    VriForm f("alpha beta gamma");
    f.edit->SetWordSelection(Words);
    systemMouse(f.viewport(), f.before(2), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    systemMouse(f.viewport(), f.before(4), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    systemMouse(f.viewport(), f.before(8), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    systemMouse(f.viewport(), f.before(8), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    processPending();
    return f.edit->SelText();
  };
  EXPECT_EQ(drag(true), "alpha beta");
  EXPECT_EQ(drag(false), "pha be");
}

TEST(VXRichEditInput, ClearThroughThePlatformClassResetsModified) {
  VriForm f;
  f.edit->SetModified(true);
  TCustomRichEdit* platform = f.edit;
  platform->Clear();
  EXPECT_EQ(f.edit->Text(), "");
  EXPECT_FALSE(f.edit->Modified());
  EXPECT_FALSE(f.edit->CanUndo());
}

TEST(VXRichEditInput, BidiModeChangeWritesTheControlsAlignment) {
  const std::vector<std::pair<TAlignment, uint16_t>> cases = {
      {taLeftJustify, PFA_LEFT}, {taRightJustify, PFA_RIGHT}, {taCenter, PFA_CENTER}};
  for (const auto& [alignment, expected] : cases) {
    SCOPED_TRACE(int(alignment));
    VriForm f;
    f.edit->SetSelection(0, 0, false);
    f.edit->Paragraph()->SetAlignment(paJustify);
    f.edit->SetAlignment(alignment);
    f.edit->SetBiDiMode(bdRightToLeftReadingOnly);
    TParaFormat2 read;
    f.edit->GetParaFormat(read);
    EXPECT_EQ(read.wAlignment, expected);
  }
}

}  // namespace
}  // namespace varnexa
