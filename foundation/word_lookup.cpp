/*
 * Serves words from one shared table that is refilled on demand. A lookup compares the settings'
 * language with VXLoadedLanguage and, when they differ, runs the switch before it reads the table.
 * Built-in English and custom words enter the table through VXSetWord, which drops empty texts, so
 * later layers replace only what they really translate. Custom words also live in a list of their
 * own, which lets them outlast each refill.
 */
#include "foundation/word_lookup.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/language_table.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// The local static is built on first use, so a hook can be installed even during static
// initialisation.
std::function<void(TMsgLanguage)>& languageLoader() {
  static std::function<void(TMsgLanguage)> hook;
  return hook;
}

// An id below zero would become a huge size_t, so this one comparison rejects both ends.
bool isWordId(std::size_t index) { return index < static_cast<std::size_t>(kMsgWordCount); }

}  // namespace

uint8_t& VXLoadedLanguage() noexcept {
  static uint8_t language = kNoMsgLanguageLoaded;
  return language;
}

void SetMsgLanguageLoaderHook(std::function<void(TMsgLanguage Language)> Hook) {
  languageLoader() = std::move(Hook);
}

void VXSetWord(TMsgLanguageWords Word, const std::string& Text) {
  std::vector<std::string>& table = VXWordTable();
  const std::size_t index = static_cast<std::size_t>(Word);
  if (!Text.empty() && index < table.size()) table[index] = Text;
}

void VXSetWordA(TMsgLanguageWords Word, std::string_view Text) {
  if (Text.empty()) return;
  VXSetWord(Word, AnsiToUtf8(Text, VXLanguageCodePage(VXLoadedLanguage())));
}

void VXLoadEnglishWords() {
  for (std::size_t id = 0; id < static_cast<std::size_t>(kMsgWordCount); ++id)
    VXSetWord(static_cast<TMsgLanguageWords>(id), detail::englishWords[id]);
}

void VXLoadLanguageWords(TMsgLanguage Language) {
  if (Language == msEnglish) {
    VXLoadEnglishWords();
    return;
  }
  // msSystem and values outside the enumeration have no words of their own.
  if (Language > msEnglish && Language <= msNorwegian) {
    const std::function<void(TMsgLanguage)>& loader = languageLoader();
    if (loader) loader(Language);
  }
}

void VXSetLanguage(TMsgLanguage Language) {
  // Set first: VXSetWordA reads the code page of the loaded language.
  VXLoadedLanguage() = static_cast<uint8_t>(Language);
  // Every English text is non-empty, so this overwrites every entry and
  // nothing of the language loaded before survives.
  VXLoadLanguageWords(msEnglish);
  if (Language != msEnglish) VXLoadLanguageWords(Language);
  // Comes last so that custom words win over both the English and the loader's texts.
  VXApplyCustomWords();
}

void VXApplyCustomWords() {
  const uint8_t loaded = VXLoadedLanguage();
  for (const TCustomizedWord& custom : VXCustomWords())
    if (static_cast<uint8_t>(custom.Language) == loaded) VXSetWord(custom.Word, custom.Translation);
}

std::string VXGetMsgWord(TMsgLanguageWords Word) {
  const std::size_t index = static_cast<std::size_t>(Word);
  if (!isWordId(index)) return std::string();
  const TMsgLanguage language = VXGetGlobalSettings()->CurrentMsgLanguage();
  // The switch records the new language, so further lookups in it go straight to the table.
  if (static_cast<uint8_t>(language) != VXLoadedLanguage()) VXSetLanguage(language);
  return VXWordTable()[index];
}

void VXSetCustomWord(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  // Checked before the list is touched, so a refused id leaves no record behind.
  if (!isWordId(static_cast<std::size_t>(Word)))
    throw EArgumentOutOfRangeException("Word id " + std::to_string(static_cast<int32_t>(Word)) +
                                       " is outside the word table");
  std::vector<TCustomizedWord>& words = VXCustomWords();
  bool replaced = false;
  for (TCustomizedWord& custom : words) {
    if (custom.Language == Language && custom.Word == Word) {
      custom.Translation = Translation;
      replaced = true;
      break;
    }
  }
  if (!replaced) words.push_back(TCustomizedWord{Language, Word, Translation});
  // Replacing a shown translation with an empty text leaves the old one in the table until
  // VXSetLanguage refills it.
  VXApplyCustomWords();
}

void VXSetCustomWordA(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  // Converts by Language rather than the loaded language, because the record may wait for a
  // language that is not loaded yet.
  VXSetCustomWord(Language, Word, AnsiToUtf8(Translation, VXLanguageCodePage(Language)));
}

}  // namespace varnexa
