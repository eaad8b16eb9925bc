/*
 * Checks where asset references inside a zip package lead: first the package holding the referring
 * file, then the other loaded packages, then the built-in resources. The fixture writes two
 * packages and some built-in files that share paths but hold different texts, so the text found
 * tells which place answered. One table of references becomes the children of a prefab and the
 * roots of a scene, and the same checker walks either list by index. Each test loads the packages
 * itself, because the way of loading and unloading is what varies.
 */
#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/Resources.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/StepUntil.h"
#include "tests/support/ZipFixture.h"

namespace AssetTest {
namespace {

using Engine::AssetBundle;
using Engine::GameObject;
using Engine::GameObjectTemplate;
using nlohmann::json;

constexpr const char* kBoard = "Assets/Game/demogame/Prefabs/Board.prefab";
// Error lines name a packaged file by its package and its path in lower case, so this is kBoard
// lowered behind "demogame:".
constexpr const char* kBoardSource = "demogame:assets/game/demogame/prefabs/board.prefab";
// The tail of the error for a reference made inside demogame. A built-in file's error ends in "in
// the resources" instead, because nothing else is searched for it.
constexpr const char* kOwnPlaces = "in the package \"demogame\", the other loaded packages or the resources";

// A text reference and the text it finds (nullptr: none, with an error line).
struct TextCase {
  const char* reference;
  const char* text;
};

// Where references of the sub-game package "demogame" land. "common" is loaded
// first and shares one path with it; the built-in resources share one with "common".
const TextCase kTextCases[] = {
    {"Assets/Game/demogame/LuaScripts/Spinner.lua.txt", "spinner"},  // own package, with extension
    {"assets/game/DEMOGAME/luascripts/spinner.lua", "spinner"},      // any case, extension left off
    {"Assets/Game/demogame/Texts/Shared.txt", "own shared"},         // own package before the others
    {"Assets/Game/common/Texts/Rules.txt", "common rules"},          // another loaded package
    {"Assets/Game/common/Texts/Rules", "common rules"},              // ... before the built-in file
    {"Texts/Note", "built-in note"},                                  // the built-in resources
    {"Texts/Note.txt", nullptr},                                     // built-in paths keep their rule
    {"Spinner.lua.txt", nullptr},                                    // a file name alone names no asset
    {"Assets/Game/demogame/Art/Dot.png", nullptr},                   // an asset of another type
    {"Assets/Game/demogame/Texts/Gone.txt", nullptr},
};

// One child per case, each a Mover whose text field holds the reference.
json CaseObjects(const char* prefix) {
  // Names are the prefix plus the index in kTextCases, so "C3" is the Rules.txt case. The unload
  // test picks children by these names, so inserting a row earlier in the table shifts them.
  json children = json::array();
  int i = 0;
  // The json library turns a braced list of string-keyed pairs into an object. The extra braces
  // around the component therefore make "components" an array of one object rather than an object
  // itself.
  for (auto& c : kTextCases)
    children.push_back({{"name", prefix + Engine::Format::Int(i++)},
                        {"components", {{{"type", "Mover"}, {"fields", {{"text", {{"asset", c.reference}}}}}}}}});
  return children;
}

// SetUp only writes the package files; mCommon and mGame stay null until a test loads them.
class PackageReferenceTest : public AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    WriteResource("Texts/Note.txt", "built-in note");
    // Same path as a text in common but other content: "common rules" must win while common is
    // loaded, and this one shows through once it is unloaded.
    WriteResource("Assets/Game/common/Texts/Rules.txt", "built-in rules");
    // The root's Mover covers two other asset types: a picture in the same package with its
    // extension left off, and a prefab that lives in common.
    json board = {{"name", "Board"},
                  {"components",
                   {{{"type", "Mover"},
                     {"fields",
                      {{"speed", 3},
                       {"picture", {{"asset", "Assets/Game/demogame/Art/Dot"}}},
                       {"spawn", {{"asset", "Assets/Game/common/Prefabs/Coin.prefab"}}}}}}}},
                  {"children", CaseObjects("C")}};
    json arena = {{"roots", CaseObjects("R")}};
    // The coin is common's own: its references look in common first.
    json coin = {{"name", "Coin"},
                 {"components",
                  {{{"type", "Mover"}, {"fields", {{"text", {{"asset", "Assets/Game/demogame/Texts/Shared.txt"}}}}}}}}};
    // Shared.txt sits under demogame's path in both packages, so only its text tells the two
    // copies apart.
    mCommonFile = Write("common", {{"Assets/Game/common/Texts/Rules.txt", "common rules"},
                                   {"Assets/Game/demogame/Texts/Shared.txt", "common's copy"},
                                   {"Assets/Game/common/Prefabs/Coin.prefab", coin.dump()}});
    // Dot.png serves twice: as the board's picture, and as the asset of the wrong type when a text
    // field refers to it.
    mGameFile = Write("demogame", {{"Assets/Game/demogame/LuaScripts/Spinner.lua.txt", "spinner"},
                                   {"Assets/Game/demogame/Texts/Shared.txt", "own shared"},
                                   {"Assets/Game/demogame/Art/Dot.png", Png(1, 1, {0, 255, 0, 255})},
                                   {kBoard, board.dump()},
                                   {"Assets/Game/demogame/Scenes/Arena.scene", arena.dump()}});
  }
  std::filesystem::path Write(const std::string& name, const std::vector<ArboTest::PackageFile>& files) {
    auto file = mRoot / "packages" / name;
    ArboTest::WritePackage(file, name, files);
    return file;
  }
  void LoadPackages() {
    // Common goes first on purpose. If the search merely followed load order, the Shared.txt case
    // would give "common's copy" instead of "own shared".
    mCommon = AssetBundle::LoadFromFile(mCommonFile.string());
    mGame = AssetBundle::LoadFromFile(mGameFile.string());
    ASSERT_TRUE(mCommon && mGame);
  }
  bool StepUntil(const std::function<bool()>& done) { return ArboTest::StepUntil(*mRuntime, done); }

  // Every case object found its text, or none with one error naming the
  // reference, the file it is in and where it was looked for.
  // parentPath: how error lines name the cases' parent ("Board/"; scene roots none).
  void ExpectCases(const std::string& parentPath, const std::string& prefix, const std::string& source,
                   const std::vector<GameObject*>& objects) {
    // The loop below indexes kTextCases by object position, so the sizes have to agree first.
    ASSERT_EQ(objects.size(), std::size(kTextCases));
    for (size_t i = 0; i < objects.size(); ++i) {
      const TextCase& c = kTextCases[i];
      SCOPED_TRACE(c.reference);
      ASSERT_TRUE(objects[i]);
      // Ties the object to its row: a reordered child list fails here instead of being compared
      // with another case's text.
      EXPECT_EQ(objects[i]->GetName(), prefix + Engine::Format::Int(static_cast<long long>(i)));
      auto* mover = objects[i]->GetComponent<Mover>();
      ASSERT_TRUE(mover);
      if (c.text) {
        ASSERT_TRUE(mover->text);
        EXPECT_EQ(mover->text->text(), c.text);
        EXPECT_TRUE(mover->textAtAwake);
        // The quotes are part of the match. Without them ".../Texts/Rules" would also match an
        // error about ".../Texts/Rules.txt".
        EXPECT_EQ(ErrorsWith({std::string("\"") + c.reference + "\""}), 0);
      } else {
        EXPECT_FALSE(mover->text);
        // For row 7 on the board the line reads: object "Board/C7" component "Mover" field "text":
        // no TextAsset at "Spinner.lua.txt", then kOwnPlaces. As a scene root the same row is just
        // "R7". The count of one also rules out logging a failure twice.
        EXPECT_EQ(ErrorsWith({source + ": object \"" + parentPath + objects[i]->GetName() +
                                  "\" component \"Mover\" field \"text\": no TextAsset at \"" + c.reference + "\" " +
                                  kOwnPlaces}),
                  1);
      }
    }
  }
  // Needs mCommon set, since the spawn template is compared with one loaded straight from that
  // bundle.
  void ExpectBoard(GameObject* board) {
    ASSERT_TRUE(board);
    ExpectCases("Board/", "C", kBoardSource, board->Children());
    auto* mover = board->GetComponent<Mover>();
    ASSERT_TRUE(mover);
    EXPECT_EQ(mover->speed, 3);
    ASSERT_TRUE(mover->picture);
    EXPECT_EQ(mover->picture->width(), 1);
    // A template of another package, whose own references start in that package.
    ASSERT_TRUE(mover->spawn);
    // LoadAsset accepts the bare name "Coin", while a reference by file name alone finds nothing
    // (row 7). Equality means the reference and the direct load share one template object.
    EXPECT_EQ(mover->spawn, mCommon->LoadAsset<GameObjectTemplate>("Coin"));
    GameObject* coin = Engine::Instantiate(mover->spawn);
    ASSERT_TRUE(coin && coin->GetComponent<Mover>()->text);
    // Both packages hold this path, and the board that led here belongs to demogame. Getting
    // common's text shows that the search starts from the coin's own package.
    EXPECT_EQ(coin->GetComponent<Mover>()->text->text(), "common's copy");
  }

  std::filesystem::path mCommonFile, mGameFile;
  std::shared_ptr<AssetBundle> mCommon, mGame;
};

TEST_F(PackageReferenceTest, ATemplateFindsItsPackageThenTheLoadedPackagesThenTheResources) {
  LoadPackages();
  auto board = mGame->LoadAsset<GameObjectTemplate>(kBoard);
  ASSERT_TRUE(board);
  // The template keeps the bundle it came from; a template from the resources has none.
  EXPECT_EQ(board->package(), mGame);
  ExpectBoard(Engine::Instantiate(board));
}

TEST_F(PackageReferenceTest, AsynchronousLoadsFindThePackageToo) {
  auto commonRequest = AssetBundle::LoadFromFileAsync(mCommonFile.string());
  // Waiting for common before starting demogame keeps the load order of LoadPackages, which the
  // Shared.txt case depends on.
  ASSERT_TRUE(StepUntil([&] { return commonRequest->isDone(); }));
  auto gameRequest = AssetBundle::LoadFromFileAsync(mGameFile.string());
  ASSERT_TRUE(StepUntil([&] { return gameRequest->isDone(); }));
  mCommon = commonRequest->assetBundle();
  mGame = gameRequest->assetBundle();
  ASSERT_TRUE(mCommon && mGame);
  auto request = mGame->LoadAssetAsync<GameObjectTemplate>(kBoard);
  ASSERT_TRUE(StepUntil([&] { return request->isDone(); }));
  // The request hands out a general asset, so the cast also checks that it really is a template.
  auto board = std::dynamic_pointer_cast<GameObjectTemplate>(request->asset());
  ASSERT_TRUE(board);
  ExpectBoard(Engine::Instantiate(board));
}

TEST_F(PackageReferenceTest, ASceneOfAPackageFindsItsPackageThenTheLoadedPackagesThenTheResources) {
  LoadPackages();
  for (bool async : {false, true}) {
    SCOPED_TRACE(async ? "async" : "blocking");
    // The second pass logs the same errors again; without clearing, each count of one would become
    // two.
    ClearLog();
    if (async)
      ASSERT_TRUE(Engine::SceneManager::LoadSceneAsync("Arena"));
    else
      Engine::SceneManager::LoadScene("Arena");
    // Scenes are swapped during a frame, not inside the call, so the new scene is there only after
    // a step.
    Step();
    Engine::Scene* scene = Engine::SceneManager::GetActiveScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name(), "Arena");
    ExpectCases("", "R", "demogame:assets/game/demogame/scenes/arena.scene", scene->GetRootGameObjects());
  }
}

TEST_F(PackageReferenceTest, BuiltInFilesStillFindOnlyTheResources) {
  LoadPackages();
  // This text exists in the loaded demogame package but not in the resources, so a built-in prefab
  // must not find it.
  WriteResource("Prefabs/Plain.prefab", R"({"name": "Plain", "components": [{"type": "Mover",
    "fields": {"text": {"asset": "Assets/Game/demogame/LuaScripts/Spinner.lua.txt"}}}]})");
  // Here the path exists in both common and the resources, and the built-in text has to be the one
  // found.
  WriteResource("Scenes/Plain.scene", R"({"roots": [{"name": "Lone", "components": [{"type": "Mover",
    "fields": {"text": {"asset": "Assets/Game/common/Texts/Rules"}}}]}]})");
  auto plain = Engine::Resources::Load<GameObjectTemplate>("Prefabs/Plain");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->package());
  GameObject* made = Engine::Instantiate(plain);
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->GetComponent<Mover>()->text);
  EXPECT_EQ(ErrorsWith({"Resources/Prefabs/Plain.prefab: object \"Plain\" component \"Mover\" field \"text\": "
                        "no TextAsset at \"Assets/Game/demogame/LuaScripts/Spinner.lua.txt\" in the resources"}),
            1);

  // Lets the scene manager find "Plain" as Resources/Scenes/Plain.scene.
  Engine::Resources::InstallSceneSource();
  Engine::SceneManager::LoadScene("Plain");
  Step();
  GameObject* lone = GameObject::Find("Lone");
  ASSERT_TRUE(lone);
  ASSERT_TRUE(lone->GetComponent<Mover>()->text);
  EXPECT_EQ(lone->GetComponent<Mover>()->text->text(), "built-in rules");
}

TEST_F(PackageReferenceTest, UnloadedPackagesAreNoLongerSearched) {
  LoadPackages();
  auto board = mGame->LoadAsset<GameObjectTemplate>(kBoard);
  ASSERT_TRUE(board);
  // The fixture still holds both bundle objects, so it is the unloading, not their destruction,
  // that takes them out of the search.
  mCommon->Unload(false);
  mGame->Unload(false);
  // The template outlives its package: its own and common's references now find
  // nothing (logged, no read of a closed package); built-in ones still resolve.
  struct Case {
    const char* child;
    const char* reference;
    const char* text;
  };
  // C3 and C4 differ only in the extension. Built-in paths never carry one, so with common gone
  // "Rules" falls through to the resources and "Rules.txt" finds nothing.
  const Case cases[] = {
      {"C0", "Assets/Game/demogame/LuaScripts/Spinner.lua.txt", nullptr},
      {"C3", "Assets/Game/common/Texts/Rules.txt", nullptr},
      {"C4", "Assets/Game/common/Texts/Rules", "built-in rules"},
      {"C5", "Texts/Note", "built-in note"},
  };
  // The board was loaded while both packages were open, yet its references fail now: they are
  // resolved on instantiating, not on loading the template.
  GameObject* made = Engine::Instantiate(board);
  ASSERT_TRUE(made);
  for (auto& c : cases) {
    SCOPED_TRACE(c.reference);
    GameObject* child = made->FindChild(c.child);
    ASSERT_TRUE(child);
    auto text = child->GetComponent<Mover>()->text;
    // Stops the test on a mismatch, so the text is read below only when it is there.
    ASSERT_EQ(text != nullptr, c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(text->text(), c.text);
    } else {
      EXPECT_EQ(ErrorsWith({kBoardSource, std::string("\"") + c.reference + "\"", kOwnPlaces}), 1);
    }
  }
  // An unloaded package must be passed over in the search, not asked and left to complain.
  EXPECT_EQ(ErrorsWith({"is unloaded"}), 0);
  // The coin was in common only, so no other place can supply it.
  EXPECT_FALSE(made->GetComponent<Mover>()->spawn);
}

}  // namespace
}  // namespace AssetTest
