#pragma once
// The ready-made actions on the layers of a single-image viewer.

#include "uikit/layer_actions_mouse.h"
#include "uikit/layer_actions_single.h"
