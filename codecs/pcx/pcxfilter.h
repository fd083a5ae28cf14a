#pragma once
// The PCX and DCX module: reading, writing and page insertion.

#include "codecs/pcx/pcx_codec.h"
