/*
 * Expands a format string against a list of typed arguments in one pass from left to right. Plain
 * text is copied; at a percent sign the parser reads index, width and precision, converts one
 * argument to text and pads it. Two cursors carry the state, one in the format and one in the
 * arguments, so the order in which the parts of a specifier are read decides which argument each
 * "*" and the value itself receive. A mismatch raises EConvertError and the partial result is
 * lost.
 */
#include "platform/rtl/string_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/utf8_detail.h"

namespace varnexa {

void TVarRec::setChar(char32_t cp) noexcept {
  std::string text;
  detail::utf8Append(text, cp);
  fKind = vkChar;
  // A code point takes at most four bytes in UTF-8.
  const std::size_t length = std::min(text.size(), sizeof fChar);
  fCharLength = static_cast<uint8_t>(length);
  std::memcpy(fChar, text.data(), length);
}

namespace {

// Widths and precisions beyond this are taken for a corrupt format rather
// than honoured with a huge allocation.
constexpr int32_t kMaxFieldSize = 1 << 20;

// Serves a single run: the cursors are not reset, and format, arguments and settings are only
// referred to, so they must outlive it.
class Formatter {
public:
  Formatter(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& settings)
      : fFmt(fmt), fArgs(args), fSettings(settings) {}

  std::string run() {
    std::string out;
    out.reserve(fFmt.size() + 16 * fArgs.size());
    while (fPos < fFmt.size()) {
      const char c = fFmt[fPos++];
      if (c != '%') {
        out += c;
        continue;
      }
      if (fPos < fFmt.size() && fFmt[fPos] == '%') {
        out += '%';
        ++fPos;
        continue;
      }
      // A lone "%" at the end of the format also comes here and is rejected for want of a type
      // letter.
      specifier(out);
    }
    return out;
  }

private:
  [[noreturn]] void invalid() const {
    throw EConvertError("Format '" + std::string(fFmt) + "' invalid or incompatible with argument");
  }

  // The bound is checked at the moment of use, so an index beyond the list raises here and not
  // where it was parsed.
  const TVarRec& nextArg() {
    if (fArgIndex >= fArgs.size()) throw EConvertError("No argument for format '" + std::string(fFmt) + "'");
    return fArgs[fArgIndex++];
  }

  int64_t integerArg() {
    const TVarRec& arg = nextArg();
    if (arg.Kind() == TVarRec::vkInteger) return arg.AsSigned();
    // An unsigned value above INT64_MAX would turn negative in the cast, so it is refused.
    if (arg.Kind() == TVarRec::vkUnsigned && arg.AsUnsigned() <= static_cast<uint64_t>(INT64_MAX))
      return static_cast<int64_t>(arg.AsUnsigned());
    invalid();
  }

  // A decimal number or "*"; false when neither is there.
  bool number(int64_t& value) {
    if (fPos < fFmt.size() && fFmt[fPos] == '*') {
      ++fPos;
      value = integerArg();
      return true;
    }
    if (fPos >= fFmt.size() || fFmt[fPos] < '0' || fFmt[fPos] > '9') return false;
    value = 0;
    while (fPos < fFmt.size() && fFmt[fPos] >= '0' && fFmt[fPos] <= '9') {
      value = value * 10 + (fFmt[fPos++] - '0');
      // Checking after every digit keeps a long run of digits from overflowing value. Numbers
      // taken from "*" skip this check and are limited in specifier.
      if (value > kMaxFieldSize) invalid();
    }
    return true;
  }

  void specifier(std::string& out) {
    bool left = false;
    int64_t width = -1;
    int64_t precision = -1;
    int64_t value;
    // The first number may be an index or a width; only a following ":" tells. In "%1:-8d" the 1
    // becomes the index, then "-" and the width 8 are read afresh.
    bool have = number(value);
    if (have && fPos < fFmt.size() && fFmt[fPos] == ':') {
      ++fPos;
      if (value < 0) invalid();
      // Moves the cursor for later specifiers too: after "%0:s" a plain "%s" takes argument 1.
      fArgIndex = static_cast<std::size_t>(value);
      have = false;
    }
    if (!have) {
      if (fPos < fFmt.size() && fFmt[fPos] == '-') {
        left = true;
        ++fPos;
      }
      have = number(value);
    }
    if (have) {
      // Must come before the negation below, which would overflow for INT64_MIN. A negative width
      // can only come from "*" and means left alignment, so -8 acts like "-8".
      if (value < -kMaxFieldSize || value > kMaxFieldSize) invalid();
      if (value < 0) {
        left = true;
        value = -value;
      }
      width = value;
    }
    if (fPos < fFmt.size() && fFmt[fPos] == '.') {
      ++fPos;
      // A "." without a number means precision 0, so "%.s" gives empty text. A negative precision
      // from "*" counts as none given.
      precision = number(value) ? value : 0;
    }
    if (width > kMaxFieldSize || precision > kMaxFieldSize) invalid();
    if (fPos >= fFmt.size()) invalid();
    char type = fFmt[fPos++];
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);

    const std::string text = convert(type, precision);
    // Without a width this is -1 less the length, hence negative, and nothing is padded. Text
    // longer than the width is never cut.
    const int64_t padding = width - static_cast<int64_t>(detail::utf8Length(text));
    if (padding > 0 && !left) out.append(static_cast<std::size_t>(padding), ' ');
    out += text;
    if (padding > 0 && left) out.append(static_cast<std::size_t>(padding), ' ');
  }

  // Takes the value argument, after any "*" arguments have been consumed. No type letter accepts a
  // vkBoolean argument.
  std::string convert(char type, int64_t precision) {
    switch (type) {
      case 'D':
      case 'U':
      case 'X': return integerText(type, nextArg(), precision);
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': return floatText(type, nextArg(), precision);
      case 'P': {
        const TVarRec& arg = nextArg();
        if (arg.Kind() != TVarRec::vkPointer) invalid();
        return number_text::hexDigits(reinterpret_cast<uintptr_t>(arg.AsPointer()), sizeof(void*) * 2);
      }
      case 'S': {
        const TVarRec& arg = nextArg();
        if (arg.Kind() != TVarRec::vkString && arg.Kind() != TVarRec::vkChar) invalid();
        std::string_view text = arg.AsText();
        if (precision >= 0) {
          // Cut at a character boundary.
          std::size_t pos = 0;
          for (int64_t n = 0; n < precision && pos < text.size(); ++n) detail::utf8Next(text, pos);
          text = text.substr(0, pos);
        }
        return std::string(text);
      }
      default: invalid();
    }
  }

  std::string integerText(char type, const TVarRec& arg, int64_t precision) {
    bool negative = false;
    uint64_t magnitude;
    if (arg.Kind() == TVarRec::vkInteger) {
      const int64_t v = arg.AsSigned();
      if (type == 'D') {
        negative = v < 0;
        // Subtracting in unsigned arithmetic gives the right magnitude even for INT64_MIN, whose
        // negation does not fit int64_t.
        magnitude = negative ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      } else {
        // %u and %x show the bit pattern at the argument's own width.
        magnitude = arg.IsWide() ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v);
      }
    } else if (arg.Kind() == TVarRec::vkUnsigned) {
      magnitude = arg.AsUnsigned();
    } else {
      invalid();
    }
    std::string digits = type == 'X' ? number_text::hexDigits(magnitude, 0) : number_text::unsignedToStr(magnitude);
    // Zeros go in before the sign, which does not count towards the precision: -42 with "%.5d"
    // gives "-00042".
    if (precision > static_cast<int64_t>(digits.size())) digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  // Integer arguments are not converted: "%f" with 1 instead of 1.0 raises. The precision is
  // passed as the third argument of FloatToStrF for E and G but as the fourth for F, N and M,
  // where the third stays 18.
  std::string floatText(char type, const TVarRec& arg, int64_t precision) {
    if (arg.Kind() != TVarRec::vkFloat) invalid();
    const long double v = arg.AsFloat();
    const auto p = static_cast<int32_t>(precision);
    switch (type) {
      case 'E': return FloatToStrF(v, ffExponent, precision < 0 ? 15 : p, 3, fSettings);
      case 'F': return FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : p, fSettings);
      case 'G': return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : p, 0, fSettings);
      case 'N': return FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : p, fSettings);
      default: return FloatToStrF(v, ffCurrency, 18, precision < 0 ? fSettings.CurrencyDecimals : p, fSettings);
    }
  }

  std::string_view fFmt;
  std::span<const TVarRec> fArgs;
  const TFormatSettings& fSettings;
  std::size_t fPos = 0;
  std::size_t fArgIndex = 0;
};

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
  // Uses the global FormatSettings as it stands at the call. The span only points into the list,
  // which lives until the call returns.
  return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), FormatSettings);
}

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const TFormatSettings& settings) {
  return Format(fmt, std::span<const TVarRec>(args.begin(), args.size()), settings);
}

std::string Format(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& settings) {
  return Formatter(fmt, args, settings).run();
}

}  // namespace varnexa
