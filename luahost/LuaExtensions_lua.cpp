#include "luahost/LuaExtensions.h"

#include "engine/lua/ClassBinder.h"
#include "luahost/LuaHostLua.h"

// ToTextureArray answers a table with the list's indices, nil where the element is no texture.
void BindLuaExtensionsLua(Engine::Lua::LuaEnv& env) {
  Engine::Lua::ClassBinder<LuaExtensions>(env, "LuaExtensions")
      .Function("ToTextureArray", &LuaExtensions::ToTextureArray);
}
