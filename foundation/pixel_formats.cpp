/*
 * Looks up bit and channel counts in tables indexed by format, derives row lengths, colour counts
 * and mask fields by integer arithmetic, reorders bits and bytes, and converts pixels to and from
 * L*a*b* and to 16-bit channels. Towards L*a*b*, channel bytes pass through a linear-light table,
 * a matrix and labF; the way back uses labFInverse, a second matrix and encodeSRGB. Both
 * directions rely on VXPower for their fractional powers. The only state is the linear-light
 * table, filled on first use and constant afterwards.
 */
#include "foundation/pixel_formats.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/rtl/row_length.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Indexed by TVXPixelFormat in declaration order.
constexpr int32_t bitsPerPixel[] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
constexpr int32_t channelsPerPixel[] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};
// This catches a missing or extra entry but not a wrong order, so a format inserted
// mid-enumeration needs its entries at the same position in both tables.
static_assert(std::size(bitsPerPixel) == vx32RGB + 1 && std::size(channelsPerPixel) == vx32RGB + 1);

// Indexed by TPixelFormat in declaration order.
constexpr int32_t platformBitCount[] = {0, 1, 4, 8, 15, 16, 24, 32, 0};
constexpr TVXPixelFormat platformToVX[] = {vx24RGB, vx1g, vx8p, vx8p, vx24RGB, vx24RGB, vx24RGB, vx24RGB, vx24RGB};
static_assert(std::size(platformBitCount) == pfCustom + 1 && std::size(platformToVX) == pfCustom + 1);

// Square and multiply, one step per bit of n: for n = 5 (binary 101) the result takes base, skips
// base^2 and takes base^4. n = 0 gives 1.
long double intPower(long double base, uint32_t n) noexcept {
  long double result = 1;
  while (n != 0) {
    if (n & 1u) result *= base;
    n >>= 1;
    // The squaring after the last bit would go unused and could overflow needlessly.
    if (n != 0) base *= base;
  }
  return result;
}

long double viaLog2(double base, double exponent) noexcept {
  return std::exp2(static_cast<long double>(exponent) * std::log2(static_cast<long double>(base)));
}

// sRGB transfer curve of one channel byte, to linear light in 0..1.
long double linearise(uint8_t c) noexcept {
  const long double v = c / 255.0L;
  // Near black the curve is a straight line: byte 10 (0.0392) is divided by 12.92, while byte 11
  // (0.0431) takes the power branch.
  if (v > 0.04045L) return VXPower(static_cast<double>((v + 0.055L) / 1.055L), 2.4);
  return v / 12.92L;
}

// The transfer curve depends on the byte alone, so it is worked out once per
// byte value with the same arithmetic as a direct call would use.
const std::array<long double, 256>& linearTable() noexcept {
  // A function-local static is initialised once even when several threads arrive together.
  static const std::array<long double, 256> table = [] {
    std::array<long double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = linearise(static_cast<uint8_t>(i));
    return t;
  }();
  return table;
}

constexpr long double labEpsilon = 0.008856L;

long double labF(long double t) noexcept {
  if (t > labEpsilon) return VXPower(static_cast<double>(t), 1.0 / 3.0);
  return 7.787L * t + 16.0L / 116.0L;
}

long double labFInverse(long double f) noexcept {
  // The cube is the original ratio if labF took its cube-root branch, so it can be tested against
  // the same threshold. Negative f has a negative cube and falls to the linear branch.
  const long double cube = f * f * f;
  if (cube > labEpsilon) return cube;
  return (f - 0.13793103448L) / 7.787L;
}

uint8_t encodeSRGB(long double v) noexcept {
  // Colours outside the sRGB cube arrive here negative or above 1. Negatives take the linear
  // branch, so VXPower never gets a negative base.
  const long double e = v > 0.0031308L ? 1.055L * VXPower(static_cast<double>(v), 0.41666666667) - 0.055L : 12.92L * v;
  const int64_t c = Round(e * 255);
  if (c < 0) return 0;
  if (c > 255) return 255;
  return static_cast<uint8_t>(c);
}

// Low eight bits of a truncated value, as the stored formats keep them.
uint8_t lowByte(int64_t v) noexcept { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFFu); }

}  // namespace

// ---- Row length ----------------------------------------------------------------

int64_t VXCalcRowLen(int32_t Width, int32_t BitsPerPixel, int32_t Alignment) noexcept {
  return detail::rowLength(Width, BitsPerPixel, Alignment);
}

int64_t VXCalcVclRowLen(int32_t Width, TPixelFormat PixelFormat) noexcept {
  return VXCalcRowLen(Width, VXGetVclBitCount(PixelFormat), 32);
}

// ---- Pixel-format facts -----------------------------------------------------

int32_t VXBitsPerPixelOf(TVXPixelFormat PixelFormat) noexcept {
  // Compared as size_t, so a negative value would also fail the test instead of indexing before
  // the table.
  return PixelFormat < std::size(bitsPerPixel) ? bitsPerPixel[PixelFormat] : 0;
}

int32_t VXChannelsPerPixelOf(TVXPixelFormat PixelFormat) noexcept {
  return PixelFormat < std::size(channelsPerPixel) ? channelsPerPixel[PixelFormat] : 0;
}

int32_t VXGetVclBitCount(TPixelFormat PixelFormat) noexcept {
  return PixelFormat < std::size(platformBitCount) ? platformBitCount[PixelFormat] : 0;
}

TVXPixelFormat VXConvertVclPixelFormat(TPixelFormat PixelFormat) noexcept {
  return PixelFormat < std::size(platformToVX) ? platformToVX[PixelFormat] : vx24RGB;
}

int32_t VXCalcColorCount(int32_t BitsPerSample, int32_t SamplesPerPixel) noexcept {
  // Tested before the bit count, so no samples gives 1 even with negative bits.
  if (SamplesPerPixel <= 0) return 1;
  if (BitsPerSample < 0) return 0;
  const int64_t totalBits = static_cast<int64_t>(BitsPerSample) * SamplesPerPixel;
  // Shifting by 31 would reach the sign bit. 8 bits x 3 samples gives 1 << 24 = 16777216.
  if (totalBits >= 31) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(1) << totalBits;
}

// ---- Colour bit masks ---------------------------------------------------------

int32_t VXGetMaskShift(uint32_t Mask) noexcept {
  if (Mask == 0) return 0;
  return std::countr_zero(Mask) + 1;
}

int32_t VXCountMaskBits(uint32_t Mask) noexcept {
  if (Mask == 0) return 0;
  // For the mask 0x07E0 the shift by 5 leaves 0x3F, six bits. An empty mask must return earlier,
  // since it would shift by 32, which is undefined. Bits above a gap are not counted.
  return std::countr_one(Mask >> std::countr_zero(Mask));
}

int32_t VXBitsForCount(int32_t Count) noexcept {
  // Without this, a Count of 0 would wrap to 0xFFFFFFFF below and give 32.
  if (Count <= 0) return -1;
  // ceil(log2(Count)): exact powers of two need p bits, anything else one more
  // than its highest set bit's position.
  return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(Count) - 1u));
}

// ---- Bit and byte order -------------------------------------------------------

void VXReverseBitsInDWord(uint32_t& D) noexcept {
  // Swapping the bytes first leaves only the bits within each byte to reverse: neighbours, then
  // pairs, then nibbles. 0x00000001 becomes 0x01000000, 0x02000000, 0x08000000 and finally
  // 0x80000000.
  uint32_t v = VXSwapDWord(D);
  v = ((v & 0xAAAAAAAAu) >> 1) | ((v & 0x55555555u) << 1);
  v = ((v & 0xCCCCCCCCu) >> 2) | ((v & 0x33333333u) << 2);
  v = ((v & 0xF0F0F0F0u) >> 4) | ((v & 0x0F0F0F0Fu) << 4);
  D = v;
}

void VXSwapWordArray(uint16_t* Words, int32_t Count) noexcept {
  if (Words == nullptr) return;
  for (int32_t i = 0; i < Count; ++i) Words[i] = VXSwapWord(Words[i]);
}

void VXSwapDWordArray(uint32_t* DWords, int32_t Count) noexcept {
  if (DWords == nullptr) return;
  for (int32_t i = 0; i < Count; ++i) DWords[i] = VXSwapDWord(DWords[i]);
}

// ---- CIE L*a*b* and 16-bit RGB ----------------------------------------------

long double VXPower(double Base, double Exponent) noexcept {
  constexpr double wholeBound = 2147483647.0;
  // The bound keeps the cast to int32_t and the negation of n in range. A NaN or infinite exponent
  // fails the test too.
  if (std::fabs(Exponent) < wholeBound) {
    if (Exponent == std::trunc(Exponent)) {
      const auto n = static_cast<int32_t>(Exponent);
      if (Base == 0) return n == 0 ? 1.0L : 0.0L;
      if (n >= 0) return intPower(Base, static_cast<uint32_t>(n));
      return 1.0L / intPower(Base, static_cast<uint32_t>(-n));
    }
    return viaLog2(Base, Exponent);
  }
  if (Base == 0) return 0;
  return viaLog2(Base, Exponent);
}

TCIELab VXRGBToCIELab(const TRGB& rgb) noexcept {
  const auto& lin = linearTable();
  const long double r = lin[rgb.r], g = lin[rgb.g], b = lin[rgb.b];
  // The D65 white divides X and Z; Y is already relative to it.
  const long double X = (0.412453L * r + 0.35758L * g + 0.180423L * b) / 0.95047L;
  const long double Y = 0.212671L * r + 0.71516L * g + 0.072169L * b;
  const long double Z = (0.019334L * r + 0.119193L * g + 0.950227L * b) / 1.08883L;
  const long double fx = labF(X), fy = labF(Y), fz = labF(Z);
  // Below the threshold L* is linear in Y, matching the linear branch of labF.
  const long double L = Y > labEpsilon ? 116 * fy - 16 : 903.3L * Y;
  TCIELab lab;
  lab.l = lowByte(Trunc(2.55L * L));
  // A negative result survives the byte step: -20 becomes 236, which reads as -20 again in int8_t.
  lab.a = static_cast<int8_t>(lowByte(Trunc(500 * (fx - fy))));
  lab.b = static_cast<int8_t>(lowByte(Trunc(200 * (fy - fz))));
  return lab;
}

TRGB VXCIELabToRGB(const TCIELab& lab) noexcept {
  // The factor is 100/255, undoing the 2.55 scale: a stored 255 gives L* 100 and fy = 1.
  const long double fy = (lab.l * 0.39215686275L + 16) / 116;
  const long double fx = lab.a / 500.0L + fy;
  const long double fz = fy - lab.b / 200.0L;
  const long double X = 0.95047L * labFInverse(fx);
  const long double Y = labFInverse(fy);
  const long double Z = 1.08883L * labFInverse(fz);
  const long double R = 3.2406L * X - 1.5372L * Y - 0.4986L * Z;
  const long double G = -0.9689L * X + 1.8758L * Y + 0.0415L * Z;
  const long double B = 0.0557L * X - 0.204L * Y + 1.057L * Z;
  // Blue goes first here, whereas VXRGBToRGB48 lists red first; the order must follow each
  // record's fields.
  return TRGB{encodeSRGB(B), encodeSRGB(G), encodeSRGB(R)};
}

TRGB48 VXRGBToRGB48(const TRGB& rgb) noexcept {
  // 257 is 65535 / 255 and repeats the byte in both halves: 128 (0x80) becomes 32896 (0x8080).
  return TRGB48{static_cast<uint16_t>(rgb.r * 257), static_cast<uint16_t>(rgb.g * 257),
                static_cast<uint16_t>(rgb.b * 257)};
}

}  // namespace varnexa
