// The memo editor: typing and deleting with per-character formats, caret
// moves and selections by keys and mouse, formatting a selection, the
// clipboard, the layout of PaintTo, and the viewer's exchange of the typing
// format with the editor.

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/clipboard_routines.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/codepages.h"
#include "platform/widgets/application.h"
#include "platform/widgets/caret.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "tests/vect/vect_test_support.h"
#include "vect/text_control.h"

namespace varnexa {
namespace {

class ProbeTextControl : public TVXTextControl {
public:
  using TVXTextControl::TVXTextControl;
  using TVXTextControl::KeyDown;
  using TVXTextControl::KeyPress;
  int32_t paints = 0;

protected:
  void Paint() override {
    ++paints;
    TVXTextControl::Paint();
  }
};

TShiftState tctShift(bool Shift, bool Ctrl = false) {
  TShiftState s;
  if (Shift) s.Include(ssShift);
  if (Ctrl) s.Include(ssCtrl);
  return s;
}

// An editor on a form, its text given through the store and Init.
class TextControlOnForm {
public:
  TextControlOnForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 400, 300);
    edit = new ProbeTextControl(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 0, 300, 200);
    edit->DefaultFont()->SetHeight(-12);
    edit->DefaultFont()->SetColor(clBlack);
    edit->DefaultFontBrush()->SetStyle(bsClear);
    edit->SetGlobalFixedHeight(10);
  }

  void setText(const std::u16string& Text) {
    edit->SetTextWideString(Text);
    edit->SetTextFormat(std::nullopt);
    edit->SetTextFormatRef(std::nullopt);
    edit->Init();
  }
  std::u16string text() const { return edit->TextWideString().value_or(u""); }
  void key(uint16_t Key, bool Shift = false, bool Ctrl = false) { edit->KeyDown(Key, tctShift(Shift, Ctrl)); }
  void type(const std::u16string& Chars) {
    for (char16_t c : Chars) edit->Perform(WM_CHAR, c, 0);
  }
  // The caret to Pos through Home and Right.
  void caretTo(int32_t Pos) {
    key(VK_HOME, false, true);
    for (int32_t i = 0; i < Pos; ++i) key(VK_RIGHT);
  }
  void select(int32_t From, int32_t To) {
    caretTo(From);
    for (int32_t i = From; i < To; ++i) key(VK_RIGHT, true);
  }
  std::vector<int32_t> refs() const {
    std::vector<int32_t> r = *edit->TextFormatRef();
    r.resize(size_t(edit->TextLength()));
    return r;
  }
  std::vector<int32_t> counts() const {
    std::vector<int32_t> c;
    for (const TVXCharInfo& f : *edit->TextFormat()) c.push_back(f.refcount);
    return c;
  }
  // Lays the text out in a Width x Height box on a scratch bitmap.
  void layout(int32_t Width, int32_t Height) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(Width + 10, Height + 10);
    TVXCanvas canvas(bmp.Canvas(), false, false);
    edit->PaintTo(&canvas, 0, 0, Width, Height, false);
  }

  std::unique_ptr<TForm> form;
  ProbeTextControl* edit = nullptr;  // owned by the form
};

TEST(VectTextControl, InitGivesEveryCharacterTheDefaultFormat) {
  TextControlOnForm f;
  f.edit->DefaultFont()->SetName("Serif");
  f.edit->SetDefaultAlign(vxjCenter);
  f.setText(u"hello");
  ASSERT_EQ(f.edit->TextFormat()->size(), 1u);
  const TVXCharInfo& def = (*f.edit->TextFormat())[0];
  EXPECT_EQ(def.refcount, 5);
  EXPECT_EQ(def.name, "Serif");
  EXPECT_EQ(def.height, -12);
  EXPECT_EQ(def.align, vxjCenter);
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(f.edit->InsertingCharInfo()->name, "Serif");

  // A damaged store: indices that name no format are taken back to the
  // first one, a short index array is completed.
  f.edit->SetTextWideString(u"abc");
  f.edit->SetTextFormat(std::vector<TVXCharInfo>(1));
  f.edit->SetTextFormatRef(std::vector<int32_t>{7});
  f.edit->Init();
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(f.text(), u"abc");
}

TEST(VectTextControl, AnEditorWithoutTextTakesEveryKeyAndStartsOneWhenTyped) {
  TextControlOnForm f;
  f.edit->SetTextWideString(std::nullopt);
  f.edit->Init();
  for (int32_t k : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_BACK, VK_DELETE}) {
    f.key(uint16_t(k));
    f.key(uint16_t(k), true, true);
  }
  f.key('E', false, true);
  f.key('B', false, true);
  f.edit->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  f.layout(100, 50);
  EXPECT_FALSE(f.edit->TextWideString().has_value());
  EXPECT_EQ(f.edit->CaretX(), 1);
  EXPECT_GT(f.edit->CaretHeight(), 0);
  f.type(u"a");
  EXPECT_EQ(f.text(), u"a");
  ASSERT_EQ(f.refs(), (std::vector<int32_t>{0}));
  EXPECT_TRUE((*f.edit->TextFormat())[0].style.Contains(fsBold));
  EXPECT_EQ((*f.edit->TextFormat())[0].align, vxjCenter);
}

TEST(VectTextControl, TypingAndDeletingKeepFormatsAndCounts) {
  TextControlOnForm f;
  f.setText(u"");
  f.type(u"ab");
  f.key('B', false, true);  // bold for what is typed next
  f.type(u"c");
  EXPECT_EQ(f.text(), u"abc");
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(f.counts(), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE((*f.edit->TextFormat())[1].style.Contains(fsBold));

  // Moving the caret takes the format of the character before it.
  f.key(VK_LEFT);
  EXPECT_FALSE(f.edit->InsertingCharInfo()->style.Contains(fsBold));
  f.type(u"x");  // plain, between b and c
  EXPECT_EQ(f.text(), u"abxc");
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(f.counts(), (std::vector<int32_t>{3, 1}));

  f.key(VK_DELETE);  // the bold c
  EXPECT_EQ(f.text(), u"abx");
  EXPECT_EQ(f.counts(), (std::vector<int32_t>{3, 0}));
  f.key(VK_BACK);
  EXPECT_EQ(f.text(), u"ab");
  EXPECT_EQ(f.edit->InsertPosition(), 2);
  EXPECT_EQ(f.counts(), (std::vector<int32_t>{2, 0}));
  f.key(VK_RETURN);
  EXPECT_EQ(f.text(), u"ab\n");

  // Overwrite mode replaces the character at the caret; typing replaces a
  // selection.
  f.key(VK_INSERT);
  f.caretTo(0);
  f.type(u"Z");
  EXPECT_EQ(f.text(), u"Zb\n");
  f.key(VK_INSERT);
  f.select(0, 2);
  f.type(u"q");
  EXPECT_EQ(f.text(), u"q\n");
  EXPECT_EQ(f.edit->SelStop(), 0);
  // Control codes and DEL are not typed.
  f.type(u"\x07\x7F");
  EXPECT_EQ(f.text(), u"q\n");
}

TEST(VectTextControl, RemoveUnreferencedRenumbersLaterIndices) {
  TextControlOnForm f;
  f.setText(u"aabbcc");
  f.select(2, 4);
  f.key('B', false, true);
  f.select(4, 6);
  f.key('I', false, true);
  ASSERT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
  f.select(2, 4);
  f.key(VK_DELETE);
  ASSERT_EQ(f.text(), u"aacc");
  EXPECT_EQ(f.counts(), (std::vector<int32_t>{6, 0, 2}));  // format 0 was never released
  f.edit->RemoveUnreferenced();
  EXPECT_EQ(f.edit->TextFormat()->size(), 2u);
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_TRUE((*f.edit->TextFormat())[1].style.Contains(fsItalic));
}

TEST(VectTextControl, KeysMoveTheCaretAndExtendTheSelection) {
  struct Case {
    const char* name;
    int32_t from;
    std::vector<std::pair<uint16_t, TShiftState>> keys;
    int32_t pos, selStart, selStop;
  };
  const TShiftState none, shift = tctShift(true), ctrl = tctShift(false, true), both = tctShift(true, true);
  // "ab  cd ef": words at 0, 4 and 7.
  const Case cases[] = {
      {"right", 0, {{VK_RIGHT, none}}, 1, 0, 0},
      {"left at start", 0, {{VK_LEFT, none}}, 0, 0, 0},
      {"word right", 0, {{VK_RIGHT, ctrl}}, 2, 0, 0},
      {"word right over blanks", 2, {{VK_RIGHT, ctrl}}, 6, 0, 0},
      {"word left", 6, {{VK_LEFT, ctrl}}, 4, 0, 0},
      {"word left from a blank", 4, {{VK_LEFT, ctrl}}, 0, 0, 0},
      {"word left at end", 9, {{VK_LEFT, ctrl}}, 7, 0, 0},
      {"ctrl end", 3, {{VK_END, ctrl}}, 9, 0, 0},
      {"shift right twice", 1, {{VK_RIGHT, shift}, {VK_RIGHT, shift}}, 3, 1, 3},
      {"shift left then back", 5, {{VK_LEFT, shift}, {VK_LEFT, shift}, {VK_RIGHT, shift}}, 4, 4, 5},
      {"shift back across the anchor", 3, {{VK_RIGHT, shift}, {VK_LEFT, shift}, {VK_LEFT, shift}}, 2, 2, 3},
      {"shift ctrl home", 5, {{VK_HOME, both}}, 0, 0, 5},
      {"plain move clears", 2, {{VK_RIGHT, shift}, {VK_RIGHT, none}}, 4, 0, 0},
  };
  TextControlOnForm f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.setText(u"ab  cd ef");
    f.caretTo(c.from);
    for (auto [k, s] : c.keys) f.edit->KeyDown(k, s);
    EXPECT_EQ(f.edit->InsertPosition(), c.pos);
    EXPECT_EQ(f.edit->SelStart(), c.selStart);
    EXPECT_EQ(f.edit->SelStop(), c.selStop);
  }
}

TEST(VectTextControl, LineKeysFollowTheLayout) {
  TextControlOnForm f;
  f.setText(u"iii\niiiii\nii");
  f.layout(300, 200);
  // Up and down keep the column, Home and End stay on the displayed line.
  f.caretTo(6);  // before f
  f.layout(300, 200);
  f.key(VK_UP);
  EXPECT_EQ(f.edit->InsertPosition(), 2);
  f.layout(300, 200);
  f.key(VK_DOWN);
  EXPECT_EQ(f.edit->InsertPosition(), 6);
  f.layout(300, 200);
  f.key(VK_DOWN);
  EXPECT_EQ(f.edit->InsertPosition(), 12);  // the short last line: its end
  f.caretTo(7);
  f.layout(300, 200);
  f.key(VK_HOME);
  EXPECT_EQ(f.edit->InsertPosition(), 4);
  f.layout(300, 200);
  f.key(VK_END, true);
  EXPECT_EQ(f.edit->InsertPosition(), 9);  // before the line feed that ends the line
  EXPECT_EQ(f.edit->SelStart(), 4);
  EXPECT_EQ(f.edit->SelStop(), 9);
}

TEST(VectTextControl, MouseSelectsByClickShiftClickDragAndDoubleClick) {
  TextControlOnForm f;
  f.setText(u"alpha beta gamma");
  f.edit->Show();
  f.form->Show();
  f.layout(f.edit->ClientWidth(), f.edit->ClientHeight());
  int32_t moved = 0;
  f.edit->OnCursorMoved = [&moved](TObject*) { ++moved; };
  auto at = [&f](int32_t i) { return MAKELPARAM(uint32_t(f.edit->CharLeft(i) + 1), uint32_t(f.edit->CharLineTop(i) + 3)); };

  f.edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(6));
  f.edit->Perform(WM_LBUTTONUP, 0, at(6));
  EXPECT_EQ(f.edit->InsertPosition(), 6);
  EXPECT_EQ(moved, 1);
  f.edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(9));
  f.edit->Perform(WM_LBUTTONUP, MK_SHIFT, at(9));
  EXPECT_EQ(f.edit->SelStart(), 6);
  EXPECT_EQ(f.edit->SelStop(), 9);

  f.edit->Perform(WM_LBUTTONDOWN, MK_LBUTTON, at(2));
  f.edit->Perform(WM_MOUSEMOVE, MK_LBUTTON, at(12));
  EXPECT_EQ(f.edit->SelStart(), 2);
  EXPECT_EQ(f.edit->SelStop(), 12);
  f.edit->Perform(WM_MOUSEMOVE, MK_LBUTTON, at(1));
  EXPECT_EQ(f.edit->SelStart(), 1);
  EXPECT_EQ(f.edit->SelStop(), 2);
  f.edit->Perform(WM_LBUTTONUP, 0, at(1));
  const int32_t afterDrag = moved;
  f.edit->Perform(WM_MOUSEMOVE, 0, at(14));  // not held: nothing
  EXPECT_EQ(moved, afterDrag);
  EXPECT_EQ(f.edit->SelStop(), 2);

  // A double click selects the word under the pointer, its first letter
  // included.
  for (int32_t i : {11, 13, 16}) {
    SCOPED_TRACE(i);
    f.edit->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, at(i));
    f.edit->Perform(WM_LBUTTONUP, 0, at(i));
    EXPECT_EQ(f.edit->SelStart(), 11);
    EXPECT_EQ(f.edit->SelStop(), 16);
  }
}

TEST(VectTextControl, FormattingASelectionSplitsAndMergesRecords) {
  TextControlOnForm f;
  f.setText(u"abcdef");
  f.select(1, 3);
  f.key('B', false, true);
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 1, 1, 0, 0, 0}));
  // The first selected character decides: b is bold, so all lose bold and
  // take the existing plain record.
  f.select(1, 5);
  f.key('B', false, true);
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  f.select(0, 6);
  f.key('B', false, true);
  EXPECT_EQ(f.refs(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(f.edit->TextFormat()->size(), 2u);

  TFont font;
  font.SetName("Mono");
  font.SetHeight(-20);
  font.SetColor(clRed);
  f.select(2, 4);
  f.edit->SetXFont(&font);
  f.edit->SetXBackColor(clYellow);
  const std::vector<int32_t> r = f.refs();
  const TVXCharInfo& c = (*f.edit->TextFormat())[size_t(r[2])];
  EXPECT_EQ(r[2], r[3]);
  EXPECT_EQ(c.name, "Mono");
  EXPECT_EQ(c.color, clRed);
  EXPECT_EQ(c.brushColor, clYellow);
  EXPECT_EQ(f.edit->InsertingCharInfo()->brushColor, clYellow);
  EXPECT_EQ((*f.edit->TextFormat())[size_t(r[1])].name, f.edit->DefaultFont()->Name());

  // Alignment goes to the caret's paragraph, not to the line feed ending it.
  f.setText(u"ab\ncd\nef");
  f.caretTo(4);
  f.key('E', false, true);
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_EQ((*f.edit->TextFormat())[size_t(f.refs()[size_t(i)])].align, i == 3 || i == 4 ? vxjCenter : vxjLeft)
        << i;
  EXPECT_EQ(f.edit->InsertingCharInfo()->align, vxjCenter);
}

TEST(VectTextControl, ShiftF1AndF2StepTheHeightButNeverToZero) {
  struct Case {
    int32_t height;
    uint16_t key;
    int32_t expected;
  };
  const Case cases[] = {{5, VK_F1, 4}, {-5, VK_F1, -4}, {1, VK_F1, 1}, {-1, VK_F1, 1},
                        {5, VK_F1 + 1, 6}, {-5, VK_F1 + 1, -6}, {0, VK_F1 + 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    TextControlOnForm f;
    f.edit->DefaultFont()->SetHeight(c.height);
    f.setText(u"xy");
    f.select(0, 1);
    f.key(c.key, true);
    EXPECT_EQ((*f.edit->TextFormat())[size_t(f.refs()[0])].height, c.expected);
    EXPECT_EQ((*f.edit->TextFormat())[size_t(f.refs()[1])].height, c.height);
    EXPECT_EQ(f.edit->InsertingCharInfo()->height, c.expected);
  }
}

TEST(VectTextControl, ClipboardCarriesFormatsAndPlainText) {
  TextControlOnForm f;
  f.setText(u"ab\ncd");
  f.select(1, 3);
  f.key('B', false, true);
  f.select(0, 4);
  f.key('C', false, true);
  ASSERT_TRUE(VXOpenClipboardRetry());
  const std::vector<uint8_t> plain = Clipboard()->GetData(CF_UNICODETEXT);
  const std::vector<uint8_t> memo = Clipboard()->GetData(VXTextMemoClipboardFormat());
  Clipboard()->Close();
  const std::u16string plainText(reinterpret_cast<const char16_t*>(plain.data()), plain.size() / 2);
  EXPECT_EQ(plainText.substr(0, 5), u"ab\r\nc");
  ASSERT_EQ(memo.size(), 2u * 5 + 280u * 4);
  EXPECT_EQ(memo[10 + 280 * 1 + 264] & 1, 1);  // b is bold
  EXPECT_EQ(memo[10 + 280 * 0 + 264] & 1, 0);

  // Pasted into another editor, each character keeps its own format.
  TextControlOnForm g;
  g.setText(u"XY");
  g.caretTo(1);
  g.edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(g.text(), u"Xab\ncY");
  const std::vector<int32_t> r = g.refs();
  auto bold = [&g, &r](int32_t i) { return (*g.edit->TextFormat())[size_t(r[size_t(i)])].style.Contains(fsBold); };
  EXPECT_FALSE(bold(0));
  EXPECT_FALSE(bold(1));
  EXPECT_TRUE(bold(2));
  EXPECT_TRUE(bold(3));
  EXPECT_FALSE(bold(4));
  EXPECT_FALSE(bold(5));

  // Cut takes the selection away; plain text drops its carriage returns.
  g.select(1, 5);
  g.edit->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(g.text(), u"XY");
  Clipboard()->SetAsText("1\r\n2");
  g.edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(g.text(), u"X1\n2Y");
}

TEST(VectTextControl, DamagedClipboardDataChangeNothing) {
  const uint32_t memoFormat = VXTextMemoClipboardFormat();
  std::vector<uint8_t> good = {'a', 0, 0, 0};
  good.resize(4 + 280, 0);
  auto with = [&good](size_t At, uint8_t Value) {
    std::vector<uint8_t> d = good;
    d[At] = Value;
    return d;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"no terminator", {'a', 0, 'b', 0}},
      {"records cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"bad alignment", with(4 + 277, 9)},
      {"bad background style", with(4 + 276, 200)},
      {"odd length", {'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextControlOnForm f;
    f.setText(u"keep");
    f.caretTo(2);
    ASSERT_TRUE(VXOpenClipboardRetry());
    Clipboard()->Clear();
    Clipboard()->SetData(memoFormat, c.data);
    Clipboard()->Close();
    f.edit->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(f.text(), u"keep");
    EXPECT_EQ(f.edit->TextFormat()->size(), 1u);
  }
  // The good block pastes.
  TextControlOnForm f;
  f.setText(u"");
  ASSERT_TRUE(VXOpenClipboardRetry());
  Clipboard()->Clear();
  Clipboard()->SetData(memoFormat, good);
  Clipboard()->Close();
  f.edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(f.text(), u"a");
}

TEST(VectTextControl, MaxLengthRefusesTypingAndPasting) {
  TextControlOnForm f;
  f.edit->SetMaxLength(3);
  f.setText(u"");
  f.type(u"abcd");
  EXPECT_EQ(f.text(), u"abc");
  f.key(VK_RETURN);
  EXPECT_EQ(f.text(), u"abc");
  Clipboard()->SetAsText("xyz");
  f.key(VK_BACK);
  f.edit->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(f.text(), u"abx");
  EXPECT_EQ(f.refs().size(), 3u);
}

TEST(VectTextControl, LockedFontIgnoresFontAndColourCommands) {
  TextControlOnForm f;
  f.edit->SetIsFontLocked(true);
  f.setText(u"ab");
  f.select(0, 2);
  // Unlocked these would ask through modal dialogs.
  f.key('F', false, true);
  f.key('G', false, true);
  EXPECT_EQ(f.edit->TextFormat()->size(), 1u);
  EXPECT_EQ(f.edit->SelStop(), 2);
}

// ---- layout

class TextLayout : public ::testing::Test {
protected:
  void SetUp() override {
    f.setText(u"ii ");
    f.layout(1000, 100);
    w = f.edit->CharLeft(1) - f.edit->CharLeft(0);
    ws = f.edit->CharLeft(3) - f.edit->CharLeft(2);
    ASSERT_GT(w, 0);
    ASSERT_GT(ws, 0);
    ASSERT_EQ(f.edit->CharLeft(2) - f.edit->CharLeft(0), 2 * w);
  }
  void setText(const std::u16string& Text, TVXAlignment Align = vxjLeft) {
    f.edit->SetDefaultAlign(Align);
    f.setText(Text);
  }
  TextControlOnForm f;
  int32_t w = 0;   // of "i"
  int32_t ws = 0;  // of a space
};

TEST_F(TextLayout, LinesBreakAfterTheLastSpaceThatFits) {
  // The inner width (W - 2) holds "iii " but not the next "i" with the
  // 2 pixels kept free.
  const int32_t W = 4 * w + ws + 1 + 2;
  setText(u"iii iii");
  f.layout(W, 100);
  EXPECT_EQ(f.edit->CharLineTop(0), 1);
  EXPECT_EQ(f.edit->CharLineTop(3), 1);  // the space stays on the first line
  EXPECT_EQ(f.edit->CharLineTop(4), 11);
  EXPECT_EQ(f.edit->CharLeft(4), 1);

  // A word longer than the line breaks at the character that does not fit.
  setText(u"iiiiiiiiii");
  f.layout(3 * w + 5, 100);
  EXPECT_EQ(f.edit->CharLineTop(2), 1);
  EXPECT_EQ(f.edit->CharLineTop(3), 11);
  EXPECT_EQ(f.edit->CharLineTop(6), 21);

  // Line space between lines, line feeds, and a box too narrow for any
  // character still lays out every character.
  f.edit->SetGlobalLineSpace(5);
  setText(u"i\ni\ni");
  f.layout(200, 100);
  EXPECT_EQ(f.edit->CharLineTop(2), 16);
  EXPECT_EQ(f.edit->CharLineTop(4), 31);
  setText(u"iii");
  f.layout(3, 100);
  EXPECT_EQ(f.edit->CharLineTop(2), 31);
}

TEST_F(TextLayout, AlignmentPlacesLines) {
  const int32_t W = 100, inner = W - 2;
  struct Case {
    TVXAlignment align;
    int32_t firstLeft;
  };
  // "ii": right ends at the inner width - 1, centre splits what is left.
  const Case cases[] = {{vxjLeft, 1}, {vxjRight, 1 + inner - 2 * w - 1}, {vxjCenter, 1 + (inner - 2 * w) / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.align));
    setText(u"ii", c.align);
    f.layout(W, 50);
    EXPECT_EQ(f.edit->CharLeft(0), c.firstLeft);
    EXPECT_EQ(f.edit->CharLeft(1), c.firstLeft + w);
  }

  // Justify stretches a wrapped line to the inner width; the paragraph's
  // last line and a line ended by a line feed stay where left would put them.
  const int32_t innerJ = 3 * w + 2 * ws + 2;
  setText(u"i i iii\ni i", vxjJustify);
  f.layout(innerJ + 2, 100);
  ASSERT_EQ(f.edit->CharLineTop(3), 1);
  ASSERT_EQ(f.edit->CharLineTop(4), 11);
  const double factor = double(innerJ) / (w + ws + w + 1);
  EXPECT_EQ(f.edit->CharLeft(2), 1 + int32_t((w + ws) * factor));
  EXPECT_GT(f.edit->CharLeft(2), 1 + w + ws);
  EXPECT_EQ(f.edit->CharLeft(5), 1 + w);  // "iii\n": ended by a line feed
  EXPECT_EQ(f.edit->CharLeft(10), 1 + w + ws);  // the last line
}

TEST_F(TextLayout, MarginsZoomCaretAndFormattedString) {
  f.edit->SetMarginLeft(10);
  f.edit->SetMarginTop(20);
  f.edit->SetWriteFormattedString(true);
  setText(u"ii ii\ni");
  f.layout(100, 50);
  EXPECT_EQ(f.edit->CharLeft(0), 11);
  EXPECT_EQ(f.edit->CharLineTop(0), 11);
  EXPECT_EQ(f.edit->FormattedString(), u"ii ii\ni\n");
  EXPECT_EQ(f.edit->CaretX(), 11);
  EXPECT_EQ(f.edit->CaretHeight(), 10);
  f.key(VK_END, false, true);
  f.layout(100, 50);
  EXPECT_EQ(f.edit->CaretX(), 11 + w);
  EXPECT_EQ(f.edit->CaretY(), 21);

  // Zoom scales positions; the layout is the unscaled one.
  f.edit->SetZoom(2.0);
  f.layout(100, 50);
  EXPECT_EQ(f.edit->CharLineTop(6), 42);
  EXPECT_EQ(f.edit->CharLeft(1), 2 * (11 + w));

  // Nothing happens for a box below 2 pixels.
  f.edit->SetZoom(1.0);
  f.layout(1, 50);
  EXPECT_EQ(f.edit->FormattedString(), u"ii ii\ni\n");
}

TEST(VectTextControl, PaintToDrawsTheTextInsideTheBox) {
  TextControlOnForm f;
  f.edit->SetGlobalFixedHeight(0);
  f.edit->DefaultFont()->SetHeight(-20);
  f.edit->Brush()->SetColor(clWhite);
  f.edit->BorderPen()->SetColor(clNone);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(200, 60);
  auto render = [&f, &bmp](const std::u16string& Text, TVXAlignment Align) {
    f.edit->SetDefaultAlign(Align);
    f.setText(Text);
    bmp.Canvas()->Brush()->SetColor(clGray);
    bmp.Canvas()->FillRect(TRect{0, 0, 200, 60});
    TVXCanvas canvas(bmp.Canvas(), false, false);
    f.edit->PaintTo(&canvas, 0, 0, 200, 60, false);
  };
  struct Ink {
    int32_t first = 200, last = -1, dark = 0;
  };
  auto ink = [&bmp]() {
    Ink k;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 200; ++x)
        if ((ColorToRGB(bmp.Canvas()->Pixels(x, y)) & 0xFF) < 100) {
          k.first = std::min(k.first, x);
          k.last = std::max(k.last, x);
          ++k.dark;
        }
    return k;
  };
  render(u"MM", vxjLeft);
  const Ink left = ink();
  ASSERT_GT(left.dark, 0);
  EXPECT_GE(left.first, 1);
  EXPECT_LT(left.last, 100);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->Pixels(100, 30)), clWhite);  // the box's fill
  EXPECT_GT(f.edit->IdealHeight(), 10);
  render(u"MM", vxjRight);
  const Ink right = ink();
  EXPECT_GT(right.first, 100);
  EXPECT_LE(right.last, 198);

  // Layout only: the same places, no ink.
  const int32_t secondLeft = f.edit->CharLeft(1);
  f.edit->SetDrawTextMode(vxdNoDraw);
  render(u"MM", vxjRight);
  EXPECT_EQ(ink().dark, 0);
  EXPECT_EQ(f.edit->CharLeft(1), secondLeft);
  // The drawing layer's text lands in the same area.
  f.edit->SetDrawTextMode(vxdGDIPlusDrawText);
  f.setText(u"MM");
  {
    TVXCanvas layer(bmp.Canvas(), true, true);
    f.edit->PaintTo(&layer, 0, 0, 200, 60, false);
  }
  const Ink drawn = ink();
  EXPECT_GT(drawn.dark, 0);
  EXPECT_GT(drawn.first, 100);
  f.edit->SetDrawTextMode(vxdWindowsTextOut);

  // A selection is drawn inverted on a solid background: the white cells
  // turn black around white letters.
  f.edit->SetDefaultAlign(vxjLeft);
  f.setText(u"MM");
  f.key(VK_END, true, true);
  TVXCanvas canvas(bmp.Canvas(), false, false);
  f.edit->PaintTo(&canvas, 0, 0, 200, 60, false);
  EXPECT_GT(ink().dark, 2 * left.dark);

  // Two fill colours make a gradient from top to bottom.
  f.edit->Brush()->SetColor(clRed);
  f.edit->SetFillColor2(clBlue);
  render(u"", vxjLeft);
  const TColor top = ColorToRGB(bmp.Canvas()->Pixels(100, 1)), bottom = ColorToRGB(bmp.Canvas()->Pixels(100, 57));
  EXPECT_GT(top & 0xFF, 240);
  EXPECT_LT(top >> 16, 16);
  EXPECT_LT(bottom & 0xFF, 16);
  EXPECT_GT(bottom >> 16, 240);
}

TEST(VectTextControl, ShownEditorGrowsToItsTextAndCarriesTheCaret) {
  TextControlOnForm f;
  f.edit->SetAutoSize(true);
  f.edit->SetBounds(0, 0, 60, 30);
  f.setText(u"i i i i i i i i i i i i i i i i i i i i");
  f.form->Show();
  QApplication::setActiveWindow(static_cast<QWidget*>(detail::controlWidget(f.form.get())));
  testing::processPending();
  f.edit->SetFocus();
  testing::processPending();
  f.edit->Repaint();
  testing::processPending();
  EXPECT_GT(f.edit->Height(), 30);
  EXPECT_GT(f.edit->IdealHeight(), 30);
  // The caret stands where the layout put it while the editor has the keyboard.
  ASSERT_TRUE(f.edit->Focused());
  {
    f.key(VK_END, false, true);
    testing::processPending();
    TPoint p;
    ASSERT_TRUE(GetCaretPos(p));
    EXPECT_EQ(p.X, f.edit->CaretX());
    EXPECT_EQ(p.Y, f.edit->CaretY());
    EXPECT_EQ(CaretHeight(), f.edit->CaretHeight());
    // Showing the caret does not keep the editor painting.
    const int32_t paints = f.edit->paints;
    testing::processPending();
    EXPECT_EQ(f.edit->paints, paints);
    // Taller lines, a taller caret.
    f.edit->SetGlobalFixedHeight(25);
    f.edit->Update();
    testing::processPending();
    EXPECT_EQ(f.edit->CaretHeight(), 25);
    EXPECT_EQ(CaretHeight(), 25);
    f.edit->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(GetCaretPos(p));
  }
}

TEST(VectTextControl, AClearBrushShowsWhatLiesUnderTheEditor) {
  TextControlOnForm f;
  auto under = testing::plainPicture(400, 300, TRGB{0, 255, 0});
  // Blue under the editor's client point (50, 25).
  for (int32_t y = 35; y < 40; ++y)
    for (int32_t x = 70; x < 75; ++x) static_cast<TRGB*>(under->GetScanLine(y))[x] = TRGB{255, 0, 0};
  f.edit->SetUnderBuffer(under.get());
  f.edit->Brush()->SetStyle(bsClear);
  f.edit->BorderPen()->SetColor(clNone);
  f.edit->SetBounds(20, 10, 100, 50);
  f.setText(u"");
  f.form->Show();
  f.edit->Repaint();
  testing::processPending();
  HDC dc = GetDC(f.edit->Handle());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 50, 25), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 40, 25), RGB(0, 255, 0));
  ReleaseDC(f.edit->Handle(), dc);
}

TEST(VectTextControl, ViewerExchangesTheTypingFormatWithTheEditor) {
  testing::VectOnForm v;
  // Not editing: the defaults.
  std::unique_ptr<TVXMemoEditCharInfo> idle = v.vect->MemoEditingGetCharInfo();
  EXPECT_EQ(idle->Align, vxjLeft);

  const int32_t memo = v.vect->AddNewObject(vxkMEMO, TRect{0, 0, 80, 40}, clBlack);
  v.vect->SetObjTextEditMode(memo);
  TVXTextControl* e = v.vect->MemoEdit();
  e->SetTextWideString(u"ab\ncd");
  e->Init();
  TVXMemoEditCharInfo info;
  info.Font()->SetName("Mono");
  info.Font()->SetHeight(-30);
  info.Align = vxjRight;
  v.vect->MemoEditingSetCharInfo(&info);
  EXPECT_EQ(e->InsertingCharInfo()->name, "Mono");
  EXPECT_EQ(e->InsertingCharInfo()->align, vxjRight);
  EXPECT_EQ((*e->TextFormat())[size_t((*e->TextFormatRef())[0])].align, vxjRight);  // the caret's paragraph
  EXPECT_EQ((*e->TextFormat())[size_t((*e->TextFormatRef())[3])].align, vxjLeft);

  std::unique_ptr<TVXMemoEditCharInfo> got = v.vect->MemoEditingGetCharInfo();
  EXPECT_EQ(got->Font()->Name(), "Mono");
  EXPECT_EQ(got->Font()->Height(), -30);
  EXPECT_EQ(got->Align, vxjRight);
}

}  // namespace
}  // namespace varnexa
