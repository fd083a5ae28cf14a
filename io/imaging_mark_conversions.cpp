/*
 * Converts single values between the form a mark stores and the form a viewer uses: colours, font
 * heights, face names, whole font records and texts. The functions keep no state and mostly come
 * in opposite pairs; the font record gets its height from the height conversion here. Texts follow
 * UTF8EncodeImagingAnnot, which is looked up on every call, so it must have the same value when a
 * mark is written and when it is read back.
 */
#include "io/imaging_mark_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "foundation/vxsettings.h"
#include "platform/gui/colors.h"
#include "platform/rtl/codepages.h"

namespace varnexa {

namespace {

// Mark font heights are 7.5 times the viewer's (thousandths: 7500).
constexpr int64_t kMarkFontScale = 7500;

int32_t markClampToInt(int64_t Value) noexcept {
  return static_cast<int32_t>(
      std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string markCutUtf8(std::string Text, size_t Limit) {
  if (Text.size() <= Limit) return Text;
  // Text[n] is the first byte to be dropped. While it is a continuation byte the cut would split a
  // character, so it moves back: "abc" plus a two-byte character with Limit 4 is cut to 3 bytes.
  size_t n = Limit;
  while (n > 0 && (static_cast<uint8_t>(Text[n]) & 0xC0) == 0x80) --n;
  Text.resize(n);
  return Text;
}

}  // namespace

TColor VXImagingMarkToColour(const TRGBQuad& Colour) noexcept {
  return static_cast<TColor>(uint32_t{Colour.rgbRed} | (uint32_t{Colour.rgbGreen} << 8) |
                             (uint32_t{Colour.rgbBlue} << 16));
}

TRGBQuad VXImagingColourToMark(TColor Colour) noexcept {
  // System colours must be resolved first, as the shifts below expect red in the low byte and blue
  // in the third.
  const auto rgb = static_cast<uint32_t>(ColorToRGB(Colour));
  return TRGBQuad{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 0};
}

int32_t VXImagingMarkFontHeight(int32_t lfHeight) noexcept {
  // The sign flips and small heights vanish: -90 becomes 12, while -7 becomes 0.
  return markClampToInt(-(int64_t{lfHeight} * 1000 / kMarkFontScale));
}

int32_t VXImagingFontHeightToMark(int32_t Height) noexcept {
  // Truncation makes the round trip lossy: 9 gives -67, which reads back as 8.
  return markClampToInt(-static_cast<int64_t>(std::trunc(static_cast<double>(Height) * kMarkFontScale / 1000)));
}

std::string VXImagingMarkFaceName(const TLogFontA& Font, size_t MaxBytes) {
  // A name that fills the whole array has no terminating zero, hence the bounded length.
  const std::string_view face(Font.lfFaceName, strnlen(Font.lfFaceName, sizeof Font.lfFaceName));
  return markCutUtf8(AnsiToUtf8(face, CP_ACP), MaxBytes);
}

void VXImagingSetMarkFont(TLogFontA& Font, const std::string& FaceName, int32_t Height, TFontStyles Styles) {
  Font.lfHeight = VXImagingFontHeightToMark(Height);
  const std::string face = Utf8ToAnsi(FaceName, CP_ACP);
  std::memset(Font.lfFaceName, 0, sizeof Font.lfFaceName);
  // One byte less than the array is copied, so the last zero from the memset stays as terminator.
  std::memcpy(Font.lfFaceName, face.data(), std::min(face.size(), sizeof Font.lfFaceName - 1));
  Font.lfWeight = Styles.Contains(fsBold) ? 700 : 400;
  Font.lfItalic = Styles.Contains(fsItalic) ? 1 : 0;
  Font.lfUnderline = Styles.Contains(fsUnderline) ? 1 : 0;
  Font.lfStrikeOut = Styles.Contains(fsStrikeOut) ? 1 : 0;
}

std::string VXImagingMarkText(const TVXImagingObject& Mark) {
  if (Mark.text == nullptr) return std::string();
  const std::string_view bytes(Mark.text.get());
  return AnsiToUtf8(bytes, VXGetGlobalSettings()->UTF8EncodeImagingAnnot ? CP_UTF8 : CP_ACP);
}

std::unique_ptr<char[]> VXImagingTextToMark(const std::string& Utf8) {
  const std::string bytes = VXGetGlobalSettings()->UTF8EncodeImagingAnnot ? Utf8 : Utf8ToAnsi(Utf8, CP_ACP);
  std::string stored;
  stored.reserve(bytes.size() + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The test looks at the source bytes, so "a\nb" gains a carriage return and "a\r\nb" passes
    // unchanged.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) stored += '\r';
    stored += bytes[i];
  }
  auto text = std::make_unique<char[]>(stored.size() + 1);
  std::memcpy(text.get(), stored.data(), stored.size());
  text[stored.size()] = 0;
  return text;
}

}  // namespace varnexa
