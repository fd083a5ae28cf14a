#pragma once
// TfPreviews: the modal dialog in which the user tunes one image-processing
// operation while watching its effect. The source viewer shows the image to
// process, the result viewer the visible part of it with the operation
// applied, and a page control holds one page of controls per operation.
// TVarnexaProc::DoPreviews opens it; the values of every page live in the
// component's TIPDialogParams, so the next opening starts where the user
// left off.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/range_controls.h"
#include "processing/graph_filter.h"
#include "procfront/proc_component.h"

namespace varnexa {

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class THSVBox;
class THistogramBox;
class TImageControl;
class TIPDialogParams;
class TLabel;
class TListBox;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRulerBox;
class TStringList;
class TTabSheet;
class TTimer;
class TVarnexaView;
class TVXColorCurve;
class TVXGradientBar;
class TVXColorButton;
class TVXFtImage;
class TGroupBox;

// The progress of the FFT page's transform: a bar filled Position percent.
class VARNEXA_API TPreviewsProgressBar : public TGraphicControl {
public:
  explicit TPreviewsProgressBar(TComponent* AOwner);
  // 0..100, held there.
  int32_t Position() const noexcept { return fPosition; }
  void SetPosition(int32_t Value);

protected:
  void Paint() override;

private:
  int32_t fPosition = 0;
};

// The page numbers of the dialog (the Tag of each page once activated).
enum TPreviewsPage : uint8_t {
  ppgContrast, ppgHSL, ppgRGB, ppgFilters, ppgHSV, ppgEqualization, ppgLevels, ppgColorCurve, ppgBumpMap, ppgLens,
  ppgWave, ppgMorph, ppgRotate, ppgFFT, ppgGamma, ppgSharpen, ppgResize, ppgSoftShadow, ppgAutoEnhance, ppgCrop
};
inline constexpr int32_t kPreviewsPageCount = 20;

class VARNEXA_API TfPreviews : public TForm {
public:
  explicit TfPreviews(TComponent* AOwner);
  ~TfPreviews() override;

  // ---- frame controls ----
  // The background picture, filling the form under the other controls.
  TImageControl* Image1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TVarnexaView* Varnexa1 = nullptr;
  TVarnexaView* Varnexa2 = nullptr;
  TButton* ResultToSourceButton = nullptr;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;
  TButton* PreviewButton = nullptr;
  TButton* ResetButton = nullptr;
  TPageControl* PageControl1 = nullptr;
  TCheckBox* chkLockPreview = nullptr;
  TTimer* tmrUpdatePreview = nullptr;
  TPopupMenu* popScale = nullptr;
  TMenuItem* piLinear = nullptr;
  TMenuItem* piClipped = nullptr;
  TMenuItem* piLogarithmic = nullptr;
  // The pages, indexed by page number.
  std::array<TTabSheet*, kPreviewsPageCount> Pages{};

  // ---- user-filter page ----
  TLabel* lblFilter = nullptr;
  // The nine cells by Tag (row x 3 + column: Edit8, Edit11, Edit14, Edit9,
  // Edit12, Edit15, Edit10, Edit13, Edit16), then the divisor Edit20.
  std::array<TEdit*, 10> FilterEdits{};
  std::array<TUpDown*, 10> FilterUpDowns{};
  TLabel* Label15 = nullptr;
  TButton* Button4 = nullptr;
  TButton* Button5 = nullptr;
  TLabel* lblPresets = nullptr;
  TListBox* ListBox1 = nullptr;

  // ---- bump-map page ----
  TLabel* lblLight = nullptr;
  TLabel* lblBumpLeft = nullptr;
  TEdit* Edit22 = nullptr;
  TUpDown* updBumpLeft = nullptr;
  TLabel* lblBumpTop = nullptr;
  TEdit* Edit23 = nullptr;
  TUpDown* updBumpTop = nullptr;
  TLabel* lblBumpWidth = nullptr;
  TEdit* Edit24 = nullptr;
  TUpDown* updBumpWidth = nullptr;
  TLabel* lblBumpHeight = nullptr;
  TEdit* Edit25 = nullptr;
  TUpDown* updBumpHeight = nullptr;
  TLabel* Label26 = nullptr;
  TPanel* Panel1 = nullptr;
  THSVBox* HSVBox2 = nullptr;
  TLabel* Label25 = nullptr;
  TEdit* Edit26 = nullptr;
  TUpDown* updBumpSrc = nullptr;
  // ---- lens page ----
  TLabel* lblLens = nullptr;
  TLabel* lblLensLeft = nullptr;
  TEdit* Edit27 = nullptr;
  TUpDown* updLensLeft = nullptr;
  TLabel* lblLensTop = nullptr;
  TEdit* Edit28 = nullptr;
  TUpDown* updLensTop = nullptr;
  TLabel* lblLensWidth = nullptr;
  TEdit* Edit29 = nullptr;
  TUpDown* updLensWidth = nullptr;
  TLabel* lblLensHeight = nullptr;
  TEdit* Edit30 = nullptr;
  TUpDown* updLensHeight = nullptr;
  TLabel* Label31 = nullptr;
  TEdit* Edit31 = nullptr;
  TUpDown* updLensRef = nullptr;
  // ---- FFT page ----
  TGroupBox* GroupBox8 = nullptr;
  TVarnexaView* vxnFFT = nullptr;
  TPreviewsProgressBar* pbrFFT = nullptr;
  TButton* Clear = nullptr;
  TButton* Button7 = nullptr;
  TCheckBox* CheckBox1 = nullptr;

  // ---- wave page ----
  TLabel* lblWave = nullptr;
  TLabel* lblAmplitude = nullptr;
  TEdit* Edit32 = nullptr;
  TUpDown* updWaveAmplitude = nullptr;
  TLabel* lblWaveLength = nullptr;
  TEdit* Edit33 = nullptr;
  TUpDown* updWaveLength = nullptr;
  TLabel* lblPhase = nullptr;
  TEdit* Edit34 = nullptr;
  TUpDown* updWavePhase = nullptr;
  TCheckBox* chkReflective = nullptr;
  // ---- morph page ----
  TLabel* Label37 = nullptr;
  TListBox* ListBox2 = nullptr;
  TLabel* Label38 = nullptr;
  TEdit* Edit35 = nullptr;
  TUpDown* updMorphWinSize = nullptr;
  // ---- sharpen page ----
  TLabel* Label44 = nullptr;
  TEdit* Edit36 = nullptr;
  TTrackBar* TrackBar4 = nullptr;
  TLabel* Label45 = nullptr;
  TEdit* Edit37 = nullptr;
  TUpDown* updSharpenSize = nullptr;

  // ---- soft-shadow page ----
  TLabel* lblAddSoftShadow = nullptr;
  TLabel* lblShadowRadius = nullptr;
  TEdit* edtShadowRadius = nullptr;
  TUpDown* updShadowRadius = nullptr;
  TLabel* lblShadowOffset = nullptr;
  TEdit* edtShadowOffset = nullptr;
  TUpDown* updShadowOffset = nullptr;
  TLabel* lblShadowColor = nullptr;
  TVXColorButton* btnShadowColor = nullptr;
  TLabel* lblShadowPosition = nullptr;
  TComboBox* cmbShadowPosition = nullptr;

  // ---- contrast page ----
  TLabel* Label3 = nullptr;
  TEdit* Edit1 = nullptr;
  TTrackBar* TrackBar1 = nullptr;
  TLabel* Label22 = nullptr;
  TEdit* Edit21 = nullptr;
  TTrackBar* TrackBar12 = nullptr;
  // ---- HSL page ----
  TLabel* Label4 = nullptr;
  TEdit* Edit4 = nullptr;
  TTrackBar* TrackBar2 = nullptr;
  TLabel* Label5 = nullptr;
  TEdit* Edit2 = nullptr;
  TTrackBar* TrackBar3 = nullptr;
  TLabel* Label6 = nullptr;
  TEdit* Edit3 = nullptr;
  TTrackBar* TrackBar5 = nullptr;
  // ---- RGB page ----
  TLabel* Label7 = nullptr;
  TEdit* Edit7 = nullptr;
  TTrackBar* TrackBar6 = nullptr;
  TLabel* Label8 = nullptr;
  TEdit* Edit6 = nullptr;
  TTrackBar* TrackBar7 = nullptr;
  TLabel* Label9 = nullptr;
  TEdit* Edit5 = nullptr;
  TTrackBar* TrackBar8 = nullptr;
  // ---- HSV page ----
  TLabel* Label10 = nullptr;
  TEdit* Edit19 = nullptr;
  TTrackBar* TrackBar9 = nullptr;
  TLabel* Label11 = nullptr;
  TEdit* Edit18 = nullptr;
  TTrackBar* TrackBar10 = nullptr;
  TLabel* Label12 = nullptr;
  TEdit* Edit17 = nullptr;
  TTrackBar* TrackBar11 = nullptr;
  TLabel* Label13 = nullptr;
  THSVBox* HSVBox3 = nullptr;
  TLabel* Label14 = nullptr;
  THSVBox* HSVBox1 = nullptr;
  // ---- gamma page ----
  TLabel* lblGammaHeading = nullptr;
  TTrackBar* trkGamma = nullptr;
  TEdit* edtGamma = nullptr;
  TVarnexaView* VarnexaView2 = nullptr;
  TLabel* GroupBox9 = nullptr;
  TCheckBox* chkGammaRed = nullptr;
  TCheckBox* chkGammaGreen = nullptr;
  TCheckBox* chkGammaBlue = nullptr;
  // ---- auto-enhance page ----
  TLabel* lblAutoEnhance = nullptr;
  TComboBox* cmbAutoEnhance = nullptr;
  TPanel* pnlAutoEnhance1 = nullptr;
  TLabel* lblAutoEnhance1Slope = nullptr;
  TEdit* edtAutoEnhance1Slope = nullptr;
  TUpDown* updAutoEnhance1Slope = nullptr;
  TLabel* lblAutoEnhance1Range = nullptr;
  TEdit* edtAutoEnhance1Range = nullptr;
  TUpDown* updAutoEnhance1Range = nullptr;
  TLabel* lblAutoEnhance1Quality = nullptr;
  TEdit* edtAutoEnhance1Quality = nullptr;
  TUpDown* updAutoEnhance1Quality = nullptr;
  TPanel* pnlAutoEnhance3 = nullptr;
  TLabel* lblAutoEnhance3Gamma = nullptr;
  TEdit* edtAutoEnhance3Gamma = nullptr;
  TUpDown* updAutoEnhance3Gamma = nullptr;
  TLabel* lblAutoEnhance3Saturation = nullptr;
  TEdit* edtAutoEnhance3Saturation = nullptr;
  TUpDown* updAutoEnhance3Saturation = nullptr;
  // ---- equalization page ----
  TLabel* lblThreshold = nullptr;
  TLabel* lblThresLow = nullptr;
  TLabel* lblThresHi = nullptr;
  TLabel* lblEqualization = nullptr;
  TLabel* lblEqLow = nullptr;
  TLabel* lblEqHi = nullptr;
  TPanel* Panel5 = nullptr;
  TRulerBox* rulEqualize = nullptr;
  THistogramBox* hstEqualize = nullptr;
  TRulerBox* rulThreshold = nullptr;
  TCheckBox* chkEqualize = nullptr;
  TLabel* grpHisto = nullptr;
  TCheckBox* chkEqualRed = nullptr;
  TCheckBox* chkEqualGreen = nullptr;
  TCheckBox* chkEqualBlue = nullptr;
  TCheckBox* chkEqualGray = nullptr;
  TLabel* lblEScale = nullptr;
  // ---- levels page ----
  TLabel* lblInputLevels = nullptr;
  TPanel* pnlIn = nullptr;
  THistogramBox* hstLevels = nullptr;
  TRulerBox* rulLevelsIn = nullptr;
  TEdit* edtInputLow = nullptr;
  TEdit* edtInputMid = nullptr;
  TEdit* edtInputHigh = nullptr;
  TLabel* lblOutputLevels = nullptr;
  TPanel* pnlOut = nullptr;
  TVXGradientBar* VXGradientBar1 = nullptr;
  TRulerBox* rulLevelsOut = nullptr;
  TEdit* edtOutputLow = nullptr;
  TEdit* edtOutputHigh = nullptr;
  TLabel* lblLScale = nullptr;
  // ---- colour-curve page ----
  TLabel* lblChannel = nullptr;
  TComboBox* cmbChannel = nullptr;
  TVXColorCurve* VXColorCurve1 = nullptr;
  TButton* btnResetCurve = nullptr;
  TButton* btnResetAllCurves = nullptr;

  // ---- rotate page ----
  TLabel* lblRotate = nullptr;
  TTrackBar* TrackBarRotate = nullptr;
  TEdit* edtRotate = nullptr;
  TLabel* lblFlip = nullptr;
  TCheckBox* chkFlipHorz = nullptr;
  TCheckBox* chkFlipVert = nullptr;
  TLabel* lblRotateBackground = nullptr;
  TVXColorButton* btnRotateBackground = nullptr;
  // ---- resize page ----
  TLabel* lblResize = nullptr;
  TLabel* lblCurrentSize = nullptr;
  TLabel* lblNewSize = nullptr;
  TLabel* lblNewScale = nullptr;
  TLabel* lblWidth = nullptr;
  TLabel* lblHeight = nullptr;
  TEdit* edtOldWidth = nullptr;
  TEdit* edtOldHeight = nullptr;
  TEdit* edtNewWidth = nullptr;
  TUpDown* updNewWidth = nullptr;
  TEdit* edtNewHeight = nullptr;
  TUpDown* updNewHeight = nullptr;
  TEdit* edtNewWidthPercent = nullptr;
  TUpDown* updNewWidthPercent = nullptr;
  TEdit* edtNewHeightPercent = nullptr;
  TUpDown* updNewHeightPercent = nullptr;
  TLabel* lblP1 = nullptr;
  TLabel* lblP2 = nullptr;
  TCheckBox* chkMaintainAR = nullptr;

  // ---- crop page ----
  TLabel* lblCropImage = nullptr;
  TLabel* lblCropLeft = nullptr;
  TEdit* edtCropLeft = nullptr;
  TUpDown* updCropLeft = nullptr;
  TLabel* lblCropTop = nullptr;
  TEdit* edtCropTop = nullptr;
  TUpDown* updCropTop = nullptr;
  TLabel* lblCropRight = nullptr;
  TEdit* edtCropRight = nullptr;
  TUpDown* updCropRight = nullptr;
  TLabel* lblCropBottom = nullptr;
  TEdit* edtCropBottom = nullptr;
  TUpDown* updCropBottom = nullptr;
  TLabel* lblCropBackground = nullptr;
  TVXColorButton* btnCropBackground = nullptr;

  // ---- dialog state ----
  bool fHaveActivated = false;
  // The preparation of FormActivate has run to its end: the pages are ready.
  bool fPrepared = false;
  bool fDoChange = false;
  bool fDoFilters = false;
  bool fDoProgress = false;
  bool fResized = false;
  bool fUpdatingSize = false;
  bool fDoSelecting = false;
  std::array<bool, kPreviewsPageCount> ars{};
  std::array<std::string, kPreviewsPageCount> undos;
  std::string CurrentOp;
  TPreviewEffects pe;
  TProgressRec Progress{};
  bool DefaultLockPreview = false;
  TTabSheet* InitialPage = nullptr;
  std::string UndoCaption;
  TIPDialogParams* fIPDialogParams = nullptr;
  bool ShowReset = true;
  bool HardReset = true;
  bool ResetAllTabs = true;
  TStringList* OpList = nullptr;
  // The Fourier image of the FFT page, made on first use.
  std::unique_ptr<TVXFtImage> FTImage;

  // ---- page values ----
  TGraphFilter Filter;
  int32_t BumpLeft = 0, BumpTop = 0, BumpWidth = 150, BumpHeight = 150, BumpSrc = 0;
  TRGB BumpCol{255, 255, 255};
  int32_t LensLeft = 0, LensTop = 0, LensWidth = 150, LensHeight = 150;
  double LensRef = 1.7;
  int32_t FFTProgressPos = 0;
  int32_t WaveAmplitude = 10, WaveWaveLength = 10, WavePhase = 0;
  bool WaveReflect = false;
  int32_t MorphFilter = 0, MorphWinSize = 1;
  int32_t Sharpen = 1, SharpenSize = 4;
  int32_t ShadowRadius = 3, ShadowOffset = 3;
  int32_t Contrast = 0, Brightness = 0;
  int32_t fMedR = 0, fMedG = 0, fMedB = 0;
  int32_t Hue = 0, Sat = 0, Lum = 0;
  int32_t Red = 0, Green = 0, Blue = 0;
  int32_t bHue = 0, bSat = 0, bVal = 0;
  int32_t AutoEnhance1Slope = 20, AutoEnhance1Range = 25, AutoEnhance1Quality = 5, AutoEnhance3Saturation = 0;
  double AutoEnhance3Gamma = 0;
  TRGB DownLimit, UpLimit, EDownLimit, EUpLimit;
  bool AutoEqualize = false;
  double RotationAngle = 0;
  bool FlipHorz = false, FlipVert = false;
  int32_t ResizePercentW = 50, ResizePercentH = 50;
  int32_t CropLeft = 0, CropTop = 0, CropRight = 0, CropBottom = 0;
  uint8_t Levels_InLow = 0, Levels_InMid = 128, Levels_InHigh = 255, Levels_OutLow = 0, Levels_OutHigh = 255;

  const std::string& FiltersInitialDir() const noexcept { return fFiltersInitialDir; }
  void SetFiltersInitialDir(const std::string& Value) { fFiltersInitialDir = Value; }

  // Sets all captions from the word table.
  void UpdateLanguage();

  // ---- frame handlers ----
  void FormCreate();
  void FormDestroy();
  // The one-time preparation of the pages; runs when the form first shows.
  void FormActivate();
  void FormResize();
  void PageControl1Change();
  void OkButtonClick();
  void ResultToSourceButtonClick();
  void ResetButtonClick();
  void PreviewButtonClick();
  void chkLockPreviewClick();
  void tmrUpdatePreviewTimer();
  void Varnexa1ViewChange();
  void Varnexa2MouseUp(TMouseButton Button, int32_t X, int32_t Y);
  // The end of a sizing move: the source is fitted once.
  void EndSizeMove();
  // WM_EXITSIZEMOVE runs EndSizeMove.
  void WndProc(TMessage& Message) override;

  // ---- page handlers ----
  void Edit8Change(TEdit* Edit);
  void ListBox1Click();
  void Button4Click();
  void Button5Click();
  void LoadFilterControls();
  void Edit22Change();
  void HSVBox2Change();
  void Edit27Change();
  void ClearClick();
  void Button7Click();
  void CheckBox1Click();
  void vxpFFTProgress(TObject* Sender, int32_t Percent);
  void Edit32Change();
  void Edit35Change();
  void TrackBar4Change();
  void Edit36Change();
  // Control: the control that changed, nullptr when the page itself asks.
  void SoftShadowControlChange(TObject* Control);
  void TrackBar1Change();
  void Edit1Change();
  void TrackBar2Change();
  void Edit4Change();
  void TrackBar6Change();
  void Edit7Change();
  void TrackBar9Change();
  void Edit19Change();
  void HSVBox3Change();
  void trkGammaChange();
  void chkGammaClick();
  void AutoEnhanceControlChange();
  void updAutoEnhance3GammaClick(TUDBtnType Button);
  void chkEqualClick();
  void rulThresholdRulerPosChange(int32_t Grip);
  void rulEqualizeRulerPosChange(int32_t Grip);
  void chkEqualizeClick();
  void LevelsInChange(TEdit* Edit);
  void LevelsOutChange(TEdit* Edit);
  void rulLevelsInRulerPosChange(int32_t Grip);
  void rulLevelsOutRulerPosChange(int32_t Grip);
  void cmbChannelChange();
  void btnResetCurveClick();
  void btnResetAllCurvesClick();
  void VXColorCurve1Change();
  void lblLScaleClick(TLabel* Label);
  void popScalePopup();
  void popScaleItemClick(TMenuItem* Item);
  void TrackBarRotateChange();
  void edtRotateChange();
  void chkFlipHorzClick();
  void btnRotateBackgroundChange();
  void edtNewWidthChange();
  void edtNewHeightChange();
  void edtNewWidthPercentChange();
  void edtNewHeightPercentChange();
  // Control: the control that changed, the source viewer when the user drew
  // the selection, nullptr when the page itself asks.
  void CropControlChange(TObject* Control);
  void Varnexa1SelectionChange();
  void SyncInputLevels(int32_t Changed);
  void SyncOutputLevels(int32_t Changed);
  void DrawGammaCurve(double Gamma);

  // ---- frame operations ----
  void InitPage(bool ResetAll);
  void RefreshResult();
  void ApplyEffect(TVarnexaView* Target, bool IsPreview);
  void ApplyToSource();
  void UpdatePreview(bool Immediate);
  void UpdateSourceInteraction();
  void StoreParams();
  bool MoreThanOneTabVisible() const;
  // The page number of the active page, -1 when none.
  int32_t ActivePageNumber() const;

protected:
  void DoShow() override;
  void Resize() override;

private:
  void buildFrame();
  void buildColourPages();
  void buildTonePages();
  void buildFilterPages();
  void filterPagesLanguage();
  void loadFilterPage(int32_t Page);
  void applyFilterPage(int32_t Page, TVarnexaView* Target, const TProgressRec& Progress);
  void storeFilterPage(int32_t Page);
  void buildEffectPages();
  void effectPagesLanguage();
  void loadEffectPage(int32_t Page);
  void applyEffectPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress);
  void storeEffectPage(int32_t Page);
  void buildGeometryPages();
  void buildReliefPages();
  void reliefPagesLanguage();
  void loadReliefPage(int32_t Page);
  void applyReliefPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress);
  void storeReliefPage(int32_t Page);
  // The bump-map and lens pages' part of Varnexa2MouseUp; false on other pages.
  bool reliefMouseUp(int32_t X, int32_t Y);
  // The FFT page's transform of the reduced source, for the preview.
  void prepareFFTSource();
  void applyFFT(TVarnexaView* Target, bool IsPreview);
  void geometryPagesLanguage();
  void loadGeometryPage(int32_t Page);
  void applyGeometryPage(int32_t Page, TVarnexaView* Target, bool IsPreview);
  void storeGeometryPage(int32_t Page);
  // The resize page's size edits from one of them (Width: the width edit
  // or its percent edit changed; Percent: the percent edit did).
  void resizeEdited(bool Width, bool Percent);
  void colourPagesLanguage();
  void tonePagesLanguage();
  void loadColourPage(int32_t Page);
  void loadTonePage(int32_t Page);
  void applyColourPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress);
  void applyTonePage(int32_t Page, TVarnexaView* Target, const TProgressRec& Progress);
  void storeColourPage(int32_t Page);
  void storeTonePage(int32_t Page);
  void rulerChanged(TRulerBox* Ruler, TLabel* LowLabel, TLabel* HighLabel, TRGB& Low, TRGB& High, int32_t Grip);

  std::string fFiltersInitialDir;
  // Expires with the form: work that may let the event loop run (and so
  // the form be freed) checks it before it touches the form again.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
  // Runs the preparation of FormActivate from the event loop once the form
  // shows: the events it lets through may free the form, which must not
  // happen inside Show.
  TTimer* fPrepareTimer = nullptr;
};

}  // namespace varnexa
