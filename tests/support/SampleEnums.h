#pragma once
// Two enums with names tables for the tests of the tables and their Lua side.
#include <cstdint>

#include "engine/core/EnumNames.h"

namespace Demo {

// Gaps and a negative value, as the system's codes have.
enum class Code : int32_t { Missing = -1, None = 0, TimeOut = 2, InvalidURL = 1001 };
constexpr auto EnumNamesOf(Code) {
  using enum Code;
  return Engine::EnumTable<Code>(
      {{Missing, "Missing"}, {None, "None"}, {TimeOut, "TimeOut"}, {InvalidURL, "InvalidURL"}});
}

// An enum inside a class finds its table as a friend of the class.
class Downloader {
 public:
  enum class State : uint8_t { Idle, Running, Done };
  friend constexpr auto EnumNamesOf(State) {
    using enum State;
    return Engine::EnumTable<State>({{Idle, "Idle"}, {Running, "Running"}, {Done, "Done"}});
  }
  State state = State::Idle;
};

}  // namespace Demo
