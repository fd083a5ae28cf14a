#pragma once
// The RIFF AVI container: a reader of the first video stream of a file (other
// streams, sound among them, are passed over) and a writer of one video
// stream, uncompressed or MJPEG, with an optional sound stream. Also the
// headers of a RIFF WAVE file, whose samples become such a sound stream.
// Every size, count and offset read is checked against the data; a damaged
// file gives EVXException with the reason.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"

namespace varnexa {
class TVXBitmap;
}

namespace varnexa::detail {

inline constexpr uint32_t fourCC(const char (&Code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(Code[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Code[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Code[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(Code[3])) << 24);
}

struct AviVideoFormat {
  int32_t width = 0;
  int32_t height = 0;    // positive: rows stored bottom-up
  int32_t bitCount = 0;
  uint32_t compression = 0;  // 0: uncompressed
  uint32_t handler = 0;
  uint32_t rate = 0;
  uint32_t scale = 0;
  uint32_t length = 0;  // the frames the stream header announces
  std::vector<uint8_t> palette;  // blue, green, red, 0 per entry
  std::vector<uint8_t> record;   // the stream format as stored
};

class AviReader {
public:
  // Reads the headers and the frame list of Stream (kept, not owned).
  explicit AviReader(TStream& Stream);
  const AviVideoFormat& format() const noexcept { return fFormat; }
  int32_t frameCount() const noexcept { return static_cast<int32_t>(fFrames.size()); }
  // The stored bytes of frame Index (may be empty: a repeated frame).
  std::vector<uint8_t> frameData(int32_t Index);

private:
  struct Frame {
    int64_t offset;
    uint32_t size;
  };
  void readList(int64_t Start, int64_t End, int Depth);
  void readStreamList(int64_t Start, int64_t End);
  void readMovi(int64_t Start, int64_t End, int Depth);
  TStream& fStream;
  int64_t fSize = 0;
  AviVideoFormat fFormat;
  int32_t fStreamIndex = -1;
  int32_t fStreamsSeen = 0;
  uint32_t fChunkIdA = 0, fChunkIdB = 0;
  std::vector<Frame> fFrames;
};

class AviWriter {
public:
  // Handler 0 (or "DIB ") writes uncompressed frames, "MJPG" JPEG frames.
  AviWriter(std::unique_ptr<TStream> Stream, uint32_t Rate, uint32_t Scale, int32_t Width, int32_t Height,
            uint32_t Handler);
  ~AviWriter();
  // One frame: Format is the 40-byte header plus any colour table, set for
  // the stream from the first frame.
  void addFrame(const std::vector<uint8_t>& Format, const uint8_t* Data, uint32_t Size);
  // Gives the file a sound stream (its second) of the format record Format
  // (a WAVEFORMATEX as a WAV file stores it); before the first addSound.
  void setSound(const std::vector<uint8_t>& Format, uint32_t BlockAlign, uint32_t BytesPerSecond);
  // Sound samples, a whole number of blocks, in one chunk.
  void addSound(const uint8_t* Data, uint32_t Size);
  // The headers and the index; the file is complete afterwards, the stream
  // at its end and released. When the stream refuses them the error is
  // raised and the writer stays open: frames may still be added and finish
  // called again. A chunk the stream refuses is not added.
  void finish();
  uint32_t handler() const noexcept { return fHandler; }

private:
  struct IndexEntry {
    uint32_t id;
    uint32_t offset;  // in the movi list
    uint32_t size;
  };
  void writeChunk(uint32_t Id, const uint8_t* Data, uint32_t Size);
  std::unique_ptr<TStream> fStream;
  uint32_t fRate, fScale, fHandler;
  int32_t fWidth, fHeight;
  std::vector<uint8_t> fFormat;
  std::vector<IndexEntry> fIndex;
  uint32_t fFrames = 0;
  uint32_t fLargest = 0;
  std::vector<uint8_t> fSoundFormat;
  uint32_t fSoundBlockAlign = 0;
  uint32_t fSoundBytesPerSecond = 0;
  uint64_t fSoundBytes = 0;
  uint32_t fSoundLargest = 0;
  int64_t fMoviStart = 0;
  int64_t fHeaderStart = 0;
  // Where the frames end while a finish is under way or was refused; -1
  // before.
  int64_t fMoviEnd = -1;
  bool fFinished = false;
};

// Where the samples of a RIFF WAVE file lie and what they are.
struct WavSound {
  std::vector<uint8_t> format;  // the "fmt " chunk's record as stored
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  int64_t dataOffset = 0;
  int64_t dataSize = 0;  // a whole number of blocks inside the file
};

enum class WavProblem : uint8_t { None, NotWav, NoSound };

// Reads the headers of the WAVE file in Stream into Sound: NotWav when it is
// not a RIFF WAVE file, NoSound when it has no usable format or data chunk.
// Why is set to the reason of a problem.
[[nodiscard]] WavProblem readWavSound(TStream& Stream, WavSound& Sound, std::string& Why);

// Writes to Output the video of the AVI file Video (as AviWriter wrote it)
// with the samples of Sound from Wav interleaved after the frames they
// accompany. EVXException for a damaged Video or Wav.
void addSoundToAvi(TStream& Video, TStream& Wav, const WavSound& Sound, std::unique_ptr<TStream> Output);

// Milliseconds per frame of the stream's rate (0 without a rate).
double aviFrameDelay(const AviVideoFormat& Format);
// Whether the stream's frames are JPEG images (MJPEG and its kin).
bool isAviJpegCodec(uint32_t Code);
// Frame Data of a stream of Format (uncompressed or JPEG) into Out as
// vx24RGB; false when the frame does not decode (a size that does not
// match, a codec the pack has no decoder for, damaged JPEG data).
[[nodiscard]] bool decodeAviFrame(const AviVideoFormat& Format, const std::vector<uint8_t>& Data, TVXBitmap& Out);
// An uncompressed frame (1 to 32 bits per pixel) into Out as vx24RGB.
[[nodiscard]] bool decodeAviUncompressed(const AviVideoFormat& Format, const std::vector<uint8_t>& Data,
                                         TVXBitmap& Out);
// The bit count a decoded frame stands for (what the stream stores).
int32_t aviFrameBitCount(const AviVideoFormat& Format);

// The 40-byte device-independent bitmap header.
std::vector<uint8_t> bitmapInfoHeader(int32_t Width, int32_t Height, int32_t BitCount, uint32_t Compression,
                                      uint32_t ImageSize, uint32_t ColorsUsed);

}  // namespace varnexa::detail
