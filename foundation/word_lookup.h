#pragma once
// The user-interface words: the lookup of a word in the current message
// language, the switch of the word table to a language, and the
// application's custom words.
//
// The word table (VXWordTable) holds the words of one language at a time.
// A switch fills it with the built-in English words, lets the language's own
// loader overwrite the words it translates, then applies the custom words of
// that language. The translations come with the vocabulary, which installs
// its loaders through SetMsgLanguageLoaderHook; until they are installed
// every language shows the English words (with its own custom words).
//
// Nothing here takes a lock: lookups, switches and custom words must come
// from one thread at a time, as the pack does from its user-interface thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/enumerations.h"
#include "foundation/word_ids.h"
#include "platform/rtl/export.h"

namespace varnexa {

// The loaded-language value of a table that holds no language yet.
inline constexpr uint8_t kNoMsgLanguageLoaded = 255;

// The TMsgLanguage value whose words the table holds, or kNoMsgLanguageLoaded
// before the first switch (so the first lookup fills the table whatever the
// current language is). The pack's start-up sets it to kNoMsgLanguageLoaded.
VARNEXA_API uint8_t& VXLoadedLanguage() noexcept;

// The word's text in the current message language (the settings'
// CurrentMsgLanguage), switching the table first when it holds another
// language. An id outside the word table gives an empty text and switches
// nothing: the table is never read past its end.
VARNEXA_API std::string VXGetMsgWord(TMsgLanguageWords Word);

// Makes Language the loaded language and fills the table for it: English
// words, then the language's own words (not for msEnglish; msSystem and
// values outside the enumeration have none), then its custom words.
VARNEXA_API void VXSetLanguage(TMsgLanguage Language);

// Runs the word loader of one language: msEnglish the English words, each
// translated language its own words (through the installed loader), msSystem
// and values outside the enumeration nothing.
VARNEXA_API void VXLoadLanguageWords(TMsgLanguage Language);
// Stores the built-in English text of every word.
VARNEXA_API void VXLoadEnglishWords();

// Stores Text as the word's text unless it is empty: an entry, once filled,
// is never emptied again. Ids outside the table are ignored.
VARNEXA_API void VXSetWord(TMsgLanguageWords Word, const std::string& Text);
// As VXSetWord for 8-bit text in the code page of the loaded language's row
// of VXLanguageTable (the system's ANSI code page for msSystem or while
// nothing is loaded): the form in which the translations are built in.
VARNEXA_API void VXSetWordA(TMsgLanguageWords Word, std::string_view Text);

// Stores the custom words of the loaded language into the table in the order
// they were first registered. An empty text leaves the word as it is.
VARNEXA_API void VXApplyCustomWords();

// Registers Translation for Word in Language, replacing the text of an
// earlier registration of the same pair in place (so the list keeps one
// record per pair, at its first position), then applies the custom words of
// the loaded language. A custom word of another language waits until that
// language is loaded. An empty text is kept but never shown.
// Raises EArgumentOutOfRangeException for a Word outside the word table.
VARNEXA_API void VXSetCustomWord(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation);
// As VXSetCustomWord for 8-bit text, read in the code page of Language's row
// of VXLanguageTable (whatever code page the caller's string was meant in);
// msSystem reads it in the system's ANSI code page.
VARNEXA_API void VXSetCustomWordA(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation);

// Stores the words of one translated language (msItalian to msNorwegian) over
// the table, which already holds English: VXLoadLanguageWords calls it for
// those languages only. It must store only non-empty texts, so a word the
// language lacks keeps its English text. An empty hook (the default) loads
// nothing.
VARNEXA_API void SetMsgLanguageLoaderHook(std::function<void(TMsgLanguage Language)> Hook);

namespace detail {

// The English text of every word id, in id order; no entry is empty.
extern const char* const englishWords[kMsgWordCount];

}  // namespace detail

}  // namespace varnexa
