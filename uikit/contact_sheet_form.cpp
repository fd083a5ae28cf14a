// The contact-sheet save form, built from the platform's controls.

#include "uikit/contact_sheet_form.h"

#include <algorithm>
#include <exception>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "io/varnexa_io.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/group_box.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "platform/widgets/timers.h"
#include "uikit/form_building_p.h"
#include "uikit/multi_print_pane_p.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;
using detail::placeControl;

namespace {

// The typed integer held to Low .. High; Fallback when it is not a number.
int32_t csfTypedInteger(TEdit* Edit, int32_t Fallback, int32_t Low, int32_t High) {
  // The value is clamped while still a double, so a huge number cannot overflow the cast; the cast
  // then drops any fraction (150.7 gives 150). The fallback is clamped too, as it may come from
  // parameters outside the range.
  double value = 0;
  if (!detail::parseTypedNumber(Edit->Text(), value)) return std::clamp(Fallback, Low, High);
  return int32_t(std::clamp(value, double(Low), double(High)));
}

// The page marker the front end replaces by the page's number.
const char* const csfPageMarker = "###";

// The labels of the form, in fLabels.
enum csfLabel : uint8_t {
  // These values index fLabels, whose length of 12 is fixed in the header; the eleven labels leave
  // one slot, so adding more than one means enlarging the array.
  csfBaseFilename,
  csfSize,
  csfX,
  csfMargins,
  csfSpacing,
  csfHeadingSize,
  csfHeadingColor,
  csfThumbnailStyle,
  csfBGColor,
  csfColumns,
  csfRows,
  csfLabelCount
};

// Where the groups' controls start below their captions, the rows' step,
// the up-downs' width and the height of the settings panel.
constexpr int32_t csfGroupTop = 18;
// The second row ends at 18 + 30 + 24 = 72, inside the group height of 79.
constexpr int32_t csfRowStep = 30;
constexpr int32_t csfUpDownWidth = 17;
constexpr int32_t csfGroupsTop = 40;
constexpr int32_t csfGroupsH = 79;

// Width covers the pair: 76 gives an edit of 59 pixels and an up-down of 17 right beside it.
void csfPlaceEdit(TEdit* Edit, TUpDown* UpDown, int32_t Left, int32_t Top, int32_t Width) {
  placeControl(Edit, Left, Top, Width - csfUpDownWidth, 24);
  placeControl(UpDown, Left + Width - csfUpDownWidth, Top, csfUpDownWidth, 24);
}

}  // namespace

// One reading of the controls, already held to their ranges. Preview, saving, sheet count and
// parameters all take their values from it, so they agree on what a half-typed or odd entry means.
struct TfvxPrnForm4::Sheet {
  int32_t width, height, margins, spacing, columns, rows, headingSize;
  TIOPrintPreviewThumbnailStyle style;
  TColor headingColor, background;
  std::string heading;
};

// The order matters: the settings controls come first, then the pane with the image grid and the
// preview timer, then the handlers that use both. The size is set last, because a resize runs
// layout(), which needs every control and fPane.
TfvxPrnForm4::TfvxPrnForm4(TComponent* AOwner) : TForm(AOwner) {
  SetName("fvxPrnForm4");
  // The controls made below read in the form's direction.
  SetBiDiMode(detail::languageBiDiMode());
  // The English captions set here stand until UpdateLanguage replaces them, which LoadParameters
  // calls.
  SetCaption("Save Contact Sheets");
  SetPosition(poScreenCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});

  VarnexaView1 = makeControl<TVarnexaView>(this, "VarnexaView1");
  VarnexaView1->SetBorderStyle(bsNone);
  VarnexaView1->SetAutoFit(true);
  Panel2 = makeControl<TPanel>(this, "Panel2");
  Panel2->SetBevelOuter(bvNone);
  // Keeps each label in fLabels under its enum value, where UpdateLanguage and layout() find it
  // again.
  auto label = [this](TWinControl* Parent, csfLabel Which, const char* Name, const char* Text) {
    fLabels[Which] = makeControl<TLabel>(Parent, Name, Text);
  };
  label(Panel2, csfBaseFilename, "lblBaseFilename", "Base Filename:");
  edtBaseFilename = makeControl<TEdit>(Panel2, "edtBaseFilename");
  btnSelectFilename = makeControl<TButton>(Panel2, "btnSelectFilename", "Specify...");
  btnSave = makeControl<TButton>(Panel2, "btnSave", "Save");
  // There is no file name yet; the edit's OnChange enables the button once there is one.
  btnSave->SetEnabled(false);
  btnCancel = makeControl<TButton>(Panel2, "btnCancel", "Cancel");
  btnCancel->SetHint("Close");
  btnCancel->SetCancel(true);

  grpSize = makeControl<TGroupBox>(Panel2, "grpSize", " Size (pixels) ");
  label(grpSize, csfSize, "lblSize", "Size:");
  edtWidth = makeControl<TEdit>(grpSize, "edtWidth");
  // The limits given to makeUpDown appear again in LoadParameters and sheet(). Change all three
  // together, or the arrows, the loaded values and the values used will differ.
  updWidth = makeUpDown(grpSize, "updWidth", edtWidth, 100, 10000, 100);
  label(grpSize, csfX, "lblX", " x ");
  edtHeight = makeControl<TEdit>(grpSize, "edtHeight");
  updHeight = makeUpDown(grpSize, "updHeight", edtHeight, 100, 10000, 100);
  label(grpSize, csfMargins, "lblMargins", "Margins:");
  edtMargins = makeControl<TEdit>(grpSize, "edtMargins");
  updMargins = makeUpDown(grpSize, "updMargins", edtMargins, 0, 1000, 1);
  label(grpSize, csfSpacing, "lblSpacing", "Spacing:");
  edtSpacing = makeControl<TEdit>(grpSize, "edtSpacing");
  updSpacing = makeUpDown(grpSize, "updSpacing", edtSpacing, 0, 1000, 1);

  grpHeading = makeControl<TGroupBox>(Panel2, "grpHeading", " Heading ");
  edtHeading = makeControl<TEdit>(grpHeading, "edtHeading");
  chkHeadingAppend = makeControl<TCheckBox>(grpHeading, "chkHeadingAppend", "Add Page No.");
  // Ticked but disabled until a heading is typed. sheet() looks at the tick and the heading text,
  // not at the enabled state.
  chkHeadingAppend->SetChecked(true);
  chkHeadingAppend->SetEnabled(false);
  label(grpHeading, csfHeadingSize, "lblHeadingSize", "Heading Size:");
  edtHeadingSize = makeControl<TEdit>(grpHeading, "edtHeadingSize");
  updHeadingSize = makeUpDown(grpHeading, "updHeadingSize", edtHeadingSize, 1, 72, 1);
  label(grpHeading, csfHeadingColor, "lblHeadingColor", "Color:");
  btnHeadingColor = makeControl<TVXColorButton>(grpHeading, "btnHeadingColor");

  grpStyle = makeControl<TGroupBox>(Panel2, "grpStyle", " Style ");
  label(grpStyle, csfThumbnailStyle, "lblThumbnailStyle", "Style:");
  cmbThumbnailStyle = makeControl<TComboBox>(grpStyle, "cmbThumbnailStyle");
  cmbThumbnailStyle->SetStyle(csDropDownList);
  // The item order is that of TIOPrintPreviewThumbnailStyle, since sheet() casts the item index
  // straight to it; UpdateLanguage refills the list in the same order.
  for (const char* item : {"Flat", "Soft Shadow", "Border"}) cmbThumbnailStyle->Items()->Add(item);
  label(grpStyle, csfBGColor, "lblBGColor", "Color:");
  btnBGColor = makeControl<TVXColorButton>(grpStyle, "btnBGColor");
  label(grpStyle, csfColumns, "lblColumns", "Columns:");
  edtColumns = makeControl<TEdit>(grpStyle, "edtColumns");
  updColumns = makeUpDown(grpStyle, "updColumns", edtColumns, 1, 1000, 1);
  label(grpStyle, csfRows, "lblRows", "Rows:");
  edtRows = makeControl<TEdit>(grpStyle, "edtRows");
  updRows = makeUpDown(grpStyle, "updRows", edtRows, 1, 1000, 1);

  // The pane reports back through two callbacks: one restarts the preview's delay, the other lays
  // the form out again.
  fPane = std::make_unique<detail::MultiPrintPane>(
      this, VarnexaView1, [this] { DelayedPrintPreview(); }, [this] { FormResize(); });
  // Fills in the form's pointers to the controls the pane made; tmrUpdatePreview and VarnexaMView1
  // are null before this call.
  detail::takePaneControls(*this, *fPane);
  // The timer switches itself off before drawing, so one pause in the changes gives one preview.
  tmrUpdatePreview->OnTimer = [this](TObject*) {
    tmrUpdatePreview->SetEnabled(false);
    PrintPreview();
  };
  VarnexaMView1->OnImageSelect = [this](TObject*, int32_t idx) { VarnexaMView1ImageSelect(idx); };

  for (TEdit* edit : {edtWidth, edtHeight, edtMargins, edtSpacing, edtHeadingSize, edtColumns, edtRows})
    edit->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  edtHeading->OnChange = [this](TObject*) { edtHeadingChange(); };
  edtBaseFilename->OnChange = [this](TObject*) { btnSave->SetEnabled(!edtBaseFilename->Text().empty()); };
  chkHeadingAppend->OnClick = [this](TObject*) { DelayedPrintPreview(); };
  cmbThumbnailStyle->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnHeadingColor->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnBGColor->OnChange = [this](TObject*) { DelayedPrintPreview(); };
  btnSelectFilename->OnClick = [this](TObject*) { btnSelectFilenameClick(); };
  btnCancel->OnClick = [this](TObject*) { btnCancelClick(); };
  // The form closes when the sheets were written. After a failure or an abort it stays open with
  // its values, so the user can try again.
  btnSave->OnClick = [this](TObject*) {
    if (SaveSheets()) SetModalResult(mrOk);
  };
  OnResize = [this](TObject*) { FormResize(); };
  fPane->updateLanguage();
  SetClientSize(856, 581);
}

// fPane is destroyed right after this body and before the TForm base. Stopping the timer and
// clearing the grid's events first keeps them from calling into the form while it is being torn
// down.
TfvxPrnForm4::~TfvxPrnForm4() {
  tmrUpdatePreview->SetEnabled(false);
  VarnexaMView1->OnSelectionChanged = nullptr;
  VarnexaMView1->OnImageSelect = nullptr;
}

// The up-down holds no value of its own here: each click starts from the text in Edit, so typed
// numbers and arrow steps mix freely. Text that is not a number counts as Low.
TUpDown* TfvxPrnForm4::makeUpDown(TWinControl* Parent, const char* Name, TEdit* Edit, int32_t Low, int32_t High,
                                  int32_t Step) {
  auto* upDown = makeControl<TUpDown>(Parent, Name);
  upDown->SetMin(Low);
  upDown->SetMax(High);
  upDown->SetIncrement(Step);
  // The edit's number steps (to the next multiple of the step), held to the
  // range.
  upDown->OnClick = [this, Edit, Low, High, Step](TObject*, TUDBtnType Button) {
    const int32_t value = csfTypedInteger(Edit, Low, Low, High);
    // With Step 100, 250 goes up to (2 + 1) * 100 = 300 and down to (349 / 100 - 1) * 100 = 200;
    // an exact 300 goes to 400 or 200. The clamp below then turns 10100 back into 10000.
    const int32_t next = Button == btNext ? (value / Step + 1) * Step : ((value + Step - 1) / Step - 1) * Step;
    Edit->SetText(std::to_string(std::clamp(next, Low, High)));
    // Asked for here as well, so the preview follows whether or not SetText raises the edit's
    // OnChange; a second restart merely begins the delay again.
    DelayedPrintPreview();
  };
  return upDown;
}

// Can be called again at any time after construction: it replaces texts and leaves the typed
// values and the chosen style as they are. The " x " label has no words to translate and is left
// out.
void TfvxPrnForm4::UpdateLanguage() {
  auto word = [](TMsgLanguageWords Id) { return VXGetMsgWord(Id); };
  auto labelWord = [](TMsgLanguageWords Id) { return VXGetMsgWord(Id) + ":"; };
  SetCaption(word(VXMsg_SaveContactSheets));
  fLabels[csfBaseFilename]->SetCaption(labelWord(VXMSG_BaseFilename));
  btnSelectFilename->SetCaption(word(VXMsg_Specify) + "...");
  btnSave->SetCaption(word(VXMSG_SAVE));
  btnCancel->SetCaption(word(VXMSG_CANCEL));
  btnCancel->SetHint(word(VXMSG_CLOSE));
  grpSize->SetCaption(" " + word(VXMSG_SIZE) + " (" + word(VXMSG_PIXELS) + ") ");
  fLabels[csfSize]->SetCaption(labelWord(VXMSG_SIZE));
  fLabels[csfMargins]->SetCaption(labelWord(VXMSG_MARGINS));
  fLabels[csfSpacing]->SetCaption(labelWord(VXMSG_SPACING));
  grpHeading->SetCaption(" " + word(VXMsg_Heading) + " ");
  chkHeadingAppend->SetCaption(word(VXMsg_AddPageNumber));
  // (In the heading's group: the size of the heading.)
  fLabels[csfHeadingSize]->SetCaption(labelWord(VXMSG_SIZE));
  fLabels[csfHeadingColor]->SetCaption(labelWord(VXMSG_COLOR));
  grpStyle->SetCaption(" " + word(VXMSG_STYLE) + " ");
  fLabels[csfThumbnailStyle]->SetCaption(labelWord(VXMSG_STYLE));
  // Clearing the list loses the selection, so the index is kept and set again after the refill; it
  // still means the same style because the order does not change.
  const int32_t style = cmbThumbnailStyle->ItemIndex();
  cmbThumbnailStyle->Items()->Clear();
  for (TMsgLanguageWords id : {VXMsg_Flat, VXMsg_SoftShadow, VXMsg_Border}) cmbThumbnailStyle->Items()->Add(word(id));
  cmbThumbnailStyle->SetItemIndex(style);
  fLabels[csfBGColor]->SetCaption(labelWord(VXMSG_COLOR));
  fLabels[csfColumns]->SetCaption(labelWord(VXMSG_COLUMNS));
  fLabels[csfRows]->SetCaption(labelWord(VXMSG_ROWS));
  fPane->updateLanguage();
}

// Places everything by fixed coordinates, with the controls of a group relative to that group. The
// groups end at 574 + 274 = 848, which leaves a margin of 8 in the initial client width of 856.
void TfvxPrnForm4::layout() {
  const int32_t w = ClientWidth();
  const int32_t panelH = csfGroupsTop + csfGroupsH + 6;
  placeControl(Panel2, 0, 0, w, panelH);
  placeControl(fLabels[csfBaseFilename], 8, 12, 98, 20);
  placeControl(edtBaseFilename, 108, 8, 360, 24);
  placeControl(btnSelectFilename, 474, 8, 90, 24);
  // Save and Cancel follow the right edge until the client width falls below 754. From there they
  // stay at 570 and 662, so they do not slide over the Specify button, which ends at 564.
  placeControl(btnSave, std::max(w - 184, 570), 8, 84, 24);
  placeControl(btnCancel, std::max(w - 92, 662), 8, 84, 24);
  const int32_t row1 = csfGroupTop, row2 = csfGroupTop + csfRowStep;

  placeControl(grpSize, 8, csfGroupsTop, 250, csfGroupsH);
  placeControl(fLabels[csfSize], 8, row1 + 4, 50, 20);
  csfPlaceEdit(edtWidth, updWidth, 60, row1, 76);
  placeControl(fLabels[csfX], 140, row1 + 4, 16, 20);
  csfPlaceEdit(edtHeight, updHeight, 158, row1, 76);
  placeControl(fLabels[csfMargins], 8, row2 + 4, 56, 20);
  csfPlaceEdit(edtMargins, updMargins, 66, row2, 56);
  placeControl(fLabels[csfSpacing], 128, row2 + 4, 56, 20);
  csfPlaceEdit(edtSpacing, updSpacing, 186, row2, 56);

  placeControl(grpHeading, 266, csfGroupsTop, 300, csfGroupsH);
  placeControl(edtHeading, 8, row1, 192, 24);
  placeControl(fLabels[csfHeadingColor], 206, row1 + 4, 44, 20);
  placeControl(btnHeadingColor, 252, row1, 40, 24);
  placeControl(chkHeadingAppend, 8, row2, 154, 24);
  placeControl(fLabels[csfHeadingSize], 166, row2 + 4, 54, 20);
  csfPlaceEdit(edtHeadingSize, updHeadingSize, 222, row2, 58);

  placeControl(grpStyle, 574, csfGroupsTop, 274, csfGroupsH);
  placeControl(fLabels[csfThumbnailStyle], 8, row1 + 4, 44, 20);
  placeControl(cmbThumbnailStyle, 54, row1, 126, 24);
  placeControl(fLabels[csfBGColor], 186, row1 + 4, 40, 20);
  placeControl(btnBGColor, 228, row1, 38, 24);
  placeControl(fLabels[csfColumns], 8, row2 + 4, 60, 20);
  csfPlaceEdit(edtColumns, updColumns, 70, row2, 56);
  placeControl(fLabels[csfRows], 136, row2 + 4, 44, 20);
  csfPlaceEdit(edtRows, updRows, 182, row2, 56);

  // The pane takes the area below the settings panel.
  fPane->place(panelH);
}

// The controls move at once, while the drawing waits for the delay, so dragging the form's edge
// does not redraw the sheet at every step.
void TfvxPrnForm4::FormResize() {
  layout();
  DelayedPrintPreview();
}

// MIO and PrintPreviewParams must be set before this call. While fLoading is set, the change
// handlers start no preview, so filling the controls one by one draws nothing from half-loaded
// values. No preview is requested here either; that is left to the caller.
void TfvxPrnForm4::LoadParameters() {
  fLoading = true;
  UpdateLanguage();
  fPane->fill(MIO);
  // Looked up once per set-up and then used for both preview and files; text added to an image
  // later counts from the next LoadParameters.
  fSourceHasText = detail::anyImageText(MIO);
  if (PrintPreviewParams != nullptr) {
    const TIOPrintPreviewParams& p = *PrintPreviewParams;
    // Values outside the range are shown as they will be used: a stored width of 50 appears as
    // 100.
    edtWidth->SetText(std::to_string(std::clamp(p.ContactSheetWidth, 100, 10000)));
    edtHeight->SetText(std::to_string(std::clamp(p.ContactSheetHeight, 100, 10000)));
    edtMargins->SetText(std::to_string(std::clamp(p.ContactSheetMargins, 0, 1000)));
    edtSpacing->SetText(std::to_string(std::clamp(p.ContactSheetSpacing, 0, 1000)));
    edtColumns->SetText(std::to_string(std::clamp(p.ThumbnailColumns, 1, 1000)));
    edtRows->SetText(std::to_string(std::clamp(p.ThumbnailRows, 1, 1000)));
    edtHeadingSize->SetText(std::to_string(std::clamp(p.HeadingSize, 1, 72)));
    btnHeadingColor->SetSelectedColor(p.HeadingColor);
    // The list has no item for a style beyond ptBorder, so such a value selects the soft shadow.
    cmbThumbnailStyle->SetItemIndex(p.ThumbnailStyle <= ptBorder ? int32_t(p.ThumbnailStyle) : int32_t(ptSoftShadow));
    fPane->setSelectedOnly(p.PrintSelected);
    // Without a stored size the form keeps the one it has; the position is kept in either case.
    if (p.DlgWidth > 0 && p.DlgHeight > 0) SetBounds(Left(), Top(), p.DlgWidth, p.DlgHeight);
  }
  fLoading = false;
  layout();
}

// Reads the controls afresh at each call and does not correct what they show: a typed width of 50
// counts as 100 while the edit still says 50. Without parameters, the defaults of
// TIOPrintPreviewParams stand in for entries that are not numbers.
TfvxPrnForm4::Sheet TfvxPrnForm4::sheet() const {
  const TIOPrintPreviewParams defaults;
  const TIOPrintPreviewParams& p = PrintPreviewParams != nullptr ? *PrintPreviewParams : defaults;
  Sheet s{};
  s.width = csfTypedInteger(edtWidth, p.ContactSheetWidth, 100, 10000);
  s.height = csfTypedInteger(edtHeight, p.ContactSheetHeight, 100, 10000);
  s.margins = csfTypedInteger(edtMargins, p.ContactSheetMargins, 0, 1000);
  s.spacing = csfTypedInteger(edtSpacing, p.ContactSheetSpacing, 0, 1000);
  s.columns = csfTypedInteger(edtColumns, p.ThumbnailColumns, 1, 1000);
  s.rows = csfTypedInteger(edtRows, p.ThumbnailRows, 1, 1000);
  s.headingSize = csfTypedInteger(edtHeadingSize, p.HeadingSize, 1, 72);
  // No selection (-1) counts as the first style.
  s.style = TIOPrintPreviewThumbnailStyle(std::max(cmbThumbnailStyle->ItemIndex(), 0));
  s.headingColor = btnHeadingColor->SelectedColor();
  s.background = btnBGColor->SelectedColor();
  s.heading = edtHeading->Text();
  // "Holiday" becomes "Holiday###". An empty heading gets no marker, so the sheets do not end up
  // with a lone number as their heading.
  if (!s.heading.empty() && chkHeadingAppend->Checked()) s.heading += csfPageMarker;
  return s;
}

// SaveSheets calls this after the files were written, so a cancelled or failed save leaves the
// front end's parameters as they were.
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
  p.PrintSelected = fPane->selectedOnly();
  p.DlgMaximized = WindowState() == wsMaximized;
  // The bounds of a maximized or minimized form are not stored, so the last normal size survives.
  if (WindowState() == wsNormal) {
    p.DlgWidth = Width();
    p.DlgHeight = Height();
  }
}

// Rounds up: 25 images on sheets of 4 x 3 give (25 + 11) / 12 = 3, and no images give 0. The
// divisor cannot be 0, since sheet() holds columns and rows to at least 1.
int32_t TfvxPrnForm4::SheetCount() const {
  if (MIO == nullptr) return 0;
  const Sheet s = sheet();
  const auto images = int64_t(fPane->printedImages().size());
  const int64_t perSheet = int64_t(s.columns) * s.rows;
  return int32_t((images + perSheet - 1) / perSheet);
}

// Draws at once, as a page change is a single step and not a run of typing. With no sheets the
// page is held to 0.
void TfvxPrnForm4::SetPreviewPage(int32_t Value) {
  fPreviewPage = std::clamp(Value, 0, std::max(SheetCount() - 1, 0));
  PrintPreview();
}

// Switching the timer off and on starts its interval anew, so a run of quick changes ends in one
// preview.
void TfvxPrnForm4::DelayedPrintPreview() {
  if (fLoading) return;
  tmrUpdatePreview->SetEnabled(false);
  tmrUpdatePreview->SetEnabled(true);
}

// Passes functions rather than numbers, so the page and the count can be read when they are
// needed. Choosing a page goes through SetPreviewPage, whose preview calls this method again.
void TfvxPrnForm4::updatePageButtons() {
  detail::showPageButtons(
      VarnexaView1, [this] { return fPreviewPage; }, [this] { return SheetCount(); },
      [this](int32_t Page) { SetPreviewPage(Page); });
}

// A newly selected image: the sheet that holds it.
void TfvxPrnForm4::VarnexaMView1ImageSelect(int32_t idx) {
  if (fLoading) return;
  // The sheet follows from the image's place among the printed images, not from its grid index, as
  // the two differ when some images are left out. An image that is not printed leaves the preview
  // where it is.
  const std::vector<int32_t> images = fPane->printedImages();
  const auto at = std::find(images.begin(), images.end(), idx);
  if (at == images.end()) return;
  const Sheet s = sheet();
  // At 4 x 3, the image at position 13 is on sheet 13 / 12 = 1, the second one.
  fPreviewPage = int32_t((at - images.begin()) / (int64_t(s.columns) * s.rows));
  DelayedPrintPreview();
}

void TfvxPrnForm4::PrintPreview() {
  if (fLoading || MIO == nullptr) return;
  const Sheet s = sheet();
  // Held again because the grid or the image choice may have changed since the page was set: on
  // sheet 4, a change that leaves two sheets moves the preview to sheet 1.
  fPreviewPage = std::clamp(fPreviewPage, 0, std::max(SheetCount() - 1, 0));
  TVarnexaMIO* source = fPane->source(MIO);
  TVXBitmap* page = VarnexaView1->GetVXBitmap();
  // Draws into the viewer's own bitmap at the full sheet size, hence the Update at the end. The
  // style becomes two flags, border and shadow, both false for the flat one. Keep these arguments
  // in step with those in SaveSheets, or the files will differ from the preview.
  source->PrintImagesToBitmap(page, s.width, s.height, s.columns, s.rows, s.spacing, s.spacing, false, s.margins,
                              s.margins, s.style == ptBorder, fSourceHasText, s.style == ptSoftShadow, s.background,
                              0, s.heading, s.headingSize, s.headingColor, fPreviewPage);
  updatePageButtons();
  VarnexaView1->Update();
}

// Returns false silently when there is no front end or no file name, with a message when writing
// throws, and silently again when the user aborted.
bool TfvxPrnForm4::SaveSheets() {
  if (MIO == nullptr || edtBaseFilename->Text().empty()) return false;
  const Sheet s = sheet();
  TVarnexaMIO* source = nullptr;
  try {
    source = fPane->source(MIO);
    // The -1 stands where the preview passes its page number and asks for all the sheets.
    source->PrintImagesToFile(edtBaseFilename->Text(), 90, s.width, s.height, s.columns, s.rows, s.spacing,
                              s.spacing, false, s.margins, s.margins, s.style == ptBorder, fSourceHasText,
                              s.style == ptSoftShadow, s.background, 0, s.heading, s.headingSize, s.headingColor,
                              -1);
  } catch (const std::exception& e) {
    detail::showMessageBox(e.what(), std::string(), true);
    return false;
  }
  // An abort raises no exception, so it is checked separately, before the parameters are stored.
  if (source->Aborting()) return false;
  SaveParameters();
  return true;
}

void TfvxPrnForm4::SetHeadingText(const std::string& Value) {
  edtHeading->SetText(Value);
  // Called directly so that the page-number box follows the new text even if SetText raises no
  // OnChange.
  edtHeadingChange();
}

// A heading can carry the page number; without one there is nothing to add
// it to.
void TfvxPrnForm4::edtHeadingChange() {
  // The enabled state changes but the tick stays, so clearing and retyping a heading keeps the
  // user's choice.
  chkHeadingAppend->SetEnabled(!edtHeading->Text().empty());
  DelayedPrintPreview();
}

void TfvxPrnForm4::btnSelectFilenameClick() {
  const std::string name = MIO != nullptr ? MIO->ExecuteSaveDialog(VXGetMsgWord(VXMSG_BaseFilename)) : std::string();
  // Without a front end or a chosen name, the file name already typed stays.
  if (name.empty()) return;
  edtBaseFilename->SetText(name);
  btnSave->SetEnabled(true);
}

// Closes without SaveParameters, so changes made in the form are dropped.
void TfvxPrnForm4::btnCancelClick() { SetModalResult(mrCancel); }

}  // namespace varnexa
