#pragma once
// The layer module: the base class of every layer kind and its shared
// records and the owner interface.

#include "layers/layer.h"
#include "layers/layer_types.h"
#include "layers/layer_viewer.h"
