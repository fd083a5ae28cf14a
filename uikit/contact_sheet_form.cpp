// The contact-sheet save form, built from the platform's controls.

#include "uikit/contact_sheet_form.h"

#include <algorithm>
#include <exception>

#include "bitmap/bitmap.h"
#include "io/varnexa_io.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "uikit/form_building_p.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// The typed integer held to Low .. High; Fallback when it is not a number.
int32_t typedInteger(TEdit* Edit, int32_t Fallback, int32_t Low, int32_t High) {
  double value = 0;
  if (!detail::parseTypedNumber(Edit->Text(), value)) return std::clamp(Fallback, Low, High);
  return int32_t(std::clamp(value, double(Low), double(High)));
}

// The page marker the front end replaces by the page's number.
const char* const kPageMarker = "###";

}  // namespace

struct TfvxPrnForm4::Sheet {
  int32_t width, height, margins, spacing, columns, rows, headingSize;
  TIOPrintPreviewThumbnailStyle style;
  TColor headingColor, background;
  std::string heading;
};

TfvxPrnForm4::TfvxPrnForm4(TComponent* AOwner)
    : TForm(AOwner), fPlacements(std::make_unique<detail::DesignPlacements>()) {
  SetName("fvxPrnForm4");
  // The controls made below read in the form's direction.
  SetBiDiMode(detail::languageBiDiMode());
  SetCaption("Save Contact Sheets");
  SetPosition(poScreenCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});

  VarnexaView1 = makeControl<TVarnexaView>(this, "VarnexaView1");
  VarnexaView1->SetAutoFit(true);
  auto label = [this](const char* Name, const char* Text) { return makeControl<TLabel>(this, Name, Text); };
  auto place = [this](TControl* Control, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    fPlacements->place(Control, Left, Top, Width, Height);
  };
  place(label("lblBaseFilename", "Base Filename:"), 8, 12, 100, 20);
  edtBaseFilename = makeControl<TEdit>(this, "edtBaseFilename");
  place(edtBaseFilename, 110, 8, 380, 24);
  btnSelectFilename = makeControl<TButton>(this, "btnSelectFilename", "Specify...");
  place(btnSelectFilename, 496, 8, 90, 24);
  btnSave = makeControl<TButton>(this, "btnSave", "Save");
  btnSave->SetEnabled(false);
  place(btnSave, 660, 8, 84, 24);
  btnCancel = makeControl<TButton>(this, "btnCancel", "Cancel");
  btnCancel->SetHint("Close");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  place(btnCancel, 750, 8, 84, 24);

  place(label("lblSize", "Size:"), 8, 46, 60, 20);
  edtWidth = makeControl<TEdit>(this, "edtWidth");
  place(edtWidth, 70, 42, 60, 24);
  place(label("lblX", " x "), 134, 46, 16, 20);
  edtHeight = makeControl<TEdit>(this, "edtHeight");
  place(edtHeight, 152, 42, 60, 24);
  place(label("lblMargins", "Margins:"), 8, 76, 60, 20);
  edtMargins = makeControl<TEdit>(this, "edtMargins");
  place(edtMargins, 70, 72, 50, 24);
  place(label("lblSpacing", "Spacing:"), 128, 76, 60, 20);
  edtSpacing = makeControl<TEdit>(this, "edtSpacing");
  place(edtSpacing, 190, 72, 50, 24);

  edtHeading = makeControl<TEdit>(this, "edtHeading");
  place(edtHeading, 256, 42, 220, 24);
  chkHeadingAppend = makeControl<TCheckBox>(this, "chkHeadingAppend", "Add Page No.");
  chkHeadingAppend->SetChecked(true);
  chkHeadingAppend->SetEnabled(false);
  place(chkHeadingAppend, 256, 72, 120, 24);
  place(label("lblHeadingSize", "Heading Size:"), 484, 46, 90, 20);
  edtHeadingSize = makeControl<TEdit>(this, "edtHeadingSize");
  place(edtHeadingSize, 576, 42, 40, 24);
  place(label("lblHeadingColor", "Color:"), 484, 76, 50, 20);
  btnHeadingColor = makeControl<TVXColorButton>(this, "btnHeadingColor");
  place(btnHeadingColor, 576, 72, 40, 24);

  place(label("lblThumbnailStyle", "Style:"), 630, 46, 50, 20);
  cmbThumbnailStyle = makeControl<TComboBox>(this, "cmbThumbnailStyle");
  cmbThumbnailStyle->SetStyle(csDropDownList);
  for (const char* item : {"Flat", "Soft Shadow", "Border"}) cmbThumbnailStyle->Items()->Add(item);
  place(cmbThumbnailStyle, 682, 42, 110, 24);
  place(label("lblBGColor", "Color:"), 796, 46, 40, 20);
  btnBGColor = makeControl<TVXColorButton>(this, "btnBGColor");
  place(btnBGColor, 836, 42, 30, 24);
  place(label("lblColumns", "Columns:"), 630, 76, 60, 20);
  edtColumns = makeControl<TEdit>(this, "edtColumns");
  place(edtColumns, 692, 72, 40, 24);
  place(label("lblRows", "Rows:"), 740, 76, 40, 20);
  edtRows = makeControl<TEdit>(this, "edtRows");
  place(edtRows, 782, 72, 40, 24);

  tmrUpdatePreview = new TTimer(this);
  tmrUpdatePreview->SetName("tmrUpdatePreview");
  tmrUpdatePreview->SetEnabled(false);
  tmrUpdatePreview->SetInterval(750);
  tmrUpdatePreview->OnTimer = [this](TObject*) {
    tmrUpdatePreview->SetEnabled(false);
    PrintPreview();
  };

  for (TEdit* edit : {edtWidth, edtHeight, edtMargins, edtSpacing, edtHeadingSize, edtColumns, edtRows})
    edit->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  edtHeading->OnChange = [this](TObject*) { edtHeadingChange(); };
  edtBaseFilename->OnChange = [this](TObject*) { btnSave->SetEnabled(!edtBaseFilename->Text().empty()); };
  chkHeadingAppend->OnClick = [this](TObject*) { DelayedPrintPreview(); };
  cmbThumbnailStyle->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnHeadingColor->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnBGColor->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnSelectFilename->OnClick = [this](TObject*) { btnSelectFilenameClick(); };
  btnSave->OnClick = [this](TObject*) {
    if (SaveSheets()) SetModalResult(mrOk);
  };
  OnResize = [this](TObject*) {
    layout();
    DelayedPrintPreview();
  };
  SetClientSize(876, 581);
}

TfvxPrnForm4::~TfvxPrnForm4() = default;

void TfvxPrnForm4::layout() {
  fPlacements->placeMirroredAgain();
  const int32_t top = 104;
  VarnexaView1->SetBounds(0, top, std::max(ClientWidth(), 1), std::max(ClientHeight() - top, 1));
}

void TfvxPrnForm4::LoadParameters() {
  if (PrintPreviewParams == nullptr) return;
  fLoading = true;
  const TIOPrintPreviewParams& p = *PrintPreviewParams;
  edtWidth->SetText(std::to_string(p.ContactSheetWidth));
  edtHeight->SetText(std::to_string(p.ContactSheetHeight));
  edtMargins->SetText(std::to_string(p.ContactSheetMargins));
  edtSpacing->SetText(std::to_string(p.ContactSheetSpacing));
  edtColumns->SetText(std::to_string(p.ThumbnailColumns));
  edtRows->SetText(std::to_string(p.ThumbnailRows));
  edtHeadingSize->SetText(std::to_string(p.HeadingSize));
  btnHeadingColor->SetSelectedColor(p.HeadingColor);
  cmbThumbnailStyle->SetItemIndex(p.ThumbnailStyle <= ptBorder ? int32_t(p.ThumbnailStyle) : int32_t(ptSoftShadow));
  if (p.DlgWidth > 0 && p.DlgHeight > 0) SetBounds(Left(), Top(), p.DlgWidth, p.DlgHeight);
  fLoading = false;
  layout();
}

TfvxPrnForm4::Sheet TfvxPrnForm4::sheet() const {
  const TIOPrintPreviewParams defaults;
  const TIOPrintPreviewParams& p = PrintPreviewParams != nullptr ? *PrintPreviewParams : defaults;
  Sheet s{};
  s.width = typedInteger(edtWidth, p.ContactSheetWidth, 100, 10000);
  s.height = typedInteger(edtHeight, p.ContactSheetHeight, 100, 10000);
  s.margins = typedInteger(edtMargins, p.ContactSheetMargins, 0, 1000);
  s.spacing = typedInteger(edtSpacing, p.ContactSheetSpacing, 0, 1000);
  s.columns = typedInteger(edtColumns, p.ThumbnailColumns, 1, 1000);
  s.rows = typedInteger(edtRows, p.ThumbnailRows, 1, 1000);
  s.headingSize = typedInteger(edtHeadingSize, p.HeadingSize, 1, 72);
  s.style = TIOPrintPreviewThumbnailStyle(std::max(cmbThumbnailStyle->ItemIndex(), 0));
  s.headingColor = btnHeadingColor->SelectedColor();
  s.background = btnBGColor->SelectedColor();
  s.heading = edtHeading->Text();
  if (!s.heading.empty() && chkHeadingAppend->Checked()) s.heading += kPageMarker;
  return s;
}

void TfvxPrnForm4::SaveParameters() {
  if (PrintPreviewParams == nullptr) return;
  const Sheet s = sheet();
  TIOPrintPreviewParams& p = *PrintPreviewParams;
  p.ContactSheetWidth = s.width;
  p.ContactSheetHeight = s.height;
  p.ContactSheetMargins = s.margins;
  p.ContactSheetSpacing = s.spacing;
  p.ThumbnailColumns = s.columns;
  p.ThumbnailRows = s.rows;
  p.HeadingSize = s.headingSize;
  p.HeadingColor = s.headingColor;
  p.ThumbnailStyle = s.style;
  p.DlgMaximized = WindowState() == wsMaximized;
  if (WindowState() == wsNormal) {
    p.DlgWidth = Width();
    p.DlgHeight = Height();
  }
}

int32_t TfvxPrnForm4::SheetCount() const {
  if (MIO == nullptr) return 0;
  const Sheet s = sheet();
  return MIO->PrintImagesToBitmap(nullptr, s.width, s.height, s.columns, s.rows, s.spacing, s.spacing, false,
                                  s.margins, s.margins, false, false, false, s.background, 0, s.heading,
                                  s.headingSize, s.headingColor, 0);
}

void TfvxPrnForm4::SetPreviewPage(int32_t Value) {
  fPreviewPage = std::clamp(Value, 0, std::max(SheetCount() - 1, 0));
  PrintPreview();
}

void TfvxPrnForm4::DelayedPrintPreview() {
  if (fLoading) return;
  tmrUpdatePreview->SetEnabled(false);
  tmrUpdatePreview->SetEnabled(true);
}

void TfvxPrnForm4::PrintPreview() {
  if (fLoading || MIO == nullptr) return;
  const Sheet s = sheet();
  fPreviewPage = std::clamp(fPreviewPage, 0, std::max(SheetCount() - 1, 0));
  TVXBitmap* page = VarnexaView1->GetVXBitmap();
  MIO->PrintImagesToBitmap(page, s.width, s.height, s.columns, s.rows, s.spacing, s.spacing, false, s.margins,
                           s.margins, s.style == ptBorder, true, s.style == ptSoftShadow, s.background, 0, s.heading,
                           s.headingSize, s.headingColor, fPreviewPage);
  VarnexaView1->Update();
}

bool TfvxPrnForm4::SaveSheets() {
  if (MIO == nullptr || edtBaseFilename->Text().empty()) return false;
  const Sheet s = sheet();
  try {
    MIO->PrintImagesToFile(edtBaseFilename->Text(), 90, s.width, s.height, s.columns, s.rows, s.spacing, s.spacing,
                           false, s.margins, s.margins, s.style == ptBorder, true, s.style == ptSoftShadow,
                           s.background, 0, s.heading, s.headingSize, s.headingColor, -1);
  } catch (const std::exception& e) {
    detail::showMessageBox(e.what(), std::string(), true);
    return false;
  }
  if (MIO->Aborting()) return false;
  SaveParameters();
  return true;
}

void TfvxPrnForm4::SetHeadingText(const std::string& Value) {
  edtHeading->SetText(Value);
  edtHeadingChange();
}

void TfvxPrnForm4::edtHeadingChange() {
  chkHeadingAppend->SetEnabled(!edtHeading->Text().empty());
  DelayedPrintPreview();
}

void TfvxPrnForm4::btnSelectFilenameClick() {
  const std::string name = MIO != nullptr ? MIO->ExecuteSaveDialog("Base Filename") : std::string();
  if (name.empty()) return;
  edtBaseFilename->SetText(name);
  btnSave->SetEnabled(true);
}

}  // namespace varnexa
