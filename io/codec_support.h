#pragma once
// What the codecs' front-end glue shares: the 12-byte stream header that
// frames an image in a stream when the front end's StreamHeaders is set, and
// the image's alpha channel as a mask for a writer.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/definitions.h"

namespace varnexa {

class TStream;
class TVXBitmap;
class TVXMask;

namespace detail {

// The stream header: a tag of up to five bytes ("PCX2", "JFIF"), three
// reserved bytes and the little-endian size of the data after it.
inline constexpr int64_t kStreamHeaderSize = 12;

// The header at the stream's position: true when its tag is Tag, with the
// data size in DataSize and the position after the header; otherwise the
// position is put back and nothing is read.
[[nodiscard]] bool readStreamHeader(TStream& Stream, const char* Tag, int64_t& DataSize);
// Writes the image through Body framed by a header with Tag; a short write
// ends with abortWith.
void writeFramed(TStream& Stream, const char* Tag, TProgressRec& Progress, const std::function<void()>& Body);
// The bytes from the stream's position to its end (0 past the end).
int64_t remainingBytes(TStream& Stream);
// The image's alpha channel as a mask, or nullptr when it has none.
std::unique_ptr<TVXMask> alphaAsMask(TVXBitmap& Bitmap);

}  // namespace detail
}  // namespace varnexa
