#pragma once
// Calls the global Lua functions "Update", "LateUpdate" and "FixedUpdate" of a
// host's environment, as they were when the host fetched them. An error is
// logged and the function stays; one stopped by a time limit is logged and
// forgotten.
#include "engine/lua/LuaEnvLight.h"
#include "engine/routine/MonoBehaviour.h"

class LuaUpdater : public Engine::MonoBehaviour {
  ARBO_TYPE(LuaUpdater, Engine::MonoBehaviour)
 public:
  // Empty when the global was missing (or not a function) at the fetch.
  Engine::Lua::LuaFunction luaUpdate;       // (deltaTime, unscaledDeltaTime)
  Engine::Lua::LuaFunction luaLateUpdate;   // ()
  Engine::Lua::LuaFunction luaFixedUpdate;  // (fixedDeltaTime)

  // Both fetch the three globals from the environment's global table.
  void OnInit(Engine::Lua::LuaEnv& env);
  void Restart(Engine::Lua::LuaEnv& env);
  // Forgets the three functions (before the environment goes).
  void OnDispose();

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;
};
