/*
 * Times calls across the C++ and Lua border in both directions, with the engine's binding beside
 * the bare Lua API. For calls into C++, a benchmark leaves the function on top of the stack and
 * LoopOver runs it from a Lua loop. For calls into Lua, each pass makes one call to a function
 * that adds one.
 */
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaValue.h"

namespace {

struct BenchMath {
  static int Add(int a, int b) { return a + b; }
};

int RawAdd(lua_State* L) {
  lua_Integer a = luaL_checkinteger(L, 1), b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, a + b);
  return 1;
}

// The chunk takes the function as its vararg and returns a closure over it, so f is a fast upvalue
// rather than a global. With an add and n = 1000 the last call is f(1000, 1), which returns 1001.
constexpr const char* kLoop = "local f = ... ; return function(n) local s = 0 for i = 1, n do s = f(i, 1) end return s end";
constexpr int kCallsPerIteration = 1000;

// Runs kCallsPerIteration calls of the function on top of the stack from a Lua loop.
void LoopOver(benchmark::State& state, lua_State* L) {
  luaL_loadstring(L, kLoop);
  // Moves the chunk below the function, which thereby becomes the chunk's single argument.
  lua_insert(L, -2);
  lua_call(L, 1, 1);  // -> the loop function
  // Pops the closure into the registry, which keeps it from being collected while the passes fetch
  // it by number.
  int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kCallsPerIteration);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

}  // namespace

static void BM_LuaExportedStaticCall(benchmark::State& state) {
  Engine::Lua::LuaEnv env;
  Engine::Lua::ClassBinder<BenchMath>(env, "BenchMath").Function("Add", &BenchMath::Add);
  // Looks the function up once, so the table accesses through CS are not part of the measured
  // calls.
  env.DoString("BenchAdd = CS.BenchMath.Add");
  lua_State* L = env.State();
  lua_getglobal(L, "BenchAdd");
  LoopOver(state, L);
}
BENCHMARK(BM_LuaExportedStaticCall);

static void BM_LuaRawCFunctionCall(benchmark::State& state) {
  Engine::Lua::LuaEnv env;
  lua_State* L = env.State();
  lua_pushcfunction(L, &RawAdd);
  LoopOver(state, L);
}
BENCHMARK(BM_LuaRawCFunctionCall);

static void BM_CallLuaFunction(benchmark::State& state) {
  Engine::Lua::LuaEnv env;
  env.DoString("function inc(x) return x + 1 end");
  auto fn = env.GetGlobal<Engine::Lua::LuaFunction>("inc");
  int x = 0;
  // Each result feeds the next call, so x ends as the number of passes.
  for (auto _ : state) x = fn.Invoke<int>(x);
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_CallLuaFunction);

static void BM_CallLuaFunctionRaw(benchmark::State& state) {
  Engine::Lua::LuaEnv env;
  lua_State* L = env.State();
  luaL_dostring(L, "function inc(x) return x + 1 end");
  lua_getglobal(L, "inc");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_Integer x = 0;
  for (auto _ : state) {
    // A call consumes the function and its argument, so the function is pushed anew on each pass.
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushinteger(L, x);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) state.SkipWithError("lua error");
    x = lua_tointeger(L, -1);
    lua_pop(L, 1);
  }
  benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_CallLuaFunctionRaw);
