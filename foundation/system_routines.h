#pragma once
// The utilities' small toolbox: text and number texts, file names and file
// facts, stream copies and Base64, the clipboard, text measuring and a few
// system queries.

#include "foundation/base64.h"
#include "foundation/clipboard_routines.h"
#include "foundation/file_routines.h"
#include "foundation/number_texts.h"
#include "foundation/stream_routines.h"
#include "foundation/string_routines.h"
#include "foundation/system_queries.h"
#include "foundation/text_measure.h"
#include "foundation/vision_pixel_types.h"
