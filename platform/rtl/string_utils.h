#pragma once
// String routines of the run-time library over UTF-8 text. Positions are
// 1-based byte positions, 0 meaning "not found", as in the original library.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

enum TReplaceFlag : uint8_t { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;

// Trimming removes spaces and control characters (codes 0..32).
VARNEXA_API std::string Trim(std::string_view s);
VARNEXA_API std::string TrimLeft(std::string_view s);
VARNEXA_API std::string TrimRight(std::string_view s);

// ASCII letters only; other bytes are copied.
VARNEXA_API std::string UpperCase(std::string_view s);
VARNEXA_API std::string LowerCase(std::string_view s);
// Every letter of the UTF-8 text, independent of the process locale;
// ill-formed sequences become U+FFFD.
VARNEXA_API std::string AnsiUpperCase(std::string_view s);
VARNEXA_API std::string AnsiLowerCase(std::string_view s);

// Ordinal comparisons: negative, zero or positive. CompareText and SameText
// ignore the case of ASCII letters, AnsiCompareText and AnsiSameText that of
// every letter.
VARNEXA_API int32_t CompareStr(std::string_view a, std::string_view b) noexcept;
VARNEXA_API int32_t CompareText(std::string_view a, std::string_view b) noexcept;
VARNEXA_API bool SameText(std::string_view a, std::string_view b) noexcept;
VARNEXA_API int32_t AnsiCompareText(std::string_view a, std::string_view b) noexcept;
VARNEXA_API bool AnsiSameText(std::string_view a, std::string_view b) noexcept;

// Position of the first sub in s at or after offset (1-based); 0 when absent,
// when sub is empty or when offset lies outside s.
VARNEXA_API int32_t Pos(std::string_view sub, std::string_view s, int32_t offset = 1) noexcept;

// rfIgnoreCase compares letters as AnsiSameText does. An empty oldPattern
// leaves s unchanged.
VARNEXA_API std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags);

// 'text' with each ' doubled.
VARNEXA_API std::string QuotedStr(std::string_view s);
VARNEXA_API std::string AnsiQuotedStr(std::string_view s, char quote);
// When src starts with quote: the text up to the closing quote, doubled quotes
// made single, and src advanced past the closing quote (or to its end when
// there is none). Otherwise an empty result and src unchanged.
VARNEXA_API std::string AnsiExtractQuotedStr(std::string_view& src, char quote);
// s without its quotes if it is wholly one quoted string, else s itself.
VARNEXA_API std::string AnsiDequotedStr(std::string_view s, char quote);

VARNEXA_API std::string StringOfChar(char c, int32_t count);

}  // namespace varnexa
