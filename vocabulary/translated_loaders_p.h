#pragma once
// The loaders of the built-in translations (generated from the words files
// by vocabulary/tools/words_gen.cpp). Each passes its language's words, in
// id order, to VXSetWordA as 8-bit texts in the language's code page; a
// language whose words file was not there when the pack was built has no
// words and shows English. They are reached only through VXLoadLanguageWords.

#include "foundation/word_ids.h"

namespace varnexa {

// One built-in word: its id and its 8-bit text.
struct BuiltInWord {
  TMsgLanguageWords Word;
  const char* Text;
};

void VXLoadItalianWords();
void VXLoadGermanWords();
void VXLoadSpanishWords();
void VXLoadFrenchWords();
void VXLoadPortugueseWords();
void VXLoadGreekWords();
void VXLoadRussianWords();
void VXLoadDutchWords();
void VXLoadSwedishWords();
void VXLoadPolishWords();
void VXLoadJapaneseWords();
void VXLoadCzechWords();
void VXLoadFinnishWords();
void VXLoadFarsiWords();
void VXLoadChineseWords();
void VXLoadChineseTraditionalBig5Words();
void VXLoadDanishWords();
void VXLoadTurkishWords();
void VXLoadKoreanWords();
void VXLoadHungarianWords();
void VXLoadArabicWords();
void VXLoadSerbianWords();
void VXLoadNorwegianWords();

}  // namespace varnexa
