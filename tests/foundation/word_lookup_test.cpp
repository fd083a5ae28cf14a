/*
 * Tests the word table behind VXGetMsgWord: the built-in English texts, the switch between
 * languages and the caller's custom words. A lookup reloads the table when the language in the
 * global settings differs from the loaded one. A load starts from English, lets the installed hook
 * write translations over it and puts custom words of that language on top. Settings, table,
 * custom list and hook are global, so the fixture resets them before and after its tests.
 * VXSetLanguage loads a language directly and leaves the setting alone.
 */
#include "foundation/word_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

// Every test starts with English asked for and loaded, no custom words and no
// language loader, and leaves the same behind.
class WordsFixture : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // The custom list and the hook are cleared before VXSetLanguage, so the load at the end sees
  // neither. In TearDown the order matters for another reason: an ItalianLoader is a local of the
  // test body and already gone, so its hook must not run again.
  static void reset() {
    DestroySingletonInstance();
    VXCustomWords().clear();
    SetMsgLanguageLoaderHook(nullptr);
    VXGetGlobalSettings()->SetMsgLanguage(msEnglish);
    VXSetLanguage(msEnglish);
  }

  static void ask(TMsgLanguage language) { VXGetGlobalSettings()->SetMsgLanguage(language); }
};

// A loader standing in for the vocabulary's: it translates two words of
// Italian and counts how often it runs.
struct ItalianLoader {
  std::vector<TMsgLanguage> calls;

  void install() {
    // The lambda holds this, so the loader must live as long as the hook is used. The call is
    // recorded before the language is checked, so calls also shows runs that translated nothing.
    SetMsgLanguageLoaderHook([this](TMsgLanguage language) {
      calls.push_back(language);
      if (language != msItalian) return;
      VXWordTable()[VXMSG_PREVIEW] = "Anteprima";
      VXWordTable()[VXMSG_LEVELS] = "Livelli";
    });
  }
};

TEST(WordsEnglishTable, HoldsEveryWordInIdOrder) {
  ASSERT_EQ(std::size(detail::englishWords), 845u);
  for (std::size_t id = 0; id < std::size(detail::englishWords); ++id) {
    ASSERT_NE(detail::englishWords[id], nullptr) << id;
    EXPECT_GT(std::strlen(detail::englishWords[id]), 0u) << "word " << id << " has no text";
  }

  // Spot checks of the pairing between ids and texts: a word left out or added in the array would
  // shift those behind it, and an id would then give its neighbour's text.
  const struct {
    TMsgLanguageWords id;
    const char* text;
  } known[] = {
      {VXMSG_PREVIEW, "Preview"},
      {VXMSG_OK, "OK"},
      {VXMSG_LUMINOSITY, "Luminosity"},
      {VXMSG_Page_X_of_X, "Page %d of %d"},
      {VXMsg_XIsNotAValidFolder, "\"%s\" is not a valid folder"},
      {VXMsg_Rotate180, "Rotate 180\xC2\xB0"},
      {VXMsg_ZoomToX, "Zoom to %d%%"},
      {VXMsg_AdjustTheCurvatureOfTheLine, "Adjust the curvature of the line"},
  };
  for (const auto& word : known) EXPECT_STREQ(detail::englishWords[word.id], word.text) << word.id;
}

TEST(WordsEnglishTable, OnlyTheFontSizeWordsShareTheirTexts) {
  // Ids are collected in rising order, so the lists can be compared directly. A newly duplicated
  // text would turn up as an extra entry in shared.
  std::map<std::string, std::vector<int>> idsOfText;
  for (std::size_t id = 0; id < std::size(detail::englishWords); ++id)
    idsOfText[detail::englishWords[id]].push_back(static_cast<int>(id));
  std::map<std::string, std::vector<int>> shared;
  for (const auto& [text, ids] : idsOfText)
    if (ids.size() > 1) shared[text] = ids;
  const std::map<std::string, std::vector<int>> expected{
      {"Enlarge Font", {VXMsg_IncreaseFontSize, VXMsg_EnlargeFont}},
      {"Reduce Font", {VXMsg_DecreaseFontSize, VXMsg_ReduceFont}},
  };
  EXPECT_EQ(shared, expected);
}

using WordsLookup = WordsFixture;

TEST_F(WordsLookup, FirstLookupFillsTheTableForTheCurrentLanguage) {
  // Loading German makes the loaded language differ from the setting, which is English, and so
  // forces the next lookup to reload. That reload has to overwrite the stale entry.
  VXSetLanguage(msGerman);  // anything but what the settings ask for
  VXWordTable()[VXMSG_OK] = "stale";
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "OK");
  EXPECT_EQ(VXLoadedLanguage(), msEnglish);
  EXPECT_EQ(VXGetMsgWord(VXMsg_EnlargeFont), "Enlarge Font");
  EXPECT_EQ(VXGetMsgWord(VXMsg_IncreaseFontSize), "Enlarge Font");
}

TEST_F(WordsLookup, SwitchesOnlyWhenTheLanguageChanges) {
  ItalianLoader loader;
  loader.install();
  ask(msItalian);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Anteprima");
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Anteprima");
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "OK") << "a word the language lacks stays English";
  EXPECT_EQ(loader.calls, std::vector<TMsgLanguage>{msItalian}) << "the table is loaded once";

  ask(msEnglish);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Preview");
  EXPECT_EQ(VXGetMsgWord(VXMSG_LEVELS), "Levels") << "nothing of Italian survives the switch";
  EXPECT_EQ(loader.calls.size(), 1u) << "English has no loader of its own";
}

TEST_F(WordsLookup, LanguagesWithoutWordsOfTheirOwnShowEnglish) {
  ItalianLoader loader;
  loader.install();
  // For these three values the loader is not even called, yet the number is kept as the loaded
  // language.
  for (TMsgLanguage language : {msSystem, static_cast<TMsgLanguage>(25), static_cast<TMsgLanguage>(254)}) {
    VXSetLanguage(language);
    EXPECT_EQ(VXLoadedLanguage(), static_cast<uint8_t>(language));
    EXPECT_EQ(VXWordTable()[VXMSG_PREVIEW], "Preview") << int(language);
  }
  EXPECT_TRUE(loader.calls.empty());

  // Without an installed loader a translated language shows English too.
  SetMsgLanguageLoaderHook(nullptr);
  ask(msJapanese);
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "Cancel");
}

TEST_F(WordsLookup, IdsOutsideTheTableGiveEmptyTextAndCannotBeCustomised) {
  // The last index is 844, so 845 is the first id past the table. Registration raises before
  // anything is stored, which the custom list confirms below.
  for (int id : {845, 846, 0xFFFF}) {
    const auto word = static_cast<TMsgLanguageWords>(id);
    EXPECT_EQ(VXGetMsgWord(word), "") << id;
    EXPECT_THROW(VXSetCustomWord(msEnglish, word, "x"), EArgumentOutOfRangeException) << id;
    EXPECT_THROW(VXSetCustomWordA(msEnglish, word, "x"), EArgumentOutOfRangeException) << id;
  }
  EXPECT_TRUE(VXCustomWords().empty());

  // A record put in the list by other means is never stored past the table.
  VXCustomWords().push_back({msEnglish, static_cast<TMsgLanguageWords>(900), "x"});
  VXApplyCustomWords();
  EXPECT_EQ(VXWordTable().size(), 845u);
}

using WordsCustom = WordsFixture;

TEST_F(WordsCustom, ShowOnlyWhileTheirLanguageIsLoaded) {
  ItalianLoader loader;
  loader.install();
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Preview");

  VXSetCustomWord(msEnglish, VXMSG_PREVIEW, "Look");
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Look") << "a word of the loaded language shows at once";

  // Three records now share one id and differ by language; a load picks the one of its own
  // language.
  VXSetCustomWord(msItalian, VXMSG_PREVIEW, "Guarda");
  VXSetCustomWord(msFrench, VXMSG_PREVIEW, "Aper\xC3\xA7u");
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Look") << "another language's word waits";

  ask(msItalian);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Guarda") << "the custom word goes over the translation";
  EXPECT_EQ(VXGetMsgWord(VXMSG_LEVELS), "Livelli");

  ask(msFrench);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Aper\xC3\xA7u");

  ask(msEnglish);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Look");
  ask(msGerman);
  EXPECT_EQ(VXGetMsgWord(VXMSG_PREVIEW), "Preview") << "no German word was given";
}

TEST_F(WordsCustom, ARegistrationReplacesItsPairInPlace) {
  VXSetCustomWord(msEnglish, VXMSG_OK, "Fine");
  VXSetCustomWord(msItalian, VXMSG_OK, "Bene");
  VXSetCustomWord(msEnglish, VXMSG_OK, "Good");
  // Three registrations leave two records, since language and id together form the key. The
  // English one keeps position 0 and takes the new text.
  ASSERT_EQ(VXCustomWords().size(), 2u);
  EXPECT_EQ(VXCustomWords()[0].Language, msEnglish);
  EXPECT_EQ(VXCustomWords()[0].Translation, "Good");
  EXPECT_EQ(VXCustomWords()[1].Translation, "Bene");
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "Good");
}

TEST_F(WordsCustom, AnEmptyTextHidesNothingUntilTheNextLoad) {
  VXSetCustomWord(msEnglish, VXMSG_OK, "Fine");
  VXSetCustomWord(msEnglish, VXMSG_OK, "");
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "Fine") << "the table keeps the word it had";
  // This load refills the table and so drops "Fine". The second registration has already replaced
  // that text in the custom list, so going back to English cannot restore it.
  ask(msGerman);
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "OK");
  ask(msEnglish);
  EXPECT_EQ(VXGetMsgWord(VXMSG_OK), "OK") << "a reload brings the built-in word back";
}

TEST_F(WordsCustom, SystemWordsShowOnlyWithTheSystemLanguageLoaded) {
  VXSetCustomWord(msSystem, VXMSG_CANCEL, "Stop");
  EXPECT_EQ(VXGetMsgWord(VXMSG_CANCEL), "Cancel");
  VXSetLanguage(msSystem);
  // Read straight from the table: the setting is still English, so VXGetMsgWord would load English
  // again and "Stop" would be gone.
  EXPECT_EQ(VXWordTable()[VXMSG_CANCEL], "Stop");
  EXPECT_EQ(VXWordTable()[VXMSG_OK], "OK");
}

// One byte stands for different letters in different code pages: 0xC4 is Д in 1251 but Ä in 1252.
// The language given with the text therefore decides which UTF-8 word reaches the table.
TEST_F(WordsCustom, EightBitTextIsReadInTheCodePageOfItsLanguage) {
  const struct {
    TMsgLanguage language;
    const char* bytes;
    const char* text;
  } cases[] = {
      {msRussian, "\xC4\xE0", "\xD0\x94\xD0\xB0"},                  // 1251: Да
      {msPolish, "\xB3\xF3\xBF\xEA\xA5", "\xC5\x82\xC3\xB3\xC5\xBC\xC4\x99\xC4\x84"},  // 1250: łóżęĄ
      {msTurkish, "\xFD\xF0", "\xC4\xB1\xC4\x9F"},                  // 1254: ığ
      {msJapanese, "\x93\xFA", "\xE6\x97\xA5"},                     // 932: 日
      {msSystem, "\xE9\x80", "\xC3\xA9\xE2\x82\xAC"},               // 1252: é€
      {msEnglish, "\xE9", "\xC3\xA9"},                              // 1252: é
  };
  for (const auto& c : cases) {
    VXSetCustomWordA(c.language, VXMSG_OK, c.bytes);
    VXSetLanguage(c.language);
    EXPECT_EQ(VXWordTable()[VXMSG_OK], c.text) << int(c.language);
  }
}

}  // namespace
}  // namespace varnexa
