#pragma once
// Private to the UI kit: what the viewer's ready-made toolbars and its
// hover toolbar share.

#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TVarnexaViewToolbarParams;

// The global settings' toolbar parameters of a viewer mode.
TVarnexaViewToolbarParams* vtbViewParams(TVXViewMode Mode);

}  // namespace varnexa
