#pragma once
// Lookup of the user-interface words in the current message language, and the
// application's custom words.
//
// This is the least form the settings need: the lookup answers from the
// custom words of the current language, else from the word table as it is
// loaded. Loading the table for a language on the first lookup after a
// change is completed by the word-lookup work.

#include <string>

#include "foundation/enumerations.h"
#include "foundation/word_ids.h"

namespace varnexa {

// The word's text in the current message language; empty for an id outside
// the word table.
std::string VXGetMsgWord(TMsgLanguageWords Word);
// Registers Translation for Word in Language, replacing the text of an
// earlier registration of the same pair in place.
void VXSetCustomWord(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation);
// As VXSetCustomWord, for bytes in the ANSI code page of Language (whatever
// code page the caller's string was meant in).
void VXSetCustomWordA(TMsgLanguage Language, TMsgLanguageWords Word, const std::string& Translation);

}  // namespace varnexa
