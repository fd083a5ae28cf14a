/*
 * Turns UTF-8 bytes into code points and back, and maps the case of single code points. The
 * decoder is a strict forward step: the caller keeps the position and calls again until it reaches
 * the end, as the length count does. Malformed input becomes the replacement character instead of
 * an error, and the encoder applies the same substitution. Case mapping is separate and relies on
 * a lazily created locale.
 */
#include "platform/rtl/utf8_detail.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace varnexa::detail {

char32_t utf8Next(std::string_view text, std::size_t& pos) noexcept {
  const std::size_t n = text.size();
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads without a bounds check, so the caller must make sure that pos is below text.size().
  const unsigned char b0 = byteAt(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int length;
  char32_t cp;
  // The first continuation byte has a narrower range for E0, ED, F0 and F4:
  // that is what rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so they fall to the last branch together
  // with stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kReplacementChar;
  }
  std::size_t i = pos + 1;
  for (int k = 1; k < length; ++k, ++i) {
    if (i >= n) {
      pos = i;
      return kReplacementChar;
    }
    const unsigned char b = byteAt(i);
    if (b < lo || b > hi) {
      // The offending byte is left for the next call: E2 41 gives one replacement character and
      // then the letter A.
      pos = i;
      return kReplacementChar;
    }
    lo = 0x80;
    hi = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

void utf8Append(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t utf8Length(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) utf8Next(text, pos);
  return count;
}

namespace {

// Case mapping goes through a UTF-8 C locale of its own, so it neither depends
// on nor disturbs the locale the application has set.
locale_t caseLocale() noexcept {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return l;
  }();
  return loc;
}

}  // namespace

char32_t upperCodePoint(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  const locale_t loc = caseLocale();
  // With neither locale available, characters outside ASCII come back unchanged.
  return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)) : cp;
}

char32_t lowerCodePoint(char32_t cp) noexcept {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  const locale_t loc = caseLocale();
  return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp;
}

}  // namespace varnexa::detail
