#pragma once
// UTF-8 decoding and encoding steps shared by the text routines of the
// run-time layer.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnexa::detail {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at pos and advances pos past it. An ill-formed
// sequence yields U+FFFD and advances over its maximal valid prefix (at least
// one byte), so every decoding error costs exactly one replacement character
// and pos never passes text.size().
char32_t utf8Next(std::string_view text, std::size_t& pos) noexcept;

// Appends the UTF-8 form of cp; surrogates and values above U+10FFFF become
// U+FFFD.
void utf8Append(std::string& out, char32_t cp);

// Number of code points (ill-formed sequences counting one each).
std::size_t utf8Length(std::string_view text) noexcept;

// Upper or lower case of one code point, independent of the process locale.
char32_t upperCodePoint(char32_t cp) noexcept;
char32_t lowerCodePoint(char32_t cp) noexcept;

}  // namespace varnexa::detail
