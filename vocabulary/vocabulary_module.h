#pragma once
// Installs the built-in translations as the word switch's language loader
// (SetMsgLanguageLoaderHook). The pack's library does it when it is loaded;
// a program linking the modules itself calls it before the first lookup.

namespace varnexa {

void installVocabulary();
// Takes the loader out again: every language then shows English.
void uninstallVocabulary();

}  // namespace varnexa
