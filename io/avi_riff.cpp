#include "io/avi_riff.h"

#include <cstring>
#include <limits>

#include "foundation/definitions.h"

namespace varnexa::detail {

namespace {

constexpr int kMaxListDepth = 8;
constexpr int64_t kHeaderArea = 2048;
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
constexpr int32_t kMaxDimension = 1 << 15;

[[noreturn]] void damaged(const std::string& Why) { throw EVXException("Damaged AVI file: " + Why); }

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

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
    const int64_t end = std::min<int64_t>(pos + 8 + le32(head + 4), fSize);
    readList(pos + 12, end, 0);
    pos = end + ((end - pos) & 1);
  }
  if (fStreamIndex < 0) damaged("no video stream");
  if (fFrames.empty()) damaged("no video frames");
}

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
    pos = dataEnd + (size & 1);
  }
}

void AviReader::readStreamList(int64_t Start, int64_t End) {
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
    } else if (id == fourCC("strf") && video) {
      if (size < 40) damaged("video format too short");
      std::vector<uint8_t> f(size);
      if (fStream.Read(f.data(), size) != size) damaged("truncated video format");
      const uint32_t headerSize = le32(f.data());
      if (headerSize < 40 || headerSize > size) damaged("bad video format size");
      format.width = static_cast<int32_t>(le32(f.data() + 4));
      format.height = static_cast<int32_t>(le32(f.data() + 8));
      format.bitCount = f[14] | (f[15] << 8);
      format.compression = le32(f.data() + 16);
      if (format.width <= 0 || format.width > kMaxDimension || format.height == 0 ||
          format.height > kMaxDimension || format.height < -kMaxDimension)
        damaged("bad frame size");
      if (format.compression == 0 && format.bitCount <= 8) {
        if (format.bitCount != 1 && format.bitCount != 4 && format.bitCount != 8) damaged("bad bit count");
        uint32_t colors = le32(f.data() + 32);
        if (colors == 0 || colors > (1u << format.bitCount)) colors = 1u << format.bitCount;
        const size_t available = (size - headerSize) / 4;
        format.palette.assign(f.begin() + headerSize, f.begin() + headerSize + std::min<size_t>(colors, available) * 4);
      }
    }
    pos += 8 + size + (size & 1);
  }
  if (video && fStreamIndex < 0) {
    if (format.width == 0) damaged("video stream without a format");
    fStreamIndex = index;
    fFormat = format;
    fChunkIdA = static_cast<uint32_t>('0' + index / 10) | (static_cast<uint32_t>('0' + index % 10) << 8) |
                (static_cast<uint32_t>('d') << 16);
    fChunkIdB = fChunkIdA;
    fChunkIdA |= static_cast<uint32_t>('c') << 24;
    fChunkIdB |= static_cast<uint32_t>('b') << 24;
  }
}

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
  std::vector<uint8_t> header(kHeaderArea + 12, 0);
  fStream->WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  fMoviStart = kHeaderArea;
}

AviWriter::~AviWriter() {
  try {
    finish();
  } catch (...) {
  }
}

void AviWriter::addFrame(const std::vector<uint8_t>& Format, const uint8_t* Data, uint32_t Size) {
  if (fFinished) return;
  if (fFormat.empty()) fFormat = Format;
  std::vector<uint8_t> head;
  put32(head, fHandler == 0 ? fourCC("00db") : fourCC("00dc"));
  put32(head, Size);
  const int64_t pos = fStream->Position();
  fStream->WriteBuffer(head.data(), 8);
  if (Size != 0) fStream->WriteBuffer(Data, Size);
  if (Size & 1) {
    const uint8_t zero = 0;
    fStream->WriteBuffer(&zero, 1);
  }
  fIndex.emplace_back(static_cast<uint32_t>(pos - (fMoviStart + 8)), Size);
  fLargest = std::max(fLargest, Size);
}

void AviWriter::finish() {
  if (fFinished) return;
  fFinished = true;
  const int64_t moviEnd = fStream->Position();
  // The index.
  std::vector<uint8_t> idx;
  put32(idx, fourCC("idx1"));
  put32(idx, static_cast<uint32_t>(fIndex.size() * 16));
  for (const auto& [offset, size] : fIndex) {
    put32(idx, fHandler == 0 ? fourCC("00db") : fourCC("00dc"));
    put32(idx, kKeyFrame);
    put32(idx, offset);
    put32(idx, size);
  }
  fStream->WriteBuffer(idx.data(), static_cast<int64_t>(idx.size()));
  const int64_t fileEnd = fStream->Position();
  if (fFormat.empty()) fFormat = bitmapInfoHeader(fWidth, fHeight, 24, 0, 0, 0);
  const uint32_t frames = static_cast<uint32_t>(fIndex.size());

  std::vector<uint8_t> strl;
  put32(strl, fourCC("strh"));
  put32(strl, 56);
  put32(strl, fourCC("vids"));
  put32(strl, fHandler == 0 ? fourCC("DIB ") : fHandler);
  put32(strl, 0);
  put32(strl, 0);
  put32(strl, 0);
  put32(strl, fScale);
  put32(strl, fRate);
  put32(strl, 0);
  put32(strl, frames);
  put32(strl, fLargest);
  put32(strl, 0xFFFFFFFFu);
  put32(strl, 0);
  put16(strl, 0);
  put16(strl, 0);
  put16(strl, static_cast<uint32_t>(fWidth));
  put16(strl, static_cast<uint32_t>(fHeight));
  put32(strl, fourCC("strf"));
  put32(strl, static_cast<uint32_t>(fFormat.size()));
  strl.insert(strl.end(), fFormat.begin(), fFormat.end());
  if (fFormat.size() & 1) strl.push_back(0);

  std::vector<uint8_t> hdrl;
  put32(hdrl, fourCC("avih"));
  put32(hdrl, 56);
  const double perFrame = fRate == 0 ? 0.0 : 1e6 * fScale / fRate;
  put32(hdrl, static_cast<uint32_t>(perFrame + 0.5));
  put32(hdrl, 0);
  put32(hdrl, 0);
  put32(hdrl, kHasIndex);
  put32(hdrl, frames);
  put32(hdrl, 0);
  put32(hdrl, 1);
  put32(hdrl, fLargest);
  put32(hdrl, static_cast<uint32_t>(fWidth));
  put32(hdrl, static_cast<uint32_t>(fHeight));
  for (int i = 0; i < 4; ++i) put32(hdrl, 0);
  put32(hdrl, fourCC("LIST"));
  put32(hdrl, static_cast<uint32_t>(strl.size() + 4));
  put32(hdrl, fourCC("strl"));
  hdrl.insert(hdrl.end(), strl.begin(), strl.end());

  std::vector<uint8_t> head;
  put32(head, fourCC("RIFF"));
  put32(head, static_cast<uint32_t>(fileEnd - 8));
  put32(head, fourCC("AVI "));
  put32(head, fourCC("LIST"));
  put32(head, static_cast<uint32_t>(hdrl.size() + 4));
  put32(head, fourCC("hdrl"));
  head.insert(head.end(), hdrl.begin(), hdrl.end());
  if (static_cast<int64_t>(head.size()) + 8 > kHeaderArea) throw EVXException("AVI header too large");
  put32(head, fourCC("JUNK"));
  put32(head, static_cast<uint32_t>(kHeaderArea - static_cast<int64_t>(head.size()) - 4));
  head.resize(kHeaderArea, 0);
  put32(head, fourCC("LIST"));
  put32(head, static_cast<uint32_t>(moviEnd - kHeaderArea - 8));
  put32(head, fourCC("movi"));
  fStream->SetPosition(0);
  fStream->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
  fStream->SetPosition(fileEnd);
  fStream.reset();
}

}  // namespace varnexa::detail
