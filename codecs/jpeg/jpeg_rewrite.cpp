// Replacing the EXIF or IPTC block of a JPEG file: a walk over its segments
// that copies everything but the block being replaced and puts the new block
// in its place.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "codecs/jpeg/jpeg_transform.h"
#include "foundation/failure.h"
#include "foundation/pixel_memory.h"
#include "foundation/progress_steps.h"
#include "io/buffered_streams.h"
#include "io/exif_block.h"
#include "io/io_params.h"
#include "io/iptc_info.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr int32_t kBufferSize = 65536;
// The largest payload a segment's 16-bit length (which counts itself) allows.
constexpr size_t kMaxPayload = 65533;

constexpr uint8_t kAPP0 = 0xE0;
constexpr uint8_t kAPP1 = 0xE1;
constexpr uint8_t kAPP12 = 0xEC;
constexpr uint8_t kAPP13 = 0xED;
constexpr uint8_t kDQT = 0xDB;
constexpr uint8_t kEOI = 0xD9;

// What a rewriter does with the segment of a marker code.
enum class Action { Default, Handled, Fail };

// The input and output of a walk with the byte-level operations the
// rewriters need. Read failures show as short reads; a failing output raises
// (EWriteError from the buffered stream).
class SegmentCopier {
public:
  SegmentCopier(TStream* In, TStream* Out, TProgressRec& Progress)
      : fIn(In, kBufferSize, true), fOut(Out, kBufferSize), fProgress(Progress, fIn.Size()) {}

  bool readByte(uint8_t& Value) { return fIn.Read(&Value, 1) == 1; }
  void write(const void* Buffer, int64_t Count) { fOut.WriteBuffer(Buffer, Count); }
  void writeMarker(uint8_t Code) {
    const uint8_t bytes[2] = {0xFF, Code};
    write(bytes, 2);
  }
  void flush() { fOut.Flush(); }

  // The big-endian length of a segment (counting its own two bytes); false
  // at the end of the input or for a length below 2.
  bool readLength(uint16_t& Length) {
    uint8_t bytes[2];
    if (fIn.Read(bytes, 2) != 2) return false;
    Length = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return Length >= 2;
  }

  // Copies Count bytes; false when the input ends first (what was read is
  // written).
  bool copyBytes(int64_t Count) {
    while (Count > 0) {
      const int64_t chunk = std::min<int64_t>(Count, static_cast<int64_t>(fScratch.size()));
      const int64_t got = fIn.Read(fScratch.data(), chunk);
      if (got > 0) write(fScratch.data(), got);
      if (got != chunk) return false;
      Count -= got;
    }
    return true;
  }

  bool skipBytes(int64_t Count) {
    while (Count > 0) {
      const int64_t chunk = std::min<int64_t>(Count, static_cast<int64_t>(fScratch.size()));
      if (fIn.Read(fScratch.data(), chunk) != chunk) return false;
      Count -= chunk;
    }
    return true;
  }

  // Marker, length and payload of a segment whose code was read.
  bool copySegment(uint8_t Code) {
    uint16_t length = 0;
    if (!readLength(length)) return false;
    writeSegmentHead(Code, length);
    return copyBytes(length - 2);
  }

  bool skipSegment() {
    uint16_t length = 0;
    return readLength(length) && skipBytes(length - 2);
  }

  void writeSegmentHead(uint8_t Code, uint16_t Length) {
    const uint8_t bytes[4] = {0xFF, Code, static_cast<uint8_t>(Length >> 8), static_cast<uint8_t>(Length & 0xFF)};
    write(bytes, 4);
  }

  // A new segment holding Payload (at most kMaxPayload bytes).
  void writeSegment(uint8_t Code, const uint8_t* Payload, size_t Size) {
    writeSegmentHead(Code, static_cast<uint16_t>(Size + 2));
    write(Payload, static_cast<int64_t>(Size));
  }

  // The code of the marker that starts at the input's position, without
  // moving it; false when the next two bytes are not FF and a code.
  bool peekMarker(uint8_t& Code) {
    uint8_t bytes[2] = {0, 0};
    const int64_t got = fIn.Read(bytes, 2);
    if (got > 0) fIn.Seek(-got, soCurrent);
    Code = bytes[1];
    return got == 2 && bytes[0] == 0xFF;
  }

  void copyRest() {
    for (;;) {
      const int64_t got = fIn.Read(fScratch.data(), static_cast<int64_t>(fScratch.size()));
      if (got <= 0) return;
      write(fScratch.data(), got);
    }
  }

  // The bytes read so far, as a percentage of the input.
  void report() { fProgress.reached(fIn.Position()); }

private:
  TVXBufferedReadStream fIn;
  TVXBufferedWriteStream fOut;
  ProgressSteps fProgress;
  std::array<uint8_t, 4096> fScratch{};
};

// Walks the segments from the input's position to the end-of-image marker,
// copying them, and hands each code of E0-FE, and DQT first, to OnMarker.
// True when the end-of-image marker was reached (the rest of the input is
// copied after it); false at an invalid code, a bad segment length or an
// input that ends before.
template <typename Handler>
bool walkSegments(SegmentCopier& Io, Handler&& OnMarker) {
  for (;;) {
    uint8_t b = 0;
    if (!Io.readByte(b)) return false;
    if (b != 0xFF) {
      Io.write(&b, 1);
      Io.report();
      continue;
    }
    uint8_t code = 0;
    if (!Io.readByte(code)) return false;
    // Fill bytes: any number of FF may stand before a marker code.
    while (code == 0xFF) {
      Io.write(&code, 1);
      if (!Io.readByte(code)) return false;
    }

    if (code == kEOI) {
      Io.writeMarker(code);
      Io.copyRest();
      Io.report();
      return true;
    }
    if (code <= 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      // Stuffed zero, TEM, restart markers and SOI stand alone.
      Io.writeMarker(code);
      continue;
    }
    if (code < 0xC0) return false;

    if (code >= kAPP0 || code == kDQT) {
      const Action action = OnMarker(code);
      if (action == Action::Fail) return false;
      if (action == Action::Handled) {
        Io.report();
        continue;
      }
    }
    // Frames, tables, SOS (the entropy-coded data after it is walked byte by
    // byte), restart interval, and what the handler left alone.
    if (!Io.copySegment(code)) return false;
    Io.report();
  }
}

// Runs Body over a copier of the two streams; a failing stream sets the
// abort flag. False for bad arguments.
template <typename Body>
bool rewrite(TStream* InStream, TStream* OutStream, TProgressRec& Progress, Body&& Run) {
  if (InStream == nullptr || OutStream == nullptr) return false;
  try {
    SegmentCopier io(InStream, OutStream, Progress);
    const bool ok = Run(io);
    io.flush();
    return ok;
  } catch (const std::exception& e) {
    abortWith(Progress, std::string("JPEG: ") + e.what());
    return false;
  }
}

}  // namespace

bool VXInjectJPEGEXIF(TStream* InStream, TStream* OutStream, TIOParams& IOParams, TProgressRec& Progress) {
  // Built before anything is written, so that a failure to build it leaves
  // the output untouched.
  std::vector<uint8_t> block;
  if (IOParams.EXIF_HasEXIFData) {
    try {
      VXBuildEXIFBlock(IOParams, block, true);
    } catch (const std::exception& e) {
      abortWith(Progress, std::string("JPEG: the EXIF block could not be built: ") + e.what());
      return false;
    }
    if (block.size() > kMaxPayload) block.clear();
  }

  return rewrite(InStream, OutStream, Progress, [&](SegmentCopier& Io) {
    bool occasion = false;
    // The new block goes at the first occasion only, whether or not there is
    // one to write.
    auto place = [&] {
      if (occasion) return;
      occasion = true;
      if (!block.empty()) Io.writeSegment(kAPP1, block.data(), block.size());
    };
    const bool walked = walkSegments(Io, [&](uint8_t Code) {
      if (Code == kAPP0) {
        if (!Io.copySegment(Code)) return Action::Fail;
        place();
        return Action::Handled;
      }
      if (Code == kAPP1) {
        uint16_t length = 0;
        if (!Io.readLength(length)) return Action::Fail;
        const int64_t payload = length - 2;
        uint8_t head[4] = {};
        const int64_t headSize = std::min<int64_t>(payload, 4);
        uint8_t tmp = 0;
        for (int64_t i = 0; i < headSize; ++i) {
          if (!Io.readByte(tmp)) return Action::Fail;
          head[i] = tmp;
        }
        if (headSize == 4 && std::memcmp(head, "Exif", 4) == 0) {
          if (!Io.skipBytes(payload - headSize)) return Action::Fail;
        } else {
          Io.writeSegmentHead(Code, length);
          Io.write(head, headSize);
          if (!Io.copyBytes(payload - headSize)) return Action::Fail;
        }
        place();
        return Action::Handled;
      }
      return Action::Default;
    });
    return walked && occasion;
  });
}

bool VXInjectJPEGIPTC(TStream* InStream, TStream* OutStream, TVXIPTCInfoList* IPTC, TProgressRec& Progress) {
  std::vector<uint8_t> block;
  if (IPTC != nullptr) {
    void* buffer = nullptr;
    int32_t length = 0;
    try {
      IPTC->SaveToStandardBuffer(buffer, length, true);
    } catch (const std::exception& e) {
      freeMem(buffer);
      abortWith(Progress, std::string("JPEG: the IPTC block could not be built: ") + e.what());
      return false;
    }
    // A block too long for one segment is left out rather than written with
    // a length that wraps around.
    if (buffer != nullptr && length > 0 && static_cast<size_t>(length) <= kMaxPayload) {
      const auto* bytes = static_cast<const uint8_t*>(buffer);
      block.assign(bytes, bytes + length);
    }
    freeMem(buffer);
  }

  return rewrite(InStream, OutStream, Progress, [&](SegmentCopier& Io) {
    bool occasion = false;
    auto place = [&] {
      if (occasion) return;
      occasion = true;
      if (!block.empty()) Io.writeSegment(kAPP13, block.data(), block.size());
    };
    const bool walked = walkSegments(Io, [&](uint8_t Code) {
      if (Code >= kAPP0 && Code <= kAPP12) {
        if (!Io.copySegment(Code)) return Action::Fail;
        uint8_t next = 0;
        if (!Io.peekMarker(next) || next < kAPP0 || next > kAPP13) place();
        return Action::Handled;
      }
      if (Code == kAPP13) {
        if (!Io.skipSegment()) return Action::Fail;
        place();
        return Action::Handled;
      }
      if (Code == kDQT) place();
      return Action::Default;
    });
    return walked && occasion;
  });
}

}  // namespace varnexa
