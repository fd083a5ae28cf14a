// The up-down control, painted by the control itself: two arrow buttons
// that step a number.

#include "platform/widgets/range_controls.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/widgets/choice_controls.h"

namespace varnexa {

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 17, 24); }

TUpDown::~TUpDown() { SetAssociate(nullptr); }

void TUpDown::SetMin(int32_t Value) {
  fMin = Value;
  fMax = std::max(fMax, fMin);
  SetPosition(fPosition);
}

void TUpDown::SetMax(int32_t Value) {
  fMax = Value;
  fMin = std::min(fMin, fMax);
  SetPosition(fPosition);
}

void TUpDown::SetPosition(int32_t Value) { fPosition = std::clamp(Value, fMin, fMax); }

void TUpDown::SetIncrement(int32_t Value) { fIncrement = std::max(Value, 1); }

void TUpDown::SetAssociate(TEdit* Value) {
  if (Value == fAssociate) return;
  if (fAssociate != nullptr) fAssociate->RemoveFreeNotification(this);
  fAssociate = Value;
  if (fAssociate != nullptr) fAssociate->FreeNotification(this);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fAssociate) fAssociate = nullptr;
}

void TUpDown::ClickButton(TUDBtnType Button) {
  if (!Enabled()) return;
  // 64 bits: a step past the end of the int range wraps or stops, never
  // overflows.
  int64_t next = int64_t(fPosition) + (Button == btNext ? fIncrement : -int64_t(fIncrement));
  if (next > fMax) next = fWrap ? fMin : fMax;
  if (next < fMin) next = fWrap ? fMax : fMin;
  fPosition = int32_t(next);
  if (fAssociate != nullptr) fAssociate->SetText(std::to_string(fPosition));
  if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  fPressed = Y < ClientHeight() / 2 ? btNext : btPrev;
  Invalidate();
  ClickButton(TUDBtnType(fPressed));
}

void TUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (fPressed < 0) return;
  fPressed = -1;
  Invalidate();
}

void TUpDown::Paint() {
  TCanvas* canvas = Canvas();
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t half = h / 2;
  const TRect halves[2] = {TRect{0, 0, w, half}, TRect{0, half, w, h}};
  for (int32_t i = 0; i < 2; ++i) {
    const TRect& r = halves[i];
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(fPressed == i ? clBtnShadow : clBtnFace);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Rectangle(r);
    // A triangle pointing up (the upper button) or down, in the middle.
    const int32_t cx = (r.Left + r.Right) / 2;
    const int32_t size = std::max(std::min(w / 4, r.Height() / 3), 2);
    const int32_t cy = (r.Top + r.Bottom) / 2;
    const TColor ink = Enabled() ? clBtnText : clGrayText;
    canvas->Pen()->SetColor(ink);
    canvas->Brush()->SetColor(ink);
    const std::vector<TPoint> arrow =
        i == 0 ? std::vector<TPoint>{{cx - size, cy + size / 2}, {cx + size, cy + size / 2}, {cx, cy - size / 2}}
               : std::vector<TPoint>{{cx - size, cy - size / 2}, {cx + size, cy - size / 2}, {cx, cy + size / 2}};
    canvas->Polygon(arrow);
  }
}

}  // namespace varnexa
