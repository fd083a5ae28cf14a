#pragma once
// The Targa layout shared by the reader and the writer: the 18-byte header,
// the image types and the version 2.0 extension area and footer. Every
// multi-byte value is little-endian.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/progress_steps.h"

namespace varnexa::detail::targa {

inline constexpr size_t kHeaderSize = 18;

// Image types: raw ones, and the run-length encoded ones 8 above them.
inline constexpr uint8_t kTypeMapped = 1;
inline constexpr uint8_t kTypeTrueColor = 2;
inline constexpr uint8_t kTypeGrey = 3;
inline constexpr uint8_t kRleOffset = 8;

// Image descriptor bits: the alpha bit count, pixels right to left, rows
// from the top.
inline constexpr uint8_t kAlphaBitsMask = 0x0F;
inline constexpr uint8_t kRightToLeft = 0x10;
inline constexpr uint8_t kTopToBottom = 0x20;

// A run-length packet header: the high bit marks one pixel repeated, the low
// seven bits hold the pixel count minus one.
inline constexpr uint8_t kRunPacket = 0x80;
inline constexpr int32_t kMaxPacketPixels = 128;

// The ID length is one byte and counts the terminating zero the writer adds.
inline constexpr size_t kMaxDescriptorLength = 254;

// Extension area and footer.
inline constexpr size_t kExtensionSize = 495;
inline constexpr size_t kExtAuthor = 2;
inline constexpr size_t kExtJobName = 379;
inline constexpr size_t kExtTextSize = 41;  // zero-terminated, so 40 characters
inline constexpr size_t kExtDateTime = 367;
inline constexpr size_t kExtKeyColor = 470;
inline constexpr size_t kExtAspectRatio = 474;
inline constexpr size_t kExtGamma = 478;
inline constexpr size_t kFooterSize = 26;
inline constexpr size_t kFooterSignature = 8;
inline constexpr char kSignature[] = "TRUEVISION-XFILE.";  // with its zero: 18 bytes
static_assert(sizeof kSignature == kFooterSize - kFooterSignature);

inline uint16_t getWord(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLong(const uint8_t* p) noexcept {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void putWord(uint8_t* p, uint16_t v) noexcept {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLong(uint8_t* p, uint32_t v) noexcept {
  putWord(p, static_cast<uint16_t>(v));
  putWord(p + 2, static_cast<uint16_t>(v >> 16));
}

struct Header {
  uint8_t IdLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t ColorMapFirst = 0;
  uint16_t ColorMapLength = 0;
  uint8_t ColorMapEntryBits = 0;
  uint16_t XOrigin = 0;
  uint16_t YOrigin = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 0;
  uint8_t Descriptor = 0;

  static Header parse(const uint8_t* b) noexcept {
    Header h;
    h.IdLength = b[0];
    h.ColorMapType = b[1];
    h.ImageType = b[2];
    h.ColorMapFirst = getWord(b + 3);
    h.ColorMapLength = getWord(b + 5);
    h.ColorMapEntryBits = b[7];
    h.XOrigin = getWord(b + 8);
    h.YOrigin = getWord(b + 10);
    h.Width = getWord(b + 12);
    h.Height = getWord(b + 14);
    h.PixelDepth = b[16];
    h.Descriptor = b[17];
    return h;
  }

  void store(uint8_t* b) const noexcept {
    b[0] = IdLength;
    b[1] = ColorMapType;
    b[2] = ImageType;
    putWord(b + 3, ColorMapFirst);
    putWord(b + 5, ColorMapLength);
    b[7] = ColorMapEntryBits;
    putWord(b + 8, XOrigin);
    putWord(b + 10, YOrigin);
    putWord(b + 12, Width);
    putWord(b + 14, Height);
    b[16] = PixelDepth;
    b[17] = Descriptor;
  }

  // The image type without its run-length offset.
  uint8_t baseType() const noexcept { return ImageType > kRleOffset ? ImageType - kRleOffset : ImageType; }
  bool runLength() const noexcept { return ImageType > kRleOffset; }
};

// Fails the read or write with "TGA: " and Reason (foundation/failure.h).
inline void targaFail(TProgressRec& Progress, const std::string& Reason) { abortWith(Progress, "TGA: " + Reason); }

}  // namespace varnexa::detail::targa
