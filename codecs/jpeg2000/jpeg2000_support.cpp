/*
 * Feeds OpenJPEG from memory and collects its output there, and screens a header before the
 * library decodes it. A stream made here holds a bare pointer to the caller's MemorySource or
 * MemorySink, whose position the callbacks move as the library reads, writes, skips and seeks, so
 * that object must outlive the stream. Error text gathers in a Messages object for the caller's
 * own failure message. The tile check parses the raw bytes itself and needs neither stream nor
 * codec.
 */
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

// OpenJPEG takes the largest OPJ_SIZE_T, not 0, as the end of the data. With 10 bytes and position
// 8, a request for 4 copies 2, and the next call reports the end.
OPJ_SIZE_T readBytes(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto& s = *static_cast<MemorySource*>(User);
  if (s.position >= s.size) return static_cast<OPJ_SIZE_T>(-1);
  const uint64_t n = std::min<uint64_t>(Count, s.size - s.position);
  std::memcpy(Buffer, s.data + s.position, n);
  s.position += n;
  return n;
}

// Moves as far as the data allows and returns the signed distance really moved: from position 5 of
// 10, a skip of -8 returns -5 and a skip of 8 returns 5.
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

// Writes at the current position and grows the buffer just when the end is passed, because the
// encoder seeks back to fill in lengths it learns late; those writes must replace bytes, not
// append them.
OPJ_SIZE_T writeBytes(void* Buffer, OPJ_SIZE_T Count, void* User) {
  auto& s = *static_cast<MemorySink*>(User);
  if (s.position + Count > s.bytes.size()) s.bytes.resize(s.position + Count);
  std::memcpy(s.bytes.data() + s.position, Buffer, Count);
  s.position += Count;
  return Count;
}

// Skipping back past the start is refused with the position unchanged; skipping forward past the
// end extends the buffer, so a later write finds its place already there.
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

// Keeps the first message, as later ones usually follow from it. Trailing line ends and spaces go,
// so the text can close a sentence; a message made of nothing else leaves room for the next.
void onError(const char* Message, void* User) {
  auto& m = *static_cast<Messages*>(User);
  if (!m.error.empty() || Message == nullptr) return;
  m.error = Message;
  while (!m.error.empty() && (m.error.back() == '\n' || m.error.back() == ' ')) m.error.pop_back();
}

void ignore(const char* /*Message*/, void* /*User*/) {}

uint32_t bigEndian(const uint8_t* p, int32_t Bytes) {
  uint32_t v = 0;
  for (int32_t i = 0; i < Bytes; ++i) v = v << 8 | p[i];
  return v;
}

// The code stream inside a JP2 file: the contents of its first contiguous
// code stream box, or the whole data when it starts with a code stream. The
// decoder reads a code stream box whose length runs past the data's end up
// to that end (it checks the length of the boxes before it, not of that
// one), so such a box is weighed as what the data holds of it.
bool codeStreamOf(const uint8_t* Data, size_t Size, const uint8_t*& Start, uint64_t& Length) {
  if (Size >= 2 && Data[0] == 0xFF && Data[1] == 0x4F) {
    Start = Data;
    Length = Size;
    return true;
  }
  uint64_t at = 0;
  // at never passes Size, so the unsigned subtraction cannot wrap, and eight bytes are enough for
  // a box's length and type.
  while (Size - at >= 8) {
    uint64_t box = bigEndian(Data + at, 4), header = 8;
    const uint32_t type = bigEndian(Data + at + 4, 4);
    if (box == 1) {
      if (Size - at < 16) return false;
      box = uint64_t{bigEndian(Data + at + 8, 4)} << 32 | bigEndian(Data + at + 12, 4);
      header = 16;
    } else if (box == 0) {
      box = Size - at;
    }
    // A length below the header's own size would wrap the subtraction for Length or, at 0, keep
    // the loop on the same box.
    if (box < header) return false;
    if (type == 0x6A703263) {  // "jp2c"
      Start = Data + at + header;
      Length = std::min<uint64_t>(box, Size - at) - header;
      return true;
    }
    if (box > Size - at) return false;
    at += box;
  }
  return false;
}

}  // namespace

// Answers true whenever the header cannot be judged, which leaves malformed data to the decoder;
// false always comes with Reason filled in.
bool tileGridFits(const uint8_t* Data, size_t Size, std::string& Reason) {
  const uint8_t* cs = nullptr;
  uint64_t length = 0;
  // SOC, then SIZ: marker, Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz,
  // YTsiz, XTOsiz, YTOsiz.
  if (!codeStreamOf(Data, Size, cs, length) || length < 2 + 2 + 2 + 2 + 8 * 4) return true;
  if (cs[0] != 0xFF || cs[1] != 0x4F || cs[2] != 0xFF || cs[3] != 0x51) return true;
  // Skips four 2-byte fields to reach Xsiz. The length test above asks for 40 bytes, which covers
  // the eight 4-byte fields read from here.
  const uint8_t* siz = cs + 8;
  const uint64_t width = bigEndian(siz, 4), height = bigEndian(siz + 4, 4);
  const uint64_t tileW = bigEndian(siz + 16, 4), tileH = bigEndian(siz + 20, 4);
  const uint64_t tileX0 = bigEndian(siz + 24, 4), tileY0 = bigEndian(siz + 28, 4);
  if (tileW == 0 || tileH == 0 || tileX0 >= width || tileY0 >= height) return true;
  // Rounds up, as a partly covered tile counts too: a width of 1000 with tiles of 256 from 0 gives
  // 1255 / 256 = 4.
  const uint64_t across = (width - tileX0 + tileW - 1) / tileW, down = (height - tileY0 + tileH - 1) / tileH;
  // Both below 2^32, so the product fits.
  const uint64_t tiles = across * down;
  if (tiles <= length / kMinTileBytes) return true;
  Reason = "the code stream of " + std::to_string(length) + " bytes cannot hold the " + std::to_string(across) + " x " +
           std::to_string(down) + " tiles its header announces";
  return false;
}

// Returns a null pointer when the library cannot make the stream. No free function is registered,
// so the source stays the caller's.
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

// The codec keeps the address of Into, which must therefore stay alive while the codec is working.
// Warnings and information are dropped.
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
