#pragma once
// The typed mapping between the content records and their JSON form. A record
// lists its fields once, in file order, in a static JsonFields():
//
//   static auto JsonFields() { return std::make_tuple(JsonRecord::Field("Name", &Package::Name), ...); }
//
// Reading: a missing member keeps the field's start value, null gives none,
// unknown members are ignored; a member of the wrong kind throws
// JsonRecord::Error naming it. Null entries of a list or a table are dropped
// (no rule of the system can use them). Writing puts every field, in order.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/paths/OrderedTable.h"
#include "engine/core/Format.h"

namespace JsonRecord {

// Keeps member order on reading (tables keep the file's order) and on writing.
using Json = nlohmann::ordered_json;

// A list or table field: none, or its entries.
template <class T>
using List = std::optional<std::vector<T>>;
template <class R>
using Table = std::optional<OrderedTable<std::shared_ptr<R>>>;
// A table of texts by name.
using TextTable = std::optional<OrderedTable<std::string>>;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class R, class V>
struct FieldOf {
  const char* name;
  V R::*member;
};
template <class R, class V>
constexpr FieldOf<R, V> Field(const char* name, V R::*member) {
  return {name, member};
}

template <class T>
concept Record = requires { T::JsonFields(); };

// The JSON value of a text, as Json::parse gives it, in time linear in the number of
// members (Engine::ParseOrderedJson).
Json Parse(const std::string& text);

// Where a value sits in the text ("gameconfig[\"game1\"].version"), for the error of a
// read that fails. A chain of these lives on the stack while a record is read; the
// text is made only on failure, so a large table costs no text per entry.
class Where {
 public:
  Where() = default;
  explicit Where(const std::string& root) : mKind(Kind::Root), mName(root) {}
  Where Member(const char* name) const { return Where(this, Kind::Member, name, 0); }
  Where Item(size_t index) const { return Where(this, Kind::Item, {}, index); }
  Where Key(const std::string& key) const { return Where(this, Kind::Key, key, 0); }
  // Empty for the root of the text.
  std::string Text() const;

 private:
  enum class Kind { Root, Member, Item, Key };
  Where(const Where* parent, Kind kind, std::string_view name, size_t index)
      : mParent(parent), mKind(kind), mName(name), mIndex(index) {}
  const Where* mParent = nullptr;
  Kind mKind = Kind::Root;
  std::string_view mName;
  size_t mIndex = 0;
};

[[noreturn]] void Fail(const Where& where, const char* expected, const Json& got);

// ---- reading
void Read(const Json& j, bool& v, const Where& where);
void Read(const Json& j, int32_t& v, const Where& where);
void Read(const Json& j, int64_t& v, const Where& where);
void Read(const Json& j, uint32_t& v, const Where& where);
void Read(const Json& j, float& v, const Where& where);
void Read(const Json& j, std::string& v, const Where& where);
void Read(const Json& j, std::optional<std::string>& v, const Where& where);
// Enumerations are stored as their number.
template <class E>
  requires std::is_enum_v<E>
void Read(const Json& j, E& v, const Where& where) {
  std::underlying_type_t<E> raw{};
  Read(j, raw, where);
  v = static_cast<E>(raw);
}
template <class T>
void Read(const Json& j, List<T>& v, const Where& where);
template <class V>
void Read(const Json& j, std::optional<OrderedTable<V>>& v, const Where& where);
template <Record R>
void Read(const Json& j, std::shared_ptr<R>& v, const Where& where);
template <Record R>
void Read(const Json& j, R& v, const Where& where);

// Fills a fresh record from a JSON object.
template <Record R>
void ReadFields(const Json& j, R& r, const Where& where) {
  if (!j.is_object()) Fail(where, "an object", j);
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              auto it = j.find(field.name);
              if (it != j.end()) Read(*it, r.*(field.member), where.Member(field.name));
            }(),
            ...);
      },
      R::JsonFields());
}
// where names the record in errors; empty for the root of the text.
template <Record R>
void ReadFields(const Json& j, R& r, const std::string& where) {
  ReadFields(j, r, Where(where));
}

template <class T>
void Read(const Json& j, List<T>& v, const Where& where) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_array()) Fail(where, "an array", j);
  std::vector<T> items;
  items.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    if (j[i].is_null()) continue;
    T item{};
    Read(j[i], item, where.Item(i));
    items.push_back(std::move(item));
  }
  v = std::move(items);
}

template <class V>
void Read(const Json& j, std::optional<OrderedTable<V>>& v, const Where& where) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_object()) Fail(where, "an object", j);
  OrderedTable<V> table;
  table.reserve(j.size());
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.value().is_null()) continue;
    V value{};
    Read(it.value(), value, where.Key(it.key()));
    table.Set(it.key(), std::move(value));
  }
  v = std::move(table);
}

template <Record R>
void Read(const Json& j, std::shared_ptr<R>& v, const Where& where) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  auto record = std::make_shared<R>();
  ReadFields(j, *record, where);
  v = std::move(record);
}

template <Record R>
void Read(const Json& j, R& v, const Where& where) {
  if (j.is_null()) return;  // a value record has no none
  R record{};
  ReadFields(j, record, where);
  v = std::move(record);
}

// ---- writing
inline Json Write(bool v) { return v; }
inline Json Write(int32_t v) { return v; }
inline Json Write(int64_t v) { return v; }
inline Json Write(uint32_t v) { return v; }
// As the shortest text that reads back as the same float (0.1 gives 0.1).
Json Write(float v);
inline Json Write(const std::string& v) { return v; }
inline Json Write(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
template <class E>
  requires std::is_enum_v<E>
Json Write(E v) {
  return Write(static_cast<std::underlying_type_t<E>>(v));
}
template <class T>
Json Write(const List<T>& v);
template <class V>
Json Write(const std::optional<OrderedTable<V>>& v);
template <Record R>
Json Write(const std::shared_ptr<R>& v);
template <Record R>
Json Write(const R& r);

template <Record R>
Json Write(const R& r) {
  Json out = Json::object();
  std::apply([&](const auto&... field) { ((out[field.name] = Write(r.*(field.member))), ...); }, R::JsonFields());
  return out;
}

template <Record R>
Json Write(const std::shared_ptr<R>& v) {
  return v ? Write(*v) : Json(nullptr);
}

template <class T>
Json Write(const List<T>& v) {
  if (!v) return nullptr;
  Json out = Json::array();
  for (const T& item : *v) out.push_back(Write(item));
  return out;
}

template <class V>
Json Write(const std::optional<OrderedTable<V>>& v) {
  if (!v) return nullptr;
  Json out = Json::object();
  // The table's keys are unique already; out[key] would search the members for each.
  auto& members = out.get_ref<Json::object_t&>();
  members.reserve(v->size());
  for (const auto& [key, value] : *v) members.emplace_back(key, Write(value));
  return out;
}

}  // namespace JsonRecord
