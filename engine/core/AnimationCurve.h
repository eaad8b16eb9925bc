#pragma once
// A keyframed curve of a value over time: keys with a time, a value and the
// slopes that arrive at it and leave it; between two keys a cubic Hermite, before
// the first and after the last key as the wrap modes say.
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EnumNames.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key; infinite: the value steps here
  float outTangent = 0;  // slope leaving it
  bool operator==(const Keyframe&) const = default;
};

// What a curve does outside its keys; the numbers are what files write. Default and
// ClampForever hold the end value as Clamp does.
enum class WrapMode { Default = 0, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
constexpr auto EnumNamesOf(WrapMode) {
  using enum WrapMode;
  return EnumTable<WrapMode>(
      {{Default, "Default"}, {Clamp, "Clamp"}, {Loop, "Loop"}, {PingPong, "PingPong"}, {ClampForever, "ClampForever"}});
}

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Sorted by time.
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line through both points (slopes equal to it).
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat at both ends.
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve Constant(float timeStart, float timeEnd, float value);

  // 0 without keys; the only key's value with one.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return mKeys; }
  void SetKeys(std::vector<Keyframe> keys);
  int length() const { return static_cast<int>(mKeys.size()); }
  // The new key's index, or -1 when a key already has that time.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value);
  // The key's new index; -1 for an index that names no key or a time another key has.
  int MoveKey(int index, const Keyframe& key);
  // False for an index that names no key.
  bool RemoveKey(int index);

  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> mKeys;
};

// In templates, scenes and asset files a curve is {"keys": [key, ...], "preWrapMode":
// n, "postWrapMode": n}, each key [time, value, inTangent, outTangent] or {"time": ..,
// "value": .., "inTangent": .., "outTangent": ..} (tangents 0 when left out).
template <>
struct FieldCodec<AnimationCurve> {
  static void Read(const nlohmann::json& j, AnimationCurve& v, FieldContext& ctx);
  static nlohmann::json Write(const AnimationCurve& v);
};
// A field holding a shared curve reads as a new curve (null: none).
template <>
struct FieldCodec<std::shared_ptr<AnimationCurve>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<AnimationCurve>& v, FieldContext& ctx);
  static nlohmann::json Write(const std::shared_ptr<AnimationCurve>& v);
};
// A clone gets a curve of its own, as its file would have given it.
template <>
struct FieldCopy<std::shared_ptr<AnimationCurve>> {
  static void Copy(const std::shared_ptr<AnimationCurve>& from, std::shared_ptr<AnimationCurve>& to,
                   const std::function<Object*(Object*)>&) {
    to = from ? std::make_shared<AnimationCurve>(*from) : nullptr;
  }
};

}  // namespace Engine
