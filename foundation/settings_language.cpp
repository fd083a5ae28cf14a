/*
 * Works out which language the program's words appear in and tells components when it changes. For
 * msSystem the path runs from the environment variables to a locale string, then to a primary and
 * sub-language pair, and last to a TMsgLanguage. A change of language is stored first and then
 * broadcast down the component tree, where each updatable component fetches its words again.
 * Custom words are handed on to the word lookup.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

namespace {

// Primary language ids of the system locale that have words of their own.
constexpr uint16_t langArabic = 0x01;
constexpr uint16_t langChinese = 0x04;
constexpr uint16_t langCzech = 0x05;
constexpr uint16_t langDanish = 0x06;
constexpr uint16_t langGerman = 0x07;
constexpr uint16_t langGreek = 0x08;
constexpr uint16_t langEnglish = 0x09;
constexpr uint16_t langSpanish = 0x0A;
constexpr uint16_t langFinnish = 0x0B;
constexpr uint16_t langFrench = 0x0C;
constexpr uint16_t langHungarian = 0x0E;
constexpr uint16_t langItalian = 0x10;
constexpr uint16_t langJapanese = 0x11;
constexpr uint16_t langKorean = 0x12;
constexpr uint16_t langDutch = 0x13;
constexpr uint16_t langNorwegian = 0x14;
constexpr uint16_t langPolish = 0x15;
constexpr uint16_t langPortuguese = 0x16;
constexpr uint16_t langRussian = 0x19;
constexpr uint16_t langSerbianCroatian = 0x1A;
constexpr uint16_t langSwedish = 0x1D;
constexpr uint16_t langTurkish = 0x1F;
constexpr uint16_t langFarsi = 0x29;

// These values mean something only together with langChinese; other languages keep sub-language 0.
constexpr uint16_t sublangChineseTraditional = 0x01;
constexpr uint16_t sublangChineseSimplified = 0x02;
constexpr uint16_t sublangChineseHongKong = 0x03;
constexpr uint16_t sublangChineseSingapore = 0x04;
constexpr uint16_t sublangChineseMacau = 0x05;

// One row of the lookup table. Several codes may share a primary id, as "no", "nb" and "nn" do,
// but codes must be lower case because the locale is lowered before the comparison.
struct PosixLanguage {
  const char* code;
  uint16_t primary;
};

// ISO 639 codes of the languages above. "C" and "POSIX" are the system's
// English default locale.
constexpr PosixLanguage posixLanguages[] = {
    {"ar", langArabic},    {"zh", langChinese},         {"cs", langCzech},
    {"da", langDanish},    {"de", langGerman},          {"el", langGreek},
    {"en", langEnglish},   {"c", langEnglish},          {"posix", langEnglish},
    {"es", langSpanish},   {"fi", langFinnish},         {"fr", langFrench},
    {"hu", langHungarian}, {"it", langItalian},         {"ja", langJapanese},
    {"ko", langKorean},    {"nl", langDutch},           {"no", langNorwegian},
    {"nb", langNorwegian}, {"nn", langNorwegian},       {"pl", langPolish},
    {"pt", langPortuguese}, {"ru", langRussian},        {"hr", langSerbianCroatian},
    {"sr", langSerbianCroatian}, {"bs", langSerbianCroatian}, {"sv", langSwedish},
    {"tr", langTurkish},   {"fa", langFarsi},
};

std::string settingsLanguageLowerAscii(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: std::tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The system's sub-language of each Chinese territory. Only the simplified
// (mainland) and traditional (Taiwan) sub-languages have words of their own;
// Hong Kong, Singapore and Macau have sub-languages apart and so take the
// system's words.
uint16_t chineseSubLanguage(const std::string& territory) {
  if (territory == "cn") return sublangChineseSimplified;
  if (territory == "tw") return sublangChineseTraditional;
  if (territory == "hk") return sublangChineseHongKong;
  if (territory == "sg") return sublangChineseSingapore;
  if (territory == "mo") return sublangChineseMacau;
  // An empty or other territory, as in plain "zh", gives 0, which msgLanguageOfLocale turns into
  // msSystem.
  return 0;
}

// Updates the component itself before its children, depth first. Components without
// IVXLanguageUpdatable are passed over, but their children are still visited.
void broadcastLanguage(TComponent* component) {
  if (auto* updatable = dynamic_cast<IVXLanguageUpdatable*>(component)) updatable->UpdateLanguage();
  // Counted afresh each step: a component may add or drop children while it
  // fetches its words.
  for (int32_t i = 0; i < component->ComponentCount(); ++i) broadcastLanguage(component->Components(i));
}

}  // namespace

namespace detail {

// Splits the locale and looks up its language. "zh_TW.UTF-8" has its first separator at 2, giving
// language "zh" and territory "tw", so the result is langChinese with sublangChineseTraditional.
LocaleLanguage localeLanguageOf(std::string_view posixLocale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t languageEnd = posixLocale.find_first_of("_.@");
  // With no separator languageEnd is npos, and substr then takes the whole text.
  const std::string language = settingsLanguageLowerAscii(posixLocale.substr(0, languageEnd));
  std::string territory;
  // Only an underscore introduces a territory: in "sr@latin" the first separator is '@', so the
  // territory stays empty.
  if (languageEnd != std::string_view::npos && posixLocale[languageEnd] == '_') {
    const std::string_view rest = posixLocale.substr(languageEnd + 1);
    territory = settingsLanguageLowerAscii(rest.substr(0, rest.find_first_of(".@")));
  }
  for (const PosixLanguage& entry : posixLanguages) {
    // The whole code must match, so a longer spelling such as "eng" is not taken for "en".
    if (language != entry.code) continue;
    LocaleLanguage result{entry.primary, 0};
    if (entry.primary == langChinese) result.sub = chineseSubLanguage(territory);
    return result;
  }
  // systemMessageLocale relies on a primary of 0 here to tell that an entry has no words of its
  // own.
  return {};
}

std::string systemMessageLocale() {
  // LANGUAGE lists the user's languages in order of preference, separated by
  // colons; the first one with words of its own decides. A list naming none
  // gives its first entry (which takes the English words).
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    const std::string_view entries(list);
    std::string first;
    // The bound includes entries.size() so that the last entry, which has no colon after it, ends
    // the loop through begin = end + 1. For "xx:de", "xx" is remembered as first, then "de" is
    // found and returned.
    for (std::size_t begin = 0; begin <= entries.size();) {
      std::size_t end = entries.find(':', begin);
      if (end == std::string_view::npos) end = entries.size();
      const std::string_view entry = entries.substr(begin, end - begin);
      // Empty entries, from doubled or trailing colons, are skipped; a list of nothing but colons
      // falls through to the variables below.
      if (!entry.empty()) {
        if (localeLanguageOf(entry).primary != 0) return std::string(entry);
        if (first.empty()) first = entry;
      }
      begin = end + 1;
    }
    if (!first.empty()) return first;
  }
  // The usual POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable set
  // to empty text counts as unset.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  // Found in posixLanguages as "c", so a bare environment gives English.
  return "C";
}

TMsgLanguage msgLanguageOfLocale(LocaleLanguage language) {
  switch (language.primary) {
    case langArabic: return msArabic;
    case langChinese:
      if (language.sub == sublangChineseSimplified) return msChinese;
      if (language.sub == sublangChineseTraditional) return msChineseTraditionalBig5;
      // Reached by "zh_HK", whose sub-language is 3, for example. CurrentMsgLanguage can therefore
      // still return msSystem.
      return msSystem;
    case langCzech: return msCzech;
    case langDanish: return msDanish;
    case langGerman: return msGerman;
    case langGreek: return msGreek;
    case langEnglish: return msEnglish;
    case langSpanish: return msSpanish;
    case langFinnish: return msFinnish;
    case langFrench: return msFrench;
    case langHungarian: return msHungarian;
    case langItalian: return msItalian;
    case langJapanese: return msJapanese;
    case langKorean: return msKorean;
    case langDutch: return msDutch;
    case langNorwegian: return msNorwegian;
    case langPolish: return msPolish;
    case langPortuguese: return msPortuguese;
    case langRussian: return msRussian;
    case langSerbianCroatian: return msSerbian;
    case langSwedish: return msSwedish;
    case langTurkish: return msTurkish;
    case langFarsi: return msFarsi;
    // Takes primary 0, the result for a locale that is not in the table.
    default: return msEnglish;
  }
}

}  // namespace detail

void TVXVarnexaGlobalSettings::SetMsgLanguage(TMsgLanguage Value) {
  if (Value == fMsgLanguage) return;
  // Must be stored before the broadcast, since components asking for words during UpdateLanguage
  // have to get those of the new language.
  fMsgLanguage = Value;
  UpdateLanguage();
}

// The components live under the application object, which belongs to the
// widget half; a program without it has no components to tell.
void TVXVarnexaGlobalSettings::UpdateLanguage() {
  // The hook is tested before it is called, as it is empty when no widget half has installed it.
  if (const auto root = widgetHalfHooks().ApplicationRoot) broadcastLanguage(root());
}

bool TVXVarnexaGlobalSettings::MsgLanguage_IsEnglish() const {
  if (fMsgLanguage == msEnglish) return true;
  // The environment is read again on each call; nothing is cached here.
  return fMsgLanguage == msSystem &&
         detail::localeLanguageOf(detail::systemMessageLocale()).primary == langEnglish;
}

TMsgLanguage TVXVarnexaGlobalSettings::CurrentMsgLanguage() const {
  if (fMsgLanguage != msSystem) return fMsgLanguage;
  return detail::msgLanguageOfLocale(detail::localeLanguageOf(detail::systemMessageLocale()));
}

TMsgLanguages TVXVarnexaGlobalSettings::GetLanguages(bool FullOnly) const {
  static constexpr TMsgLanguage all[] = {
      msSystem,  msEnglish,  msArabic,  msChinese,   msChineseTraditionalBig5, msCzech,    msDanish,
      msDutch,   msFarsi,    msFinnish, msFrench,    msGerman,                 msGreek,    msHungarian,
      msItalian, msJapanese, msKorean,  msNorwegian, msPolish,                 msPortuguese, msRussian,
      msSerbian, msSpanish,  msSwedish, msTurkish};
  // Languages whose words are only partly translated.
  static constexpr TMsgLanguage partial[] = {msCzech,     msDanish, msFarsi,   msFinnish, msHungarian,
                                             msNorwegian, msPolish, msSerbian, msSwedish};
  // Keeps the order of the list above, with msSystem and msEnglish first. All 25 entries are
  // returned, or 16 when FullOnly drops the 9 partial ones.
  TMsgLanguages result;
  for (TMsgLanguage language : all)
    if (!FullOnly || std::find(std::begin(partial), std::end(partial), language) == std::end(partial))
      result.push_back(language);
  return result;
}

void TVXVarnexaGlobalSettings::SetLanguageWord(TMsgLanguage lang, TMsgLanguageWords msg, const std::string& trans) {
  // This method does not itself call UpdateLanguage, unlike SetMsgLanguage.
  VXSetCustomWord(lang, msg, trans);
}

void TVXVarnexaGlobalSettings::SetLanguageWordA(TMsgLanguage lang, TMsgLanguageWords msg, const std::string& trans) {
  VXSetCustomWordA(lang, msg, trans);
}

std::string TVXVarnexaGlobalSettings::GetLanguageWord(TMsgLanguageWords msg) const { return VXGetMsgWord(msg); }

}  // namespace varnexa
