#pragma once
// How the container reads and writes whole multi-image files: through the
// multi-image input/output front end, which lies above the container and
// installs these entry points at the formats module's start.

#include <cstdint>
#include <string>

namespace varnexa {

class TStream;
class TVXCustomMultiBitmap;

struct MultiFileIO {
  // Each adds to (writes) Target and answers the front end's success.
  bool (*readFile)(TVXCustomMultiBitmap& Target, const std::string& FileName, bool bCheckUnknown) = nullptr;
  bool (*readStream)(TVXCustomMultiBitmap& Target, TStream* Stream, int32_t FileType) = nullptr;
  bool (*writeFile)(TVXCustomMultiBitmap& Target, const std::string& FileName, int32_t FileType) = nullptr;
  bool (*writeStream)(TVXCustomMultiBitmap& Target, TStream* Stream, int32_t FileType) = nullptr;
};

// Done at start-up and finalisation, not while files are read or written.
void installMultiFileIO(const MultiFileIO& Hooks) noexcept;
const MultiFileIO& multiFileIO() noexcept;

}  // namespace varnexa
