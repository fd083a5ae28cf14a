#pragma once
// What the JPEG 2000 reader and writer share: OpenJPEG streams over memory,
// the library's messages, the engine check and row progress.

#include <openjpeg.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/progress_steps.h"

namespace varnexa::detail::j2k {

// Bytes the decoder reads from.
struct MemorySource {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};

// Bytes the encoder writes to; it may seek back over what it wrote.
struct MemorySink {
  std::vector<uint8_t> bytes;
  uint64_t position = 0;
};

struct StreamDeleter {
  void operator()(opj_stream_t* s) const noexcept { opj_stream_destroy(s); }
};
struct CodecDeleter {
  void operator()(opj_codec_t* c) const noexcept { opj_destroy_codec(c); }
};
struct ImageDeleter {
  void operator()(opj_image_t* i) const noexcept { opj_image_destroy(i); }
};
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

StreamPtr readStream(MemorySource& Source);
StreamPtr writeStream(MemorySink& Sink);

// The first error the library reports for a codec (its warnings are
// dropped); the handlers point at it, so it outlives the codec.
struct Messages {
  std::string error;
};
void installHandlers(opj_codec_t* Codec, Messages& Into);

// The decoder sets up every tile the image-and-tile-size segment announces
// (kilobytes each) before it reads a tile, so the grid is weighed against
// the code stream first: each tile carries at least one tile-part, a
// start-of-tile segment and a start-of-data marker, kMinTileBytes. Data is a
// JP2 file or a bare code stream; true when the grid fits (or there is no
// segment to weigh, which the decoder then refuses), else false with Reason.
inline constexpr int64_t kMinTileBytes = 12 + 2;
[[nodiscard]] bool tileGridFits(const uint8_t* Data, size_t Size, std::string& Reason);

// Raises EVXJPEG2000Exception with the required-library text when the
// settings choose the codec library as the engine.
void requireOwnEngine();

// Fails the operation with "JPEG 2000: " and Reason.
inline void fail(TProgressRec& Progress, const std::string& Reason) { abortWith(Progress, "JPEG 2000: " + Reason); }

}  // namespace varnexa::detail::j2k
