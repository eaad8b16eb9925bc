/*
 * Holds the changing pose of one skeleton over shared, constant SkeletonData. The constructor
 * makes one Bone and one Slot for each entry in the data, at the same indices, and puts them in
 * the setup pose. Callers then change local bone values, attachments or the skin, and
 * UpdateWorldTransform turns the local values into the matrices that Bone::LocalToWorld uses.
 * Those matrices are stale after a local change until it runs again.
 */
#include "engine/skeleton/Skeleton.h"

#include <cmath>
#include <stdexcept>

namespace Engine {

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

Vector2 Bone::LocalToWorld(const Vector2& local) const {
  return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY};
}

// Bones and slots keep raw pointers into the data's vectors, and holding mData keeps these alive.
// No skin is set yet, so the setup attachments come from the default skin.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {
  if (!mData) throw std::invalid_argument("a skeleton needs its data");
  for (const BoneData& bd : mData->bones) {
    Bone& bone = mBones.emplace_back();
    bone.data = &bd;
    bone.parent = bd.parent;
  }
  for (const SlotData& sd : mData->slots) {
    Slot& slot = mSlots.emplace_back();
    slot.data = &sd;
    slot.bone = sd.bone;
  }
  SetToSetupPose();
  UpdateWorldTransform();
}

void Skeleton::SetSkin(const std::string& skinName) {
  const Skin* found = mData->FindSkin(skinName);
  if (!found) throw std::invalid_argument("Skin not found: " + skinName);
  SetSkin(found);
}

void Skeleton::SetSkin(const Skin* newSkin) {
  if (newSkin == mSkin) return;
  // Clearing the skin skips this block, so slots go on showing the old skin's attachments until
  // something sets them again.
  if (newSkin) {
    for (size_t i = 0; i < mSlots.size(); ++i) {
      Slot& slot = mSlots[i];
      const int index = static_cast<int>(i);
      if (mSkin) {
        // Comparing pointers, not just names, tells whether the attachment came from the old skin.
        // One taken from the default skin stays, even if the new skin has an attachment of that
        // name.
        if (slot.attachment && mSkin->Find(index, slot.attachment->name) == slot.attachment)
          if (const Attachment* swapped = newSkin->Find(index, slot.attachment->name)) slot.attachment = swapped;
      } else if (!slot.data->attachmentName.empty()) {
        if (const Attachment* a = newSkin->Find(index, slot.data->attachmentName)) slot.attachment = a;
      }
    }
  }
  mSkin = newSkin;
}

const Attachment* Skeleton::GetAttachment(int slotIndex, const std::string& attachmentName) const {
  if (attachmentName.empty()) return nullptr;
  if (mSkin)
    if (const Attachment* a = mSkin->Find(slotIndex, attachmentName)) return a;
  const Skin* fallback = mData->defaultSkin();
  return fallback ? fallback->Find(slotIndex, attachmentName) : nullptr;
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& bone : mBones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < mSlots.size(); ++i) {
    Slot& slot = mSlots[i];
    slot.color = slot.data->color;
    // A name found in neither skin gives null, which hides the slot.
    slot.attachment = GetAttachment(static_cast<int>(i), slot.data->attachmentName);
  }
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
  // Parents come before their children in the data, so one pass suffices.
  for (Bone& bone : mBones) {
    // A root turned by 90 degrees at scale 1 gets a = 0, b = -1, c = 1, d = 0. A child at x = 10,
    // y = 0 then lands at (0, 10) from the root.
    const float r = glm::radians(bone.rotation);
    const float la = std::cos(r) * bone.scaleX, lb = -std::sin(r) * bone.scaleY;
    const float lc = std::sin(r) * bone.scaleX, ld = std::cos(r) * bone.scaleY;
    if (bone.parent < 0) {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
      bone.worldX = bone.x, bone.worldY = bone.y;
      continue;
    }
    const Bone& p = mBones[static_cast<size_t>(bone.parent)];
    // The parent's matrix is on the left, so the child's own scale and rotation apply first and
    // the parent's after them.
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
  }
}

// The index from the data fits mBones because the constructor fills both in the same order. The
// pointer is good for as long as mBones is not resized.
Bone* Skeleton::FindBone(const std::string& name) {
  const int i = mData->FindBoneIndex(name);
  return i < 0 ? nullptr : &mBones[static_cast<size_t>(i)];
}

Slot* Skeleton::FindSlot(const std::string& name) {
  const int i = mData->FindSlotIndex(name);
  return i < 0 ? nullptr : &mSlots[static_cast<size_t>(i)];
}

}  // namespace Engine
