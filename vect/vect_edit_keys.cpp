// TVarnexaVect's keys while it has the focus: Escape and F2 for in-place
// editing, then the viewer's own, then a single selected user-defined
// object's.

#include <memory>

#include "platform/gui/keyboard.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

constexpr int32_t kEditKeyF2 = VK_F1 + 1;

}  // namespace

void TVarnexaVect::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    if (fInserting == vxkPOLYLINE && fPolylineEndingMode != vxemManual) {
      mouseFinishPolyline();
      Update();
    } else {
      endTextEditing();
      if (fTextEditing != -1) {
        fTextEditing = -1;
        Update();
      }
    }
  } else if (Key == kEditKeyF2 && !fSelObj.empty()) {
    const int32_t h = fSelObj.front();
    const TVXVObjectKind kind = fObjHeap[static_cast<size_t>(h)].Kind;
    if ((kind == vxkTEXT || kind == vxkMEMO) && fTextEditing != h) {
      const std::shared_ptr<bool> editAlive = AliveToken();
      CancelInteracts();
      if (!*editAlive) return;
      fTextEditing = h;
      startTextEditing();
      Update();
    }
  }
  // The application's key handler (or an undo step it hears of) may free
  // the viewer: then there is no selection left to hand the key to.
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::KeyDown(Key, Shift);
  if (!*alive) return;
  // A user-defined object that is the only one selected hears the key too.
  if (SelObjectsCount() != 1) return;
  TVXVObject* obj = GetObjRecord(GetSelObjects(0));
  if (obj != nullptr && obj->Kind == vxkEXTENDED && obj->extendedObject) obj->extendedObject->KeyDown(Key, Shift);
}

}  // namespace varnexa
