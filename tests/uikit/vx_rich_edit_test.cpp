// The pack's rich-text editor: every character and paragraph attribute set,
// written to rich text, read into another editor and read back; the
// attribute rules (no window, underline colour, numbering indent, tabs,
// right-to-left); insertion, selection, zoom, files and prompts, the word
// processor's absence, and rendering (ink of bold text, a run's colour, an
// alpha channel from the text's shape).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/rtl_math.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "uikit/vxxRichEdit.h"

namespace varnexa {
namespace {

using testing::TempFolder;

// A windowed editor with no owner, so the returned pointer alone frees it. HandleNeeded comes
// before any formatting by the tests, since character attributes need a window. In the default
// text "Hello" is 0 to 5 and "world" is 6 to 11.
std::unique_ptr<TVXRichEdit> vreMake(const std::string& Text = "Hello world\r\nSecond line") {
  auto edit = std::make_unique<TVXRichEdit>(nullptr);
  edit->SetBounds(0, 0, 300, 200);
  edit->HandleNeeded();
  edit->SetText(Text);
  return edit;
}

// One attribute with its writer and its reader. The check runs twice, on the editor that was
// written to and on the one that loaded its rich text, so it must depend on nothing but the
// current selection.
struct VreAttributeCase {
  const char* name;
  std::function<void(TVXRichEdit&)> set;
  std::function<void(TVXRichEdit&)> check;
};

// Each attribute set on "Hello" (the first paragraph for paragraph
// attributes), then the document goes through rich text into a second
// editor, where the same selection reads it back.
TEST(VXRichEditAttributes, EverySurvivesRichText) {
  // The Height case expects a height that went through whole points: 32 at 96 to the inch is 24
  // points, and 24 points are 32 again. A height that does not divide evenly would come back
  // rounded, which is why the expected value is computed with MulDiv.
  const std::vector<VreAttributeCase> cases = {
      {"Bold", [](auto& e) { e.SelAttributes()->SetBold(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Bold()); }},
      {"Italic", [](auto& e) { e.SelAttributes()->SetItalic(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Italic()); }},
      {"Underline", [](auto& e) { e.SelAttributes()->SetUnderline(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Underline()); }},
      {"StrikeOut", [](auto& e) { e.SelAttributes()->SetStrikeOut(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->StrikeOut()); }},
      {"BackColor", [](auto& e) { e.SelAttributes()->SetBackColor(TColor(0x00FFFF)); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->BackColor(), TColor(0x00FFFF)); }},
      {"Charset", [](auto& e) { e.SelAttributes()->SetCharset(TFontCharset(238)); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Charset(), TFontCharset(238)); }},
      {"Color", [](auto& e) { e.SelAttributes()->SetColor(TColor(0x0000C0)); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Color(), TColor(0x0000C0)); }},
      {"Disabled", [](auto& e) { e.SelAttributes()->SetDisabled(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Disabled()); }},
      {"Hidden", [](auto& e) { e.SelAttributes()->SetHidden(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Hidden()); }},
      {"Link", [](auto& e) { e.SelAttributes()->SetLink(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Link()); }},
      {"Protected", [](auto& e) { e.SelAttributes()->SetProtected(true); },
       [](auto& e) { EXPECT_TRUE(e.SelAttributes()->Protected()); }},
      {"Height", [](auto& e) { e.SelAttributes()->SetHeight(32); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Height(), MulDiv(MulDiv(32, 72, 96), 96, 72)); }},
      {"Name", [](auto& e) { e.SelAttributes()->SetName("DejaVu Serif"); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Name(), "DejaVu Serif"); }},
      {"Offset", [](auto& e) { e.SelAttributes()->SetOffset(-3); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Offset(), -3); }},
      {"Pitch", [](auto& e) { e.SelAttributes()->SetPitch(fpFixed); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Pitch(), fpFixed); }},
      {"Size", [](auto& e) { e.SelAttributes()->SetSize(11); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Size(), 11); }},
      {"Style", [](auto& e) { e.SelAttributes()->SetStyle(TFontStyles{fsItalic, fsStrikeOut}); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->Style(), (TFontStyles{fsItalic, fsStrikeOut})); }},
      {"SubscriptStyle", [](auto& e) { e.SelAttributes()->SetSubscriptStyle(sbSuperscript); },
       [](auto& e) { EXPECT_EQ(e.SelAttributes()->SubscriptStyle(), sbSuperscript); }},
      {"UnderlineType and colour",
       [](auto& e) {
         // The underline has to come first. A colour set while there is no underline is not kept,
         // as UnderlineColourFollowsTheUnderline shows.
         e.SelAttributes()->SetUnderlineType(utWave);
         e.SelAttributes()->SetUnderlineColor(ucRed);
       },
       [](auto& e) {
         EXPECT_EQ(e.SelAttributes()->UnderlineType(), utWave);
         EXPECT_EQ(e.SelAttributes()->UnderlineColor(), ucRed);
       }},
      {"Alignment", [](auto& e) { e.Paragraph()->SetAlignment(paJustify); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->Alignment(), paJustify); }},
      {"FirstIndent", [](auto& e) { e.Paragraph()->SetFirstIndent(18); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->FirstIndent(), 18); }},
      {"LeftIndent", [](auto& e) { e.Paragraph()->SetLeftIndent(12); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->LeftIndent(), 12); }},
      {"RightIndent", [](auto& e) { e.Paragraph()->SetRightIndent(9); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->RightIndent(), 9); }},
      {"HeadingStyle", [](auto& e) { e.Paragraph()->SetHeadingStyle(2); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->HeadingStyle(), 2); }},
      {"LineSpacing and rule",
       [](auto& e) {
         e.Paragraph()->SetLineSpacingRule(lsSpecified);
         e.Paragraph()->SetLineSpacing(20);
       },
       [](auto& e) {
         EXPECT_EQ(e.Paragraph()->LineSpacingRule(), lsSpecified);
         EXPECT_EQ(e.Paragraph()->LineSpacing(), 20);
       }},
      {"Numbering, style, start and tab",
       [](auto& e) {
         // All four are read only after the last write, so each setter must also leave the values
         // of the earlier ones standing.
         e.Paragraph()->SetNumbering(nbUpperCaseRoman);
         e.Paragraph()->SetNumberingStyle(nsEnclosed);
         e.Paragraph()->SetNumberingStart(3);
         e.Paragraph()->SetNumberingTab(14);
       },
       [](auto& e) {
         EXPECT_EQ(e.Paragraph()->Numbering(), nbUpperCaseRoman);
         EXPECT_EQ(e.Paragraph()->NumberingStyle(), nsEnclosed);
         EXPECT_EQ(e.Paragraph()->NumberingStart(), 3);
         EXPECT_EQ(e.Paragraph()->NumberingTab(), 14);
       }},
      {"SpaceBefore and SpaceAfter",
       [](auto& e) {
         e.Paragraph()->SetSpaceBefore(6);
         e.Paragraph()->SetSpaceAfter(4);
       },
       [](auto& e) {
         EXPECT_EQ(e.Paragraph()->SpaceBefore(), 6);
         EXPECT_EQ(e.Paragraph()->SpaceAfter(), 4);
       }},
      {"Tabs with alignment and leader",
       [](auto& e) {
         // Alignment and leader are set on a tab that already has its position, and the check then
         // expects 144 still there. The second tab is used so that a write to the wrong entry
         // would show at the first.
         e.Paragraph()->SetTab(0, 36);
         e.Paragraph()->SetTab(1, 144);
         e.Paragraph()->SetTabAlignment(1, tbRight);
         e.Paragraph()->SetTabLeader(1, tlDotted);
       },
       [](auto& e) {
         EXPECT_EQ(e.Paragraph()->TabCount(), 2);
         EXPECT_EQ(e.Paragraph()->GetTab(0), 36);
         EXPECT_EQ(e.Paragraph()->GetTab(1), 144);
         EXPECT_EQ(e.Paragraph()->GetTabAlignment(1), tbRight);
         EXPECT_EQ(e.Paragraph()->GetTabLeader(1), tlDotted);
       }},
      {"TableStyle ptTableRow", [](auto& e) { e.Paragraph()->SetTableStyle(ptTableRow); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->TableStyle(), ptTableRow); }},
      {"TableStyle ptTableCellEnd", [](auto& e) { e.Paragraph()->SetTableStyle(ptTableCellEnd); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->TableStyle(), ptTableCellEnd); }},
      {"TableStyle ptTableCell", [](auto& e) { e.Paragraph()->SetTableStyle(ptTableCell); },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->TableStyle(), ptTableCell); }},
      {"TableStyle ptNone after a cell",
       [](auto& e) {
         // The cell mark is set first so that ptNone has something to remove; on a fresh paragraph
         // a setter that did nothing could pass.
         e.Paragraph()->SetTableStyle(ptTableCell);
         e.Paragraph()->SetTableStyle(ptNone);
       },
       [](auto& e) { EXPECT_EQ(e.Paragraph()->TableStyle(), ptNone); }},
  };
  for (const VreAttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pair of editors for each case keeps the attributes of one from reaching the next.
    auto source = vreMake();
    source->SetSelection(0, 5, false);
    c.set(*source);
    // Checking before the round trip separates a setter that fails from an attribute that is lost
    // in the rich text.
    c.check(*source);
    const std::string rtf = source->RTFText();
    auto loaded = vreMake("");
    loaded->SetRTFText(rtf);
    // No attribute may add or drop characters, and that includes the hidden run and the paragraphs
    // marked as table cells.
    EXPECT_EQ(loaded->Text(), "Hello world\r\nSecond line");
    loaded->SetSelection(0, 5, false);
    c.check(*loaded);
  }
}

// A two-row table of cells (the first cell of two paragraphs) keeps every
// paragraph's mark through rich text.
TEST(VXRichEditAttributes, TableMarksSurviveRichText) {
  // ptTableCell marks a paragraph whose cell goes on in the next one. So a1 and a2 share the first
  // cell, b is the second, and c ends the third and the row; d and e make the second row.
  const std::vector<TVXParaTableStyle> marks = {ptTableCell, ptTableCellEnd, ptTableCellEnd, ptTableRow,
                                                ptTableCellEnd, ptTableRow, ptNone};
  auto source = vreMake("a1\r\na2\r\nb\r\nc\r\nd\r\ne\r\nafter");
  for (size_t i = 0; i < marks.size(); ++i) {
    // An empty selection at the start of line i is enough, since paragraph attributes apply to the
    // paragraph that holds it. The texts are short enough not to wrap, so line and paragraph
    // numbers agree.
    source->SetSelection(source->GetLineIndex(int32_t(i)), source->GetLineIndex(int32_t(i)), false);
    source->Paragraph()->SetTableStyle(marks[i]);
  }
  const std::string rtf = source->RTFText();
  // The last cell of a row must be closed directly before the row's end, and \trowd opens the
  // definition of a row.
  EXPECT_NE(rtf.find("\\cell\\row"), std::string::npos);
  EXPECT_NE(rtf.find("\\trowd"), std::string::npos);
  auto loaded = vreMake("");
  loaded->SetRTFText(rtf);
  // An ASSERT, because the loop below finds its paragraphs by line number and would compare the
  // wrong ones if the text differed.
  ASSERT_EQ(loaded->Text(), "a1\r\na2\r\nb\r\nc\r\nd\r\ne\r\nafter");
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(i);
    loaded->SetSelection(loaded->GetLineIndex(int32_t(i)), loaded->GetLineIndex(int32_t(i)), false);
    EXPECT_EQ(loaded->Paragraph()->TableStyle(), marks[i]);
  }
}

TEST(VXRichEditAttributes, WithoutWindowReadsZeroAndDropsCharacterWrites) {
  TVXRichEdit edit(nullptr);
  edit.SetText("abc");
  edit.SetSelection(0, 3, false);
  // This write has nowhere to go and is not remembered: Bold still reads false further down, after
  // the window has been made.
  edit.SelAttributes()->SetBold(true);
  EXPECT_FALSE(edit.HandleAllocated());
  EXPECT_FALSE(edit.SelAttributes()->Bold());
  EXPECT_EQ(edit.SelAttributes()->Color(), TColor(0));
  EXPECT_EQ(edit.SelAttributes()->Size(), 0);
  EXPECT_TRUE(edit.SelAttributes()->ConsistentAttributes().Empty());
  EXPECT_EQ(edit.Paragraph()->LeftIndent(), 0);
  EXPECT_FALSE(edit.CanUndo());
  EXPECT_EQ(edit.Zoom(), 100);
  // Dropped like the bold above: once the window exists the zoom reads 100, not 200.
  edit.SetZoom(200);
  // A paragraph write makes the window.
  edit.Paragraph()->SetSpaceAfter(5);
  EXPECT_TRUE(edit.HandleAllocated());
  EXPECT_EQ(edit.Paragraph()->SpaceAfter(), 5);
  EXPECT_FALSE(edit.SelAttributes()->Bold());
  EXPECT_EQ(edit.Zoom(), 100);
  edit.SetZoom(150);
  EXPECT_EQ(edit.Zoom(), 150);
  // Zero is taken as a return to normal size, so the zoom reads 100 and not 0.
  edit.SetZoom(0);
  EXPECT_EQ(edit.Zoom(), 100);
}

TEST(VXRichEditAttributes, UnderlineColourFollowsTheUnderline) {
  auto edit = vreMake();
  edit->SetSelection(0, 5, false);
  // With no underline the colour is not stored and no underline appears. The wave underline set
  // next therefore starts out black.
  edit->SelAttributes()->SetUnderlineColor(ucRed);
  EXPECT_EQ(edit->SelAttributes()->UnderlineType(), utNone);
  EXPECT_FALSE(edit->SelAttributes()->Underline());
  edit->SelAttributes()->SetUnderlineType(utWave);
  EXPECT_EQ(edit->SelAttributes()->UnderlineColor(), ucBlack);
  edit->SelAttributes()->SetUnderlineColor(ucRed);
  // Changing from one kind of underline to another keeps the colour, here red, in contrast to the
  // step from none to wave above.
  edit->SelAttributes()->SetUnderlineType(utSolid);
  EXPECT_EQ(edit->SelAttributes()->UnderlineType(), utSolid);
  EXPECT_EQ(edit->SelAttributes()->UnderlineColor(), ucRed);
  edit->SelAttributes()->SetUnderlineType(utNone);
  EXPECT_FALSE(edit->SelAttributes()->Underline());
}

TEST(VXRichEditAttributes, BoldTouchesNothingElseAndConsistencyShowsMixes) {
  auto edit = vreMake();
  // Only three of the five characters get size 20, so the selection from 0 to 5 has mixed sizes
  // but one common boldness. ConsistentAttributes then lacks caSize and still contains caBold.
  edit->SetSelection(0, 3, false);
  edit->SelAttributes()->SetSize(20);
  edit->SetSelection(0, 5, false);
  EXPECT_FALSE(edit->SelAttributes()->ConsistentAttributes().Contains(caSize));
  EXPECT_TRUE(edit->SelAttributes()->ConsistentAttributes().Contains(caBold));
  // Bold is written over the mixed selection. The two reads that follow show that it did not level
  // the sizes: the first three characters still have 20 and the other two do not.
  edit->SelAttributes()->SetBold(true);
  EXPECT_TRUE(edit->SelAttributes()->Bold());
  edit->SetSelection(0, 3, false);
  EXPECT_EQ(edit->SelAttributes()->Size(), 20);
  edit->SetSelection(3, 5, false);
  EXPECT_NE(edit->SelAttributes()->Size(), 20);
  EXPECT_TRUE(edit->DefAttributes()->ConsistentAttributes().Empty());
}

TEST(VXRichEditAttributes, NumberingIndentHeadingTabsAndRightToLeft) {
  auto edit = vreMake();
  edit->SetSelection(0, 0, false);
  // The bullet takes the left indent from 4 to 10. Turning the numbering off sets it to 0 and does
  // not bring the 4 back, so an indent meant to stay has to be set again afterwards.
  edit->Paragraph()->SetLeftIndent(4);
  edit->Paragraph()->SetNumbering(nbBullet);
  EXPECT_EQ(edit->Paragraph()->LeftIndent(), 10);
  edit->Paragraph()->SetNumbering(nbNone);
  EXPECT_EQ(edit->Paragraph()->LeftIndent(), 0);

  TParaFormat2 f;
  // The mask names the style as the only field to apply. A style number that is no heading level,
  // here -20, reads as heading 0.
  f.dwMask = PFM_STYLE;
  f.sStyle = -20;
  edit->SetParaFormat(f);
  EXPECT_EQ(edit->Paragraph()->HeadingStyle(), 0);

  edit->Paragraph()->SetTab(0, 10);
  edit->Paragraph()->SetTab(1, 20);
  // Writing entry 5 raises the count to 6, so the skipped entries 2 to 4 are counted as well.
  edit->Paragraph()->SetTab(5, 72);
  EXPECT_EQ(edit->Paragraph()->TabCount(), 6);
  TParaFormat2 read;
  edit->GetParaFormat(read);
  // SetTab takes points while the format holds twips, twenty to the point: 72 * 20 = 1440.
  EXPECT_EQ(tabPosition(read.rgxTabs[5]), 1440);
  // Entries from 31 up are absent.
  edit->Paragraph()->SetTab(31, 50);
  edit->Paragraph()->SetTabAlignment(40, tbCenter);
  EXPECT_EQ(edit->Paragraph()->TabCount(), 6);
  EXPECT_EQ(edit->Paragraph()->GetTabAlignment(31), tbOrdinary);
  EXPECT_EQ(edit->Paragraph()->GetTabLeader(200), tlNone);
  EXPECT_EQ(edit->Paragraph()->GetTab(200), 0);

  edit->SetBiDiMode(bdRightToLeft);
  // In right-to-left mode the sides are mirrored: left alignment asked of the property is stored
  // in the window's format as PFA_RIGHT.
  edit->Paragraph()->SetAlignment(paLeftJustify);
  edit->GetParaFormat(read);
  EXPECT_EQ(read.wAlignment, PFA_RIGHT);
}

TEST(VXRichEditAttributes, AssignmentsBetweenFontsAndAttributes) {
  auto edit = vreMake();
  edit->SetSelection(0, 5, false);
  TFont font;
  font.SetName("DejaVu Sans Mono");
  font.SetSize(17);
  font.SetStyle(TFontStyles{fsBold, fsUnderline});
  font.SetColor(TColor(0x00A000));
  // The values differ from a plain run in name, size, style and colour, so each of the four reads
  // below proves a copy.
  edit->SelAttributes()->Assign(&font);
  EXPECT_EQ(edit->SelAttributes()->Name(), "DejaVu Sans Mono");
  EXPECT_EQ(edit->SelAttributes()->Size(), 17);
  EXPECT_EQ(edit->SelAttributes()->Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(edit->SelAttributes()->Color(), TColor(0x00A000));
  TFont back;
  edit->SelAttributes()->AssignTo(&back);
  EXPECT_EQ(back.Name(), "DejaVu Sans Mono");
  EXPECT_EQ(back.Size(), 17);
  // Another editor's selection, whole.
  auto other = vreMake();
  // The target is the word "world" in a second editor, so the attributes have to travel between
  // windows and not just between ranges.
  other->SetSelection(6, 11, false);
  other->SelAttributes()->Assign(edit->SelAttributes());
  EXPECT_EQ(other->SelAttributes()->Size(), 17);
  EXPECT_TRUE(other->SelAttributes()->Bold());
  // A paragraph object is no text attributes.
  EXPECT_THROW(edit->SelAttributes()->Assign(edit->Paragraph()), EConvertError);
  edit->SetSelection(0, 0, false);
  edit->Paragraph()->SetAlignment(paCenter);
  other->SetSelection(0, 0, false);
  other->Paragraph()->Assign(edit->Paragraph());
  EXPECT_EQ(other->Paragraph()->Alignment(), paCenter);
}

// The platform's own attribute objects: text attributes without the size,
// paragraph attributes with alignment, indents, bullets and tabs.
TEST(VXRichEditAttributes, AssignmentsWithThePlatformsAttributes) {
  auto edit = vreMake();
  TRichEdit platform(nullptr);
  platform.SetBounds(0, 0, 300, 200);
  platform.HandleNeeded();
  platform.SetText("Platform text");
  platform.SetSelection(0, 8, false);
  platform.SelAttributes()->SetName("DejaVu Serif");
  platform.SelAttributes()->SetStyle(TFontStyles{fsItalic, fsUnderline});
  platform.SelAttributes()->SetColor(TColor(0x0080FF));
  platform.SelAttributes()->SetCharset(TFontCharset(238));
  platform.SelAttributes()->SetPitch(fpFixed);
  // Size 30 here and size 9 on the target are far apart on purpose of the check below: the target
  // must still read 9 after the assignment, since the size is not carried over.
  platform.SelAttributes()->SetSize(30);

  edit->SetSelection(0, 5, false);
  edit->SelAttributes()->SetSize(9);
  edit->SelAttributes()->Assign(platform.SelAttributes());
  EXPECT_EQ(edit->SelAttributes()->Name(), "DejaVu Serif");
  EXPECT_EQ(edit->SelAttributes()->Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(edit->SelAttributes()->Color(), TColor(0x0080FF));
  EXPECT_EQ(edit->SelAttributes()->Charset(), TFontCharset(238));
  EXPECT_EQ(edit->SelAttributes()->Size(), 9);

  // Back into the platform's object (assigned from either side).
  edit->SelAttributes()->SetColor(TColor(0x008000));
  // Colour and bold are changed before the way back. Otherwise the platform object would receive
  // what it had supplied itself, and a copy that did nothing could pass.
  edit->SelAttributes()->SetBold(true);
  platform.SetSelection(9, 13, false);
  platform.SelAttributes()->SetSize(14);
  edit->SelAttributes()->AssignTo(platform.SelAttributes());
  EXPECT_EQ(platform.SelAttributes()->Name(), "DejaVu Serif");
  EXPECT_EQ(platform.SelAttributes()->Color(), TColor(0x008000));
  EXPECT_TRUE(platform.SelAttributes()->Style().Contains(fsBold));
  EXPECT_EQ(platform.SelAttributes()->Size(), 14);
  platform.SetSelection(0, 4, false);
  // The same transfer started from the platform's side. This range had the colour 0x0080FF until
  // now, so reading 0x008000 shows that the assignment reached it.
  platform.SelAttributes()->Assign(edit->SelAttributes());
  EXPECT_EQ(platform.SelAttributes()->Color(), TColor(0x008000));

  // Paragraphs.
  platform.SetSelection(0, 0, false);
  platform.Paragraph()->SetAlignment(taCenter);
  platform.Paragraph()->SetFirstIndent(6);
  platform.Paragraph()->SetLeftIndent(14);
  platform.Paragraph()->SetRightIndent(8);
  platform.Paragraph()->SetNumbering(nsBullet);
  platform.Paragraph()->SetTab(0, 30);
  platform.Paragraph()->SetTab(1, 90);
  edit->SetSelection(0, 0, false);
  edit->Paragraph()->Assign(platform.Paragraph());
  EXPECT_EQ(edit->Paragraph()->Alignment(), paCenter);
  EXPECT_EQ(edit->Paragraph()->FirstIndent(), platform.Paragraph()->FirstIndent());
  EXPECT_EQ(edit->Paragraph()->LeftIndent(), platform.Paragraph()->LeftIndent());
  EXPECT_EQ(edit->Paragraph()->RightIndent(), 8);
  EXPECT_EQ(edit->Paragraph()->Numbering(), nbBullet);
  EXPECT_EQ(edit->Paragraph()->GetTab(0), 30);
  EXPECT_EQ(edit->Paragraph()->GetTab(1), 90);
  // Every index written up to 30 raises the count.
  EXPECT_GE(edit->Paragraph()->TabCount(), 31);

  // Justified and Roman numbering have no counterpart among the platform's values, so these two
  // show what they are turned into, while the right indent of 3 must pass unchanged.
  edit->Paragraph()->SetAlignment(paJustify);
  edit->Paragraph()->SetNumbering(nbUpperCaseRoman);
  edit->Paragraph()->SetRightIndent(3);
  platform.SetSelection(0, 0, false);
  platform.Paragraph()->Assign(edit->Paragraph());
  // Justified text is left aligned there; any numbering is bullets.
  EXPECT_EQ(platform.Paragraph()->Alignment(), taLeftJustify);
  EXPECT_EQ(platform.Paragraph()->Numbering(), nsBullet);
  EXPECT_EQ(platform.Paragraph()->RightIndent(), 3);
  EXPECT_EQ(platform.Paragraph()->Tab(1), 90);
  EXPECT_THROW(edit->Paragraph()->AssignTo(edit->SelAttributes()), EConvertError);
}

// ---- the editor -----------------------------------------------------------------------------

TEST(VXRichEdit, InsertingAndReplacingKeepTheSelectionRules) {
  auto edit = vreMake("abcdef");
  edit->SetSelection(2, 4, false);
  TFont font;
  font.SetStyle(TFontStyles{fsBold});
  font.SetSize(15);
  // The index -1 inserts at the start of the selection without replacing it: "cd" was selected and
  // is still there after "XY". The selection keeps its numbers, 2 and length 2, and so covers the
  // new text now.
  edit->InsertFormattedText(-1, "XY", &font);
  EXPECT_EQ(edit->Text(), "abXYcdef");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 2);
  edit->SetSelection(2, 4, false);
  EXPECT_TRUE(edit->SelAttributes()->Bold());
  EXPECT_EQ(edit->SelAttributes()->Size(), 15);
  // The text goes to the end whatever the selection is. "!" becomes character 8, which the range 8
  // to 9 then reads back as italic.
  edit->AddFormattedText("!", TFontStyles{fsItalic}, "", clDefault, 0);
  EXPECT_EQ(edit->Text(), "abXYcdef!");
  edit->SetSelection(8, 9, false);
  EXPECT_TRUE(edit->SelAttributes()->Italic());
  // Empty text changes nothing.
  edit->InsertFormattedText(0, "", &font);
  EXPECT_EQ(edit->Text(), "abXYcdef!");

  edit->SetSelection(0, 0, false);
  // Text set through SelText leaves an empty selection behind it, so three characters inserted at
  // 0 put the caret at 3.
  edit->SetSelText("123");
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_TRUE(edit->CanUndo());
  // AddLine continues the last paragraph and puts the line break after its text, so "end" follows
  // "!" directly.
  edit->AddLine("end");
  EXPECT_EQ(edit->Text(), "123abXYcdef!end\r\n");
  // After AddLine the selection stays empty although a length of 2 is asked for. From position 1
  // the same call covers two characters, "23".
  edit->SetSelLength(2);
  EXPECT_EQ(edit->GetSelection().cpMax - edit->GetSelection().cpMin, 0);
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  EXPECT_EQ(edit->SelText(), "23");
  edit->Clear();
  EXPECT_FALSE(edit->Modified());
  EXPECT_EQ(edit->Text(), "");
}

TEST(VXRichEdit, WordAtCursorLinksAndFormattingRemoval) {
  // Two spaces follow "one", so "two" runs from 5 to 8 and "three" from 9 to 14. Position 6 lies
  // inside a word and position 0 at the start of one; both must find the whole word.
  auto edit = vreMake("one  two three");
  edit->SetSelection(6, 6, false);
  EXPECT_EQ(edit->WordAtCursor(), "two");
  edit->SetSelection(0, 0, false);
  EXPECT_EQ(edit->WordAtCursor(), "one");
  edit->SetSelection(9, 14, false);
  edit->SetSelectionAsLink();
  EXPECT_TRUE(edit->SelAttributes()->Link());
  edit->SelAttributes()->SetBold(true);
  edit->RemoveCurrentFormatting();
  EXPECT_FALSE(edit->SelAttributes()->Bold());
  EXPECT_EQ(edit->SelectionTypes(), (TVXSelectionTypes{slText, slMultiChar}));
  // Both questions have an answer without a window too: an empty word and an empty set.
  TVXRichEdit windowless(nullptr);
  EXPECT_EQ(windowless.WordAtCursor(), "");
  EXPECT_TRUE(windowless.SelectionTypes().Empty());
}

// The zoom scales the view of the whole document, text with a size of its
// own included, and the mouse meets the characters where they are shown.
TEST(VXRichEdit, ZoomScalesTheViewAndItsPositions) {
  auto edit = vreMake("Some sized text");
  // Wrapping is off because a line that wraps at 200 percent could move character 10 to the next
  // line, and its X would no longer be about twice the old one.
  edit->SetWordWrap(false);
  edit->SetSelection(0, 15, false);
  edit->SelAttributes()->SetSize(14);
  const TPoint at100 = edit->GetCharPos(10);
  edit->SetZoom(200);
  EXPECT_EQ(edit->Zoom(), 200);
  const TPoint at200 = edit->GetCharPos(10);
  // The tolerance of 15 percent leaves room for glyph widths that are rounded anew at the larger
  // size.
  EXPECT_NEAR(double(at200.X), at100.X * 2.0, at100.X * 0.15);
  // A point just inside the character's top left corner must lead back to index 10, so drawing and
  // hit testing have to use the same zoom.
  EXPECT_EQ(edit->CharFromPos(at200.X + 1, at200.Y + 2), 10);
  // The document keeps its sizes: what is rendered and measured is not
  // zoomed.
  EXPECT_EQ(edit->SelAttributes()->Size(), 14);
  // Measured at 200 percent and compared with the width at 100 below. Equal widths mean that the
  // measurement ignores the zoom.
  const int32_t width = edit->TextWidth();
  edit->SetZoom(100);
  EXPECT_EQ(edit->TextWidth(), width);
  EXPECT_NEAR(double(edit->GetCharPos(10).X), at100.X, 1.0);
}

TEST(VXRichEdit, UndoLimitIsAskedOfTheWindow) {
  auto edit = vreMake("x");
  edit->SetUndoLimit(1);
  edit->SetSelection(1, 1, false);
  // With one level, replacing through SelText is not undoable.
  edit->ClearUndo();
  edit->SetSelText("y");
  EXPECT_FALSE(edit->CanUndo());
  edit->SetUndoLimit(100);
  // The text goes from "xy" to "xyz", and a single undo returns to "xy". The "y" itself stays,
  // since it left no undo step.
  edit->SetSelText("z");
  EXPECT_TRUE(edit->CanUndo());
  EXPECT_EQ(edit->UndoName(), unTyping);
  edit->Undo();
  EXPECT_EQ(edit->Text(), "xy");
  EXPECT_TRUE(edit->CanRedo());
  // Switching off UndoOnReplace has the same effect on SelText as a limit of one level, even
  // though the limit is still 100 here.
  edit->SetUndoOnReplace(false);
  edit->ClearUndo();
  edit->SetSelText("w");
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_EQ(edit->UndoName(), unUnknown);
}

TEST(VXRichEdit, FilesOpenAndSaveByExtension) {
  TempFolder folder("vxrich");
  auto edit = vreMake("Bold start\r\nplain");
  edit->SetSelection(0, 4, false);
  edit->SelAttributes()->SetBold(true);
  const std::string rtfName = folder.path("doc.rtf"), txtName = folder.path("doc.txt");
  ASSERT_TRUE(edit->SaveToFile(rtfName));
  EXPECT_EQ(edit->Filename(), rtfName);
  EXPECT_FALSE(edit->Modified());
  // The header must stand at the very start of the file, which the search from position 0 ensures.
  EXPECT_EQ(testing::readText(rtfName).rfind("{\\rtf", 0), 0u);
  // Saved as plain text by the extension.
  ASSERT_TRUE(edit->SaveToFile(txtName));
  // "Bold start" is 10 characters, the line break 2 and "plain" 5, so 17 cover the text. Anything
  // the writer puts after the last paragraph is left out of the comparison.
  EXPECT_EQ(testing::readText(txtName).substr(0, 17), "Bold start\r\nplain");
  // An empty name saves to Filename.
  edit->SetFilename(rtfName);
  // Modified is set by hand so that the save under the stored name has something to reset.
  edit->SetModified(true);
  EXPECT_TRUE(edit->SaveToFile());
  EXPECT_FALSE(edit->Modified());

  auto loaded = vreMake("");
  ASSERT_TRUE(loaded->OpenFromFile(rtfName));
  EXPECT_EQ(loaded->Filename(), rtfName);
  EXPECT_EQ(loaded->Text(), "Bold start\r\nplain");
  loaded->SetSelection(0, 4, false);
  EXPECT_TRUE(loaded->SelAttributes()->Bold());

  // Failures answer false and keep the name.
  EXPECT_FALSE(loaded->OpenFromFile(""));
  EXPECT_FALSE(loaded->OpenFromFile(folder.path("missing.rtf")));
  EXPECT_FALSE(loaded->SaveToFile(folder.path("no/such/folder/x.rtf")));
  EXPECT_EQ(loaded->Filename(), rtfName);
}

TEST(VXRichEdit, AnIndependentReaderSeesTheText) {
  // unrtf shares no code with the editor, so it can show an error that the editor's own writer and
  // reader would make alike.
  if (!testing::programAvailable("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  TempFolder folder("vxrichunrtf");
  auto edit = vreMake("Bold start\r\nplain");
  edit->SetSelection(0, 4, false);
  edit->SelAttributes()->SetBold(true);
  const std::string rtfName = folder.path("doc.rtf");
  ASSERT_TRUE(edit->SaveToFile(rtfName));
  std::string plain;
  ASSERT_TRUE(testing::runProgram({"unrtf", "--text", rtfName}, &plain));
  EXPECT_NE(plain.find("Bold start"), std::string::npos);
  EXPECT_NE(plain.find("plain"), std::string::npos);
}

TEST(VXRichEdit, WordInterchangeNeedsTheWordProcessor) {
  TempFolder folder("vxrichword");
  auto edit = vreMake("Some text");
  // The extension is in capitals on purpose of the test: choosing the format by extension must not
  // depend on case.
  const std::string docx = folder.path("report.DOCX");
  // The machine decides which half runs. With a word processor the round trip and the PDF are
  // checked, without one the failures are.
  if (edit->CanImportExport()) {
    ASSERT_TRUE(edit->SaveToFile(docx));
    auto loaded = vreMake("");
    ASSERT_TRUE(loaded->OpenFromFile(docx));
    EXPECT_NE(loaded->Text().find("Some text"), std::string::npos);
    ASSERT_TRUE(edit->ExportToWord(folder.path("report.pdf")));
    // A PDF file begins with "%PDF", so this tells a converted document from rich text saved under
    // the wrong name.
    EXPECT_EQ(testing::readText(folder.path("report.pdf")).rfind("%PDF", 0), 0u);
  } else {
    // Without one the Word path reports its failure; nothing is written and
    // the name stays.
    testing::writeFile(docx, std::string("not a document"));
    EXPECT_FALSE(edit->OpenFromFile(docx));
    EXPECT_FALSE(edit->ImportFromWord(docx));
    EXPECT_FALSE(edit->SaveToFile(folder.path("out.docx")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("out.docx")));
    EXPECT_EQ(edit->Filename(), "");
    EXPECT_EQ(edit->Text(), "Some text");
  }
}

// Sets an environment variable for a test; the old value comes back after.
struct VreEnv {
  // The old value is copied before setenv can invalidate the pointer from getenv. Several of these
  // in one scope are undone in reverse order, so a variable set twice would end with its first
  // value.
  VreEnv(const char* Name, const std::string& Value) : name(Name) {
    if (const char* old = std::getenv(Name)) {
      had = true;
      before = old;
    }
    ::setenv(Name, Value.c_str(), 1);
  }
  ~VreEnv() {
    if (had)
      ::setenv(name, before.c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Only the pointer is kept and the destructor uses it again, so the name must outlive the
  // object. A string literal does.
  const char* name;
  bool had = false;
  std::string before;
};

// A stand-in for the word processor: it writes $VRE_FAKE_OUTPUT as the
// converted file, notes its arguments one a line in $VRE_FAKE_ARGS and
// reports success.
constexpr const char* kVreFakeOffice = R"(#!/bin/sh
: > "$VRE_FAKE_ARGS"
for a in "$@"; do printf '%s\n' "$a" >> "$VRE_FAKE_ARGS"; done
out=""; fmt=""; prev=""; src=""
for a in "$@"; do
  [ "$prev" = "--outdir" ] && out="$a"
  [ "$prev" = "--convert-to" ] && fmt="$a"
  prev="$a"; src="$a"
done
b=$(basename "$src"); b="${b%.*}"
printf '%s' "$VRE_FAKE_OUTPUT" > "$out/$b.$fmt"
exit 0
)";

TEST(VXRichEdit, WordInterchangeThroughAConverterThatMisbehaves) {
  namespace fs = std::filesystem;
  TempFolder folder("vxrichfake");
  const std::string bin = folder.path("bin");
  fs::create_directory(bin);
  // The script takes the last argument as the source and the word after --convert-to as the
  // extension. For in.docx and the format rtf it writes in.rtf into the output folder.
  ASSERT_TRUE(testing::writeFile(bin + "/soffice", std::string(kVreFakeOffice)));
  // The file must be executable, or the search along PATH passes over it.
  fs::permissions(bin + "/soffice", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The folder with the script comes first, so it is found before an installed soffice. The rest
  // of PATH has to stay, because the script itself calls basename.
  VreEnv pathEnv("PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  // A temporary folder whose name a file URL must encode.
  const std::string temp = folder.path("t mp#%41x");
  fs::create_directory(temp);
  VreEnv tempEnv("TMPDIR", temp);
  const std::string argsLog = folder.path("args.txt");
  VreEnv argsEnv("VRE_FAKE_ARGS", argsLog);
  auto edit = vreMake("keep me");
  ASSERT_TRUE(edit->CanImportExport());

  // A conversion that succeeds without rich text is a failed import.
  struct ImportCase {
    const char* name;
    std::string output;
    bool opens;
  };
  const ImportCase imports[] = {
      {"no rich text", "not a document", false},
      {"empty", "", false},
      {"rich text after a byte-order mark and white space", "\xEF\xBB\xBF \r\n{\\rtf1 converted}", true},
  };
  const std::string docx = folder.path("in.docx");
  // The content does not matter, because the script looks at the file's name only. The file just
  // has to exist.
  ASSERT_TRUE(testing::writeFile(docx, std::string("PK")));
  for (const ImportCase& c : imports) {
    SCOPED_TRACE(c.name);
    // The variable lasts for one round of the loop, and the text and the name are reset with it,
    // so each case starts from the same editor.
    VreEnv output("VRE_FAKE_OUTPUT", c.output);
    edit->SetText("keep me");
    edit->SetFilename("");
    EXPECT_EQ(edit->OpenFromFile(docx), c.opens);
    // A failed import must leave the document as it was: the text is still "keep me" and the name
    // still empty. The third case replaces both.
    EXPECT_EQ(edit->Text(), c.opens ? "converted" : "keep me");
    EXPECT_EQ(edit->Filename(), c.opens ? docx : "");
  }
  // The profile is named by a file URL with the folder's name encoded.
  const std::string args = testing::readText(argsLog);
  // The space becomes %20, '#' becomes %23 and '%' becomes %25, so "t mp#%41x" turns into
  // "t%20mp%23%2541x". folder.path is used here just to build the expected string; no folder of
  // that name is made.
  const std::string profile = "-env:UserInstallation=file://" + folder.path("t%20mp%23%2541x") + "/~import-";
  // The line break put in front lets the search demand the start of a line even when the profile
  // is the first argument in the log.
  EXPECT_NE(("\n" + args).find("\n" + profile), std::string::npos) << args;
  EXPECT_NE(args.find("/profile\n"), std::string::npos) << args;

  // An export goes into place with the permissions of the file it replaces
  // and leaves nothing beside it.
  const std::string target = folder.path("out.docx");
  // The name of the copy that an export puts beside its target before it takes the target's place.
  // It must be gone after a success and after a failure.
  const std::string staged = target + ".~vxsave";
  ASSERT_TRUE(testing::writeFile(target, std::string("OLD")));
  // Read and write for the owner and read for the group, a mode that differs from the usual
  // default, so a new file that did not take over the old permissions would show.
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, mode);
  {
    VreEnv output("VRE_FAKE_OUTPUT", "NEW DOCUMENT");
    ASSERT_TRUE(edit->SaveToFile(target));
  }
  EXPECT_EQ(testing::readText(target), "NEW DOCUMENT");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
  EXPECT_FALSE(fs::exists(staged));
  // The staging copy fails: the old file stays and the copy goes again.
  fs::create_directory(staged);
  {
    // The conversion itself succeeds here. A directory already has the staging name, so the
    // failure comes from the copying step, after which the target must still hold the earlier
    // export.
    VreEnv output("VRE_FAKE_OUTPUT", "NEWER DOCUMENT");
    EXPECT_FALSE(edit->SaveToFile(target));
  }
  EXPECT_EQ(testing::readText(target), "NEW DOCUMENT");
  EXPECT_FALSE(fs::exists(staged));
}

// Rich text may follow a byte-order mark and white space.
TEST(VXRichEdit, RichTextFilesMayStartWithAMarkOrWhiteSpace) {
  TempFolder folder("vxrichhead");
  struct Case {
    const char* name;
    std::string data;
    std::string text;
    bool bold;
  };
  // The bold flag separates the two ways of reading: rich text gives a bold "hi", while a file
  // read as plain text shows its braces as characters and has no formatting.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\\rtf1 {\\b hi}}", "hi", true},
      {"line break", "\r\n{\\rtf1 {\\b hi}}", "hi", true},
      {"mark and white space", "\xEF\xBB\xBF \t\n{\\rtf1 {\\b hi}}", "hi", true},
      // Not rich text: read as it stands (without the mark).
      {"plain with a mark", "\xEF\xBB\xBF  {rtf hi}", "  {rtf hi}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = folder.path("doc.rtf");
    ASSERT_TRUE(testing::writeFile(name, c.data));
    auto edit = vreMake("");
    // Opening succeeds for the plain case too. The .rtf name does not make the header a
    // requirement.
    ASSERT_TRUE(edit->OpenFromFile(name));
    EXPECT_EQ(edit->Text(), c.text);
    edit->SetSelection(0, 2, false);
    EXPECT_EQ(edit->SelAttributes()->Bold(), c.bold);
  }
}

// The save prompt through the widget half's file dialog, answered here.
struct VreFakeDialog {
  // Copies the installed hooks and replaces one of them, so the others go on working. Answer is
  // the file the user picks, and an empty one stands for a cancelled dialog. The counter starts at
  // 0 for each object.
  explicit VreFakeDialog(std::string Answer, int32_t FilterIndex) {
    saved = widgetHalfHooks();
    WidgetHalfHooks hooks = saved;
    answer() = std::move(Answer);
    filterIndex() = FilterIndex;
    asked() = 0;
    // The lambda captures nothing and reaches its data through the static functions below. The
    // request is counted and its filter noted before the empty answer is handled, so both can be
    // checked for a cancelled prompt as well.
    hooks.PromptForFiles = [](const FileDialogRequest& Request, std::vector<std::string>& Files, int32_t& Index) {
      ++asked();
      lastFilter() = Request.Filter;
      if (answer().empty()) return false;
      Files = {answer()};
      Index = filterIndex();
      return true;
    };
    installWidgetHalfHooks(hooks);
  }
  // Puts back the hooks found by the constructor, so these objects must end in the reverse order
  // of their making; a block around each one ensures that.
  ~VreFakeDialog() { installWidgetHalfHooks(saved); }
  static std::string& answer() {
    static std::string a;
    return a;
  }
  static std::string& lastFilter() {
    static std::string f;
    return f;
  }
  static int32_t& filterIndex() {
    static int32_t i = 1;
    return i;
  }
  static int& asked() {
    static int n = 0;
    return n;
  }
  WidgetHalfHooks saved;
};

TEST(VXRichEdit, SavePromptAddsTheFilterExtension) {
  TempFolder folder("vxrichprompt");
  auto edit = vreMake("Prompted");
  {
    VreFakeDialog dialog(folder.path("report"), 1);
    // No name and no Filename: the save prompt.
    ASSERT_TRUE(edit->SaveToFile(""));
    EXPECT_EQ(VreFakeDialog::asked(), 1);
    // Only the beginning of the filter is compared, so further entries may follow the first two.
    EXPECT_EQ(VreFakeDialog::lastFilter().rfind("Rich Text Files (*.rtf)|*.RTF|Text Files (*.txt)|*.txt", 0), 0u);
  }
  // "report" had no extension, so the one of the chosen filter entry, the first, was added.
  // Filename holds the completed name.
  EXPECT_EQ(edit->Filename(), folder.path("report.rtf"));
  EXPECT_EQ(testing::readText(folder.path("report.rtf")).rfind("{\\rtf", 0), 0u);
  {
    // The extension typed decides the format, not the filter entry.
    VreFakeDialog dialog(folder.path("report.txt"), 1);
    ASSERT_TRUE(edit->PromptToSave());
  }
  EXPECT_EQ(testing::readText(folder.path("report.txt")).substr(0, 8), "Prompted");
  {
    VreFakeDialog dialog("", 1);
    // The empty answer cancels the prompt, which must report false. The filter was asked for all
    // the same and can be read.
    EXPECT_FALSE(edit->PromptToOpen());
    EXPECT_EQ(VreFakeDialog::lastFilter().rfind("All Document Types|*.rtf;*.txt", 0), 0u);
  }
  {
    VreFakeDialog dialog(folder.path("report.rtf"), 1);
    auto other = vreMake("");
    ASSERT_TRUE(other->PromptToOpen("Open it"));
    EXPECT_EQ(other->Text(), "Prompted");
  }
}

// ---- rendering ------------------------------------------------------------------------------

// Dark pixels in a 24-bit bitmap and how many are near Color.
struct VreInk {
  int64_t dark = 0;
  int64_t colored = 0;
};

VreInk vreInk(TBitmap& Bitmap, TColor Color) {
  VreInk ink;
  TCanvas* c = Bitmap.Canvas();
  for (int32_t y = 0; y < Bitmap.Height(); ++y)
    for (int32_t x = 0; x < Bitmap.Width(); ++x) {
      // The low byte is red, then green, then blue, the order in which both the pixel and Color
      // are taken apart.
      const TColor p = c->Pixels(x, y);
      const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
      // The three channels add up to 765 for white, and 384 is about half of that. Pure red has a
      // sum of 255 and counts as dark too, so dark and colored can both count the same pixel.
      if (r + g + b < 384) ++ink.dark;
      const int cr = int(Color & 0xFF), cg = int((Color >> 8) & 0xFF), cb = int((Color >> 16) & 0xFF);
      // Each channel may differ by less than 40, which admits slightly blended pixels but not the
      // paler edges of the glyphs.
      if (std::abs(r - cr) < 40 && std::abs(g - cg) < 40 && std::abs(b - cb) < 40) ++ink.colored;
    }
  return ink;
}

TEST(VXRichEditPaint, BoldHasMoreInkAndARunKeepsItsColour) {
  const auto render = [](const std::function<void(TVXRichEdit&)>& Format, TColor Color) {
    auto edit = vreMake("WWWW MMMM");
    // Nine characters, the whole text, so size and format cover everything that is drawn.
    edit->SetSelection(0, 9, false);
    edit->SelAttributes()->SetSize(20);
    Format(*edit);
    TBitmap bitmap(260, 60);
    bitmap.SetPixelFormat(pf24bit);
    edit->SetColor(clWhite);
    edit->PaintTo(&bitmap, TRect{}, vxhLeft, vxvTop, true, 1, 1);
    return vreInk(bitmap, Color);
  };
  const VreInk plain = render([](TVXRichEdit&) {}, clBlack);
  const VreInk bold = render([](TVXRichEdit& e) { e.SelAttributes()->SetBold(true); }, clBlack);
  const VreInk red = render([](TVXRichEdit& e) { e.SelAttributes()->SetColor(clRed); }, clRed);
  // A lower bound on the plain text first: with an empty picture the comparison with the bold one
  // would say little.
  EXPECT_GT(plain.dark, 100);
  // Bold must have over a quarter more dark pixels: with 1000 in the plain picture, more than
  // 1250.
  EXPECT_GT(bold.dark, plain.dark * 5 / 4);
  EXPECT_GT(red.colored, 100);
  // The counterpart to the red run: black text measured against red must give almost nothing, or
  // the count above would not prove a colour.
  const VreInk plainAsRed = render([](TVXRichEdit&) {}, clRed);
  EXPECT_LT(plainAsRed.colored, 5);
}

TEST(VXRichEditPaint, ScaleAlignmentAndMeasures) {
  auto edit = vreMake("Wide text");
  edit->SetSelection(0, 9, false);
  edit->SelAttributes()->SetSize(16);
  const int32_t width = edit->TextWidth();
  const int32_t height = edit->TextHeight(nullptr, 0);
  EXPECT_GT(width, 40);
  EXPECT_GT(height, 10);
  // Narrow: the words wrap onto two lines.
  EXPECT_GT(edit->TextHeight(nullptr, width / 2), height * 3 / 2);

  const auto extent = [&](TVXHAlign H, double Scale) {
    TBitmap bitmap(400, 120);
    bitmap.SetPixelFormat(pf24bit);
    edit->SetColor(clWhite);
    // The empty rectangle stands for the whole bitmap: right-aligned text is expected to reach
    // column 380 or more of 400.
    edit->PaintTo(&bitmap, TRect{}, H, vxvTop, true, Scale, Scale);
    // Both start outside the picture, so a blank one returns 400 and -1 and fails the checks on
    // the left and right edges.
    int32_t left = 400, right = -1;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 400; ++x)
        if ((bitmap.Canvas()->Pixels(x, y) & 0xFF) < 128) left = std::min(left, x), right = std::max(right, x);
    return std::pair<int32_t, int32_t>(left, right);
  };
  const auto left1 = extent(vxhLeft, 1), left2 = extent(vxhLeft, 2), right1 = extent(vxhRight, 1);
  EXPECT_LT(left1.first, 10);
  EXPECT_GT(right1.first, 200);
  EXPECT_GE(right1.second, 380);
  // Widths are compared and not right edges, so a margin at the left does not enter the ratio. A
  // doubled scale must give a ratio between 1.75 and 2.25.
  const int32_t w1 = left1.second - left1.first, w2 = left2.second - left2.first;
  EXPECT_NEAR(double(w2) / w1, 2.0, 0.25);
}

TEST(VXRichEditPaint, AlphaComesFromTheTextsShape) {
  auto edit = vreMake("Alpha");
  edit->SetSelection(0, 5, false);
  edit->SelAttributes()->SetSize(24);
  edit->SelAttributes()->SetColor(clBlue);
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(160, 50, vx24RGB));
  // The first of the two flags after the alignment is the background, and it is off here. The
  // image then gets an alpha channel, which the loop reads pixel by pixel beside the colours.
  edit->PaintTo(&image, TRect{}, vxhLeft, vxvTop, false, true, 1, 1);
  ASSERT_TRUE(image.HasAlphaChannel());
  TVXBitmap* alpha = image.AlphaChannel();
  int64_t opaque = 0, clear = 0, blueOpaque = 0;
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      const uint8_t a = alpha->GetPixels_vx8(x, y);
      if (a == 0) ++clear;
      // Pixels above 200 are the inside of the letters. The partly covered edges lie between this
      // and 0 and are counted in neither group.
      if (a > 200) {
        ++opaque;
        const TRGB p = image.GetPixels_vx24RGB(x, y);
        // Inside the letters the stored colour must be the text's own blue. Had it been mixed with
        // a background, red and green would rise above 80.
        if (p.b > 180 && p.r < 80 && p.g < 80) ++blueOpaque;
      }
    }
  EXPECT_GT(opaque, 40);
  // The image has 8000 pixels, so more than 4000 must be fully transparent; five letters leave
  // most of the area empty.
  EXPECT_GT(clear, 160 * 50 / 2);
  EXPECT_GT(blueOpaque, opaque * 9 / 10);
  // With the background painted there is no alpha channel.
  edit->PaintTo(&image, TRect{}, vxhLeft, vxvTop, true, true, 1, 1);
  // The same image is painted again, so the alpha channel left by the first call has to be removed
  // and not merely left unmade.
  EXPECT_FALSE(image.HasAlphaChannel());
}

}  // namespace
}  // namespace varnexa
