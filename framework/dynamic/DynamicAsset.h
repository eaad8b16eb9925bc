#pragma once
// Shows a run-time picture on whatever draws its object: a UI image, a UI raw
// image, a sprite renderer, a skeleton UI graphic, a mesh renderer, a skinned mesh
// renderer or a SetTextureScript, the first of these the object has. The picture
// is named by a data asset (path and sprite records) or by a plain path; its
// texture comes from DynamicAssetManager, on which the component holds one count.
#include <memory>
#include <string>
#include <tuple>

#include "engine/assets/Texture2D.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "framework/dynamic/DynamicAssetData.h"
#include "framework/dynamic/SetTextureScript.h"

// Aligned to a cache line, so that what a steady frame reads is the one line after the
// component's own.
class alignas(64) DynamicAsset : public Engine::Component {
  ARBO_TYPE(DynamicAsset, Engine::Component)

 public:
  // The target kinds, in the order they take the picture.
  enum class Kind : uint8_t { Image, RawImage, SpriteRenderer, SkeletonGraphic, MeshRenderer, SkinnedMeshRenderer, Script, SkeletonRenderer, Count };

  // What a steady frame reads, first: 64 bytes, public fields among them.
  std::shared_ptr<DynamicAssetData> assetData;  // absent when none or its path is ".bytes"

 private:
  // What the last full frame left settled (see Steady). While mSteady, assetData,
  // mTexture and mSteadyHold hold what these point at.
  const DynamicAssetData* mSteadyData = nullptr;
  const Engine::Texture2D* mSteadyTexture = nullptr;
  const SpriteInfo* mSteadyRecord = nullptr;
  const Engine::Sprite* mSteadySprite = nullptr;
  uint32_t mSteadyEdits = 0;
  uint32_t mSteadyShares = 0;  // the sprite's owners: a renderer letting it go changes them
  bool mSteady = false;

 public:
  bool autoLoad = true;

 private:
  // The target is the sprite renderer and no image kind was found (only Target() fills
  // slots, so it is never true once that no longer holds).
  bool mSpriteTarget = false;
  Kind mTargetKind = Kind::Count;
  std::shared_ptr<Engine::Texture2D> mTexture;
  Engine::Ref<Engine::Component> mTarget;
  std::string mCurrentPath;

 public:
  std::string targetPath;                       // the picture when there is no data asset
  bool textureWriteEnable = false;
  int32_t materialIndex = -1;
  bool isForceNoUpdate = false;
  bool isAutoNativeSize = false;
  bool isForPreView = false;
  std::string _spriteName;
  std::string nameId = "_MainTex";
  static constexpr auto SerialisedFields() {
    using D = DynamicAsset;
    return std::tuple{Engine::FieldDef{"assetData", &D::assetData},
                      Engine::FieldDef{"targetPath", &D::targetPath},
                      Engine::FieldDef{"autoLoad", &D::autoLoad},
                      Engine::FieldDef{"textureWriteEnable", &D::textureWriteEnable},
                      Engine::FieldDef{"materialIndex", &D::materialIndex},
                      Engine::FieldDef{"isForceNoUpdate", &D::isForceNoUpdate},
                      Engine::FieldDef{"isAutoNativeSize", &D::isAutoNativeSize},
                      Engine::FieldDef{"isForPreView", &D::isForPreView},
                      Engine::FieldDef{"_spriteName", &D::_spriteName},
                      Engine::FieldDef{"nameId", &D::nameId}};
  }

  // Reloads when the path changed, forceLoad is set, or the texture is gone or narrower
  // than 33 pixels; then applies it to the first target kind the object has.
  void LoadTexture(bool forceLoad);

  const std::shared_ptr<DynamicAssetData>& dynamicAssetData() const { return assetData; }
  // Another data asset clears the sprite name first; one with a path loads at once.
  void SetDynamicAssetData(const std::shared_ptr<DynamicAssetData>& value);
  const std::string& spriteName() const { return _spriteName; }
  // Nothing without a data asset; else stores the name and shows its sprite (none for
  // an empty name) on the UI image, else on the sprite renderer.
  void SetSpriteName(const std::string& value);

  // The rectangle of the record for spriteName; zero when there is none.
  Engine::Rect rect();
  Engine::Vector2 pivot() const;
  Engine::Vector2 offset() const;
  bool IsSpine();
  bool IsSpineUI();
  // On a skeleton target: the new skeleton data (the skeleton is built again), then
  // the data asset, without a load.
  void ChangeSpineSkeleton(const std::shared_ptr<Engine::SkeletonDataAsset>& dataAsset,
                           const std::shared_ptr<DynamicAssetData>& data);
  // The sprite of the record for spriteName over the current texture; none (logged)
  // without a record.
  std::shared_ptr<Engine::Sprite> CreateSprite(bool forceReload);

  const std::shared_ptr<Engine::Texture2D>& mainTexture() const { return mTexture; }
  Engine::Object* target() const { return mTarget.Get(); }
  const std::string& currentPath() const { return mCurrentPath; }
  void SetCurrentPath(const std::string& path) {
    mCurrentPath = path;
    mSteady = false;
  }
  const std::shared_ptr<SpriteInfo>& spriteInfo() const { return mSpriteInfo; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  // The object's component of that kind, found once; while some target is known, only
  // the skeleton kinds are still looked for.
  Engine::Component* Target(Kind kind);
  Engine::Component* Find(Kind kind) const;
  void Apply(bool forceLoad);
  void ApplyToSpriteRenderer(Engine::SpriteRenderer& renderer, bool forceLoad);
  // CreateSprite(forceLoad) would answer the sprite the renderer already shows.
  bool ShowsItsSprite(const Engine::SpriteRenderer& renderer, bool forceLoad) const;
  // LoadTexture(false) would change nothing: the sprite renderer shows the record's sprite
  // of an unchanged data path and a live texture. Reads all that, renderer included.
  bool ShowsItAlready() const;
  // After a full frame: when ShowsItAlready, keeps what Steady compares.
  void Settle();
  // Nothing that a full frame reads changed since it settled, judged from this object's
  // first line and the shared data, texture, record and sprite (the renderer is not read:
  // one that lets the sprite go changes its count of owners).
  bool Steady() const;
  void ApplyMesh(Engine::Renderer& renderer, bool skinned);
  void ApplyNativeSize(Engine::Component& graphic);
  // The skeleton steps for a mesh renderer that draws a skeletal animation.
  void ApplySkeleton(Engine::Component& skeletonRenderer);
  bool ShowsTexture(const Engine::Renderer& renderer) const;
  void GiveBack();

  Engine::Ref<Engine::Component> mKinds[static_cast<int>(Kind::Count)];
  std::shared_ptr<SpriteInfo> mSpriteInfo;
  std::shared_ptr<Engine::Material> mOriginalMat;
  std::shared_ptr<SpriteInfo> mSteadyHold;
};
