#pragma once
// The items of the ready-made drop-down groups (the selection, measuring,
// layer-creating, colour, retouching, new-layer, arranging and aligning
// commands of a viewer), shared by the hover toolbar's drop-down buttons
// and the popup menus' sub-menus. Private to the UI kit.

#include <cstdint>

namespace varnexa {

class TBasicAction;
class TComponent;
class TMenuItem;
class TPopupMenu;
class TVarnexaView;

namespace detail {

// Appends the items of the drop-down ButtonID (1016, 1017, 1019, 1031,
// 1041, 2003 or 5000, 2048, 2053; any other adds nothing) to Menu or, when
// Menu is nullptr, under ParentItem; with neither it does nothing. The
// actions belong to that menu or item and are bound to View when it is
// given. Items of a popup menu get no image; items under a menu item get
// the action's ImageIndex - 2000, or none when that is negative or the
// action is not a plain command.
void fillButtonSubMenu(TPopupMenu* Menu, TMenuItem* ParentItem, int32_t ButtonID, TVarnexaView* View);

// Binds a ready-made action to the control it serves, when the action's
// family can be bound to that kind of control (viewer, grid, folder grid,
// rich-edit control); anything else is left to the platform's dispatch.
void bindReadyMadeAction(TBasicAction* Action, TComponent* Served);

// The ready-made action's show kind: 0 plain command, 1 check box, 2 radio
// button (TVXActionType); actions of other families count as commands.
int32_t readyMadeActionType(TBasicAction* Action);

}  // namespace detail
}  // namespace varnexa
