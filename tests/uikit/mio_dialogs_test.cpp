// The multi-image front end's dialogs as a program reaches them: the
// contact-sheet save form (sheets checked with ImageMagick), the
// save-parameters preview of one image or of all, and the open dialog with
// several files chosen.

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "tests/uikit/uikit_test_support.h"
#include "platform/gui/printer.h"
#include "uikit/contact_sheet_form.h"
#include "uikit/print_forms.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::TempFolder;

using testing::record;
using testing::typeInto;
using testing::widgetOf;

// Once a modal window is on screen, hands it to Answer.
void whenModal(std::function<void(QWidget&)> Answer, bool& Seen) {
  // Seen is captured by reference and written later from the timer, so the caller's bool must
  // outlive the modal call. It is reset here and set only just before Answer runs, which lets a
  // test tell an answered dialog from one that did not open.
  Seen = false;
  auto* poll = new QTimer;
  poll->setInterval(10);
  // Callers arm this first and then make the call that opens the dialog. That call blocks, so the
  // ticks are delivered by the dialog's own event loop, and Answer runs inside the blocked call.
  QObject::connect(poll, &QTimer::timeout, [poll, Answer, &Seen] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    Seen = true;
    // The poll stops before Answer runs, since Answer may start an event loop of its own and a
    // further tick would answer twice. The timer is freed with deleteLater because this lambda is
    // running from its signal.
    poll->stop();
    poll->deleteLater();
    Answer(*modal);
  });
  poll->start();
}

// The form of class Form whose window is Modal, found among the forms.
template <class Form>
Form* shownForm(QWidget& Modal) {
  // The cast selects by class and the widget comparison by window, so a second form of the same
  // class is not mistaken for the one on screen. With no match the result is null, which callers
  // assert on before using it.
  for (int32_t i = 0; i < widgetHalfHooks().FormCount(); ++i)
    if (auto* form = dynamic_cast<Form*>(widgetHalfHooks().FormAt(i)))
      if (widgetOf(form) == &Modal) return form;
  return nullptr;
}

bool fileExists(const std::string& Name) {
  std::FILE* f = std::fopen(Name.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

// Five coloured images in a list.
class MioDialogs : public ::testing::Test {
protected:
  // Widths run 60, 70, 80, 90, 100 and qualities 80 to 84, so each image can be told from the
  // others by its settings. Params(i) is used only after image i has been appended.
  void SetUp() override {
    for (int32_t i = 0; i < 5; ++i) {
      TVXBitmap image;
      ASSERT_TRUE(image.Allocate(60 + i * 10, 40, TColor(0x3030F0 + i * 0x200000), 255));
      list.AppendImage(&image);
      mio->Params(i)->FileType = ioJPEG;
      mio->Params(i)->JPEG_Quality = 80 + i;
    }
  }
  // Declaration order matters: mio is built from the address of list, so list has to be
  // constructed before it and destroyed after it.
  TempFolder folder{"vxmiodlg"};
  TVXMultiBitmap list;
  std::unique_ptr<TVarnexaMIO> mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
};

// Saving: two sheets of 2 x 2 thumbnails for five images, as typed; the
// files are images of the typed size, and the values are kept.
TEST_F(MioDialogs, ContactSheetsAreSavedAsTyped) {
  const std::string base = folder.path("sheet.png");
  bool seen = false, saveEnabledAtFirst = true;
  std::string caption, heading;
  int32_t sheets = 0, previewWidth = 0;
  // The handler copies what it sees into locals, and the checks follow once the dialog has closed,
  // when the form need no longer exist.
  whenModal(
      [&](QWidget& modal) {
        TfvxPrnForm4* form = shownForm<TfvxPrnForm4>(modal);
        ASSERT_NE(form, nullptr);
        caption = form->DialogCaption();
        heading = form->edtHeading->Text();
        // Read before a file name is typed: the form opens with no name, and Save is expected to
        // be disabled until there is one.
        saveEnabledAtFirst = form->btnSave->Enabled();
        typeInto(form->edtWidth, "400");
        typeInto(form->edtHeight, "300");
        typeInto(form->edtColumns, "2");
        typeInto(form->edtRows, "2");
        typeInto(form->edtBaseFilename, base);
        // Five images at 2 x 2 = 4 to a sheet need two sheets, the second holding one image.
        sheets = form->SheetCount();
        // The preview is drawn with the typed values before its bitmap is measured, so the width
        // read next should be the typed 400.
        form->PrintPreview();
        previewWidth = form->VarnexaView1->GetVXBitmap()->Width();
        form->btnSave->Click();
      },
      seen);
  // The empty first argument leaves the caption to the form's default, and the second one arrives
  // as the heading.
  EXPECT_TRUE(mio->DoSavePreviewDialog(std::string(), "Holiday"));
  EXPECT_TRUE(seen);
  EXPECT_EQ(caption, "Save Contact Sheets");
  EXPECT_EQ(heading, "Holiday");
  EXPECT_FALSE(saveEnabledAtFirst);
  EXPECT_EQ(sheets, 2);
  EXPECT_EQ(previewWidth, 400);
  // The first sheet takes the typed name unchanged; the second gets _2 before the extension.
  for (const std::string& name : {base, folder.path("sheet_2.png")}) {
    std::string size;
    EXPECT_TRUE(testing::runProgram({"identify", "-format", "%wx%h", name}, &size)) << name;
    EXPECT_EQ(size, "400x300") << name;
  }
  EXPECT_FALSE(fileExists(folder.path("sheet_3.png")));
  const TIOPrintPreviewParams* params = mio->PrintPreviewParams();
  EXPECT_EQ(params->ContactSheetWidth, 400);
  EXPECT_EQ(params->ContactSheetHeight, 300);
  EXPECT_EQ(params->ThumbnailColumns, 2);
  EXPECT_EQ(params->ThumbnailRows, 2);
}

TEST_F(MioDialogs, CancellingTheSheetsChangesNothing) {
  // record turns the parameters into one string, so a single comparison before and after covers
  // every field it writes out.
  const std::string before = record(*mio->PrintPreviewParams());
  const std::string base = folder.path("never.png");
  bool seen = false;
  whenModal(
      [&](QWidget& modal) {
        TfvxPrnForm4* form = shownForm<TfvxPrnForm4>(modal);
        ASSERT_NE(form, nullptr);
        typeInto(form->edtColumns, "7");
        typeInto(form->edtBaseFilename, base);
        form->btnCancel->Click();
      },
      seen);
  EXPECT_FALSE(mio->DoSavePreviewDialog("Sheets", std::string()));
  EXPECT_TRUE(seen);
  EXPECT_EQ(record(*mio->PrintPreviewParams()), before);
  EXPECT_FALSE(fileExists(base));
}

// The save-parameters form edits one image's settings, or image 0's for all
// of them; Cancel and a handler that takes over leave the settings alone.
TEST_F(MioDialogs, PreviewsEditOneImageOrAll) {
  struct Case {
    int32_t idx;
    const char* button;
    bool result;
    int32_t expected[5];
  };
  // The handler types 30. With index 3 and OK only the fourth value changes, from 83 to 30; Cancel
  // keeps 83; index -7 stands for all images and gives 30 five times.
  const Case cases[] = {{3, "btnOK", true, {80, 81, 82, 30, 84}},
                        {3, "btnCancel", false, {80, 81, 82, 83, 84}},
                        {-7, "btnOK", true, {30, 30, 30, 30, 30}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.idx) + c.button);
    // The cases share one list, so the qualities an earlier case changed are put back to 80 to 84
    // first.
    for (int32_t i = 0; i < 5; ++i) mio->Params(i)->JPEG_Quality = 80 + i;
    bool seen = false;
    whenModal(
        [&](QWidget& modal) {
          auto* quality = modal.findChild<QSpinBox*>(QStringLiteral("edtJPEGQuality"));
          ASSERT_NE(quality, nullptr);
          quality->setValue(30);
          modal.findChild<QPushButton*>(QLatin1String(c.button))->click();
        },
        seen);
    mio->SetSimplifiedParamsDialogs(false);
    EXPECT_EQ(mio->DoPreviews(c.idx, TPreviewParams{ppJPEG}), c.result);
    EXPECT_TRUE(seen);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(mio->Params(i)->JPEG_Quality, c.expected[i]) << i;
  }
  bool handlerRan = false;
  // No whenModal is armed from here on, so the remaining calls are expected to return false
  // without opening a form that would wait for an answer.
  mio->OnDoPreviews = [&](TObject*, bool& Handled) {
    handlerRan = true;
    Handled = true;
  };
  EXPECT_FALSE(mio->DoPreviews(0, TPreviewParams{ppJPEG}));
  EXPECT_TRUE(handlerRan);
  // The handler is removed so that the two results below come from the index alone: -9 needs a
  // view, and 9 lies past the last image, 4.
  mio->OnDoPreviews = nullptr;
  // The view's current image: there is no view.
  EXPECT_FALSE(mio->DoPreviews(-9, TPreviewParams{ppJPEG}));
  EXPECT_FALSE(mio->DoPreviews(9, TPreviewParams{ppJPEG}));
}

// The multi-image print form prints every image on its own page, or pages
// of thumbnails; the thumbnail choice is kept for the next opening.
TEST_F(MioDialogs, PrintFormPrintsImagesOrThumbnails) {
  TPrinter printer;
  printer.SetPaperSize(4, 6);
  printer.SetResolution(30);
  const std::string pdf = folder.path("list.pdf");
  printer.SetOutputFileName(pdf);
  // The local printer becomes the one the program prints to, so the previous one must be put back
  // before this function ends and printer is destroyed.
  TPrinter* previous = SetPrinter(&printer);
  mio->SetResetPrinter(false);
  mio->PrintPreviewParams()->DlgMaximized = false;
  struct Case {
    bool thumbnailArgument;
    bool storedBefore;
    bool expectThumbnails;
    const char* pages;
  };
  // Thumbnails are expected when either the argument or the stored value asks for them. Five
  // images at four to a page make 2 pages; printed singly they make 5.
  const Case cases[] = {{true, false, true, "2"}, {false, true, true, "2"}, {false, false, false, "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.thumbnailArgument) + std::to_string(c.storedBefore));
    // The PDF of the case before is deleted, so pdfinfo cannot report on a stale file.
    std::remove(pdf.c_str());
    mio->PrintPreviewParams()->PrintThumbnails = c.storedBefore;
    bool seen = false;
    int32_t sizeItem = -1;
    whenModal(
        [&](QWidget& modal) {
          TfvxPrnForm3* form = shownForm<TfvxPrnForm3>(modal);
          ASSERT_NE(form, nullptr);
          // The choice is read before the grid is typed, so it is the one the form opened with.
          sizeItem = form->cmbPrintSize->ItemIndex();
          typeInto(form->edtThumbnailColumns, "2");
          typeInto(form->edtThumbnailRows, "2");
          form->btnPrint->Click();
        },
        seen);
    EXPECT_TRUE(mio->DoPrintPreviewDialog("List job", false, std::string(), c.thumbnailArgument));
    EXPECT_TRUE(seen);
    EXPECT_EQ(sizeItem == TfvxPrnForm3::kThumbnailsItem, c.expectThumbnails);
    EXPECT_EQ(mio->PrintPreviewParams()->PrintThumbnails, c.expectThumbnails);
    std::string info;
    EXPECT_TRUE(testing::runProgram({"pdfinfo", pdf}, &info));
    // The padding before the number and the line break after it make the match exact: 2 does not
    // match 12 or 20.
    EXPECT_NE(info.find("Pages:           " + std::string(c.pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           List job\n"), std::string::npos) << info;
  }
  // Cancel: no print, the values as they were.
  std::remove(pdf.c_str());
  const std::string before = record(*mio->PrintPreviewParams());
  bool seen = false;
  whenModal(
      [&](QWidget& modal) {
        TfvxPrnForm3* form = shownForm<TfvxPrnForm3>(modal);
        ASSERT_NE(form, nullptr);
        typeInto(form->Edit1, "2");
        form->btnCancel->Click();
      },
      seen);
  EXPECT_FALSE(mio->DoPrintPreviewDialog());
  EXPECT_TRUE(seen);
  EXPECT_EQ(record(*mio->PrintPreviewParams()), before);
  EXPECT_FALSE(fileExists(pdf));
  // If the previous printer is this local one, null is set instead, so no pointer to a destroyed
  // object stays behind.
  SetPrinter(previous == &printer ? nullptr : previous);
}

// Several files chosen in the pack's open dialog come back joined by "|".
TEST_F(MioDialogs, OpenDialogWithSeveralFiles) {
  const std::string a = folder.path("a.png"), b = folder.path("b.png");
  testing::writeImage(a, 8, 8, ioPNG);
  testing::writeImage(b, 8, 8, ioPNG);
  bool seen = false;
  testing::answerPackFileDialog(
      [&](QFileDialog& browser) {
        // The folder is set first because the names typed next are bare. Quoted names separated by
        // a space are how QFileDialog takes several files.
        browser.setDirectory(QString::fromStdString(folder.path()));
        testing::typeName(browser, QStringLiteral("\"a.png\" \"b.png\""));
        // accept is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual, so QFileDialog's own checks of the typed name still run.
        static_cast<QDialog&>(browser).accept();
      },
      seen);
  const std::string chosen = mio->ExecuteOpenDialog("Open", -1, -1, false, true);
  EXPECT_TRUE(seen);
  EXPECT_EQ(chosen, a + "|" + b);
}

}  // namespace
}  // namespace varnexa
