/*
 * Does the Lua stack work that the ClassBinder templates share. One half stores functions,
 * accessors and metamethods in a class's tables, turning repeated names into overload sets. The
 * other keeps event books: a table of books maps each event owner to a book, and a book maps each
 * Lua function to a list of its subscription keys, so that "-" can find what "+" added.
 */
#include "engine/lua/ClassBinder.h"

#include <stdexcept>

#include "engine/lua/LuaOverloads.h"

namespace Engine::Lua {
namespace {

void PushTarget(lua_State* L, const LuaClass& cls, bool method) {
  if (method) PushRegistry(L, cls.methods);
  else PushClassTable(L, cls);
}

}  // namespace

void AddFunction(lua_State* L, LuaClass& cls, const std::string& name, bool method, lua_CFunction entry) {
  auto* b = static_cast<BoundBase*>(lua_touserdata(L, -1));
  // The prefix keeps a method and a static function of the same name in separate sets.
  auto& set = cls.overloads[(method ? "m:" : "s:") + name];
  bool first = !set;
  if (first) {
    set = std::make_unique<OverloadSet>();
    set->method = method;
    set->name = cls.fullName + "." + name;
  }
  // A binding Lua cannot tell from an earlier one replaces it.
  size_t slot = set->entries.size();
  for (size_t i = 0; i < set->entries.size(); ++i)
    if (SameInLua(*set->entries[i], *b)) slot = i;
  lua_pushvalue(L, -1);
  // The set holds a raw pointer to the userdata; this registry reference keeps Lua from collecting
  // it.
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  if (slot == set->entries.size()) {
    set->entries.push_back(b);
    set->refs.push_back(ref);
  } else {
    luaL_unref(L, LUA_REGISTRYINDEX, set->refs[slot]);
    set->entries[slot] = b;
    set->refs[slot] = ref;
  }
  if (set->entries.size() == 1) {
    lua_pushcclosure(L, entry, 1);  // the common case: the callable itself, no dispatch
  } else {
    lua_pop(L, 1);
    // The closure holds the set's bare address, so the set must outlive it. Growing the set later
    // doesn't move it, as it is allocated on its own.
    lua_pushlightuserdata(L, set.get());
    lua_pushcclosure(L, &CallOverload, 1);
  }
  PushTarget(L, cls, method);
  lua_insert(L, -2);
  lua_pushlstring(L, name.data(), name.size());
  lua_insert(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void SetInRegistryTable(lua_State* L, int tableRef, const std::string& name) {
  PushRegistry(L, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void ClearInRegistryTable(lua_State* L, int tableRef, const std::string& name) {
  PushRegistry(L, tableRef);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushnil(L);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void SetInClassTable(lua_State* L, const LuaClass& cls, const std::string& name) {
  PushClassTable(L, cls);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  // A raw set writes to the class table itself without running a __newindex of its metatable.
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void SetMeta(lua_State* L, const LuaClass& cls, const std::string& name) {
  static constexpr const char* kReserved[] = {"__index", "__newindex", "__gc", "__name", "__metatable"};
  for (const char* r : kReserved)
    if (name == r) throw std::logic_error("Lua export: " + cls.fullName + " cannot replace " + name);
  SetInRegistryTable(L, cls.metatable, name);
}

void SetConstructor(lua_State* L, const LuaClass& cls) {
  PushClassTable(L, cls);
  // Lua looks up __call in the metatable of the value being called, so the constructor goes there
  // and not into the class table.
  lua_getmetatable(L, -1);
  lua_pushvalue(L, -3);
  lua_setfield(L, -2, "__call");
  lua_pop(L, 3);
}

// ---------------------------------------------------------------- events

char EventOp(lua_State* L, int opIndex) {
  size_t len = 0;
  // The type is tested first because lua_tolstring would accept a number and turn it into a string
  // in place.
  const char* op = lua_type(L, opIndex) == LUA_TSTRING ? lua_tolstring(L, opIndex, &len) : nullptr;
  if (!op || len != 1 || (op[0] != '+' && op[0] != '-')) ThrowTypeError(L, opIndex, "'+' or '-'");
  if (!lua_isfunction(L, opIndex + 1)) ThrowTypeError(L, opIndex + 1, "function");
  return op[0];
}

void PushEventBooks(lua_State* L) { lua_newtable(L); }

void PushEventBook(lua_State* L, int booksIndex, void* owner) {
  // The pushes below would shift what a relative index points to.
  booksIndex = lua_absindex(L, booksIndex);
  if (lua_rawgetp(L, booksIndex, owner) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, booksIndex, owner);
}

// bookIndex and fnIndex must be absolute, as values are pushed before they are used. A function
// added twice, with keys 7 and 9, gets the list {7, 9}.
void RememberSubscription(lua_State* L, int bookIndex, int fnIndex, int key) {
  lua_pushvalue(L, fnIndex);
  if (lua_rawget(L, bookIndex) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, fnIndex);
    lua_pushvalue(L, -2);
    lua_rawset(L, bookIndex);
  }
  lua_pushinteger(L, key);
  lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
  lua_pop(L, 1);
}

void ForgetSubscription(lua_State* L, int bookIndex, int fnIndex) {
  lua_pushvalue(L, fnIndex);
  if (lua_rawget(L, bookIndex) != LUA_TTABLE) {  // never added: nothing to remove
    lua_pop(L, 1);
    return;
  }
  auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
  if (n == 0) {
    lua_pop(L, 1);
    return;
  }
  // Takes the newest key first: from {7, 9} it removes 9, and a second "-" removes 7.
  lua_rawgeti(L, -1, n);
  int key = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  lua_pushnil(L);
  lua_rawseti(L, -2, n);
  lua_pop(L, 1);
  // That was the last key, so the entry goes too and the book no longer keeps the function alive.
  if (n == 1) {
    lua_pushvalue(L, fnIndex);
    lua_pushnil(L);
    lua_rawset(L, bookIndex);
  }
  LuaEnvCore::Of(L).RemoveSubscription(key);
}

}  // namespace Engine::Lua
