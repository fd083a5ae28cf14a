#pragma once
// The multi-image input/output front end.

#include "mio/varnexa_mio.h"
