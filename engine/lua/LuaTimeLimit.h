#pragma once
// Wall-clock bounds on running Lua, held by an instruction hook that every
// environment gets when it opens:
// - a single call into an environment (the outermost C++ entry, see
//   LuaEnvCore::Entry) may run for Limits::luaCallSeconds;
// - a run may set a deadline for all Lua (the runner's --seconds).
// Past either, the running code gets an error naming the call, and gets it
// again at every instruction until it is back in C++, so a pcall in the script
// cannot keep it going; the C++ caller then gets LuaStopped through its usual
// error path.
#include <chrono>
#include <string>
#include <string_view>

#include "engine/lua/LuaError.h"

struct lua_State;

namespace Engine::Lua {

// A call stopped by a time bound; the message says which and names the call.
class LuaStopped : public LuaError {
 public:
  using LuaError::LuaError;
};

class LuaTimeLimit {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Stop : unsigned char { None, CallTooLong, RunDeadline };

  // What the hook keeps per environment about the call running there.
  struct Call {
    Clock::time_point start{};           // taken at the call's first hook
    const std::string* label = nullptr;  // names the call; else its outermost Lua function does
    Stop stop = Stop::None;
    std::string message;                 // the stop's error, once stopped
    void Begin() {
      start = {};
      label = nullptr;
      stop = Stop::None;
    }
  };

  // Instructions between two looks at the clock: the clock costs about as much
  // as a few dozen instructions, and a stop comes within microseconds of its time.
  static constexpr int kHookInstructions = 1000;

  static void Install(lua_State* L);

  // All Lua stops `seconds` of wall-clock time from now, until Clear.
  static void SetRunDeadline(double seconds);
  static void ClearRunDeadline();
  // True once Lua was stopped at the run's deadline (reset by Set and Clear).
  static bool RunDeadlineReached();

  // A short name for a chunk of text: its first line, cut at 60 bytes, with
  // "..." when something was left out.
  static std::string ChunkLabel(std::string_view text);
};

}  // namespace Engine::Lua
