// The print and contact-sheet forms driven through their own controls, as a
// user works them: the up-downs pressed with the mouse, the lists chosen
// from, images picked in the form's grid, the preview paged through with
// the viewer's buttons. What the preview shows and what reaches the
// PDF-file printer (read back with poppler's pdfinfo and pdftoppm) follow.
// Each form is grabbed to the print-grabs folder under the temporary folder in English and in German.

#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QComboBox>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/printer.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "tests/support/caption_fit_check.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"
#include "tests/uikit/uikit_test_support.h"
#include "uikit/contact_sheet_form.h"
#include "uikit/print_forms.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ReferenceImage;
using testing::TempFolder;
using testing::clickAt;
using testing::typeInto;
using testing::widgetOf;

constexpr int pcDpi = 50;

// The upper or the lower arrow of an up-down pressed with the mouse.
void pcPress(TUpDown* UpDown, TUDBtnType Button, int Times = 1) {
  for (int i = 0; i < Times; ++i)
    clickAt(UpDown, UpDown->Width() / 2.0, Button == btNext ? UpDown->Height() / 4.0 : UpDown->Height() * 0.75);
}

// An item of a drop-down list chosen as the user chooses it.
void pcChoose(TComboBox* Combo, int Index) {
  auto* combo = static_cast<QComboBox*>(widgetOf(Combo));
  combo->setCurrentIndex(Index);
  emit combo->activated(Index);
}

// The viewer's previous or next button pressed: what the viewer runs for a
// click on it.
void pcPage(TVarnexaView* View, TVXVButton Button) {
  bool visible = true, enabled = true, handled = false;
  ASSERT_TRUE(View->GetOnButtonState());
  View->GetOnButtonState()(View, Button, visible, enabled);
  if (!enabled) return;
  View->GetOnButtonClick()(View, Button, mbLeft, TShiftState{}, handled);
  EXPECT_TRUE(handled);
}

// An image of the grid clicked at the middle of its cell.
void pcClickImage(TVarnexaMView* Grid, int32_t Index) {
  const double x = Grid->ImageX(Index) + Grid->ThumbWidth() / 2.0;
  const double y = Grid->ImageY(Index) + Grid->ThumbHeight() / 2.0;
  ASSERT_EQ(Grid->ImageAtPos(int32_t(x), int32_t(y)), Index);
  clickAt(Grid, x, y);
}

struct PcRgb {
  uint8_t r, g, b;
};
constexpr PcRgb pcRed{230, 20, 20}, pcGreen{20, 200, 20}, pcBlue{20, 20, 230}, pcYellow{230, 230, 20},
    pcMagenta{230, 20, 230};

bool pcNear(uint8_t A, uint8_t B) { return A + 40 > B && B + 40 > A; }

// The pixels of the preview near Colour.
int pcCount(TVXBitmap* Page, PcRgb Colour) {
  int n = 0;
  for (int32_t y = 0; y < Page->Height(); ++y)
    for (int32_t x = 0; x < Page->Width(); ++x) {
      const TRGB p = Page->GetPixels_vx24RGB(x, y);
      if (pcNear(p.r, Colour.r) && pcNear(p.g, Colour.g) && pcNear(p.b, Colour.b)) ++n;
    }
  return n;
}

int pcCount(const ReferenceImage& Page, PcRgb Colour) {
  int n = 0;
  for (int32_t y = 0; y < Page.Height; ++y)
    for (int32_t x = 0; x < Page.Width; ++x) {
      const uint8_t* p = Page.at(x, y);
      if (pcNear(p[0], Colour.r) && pcNear(p[1], Colour.g) && pcNear(p[2], Colour.b)) ++n;
    }
  return n;
}

TColor pcColor(PcRgb C) { return TColor(C.r | (C.g << 8) | (C.b << 16)); }

// Saves what Form shows to print-grabs/Name.png under the temporary folder.
void pcGrab(TForm& Form, const std::string& Name) {
  testing::processPending();
  EXPECT_TRUE(widgetOf(&Form)->grab().save(QString::fromStdString(testing::grabFolder("print-grabs") + "/" + Name + ".png")));
}

// A printer of its own on 4 x 6 inch paper at 50 dots per inch, writing a
// PDF file, and the pages of that file.
class PrintFormControls : public ::testing::Test {
protected:
  void SetUp() override {
    printer.SetPaperSize(4, 6);
    printer.SetResolution(pcDpi);
    printer.SetOutputFileName(pdf);
    previous = SetPrinter(&printer);
  }
  void TearDown() override { SetPrinter(previous == &printer ? nullptr : previous); }

  int pdfPages() {
    std::string out;
    EXPECT_TRUE(testing::runProgram({"pdfinfo", pdf}, &out));
    const size_t at = out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
  }
  ReferenceImage pdfPage(int Page) {
    const std::string base = folder.path("page");
    EXPECT_TRUE(testing::runProgram({"pdftoppm", "-r", "20", "-f", std::to_string(Page), "-l",
                                     std::to_string(Page), "-singlefile", pdf, base}));
    return testing::readPnm(testing::readFile(base + ".ppm"));
  }

  TempFolder folder{"vxprnctl"};
  std::string pdf = folder.path("out.pdf");
  TPrinter printer;
  TPrinter* previous = nullptr;
};

// The up-down steps its number within its range, writes it into its edit
// and reports every press, also at the end of the range.
TEST(UpDown, StepsWithinItsRange) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* upDown = new TUpDown(&form);
  upDown->SetParent(&form);
  upDown->SetMin(-2);
  upDown->SetMax(3);
  upDown->SetIncrement(2);
  upDown->SetAssociate(edit);
  std::vector<TUDBtnType> pressed;
  upDown->OnClick = [&](TObject*, TUDBtnType Button) { pressed.push_back(Button); };
  form.Show();
  pcPress(upDown, btNext, 3);
  EXPECT_EQ(upDown->Position(), 3);
  EXPECT_EQ(edit->Text(), "3");
  pcPress(upDown, btPrev, 4);
  EXPECT_EQ(upDown->Position(), -2);
  EXPECT_EQ(pressed.size(), 7u);
  EXPECT_EQ(pressed.front(), btNext);
  EXPECT_EQ(pressed.back(), btPrev);
  upDown->SetWrap(true);
  pcPress(upDown, btPrev);
  EXPECT_EQ(upDown->Position(), 3);
  // The edit goes before the up-down: no dangling associate.
  delete edit;
  EXPECT_EQ(upDown->Associate(), nullptr);
  pcPress(upDown, btNext);
  EXPECT_EQ(upDown->Position(), -2);
}

// The dialog form: the margin and gamma up-downs step the values in the
// unit shown (a quarter inch, half a centimetre), the preview follows, and
// OK prints what the preview shows.
TEST_F(PrintFormControls, UpDownsMoveThePrintedImage) {
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.VXBitmap()->Allocate(150, 100, pcColor(pcRed), 255));
  io.Params()->SetDpiX(pcDpi);
  io.Params()->SetDpiY(pcDpi);
  TIOPrintPreviewParams params;
  params.Size = psNormal;
  params.Position = ppTopLeft;
  params.MarginLeft = 0.5;
  params.MarginTop = 0.5;
  TfvxPrnForm2 form(nullptr);
  form.IO = &io;
  form.PrintPreviewParams = &params;
  form.DialogsMeasureUnit = vxduSelectableDefInches;
  form.TaskName = "Stepped";
  form.InitializeForm();
  form.Show();
  form.PrintPreview();
  auto firstRedColumn = [&] {
    TVXBitmap* page = form.VarnexaView1->GetVXBitmap();
    for (int32_t x = 0; x < page->Width(); ++x)
      for (int32_t y = 0; y < page->Height(); ++y) {
        const TRGB p = page->GetPixels_vx24RGB(x, y);
        if (p.r > 200 && p.g < 60 && p.b < 60) return x;
      }
    return -1;
  };
  const int before = firstRedColumn();
  ASSERT_GT(before, 0);
  pcPress(form.UpDown2, btNext, 2);
  EXPECT_EQ(form.Edit2->Text(), "1");
  EXPECT_NEAR(double(firstRedColumn()) / before, 2.0, 0.1);
  pcPress(form.updGamma, btNext);
  EXPECT_EQ(form.edtGamma->Text(), "1.1");
  // In centimetres the margins read 2.54 and step by half a centimetre to
  // the next multiple.
  pcChoose(form.cmbMeasurement, 1);
  EXPECT_EQ(form.Edit2->Text(), "2.54");
  EXPECT_EQ(form.grpMargins->Caption(), " Margins (cm) ");
  pcPress(form.UpDown1, btPrev);
  EXPECT_EQ(form.Edit1->Text(), "1");
  pcPress(form.UpDown2, btNext);
  EXPECT_EQ(form.Edit2->Text(), "3");
  pcGrab(form, "form2-stepped");
  form.btnOK->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_DOUBLE_EQ(params.MarginLeft, 3 / 2.54);
  EXPECT_DOUBLE_EQ(params.MarginTop, 1 / 2.54);
  EXPECT_DOUBLE_EQ(params.Gamma, 1.1);
  ASSERT_EQ(pdfPages(), 1);
  // 20 dots per inch: the image starts 3 cm (23.6 dots) from the left and
  // 1 cm (7.9 dots) from the top.
  const ReferenceImage page = pdfPage(1);
  auto red = [&](int x, int y) { return pcNear(page.at(x, y)[0], 230) && page.at(x, y)[1] < 90; };
  EXPECT_TRUE(red(26, 10));
  EXPECT_FALSE(red(21, 10));
  EXPECT_FALSE(red(26, 6));
}

// A poster on the full-size form: two pages across, paged through with the
// viewer's buttons (the left half of the image, then the right), printed
// as two pages.
TEST_F(PrintFormControls, PosterPagesArePagedAndPrinted) {
  TVarnexaIO io(nullptr);
  TVXBitmap* image = io.VXBitmap();
  ASSERT_TRUE(image->Allocate(150, 100, vx24RGB));
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 150; ++x)
      image->SetPixels_vx24RGB(x, y, x < 75 ? TRGB{pcRed.b, pcRed.g, pcRed.r} : TRGB{pcBlue.b, pcBlue.g, pcBlue.r});
  // (TRGB holds blue, green, red.)
  TIOPrintPreviewParams params;
  params.MaxiDlgMaximized = false;
  TfvxPrnForm1 form(nullptr);
  form.IO = &io;
  form.PrintPreviewParams = &params;
  form.TaskName = "Poster";
  form.InitializeForm();
  form.Show();
  pcChoose(form.cmbPrintSize, psMultiplePages);
  EXPECT_TRUE(form.edtPagesWide->Visible());
  EXPECT_FALSE(form.edtWidth->Visible());
  // Page counts are held to 1 .. 1000.
  typeInto(form.edtPagesHigh, "1");
  for (const auto& [typed, pages] : {std::pair{"0", 1}, std::pair{"-3", 1}, std::pair{"1e9", 1000}}) {
    typeInto(form.edtPagesWide, typed);
    EXPECT_EQ(form.PreviewPageCount(), pages);
  }
  typeInto(form.edtPagesWide, "1");
  pcPress(form.updPagesWide, btNext);
  pcPress(form.updPagesHigh, btPrev);  // stays at one page down
  EXPECT_EQ(form.edtPagesWide->Text(), "2");
  EXPECT_EQ(form.edtPagesHigh->Text(), "1");
  EXPECT_EQ(form.PreviewPageCount(), 2);
  TVXBitmap* preview = form.VarnexaView1->GetVXBitmap();
  EXPECT_GT(pcCount(preview, pcRed), 4 * pcCount(preview, pcBlue));
  pcGrab(form, "form1-poster-page1");
  pcPage(form.VarnexaView1, vxbtNext);
  EXPECT_EQ(form.PreviewPage(), 1);
  EXPECT_GT(pcCount(preview, pcBlue), 4 * pcCount(preview, pcRed));
  pcGrab(form, "form1-poster-page2");
  // The last page has no next one.
  pcPage(form.VarnexaView1, vxbtNext);
  EXPECT_EQ(form.PreviewPage(), 1);
  form.btnPrint->Click();
  EXPECT_EQ(params.Size, psMultiplePages);
  EXPECT_DOUBLE_EQ(params.Width, 2);
  ASSERT_EQ(pdfPages(), 2);
  const ReferenceImage first = pdfPage(1), second = pdfPage(2);
  EXPECT_GT(pcCount(first, pcRed), 4 * pcCount(first, pcBlue));
  EXPECT_GT(pcCount(second, pcBlue), 4 * pcCount(second, pcRed));
}

// Five coloured images for the multi-image forms.
class MultiPrintFormControls : public PrintFormControls {
protected:
  void SetUp() override {
    PrintFormControls::SetUp();
    const PcRgb colours[5] = {pcRed, pcGreen, pcBlue, pcYellow, pcMagenta};
    for (int32_t i = 0; i < 5; ++i) {
      TVXBitmap image;
      ASSERT_TRUE(image.Allocate(80, 60, pcColor(colours[i]), 255));
      list.AppendImage(&image);
      mio->Params(i)->SetDpiX(pcDpi);
      mio->Params(i)->SetDpiY(pcDpi);
    }
    params.DlgMaximized = false;
  }
  // Runs the preview's delay out.
  template <class Form>
  static void waitForPreview(Form& F) {
    EXPECT_TRUE(testing::processEventsUntil([&] { return !F.tmrUpdatePreview->Enabled(); }, 5000));
  }

  TVXMultiBitmap list;
  std::unique_ptr<TVarnexaMIO> mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
  TIOPrintPreviewParams params;
};

// The images picked in the form's grid are the ones previewed and printed,
// one a page or as thumbnails; the choice is kept.
TEST_F(MultiPrintFormControls, PickedImagesArePrinted) {
  params.Size = psFitToPage;
  TfvxPrnForm3 form(nullptr);
  form.MIO = mio.get();
  form.PrintPreviewParams = &params;
  form.TaskName = "Picked";
  form.InitializeForm();
  form.Show();
  testing::processPending();
  ASSERT_EQ(form.VarnexaMView1->ImageCount(), 5);
  EXPECT_EQ(form.VarnexaMView1->MultiSelectedImagesCount(), 5);
  pcChoose(form.cmbPrintSelector, 1);
  // Images 1 and 3 leave the selection.
  pcClickImage(form.VarnexaMView1, 1);
  pcClickImage(form.VarnexaMView1, 3);
  EXPECT_EQ(form.VarnexaMView1->MultiSelectedImagesCount(), 3);
  EXPECT_TRUE(form.tmrUpdatePreview->Enabled());
  waitForPreview(form);
  EXPECT_EQ(form.PreviewPageCount(), 3);
  TVXBitmap* preview = form.VarnexaView1->GetVXBitmap();
  EXPECT_GT(pcCount(preview, pcRed), 100);
  pcPage(form.VarnexaView1, vxbtNext);
  pcPage(form.VarnexaView1, vxbtNext);
  EXPECT_EQ(form.PreviewPage(), 2);
  EXPECT_GT(pcCount(preview, pcMagenta), 100);
  EXPECT_EQ(pcCount(preview, pcRed), 0);
  pcGrab(form, "form3-picked");
  // A click on an image of the list shows its page: image 2, left and
  // picked again, is the second page printed.
  pcClickImage(form.VarnexaMView1, 2);
  pcClickImage(form.VarnexaMView1, 2);
  waitForPreview(form);
  EXPECT_EQ(form.PreviewPage(), 1);
  EXPECT_GT(pcCount(preview, pcBlue), 100);
  // The splitter dragged 60 pixels to the right widens the list.
  const int listWidth = form.pnlLeft->Width();
  QWidget* splitter = widgetOf(form.Splitter1);
  auto mouse = [&](QEvent::Type Type, double X, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    const QPointF at(X, 10);
    QMouseEvent e(Type, at, splitter->mapToGlobal(at), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(splitter, &e);
  };
  mouse(QEvent::MouseButtonPress, 2, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, 62, Qt::NoButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 62, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(form.pnlLeft->Width(), listWidth + 60);
  EXPECT_EQ(form.VarnexaView1->Left(), form.Splitter1->Left() + form.Splitter1->Width());
  form.btnPrint->Click();
  EXPECT_TRUE(params.PrintSelected);
  ASSERT_EQ(pdfPages(), 3);
  const PcRgb expected[3] = {pcRed, pcBlue, pcMagenta};
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const ReferenceImage shown = pdfPage(page);
    EXPECT_GT(pcCount(shown, expected[page - 1]), 500);
    EXPECT_EQ(pcCount(shown, pcGreen), 0);
    EXPECT_EQ(pcCount(shown, pcYellow), 0);
  }

  // Thumbnails, two a page: the columns stepped down from 4 to 2.
  std::remove(pdf.c_str());
  pcChoose(form.cmbPrintSize, TfvxPrnForm3::kThumbnailsItem);
  EXPECT_TRUE(form.grpThumbnailsOther->Visible());
  EXPECT_FALSE(form.grpOther->Visible());
  typeInto(form.edtThumbnailRows, "1");
  pcPress(form.updThumbnailColumns, btPrev, 2);
  EXPECT_EQ(form.edtThumbnailColumns->Text(), "2");
  pcChoose(form.cmbThumbnailStyle, ptFlat);
  waitForPreview(form);
  EXPECT_EQ(form.PreviewPageCount(), 2);
  EXPECT_GT(pcCount(preview, pcRed), 20);
  EXPECT_GT(pcCount(preview, pcBlue), 20);
  EXPECT_EQ(pcCount(preview, pcMagenta), 0);
  pcGrab(form, "form3-thumbnails");
  form.btnPrint->Click();
  EXPECT_TRUE(params.PrintThumbnails);
  EXPECT_EQ(params.ThumbnailColumns, 2);
  ASSERT_EQ(pdfPages(), 2);
  const ReferenceImage second = pdfPage(2);
  EXPECT_GT(pcCount(second, pcMagenta), 20);
  EXPECT_EQ(pcCount(second, pcRed), 0);
}

// Opened from an application's grid, the form's list starts with the
// grid's selection, and "Print Selected" prints those images; the
// application's grid keeps its selection.
TEST_F(MultiPrintFormControls, TheApplicationsSelectionIsTheStart) {
  TForm host(nullptr);
  auto* grid = new TVarnexaMView(&host);
  grid->SetParent(&host);
  grid->SetEnableMultiSelect(true);
  grid->SetMultiSelecting(true);
  const PcRgb colours[3] = {pcRed, pcGreen, pcBlue};
  for (const PcRgb& colour : colours) {
    TVXBitmap image;
    ASSERT_TRUE(image.Allocate(80, 60, pcColor(colour), 255));
    grid->AppendImage(&image);
  }
  grid->DeselectAll(false);
  grid->SetSelectedImageEx(2, false);
  grid->SetSelectedImageEx(1, false);
  TVarnexaMIO gridIO(nullptr);
  gridIO.SetAttachedMView(grid);
  params.PrintSelected = true;
  params.Size = psFitToPage;
  TfvxPrnForm3 form(nullptr);
  form.MIO = &gridIO;
  form.PrintPreviewParams = &params;
  form.InitializeForm();
  form.Show();
  EXPECT_EQ(form.cmbPrintSelector->ItemIndex(), 1);
  EXPECT_EQ(form.VarnexaMView1->MultiSelectedImagesCount(), 2);
  EXPECT_FALSE(form.VarnexaMView1->IsSelected(0));
  form.PrintPreview();
  EXPECT_EQ(form.PreviewPageCount(), 2);
  EXPECT_GT(pcCount(form.VarnexaView1->GetVXBitmap(), pcGreen), 100);
  pcClickImage(form.VarnexaMView1, 0);
  EXPECT_EQ(form.VarnexaMView1->MultiSelectedImagesCount(), 3);
  EXPECT_EQ(grid->MultiSelectedImagesCount(), 2);
  form.btnPrint->Click();
  EXPECT_EQ(pdfPages(), 3);
}

// The contact sheets: the grid stepped with the up-downs, the sheets paged
// through, a selected image shows its sheet, and Save writes the sheets.
TEST_F(MultiPrintFormControls, ContactSheetsArePagedAndSaved) {
  params.ContactSheetWidth = 400;
  params.ContactSheetHeight = 300;
  params.ThumbnailColumns = 2;
  params.ThumbnailRows = 1;
  params.ThumbnailStyle = ptFlat;
  TfvxPrnForm4 form(nullptr);
  form.MIO = mio.get();
  form.PrintPreviewParams = &params;
  form.LoadParameters();
  form.Show();
  form.PrintPreview();
  EXPECT_EQ(form.SheetCount(), 3);
  pcPress(form.updRows, btNext);
  EXPECT_EQ(form.edtRows->Text(), "2");
  pcPress(form.updWidth, btNext);
  EXPECT_EQ(form.edtWidth->Text(), "500");
  waitForPreview(form);
  EXPECT_EQ(form.SheetCount(), 2);
  TVXBitmap* preview = form.VarnexaView1->GetVXBitmap();
  EXPECT_EQ(preview->Width(), 500);
  EXPECT_GT(pcCount(preview, pcRed), 100);
  EXPECT_EQ(pcCount(preview, pcMagenta), 0);
  pcPage(form.VarnexaView1, vxbtNext);
  EXPECT_EQ(form.PreviewPage(), 1);
  EXPECT_GT(pcCount(preview, pcMagenta), 100);
  EXPECT_EQ(pcCount(preview, pcRed), 0);
  pcGrab(form, "form4-sheet2");
  pcPage(form.VarnexaView1, vxbtPrevious);
  EXPECT_EQ(form.PreviewPage(), 0);
  // Image 4 leaves the selection and joins it again: its sheet is shown.
  pcClickImage(form.VarnexaMView1, 4);
  pcClickImage(form.VarnexaMView1, 4);
  waitForPreview(form);
  EXPECT_EQ(form.PreviewPage(), 1);
  EXPECT_GT(pcCount(preview, pcMagenta), 100);
  // Only images 0 and 4 (the others leave the selection): one sheet.
  pcChoose(form.cmbPrintSelector, 1);
  for (int32_t i : {1, 2, 3}) pcClickImage(form.VarnexaMView1, i);
  waitForPreview(form);
  EXPECT_EQ(form.SheetCount(), 1);
  EXPECT_GT(pcCount(preview, pcMagenta), 100);
  EXPECT_GT(pcCount(preview, pcRed), 100);
  EXPECT_EQ(pcCount(preview, pcBlue), 0);
  EXPECT_FALSE(form.btnSave->Enabled());
  const std::string base = folder.path("sheet.png");
  typeInto(form.edtBaseFilename, base);
  ASSERT_TRUE(form.btnSave->Enabled());
  form.btnSave->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  auto exists = [](const std::string& Name) {
    std::FILE* f = std::fopen(Name.c_str(), "rb");
    if (f != nullptr) std::fclose(f);
    return f != nullptr;
  };
  EXPECT_TRUE(exists(base));
  EXPECT_FALSE(exists(folder.path("sheet_2.png")));
  EXPECT_EQ(params.ContactSheetWidth, 500);
  EXPECT_EQ(params.ThumbnailRows, 2);
  EXPECT_TRUE(params.PrintSelected);
}

// Every form in English and in German: the captions are the language's
// words, none is cut off, and the grabs show the forms.
TEST_F(MultiPrintFormControls, FormsSpeakTheCurrentLanguage) {
  testing::Restorer restorer;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  restorer.keep([settings] { return settings->MsgLanguage(); },
                [settings](TMsgLanguage Value) { settings->SetMsgLanguage(Value); });
  TVarnexaIO io(nullptr);
  ASSERT_TRUE(io.VXBitmap()->Allocate(150, 100, pcColor(pcRed), 255));
  for (const auto& [language, tag] : {std::pair{msEnglish, "en"}, std::pair{msGerman, "de"}}) {
    SCOPED_TRACE(tag);
    settings->SetMsgLanguage(language);
    const std::string margins = " " + VXGetMsgWord(VXMSG_MARGINS) + " (" + VXGetMsgWord(VXMSG_INCHES) + ") ";
    auto check = [&](TForm& Form, const std::string& Name) {
      SCOPED_TRACE(Name);
      Form.Show();
      for (const std::string& clipped : testing::clippedCaptions(Form)) ADD_FAILURE() << clipped;
      pcGrab(Form, Name + "-" + tag);
    };
    {
      TfvxPrnForm1 form(nullptr);
      form.IO = &io;
      form.PrintPreviewParams = &params;
      form.InitializeForm();
      EXPECT_EQ(form.grpMargins->Caption(), margins);
      EXPECT_EQ(form.btnPrint->Caption(), VXGetMsgWord(VXMSG_PRINT));
      EXPECT_EQ(form.cmbPrintSize->Items()->Strings(psMultiplePages), VXGetMsgWord(VXMsg_MultiplePages));
      form.PrintPreview();
      check(form, "form1");
    }
    {
      TfvxPrnForm2 form(nullptr);
      form.IO = &io;
      form.PrintPreviewParams = &params;
      form.InitializeForm();
      EXPECT_EQ(form.GroupBox1->Caption(), margins);
      EXPECT_EQ(form.cmbPosition->Items()->Strings(ppCenter), VXGetMsgWord(VXMSG_CENTER));
      form.PrintPreview();
      check(form, "form2");
    }
    {
      TfvxPrnForm3 form(nullptr);
      form.MIO = mio.get();
      form.PrintPreviewParams = &params;
      form.InitializeForm();
      EXPECT_EQ(form.cmbPrintSelector->Items()->Strings(1), VXGetMsgWord(VXMSG_PRINTSELECTED));
      EXPECT_EQ(form.cmbPrintSize->Items()->Strings(TfvxPrnForm3::kThumbnailsItem), VXGetMsgWord(VXMSG_THUMBNAILS));
      EXPECT_EQ(form.Add1->Caption(), VXGetMsgWord(VXMsg_ZoomIn));
      form.PrintPreview();
      check(form, "form3");
    }
    {
      TfvxPrnForm4 form(nullptr);
      form.MIO = mio.get();
      form.PrintPreviewParams = &params;
      form.LoadParameters();
      form.SetHeadingText("Holiday");
      EXPECT_EQ(form.Caption(), VXGetMsgWord(VXMsg_SaveContactSheets));
      EXPECT_EQ(form.chkHeadingAppend->Caption(), VXGetMsgWord(VXMsg_AddPageNumber));
      form.PrintPreview();
      check(form, "form4");
    }
  }
}

}  // namespace
}  // namespace varnexa
