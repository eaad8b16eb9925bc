// A frame of the two Lua hosts with a sub-game "Update" that ticks the
// instances of 1,000 LuaBehaviour objects, against the same Lua work (the
// update functions, a collector step, a full collection every 100th frame)
// driven by a bare loop over one lua_State. Times are per frame, in µs; the
// hosts' benchmark also reports both, timed alike in the same run, their ratio
// and the Lua heaps, which the collector step of every tick works over.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "content/ContentTypes.h"
#include "content/packages/ResourcesManager.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/storage/AppFolders.h"
#include "framework/FrameworkTypes.h"
#include "luahost/LuaBehaviour.h"
#include "luahost/LuaHostTypes.h"
#include "luahost/XLuaManager.h"
#include "luahost/XLuaManagerMain.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBehaviours = 1000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFixed = 0.02f;

// Both hosts load it; only the sub-game's has instances to tick.
constexpr const char* kCommonMain = R"(
  Instances = {}
  function Update(dt, udt) for i = 1, #Instances do Instances[i]:Tick(dt) end end
  function LateUpdate() end
  function FixedUpdate(fdt) end)";
constexpr const char* kGameMain = "GameMain = {Start = function() end}";
constexpr const char* kMover = R"(
  local Mover = {}
  Mover.__index = Mover
  function Mover.New() return setmetatable({x = 0}, Mover) end
  function Mover:Awake() table.insert(Instances, self) end
  function Mover:Tick(dt) self.x = self.x + dt end
  function Mover:Delete() end
  return Mover)";

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

const fs::path& AppDir() {
  static const fs::path app = [] {
    fs::path dir = ArboBench::BenchDir() / "luahost" / "app";
    Write(dir / "Resources/LuaEnvStarter.prefab",
          R"({"name": "LuaEnvStarter", "components": [{"type": "LuaEnvStarter"}]})");
    Write(dir / "Resources/LuaScripts/CommonMain.lua.txt", kCommonMain);
    Write(dir / "Resources/LuaScripts/GameMain.lua.txt", kGameMain);
    Write(dir / "Resources/SettingAsset.asset", R"({"type": "SettingAsset", "fields": {"GameName": "BenchGame"}})");
    return dir;
  }();
  return app;
}

// The runtime with both hosts and the behaviours, settled past their first frames.
struct Hosts {
  Hosts() {
    logId = Engine::Log::Subscribe([](const Engine::LogEntry& e) {
      if (e.level != Engine::LogLevel::Info) std::fprintf(stderr, "%s\n", e.message.c_str());
    });
    Engine::AppFolders::Configure(AppDir().string(), (ArboBench::BenchDir() / "luahost" / "data").string());
    runtime = std::make_unique<Engine::Runtime>();
    Engine::Transform::StaticType();
    RegisterFrameworkTypes();
    RegisterContentTypes();
    RegisterLuaHostTypes();
    // Scripts from the built-in resources only: no content launch in the measured frames.
    ResourcesManager::LoadPattern = std::make_shared<OriginalResourcesLoadPattern>();
    XLuaManagerMain::Instance();
    XLuaManager::Instance();
    const std::string text = kMover;
    auto script = std::make_shared<Engine::TextAsset>("mover.lua", std::vector<uint8_t>(text.begin(), text.end()));
    for (int i = 0; i < kBehaviours; ++i) {
      Engine::GameObject* go = Engine::GameObject::Create("mover");
      go->SetActive(false);
      go->AddComponent<LuaBehaviour>()->luaScript = script;
      go->SetActive(true);
    }
    runtime->StepFrames(3);
  }
  ~Hosts() {
    runtime.reset();
    ResourcesManager::LoadPattern = std::make_shared<DefaultLoadPattern>();
    ResourcesManager::SetGameFolderName("");
    Engine::Log::Unsubscribe(logId);
  }
  std::unique_ptr<Engine::Runtime> runtime;
  int logId = 0;
};

// The same Lua work on one state, driven by hand.
struct BareLoop {
  BareLoop() {
    L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kCommonMain) != LUA_OK || luaL_loadstring(L, kMover) != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK)
      std::fprintf(stderr, "bare loop: %s\n", lua_tostring(L, -1));
    lua_setglobal(L, "Mover");
    const std::string make = "for i = 1, " + Engine::Format::Int(kBehaviours) + " do Mover.Awake(Mover.New()) end";
    luaL_dostring(L, make.c_str());
    update = Ref("Update");
    late = Ref("LateUpdate");
    fixed = Ref("FixedUpdate");
  }
  ~BareLoop() { lua_close(L); }
  int Ref(const char* name) {
    lua_getglobal(L, name);
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  void Call(int fn, int n, float a = 0, float b = 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    if (n > 0) lua_pushnumber(L, a);
    if (n > 1) lua_pushnumber(L, b);
    if (lua_pcall(L, n, 0, 0) != LUA_OK) lua_pop(L, 1);
  }
  void Frame() {
    ++frame;
    accumulator += kFrame;
    for (; accumulator >= kFixed; accumulator -= kFixed) Call(fixed, 1, kFixed);
    Call(update, 2, kFrame, kFrame);
    Call(late, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    if (frame % 100 == 0) lua_gc(L, LUA_GCCOLLECT);
  }
  lua_State* L = nullptr;
  int update = LUA_NOREF, late = LUA_NOREF, fixed = LUA_NOREF;
  int frame = 0;
  float accumulator = 0;
};

template <class Frame>
double MicrosPerFrame(Frame frame, int frames) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / frames;
}

}  // namespace

static void BM_LuaHostsFrame1000Behaviours(benchmark::State& state) {
  Hosts hosts;
  for (auto _ : state) hosts.runtime->Step();
  // Whole hundreds of frames, so both sides run the same full collections.
  const int frames = 1000;
  const double host = MicrosPerFrame([&] { hosts.runtime->Step(); }, frames);
  BareLoop bare;
  const double loop = MicrosPerFrame([&] { bare.Frame(); }, frames);
  state.counters["host_us_per_frame"] = host;
  state.counters["bare_us_per_frame"] = loop;
  state.counters["ratio"] = loop > 0 ? host / loop : 0;
  // The collector step of each tick works over these heaps (the exports are most of a host's).
  const size_t heaps =
      XLuaManager::Instance()->luaEnv->MemoryBytes() + XLuaManagerMain::Instance()->luaEnv->MemoryBytes();
  state.counters["host_heaps_kib"] = static_cast<double>(heaps) / 1024;
  state.counters["bare_heap_kib"] = lua_gc(bare.L, LUA_GCCOUNT);
}
BENCHMARK(BM_LuaHostsFrame1000Behaviours)->Unit(benchmark::kMicrosecond);

static void BM_BareLuaFrame1000Instances(benchmark::State& state) {
  BareLoop bare;
  for (auto _ : state) bare.Frame();
}
BENCHMARK(BM_BareLuaFrame1000Instances)->Unit(benchmark::kMicrosecond);
