// Maker notes and page tag readers over the TIFF directory reader.

#include "io/tiff_tags_handler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/wide_file_stream.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// One maker-note format. The length is stored apart because signatures contain zero bytes, at
// which a C string would end.
struct Dialect {
  const char* signature;
  std::size_t length;
  EXIFMakerNoteBase base;
  EXIFMakerNoteHeader header;
  EXIFMakerNoteByteOrder order;
};

// Tried in this order; the first whose signature the note starts with wins.
const Dialect kDialects[] = {
    {"SONY CAM \0\0\0", 12, vxmnAbsolute, vxmnNONE, vxboFromEXIF},
    {"SONY DSC \0\0\0", 12, vxmnAbsolute, vxmnNONE, vxboFromEXIF},
    {"Nikon\0\x02\x10\0\0", 10, vxmnTIFFHeader, vxmnTIFF, vxboFromTIFFHeader},
    {"QVC\0\0\0", 6, vxmnAbsolute, vxmnNONE, vxboBigEndian},
    {"EPSON\0\x01\0", 8, vxmnAbsolute, vxmnNONE, vxboFromEXIF},
    {"Nikon\0\x01\0", 8, vxmnAbsolute, vxmnNONE, vxboFromEXIF},
    {"Panasonic\0\0\0", 12, vxmnAbsolute, vxmnNONE, vxboFromEXIF},
    {"FUJIFILM", 8, vxmnTIFFHeader, vxmnIFDOFFSET, vxboLittleEndian},
    {"LEICA\0\0\0", 8, vxmnTIFFHeader, vxmnNONE, vxboFromEXIF},
    {"OLYMP\0\x02\0", 8, vxmnEXIFSegment, vxmnNONE, vxboFromEXIF},
    {"Nikon\0\x02\x11\0\0", 10, vxmnTIFFHeader, vxmnTIFF, vxboFromTIFFHeader},
    {"Nikon\0\x02\0\0\0", 10, vxmnTIFFHeader, vxmnTIFF, vxboFromTIFFHeader},
};

// A longest note a JPEG APP1 segment may carry, with room to spare.
constexpr int64_t kMaxWrittenNote = 65000;

// The n bytes at p (at most 8) as an unsigned number, whatever the host's byte order. Bytes 01 02
// give 0x0201 with le and 0x0102 without.
uint64_t get(const uint8_t* p, int n, bool le) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (le ? 8 * i : 8 * (n - 1 - i));
  return v;
}

void put(uint8_t* p, uint64_t v, int n, bool le) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (le ? 8 * i : 8 * (n - 1 - i)));
}

TVXEXIFMakerNoteDeviceInfo dialectOf(const std::vector<uint8_t>& Note) {
  TVXEXIFMakerNoteDeviceInfo info;
  for (const auto& d : kDialects) {
    // A note shorter than the signature is compared over its own length. Such a match is turned
    // down later, when the position after the full signature lies past the note's end.
    const std::size_t n = std::min(Note.size(), d.length);
    if (std::memcmp(Note.data(), d.signature, n) == 0) {
      info.signature.assign(d.signature, d.length);
      info.base = d.base;
      info.headerType = d.header;
      info.byteOrder = d.order;
      break;
    }
  }
  return info;
}

bool writeAll(TStream* S, const void* Data, int64_t Count) { return S->Write(Data, Count) == Count; }

}  // namespace

// ---- maker notes ------------------------------------------------------------------------

TVXTagsHandler::TVXTagsHandler() : fData(std::make_unique<TMemoryStream>()) { Clear(); }
TVXTagsHandler::~TVXTagsHandler() = default;

void TVXTagsHandler::Clear() {
  fReader.Clear();
  fUnparsed.clear();
  fInfo = TVXEXIFMakerNoteDeviceInfo{};
  fReader.LittleEndian = true;
  fReader.BaseOffset = 0;
  fReader.Count = 0;
  fReader.Stream = fData.get();
  fData->Clear();
}

// Copies the normalised bytes and lets Update rebuild the entries from them, so this reader refers
// to its own buffer and not to the source's. The raw bytes and device information are copied
// separately because Update does not restore them.
void TVXTagsHandler::Assign(const TVXTagsHandler& Source) {
  if (&Source == this) return;
  Clear();
  const int64_t size = Source.fData->Size();
  if (size > 0) {
    fData->SetSize(size);
    std::memcpy(fData->Memory(), Source.fData->Memory(), static_cast<std::size_t>(size));
  }
  fReader.LittleEndian = Source.fReader.LittleEndian;
  Update();
  fUnparsed = Source.fUnparsed;
  fInfo = Source.fInfo;
}

// Keeps the note as raw bytes without parsing it. The directory stays empty, so WriteToStream
// writes nothing for it.
void TVXTagsHandler::ReadFromStreamUnparse(TStream* Stream, int32_t Size) {
  Clear();
  if (Stream == nullptr || Size <= 0) return;
  fUnparsed.resize(static_cast<std::size_t>(Size));
  fUnparsed.resize(static_cast<std::size_t>(std::max<int64_t>(0, Stream->Read(fUnparsed.data(), Size))));
}

// Turns a note into one private layout in fData: a little-endian count and entry table from
// position 0, then the values, with DataPos counted from the start of fData. Later reads can then
// ignore the note's own offset base. On failure the raw bytes read so far stay in fUnparsed unless
// clearOnFail is set. A directory without entries still succeeds.
bool TVXTagsHandler::ReadFromStream(TStream* Stream, int32_t Size, bool littleEndian, int64_t exifSegmentPos,
                                    bool clearOnFail, const TVXTagsHandlerAddTagFunc& addTagFunc) {
  Clear();
  auto fail = [&] {
    if (clearOnFail) Clear();
    return false;
  };
  if (Stream == nullptr || Size < 2) return fail();
  const int64_t p0 = Stream->Position();
  std::vector<uint8_t> note(static_cast<std::size_t>(std::min<int64_t>(Size, std::max<int64_t>(0, Stream->Size() - p0))));
  note.resize(static_cast<std::size_t>(std::max<int64_t>(0, Stream->Read(note.data(), static_cast<int64_t>(note.size())))));
  fUnparsed = note;
  const auto size = static_cast<int64_t>(note.size());
  if (size < 2) return fail();
  fInfo = dialectOf(note);
  const auto sigLength = static_cast<int64_t>(fInfo.signature.size());
  // i is the read index within the note, h the index that header-relative offsets count from.
  int64_t i = sigLength + fInfo.sigbypass;
  int64_t h = 0;
  if (fInfo.headerType == vxmnTIFF) {
    if (i + 8 > size) return fail();
    // With a 10-byte signature and no bypass h is 10, so an offset of 8 means index 18. The
    // directory is taken to follow the 8-byte header at once; PosIFD is kept but not used to find
    // it.
    h = i;
    fInfo.TIFFHeader.Id = static_cast<uint16_t>(get(&note[i], 2, true));
    fInfo.TIFFHeader.Ver = static_cast<uint16_t>(get(&note[i + 2], 2, true));
    fInfo.TIFFHeader.PosIFD = static_cast<uint32_t>(get(&note[i + 4], 4, true));
    i += 8;
  } else if (fInfo.headerType == vxmnIFDOFFSET) {
    if (i + 4 > size) return fail();
    // With an 8-byte signature and no bypass, i is 8 and h becomes 0. A stored offset of 12 then
    // gives 8 + 12 - 8 = 12, the byte right after the offset field.
    h = i - sigLength;
    i = i + static_cast<int64_t>(get(&note[i], 4, true)) - sigLength;
  }
  if (i < 0 || i + 2 > size) return fail();
  bool le = littleEndian;
  switch (fInfo.byteOrder) {
    case vxboFromTIFFHeader: le = fInfo.TIFFHeader.Id == ('I' | ('I' << 8)); break;
    case vxboLittleEndian: le = true; break;
    case vxboBigEndian: le = false; break;
    default: break;
  }
  const auto n = static_cast<int64_t>(get(&note[i], 2, le));
  i += 2;
  // Also catches a count read in the wrong byte order: 5 entries would appear as 0x0500 = 1280.
  if (n > 256 || 12 * n > size) return fail();

  std::vector<uint8_t> table(static_cast<std::size_t>(2 + 12 * n), 0);
  std::vector<uint8_t> values;
  int64_t kept = 0;
  for (int64_t e = 0; e < n && i + 12 < size; ++e, i += 12) {
    // The callback gets the entry's bytes as stored, with its absolute stream position, so that it
    // can patch the entry in place.
    if (addTagFunc) {
      TTIFFTAG raw;
      std::memcpy(&raw.IdTag, &note[i], 2);
      std::memcpy(&raw.DataType, &note[i + 2], 2);
      std::memcpy(&raw.DataNum, &note[i + 4], 4);
      std::memcpy(&raw.DataPos, &note[i + 8], 4);
      addTagFunc(p0 + i, le, &raw);
    }
    TTIFFTAG t;
    t.IdTag = static_cast<uint16_t>(get(&note[i], 2, le));
    t.DataType = static_cast<uint16_t>(get(&note[i + 2], 2, le));
    t.DataNum = static_cast<uint32_t>(get(&note[i + 4], 4, le));
    // The product is taken in 64 bits, since a 32-bit count times 8 can overflow. An unknown type
    // has size 0 and so takes the inline branch.
    const uint64_t length = uint64_t{t.DataNum} * VXTIFFTypeSize(t.DataType);
    if (length > 4) {
      const auto offset = static_cast<int64_t>(get(&note[i + 8], 4, le));
      // Index of the data within the note. For absolute offsets, a note at 1000 with offset 1100
      // gives 100.
      int64_t at = offset - p0;
      if (fInfo.base == vxmnTIFFHeader) at = offset + h;
      if (fInfo.base == vxmnEXIFSegment) at = offset - exifSegmentPos;
      if (at < 0 || length > static_cast<uint64_t>(size) || at + static_cast<int64_t>(length) > size) {
        // Data outside the note leaves the tag findable, but with no elements.
        t.DataNum = 0;
        t.DataPos = 0;
      } else {
        t.DataPos = static_cast<uint32_t>(table.size() + values.size());
        // Multi-byte values are turned to little-endian element by element.
        const uint32_t elem = VXTIFFTypeSize(t.DataType);
        // A rational is two 4-byte numbers; reversing its 8 bytes as one would swap numerator and
        // denominator.
        const int halves = (t.DataType == 5 || t.DataType == 10) ? 2 : 1;
        const int part = static_cast<int>(elem) / halves;
        for (uint64_t k = 0; k < length; k += static_cast<uint64_t>(part)) {
          uint8_t b[8];
          put(b, get(&note[static_cast<std::size_t>(at + static_cast<int64_t>(k))], part, le), part, true);
          values.insert(values.end(), b, b + part);
        }
      }
    } else {
      // Inline values: each element turned to little-endian in place.
      uint8_t field[4];
      std::memcpy(field, &note[i + 8], 4);
      const uint32_t elem = VXTIFFTypeSize(t.DataType);
      if (elem > 1 && !le)
        for (uint64_t k = 0; k + elem <= length; k += elem) put(field + k, get(field + k, static_cast<int>(elem), false), static_cast<int>(elem), true);
      // By now the field is little-endian: a big-endian short 5, stored as 00 05 00 00, has become
      // 05 00 00 00 and reads as 5.
      t.DataPos = static_cast<uint32_t>(get(field, 4, true));
    }
    uint8_t* out = &table[static_cast<std::size_t>(2 + 12 * kept)];
    put(out, t.IdTag, 2, true);
    put(out + 2, t.DataType, 2, true);
    put(out + 4, t.DataNum, 4, true);
    put(out + 8, t.DataPos, 4, true);
    ++kept;
  }
  // Entries that did not fit in the note are not kept; the table keeps the
  // room of all n (the value offsets count from its end).
  put(table.data(), static_cast<uint64_t>(kept), 2, true);
  fData->Clear();
  fData->Write(table.data(), static_cast<int64_t>(table.size()));
  fData->Write(values.data(), static_cast<int64_t>(values.size()));
  fReader.LittleEndian = true;
  Update();
  return true;
}

// Rebuilds the reader from the bytes in fData, so it must run after they change; entries altered
// in the reader alone are lost. Fewer than two bytes, or a table longer than the buffer, leave no
// entries.
void TVXTagsHandler::Update() {
  fReader.Clear();
  fReader.Stream = fData.get();
  fReader.BaseOffset = 0;
  fReader.LittleEndian = true;
  fReader.BigTIFF = false;
  fReader.InlineSize = 4;
  const int64_t size = fData->Size();
  if (size < 2) return;
  const auto* p = static_cast<const uint8_t*>(fData->Memory());
  const auto n = static_cast<uint32_t>(get(p, 2, true));
  if (2 + int64_t{12} * n > size) return;
  fReader.Entries.resize(n);
  for (uint32_t e = 0; e < n; ++e) {
    const uint8_t* q = p + 2 + 12 * e;
    fReader.Entries[e].IdTag = static_cast<uint16_t>(get(q, 2, true));
    fReader.Entries[e].DataType = static_cast<uint16_t>(get(q + 2, 2, true));
    fReader.Entries[e].DataNum = static_cast<uint32_t>(get(q + 4, 4, true));
    fReader.Entries[e].DataPos = static_cast<uint32_t>(get(q + 8, 4, true));
  }
  fReader.Count = n;
}

int32_t TVXTagsHandler::TagLength(uint16_t Tag) const {
  const int32_t t = fReader.FindTAG(Tag);
  return t < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(fReader.GetDataLengthInBytes(t), INT32_MAX));
}

// Writes the parsed entries, not the raw bytes in fUnparsed: signature, bypass zeros, optional
// header, count, table, next-directory link, values. Returns the length written. A short write or
// a note over the limit gives 0 and puts the position back to the start, but bytes already written
// are not removed.
int32_t TVXTagsHandler::WriteToStream(TStream* Stream, int64_t exifSegmentPos) {
  if (Stream == nullptr || fReader.Count == 0) return 0;
  const int64_t s0 = Stream->Position();
  const auto sigLength = static_cast<int64_t>(fInfo.signature.size());
  bool ok = writeAll(Stream, fInfo.signature.data(), sigLength);
  const std::vector<uint8_t> zeros(static_cast<std::size_t>(std::max(0, fInfo.sigbypass)), 0);
  ok = ok && writeAll(Stream, zeros.data(), static_cast<int64_t>(zeros.size()));
  bool le = true;
  int64_t d = 0;
  if (fInfo.headerType == vxmnTIFF) {
    le = fInfo.TIFFHeader.Id == ('I' | ('I' << 8));
    uint8_t header[8];
    put(header, fInfo.TIFFHeader.Id, 2, true);
    put(header + 2, fInfo.TIFFHeader.Ver, 2, le);
    // 8 because the directory follows the 8-byte header and offsets count from that header.
    put(header + 4, fInfo.base == vxmnTIFFHeader ? 8u : fInfo.TIFFHeader.PosIFD, 4, le);
    ok = ok && writeAll(Stream, header, 8);
  } else if (fInfo.headerType == vxmnIFDOFFSET) {
    uint8_t v[4];
    put(v, static_cast<uint64_t>(sigLength + 4), 4, true);
    ok = ok && writeAll(Stream, v, 4);
    d = sigLength;
  }
  // Offsets of a note with a TIFF header count from that header.
  const int64_t headerAt = fInfo.headerType == vxmnTIFF ? s0 + sigLength + fInfo.sigbypass : s0 + sigLength - d;
  const uint32_t n = fReader.Count;
  uint8_t count[2];
  put(count, n, 2, le);
  ok = ok && writeAll(Stream, count, 2);
  const int64_t tableAt = Stream->Position();
  // Absolute stream position of the next out-of-line value, past the table and its 4-byte link.
  // For a note at 0 with a 10-byte signature, an 8-byte header and 2 entries, tableAt is 20 and v
  // is 48.
  int64_t v = tableAt + 12 * int64_t{n} + 4;
  const auto* data = static_cast<const uint8_t*>(fData->Memory());
  const int64_t dataSize = fData->Size();
  std::vector<uint8_t> table(12 * static_cast<std::size_t>(n) + 4, 0);
  std::vector<uint8_t> values;
  for (uint32_t e = 0; e < n && ok; ++e) {
    const TTIFFTAG& t = fReader.Entries[e];
    const uint32_t elem = VXTIFFTypeSize(t.DataType);
    const uint64_t length = uint64_t{t.DataNum} * elem;
    uint32_t field = t.DataPos;
    uint8_t* out = &table[12 * e];
    if (length > 4) {
      int64_t offset = v;
      // In that note headerAt is 10 and the field holds 38, which ReadFromStream turns back into
      // 38 + 10 = 48.
      if (fInfo.base == vxmnTIFFHeader) offset = v - headerAt;
      if (fInfo.base == vxmnEXIFSegment) offset = v + exifSegmentPos;
      field = static_cast<uint32_t>(offset);
      put(out + 8, field, 4, le);
      if (int64_t{t.DataPos} + static_cast<int64_t>(length) <= dataSize) {
        const int halves = (t.DataType == 5 || t.DataType == 10) ? 2 : 1;
        const int part = std::max(1, static_cast<int>(elem) / halves);
        for (uint64_t k = 0; k < length; k += static_cast<uint64_t>(part)) {
          uint8_t b[8];
          put(b, get(data + t.DataPos + k, part, true), part, le);
          values.insert(values.end(), b, b + part);
        }
      }
      v += static_cast<int64_t>(length);
      // Keeps the next value at an even position. The pad byte goes into values too, so that later
      // offsets still match: a 5-byte value at 48 ends at 53, and the next starts at 54.
      if (v % 2 != 0) {
        ++v;
        values.push_back(0);
      }
    } else {
      uint8_t f[4];
      put(f, field, 4, true);
      if (elem > 1 && !le)
        for (uint64_t k = 0; k + elem <= length; k += elem) put(f + k, get(f + k, static_cast<int>(elem), true), static_cast<int>(elem), false);
      std::memcpy(out + 8, f, 4);
    }
    put(out, t.IdTag, 2, le);
    put(out + 2, t.DataType, 2, le);
    put(out + 4, t.DataNum, 4, le);
  }
  ok = ok && writeAll(Stream, table.data(), static_cast<int64_t>(table.size()));
  ok = ok && writeAll(Stream, values.data(), static_cast<int64_t>(values.size()));
  const int64_t length = Stream->Position() - s0;
  if (!ok || length > kMaxWrittenNote) {
    Stream->SetPosition(s0);
    return 0;
  }
  return static_cast<int32_t>(length);
}

// ---- relocation -------------------------------------------------------------------------

TVXTagsHandlerRelocator::TVXTagsHandlerRelocator(TStream* Stream_, int64_t Position_, int64_t Offset_,
                                                 bool LittleEndian_)
    : fStream(Stream_), fPosition(Position_), fOffset(Offset_), fLittleEndian(LittleEndian_) {}

// Adds fOffset to the offsets inside a note. The note is parsed through fHandler just to visit its
// entries; collect gathers patched copies, which are written once the dialect's offset base is
// known. A note that cannot be parsed fails before its first entry, so nothing is patched.
void TVXTagsHandlerRelocator::Relocate() {
  if (fStream == nullptr) return;
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> patches;
  const auto collect = [&](int64_t Position, bool LittleEndian, PTIFFTAG Tag) {
    uint8_t raw[12];
    std::memcpy(raw, &Tag->IdTag, 2);
    std::memcpy(raw + 2, &Tag->DataType, 2);
    std::memcpy(raw + 4, &Tag->DataNum, 4);
    std::memcpy(raw + 8, &Tag->DataPos, 4);
    const auto type = static_cast<uint16_t>(get(raw + 2, 2, LittleEndian));
    const uint64_t length = get(raw + 4, 4, LittleEndian) * VXTIFFTypeSize(type);
    if (length <= 4) return;
    put(raw + 8, get(raw + 8, 4, LittleEndian) + static_cast<uint64_t>(fOffset), 4, LittleEndian);
    patches.emplace_back(Position, std::vector<uint8_t>(raw, raw + 12));
  };
  fStream->SetPosition(fPosition);
  const int64_t size = std::min<int64_t>(fStream->Size() - fPosition, INT32_MAX);
  (void)fHandler.ReadFromStream(fStream, static_cast<int32_t>(std::max<int64_t>(0, size)), fLittleEndian, 0, true,
                                collect);
  // A note with a TIFF header of its own counts its offsets from that
  // header, which moves with it: they stay as they are.
  if (fHandler.DeviceInfo().base == vxmnTIFFHeader) return;
  for (const auto& [position, bytes] : patches) {
    fStream->SetPosition(position);
    fStream->Write(bytes.data(), 12);
  }
}

// ---- relocation of a metadata-only write ------------------------------------------------

namespace {

constexpr uint16_t kExifIfdTag = 34665, kGpsIfdTag = 34853, kInteropIfdTag = 40965, kMakerNoteTag = 37500;

// Adds Shift to the offsets in the directory at At that point into Scratch, and descends into
// sub-directories stored there. Dir holds the entry table, Scratch the values; the directories are
// read as little-endian. A table that does not fit in Dir is left alone.
void relocateDirectory(TStream& Dir, TStream& Scratch, int64_t At, int64_t Shift, std::vector<int64_t>& Done) {
  // Directories inside Scratch are moved once each, however often they are
  // pointed to.
  if (&Dir == &Scratch) {
    // This also ends loops, and keeps a nested call from rewriting a table that an outer call
    // still holds in memory.
    if (std::find(Done.begin(), Done.end(), At) != Done.end()) return;
    Done.push_back(At);
  }
  uint8_t countBytes[2];
  Dir.SetPosition(At);
  if (At < 0 || At + 2 > Dir.Size() || Dir.Read(countBytes, 2) != 2) return;
  const auto count = static_cast<std::size_t>(get(countBytes, 2, true));
  if (At + 2 + 12 * static_cast<int64_t>(count) > Dir.Size()) return;
  std::vector<uint8_t> table(12 * count);
  if (count > 0 && Dir.Read(table.data(), static_cast<int64_t>(table.size())) != static_cast<int64_t>(table.size()))
    return;
  const int64_t scratchSize = Scratch.Size();
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t* e = table.data() + 12 * i;
    const auto tag = static_cast<uint16_t>(get(e, 2, true));
    const auto type = static_cast<uint16_t>(get(e + 2, 2, true));
    const uint64_t length = get(e + 4, 4, true) * VXTIFFTypeSize(type);
    const auto value = static_cast<int64_t>(get(e + 8, 4, true));
    const bool subDirectory = (tag == kExifIfdTag || tag == kGpsIfdTag || tag == kInteropIfdTag) && length == 4;
    if (subDirectory) {
      // Pointers count from the scratch stream's start: 0 is its first byte.
      if (value < 0 || value >= scratchSize) continue;
      // The sub-directory is visited at its old position, before the pointer to it changes. If it
      // was moved earlier the call returns at once, and this pointer still gets its shift.
      relocateDirectory(Scratch, Scratch, value, Shift, Done);
    } else if (length <= 4 || value >= scratchSize) {
      continue;
    } else if (tag == kMakerNoteTag) {
      // Offsets inside the note need the same shift, unless they count from its own header: with
      // Shift 1000 a note at 200 moves to 1200 and its offset 260 becomes 1260.
      TVXTagsHandlerRelocator(&Scratch, value, Shift, true).Relocate();
    }
    put(e + 8, static_cast<uint64_t>(value + Shift), 4, true);
  }
  // The recursion and the note relocation may have moved the stream position, so it is set again.
  Dir.SetPosition(At + 2);
  if (count > 0) Dir.WriteBuffer(table.data(), static_cast<int64_t>(table.size()));
}

}  // namespace

// DataStart is the position at which the bytes of Scratch begin in the result, and so the shift
// for its offsets. IFDStart counts within the stream that InScratch selects. Stored offsets change
// here; the data are not moved.
void VXTIFFRelocateIFD(TStream* Stream, TStream* Scratch, bool InScratch, int64_t DataStart, int64_t IFDStart) {
  if (Stream == nullptr || Scratch == nullptr || DataStart < 0) return;
  std::vector<int64_t> done;
  relocateDirectory(InScratch ? *Scratch : *Stream, *Scratch, IFDStart, DataStart, done);
}

// ---- page tag readers -------------------------------------------------------------------

TVXTIFTagsReader::~TVXTIFTagsReader() = default;

// Reads the header from the stream's start and loads the entries of page ImageIndex. A missing
// stream, an unknown byte-order mark or a page that does not exist gives a reader without entries,
// not an error.
void TVXTIFTagsReader::readPage(int32_t ImageIndex) {
  fReader.Stream = fStream;
  if (fStream == nullptr) return;
  uint8_t h[16] = {};
  fStream->SetPosition(0);
  if (fStream->Read(h, 8) != 8) return;
  bool le;
  if (h[0] == 'I' && h[1] == 'I') le = true;
  else if (h[0] == 'M' && h[1] == 'M') le = false;
  else return;
  int64_t first = 0;
  const bool big = get(h + 2, 2, le) == 43;
  if (big) {
    if (get(h + 4, 2, le) != 8 || fStream->Read(h + 8, 8) != 8) return;
    // Capped so that the cast cannot give a negative offset.
    first = static_cast<int64_t>(std::min<uint64_t>(get(h + 8, 8, le), INT64_MAX));
  } else {
    first = static_cast<int64_t>(get(h + 4, 4, le));
  }
  fReader.LittleEndian = le;
  fReader.BigTIFF = big;
  fReader.InlineSize = big ? 8 : 4;
  (void)fReader.ReadIFD(ImageIndex, first, fImageCount);
}

std::unique_ptr<TVXTIFTagsReader> TVXTIFTagsReader::CreateFromFile(const std::string& FileName, int32_t ImageIndex) {
  std::unique_ptr<TVXTIFTagsReader> r(new TVXTIFTagsReader());
  // The reader keeps the file open for its own lifetime, since entries hold positions and larger
  // values are fetched from the stream when asked for.
  r->fFile = std::make_unique<TVXWideFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  r->fStream = r->fFile.get();
  r->readPage(ImageIndex);
  return r;
}

// Stream is borrowed and must outlive the reader. It is read from position 0, not from its current
// position.
std::unique_ptr<TVXTIFTagsReader> TVXTIFTagsReader::CreateFromStream(TStream* Stream, int32_t ImageIndex) {
  std::unique_ptr<TVXTIFTagsReader> r(new TVXTIFTagsReader());
  r->fStream = Stream;
  r->readPage(ImageIndex);
  return r;
}

// Opens the directory that IFDTag points to, with the parent's byte order, format and base. The
// stream is shared and not owned, so a parent made by CreateFromFile must outlive the result. An
// absent tag or an offset of 0 gives a reader without entries.
std::unique_ptr<TVXTIFTagsReader> TVXTIFTagsReader::CreateFromIFD(const TVXTIFTagsReader& tagReader, uint16_t IFDTag) {
  std::unique_ptr<TVXTIFTagsReader> r(new TVXTIFTagsReader());
  r->fStream = tagReader.fStream;
  r->fReader.Stream = tagReader.fStream;
  r->fReader.LittleEndian = tagReader.fReader.LittleEndian;
  r->fReader.BigTIFF = tagReader.fReader.BigTIFF;
  r->fReader.InlineSize = tagReader.fReader.InlineSize;
  r->fReader.BaseOffset = tagReader.fReader.BaseOffset;
  const int64_t offset = tagReader.fReader.ReadInteger(IFDTag, 0, 0);
  int32_t count = 0;
  if (offset > 0) (void)r->fReader.ReadIFD(0, offset, count);
  return r;
}

int32_t TVXTIFTagsReader::TagLength(uint16_t Tag) const {
  const int32_t t = fReader.FindTAG(Tag);
  return t < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(fReader.GetDataLengthInBytes(t), INT32_MAX));
}

}  // namespace varnexa
