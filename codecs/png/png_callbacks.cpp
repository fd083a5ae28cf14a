// The error and warning functions the PNG reader and writer hand to their
// engine.

#include <cstring>
#include <string>

#include "codecs/png/png_format_p.h"
#include "foundation/failure.h"

namespace varnexa::png {

void onEngineError(void* errorPtr, const char* message) noexcept {
  auto* errors = static_cast<PngErrorRecord*>(errorPtr);
  if (errors == nullptr) return;
  if (message != nullptr && std::strcmp(message, "Extra compressed data") == 0) {
    errors->ExtraData = true;
    return;
  }
  errors->ExtraData = false;
  // The engine holds the flag alone; a record around it takes the one
  // failure path.
  TProgressRec target;
  target.Aborting = errors->Aborting;
  try {
    abortWith(target, std::string("PNG: ") + (message != nullptr ? message : "library error"));
  } catch (...) {
    // Without memory for the text the flag still goes up.
    abortWith(target, {});
  }
}

void onEngineWarning(void* /*errorPtr*/, const char* /*message*/) noexcept {}

}  // namespace varnexa::png
