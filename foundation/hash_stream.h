#pragma once
// A stream whose written bytes feed a message digest.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Digest algorithm identifiers, as stored and passed by callers.
inline constexpr uint16_t CALG_MD5 = 0x8003;
inline constexpr uint16_t CALG_SHA1 = 0x8004;
inline constexpr uint16_t CALG_SHA_256 = 0x800C;
inline constexpr uint16_t CALG_SHA_384 = 0x800D;
inline constexpr uint16_t CALG_SHA_512 = 0x800E;

// Two phases: writes feed it, then GetHash finishes it and returns the digest
// as lower-case hexadecimal (32 digits for MD5, 40 for SHA-1).
//
// Unbuffered, each Write is hashed at once; Read, Seek (and with it Position
// and Size), SaveToStream and LoadFromStream raise EVXException, and once the
// digest is taken a further Write raises "Unable to add hash data" while
// GetHash returns the same digest again.
//
// Buffered, the bytes are kept in memory and the stream reads, seeks, saves
// and loads like a memory stream; GetHash hashes the whole content once, and a
// second GetHash raises "Unable to add hash data". SaveToFile replaces the
// file that was there only once the whole content is written.
//
// An unknown algorithm raises EVXException "Unable to create Crypto Hash".
class VARNEXA_API TVXHashStream : public TStream {
public:
  TVXHashStream(uint16_t Algorithm, bool Buffered);
  ~TVXHashStream() override;

  std::string GetHash();

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  void SaveToStream(TStream* Stream);
  void SaveToFile(const std::u16string& filename);
  void SaveToFile(const std::string& filename);
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::u16string& filename);
  void LoadFromFile(const std::string& filename);

private:
  struct Impl;

  std::unique_ptr<TMemoryStream> m_MemStream;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace varnexa
