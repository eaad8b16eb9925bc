#pragma once
// A configured value handed to a Lua class script under its name. The record
// itself is what the script gets; valueType tells which field holds the value.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/AnimationCurve.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"
#include "luahost/ObjectValue.h"

enum class ValueType : int32_t {
  FloatValue = 0,
  IntValue = 1,
  StringValue = 2,
  Vector2Value = 3,
  Vector3Value = 4,
  AtlasValue = 5,
  AniCurveValue = 6,
  ObjectValue = 7,
  ListObjectValue = 8,
};

constexpr auto EnumNamesOf(ValueType) {
  using enum ValueType;
  return Engine::EnumTable<ValueType>({{FloatValue, "FloatValue"},
                                       {IntValue, "IntValue"},
                                       {StringValue, "StringValue"},
                                       {Vector2Value, "Vector2Value"},
                                       {Vector3Value, "Vector3Value"},
                                       {AtlasValue, "AtlasValue"},
                                       {AniCurveValue, "AniCurveValue"},
                                       {ObjectValue, "ObjectValue"},
                                       {ListObjectValue, "ListObjectValue"}});
}

struct Injection {
  std::string remark;  // notes for whoever edits the content; the app never reads it
  std::string name;
  ValueType valueType = ValueType::FloatValue;
  // Engine objects: assets by a share, scene objects by a handle (ObjectValue.h).
  ObjectValue::ObjectPtr objValue;
  std::vector<ObjectValue::ObjectPtr> listObjValue;
  std::string strValue;
  int32_t intValue = 0;
  float floatValue = 0;
  Engine::Vector2 vec2Value{0.0f};
  Engine::Vector3 vec3Value{0.0f};
  std::vector<std::string> listStrValue;
  ObjectValue::ObjectPtr atlasValue;
  std::shared_ptr<Engine::AnimationCurve> aniCurve;  // none unless the file gives one
};

namespace Engine {

// In templates and scenes an injection is an object with the record's fields
// (each optional); an object field is {"ref": id} for an object of the same
// file or {"asset": path} (or the path as a text) for a built-in resource.
template <>
struct FieldCodec<Injection> {
  static void Read(const nlohmann::json& j, Injection& v, FieldContext& ctx);
  static nlohmann::json Write(const Injection& v);
};

// Cloning maps references to objects of the cloned tree onto their clones.
template <>
struct FieldCopy<Injection> {
  static void Copy(const Injection& from, Injection& to, const std::function<Object*(Object*)>& remap);
};

}  // namespace Engine
