#pragma once
// Lua glue of the JSON records (content/paths/JsonRecord.h): included only by the
// "<Class>_lua.cpp" files. A record's fields are bound from its JsonFields(),
// so the Lua fields are exactly the stored ones, under their file names.
//
// Lists and tables come to Lua as copies (records in them are shared, so a
// record changed in a copy changes the real one); assign a whole table back to
// change its entries. A table assigned back keeps the order of the names it
// already had and appends new names in name order, so the file keeps its order.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "content/paths/JsonRecord.h"
#include "content/paths/OrderedTable.h"
#include "engine/lua/ClassBinder.h"

namespace Engine::Lua {

template <class V>
struct LuaStack<OrderedTable<V>> {
  static void Push(lua_State* L, const OrderedTable<V>& table) {
    lua_createtable(L, 0, static_cast<int>(table.size()));
    for (const auto& [key, value] : table) {
      lua_pushlstring(L, key.data(), key.size());
      LuaStack<V>::Push(L, value);
      lua_rawset(L, -3);
    }
  }
  // In name order: a Lua table has no order of its own.
  static OrderedTable<V> Get(lua_State* L, int idx) {
    OrderedTable<V> table;
    for (auto& [key, value] : LuaStack<std::map<std::string, V>>::Get(L, idx)) table.Set(key, std::move(value));
    return table;
  }
};

}  // namespace Engine::Lua

namespace JsonRecordLua {

template <class T>
struct IsTableField : std::false_type {};
template <class V>
struct IsTableField<std::optional<OrderedTable<V>>> : std::true_type {};

// incoming's entries, in old's order for the names old had, new names after them in name order.
template <class V>
std::optional<OrderedTable<V>> KeepOrder(const std::optional<OrderedTable<V>>& old,
                                         std::optional<OrderedTable<V>> incoming) {
  if (!old || !incoming) return incoming;
  OrderedTable<V> merged;
  for (const auto& entry : *old)
    if (const V* value = incoming->Find(entry.first)) merged.Set(entry.first, *value);
  for (const auto& [key, value] : *incoming)
    if (!merged.Contains(key)) merged.Set(key, value);
  return merged;
}

// Binds every stored field of R as a Lua field (read, write).
template <class R>
Engine::Lua::ClassBinder<R>& BindFields(Engine::Lua::ClassBinder<R>& binder) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using V = std::remove_cvref_t<decltype(std::declval<R&>().*(field.member))>;
              auto member = field.member;
              if constexpr (IsTableField<V>::value)
                binder.Property(
                    field.name, [member](const R& self) -> V { return self.*member; },
                    [member](R& self, V value) { self.*member = KeepOrder(self.*member, std::move(value)); });
              else
                binder.Field(field.name, member);
            }(),
            ...);
      },
      R::JsonFields());
  return binder;
}

// A record class with a constructor (CS.X() makes a new record) and its stored fields.
template <class R>
Engine::Lua::ClassBinder<R> BindRecord(Engine::Lua::LuaEnv& env, const std::string& fullName) {
  Engine::Lua::ClassBinder<R> binder(env, fullName);
  binder.Constructor([] { return std::make_shared<R>(); });
  BindFields(binder);
  return binder;
}

}  // namespace JsonRecordLua
