#include "platform/gui/colors.h"

#include <array>
#include <string_view>

#include "platform/rtl/number_text.h"
#include "platform/rtl/string_utils.h"

namespace varnexa {

namespace {

constexpr TColor rgb(uint32_t r, uint32_t g, uint32_t b) noexcept {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// The system palette: a light desktop theme chosen once for this pack (grey
// faces, white windows, blue selection). It is fixed on purpose: colours that
// end up in saved images and documents must not depend on the machine's theme.
constexpr std::array<TColor, 31> systemPalette = {
    rgb(206, 206, 206),  //  0 scroll bar
    rgb(46, 94, 140),    //  1 desktop background
    rgb(150, 182, 214),  //  2 active caption
    rgb(196, 208, 222),  //  3 inactive caption
    rgb(242, 242, 242),  //  4 menu
    rgb(255, 255, 255),  //  5 window
    rgb(96, 96, 96),     //  6 window frame
    rgb(0, 0, 0),        //  7 menu text
    rgb(0, 0, 0),        //  8 window text
    rgb(0, 0, 0),        //  9 caption text
    rgb(182, 182, 182),  // 10 active border
    rgb(242, 245, 250),  // 11 inactive border
    rgb(168, 168, 168),  // 12 application workspace
    rgb(0, 116, 208),    // 13 highlight
    rgb(255, 255, 255),  // 14 highlight text
    rgb(238, 238, 238),  // 15 button face
    rgb(158, 158, 158),  // 16 button shadow
    rgb(112, 112, 112),  // 17 grey text
    rgb(0, 0, 0),        // 18 button text
    rgb(32, 32, 32),     // 19 inactive caption text
    rgb(255, 255, 255),  // 20 button highlight
    rgb(104, 104, 104),  // 21 3D dark shadow
    rgb(226, 226, 226),  // 22 3D light
    rgb(0, 0, 0),        // 23 tooltip text
    rgb(255, 255, 228),  // 24 tooltip background
    rgb(0, 0, 0),        // 25 unassigned
    rgb(0, 100, 200),    // 26 hot-tracked item
    rgb(186, 210, 234),  // 27 active caption gradient end
    rgb(216, 228, 242),  // 28 inactive caption gradient end
    rgb(52, 150, 250),   // 29 flat menu highlight
    rgb(242, 242, 242),  // 30 menu bar
};

struct NamedColor {
  TColor value;
  std::string_view name;
};

// Searched in order: for a value with two names the first one is reported.
constexpr NamedColor namedColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

}  // namespace

TColor ColorToRGB(TColor Color) noexcept {
  if (Color >= 0) return Color;
  const uint32_t index = static_cast<uint32_t>(Color) & 0xFFu;
  return index < systemPalette.size() ? systemPalette[index] : clBlack;
}

bool ColorToIdent(TColor Color, std::string& Ident) {
  for (const NamedColor& c : namedColors) {
    if (c.value == Color) {
      Ident.assign(c.name);
      return true;
    }
  }
  return false;
}

bool IdentToColor(const std::string& Ident, TColor& Color) {
  for (const NamedColor& c : namedColors) {
    if (SameText(Ident, c.name)) {
      Color = c.value;
      return true;
    }
  }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string ident;
  if (ColorToIdent(Color, ident)) return ident;
  return "$" + IntToHex(Color, 8);
}

TColor StringToColor(const std::string& S) {
  TColor color = clBlack;
  if (IdentToColor(S, color)) return color;
  return StrToInt(S);
}

}  // namespace varnexa
