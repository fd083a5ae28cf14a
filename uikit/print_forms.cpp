// The single-image print forms and the printer set-up dialog, built from the
// platform's controls. The forms only collect values: the page geometry,
// the preview raster and the printing are the front end's.

#include "uikit/print_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/printer.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/std_controls.h"
#include "uikit/form_building_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

constexpr double kCentimetresPerInch = 2.54;

const char* const kSizeItems[] = {"Normal", "Fit to page", "Stretch to page", "Fill page", "Specified size",
                                  "Poster"};
const char* const kPositionItems[] = {"Top left", "Top",         "Top right", "Left",        "Center",
                                      "Right",    "Bottom left", "Bottom",    "Bottom right"};

using detail::makeControl;
using detail::parseTypedNumber;
using detail::languageBiDiMode;
using detail::placeControl;
using detail::typedNumberText;

void fillItems(TComboBox* Combo, const char* const* Items, size_t Count) {
  for (size_t i = 0; i < Count; ++i) Combo->Items()->Add(Items[i]);
}

}  // namespace

// ---- the printer set-up dialog ---------------------------------------------------------------

bool TPrinterSetupDialog::Execute() {
  TPrinter* printer = Printer();
  TForm form(nullptr);
  form.SetName("PrinterSetupForm");
  form.SetCaption("Print Setup");
  form.SetBorderStyle(bsDialog);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(360, 150);
  form.SetBiDiMode(languageBiDiMode());
  auto* lblPrinter = makeControl<TLabel>(&form, "lblPrinter", "Printer:");
  placeControl(lblPrinter, 12, 16, 90, 20);
  auto* cmbPrinter = makeControl<TComboBox>(&form, "cmbPrinter");
  cmbPrinter->SetStyle(csDropDownList);
  placeControl(cmbPrinter, 110, 12, 238, 24);
  for (const std::string& name : printer->Printers()) cmbPrinter->Items()->Add(name);
  cmbPrinter->SetItemIndex(printer->PrinterIndex());
  auto* lblOrientation = makeControl<TLabel>(&form, "lblOrientation", "Orientation:");
  placeControl(lblOrientation, 12, 48, 90, 20);
  auto* cmbOrientation = makeControl<TComboBox>(&form, "cmbOrientation");
  cmbOrientation->SetStyle(csDropDownList);
  placeControl(cmbOrientation, 110, 44, 238, 24);
  cmbOrientation->Items()->Add("Portrait");
  cmbOrientation->Items()->Add("Landscape");
  cmbOrientation->SetItemIndex(printer->Orientation());
  auto* lblCopies = makeControl<TLabel>(&form, "lblCopies", "Copies:");
  placeControl(lblCopies, 12, 80, 90, 20);
  auto* edtCopies = makeControl<TEdit>(&form, "edtCopies");
  placeControl(edtCopies, 110, 76, 80, 24);
  edtCopies->SetText(std::to_string(printer->Copies()));
  auto* btnOK = makeControl<TButton>(&form, "btnOK", "OK");
  placeControl(btnOK, 186, 114, 76, 26);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  auto* btnCancel = makeControl<TButton>(&form, "btnCancel", "Cancel");
  placeControl(btnCancel, 272, 114, 76, 26);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  if (OnShowForm) form.OnShow = [this, &form](TObject*) { OnShowForm(&form); };
  if (form.ShowModal() != mrOk) return false;
  double copies = 0;
  const bool copiesValid = parseTypedNumber(edtCopies->Text(), copies) && copies >= 1 && copies <= 999;
  try {
    if (cmbPrinter->ItemIndex() >= 0 && cmbPrinter->ItemIndex() != printer->PrinterIndex())
      printer->SetPrinterIndex(cmbPrinter->ItemIndex());
    if (cmbOrientation->ItemIndex() >= 0) printer->SetOrientation(TPrinterOrientation(cmbOrientation->ItemIndex()));
    if (copiesValid) printer->SetCopies(int32_t(copies));
  } catch (const std::exception& e) {
    detail::showMessageBox(e.what(), std::string(), true);
    return false;
  }
  return true;
}

// ---- the shared part of the print forms -------------------------------------------------------

namespace detail {

PrintFormBase::PrintFormBase(TComponent* AOwner) : TForm(AOwner) {
  // The controls made below read in the form's direction.
  SetBiDiMode(languageBiDiMode());
  SetCaption("Print");
  SetPosition(poScreenCenter);
  PrinterSetupDialog1 = new TPrinterSetupDialog(this);
  PrinterSetupDialog1->SetName("PrinterSetupDialog1");

  VarnexaView1 = makeControl<TVarnexaView>(this, "VarnexaView1");
  VarnexaView1->SetAutoFit(true);

  grpSize = makeControl<TPanel>(this, "grpSize");
  grpSize->SetBevelOuter(bvLowered);
  grpMargins = makeControl<TPanel>(this, "grpMargins");
  grpMargins->SetBevelOuter(bvLowered);
  grpOther = makeControl<TPanel>(this, "grpOther");
  grpOther->SetBevelOuter(bvLowered);

  lblSize = makeControl<TLabel>(grpSize, "lblSize", "Print Size:");
  cmbPrintSize = makeControl<TComboBox>(grpSize, "cmbPrintSize");
  cmbPrintSize->SetStyle(csDropDownList);
  cmbPrintSize->SetHint("Location/size");
  fillItems(cmbPrintSize, kSizeItems, std::size(kSizeItems));
  lblWidth = makeControl<TLabel>(grpSize, "lblWidth", "Width:");
  edtWidth = makeControl<TEdit>(grpSize, "edtWidth");
  edtWidth->SetHint("Width");
  lblWidthUnit = makeControl<TLabel>(grpSize, "lblWidthUnit", "inches");
  lblHeight = makeControl<TLabel>(grpSize, "lblHeight", "Height:");
  edtHeight = makeControl<TEdit>(grpSize, "edtHeight");
  edtHeight->SetHint("Height");
  lblHeightUnit = makeControl<TLabel>(grpSize, "lblHeightUnit", "inches");
  lblPagesWide = makeControl<TLabel>(grpSize, "lblPagesWide", "Pages Across:");
  edtPagesWide = makeControl<TEdit>(grpSize, "edtPagesWide");
  edtPagesWide->SetHint("Pages across");
  lblPagesHigh = makeControl<TLabel>(grpSize, "lblPagesHigh", "Pages Down:");
  edtPagesHigh = makeControl<TEdit>(grpSize, "edtPagesHigh");
  edtPagesHigh->SetHint("Pages down");

  static const char* const kMarginCaptions[4] = {"Top", "Left", "Right", "Bottom"};
  static const char* const kMarginLabels[4] = {"Label1", "Label2", "Label3", "Label4"};
  TEdit** margins[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
  for (int i = 0; i < 4; ++i) {
    lblMargin[i] = makeControl<TLabel>(grpMargins, kMarginLabels[i], kMarginCaptions[i]);
    *margins[i] = makeControl<TEdit>(grpMargins, "Edit" + std::to_string(i + 1));
  }

  lblPosition = makeControl<TLabel>(grpOther, "lblPosition", "Position:");
  cmbPosition = makeControl<TComboBox>(grpOther, "cmbPosition");
  cmbPosition->SetStyle(csOwnerDrawFixed);
  cmbPosition->SetItemHeight(16);
  fillItems(cmbPosition, kPositionItems, std::size(kPositionItems));
  cmbPosition->OnDrawItem = [this](TWinControl*, int32_t Index, const TRect& Rect, TOwnerDrawState) {
    cmbPositionDrawItem(Index, Rect);
  };
  lblGamma = makeControl<TLabel>(grpOther, "lblGamma", "Gamma Correction:");
  edtGamma = makeControl<TEdit>(grpOther, "edtGamma");
  lblMeasurement = makeControl<TLabel>(grpOther, "lblMeasurement", "Measurement:");
  cmbMeasurement = makeControl<TComboBox>(grpOther, "cmbMeasurement");
  cmbMeasurement->SetStyle(csDropDownList);
  cmbMeasurement->Items()->Add("Inches");
  cmbMeasurement->Items()->Add("cm");

  btnSetup = makeControl<TButton>(this, "btnSetup", "Printer Setup");
  btnSetup->OnClick = [this](TObject*) { btnSetupClick(); };
  btnCancel = makeControl<TButton>(this, "btnCancel", "Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  for (TEdit* edit : {edtWidth, edtHeight, edtPagesWide, edtPagesHigh, Edit1, Edit2, Edit3, Edit4, edtGamma})
    edit->OnChange = [this](TObject*) { valuesChanged(); };
  cmbPosition->OnChange = [this](TObject*) { valuesChanged(); };
  cmbPrintSize->OnChange = [this](TObject*) { cmbPrintSizeChange(); };
  cmbMeasurement->OnChange = [this](TObject*) { SetCentimetres(cmbMeasurement->ItemIndex() == 1); };
  OnResize = [this](TObject*) {
    layout();
    PrintPreview();
  };
}

PrintFormBase::~PrintFormBase() = default;

double PrintFormBase::readLength(TEdit* Edit, double Fallback) const {
  double value = 0;
  if (!parseTypedNumber(Edit->Text(), value)) return Fallback;
  return fCentimetres ? value / kCentimetresPerInch : value;
}

void PrintFormBase::writeLength(TEdit* Edit, double Inches) {
  Edit->SetText(typedNumberText(fCentimetres ? Inches * kCentimetresPerInch : Inches));
}

void PrintFormBase::SetCentimetres(bool Value) {
  if (Value == fCentimetres) return;
  // The values stay what they are; only their unit on screen changes.
  const bool specified = cmbPrintSize->ItemIndex() != psMultiplePages;
  TEdit* lengths[] = {Edit1, Edit2, Edit3, Edit4, edtWidth, edtHeight};
  double inches[6];
  for (int i = 0; i < 6; ++i) inches[i] = readLength(lengths[i], 0);
  fCentimetres = Value;
  fLoading = true;
  for (int i = 0; i < (specified ? 6 : 4); ++i) writeLength(lengths[i], inches[i]);
  fLoading = false;
  cmbMeasurement->SetItemIndex(Value ? 1 : 0);
  const char* unit = Value ? "cm" : "inches";
  lblWidthUnit->SetCaption(unit);
  lblHeightUnit->SetCaption(unit);
  PrintPreview();
}

void PrintFormBase::InitializeForm() {
  fLoading = true;
  fCentimetres = DialogsMeasureUnit == vxduCm || DialogsMeasureUnit == vxduSelectableDefCm;
  const bool selectable = DialogsMeasureUnit == vxduSelectableDefInches || DialogsMeasureUnit == vxduSelectableDefCm;
  cmbMeasurement->SetItemIndex(fCentimetres ? 1 : 0);
  cmbMeasurement->SetEnabled(selectable);
  lblWidthUnit->SetCaption(fCentimetres ? "cm" : "inches");
  lblHeightUnit->SetCaption(fCentimetres ? "cm" : "inches");
  if (PrintPreviewParams != nullptr) {
    const TIOPrintPreviewParams& p = *PrintPreviewParams;
    writeLength(Edit1, p.MarginTop);
    writeLength(Edit2, p.MarginLeft);
    writeLength(Edit3, p.MarginRight);
    writeLength(Edit4, p.MarginBottom);
    edtGamma->SetText(typedNumberText(p.Gamma));
    cmbPosition->SetItemIndex(p.Position <= ppBottomRight ? int32_t(p.Position) : int32_t(ppCenter));
    cmbPrintSize->SetItemIndex(p.Size <= psMultiplePages ? int32_t(p.Size) : int32_t(psFitToPage));
    // Width and Height are inches for a specified size and pages for a
    // poster; the other kind starts at its design value.
    const bool poster = p.Size == psMultiplePages;
    writeLength(edtWidth, !poster && p.Width > 0 ? p.Width : 6);
    writeLength(edtHeight, !poster && p.Height > 0 ? p.Height : 4);
    edtPagesWide->SetText(typedNumberText(poster && p.Width > 0 ? std::trunc(p.Width) : 2));
    edtPagesHigh->SetText(typedNumberText(poster && p.Height > 0 ? std::trunc(p.Height) : 2));
    loadExtra(p);
    restoreSize();
  }
  fLoading = false;
  cmbPrintSizeChange();
  layout();
}

void PrintFormBase::collect(TIOPrintPreviewParams& Target) const {
  Target.MarginTop = readLength(Edit1, Target.MarginTop);
  Target.MarginLeft = readLength(Edit2, Target.MarginLeft);
  Target.MarginRight = readLength(Edit3, Target.MarginRight);
  Target.MarginBottom = readLength(Edit4, Target.MarginBottom);
  double gamma = 0;
  if (parseTypedNumber(edtGamma->Text(), gamma)) Target.Gamma = gamma;
  if (cmbPosition->ItemIndex() >= 0) Target.Position = TIOPrintPreviewPosition(cmbPosition->ItemIndex());
  if (cmbPrintSize->ItemIndex() >= 0 && cmbPrintSize->ItemIndex() <= psMultiplePages)
    Target.Size = TIOPrintPreviewSize(cmbPrintSize->ItemIndex());
  if (Target.Size == psMultiplePages) {
    double across = 0, down = 0;
    if (parseTypedNumber(edtPagesWide->Text(), across)) Target.Width = across;
    if (parseTypedNumber(edtPagesHigh->Text(), down)) Target.Height = down;
  } else {
    Target.Width = readLength(edtWidth, Target.Width);
    Target.Height = readLength(edtHeight, Target.Height);
  }
  collectExtra(Target);
}

void PrintFormBase::SaveParameters() {
  if (PrintPreviewParams == nullptr) return;
  collect(*PrintPreviewParams);
  storeSize();
}

void PrintFormBase::cmbPrintSizeChange() {
  const int32_t size = cmbPrintSize->ItemIndex();
  const bool poster = size == psMultiplePages;
  edtWidth->SetEnabled(size == psSpecifiedSize);
  edtHeight->SetEnabled(size == psSpecifiedSize);
  for (TControl* c : std::initializer_list<TControl*>{lblWidth, edtWidth, lblWidthUnit, lblHeight, edtHeight,
                                                      lblHeightUnit})
    c->SetVisible(!poster);
  for (TControl* c : std::initializer_list<TControl*>{lblPagesWide, edtPagesWide, lblPagesHigh, edtPagesHigh})
    c->SetVisible(poster);
  fPreviewPage = 0;
  valuesChanged();
}

void PrintFormBase::valuesChanged() {
  if (!fLoading) PrintPreview();
}

void PrintFormBase::SetPreviewPage(int32_t Value) {
  fPreviewPage = std::max(Value, 0);
  PrintPreview();
}

void PrintFormBase::PrintPreview() {
  if (fLoading || !hasSource() || PrintPreviewParams == nullptr || VarnexaView1 == nullptr) return;
  TIOPrintPreviewParams v = *PrintPreviewParams;
  collect(v);
  TBitmap page;
  renderPreview(page, std::max(VarnexaView1->ClientWidth(), 40), std::max(VarnexaView1->ClientHeight(), 40), v);
  if (page.Width() > 0 && page.Height() > 0) {
    VarnexaView1->GetVXBitmap()->CopyFromTBitmap(&page);
    VarnexaView1->Update();
  }
}

void PrintFormBase::renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) {
  IO->PreviewPrintImage(&Page, MaxWidth, MaxHeight, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight,
                        V.MarginBottom, TVXVerticalPos(int32_t(V.Position) / 3),
                        TVXHorizontalPos(int32_t(V.Position) % 3), TVXSize(V.Size), V.Width, V.Height, V.Gamma,
                        PrintAnnotations, PrintLayers, std::string(), 0, 0,
                        V.Size == psMultiplePages ? fPreviewPage : -1);
}

void PrintFormBase::printPages(const TIOPrintPreviewParams& V) {
  IO->PrintImage(nullptr, V.MarginLeft, V.MarginTop, V.MarginRight, V.MarginBottom,
                 TVXVerticalPos(int32_t(V.Position) / 3), TVXHorizontalPos(int32_t(V.Position) % 3),
                 TVXSize(V.Size), V.Width, V.Height, V.Gamma, PrintAnnotations, PrintLayers, std::string(), 0, 0);
}

bool PrintFormBase::PrintNow() {
  if (!hasSource() || PrintPreviewParams == nullptr) return false;
  // The settings are kept only once the page has been printed.
  TIOPrintPreviewParams v = *PrintPreviewParams;
  collect(v);
  TPrinter* printer = Printer();
  const std::string previousTitle = printer->Title;
  printer->Title = TaskName;
  try {
    printer->BeginDoc();
    try {
      printPages(v);
    } catch (...) {
      printer->Abort();
      throw;
    }
    printer->EndDoc();
  } catch (const std::exception& e) {
    printer->Title = previousTitle;
    detail::showMessageBox(e.what(), std::string(), true);
    return false;
  }
  printer->Title = previousTitle;
  SaveParameters();
  return true;
}

void PrintFormBase::storeSizeIn(int32_t& StoredWidth, int32_t& StoredHeight, bool& StoredMaximized) const {
  StoredMaximized = WindowState() == wsMaximized;
  if (WindowState() == wsNormal) {
    StoredWidth = Width();
    StoredHeight = Height();
  }
}

void PrintFormBase::restoreSizeFrom(int32_t StoredWidth, int32_t StoredHeight) {
  if (StoredWidth > 0 && StoredHeight > 0) SetBounds(Left(), Top(), StoredWidth, StoredHeight);
}

void PrintFormBase::btnSetupClick() {
  if (PrinterSetupDialog1->Execute()) PrintPreview();
}

// A small page with the image's place on it, the row's caption beside (the
// page at the right and the caption left of it, right to left).
void PrintFormBase::cmbPositionDrawItem(int32_t Index, const TRect& Rect) {
  TCanvas* canvas = cmbPosition->Canvas();
  canvas->FillRect(Rect);
  if (Index < 0 || Index >= int32_t(std::size(kPositionItems))) return;
  const bool mirrored = cmbPosition->UseRightToLeftAlignment();
  const int32_t pageH = std::max(Rect.Height() - 2, 6);
  const int32_t pageW = pageH * 3 / 4;
  const int32_t pageLeft = Rect.Left + detail::mirroredLeft(mirrored, Rect.Width(), 2, pageW);
  const TRect pageRect{pageLeft, Rect.Top + 1, pageLeft + pageW, Rect.Top + 1 + pageH};
  const TColor text = canvas->Font()->Color();
  canvas->Pen()->SetColor(text);
  canvas->Brush()->SetColor(0xFFFFFF);
  canvas->Rectangle(pageRect);
  const int32_t cellW = std::max(pageW / 3, 1);
  const int32_t cellH = std::max(pageH / 3, 1);
  const int32_t cx = pageRect.Left + (Index % 3) * cellW;
  const int32_t cy = pageRect.Top + (Index / 3) * cellH;
  canvas->Brush()->SetColor(text);
  canvas->FillRect(TRect{cx + 1, cy + 1, cx + cellW, cy + cellH});
  canvas->Brush()->SetStyle(bsClear);
  const int32_t textLeft =
      mirrored ? pageRect.Left - 6 - canvas->TextWidth(kPositionItems[Index]) : pageRect.Right + 6;
  canvas->TextOut(textLeft, Rect.Top + (Rect.Height() - canvas->TextHeight("Ag")) / 2, kPositionItems[Index]);
}

}  // namespace detail

// ---- the full-size form --------------------------------------------------------------------

TfvxPrnForm1::TfvxPrnForm1(TComponent* AOwner) : PrintFormBase(AOwner) {
  SetName("fvxPrnForm1");
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  btnPrint = makeControl<TButton>(this, "btnPrint", "Print");
  btnPrint->OnClick = [this](TObject*) {
    if (PrintNow()) SetModalResult(mrOk);
  };
  btnSetup->SetCaption("Print Setup...");
  btnCancel->SetHint("Close");
  SetClientSize(864, 661);
}

void TfvxPrnForm1::layout() {
  const int32_t w = ClientWidth();
  // The three buttons stand beside the groups from the design width on;
  // a narrower form (a small screen clips the design size) puts them in a
  // row under the groups, so they never leave the window.
  constexpr int32_t kGroupsRight = 772, kButtonW = 84;
  const bool beside = w - (kButtonW + 8) >= kGroupsRight;
  constexpr int32_t kGroupsH = 77;
  const int32_t panelH = beside ? kGroupsH + 8 : kGroupsH + 8 + 30;
  placeControl(grpSize, 8, 4, 300, kGroupsH);
  placeControl(lblSize, 8, 8, 80, 20);
  placeControl(cmbPrintSize, 92, 4, 200, 24);
  placeControl(lblWidth, 8, 40, 50, 20);
  placeControl(edtWidth, 60, 36, 60, 24);
  placeControl(lblWidthUnit, 122, 40, 30, 20);
  placeControl(lblHeight, 156, 40, 50, 20);
  placeControl(edtHeight, 206, 36, 60, 24);
  placeControl(lblHeightUnit, 268, 40, 30, 20);
  placeControl(lblPagesWide, 8, 40, 90, 20);
  placeControl(edtPagesWide, 98, 36, 40, 24);
  placeControl(lblPagesHigh, 150, 40, 90, 20);
  placeControl(edtPagesHigh, 240, 36, 40, 24);
  placeControl(grpMargins, 316, 4, 250, kGroupsH);
  for (int i = 0; i < 4; ++i) {
    placeControl(lblMargin[i], 8 + (i % 2) * 120, 8 + (i / 2) * 32, 50, 20);
    TEdit* edit = i == 0 ? Edit1 : i == 1 ? Edit2 : i == 2 ? Edit3 : Edit4;
    placeControl(edit, 60 + (i % 2) * 120, 4 + (i / 2) * 32, 56, 24);
  }
  placeControl(grpOther, 574, 4, 190, kGroupsH);
  placeControl(lblPosition, 8, 8, 60, 20);
  placeControl(cmbPosition, 70, 4, 112, 24);
  placeControl(lblGamma, 8, 40, 110, 20);
  placeControl(edtGamma, 120, 36, 62, 24);
  lblMeasurement->SetVisible(false);
  cmbMeasurement->SetVisible(false);
  int32_t index = 0;
  for (TButton* button : {btnPrint, btnCancel, btnSetup}) {
    if (beside)
      placeControl(button, w - (kButtonW + 8), 4 + index * 26, kButtonW, 24);
    else
      placeControl(button, std::max(w - (3 - index) * (kButtonW + 8), 8 + index * (kButtonW + 8)),
                   4 + kGroupsH + 4, kButtonW, 24);
    ++index;
  }
  placeControl(VarnexaView1, 0, panelH, w, std::max(ClientHeight() - panelH, 1));
}

void TfvxPrnForm1::storeSize() {
  storeSizeIn(PrintPreviewParams->MaxiDlgWidth, PrintPreviewParams->MaxiDlgHeight,
              PrintPreviewParams->MaxiDlgMaximized);
}

void TfvxPrnForm1::restoreSize() {
  restoreSizeFrom(PrintPreviewParams->MaxiDlgWidth, PrintPreviewParams->MaxiDlgHeight);
}

// ---- the dialog-sized form -------------------------------------------------------------------

TfvxPrnForm2::TfvxPrnForm2(TComponent* AOwner) : PrintFormBase(AOwner) {
  SetName("fvxPrnForm2");
  SetBorderIcons(TBorderIcons{biSystemMenu});
  btnOK = makeControl<TButton>(this, "btnOK", "OK");
  btnOK->SetDefault(true);
  // OK prints before the form closes; a failed print keeps it open.
  btnOK->OnClick = [this](TObject*) {
    if (PrintNow()) SetModalResult(mrOk);
  };
  SetClientSize(603, 420);
}

void TfvxPrnForm2::layout() {
  const int32_t w = std::max(ClientWidth(), 600);
  const int32_t h = std::max(ClientHeight(), 381);
  const int32_t right = w - 300;
  placeControl(VarnexaView1, 8, 8, right - 16, h - 52);
  placeControl(grpSize, right, 8, 292, 120);
  lblPosition->SetParent(grpSize);
  cmbPosition->SetParent(grpSize);
  placeControl(lblPosition, 8, 8, 80, 20);
  placeControl(cmbPosition, 100, 4, 184, 24);
  placeControl(lblSize, 8, 36, 80, 20);
  placeControl(cmbPrintSize, 100, 32, 184, 24);
  placeControl(lblWidth, 8, 64, 80, 20);
  placeControl(edtWidth, 100, 60, 60, 24);
  placeControl(lblWidthUnit, 166, 64, 60, 20);
  placeControl(lblHeight, 8, 92, 80, 20);
  placeControl(edtHeight, 100, 88, 60, 24);
  placeControl(lblHeightUnit, 166, 92, 60, 20);
  placeControl(lblPagesWide, 8, 64, 90, 20);
  placeControl(edtPagesWide, 100, 60, 60, 24);
  placeControl(lblPagesHigh, 8, 92, 90, 20);
  placeControl(edtPagesHigh, 100, 88, 60, 24);
  placeControl(grpMargins, right, 134, 292, 70);
  for (int i = 0; i < 4; ++i) {
    placeControl(lblMargin[i], 8 + (i % 2) * 146, 8 + (i / 2) * 32, 50, 20);
    TEdit* edit = i == 0 ? Edit1 : i == 1 ? Edit2 : i == 2 ? Edit3 : Edit4;
    placeControl(edit, 60 + (i % 2) * 146, 4 + (i / 2) * 32, 70, 24);
  }
  placeControl(grpOther, right, 210, 292, 70);
  placeControl(lblGamma, 8, 8, 120, 20);
  placeControl(edtGamma, 140, 4, 70, 24);
  placeControl(lblMeasurement, 8, 40, 120, 20);
  placeControl(cmbMeasurement, 140, 36, 100, 24);
  placeControl(btnSetup, right, h - 36, 110, 28);
  placeControl(btnOK, w - 176, h - 36, 80, 28);
  placeControl(btnCancel, w - 88, h - 36, 80, 28);
}

void TfvxPrnForm2::storeSize() {
  storeSizeIn(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight, PrintPreviewParams->DlgMaximized);
}

void TfvxPrnForm2::restoreSize() {
  restoreSizeFrom(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight);
}

// ---- the multi-image form ----------------------------------------------------------------

namespace {

// A thumbnail count typed by the user, held to 1 .. 1000.
int32_t typedCount(TEdit* Edit, int32_t Fallback) {
  double value = 0;
  if (!parseTypedNumber(Edit->Text(), value)) return Fallback;
  return int32_t(std::clamp(value, 1.0, 1000.0));
}

}  // namespace

TfvxPrnForm3::TfvxPrnForm3(TComponent* AOwner) : TfvxPrnForm1(AOwner) {
  SetName("fvxPrnForm3");
  cmbPrintSize->Items()->Add("Thumbnails");
  edtThumbnailColumns = makeControl<TEdit>(grpSize, "edtThumbnailColumns");
  edtThumbnailColumns->SetHint("Columns");
  lblThumbnailsByX = makeControl<TLabel>(grpSize, "lblThumbnailsByX", "x");
  edtThumbnailRows = makeControl<TEdit>(grpSize, "edtThumbnailRows");
  edtThumbnailRows->SetHint("Rows");
  lblThumbnailStyle = makeControl<TLabel>(grpOther, "lblThumbnailStyle", "Style:");
  cmbThumbnailStyle = makeControl<TComboBox>(grpOther, "cmbThumbnailStyle");
  cmbThumbnailStyle->SetStyle(csDropDownList);
  for (const char* item : {"Flat", "Soft Shadow", "Border"}) cmbThumbnailStyle->Items()->Add(item);
  lblThumbnailSpacing = makeControl<TLabel>(grpOther, "lblThumbnailSpacing", "Spacing:");
  edtThumbnailSpacing = makeControl<TEdit>(grpOther, "edtThumbnailSpacing");
  edtThumbnailSpacing->SetHint("Spacing between thumbnails");
  for (TEdit* edit : {edtThumbnailColumns, edtThumbnailRows, edtThumbnailSpacing})
    edit->OnChange = [this](TObject*) { PrintPreview(); };
  cmbThumbnailStyle->OnChange = [this](TObject*) { PrintPreview(); };
  SetClientSize(856, 581);
}

void TfvxPrnForm3::loadExtra(const TIOPrintPreviewParams& P) {
  if (P.PrintThumbnails) cmbPrintSize->SetItemIndex(kThumbnailsItem);
  edtThumbnailColumns->SetText(std::to_string(P.ThumbnailColumns));
  edtThumbnailRows->SetText(std::to_string(P.ThumbnailRows));
  writeLength(edtThumbnailSpacing, P.ThumbnailSpacing);
  cmbThumbnailStyle->SetItemIndex(P.ThumbnailStyle <= ptBorder ? int32_t(P.ThumbnailStyle) : int32_t(ptSoftShadow));
}

void TfvxPrnForm3::collectExtra(TIOPrintPreviewParams& Target) const {
  Target.PrintThumbnails = cmbPrintSize->ItemIndex() == kThumbnailsItem;
  Target.ThumbnailColumns = typedCount(edtThumbnailColumns, std::clamp(Target.ThumbnailColumns, 1, 1000));
  Target.ThumbnailRows = typedCount(edtThumbnailRows, std::clamp(Target.ThumbnailRows, 1, 1000));
  Target.ThumbnailSpacing = std::max(readLength(edtThumbnailSpacing, Target.ThumbnailSpacing), 0.0);
  if (cmbThumbnailStyle->ItemIndex() >= 0) Target.ThumbnailStyle = TIOPrintPreviewThumbnailStyle(cmbThumbnailStyle->ItemIndex());
}

void TfvxPrnForm3::cmbPrintSizeChange() {
  const bool thumbnails = cmbPrintSize->ItemIndex() == kThumbnailsItem;
  TfvxPrnForm1::cmbPrintSizeChange();
  if (thumbnails)
    for (TControl* c : std::initializer_list<TControl*>{lblWidth, edtWidth, lblWidthUnit, lblHeight, edtHeight,
                                                        lblHeightUnit, lblPagesWide, edtPagesWide, lblPagesHigh,
                                                        edtPagesHigh})
      c->SetVisible(false);
  for (TControl* c : std::initializer_list<TControl*>{edtThumbnailColumns, lblThumbnailsByX, edtThumbnailRows,
                                                      lblThumbnailStyle, cmbThumbnailStyle, lblThumbnailSpacing,
                                                      edtThumbnailSpacing})
    c->SetVisible(thumbnails);
  for (TControl* c : std::initializer_list<TControl*>{lblPosition, cmbPosition, lblGamma, edtGamma})
    c->SetVisible(!thumbnails);
}

void TfvxPrnForm3::layout() {
  TfvxPrnForm1::layout();
  placeControl(edtThumbnailColumns, 60, 36, 60, 24);
  placeControl(lblThumbnailsByX, 128, 40, 16, 20);
  placeControl(edtThumbnailRows, 150, 36, 60, 24);
  placeControl(lblThumbnailStyle, 8, 8, 60, 20);
  placeControl(cmbThumbnailStyle, 70, 4, 112, 24);
  placeControl(lblThumbnailSpacing, 8, 40, 60, 20);
  placeControl(edtThumbnailSpacing, 70, 36, 62, 24);
}

void TfvxPrnForm3::storeSize() {
  storeSizeIn(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight, PrintPreviewParams->DlgMaximized);
}

void TfvxPrnForm3::restoreSize() {
  restoreSizeFrom(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight);
}

void TfvxPrnForm3::renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) {
  if (V.PrintThumbnails) {
    MIO->PreviewPrintImages(&Page, MaxWidth, MaxHeight, nullptr, V.ThumbnailColumns, V.ThumbnailRows,
                            V.ThumbnailSpacing, V.ThumbnailSpacing, false, V.MarginLeft, V.MarginTop, V.MarginRight,
                            V.MarginBottom, V.ThumbnailStyle == ptBorder, V.ThumbnailShowText,
                            V.ThumbnailStyle == ptSoftShadow, 0, std::string(), V.HeadingSize, V.HeadingColor,
                            PreviewPage());
    return;
  }
  // One image a page: the page of image PreviewPage, laid out by a
  // single-image front end on it as printing does.
  TVXCustomMultiBitmap* list = MIO->VXMBitmap();
  if (list == nullptr || list->Count() == 0) return;
  const int32_t idx = std::clamp(PreviewPage(), 0, list->Count() - 1);
  TVXBitmap* image = list->GetTVXBitmap(idx);
  if (image == nullptr) return;
  try {
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(image);
    if (TIOParams* params = MIO->Params(idx)) {
      io->Params()->SetDpiX(params->DpiX());
      io->Params()->SetDpiY(params->DpiY());
    }
    io->SetPrintingMaintainAR(MIO->PrintingMaintainAR());
    io->SetPrintingFilterOnSubsampling(MIO->PrintingFilterOnSubsampling());
    io->PreviewPrintImage(&Page, MaxWidth, MaxHeight, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight,
                          V.MarginBottom, TVXVerticalPos(int32_t(V.Position) / 3),
                          TVXHorizontalPos(int32_t(V.Position) % 3), TVXSize(V.Size), V.Width, V.Height, V.Gamma,
                          false, false, std::string(), 0, 0, -1);
  } catch (...) {
    list->ReleaseBitmap(idx, false);
    throw;
  }
  list->ReleaseBitmap(idx, false);
}

void TfvxPrnForm3::printPages(const TIOPrintPreviewParams& V) {
  if (V.PrintThumbnails)
    MIO->PrintImages(V.ThumbnailColumns, V.ThumbnailRows, V.ThumbnailSpacing, V.ThumbnailSpacing, false, V.MarginLeft,
                     V.MarginTop, V.MarginRight, V.MarginBottom, V.ThumbnailStyle == ptBorder, V.ThumbnailShowText,
                     V.ThumbnailStyle == ptSoftShadow, 0, std::string(), V.HeadingSize, V.HeadingColor);
  else
    MIO->PrintImage(-7, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight, V.MarginBottom,
                    TVXVerticalPos(int32_t(V.Position) / 3), TVXHorizontalPos(int32_t(V.Position) % 3),
                    TVXSize(V.Size), V.Width, V.Height, V.Gamma, PrintAnnotations, std::string(), 0, 0);
}

}  // namespace varnexa
