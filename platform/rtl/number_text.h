#pragma once
// Integers, floats and booleans to text and back, with the run-time library's
// rules: integers accept "$1F" and "0x1F", floats use the settings' decimal
// separator and read back only what is wholly a number.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/export.h"
#include "platform/rtl/format_settings.h"

namespace varnexa {

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The digits behind IntToStr and IntToHex, exported: the templates are
// instantiated in the programs that call them.
namespace number_text {
VARNEXA_API std::string signedToStr(int64_t value);
VARNEXA_API std::string unsignedToStr(uint64_t value);
VARNEXA_API std::string hexDigits(uint64_t value, int32_t digits);
}  // namespace number_text

template <std::integral T>
std::string IntToStr(T value) {
  if constexpr (std::is_signed_v<T>)
    return number_text::signedToStr(value);
  else
    return number_text::unsignedToStr(value);
}

// Upper-case hexadecimal with at least Digits digits. Negative values show
// their two's complement at the width of the argument, never less than 32 bits:
// IntToHex(-1, 2) is "FFFFFFFF", IntToHex(int64_t{-1}, 2) sixteen F.
template <std::integral T>
std::string IntToHex(T value, int32_t digits) {
  using U = std::make_unsigned_t<T>;
  uint64_t bits = static_cast<U>(value);
  if constexpr (sizeof(T) < 4 && std::is_signed_v<T>) bits = static_cast<uint32_t>(static_cast<int32_t>(value));
  return number_text::hexDigits(bits, digits);
}

// Leading spaces, an optional sign, then decimal digits or hexadecimal digits
// after "$", "0x" or "0X"; nothing may follow. Hexadecimal covers the unsigned
// range of the type ("$FFFFFFFF" is -1); any other value out of range fails.
[[nodiscard]] VARNEXA_API bool TryStrToInt(std::string_view text, int32_t& value) noexcept;
[[nodiscard]] VARNEXA_API bool TryStrToInt64(std::string_view text, int64_t& value) noexcept;
VARNEXA_API int32_t StrToIntDef(std::string_view text, int32_t defaultValue) noexcept;
VARNEXA_API int64_t StrToInt64Def(std::string_view text, int64_t defaultValue) noexcept;
// Raise EConvertError "'<text>' is not a valid integer value".
VARNEXA_API int32_t StrToInt(std::string_view text);
VARNEXA_API int64_t StrToInt64(std::string_view text);

// General format: the shortest text of up to 15 significant digits, in
// exponent form ("1E20", "1.5E-7") when the value has more integer digits than
// that or is below 1E-4 in magnitude. NaN and infinities give "NAN", "INF", "-INF".
VARNEXA_API std::string FloatToStr(long double value);
VARNEXA_API std::string FloatToStr(long double value, const TFormatSettings& settings);

// ffGeneral: as FloatToStr with Precision significant digits and at least
// Digits exponent digits. ffExponent: "d.dddE+ddd" with Precision significant
// digits and at least Digits (0..4) exponent digits. ffFixed, ffNumber (with
// thousand separators), ffCurrency: Digits decimals, switching to the general
// form when the integer part has more than Precision digits. Precision is
// clamped to 1..18, Digits to 0..18.
VARNEXA_API std::string FloatToStrF(long double value, TFloatFormat format, int32_t precision, int32_t digits);
VARNEXA_API std::string FloatToStrF(long double value, TFloatFormat format, int32_t precision, int32_t digits,
                        const TFormatSettings& settings);

// Picture formats: "0" a required digit, "#" an optional one, "." the decimal
// separator, "," anywhere left of it turns on thousand grouping, "E+"/"E-"
// (or "e+"/"e-") followed by "0"s an exponent; text in single or double quotes
// and other characters are copied. Up to three sections separated by ";" serve
// positive, negative (written without its sign) and zero values. An empty
// format gives FloatToStr.
VARNEXA_API std::string FormatFloat(std::string_view format, long double value);
VARNEXA_API std::string FormatFloat(std::string_view format, long double value, const TFormatSettings& settings);

// Strict reading: optional spaces, an optional sign, digits with at most one
// settings decimal separator, an optional exponent ("e" or "E", optional sign,
// digits), optional spaces, and nothing else; "NAN" and "INF" (any case, INF
// signed) are read back too. No thousand separators. Values beyond the range of
// the target type fail; values too small for it become 0.
[[nodiscard]] VARNEXA_API bool TryStrToFloat(std::string_view text, long double& value) noexcept;
[[nodiscard]] VARNEXA_API bool TryStrToFloat(std::string_view text, long double& value, const TFormatSettings& settings) noexcept;
[[nodiscard]] VARNEXA_API bool TryStrToFloat(std::string_view text, double& value) noexcept;
[[nodiscard]] VARNEXA_API bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) noexcept;
VARNEXA_API long double StrToFloatDef(std::string_view text, long double defaultValue) noexcept;
VARNEXA_API long double StrToFloatDef(std::string_view text, long double defaultValue, const TFormatSettings& settings) noexcept;
// Raise EConvertError "'<text>' is not a valid floating point value".
VARNEXA_API long double StrToFloat(std::string_view text);
VARNEXA_API long double StrToFloat(std::string_view text, const TFormatSettings& settings);

// "-1" and "0", the run-time library's numeric texts of True and False, or
// "True" and "False" with useBoolStrs.
VARNEXA_API std::string BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" in any case, or any number (non-zero is true).
[[nodiscard]] VARNEXA_API bool TryStrToBool(std::string_view text, bool& value) noexcept;
VARNEXA_API bool StrToBoolDef(std::string_view text, bool defaultValue) noexcept;
// Raises EConvertError "'<text>' is not a valid boolean value".
VARNEXA_API bool StrToBool(std::string_view text);

}  // namespace varnexa
