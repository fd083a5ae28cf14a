#pragma once
// The layer module: the base class of every layer kind and its shared
// records, the owner interface and the effect hooks.

#include "layers/layer.h"
#include "layers/layer_effects.h"
#include "layers/layer_types.h"
#include "layers/layer_viewer.h"
