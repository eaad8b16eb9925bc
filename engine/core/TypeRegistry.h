#pragma once
// Registered types: name, base, factory, serialised fields and message handlers.
// Templates and scenes create components and set fields through it; messages by
// method name find their handlers through it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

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

template <class V, class = void>
struct FieldCodec;

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_arithmetic_v<V> || std::is_same_v<V, std::string>>> {
  static void Read(const nlohmann::json& j, V& v, FieldContext&) {
    if constexpr (std::is_same_v<V, bool>) {
      v = j.is_number() ? j.get<double>() != 0 : j.get<bool>();
    } else {
      v = j.get<V>();
    }
  }
  static nlohmann::json Write(const V& v) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
  static void Read(const nlohmann::json& j, V& v, FieldContext&) {
    v = static_cast<V>(j.get<std::underlying_type_t<V>>());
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

// ---- builder ------------------------------------------------------------

namespace detail {
const TypeInfo& RegisterBuilt(TypeInfo info);
TypeKind KindOf(const TypeInfo* base);
template <class A>
A ArgAs(const MessageArg& arg);
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(std::string name, std::string fullName = "") {
    mInfo.name = std::move(name);
    mInfo.fullName = fullName.empty() ? mInfo.name : std::move(fullName);
    if constexpr (!std::is_same_v<typename T::Base, void>) {
      mInfo.base = &T::Base::StaticType();
    }
    mInfo.kind = detail::KindOf(mInfo.base);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      mInfo.create = [] { return std::unique_ptr<Object>(new T()); };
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

  const TypeInfo& Done() { return detail::RegisterBuilt(std::move(mInfo)); }

 private:
  TypeInfo mInfo;
};

// Declares the type hooks of a registered class; define StaticType() in the .cpp
// with a TypeBuilder.
#define ARBO_TYPE(CLASS, BASE)                                               \
 public:                                                                     \
  using Base = BASE;                                                         \
  static const ::Engine::TypeInfo& StaticType();                             \
  const ::Engine::TypeInfo& GetType() const override { return StaticType(); }\
                                                                             \
 private:

}  // namespace Engine
