/*
 * Reads, writes and clones the injection records of templates and scenes. The table kMembers
 * drives both JSON directions: reading looks each key up in it and writing walks it in order, so a
 * member added there is handled by both. Object members go through ReadObject and WriteObject, the
 * others through the codec of their own type. Cloning is separate and needs its own line for a
 * member that refers to scene objects.
 */
#include "luahost/Injection.h"

#include <type_traits>
#include <utility>

#include "engine/core/Asset.h"
#include "engine/core/MathFields.h"
#include "engine/core/Object.h"

namespace Engine {
namespace {

using nlohmann::json;

// A "ref" key selects a live object; other non-null forms, such as a plain path text, go to the
// asset resolver. Null gives an empty value.
ObjectValue::ObjectPtr ReadObject(const json& j, FieldContext& ctx) {
  if (j.is_null()) return nullptr;
  if (j.is_object() && j.contains("ref")) return ObjectValue::OfLive(ctx.ResolveObject(j, Object::StaticType()));
  return ctx.ResolveAsset(j, Asset::StaticType());
}

json WriteObject(const ObjectValue::ObjectPtr& value) {
  const Object* object = ObjectValue::Get(value);
  return object ? json(object->GetName()) : json();
}

// One entry per member: how it is read and written.
struct Member {
  const char* key;
  void (*read)(const json&, Injection&, FieldContext&);
  json (*write)(const Injection&);
};

// A member whose value has a field codec of its own.
template <auto Field>
constexpr Member Plain(const char* key) {
  using V = std::remove_reference_t<decltype(std::declval<Injection&>().*Field)>;
  // The field is a template argument, so these lambdas capture nothing and convert to the plain
  // function pointers Member holds.
  return {key, [](const json& j, Injection& v, FieldContext& c) { FieldCodec<V>::Read(j, v.*Field, c); },
          [](const Injection& v) { return json(FieldCodec<V>::Write(v.*Field)); }};
}

const Member kMembers[] = {
    Plain<&Injection::remark>("remark"),
    Plain<&Injection::name>("name"),
    Plain<&Injection::valueType>("valueType"),
    {"objValue", [](const json& j, Injection& v, FieldContext& c) { v.objValue = ReadObject(j, c); },
     [](const Injection& v) { return WriteObject(v.objValue); }},
    {"listObjValue",
     [](const json& j, Injection& v, FieldContext& c) {
       // Clearing comes first so that null means an empty list.
       v.listObjValue.clear();
       if (j.is_null()) return;
       if (!j.is_array()) throw json::type_error::create(302, "listObjValue must be an array", &j);
       for (const json& item : j) v.listObjValue.push_back(ReadObject(item, c));
     },
     [](const Injection& v) {
       json out = json::array();
       for (const auto& o : v.listObjValue) out.push_back(WriteObject(o));
       return out;
     }},
    Plain<&Injection::strValue>("strValue"),
    Plain<&Injection::intValue>("intValue"),
    Plain<&Injection::floatValue>("floatValue"),
    Plain<&Injection::vec2Value>("vec2Value"),
    Plain<&Injection::vec3Value>("vec3Value"),
    Plain<&Injection::listStrValue>("listStrValue"),
    {"atlasValue", [](const json& j, Injection& v, FieldContext& c) { v.atlasValue = ReadObject(j, c); },
     [](const Injection& v) { return WriteObject(v.atlasValue); }},
    Plain<&Injection::aniCurve>("aniCurve"),
};

void Remap(ObjectValue::ObjectPtr& value, const std::function<Object*(Object*)>& remap) {
  // Assets are left alone, so the original and the clone refer to the same one.
  if (!ObjectValue::IsLive(value)) return;
  if (Object* object = ObjectValue::Get(value)) value = ObjectValue::OfLive(remap(object));
}

}  // namespace

void FieldCodec<Injection>::Read(const json& j, Injection& v, FieldContext& ctx) {
  if (!j.is_object()) throw json::type_error::create(302, "an injection must be an object", &j);
  // Filling a fresh record gives members absent from the file their defaults, and leaves v
  // untouched if a member throws.
  Injection out;
  for (const auto& [key, value] : j.items()) {
    const Member* member = nullptr;
    for (const Member& m : kMembers)
      if (key == m.key) member = &m;
    if (!member) {
      ctx.FieldError("unknown injection member \"" + key + "\"");
      continue;
    }
    member->read(value, out, ctx);
  }
  v = std::move(out);
}

json FieldCodec<Injection>::Write(const Injection& v) {
  json out = json::object();
  for (const Member& m : kMembers) out[m.key] = m.write(v);
  return out;
}

void FieldCopy<Injection>::Copy(const Injection& from, Injection& to, const std::function<Object*(Object*)>& remap) {
  // The whole record is assigned first; the lines below then correct the members for which a plain
  // copy is not enough.
  to = from;
  Remap(to.objValue, remap);
  Remap(to.atlasValue, remap);
  // Assignment alone would leave both records sharing one curve, so the curve's own copier handles
  // it.
  FieldCopy<std::shared_ptr<AnimationCurve>>::Copy(from.aniCurve, to.aniCurve, remap);
  for (auto& value : to.listObjValue) Remap(value, remap);
}

}  // namespace Engine
