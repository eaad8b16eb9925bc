/*
 * Builds the Lua side of exported C++ classes and wraps C++ objects as userdata boxes. CreateClass
 * makes the accessor tables and the metatable, SetClassBase chains them to those of the base, and
 * NameClass publishes the static table under a dotted path; the tables stay in the registry, with
 * their references in LuaClass. PushObject and PushPointer share one object cache and reuse a
 * cached box where it fits, while NewValueBox and FinishValueBox put a value inside the userdata
 * itself. On the way back ToBox recognises a box and CastBox adjusts its pointer to the wanted
 * class.
 */
#include "engine/lua/LuaClass.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/TypeRegistry.h"

namespace Engine::Lua {
namespace {

// Shared by the whole process and atomic, so two threads asking at once still get different keys.
std::atomic<int> gNextTypeKey{0};

int NewTableRef(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaClass* UpvalueClass(lua_State* L, int upvalue) {
  return static_cast<LuaClass*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

// Looks the key at index 2 up in the accessor table of the upvalue and runs the
// property accessor found there; answers -1 (stack as before) when there is none.
int RunAccessor(lua_State* L, int upvalue) {
  lua_pushvalue(L, 2);
  // lua_gettable follows metatables, so accessors of base classes are found through the links made
  // by ChainTable.
  if (lua_gettable(L, lua_upvalueindex(upvalue)) == LUA_TUSERDATA) {
    auto* b = static_cast<BoundBase*>(lua_touserdata(L, -1));
    lua_pop(L, 1);  // the accessor table keeps it
    // The thunk sees the metamethod's own arguments: object or class table at 1, key at 2 and, for
    // a write, the value at 3.
    return b->thunk(L, b);
  }
  lua_pop(L, 1);
  return -1;
}

// obj.key: methods first (base classes through the table chain), then properties.
int InstanceIndex(lua_State* L) {
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  int results = RunAccessor(L, 2);
  // No accessor (-1) becomes zero results, so reading an unknown key gives nil and not an error.
  return results < 0 ? 0 : results;
}

int InstanceNewIndex(lua_State* L) {
  lua_settop(L, 3);
  // A setter that returns 0 results has still handled the write; only -1 goes on to the errors
  // below.
  if (int results = RunAccessor(L, 1); results >= 0) return results;
  LuaClass* cls = UpvalueClass(L, 3);
  lua_pushvalue(L, 2);
  bool readable = lua_gettable(L, lua_upvalueindex(2)) != LUA_TNIL;
  // Only a real string key is read as text: lua_tostring would convert a number in place. For
  // obj[1] = x the message names the type, 'number'.
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
  if (readable) return luaL_error(L, "'%s.%s' is read-only", cls->fullName.c_str(), key);
  return luaL_error(L, "'%s' has no writable member '%s'", cls->fullName.c_str(), key);
}

// CS.Class.key: static properties, then members of the base classes.
int StaticIndex(lua_State* L) {
  lua_settop(L, 2);
  if (int results = RunAccessor(L, 1); results >= 0) return results;
  for (LuaClass* c = UpvalueClass(L, 2)->base; c; c = c->base) {
    // A class without a name has no class table to ask. Its static accessors are still reached,
    // through the chained accessor tables.
    if (!c->named) continue;
    PushClassTable(L, *c);
    lua_pushvalue(L, 2);
    if (lua_gettable(L, -2) != LUA_TNIL) return 1;  // the base's own statics chain on from there
    lua_pop(L, 2);
    break;
  }
  return 0;
}

int StaticNewIndex(lua_State* L) {
  lua_settop(L, 3);
  if (int results = RunAccessor(L, 1); results >= 0) return results;
  LuaClass* cls = UpvalueClass(L, 2);
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
  return luaL_error(L, "'%s' has no writable static member '%s'", cls->fullName.c_str(), key);
}

int BoxGc(lua_State* L) {
  auto* box = static_cast<LuaBox*>(lua_touserdata(L, 1));
  if (!box || box->magic != LuaBox::kMagic) return 0;
  // Cleared first, so ToBox refuses this box from now on and a second call returns early. The held
  // value is destroyed before the box that points to it.
  box->magic = 0;
  if (box->destroyValue) box->destroyValue(box->ptr);
  box->~LuaBox();
  return 0;
}

int BoxToString(lua_State* L) {
  LuaBox* box = ToBox(L, 1);
  if (!box) return luaL_error(L, "bad self for __tostring");
  if (box->IsDead()) {
    lua_pushliteral(L, "null");
  } else if (box->token) {
    const auto* object = static_cast<const Object*>(box->token->object);
    lua_pushfstring(L, "%s: %s", box->cls->fullName.c_str(), object->GetName().c_str());
  } else {
    lua_pushstring(L, box->cls->fullName.c_str());
  }
  return 1;
}

// Chains table `ref` of cls to the same table of its base, so lookups fall through.
void ChainTable(lua_State* L, int ref, int baseRef) {
  PushRegistry(L, ref);
  lua_newtable(L);
  PushRegistry(L, baseRef);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// Gives one address for an object whichever class it is seen through. If a base lies 16 bytes into
// the derived object, a derived pointer 0x100 and a base pointer 0x110 both end as 0x110.
void* RootPointer(void* p, const LuaClass* cls) {
  for (; cls; cls = cls->base)
    if (cls->upcast) p = cls->upcast(p);
  return p;
}

// Leaves the userdata on the stack without a metatable, so BoxGc cannot run for it until
// SetBoxClass or FinishValueBox sets one.
LuaBox* NewBox(lua_State* L, LuaClass& cls, size_t extra) {
  void* mem = lua_newuserdatauv(L, sizeof(LuaBox) + extra, 0);
  auto* box = new (mem) LuaBox();
  box->cls = &cls;
  return box;
}

void SetBoxClass(lua_State* L, int idx, LuaBox& box, LuaClass& cls, void* ptr) {
  // Made absolute because the metatable is pushed next, after which -1 would no longer mean the
  // box.
  idx = lua_absindex(L, idx);
  box.cls = &cls;
  box.ptr = ptr;
  PushRegistry(L, cls.metatable);
  lua_setmetatable(L, idx);
}

}  // namespace

int NextTypeKey() { return gNextTypeKey++; }

std::string CppTypeName(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable ? readable : type.name();
  // The demangled text is a malloc buffer owned by the caller; on failure it is null, which free
  // accepts.
  std::free(readable);
  return name;
}

void PushRegistry(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

LuaClass& CreateClass(lua_State* L, int key, const std::string& cppName) {
  LuaEnvCore& core = LuaEnvCore::Of(L);
  LuaClass& cls = core.AddClass(key);
  cls.fullName = cppName;
  cls.methods = NewTableRef(L);
  cls.getters = NewTableRef(L);
  cls.setters = NewTableRef(L);
  cls.staticGetters = NewTableRef(L);
  cls.staticSetters = NewTableRef(L);

  lua_newtable(L);
  // Push order fixes the upvalue numbers: InstanceIndex expects methods at 1 and getters at 2,
  // InstanceNewIndex setters at 1, getters at 2 and the class at 3.
  PushRegistry(L, cls.methods);
  PushRegistry(L, cls.getters);
  lua_pushcclosure(L, &InstanceIndex, 2);
  lua_setfield(L, -2, "__index");
  PushRegistry(L, cls.setters);
  PushRegistry(L, cls.getters);
  // The closure keeps the bare address, so the LuaClass must not move or go away while the
  // metatable is in use.
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, &InstanceNewIndex, 3);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, cppName.c_str());
  lua_setfield(L, -2, "__name");
  cls.metatable = luaL_ref(L, LUA_REGISTRYINDEX);
  return cls;
}

void SetClassBase(lua_State* L, LuaClass& cls, LuaClass& base, void* (*upcast)(void*)) {
  if (cls.base == &base) return;
  // A cycle in the base links would keep walks such as CastBox and RootPointer from ending.
  if (base.IsA(cls)) throw std::logic_error("Lua export: " + cls.fullName + " cannot derive from itself");
  cls.base = &base;
  cls.upcast = upcast;
  // The tables are linked, not copied, so a member added to the base later is found as well.
  ChainTable(L, cls.methods, base.methods);
  ChainTable(L, cls.getters, base.getters);
  ChainTable(L, cls.setters, base.setters);
  ChainTable(L, cls.staticGetters, base.staticGetters);
  ChainTable(L, cls.staticSetters, base.staticSetters);
}

void PushPath(lua_State* L, const std::string& dottedPath) {
  PushRegistry(L, LuaEnvCore::Of(L).mRoot);
  size_t start = 0;
  // The <= lets a trailing dot reach the empty-part check: for "A." start becomes 2, equal to the
  // size, and the name is refused. An empty path fails the same way.
  while (start <= dottedPath.size()) {
    size_t dot = dottedPath.find('.', start);
    if (dot == std::string::npos) dot = dottedPath.size();
    std::string part = dottedPath.substr(start, dot - start);
    if (part.empty()) throw std::logic_error("Lua export: bad name '" + dottedPath + "'");
    lua_pushlstring(L, part.data(), part.size());
    // Raw access, so the __index and __newindex of a class table on the path do not run.
    int type = lua_rawget(L, -2);
    if (type == LUA_TNIL) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    } else if (type != LUA_TTABLE) {
      throw std::logic_error("Lua export: '" + dottedPath + "' runs through a value that is not a table");
    }
    lua_remove(L, -2);
    start = dot + 1;
  }
}

void NameClass(lua_State* L, LuaClass& cls, const std::string& fullName) {
  if (cls.named) {
    if (cls.fullName != fullName)
      throw std::logic_error("Lua export: " + cls.fullName + " is already exported (not as " + fullName + ")");
    return;
  }
  // Comes before the fields change: if the path is refused by an exception, the class stays
  // unnamed. A table already at the path is kept with its contents and only gets a metatable.
  PushPath(L, fullName);
  cls.fullName = fullName;
  cls.named = true;
  lua_newtable(L);
  PushRegistry(L, cls.staticGetters);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, &StaticIndex, 2);
  lua_setfield(L, -2, "__index");
  PushRegistry(L, cls.staticSetters);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, &StaticNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  // ClassOfTable reads this field to get from a class table back to its LuaClass.
  lua_pushlightuserdata(L, &cls);
  lua_setfield(L, -2, "__class");
  lua_setmetatable(L, -2);
  cls.classTable = luaL_ref(L, LUA_REGISTRYINDEX);

  PushRegistry(L, cls.metatable);
  lua_pushstring(L, fullName.c_str());
  lua_setfield(L, -2, "__name");
  lua_pop(L, 1);
  if (cls.engineType) LuaEnvCore::Of(L).SetEngineClass(cls.engineType, cls, true);
}

void PushClassTable(lua_State* L, const LuaClass& cls) {
  if (cls.classTable == LUA_NOREF) lua_pushnil(L);
  else PushRegistry(L, cls.classTable);
}

LuaClass* ClassOfTable(lua_State* L, int idx) {
  if (!lua_istable(L, idx) || !lua_getmetatable(L, idx)) return nullptr;
  lua_getfield(L, -1, "__class");
  auto* cls = static_cast<LuaClass*>(lua_touserdata(L, -1));
  lua_pop(L, 2);
  return cls;
}

// ---------------------------------------------------------------- boxes

LuaBox* ToBox(lua_State* L, int idx) {
  // The size is tested before the magic is read, since userdata from elsewhere may be smaller than
  // a LuaBox.
  if (lua_type(L, idx) != LUA_TUSERDATA || lua_rawlen(L, idx) < sizeof(LuaBox)) return nullptr;
  auto* box = static_cast<LuaBox*>(lua_touserdata(L, idx));
  return box->magic == LuaBox::kMagic ? box : nullptr;
}

void* CastBox(const LuaBox& box, const LuaClass& target) {
  void* p = box.ptr;
  for (const LuaClass* c = box.cls; c; c = c->base) {
    // Compared before the upcast, so p always fits class c: the box's own class returns the
    // pointer unchanged, a base gets it after each step in between.
    if (c == &target) return p;
    if (c->upcast) p = c->upcast(p);
  }
  return nullptr;
}

// Matches the keys of the object cache: the token's address for boxes from PushObject, the root
// address for those from PushPointer.
void* IdentityOf(const LuaBox& box) {
  return box.token ? static_cast<void*>(box.token.get()) : RootPointer(box.ptr, box.cls);
}

const char* DescribeAt(lua_State* L, int idx) {
  if (LuaBox* box = ToBox(L, idx)) return box->cls->fullName.c_str();
  return luaL_typename(L, idx);
}

bool IsNullAt(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return true;
  LuaBox* box = ToBox(L, idx);
  return box && box->IsDead();
}

void PushObject(lua_State* L, Object* object, LuaClass& staticClass, std::shared_ptr<void> keep) {
  if (!object || !object->Token() || !object->Token()->object) {
    lua_pushnil(L);
    return;
  }
  LuaEnvCore& core = LuaEnvCore::Of(L);
  // The box holds the token, so this address cannot pass to another token while the box exists.
  LifeToken* key = object->Token().get();
  PushRegistry(L, core.mObjectCache);
  if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
    LuaBox* box = ToBox(L, -1);
    // Pushed before through a base class only: show the more derived one from now on.
    if (box && box->cls != &staticClass && staticClass.IsA(*box->cls) && staticClass.fromObject)
      if (void* view = staticClass.fromObject(object)) SetBoxClass(L, -1, *box, staticClass, view);
    if (box && keep && !box->keep) box->keep = std::move(keep);
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  LuaClass* cls = nullptr;
  void* view = nullptr;
  // Goes from the runtime type towards its bases and stops at the first class that can produce a
  // view of the object.
  for (const TypeInfo* t = &object->GetType(); t && !cls; t = t->base) {
    LuaClass* c = core.FindEngineClass(t);
    if (c && c->fromObject)
      if (void* v = c->fromObject(object)) cls = c, view = v;
  }
  // The static class wins when nothing was found or the find is only a base of it. If the walk
  // finds Base and the caller passed Derived, the box becomes Derived.
  if (!cls || (cls != &staticClass && staticClass.IsA(*cls))) {
    cls = &staticClass;
    view = staticClass.fromObject ? staticClass.fromObject(object) : object;
  }
  LuaBox* box = NewBox(L, *cls, 0);
  box->token = object->Token();
  box->keep = std::move(keep);
  SetBoxClass(L, -1, *box, *cls, view);
  // The stack is now cache, box, box: rawsetp takes the copy, and removing the cache leaves just
  // the box.
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, key);
  lua_remove(L, -2);
}

void PushPointer(lua_State* L, void* object, LuaClass& cls, std::shared_ptr<void> keep) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  LuaEnvCore& core = LuaEnvCore::Of(L);
  void* key = RootPointer(object, &cls);
  PushRegistry(L, core.mObjectCache);
  if (lua_rawgetp(L, -1, key) == LUA_TUSERDATA) {
    LuaBox* box = ToBox(L, -1);
    // An object and its first member can share an address, so a cached box counts only if the
    // classes are related. Otherwise a new box takes over the cache entry.
    if (box && !box->token && (box->cls->IsA(cls) || cls.IsA(*box->cls))) {
      if (box->cls != &cls && cls.IsA(*box->cls)) SetBoxClass(L, -1, *box, cls, object);
      if (keep && !box->keep) box->keep = std::move(keep);
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);
  LuaBox* box = NewBox(L, cls, 0);
  box->keep = std::move(keep);
  SetBoxClass(L, -1, *box, cls, object);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, -3, key);
  lua_remove(L, -2);
}

void* NewValueBox(lua_State* L, LuaClass& cls, size_t size, size_t align) {
  LuaBox* box = NewBox(L, cls, size + align);
  auto raw = reinterpret_cast<uintptr_t>(box + 1);
  // Rounds up to the alignment: 1000 with align 16 gives 1015 / 16 * 16 = 1008. The shift is at
  // most align - 1 bytes, which the extra align bytes cover.
  raw = (raw + align - 1) / align * align;
  box->ptr = reinterpret_cast<void*>(raw);
  return box->ptr;
}

// Call it with the box on top, once the value is constructed. Until then there is no __gc, so a
// value whose constructor threw is not destroyed.
void FinishValueBox(lua_State* L, void (*destroy)(void*)) {
  LuaBox* box = static_cast<LuaBox*>(lua_touserdata(L, -1));
  box->destroyValue = destroy;
  PushRegistry(L, box->cls->metatable);
  lua_setmetatable(L, -2);
}

}  // namespace Engine::Lua
