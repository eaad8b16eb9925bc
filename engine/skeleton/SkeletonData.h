#pragma once
// The shared, read-only description of a skeleton: bones, slots, skins with
// their attachments, animations. Skeleton instances and animation states point
// into it. Format: docs/formats.md "Skeleton data".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct BoneData {
  std::string name;
  int parent = -1;  // index of an earlier bone, -1 for a root
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // rotation in degrees
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachmentName;  // the setup pose's attachment; empty for none
  Color color;
};

// A textured rectangle placed on its slot's bone (the only kind we draw).
struct Attachment {
  std::string name;
  std::string path;  // the atlas region; the name unless given
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  Color color;
};

struct Skin {
  std::string name;
  // By slot index and attachment name.
  std::map<std::pair<int, std::string>, Attachment> attachments;

  const Attachment* Find(int slot, const std::string& attachmentName) const;
};

template <class V>
struct TimelineKey {
  float time = 0;
  V value{};
};

// Keys in time order; an empty name hides the slot's attachment.
struct AttachmentTimeline {
  int slot = 0;
  std::vector<TimelineKey<std::optional<std::string>>> keys;
};

// Degrees added to the bone's setup rotation, linear between keys.
struct RotateTimeline {
  int bone = 0;
  std::vector<TimelineKey<float>> keys;
};

struct Animation {
  std::string name;
  float duration = 0;  // the time of the last key
  std::vector<AttachmentTimeline> attachments;
  std::vector<RotateTimeline> rotations;
};

class SkeletonData {
 public:
  // None (logged as "Cannot read skeleton "<source>": <reason>") for malformed data.
  static std::shared_ptr<const SkeletonData> Parse(const std::string& json, const std::string& source);

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<Skin> skins;
  std::vector<Animation> animations;

  int FindBoneIndex(const std::string& name) const;
  int FindSlotIndex(const std::string& name) const;
  const Skin* FindSkin(const std::string& name) const;
  const Skin* defaultSkin() const { return FindSkin("default"); }
  const Animation* FindAnimation(const std::string& name) const;
};

}  // namespace Engine
