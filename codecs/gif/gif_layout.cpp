// Walking the blocks of a GIF file.

#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_format_p.h"
#include "platform/rtl/streams.h"

namespace varnexa::gif {

namespace {

// A reader over the whole file that never passes its end.
class Cursor {
public:
  explicit Cursor(const std::vector<uint8_t>& Data) : fData(Data) {}
  int64_t pos() const noexcept { return fPos; }
  int64_t left() const noexcept { return static_cast<int64_t>(fData.size()) - fPos; }
  bool byte(uint8_t& Out) {
    if (left() < 1) return false;
    Out = fData[static_cast<size_t>(fPos++)];
    return true;
  }
  bool word(int32_t& Out) {
    if (left() < 2) return false;
    Out = fData[static_cast<size_t>(fPos)] | (fData[static_cast<size_t>(fPos) + 1] << 8);
    fPos += 2;
    return true;
  }
  bool bytes(void* Out, int64_t Count) {
    if (Count < 0 || left() < Count) return false;
    std::memcpy(Out, fData.data() + fPos, static_cast<size_t>(Count));
    fPos += Count;
    return true;
  }
  bool skip(int64_t Count) {
    if (Count < 0 || left() < Count) return false;
    fPos += Count;
    return true;
  }
  // Past a chain of data sub-blocks and its terminator; the sub-blocks'
  // bytes go to Collected when given. False when the chain is cut short.
  bool subBlocks(std::string* Collected) {
    for (;;) {
      uint8_t count = 0;
      if (!byte(count)) return false;
      if (count == 0) return true;
      if (left() < count) {
        fPos = static_cast<int64_t>(fData.size());
        return false;
      }
      if (Collected) Collected->append(reinterpret_cast<const char*>(fData.data() + fPos), count);
      fPos += count;
    }
  }
  bool table(bool Present, uint8_t Packed, std::vector<TRGB>& Out) {
    if (!Present) return true;
    const size_t entries = size_t{1} << ((Packed & 7) + 1);
    if (left() < static_cast<int64_t>(entries * 3)) return false;
    Out.resize(entries);
    for (TRGB& c : Out) {
      c.r = fData[static_cast<size_t>(fPos++)];
      c.g = fData[static_cast<size_t>(fPos++)];
      c.b = fData[static_cast<size_t>(fPos++)];
    }
    return true;
  }

private:
  const std::vector<uint8_t>& fData;
  int64_t fPos = 0;
};

// A reader over a stream from its position that asks the stream for the
// bytes it looks at and no others: a raster is passed over by its
// sub-block lengths, seeking past the data between them (the file
// stream's own buffer makes that as cheap as reading through, and a file
// of any size costs no memory of its own). Offsets count from the position
// it started at.
class StreamCursor {
public:
  StreamCursor(TStream& Stream, int64_t Size) : fStream(Stream), fBase(Stream.Position()), fSize(Size) {}
  int64_t pos() const noexcept { return fPos; }
  int64_t left() const noexcept { return fSize - fPos; }
  bool bytes(void* Out, int64_t Count) {
    if (Count < 0 || left() < Count) return false;
    if (Count == 0) return true;
    if (fStreamAt != fPos) fStream.SetPosition(fBase + fPos);
    if (fStream.Read(Out, Count) != Count) {
      fStreamAt = -1;  // somewhere short of where it was sent
      return false;
    }
    fPos += Count;
    fStreamAt = fPos;
    return true;
  }
  bool byte(uint8_t& Out) { return bytes(&Out, 1); }
  bool word(int32_t& Out) {
    uint8_t b[2] = {};
    if (!bytes(b, 2)) return false;
    Out = b[0] | (b[1] << 8);
    return true;
  }
  bool skip(int64_t Count) {
    if (Count < 0 || left() < Count) return false;
    fPos += Count;
    return true;
  }
  bool subBlocks(std::string* Collected) {
    for (;;) {
      uint8_t count = 0;
      if (!byte(count)) return false;
      if (count == 0) return true;
      if (left() < count) {
        fPos = fSize;
        return false;
      }
      if (Collected == nullptr) {
        fPos += count;
        continue;
      }
      char text[255];
      if (!bytes(text, count)) return false;
      Collected->append(text, count);
    }
  }
  bool table(bool Present, uint8_t Packed, std::vector<TRGB>& Out) {
    if (!Present) return true;
    const size_t entries = size_t{1} << ((Packed & 7) + 1);
    uint8_t raw[256 * 3];
    if (!bytes(raw, static_cast<int64_t>(entries * 3))) return false;
    Out.resize(entries);
    const uint8_t* at = raw;
    for (TRGB& c : Out) {
      c.r = *at++;
      c.g = *at++;
      c.b = *at++;
    }
    return true;
  }
  // The stream's position after the last byte looked at.
  void settle() { fStream.SetPosition(fBase + std::min(fPos, fSize)); }

private:
  TStream& fStream;
  int64_t fBase;
  int64_t fSize;
  int64_t fPos = 0;
  // Where the stream stands, as an offset like fPos; -1 when unknown.
  int64_t fStreamAt = 0;
};

}  // namespace

bool readAll(TStream& Stream, std::vector<uint8_t>& Out) {
  const int64_t size = Stream.Size() - Stream.Position();
  if (size < 0) return false;
  Out.resize(static_cast<size_t>(size));
  return size == 0 || Stream.Read(Out.data(), size) == size;
}

namespace {

template <class Source>
bool walkBlocks(Source& c, Layout& Out, std::string& Reason) {
  Out = Layout{};
  char signature[6] = {};
  if (!c.bytes(signature, 6) || std::memcmp(signature, "GIF", 3) != 0) {
    Reason = "no GIF signature";
    return false;
  }
  Out.version.assign(signature, 6);
  uint8_t packed = 0;
  if (!c.word(Out.screenWidth) || !c.word(Out.screenHeight) || !c.byte(packed) || !c.byte(Out.backgroundIndex) ||
      !c.byte(Out.aspectRatio)) {
    Reason = "the logical screen descriptor is cut short";
    return false;
  }
  Out.hasGlobalTable = (packed & 0x80) != 0;
  if (!c.table(Out.hasGlobalTable, packed, Out.globalTable)) {
    Reason = "the global colour table is cut short";
    return false;
  }
  Out.headerEnd = c.pos();

  Frame pending;  // the graphic control waiting for its image
  std::vector<std::string> comments;
  // The end of the last block read whole.
  int64_t lastWhole = c.pos();
  for (;;) {
    lastWhole = c.pos();
    const int64_t blockStart = c.pos();
    uint8_t introducer = 0;
    if (!c.byte(introducer)) break;
    if (introducer == kTrailer) {
      Out.trailer = blockStart;
      Out.complete = true;
      return true;
    }
    if (introducer == kExtensionIntroducer) {
      uint8_t label = 0;
      if (!c.byte(label)) break;
      if (label == kGraphicControlLabel) {
        uint8_t size = 0, flags = 0, index = 0;
        int32_t delay = 0;
        const int64_t body = c.pos() + 1;
        if (!c.byte(size) || size < 4 || !c.byte(flags) || !c.word(delay) || !c.byte(index)) break;
        if (!c.skip(body + size - c.pos()) || !c.subBlocks(nullptr)) break;
        pending.start = blockStart;
        pending.hasControl = true;
        pending.disposal = (flags >> 2) & 7;
        pending.delay = delay;
        pending.transparent = (flags & 1) != 0;
        pending.transparentIndex = index;
      } else if (label == kCommentLabel) {
        std::string text;
        if (!c.subBlocks(&text)) break;
        comments.push_back(std::move(text));
      } else if (label == kApplicationLabel) {
        std::string identifier;
        uint8_t size = 0;
        if (!c.byte(size)) break;
        identifier.resize(size);
        if (!c.bytes(identifier.data(), size)) break;
        if (identifier == kLoopingIdentifier) Out.hasLooping = true;
        if (!c.subBlocks(nullptr)) break;
      } else {
        // Plain text and unknown extensions: a plain text block takes the
        // graphic control meant for it.
        if (!c.subBlocks(nullptr)) break;
        if (label == kPlainTextLabel) pending = Frame{};
      }
      continue;
    }
    if (introducer != kImageSeparator) {
      // Some writers leave stray bytes before the trailer; nothing after
      // them can be trusted.
      break;
    }
    Frame f = pending;
    if (!f.hasControl) f.start = blockStart;
    f.descriptor = blockStart;
    uint8_t flags = 0;
    if (!c.word(f.left) || !c.word(f.top) || !c.word(f.width) || !c.word(f.height) || !c.byte(flags)) break;
    f.hasLocalTable = (flags & 0x80) != 0;
    f.interlaced = (flags & 0x40) != 0;
    if (!c.table(f.hasLocalTable, flags, f.localTable)) break;
    f.raster = c.pos();
    uint8_t codeSize = 0;
    f.truncated = !c.byte(codeSize) || !c.subBlocks(nullptr);
    f.end = c.pos();
    f.comments = comments;
    Out.frames.push_back(std::move(f));
    pending = Frame{};
    if (Out.frames.back().truncated) {
      lastWhole = c.pos();
      break;
    }
  }
  // The data ended (or went astray) before the trailer: edits go on from the
  // last block read whole.
  Out.trailer = lastWhole;
  return true;
}

}  // namespace

bool parse(const std::vector<uint8_t>& Data, Layout& Out, std::string& Reason) {
  Cursor c(Data);
  return walkBlocks(c, Out, Reason);
}

bool walk(TStream& Stream, Layout& Out, std::string& Reason) {
  const int64_t start = Stream.Position();
  const int64_t size = Stream.Size() - start;
  if (start < 0 || size < 0) {
    Out = Layout{};
    Reason = "the stream could not be read";
    return false;
  }
  StreamCursor c(Stream, size);
  const bool ok = walkBlocks(c, Out, Reason);
  c.settle();
  return ok;
}

}  // namespace varnexa::gif
