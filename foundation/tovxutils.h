#pragma once
// The utilities module: colour and pixel-format facts, text conversions, pixel
// memory and small shared routines.

#include "foundation/byte_encoders.h"
#include "foundation/colour_spaces.h"
#include "foundation/foundation_streams.h"
#include "foundation/pixel_formats.h"
#include "foundation/pixel_memory.h"
#include "foundation/small_conversions.h"
#include "foundation/stream_records.h"
#include "foundation/system_info.h"
#include "foundation/system_routines.h"
#include "foundation/text_conversions.h"
