#include "foundation/word_lookup.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

uint8_t& loadedLanguage() {
  static uint8_t language = kNoMsgLanguageLoaded;
  return language;
}

std::function<void(TMsgLanguage)>& languageLoader() {
  static std::function<void(TMsgLanguage)> hook;
  return hook;
}

bool isWordId(std::size_t index) { return index < static_cast<std::size_t>(kMsgWordCount); }

// An empty text never replaces a word, so a table entry, once filled, is
// never emptied again.
void storeWord(std::size_t index, const std::string& text) {
  std::vector<std::string>& table = VXMsgWordTable();
  if (!text.empty() && index < table.size()) table[index] = text;
}

// The ANSI code page of each language's 8-bit words. The vocabulary's
// language table holds the same values; the foundation cannot reach it.
uint32_t ansiCodePageOf(TMsgLanguage language) {
  switch (language) {
    case msSystem: return CP_ACP;
    case msGreek: return 1253;
    case msRussian: return 1251;
    case msPolish:
    case msCzech:
    case msHungarian:
    case msSerbian: return 1250;
    case msJapanese: return 932;
    case msChinese: return 936;
    case msChineseTraditionalBig5: return 950;
    case msKorean: return 949;
    case msTurkish: return 1254;
    case msFarsi:
    case msArabic: return 1256;
    default: return 1252;
  }
}

}  // namespace

uint8_t VXLoadedMsgLanguage() noexcept { return loadedLanguage(); }

void SetMsgLanguageLoaderHook(std::function<void(TMsgLanguage Language)> Hook) {
  languageLoader() = std::move(Hook);
}

void VXSetLanguage(TMsgLanguage Language) {
  // Set first: the language's loader reads the code page of its texts from
  // the loaded language.
  loadedLanguage() = static_cast<uint8_t>(Language);
  for (std::size_t id = 0; id < static_cast<std::size_t>(kMsgWordCount); ++id)
    storeWord(id, detail::englishWords[id]);
  // msSystem and values outside the enumeration have no words of their own.
  if (Language > msEnglish && Language <= msNorwegian) {
    const std::function<void(TMsgLanguage)>& loader = languageLoader();
    if (loader) loader(Language);
  }
  VXApplyCustomWords();
}

void VXApplyCustomWords() {
  const uint8_t loaded = loadedLanguage();
  for (const TCustomizedWord& custom : customizedWords())
    if (static_cast<uint8_t>(custom.Language) == loaded) storeWord(custom.Word, custom.Translation);
}

std::string VXGetMsgWord(TMsgLanguageWords Word) {
  const std::size_t index = static_cast<std::size_t>(Word);
  if (!isWordId(index)) return std::string();
  const TMsgLanguage language = VXGetGlobalSettings()->CurrentMsgLanguage();
  if (static_cast<uint8_t>(language) != loadedLanguage()) VXSetLanguage(language);
  return VXMsgWordTable()[index];
}

void VXSetCustomWord(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  if (!isWordId(static_cast<std::size_t>(Word)))
    throw EArgumentOutOfRangeException("Word id " + std::to_string(static_cast<int32_t>(Word)) +
                                       " is outside the word table");
  std::vector<TCustomizedWord>& words = customizedWords();
  bool replaced = false;
  for (TCustomizedWord& custom : words) {
    if (custom.Language == Language && custom.Word == Word) {
      custom.Translation = Translation;
      replaced = true;
      break;
    }
  }
  if (!replaced) words.push_back(TCustomizedWord{Language, Word, Translation});
  VXApplyCustomWords();
}

void VXSetCustomWordA(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  VXSetCustomWord(Language, Word, AnsiToUtf8(Translation, ansiCodePageOf(Language)));
}

}  // namespace varnexa
