/*
 * Gives the mouse tools their way back to the owning view: repaint requests, event notifications
 * and temporary cursor changes go through it, and each call does nothing without an owner.
 */
#include "viewer/user_interaction.h"

#include "viewer/varnexa_view.h"

namespace varnexa {

void TVXUserInteraction::Refresh() {
  if (fOwner != nullptr) fOwner->Invalidate();
}

void TVXUserInteraction::DoInteractionNotify(TVXUserInteractionEvent Event, int32_t Info) {
  if (fOwner != nullptr && fOwner->OnUserInteraction) fOwner->OnUserInteraction(fOwner, Event, Info);
}

void TVXUserInteraction::SetToolCursor(TCursor Cursor) {
  if (fOwner != nullptr) fOwner->SetTempCursor(Cursor, false);
}

void TVXUserInteraction::RestoreToolCursor() {
  if (fOwner != nullptr) fOwner->RestoreCursor();
}

}  // namespace varnexa
