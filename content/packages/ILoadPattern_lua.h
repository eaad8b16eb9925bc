#pragma once
// A facade's installed load pattern as Lua reads and replaces it: pushed as its
// own class (CS.AssetBundleLoadPattern, ...), taken from any pattern userdata.
// Nil is refused: without a pattern nothing would load, silently.
#include <memory>

#include "content/packages/ILoadPattern.h"
#include "engine/lua/LuaStack.h"

struct LuaLoadPattern {
  std::shared_ptr<ILoadPattern> pattern;
};

namespace Engine::Lua {

template <>
struct LuaStack<LuaLoadPattern> {
  static void Push(lua_State* L, const LuaLoadPattern& p);
  static LuaLoadPattern Get(lua_State* L, int idx);
};

}  // namespace Engine::Lua
