// TVarnexaView: the special-key query with the arrow-key step, and pen input
// turned into down, move, up and hover events with pressure for the
// application and the brush-like tools.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/pointer_input.h"
#include "viewer/brush_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

constexpr int32_t kArrowStepFine = 1;
constexpr int32_t kArrowStepCoarse = 10;
// The pressure that no real pen reports: the next move always counts as a
// change.
constexpr int32_t kPenPressureReset = 99999;

TShiftState penHeldModifiers() {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  return shift;
}

// The shift state of a key message: Shift and Ctrl as held now, Alt from
// the key data's context bit as well.
TShiftState specialKeyShiftState(uint32_t KeyData) {
  TShiftState shift = penHeldModifiers();
  if (KeyData & 0x20000000u) shift.Include(ssAlt);
  return shift;
}

TVXPointerFlags pointerFlagsOf(uint32_t Flags) {
  struct FlagMember {
    uint32_t bit;
    TVXPointerFlag member;
  };
  static constexpr FlagMember kMembers[] = {
      {POINTER_FLAG_NEW, ptrNew},
      {POINTER_FLAG_INRANGE, ptrInRange},
      {POINTER_FLAG_INCONTACT, ptrContact},
      {POINTER_FLAG_FIRSTBUTTON, ptrPrimaryAction},
      {POINTER_FLAG_SECONDBUTTON, ptrSecondaryAction},
      {POINTER_FLAG_THIRDBUTTON, ptrThirdButton},
      {POINTER_FLAG_FOURTHBUTTON, ptrFourthButton},
      {POINTER_FLAG_FIFTHBUTTON, ptrFifthButton},
      {POINTER_FLAG_PRIMARY, ptrPrimaryPointer},
      {POINTER_FLAG_CONFIDENCE, ptrConfident},
      {POINTER_FLAG_CANCELED, ptrCanceled},
  };
  TVXPointerFlags result;
  for (const FlagMember& m : kMembers)
    if (Flags & m.bit) result.Include(m.member);
  return result;
}

}  // namespace

void TVarnexaView::Impl::handleWantSpecialKey(TMessage& Message) {
  const std::shared_ptr<bool> alive = links.aliveToken;
  const auto charCode = uint16_t(Message.WParam);
  const TShiftState shift = specialKeyShiftState(uint32_t(Message.LParam));
  bool handled = false;
  if (owner->OnSpecialKey) {
    const TVXSpecialKeyEvent handler = owner->OnSpecialKey;
    handler(owner, charCode, shift, handled);
    if (!*alive) return;
  }
  if (handled) {
    Message.Result = 1;
    return;
  }
  // The platform asks only while the key is being pressed, so an arrow key
  // here is down.
  if (charCode >= VK_LEFT && charCode <= VK_DOWN) {
    Message.Result = 1;
    owner->ArrowKeyStep(charCode, shift);
    if (!*alive) return;
    // Then the selected grip of a shown ruler moves.
    if (!owner->ShowRulers().Empty()) owner->RulerParams()->HandleSpecialKey(charCode, shift);
  }
}

void TVarnexaView::ArrowKeyStep(uint16_t Key, TShiftState Shift) {
  if (Key < VK_LEFT || Key > VK_DOWN) return;
  const TVXShiftLock lock = fImpl->tools.shiftKeyLock;
  const int32_t step =
      Shift.Contains(ssShift) || lock.Contains(vxssShift_FastMove) ? kArrowStepCoarse : kArrowStepFine;
  const bool sizing = Shift.Contains(ssCtrl) || lock.Contains(vxssCtrl_KeySizing);
  int32_t dx = 0, dy = 0;
  switch (Key) {
    case VK_LEFT: dx = -step; break;
    case VK_UP: dy = -step; break;
    case VK_RIGHT: dx = step; break;
    default: dy = step; break;
  }
  const TVXSelectionOptions selOptions = SelectionOptions();
  if (Selected() && selOptions.Contains(vxsoAllowMoveByKeyboard)) {
    MoveSelection(dx, dy, sizing);
    return;
  }
  const int32_t cur = LayersCurrent();
  if (cur > 0 && LayerOptions().Contains(loKeyboardShortcuts)) {
    // The selected layers move, or with sizing grow or shrink (never below
    // one pixel), each by the step.
    for (const auto& layer : fImpl->layers.list) {
      if (!layer->Selected()) continue;
      if (sizing) {
        layer->SetWidth(std::max(1, layer->Width() + dx));
        layer->SetHeight(std::max(1, layer->Height() + dy));
      } else {
        layer->SetPosX(layer->PosX() + dx);
        layer->SetPosY(layer->PosY() + dy);
      }
    }
    const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
    Update();
    if (!*alive) return;
    DoLayerNotify(cur, sizing ? vxlResized : vxlMoved);
    return;
  }
  if (selOptions.Contains(vxsoAllowMoveByKeyboard)) SetViewXY(ViewX() + dx, ViewY() + dy);
}

void TVarnexaView::Impl::handlePointerUpdate(TMessage& Message) {
  TVXCursorToolInteraction* tool = nullptr;
  for (const auto& ui : tools.userInteractions) {
    if (auto* c = dynamic_cast<TVXCursorToolInteraction*>(ui.get()); c && c->Enabled()) {
      tool = c;
      break;
    }
  }
  if (!owner->OnPointer && !owner->OnPointerEx && !tool) return;
  const uint32_t pointerId = LOWORD(uintptr_t(Message.WParam));
  const uint32_t messageFlags = HIWORD(uintptr_t(Message.WParam));
  POINTER_PEN_INFO info;
  if (!GetPointerPenInfo(pointerId, &info)) return;
  const TVXPointerFlags flags = pointerFlagsOf(messageFlags);
  TMouseButton button = mbMiddle;
  if (messageFlags & POINTER_FLAG_FIRSTBUTTON) button = mbLeft;
  if (messageFlags & POINTER_FLAG_SECONDBUTTON) button = mbRight;
  TVXPointerEventType event = vxpeOther;
  const bool contact = (messageFlags & POINTER_FLAG_INCONTACT) != 0;
  if (contact) {
    event = input.penContact ? vxpeMove : vxpeDown;
    input.penContact = true;
  } else {
    event = input.penContact ? vxpeUp : ((messageFlags & POINTER_FLAG_INRANGE) ? vxpeHover : vxpeOther);
    input.penContact = false;
  }
  TShiftState shift = penHeldModifiers();
  const TPoint origin = owner->ClientOrigin();
  const int32_t x = int16_t(LOWORD(uintptr_t(Message.LParam))) - origin.X;
  const int32_t y = int16_t(HIWORD(uintptr_t(Message.LParam))) - origin.Y;
  const int32_t pressure = int32_t(std::min<uint32_t>(info.pressure, INT32_MAX));
  bool changed = true;
  if (event == vxpeMove || event == vxpeHover) {
    changed = !(x == input.penLastX && y == input.penLastY && pressure / 10 == input.penLastPressure / 10);
    input.penLastX = x;
    input.penLastY = y;
    input.penLastPressure = pressure;
  } else {
    input.penLastPressure = kPenPressureReset;
  }
  const std::shared_ptr<bool> alive = links.aliveToken;
  if (changed && owner->OnPointer) {
    const TVXPointerEvent handler = owner->OnPointer;
    handler(owner, event, button, shift, x, y, pressure);
    if (!*alive) return;
  }
  if (owner->OnPointerEx) {
    const TVXPointerExEvent handler = owner->OnPointerEx;
    handler(owner, event, button, shift, x, y, pressure, flags, info);
    if (!*alive) return;
  }
  if (!changed || (event != vxpeDown && event != vxpeMove && event != vxpeUp)) return;
  // The handlers may have changed the tools: the first enabled cursor tool
  // is looked up again.
  for (const auto& ui : tools.userInteractions) {
    if (auto* c = dynamic_cast<TVXCursorToolInteraction*>(ui.get()); c && c->Enabled()) {
      c->PointerEvent(event, button, shift, x, y, pressure);
      return;
    }
  }
}

}  // namespace varnexa
