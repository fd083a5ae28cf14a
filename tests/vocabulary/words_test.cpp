/*
 * Checks the table of message words for each language and the generator that turns words files
 * into code. The expected texts are read here straight from the words files and the id header, so
 * the table is compared with its source. VXSetLanguage loads a language at once, while ask only
 * stores the wish and the next VXGetMsgWord carries it out. Table, loaded language, settings and
 * custom words belong to the whole process, so the fixture resets them around its tests. The
 * generator tests write words files to a temporary folder, run the program and read its messages
 * and output file.
 */
#include "vocabulary/vxwords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vxsettings.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/string_format.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"
#include "vocabulary/vocabulary_module.h"

namespace varnexa {
namespace {

// ---- what the words files say, read here on their own -------------------------

const std::vector<std::string>& wordNames() {
  // Read once per process. A name's position in the vector serves as its id, so the header has to
  // list the words in id order without gaps.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::ifstream in(std::string(VARNEXA_SOURCE_DIR) + "/foundation/word_ids.h");
    // Matches an enumerator followed by a comment that holds only its number, such as "VXMSG_OK,
    // // 3". A line in another form is skipped without a message and would move the later ids down
    // by one; the count check in EveryLanguageShowsItsOwnWordsOverEnglish notices that.
    const std::regex entry(R"(^\s*(VXM\w+),\s*//\s*(\d+)\s*$)");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, entry)) out.push_back(m[1].str());
    return out;
  }();
  return names;
}

std::string wordsFile(const BuiltInLanguage& Language) {
  return std::string(VARNEXA_SOURCE_DIR) + "/vocabulary/words/" + Language.Code + ".txt";
}

// The texts of a language's words file by word id; empty when the pack was
// built without that file (the language then shows English).
const std::map<int, std::string>& fileWords(TMsgLanguage Language) {
  // Callers keep references into this cache while other languages are added. That works because a
  // std::map does not move its elements on insertion. An empty result is cached as well.
  static std::map<int, std::map<int, std::string>> cache;
  if (const auto found = cache.find(Language); found != cache.end()) return found->second;
  std::map<std::string, int> idOf;
  for (std::size_t id = 0; id < wordNames().size(); ++id) idOf[wordNames()[id]] = static_cast<int>(id);
  std::map<int, std::string> words;
  if (const BuiltInLanguage* language = VXBuiltInLanguage(Language)) {
    std::ifstream in(wordsFile(*language));
    std::string line;
    while (std::getline(in, line)) {
      // Blank lines, # comments and lines without a tab carry no word. The text runs from the
      // first tab to the end of the line, so a later tab would belong to it.
      if (line.empty() || line[0] == '#' || line.find('\t') == std::string::npos) continue;
      const std::string name = line.substr(0, line.find('\t'));
      // A name the id header does not list is dropped here. Refusing it is the generator's work,
      // tested further down.
      if (idOf.count(name)) words[idOf[name]] = line.substr(line.find('\t') + 1);
    }
  }
  return cache[Language] = words;
}

// What entry Id shows with Language loaded and no custom words.
std::string expectedWord(TMsgLanguage Language, int Id) {
  // Id must lie in 0 to kMsgWordCount - 1, since the English fallback indexes an array with it.
  const std::map<int, std::string>& words = fileWords(Language);
  const auto found = words.find(Id);
  return found != words.end() ? found->second : std::string(detail::englishWords[Id]);
}

// %d, %s and %% in order; a plain percent sign counts only when Formatted.
std::vector<std::string> placeholdersOf(const std::string& Text, bool Formatted) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '%') continue;
    const char next = i + 1 < Text.size() ? Text[i + 1] : '\0';
    // The ++i steps over the second character, so the second half of "%%" cannot begin another
    // placeholder. "%d%%" gives %d and %%, while "100%" gives nothing, or a single % when
    // Formatted is set.
    if (next == 'd' || next == 's' || next == '%') found.push_back(std::string("%") + next), ++i;
    else if (Formatted) found.push_back("%");
  }
  return found;
}

std::vector<TMsgLanguage> allLanguages() {
  std::vector<TMsgLanguage> out;
  // Relies on the enumerators from msSystem to msNorwegian having consecutive values. The list
  // includes msSystem and msEnglish, which the table tests treat like the others.
  for (int l = msSystem; l <= msNorwegian; ++l) out.push_back(static_cast<TMsgLanguage>(l));
  return out;
}

// Every test starts with the translations installed, English asked for and
// loaded and no custom words, and leaves the same behind.
class Words : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // The custom words have to go before the language is loaded, because filling the table lays them
  // over the built-in texts. The asked and the loaded language are both set to English, so the
  // first VXGetMsgWord of a test finds them equal and has no reason to refill.
  static void reset() {
    installVocabulary();
    DestroySingletonInstance();
    VXCustomWords().clear();
    VXGetGlobalSettings()->SetMsgLanguage(msEnglish);
    VXSetLanguage(msEnglish);
  }
  // Changes only the setting. The table still holds the old language until VXGetMsgWord is called,
  // so a test that reads VXWordTable directly must make that call first.
  static void ask(TMsgLanguage Language) { VXGetGlobalSettings()->SetMsgLanguage(Language); }
};

TEST(WordsCoverage, CountsAndCodePagesPerLanguage) {
  // Word counts of the partly translated languages. A built-in language missing from this map is
  // expected to cover all kMsgWordCount words.
  const std::map<TMsgLanguage, int> counts{
      {msSwedish, 164}, {msNorwegian, 164}, {msSerbian, 163}, {msFinnish, 152}, {msHungarian, 147},
      {msPolish, 145},  {msFarsi, 145},     {msDanish, 145},  {msCzech, 139}};
  int full = 0;
  for (const BuiltInLanguage& language : kBuiltInLanguages) {
    const auto partial = counts.find(language.Language);
    EXPECT_EQ(language.CoveredCount(), partial != counts.end() ? partial->second : kMsgWordCount) << language.Name;
    full += partial == counts.end();
    // Ids 161 and 163 are covered even where the main run of words ends early. Czech has ids 0 to
    // 135 and 161 to 163, which makes 136 + 3 = 139 words.
    EXPECT_TRUE(language.Covers(0) && language.Covers(161) && language.Covers(163)) << language.Name;
  }
  // With the nine partial languages above this makes 23 built-in languages, the number of entries
  // in the code page map below.
  EXPECT_EQ(full, 14);
  // Each language's built-in texts are written in its own code page.
  const std::map<std::string, uint16_t> codePages{
      {"it", 1252}, {"de", 1252}, {"es", 1252}, {"fr", 1252}, {"pt", 1252}, {"el", 1253}, {"ru", 1251}, {"nl", 1252},
      {"ja", 932},  {"zh-Hans", 936}, {"zh-Hant", 950}, {"tr", 1254}, {"ko", 949}, {"ar", 1256}, {"sv", 1252},
      {"nb", 1252}, {"sr", 1250}, {"fi", 1252}, {"hu", 1250}, {"pl", 1250}, {"fa", 1256}, {"da", 1252}, {"cs", 1250}};
  // The lookup uses at(), which throws for a code that is not in the map, so a language added
  // without its code page here fails the test.
  for (const BuiltInLanguage& language : kBuiltInLanguages)
    EXPECT_EQ(VXLanguageTable[language.Language].CodePage, codePages.at(language.Code)) << language.Code;
  EXPECT_EQ(VXLanguageTable[msSystem].CodePage, 0);
  EXPECT_EQ(VXLanguageTable[msEnglish].CodePage, 1252);
  // Farsi and Arabic share face and code page, not the character set.
  EXPECT_EQ(VXLanguageTable[msFarsi].Charset, 178);
  EXPECT_EQ(VXLanguageTable[msArabic].Charset, 1);
  EXPECT_STREQ(VXLanguageTable[msFarsi].FontName, "Tahoma");
  EXPECT_STREQ(VXLanguageTable[msArabic].FontName, "Tahoma");
  // The settings' list of fully translated languages leaves out exactly these.
  for (TMsgLanguage l : VXGetGlobalSettings()->GetLanguages(true)) EXPECT_EQ(counts.count(l), 0u) << int(l);
}

// The table test over every language and every word id.
TEST_F(Words, EveryLanguageShowsItsOwnWordsOverEnglish) {
  // Names are found by position, so a short list would give wrong names and reads past the end in
  // the loop below. The test therefore stops here.
  ASSERT_EQ(wordNames().size(), static_cast<std::size_t>(kMsgWordCount));
  for (TMsgLanguage language : allLanguages()) {
    SCOPED_TRACE(::testing::Message() << "language " << int(language));
    const BuiltInLanguage* builtIn = VXBuiltInLanguage(language);
    const std::map<int, std::string>& words = fileWords(language);
    // A language without a words file skips this block, and the loop below then expects English
    // for it throughout.
    if (builtIn && !words.empty()) {
      // A file the build accepted gives exactly the ids of its coverage.
      EXPECT_EQ(static_cast<int>(words.size()), builtIn->CoveredCount()) << wordsFile(*builtIn);
      for (const auto& [id, text] : words) EXPECT_TRUE(builtIn->Covers(id)) << id;
    }
    VXSetLanguage(language);
    EXPECT_EQ(VXLoadedLanguage(), static_cast<uint8_t>(language));
    const uint16_t codePage = VXLanguageTable[language].CodePage;
    for (int id = 0; id < kMsgWordCount; ++id) {
      const std::string& shown = VXWordTable()[id];
      const std::string english = detail::englishWords[id];
      ASSERT_FALSE(shown.empty()) << wordNames()[id];
      EXPECT_EQ(shown, expectedWord(language, id)) << wordNames()[id];
      // Asks the coverage and not the file, so a word outside the coverage must be English
      // whatever the file says.
      if (!builtIn || !builtIn->Covers(id)) { EXPECT_EQ(shown, english) << wordNames()[id]; }
      // The English text decides whether a word is a format string. If it holds %d, %s or %%, a
      // stray % in the translation counts as a difference; otherwise a plain % is ordinary text
      // and is left out of the comparison.
      const bool formatted = !placeholdersOf(english, false).empty();
      EXPECT_EQ(placeholdersOf(shown, formatted), placeholdersOf(english, formatted)) << wordNames()[id] << " " << shown;
      if (formatted) {
        // Filled as the dialogs fill it: one argument of its kind per placeholder.
        std::vector<TVarRec> args;
        // A %% takes no argument. A text with two %d gets two sevens.
        for (const std::string& p : placeholdersOf(english, true))
          if (p != "%%") args.push_back(p == "%d" ? TVarRec(7) : TVarRec("x"));
        std::string filled;
        ASSERT_NO_THROW(filled = Format(shown, std::span<const TVarRec>(args), FormatSettings))
            << wordNames()[id] << " " << shown;
        // Filling turns %% into a single % and uses up the other placeholders. A % is therefore
        // left over exactly when the English text has a %%: "%d%%" becomes "7%".
        EXPECT_EQ(filled.find('%') == std::string::npos, english.find("%%") == std::string::npos)
            << wordNames()[id] << " " << filled;
      }
      // The 8-bit forms (VXSetWordA, SetLanguageWordA) carry every word.
      EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(shown, codePage), codePage), shown) << wordNames()[id] << " cp" << codePage;
    }
  }
}

TEST_F(Words, DisplayAtFullSizeKeepsAPlainPercentSign) {
  for (TMsgLanguage language : allLanguages()) {
    VXSetLanguage(language);
    const std::string& text = VXWordTable()[VXMsg_DisplayTheImageAtFullSize];
    EXPECT_NE(text.find('%'), std::string::npos) << int(language) << " " << text;
    // With false a lone % is not counted. Together the two checks ask for a percent sign that does
    // not begin %d, %s or %%: "100 %" passes and "100%%" fails.
    EXPECT_TRUE(placeholdersOf(text, false).empty()) << int(language) << " " << text;
  }
}

TEST_F(Words, PartialLanguagesEndWhereTheirWordsEnd) {
  // The cases sit on both sides of the borders of the coverage. Czech ends its first run at id
  // 135, so VXMSG_HSV with id 136 shows English, while 161 is Czech again.
  const struct {
    TMsgLanguage language;
    TMsgLanguageWords word;
    const char* english;  // nullptr: the language's own text
  } cases[] = {
      {msSerbian, VXMSG_Next, nullptr},
      {msSerbian, VXMSG_THUMBNAILS, "Thumbnails"},
      {msSerbian, VXMsg_None, "None"},
      {msCzech, VXMSG_ALLFILES, nullptr},
      {msCzech, VXMSG_HSV, "HSV"},
      {msCzech, static_cast<TMsgLanguageWords>(161), nullptr},
      {msSwedish, static_cast<TMsgLanguageWords>(163), nullptr},
      {msSwedish, VXMsg_None, "None"},
      {msNorwegian, static_cast<TMsgLanguageWords>(163), nullptr},
      {msNorwegian, VXMsg_None, "None"},
  };
  for (const auto& c : cases) {
    ask(c.language);
    const std::string shown = VXGetMsgWord(c.word);
    if (c.english) {
      EXPECT_EQ(shown, c.english) << int(c.language) << " " << wordNames()[c.word];
    } else {
      EXPECT_EQ(shown, expectedWord(c.language, c.word)) << int(c.language) << " " << wordNames()[c.word];
      // expectedWord falls back to English for a word the file lacks, so the check above would
      // pass without a translation. This one asks that the file really holds the word.
      if (!fileWords(c.language).empty()) { EXPECT_EQ(fileWords(c.language).count(c.word), 1u); }
    }
  }
  for (TMsgLanguage language : {msSwedish, msNorwegian}) {
    ask(language);
    // Both languages cover 164 words, ids 0 to 163, so English has to begin at 164.
    for (int id = 164; id < kMsgWordCount; ++id)
      EXPECT_EQ(VXGetMsgWord(static_cast<TMsgLanguageWords>(id)), detail::englishWords[id]) << int(language) << " " << id;
  }
}

TEST_F(Words, TheSystemLanguageFollowsTheLocale) {
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
  // The four variables are saved and removed, so that the locale of the machine has no say. An
  // empty optional marks a variable that was not set, as opposed to one set to an empty text. The
  // value is copied before unsetenv, which may make the pointer from getenv invalid.
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  setenv("LANG", "it_IT.UTF-8", 1);
  ask(msSystem);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), expectedWord(msItalian, VXMSG_PREVIEW));
  EXPECT_EQ(VXLoadedLanguage(), msItalian);
  // msItalian resolves to the language already loaded: no refill, so a word
  // put in the table by hand stays.
  VXWordTable()[VXMSG_OK] = "kept";
  ask(msItalian);
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "kept");

  // LANGUAGE goes before LANG, which still says Italian. It is a list separated by colons, and its
  // first entry, ar_EG, already names a built-in language, so fr is not used.
  setenv("LANGUAGE", "ar_EG:fr", 1);
  ask(msSystem);
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), expectedWord(msArabic, VXMSG_CANCEL));
  EXPECT_EQ(VXLoadedLanguage(), msArabic);

  // The checks above are EXPECTs, which carry on after a failure, so the variables are restored
  // then too. An ASSERT up there could leave them changed for later tests.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
    else unsetenv(names[i]);
  }
}

TEST_F(Words, SwitchingBackAndForthRefillsExactly) {
  std::map<TMsgLanguage, std::vector<std::string>> fresh;
  for (TMsgLanguage language : allLanguages()) {
    // English is loaded first, so that each table is recorded from the same starting point and not
    // over the words of the language before it.
    VXSetLanguage(msEnglish);
    VXSetLanguage(language);
    fresh[language] = VXWordTable();
  }
  // Puts partial languages after full ones. When Czech follows Japanese, the words Czech lacks
  // must turn back to English and not stay Japanese.
  const TMsgLanguage order[] = {msGerman, msJapanese, msCzech, msArabic, msSerbian, msGerman,   msSwedish,
                                msChineseTraditionalBig5, msSystem, msFarsi, msEnglish, msCzech, msKorean,
                                msNorwegian, msItalian, msFinnish, msJapanese};
  for (TMsgLanguage language : order) {
    ask(language);
    // The returned word does not matter; the call makes the table follow the language asked for.
    VXGetMsgWord(VXMSG_OK);
    EXPECT_EQ(VXWordTable(), fresh[language]) << "after switching to " << int(language);
  }
}

TEST_F(Words, CustomWordsGoOverTheBuiltInOnes) {
  ask(msGerman);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), expectedWord(msGerman, VXMSG_PREVIEW));
  // German is loaded at this point, so its custom word shows without a change of language. The
  // Italian one has to wait until Italian is loaded.
  VXGetGlobalSettings()->SetLanguageWord(msGerman, VXMSG_PREVIEW, "Ansicht");
  VXGetGlobalSettings()->SetLanguageWord(msItalian, VXMSG_PREVIEW, "Vista");
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Ansicht") << "shown at once";
  ask(msItalian);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Vista");
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), expectedWord(msItalian, VXMSG_CANCEL));
  ask(msGerman);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Ansicht") << "again after every return";

  // 8-bit custom words read in their own language's code page, whatever is loaded.
  VXGetGlobalSettings()->SetLanguageWordA(msJapanese, VXMSG_CANCEL, "\x8E\xE6\x8F\xC1");  // 取消 in 932
  VXGetGlobalSettings()->SetLanguageWordA(msGreek, VXMSG_CANCEL, "\xC1\xEA\xF5\xF1\xEF");  // Ακυρο in 1253
  ask(msJapanese);
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "\xE5\x8F\x96\xE6\xB6\x88");
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), expectedWord(msJapanese, VXMSG_PREVIEW));
  ask(msGreek);
  // German was loaded when these bytes were given, yet they were read as Greek. Five bytes of code
  // page 1253 become ten in UTF-8: 0xC1 is U+0391, written CE 91.
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "\xCE\x91\xCE\xBA\xCF\x85\xCF\x81\xCE\xBF");

  // An empty custom text hides nothing; the built-in text comes back on the next refill.
  VXGetGlobalSettings()->SetLanguageWord(msGreek, VXMSG_CANCEL, "");
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "\xCE\x91\xCE\xBA\xCF\x85\xCF\x81\xCE\xBF");
  // Asking for Greek again straight away would refill nothing, as it is already loaded. The step
  // through English forces the refill that brings the built-in word back.
  ask(msEnglish);
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "Cancel");
  ask(msGreek);
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), expectedWord(msGreek, VXMSG_CANCEL));
}

TEST_F(Words, EightBitWordsAreReadInTheLoadedLanguagesCodePage) {
  const struct {
    uint8_t loaded;
    const char* bytes;
    const char* text;
  } cases[] = {
      {msRussian, "\xC4\xE0", "\xD0\x94\xD0\xB0"},                        // Да
      {msSerbian, "\x9A\xE8", "\xC5\xA1\xC4\x8D"},                        // šč
      {msArabic, "\xE1\xDB\xC7\xC1", "\xD9\x84\xD8\xBA\xD8\xA7\xD8\xA1"},  // لغاء
      {msChineseTraditionalBig5, "\xA8\xFA\xAE\xF8", "\xE5\x8F\x96\xE6\xB6\x88"},  // 取消
      {kNoMsgLanguageLoaded, "\xE9", "\xC3\xA9"},                         // the ANSI code page
  };
  for (const auto& c : cases) {
    // Only the marker of the loaded language is set, no words are loaded, because VXSetWordA takes
    // the code page from it. The bytes C4 E0 read Да in the Russian page 1251 but would read Äà in
    // 1252.
    VXLoadedLanguage() = c.loaded;
    VXSetWordA(VXMSG_OK, c.bytes);
    EXPECT_EQ(VXWordTable()[VXMSG_OK], c.text) << int(c.loaded);
    VXSetWordA(VXMSG_OK, "");
    EXPECT_EQ(VXWordTable()[VXMSG_OK], c.text) << "an empty text leaves the word";
  }
}

// ---- the generator refuses faulty words files ---------------------------------

// Czech (the shortest file) as the build expects it: English texts for its ids.
std::vector<std::string> czechLines() {
  // These two lines come before the words, so id n of the first run stands at index n + 2 and on
  // line n + 3 of the file. The generator tests count on this when they change a line or expect a
  // line number.
  std::vector<std::string> lines{"# Czech, code page 1250", ""};
  const BuiltInLanguage& czech = *VXBuiltInLanguage(msCzech);
  for (int id = 0; id < kMsgWordCount; ++id) {
    if (!czech.Covers(id)) continue;
    std::string text = detail::englishWords[id];
    lines.push_back(wordNames()[id] + "\t" + text);
  }
  return lines;
}

// Ends the last line with a newline too, and index i becomes line i + 1 of the file.
std::string joinedLines(const std::vector<std::string>& Lines) {
  std::string out;
  for (const std::string& line : Lines) out += line + "\n";
  return out;
}

// Runs the generator on the words files in Folder, as the build does.
bool runGenerator(const testing::TempFolder& Folder, std::string& Output) {
  // The arguments are the id header, the output file and then every .txt file of the folder. The
  // suffix test keeps out an out.cpp left by an earlier run in the same folder. The result tells
  // whether the generator accepted the files, and its messages are put in Output.
  std::vector<std::string> argv{VARNEXA_WORDS_GEN, std::string(VARNEXA_SOURCE_DIR) + "/foundation/word_ids.h",
                                Folder.path("out.cpp")};
  for (const std::string& name : testing::folderEntries(Folder.path()))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) argv.push_back(Folder.path(name));
  return testing::runProgram(argv, &Output);
}

TEST(WordsGenerator, AcceptsAFileOfTheCoverageAndWritesCodePageText) {
  testing::TempFolder folder("vxwords");
  std::vector<std::string> lines = czechLines();
  // The literal is split after \xA1 because a hex escape takes every hex digit that follows, and
  // the e and c of "echny" are hex digits.
  lines[2 + VXMSG_ALLFILES] = "VXMSG_ALLFILES\tV\xC5\xA1" "echny soubory";  // Všechny
  folder.write("cs.txt", joinedLines(lines));
  std::string output;
  ASSERT_TRUE(runGenerator(folder, output)) << output;
  const std::string code = testing::readText(folder.path("out.cpp"));
  // The generated source holds the byte 0x9A as the octal escape \232, since 2 x 64 + 3 x 8 + 2 =
  // 154. An octal escape ends after three digits, so the e behind it stays a letter.
  EXPECT_NE(code.find("{VXMSG_ALLFILES, \"V\\232echny soubory\"}"), std::string::npos) << "0x9A is š in 1250";
  EXPECT_NE(code.find("void VXLoadGermanWords() {}"), std::string::npos) << "no file: no words";
  EXPECT_NE(output.find("note: no words file for it, de, es,"), std::string::npos) << output;

  // A file of no language's name is a fault too.
  folder.write("cz.txt", "");
  // Czech has the code cs, so cz.txt matches no language. The good cs.txt in the same folder does
  // not save the run.
  EXPECT_FALSE(runGenerator(folder, output));
  EXPECT_NE(output.find("vocabulary/words/cz.txt: error: not the words file of a built-in language"), std::string::npos)
      << output;
}

TEST(WordsGenerator, StopsTheBuildAtEveryFaultWithItsLine) {
  struct Case {
    const char* what;
    // Puts one fault into lines that the generator would otherwise accept.
    std::function<void(std::vector<std::string>&)> spoil;
    // Begins with the line number, except for the missing word, which has no line to point to.
    const char* message;  // expected after "cs.txt:"
  };
  auto at = [](TMsgLanguageWords id) { return 2 + static_cast<std::size_t>(id); };
  const Case cases[] = {
      {"unknown name", [&](auto& l) { l[at(VXMSG_OK)] = "VXMSG_Ok\tOK"; },
       "6: error: unknown word name \"VXMSG_Ok\" (did you mean VXMSG_OK?)"},
      {"outside the coverage", [&](auto& l) { l.push_back("VXMSG_HSV\tHSV"); },
       "142: error: VXMSG_HSV (id 136) is outside the Czech words (ids 0-135, 161-163)"},
      {"twice", [&](auto& l) { l.insert(l.begin() + at(VXMSG_CANCEL), l[at(VXMSG_OK)]); },
       "7: error: VXMSG_OK (id 3) is given twice (first on line 6)"},
      {"out of order", [&](auto& l) { std::swap(l[at(VXMSG_OK)], l[at(VXMSG_CANCEL)]); },
       "7: error: VXMSG_OK (id 3) comes after id 4"},
      {"empty text", [&](auto& l) { l[at(VXMSG_OK)] = "VXMSG_OK\t"; }, "6: error: VXMSG_OK (id 3) has an empty text"},
      {"missing word", [&](auto& l) { l.erase(l.begin() + at(VXMSG_CANCEL)); },
       " error: 1 word(s) of the Czech coverage (ids 0-135, 161-163) missing: VXMSG_CANCEL (4)"},
      {"no tab", [&](auto& l) { l[at(VXMSG_OK)] = "VXMSG_OK OK"; }, "6: error: expected <WordName><TAB><text>"},
      {"trailing blank", [&](auto& l) { l[at(VXMSG_OK)] += " "; }, "6: error: VXMSG_OK (id 3): blanks at the start"},
      {"code page", [&](auto& l) { l[at(VXMSG_OK)] = "VXMSG_OK\tO\xE2\x82\xAC\xE3\x81\x8A"; },
       "6: error: VXMSG_OK (id 3): the character U+304A \"\xE3\x81\x8A\" does not exist in code page 1250 of Czech"},
      {"byte-order mark", [&](auto& l) { l[0] = "\xEF\xBB\xBF" + l[0]; }, "1: error: the file begins with a byte-order mark"},
      {"carriage return", [&](auto& l) { l[at(VXMSG_OK)] += "\r"; }, "6: error: carriage return"},
      {"bad UTF-8", [&](auto& l) { l[at(VXMSG_OK)] = "VXMSG_OK\tO\xC3"; }, "6: error: the line is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    // Each case has its own folder, so the check at the end that out.cpp does not exist speaks of
    // this run alone.
    testing::TempFolder folder("vxwords");
    std::vector<std::string> lines = czechLines();
    c.spoil(lines);
    folder.write("cs.txt", joinedLines(lines));
    std::string output;
    EXPECT_FALSE(runGenerator(folder, output)) << c.what;
    // Looks for the text anywhere in the output, so a case may give just the beginning of a
    // message.
    EXPECT_NE(output.find(std::string("vocabulary/words/cs.txt:") + c.message), std::string::npos)
        << c.what << ":\n" << output;
    EXPECT_FALSE(std::filesystem::exists(folder.path("out.cpp"))) << c.what;
  }
}

TEST(WordsGenerator, PlaceholdersKeepTheirKindAndOrder) {
  // Serbian covers the two page words; each line holds one translation.
  const struct {
    TMsgLanguageWords word;
    const char* text;
    bool accepted;
  } cases[] = {
      {VXMSG_Page_X_of_X, "Strana %d od %d", true},
      {VXMSG_Page_X_of_X, "%d. strana od %d", true},
      {VXMSG_Page_X_of_X, "Strana %s od %d", false},
      {VXMSG_Page_X_of_X, "Strana %d", false},
      {VXMSG_Page_X_of_X, "Strana %d od %d (100%)", false},  // a stray % in a formatted text
      {VXMSG_X_Pages, "%d strana", true},
      {VXMSG_PREVIEW, "Pregled %d", false},
      {VXMSG_PREVIEW, "Pregled 100%", true},  // shown unformatted: a plain % is text
  };
  // The page text needs two %d in this order. "%d. strana od %d" keeps them although the words
  // around them moved, "Strana %d" has lost one, and "Strana %s od %d" has one of the wrong kind.
  for (const auto& c : cases) {
    testing::TempFolder folder("vxwords");
    std::string content;
    // Every other Serbian word keeps its English text, so the case's own text decides the result.
    const BuiltInLanguage& serbian = *VXBuiltInLanguage(msSerbian);
    for (int id = 0; id < kMsgWordCount; ++id)
      if (serbian.Covers(id))
        content += wordNames()[id] + "\t" + (id == c.word ? c.text : detail::englishWords[id]) + "\n";
    folder.write("sr.txt", content);
    std::string output;
    EXPECT_EQ(runGenerator(folder, output), c.accepted) << c.text << "\n" << output;
    // A refusal must speak of the placeholders; a file turned down for another fault would not
    // prove the rule.
    if (!c.accepted) { EXPECT_NE(output.find("placeholders"), std::string::npos) << output; }
  }
  // Full-size display: a plain %, never a placeholder.
  for (const auto& [text, accepted] : std::vector<std::pair<std::string, bool>>{
           {"Volle Gr\xC3\xB6\xC3\x9F" "e (100 %)", true}, {"Volle Gr\xC3\xB6\xC3\x9F" "e", false},
           {"Volle Gr\xC3\xB6\xC3\x9F" "e (100%%)", false}, {"Volle Gr\xC3\xB6\xC3\x9F" "e (%d%%)", false}}) {
    testing::TempFolder folder("vxwords");
    std::string content;
    // German covers every id, so unlike the Serbian file this one needs no test of the coverage.
    for (int id = 0; id < kMsgWordCount; ++id) {
      // The generator refuses blanks at the ends of a text, and an English word that has them
      // would fail the file before the full-size text is judged. They are cut off here.
      std::string english = detail::englishWords[id];
      while (!english.empty() && english.back() == ' ') english.pop_back();
      while (!english.empty() && english.front() == ' ') english.erase(0, 1);
      content += wordNames()[id] + "\t" + (id == VXMsg_DisplayTheImageAtFullSize ? text : english) + "\n";
    }
    folder.write("de.txt", content);
    std::string output;
    EXPECT_EQ(runGenerator(folder, output), accepted) << text << "\n" << output;
  }
}

}  // namespace
}  // namespace varnexa
