// TRulerBox: the ruler control around one TVXRuler.

#include "viewer/ruler_box.h"

#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

TRulerBox::TRulerBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetHeight(40);
  SetWidth(300);
  fRuler = std::make_unique<TVXRuler>(this);
  fRuler->SetParentFont(false);
  Update();
}

TRulerBox::~TRulerBox() = default;

void TRulerBox::Update() {
  if (fRuler) fRuler->Update();
}

bool TRulerBox::StoreDotPerUnit() const { return Round(DotPerUnit() * 1000) != 1000; }

bool TRulerBox::StoreFrequency() const { return Round(Frequency() * 1000) != 10000; }

bool TRulerBox::StoreLabelFreq() const { return Round(LabelFreq() * 1000) != 40000; }

void TRulerBox::WndProc(TMessage& Message) {
  // The control is opaque: Paint covers the whole client area, so the
  // background is never erased first.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TRulerBox::Paint() {
  TCanvas* canvas = Canvas();
  if (canvas == nullptr || !fRuler) return;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(fRuler->Background());
  canvas->FillRect(TRect{0, 0, fRuler->OffsetX(), Height()});
  canvas->FillRect(TRect{0, 0, Width(), fRuler->OffsetY()});
  fRuler->DrawToCanvas(canvas, 0, 0);
}

void TRulerBox::Resize() {
  TCustomControl::Resize();
  if (fRuler) fRuler->UpdateSize(ClientWidth(), ClientHeight());
}

void TRulerBox::FontChanged() {
  TCustomControl::FontChanged();
  if (fRuler) fRuler->Font()->Assign(Font());
}

void TRulerBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  fRuler->HandleMouseDown(Button, Shift, X, Y);
}

void TRulerBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  fRuler->HandleMouseMove(Shift, X, Y);
}

void TRulerBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  fRuler->HandleMouseUp(Button, Shift, X, Y);
}

}  // namespace varnexa
