// Content detection of file formats.

#include "io/format_detection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "foundation/file_routines.h"
#include "foundation/stream_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/wide_file_stream.h"
#include "io/buffered_streams.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using Bytes = std::vector<uint8_t>;
using ByteSpan = std::span<const uint8_t>;

// The fixed-offset tests look at no more than this many bytes.
constexpr int64_t kHeadSize = 256;


// Up to count bytes from the position (fewer at the end); the position is
// put back.
Bytes peek(TStream& stream, int64_t count) {
  detail::StreamPositionKeeper guard(stream);
  Bytes bytes(static_cast<std::size_t>(count));
  const int64_t got = stream.Read(bytes.data(), count);
  // Read may deliver less than asked, or a negative count on failure. The result is cut to what
  // arrived, so callers have to check the size before they index into it.
  bytes.resize(static_cast<std::size_t>(std::clamp<int64_t>(got, 0, count)));
  return bytes;
}

// These readers do not check bounds: the caller makes sure that all bytes from at onward exist.
uint16_t le16(ByteSpan b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t le32(ByteSpan b, std::size_t at) {
  // The bytes are widened to unsigned first, since a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t be16(ByteSpan b, std::size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

// The first n bytes as 8-bit characters up to (not including) a zero byte.
std::string textOf(ByteSpan b, std::size_t n) {
  std::string text;
  // Stopping at the zero lets a comparison demand it: four bytes equal "PCX" only when the fourth
  // is zero.
  for (std::size_t i = 0; i < n && i < b.size() && b[i] != 0; ++i) text.push_back(static_cast<char>(b[i]));
  return text;
}

bool startsWith(ByteSpan b, std::initializer_list<uint8_t> signature) {
  // The length check comes first because std::equal reads as many bytes of b as the signature has.
  // Unlike textOf, this comparison can include zero bytes.
  return b.size() >= signature.size() && std::equal(signature.begin(), signature.end(), b.begin());
}

bool formatDetectionStartsWithText(ByteSpan b, const char* text) {
  const std::size_t n = std::strlen(text);
  return b.size() >= n && std::memcmp(b.data(), text, n) == 0;
}

// ---- tests over the first bytes ---------------------------------------------------

bool isAVIHead(ByteSpan b) { return b.size() >= 12 && formatDetectionStartsWithText(b, "RIFF") && std::memcmp(&b[8], "AVI ", 4) == 0; }

bool isCameraRawHead(ByteSpan b) {
  // Sixteen bytes cover the text taken below as well as the highest direct index, 13.
  if (b.size() < 16) return false;
  // Text checks stop at the first zero byte: a stream starting with zero
  // never matches them.
  const std::string t = textOf(b, 16);
  const std::string order = t.substr(0, 2);
  const bool tiffOrder = order == "MM" || order == "II";
  // substr throws when it starts past the end, and t can be shorter than two characters after an
  // early zero byte.
  const std::string third = t.size() > 2 ? t.substr(2, 2) : std::string();
  if (tiffOrder && (third == "RO" || third == "OR" || third == "RS")) return true;
  if (t.substr(0, 8) == "FUJIFILM") return true;
  if (t.size() > 1 && t.substr(1, 3) == "MRM") return true;
  // This test and the next read b rather than t, because a TIFF-like header usually has a zero
  // byte before offset 8 and t ends there.
  if (tiffOrder && b[8] == 'C' && b[9] == 'R') return true;
  return tiffOrder && b[6] == 'H' && b[11] == 'C' && b[12] == 'D' && b[13] == 'R';
}

bool isPNGSignature(ByteSpan b) {
  // The signature check looks at four of the eight bytes read.
  return b.size() >= 8 && startsWith(b, {0x89, 'P', 'N', 'G'});
}

// The mark follows a preamble of 128 bytes, whose content is not looked at.
bool isDICOMHead(ByteSpan b) { return b.size() >= 132 && std::memcmp(&b[128], "DICM", 4) == 0; }

bool isJP2Head(ByteSpan b) { return startsWith(b, {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A}); }

bool isJ2KHead(ByteSpan b) { return startsWith(b, {0xFF, 0x4F, 0xFF, 0x51}); }

bool isWMFHead(ByteSpan b) {
  std::size_t at = 0;
  // The optional placeable header is 22 bytes long and shifts the standard header behind it. The
  // test then needs 22 + 18 = 40 bytes instead of 18.
  if (b.size() >= 4 && le32(b, 0) == 0x9AC6CDD7u) at = 22;  // placeable header
  if (b.size() < at + 18) return false;
  // Checks the type, the header size of 9 words and the last field of the header, which has to be
  // zero.
  return le16(b, at) == 1 && le16(b, at + 2) == 9 && le16(b, at + 16) == 0;
}

// The constant at offset 40 is the text " EMF" read as a little-endian number.
bool isEMFHead(ByteSpan b) { return b.size() >= 44 && le32(b, 0) == 1 && le32(b, 40) == 0x464D4520u; }

// The header fields are big-endian. Four letters alone would be a weak sign, so version, channel
// count, depth and colour mode must be plausible too.
bool isPSDHead(ByteSpan b) {
  if (b.size() < 26 || !formatDetectionStartsWithText(b, "8BPS")) return false;
  const uint16_t version = be16(b, 4);
  const uint16_t channels = be16(b, 12);
  const uint16_t depth = be16(b, 22);
  const uint16_t mode = be16(b, 24);
  return (version == 1 || version == 2) && channels >= 1 && channels <= 24 &&
         ((depth >= 1 && depth <= 16) || depth == 32) && mode <= 9;
}

// The fourth byte is compared by character code, so "VXV1" passes and "VXV0" does not.
bool isVXVHead(ByteSpan b) { return b.size() >= 4 && formatDetectionStartsWithText(b, "VXV") && b[3] >= '1' && b[3] <= 'W'; }

bool isLegacyLayersHead(ByteSpan b) {
  // The name takes 13 bytes, and the little-endian number right after it has to be positive when
  // read as signed, which needs 17 bytes in all.
  return b.size() >= 17 && formatDetectionStartsWithText(b, "VARNEXALAYERS") && static_cast<int32_t>(le32(b, 13)) > 0;
}

// Offset of FF D8 FF from the start of b: only at 0, or with scan at 0 to 149.
int64_t jpegStartIn(ByteSpan b, bool scan) {
  const std::size_t last = scan ? 149 : 0;
  // The last start tried is 149, whose three bytes end at 151, so a full scan needs 152 bytes. A
  // shorter span ends the scan early and is never read past its end.
  for (std::size_t i = 0; i <= last && i + 3 <= b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xD8 && b[i + 2] == 0xFF) return static_cast<int64_t>(i);
  return -1;
}

// ---- tests over the stream ------------------------------------------------------

// Reads TIFF-ordered numbers through a buffered reader whose positions count
// from where the TIFF data starts.
class TIFFReader {
public:
  explicit TIFFReader(TStream& stream) : fBuffered(&stream, 1024, true), fSize(fBuffered.Size()) {}

  int64_t size() const noexcept { return fSize; }
  // Decides how number combines bytes, so it has to be set before the first number is decoded.
  // isHDPhoto can leave it at false because it accepts only "II" data.
  bool bigEndian = false;

  bool seek(uint64_t offset) {
    // The comparison is made unsigned, before the cast, so a huge offset from the file is refused
    // instead of turning negative. An offset equal to the size is accepted, and the read after it
    // then fails.
    if (offset > static_cast<uint64_t>(fSize)) return false;
    return fBuffered.Seek(static_cast<int64_t>(offset), soBeginning) == static_cast<int64_t>(offset);
  }
  // A partial read counts as failure, so callers never decode bytes that were not filled.
  bool read(uint8_t* out, int64_t count) { return fBuffered.Read(out, count) == count; }
  // Combines up to eight bytes, most significant first. The bytes 2A 00 give 42 in little-endian
  // order and 10752 in big-endian order.
  uint64_t number(const uint8_t* b, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int at = bigEndian ? i : bytes - 1 - i;
      v = v << 8 | b[at];
    }
    return v;
  }

private:
  // Declared ahead of fSize because members are initialised in this order and fSize is taken from
  // the reader.
  TVXBufferedReadStream fBuffered;
  int64_t fSize;
};

struct TIFFEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint64_t count = 0;
  // The raw bytes are kept in file order, because how to decode them depends on type. A classic
  // entry fills four of them and the rest stay zero.
  uint8_t value[8] = {};
};

struct TIFFHeader {
  bool big = false;  // BigTIFF
  uint64_t firstDirectory = 0;
};

// The byte order and first-directory offset. Classic only unless allowBig.
bool readTIFFHeader(TIFFReader& reader, TIFFHeader& header, bool allowBig) {
  uint8_t h[16];
  if (!reader.seek(0) || !reader.read(h, 8)) return false;
  if (h[0] == 'I' && h[1] == 'I')
    reader.bigEndian = false;
  else if (h[0] == 'M' && h[1] == 'M')
    reader.bigEndian = true;
  else
    return false;
  const uint16_t version = static_cast<uint16_t>(reader.number(h + 2, 2));
  // Version 43 is BigTIFF: the offset size must be 8 and the field after it 0, and the directory
  // offset is the next eight bytes. Other versions take the classic path with a four-byte offset.
  if (allowBig && version == 43) {
    if (reader.number(h + 4, 2) != 8 || reader.number(h + 6, 2) != 0 || !reader.read(h + 8, 8)) return false;
    header.big = true;
    header.firstDirectory = reader.number(h + 8, 8);
  } else {
    header.big = false;
    header.firstDirectory = reader.number(h + 4, 4);
  }
  // Requiring an offset inside the data keeps the size arithmetic in readTIFFDirectory from going
  // below zero.
  return header.firstDirectory < static_cast<uint64_t>(reader.size());
}

// The entries of the directory at offset; false when it does not read whole.
bool readTIFFDirectory(TIFFReader& reader, const TIFFHeader& header, std::vector<TIFFEntry>& entries) {
  const int countBytes = header.big ? 8 : 2;
  const int entryBytes = header.big ? 20 : 12;
  const int valueBytes = header.big ? 8 : 4;
  uint8_t b[20];
  if (!reader.seek(header.firstDirectory) || !reader.read(b, countBytes)) return false;
  const uint64_t count = reader.number(b, countBytes);
  // The count was just read in full, so this subtraction cannot wrap.
  const uint64_t room = static_cast<uint64_t>(reader.size()) - header.firstDirectory - countBytes;
  // Bounding the count before the resize keeps a corrupt number from asking for a huge allocation.
  // For a classic file of 1000 bytes with its directory at 8, room is 990 and at most 82 entries
  // are accepted.
  if (count > room / entryBytes) return false;
  entries.resize(static_cast<std::size_t>(count));
  for (TIFFEntry& e : entries) {
    if (!reader.read(b, entryBytes)) return false;
    e.tag = static_cast<uint16_t>(reader.number(b, 2));
    e.type = static_cast<uint16_t>(reader.number(b + 2, 2));
    e.count = reader.number(b + 4, valueBytes);
    // The value follows the count field, at byte 8 of a classic entry and byte 12 of a BigTIFF
    // entry.
    std::memcpy(e.value, b + 4 + valueBytes, static_cast<std::size_t>(valueBytes));
  }
  return true;
}

// Returns the first match, or null without one. The pointer goes into entries and is valid only
// while that vector is unchanged.
const TIFFEntry* findTag(const std::vector<TIFFEntry>& entries, uint16_t tag) {
  for (const TIFFEntry& e : entries)
    if (e.tag == tag) return &e;
  return nullptr;
}

// A SHORT or LONG held in the entry itself; 0 for other types.
uint32_t shortOrLong(const TIFFReader& reader, const TIFFEntry& e) {
  // A SHORT sits in the first two bytes of the field in either byte order. Decoding all four would
  // shift it up by 16 bits in a big-endian file.
  if (e.type == 3) return static_cast<uint32_t>(reader.number(e.value, 2));
  if (e.type == 4) return static_cast<uint32_t>(reader.number(e.value, 4));
  return 0;
}

bool isTIFF(TStream& stream) {
  detail::StreamPositionKeeper guard(stream);
  if (stream.Size() <= 20) return false;
  TIFFReader reader(stream);
  TIFFHeader header;
  std::vector<TIFFEntry> entries;
  // A header is not enough: the directory has to read whole and hold both the width and height
  // tags, 256 and 257.
  if (!readTIFFHeader(reader, header, true) || !readTIFFDirectory(reader, header, entries)) return false;
  return findTag(entries, 256) != nullptr && findTag(entries, 257) != nullptr;
}

bool isRawTIFF(TStream& stream) {
  detail::StreamPositionKeeper guard(stream);
  TIFFReader reader(stream);
  TIFFHeader header;
  std::vector<TIFFEntry> entries;
  // BigTIFF is not accepted here, unlike in isTIFF.
  if (!readTIFFHeader(reader, header, false) || !readTIFFDirectory(reader, header, entries)) return false;
  // DNG version.
  if (const TIFFEntry* e = findTag(entries, 50706); e != nullptr && e->type == 1 && e->count == 4) return true;
  // Photometric interpretation CFA or linear raw.
  if (const TIFFEntry* e = findTag(entries, 262); e != nullptr && e->type == 3 && e->count == 1) {
    const uint32_t photometric = shortOrLong(reader, *e);
    if (photometric == 32803 || photometric == 34892) return true;
  }
  // Sub-directories and a sensing method beside a tiny main image (a
  // thumbnail in front of the raw data).
  if (findTag(entries, 330) != nullptr && findTag(entries, 37398) != nullptr) {
    const TIFFEntry* width = findTag(entries, 256);
    const TIFFEntry* height = findTag(entries, 257);
    // A size that is absent or of another type counts as 0, and therefore as tiny.
    const uint32_t w = width != nullptr ? shortOrLong(reader, *width) : 0;
    const uint32_t h = height != nullptr ? shortOrLong(reader, *height) : 0;
    // Both sides have to be small: 160 by 120 passes, 160 by 240 does not.
    if (w < 200 && h < 200) return true;
  }
  return false;
}

bool isHDPhoto(TStream& stream) {
  detail::StreamPositionKeeper guard(stream);
  if (stream.Size() <= 8) return false;
  TIFFReader reader(stream);
  uint8_t h[8];
  if (!reader.read(h, 8) || h[0] != 'I' || h[1] != 'I') return false;
  // The layout resembles a little-endian TIFF, but the directory is walked by hand here, without a
  // check of the version bytes.
  const uint64_t offset = reader.number(h + 4, 4);
  uint8_t b[12];
  if (!reader.seek(offset) || !reader.read(b, 2)) return false;
  const uint32_t count = static_cast<uint32_t>(reader.number(b, 2));
  std::array<bool, 5> found{};
  constexpr std::array<uint16_t, 5> kTags{48256, 48257, 48129, 48320, 48321};
  // A directory that breaks off ends the loop without failing, and the tags seen so far decide.
  for (uint32_t i = 0; i < count && reader.read(b, 12); ++i) {
    const uint16_t tag = static_cast<uint16_t>(reader.number(b, 2));
    for (std::size_t t = 0; t < kTags.size(); ++t)
      if (tag == kTags[t]) found[t] = true;
  }
  // Flags are kept per tag rather than as a count, so a repeated tag cannot stand in for a missing
  // one.
  return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}

// Icon (type 1) and cursor (type 2) directories.
bool isIconDirectory(TStream& stream, uint16_t type) {
  detail::StreamPositionKeeper guard(stream);
  // The smallest directory is a 6-byte header and one 16-byte entry, and there must be image data
  // beyond it.
  if (stream.Size() <= 22) return false;
  uint8_t h[16];
  if (stream.Read(h, 6) != 6) return false;
  const ByteSpan header(h, 6);
  const uint16_t count = le16(header, 4);
  if (le16(header, 0) != 0 || le16(header, 2) != type || count == 0) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (stream.Read(h, 16) != 16) return false;
    const ByteSpan entry(h, 16);
    // The offset is compared as stored with the stream position after the
    // entry.
    const int64_t after = guard.position() + 6 + 16 * (static_cast<int64_t>(i) + 1);
    // In a stream read from position 0 the first entry ends at 22, so an image offset of 22 is the
    // lowest accepted. The reserved byte must be zero and the data size must not be.
    if (h[3] != 0 || le32(entry, 8) == 0 || static_cast<int64_t>(le32(entry, 12)) < after) return false;
  }
  return true;
}

bool isLayersWithObjects(TStream& stream) {
  detail::StreamPositionKeeper guard(stream);
  const Bytes first = peek(stream, 4);
  if (first.size() < 4) return false;
  // The data opens with the offset of the object part. Values above 0x7FFFFFFF turn negative in
  // the cast and are refused below.
  const int32_t vxvAt = static_cast<int32_t>(le32(first, 0));
  if (vxvAt < 0 || vxvAt > stream.Size()) return false;
  // peek put the position back, so the four offset bytes have to be skipped explicitly to reach
  // the layers header.
  stream.Seek(guard.position() + 4, soBeginning);
  if (!isLegacyLayersHead(peek(stream, 25))) return false;
  // Unlike the layers header, the object part is located from the start of the stream, not from
  // the position the test began at.
  if (stream.Seek(vxvAt, soBeginning) != vxvAt) return false;
  return isVXVHead(peek(stream, 4));
}

// The platform's image component's content test for FileType; false
// without a component.
bool wicTry(TStream& stream, int32_t fileType) {
  const detail::CodecDescriptor* component = detail::platformImageCodec();
  if (component == nullptr || component->testAs == nullptr) return false;
  detail::StreamPositionKeeper guard(stream);
  return component->testAs(stream, fileType);
}

bool isPNG(TStream& stream) {
  // With the WIC engine active, its component decides what counts as PNG, and the signature is not
  // consulted.
  if (VXGetGlobalSettings()->ActivePNGEngine() == vxenWIC) return wicTry(stream, ioPNG);
  return isPNGSignature(peek(stream, 8));
}

// Runs a test that may raise; an exception answers false. The position is
// restored either way.
template <typename Test>
bool safely(TStream* stream, Test test) {
  if (stream == nullptr) return false;
  try {
    // The guard is created inside the try, so a stream that cannot report its position also
    // answers false.
    detail::StreamPositionKeeper guard(*stream);
    return test(*stream);
  } catch (...) {
    return false;
  }
}

// The content test of the codec registered for FileType, when there is one.
bool codecTest(int32_t FileType, TStream& stream) {
  const detail::CodecDescriptor* codec = detail::findCodec(FileType);
  // A missing codec or test is an ordinary "no", so detect simply moves on to its next check.
  if (codec == nullptr || codec->test == nullptr) return false;
  detail::StreamPositionKeeper guard(stream);
  return codec->test(stream);
}

// The setting "-" switches off the closing loop of detect. isPNG does not look at it.
bool wicTestsOn() { return VXGetGlobalSettings()->WICFileTypes() != "-"; }

// The detection sequence; may raise (the caller ends with ioNone then).
int32_t detect(TStream& stream) {
  // The first test that matches wins, so the order is part of the result. Distinct signatures and
  // structures come first, the wider JPEG scan after them, then plug-ins, and the camera-raw and
  // platform codecs last.
  const int64_t p = stream.Position();
  const int64_t s = stream.Size();
  if (p < 0) return ioNone;
  const Bytes headBytes = peek(stream, kHeadSize);
  const ByteSpan head(headBytes);
  const auto has = [&](std::size_t n) { return head.size() >= n; };
  // Worked out early because it is used twice: it turns a TIFF answer into ioRAW and holds back
  // the JPEG scan.
  const bool cameraRaw = s > 16 && isCameraRawHead(head);

  // s is the size of the whole stream while has counts the bytes from the position on, so both are
  // checked for a stream that is not at its start.
  if (s > 12 && has(12) && textOf(head, 5) == "JFIF") return ioJPEG;
  if (s > 13 && has(13) && formatDetectionStartsWithText(head, "GIF")) return ioGIF;
  if (s > 12 && has(12) && textOf(head, 5) == "PCX2") return ioPCX;
  if (s > 4 && has(4) && textOf(head, 4) == "PCX") return ioPCX;
  if (s > 14 && has(14) && le16(head, 0) == 0x4D42) return ioBMP;
  // Two bytes are a weak signature, so the stream must also be long enough for a whole 128-byte
  // header.
  if (s > 128 && has(128) && head[0] == 0x0A && head[1] <= 5) return ioPCX;
  if (s > 12 && has(12) && textOf(head, 5) == "TIFF") return ioTIFF;
  // Has to come before the TIFF test, since these files share the "II" opening and directory
  // layout.
  if (isHDPhoto(stream)) return ioHDP;
  // A TIFF that isRawTIFF recognises is not answered here; it falls through, and the camera-raw
  // codec can still claim it further down.
  if (isTIFF(stream) && !isRawTIFF(stream)) return cameraRaw ? ioRAW : ioTIFF;
  if (s > 8 && isPNG(stream)) return ioPNG;
  if (isDICOMHead(head)) return ioDICOM;
  if (isIconDirectory(stream, 1)) return ioICO;
  if (isIconDirectory(stream, 2)) return ioCUR;
  if (codecTest(ioTGA, stream)) return ioTGA;
  if (codecTest(ioPXM, stream)) return ioPXM;
  if (isJP2Head(head)) return ioJP2;
  if (isJ2KHead(head)) return ioJ2K;
  if (isAVIHead(head)) return ioAVI;
  if (codecTest(ioDCX, stream)) return ioDCX;
  if (isWMFHead(head)) return ioWMF;
  if (isEMFHead(head)) return ioEMF;
  if (isPSDHead(head)) return ioPSD;
  if (isVXVHead(head)) return ioVXV;
  if (isLegacyLayersHead(head)) return ioVXN;
  // This form begins with an offset instead of a text mark, so the two head tests above do not
  // recognise it.
  if (isLayersWithObjects(stream)) return ioALL;
  // The scan finds a JPEG start anywhere in offsets 0 to 149, so it runs only after the exact
  // signatures. Camera raws are excluded because an embedded preview could match.
  if (!cameraRaw && jpegStartIn(head, true) >= 0) return ioJPEG;

  // Plug-in formats (the built-in rows answer false).
  if (TList* list = VXGetGlobalSettings()->FileFormats) {
    detail::StreamPositionKeeper guard(stream);
    for (int32_t i = 0; i < list->Count(); ++i) {
      const auto* info = static_cast<const TVXFileFormatInfo*>(list->Items(i));
      if (info == nullptr || info->TryFunction == nullptr) continue;
      // An earlier plug-in may have moved the position, so each one starts again from p.
      stream.Seek(p, soBeginning);
      // Plug-ins are asked in list order, and the first to accept decides.
      if (info->TryFunction(stream, info->FileType)) return info->FileType;
    }
  }

  // The camera-raw codec's own test, the last resort before the platform
  // codecs.
  if (codecTest(ioRAW, stream)) return ioRAW;
  // ioOtherWIC is tried last, so the three named types get their own answer first.
  for (int32_t type : {ioDDS, ioHEIF, ioWEBP, ioOtherWIC})
    if (wicTestsOn() && wicTry(stream, type)) return type;
  return ioNone;
}

}  // namespace

// ---- public content tests -------------------------------------------------------

bool VXIsAVIStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isAVIHead(peek(s, 12)); });
}

bool VXIsCameraRawStream(TStream* Stream) {
  // The size condition matches the one detect uses for its cameraRaw flag.
  return safely(Stream, [](TStream& s) { return s.Size() > 16 && isCameraRawHead(peek(s, 16)); });
}

bool VXIsTIFFStream(TStream* Stream) { return safely(Stream, isTIFF); }
bool VXIsRawTIFFStream(TStream* Stream) { return safely(Stream, isRawTIFF); }
bool VXIsHDPhotoStream(TStream* Stream) { return safely(Stream, isHDPhoto); }
bool VXIsPNGStream(TStream* Stream) { return safely(Stream, isPNG); }

bool VXIsDICOMStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isDICOMHead(peek(s, 132)); });
}

bool VXIsICOStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isIconDirectory(s, 1); });
}

bool VXIsCURStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isIconDirectory(s, 2); });
}

bool VXIsJP2Stream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isJP2Head(peek(s, 12)); });
}

bool VXIsJ2KStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isJ2KHead(peek(s, 4)); });
}

bool VXIsWMFStream(TStream* Stream) {
  // Forty bytes cover the placeable header and the standard header after it. A shorter stream can
  // still pass without the placeable one.
  return safely(Stream, [](TStream& s) { return isWMFHead(peek(s, 40)); });
}

bool VXIsEMFStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isEMFHead(peek(s, 44)); });
}

bool VXIsPSDStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isPSDHead(peek(s, 26)); });
}

bool VXIsVXVStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isVXVHead(peek(s, 4)); });
}

bool VXIsLegacyLayersStream(TStream* Stream) {
  return safely(Stream, [](TStream& s) { return isLegacyLayersHead(peek(s, 25)); });
}

bool VXIsLayersWithObjectsStream(TStream* Stream) { return safely(Stream, isLayersWithObjects); }

int64_t VXFindJPEGStart(TStream* Stream, bool Scan) {
  if (Stream == nullptr) return -1;
  try {
    const int64_t p = Stream->Position();
    // The peeked length matches the scan: 149 + 3 bytes, or just the 3 of the marker. The offset
    // found is relative to the position, so a start 6 bytes after position 100 is reported as 106.
    const int64_t at = jpegStartIn(peek(*Stream, Scan ? 152 : 3), Scan);
    return at < 0 ? -1 : p + at;
  } catch (...) {
    return -1;
  }
}

// ---- detection ------------------------------------------------------------------------

int32_t VXDetectStreamFormat(TStream* Stream) {
  if (Stream == nullptr) return ioNone;
  int32_t result = ioNone;
  try {
    // The guard lives outside the inner try, so the position is put back whether detect returns or
    // raises.
    detail::StreamPositionKeeper guard(*Stream);
    try {
      result = detect(*Stream);
    } catch (...) {
      result = ioNone;
    }
  } catch (...) {
    result = ioNone;  // the position itself could not be read
  }
  return result;
}

int32_t VXDetectFileFormat(const std::string& FileName, uint8_t Mode) {
  // A missing file is ioNone in every mode; its extension is not considered.
  if (FileName.empty() || !VXFileExists(FileName)) return ioNone;
  int32_t content = ioNone;
  try {
    // A file that exists but cannot be opened gets content ioNone, and the extension rules below
    // still apply to it.
    TVXWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    content = VXDetectStreamFormat(&file);
  } catch (...) {
    content = ioNone;
  }
  const std::string ext = VXExtractFileExtLower(FileName, true);
  const TVXFileFormatInfo* byExt = VXFormatInfoOfExtension(ext);
  const int32_t extType = byExt != nullptr ? byExt->FileType : ioNone;

  // A TIFF-structured file with a camera-raw extension is a camera raw.
  if (extType == ioRAW && content == ioTIFF) return ioRAW;
  // The platform component may recognise a camera raw only as some other type. With Mode 0 that
  // answer stands; otherwise the extension names it.
  if (extType == ioRAW && content == ioOtherWIC && Mode != 0) return ioRAW;
  // A plug-in's extension wins over whatever the content said.
  if (byExt != nullptr && !byExt->InternalFormat) return extType;
  if (Mode == 1 && content != ioNone) {
    if (byExt != nullptr) {
      // Only the extension tells an icon from a cursor.
      if (content == ioICO || content == ioCUR) return extType;
      // Mode 1 wants content and extension to agree: JPEG data in a file named "x.png" gives
      // ioNone.
      return extType == content ? content : ioNone;
    }
    // With no registered format for the extension, only an AVI can be confirmed, by comparing the
    // extension text itself.
    return content == ioAVI && ext == ".avi" ? content : ioNone;
  }
  // Mode 2 falls back on the extension, but only when the content gave no answer.
  if (Mode == 2 && content == ioNone && byExt != nullptr) return extType;
  // Reached with Mode 0, which trusts the content alone, and in the other modes when their rules
  // above did not apply; the answer may be ioNone.
  return content;
}

}  // namespace varnexa
