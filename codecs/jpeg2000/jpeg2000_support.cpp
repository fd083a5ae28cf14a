#include <algorithm>
#include <cstring>

#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "codecs/jpeg2000/jpeg2000_p.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"

namespace varnexa {

TVXTmpStream::TVXTmpStream() = default;
TVXTmpStream::~TVXTmpStream() = default;

void j2000Cleanup() noexcept {}

namespace detail::j2k {

namespace {

OPJ_SIZE_T readBytes(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto& s = *static_cast<MemorySource*>(User);
  if (s.position >= s.size) return static_cast<OPJ_SIZE_T>(-1);
  const uint64_t n = std::min<uint64_t>(Count, s.size - s.position);
  std::memcpy(Buffer, s.data + s.position, n);
  s.position += n;
  return n;
}

OPJ_OFF_T skipIn(OPJ_OFF_T Count, void* User) {
  auto& s = *static_cast<MemorySource*>(User);
  if (Count < 0) {
    const uint64_t back = std::min<uint64_t>(static_cast<uint64_t>(-Count), s.position);
    s.position -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(Count), s.size - std::min(s.position, s.size));
  s.position += n;
  return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seekIn(OPJ_OFF_T To, void* User) {
  auto& s = *static_cast<MemorySource*>(User);
  if (To < 0 || static_cast<uint64_t>(To) > s.size) return OPJ_FALSE;
  s.position = static_cast<uint64_t>(To);
  return OPJ_TRUE;
}

OPJ_SIZE_T writeBytes(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto& s = *static_cast<MemorySink*>(User);
  if (s.position + Count > s.bytes.size()) s.bytes.resize(s.position + Count);
  std::memcpy(s.bytes.data() + s.position, Buffer, Count);
  s.position += Count;
  return Count;
}

OPJ_OFF_T skipOut(OPJ_OFF_T Count, void* User) {
  auto& s = *static_cast<MemorySink*>(User);
  if (Count < 0 && static_cast<uint64_t>(-Count) > s.position) return -1;
  s.position = static_cast<uint64_t>(static_cast<OPJ_OFF_T>(s.position) + Count);
  if (s.position > s.bytes.size()) s.bytes.resize(s.position);
  return Count;
}

OPJ_BOOL seekOut(OPJ_OFF_T To, void* User) {
  auto& s = *static_cast<MemorySink*>(User);
  if (To < 0) return OPJ_FALSE;
  s.position = static_cast<uint64_t>(To);
  if (s.position > s.bytes.size()) s.bytes.resize(s.position);
  return OPJ_TRUE;
}

void onError(const char* Message, void* User) {
  auto& m = *static_cast<Messages*>(User);
  if (!m.error.empty() || Message == nullptr) return;
  m.error = Message;
  while (!m.error.empty() && (m.error.back() == '\n' || m.error.back() == ' ')) m.error.pop_back();
}

void ignore(const char* /*Message*/, void* /*User*/) {}

}  // namespace

StreamPtr readStream(MemorySource& Source) {
  StreamPtr s(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  if (!s) return s;
  opj_stream_set_user_data(s.get(), &Source, nullptr);
  opj_stream_set_user_data_length(s.get(), Source.size);
  opj_stream_set_read_function(s.get(), readBytes);
  opj_stream_set_skip_function(s.get(), skipIn);
  opj_stream_set_seek_function(s.get(), seekIn);
  return s;
}

StreamPtr writeStream(MemorySink& Sink) {
  StreamPtr s(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!s) return s;
  opj_stream_set_user_data(s.get(), &Sink, nullptr);
  opj_stream_set_write_function(s.get(), writeBytes);
  opj_stream_set_skip_function(s.get(), skipOut);
  opj_stream_set_seek_function(s.get(), seekOut);
  return s;
}

void installHandlers(opj_codec_t* Codec, Messages& Into) {
  opj_set_error_handler(Codec, onError, &Into);
  opj_set_warning_handler(Codec, ignore, nullptr);
  opj_set_info_handler(Codec, ignore, nullptr);
}

void requireOwnEngine() {
  if (VXGetGlobalSettings()->ActiveJPEG2000Engine() != vxenDLL) return;
  // Asked first, as the engine must; a loaded library still has no JPEG
  // 2000 coder to give here.
  (void)VXIsVXLibAvailable(false);
  std::string text = kRequiredLibraryMessage;
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kPluginLibraryVersion);
  throw EVXJPEG2000Exception(text);
}

}  // namespace detail::j2k
}  // namespace varnexa
