/*
 * Turns skeleton JSON into a SkeletonData, with names resolved to indices on the way.
 * SkeletonData::Parse reads bones, slots, skins and animations in that order, because slots look
 * up bones, skins look up slots, and animations look up both. The readers check shapes and names
 * as they go and report a problem through Fail, which throws. Parse catches that, logs it and
 * returns null, so callers get a complete description or none. The Find methods then serve the
 * skeletons and animation states that use the result.
 */
#include "engine/skeleton/SkeletonData.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace Engine {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

const json& Member(const json& object, const char* key) {
  // A shared null value stands in for a missing key, so a reference can be returned and callers
  // treat an absent key and an explicit null alike.
  static const json kNone;
  auto it = object.find(key);
  return it == object.end() ? kNone : *it;
}

const json& ObjectAt(const json& value, const std::string& what) {
  if (!value.is_object()) Fail(what + " must be an object");
  return value;
}

// Integers pass as numbers too. A value of another type is an error and does not fall back.
float Number(const json& object, const char* key, float fallback, const std::string& what) {
  const json& v = Member(object, key);
  if (v.is_null()) return fallback;
  if (!v.is_number()) Fail(what + ": " + Quoted(key) + " must be a number");
  return v.get<float>();
}

// An optional text that is absent comes back empty, so callers can't tell it from one written as
// "".
std::string Text(const json& object, const char* key, const std::string& what, bool required) {
  const json& v = Member(object, key);
  if (v.is_null()) {
    if (required) Fail(what + ": " + Quoted(key) + " is missing");
    return {};
  }
  if (!v.is_string()) Fail(what + ": " + Quoted(key) + " must be a text");
  return v.get<std::string>();
}

// [r, g, b] or [r, g, b, a], each 0..1.
Color ColorOf(const json& object, const std::string& what) {
  const json& v = Member(object, "color");
  if (v.is_null()) return {};
  if (!v.is_array() || (v.size() != 3 && v.size() != 4) ||
      !std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); }))
    Fail(what + ": \"color\" must be [r, g, b] or [r, g, b, a]");
  // Three numbers mean full opacity: [1, 0, 0] becomes 1, 0, 0, 1.
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
}

// The pose fields shared by bones and attachments.
template <class T>
void ReadPose(const json& j, T& out, const std::string& what) {
  static constexpr std::pair<const char*, float T::*> kFields[] = {
      {"x", &T::x}, {"y", &T::y}, {"rotation", &T::rotation}, {"scaleX", &T::scaleX}, {"scaleY", &T::scaleY}};
  // The member's present value is the fallback, so a field left out keeps the struct's default: 1
  // for the scales and 0 for the others.
  for (auto& [key, member] : kFields) out.*member = Number(j, key, out.*member, what);
}

void ReadBones(const json& list, SkeletonData& data) {
  if (!list.is_array()) Fail("\"bones\" must be an array");
  for (const json& j : list) {
    BoneData bone;
    bone.name = Text(ObjectAt(j, "a bone"), "name", "a bone", true);
    const std::string what = "bone " + Quoted(bone.name);
    // Names must be unique because later references go by name and the lookup stops at the first
    // match.
    if (data.FindBoneIndex(bone.name) >= 0) Fail(what + " is defined twice");
    const std::string parent = Text(j, "parent", what, false);
    if (!parent.empty()) {
      // The search covers just the bones read so far, so a parent has a lower index than its
      // child. This also rules out cycles and a bone being its own parent.
      // Skeleton::UpdateWorldTransform needs this order to finish in one pass.
      bone.parent = data.FindBoneIndex(parent);
      if (bone.parent < 0) Fail(what + ": parent " + Quoted(parent) + " is not a bone defined before it");
    }
    ReadPose(j, bone, what);
    data.bones.push_back(std::move(bone));
  }
}

void ReadSlots(const json& list, SkeletonData& data) {
  // Slots may be left out altogether, unlike bones, where a missing list fails the array check.
  if (list.is_null()) return;
  if (!list.is_array()) Fail("\"slots\" must be an array");
  for (const json& j : list) {
    SlotData slot;
    slot.name = Text(ObjectAt(j, "a slot"), "name", "a slot", true);
    const std::string what = "slot " + Quoted(slot.name);
    if (data.FindSlotIndex(slot.name) >= 0) Fail(what + " is defined twice");
    const std::string bone = Text(j, "bone", what, true);
    slot.bone = data.FindBoneIndex(bone);
    if (slot.bone < 0) Fail(what + ": unknown bone " + Quoted(bone));
    // The name is not checked here, as skins are read later. If no skin turns out to have it,
    // Skeleton::GetAttachment gives null and the slot starts hidden.
    slot.attachmentName = Text(j, "attachment", what, false);
    slot.color = ColorOf(j, what);
    // The order in the file is kept, and SkeletonGraphic builds its mesh parts in that order.
    data.slots.push_back(std::move(slot));
  }
}

Attachment ReadAttachment(const std::string& name, const json& j, const std::string& what) {
  ObjectAt(j, what);
  const std::string type = Text(j, "type", what, false);
  // A missing type counts as "region".
  if (!type.empty() && type != "region") Fail(what + ": attachment type " + Quoted(type) + " is not supported");
  Attachment a;
  a.name = name;
  a.path = Text(j, "path", what, false);
  // An attachment "head" without a path uses "head" as its path, while one with a path can share a
  // picture under another name.
  if (a.path.empty()) a.path = name;
  ReadPose(j, a, what);
  a.width = Number(j, "width", 0, what);
  a.height = Number(j, "height", 0, what);
  a.color = ColorOf(j, what);
  return a;
}

void ReadSkins(const json& skins, SkeletonData& data) {
  if (skins.is_null()) return;
  for (auto& [skinName, slots] : ObjectAt(skins, "\"skins\"").items()) {
    Skin skin;
    skin.name = skinName;
    const std::string what = "skin " + Quoted(skinName);
    // The nesting is skin, then slot, then attachment name. The slot's index becomes part of the
    // map key, so two slots can each have their own attachment of the same name.
    for (auto& [slotName, attachments] : ObjectAt(slots, what).items()) {
      const int slot = data.FindSlotIndex(slotName);
      if (slot < 0) Fail(what + ": unknown slot " + Quoted(slotName));
      const std::string inSlot = what + " slot " + Quoted(slotName);
      for (auto& [name, value] : ObjectAt(attachments, inSlot).items())
        skin.attachments[{slot, name}] = ReadAttachment(name, value, inSlot + " attachment " + Quoted(name));
    }
    data.skins.push_back(std::move(skin));
  }
}

// [{"time": t, "value": v}, ...], sorted by time (stable, so equal times keep their order).
template <class V, class ReadValue>
std::vector<TimelineKey<V>> ReadKeys(const json& list, const std::string& what, ReadValue readValue) {
  if (!list.is_array()) Fail(what + " must be an array of keys");
  std::vector<TimelineKey<V>> keys;
  for (const json& j : list) {
    ObjectAt(j, what + ": a key");
    TimelineKey<V> key;
    key.time = Number(j, "time", 0, what);
    if (key.time < 0) Fail(what + ": key times must not be negative");
    // A key without a value hands null to readValue. For attachments that means hiding the slot,
    // while a rotation rejects it.
    key.value = readValue(Member(j, "value"));
    keys.push_back(std::move(key));
  }
  // KeyAt does a binary search and needs this order. Of keys at equal times it picks the last, so
  // the one written later in the file wins.
  std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
  return keys;
}

Animation ReadAnimation(const std::string& name, const json& j, const SkeletonData& data) {
  Animation anim;
  anim.name = name;
  const std::string what = "animation " + Quoted(name);
  ObjectAt(j, what);
  const json& slots = Member(j, "slots");
  if (!slots.is_null())
    for (auto& [slotName, timelines] : ObjectAt(slots, what + " \"slots\"").items()) {
      const int slot = data.FindSlotIndex(slotName);
      if (slot < 0) Fail(what + ": unknown slot " + Quoted(slotName));
      for (auto& [kind, keys] : ObjectAt(timelines, what + " slot " + Quoted(slotName)).items()) {
        const std::string at = what + " slot " + Quoted(slotName) + " " + Quoted(kind);
        // An unknown timeline kind fails the whole skeleton instead of being skipped.
        if (kind != "attachment") Fail(at + ": only \"attachment\" timelines are supported on slots");
        // The empty optional stands for null in the file. It is kept apart from a name so that
        // ApplyAnimation can hide the slot without a lookup.
        anim.attachments.push_back({slot, ReadKeys<std::optional<std::string>>(keys, at, [&at](const json& v) {
                                      if (v.is_null()) return std::optional<std::string>();
                                      if (!v.is_string()) Fail(at + ": a value must be a name or null");
                                      return std::optional<std::string>(v.get<std::string>());
                                    })});
      }
    }
  const json& bones = Member(j, "bones");
  if (!bones.is_null())
    for (auto& [boneName, timelines] : ObjectAt(bones, what + " \"bones\"").items()) {
      const int bone = data.FindBoneIndex(boneName);
      if (bone < 0) Fail(what + ": unknown bone " + Quoted(boneName));
      for (auto& [kind, keys] : ObjectAt(timelines, what + " bone " + Quoted(boneName)).items()) {
        const std::string at = what + " bone " + Quoted(boneName) + " " + Quoted(kind);
        if (kind != "rotate") Fail(at + ": only \"rotate\" timelines are supported on bones");
        // A rotation has no meaning for null, so each key needs a number.
        anim.rotations.push_back({bone, ReadKeys<float>(keys, at, [&at](const json& v) {
                                    if (!v.is_number()) Fail(at + ": a value must be a number");
                                    return v.get<float>();
                                  })});
      }
    }
  // Keys are sorted by now, so the back one is the latest, and the longest timeline sets the
  // duration. Slot keys ending at 0.5 and bone keys ending at 1.2 give 1.2, which is where a
  // looping track wraps. If the only keys are at 0, the duration stays 0 and
  // TrackEntry::AnimationTime returns 0.
  for (auto& t : anim.attachments)
    if (!t.keys.empty()) anim.duration = std::max(anim.duration, t.keys.back().time);
  for (auto& t : anim.rotations)
    if (!t.keys.empty()) anim.duration = std::max(anim.duration, t.keys.back().time);
  return anim;
}

template <class List>
int IndexByName(const List& list, const std::string& name) {
  // A linear search in list order. The -1 for no match must be checked before it is used as an
  // index.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Looks in this skin alone. The fallback to the default skin is in Skeleton::GetAttachment.
const Attachment* Skin::Find(int slot, const std::string& attachmentName) const {
  auto it = attachments.find({slot, attachmentName});
  return it == attachments.end() ? nullptr : &it->second;
}

int SkeletonData::FindBoneIndex(const std::string& name) const { return IndexByName(bones, name); }

int SkeletonData::FindSlotIndex(const std::string& name) const { return IndexByName(slots, name); }

// The pointer goes into the skins vector, so it lasts as long as the data does and the vector is
// not changed. Whoever keeps it must keep the SkeletonData alive too.
const Skin* SkeletonData::FindSkin(const std::string& name) const {
  int i = IndexByName(skins, name);
  return i < 0 ? nullptr : &skins[static_cast<size_t>(i)];
}

const Animation* SkeletonData::FindAnimation(const std::string& name) const {
  int i = IndexByName(animations, name);
  return i < 0 ? nullptr : &animations[static_cast<size_t>(i)];
}

std::shared_ptr<const SkeletonData> SkeletonData::Parse(const std::string& text, const std::string& source) {
  try {
    // Malformed text throws here and ends in the catch below, like the errors from Fail.
    const json doc = json::parse(text);
    ObjectAt(doc, "a skeleton file");
    // The object can be changed while the readers fill it and becomes const on return, so that
    // several skeletons can share it.
    auto data = std::make_shared<SkeletonData>();
    ReadBones(Member(doc, "bones"), *data);
    if (data->bones.empty()) Fail("a skeleton needs at least one bone");
    ReadSlots(Member(doc, "slots"), *data);
    ReadSkins(Member(doc, "skins"), *data);
    const json& animations = Member(doc, "animations");
    if (!animations.is_null())
      for (auto& [name, value] : ObjectAt(animations, "\"animations\"").items())
        data->animations.push_back(ReadAnimation(name, value, *data));
    return data;
  } catch (const std::exception& e) {  // json's parse and type errors, and ours
    Log::Error("Cannot read skeleton " + Quoted(source) + ": " + e.what());
    return nullptr;
  }
}

}  // namespace Engine
