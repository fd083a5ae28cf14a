// The pack's rich text against an independent word processor (LibreOffice,
// run headless): what the editor writes opens there with its text and its
// bold, italic, colour and alignment; rich text the word processor writes
// reads back into the same text and attributes; and the editor's Word and
// PDF interchange keeps the formatting. Each case skips when the word
// processor is not installed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "uikit/vxxRichEdit.h"

namespace varnexa {
namespace {

using testing::TempFolder;

// This limit covers one conversion: vroConvert passes it to each soffice run, while the unzip,
// pdftotext and pdffonts calls below pass no limit.
constexpr std::chrono::seconds kVroLimit{120};

// It has to be a macro: GTEST_SKIP returns from the function it is expanded in, so a helper
// function would end only itself and the test would run on. Put it first in the test body, before
// a folder or an editor is made.
#define VRO_NEED_OFFICE() \
  if (!testing::programAvailable("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed"

// Converts Source into Format in Folder with a profile of its own (parallel
// tests must not share one) and a time limit; the converted file's name.
std::string vroConvert(TempFolder& Folder, const std::string& Source, const std::string& Format,
                       const std::vector<std::string>& Extra = {}) {
  // LibreOffice hands its work to a process already running on the same profile, so the profile
  // lies inside Folder and each test with its own TempFolder gets its own. The path goes into the
  // URL as it stands, so the folder's name must need no URL encoding.
  std::vector<std::string> argv{"soffice", "-env:UserInstallation=file://" + Folder.path("profile"), "--headless",
                                "--norestore"};
  argv.insert(argv.end(), Extra.begin(), Extra.end());
  const std::string out = Folder.path("converted");
  argv.insert(argv.end(), {"--convert-to", Format, "--outdir", out, Source});
  std::string log;
  // An EXPECT and not an ASSERT, because ASSERT macros need a function that returns void. After a
  // failed conversion the name is still returned, and the caller fails next when it reads the
  // file.
  EXPECT_TRUE(testing::runProgram(argv, &log, testing::ErrorOutput::Collected, kVroLimit)) << log;
  // The converted file keeps the source's stem and takes the part of Format before a colon as its
  // extension. "/x/ours.rtf" with "txt:Text" gives "ours" and "txt", so the result is
  // "converted/ours.txt" in Folder. A Format without a colon, such as "odt", is taken whole, since
  // find then answers npos.
  std::string stem = Source.substr(Source.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  const std::string extension = Format.substr(0, Format.find(':'));
  return out + "/" + stem + "." + extension;
}

// "Bold words", "italic words" and "red words" in a left-aligned
// paragraph, a centred and a right-aligned one.
std::unique_ptr<TVXRichEdit> vroFormatted() {
  auto edit = std::make_unique<TVXRichEdit>(nullptr);
  edit->SetBounds(0, 0, 400, 200);
  // The window must exist before the formatting below, because character attributes written
  // without one are dropped.
  edit->HandleNeeded();
  edit->SetText("Bold words italic words red words\r\nCentred line\r\nRight line");
  // Positions count a paragraph break as one character although the text holds "\r\n". The first
  // line is 33 long, so "Centred line" starts at 34; it is 12 long, ends at 46, and "Right line"
  // starts at 47. Changing a word means recomputing every range after it.
  edit->SetSelection(0, 10, false);
  edit->SelAttributes()->SetBold(true);
  edit->SetSelection(11, 23, false);
  edit->SelAttributes()->SetItalic(true);
  edit->SetSelection(24, 33, false);
  // The low byte of a TColor is red, so 0x0000FF is the colour that HTML and ODT write as #ff0000.
  edit->SelAttributes()->SetColor(TColor(0x0000FF));
  edit->SetSelection(34, 34, false);
  edit->Paragraph()->SetAlignment(paCenter);
  edit->SetSelection(47, 47, false);
  edit->Paragraph()->SetAlignment(paRightJustify);
  return edit;
}

// The formatting of vroFormatted, read from an editor holding it.
void vroCheckFormatted(TVXRichEdit& Edit) {
  const std::string text = Edit.Text();
  // Selects Words wherever they are found, so the check does not depend on the offsets used in
  // vroFormatted. When they are missing the EXPECT records it and the false answer makes the
  // caller skip the attribute checks, which would otherwise read some other selection.
  const auto select = [&](const std::string& Words) {
    const int32_t at = Edit.FindText(Words, 0, -1, TSearchTypes{});
    EXPECT_GE(at, 0) << Words << " in " << text;
    Edit.SetSelection(at, at + int32_t(Words.size()), false);
    return at >= 0;
  };
  // Bold and italic are each checked for the absence of the other, so formatting that spreads over
  // the neighbouring words is noticed as well as formatting that is lost.
  if (select("Bold words")) {
    EXPECT_TRUE(Edit.SelAttributes()->Bold());
    EXPECT_FALSE(Edit.SelAttributes()->Italic());
  }
  if (select("italic words")) {
    EXPECT_TRUE(Edit.SelAttributes()->Italic());
    EXPECT_FALSE(Edit.SelAttributes()->Bold());
  }
  if (select("red words")) {
    EXPECT_EQ(Edit.SelAttributes()->Color(), TColor(0x0000FF));
  }
  if (select("Bold words")) {
    EXPECT_EQ(Edit.Paragraph()->Alignment(), paLeftJustify);
  }
  if (select("Centred line")) {
    EXPECT_EQ(Edit.Paragraph()->Alignment(), paCenter);
  }
  if (select("Right line")) {
    EXPECT_EQ(Edit.Paragraph()->Alignment(), paRightJustify);
  }
}

// The automatic style of the innermost element (Paragraph: the paragraph)
// that holds Text in an ODT document's content.xml.
std::string vroStyleOf(const std::string& Content, const std::string& Text, bool Paragraph = false) {
  // The text must fill its element exactly, as in ">Bold words<". If the words are split over
  // several elements nothing matches and the answer is empty, and the caller's search for an
  // attribute in it then fails the test.
  const size_t at = Content.find(">" + Text + "<");
  if (at == std::string::npos) return {};
  const size_t from = Paragraph ? Content.rfind("<text:p ", at) : at;
  if (from == std::string::npos) return {};
  // For a run, the nearest style name before the text is wanted, so the search goes backwards from
  // it. For a paragraph, the search goes forwards from the last "<text:p " before the text, which
  // steps over the span in between. The check of open against at rejects a style name that belongs
  // to a later element.
  const size_t open = Paragraph ? Content.find("text:style-name=\"", from) : Content.rfind("text:style-name=\"", at);
  if (open == std::string::npos || open > at) return {};
  // 17 is the length of text:style-name=" with its opening quote, so start is the first character
  // of the name.
  const size_t start = open + 17;
  const std::string name = Content.substr(start, Content.find('"', start) - start);
  // The closing quote is part of the search, so that P1 does not match P10. The result runs up to
  // the style's end tag and so includes the property elements nested in it, where the fo:
  // attributes stand.
  const size_t style = Content.find("<style:style style:name=\"" + name + "\"");
  if (style == std::string::npos) return {};
  return Content.substr(style, Content.find("</style:style>", style) - style);
}

TEST(VXRichEditOffice, OurRichTextOpensWithItsTextAndStyles) {
  VRO_NEED_OFFICE();
  TempFolder folder("vxoffice-out");
  auto edit = vroFormatted();
  const std::string rtf = folder.path("ours.rtf");
  ASSERT_TRUE(edit->SaveToFile(rtf));

  const std::string txt = vroConvert(folder, rtf, "txt:Text");
  const std::string plain = testing::readText(txt);
  EXPECT_NE(plain.find("Bold words italic words red words"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Centred line"), std::string::npos);
  EXPECT_NE(plain.find("Right line"), std::string::npos);

  const std::string odt = vroConvert(folder, rtf, "odt");
  std::string content;
  // An ODT file is a zip archive, and unzip -p writes the one member to standard output, from
  // where it lands in content.
  ASSERT_TRUE(testing::runProgram({"unzip", "-p", odt, "content.xml"}, &content));
  EXPECT_NE(vroStyleOf(content, "Bold words").find("fo:font-weight=\"bold\""), std::string::npos) << content;
  EXPECT_NE(vroStyleOf(content, "italic words").find("fo:font-style=\"italic\""), std::string::npos);
  EXPECT_NE(vroStyleOf(content, "red words").find("fo:color=\"#ff0000\""), std::string::npos);
  EXPECT_NE(vroStyleOf(content, "Centred line", true).find("fo:text-align=\"center\""), std::string::npos);
  // ODT names the right edge of left-to-right text "end", so "right" would not be found here.
  EXPECT_NE(vroStyleOf(content, "Right line", true).find("fo:text-align=\"end\""), std::string::npos);
}

TEST(VXRichEditOffice, TheWordProcessorsRichTextReadsIntoTheSameAttributes) {
  VRO_NEED_OFFICE();
  TempFolder folder("vxoffice-in");
  const std::string html = folder.path("theirs.html");
  testing::writeFile(html, std::string("<html><body>"
                                       "<p><b>Bold words</b> <i>italic words</i> "
                                       "<span style=\"color:#ff0000\">red words</span></p>"
                                       "<p align=\"center\">Centred line</p>"
                                       "<p align=\"right\">Right line</p>"
                                       "</body></html>"));
  // The named filter loads the HTML as a Writer text document, which can then be written as rich
  // text.
  const std::string rtf = vroConvert(folder, html, "rtf", {"--infilter=HTML (StarWriter)"});
  // Searching backwards from position 0 can match only at position 0, so this asks whether the
  // file starts with the rich text header.
  ASSERT_EQ(testing::readText(rtf).rfind("{\\rtf", 0), 0u);
  auto edit = std::make_unique<TVXRichEdit>(nullptr);
  edit->SetBounds(0, 0, 400, 200);
  edit->HandleNeeded();
  ASSERT_TRUE(edit->OpenFromFile(rtf));
  EXPECT_EQ(edit->Lines()->Strings(0), "Bold words italic words red words");
  EXPECT_EQ(edit->Lines()->Strings(1), "Centred line");
  EXPECT_EQ(edit->Lines()->Strings(2), "Right line");
  vroCheckFormatted(*edit);
}

// Paragraph table marks as rows and cells: ours open as a table there, and
// the word processor's table reads into the same marks.
TEST(VXRichEditOffice, TablesGoBothWays) {
  VRO_NEED_OFFICE();
  TempFolder folder("vxoffice-table");
  auto edit = std::make_unique<TVXRichEdit>(nullptr);
  edit->SetBounds(0, 0, 400, 200);
  edit->HandleNeeded();
  edit->SetText("a\r\nb\r\nc\r\nd\r\nafter");
  // ptTableCellEnd closes a cell and ptTableRow closes the last cell together with its row. The
  // paragraphs a and b thus form the first row, c and d the second, and "after" stands outside the
  // table.
  const std::vector<TVXParaTableStyle> marks = {ptTableCellEnd, ptTableRow, ptTableCellEnd, ptTableRow, ptNone};
  for (size_t i = 0; i < marks.size(); ++i) {
    edit->SetSelection(edit->GetLineIndex(int32_t(i)), edit->GetLineIndex(int32_t(i)), false);
    edit->Paragraph()->SetTableStyle(marks[i]);
  }
  const std::string rtf = folder.path("table.rtf");
  ASSERT_TRUE(edit->SaveToFile(rtf));
  const std::string odt = vroConvert(folder, rtf, "odt");
  std::string content;
  ASSERT_TRUE(testing::runProgram({"unzip", "-p", odt, "content.xml"}, &content));
  const auto count = [&](const std::string& What) {
    size_t n = 0;
    for (size_t at = content.find(What); at != std::string::npos; at = content.find(What, at + 1)) ++n;
    return n;
  };
  // The space after "table:table" and "table:table-cell" keeps longer element names from being
  // counted: "<table:table-row" does not match "<table:table ". Two rows of two cells make four
  // cells.
  EXPECT_EQ(count("<table:table "), 1u) << content;
  EXPECT_EQ(count("<table:table-row"), 2u);
  EXPECT_EQ(count("<table:table-cell "), 4u);

  const std::string html = folder.path("theirs.html");
  testing::writeFile(html, std::string("<html><body><table><tr><td>a</td><td>b</td><td>c</td></tr></table>"
                                       "<p>after</p></body></html>"));
  const std::string theirs = vroConvert(folder, html, "rtf", {"--infilter=HTML (StarWriter)"});
  auto loaded = std::make_unique<TVXRichEdit>(nullptr);
  loaded->SetBounds(0, 0, 400, 200);
  loaded->HandleNeeded();
  ASSERT_TRUE(loaded->OpenFromFile(theirs));
  const std::vector<std::pair<std::string, TVXParaTableStyle>> expected = {
      {"a", ptTableCellEnd}, {"b", ptTableCellEnd}, {"c", ptTableRow}, {"after", ptNone}};
  for (const auto& [text, mark] : expected) {
    SCOPED_TRACE(text);
    // Whole words only, so that a lost cell "a" is reported as missing and not found inside
    // "after".
    const int32_t at = loaded->FindText(text, 0, -1, TSearchTypes{stWholeWord});
    ASSERT_GE(at, 0) << loaded->Text();
    loaded->SetSelection(at, at, false);
    EXPECT_EQ(loaded->Paragraph()->TableStyle(), mark);
  }
}

TEST(VXRichEditOffice, WordAndPdfInterchangeKeepsTheFormatting) {
  VRO_NEED_OFFICE();
  TempFolder folder("vxoffice-word");
  auto edit = vroFormatted();
  ASSERT_TRUE(edit->CanImportExport());
  const std::string docx = folder.path("report.docx");
  ASSERT_TRUE(edit->SaveToFile(docx));
  EXPECT_EQ(edit->Filename(), docx);
  std::string listing;
  // Finding word/document.xml in the archive shows that the .docx name led to a real Word package
  // and not to rich text under that name.
  ASSERT_TRUE(testing::runProgram({"unzip", "-l", docx}, &listing));
  EXPECT_NE(listing.find("word/document.xml"), std::string::npos);

  auto loaded = std::make_unique<TVXRichEdit>(nullptr);
  loaded->SetBounds(0, 0, 400, 200);
  loaded->HandleNeeded();
  ASSERT_TRUE(loaded->OpenFromFile(docx));
  EXPECT_EQ(loaded->Filename(), docx);
  EXPECT_FALSE(loaded->Modified());
  vroCheckFormatted(*loaded);

  const std::string pdf = folder.path("report.pdf");
  ASSERT_TRUE(edit->ExportToWord(pdf));
  std::string text;
  ASSERT_TRUE(testing::runProgram({"pdftotext", "-layout", pdf, "-"}, &text));
  EXPECT_NE(text.find("Bold words italic words red words"), std::string::npos) << text;
  // The centred and the right-aligned line are indented by the layout.
  EXPECT_NE(text.find("   Centred line"), std::string::npos) << text;
  EXPECT_NE(text.find("   Right line"), std::string::npos);
  std::string fonts;
  // Bold and italic text use fonts of their own in a PDF, so the font list shows whether the
  // formatting got there. The slanted face is called Oblique or Italic depending on the font
  // family.
  ASSERT_TRUE(testing::runProgram({"pdffonts", pdf}, &fonts));
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  EXPECT_TRUE(fonts.find("Oblique") != std::string::npos || fonts.find("Italic") != std::string::npos) << fonts;
  // A PDF cannot be read back: the import fails and leaves the name.
  EXPECT_FALSE(loaded->OpenFromFile(pdf));
  EXPECT_EQ(loaded->Filename(), docx);
}

// A temporary folder with a space and a '#' in its name: the converter's
// profile is still found.
TEST(VXRichEditOffice, ATemporaryFolderWithASpaceInItsName) {
  VRO_NEED_OFFICE();
  TempFolder folder("vxoffice-temp");
  // A space is not allowed in a URL and a '#' starts its fragment, so a profile URL made from this
  // path works only when both are percent-encoded.
  const std::string temp = folder.path("temp folder #1");
  std::filesystem::create_directory(temp);
  struct TempDir {
    explicit TempDir(const std::string& Value) {
      // The old value is copied into a string before setenv, which may invalidate the pointer
      // getenv returned. The flag had tells an unset variable from an empty one, so the destructor
      // can restore either.
      if (const char* old = std::getenv("TMPDIR")) {
        had = true;
        before = old;
      }
      ::setenv("TMPDIR", Value.c_str(), 1);
    }
    ~TempDir() {
      if (had)
        ::setenv("TMPDIR", before.c_str(), 1);
      else
        ::unsetenv("TMPDIR");
    }
    bool had = false;
    std::string before;
  } tempDir(temp);
  auto edit = vroFormatted();
  const std::string docx = folder.path("spaced.docx");
  // Saving and loading both convert, so the temporary folder is exercised in each direction before
  // the formatting is compared.
  ASSERT_TRUE(edit->SaveToFile(docx));
  auto loaded = std::make_unique<TVXRichEdit>(nullptr);
  loaded->SetBounds(0, 0, 400, 200);
  loaded->HandleNeeded();
  ASSERT_TRUE(loaded->OpenFromFile(docx));
  vroCheckFormatted(*loaded);
}

}  // namespace
}  // namespace varnexa
