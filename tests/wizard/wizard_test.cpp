// The wizard's main window driven through its controls on the offscreen
// platform: buttons and radio buttons are clicked through their toolkit
// widgets (so a failing handler reaches the application's exception
// handling as it does for a user), and the documents it writes are checked
// with qpdf, poppler's tools and Ghostscript.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QWidget>

#include <sys/stat.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/file_utils.h"
#include "platform/widgets/application.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "viewer/varnexa_view.h"
#include "wizard/umain.h"
#include "wizard_test_support.h"

namespace varnexa::testing {
namespace {

// Each test gets a fresh wizard, a temporary folder and two small page images. The helpers drive
// the controls through their widgets, so an exception in a handler ends up in the errors list
// instead of in the test body. That is why tests check errors before they trust what is in a
// document.
class WizardTest : public PackSuite {
protected:
  void SetUp() override {
    // SANE loads no backend, so it sees no scanner: what the pages show
    // never depends on the machine.
    configureSane("");
    errors.clear();
    // The message is copied, since the exception is gone once the handler returns. The lambda
    // holds the fixture, so TearDown has to remove it again.
    Application()->OnException = [this](TObject*, const std::exception& E) { errors.push_back(E.what()); };
    form = std::make_unique<TMainForm>(nullptr);
    form->DoCreate();
    form->Show();
    activate(form.get());
    // No test may start clicking before the window has hidden the tab of its second page, a change
    // that can still be pending when the form is first shown.
    ASSERT_TRUE(processEventsUntil([&] { return !form->TabSheet2->TabVisible(); }));
    colourPage = folder.path("colour.png");
    // The PNG24 prefix forces 24-bit colour, which gives the 8 bits per component that the
    // black-and-white test expects of an unconverted page.
    ASSERT_TRUE(runImageMagick({"-size", "64x48", "gradient:red-blue", "PNG24:" + colourPage}));
    bilevelPage = folder.path("bilevel.png");
    // One bit per pixel for the fax codings, and a size other than the colour page's 64x48, so
    // that automatic paper gives two different page sizes.
    ASSERT_TRUE(runImageMagick({"-size", "40x30", "pattern:checkerboard", "-monochrome", bilevelPage}));
  }

  // The form goes first, while the exception handler is still there to record what its destruction
  // may raise. For tests that have already destroyed the form, the reset does nothing.
  void TearDown() override {
    form.reset();
    Application()->OnException = nullptr;
  }

  // Through the first two pages with the format, file name and paper given.
  void createDocument(int32_t Format, const std::string& FileName, int32_t Paper = 4) {
    // The format has to come first: switching it resets the file name and refills the paper list,
    // so a name or paper set earlier would be lost. The wizard must be on its first page here.
    if (form->rgpFormat->ItemIndex() != Format) clickRadio(form->rgpFormat, Format);
    click(form->Page1Next);
    typeInto(form->edtFilename, FileName);
    // Index 4 is A4 in both formats. Index 12, "Auto", exists only in the PDF list.
    form->cmbPaperSize->SetItemIndex(Paper);
    // This click creates the document. No answer to the replace question is prepared here, so the
    // name must not be one that the wizard has already written in the same test.
    click(form->Page2Next);
  }

  // "New Page from File..." with File chosen in the open dialog (empty:
  // the dialog is cancelled), after the compression was chosen on the
  // parameters page.
  void addPage(const std::string& File, int32_t Compression = 0) {
    // The combo box can be set although its page is not the one shown. Its index is taken up when
    // a page is added, so each page of a document can have its own compression.
    form->cmbCompression->SetItemIndex(Compression);
    bool seen = false;
    // The answer is prepared before the click because the dialog is modal: the click does not
    // return until the dialog has closed. The flag proves that the dialog really appeared.
    answerOpenDialogSoon(File, &seen);
    click(form->btnNewFile);
    EXPECT_TRUE(seen);
  }

  // Zero-based: 0 is the format page, 1 the parameters, 2 the pages and 3 the end.
  int32_t shownPage() const { return shownWizardPage(*form->PageControl1); }

  TempFolder folder{"vxwizard"};
  // Held by pointer so that a test can destroy the wizard midway and look at the file it leaves
  // behind.
  std::unique_ptr<TMainForm> form;
  // Messages in the order they were raised. A test that provokes one and then goes on has to clear
  // the list, or its later checks for no errors fail.
  std::vector<std::string> errors;
  std::string colourPage;
  std::string bilevelPage;
};

TEST_F(WizardTest, StartsOnTheFormatPageWithPDFAndRLE) {
  EXPECT_EQ(form->Caption(), "Paginor");
  EXPECT_EQ(form->ClientWidth(), 509);
  EXPECT_EQ(form->ClientHeight(), 359);
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(form->rgpFormat->ItemIndex(), 0);
  EXPECT_EQ(form->cmbCompression->ItemIndex(), 0);
  EXPECT_EQ(form->cmbCompression->Text(), "RLE");
  EXPECT_FALSE(form->chkBandW->Checked());
  std::vector<std::string> captions;
  for (int32_t i = 0; i < form->PageControl1->PageCount(); ++i)
    captions.push_back(form->PageControl1->Pages(i)->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Output format", "Output Parameters", "Pages", "End"}));
}

// Going to PostScript, back to PDF and to PostScript again shows that "Auto" is removed and added
// anew, without entries piling up: 12, 13, then 12 papers.
TEST_F(WizardTest, FormatSwitchResetsTheFileNameAndThePaperList) {
  const std::string programFolder = IncludeTrailingPathDelimiter(ExtractFilePath(Application()->ExeName()));
  EXPECT_EQ(form->edtFilename->Text(), programFolder + "Test.pdf");
  EXPECT_EQ(itemsOf(form->cmbPaperSize),
            (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5", "US Letter", "US Legal",
                                      "US Ledger", "US Tabloid", "Auto"}));
  EXPECT_EQ(form->cmbPaperSize->Text(), "A4");

  struct Step {
    int32_t format;
    std::string fileName;
    size_t papers;
  };
  for (const Step& step : {Step{1, "Test.ps", 12}, Step{0, "Test.pdf", 13}, Step{1, "Test.ps", 12}}) {
    SCOPED_TRACE(step.fileName);
    // A typed name and US Letter (index 8) are set before each switch. Without them the default
    // name and A4 could simply be left over, and the reset would not show.
    typeInto(form->edtFilename, folder.path("typed.name"));
    form->cmbPaperSize->SetItemIndex(8);
    clickRadio(form->rgpFormat, step.format);
    EXPECT_EQ(form->rgpFormat->ItemIndex(), step.format);
    EXPECT_EQ(form->edtFilename->Text(), programFolder + step.fileName);
    EXPECT_EQ(itemsOf(form->cmbPaperSize).size(), step.papers);
    EXPECT_EQ(form->cmbPaperSize->Text(), "A4");
    EXPECT_EQ(form->cmbPaperSize->ItemIndex(), 4);
  }
  EXPECT_EQ(form->cmbPaperSize->Items()->IndexOf("Auto"), -1);
  EXPECT_TRUE(errors.empty());
}

// The document is open only between the second and third "Next": opened on leaving the parameters,
// closed on leaving the pages. Unlike a format switch, a restart keeps what was entered, so values
// other than the defaults are chosen here.
TEST_F(WizardTest, PagesFollowTheButtonsAndRestartKeepsTheChoices) {
  click(form->Page1Next);
  EXPECT_EQ(shownPage(), 1);
  const std::string file = folder.path("flow.pdf");
  typeInto(form->edtFilename, file);
  form->cmbCompression->SetItemIndex(3);
  form->chkBandW->SetChecked(true);
  click(form->Page2Next);
  EXPECT_EQ(shownPage(), 2);
  EXPECT_TRUE(form->VarnexaView1->IO()->PDFFileOpen());
  click(form->Page3Next);
  EXPECT_EQ(shownPage(), 3);
  EXPECT_FALSE(form->VarnexaView1->IO()->PDFFileOpen());
  click(form->btnRestart);
  EXPECT_EQ(shownPage(), 0);
  EXPECT_EQ(form->edtFilename->Text(), file);
  EXPECT_EQ(form->cmbCompression->ItemIndex(), 3);
  EXPECT_TRUE(form->chkBandW->Checked());
  EXPECT_TRUE(errors.empty());
}

// Page 1 and compression 2 both differ from the start state, so a second activation that set the
// window up again would be noticed.
TEST_F(WizardTest, ActivationAfterAMessageBoxKeepsThePageAndTheCompression) {
  click(form->Page1Next);
  form->cmbCompression->SetItemIndex(2);
  std::string shownText;
  closeMessageBoxSoon(&shownText);
  Application()->MessageBox("A message", "", false);
  activate(form.get());
  processPending();
  EXPECT_EQ(shownText, "A message");
  EXPECT_EQ(shownPage(), 1);
  EXPECT_EQ(form->cmbCompression->ItemIndex(), 2);
}

// Both formats share one list of compressions, but each maps an index to its own enumeration. The
// four pages go into a single document, which also shows that the compression can change from page
// to page.
TEST_F(WizardTest, CompressionIndexMapsToEachFormatsValue) {
  struct Case {
    int32_t index;
    TIOPDFCompression pdf;
    TIOPSCompression ps;
  };
  const Case cases[] = {{0, ioPDF_RLE, ioPS_RLE},
                        {1, ioPDF_G3FAX2D, ioPS_G3FAX2D},
                        {2, ioPDF_G4FAX, ioPS_G4FAX},
                        {3, ioPDF_JPEG, ioPS_JPEG}};
  const std::string pdf = folder.path("compressions.pdf");
  createDocument(0, pdf);
  for (const Case& c : cases) {
    // The fax pages get a bilevel image, the others a colour one.
    addPage(c.index == 1 || c.index == 2 ? bilevelPage : colourPage, c.index);
    // The parameters hold only the latest page's value, so it is checked inside the loop, before
    // the next page replaces it.
    EXPECT_EQ(form->VarnexaView1->IO()->Params()->PDF_Compression, c.pdf) << c.index;
  }
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
  // The run-length page is listed as plain "image"; the two fax codings share the name "ccitt" and
  // are told apart only by their K value below.
  EXPECT_EQ(pdfImageEncodings(pdf), (std::vector<std::string>{"image", "ccitt", "ccitt", "jpeg"}));
  // G3 two-dimensional coding has a positive K, G4 a negative one.
  EXPECT_EQ(faxK(readText(pdf)), (std::vector<int>{-1, 1}));

  click(form->btnRestart);
  const std::string ps = folder.path("compressions.ps");
  createDocument(1, ps);
  for (const Case& c : cases) {
    addPage(c.index == 1 || c.index == 2 ? bilevelPage : colourPage, c.index);
    EXPECT_EQ(form->VarnexaView1->IO()->Params()->PS_Compression, c.ps) << c.index;
  }
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(ghostscriptPageCount(ps), 4);
  const std::string text = readText(ps);
  // Three filters stand for four pages, as G3 and G4 both use CCITTFaxDecode.
  for (const char* filter : {"/RunLengthDecode", "/CCITTFaxDecode", "/DCTDecode"})
    EXPECT_NE(text.find(filter), std::string::npos) << filter;
  EXPECT_EQ(faxK(text), (std::vector<int>{-1, 1}));
}

TEST_F(WizardTest, PaperChoiceSetsThePageSize) {
  struct Case {
    int32_t paper;
    std::string size;
  };
  // Sizes are in points, 72 to the inch: US Letter is 8.5 x 11 inches, so 612 x 792, and A4 at 210
  // x 297 mm rounds to 595 x 842.
  for (const Case& c : {Case{4, "595 x 842"}, Case{8, "612 x 792"}, Case{9, "612 x 1008"}}) {
    SCOPED_TRACE(c.paper);
    const std::string pdf = folder.path("paper" + std::to_string(c.paper) + ".pdf");
    createDocument(0, pdf, c.paper);
    addPage(colourPage);
    click(form->Page3Next);
    // Back to the first page, where createDocument starts in the next round.
    click(form->btnRestart);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(pdfPageSize(pdf), c.size);
  }
  const std::string autoPdf = folder.path("auto.pdf");
  createDocument(0, autoPdf, 12);
  addPage(colourPage);
  addPage(bilevelPage);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Each page takes the size of its own image.
  std::string info;
  // With a page range, pdfinfo prints one numbered size line for each page instead of a single
  // size for the document; the pattern below relies on that number.
  ASSERT_TRUE(runProgram({"pdfinfo", "-f", "1", "-l", "2", autoPdf}, &info));
  std::smatch m;
  std::vector<std::string> sizes;
  // Each search resumes where the previous match ended. The match refers into the text, so info
  // must stay unchanged during the loop.
  for (auto it = info.cbegin(); std::regex_search(it, info.cend(), m, std::regex("Page +\\d+ size: +([0-9.]+ x [0-9.]+)"));
       it = m.suffix().first)
    sizes.push_back(m[1]);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_NE(sizes[0], sizes[1]);
}

// A document without pages still has to be a well-formed file that the tools open and count as 0
// pages, in both formats.
TEST_F(WizardTest, FinishWithoutPagesClosesAnEmptyDocument) {
  const std::string pdf = folder.path("empty.pdf");
  createDocument(0, pdf);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
  EXPECT_EQ(qpdfPageCount(pdf), 0);

  click(form->btnRestart);
  const std::string ps = folder.path("empty.ps");
  createDocument(1, ps);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(ghostscriptPageCount(ps), 0);
}

// "Finish" is never clicked, so closing the window has to complete the document. The file is read
// only after the form is destroyed.
TEST_F(WizardTest, ClosingOnThePagesPageLeavesACompleteDocument) {
  const std::string pdf = folder.path("closed.pdf");
  createDocument(0, pdf);
  addPage(colourPage);
  addPage(bilevelPage, 2);
  form->Close();
  form.reset();
  EXPECT_TRUE(qpdfAccepts(pdf));
  EXPECT_EQ(qpdfPageCount(pdf), 2);
}

// Here the form is destroyed without a call to Close, so destruction alone has to finish the file.
TEST_F(WizardTest, ClosingOnThePagesPageLeavesACompletePostScriptDocument) {
  const std::string ps = folder.path("closed.ps");
  createDocument(1, ps);
  addPage(colourPage);
  form.reset();
  EXPECT_EQ(ghostscriptPageCount(ps), 1);
}

TEST_F(WizardTest, CreateNewKeepsTheNameAndOverwritesTheDocument) {
  const std::string pdf = folder.path("again.pdf");
  createDocument(0, pdf);
  addPage(colourPage);
  addPage(colourPage);
  addPage(colourPage);
  click(form->Page3Next);
  ASSERT_EQ(qpdfPageCount(pdf), 3);
  click(form->btnRestart);
  EXPECT_EQ(form->edtFilename->Text(), pdf);
  click(form->Page1Next);
  // The document of the first round is replaced once the user agrees.
  std::string asked;
  // Prepared before the click, since the question opens inside it. The steps are written out
  // because createDocument prepares no answer.
  answerQuestionSoon(true, &asked);
  click(form->Page2Next);
  EXPECT_FALSE(asked.empty());
  addPage(bilevelPage);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(qpdfAccepts(pdf));
  // One page, not four: the three pages of the first round are replaced, not added to.
  EXPECT_EQ(qpdfPageCount(pdf), 1);
}

// The wizard asks only about documents it has written itself in this run. The rounds cover an
// older foreign file, the same name refused, another name, and the first name accepted, for each
// format.
TEST_F(WizardTest, CreateNewAsksBeforeReplacingADocumentOfThisRun) {
  struct Format {
    int32_t index;
    const char* extension;
    std::function<int(const std::string&)> pages;
  };
  const Format formats[] = {{0, ".pdf", [](const std::string& F) { return qpdfPageCount(F); }},
                            {1, ".ps", [](const std::string& F) { return ghostscriptPageCount(F); }}};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.extension);
    const std::string first = folder.path(std::string("kept") + f.extension);
    const std::string second = folder.path(std::string("other") + f.extension);
    // A file the wizard did not make in this run is replaced without a
    // question, through the writers' own replacement at the close.
    ASSERT_TRUE(writeFile(first, std::string("an older file")));
    createDocument(f.index, first);
    addPage(colourPage);
    addPage(colourPage);
    click(form->Page3Next);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(f.pages(first), 2);
    // The exact bytes are kept, so that the later comparisons notice a rewrite even if the page
    // count stays the same.
    const Bytes written = readFile(first);

    click(form->btnRestart);
    EXPECT_EQ(readFile(first), written) << "\"Create New\" leaves the document as it is";

    // The same name: asked; No keeps the document and the user on the
    // parameters page, with no document open.
    click(form->Page1Next);
    std::string asked;
    answerQuestionSoon(false, &asked);
    click(form->Page2Next);
    EXPECT_EQ(asked, "A file already exists of the name, \"kept" + std::string(f.extension) +
                         "\".\nDo you want to replace it?");
    EXPECT_EQ(shownPage(), 1);
    EXPECT_FALSE(form->VarnexaView1->IO()->PDFFileOpen());
    EXPECT_FALSE(form->VarnexaView1->IO()->PSFileOpen());
    EXPECT_EQ(readFile(first), written);

    // Another name: no question, and both documents are there.
    asked.clear();
    // No question is expected, so this timer is still waiting afterwards. It must be deleted
    // before the next step, or it would answer No to the question meant for Yes. Had it fired and
    // deleted itself, the guarded pointer would be null and the delete harmless.
    const QPointer<QTimer> watch = answerQuestionSoon(false, &asked);
    typeInto(form->edtFilename, second);
    click(form->Page2Next);
    EXPECT_EQ(shownPage(), 2);
    addPage(bilevelPage);
    click(form->Page3Next);
    processPending();
    EXPECT_EQ(asked, "");
    delete watch.data();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(readFile(first), written);
    EXPECT_EQ(f.pages(second), 1);

    // The first name again, answered Yes: replaced by the new document.
    click(form->btnRestart);
    click(form->Page1Next);
    typeInto(form->edtFilename, first);
    answerQuestionSoon(true, &asked);
    click(form->Page2Next);
    // The text was found empty after the previous step, so anything in it now comes from this
    // question.
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(shownPage(), 2);
    addPage(bilevelPage);
    click(form->Page3Next);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(f.pages(first), 1);
    EXPECT_EQ(f.pages(second), 1);
    // Leaves the wizard on its first page for the next format.
    click(form->btnRestart);
  }
}

TEST_F(WizardTest, UnwritableFileStaysOnTheParametersPageWithNoDocument) {
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    clickRadio(form->rgpFormat, format);
    click(form->Page1Next);
    // The parent folder does not exist, so creating the file fails for any user, whatever their
    // permissions.
    typeInto(form->edtFilename, folder.path("no-such-folder/out.doc"));
    click(form->Page2Next);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("Cannot create file"), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find("no-such-folder/out.doc"), std::string::npos) << errors.front();
    EXPECT_EQ(shownPage(), 1);
    EXPECT_FALSE(form->VarnexaView1->IO()->PDFFileOpen());
    EXPECT_FALSE(form->VarnexaView1->IO()->PSFileOpen());
    // Cleared so that the check at the end of the round speaks only for the second, valid name.
    errors.clear();

    // Another name then goes on.
    const std::string file = folder.path(format == 0 ? "fixed.pdf" : "fixed.ps");
    typeInto(form->edtFilename, file);
    click(form->Page2Next);
    EXPECT_EQ(shownPage(), 2);
    click(form->Page3Next);
    click(form->btnRestart);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(fileExists(file));
  }
}

TEST_F(WizardTest, ADocumentThatCannotBeCompletedKeepsTheUserOnThePages) {
  createDocument(0, folder.path("toolarge.pdf"));
  addPage(colourPage);
  ASSERT_EQ(shownPage(), 2);
  ASSERT_TRUE(errors.empty());
  // The PDF is written at "Finish": a file size limit makes that fail.
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process. When it is ignored, the
  // write returns an error instead, and the wizard can report it.
  const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = kept;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
  // restored without privileges.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  click(form->Page3Next);
  // Restored before any check, because the limit applies to every file the test process writes.
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptSignal);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(shownPage(), 2);
}

// PostScript is used because its pages are written as they are added, so stopping the work makes
// the adding itself fail.
TEST_F(WizardTest, APageTheWriterStopsIsReported) {
  createDocument(1, folder.path("stopped.ps"));
  TVarnexaIO* io = form->VarnexaView1->IO();
  // The user stops the work while the page is being written, after the
  // file was read.
  bool loaded = false;
  // Loading reports progress too. The flag turns true when the load finishes, so the abort hits
  // only the writing that follows.
  io->OnFinishWork = [&loaded](TObject*) { loaded = true; };
  io->OnProgress = [io, &loaded](TObject*, int32_t) {
    if (loaded) io->SetAborting(true);
  };
  addPage(colourPage);
  // Both handlers refer to a local variable, while the form lives on until TearDown, so they must
  // be removed before the test returns.
  io->OnProgress = nullptr;
  io->OnFinishWork = nullptr;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.front(), "The page could not be added to the document.");
  EXPECT_EQ(shownPage(), 2);
}

TEST_F(WizardTest, BlackAndWhiteFilePagesReachThePDFAsOneBitImages) {
  struct Case {
    bool blackAndWhite;
    int32_t compression;
    int bits;
  };
  for (const Case& c : {Case{true, 0, 1}, Case{true, 2, 1}, Case{false, 0, 8}}) {
    SCOPED_TRACE(std::to_string(c.blackAndWhite) + " " + std::to_string(c.compression));
    // Two cases share compression 0, so the name carries both values: bw01, bw21 and bw00. A
    // repeated name would bring up the replace question.
    const std::string pdf = folder.path("bw" + std::to_string(c.compression) + std::to_string(c.blackAndWhite) + ".pdf");
    form->chkBandW->SetChecked(c.blackAndWhite);
    createDocument(0, pdf);
    addPage(colourPage, c.compression);
    click(form->Page3Next);
    click(form->btnRestart);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(qpdfAccepts(pdf));
    EXPECT_EQ(pdfImageBits(pdf), std::vector<int>{c.bits});
  }
}

TEST_F(WizardTest, CancelledDialogOrUnreadableFileAddsNoPage) {
  // The length is given because the data contains zero bytes, at which a plain literal would end.
  // The 18 bytes are the signature (8), a chunk length of 13 (4), the chunk type (4) and only two
  // of those 13 bytes.
  const std::string damaged = folder.write("damaged.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xff", 18));
  const std::string notAnImage = folder.write("notes.png", std::string("just some text, not a picture"));
  const std::string pdf = folder.path("some.pdf");
  createDocument(0, pdf);
  addPage(colourPage);
  addPage("");
  addPage(damaged);
  addPage(notAnImage);
  EXPECT_EQ(shownPage(), 2);
  click(form->Page3Next);
  EXPECT_TRUE(qpdfAccepts(pdf));
  // Only the first page counts; the cancelled dialog and both unreadable files leave no trace in
  // the document.
  EXPECT_EQ(qpdfPageCount(pdf), 1);
}

TEST_F(WizardTest, ViewFileOpensTheDocumentWithTheDesktopsProgram) {
  // A desktop of the test's own whose program for PDF files records its
  // arguments; the system's data folder stays last, for the MIME database.
  const std::string record = folder.path("args.txt");
  // The script writes to a side file and renames it. The test waits for the record to exist, so it
  // must never appear half written.
  const std::string handler = folder.write(
      "viewer.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part'\nmv '" + record + ".part' '" + record + "'\n");
  ASSERT_EQ(::chmod(handler.c_str(), 0700), 0);
  for (const char* sub : {"home", "config", "data/applications", "sysconfig"})
    ASSERT_TRUE(runProgram({"mkdir", "-p", folder.path(sub)}));
  folder.write("data/applications/vxwizard-viewer.desktop",
               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + handler + "\" %f\nMimeType=application/pdf;\n");
  folder.write("config/mimeapps.list", "[Default Applications]\napplication/pdf=vxwizard-viewer.desktop;\n");
  ScopedEnvironment environment;
  environment.set("HOME", folder.path("home"));
  environment.set("XDG_CONFIG_HOME", folder.path("config"));
  environment.set("XDG_DATA_HOME", folder.path("data"));
  environment.set("XDG_DATA_DIRS", "/usr/share");
  environment.set("XDG_CONFIG_DIRS", folder.path("sysconfig"));
  environment.set("XDG_CURRENT_DESKTOP", "");

  const std::string pdf = folder.path("viewed.pdf");
  createDocument(0, pdf);
  addPage(colourPage);
  click(form->Page3Next);
  click(form->btnOpen);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // The viewer runs as a separate process, so its record can appear some time after the click has
  // returned.
  EXPECT_TRUE(processEventsUntil([&] { return fileExists(record); }, 10000));
  // The script prints one line per argument, so this also shows that the viewer got exactly one
  // argument, the plain path.
  EXPECT_EQ(readText(record), pdf + "\n");
  EXPECT_EQ(shownPage(), 3);
}

// The fixture leaves SANE without backends, so the request ends in a message. The page already
// added and the open document must survive it.
TEST_F(WizardTest, ScannerPageWithoutAcquisitionDevicesAddsNoPage) {
  const std::string pdf = folder.path("scanner.pdf");
  createDocument(0, pdf);
  addPage(colourPage);
  std::string shownText;
  closeMessageBoxSoon(&shownText);
  click(form->btnNewAcquire);
  EXPECT_EQ(shownText, "No acquisition devices could be located on your computer.");
  EXPECT_EQ(shownPage(), 2);
  click(form->Page3Next);
  ASSERT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(qpdfPageCount(pdf), 1);
}

}  // namespace
}  // namespace varnexa::testing
