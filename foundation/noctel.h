#pragma once
// The plug-in library module: finding, checking and loading the optional
// vision and codec libraries.

#include "foundation/plugin_loader.h"
