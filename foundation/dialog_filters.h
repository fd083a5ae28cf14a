#pragma once
// File-dialog filter texts: entries of a description and a pattern list, all
// separated by "|" ("JPEG (*.jpg)|*.jpg;*.jpeg|Bitmap (*.bmp)|*.bmp");
// patterns within an entry are separated by ";". Filter indexes count entries
// from 1, as the dialogs do.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

// The entry that mentions Ext (with its dot, any case; the filter is searched
// as written): the first mention, or with WantLater and not SkipFirst the
// third mention when there is one, so that the leading entry of an open
// dialog's filter, which names every extension twice, is passed over. 1 when
// Ext is not found.
VARNEXA_API int32_t VXFilterIndexOfExt(const std::string& Filter, const std::string& Ext, bool SkipFirst,
                           bool WantLater);

// The first extension of entry FilterIndex's patterns, lower case with its
// dot: "*.JPG;*.jpeg" gives ".jpg". Empty when there is no such entry.
VARNEXA_API void VXFilterExtension(const std::string& Filter, int32_t FilterIndex, std::string& Ext);

}  // namespace varnexa
