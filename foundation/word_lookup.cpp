#include "foundation/word_lookup.h"

#include <cstddef>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/codepages.h"

namespace varnexa {

namespace {

// The ANSI code page of each language's words. The vocabulary's language
// table will hold it; until it lands the custom 8-bit words read it here.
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

std::string VXGetMsgWord(TMsgLanguageWords Word) {
  const TMsgLanguage language = VXGetGlobalSettings()->CurrentMsgLanguage();
  // An empty custom text never hides a word.
  for (const TCustomizedWord& custom : VXCustomizedWords())
    if (custom.Language == language && custom.Word == Word && !custom.Translation.empty())
      return custom.Translation;
  const std::vector<std::string>& table = VXMsgWordTable();
  const std::size_t index = static_cast<std::size_t>(Word);
  return index < table.size() ? table[index] : std::string();
}

void VXSetCustomWord(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  std::vector<TCustomizedWord>& words = VXCustomizedWords();
  for (TCustomizedWord& custom : words) {
    if (custom.Language == Language && custom.Word == Word) {
      custom.Translation = Translation;
      return;
    }
  }
  words.push_back(TCustomizedWord{Language, Word, Translation});
}

void VXSetCustomWordA(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation) {
  VXSetCustomWord(Language, Word, AnsiToUtf8(Translation, ansiCodePageOf(Language)));
}

}  // namespace varnexa
