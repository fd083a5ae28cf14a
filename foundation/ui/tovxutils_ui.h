#pragma once
// The utilities that need the widget half: DPI scaling and placement of the
// pack's windows, the dialog font, hint boxes, the palette dialog and the
// colour prompts at a control, file drag and drop and the files' context
// menu, the item height of the shape pickers and the pack's one-line edit.

#include "foundation/ui/dpi_placement.h"
#include "foundation/ui/file_drag_drop.h"
#include "foundation/ui/hint_box.h"
#include "foundation/ui/palette_dialog.h"
#include "foundation/ui/shape_pickers.h"
#include "foundation/ui/shell_context_menu.h"
#include "foundation/ui/vx_edit.h"
