// The JSON content files: reading, writing, defaults, lookups and failures.
#include "content/paths/Common.h"
#include "content/downloads/DownloadCache.h"
#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "content/paths/SceneConfig.h"
#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"
#include "tests/content/ContentFixture.h"

namespace ContentTest {
namespace {

// Tests that push JSON text through the content records in both directions and check the resulting
// fields, the exact bytes written and the messages logged. Input reaches a record either as a
// string handed to a content loader or as a file that the test first puts on disk. Where output
// matters, a record is filled in memory, saved, compared byte for byte and loaded into a second
// object, so the reading side cannot borrow state from the writing side. Messages gather in a log
// shared through the fixture, so tests that try several cases clear it between them; otherwise an
// earlier message could satisfy a later check.
class ContentFilesTest : public ContentFixture {
 protected:
  // Builds a path under the installed game001 folder and returns it as a string. Nothing is
  // created on disk here, so a test may use the result for a file that is meant to be missing.
  std::string GameFile(const std::string& file) { return (Installed() / "game001" / file).string(); }
};

// Two packages sharing an asset and a scene, in an order a sorted map would change.
constexpr const char* kManifest = R"({
  "Version": 7,
  "Extra": {"ignored": true},
  "AssetBundles": {
    "game001/zeta": {"AssetBundleName": "game001/zeta", "Assets": ["assets/game/game001/a.prefab",
        "assets/game/game001/shared.png"], "Scenes": ["Assets/Game/Game001/Main.scene"], "Size": 10,
        "LoadOrder": 1, "Crc": 3735928559, "Unknown": 1},
    "game001/alpha": {"AssetBundleName": "game001/alpha", "Assets": ["assets/game/game001/shared.png"],
        "Scenes": ["Assets/Game/Game001/Main.scene"], "IsEmbeded": true, "IsCompress": true, "CompressSize": 4},
    "game001/bare": {"AssetBundleName": null, "Assets": null},
    "game001/gone": null
  },
  "Scenes": {"Main": {"SceneLevelName": "Main", "ScenePath": "Assets/Game/Game001/Main.scene"}}
})";

TEST_F(ContentFilesTest, ManifestReadsDefaultsNullsAndFileOrder) {
  // Line breaks, spaces and a tab around the object must not disturb the parse. Text made of
  // blanks alone is a different case and gives no manifest.
  auto manifest = ResourcesManifest::LoadContent(std::string("\n  ") + kManifest + "\n\t ");
  ASSERT_NE(manifest, nullptr);
  const auto& raw = *manifest->RawData;
  EXPECT_EQ(raw.Version, 7u);
  ASSERT_TRUE(raw.AssetBundles);
  // Names are gathered by iterating because a lookup by name could not show the order. Sorted
  // names would come out as alpha, bare, zeta instead of zeta, alpha, bare.
  std::vector<std::string> order;
  for (const auto& [name, bundle] : *raw.AssetBundles) order.push_back(name);
  // A null entry is dropped; the others keep the file's order.
  EXPECT_EQ(order, (std::vector<std::string>{"game001/zeta", "game001/alpha", "game001/bare"}));

  auto zeta = manifest->Find("game001/zeta");
  ASSERT_NE(zeta, nullptr);
  EXPECT_EQ(zeta->Size, 10);
  EXPECT_EQ(zeta->LoadOrder, 1);
  // 3735928559 is above 2147483647, so this value would be lost if the checksum passed through a
  // signed 32-bit integer.
  EXPECT_EQ(zeta->Crc, 3735928559u);
  EXPECT_FALSE(zeta->IsEmbeded);
  auto bare = manifest->Find("game001/bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->AssetBundleName, std::nullopt);  // null gives none
  EXPECT_EQ(bare->Assets, std::nullopt);
  EXPECT_EQ(bare->Scenes, std::vector<std::string>{});  // missing keeps the start value
  // 255 is the start value of LoadOrder, kept because this entry does not give the member.
  EXPECT_EQ(bare->LoadOrder, 255);
  EXPECT_EQ(manifest->Find("game001/gone"), nullptr);

  // An asset listed by two packages maps to both, in file order; a scene to the first.
  EXPECT_EQ(manifest->GetAllAssetBundleName("assets/game/game001/shared.png"),
            (std::vector<std::string>{"game001/zeta", "game001/alpha"}));
  EXPECT_EQ(manifest->GetAllAssetBundleName("assets/game/game001/a.prefab"),
            std::vector<std::string>{"game001/zeta"});
  // Asset names are matched with case: the manifest lists this path in lower case, so the
  // capitalised spelling finds nothing.
  EXPECT_EQ(manifest->GetAllAssetBundleName("Assets/Game/Game001/a.prefab"), std::nullopt);
  // The level name leads to a scene path, and the path leads to a package. Here Main gives
  // Assets/Game/Game001/Main.scene, which zeta and alpha both list, and zeta comes first in the
  // file.
  EXPECT_EQ(manifest->GetAssetBundleNameBySceneLevelName("Main"), "game001/zeta");
  // The unknown members Extra and Unknown, the null fields and the null entry were all passed over
  // without an error.
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(ContentFilesTest, ManifestQueriesLogTheirFixedTexts) {
  auto manifest = ResourcesManifest::LoadContent(kManifest);
  ASSERT_NE(manifest, nullptr);
  // An empty name asks just whether the table has entries; a real name must also be found in it.
  EXPECT_TRUE(manifest->CheckRawData(""));
  EXPECT_TRUE(manifest->CheckRawData("game001/alpha"));
  EXPECT_FALSE(manifest->CheckRawData("game001/none"));
  EXPECT_TRUE(HasError("ResourcesManifest RawData not contains: game001/none"));
  EXPECT_EQ(manifest->GetAssetBundleCrc("game001/zeta"), 3735928559u);
  // An unknown package answers 0, so a size of 0 does not by itself show that the package exists.
  EXPECT_EQ(manifest->GetAssetBundleSize("game001/none"), 0);
  EXPECT_EQ(manifest->GetAssetBundleCompressSize("game001/alpha"), 4);
  // The checksum is printed in upper-case hexadecimal: 3735928559 is DEADBEEF. The text begins
  // with a line break.
  EXPECT_EQ(manifest->GetAssetBundleInfo("game001/zeta")->ToString(), "\ngame001/zeta\nSize:10\nCrc:DEADBEEF");
  EXPECT_FALSE(manifest->IsPermanent("game001/zeta"));

  ClearLog();
  EXPECT_EQ(manifest->GetAssetBundleNameByScene("Assets/Other.scene"), std::nullopt);
  EXPECT_TRUE(HasError("Data.SceneTable.ContainsKey false:Assets/Other.scene"));
  EXPECT_EQ(manifest->GetAssetBundleNameBySceneLevelName("Other"), std::nullopt);
  EXPECT_TRUE(HasError("RawData.Scenes.ContainsKey false:Other"));
  // The asset lookup goes through Data, not RawData, so dropping Data alone is enough to make it
  // answer none and log.
  manifest->Data.reset();
  EXPECT_EQ(manifest->GetAllAssetBundleName("x"), std::nullopt);
  EXPECT_TRUE(HasError("ResourceManifest AssetTable is null, can not load:x"));

  // The first fault that applies is the one named.
  const std::pair<const char*, const char*> scenes[] = {
      {R"({"Scenes": null})", "RawData.Scenes is null"},
      {R"({"Scenes": {}})", "RawData.Scenes.Count == 0"},
  };
  for (const auto& [text, log] : scenes) {
    ClearLog();
    // Both texts load without failing; the missing scenes show up when FindScene is called.
    auto m = ResourcesManifest::LoadContent(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FindScene("Main"), nullptr);
    EXPECT_TRUE(HasError(log)) << log;
  }
  ResourcesManifest empty;
  // A new manifest starts with a RawData object, so it has to be removed to reach this check.
  empty.RawData.reset();
  EXPECT_EQ(empty.FindScene("Main"), nullptr);
  EXPECT_TRUE(HasError("RawData is null"));
}

TEST_F(ContentFilesTest, CheckRawDataOfAnEmptyTableFails) {
  // A missing member, an empty table and a null table must all count as empty.
  for (const char* text : {R"({})", R"({"AssetBundles": {}})", R"({"AssetBundles": null})"}) {
    ClearLog();
    auto manifest = ResourcesManifest::LoadContent(text);
    ASSERT_NE(manifest, nullptr) << text;
    EXPECT_FALSE(manifest->CheckRawData(""));
    // Counted before the queries below, which get the chance to log messages of their own.
    EXPECT_EQ(LogCount("ResourcesManifest RawData is Empty"), 1);
    EXPECT_EQ(manifest->GetAssetBundleInfo("x"), nullptr);
    EXPECT_EQ(manifest->GetSameLoadOrderAssetBundles(0, false), std::vector<std::string>{});
  }
}

TEST_F(ContentFilesTest, SameLoadOrderGroupsAndTheGeneralGroup) {
  auto manifest = ResourcesManifest::LoadContent(R"({"AssetBundles": {
    "g/a": {"LoadOrder": 1}, "g/b": {"LoadOrder": 2}, "g/c": {"LoadOrder": 1},
    "g/e1": {"LoadOrder": 1, "IsEmbeded": true}, "g/e2": {"LoadOrder": 3, "IsEmbeded": true}}})");
  ASSERT_NE(manifest, nullptr);
  // g/e1 also has LoadOrder 1 but is embedded, so it stays out of the ordinary group and is
  // returned when the second argument is true.
  EXPECT_EQ(manifest->GetSameLoadOrderAssetBundles(1, false), (std::vector<std::string>{"g/a", "g/c"}));
  EXPECT_EQ(manifest->GetSameLoadOrderAssetBundles(9, false), std::vector<std::string>{});
  // Every embedded package, once, whatever the order asked.
  EXPECT_EQ(manifest->GetSameLoadOrderAssetBundles(1, true), (std::vector<std::string>{"g/e1", "g/e2"}));
}

TEST_F(ContentFilesTest, ManifestRoundTripsCompactInFieldOrder) {
  ResourcesManifest manifest;
  manifest.RawData->Version = 3;
  auto bundle = std::make_shared<ResourcesManifestRawData::AssetBundle>();
  bundle->AssetBundleName = "mainapp/launch";
  bundle->Assets = std::vector<std::string>{"assets/mainapp/prefabs/gamelaunch.prefab"};
  bundle->Size = 463;
  // The largest unsigned 32-bit value; a writer that treated it as signed would put -1 in the
  // file.
  bundle->Crc = 4294967295u;
  manifest.RawData->AssetBundles->Set("mainapp/launch", bundle);
  // The scene goes into the manifest's own table while bundle->Scenes stays empty. That is why the
  // later lookup by level name finds the scene and still ends without a package.
  auto scene = std::make_shared<ResourcesManifestRawData::Scene>();
  scene->SceneLevelName = "MainApp_Home";
  scene->ScenePath = "Assets/MainApp/Scenes/MainApp_Home.scene";
  manifest.RawData->Scenes->Set("MainApp_Home", scene);

  const std::string file = GameFile("ResourcesManifest.cfg");
  ASSERT_TRUE(manifest.Save(file));  // the folder is created
  // The whole text is compared, so adding, renaming or reordering a field changes this
  // expectation. Fields left unset are written too: LoadOrder as 255, Scenes as an empty list and
  // SceneConfigPath as null.
  EXPECT_EQ(ReadFile(file),
            R"({"Version":3,"AssetBundles":{"mainapp/launch":{"AssetBundleName":"mainapp/launch",)"
            R"("Assets":["assets/mainapp/prefabs/gamelaunch.prefab"],"Scenes":[],"Size":463,"LoadOrder":255,)"
            R"("IsEmbeded":false,"CompressSize":0,"IsCompress":false,"Crc":4294967295}},)"
            R"("Scenes":{"MainApp_Home":{"SceneLevelName":"MainApp_Home",)"
            R"("ScenePath":"Assets/MainApp/Scenes/MainApp_Home.scene","SceneConfigPath":null}}})");
  auto back = Common::LoadResourcesManifestByPath(file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetAssetBundleCrc("mainapp/launch"), 4294967295u);
  EXPECT_EQ(back->GetAssetBundleNameBySceneLevelName("MainApp_Home"), std::nullopt);  // no package lists the scene
  EXPECT_TRUE(NoTemporaries(Installed()));
}

TEST_F(ContentFilesTest, UnicodeTextIsWrittenAsUtf8WithoutMark) {
  ResourcesPackages packages;
  auto group = std::make_shared<ResourcesPackagesData::Package>();
  group->Name = "猫 ü";
  packages.Data->Packages->Set("猫", group);
  const std::string file = GameFile("ResourcesPackage.cfg");
  ASSERT_TRUE(packages.Save(file));
  // The characters must appear as themselves, not as escape sequences, and the file must start
  // directly with the brace.
  EXPECT_EQ(ReadFile(file), "{\"Packages\":{\"猫\":{\"Name\":\"猫 ü\",\"AssetList\":[]}}}");
  // A byte-order mark written by another tool is accepted on reading.
  WriteFile(file, "\xEF\xBB\xBF" + ReadFile(file));
  ResourcesPackages back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.Find("猫")->Name, "猫 ü");
}

// One rejected manifest: text is the file content, and log is a fragment that the error message
// must contain.
struct BadText {
  const char* text;
  const char* log;
};
// The numbers sit just past their limits: 4294967296 is one more than an unsigned 32-bit integer
// holds, and 2147483648 one more than a signed one. Strings and numbers are not converted, so "7"
// is no Version and 1 is no IsCompress. The member path in the message shows table keys as ["a"]
// and list positions as [0]. The byte FF cannot occur in UTF-8, so that text already fails in the
// parser.
const BadText kBadManifests[] = {
    {R"({"Version": 1,)", "parse_error"},
    {R"({"Version": -1})", "member Version: expected an unsigned 32-bit integer"},
    {R"({"Version": 4294967296})", "member Version"},
    {R"({"Version": "7"})", "member Version"},
    {R"({"AssetBundles": []})", "member AssetBundles: expected an object"},
    {R"({"AssetBundles": {"a": {"Size": 1.5}}})", "member AssetBundles[\"a\"].Size"},
    {R"({"AssetBundles": {"a": {"Assets": [1]}}})", "member AssetBundles[\"a\"].Assets[0]: expected a string"},
    {R"({"AssetBundles": {"a": {"IsCompress": 1}}})", "member AssetBundles[\"a\"].IsCompress"},
    {R"({"AssetBundles": {"a": {"LoadOrder": 2147483648}}})", "LoadOrder"},
    {R"([1, 2])", "expected an object"},
    {R"(null)", "expected an object"},
    {"{\"Scenes\": {\"\xFF\": {}}}", "parse_error"},
};

TEST_F(ContentFilesTest, CorruptFilesReadAsNoneWithAnErrorAndStayAsTheyWere) {
  const std::string file = GameFile("ResourcesManifest.cfg");
  for (const BadText& bad : kBadManifests) {
    // Adds the text being tried to a failure report, since the cases share the same checks.
    SCOPED_TRACE(bad.text);
    ClearLog();
    WriteFile(file, bad.text);
    EXPECT_EQ(Common::LoadResourcesManifestByPath(file), nullptr);
    EXPECT_TRUE(HasError(bad.log));
    EXPECT_TRUE(HasError("at SimpleJsonReader.ReadFromFile " + file));
    // A failed read must neither delete nor rewrite the file.
    EXPECT_EQ(ReadFile(file), bad.text);
  }
  // Whole numbers written as reals are numbers all the same.
  WriteFile(file, R"({"Version": 2.0})");
  ASSERT_NE(Common::LoadResourcesManifestByPath(file), nullptr);
}

TEST_F(ContentFilesTest, MissingOrEmptyFilesReadAsNoneWithoutALog) {
  EXPECT_EQ(ResourcesManifest::Load(GameFile("ResourcesManifest.cfg")), nullptr);
  EXPECT_EQ(ResourcesManifest::Load(""), nullptr);
  EXPECT_EQ(ResourcesManifest::LoadContent("   "), nullptr);
  WriteFile(GameFile("Empty.cfg"), "");
  EXPECT_EQ(SimpleJsonReader::ReadFromFile<ResourcesManifestRawData>(GameFile("Empty.cfg")), nullptr);
  // The whole log is checked, not just errors. This has to come before the folder case, which does
  // log.
  EXPECT_TRUE(mLog.empty());
  fs::create_directories(GameFile("Folder.cfg"));
  EXPECT_EQ(SimpleJsonReader::ReadFromFile<ResourcesManifestRawData>(GameFile("Folder.cfg")), nullptr);
  EXPECT_TRUE(HasError("is a folder"));
}

TEST_F(ContentFilesTest, PackagesLoadKeepsItsDataWhenTheFileFails) {
  const std::string file = GameFile("ResourcesPackage.cfg");
  ResourcesPackages packages;
  // Keeps the pointer itself, so the comparison below shows that a failed load left the same
  // object in place, not merely an equal one.
  auto fresh = packages.Data;
  EXPECT_FALSE(packages.Load(file));  // missing
  EXPECT_EQ(packages.Data, fresh);

  WriteFile(file, R"({"Packages": {"Launch": {"Name": "Launch", "AssetList": ["assets/mainapp/a.prefab"]},
                                   "Empty": {"Name": null}, "Gone": null}, "Other": 1})");
  ASSERT_TRUE(packages.Load(file));
  ASSERT_NE(packages.Find("Launch"), nullptr);
  EXPECT_EQ(packages.Find("Launch")->AssetList, std::vector<std::string>{"assets/mainapp/a.prefab"});
  // As in the manifest, a null member gives none while a missing one, AssetList below, keeps its
  // empty list.
  EXPECT_EQ(packages.Find("Empty")->Name, std::nullopt);
  EXPECT_EQ(packages.Find("Empty")->AssetList, std::vector<std::string>{});
  EXPECT_EQ(packages.Find("Gone"), nullptr);
  EXPECT_EQ(packages.Find("None"), nullptr);

  // The same check again, now with loaded content: one member of the wrong type fails the whole
  // load, and the earlier packages stay.
  auto loaded = packages.Data;
  WriteFile(file, R"({"Packages": {"Launch": {"AssetList": "x"}}})");
  EXPECT_FALSE(packages.Load(file));
  EXPECT_TRUE(HasError("member Packages[\"Launch\"].AssetList"));
  EXPECT_EQ(packages.Data, loaded);

  packages.Data.reset();
  EXPECT_EQ(packages.Find("Launch"), nullptr);
}

TEST_F(ContentFilesTest, LoadResourcesPackagesAlwaysAnswersAnObject) {
  auto missing = Common::LoadResourcesPackages("Game001");
  ASSERT_NE(missing, nullptr);
  // Callers may go straight to the package table, so both levels must exist even though no file
  // was found.
  ASSERT_TRUE(missing->Data && missing->Data->Packages);
  EXPECT_TRUE(missing->Data->Packages->empty());
  WriteFile(GameFile("ResourcesPackage.cfg"), "{broken");
  // The file lies under game001 and is asked for as GAME001; the parse error below shows that it
  // was reached.
  auto broken = Common::LoadResourcesPackages("GAME001");
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->Data->Packages->empty());
  EXPECT_TRUE(HasError("parse_error"));
}

TEST_F(ContentFilesTest, DownloadCacheRoundTripAndQueries) {
  const std::string file = (Common::CACHE_PATH() + "/game001/DownloadCache.cfg");
  DownloadCache cache;
  EXPECT_FALSE(cache.HasData());
  auto entry = std::make_shared<DownloadCacheData::AssetBundle>();
  entry->AssetBundleName = "game001/a";
  entry->Hash = "0123456789abcdef0123456789abcdef";
  cache.Data->AssetBundles->Set("game001/a", entry);
  // An entry with no fields set still counts as existing. GetHash answers none for it and for an
  // unknown name alike, so IsExist is needed to tell the two apart.
  cache.Data->AssetBundles->Set("game001/b", std::make_shared<DownloadCacheData::AssetBundle>());
  ASSERT_TRUE(cache.Save(file));
  EXPECT_EQ(ReadFile(file),
            R"({"AssetBundles":{"game001/a":{"AssetBundleName":"game001/a",)"
            R"("Hash":"0123456789abcdef0123456789abcdef"},"game001/b":{"AssetBundleName":null,"Hash":null}}})");
  DownloadCache back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_TRUE(back.HasData());
  EXPECT_TRUE(back.IsExist("game001/b"));
  EXPECT_FALSE(back.IsExist("game001/c"));
  EXPECT_EQ(back.GetHash("game001/a"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(back.GetHash("game001/b"), std::nullopt);
  EXPECT_EQ(back.GetHash("game001/c"), std::nullopt);
}

TEST_F(ContentFilesTest, WriterRefusesBadTextAndLeavesTheOldFileWhole) {
  const std::string file = GameFile("ResourcesPackage.cfg");
  ResourcesPackages packages;
  // A good save comes first, so there is an old file for the failed save to spare.
  ASSERT_TRUE(packages.Save(file));
  const std::string before = ReadFile(file);
  auto group = std::make_shared<ResourcesPackagesData::Package>();
  // The length 5 covers the four bytes of "bad " and C3, which opens a two-byte character whose
  // second byte is absent.
  group->Name = std::string("bad \xC3", 5);  // cut UTF-8
  packages.Data->Packages->Set("bad", group);
  // Filled beforehand so that the check below proves a failed write clears the output instead of
  // leaving old text in it.
  std::optional<std::string> text = "old";
  EXPECT_FALSE(SimpleJsonWriter::WriteToString(packages.Data, text));
  EXPECT_EQ(text, std::nullopt);
  EXPECT_TRUE(HasError("SimpleJsonWriter.WriteToString"));
  EXPECT_FALSE(packages.Save(file));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_TRUE(NoTemporaries(Installed()));

  // A record that is none writes as null.
  std::shared_ptr<ResourcesPackagesData> none;
  // This counts as success, unlike the bad text above, and replaces the none left in text.
  ASSERT_TRUE(SimpleJsonWriter::WriteToString(none, text));
  EXPECT_EQ(text, "null");
}

TEST_F(ContentFilesTest, WriterWritesOnlyInsideTheContentFolder) {
  ResourcesPackages packages;
  const fs::path outside = mDataDir / "files" / "localgamestate.json";
  EXPECT_FALSE(packages.Save(outside.string()));
  EXPECT_TRUE(HasError("SimpleJsonWriter.WriteToFile refused: outside the content folder"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(packages.Save((Shipped() / "mainapp" / "ResourcesPackage.cfg").string()));
  // This path begins with the installed folder but climbs out of it through "..", so comparing the
  // start of the raw string would wrongly accept it.
  EXPECT_FALSE(packages.Save((Installed() / ".." / "x.cfg").string()));
  // Save creates missing folders, so the refusal has to come before that step or an empty mainapp
  // folder would be left behind.
  EXPECT_FALSE(fs::exists(Shipped() / "mainapp"));
}

TEST_F(ContentFilesTest, SceneConfigRoundTripsItsVectors) {
  SceneConfig config;
  config.Data->LevelName = "Main";
  auto object = std::make_shared<SceneConfigData::SceneObject>();
  object->AssetName = "Tree";
  object->Position = SceneConfigData::Vector3Data::From({0.1f, -2.5f, 3});
  // The constructor takes w first, while the file lists x, y, z, w; the 1 given here therefore
  // appears as "w":1.0 at the end.
  object->Rotation = SceneConfigData::QuaternionData::From(Engine::Quaternion(1, 0, 0, 0));
  config.Data->SceneObjects->push_back(object);
  const std::string file = GameFile(SceneConfig::GetSceneConfigPath("Main.scene"));
  EXPECT_EQ(SceneConfig::GetSceneConfigPath("Assets/Main.scene"), "Assets/Main.sceneConfig.txt");
  ASSERT_TRUE(config.Save(file));
  // 0.1f must be written as 0.1, not with the extra digits it shows when widened to double, and
  // whole values keep a decimal part, as in 3.0. Scale was not set and is written as zeros.
  EXPECT_EQ(ReadFile(file),
            R"({"LevelName":"Main","SceneObjects":[{"AssetName":"Tree","Position":{"x":0.1,"y":-2.5,"z":3.0},)"
            R"("Scale":{"x":0.0,"y":0.0,"z":0.0},"Rotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},"ParentName":null}]})");
  SceneConfig back;
  ASSERT_TRUE(back.Load(file));
  ASSERT_EQ(back.Data->SceneObjects->size(), 1u);
  const auto& read = *back.Data->SceneObjects->front();
  // Compared exactly, without a tolerance: the short text written must read back as the same
  // float.
  EXPECT_EQ(read.Position.ToVector3(), Engine::Vector3(0.1f, -2.5f, 3));
  EXPECT_EQ(read.Rotation.ToQuaternion(), Engine::Quaternion(1, 0, 0, 0));
  // Loading replaces the earlier objects instead of adding to them. The null entry is dropped,
  // which leaves one object, and its null Position reads as zeros.
  EXPECT_TRUE(back.LoadFromString(R"({"SceneObjects": [null, {"Position": null}]})"));
  ASSERT_EQ(back.Data->SceneObjects->size(), 1u);
  EXPECT_EQ(back.Data->SceneObjects->front()->Position.ToVector3(), Engine::Vector3(0));
  EXPECT_FALSE(back.LoadFromString(""));
}

}  // namespace
}  // namespace ContentTest
