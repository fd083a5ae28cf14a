/*
 * Hashes what is written to it and gives the digest as hexadecimal text. Whether m_MemStream
 * exists decides the mode. Unbuffered, Write feeds the hash at once and nothing can be read back.
 * Buffered, data goes to memory, where it can be read, sought, loaded and saved, and is hashed
 * only when GetHash is called.
 */
#include "foundation/hash_stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>
#include <optional>

#include "foundation/definitions.h"
#include "foundation/wide_file_stream.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/save_file_stream.h"

namespace varnexa {

namespace {

// An unknown id gives no value, which the constructor turns into an exception.
std::optional<QCryptographicHash::Algorithm> algorithmOf(uint16_t id) {
  switch (id) {
    case CALG_MD5: return QCryptographicHash::Md5;
    case CALG_SHA1: return QCryptographicHash::Sha1;
    case CALG_SHA_256: return QCryptographicHash::Sha256;
    case CALG_SHA_384: return QCryptographicHash::Sha384;
    case CALG_SHA_512: return QCryptographicHash::Sha512;
    default: return std::nullopt;
  }
}

// Being noreturn, it lets callers use m_MemStream right after the check.
[[noreturn]] void notBuffered(const char* operation) {
  throw EVXException(std::string(operation) + " error. Hash stream not Buffered, please create Buffered stream.");
}

}  // namespace

struct TVXHashStream::Impl {
  explicit Impl(QCryptographicHash::Algorithm algorithm) : hash(algorithm) {}

  void add(const void* data, int64_t count) {
    // QByteArrayView takes any size, but feeding bounded pieces keeps every
    // backend on its well-trodden path.
    constexpr int64_t kPiece = int64_t{1} << 30;
    const auto* bytes = static_cast<const char*>(data);
    for (int64_t done = 0; done < count;) {
      // A count of 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB.
      const int64_t n = std::min(count - done, kPiece);
      hash.addData(QByteArrayView(bytes + done, static_cast<qsizetype>(n)));
      done += n;
    }
  }

  QCryptographicHash hash;
  // Set once the digest is taken; the hash then refuses more data.
  bool finished = false;
  std::string digest;
};

TVXHashStream::TVXHashStream(uint16_t Algorithm, bool Buffered) {
  const auto algorithm = algorithmOf(Algorithm);
  if (!algorithm) throw EVXException("Unable to create Crypto Hash");
  if (Buffered) m_MemStream = std::make_unique<TMemoryStream>();
  fImpl = std::make_unique<Impl>(*algorithm);
}

TVXHashStream::~TVXHashStream() = default;

// Unbuffered, the first call closes the hash and later calls return the stored digest. Buffered,
// the entire memory stream is added whatever its position, and a second call throws because the
// finished hash takes no more data.
std::string TVXHashStream::GetHash() {
  if (m_MemStream) {
    if (fImpl->finished) throw EVXException("Unable to add hash data");
    fImpl->add(m_MemStream->Memory(), m_MemStream->Size());
  }
  if (!fImpl->finished) {
    fImpl->digest = fImpl->hash.result().toHex().toStdString();
    fImpl->finished = true;
  }
  return fImpl->digest;
}

int64_t TVXHashStream::Write(const void* Buffer, int64_t Count) {
  // Buffered writes skip the finished check, since they touch only the memory stream.
  if (m_MemStream) return m_MemStream->Write(Buffer, Count);
  if (fImpl->finished) throw EVXException("Unable to add hash data");
  // An empty write returns 0 and leaves the hash unchanged, but on a finished hash it still
  // throws.
  if (Buffer == nullptr || Count <= 0) return 0;
  fImpl->add(Buffer, Count);
  return Count;
}

int64_t TVXHashStream::Read(void* Buffer, int64_t Count) {
  if (!m_MemStream) notBuffered("Read");
  return m_MemStream->Read(Buffer, Count);
}

int64_t TVXHashStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (!m_MemStream) notBuffered("Seek");
  return m_MemStream->Seek(Offset, Origin);
}

void TVXHashStream::SaveToStream(TStream* Stream) {
  if (!m_MemStream) notBuffered("SaveToStream");
  m_MemStream->SaveToStream(Stream);
}

void TVXHashStream::SaveToFile(const std::u16string& filename) {
  // Refuse before the new file is made.
  if (!m_MemStream) notBuffered("SaveToStream");
  TSaveFileStream file(Utf16ToUtf8(filename));
  SaveToStream(&file);
  // Reached only when the copy did not throw.
  file.Commit();
}

void TVXHashStream::SaveToFile(const std::string& filename) { SaveToFile(Utf8ToUtf16(filename)); }

void TVXHashStream::LoadFromStream(TStream* Stream) {
  if (!m_MemStream) notBuffered("LoadFromStream");
  m_MemStream->LoadFromStream(Stream);
}

void TVXHashStream::LoadFromFile(const std::u16string& filename) {
  // Checked before the file is opened, so an unbuffered stream fails the same way whether or not
  // the file exists.
  if (!m_MemStream) notBuffered("LoadFromStream");
  TVXWideFileStream file(filename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TVXHashStream::LoadFromFile(const std::string& filename) { LoadFromFile(Utf8ToUtf16(filename)); }

}  // namespace varnexa
