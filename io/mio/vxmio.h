#pragma once
// The multi-image input/output front end.

#include "io/mio/varnexa_mio.h"
