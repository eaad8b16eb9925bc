/*
 * Registers SceneResourcesManager in a Lua environment as a class made of static members, so
 * scripts can load scenes without an instance. Both LoadSceneAsync forms send their mode through
 * ModeOf before the native call, so a bad number ends in an exception with no load started.
 * LoadPattern is wrapped in a LuaLoadPattern when read and unwrapped when written.
 */
#include "content/SceneResourcesManager.h"

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "content/ContentLua.h"
#include "content/ILoadPattern_lua.h"
#include "engine/core/Format.h"
#include "engine/lua/ClassBinder.h"

namespace {

using SRM = SceneResourcesManager;

// Lua passes the mode as a number; only the engine's two modes are loads.
Engine::LoadSceneMode ModeOf(Engine::LoadSceneMode mode) {
  // An enum made from a number can hold a value with no enumerator: a 2 from Lua is stopped here.
  if (mode != Engine::LoadSceneMode::Single && mode != Engine::LoadSceneMode::Additive)
    throw std::invalid_argument("a LoadSceneMode expected (Single 0, Additive 1), got " +
                                Engine::Format::Int(static_cast<int>(mode)));
  return mode;
}

}  // namespace

void BindSceneResourcesManagerLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<SRM>(env, "SceneResourcesManager")
      .StaticField("MAIN_APP_SCENE_PREFIX", &SRM::MAIN_APP_SCENE_PREFIX)
      .StaticProperty("LoadPattern", [] { return LuaLoadPattern{SRM::LoadPattern}; },
                      [](LuaLoadPattern p) { SRM::LoadPattern = std::move(p.pattern); })
      // The operation comes back as a second result, where an out-parameter goes in Lua.
      .Function("LoadSceneAsync",
                [](const std::string& sceneName, SRM::Callback callback, Engine::LoadSceneMode mode) {
                  Engine::AsyncOperationPtr ao;
                  bool started = SRM::LoadSceneAsync(ao, sceneName, std::move(callback), ModeOf(mode));
                  // The operation goes back even when started is false, so a script has to test
                  // the first result.
                  return std::make_tuple(started, ao);
                })
      .Function("LoadSceneAsync", [](const std::string& sceneName, Engine::LoadSceneMode mode) {
        return SRM::LoadSceneAsync(sceneName, ModeOf(mode));
      })
      .Function("GenerateSceneObject", &SRM::GenerateSceneObject);
}
