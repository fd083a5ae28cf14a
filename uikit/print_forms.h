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
#include <string>

#include "io/print_preview_params.h"
#include "io/varnexa_io.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TButton;
class TComboBox;
class TEdit;
class TBitmap;
class TLabel;
class TPanel;
class TVarnexaMIO;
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

// What the two single-image print forms share: the controls, the values
// handed in by the front end, the preview and the printing.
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

  // The set-up step: the units, the values of PrintPreviewParams into the
  // controls, and the form's remembered size.
  void InitializeForm();
  // The controls' values into PrintPreviewParams, with the form's size and
  // state.
  void SaveParameters();
  // Redraws the preview page from the controls' values.
  void PrintPreview();
  // Prints the image on the current printer with the controls' values, the
  // job named TaskName. False (and the user told why) when printing failed.
  bool PrintNow();

  // The poster page the preview shows (0 first).
  int32_t PreviewPage() const noexcept { return fPreviewPage; }
  void SetPreviewPage(int32_t Value);
  // Whether lengths are shown in centimetres.
  bool Centimetres() const noexcept { return fCentimetres; }
  void SetCentimetres(bool Value);

  TVarnexaView* VarnexaView1 = nullptr;
  TComboBox* cmbPrintSize = nullptr;
  TComboBox* cmbPosition = nullptr;
  TEdit* edtWidth = nullptr;
  TEdit* edtHeight = nullptr;
  TEdit* edtPagesWide = nullptr;
  TEdit* edtPagesHigh = nullptr;
  TEdit* Edit1 = nullptr;  // top margin
  TEdit* Edit2 = nullptr;  // left margin
  TEdit* Edit3 = nullptr;  // right margin
  TEdit* Edit4 = nullptr;  // bottom margin
  TEdit* edtGamma = nullptr;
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

  TLabel* lblWidthUnit = nullptr;
  TLabel* lblHeightUnit = nullptr;
  TPanel* grpSize = nullptr;
  TPanel* grpMargins = nullptr;
  TPanel* grpOther = nullptr;
  // Labels in the order the layouts place them.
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

private:
  // The controls' values into Target (lengths in inches); a value that is
  // not a number leaves Target's.
  void collect(TIOPrintPreviewParams& Target) const;
  void valuesChanged();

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
  TButton* btnPrint = nullptr;

protected:
  void layout() override;
  void storeSize() override;
  void restoreSize() override;
};

// The multi-image print form: the full-size form with a seventh size,
// "Thumbnails", that prints pages of thumbnails of every image; the other
// sizes print each image on its own page(s). Its size and state are kept in
// DlgWidth, DlgHeight and DlgMaximized.
class VARNEXA_API TfvxPrnForm3 : public TfvxPrnForm1 {
public:
  explicit TfvxPrnForm3(TComponent* AOwner);
  TVarnexaMIO* MIO = nullptr;
  TEdit* edtThumbnailColumns = nullptr;
  TEdit* edtThumbnailRows = nullptr;
  TEdit* edtThumbnailSpacing = nullptr;
  TComboBox* cmbThumbnailStyle = nullptr;
  // The "Thumbnails" entry of cmbPrintSize.
  static constexpr int32_t kThumbnailsItem = 6;

protected:
  bool hasSource() const override { return MIO != nullptr; }
  void renderPreview(TBitmap& Page, int32_t MaxWidth, int32_t MaxHeight, const TIOPrintPreviewParams& V) override;
  void printPages(const TIOPrintPreviewParams& V) override;
  void loadExtra(const TIOPrintPreviewParams& P) override;
  void collectExtra(TIOPrintPreviewParams& Target) const override;
  void cmbPrintSizeChange() override;
  void layout() override;
  void storeSize() override;
  void restoreSize() override;

private:
  TLabel* lblThumbnailsByX = nullptr;
  TLabel* lblThumbnailSpacing = nullptr;
  TLabel* lblThumbnailStyle = nullptr;
};

// The dialog-sized print form: OK prints and closes, Cancel closes.
class VARNEXA_API TfvxPrnForm2 : public detail::PrintFormBase {
public:
  explicit TfvxPrnForm2(TComponent* AOwner);
  TButton* btnOK = nullptr;

protected:
  void layout() override;
  void storeSize() override;
  void restoreSize() override;
};

}  // namespace varnexa
