#pragma once
// The ready-made popup menus: each builder clears a popup menu and fills it
// with items bound to newly made ready-made actions, sub-menus and
// separators, following the button groups of a set (the same groups and
// ButtonIDs as the toolbars). Before an item is added the global settings'
// OnAddPopupMenuItem may veto it (Sender the served control, the menu's
// ToolbarID, the item's ButtonID); items inside sub-menus pass no veto.
//
// Images: an action item shows button image id - 2000 of the settings'
// PopupMenuImageList (which the caller gives the menu), or none when the
// action is a check box or radio button; a sub-menu item shows its own.
//
// The actions belong to the served control (the viewer, the edit control,
// the grid) and are bound to it where their family allows; the layer
// actions of the layer-grid menu belong to the grid's attached viewer, the
// actions of a sub-menu to its item.

#include <cstdint>

#include "foundation/settings_types.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TPopupMenu;
class TVarnexaMView;
class TVarnexaView;
class TWinControl;

// Frees every item of PopupMenu with all its sub-items.
VARNEXA_API void VXClearPopupMenu(TPopupMenu* PopupMenu);

// The viewer's menu; ToolbarID is 11000 plus the viewer's interaction mode.
// Kind-dependent items need View's FirstSelectedLayer to be of their kind.
VARNEXA_API void VXFillViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaView* View, const TVarnexaViewButtons& Buttons,
                                     int32_t ToolbarID);

// The editing menu (ToolbarID 14000) of the pack's rich-text editor
// (TVXRichEdit) or of its one-line edit (TVXEdit); the edit gets only the
// undo, clipboard, delete and select-all items, the editor also redo, paste
// as plain text, the files, printing, the font and its styles, the
// alignments, bullets and numbering. For any other control (a platform
// rich edit too) the menu is only cleared.
VARNEXA_API void VXFillRichEditPopupMenu(TPopupMenu* PopupMenu, TWinControl* Edit, const TVXRichEditButtons& Buttons);

// A thumbnail grid's menu; the folder items only for a TVarnexaFolderMView.
VARNEXA_API void VXFillMViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaMView* Grid, const TVarnexaMViewButtons& Buttons,
                                      int32_t ToolbarID);

// A layer grid's menu; its layer actions work on the grid's
// AttachedVarnexaView (and are left out without one).
VARNEXA_API void VXFillLayerMViewPopupMenu(TPopupMenu* PopupMenu, TVarnexaMView* Grid,
                                           const TVarnexaLayerMViewButtons& Buttons, int32_t ToolbarID);

}  // namespace varnexa
