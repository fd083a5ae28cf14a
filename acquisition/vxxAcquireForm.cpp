#include "acquisition/vxxAcquireForm.h"

#include "acquisition/vxxAcquire.h"
#include "foundation/ui/dialog_background_p.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/application.h"
#include "platform/widgets/list_box.h"
#include "platform/widgets/std_controls.h"

namespace varnexa {

namespace {

template <class Control>
Control* place(TVXAcquireForm* Form, TWinControl* Parent, const std::string& Name, int32_t Left, int32_t Top,
               int32_t Width, int32_t Height) {
  auto* control = new Control(Form);
  control->SetName(Name);
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// The four device icons, 16 by 16: scanner, camera, drive, portable device.
void addDeviceIcons(TImageList* List) {
  for (int kind = 0; kind < 4; ++kind) {
    TBitmap icon(16, 16);
    TCanvas* c = icon.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 16, 16));
    c->Pen()->SetColor(clBlack);
    switch (kind) {
      case 0:  // a flatbed: lid over a glass
        c->Brush()->SetColor(0x00C0C0C0);
        c->Rectangle(1, 6, 15, 13);
        c->Brush()->SetColor(0x00FFC080);
        c->Rectangle(3, 8, 13, 10);
        break;
      case 1:  // a camera: body and lens
        c->Brush()->SetColor(0x00404040);
        c->Rectangle(1, 4, 15, 14);
        c->Brush()->SetColor(0x00FFFFFF);
        c->Ellipse(5, 6, 11, 12);
        break;
      case 2:  // a drive
        c->Brush()->SetColor(0x00A0A0A0);
        c->Rectangle(1, 5, 15, 12);
        c->Brush()->SetColor(0x0000C000);
        c->Rectangle(11, 9, 13, 11);
        break;
      default:  // a portable device
        c->Brush()->SetColor(0x00303030);
        c->Rectangle(4, 1, 12, 15);
        c->Brush()->SetColor(0x00E0E0A0);
        c->Rectangle(5, 3, 11, 11);
        break;
    }
    List->Add(&icon, nullptr);
  }
}

// The main form shows at more than 96 pixels per inch.
bool mainFormIsScaled() {
  return VXGetDPIScale(dynamic_cast<TControl*>(Application()->MainForm())) > 1.0;
}

}  // namespace

TVXAcquireForm::TVXAcquireForm(TComponent* AOwner) : TForm(AOwner) {
  SetName("VXAcquireForm");
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  SetPosition(poScreenCenter);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetClientSize(314, 266);
  SetCaption("Select Acquire Device");

  // The background picture, under everything else.
  fImage1 = detail::makeDialogBackground(this);

  fImlDevices = new TImageList(this);
  fImlDevices->SetName("imlDevices");
  addDeviceIcons(fImlDevices);

  fPnlButtons = place<TPanel>(this, this, "pnlButtons", 0, 220, 314, 45);
  fPnlButtons->SetBevelOuter(bvNone);
  fBtnOK = place<TButton>(this, fPnlButtons, "btnOK", 134, 8, 80, 25);
  fBtnOK->SetCaption("OK");
  fBtnOK->SetDefault(true);
  fBtnOK->SetModalResult(mrOk);
  fBtnOK->SetEnabled(false);
  fBtnOK->OnClick = [this](TObject* Sender) { btnOKClick(Sender); };
  fBtnCancel = place<TButton>(this, fPnlButtons, "btnCancel", 220, 8, 81, 25);
  fBtnCancel->SetCaption("Cancel");
  fBtnCancel->SetCancel(true);
  fBtnCancel->SetModalResult(mrCancel);
  fLblCaption = place<TLabel>(this, this, "lblCaption", 12, 10, 0, 0);
  fLblCaption->SetCaption("Select an acquisition device:");
  fLbxSources = place<TListBox>(this, this, "lbxSources", 12, 31, 289, 185);
  fLbxSources->SetItemHeight(18);
  fLbxSources->OnClick = [this](TObject* Sender) { lbxSourcesClick(Sender); };
  fLbxSources->OnDrawItem = [this](TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState) {
    // Icons only at the design scale: the 16-pixel images would look lost
    // in the rows of a scaled main form.
    TCustomImageList* images = fImlDevices->Count() > 3 && !mainFormIsScaled() ? fImlDevices : nullptr;
    DrawAcquireSourceItem(Control, Rect, fLbxSources->Items()->Strings(Index), images, 0, 1, 2, 3, 0);
  };
  // Tab order: the list, then the buttons.
  fLbxSources->SetTabOrder(0);
  fPnlButtons->SetTabOrder(1);

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };
  // A window system that activates no window (a display-less session) still
  // shows the form: its first showing does what the first activation does.
  OnShow = [this](TObject* Sender) { FormActivate(Sender); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
  DoCreate();
}

TVXAcquireForm::~TVXAcquireForm() = default;

std::string TVXAcquireForm::SelectedSource() const {
  const int32_t index = fLbxSources->ItemIndex();
  return index >= 0 ? fLbxSources->Items()->Strings(index) : std::string();
}

void TVXAcquireForm::SetSelectedSource(const std::string& Value) {
  fLbxSources->SetItemIndex(Value.empty() ? -1 : fLbxSources->Items()->IndexOf(Value));
}

void TVXAcquireForm::UpdateLanguage() {
  SetCaption(VXGetMsgWord(VXMSG_SELECTACQUIREDEVICE));
  fLblCaption->SetCaption(VXGetMsgWord(VXMSG_SELECTANACQUISITIONDEVICE));
  fBtnOK->SetCaption(VXGetMsgWord(VXMSG_OK));
  fBtnCancel->SetCaption(VXGetMsgWord(VXMSG_CANCEL));
}

void TVXAcquireForm::FormCreate(TObject*) {
  fHaveActivated = false;
  detail::paintDialogBackground(fImage1);
  // The buttons of this platform carry no glyphs: UseButtonGlyphsInDialogs
  // has nothing to take away.
}

void TVXAcquireForm::FormActivate(TObject*) {
  if (fHaveActivated) return;
  fHaveActivated = true;
  UpdateLanguage();
  // OK follows the preselection before the pending messages run: a click
  // handled among them must find the buttons right.
  lbxSourcesClick(this);
  Application()->ProcessMessages();
  LayoutControls();
  lbxSourcesClick(this);
}

void TVXAcquireForm::FormResize(TObject*) { LayoutControls(); }

void TVXAcquireForm::LayoutControls() {
  fPnlButtons->SetLeft(ClientWidth() - fPnlButtons->Width());
  fPnlButtons->SetTop(ClientHeight() - fPnlButtons->Height());
  fLbxSources->SetWidth(ClientWidth() - 2 * fLbxSources->Left());
  fLbxSources->SetHeight(fPnlButtons->Top() - fLbxSources->Top() - 5);
}

void TVXAcquireForm::lbxSourcesClick(TObject*) { fBtnOK->SetEnabled(!SelectedSource().empty()); }

void TVXAcquireForm::btnOKClick(TObject*) {
  if (SelectedSource().empty()) SetModalResult(mrNone);
}

}  // namespace varnexa
