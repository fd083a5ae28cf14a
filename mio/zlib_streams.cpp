/*
 * Puts zlib compression and decompression behind the stream interface, using a 64 KiB buffer
 * between zlib and another stream. Both classes keep their z_stream and buffer in a State on the
 * heap. Written bytes pass through State::pump, which runs deflate and drains its output into the
 * target; finish() has to come last to write the tail. Reading runs inflate straight into the
 * caller's memory and refills the input buffer from the source when it runs dry. The other stream
 * is only pointed to, so it must outlive the reads, writes and finish().
 */
#include "mio/zlib_streams_p.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace varnexa::detail {

namespace {
constexpr size_t kPiece = 64 * 1024;
}

struct ZlibCompressStream::State {
  TStream* target = nullptr;
  z_stream z{};
  std::vector<uint8_t> out = std::vector<uint8_t>(kPiece);
  int64_t written = 0;
  bool finished = false;

  void pump(int flush) {
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // Z_BUF_ERROR is let through on purpose: if the last round filled the buffer exactly, the
      // next one may have nothing to add, writes 0 bytes and ends the loop.
      const int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) throw EWriteError("Compression error");
      target->WriteBuffer(out.data(), static_cast<int64_t>(out.size() - z.avail_out));
      if (rc == Z_STREAM_END) return;
    } while (z.avail_out == 0 || (flush == Z_FINISH));
  }
};

ZlibCompressStream::ZlibCompressStream(TStream& Target) : fState(std::make_unique<State>()) {
  fState->target = &Target;
  if (deflateInit2(&fState->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EOutOfMemory("Compression error");
}

ZlibCompressStream::~ZlibCompressStream() { deflateEnd(&fState->z); }

int64_t ZlibCompressStream::Read(void*, int64_t) { throw EReadError("Invalid stream operation"); }

int64_t ZlibCompressStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (fState->finished) throw EWriteError("Invalid stream operation");
  const auto* bytes = static_cast<const uint8_t*>(Buffer);
  int64_t left = Count;
  while (left > 0) {
    // avail_in is a uInt, so large counts are split. With a 32-bit uInt, 5,000,000,000 bytes go as
    // 2147483647, 2147483647 and 705032706.
    const auto piece = static_cast<uInt>(std::min<int64_t>(left, std::numeric_limits<uInt>::max() / 2));
    fState->z.next_in = const_cast<Bytef*>(bytes);
    fState->z.avail_in = piece;
    fState->pump(Z_NO_FLUSH);
    bytes += piece;
    left -= piece;
  }
  fState->written += Count;
  return Count;
}

int64_t ZlibCompressStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return fState->written;
  throw EStreamError("Invalid stream operation");
}

void ZlibCompressStream::finish() {
  if (fState->finished) return;
  // Set before pumping, so a finish() that throws is not run again by a second call.
  fState->finished = true;
  fState->z.next_in = nullptr;
  fState->z.avail_in = 0;
  fState->pump(Z_FINISH);
}

struct ZlibDecompressStream::State {
  TStream* source = nullptr;
  z_stream z{};
  std::vector<uint8_t> in = std::vector<uint8_t>(kPiece);
  int64_t produced = 0;
  bool ended = false;
};

ZlibDecompressStream::ZlibDecompressStream(TStream& Source) : fState(std::make_unique<State>()) {
  fState->source = &Source;
  if (inflateInit2(&fState->z, 15) != Z_OK) throw EOutOfMemory("Decompression error");
}

ZlibDecompressStream::~ZlibDecompressStream() { inflateEnd(&fState->z); }

int64_t ZlibDecompressStream::Read(void* Buffer, int64_t Count) {
  // Once the end has been seen, inflate is not called again and further reads answer 0.
  if (Count <= 0 || fState->ended) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int64_t done = 0;
  z_stream& z = fState->z;
  while (done < Count && !fState->ended) {
    const auto want = static_cast<uInt>(std::min<int64_t>(Count - done, std::numeric_limits<uInt>::max() / 2));
    z.next_out = out + done;
    z.avail_out = want;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const uInt made = want - z.avail_out;
    done += made;
    if (rc == Z_STREAM_END) {
      fState->ended = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw EReadError("Broken compressed data");
    } else if (made == 0 && z.avail_in == 0) {
      // inflate has used all it was given: the next piece of the source.
      const int64_t n = fState->source->Read(fState->in.data(), static_cast<int64_t>(fState->in.size()));
      // The source ran out before inflate reported the end of the stream, so the data are cut.
      // This is an error, not a short read.
      if (n <= 0) throw EReadError("Compressed data end early");
      z.next_in = fState->in.data();
      z.avail_in = static_cast<uInt>(n);
    }
  }
  fState->produced += done;
  return done;
}

bool ZlibDecompressStream::atEnd() {
  uint8_t probe = 0;
  // The last data byte can be delivered before the checksum is processed; asking for one more
  // makes inflate go through it. When data do follow, the probe byte is consumed and counted in
  // the position.
  return Read(&probe, 1) == 0;
}

int64_t ZlibDecompressStream::Write(const void*, int64_t) { throw EWriteError("Invalid stream operation"); }

int64_t ZlibDecompressStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return fState->produced;
  throw EStreamError("Invalid stream operation");
}

}  // namespace varnexa::detail
