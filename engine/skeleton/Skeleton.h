#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/skeleton/SkeletonData.h"

namespace Engine {

// A bone's current local pose and, after UpdateWorldTransform, its place in
// the skeleton's space: world = parent world * local, as a 2x2 matrix
// [a b; c d] and a translation.
struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

  void SetToSetupPose();
  Vector2 LocalToWorld(const Vector2& local) const;
};

struct Slot {
  const SlotData* data = nullptr;
  int bone = 0;
  Color color;
  const Attachment* attachment = nullptr;  // none when hidden
};

// One instance of a skeleton: its bones, its slots with what they show, and the skin.
class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *mData; }
  std::vector<Bone>& bones() { return mBones; }
  const std::vector<Bone>& bones() const { return mBones; }
  std::vector<Slot>& slots() { return mSlots; }
  const std::vector<Slot>& slots() const { return mSlots; }
  const Skin* skin() const { return mSkin; }

  // std::invalid_argument("Skin not found: <name>") for a name the data lacks;
  // the skin stays as it was.
  void SetSkin(const std::string& skinName);
  // Slots showing an attachment of the old skin show the new skin's attachment
  // of the same name, when it has one; without an old skin, slots take the new
  // skin's setup attachments. None clears the skin.
  void SetSkin(const Skin* newSkin);
  // From the skin, then the data's "default" skin; none for an empty name or none found.
  const Attachment* GetAttachment(int slotIndex, const std::string& attachmentName) const;

  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();
  void SetToSetupPose();
  void UpdateWorldTransform();

  Bone* FindBone(const std::string& name);
  Slot* FindSlot(const std::string& name);

 private:
  std::shared_ptr<const SkeletonData> mData;
  std::vector<Bone> mBones;
  std::vector<Slot> mSlots;
  const Skin* mSkin = nullptr;
};

}  // namespace Engine
