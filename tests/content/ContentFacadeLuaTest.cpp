// What scripts reach of the loading facades, the load patterns and the content
// managers: real Lua with every content export installed, over packages made by
// the real packer.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/ContentLua.h"
#include "content/packages/ContentPacker.h"
#include "content/packages/ResourcesManager.h"
#include "content/packages/SceneResourcesManager.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"
#include "tests/support/LuaScratch.h"

namespace ContentTest {
namespace {

using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;
using nlohmann::json;
using ObjectPromise = ResourcesManager::ObjectPromise;
using Files = std::map<std::string, std::string>;       // path from "Assets/..." -> text
using Packages = std::map<std::string, Files>;          // package name -> its files

// Runs Lua chunks against the content facades and managers and compares what comes back as text.
// Packages are written and packed into the test's folders, the managers are launched from Lua, and
// each chunk then works on that content. Lua globals outlive a chunk, so results of asynchronous
// calls are kept in globals and polled while the engine steps; locals are gone when their chunk
// ends.
class ContentFacadeLuaTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    // The simulated plug-in answers the version question (18) only.
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
    Engine::Resources::InstallSceneSource();
    // The exports are registered before the Lua environment is opened, so the first chunk already
    // finds the classes under CS.
    RegisterContentLua();
    mLua.Open("@test.lua");
  }
  void TearDown() override {
    // Lua closes first because its globals, such as Sub or All, can still refer to managers and
    // promises when a test ends.
    mLua.Close();
    Engine::NativeBridge::SetPlugin(nullptr);
    ManagerFixture::TearDown();
  }

  void Pack(const std::string& game, const Packages& packages, const fs::path& out) {
    // Sources are kept in one folder per game. Packing the same game twice, as Install does for
    // the container, just rewrites the same files.
    const fs::path src = mRoot / ("src-" + game);
    // The fixed version 3 is what the launch test later reads back from both managers.
    json list = {{"game", game}, {"version", 3}, {"packages", json::array()}};
    for (const auto& [name, files] : packages) {
      json assets = json::array();
      for (const auto& [path, text] : files) {
        WriteFile(src / path, text);
        // The same path places the source file on disk and names the asset in the list, so it must
        // start at "Assets/".
        assets.push_back(path);
      }
      list["packages"].push_back({{"name", name}, {"assets", assets}});
    }
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
  }

  // The container with a text, a template and a scene; "Game001" with a text,
  // a scene and a package whose file is gone; a built-in text and scene.
  void Install() {
    // Hero has a child object, so instantiating it can show that the whole tree is copied, not
    // just the root.
    const Packages main = {
        {"mainapp/common",
         {{"Assets/MainApp/Common/words.txt", "main words"},
          {"Assets/MainApp/Prefabs/Hero.prefab", R"({"name": "Hero", "children": [{"name": "Hand"}]})"}}},
        {"mainapp/scenes", {{"Assets/MainApp/Scenes/MainApp_Home.scene", R"({"roots": [{"name": "HomeRoot"}]})"}}}};
    // The container's content goes to the shipped and the installed folder; the sub-game's goes to
    // the installed one only.
    Pack("mainapp", main, Shipped() / "mainapp");
    Pack("mainapp", main, Installed() / "mainapp");
    Pack("Game001",
         {{"game001/main", {{"Assets/Game/Game001/UI/panel.txt", "game panel"}}},
          {"game001/lost", {{"Assets/Game/Game001/UI/lost.txt", "game lost"}}},
          {"game001/scenes", {{"Assets/Game/Game001/Scenes/Level1.scene", R"({"roots": [{"name": "LevelRoot"}]})"}}}},
         Installed() / "game001");
    // Deleted after packing, so the package is still listed but cannot be fetched. A load of
    // lost.txt therefore fails at the fetch, which is the case the retry test needs. The first
    // game001 is the content folder, the second is part of the package's name.
    fs::remove(Installed() / "game001/game001/lost");
    // These two files are in no package, so they can be reached only through a pattern that
    // includes the built-in resources.
    WriteAppFile("Resources/Builtin/only.txt", "builtin only");
    WriteAppFile("Resources/Scenes/BuiltIn.scene", R"({"roots": [{"name": "BuiltInRoot"}]})");
  }
  // Both managers launched from Lua, as a sub-game's script would.
  void LaunchFromLua() {
    Install();
    // SetGameFolderName decides where relative paths point, and Relaunch starts the sub-game's
    // manager. The container's manager needs no call here, as the first use of its Instance starts
    // it.
    Lua("CS.ResourcesManager.SetGameFolderName('Game001'); CS.AssetBundleSubGameManager.Instance:Relaunch('Game001', false)");
    ASSERT_TRUE(Await([&] { return Lua("return CS.AssetBundleManager.Instance:WaitForLaunch()").AsBool(); }));
    ASSERT_TRUE(Await([&] { return Lua("return CS.AssetBundleSubGameManager.Instance:WaitForLaunch()").AsBool(); }));
    // WaitForLaunch also answers true after a failed launch, so success has to be checked
    // separately.
    ASSERT_TRUE(AssetBundleManager::Instance()->IsReady);
    ASSERT_TRUE(AssetBundleSubGameManager::Instance()->IsReady);
    // Messages from the launch are dropped, so a test sees just those of its own calls.
    ClearLog();
  }

  LuaValue Lua(const std::string& text) { return mLua.Run(text); }
  // A result that is not a string becomes a visible marker, so a comparison fails with a readable
  // text.
  std::string Text(const std::string& text) { return Lua(text).AsString("<not a text>"); }
  std::string ErrorOf(const std::string& text) { return mLua.ErrorOf(text); }
  // The promise a Lua chunk returns, settled: "ok:<text>" or "error:<message>".
  std::string Settled(const std::string& chunk) {
    // Wrapping the chunk in a function lets it use locals and return. The result goes into a
    // global because C++ picks the promise up from there.
    Lua("Promised = (function() " + chunk + " end)()");
    ObjectPromise p = mLua.env->Globals().Get<ObjectPromise>("Promised");
    // The result of the wait is not checked here. A promise that does not settle in time is
    // reported as "pending" by the code below.
    Await([&] { return !p.IsPending(); });
    if (p.IsRejected()) return "error:" + p.GetError();
    if (!p.IsResolved()) return "pending";
    // A promise can resolve to an asset of another type. That still counts as "ok" but gives "<no
    // text>", so it cannot be mistaken for loaded text.
    auto text = std::dynamic_pointer_cast<Engine::TextAsset>(p.GetValue());
    return "ok:" + (text ? text->text() : std::string("<no text>"));
  }

  ArboTest::LuaScratch mLua;
};

// Put in front of a chunk's own text, since locals do not carry over from one chunk to the next.
// The text function turns a failed load into the word nil, which can be compared like any other
// result.
constexpr const char* kPrelude = R"(
  local RM = CS.ResourcesManager
  local T = typeof(CS.Engine.TextAsset)
  local function text(asset) return asset and asset.text or 'nil' end
)";

// The promise test uses the same table form: there the call returns a promise, and the expected
// text carries the "ok:" or "error:" that Settled puts in front.
struct LoadCase {
  const char* call;      // a Lua expression over RM and T
  const char* expected;  // the loaded text, or "nil"
};

TEST_F(ContentFacadeLuaTest, ScriptsLoadAssetsByEveryBlockingForm) {
  LaunchFromLua();
  // The type can be given as typeof(...), by its name, or not at all. Sub-game paths are passed
  // with false as the last argument, the container's with true or without it. A relative path
  // starts at the sub-game's folder: UI/panel.txt means Assets/Game/Game001/UI/panel.txt.
  const LoadCase cases[] = {
      {"RM.LoadMainAppResource(T, 'Common/words.txt')", "main words"},
      {"RM.LoadMainAppResource('Common/words.txt')", "main words"},
      {"RM.Load('Assets/MainApp/Common/words.txt')", "main words"},
      {"RM.Load('Assets/Game/Game001/UI/panel.txt', false)", "game panel"},
      {"RM.Load(T, 'Assets/Game/Game001/UI/panel.txt', false)", "game panel"},
      {"RM.Load('TextAsset', 'Assets/Game/Game001/UI/panel.txt', false)", "game panel"},
      {"RM.LoadByRelativePath(T, 'UI/panel.txt')", "game panel"},
      {"RM.LoadByRelativePath('UI/panel.txt')", "game panel"},
      // The typed form falls back to the container's asset at the same place.
      {"RM.LoadByRelativePath(T, 'Common/words.txt')", "main words"},
      // Under the default pattern the built-in resources come last.
      {"RM.Load('Assets/Resources/Builtin/only.txt', false)", "builtin only"},
      {"RM.LoadResources(T, 'Assets/Resources/Builtin/only.txt')", "builtin only"},
      {"RM.LoadContainerResource(T, 'Nothing/here.txt')", "nil"},
      {"RM.LoadByRelativePath(T, 'UI/none.txt')", "nil"},
      // An unknown type loads nothing.
      {"RM.Load('NoSuchType', 'Assets/MainApp/Common/words.txt', true)", "nil"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Text(std::string(kPrelude) + "return text(" + c.call + ")"), c.expected);
  }
  // A call with an unsupported number of arguments raises a Lua error and does not return nil, so
  // a script's mistake differs from an asset that is not there.
  EXPECT_NE(ErrorOf("CS.ResourcesManager.Load(1, 2, 3, 4)").find("no overload of 'ResourcesManager.Load' takes 4"),
            std::string::npos);
}

TEST_F(ContentFacadeLuaTest, ALoadedTemplateIsInstantiatedFromLua) {
  LaunchFromLua();
  // Each copy adds "(Clone)" to its source's name, so the copy of a copy ends as
  // Hero(Clone)(Clone). The pattern in match keeps just the leading type name of tostring(hero).
  // Without a parent argument the new object has no parent, hence the nil in the expected text.
  EXPECT_EQ(Text(std::string(kPrelude) + R"(
    local hero = RM.LoadMainAppResource(typeof(CS.Engine.GameObjectTemplate), 'Prefabs/Hero.prefab')
    local parent = CS.Engine.GameObject('Parent')
    local made = CS.Engine.Object.Instantiate(hero, parent.transform)
    local root = CS.Engine.Object.Instantiate(RM.LoadMainAppResource('Prefabs/Hero.prefab'))
    local copy = CS.Engine.Object.Instantiate(made)
    return tostring(hero):match('^[%w.]+') .. ' ' .. made.name .. ' under ' .. made.transform.parent.gameObject.name ..
           ' with ' .. made.transform:GetChild(0).gameObject.name .. '; ' .. tostring(root.transform.parent) ..
           '; ' .. copy.name)"),
            "Engine.GameObjectTemplate Hero(Clone) under Parent with Hand; nil; Hero(Clone)(Clone)");
  Engine::GameObject* parent = Engine::GameObject::Find("Parent");
  ASSERT_NE(parent, nullptr);
  // Only the first copy was given the parent. The copy made from it does not inherit that place,
  // or there would be two children.
  EXPECT_EQ(parent->transform()->childCount(), 1);
  EXPECT_NE(ErrorOf("CS.Engine.Object.Instantiate(nil)").find("Engine.Object.Instantiate: nothing to instantiate"),
            std::string::npos);
  // A text asset loads properly but cannot be instantiated, and the error names the type that was
  // passed.
  EXPECT_NE(ErrorOf(std::string(kPrelude) + "CS.Engine.Object.Instantiate(RM.LoadMainAppResource(T, 'Common/words.txt'))")
                .find("a GameObject or a template expected, got TextAsset"),
            std::string::npos);
}

TEST_F(ContentFacadeLuaTest, PromiseFormsResolveAndRejectAsTheFacadeDoes) {
  LaunchFromLua();
  // The promise forms reject with a message where the blocking ones just return nil. In the last
  // case the message shows how the path was resolved: UI/none.txt was put under the sub-game's
  // folder and turned to lower case.
  const LoadCase cases[] = {
      {"RM.LoadMainAppResourcePromise(T, 'Common/words.txt')", "ok:main words"},
      {"RM.LoadPromise(T, 'Assets/Game/Game001/UI/panel.txt', false)", "ok:game panel"},
      {"RM.LoadPromise('TextAsset', 'Assets/Resources/Builtin/only.txt', false, nil)", "ok:builtin only"},
      // Both two-argument forms: a text second means the typed one.
      {"RM.LoadByRelativePathPromise(T, 'UI/panel.txt')", "ok:game panel"},
      {"RM.LoadByRelativePathPromise('TextAsset', 'UI/panel.txt', nil)", "ok:game panel"},
      {"RM.LoadByRelativePathPromise('UI/panel.txt', nil)", "ok:game panel"},
      {"RM.LoadByRelativePathPromise('UI/panel.txt')", "ok:game panel"},
      {"RM.LoadPromise('NoSuchType', 'Assets/MainApp/Common/words.txt', true)",
       "error:type is NULL: Assets/MainApp/Common/words.txt"},
      {"RM.LoadPromise(T, '', false)", "error:asset path is NullOrEmpty"},
      {"RM.LoadByRelativePathPromise(T, 'UI/none.txt')",
       "error:can NOT find asset's assetbundles:assets/game/game001/ui/none.txt"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Settled(std::string(kPrelude) + "return " + c.call), c.expected);
  }
  // All: the values in path order.
  // The second is the sub-game's path of a container asset: it falls back to the container.
  Lua("All = CS.ResourcesManager.LoadByRelativePathPromiseAll({'UI/panel.txt', 'Common/words.txt'})");
  // The combined promise carries a vector of plain objects, so each value has to be cast to
  // TextAsset before its text can be read.
  auto all = mLua.env->Globals().Get<Engine::Promise<std::vector<ResourcesManager::ObjectPtr>>>("All");
  ASSERT_TRUE(Await([&] { return !all.IsPending(); }));
  ASSERT_TRUE(all.IsResolved()) << all.GetError();
  std::vector<std::string> texts;
  for (const auto& v : all.GetValue()) texts.push_back(std::dynamic_pointer_cast<Engine::TextAsset>(v)->text());
  // The order of the paths is kept although the two assets come from different managers.
  EXPECT_EQ(texts, (std::vector<std::string>{"game panel", "main words"}));
}

TEST_F(ContentFacadeLuaTest, AScriptsRetryPromptGetsTheAnswerContinuation) {
  LaunchFromLua();
  // The package listing the asset is gone, so the fetch fails and the script is asked.
  const std::string declined = Settled(std::string(kPrelude) + R"(
    Asked = 0
    return RM.LoadByRelativePathPromise(T, 'UI/lost.txt', function(answer)
      Asked = Asked + 1
      answer(Asked < 2)
    end))");
  // The first prompt has Asked at 1 and answers true, which starts another attempt. That fails
  // too, and the second prompt, with Asked at 2, answers false. Two calls therefore prove that
  // exactly one retry took place.
  EXPECT_EQ(Lua("return Asked").AsInt(), 2);
  // Only the beginning is compared. What follows is the underlying error, which is printed if the
  // check fails.
  EXPECT_EQ(declined.rfind("error:retry declined: ", 0), 0u) << declined;
}

TEST_F(ContentFacadeLuaTest, ScriptsReadAndSetTheFoldersAndFiles) {
  // The explicit length is needed: without it the string would end at the zero byte. Lua must then
  // see 3 bytes and find b as the third one, so nothing on the way may treat the content as a
  // zero-terminated text.
  WriteFile(mRoot / "blob.bin", std::string("a\0b", 3));
  // Paths are handed over as globals instead of being pasted into the chunk, so they need no
  // escaping as Lua text.
  mLua.env->SetGlobal("Blob", (mRoot / "blob.bin").string());
  mLua.env->SetGlobal("Missing", (mRoot / "none.bin").string());
  // The table is filled before the assignments that follow it, so the expected text holds the old
  // values. SetGameFolderName('Game007') sets both the folder name and the directory
  // Assets/Game/Game007/. A missing file and an empty path both read as nil.
  EXPECT_EQ(Text(R"(
    local RM = CS.ResourcesManager
    RM.SetGameFolderName('Game007')
    local out = {RM.GAME_FOLDER, RM.SUBGAME_RESOURCES_DIRECTORY, RM.MAINGAME_RESOURCES_DIRECTORY,
                 RM.CONTAINER_RESOURCES_DIRECTORY, RM.RESOURCES_LOCAL_DIRECTORY,
                 tostring(#RM.LoadByteFile(Blob)), RM.LoadTextFile(Blob):sub(3),
                 tostring(RM.LoadTextFile(Missing)), tostring(RM.LoadByteFile('')),
                 CS.SceneResourcesManager.MAIN_APP_SCENE_PREFIX}
    RM.GAME_FOLDER = 'Other'
    RM.SUBGAME_RESOURCES_DIRECTORY = 'Assets/Other/'
    RM.MAINGAME_RESOURCES_DIRECTORY = 'Assets/Main/'
    CS.SceneResourcesManager.MAIN_APP_SCENE_PREFIX = 'Home_'
    return table.concat(out, ' '))"),
            "Game007 Assets/Game/Game007/ Assets/MainApp/ Assets/TGLibraryArboHollin/ Assets/Resources/ 3 b nil nil "
            "MainApp_");
  // The assignments made in Lua must have reached the C++ statics themselves, not a copy kept on
  // the Lua side.
  EXPECT_EQ(ResourcesManager::GAME_FOLDER, "Other");
  EXPECT_EQ(ResourcesManager::SUBGAME_RESOURCES_DIRECTORY, "Assets/Other/");
  EXPECT_EQ(ResourcesManager::MAINGAME_RESOURCES_DIRECTORY, "Assets/Main/");
  EXPECT_EQ(SceneResourcesManager::MAIN_APP_SCENE_PREFIX, "Home_");
  // These two directories can be read from scripts, but an assignment raises an error, and the
  // checks after the loop confirm that the values are unchanged.
  for (const char* fixed : {"CONTAINER_RESOURCES_DIRECTORY", "RESOURCES_LOCAL_DIRECTORY"}) {
    SCOPED_TRACE(fixed);
    EXPECT_NE(ErrorOf(std::string("CS.ResourcesManager.") + fixed + " = 'x'").find("has no writable static member"),
              std::string::npos);
  }
  EXPECT_EQ(ResourcesManager::CONTAINER_RESOURCES_DIRECTORY, "Assets/TGLibraryArboHollin/");
  EXPECT_EQ(ResourcesManager::RESOURCES_LOCAL_DIRECTORY, "Assets/Resources/");
}

// Resources and scenes have separate enum values because a pattern can treat them differently:
// StreamingResourcesLoadPattern reports StreamingAssets for the one and All for the other.
struct PatternCase {
  const char* lua;         // the class under CS
  const char* resources;   // LoadPatternEnum names
  const char* scenes;
  const char* builtinText; // what the built-in text loads as under it
};

TEST_F(ContentFacadeLuaTest, ScriptsReadAndReplaceTheLoadPatterns) {
  Install();
  // Each pattern object is what the facade now uses; reading it back gives the same object of its own class.
  const PatternCase cases[] = {
      {"AssetBundleLoadPattern", "AssetBundle", "AssetBundle", "nil"},
      {"OriginalResourcesLoadPattern", "Original", "Original", "builtin only"},
      {"StreamingResourcesLoadPattern", "StreamingAssets", "All", "nil"},
      {"DefaultLoadPattern", "All", "All", "builtin only"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.lua);
    const std::string cls = std::string("CS.") + c.lua;
    // rawequal compares identity and ignores any equality defined by the class, so both facades
    // must hand back the very object that was put in. The last part loads the built-in text to
    // show that the pattern really steers loading and is not just stored.
    EXPECT_EQ(Text(std::string(kPrelude) + "local p = " + cls + R"(()
      RM.LoadPattern = p
      CS.SceneResourcesManager.LoadPattern = p
      local back = RM.LoadPattern
      local E = CS.LoadPatternEnum
      return tostring(rawequal(back, p) and rawequal(CS.SceneResourcesManager.LoadPattern, p)) .. ' ' ..
             tostring(back) .. ' ' .. tostring(back.ResourcesLoadPatternEnum == E.)" +
                       c.resources + ") .. ' ' .. tostring(back.SceneLoadPatternEnum == E." + c.scenes +
                       ") .. ' ' .. text(RM.Load(T, 'Assets/Resources/Builtin/only.txt', false))"),
              std::string("true ") + c.lua + " true true " + c.builtinText);
    // The same comparison from the C++ side: both facades share one pattern object.
    EXPECT_EQ(ResourcesManager::LoadPattern, SceneResourcesManager::LoadPattern);
  }
  // A pattern set in C++ comes to Lua as its own class.
  ResourcesManager::LoadPattern = std::make_shared<OriginalResourcesLoadPattern>();
  EXPECT_EQ(Text("return tostring(CS.ResourcesManager.LoadPattern)"), "OriginalResourcesLoadPattern");
  // Nil or another value is refused and the installed pattern stays.
  std::shared_ptr<ILoadPattern> installed = ResourcesManager::LoadPattern;
  // The whole message is checked, as it tells a script's author which member was assigned, what it
  // takes and what it got.
  EXPECT_NE(ErrorOf("CS.ResourcesManager.LoadPattern = nil")
                .find("bad value for 'ResourcesManager.LoadPattern' (ILoadPattern expected, got nil)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("CS.SceneResourcesManager.LoadPattern = 'All'").find("ILoadPattern expected"), std::string::npos);
  // Compares pointers, so replacing the pattern with a new one of the same class would fail as
  // well.
  EXPECT_EQ(ResourcesManager::LoadPattern, installed);
  EXPECT_NE(SceneResourcesManager::LoadPattern, nullptr);
}

TEST_F(ContentFacadeLuaTest, SubGameScriptsSwitchScenes) {
  LaunchFromLua();
  // The form with a callback returns two values, whether loading started and the operation. They
  // are kept in globals because later chunks poll them while the engine steps.
  Lua(R"(
    Loaded = {}
    local function done(name) table.insert(Loaded, name) end
    local Mode = CS.Engine.LoadSceneMode
    Started, Op = CS.SceneResourcesManager.LoadSceneAsync('Level1', done, Mode.Single))");
  EXPECT_TRUE(Lua("return Started").AsBool());
  // The callback adds the scene's name to the list, so the wait ends on the report of the finished
  // load and not merely on its start.
  ASSERT_TRUE(Await([&] { return Lua("return #Loaded").AsInt() == 1; }));
  EXPECT_EQ(Text("return Loaded[1]"), "Level1");
  EXPECT_TRUE(Lua("return Op.isDone and Op.progress == 1").AsBool());
  EXPECT_NE(Engine::GameObject::Find("LevelRoot"), nullptr);
  // The container's scene added, without a callback; the operation is the answer.
  Lua("Home = CS.SceneResourcesManager.LoadSceneAsync('MainApp_Home', CS.Engine.LoadSceneMode.Additive)");
  ASSERT_TRUE(Await([&] { return Lua("return Home.isDone").AsBool(); }));
  Step(2);
  EXPECT_NE(Engine::GameObject::Find("HomeRoot"), nullptr);
  // Additive loading must leave the objects of the earlier scene in place, so both roots exist
  // side by side.
  EXPECT_NE(Engine::GameObject::Find("LevelRoot"), nullptr);
  // A scene no source has, or one named to climb out of the resources: nothing starts.
  WriteAppFile("Outside.scene", R"({"roots": [{"name": "OutsideRoot"}]})");
  // Outside.scene really exists, two folders above Resources/Scenes, so "../../Outside" would
  // reach it if the name were simply joined to the folder. The refusal is then due to the name,
  // not to a missing file.
  for (const char* scene : {"Nowhere", "../../Outside", "/etc/passwd"}) {
    SCOPED_TRACE(scene);
    mLua.env->SetGlobal("Name", std::string(scene));
    // The load mode may also be given as a plain number; 0 is Single. A refused scene yields false
    // and no operation, so scripts must test the first value before using the second.
    EXPECT_EQ(Text("local ok, op = CS.SceneResourcesManager.LoadSceneAsync(Name, nil, 0) return tostring(ok) .. ' ' .. tostring(op)"),
              "false nil");
  }
  // Under the packages-only pattern the built-in scene is not a source; under the default it is.
  EXPECT_FALSE(Lua("CS.SceneResourcesManager.LoadPattern = CS.AssetBundleLoadPattern() "
                   "return CS.SceneResourcesManager.LoadSceneAsync('BuiltIn', nil, 0)")
                   .AsBool());
  // Only the answer that loading started is checked here; the load is not awaited.
  EXPECT_TRUE(Lua("CS.SceneResourcesManager.LoadPattern = CS.DefaultLoadPattern() "
                  "return CS.SceneResourcesManager.LoadSceneAsync('BuiltIn', nil, 0)")
                  .AsBool());
  // A number as second argument is taken as the mode, not as a callback, and one outside the two
  // known values raises an error.
  EXPECT_NE(ErrorOf("CS.SceneResourcesManager.LoadSceneAsync('Level1', 7)")
                .find("a LoadSceneMode expected (Single 0, Additive 1), got 7"),
            std::string::npos);
}

TEST_F(ContentFacadeLuaTest, ScriptsLaunchAndWatchTheManagers) {
  Install();
  // The container's manager launches on its first use; a relaunch while it runs is refused.
  EXPECT_FALSE(Lua("return CS.AssetBundleManager.Instance:Relaunch()").AsBool());
  // The launch takes several steps, so right after the first use the manager exists but is not
  // ready yet.
  EXPECT_FALSE(Lua("return CS.AssetBundleManager.Instance.IsReady").AsBool());
  ASSERT_TRUE(Await([&] { return Lua("return CS.AssetBundleManager.Instance:WaitForLaunch()").AsBool(); }));
  // Version 3 comes from the packed list. rawequal shows that reading Instance twice gives the
  // same Lua object, so scripts may compare managers or use them as table keys.
  EXPECT_EQ(Text(R"(
    local m = CS.AssetBundleManager.Instance
    return table.concat({m.GamePackName, tostring(m.Version), tostring(m.IsReady), tostring(m.IsFailed),
                         tostring(m.ErrorCode == CS.emErrorCode.None), tostring(rawequal(m, CS.AssetBundleManager.Instance)),
                         m.gameObject.name}, ' '))"),
            "mainapp 3 true false true true AssetBundleManager");
  // Now that the launch is over, a relaunch is accepted. It drops the ready state at once, so
  // content must not be used until WaitForLaunch answers true again.
  EXPECT_TRUE(Lua("return CS.AssetBundleManager.Instance:Relaunch()").AsBool());
  EXPECT_FALSE(AssetBundleManager::Instance()->IsReady);
  ASSERT_TRUE(Await([&] { return AssetBundleManager::Instance()->WaitForLaunch(); }));

  // The sub-game's: launched for a name, relaunched only for another one.
  Lua("Sub = CS.AssetBundleSubGameManager.Instance");
  EXPECT_TRUE(Lua("return Sub:Relaunch('Game001', false)").AsBool());
  // The first poll directly after the start must be false, otherwise a script would go on before
  // the content is there.
  EXPECT_FALSE(Lua("return Sub:WaitForLaunch()").AsBool());
  ASSERT_TRUE(Await([&] { return Lua("return Sub:WaitForLaunch()").AsBool(); }));
  EXPECT_EQ(Text("return Sub.GamePackName .. ' ' .. tostring(Sub.IsReady) .. ' ' .. tostring(Sub.Version)"),
            "game001 true 3");
  // The name is compared as given with the stored lower-case one. 'game001' matches and is
  // refused; 'Game001' differs in case, counts as another game and starts a new launch.
  EXPECT_FALSE(Lua("return Sub:Relaunch('game001', false)").AsBool());
  EXPECT_TRUE(Lua("return Sub:Relaunch('Game001', false)").AsBool());  // the stored name is lower case
  ASSERT_TRUE(Await([&] { return Lua("return Sub:WaitForLaunch()").AsBool(); }));
  EXPECT_TRUE(AssetBundleSubGameManager::Instance()->IsReady);

  // A game without content, and a name that climbs out of the content folder, fail with code 101.
  for (const char* game : {"Game404", "../mainapp"}) {
    SCOPED_TRACE(game);
    mLua.env->SetGlobal("Game", std::string(game));
    Lua("Sub:Launch(Game, false)");
    // Waiting ends for a failed launch too. Scripts that wait must look at IsReady or IsFailed
    // afterwards, or they would take a failure for success.
    ASSERT_TRUE(Await([&] { return Lua("return Sub:WaitForLaunch()").AsBool(); }));
    EXPECT_TRUE(Lua("return Sub.IsFailed and not Sub.IsReady and Sub.ErrorCode == CS.emErrorCode.LoadMainManifestFailed")
                    .AsBool());
    EXPECT_EQ(AssetBundleSubGameManager::Instance()->ErrorCode, emErrorCode::LoadMainManifestFailed);
  }
  // A failed manager relaunches for the same name.
  EXPECT_TRUE(Lua("return Sub:Relaunch('game001', true)").AsBool());
  ASSERT_TRUE(Await([&] { return Lua("return Sub:WaitForLaunch()").AsBool(); }));
  // A successful launch also clears the error code left by the failure before it.
  EXPECT_TRUE(Lua("return Sub.IsReady and Sub.ErrorCode == CS.emErrorCode.None").AsBool());

  // The state is the managers' own: scripts read it but cannot write it.
  for (const char* field : {"IsReady", "ErrorCode", "GamePackName", "Version", "IsFailed"}) {
    SCOPED_TRACE(field);
    // The message names the class and the field, so the loop builds a different expected text for
    // each one.
    EXPECT_NE(ErrorOf(std::string("Sub.") + field + " = 1").find(std::string("'AssetBundleSubGameManager.") + field + "' is read-only"),
              std::string::npos);
  }
}

TEST_F(ContentFacadeLuaTest, ScriptsQueryTheManagersContent) {
  LaunchFromLua();
  // The answers come in the order of the table. Each manager knows its own content only: words.txt
  // is found by the container's and not by the sub-game's. Asset names are listed in lower case,
  // while HasAsset also accepts the mixed-case path. The two nil answers are for the package whose
  // file was deleted and for an asset that no package lists, so scripts must expect nil instead of
  // an empty table.
  EXPECT_EQ(Text(R"(
    local main, sub = CS.AssetBundleManager.Instance, CS.AssetBundleSubGameManager.Instance
    local names = main:FindAllAssetNames('mainapp/common')
    local out = {
      tostring(main:HasAsset('Assets/MainApp/Common/words.txt')), tostring(sub:HasAsset('Assets/MainApp/Common/words.txt')),
      tostring(main:IsExist('mainapp/common')), tostring(main:IsAssetExist('assets/mainapp/common/words.txt')),
      tostring(sub:IsSceneExist('Level1')), tostring(sub:IsSceneExist('Nowhere')), tostring(sub:CheckIsSceneReady('Level1')),
      tostring(#names), names[1], sub:FindAllAssetBundleNameByAsset('assets/game/game001/ui/panel.txt')[1],
      sub:FindAssetBundleNameByScene('Level1'), tostring(sub:FindAllAssetNames('game001/lost')),
      tostring(sub:FindAllAssetBundleNameByAsset('assets/game/game001/ui/none.txt')),
      table.concat(sub:FindAllAssetBundleFilesNameByPackage('game001/main'), ','),
    }
    return table.concat(out, ' '))"),
            "true false true true true false true 2 assets/mainapp/common/words.txt game001/main game001/scenes nil nil "
            "game001/main");
}

}  // namespace
}  // namespace ContentTest
