#pragma once
// The conversions every copy of imaging marks to and from a viewer shares
// (the view's layers and the vector viewer's objects): colours, fonts and
// texts as a mark stores them.

#include <cstdint>
#include <memory>
#include <string>

#include "io/annotations.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"

namespace varnexa {

// What marks made from layers or vector objects carry in dwReserved4.
inline constexpr uint32_t kImagingMarkFromViewer = 0xFF83F;
// Highlighted lines become lines of this transparency; a line below the
// threshold becomes a highlighted mark.
inline constexpr int32_t kImagingHighlightedLine = 127;
inline constexpr int32_t kImagingHighlightBelow = 200;
// Marks come from files: a damaged one may place itself at the ends of the
// number range or ask for absurd line widths and font heights, which its
// layer or object could not afford to draw. Coordinates beyond this make no
// layer or object; widths and heights beyond any page are held here.
inline constexpr int64_t kImagingMaxCoordinate = int64_t{1} << 30;
inline constexpr uint32_t kImagingMaxLineWidth = 1000;
inline constexpr int32_t kImagingMaxFontHeight = 4096;

// A mark colour (blue, green, red) as a colour value, and a colour (system
// colours resolved) as a mark colour.
VARNEXA_INTERNAL_API TColor VXImagingMarkToColour(const TRGBQuad& Colour) noexcept;
VARNEXA_INTERNAL_API TRGBQuad VXImagingColourToMark(TColor Colour) noexcept;

// A mark's font height as the viewer's: -(lfHeight x 1000 / 7500),
// truncated; and back: -(Height x 7.5), truncated. Held within 32 bits.
VARNEXA_INTERNAL_API int32_t VXImagingMarkFontHeight(int32_t lfHeight) noexcept;
VARNEXA_INTERNAL_API int32_t VXImagingFontHeightToMark(int32_t Height) noexcept;

// The mark's face name as UTF-8 (from the system code page), cut at a
// character boundary to at most MaxBytes bytes.
VARNEXA_INTERNAL_API std::string VXImagingMarkFaceName(const TLogFontA& Font, size_t MaxBytes);
// The mark font from a viewer font: face (system code page, at most 31
// bytes), height, weight 700 for bold and 400 otherwise, italic, underline
// and strike-out.
VARNEXA_INTERNAL_API void VXImagingSetMarkFont(TLogFontA& Font, const std::string& FaceName, int32_t Height,
                                               TFontStyles Styles);

// The mark's text as UTF-8 (stored as UTF-8 or in the system code page, as
// the settings' UTF8EncodeImagingAnnot says); empty without text.
VARNEXA_INTERNAL_API std::string VXImagingMarkText(const TVXImagingObject& Mark);
// A text as a mark stores it: encoded as the settings say, every line feed
// preceded by a carriage return (one it has already is kept, so texts that
// travel back and forth do not grow), zero-terminated.
VARNEXA_INTERNAL_API std::unique_ptr<char[]> VXImagingTextToMark(const std::string& Utf8);

}  // namespace varnexa
