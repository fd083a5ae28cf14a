#pragma once
// The PCX file header, the run-length line coder and the abort scope shared
// by the PCX and DCX routines. Private to codecs/pcx.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/abort_scope.h"
#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_records.h"
#include "foundation/progress_steps.h"

namespace varnexa::pcx {

inline constexpr size_t kHeaderSize = 128;
inline constexpr uint8_t kManufacturer = 0x0A;
inline constexpr uint8_t kEncodingRaw = 0;
inline constexpr uint8_t kEncodingRle = 1;
// The marker byte the writer puts before the 256-colour palette at the end.
inline constexpr uint8_t kPalette256Marker = 0x0C;
inline constexpr size_t kPalette256Size = 768;
// A byte with both top bits set is a run count in its low six bits.
inline constexpr uint8_t kRunFlag = 0xC0;
inline constexpr uint8_t kMaxRun = 63;

inline constexpr uint32_t kDcxMagic = 0x3ADE68B1;
inline constexpr int32_t kDcxMaxPages = 1024;

// The 128-byte header, little-endian. The 16-entry palette is kept in TRGB
// order; it is red, green, blue on disk.
struct Header {
  uint8_t Manufacturer = kManufacturer;
  uint8_t Version = 5;
  uint8_t Encoding = kEncodingRle;
  uint8_t BitsPerPixel = 0;
  uint16_t XMin = 0;
  uint16_t YMin = 0;
  uint16_t XMax = 0;
  uint16_t YMax = 0;
  uint16_t HRes = 0;
  uint16_t VRes = 0;
  std::array<TRGB, 16> Palette{};
  uint8_t Planes = 0;
  uint16_t BytesPerLine = 0;
  uint16_t PaletteInfo = 0;

  // Width and height as the header gives them (may be 0 or negative for a
  // broken header).
  int32_t width() const noexcept { return static_cast<int32_t>(XMax) - XMin + 1; }
  int32_t height() const noexcept { return static_cast<int32_t>(YMax) - YMin + 1; }
};

Header parseHeader(std::span<const uint8_t, kHeaderSize> Bytes) noexcept;
std::array<uint8_t, kHeaderSize> serializeHeader(const Header& H) noexcept;

// Reads one plane line after another from a block of coded bytes. A run that
// reaches past the end of a line is cut there; what remains of it is emitted
// at the start of the next line.
class LineDecoder {
public:
  LineDecoder(std::span<const uint8_t> Data, bool Rle) noexcept : fData(Data), fRle(Rle) {}
  // Fills all of Line; false when the coded bytes end first (the line is
  // then partly filled).
  [[nodiscard]] bool decode(std::span<uint8_t> Line) noexcept;

private:
  std::span<const uint8_t> fData;
  size_t fPos = 0;
  bool fRle;
  uint32_t fCarryCount = 0;
  uint8_t fCarryValue = 0;
};

// Appends the run-length code of Values to Out: runs of up to 63 equal
// values; a run longer than one, or a lone value of 0xC0 or more, as a count
// and value pair, a lone smaller value as it is. An odd number of values is
// followed by a 0, the pad of the even line length.
void encodeLine(std::span<const uint8_t> Values, std::vector<uint8_t>& Out);

// What run-length coding makes of its bytes at most: a count and value
// pair gives 63 bytes (foundation/image_limits.h weighs images by it).
inline constexpr CodingRatio kRleRatio{kMaxRun, 2};

using varnexa::AbortScope;

}  // namespace varnexa::pcx
