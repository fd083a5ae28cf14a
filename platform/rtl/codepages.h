#pragma once
// Code-page texts, UTF-8 and UTF-16. Conversions never fail on content:
// bytes a code page does not define become U+FFFD, characters it cannot show
// become "?", and ill-formed UTF-8 or UTF-16 becomes U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr uint32_t CP_ACP = 0;      // "ANSI": code page 1252
inline constexpr uint32_t CP_OEMCP = 1;    // code page 437
inline constexpr uint32_t CP_UTF8 = 65001;

// Code pages known here: 437, 850, 852, 866, 874, 932, 936, 949, 950,
// 1250..1258, 20127 (ASCII), 28591..28605 (ISO 8859), 65001, with CP_ACP and
// CP_OEMCP. The conversions raise EEncodingError for any other code page.
VARNEXA_API bool IsCodePageSupported(uint32_t codePage) noexcept;

// In code page 1252 the five bytes it leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for U+0081 etc., so every byte string survives a round trip.
VARNEXA_API std::string AnsiToUtf8(std::string_view bytes, uint32_t codePage = CP_ACP);
VARNEXA_API std::string Utf8ToAnsi(std::string_view text, uint32_t codePage = CP_ACP);
VARNEXA_API std::u16string AnsiToUtf16(std::string_view bytes, uint32_t codePage = CP_ACP);
VARNEXA_API std::string Utf16ToAnsi(std::u16string_view text, uint32_t codePage = CP_ACP);

// True for the first byte of a two-byte character of code page 932, 936, 949
// or 950.
VARNEXA_API bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) noexcept;

VARNEXA_API std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
VARNEXA_API std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 code units stored little-endian, as stored formats keep them; an odd
// trailing byte is ignored.
VARNEXA_API std::u16string Utf16FromLEBytes(std::string_view bytes);
VARNEXA_API std::string Utf16ToLEBytes(std::u16string_view text);

}  // namespace varnexa
