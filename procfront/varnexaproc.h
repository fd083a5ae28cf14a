#pragma once
// The processing module's pixel-format part: bilevel conversion, the
// pixel-format conversion and its helpers, the processing component and its
// undo store. (The module's start routine is the library's own:
// procfront/proc_unit.h.)

#include "procfront/bilevel.h"
#include "procfront/dialog_params.h"
#include "procfront/format_converter.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/proc_component.h"
#include "procfront/undo.h"
