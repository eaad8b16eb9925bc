#include "luahost/ArboEngineObjectExtention.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

namespace {
// Any value: nil and a freed engine object are null, everything else is not.
int IsNull(lua_State* L) {
  lua_pushboolean(L, Engine::Lua::IsNullAt(L, 1));
  return 1;
}
}  // namespace

void BindArboEngineObjectExtentionLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<ArboEngineObjectExtention>(env, "ArboEngineObjectExtention").RawFunction("IsNull", &IsNull);
}
