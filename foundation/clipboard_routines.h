#pragma once
// Named clipboard formats and opening the clipboard.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"

namespace varnexa {

// The named formats now on the clipboard, one item per format: its name,
// with the format id as the item's object (the id cast to a pointer, not an
// object; nothing to free). Predefined formats have no name and are left out.
VARNEXA_API std::unique_ptr<TStringList> VXListClipboardFormats();

// The id of the named format on the clipboard, ignoring case; 0 when no data
// of that format is there.
VARNEXA_API uint32_t VXFindClipboardFormat(const std::string& Name);

// Opens the clipboard, trying up to 10 times 20 ms apart; false when it
// stayed unavailable. A successful open is ended by Clipboard()->Close().
[[nodiscard]] VARNEXA_API bool VXOpenClipboardRetry();

}  // namespace varnexa
