/*
 * Holds the process-wide table of types and the conversions that fit a message argument to a
 * handler's parameter. TypeBuilder::Done hands a finished TypeInfo to RegisterBuilt, which stores
 * it under a mutex; lookups then return pointers into that table. Searches for fields and messages
 * walk from a type up its base chain, so the most derived declaration wins.
 */
#include "engine/core/TypeRegistry.h"

#include <mutex>

#include "engine/core/Format.h"

namespace Engine {
namespace {
struct Registry {
  std::mutex mutex;
  // Owns the types, keyed by fullName. The unique_ptr keeps each address fixed while the map
  // grows, which base pointers and StaticType references rely on.
  std::map<std::string, std::unique_ptr<TypeInfo>> byName;
  // Keyed by the simple name, pointing into byName.
  std::map<std::string, const TypeInfo*> byFullName;
};
Registry& Reg() {
  // Never deleted, so registered types stay valid while other statics are destroyed at exit.
  static Registry* r = new Registry();
  return *r;
}
}  // namespace

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const MessageInfo* TypeInfo::FindMessage(const std::string& method) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->messages.find(method);
    if (it != t->messages.end()) return &it->second;
  }
  return nullptr;
}

bool TypeInfo::HasMessages() const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (!t->messages.empty()) return true;
  return false;
}

void TypeRegistry::Add(const TypeInfo& info) { detail::RegisterBuilt(info); }

const TypeInfo* TypeRegistry::Find(const std::string& name) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.byName.find(name);
  // A full name wins over another type's equal simple name.
  if (it != r.byName.end()) return it->second.get();
  auto jt = r.byFullName.find(name);
  return jt != r.byFullName.end() ? jt->second : nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : r.byName) out.push_back(t.get());
  return out;
}

namespace detail {

const TypeInfo& RegisterBuilt(TypeInfo info) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto& slot = r.byName[info.fullName];
  // The first registration under a full name stays; a later one is dropped and its caller gets the
  // stored type.
  if (!slot) slot = std::make_unique<TypeInfo>(std::move(info));
  // The simple name finds the type too, unless another type already took it.
  r.byFullName.emplace(slot->name, slot.get());
  return *slot;
}

TypeKind KindOf(const TypeInfo* base) {
  // The walk starts at the base, so the type named "Component" is itself Plain and only its
  // descendants get that kind.
  for (const TypeInfo* t = base; t; t = t->base) {
    if (t->name == "Component") return TypeKind::Component;
    if (t->name == "Asset") return TypeKind::Asset;
  }
  return TypeKind::Plain;
}

template <>
MessageArg ArgAs<MessageArg>(const MessageArg& arg) { return arg; }

template <>
std::string ArgAs<std::string>(const MessageArg& arg) {
  return std::visit(
      [](auto&& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>) return "";
        else if constexpr (std::is_same_v<V, std::string>) return v;
        else if constexpr (std::is_same_v<V, bool>) return Format::Bool(v);
        else if constexpr (std::is_same_v<V, double>) return Format::Double(v);
        else return Format::Int(v);
      },
      arg);
}

template <>
double ArgAs<double>(const MessageArg& arg) {
  if (auto* d = std::get_if<double>(&arg)) return *d;
  if (auto* i = std::get_if<int64_t>(&arg)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&arg)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::string>(&arg)) { double d = 0; Format::TryParseDouble(*s, d); return d; }
  return 0;
}
template <>
float ArgAs<float>(const MessageArg& arg) { return static_cast<float>(ArgAs<double>(arg)); }
template <>
int64_t ArgAs<int64_t>(const MessageArg& arg) {
  // Integers and text skip the double route, which would lose exactness above 2^53. Doubles are
  // cut toward zero, so 2.9 gives 2.
  if (auto* i = std::get_if<int64_t>(&arg)) return *i;
  if (auto* s = std::get_if<std::string>(&arg)) { long long v = 0; Format::TryParseInt(*s, v); return v; }
  return static_cast<int64_t>(ArgAs<double>(arg));
}
template <>
int ArgAs<int>(const MessageArg& arg) { return static_cast<int>(ArgAs<int64_t>(arg)); }
template <>
bool ArgAs<bool>(const MessageArg& arg) {
  if (auto* b = std::get_if<bool>(&arg)) return *b;
  // Only these three spellings count as true: the text "2" is false, though the number 2 is true.
  // No argument gives false, through the 0 from ArgAs<double>.
  if (auto* s = std::get_if<std::string>(&arg)) return *s == "True" || *s == "true" || *s == "1";
  return ArgAs<double>(arg) != 0;
}

}  // namespace detail

}  // namespace Engine
