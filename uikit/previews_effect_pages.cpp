// The wave, morphological-filter, sharpening and soft-shadow pages of the
// previews dialog.

#include <algorithm>
#include <functional>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/number_text.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "processing/blur_sharpen.h"
#include "processing/distortions.h"
#include "processing/morphology.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/previews.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// Builds four effect pages and carries their settings from the dialog parameters to the image and
// back. The controls must be built before any other method here runs. Loading a page copies the
// parameters into fields of the form and shows them; the change handlers compare the controls with
// those fields, take over what differs and ask for a new preview. Applying runs the effect on the
// given view and records it in CurrentOp, and storing writes the settings back. While fDoChange is
// off, the handlers leave the fields alone, so that code can set the controls.
TLabel* effLabel(TWinControl* Parent, const char* Name, const char* Text, int32_t Left, int32_t Top) {
  TLabel* label = makeControl<TLabel>(Parent, Name, Text);
  label->SetAutoSize(false);
  label->SetBounds(Left, Top, 130, 16);
  return label;
}

// An edit with an up-down at the edit's right, running Change on edits.
TEdit* effSpin(TWinControl* Parent, const char* Name, const char* Text, int32_t Left, int32_t Top, int32_t Min,
               int32_t Max, TUpDown*& UpDown, const std::function<void()>& Change) {
  // The up-down is returned through UpDown and the edit as the result. Min and Max bound the
  // up-down only; a typed number can lie outside them, and a handler that cares has to check.
  TEdit* edit = makeControl<TEdit>(Parent, Name, Text);
  edit->SetBounds(Left, Top, 60, 22);
  // An empty Change leaves the edit without a handler, for callers that attach one of their own.
  if (Change) edit->OnChange = [Change](TObject*) { Change(); };
  UpDown = makeControl<TUpDown>(Parent, std::string("upd") + Name);
  UpDown->SetMin(Min);
  UpDown->SetMax(Max);
  UpDown->SetBounds(Left + 60, Top, 17, 22);
  // Associated last, when the range and the place of the up-down are settled.
  UpDown->SetAssociate(edit);
  return edit;
}

}  // namespace

// Needs the sheets in Pages. The list of morphological filters stays empty here and gets its items
// from effectPagesLanguage.
void TfPreviews::buildEffectPages() {
  TTabSheet* wave = Pages[ppgWave];
  // One handler serves the three edits and the check box, as Edit32Change rereads the whole page.
  auto waveChange = [this] { Edit32Change(); };
  lblWave = effLabel(wave, "lblWave", "Wave:", 8, 8);
  lblAmplitude = effLabel(wave, "lblAmplitude", "Amplitude:", 8, 38);
  Edit32 = effSpin(wave, "Edit32", "0", 144, 34, 0, 32767, updWaveAmplitude, waveChange);
  lblWaveLength = effLabel(wave, "lblWaveLength", "Wave length:", 8, 68);
  Edit33 = effSpin(wave, "Edit33", "0", 144, 64, 0, 32767, updWaveLength, waveChange);
  lblPhase = effLabel(wave, "lblPhase", "Phase:", 8, 98);
  Edit34 = effSpin(wave, "Edit34", "0", 144, 94, 0, 359, updWavePhase, waveChange);
  chkReflective = makeControl<TCheckBox>(wave, "chkReflective", "Reflective");
  chkReflective->SetBounds(8, 126, 250, 20);
  chkReflective->OnClick = [this](TObject*) { Edit32Change(); };

  TTabSheet* morph = Pages[ppgMorph];
  Label37 = effLabel(morph, "Label37", "Filter:", 8, 8);
  ListBox2 = makeControl<TListBox>(morph, "ListBox2");
  ListBox2->SetBounds(8, 28, 180, 80);
  ListBox2->OnClick = [this](TObject*) { Edit35Change(); };
  Label38 = effLabel(morph, "Label38", "Window size:", 210, 8);
  Edit35 = effSpin(morph, "Edit35", "1", 210, 28, 1, 64, updMorphWinSize, [this] { Edit35Change(); });

  TTabSheet* sharpen = Pages[ppgSharpen];
  Label44 = effLabel(sharpen, "Label44", "Amplitude:", 8, 14);
  Edit36 = makeControl<TEdit>(sharpen, "Edit36", "1");
  Edit36->SetBounds(144, 10, 60, 22);
  Edit36->OnChange = [this](TObject*) { Edit36Change(); };
  TrackBar4 = makeControl<TTrackBar>(sharpen, "TrackBar4");
  TrackBar4->SetMin(1);
  TrackBar4->SetMax(50);
  TrackBar4->SetPageSize(5);
  TrackBar4->SetFrequency(2);
  // Set before the handler is attached, because TrackBar4Change reads Edit37, which is created
  // further down.
  TrackBar4->SetPosition(1);
  TrackBar4->SetBounds(214, 6, 340, 34);
  TrackBar4->OnChange = [this](TObject*) { TrackBar4Change(); };
  Label45 = effLabel(sharpen, "Label45", "Window size:", 8, 58);
  // The window size shares the trackbar's handler, which takes both values of the page.
  Edit37 = effSpin(sharpen, "Edit37", "1", 144, 54, 1, 64, updSharpenSize, [this] { TrackBar4Change(); });

  TTabSheet* shadow = Pages[ppgSoftShadow];
  lblAddSoftShadow = effLabel(shadow, "lblAddSoftShadow", "Add Soft Shadow:", 8, 8);
  lblAddSoftShadow->SetWidth(300);
  lblShadowRadius = effLabel(shadow, "lblShadowRadius", "Radius:", 8, 38);
  // No simple handler is passed: SoftShadowControlChange needs the sender to tell the position
  // list from the other controls, so it is attached separately.
  edtShadowRadius = effSpin(shadow, "edtShadowRadius", "3", 144, 34, 1, 100, updShadowRadius, nullptr);
  edtShadowRadius->OnChange = [this](TObject* Sender) { SoftShadowControlChange(Sender); };
  lblShadowOffset = effLabel(shadow, "lblShadowOffset", "Offset:", 8, 68);
  edtShadowOffset = effSpin(shadow, "edtShadowOffset", "3", 144, 64, -30, 30, updShadowOffset, nullptr);
  edtShadowOffset->OnChange = [this](TObject* Sender) { SoftShadowControlChange(Sender); };
  updShadowRadius->SetPosition(3);
  updShadowOffset->SetPosition(3);
  lblShadowColor = effLabel(shadow, "lblShadowColor", "Color:", 260, 38);
  btnShadowColor = makeControl<TVXColorButton>(shadow, "btnShadowColor");
  btnShadowColor->SetBounds(380, 34, 60, 24);
  btnShadowColor->SetSelectedColor(clBlack);
  btnShadowColor->OnChange = [this](TObject* Sender) { SoftShadowControlChange(Sender); };
  lblShadowPosition = effLabel(shadow, "lblShadowPosition", "Position:", 260, 68);
  cmbShadowPosition = makeControl<TComboBox>(shadow, "cmbShadowPosition");
  cmbShadowPosition->SetStyle(csDropDownList);
  for (const char* item : {"Top Left", "Top Right", "Bottom Left", "Bottom Right", "All (Glow)"})
    cmbShadowPosition->Items()->Add(item);
  cmbShadowPosition->SetBounds(380, 64, 170, 24);
  cmbShadowPosition->OnChange = [this](TObject* Sender) { SoftShadowControlChange(Sender); };
}

// Puts in the words of the current language and fills both lists anew. The controls must exist.
void TfPreviews::effectPagesLanguage() {
  lblWave->SetCaption(VXGetMsgWord(VXMSG_WAVE) + ":");
  lblAmplitude->SetCaption(VXGetMsgWord(VXMSG_AMPLITUDE) + ":");
  lblWaveLength->SetCaption(VXGetMsgWord(VXMSG_WAVELENGTH) + ":");
  lblPhase->SetCaption(VXGetMsgWord(VXMSG_PHASE) + ":");
  chkReflective->SetCaption(VXGetMsgWord(VXMSG_REFLECTIVE) + ":");
  Label37->SetCaption(VXGetMsgWord(VXMSG_FILTER) + ":");
  // Clearing the list loses the selection, so it is put back by index. That index is also the
  // filter number handed to VXMinMaxFilter, and the order of the words must not change.
  const int32_t chosen = ListBox2->ItemIndex();
  ListBox2->Items()->Clear();
  for (TMsgLanguageWords word : {VXMSG_MAXIMUM, VXMSG_MINIMUM, VXMSG_OPENING, VXMSG_CLOSING})
    ListBox2->Items()->Add(VXGetMsgWord(word));
  ListBox2->SetItemIndex(chosen);
  Label38->SetCaption(VXGetMsgWord(VXMSG_WINDOWSIZE) + ":");
  Label44->SetCaption(VXGetMsgWord(VXMSG_AMPLITUDE) + ":");
  Label45->SetCaption(VXGetMsgWord(VXMSG_WINDOWSIZE) + ":");
  lblAddSoftShadow->SetCaption(VXGetMsgWord(VXMsg_AddSoftShadow) + ":");
  lblShadowRadius->SetCaption(VXGetMsgWord(VXMsg_Radius) + ":");
  lblShadowOffset->SetCaption(VXGetMsgWord(VXMsg_Offset) + ":");
  lblShadowColor->SetCaption(VXGetMsgWord(VXMSG_COLOR) + ":");
  lblShadowPosition->SetCaption(VXGetMsgWord(VXMSG_POSITION) + ":");
  const int32_t position = cmbShadowPosition->ItemIndex();
  cmbShadowPosition->Items()->Clear();
  // Code elsewhere depends on these indexes: 0 to 3 are the corners, 4 is the glow on all sides
  // and 5 the inner one.
  for (TMsgLanguageWords word : {VXMSG_TOPLEFT, VXMSG_TOPRIGHT, VXMSG_BOTTOMLEFT, VXMSG_BOTTOMRIGHT, VXMsg_All_Glow,
                                 VXMsg_Inner_Glow_B})
    cmbShadowPosition->Items()->Add(VXGetMsgWord(word));
  cmbShadowPosition->SetItemIndex(position);
}

// Sets the fields of a page before its controls. fDoChange should be off here: a handler running
// after the first text is set would read the others while they still show old numbers. Without
// parameters nothing happens.
void TfPreviews::loadEffectPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgWave:
      WaveAmplitude = p->WAVE_Amplitude;
      WaveWaveLength = p->WAVE_WaveLength;
      WavePhase = p->WAVE_Phase;
      WaveReflect = p->WAVE_Reflect;
      Edit32->SetText(IntToStr(WaveAmplitude));
      Edit33->SetText(IntToStr(WaveWaveLength));
      Edit34->SetText(IntToStr(WavePhase));
      chkReflective->SetChecked(WaveReflect);
      break;
    case ppgMorph:
      MorphFilter = p->MORPH_Filter;
      MorphWinSize = p->MORPH_WinSize;
      ListBox2->SetItemIndex(MorphFilter);
      Edit35->SetText(IntToStr(MorphWinSize));
      break;
    case ppgSharpen:
      Sharpen = p->SHARPEN_Sharpen;
      SharpenSize = p->SHARPEN_Size;
      Edit36->SetText(IntToStr(Sharpen));
      Edit37->SetText(IntToStr(SharpenSize));
      TrackBar4->SetPosition(Sharpen);
      break;
    case ppgSoftShadow: {
      // Held to the ranges of the up-downs, as the typed values are.
      ShadowRadius = std::clamp(p->Shadow_Radius, 1, 100);
      ShadowOffset = std::clamp(p->Shadow_Offset, -30, 30);
      edtShadowRadius->SetText(IntToStr(ShadowRadius));
      // An offset of 0 is read as the glow on all sides, whatever position is stored. The edit
      // shows 3 so that a useful number is there when a corner is chosen later.
      if (ShadowOffset == 0) {
        edtShadowOffset->SetText("3");
        cmbShadowPosition->SetItemIndex(4);
      } else {
        edtShadowOffset->SetText(IntToStr(ShadowOffset));
        // A negative position means none was chosen; bottom right takes its place, in the
        // parameters as well.
        if (p->Shadow_Position < 0) p->Shadow_Position = 3;
        cmbShadowPosition->SetItemIndex(p->Shadow_Position);
      }
      // The controls can be used only if the source has an alpha channel. The three offset
      // controls are missing from the list because SoftShadowControlChange sets them from the
      // state of the position list, and so has to be called after this loop.
      const bool alpha = Varnexa1->EnableAlphaChannel();
      for (TControl* control : std::initializer_list<TControl*>{lblAddSoftShadow, edtShadowRadius, updShadowRadius,
                                                               lblShadowRadius, lblShadowColor, btnShadowColor,
                                                               lblShadowPosition, cmbShadowPosition})
        control->SetEnabled(alpha);
      btnShadowColor->SetSelectedColor(p->Shadow_Color);
      // Without a sender the call doesn't count as a change of position.
      SoftShadowControlChange(nullptr);
      break;
    }
    default:
      break;
  }
}

// Enables the offset controls, then takes radius and offset and redoes the preview if needed. The
// enabling comes before the test of fDoChange because loading a page depends on it.
void TfPreviews::SoftShadowControlChange(TObject* Control) {
  const int32_t position = cmbShadowPosition->ItemIndex();
  // Neither of the two glows, 4 and 5, is shifted to a side, so the offset has no use there.
  const bool offsetUsed = cmbShadowPosition->Enabled() && position != 4 && position != 5;
  for (TControl* control : std::initializer_list<TControl*>{lblShadowOffset, edtShadowOffset, updShadowOffset})
    control->SetEnabled(offsetUsed);
  if (!fDoChange) return;
  // A typed value past the range of its up-down is taken as the nearest
  // end of it and the edit shows that.
  auto typed = [](TEdit* Edit, int32_t Low, int32_t High) {
    // Text that is no number counts as 3, the starting value of both edits. A typed radius of 250
    // becomes 100, and the edit is rewritten to match.
    const int32_t value = StrToIntDef(Edit->Text(), 3);
    const int32_t held = std::clamp(value, Low, High);
    if (held != value) Edit->SetText(IntToStr(held));
    return held;
  };
  const int32_t radius = typed(edtShadowRadius, 1, 100);
  // The glow on all sides stores 0, which is how loadEffectPage recognises it. The inner one keeps
  // the typed offset.
  const int32_t offset = position == 4 ? 0 : typed(edtShadowOffset, -30, 30);
  // Going from one corner to another leaves radius and offset the same, so a call from the
  // position list always counts as a change.
  if (Control == cmbShadowPosition || radius != ShadowRadius || offset != ShadowOffset) {
    ShadowRadius = radius;
    ShadowOffset = offset;
    UpdatePreview(false);
  }
}

// Handles the three edits and the check box together; unreadable text counts as 0. If all four
// values equal the fields, no preview is started.
void TfPreviews::Edit32Change() {
  if (!fDoChange) return;
  const int32_t amplitude = StrToIntDef(Edit32->Text(), 0);
  const int32_t length = StrToIntDef(Edit33->Text(), 0);
  const int32_t phase = StrToIntDef(Edit34->Text(), 0);
  const bool reflect = chkReflective->Checked();
  if (amplitude == WaveAmplitude && length == WaveWaveLength && phase == WavePhase && reflect == WaveReflect) return;
  WaveAmplitude = amplitude;
  WaveWaveLength = length;
  WavePhase = phase;
  WaveReflect = reflect;
  UpdatePreview(false);
}

// Runs for the filter list and the window size. Unreadable text counts as 1, the low end of the
// up-down.
void TfPreviews::Edit35Change() {
  if (!fDoChange) return;
  const int32_t filter = ListBox2->ItemIndex();
  const int32_t size = StrToIntDef(Edit35->Text(), 1);
  if (filter == MorphFilter && size == MorphWinSize) return;
  MorphFilter = filter;
  MorphWinSize = size;
  UpdatePreview(false);
}

void TfPreviews::TrackBar4Change() {
  if (!fDoChange) return;
  if (TrackBar4->Position() == Sharpen && StrToIntDef(Edit37->Text(), 2) == SharpenSize) return;
  Sharpen = TrackBar4->Position();
  // Sharpen is set before the text, so that an Edit36Change started by it finds the same number
  // and stops. Otherwise edit and bar would keep calling each other.
  Edit36->SetText(IntToStr(Sharpen));
  SharpenSize = StrToIntDef(Edit37->Text(), 2);
  UpdatePreview(false);
}

// Hands the typed number to the bar and lets TrackBar4Change do the rest. If the bar's own event
// has already done so, the direct call returns at its comparison.
void TfPreviews::Edit36Change() {
  if (!fDoChange) return;
  const int32_t typed = StrToIntDef(Edit36->Text(), 1);
  if (typed == Sharpen) return;
  TrackBar4->SetPosition(typed);
  TrackBar4Change();
}

void TfPreviews::applyEffectPage(int32_t Page, TVarnexaView* Target, bool IsPreview, const TProgressRec& Progress) {
  TVXBitmap* image = Target->GetVXBitmap();
  switch (Page) {
    case ppgWave: {
      // The preview shows the source at the viewer's zoom.
      const double s = IsPreview ? Varnexa1->Zoom() / 100 : 1.0;
      TProgressRec progress = Progress;
      VXWave(image, int32_t(WaveAmplitude * s), int32_t(WaveWaveLength * s), WavePhase, WaveReflect, progress);
      CurrentOp = "Wave " + IntToStr(WaveAmplitude) + " " + IntToStr(WaveWaveLength) + " " + IntToStr(WavePhase) +
                  " " + (WaveReflect ? "1" : "0");
      break;
    }
    case ppgMorph:
      VXMinMaxFilter(image, MorphWinSize, MorphFilter, 0, 0, image->Width(), image->Height(), Progress.fOnProgress,
                     Progress.Sender);
      CurrentOp = "Morph " + IntToStr(MorphFilter) + " " + IntToStr(MorphWinSize);
      break;
    case ppgSoftShadow: {
      // Shadows live in the alpha channel: without it nothing is done.
      if (!Target->EnableAlphaChannel()) break;
      // Position and colour have no fields and are read from their controls.
      const int32_t p = cmbShadowPosition->ItemIndex();
      const int32_t o = ShadowOffset;
      // The position gives the signs and the offset the distance: top right with 3 gives x = 3 and
      // y = -3. A negative offset turns the direction round, and with position 4 both are 0.
      const int32_t x = p == 0 || p == 2 ? -o : (p == 1 || p == 3 ? o : 0);
      const int32_t y = p == 0 || p == 1 ? -o : (p == 2 || p == 3 ? o : 0);
      TVarnexaProc* proc = Target->Proc();
      // The view's own progress handler is set aside for the call and restored below.
      const TVXProgressEvent saved = proc->OnProgress;
      proc->OnProgress = Progress.fOnProgress;
      // The inner shadow is made without any shift; the offset appears only in the recorded text.
      if (p == 5) {
        proc->AddInnerShadow(ShadowRadius, 0, 0, btnShadowColor->SelectedColor());
        CurrentOp = "Add Inner Shadow " + IntToStr(ShadowRadius) + " " + IntToStr(ShadowOffset);
      } else {
        proc->AddSoftShadow(ShadowRadius, x, y, true, btnShadowColor->SelectedColor(), 100, 128);
        CurrentOp = "Add Soft Shadow " + IntToStr(ShadowRadius) + " " + IntToStr(ShadowOffset);
      }
      proc->OnProgress = saved;
      break;
    }
    case ppgSharpen:
      VXSharpen(image, 0, 0, image->Width(), image->Height(), Sharpen, SharpenSize, Progress.fOnProgress,
                Progress.Sender);
      CurrentOp = "Sharpen " + IntToStr(Sharpen) + " " + IntToStr(SharpenSize);
      break;
    default:
      break;
  }
}

// Writes the settings of one page back to the dialog parameters, if there are any, in the form
// loadEffectPage reads.
void TfPreviews::storeEffectPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  switch (Page) {
    case ppgWave:
      p->WAVE_Amplitude = WaveAmplitude;
      p->WAVE_WaveLength = WaveWaveLength;
      p->WAVE_Phase = WavePhase;
      p->WAVE_Reflect = WaveReflect;
      break;
    case ppgMorph:
      p->MORPH_Filter = MorphFilter;
      p->MORPH_WinSize = MorphWinSize;
      break;
    case ppgSoftShadow:
      p->Shadow_Radius = ShadowRadius;
      p->Shadow_Offset = ShadowOffset;
      // Stored as the index in the list, so the order of its items is part of the stored setting.
      p->Shadow_Position = cmbShadowPosition->ItemIndex();
      p->Shadow_Color = btnShadowColor->SelectedColor();
      break;
    case ppgSharpen:
      p->SHARPEN_Sharpen = Sharpen;
      p->SHARPEN_Size = SharpenSize;
      break;
    default:
      break;
  }
}

}  // namespace varnexa
