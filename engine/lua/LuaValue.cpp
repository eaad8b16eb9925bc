/*
 * Carries values between the Lua stack and C++. Nil, booleans, numbers and strings are copied into
 * LuaValue's variant; other values stay in Lua and are held through a registry reference. Copies
 * of a LuaRef share one Slot, so the registry entry is freed once, with the last copy. Table reads
 * depend on LiveCore finding the environment open; Get and Pairs then enter it with an Entry and
 * work inside Protected, while Length reads the raw length directly.
 */
#include "engine/lua/LuaValue.h"

#include <lua.hpp>

#include "engine/core/Log.h"
#include "engine/lua/LuaEnvCore.h"
#include "engine/lua/LuaError.h"

namespace Engine::Lua {

// ---------------------------------------------------------------- LuaRef

LuaEnvCore* LuaRef::LiveCore() const {
  static_assert(kNoRef == LUA_NOREF && LUA_TNIL == 0, "the header spells them out, to bring no Lua header");
  // The expiry test must come before IsOpen, since core is a plain pointer that dangles once the
  // environment is gone. luaL_ref gives LUA_REFNIL for nil without storing anything, so a
  // reference made from nil counts as invalid too.
  return mSlot && mSlot->ref != LUA_REFNIL && mSlot->ref != LUA_NOREF && !mSlot->env.expired() &&
                 mSlot->core->IsOpen()
             ? mSlot->core
             : nullptr;
}

LuaRef::Slot::~Slot() {
  if (ref == LUA_NOREF || ref == LUA_REFNIL) return;
  // The lock keeps the environment alive during the unref; a null state means it was closed, with
  // no registry left to release from.
  if (auto alive = env.lock())
    if (lua_State* L = alive->State()) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

LuaRef::LuaRef(lua_State* L, int idx) {
  auto slot = std::make_shared<Slot>();
  slot->core = &LuaEnvCore::Of(L);
  slot->env = slot->core->weak_from_this();
  lua_pushvalue(L, idx);
  slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  mSlot = std::move(slot);
}

lua_State* LuaRef::State() const { return mSlot && !mSlot->env.expired() ? mSlot->core->State() : nullptr; }

void LuaRef::Push(lua_State* L) const {
  // Registry indices repeat between environments: 5 here may be another object there, so the owner
  // is compared before the index is used.
  if (IsValid() && &LuaEnvCore::Of(L) == mSlot->core) lua_rawgeti(L, LUA_REGISTRYINDEX, mSlot->ref);
  else lua_pushnil(L);
}

bool LuaRef::operator==(const LuaRef& other) const {
  if (mSlot == other.mSlot) return true;
  if (!IsValid() || !other.IsValid()) return !IsValid() && !other.IsValid();
  if (mSlot->core != other.mSlot->core) return false;
  lua_State* L = State();
  Push(L);
  other.Push(L);
  // Separate references to one table have different slots, so Lua has to compare them; the raw
  // form runs no __eq.
  bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

// ---------------------------------------------------------------- LuaTable

namespace {
template <class PushKey>
LuaValue GetField(const LuaTable& table, PushKey&& pushKey) {
  LuaEnvCore::Entry entry(table.LiveCore());
  lua_State* L = entry.State();
  LuaValue out;
  if (!L) return out;
  // An __index metamethod may raise an error, and so may the allocations made while converting the
  // result. lua_gettable replaces the key with the value, which is why the result is read at -1.
  LuaEnvCore::Protected(L, [&](lua_State* S) {
    table.Push(S);
    pushKey(S);
    lua_gettable(S, -2);
    out = LuaValue::FromStack(S, -1);
  });
  return out;
}
}  // namespace

LuaValue LuaTable::Get(const std::string& key) const {
  return GetField(*this, [&](lua_State* L) { lua_pushlstring(L, key.data(), key.size()); });
}

LuaValue LuaTable::Get(int64_t index) const {
  return GetField(*this, [&](lua_State* L) { lua_pushinteger(L, index); });
}

bool LuaTable::Has(const std::string& key) const { return !Get(key).IsNil(); }

int64_t LuaTable::Length() const {
  lua_State* L = State();
  if (!L || !IsValid()) return 0;
  Push(L);
  auto n = static_cast<int64_t>(lua_rawlen(L, -1));
  lua_pop(L, 1);
  return n;
}

std::vector<std::pair<LuaValue, LuaValue>> LuaTable::Pairs() const {
  std::vector<std::pair<LuaValue, LuaValue>> out;
  LuaEnvCore::Entry entry(LiveCore());
  lua_State* L = entry.State();
  if (!L) return out;
  LuaEnvCore::Protected(L, [&](lua_State* S) {
    Push(S);
    lua_pushnil(S);
    // lua_next needs the unchanged previous key on top, so just the value is popped. FromStack
    // calls lua_tolstring on real strings alone; on a number key it would turn the key into a
    // string in place and upset the traversal.
    while (lua_next(S, -2)) {
      out.emplace_back(LuaValue::FromStack(S, -2), LuaValue::FromStack(S, -1));
      lua_pop(S, 1);
    }
  });
  return out;
}

void LuaTable::ForEach(const std::function<void(const LuaValue&, const LuaValue&)>& visit) const {
  // Pairs has finished before the first visit, so keys that visit adds or removes neither disturb
  // the traversal nor show up in it.
  for (auto& [key, value] : Pairs()) visit(key, value);
}

// ---------------------------------------------------------------- LuaFunction

void LuaFunction::WarnNotCallable() const {
  Log::Warning(mSlot ? "Lua function called after its environment was closed" : "Lua function is not set");
}

// ---------------------------------------------------------------- LuaValue

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return LuaValue(static_cast<bool>(lua_toboolean(L, idx)));
    case LUA_TNUMBER:
      if (lua_isinteger(L, idx)) return LuaValue(static_cast<int64_t>(lua_tointeger(L, idx)));
      return LuaValue(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return LuaValue(std::string(s, len));
    }
    case LUA_TTABLE:
      return LuaValue(LuaTable(L, idx));
    case LUA_TFUNCTION:
      return LuaValue(LuaFunction(L, idx));
    // Userdata and threads are kept by reference, with the type noted for TypeName, which has no
    // stack to ask.
    default: {
      LuaValue v;
      v.mValue = LuaRef(L, idx);
      v.mOtherType = lua_type(L, idx);
      return v;
    }
  }
}

void LuaValue::Push(lua_State* L) const {
  std::visit(
      [L](auto&& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
        else if constexpr (std::is_same_v<V, bool>) lua_pushboolean(L, v);
        else if constexpr (std::is_same_v<V, int64_t>) lua_pushinteger(L, v);
        else if constexpr (std::is_same_v<V, double>) lua_pushnumber(L, v);
        else if constexpr (std::is_same_v<V, std::string>) lua_pushlstring(L, v.data(), v.size());
        else v.Push(L);
      },
      mValue);
}

LuaValue::Type LuaValue::GetType() const {
  // Indexed by the variant's alternative, so both lists must keep the same order: a double is
  // alternative 3, hence Type::Number.
  static constexpr Type kTypes[] = {Type::Nil,    Type::Boolean, Type::Integer, Type::Number,
                                    Type::String, Type::Table,   Type::Function, Type::Other};
  return kTypes[mValue.index()];
}

bool LuaValue::AsBool() const {
  if (auto* b = std::get_if<bool>(&mValue)) return *b;
  return !IsNil();
}

int64_t LuaValue::AsInt(int64_t otherwise) const {
  if (auto* i = std::get_if<int64_t>(&mValue)) return *i;
  // Truncates towards zero: 2.9 gives 2 and -2.9 gives -2. A string such as "7" is not parsed and
  // yields otherwise.
  if (auto* d = std::get_if<double>(&mValue)) return static_cast<int64_t>(*d);
  return otherwise;
}

double LuaValue::AsNumber(double otherwise) const {
  if (auto* d = std::get_if<double>(&mValue)) return *d;
  if (auto* i = std::get_if<int64_t>(&mValue)) return static_cast<double>(*i);
  return otherwise;
}

std::string LuaValue::AsString(const std::string& otherwise) const {
  if (auto* s = std::get_if<std::string>(&mValue)) return *s;
  return otherwise;
}

LuaTable LuaValue::AsTable() const {
  if (auto* t = std::get_if<LuaTable>(&mValue)) return *t;
  return {};
}

LuaFunction LuaValue::AsFunction() const {
  if (auto* f = std::get_if<LuaFunction>(&mValue)) return *f;
  return {};
}

const LuaRef* LuaValue::AsRef() const {
  if (auto* t = std::get_if<LuaTable>(&mValue)) return t;
  if (auto* f = std::get_if<LuaFunction>(&mValue)) return f;
  return std::get_if<LuaRef>(&mValue);
}

const char* LuaValue::TypeName() const {
  static constexpr const char* kNames[] = {"nil", "boolean", "number", "number", "string", "table", "function"};
  size_t i = mValue.index();
  // A plain LuaRef is alternative 7, past the seven names, so its noted type is looked up; the
  // stock lua_typename ignores the state argument.
  return i < std::size(kNames) ? kNames[i] : lua_typename(nullptr, mOtherType);
}

}  // namespace Engine::Lua
