// The document builder: the byte layout of saved documents, object
// numbering, the cross-reference table, document information, graphics
// states, saving twice and saving to files.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "bitmap/bitmap.h"
#include "codec_fixture.h"
#include "docwriters/pdf_document.h"
#include "io/io_params.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raisesContaining;

using testing::CodecTest;
using testing::runProgram;

// Runs the test in a fixed time zone and puts the old one back.
class ZoneScope {
public:
  explicit ZoneScope(const char* Zone) {
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // hold it after setenv changes the variable.
    if (const char* old = std::getenv("TZ")) fOld = old, fHadOld = true;
    ::setenv("TZ", Zone, 1);
    ::tzset();
  }
  // Calls tzset after restoring the variable, so that the C time functions also return to the old
  // zone.
  ~ZoneScope() {
    if (fHadOld)
      ::setenv("TZ", fOld.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string fOld;
  // Tells an unset TZ from one set to an empty string; the destructor unsets the variable in the
  // first case and writes the empty string back in the second.
  bool fHadOld = false;
};

// A fixed date keeps the expected bytes constant. It is written as D:20261216102030, without a
// zone suffix, unlike the current time used when a save is given 0.
const TDateTime kCreationDate = EncodeDate(2026, 12, 16) + EncodeTime(10, 20, 30, 0);

// Saves with only the title and date set; information strings left empty get no entry in the
// document. A When of 0 asks for the current time.
std::string saveText(TVXPaginor& Paginor, const std::string& Title = "", TDateTime When = kCreationDate) {
  TMemoryStream stream;
  Paginor.SaveToStream(&stream, Title, "", "", "", "", "", When);
  return testing::textOf(stream);
}

// The document with its identifier replaced by a fixed one.
std::string withoutID(const std::string& Text) {
  // Matches two groups of exactly 32 lowercase hex digits. An identifier in another form stays in
  // the text, and the comparison with trailerOf then fails.
  static const std::regex id("/ID \\[<[0-9a-f]{32}> <[0-9a-f]{32}>\\]");
  return std::regex_replace(Text, id, "/ID [<x> <x>]");
}

// Checks the table after "xref": its size, 20-byte entries whose offsets
// point at the objects' "N 0 obj" lines, and startxref.
::testing::AssertionResult crossReferenceIsExact(const std::string& Text, int ObjectCount) {
  // The newline on both sides keeps this from matching inside "startxref", and searching from the
  // end passes over equal bytes in earlier stream data. The increment below moves from the newline
  // to the "x", the position that startxref has to give.
  size_t xref = Text.rfind("\nxref\n");
  if (xref == std::string::npos) return ::testing::AssertionFailure() << "no xref";
  ++xref;
  // Entry 0 is the head of the free list and counts towards the size, so 4 objects give "0 5".
  const std::string head = "xref\n0 " + std::to_string(ObjectCount + 1) + "\n0000000000 65535 f \n";
  if (Text.compare(xref, head.size(), head) != 0) return ::testing::AssertionFailure() << "bad table head";
  size_t pos = xref + head.size();
  // Entries are found by position alone, so one of the wrong length shifts all those after it and
  // is noticed.
  for (int n = 1; n <= ObjectCount; ++n, pos += 20) {
    const std::string entry = Text.substr(pos, 20);
    // Ten offset digits come first, then these ten characters with generation 0 and a two-byte
    // line end. The size is tested too because substr returns less than 20 characters near the end
    // of the text.
    if (entry.size() != 20 || entry.compare(10, 10, " 00000 n \n") != 0)
      return ::testing::AssertionFailure() << "entry " << n << " is " << entry;
    // stoul reads in base 10 by default, so the leading zeros do not turn the offset into an octal
    // number.
    const size_t offset = std::stoul(entry.substr(0, 10));
    const std::string line = std::to_string(n) + " 0 obj\n";
    if (Text.compare(offset, line.size(), line) != 0)
      return ::testing::AssertionFailure() << "entry " << n << " points at " << Text.substr(offset, 12);
  }
  // pos now stands just behind the last expected entry, so finding the trailer here also proves
  // that the table has no extra ones.
  if (Text.compare(pos, 8, "trailer\n") != 0) return ::testing::AssertionFailure() << "no trailer after the table";
  // The size test comes first because the subtraction is unsigned and would wrap around for a text
  // shorter than the tail.
  const std::string tail = "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  if (Text.size() < tail.size() || Text.compare(Text.size() - tail.size(), tail.size(), tail) != 0)
    return ::testing::AssertionFailure() << "bad startxref";
  return ::testing::AssertionSuccess();
}

// Size is the object count plus one, for entry 0. The identifier is the replaced form, so this can
// only be found in text that went through withoutID.
std::string trailerOf(int Size) {
  return "trailer\n<< /Size " + std::to_string(Size) + "\n/Root 1 0 R\n/Info 3 0 R\n/ID [<x> <x>]>>\nstartxref\n";
}

class PdfDocument : public CodecTest {
protected:
  ::testing::AssertionResult qpdfAccepts(const std::string& Text) {
    const std::string file = path("check.pdf");
    testing::writeFile(file, Text);
    std::string output;
    if (!runProgram({"qpdf", "--check", file}, &output)) return ::testing::AssertionFailure() << output;
    // qpdf prints warnings for damage it can work around; looking for them in the output makes
    // such a document fail as well.
    if (output.find("WARNING") != std::string::npos) return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess();
  }

  // Puts each test of the fixture in UTC. A ZoneScope inside a test then returns to UTC, and this
  // one restores the original zone when the fixture is destroyed.
  ZoneScope fZone{"UTC"};
};

TEST_F(PdfDocument, EmptyDocumentLayout) {
  TVXPaginor paginor;
  const std::string raw = saveText(paginor);
  const std::string text = withoutID(raw);
  // The catalog, resources and information hold numbers 1 to 3, and the page tree takes the next
  // free one, here 4. The bytes above 127 in the second line mark the file as binary for programs
  // that transfer it.
  const std::string body =
      "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n"
      "1 0 obj\n<< /Type /Catalog\n/Pages 4 0 R\n>>\nendobj\n"
      "2 0 obj\n<< /ProcSet [/PDF /ImageB ]\n/XObject << >>\n/Font << >>\n/ExtGState << >>\n>>\nendobj\n"
      "3 0 obj\n<< /CreationDate (D:20261216102030)\n>>\nendobj\n"
      "4 0 obj\n<< /Type /Pages\n/Kids []\n/Count 0\n>>\nendobj\n"
      "xref\n";
  ASSERT_EQ(text.substr(0, body.size()), body);
  EXPECT_NE(text.find(trailerOf(5)), std::string::npos);
  EXPECT_TRUE(crossReferenceIsExact(text, 4));
  EXPECT_TRUE(qpdfAccepts(raw));
}

TEST_F(PdfDocument, OnePageWithOneImageLayout) {
  TVXPaginor paginor;
  EXPECT_EQ(paginor.AddPage(vxpA4), 0);
  TVXBitmap bitmap(8, 2, vx1g);
  // Eight pixels at one bit each fill one byte per row, so the two rows become the two stream
  // bytes A5 3C and a Length of 2.
  static_cast<uint8_t*>(bitmap.ScanLine(0))[0] = 0xA5;
  static_cast<uint8_t*>(bitmap.ScanLine(1))[0] = 0x3C;
  paginor.AddImage(10, 10, 575, 822, &bitmap, 0, 1, ioPDF_UNCOMPRESSED);

  // The image is drawn as a unit square: shifted by -0.5 to centre it, scaled to 575 x 822, then
  // moved to the centre of its box. That centre is 10 + 575 / 2 = 297.50 and 10 + 822 / 2 =
  // 421.00. The leading newline belongs to the content and counts in its Length.
  const std::string content =
      "\nq\n1. 0. 0. 1. 297.50 421.00 cm\n575.00 0. 0. 822.00 0. 0. cm\n1. 0. 0. 1. -0.50 -0.50 cm"
      "\n/GSF255 gs\n/lm0 Do\nQ";
  const std::string raw = saveText(paginor, "Scan (1)");
  const std::string text = withoutID(raw);
  // The page takes 4 for its content and 5 for itself, the image takes 6, and the page tree gets
  // 7. The catalog and the page refer to 7 before that object is written, so its number must be
  // settled before writing starts.
  const std::string body =
      "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n"
      "1 0 obj\n<< /Type /Catalog\n/Pages 7 0 R\n>>\nendobj\n"
      "2 0 obj\n<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm0 6 0 R\n>>\n/Font << >>\n"
      "/ExtGState << /GSF255 << /ca 1\n>>\n>>\n>>\nendobj\n"
      "3 0 obj\n<< /Title (Scan \\(1\\))\n/CreationDate (D:20261216102030)\n>>\nendobj\n"
      "4 0 obj\n<< /Length " + std::to_string(content.size()) + "\n>>\nstream\n" + content +
      "\nendstream\nendobj\n"
      "5 0 obj\n<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 7 0 R\n>>"
      "\nendobj\n"
      "6 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Length 2\n/ColorSpace /DeviceGray\n/BitsPerComponent 1\n"
      "/Width 8\n/Height 2\n>>\nstream\n\xA5\x3C\nendstream\nendobj\n"
      "7 0 obj\n<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>\nendobj\n"
      "xref\n";
  ASSERT_EQ(text.substr(0, body.size()), body);
  EXPECT_NE(text.find(trailerOf(8)), std::string::npos);
  EXPECT_TRUE(crossReferenceIsExact(text, 7));
  // Searches the raw text, since withoutID has removed the digits. Both identifiers must be equal,
  // as in a file that has not been updated since its creation.
  static const std::regex id("/ID \\[(<[0-9a-f]{32}>) (<[0-9a-f]{32}>)\\]>>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(raw, m, id));
  EXPECT_EQ(m[1], m[2]);
  EXPECT_TRUE(qpdfAccepts(raw));
}

// Saving used to leave the document half-finished for a second save: the
// page-tree root freed but still listed, Parent and Info entries doubled.
TEST_F(PdfDocument, SavingTwiceGivesTheSameDocument) {
  TVXPaginor paginor;
  paginor.AddPage(200, 100);
  TVXBitmap bitmap(16, 4, vx1g);
  paginor.AddImage(0, 0, 0, 0, &bitmap, 0, 0.5, ioPDF_RLE);
  const std::string first = saveText(paginor, "T");
  const std::string second = saveText(paginor, "T");
  // The identifiers are masked because only the rest of the document has to repeat.
  EXPECT_EQ(withoutID(first), withoutID(second));
  EXPECT_TRUE(crossReferenceIsExact(second, 7));
  EXPECT_TRUE(qpdfAccepts(second));
  // Catalog, resources, information, content, page and image make 6. The page tree is the seventh
  // object in the saved text but does not stay in the builder between saves.
  EXPECT_EQ(paginor.ObjectCount(), 6);

  // Pages added after a save come out in the next one.
  paginor.AddPage(vxpA5);
  const std::string third = saveText(paginor);
  // The new page takes 7 for its content and 8 for itself, so number 7, the page tree in the
  // earlier saves, is used again and the tree moves to 9.
  EXPECT_NE(third.find("/Kids [5 0 R 8 0 R ]\n/Count 2"), std::string::npos);
  EXPECT_TRUE(crossReferenceIsExact(third, 9));
  EXPECT_TRUE(qpdfAccepts(third));
}

TEST_F(PdfDocument, InformationAndCreationDate) {
  TVXPaginor paginor;
  TMemoryStream stream;
  paginor.SaveToStream(&stream, "T", "A", "S", "K", "C", "P", kCreationDate);
  const std::string text = testing::textOf(stream);
  EXPECT_NE(text.find("3 0 obj\n<< /Title (T)\n/Author (A)\n/Subject (S)\n/Keywords (K)\n/Creator (C)\n"
                      "/Producer (P)\n/CreationDate (D:20261216102030)\n>>"),
            std::string::npos);

  struct ZoneCase {
    const char* Zone;
    const char* Suffix;
  };
  // POSIX zone strings count hours west of Greenwich as positive, so "<+01>-1" lies one hour east
  // and gives +01'00', while "<-0330>3:30" gives -03'30'. UTC has no suffix, leaving only the
  // closing parenthesis.
  for (const ZoneCase& c : {ZoneCase{"UTC", ")"}, ZoneCase{"<+01>-1", "+01'00')"},
                            ZoneCase{"<-0330>3:30", "-03'30')"}}) {
    ZoneScope zone(c.Zone);
    TVXPaginor now;
    const std::string saved = saveText(now, "", 0);
    // The first group is the fourteen digits of the date and time, the second everything after
    // them up to and including the closing parenthesis.
    static const std::regex date("/CreationDate \\(D:(\\d{14})([^)]*\\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(saved, m, date)) << c.Zone;
    EXPECT_EQ(m[2].str(), c.Suffix) << c.Zone;
    // The current local time, within a few seconds.
    char expected[32];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    std::strftime(expected, sizeof expected, "%Y%m%d%H", &local);
    // Only year, month, day and hour are compared, so minutes and seconds may pass between the
    // save and the clock reading within the same hour.
    EXPECT_EQ(m[1].str().substr(0, 10), expected) << c.Zone;
  }
}

TEST_F(PdfDocument, OpacityStatesAreMadeOncePerLevel) {
  TVXPaginor paginor;
  // The level is the opacity times 255 with the fraction dropped: 0.5 gives 127.5 and 0.499 gives
  // 127.245, so both share GSF127. Levels are limited to 0 and 255, which makes 7 find the stroke
  // state already made for 1.
  EXPECT_EQ(paginor.GetFillOpacityState(0.5), "GSF127");
  EXPECT_EQ(paginor.GetFillOpacityState(0.5), "GSF127");
  EXPECT_EQ(paginor.GetFillOpacityState(0.499), "GSF127");
  EXPECT_EQ(paginor.GetStrokeOpacityState(1), "GSS255");
  EXPECT_EQ(paginor.GetStrokeOpacityState(7), "GSS255");
  EXPECT_EQ(paginor.GetFillOpacityState(-1), "GSF0");
  EXPECT_THROW(paginor.GetFillOpacityState(std::nan("")), EVXException);
  const std::string text = saveText(paginor);
  // States appear in the order of their first request, with /ca for fill and /CA for stroke. The
  // rejected NaN has left no entry.
  EXPECT_NE(text.find("/ExtGState << /GSF127 << /ca 0.50\n>>\n/GSS255 << /CA 1\n>>\n/GSF0 << /ca -1\n>>\n>>"),
            std::string::npos);
}

TEST_F(PdfDocument, PagesAndTheirServices) {
  TVXPaginor paginor;
  EXPECT_EQ(paginor.CurrentPage(), -1);
  EXPECT_THROW(paginor.AppendToPage(0, "x"), EVXException);
  EXPECT_EQ(paginor.AddPage(vxpLetter), 0);
  // Kinds without a size of their own still add a page and make it current; the empty MediaBox
  // looked for below comes from them.
  EXPECT_EQ(paginor.AddPage(vxpAuto), 1);
  EXPECT_EQ(paginor.AddPage(vxpUnknown), 2);
  EXPECT_EQ(paginor.CurrentPage(), 2);
  EXPECT_EQ(paginor.GetPageCount(), 3);
  double y = 100;
  paginor.FlipY(0, y);
  // The height of page 0 is 792, and 792 - 100 = 692.
  EXPECT_EQ(y, 692);
  EXPECT_THROW(paginor.FlipY(3, y), EVXException);
  const std::string text = saveText(paginor);
  EXPECT_NE(text.find("/MediaBox [0 0 612 792 ]"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [0 0 0 0 ]"), std::string::npos);
  // Three fixed objects, a content and a page object for each of the three pages, and the page
  // tree make 10.
  EXPECT_TRUE(crossReferenceIsExact(text, 10));
}

TEST_F(PdfDocument, SaveToFileWritesTheDocument) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  const std::string file = path("out.pdf");
  paginor.SaveToFile(file, "Title", "", "", "", "", "", kCreationDate);
  const auto bytes = testing::readFile(file);
  const std::string text(bytes.begin(), bytes.end());
  // The same builder is saved again to a stream, so this also shows that saving to a file leaves
  // it usable.
  EXPECT_EQ(withoutID(text), withoutID(saveText(paginor, "Title")));
  std::string info;
  ASSERT_TRUE(runProgram({"pdfinfo", file}, &info));
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Title\n"))) << info;
}

TEST_F(PdfDocument, SaveToFileThatCannotBeCreatedRaisesAndWritesNothing) {
  TVXPaginor paginor;
  const std::string file = path("missing/out.pdf");
  ASSERT_TRUE(raisesContaining<EFCreateError>([&] { paginor.SaveToFile(file, "", "", "", "", "", "", kCreationDate); },
                                              "Cannot create file"));
  EXPECT_FALSE(std::filesystem::exists(file));
  // The builder is still whole.
  EXPECT_TRUE(crossReferenceIsExact(saveText(paginor), 4));
}

// A save that fails midway (here: the file size limit, as a full disk would)
// must not leave a truncated document behind.
TEST_F(PdfDocument, SaveToFileThatFailsMidwayRemovesTheFile) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  // 160 x 160 pixels of 3 bytes are 76800 bytes uncompressed, well above the limit of 20000 set
  // below, so the file is created and the write then fails partway.
  TVXBitmap bitmap(160, 160, vx24RGB);
  paginor.AddImage(0, 0, 0, 0, &bitmap, 0, 1, ioPDF_UNCOMPRESSED);
  const std::string file = path("big.pdf");

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process; when it is ignored, the write beyond the limit
  // returns an error that the stream can raise.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered. Lowering the hard limit could not be undone without
  // privileges.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The outcome is kept in a flag and checked after the limit and the signal handler are back in
  // place, as the limit applies to every file the process writes.
  bool raised = false;
  try {
    paginor.SaveToFile(file, "", "", "", "", "", "", kCreationDate);
  } catch (const EStreamError&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(raised);
  EXPECT_FALSE(std::filesystem::exists(file));
  // The same builder saves in full afterwards.
  paginor.SaveToFile(file, "", "", "", "", "", "", kCreationDate);
  // Strictly greater, because the PDF structure comes on top of the image bytes.
  EXPECT_GT(std::filesystem::file_size(file), 160u * 160u * 3u);
}

TEST_F(PdfDocument, ShortStreamRaises) {
  TVXPaginor paginor;
  paginor.AddPage(vxpA4);
  // Even an empty document is longer than 100 bytes, so the stream runs out during the save.
  testing::ShortStream full(100);
  EXPECT_THROW(paginor.SaveToStream(&full, "", "", "", "", "", "", kCreationDate), EWriteError);
  EXPECT_THROW(paginor.SaveToStream(nullptr, "", "", "", "", "", "", kCreationDate), EVXException);
}

}  // namespace
}  // namespace varnexa
