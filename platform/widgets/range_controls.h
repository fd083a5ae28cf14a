#pragma once
// Controls that step a number within a range: the up-down pair of arrow
// buttons that sits beside an edit.

#include <cstdint>
#include <functional>

#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TEdit;

// Which arrow of an up-down was pressed: btNext the upper (increasing), btPrev
// the lower.
enum TUDBtnType : uint8_t { btNext, btPrev };

// Two arrow buttons, one above the other. A press of an arrow moves Position
// by Increment within Min .. Max (Wrap: past one end to the other), writes it
// into the Associate edit when there is one, then runs OnClick with the arrow
// — also when Position is already at its end, so that a handler stepping a
// value of its own (a fraction, a length) sees every press.
class VARNEXA_API TUpDown : public TCustomControl {
public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int32_t Min() const noexcept { return fMin; }
  void SetMin(int32_t Value);
  int32_t Max() const noexcept { return fMax; }
  void SetMax(int32_t Value);
  // Held to Min .. Max.
  int32_t Position() const noexcept { return fPosition; }
  void SetPosition(int32_t Value);
  // At least 1.
  int32_t Increment() const noexcept { return fIncrement; }
  void SetIncrement(int32_t Value);
  bool Wrap() const noexcept { return fWrap; }
  void SetWrap(bool Value) noexcept { fWrap = Value; }
  // The edit that shows Position (not owned; nullptr: none). Its text is
  // written at each press; it is not read.
  TEdit* Associate() const noexcept { return fAssociate; }
  void SetAssociate(TEdit* Value);

  // The arrow Button pressed, as by the mouse.
  void ClickButton(TUDBtnType Button);

  using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
  // (Hides the control's plain OnClick: an up-down reports which arrow.)
  TUDClickEvent OnClick;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  int32_t fMin = 0;
  int32_t fMax = 100;
  int32_t fPosition = 0;
  int32_t fIncrement = 1;
  bool fWrap = false;
  TEdit* fAssociate = nullptr;
  // The arrow held down (-1: none), drawn sunken.
  int32_t fPressed = -1;
};

}  // namespace varnexa
