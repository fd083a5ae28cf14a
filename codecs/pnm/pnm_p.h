#pragma once
// What the portable pixmap and WBMP sources share: a read-ahead byte source
// over a stream, the header tokenizer, the progress protocol, and the
// working copy of a bitmap in the pixel format a writer needs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/failure.h"
#include "foundation/progress_steps.h"

namespace varnexa {

class TStream;
class TVXBitmap;

namespace detail::pnm {

// Reads ahead of the caller in blocks and gives the unread bytes back to the
// stream (by seeking) when it goes, so the stream ends up just past the bytes
// the caller took.
class StreamBytes {
public:
  explicit StreamBytes(TStream* Stream) : fStream(Stream) {}
  ~StreamBytes();
  StreamBytes(const StreamBytes&) = delete;
  StreamBytes& operator=(const StreamBytes&) = delete;

  // The next byte, or -1 at the end of the stream.
  int next() {
    if (fPos == fLen && !refill()) return -1;
    return fBuffer[fPos++];
  }
  bool atEnd() { return fPos == fLen && !refill(); }
  // Up to Count bytes into Buffer; the count read.
  int64_t read(void* Buffer, int64_t Count);
  // The bytes the stream holds after the caller's position; -1 when it
  // cannot tell.
  int64_t remaining();

private:
  bool refill();

  TStream* fStream;
  std::array<uint8_t, 4096> fBuffer{};
  size_t fPos = 0;
  size_t fLen = 0;
};

inline bool isTokenChar(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The trimmed comment text after "#", up to a line feed, a carriage return
// or the end (the terminator is consumed).
std::string trimmedComment(std::string Text);

// One header token (see VXPXMReadToken).
template <class Bytes>
std::string readToken(Bytes& In) {
  std::string token;
  for (;;) {
    const int c = In.next();
    if (c < 0) return token;
    if (isTokenChar(c)) {
      token.push_back(static_cast<char>(c));
      continue;
    }
    // The byte that ends a run of letters and digits is consumed with it.
    if (!token.empty()) return token;
    if (c == '#') {
      std::string comment;
      for (int d = In.next(); d >= 0 && d != '\n' && d != '\r'; d = In.next()) comment.push_back(static_cast<char>(d));
      return "#" + trimmedComment(std::move(comment));
    }
  }
}

// Bitmap itself when it is in Format, else a copy converted to Format that
// Holder keeps. Raises what the conversion raises.
TVXBitmap* inPixelFormat(TVXBitmap* Bitmap, TVXPixelFormat Format, std::unique_ptr<TVXBitmap>& Holder);

}  // namespace detail::pnm
}  // namespace varnexa
