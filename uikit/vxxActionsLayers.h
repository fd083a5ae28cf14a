#pragma once
// The ready-made actions on the layers of a single-image viewer: adding
// layers and the layer list, layer and text properties, the layer mouse
// modes and alignment, and the single-layer actions.

#include "uikit/layer_actions_list.h"
#include "uikit/layer_actions_mouse.h"
#include "uikit/layer_actions_props.h"
#include "uikit/layer_actions_single.h"
