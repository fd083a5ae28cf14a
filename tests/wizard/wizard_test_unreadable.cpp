// "New Page from File..." with files that do not make a page: damaged or
// empty files, files that are no image, and images the document writer
// refuses. The wizard shows why in a message box, as the program does for
// every failing handler, adds nothing and stays on the pages; the document
// it then writes is whole.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <memory>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "platform/widgets/application.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "viewer/varnexa_view.h"
#include "wizard/umain.h"
#include "wizard_test_support.h"

namespace varnexa::testing {
namespace {

class WizardUnreadableTest : public PackSuite {
protected:
  void SetUp() override {
    configureSane("");
    // As the program has it: what a handler raises is shown in a message
    // box.
    Application()->OnException = [this](TObject*, const std::exception& E) {
      errors.push_back(E.what());
      Application()->ShowException(E);
    };
    form = std::make_unique<TMainForm>(nullptr);
    form->DoCreate();
    form->Show();
    activate(form.get());
    ASSERT_TRUE(processEventsUntil([&] { return !form->TabSheet2->TabVisible(); }));
    goodPage = folder.path("good.png");
    ASSERT_TRUE(runImageMagick({"-size", "64x48", "gradient:red-blue", "PNG24:" + goodPage}));
  }

  void TearDown() override {
    form.reset();
    Application()->OnException = nullptr;
  }

  void createDocument(int32_t Format, const std::string& FileName) {
    if (form->rgpFormat->ItemIndex() != Format) clickRadio(form->rgpFormat, Format);
    click(form->Page1Next);
    typeInto(form->edtFilename, FileName);
    click(form->Page2Next);
    ASSERT_EQ(shownPage(), 2);
  }

  // "New Page from File..." with File chosen; the text of the message box
  // it showed, empty when none.
  std::string addPage(const std::string& File, int32_t Compression = 0) {
    form->cmbCompression->SetItemIndex(Compression);
    errors.clear();
    bool seen = false;
    std::string shown;
    answerOpenDialogSoon(File, &seen);
    const QPointer<QTimer> watch = closeMessageBoxSoon(&shown);
    click(form->btnNewFile);
    // A watch that met no box must not close one shown later.
    delete watch.data();
    EXPECT_TRUE(seen);
    // The box shows what was raised, and only that.
    EXPECT_LE(errors.size(), 1u);
    EXPECT_EQ(shown, errors.empty() ? std::string() : errors.front());
    return shown;
  }

  int32_t shownPage() const { return shownWizardPage(*form->PageControl1); }

  TempFolder folder{"vxwizunread"};
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> errors;
  std::string goodPage;
};

TEST_F(WizardUnreadableTest, FilesThatDoNotLoadAreReportedAndAddNoPage) {
  const std::string jpeg = folder.path("whole.jpg");
  ASSERT_TRUE(runImageMagick({"-size", "96x64", "gradient:green-yellow", "-quality", "90", jpeg}));
  const std::string ppm = folder.path("whole.ppm");
  ASSERT_TRUE(runImageMagick({"-size", "32x24", "gradient:white-black", "-depth", "8", "PPM:" + ppm}));
  const std::string jpegBytes = readText(jpeg);
  const std::string ppmBytes = readText(ppm);

  struct Case {
    std::string name;
    std::string bytes;
    // Whether the front end reads it: a JPEG whose scan data ends early is
    // read with a warning and the rest made up; it makes a page.
    bool loads;
  };
  const Case cases[] = {
      {"header-cut.jpg", jpegBytes.substr(0, 24), false},
      {"scan-cut.jpg", jpegBytes.substr(0, jpegBytes.size() * 3 / 4), true},
      {"empty.png", std::string(), false},
      {"raster-cut.ppm", ppmBytes.substr(0, ppmBytes.size() - 100), false},
      {"notes.png", "just some text, not a picture", false},
      {"notes.txt", "just some text, not a picture", false},
  };

  const std::string pdf = folder.path("unreadable.pdf");
  createDocument(0, pdf);
  ASSERT_TRUE(addPage(goodPage).empty());
  int pages = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.write(c.name, c.bytes);
    const std::string shown = addPage(file);
    EXPECT_EQ(shownPage(), 2);
    if (c.loads) {
      EXPECT_EQ(shown, "");
      EXPECT_GT(form->VarnexaView1->IO()->Params()->JPEG_WarningTot, 0) << "read without a warning";
      ++pages;
      continue;
    }
    const std::string start = "The file \"" + c.name + "\" could not be read: ";
    ASSERT_EQ(shown.substr(0, start.size()), start) << shown;
    // The reason the front end kept from its failure path, not a text of
    // the wizard's own.
    const std::string reason = form->VarnexaView1->IO()->LastFailure();
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(shown, start + reason + ".");
  }
  click(form->Page3Next);
  EXPECT_EQ(shownPage(), 3);
  EXPECT_TRUE(qpdfAccepts(pdf));
  EXPECT_EQ(qpdfPageCount(pdf), pages);
}

TEST_F(WizardUnreadableTest, APageTheWriterRefusesIsReportedAndTheDocumentStaysWhole) {
  // JPEG coding stops at 65500 pixels a side: the writers refuse such a
  // page.
  const std::string wide = folder.write("wide.ppm", "P6\n70000 2\n255\n" + std::string(70000 * 2 * 3, '\x80'));
  constexpr int32_t kJpeg = 3;
  struct Format {
    int32_t index;
    std::string file;
  };
  for (const Format& f : {Format{0, "refused.pdf"}, Format{1, "refused.ps"}}) {
    SCOPED_TRACE(f.file);
    const std::string document = folder.path(f.file);
    createDocument(f.index, document);
    ASSERT_TRUE(addPage(goodPage, kJpeg).empty());
    // The coder raises its refusal; the box shows the coder's words.
    const std::string shown = addPage(wide, kJpeg);
    EXPECT_NE(shown.find("65500"), std::string::npos) << shown;
    EXPECT_EQ(shownPage(), 2);
    // The document goes on: the next page is added and the close is whole.
    EXPECT_TRUE(addPage(goodPage, kJpeg).empty());
    click(form->Page3Next);
    ASSERT_EQ(shownPage(), 3);
    if (f.index == 0) {
      EXPECT_TRUE(qpdfAccepts(document));
      EXPECT_EQ(qpdfPageCount(document), 2);
    } else {
      EXPECT_EQ(ghostscriptPageCount(document), 2);
    }
    click(form->btnRestart);
  }
}

}  // namespace
}  // namespace varnexa::testing
