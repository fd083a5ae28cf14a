#pragma once
// The length of a pixel row in memory and in bitmap files.

#include <cstdint>
#include <limits>

namespace varnexa::detail {

// Bytes in one row of Width pixels of BitsPerPixel bits, padded to a
// multiple of AlignmentBits (a positive multiple of 8).
//
// Computed in 64 bits from arguments no larger than 32-bit values, so the
// product cannot wrap: a 32-bit Width * BitsPerPixel of dimensions read from
// files overflows and would size a buffer too small for the row. The true
// length is returned however large; callers that allocate compare it with
// their own limits. -1 for a negative or larger argument or an alignment
// that is not a positive multiple of 8.
constexpr int64_t rowLength(int64_t Width, int64_t BitsPerPixel, int64_t AlignmentBits) noexcept {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (Width < 0 || Width > kMax || BitsPerPixel < 0 || BitsPerPixel > kMax || AlignmentBits <= 0 ||
      AlignmentBits > kMax || AlignmentBits % 8 != 0)
    return -1;
  return (Width * BitsPerPixel + AlignmentBits - 1) / AlignmentBits * (AlignmentBits / 8);
}

// The row of a device-independent bitmap (and of the formats that store
// one): padded to 32 bits.
constexpr int64_t dibRowLength(int64_t Width, int64_t BitsPerPixel) noexcept {
  return rowLength(Width, BitsPerPixel, 32);
}

}  // namespace varnexa::detail
