#pragma once
// zlib-format (RFC 1950) streams over another stream: the compressed part
// of a snapshot. Private to the module.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/streams.h"

namespace varnexa::detail {

// Deflates what is written to it into Target (default level, 15-bit
// window). finish() writes the rest and the checksum; a stream freed
// without finish() leaves Target with an incomplete zlib stream.
class ZlibCompressStream : public TStream {
public:
  explicit ZlibCompressStream(TStream& Target);
  ~ZlibCompressStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Only the position (bytes written so far) can be asked; the size is
  // unknown (-1).
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return -1; }
  void finish();

private:
  struct State;
  std::unique_ptr<State> fState;
};

// Inflates from Source as it is read. It reads Source in pieces, so Source
// may be left past the end of the compressed data. Broken data raise
// EReadError. Only the position can be asked; the size is unknown (-1).
class ZlibDecompressStream : public TStream {
public:
  explicit ZlibDecompressStream(TStream& Source);
  ~ZlibDecompressStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return -1; }
  // True when the compressed data end here, their checksum verified; false
  // when more data follow. Raises EReadError for data that are cut or
  // broken.
  [[nodiscard]] bool atEnd();

private:
  struct State;
  std::unique_ptr<State> fState;
};

}  // namespace varnexa::detail
