#pragma once
// Text forms of numbers, booleans, colours, GPS coordinates and GUIDs that
// read back the same on every machine, control-character stripping, and the
// zero-terminated string routines. Text is UTF-8 in memory; the twins kept
// for the other string kinds (the "Wide" and "Other" names) behave exactly
// like their plain form.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Floats: the general form of up to 15 significant digits, always with "."
// as decimal separator whatever the process-wide settings say.
VARNEXA_API std::string VXFloatToStrInvariant(long double Value);
VARNEXA_API std::string VXFloatToWideStrInvariant(long double Value);
VARNEXA_API std::string VXFloatToAnsiStrInvariant(long double Value);

// The process-wide decimal separator.
VARNEXA_API char VXGetDecimalSeparator();
VARNEXA_API void VXSetDecimalSeparator(char Separator);

// Reads "1.5" and "1,5" alike whatever the settings' separator; the default
// when the text is no number. Thousand separators are not accepted.
VARNEXA_API long double VXStrToFloatDef(const std::string& Text, long double Default);
VARNEXA_API long double VXAnsiStrToFloatDef(const std::string& Text, long double Default);
VARNEXA_API long double VXOtherStrToFloatDef(const std::string& Text, long double Default);
// The strict reading with the process-wide settings; false for a null Text.
[[nodiscard]] VARNEXA_API bool VXTryTextToFloat(const char* Text, long double& Value);

// "1" and "0"; read back as true for "1", "TRUE" or "T" in any case, with no
// trimming, and false for anything else.
VARNEXA_API std::string VXBoolToStr(bool Value);
VARNEXA_API std::string VXBoolToWideStr(bool Value);
VARNEXA_API bool VXStrToBool(const std::string& Text);
VARNEXA_API bool VXWideStrToBool(const std::string& Text);
// "true" or "false".
VARNEXA_API std::string VXBoolToAnsiText(bool Value);

// "r, g, b" in decimal, red first.
VARNEXA_API std::string VXRGBToStr(const TRGB& Color);
VARNEXA_API std::string VXRGBToWideStr(const TRGB& Color);
// Comma-separated parts set red, green and blue in that order to the low
// 8 bits of their integer value (0 when a part is no number); channels without
// a part keep their value.
VARNEXA_API void VXStrToRGB(const std::string& Text, TRGB& Color);
VARNEXA_API void VXWideStrToRGB(const std::string& Text, TRGB& Color);
// A colour name or number as StringToColor reads it; Default when it reads none.
VARNEXA_API TColor VXStringToColorDef(const std::string& Text, TColor Default);
// True when red, green and blue (the three low bytes) each differ by at most
// Tolerance.
VARNEXA_API bool VXIsColorWithinTolerance(int32_t Tolerance, uint32_t Color1, uint32_t Color2);
// Index of the palette entry nearest to Color in RGB distance, the first of
// equally near ones; 0 for an empty palette. Count is bounded by the palette.
VARNEXA_API int32_t VXNearestPaletteColor(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color);

// Degrees from EXIF degrees, minutes and seconds, negative for the reference
// "W" or "S" (exactly those, upper case).
VARNEXA_API double VXGPSToDegrees(const std::string& Ref, double Degrees, double Minutes, double Seconds);
// Splits Value into whole degrees, whole minutes and (unrounded) seconds; Ref
// becomes RefPair[0] for a negative value, else RefPair[1] ("SN", "WE").
VARNEXA_API void VXDegreesToGPS(std::string_view RefPair, double Value, double& Degrees, double& Minutes, double& Seconds,
                    std::string& Ref);

VARNEXA_API bool VXIsSameGUID(const TGUID& G1, const TGUID& G2);
// Lower-case hexadecimal fields with Separator between them, wrapped in
// Opening and Closing (a 0 character is left out): ('{', "-", '}') gives the
// registry form, ('<', "", '>') a 32-digit PDF identifier.
VARNEXA_API std::string VXGUIDToStr(const TGUID& GUID, char Opening, std::string_view Separator, char Closing);
// Reads the 38-character registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// (digits in either case). Any other text leaves GUID untouched and gives false.
[[nodiscard]] VARNEXA_API bool VXStrToGUID(const std::string& Text, TGUID& GUID);

// Text without the characters 0..31 and 127.
VARNEXA_API std::string VXRemoveControlChars(const std::string& Text);
VARNEXA_API std::string VXRemoveControlCharsW(const std::string& Text);
// Space, backspace, carriage return and line feed (not tab).
VARNEXA_API bool VXIsSpaceChar(char C);

// Zero-terminated strings. Null sources count as empty; the destination must
// have room for what is copied and the terminator.
VARNEXA_API std::size_t VXStrLenA(const char* S);
VARNEXA_API std::size_t VXStrLenW(const char16_t* S);
VARNEXA_API char* VXStrCopyA(char* Dest, const char* Source);
VARNEXA_API char16_t* VXStrCopyW(char16_t* Dest, const char16_t* Source);
VARNEXA_API char* VXStrPCopyA(char* Dest, std::string_view Source);
VARNEXA_API char16_t* VXStrPCopyW(char16_t* Dest, std::u16string_view Source);
// Each byte widened to one code unit, no code-page conversion.
VARNEXA_API char16_t* VXAnsiToWideBuf(char16_t* Dest, std::string_view Source);
// Count bytes; the ranges may overlap.
VARNEXA_API char* VXStrMove(char* Dest, const char* Source, std::size_t Count);
// First or last C in S (C = 0 finds the terminator); null when absent.
VARNEXA_API const char* VXStrScan(const char* S, char C);
VARNEXA_API const char* VXStrRScan(const char* S, char C);
// As VXStrScan, skipping the trail bytes of double-byte characters of CodePage.
VARNEXA_API const char* VXAnsiStrScan(const char* S, char C, uint32_t CodePage = CP_ACP);
VARNEXA_API std::vector<uint8_t> VXStrToBytes(const std::string& S);

}  // namespace varnexa
