/*
 * Exposes the scene loading facade to Lua under one function name with two forms. With a callback,
 * a script gets the started flag and the operation; without one, it gets the operation alone. Both
 * pass the mode through CheckedSceneMode before the facade sees it.
 */
#include "content/packages/SceneResourcesManager.h"

#include <string>
#include <tuple>
#include <utility>

#include "content/ContentLua.h"
#include "content/packages/ILoadPattern_lua.h"
#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

void BindSceneResourcesManagerLua(Engine::Lua::LuaEnv& env) {
  using SRM = SceneResourcesManager;
  using Engine::Lua::CheckedSceneMode;
  Engine::Lua::ClassBinder<SRM>(env, "SceneResourcesManager")
      .StaticField("MAIN_APP_SCENE_PREFIX", &SRM::MAIN_APP_SCENE_PREFIX.Value())
      .StaticProperty("LoadPattern", [] { return LuaLoadPattern{SRM::LoadPattern}; },
                      [](LuaLoadPattern p) { SRM::LoadPattern = std::move(p.pattern); })
      // The operation comes back as a second result, where an out-parameter goes in Lua.
      .Function("LoadSceneAsync",
                [](const std::string& sceneName, SRM::Callback callback, Engine::LoadSceneMode mode) {
                  Engine::AsyncOperationPtr ao;
                  bool started = SRM::LoadSceneAsync(ao, sceneName, std::move(callback), CheckedSceneMode(mode));
                  // When nothing started, the pair holds false and a null operation, since the
                  // facade clears ao on entry.
                  return std::make_tuple(started, ao);
                })
      .Function("LoadSceneAsync", [](const std::string& sceneName, Engine::LoadSceneMode mode) {
        // Null is the only sign of failure in this form.
        return SRM::LoadSceneAsync(sceneName, CheckedSceneMode(mode));
      })
      .Function("GenerateSceneObject", &SRM::GenerateSceneObject);
}
