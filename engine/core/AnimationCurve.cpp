/*
 * Evaluates keyframed curves and converts them to and from JSON. Evaluation needs the keys in time
 * order, so whole lists are sorted on entry, single keys are inserted at their sorted place, and
 * other edits only erase. A time outside the keys is first mapped back inside by the wrap mode,
 * then a binary search picks the segment and a cubic blends its two ends. Reading fills a separate
 * curve and assigns it last, so a throw leaves the target as it was.
 */
#include "engine/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Engine {
namespace {

using nlohmann::json;

bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

float Hermite(const Keyframe& a, const Keyframe& b, float time) {
  const float span = b.time - a.time;
  // Negated so that a NaN span ends here as well as a zero one, before the division.
  if (!(span > 0)) return a.value;
  // An infinite slope would spoil the sum below, so the segment holds its left value and the jump
  // comes at b's own time.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  const float s = (time - a.time) / span, s2 = s * s, s3 = s2 * s;
  // Slopes are per unit of time but s runs from 0 to 1, hence the scaling. From (0, 0) to (2, 4)
  // with both slopes 2, m0 and m1 are 4; at time 1 the terms give 0 + 0.5 + 2 - 0.5 = 2, on the
  // straight line.
  const float m0 = a.outTangent * span, m1 = b.inTangent * span;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
}

// The time inside first..last that a time outside it stands for.
float Wrapped(float time, float first, float last, WrapMode mode) {
  const float span = last - first;
  if (!(span > 0)) return first;
  // floor, not truncation, makes times before the first key wrap too: with keys over 0..2, time 5
  // becomes 1 and -0.5 becomes 1.5.
  if (mode == WrapMode::Loop) return first + (time - first - span * std::floor((time - first) / span));
  if (mode == WrapMode::PingPong) {
    const float period = 2 * span;
    // One period is a pass forward and a pass back. With keys over 0..2 the period is 4: time 5
    // gives 1 on the way forward, and 7 gives 3, mirrored to 1.
    const float into = time - first - period * std::floor((time - first) / period);
    return first + (into <= span ? into : period - into);
  }
  return std::clamp(time, first, last);
}

Keyframe ReadKey(const json& j) {
  Keyframe k;
  if (j.is_array()) {
    if (j.size() != 2 && j.size() != 4)
      throw json::type_error::create(302, "a key is [time, value] or [time, value, inTangent, outTangent]", &j);
    k.time = j[0].get<float>();
    k.value = j[1].get<float>();
    if (j.size() == 4) {
      k.inTangent = j[2].get<float>();
      k.outTangent = j[3].get<float>();
    }
    return k;
  }
  if (!j.is_object()) throw json::type_error::create(302, "a key must be an array or an object", &j);
  static constexpr std::pair<const char*, float Keyframe::*> kParts[] = {
      {"time", &Keyframe::time}, {"value", &Keyframe::value}, {"inTangent", &Keyframe::inTangent},
      {"outTangent", &Keyframe::outTangent}};
  for (const auto& [key, value] : j.items()) {
    auto part = std::find_if(std::begin(kParts), std::end(kParts), [&](const auto& p) { return key == p.first; });
    // A misspelt part fails loudly instead of leaving its field at 0.
    if (part == std::end(kParts)) throw json::type_error::create(302, "unknown key part \"" + key + "\"", &j);
    k.*(part->second) = value.get<float>();
  }
  return k;
}

WrapMode ReadWrap(const json& j) {
  const auto mode = static_cast<WrapMode>(detail::WholeNumber<int>(j));
  // The cast accepts numbers that name no mode, such as 3, so the names table decides.
  if (!EnumNames<WrapMode>::Contains(mode))
    throw json::type_error::create(302, "a wrap mode is 0, 1, 2, 4 or 8, not " + j.dump(), &j);
  return mode;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  // Equal times would divide by zero; such a pair gets flat slopes.
  const float slope = timeEnd != timeStart ? (valueEnd - valueStart) / (timeEnd - timeStart) : 0.0f;
  return AnimationCurve({{timeStart, valueStart, 0, slope}, {timeEnd, valueEnd, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return AnimationCurve({{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
  if (mKeys.empty()) return 0;
  if (mKeys.size() == 1) return mKeys.front().value;
  const float first = mKeys.front().time, last = mKeys.back().time;
  // Only times strictly outside are wrapped. Looping over 0..2, time 2 still gives the last key's
  // value, while 4 wraps to 0 and gives the first's.
  if (time < first) time = Wrapped(time, first, last, preWrapMode);
  else if (time > last) time = Wrapped(time, first, last, postWrapMode);
  // The first key after the time; the segment ends there.
  auto next = std::upper_bound(mKeys.begin(), mKeys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  if (next == mKeys.begin()) return mKeys.front().value;
  // Reached at exactly the last key's time, and for a NaN time, which compares below no key.
  if (next == mKeys.end()) return mKeys.back().value;
  return Hermite(*(next - 1), *next, time);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  // Stable, so keys sharing a time keep their given order: the segment before them ends at the
  // first, the one after starts at the last, which makes a jump.
  std::stable_sort(keys.begin(), keys.end(), ByTime);
  mKeys = std::move(keys);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  // The first key not earlier than the new one: either the duplicate to refuse or the place that
  // keeps the order.
  auto at = std::lower_bound(mKeys.begin(), mKeys.end(), key, ByTime);
  if (at != mKeys.end() && at->time == key.time) return -1;
  const auto added = mKeys.insert(at, key);
  return static_cast<int>(added - mKeys.begin());
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  // Checked before the erase, so a refused move loses nothing; the key may keep its own time. With
  // keys at 0, 1 and 2, moving index 0 to time 1.5 returns 1.
  for (int i = 0; i < length(); ++i)
    if (i != index && mKeys[static_cast<size_t>(i)].time == key.time) return -1;
  mKeys.erase(mKeys.begin() + index);
  return AddKey(key);
}

bool AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return false;
  mKeys.erase(mKeys.begin() + index);
  return true;
}

void FieldCodec<AnimationCurve>::Read(const json& j, AnimationCurve& v, FieldContext&) {
  if (!j.is_object()) throw json::type_error::create(302, "a curve must be {\"keys\": [...]}", &j);
  AnimationCurve out;
  std::vector<Keyframe> keys;
  for (const auto& [key, value] : j.items()) {
    if (key == "keys") {
      if (!value.is_array()) throw json::type_error::create(302, "\"keys\" must be an array", &value);
      for (const json& k : value) keys.push_back(ReadKey(k));
    } else if (key == "preWrapMode") {
      out.preWrapMode = ReadWrap(value);
    } else if (key == "postWrapMode") {
      out.postWrapMode = ReadWrap(value);
    } else {
      throw json::type_error::create(302, "unknown curve member \"" + key + "\"", &j);
    }
  }
  // The file may list its keys in any order; without a "keys" member the curve is empty.
  out.SetKeys(std::move(keys));
  v = std::move(out);
}

json FieldCodec<AnimationCurve>::Write(const AnimationCurve& v) {
  json keys = json::array();
  for (const Keyframe& k : v.keys()) keys.push_back(json::array({k.time, k.value, k.inTangent, k.outTangent}));
  return json{{"keys", keys},
              {"preWrapMode", static_cast<int>(v.preWrapMode)},
              {"postWrapMode", static_cast<int>(v.postWrapMode)}};
}

void FieldCodec<std::shared_ptr<AnimationCurve>>::Read(const json& j, std::shared_ptr<AnimationCurve>& v,
                                                       FieldContext& ctx) {
  if (j.is_null()) {
    v.reset();
    return;
  }
  // A new object, so other holders of the old curve don't see the change.
  auto curve = std::make_shared<AnimationCurve>();
  FieldCodec<AnimationCurve>::Read(j, *curve, ctx);
  v = std::move(curve);
}

json FieldCodec<std::shared_ptr<AnimationCurve>>::Write(const std::shared_ptr<AnimationCurve>& v) {
  return v ? FieldCodec<AnimationCurve>::Write(*v) : json();
}

}  // namespace Engine
