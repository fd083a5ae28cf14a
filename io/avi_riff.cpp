/*
 * Reads and writes RIFF AVI files and finds the samples of WAVE files. The reader walks the nested
 * lists once in its constructor, takes the format of the first video stream and notes where each
 * of its frames lies; frame bytes are fetched later on request. The writer reserves a fixed header
 * area, appends frames and sound behind it while collecting index entries, and fills in the
 * headers when it finishes, as counts and sizes are known only then. Adding sound joins the two:
 * it copies the frames from a reader to a writer and puts the samples between them.
 */
#include "io/avi_riff.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/definitions.h"

namespace varnexa::detail {

namespace {

// Bounds the recursion of readList and readMovi, so nested lists in a damaged file cannot exhaust
// the stack.
constexpr int kMaxListDepth = 8;
// Bytes in front of the movi list. The writer reserves them at the start and finish has to fit all
// headers into them.
constexpr int64_t kHeaderArea = 2048;
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kInterleaved = 0x100;
constexpr int32_t kMaxDimension = 1 << 15;
constexpr uint64_t kMaxSoundChunk = uint64_t{1} << 20;

[[noreturn]] void damaged(const std::string& Why) { throw EVXException("Damaged AVI file: " + Why); }

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Low byte first; bits above the sixteenth are dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

// Height is stored with its sign, so a negative one, meaning top-down rows, survives the cast. The
// constant 1 is the plane count, and the two zeros after ImageSize are the resolutions.
std::vector<uint8_t> bitmapInfoHeader(int32_t Width, int32_t Height, int32_t BitCount, uint32_t Compression,
                                      uint32_t ImageSize, uint32_t ColorsUsed) {
  std::vector<uint8_t> h;
  put32(h, 40);
  put32(h, static_cast<uint32_t>(Width));
  put32(h, static_cast<uint32_t>(Height));
  put16(h, 1);
  put16(h, static_cast<uint32_t>(BitCount));
  put32(h, Compression);
  put32(h, ImageSize);
  put32(h, 0);
  put32(h, 0);
  put32(h, ColorsUsed);
  put32(h, 0);
  return h;
}

// ---- reading -----------------------------------------------------------------------------------

AviReader::AviReader(TStream& Stream) : fStream(Stream) {
  fSize = fStream.Size();
  uint8_t head[12];
  fStream.SetPosition(0);
  if (fSize < 12 || fStream.Read(head, 12) != 12) damaged("too short");
  if (le32(head) != fourCC("RIFF") || le32(head + 8) != fourCC("AVI ")) damaged("not a RIFF AVI file");
  // The first RIFF and any further ones ("AVIX") of a large file.
  int64_t pos = 0;
  while (pos + 12 <= fSize) {
    fStream.SetPosition(pos);
    if (fStream.Read(head, 12) != 12) break;
    if (le32(head) != fourCC("RIFF")) break;
    // A RIFF that claims more than the file holds is clipped to the file. The end is still at
    // least pos + 8, so the loop moves forward even for a size of 0.
    const int64_t end = std::min<int64_t>(pos + 8 + le32(head + 4), fSize);
    readList(pos + 12, end, 0);
    pos = end + ((end - pos) & 1);
  }
  if (fStreamIndex < 0) damaged("no video stream");
  if (fFrames.empty()) damaged("no video frames");
}

// Walks the chunks between Start and End and descends into the header, stream and movi lists;
// other lists are skipped. Stream headers have to come before the movi list, because readMovi
// collects frames only once the video stream is known.
void AviReader::readList(int64_t Start, int64_t End, int Depth) {
  if (Depth > kMaxListDepth) damaged("lists nested too deep");
  int64_t pos = Start;
  uint8_t head[12];
  while (pos + 8 <= End) {
    fStream.SetPosition(pos);
    if (fStream.Read(head, 8) != 8) damaged("truncated chunk header");
    const uint32_t id = le32(head);
    const int64_t size = le32(head + 4);
    const int64_t dataEnd = pos + 8 + size;
    // A file cut short (an interrupted recording) keeps the frames that are
    // whole: a movi list is read up to the end of the data, a cut-off chunk
    // of any other kind ends the list.
    if (dataEnd > End && id != fourCC("LIST")) break;
    const int64_t clippedEnd = std::min(dataEnd, End);
    if (id == fourCC("LIST")) {
      if (size < 4 || fStream.Read(head + 8, 4) != 4) damaged("truncated list");
      const uint32_t kind = le32(head + 8);
      if (kind == fourCC("hdrl"))
        readList(pos + 12, clippedEnd, Depth + 1);
      else if (kind == fourCC("strl"))
        readStreamList(pos + 12, clippedEnd);
      else if (kind == fourCC("movi"))
        readMovi(pos + 12, clippedEnd, Depth + 1);
    }
    // Chunks start at even offsets: one of 5 bytes is followed by a pad byte its size does not
    // count. The unclipped end is used, so a list cut short also ends the loop.
    pos = dataEnd + (size & 1);
  }
}

void AviReader::readStreamList(int64_t Start, int64_t End) {
  // Streams of all kinds are counted, because the chunk ids in the movi list carry this number.
  const int32_t index = fStreamsSeen++;
  int64_t pos = Start;
  uint8_t head[8];
  bool video = false;
  AviVideoFormat format;
  while (pos + 8 <= End) {
    fStream.SetPosition(pos);
    if (fStream.Read(head, 8) != 8) damaged("truncated stream header");
    const uint32_t id = le32(head);
    const uint32_t size = le32(head + 4);
    if (pos + 8 + static_cast<int64_t>(size) > End) damaged("stream header larger than its list");
    if (id == fourCC("strh")) {
      if (size < 48) damaged("stream header too short");
      uint8_t h[48];
      if (fStream.Read(h, 48) != 48) damaged("truncated stream header");
      video = le32(h) == fourCC("vids");
      format.handler = le32(h + 4);
      format.scale = le32(h + 20);
      format.rate = le32(h + 24);
      format.length = le32(h + 32);
    } else if (id == fourCC("strf") && video) {
      if (size < 40) damaged("video format too short");
      std::vector<uint8_t> f(size);
      if (fStream.Read(f.data(), size) != size) damaged("truncated video format");
      const uint32_t headerSize = le32(f.data());
      // The colour table is taken from behind headerSize, so that must lie inside the record.
      if (headerSize < 40 || headerSize > size) damaged("bad video format size");
      format.width = static_cast<int32_t>(le32(f.data() + 4));
      format.height = static_cast<int32_t>(le32(f.data() + 8));
      format.bitCount = f[14] | (f[15] << 8);
      format.compression = le32(f.data() + 16);
      format.record = f;
      // Height may be negative but not zero. The lower bound also keeps its negation in
      // decodeAviUncompressed within range.
      if (format.width <= 0 || format.width > kMaxDimension || format.height == 0 ||
          format.height > kMaxDimension || format.height < -kMaxDimension)
        damaged("bad frame size");
      if (format.compression == 0 && format.bitCount <= 8) {
        if (format.bitCount != 1 && format.bitCount != 4 && format.bitCount != 8) damaged("bad bit count");
        // A count of 0 or one too large means the full table for the bit count, cut to the whole
        // entries the record holds. With 8 bits, count 0 and 1064 bytes, (1064 - 40) / 4 = 256
        // entries are taken.
        uint32_t colors = le32(f.data() + 32);
        if (colors == 0 || colors > (1u << format.bitCount)) colors = 1u << format.bitCount;
        const size_t available = (size - headerSize) / 4;
        format.palette.assign(f.begin() + headerSize, f.begin() + headerSize + std::min<size_t>(colors, available) * 4);
      }
    }
    pos += 8 + size + (size & 1);
  }
  // The first video stream wins; later ones only raise the stream count.
  if (video && fStreamIndex < 0) {
    if (format.width == 0) damaged("video stream without a format");
    fStreamIndex = index;
    fFormat = format;
    // Two decimal digits of the stream number and then "dc" or "db", first character in the lowest
    // byte: stream 0 gives "00dc" and "00db". Both ids are accepted as frames.
    fChunkIdA = static_cast<uint32_t>('0' + index / 10) | (static_cast<uint32_t>('0' + index % 10) << 8) |
                (static_cast<uint32_t>('d') << 16);
    fChunkIdB = fChunkIdA;
    fChunkIdA |= static_cast<uint32_t>('c') << 24;
    fChunkIdB |= static_cast<uint32_t>('b') << 24;
  }
}

// Finds frames by walking the chunks themselves, not through the file's index, so a recording that
// lost its index still opens. Nested lists are entered in place, which keeps the frames in file
// order. Only offset and size are kept.
void AviReader::readMovi(int64_t Start, int64_t End, int Depth) {
  if (Depth > kMaxListDepth) damaged("lists nested too deep");
  int64_t pos = Start;
  uint8_t head[12];
  while (pos + 8 <= End) {
    fStream.SetPosition(pos);
    if (fStream.Read(head, 8) != 8) break;
    const uint32_t id = le32(head);
    const int64_t size = le32(head + 4);
    if (pos + 8 + size > End) break;  // a frame cut off at the end
    if (id == fourCC("LIST")) {
      if (size >= 4 && fStream.Read(head + 8, 4) == 4) readMovi(pos + 12, pos + 8 + size, Depth + 1);
    } else if (fStreamIndex >= 0 && (id == fChunkIdA || id == fChunkIdB)) {
      fFrames.push_back({pos + 8, static_cast<uint32_t>(size)});
    }
    pos += 8 + size + (size & 1);
  }
}

// An index out of range gives no bytes. With sizes 500, 0, 0 frame 2 returns the 500 bytes of
// frame 0; the result is empty only when no earlier frame has data.
std::vector<uint8_t> AviReader::frameData(int32_t Index) {
  if (Index < 0 || Index >= frameCount()) return {};
  // An empty chunk repeats the frame before it.
  int32_t i = Index;
  while (i > 0 && fFrames[i].size == 0) --i;
  const Frame& f = fFrames[i];
  std::vector<uint8_t> data(f.size);
  fStream.SetPosition(f.offset);
  if (f.size != 0 && fStream.Read(data.data(), f.size) != static_cast<int64_t>(f.size)) damaged("truncated frame");
  return data;
}

// ---- writing -----------------------------------------------------------------------------------

AviWriter::AviWriter(std::unique_ptr<TStream> Stream, uint32_t Rate, uint32_t Scale, int32_t Width, int32_t Height,
                     uint32_t Handler)
    : fStream(std::move(Stream)), fRate(Rate), fScale(Scale), fHandler(Handler), fWidth(Width), fHeight(Height) {
  // Zeros stand in for the header area and the 12 bytes that open the movi list, so the first
  // chunk begins at 2060. finish later overwrites exactly these bytes from position 0.
  std::vector<uint8_t> header(kHeaderArea + 12, 0);
  fStream->WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  fMoviStart = kHeaderArea;
}

// Completes a file that was not finished. Errors are swallowed because a destructor must not
// throw, so a caller who needs to know of them calls finish first.
AviWriter::~AviWriter() {
  try {
    finish();
  } catch (...) {
  }
}

void AviWriter::writeChunk(uint32_t Id, const uint8_t* Data, uint32_t Size) {
  // After a finish the stream refused, the index written so far goes again.
  if (fMoviEnd >= 0) {
    fStream->SetPosition(fMoviEnd);
    fMoviEnd = -1;
  }
  const int64_t start = fStream->Position();
  // Index offsets count from the "movi" code, 8 bytes into the list, so the first chunk has 2060 -
  // 2056 = 4.
  const int64_t offset = start - (fMoviStart + 8);
  // Sizes and offsets in the file are 32 bits wide; the header area is held back from that limit.
  if (offset + 8 + int64_t{Size} > int64_t{0xFFFFFFFF} - kHeaderArea)
    throw EVXException("AVI file larger than 4 GB");
  std::vector<uint8_t> head;
  put32(head, Id);
  put32(head, Size);
  try {
    fStream->WriteBuffer(head.data(), 8);
    if (Size != 0) fStream->WriteBuffer(Data, Size);
    // The pad byte keeps the next chunk at an even offset and is not counted in Size.
    if (Size & 1) {
      const uint8_t zero = 0;
      fStream->WriteBuffer(&zero, 1);
    }
  } catch (...) {
    // A chunk the stream took only part of is not in the file: what
    // follows goes where it began.
    try {
      fStream->SetSize(start);
    } catch (...) {
    }
    fStream->SetPosition(start);
    throw;
  }
  // Entered only after the whole chunk was written, so the index never names a chunk that was
  // rolled back.
  fIndex.push_back({Id, static_cast<uint32_t>(offset), Size});
}

void AviWriter::addFrame(const std::vector<uint8_t>& Format, const uint8_t* Data, uint32_t Size) {
  if (fFinished) return;
  // The first frame's record describes the whole stream; those passed later are ignored.
  if (fFormat.empty()) fFormat = Format;
  writeChunk(fHandler == 0 ? fourCC("00db") : fourCC("00dc"), Data, Size);
  // The counters follow the write, so a chunk that raised is not counted.
  ++fFrames;
  fLargest = std::max(fLargest, Size);
}

void AviWriter::setSound(const std::vector<uint8_t>& Format, uint32_t BlockAlign, uint32_t BytesPerSecond) {
  // 16 bytes is the shortest format record. BlockAlign later divides the byte count in finish, so
  // 0 is refused here.
  if (Format.size() < 16 || BlockAlign == 0 || BytesPerSecond == 0) throw EVXException("Bad AVI sound format");
  fSoundFormat = Format;
  fSoundBlockAlign = BlockAlign;
  fSoundBytesPerSecond = BytesPerSecond;
}

void AviWriter::addSound(const uint8_t* Data, uint32_t Size) {
  if (fFinished || fSoundFormat.empty() || Size == 0) return;
  writeChunk(fourCC("01wb"), Data, Size);
  fSoundBytes += Size;
  fSoundLargest = std::max(fSoundLargest, Size);
}

namespace {

// The header values that differ between the video and the sound stream.
struct StreamHeader {
  uint32_t type, handler, scale, rate, length, bufferSize, sampleSize;
  int32_t width, height;
};

// A "strl" list: the stream header and the stream format.
void putStreamList(std::vector<uint8_t>& b, const StreamHeader& h, const std::vector<uint8_t>& Format) {
  const uint32_t formatSize = static_cast<uint32_t>(Format.size());
  put32(b, fourCC("LIST"));
  // The list type, the two chunk headers, the 56-byte stream header and the padded format: a
  // 40-byte format gives 4 + 8 + 56 + 8 + 40 = 116.
  put32(b, 4 + 8 + 56 + 8 + formatSize + (formatSize & 1));
  put32(b, fourCC("strl"));
  put32(b, fourCC("strh"));
  put32(b, 56);
  put32(b, h.type);
  put32(b, h.handler);
  put32(b, 0);  // flags
  put32(b, 0);  // priority and language
  put32(b, 0);  // initial frames
  put32(b, h.scale);
  put32(b, h.rate);
  put32(b, 0);  // start
  put32(b, h.length);
  put32(b, h.bufferSize);
  put32(b, 0xFFFFFFFFu);  // quality: the default
  put32(b, h.sampleSize);
  // The frame rectangle as left, top, right and bottom, 16 bits each.
  put16(b, 0);
  put16(b, 0);
  put16(b, static_cast<uint32_t>(h.width));
  put16(b, static_cast<uint32_t>(h.height));
  put32(b, fourCC("strf"));
  put32(b, formatSize);
  b.insert(b.end(), Format.begin(), Format.end());
  if (formatSize & 1) b.push_back(0);
}

}  // namespace

// Writes the index behind the frames and then the headers in front of them. A second call after
// success does nothing.
void AviWriter::finish() {
  if (fFinished) return;
  // A finish the stream refused can be repeated: the index and the headers
  // are written again from where the frames end.
  if (fMoviEnd < 0)
    fMoviEnd = fStream->Position();
  else
    fStream->SetPosition(fMoviEnd);
  const int64_t moviEnd = fMoviEnd;
  // The index.
  std::vector<uint8_t> idx;
  put32(idx, fourCC("idx1"));
  put32(idx, static_cast<uint32_t>(fIndex.size() * 16));
  for (const IndexEntry& e : fIndex) {
    put32(idx, e.id);
    put32(idx, kKeyFrame);
    put32(idx, e.offset);
    put32(idx, e.size);
  }
  fStream->WriteBuffer(idx.data(), static_cast<int64_t>(idx.size()));
  const int64_t fileEnd = fStream->Position();
  // Without a single frame there is no record yet, so a plain 24-bit one is made from the size.
  if (fFormat.empty()) fFormat = bitmapInfoHeader(fWidth, fHeight, 24, 0, 0, 0);
  const bool sound = !fSoundFormat.empty();

  std::vector<uint8_t> strl;
  putStreamList(strl,
                {fourCC("vids"), fHandler == 0 ? fourCC("DIB ") : fHandler, fScale, fRate, fFrames, fLargest, 0,
                 fWidth, fHeight},
                fFormat);
  // Sound is counted in blocks: rate over scale is blocks per second, 176400 / 4 = 44100, and the
  // length is the bytes divided by the block size.
  if (sound)
    putStreamList(strl,
                  {fourCC("auds"), 0, fSoundBlockAlign, fSoundBytesPerSecond,
                   static_cast<uint32_t>(fSoundBytes / fSoundBlockAlign), fSoundLargest, fSoundBlockAlign, 0, 0},
                  fSoundFormat);

  std::vector<uint8_t> hdrl;
  put32(hdrl, fourCC("avih"));
  put32(hdrl, 56);
  // Microseconds per frame, rounded by the added half: 30000 / 1001 gives 33367. A rate of 0 gives
  // 0.
  const double perFrame = fRate == 0 ? 0.0 : 1e6 * fScale / fRate;
  put32(hdrl, static_cast<uint32_t>(perFrame + 0.5));
  put32(hdrl, 0);
  put32(hdrl, 0);
  put32(hdrl, kHasIndex | (sound ? kInterleaved : 0));
  put32(hdrl, fFrames);
  put32(hdrl, 0);
  put32(hdrl, sound ? 2 : 1);
  put32(hdrl, std::max(fLargest, fSoundLargest));
  put32(hdrl, static_cast<uint32_t>(fWidth));
  put32(hdrl, static_cast<uint32_t>(fHeight));
  for (int i = 0; i < 4; ++i) put32(hdrl, 0);
  hdrl.insert(hdrl.end(), strl.begin(), strl.end());

  std::vector<uint8_t> head;
  put32(head, fourCC("RIFF"));
  put32(head, static_cast<uint32_t>(fileEnd - 8));
  put32(head, fourCC("AVI "));
  put32(head, fourCC("LIST"));
  put32(head, static_cast<uint32_t>(hdrl.size() + 4));
  put32(head, fourCC("hdrl"));
  head.insert(head.end(), hdrl.begin(), hdrl.end());
  // The 8 bytes are the header of the JUNK chunk that fills the rest of the area.
  if (static_cast<int64_t>(head.size()) + 8 > kHeaderArea) throw EVXException("AVI header too large");
  put32(head, fourCC("JUNK"));
  // head already holds the "JUNK" code, and the 4 is the size field itself. For video alone with a
  // 40-byte format head is 216 bytes here, so the filler is 2048 - 216 - 4 = 1828 and the movi
  // list starts at 2048.
  put32(head, static_cast<uint32_t>(kHeaderArea - static_cast<int64_t>(head.size()) - 4));
  head.resize(kHeaderArea, 0);
  put32(head, fourCC("LIST"));
  put32(head, static_cast<uint32_t>(moviEnd - kHeaderArea - 8));
  put32(head, fourCC("movi"));
  fStream->SetPosition(0);
  fStream->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
  fStream->SetPosition(fileEnd);
  // Set only after the last write went through, as otherwise a refused finish could not be
  // repeated.
  fFinished = true;
  fStream.reset();
}

// ---- sound -------------------------------------------------------------------------------------

WavProblem readWavSound(TStream& Stream, WavSound& Sound, std::string& Why) {
  // Cleared first, so nothing from an earlier file remains when this one has a problem.
  Sound = WavSound{};
  const int64_t size = Stream.Size();
  uint8_t head[12];
  Stream.SetPosition(0);
  if (size < 12 || Stream.Read(head, 12) != 12 || le32(head) != fourCC("RIFF") || le32(head + 8) != fourCC("WAVE")) {
    Why = "not a RIFF WAVE file";
    return WavProblem::NotWav;
  }
  const int64_t end = std::min<int64_t>(size, int64_t{le32(head + 4)} + 8);
  bool haveFormat = false;
  bool haveData = false;
  int64_t pos = 12;
  // Stops once both chunks are found, in either order; other chunks are stepped over.
  while (pos + 8 <= end && !(haveFormat && haveData)) {
    Stream.SetPosition(pos);
    if (Stream.Read(head, 8) != 8) break;
    const uint32_t id = le32(head);
    const int64_t chunkSize = le32(head + 4);
    if (id == fourCC("fmt ") && !haveFormat) {
      if (chunkSize < 16 || chunkSize > 1024 || pos + 8 + chunkSize > end) {
        Why = "bad format chunk";
        return WavProblem::NoSound;
      }
      Sound.format.resize(static_cast<size_t>(chunkSize));
      if (Stream.Read(Sound.format.data(), chunkSize) != chunkSize) {
        Why = "truncated format chunk";
        return WavProblem::NoSound;
      }
      const uint8_t* f = Sound.format.data();
      Sound.formatTag = static_cast<uint16_t>(f[0] | (f[1] << 8));
      Sound.channels = static_cast<uint16_t>(f[2] | (f[3] << 8));
      Sound.samplesPerSecond = le32(f + 4);
      Sound.bytesPerSecond = le32(f + 8);
      Sound.blockAlign = static_cast<uint16_t>(f[12] | (f[13] << 8));
      haveFormat = true;
    } else if (id == fourCC("data") && !haveData) {
      // A recording cut short keeps the samples that are there.
      Sound.dataOffset = pos + 8;
      // Never negative, because the loop condition puts the start of the data at or before end.
      Sound.dataSize = std::min<int64_t>(chunkSize, end - Sound.dataOffset);
      haveData = true;
    }
    pos += 8 + chunkSize + (chunkSize & 1);
  }
  if (!haveFormat || !haveData) {
    Why = haveFormat ? "no data chunk" : "no format chunk";
    return WavProblem::NoSound;
  }
  // The block size divides the data size just below and the others set the timing, so none may be
  // 0.
  if (Sound.channels == 0 || Sound.samplesPerSecond == 0 || Sound.bytesPerSecond == 0 || Sound.blockAlign == 0) {
    Why = "bad sound format";
    return WavProblem::NoSound;
  }
  // Drops an incomplete last block: 1003 bytes in blocks of 4 become 1000.
  Sound.dataSize -= Sound.dataSize % Sound.blockAlign;
  return WavProblem::None;
}

void addSoundToAvi(TStream& Video, TStream& Wav, const WavSound& Sound, std::unique_ptr<TStream> Output) {
  AviReader reader(Video);
  const AviVideoFormat& f = reader.format();
  if (f.rate == 0 || f.scale == 0) damaged("no frame rate");
  // The writer takes 0 for uncompressed frames; it then uses "00db" chunks and puts "DIB " back
  // into the header.
  const uint32_t handler = f.handler == fourCC("DIB ") ? 0 : f.handler;
  AviWriter writer(std::move(Output), f.rate, f.scale, f.width, f.height, handler);
  writer.setSound(Sound.format, Sound.blockAlign, Sound.bytesPerSecond);

  const uint64_t block = Sound.blockAlign;
  const uint64_t total = static_cast<uint64_t>(Sound.dataSize);
  std::vector<uint8_t> samples;
  uint64_t written = 0;
  // Sound up to byte Until (a whole number of blocks), in chunks of at most
  // about a megabyte.
  const uint64_t piece = std::max<uint64_t>(kMaxSoundChunk / block, 1) * block;
  // written carries over between calls, so each call adds only what is still missing up to Until.
  // A piece is a whole number of blocks: with blocks of 6 bytes it is 174762 * 6 = 1048572.
  auto soundUntil = [&](uint64_t Until) {
    Until = std::min(Until, total);
    while (written < Until) {
      const uint64_t n = std::min(Until - written, piece);
      samples.resize(static_cast<size_t>(n));
      Wav.SetPosition(Sound.dataOffset + static_cast<int64_t>(written));
      if (Wav.Read(samples.data(), static_cast<int64_t>(n)) != static_cast<int64_t>(n))
        throw EVXException("Damaged WAV file: truncated samples");
      writer.addSound(samples.data(), static_cast<uint32_t>(n));
      written += n;
    }
  };
  // After frame i comes the sound that plays until frame i + 1 starts.
  const long double bytesPerFrame =
      static_cast<long double>(Sound.bytesPerSecond) * f.scale / static_cast<long double>(f.rate);
  // The sound due is worked out from the start of the video each time, so rounding does not add
  // up. At 176400 bytes per second, 30000 / 1001 frames and blocks of 4, a frame lasts 5885.88
  // bytes: the sound reaches 5884 after the first frame and 11768 after the second.
  for (int32_t i = 0; i < reader.frameCount(); ++i) {
    // An empty chunk comes back as the data of the frame before it, so repeated frames are stored
    // in full.
    const std::vector<uint8_t> data = reader.frameData(i);
    writer.addFrame(f.record, data.data(), static_cast<uint32_t>(data.size()));
    const long double due = std::min(bytesPerFrame * (i + 1), static_cast<long double>(total));
    soundUntil(static_cast<uint64_t>(due) / block * block);
  }
  // Sound that outlasts the video.
  soundUntil(total);
  // Called here and not left to the destructor, which would hide a failed write from the caller.
  writer.finish();
}

}  // namespace varnexa::detail
