#pragma once
// The definitions module: records, enumerations, procedure types, the pack's
// exception and the small shared classes.

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "foundation/word_ids.h"
