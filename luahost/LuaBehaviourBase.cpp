/*
 * Runs a Lua class script as a component. The script's chunk returns a class table, its New makes
 * the instance, and engine notifications are passed to that instance's functions, which are looked
 * up once and kept in slots. A start runs at once or waits until the Lua environment is open;
 * Awake starts a script set beforehand, SetScript one chosen later. Empty slots make notifications
 * do nothing, so a behaviour whose script is absent, waiting or rejected stays quiet.
 */
#include "luahost/LuaBehaviourBase.h"

#include <string_view>

#include "content/packages/ResourcesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/lua/LuaEnv.h"
#include "luahost/XLuaManager.h"

namespace {

using Engine::Lua::LuaEnv;
using Engine::Lua::LuaFunction;
using Engine::Lua::LuaTable;
using Engine::Lua::LuaValue;

// A table whose reads fall through to the globals, while its own writes stay in it.
LuaTable NewScriptEnvironment(LuaEnv& env) {
  Engine::Lua::LuaEnvCore::Entry entry(env.Core().get());
  lua_State* L = entry.State();
  if (!L) throw Engine::Lua::LuaError("the Lua environment is closed");
  LuaTable table;
  // Raw Lua calls can raise errors, for instance when memory runs out, so they run inside a
  // protected call.
  Engine::Lua::LuaEnvCore::Protected(L, [&](lua_State* S) {
    lua_newtable(S);
    lua_createtable(S, 0, 1);
    lua_pushglobaltable(S);
    lua_setfield(S, -2, "__index");
    lua_setmetatable(S, -2);
    // The handle is taken before the pop, while the stack still keeps the table from being
    // collected.
    table = LuaTable(S, -1);
    lua_pop(S, 1);
  });
  return table;
}

// The instance's functions the behaviour calls, by their Lua names.
constexpr struct {
  // FetchFunctions fills the slots from these rows; a new row also needs a method that calls its
  // slot.
  const char* name;
  LuaFunction LuaBehaviourBase::*slot;
} kFunctions[] = {
    {"Awake", &LuaBehaviourBase::luaAwake},
    {"Start", &LuaBehaviourBase::luaStart},
    {"OnDestroy", &LuaBehaviourBase::luaOnDestroy},
    {"ApplicationDidEnterBackground", &LuaBehaviourBase::luaEnterBackground},
    {"ApplicationWillEnterForeground", &LuaBehaviourBase::luaEnterForeground},
    {"OnApplicationFocus", &LuaBehaviourBase::luaApplicationFoucs},
    {"OnEnable", &LuaBehaviourBase::luaOnEnable},
    {"OnDisable", &LuaBehaviourBase::luaOnDisable},
};

}  // namespace

template <class... A>
void LuaBehaviourBase::CallInstance(const LuaFunction& fn, A... args) const {
  // The instance goes first, as self, so functions declared with a colon work.
  if (fn.IsValid()) fn.Invoke<void>(returnScriptEnv, args...);
}

const Engine::TypeInfo& LuaBehaviourBase::StaticType() {
  using B = LuaBehaviourBase;
  static const auto& t = Engine::TypeBuilder<B>("LuaBehaviourBase")
                             .Message("ApplicationDidEnterBackground", &B::ApplicationDidEnterBackground)
                             .Message("ApplicationWillEnterForeground", &B::ApplicationWillEnterForeground)
                             .Done();
  return t;
}

std::shared_ptr<LuaEnv> LuaBehaviourBase::GetLuaEnv() {
  XLuaManager* host = XLuaManager::Instance();
  return host ? host->GetLuaEnv() : nullptr;
}

std::shared_ptr<Engine::TextAsset> LuaBehaviourBase::LoadLuaScript(const std::string& path) {
  // The cast gives null for an asset that is missing or not a text, which SetScript checks.
  return std::dynamic_pointer_cast<Engine::TextAsset>(
      ResourcesManager::LoadByRelativePath(&Engine::TextAsset::StaticType(), path));
}

// ---------------------------------------------------------------- starting

void LuaBehaviourBase::StartScript() {
  std::shared_ptr<LuaEnv> env = GetLuaEnv();
  if (env && !env->IsClosed()) {
    RunScript(env);
    return;
  }
  // The warning is logged once per wait, not on repeated starts.
  if (!mWaitingForEnv)
    Engine::Log::Warning("Lua environment not ready, the script waits for it : " + GetName() + "  ->  " +
                             (luaScript ? luaScript->GetName() : std::string()),
                         this);
  // This must be set before KeepWaiting, which returns at once without it.
  mWaitingForEnv = true;
  KeepWaiting();
}

void LuaBehaviourBase::KeepWaiting() {
  // Routines stop with the object's deactivation; enabling it again resumes the wait.
  if (!mWaitingForEnv || mWaitRoutine.IsRunning()) return;
  // An inactive object starts no routine here; OnEnable calls this method again.
  if (!gameObject() || !gameObject()->activeInHierarchy()) return;
  mWaitRoutine = StartCoroutine(WaitForEnvironment());
}

Engine::Routine LuaBehaviourBase::WaitForEnvironment() {
  Engine::WaitUntil ready([this] {
    std::shared_ptr<LuaEnv> env = GetLuaEnv();
    return env && !env->IsClosed();
  });
  co_await ready;
  // Cleared first, so a later OnEnable does not begin another wait.
  mWaitingForEnv = false;
  if (!RunScript(GetLuaEnv())) co_return;
  // Woken late: what the engine's enable and first frame would have reached.
  if (!isManualSetScript && isActiveAndEnabled()) CallInstance(luaOnEnable);
  // If the first frame has not come yet, the engine's own Start will make this call, so the
  // script's Start runs once either way. A manually set script gets it here, because Start skips
  // such scripts.
  if (isManualSetScript || mFirstFrameDone) CallInstance(luaStart);
}

void LuaBehaviourBase::BreakContract(const char* what) {
  Engine::Log::Error(std::string(what) + GetName() + "  ->  " + (luaScript ? luaScript->GetName() : std::string()),
                     this);
}

bool LuaBehaviourBase::RunScript(const std::shared_ptr<LuaEnv>& env) {
  if (!luaScript) {
    BreakContract("No Lua script to start! :");
    return false;
  }
  // A set luaEnv also tells SetScript that this behaviour has already been set up.
  luaEnv = env;
  scriptEnv = NewScriptEnvironment(*env);
  scriptEnv.Set("this", static_cast<LuaBehaviourBase*>(this));
  // The values go into the environment before the chunk runs, so its top-level code can read them,
  // and later into the instance, where methods find them through self.
  SetInjections(scriptEnv);
  CheckAssetBundleManager();

  const std::vector<uint8_t>& bytes = luaScript->bytes();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<LuaValue> results = env->DoString(text, luaScript->GetName(), scriptEnv);
  if (results.empty() || !results[0].IsTable()) {
    BreakContract("Not table returned! :");
    return false;
  }
  LuaValue make = results[0].AsTable().Get("New");
  if (!make.IsFunction()) {
    BreakContract("Lua class has no New! :");
    return false;
  }
  std::vector<LuaValue> made = make.AsFunction().Call();
  if (made.empty() || !made[0].IsTable()) {
    BreakContract("Lua class New returned no table! :");
    return false;
  }
  LuaTable instance = made[0].AsTable();
  // OnDestroy relies on Delete, so a class without it is refused. The instance is stored only
  // after this last check, which leaves a rejected script without one.
  if (!instance.Get("Delete").IsFunction()) {
    BreakContract("Lua class has no Delete! :");
    return false;
  }
  returnScriptEnv = instance;
  instance.Set("this", static_cast<LuaBehaviourBase*>(this));
  SetInjections(instance);
  // Slots are filled before the script's Awake runs, so a function that Awake assigns to the
  // instance under one of these names is not picked up.
  FetchFunctions();
  SetMessager();
  CallInstance(luaAwake);
  return true;
}

void LuaBehaviourBase::SetInjections(const LuaTable& table) const {
  // Among equal names the later record wins: two entries named "speed" with 1 and 2 leave the
  // second. The script gets the record, so it reads speed.floatValue rather than speed.
  for (const Injection& injection : injections) table.Set(injection.name, injection);
  // The scene's values come last: they win over the behaviour's own of the same name.
  if (const SceneInjections* shared = sceneInjections.Get())
    for (const Injection& injection : shared->variables) table.Set(injection.name, injection);
}

void LuaBehaviourBase::FetchFunctions() {
  for (const auto& f : kFunctions) {
    LuaValue value = returnScriptEnv.Get(f.name);
    // A missing name or a value that is not a function empties the slot, which CallInstance then
    // skips.
    this->*f.slot = value.IsFunction() ? value.AsFunction() : LuaFunction();
  }
}

void LuaBehaviourBase::SetScript(const std::string& assetname) {
  if (luaEnv || mWaitingForEnv) {
    Engine::Log::Error("the script was setup!Don't set again");
    return;
  }
  // A failed lookup changes no state, so the caller may try again with another path.
  std::shared_ptr<Engine::TextAsset> script = LoadLuaScript(assetname);
  if (!script) {
    Engine::Log::Error("your script path is error!please check filepath : " + assetname);
    return;
  }
  luaScript = std::move(script);
  // This has to be set before StartScript, since the wait reads it later. It also keeps the
  // engine's Start from calling the script's Start a second time.
  isManualSetScript = true;
  StartScript();
  // While the script waits, WaitForEnvironment makes this call once the script has run.
  if (!mWaitingForEnv) CallInstance(luaStart);
}

// ---------------------------------------------------------------- notifications

void LuaBehaviourBase::Awake() {
  if (luaScript && !isManualSetScript) StartScript();
}

void LuaBehaviourBase::Start() {
  // Recorded even while the script is waiting, so that a late start knows the engine's Start has
  // already passed.
  mFirstFrameDone = true;
  if (!isManualSetScript) CallInstance(luaStart);
}

void LuaBehaviourBase::OnEnable() {
  // During a wait the slot is still empty, so only KeepWaiting has an effect.
  CallInstance(luaOnEnable);
  KeepWaiting();
}

void LuaBehaviourBase::OnDisable() { CallInstance(luaOnDisable); }

void LuaBehaviourBase::OnApplicationFocus(bool focus) { CallInstance(luaApplicationFoucs, focus); }

void LuaBehaviourBase::ApplicationDidEnterBackground() { CallInstance(luaEnterBackground); }

void LuaBehaviourBase::ApplicationWillEnterForeground() { CallInstance(luaEnterForeground); }

void LuaBehaviourBase::AnimationCallback(const std::string& luaMethod) {
  if (!returnScriptEnv.IsValid()) return;
  // Looked up at each call, unlike the slots, so the name can be that of any function in the
  // instance. An unknown name is ignored.
  LuaValue fn = returnScriptEnv.Get(luaMethod);
  if (fn.IsFunction()) fn.AsFunction().Invoke<void>(returnScriptEnv);
}

void LuaBehaviourBase::OnDestroy() {
  mWaitingForEnv = false;
  if (returnScriptEnv.IsValid()) {
    // Delete runs before the script's OnDestroy, so OnDestroy cannot count on anything Delete has
    // released.
    LuaValue del = returnScriptEnv.Get("Delete");
    if (del.IsFunction()) del.AsFunction().Invoke<void>(returnScriptEnv);
  }
  CallInstance(luaOnDestroy);
  // The slot is emptied only after its last call above. Dropping these handles removes their hold
  // on the Lua values, so Lua can collect them once nothing else refers to them.
  luaOnDestroy.Reset();
  luaStart.Reset();
  scriptEnv.Reset();
  injections.clear();
}
