#pragma once
// Small text routines shared by the writers, codecs and dialogs.
//
// Text is UTF-8 throughout. The "Ansi" forms exist because writers of 8-bit
// formats (PDF, PNG, TIFF) call them by that name; they take and give the
// same UTF-8 text as the unsuffixed forms, which for characters of code page
// 1252 is the same text the 8-bit form would carry. Positions and counts of
// the std::string forms are in bytes, those of the std::u16string forms in
// UTF-16 code units, both 1-based as in the run-time library.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/string_format.h"

namespace varnexa {

// Without leading and trailing spaces and control characters.
VARNEXA_API std::string VXTrimAnsi(std::string_view S);
// Every letter, not only ASCII ones.
VARNEXA_API std::string VXLowerCaseAnsi(std::string_view S);
VARNEXA_API std::string VXUpperCaseAnsi(std::string_view S);
VARNEXA_API std::string VXIntToStrAnsi(int64_t Value);
// Upper-case hexadecimal with at least Digits digits; negative values show
// their 32-bit two's complement.
VARNEXA_API std::string VXIntToHexAnsi(int32_t Value, int32_t Digits);
// Decimal, or hexadecimal after "$" or "0x"; Default when S is no number.
VARNEXA_API int32_t VXStrToIntDefAnsi(std::string_view S, int32_t Default);
// Count bytes from the 1-based Index on, clipped to S: an Index below 1
// counts from 1, a Count below 1 or an Index past the end gives "".
VARNEXA_API std::string VXCopyAnsi(std::string_view S, int32_t Index, int32_t Count);

// 1-based position of the first SubStr in S, 0 when absent or empty.
VARNEXA_API int32_t VXPosAnsi(std::string_view SubStr, std::string_view S);
VARNEXA_API int32_t VXPos(std::string_view SubStr, std::string_view S);
VARNEXA_API int32_t VXPos(std::u16string_view SubStr, std::u16string_view S);

// A + Separator + B when both are non-empty, else A + B.
VARNEXA_API std::string VXJoinWithSeparator(std::string_view A, std::string_view B, std::string_view Separator);

// "r, g, b" in decimal, red first.
VARNEXA_API std::string VXIntsToListText(const TRGB& Color);

// Format with "." as decimal and "," as thousands separator whatever the
// process-wide settings hold: the text of numbers written for machines.
VARNEXA_API std::string VXFormatInvariant(std::string_view Fmt, std::initializer_list<TVarRec> Args);
VARNEXA_API std::string VXFormatInvariantAnsi(std::string_view Fmt, std::initializer_list<TVarRec> Args);

// FloatToStrF with the process-wide settings.
VARNEXA_API std::string VXFloatToStrF(long double Value, TFloatFormat Format, int32_t Precision, int32_t Digits);

// A zero-terminated copy, terminator included; empty for a null source.
VARNEXA_API std::unique_ptr<char[]> VXStrNewA(const char* S);
VARNEXA_API std::unique_ptr<char16_t[]> VXStrNewW(const char16_t* S);

// The scheme of Text, ignoring case: 1 "http://", 2 "https://", 3 "ftp://",
// 0 for anything else (also a bare "http" without "://").
VARNEXA_API int32_t VXIsURL(std::string_view Text);
VARNEXA_API int32_t VXIsURLAnsi(std::string_view Text);

}  // namespace varnexa
