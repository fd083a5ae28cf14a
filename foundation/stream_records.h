#pragma once
// Strings, string lists and fonts in the pack's binary streams, the platform
// font records, and small stream services for the file writers.
//
// Record layouts (little-endian, lengths and counts signed 32-bit):
//   8-bit string    n, then n bytes
//   UTF-16 string   n, then n code units (2n bytes)
//   string list     c, then c 8-bit string records (text in code page 1252)
//   font            name as UTF-16 string, charset (1 byte), colour (4),
//                   height (4, signed), style (1: bold, italic, underline,
//                   strike-out from bit 0)
//
// Readers trust nothing they read. A negative length or count, one larger
// than the bytes left in the stream, or a stream that ends early raises
// EReadError, and the string, list or font given to the reader is then left
// as it was. Where the stream cannot tell its size, text is read in bounded
// pieces, so a damaged length never sizes an allocation by itself.
// Writers raise EWriteError when the stream takes fewer bytes than given, and
// when a text is too long for a 32-bit length.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/byte_encoders.h"
#include "foundation/definitions.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// The platform's logical-font records in their 8-bit (face name in code page
// 1252) and wide (UTF-16) forms.
struct VARNEXA_API TLogFontA {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};

struct VARNEXA_API TLogFontW {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};

// 8-bit text, stored as its bytes (in code page 1252 where the text is ANSI).
VARNEXA_API void VXWriteAnsiStringToStream(TStream* Stream, const std::string& S);
VARNEXA_API void VXReadAnsiStringFromStream(TStream* Stream, std::string& S);

// The UTF-16 string record; the string kind and the wide string kind share it.
// Text is UTF-8 in memory and UTF-16 code units in the stream; unpaired
// surrogates read from a stream become U+FFFD.
VARNEXA_API void VXWriteStringToStream(TStream* Stream, const std::string& S);
VARNEXA_API void VXReadStringFromStream(TStream* Stream, std::string& S);
VARNEXA_API void VXWriteWideStringToStream(TStream* Stream, const std::string& S);
VARNEXA_API void VXReadWideStringFromStream(TStream* Stream, std::string& S);
VARNEXA_API std::string VXReadWideStringAsString(TStream* Stream);

// Items are stored in code page 1252: characters it lacks become "?". The
// reader replaces the list's content with the items read.
VARNEXA_API void VXWriteStringsToStream(TStream* Stream, TStrings* Strings);
VARNEXA_API void VXReadStringsFromStream(TStream* Stream, TStrings* Strings);

// The reader sets name, character set, colour, height and style, in that
// order; style bits above bit 3 are ignored.
VARNEXA_API void VXSaveFontToStream(TStream* Stream, TFont* Font);
VARNEXA_API void VXLoadFontFromStream(TStream* Stream, TFont* Font);

// Bold for a weight of 700 or more; italic, underline and strike-out for a
// non-zero byte; the empty set for nullptr.
VARNEXA_API TFontStyles VXLogFontAToStyles(const TLogFontA* LogFont);
VARNEXA_API TFontStyles VXLogFontWToStyles(const TLogFontW* LogFont);
// Copies every field before the face name and converts the face name (up to
// its terminator, or all 32 bytes without one) from code page 1252 to UTF-16.
// The result is always terminated, so at most 31 characters are kept.
VARNEXA_API void VXLogFontAToW(const TLogFontA& LogFontA, TLogFontW& LogFontW);

// Writes Count bytes and sets Failed when fewer were taken. Failed is never
// cleared here, so a caller can write many pieces and test once.
VARNEXA_API void VXStreamWriteChecked(TStream* Stream, bool& Failed, const void* Buffer, int64_t Count);

namespace detail {

// VXStreamWriteChecked on the pack's failure path: when the stream takes
// fewer bytes, abortWith(Progress, Reason) (foundation/failure.h). True when
// every byte went.
bool writeOrAbort(TStream* Stream, TProgressRec& Progress, const void* Buffer, int64_t Count,
                  std::string_view Reason);

}  // namespace detail

// Searches from the current position while it is below Limit. An attempt
// reads the pattern's length of bytes; after a mismatch the next attempt
// starts just after the mismatching byte (not one after the attempt's start),
// so "AAB" is not found in "AAAB". Returns the position of the match, or -1
// when Limit or the end of the stream is reached first, or for an empty
// pattern. The stream is left after the last byte compared. On a stream that
// cannot tell its position, positions count from where the search started.
VARNEXA_API int64_t VXStreamFind(TStream* Stream, const std::string& Pattern, int64_t Limit);

// Text followed by CR LF.
VARNEXA_API void VXStreamWriteLn(TStream* Stream, const std::string& Text);

}  // namespace varnexa
