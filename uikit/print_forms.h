#pragma once
// The print forms of the single-image front end: a live preview of the
// printed page beside the size, position, margin and gamma settings.
// TfvxPrnForm2 is the dialog-sized form (OK prints, Cancel leaves), and
// TfvxPrnForm1 the full-size one (its Print button prints). Both read their
// values from the front end's print-preview parameters when they are set up
// and write them back when they close after printing; the page geometry is
// the front end's (PreviewPrintImage and PrintImage).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <initializer_list>

#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/range_controls.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TButton;
class TComboBox;
class TEdit;
class TBitmap;
class TGroupBox;
class TImageControl;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TTimer;
class TVarnexaMIO;
class TVarnexaMView;
class TVarnexaView;

// The printer set-up dialog: the printer to use, the orientation and the
// number of copies, written into the current printer when confirmed.
class VARNEXA_API TPrinterSetupDialog : public TComponent {
public:
  explicit TPrinterSetupDialog(TComponent* AOwner) : TComponent(AOwner) {}
  // True when the user confirmed; the printer is unchanged otherwise.
  bool Execute();
  // Called once the dialog's form is on screen, before the user answers
  // (tests answer it from here).
  std::function<void(TForm* Form)> OnShowForm;
};

namespace detail {

class MultiPrintPane;

// What the single-image print forms share: the controls, the values handed
// in by the front end, the preview with its paging and the printing.
class PrintFormBase : public TForm {
public:
  explicit PrintFormBase(TComponent* AOwner);
  ~PrintFormBase() override;

  // The values the front end hands in before the form is set up.
  TVarnexaIO* IO = nullptr;
  TVXDialogsMeasureUnit DialogsMeasureUnit = vxduInches;
  std::string TaskName;
  TIOPrintPreviewParams* PrintPreviewParams = nullptr;
  bool PrintAnnotations = false;
  bool PrintLayers = false;
  bool PrintingMaintainAR = true;

  const std::string& DialogCaption() const noexcept { return Caption(); }
  void SetDialogCaption(const std::string& Value) { SetCaption(Value); }

  // The set-up step: the words of the current language, the units, the
  // values of PrintPreviewParams into the controls, and the form's
  // remembered size.
  void InitializeForm();
  // The captions, hints and list items in the current language.
  virtual void UpdateLanguage();
  // The parameters into the controls, and the controls' values back into
  // them with the form's size and state.
  void LoadParameters();
  void SaveParameters();
  // Redraws the preview page from the controls' values.
  void PrintPreview();
  // Prints the image on the current printer with the controls' values, the
  // job named TaskName. False (and the user told why) when printing failed.
  bool PrintNow();

  // The page the preview shows (0 first; a poster's pages run across, then
  // down), held to the pages there are.
  int32_t PreviewPage() const noexcept { return fPreviewPage; }
  void SetPreviewPage(int32_t Value);
  // How many pages the current values print.
  virtual int32_t PreviewPageCount() const;
  // Whether lengths are shown in centimetres.
  bool Centimetres() const noexcept { return fCentimetres; }
  void SetCentimetres(bool Value);

  TVarnexaView* VarnexaView1 = nullptr;
  TGroupBox* grpSize = nullptr;
  TGroupBox* grpMargins = nullptr;
  TGroupBox* grpOther = nullptr;
  TComboBox* cmbPrintSize = nullptr;
  TComboBox* cmbPosition = nullptr;
  TEdit* edtWidth = nullptr;
  TUpDown* updWidth = nullptr;
  TEdit* edtHeight = nullptr;
  TUpDown* updHeight = nullptr;
  TEdit* edtPagesWide = nullptr;
  TUpDown* updPagesWide = nullptr;
  TEdit* edtPagesHigh = nullptr;
  TUpDown* updPagesHigh = nullptr;
  TEdit* Edit1 = nullptr;  // top margin
  TUpDown* UpDown1 = nullptr;
  TEdit* Edit2 = nullptr;  // left margin
  TUpDown* UpDown2 = nullptr;
  TEdit* Edit3 = nullptr;  // right margin
  TUpDown* UpDown3 = nullptr;
  TEdit* Edit4 = nullptr;  // bottom margin
  TUpDown* UpDown4 = nullptr;
  TEdit* edtGamma = nullptr;
  TUpDown* updGamma = nullptr;
  TComboBox* cmbMeasurement = nullptr;
  TButton* btnSetup = nullptr;
  TButton* btnCancel = nullptr;
  TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;

protected:
  // Whether there is something to preview and print.
  virtual bool hasSource() const { return IO != nullptr; }
  // The preview of the page for the values V into Page, at most MaxWidth x
  // MaxHeight pixels: the front end's page preview.
  virtual void renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V);
  // Prints with the values V inside a started print job.
  virtual void printPages(const TIOPrintPreviewParams& V);
  // Values of the parameters a derived form adds, into its controls and
  // back (after the shared ones).
  virtual void loadExtra(const TIOPrintPreviewParams& P) { (void)P; }
  virtual void collectExtra(TIOPrintPreviewParams& Target) const { (void)Target; }
  // A value changed: the preview follows (at once here).
  virtual void valuesChanged();
  // Places the controls for the form's size.
  virtual void layout() = 0;
  // Where the form keeps its size and maximised state in the parameters.
  virtual void storeSize() = 0;
  virtual void restoreSize() = 0;
  // The form's size and maximised state into those fields, and the size
  // back from them (0 keeps the designed size).
  void storeSizeIn(int32_t& StoredWidth, int32_t& StoredHeight, bool& StoredMaximized) const;
  void restoreSizeFrom(int32_t StoredWidth, int32_t StoredHeight);
  virtual void cmbPrintSizeChange();
  void btnSetupClick();
  void cmbPositionDrawItem(int32_t Index, const TRect& Rect);
  void FormResize();
  // The viewer's paging buttons shown while there is more than one page;
  // they page through the pages.
  void updatePageButtons();
  // The up-downs step the value of their edit.
  void updWidthClick(TUDBtnType Button);
  void updHeightClick(TUDBtnType Button);
  void updPagesWideClick(TUDBtnType Button);
  void updPagesHighClick(TUDBtnType Button);
  void UpDown1Click(TUDBtnType Button);
  void UpDown2Click(TUDBtnType Button);
  void UpDown3Click(TUDBtnType Button);
  void UpDown4Click(TUDBtnType Button);
  void updGammaClick(TUDBtnType Button);
  // Steps a length (in the unit shown), a count or a plain number.
  void stepLength(TEdit* Edit, TUDBtnType Button);
  void stepCount(TEdit* Edit, TUDBtnType Button, int32_t Low, int32_t High);
  void stepNumber(TEdit* Edit, TUDBtnType Button, double Step, double Low, double High);
  // An up-down called Name beside Edit on Parent, stepping by Handler.
  TUpDown* makeUpDown(TWinControl* Parent, const char* Name, int32_t Min, int32_t Max,
                      void (PrintFormBase::*Handler)(TUDBtnType));
  // Edit and its up-down at the bounds of the pair (a left-to-right design).
  static void placeEdit(TEdit* Edit, TUpDown* UpDown, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
  // The unit's word for labels.
  std::string unitText() const;

  TLabel* lblWidthUnit = nullptr;
  TLabel* lblHeightUnit = nullptr;
  TLabel* lblByX = nullptr;
  TLabel* lblPagesByX = nullptr;
  TLabel* lblSize = nullptr;
  TLabel* lblPosition = nullptr;
  TLabel* lblWidth = nullptr;
  TLabel* lblHeight = nullptr;
  TLabel* lblPagesWide = nullptr;
  TLabel* lblPagesHigh = nullptr;
  TLabel* lblMargin[4] = {};
  TLabel* lblGamma = nullptr;
  TLabel* lblMeasurement = nullptr;

  // A length typed in the dialog's unit, in inches (Fallback when it is not
  // a number), and back.
  double readLength(TEdit* Edit, double Fallback) const;
  void writeLength(TEdit* Edit, double Inches);
  // The controls' values into Target (lengths in inches); a value that is
  // not a number leaves Target's.
  void collect(TIOPrintPreviewParams& Target) const;
  bool loading() const noexcept { return fLoading; }
  // Controls this form leaves off (hidden whatever the size mode), and the
  // showing of one that is not left off.
  void leaveOff(std::initializer_list<TControl*> Controls);
  void showOnForm(TControl* Control, bool Value);

private:
  std::vector<TControl*> fLeftOff;
  int32_t fPreviewPage = 0;
  bool fCentimetres = false;
  bool fLoading = false;
};

}  // namespace detail

// The full-size print form: the preview fills the window under a panel of
// settings; Print prints and closes the form with OK.
class VARNEXA_API TfvxPrnForm1 : public detail::PrintFormBase {
public:
  explicit TfvxPrnForm1(TComponent* AOwner);
  TPanel* Panel1 = nullptr;
  TButton* btnPrint = nullptr;
  void UpdateLanguage() override;

protected:
  void layout() override;
  void storeSize() override;
  void restoreSize() override;
  // The settings in Panel1 (their panel's height).
  int32_t layoutSettings();
};

// The multi-image print form: the full-size form's settings above the list
// of images (all or the selected ones are printed) and the preview. A
// seventh size, "Thumbnails", prints pages of thumbnails; the other sizes
// print each image on its own page(s). Value changes redraw the preview
// 750 ms after the last one. Its size and state are kept in DlgWidth,
// DlgHeight and DlgMaximized.
class VARNEXA_API TfvxPrnForm3 : public TfvxPrnForm1 {
public:
  explicit TfvxPrnForm3(TComponent* AOwner);
  ~TfvxPrnForm3() override;
  TVarnexaMIO* MIO = nullptr;

  void UpdateLanguage() override;
  // Restarts the preview's delay.
  void DelayedPrintPreview();
  int32_t PreviewPageCount() const override;

  TPanel* Panel2 = nullptr;
  TPanel* pnlLeft = nullptr;
  TPanel* pnlPrintSelector = nullptr;
  TComboBox* cmbPrintSelector = nullptr;
  TVarnexaMView* VarnexaMView1 = nullptr;
  TPanel* Splitter1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Add1 = nullptr;
  TMenuItem* Delete1 = nullptr;
  TTimer* tmrUpdatePreview = nullptr;
  TGroupBox* grpThumbnailsOther = nullptr;
  TEdit* edtThumbnailColumns = nullptr;
  TUpDown* updThumbnailColumns = nullptr;
  TEdit* edtThumbnailRows = nullptr;
  TUpDown* updThumbnailRows = nullptr;
  TEdit* edtThumbnailSpacing = nullptr;
  TUpDown* updThumbnailSpacing = nullptr;
  TComboBox* cmbThumbnailStyle = nullptr;
  // The "Thumbnails" entry of cmbPrintSize.
  static constexpr int32_t kThumbnailsItem = 6;

protected:
  bool hasSource() const override { return MIO != nullptr; }
  void renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) override;
  void printPages(const TIOPrintPreviewParams& V) override;
  void loadExtra(const TIOPrintPreviewParams& P) override;
  void collectExtra(TIOPrintPreviewParams& Target) const override;
  void valuesChanged() override;
  void cmbPrintSizeChange() override;
  void layout() override;
  void storeSize() override;
  void restoreSize() override;
  void VarnexaMView1MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void updThumbnailColumnsClick(TUDBtnType Button);
  void updThumbnailRowsClick(TUDBtnType Button);
  void updThumbnailSpacingClick(TUDBtnType Button);

private:
  // The pages each printed image takes with the current values (1, or a
  // poster's pages).
  int32_t pagesPerImage() const;
  // The page of the image last clicked in the grid shown; false when the
  // preview stayed on its page.
  bool showClickedImage();

  std::unique_ptr<detail::MultiPrintPane> fPane;
  TLabel* lblThumbnailsByX = nullptr;
  TLabel* lblThumbnailSpacing = nullptr;
  TLabel* lblThumbnailStyle = nullptr;
  bool fSourceHasText = false;
  int32_t fClickedImage = -1;
};

// The dialog-sized print form: OK prints and closes, Cancel closes.
class VARNEXA_API TfvxPrnForm2 : public detail::PrintFormBase {
public:
  explicit TfvxPrnForm2(TComponent* AOwner);
  // The background picture, filling the form under the other controls.
  TImageControl* Image1 = nullptr;
  // The same groups under this form's names.
  TGroupBox* grpPreview = nullptr;
  TGroupBox* grpSizeLocation = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TButton* btnOK = nullptr;
  void UpdateLanguage() override;

protected:
  void layout() override;
  void storeSize() override;
  void restoreSize() override;
};

}  // namespace varnexa
