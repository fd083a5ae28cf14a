#pragma once
// The Qt font of a logical font, shared by the GDI and GDI+ drawing code.
// Private to platform/gui (names Qt types).

#include <QtGui/QFont>

#include "platform/gui/gdi_types.h"
#include "platform/rtl/export.h"

namespace varnexa::detail {

// Face, weight, style and size of lf (a negative height is the character
// height, a positive one the cell); Smooth chooses anti-aliased glyphs.
VARNEXA_INTERNAL_API QFont qfontOf(const LOGFONT& lf, bool Smooth);

}  // namespace varnexa::detail
