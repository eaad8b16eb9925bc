/*
 * Checks the life of a content package: loading it from a file or memory, finding and decoding its
 * assets and scenes, refusing bad or duplicate ones, and unloading. The tests build real zip
 * packages under mRoot and load them through the public calls, then look at the returned objects
 * and at the log. Loaded packages are shared state, kept by name, so a test that reuses a name has
 * to unload the earlier package first. Asynchronous requests only finish while frames are stepped,
 * which the fixture's Finish does.
 */
#include "engine/assets/AssetBundle.h"

#include <fstream>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/StepUntil.h"
#include "tests/support/ZipFixture.h"

namespace AssetTest {
namespace {

using Engine::AssetBundle;
using Engine::GameObjectTemplate;
using Engine::TextAsset;
using Engine::Texture2D;
using ArboTest::PackageFile;
using Strings = std::vector<std::string>;

class AssetBundleTest : public AssetFixture {
 protected:
  // The file name and the package name are separate: the first is only where the zip lies, the
  // second is what the package calls itself once loaded.
  std::filesystem::path Write(const std::string& fileName, const std::string& name,
                              const std::vector<PackageFile>& files) {
    auto file = mRoot / "packages" / fileName;
    ArboTest::WritePackage(file, name, files);
    return file;
  }
  // The package most tests use: texts, a template, a picture, a settings asset and
  // two files that share a name in different folders.
  std::filesystem::path MainPackage() {
    // The picture is two RGBA pixels, one red and one blue. The two Shared.txt files make a bare
    // file name ambiguous while their full paths stay unique.
    return Write("mainapp_common", "mainapp_common",
                 {{"Assets/MainApp/Texts/Hello.txt", "hello world"},
                  {"Assets/MainApp/Prefabs/GameLaunch.prefab", R"({"name": "Launch"})"},
                  {"Assets/MainApp/Art/Dot.png", Png(2, 1, {255, 0, 0, 255, 0, 0, 255, 255})},
                  {"Assets/MainApp/Settings/Game.asset", R"({"type": "GameSettings", "fields": {"level": 7}})"},
                  {"Assets/MainApp/A/Shared.txt", "a"},
                  {"Assets/MainApp/B/Shared.txt", "b"}});
  }
  // The call must be qualified, as this member hides the free function of the same name.
  bool StepUntil(const std::function<bool()>& done) { return ArboTest::StepUntil(*mRuntime, done); }
  // Waits for a request and checks it finished at the start of a frame, on the main thread.
  void Finish(Engine::AsyncOperation& op) {
    // Both flags are read inside the callback, because they describe the moment of completion,
    // which has passed once the wait returns.
    bool inFrame = false, onMain = false;
    op.completed.Add([&](Engine::AsyncOperation*) {
      inFrame = mRuntime->IsInFrame();
      onMain = mRuntime->IsMainThread();
    });
    // No request may be done before a frame has run, even one that will be refused or whose asset
    // is already held.
    EXPECT_FALSE(op.isDone());
    ASSERT_TRUE(StepUntil([&] { return op.isDone(); }));
    EXPECT_TRUE(inFrame);
    EXPECT_TRUE(onMain);
  }
};

TEST_F(AssetBundleTest, APackageListsItsAssetsInLowerCaseAndStaysLoaded) {
  auto bundle = AssetBundle::LoadFromFile(MainPackage().string());
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "mainapp_common");
  // The list is sorted by path, not kept in the order the files were written: Hello.txt was
  // written first and comes last.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (Strings{"assets/mainapp/a/shared.txt", "assets/mainapp/art/dot.png", "assets/mainapp/b/shared.txt",
                     "assets/mainapp/prefabs/gamelaunch.prefab", "assets/mainapp/settings/game.asset",
                     "assets/mainapp/texts/hello.txt"}));
  EXPECT_TRUE(bundle->GetAllScenePaths().empty());
  EXPECT_FALSE(bundle->isStreamedSceneAssetBundle());
  auto loaded = AssetBundle::GetAllLoadedAssetBundles();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], bundle);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(AssetBundleTest, AssetsAreFoundByFullPathInAnyCaseOrByAUniqueFileName) {
  auto bundle = AssetBundle::LoadFromFile(MainPackage().string());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    const char* text;  // nullptr: not found
  };
  const Case cases[] = {
      {"assets/mainapp/texts/hello.txt", "hello world"},
      {"Assets/MainApp/Texts/Hello.txt", "hello world"},
      {"ASSETS/MAINAPP/TEXTS/HELLO.TXT", "hello world"},
      {"Hello", "hello world"},
      {"hello.TXT", "hello world"},
      {"assets/mainapp/b/shared.txt", "b"},
      {"assets/mainapp/texts/hello", nullptr},  // a full path needs its extension
      {"Shared", nullptr},                      // two assets have that name
      {"shared.txt", nullptr},
      {"texts/hello.txt", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = bundle->LoadAsset<TextAsset>(c.name);
    // Contains must agree with LoadAsset in every case, including the ambiguous names.
    EXPECT_EQ(bundle->Contains(c.name), c.text != nullptr);
    ASSERT_EQ(text != nullptr, c.text != nullptr);
    if (text) {
      EXPECT_EQ(text->text(), c.text);
    }
  }
  // The asset keeps the name the package lists, without extension.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("hello")->GetName(), "Hello");
}

TEST_F(AssetBundleTest, LoadAssetAnswersTheAskedTypeAndOneObjectWhileHeld) {
  auto bundle = AssetBundle::LoadFromFile(MainPackage().string());
  ASSERT_TRUE(bundle);
  // The asset exists but is a template, so asking for it as text gives none instead of an object
  // of the wrong type.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("GameLaunch"), nullptr);
  auto launch = bundle->LoadAsset<GameObjectTemplate>("GameLaunch");
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->root()["name"], "Launch");
  // The lookup without a type returns the very object that launch holds, not a second decoded
  // copy.
  EXPECT_EQ(bundle->LoadAsset("assets/mainapp/prefabs/gamelaunch.prefab"), launch);
  auto dot = bundle->LoadAsset<Texture2D>("Dot");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->width(), 2);
  auto settings = bundle->LoadAsset<GameSettings>("Game");
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->level, 7);
  // Hello.txt and the two Shared.txt files; the prefab, the picture and the settings asset are of
  // other types.
  EXPECT_EQ(bundle->LoadAllAssets(TextAsset::StaticType()).size(), 3u);
}

TEST_F(AssetBundleTest, AsyncLoadsDecodeOnAWorkerAndAnswerAtTheStartOfAFrame) {
  auto bundle = AssetBundle::LoadFromFile(MainPackage().string());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    const Engine::TypeInfo& type;
    bool found;
  };
  // The last two differ in cause but not in answer: Hello exists with another type, Missing does
  // not exist at all.
  const Case cases[] = {
      {"Hello", TextAsset::StaticType(), true},
      {"Dot", Texture2D::StaticType(), true},
      {"Game", GameSettings::StaticType(), true},  // made on the main thread
      {"Hello", Texture2D::StaticType(), false},
      {"Missing", TextAsset::StaticType(), false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = bundle->LoadAssetAsync(c.name, c.type);
    Finish(*request);
    ASSERT_EQ(request->asset() != nullptr, c.found);
    if (c.found) {
      EXPECT_TRUE(request->asset()->GetType().IsA(c.type));
    }
  }
  // A held asset answers the same object, still in a later frame.
  auto hello = bundle->LoadAsset<TextAsset>("Hello");
  // hello must stay held here, since the same object is promised only while someone holds it.
  auto again = bundle->LoadAssetAsync<TextAsset>("Hello");
  Finish(*again);
  EXPECT_EQ(again->asset(), hello);
}

TEST_F(AssetBundleTest, UnloadKeepingObjectsLeavesThemAliveAndLoadsAnswerNone) {
  auto file = MainPackage();
  auto bundle = AssetBundle::LoadFromFile(file.string());
  ASSERT_TRUE(bundle);
  auto hello = bundle->LoadAsset<TextAsset>("Hello");
  // The handle follows whether the engine counts the object as alive, while hello keeps its
  // memory.
  Engine::Ref<TextAsset> handle(hello.get());
  bundle->Unload(false);
  EXPECT_TRUE(handle.IsAlive());
  EXPECT_EQ(hello->text(), "hello world");
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("Hello"), nullptr);
  EXPECT_TRUE(LogContains("The AssetBundle 'mainapp_common' is unloaded"));
  // The name holds a real line break. The log must show it as a backslash and an n, so the message
  // stays on one line.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("Hello\nError: forged"), nullptr);
  EXPECT_TRUE(LogContains("cannot load \"Hello\\nError: forged\""));
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // The same file loads again, as a new package.
  auto reloaded = AssetBundle::LoadFromFile(file.string());
  ASSERT_TRUE(reloaded);
  EXPECT_NE(reloaded, bundle);
  EXPECT_TRUE(reloaded->LoadAsset<TextAsset>("Hello"));
}

TEST_F(AssetBundleTest, UnloadWithObjectsMakesTheirHandlesMissing) {
  auto bundle = AssetBundle::LoadFromFile(MainPackage().string());
  ASSERT_TRUE(bundle);
  auto hello = bundle->LoadAsset<TextAsset>("Hello");
  Engine::Ref<TextAsset> handle(hello.get());
  // Started before the unload and not yet finished, to see what becomes of a request whose package
  // goes away.
  auto inFlight = bundle->LoadAssetAsync<Texture2D>("Dot");
  bundle->Unload(true);
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_EQ(hello->text(), "hello world");  // the memory stays valid for its holder
  // The request must still complete, so nobody waits for it forever; it just carries no asset.
  Finish(*inFlight);
  EXPECT_EQ(inFlight->asset(), nullptr);
}

TEST_F(AssetBundleTest, ASecondPackageOfTheSameNameIsRefused) {
  auto file = MainPackage();
  auto first = AssetBundle::LoadFromFile(file.string());
  ASSERT_TRUE(first);
  const std::string refusal =
      "The AssetBundle 'mainapp_common' can't be loaded because another AssetBundle with the same files is "
      "already loaded.";
  EXPECT_EQ(AssetBundle::LoadFromFile(file.string()), nullptr);
  EXPECT_EQ(LogCount(refusal), 1);
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Loading from memory involves no path, so the refusal must come from the package itself and not
  // from its file.
  EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
  // A refused asynchronous load still returns a request; the refusal shows as a null assetBundle()
  // once it is done.
  auto async = AssetBundle::LoadFromFileAsync(file.string());
  Finish(*async);
  EXPECT_EQ(async->assetBundle(), nullptr);
  // One refusal each from the file, the memory and the asynchronous load.
  EXPECT_EQ(LogCount(refusal), 3);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_TRUE(first->LoadAsset<TextAsset>("Hello"));  // the loaded one is untouched
}

TEST_F(AssetBundleTest, EntriesReadTheSameStoredOrDeflatedOfAnySize) {
  // Longer than deflate's 32 KB window, and repetitive enough to shrink to a small fraction when
  // compressed.
  const std::string big(300000, 'x');
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate);
    auto file = mRoot / (deflate ? "deflated" : "stored");
    // The index gives only a name and lists no assets, yet the entries can still be loaded by
    // their file names.
    ArboTest::WriteZip(file,
                       {{"__package.json", R"({"name": "mainapp_sizes"})"}, {"empty.txt", ""}, {"one.txt", "1"},
                        {"two.txt", "22"}, {"big.txt", big}},
                       deflate);
    auto bundle = AssetBundle::LoadFromFile(file.string());
    ASSERT_TRUE(bundle);
    // An empty entry must load as an asset with empty text, not count as missing.
    const std::pair<const char*, std::string> cases[] = {{"empty", ""}, {"one", "1"}, {"two", "22"}, {"big", big}};
    for (auto& [name, text] : cases) {
      auto asset = bundle->LoadAsset<TextAsset>(name);
      ASSERT_TRUE(asset) << name;
      EXPECT_EQ(asset->text(), text) << name;
    }
    // Both rounds use the name mainapp_sizes, so the second would be refused if the first stayed
    // loaded.
    bundle->Unload(true);
  }
}

TEST_F(AssetBundleTest, PackagesLoadFromMemoryAndAsynchronously) {
  auto bytes = ArboTest::PackageBytes("mainapp_words", {{"Assets/Words.json", "{}"}});
  auto fromMemory = AssetBundle::LoadFromMemoryAsync(bytes);
  Finish(*fromMemory);
  ASSERT_TRUE(fromMemory->assetBundle());
  EXPECT_TRUE(fromMemory->assetBundle()->LoadAsset<TextAsset>("Words"));

  auto fromFile = AssetBundle::LoadFromFileAsync(MainPackage().string());
  Finish(*fromFile);
  ASSERT_TRUE(fromFile->assetBundle());
  EXPECT_EQ(fromFile->assetBundle()->name(), "mainapp_common");
  // The package from memory was never unloaded; the two names differ, so both stay loaded side by
  // side.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
}

TEST_F(AssetBundleTest, BrokenPackagesAreRefusedWithALogNamingTheFile) {
  auto dir = mRoot / "broken";
  auto good = ArboTest::PackageBytes("mainapp_x", {{"Assets/A.txt", std::string(5000, 'a')}});
  struct Case {
    const char* file;
    std::string content;
    const char* reason;
  };
  // The truncated case keeps the first half of a good package and so loses the zip's end record,
  // which a reader needs to find the entries.
  const Case cases[] = {
      {"garbage", "this is not a zip at all", "Not a zip archive"},
      {"empty", "", ""},
      {"truncated", std::string(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(dir / c.file, c.content);
    ClearLog();
    EXPECT_EQ(AssetBundle::LoadFromFile((dir / c.file).string()), nullptr);
    EXPECT_EQ(ErrorsWith({"Cannot load the content package", (dir / c.file).string(), c.reason}), 1);
  }
  // These four are valid zip archives; what is wrong is their index: absent, without a name, or
  // naming an entry that the archive does not hold.
  ArboTest::WriteZip(dir / "plainzip", {{"a.txt", "a"}});
  ArboTest::WriteZip(dir / "noname", {{"__package.json", R"({"assets": {}})"}});
  ArboTest::WriteZip(dir / "lying", {{"__package.json", R"({"name": "x", "assets": {"b.txt": "B.txt"}})"}});
  ArboTest::WriteZip(dir / "lostscene", {{"__package.json", R"({"name": "x", "scenes": {"S": "s.scene"}})"}});
  const std::pair<const char*, const char*> indexCases[] = {
      {"plainzip", "it has no __package.json"},
      {"noname", "must be an object with a \"name\""},
      {"lying", "lists \"b.txt\", which the package lacks"},
      {"lostscene", "scene \"S\" names \"s.scene\", which the package lacks"},
  };
  for (auto& [file, reason] : indexCases) {
    SCOPED_TRACE(file);
    ClearLog();
    EXPECT_EQ(AssetBundle::LoadFromFile((dir / file).string()), nullptr);
    EXPECT_EQ(ErrorsWith({(dir / file).string(), reason}), 1);
  }
  // A damaged compressed entry fails its read, not the package.
  std::string noise;
  // A small generator makes letters that barely repeat, the same on every run. From x = 1 the next
  // x is 1103527590; shifted right by 16 that is 16838, and 16838 % 26 = 16 gives "q". Such text
  // compresses poorly, so its data fills most of the archive.
  for (uint32_t x = 1; noise.size() < 20000;) noise.push_back(static_cast<char>('a' + ((x = x * 1103515245u + 12345u) >> 16) % 26));
  ArboTest::WriteZip(dir / "damaged", {{"__package.json", R"({"name": "mainapp_damaged"})"}, {"noise.bytes", noise}},
                     true);
  std::string zipped = ReadFile(dir / "damaged");
  // The middle of the file falls in the compressed noise, not in the index or the zip's directory,
  // so the package still opens. XOR with a non-zero value always changes the byte.
  zipped[zipped.size() / 2] = static_cast<char>(zipped[zipped.size() / 2] ^ 0x55);
  WriteFile(dir / "damaged", zipped);
  auto damaged = AssetBundle::LoadFromFile((dir / "damaged").string());
  ASSERT_TRUE(damaged);
  ClearLog();
  EXPECT_EQ(damaged->LoadAsset("noise"), nullptr);
  EXPECT_EQ(ErrorsWith({"Cannot read \"mainapp_damaged:noise.bytes\""}), 1);
  damaged->Unload(true);

  ClearLog();
  EXPECT_EQ(AssetBundle::LoadFromFile((dir / "missing").string()), nullptr);
  EXPECT_EQ(ErrorsWith({"Cannot load the content package", "missing"}), 1);
  // None of the refused packages may stay registered, and the damaged one was unloaded above.
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, ScenesOfALoadedPackageLoadByName) {
  auto file = Write("mainapp_scenes", "mainapp_scenes",
                    {{"Assets/MainApp/Scenes/Forest.scene",
                      R"({"roots": [{"name": "Player", "components": [{"type": "Probe", "fields": {"value": 8}}]}]})"},
                     {"Assets/MainApp/Scenes/Broken.scene", R"({"objects": []})"}});
  // Shows that the scene is unknown beforehand, so the later success comes from the package.
  EXPECT_FALSE(Engine::SceneManager::CanLoad("Forest"));
  auto bundle = AssetBundle::LoadFromFile(file.string());
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());
  // Scene paths keep their case, unlike asset names, and are sorted: Broken comes first though it
  // was written second.
  EXPECT_EQ(bundle->GetAllScenePaths(),
            (Strings{"Assets/MainApp/Scenes/Broken.scene", "Assets/MainApp/Scenes/Forest.scene"}));
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
  ASSERT_TRUE(Engine::SceneManager::CanLoad("Forest"));
  // Scene names are matched with their case, whereas assets are found in any case.
  EXPECT_FALSE(Engine::SceneManager::CanLoad("forest"));

  auto op = Engine::SceneManager::LoadSceneAsync("Forest");
  ASSERT_TRUE(op);
  // One frame is enough to finish the load.
  Step();
  ASSERT_TRUE(op->isDone());
  Engine::Scene* scene = Engine::SceneManager::GetSceneByName("Forest");
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->rootCount(), 1);
  auto* probe = scene->GetRootGameObjects()[0]->GetComponent<Probe>();
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->value, 8);
  // Awake comes before Enable, and each runs once for the loaded component.
  EXPECT_EQ(Events(), (Strings{"Awake Player Probe", "Enable Player Probe"}));

  // The file has "objects" where "roots" is expected. The package loaded regardless, so a bad
  // scene is noticed only when it is loaded itself.
  Engine::SceneManager::LoadScene("Broken");
  Step();
  EXPECT_EQ(ErrorsWith({"mainapp_scenes:assets/mainapp/scenes/broken.scene", "a scene file must be"}), 1);

  // Even an unload that keeps the loaded objects withdraws the package's scenes from loading by
  // name.
  bundle->Unload(false);
  EXPECT_FALSE(Engine::SceneManager::CanLoad("Forest"));
}

}  // namespace
}  // namespace AssetTest
