#pragma once
// Pixel and geometry records shared by every subsystem. The pixel records are
// stored byte for byte as pixels of the bitmap formats; their field order is
// part of every stored layout and never changes.

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Pixel of vx24RGB and palette entry: blue first.
struct VARNEXA_API TRGB {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};

// Pixel of vx32RGB: blue first, alpha last.
struct VARNEXA_API TRGBA {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  uint8_t a = 0;
  friend bool operator==(const TRGBA&, const TRGBA&) = default;
};

// Pixel of vx48RGB: red first, unlike TRGB.
struct VARNEXA_API TRGB48 {
  uint16_t r = 0;
  uint16_t g = 0;
  uint16_t b = 0;
  friend bool operator==(const TRGB48&, const TRGB48&) = default;
};

struct VARNEXA_API TCMYK {
  uint8_t c = 0;
  uint8_t m = 0;
  uint8_t y = 0;
  uint8_t k = 0;
  friend bool operator==(const TCMYK&, const TCMYK&) = default;
};

// Pixel of vxCIELab: L* scaled to 0..255, signed a* and b*.
struct VARNEXA_API TCIELab {
  uint8_t l = 0;
  int8_t a = 0;
  int8_t b = 0;
  friend bool operator==(const TCIELab&, const TCIELab&) = default;
};

static_assert(sizeof(TRGB) == 3 && alignof(TRGB) == 1);
static_assert(sizeof(TRGBA) == 4);
static_assert(sizeof(TRGB48) == 6);
static_assert(sizeof(TCMYK) == 4);
static_assert(sizeof(TCIELab) == 3);

using PRGB = TRGB*;
using PRGBA = TRGBA*;
using PRGB48 = TRGB48*;
using PCMYK = TCMYK*;
using PCIELab = TCIELab*;
// A whole row of TRGB without a fixed length, addressed from its first pixel.
using TRGBROW = TRGB[];
using PRGBROW = TRGB*;

struct VARNEXA_API TVXPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TVXPoint&, const TVXPoint&) = default;
};

struct VARNEXA_API TDPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TDPoint&, const TDPoint&) = default;
};

// A rectangle by origin and size, not by two corners.
struct VARNEXA_API TVXRectangle {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const TVXRectangle&, const TVXRectangle&) = default;
};

// A quadrilateral by its four corners in order.
struct VARNEXA_API TVXQuadCoords {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  friend bool operator==(const TVXQuadCoords&, const TVXQuadCoords&) = default;
};

// Open-ended arrays (no fixed length), addressed from their first element.
using TPointArray = TPoint[];
using TVXPointArray = TVXPoint[];
using TDPointArray = TDPoint[];
using TPointerArray = void*[];
using TDoubleArray = double[];
using IntegerArray = int32_t[];
using int64array = int64_t[];
using PPointArray = TPoint*;
using PVXPointArray = TVXPoint*;
using PDPointArray = TDPoint*;
using PPointerArray = void**;
using PDoubleArray = double*;
using pIntegerArray = int32_t*;
using pint64array = int64_t*;
using pboolean = bool*;

using TVXArrayOfByte = std::vector<uint8_t>;
using TVXArrayOfInteger = std::vector<int32_t>;
using TVXArrayOfDWord = std::vector<uint32_t>;
using TVXArrayOfDouble = std::vector<double>;
using TVXArrayOfSingle = std::vector<float>;
using TVXArrayOfPointer = std::vector<void*>;
using TVXArrayOfTPoint = std::vector<TPoint>;
using TVXArrayOfAnsiChar = std::vector<char>;
using TVXArrayOfTRGB = std::vector<TRGB>;
using TVXDPointArray = std::vector<TDPoint>;

}  // namespace varnexa
