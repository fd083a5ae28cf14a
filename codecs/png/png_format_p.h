#pragma once
// The codec's callbacks for the engines, shared by the PNG reader and
// writer. Private to codecs/png.

#include <cstddef>
#include <cstdint>

#include "codecs/png/png_engine.h"
#include "foundation/definitions.h"
#include "foundation/progress_steps.h"

namespace varnexa::png {

// The error function of both directions: extra compressed data after the
// image is remembered (the reader tolerates it); any other error sets the
// abort flag and records the library's message as the reason.
void onEngineError(void* errorPtr, const char* message) noexcept;
// Warnings change nothing.
void onEngineWarning(void* errorPtr, const char* message) noexcept;

}  // namespace varnexa::png
