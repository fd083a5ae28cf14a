// The wizard's main window: its design (built here, control by control) and
// the handlers that carry the user from the output format to the finished
// document.

#include "wizard/umain.h"

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/vxxAcquire.h"
#include "foundation/enumerations.h"
#include "foundation/shell_routines.h"
#include "io/io_params.h"
#include "io/paper_sizes.h"
#include "io/varnexa_io.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/file_utils.h"
#include "platform/widgets/application.h"
#include "procfront/proc_component.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

constexpr int32_t kClientWidth = 509;
constexpr int32_t kClientHeight = 359;
constexpr int32_t kFormatPDF = 0;
constexpr int32_t kFormatPostScript = 1;

// The compression list puts G3 before G4, unlike both compression
// enumerations: each format has its own table from list index to value.
constexpr std::array<TIOPDFCompression, 4> kPDFCompressions{ioPDF_RLE, ioPDF_G3FAX2D, ioPDF_G4FAX, ioPDF_JPEG};
constexpr std::array<TIOPSCompression, 4> kPSCompressions{ioPS_RLE, ioPS_G3FAX2D, ioPS_G4FAX, ioPS_JPEG};

// The paper list: every paper value up to vxpAuto for PDF; PostScript pages
// need a real paper, so its list stops before vxpAuto.
constexpr int32_t kLastPostScriptPaper = vxpTabloid;
constexpr int32_t kLastPDFPaper = vxpAuto;
constexpr int32_t kDefaultPaperIndex = vxpA4;

template <class Control>
Control* place(TComponent* Owner, TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height, TFont* Font) {
  auto* control = new Control(Owner);
  control->SetName(Name);
  control->SetFont(Font);
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// A label sized to its caption.
TLabel* placeLabel(TComponent* Owner, TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top,
                   const std::string& Caption, TFont* Font) {
  auto* label = place<TLabel>(Owner, Parent, Name, Left, Top, 0, 0, Font);
  label->SetCaption(Caption);
  return label;
}

TButton* placeButton(TComponent* Owner, TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top,
                     int32_t Width, const std::string& Caption, TFont* Font) {
  auto* button = place<TButton>(Owner, Parent, Name, Left, Top, Width, 25, Font);
  button->SetCaption(Caption);
  return button;
}

// The compression index the user left on the parameters page; a list
// without a choice stands for its first entry.
size_t compressionIndex(const TComboBox* Compression) {
  const int32_t index = Compression->ItemIndex();
  return index >= 0 && index < int32_t(kPDFCompressions.size()) ? size_t(index) : 0;
}

// What failed, and why when the pack said so.
std::string failureMessage(const std::string& What, const std::string& Reason) {
  return Reason.empty() ? What + "." : What + ": " + Reason + ".";
}

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("MainForm");
  SetCaption("Paginor");
  SetColor(clBtnFace);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetPosition(poScreenCenter);
  SetClientSize(kClientWidth, kClientHeight);
  buildControls();
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
}

void TMainForm::buildControls() {
  TFont* font = Font();
  PageControl1 = place<TPageControl>(this, this, "PageControl1", 8, 8, 497, 345, font);
  const auto sheet = [&](const std::string& Name, const std::string& Caption) {
    auto* page = new TTabSheet(this);
    page->SetName(Name);
    page->SetFont(font);
    page->SetCaption(Caption);
    page->SetPageControl(PageControl1);
    return page;
  };
  TabSheet1 = sheet("TabSheet1", "Output format");
  TabSheet2 = sheet("TabSheet2", "Output Parameters");
  TabSheet3 = sheet("TabSheet3", "Pages");
  TabSheet4 = sheet("TabSheet4", "End");

  Label3 = placeLabel(this, TabSheet1, "Label3", 16, 16, "Select your output format:", font);
  rgpFormat = place<TRadioGroup>(this, TabSheet1, "rgpFormat", 48, 48, 185, 65, font);
  rgpFormat->Items()->Add("Adobe PDF");
  rgpFormat->Items()->Add("PostScript");
  rgpFormat->SetItemIndex(kFormatPDF);
  rgpFormat->OnClick = [this](TObject* Sender) { rgpFormatClick(Sender); };
  Page1Next = placeButton(this, TabSheet1, "Page1Next", 400, 280, 75, "Next >>", font);
  Page1Next->OnClick = [this](TObject* Sender) { Page1NextClick(Sender); };

  Label1 = placeLabel(this, TabSheet2, "Label1", 8, 16, "Output file name:", font);
  edtFilename = place<TEdit>(this, TabSheet2, "edtFilename", 24, 37, 441, 21, font);
  edtFilename->SetText("test.pdf");
  Label4 = placeLabel(this, TabSheet2, "Label4", 8, 80, "Paper Size:", font);
  cmbPaperSize = place<TComboBox>(this, TabSheet2, "cmbPaperSize", 24, 104, 145, 21, font);
  cmbPaperSize->SetStyle(csDropDownList);
  Label5 = placeLabel(this, TabSheet2, "Label5", 8, 144, "Compression:", font);
  cmbCompression = place<TComboBox>(this, TabSheet2, "cmbCompression", 24, 168, 145, 21, font);
  cmbCompression->SetStyle(csDropDownList);
  for (const char* item : {"RLE", "G3Fax", "G4Fax", "Jpeg"}) cmbCompression->Items()->Add(item);
  // Wider than the design's 97 pixels: the desktop's stand-in for the
  // design's font is wider, and the caption must not be cut off.
  chkBandW = place<TCheckBox>(this, TabSheet2, "chkBandW", 8, 216, 140, 17, font);
  chkBandW->SetCaption("Black and White");
  Page2Next = placeButton(this, TabSheet2, "Page2Next", 400, 280, 75, "Next >>", font);
  Page2Next->OnClick = [this](TObject* Sender) { Page2NextClick(Sender); };

  Label2 = placeLabel(this, TabSheet3, "Label2", 8, 8, "Added page", font);
  VarnexaView1 = place<TVarnexaView>(this, TabSheet3, "VarnexaView1", 8, 28, 241, 269, font);
  VarnexaView1->SetBackground(clBtnFace);
  VarnexaView1->SetBackgroundStyle(vxbsCropShadow);
  VarnexaView1->SetBorderStyle(bsNone);
  VarnexaView1->SetLegacyBitmap(true);
  VarnexaView1->SetZoomFilter(rfFastLinear);
  VarnexaView1->SetAutoStretch(true);
  VarnexaView1->SetAutoShrink(true);
  btnNewFile = placeButton(this, TabSheet3, "btnNewFile", 320, 16, 137, "New Page from File...", font);
  btnNewFile->OnClick = [this](TObject* Sender) { btnNewFileClick(Sender); };
  btnNewAcquire = placeButton(this, TabSheet3, "btnNewAcquire", 320, 56, 137, "New Page from Scanner...", font);
  btnNewAcquire->OnClick = [this](TObject* Sender) { btnNewAcquireClick(Sender); };
  Label6 = place<TLabel>(this, TabSheet3, "Label6", 272, 100, 185, 13, font);
  Label6->SetAutoSize(false);
  Label6->SetAlignment(taRightJustify);
  Label6->SetCaption("Note: you can add multiple pages");
  Page3Next = placeButton(this, TabSheet3, "Page3Next", 400, 280, 75, "Finish", font);
  Page3Next->OnClick = [this](TObject* Sender) { Page3NextClick(Sender); };

  lblCreated = placeLabel(this, TabSheet4, "lblCreated", 16, 24, "Your file has been created!", font);
  btnOpen = placeButton(this, TabSheet4, "btnOpen", 400, 18, 75, "View File...", font);
  btnOpen->OnClick = [this](TObject* Sender) { btnOpenClick(Sender); };
  btnRestart = placeButton(this, TabSheet4, "btnRestart", 400, 280, 75, "Create New", font);
  btnRestart->OnClick = [this](TObject* Sender) { btnRestartClick(Sender); };
}

void TMainForm::VisibleChanged() {
  TForm::VisibleChanged();
  // The window's frame is known once it is on screen; the client area keeps
  // the size the design gives it.
  if (Visible() && !fSized) {
    fSized = true;
    SetClientSize(kClientWidth, kClientHeight);
  }
}

void TMainForm::goToPage(TTabSheet* From, TTabSheet* To) {
  From->SetTabVisible(false);
  To->SetTabVisible(true);
  PageControl1->SetActivePage(To);
}

void TMainForm::FormCreate(TObject* Sender) { rgpFormatClick(Sender); }

void TMainForm::FormActivate(TObject*) {
  if (fActivated) return;
  fActivated = true;
  cmbCompression->SetItemIndex(0);
  TabSheet2->SetTabVisible(false);
  TabSheet3->SetTabVisible(false);
  TabSheet4->SetTabVisible(false);
  PageControl1->SetActivePage(TabSheet1);
}

void TMainForm::rgpFormatClick(TObject*) {
  const std::string folder = IncludeTrailingPathDelimiter(ExtractFilePath(Application()->ExeName()));
  TStrings* papers = cmbPaperSize->Items();
  papers->Clear();
  int32_t lastPaper = -1;
  if (rgpFormat->ItemIndex() == kFormatPDF) {
    edtFilename->SetText(folder + "Test.pdf");
    lastPaper = kLastPDFPaper;
  } else {
    edtFilename->SetText(folder + "Test.ps");
    lastPaper = kLastPostScriptPaper;
  }
  for (int32_t paper = 0; paper <= lastPaper; ++paper)
    papers->Add(VXPaperSizeToStr(static_cast<TIOPDFPaperSize>(paper)));
  cmbPaperSize->SetItemIndex(kDefaultPaperIndex);
}

void TMainForm::Page1NextClick(TObject*) { goToPage(TabSheet1, TabSheet2); }

bool TMainForm::mayWriteDocument(const std::string& FileName) {
  const std::string fullName = ExpandFileName(FileName);
  if (!fWrittenDocuments.contains(fullName) || !FileExists(fullName)) return true;
  return Application()->Confirm("A file already exists of the name, \"" + ExtractFileName(fullName) +
                                "\".\nDo you want to replace it?");
}

void TMainForm::Page2NextClick(TObject*) {
  TVarnexaIO* io = VarnexaView1->IO();
  const std::string fileName = edtFilename->Text();
  // The document of an earlier round is replaced only when the user says
  // so; otherwise it stays as it is and the user here, to choose another
  // name.
  if (!mayWriteDocument(fileName)) {
    edtFilename->SetFocus();
    return;
  }
  const TIOPDFPaperSize paper = VXStrToPaperSize(cmbPaperSize->Text(), vxpA4);
  // The document is created before the wizard moves on: when its file
  // cannot be created the error is shown and the user stays here, with no
  // document open, to choose another name.
  if (rgpFormat->ItemIndex() == kFormatPDF) {
    io->Params()->SetPDF_PaperSize(paper);
    io->CreatePDFFile(fileName);
  } else if (rgpFormat->ItemIndex() == kFormatPostScript) {
    io->Params()->SetPS_PaperSize(paper);
    io->CreatePSFile(fileName);
  }
  fOpenDocument = ExpandFileName(fileName);
  goToPage(TabSheet2, TabSheet3);
  VarnexaView1->Blank();
}

void TMainForm::AddPage() {
  TVarnexaIO* io = VarnexaView1->IO();
  const size_t compression = compressionIndex(cmbCompression);
  if (rgpFormat->ItemIndex() == kFormatPDF) {
    io->Params()->PDF_Compression = kPDFCompressions[compression];
    io->SaveToPDF();
  } else if (rgpFormat->ItemIndex() == kFormatPostScript) {
    io->Params()->PS_Compression = kPSCompressions[compression];
    io->SaveToPS();
  } else {
    return;
  }
  // A page the document writer refused is not a page added: the user is
  // told why, as for any other failure, instead of finding it missing later.
  if (io->Aborting())
    throw EVXException(failureMessage("The page could not be added to the document", io->LastFailure()));
}

void TMainForm::btnNewFileClick(TObject*) {
  TVarnexaIO* io = VarnexaView1->IO();
  const std::string fileName = io->ExecuteOpenDialog("", "", false, 1, "", "", "", -1, -1, vxsfImagesOnly);
  if (fileName.empty()) return;
  // A file that does not load adds no page; the user is told why, in the
  // reader's words, and stays on the pages. A file read with a warning (a
  // JPEG whose end is made up) has loaded and makes its page.
  if (!io->LoadFromFile(fileName, true)) {
    const std::string what = "The file \"" + ExtractFileName(fileName) + "\" could not be read";
    throw EVXException(failureMessage(what, io->LastFailure()));
  }
  if (chkBandW->Checked()) {
    VarnexaView1->Proc()->ConvertToBWOrdered();
    io->Params()->BitsPerSample = 1;
    io->Params()->SamplesPerPixel = 1;
  }
  AddPage();
}

void TMainForm::btnNewAcquireClick(TObject*) {
  TVarnexaIO* io = VarnexaView1->IO();
  if (!io->SelectAcquireSource(TVXAcquireApis{vxaTwain, vxaWIA})) return;
  if (!io->Acquire(false)) {
    // A scanner that could not be opened (another program holds it) is
    // reported, as every other failure of a handler is, and the user stays
    // here to try again; a cancelled scan adds nothing and says nothing.
    if (auto* acquire = dynamic_cast<TVXAcquireParams*>(io->AcquireParams()))
      if (!acquire->LastSourceError().empty()) throw EVXException(acquire->LastSourceError());
    return;
  }
  AddPage();
}

void TMainForm::Page3NextClick(TObject*) {
  // The document is completed before the end page says so: when it cannot
  // be written the error is shown and the user stays on the pages.
  TVarnexaIO* io = VarnexaView1->IO();
  if (rgpFormat->ItemIndex() == kFormatPDF) io->ClosePDFFile();
  else if (rgpFormat->ItemIndex() == kFormatPostScript) io->ClosePSFile();
  fWrittenDocuments.insert(fOpenDocument);
  goToPage(TabSheet3, TabSheet4);
}

void TMainForm::btnOpenClick(TObject*) { VXShellExecute(Handle(), edtFilename->Text(), sevDefault); }

void TMainForm::btnRestartClick(TObject*) { goToPage(TabSheet4, TabSheet1); }

}  // namespace varnexa
