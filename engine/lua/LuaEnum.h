#pragma once
// Lua tables of enums, made from each enum's names table (engine/core/EnumNames.h),
// so scripts read the same names that log lines print.
#include <lua.hpp>

#include <string>

#include "engine/core/EnumNames.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaError.h"

namespace Engine::Lua {

// CS.<fullName> = {Name = number, ...}
template <NamedEnum E>
void BindEnumAt(lua_State* L, const std::string& fullName) {
  PushPath(L, fullName);
  for (const auto& [value, name] : EnumNames<E>::All()) {
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

template <NamedEnum E>
void BindEnum(LuaEnv& env, const std::string& fullName) {
  lua_State* L = env.State();
  if (!L) throw LuaError("cannot export " + fullName + ": the Lua environment is closed");
  BindEnumAt<E>(L, fullName);
}

}  // namespace Engine::Lua
