// The loading facade's promises as scripts meet them with every export
// installed: the promise type of the Lua host, chained and converted in Lua.
#include <string>

#include "content/ContentLua.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "luahost/LuaHostLua.h"
#include "tests/luahost/HostFixture.h"

namespace LuaHostTest {
namespace {

// Both Lua registrations run after the base set-up and before the test body, because InstallAll
// there is what puts the registered exports into the new environment.
class FacadePromiseLuaTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    RegisterContentLua();
    RegisterLuaHostLua();
  }
};

TEST_F(FacadePromiseLuaTest, ScriptsChainAndInstantiateWhatTheFacadeLoads) {
  Pack("mainapp", {{"Assets/MainApp/Common/words.txt", "main words"},
                   {"Assets/MainApp/Prefabs/Hero.prefab", R"({"name": "Hero", "children": [{"name": "Hand"}]})"}});
  LaunchMain();
  Engine::Lua::LuaEnv env;
  Engine::Lua::LuaExports::InstallAll(env);
  // The script passes ParentT to ToGameObjectInstantiate, so the global has to exist before the
  // text runs.
  env.SetGlobal("ParentT", Engine::GameObject::Create("Parent")->transform());
  env.DoString(R"(
    local RM = CS.ResourcesManager
    Out = {}
    local function add(x) table.insert(Out, x) end
    RM.SetGameFolderName('Game001')
    local p = RM.LoadMainAppResourcePromise(typeof(CS.Engine.TextAsset), 'Common/words.txt')
    add(tostring(p))
    p:Then(function(t) add('then ' .. t.text) end)
    RM.LoadMainAppResourcePromise(typeof(CS.Engine.GameObjectTemplate), 'Prefabs/Hero.prefab')
      :ToGameObjectInstantiate(ParentT, function(go)
        add('made ' .. go.name .. ' under ' .. go.transform.parent.gameObject.name)
      end)
    -- Not the sub-game's: the container's copy at the same place.
    RM.LoadByRelativePathPromiseAll({'Common/words.txt'}):Then(function(list) add('all ' .. list[1].text) end)
    RM.LoadPromise('TextAsset', '', false):Catch(function(e) add('caught ' .. e) end)
  )",
               "@facade.lua");
  // Five entries are expected: tostring(p) is added while the script runs, and the Then,
  // instantiate, load-all and Catch callbacks add one each. Waiting for the count lets late
  // callbacks arrive before the text is compared.
  ASSERT_TRUE(Await([&] { return env.DoString("return #Out", "@facade.lua")[0].AsInt() == 5; }));
  // Joining the list checks the order of the callbacks as well as their text. The last entry shows
  // that an empty path rejects the promise, so Catch receives the message and the script itself
  // does not fail.
  EXPECT_EQ(env.DoString("return table.concat(Out, '; ')", "@facade.lua")[0].AsString(),
            "Engine.Promise; then main words; made Hero(Clone) under Parent; all main words; "
            "caught asset path is NullOrEmpty");
}

}  // namespace
}  // namespace LuaHostTest
