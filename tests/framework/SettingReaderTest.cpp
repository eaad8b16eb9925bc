/*
 * Checks how the game's settings asset is found, filled from its file and kept, and which defaults
 * and joined texts a new asset has. The tests write JSON assets into the app's Resources folder
 * and read them back through the reader, which prefers the sub-game's asset to the container's and
 * keeps the first object it finds. ScriptableObject and Find share that kept object; they differ
 * in that only the former logs when there is no asset. A failed read is not kept, so files may be
 * written after it.
 */
#include "framework/core/SettingReader.h"

#include <filesystem>

#include "tests/support/TestEngine.h"

namespace {

class SettingReaderTest : public ArboTest::TestEngine {
 protected:
  // The fields text is pasted into the JSON unchanged, so it has to be a complete object, "{}"
  // when no field is set.
  void WriteAsset(const std::string& name, const std::string& fields) {
    WriteAppFile("Resources/" + name + ".asset", R"({"type": "SettingAsset", "fields": )" + fields + "}");
  }
  static constexpr const char* kMissing = "Resources 资源目录中无法找到 配置文件 -> SettingAsset";
};

TEST_F(SettingReaderTest, ContainerAssetIsReadWithItsFieldsAndCachedWithoutLogs) {
  // Enums are stored as numbers: 2 is read as Chinese, 1 as WebHtml, and the positions 0, 2, 4, 6,
  // 7 as the four corners and Left. The second promoted game has no value, which leaves an empty
  // text.
  WriteAsset("SettingAsset", R"({
    "Language": 2, "GameName": "Farm", "IsNeedHotFix": false, "IsUsingServer": true,
    "PromoteGames": [{"key": "farm", "value": "Farm Fun"}, {"key": "zoo"}],
    "CommandPostions": [0, 2, 4, 6, 7], "DeployTarget": 1, "AdIds": ["r", "b"]})");
  SettingAsset* asset = SettingReader::ScriptableObject();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->Language, Engine::SystemLanguage::Chinese);
  EXPECT_EQ(asset->GameName, "Farm");
  EXPECT_FALSE(asset->IsNeedHotFix);
  EXPECT_TRUE(asset->IsUsingServer);
  ASSERT_EQ(asset->PromoteGames.size(), 2u);
  EXPECT_EQ(asset->PromoteGames[0].key, "farm");
  EXPECT_EQ(asset->PromoteGames[0].value, "Farm Fun");
  EXPECT_EQ(asset->PromoteGames[1].value, "");
  EXPECT_EQ(asset->CommandPostions,
            (std::vector<CommandPosEnum>{CommandPosEnum::LeftTop, CommandPosEnum::RightTop, CommandPosEnum::RightBottom,
                                         CommandPosEnum::LeftBottom, CommandPosEnum::Left}));
  EXPECT_EQ(asset->DeployTarget, SettingAsset::DeployTargetEnum::WebHtml);
  EXPECT_EQ(asset->AdIds, (std::vector<std::string>{"r", "b"}));
  // Fields the file leaves out keep a new asset's values.
  EXPECT_TRUE(asset->IsStaging);
  EXPECT_EQ(asset->code2, "ISBN 999-9-999-9999-9");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());

  // Later reads answer the cached object, even once the file is gone; changes stay on it.
  asset->IsNeedHotFix = true;
  // With the file gone a fresh read would answer null. The file also said false for IsNeedHotFix,
  // so the true read below comes from the kept object.
  std::filesystem::remove(mAppDir / "Resources/SettingAsset.asset");
  EXPECT_EQ(SettingReader::ScriptableObject(), asset);
  EXPECT_TRUE(SettingReader::ScriptableObject()->IsNeedHotFix);
}

TEST_F(SettingReaderTest, SubGameAssetWinsOverTheContainers) {
  WriteAsset("SettingAsset", R"({"GameName": "Container"})");
  // Written after the container's asset but before the first read, since the choice is kept from
  // then on.
  WriteAsset("SubGameSettingAsset", R"({"GameName": "SubGame"})");
  ASSERT_NE(SettingReader::ScriptableObject(), nullptr);
  EXPECT_EQ(SettingReader::ScriptableObject()->GameName, "SubGame");
}

TEST_F(SettingReaderTest, NeitherAssetLogsOnEveryReadAndAnswersNone) {
  EXPECT_EQ(SettingReader::ScriptableObject(), nullptr);
  EXPECT_EQ(SettingReader::ScriptableObject(), nullptr);
  // One line for each failed read shows that the reader searches again each time.
  EXPECT_EQ(LogCount(kMissing), 2);
  // A later read tries again and finds an asset that appeared meanwhile.
  WriteAsset("SettingAsset", "{}");
  EXPECT_NE(SettingReader::ScriptableObject(), nullptr);
  EXPECT_EQ(LogCount(kMissing), 2);
}

TEST(SettingAssetTest, NewAssetTextsAndDefaults) {
  SettingAsset asset;
  EXPECT_EQ(asset.Language, Engine::SystemLanguage::English);
  EXPECT_EQ(asset.GameName, "GameTemplate");
  EXPECT_TRUE(asset.IsNeedHotFix);
  EXPECT_TRUE(asset.IsStaging);
  EXPECT_EQ(asset.DeployTarget, SettingAsset::DeployTargetEnum::Oppo);
  // Each of the three parts is followed by a slash even when empty. BaseUrl is therefore given
  // without a closing slash, or the address would hold two in a row.
  EXPECT_EQ(asset.GetBaseUrl(), "///");

  asset.BaseUrl = "https://cdn";
  asset.RootFolder = "app";
  asset.BuildTime = "202401";
  EXPECT_EQ(asset.GetBaseUrl(), "https://cdn/app/202401/");

  // The codes are not joined by number: 6, 3 and 2 stand on the first line, 1, 4 and 5 on the
  // second.
  EXPECT_EQ(asset.GetCopyRightString(), asset.code6 + " " + asset.code3 + " " + asset.code2 + "\n" + asset.code1 +
                                            " " + asset.code4 + " " + asset.code5);
  // The comparison above would hold for whatever the codes contain; this one fixes the actual text
  // of the first.
  EXPECT_EQ(asset.GetCopyRightString().find("文网游备字〔999〕Ｍ-CSG 999号 "), 0u);
}

TEST(SettingAssetTest, FieldsAreRegisteredInDeclarationOrder) {
  // The comparison includes the order, so a field added to the asset needs its name at the same
  // place in this list.
  const std::vector<std::string> expected = {
      "Language", "isSingleGameApp", "isLoadFromAssetBundle", "GameName", "MainAppName",
      "isUseProductionServerInDebug", "nativeInstallGame", "IsNeedHotFix", "IsRealtimeHotFix", "IsStaging",
      "IsEducationalApp", "IsUsingServer", "IsClearCache", "PromoteGames", "IsLogEnabled", "CommandPostions",
      "IsParentControlEnable", "showHealthNotice", "showTavroGameCode", "code1", "code2", "code3", "code4", "code5",
      "code6", "BaseUrl", "RootFolder", "BuildTime", "DeployTarget", "IsKeepDataArboWebFile",
      "IsKeepCodeArboWebFile", "AdIds"};
  std::vector<std::string> names;
  for (auto& f : SettingAsset::StaticType().fields) names.push_back(f.name);
  EXPECT_EQ(names, expected);
}

}  // namespace

namespace {

TEST_F(SettingReaderTest, FindAnswersWhatTheReaderCachesWithoutTheMissingLine) {
  EXPECT_EQ(SettingReader::Find(), nullptr);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  WriteAsset("SubGameSettingAsset", R"({"IsLogEnabled": true})");
  SettingAsset* found = SettingReader::Find();
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->IsLogEnabled);
  // The reader's later reads answer the same object.
  EXPECT_EQ(SettingReader::ScriptableObject(), found);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

}  // namespace
