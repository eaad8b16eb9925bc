#pragma once
// Gives a scene object a Lua class script: the script runs in an environment
// table of its own (globals read through to the host's), the class it returns
// makes an instance, the configured injections are set on both, and engine
// notifications reach the instance's functions of the same names.
//
// The class contract: the script returns a table with "New" (no arguments,
// answers the instance table) and "Delete" (called with the instance before
// "OnDestroy"). A script that breaks it gets one error line naming the object
// and the script, and the behaviour stays idle. A behaviour that wakes while
// its host has no environment (the sub-game host between a dispose and its
// rebuild) waits for the environment and then starts as if it had just woken.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/lua/LuaEnvLight.h"
#include "engine/routine/MonoBehaviour.h"
#include "luahost/Injection.h"
#include "luahost/SceneInjections.h"

class LuaBehaviourBase : public Engine::MonoBehaviour {
  ARBO_TYPE(LuaBehaviourBase, Engine::MonoBehaviour)
 public:
  std::shared_ptr<Engine::TextAsset> luaScript;
  Engine::Ref<SceneInjections> sceneInjections;
  std::vector<Injection> injections;
  static constexpr auto SerialisedFields() {
    using B = LuaBehaviourBase;
    return std::tuple{Engine::FieldDef{"luaScript", &B::luaScript},
                      Engine::FieldDef{"sceneInjections", &B::sceneInjections},
                      Engine::FieldDef{"injections", &B::injections}};
  }
  // The environment the script runs in; none until it has started.
  std::shared_ptr<Engine::Lua::LuaEnv> luaEnv;
  // The instance's functions; empty where the instance has none.
  Engine::Lua::LuaFunction luaAwake, luaStart, luaOnDestroy, luaOnEnable, luaOnDisable;
  Engine::Lua::LuaFunction luaEnterForeground, luaEnterBackground;
  Engine::Lua::LuaFunction luaApplicationFoucs;  // (instance, focus)
  Engine::Lua::LuaTable scriptEnv;        // the script's environment table
  Engine::Lua::LuaTable returnScriptEnv;  // the instance
  bool isManualSetScript = false;

  void ApplicationDidEnterBackground();
  void ApplicationWillEnterForeground();
  Engine::Lua::LuaTable GetTable() const { return returnScriptEnv; }
  // Calls the instance's function of that name, looked up now; nothing when it has none.
  void AnimationCallback(const std::string& luaMethod);
  // Loads the script by path and starts it, with "Start" at once; once a
  // script has started (or waits for its environment) it logs and does nothing.
  void SetScript(const std::string& assetname);
  bool IsWaitingForEnvironment() const { return mWaitingForEnv; }

  // The environment of this kind of behaviour's host (made on first use), or none.
  virtual std::shared_ptr<Engine::Lua::LuaEnv> GetLuaEnv();
  virtual void CheckAssetBundleManager() {}
  virtual void SetMessager() {}
  // The script at path relative to the running sub-game's content folder.
  virtual std::shared_ptr<Engine::TextAsset> LoadLuaScript(const std::string& path);

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationFocus(bool focus) override;
  void OnDestroy() override;

 private:
  // Now when the host has an environment, else once it has one.
  void StartScript();
  // Runs the script in env and makes the instance; false when it broke the contract.
  bool RunScript(const std::shared_ptr<Engine::Lua::LuaEnv>& env);
  void SetInjections(const Engine::Lua::LuaTable& table) const;
  void FetchFunctions();
  void BreakContract(const char* what);
  void KeepWaiting();
  Engine::Routine WaitForEnvironment();
  template <class... A>
  void CallInstance(const Engine::Lua::LuaFunction& fn, A... args) const;

  bool mFirstFrameDone = false;
  bool mWaitingForEnv = false;
  Engine::RoutineHandle mWaitRoutine;
};
