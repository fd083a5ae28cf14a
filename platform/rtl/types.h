/*
 * Plain value records with no heap storage: points, sizes, rectangles and a 128-bit identifier.
 * Each starts out zeroed and compares member by member, and three constexpr helpers build points
 * and rectangles in one expression.
 */
#pragma once
// Plain geometry and identifier records of the platform.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

struct VARNEXA_API TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct VARNEXA_API TSmallPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const TSmallPoint&, const TSmallPoint&) = default;
};

struct VARNEXA_API TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle by two corners; Right and Bottom lie just outside it.
struct VARNEXA_API TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  TPoint TopLeft() const noexcept { return {Left, Top}; }
  TPoint BottomRight() const noexcept { return {Right, Bottom}; }
  // An inverted rectangle counts as empty too, so test this before using Width or Height, which go
  // negative there: Left 10 and Right 4 give a Width of -6.
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct VARNEXA_API TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

inline constexpr TPoint Point(int32_t x, int32_t y) noexcept { return {x, y}; }
inline constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
  return {left, top, right, bottom};
}
// Takes a size where Rect takes the far corner: Bounds(10, 20, 30, 40) has Right 40 and Bottom 60.
inline constexpr TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height) noexcept {
  return {left, top, left + width, top + height};
}

}  // namespace varnexa
