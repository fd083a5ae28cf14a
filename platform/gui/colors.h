#pragma once
// Platform colour values. A TColor holds red in the low byte, then green, then
// blue (0x00BBGGRR). A negative value names a system colour: its low byte is the
// index into the system palette, resolved by ColorToRGB.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

using TColor = int32_t;

namespace detail {
inline constexpr TColor systemColor(uint32_t index) noexcept {
  return static_cast<TColor>(0xFF000000u | index);
}
}  // namespace detail

inline constexpr TColor clSystemColor = detail::systemColor(0);

// Standard colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;

// No colour at all, and "whatever the control would use by default". Both are
// positive, so ColorToRGB passes them through unchanged.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// System colours; the low byte is the palette index.
inline constexpr TColor clScrollBar = detail::systemColor(0);
inline constexpr TColor clBackground = detail::systemColor(1);
inline constexpr TColor clActiveCaption = detail::systemColor(2);
inline constexpr TColor clInactiveCaption = detail::systemColor(3);
inline constexpr TColor clMenu = detail::systemColor(4);
inline constexpr TColor clWindow = detail::systemColor(5);
inline constexpr TColor clWindowFrame = detail::systemColor(6);
inline constexpr TColor clMenuText = detail::systemColor(7);
inline constexpr TColor clWindowText = detail::systemColor(8);
inline constexpr TColor clCaptionText = detail::systemColor(9);
inline constexpr TColor clActiveBorder = detail::systemColor(10);
inline constexpr TColor clInactiveBorder = detail::systemColor(11);
inline constexpr TColor clAppWorkSpace = detail::systemColor(12);
inline constexpr TColor clHighlight = detail::systemColor(13);
inline constexpr TColor clHighlightText = detail::systemColor(14);
inline constexpr TColor clBtnFace = detail::systemColor(15);
inline constexpr TColor clBtnShadow = detail::systemColor(16);
inline constexpr TColor clGrayText = detail::systemColor(17);
inline constexpr TColor clBtnText = detail::systemColor(18);
inline constexpr TColor clInactiveCaptionText = detail::systemColor(19);
inline constexpr TColor clBtnHighlight = detail::systemColor(20);
inline constexpr TColor cl3DDkShadow = detail::systemColor(21);
inline constexpr TColor cl3DLight = detail::systemColor(22);
inline constexpr TColor clInfoText = detail::systemColor(23);
inline constexpr TColor clInfoBk = detail::systemColor(24);
inline constexpr TColor clHotLight = detail::systemColor(26);
inline constexpr TColor clGradientActiveCaption = detail::systemColor(27);
inline constexpr TColor clGradientInactiveCaption = detail::systemColor(28);
inline constexpr TColor clMenuHighlight = detail::systemColor(29);
inline constexpr TColor clMenuBar = detail::systemColor(30);

// Resolves a system colour through the fixed light palette described in
// colors.cpp; the palette does not follow the desktop theme, so rendered
// results are the same on every machine. Indices the palette does not name
// (25 and 31..255) give black. Any value that is not negative is returned as is.
VARNEXA_API TColor ColorToRGB(TColor Color) noexcept;

// The name of a colour that has one ("clRed", "clBtnFace", "clNone"), else
// "$" and eight upper-case hexadecimal digits of the 32-bit value.
VARNEXA_API std::string ColorToString(TColor Color);
// A colour name (case is ignored) or an integer as StrToInt reads it: decimal,
// or hexadecimal after "$" or "0x" ("$FF00000F" is a system colour). Raises
// EConvertError on any other text.
VARNEXA_API TColor StringToColor(const std::string& S);

// The name of Color into Ident; false (Ident untouched) when it has none. Where
// two names share a value (clGray and clDkGray), the first listed above wins.
[[nodiscard]] VARNEXA_API bool ColorToIdent(TColor Color, std::string& Ident);
// The colour named by Ident (case is ignored); false (Color untouched) when
// Ident is not a colour name.
[[nodiscard]] VARNEXA_API bool IdentToColor(const std::string& Ident, TColor& Color);

}  // namespace varnexa
