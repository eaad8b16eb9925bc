#pragma once
// Registered types: name, base, factory, serialised fields and message handlers.
// Templates and scenes create components and set fields through it; messages by
// method name find their handlers through it.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldDef.h"
#include "engine/core/Format.h"
#include "engine/core/FrameHook.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"

namespace Engine {

class Component;
class Asset;

// Resolves references inside a template or scene file while its fields are read.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // {"ref": id} (optionally with "component": type name) -> object of the expected type, or null.
  virtual Object* ResolveObject(const nlohmann::json& value, const TypeInfo& expected) = 0;
  // {"asset": path} or a plain path -> loaded asset of the expected type, or null.
  virtual std::shared_ptr<Object> ResolveAsset(const nlohmann::json& value, const TypeInfo& expected) = 0;
  // Reports a field that could not be read; the reader goes on with the next one.
  virtual void FieldError(const std::string& message) = 0;
};

struct FieldInfo {
  std::string name;
  // Throws nlohmann::json::exception on a value of the wrong shape.
  std::function<void(Object&, const nlohmann::json&, FieldContext&)> read;
  std::function<nlohmann::json(const Object&)> write;
  // Copies the value between two objects of the type when a live object is cloned;
  // object references go through remap, which maps objects of the cloned tree to their clones.
  std::function<void(const Object& from, Object& to, const std::function<Object*(Object*)>& remap)> copy;
};

struct MessageInfo {
  std::function<void(Object&, const MessageArg&)> invoke;
};

enum class TypeKind { Plain, Component, Asset };

struct TypeInfo {
  std::string name;      // simple class name ("AssetBundleManager")
  std::string fullName;  // dotted full name as scripts see it ("HollinMain.Extensions")
  const TypeInfo* base = nullptr;
  TypeKind kind = TypeKind::Plain;
  std::function<std::unique_ptr<Object>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;
  std::map<std::string, MessageInfo, std::less<>> messages;
  unsigned hooks = kHookAll;  // types built by TypeBuilder know exactly which they override

  bool IsA(const TypeInfo& other) const;
  const FieldInfo* FindField(const std::string& fieldName) const;
  const MessageInfo* FindMessage(const std::string& method) const;
  bool HasMessages() const;  // this type or a base declares a handler
};

class TypeRegistry {
 public:
  static void Add(const TypeInfo& info);
  // By simple name or full name.
  static const TypeInfo* Find(const std::string& name);
  static std::vector<const TypeInfo*> All();
};

// ---- field codecs -------------------------------------------------------

namespace detail {
// A number for an integer field: a whole number that I can hold. Anything else throws
// json's exception, so the reader logs the field and it keeps its value; a plain
// conversion would cut 1.9 to 1 and turn 1e10 into whatever the cast gives.
template <class I>
I WholeNumber(const nlohmann::json& j) {
  using Limits = std::numeric_limits<I>;
  if (j.is_number_unsigned()) {
    if (const auto u = j.get<uint64_t>(); std::in_range<I>(u)) return static_cast<I>(u);
  } else if (j.is_number_integer()) {
    if (const auto s = j.get<int64_t>(); std::in_range<I>(s)) return static_cast<I>(s);
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    if (std::trunc(d) != d)
      throw nlohmann::json::type_error::create(302, j.dump() + " is not a whole number", &j);
    // max + 1 is a power of two, exact as a double.
    if (d >= static_cast<double>(Limits::min()) && d < static_cast<double>(Limits::max()) + 1.0)
      return static_cast<I>(d);
  } else {
    return j.get<I>();  // json's own answer (true is 1) or its type error
  }
  throw nlohmann::json::out_of_range::create(
      406, j.dump() + " is out of range for an integer field of " + Format::UInt(sizeof(I) * 8) + " bits", &j);
}
}  // namespace detail

template <class V, class = void>
struct FieldCodec;

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> || std::is_same_v<V, std::string>>> {
  static void Read(const nlohmann::json& j, V& v, FieldContext&) {
    if constexpr (std::is_same_v<V, bool>) {
      v = j.is_number() ? j.get<double>() != 0 : j.get<bool>();
    } else if constexpr (std::is_integral_v<V>) {
      v = detail::WholeNumber<V>(j);
    } else {
      v = j.get<V>();
    }
  }
  static nlohmann::json Write(const V& v) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
  static void Read(const nlohmann::json& j, V& v, FieldContext&) {
    v = static_cast<V>(detail::WholeNumber<std::underlying_type_t<V>>(j));
  }
  static nlohmann::json Write(const V& v) { return static_cast<std::underlying_type_t<V>>(v); }
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static void Read(const nlohmann::json& j, std::vector<V>& v, FieldContext& ctx) {
    v.clear();
    if (j.is_null()) return;
    for (auto& item : j) {
      V element{};
      FieldCodec<V>::Read(item, element, ctx);
      v.push_back(std::move(element));
    }
  }
  static nlohmann::json Write(const std::vector<V>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (auto& e : v) out.push_back(FieldCodec<V>::Write(e));
    return out;
  }
};

// A JSON object of name: value.
template <class V, class C>
struct FieldCodec<std::map<std::string, V, C>> {
  static void Read(const nlohmann::json& j, std::map<std::string, V, C>& v, FieldContext& ctx) {
    if (!j.is_null() && !j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object of names", &j);
    v.clear();
    if (j.is_null()) return;
    for (auto& [key, item] : j.items()) {
      V element{};
      FieldCodec<V>::Read(item, element, ctx);
      v.emplace(key, std::move(element));
    }
  }
  static nlohmann::json Write(const std::map<std::string, V, C>& v) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [key, e] : v) out[key] = FieldCodec<V>::Write(e);
    return out;
  }
};

template <class U>
struct FieldCodec<Ref<U>> {
  static void Read(const nlohmann::json& j, Ref<U>& v, FieldContext& ctx) {
    if (j.is_null()) { v = nullptr; return; }
    Object* o = ctx.ResolveObject(j, U::StaticType());
    v = Ref<U>(dynamic_cast<U*>(o));
  }
  static nlohmann::json Write(const Ref<U>& v) { return v ? nlohmann::json(v->GetName()) : nlohmann::json(); }
};

template <class U>
struct FieldCodec<std::shared_ptr<U>, std::enable_if_t<std::is_base_of_v<Object, U>>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<U>& v, FieldContext& ctx) {
    if (j.is_null()) { v.reset(); return; }
    v = std::dynamic_pointer_cast<U>(ctx.ResolveAsset(j, U::StaticType()));
  }
  static nlohmann::json Write(const std::shared_ptr<U>& v) { return v ? nlohmann::json(v->GetName()) : nlohmann::json(); }
};

// Types with their own codec (vectors, colours) specialise FieldCodec in their headers.

// Field copies for cloning: values are assigned, object references remapped.
template <class V>
struct FieldCopy {
  static void Copy(const V& from, V& to, const std::function<Object*(Object*)>&) { to = from; }
};
template <class U>
struct FieldCopy<Ref<U>> {
  static void Copy(const Ref<U>& from, Ref<U>& to, const std::function<Object*(Object*)>& remap) {
    to = Ref<U>(dynamic_cast<U*>(remap(from.Get())));
  }
};
template <class V>
struct FieldCopy<std::vector<V>> {
  static void Copy(const std::vector<V>& from, std::vector<V>& to, const std::function<Object*(Object*)>& remap) {
    if constexpr (std::is_same_v<V, bool>) {
      to = from;
    } else {
      to.resize(from.size());
      for (size_t i = 0; i < from.size(); ++i) FieldCopy<V>::Copy(from[i], to[i], remap);
    }
  }
};

// ---- builder ------------------------------------------------------------

namespace detail {
const TypeInfo& RegisterBuilt(TypeInfo info);
TypeKind KindOf(const TypeInfo* base);
template <class A>
A ArgAs(const MessageArg& arg);
}  // namespace detail

// The per-frame hooks component type T declares, as bits; defined beside the hook table
// in Component.h.
template <class T>
constexpr unsigned DeclaredFrameHooks();

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(std::string name, std::string fullName = "") {
    mInfo.name = std::move(name);
    mInfo.fullName = fullName.empty() ? mInfo.name : std::move(fullName);
    // The class's own list (FieldDef.h), in its order.
    if constexpr (HasSerialisedFields<T>) {
      std::apply([this](const auto&... f) { (Field(f.name, f.member), ...); }, T::SerialisedFields());
    }
    if constexpr (!std::is_same_v<typename T::Base, void>) {
      mInfo.base = &T::Base::StaticType();
    }
    mInfo.kind = detail::KindOf(mInfo.base);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      mInfo.create = [] { return std::unique_ptr<Object>(new T()); };
    }
    if constexpr (std::is_base_of_v<Component, T>) {
      mInfo.hooks = DeclaredFrameHooks<T>();
    }
  }

  template <class V>
  TypeBuilder& Field(const std::string& name, V T::*member) {
    FieldInfo f;
    f.name = name;
    f.read = [member](Object& o, const nlohmann::json& j, FieldContext& ctx) {
      FieldCodec<V>::Read(j, static_cast<T&>(o).*member, ctx);
    };
    f.write = [member](const Object& o) { return FieldCodec<V>::Write(static_cast<const T&>(o).*member); };
    if constexpr (std::is_copy_assignable_v<V>) {
      f.copy = [member](const Object& from, Object& to, const std::function<Object*(Object*)>& remap) {
        FieldCopy<V>::Copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, remap);
      };
    }
    mInfo.fields.push_back(std::move(f));
    return *this;
  }

  // A handler for messages by method name: void() or void(A) with A one of
  // the message argument kinds (bool, integer, number, text, MessageArg).
  TypeBuilder& Message(const std::string& name, void (T::*method)()) {
    mInfo.messages[name] = {[method](Object& o, const MessageArg&) { (static_cast<T&>(o).*method)(); }};
    return *this;
  }
  template <class A>
  TypeBuilder& Message(const std::string& name, void (T::*method)(A)) {
    using Arg = std::decay_t<A>;
    mInfo.messages[name] = {[method](Object& o, const MessageArg& arg) {
      (static_cast<T&>(o).*method)(detail::ArgAs<Arg>(arg));
    }};
    return *this;
  }

  // For base classes that unregistered subclasses fall back to: call every hook.
  TypeBuilder& AllHooks() {
    mInfo.hooks = kHookAll;
    return *this;
  }

  const TypeInfo& Done() { return detail::RegisterBuilt(std::move(mInfo)); }

 private:
  TypeInfo mInfo;
};

// Declares the type hooks of a registered class; define StaticType() in the .cpp
// with a TypeBuilder.
#define ARBO_TYPE(CLASS, BASE)                                               \
 public:                                                                     \
  using Base = BASE;                                                         \
  using ArboSelf = CLASS;                                                    \
  static const ::Engine::TypeInfo& StaticType();                             \
  const ::Engine::TypeInfo& GetType() const override { return StaticType(); }\
                                                                             \
 private:

}  // namespace Engine
