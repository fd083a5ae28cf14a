/*
 * Reads and writes the 12-byte frame that goes around an image in a stream, and gives the codecs
 * two small helpers. Writing reserves room for the header, runs the body and then goes back to
 * fill in the size, so the stream must be able to seek backwards. Reading leaves the position at
 * the data or back where it began.
 */
#include "io/codec_support.h"

#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/failure.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

bool readStreamHeader(TStream& Stream, const char* Tag, int64_t& DataSize) {
  const int64_t start = Stream.Position();
  uint8_t header[kStreamHeaderSize] = {};
  const size_t tagLength = std::strlen(Tag);
  if (Stream.Read(header, kStreamHeaderSize) != kStreamHeaderSize || std::memcmp(header, Tag, tagLength) != 0) {
    Stream.SetPosition(start);
    return false;
  }
  uint32_t size = 0;
  // Starts at header[11], the highest byte: 10 01 00 00 gives 0x110, which is 272.
  for (int i = 3; i >= 0; --i) size = (size << 8) | header[8 + i];
  // The field is signed; a negative size frames nothing.
  DataSize = static_cast<int32_t>(size) < 0 ? 0 : size;
  return true;
}

void writeFramed(TStream& Stream, const char* Tag, TProgressRec& Progress, const std::function<void()>& Body) {
  const int64_t start = Stream.Position();
  const uint8_t placeholder[kStreamHeaderSize] = {};
  if (Stream.Write(placeholder, kStreamHeaderSize) != kStreamHeaderSize)
    return abortWith(Progress, "the stream refused the image's stream header");
  Body();
  const int64_t end = Stream.Position();
  uint8_t header[kStreamHeaderSize] = {};
  std::memcpy(header, Tag, std::strlen(Tag));
  // Counts only what Body wrote: start 100 and end 1112 give 1000.
  const auto size = static_cast<uint32_t>(static_cast<int32_t>(end - start - kStreamHeaderSize));
  for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  Stream.SetPosition(start);
  if (Stream.Write(header, kStreamHeaderSize) != kStreamHeaderSize)
    abortWith(Progress, "the stream refused the image's stream header");
  // Without this the next write would land on the image data.
  Stream.SetPosition(end);
}

int64_t remainingBytes(TStream& Stream) {
  const int64_t left = Stream.Size() - Stream.Position();
  return left > 0 ? left : 0;
}

std::unique_ptr<TVXMask> alphaAsMask(TVXBitmap& Bitmap) {
  if (!Bitmap.HasAlphaChannel()) return nullptr;
  auto mask = std::make_unique<TVXMask>();
  Bitmap.AlphaChannel()->CopyToTVXMask(mask.get());
  return mask;
}

}  // namespace varnexa::detail
