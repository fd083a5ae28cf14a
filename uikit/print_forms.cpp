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
#include "foundation/ui/dialog_background_p.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/printer.h"
#include "platform/gui/widget_hooks.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "multiview/varnexa_mview.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "uikit/form_building_p.h"
#include "uikit/multi_print_pane_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Lengths are held in inches throughout; centimetres exist only as text in the edits. readLength
// divides by this factor and writeLength multiplies by it, so a stored 2 is shown as 5.08.
constexpr double pfCentimetresPerInch = 2.54;

// The item index of cmbPrintSize is cast straight to TIOPrintPreviewSize in collect, so these
// words have to stay in the order of that enumeration, with the multiple pages last. TfvxPrnForm3
// appends its own item behind them.
const TMsgLanguageWords pfSizeWords[] = {VXMSG_NORMAL,        VXMSG_FITTOPAGE,        VXMSG_STRETCHTOPAGE,
                                        VXMsg_FillPage,      VXMSG_SPECIFIEDSIZE,    VXMsg_MultiplePages};
// Row by row from the top left: the index divided by 3 is the vertical place and the remainder is
// the horizontal one. VXMSG_CENTERRIGHT has index 5, so 5 / 3 = 1 is the middle row and 5 % 3 = 2
// the right column. The preview, the printing and the drawn list items all split the index this
// way.
const TMsgLanguageWords pfPositionWords[] = {VXMSG_TOPLEFT,    VXMSG_TOPCENTER,    VXMSG_TOPRIGHT,
                                            VXMSG_CENTERLEFT, VXMSG_CENTER,       VXMSG_CENTERRIGHT,
                                            VXMSG_BOTTOMLEFT, VXMSG_BOTTOMCENTER, VXMSG_BOTTOMRIGHT};
// The steps of the up-downs: a quarter inch or half a centimetre, a tenth
// of gamma.
constexpr double pfInchStep = 0.25;
constexpr double pfCentimetreStep = 0.5;
constexpr double pfGammaStep = 0.1;
// The design's ranges of the lengths and of the page counts (a count of 0
// prints nothing, so the counts step from 1).
constexpr double pfLengthLimit = 10000;
// The limit holds for each direction, so a poster has at most 1000 * 1000 = 1,000,000 pages, which
// still fits an int32_t.
constexpr int32_t pfCountLimit = 1000;
// Where the controls of a group start below its caption, and the height of
// a row of controls in it.
constexpr int32_t pfGroupTop = 18;
constexpr int32_t pfRowStep = 30;
constexpr int32_t pfUpDownWidth = 17;

using detail::makeControl;
using detail::parseTypedNumber;
using detail::languageBiDiMode;
using detail::placeControl;
using detail::typedNumberText;

std::string pfWord(TMsgLanguageWords Id) { return VXGetMsgWord(Id); }
std::string pfLabelWord(TMsgLanguageWords Id) { return VXGetMsgWord(Id) + ":"; }
std::string pfGroupWord(const std::string& Text) { return " " + Text + " "; }

// The words as the items of Combo, its choice kept.
void pfSetItemWords(TComboBox* Combo, std::initializer_list<TMsgLanguageWords> Words) {
  // The index is read before the list is emptied and set again afterwards, so Words must come in
  // the order of the items they replace or the choice would move to another meaning.
  const int32_t chosen = Combo->ItemIndex();
  Combo->Items()->Clear();
  for (TMsgLanguageWords id : Words) Combo->Items()->Add(VXGetMsgWord(id));
  Combo->SetItemIndex(chosen);
}

// The word with its first letter in capitals ("inches" as a list item).
std::string pfCapitalised(std::string Text) {
  // Only the letters a to z are raised. A capital, a digit or the first byte of a multi-byte
  // character stays as it is, and an empty word is returned empty.
  if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = char(Text[0] - 'a' + 'A');
  return Text;
}

}  // namespace

// ---- the printer set-up dialog ---------------------------------------------------------------

bool TPrinterSetupDialog::Execute() {
  // The dialog works on the same printer object that PrintNow prints with. Its controls are filled
  // from the printer first, and nothing is written back unless the form ends with mrOk.
  TPrinter* printer = Printer();
  TForm form(nullptr);
  form.SetName("PrinterSetupForm");
  form.SetCaption(VXGetMsgWord(VXMSG_PRINTSETUP));
  form.SetBorderStyle(bsDialog);
  form.SetPosition(poScreenCenter);
  form.SetClientSize(360, 150);
  form.SetBiDiMode(languageBiDiMode());
  auto* lblPrinter = makeControl<TLabel>(&form, "lblPrinter", "Printer:");
  placeControl(lblPrinter, 12, 16, 90, 20);
  auto* cmbPrinter = makeControl<TComboBox>(&form, "cmbPrinter");
  cmbPrinter->SetStyle(csDropDownList);
  placeControl(cmbPrinter, 110, 12, 238, 24);
  // The names go in in the order of Printers(), because the item index is used as the printer
  // index both here and after OK.
  for (const std::string& name : printer->Printers()) cmbPrinter->Items()->Add(name);
  cmbPrinter->SetItemIndex(printer->PrinterIndex());
  auto* lblOrientation = makeControl<TLabel>(&form, "lblOrientation", "Orientation:");
  placeControl(lblOrientation, 12, 48, 90, 20);
  auto* cmbOrientation = makeControl<TComboBox>(&form, "cmbOrientation");
  cmbOrientation->SetStyle(csDropDownList);
  placeControl(cmbOrientation, 110, 44, 238, 24);
  cmbOrientation->Items()->Add("Portrait");
  cmbOrientation->Items()->Add("Landscape");
  // Portrait and Landscape are added in the order of TPrinterOrientation: the value serves as the
  // item index here and the index is cast back to it after OK.
  cmbOrientation->SetItemIndex(printer->Orientation());
  auto* lblCopies = makeControl<TLabel>(&form, "lblCopies", "Copies:");
  placeControl(lblCopies, 12, 80, 90, 20);
  auto* edtCopies = makeControl<TEdit>(&form, "edtCopies");
  placeControl(edtCopies, 110, 76, 80, 24);
  edtCopies->SetText(std::to_string(printer->Copies()));
  auto* btnOK = makeControl<TButton>(&form, "btnOK", VXGetMsgWord(VXMSG_OK));
  placeControl(btnOK, 186, 114, 76, 26);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  auto* btnCancel = makeControl<TButton>(&form, "btnCancel", VXGetMsgWord(VXMSG_CANCEL));
  placeControl(btnCancel, 272, 114, 76, 26);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  // The hook runs with the controls made and filled, just as the form is shown. The reference to
  // the local form is good for as long as the handler can run, since the handler belongs to that
  // form.
  if (OnShowForm) form.OnShow = [this, &form](TObject*) { OnShowForm(&form); };
  if (form.ShowModal() != mrOk) return false;
  double copies = 0;
  // A number outside 1 to 999, or text that is not a number, leaves the printer's copies as they
  // were while the other choices are still applied. A fraction is cut off below, so 2.7 gives 2
  // copies.
  const bool copiesValid = parseTypedNumber(edtCopies->Text(), copies) && copies >= 1 && copies <= 999;
  try {
    // An index of -1 means that no printer is chosen. The printer is set only when the choice
    // differs from the current one.
    if (cmbPrinter->ItemIndex() >= 0 && cmbPrinter->ItemIndex() != printer->PrinterIndex())
      printer->SetPrinterIndex(cmbPrinter->ItemIndex());
    if (cmbOrientation->ItemIndex() >= 0) printer->SetOrientation(TPrinterOrientation(cmbOrientation->ItemIndex()));
    if (copiesValid) printer->SetCopies(int32_t(copies));
  } catch (const std::exception& e) {
    // A printer that refuses a setting ends in a message and false, and btnSetupClick then leaves
    // the preview alone.
    detail::showMessageBox(e.what(), std::string(), true);
    return false;
  }
  return true;
}

// ---- the shared part of the print forms -------------------------------------------------------

namespace detail {

// Makes the controls that the print forms share and connects their handlers. The captions are
// starting texts and the values are still missing: InitializeForm brings the words of the chosen
// language through UpdateLanguage and the values through LoadParameters. Where the controls stand
// is left to layout, which each form defines for itself.
PrintFormBase::PrintFormBase(TComponent* AOwner) : TForm(AOwner) {
  // The controls made below read in the form's direction.
  SetBiDiMode(languageBiDiMode());
  SetCaption("Print");
  SetPosition(poScreenCenter);
  PrinterSetupDialog1 = new TPrinterSetupDialog(this);
  PrinterSetupDialog1->SetName("PrinterSetupDialog1");

  VarnexaView1 = makeControl<TVarnexaView>(this, "VarnexaView1");
  VarnexaView1->SetBorderStyle(bsNone);
  VarnexaView1->SetAutoFit(true);

  grpSize = makeControl<TGroupBox>(this, "grpSize", " Size ");
  grpMargins = makeControl<TGroupBox>(this, "grpMargins", " Margins (inches) ");
  grpOther = makeControl<TGroupBox>(this, "grpOther", " Other ");

  lblSize = makeControl<TLabel>(grpSize, "lblSize", "Print Size:");
  cmbPrintSize = makeControl<TComboBox>(grpSize, "cmbPrintSize");
  cmbPrintSize->SetStyle(csDropDownList);
  cmbPrintSize->SetHint("Location/size");
  for (TMsgLanguageWords id : pfSizeWords) cmbPrintSize->Items()->Add(pfWord(id));
  lblWidth = makeControl<TLabel>(grpSize, "lblWidth", "Width:");
  edtWidth = makeControl<TEdit>(grpSize, "edtWidth");
  edtWidth->SetHint("Width");
  // The range given here is the up-down's own. The new value is worked out by stepNumber from the
  // text of the edit, and the limits it keeps are the ones that the click handler passes.
  updWidth = makeUpDown(grpSize, "updWidth", -10000, 10000, &PrintFormBase::updWidthClick);
  lblWidthUnit = makeControl<TLabel>(grpSize, "lblWidthUnit", "inches");
  lblByX = makeControl<TLabel>(grpSize, "lblByX", "x");
  lblHeight = makeControl<TLabel>(grpSize, "lblHeight", "Height:");
  edtHeight = makeControl<TEdit>(grpSize, "edtHeight");
  edtHeight->SetHint("Height");
  updHeight = makeUpDown(grpSize, "updHeight", -10000, 10000, &PrintFormBase::updHeightClick);
  lblHeightUnit = makeControl<TLabel>(grpSize, "lblHeightUnit", "inches");
  lblPagesWide = makeControl<TLabel>(grpSize, "lblPagesWide", "Pages Across:");
  edtPagesWide = makeControl<TEdit>(grpSize, "edtPagesWide");
  edtPagesWide->SetHint("Pages across");
  // The 0 is just the lower end of the control's range; updPagesWideClick keeps the count itself
  // at 1 or more.
  updPagesWide = makeUpDown(grpSize, "updPagesWide", 0, 1000, &PrintFormBase::updPagesWideClick);
  lblPagesByX = makeControl<TLabel>(grpSize, "lblPagesByX", "x");
  lblPagesHigh = makeControl<TLabel>(grpSize, "lblPagesHigh", "Pages Down:");
  edtPagesHigh = makeControl<TEdit>(grpSize, "edtPagesHigh");
  edtPagesHigh->SetHint("Pages down");
  updPagesHigh = makeUpDown(grpSize, "updPagesHigh", 0, 1000, &PrintFormBase::updPagesHighClick);

  // The margins are numbered top, left, right, bottom, so Edit1 is the top and Edit4 the bottom.
  // LoadParameters, collect and UpdateLanguage rely on this order; the layouts use another one,
  // with the left margin first.
  static const char* const kMarginCaptions[4] = {"Top", "Left", "Right", "Bottom"};
  static const char* const kMarginLabels[4] = {"Label1", "Label2", "Label3", "Label4"};
  static void (PrintFormBase::*const kMarginSteps[4])(TUDBtnType) = {
      &PrintFormBase::UpDown1Click, &PrintFormBase::UpDown2Click, &PrintFormBase::UpDown3Click,
      &PrintFormBase::UpDown4Click};
  // Addresses of the members, so that the loop can assign Edit1 to Edit4 and UpDown1 to UpDown4
  // through them.
  TEdit** margins[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
  TUpDown** marginUpDowns[4] = {&UpDown1, &UpDown2, &UpDown3, &UpDown4};
  for (int i = 0; i < 4; ++i) {
    lblMargin[i] = makeControl<TLabel>(grpMargins, kMarginLabels[i], kMarginCaptions[i]);
    *margins[i] = makeControl<TEdit>(grpMargins, "Edit" + std::to_string(i + 1));
    *marginUpDowns[i] = makeUpDown(grpMargins, ("UpDown" + std::to_string(i + 1)).c_str(), -10000, 10000,
                                   kMarginSteps[i]);
  }

  lblPosition = makeControl<TLabel>(grpOther, "lblPosition", "Position:");
  cmbPosition = makeControl<TComboBox>(grpOther, "cmbPosition");
  // The rows are drawn by cmbPositionDrawItem, which sets a small picture of the page beside the
  // word; the fixed height of 16 gives that picture its size.
  cmbPosition->SetStyle(csOwnerDrawFixed);
  cmbPosition->SetItemHeight(16);
  for (TMsgLanguageWords id : pfPositionWords) cmbPosition->Items()->Add(pfWord(id));
  cmbPosition->OnDrawItem = [this](TWinControl*, int32_t Index, const TRect& Rect, TOwnerDrawState) {
    cmbPositionDrawItem(Index, Rect);
  };
  lblGamma = makeControl<TLabel>(grpOther, "lblGamma", "Gamma Correction:");
  edtGamma = makeControl<TEdit>(grpOther, "edtGamma");
  updGamma = makeUpDown(grpOther, "updGamma", -10000, 10000, &PrintFormBase::updGammaClick);
  lblMeasurement = makeControl<TLabel>(grpOther, "lblMeasurement", "Measurement:");
  cmbMeasurement = makeControl<TComboBox>(grpOther, "cmbMeasurement");
  cmbMeasurement->SetStyle(csDropDownList);
  // Item 0 is inches and item 1 centimetres. The OnChange handler below, SetCentimetres and
  // InitializeForm all count on these two indexes.
  cmbMeasurement->Items()->Add("Inches");
  cmbMeasurement->Items()->Add("cm");

  btnSetup = makeControl<TButton>(this, "btnSetup", "Printer Setup");
  btnSetup->OnClick = [this](TObject*) { btnSetupClick(); };
  btnCancel = makeControl<TButton>(this, "btnCancel", "Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  // Typing in one of these edits and clicking its arrows end in the same valuesChanged, which is
  // where loading is checked. Code that fills edits sets fLoading first, so that half-filled
  // values are not drawn.
  for (TEdit* edit : {edtWidth, edtHeight, edtPagesWide, edtPagesHigh, Edit1, Edit2, Edit3, Edit4, edtGamma})
    edit->OnChange = [this](TObject*) { valuesChanged(); };
  cmbPosition->OnChange = [this](TObject*) { valuesChanged(); };
  cmbPrintSize->OnChange = [this](TObject*) { cmbPrintSizeChange(); };
  cmbMeasurement->OnChange = [this](TObject*) { SetCentimetres(cmbMeasurement->ItemIndex() == 1); };
  OnResize = [this](TObject*) { FormResize(); };
}

PrintFormBase::~PrintFormBase() = default;

// Handler is a pointer to a member function that is called on this form at a click, so one
// function can make the arrows for any edit. TfvxPrnForm3 passes handlers of its own through a
// cast.
TUpDown* PrintFormBase::makeUpDown(TWinControl* Parent, const char* Name, int32_t Min, int32_t Max,
                                   void (PrintFormBase::*Handler)(TUDBtnType)) {
  auto* upDown = makeControl<TUpDown>(Parent, Name);
  upDown->SetMin(Min);
  upDown->SetMax(Max);
  upDown->OnClick = [this, Handler](TObject*, TUDBtnType Button) { (this->*Handler)(Button); };
  return upDown;
}

// Width covers the edit and its arrows together. With Left 92 and Width 80 the edit takes 63
// pixels from 92 and the arrows take 17 from 155, so the pair ends at 172.
void PrintFormBase::placeEdit(TEdit* Edit, TUpDown* UpDown, int32_t Left, int32_t Top, int32_t Width,
                              int32_t Height) {
  placeControl(Edit, Left, Top, Width - pfUpDownWidth, Height);
  placeControl(UpDown, Left + Width - pfUpDownWidth, Top, pfUpDownWidth, Height);
}

std::string PrintFormBase::unitText() const { return fCentimetres ? "cm" : pfWord(VXMSG_INCHES); }

// Puts the words of the current language on the controls without touching the values or the
// choices. It reads fCentimetres for the unit texts, so the unit has to be settled before. The
// derived forms call this first and then replace the captions that differ on them.
void PrintFormBase::UpdateLanguage() {
  SetCaption(pfWord(VXMSG_PRINT));
  grpSize->SetCaption(pfGroupWord(pfWord(VXMSG_SIZE)));
  grpMargins->SetCaption(pfGroupWord(pfWord(VXMSG_MARGINS) + " (" + unitText() + ")"));
  grpOther->SetCaption(pfGroupWord(pfWord(VXMSG_OTHER)));
  lblSize->SetCaption(pfLabelWord(VXMSG_SIZE));
  cmbPrintSize->SetHint(pfWord(VXMSG_LOCATIONSIZE));
  // The words are replaced one by one instead of clearing the list, since TfvxPrnForm3 has a
  // further item behind them that has to stay. The choice is read before and set again after.
  const int32_t size = cmbPrintSize->ItemIndex();
  for (size_t i = 0; i < std::size(pfSizeWords); ++i) cmbPrintSize->Items()->SetStrings(int32_t(i), pfWord(pfSizeWords[i]));
  cmbPrintSize->SetItemIndex(size);
  // The same words in the same order as pfPositionWords; the position is read back from the item
  // index.
  pfSetItemWords(cmbPosition, {VXMSG_TOPLEFT, VXMSG_TOPCENTER, VXMSG_TOPRIGHT, VXMSG_CENTERLEFT, VXMSG_CENTER,
                             VXMSG_CENTERRIGHT, VXMSG_BOTTOMLEFT, VXMSG_BOTTOMCENTER, VXMSG_BOTTOMRIGHT});
  lblWidth->SetCaption(pfLabelWord(VXMSG_WIDTH));
  lblHeight->SetCaption(pfLabelWord(VXMSG_HEIGHT));
  edtWidth->SetHint(pfWord(VXMSG_WIDTH));
  edtHeight->SetHint(pfWord(VXMSG_HEIGHT));
  lblWidthUnit->SetCaption(unitText());
  lblHeightUnit->SetCaption(unitText());
  lblPagesWide->SetCaption(pfLabelWord(VXMsg_PagesAcross));
  lblPagesHigh->SetCaption(pfLabelWord(VXMsg_PagesDown));
  edtPagesWide->SetHint(pfWord(VXMsg_PagesAcross));
  edtPagesHigh->SetHint(pfWord(VXMsg_PagesDown));
  const TMsgLanguageWords marginWords[4] = {VXMSG_TOP, VXMSG_LEFT, VXMSG_RIGHT, VXMSG_BOTTOM};
  for (int i = 0; i < 4; ++i) lblMargin[i]->SetCaption(pfWord(marginWords[i]));
  lblPosition->SetCaption(pfLabelWord(VXMSG_POSITION));
  lblGamma->SetCaption(pfLabelWord(VXMSG_GAMMACORRECTION));
  lblMeasurement->SetCaption(pfLabelWord(VXMSG_MEASUREUNITS));
  // This list is rebuilt, so the chosen unit is carried over by its index. The items must stay
  // inches first, centimetres second.
  const int32_t unit = cmbMeasurement->ItemIndex();
  cmbMeasurement->Items()->Clear();
  cmbMeasurement->Items()->Add(pfCapitalised(pfWord(VXMSG_INCHES)));
  cmbMeasurement->Items()->Add("cm");
  cmbMeasurement->SetItemIndex(unit);
  btnSetup->SetCaption(pfWord(VXMSG_PRINTSETUP));
  btnCancel->SetCaption(pfWord(VXMSG_CANCEL));
  btnCancel->SetHint(pfWord(VXMSG_CLOSE));
}

// Gives inches whatever unit is on screen: "5.08" comes back as 2 in centimetres and as 5.08 in
// inches. Fallback is returned without conversion, so the caller must pass inches too.
double PrintFormBase::readLength(TEdit* Edit, double Fallback) const {
  double value = 0;
  if (!parseTypedNumber(Edit->Text(), value)) return Fallback;
  return fCentimetres ? value / pfCentimetresPerInch : value;
}

// The counterpart of readLength: takes inches and writes the number in the unit on screen. The
// text depends on fCentimetres at the time of the call.
void PrintFormBase::writeLength(TEdit* Edit, double Inches) {
  Edit->SetText(typedNumberText(fCentimetres ? Inches * pfCentimetresPerInch : Inches));
}

void PrintFormBase::SetCentimetres(bool Value) {
  // Ends at once when the unit is already the wanted one. Without this the texts would be read and
  // rewritten and the preview drawn for nothing.
  if (Value == fCentimetres) return;
  // The values stay what they are; only their unit on screen changes.
  const bool specified = cmbPrintSize->ItemIndex() != psMultiplePages;
  std::vector<TEdit*> lengths = {Edit1, Edit2, Edit3, Edit4};
  if (specified) {
    lengths.push_back(edtWidth);
    lengths.push_back(edtHeight);
  }
  // The lengths are read before fCentimetres changes, because readLength converts by that flag. A
  // "2.54" in centimetres is read as 1 inch and then written as 1; read after the change it would
  // count as 2.54 inches. Text that is not a number is read as 0.
  std::vector<double> inches;
  for (TEdit* edit : lengths) inches.push_back(readLength(edit, 0));
  fCentimetres = Value;
  // The earlier state is put back instead of plain false, so a call made during a load does not
  // end that load early. Meanwhile the rewritten edits cause no preview with some lengths in the
  // old unit and some in the new one.
  const bool wasLoading = fLoading;
  fLoading = true;
  for (size_t i = 0; i < lengths.size(); ++i) writeLength(lengths[i], inches[i]);
  fLoading = wasLoading;
  cmbMeasurement->SetItemIndex(Value ? 1 : 0);
  grpMargins->SetCaption(pfGroupWord(pfWord(VXMSG_MARGINS) + " (" + unitText() + ")"));
  lblWidthUnit->SetCaption(unitText());
  lblHeightUnit->SetCaption(unitText());
  // One redraw for the whole change, and none if the form is still loading.
  valuesChanged();
}

void PrintFormBase::InitializeForm() {
  // Call this once PrintPreviewParams, the source and DialogsMeasureUnit are set. The order inside
  // matters: the unit comes first, because both the captions and the conversion of the loaded
  // lengths depend on it.
  fLoading = true;
  // DialogsMeasureUnit settles two things: the unit to start with and whether the user may change
  // it. The two selectable values enable the list; with the others it just shows the unit in use.
  fCentimetres = DialogsMeasureUnit == vxduCm || DialogsMeasureUnit == vxduSelectableDefCm;
  const bool selectable = DialogsMeasureUnit == vxduSelectableDefInches || DialogsMeasureUnit == vxduSelectableDefCm;
  cmbMeasurement->SetItemIndex(fCentimetres ? 1 : 0);
  cmbMeasurement->SetEnabled(selectable);
  UpdateLanguage();
  fLoading = false;
  LoadParameters();
}

// Fills the controls from PrintPreviewParams. Without parameters the edits keep their texts, but
// the controls are still shown or hidden to suit the chosen size and laid out. The parameters
// themselves are not changed here.
void PrintFormBase::LoadParameters() {
  fLoading = true;
  if (PrintPreviewParams != nullptr) {
    const TIOPrintPreviewParams& p = *PrintPreviewParams;
    writeLength(Edit1, p.MarginTop);
    writeLength(Edit2, p.MarginLeft);
    writeLength(Edit3, p.MarginRight);
    writeLength(Edit4, p.MarginBottom);
    edtGamma->SetText(typedNumberText(p.Gamma));
    // A stored value past the end of the enumeration would select a missing item, so the position
    // falls back to the centre and, below, the size to fit to page.
    cmbPosition->SetItemIndex(p.Position <= ppBottomRight ? int32_t(p.Position) : int32_t(ppCenter));
    cmbPrintSize->SetItemIndex(p.Size <= psMultiplePages ? int32_t(p.Size) : int32_t(psFitToPage));
    // Width and Height are inches for a specified size and pages for a
    // poster; the other kind starts at its design value.
    const bool poster = p.Size == psMultiplePages;
    // The edits that do not apply are filled as well, so that a change of size finds usable
    // values. For a poster of 3 by 2 pages the page edits get 3 and 2 and these two get 6 and 4
    // inches.
    writeLength(edtWidth, !poster && p.Width > 0 ? p.Width : 6);
    writeLength(edtHeight, !poster && p.Height > 0 ? p.Height : 4);
    // Whole pages from 1 to 1000: a stored 2.9 is shown as 2 and 5000 as 1000. A value below 1,
    // such as 0.5, is not taken as a count and gives 2.
    edtPagesWide->SetText(typedNumberText(poster && p.Width >= 1 ? std::trunc(std::min(p.Width, 1000.0)) : 2));
    edtPagesHigh->SetText(typedNumberText(poster && p.Height >= 1 ? std::trunc(std::min(p.Height, 1000.0)) : 2));
    // Runs after the size has been chosen, because TfvxPrnForm3 may replace that choice with its
    // thumbnails.
    loadExtra(p);
    // Still under fLoading, so that the resize this may cause does not draw a preview.
    restoreSize();
  }
  // Loading has to end before the next call: it sets the controls to the chosen size and goes
  // through valuesChanged, which would draw nothing otherwise.
  fLoading = false;
  cmbPrintSizeChange();
  layout();
}

void PrintFormBase::collect(TIOPrintPreviewParams& Target) const {
  // Target comes in holding the current settings, and they are the fallbacks: an edit whose text
  // is not a number leaves its field as it was. So callers pass the stored parameters or a copy of
  // them, not an empty structure.
  Target.MarginTop = readLength(Edit1, Target.MarginTop);
  Target.MarginLeft = readLength(Edit2, Target.MarginLeft);
  Target.MarginRight = readLength(Edit3, Target.MarginRight);
  Target.MarginBottom = readLength(Edit4, Target.MarginBottom);
  double gamma = 0;
  if (parseTypedNumber(edtGamma->Text(), gamma)) Target.Gamma = gamma;
  // An index of -1 means that nothing is chosen, and the position stays as it was.
  if (cmbPosition->ItemIndex() >= 0) Target.Position = TIOPrintPreviewPosition(cmbPosition->ItemIndex());
  // An index past psMultiplePages is the thumbnails item of TfvxPrnForm3. It is no
  // TIOPrintPreviewSize, so Size keeps its value and collectExtra records the thumbnails in a
  // field of their own.
  if (cmbPrintSize->ItemIndex() >= 0 && cmbPrintSize->ItemIndex() <= psMultiplePages)
    Target.Size = TIOPrintPreviewSize(cmbPrintSize->ItemIndex());
  if (Target.Size == psMultiplePages) {
    // Whole pages, at least one and at most the design's 1000 each way (a
    // typed 1e9 would keep the printer busy for ever).
    double across = 0, down = 0;
    // A typed 0.4 is cut to 0 and raised to 1, 2.9 becomes 2 and 1e9 becomes 1000. The same rule
    // stands in PreviewPageCount, so that the preview counts the pages that are printed.
    if (parseTypedNumber(edtPagesWide->Text(), across))
      Target.Width = std::clamp(std::trunc(across), 1.0, double(pfCountLimit));
    if (parseTypedNumber(edtPagesHigh->Text(), down))
      Target.Height = std::clamp(std::trunc(down), 1.0, double(pfCountLimit));
  } else {
    Target.Width = readLength(edtWidth, Target.Width);
    Target.Height = readLength(edtHeight, Target.Height);
  }
  collectExtra(Target);
}

void PrintFormBase::SaveParameters() {
  // This check covers storeSize too, which uses PrintPreviewParams without asking again.
  if (PrintPreviewParams == nullptr) return;
  collect(*PrintPreviewParams);
  storeSize();
}

void PrintFormBase::cmbPrintSizeChange() {
  // For a poster the page counts take the place of the lengths. For the other sizes the lengths
  // are visible, but they can be edited only when the size is a specified one.
  const int32_t size = cmbPrintSize->ItemIndex();
  const bool poster = size == psMultiplePages;
  for (TControl* c : std::initializer_list<TControl*>{edtWidth, updWidth, edtHeight, updHeight})
    c->SetEnabled(size == psSpecifiedSize);
  for (TControl* c : std::initializer_list<TControl*>{lblWidth, edtWidth, updWidth, lblWidthUnit, lblByX, lblHeight,
                                                      edtHeight, updHeight, lblHeightUnit})
    showOnForm(c, !poster);
  for (TControl* c : std::initializer_list<TControl*>{lblPagesWide, edtPagesWide, updPagesWide, lblPagesByX,
                                                      lblPagesHigh, edtPagesHigh, updPagesHigh})
    showOnForm(c, poster);
  // Another size has another number of pages, so the preview starts again at the first.
  fPreviewPage = 0;
  valuesChanged();
}

void PrintFormBase::leaveOff(std::initializer_list<TControl*> Controls) {
  // Hides the controls and also remembers them. Hiding alone would not last, as cmbPrintSizeChange
  // shows controls again whenever the size changes; showOnForm looks in this list first.
  for (TControl* c : Controls) {
    fLeftOff.push_back(c);
    c->SetVisible(false);
  }
}

void PrintFormBase::showOnForm(TControl* Control, bool Value) {
  // A control that was left off stays hidden whatever Value is, so shared code can show and hide
  // without knowing which form it serves.
  Control->SetVisible(Value && std::find(fLeftOff.begin(), fLeftOff.end(), Control) == fLeftOff.end());
}

void PrintFormBase::valuesChanged() {
  if (!fLoading) PrintPreview();
}

void PrintFormBase::FormResize() {
  // The layout comes first because the preview raster is made to the client size of the view.
  layout();
  valuesChanged();
}

int32_t PrintFormBase::PreviewPageCount() const {
  // Counts the pages that can be leafed through. A poster of 3 by 2 gives 6; another size gives 1,
  // and so does a page count that is not a number.
  if (cmbPrintSize->ItemIndex() != psMultiplePages) return 1;
  double across = 0, down = 0;
  if (!parseTypedNumber(edtPagesWide->Text(), across) || !parseTypedNumber(edtPagesHigh->Text(), down)) return 1;
  return int32_t(std::clamp(std::trunc(across), 1.0, double(pfCountLimit)) *
                 std::clamp(std::trunc(down), 1.0, double(pfCountLimit)));
}

void PrintFormBase::SetPreviewPage(int32_t Value) {
  // Pages count from 0, so a request past either end goes to the first or the last page.
  fPreviewPage = std::clamp(Value, 0, std::max(PreviewPageCount() - 1, 0));
  PrintPreview();
}

void PrintFormBase::updatePageButtons() {
  // The buttons get functions instead of numbers, so they can ask for the current page and count.
  // A press goes through SetPreviewPage, which draws, and drawing comes back here.
  detail::showPageButtons(
      VarnexaView1, [this] { return fPreviewPage; }, [this] { return PreviewPageCount(); },
      [this](int32_t Page) { SetPreviewPage(Page); });
}

void PrintFormBase::PrintPreview() {
  // Handlers may run before the form has its source or its parameters; such calls are dropped
  // without touching the view.
  if (fLoading || !hasSource() || PrintPreviewParams == nullptr || VarnexaView1 == nullptr) return;
  // The page count may have shrunk since the page was chosen, for example from 6 to 2 by typing,
  // and then page 5 becomes page 1.
  fPreviewPage = std::clamp(fPreviewPage, 0, std::max(PreviewPageCount() - 1, 0));
  // Works on a copy, so that looking at a preview does not change the stored settings. They are
  // written by SaveParameters.
  TIOPrintPreviewParams v = *PrintPreviewParams;
  collect(v);
  TBitmap page;
  // A raster of at least 40 by 40 pixels is asked for, even while the window is too small to give
  // the view that much.
  renderPreview(page, std::max(VarnexaView1->ClientWidth(), 40), std::max(VarnexaView1->ClientHeight(), 40), v);
  // An empty page means that nothing was rendered, and the picture already in the view stays.
  if (page.Width() > 0 && page.Height() > 0) VarnexaView1->GetVXBitmap()->CopyFromTBitmap(&page);
  updatePageButtons();
  VarnexaView1->Update();
}

void PrintFormBase::renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) {
  // Position is split into its row and column: 7, the bottom centre, gives 7 / 3 = 2 and 7 % 3 =
  // 1. The last argument is the page of a poster, or -1 for the other sizes. The settings have to
  // match those in printPages, or the paper would differ from the preview.
  IO->PreviewPrintImage(&Page, MaxWidth, MaxHeight, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight,
                        V.MarginBottom, TVXVerticalPos(int32_t(V.Position) / 3),
                        TVXHorizontalPos(int32_t(V.Position) % 3), TVXSize(V.Size), V.Width, V.Height, V.Gamma,
                        PrintAnnotations, PrintLayers, std::string(), 0, 0,
                        V.Size == psMultiplePages ? fPreviewPage : -1);
}

void PrintFormBase::printPages(const TIOPrintPreviewParams& V) {
  // Called between BeginDoc and EndDoc by PrintNow, which also deals with what is thrown here. The
  // arguments follow renderPreview except for the raster and the page, as a poster is printed
  // whole.
  IO->PrintImage(nullptr, V.MarginLeft, V.MarginTop, V.MarginRight, V.MarginBottom,
                 TVXVerticalPos(int32_t(V.Position) / 3), TVXHorizontalPos(int32_t(V.Position) % 3),
                 TVXSize(V.Size), V.Width, V.Height, V.Gamma, PrintAnnotations, PrintLayers, std::string(), 0, 0);
}

bool PrintFormBase::PrintNow() {
  // Gives true only after the document has been ended and the settings saved. The callers close
  // the form on true and leave it open on false, so the user can change something and try again.
  if (!hasSource() || PrintPreviewParams == nullptr) return false;
  // The settings are kept only once the page has been printed.
  TIOPrintPreviewParams v = *PrintPreviewParams;
  collect(v);
  TPrinter* printer = Printer();
  // The printer object outlives this job, so its title is put back both after success and after a
  // reported failure.
  const std::string previousTitle = printer->Title;
  printer->Title = TaskName;
  try {
    printer->BeginDoc();
    try {
      printPages(v);
    } catch (...) {
      // The inner block covers just the pages: a document that was begun is aborted before the
      // error moves on. If BeginDoc itself throws there is no document to abort, and the outer
      // block alone handles it.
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
  // Collects from the controls once more, this time into the stored parameters, and keeps the size
  // of the window with them.
  SaveParameters();
  return true;
}

void PrintFormBase::storeSizeIn(int32_t& StoredWidth, int32_t& StoredHeight, bool& StoredMaximized) const {
  // The width and height are taken from a normal window only. A maximized one sets the flag and
  // leaves the stored size alone, so the size it had before is not replaced by that of the screen.
  StoredMaximized = WindowState() == wsMaximized;
  if (WindowState() == wsNormal) {
    StoredWidth = Width();
    StoredHeight = Height();
  }
}

void PrintFormBase::restoreSizeFrom(int32_t StoredWidth, int32_t StoredHeight) {
  // A size of 0 or less counts as not stored, and the form keeps the one its constructor gave it.
  // The position stays as it is.
  if (StoredWidth > 0 && StoredHeight > 0) SetBounds(Left(), Top(), StoredWidth, StoredHeight);
}

void PrintFormBase::btnSetupClick() {
  // Another printer or orientation may change the shape of the page, so the preview is drawn again
  // after OK.
  if (PrinterSetupDialog1->Execute()) PrintPreview();
}

void PrintFormBase::stepNumber(TEdit* Edit, TUDBtnType Button, double Step, double Low, double High) {
  double value = 0;
  // An empty or unreadable text counts as 0, so the first press up gives one step.
  if (!parseTypedNumber(Edit->Text(), value)) value = 0;
  // The next multiple of the step, so that a typed 1.1 goes to 1.25, not
  // 1.35.
  const double steps = value / Step;
  // The 1e-9 absorbs the rounding of the division. 0.3 / 0.1 comes out just below 3, and a bare
  // floor would give 2 + 1 = 3 and leave the text at 0.3; with the margin it gives 4 and so 0.4.
  // Downwards the same holds with the sign turned. From 1.1 by quarters, 4.4 goes up to 5 (1.25)
  // and down to 4 (1).
  const double next = Button == btNext ? std::floor(steps + 1e-9) + 1 : std::ceil(steps - 1e-9) - 1;
  // The limits are applied after the step, so a number typed beyond them is brought back by the
  // next press.
  Edit->SetText(typedNumberText(std::clamp(next * Step, Low, High)));
  valuesChanged();
}

void PrintFormBase::stepLength(TEdit* Edit, TUDBtnType Button) {
  // The step is in the unit on screen, because stepNumber works on the text as it stands and does
  // no conversion. The limits are in that unit too.
  stepNumber(Edit, Button, fCentimetres ? pfCentimetreStep : pfInchStep, -pfLengthLimit, pfLengthLimit);
}

void PrintFormBase::stepCount(TEdit* Edit, TUDBtnType Button, int32_t Low, int32_t High) {
  stepNumber(Edit, Button, 1, Low, High);
}

void PrintFormBase::updWidthClick(TUDBtnType Button) { stepLength(edtWidth, Button); }
void PrintFormBase::updHeightClick(TUDBtnType Button) { stepLength(edtHeight, Button); }
void PrintFormBase::updPagesWideClick(TUDBtnType Button) {
  stepCount(edtPagesWide, Button, 1, pfCountLimit);
  // With fewer pages the page on show may be gone: on index 2 of 3 pages, a press down leaves 2
  // pages and the index becomes 1.
  fPreviewPage = std::min(fPreviewPage, PreviewPageCount() - 1);
}
void PrintFormBase::updPagesHighClick(TUDBtnType Button) {
  stepCount(edtPagesHigh, Button, 1, pfCountLimit);
  fPreviewPage = std::min(fPreviewPage, PreviewPageCount() - 1);
}
void PrintFormBase::UpDown1Click(TUDBtnType Button) { stepLength(Edit1, Button); }
void PrintFormBase::UpDown2Click(TUDBtnType Button) { stepLength(Edit2, Button); }
void PrintFormBase::UpDown3Click(TUDBtnType Button) { stepLength(Edit3, Button); }
void PrintFormBase::UpDown4Click(TUDBtnType Button) { stepLength(Edit4, Button); }
// Gamma steps by tenths and is held between 0.1 and 10, so the arrows cannot bring it to 0.
void PrintFormBase::updGammaClick(TUDBtnType Button) { stepNumber(edtGamma, Button, pfGammaStep, 0.1, 10); }

// A small page with the image's place on it, the row's caption beside (the
// page at the right and the caption left of it, right to left).
void PrintFormBase::cmbPositionDrawItem(int32_t Index, const TRect& Rect) {
  TCanvas* canvas = cmbPosition->Canvas();
  canvas->FillRect(Rect);
  // The index may name no item, as when nothing is chosen. The background has been painted by
  // then, so the row is just left blank.
  if (Index < 0 || Index >= cmbPosition->Items()->Count()) return;
  const std::string caption = cmbPosition->Items()->Strings(Index);
  const bool mirrored = cmbPosition->UseRightToLeftAlignment();
  const int32_t pageH = std::max(Rect.Height() - 2, 6);
  // An upright page of three to four. In a row 16 high the page is 14 high and 10 wide, and its
  // cells are 3 wide and 4 high; for index 5 the mark starts in the cell 6 to the right of and 4
  // below the page's corner.
  const int32_t pageW = pageH * 3 / 4;
  const int32_t pageLeft = Rect.Left + detail::mirroredLeft(mirrored, Rect.Width(), 2, pageW);
  const TRect pageRect{pageLeft, Rect.Top + 1, pageLeft + pageW, Rect.Top + 1 + pageH};
  // Outline and mark take the colour of the row's text, so they remain visible when the row is
  // drawn as selected.
  const TColor text = canvas->Font()->Color();
  canvas->Pen()->SetColor(text);
  canvas->Brush()->SetColor(0xFFFFFF);
  canvas->Rectangle(pageRect);
  const int32_t cellW = std::max(pageW / 3, 1);
  const int32_t cellH = std::max(pageH / 3, 1);
  const int32_t cx = pageRect.Left + (Index % 3) * cellW;
  const int32_t cy = pageRect.Top + (Index / 3) * cellH;
  canvas->Brush()->SetColor(text);
  // The mark begins one pixel inside its cell, which keeps it off the outline in the top and left
  // cells.
  canvas->FillRect(TRect{cx + 1, cy + 1, cx + cellW, cy + cellH});
  // The brush has the colour of the text at this point. Cleared, it does not fill the background
  // of the caption, which would hide the letters.
  canvas->Brush()->SetStyle(bsClear);
  const int32_t textLeft = mirrored ? pageRect.Left - 6 - canvas->TextWidth(caption) : pageRect.Right + 6;
  // Centred by the height of a fixed sample with a tall letter and a descender, so the captions
  // stand at the same height whatever letters they have.
  canvas->TextOut(textLeft, Rect.Top + (Rect.Height() - canvas->TextHeight("Ag")) / 2, caption);
}

}  // namespace detail

// ---- the full-size form --------------------------------------------------------------------

namespace {

// The design's groups in the top panel of the full-size forms.
constexpr int32_t pfPanelGroupsH = 77;
constexpr int32_t pfPanelButtonW = 114;
// The last group ends at 540 + 190 = 730; the 4 more are the gap before the buttons.
constexpr int32_t pfPanelGroupsRight = 734;

}  // namespace

// The groups and buttons made by the base are moved into a panel across the top, and the preview
// takes the rest of the window. TfvxPrnForm3 builds on this form and uses the same panel.
TfvxPrnForm1::TfvxPrnForm1(TComponent* AOwner) : PrintFormBase(AOwner) {
  SetName("fvxPrnForm1");
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  Panel1 = makeControl<TPanel>(this, "Panel1");
  Panel1->SetBevelOuter(bvNone);
  for (TControl* c : std::initializer_list<TControl*>{grpSize, grpMargins, grpOther, btnSetup, btnCancel}) {
    c->SetParent(Panel1);
  }
  btnPrint = makeControl<TButton>(Panel1, "btnPrint", "Print");
  btnPrint->OnClick = [this](TObject*) {
    // The form closes only when the printing worked; after a failure it stays open with its
    // values.
    if (PrintNow()) SetModalResult(mrOk);
  };
  btnSetup->SetCaption("Print Setup...");
  btnCancel->SetHint("Close");
  // This form has no unit labels (the margins' group names the unit) and no
  // unit choice.
  leaveOff({lblWidth, lblHeight, lblWidthUnit, lblHeightUnit, lblPagesWide, lblPagesHigh, lblMeasurement,
            cmbMeasurement});
  SetClientSize(864, 661);
}

void TfvxPrnForm1::UpdateLanguage() {
  // The base goes first, since it also sets the caption of btnSetup, which gets its dots here.
  PrintFormBase::UpdateLanguage();
  btnPrint->SetCaption(pfWord(VXMSG_PRINT));
  btnSetup->SetCaption(pfWord(VXMSG_PRINTSETUP) + "...");
}

int32_t TfvxPrnForm1::layoutSettings() {
  // Places the panel and what is in it and returns the panel's height, so that layout here and in
  // TfvxPrnForm3 can put their own content below it. The buttons fit beside the groups from a
  // width of 734 + 118 = 852.
  const int32_t w = ClientWidth();
  // The three buttons stand beside the groups from the design width on;
  // a narrower form (a small screen clips the design size) puts them in a
  // row under the groups, so they never leave the window.
  const bool beside = w - (pfPanelButtonW + 4) >= pfPanelGroupsRight;
  const int32_t panelH = beside ? pfPanelGroupsH + 8 : pfPanelGroupsH + 8 + 30;
  placeControl(Panel1, 0, 0, w, panelH);
  const int32_t row1 = pfGroupTop, row2 = pfGroupTop + pfRowStep;
  placeControl(grpSize, 8, 4, 280, pfPanelGroupsH);
  placeControl(lblSize, 8, row1 + 4, 80, 20);
  placeControl(cmbPrintSize, 92, row1, 180, 24);
  placeEdit(edtWidth, updWidth, 92, row2, 80, 24);
  placeControl(lblByX, 177, row2 + 4, 10, 20);
  placeEdit(edtHeight, updHeight, 190, row2, 80, 24);
  // The page counts stand exactly where the lengths stand. This works because cmbPrintSizeChange
  // shows one pair at a time.
  placeEdit(edtPagesWide, updPagesWide, 92, row2, 80, 24);
  placeControl(lblPagesByX, 177, row2 + 4, 10, 20);
  placeEdit(edtPagesHigh, updPagesHigh, 190, row2, 80, 24);
  placeControl(grpMargins, 294, 4, 238, pfPanelGroupsH);
  // Left and top in the first row, right and bottom in the second.
  TEdit* const edits[4] = {Edit2, Edit1, Edit3, Edit4};
  // The three arrays must keep the same order, as one index picks an edit with its arrows and its
  // label. The column is i % 2 and the row i / 2, so i = 3, the bottom margin, goes to the second
  // column of the second row.
  TUpDown* const upDowns[4] = {UpDown2, UpDown1, UpDown3, UpDown4};
  TLabel* const labels[4] = {lblMargin[1], lblMargin[0], lblMargin[2], lblMargin[3]};
  for (int i = 0; i < 4; ++i) {
    placeControl(labels[i], 8 + (i % 2) * 114, row1 + 4 + (i / 2) * pfRowStep, 46, 20);
    placeEdit(edits[i], upDowns[i], 54 + (i % 2) * 114, row1 + (i / 2) * pfRowStep, 62, 24);
  }
  placeControl(grpOther, 540, 4, 190, pfPanelGroupsH);
  placeControl(lblPosition, 8, row1 + 4, 60, 20);
  placeControl(cmbPosition, 70, row1, 112, 24);
  placeControl(lblGamma, 8, row2 + 4, 110, 20);
  placeEdit(edtGamma, updGamma, 120, row2, 62, 24);
  // In the narrow arrangement the buttons are aligned to the right edge: at a width of 700 they
  // start at 334, 456 and 578. If there is no room for that they start from 8 at the left, at 8,
  // 130 and 252.
  int32_t index = 0;
  for (TButton* button : {btnPrint, btnCancel, btnSetup}) {
    if (beside)
      placeControl(button, w - (pfPanelButtonW + 4), 4 + index * 26, pfPanelButtonW, 24);
    else
      placeControl(button, std::max(w - (3 - index) * (pfPanelButtonW + 8), 8 + index * (pfPanelButtonW + 8)),
                   4 + pfPanelGroupsH + 4, pfPanelButtonW, 24);
    ++index;
  }
  return panelH;
}

void TfvxPrnForm1::layout() {
  const int32_t panelH = layoutSettings();
  // The view gets what the panel leaves, but at least one pixel of height in a very low window.
  placeControl(VarnexaView1, 0, panelH, ClientWidth(), std::max(ClientHeight() - panelH, 1));
}

void TfvxPrnForm1::storeSize() {
  // This form has its own size fields, apart from those that the dialog-sized and multi-image
  // forms use. PrintPreviewParams must be set here; SaveParameters checks it before calling, as
  // LoadParameters does for restoreSize.
  storeSizeIn(PrintPreviewParams->MaxiDlgWidth, PrintPreviewParams->MaxiDlgHeight,
              PrintPreviewParams->MaxiDlgMaximized);
}

void TfvxPrnForm1::restoreSize() {
  restoreSizeFrom(PrintPreviewParams->MaxiDlgWidth, PrintPreviewParams->MaxiDlgHeight);
}

// ---- the dialog-sized form -------------------------------------------------------------------

TfvxPrnForm2::TfvxPrnForm2(TComponent* AOwner) : PrintFormBase(AOwner) {
  // The same controls as in the base, arranged as a dialog: the preview in a group at the left,
  // the settings in a column at the right.
  SetName("fvxPrnForm2");
  SetBorderIcons(TBorderIcons{biSystemMenu});
  grpPreview = makeControl<TGroupBox>(this, "grpPreview", " Preview ");
  VarnexaView1->SetParent(grpPreview);
  // The size group holds the position too on this form, under its own name.
  grpSizeLocation = grpSize;
  // This is still the object that grpSize points to, so the code of the base keeps working on it
  // under the new name. The same goes for GroupBox1 and grpMargins.
  grpSizeLocation->SetName("grpSizeLocation");
  grpSizeLocation->SetCaption(" Size and Location ");
  lblPosition->SetParent(grpSizeLocation);
  cmbPosition->SetParent(grpSizeLocation);
  GroupBox1 = grpMargins;
  GroupBox1->SetName("GroupBox1");
  // Width and height stand in rows of their own here, so the "x" between them has no place.
  leaveOff({lblByX, lblPagesByX});
  btnOK = makeControl<TButton>(this, "btnOK", "OK");
  btnOK->SetDefault(true);
  // OK prints before the form closes; a failed print keeps it open.
  btnOK->OnClick = [this](TObject*) {
    if (PrintNow()) SetModalResult(mrOk);
  };
  Image1 = detail::makeDialogBackground(this);
  SetClientSize(603, 420);
}

void TfvxPrnForm2::UpdateLanguage() {
  // The base has to run first: it gives grpSize its short caption, and that is the group that
  // receives the longer one below.
  PrintFormBase::UpdateLanguage();
  grpPreview->SetCaption(pfGroupWord(pfWord(VXMSG_PREVIEW)));
  grpSizeLocation->SetCaption(pfGroupWord(pfWord(VXMSG_LOCATIONSIZE)));
  lblSize->SetCaption(pfLabelWord(VXMSG_SIZE));
  btnOK->SetCaption(pfWord(VXMSG_OK));
}

void TfvxPrnForm2::layout() {
  // The form keeps its minimum size: smaller, the controls stay where that
  // size puts them.
  const int32_t w = std::max(ClientWidth(), 600);
  const int32_t h = std::max(ClientHeight(), 381);
  // The settings column is 292 wide with a margin of 8 at its right. The rest goes to the preview,
  // so widening the form widens the preview alone.
  const int32_t right = w - 300;
  placeControl(grpPreview, 8, 8, right - 16, h - 52);
  placeControl(VarnexaView1, 8, pfGroupTop + 2, std::max(right - 32, 1), std::max(h - 52 - pfGroupTop - 10, 1));
  // Four rows, 28 apart: position, size, width and height. A poster's page counts share the last
  // two rows with the lengths, and just one of the two pairs is visible.
  const int32_t row[4] = {pfGroupTop, pfGroupTop + 28, pfGroupTop + 56, pfGroupTop + 84};
  placeControl(grpSize, right, 8, 292, row[3] + 32);
  placeControl(lblPosition, 8, row[0] + 4, 90, 20);
  placeControl(cmbPosition, 100, row[0], 184, 24);
  placeControl(lblSize, 8, row[1] + 4, 90, 20);
  placeControl(cmbPrintSize, 100, row[1], 184, 24);
  placeControl(lblWidth, 8, row[2] + 4, 90, 20);
  placeEdit(edtWidth, updWidth, 100, row[2], 80, 24);
  placeControl(lblWidthUnit, 186, row[2] + 4, 60, 20);
  placeControl(lblHeight, 8, row[3] + 4, 90, 20);
  placeEdit(edtHeight, updHeight, 100, row[3], 80, 24);
  placeControl(lblHeightUnit, 186, row[3] + 4, 60, 20);
  placeControl(lblPagesWide, 8, row[2] + 4, 90, 20);
  placeEdit(edtPagesWide, updPagesWide, 100, row[2], 80, 24);
  placeControl(lblPagesHigh, 8, row[3] + 4, 90, 20);
  placeEdit(edtPagesHigh, updPagesHigh, 100, row[3], 80, 24);
  // Below the size group, which starts at 8 and is 102 + 32 high, with a gap of 6: 148.
  const int32_t marginsTop = 8 + row[3] + 32 + 6;
  placeControl(grpMargins, right, marginsTop, 292, pfGroupTop + pfRowStep + 30);
  TEdit* const edits[4] = {Edit2, Edit1, Edit3, Edit4};
  TUpDown* const upDowns[4] = {UpDown2, UpDown1, UpDown3, UpDown4};
  TLabel* const labels[4] = {lblMargin[1], lblMargin[0], lblMargin[2], lblMargin[3]};
  for (int i = 0; i < 4; ++i) {
    placeControl(labels[i], 8 + (i % 2) * 146, pfGroupTop + 4 + (i / 2) * pfRowStep, 50, 20);
    placeEdit(edits[i], upDowns[i], 60 + (i % 2) * 146, pfGroupTop + (i / 2) * pfRowStep, 78, 24);
  }
  // Below the margins group in the same way: 148 + 78 + 6 = 232. This group ends at 310, and the
  // buttons stand at 345 or lower because h is at least 381.
  const int32_t otherTop = marginsTop + pfGroupTop + pfRowStep + 30 + 6;
  placeControl(grpOther, right, otherTop, 292, pfGroupTop + pfRowStep + 30);
  placeControl(lblGamma, 8, pfGroupTop + 4, 128, 20);
  placeEdit(edtGamma, updGamma, 140, pfGroupTop, 78, 24);
  placeControl(lblMeasurement, 8, pfGroupTop + 4 + pfRowStep, 128, 20);
  placeControl(cmbMeasurement, 140, pfGroupTop + pfRowStep, 100, 24);
  placeControl(btnSetup, right, h - 36, 110, 28);
  placeControl(btnOK, w - 176, h - 36, 80, 28);
  placeControl(btnCancel, w - 88, h - 36, 80, 28);
  detail::paintDialogBackground(Image1);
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
int32_t pfTypedCount(TEdit* Edit, int32_t Fallback) {
  // The value is clamped before it becomes an integer, so a typed 1e9 gives 1000 and does not
  // overflow; 2.9 gives 2. With a Fallback of 1 or more the result can be used as a divisor.
  double value = 0;
  if (!parseTypedNumber(Edit->Text(), value)) return Fallback;
  return int32_t(std::clamp(value, 1.0, double(pfCountLimit)));
}

}  // namespace

TfvxPrnForm3::TfvxPrnForm3(TComponent* AOwner) : TfvxPrnForm1(AOwner) {
  SetName("fvxPrnForm3");
  // Another name for the panel made by TfvxPrnForm1, not a second panel.
  Panel2 = Panel1;
  Panel2->SetName("Panel2");
  btnCancel->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  // Added behind the six sizes of the base, where its index is kThumbnailsItem and lies past
  // psMultiplePages. An item inserted before it would break both the cast in collect and the tests
  // for thumbnails.
  cmbPrintSize->Items()->Add("Thumbnails");
  edtThumbnailColumns = makeControl<TEdit>(grpSize, "edtThumbnailColumns");
  edtThumbnailColumns->SetHint("Columns");
  // makeUpDown takes a handler of the base class. The cast is valid because it calls the handler
  // on this, which is a TfvxPrnForm3.
  updThumbnailColumns = makeUpDown(grpSize, "updThumbnailColumns", 0, 1000,
                                   static_cast<void (PrintFormBase::*)(TUDBtnType)>(
                                       &TfvxPrnForm3::updThumbnailColumnsClick));
  lblThumbnailsByX = makeControl<TLabel>(grpSize, "lblThumbnailsByX", "x");
  edtThumbnailRows = makeControl<TEdit>(grpSize, "edtThumbnailRows");
  edtThumbnailRows->SetHint("Rows");
  updThumbnailRows = makeUpDown(grpSize, "updThumbnailRows", 0, 1000,
                                static_cast<void (PrintFormBase::*)(TUDBtnType)>(&TfvxPrnForm3::updThumbnailRowsClick));
  grpThumbnailsOther = makeControl<TGroupBox>(Panel2, "grpThumbnailsOther", " Other ");
  lblThumbnailStyle = makeControl<TLabel>(grpThumbnailsOther, "lblThumbnailStyle", "Style:");
  cmbThumbnailStyle = makeControl<TComboBox>(grpThumbnailsOther, "cmbThumbnailStyle");
  cmbThumbnailStyle->SetStyle(csDropDownList);
  // In the order of TIOPrintPreviewThumbnailStyle, to which collectExtra casts the item index.
  for (const char* item : {"Flat", "Soft Shadow", "Border"}) cmbThumbnailStyle->Items()->Add(item);
  lblThumbnailSpacing = makeControl<TLabel>(grpThumbnailsOther, "lblThumbnailSpacing", "Spacing:");
  edtThumbnailSpacing = makeControl<TEdit>(grpThumbnailsOther, "edtThumbnailSpacing");
  edtThumbnailSpacing->SetHint("Spacing between thumbnails");
  updThumbnailSpacing = makeUpDown(grpThumbnailsOther, "updThumbnailSpacing", -10000, 10000,
                                   static_cast<void (PrintFormBase::*)(TUDBtnType)>(
                                       &TfvxPrnForm3::updThumbnailSpacingClick));
  for (TEdit* edit : {edtThumbnailColumns, edtThumbnailRows, edtThumbnailSpacing})
    edit->OnChange = [this](TObject*) { valuesChanged(); };
  cmbThumbnailStyle->OnChange = [this](TObject*) { valuesChanged(); };

  // The pane shares the view with the form and reports back through two functions: one asks for a
  // preview after the delay, the other for a new layout.
  fPane = std::make_unique<detail::MultiPrintPane>(
      this, VarnexaView1, [this] { DelayedPrintPreview(); }, [this] { FormResize(); });
  // The timer and the grid used below are not made by this constructor. This call has to come
  // before their handlers are set.
  detail::takePaneControls(*this, *fPane);
  tmrUpdatePreview->OnTimer = [this](TObject*) {
    // The timer is switched off first, so it fires once for each request. If a clicked image has
    // brought up its page, that page has been drawn already and a second drawing is spared.
    tmrUpdatePreview->SetEnabled(false);
    if (!showClickedImage()) PrintPreview();
  };
  VarnexaMView1->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    VarnexaMView1MouseUp(Button, Shift, X, Y);
  };
  fPane->updateLanguage();
  // Comes last because a change of size can run layout, and layout of this form needs the pane.
  SetClientSize(856, 581);
}

TfvxPrnForm3::~TfvxPrnForm3() {
  // The timer and the grid go with the form; nothing of theirs may call
  // into the pane once it is gone.
  tmrUpdatePreview->SetEnabled(false);
  VarnexaMView1->OnSelectionChanged = nullptr;
  VarnexaMView1->OnMouseUp = nullptr;
}

void TfvxPrnForm3::UpdateLanguage() {
  TfvxPrnForm1::UpdateLanguage();
  if (cmbPrintSize->Items()->Count() > kThumbnailsItem)
    cmbPrintSize->Items()->SetStrings(kThumbnailsItem, pfWord(VXMSG_THUMBNAILS));
  edtThumbnailColumns->SetHint(pfWord(VXMSG_COLUMNS));
  edtThumbnailRows->SetHint(pfWord(VXMSG_ROWS));
  grpThumbnailsOther->SetCaption(pfGroupWord(pfWord(VXMSG_OTHER)));
  lblThumbnailStyle->SetCaption(pfLabelWord(VXMSG_STYLE));
  // The words replace the items in their original order, so the chosen style stays the same one.
  pfSetItemWords(cmbThumbnailStyle, {VXMsg_Flat, VXMsg_SoftShadow, VXMsg_Border});
  lblThumbnailSpacing->SetCaption(pfLabelWord(VXMSG_SPACING));
  edtThumbnailSpacing->SetHint(pfWord(VXMSG_SPACING));
  if (fPane) fPane->updateLanguage();
}

void TfvxPrnForm3::DelayedPrintPreview() {
  if (loading()) return;
  // Off and on again starts the waiting time anew. Several changes in quick succession, such as
  // the digits of a number, end in one preview after the last of them.
  tmrUpdatePreview->SetEnabled(false);
  tmrUpdatePreview->SetEnabled(true);
}

// Rendering many images takes longer than rendering one, so a change starts the timer here and
// does not draw at once.
void TfvxPrnForm3::valuesChanged() { DelayedPrintPreview(); }

void TfvxPrnForm3::loadExtra(const TIOPrintPreviewParams& P) {
  // The pane gets its images before its selection setting and before the first preview, as the
  // page count is taken from the images it lists.
  fPane->fill(MIO);
  // Found once at loading and kept, so that preview and printing agree on whether texts are shown
  // under the thumbnails.
  fSourceHasText = detail::anyImageText(MIO);
  fPane->setSelectedOnly(P.PrintSelected);
  // Replaces the size that LoadParameters chose from Size a moment before; thumbnails have a field
  // of their own in the parameters.
  if (P.PrintThumbnails) cmbPrintSize->SetItemIndex(kThumbnailsItem);
  edtThumbnailColumns->SetText(std::to_string(std::clamp(P.ThumbnailColumns, 1, pfCountLimit)));
  edtThumbnailRows->SetText(std::to_string(std::clamp(P.ThumbnailRows, 1, pfCountLimit)));
  writeLength(edtThumbnailSpacing, P.ThumbnailSpacing);
  cmbThumbnailStyle->SetItemIndex(P.ThumbnailStyle <= ptBorder ? int32_t(P.ThumbnailStyle) : int32_t(ptSoftShadow));
}

void TfvxPrnForm3::collectExtra(TIOPrintPreviewParams& Target) const {
  Target.PrintSelected = fPane->selectedOnly();
  Target.PrintThumbnails = cmbPrintSize->ItemIndex() == kThumbnailsItem;
  // The fallback is clamped too, so a stored 0 cannot get through when the edit holds no number.
  Target.ThumbnailColumns = pfTypedCount(edtThumbnailColumns, std::clamp(Target.ThumbnailColumns, 1, pfCountLimit));
  Target.ThumbnailRows = pfTypedCount(edtThumbnailRows, std::clamp(Target.ThumbnailRows, 1, pfCountLimit));
  // A negative spacing is raised to 0, whether it was typed or stored.
  Target.ThumbnailSpacing = std::max(readLength(edtThumbnailSpacing, Target.ThumbnailSpacing), 0.0);
  if (cmbThumbnailStyle->ItemIndex() >= 0)
    Target.ThumbnailStyle = TIOPrintPreviewThumbnailStyle(cmbThumbnailStyle->ItemIndex());
}

void TfvxPrnForm3::cmbPrintSizeChange() {
  // The base treats the thumbnails as a size that is no poster and shows the lengths, so its part
  // runs first and the lengths are hidden afterwards. The group with position and gamma then gives
  // its place to the one with style and spacing.
  const bool thumbnails = cmbPrintSize->ItemIndex() == kThumbnailsItem;
  TfvxPrnForm1::cmbPrintSizeChange();
  if (thumbnails)
    for (TControl* c : std::initializer_list<TControl*>{edtWidth, updWidth, lblByX, edtHeight, updHeight,
                                                        edtPagesWide, updPagesWide, lblPagesByX, edtPagesHigh,
                                                        updPagesHigh})
      c->SetVisible(false);
  for (TControl* c : std::initializer_list<TControl*>{edtThumbnailColumns, updThumbnailColumns, lblThumbnailsByX,
                                                      edtThumbnailRows, updThumbnailRows, grpThumbnailsOther})
    c->SetVisible(thumbnails);
  grpOther->SetVisible(!thumbnails);
}

// The count of the base for one image: 1, or the product of across and down for a poster. The
// class name is needed, since a plain call would reach the version below, which calls this one.
int32_t TfvxPrnForm3::pagesPerImage() const { return TfvxPrnForm1::PreviewPageCount(); }

int32_t TfvxPrnForm3::PreviewPageCount() const {
  // The pane does not exist until late in the constructor, and a count asked for before then is 1.
  if (!fPane) return 1;
  const auto images = int32_t(fPane->printedImages().size());
  if (cmbPrintSize->ItemIndex() == kThumbnailsItem) {
    const int32_t perPage = pfTypedCount(edtThumbnailColumns, 1) * pfTypedCount(edtThumbnailRows, 1);
    // Rounded up, so a last page that is partly filled counts: 10 images at 4 by 2 give (10 + 7) /
    // 8 = 2 pages. Without images the result would be 0 and is raised to 1.
    return std::max((images + perPage - 1) / perPage, 1);
  }
  // The pages of one image follow each other: 3 images as posters of 2 pages give 6.
  return std::max(images * pagesPerImage(), 1);
}

void TfvxPrnForm3::layout() {
  const int32_t panelH = layoutSettings();
  const int32_t row1 = pfGroupTop, row2 = pfGroupTop + pfRowStep;
  // The same place as the lengths and the page counts; cmbPrintSizeChange sees to it that one pair
  // is visible.
  placeEdit(edtThumbnailColumns, updThumbnailColumns, 92, row2, 80, 24);
  placeControl(lblThumbnailsByX, 177, row2 + 4, 10, 20);
  placeEdit(edtThumbnailRows, updThumbnailRows, 190, row2, 80, 24);
  placeControl(grpThumbnailsOther, 540, 4, 190, pfPanelGroupsH);
  placeControl(lblThumbnailStyle, 8, row1 + 4, 60, 20);
  placeControl(cmbThumbnailStyle, 70, row1, 112, 24);
  placeControl(lblThumbnailSpacing, 8, row2 + 4, 60, 20);
  placeEdit(edtThumbnailSpacing, updThumbnailSpacing, 70, row2, 80, 24);
  fPane->place(panelH);
}

void TfvxPrnForm3::storeSize() {
  // Not the fields that TfvxPrnForm1 uses, although this form is derived from it.
  storeSizeIn(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight, PrintPreviewParams->DlgMaximized);
}

void TfvxPrnForm3::restoreSize() {
  restoreSizeFrom(PrintPreviewParams->DlgWidth, PrintPreviewParams->DlgHeight);
}

void TfvxPrnForm3::updThumbnailColumnsClick(TUDBtnType Button) {
  stepCount(edtThumbnailColumns, Button, 1, pfCountLimit);
}
void TfvxPrnForm3::updThumbnailRowsClick(TUDBtnType Button) { stepCount(edtThumbnailRows, Button, 1, pfCountLimit); }
void TfvxPrnForm3::updThumbnailSpacingClick(TUDBtnType Button) {
  // Finer steps than for the margins, as the gaps are small, and no less than 0.
  stepNumber(edtThumbnailSpacing, Button, Centimetres() ? 0.1 : 0.05, 0, pfLengthLimit);
}

// A click on an image shows its first page once the grid has settled
// what the click selects (it may select on the press or on the release).
void TfvxPrnForm3::VarnexaMView1MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Shift;
  if (Button != mbLeft) return;
  // Just remembered here: the selection may not have followed the click yet, so the page is looked
  // for when the timer fires. A negative index means that no image was hit.
  fClickedImage = VarnexaMView1->ImageAtPos(X, Y);
  if (fClickedImage >= 0) DelayedPrintPreview();
}

bool TfvxPrnForm3::showClickedImage() {
  // The click is taken out as it is read. Otherwise the next change of a value would fire the
  // timer and jump back to the clicked image.
  const int32_t idx = fClickedImage;
  fClickedImage = -1;
  if (idx < 0) return false;
  const std::vector<int32_t> images = fPane->printedImages();
  const auto at = std::find(images.begin(), images.end(), idx);
  // An image that is not going to be printed has no page. The false makes the timer draw the
  // current page in the ordinary way.
  if (at == images.end()) return false;
  const auto position = int32_t(at - images.begin());
  // With 4 by 2 thumbnails the image at position 9 is on page 9 / 8 = 1. As posters of 2 pages,
  // the image at position 3 begins on page 3 * 2 = 6.
  const int32_t page = cmbPrintSize->ItemIndex() == kThumbnailsItem
                           ? position / (pfTypedCount(edtThumbnailColumns, 1) * pfTypedCount(edtThumbnailRows, 1))
                           : position * pagesPerImage();
  // The page is on show already, but the timer may also have been started by a changed value, so
  // the drawing is left to the caller.
  if (page == PreviewPage()) return false;
  SetPreviewPage(page);
  return true;
}

void TfvxPrnForm3::renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) {
  // The images come from what the pane hands out as source, while the general printing settings
  // are read from MIO itself.
  TVarnexaMIO* source = fPane->source(MIO);
  if (V.PrintThumbnails) {
    source->PreviewPrintImages(&Page, MaxWidth, MaxHeight, nullptr, V.ThumbnailColumns, V.ThumbnailRows,
                               V.ThumbnailSpacing, V.ThumbnailSpacing, false, V.MarginLeft, V.MarginTop,
                               V.MarginRight, V.MarginBottom, V.ThumbnailStyle == ptBorder,
                               V.ThumbnailShowText && fSourceHasText, V.ThumbnailStyle == ptSoftShadow, 0,
                               std::string(), V.HeadingSize, V.HeadingColor, PreviewPage());
    return;
  }
  // The page of one image, laid out by a single-image front end on it as
  // printing does; a poster's pages of an image follow each other.
  TVXCustomMultiBitmap* list = source->VXMBitmap();
  // With nothing to print Page stays empty, and PrintPreview then leaves the view as it is.
  if (list == nullptr || list->Count() == 0) return;
  const int32_t perImage = pagesPerImage();
  // The page number holds both the image and the page within it. With 2 pages for each image, page
  // 5 is image 5 / 2 = 2 and its page 5 % 2 = 1, which is passed at the end of the call below.
  const int32_t idx = std::clamp(PreviewPage() / perImage, 0, list->Count() - 1);
  // A bitmap obtained here is handed back with ReleaseBitmap on both ways out, after success and
  // after an exception. If there is none, nothing is released.
  TVXBitmap* image = list->GetTVXBitmap(idx);
  if (image == nullptr) return;
  try {
    // The front end lives inside the try block, so it is destroyed before the bitmap it was
    // created on is released.
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(image);
    // The new front end does not know the resolution of the image in the list, so it is carried
    // over from the image's own parameters, if there are some.
    if (TIOParams* params = source->Params(idx)) {
      io->Params()->SetDpiX(params->DpiX());
      io->Params()->SetDpiY(params->DpiY());
    }
    io->SetPrintingMaintainAR(MIO->PrintingMaintainAR());
    io->SetPrintingFilterOnSubsampling(MIO->PrintingFilterOnSubsampling());
    io->PreviewPrintImage(&Page, MaxWidth, MaxHeight, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight,
                          V.MarginBottom, TVXVerticalPos(int32_t(V.Position) / 3),
                          TVXHorizontalPos(int32_t(V.Position) % 3), TVXSize(V.Size), V.Width, V.Height, V.Gamma,
                          false, false, std::string(), 0, 0,
                          V.Size == psMultiplePages ? PreviewPage() % perImage : -1);
  } catch (...) {
    // Released here because the exception skips the release at the end; the error then goes on to
    // the caller.
    list->ReleaseBitmap(idx, false);
    throw;
  }
  list->ReleaseBitmap(idx, false);
}

void TfvxPrnForm3::printPages(const TIOPrintPreviewParams& V) {
  // The same source and the same choice between thumbnails and single images as in renderPreview.
  // A change to one of the two functions has to be made in the other as well, or preview and paper
  // would differ.
  TVarnexaMIO* source = fPane->source(MIO);
  if (V.PrintThumbnails)
    source->PrintImages(V.ThumbnailColumns, V.ThumbnailRows, V.ThumbnailSpacing, V.ThumbnailSpacing, false,
                        V.MarginLeft, V.MarginTop, V.MarginRight, V.MarginBottom, V.ThumbnailStyle == ptBorder,
                        V.ThumbnailShowText && fSourceHasText, V.ThumbnailStyle == ptSoftShadow, 0, std::string(),
                        V.HeadingSize, V.HeadingColor);
  else
    source->PrintImage(-7, nullptr, V.MarginLeft, V.MarginTop, V.MarginRight, V.MarginBottom,
                       TVXVerticalPos(int32_t(V.Position) / 3), TVXHorizontalPos(int32_t(V.Position) % 3),
                       TVXSize(V.Size), V.Width, V.Height, V.Gamma, PrintAnnotations, std::string(), 0, 0);
}

}  // namespace varnexa
