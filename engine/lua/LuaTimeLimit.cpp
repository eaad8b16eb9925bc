#include "engine/lua/LuaTimeLimit.h"

#include <atomic>
#include <cstring>

#include "engine/core/Format.h"
#include "engine/core/Limits.h"
#include "engine/core/PerRun.h"
#include "engine/lua/LuaEnvCore.h"

namespace Engine::Lua {
namespace {

using Clock = LuaTimeLimit::Clock;
using Stop = LuaTimeLimit::Stop;

constexpr Clock::rep kNoDeadline = Clock::time_point::max().time_since_epoch().count();
// The run's deadline, set by the runner for that run only.
PerRun<std::atomic<Clock::rep>> gRunDeadline{kNoDeadline};
PerRun<std::atomic<double>> gRunSeconds{0};
PerRun<std::atomic<bool>> gRunReached{false};

constexpr size_t kLabelBytes = 60;

// The outermost Lua function on the thread's stack. Levels are found by
// halving: a walk level by level costs the square of a deep recursion.
std::string OutermostFunction(lua_State* L) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return "Lua code";
  int known = 0, beyond = 1;
  while (lua_getstack(L, beyond, &ar)) {
    known = beyond;
    beyond *= 2;
  }
  while (beyond - known > 1) {
    int mid = known + (beyond - known) / 2;
    (lua_getstack(L, mid, &ar) ? known : beyond) = mid;
  }
  for (int level = known; level >= 0; --level) {
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "S", &ar) || std::strcmp(ar.what, "C") == 0) continue;
    if (std::strcmp(ar.what, "main") == 0) return std::string("the chunk ") + ar.short_src;
    return std::string("the function at ") + ar.short_src + ":" + Format::Int(ar.linedefined);
  }
  return "Lua code";
}

std::string StopMessage(lua_State* L, const LuaTimeLimit::Call& call, double callSeconds) {
  const std::string label = call.label ? *call.label : OutermostFunction(L);
  if (call.stop == Stop::RunDeadline)
    return "Lua stopped at the run's time limit of " + Format::Double(gRunSeconds.load()) + " s: " + label;
  return "Lua call stopped after " + Format::Double(callSeconds) + " s: " + label;
}

void Hook(lua_State* L, lua_Debug*) {
  LuaTimeLimit::Call& call = LuaEnvCore::Of(L).mCall;
  if (call.stop == Stop::None) {
    const Clock::time_point now = Clock::now();
    if (call.start == Clock::time_point{}) call.start = now;
    const double callSeconds = Limits::luaCallSeconds.load(std::memory_order_relaxed);
    if (now - call.start >= std::chrono::duration<double>(callSeconds)) {
      call.stop = Stop::CallTooLong;
    } else if (now.time_since_epoch().count() >= gRunDeadline.load(std::memory_order_relaxed)) {
      call.stop = Stop::RunDeadline;
      gRunReached = true;
    } else {
      // Back from a stop in an earlier call: the normal pace again.
      if (lua_gethookcount(L) != LuaTimeLimit::kHookInstructions)
        lua_sethook(L, &Hook, LUA_MASKCOUNT, LuaTimeLimit::kHookInstructions);
      return;
    }
    call.message = StopMessage(L, call, callSeconds);
  }
  // From here every instruction of this thread raises, so no pcall in the
  // script outlasts it (a coroutine's thread comes here at its own first hook).
  if (lua_gethookcount(L) != 1) lua_sethook(L, &Hook, LUA_MASKCOUNT, 1);
  lua_pushlstring(L, call.message.data(), call.message.size());
  lua_error(L);
}

}  // namespace

void LuaTimeLimit::Install(lua_State* L) { lua_sethook(L, &Hook, LUA_MASKCOUNT, kHookInstructions); }

void LuaTimeLimit::SetRunDeadline(double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  gRunSeconds = seconds;
  gRunReached = false;
  gRunDeadline = deadline.time_since_epoch().count();
}

void LuaTimeLimit::ClearRunDeadline() {
  gRunDeadline = kNoDeadline;
  gRunReached = false;
}

bool LuaTimeLimit::RunDeadlineReached() { return gRunReached.load(); }

std::string LuaTimeLimit::ChunkLabel(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "(empty chunk)";
  text.remove_prefix(first);
  std::string_view line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  bool cut = line.size() < text.substr(0, text.find_last_not_of(" \t\r\n") + 1).size();
  if (line.size() > kLabelBytes) {
    size_t end = kLabelBytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;  // whole characters only
    line = line.substr(0, end);
    cut = true;
  }
  return std::string(line) + (cut ? "..." : "");
}

}  // namespace Engine::Lua
