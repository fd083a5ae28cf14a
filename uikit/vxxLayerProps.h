#pragma once
// The layer property panel: a ready-made control that shows and edits every
// property of one layer of a single-image viewer. Its controls lie on a
// frame (TVXBaseLayerPropsFrame) of tabbed pages; the panel fills them from
// the layer, writes the user's edits back a moment after they were made
// (so a burst of typing applies once), and follows the viewer's selection
// and the layer's moves while LiveUpdate is on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "io/io_viewer.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TRichEdit;
class TStringList;
class TTabSheet;
class TTimer;
class TTrackBar;
class TUpDown;
class TVarnexaView;
class TVXColorButton;
class TVXLayer;
class TVXRichEdit;

enum TVXHeadingMode : uint8_t { vxhNone, vxhAuto, vxhCustom };

// The controls of the panel, at their design bounds, with no behaviour of
// their own: the panel wires and captions them. Their names are the
// controls' Name as well.
class VARNEXA_API TVXBaseLayerPropsFrame : public TWinControl {
public:
  explicit TVXBaseLayerPropsFrame(TComponent* AOwner);
  ~TVXBaseLayerPropsFrame() override;

  TLabel* lblSelectedLayer;
  TPageControl* pgcLayers;
  // General
  TTabSheet* tabGeneral;
  TLabel* lblName;
  TEdit* edtName;
  TCheckBox *chkLayerVisible, *chkLayerCropped, *chkLayerLocked, *chkAspectRatio, *chkPolylineClosed, *chkIsMask,
      *chkMaskInverted;
  TLabel* lblPosition;
  TLabel *lblPosX, *lblPosY, *lblWidth, *lblHeight, *lblRotate;
  TEdit *edtPosX, *edtPosY, *edtWidth, *edtHeight, *edtRotate;
  TUpDown *updPosX, *updPosY, *updWidth, *updHeight, *updRotate;
  TButton *btnRestoreSize, *btnResetAR;
  // Style
  TTabSheet* tabStyle;
  TCheckBox* chkBorder;
  TVXColorButton* btnBorderColor;
  TLabel* lblBorderWidth;
  TEdit* edtBorderWidth;
  TUpDown* updBorderWidth;
  TCheckBox* chkFill;
  TVXColorButton* btnFillColor;
  TLabel* lblFillOpacity;
  TTrackBar* trkFillOpacity;
  TLabel* lblGradient;
  TComboBox* cmbGradient;
  TVXColorButton* btnFillColor2;
  TLabel* lblOpacity;
  TTrackBar* trkOpacity;
  TLabel* lblOperation;
  TComboBox* cmbOperation;
  TLabel* lblEffects;
  TCheckBox* chkInnerGlow;
  TEdit* edtInnerGlow;
  TUpDown* updInnerGlow;
  TLabel* lblInnerGlowColor;
  TVXColorButton* btnInnerGlowColor;
  TCheckBox* chkOuterGlow;
  TEdit* edtOuterGlow;
  TUpDown* updOuterGlow;
  TLabel* lblOuterGlowColor;
  TVXColorButton* btnOuterGlowColor;
  TCheckBox* chkSoftShadow;
  TEdit* edtSoftShadow;
  TUpDown* updSoftShadow;
  TLabel* lblSSIntensity;
  TEdit* edtSSIntensity;
  TUpDown* updSSIntensity;
  TCheckBox* chkFeather;
  TEdit* edtEdgeFeather;
  TUpDown* updEdgeFeather;
  // Shape
  TTabSheet* tabShape;
  TLabel* lblShape;
  TComboBox* cmbShape;
  TLabel* lblModifier;
  TEdit* edtModifier;
  TUpDown* updModifier;
  // Line
  TTabSheet* tabLine;
  TLabel *lblLineLabel, *lblLabelPosition;
  TComboBox* cmbLabelPosition;
  TCheckBox* chkRulerMode;
  TLabel* lnkEditText;
  TLabel *lblLineShapes, *lblStartShape, *lblEndShape;
  TComboBox *cmbStartShape, *cmbEndShape;
  TLabel* lblShapeSize;
  TEdit* edtShapeSize;
  TUpDown* updShapeSize;
  TLabel* lblLineOther;
  TCheckBox* chkLineCurve;
  TTrackBar* trkLineCurve;
  // Text
  TTabSheet* tabText;
  TLabel* lblText;
  // A plain one-paragraph memo.
  TRichEdit* memText;
  TLabel* lblFontSize;
  TEdit* edtFontSize;
  TUpDown* updFontSize;
  TLabel* lblFontColor;
  TVXColorButton* btnFontColor;
  TCheckBox *chkFontBold, *chkFontItalics;
  TButton *btnSetFont, *btnRemoveFormatting;
  TLabel* lblAlignment;
  TComboBox* cmbAlignment;
  TLabel* lblTextLayout;
  TComboBox* cmbTextLayout;
  TLabel* lblTextShape;
  TComboBox* cmbTextShape;
  TCheckBox *chkReadOnly, *chkAutoSize, *chkWordWrap;
  // Angle
  TTabSheet* tabAngle;
  TLabel *lblStartAngle, *lblSweepAngle;
  TEdit *edtStartAngle, *edtSweepAngle;
  TUpDown *updStartAngle, *updSweepAngle;
  TButton* btnInvertAngle;
  TLabel* lblAngleFontSize;
  TEdit* edtAngleFontSize;
  TUpDown* updAngleFontSize;
  TLabel* lblAngleFontColor;
  TVXColorButton* btnAngleFontColor;
  TCheckBox *chkAngleFontBold, *chkAngleFontItalics;
  TButton* btnSetAngleFont;
  // Advanced
  TTabSheet* tabAdvanced;
  TRichEdit* memProps;
  TPanel* pnlAdvancedButtons;
  TButton* btnUpdateProps;
};

class VARNEXA_API TVXLayerPropsFrame : public TVXBaseLayerPropsFrame {
public:
  using TVXBaseLayerPropsFrame::TVXBaseLayerPropsFrame;
};

using TVXLayerPropsEvent = std::function<void(TObject* Sender, TVXLayerPropsFrame* Frame)>;

class VARNEXA_API TVXLayerProps : public TWinControl, public IVXLanguageUpdatable {
public:
  explicit TVXLayerProps(TComponent* AOwner);
  ~TVXLayerProps() override;

  TVarnexaView* AttachedVarnexaView() const noexcept { return fView; }
  void SetAttachedVarnexaView(TVarnexaView* Value);
  // -1: the viewer's current layer.
  int32_t LayerIndex() const noexcept { return fLayerIndex; }
  void SetLayerIndex(int32_t Value);
  TVXLayerPropsFrame* Frame() const noexcept { return fFrame; }
  TVXHeadingMode HeadingMode() const noexcept { return fHeadingMode; }
  void SetHeadingMode(TVXHeadingMode Value);
  const std::string& Heading() const noexcept { return fHeading; }
  void SetHeading(const std::string& Value);
  bool ComboBoxShowText() const noexcept { return fComboBoxShowText; }
  void SetComboBoxShowText(bool Value);
  TColor ComboBoxShapeColor() const noexcept { return fComboBoxShapeColor; }
  void SetComboBoxShapeColor(TColor Value);
  bool StrictSelection() const noexcept { return fStrictSelection; }
  void SetStrictSelection(bool Value) noexcept { fStrictSelection = Value; }
  bool ShowAdvanced() const noexcept { return fShowAdvanced; }
  void SetShowAdvanced(bool Value);
  bool LiveUpdate() const noexcept { return fLiveUpdate; }
  void SetLiveUpdate(bool Value) noexcept { fLiveUpdate = Value; }

  // Accepts the edits (they have reached the layer already).
  void ApplyChanges();
  // Writes back the properties the layer had at the last refresh.
  void CancelChanges();
  // Writes the edits still waiting for the apply timer to the layer now.
  void FlushChanges();
  int32_t EditingLayerIndex();
  TVXLayer* EditingLayer();
  // Refreshes the whole panel from the layer.
  void Update() override;
  void LockUpdate();
  void UnlockUpdate();
  void UpdateLanguage() override;
  // Shows every page's tab.
  void DebugShowAllTabs();

  TVXLayerPropsEvent OnCreate;
  TVXLayerPropsEvent OnDestroy;
  TVXLayerPropsEvent OnUpdate;

protected:
  void CreateWnd() override;
  void EnabledChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  struct Wiring;
  friend struct Wiring;

  bool active() const;
  void detachView();
  void updateHeading();
  void readLayer();
  void readPositions(TVXLayer* Layer);
  void applyControls();
  void updateControlStates();
  void layoutControls();
  void schedule(TObject* Sender, uint32_t Delay);
  TVXLayer* liveLayer(TVXLayer* Layer, const TGUID& Guid);
  void commonChange(TObject* Sender);
  void viewChanged(TVXChangeType Change);
  void ensureRichEditor(TVXLayer* Layer);
  void fillShapeLists();
  void fixItemHeights();
  void wireEvents();

  TVarnexaView* fView = nullptr;
  int32_t fLayerIndex = -1;
  TVXLayerPropsFrame* fFrame = nullptr;
  TVXHeadingMode fHeadingMode = vxhAuto;
  std::string fHeading;
  bool fComboBoxShowText = true;
  TColor fComboBoxShapeColor = 0x003539E5;
  bool fStrictSelection = true;
  bool fShowAdvanced = false;
  bool fLiveUpdate = true;
  int32_t fInternalUpdate = 1;
  int32_t fLockCount = 1;
  std::unique_ptr<TStringList> fSnapshot;
  // The editor of formatted text layers, made on first need (see
  // ensureRichEditor).
  TVXRichEdit* fRichEdit = nullptr;
  TTimer* fUpdateTimer = nullptr;
  TTimer* fApplyTimer = nullptr;
  double fLineCurve = 0;
  // The position controls (by tag, bit 1 to 6) edited since the last apply.
  uint32_t fPendingPositions = 0;
  // The layer the waiting edits were made on, and its GUID (the pointer
  // alone could be a new layer made where a deleted one was).
  TVXLayer* fPendingLayer = nullptr;
  TGUID fPendingGuid{};
  // The layer the controls were last read from.
  TVXLayer* fShownLayer = nullptr;
  TGUID fShownGuid{};
  intptr_t fCallback = 0;
  // Expires with the panel: the viewer's callback touches nothing after it.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};

}  // namespace varnexa
