// The geometry pages of the previews dialog: rotation with flips,
// resizing and cropping. Their operations are the target viewer's processing component's.

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <tuple>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/text_conversions.h"
#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/page_controls.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/std_controls.h"
#include "procfront/dialog_params.h"
#include "uikit/form_building_p.h"
#include "uikit/previews.h"
#include "uikit/vxxColorButton.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

using detail::makeControl;

namespace {

// The ranges of the size and margin up-downs, which typed values keep to.
constexpr int32_t kPrvResizeMaxSide = 32767;
// A hundred times the original size.
constexpr int32_t kPrvResizeMaxPercent = 10000;
constexpr int32_t kPrvCropMinMargin = -32767;

// Writes the angle with the decimal separator of the current format settings, both for the edit
// and for the operation text.
std::string geoFloatText(double Value) { return FloatToStr(Value, FormatSettings); }

// Automatic sizing is turned off before the bounds are set, so a translated caption cannot change
// the label's width and run into the control beside it.
TLabel* geoLabel(TWinControl* Parent, const char* Name, const char* Text, int32_t Left, int32_t Top, int32_t Width) {
  TLabel* label = makeControl<TLabel>(Parent, Name, Text);
  label->SetAutoSize(false);
  label->SetBounds(Left, Top, Width, 16);
  return label;
}

}  // namespace

void TfPreviews::buildGeometryPages() {
  TTabSheet* rotate = Pages[ppgRotate];
  lblRotate = geoLabel(rotate, "lblRotate", "Rotate:", 8, 14, 110);
  edtRotate = makeControl<TEdit>(rotate, "edtRotate", "0");
  edtRotate->SetBounds(122, 10, 60, 22);
  edtRotate->OnChange = [this](TObject*) { edtRotateChange(); };
  TrackBarRotate = makeControl<TTrackBar>(rotate, "TrackBarRotate");
  // The track bar counts hundredths of a degree: -18000 to 18000 is -180 to 180 degrees, a page
  // step is 10 degrees and the ticks are 20 degrees apart.
  TrackBarRotate->SetMin(-18000);
  TrackBarRotate->SetMax(18000);
  TrackBarRotate->SetPageSize(1000);
  TrackBarRotate->SetFrequency(2000);
  TrackBarRotate->SetBounds(188, 6, 380, 34);
  TrackBarRotate->OnChange = [this](TObject*) { TrackBarRotateChange(); };
  lblFlip = geoLabel(rotate, "lblFlip", "Flip:", 8, 58, 110);
  chkFlipHorz = makeControl<TCheckBox>(rotate, "chkFlipHorz", "Horizontally");
  chkFlipHorz->SetBounds(122, 56, 150, 20);
  chkFlipHorz->OnClick = [this](TObject*) { chkFlipHorzClick(); };
  chkFlipVert = makeControl<TCheckBox>(rotate, "chkFlipVert", "Vertically");
  chkFlipVert->SetBounds(280, 56, 150, 20);
  // Both boxes share one handler, which reads the two states together.
  chkFlipVert->OnClick = [this](TObject*) { chkFlipHorzClick(); };
  lblRotateBackground = geoLabel(rotate, "lblRotateBackground", "Background:", 8, 100, 110);
  // The background colour stays hidden until edtRotateChange meets an angle that is not a multiple
  // of 90 degrees.
  lblRotateBackground->SetVisible(false);
  btnRotateBackground = makeControl<TVXColorButton>(rotate, "btnRotateBackground");
  btnRotateBackground->SetBounds(122, 96, 60, 24);
  btnRotateBackground->SetSelectedColor(clBlack);
  btnRotateBackground->SetVisible(false);
  btnRotateBackground->OnChange = [this](TObject*) { btnRotateBackgroundChange(); };

  TTabSheet* resize = Pages[ppgResize];
  lblResize = geoLabel(resize, "lblResize", "Resize Image:", 8, 8, 300);
  lblCurrentSize = geoLabel(resize, "lblCurrentSize", "Current", 150, 30, 80);
  lblNewSize = geoLabel(resize, "lblNewSize", "New", 240, 30, 80);
  lblNewScale = geoLabel(resize, "lblNewScale", "Scale", 340, 30, 80);
  lblWidth = geoLabel(resize, "lblWidth", "Width (pixels):", 8, 54, 140);
  lblHeight = geoLabel(resize, "lblHeight", "Height (pixels):", 8, 84, 140);
  // Edit and UpDown are references to the form's own pointers, so the call fills those fields. The
  // change handlers are not attached here, because each of them touches all four edits.
  auto sizeEdit = [resize](const char* Name, const char* UpDownName, int32_t Left, int32_t Top, TEdit*& Edit,
                           TUpDown*& UpDown, int32_t Max, int32_t Step) {
    Edit = makeControl<TEdit>(resize, Name, "1");
    Edit->SetBounds(Left, Top, 64, 22);
    UpDown = makeControl<TUpDown>(resize, UpDownName);
    UpDown->SetMin(1);
    UpDown->SetMax(Max);
    UpDown->SetIncrement(Step);
    UpDown->SetPosition(1);
    UpDown->SetAssociate(Edit);
  };
  // The loop goes over the addresses of the two fields in order to assign them. These edits only
  // display the current size, so they are disabled and left out of the tab order.
  for (auto [edit, name, top] : {std::tuple{&edtOldWidth, "edtOldWidth", 50}, {&edtOldHeight, "edtOldHeight", 80}}) {
    *edit = makeControl<TEdit>(resize, name);
    (*edit)->SetBounds(150, top, 64, 22);
    (*edit)->SetEnabled(false);
    (*edit)->SetTabStop(false);
  }
  sizeEdit("edtNewWidth", "updNewWidth", 240, 50, edtNewWidth, updNewWidth, kPrvResizeMaxSide, 100);
  sizeEdit("edtNewHeight", "updNewHeight", 240, 80, edtNewHeight, updNewHeight, kPrvResizeMaxSide, 100);
  sizeEdit("edtNewWidthPercent", "updNewWidthPercent", 340, 50, edtNewWidthPercent, updNewWidthPercent, 10000, 5);
  sizeEdit("edtNewHeightPercent", "updNewHeightPercent", 340, 80, edtNewHeightPercent, updNewHeightPercent, 10000,
           5);
  // Attached only now that the four size edits exist: resizeEdited writes to the partner edits as
  // well as to the one that was changed.
  edtNewWidth->OnChange = [this](TObject*) { edtNewWidthChange(); };
  edtNewHeight->OnChange = [this](TObject*) { edtNewHeightChange(); };
  edtNewWidthPercent->OnChange = [this](TObject*) { edtNewWidthPercentChange(); };
  edtNewHeightPercent->OnChange = [this](TObject*) { edtNewHeightPercentChange(); };
  lblP1 = geoLabel(resize, "lblP1", "%", 426, 54, 20);
  lblP2 = geoLabel(resize, "lblP2", "%", 426, 84, 20);
  chkMaintainAR = makeControl<TCheckBox>(resize, "chkMaintainAR", "Maintain Aspect Ratio");
  chkMaintainAR->SetBounds(8, 116, 300, 20);
  chkMaintainAR->SetChecked(true);
  // Assigned after the box is checked, so the initial check does not start a calculation. Later
  // clicks recalculate from the width: when the ratio is turned on, the height follows the width.
  chkMaintainAR->OnClick = [this](TObject*) { edtNewWidthChange(); };

  TTabSheet* crop = Pages[ppgCrop];
  lblCropImage = geoLabel(crop, "lblCropImage", "Crop Image:", 8, 8, 300);
  // Holds the addresses of the form's fields, so that one loop can create and assign the controls
  // of all four margins.
  struct Margin {
    TLabel** label;
    TEdit** edit;
    TUpDown** upDown;
    const char* stem;
    const char* caption;
    int32_t left, top;
  };
  for (const Margin& m : {Margin{&lblCropLeft, &edtCropLeft, &updCropLeft, "CropLeft", "Left:", 8, 34},
                          Margin{&lblCropTop, &edtCropTop, &updCropTop, "CropTop", "Top:", 8, 64},
                          Margin{&lblCropRight, &edtCropRight, &updCropRight, "CropRight", "Right:", 220, 34},
                          Margin{&lblCropBottom, &edtCropBottom, &updCropBottom, "CropBottom", "Bottom:", 220, 64}}) {
    const std::string stem = m.stem;
    *m.label = geoLabel(crop, ("lbl" + stem).c_str(), m.caption, m.left, m.top + 4, 90);
    TEdit* edit = makeControl<TEdit>(crop, "edt" + stem, "0");
    edit->SetBounds(m.left + 94, m.top, 64, 22);
    edit->OnChange = [this, edit](TObject*) { CropControlChange(edit); };
    *m.edit = edit;
    TUpDown* upDown = makeControl<TUpDown>(crop, "upd" + stem);
    upDown->SetMin(kPrvCropMinMargin);
    // Holds only until loadGeometryPage sets the limit from the image size.
    upDown->SetMax(16960);
    upDown->SetPosition(0);
    upDown->SetAssociate(edit);
    *m.upDown = upDown;
  }
  lblCropBackground = geoLabel(crop, "lblCropBackground", "Background:", 8, 104, 90);
  lblCropBackground->SetVisible(false);
  btnCropBackground = makeControl<TVXColorButton>(crop, "btnCropBackground");
  btnCropBackground->SetBounds(102, 100, 60, 24);
  btnCropBackground->SetSelectedColor(clBlack);
  btnCropBackground->SetVisible(false);
  btnCropBackground->OnChange = [this](TObject* Sender) { CropControlChange(Sender); };
}

// Needs the pages to be built already, since it writes straight to their controls.
void TfPreviews::geometryPagesLanguage() {
  lblRotate->SetCaption(VXGetMsgWord(VXMSG_ROTATE) + ":");
  lblFlip->SetCaption(" " + VXGetMsgWord(VXMSG_FLIP) + ":");
  chkFlipHorz->SetCaption(VXGetMsgWord(VXMsg_Horizontal));
  chkFlipVert->SetCaption(VXGetMsgWord(VXMsg_Vertical));
  lblRotateBackground->SetCaption(" " + VXGetMsgWord(VXMSG_BACKGROUND) + ":");
  lblResize->SetCaption(VXGetMsgWord(VXMsg_ResizeImage) + ":");
  lblCurrentSize->SetCaption(VXGetMsgWord(VXMSG_CURRENT));
  lblNewSize->SetCaption(VXGetMsgWord(VXMSG_NEW));
  lblNewScale->SetCaption(VXGetMsgWord(VXMSG_SCALE));
  lblWidth->SetCaption(VXGetMsgWord(VXMSG_WIDTH) + " (" + VXGetMsgWord(VXMSG_PIXELS) + "):");
  lblHeight->SetCaption(VXGetMsgWord(VXMSG_HEIGHT) + " (" + VXGetMsgWord(VXMSG_PIXELS) + "):");
  chkMaintainAR->SetCaption(VXGetMsgWord(VXMSG_MAINTAINASPECTRATIO));
  lblCropImage->SetCaption(VXGetMsgWord(VXMSG_CropImage) + ":");
  lblCropLeft->SetCaption(VXGetMsgWord(VXMSG_LEFT) + ":");
  lblCropTop->SetCaption(VXGetMsgWord(VXMSG_TOP) + ":");
  lblCropRight->SetCaption(VXGetMsgWord(VXMSG_RIGHT) + ":");
  lblCropBottom->SetCaption(VXGetMsgWord(VXMSG_BOTTOM) + ":");
  lblCropBackground->SetCaption(" " + VXGetMsgWord(VXMSG_BACKGROUND) + ":");
}

// Fills the controls of one page from the dialog parameters; other page numbers and missing
// parameters change nothing.
void TfPreviews::loadGeometryPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  if (Page == ppgRotate) {
    RotationAngle = p->ROTATE_Angle;
    FlipHorz = p->FLIP_Horz;
    FlipVert = p->FLIP_Vert;
    // RotationAngle is set before the text, so edtRotateChange finds the typed value equal to it
    // and does not move the track bar.
    edtRotate->SetText(geoFloatText(RotationAngle));
    btnRotateBackground->SetSelectedColor(p->BackgroundColor);
    // Degrees become hundredths: 12.5 gives 1250. TrackBarRotateChange divides that back to 12.5,
    // finds no difference and so does not round the stored angle.
    TrackBarRotate->SetPosition(int32_t(RotationAngle * 100));
    chkFlipHorz->SetChecked(FlipHorz);
    chkFlipVert->SetChecked(FlipVert);
  } else if (Page == ppgResize) {
    TVXBitmap* source = Varnexa1->GetVXBitmap();
    ResizePercentW = p->Resize_WidthPercent;
    ResizePercentH = p->Resize_HeightPercent;
    edtOldWidth->SetText(IntToStr(source->Width()));
    edtOldHeight->SetText(IntToStr(source->Height()));
    // The percentages derive the pixel sizes, as typing them would.
    edtNewWidthPercent->SetText(IntToStr(ResizePercentW));
    // Called directly, because writing a text that the edit already holds raises no change event,
    // and the pixel size must still be worked out for this image.
    edtNewWidthPercentChange();
    edtNewHeightPercent->SetText(IntToStr(ResizePercentH));
    edtNewHeightPercentChange();
    chkMaintainAR->SetChecked(p->Resize_MaintainAR);
  } else if (Page == ppgCrop) {
    TVXBitmap* source = Varnexa1->GetVXBitmap();
    CropLeft = p->Crop_Left;
    CropTop = p->Crop_Top;
    CropRight = p->Crop_Right;
    CropBottom = p->Crop_Bottom;
    edtCropLeft->SetText(IntToStr(CropLeft));
    edtCropTop->SetText(IntToStr(CropTop));
    edtCropRight->SetText(IntToStr(CropRight));
    edtCropBottom->SetText(IntToStr(CropBottom));
    btnCropBackground->SetSelectedColor(p->BackgroundColor);
    // A single margin can take at most all but one column or row: 99 for an image 100 pixels wide.
    updCropLeft->SetMax(source->Width() - 1);
    updCropRight->SetMax(source->Width() - 1);
    updCropTop->SetMax(source->Height() - 1);
    updCropBottom->SetMax(source->Height() - 1);
  }
}

// ---- crop -----------------------------------------------------------------------------------

void TfPreviews::CropControlChange(TObject* Control) {
  // The edits are also written while another page is active, for example by
  // Varnexa1SelectionChange, and must have no effect then.
  if (ActivePageNumber() != ppgCrop) return;
  int32_t l = 0, t = 0, r = 0, b = 0;
  if (!TryStrToInt(edtCropLeft->Text(), l) || !TryStrToInt(edtCropTop->Text(), t) ||
      !TryStrToInt(edtCropRight->Text(), r) || !TryStrToInt(edtCropBottom->Text(), b)) {
    // One unreadable margin resets all four. The edit that held the bad text changes to 0 and so
    // calls this method again with readable values, which is why this call can simply end.
    for (TEdit* edit : {edtCropLeft, edtCropTop, edtCropRight, edtCropBottom}) edit->SetText("0");
    return;
  }
  // Margins are held to the ranges of their up-downs: at most the image
  // size less one, at least -32767 (added canvas).
  {
    TVXBitmap* image = Varnexa1->GetVXBitmap();
    // The lower bound of 0 covers an empty image, where the size less one would be -1.
    const int32_t maxX = std::max(0, image->Width() - 1);
    const int32_t maxY = std::max(0, image->Height() - 1);
    const bool wasChange = fDoChange;
    for (auto [edit, value, high] : {std::tuple{edtCropLeft, &l, maxX}, std::tuple{edtCropTop, &t, maxY},
                                     std::tuple{edtCropRight, &r, maxX}, std::tuple{edtCropBottom, &b, maxY}}) {
      const int32_t held = std::clamp(*value, kPrvCropMinMargin, high);
      if (held == *value) continue;
      *value = held;
      // Writing the corrected text calls this method again. With fDoChange off, that inner call
      // neither selects nor stores anything, and the outer call goes on with the held value. In an
      // image 100 pixels wide, a right margin of 150 becomes 99.
      fDoChange = false;
      edit->SetText(IntToStr(held));
      fDoChange = wasChange;
    }
  }
  // A negative margin adds canvas on its side, and only then is there an area for the background
  // colour to fill.
  const bool adds = l < 0 || t < 0 || r < 0 || b < 0;
  btnCropBackground->SetVisible(adds);
  lblCropBackground->SetVisible(adds);
  TVXBitmap* source = Varnexa1->GetVXBitmap();
  // A change that came from the viewer is already visible as its selection and is not selected
  // again. A null Control forces the selection even while fDoChange is off.
  if (Control != Varnexa1 && (fDoChange || Control == nullptr)) {
    // Makes Varnexa1SelectionChange ignore the selection made here; otherwise it would write the
    // margins back into the edits being read. With a width of 100, margins of 10 left and 20 right
    // select from 10 up to, but not including, 80.
    fDoSelecting = true;
    Varnexa1->SetSelectionBase(vxsbBitmap);
    // The crop rectangle ends (inclusive) at W - R - 1, H - B - 1; the
    // viewer's Select takes the end exclusive.
    Varnexa1->Select(l, t, source->Width() - r, source->Height() - b, vxspReplace);
    fDoSelecting = false;
  }
  // The fields hold the margins last previewed, so a call that changes none of them costs no new
  // preview.
  if (fDoChange && (l != CropLeft || t != CropTop || r != CropRight || b != CropBottom)) {
    CropLeft = l;
    CropTop = t;
    CropRight = r;
    CropBottom = b;
    UpdatePreview(false);
  }
}

// Turns a selection drawn in the viewer into margins, the reverse of what CropControlChange does
// with typed ones.
void TfPreviews::Varnexa1SelectionChange() {
  if (fDoSelecting) return;
  TVXBitmap* source = Varnexa1->GetVXBitmap();
  // The four texts change one after another. With the flag off, the calls in between cannot
  // preview a mixture of old and new margins; the single call at the end takes them all together.
  fDoChange = false;
  edtCropLeft->SetText(IntToStr(Varnexa1->SelX1()));
  edtCropTop->SetText(IntToStr(Varnexa1->SelY1()));
  // SelX2 is the last selected column, hence the extra 1: with a width of 100 and SelX2 at 79, the
  // right margin is 20.
  edtCropRight->SetText(IntToStr(source->Width() - Varnexa1->SelX2() - 1));
  edtCropBottom->SetText(IntToStr(source->Height() - Varnexa1->SelY2() - 1));
  fDoChange = true;
  CropControlChange(Varnexa1);
}

// ---- rotate ---------------------------------------------------------------------------------

void TfPreviews::TrackBarRotateChange() {
  // Equality means the position only repeats the angle already held, as after loading, so there is
  // nothing to round or preview.
  if (!fDoChange || TrackBarRotate->Position() / 100.0 == RotationAngle) return;
  // Whole degrees.
  RotationAngle = double(Round(TrackBarRotate->Position() / 100.0));
  // RotationAngle already has the new value, so the edit's own change handler sees no difference
  // and only updates the background controls. A position of 1234 gives 12 degrees and the text 12.
  edtRotate->SetText(geoFloatText(RotationAngle));
  UpdatePreview(false);
}

// A typed angle goes through the track bar and its handler, so it ends up in whole degrees too,
// and the edit is rewritten with the result. Text that is no number counts as 0.
void TfPreviews::edtRotateChange() {
  if (!fDoChange) return;
  const double v = double(VXOtherStrToFloatDef(edtRotate->Text(), 0.0L));
  if (v != RotationAngle) {
    // The clamp comes before the conversion, because converting a double outside the range of
    // int32_t is undefined.
    TrackBarRotate->SetPosition(int32_t(std::clamp(v * 100, -1e9, 1e9)));
    TrackBarRotateChange();
  }
  const bool alpha = Varnexa1->EnableAlphaChannel() && Varnexa1->GetVXBitmap()->HasAlphaChannel();
  if (!alpha) {
    // Quarter turns leave no uncovered corners, so no colour is needed. The angle is rounded
    // first, as the track bar does: 89.7 counts as 90 and hides the controls, 45 shows them.
    const bool square = std::fmod(double(Round(v)), 90.0) == 0;
    btnRotateBackground->SetVisible(!square);
    lblRotateBackground->SetVisible(!square);
  }
}

void TfPreviews::chkFlipHorzClick() {
  // Setting the boxes to the states already held has no effect, so a preview is made only for a
  // real change.
  if (!fDoChange || (chkFlipHorz->Checked() == FlipHorz && chkFlipVert->Checked() == FlipVert)) return;
  FlipHorz = chkFlipHorz->Checked();
  FlipVert = chkFlipVert->Checked();
  UpdatePreview(false);
}

// No field has to be updated: applyGeometryPage reads the colour from the button itself.
void TfPreviews::btnRotateBackgroundChange() { UpdatePreview(false); }

// ---- resize ---------------------------------------------------------------------------------

void TfPreviews::resizeEdited(bool Width, bool Percent) {
  // Each text written below raises a change event that leads back here. Without this guard the
  // rounded percentage would replace the typed size: 100 of 300 pixels shows as 33 percent, which
  // would turn the 100 into 99.
  if (fUpdatingSize) return;
  fUpdatingSize = true;
  TVXBitmap* source = Varnexa1->GetVXBitmap();
  // own is the side that was edited and other the one that may follow it; the pointers below are
  // swapped in the same way, so one calculation serves all four edits.
  const int32_t own = Width ? source->Width() : source->Height();
  const int32_t other = Width ? source->Height() : source->Width();
  TEdit* pixels = Width ? edtNewWidth : edtNewHeight;
  TEdit* percent = Width ? edtNewWidthPercent : edtNewHeightPercent;
  TEdit* otherPixels = Width ? edtNewHeight : edtNewWidth;
  TEdit* otherPercent = Width ? edtNewHeightPercent : edtNewWidthPercent;
  double p = 100;
  int32_t typed = 0;
  // Sizes are held to the ranges of the up-downs: a typed percentage above
  // the largest is taken as it, and no side grows past the largest size.
  auto sideText = [](double Side) { return IntToStr(std::min<int64_t>(Round(Side), kPrvResizeMaxSide)); };
  if (Percent) {
    // Unreadable or negative text falls back to 100 percent, the original size.
    if (!TryStrToInt(percent->Text(), typed) || typed < 0) {
      percent->SetText("100");
      typed = 100;
    } else if (typed > kPrvResizeMaxPercent) {
      typed = kPrvResizeMaxPercent;
      percent->SetText(IntToStr(typed));
    }
    p = typed;
    // With a side of 800 pixels, 50 percent gives 400, while 10000 percent would give 80000 and is
    // held to 32767.
    pixels->SetText(sideText(own * p / 100));
  } else {
    // An own size of 0 is sent to the fallback too, as it would be the divisor below.
    if (!TryStrToInt(pixels->Text(), typed) || own <= 0 || typed < 0) {
      pixels->SetText(IntToStr(own));
      p = 100;
    } else {
      if (typed > kPrvResizeMaxSide) {
        typed = kPrvResizeMaxSide;
        pixels->SetText(IntToStr(typed));
      }
      p = typed / double(own) * 100;
    }
    percent->SetText(IntToStr(Round(p)));
  }
  if (chkMaintainAR->Checked()) {
    // The other percentage is shown rounded, but the other side is worked out from the unrounded
    // p. For 300 x 200 with a typed width of 100, p is 33.33: the edit shows 33 and the height
    // becomes 67, where 33 percent would give 66.
    otherPercent->SetText(IntToStr(Percent ? int64_t(typed) : Round(p)));
    otherPixels->SetText(sideText(other * p / 100));
  }
  // Read back from the texts, after any coupling, so both fields match what is shown. They are
  // whole percentages, and they are what storeGeometryPage keeps; an exact pixel size may
  // therefore come back slightly different on the next load.
  ResizePercentW = StrToIntDef(edtNewWidthPercent->Text(), 50);
  ResizePercentH = StrToIntDef(edtNewHeightPercent->Text(), 50);
  fUpdatingSize = false;
  UpdatePreview(false);
}

void TfPreviews::edtNewWidthChange() { resizeEdited(true, false); }
void TfPreviews::edtNewHeightChange() { resizeEdited(false, false); }
void TfPreviews::edtNewWidthPercentChange() { resizeEdited(true, true); }
void TfPreviews::edtNewHeightPercentChange() { resizeEdited(false, true); }

// ---- application and storing --------------------------------------------------------------

void TfPreviews::applyGeometryPage(int32_t Page, TVarnexaView* Target, bool IsPreview) {
  TVarnexaProc* proc = Target->Proc();
  if (Page == ppgRotate) {
    CurrentOp = "Rotate " + geoFloatText(RotationAngle);
    // The flips come before the rotation, and the order matters: at angles other than multiples of
    // 180 degrees, one flip after the rotation would give another picture.
    if (FlipHorz) {
      proc->Flip(fdHorizontal);
      CurrentOp += " Flip Horizontal";
    }
    if (FlipVert) {
      proc->Flip(fdVertical);
      CurrentOp += " Flip Vertical";
    }
    // An angle of 0 skips the rotation, so a pure flip is not resampled. The preview takes the
    // fast method, the final run the one from the settings.
    if (RotationAngle != 0)
      proc->Rotate(RotationAngle, IsPreview ? vxrFast : VXGetGlobalSettings()->DefaultRotateAntiAlias,
                   btnRotateBackground->SelectedColor());
  } else if (Page == ppgCrop) {
    CurrentOp = "Crop " + IntToStr(CropLeft) + "," + IntToStr(CropTop) + "," + IntToStr(CropRight) + "," +
                IntToStr(CropBottom);
    const TColor saved = proc->Background();
    proc->SetBackground(btnCropBackground->SelectedColor());
    // Puts the processor's own background back on every way out of the branch, including the
    // exceptions thrown below.
    struct Restore {
      TVarnexaProc* proc;
      TColor color;
      ~Restore() { proc->SetBackground(color); }
    } restore{proc, saved};
    TVXBitmap* image = Target->GetVXBitmap();
    // The margins count pixels of the whole source, so they would cut at the wrong places in a
    // part of it. The width and height are read after this copy for the same reason.
    if (IsPreview) {
      // The preview shows the whole source cropped, not the visible part.
      image->Assign(Varnexa1->GetVXBitmap());
      Target->Update();
    }
    const int32_t w = image->Width();
    const int32_t h = image->Height();
    // Added canvas is limited as every image of the pack is, before anything
    // is allocated.
    const int64_t newW = int64_t{w} - CropLeft - CropRight;
    const int64_t newH = int64_t{h} - CropTop - CropBottom;
    if (newW > kPrvResizeMaxSide * int64_t{2} || newH > kPrvResizeMaxSide * int64_t{2} ||
        newW * newH > kMaxImagePixels)
      throw EVXException(Format("The crop margins %d, %d, %d, %d make the image too large (%d x %d pixels)",
                                {CropLeft, CropTop, CropRight, CropBottom, newW, newH}));
    // Positive margins are cut first, while the coordinates still refer to the original pixels,
    // and negative ones are added afterwards. With a width of 100, left 10 and right -20, the crop
    // keeps columns 10 to 99, and 20 new columns make the width 110.
    try {
      proc->Crop(std::max(0, CropLeft), std::max(0, CropTop), w - std::max(0, CropRight) - 1,
                 h - std::max(0, CropBottom) - 1);
      proc->ImageResize(-std::min(0, CropLeft), -std::min(0, CropTop), -std::min(0, CropRight),
                        -std::min(0, CropBottom), 255);
    } catch (const std::exception& e) {
      // The error is thrown again with the margins in front of its own text, so the user can see
      // which values caused it.
      throw EVXException(Format("The image could not be cropped with the margins %d, %d, %d, %d: %s",
                                {CropLeft, CropTop, CropRight, CropBottom, std::string(e.what())}));
    }
  } else if (Page == ppgResize) {
    int32_t w = StrToIntDef(edtNewWidth->Text(), -1);
    int32_t h = StrToIntDef(edtNewHeight->Text(), -1);
    TVXBitmap* source = Varnexa1->GetVXBitmap();
    // A final run at the original size would only resample the image onto itself, so it ends
    // before CurrentOp is set.
    if (!IsPreview && w == source->Width() && h == source->Height()) return;
    // The percentages serve only the operation text; the size comes from the pixel edits.
    const int32_t pw = StrToIntDef(edtNewWidthPercent->Text(), 100);
    const int32_t ph = StrToIntDef(edtNewHeightPercent->Text(), 100);
    if (chkMaintainAR->Checked()) {
      // With the ratio kept, only the width is passed on, and the text names a single percentage.
      h = -1;
      CurrentOp = "Resize " + IntToStr(pw) + "%";
    } else {
      CurrentOp = "Resize " + IntToStr(pw) + "% / " + IntToStr(ph) + "%";
    }
    proc->Resample(w, h,
                   IsPreview ? VXGetGlobalSettings()->DefaultPreviewsZoomFilter
                             : VXGetGlobalSettings()->DefaultResampleFilter,
                   false);
  }
}

// Stores the fields rather than the edit texts, so the values kept are those that have been
// checked and held to their ranges.
void TfPreviews::storeGeometryPage(int32_t Page) {
  TIPDialogParams* p = fIPDialogParams;
  if (p == nullptr) return;
  if (Page == ppgRotate) {
    p->ROTATE_Angle = RotationAngle;
    p->FLIP_Horz = FlipHorz;
    p->FLIP_Vert = FlipVert;
    // Rotation and cropping share this one colour: whichever page is stored last sets it, and both
    // pages load it.
    p->BackgroundColor = btnRotateBackground->SelectedColor();
  } else if (Page == ppgResize) {
    p->Resize_WidthPercent = ResizePercentW;
    p->Resize_HeightPercent = ResizePercentH;
    // This state has no field of its own, so it is taken from the check box.
    p->Resize_MaintainAR = chkMaintainAR->Checked();
  } else if (Page == ppgCrop) {
    p->Crop_Left = CropLeft;
    p->Crop_Top = CropTop;
    p->Crop_Right = CropRight;
    p->Crop_Bottom = CropBottom;
    p->BackgroundColor = btnCropBackground->SelectedColor();
  }
}

}  // namespace varnexa
