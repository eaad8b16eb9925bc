#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonDataAsset.h"

namespace Engine {

// A skeleton shown as a UI graphic. Update advances its animation state;
// LateUpdate poses the skeleton and rebuilds what it draws (mesh()).
class SkeletonGraphic final : public Component {
  ARBO_TYPE(SkeletonGraphic, Component)
 public:
  std::shared_ptr<SkeletonDataAsset> skeletonDataAsset;
  std::string initialSkinName;    // empty: the data's "default" skin only
  std::string startingAnimation;  // empty: none
  bool startingLoop = false;
  float timeScale = 1;
  // Drawn in place of the atlas pages when set (a run-time picture); not in files.
  std::shared_ptr<Texture> overrideTexture;
  static constexpr auto SerialisedFields() {
    using G = SkeletonGraphic;
    return std::tuple{FieldDef{"skeletonDataAsset", &G::skeletonDataAsset},
                      FieldDef{"initialSkinName", &G::initialSkinName},
                      FieldDef{"startingAnimation", &G::startingAnimation}, FieldDef{"startingLoop", &G::startingLoop},
                      FieldDef{"timeScale", &G::timeScale}};
  }

  // One attachment being drawn: its region's corners (bottom-left, top-left,
  // top-right, bottom-right) in the graphic's local space, and its tint.
  struct MeshPart {
    std::string slot;
    std::string attachment;
    std::string path;
    Color color;
    std::array<Vector2, 4> vertices;
  };

  // Builds the skeleton and state from the data asset (once, unless
  // overwrite); false without usable data. Waking calls it, so a graphic whose
  // asset is set later in code calls it itself.
  bool Initialize(bool overwrite = false);
  bool IsValid() const { return mSkeleton != nullptr; }

  // None until initialized.
  Engine::Skeleton* Skeleton() const { return mSkeleton.get(); }
  Engine::AnimationState* AnimationState() const { return mState.get(); }

  // The visible attachments in slot order, as of the last LateUpdate.
  const std::vector<MeshPart>& mesh() const { return mMesh; }

  void Awake() override { Initialize(); }
  void Update() override;
  void LateUpdate() override;

 private:
  void RebuildMesh();

  std::unique_ptr<Engine::Skeleton> mSkeleton;
  std::unique_ptr<Engine::AnimationState> mState;
  std::vector<MeshPart> mMesh;
};

}  // namespace Engine
