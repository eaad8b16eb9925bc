#pragma once
// The Lua host fixture: real content packages (main app and sub-game
// "Game001", packed by the real packer), built-in resources with the
// "LuaEnvStarter" template and entry scripts, and the class-level state of the
// content managers reset.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/packages/ContentPacker.h"
#include "content/paths/ContentPath.h"
#include "content/ContentTypes.h"
#include "content/packages/ResourcesManager.h"
#include "engine/assets/Resources.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaEnv.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "framework/FrameworkTypes.h"
#include "luahost/LuaHostTypes.h"
#include "luahost/XLuaManager.h"
#include "luahost/XLuaManagerMain.h"
#include "tests/content/ManagerFixture.h"
#include "tests/framework/BridgeFixture.h"

namespace LuaHostTest {

namespace fs = std::filesystem;
using nlohmann::json;
using Files = std::map<std::string, std::string>;  // path under the source tree -> text

// Entry scripts that only say they ran.
inline const char* kCommonMain = "CommonMainRuns = (CommonMainRuns or 0) + 1";
inline const char* kGameMain = "GameMain = {Start = function() StartRuns = (StartRuns or 0) + 1 end}";

class HostFixture : public ContentTest::ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    Engine::Transform::StaticType();
    RegisterFrameworkTypes();
    RegisterContentTypes();
    RegisterLuaHostTypes();
    ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
    ResourcesManager::SetGameFolderName("");
    // The content launch asks the app's version.
    json table = {{"answers", {{ArboTest::kAndroidClass, {{"android_callaction_retstring", {{"18", "1.0"}}}}}}}};
    Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(table));
    WriteAppFile("Resources/LuaEnvStarter.prefab",
                 R"({"name": "LuaEnvStarter", "components": [{"type": "LuaEnvStarter"}]})");
    WriteScript("CommonMain", kCommonMain);
    WriteScript("GameMain", kGameMain);
  }
  void TearDown() override {
    ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
    ResourcesManager::SetGameFolderName("");
    ManagerFixture::TearDown();
  }

  // A built-in script: module path "a/b" is the file Resources/LuaScripts/a/b.lua.txt.
  void WriteScript(const std::string& path, const std::string& text) {
    WriteAppFile("Resources/LuaScripts/" + path + ".lua.txt", text);
  }

  // Packs files (paths from "Assets/...") as one package of the game, shipped and installed.
  void Pack(const std::string& game, const Files& files) {
    const fs::path src = mRoot / ("src-" + game);
    json assets = json::array();
    for (const auto& [path, text] : files) {
      WriteFile(src / path, text);
      assets.push_back(path);
    }
    const std::string lower = ContentPath::ToLower(game);
    json list = {{"game", game}, {"version", 1}, {"packages", {{{"name", lower + "/scripts"}, {"assets", assets}}}}};
    WriteFile(src / "pack.json", list.dump());
    ASSERT_TRUE(Arbo::PackContent(src.string(), (Shipped() / lower).string()));
    ASSERT_TRUE(Arbo::PackContent(src.string(), (Installed() / lower).string()));
  }

  void LaunchMain() {
    AssetBundleManager* main = AssetBundleManager::Instance();
    ASSERT_TRUE(Await([&] { return main->WaitForLaunch(); }));
    ASSERT_TRUE(main->IsReady);
  }
  // The main app's content launched from a small package, its log lines dropped:
  // for tests that count error lines (a missing main content logs its own).
  void LaunchQuietMain() {
    Pack("mainapp", {{"Assets/MainApp/LuaScripts/unused.lua.txt", "return 1"}});
    LaunchMain();
    ClearLog();
  }
  void LaunchSubGame(const std::string& game = "Game001") {
    ResourcesManager::SetGameFolderName(game);
    AssetBundleSubGameManager* sub = AssetBundleSubGameManager::Instance();
    sub->Relaunch(game, false);
    ASSERT_TRUE(Await([&] { return sub->WaitForLaunch(); }));
    ASSERT_TRUE(sub->IsReady);
  }


 public:
  // Runs text in a host's environment and answers its results.
  template <class H>
  static std::vector<Engine::Lua::LuaValue> Run(const std::string& text) {
    H* host = H::Instance();
    EXPECT_NE(host, nullptr);
    EXPECT_TRUE(host && host->luaEnv);
    if (!host || !host->luaEnv) return {};
    return host->luaEnv->DoString(text, "@test.lua");
  }
  template <class H>
  static Engine::Lua::LuaValue Get(const std::string& expression) {
    auto results = Run<H>("return " + expression);
    return results.empty() ? Engine::Lua::LuaValue() : results[0];
  }


 protected:
  int ErrorCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : LogOf(Engine::LogLevel::Error))
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
};

}  // namespace LuaHostTest
