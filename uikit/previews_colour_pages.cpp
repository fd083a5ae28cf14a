// The colour pages of the previews dialog: contrast and brightness, HSL,
// RGB and HSV offsets, gamma correction and automatic enhancement.

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "processing/colour_adjust.h"
#include "processing/image_average.h"
#include "processing/tone_mapping.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/hsvbox.h"
#include "uikit/previews.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// One row of a trackbar page: caption, value edit and trackbar.
struct PrvRow {
  // These three are references to the form's own pointer members, so filling a row stores the new
  // controls in the form itself. Plain pointer copies would leave the members unset for the
  // handlers.
  TLabel*& label;
  TEdit*& edit;
  TTrackBar*& bar;
  const char* labelName;
  const char* editName;
  const char* barName;
  const char* caption;
  // Range and tick spacing go to the trackbar; the edit gets no limit from them.
  int32_t min, max, frequency;
};

// The float text of the settings' format.
std::string prvFloatText(double Value) { return FloatToStr(Value, FormatSettings); }

// Reads text with the same settings prvFloatText writes with, so a number shown by one is
// understood by the other, whatever the decimal separator. Returns false for text that is no
// number, and the callers then put in a value of their own.
bool prvParseFloat(const std::string& Text, double& Value) {
  return TryStrToFloat(Text, Value, FormatSettings);
}

// A label of the HSL, RGB and HSV pages: "Word:" in English, otherwise
// "Word (H):".
std::string prvAxisLabel(TMsgLanguageWords Word, const char* Axis) {
  if (VXGetGlobalSettings()->MsgLanguage_IsEnglish()) return VXGetMsgWord(Word) + ":";
  return VXGetMsgWord(Word) + " (" + Axis + "):";
}

// The whole image of a viewer as a core's rectangle.
struct PrvRect {
  int32_t x2, y2;
};
// Measures the bitmap at the moment of the call; callers pass 0, 0 for the other corner.
PrvRect prvWhole(TVXBitmap* Image) { return PrvRect{Image->Width(), Image->Height()}; }

}  // namespace

// Creates the controls of the six pages and connects their handlers. The sheets in Pages must
// exist already, and the other colour methods dereference these controls without a check, so this
// has to run before them. Within a page, handlers are mostly attached after the starting values
// are set, which keeps them from running on a half-built page.
void TfPreviews::buildColourPages() {
  auto rows = [this](TTabSheet* Sheet, std::initializer_list<PrvRow> Rows, int32_t BarWidth,
                     const std::function<void()>& EditChange, const std::function<void()>& BarChange) {
    // Rows stand 44 apart, so three rows have their edits at 12, 56 and 100. The label sits 4
    // lower and the bar 4 higher than the edit to line up with it.
    int32_t top = 12;
    for (const PrvRow& row : Rows) {
      row.label = makeControl<TLabel>(Sheet, row.labelName, row.caption);
      // Without automatic sizing the label keeps its width of 118 when colourPagesLanguage gives
      // it a longer or shorter caption.
      row.label->SetAutoSize(false);
      row.label->SetBounds(8, top + 4, 118, 16);
      row.edit = makeControl<TEdit>(Sheet, row.editName, "0");
      row.edit->SetBounds(128, top, 48, 22);
      // The lambda copies the function object. EditChange refers to a temporary of the call to
      // rows, which is gone long before the user types.
      row.edit->OnChange = [EditChange](TObject*) { EditChange(); };
      row.bar = makeControl<TTrackBar>(Sheet, row.barName);
      row.bar->SetBounds(182, top - 4, BarWidth, 34);
      row.bar->SetMin(row.min);
      row.bar->SetMax(row.max);
      row.bar->SetPageSize(10);
      row.bar->SetFrequency(row.frequency);
      // Attached last, after the range is set, so that setting up the bar cannot run the page's
      // handler.
      row.bar->OnChange = [BarChange](TObject*) { BarChange(); };
      top += 44;
    }
  };
  // The rows of a page share one edit handler and one bar handler. These reread the whole page, so
  // they need not know which control was touched.
  rows(Pages[ppgContrast],
       {{Label3, Edit1, TrackBar1, "Label3", "Edit1", "TrackBar1", "&Contrast:", -100, 100, 10},
        {Label22, Edit21, TrackBar12, "Label22", "Edit21", "TrackBar12", "&Brightness:", -100, 100, 10}},
       380, [this] { Edit1Change(); }, [this] { TrackBar1Change(); });
  // The numbers in the control names don't follow the rows: Edit4 belongs to TrackBar2, Edit2 to
  // TrackBar3. The same pairs are repeated in loadColourPage and in the handlers, and must agree
  // everywhere.
  rows(Pages[ppgHSL],
       {{Label4, Edit4, TrackBar2, "Label4", "Edit4", "TrackBar2", "&Hue (H):", -180, 180, 20},
        {Label5, Edit2, TrackBar3, "Label5", "Edit2", "TrackBar3", "&Saturation (S):", -100, 100, 10},
        {Label6, Edit3, TrackBar5, "Label6", "Edit3", "TrackBar5", "&Luminosity (L):", -100, 100, 10}},
       380, [this] { Edit4Change(); }, [this] { TrackBar2Change(); });
  rows(Pages[ppgRGB],
       {{Label7, Edit7, TrackBar6, "Label7", "Edit7", "TrackBar6", "&Red (R):", -255, 255, 15},
        {Label8, Edit6, TrackBar7, "Label8", "Edit6", "TrackBar7", "&Green (G):", -255, 255, 15},
        {Label9, Edit5, TrackBar8, "Label9", "Edit5", "TrackBar8", "&Blue (B):", -255, 255, 15}},
       380, [this] { Edit7Change(); }, [this] { TrackBar6Change(); });
  // The bars are narrower here to leave room for the two colour boxes: they start at 182 and end
  // at 182 + 196 = 378, and the first box begins at 386.
  rows(Pages[ppgHSV],
       {{Label10, Edit19, TrackBar9, "Label10", "Edit19", "TrackBar9", "&Hue (H):", -180, 180, 20},
        {Label11, Edit18, TrackBar10, "Label11", "Edit18", "TrackBar10", "&Saturation (S):", -100, 100, 10},
        {Label12, Edit17, TrackBar11, "Label12", "Edit17", "TrackBar11", "&Value (V):", -100, 100, 10}},
       196, [this] { Edit19Change(); }, [this] { TrackBar9Change(); });
  TTabSheet* hsv = Pages[ppgHSV];
  Label13 = makeControl<TLabel>(hsv, "Label13", "Base color:");
  Label13->SetBounds(386, 6, 90, 16);
  HSVBox3 = makeControl<THSVBox>(hsv, "HSVBox3");
  HSVBox3->SetBounds(386, 24, 90, 110);
  // Both boxes run the same handler, because the offsets are the difference between them and
  // change with either one.
  HSVBox3->OnChange = [this](TObject*) { HSVBox3Change(); };
  Label14 = makeControl<TLabel>(hsv, "Label14", "New color:");
  Label14->SetBounds(484, 6, 90, 16);
  HSVBox1 = makeControl<THSVBox>(hsv, "HSVBox1");
  HSVBox1->SetBounds(484, 24, 90, 110);
  HSVBox1->OnChange = [this](TObject*) { HSVBox3Change(); };

  TTabSheet* gamma = Pages[ppgGamma];
  lblGammaHeading = makeControl<TLabel>(gamma, "lblGammaHeading", "Gamma Correction:");
  lblGammaHeading->SetBounds(8, 10, 200, 16);
  trkGamma = makeControl<TTrackBar>(gamma, "trkGamma");
  trkGamma->SetBounds(8, 32, 240, 34);
  // Positions are tenths of the gamma value, so 1 to 100 means 0.1 to 10.0. The lower end must
  // stay above 0, since DrawGammaCurve divides by the gamma.
  trkGamma->SetMin(1);
  trkGamma->SetMax(100);
  trkGamma->SetPageSize(10);
  trkGamma->SetFrequency(5);
  // Set before OnChange is attached: trkGammaChange writes to edtGamma and draws into
  // VarnexaView2, and neither has been created yet.
  trkGamma->SetPosition(1);
  trkGamma->OnChange = [this](TObject*) { trkGammaChange(); };
  edtGamma = makeControl<TEdit>(gamma, "edtGamma");
  edtGamma->SetBounds(254, 36, 56, 22);
  // The edit only displays the value; trkGammaChange fills it from the trackbar.
  edtGamma->SetEnabled(false);
  edtGamma->SetTabStop(false);
  // The axis labels are not kept in members, as their captions are plain numbers that need no
  // translation.
  auto axis = [gamma](const char* Name, const char* Text, int32_t Left, int32_t Top) {
    TLabel* label = makeControl<TLabel>(gamma, Name, Text);
    label->SetBounds(Left, Top, 24, 14);
  };
  VarnexaView2 = makeControl<TVarnexaView>(gamma, "VarnexaView2");
  VarnexaView2->SetBounds(346, 8, 120, 120);
  VarnexaView2->SetBackground(clWhite);
  axis("Label40", "0", 334, 132);
  axis("Label41", "255", 452, 132);
  axis("Label42", "0", 324, 114);
  axis("Label43", "255", 320, 6);
  GroupBox9 = makeControl<TLabel>(gamma, "GroupBox9", "Channels");
  GroupBox9->SetBounds(8, 76, 200, 16);
  int32_t left = 8;
  // The tuples hold the addresses of the form's members, so that assigning through box sets the
  // member and not a copy of it.
  for (auto [box, name, caption] : {std::tuple{&chkGammaRed, "chkGammaRed", "Red"},
                                    std::tuple{&chkGammaGreen, "chkGammaGreen", "Green"},
                                    std::tuple{&chkGammaBlue, "chkGammaBlue", "Blue"}}) {
    *box = makeControl<TCheckBox>(gamma, name, caption);
    (*box)->SetBounds(left, 98, 90, 20);
    (*box)->OnClick = [this](TObject*) { chkGammaClick(); };
    // Puts the three boxes at 8, 104 and 200.
    left += 96;
  }

  TTabSheet* enhance = Pages[ppgAutoEnhance];
  lblAutoEnhance = makeControl<TLabel>(enhance, "lblAutoEnhance", "Auto-Enhance Method:");
  lblAutoEnhance->SetBounds(8, 8, 300, 16);
  cmbAutoEnhance = makeControl<TComboBox>(enhance, "cmbAutoEnhance");
  cmbAutoEnhance->SetStyle(csDropDownList);
  // The order of the items matters: index 0 is taken as the general method and any other index as
  // tone mapping, here and in the load and change methods.
  cmbAutoEnhance->Items()->Add("General");
  cmbAutoEnhance->Items()->Add("Tone Mapping");
  cmbAutoEnhance->SetItemIndex(0);
  cmbAutoEnhance->SetBounds(8, 28, 220, 24);
  cmbAutoEnhance->OnChange = [this](TObject*) { AutoEnhanceControlChange(); };
  // Both panels get the same place on the sheet, since just one of them is shown at a time.
  auto panel = [enhance](const char* Name) {
    auto* p = makeControl<TPanel>(enhance, Name);
    p->SetBevelOuter(bvNone);
    p->SetBounds(8, 60, 360, 90);
    return p;
  };
  pnlAutoEnhance1 = panel("pnlAutoEnhance1");
  pnlAutoEnhance3 = panel("pnlAutoEnhance3");
  pnlAutoEnhance3->SetVisible(false);
  // Builds a label, an edit and an up-down and hands them back through the reference parameters.
  // Position gives both the starting text and the starting position. Associate ties the up-down to
  // the edit, which suits whole numbers; without it the caller has to step the text itself.
  auto spin = [this](TPanel* Panel, int32_t Top, TLabel*& Label, TEdit*& Edit, TUpDown*& UpDown, const char* Stem,
                     const char* Text, int32_t Min, int32_t Max, int32_t Position, bool Associate) {
    const std::string stem = Stem;
    Label = makeControl<TLabel>(Panel, "lbl" + stem, Text);
    Label->SetAutoSize(false);
    Label->SetBounds(0, Top + 4, 160, 16);
    Edit = makeControl<TEdit>(Panel, "edt" + stem, std::to_string(Position));
    Edit->SetBounds(164, Top, 56, 22);
    Edit->OnChange = [this](TObject*) { AutoEnhanceControlChange(); };
    UpDown = makeControl<TUpDown>(Panel, "upd" + stem);
    UpDown->SetBounds(220, Top, 17, 22);
    UpDown->SetMin(Min);
    UpDown->SetMax(Max);
    UpDown->SetPosition(Position);
    if (Associate) UpDown->SetAssociate(Edit);
  };
  spin(pnlAutoEnhance1, 0, lblAutoEnhance1Slope, edtAutoEnhance1Slope, updAutoEnhance1Slope, "AutoEnhance1Slope",
       "Slope:", 0, 90, 20, true);
  spin(pnlAutoEnhance1, 30, lblAutoEnhance1Range, edtAutoEnhance1Range, updAutoEnhance1Range, "AutoEnhance1Range",
       "Range:", 0, 100, 25, true);
  spin(pnlAutoEnhance1, 60, lblAutoEnhance1Quality, edtAutoEnhance1Quality, updAutoEnhance1Quality,
       "AutoEnhance1Quality", "Quality:", 1, 10, 5, true);
  // Not associated, because the up-down counts in whole units while the gamma is a fraction that
  // moves by 0.01. updAutoEnhance3GammaClick does the stepping instead.
  spin(pnlAutoEnhance3, 0, lblAutoEnhance3Gamma, edtAutoEnhance3Gamma, updAutoEnhance3Gamma, "AutoEnhance3Gamma",
       "Gamma:", 0, 100, 0, false);
  edtAutoEnhance3Gamma->SetText("0");
  updAutoEnhance3Gamma->OnClick = [this](TObject*, TUDBtnType Button) { updAutoEnhance3GammaClick(Button); };
  spin(pnlAutoEnhance3, 30, lblAutoEnhance3Saturation, edtAutoEnhance3Saturation, updAutoEnhance3Saturation,
       "AutoEnhance3Saturation", "Saturation:", -100, 100, 80, true);
}

// Replaces the built-in English captions with words of the current language. The controls must
// have been built before.
void TfPreviews::colourPagesLanguage() {
  Label3->SetCaption(VXGetMsgWord(VXMSG_CONTRAST) + ":");
  Label22->SetCaption(VXGetMsgWord(VXMSG_BRIGHTNESS) + ":");
  Label4->SetCaption(prvAxisLabel(VXMSG_HUE, "H"));
  Label5->SetCaption(prvAxisLabel(VXMSG_SATURATION, "S"));
  Label6->SetCaption(prvAxisLabel(VXMSG_LUMINOSITY, "L"));
  Label7->SetCaption(prvAxisLabel(VXMSG_RED, "R"));
  Label8->SetCaption(prvAxisLabel(VXMSG_GREEN, "G"));
  Label9->SetCaption(prvAxisLabel(VXMSG_BLUE, "B"));
  Label10->SetCaption(prvAxisLabel(VXMSG_HUE, "H"));
  Label11->SetCaption(prvAxisLabel(VXMSG_SATURATION, "S"));
  Label12->SetCaption(prvAxisLabel(VXMSG_VALUE, "V"));
  Label13->SetCaption(VXGetMsgWord(VXMSG_BASECOLOR) + ":");
  Label14->SetCaption(VXGetMsgWord(VXMSG_NEWCOLOR) + ":");
  lblGammaHeading->SetCaption(VXGetMsgWord(VXMSG_GAMMACORRECTION) + ":");
  GroupBox9->SetCaption(" " + VXGetMsgWord(VXMSG_CHANNELS) + " ");
  chkGammaRed->SetCaption(VXGetMsgWord(VXMSG_RED));
  chkGammaGreen->SetCaption(VXGetMsgWord(VXMSG_GREEN));
  chkGammaBlue->SetCaption(VXGetMsgWord(VXMSG_BLUE));
  lblAutoEnhance->SetCaption(VXGetMsgWord(VXMsg_AutoEnhanceMethod) + ":");
  // Emptying the list drops the selection, so the index is kept and set again afterwards. This
  // works because the translated items are added in the same order as in buildColourPages.
  const int32_t method = cmbAutoEnhance->ItemIndex();
  cmbAutoEnhance->Items()->Clear();
  cmbAutoEnhance->Items()->Add(VXGetMsgWord(VXMsg_General));
  cmbAutoEnhance->Items()->Add(VXGetMsgWord(VXMsg_ToneMapping));
  cmbAutoEnhance->SetItemIndex(method);
  lblAutoEnhance1Slope->SetCaption(VXGetMsgWord(VXMsg_Slope) + ":");
  lblAutoEnhance1Range->SetCaption(VXGetMsgWord(VXMsg_Range) + ":");
  lblAutoEnhance1Quality->SetCaption(VXGetMsgWord(VXMSG_QUALITY) + ":");
  lblAutoEnhance3Gamma->SetCaption(VXGetMsgWord(VXMsg_Gamma) + ":");
  lblAutoEnhance3Saturation->SetCaption(VXGetMsgWord(VXMSG_SATURATION) + ":");
}

// ---- loading ------------------------------------------------------------------------------

namespace {

// Shows one value in both controls of a row. The callers set the fields of the page first. They
// should also have fDoChange off: a handler running after the first row would find the old text in
// the next row and take it over the value just loaded.
void prvShow(TEdit* Edit, TTrackBar* Bar, int32_t Value) {
  Edit->SetText(IntToStr(Value));
  Bar->SetPosition(Value);
}

}  // namespace

// Copies the stored parameters of a page into the form's fields and then shows them. Without a
// parameter object, or for a page with no case here, everything is left as it is.
void TfPreviews::loadColourPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgContrast:
      // The averages are taken from the source image once, when the page is loaded, and
      // applyColourPage uses them for the preview and the final run alike. A different source
      // image needs the page to be loaded again.
      VXCalcImageAverageRGB(Varnexa1->GetVXBitmap(), fMedR, fMedG, fMedB);
      Contrast = p->CONTRAST_Contrast;
      Brightness = p->CONTRAST_Brightness;
      prvShow(Edit1, TrackBar1, Contrast);
      prvShow(Edit21, TrackBar12, Brightness);
      break;
    case ppgHSL:
      Hue = p->HSL_H;
      Sat = p->HSL_S;
      Lum = p->HSL_L;
      prvShow(Edit4, TrackBar2, Hue);
      prvShow(Edit2, TrackBar3, Sat);
      prvShow(Edit3, TrackBar5, Lum);
      break;
    case ppgRGB:
      Red = p->RGB_R;
      Green = p->RGB_G;
      Blue = p->RGB_B;
      prvShow(Edit7, TrackBar6, Red);
      prvShow(Edit6, TrackBar7, Green);
      prvShow(Edit5, TrackBar8, Blue);
      break;
    case ppgHSV:
      bHue = p->HSV_H;
      bSat = p->HSV_S;
      bVal = p->HSV_V;
      prvShow(Edit19, TrackBar9, bHue);
      prvShow(Edit18, TrackBar10, bSat);
      prvShow(Edit17, TrackBar11, bVal);
      break;
    case ppgGamma: {
      // The conversion cuts off what is below a tenth: 2.25 gives position 22, which is stored
      // again as 2.2. A value of 0 gives position 0 and is compared as 1, the bar's lower end.
      const int32_t position = int32_t(p->GAMMACORRECTION_Value * 10);
      // The handler runs whether or not the position moves.
      if (trkGamma->Position() == std::clamp(position, trkGamma->Min(), trkGamma->Max()))
        trkGammaChange();
      else
        trkGamma->SetPosition(position);
      chkGammaRed->SetChecked(p->GAMMACORRECTION_Red);
      chkGammaGreen->SetChecked(p->GAMMACORRECTION_Green);
      chkGammaBlue->SetChecked(p->GAMMACORRECTION_Blue);
      break;
    }
    case ppgAutoEnhance:
      AutoEnhance1Slope = p->AutoEnhance1_Slope;
      AutoEnhance1Range = p->AutoEnhance1_Range;
      AutoEnhance1Quality = p->AutoEnhance1_Quality;
      AutoEnhance3Gamma = p->AutoEnhance3_Gamma;
      AutoEnhance3Saturation = p->AutoEnhance3_Saturation;
      // Three zeros mean that neither method has settings yet, so the general one gets its
      // defaults. A slope of 0 with a range of 10 is a real setting and is kept.
      if (AutoEnhance3Gamma == 0 && AutoEnhance1Range == 0 && AutoEnhance1Slope == 0) {
        AutoEnhance1Slope = 20;
        AutoEnhance1Range = 25;
      }
      // Quality is checked separately because both methods leave it in place, and its up-down
      // starts at 1.
      if (AutoEnhance1Quality < 1) AutoEnhance1Quality = 5;
      // A gamma above 0 is the mark of tone mapping; there is no separate field for the method.
      // The edits of the method not in use just show its defaults, while its fields keep what was
      // loaded.
      if (AutoEnhance3Gamma > 0) {
        cmbAutoEnhance->SetItemIndex(1);
        edtAutoEnhance1Slope->SetText("20");
        edtAutoEnhance1Range->SetText("25");
        edtAutoEnhance3Gamma->SetText(prvFloatText(AutoEnhance3Gamma));
        edtAutoEnhance3Saturation->SetText(IntToStr(AutoEnhance3Saturation));
      } else {
        cmbAutoEnhance->SetItemIndex(0);
        edtAutoEnhance1Slope->SetText(IntToStr(AutoEnhance1Slope));
        edtAutoEnhance1Range->SetText(IntToStr(AutoEnhance1Range));
        edtAutoEnhance3Gamma->SetText(prvFloatText(0.35));
        edtAutoEnhance3Saturation->SetText("80");
      }
      edtAutoEnhance1Quality->SetText(IntToStr(AutoEnhance1Quality));
      // Called directly so that the right panel is shown even while fDoChange is off.
      AutoEnhanceControlChange();
      break;
    default:
      break;
  }
}

// ---- the trackbar pages -------------------------------------------------------------------

namespace {

// The trackbar handler of a page: every field takes its trackbar's position
// when one of them moved.
void prvTakeBars(std::initializer_list<std::tuple<TTrackBar*, TEdit*, int32_t*>> Rows, bool& Changed) {
  // The rows are compared before anything is written. A call that finds each bar at its field's
  // value therefore changes no text and leaves Changed alone.
  bool differs = false;
  for (auto [bar, edit, field] : Rows) differs = differs || bar->Position() != *field;
  if (!differs) return;
  for (auto [bar, edit, field] : Rows) {
    *field = bar->Position();
    // The field already holds the new number, so an edit handler started by this line finds no
    // difference in this row.
    edit->SetText(IntToStr(*field));
  }
  Changed = true;
}

// The edit handler of a page: the trackbars take the typed numbers (0 for
// anything else) when one differs from its field.
bool prvTakeEdits(std::initializer_list<std::tuple<TTrackBar*, TEdit*, int32_t*>> Rows) {
  // The typed numbers are collected before the first bar moves. Moving a bar can run the bar
  // handler, which rewrites the texts of all rows, and numbers read after that might no longer be
  // the typed ones.
  std::vector<int32_t> typed;
  bool differs = false;
  for (auto [bar, edit, field] : Rows) {
    // Empty text and a lone minus count as 0. If the field is 0 too, nothing differs and the text
    // stays, so the user can go on from "-" to "-5".
    typed.push_back(StrToIntDef(edit->Text(), 0));
    differs = differs || typed.back() != *field;
  }
  if (!differs) return false;
  size_t i = 0;
  // Only the bars are set here. The fields, the texts and the preview follow when the caller runs
  // the page's bar handler.
  for (auto [bar, edit, field] : Rows) bar->SetPosition(typed[i++]);
  return true;
}

}  // namespace

// Serves both bars of the page. While fDoChange is off, code is setting the controls and the
// handler must not touch the fields. The preview is redone once, and only if a field has changed.
void TfPreviews::TrackBar1Change() {
  if (!fDoChange) return;
  bool changed = false;
  prvTakeBars({{TrackBar1, Edit1, &Contrast}, {TrackBar12, Edit21, &Brightness}}, changed);
  if (changed) UpdatePreview(false);
}

// Passes typed numbers on by way of the bars. If moving a bar has already run TrackBar1Change, the
// call here finds nothing left to take and no second preview starts.
void TfPreviews::Edit1Change() {
  if (!fDoChange) return;
  if (prvTakeEdits({{TrackBar1, Edit1, &Contrast}, {TrackBar12, Edit21, &Brightness}})) TrackBar1Change();
}

// Works as TrackBar1Change does, for the three HSL offsets.
void TfPreviews::TrackBar2Change() {
  if (!fDoChange) return;
  bool changed = false;
  prvTakeBars({{TrackBar2, Edit4, &Hue}, {TrackBar3, Edit2, &Sat}, {TrackBar5, Edit3, &Lum}}, changed);
  if (changed) UpdatePreview(false);
}

// The rows must name the same bars, edits and fields as TrackBar2Change, or a number typed for one
// offset would end up in another.
void TfPreviews::Edit4Change() {
  if (!fDoChange) return;
  if (prvTakeEdits({{TrackBar2, Edit4, &Hue}, {TrackBar3, Edit2, &Sat}, {TrackBar5, Edit3, &Lum}})) TrackBar2Change();
}

// The three colour offsets are taken together, so a move of one bar also rewrites the unchanged
// texts of the other two.
void TfPreviews::TrackBar6Change() {
  if (!fDoChange) return;
  bool changed = false;
  prvTakeBars({{TrackBar6, Edit7, &Red}, {TrackBar7, Edit6, &Green}, {TrackBar8, Edit5, &Blue}}, changed);
  if (changed) UpdatePreview(false);
}

void TfPreviews::Edit7Change() {
  if (!fDoChange) return;
  if (prvTakeEdits({{TrackBar6, Edit7, &Red}, {TrackBar7, Edit6, &Green}, {TrackBar8, Edit5, &Blue}}))
    TrackBar6Change();
}

// Also called by HSVBox3Change, after it has set the three bars from the colour boxes.
void TfPreviews::TrackBar9Change() {
  if (!fDoChange) return;
  bool changed = false;
  prvTakeBars({{TrackBar9, Edit19, &bHue}, {TrackBar10, Edit18, &bSat}, {TrackBar11, Edit17, &bVal}}, changed);
  if (changed) UpdatePreview(false);
}

void TfPreviews::Edit19Change() {
  if (!fDoChange) return;
  if (prvTakeEdits({{TrackBar9, Edit19, &bHue}, {TrackBar10, Edit18, &bSat}, {TrackBar11, Edit17, &bVal}}))
    TrackBar9Change();
}

// Turns two chosen colours into offsets, new minus base: a base saturation of 40 and a new one of
// 70 put the bar at 30. The final call takes over whatever the bars' own events have not; with
// fDoChange off the bars move but the fields stay.
void TfPreviews::HSVBox3Change() {
  TrackBar9->SetPosition(HSVBox1->Hue() - HSVBox3->Hue());
  TrackBar10->SetPosition(HSVBox1->Sat() - HSVBox3->Sat());
  TrackBar11->SetPosition(HSVBox1->Val() - HSVBox3->Val());
  TrackBar9Change();
}

void TfPreviews::Varnexa2MouseUp(TMouseButton Button, int32_t X, int32_t Y) {
  // The bump-map and lens pages move their light or lens to any click.
  if (reliefMouseUp(X, Y)) return;
  if (ActivePageNumber() != ppgHSV || Button != mbLeft) return;
  TVXBitmap* result = Varnexa2->GetVXBitmap();
  // The mouse position is in the viewer's coordinates and has to be converted, as zoom and
  // scrolling shift the image under it.
  const int32_t bx = Varnexa2->XScr2Bmp(X);
  const int32_t by = Varnexa2->YScr2Bmp(Y);
  // Clicks beside the image give coordinates outside the bitmap, and the pixel read below is for
  // 24-bit images, so both cases are turned away first.
  if (result->IsEmpty() || result->PixelFormat() != vx24RGB || bx < 0 || by < 0 || bx >= result->Width() ||
      by >= result->Height())
    return;
  // The clicked pixel of the result becomes the base colour; the new colour in HSVBox1 is left as
  // it is.
  int32_t h = 0, s = 0, v = 0;
  VXRGB2HSV(result->GetPixels_vx24RGB(bx, by), h, s, v);
  HSVBox3->SetHue(h);
  HSVBox3->SetSat(s);
  HSVBox3->SetVal(v);
}

// ---- gamma -------------------------------------------------------------------------------

void TfPreviews::trkGammaChange() {
  // Position 22 stands for 2.2. There is no test of fDoChange here, since loadColourPage relies on
  // this method to fill the edit and draw the curve.
  const double g = trkGamma->Position() / 10.0;
  edtGamma->SetText(prvFloatText(g));
  DrawGammaCurve(g);
  UpdatePreview(false);
}

// The curve is the same for whichever channels are ticked; the boxes matter when applyColourPage
// runs. The test keeps boxes set by loadColourPage from starting previews.
void TfPreviews::chkGammaClick() {
  if (!fDoChange) return;
  DrawGammaCurve(trkGamma->Position() / 10.0);
  UpdatePreview(false);
}

// Plots the output level for each of the 256 input levels, as input to the power 1 / Gamma, in a
// bitmap as large as the view. Gamma must be above 0.
void TfPreviews::DrawGammaCurve(double Gamma) {
  // A view without any extent still gets a bitmap of one pixel, which keeps w - 1 and h - 1 valid
  // as upper limits below.
  const int32_t w = std::max(VarnexaView2->Width(), 1);
  const int32_t h = std::max(VarnexaView2->Height(), 1);
  TVXBitmap* image = VarnexaView2->GetVXBitmap();
  if (!image->Allocate(w, h, VarnexaView2->Background(), 255)) return;
  std::vector<TPoint> points;
  points.reserve(256);
  for (int32_t i = 0; i < 256; ++i) {
    // Level 255 would land on column w, one past the last. In a view 120 wide, 120 is pulled back
    // to 119.
    const int32_t x = std::clamp(int32_t(i / 255.0 * w), 0, w - 1);
    // With a gamma of 2, level 64 gives the root of 64 / 255, about 0.501, and so 128.
    const int32_t v = VXClampByte(int32_t(Round(std::pow(i / 255.0, 1.0 / Gamma) * 255)));
    // Rows count from the top, so the level is turned over: 255 is drawn in row 0, and 128 in a
    // view 120 high in row 59.
    const int32_t y = std::clamp(int32_t((255 - v) / 255.0 * h), 0, h - 1);
    points.push_back(TPoint{x, y});
  }
  // If there is no canvas the view shows just the background.
  if (TCanvas* canvas = image->Canvas()) {
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Polyline(points);
  }
  VarnexaView2->Update();
}

// ---- auto-enhance -------------------------------------------------------------------------

void TfPreviews::AutoEnhanceControlChange() {
  // Runs for the method list and for the edits of both panels. With nothing selected the index is
  // not 0, and tone mapping is assumed.
  const bool general = cmbAutoEnhance->ItemIndex() == 0;
  pnlAutoEnhance3->SetBounds(pnlAutoEnhance1->Left(), pnlAutoEnhance1->Top(), pnlAutoEnhance3->Width(),
                             pnlAutoEnhance3->Height());
  pnlAutoEnhance1->SetVisible(general);
  pnlAutoEnhance3->SetVisible(!general);
  // The panels are switched before this test because loadColourPage needs that part also while
  // changes are held off.
  if (!fDoChange) return;
  if (general) {
    int32_t slope = 0, range = 0, quality = 0;
    if (!TryStrToInt(edtAutoEnhance1Slope->Text(), slope) || !TryStrToInt(edtAutoEnhance1Range->Text(), range) ||
        !TryStrToInt(edtAutoEnhance1Quality->Text(), quality)) {
      // One unreadable number resets all three texts. fDoChange is off meanwhile so that the new
      // texts don't run this method again. The fields keep their last values and no preview
      // starts.
      fDoChange = false;
      edtAutoEnhance1Slope->SetText("20");
      edtAutoEnhance1Range->SetText("25");
      edtAutoEnhance1Quality->SetText("5");
      fDoChange = true;
      return;
    }
    if (slope != AutoEnhance1Slope || range != AutoEnhance1Range || quality != AutoEnhance1Quality) {
      AutoEnhance1Slope = slope;
      AutoEnhance1Range = range;
      AutoEnhance1Quality = quality;
      // Setting the gamma to 0 makes the general method the current one for applyColourPage and
      // loadColourPage. It also makes the fields differ from the tone mapping texts, so that
      // switching back starts a preview.
      AutoEnhance3Gamma = 0;
      AutoEnhance3Saturation = 0;
      UpdatePreview(false);
    }
  } else {
    double gamma = 0;
    int32_t saturation = 0;
    if (!prvParseFloat(edtAutoEnhance3Gamma->Text(), gamma) ||
        !TryStrToInt(edtAutoEnhance3Saturation->Text(), saturation)) {
      // The same reset as for the general method, with the defaults 0.35 and 80.
      fDoChange = false;
      edtAutoEnhance3Gamma->SetText(prvFloatText(0.35));
      edtAutoEnhance3Saturation->SetText("80");
      fDoChange = true;
      return;
    }
    if (gamma != AutoEnhance3Gamma || saturation != AutoEnhance3Saturation) {
      AutoEnhance3Gamma = gamma;
      AutoEnhance3Saturation = saturation;
      // With slope and range at 0, returning to the general method with 20 and 25 in its edits
      // counts as a change and redoes the preview. The quality is left alone.
      AutoEnhance1Slope = 0;
      AutoEnhance1Range = 0;
      UpdatePreview(false);
    }
  }
}

// Moves the gamma text by 0.01 per click, so 0.35 becomes 0.36 or 0.34. Unreadable text counts as
// 0.01.
void TfPreviews::updAutoEnhance3GammaClick(TUDBtnType Button) {
  double g = 0;
  if (!prvParseFloat(edtAutoEnhance3Gamma->Text(), g)) g = 0.01;
  g += Button == btNext ? 0.01 : -0.01;
  // The lower end is 0.01 and not 0, because a gamma of 0 selects the general method.
  g = std::clamp(g, 0.01, 1.0);
  // Four significant digits keep the small binary remainders of repeated adding out of the text.
  edtAutoEnhance3Gamma->SetText(FloatToStrF(g, ffGeneral, 4, 4, FormatSettings));
  AutoEnhanceControlChange();
}

// ---- application and storing --------------------------------------------------------------

void TfPreviews::applyColourPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress) {
  TVXBitmap* image = Target->GetVXBitmap();
  // The size is read once and used for whichever effect runs; the image is changed in place.
  const PrvRect r = prvWhole(image);
  switch (Page) {
    case ppgContrast:
      // Contrast comes before brightness because the averages passed to it were measured on the
      // source without the brightness offset.
      VXContrast(image, double(Contrast), fMedR, fMedG, fMedB, 0, 0, r.x2, r.y2, Progress.fOnProgress,
                 Progress.Sender);
      // One offset for all three channels gives brightness; the RGB page calls the same function
      // with separate offsets.
      VXIntensityRGBAll(image, Brightness, Brightness, Brightness, 0, 0, r.x2, r.y2, Progress.fOnProgress,
                        Progress.Sender);
      CurrentOp = "Contrast " + IntToStr(Contrast) + " Brightness " + IntToStr(Brightness);
      break;
    case ppgHSL:
      VXHSLVar(image, Hue, Sat, Lum, 0, 0, r.x2, r.y2, Progress.fOnProgress, Progress.Sender);
      CurrentOp = "HSL " + IntToStr(Hue) + " " + IntToStr(Sat) + " " + IntToStr(Lum);
      break;
    case ppgRGB:
      VXIntensityRGBAll(image, Red, Green, Blue, 0, 0, r.x2, r.y2, Progress.fOnProgress, Progress.Sender);
      CurrentOp = "RGB " + IntToStr(Red) + " " + IntToStr(Green) + " " + IntToStr(Blue);
      break;
    case ppgHSV:
      VXHSVVar(image, bHue, bSat, bVal, 0, 0, r.x2, r.y2, Progress.fOnProgress, Progress.Sender);
      CurrentOp = "HSV " + IntToStr(bHue) + " " + IntToStr(bSat) + " " + IntToStr(bVal);
      break;
    case ppgGamma: {
      // Gamma and channels are read from the controls, as this page keeps no fields of its own for
      // them.
      const double g = trkGamma->Position() / 10.0;
      // Gives, for example, "GammaCorrection 2.2 RG" with red and green ticked and a point as
      // decimal separator.
      CurrentOp = "GammaCorrection " + prvFloatText(g) + " " + (chkGammaRed->Checked() ? "R" : "") +
                  (chkGammaGreen->Checked() ? "G" : "") + (chkGammaBlue->Checked() ? "B" : "");
      TVXChannels channels;
      if (chkGammaRed->Checked()) channels.Include(vxcRed);
      if (chkGammaGreen->Checked()) channels.Include(vxcGreen);
      if (chkGammaBlue->Checked()) channels.Include(vxcBlue);
      TVarnexaProc* proc = Target->Proc();
      // The processor belongs to the view and may have a progress handler already. It is replaced
      // for this one call and put back afterwards.
      const TVXProgressEvent saved = proc->OnProgress;
      proc->OnProgress = Progress.fOnProgress;
      proc->GammaCorrect(g, channels);
      proc->OnProgress = saved;
      break;
    }
    case ppgAutoEnhance: {
      TVarnexaProc* proc = Target->Proc();
      const TVXProgressEvent saved = proc->OnProgress;
      proc->OnProgress = Progress.fOnProgress;
      if (AutoEnhance3Gamma > 0) {
        CurrentOp = "Tone Mapping Enhancement";
        proc->AutoVarnexahance3(AutoEnhance3Gamma, AutoEnhance3Saturation);
      } else {
        CurrentOp = "Auto-Enhancement";
        // The preview does less work than the final run. Quality 5 gives 64 and 2 for the final
        // run, (5 + 3) squared and 5 / 2, but 32 and 1 for the preview. The inner limits keep the
        // last argument at 1 or more: quality 1 would otherwise give 1 / 2 = 0.
        const int32_t q = std::max(1, AutoEnhance1Quality);
        const int32_t n = std::max(1, q / 2);
        if (IsPreview)
          proc->AutoVarnexahance1((q + 3) * (q + 3) / 2, AutoEnhance1Slope, AutoEnhance1Range, std::max(1, n / 2));
        else
          proc->AutoVarnexahance1((q + 3) * (q + 3), AutoEnhance1Slope, AutoEnhance1Range, n);
      }
      proc->OnProgress = saved;
      break;
    }
    default:
      break;
  }
}

// The counterpart of loadColourPage: writes the current values of one page to the dialog
// parameters, or does nothing if there are none.
void TfPreviews::storeColourPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgContrast:
      p->CONTRAST_Contrast = Contrast;
      p->CONTRAST_Brightness = Brightness;
      break;
    case ppgHSL:
      p->HSL_H = Hue;
      p->HSL_S = Sat;
      p->HSL_L = Lum;
      break;
    case ppgRGB:
      p->RGB_R = Red;
      p->RGB_G = Green;
      p->RGB_B = Blue;
      break;
    case ppgHSV:
      p->HSV_H = bHue;
      p->HSV_S = bSat;
      p->HSV_V = bVal;
      break;
    case ppgGamma:
      // Stored in the unit loadColourPage expects, the gamma itself and not the bar's position.
      p->GAMMACORRECTION_Value = trkGamma->Position() / 10.0;
      p->GAMMACORRECTION_Red = chkGammaRed->Checked();
      p->GAMMACORRECTION_Green = chkGammaGreen->Checked();
      p->GAMMACORRECTION_Blue = chkGammaBlue->Checked();
      break;
    case ppgAutoEnhance:
      // The values of both methods are stored, including those set to 0 for the method not in use.
      // The next load tells the method from them.
      p->AutoEnhance1_Slope = AutoEnhance1Slope;
      p->AutoEnhance1_Range = AutoEnhance1Range;
      p->AutoEnhance1_Quality = AutoEnhance1Quality;
      p->AutoEnhance3_Gamma = AutoEnhance3Gamma;
      p->AutoEnhance3_Saturation = AutoEnhance3Saturation;
      break;
    default:
      break;
  }
}

}  // namespace varnexa
