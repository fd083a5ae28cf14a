/*
 * Picks the loader for a language's built-in words and offers that choice to the word lookup as
 * one hook, so the translations are reached by language value.
 */
#include "vocabulary/vocabulary_module.h"

#include "foundation/word_lookup.h"
#include "vocabulary/translated_loaders_p.h"

namespace varnexa {

namespace {

// Runs at most one loader per call: msGerman runs VXLoadGermanWords and leaves at its break,
// without which the Spanish loader would run too. A language new to the enumeration falls to the
// default and loads nothing until it has a case here.
void loadTranslatedWords(TMsgLanguage Language) {
  switch (Language) {
    case msItalian: VXLoadItalianWords(); break;
    case msGerman: VXLoadGermanWords(); break;
    case msSpanish: VXLoadSpanishWords(); break;
    case msFrench: VXLoadFrenchWords(); break;
    case msPortuguese: VXLoadPortugueseWords(); break;
    case msGreek: VXLoadGreekWords(); break;
    case msRussian: VXLoadRussianWords(); break;
    case msDutch: VXLoadDutchWords(); break;
    case msSwedish: VXLoadSwedishWords(); break;
    case msPolish: VXLoadPolishWords(); break;
    case msJapanese: VXLoadJapaneseWords(); break;
    case msCzech: VXLoadCzechWords(); break;
    case msFinnish: VXLoadFinnishWords(); break;
    case msFarsi: VXLoadFarsiWords(); break;
    case msChinese: VXLoadChineseWords(); break;
    case msChineseTraditionalBig5: VXLoadChineseTraditionalBig5Words(); break;
    case msDanish: VXLoadDanishWords(); break;
    case msTurkish: VXLoadTurkishWords(); break;
    case msKorean: VXLoadKoreanWords(); break;
    case msHungarian: VXLoadHungarianWords(); break;
    case msArabic: VXLoadArabicWords(); break;
    case msSerbian: VXLoadSerbianWords(); break;
    case msNorwegian: VXLoadNorwegianWords(); break;
    default: break;  // msSystem, msEnglish and values outside the enumeration
  }
}

}  // namespace

// The hook keeps no state of its own, so a repeated call just passes the same function again.
void installVocabulary() { SetMsgLanguageLoaderHook(loadTranslatedWords); }

void uninstallVocabulary() { SetMsgLanguageLoaderHook(nullptr); }

}  // namespace varnexa
