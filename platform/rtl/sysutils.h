#pragma once
// The run-time library's system utilities: format settings, Format, number
// texts, string routines, file names and files.

#include "platform/rtl/file_utils.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_format.h"
#include "platform/rtl/string_utils.h"
