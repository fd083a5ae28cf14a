#pragma once
// The language table: for each user-interface language, the font character
// set and face that show its words and the code page of its built-in 8-bit
// texts. The word switch reads the code page of the loaded language, the
// settings that of a custom word's language, the dialogs the font fields.

#include <array>
#include <cstdint>

#include "foundation/enumerations.h"

namespace varnexa {

// One row of VXLanguageTable.
struct MsgLanguageRow {
  uint8_t Charset;       // font character set
  const char* FontName;  // font face; "" keeps the font's face
  uint16_t CodePage;     // code page of the built-in texts; 0: the system's ANSI code page
};

inline constexpr int32_t kMsgLanguageCount = 25;

// Font character sets of the rows (the values fonts carry).
inline constexpr uint8_t kDefaultCharset = 1;
inline constexpr uint8_t kGreekCharset = 161;
inline constexpr uint8_t kArabicCharset = 178;
inline constexpr uint8_t kRussianCharset = 204;

// Indexed by TMsgLanguage.
inline constexpr std::array<MsgLanguageRow, kMsgLanguageCount> VXLanguageTable{{
    {kDefaultCharset, "", 0},         // msSystem
    {kDefaultCharset, "", 1252},      // msEnglish
    {kDefaultCharset, "", 1252},      // msItalian
    {kDefaultCharset, "", 1252},      // msGerman
    {kDefaultCharset, "", 1252},      // msSpanish
    {kDefaultCharset, "", 1252},      // msFrench
    {kDefaultCharset, "", 1252},      // msPortuguese
    {kGreekCharset, "", 1253},        // msGreek
    {kRussianCharset, "", 1251},      // msRussian
    {kDefaultCharset, "", 1252},      // msDutch
    {kDefaultCharset, "", 1252},      // msSwedish
    {kDefaultCharset, "", 1250},      // msPolish
    {kDefaultCharset, "", 932},       // msJapanese
    {kDefaultCharset, "", 1250},      // msCzech
    {kDefaultCharset, "", 1252},      // msFinnish
    {kArabicCharset, "Tahoma", 1256},  // msFarsi
    {kDefaultCharset, "", 936},       // msChinese
    {kDefaultCharset, "", 950},       // msChineseTraditionalBig5
    {kDefaultCharset, "", 1252},      // msDanish
    {kDefaultCharset, "", 1254},      // msTurkish
    {kDefaultCharset, "", 949},       // msKorean
    {kDefaultCharset, "", 1250},      // msHungarian
    {kDefaultCharset, "Tahoma", 1256},  // msArabic
    {kDefaultCharset, "", 1250},      // msSerbian
    {kDefaultCharset, "", 1252},      // msNorwegian
}};

// The code page of Language's 8-bit texts; 0 (the system's ANSI code page)
// for a value outside the table, such as the "nothing loaded" marker.
constexpr uint16_t VXLanguageCodePage(uint8_t Language) noexcept {
  return Language < kMsgLanguageCount ? VXLanguageTable[Language].CodePage : 0;
}

// Whether Language is written right to left: the pack's dialogs are laid out
// mirrored while it is the current language.
constexpr bool VXLanguageIsRightToLeft(TMsgLanguage Language) noexcept {
  return Language == msArabic || Language == msFarsi;
}

}  // namespace varnexa
