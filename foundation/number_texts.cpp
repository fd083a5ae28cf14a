#include "foundation/number_texts.h"

#include <cmath>
#include <limits>

#include "foundation/text_conversions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

// Digits of |value| with the thousands separator every three places; done on
// the integer itself so that every 64-bit value keeps all its digits.
std::string groupedInteger(int64_t value, char separator) {
  const bool negative = value < 0;
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string reversed;
  int digits = 0;
  do {
    if (digits > 0 && digits % 3 == 0 && separator != 0) reversed += separator;
    reversed += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++digits;
  } while (magnitude != 0);
  if (negative) reversed += '-';
  return {reversed.rbegin(), reversed.rend()};
}

// value rounded to a multiple of 10^k, halves to the even multiple. When
// rounding away from zero would leave the 64-bit range, the multiple toward
// zero is kept.
int64_t roundToPowerOfTen(int64_t value, int k) {
  // On the magnitude, in unsigned 64 bits, which hold 10^19 and every
  // magnitude of a 64-bit value.
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint64_t unit = 1;
  for (int i = 0; i < k; ++i) unit *= 10;
  const uint64_t truncated = magnitude / unit;
  const uint64_t remainder = magnitude % unit;
  const uint64_t rest = unit - remainder;
  uint64_t quotient = truncated;
  if (remainder > rest || (remainder == rest && quotient % 2 != 0)) ++quotient;
  const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
  // quotient * unit overflows only when it exceeds the limit as well.
  const bool fits = quotient <= limit / unit;
  const uint64_t result = (fits ? quotient : truncated) * unit;
  return negative ? static_cast<int64_t>(0 - result) : static_cast<int64_t>(result);
}

// Trailing zeros, then a bare separator, go; only when the separator is there,
// so the zeros of an integer part are never touched.
void trimDecimalZeros(std::string& text, char separator) {
  if (text.find(separator) == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == separator) text.pop_back();
}

}  // namespace

std::string VXIntToStrGrouped(int64_t Value, int32_t Digits) {
  if (Digits > 0) {
    const int64_t k = static_cast<int64_t>(IntToStr(Value).size()) - Digits;
    if (k > 0) Value = roundToPowerOfTen(Value, static_cast<int>(k));
  }
  return groupedInteger(Value, FormatSettings.ThousandSeparator);
}

std::string VXFloatToStrAnsi(int32_t Decimals, bool TrimZeros, double Value) {
  std::string text = Format("%." + IntToStr(Decimals) + "f", {Value});
  if (TrimZeros) trimDecimalZeros(text, FormatSettings.DecimalSeparator);
  return text;
}

std::string VXFloatToStrDecimals(int32_t Decimals, bool TrimZeros, long double Value) {
  constexpr int32_t kMaxDecimals = 10;
  std::string text = Format("%.10n", {Value});
  const char separator = VXGetDecimalSeparator();

  int32_t d = Decimals;
  if (text.size() > 2 && text[0] == '0' && text[1] == separator) {
    for (std::size_t i = 2; i < text.size() && text[i] == '0' && d < kMaxDecimals; ++i) ++d;
  }
  if (Value == 0 && d == kMaxDecimals) d = Decimals;

  const std::size_t at = text.find(separator);
  if (at != std::string::npos) {
    const int64_t keep = std::max<int64_t>(0, static_cast<int64_t>(at) + 1 + d);
    if (static_cast<int64_t>(text.size()) > keep) text.resize(static_cast<std::size_t>(keep));
  }
  if (TrimZeros) trimDecimalZeros(text, separator);
  return text;
}

std::string VXBytesToText(int64_t Size, int64_t Threshold) {
  if (Threshold > Size) return VXIntToStrGrouped(Size, 0) + " bytes";
  return VXIntToStrGrouped(Size / 1024, 0) + " KB";
}

std::string VXFileSizeToText(int64_t Size) {
  constexpr int64_t kMiB = 1048576;
  constexpr int64_t kGiB = 1073741824;
  if (Size < 10 * kMiB) return VXBytesToText(Size, 1024);
  if (Size < kGiB) return VXFloatToStrAnsi(2, true, static_cast<double>(Size) / kMiB) + " MB";
  return VXFloatToStrAnsi(2, true, static_cast<double>(Size) / kGiB) + " GB";
}

void VXFloatToRational(int32_t& Numerator, int32_t& Denominator, double Value, double Tolerance) {
  constexpr double kMaxTerm = 2147483647.0;
  constexpr int64_t kMaxInt = 2147483647;
  if (std::isnan(Value)) {
    Numerator = 0;
    Denominator = 1;
    return;
  }
  const int32_t sign = Value < 0 ? -1 : 1;
  const double v = std::fabs(Value);

  if (v < 1e-19) {
    Numerator = sign;
    Denominator = 999999999;
    return;
  }
  // Beyond what a 32-bit numerator holds the value is written as "too large"
  // rather than as the wrapped low bits of its integer part.
  if (v > kMaxTerm) {
    Numerator = sign * 999999999;
    Denominator = 1;
    return;
  }
  if (v == std::trunc(v)) {
    Numerator = sign * static_cast<int32_t>(v);
    Denominator = 1;
    return;
  }

  int64_t bestP = static_cast<int64_t>(v);
  int64_t bestQ = 1;
  double x = v;
  int64_t q0 = 0;
  int64_t q = 1;
  for (;;) {
    x = 1.0 / (x - std::trunc(x));
    // A term this large makes the next denominator leave the 32-bit range
    // anyway; testing it first keeps the conversions below defined.
    if (!(x <= kMaxTerm)) break;
    const int64_t term = static_cast<int64_t>(x);
    const int64_t next = q * term + q0;
    q0 = q;
    q = next;
    if (q > kMaxInt) break;
    const double pReal = std::trunc(static_cast<double>(q) * v + 0.5);
    if (pReal > kMaxTerm) break;
    bestP = static_cast<int64_t>(pReal);
    bestQ = q;
    if (std::fabs(v - static_cast<double>(bestP) / static_cast<double>(bestQ)) < Tolerance || x == std::trunc(x))
      break;
  }
  Numerator = sign * static_cast<int32_t>(bestP);
  Denominator = static_cast<int32_t>(bestQ);
}

}  // namespace varnexa
