/*
 * Plays a skeleton on a component and turns its pose into coloured quads. Initialize builds a
 * Skeleton and an AnimationState from the same data, Update advances the state's time, and
 * LateUpdate applies the animations, recomputes the bones and rebuilds the mesh. Without usable
 * data both objects stay null and the two updates do nothing.
 */
#include "engine/skeleton/SkeletonGraphic.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

const TypeInfo& SkeletonGraphic::StaticType() {
  static const TypeInfo& t = TypeBuilder<SkeletonGraphic>("SkeletonGraphic").Done();
  return t;
}

bool SkeletonGraphic::Initialize(bool overwrite) {
  if (mSkeleton && !overwrite) return true;
  // The old objects go first, so a failure below leaves the graphic invalid and not showing a
  // stale skeleton. Pointers taken earlier from Skeleton() or AnimationState() die here.
  mSkeleton.reset();
  mState.reset();
  mMesh.clear();
  if (!skeletonDataAsset) return false;
  std::shared_ptr<const SkeletonData> data = skeletonDataAsset->GetSkeletonData();
  if (!data) return false;
  auto skeleton = std::make_unique<Engine::Skeleton>(data);
  auto state = std::make_unique<Engine::AnimationState>(data);
  // A wrong name in a template leaves the graphic usable with its default look.
  try {
    if (!initialSkinName.empty()) skeleton->SetSkin(initialSkinName);
  } catch (const std::invalid_argument& e) {
    Log::Error("SkeletonGraphic \"" + GetName() + "\": " + e.what(), this);
  }
  skeleton->SetSlotsToSetupPose();
  try {
    if (!startingAnimation.empty()) state->SetAnimation(0, startingAnimation, startingLoop);
  } catch (const std::invalid_argument& e) {
    Log::Error("SkeletonGraphic \"" + GetName() + "\": " + e.what(), this);
  }
  mSkeleton = std::move(skeleton);
  mState = std::move(state);
  // Poses and builds the mesh at once, so mesh() is filled as soon as this returns.
  LateUpdate();
  return true;
}

void SkeletonGraphic::Update() {
  // This timeScale multiplies with the state's own: 2 here and 0.5 there play at normal speed.
  if (mState) mState->Update(Time::deltaTime() * timeScale);
}

void SkeletonGraphic::LateUpdate() {
  if (!mSkeleton) return;
  // The order matters: Apply sets local rotations, UpdateWorldTransform makes matrices from them,
  // and RebuildMesh reads those matrices.
  mState->Apply(*mSkeleton);
  mSkeleton->UpdateWorldTransform();
  RebuildMesh();
}

void SkeletonGraphic::RebuildMesh() {
  mMesh.clear();
  for (const Slot& slot : mSkeleton->slots()) {
    const Attachment* a = slot.attachment;
    if (!a) continue;
    // The region around its centre, placed on the bone by the attachment's own offset.
    const float r = glm::radians(a->rotation);
    const float cs = std::cos(r), sn = std::sin(r);
    // Half sizes, so the region turns about its centre. A width of 100 at scaleX 2 gives hw = 100.
    const float hw = a->width * a->scaleX * 0.5f, hh = a->height * a->scaleY * 0.5f;
    const Vector2 corners[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    const Bone& bone = mSkeleton->bones()[static_cast<size_t>(slot.bone)];
    MeshPart part{slot.data->name, a->name, a->path,
                  {slot.color.r * a->color.r, slot.color.g * a->color.g, slot.color.b * a->color.b,
                   slot.color.a * a->color.a},
                  {}};
    for (int i = 0; i < 4; ++i) {
      // Rotates the corner first and then adds the offset, so the offset itself isn't turned. At
      // 90 degrees with hw = 50 and hh = 20, the corner (-50, -20) becomes (20, -50) plus the
      // offset.
      const Vector2 local{a->x + corners[i].x * cs - corners[i].y * sn, a->y + corners[i].x * sn + corners[i].y * cs};
      part.vertices[static_cast<size_t>(i)] = bone.LocalToWorld(local);
    }
    mMesh.push_back(std::move(part));
  }
}

}  // namespace Engine
