#include "framework/core/CoroutineManager.h"

#include <string>
#include <utility>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/FrameworkLua.h"

// The routine forms answer nothing to Lua: the routines stop with the runner.
void BindCoroutineManagerLua(Engine::Lua::LuaEnv& env) {
  using M = CoroutineManager;
  Engine::Lua::ClassBinder<M>(env, "CoroutineManager")
      .StaticProperty("Instance",
                      [] {
                        Engine::Lua::RequireRuntime();  // the first use makes its scene object
                        return M::Instance();
                      })
      // Forgets the instance (no Dispose): the next Instance makes a new manager.
      .Function("Release", &M::Release)
      .Constant("MaxRunningCoroutinesCount", M::MaxRunningCoroutinesCount)
      .Field("m_Hoster", &M::m_Hoster)
      .Method("QueueAction", &M::QueueAction)
      .Method("ImmediateAction", &M::ImmediateAction)
      .Method("ClearQueue", &M::ClearQueue)
      .Method("DoAction", [](M& m, M::ActionList actions) { m.DoAction(std::move(actions)); })
      .Method("DoActionWithDelay",
              [](M& m, M::ActionList actions, float delay) { m.DoActionWithDelay(std::move(actions), delay); })
      .Method("Dispose", &M::Dispose);
}
