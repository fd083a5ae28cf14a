#pragma once
// Private to the BMP codec: the on-disk constants, little-endian field
// access, the RLE coders and the progress-record helpers the reader and the
// writer share.
//
// File header, 14 bytes: "BM", file size (32), two reserved words, offset of
// the pixel data from the start of the file header (32).
// Info header, told apart by its size field:
//   12   OS/2 1.x core: width 16, height 16, planes 16, bit count 16
//   40   Windows 3: width 32, height 32 (negative: rows top-down), planes 16,
//        bit count 16, compression 32, image size 32, X and Y pixels per
//        metre 32 each, colours used 32, colours important 32
//   52, 56  the Windows 3 fields, then the red, green, blue (and alpha) masks
//   64   OS/2 2.x: the Windows 3 fields, then fields of its own
//   108, 124  V4, V5: the Windows 3 fields, then red, green, blue and alpha
//        masks and fields this codec does not use
// Rows are padded to 32 bits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/progress_steps.h"

namespace varnexa::detail {

inline constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
inline constexpr int32_t kBmpFileHeaderSize = 14;
inline constexpr int32_t kBmpCoreHeaderSize = 12;
inline constexpr int32_t kBmpInfoHeaderSize = 40;
inline constexpr int32_t kBmpOS2V2HeaderSize = 64;
inline constexpr int32_t kBmpV4HeaderSize = 108;
inline constexpr int32_t kBmpV5HeaderSize = 124;

inline constexpr uint32_t kBmpRGB = 0;
inline constexpr uint32_t kBmpRLE8 = 1;
inline constexpr uint32_t kBmpRLE4 = 2;
inline constexpr uint32_t kBmpBitFields = 3;

inline uint16_t getLE16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getLE32(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void putLE16(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE32(uint8_t* p, uint32_t v) noexcept {
  putLE16(p, v);
  putLE16(p + 2, v >> 16);
}

// ---- RLE ------------------------------------------------------------------------

// How RLE decoding ended.
enum class BmpRleEnd : uint8_t {
  Complete,   // end-of-bitmap code, or the end of the last row
  DataEnded,  // the data ran out (or a code was cut off) before that
  Stopped     // the row handler asked to stop
};

// Called once per file row, in file order, with Width palette indices; false
// stops decoding.
using BmpRleRowHandler = std::function<bool(int32_t FileRow, const uint8_t* Indices)>;

// Decodes RLE8 (Rle4 false) or RLE4 data of a Width x Height image. Every
// row is handed on exactly once unless the handler stops: pixels no code
// wrote are index 0, and the rows after an end-of-bitmap code, after the
// data ran out or after a delta leaving the image are handed on as such.
// Pixels past the row's end are dropped and a delta never leaves the image,
// so nothing is written outside the rows; no byte past Size is read.
BmpRleEnd decodeBmpRle(const uint8_t* Data, size_t Size, int32_t Width, int32_t Height, bool Rle4,
                        const BmpRleRowHandler& RowDone);

// Appends the RLE8 or RLE4 codes of one row of Width indices (one byte per
// pixel, below 16 for RLE4) to Out, ending with the end-of-row code 0, 0.
void encodeBmpRleRow(const uint8_t* Indices, int32_t Width, bool Rle4, std::vector<uint8_t>& Out);

// ---- failures --------------------------------------------------------------------

// Fails the read or write with "BMP: " and Reason (foundation/failure.h);
// false.
inline bool bmpFail(TProgressRec& Progress, const std::string& Reason) {
  abortWith(Progress, "BMP: " + Reason);
  return false;
}

}  // namespace varnexa::detail
