#pragma once
// The pack's log files (the debug log, the scanner engine's log): opened
// never through a symbolic link, private to their owner, written whole.

#include <string>

#include "platform/rtl/export.h"

namespace varnexa::detail {

// Opens a log file for writing with Flags added (O_CREAT | O_TRUNC, or
// O_APPEND): never through a symbolic link at Path, and created readable and
// writable by its owner only. Returns the descriptor, or -1 with errno set.
VARNEXA_INTERNAL_API int openLog(const std::string& Path, int Flags);
// Writes all of Text; false with errno set when a write fails.
VARNEXA_INTERNAL_API [[nodiscard]] bool writeAll(int Fd, const std::string& Text);

}  // namespace varnexa::detail
