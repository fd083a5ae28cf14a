#pragma once
// TfvxPrnForm4: saves the images of the multi-image front end as contact
// sheets (pages of thumbnails) in image files, with a preview of a sheet.
// The sheet's size, margins, spacing, grid, style and heading come from the
// front end's print-preview parameters when the form is set up and go back
// into them once sheets were saved; the sheets themselves are the front
// end's (PrintImagesToBitmap, PrintImagesToFile).

#include <cstdint>
#include <memory>
#include <string>

#include "io/print_preview_params.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TTimer;
class TUpDown;
class TVarnexaMIO;
class TVarnexaMView;
class TVarnexaView;
class TVXColorButton;

namespace detail {
class MultiPrintPane;
}

class VARNEXA_API TfvxPrnForm4 : public TForm {
public:
  explicit TfvxPrnForm4(TComponent* AOwner);
  ~TfvxPrnForm4() override;

  // Handed in before the set-up.
  TVarnexaMIO* MIO = nullptr;
  TIOPrintPreviewParams* PrintPreviewParams = nullptr;

  const std::string& DialogCaption() const noexcept { return Caption(); }
  void SetDialogCaption(const std::string& Value) { SetCaption(Value); }

  // The captions, hints and list items in the current language.
  void UpdateLanguage();
  // The set-up step: the images into the grid, the parameters into the
  // controls.
  void LoadParameters();
  // The controls into the parameters, with the form's size and state.
  void SaveParameters();
  // Redraws the preview of sheet PreviewPage now.
  void PrintPreview();
  // Restarts the preview's delay: the preview follows 750 ms after the last
  // change.
  void DelayedPrintPreview();
  // Writes every sheet under the base file name (photo.jpg, photo_2.jpg,
  // ...). False, with the user told why, when that failed.
  bool SaveSheets();
  // The heading typed for the sheets (the front end hands one in).
  void SetHeadingText(const std::string& Value);
  // The sheet the preview shows (0 first), held to the sheets there are.
  int32_t PreviewPage() const noexcept { return fPreviewPage; }
  void SetPreviewPage(int32_t Value);
  // The number of sheets the current values give.
  int32_t SheetCount() const;

  TVarnexaView* VarnexaView1 = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* pnlLeft = nullptr;
  TPanel* pnlPrintSelector = nullptr;
  TComboBox* cmbPrintSelector = nullptr;
  TVarnexaMView* VarnexaMView1 = nullptr;
  TPanel* Splitter1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Add1 = nullptr;
  TMenuItem* Delete1 = nullptr;
  TEdit* edtBaseFilename = nullptr;
  TButton* btnSelectFilename = nullptr;
  TButton* btnSave = nullptr;
  TButton* btnCancel = nullptr;
  TGroupBox* grpSize = nullptr;
  TEdit* edtWidth = nullptr;
  TUpDown* updWidth = nullptr;
  TEdit* edtHeight = nullptr;
  TUpDown* updHeight = nullptr;
  TEdit* edtMargins = nullptr;
  TUpDown* updMargins = nullptr;
  TEdit* edtSpacing = nullptr;
  TUpDown* updSpacing = nullptr;
  TGroupBox* grpHeading = nullptr;
  TEdit* edtHeading = nullptr;
  TCheckBox* chkHeadingAppend = nullptr;
  TEdit* edtHeadingSize = nullptr;
  TUpDown* updHeadingSize = nullptr;
  TVXColorButton* btnHeadingColor = nullptr;
  TGroupBox* grpStyle = nullptr;
  TComboBox* cmbThumbnailStyle = nullptr;
  TVXColorButton* btnBGColor = nullptr;
  TEdit* edtColumns = nullptr;
  TUpDown* updColumns = nullptr;
  TEdit* edtRows = nullptr;
  TUpDown* updRows = nullptr;
  TTimer* tmrUpdatePreview = nullptr;

private:
  struct Sheet;
  // The controls' values, each held to its range; a value that is not a
  // number keeps the parameters'.
  Sheet sheet() const;
  void edtHeadingChange();
  void btnSelectFilenameClick();
  void btnCancelClick();
  void VarnexaMView1ImageSelect(int32_t idx);
  void FormResize();
  void layout();
  void updatePageButtons();
  // An up-down on Parent stepping Edit by Step within Low .. High.
  TUpDown* makeUpDown(TWinControl* Parent, const char* Name, TEdit* Edit, int32_t Low, int32_t High, int32_t Step);

  std::unique_ptr<detail::MultiPrintPane> fPane;
  TLabel* fLabels[12] = {};
  int32_t fPreviewPage = 0;
  bool fLoading = false;
  bool fSourceHasText = false;
};

}  // namespace varnexa
