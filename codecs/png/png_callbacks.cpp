// The error and warning functions the PNG reader and writer hand to their
// engine.

#include <cstring>

#include "codecs/png/png_format_p.h"

namespace varnexa::png {

void onEngineError(void* errorPtr, const char* message) noexcept {
  auto* errors = static_cast<TVXPngErrorRecord*>(errorPtr);
  if (errors == nullptr) return;
  if (message != nullptr && std::strcmp(message, "Extra compressed data") == 0) {
    errors->ExtraData = true;
    return;
  }
  errors->ExtraData = false;
  if (errors->Aborting != nullptr) *errors->Aborting = true;
}

void onEngineWarning(void* /*errorPtr*/, const char* /*message*/) noexcept {}

}  // namespace varnexa::png
