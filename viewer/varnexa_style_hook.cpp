/*
 * Turns on the style's frame painting and background erasing at construction and passes messages
 * on to the base hook.
 */
#include "viewer/varnexa_style_hook.h"

namespace varnexa {

TVarnexaStyleHook::TVarnexaStyleHook(TWinControl* AControl) : TScrollingStyleHook(AControl) {
  SetOverridePaintNC(true);
  SetOverrideEraseBkgnd(true);
}

void TVarnexaStyleHook::WndProc(TMessage& Message) { TScrollingStyleHook::WndProc(Message); }

}  // namespace varnexa
