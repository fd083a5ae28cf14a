#pragma once
// The block structure of a GIF file, as the reader, the writer and the
// frame editing routines walk it. Offsets count from the first byte of the
// signature.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pixel_records.h"

namespace varnexa {

class TStream;

namespace gif {

inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageSeparator = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;
inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kCommentLabel = 0xFE;
inline constexpr uint8_t kApplicationLabel = 0xFF;
inline constexpr uint8_t kPlainTextLabel = 0x01;
inline constexpr int64_t kScreenDescriptorEnd = 13;
inline constexpr const char* kLoopingIdentifier = "NETSCAPE2.0";

struct Frame {
  // The first byte of the blocks that belong to the frame (its graphic
  // control and comment extensions), the image separator, the LZW code size
  // byte and the byte after the raster's terminator.
  int64_t start = 0;
  int64_t descriptor = 0;
  int64_t raster = 0;
  int64_t end = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<TRGB> localTable;
  bool hasLocalTable = false;
  // Graphic control extension.
  bool hasControl = false;
  uint8_t disposal = 0;
  int32_t delay = 0;
  bool transparent = false;
  uint8_t transparentIndex = 0;
  // The comments seen from the file's start up to this frame.
  std::vector<std::string> comments;
  // The sub-block chain of the raster ends before its terminator.
  bool truncated = false;
};

struct Layout {
  std::string version;  // "GIF87a", "GIF89a" or as found
  int32_t screenWidth = 0, screenHeight = 0;
  uint8_t backgroundIndex = 0;
  uint8_t aspectRatio = 0;
  bool hasGlobalTable = false;
  std::vector<TRGB> globalTable;
  // The byte after the global colour table.
  int64_t headerEnd = kScreenDescriptorEnd;
  bool hasLooping = false;
  std::vector<Frame> frames;
  // Where the trailer is (or where the data ended without one).
  int64_t trailer = 0;
  bool complete = false;
};

// Walks the whole file. False (with Reason) when the bytes are no GIF;
// a file cut short keeps the frames whose descriptors are whole.
[[nodiscard]] bool parse(const std::vector<uint8_t>& Data, Layout& Out, std::string& Reason);

// Walks the GIF at the stream's position as parse does without keeping its
// bytes: rasters are passed over by their sub-block lengths, seeking past
// their data, so a file of any size costs no memory of its own. Offsets
// count from that position; the stream is left after the last byte the
// walk looked at.
[[nodiscard]] bool walk(TStream& Stream, Layout& Out, std::string& Reason);

// The bytes of Stream from its position to its end; false when the stream
// would not give them.
[[nodiscard]] bool readAll(TStream& Stream, std::vector<uint8_t>& Out);

}  // namespace gif
}  // namespace varnexa
