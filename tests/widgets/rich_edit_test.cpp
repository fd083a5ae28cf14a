// The rich-edit control: every attribute through rich text and back, plain
// text in its encodings, what the RTF reader makes of other writers' forms
// and of hostile input, editing, undo, search, the clipboard and links, and
// an independent reader's view of what we write.

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTextEdit>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/rich_edit.h"
#include "platform/gui/rtf_document_p.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"
#include "widget_test_support.h"

namespace varnexa::testing {
namespace {

// Drives the rich-edit control through its public calls and compares what it reports with fixed
// expectations. Tests create controls with make and move bytes in and out through load and save;
// charState and paraState flatten the format at the selection into strings, so that two controls
// can be compared in one step. Because formats belong to the selection, a test selects a range
// before it sets or reads one. Several tests are tables of cases, with a trace or message naming
// the row that failed. Character positions count a paragraph break as one, although Text spells it
// as CR LF.
struct RichEditFixture : ::testing::Test {
  void SetUp() override { Application()->Initialize(); }

  std::unique_ptr<TRichEdit> make() { return std::make_unique<TRichEdit>(nullptr); }

  // A failed save is recorded but does not stop the test, since gtest's fatal assertions cannot be
  // used in a function that returns a value; the caller then gets whatever reached the stream.
  static std::string save(TCustomRichEdit& Edit, TRichStreamFormat Format = sfRichText, uint32_t CodePage = CP_ACP) {
    TStringStream stream("");
    EXPECT_TRUE(Edit.SaveToStream(&stream, Format, CodePage));
    return stream.DataString();
  }
  // Hands the result back instead of asserting it, because some tests expect the load to be
  // refused.
  static bool load(TCustomRichEdit& Edit, const std::string& Bytes, TRichStreamFormat Format = sfRichText,
                   uint32_t CodePage = CP_ACP) {
    TStringStream stream(Bytes);
    return Edit.LoadFromStream(&stream, Format, CodePage);
  }
};

// A readable picture of the character format of the selection, every
// attribute the control keeps.
std::string charState(TCustomRichEdit& Edit) {
  TCharFormat2 f;
  Edit.GetCharFormat(SCF_SELECTION, f);
  char text[256];
  // CFE_LINK is masked out, so link marking does not affect a comparison. A colour counts as 0
  // while its automatic flag is set, because the stored value then has no effect and could differ
  // between two controls that look alike.
  std::snprintf(text, sizeof text, "face=%s h=%d eff=%08x off=%d col=%06x back=%06x cs=%d pf=%d ul=%02x",
                rtf::faceName(f).c_str(), f.yHeight, f.dwEffects & ~CFE_LINK, f.yOffset,
                (f.dwEffects & CFE_AUTOCOLOR) ? 0 : f.crTextColor, (f.dwEffects & CFE_AUTOBACKCOLOR) ? 0 : f.crBackColor,
                f.bCharSet, f.bPitchAndFamily & 3, f.bUnderlineType);
  return text;
}

std::string paraState(TCustomRichEdit& Edit) {
  TParaFormat2 f;
  Edit.GetParaFormat(f);
  std::string tabs;
  // Entries are printed as stored, with position, alignment and leader packed into one number, so
  // a change in any of the three shows.
  for (int i = 0; i < f.cTabCount; ++i) tabs += " " + std::to_string(f.rgxTabs[i]);
  char text[512];
  // The start number is printed just for numbering kinds above 1. That leaves out plain paragraphs
  // and bullets, where it means nothing and could differ without a visible change.
  std::snprintf(text, sizeof text,
                "al=%d start=%d off=%d right=%d sb=%d sa=%d rule=%d ls=%d num=%d nstyle=%x nstart=%d style=%d eff=%x "
                "tabs=%d%s",
                f.wAlignment, f.dxStartIndent, f.dxOffset, f.dxRightIndent, f.dySpaceBefore, f.dySpaceAfter,
                f.bLineSpacingRule, f.dyLineSpacing, f.wNumbering, f.wNumberingStyle,
                f.wNumbering > 1 ? f.wNumberingStart : 0, f.sStyle, f.wEffects, f.cTabCount, tabs.c_str());
  return text;
}

using RichEdit = RichEditFixture;

// Each row changes one attribute of the middle of a paragraph, saves the control and loads the
// result into a second one. The whole format is compared rather than the one attribute, so a row
// also fails when writing or reading it disturbs a neighbouring attribute.
TEST_F(RichEdit, EveryAttributeSurvivesRichTextIntoAFreshControl) {
  struct Case {
    const char* name;
    std::function<void(TCustomRichEdit&)> set;
    // What the first control reads after setting (must show the change).
    std::function<bool(TCustomRichEdit&)> took;
  };
  // Turns a function that fills a format record into a setter for the table, for attributes set
  // through the record itself. The function is captured by value because the setter outlives this
  // call.
  const auto recordWrite = [](auto fill) {
    return [fill](TCustomRichEdit& e) {
      TCharFormat2 f;
      fill(f);
      e.SetCharFormat(SCF_SELECTION, f);
    };
  };
  const Case cases[] = {
      {"face", [](auto& e) { e.SelAttributes()->SetName("DejaVu Serif"); },
       [](auto& e) { return e.SelAttributes()->Name() == "DejaVu Serif"; }},
      {"size", [](auto& e) { e.SelAttributes()->SetSize(17); }, [](auto& e) { return e.SelAttributes()->Size() == 17; }},
      {"styles", [](auto& e) { e.SelAttributes()->SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}); },
       [](auto& e) { return e.SelAttributes()->Style() == TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}; }},
      {"colour", [](auto& e) { e.SelAttributes()->SetColor(TColor(RGB(10, 200, 30))); },
       [](auto& e) { return e.SelAttributes()->Color() == TColor(RGB(10, 200, 30)); }},
      {"background", [](auto& e) { e.SelAttributes()->SetBackColor(TColor(RGB(250, 240, 5))); },
       [](auto& e) { return e.SelAttributes()->BackColor() == TColor(RGB(250, 240, 5)); }},
      {"charset and pitch",
       [](auto& e) {
         e.SelAttributes()->SetCharset(204);
         e.SelAttributes()->SetPitch(fpFixed);
       },
       [](auto& e) { return e.SelAttributes()->Charset() == 204 && e.SelAttributes()->Pitch() == fpFixed; }},
      {"protected", [](auto& e) { e.SelAttributes()->SetProtected(true); },
       [](auto& e) { return e.SelAttributes()->Protected(); }},
      {"raised", [](auto& e) { e.SelAttributes()->SetOffset(3); }, [](auto& e) { return e.SelAttributes()->Offset() == 3; }},
      {"lowered", [](auto& e) { e.SelAttributes()->SetOffset(-4); },
       [](auto& e) { return e.SelAttributes()->Offset() == -4; }},
      {"wave underline in red", recordWrite([](TCharFormat2& f) {
         f.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE;
         f.dwEffects = CFE_UNDERLINE;
         // One byte carries two things: the line style in the lower four bits and the colour
         // number 5 in the upper four. The check compares the whole byte, so losing either half
         // fails.
         f.bUnderlineType = CFU_UNDERLINEWAVE | (5 << 4);
       }),
       [](auto& e) {
         TCharFormat2 f;
         e.GetCharFormat(SCF_SELECTION, f);
         return f.bUnderlineType == (CFU_UNDERLINEWAVE | (5 << 4));
       }},
      {"subscript", recordWrite([](TCharFormat2& f) {
         f.dwMask = CFM_SUBSCRIPT;
         f.dwEffects = CFE_SUBSCRIPT;
       }),
       [](auto& e) {
         TCharFormat2 f;
         e.GetCharFormat(SCF_SELECTION, f);
         return (f.dwEffects & CFE_SUBSCRIPT) != 0;
       }},
      {"superscript and hidden", recordWrite([](TCharFormat2& f) {
         f.dwMask = CFM_SUPERSCRIPT | CFM_HIDDEN;
         f.dwEffects = CFE_SUPERSCRIPT | CFE_HIDDEN;
       }),
       [](auto& e) {
         TCharFormat2 f;
         e.GetCharFormat(SCF_SELECTION, f);
         // Compared with both bits rather than with zero, since a test for non-zero would pass
         // with one of the two missing.
         return (f.dwEffects & (CFE_SUPERSCRIPT | CFE_HIDDEN)) == (CFE_SUPERSCRIPT | CFE_HIDDEN);
       }},
      {"justified", [](auto& e) { e.Paragraph()->SetAlignmentEx(paJustify); },
       [](auto& e) { return e.Paragraph()->AlignmentEx() == paJustify; }},
      {"right and centred",
       [](auto& e) { e.Paragraph()->SetAlignment(taCenter); }, [](auto& e) { return e.Paragraph()->Alignment() == taCenter; }},
      {"indents",
       [](auto& e) {
         e.Paragraph()->SetFirstIndent(20);
         e.Paragraph()->SetLeftIndent(15);
         e.Paragraph()->SetRightIndent(30);
       },
       [](auto& e) {
         return e.Paragraph()->FirstIndent() == 20 && e.Paragraph()->LeftIndent() == 15 &&
                e.Paragraph()->RightIndent() == 30;
       }},
      {"hanging indent",
       [](auto& e) {
         e.Paragraph()->SetFirstIndent(0);
         e.Paragraph()->SetLeftIndent(36);
       },
       [](auto& e) { return e.Paragraph()->LeftIndent() == 36; }},
      {"spacing",
       [](auto& e) {
         e.Paragraph()->SetSpaceBefore(6);
         e.Paragraph()->SetSpaceAfter(12);
       },
       [](auto& e) { return e.Paragraph()->SpaceBefore() == 6 && e.Paragraph()->SpaceAfter() == 12; }},
      {"exact line spacing", [](auto& e) { e.Paragraph()->SetLineSpacing(LSR_EXACTLY, 18); },
       [](auto& e) { return e.Paragraph()->LineSpacingRule() == LSR_EXACTLY && e.Paragraph()->LineSpacing() == 18; }},
      {"at least line spacing", [](auto& e) { e.Paragraph()->SetLineSpacing(LSR_ATLEAST, 14); },
       [](auto& e) { return e.Paragraph()->LineSpacingRule() == LSR_ATLEAST; }},
      {"one and a half lines", [](auto& e) { e.Paragraph()->SetLineSpacing(LSR_ONEANDHALF, 0); },
       [](auto& e) { return e.Paragraph()->LineSpacingRule() == LSR_ONEANDHALF; }},
      {"two and a half lines", [](auto& e) { e.Paragraph()->SetLineSpacing(LSR_MULTIPLE, 50); },
       [](auto& e) { return e.Paragraph()->LineSpacingRule() == LSR_MULTIPLE && e.Paragraph()->LineSpacing() == 50; }},
      {"bullets", [](auto& e) { e.Paragraph()->SetNumbering(nsBullet); },
       [](auto& e) { return e.Paragraph()->Numbering() == nsBullet; }},
      {"numbers with a period from 3",
       [](auto& e) {
         TParaFormat2 f;
         // The mask names the fields the control is to take from the record. The check after
         // setting looks at the kind of numbering alone; the period and the start number 3 are
         // covered by paraState, which prints both.
         f.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTYLE | PFM_NUMBERINGSTART;
         f.wNumbering = PFN_ARABIC;
         f.wNumberingStyle = PFNS_PERIOD;
         f.wNumberingStart = 3;
         e.SetParaFormat(f);
       },
       [](auto& e) { return e.Paragraph()->Numbering() == nsArabicNumbers; }},
      {"upper-case roman in parentheses",
       [](auto& e) {
         TParaFormat2 f;
         f.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTYLE;
         f.wNumbering = PFN_UCROMAN;
         f.wNumberingStyle = PFNS_PARENS;
         e.SetParaFormat(f);
       },
       [](auto& e) { return e.Paragraph()->Numbering() == nsUpperCaseRoman; }},
      {"lower-case letters", [](auto& e) { e.Paragraph()->SetNumbering(nsLowerCaseLetter); },
       [](auto& e) { return e.Paragraph()->Numbering() == nsLowerCaseLetter; }},
      {"tab stops of every kind",
       [](auto& e) {
         TParaFormat2 f;
         f.dwMask = PFM_TABSTOPS;
         f.cTabCount = 5;
         // Arguments are position in twips, alignment and leader. Tab answers in points and counts
         // from 0, so the entry at 1440 twips is read back as Tab(1) == 1440 / 20 = 72.
         f.rgxTabs[0] = makeTabEntry(720, 0, 0);
         f.rgxTabs[1] = makeTabEntry(1440, 1, 1);
         f.rgxTabs[2] = makeTabEntry(2160, 2, 2);
         f.rgxTabs[3] = makeTabEntry(2880, 3, 5);
         f.rgxTabs[4] = makeTabEntry(3600, 4, 0);
         e.SetParaFormat(f);
       },
       [](auto& e) { return e.Paragraph()->TabCount() == 5 && e.Paragraph()->Tab(1) == 72; }},
      {"heading level and right to left",
       [](auto& e) {
         TParaFormat2 f;
         f.dwMask = PFM_STYLE | PFM_RTLPARA;
         f.sStyle = -3;
         f.wEffects = PFE_RTLPARA;
         e.SetParaFormat(f);
       },
       [](auto& e) {
         TParaFormat2 f;
         e.GetParaFormat(f);
         return f.sStyle == -3 && (f.wEffects & PFE_RTLPARA);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = make();
    // "Plain start, " takes 13 characters and "styled middle" another 13, hence the selection 13
    // to 26. The first paragraph ends at 37 and its break counts as one, so the second starts at
    // 38 and the range 40 to 45 used below lies inside it.
    first->SetText("Plain start, styled middle, plain end\r\nSecond paragraph\r\nThird");
    first->SetSelection(13, 26, false);
    const std::string before = charState(*first) + " | " + paraState(*first);
    c.set(*first);
    // Stops here if the setter had no effect, because the round trip would then compare two
    // unchanged controls and pass.
    ASSERT_TRUE(c.took(*first)) << charState(*first) << " | " << paraState(*first);
    const std::string set = charState(*first) + " | " + paraState(*first);
    // Guards the helpers too: an attribute that neither charState nor paraState prints would leave
    // the strings equal, and its loss in the file would go unnoticed.
    EXPECT_NE(before, set);
    const std::string rtf = save(*first);
    auto second = make();
    ASSERT_TRUE(load(*second, rtf)) << rtf;
    EXPECT_EQ(second->Text(), first->Text());
    second->SetSelection(13, 26, false);
    EXPECT_EQ(charState(*second) + " | " + paraState(*second), set) << rtf;
    // The text around keeps its own format.
    first->SetSelection(40, 45, false);
    second->SetSelection(40, 45, false);
    EXPECT_EQ(charState(*second), charState(*first));
  }
}

// Rows load bytes, compare the text as UTF-8 and save with the same format and code page, which
// has to give back the identical bytes. No byte order mark may therefore be added on saving.
TEST_F(RichEdit, PlainTextInItsEncodings) {
  struct Case {
    const char* name;
    TRichStreamFormat format;
    uint32_t codePage;
    std::string bytes;
    std::string text;
  };
  // In the ANSI row the byte E9 becomes é and 80 becomes the euro sign, as in Windows-1252. The
  // UTF-16 row gives its length, 10 bytes for five units, because a plain literal would end at the
  // first zero byte.
  const Case cases[] = {
      {"ANSI", sfPlainText, CP_ACP, "caf\xE9 \x80 5\r\nzwei", "caf\xC3\xA9 \xE2\x82\xAC 5\r\nzwei"},
      {"Cyrillic code page", sfPlainText, 1251, "\xCF\xF0\xE8\xE2\xE5\xF2",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"UTF-8", sfPlainText, CP_UTF8, "\xE2\x9C\x93 ok\r\nnext", "\xE2\x9C\x93 ok\r\nnext"},
      {"UTF-16", sfUnicodeText, CP_ACP, std::string("h\0i\0\r\0\n\0\xAC\x20", 10), "hi\r\n\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edit = make();
    ASSERT_TRUE(load(*edit, c.bytes, c.format, c.codePage));
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_EQ(save(*edit, c.format, c.codePage), c.bytes);
  }
  // Marks are skipped on loading.
  auto edit = make();
  ASSERT_TRUE(load(*edit, "\xEF\xBB\xBFmarked", sfPlainText, CP_UTF8));
  EXPECT_EQ(edit->Text(), "marked");
  // Six bytes: the little-endian mark FF FE, then two units. The length is needed here as well
  // because of the embedded zeros.
  ASSERT_TRUE(load(*edit, std::string("\xFF\xFEo\0k\0", 6), sfUnicodeText));
  EXPECT_EQ(edit->Text(), "ok");
  // An unknown code page refuses the load and leaves the text of the load before it in place.
  EXPECT_FALSE(load(*edit, "x", sfPlainText, 12345));
  EXPECT_EQ(edit->Text(), "ok");
  // The lines save rich text unless PlainText, and load either.
  edit->SetText("one\r\ntwo");
  TStringStream rich("");
  edit->Lines()->SaveToStream(&rich);
  // rfind limited to position 0 is a "starts with" test; it does not search the rest of the
  // stream.
  EXPECT_EQ(rich.DataString().rfind("{\\rtf1", 0), 0u);
  edit->SetPlainText(true);
  TStringStream plain("");
  edit->Lines()->SaveToStream(&plain);
  EXPECT_EQ(plain.DataString(), "one\r\ntwo");
  edit->SetPlainText(false);
  // Saving left the position at the end, so without rewinding the load would find nothing to read.
  rich.SetPosition(0);
  edit->Lines()->LoadFromStream(&rich);
  EXPECT_EQ(edit->Lines()->Count(), 2);
  // The inner group is not closed. Through Lines a refused load raises EStreamError, where the
  // control's own LoadFromStream returns false; either way the old text stays.
  TStringStream broken("{\\rtf1 {");
  EXPECT_THROW(edit->Lines()->LoadFromStream(&broken), EStreamError);
  EXPECT_EQ(edit->Text(), "one\r\ntwo");
}

// Rows hold RTF as other programs write it, the plain text it must yield and, where formatting
// matters, a check on the loaded control.
TEST_F(RichEdit, ReadsOtherWritersForms) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
    // May be empty: a row with nullptr tests the text alone, and the loop asks before calling.
    std::function<void(TCustomRichEdit&)> check;
  };
  const Case cases[] = {
      {"unicode with fallbacks skipped",
       R"({\rtf1\ansi\uc2 a\u8364\'80\'80b\uc1\u-4064?c})", "a\xE2\x82\xAC" "b\xEF\x80\xA0" "c", nullptr},
      {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80", nullptr},
      {"bytes in the font's code page",
       R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}{\f1\fcharset204 Arial Cyr;}}\f1 \'cf\'f0\f0 \'e9})",
       "\xD0\x9F\xD1\x80\xC3\xA9", nullptr},
      {"double-byte code page", R"({\rtf1{\fonttbl{\f0\fcharset128 MS;}}\f0 \'82\'a0})", "\xE3\x81\x82", nullptr},
      {"unknown destinations skipped",
       R"({\rtf1{\*\generator x;}{\*\unknownthing {nested} text}{\info{\title T}}visible{\*\bkmkstart b}})",
       "visible", nullptr},
      {"breaks and specials", R"({\rtf1 a\tab b\line c\par d\emdash\~e\-f\_g})",
       "a\tb\x0B" "c\r\nd\xE2\x80\x94\xC2\xA0" "ef\xE2\x80\x91g", nullptr},
      {"old numbering", R"({\rtf1{\*\pn\pnlvlbody\pndec\pnstart4{\pntxta .}}{\pntext 4.\tab}item\par})", "item",
       [](TCustomRichEdit& e) {
         // The \pn group supplies the numbering: \pndec the kind, \pntxta the period, \pnstart4
         // the first number. The \pntext group repeats the label for readers that do not know \pn,
         // and must not end up in the text.
         TParaFormat2 f;
         e.GetParaFormat(f);
         EXPECT_EQ(f.wNumbering, PFN_ARABIC);
         EXPECT_EQ(f.wNumberingStyle, PFNS_PERIOD);
         EXPECT_EQ(f.wNumberingStart, 4);
       }},
      {"old bullets", R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}{\*\pn\pnlvlblt\pnf1{\pntxtb\'b7}}x\par})", "x",
       [](TCustomRichEdit& e) { EXPECT_EQ(e.Paragraph()->Numbering(), nsBullet); }},
      {"list text fallback", R"({\rtf1\pard\ls1{\listtext b)\tab}one\par\pard\ls2{\listtext \'b7\tab}two\par})",
       "one\r\ntwo", [](TCustomRichEdit& e) {
         // No list table defines \ls1 or \ls2 here, so the numbering has to come from the label in
         // \listtext: "b)" means lower-case letters with a closing parenthesis, and \'b7 means a
         // bullet.
         TParaFormat2 f;
         e.SetSelection(0, 0, false);
         e.GetParaFormat(f);
         EXPECT_EQ(f.wNumbering, PFN_LCLETTER);
         EXPECT_EQ(f.wNumberingStyle, PFNS_PAREN);
         // "one" and its break fill 0 to 3, so position 5 is inside the second paragraph.
         e.SetSelection(5, 5, false);
         EXPECT_EQ(e.Paragraph()->Numbering(), nsBullet);
       }},
      {"list table",
       R"({\rtf1{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}{\levelnumbers\'01;}}{\listlevel\levelnfc4\levelstartat2{\leveltext\'03(\'01);}}{\listname ;}\listid77}}{\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}})"
       R"(\pard\ls1 one\par\pard\ls1\ilvl1 two\par\pard\ls9 three\par})",
       "one\r\ntwo\r\nthree", [](TCustomRichEdit& e) {
         // \ls1 leads through the override table to list 77, and \ilvl picks the level, 0 when
         // absent. In \leveltext the first byte is the length and the byte 00 or 01 stands for
         // that level's number; what surrounds it gives the style, a period for the first level
         // and parentheses for the second.
         TParaFormat2 f;
         e.SetSelection(0, 0, false);
         e.GetParaFormat(f);
         EXPECT_EQ(f.wNumbering, PFN_ARABIC);
         EXPECT_EQ(f.wNumberingStyle, PFNS_PERIOD);
         e.SetSelection(5, 5, false);
         e.GetParaFormat(f);
         EXPECT_EQ(f.wNumbering, PFN_LCLETTER);
         EXPECT_EQ(f.wNumberingStyle, PFNS_PARENS);
         EXPECT_EQ(f.wNumberingStart, 2);
         // \ls9 has no override entry, so the third paragraph, which starts at 8, loads without
         // numbering rather than failing the document.
         e.SetSelection(9, 9, false);
         EXPECT_EQ(e.Paragraph()->Numbering(), nsNone);
       }},
      {"hyperlink field",
       R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/a b" \\o "tip"}}{\fldrslt{\ul here}}} now})",
       "see here now", [](TCustomRichEdit& e) {
         // The target keeps the blank inside the quotes and stops before the \o switch and its
         // tip. The doubled backslash in the raw string is RTF's escape for a single one.
         EXPECT_EQ(e.LinkTargetAt(5), "https://example.org/a b");
         EXPECT_EQ(e.LinkTargetAt(1), "");
         TCharFormat2 f;
         e.SetSelection(4, 8, false);
         e.GetCharFormat(SCF_SELECTION, f);
         EXPECT_TRUE(f.dwEffects & CFE_LINK);
       }},
      {"tabs, leaders and spacing", R"({\rtf1\pard\tqr\tldot\tx2880\tb4320\sl-300\slmult0\sb120 x\par})", "x",
       [](TCustomRichEdit& e) {
         TParaFormat2 f;
         e.GetParaFormat(f);
         ASSERT_EQ(f.cTabCount, 2);
         // \tqr and \tldot apply to the next tab stop alone: the stop at 2880 gets alignment 2 and
         // leader 1, while the bar tab at 4320 has kind 4 and no leader.
         EXPECT_EQ(f.rgxTabs[0], makeTabEntry(2880, 2, 1));
         EXPECT_EQ(f.rgxTabs[1], makeTabEntry(4320, 4, 0));
         // A negative \sl means exact spacing, so -300 is stored as the rule LSR_EXACTLY with the
         // positive value 300.
         EXPECT_EQ(f.bLineSpacingRule, LSR_EXACTLY);
         EXPECT_EQ(f.dyLineSpacing, 300);
         EXPECT_EQ(f.dySpaceBefore, 120);
       }},
      {"no final paragraph mark", R"({\rtf1 one\par two})", "one\r\ntwo", nullptr},
      {"empty last paragraph kept", R"({\rtf1 one\par\par})", "one\r\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edit = make();
    ASSERT_TRUE(load(*edit, c.rtf));
    // The last two rows fix how \par is counted: it ends a paragraph, and a final one opens no new
    // paragraph. So "one\par two" needs no closing mark, and "one\par\par" gives one break, not
    // two.
    EXPECT_EQ(edit->Text(), c.text);
    if (c.check) c.check(*edit);
  }
}

// Loads a PNG, a JPEG and a metafile, then reads the saved text back into the document model to
// look at the picture data itself. Both remaining pictures have to come out as PNG, whatever they
// went in as.
TEST_F(RichEdit, PicturesAreReadAndWrittenAsPng) {
  // The sides differ, so a swapped width and height would show when the size is compared below.
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(QColor(200, 10, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  QByteArray jpeg;
  QBuffer jbuffer(&jpeg);
  jbuffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&jbuffer, "JPEG"));
  // RTF carries picture bytes as hexadecimal digits unless \bin is used.
  const std::string hex = png.toHex().toStdString();
  auto edit = make();
  ASSERT_TRUE(load(*edit, "{\\rtf1 a{\\pict\\pngblip\\picwgoal300\\pichgoal200 " + hex + "}b{\\pict\\jpegblip " +
                              jpeg.toHex().toStdString() + "}{\\pict\\wmetafile8 0102}c}"));
  // Each picture takes up one character position: a, picture, b, picture, c.
  EXPECT_EQ(edit->GetTextLen(), 5);  // the metafile is not shown
  const std::string rtf = save(*edit);
  // The wanted display size is separate from the 7 by 5 pixels and has to survive on its own.
  EXPECT_NE(rtf.find("\\pngblip\\picwgoal300\\pichgoal200"), std::string::npos);
  EXPECT_EQ(rtf.find("\\jpegblip"), std::string::npos);
  rtf::Document model;
  ASSERT_TRUE(rtf::readRtf(rtf, model));
  ASSERT_EQ(model.Paragraphs.size(), 1u);
  int pictures = 0;
  for (const rtf::Run& r : model.Paragraphs[0].Runs)
    if (r.Picture) {
      ++pictures;
      QImage back;
      // Naming the format makes this fail for data of another kind, so the former JPEG must really
      // have been converted, not just relabelled.
      ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(r.Picture->Data.data()), int(r.Picture->Data.size()),
                                    "PNG"));
      EXPECT_EQ(back.size(), QSize(7, 5));
    }
  EXPECT_EQ(pictures, 2);
  // The range holds a, the first picture and b, hence text, several characters and an object
  // together. The range 1 to 2 holds the picture alone and reports just the object.
  edit->SetSelection(0, 3, false);
  EXPECT_EQ(edit->SelectionType(), SEL_TEXT | SEL_MULTICHAR | SEL_OBJECT);
  edit->SetSelection(1, 2, false);
  EXPECT_EQ(edit->SelectionType(), SEL_OBJECT);
  // Inserting one, and refusing what is no picture.
  EXPECT_TRUE(edit->InsertPicture(std::string(png.constData(), size_t(png.size()))));
  EXPECT_FALSE(edit->InsertPicture("not a picture"));
  // Starts with the correct eight-byte PNG signature followed by seven bytes of rubbish: the
  // signature is not enough, the picture has to decode.
  EXPECT_FALSE(edit->InsertPicture(std::string("\x89PNG\r\n\x1a\n broken", 15)));
}

// Malformed or extreme input must either load with the bad parts ignored or limited, or be refused
// as a whole with the old text untouched. Structure decides it in the rows here: unclosed groups,
// cut-off escapes and impossible \bin lengths are refused, odd values and surplus closing braces
// are not.
TEST_F(RichEdit, HostileRichTextFailsCleanly) {
  struct Case {
    const char* name;
    std::string rtf;
    bool loads;
  };
  // The braces balance, so nothing but the depth can make this row fail.
  std::string deep = "{\\rtf1 ";
  deep += std::string(100000, '{') + "x" + std::string(100000, '}') + "}";
  std::string longWord = "{\\rtf1 \\" + std::string(100000, 'a') + " x}";
  const Case cases[] = {
      {"no header", "plain words", false},
      {"unbalanced", "{\\rtf1 {abc}", false},
      {"closed too often", "{\\rtf1 abc}}}", true},
      {"nested 100000 deep", deep, false},
      {"huge font size", "{\\rtf1\\fs999999999999 big}", true},
      {"huge negative numbers", "{\\rtf1\\li-99999999999999\\fi99999999999\\u-99999999999 x}", true},
      {"\\bin past the end", "{\\rtf1{\\pict\\pngblip\\bin999999 abc}}", false},
      {"negative \\bin", "{\\rtf1\\bin-5 abc}", false},
      {"ends in a control word", "{\\rtf1 \\", false},
      {"ends in an escape", "{\\rtf1 \\'4", false},
      {"bad hex", "{\\rtf1 \\'zz{\\pict\\pngblip zzzz}}", true},
      {"long control word", longWord, true},
      {"colour and font indexes out of range", "{\\rtf1\\cf99\\f77\\highlight-3\\ulc1000 x}", true},
      {"a picture that is no picture", "{\\rtf1{\\pict\\pngblip 89504e470d0a1a0a0000}x}", true},
      {"tab stops past the record", "{\\rtf1" + [] {
         // Builds 100 tab stops, more than the fixed array of the paragraph record holds; the
         // surplus has to be dropped without failing the load.
         std::string t;
         for (int i = 0; i < 100; ++i) t += "\\tx" + std::to_string(i * 100);
         return t;
       }() + " x}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto edit = make();
    edit->SetText("kept");
    EXPECT_EQ(load(*edit, c.rtf), c.loads);
    if (!c.loads) {
      // A reader that filled the control while still parsing would have replaced this text before
      // it met the error.
      EXPECT_EQ(edit->Text(), "kept");
    }
  }
  auto edit = make();
  ASSERT_TRUE(load(*edit, "{\\rtf1\\fs999999999999 big}"));
  edit->SelectAll();
  // A font size too large for its field is limited, not wrapped round: 1638 points are 32760
  // twips, which still fits in a signed 16-bit number.
  EXPECT_EQ(edit->SelAttributes()->Size(), 1638);
  // The lambda is called on the spot and adds stops at 100 to 9900. The first repeats the one at
  // 100, which still leaves 99 different positions, so the count must stop at the limit.
  ASSERT_TRUE(load(*edit, "{\\rtf1\\pard\\tx100" + std::string(200, ' ') + [] {
    std::string t;
    for (int i = 1; i < 100; ++i) t += "\\tx" + std::to_string(i * 100);
    return t;
  }() + " x}"));
  EXPECT_EQ(edit->Paragraph()->TabCount(), MAX_TAB_STOPS);
}

// A document cut off at any point must be recognised as incomplete and not loaded as a shorter
// one. The text has bold, colour, bullets and a character outside ASCII, so that cuts fall inside
// tables, control words and escapes as well.
TEST_F(RichEdit, EveryTruncationOfADocumentFails) {
  auto edit = make();
  edit->SetText("Head\r\nitem one\r\nitem two \xE2\x82\xAC\r\nlink");
  edit->SetSelection(0, 4, false);
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  edit->SelAttributes()->SetColor(TColor(RGB(1, 2, 3)));
  // Runs from inside the second paragraph into the third; numbering belongs to whole paragraphs,
  // so both items become bullets.
  edit->SetSelection(6, 20, false);
  edit->Paragraph()->SetNumbering(nsBullet);
  ASSERT_TRUE(load(*edit, save(*edit) + ""));
  const std::string rtf = save(*edit);
  // The document is complete at its last closing brace. Anything written after that is not needed,
  // so a prefix which reaches this length is allowed to load.
  const size_t complete = rtf.rfind('}') + 1;
  EXPECT_TRUE(everyTruncationFails(
      rtf,
      [&](const std::string& prefix) {
        // A fresh model for each prefix, so that nothing read from one carries over to the next.
        rtf::Document model;
        return rtf::readRtf(prefix, model);
      },
      complete));
}

TEST_F(RichEdit, EditingUndoAndNotifications) {
  auto edit = make();
  int changes = 0, selections = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->OnSelectionChange = [&](TObject*) { ++selections; };
  edit->SetText("alpha beta");
  // Asks for at least one call, not an exact number, so the test does not depend on how often a
  // single change is reported.
  EXPECT_GT(changes, 0);
  EXPECT_EQ(edit->GetTextLen(), 10);
  edit->SetSelection(6, 10, false);
  EXPECT_GT(selections, 0);
  EXPECT_EQ(edit->SelText(), "beta");
  // Text set by the program does not count as a modification; replacing the selection, further
  // down, does.
  EXPECT_FALSE(edit->Modified());
  // Drops whatever the setup recorded, so the Undo below can take back nothing but the
  // replacement.
  edit->ClearUndo();
  edit->SetSelText("gamma\r\ndelta");
  EXPECT_TRUE(edit->Modified());
  EXPECT_EQ(edit->Text(), "alpha gamma\r\ndelta");
  // The caret lands after the new text: 6 for "alpha ", 5 for "gamma", 1 for the break and 5 for
  // "delta" make 17.
  EXPECT_EQ(edit->SelStart(), 17);
  EXPECT_EQ(edit->SelLength(), 0);
  // Here the break is a single CR, matching the way positions count; Text writes the same break as
  // CR LF.
  EXPECT_EQ(edit->GetTextRange(6, 13), "gamma\rd");
  EXPECT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(1), "delta");
  ASSERT_TRUE(edit->CanUndo());
  edit->Undo();
  EXPECT_EQ(edit->Text(), "alpha beta");
  EXPECT_TRUE(edit->CanRedo());
  edit->Redo();
  EXPECT_EQ(edit->Text(), "alpha gamma\r\ndelta");
  // A replacement kept selected, and one that is not undoable.
  edit->SetSelection(0, 5, false);
  edit->ReplaceSelection("omega", true, true);
  EXPECT_EQ(edit->SelText(), "omega");
  edit->ClearUndo();
  edit->ReplaceSelection("x", false, false);
  EXPECT_FALSE(edit->CanUndo());
  // The window shows the same document and selection.
  auto form = std::make_unique<TForm>(nullptr);
  // Owned by the form, which deletes it; the raw pointer must not be deleted here.
  auto* shown = new TRichEdit(form.get());
  shown->SetParent(form.get());
  shown->SetText("shown text");
  shown->SetSelection(1, 3, false);
  auto* widget = widgetOf(shown);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(shown->SelText(), "ho");
  // Text and selection must outlast the window, so they have to be readable after its handle is
  // gone.
  shown->DestroyHandle();
  EXPECT_EQ(shown->SelText(), "ho");
  EXPECT_EQ(shown->Text(), "shown text");
}

TEST_F(RichEdit, FindTextOptions) {
  auto edit = make();
  edit->SetText("Cat scatter cat CAT category");
  struct Case {
    const char* what;
    // A length of -1 searches to the end of the text.
    int32_t start, length;
    TSearchTypes options;
    int32_t found;
  };
  // Ignoring case, "cat" occurs at 0, 5 (inside "scatter"), 12, 16 and 20 (inside "category").
  // Going backwards gives the last match, 20; limited to the first 20 characters, with whole words
  // and matching case, CAT at 16 drops out and 12 remains. The range 1 to 4 holds no full match.
  const Case cases[] = {
      {"first, any case", 0, -1, {}, 0},
      {"after the first", 1, -1, {}, 5},
      {"match case", 0, -1, {stMatchCase}, 5},
      {"whole word", 1, -1, {stWholeWord}, 12},
      {"whole word, match case", 0, -1, {stWholeWord, stMatchCase}, 12},
      {"backwards", 0, -1, {stBackward}, 20},
      {"backwards, whole word, match case", 0, 20, {stBackward, stWholeWord, stMatchCase}, 12},
      {"not inside the range", 1, 3, {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(edit->FindText("cat", c.start, c.length, c.options), c.found) << c.what;
}

// Controls take turns with one clipboard, so the order matters: "two" is pasted twice before
// "first" and its break replace it, and the later pastes depend on that second copy.
TEST_F(RichEdit, ClipboardCarriesRichText) {
  auto source = make();
  source->SetText("one two three");
  source->SetSelection(4, 7, false);
  source->SelAttributes()->SetStyle(TFontStyles{fsItalic});
  source->CopyToClipboard();
  auto target = make();
  target->SetText("[]");
  target->SetSelection(1, 1, false);
  ASSERT_TRUE(target->CanPaste());
  target->PasteFromClipboard();
  EXPECT_EQ(target->Text(), "[two]");
  target->SetSelection(1, 4, false);
  EXPECT_TRUE(target->SelAttributes()->Style().Contains(fsItalic));
  // A piece from inside a paragraph keeps the paragraph it goes into; one
  // that takes in a paragraph break brings it along.
  auto centred = make();
  centred->SetText("<>");
  centred->Paragraph()->SetAlignment(taCenter);
  centred->SetSelection(1, 1, false);
  centred->PasteFromClipboard();
  EXPECT_EQ(centred->Text(), "<two>");
  EXPECT_EQ(centred->Paragraph()->Alignment(), taCenter);
  auto lines = make();
  lines->SetText("first\r\nsecond");
  // "first" ends at 5; reaching 6 includes the paragraph break.
  lines->SetSelection(0, 6, false);
  lines->CopyToClipboard();
  centred->SetSelection(1, 1, false);
  centred->PasteFromClipboard();
  EXPECT_EQ(centred->Text(), "<first\r\ntwo>");
  target->SetPlainText(true);
  target->SetSelection(0, 0, false);
  // Goes in at position 0 and brings its break along, so the bracketed text moves down to a line
  // of its own.
  target->PasteAsPlainText();
  EXPECT_EQ(target->Text(), "first\r\n[two]");
  // Pasting stops at the length limit.
  auto limited = make();
  limited->SetText("ab");
  // Two characters are there already, so two of the pasted six fit: "f" and "i" go in between a
  // and b.
  limited->SetMaxLength(4);
  limited->SetSelection(1, 1, false);
  limited->PasteFromClipboard();
  EXPECT_EQ(limited->Text(), "afib");
  // The selection of "two" from the start of the test is still in place, and cutting it leaves the
  // blanks on both sides.
  source->CutToClipboard();
  EXPECT_EQ(source->Text(), "one  three");
}

// With detection on, addresses are found in text set or inserted by the program, and the marking
// is worked out again when an edit changes them.
TEST_F(RichEdit, AutomaticLinksFollowTheText) {
  auto edit = make();
  edit->SetAutoURLDetect(true);
  edit->SetText("visit www.example.org today");
  EXPECT_EQ(edit->LinkTargetAt(8), "www.example.org");
  EXPECT_EQ(edit->LinkTargetAt(2), "");
  // Replaces "www" by "xyz"; what is left no longer looks like an address, so position 8 must lose
  // its link.
  edit->SetSelection(6, 9, false);
  edit->SetSelText("xyz");
  EXPECT_EQ(edit->LinkTargetAt(8), "");
  // The marking takes no undo step of its own.
  edit->ClearUndo();
  edit->SetSelection(0, 0, false);
  edit->SetSelText("see https://a.b ");
  edit->Undo();
  EXPECT_EQ(edit->Text(), "visit xyz.example.org today");
}

TEST_F(RichEdit, DefaultAttributesAndWordScope) {
  auto edit = make();
  edit->DefAttributes()->SetName("DejaVu Sans");
  edit->DefAttributes()->SetSize(15);
  EXPECT_EQ(edit->DefAttributes()->Size(), 15);
  EXPECT_EQ(edit->DefAttributes()->Name(), "DejaVu Sans");
  edit->SetText("one two");
  // A caret without a selection, inside "two". WordAttributes must widen it to the whole word,
  // which the selection 4 to 7 then confirms.
  edit->SetSelection(5, 5, false);
  edit->WordAttributes()->SetStyle(TFontStyles{fsBold});
  edit->SetSelection(4, 7, false);
  EXPECT_TRUE(edit->SelAttributes()->Style().Contains(fsBold));
  EXPECT_EQ(edit->SelAttributes()->Size(), 15);
  edit->SetSelection(0, 7, false);
  // Bold covers just one of the two words, so it is not consistent over the selection; the size 15
  // is the same throughout.
  EXPECT_FALSE(edit->SelAttributes()->ConsistentAttributes().Contains(caBold));
  EXPECT_TRUE(edit->SelAttributes()->ConsistentAttributes().Contains(caSize));
  // At the caret the attributes are those of what is typed next.
  edit->SetSelection(3, 3, false);
  edit->SelAttributes()->SetSize(21);
  EXPECT_EQ(edit->SelAttributes()->Size(), 21);
  edit->SetSelText("x");
  edit->SetSelection(3, 4, false);
  EXPECT_EQ(edit->SelText(), "x");
  EXPECT_EQ(edit->SelAttributes()->Size(), 21);
  // The size set at the caret belongs to what was inserted there and must not spread to the text
  // before it.
  edit->SetSelection(0, 1, false);
  EXPECT_EQ(edit->SelAttributes()->Size(), 15);
  TFont font;
  // The inserted x has moved "two" from 4 to 5.
  edit->SetSelection(5, 8, false);
  font.Assign(edit->SelAttributes());
  EXPECT_TRUE(font.Style().Contains(fsBold));
  EXPECT_EQ(font.Size(), 15);
}

TEST_F(RichEdit, LinksReportTheMouseInTheWindow) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, 400, 200);
  auto* edit = new TRichEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(0, 0, 380, 150);
  // The visible text is "go there now", so the link covers 3 to 8, the range reported at the end.
  ASSERT_TRUE(edit->SetRichText(R"({\rtf1 go {\field{\*\fldinst{HYPERLINK "https://x.y"}}{\fldrslt there}} now})"));
  struct Seen {
    TRichLinkAction action;
    TMouseButton button;
    int32_t start, end;
  };
  std::vector<Seen> seen;
  edit->OnLink = [&](TObject*, TRichLinkAction Action, TMouseButton Button, int32_t Start, int32_t End) {
    seen.push_back({Action, Button, Start, End});
  };
  form->Show();
  auto* text = static_cast<QTextEdit*>(widgetOf(edit));
  // Positions depend on the layout in the shown window, so the test waits for it before asking for
  // coordinates.
  ASSERT_TRUE(processEventsUntil([&] { return text->isVisible(); }));
  const TPoint p = edit->GetCharPos(5);
  const QPoint at(p.X + 2, p.Y + 4);
  // Confirms that the point, moved a little into the character, really hits position 5 of the
  // link; otherwise the events below would miss it and the failure would be misleading.
  EXPECT_EQ(edit->CharFromPos(at.x(), at.y()), 5);
  const auto send = [&](QEvent::Type type, const QPoint& where, Qt::MouseButton button, Qt::MouseButtons held) {
    // Sent to the viewport, because a QTextEdit receives its mouse events there and not on its
    // outer frame.
    QMouseEvent event(type, QPointF(where), text->viewport()->mapToGlobal(QPointF(where)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(text->viewport(), &event);
  };
  send(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  send(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  // Off the link nothing is reported.
  const TPoint off = edit->GetCharPos(1);
  send(QEvent::MouseMove, QPoint(off.X + 1, off.Y + 4), Qt::NoButton, Qt::NoButton);
  // Just the press and the release over the link; the move over "go" must not add a third.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].action, rlaButtonDown);
  EXPECT_EQ(seen[1].action, rlaButtonUp);
  EXPECT_EQ(seen[1].button, mbRight);
  EXPECT_EQ(seen[1].start, 3);
  EXPECT_EQ(seen[1].end, 8);
}

TEST_F(RichEdit, FormatRangeMeasuresAndDraws) {
  auto edit = make();
  edit->SetText("line one");
  // Without a device and with drawing off this is a measurement. Sizes are in twips, 1440 to the
  // inch, so the width is four inches, and the needed height comes back in Bottom.
  const TRect one = edit->FormatRange(nullptr, TRect{0, 0, 1440 * 4, 0}, false);
  edit->SetText("line one\r\nline two\r\nline three");
  const TRect three = edit->FormatRange(nullptr, TRect{0, 0, 1440 * 4, 0}, false);
  EXPECT_GT(one.Bottom, 0);
  // Three lines have to be clearly taller than two; exactly three times is not demanded, since
  // rounding may shift the height a little.
  EXPECT_GT(three.Bottom, 2 * one.Bottom);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(200, 100);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  // Painted white first, so that dark pixels can come from the text alone.
  bitmap.Canvas()->FillRect(TRect{0, 0, 200, 100});
  edit->FormatRange(bitmap.Canvas()->Handle(), TRect{0, 0, 1440 * 2, 1440}, true);
  // Counts pixels whose red part is below half. The limit of 20 shows that something was drawn,
  // without depending on the exact shapes of a font.
  int dark = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if ((ColorToRGB(bitmap.Canvas()->Pixels(x, y)) & 0xFF) < 128) ++dark;
  EXPECT_GT(dark, 20);
}

TEST_F(RichEdit, AnIndependentReaderSeesOurText) {
  std::string version;
  // Without the program there is nothing to compare with, so the test is skipped and not failed.
  if (!runProgram({"unrtf", "--version"}, &version)) GTEST_SKIP() << "unrtf is not installed";
  auto edit = make();
  // Braces and the backslash are RTF's own syntax and come through just when the writer escapes
  // them.
  edit->SetText("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\r\nsecond {braced} \\ line\r\nthird");
  // Positions count characters, not bytes: the first word is 5 characters but 7 bytes in UTF-8.
  // The second paragraph starts at 15, so 20 to 22 below falls in it.
  edit->SetSelection(0, 5, false);
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  edit->SetSelection(20, 22, false);
  edit->Paragraph()->SetNumbering(nsBullet);
  TempFolder folder;
  const std::string path = folder.write("doc.rtf", save(*edit));
  std::string text;
  ASSERT_TRUE(runProgram({"unrtf", "--text", path}, &text, ErrorOutput::Shown));
  // The reader may show the characters outside ASCII in UTF-8 or in the
  // fallback code page.
  for (const std::string expected : {"Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", "second {braced} \\ line", "third"})
    EXPECT_TRUE(text.find(expected) != std::string::npos || text.find(Utf8ToAnsi(expected)) != std::string::npos)
        << expected << " in\n" << text;
}

}  // namespace
}  // namespace varnexa::testing
