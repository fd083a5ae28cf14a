#pragma once
// The languages whose words are built into the pack besides English: for
// each, the file its words are written in (vocabulary/words/<Code>.txt, UTF-8),
// the name of its loader and the word ids it translates. Every other word id
// shows its English text in that language. The code page of the built-in
// texts is the language's row of VXLanguageTable.

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/word_ids.h"

namespace varnexa {

struct WordIdRange {
  uint16_t First;
  uint16_t Last;  // included
};

struct BuiltInLanguage {
  TMsgLanguage Language;
  const char* Code;  // the words file's name without ".txt"
  const char* Name;  // in English; its loader is VXLoad<Name>Words
  std::array<WordIdRange, 2> Ranges;
  uint8_t RangeCount;

  constexpr bool Covers(int32_t Word) const noexcept {
    for (uint8_t i = 0; i < RangeCount; ++i)
      if (Word >= Ranges[i].First && Word <= Ranges[i].Last) return true;
    return false;
  }
  constexpr int32_t CoveredCount() const noexcept {
    int32_t count = 0;
    for (uint8_t i = 0; i < RangeCount; ++i) count += Ranges[i].Last - Ranges[i].First + 1;
    return count;
  }
};

inline constexpr WordIdRange kAllWordIds{0, kMsgWordCount - 1};
// The partly translated languages all give the three words 161 to 163.
inline constexpr WordIdRange kPartialTail{161, 163};

// In TMsgLanguage order, msItalian to msNorwegian.
inline constexpr std::array<BuiltInLanguage, 23> kBuiltInLanguages{{
    {msItalian, "it", "Italian", {{kAllWordIds}}, 1},
    {msGerman, "de", "German", {{kAllWordIds}}, 1},
    {msSpanish, "es", "Spanish", {{kAllWordIds}}, 1},
    {msFrench, "fr", "French", {{kAllWordIds}}, 1},
    {msPortuguese, "pt", "Portuguese", {{kAllWordIds}}, 1},
    {msGreek, "el", "Greek", {{kAllWordIds}}, 1},
    {msRussian, "ru", "Russian", {{kAllWordIds}}, 1},
    {msDutch, "nl", "Dutch", {{kAllWordIds}}, 1},
    {msSwedish, "sv", "Swedish", {{{0, 163}}}, 1},
    {msPolish, "pl", "Polish", {{{0, 141}, kPartialTail}}, 2},
    {msJapanese, "ja", "Japanese", {{kAllWordIds}}, 1},
    {msCzech, "cs", "Czech", {{{0, 135}, kPartialTail}}, 2},
    {msFinnish, "fi", "Finnish", {{{0, 148}, kPartialTail}}, 2},
    {msFarsi, "fa", "Farsi", {{{0, 141}, kPartialTail}}, 2},
    {msChinese, "zh-Hans", "Chinese", {{kAllWordIds}}, 1},
    {msChineseTraditionalBig5, "zh-Hant", "ChineseTraditionalBig5", {{kAllWordIds}}, 1},
    {msDanish, "da", "Danish", {{{0, 141}, kPartialTail}}, 2},
    {msTurkish, "tr", "Turkish", {{kAllWordIds}}, 1},
    {msKorean, "ko", "Korean", {{kAllWordIds}}, 1},
    {msHungarian, "hu", "Hungarian", {{{0, 143}, kPartialTail}}, 2},
    {msArabic, "ar", "Arabic", {{kAllWordIds}}, 1},
    {msSerbian, "sr", "Serbian", {{{0, 159}, kPartialTail}}, 2},
    {msNorwegian, "nb", "Norwegian", {{{0, 163}}}, 1},
}};

static_assert([] {
  for (std::size_t i = 0; i < kBuiltInLanguages.size(); ++i)
    if (kBuiltInLanguages[i].Language != static_cast<TMsgLanguage>(msItalian + i)) return false;
  return true;
}());

// The row of a translated language; nullptr for msSystem, msEnglish and
// values outside the enumeration.
constexpr const BuiltInLanguage* VXBuiltInLanguage(TMsgLanguage Language) noexcept {
  if (Language < msItalian || Language > msNorwegian) return nullptr;
  return &kBuiltInLanguages[Language - msItalian];
}

}  // namespace varnexa
