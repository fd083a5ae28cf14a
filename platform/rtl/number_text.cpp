/*
 * Converts integers, floating-point numbers and booleans to text and back. On the way out, a float
 * is printed with spare digits, rounded by hand into a TDecimal (0.Digits x 10^Exponent, with
 * empty Digits for zero), and then laid out as general, fixed, scientific or currency text. On the
 * way in, parseFloat rewrites the text in a neutral form for std::from_chars. The TryStrTo
 * functions do the parsing and report success; the StrTo forms turn failure into EConvertError and
 * the Def forms into a default. Overloads without settings read the process-wide FormatSettings.
 */
#include "platform/rtl/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/float_text_detail.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace number_text {

std::string signedToStr(int64_t value) {
  // Large enough for the longest value, "-9223372036854775808" with 20 characters. to_chars writes
  // no terminator, so result.ptr marks the end.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string unsignedToStr(uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string hexDigits(uint64_t value, int32_t digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Runs at least once so that zero gives "0". Digits come out lowest first.
  do {
    text += kHex[value & 15];
    value >>= 4;
  } while (value != 0);
  digits = std::clamp<int32_t>(digits, 0, 32);
  // Padding is appended before the reversal and so ends up in front: 255 with four digits goes
  // from "FF00" to "00FF". Longer numbers are never cut.
  if (static_cast<int32_t>(text.size()) < digits) text.append(digits - text.size(), '0');
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace number_text

namespace detail {

namespace {

// Digits printed beyond the rounding position. Rounding by hand on these
// lets exact halves go away from zero, as the run-time library's float texts
// do (printf would take them to even); a 64-bit mantissa cannot come within
// 40 digits of a half without being one.
constexpr int32_t kGuardDigits = 40;

// The correctly rounded digits of |value| to `count` significant digits, as
// "0.Digits x 10^Exponent" (trailing zeros kept).
TDecimal printedDigits(long double value, int32_t count) {
  TDecimal d;
  d.Negative = std::signbit(value);
  char buffer[128];
  // Prints one digit before the point and count - 1 after it. Callers ask for at most 80 digits,
  // which fits the buffer along with point, exponent and terminator.
  std::snprintf(buffer, sizeof buffer, "%.*Le", count - 1, std::fabs(value));
  // "d.ddde+XX"; the point follows LC_NUMERIC, so any non-digit is taken for it.
  const char* p = buffer;
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') d.Digits += *p;
  const int32_t exponent = *p ? static_cast<int32_t>(std::strtol(p + 1, nullptr, 10)) : 0;
  // Printed text has one digit before the point, TDecimal has none: 1234 prints as 1.234e+03 and
  // becomes 0.1234 x 10^4.
  d.Exponent = exponent + 1;
  // Zero gets a single form, no digits and exponent 0, which the layout functions test for.
  // Negative is still set for minus zero.
  if (d.Digits.find_first_not_of('0') == std::string::npos) {
    d.Digits.clear();
    d.Exponent = 0;
  }
  return d;
}

// Keeps `keep` leading digits, a dropped half or more rounding the magnitude
// up; strips trailing zeros.
void roundTo(TDecimal& d, int32_t keep) {
  if (d.Digits.empty()) return;
  // A negative keep means the value lies wholly below half of the last wanted place: 0.0004 at two
  // decimals has exponent -3, so keep is -1 and the result is zero.
  if (keep < 0) {
    d.Digits.clear();
  } else if (static_cast<std::size_t>(keep) < d.Digits.size()) {
    const bool up = d.Digits[static_cast<std::size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      // Nines turn to zeros while the carry moves left. If it runs off the front, a new leading 1
      // raises the exponent: 9.996 to three digits goes from "999" to "1000" with exponent 2, that
      // is 10. With keep 0 the same path turns 0.0075 at two decimals into 0.01.
      int32_t i = keep - 1;
      for (; i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9'; --i) d.Digits[static_cast<std::size_t>(i)] = '0';
      if (i >= 0) {
        ++d.Digits[static_cast<std::size_t>(i)];
      } else {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Exponent;
      }
    }
  }
  // When no digit is left, the search gives npos, npos + 1 wraps to 0, and the string stays empty.
  d.Digits.erase(d.Digits.find_last_not_of('0') + 1);
  if (d.Digits.empty()) d.Exponent = 0;
}

}  // namespace

TDecimal decimalSignificant(long double value, int32_t significant) {
  // The upper bound also keeps printedDigits within its buffer, since the guard digits are added
  // on top.
  significant = std::clamp<int32_t>(significant, 1, 40);
  TDecimal d = printedDigits(value, significant + kGuardDigits);
  roundTo(d, significant);
  return d;
}

TDecimal decimalRounded(long double value, int32_t significant, int32_t decimals) {
  significant = std::clamp<int32_t>(significant, 1, 40);
  TDecimal d = printedDigits(value, significant + kGuardDigits);
  // Exponent counts the digits before the point, so adding decimals gives the number to keep:
  // 1234.567 at two decimals keeps 4 + 2 digits and yields 1234.57. The smaller of this and
  // significant wins. The sum is 64-bit so that a large decimals can't overflow.
  if (!d.Digits.empty()) roundTo(d, static_cast<int32_t>(std::min<int64_t>(significant, int64_t{d.Exponent} + decimals)));
  return d;
}

}  // namespace detail

// ---------------------------------------------------------------- integers

namespace {

// Accepts leading spaces, one sign, and a "$" or "0x" prefix for hexadecimal. Anything after the
// digits, trailing spaces included, makes the text invalid. value is written only on success.
template <typename Signed>
bool parseInteger(std::string_view text, Signed& value) noexcept {
  using Unsigned = std::make_unsigned_t<Signed>;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it is refused, as is an empty text.
  if (i >= text.size()) return false;
  Unsigned magnitude = 0;
  // Decimal texts must fit the signed range, whose negative side reaches one further: 2147483648
  // is allowed for 32 bits only after a minus. Hexadecimal may use every bit.
  const Unsigned limit = base == 16 ? std::numeric_limits<Unsigned>::max()
                                    : static_cast<Unsigned>(std::numeric_limits<Signed>::max()) + (negative ? 1 : 0);
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    // Tests the next step before taking it, so magnitude never passes limit. For a limit of
    // 2147483647 and a magnitude of 214748364, digit 7 is accepted, while digit 8 gives a bound of
    // 214748363 and is refused.
    if (magnitude > (limit - digit) / static_cast<Unsigned>(base)) return false;
    magnitude = magnitude * static_cast<Unsigned>(base) + digit;
  }
  // Wrapping negation: hexadecimal texts stand for bit patterns.
  if (negative) magnitude = static_cast<Unsigned>(0) - magnitude;
  // "$FFFFFFFF" read as 32 bits becomes -1, and "-2147483648" wraps to the same bit pattern and
  // becomes the minimum.
  value = static_cast<Signed>(magnitude);
  return true;
}

[[noreturn]] void raiseInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) noexcept { return parseInteger(text, value); }
bool TryStrToInt64(std::string_view text, int64_t& value) noexcept { return parseInteger(text, value); }

// Numbers too large for the type give the default too, just as malformed texts do.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue) noexcept {
  int32_t value;
  return TryStrToInt(text, value) ? value : defaultValue;
}

int64_t StrToInt64Def(std::string_view text, int64_t defaultValue) noexcept {
  int64_t value;
  return TryStrToInt64(text, value) ? value : defaultValue;
}

int32_t StrToInt(std::string_view text) {
  int32_t value;
  if (!TryStrToInt(text, value)) raiseInteger(text);
  return value;
}

int64_t StrToInt64(std::string_view text) {
  int64_t value;
  if (!TryStrToInt64(text, value)) raiseInteger(text);
  return value;
}

// ---------------------------------------------------------------- floats to text

namespace {

using detail::TDecimal;

std::string nonFinite(long double value) {
  // Tested first because a NaN compares false with everything and would come out as "INF". The
  // three texts are ones parseFloat reads back.
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string exponentText(int32_t exponent, int32_t minDigits, bool plusSign) {
  std::string text = "E";
  if (exponent < 0)
    text += '-';
  else if (plusSign)
    text += '+';
  // Widened before negation so that the smallest int32_t has a positive counterpart. An exponent
  // of 5 with two digits and a plus sign gives "E+05".
  std::string digits = number_text::unsignedToStr(static_cast<uint64_t>(exponent < 0 ? -int64_t{exponent} : exponent));
  if (static_cast<int32_t>(digits.size()) < minDigits) text.append(minDigits - digits.size(), '0');
  return text + digits;
}

// d.ddd with the digits given (padded with zeros to `mantissaDigits`, if larger).
std::string scientific(const TDecimal& d, int32_t mantissaDigits, int32_t expDigits, bool plusSign, char decimalSep) {
  std::string digits = d.Digits.empty() ? std::string("0") : d.Digits;
  if (static_cast<int32_t>(digits.size()) < mantissaDigits) digits.append(mantissaDigits - digits.size(), '0');
  std::string text(1, digits[0]);
  if (digits.size() > 1) {
    text += decimalSep;
    text.append(digits, 1);
  }
  // One digit has moved in front of the point, so the written exponent is one less: 0.1234 x 10^4
  // becomes 1.234E3. Zero is written with exponent 0.
  return text + exponentText(d.Digits.empty() ? 0 : d.Exponent - 1, expDigits, plusSign);
}

// Integer and fraction digits of d with exactly `decimals` places (d is
// already rounded to at most that many).
std::string fixed(const TDecimal& d, int32_t decimals, char thousandSep, char decimalSep) {
  std::string intDigits;
  std::string fracDigits;
  if (d.Exponent > 0) {
    // Exponent says how many digits belong before the point: "1234567" with exponent 4 splits into
    // 1234 and 567, while "12" with exponent 4 is filled up to 1200.
    intDigits = d.Digits.substr(0, std::min<std::size_t>(d.Digits.size(), d.Exponent));
    if (static_cast<int32_t>(intDigits.size()) < d.Exponent) intDigits.append(d.Exponent - intDigits.size(), '0');
    if (static_cast<int32_t>(d.Digits.size()) > d.Exponent) fracDigits = d.Digits.substr(d.Exponent);
  } else {
    intDigits = "0";
    // A negative exponent stands for zeros right after the point: 0.05 is "5" with exponent -1,
    // which gives the fraction "05".
    if (!d.Digits.empty()) fracDigits = std::string(static_cast<std::size_t>(-d.Exponent), '0') + d.Digits;
  }
  if (static_cast<int32_t>(fracDigits.size()) < decimals) fracDigits.append(decimals - fracDigits.size(), '0');
  fracDigits.resize(static_cast<std::size_t>(decimals));
  std::string text;
  // A zero separator turns grouping off.
  if (thousandSep != 0) {
    for (std::size_t i = 0; i < intDigits.size(); ++i) {
      // Inserted where the digits still to come are a multiple of three: in 1234567 that is before
      // the 2 and before the 5, giving 1,234,567.
      if (i > 0 && (intDigits.size() - i) % 3 == 0) text += thousandSep;
      text += intDigits[i];
    }
  } else {
    text = intDigits;
  }
  if (decimals > 0) {
    text += decimalSep;
    text += fracDigits;
  }
  return text;
}

std::string general(const TDecimal& d, int32_t precision, int32_t expDigits, char decimalSep) {
  // Leaves before the sign is looked at, so minus zero is written as "0".
  if (d.Digits.empty()) return "0";
  std::string body;
  // Plain notation is used while the integer part fits the precision and at most three zeros
  // follow the point: 0.0001 stays as it is, 0.00001 becomes 1E-5. At precision 15, 10^14 is
  // written out and 10^15 becomes 1E15. Only as many decimals as there are digits left are shown.
  if (d.Exponent > precision || d.Exponent < -3)
    body = scientific(d, 0, expDigits, false, decimalSep);
  else
    body = fixed(d, std::max<int32_t>(0, static_cast<int32_t>(d.Digits.size()) - d.Exponent), 0, decimalSep);
  return d.Negative ? "-" + body : body;
}

// Expects amount without a sign; negative picks the table, and the layout supplies the minus or
// the parentheses. With "$" and 1.50, NegCurrFormat 8 gives "-1.50 $". Numbers outside either
// table are treated as layout 0.
std::string currency(const std::string& amount, bool negative, const TFormatSettings& s) {
  const std::string& c = s.CurrencyString;
  if (!negative) {
    switch (s.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  switch (s.NegCurrFormat) {
    case 1: return "-" + c + amount;
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "(" + c + amount + ")";
  }
}

}  // namespace

std::string FloatToStr(long double value) { return FloatToStr(value, FormatSettings); }

std::string FloatToStr(long double value, const TFormatSettings& settings) {
  // Fifteen significant digits hide the binary tail of a double: 0.1 comes out as "0.1".
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

std::string FloatToStrF(long double value, TFloatFormat format, int32_t precision, int32_t digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::string FloatToStrF(long double value, TFloatFormat format, int32_t precision, int32_t digits,
                        const TFormatSettings& settings) {
  // Infinities and NaN have no digits to lay out, so they skip the format, currency included.
  if (!std::isfinite(value)) return nonFinite(value);
  precision = std::clamp<int32_t>(precision, 1, 18);
  digits = std::clamp<int32_t>(digits, 0, 18);
  const char sep = settings.DecimalSeparator;
  switch (format) {
    case ffExponent: {
      const TDecimal d = detail::decimalSignificant(value, precision);
      // For this format digits is the minimum width of the exponent: 1234.5 with precision 5 and
      // digits 2 gives 1.2345E+03.
      const std::string body = scientific(d, precision, std::min<int32_t>(digits, 4), true, sep);
      return d.Negative && !d.Digits.empty() ? "-" + body : body;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      const TDecimal d = detail::decimalRounded(value, precision, digits);
      // A number with more integer digits than the precision can't be shown faithfully in fixed
      // form. 1234567 at precision 3 becomes 1.23E6, without grouping or currency symbol. The test
      // comes after rounding, since a carry can raise the exponent.
      if (d.Exponent > precision) return general(d, precision, 0, sep);
      const bool grouped = format != ffFixed;
      const std::string body = fixed(d, digits, grouped ? settings.ThousandSeparator : 0, sep);
      // Decided on the rounded digits: -0.001 at two decimals is written "0.00", not "-0.00".
      const bool negative = d.Negative && !d.Digits.empty();
      if (format == ffCurrency) return currency(body, negative, settings);
      return negative ? "-" + body : body;
    }
    case ffGeneral:
    default:
      return general(detail::decimalSignificant(value, precision), precision, std::min<int32_t>(digits, 4), sep);
  }
}

// ---------------------------------------------------------------- text to floats

namespace {

enum class Parsed { ok, invalid, overflow };

// Spaces around the number are ignored, but thousands separators are not accepted. value is
// written only when the result is ok.
Parsed parseFloat(std::string_view text, char decimalSep, long double& value) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  std::string_view t = text.substr(begin, end - begin);
  bool negative = false;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';

  const std::string_view rest = t.substr(i);
  // Folds only the first argument to upper case, so the second must be given in capitals.
  const auto sameAscii = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return (x >= 'a' && x <= 'z' ? x - 32 : x) == y;
           });
  };
  if (sameAscii(rest, "INF")) {
    value = negative ? -std::numeric_limits<long double>::infinity() : std::numeric_limits<long double>::infinity();
    return Parsed::ok;
  }
  // NAN is accepted only without a sign, unlike INF.
  if (sameAscii(rest, "NAN") && i == 0) {
    value = std::numeric_limits<long double>::quiet_NaN();
    return Parsed::ok;
  }

  // Rebuild a canonical text for from_chars, which neither depends on the C
  // locale nor accepts our separators.
  std::string canon;
  canon.reserve(t.size() + 8);
  if (negative) canon += '-';
  std::size_t digitCount = 0;
  bool point = false;
  int64_t leadPosition = 0;  // decimal exponent of the first significant digit, roughly
  bool seenNonZero = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      canon += c;
      ++digitCount;
      if (c != '0' && !seenNonZero) seenNonZero = true;
      // Tracks the same scale as TDecimal's Exponent: "123.4" gives 3 and "0.05" gives -1. Leading
      // zeros before the point do not count.
      if (seenNonZero && !point) ++leadPosition;
      if (!seenNonZero && point) --leadPosition;
    } else if (c == decimalSep && !point) {
      point = true;
      canon += '.';
    } else {
      break;
    }
  }
  // A lone sign or separator stops here, while ".5" and "5." have a digit and go on.
  if (digitCount == 0) return Parsed::invalid;
  // Accumulation saturates at 1000000000, so an endless run of exponent digits can't overflow. The
  // zeros and magnitudes that follow are judged on this value.
  int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    std::size_t expDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits)
      exponent = std::min<int64_t>(exponent * 10 + (t[i] - '0'), 1'000'000'000);
    if (expDigits == 0) return Parsed::invalid;
    if (expNegative) exponent = -exponent;
  }
  // Whatever ended the scans early, such as a second separator or a stray letter, is caught here.
  if (i != t.size()) return Parsed::invalid;
  // Zero is settled before the range tests, so "0E999999" is zero and not an overflow.
  if (!seenNonZero) {
    value = negative ? -0.0L : 0.0L;
    return Parsed::ok;
  }
  // Magnitudes far outside every float type are settled here, so the exponent
  // handed on stays small.
  const int64_t magnitude = leadPosition + exponent;
  if (magnitude > 6000) return Parsed::overflow;
  if (magnitude < -6000) {
    value = negative ? -0.0L : 0.0L;
    return Parsed::ok;
  }
  canon += 'e';
  canon += number_text::signedToStr(exponent);
  long double result = 0;
  const auto r = std::from_chars(canon.data(), canon.data() + canon.size(), result);
  // from_chars reports too large and too small with the same code; the sign of magnitude tells
  // them apart, and a value that is too small becomes a signed zero.
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return Parsed::overflow;
    result = negative ? -0.0L : 0.0L;
  } else if (r.ec != std::errc() || r.ptr != canon.data() + canon.size()) {
    return Parsed::invalid;
  }
  if (std::isinf(result)) return Parsed::overflow;
  value = result;
  return Parsed::ok;
}

[[noreturn]] void raiseFloat(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

bool TryStrToFloat(std::string_view text, long double& value) noexcept {
  return TryStrToFloat(text, value, FormatSettings);
}

bool TryStrToFloat(std::string_view text, long double& value, const TFormatSettings& settings) noexcept {
  long double result;
  if (parseFloat(text, settings.DecimalSeparator, result) != Parsed::ok) return false;
  value = result;
  return true;
}

bool TryStrToFloat(std::string_view text, double& value) noexcept { return TryStrToFloat(text, value, FormatSettings); }

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) noexcept {
  long double result;
  if (parseFloat(text, settings.DecimalSeparator, result) != Parsed::ok) return false;
  // A finite number beyond double's range, such as 1E400, is refused instead of being narrowed; a
  // text that says INF still passes as infinity.
  if (std::isfinite(result) && std::fabs(result) > std::numeric_limits<double>::max()) return false;
  value = static_cast<double>(result);
  return true;
}

long double StrToFloatDef(std::string_view text, long double defaultValue) noexcept {
  return StrToFloatDef(text, defaultValue, FormatSettings);
}

long double StrToFloatDef(std::string_view text, long double defaultValue, const TFormatSettings& settings) noexcept {
  long double value;
  return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

long double StrToFloat(std::string_view text) { return StrToFloat(text, FormatSettings); }

long double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  long double value;
  if (!TryStrToFloat(text, value, settings)) raiseFloat(text);
  return value;
}

// ---------------------------------------------------------------- booleans

std::string BoolToStr(bool value, bool useBoolStrs) {
  // In the numeric form true is "-1", which TryStrToBool reads back as true because it is not
  // zero.
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view text, bool& value) noexcept {
  if (SameText(text, "True")) {
    value = true;
    return true;
  }
  if (SameText(text, "False")) {
    value = false;
    return true;
  }
  // Any other text must be a number in the FormatSettings notation, and every value but zero
  // counts as true, "0.5" included.
  long double number;
  if (!TryStrToFloat(text, number)) return false;
  value = number != 0;
  return true;
}

bool StrToBoolDef(std::string_view text, bool defaultValue) noexcept {
  bool value;
  return TryStrToBool(text, value) ? value : defaultValue;
}

bool StrToBool(std::string_view text) {
  bool value;
  if (!TryStrToBool(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
  return value;
}

}  // namespace varnexa
