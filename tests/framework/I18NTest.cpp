// Two-language texts from a real "words" file under the built-in resources,
// with the channel's language answered (and switched) by the simulated plug-in.
#include "framework/texts/I18N.h"

#include <filesystem>
#include <set>

#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/ui/text/Font.h"
#include "framework/core/SettingReader.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using Engine::SystemLanguage;
using nlohmann::json;

class I18NTest : public ArboTest::SwitchesFixture {
 protected:
  // The base set-up runs first, then the channel answers "english" to question 1402, so each test
  // starts in English unless it changes the answer.
  void SetUp() override {
    SwitchesFixture::SetUp();
    UseChannel({{"1402", "english"}});
  }
  void WriteWords(const std::string& text) { WriteAppFile("Resources/words.txt", text); }
  void SpeakChinese() { SetChannelAnswer(1402, "chinese"); }
  void SpeakEnglish() { SetChannelAnswer(1402, "english"); }
  // The row as both languages read it: "en / zh".
  std::string Both(const std::string& key) {
    // The answer must change before each lookup, because Get asks the channel as it runs. The
    // channel is left on Chinese, so a test that goes on in English has to switch back itself.
    SpeakEnglish();
    std::string en = I18N::Get(key);
    SpeakChinese();
    std::string zh = I18N::Get(key);
    return en + " / " + zh;
  }
  // Takes the fields as a JSON object in text form and wraps them in the asset envelope, so a test
  // writes only the part it cares about.
  void WriteSettings(const std::string& fields) {
    WriteAppFile("Resources/SettingAsset.asset", R"({"type": "SettingAsset", "fields": )" + fields + "}");
  }
};

TEST_F(I18NTest, WordRowsAsEachLanguageReadsThem) {
  // Each row covers one parsing rule. The key ends at the first "=", so "EQUALS=a=b" has the key
  // EQUALS and the text "a=b". The text splits at "|||", and a third part is dropped. A backslash
  // followed by n becomes a line break, while a lone trailing backslash stays. Spaces around key
  // and text are kept.
  WriteWords(
      "GREETING=Hello|||你好\n"
      "# COMMENT=Skipped|||跳过\n"
      "#NOSPACE=Skipped\n"
      "no equals sign here\n"
      "\n"
      "   \n"
      "WINDOWS=Line|||行\r\n"
      "ONLY_EN=Same in both\n"
      "EMPTY_ZH=Hi|||\n"
      "EMPTY=\n"
      "BREAK=one\\ntwo|||一\\n二\n"
      "EQUALS=a=b|||甲=乙\n"
      " SPACED = left |||  right \n"
      "THREE=en|||zh|||more\n"
      "LONE_CR=a\rb|||c\n"
      "=no key|||无键\n"
      "TRAILING_BACKSLASH=ends\\|||结\\\n"
      "LAST=no newline|||无换行");
  struct Row {
    std::string key;
    std::string both;
  };
  // A row without "|||" serves both languages, but one with nothing after it is empty in Chinese,
  // as ONLY_EN and EMPTY_ZH show. The carriage return before a line end goes; the one inside
  // LONE_CR stays.
  const std::vector<Row> rows = {
      {"GREETING", "Hello / 你好"},
      {"WINDOWS", "Line / 行"},
      {"ONLY_EN", "Same in both / Same in both"},
      {"EMPTY_ZH", "Hi / "},
      {"EMPTY", " / "},
      {"BREAK", "one\ntwo / 一\n二"},
      {"EQUALS", "a=b / 甲=乙"},
      {" SPACED ", " left  /   right "},
      {"THREE", "en / zh"},
      {"LONE_CR", "a\rb / c"},
      {"", "no key / 无键"},
      {"TRAILING_BACKSLASH", "ends\\ / 结\\"},
      {"LAST", "no newline / 无换行"},
  };
  for (const Row& r : rows) EXPECT_EQ(Both(r.key), r.both) << r.key;
  // EMPTY and EMPTY_ZH gave empty texts above without an error, so a present key with an empty
  // text differs from a missing key.
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());

  // Skipped rows are not in the table.
  for (const std::string key : {"# COMMENT", "#NOSPACE", "COMMENT", "no equals sign here", "SPACED", "   "}) {
    // Cleared for each key so that the comparison below sees exactly one error, the one for this
    // key.
    ClearLog();
    EXPECT_EQ(I18N::Get(key), "") << key;
    EXPECT_EQ(LogOf(Engine::LogLevel::Error), std::vector<std::string>{"No text for :" + key});
  }
}

TEST_F(I18NTest, ALaterRowOfTheSameKeyWinsWithOneWarning) {
  WriteWords("TWICE=first|||一\nOTHER=x|||乙\nTWICE=second|||二\n");
  EXPECT_EQ(I18N::Get("TWICE"), "second");
  EXPECT_EQ(I18N::Get("OTHER"), "x");
  SpeakChinese();
  EXPECT_EQ(I18N::Get("TWICE"), "二");
  EXPECT_EQ(I18N::Get("OTHER"), "乙");
  // Two reads, one per language: each warns once.
  EXPECT_EQ(LogCount("I18N: the word table repeats the key \"TWICE\"; the later row wins"), 2);
  // The total equals the count of repeat warnings, so the row OTHER, which sits between the two,
  // adds no warning.
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 2u);
}

TEST_F(I18NTest, TheChannelSwitchesTheLanguageBetweenTwoCalls) {
  WriteWords("GREETING=Hello|||你好\n");
  EXPECT_EQ(I18N::Get("GREETING"), "Hello");
  EXPECT_FALSE(I18N::isChinese());
  SpeakChinese();
  EXPECT_EQ(I18N::Get("GREETING"), "你好");
  EXPECT_TRUE(I18N::isChinese());
  SpeakEnglish();
  // Switching back works as well as switching away: the lookup follows the latest answer, not the
  // first one.
  EXPECT_EQ(I18N::Get("GREETING"), "Hello");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(I18NTest, EveryLookupAsksTheChannelOnceAndIsChineseDoesNot) {
  WriteWords("A=a|||甲\n");
  EXPECT_EQ(I18N::Get("A"), "a");  // set-up asks once, the lookup once
  EXPECT_EQ(LanguageQuestions(), 2);
  EXPECT_EQ(I18N::Get("A"), "a");
  EXPECT_EQ(I18N::Get("missing"), "");
  // Two more lookups after the count of 2 make 4, so a missing key costs a question just like one
  // that is found.
  EXPECT_EQ(LanguageQuestions(), 4);
  SpeakChinese();
  // The channel already says Chinese, but isChinese reports the language of the last check, which
  // was still English.
  EXPECT_FALSE(I18N::isChinese());  // not asked again
  EXPECT_EQ(LanguageQuestions(), 4);
  EXPECT_EQ(I18N::Get("A"), "甲");
  EXPECT_TRUE(I18N::isChinese());
  // One question at set-up plus four lookups, counting the missing key, gives five identical
  // calls; the two isChinese calls add none.
  EXPECT_EQ(CallsOf(ArboTest::kChannelClass, ArboTest::kChannelMethod), ArgLists(5, Args(1402, "")));
}

TEST_F(I18NTest, IsChineseOnFirstUseTakesTheLanguageOfTheSetUp) {
  WriteWords("A=a|||甲\n");
  SpeakChinese();
  EXPECT_TRUE(I18N::isChinese());
  // The first use triggers the set-up and its single question; isChinese adds no question of its
  // own.
  EXPECT_EQ(LanguageQuestions(), 1);
}

TEST_F(I18NTest, ALanguageChangeReadsTheTableAgain) {
  WriteWords("OLD=old|||旧\n");
  EXPECT_EQ(I18N::Get("OLD"), "old");
  // The file changes; the same language keeps the table read at first use.
  WriteWords("NEW=new|||新\n");
  EXPECT_EQ(I18N::Get("OLD"), "old");
  // The new row is on disk but not in the table yet, since a lookup in an unchanged language does
  // not go back to the file.
  EXPECT_EQ(I18N::Get("NEW"), "");
  // A change of language reads the file again, and the new table replaces the old one.
  SpeakChinese();
  EXPECT_EQ(I18N::Get("NEW"), "新");
  ClearLog();
  EXPECT_EQ(I18N::Get("OLD"), "");
  EXPECT_EQ(LogOf(Engine::LogLevel::Error), std::vector<std::string>{"No text for :OLD"});
}

TEST_F(I18NTest, TheDeviceLanguageDecidesWhenTheChannelNamesNone) {
  WriteWords("A=a|||甲\n");
  struct Case {
    // Held as JSON so that null can stand for no answer at all, as distinct from an empty string;
    // it becomes nullopt when the answer is set.
    json answer;
    SystemLanguage device;
    std::string text;
  };
  using enum SystemLanguage;
  // A recognised answer beats the device: "english" on a Chinese device reads "a". An empty,
  // absent or unknown answer leaves the choice to the device, so "klingon" on ChineseTraditional
  // reads the Chinese text. "Chinese" with a capital on a Japanese device reads "a", so the match
  // is case-sensitive.
  const std::vector<Case> cases = {
      {"", ChineseTraditional, "甲"}, {"", ChineseSimplified, "甲"}, {nullptr, Chinese, "甲"},
      {"", English, "a"},             {"Chinese", Japanese, "a"},    {"english", Chinese, "a"},
      {"chinese", English, "甲"},     {"klingon", ChineseTraditional, "甲"},
  };
  for (const Case& c : cases) {
    SetChannelAnswer(1402, c.answer.is_null() ? std::nullopt : std::optional<std::string>(c.answer.get<std::string>()));
    Engine::Application::SetSystemLanguage(c.device);
    EXPECT_EQ(I18N::Get("A"), c.text) << c.answer.dump() << " on " << Engine::SystemLanguageName(c.device);
  }
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(I18NTest, WithoutAWordTableEveryTextIsEmpty) {
  // A missing table is logged and the lookup still returns, with an empty text and the usual error
  // for the key.
  EXPECT_EQ(I18N::Get("A"), "");
  EXPECT_TRUE(LogContains("I18N: no built-in text resource \"words\"; every text is empty"));
  EXPECT_TRUE(LogContains("No text for :A"));
}

TEST_F(I18NTest, AByteOrderMarkIsNotPartOfTheFirstKey) {
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows; joined up, the F of FIRST would become part of the last escape.
  WriteWords("\xEF\xBB\xBF" "FIRST=first|||一\n");
  EXPECT_EQ(I18N::Get("FIRST"), "first");
}

TEST_F(I18NTest, TheTableStartsAgainWithEveryRun) {
  WriteWords("A=a|||甲\n");
  SpeakChinese();
  EXPECT_EQ(I18N::Get("A"), "甲");
  // The old runtime is destroyed before the new one is built. A plain assignment would construct
  // the second while the first still existed.
  mRuntime.reset();
  mRuntime = std::make_unique<Engine::Runtime>();
  UseChannel({{"1402", "english"}});
  WriteWords("B=b|||乙\n");
  // The key of the first run is gone, so the table did not outlive its runtime.
  EXPECT_EQ(I18N::Get("A"), "");
  EXPECT_EQ(I18N::Get("B"), "b");
  EXPECT_FALSE(I18N::isChinese());
}

TEST_F(I18NTest, FontsComeFromTheBuiltInResourcesAfterTheLanguageCheck) {
  Engine::Font::RegisterFileKinds();
  const std::filesystem::path face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The test needs a real font file from the machine; stopping here gives a clearer failure than
  // the copy below would.
  ASSERT_TRUE(std::filesystem::exists(face));
  std::filesystem::create_directories(mAppDir / "Resources/Font");
  std::filesystem::copy_file(face, mAppDir / "Resources/Font/simhei.ttf");
  WriteWords("A=a|||甲\n");

  std::shared_ptr<Engine::Font> regular = I18N::Font(false);
  ASSERT_NE(regular, nullptr);
  EXPECT_EQ(regular->GetName(), "simhei");
  // A missing face gives null, and the miss is not final: once the file is copied in below, the
  // next bold request finds it.
  EXPECT_EQ(I18N::Font(true), nullptr);  // no bold face shipped
  std::filesystem::copy_file(face, mAppDir / "Resources/Font/SourceHanSansSC-Bold.ttf");
  SpeakChinese();
  std::shared_ptr<Engine::Font> bold = I18N::Font(true);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->GetName(), "SourceHanSansSC-Bold");
  EXPECT_TRUE(I18N::isChinese());  // the font call checked the language
  // One question at set-up and one for each of the three Font calls; isChinese adds none.
  EXPECT_EQ(LanguageQuestions(), 4);
}

// ---------------------------------------------------------------- promotion games

TEST_F(I18NTest, PromotionGamesMatchTheChannelNameInTheirKey) {
  // The channel name "GooglePlay" is matched inside the key without regard to case, so the tiger
  // entry qualifies and the lion entry does not. The first and last keys are equal in lower case
  // and count as one game.
  WriteSettings(R"({"PromoteGames": [
      {"key": "Panda_GooglePlay", "value": "https://a"}, {"key": "tiger_googleplay_2", "value": "https://b"},
      {"key": "lion_huawei", "value": "https://c"}, {"key": "PANDA_GOOGLEPLAY", "value": "https://d"}]})");
  UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring", {{"126", "GooglePlay"}}}}},
                         {ArboTest::kChannelClass, {{ArboTest::kChannelMethod, {{"1402", "english"}}}}}}}});
  // A fixed seed makes the draws repeatable, and 200 of them over two candidates are enough to
  // show both.
  Engine::Random::InitState(7);
  std::set<std::string> picked;
  for (int i = 0; i < 200; ++i) {
    std::optional<keyValuePair> game = I18N::GetRandomPromoteGame();
    ASSERT_TRUE(game);
    picked.insert(game->key + " " + game->value);
  }
  // The later entry of the same lower-case key replaced the earlier one, in its place.
  EXPECT_EQ(picked, (std::set<std::string>{"PANDA_GOOGLEPLAY https://d", "tiger_googleplay_2 https://b"}));
}

TEST_F(I18NTest, NoKeyOfTheChannelAnswersNoneAndAnEmptyChannelMatchesAll) {
  WriteSettings(R"({"PromoteGames": [{"key": "a_x", "value": "1"}, {"key": "b_y", "value": "2"}]})");
  UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring", {{"126", "huawei"}}}}}}}});
  // Neither "a_x" nor "b_y" contains "huawei", so there is nothing to draw from and the answer is
  // none, not an arbitrary game.
  EXPECT_EQ(I18N::GetRandomPromoteGame(), std::nullopt);

  // The channel name is kept for the run; in a fresh one the plug-in names none, and "" matches every key.
  mRuntime.reset();
  mRuntime = std::make_unique<Engine::Runtime>();
  UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring", {{"126", nullptr}}}}}}}});
  std::set<std::string> picked;
  Engine::Random::InitState(3);
  for (int i = 0; i < 100; ++i) picked.insert(I18N::GetRandomPromoteGame()->value);
  EXPECT_EQ(picked, (std::set<std::string>{"1", "2"}));
}

TEST_F(I18NTest, AnEmptyPromotionListIsTriedAgainAtTheNextUse) {
  WriteSettings(R"({"PromoteGames": []})");
  EXPECT_EQ(I18N::GetRandomPromoteGame(), std::nullopt);
  // The entry is added to the loaded settings object, not the file. The next call sees it, so the
  // empty result of the first call was not kept.
  SettingReader::ScriptableObject()->PromoteGames = {keyValuePair("late_one", "https://late")};
  std::optional<keyValuePair> game = I18N::GetRandomPromoteGame();
  ASSERT_TRUE(game);
  EXPECT_EQ(game->value, "https://late");
}

TEST_F(I18NTest, WithoutASettingsAssetThereIsNoPromotionGame) {
  EXPECT_EQ(I18N::GetRandomPromoteGame(), std::nullopt);
}

}  // namespace
