/*
 * Trims, changes case, compares, searches, replaces and quotes text passed as views; results that
 * are text are new strings, and no state is kept between calls. Case is handled at two levels:
 * byte by byte for ASCII letters, and by code point through the UTF-8 helpers for the Ansi
 * routines and case-blind replacement. Removing quotes goes through one reader, which also reports
 * whether the closing quote was found.
 */
#include "platform/rtl/string_utils.h"

#include <algorithm>

#include "platform/rtl/utf8_detail.h"

namespace varnexa {

namespace {

char asciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char stringUtilsAsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool isTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

// Takes 64 bits so that a difference of two string lengths can be passed without narrowing it
// first.
int32_t sign(int64_t v) noexcept { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <typename Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  // utf8Next moves pos past the character it returns. A mapped letter may take a different number
  // of bytes, so the reserved size is only an estimate.
  for (std::size_t pos = 0; pos < s.size();) detail::utf8Append(out, map(detail::utf8Next(s, pos)));
  return out;
}

// Byte length of the match of pattern at s[at], letters compared without case;
// npos when there is none.
std::size_t matchIgnoringCase(std::string_view s, std::size_t at, std::string_view pattern) noexcept {
  std::size_t i = at;
  std::size_t j = 0;
  while (j < pattern.size()) {
    if (i >= s.size()) return std::string_view::npos;
    const char32_t a = detail::utf8Next(s, i);
    const char32_t b = detail::utf8Next(pattern, j);
    if (a != b && detail::upperCodePoint(a) != detail::upperCodePoint(b)) return std::string_view::npos;
  }
  // Counted in bytes of s, not of pattern: the two cases of a letter can differ in encoded length,
  // and the caller must skip what was matched.
  return i - at;
}

// Reads a quoted string at the start of src (see AnsiExtractQuotedStr);
// closed tells whether a closing quote was found.
std::string stringUtilsExtractQuoted(std::string_view& src, char quote, bool& closed) {
  closed = false;
  if (src.empty() || src.front() != quote) return {};
  std::string out;
  std::size_t i = 1;
  while (i < src.size()) {
    if (src[i] == quote) {
      if (i + 1 < src.size() && src[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      closed = true;
      // Leaves src just after the closing quote. With ' as the quote, 'it''s' x returns it's and
      // leaves a space and x.
      src.remove_prefix(i + 1);
      return out;
    }
    out += src[i++];
  }
  // Without a closing quote the whole text is used up, and closed stays false so that a caller can
  // tell.
  src.remove_prefix(src.size());
  return out;
}

}  // namespace

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isTrimmed(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && isTrimmed(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), stringUtilsAsciiLower);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return mapCodePoints(s, detail::upperCodePoint); }
std::string AnsiLowerCase(std::string_view s) { return mapCodePoints(s, detail::lowerCodePoint); }

int32_t CompareStr(std::string_view a, std::string_view b) noexcept { return sign(a.compare(b)); }

// Folds to upper case, so the underscore (95) sorts after the letters, which become 65 to 90.
int32_t CompareText(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned so that bytes above 127 sort after ASCII even where char is signed.
    const auto x = static_cast<unsigned char>(asciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(asciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // The sizes are made signed before subtracting; unsigned, 2 - 3 would wrap to a huge positive
  // number.
  return sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

bool SameText(std::string_view a, std::string_view b) noexcept {
  // The size test is a valid shortcut because ASCII folding never changes a length. AnsiSameText
  // cannot use it.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int32_t AnsiCompareText(std::string_view a, std::string_view b) noexcept {
  // Each text has its own position, since equal letters of different case may take different
  // numbers of bytes.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = detail::lowerCodePoint(detail::utf8Next(a, i));
    const char32_t y = detail::lowerCodePoint(detail::utf8Next(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool AnsiSameText(std::string_view a, std::string_view b) noexcept { return AnsiCompareText(a, b) == 0; }

int32_t Pos(std::string_view sub, std::string_view s, int32_t offset) noexcept {
  if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
  // Converts to a 0-based start and back: looking for b in abcb from offset 3 searches from index
  // 2, finds 3 and returns 4.
  const std::size_t found = s.find(sub, static_cast<std::size_t>(offset - 1));
  return found == std::string_view::npos ? 0 : static_cast<int32_t>(found + 1);
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
  if (oldPattern.empty()) return std::string(s);
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  const bool all = flags.Contains(rfReplaceAll);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  // Only s is scanned, never the output, so replacing a with aa in aba ends with aabaa. The
  // pattern is not empty, so a match always moves i forward.
  while (i < s.size()) {
    const std::size_t length = ignoreCase ? matchIgnoringCase(s, i, oldPattern)
                               : s.compare(i, oldPattern.size(), oldPattern) == 0 ? oldPattern.size()
                                                                                  : std::string_view::npos;
    if (length != std::string_view::npos) {
      out += newPattern;
      i += length;
      if (!all) break;
      continue;
    }
    // Step over a whole character so a match never starts inside one.
    const std::size_t start = i;
    detail::utf8Next(s, i);
    out.append(s.substr(start, i - start));
  }
  // Copies what follows the first match when only one is replaced. After a full scan i equals the
  // size and this adds nothing.
  out.append(s.substr(i));
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

std::string AnsiExtractQuotedStr(std::string_view& src, char quote) {
  bool closed;
  return stringUtilsExtractQuoted(src, quote, closed);
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  std::string_view rest = s;
  bool closed = false;
  std::string inner = stringUtilsExtractQuoted(rest, quote, closed);
  // Text after the closing quote also disqualifies s: with ' as the quote, 'a'b comes back
  // unchanged, while 'a''b' gives a'b.
  if (s.empty() || s.front() != quote || !closed || !rest.empty()) return std::string(s);
  return inner;
}

// A negative count gives an empty string; converted directly to size_t it would ask for an
// enormous one.
std::string StringOfChar(char c, int32_t count) { return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, c); }

}  // namespace varnexa
