/*
 * Formats a number by a picture such as "#,##0.00;(0.00);none", whose sections serve positive,
 * negative and zero values. FormatFloat splits the picture, analyse counts a section's
 * placeholders, digitsFor rounds the magnitude to fit them, and render walks the section again,
 * putting digits where the placeholders stand. analyse and render must read quotes, the point and
 * the exponent token alike, because render places digits by analyse's counts. The digits carry no
 * sign; render is told separately whether to write a minus.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/float_text_detail.h"
#include "platform/rtl/number_text.h"

namespace varnexa {

namespace {

// What a picture section asks for.
struct Picture {
  // A view into the caller's format string, so a Picture must not outlive it.
  std::string_view Text;
  int32_t IntPlaceholders = 0;
  int32_t MinIntDigits = 0;
  int32_t FracPlaceholders = 0;
  int32_t MinFracDigits = 0;
  bool Thousands = false;
  bool Scientific = false;
};

// Length of the exponent token ("E+00") at i, or 0 when there is none.
std::size_t exponentTokenAt(std::string_view f, std::size_t i) {
  // An E counts only with a sign right after it; otherwise it is ordinary text. The length
  // includes the zeros, so "E+00" gives 4.
  if (i + 1 >= f.size() || (f[i] != 'E' && f[i] != 'e') || (f[i + 1] != '+' && f[i + 1] != '-')) return 0;
  std::size_t n = 2;
  while (i + n < f.size() && f[i + n] == '0') ++n;
  return n;
}

Picture analyse(std::string_view f) {
  Picture p;
  p.Text = f;
  bool afterPoint = false;
  int32_t firstZero = -1;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = f.find(c, i + 1);
      i = close == std::string_view::npos ? f.size() : close;
    } else if (const std::size_t e = exponentTokenAt(f, i); e > 0) {
      p.Scientific = true;
      break;  // placeholders after the exponent are its digits
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++p.FracPlaceholders;
        // The last zero after the point sets the minimum: "0.0#0#" has four places, of which the
        // first three are always written.
        if (c == '0') p.MinFracDigits = p.FracPlaceholders;
      } else {
        if (c == '0' && firstZero < 0) firstZero = p.IntPlaceholders;
        ++p.IntPlaceholders;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == ',' && !afterPoint) {
      p.Thousands = true;
    }
  }
  // Every place from the first zero rightwards is compulsory. "#,##0" has four placeholders with
  // the zero at index 3, giving 1; "0##" gives 3.
  p.MinIntDigits = firstZero < 0 ? 0 : p.IntPlaceholders - firstZero;
  return p;
}

std::vector<std::string_view> sections(std::string_view f) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = f.find(c, i + 1);
      i = close == std::string_view::npos ? f.size() - 1 : close;
    } else if (c == ';' && result.size() < 2) {
      // Only two cuts are made, so a third semicolon stays in the last section as text: "a;b;c;d"
      // gives "a", "b" and "c;d".
      result.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  result.push_back(f.substr(start));
  return result;
}

struct Digits {
  std::string Int;   // without leading zeros beyond the picture's minimum
  std::string Frac;  // without trailing zeros beyond the picture's minimum
  int32_t Exponent = 0;
  bool Zero = true;
};

Digits digitsFor(const Picture& p, long double magnitude) {
  Digits out;
  if (p.Scientific) {
    const detail::TDecimal d = detail::decimalSignificant(magnitude, 1 + p.FracPlaceholders);
    out.Zero = d.Digits.empty();
    out.Int = out.Zero ? "0" : d.Digits.substr(0, 1);
    if (d.Digits.size() > 1) out.Frac = d.Digits.substr(1);
    // TDecimal puts the point before the first digit and this notation puts it after, hence one
    // less. 1234.5 with "0.00E+00" is rounded to digits 123 and exponent 4, which become 1, 23 and
    // exponent 3: "1.23E+03".
    out.Exponent = out.Zero ? 0 : d.Exponent - 1;
  } else {
    const detail::TDecimal d = detail::decimalRounded(magnitude, 18, p.FracPlaceholders);
    out.Zero = d.Digits.empty();
    if (d.Exponent > 0) {
      out.Int = d.Digits.substr(0, std::min<std::size_t>(d.Digits.size(), d.Exponent));
      // TDecimal drops trailing zeros, so they are restored up to the point: 1200 arrives as "12"
      // with exponent 4 and gets two zeros.
      out.Int.append(static_cast<std::size_t>(d.Exponent) - out.Int.size(), '0');
      if (d.Digits.size() > static_cast<std::size_t>(d.Exponent)) out.Frac = d.Digits.substr(d.Exponent);
    } else if (!out.Zero) {
      // Zeros between the point and the first digit come from the exponent: 0.05 is "5" with
      // exponent -1, giving "05".
      out.Frac = std::string(static_cast<std::size_t>(-d.Exponent), '0') + d.Digits;
    }
  }
  if (static_cast<int32_t>(out.Int.size()) < p.MinIntDigits) out.Int.insert(0, p.MinIntDigits - out.Int.size(), '0');
  if (p.Scientific && p.IntPlaceholders == 0 && out.Int == "0") out.Int.clear();
  if (static_cast<int32_t>(out.Frac.size()) < p.MinFracDigits) out.Frac.append(p.MinFracDigits - out.Frac.size(), '0');
  return out;
}

std::string render(const Picture& p, const Digits& d, bool minus, const TFormatSettings& settings) {
  std::string out = minus ? "-" : "";
  const std::string_view f = p.Text;
  const int32_t intCount = static_cast<int32_t>(d.Int.size());
  int32_t intSeen = 0;
  int32_t fracSeen = 0;
  bool afterPoint = false;
  // Writes integer digit i (0-based from the left) and the group separator after it.
  const auto intDigit = [&](int32_t i) {
    out += d.Int[static_cast<std::size_t>(i)];
    const int32_t remaining = intCount - 1 - i;
    // Groups are counted from the right: in 1234567 a separator follows the digits with 6 and 3
    // digits still to come.
    if (p.Thousands && remaining > 0 && remaining % 3 == 0) out += settings.ThousandSeparator;
  };
  const auto placeInt = [&] {
    // Placeholder number intSeen stands for the digit this far from the right.
    const int32_t fromRight = p.IntPlaceholders - intSeen;
    // The first placeholder also writes the digits that have no placeholder of their own. With
    // "#,##0", 1234567 has 7 digits for 4 places, so digits 0 to 2 go out first and then digit 3.
    // For 12 the first two indexes are -2 and -1 and write nothing.
    if (intSeen == 0)
      for (int32_t i = 0; i < intCount - fromRight; ++i) intDigit(i);  // digits beyond the picture's width
    const int32_t index = intCount - fromRight;
    if (index >= 0) intDigit(index);
    ++intSeen;
  };
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const std::size_t close = f.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? f.size() : close;
      out.append(f.substr(i + 1, end - i - 1));
      i = end;
    } else if (const std::size_t e = exponentTokenAt(f, i); e > 0 && p.Scientific) {
      out += c;
      if (d.Exponent < 0)
        out += '-';
      else if (f[i + 1] == '+')
        out += '+';
      std::string digits = std::to_string(d.Exponent < 0 ? -d.Exponent : d.Exponent);
      // The token's zeros set the least number of exponent digits: e is 4 for "E+00", so 3 is
      // padded to "03". A longer exponent is written in full.
      if (digits.size() < e - 2) digits.insert(0, e - 2 - digits.size(), '0');
      out += digits;
      i += e - 1;
    } else if ((c == '0' || c == '#') && !afterPoint) {
      placeInt();
    } else if ((c == '0' || c == '#') && afterPoint) {
      if (fracSeen < static_cast<int32_t>(d.Frac.size())) out += d.Frac[static_cast<std::size_t>(fracSeen)];
      ++fracSeen;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
      // With no integer placeholder the whole part would be lost, so it is written at the point:
      // ".00" shows 12.5 as "12.50".
      if (p.IntPlaceholders == 0)
        for (int32_t k = 0; k < intCount; ++k) intDigit(k);
      // No fraction digits means no separator either, so "0.##" shows 3 as "3".
      if (!d.Frac.empty()) out += settings.DecimalSeparator;
    } else if (c == ',') {
      // Only switches grouping on.
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, long double value) {
  return FormatFloat(format, value, FormatSettings);
}

std::string FormatFloat(std::string_view format, long double value, const TFormatSettings& settings) {
  // Infinities and NaN have no decimal digits to place, so they take the general conversion, as
  // does an empty picture.
  if (format.empty() || !std::isfinite(value)) return FloatToStr(value, settings);
  const std::vector<std::string_view> parts = sections(format);
  const bool negative = value < 0;
  const long double magnitude = std::fabs(value);

  Picture picture = analyse(parts[0]);
  Digits digits = digitsFor(picture, magnitude);
  // Zero is judged after rounding by the first section, so 0.004 under "0.00" uses the third
  // section when there is one.
  if (digits.Zero && parts.size() >= 3 && !parts[2].empty()) {
    picture = analyse(parts[2]);
    return render(picture, digitsFor(picture, 0.0L), false, settings);
  }
  // The negative section shows the sign in its own way, so no minus is added: "0;(0)" turns -5
  // into "(5)". The digits are worked out again because this section may have other placeholders.
  if (negative && parts.size() >= 2 && !parts[1].empty()) {
    picture = analyse(parts[1]);
    return render(picture, digitsFor(picture, magnitude), false, settings);
  }
  // A negative value that rounds to nothing loses its minus: -0.004 with "0.00" gives "0.00".
  return render(picture, digits, negative && !digits.Zero, settings);
}

}  // namespace varnexa
