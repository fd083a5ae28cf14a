#pragma once
// Changing a file in place (deleting a frame, inserting a page, patching a
// header) without putting it at risk.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Opens FileName for reading and writing with ShareMode (so it raises as an
// open for writing would: EFOpenError for a file that is missing, write-
// protected or in use), hands Edit a copy of its bytes in memory, and, when
// Edit returns true (it changed them), writes them to a new file that takes
// FileName's place in one step (see TSaveFileStream). When Edit returns
// false or raises, or the new file cannot be written whole, the file stays
// as it was; an exception is passed on.
void rewriteFile(const std::string& FileName, uint16_t ShareMode, const std::function<bool(TStream&)>& Edit);

}  // namespace varnexa
