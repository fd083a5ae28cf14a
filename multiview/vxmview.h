#pragma once
// The thumbnail grid: its types and the control classes.

#include "multiview/mview_types.h"
#include "multiview/varnexa_mview.h"
