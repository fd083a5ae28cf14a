#pragma once
// Private to the platform layer: the toolkit cursor of a cursor id.

#include <QtGui/QCursor>

#include "platform/gui/cursors.h"
#include "platform/rtl/export.h"

namespace varnexa::detail {

// The stock shape or the registered image of Cursor; the arrow for an
// unknown id and for crDefault. Needs the GUI application.
VARNEXA_INTERNAL_API QCursor toolkitCursorOf(TCursor Cursor);

}  // namespace varnexa::detail
