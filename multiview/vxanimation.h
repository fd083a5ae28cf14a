#pragma once
// The animation base of the thumbnail grid: TVXAnimation and its per-image
// records.

#include "multiview/mview_animation.h"
