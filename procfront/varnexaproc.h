#pragma once
// The processing module's pixel-format part: bilevel conversion, colour
// reduction, the pixel-format helpers and the module's start routine.

#include "procfront/bilevel.h"
#include "procfront/colour_reduction.h"
#include "procfront/dialog_params.h"
#include "procfront/format_converter.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/proc_component.h"
#include "procfront/proc_unit.h"
#include "procfront/undo.h"
