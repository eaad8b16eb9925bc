#pragma once
// The generic Lua host, one per host class T: it makes the environment with the
// host's module loader, loads "CommonMain", lets its LuaUpdater fetch the global
// update functions, loads "GameMain" and runs "GameMain.Start()"; then it ticks
// the environment every frame (a full collection every 100th frame), passes
// scene loads and the quit to "GameMain", and runs Lua text for the rest of the
// app through SafeDoString. Members are defined in XLuaBaseManager.inl and
// instantiated once per host in its .cpp.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/PerRun.h"
#include "engine/core/Scene.h"
#include "engine/lua/LuaEnvLight.h"
#include "framework/core/MonoSingleton.h"
#include "luahost/LuaUpdater.h"

// What the hosts share that does not depend on T.
namespace XLuaHost {
// How a text handed to SafeDoString ended.
struct RunResult {
  enum class Outcome { Ran, Failed, Stopped, NoEnvironment };
  Outcome outcome = Outcome::NoEnvironment;
  std::string message;  // the error, when it failed or was stopped
};
// Runs text in env's global scope as the chunk "chunk"; catches every error and
// logs "xLua exception : <message>\n <stack>" when asked, and always for text
// stopped by a Lua time limit (the app stopped it, not the script). Nothing
// without env.
RunResult SafeDoString(Engine::Lua::LuaEnv* env, const std::string& text, bool isLoggingError);
// "xLua exception : <message>\n <stack>": how the hosts log an error (the
// stack is empty for an error that is not a Lua one).
std::string ExceptionLine(const std::exception& e);
// What the debug console answers for it: "DONE", "FAILED: <error>",
// "STOPPED: <error>" or "NOT RUN: no Lua environment".
std::string ConsoleAnswer(const RunResult& result);
// A new environment with every Lua export installed and the loader added;
// none (logged) when it cannot be made.
std::shared_ptr<Engine::Lua::LuaEnv> NewEnv(Engine::Lua::LuaEnv::Loader loader);
// Instantiates the built-in template "LuaEnvStarter", or logs that it is missing.
void InstantiateStarter();
// "require('<name>')" and "package.loaded['<name>'] = nil".
std::string RequireText(const std::string& scriptName);
std::string UnloadText(const std::string& scriptName);
// "GameMain.OnLevelWasLoaded("<scene>")", the name as a Lua string literal.
std::string LevelLoadedText(const std::string& sceneName);
// Whether the scripts' GameMain has the hook; true also when asking fails, so
// that the call itself reports the fault.
bool GameMainHas(Engine::Lua::LuaEnv* env, const std::string& hook);
// Module a.b is the path a/b.
std::string ModulePath(const std::string& moduleName);

// Where a module loader looks for a script, in its order.
enum class ScriptSource { BuiltIn, MainAppContent, SubGameContent };
struct ScriptPlace {
  ScriptSource source;
  std::string asset;  // the path of the text asset there
};
// The script's bytes as stored and the index of the place that had it; the
// index is -1 (and an error logged for notFoundPath) when none had it.
struct FoundScript {
  std::optional<std::string> text;
  int place = -1;
};
FoundScript FindScript(const std::vector<ScriptPlace>& places, const std::string& notFoundPath);
}  // namespace XLuaHost

template <class T>
class XLuaBaseManager : public MonoSingleton<T> {
 public:
  using LuaEnvPtr = std::shared_ptr<Engine::Lua::LuaEnv>;

  // None before Init, after Dispose and while a rebuild waits.
  LuaEnvPtr luaEnv;
  Engine::Ref<LuaUpdater> luaUpdater;

  // ---- class-level, one set per host class
  static inline Engine::PerRun<std::string> frameworkPathFolder{"LuaScripts/"};
  static inline Engine::PerRun<std::string> CurrentGameFolder;
  static inline Engine::PerRun<bool> HasGameStart{false};
  static inline const std::string commonMainScriptName = "CommonMain";
  static inline const std::string gameMainScriptName = "GameMain";
  static std::string gamePathFolder() { return "Assets/Game/" + CurrentGameFolder + "/LuaScripts/"; }

  LuaEnvPtr GetLuaEnv() const { return luaEnv; }
  XLuaHost::RunResult SafeDoString(const std::string& text, bool isLoggingError) const {
    // Held for the call: the text may make the host drop its environment.
    LuaEnvPtr env = luaEnv;
    return XLuaHost::SafeDoString(env.get(), text, isLoggingError);
  }
  void LoadScript(const std::string& scriptName) const { SafeDoString(XLuaHost::RequireText(scriptName), true); }
  // Runs call ("GameMain.<hook>(...)"): logged when it fails, quiet when the
  // script leaves the hook out, which is no fault.
  void CallGameMainHook(const std::string& hook, const std::string& call) const {
    LuaEnvPtr env = luaEnv;
    SafeDoString(call, XLuaHost::GameMainHas(env.get(), hook));
  }
  void ReloadScript(const std::string& scriptName) const {
    SafeDoString(XLuaHost::UnloadText(scriptName), true);
    LoadScript(scriptName);
  }
  // Rebuilds the environment in place.
  void Restart();
  void Dispose() override;

  // Engine hooks.
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 protected:
  void Awake() override;
  void Init() override;
  virtual Engine::Lua::LuaEnv::Loader GetCustomLoader() = 0;

  // The pieces of Init, also used by rebuilds.
  void BuildEnv();
  void FetchGlobals();
  void StartGameScripts();

 private:
  // False for a second instance, which MonoSingleton destroys.
  bool IsPrimary() const;
  void OnSceneLoaded(Engine::Scene* scene);
  void UnsubscribeSceneLoaded();
  int mSceneLoadedId = 0;
};
