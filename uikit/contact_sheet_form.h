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

namespace varnexa {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TTimer;
class TVarnexaMIO;
class TVarnexaView;
class TVXColorButton;

namespace detail {
class DesignPlacements;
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

  // The set-up step: the parameters into the controls.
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
  int32_t PreviewPage() const noexcept { return fPreviewPage; }
  void SetPreviewPage(int32_t Value);
  // The number of sheets the current values give.
  int32_t SheetCount() const;

  TVarnexaView* VarnexaView1 = nullptr;
  TEdit* edtBaseFilename = nullptr;
  TButton* btnSelectFilename = nullptr;
  TButton* btnSave = nullptr;
  TButton* btnCancel = nullptr;
  TEdit* edtWidth = nullptr;
  TEdit* edtHeight = nullptr;
  TEdit* edtMargins = nullptr;
  TEdit* edtSpacing = nullptr;
  TEdit* edtHeading = nullptr;
  TCheckBox* chkHeadingAppend = nullptr;
  TEdit* edtHeadingSize = nullptr;
  TVXColorButton* btnHeadingColor = nullptr;
  TComboBox* cmbThumbnailStyle = nullptr;
  TVXColorButton* btnBGColor = nullptr;
  TEdit* edtColumns = nullptr;
  TEdit* edtRows = nullptr;
  TTimer* tmrUpdatePreview = nullptr;

private:
  struct Sheet;
  // The controls' values, each held to its range; a value that is not a
  // number keeps the parameters'.
  Sheet sheet() const;
  void edtHeadingChange();
  void btnSelectFilenameClick();
  void layout();

  // Where the constructor put the controls above the preview.
  std::unique_ptr<detail::DesignPlacements> fPlacements;
  int32_t fPreviewPage = 0;
  bool fLoading = false;
};

}  // namespace varnexa
