#pragma once
// The brush properties dialog: shape, colours, gradient, size, rotation,
// feathering and one strength value of the painting tool the viewer's mouse
// mode uses (the brush, the retouch or the clone tool), with a live preview
// of the brush. Nothing reaches a tool before OK.

#include <cstdint>
#include <memory>

#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TTrackBar;
class TUpDown;
class TVarnexaView;
class TVXBitmap;
class TVXColorButton;
class TVXCursorToolInteraction;

class VARNEXA_API TVXBrushProps : public TForm {
public:
  explicit TVXBrushProps(TComponent* AOwner);
  ~TVXBrushProps() override;

  // Shows the dialog for View's painting tool; true when the user pressed OK
  // (the values then reach the shown tool, or all three with ApplyAll).
  static bool ShowProperties(TVarnexaView* View, bool ApplyAll);

  void UpdateLanguage();
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void ControlChange(TObject* Sender);
  void updControlChanging(TObject* Sender, bool& AllowChange);
  void btnLoadBrushClick(TObject* Sender);
  void lblBrushPropsClick(TObject* Sender);

  // The tool the viewer's mouse mode uses (nullptr without a viewer).
  TVXCursorToolInteraction* ChosenTool() const;
  // What the track bar edits (0: nothing).
  int32_t TrackbarMode() const noexcept { return fTrackbarMode; }
  // The controls take the values of Tool; the track bar's mode follows it.
  void LoadFromTool(TVXCursorToolInteraction* Tool);
  // Tool takes the values of the controls.
  void SaveToTool(TVXCursorToolInteraction* Tool);

  TLabel* lblBrushProps;
  TLabel* lblBrushShape;
  TComboBox* cmbBrushShape;
  TLabel* lblBrushColor;
  TVXColorButton* btnBrushColor;
  TVXColorButton* btnBrushColor2;
  TLabel* lblGradient;
  TComboBox* cmbGradient;
  TLabel* lblBrushWidth;
  TEdit* edtBrushWidth;
  TUpDown* updBrushWidth;
  TLabel* lblBrushHeight;
  TEdit* edtBrushHeight;
  TUpDown* updBrushHeight;
  TCheckBox* chkLink;
  TGroupBox* grpPreview;
  TVarnexaView* vxvPreview;
  TButton* btnLoadBrush;
  TLabel* lblOtherProps;
  TLabel* lblRotation;
  TEdit* edtRotate;
  TUpDown* updRotate;
  TLabel* lblFeathering;
  TEdit* edtFeathering;
  TUpDown* updFeathering;
  TLabel* lblTrackbar;
  TTrackBar* Trackbar;
  TButton* btnOK;
  TButton* btnCancel;

private:
  void setTrackbarRange(int32_t Min, int32_t Max, int32_t Position);
  void updateTrackbarHint();
  // Places the value column right of the longest label of the current
  // language, and the lock box below the size rows, clear of the preview.
  void layoutColumns();

  bool fHaveActivated = false;
  std::unique_ptr<TVXBitmap> fBrushImage;
  int32_t fTrackbarMode = 0;
  TVarnexaView* fVarnexaView = nullptr;
};

}  // namespace varnexa
