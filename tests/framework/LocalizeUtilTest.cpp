/*
 * Checks how LocalizeUtil settles the game's language: a test scripts the channel's answer to
 * question 1402, asks for the language, then compares the cached name with the Language field of
 * the settings. The first question makes the decision and later ones read the cached name, so
 * settings file and channel answer have to be in place before it.
 */
#include "framework/texts/LocalizeUtil.h"

#include "engine/core/Application.h"
#include "framework/core/SettingReader.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using Engine::SystemLanguage;
using nlohmann::json;

class LocalizeUtilTest : public ArboTest::SwitchesFixture {
 protected:
  void WriteSettings(int language) {
    WriteAppFile("Resources/SettingAsset.asset",
                 R"({"type": "SettingAsset", "fields": {"Language": )" + std::to_string(language) + "}}");
  }
};

TEST_F(LocalizeUtilTest, TheChannelLanguageIsWrittenIntoTheSettings) {
  struct Case {
    json answer;
    SystemLanguage device;
    std::string name;
    SystemLanguage stored;
  };
  using enum SystemLanguage;
  // The match is exact: "Chinese" on an English device ends as english. An empty or null answer
  // leaves the choice to the device, where the Chinese variants give chinese and French gives
  // english.
  const std::vector<Case> cases = {
      {"chinese", English, "chinese", Chinese},       {"english", Chinese, "english", English},
      {"", ChineseTraditional, "chinese", Chinese},   {nullptr, ChineseSimplified, "chinese", Chinese},
      {"", French, "english", English},               {"Chinese", English, "english", English},
  };
  for (const Case& c : cases) {
    // reset() comes first so that the old runtime is gone before the new one is built; plain
    // assignment would have both alive for a moment. The new runtime starts with currentLanguage
    // unset.
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    // Korean is the result of no case, so a match below proves that the decision wrote the
    // setting.
    WriteSettings(static_cast<int>(SystemLanguage::Korean));
    UseChannel({{"1402", c.answer}});
    Engine::Application::SetSystemLanguage(c.device);
    EXPECT_FALSE(LocalizeUtil::currentLanguage);
    EXPECT_EQ(LocalizeUtil::GetLanguage(), c.name) << c.answer.dump();
    EXPECT_EQ(LocalizeUtil::currentLanguage.Value(), c.name);
    EXPECT_EQ(SettingReader::ScriptableObject()->Language, c.stored) << c.answer.dump();
    EXPECT_EQ(LocalizeUtil::IsChinese(), c.name == "chinese");
  }
}

TEST_F(LocalizeUtilTest, TheLanguageIsDecidedOnce) {
  WriteSettings(1);
  UseChannel({{"1402", "chinese"}});
  EXPECT_TRUE(LocalizeUtil::IsChinese());
  SetChannelAnswer(1402, "english");
  EXPECT_TRUE(LocalizeUtil::IsChinese());
  EXPECT_EQ(LocalizeUtil::GetLanguage(), "chinese");
  EXPECT_EQ(LanguageQuestions(), 1);
  // An explicit decision asks again.
  LocalizeUtil::SetLanuage();
  EXPECT_EQ(LocalizeUtil::GetLanguage(), "english");
  EXPECT_EQ(SettingReader::ScriptableObject()->Language, SystemLanguage::English);
  EXPECT_EQ(LanguageQuestions(), 2);
}

TEST_F(LocalizeUtilTest, AnEmptyNameIsDecidedAgain) {
  WriteSettings(1);
  UseChannel({{"1402", "chinese"}});
  // An empty name counts as undecided, so the channel is still asked once.
  LocalizeUtil::currentLanguage = "";
  EXPECT_EQ(LocalizeUtil::GetLanguage(), "chinese");
  EXPECT_EQ(LanguageQuestions(), 1);
}

TEST_F(LocalizeUtilTest, WithoutSettingsTheDecisionIsUsedAsItIs) {
  UseChannel({{"1402", "chinese"}});
  EXPECT_EQ(LocalizeUtil::GetLanguage(), "chinese");
  // The missing asset is logged, yet the channel's answer stands.
  EXPECT_TRUE(LogContains("Resources 资源目录中无法找到 配置文件 -> SettingAsset"));
}

}  // namespace
