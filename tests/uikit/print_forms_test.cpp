// The single-image print forms, reached through the front end's
// DoPrintPreviewDialog as a program reaches them: values changed in the
// form as a user types them, printing to the PDF-file printer checked with
// poppler's pdfinfo and pdftoppm, and Cancel leaving everything as it was.

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "platform/gui/printer.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/print_forms.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ReferenceImage;
using testing::TempFolder;

using testing::record;
using testing::typeInto;
using testing::widgetOf;

// Once the form that OnIOPreview announced is on screen, hands it to Answer.
void whenPrintFormShown(TVarnexaIO& IO, std::function<void(detail::PrintFormBase&)> Answer, bool& Seen) {
  Seen = false;
  IO.OnIOPreview = [Answer, &Seen](TObject*, TObject* PreviewForm) {
    auto* form = dynamic_cast<detail::PrintFormBase*>(PreviewForm);
    ASSERT_NE(form, nullptr);
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, form, Answer, &Seen] {
      if (!widgetOf(form)->isVisible()) return;
      Seen = true;
      poll->stop();
      poll->deleteLater();
      Answer(*form);
    });
    poll->start();
  };
}

constexpr int kDpi = 50;

// A red 150 x 100 image at 50 dots per inch (3 x 2 inches printed at its
// own size), a printer of its own on 4 x 6 inch paper at 50 dots per inch
// writing a PDF file.
class PrintForms : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(io.VXBitmap()->Allocate(150, 100, 0x0000FF, 255));
    io.Params()->SetDpiX(kDpi);
    io.Params()->SetDpiY(kDpi);
    io.SetResetPrinter(false);
    printer.SetPaperSize(4, 6);
    printer.SetResolution(kDpi);
    printer.SetOutputFileName(pdf);
    previous = SetPrinter(&printer);
  }
  void TearDown() override { SetPrinter(previous == &printer ? nullptr : previous); }

  std::string pdfInfo(const std::string& Key) {
    std::string out;
    EXPECT_TRUE(testing::runProgram({"pdfinfo", pdf}, &out));
    const size_t at = out.find(Key + ":");
    if (at == std::string::npos) return {};
    const size_t from = out.find_first_not_of(' ', at + Key.size() + 1);
    return out.substr(from, out.find('\n', from) - from);
  }
  ReferenceImage firstPage() {
    const std::string base = folder.path("page");
    EXPECT_TRUE(testing::runProgram({"pdftoppm", "-r", std::to_string(kDpi), "-f", "1", "-l", "1", "-singlefile",
                                     pdf, base}));
    return testing::readPnm(testing::readFile(base + ".ppm"));
  }
  static bool isRed(const ReferenceImage& Image, int x, int y) {
    const uint8_t* p = Image.at(x, y);
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }
  static bool fileExists(const std::string& Name) {
    std::FILE* f = std::fopen(Name.c_str(), "rb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
  }

  TempFolder folder{"vxprnform"};
  std::string pdf = folder.path("out.pdf");
  TVarnexaIO io{nullptr};
  TPrinter printer;
  TPrinter* previous = nullptr;
};

// Both forms open with the stored settings, take what the user types and
// print it: the image at its own size, placed by the chosen margins and
// position on the one page of the PDF file; the choices are kept.
TEST_F(PrintForms, ChangedSettingsPrintAndAreKept) {
  struct Case {
    TVXDialogType type;
    const char* caption;
  };
  for (const Case& c : {Case{vxdtDialog, "Print"}, Case{vxdtMaxi, "Print"}}) {
    SCOPED_TRACE(int(c.type));
    std::remove(pdf.c_str());
    TIOPrintPreviewParams* params = io.PrintPreviewParams();
    *params = TIOPrintPreviewParams();
    params->MarginTop = 0.5;
    params->MaxiDlgMaximized = false;
    bool seen = false;
    std::string caption, top;
    whenPrintFormShown(
        io,
        [&](detail::PrintFormBase& form) {
          caption = form.DialogCaption();
          top = form.Edit1->Text();
          typeInto(form.Edit2, "0.75");  // left margin
          typeInto(form.Edit1, "1.5");   // top margin
          form.cmbPrintSize->SetItemIndex(psNormal);
          form.cmbPosition->SetItemIndex(ppTopLeft);
          TButton* print = c.type == vxdtMaxi ? static_cast<TfvxPrnForm1&>(form).btnPrint
                                              : static_cast<TfvxPrnForm2&>(form).btnOK;
          print->Click();
        },
        seen);
    EXPECT_TRUE(io.DoPrintPreviewDialog(c.type, "Red job"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(top, "0.5");
    EXPECT_DOUBLE_EQ(params->MarginLeft, 0.75);
    EXPECT_DOUBLE_EQ(params->MarginTop, 1.5);
    EXPECT_EQ(params->Size, psNormal);
    EXPECT_EQ(params->Position, ppTopLeft);
    ASSERT_TRUE(fileExists(pdf));
    EXPECT_EQ(pdfInfo("Pages"), "1");
    EXPECT_EQ(pdfInfo("Title"), "Red job");
    EXPECT_EQ(pdfInfo("Page size").substr(0, 13), "288 x 432 pts");
    // 3 x 2 inches from (0.75, 1.5): red inside, white around.
    const ReferenceImage page = firstPage();
    EXPECT_TRUE(isRed(page, int(1.0 * kDpi), int(2.0 * kDpi)));
    EXPECT_TRUE(isRed(page, int(3.6 * kDpi), int(3.4 * kDpi)));
    EXPECT_FALSE(isRed(page, int(0.5 * kDpi), int(2.0 * kDpi)));
    EXPECT_FALSE(isRed(page, int(1.0 * kDpi), int(1.3 * kDpi)));
    EXPECT_FALSE(isRed(page, int(1.0 * kDpi), int(3.7 * kDpi)));
  }
}

// Cancel after changing every kind of value: false, the settings, the image
// and the printer's output untouched.
TEST_F(PrintForms, CancelLeavesEverythingUnchanged) {
  for (TVXDialogType type : {vxdtDialog, vxdtMaxi}) {
    SCOPED_TRACE(int(type));
    TIOPrintPreviewParams* params = io.PrintPreviewParams();
    params->MaxiDlgMaximized = false;
    const std::string before = record(*params);
    bool seen = false;
    whenPrintFormShown(
        io,
        [&](detail::PrintFormBase& form) {
          typeInto(form.Edit3, "2");
          typeInto(form.edtGamma, "1.8");
          form.cmbPrintSize->SetItemIndex(psMultiplePages);
          typeInto(form.edtPagesWide, "3");
          form.btnCancel->Click();
        },
        seen);
    EXPECT_FALSE(io.DoPrintPreviewDialog(type));
    EXPECT_TRUE(seen);
    EXPECT_EQ(record(*params), before);
    EXPECT_FALSE(fileExists(pdf));
    EXPECT_EQ(io.VXBitmap()->Width(), 150);
  }
}

// The preview is the front end's page preview: margins and size typed in
// the form move the image on the previewed page.
TEST_F(PrintForms, PreviewFollowsTheValues) {
  bool seen = false;
  int32_t redLeftBefore = -1, redLeftAfter = -1;
  auto firstRedColumn = [](TVXBitmap* page) {
    const int32_t y = page->Height() / 2;
    for (int32_t x = 0; x < page->Width(); ++x) {
      const TRGB p = page->GetPixels_vx24RGB(x, y);
      if (p.r > 200 && p.g < 60 && p.b < 60) return x;
    }
    return -1;
  };
  io.PrintPreviewParams()->Size = psNormal;
  io.PrintPreviewParams()->Position = ppLeft;
  io.PrintPreviewParams()->MarginLeft = 0.5;
  whenPrintFormShown(
      io,
      [&](detail::PrintFormBase& form) {
        TVXBitmap* page = form.VarnexaView1->GetVXBitmap();
        redLeftBefore = firstRedColumn(page);
        typeInto(form.Edit2, "1");
        redLeftAfter = firstRedColumn(page);
        form.btnCancel->Click();
      },
      seen);
  EXPECT_FALSE(io.DoPrintPreviewDialog(vxdtDialog));
  ASSERT_TRUE(seen);
  ASSERT_GT(redLeftBefore, 0);
  // Half an inch more margin moves the image right by half an inch of the
  // preview's scale: twice as far from the paper's edge.
  EXPECT_NEAR(double(redLeftAfter) / redLeftBefore, 2.0, 0.1);
}

// How the forms open: maximised as the settings say, the dialog form with
// the system menu and maximise icons then; centimetres shown when the unit
// asks for them.
TEST_F(PrintForms, OpeningFollowsTheSettings) {
  struct Case {
    TVXDialogType type;
    bool dlgMaximized, maxiMaximized, expectMaximized;
  };
  const Case cases[] = {{vxdtDialog, true, false, true},
                        {vxdtDialog, false, true, false},
                        {vxdtMaxi, false, true, true},
                        {vxdtMaxi, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type) * 10 + int(c.dlgMaximized));
    io.PrintPreviewParams()->DlgMaximized = c.dlgMaximized;
    io.PrintPreviewParams()->MaxiDlgMaximized = c.maxiMaximized;
    io.SetDialogsMeasureUnit(vxduSelectableDefCm);
    io.PrintPreviewParams()->MarginLeft = 1;
    bool seen = false, maximized = false;
    std::string left;
    whenPrintFormShown(
        io,
        [&](detail::PrintFormBase& form) {
          maximized = form.WindowState() == wsMaximized;
          left = form.Edit2->Text();
          form.btnCancel->Click();
        },
        seen);
    EXPECT_FALSE(io.DoPrintPreviewDialog(c.type));
    EXPECT_TRUE(seen);
    EXPECT_EQ(maximized, c.expectMaximized);
    EXPECT_EQ(left, "2.54");
  }
}

// The printer set-up dialog changes the current printer only when
// confirmed; copies that are not a number are left as they were.
TEST_F(PrintForms, PrinterSetupChangesThePrinterOnlyWhenConfirmed) {
  struct Case {
    TModalResult answer;
    const char* copies;
    TPrinterOrientation orientation;
    int32_t expectedCopies;
  };
  const Case cases[] = {{mrCancel, "4", poPortrait, 1}, {mrOk, "3", poLandscape, 3}, {mrOk, "many", poLandscape, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    TPrinterSetupDialog dialog(nullptr);
    dialog.OnShowForm = [&](TForm* Form) {
      auto* orientation = dynamic_cast<TComboBox*>(Form->FindComponent("cmbOrientation"));
      auto* copies = dynamic_cast<TEdit*>(Form->FindComponent("edtCopies"));
      ASSERT_NE(orientation, nullptr);
      ASSERT_NE(copies, nullptr);
      orientation->SetItemIndex(poLandscape);
      typeInto(copies, c.copies);
      Form->SetModalResult(c.answer);
    };
    EXPECT_EQ(dialog.Execute(), c.answer == mrOk);
    EXPECT_EQ(printer.Orientation(), c.orientation);
    EXPECT_EQ(printer.Copies(), c.expectedCopies);
    EXPECT_EQ(printer.PrinterIndex(), 0);
  }
}

// No form at all: an image of one pixel, an unknown dialog type.
TEST_F(PrintForms, NoFormForNothingToPrint) {
  bool announced = false;
  io.OnIOPreview = [&](TObject*, TObject*) { announced = true; };
  EXPECT_FALSE(io.DoPrintPreviewDialog(TVXDialogType(7)));
  ASSERT_TRUE(io.VXBitmap()->Allocate(1, 1, vx24RGB));
  EXPECT_FALSE(io.DoPrintPreviewDialog(vxdtDialog));
  EXPECT_FALSE(announced);
}

// With ResetPrinter and the chosen system printer gone, the user is told
// that no printer is configured and no form opens.
TEST_F(PrintForms, NoPrinterConfigured) {
  const PrinterBackendHooks installed = printerBackend();
  PrinterBackendHooks gone;
  gone.PrinterNames = [] { return std::vector<std::string>{"Vanishing"}; };
  installPrinterBackend(gone);
  printer.SetPrinterIndex(1);
  installPrinterBackend(PrinterBackendHooks{});
  io.SetResetPrinter(true);
  bool announced = false, told = false;
  std::string text;
  io.OnIOPreview = [&](TObject*, TObject*) { announced = true; };
  testing::answerModalDialog<QMessageBox>(
      [&](QMessageBox& box) {
        text = box.text().toStdString();
        box.accept();
      },
      told);
  EXPECT_FALSE(io.DoPrintPreviewDialog(vxdtDialog));
  installPrinterBackend(installed);
  EXPECT_TRUE(told);
  EXPECT_EQ(text,
            "The Print Preview could not be displayed because a printer has not been configured on this computer.");
  EXPECT_FALSE(announced);
}

}  // namespace
}  // namespace varnexa
