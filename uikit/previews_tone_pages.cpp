// The tone pages of the previews dialog: threshold and equalization, levels
// and the colour curve, each with a histogram in view, and the histogram
// scale menu they share.

#include <algorithm>
#include <exception>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/string_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/menus.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/std_controls.h"
#include "processing/levels.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/histogrambox.h"
#include "uikit/previews.h"
#include "uikit/vxgradientbar.h"
#include "uikit/vxxColorCurve.h"
#include "viewer/ruler_box.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// Builds the three tone pages, moves their settings between fIPDialogParams, fields and controls,
// and applies them to a view's bitmap. A moved grip or a typed number goes into the fields, the
// partner controls are brought into line, and UpdatePreview is called; applyTonePage later works
// from the fields, while the curve lives in VXColorCurve1 itself. Handlers that also write
// controls use fDoChange to ignore the reports their own writes cause. The histogram scale is a
// global setting shared by two pages.
constexpr TColor kTonGripGray = 0x808080;
constexpr TColor kTonGripWhite = 0xFFFFFF;
constexpr TColor kTonGripSilver = 0xC0C0C0;
constexpr TColor kTonGripDark = 0x4E4E4E;

// The view runs from 0 to 255, so a grip position can be taken directly as an 8-bit channel value.
// Positions are doubles and the handlers convert them.
TRulerBox* tonRuler(TWinControl* Parent, const char* Name, int32_t Grips, bool Scale) {
  auto* ruler = makeControl<TRulerBox>(Parent, Name);
  ruler->SetGripsCount(Grips);
  ruler->SetRuler(Scale);
  ruler->SetViewMin(0);
  ruler->SetViewMax(255);
  ruler->SetFitInView(true);
  ruler->SetBackground(clWhite);
  return ruler;
}

THistogramBox* tonHistogram(TWinControl* Parent, const char* Name) {
  auto* box = makeControl<THistogramBox>(Parent, Name);
  box->SetLabels(THistogramLabels{});
  box->SetHistogramStyle(hsFilledLines);
  return box;
}

TPanel* tonPanel(TWinControl* Parent, const char* Name, int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  auto* panel = makeControl<TPanel>(Parent, Name);
  panel->SetBevelOuter(bvNone);
  panel->SetBounds(Left, Top, Width, Height);
  return panel;
}

}  // namespace

void TfPreviews::buildTonePages() {
  // ---- equalization ----
  TTabSheet* eq = Pages[ppgEqualization];
  // The panel stacks ruler, histogram and ruler without gaps: 16 + 100 + 34 = 150. A changed
  // height has to be carried into the tops below it.
  Panel5 = tonPanel(eq, "Panel5", 8, 6, 320, 150);
  rulEqualize = tonRuler(Panel5, "rulEqualize", 2, false);
  rulEqualize->SetGripsDir(gdDown);
  rulEqualize->SetBounds(0, 0, 320, 16);
  // The reported position is dropped and only the grip number passed on; the handler reads both
  // grips from the ruler, because moving one may carry the other along.
  rulEqualize->SetOnRulerPosChange(
      [this](TObject*, TRulerDir, int32_t Grip, double) { rulEqualizeRulerPosChange(Grip); });
  hstEqualize = tonHistogram(Panel5, "hstEqualize");
  hstEqualize->SetBounds(0, 16, 320, 100);
  rulThreshold = tonRuler(Panel5, "rulThreshold", 2, true);
  rulThreshold->SetFrequency(16);
  rulThreshold->SetLabelFreq(32);
  rulThreshold->SetLabelPrecision(0);
  rulThreshold->SetRulerColor(cl3DLight);
  rulThreshold->SetBounds(0, 116, 320, 34);
  rulThreshold->SetOnRulerPosChange(
      [this](TObject*, TRulerDir, int32_t Grip, double) { rulThresholdRulerPosChange(Grip); });
  auto label = [](TWinControl* Parent, const char* Name, const char* Text, int32_t Left, int32_t Top,
                  int32_t Width) {
    TLabel* made = makeControl<TLabel>(Parent, Name, Text);
    // A fixed box keeps the layout steady when tonePagesLanguage puts in longer or shorter
    // captions.
    made->SetAutoSize(false);
    made->SetBounds(Left, Top, Width, 16);
    return made;
  };
  lblThreshold = label(eq, "lblThreshold", "Threshold", 340, 8, 110);
  lblThresLow = label(eq, "lblThresLow", "0", 456, 8, 32);
  lblThresHi = label(eq, "lblThresHi", "255", 492, 8, 32);
  lblEqualization = label(eq, "lblEqualization", "Equalization", 340, 28, 110);
  lblEqLow = label(eq, "lblEqLow", "0", 456, 28, 32);
  lblEqHi = label(eq, "lblEqHi", "255", 492, 28, 32);
  chkEqualize = makeControl<TCheckBox>(eq, "chkEqualize", "Equalize");
  chkEqualize->SetBounds(340, 50, 200, 20);
  chkEqualize->OnClick = [this](TObject*) { chkEqualizeClick(); };
  grpHisto = label(eq, "grpHisto", " Histogram ", 340, 76, 200);
  // Each row holds the address of the member pointer to fill, so one loop can create the four
  // boxes and still leave them reachable by name.
  struct Box {
    TCheckBox** field;
    const char* name;
    const char* caption;
    int32_t left, top;
  };
  for (const Box& b : {Box{&chkEqualRed, "chkEqualRed", "Red", 340, 96},
                       Box{&chkEqualGreen, "chkEqualGreen", "Green", 440, 96},
                       Box{&chkEqualBlue, "chkEqualBlue", "Blue", 340, 118},
                       Box{&chkEqualGray, "chkEqualGray", "Gray", 440, 118}}) {
    *b.field = makeControl<TCheckBox>(eq, b.name, b.caption);
    (*b.field)->SetBounds(b.left, b.top, 96, 20);
    (*b.field)->OnClick = [this](TObject*) { chkEqualClick(); };
  }
  lblEScale = label(eq, "lblEScale", "Scale", 340, 142, 110);
  // The label serves as a button: a click opens the scale menu below it. The levels page has its
  // own label for the same menu.
  lblEScale->OnClick = [this](TObject*) { lblLScaleClick(lblEScale); };

  // ---- levels ----
  TTabSheet* lv = Pages[ppgLevels];
  lblInputLevels = label(lv, "lblInputLevels", "Input Levels:", 8, 4, 200);
  pnlIn = tonPanel(lv, "pnlIn", 8, 22, 320, 76);
  hstLevels = tonHistogram(pnlIn, "hstLevels");
  hstLevels->SetBounds(0, 0, 320, 56);
  rulLevelsIn = tonRuler(pnlIn, "rulLevelsIn", 3, false);
  rulLevelsIn->SetOffsetY(1);
  rulLevelsIn->SetBounds(0, 56, 320, 20);
  rulLevelsIn->SetOnRulerPosChange(
      [this](TObject*, TRulerDir, int32_t Grip, double) { rulLevelsInRulerPosChange(Grip); });
  // Input picks the handler group when the edit is made. The handler passes on the edit itself,
  // whose Tag tells the Sync methods which value changed.
  auto edit = [this](TWinControl* Parent, const char* Name, int32_t Left, int32_t Top, bool Input) {
    TEdit* made = makeControl<TEdit>(Parent, Name);
    made->SetBounds(Left, Top, 50, 22);
    made->OnChange = [this, made, Input](TObject*) {
      if (Input)
        LevelsInChange(made);
      else
        LevelsOutChange(made);
    };
    return made;
  };
  edtInputLow = edit(lv, "edtInputLow", 340, 60, true);
  edtInputMid = edit(lv, "edtInputMid", 396, 60, true);
  edtInputHigh = edit(lv, "edtInputHigh", 452, 60, true);
  lblOutputLevels = label(lv, "lblOutputLevels", "Output Levels:", 8, 104, 200);
  pnlOut = tonPanel(lv, "pnlOut", 8, 122, 320, 40);
  VXGradientBar1 = makeControl<TVXGradientBar>(pnlOut, "VXGradientBar1");
  VXGradientBar1->SetBeginColor(clWhite);
  VXGradientBar1->SetEndColor(clBlack);
  VXGradientBar1->SetDirection(gdHorizontal);
  VXGradientBar1->SetMouseInteract(TVXMouseInteractGr{});
  VXGradientBar1->SetBounds(0, 0, 320, 20);
  rulLevelsOut = tonRuler(pnlOut, "rulLevelsOut", 2, false);
  rulLevelsOut->SetOffsetY(1);
  rulLevelsOut->SetBounds(0, 20, 320, 20);
  rulLevelsOut->SetOnRulerPosChange(
      [this](TObject*, TRulerDir, int32_t Grip, double) { rulLevelsOutRulerPosChange(Grip); });
  edtOutputLow = edit(lv, "edtOutputLow", 340, 130, false);
  edtOutputHigh = edit(lv, "edtOutputHigh", 396, 130, false);
  lblLScale = label(lv, "lblLScale", "Scale", 340, 22, 110);
  lblLScale->OnClick = [this](TObject*) { lblLScaleClick(lblLScale); };

  // ---- colour curve ----
  TTabSheet* cc = Pages[ppgColorCurve];
  lblChannel = label(cc, "lblChannel", "Channel:", 8, 10, 100);
  cmbChannel = makeControl<TComboBox>(cc, "cmbChannel");
  cmbChannel->SetStyle(csDropDownList);
  // The order matters, not just the texts: cmbChannelChange converts the item index straight into
  // a curve channel, and tonePagesLanguage refills the list in the same order.
  for (const char* item : {"RGB", "Red", "Green", "Blue"}) cmbChannel->Items()->Add(item);
  cmbChannel->SetBounds(110, 6, 130, 24);
  cmbChannel->OnChange = [this](TObject*) { cmbChannelChange(); };
  btnResetCurve = makeControl<TButton>(cc, "btnResetCurve", "Reset Channel");
  btnResetCurve->SetBounds(8, 44, 150, 25);
  btnResetCurve->OnClick = [this](TObject*) { btnResetCurveClick(); };
  btnResetAllCurves = makeControl<TButton>(cc, "btnResetAllCurves", "Reset All");
  btnResetAllCurves->SetBounds(8, 76, 150, 25);
  btnResetAllCurves->OnClick = [this](TObject*) { btnResetAllCurvesClick(); };
  VXColorCurve1 = makeControl<TVXColorCurve>(cc, "VXColorCurve1");
  VXColorCurve1->SetBounds(260, 4, 150, 150);
  VXColorCurve1->OnChange = [this](TObject*) { VXColorCurve1Change(); };
}

void TfPreviews::tonePagesLanguage() {
  lblThreshold->SetCaption(VXGetMsgWord(VXMSG_THRESHOLD));
  lblEqualization->SetCaption(VXGetMsgWord(VXMSG_EQUALIZATION));
  chkEqualize->SetCaption(VXGetMsgWord(VXMSG_EQUALIZE));
  grpHisto->SetCaption(" " + VXGetMsgWord(VXMSG_HISTOGRAM) + " ");
  chkEqualRed->SetCaption(VXGetMsgWord(VXMSG_RED));
  chkEqualGreen->SetCaption(VXGetMsgWord(VXMSG_GREEN));
  chkEqualBlue->SetCaption(VXGetMsgWord(VXMSG_BLUE));
  chkEqualGray->SetCaption(VXGetMsgWord(VXMSG_GRAY));
  lblEScale->SetCaption(VXGetMsgWord(VXMSG_SCALE));
  lblInputLevels->SetCaption(VXGetMsgWord(VXMSG_INPUTLEVELS) + ":");
  lblOutputLevels->SetCaption(VXGetMsgWord(VXMSG_OUTPUTLEVELS) + ":");
  lblLScale->SetCaption(VXGetMsgWord(VXMSG_SCALE));
  lblChannel->SetCaption(VXGetMsgWord(VXMSG_CHANNELS));
  // Clearing the list loses the chosen item, so its index is kept and set again after the refill.
  const int32_t channel = cmbChannel->ItemIndex();
  cmbChannel->Items()->Clear();
  for (TMsgLanguageWords word : {VXMsg_All, VXMSG_RED, VXMSG_GREEN, VXMSG_BLUE})
    cmbChannel->Items()->Add(VXGetMsgWord(word));
  cmbChannel->SetItemIndex(channel);
  btnResetCurve->SetCaption(VXGetMsgWord(VXMSG_RESET));
  btnResetAllCurves->SetCaption(VXGetMsgWord(VXMsg_ResetAll));
}

void TfPreviews::loadTonePage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgEqualization:
      DownLimit = p->EQUALIZATION_ThresholdDown;
      UpLimit = p->EQUALIZATION_ThresholdUp;
      EDownLimit = p->EQUALIZATION_EqDown;
      EUpLimit = p->EQUALIZATION_EqUp;
      AutoEqualize = p->EQUALIZATION_EqualizeButton;
      chkEqualGray->SetChecked(p->EQUALIZATION_Gray);
      chkEqualBlue->SetChecked(p->EQUALIZATION_Blue);
      chkEqualGreen->SetChecked(p->EQUALIZATION_Green);
      chkEqualRed->SetChecked(p->EQUALIZATION_Red);
      hstEqualize->SetScale(VXGetGlobalSettings()->DefaultPreviewHistogramScale);
      // One pair of grips stands for three channels and shows the red limits. Needs fDoChange to
      // be false: otherwise rulerChanged would copy the red limits into the other ticked channels
      // and lose their own stored values.
      rulThreshold->SetGripsPos(0, DownLimit.r);
      rulThreshold->SetGripsPos(1, UpLimit.r);
      for (int32_t grip : {0, 1}) {
        rulThreshold->SetGripsColor(grip, kTonGripGray);
        rulThreshold->SetGripsKind(grip, gkArrow2);
        rulEqualize->SetGripsColor(grip, kTonGripGray);
      }
      rulEqualize->SetGripsPos(0, EDownLimit.r);
      rulEqualize->SetGripsPos(1, EUpLimit.r);
      chkEqualize->SetChecked(AutoEqualize);
      break;
    case ppgLevels:
      Levels_InLow = p->Levels_Shadow;
      Levels_InMid = p->Levels_MidTone;
      Levels_InHigh = p->Levels_Highlight;
      Levels_OutLow = p->Levels_OutShadow;
      Levels_OutHigh = p->Levels_OutHighlight;
      hstLevels->SetScale(VXGetGlobalSettings()->DefaultPreviewHistogramScale);
      // Passing 1 says that the middle value changed, which keeps the stored mid tone. With 0 or 2
      // it would be replaced by the midpoint between low and high.
      SyncInputLevels(1);
      SyncOutputLevels(1);
      // The tags match the grip numbers, so SyncInputLevels and SyncOutputLevels take either one.
      // The two low edits are not tagged here and rely on the default of 0.
      edtInputMid->SetTag(1);
      edtInputHigh->SetTag(2);
      edtOutputHigh->SetTag(1);
      break;
    case ppgColorCurve:
      VXColorCurve1->ErrorAction = vxeaBeep;
      // Resetting first gives a defined start: an empty stored text means unchanged curves, and
      // the text is read on top of the reset state.
      VXColorCurve1->ResetAllCurves();
      if (!p->ColorCurve_CurvePoints.empty()) {
        try {
          VXColorCurve1->ReadCurveFromStr(p->ColorCurve_CurvePoints);
        } catch (const std::exception&) {
          // A stored text that cannot be read leaves the curves reset.
        }
      }
      cmbChannel->SetItemIndex(p->ColorCurve_Channel);
      // Called directly, so the curve control takes over the stored channel without depending on
      // the combo box to report a change made from code.
      cmbChannelChange();
      break;
    default:
      break;
  }
}

// ---- equalization -----------------------------------------------------------------------

void TfPreviews::chkEqualClick() {
  // The set starts empty and gains one kind for each ticked box. The boxes also decide which
  // channels rulerChanged writes, but ticking one changes no limit and starts no preview.
  THistogramKind kind;
  if (chkEqualRed->Checked()) kind.Include(hkRed);
  if (chkEqualGreen->Checked()) kind.Include(hkGreen);
  if (chkEqualBlue->Checked()) kind.Include(hkBlue);
  if (chkEqualGray->Checked()) kind.Include(hkGray);
  hstEqualize->SetHistogramKind(kind);
  // The threshold ruler is lined up with the plotted area of the histogram, whose start can shift
  // with the kinds shown. With a start of 30 and a width of 320 the ruler begins at 30 and is 290
  // wide.
  const int32_t left = hstEqualize->Left() + hstEqualize->HistogramAbsXPos();
  rulThreshold->SetBounds(left, rulThreshold->Top(), hstEqualize->Width() - left, rulThreshold->Height());
}

// Shared by the threshold and the equalization ruler; the two limits are references to the
// caller's fields. Grip is the one that moved: 0 for low, 1 for high.
void TfPreviews::rulerChanged(TRulerBox* Ruler, TLabel* LowLabel, TLabel* HighLabel, TRGB& Low, TRGB& High,
                              int32_t Grip) {
  if (!fDoChange) return;
  // The moved grip wins and takes the other along: low dragged to 150 with high at 100 sets high
  // to 150 as well, so the low limit never ends up above the high one.
  if (Ruler->GripsPos(0) > Ruler->GripsPos(1)) {
    // The grip carried along reports its move too; that report is ours.
    fDoChange = false;
    if (Grip == 0)
      Ruler->SetGripsPos(1, Ruler->GripsPos(0));
    else
      Ruler->SetGripsPos(0, Ruler->GripsPos(1));
    // A plain true is correct here, since the method returns at its top when the flag is false.
    fDoChange = true;
  }
  if (Grip == 0) LowLabel->SetCaption(IntToStr(int32_t(Ruler->GripsPos(0))));
  if (Grip == 1) HighLabel->SetCaption(IntToStr(int32_t(Ruler->GripsPos(1))));
  // Positions are cut, not rounded: 99.7 gives 99.
  const auto low = uint8_t(int32_t(Ruler->GripsPos(0)));
  const auto high = uint8_t(int32_t(Ruler->GripsPos(1)));
  const bool gray = chkEqualGray->Checked();
  // Gray counts as all three channels. With red alone ticked only the r parts change and green and
  // blue keep their limits; with no box ticked no limit changes.
  if (chkEqualRed->Checked() || gray) {
    Low.r = low;
    High.r = high;
  }
  if (chkEqualGreen->Checked() || gray) {
    Low.g = low;
    High.g = high;
  }
  if (chkEqualBlue->Checked() || gray) {
    Low.b = low;
    High.b = high;
  }
  UpdatePreview(false);
}

void TfPreviews::rulThresholdRulerPosChange(int32_t Grip) {
  rulerChanged(rulThreshold, lblThresLow, lblThresHi, DownLimit, UpLimit, Grip);
}

void TfPreviews::rulEqualizeRulerPosChange(int32_t Grip) {
  rulerChanged(rulEqualize, lblEqLow, lblEqHi, EDownLimit, EUpLimit, Grip);
}

void TfPreviews::chkEqualizeClick() {
  // applyTonePage reads this flag to add the automatic equalization after the threshold and the
  // two-limit step.
  AutoEqualize = chkEqualize->Checked();
  UpdatePreview(false);
}

// ---- levels -------------------------------------------------------------------------------

void TfPreviews::LevelsInChange(TEdit* Edit) {
  if (!fDoChange) return;
  // Numbers outside 0..255 keep their low 8 bits.
  Levels_InLow = uint8_t(StrToIntDef(edtInputLow->Text(), 0));
  // Text that is not a number falls back to 0, 128 or 255 for low, middle and high. A typed 300
  // becomes 300 - 256 = 44.
  Levels_InMid = uint8_t(StrToIntDef(edtInputMid->Text(), 128));
  Levels_InHigh = uint8_t(StrToIntDef(edtInputHigh->Text(), 255));
  // This rewrites all three texts, the one being typed in included: an emptied low edit shows 0
  // again at once.
  SyncInputLevels(int32_t(Edit->Tag()));
  UpdatePreview(false);
}

void TfPreviews::LevelsOutChange(TEdit* Edit) {
  if (!fDoChange) return;
  Levels_OutLow = uint8_t(StrToIntDef(edtOutputLow->Text(), 0));
  Levels_OutHigh = uint8_t(StrToIntDef(edtOutputHigh->Text(), 255));
  // The tag is 0 for the low edit and 1 for the high one, so the value just typed is the one that
  // stays.
  SyncOutputLevels(int32_t(Edit->Tag()));
  UpdatePreview(false);
}

void TfPreviews::rulLevelsInRulerPosChange(int32_t Grip) {
  if (!fDoChange) return;
  Levels_InLow = uint8_t(int32_t(rulLevelsIn->GripsPos(0)));
  // The middle grip is rounded while the outer two are cut: 127.6 gives 128 here but would give
  // 127 for low or high.
  Levels_InMid = uint8_t(Round(rulLevelsIn->GripsPos(1)));
  Levels_InHigh = uint8_t(int32_t(rulLevelsIn->GripsPos(2)));
  SyncInputLevels(Grip);
  UpdatePreview(false);
}

void TfPreviews::rulLevelsOutRulerPosChange(int32_t Grip) {
  if (!fDoChange) return;
  Levels_OutLow = uint8_t(int32_t(rulLevelsOut->GripsPos(0)));
  Levels_OutHigh = uint8_t(int32_t(rulLevelsOut->GripsPos(1)));
  SyncOutputLevels(Grip);
  UpdatePreview(false);
}

// Brings the three input values, the ruler and the edits into line after one value changed: 0 is
// low, 1 middle, 2 high. Callers set the fields first and ask for the preview afterwards.
void TfPreviews::SyncInputLevels(int32_t Changed) {
  // The writes to grips and texts below would otherwise come back through
  // rulLevelsInRulerPosChange and LevelsInChange, which would read half-updated controls.
  fDoChange = false;
  if (Levels_InMid < Levels_InLow) {
    // A moved middle value pushes its neighbours: 80, 50, 255 with Changed 1 becomes 50, 50, 255,
    // and in the test below 0, 200, 150 becomes 0, 200, 200.
    if (Changed == 0)
      Levels_InMid = Levels_InLow;
    else
      Levels_InLow = Levels_InMid;
  }
  if (Levels_InHigh < Levels_InMid) {
    if (Changed == 1)
      Levels_InHigh = Levels_InMid;
    else
      Levels_InMid = Levels_InHigh;
  }
  // Moving an end puts the middle value halfway between the ends again, so one set by hand is kept
  // only while the ends stay put. Low 40 and high 200 give 40 + 160 / 2 = 120; 0 and 255 give 127.
  if (Changed != 1) Levels_InMid = uint8_t(Levels_InLow + (Levels_InHigh - Levels_InLow) / 2);
  rulLevelsIn->SetViewMin(0);
  rulLevelsIn->SetViewMax(255);
  rulLevelsIn->SetFitInView(true);
  rulLevelsIn->SetGripsPos(0, Levels_InLow);
  rulLevelsIn->SetGripsColor(0, kTonGripWhite);
  rulLevelsIn->SetGripsPos(1, Levels_InMid);
  rulLevelsIn->SetGripsColor(1, kTonGripSilver);
  rulLevelsIn->SetGripsPos(2, Levels_InHigh);
  rulLevelsIn->SetGripsColor(2, kTonGripDark);
  edtInputLow->SetText(IntToStr(Levels_InLow));
  edtInputMid->SetText(IntToStr(Levels_InMid));
  edtInputHigh->SetText(IntToStr(Levels_InHigh));
  // Set to true whatever it was on entry, so a caller that needs the handlers blocked for longer
  // has to clear it again.
  fDoChange = true;
}

void TfPreviews::SyncOutputLevels(int32_t Changed) {
  fDoChange = false;
  // The changed value stays and the other follows: with low moved to 180 and high at 120, Changed
  // 0 raises high to 180, while Changed 1 lowers low to 120. Low is never above high afterwards.
  if (Levels_OutHigh < Levels_OutLow) {
    if (Changed == 0)
      Levels_OutHigh = Levels_OutLow;
    else
      Levels_OutLow = Levels_OutHigh;
  }
  rulLevelsOut->SetViewMin(0);
  rulLevelsOut->SetViewMax(255);
  rulLevelsOut->SetFitInView(true);
  rulLevelsOut->SetGripsPos(0, Levels_OutLow);
  rulLevelsOut->SetGripsColor(0, kTonGripWhite);
  rulLevelsOut->SetGripsPos(1, Levels_OutHigh);
  rulLevelsOut->SetGripsColor(1, kTonGripDark);
  edtOutputLow->SetText(IntToStr(Levels_OutLow));
  edtOutputHigh->SetText(IntToStr(Levels_OutHigh));
  // As in SyncInputLevels, the flag is true on return regardless of its earlier value.
  fDoChange = true;
}

// ---- colour curve -------------------------------------------------------------------------

void TfPreviews::cmbChannelChange() {
  // An index of -1, when no item is chosen, becomes channel 0, so the cast stays within the four
  // list entries.
  VXColorCurve1->SetChannel(TVXCurveChannel(std::clamp(cmbChannel->ItemIndex(), 0, 3)));
}

// Neither reset button asks for a preview itself; one follows when the curve control reports the
// change to VXColorCurve1Change.
void TfPreviews::btnResetCurveClick() { VXColorCurve1->ResetChannelCurve(VXColorCurve1->Channel()); }

void TfPreviews::btnResetAllCurvesClick() { VXColorCurve1->ResetAllCurves(); }

void TfPreviews::VXColorCurve1Change() {
  // The curve is kept by the control, so there is no field to update. The test keeps changes made
  // during loading from starting a preview.
  if (fDoChange) UpdatePreview(false);
}

// ---- scale menu ---------------------------------------------------------------------------

void TfPreviews::lblLScaleClick(TLabel* Label) {
  // The point is the label's lower left corner in screen coordinates, so the menu opens directly
  // beneath the label.
  const TPoint at = Label->ClientToScreen(TPoint{0, Label->Height()});
  popScale->Popup(at.X, at.Y);
}

void TfPreviews::popScalePopup() {
  const THistogramScale current = VXGetGlobalSettings()->DefaultPreviewHistogramScale;
  // Captions, items and scale values share one order. The position becomes the item's Tag, which
  // popScaleItemClick casts back to THistogramScale, so reordering one list alone would select the
  // wrong scale.
  const TMsgLanguageWords words[3] = {VXMsg_Linear, VXMsg_LinearClipped, VXMsg_Logarithmic};
  TMenuItem* items[3] = {piLinear, piClipped, piLogarithmic};
  for (int32_t i = 0; i < 3; ++i) {
    items[i]->SetCaption(VXGetMsgWord(words[i]));
    items[i]->SetTag(i);
    // The tick is worked out at each opening from the global setting, so it is also right after a
    // change made from the other page.
    items[i]->SetChecked(int32_t(current) == i);
  }
}

void TfPreviews::popScaleItemClick(TMenuItem* Item) {
  const auto scale = THistogramScale(Item->Tag());
  // Kept in the global settings, from which loadTonePage sets the scale of both histograms.
  // Setting both boxes now keeps the two pages alike without a reload; the image is not affected,
  // so no preview is needed.
  VXGetGlobalSettings()->DefaultPreviewHistogramScale = scale;
  hstEqualize->SetScale(scale);
  hstLevels->SetScale(scale);
}

// ---- application and storing --------------------------------------------------------------

void TfPreviews::applyTonePage(int32_t Page, TVarnexaView* Target, const TProgressRec& Progress) {
  TVXBitmap* image = Target->GetVXBitmap();
  const int32_t w = image->Width();
  const int32_t h = image->Height();
  switch (Page) {
    case ppgEqualization:
      // The steps build on one another in the same bitmap: the threshold comes first, the
      // equalization works on its result, and the automatic one, if ticked, on both. Changing the
      // order changes the image.
      VXThreshold(image, DownLimit, UpLimit, TRGB{0, 0, 0}, TRGB{255, 255, 255}, 0, 0, w, h, Progress.fOnProgress,
                  Progress.Sender);
      VXHistEqualize(image, EDownLimit, EUpLimit, 0, 0, w, h, Progress.fOnProgress, Progress.Sender);
      CurrentOp = "Threshold " + VXIntsToListText(DownLimit) + " " + VXIntsToListText(UpLimit) + " HistEqualize " +
                  VXIntsToListText(EDownLimit) + " " + VXIntsToListText(EUpLimit);
      if (AutoEqualize) {
        VXHistAutoEqualize(image, 0, 0, w, h, Progress.fOnProgress, Progress.Sender);
        // Appended, so the text built above stays and the extra step shows at its end.
        CurrentOp += " (Equalize)";
      }
      break;
    case ppgLevels:
      VXAdjustLevels(image, Levels_InLow, Levels_InMid, Levels_InHigh, Levels_OutLow, Levels_OutHigh, 0, 0, w, h,
                     Progress.fOnProgress, Progress.Sender);
      // With the values 0, 128, 255 and 0, 255 the text reads: AdjustLevels, In 0 128 255, Out 0
      // 255.
      CurrentOp = "AdjustLevels, In " + IntToStr(Levels_InLow) + " " + IntToStr(Levels_InMid) + " " +
                  IntToStr(Levels_InHigh) + ", Out " + IntToStr(Levels_OutLow) + " " + IntToStr(Levels_OutHigh);
      break;
    case ppgColorCurve:
      VXColorCurve1->ApplyCurve(image);
      // Applied to Varnexa1 the description stays short; for another view it also carries the
      // curve written out as text.
      CurrentOp = Target == Varnexa1 ? std::string("Color curve adjustment")
                                     : "Color curve adjustment: " + VXColorCurve1->WriteCurveToStr();
      break;
    default:
      break;
  }
}

void TfPreviews::storeTonePage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  // Without parameters there is nowhere to store to, and the fields keep their values.
  if (p == nullptr) return;
  switch (Page) {
    case ppgEqualization:
      p->EQUALIZATION_ThresholdDown = DownLimit;
      p->EQUALIZATION_ThresholdUp = UpLimit;
      p->EQUALIZATION_EqDown = EDownLimit;
      p->EQUALIZATION_EqUp = EUpLimit;
      p->EQUALIZATION_EqualizeButton = AutoEqualize;
      // The channel choice has no fields of its own, so it is read from the boxes; the limits
      // above come from the fields, which can differ per channel where the grips cannot show it.
      p->EQUALIZATION_Gray = chkEqualGray->Checked();
      p->EQUALIZATION_Blue = chkEqualBlue->Checked();
      p->EQUALIZATION_Green = chkEqualGreen->Checked();
      p->EQUALIZATION_Red = chkEqualRed->Checked();
      break;
    case ppgLevels:
      p->Levels_Shadow = Levels_InLow;
      p->Levels_MidTone = Levels_InMid;
      p->Levels_Highlight = Levels_InHigh;
      p->Levels_OutShadow = Levels_OutLow;
      p->Levels_OutHighlight = Levels_OutHigh;
      break;
    case ppgColorCurve:
      // Curves that were not specified are stored as an empty text, which loadTonePage answers by
      // leaving the curves reset.
      p->ColorCurve_CurvePoints = VXColorCurve1->CurveSpecified() ? VXColorCurve1->WriteCurveToStr() : std::string();
      // Taken from the curve control and not from the combo box, so the value stored is the
      // channel after the clamping in cmbChannelChange.
      p->ColorCurve_Channel = VXColorCurve1->Channel();
      break;
    default:
      break;
  }
}

}  // namespace varnexa
