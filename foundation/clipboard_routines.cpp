/*
 * Finds clipboard formats by name and opens a busy clipboard with a bounded wait. Every lookup
 * builds a fresh list, so an id describes the clipboard as it was at that moment.
 */
#include "foundation/clipboard_routines.h"

#include "platform/gui/clipboard.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/threads.h"

namespace varnexa {

std::unique_ptr<TStringList> VXListClipboardFormats() {
  auto list = std::make_unique<TStringList>();
  for (const uint32_t format : Clipboard()->Formats()) {
    const std::string name = GetClipboardFormatName(format);
    if (!name.empty()) list->AddObject(name, reinterpret_cast<TObject*>(static_cast<uintptr_t>(format)));
  }
  return list;
}

uint32_t VXFindClipboardFormat(const std::string& Name) {
  const auto formats = VXListClipboardFormats();
  const int32_t index = formats->IndexOf(Name);
  if (index < 0) return 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(formats->Objects(index)));
}

bool VXOpenClipboardRetry() {
  constexpr int kAttempts = 10;
  constexpr uint32_t kPauseMs = 20;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    try {
      Clipboard()->Open();
      return true;
    } catch (const Exception&) {
      // The pause also follows the tenth failure, so giving up takes at least about 200 ms.
      Sleep(kPauseMs);
    }
  }
  return false;
}

}  // namespace varnexa
