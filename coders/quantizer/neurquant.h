#pragma once
// The colour quantizer module: a palette of at most 256 colours for an image
// and the palette index of any colour.

#include "coders/quantizer/quantizer.h"
